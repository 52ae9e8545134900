// Texts of the toasts the shell raises itself from the program's events and
// start-up notices.

import type { ToastText } from './eaUpdateOffer';
import { isObject } from './values';

const text = (value: unknown): string => (typeof value === 'string' ? value : value == null ? '' : String(value));

/** The notice of `settings_reset_notice`, or null when it reports none. */
export function settingsResetToast(notice: unknown): ToastText | null {
  if (!isObject(notice)) return null;
  const kept = text(notice.kept).trim();
  const parts = [
    `Your settings file couldn't be read, so the app started with default settings${kept ? ` (the old file is kept at ${kept}).` : '.'}`,
  ];
  if (notice.bridge_key_changed === true) {
    parts.push(
      'The bridge key changed: Corvale in MetaTrader needs the new one. Settings → Connect MetaTrader → Connect in one click writes it.',
    );
  }
  if (notice.halted === true) parts.push('New orders are halted until you check your risk limits on the Trade page.');
  parts.push('Health shows the details.');
  return { text: parts.join(' '), success: false, durationMs: 60_000 };
}

/** A "news_alert" agent event; null for any other agent event. */
export function newsAlertToast(event: unknown): ToastText | null {
  if (!isObject(event) || event.type !== 'news_alert') return null;
  const symbols = Array.isArray(event.symbols) ? event.symbols.map(text).join(', ') : text(event.symbols);
  return { text: `High-impact news (${symbols}): ${text(event.title)}`, success: false, durationMs: 20_000 };
}

export function tradeAlertToast(alert: unknown): ToastText | null {
  if (!isObject(alert)) return null;
  const urgent = alert.urgent === true;
  return {
    text: `${text(alert.title)}. ${text(alert.body)}`,
    success: !urgent,
    durationMs: urgent ? 30_000 : 12_000,
  };
}

/** An engine event of type "risk"; null for other engine events. */
export function riskEventToast(event: unknown): ToastText | null {
  if (!isObject(event) || event.type !== 'risk') return null;
  return { text: text(event.message), success: false, durationMs: 15_000 };
}

export const SUPPORT_REPLY_TOAST: ToastText = {
  text: '💬 The support team replied to your message. Open Help → Support to read it.',
  success: true,
  durationMs: 12_000,
};

/** A log row or "log-event" payload that is an error: its source and message. */
export function errorLogEntry(entry: unknown): { source: string; message: string } | null {
  if (!isObject(entry) || text(entry.level).toLowerCase() !== 'error') return null;
  return { source: text(entry.source), message: text(entry.message) };
}

/** How many of the `list_logs` rows are newer than the errors-seen time. */
export function newErrorCount(rows: unknown, seenMs: number): number {
  if (!Array.isArray(rows)) return 0;
  return rows.filter((row) => isObject(row) && typeof row.at_ms === 'number' && row.at_ms > seenMs).length;
}
