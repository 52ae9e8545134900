import { describe, expect, it } from 'vitest';
import {
  chartLabel,
  diagnoseConnection,
  emphasise,
  lastSeenText,
  type ConnectionStatus,
  type Line,
  type DiagnosisBanner,
  type SetupStatus,
  type TerminalSetup,
} from './connectionDiagnosis';

const APP_URL = 'http://127.0.0.1:8765';

const offline: ConnectionStatus = { ea_online: false, ea_base_url: APP_URL, last_seen_ms_ago: null, ea_refused: null };
const online: ConnectionStatus = { ...offline, ea_online: true };
const mt5 = (over: Partial<TerminalSetup> = {}): TerminalSetup => ({
  name: 'IC Markets MT5',
  platform: 'MT5',
  running: true,
  data_dir: '/d',
  ea_removed: false,
  blocked_url: null,
  ...over,
});
const setup = (...terminals: TerminalSetup[]): SetupStatus => ({ bundled_ea_version: '3.2', terminals });

function nth<T>(xs: readonly T[] | null, i = 0): T {
  const x = xs?.[i];
  if (x === undefined) throw new Error(`no item ${i}`);
  return x;
}
/** A line's words without styling, buttons as "[label]". */
function lineText(line: Line): string {
  return line.map((p) => (p.kind === 'button' ? `[${p.label}]` : p.text)).join('');
}
function allText(b: DiagnosisBanner): string {
  return [b.title, ...b.paragraphs.map(lineText), ...b.steps.map(lineText), ...b.closing.map(lineText)].join('\n');
}
function buttons(banners: DiagnosisBanner[]): string[] {
  return banners.flatMap((b) =>
    [...b.paragraphs, ...b.steps, ...b.closing].flatMap((l) => l.flatMap((p) => (p.kind === 'button' ? [p.label] : []))),
  );
}

describe('chart and time texts', () => {
  it.each([
    ['EURUSD-240', 'EURUSD H4'],
    ['EURUSD-2', 'EURUSD 2m'],
    ['GBPJPY-43200', 'GBPJPY MN1'],
    ['XAUUSD-1', 'XAUUSD M1'],
    ['US30', 'US30'],
  ])('%s is named %s', (chart, label) => expect(chartLabel(chart)).toBe(label));

  it.each([
    [29_000, '29 s'],
    [90_000, '2 min'],
    [29_999, '30 s'],
    [30_000, '1 min'],
  ])('last seen %d ms ago reads %s', (ms, text) => expect(lastSeenText(ms)).toBe(text));

  it('bolds menu words only as whole words', () => {
    const bold = emphasise('press OK so the new version loads via Load and Corvale.set').filter(
      (p) => p.kind === 'text' && p.bold,
    );
    expect(bold.map((p) => (p.kind === 'text' ? p.text : ''))).toEqual(['OK', 'Load', 'Corvale.set']);
  });
});

describe('diagnoseConnection', () => {
  it('shows nothing until both records are known', () => {
    expect(diagnoseConnection(null, setup(), true)).toBeNull();
    expect(diagnoseConnection(offline, null, true)).toBeNull();
  });

  it('names an outdated EA by account, platform and chart, and offers the one-click update for the one matching terminal', () => {
    const status = { ...offline, ea_refused: { account: 5120, platform: 'MT5', chart: 'EURUSD-240', outdated: true } };
    const banners = diagnoseConnection(status, setup(mt5()), true)!;
    expect(banners).toHaveLength(1);
    const banner = nth(banners);
    expect(banner.title).toBe('Corvale on account #5120 (MetaTrader 5, EURUSD H4 chart) is an older version.');
    expect(lineText(nth(banner.paragraphs, 0))).toContain('talks to Corvale v3.2 only');
    expect(lineText(nth(banner.steps, 0))).toBe(
      'Update it: Settings → MetaTrader, then Update next to that MetaTrader ([Update and restart it now]).',
    );
  });

  it('offers no one-click update with two running terminals of that platform', () => {
    const status = { ...offline, ea_refused: { platform: 'MT5', outdated: true } };
    const banners = diagnoseConnection(status, setup(mt5(), mt5({ name: 'Other' })), true)!;
    expect(nth(banners).title).toBe('Corvale on account #? (MetaTrader 5) is an older version.');
    expect(lineText(nth(nth(banners).steps, 0))).toBe('Update it: Settings → MetaTrader, then Update next to that MetaTrader.');
  });

  it('explains a missing or wrong key with the chart or the EA named', () => {
    const empty = nth(diagnoseConnection(
      { ...offline, ea_refused: { account: 7, platform: 'MT4', chart: 'EURUSD-2', empty_key: true } },
      setup(),
      false,
    ));
    expect(empty.title).toBe('Corvale on account #7 (MetaTrader 4, EURUSD 2m chart) has no key.');
    expect(allText(empty)).toContain('without loading its settings');
    expect(lineText(nth(empty.steps, 0))).toContain('click the EURUSD 2m chart and press F7');

    const wrong = nth(diagnoseConnection({ ...offline, ea_refused: { account: 7, platform: 'MT5' } }, setup(), false));
    expect(wrong.title).toBe('Corvale on account #7 (MetaTrader 5) has the wrong key.');
    expect(allText(wrong)).not.toContain('without loading');
    expect(lineText(nth(wrong.steps, 0))).toContain("click the EA's chart");
    expect(lineText(nth(wrong.steps, 1))).toContain('[Copy key]');
    expect(lineText(nth(wrong.closing, 0))).toBe('The app connects within a few seconds.');
  });

  it('shows a blocked terminal even while online, using the app address when the EA has none', () => {
    const banners = diagnoseConnection(online, setup(mt5({ blocked_url: '' })), true)!;
    expect(banners).toHaveLength(1);
    expect(nth(banners).title).toBe("IC Markets MT5 (MetaTrader 5) can't reach the app yet.");
    expect(lineText(nth(nth(banners).paragraphs, 0))).toContain(`add exactly ${APP_URL} [Copy address] and press OK.`);
    expect(nth(banners).paragraphs).toHaveLength(1);
  });

  it('points out an EA set to another address, with the fix only where fixes are offered', () => {
    const other = 'http://127.0.0.1:9000';
    const withFix = diagnoseConnection(offline, setup(mt5({ blocked_url: other })), true)!;
    expect(lineText(nth(nth(withFix).paragraphs, 1))).toBe(
      `This EA is set to ${other}, but the app listens on ${APP_URL}. The app can fix the EA here (it restarts only this MetaTrader). [Fix this terminal]`,
    );
    const withoutFix = diagnoseConnection(offline, setup(mt5({ blocked_url: other })), false)!;
    expect(lineText(nth(nth(withoutFix).paragraphs, 1))).toBe(`This EA is set to ${other}, but the app listens on ${APP_URL}.`);
  });

  it('asks to put a removed EA back only while offline, in the platform’s words', () => {
    expect(diagnoseConnection(online, setup(mt5({ ea_removed: true })), true)).toEqual([]);

    const mt4 = nth(diagnoseConnection(offline, setup(mt5({ name: 'FXCM', platform: 'MT4', ea_removed: true })), true));
    expect(mt4.title).toBe('Corvale is no longer on a chart in FXCM (MetaTrader 4).');
    const text = allText(mt4);
    expect(text).toContain('tick Allow live trading.');
    expect(text).toContain('AutoTrading button');
    expect(text).toContain('smiley face');
    expect(text).toContain('[Put it back for me]');
    expect(allText(nth(diagnoseConnection(offline, setup(mt5({ ea_removed: true })), true)))).toContain('blue cap');
  });

  it('without fix functions offers only the copy buttons', () => {
    const status = { ...offline, ea_refused: { platform: 'MT5', outdated: true } };
    const banners = diagnoseConnection(
      status,
      setup(mt5({ blocked_url: 'http://x:1' }), mt5({ name: 'B', ea_removed: true })),
      false,
    )!;
    expect(new Set(buttons(banners))).toEqual(new Set(['Copy address', 'Copy key']));
  });

  it('falls back to closed or stopped answering only when nothing else was shown', () => {
    expect(nth(diagnoseConnection(offline, setup(mt5({ running: false })), true)).title).toBe('MetaTrader is closed.');
    expect(nth(diagnoseConnection({ ...offline, last_seen_ms_ago: 90_000 }, setup(mt5()), true)).title).toBe(
      'MetaTrader stopped answering 2 min ago.',
    );
    expect(nth(diagnoseConnection({ ...offline, last_seen_ms_ago: 29_000 }, setup(), true)).title).toBe(
      'MetaTrader stopped answering 29 s ago.',
    );
    expect(diagnoseConnection(offline, setup(mt5()), true)).toEqual([]);
    expect(diagnoseConnection({ ...online, last_seen_ms_ago: 0 }, setup(mt5({ running: false })), true)).toEqual([]);
  });
});
