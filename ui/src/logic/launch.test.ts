import { describe, expect, it, vi } from 'vitest';
import {
  NO_CODE_SENTENCE,
  SECRET_KEY,
  UNANSWERED_SENTENCE,
  UNREADABLE_SENTENCE,
  obtainSecret,
  type LaunchEnv,
} from './launch';

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
  };
}

function env(href: string, answer: () => Promise<Response>, stored: Record<string, string> = {}) {
  const storage = memoryStorage(stored);
  const replaced: string[] = [];
  const fetch = vi.fn((_input: RequestInfo | URL, _init?: RequestInit) => answer());
  const launchEnv: LaunchEnv = { href, replaceUrl: (url) => replaced.push(url), storage, fetch };
  return { launchEnv, storage, replaced, fetch };
}

const json = (status: number, body: unknown) => () =>
  Promise.resolve(new Response(JSON.stringify(body), { status }));

describe('launch code exchange', () => {
  it('trades the code for a secret, keeps it for the tab and drops the code from the address', async () => {
    const { launchEnv, storage, replaced, fetch } = env(
      'http://127.0.0.1:47890/companion?launch=c0de&x=1#part',
      json(200, { secret: 'deadbeef', label: 'companion' }),
      { [SECRET_KEY]: 'old' },
    );
    await expect(obtainSecret(launchEnv)).resolves.toEqual({ kind: 'ready', secret: 'deadbeef' });
    expect(replaced).toEqual(['/companion?x=1#part']);
    expect(storage.items.get(SECRET_KEY)).toBe('deadbeef');
    const [path, init] = fetch.mock.calls[0]!;
    expect(path).toBe('/launch');
    expect(init?.method).toBe('POST');
    expect(JSON.parse(String(init?.body))).toEqual({ code: 'c0de' });
  });

  it.each([
    ['a refused code', json(403, { error: 'This code was already used.' }), 'This code was already used.'],
    ['an answer without a secret', json(200, { label: 'main' }), UNREADABLE_SENTENCE],
    ['a secret that is not hex', json(200, { secret: 'x"; drop', label: 'main' }), UNREADABLE_SENTENCE],
    ['no answer at all', () => Promise.reject(new TypeError('network')), UNANSWERED_SENTENCE],
  ])('fails with a sentence on %s, still dropping the code and storing nothing', async (_name, answer, sentence) => {
    const { launchEnv, storage, replaced } = env('http://127.0.0.1:47890/?launch=c0de', answer);
    await expect(obtainSecret(launchEnv)).resolves.toEqual({ kind: 'failed', sentence });
    expect(replaced).toEqual(['/']);
    expect(storage.items.has(SECRET_KEY)).toBe(false);
  });

  it('uses the stored secret without a code, and asks for the printed address when there is none', async () => {
    const noAnswer = () => Promise.reject(new Error('must not be called'));
    const kept = env('http://127.0.0.1:47890/', noAnswer, { [SECRET_KEY]: 'abc123' });
    await expect(obtainSecret(kept.launchEnv)).resolves.toEqual({ kind: 'ready', secret: 'abc123' });

    const fresh = env('http://127.0.0.1:47890/', noAnswer);
    await expect(obtainSecret(fresh.launchEnv)).resolves.toEqual({ kind: 'no-code', sentence: NO_CODE_SENTENCE });
    expect(kept.fetch).not.toHaveBeenCalled();
    expect(fresh.replaced).toEqual([]);
  });
});
