import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CommandClient,
  LOST_SENTENCE,
  STALE_SENTENCE,
  UNREACHABLE_SENTENCE,
  type ConnectionState,
} from './commandClient';
import { socketFactory } from '../testing/fakeSocket';

function start() {
  const factory = socketFactory();
  const client = new CommandClient({
    url: 'ws://127.0.0.1:47890/ws',
    secret: 'ab12',
    openSocket: factory.open,
    retryDelayMs: () => 1000,
  });
  const states: ConnectionState[] = [];
  client.onStateChange((state) => states.push(state));
  return { client, factory, states };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('commands', () => {
  it('sends the secret first, holds calls until welcomed and matches answers by id in any order', async () => {
    const { client, factory } = start();
    const socket = factory.last();
    const first = client.invoke('get_status');
    socket.open();
    expect(socket.sent).toEqual([{ secret: 'ab12' }]);

    socket.reply({ welcome: { label: 'main', version: '0.5.76' } });
    const second = client.invoke('get_account', { fresh: true });
    expect(client.state).toBe('connected');
    expect(client.welcome).toEqual({ label: 'main', version: '0.5.76' });
    expect(socket.sent.slice(1)).toEqual([
      { id: 1, cmd: 'get_status', args: {} },
      { id: 2, cmd: 'get_account', args: { fresh: true } },
    ]);

    socket.reply({ id: 2, result: { balance: 10 } });
    socket.reply({ id: 99, result: 'nobody asked' });
    socket.reply({ id: 1, result: null });
    await expect(second).resolves.toEqual({ balance: 10 });
    await expect(first).resolves.toBeNull();
  });

  it('rejects with the bare sentence of a failed command', async () => {
    const { client, factory } = start();
    const socket = factory.last();
    socket.accept();
    const call = client.invoke('place_order', { symbol: 'EURUSD' });
    socket.reply({ id: 1, error: 'APPROACH_STALE: The approach changed.' });
    await expect(call).rejects.toBe('APPROACH_STALE: The approach changed.');
    expect(client.state).toBe('connected');
  });
});

describe('losing the connection', () => {
  it('rejects waiting calls, reconnects with the same secret and works again', async () => {
    const { client, factory, states } = start();
    const first = factory.last();
    first.accept();
    const sent = client.invoke('close_all');
    first.drop();
    await expect(sent).rejects.toBe(LOST_SENTENCE);
    expect(client.state).toBe('disconnected');

    // A call made while down waits for the next attempt and fails with it.
    const queued = client.invoke('get_status');
    vi.advanceTimersByTime(1000);
    expect(factory.sockets).toHaveLength(2);
    factory.last().drop();
    await expect(queued).rejects.toBe(UNREACHABLE_SENTENCE);

    vi.advanceTimersByTime(1000);
    const third = factory.last();
    expect(factory.sockets).toHaveLength(3);
    third.accept();
    expect(third.sent[0]).toEqual({ secret: 'ab12' });
    const again = client.invoke('get_status');
    const frame = third.sent.at(-1) as { id: number };
    third.reply({ id: frame.id, result: { ea_online: true } });
    await expect(again).resolves.toEqual({ ea_online: true });
    expect(states).toEqual([
      'connected',
      'disconnected',
      'connecting',
      'disconnected',
      'connecting',
      'connected',
    ]);
  });

  it.each([
    ['a refused answer', (s: ReturnType<typeof socketFactory>['sockets'][number]) => {
      s.open();
      s.reply({ refused: 'Key gone: reload the page.' });
      s.drop(4401);
    }, 'Key gone: reload the page.'],
    ['a 4401 close without an answer', (s: ReturnType<typeof socketFactory>['sockets'][number]) => {
      s.open();
      s.drop(4401);
    }, STALE_SENTENCE],
  ])('turns stale after %s and never reconnects', async (_name, refuse, sentence) => {
    const { client, factory } = start();
    const waiting = client.invoke('get_status');
    refuse(factory.last());
    await expect(waiting).rejects.toBe(sentence);
    expect(client.state).toBe('stale');
    expect(client.refusal).toBe(sentence);

    vi.advanceTimersByTime(60_000);
    expect(factory.sockets).toHaveLength(1);
    await expect(client.invoke('get_status')).rejects.toBe(sentence);
    await expect(client.emit('navigate', 'home')).rejects.toBe(sentence);
  });
});

describe('events', () => {
  it('delivers pushed events to their listeners until unlistened', () => {
    const { client, factory } = start();
    const socket = factory.last();
    socket.accept();
    const heard: unknown[] = [];
    const failing = client.listen('trade-alert', () => {
      throw new Error('listener bug');
    });
    const stop = client.listen('trade-alert', (payload) => heard.push(payload));
    const other = vi.fn();
    client.listen('log-event', other);
    const first = vi.fn();
    client.once('trade-alert', first);
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});

    socket.reply({ event: 'trade-alert', payload: { title: 'Stop hit', urgent: true } });
    stop();
    stop();
    failing();
    socket.reply({ event: 'trade-alert', payload: { title: 'again' } });

    expect(heard).toEqual([{ title: 'Stop hit', urgent: true }]);
    expect(other).not.toHaveBeenCalled();
    expect(first.mock.calls).toEqual([[{ title: 'Stop hit', urgent: true }]]);
    expect(quiet).toHaveBeenCalledTimes(1);
    quiet.mockRestore();
  });

  it('sends page events once connected', async () => {
    const { client, factory } = start();
    const socket = factory.last();
    const early = client.emit('navigate', 'settings:ai');
    socket.accept();
    await expect(early).resolves.toBeUndefined();
    await client.emit('navigate', 'risk');
    expect(socket.sent.slice(1)).toEqual([
      { emit: 'navigate', payload: 'settings:ai' },
      { emit: 'navigate', payload: 'risk' },
    ]);
  });
});
