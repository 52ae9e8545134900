import { describe, expect, it } from 'vitest';
import { NAV_ENTRIES } from './navTable';
import {
  flattenResults,
  isQuickSearchShortcut,
  moveSelection,
  openResult,
  quickSearch,
  resultLines,
  scoreFields,
  type HelpEntry,
  type StrategyEntry,
} from './quickSearch';

const strategy = (key: string, name: string, detail = ''): StrategyEntry => ({
  key,
  name,
  kindName: 'Rule',
  kindIcon: '📐',
  detail,
});

const help: HelpEntry[] = [
  { kind: 'section', section: 'risk', title: 'Risk limits', summary: 'How the daily loss stop works' },
  { kind: 'item', section: 'risk', sectionTitle: 'Risk limits', index: 2, heading: 'Daily loss', text: 'The risk budget resets at midnight' },
];

describe('field scoring', () => {
  const fields = [
    { text: 'Daily risk budget', weight: 10 },
    { text: 'risk limits, drawdown', weight: 6 },
    { text: 'Today', weight: 3 },
  ];
  const cases: [string[], number][] = [
    [['risk'], 10], // best weight wins, not the sum of fields
    [['drawdown'], 6],
    [['risk', 'today'], 13],
    [['risk', 'nowhere'], 0], // one missing word zeroes the score
  ];
  it.each(cases)('%j scores %d', (words, score) => {
    expect(scoreFields(words, fields)).toBe(score);
  });
});

describe('quick search', () => {
  it('an empty query lists every row in menu order', () => {
    const results = quickSearch('   ', [strategy('a', 'Breakout')], help);
    expect(results.rows.map((r) => r.entry.id)).toEqual(NAV_ENTRIES.map((r) => r.id));
    expect(results.strategies).toEqual([]);
    expect(results.help).toEqual([]);
  });

  it('"risk" lists "Daily risk budget" before "Trade"', () => {
    const labels = quickSearch('Risk', [], []).rows.map((r) => r.entry.label);
    expect(labels.indexOf('Daily risk budget')).toBeLessThan(labels.indexOf('Trade'));
    expect(labels[0]).toBe('Daily risk budget');
  });

  it('adds the starts-with bonus and keeps table order on ties', () => {
    const results = quickSearch('break', [strategy('b', 'Fast breakout'), strategy('a', 'Breakout'), strategy('c', 'Breaker')], []);
    expect(results.strategies.map((s) => [s.entry.key, s.score])).toEqual([
      ['a', 18],
      ['c', 18],
      ['b', 10],
    ]);
  });

  it('scores help sections and items by their own weights', () => {
    const results = quickSearch('daily loss', [], help);
    // item: heading 5 + 5, plus 4 for the heading containing the query; section: summary 1 + 1
    expect(results.help.map((h) => h.score)).toEqual([14, 2]);
  });

  it('caps each list: 8 rows, 6 strategies, 10 help entries', () => {
    const strategies = Array.from({ length: 12 }, (_, n) => strategy(`k${n}`, `Trend ${n}`));
    const sections: HelpEntry[] = Array.from({ length: 12 }, (_, n) => ({
      kind: 'section', section: `s${n}`, title: `Trend guide ${n}`, summary: '',
    }));
    const results = quickSearch('e', strategies, sections);
    expect([results.rows.length, results.strategies.length, results.help.length]).toEqual([8, 6, 10]);
  });

  it('a query matching nothing gives no results', () => {
    const results = quickSearch('zzqx', [strategy('a', 'Breakout')], help);
    expect(flattenResults(results)).toEqual([]);
  });
});

describe('choosing a result', () => {
  const results = quickSearch('risk', [strategy('rule:3', 'Risk-off fade', 'EURUSD H1')], help);
  const flat = flattenResults(results);

  it('walks pages, then strategies, then help, with their second lines', () => {
    const kinds = flat.map((r) => r.kind);
    expect(kinds.indexOf('strategy')).toBeGreaterThan(kinds.lastIndexOf('row'));
    expect(kinds.indexOf('help')).toBeGreaterThan(kinds.indexOf('strategy'));
    expect(resultLines(flat[0]!)).toEqual({
      icon: '🛡️',
      title: 'Daily risk budget',
      subtitle: 'Today · Your risk limits: daily loss, risk per trade, maximum loss (opens Trade at Risk limits)',
    });
    const strategyLine = resultLines(flat.find((r) => r.kind === 'strategy')!);
    expect(strategyLine).toEqual({ icon: '📐', title: 'Risk-off fade', subtitle: 'Strategy page · EURUSD H1' });
    expect(resultLines({ kind: 'help', help: help[0]! }).subtitle).toBe('Help guide');
    expect(resultLines({ kind: 'help', help: help[1]! })).toEqual({ icon: '❓', title: 'Daily loss', subtitle: 'Help · Risk limits' });
  });

  it('opens a row like a menu choice, a strategy page by key, help at the item anchor', () => {
    expect(openResult(flat[0]!)).toEqual({
      kind: 'nav',
      action: { kind: 'show', tab: 'trade', scroll: { elementId: 'risk-limits', delayMs: 150 } },
    });
    expect(openResult({ kind: 'strategy', strategy: strategy('rule:3', 'x') })).toEqual({ kind: 'strategy-page', key: 'rule:3' });
    expect(openResult({ kind: 'help', help: help[0]! })).toEqual({ kind: 'help', section: 'risk' });
    expect(openResult({ kind: 'help', help: help[1]! })).toEqual({
      kind: 'help',
      section: 'risk',
      scroll: { anchor: 'guide-risk-2', delayMs: 300 },
    });
  });

  it('keeps the selection within the list', () => {
    expect([moveSelection(0, -1, 5), moveSelection(4, 1, 5), moveSelection(2, 1, 5), moveSelection(0, 1, 0)]).toEqual([0, 4, 3, 0]);
  });
});

describe('shortcut', () => {
  const key = { key: 'k', ctrlKey: false, metaKey: false, altKey: false, shiftKey: false };
  const cases: [string, Partial<typeof key>, boolean, boolean][] = [
    ['Ctrl+K', { ctrlKey: true }, false, true],
    ['Ctrl+K with Shift', { ctrlKey: true, shiftKey: true, key: 'K' }, false, false],
    ['Ctrl+Alt+K', { ctrlKey: true, altKey: true }, false, false],
    ['plain K', {}, false, false],
    ['Cmd+K on a Mac', { metaKey: true }, true, true],
    ['Ctrl+K on a Mac', { ctrlKey: true }, true, false],
    ['Ctrl+J', { ctrlKey: true, key: 'j' }, false, false],
  ];
  it.each(cases)('%s', (_name, change, isMac, opens) => {
    expect(isQuickSearchShortcut({ ...key, ...change }, isMac)).toBe(opens);
  });
});
