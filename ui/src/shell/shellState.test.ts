import { afterEach, describe, expect, it, vi } from 'vitest';
import { NAV_ENTRIES } from '../logic/navTable';
import { ShellState, type ShellEnv } from './shellState';
import { memoryStorage, shellTestClient } from '../testing/shellTestClient';

const flush = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

let stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
});

function startShell(answers: Parameters<typeof shellTestClient>[0] = {}, env: Partial<ShellEnv> = {}) {
  const fake = shellTestClient(answers);
  let now = 1_000_000;
  const state = new ShellState(fake.client, {
    storage: memoryStorage(),
    now: () => now,
    confirm: vi.fn(async () => false),
    scrollTo: vi.fn(),
    ...env,
  });
  stops.push(state.start());
  return { ...fake, state, advance: (ms: number) => (now += ms) };
}

describe('the shell at start', () => {
  it('reads commands, counts new errors, shows the reset notice and raises the terms dialog', async () => {
    const storage = memoryStorage({ 'vostrel-app.errors-seen': '500' });
    const { state, sent } = startShell(
      {
        recent_commands: [{ id: 'c1', state: 'done' }],
        list_logs: [{ at_ms: 400 }, { at_ms: 600 }, { at_ms: 700 }],
        list_proposals: [{ id: 1 }, { id: 2 }],
        settings_reset_notice: { kept: '', bridge_key_changed: false, halted: false },
        terms_status: { version: 'v2', accepted: false, accepted_version: 'v1', accepted_at_ms: 1, text: '# T' },
      },
      { storage },
    );
    await flush();
    expect(sent('recent_commands')).toEqual([{ limit: 1000 }]);
    expect(sent('list_logs')).toEqual([{ level: 'error', source: null, query: null, limit: 100 }]);
    expect(sent('list_proposals')).toEqual([{ status: 'pending' }]);
    expect(state.recentCommands.value).toEqual([{ id: 'c1', state: 'done' }]);
    expect(state.errorCount.value).toBe(2);
    expect(state.pendingIdeas.value).toBe(2);
    expect(state.toast.value).toMatchObject({ success: false });
    expect(state.toast.value?.text).toMatch(/^Your settings file couldn't be read/);
    expect(state.termsDialog.value?.version).toBe('v2');
    state.termsAnswered({ ...state.termsDialog.value!, accepted: true });
    expect(state.termsDialog.value).toBeNull();
  });

  it('keeps the last good status when a read fails and reads the account once the terminal comes online', async () => {
    let status: unknown = { ea_online: false };
    const { state, sent } = startShell({
      get_status: () => {
        if (status === null) throw 'EA is offline';
        return status;
      },
      get_account: { fields: { BALANCE: '100' } },
      get_positions: { status: 'ok', records: [] },
    });
    await flush();
    expect(state.online.value).toBe(false);
    expect(sent('get_account')).toHaveLength(0);
    status = { ea_online: true };
    await state.refreshStatus();
    await flush();
    expect(state.online.value).toBe(true);
    expect(sent('get_account')).toHaveLength(1);
    expect(state.dataAsOfMs.value).not.toBeNull();
    status = null;
    await state.refreshStatus();
    expect(state.status.value).toEqual({ ea_online: true });
  });
});

describe('core events', () => {
  it('keep the recent command list current and toast risk events', async () => {
    const { state, push, sent } = startShell({ recent_commands: [] });
    await flush();
    push('engine-event', { type: 'command', id: 'a', source: 'manual', wire: 'BUY', state: 'queued', ack: null });
    expect(state.recentCommands.value.map((row) => row.id)).toEqual(['a']);
    push('engine-event', { type: 'command', id: 'b', state: 'blocked' });
    await flush();
    expect(sent('recent_commands')).toHaveLength(2);
    push('engine-event', { type: 'risk', code: 'X', message: 'Daily loss limit hit' });
    expect(state.toast.value).toMatchObject({ text: 'Daily loss limit hit', success: false });
  });

  it('count every error away from Health but toast a repeating one once per ten minutes', async () => {
    const { state, push, advance } = startShell();
    await flush();
    for (const ticket of [1001, 1002, 1003]) {
      push('log-event', { level: 'error', source: 'Orders', message: `Order ${ticket} was rejected` });
      if (ticket === 1001) {
        expect(state.toast.value?.text).toBe('Orders: Order 1001 was rejected (see Health for how to fix it)');
        state.toast.value = null;
      }
      advance(5_000);
    }
    expect(state.toast.value).toBeNull();
    expect(state.errorCount.value).toBe(3);
    advance(600_001);
    push('log-event', { level: 'error', source: 'Orders', message: 'Order 1004 was rejected' });
    expect(state.toast.value?.text).toMatch(/^Orders: Order 1004/);

    state.show('health');
    expect(state.errorCount.value).toBe(0);
    push('log-event', { level: 'error', source: 'Orders', message: 'Another failure' });
    expect(state.errorCount.value).toBe(0);
  });

  it('follow navigate events and open the risk limits for a companion draft', async () => {
    const scrollTo = vi.fn();
    vi.useFakeTimers();
    try {
      const { state, push } = startShell({}, { scrollTo });
      push('navigate', 'settings:ai');
      expect(state.tab.value).toBe('settings');
      expect(state.settingsSection.value).toBe('ai');
      push('companion-draft', { max_risk_per_trade_pct: 0.5 });
      expect(state.tab.value).toBe('trade');
      vi.advanceTimersByTime(150);
      expect(scrollTo).toHaveBeenCalledWith('risk-limits');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('page requests', () => {
  it('are set by in-page events, kept by page switches and cleared by a menu choice', () => {
    const { state } = startShell();
    state.show('day');
    window.dispatchEvent(new CustomEvent('open-trade-review', { detail: 42 }));
    expect(state.tab.value).toBe('review');
    expect(state.requests.value.review?.value).toBe(42);
    expect(state.backTargets.value.review).toBe('day');

    window.dispatchEvent(new CustomEvent('open-setup-radar', { detail: 9 }));
    const first = state.requests.value.radar;
    window.dispatchEvent(new CustomEvent('open-setup-radar', { detail: 9 }));
    expect(state.requests.value.radar?.at).toBeGreaterThan(first!.at);

    state.show('home');
    state.show('radar');
    expect(state.requests.value.radar?.value).toEqual({ kind: 'candidate', id: 9 });
    state.chooseRow(NAV_ENTRIES.find((row) => row.id === 'radar')!);
    expect(state.requests.value.radar).toBeNull();
  });

  it('hands a focus request to the page that owns the control once', () => {
    const { state } = startShell();
    state.navigate('lead-settings');
    expect(state.tab.value).toBe('lead');
    expect(state.takeFocusRequest('calendar-settings')).toBe(false);
    expect(state.takeFocusRequest('lead-settings')).toBe(true);
    expect(state.takeFocusRequest('lead-settings')).toBe(false);
  });
});

describe('the EA update offer', () => {
  const setup = {
    bundled_ea_version: '3.05',
    terminals: [{ name: 'MT5', running: true, ea_installed: true, ea_version: '3.01', ea_compiled: true }],
  };

  it('asks once per program version and updates with a restart when accepted', async () => {
    const storage = memoryStorage();
    const confirm = vi.fn(async () => true);
    const first = startShell(
      { setup_status: setup, update_eas: [{ name: 'MT5', ok: true, needs_restart: false, note: 'Updated to v3.05.' }] },
      { storage, confirm },
    );
    await flush();
    expect(confirm).toHaveBeenCalledWith(expect.stringContaining('MT5 (v3.01) has an older one'), {
      title: 'Update the EA in MetaTrader?',
      okText: 'Update and restart MetaTrader',
    });
    expect(first.sent('update_eas')).toEqual([{ restart: true, reloadCurrent: false }]);
    expect(first.state.toast.value).toMatchObject({ text: 'MT5: Updated to v3.05.', success: true });

    const again = startShell({ setup_status: setup }, { storage, confirm });
    await flush();
    expect(again.sent('setup_status')).toHaveLength(0);
    expect(confirm).toHaveBeenCalledTimes(1);
  });

  it('waits with the question until the terms are accepted', async () => {
    const confirm = vi.fn(async () => false);
    const terms = { version: 'v1', accepted: false, accepted_version: '', accepted_at_ms: 0, text: '' };
    const { state } = startShell({ setup_status: setup, terms_status: terms }, { confirm });
    await flush();
    expect(state.termsDialog.value).not.toBeNull();
    expect(confirm).not.toHaveBeenCalled();
    state.termsAnswered({ ...terms, accepted: true });
    await flush();
    expect(confirm).toHaveBeenCalledTimes(1);
  });

  it('says the EA was not updated when the trader declines', async () => {
    const { state, sent } = startShell({ setup_status: setup }, { confirm: vi.fn(async () => false) });
    await flush();
    expect(sent('update_eas')).toHaveLength(0);
    expect(state.toast.value?.text).toMatch(/^The EA was not updated/);
  });
});

it('removes every listener when it stops', async () => {
  const { state, listenerCount } = startShell();
  await flush();
  expect(listenerCount()).toBeGreaterThan(0);
  stops.pop()?.();
  expect(listenerCount()).toBe(0);
  window.dispatchEvent(new CustomEvent('open-help', { detail: 'trade' }));
  expect(state.tab.value).toBe('home');
});
