import { describe, expect, it } from 'vitest';
import {
  isOpenPosition,
  isPendingOrder,
  LEVEL_ALERT,
  positionRows,
  proposalSummary,
  reviewDetails,
  slTpEdit,
} from './tradePagePositions';

const row = { TICKET: '7', SYMBOL: 'EURUSD', TYPE: 'BUY', LOTS: '0.10', PRICE: '1.08000', SL: '1.07500', TP: '0', PROFIT: '12.50' };

describe('open and pending rows', () => {
  it.each([
    ['BUY', true, false],
    ['SELL', true, false],
    ['BUYLIMIT', false, true],
    ['SELLSTOP', false, true],
    ['', false, false],
  ])('%s', (TYPE, open, pending) => {
    expect(isOpenPosition({ TYPE })).toBe(open);
    expect(isPendingOrder({ TYPE })).toBe(pending);
  });
});

describe('stop and target edit', () => {
  it.each([
    ['no change', { sl: '1.07500', tp: '' }, { kind: 'unchanged' }],
    ['same level written differently', { sl: '1.075', tp: ' ' }, { kind: 'unchanged' }],
    ['cleared stop', { sl: '', tp: '' }, { kind: 'send', sl: 0, tp: null }],
    ['new target only', { sl: '1.07500', tp: '1.09' }, { kind: 'send', sl: null, tp: 1.09 }],
    ['both moved', { sl: '1.078', tp: '1.095' }, { kind: 'send', sl: 1.078, tp: 1.095 }],
    ['negative', { sl: '-1', tp: '' }, { kind: 'alert', text: LEVEL_ALERT }],
    ['not a number', { sl: '1.07500', tp: 'abc' }, { kind: 'alert', text: LEVEL_ALERT }],
  ])('%s', (_, typed, expected) => {
    expect(slTpEdit(row, typed)).toEqual(expected);
  });
});

describe('lead texts', () => {
  it('describes one trade for its review', () => {
    expect(reviewDetails(row)).toBe('EURUSD BUY 0.10 lots @ 1.08000, SL 1.07500, TP none, P/L 12.50');
  });

  it('sums an idea up in one line', () => {
    expect(proposalSummary({ kind: 'modify', ticket: 7, symbol: 'EURUSD', sl_price: 1.078, tp_price: 0, status: 'pending' })).toBe(
      'Change #7 EURUSD SL 1.078 · pending',
    );
    expect(proposalSummary({ kind: 'open', side: 'SELL', symbol: 'XAUUSD' })).toBe('Open SELL XAUUSD');
  });
});

describe('positionRows', () => {
  it.each([
    ['an ok reply', { status: 'ok', records: [{ TICKET: '7' }] }, [{ TICKET: '7' }]],
    ['an ok reply without positions', { status: 'ok', records: [] }, []],
    ['an error reply', { status: 'err', kind: 'OFFLINE', records: [] }, null],
    ['a bare list', [{ TICKET: '7' }], null],
    ['nothing', null, null],
  ])('%s', (_name, reply, rows) => {
    expect(positionRows(reply)).toEqual(rows);
  });
});
