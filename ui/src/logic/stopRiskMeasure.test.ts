import { describe, expect, it } from 'vitest';
import { isOverLimit, stopRiskBookLines, stopRiskVerdict, type RiskBook } from './stopRiskMeasure';

const complete: RiskBook = {
  capability: true,
  measured_at_ms: 1_000,
  total_pct: 1.2,
  total_known: 120,
  equity: 10_000,
  complete: true,
  unknown: [],
  buckets: [],
  positions: [{ attribution: { kind: 'mapped' }, risk: 1 }],
};

describe('the stop-risk verdict', () => {
  it.each([
    ['exactly at the total limit', { total_pct: 5 }, { max_open_risk_pct: 5 }, 'ok', 'Within your limits'],
    ['just over the total limit', { total_pct: 5 * 1.0000001 }, { max_open_risk_pct: 5 }, 'bad', 'Over your limit'],
    [
      'a currency over its limit',
      { buckets: [{ direction: 'long', currency: 'EUR', pct: 2.6 }] },
      { max_currency_risk_pct: 2.5 },
      'bad',
      'A currency is over its limit',
    ],
    ['partly measured', { unknown: [{ ticket: 7, symbol: 'XAUUSD' }] }, { max_open_risk_pct: 5 }, 'warn', 'Partly measured'],
    ['no limits', {}, { max_open_risk_pct: 0, max_currency_risk_pct: 0 }, 'info', 'No limit set'],
  ])('%s', (_name, patch, limits, tone, text) => {
    expect(stopRiskVerdict({ ...complete, ...patch }, limits).chip).toEqual({ tone, text });
  });

  it('reads against the given limits before the ones the measure carries', () => {
    const book = { ...complete, total_pct: 4, max_open_risk_pct: 3 };
    expect(stopRiskVerdict(book, { max_open_risk_pct: 5 }).chip.text).toBe('Within your limits');
    expect(stopRiskVerdict(book).chip.text).toBe('Over your limit');
    expect(isOverLimit(4, 0)).toBe(false);
  });

  it.each([
    [
      'complete',
      {},
      'Estimated decline to current stops: 1.20% of equity (120.00); limit 5%.',
    ],
    ['a sliver', { total_pct: 0.004 }, 'Estimated decline to current stops: under 0.01% of equity (120.00); limit 5%.'],
    ['nothing', { total_pct: 0, total_known: 0 }, 'Estimated decline to current stops: 0.00% of equity (0.00); limit 5%.'],
    [
      'unmeasured positions',
      { unknown: [{ ticket: 7, symbol: 'XAUUSD' }, { symbol: 'GBPUSD', reason: 'has no quote' }] },
      'Estimated decline to current stops: at least 1.20% of equity, 2 not measured; limit 5%.',
    ],
    [
      'an incomplete snapshot',
      { complete: false, incomplete: 'timeout' },
      'Estimated decline to current stops: at least 1.20% of equity, the snapshot was incomplete; limit 5%.',
    ],
    [
      'no total',
      { total_pct: null, equity: 0 },
      "Estimated decline to current stops: can't be measured as a share of equity (equity 0.00); limit 5%.",
    ],
  ])('the total line: %s', (_name, patch, line) => {
    expect(stopRiskVerdict({ ...complete, ...patch }, { max_open_risk_pct: 5 }).totalLine).toBe(line);
  });

  it('names what it could not measure and why the figures are a lower bound', () => {
    const view = stopRiskVerdict(
      {
        ...complete,
        total_pct: 6,
        complete: false,
        incomplete: 'MetaTrader answered late',
        unknown: [{ ticket: 7, symbol: 'XAUUSD' }, { symbol: 'GBPUSD', reason: 'has no quote' }],
        unmapped: [{ ticket: 9, symbol: 'BTCUSD', reason: 'unknown quote currency' }],
      },
      { max_open_risk_pct: 5, max_currency_risk_pct: 2 },
    );
    expect(view.partial).toBe(true);
    expect(view.bar).toBeNull();
    expect(view.warnings).toEqual([
      '⚠ Over the limit: the app refuses its own orders that would add to it. Closing trades and tightening stops still work.',
      '⚠ The snapshot was incomplete (MetaTrader answered late): the figures are a lower bound.',
      '⚠ Cannot measure ticket #7 XAUUSD because it is not measured.',
      '⚠ Cannot measure the new GBPUSD order because it has no quote.',
      "⚠ Currencies can't be placed: #9 BTCUSD (unknown quote currency). While the per-currency limit is on, orders that add risk are refused until these are resolved.",
    ]);
  });

  it('shows the bar only for a full measure against a total limit', () => {
    expect(stopRiskVerdict(complete, { max_open_risk_pct: 4 }).bar).toEqual({ text: '1.20% of the 4% limit', share: 0.3, over: false });
    expect(stopRiskVerdict(complete, { max_open_risk_pct: 0, max_currency_risk_pct: 2 }).bar).toBeNull();
  });

  it('lists the buckets per direction, marking those over and the lower bounds', () => {
    const book: RiskBook = {
      ...complete,
      buckets: [
        { direction: 'long', currency: 'EUR', pct: 2.5 },
        { direction: 'short', currency: 'USD', pct: 2.6 },
      ],
      positions: [{ attribution: { kind: 'mapped' }, risk: 1 }, { attribution: { kind: 'mapped' }, risk: null }],
    };
    const view = stopRiskVerdict(book, { max_currency_risk_pct: 2.5 });
    expect(view.long).toEqual([{ text: 'Long EUR allocated stop risk: at least 2.50%; limit 2.5%', over: false }]);
    expect(view.short).toEqual([{ text: 'Short USD allocated stop risk: at least 2.60%; limit 2.5% ⚠ over the limit', over: true }]);
    expect(view.bucketsOpen).toBe(true);
  });

  it.each([
    [[], 'No pending orders. Pending orders are never reserved by these limits: one can fill later without another check by the app.'],
    [
      [{ ticket: 1, symbol: 'EURUSD', kind: 'BUYLIMIT' }],
      '1 pending order (#1 EURUSD BUYLIMIT) is not reserved by these limits: contingent exposure that can fill later without another check by the app.',
    ],
    [
      [1, 2, 3, 4, 5, 6].map((ticket) => ({ ticket, symbol: 'EURUSD', kind: 'SELLSTOP' })),
      '6 pending orders (#1 EURUSD SELLSTOP, #2 EURUSD SELLSTOP, #3 EURUSD SELLSTOP, #4 EURUSD SELLSTOP, #5 EURUSD SELLSTOP, …) are not reserved by these limits: contingent exposure that can fill later without another check by the app.',
    ],
  ])('the pending line for %j', (pending, line) => {
    expect(stopRiskVerdict({ ...complete, pending }).pendingLine).toBe(line);
  });
});

describe('the per-currency book line', () => {
  const time = (ms: number) => `@${ms}`;

  it('reads the buckets in short form with the other lines and the measure time', () => {
    const lines = stopRiskBookLines(
      {
        ...complete,
        max_currency_risk_pct: 2.5,
        buckets: [
          { direction: 'long', currency: 'EUR', pct: 1.2 },
          { direction: 'long', currency: 'GBP', pct: 0.004 },
        ],
        outside: [{ ticket: 3, symbol: 'US500' }],
        pending: [{ ticket: 4, symbol: 'EURUSD', kind: 'BUYSTOP' }],
        positions: [{ attribution: { kind: 'unknown' } }],
      },
      null,
      time,
    );
    expect(lines).toEqual([
      'Stop risk per currency (limit 2.5%): long: long EUR ≥ 1.20% · long GBP ≥ under 0.01%; short: none. Long and short apart, never netted or added up.',
      'Outside the currency model (in the total only): #3 US500.',
      '1 pending order: not reserved by the limits; they can fill without another check.',
      'An estimate at current prices: gaps, slippage and charges can make the loss larger. Measured @1000.',
    ]);
  });

  it.each([
    [null, 'timed out', ["Risk to current stops couldn't be measured: timed out"]],
    [null, null, []],
    [{ capability: false }, null, ['Risk to current stops needs Corvale 3.03: update the EA to see it.']],
  ])('without a usable measure (%j, %s)', (book, error, lines) => {
    expect(stopRiskBookLines(book, error, time)).toEqual(lines);
  });
});
