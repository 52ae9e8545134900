// The recent command list the shell keeps for the Trade page's activity card:
// read once at start, then kept current from the engine's command events.

import type { RecentCommandRow } from '../shell/shellTypes';
import { isObject } from './values';

export const RECENT_COMMANDS_LIMIT = 1000;

export type CommandEventStep =
  /** Read the whole list again (a blocked command may have changed other rows). */
  | { kind: 'reload' }
  | { kind: 'rows'; rows: RecentCommandRow[] };

const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** The rows of a `recent_commands` answer; anything that is not a row is dropped. */
export function readRecentCommands(answer: unknown): RecentCommandRow[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .filter((row): row is RecentCommandRow => isObject(row) && typeof row.id === 'string')
    .slice(0, RECENT_COMMANDS_LIMIT);
}

/**
 * What an "engine-event" payload does to the list: nothing (another event
 * type, or no id), a full re-read, or the list with the event's row first.
 */
export function applyCommandEvent(
  rows: readonly RecentCommandRow[],
  event: unknown,
  nowMs: number,
): CommandEventStep | null {
  if (!isObject(event) || event.type !== 'command' || typeof event.id !== 'string') return null;
  if (event.state === 'blocked') return { kind: 'reload' };
  const id = event.id;
  const existing = rows.find((row) => row.id === id);
  const ack = isObject(event.ack) ? textOrNull(event.ack.raw) : null;
  const row: RecentCommandRow = {
    id,
    source: textOrNull(event.source),
    wire: textOrNull(event.wire),
    state: textOrNull(event.state),
    created_at: existing?.created_at ?? nowMs,
    dispatched_at: null,
    completed_at: null,
    ack,
  };
  return {
    kind: 'rows',
    rows: [row, ...rows.filter((other) => other.id !== id)].slice(0, RECENT_COMMANDS_LIMIT),
  };
}
