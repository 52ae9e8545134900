import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App, type AppDeps } from './App';
import { CommandClient } from './logic/commandClient';
import type { LaunchOutcome } from './logic/launch';
import { socketFactory } from './testing/fakeSocket';

let host: HTMLElement | null = null;

afterEach(() => {
  if (host) render(null, host);
  host?.remove();
  host = null;
});

async function mount(outcome: LaunchOutcome) {
  const factory = socketFactory();
  const deps: AppDeps = {
    obtainSecret: () => Promise.resolve(outcome),
    connect: (secret) => new CommandClient({ url: 'ws://test/ws', secret, openSocket: factory.open }),
    forgetSecret: vi.fn(),
    reload: vi.fn(),
  };
  host = document.createElement('div');
  document.body.append(host);
  await act(async () => {
    render(<App deps={deps} />, host!);
  });
  const text = (id: string) => host!.querySelector(`[data-testid="${id}"]`)?.textContent;
  return { deps, factory, host, text };
}

describe('the start page', () => {
  it('shows the connection and the version the program tells on connecting', async () => {
    const { factory, text } = await mount({ kind: 'ready', secret: 'ab' });
    expect(text('connection-state')).toBe('connecting');
    const socket = factory.last();
    await act(() => socket.accept('0.5.76'));
    expect(text('connection-state')).toBe('connected');
    expect(text('app-version')).toBe('0.5.76');
    await act(() => socket.drop());
    expect(text('connection-state')).toBe('disconnected');
  });

  it('blocks the page with a reload button once the secret is refused, and forgets it', async () => {
    const { deps, factory, host } = await mount({ kind: 'ready', secret: 'ab' });
    const socket = factory.last();
    await act(() => {
      socket.open();
      socket.reply({ refused: 'Vostrel was restarted.' });
    });
    const dialog = host.querySelector('[role="alertdialog"]');
    expect(dialog?.textContent).toContain('Vostrel was restarted: reload');
    expect(dialog?.textContent).toContain('Vostrel was restarted.');
    expect(deps.forgetSecret).toHaveBeenCalled();
    await act(() => dialog?.querySelector('button')?.click());
    expect(deps.reload).toHaveBeenCalled();
  });

  it('tells the trader to open the printed address when there is no way in', async () => {
    const { factory, host, text } = await mount({ kind: 'no-code', sentence: 'Open the printed address.' });
    expect(host.querySelector('[role="alert"]')?.textContent).toBe('Open the printed address.');
    expect(text('connection-state')).toBe('disconnected');
    expect(factory.sockets).toHaveLength(0);
  });
});
