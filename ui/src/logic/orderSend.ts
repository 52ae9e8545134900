// The new-order form from the preview to the order: how the preview and the
// summary read, the pre-trade checklist, the confirmation, and the sending
// steps in the order the trader is told about problems.

import { errorText } from './commandErrors';
import { countText, lotsText, moneyText, plainNumber } from './formatTexts';
import { pipsText, rewardToRisk } from './numberFields';
import {
  approachProblem,
  blockedAlert,
  checkOrder,
  needsFreshPreview,
  previewFailedAlert,
  type OrderFormValues,
  type OrderRequest,
  type OrderRules,
} from './orderForm';
import type { ApproachRef, ChosenApproach } from './approachPicker';
import { previewArgs, type OrderPreview, type PreviewArgs, type Side } from './previewVerdict';
import { isFiniteNumber, isObject } from './values';

/** A percentage without trailing zeros, at most two decimals: "0.5", "1.25". */
const pctNumber = (value: number): string => plainNumber(value, 2);

// ---- The preview ----

/** The one-line reading of a preview, or "Cannot size: …". */
export function previewLine(preview: OrderPreview & PreviewFigures, currency?: string | null): string {
  if (preview.cannot_size) return `Cannot size: ${preview.cannot_size}`;
  const money = isFiniteNumber(preview.money_at_risk) ? moneyText(preview.money_at_risk, currency) : '?';
  const pct = isFiniteNumber(preview.risk_pct) ? pctNumber(preview.risk_pct) : '?';
  const equity = isFiniteNumber(preview.equity) ? moneyText(preview.equity, currency) : '?';
  let line = `${lotsText(preview.lots ?? 0)} lots risks ${money} (${pct}% of ${equity})`;
  if (isFiniteNumber(preview.margin)) {
    line += ` · margin ${moneyText(preview.margin, currency)}`;
    if (isFiniteNumber(preview.margin_pct_after)) line += ` (${preview.margin_pct_after.toFixed(1)}% in use after)`;
  }
  if (isFiniteNumber(preview.notional_x_after)) line += ` · ${preview.notional_x_after.toFixed(1)}× equity open after`;
  if (isFiniteNumber(preview.spread_points)) line += ` · spread ${preview.spread_points} pts`;
  if (isFiniteNumber(preview.risk_multiplier) && preview.risk_multiplier < 1) {
    line += ` · drawdown ladder ×${pctNumber(preview.risk_multiplier)}`;
  }
  if (preview.blocked) line += ` · would be refused: ${preview.blocked}`;
  return line;
}

/** Preview figures the order preview type leaves out. */
export interface PreviewFigures {
  margin?: number | null;
  margin_pct_after?: number | null;
  notional_x_after?: number | null;
  spread_points?: number | null;
  risk_multiplier?: number | null;
}

/** What `preview_order` is asked for these inputs (also with no stop, for the approach token). */
export function orderPreviewArgs(form: OrderFormValues, side: Side, approach: ApproachRef | null): PreviewArgs {
  return previewArgs({ ...form, side, approach });
}

/** Which inputs a preview was made for; the side is left out (it changes no size). */
export function previewInputsKey(args: PreviewArgs): string {
  return JSON.stringify([args.symbol, args.slPoints, args.lots ?? null, args.approach ?? null]);
}

export const UNCHECKED_NOTE =
  "Your order can still go. Auto mode, your rules and the trend desk won't open trades until this can be checked.";

export type PreviewState = 'shown' | 'waiting' | 'failed' | 'none';

/** The read-only size box of risk mode. */
export function sizeBoxText(preview: OrderPreview | null, state: PreviewState): string {
  if (preview && !preview.cannot_size && isFiniteNumber(preview.lots) && preview.lots > 0) {
    const pct = isFiniteNumber(preview.risk_pct) ? pctNumber(preview.risk_pct) : '?';
    return `${lotsText(preview.lots)} lots (${pct}% of equity)`;
  }
  return state === 'waiting' ? 'sizing…' : '–';
}

export interface SummaryRow {
  label: string;
  value: string;
}

/** "Size", "You risk" and "If the target is hit", each only when known. */
export function orderSummary(
  lots: number | null,
  preview: OrderPreview | null,
  slPoints: number,
  tpPoints: number,
  currency?: string | null,
): SummaryRow[] {
  const rows: SummaryRow[] = [];
  if (isFiniteNumber(lots) && lots > 0) rows.push({ label: 'Size', value: `${lotsText(lots)} lots` });
  const money = preview?.money_at_risk;
  const pct = preview?.risk_pct;
  if (isFiniteNumber(pct)) {
    rows.push({
      label: 'You risk',
      value: isFiniteNumber(money) ? `${moneyText(money, currency)} (${pctNumber(pct)}%)` : `${pctNumber(pct)}%`,
    });
  }
  const ratio = rewardToRisk(slPoints, tpPoints);
  if (isFiniteNumber(money) && ratio !== null) {
    rows.push({ label: 'If the target is hit', value: `≈ +${moneyText(money * ratio, currency)}` });
  }
  return rows;
}

// ---- Companion order draft ----

export interface CompanionOrderDraft {
  symbol: string;
  side: Side;
  slPoints: number;
  tpPoints: number;
  note: string;
}

/** A "companion-order-draft" payload, or null when it can't fill the form. */
export function readCompanionDraft(p: unknown): CompanionOrderDraft | null {
  if (!isObject(p)) return null;
  const symbol = typeof p.symbol === 'string' ? p.symbol.trim().toUpperCase() : '';
  const sideText = typeof p.side === 'string' ? p.side.trim().toUpperCase() : '';
  if (!symbol || (sideText !== 'BUY' && sideText !== 'SELL')) return null;
  const points = (value: unknown) => (isFiniteNumber(value) ? Math.max(0, Math.round(value)) : 0);
  return {
    symbol,
    side: sideText,
    slPoints: points(p.sl_points),
    tpPoints: points(p.tp_points),
    note: typeof p.note === 'string' ? p.note.trim() : '',
  };
}

export function companionDraftNote(note: string, side: Side): string {
  // The note is a sentence of its own; its full stop is added here.
  const said = note.replace(/[.\s]+$/, '');
  const press = side === 'BUY' ? 'Buy' : 'Sell';
  return `Filled in by the companion.${said ? ` ${said}.` : ''} Check the size, stop and target, then press ${press} yourself.`;
}

// ---- Pre-trade checklist ----

export type ChecklistState = 'pass' | 'fail' | 'ask';
export type ChecklistAnswer = 'yes' | 'no';

export interface ChecklistItem {
  id: string | number;
  rule: string;
  detail?: string | null;
  state: ChecklistState | string;
}

export type ChecklistAnswers = Readonly<Record<string, ChecklistAnswer>>;

/** Both the companion's skills and its checklist skill must be on. */
export function checklistEnabled(settings: unknown): boolean {
  const skills = (settings as { skills?: { enabled?: unknown; checklist?: { enabled?: unknown } } } | null)?.skills;
  return skills?.enabled === true && skills.checklist?.enabled === true;
}

export function readChecklist(answer: unknown): ChecklistItem[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter((item): item is ChecklistItem => isObject(item) && 'id' in item && typeof item.rule === 'string');
}

export function checklistTitle(side: Side, lots: number, symbol: string): string {
  return `Checklist: ${side} ${lotsText(lots)} ${symbol}`;
}

export type ChecklistButton =
  | { kind: 'answer'; text: string; title: string }
  | { kind: 'continue'; text: string };

/** The continue button: blocked while questions are open, then naming the broken rules. */
export function checklistButton(items: readonly ChecklistItem[], answers: ChecklistAnswers): ChecklistButton {
  const asks = items.filter((item) => item.state === 'ask');
  const open = asks.filter((item) => !answers[String(item.id)]).length;
  if (open > 0) {
    return {
      kind: 'answer',
      text: `Answer ${countText(open, 'question')}`,
      title: 'Answer your questions first',
    };
  }
  const broken =
    items.filter((item) => item.state === 'fail').length + asks.filter((item) => answers[String(item.id)] === 'no').length;
  if (broken > 0) {
    return { kind: 'continue', text: `Trade anyway (${countText(broken, 'rule')} broken, noted)` };
  }
  return { kind: 'continue', text: 'All good: continue' };
}

/** The items as `pretrade_arm` records them: each question carries its answer ("no" when unanswered). */
export function armedItems(items: readonly ChecklistItem[], answers: ChecklistAnswers): ChecklistItem[] {
  return items.map((item) => (item.state === 'ask' ? { ...item, state: answers[String(item.id)] ?? 'no' } : item));
}

// ---- Confirmation ----

export interface ConfirmFactText {
  label: string;
  value: string;
  tone?: 'pos' | 'neg' | 'warn';
}

export interface OrderConfirmation {
  message: string;
  title: string;
  okText: string;
  summary: ConfirmFactText[];
  warning: string;
}

function distanceText(points: number): string {
  return `${pipsText(points)} (${points} points)`;
}

export function orderConfirmation(
  request: OrderRequest,
  risk: { money: number | null; pct: number } | null,
  approachLabel: string | null,
  currency?: string | null,
): OrderConfirmation {
  const word = request.side === 'BUY' ? 'Buy' : 'Sell';
  const lots = lotsText(request.lots);
  const summary: ConfirmFactText[] = [
    { label: 'Trade', value: `${word} ${lots} lot ${request.symbol}`, tone: request.side === 'BUY' ? 'pos' : 'neg' },
    request.slPoints > 0
      ? { label: 'Stop loss', value: distanceText(request.slPoints) }
      : { label: 'Stop loss', value: 'None', tone: 'warn' },
    { label: 'Take profit', value: request.tpPoints > 0 ? distanceText(request.tpPoints) : 'None' },
  ];
  if (risk) {
    const pct = `${pctNumber(risk.pct)}% of equity`;
    summary.push({
      label: 'Risk if the stop is hit',
      value: risk.money !== null ? `about ${moneyText(risk.money, currency)} · ${pct}` : `about ${pct}`,
      tone: 'warn',
    });
  }
  summary.push({ label: 'Approach', value: approachLabel ?? 'Not recorded (skipped)' });
  return {
    title: `${word} ${lots} ${request.symbol}?`,
    okText: word,
    summary,
    message:
      request.slPoints > 0
        ? 'Pips are counted the usual way for most currency pairs (10 points = 1 pip).'
        : 'There is no stop loss: if the price moves against you, the loss has no limit until you close the trade.',
    warning: 'This places a real order in MetaTrader with real money.',
  };
}

// ---- Sending ----

export interface PlaceOrderRequest extends OrderRequest {
  approach?: ApproachRef;
  approachToken?: string;
}

export interface SendContext {
  /** The form as it reads now. */
  form: OrderFormValues;
  /** The preview on screen, or null. */
  preview: OrderPreview | null;
  /** Whether that preview was made for the form's symbol, stop, size and approach (any side). */
  previewMatches: boolean;
  rules: OrderRules;
  approach: ChosenApproach | null;
}

export interface SendPorts {
  alert: (text: string) => void;
  /** Switches the form to this side and previews it at once; rejects with the error. */
  previewAs: (side: Side) => Promise<OrderPreview>;
  /**
   * Runs the checklist when it is switched on: resolves with the trader's answers, null when it is
   * off, 'cancel' when the trader stops; rejects when it cannot run.
   */
  checklist: (args: {
    symbol: string;
    side: Side;
    slPoints: number;
    lots: number;
  }) => Promise<ChecklistRun | null | 'cancel'>;
  /** Records the checklist outcome; its failure is ignored. */
  arm: (args: { symbol: string; side: Side; items: ChecklistItem[] }) => Promise<unknown>;
  confirm: (confirmation: OrderConfirmation) => Promise<boolean>;
  place: (label: string, request: PlaceOrderRequest) => Promise<void>;
  currency?: string | null;
}

export interface ChecklistRun {
  items: ChecklistItem[];
  answers: ChecklistAnswers;
}

export type SendOutcome = 'refused' | 'cancelled' | 'sent';

/** BUY or SELL pressed: checks, asks and sends, telling the first problem and sending nothing then. */
export async function sendOrder(side: Side, ctx: SendContext, ports: SendPorts): Promise<SendOutcome> {
  const { form, rules, approach } = ctx;
  const pinned = approach !== null;
  let preview = ctx.preview;
  let current = ctx.previewMatches;

  const refresh = async (): Promise<boolean> => {
    try {
      preview = await ports.previewAs(side);
      current = true;
      return true;
    } catch (error) {
      ports.alert(previewFailedAlert(errorText(error)));
      return false;
    }
  };

  // Risk mode takes its size from the preview: one made for other inputs (the
  // trader pressed before the new one came) would size a different order.
  const sizable = form.symbol.trim() !== '' && Math.round(form.slPoints) > 0;
  if (form.sizeMode === 'risk' && sizable && !current && !(await refresh())) return 'refused';

  const check = checkOrder(form, side, preview, rules);
  if (!check.ok) {
    ports.alert(check.alert);
    return 'refused';
  }
  const request: PlaceOrderRequest = { ...check.request };

  const stale = !current && (pinned || !!preview?.stop_risk);
  if ((needsFreshPreview(side, preview, pinned) || stale) && !(await refresh())) return 'refused';

  if (approach) {
    const problem = preview ? approachProblem(preview) : approachProblem({});
    if (problem) {
      ports.alert(problem);
      return 'refused';
    }
    request.approach = approach.approach;
    request.approachToken = preview?.approach_token ?? undefined;
  }

  if (preview && current) {
    const blocked = blockedAlert(preview);
    if (blocked) {
      ports.alert(blocked);
      return 'refused';
    }
  }

  let run: ChecklistRun | null | 'cancel' = null;
  try {
    run = await ports.checklist({ symbol: request.symbol, side, slPoints: request.slPoints, lots: request.lots });
  } catch (error) {
    ports.alert(`The checklist couldn't run (${errorText(error)}); the order goes on without it.`);
  }
  if (run === 'cancel') return 'cancelled';
  if (run) {
    try {
      await ports.arm({ symbol: request.symbol, side, items: armedItems(run.items, run.answers) });
    } catch {
      // The outcome is a note for later; the order does not depend on it.
    }
  }

  const risk =
    preview && current && isFiniteNumber(preview.risk_pct) && request.slPoints > 0
      ? { money: isFiniteNumber(preview.money_at_risk) ? preview.money_at_risk : null, pct: preview.risk_pct }
      : null;
  const confirmed = await ports.confirm(orderConfirmation(request, risk, approach?.label ?? null, ports.currency));
  if (!confirmed) return 'cancelled';

  await ports.place(`${side} ${lotsText(request.lots)} ${request.symbol}`, request);
  return 'sent';
}
