// The in-page events that ask the shell to open a page with a request, and the
// request slots the shell keeps for those pages. Pure: the shell applies the
// effect.

import { isSettingsSection, type SettingsSection } from './navTable';
import { isObject } from './values';

export type ResearchRequest =
  | { kind: 'instrument'; instrumentId: number; thesisRevisionId?: number }
  | { kind: 'briefs' }
  | { kind: 'search'; text: string };

export type RadarRequest = { kind: 'candidate'; id: number } | { kind: 'research-watchlist' };

export interface PracticeContext {
  ref_id?: number;
  plan_id?: number;
  [key: string]: unknown;
}

export type PracticeEntry =
  | { kind: 'playbook'; playbook_id: number; version_id?: number; context?: PracticeContext }
  | { kind: 'lesson'; day_id: number }
  | { kind: 'objective'; context: PracticeContext };

export type BacktestRequest =
  | { kind: 'rule'; config: unknown; lineage: unknown }
  | { kind: 'describe'; text: string };

export interface ShadowStartRequest {
  ruleId: number;
  versionId: number;
}

/** What each slot holds; a null value means "the page's default" (today, no selection...). */
export interface RequestValues {
  day: string | null;
  research: ResearchRequest | null;
  radar: RadarRequest | null;
  replay: PracticeEntry;
  strategies: number | null;
  backtest: BacktestRequest;
  shadow: ShadowStartRequest;
  rulehealth: number | null;
  strategy: string;
  review: number;
  help: string;
}

export type RequestSlot = keyof RequestValues;

export interface PageRequest<T> {
  value: T;
  /** When it was set (strictly increasing), so asking again for the same value opens it again. */
  at: number;
}

export type PageRequests = { [K in RequestSlot]: PageRequest<RequestValues[K]> | null };

export const REQUEST_SLOTS: readonly RequestSlot[] = [
  'day', 'research', 'radar', 'replay', 'strategies', 'backtest', 'shadow', 'rulehealth', 'strategy', 'review', 'help',
];

export const EMPTY_REQUESTS: PageRequests = {
  day: null, research: null, radar: null, replay: null, strategies: null, backtest: null,
  shadow: null, rulehealth: null, strategy: null, review: null, help: null,
};

/** Pages that remember where their back button leads. */
export type BackPage = 'review' | 'rulehealth' | 'strategy';
export type BackTargets = Record<BackPage, string>;
export const INITIAL_BACK_TARGETS: BackTargets = { review: 'history', rulehealth: 'home', strategy: 'home' };

type SlotRequest = { [K in RequestSlot]: { slot: K; value: RequestValues[K] } }[RequestSlot];

export type PageEventEffect =
  | (SlotRequest & { kind: 'request'; show: string; back?: { page: BackPage; tab: string } })
  | { kind: 'show'; tab: string }
  | { kind: 'settings'; section: SettingsSection }
  | { kind: 'errors-seen' };

/** The in-page events the shell handles. */
export const PAGE_EVENT_NAMES = [
  'open-help',
  'open-trade-review',
  'open-strategy-health',
  'open-strategy-page',
  'open-trading-day',
  'open-research',
  'open-setup-radar',
  'open-guided-practice',
  'open-my-strategies',
  'open-backtest',
  'open-ticket-approach',
  'open-shadow-start',
  'open-settings-section',
  'errors-seen',
] as const;

const isInteger = (value: unknown): value is number => typeof value === 'number' && Number.isSafeInteger(value);
const isPositiveInteger = (value: unknown): value is number => isInteger(value) && value > 0;

const DATE_SHAPE = /^\d{4}-\d{2}-\d{2}$/;
const RESEARCH_SEARCH_LENGTH = 64;

export function readResearchRequest(detail: unknown): ResearchRequest | null {
  if (isObject(detail)) {
    if (!isPositiveInteger(detail.instrument_id)) return null;
    const request: ResearchRequest = { kind: 'instrument', instrumentId: detail.instrument_id };
    if (isPositiveInteger(detail.thesis_revision_id)) request.thesisRevisionId = detail.thesis_revision_id;
    return request;
  }
  if (detail === '#briefs') return { kind: 'briefs' };
  if (typeof detail !== 'string') return null;
  const text = Array.from(detail.trim()).slice(0, RESEARCH_SEARCH_LENGTH).join('');
  return text === '' ? null : { kind: 'search', text };
}

function isPracticeContext(value: unknown): value is PracticeContext {
  return isObject(value) && (isInteger(value.ref_id) || isInteger(value.plan_id));
}

export function readPracticeEntry(detail: unknown): PracticeEntry | null {
  if (!isObject(detail)) return null;
  switch (detail.kind) {
    case 'playbook': {
      if (!isInteger(detail.playbook_id)) return null;
      if (detail.version_id !== undefined && detail.version_id !== null && !isInteger(detail.version_id)) return null;
      if (detail.context !== undefined && detail.context !== null && !isPracticeContext(detail.context)) return null;
      return detail as unknown as PracticeEntry;
    }
    case 'lesson':
      return isInteger(detail.day_id) ? (detail as unknown as PracticeEntry) : null;
    case 'objective':
      return isPracticeContext(detail.context) ? (detail as unknown as PracticeEntry) : null;
    default:
      return null;
  }
}

export function readBacktestRequest(detail: unknown): BacktestRequest | null {
  if (!isObject(detail)) return null;
  if (detail.kind === 'rule' && detail.config != null && detail.lineage != null) {
    return { kind: 'rule', config: detail.config, lineage: detail.lineage };
  }
  if (detail.kind === 'describe' && typeof detail.text === 'string') return { kind: 'describe', text: detail.text };
  return null;
}

function positiveOrNull(detail: unknown): number | null {
  return isPositiveInteger(detail) ? detail : null;
}

/** What an in-page event asks of the shell, given the page shown now; null when it is ignored. */
export function pageEventEffect(name: string, detail: unknown, currentTab: string): PageEventEffect | null {
  switch (name) {
    case 'open-help':
      return { kind: 'request', slot: 'help', value: typeof detail === 'string' ? detail : '', show: 'help' };
    case 'open-trade-review':
      if (!isPositiveInteger(detail)) return null;
      return {
        kind: 'request', slot: 'review', value: detail, show: 'review',
        back: { page: 'review', tab: currentTab === 'day' ? 'day' : 'history' },
      };
    case 'open-strategy-health':
      return {
        kind: 'request', slot: 'rulehealth', value: positiveOrNull(detail), show: 'rulehealth',
        ...(currentTab === 'rulehealth' ? {} : { back: { page: 'rulehealth' as const, tab: currentTab } }),
      };
    case 'open-strategy-page':
      if (typeof detail !== 'string' || detail === '') return null;
      return {
        kind: 'request', slot: 'strategy', value: detail, show: 'strategy',
        ...(currentTab === 'strategy' ? {} : { back: { page: 'strategy' as const, tab: currentTab } }),
      };
    case 'open-trading-day':
      return {
        kind: 'request', slot: 'day', show: 'day',
        value: typeof detail === 'string' && DATE_SHAPE.test(detail) ? detail : null,
      };
    case 'open-research':
      return { kind: 'request', slot: 'research', value: readResearchRequest(detail), show: 'research' };
    case 'open-setup-radar': {
      const value: RadarRequest | null =
        detail === 'research:watchlist'
          ? { kind: 'research-watchlist' }
          : isPositiveInteger(detail) ? { kind: 'candidate', id: detail } : null;
      return { kind: 'request', slot: 'radar', value, show: 'radar' };
    }
    case 'open-guided-practice': {
      const entry = readPracticeEntry(detail);
      return entry ? { kind: 'request', slot: 'replay', value: entry, show: 'replay' } : null;
    }
    case 'open-my-strategies':
      return { kind: 'request', slot: 'strategies', value: positiveOrNull(detail), show: 'strategies' };
    case 'open-backtest': {
      const request = readBacktestRequest(detail);
      return request ? { kind: 'request', slot: 'backtest', value: request, show: 'backtest' } : null;
    }
    case 'open-ticket-approach':
      return { kind: 'show', tab: 'trade' };
    case 'open-shadow-start':
      if (!isObject(detail) || !isInteger(detail.ruleId) || !isInteger(detail.versionId)) return null;
      return {
        kind: 'request', slot: 'shadow', show: 'shadow',
        value: { ruleId: detail.ruleId, versionId: detail.versionId },
      };
    case 'open-settings-section':
      return isSettingsSection(detail) ? { kind: 'settings', section: detail } : null;
    case 'errors-seen':
      return { kind: 'errors-seen' };
    default:
      return null;
  }
}

/** The slot a page shown from the menu starts without, if it has one. */
export function slotOfTab(tab: string): RequestSlot | null {
  return (REQUEST_SLOTS as readonly string[]).includes(tab) ? (tab as RequestSlot) : null;
}
