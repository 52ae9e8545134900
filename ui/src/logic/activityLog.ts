// The Activity log of the Trade page: what each order's state means, which
// rows the search, status filter and sender pick, and the paging window.

import type { RecentCommandRow } from '../shell/shellTypes';
import { lotsText } from './formatTexts';
import { readText, writeText, type KeyValueStorage } from './storedValues';
import { finiteOrNull } from './values';

export const ACTIVITY_PAGE_SIZE_KEY = 'activity-page-size';
export const PAGE_SIZES = [10, 25, 50, 100] as const;
export const DEFAULT_PAGE_SIZE = 25;

interface StateText {
  word: string;
  hint: string;
}

const DONE_HINT = 'MetaTrader carried it out.';
const REJECTED_HINT = 'MetaTrader or the broker refused it: see the reply.';

const STATE_TEXTS: Readonly<Record<string, StateText>> = {
  done: { word: 'Done', hint: DONE_HINT },
  done_late: { word: 'Done (late)', hint: DONE_HINT },
  blocked: { word: 'Blocked', hint: 'A risk limit stopped it before it reached MetaTrader.' },
  rejected: { word: 'Rejected', hint: REJECTED_HINT },
  rejected_late: { word: 'Rejected', hint: REJECTED_HINT },
  expired: { word: 'Expired', hint: "MetaTrader didn't pick it up in time, so it was never sent." },
  placed: {
    word: 'Waiting to fill',
    hint: "MetaTrader accepted it but hasn't filled it yet. The app follows it in MetaTrader's list and never sends it again.",
  },
  unknown: { word: 'Unclear', hint: 'No clear answer came back: check the trade in MetaTrader.' },
};

/** The badge word and its explanation; a state still under way shows its own name. */
export function stateText(state: string | null | undefined): StateText {
  const key = (state ?? '').trim();
  const known = STATE_TEXTS[key];
  if (known) return known;
  return { word: key ? key.charAt(0).toUpperCase() + key.slice(1) : '–', hint: 'On its way to MetaTrader.' };
}

/** The badge tone of a state. */
export function stateTone(state: string | null | undefined): 'ok' | 'warn' | 'bad' | 'info' | 'off' {
  switch (stateFilterOf(state)) {
    case 'done':
      return 'ok';
    case 'blocked':
    case 'rejected':
      return 'bad';
    case 'expired_unclear':
      return 'warn';
    default:
      return 'info';
  }
}

export type StatusFilter = 'all' | 'done' | 'blocked' | 'rejected' | 'expired_unclear' | 'in_progress';

export const STATUS_FILTERS: readonly { id: StatusFilter; label: string }[] = [
  { id: 'all', label: 'All' },
  { id: 'done', label: 'Done' },
  { id: 'blocked', label: 'Blocked' },
  { id: 'rejected', label: 'Rejected' },
  { id: 'expired_unclear', label: 'Expired or unclear' },
  { id: 'in_progress', label: 'In progress' },
];

/**
 * The one status filter a state falls under. The late variants are finished
 * orders, so they count with their settled state rather than "In progress".
 */
export function stateFilterOf(state: string | null | undefined): Exclude<StatusFilter, 'all'> {
  switch ((state ?? '').trim()) {
    case 'done':
    case 'done_late':
      return 'done';
    case 'blocked':
      return 'blocked';
    case 'rejected':
    case 'rejected_late':
      return 'rejected';
    case 'expired':
    case 'unknown':
      return 'expired_unclear';
    default:
      return 'in_progress';
  }
}

export function matchesStatus(row: RecentCommandRow, filter: StatusFilter): boolean {
  return filter === 'all' || stateFilterOf(row.state) === filter;
}

/** Case-insensitive match on the wire line, the reply, the sender and the state (its name or its word). */
export function matchesSearch(row: RecentCommandRow, query: string): boolean {
  const needle = query.trim().toLowerCase();
  if (!needle) return true;
  const haystack = [row.wire, row.ack, row.source, row.state, stateText(row.state).word];
  return haystack.some((part) => typeof part === 'string' && part.toLowerCase().includes(needle));
}

/** Every sender that appears, once each, sorted. */
export function senders(rows: readonly RecentCommandRow[]): string[] {
  const seen = new Set<string>();
  for (const row of rows) {
    const source = (row.source ?? '').trim();
    if (source) seen.add(source);
  }
  return [...seen].sort((a, b) => a.localeCompare(b));
}

export interface ActivityQuery {
  search: string;
  status: StatusFilter;
  /** A sender, or null for everyone. */
  from: string | null;
}

export const EMPTY_QUERY: ActivityQuery = { search: '', status: 'all', from: null };

function matchesSearchAndSender(row: RecentCommandRow, query: ActivityQuery): boolean {
  if (query.from !== null && (row.source ?? '').trim() !== query.from) return false;
  return matchesSearch(row, query.search);
}

export function filterRows(rows: readonly RecentCommandRow[], query: ActivityQuery): RecentCommandRow[] {
  return rows.filter((row) => matchesSearchAndSender(row, query) && matchesStatus(row, query.status));
}

/** How many rows each status button would show, given the search and sender. */
export function statusCounts(rows: readonly RecentCommandRow[], query: ActivityQuery): Record<StatusFilter, number> {
  const counts: Record<StatusFilter, number> = {
    all: 0,
    done: 0,
    blocked: 0,
    rejected: 0,
    expired_unclear: 0,
    in_progress: 0,
  };
  for (const row of rows) {
    if (!matchesSearchAndSender(row, query)) continue;
    counts.all += 1;
    counts[stateFilterOf(row.state)] += 1;
  }
  return counts;
}

/** "Filled {filled} of {total} lots" for an order MetaTrader filled only in part; null otherwise. */
export function partialFillText(row: RecentCommandRow): string | null {
  const filled = finiteOrNull(row.filled_lots);
  const remaining = finiteOrNull(row.remaining_lots);
  if (filled === null || remaining === null) return null;
  const partial = row.fill_state === 'partial' || (filled > 0 && remaining > 0);
  if (!partial) return null;
  return `Filled ${lotsText(filled)} of ${lotsText(filled + remaining)} lots`;
}

/** A row's time as Unix milliseconds: a number, a numeric text or a date text; null when unreadable. */
export function timeMs(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string' || value.trim() === '') return null;
  const text = value.trim();
  if (/^\d+(\.\d+)?$/.test(text)) return Number(text);
  const parsed = Date.parse(text);
  return Number.isFinite(parsed) ? parsed : null;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const two = (n: number) => String(n).padStart(2, '0');

/** Local time: "14:03:07" today; "Mar 5, 14:03:07" this year; "Mar 5 2023, 14:03:07" before. */
export function activityTimeText(atMs: number | null, nowMs: number): string {
  if (atMs === null) return '–';
  const at = new Date(atMs);
  const now = new Date(nowMs);
  const clock = `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
  const sameYear = at.getFullYear() === now.getFullYear();
  if (sameYear && at.getMonth() === now.getMonth() && at.getDate() === now.getDate()) return clock;
  const day = `${MONTHS[at.getMonth()]} ${at.getDate()}`;
  return sameYear ? `${day}, ${clock}` : `${day} ${at.getFullYear()}, ${clock}`;
}

/** The full local date and time, for tooltips. */
export function fullTimeText(atMs: number | null): string {
  if (atMs === null) return '';
  const at = new Date(atMs);
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
}

// ---- Paging ----

export function isPageSize(value: number): boolean {
  return (PAGE_SIZES as readonly number[]).includes(value);
}

/** The remembered page size; anything but 10, 25, 50 or 100 gives 25. */
export function readPageSize(storage: KeyValueStorage | null | undefined): number {
  const text = readText(storage, ACTIVITY_PAGE_SIZE_KEY);
  const value = text === null ? NaN : Number(text.trim());
  return isPageSize(value) ? value : DEFAULT_PAGE_SIZE;
}

export function writePageSize(storage: KeyValueStorage | null | undefined, size: number): void {
  writeText(storage, ACTIVITY_PAGE_SIZE_KEY, String(size));
}

export interface PageWindow {
  /** The page shown, 1-based, within 1..pages. */
  page: number;
  pages: number;
  /** Index of the first row shown (0-based) and one past the last. */
  start: number;
  end: number;
}

export function pageWindow(count: number, pageSize: number, page: number): PageWindow {
  const pages = Math.max(1, Math.ceil(count / pageSize));
  const shown = Math.min(Math.max(1, Math.trunc(page) || 1), pages);
  const start = (shown - 1) * pageSize;
  return { page: shown, pages, start, end: Math.min(count, start + pageSize) };
}

/** "{first}–{last} of {n}", with " (filtered from {total})" when the filters hide rows. */
export function rangeText(window: PageWindow, shownCount: number, totalCount: number): string {
  const first = shownCount === 0 ? 0 : window.start + 1;
  const base = `${first}–${window.end} of ${shownCount}`;
  return shownCount < totalCount ? `${base} (filtered from ${totalCount})` : base;
}
