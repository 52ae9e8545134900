import { describe, expect, it } from 'vitest';
import { compareVersions, eaUpdateOffer, eaUpdateOutcomeToast } from './eaUpdateOffer';

describe('EA versions', () => {
  it.each([
    ['3.5', '3.05', 0],
    ['3.02', '3.05', -1],
    ['3', '3.0.0', 0],
    ['3.10', '3.9', 1],
    ['3.4.9', '3.5', -1],
    ['3.5', '3.5.0', 0],
    ['3.5.1', '3.5', 1],
    ['10.0', '9.9', 1],
    ['x.2', '0.2', 0],
  ])('%s against %s is %i', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });
});

describe('the EA update offer', () => {
  const setup = (terminals: Record<string, unknown>[]) => ({ bundled_ea_version: '3.05', terminals });

  it('names one older terminal, not running', () => {
    const offer = eaUpdateOffer('0.5.76', setup([
      { name: 'FTMO MT5', running: false, ea_installed: true, ea_version: '3.01', ea_compiled: true },
      { name: 'Current', running: true, ea_installed: true, ea_version: '3.05', ea_compiled: true },
      { name: 'No EA', running: true, ea_installed: false, ea_version: null, ea_compiled: false },
    ]));
    expect(offer).toEqual({
      wanted: '3.05',
      title: 'Update the EA in MetaTrader?',
      text: 'Kestrow Vostrel 0.5.76 needs Corvale EA v3.05; FTMO MT5 (v3.01) has an older one. The app installs the new EA. Open positions and their stops stay in MetaTrader.',
      okText: 'Update the EA',
    });
  });

  it('names several, counts a missing version or an uncompiled EA, and restarts a running one', () => {
    const offer = eaUpdateOffer('0.5.76', setup([
      { name: 'A', running: true, ea_installed: true, ea_version: null, ea_compiled: true },
      { name: 'B', running: false, ea_installed: true, ea_version: '3.05', ea_compiled: false },
    ]));
    expect(offer?.text).toBe(
      'Kestrow Vostrel 0.5.76 needs Corvale EA v3.05; A (v?), B (v3.05) have an older one. The app installs the new EA, then restarts MetaTrader so the chart runs it. Open positions and their stops stay in MetaTrader.',
    );
    expect(offer?.okText).toBe('Update and restart MetaTrader');
  });

  it('offers nothing when every EA is current or the answer is unreadable', () => {
    expect(eaUpdateOffer('0.5.76', setup([{ name: 'A', ea_installed: true, ea_version: '3.10', ea_compiled: true }]))).toBeNull();
    expect(eaUpdateOffer('0.5.76', { terminals: [{ name: 'A', ea_version: '1.0' }] })).toBeNull();
    expect(eaUpdateOffer('0.5.76', null)).toBeNull();
  });

  it.each([
    [[], true, 8_000, 'Every MetaTrader found already has the EA this version needs.'],
    [[{ name: 'A', ok: true, needs_restart: false, note: 'Updated.' }], true, 8_000, 'A: Updated.'],
    [
      [
        { name: 'A', ok: true, needs_restart: false, note: 'Updated.' },
        { name: 'B', ok: true, needs_restart: true, note: 'Restart it.' },
      ],
      false,
      20_000,
      'A: Updated. B: Restart it.',
    ],
  ])('reports the update outcome %#', (rows, success, durationMs, start) => {
    const toast = eaUpdateOutcomeToast(rows);
    expect(toast.text.startsWith(start)).toBe(true);
    expect(toast).toMatchObject({ success, durationMs });
  });
});
