// The today card of the Trade page: the day's result, the loss room left, the
// order count, what each trade risks now, and the notes of the halts in force.

import type { StatusRecord } from '../shell/shellTypes';
import { MISSING, moneyText, percentText, plainNumber } from './formatTexts';
import { finiteOrNull } from './values';

export type TodayStatus = Pick<StatusRecord, 'limits' | 'day' | 'risk'>;

function limit(status: TodayStatus, key: string): number {
  return finiteOrNull(status.limits?.[key]) ?? 0;
}

// ---- Today's result ----

/** The day's change in percent, or null when it can't be worked out. */
export function dayChangePct(day: TodayStatus['day']): number | null {
  const start = finiteOrNull(day?.start_equity);
  const equity = finiteOrNull(day?.equity);
  if (start === null || equity === null || start <= 0) return null;
  return ((equity - start) / start) * 100;
}

export interface TileView {
  value: string;
  tone?: 'pos' | 'neg' | 'warn' | 'bad';
  context: string;
  title?: string;
}

export function todayResultTile(status: TodayStatus): TileView {
  const change = dayChangePct(status.day);
  const start = finiteOrNull(status.day?.start_equity);
  return {
    value: percentText(change),
    tone: status.day?.loss_halted ? 'neg' : undefined,
    context: `Equity at the start of the day ${start === null ? MISSING : moneyText(start)}`,
  };
}

// ---- Daily loss room ----

export interface LossRoomView extends TileView {
  /** Share of the room used, 0..1; null when off or unknown. */
  used: number | null;
}

export function lossRoomTile(status: TodayStatus): LossRoomView {
  const dailyLimit = limit(status, 'daily_loss_limit_pct');
  if (dailyLimit <= 0) return { value: 'Off', context: 'No daily loss limit set', used: null };
  const context = `of the −${plainNumber(dailyLimit)}% daily loss limit`;
  const change = dayChangePct(status.day);
  if (change === null) return { value: MISSING, context, used: null };
  const used = Math.min(1, Math.max(0, -change / dailyLimit));
  const pct = Math.round(used * 100);
  return {
    value: `${pct}%`,
    // Tolerance so a loss of exactly 80% of the room doesn't read as 79.99…%.
    tone: used + 1e-9 >= 0.8 ? 'bad' : used + 1e-9 >= 0.5 ? 'warn' : undefined,
    context,
    title: `You have used ${pct}% of today's loss allowance. At 100%, new orders stop for the day.`,
    used,
  };
}

// ---- Orders today ----

export function ordersTodayTile(status: TodayStatus): TileView {
  const trades = finiteOrNull(status.day?.trades_today);
  const max = limit(status, 'max_trades_per_day');
  const count = trades === null ? MISSING : String(trades);
  return max > 0
    ? { value: `${count} / ${plainNumber(max)}`, context: 'of your daily maximum' }
    : { value: count, context: 'No daily maximum set' };
}

// ---- Each trade risks ----

export function eachTradeRisksTile(status: TodayStatus): TileView {
  const risk = status.risk ?? {};
  const sizing = finiteOrNull(risk.sizing_risk_pct);
  const multiplier = finiteOrNull(risk.risk_multiplier) ?? 1;
  const drawdown = finiteOrNull(risk.drawdown_pct);
  const maxLoss = limit(status, 'max_loss_pct');
  const reduced = multiplier < 1;

  let context = 'of equity if the stop is hit';
  if (reduced) {
    let why = `×${plainNumber(multiplier)}`;
    if (risk.weekend_cut) why += ', weekend half size';
    if (drawdown !== null && drawdown >= 5) why += ` after a ${drawdown.toFixed(1)}% drawdown`;
    context += ` (${why})`;
  } else if (maxLoss > 0 && drawdown !== null) {
    context += ` · drawdown ${drawdown.toFixed(1)}% of the ${plainNumber(maxLoss)}% maximum`;
  }
  const margin = finiteOrNull(risk.margin_pct);
  const cap = limit(status, 'max_margin_pct');
  if (margin !== null && cap > 0) context += ` · margin in use ${margin.toFixed(1)}% of the ${plainNumber(cap)}% cap`;

  return {
    value: sizing === null ? MISSING : `${plainNumber(sizing)}%`,
    tone: reduced ? 'warn' : undefined,
    context,
  };
}

// ---- Halt notes ----

export interface HaltAction {
  label: string;
  title: string;
  okText: string;
  text: string;
  command: 'clear_loss_halt' | 'acknowledge_max_loss' | 'clear_pause';
  toast: string;
}

export interface HaltNote {
  kind: 'max_loss' | 'weekly' | 'pause' | 'daily';
  text: string;
  action: HaltAction | null;
}

const ACKNOWLEDGE_MAX_LOSS: HaltAction = {
  label: 'Acknowledge and start afresh…',
  title: 'Acknowledge the maximum loss?',
  okText: 'Acknowledge',
  text: 'You confirm you have seen the loss. The current equity becomes the new baseline for the maximum loss and the drawdown ladder, and new orders are allowed again.',
  command: 'acknowledge_max_loss',
  toast: 'Maximum-loss halt acknowledged; baseline reset',
};

const LIFT_PAUSE: HaltAction = {
  label: 'Lift the pause…',
  title: 'Lift the pause?',
  okText: 'Lift pause',
  text: 'The pause after a run of losses exists to stop revenge trading. Lift it only if you have a reason beyond wanting to trade.',
  command: 'clear_pause',
  toast: 'Pause lifted',
};

const LIFT_DAILY: HaltAction = {
  label: 'Lift the limit…',
  title: 'Lift the daily loss halt?',
  okText: 'Lift halt',
  text: "Current equity becomes today's new starting point, and new orders are allowed again.",
  command: 'clear_loss_halt',
  toast: 'Daily loss halt lifted',
};

/** Short weekday, hour and minute in the trader's local time: "Tue 14:05". */
export function pauseEndText(ms: number): string {
  return new Date(ms).toLocaleString(undefined, { weekday: 'short', hour: '2-digit', minute: '2-digit' });
}

const pctOrUnknown = (value: number | null): string => (value === null ? '?' : value.toFixed(1));

export function haltNotes(status: TodayStatus, nowMs: number, whenText: (ms: number) => string = pauseEndText): HaltNote[] {
  const risk = status.risk ?? {};
  const notes: HaltNote[] = [];
  if (risk.max_loss_halted) {
    notes.push({
      kind: 'max_loss',
      text: `Your account is ${pctOrUnknown(finiteOrNull(risk.drawdown_pct))}% below the loss baseline, past your ${plainNumber(limit(status, 'max_loss_pct'))}% maximum loss. New orders are blocked until you acknowledge it, which makes today's equity the new baseline. Stopping here is the point of this rule: take time before continuing.`,
      action: ACKNOWLEDGE_MAX_LOSS,
    });
  }
  if (risk.weekly_halted) {
    const weekStart = finiteOrNull(risk.week_start_equity);
    const equity = finiteOrNull(risk.equity) ?? finiteOrNull(status.day?.equity);
    const down = weekStart !== null && weekStart > 0 && equity !== null ? ((weekStart - equity) / weekStart) * 100 : null;
    notes.push({
      kind: 'weekly',
      text: `You reached your weekly loss limit (${pctOrUnknown(down)}% below the week's opening equity). New orders are blocked until next week.`,
      action: null,
    });
  }
  const pausedUntil = finiteOrNull(risk.paused_until_ms);
  if (pausedUntil !== null && pausedUntil > nowMs) {
    const reason = risk.pause_reason?.trim() || 'a run of losses';
    notes.push({
      kind: 'pause',
      text: `Paused after ${reason}: new orders resume ${whenText(pausedUntil)}.`,
      action: LIFT_PAUSE,
    });
  }
  if (status.day?.loss_halted) {
    notes.push({
      kind: 'daily',
      text: 'You reached your daily loss limit, so new orders are blocked until the next trading day. This is there to protect you after a bad day; lifting it early is rarely a good idea.',
      action: LIFT_DAILY,
    });
  }
  return notes;
}
