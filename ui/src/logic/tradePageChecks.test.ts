import { describe, expect, it } from 'vitest';
import { chartsView, declineTile, exposureText, openForText, openRiskTile, riskText, rText, zoneText } from './tradePageChecks';

describe('check my trades tiles', () => {
  it('reads open risk with the unstopped trades and the warning tone', () => {
    expect(openRiskTile({ heat_pct: 2.5, unstopped: 1, notes: ['Open risk 2.5% is above your 2% cap'] })).toEqual({
      value: '2.5% + 1 unstopped',
      tone: 'neg',
    });
    expect(openRiskTile({ heat_pct: null, unstopped: 0, notes: [] })).toEqual({ value: '?', tone: undefined });
  });

  it.each([
    ['error', null, 'timed out', { value: '–', context: 'not measured' }],
    ['no capability', { capability: false }, null, { value: '–', context: 'needs Corvale 3.03' }],
    [
      'complete, within',
      { capability: true, complete: true, total_pct: 1.234, max_open_risk_pct: 5 },
      null,
      { value: '1.23%', context: 'limit 5%' },
    ],
    [
      'partial, over',
      { capability: true, complete: true, unknown: [{ ticket: 1 }], total_pct: 6, max_open_risk_pct: 5 },
      null,
      { value: '≥ 6.00% over the limit', tone: 'bad', context: 'at least; 1 not measured · limit 5%' },
    ],
    ['limit off', { capability: true, complete: true, total_pct: 0.001, max_open_risk_pct: 0 }, null, { value: 'under 0.01%', context: 'limit off' }],
  ])('decline to stops: %s', (_, book, error, expected) => {
    expect(declineTile(book, error)).toEqual({ tone: undefined, ...expected });
  });

  it('nets exposure by currency', () => {
    expect(exposureText({ EUR: 2, USD: -1, JPY: 0 })).toBe('long EUR ×2 · short USD ×1');
    expect(exposureText({})).toBe('none');
  });
});

describe('check my trades table', () => {
  it.each([
    [0.5, '+0.50R'],
    [-1.234, '-1.23R'],
    [null, '–'],
  ])('R %s → %s', (r, text) => expect(rText(r)).toBe(text));

  it.each([
    [3.4, '3h'],
    [47.6, '48h'],
    [48, '2.0d'],
    [null, '–'],
  ])('open %s h → %s', (h, text) => expect(openForText(h)).toBe(text));

  it('words the zone, risk and charts', () => {
    expect(zoneText('past_one_r')).toBe('past +1R');
    expect(zoneText('no_stop')).toBe('NO STOP');
    expect(riskText({ ticket: 1, risk_pct: 0.8, sl: 1.07 })).toBe('0.8%');
    expect(riskText({ ticket: 1, risk_pct: null, sl: 1.07 })).toBe('?');
    expect(riskText({ ticket: 1, risk_pct: null, sl: 0 })).toBe('unlimited');
    expect(chartsView({ ticket: 1, score: 35, score_label: 'bullish', agrees: false })).toEqual({ text: '+35 bullish', tone: 'neg' });
  });
});
