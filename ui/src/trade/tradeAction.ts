// Place, close, close all and modify share one routine: await the terminal's
// reply, tell the trader what it said, and read the account again.

import { errorText } from '../logic/commandErrors';
import type { ReplyRecord, ShellApi } from '../shell/shellTypes';

export interface CommandInvoker {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
}

/** "OK" for an accepted reply, else its kind and detail. */
function tradeActionText(label: string, reply: ReplyRecord | null | undefined): { text: string; ok: boolean } {
  const ok = reply?.status === 'ok';
  const said = [reply?.kind, reply?.detail].filter((part) => part !== undefined && part !== null && part !== '').join(' ');
  return { text: `${label}: ${ok ? 'OK' : said}`, ok };
}

export async function runTradeAction(
  client: CommandInvoker,
  shell: Pick<ShellApi, 'notify' | 'refreshAccount'>,
  label: string,
  cmd: string,
  args: Record<string, unknown>,
): Promise<ReplyRecord | null> {
  try {
    const reply = await client.invoke<ReplyRecord>(cmd, args);
    const { text, ok } = tradeActionText(label, reply);
    shell.notify(text, ok);
    return reply;
  } catch (error) {
    shell.notify(`${label}: ${errorText(error)}`, false);
    return null;
  } finally {
    void shell.refreshAccount();
  }
}
