import { act, cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { confirmAction } from '../kit/confirm';
import type { StatusRecord } from '../shell/shellTypes';
import { fakeShell, renderInShell } from '../testing/fakeShell';
import { shellTestClient, type Answer } from '../testing/shellTestClient';
import { NewOrderCard } from './NewOrderCard';

vi.mock('../kit/confirm', () => ({ confirmAction: vi.fn(async () => true) }));

function mount(status: StatusRecord, answers: Record<string, Answer> = {}) {
  const { client, invoke, sent, push } = shellTestClient(answers);
  const shell = fakeShell({ status, account: { fields: { CURRENCY: 'USD' } }, positions: [] });
  renderInShell(<NewOrderCard />, { client, shell });
  return { invoke, sent, push, shell };
}

const statusWith = (limits: Record<string, unknown>): StatusRecord => ({
  ea_online: true,
  limits,
  risk: { sizing_risk_pct: 0.5 },
});

function commitNumber(label: string, value: string) {
  const box = screen.getByLabelText(label);
  fireEvent.input(box, { target: { value } });
  fireEvent.blur(box);
}

/** Presses a button and lets the sending steps (each an awaited call) run out. */
async function press(name: string) {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}

const typeLotsMode = () => fireEvent.click(screen.getByRole('switch', { name: 'sized by risk · type lots instead' }));

const alert = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  alert.mockClear();
  window.alert = alert;
  vi.mocked(confirmAction).mockClear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the new-order form', () => {
  it('asks for the preview 400 ms after the last change and shows it', async () => {
    const { sent } = mount(statusWith({ max_lots: 1 }), {
      preview_order: (args) => ({ lots: 0.1, risk_pct: 0.5, money_at_risk: 50, equity: 10000, side: args.side }),
    });
    fireEvent.input(screen.getByLabelText('Symbol'), { target: { value: 'gbpusd' } });
    await act(async () => void (await vi.advanceTimersByTimeAsync(399)));
    expect(sent('preview_order')).toEqual([]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1)));
    expect(sent('preview_order')).toEqual([{ symbol: 'GBPUSD', slPoints: 200, side: 'BUY', approach: null }]);
    expect(screen.getByText('0.1 lots risks 50.00 USD (0.5% of 10,000.00 USD)')).toBeTruthy();
    expect((screen.getByLabelText('Lots') as HTMLInputElement).value).toBe('0.1 lots (0.5% of equity)');
  });

  it('shows why the order cannot be sized', async () => {
    mount(statusWith({}), {
      preview_order: () => Promise.reject('EA is offline'),
    });
    await act(async () => void (await vi.advanceTimersByTimeAsync(400)));
    expect(screen.getByText('Sizing unavailable: EA is offline')).toBeTruthy();
  });

  it('refuses an order without a stop when one is required, and asks first when none is', async () => {
    const required = mount(statusWith({ require_stop_loss: true, max_lots: 1 }));
    typeLotsMode();
    commitNumber('Stop loss (points)', '0');
    await press('BUY');
    expect(alert).toHaveBeenCalledWith(
      'Please set a stop loss: your risk limits require one on every trade (you can change that under Risk limits).',
    );
    expect(confirmAction).not.toHaveBeenCalled();
    expect(required.sent('place_order')).toEqual([]);
    cleanup();

    const optional = mount(statusWith({ require_stop_loss: false, max_lots: 1 }), {
      place_order: () => ({ status: 'ok', kind: 'FILLED' }),
    });
    typeLotsMode();
    commitNumber('Stop loss (points)', '0');
    await press('SELL');
    expect(confirmAction).toHaveBeenCalledWith(
      'There is no stop loss: if the price moves against you, the loss has no limit until you close the trade.',
      expect.objectContaining({ title: 'Sell 0.01 EURUSD?', okText: 'Sell' }),
    );
    expect(optional.sent('place_order')).toEqual([
      { side: 'SELL', symbol: 'EURUSD', lots: 0.01, slPoints: 0, tpPoints: 400 },
    ]);
    expect(optional.shell.notify).toHaveBeenCalledWith('SELL 0.01 EURUSD: OK', true);
  });

  it('refuses a size above the lot limit before any confirmation', async () => {
    const { sent } = mount(statusWith({ max_lots: 1 }));
    typeLotsMode();
    commitNumber('Lots', '2');
    await press('BUY');
    expect(alert).toHaveBeenCalledWith(
      'That size is above your limit of 1 lots. Lower it, or raise the limit under Risk limits.',
    );
    expect(confirmAction).not.toHaveBeenCalled();
    expect(sent('place_order')).toEqual([]);
  });

  it('fills in a companion draft and sends nothing', async () => {
    const { push, sent } = mount(statusWith({}));
    await act(async () =>
      push('companion-order-draft', { symbol: 'xauusd', side: 'SELL', sl_points: 300, tp_points: 900, note: 'Gold stalls' }),
    );
    expect((screen.getByLabelText('Symbol') as HTMLInputElement).value).toBe('XAUUSD');
    expect(
      screen.getByText(
        'Filled in by the companion. Gold stalls. Check the size, stop and target, then press Sell yourself.',
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText(/Filled in by the companion/)).toBeNull();
    expect(sent('place_order')).toEqual([]);
  });

  it('offers only the fixed approaches without a list, and takes one pinned elsewhere', async () => {
    mount(statusWith({}));
    await act(async () => {});
    const select = screen.getByRole('combobox', { name: 'Approach for this trade' }) as HTMLSelectElement;
    expect([...select.options].map((o) => o.text)).toEqual([
      "Skip (don't record an approach)",
      'No planned strategy',
      'Write a quick plan…',
    ]);
    await act(async () => {
      window.dispatchEvent(
        new CustomEvent('open-ticket-approach', {
          detail: { ref_id: 4, view: { name: 'Pullback', version_label: 'v2' }, label: 'Pullback v2', symbol: 'USDJPY' },
        }),
      );
    });
    expect(select.value).toBe('pinned');
    expect(select.selectedOptions[0]?.text).toBe('Pullback v2 (from My strategies)');
    expect((screen.getByLabelText('Symbol') as HTMLInputElement).value).toBe('USDJPY');
    expect(screen.getByText('v2 (pinned)')).toBeTruthy();
  });
});
