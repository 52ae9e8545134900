import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ClientContext } from '../clientContext';
import type { CommandClient } from '../logic/commandClient';
import type { ConnectionStatus, SetupStatus, TerminalSetup } from '../logic/connectionDiagnosis';
import { ConnectionDiagnosis } from './ConnectionDiagnosis';

afterEach(cleanup);

const status: ConnectionStatus = {
  ea_online: false,
  ea_base_url: 'http://vostrel.local',
  last_seen_ms_ago: 60_000,
  ea_refused: { account: '123', platform: 'MT5', chart: 'EURUSD-240', outdated: true },
};

const blocked: TerminalSetup = { name: 'Broker MT5', platform: 'MT5', running: true, blocked_url: 'http://old:8080' };
const removed: TerminalSetup = { name: 'Broker MT4', platform: 'MT4', running: true, ea_removed: true };
const setup: SetupStatus = { bundled_ea_version: '3.05', terminals: [blocked, removed] };

const FIX_BUTTONS = ['Update and restart it now', 'Fix this terminal', 'Put it back for me'];

function mount(props: { fix?: (t: TerminalSetup) => void; busy?: boolean; key?: Promise<string> }) {
  const invoke = vi.fn(() => props.key ?? Promise.resolve('secret-key'));
  const copy = vi.fn();
  const client = { invoke } as unknown as CommandClient;
  render(
    <ClientContext.Provider value={client}>
      <ConnectionDiagnosis status={status} setup={setup} copy={copy} fix={props.fix} busy={props.busy} />
    </ClientContext.Provider>,
  );
  return { invoke, copy };
}

describe('connection diagnosis', () => {
  it('offers no fix without a fix function, but always the copy buttons', async () => {
    const { invoke, copy } = mount({});
    for (const label of FIX_BUTTONS) expect(screen.queryByRole('button', { name: label })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Copy address' }));
    expect(copy).toHaveBeenCalledWith('http://old:8080');

    fireEvent.click(screen.getByRole('button', { name: 'Copy key' }));
    expect(invoke).toHaveBeenCalledWith('get_bridge_key', {});
    await waitFor(() => expect(copy).toHaveBeenLastCalledWith('secret-key'));
  });

  it('hands each one-click fix its terminal, and holds them while busy', () => {
    const fix = vi.fn();
    mount({ fix });
    fireEvent.click(screen.getByRole('button', { name: 'Update and restart it now' }));
    fireEvent.click(screen.getByRole('button', { name: 'Fix this terminal' }));
    fireEvent.click(screen.getByRole('button', { name: 'Put it back for me' }));
    expect(fix.mock.calls.map(([t]) => t.name)).toEqual(['Broker MT5', 'Broker MT5', 'Broker MT4']);
    cleanup();

    mount({ fix, busy: true });
    for (const label of FIX_BUTTONS) expect(screen.getByRole('button', { name: label })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Copy address' })).toHaveProperty('disabled', false);
  });

  it('leaves the clipboard alone when the key cannot be read', async () => {
    const { invoke, copy } = mount({ key: Promise.reject('Command get_bridge_key not found') });
    fireEvent.click(screen.getByRole('button', { name: 'Copy key' }));
    await waitFor(() => expect(invoke).toHaveBeenCalled());
    await Promise.resolve();
    expect(copy).not.toHaveBeenCalled();
  });
});
