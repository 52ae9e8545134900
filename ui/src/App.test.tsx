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

async function mount(outcome: LaunchOutcome, fragment = '') {
  const factory = socketFactory();
  const deps: AppDeps = {
    obtainSecret: () => Promise.resolve(outcome),
    connect: (secret) => new CommandClient({ url: 'ws://test/ws', secret, openSocket: factory.open }),
    forgetSecret: vi.fn(),
    reload: vi.fn(),
    fragment,
  };
  host = document.createElement('div');
  document.body.append(host);
  await act(async () => {
    render(<App deps={deps} />, host!);
  });
  return { deps, factory, host };
}

describe('the start page', () => {
  it('shows the main shell once the window has its secret, and only an empty root in the companion window', async () => {
    const main = await mount({ kind: 'ready', secret: 'ab' });
    expect(main.host.querySelector('.shell nav')?.getAttribute('aria-label')).toBe('Pages');
    expect(main.host.querySelector('.nav-item.current')?.getAttribute('aria-label')).toBe('Home');
    render(null, main.host);
    main.host.remove();

    const companion = await mount({ kind: 'ready', secret: 'cd' }, '#companion');
    expect(companion.host.querySelector('.shell')).toBeNull();
    expect(companion.host.querySelector('.companion-root')?.childNodes).toHaveLength(0);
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
    const { factory, host } = await mount({ kind: 'no-code', sentence: 'Open the printed address.' });
    expect(host.querySelector('[role="alert"]')?.textContent).toBe('Open the printed address.');
    expect(host.querySelector('.shell')).toBeNull();
    expect(factory.sockets).toHaveLength(0);
  });
});
