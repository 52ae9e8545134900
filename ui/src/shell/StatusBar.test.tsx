import { cleanup, fireEvent, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { confirmAction } from '../kit/confirm';
import { fakeShell, renderInShell } from '../testing/fakeShell';
import { shellTestClient, type Answer } from '../testing/shellTestClient';
import type { PositionRow, StatusRecord } from './shellTypes';
import { StatusBar } from './StatusBar';
import { SafetyBannerList } from './statusbar/SafetyBannerList';

vi.mock('../kit/confirm', () => ({ confirmAction: vi.fn() }));
const confirmMock = vi.mocked(confirmAction);

function setup(opts: { status?: StatusRecord | null; online?: boolean; positions?: PositionRow[]; answers?: Record<string, Answer> }) {
  const { client, sent } = shellTestClient(opts.answers);
  const shell = fakeShell({
    status: opts.status === undefined ? { ea_online: true } : opts.status,
    online: opts.online ?? true,
    positions: opts.positions ?? null,
    tab: 'home',
  });
  renderInShell(
    <>
      <StatusBar />
      <SafetyBannerList />
    </>,
    { client, shell },
  );
  return { shell, sent };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

beforeEach(() => confirmMock.mockReset());
afterEach(cleanup);

describe('safety actions', () => {
  it('keeps both bulk buttons off while MetaTrader is offline, even with rows from the last read', () => {
    setup({ online: false, positions: [{ TYPE: 'BUY' }, { TYPE: 'SELL_STOP' }] });
    for (const name of ['✕ Cancel pending orders', '⏏ Flatten positions']) {
      expect(button(name).disabled).toBe(true);
      expect(button(name).title).toBe("MetaTrader isn't connected.");
    }
    expect(screen.getByRole('group', { name: 'Safety actions' })).toBeTruthy();
  });

  it('asks before halting and sends nothing when declined', async () => {
    const { shell, sent } = setup({ status: { limits: { trading_halted: false } as StatusRecord['limits'] }, answers: { set_trading_halted: null } });
    confirmMock.mockResolvedValueOnce(false);
    fireEvent.click(button('■ Halt new entries'));
    await waitFor(() => expect(confirmMock).toHaveBeenCalledTimes(1));
    expect(confirmMock.mock.calls[0]![1]).toMatchObject({ title: 'Halt new entries?', okText: 'Halt new entries', danger: true });
    expect(sent('set_trading_halted')).toEqual([]);

    confirmMock.mockResolvedValueOnce(true);
    fireEvent.click(button('■ Halt new entries'));
    await waitFor(() => expect(shell.notify).toHaveBeenCalledWith('New entries halted. Open positions stay open.', true));
    expect(sent('set_trading_halted')).toEqual([{ halted: true }]);
    expect(shell.refreshStatus).toHaveBeenCalled();
  });

  it('resumes without asking', async () => {
    const { shell, sent } = setup({ status: { limits: { trading_halted: true } as StatusRecord['limits'] }, answers: { set_trading_halted: null } });
    fireEvent.click(button('▶ Resume new entries'));
    await waitFor(() => expect(shell.notify).toHaveBeenCalledWith('New entries resumed', true));
    expect(confirmMock).not.toHaveBeenCalled();
    expect(sent('set_trading_halted')).toEqual([{ halted: false }]);
  });

  it('reports a close-all reply without a count as sent, and re-reads the account', async () => {
    const { shell, sent } = setup({
      positions: [{ TYPE: 'BUY' }, { TYPE: 'SELL' }],
      answers: { close_all: { status: 'ok', kind: 'CLOSE_ALL', fields: {} } },
    });
    expect(button('✕ Cancel pending orders').title).toBe('No pending orders in the last list.');
    confirmMock.mockResolvedValueOnce(true);
    fireEvent.click(button('⏏ Flatten positions'));
    await waitFor(() =>
      expect(shell.notify).toHaveBeenCalledWith(
        "Flatten positions: sent. MetaTrader didn't report how many it closed. Check Open trades to confirm.",
        true,
        15_000,
      ),
    );
    expect(confirmMock.mock.calls[0]![0]).toContain('(2 in the last list)');
    expect(sent('close_all')).toHaveLength(1);
    expect(shell.refreshAccount).toHaveBeenCalled();
  });
});

describe('status strip', () => {
  it('shows what could not be checked when the commands are missing', async () => {
    setup({});
    const strip = screen.getByRole('group', { name: 'Account and app status' });
    expect(strip.textContent).toContain('Checking…');
    await waitFor(() =>
      expect(strip.textContent).toContain(
        "Couldn't check unresolved commands and unknown orders and trade records and automatic suspensions",
      ),
    );
    expect(strip.textContent).toContain('Auto mode ? · Rules ? · Trend desk ?');
    expect(strip.textContent).not.toContain('Checking…');
  });
});

describe('safety banners', () => {
  it('disables every acknowledge button while one acknowledgement runs', async () => {
    let finish: (value: unknown) => void = () => {};
    const { shell, sent } = setup({
      status: {
        emergency: { phase: 'closing', trigger: 'daily_loss', remaining: [] },
        protection: [{ ticket: 42, side: 'BUY', symbol: 'EURUSD', state: 'unprotected' }],
      },
      answers: { acknowledge_unprotected: () => new Promise((resolve) => (finish = resolve)) },
    });
    confirmMock.mockResolvedValueOnce(true);
    fireEvent.click(button('Carry on without a stop'));
    await waitFor(() => expect(button("✓ I've checked MetaTrader").disabled).toBe(true));
    expect(button('Carry on without a stop').disabled).toBe(true);
    expect(sent('acknowledge_unprotected')).toEqual([{ ticket: 42 }]);

    finish(true);
    await waitFor(() => expect(shell.notify).toHaveBeenCalledWith('Trade #42: acknowledged. Open trades still marks it.', true));
    expect(button("✓ I've checked MetaTrader").disabled).toBe(false);
  });
});
