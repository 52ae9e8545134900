import { describe, expect, it } from 'vitest';
import {
  accountKindChip,
  activePlatform,
  automationSummary,
  bulkButtonState,
  challengePill,
  connectionPill,
  dataAgeChip,
  openAndPending,
  serverChip,
  type AutomationChecks,
} from './statusBar';

const ok = <T,>(value: T) => ({ state: 'ok' as const, value });
const failed = { state: 'failed' as const, error: 'Command rules_list not found' };
const loading = { state: 'loading' as const };

describe('automation summary', () => {
  const base: AutomationChecks = {
    auto: ok({ autoExecute: false, trader: 'rules' }),
    rules: ok({ enabled: 0, live: 0 }),
    trend: ok({ enabled: false, portfolio: false }),
  };

  it.each<[string, Partial<AutomationChecks>, string, string]>([
    ['everything off', {}, 'Auto mode off · Rules off · Trend desk off', 'off'],
    [
      'rules and portfolio on',
      { rules: ok({ enabled: 3, live: 1 }), trend: ok({ enabled: true, portfolio: true }) },
      'Auto mode off · 3 rules on (1 live) · Trend desk on (portfolio mode)',
      'info',
    ],
    ['one paper rule', { rules: ok({ enabled: 1, live: 0 }) }, 'Auto mode off · 1 rule on · Trend desk off', 'info'],
    [
      'auto mode driven by the lead leaves the rules idle',
      { auto: ok({ autoExecute: true, trader: 'lead' }), rules: ok({ enabled: 3, live: 2 }) },
      'Auto mode on · Rules off · Trend desk off',
      'info',
    ],
    [
      'the lead drives and nothing else is on',
      { auto: ok({ autoExecute: false, trader: 'lead' }), rules: ok({ enabled: 2, live: 0 }) },
      'Auto mode off · Rules off · Trend desk off',
      'off',
    ],
    ['still loading', { auto: loading, rules: loading, trend: loading }, 'Auto mode … · Rules … · Trend desk …', 'off'],
    ['a read failed', { rules: failed, trend: ok({ enabled: true, portfolio: false }) }, 'Auto mode off · Rules ? · Trend desk on', 'warn'],
  ])('%s', (_name, patch, text, tone) => {
    const chip = automationSummary({ ...base, ...patch });
    expect([chip.text, chip.tone]).toEqual([text, tone]);
  });

  it('explains a failed read in the tooltip', () => {
    expect(automationSummary({ ...base, auto: failed }).tooltip).toBe(
      "Part of this couldn't be read just now (shown as ?); the app tries again in 30 s. Open Lead & automation to change it.",
    );
    expect(automationSummary(base).tooltip).toMatch(/^Auto mode, your rules and the trend desk can find.*Open Lead & automation to change it\.$/);
  });
});

describe('data age', () => {
  const now = 1_000_000_000;
  it.each<[string, number | null, boolean, string, string, string]>([
    ['no read, connected', null, true, 'No data yet', 'off', 'Waiting for the first account and positions read.'],
    ['no read, offline', null, false, 'No data yet', 'off', "MetaTrader isn't connected, so nothing has been read yet."],
    ['fresh', now - 2_400, true, 'Data 2 s old', 'ok', 'Account and open trades were read from MetaTrader moments ago.'],
    ['15 s is still usual', now - 15_900, true, 'Data 15 s old', 'ok', 'Account and open trades'],
    ['16 s is late', now - 16_000, true, 'Data 16 s old', 'warn', 'The last account and positions read is older than usual'],
    ['minutes, rounded', now - 150_000, true, 'Data 3 min old', 'warn', 'older than usual'],
    ['hours, rounded', now - 5_400_000, false, 'Data 2 h old', 'bad', "MetaTrader isn't connected: balances and open trades shown are from the last read."],
    ['a clock ahead never goes below 0', now + 5_000, true, 'Data 0 s old', 'ok', 'moments ago'],
  ])('%s', (_name, asOf, online, text, tone, why) => {
    const chip = dataAgeChip(asOf, now, online);
    expect([chip.text, chip.tone]).toEqual([text, tone]);
    expect(chip.tooltip).toContain(why);
    expect(chip.tooltip.endsWith(' Open Data quality to see how current every source is.')).toBe(true);
  });
});

describe('account chips', () => {
  it.each<[string, Parameters<typeof accountKindChip>[0], string, string, string]>([
    ['demo', { fields: { TRADE_MODE: ' demo ' } }, 'Demo account', 'ok', 'MetaTrader reports a demo account: practice money.'],
    ['real', { fields: { TRADE_MODE: 'REAL' } }, 'Live account', 'warn', 'MetaTrader reports a real account: real money.'],
    ['contest', { fields: { TRADE_MODE: 'Contest' } }, 'Contest account', 'ok', 'MetaTrader reports a contest account.'],
    ['MT4 says nothing', { fields: {} }, 'Demo or live: unknown', 'off', "MetaTrader didn't say whether this is a demo or a live account (MetaTrader 4 doesn't report it). Check the account type in MetaTrader."],
    ['no snapshot', null, 'Demo or live: unknown', 'off', 'No account reply from MetaTrader yet.'],
  ])('%s', (_name, snapshot, text, tone, tooltip) => {
    expect(accountKindChip(snapshot)).toEqual({ text, tone, tooltip });
  });

  it('names the server or says it is unknown', () => {
    expect(serverChip({ fields: { SERVER: 'Broker-Demo' } })).toMatchObject({ text: 'Server: Broker-Demo', tone: 'info' });
    expect(serverChip({ fields: { SERVER: '  ' } })).toMatchObject({ text: 'Server: unknown', tone: 'off' });
  });
});

describe('connection pill', () => {
  it('names the account, and the platform of the active EA while connected', () => {
    const platform = activePlatform([{ active: false, platform: 'MT4' }, { active: true, platform: 'mt5' }]);
    expect(connectionPill(true, '12345', platform)).toEqual({
      on: true,
      text: 'MetaTrader connected · #12345 · MT5',
      tooltip: 'The app is linked to MetaTrader 5 (through the Corvale EA on a chart)',
    });
    expect(connectionPill(false, '12345', platform)).toMatchObject({ on: false, text: 'MetaTrader offline · #12345' });
    expect(connectionPill(true, null, null).tooltip).toBe('The app is linked to MetaTrader (through the Corvale EA on a chart)');
  });
});

describe('challenge pill', () => {
  const active = {
    name: 'Two-step',
    status: 'active',
    phase: 1,
    target_pct: 10,
    profit: 250,
    start_balance: 10_000,
    effective_daily_room: 1234.5,
    blocked: null,
  };
  it.each<[string, Parameters<typeof challengePill>[0], string, boolean]>([
    ['in progress', active, '◎ Two-step P1 · +2.5% / 10% · 1,234.50 left today', true],
    ['a loss, room used up', { ...active, profit: -320, effective_daily_room: -12 }, '◎ Two-step P1 · -3.2% / 10% · 0.00 left today', true],
    ['no profit target', { ...active, target_pct: null, effective_daily_room: null }, '◎ Two-step · +2.5%', true],
    ['failed', { ...active, status: 'failed', blocked: 'maximum loss reached' }, '◎ Two-step P1 · failed', false],
    ['passed', { ...active, status: 'passed', phase: 2 }, '◎ Two-step P2 · passed', true],
  ])('%s', (_name, challenge, text, on) => {
    expect(challengePill(challenge)).toMatchObject({ text, on });
  });

  it('says why new orders are blocked', () => {
    expect(challengePill({ ...active, blocked: 'weekend' })).toMatchObject({
      on: false,
      tooltip: 'Challenge: new orders blocked (weekend). Open the Challenge page.',
    });
    expect(challengePill(active).tooltip).toBe('Prop-firm challenge: open the tracker');
  });
});

describe('bulk safety buttons', () => {
  const rows = [{ TYPE: 'BUY' }, { TYPE: 'sell' }, { TYPE: 'BUY_LIMIT' }, { TYPE: '' }];

  it('counts open positions and pending orders', () => {
    expect(openAndPending(rows)).toEqual({ open: 2, pending: 1 });
    expect(openAndPending(null)).toEqual({ open: 0, pending: 0 });
  });

  it.each<[string, Parameters<typeof bulkButtonState>, boolean, string]>([
    ['offline with rows left from the last read', ['flatten', { online: false, count: 2, busy: false }], true, "MetaTrader isn't connected."],
    ['no pending order', ['cancel', { online: true, count: 0, busy: false }], true, 'No pending orders in the last list.'],
    ['no open position', ['flatten', { online: true, count: 0, busy: false }], true, 'No open positions in the last list.'],
    ['while the other runs', ['cancel', { online: true, count: 1, busy: true }], true, "Delete every pending order (limit and stop orders that haven't filled) on this account. Open positions aren't touched."],
    ['ready', ['flatten', { online: true, count: 1, busy: false }], false, 'Close every open position on this account now, at the market price (asks first).'],
  ])('%s', (_name, args, disabled, tooltip) => {
    expect(bulkButtonState(...args)).toEqual({ disabled, tooltip });
  });
});
