import { signal } from '@preact/signals';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ClientContext } from '../clientContext';
import type { CommandClient } from '../logic/commandClient';
import { ShellContext } from '../shell/shellContext';
import type { PositionRow, ShellApi, StatusRecord } from '../shell/shellTypes';
import { OpenTradesCard } from './OpenTradesCard';

afterEach(cleanup);

const position: PositionRow = {
  TICKET: '7',
  SYMBOL: 'EURUSD',
  TYPE: 'BUY',
  LOTS: '0.10',
  PRICE: '1.08000',
  SL: '1.07500',
  TP: '1.09000',
  PROFIT: '12.50',
  TIME: '2025-01-02 10:00',
  COMMENT: '',
  MAGIC: '0',
};

function mount() {
  const invoke = vi.fn(async (cmd: string) => {
    if (cmd === 'modify_position') return { status: 'ok', kind: 'MODIFIED' };
    throw `Command ${cmd} not found`;
  });
  const client = { invoke, listen: vi.fn(() => () => {}) } as unknown as CommandClient;
  const shell = {
    status: signal<StatusRecord | null>({ ea_online: true, protection: [] }),
    online: signal(true),
    account: signal(null),
    positions: signal<PositionRow[] | null>([position]),
    dataAsOfMs: signal(null),
    recentCommands: signal([]),
    pendingIdeas: signal(0),
    errorCount: signal(0),
    tab: signal('trade'),
    notify: vi.fn(),
    navigate: vi.fn(),
    refreshAccount: vi.fn(async () => {}),
    refreshStatus: vi.fn(async () => {}),
    takeFocusRequest: vi.fn(() => false),
  } satisfies ShellApi;
  render(
    <ClientContext.Provider value={client}>
      <ShellContext.Provider value={shell}>
        <OpenTradesCard overview={null} reloadOverview={() => {}} />
      </ShellContext.Provider>
    </ClientContext.Provider>,
  );
  const modifyCalls = () => invoke.mock.calls.filter(([cmd]) => cmd === 'modify_position');
  return { invoke, modifyCalls };
}

describe('editing a stop and target', () => {
  it('sends nothing when saved without a change, and leaves edit mode', async () => {
    const { modifyCalls } = mount();
    fireEvent.click(screen.getByRole('button', { name: 'Edit SL/TP' }));
    expect(screen.getByRole('textbox', { name: 'SL' })).toHaveProperty('value', '1.07500');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save' })).toBeNull());
    expect(screen.getByRole('button', { name: 'Edit SL/TP' })).toBeTruthy();
    expect(modifyCalls()).toEqual([]);
  });

  it('removes a cleared stop and leaves the untouched target', async () => {
    const { modifyCalls } = mount();
    fireEvent.click(screen.getByRole('button', { name: 'Edit SL/TP' }));
    fireEvent.input(screen.getByRole('textbox', { name: 'SL' }), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(modifyCalls()).toEqual([['modify_position', { ticket: 7, sl: 0, tp: null }]]));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save' })).toBeNull());
  });
});
