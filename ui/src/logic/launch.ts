// Turning the one-time launch code in the address into this window's secret.

export const SECRET_KEY = 'vostrel.secret';

export const NO_CODE_SENTENCE =
  'Open this window from the address Vostrel printed when it started: that address carries the one-time code that lets this window in.';
export const UNANSWERED_SENTENCE =
  "Vostrel didn't answer at this address. Check that it is running, then open the address it printed again.";
export const UNREADABLE_SENTENCE =
  "Vostrel's answer to this window's code couldn't be read. Open the address it printed again.";
export const REFUSED_CODE_SENTENCE =
  'This window\'s code was not accepted. Open the address Vostrel printed again.';

export type LaunchOutcome =
  | { kind: 'ready'; secret: string }
  | { kind: 'no-code'; sentence: string }
  | { kind: 'failed'; sentence: string };

export interface LaunchEnv {
  href: string;
  replaceUrl: (url: string) => void;
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  fetch: typeof fetch;
}

/** The address without its `launch` parameter (path, other parameters and fragment kept), or null when it has none. */
export function addressWithoutCode(href: string): string | null {
  const url = new URL(href);
  if (!url.searchParams.has('launch')) return null;
  url.searchParams.delete('launch');
  return url.pathname + url.search + url.hash;
}

function readStored(storage: LaunchEnv['storage']): string | null {
  try {
    const value = storage.getItem(SECRET_KEY);
    return value ? value : null;
  } catch {
    return null;
  }
}

/** Forgets the stored secret, e.g. once the program has refused it. */
export function forgetSecret(storage: LaunchEnv['storage']): void {
  try {
    storage.removeItem(SECRET_KEY);
  } catch {
    // Storage turned off: nothing was kept.
  }
}

async function exchange(code: string, env: LaunchEnv): Promise<LaunchOutcome> {
  let response: Response;
  try {
    response = await env.fetch('/launch', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ code }),
      cache: 'no-store',
    });
  } catch {
    return { kind: 'failed', sentence: UNANSWERED_SENTENCE };
  }
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  const record = typeof body === 'object' && body !== null ? (body as Record<string, unknown>) : {};
  if (!response.ok) {
    const sentence = typeof record.error === 'string' && record.error ? record.error : REFUSED_CODE_SENTENCE;
    return { kind: 'failed', sentence };
  }
  const secret = record.secret;
  if (typeof secret !== 'string' || !/^[0-9a-fA-F]+$/.test(secret)) {
    return { kind: 'failed', sentence: UNREADABLE_SENTENCE };
  }
  try {
    env.storage.setItem(SECRET_KEY, secret);
  } catch {
    // Without storage the window still works until it is reloaded.
  }
  return { kind: 'ready', secret };
}

/**
 * Finds this window's secret: a launch code in the address is exchanged for a
 * new one (and dropped from the address either way, since it is single-use);
 * otherwise the secret kept from an earlier load of this tab is used.
 */
export async function obtainSecret(env: LaunchEnv): Promise<LaunchOutcome> {
  const code = new URL(env.href).searchParams.get('launch');
  if (code !== null) {
    const cleaned = addressWithoutCode(env.href);
    if (cleaned !== null) env.replaceUrl(cleaned);
    return exchange(code, env);
  }
  const stored = readStored(env.storage);
  if (stored) return { kind: 'ready', secret: stored };
  return { kind: 'no-code', sentence: NO_CODE_SENTENCE };
}
