import { describe, expect, it } from 'vitest';
import { RECENT_COMMANDS_LIMIT, applyCommandEvent, readRecentCommands } from './recentCommands';

const event = (fields: Record<string, unknown>) => ({ type: 'command', id: 'a', source: 'desk', wire: 'BUY|EURUSD', ...fields });

describe('the recent command list', () => {
  it('puts the event row first, drops the older row with that id and keeps its creation time', () => {
    const rows = [
      { id: 'b', state: 'done', created_at: 20 },
      { id: 'a', state: 'queued', created_at: 10, dispatched_at: 11, ack: 'old' },
    ];
    const step = applyCommandEvent(rows, event({ state: 'done', ack: { raw: 'OK|ORDER|TICKET|7' } }), 999);
    expect(step).toEqual({
      kind: 'rows',
      rows: [
        {
          id: 'a', source: 'desk', wire: 'BUY|EURUSD', state: 'done', created_at: 10,
          dispatched_at: null, completed_at: null, ack: 'OK|ORDER|TICKET|7',
        },
        { id: 'b', state: 'done', created_at: 20 },
      ],
    });
  });

  it('stamps a new row with the current time, without a reply, and keeps at most the limit', () => {
    const rows = Array.from({ length: RECENT_COMMANDS_LIMIT }, (_, i) => ({ id: `r${i}` }));
    const step = applyCommandEvent(rows, event({ id: 'new', state: 'queued', ack: null }), 999);
    expect(step?.kind).toBe('rows');
    const next = step?.kind === 'rows' ? step.rows : [];
    expect(next).toHaveLength(RECENT_COMMANDS_LIMIT);
    expect(next[0]).toMatchObject({ id: 'new', created_at: 999, ack: null });
    expect(next.at(-1)?.id).toBe(`r${RECENT_COMMANDS_LIMIT - 2}`);
  });

  it('re-reads the list for a blocked command and ignores other engine events', () => {
    expect(applyCommandEvent([], event({ state: 'blocked' }), 1)).toEqual({ kind: 'reload' });
    expect(applyCommandEvent([], { type: 'tick', symbol: 'EURUSD' }, 1)).toBeNull();
    expect(applyCommandEvent([], { type: 'command' }, 1)).toBeNull();
  });

  it('reads only rows with an id from an answer', () => {
    expect(readRecentCommands([{ id: 'x' }, { state: 'done' }, null])).toEqual([{ id: 'x' }]);
    expect(readRecentCommands('nope')).toEqual([]);
  });
});
