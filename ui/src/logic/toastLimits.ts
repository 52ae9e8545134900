// Keeping a repeating error from flooding the toast line: the same source and
// message (numbers and ids aside) is toasted at most once per ten minutes.

export const ERROR_TOAST_WINDOW_MS = 600_000;
export const ERROR_TOAST_MS = 12_000;
const NORMALISED_LENGTH = 120;
const TOAST_MESSAGE_LENGTH = 220;

function firstChars(text: string, count: number): string {
  const chars = Array.from(text);
  return chars.length <= count ? text : chars.slice(0, count).join('');
}

/**
 * Lower-cased, long hex runs (ids, hashes) and then numbers replaced by "#",
 * white space collapsed, cut to 120 characters.
 */
export function normaliseErrorMessage(message: string): string {
  const text = message
    .toLowerCase()
    .replace(/[0-9a-f]{8,}/g, '#')
    .replace(/\d+(?:\.\d+)?/g, '#')
    .replace(/\s+/g, ' ')
    .trim();
  return firstChars(text, NORMALISED_LENGTH);
}

/** The toast for a new error in the log. */
export function errorToastText(source: string, message: string): string {
  return `${source}: ${firstChars(message, TOAST_MESSAGE_LENGTH)} (see Health for how to fix it)`;
}

/** Remembers when each error was last toasted. One per shell. */
export class ErrorToastLimiter {
  private readonly shownAt = new Map<string, number>();

  /**
   * Whether this error may be toasted now; when it may, it counts as shown.
   * Entries older than the window are forgotten first.
   */
  allow(source: string, message: string, nowMs: number): boolean {
    for (const [key, at] of this.shownAt) {
      if (nowMs - at > ERROR_TOAST_WINDOW_MS) this.shownAt.delete(key);
    }
    const key = JSON.stringify([source, normaliseErrorMessage(message)]);
    if (this.shownAt.has(key)) return false;
    this.shownAt.set(key, nowMs);
    return true;
  }
}
