import { describe, expect, it } from 'vitest';
import type { RecentCommandRow } from '../shell/shellTypes';
import {
  activityTimeText,
  filterRows,
  matchesSearch,
  pageWindow,
  partialFillText,
  rangeText,
  readPageSize,
  senders,
  stateFilterOf,
  stateText,
  statusCounts,
  timeMs,
  EMPTY_QUERY,
} from './activityLog';

const row = (over: Partial<RecentCommandRow>): RecentCommandRow => ({ id: 'q', ...over });

function memoryStorage(values: Record<string, string>) {
  return { getItem: (k: string) => values[k] ?? null, setItem: (k: string, v: string) => void (values[k] = v) };
}

describe('state words and filters', () => {
  it.each([
    ['done', 'Done', 'done'],
    ['done_late', 'Done (late)', 'done'],
    ['blocked', 'Blocked', 'blocked'],
    ['rejected', 'Rejected', 'rejected'],
    ['rejected_late', 'Rejected', 'rejected'],
    ['expired', 'Expired', 'expired_unclear'],
    ['unknown', 'Unclear', 'expired_unclear'],
    ['placed', 'Waiting to fill', 'in_progress'],
    ['queued', 'Queued', 'in_progress'],
    ['dispatched', 'Dispatched', 'in_progress'],
  ])('%s reads %s and counts under %s', (state, word, filter) => {
    expect(stateText(state).word).toBe(word);
    expect(stateFilterOf(state)).toBe(filter);
  });

  it('explains a state still under way as on its way', () => {
    expect(stateText('queued').hint).toBe('On its way to MetaTrader.');
  });

  it('counts each status over the rows the search and sender leave', () => {
    const rows = [
      row({ id: '1', state: 'done', source: 'manual' }),
      row({ id: '2', state: 'queued', source: 'manual' }),
      row({ id: '3', state: 'blocked', source: 'auto' }),
      row({ id: '4', state: 'unknown', source: 'manual' }),
    ];
    const counts = statusCounts(rows, { ...EMPTY_QUERY, from: 'manual' });
    expect(counts).toEqual({ all: 3, done: 1, blocked: 0, rejected: 0, expired_unclear: 1, in_progress: 1 });
    expect(filterRows(rows, { search: '', status: 'in_progress', from: null }).map((r) => r.id)).toEqual(['2']);
    expect(senders([...rows, row({ source: '  ' }), row({ source: null })])).toEqual(['auto', 'manual']);
  });
});

describe('search', () => {
  const sample = row({ wire: 'BUY|EURUSD|0.10', ack: 'ERR|NO_MONEY', source: 'Lead', state: 'placed' });
  it.each([
    ['eurusd', true],
    ['no_money', true],
    ['lead', true],
    ['PLACED', true],
    ['waiting to fill', true],
    ['   ', true],
    ['gbpusd', false],
  ])('"%s" matches: %s', (query, expected) => {
    expect(matchesSearch(sample, query)).toBe(expected);
  });
});

describe('partial fills', () => {
  it.each([
    [{ fill_state: 'partial', filled_lots: 0.3, remaining_lots: 0.7 }, 'Filled 0.3 of 1 lots'],
    [{ fill_state: 'partial', filled_lots: 0.1, remaining_lots: 0.2 }, 'Filled 0.1 of 0.3 lots'],
    [{ fill_state: 'filled', filled_lots: 1, remaining_lots: 0 }, null],
    [{ fill_state: null, filled_lots: null, remaining_lots: null }, null],
  ])('%o reads %s', (fill, text) => {
    expect(partialFillText(row(fill))).toBe(text);
  });
});

describe('times', () => {
  const now = new Date(2025, 5, 10, 15, 0, 0).getTime();
  it.each([
    [new Date(2025, 5, 10, 9, 5, 7).getTime(), '09:05:07'],
    [new Date(2025, 2, 5, 14, 3, 0).getTime(), 'Mar 5, 14:03:00'],
    [new Date(2024, 11, 31, 23, 59, 59).getTime(), 'Dec 31 2024, 23:59:59'],
    [null, '–'],
  ])('%s shows as %s', (at, text) => {
    expect(activityTimeText(at, now)).toBe(text);
  });

  it('reads milliseconds as numbers, numeric texts and dates', () => {
    expect(timeMs(1700000000000)).toBe(1700000000000);
    expect(timeMs('1700000000000')).toBe(1700000000000);
    expect(timeMs('2024-01-02T03:04:05Z')).toBe(Date.UTC(2024, 0, 2, 3, 4, 5));
    expect(timeMs('soon')).toBeNull();
  });
});

describe('paging', () => {
  it.each([
    [60, 25, 1, 60, '1–25 of 60'],
    [60, 25, 3, 60, '51–60 of 60'],
    [60, 25, 9, 60, '51–60 of 60'],
    [7, 10, 1, 1000, '1–7 of 7 (filtered from 1000)'],
    [0, 25, 1, 4, '0–0 of 0 (filtered from 4)'],
  ])('%i rows, %i a page, page %i (of %i in all) reads %s', (count, size, page, total, text) => {
    expect(rangeText(pageWindow(count, size, page), count, total)).toBe(text);
  });

  it('keeps the page within range', () => {
    expect(pageWindow(60, 25, 9)).toMatchObject({ page: 3, pages: 3, start: 50, end: 60 });
    expect(pageWindow(0, 25, 2)).toMatchObject({ page: 1, pages: 1, start: 0, end: 0 });
  });

  it.each([
    ['50', 50],
    ['30', 25],
    ['abc', 25],
  ])('a stored page size of %s gives %i', (stored, size) => {
    expect(readPageSize(memoryStorage({ 'activity-page-size': stored }))).toBe(size);
  });

  it('falls back to 25 when nothing is stored', () => {
    expect(readPageSize(memoryStorage({}))).toBe(25);
  });
});
