// A stand-in for the command client in component tests: answers from a table
// ("Command … not found" otherwise) and core events pushed by hand.
import { vi } from 'vitest';
import type { ShellClient } from '../shell/shellState';

/**
 * A fixed answer, or a function of the arguments. What the function throws, or
 * the promise it returns rejects with, is the command's failure; a promise the
 * test settles later holds the command open.
 */
export type Answer = ((args: Record<string, unknown>) => unknown) | {} | null | undefined;

export function shellTestClient(answers: Record<string, Answer> = {}, version = '0.5.76') {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    if (!(cmd in answers)) throw `Command ${cmd} not found`;
    const answer = answers[cmd];
    return typeof answer === 'function' ? (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
  });
  const client = {
    invoke: invoke as ShellClient['invoke'],
    listen(name: string, handler: (payload: unknown) => void) {
      const set = listeners.get(name) ?? new Set();
      listeners.set(name, set);
      set.add(handler);
      return () => set.delete(handler);
    },
    onStateChange: () => () => {},
    welcome: { label: 'main', version },
  };
  return {
    client,
    invoke,
    /** The core pushes an event. */
    push(name: string, payload: unknown) {
      for (const handler of [...(listeners.get(name) ?? [])]) handler(payload);
    },
    listenerCount: () => [...listeners.values()].reduce((n, set) => n + set.size, 0),
    sent: (cmd: string) => invoke.mock.calls.filter(([c]) => c === cmd).map(([, a]) => a),
  };
}

/** In-memory local storage. */
export function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}
