import { describe, expect, it } from 'vitest';
import {
  biasTag,
  chipDot,
  convictionCells,
  countText,
  convictionTooltip,
  directionMark,
  directionOf,
  emptyStateIcon,
  foldedText,
  lotsText,
  meterTone,
  moneyText,
  noteDelayMs,
  pageIcon,
  percentText,
  plainNumber,
  probabilityPercent,
  scoreBar,
  timeAgo,
} from './formatTexts';

describe('percentText', () => {
  it.each([
    [null, '–'],
    [undefined, '–'],
    [Number.NaN, '–'],
    [1.234, '+1.23%'],
    [0, '0.00%'],
    [-0.5, '-0.50%'],
  ])('%s → %s', (v, text) => expect(percentText(v)).toBe(text));
});

describe('figures', () => {
  it('writes numbers without float noise, money with two decimals, and counts', () => {
    expect(plainNumber(2.5)).toBe('2.5');
    expect(plainNumber(1.23456, 2)).toBe('1.23');
    expect(lotsText(0.1 + 0.2)).toBe('0.3');
    expect(moneyText(1234.5)).toBe('1,234.50');
    expect(moneyText(-3, 'USD')).toBe('-3.00 USD');
    expect(countText(1, 'rule')).toBe('1 rule');
    expect(countText(0, 'rule')).toBe('0 rules');
  });
});

describe('timeAgo', () => {
  const now = 10_000_000_000;
  it.each([
    [null, 'never'],
    [now - 89_000, 'just now'],
    [now - 90_000, '2 min ago'],
    [now - 89 * 60_000, '89 min ago'],
    [now - 90 * 60_000, '2 h ago'],
    [now - 35 * 3_600_000, '35 h ago'],
    [now - 36 * 3_600_000, '2 days ago'],
  ])('%s → %s', (at, text) => expect(timeAgo(at, now)).toBe(text));
});

describe('score, conviction and direction', () => {
  it('reads a score bar with tone thresholds and signed tooltip', () => {
    expect(scoreBar(null, 'x')).toBeNull();
    expect(scoreBar(20, 'Bullish')).toEqual({ share: 0.2, tone: 'pos', tooltip: '+20 (Bullish)', text: '20' });
    expect(scoreBar(-19, 'Mixed')).toMatchObject({ tone: 'plain', tooltip: '-19 (Mixed)' });
    expect(scoreBar(0, 'Flat')!.tooltip).toBe('0 (Flat)');
    expect(scoreBar(-20, 'Bearish')!.tone).toBe('neg');
    expect(scoreBar(150, 'Hot')!.share).toBe(1);
  });

  it('clamps conviction and lights cells toward the value', () => {
    expect(convictionTooltip(2)).toBe('Conviction +2 (-3 to +3)');
    expect(convictionTooltip(-7)).toBe('Conviction -3 (-3 to +3)');
    expect(convictionTooltip(0)).toBe('Conviction 0 (-3 to +3)');
    const lit = (v: number) => convictionCells(v).filter((c) => c.lit).map((c) => c.at);
    expect(lit(2)).toEqual([1, 2]);
    expect(lit(-5)).toEqual([-3, -2, -1]);
    expect(lit(0)).toEqual([]);
  });

  it.each([
    ['BUY', '▲'],
    ['Long', '▲'],
    ['bullish', '▲'],
    ['sell', '▼'],
    ['SHORT', '▼'],
    ['Bearish', '▼'],
    ['neutral', '◆'],
    ['', '◆'],
  ])('direction of %s is %s', (word, mark) => expect(directionMark(directionOf(word))).toBe(mark));

  it('tags a bias with its mark and word', () => {
    expect(biasTag('Bullish')).toBe('▲ Bullish');
    expect(biasTag('short')).toBe('▼ short');
    expect(biasTag('sell')).toBe('◆ sell');
  });
});

describe('small kit rules', () => {
  it('colours meters by share of the maximum', () => {
    expect([meterTone(60), meterTone(59), meterTone(45), meterTone(44)]).toEqual(['good', 'warn', 'warn', 'bad']);
    expect(meterTone(6, 10)).toBe('good');
  });

  it('clamps probability, caps note delays and picks chip dots', () => {
    expect([probabilityPercent(-5), probabilityPercent(42), probabilityPercent(140)]).toEqual([0, 42, 100]);
    expect([noteDelayMs(0), noteDelayMs(3), noteDelayMs(20)]).toEqual([0, 135, 360]);
    expect([chipDot('off'), chipDot('warn')]).toEqual(['○', '●']);
  });
});

describe('icons', () => {
  it.each([
    ['trade', 'anything', '💱', '#6c8cff'],
    [null, 'Help: radar', '❓', '#64748b'],
    [null, 'Stock radar', '📡', '#a855f7'],
    [null, 'Strategy health', '💓', '#f59e0b'],
    [null, 'AI team', '🤖', '#64748b'],
    [null, 'App Settings', '⚙️', '#64748b'],
    [null, 'Something new', '✨', null],
    ['unknown-key', 'Market scan', '📊', '#a855f7'],
  ])('page %s titled %s → %s', (key, title, icon, colour) => expect(pageIcon(key, title)).toEqual({ icon, colour }));

  it.each([
    ['No alerts fired', '🔔'],
    ['Nothing found', '🔍'],
    ['No open positions', '💱'],
    ['No journal notes', '📝'],
    ['No rules yet', '📐'],
    ['Empty', '✨'],
  ])('empty state %s → %s', (title, icon) => expect(emptyStateIcon(title)).toBe(icon));
});

describe('foldedText', () => {
  const text = 'a'.repeat(1000);
  it('folds only texts longer than 1.25 times the fold length', () => {
    expect(foldedText(text, 500)).toBe(`${'a'.repeat(500)} …`);
    expect(foldedText(text, 900)).toBeNull();
    expect(foldedText(text, null)).toBeNull();
  });

  it('cuts back to a line break beyond half the length', () => {
    const withBreaks = `${'a'.repeat(300)}\n${'b'.repeat(700)}`;
    expect(foldedText(withBreaks, 500)).toBe(`${'a'.repeat(300)} …`);
    const earlyBreak = `${'a'.repeat(100)}\n${'b'.repeat(900)}`;
    expect(foldedText(earlyBreak, 500)).toBe(`${'a'.repeat(100)}\n${'b'.repeat(399)} …`);
  });
});
