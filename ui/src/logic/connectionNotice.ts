// When to tell the trader that MetaTrader dropped and came back: only after an
// outage of a minute, at most one "lost" per ten minutes, never at start-up,
// and "back" only when the outage was told.

import type { ToastText } from './eaUpdateOffer';

export const LOST_AFTER_MS = 60_000;
export const LOST_REPEAT_MS = 600_000;

export const LOST_TOAST = {
  text: 'MetaTrader disconnected: no new orders can go through until Corvale is back. Your stops stay with your broker. See Health for what to check.',
  success: false,
  durationMs: 15_000,
} as const;

export const BACK_TOAST = {
  text: 'MetaTrader is connected again. Nothing that was waiting is sent again, and halts and auto mode are as you left them.',
  success: true,
  durationMs: 8_000,
} as const;

/** Error toasts from this source during an outage count as telling the trader. */
export const METATRADER_SOURCE = 'MetaTrader';

export interface ConnectionNoticeState {
  /** The terminal was online at some point since the page opened. */
  everOnline: boolean;
  /** When the current outage began; null while online. */
  outageStart: number | null;
  /** The trader was told about the current outage. */
  told: boolean;
  /** The one "lost" decision of the current outage was taken. */
  decided: boolean;
  lastLostAt: number | null;
}

export type ConnectionNotice = 'lost' | 'back' | null;

export const INITIAL_CONNECTION_STATE: ConnectionNoticeState = {
  everOnline: false,
  outageStart: null,
  told: false,
  decided: false,
  lastLostAt: null,
};

/** One step, at every change of the online flag or status record. */
export function stepConnection(
  state: ConnectionNoticeState,
  online: boolean,
  nowMs: number,
): { state: ConnectionNoticeState; notice: ConnectionNotice } {
  if (online) {
    return {
      state: { everOnline: true, outageStart: null, told: false, decided: false, lastLostAt: state.lastLostAt },
      notice: state.told ? 'back' : null,
    };
  }
  if (!state.everOnline) return { state, notice: null };

  const outageStart = state.outageStart ?? nowMs;
  const next = { ...state, outageStart };
  if (next.decided || nowMs - outageStart < LOST_AFTER_MS) return { state: next, notice: null };

  next.decided = true;
  const lostRecently = next.lastLostAt !== null && nowMs - next.lastLostAt < LOST_REPEAT_MS;
  if (next.told || lostRecently) return { state: next, notice: null };
  return { state: { ...next, told: true, lastLostAt: nowMs }, notice: 'lost' };
}

/** An error toast was shown; one from MetaTrader during an outage tells the trader of it. */
export function noteErrorToast(state: ConnectionNoticeState, source: string): ConnectionNoticeState {
  if (source !== METATRADER_SOURCE || state.outageStart === null || state.told) return state;
  return { ...state, told: true };
}

export function connectionNoticeToast(notice: 'lost' | 'back'): ToastText {
  return notice === 'lost' ? LOST_TOAST : BACK_TOAST;
}
