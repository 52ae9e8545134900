import { describe, expect, it } from 'vitest';
import { connectedBefore, eaUpdateNeed, eaUpdateOutcome, eaUpdateText, positionsLeftText } from './tradePageNotices';

describe('EA update notice', () => {
  it('is shown for an older running EA, the active one first', () => {
    const need = eaUpdateNeed({
      bundled_ea_version: '3.05',
      ea_instances: [
        { active: false, version: '2.90' },
        { active: true, version: '3.01' },
      ],
    });
    expect(need).toEqual({ running: '3.01', wanted: '3.05' });
    expect(eaUpdateText(need!)).toBe('MetaTrader runs Corvale EA v3.01; this version of the app needs v3.05.');
  });

  it('reads "an older version" for a refused outdated EA', () => {
    const need = eaUpdateNeed({ bundled_ea_version: '3.05', ea_refused: { outdated: true } });
    expect(eaUpdateText(need!)).toBe('MetaTrader runs Corvale EA an older version; this version of the app needs v3.05.');
  });

  it.each([
    ['current EAs', { bundled_ea_version: '3.05', ea_instances: [{ active: true, version: '3.05' }] }],
    ['no shipped version', { ea_instances: [{ active: true, version: '1.0' }] }],
    ['unknown running version', { bundled_ea_version: '3.05', ea_instances: [{ active: true, version: null }] }],
  ])('is hidden with %s', (_, status) => expect(eaUpdateNeed(status)).toBeNull());

  it('reports the outcome per terminal, failing on a needed restart', () => {
    expect(eaUpdateOutcome([{ name: 'MT5', ok: true, note: 'Installed.' }])).toEqual({ text: 'MT5: Installed.', ok: true, durationMs: 8_000 });
    expect(
      eaUpdateOutcome([
        { name: 'A', ok: true, note: 'x.' },
        { name: 'B', ok: true, needs_restart: true, note: 'y.' },
      ]),
    ).toEqual({ text: 'A: x. B: y.', ok: false, durationMs: 20_000 });
    expect(eaUpdateOutcome([]).ok).toBe(true);
  });
});

describe('offline notices', () => {
  it('counts the open trades left', () => {
    expect(positionsLeftText(1)).toContain('your 1 open trade right now');
    expect(positionsLeftText(3)).toContain('your 3 open trades right now');
  });

  it.each([
    ['never seen, nothing reported', { last_seen_ms_ago: null }, { terminals: [{ name: 'MT5' }] }, false],
    ['seen before', { last_seen_ms_ago: 5_000 }, null, true],
    ['EA removed', {}, { terminals: [{ name: 'MT5', ea_removed: true }] }, true],
    ['web requests blocked', {}, { terminals: [{ name: 'MT5', blocked_url: '' }] }, true],
  ])('%s', (_, status, setup, before) => expect(connectedBefore(status, setup)).toBe(before));
});
