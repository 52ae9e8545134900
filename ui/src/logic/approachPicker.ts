// The new-order form's approach picker: what it offers, how a pick is pinned,
// and how a pinned approach reads.

import type { Side } from './previewVerdict';
import { isObject } from './values';

export interface SavedOption {
  saved_id?: number;
  ref_id: number;
  kind?: string;
  label: string;
  version_label: string;
}

export interface PlaybookOption {
  playbook_id?: number;
  version_id: number;
  version: number;
  name: string;
}

export interface RuleOption {
  rule_id: number;
  version_id: number;
  version: number;
  name: string;
}

export interface ApproachOptions {
  saved: SavedOption[];
  playbooks: PlaybookOption[];
  rules: RuleOption[];
}

export const NO_OPTIONS: ApproachOptions = { saved: [], playbooks: [], rules: [] };

export interface ApproachChecklistItem {
  group: string;
  text: string;
  required?: boolean;
}

export interface ApproachView {
  kind?: string | null;
  name?: string | null;
  version_label?: string | null;
  ref_id?: number | null;
  plan_id?: number | null;
  checklist?: ApproachChecklistItem[] | null;
  rationale?: string | null;
  invalidation?: string | null;
}

/** The answer of the pin commands and of `strategy_plan_create`. */
export interface PinnedAnswer {
  ref_id?: number | null;
  plan_id?: number | null;
  view?: ApproachView | null;
}

/** What `preview_order` and `place_order` are told about the approach. */
export type ApproachRef = { ref_id: number } | { plan_id: number } | { none_planned: true };

export interface ChosenApproach {
  approach: ApproachRef;
  label: string;
  view: ApproachView | null;
  /** Pinned by another page ("open-ticket-approach"), not by this picker. */
  external?: boolean;
}

// ---- The select ----

export const SKIP = 'skip';
export const NONE_PLANNED = 'none';
export const WRITE_PLAN = 'plan';
export const FROM_ELSEWHERE = 'pinned';

export interface PickerOption {
  value: string;
  label: string;
}

export interface PickerGroup {
  label: string;
  options: PickerOption[];
}

/** Keeps only well-formed rows: the option list may come from an older core. */
export function readApproachOptions(answer: unknown): ApproachOptions {
  const record = isObject(answer) ? answer : {};
  const list = (key: string) => (Array.isArray(record[key]) ? (record[key] as unknown[]).filter(isObject) : []);
  return {
    saved: list('saved').filter((o) => isId(o.ref_id)) as unknown as SavedOption[],
    playbooks: list('playbooks').filter((o) => isId(o.version_id)) as unknown as PlaybookOption[],
    rules: list('rules').filter((o) => isId(o.rule_id) && isId(o.version_id)) as unknown as RuleOption[],
  };
}

/** The groups after the fixed options; empty groups are left out. */
export function pickerGroups(options: ApproachOptions): PickerGroup[] {
  const groups: PickerGroup[] = [
    {
      label: 'My strategies',
      options: options.saved.map((o) => ({ value: `saved:${o.ref_id}`, label: `${o.label} · ${o.version_label}` })),
    },
    {
      label: 'Your playbooks',
      options: options.playbooks.map((o) => ({ value: `playbook:${o.version_id}`, label: `${o.name} · v${o.version}` })),
    },
    {
      label: 'Your rules (as your own choice)',
      options: options.rules.map((o) => ({
        value: `rule:${o.rule_id}:${o.version_id}`,
        label: `${o.name} · v${o.version}`,
      })),
    },
  ];
  return groups.filter((g) => g.options.length > 0);
}

/** The command that pins a picked strategy, playbook or rule; null for the fixed choices. */
export function pinCommand(value: string): { cmd: string; args: Record<string, number> } | null {
  const [kind, a, b] = value.split(':');
  const first = Number(a);
  if (!Number.isInteger(first)) return null;
  if (kind === 'saved') return { cmd: 'strategy_pin_ref', args: { refId: first } };
  if (kind === 'playbook') return { cmd: 'strategy_pin_playbook', args: { versionId: first } };
  const second = Number(b);
  if (kind === 'rule' && Number.isInteger(second)) {
    return { cmd: 'strategy_pin_rule', args: { ruleId: first, versionId: second } };
  }
  return null;
}

/** A pin answer as the form keeps it, or null when it names nothing. */
export function chosenFromPin(answer: PinnedAnswer, label?: string): ChosenApproach | null {
  const view = answer.view ?? null;
  const approach: ApproachRef | null = isId(answer.ref_id)
    ? { ref_id: answer.ref_id }
    : isId(answer.plan_id)
      ? { plan_id: answer.plan_id }
      : null;
  if (!approach) return null;
  return { approach, label: label ?? viewLabel(view), view };
}

export const NO_PLANNED_STRATEGY: ChosenApproach = {
  approach: { none_planned: true },
  label: 'No planned strategy',
  view: null,
};

/** "{name} {version label}" of a pinned view. */
export function viewLabel(view: ApproachView | null | undefined): string {
  return [view?.name, view?.version_label].filter((part) => !!part).join(' ') || 'Your approach';
}

// ---- The pinned view ----

const GROUP_WORDS: Readonly<Record<string, string>> = {
  entry: 'Entry',
  risk: 'Risk',
  management: 'Managing it',
  exit: 'Exit',
  review: 'Afterwards',
};
const GROUP_ORDER = Object.keys(GROUP_WORDS);

export interface ChecklistGroupView {
  label: string;
  items: string[];
}

/** The checklist by group, in the fixed group order (unknown groups after, under their own name). */
export function checklistGroups(items: readonly ApproachChecklistItem[] | null | undefined): ChecklistGroupView[] {
  const byGroup = new Map<string, string[]>();
  for (const item of items ?? []) {
    const key = item.group ?? '';
    const texts = byGroup.get(key) ?? [];
    texts.push(item.required ? `${item.text} (must)` : item.text);
    byGroup.set(key, texts);
  }
  const rank = (key: string) => {
    const at = GROUP_ORDER.indexOf(key);
    return at < 0 ? GROUP_ORDER.length : at;
  };
  return [...byGroup.keys()]
    .sort((a, b) => rank(a) - rank(b))
    .map((key) => ({ label: GROUP_WORDS[key] ?? key, items: byGroup.get(key) ?? [] }));
}

// ---- The quick plan ----

export const PLAN_REASON_MAX = 4000;
export const PLAN_WRONG_IF_MAX = 1000;

/** Why the quick plan can't be saved yet, or null. */
export function quickPlanProblem(side: Side | null, rationale: string): string | null {
  if (!side) return 'Pick whether the plan is for a buy or a sell.';
  if (!rationale.trim()) return 'Write why you are taking the trade.';
  return null;
}

export function quickPlanLabel(side: Side, symbol: string): string {
  return `Your quick plan (${side} ${symbol})`;
}

// ---- An approach pinned on another page ----

export interface TicketApproach {
  chosen: ChosenApproach;
  symbol: string | null;
  side: Side | null;
}

/** Reads an "open-ticket-approach" payload: the pinned reference may sit at the top or under `pinned`. */
export function readTicketApproach(detail: unknown): TicketApproach | null {
  if (!isObject(detail)) return null;
  const pinned = isObject(detail.pinned) ? detail.pinned : detail;
  const view = isObject(pinned.view) ? (pinned.view as ApproachView) : null;
  const label = typeof detail.label === 'string' && detail.label.trim() ? detail.label : undefined;
  const chosen = chosenFromPin({ ref_id: pinned.ref_id as number, plan_id: pinned.plan_id as number, view }, label);
  if (!chosen) return null;
  const symbolText = typeof detail.symbol === 'string' ? detail.symbol.trim().toUpperCase() : '';
  return { chosen: { ...chosen, external: true }, symbol: symbolText || null, side: readSide(detail.side) };
}

export function readSide(value: unknown): Side | null {
  const text = typeof value === 'string' ? value.trim().toUpperCase() : '';
  return text === 'BUY' || text === 'SELL' ? text : null;
}

function isId(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value);
}
