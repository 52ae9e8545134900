// Number boxes of the order form and the risk limits form: the text the trader
// typed becomes a bounded number only when the box is left or Enter is pressed.

export interface NumberBounds {
  min: number;
  max: number;
  /** Whole numbers only: the committed value is rounded. */
  integer?: boolean;
}

// Plain decimal notation only: "1e3", "0x10" or "Infinity" are not numbers a trader types.
const DECIMAL = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

/** The number in a box's text, or null when the text is empty or not a plain decimal. */
export function parseNumberText(text: string): number | null {
  const trimmed = text.trim();
  if (!DECIMAL.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

export function clampNumber(value: number, bounds: NumberBounds): number {
  const rounded = bounds.integer ? Math.round(value) : value;
  return Math.min(bounds.max, Math.max(bounds.min, rounded));
}

/**
 * What leaving a box commits: the typed number clamped to its bounds (and
 * rounded for whole-number boxes), or null when nothing is to be committed
 * because the text is no number (the box shows the current value again) or
 * the result equals the current value.
 */
export function commitNumberText(text: string, current: number, bounds: NumberBounds): number | null {
  const parsed = parseNumberText(text);
  if (parsed === null) return null;
  const value = clampNumber(parsed, bounds);
  return value === current ? null : value;
}

// ---- New-order form ----

/** Typed lots: 0.01 is the smallest size; the lot limit is checked when sending. */
export const LOTS_BOUNDS: NumberBounds = { min: 0.01, max: Number.MAX_SAFE_INTEGER };
/** Stop and target distances are whole points, 0 meaning none. */
export const POINTS_BOUNDS: NumberBounds = { min: 0, max: Number.MAX_SAFE_INTEGER, integer: true };

// ---- Risk limits form ----

export type RiskNumberKey =
  | 'default_risk_pct'
  | 'max_risk_per_trade_pct'
  | 'max_lots'
  | 'min_stop_spreads'
  | 'slippage_buffer_pct'
  | 'daily_loss_limit_pct'
  | 'weekly_loss_limit_pct'
  | 'max_loss_pct'
  | 'day_reset_hour'
  | 'max_open_positions'
  | 'max_positions_per_symbol'
  | 'max_total_lots'
  | 'max_trades_per_day'
  | 'max_margin_pct'
  | 'max_notional_x'
  | 'max_open_risk_pct'
  | 'max_currency_risk_pct';

export interface RiskNumberField extends NumberBounds {
  step: number;
}

const pct: RiskNumberField = { min: 0, max: 100, step: 0.5 };

/** Every numeric limit has a minimum of 0; 0 switches a rule off where its hint says so. */
export const RISK_NUMBER_FIELDS: Readonly<Record<RiskNumberKey, RiskNumberField>> = {
  default_risk_pct: { min: 0, max: 100, step: 0.05 },
  max_risk_per_trade_pct: { min: 0, max: 100, step: 0.1 },
  max_lots: { min: 0, max: 100, step: 0.01 },
  min_stop_spreads: { min: 0, max: 50, step: 0.5 },
  slippage_buffer_pct: { min: 0, max: 100, step: 5 },
  daily_loss_limit_pct: pct,
  weekly_loss_limit_pct: pct,
  max_loss_pct: pct,
  day_reset_hour: { min: 0, max: 23, step: 1, integer: true },
  max_open_positions: { min: 0, max: 100, step: 1, integer: true },
  max_positions_per_symbol: { min: 0, max: 100, step: 1, integer: true },
  max_total_lots: { min: 0, max: 1000, step: 0.01 },
  max_trades_per_day: { min: 0, max: 1000, step: 1, integer: true },
  max_margin_pct: { min: 0, max: 100, step: 5 },
  max_notional_x: { min: 0, max: 100, step: 0.5 },
  max_open_risk_pct: pct,
  max_currency_risk_pct: pct,
};

export const RISK_NUMBER_KEYS = Object.keys(RISK_NUMBER_FIELDS) as RiskNumberKey[];

// ---- Distances ----

/** Points to pips (10 points = 1 pip), at most one decimal: "20 pips", "2.5 pips". */
export function pipsText(points: number): string {
  return `${Number((points / 10).toFixed(1))} pips`;
}

/** Target ÷ stop, or null when either distance is not set. */
export function rewardToRisk(stopPoints: number, targetPoints: number): number | null {
  return stopPoints > 0 && targetPoints > 0 ? targetPoints / stopPoints : null;
}
