// How pages read the sentence a failed command rejects with. Some sentences
// start with a code the page branches on.

export type CommandErrorKind = 'stale_edit' | 'conflict' | 'plain';

export interface CommandErrorView {
  kind: CommandErrorKind;
  /** What the trader is shown. */
  text: string;
}

export const CONFLICT_TEXT = 'This changed on another device. Refresh to see the latest.';

export const PRACTICE_CODES = [
  'invalid',
  'not_found',
  'no_history',
  'limit',
  'stale',
  'local',
  'draft_open',
  'not_running',
  'at_end',
] as const;

export type PracticeCode = (typeof PRACTICE_CODES)[number];

/** The rejection's string form. */
export function errorText(error: unknown): string {
  return typeof error === 'string' ? error : String(error);
}

export function readCommandError(error: unknown): CommandErrorView {
  const text = errorText(error);
  if (text.startsWith('STALE_EDIT')) return { kind: 'stale_edit', text };
  if (text.startsWith('CONFLICT')) return { kind: 'conflict', text: CONFLICT_TEXT };
  if (text.startsWith('INVALID: ')) return { kind: 'plain', text: text.slice('INVALID: '.length) };
  return { kind: 'plain', text };
}

/** Practice failures read "{code}: {message}"; text without a known code is shown whole. */
export function readPracticeError(error: unknown): { code: PracticeCode | null; message: string } {
  const text = errorText(error);
  const colon = text.indexOf(':');
  if (colon > 0) {
    const code = text.slice(0, colon);
    if ((PRACTICE_CODES as readonly string[]).includes(code)) {
      return { code: code as PracticeCode, message: text.slice(colon + 1).trim() };
    }
  }
  return { code: null, message: text };
}

/** The sentence without a leading "{code}: ", e.g. "APPROACH_STALE". */
export function withoutCode(error: unknown, code: string): string {
  const text = errorText(error);
  const prefix = `${code}: `;
  return text.startsWith(prefix) ? text.slice(prefix.length) : text;
}
