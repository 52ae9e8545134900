import { describe, expect, it } from 'vitest';
import {
  actionChips,
  bulkActionToast,
  commandsToCheck,
  emergencyBanner,
  emergencyChipText,
  safetyBannersShown,
  stripNotes,
  unprotectedBanner,
  type Check,
  type StripChecks,
  type StripInput,
} from './statusBanners';

const ok = (value: number): Check<number> => ({ state: 'ok', value });
const allZero: StripChecks = { commands: ok(0), unknown: ok(0), records: ok(0), suspended: ok(0) };
const strip = (patch: Partial<StripInput> = {}): StripInput => ({
  emergency: null,
  protection: [],
  checks: allZero,
  pendingIdeas: 0,
  ...patch,
});

describe('status strip chips', () => {
  it('lists the action chips in order, with counts in words', () => {
    const chips = actionChips(
      strip({
        emergency: { phase: 'partially_closed', note: '2 positions still open.' },
        protection: [{ ticket: 1, state: 'unprotected' }, { ticket: 2, state: 'pending' }, { ticket: 3, state: 'unprotected' }],
        checks: { commands: ok(1), unknown: ok(2), records: ok(1), suspended: ok(3) },
        pendingIdeas: 1,
      }),
    );
    expect(chips.map((c) => [c.text, c.tone, c.opens])).toEqual([
      ['Emergency close partly done', 'bad', 'trade'],
      ['2 without a stop', 'bad', 'trade'],
      ['1 command to check in MetaTrader', 'warn', 'trade'],
      ['2 orders with an unknown outcome', 'warn', 'trade'],
      ['1 trade record to check', 'warn', 'history'],
      ['3 strategy versions suspended automatically', 'warn', 'shadow'],
      ['1 idea waiting', 'info', 'lead'],
    ]);
    expect(chips[0]!.tooltip).toBe(
      '2 positions still open. New entries wait until it is verified flat or you acknowledge it. Closing always works.',
    );
  });

  it.each([
    ['outcome_unknown', 'Emergency close outcome unknown'],
    ['partially_closed', 'Emergency close partly done'],
    ['closing', 'Emergency close not verified'],
  ])('emergency phase %s', (phase, text) => {
    expect(emergencyChipText(phase)).toBe(text);
  });

  it.each<[string, StripInput, string[]]>([
    ['all clear', strip(), ['Nothing to resolve']],
    ['one check loading', strip({ checks: { ...allZero, records: { state: 'loading' } } }), ['Checking…']],
    [
      'two checks failed',
      strip({ checks: { ...allZero, commands: { state: 'failed', error: 'x' }, suspended: { state: 'failed', error: 'y' } } }),
      ["Couldn't check unresolved commands and automatic suspensions"],
    ],
    [
      'loading and failed together',
      strip({ checks: { ...allZero, unknown: { state: 'loading' }, records: { state: 'failed', error: 'x' } } }),
      ['Checking…', "Couldn't check trade records"],
    ],
    ['an idea waiting', strip({ pendingIdeas: 2 }), []],
  ])('notes: %s', (_name, input, texts) => {
    expect(stripNotes(input).map((n) => n.text)).toEqual(texts);
  });

  it('counts a command of an unknown-outcome order only as the order', () => {
    const left = commandsToCheck([{ id: 'c1' }, { id: 'c2' }, { id: 7 }], [{ intent: { command_id: 'c2' } }, { intent: { command_id: '7' } }, {}]);
    expect(left).toEqual([{ id: 'c1' }]);
  });
});

describe('safety banners', () => {
  it('show for an emergency or an unprotected trade only', () => {
    expect(safetyBannersShown(null, [{ ticket: 1, state: 'pending' }])).toBe(false);
    expect(safetyBannersShown(null, [{ ticket: 1, state: 'unprotected' }])).toBe(true);
    expect(safetyBannersShown({ phase: 'closing' }, [])).toBe(true);
  });

  const pos = (ticket: number) => ({ ticket, symbol: 'EURUSD', side: 'BUY', lots: 0.1 });
  it.each<[string, Parameters<typeof emergencyBanner>[0], string, string]>([
    ['gave up on one', { phase: 'partially_closed', gave_up: true, remaining: [pos(1)] }, 'bad', "Couldn't close 1 position: check MetaTrader"],
    ['gave up on two', { phase: 'partially_closed', gave_up: true, remaining: [pos(1), pos(2)] }, 'bad', "Couldn't close 2 positions: check MetaTrader"],
    ['retrying', { phase: 'partially_closed', remaining: [pos(1), pos(2)] }, 'warn', 'Closing trades: 2 still open, retrying'],
    ['outcome unknown', { phase: 'outcome_unknown' }, 'warn', "Closing trades: MetaTrader hasn't confirmed yet"],
    ['closing', { phase: 'closing' }, 'warn', "Closing trades: MetaTrader hasn't confirmed yet"],
    ['starting', { phase: 'requested' }, 'warn', 'Closing every open position…'],
  ])('emergency %s', (_name, record, tone, headline) => {
    expect(emergencyBanner(record)).toMatchObject({ tone, headline });
  });

  it('explains who asked for the close and warns before acknowledging with positions open', () => {
    const challenge = emergencyBanner({ phase: 'closing', trigger: 'challenge', remaining: [pos(1)] });
    expect(challenge.explanation).toMatch(/^Your challenge's auto-flatten asked the app to close every open position\./);
    expect(challenge.ackWarning).toBe(
      "MetaTrader's list still shows 1 open position. Close them in MetaTrader or on the Trade page if you meant to be flat.",
    );
    const daily = emergencyBanner({ phase: 'closing', trigger: 'daily_loss', remaining: [] });
    expect(daily.explanation).toMatch(/^Your daily loss limit asked/);
    expect(daily.ackWarning).toBeNull();
  });

  it('tells an app-managed unprotected trade from one the trader must fix', () => {
    const auto = unprotectedBanner({ ticket: 42, side: 'BUY', symbol: 'EURUSD', state: 'unprotected', source: 'auto', sl_price: 1.08, stops_error: '130 ERR_INVALID_STOPS' });
    expect(auto.headline).toBe('Trade #42 BUY EURUSD has no stop loss');
    expect(auto.text).toBe(
      "MetaTrader couldn't set it after the fill (130 ERR_INVALID_STOPS). It is an auto-mode trade: the app sets the stop again (up to 3 tries) and closes the trade if it still can't. You can add a stop with Edit SL/TP or close it yourself first; Carry on without a stop stops the automatic close. New orders on this account wait until then.",
    );
    expect(auto.carryOnText).toBe(
      'Trade #42 stays open without a stop loss, and new orders are allowed again. The app no longer sets its stop again or closes it.',
    );

    const manual = unprotectedBanner({ ticket: 7, side: 'SELL', symbol: 'XAUUSD', state: 'unprotected', source: 'manual', sl_price: 2300 });
    expect(manual.text).toBe(
      'the order asked for a stop, but the trade still has none at your broker. Add a stop with Edit SL/TP on the Trade page, or close the trade. New orders on this account wait until then.',
    );
    expect(manual.carryOnText).toBe('Trade #7 stays open without a stop loss, and new orders are allowed again.');

    // Without a known stop price the app has nothing to set again.
    expect(unprotectedBanner({ ticket: 8, state: 'unprotected', source: 'lead_approved', sl_price: null }).appManaged).toBe(false);
    expect(unprotectedBanner({ ticket: 9, state: 'unprotected', source: 'strategy_approved', sl_price: 1.2 }).text).toContain(
      'It is a trade you approved from a strategy card (the trend desk, the trend portfolio or one of your rules):',
    );
  });
});

describe('bulk action toasts', () => {
  it.each<[string, Parameters<typeof bulkActionToast>, string, boolean]>([
    ['refused with a reason', ['cancel', { status: 'err', kind: 'TRADE_DISABLED', detail: 'market closed' }], 'Cancel pending orders: TRADE_DISABLED market closed', false],
    ['refused silently', ['flatten', { status: 'err' }], 'Flatten positions: MetaTrader refused it', false],
    ['closed some', ['flatten', { status: 'ok', fields: { CLOSED: '3' } }], 'Flatten positions: MetaTrader closed 3 positions. Check Open trades to confirm.', true],
    ['cancelled one', ['cancel', { status: 'ok', fields: { CANCELLED: '1', ERRORS: '0' } }], 'Cancel pending orders: MetaTrader cancelled 1 pending order. Check Open trades to confirm.', true],
    ['no count reported', ['flatten', { status: 'ok', fields: {} }], "Flatten positions: sent. MetaTrader didn't report how many it closed. Check Open trades to confirm.", true],
    ['non-numeric count', ['flatten', { status: 'ok', fields: { CLOSED: 'n/a' } }], "Flatten positions: sent. MetaTrader didn't report how many it closed. Check Open trades to confirm.", true],
    ['partly refused', ['flatten', { status: 'ok', fields: { CLOSED: '2', ERRORS: '1', LAST_ERROR: '4108' } }], "Flatten positions: MetaTrader closed 2 positions; 1 couldn't be closed (error 4108). Check Open trades in MetaTrader.", false],
    ['partly refused, no error code', ['cancel', { status: 'ok', fields: { CANCELLED: '0', ERRORS: '2' } }], "Cancel pending orders: MetaTrader cancelled 0 pending orders; 2 couldn't be cancelled (error ?). Check them in MetaTrader.", false],
  ])('%s', (_name, args, text, success) => {
    expect(bulkActionToast(...args)).toEqual({ text, ok: success });
  });
});
