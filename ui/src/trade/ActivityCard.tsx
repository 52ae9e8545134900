// The "🧾 Activity" card: every order sent to MetaTrader, from the shell's recent command list.

import { useMemo, useState } from 'preact/hooks';
import { EmptyState } from '../kit/EmptyState';
import { StatusChip, Why } from '../kit/chips';
import {
  EMPTY_QUERY,
  PAGE_SIZES,
  STATUS_FILTERS,
  activityTimeText,
  filterRows,
  fullTimeText,
  pageWindow,
  partialFillText,
  rangeText,
  readPageSize,
  senders,
  stateText,
  stateTone,
  statusCounts,
  timeMs,
  writePageSize,
  type ActivityQuery,
} from '../logic/activityLog';
import { pageStorage } from '../logic/storedValues';
import { useShell } from '../shell/shellContext';
import type { RecentCommandRow } from '../shell/shellTypes';
import '../styles/cards.css';

function ActivityRow({ row, nowMs }: { row: RecentCommandRow; nowMs: number }) {
  const at = timeMs(row.created_at);
  const { word, hint } = stateText(row.state);
  const partial = partialFillText(row);
  return (
    <tr>
      <td title={fullTimeText(at)}>{activityTimeText(at, nowMs)}</td>
      <td>{row.source || '–'}</td>
      <td class="mono">{row.wire || '–'}</td>
      <td>
        <StatusChip tone={stateTone(row.state)} title={`${hint} (${row.state ?? ''})`}>
          {word}
        </StatusChip>
        {partial && <div class="fill-note">{partial}</div>}
      </td>
      <td class={`reply${row.state === 'blocked' ? ' neg' : ''}`}>{row.ack || '–'}</td>
    </tr>
  );
}

export function ActivityCard() {
  const shell = useShell();
  const rows = shell.recentCommands.value;
  const [query, setQuery] = useState<ActivityQuery>(EMPTY_QUERY);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(() => readPageSize(pageStorage()));

  const from = useMemo(() => senders(rows), [rows]);
  const counts = useMemo(() => statusCounts(rows, query), [rows, query]);
  const shown = useMemo(() => filterRows(rows, query), [rows, query]);
  const view = pageWindow(shown.length, pageSize, page);
  const nowMs = Date.now();

  // Any change of what is searched or how much is shown starts again at page 1.
  const change = (next: Partial<ActivityQuery>) => {
    setQuery({ ...query, ...next });
    setPage(1);
  };
  const changePageSize = (size: number) => {
    setPageSize(size);
    writePageSize(pageStorage(), size);
    setPage(1);
  };

  return (
    <section class="card activity-card">
      <div class="card-head">
        <h2>🧾 Activity</h2>
      </div>
      <p class="card-lead">Every order sent to MetaTrader, who sent it and what happened.</p>
      <Why>
        Orders from you, the lead or auto mode are all listed. "Blocked" means a risk limit stopped it. The last 1,000
        orders are kept here: search them, filter by status or sender, and page through.
      </Why>

      {rows.length === 0 ? (
        <EmptyState
          title="No orders sent yet"
          text="They appear here as soon as you, the lead or auto mode trade."
        />
      ) : (
        <>
          <div class="activity-controls">
            <input
              type="search"
              aria-label="Search orders, symbols, replies…"
              placeholder="Search orders, symbols, replies…"
              value={query.search}
              onInput={(e) => change({ search: (e.target as HTMLInputElement).value })}
            />
            <div class="filter-chips" role="group" aria-label="Status">
              {STATUS_FILTERS.map((f) => (
                <button
                  key={f.id}
                  type="button"
                  class={`toggle-chip${query.status === f.id ? ' on' : ''}`}
                  aria-pressed={query.status === f.id}
                  disabled={f.id !== 'all' && counts[f.id] === 0}
                  onClick={() => change({ status: f.id })}
                >
                  {f.label} <span class="chip-count">{counts[f.id]}</span>
                </button>
              ))}
            </div>
            <label class="inline-field">
              <span>From</span>
              <select
                value={query.from ?? ''}
                onChange={(e) => change({ from: (e.target as HTMLSelectElement).value || null })}
              >
                <option value="">Everyone</option>
                {from.map((s) => (
                  <option key={s} value={s}>
                    {s}
                  </option>
                ))}
              </select>
            </label>
          </div>

          {shown.length === 0 ? (
            <EmptyState title="No order matches">
              <button type="button" onClick={() => change(EMPTY_QUERY)}>
                Clear the filters
              </button>
            </EmptyState>
          ) : (
            <>
              <div class="table-wrap">
                <table class="data activity-table">
                  <thead>
                    <tr>
                      <th>Time</th>
                      <th>From</th>
                      <th>Order</th>
                      <th>Status</th>
                      <th>MetaTrader reply</th>
                    </tr>
                  </thead>
                  <tbody>
                    {shown.slice(view.start, view.end).map((row) => (
                      <ActivityRow key={row.id} row={row} nowMs={nowMs} />
                    ))}
                  </tbody>
                </table>
              </div>
              <div class="pager">
                <span class="pager-range">{rangeText(view, shown.length, rows.length)}</span>
                <label class="inline-field">
                  <span>Rows per page</span>
                  <select
                    value={String(pageSize)}
                    onChange={(e) => changePageSize(Number((e.target as HTMLSelectElement).value))}
                  >
                    {PAGE_SIZES.map((size) => (
                      <option key={size} value={String(size)}>
                        {size}
                      </option>
                    ))}
                  </select>
                </label>
                <button type="button" aria-label="First page" disabled={view.page <= 1} onClick={() => setPage(1)}>
                  «
                </button>
                <button type="button" disabled={view.page <= 1} onClick={() => setPage(view.page - 1)}>
                  ‹ Previous
                </button>
                <span>
                  Page {view.page} of {view.pages}
                </span>
                <button type="button" disabled={view.page >= view.pages} onClick={() => setPage(view.page + 1)}>
                  Next ›
                </button>
                <button
                  type="button"
                  aria-label="Last page"
                  disabled={view.page >= view.pages}
                  onClick={() => setPage(view.pages)}
                >
                  »
                </button>
              </div>
            </>
          )}
        </>
      )}
    </section>
  );
}
