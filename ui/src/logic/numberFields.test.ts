import { describe, expect, it } from 'vitest';
import {
  LOTS_BOUNDS,
  POINTS_BOUNDS,
  RISK_NUMBER_FIELDS,
  commitNumberText,
  parseNumberText,
  pipsText,
  rewardToRisk,
} from './numberFields';

describe('number box commit', () => {
  const pct = RISK_NUMBER_FIELDS.daily_loss_limit_pct;
  const whole = RISK_NUMBER_FIELDS.max_open_positions;
  it.each([
    ['150', 3, pct, 100],
    ['-2', 3, pct, 0],
    [' 2.5 ', 3, pct, 2.5],
    ['.5', 3, pct, 0.5],
    ['3', 3, pct, null], // unchanged: nothing to tell
    ['101', 100, pct, null], // clamps back to the current value
    ['abc', 3, pct, null],
    ['', 3, pct, null],
    ['1e2', 3, pct, null],
    ['Infinity', 3, pct, null],
    ['2,5', 3, pct, null],
    ['4.6', 3, whole, 5],
    ['250', 3, whole, 100],
    ['1500', 3, RISK_NUMBER_FIELDS.max_total_lots, 1000],
    ['60', 3, RISK_NUMBER_FIELDS.min_stop_spreads, 50],
    ['23.4', 3, RISK_NUMBER_FIELDS.day_reset_hour, 23],
    ['0', 0.5, LOTS_BOUNDS, 0.01],
    ['199.6', 200, POINTS_BOUNDS, null],
    ['-50', 200, POINTS_BOUNDS, 0],
    ['350.4', 200, POINTS_BOUNDS, 350],
  ])('%j over %d commits %j', (text, current, bounds, expected) => {
    expect(commitNumberText(text, current, bounds)).toBe(expected);
  });

  it('reads only plain decimals', () => {
    expect(parseNumberText('+7')).toBe(7);
    expect(parseNumberText('0x10')).toBeNull();
    expect(parseNumberText('5.')).toBe(5);
  });
});

describe('distances', () => {
  it.each([
    [200, '20 pips'],
    [25, '2.5 pips'],
    [7, '0.7 pips'],
    [0, '0 pips'],
  ])('%d points is %s', (points, text) => {
    expect(pipsText(points)).toBe(text);
  });

  it('has a reward-to-risk only when both distances are set', () => {
    expect(rewardToRisk(200, 400)).toBe(2);
    expect(rewardToRisk(0, 400)).toBeNull();
    expect(rewardToRisk(200, 0)).toBeNull();
  });
});
