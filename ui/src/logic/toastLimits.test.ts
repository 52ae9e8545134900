import { describe, expect, it } from 'vitest';
import { ErrorToastLimiter, errorToastText, normaliseErrorMessage } from './toastLimits';

describe('error message normalising', () => {
  const cases: [string, string][] = [
    ['Order 12345 REJECTED', 'order # rejected'],
    ['price 1.08542 off by 0.5', 'price # off by #'],
    ['hash deadbeef01 mismatch', 'hash # mismatch'],
    ['id 0a1b2c3d4e done', 'id # done'], // a hex run first, not digit pieces
    ['short abc1234 stays', 'short abc# stays'],
    ['  many \t spaces\nhere ', 'many spaces here'],
  ];
  it.each(cases)('%j', (message, normalised) => {
    expect(normaliseErrorMessage(message)).toBe(normalised);
  });

  it('keeps the first 120 characters', () => {
    expect(normaliseErrorMessage('x'.repeat(200))).toBe('x'.repeat(120));
  });
});

describe('error toast limit', () => {
  it('shows a repeating error with a changing ticket once per 10 minutes', () => {
    const limiter = new ErrorToastLimiter();
    const shown = [0, 5_000, 10_000, 599_999, 600_000, 600_001, 605_000].map((at, n) =>
      limiter.allow('MetaTrader', `Order ${1000 + n} rejected: off quotes`, at),
    );
    expect(shown).toEqual([true, false, false, false, false, true, false]);
  });

  it('tells sources and messages apart', () => {
    const limiter = new ErrorToastLimiter();
    expect(limiter.allow('MetaTrader', 'timeout', 0)).toBe(true);
    expect(limiter.allow('News', 'timeout', 1)).toBe(true);
    expect(limiter.allow('MetaTrader', 'refused', 2)).toBe(true);
    expect(limiter.allow('MetaTrader', 'TIMEOUT', 3)).toBe(false);
  });

  it('cuts the toast message to 220 characters', () => {
    expect(errorToastText('Bridge', 'y'.repeat(300))).toBe(`Bridge: ${'y'.repeat(220)} (see Health for how to fix it)`);
  });
});
