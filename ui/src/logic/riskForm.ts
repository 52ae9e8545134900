// The risk limits form: a copy of the saved limits that follows the status
// until edited, companion suggestions, what Save sends, and the checks on the
// trading hours and blackout inputs.

import { RISK_NUMBER_FIELDS, RISK_NUMBER_KEYS, parseNumberText, type RiskNumberKey } from './numberFields';

export interface TradingSession {
  /** 1 = Monday … 7 = Sunday, kept sorted. */
  days: number[];
  /** "HH:MM" */
  start: string;
  end: string;
}

export interface RiskLimits {
  trading_halted?: boolean;
  sessions?: TradingSession[];
  [key: string]: unknown;
}

export interface SuggestedChange {
  key: string;
  name: string;
  from: unknown;
  to: unknown;
}

export interface RiskSuggestion {
  id: string;
  limits: RiskLimits;
  changes: SuggestedChange[];
  by: string;
  note?: string | null;
}

export interface RiskFormState {
  /** The limits the core holds now (from the latest status). */
  saved: RiskLimits;
  /** What the form shows. */
  form: RiskLimits;
  dirty: boolean;
  suggestion: RiskSuggestion | null;
}

export function initialRiskForm(saved: RiskLimits): RiskFormState {
  return { saved, form: saved, dirty: false, suggestion: null };
}

/**
 * A new status arrived. An untouched form follows it; an edited one keeps the
 * edits, but always takes the halt switch, which the header flips on its own.
 */
export function followStatus(state: RiskFormState, limits: RiskLimits): RiskFormState {
  if (!state.dirty) return { ...state, saved: limits, form: limits };
  return { ...state, saved: limits, form: { ...state.form, trading_halted: limits.trading_halted } };
}

export function editRiskField(state: RiskFormState, key: string, value: unknown): RiskFormState {
  return { ...state, form: { ...state.form, [key]: value }, dirty: true };
}

export function discardRiskForm(state: RiskFormState): RiskFormState {
  return { ...state, form: state.saved, dirty: false, suggestion: null };
}

/** Takes a companion's suggested limits into the form; nothing is saved yet. */
export function applySuggestion(state: RiskFormState, suggestion: RiskSuggestion): RiskFormState {
  return {
    ...state,
    form: { ...suggestion.limits, trading_halted: state.saved.trading_halted },
    dirty: true,
    suggestion,
  };
}

/** Fills the two stop-risk limits with the suggested 5% total and 2.5% per currency direction. */
export function fillSuggestedStopRisk(state: RiskFormState): RiskFormState {
  return {
    ...state,
    form: { ...state.form, max_open_risk_pct: 5, max_currency_risk_pct: 2.5 },
    dirty: true,
  };
}

/**
 * The limits Save sends: the whole form, except the halt switch, which stays
 * as the core has it now. A halt or resume pressed while the form was being
 * edited must not be undone by saving the form.
 */
export function riskSavePayload(state: RiskFormState): RiskLimits {
  return { ...state.form, trading_halted: state.saved.trading_halted };
}

export function afterRiskSaved(state: RiskFormState): RiskFormState {
  const saved = riskSavePayload(state);
  return { saved, form: saved, dirty: false, suggestion: null };
}

export const SAVED_TOAST = 'Risk settings saved';
export function notSavedToast(error: string): string {
  return `Risk settings not saved: ${error}`;
}

export function saveBarText(dirty: boolean): string {
  return dirty ? 'You have unsaved changes.' : 'All changes saved.';
}

// ---- Companion suggestion ----

/** Keys still holding the suggested value (highlighted as suggested). */
export function suggestedKeys(state: RiskFormState): Set<string> {
  const keys = new Set<string>();
  const suggestion = state.suggestion;
  if (!suggestion) return keys;
  for (const change of suggestion.changes) {
    if (sameValue(state.form[change.key], suggestion.limits[change.key])) keys.add(change.key);
  }
  return keys;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  return typeof a === 'object' && typeof b === 'object' && JSON.stringify(a) === JSON.stringify(b);
}

export function suggestionIntro(suggestion: RiskSuggestion): string {
  const n = suggestion.changes.length;
  return n === 1
    ? `${suggestion.by} filled in this change. Nothing is saved until you press Save.`
    : `${suggestion.by} filled in these ${n} changes. Nothing is saved until you press Save.`;
}

export function suggestionLines(suggestion: RiskSuggestion): string[] {
  return suggestion.changes.map((c) => `${c.name}: ${String(c.from)} → ${String(c.to)}`);
}

export function suggestionNote(suggestion: RiskSuggestion): string | null {
  const note = suggestion.note?.trim();
  return note ? `“${note}”` : null;
}

export function stopRiskLimitsChanged(state: RiskFormState): boolean {
  return (
    state.form.max_open_risk_pct !== state.saved.max_open_risk_pct ||
    state.form.max_currency_risk_pct !== state.saved.max_currency_risk_pct
  );
}

export const STOP_RISK_READ_AGAINST_SAVED =
  'The measure above is read against your saved limits; the new numbers apply once you press Save.';

// ---- Field warnings ----

/** The warning shown under a field for this value, or null. */
export function fieldWarning(key: string, value: number): string | null {
  switch (key) {
    case 'default_risk_pct':
      return value > 1 ? 'Most professionals risk 0.25-1%. The research default is 0.5%.' : null;
    case 'max_risk_per_trade_pct':
      if (value === 0) return 'Off: no cap at all.';
      return value > 2 ? 'This barely caps anything. The research ceiling is 1%.' : null;
    case 'daily_loss_limit_pct':
      if (value === 0) return 'Off: no daily limit.';
      return value > 5 ? 'Many traders stop at 2-3% a day.' : null;
    default:
      return null;
  }
}

// ---- Checks before Save ----

const RISK_LABELS: Readonly<Record<RiskNumberKey, string>> = {
  default_risk_pct: 'Risk per trade',
  max_risk_per_trade_pct: 'Never risk more than (hard cap)',
  max_lots: 'Largest single trade (lots)',
  min_stop_spreads: 'Shortest stop allowed (spreads)',
  slippage_buffer_pct: 'Slippage buffer',
  daily_loss_limit_pct: 'Daily loss limit',
  weekly_loss_limit_pct: 'Weekly loss limit',
  max_loss_pct: 'Maximum loss',
  day_reset_hour: 'Trading day starts at',
  max_open_positions: 'Trades open at once',
  max_positions_per_symbol: 'Trades open on one symbol',
  max_total_lots: 'Lots open in total',
  max_trades_per_day: 'Orders per day',
  max_margin_pct: 'Margin in use after an order',
  max_notional_x: "Open positions' total size (notional)",
  max_open_risk_pct: 'Estimated decline to current stops, all open trades',
  max_currency_risk_pct: 'Stop risk per currency direction',
};

const CLOCK = /^([01]\d|2[0-3]):[0-5]\d$/;

/**
 * The first problem that would keep the form from being saved, or null. The
 * boxes already clamp what is typed; this catches what came in otherwise
 * (a companion suggestion, a cleared time box).
 */
export function riskFormProblem(form: RiskLimits): string | null {
  for (const key of RISK_NUMBER_KEYS) {
    if (!(key in form)) continue;
    const field = RISK_NUMBER_FIELDS[key];
    const value = form[key];
    const whole = field.integer ? ' whole' : '';
    if (
      typeof value !== 'number' ||
      !Number.isFinite(value) ||
      value < field.min ||
      value > field.max ||
      (field.integer && !Number.isInteger(value))
    ) {
      return `${RISK_LABELS[key]} must be a${whole} number from ${field.min} to ${field.max}. Nothing was saved.`;
    }
  }
  for (const session of form.sessions ?? []) {
    if (!CLOCK.test(session.start) || !CLOCK.test(session.end)) {
      return 'Each trading-hours row needs a From and a To time such as 08:00. Nothing was saved.';
    }
    if (session.days.some((d) => !Number.isInteger(d) || d < 1 || d > 7)) {
      return 'Trading-hours days run from Monday to Sunday. Nothing was saved.';
    }
  }
  return null;
}

// ---- Trading hours ----

export const DAY_NAMES = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;

export function newTradingSession(): TradingSession {
  return { days: [1, 2, 3, 4, 5], start: '08:00', end: '17:00' };
}

export function toggleSessionDay(session: TradingSession, day: number): TradingSession {
  const days = session.days.includes(day) ? session.days.filter((d) => d !== day) : [...session.days, day];
  return { ...session, days: days.sort((a, b) => a - b) };
}

// ---- News blackouts ----

export interface BlackoutInput {
  /** Local date and time as the picker gives it: "YYYY-MM-DDTHH:MM". */
  start: string;
  minutes: string;
  symbols: string;
  reason: string;
}

export interface NewBlackout {
  start_ms: number;
  end_ms: number;
  symbols: string[];
  reason: string;
  source: 'manual';
}

export const BLACKOUT_INPUT_ALERT = 'Enter a start time and how many minutes the blackout lasts';

const LOCAL_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/;

/** A local "YYYY-MM-DDTHH:MM" as Unix ms, or null when it names no real moment. */
export function parseLocalDateTime(text: string): number | null {
  const m = LOCAL_DATE_TIME.exec(text.trim());
  if (!m) return null;
  const [y, mo, d, h, mi, s] = m.slice(1).map((part) => (part === undefined ? 0 : Number(part))) as number[];
  const date = new Date(y!, mo! - 1, d!, h!, mi!, s!);
  // Rejects days the calendar doesn't have (31 April). The hour is not compared:
  // a time skipped by a clock change moves on by the change, as the picker does.
  if (date.getFullYear() !== y || date.getMonth() !== mo! - 1 || date.getDate() !== d || h! > 23 || mi! > 59) {
    return null;
  }
  return date.getTime();
}

export function splitSymbols(text: string): string[] {
  return text.split(/[\s,]+/).filter((part) => part.length > 0);
}

export type BlackoutCheck = { ok: true; blackout: NewBlackout } | { ok: false; alert: string };

export function readBlackoutInput(input: BlackoutInput): BlackoutCheck {
  const start = parseLocalDateTime(input.start);
  const minutes = parseNumberText(input.minutes);
  if (start === null || minutes === null || !(minutes > 0)) return { ok: false, alert: BLACKOUT_INPUT_ALERT };
  return {
    ok: true,
    blackout: {
      start_ms: start,
      end_ms: start + Math.round(minutes * 60_000),
      symbols: splitSymbols(input.symbols),
      reason: input.reason.trim(),
      source: 'manual',
    },
  };
}
