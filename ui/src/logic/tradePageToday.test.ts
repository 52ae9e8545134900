import { describe, expect, it } from 'vitest';
import {
  eachTradeRisksTile,
  haltNotes,
  lossRoomTile,
  ordersTodayTile,
  todayResultTile,
  type TodayStatus,
} from './tradePageToday';

const day = (start_equity: number | null, equity: number | null, extra = {}): TodayStatus => ({
  day: { start_equity, equity, ...extra },
  limits: { daily_loss_limit_pct: 3 },
});

describe("today's result", () => {
  it.each([
    [10_000, 10_125, '+1.25%'],
    [10_000, 9_950, '-0.50%'],
    [0, 9_950, '–'],
    [-5, 9_950, '–'],
    [null, 9_950, '–'],
    [10_000, null, '–'],
  ])('start %s, equity %s → %s', (start, equity, text) => {
    expect(todayResultTile(day(start, equity)).value).toBe(text);
  });

  it('reads negative while the day is halted', () => {
    expect(todayResultTile(day(10_000, 10_100, { loss_halted: true })).tone).toBe('neg');
    expect(todayResultTile(day(10_000, 10_100)).tone).toBeUndefined();
  });
});

describe('daily loss room', () => {
  it.each([
    // equity after a 10,000 start with a 3% limit
    [10_100, '0%', undefined],
    [9_880, '40%', undefined],
    [9_850, '50%', 'warn'],
    [9_760, '80%', 'bad'],
    [9_500, '100%', 'bad'],
  ])('equity %s uses %s', (equity, text, tone) => {
    const tile = lossRoomTile(day(10_000, equity));
    expect(tile.value).toBe(text);
    expect(tile.tone).toBe(tone);
    expect(tile.context).toBe('of the −3% daily loss limit');
  });

  it('is off without a daily limit and unknown without a start', () => {
    expect(lossRoomTile({ ...day(10_000, 9_000), limits: { daily_loss_limit_pct: 0 } })).toMatchObject({
      value: 'Off',
      context: 'No daily loss limit set',
    });
    expect(lossRoomTile(day(0, 9_000)).value).toBe('–');
  });
});

describe('orders and risk per trade', () => {
  it('shows the daily maximum only when one is set', () => {
    expect(ordersTodayTile({ day: { trades_today: 2 }, limits: { max_trades_per_day: 5 } })).toEqual({
      value: '2 / 5',
      context: 'of your daily maximum',
    });
    expect(ordersTodayTile({ day: { trades_today: 2 }, limits: { max_trades_per_day: 0 } }).context).toBe('No daily maximum set');
  });

  it.each([
    [
      'reduced size',
      { risk_multiplier: 0.5, weekend_cut: true, drawdown_pct: 6.25, margin_pct: 12.3 },
      'of equity if the stop is hit (×0.5, weekend half size after a 6.3% drawdown) · margin in use 12.3% of the 50% cap',
      'warn',
    ],
    ['reduced, small drawdown', { risk_multiplier: 0.75, drawdown_pct: 2 }, 'of equity if the stop is hit (×0.75)', 'warn'],
    ['full size', { risk_multiplier: 1, drawdown_pct: 2.04 }, 'of equity if the stop is hit · drawdown 2.0% of the 10% maximum', undefined],
  ])('%s', (_, risk, context, tone) => {
    const tile = eachTradeRisksTile({
      risk: { sizing_risk_pct: 0.5, ...risk },
      limits: { max_loss_pct: 10, max_margin_pct: 50 },
    });
    expect(tile).toEqual({ value: '0.5%', context, tone });
  });
});

describe('halt notes', () => {
  const now = 1_000_000;
  it('lists the halts in force in order, with their confirmations', () => {
    const notes = haltNotes(
      {
        limits: { max_loss_pct: 10 },
        day: { loss_halted: true },
        risk: {
          max_loss_halted: true,
          drawdown_pct: 11.04,
          weekly_halted: true,
          week_start_equity: 10_000,
          equity: 9_400,
          paused_until_ms: now + 60_000,
          pause_reason: null,
        },
      },
      now,
      () => 'Tue 14:05',
    );
    expect(notes.map((n) => [n.kind, n.action?.command ?? null])).toEqual([
      ['max_loss', 'acknowledge_max_loss'],
      ['weekly', null],
      ['pause', 'clear_pause'],
      ['daily', 'clear_loss_halt'],
    ]);
    expect(notes[0]?.text).toMatch(/^Your account is 11\.0% below the loss baseline, past your 10% maximum loss\./);
    expect(notes[1]?.text).toBe(
      "You reached your weekly loss limit (6.0% below the week's opening equity). New orders are blocked until next week.",
    );
    expect(notes[2]?.text).toBe('Paused after a run of losses: new orders resume Tue 14:05.');
  });

  it('drops a pause that has already ended', () => {
    expect(haltNotes({ risk: { paused_until_ms: now - 1 } }, now)).toEqual([]);
  });
});
