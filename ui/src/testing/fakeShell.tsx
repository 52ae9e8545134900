// The shell and command client as component tests hand them to a page.
import { signal, type Signal } from '@preact/signals';
import { render } from '@testing-library/preact';
import type { ComponentChildren } from 'preact';
import { vi, type Mock } from 'vitest';
import { ClientContext } from '../clientContext';
import type { CommandClient } from '../logic/commandClient';
import { ShellContext } from '../shell/shellContext';
import type { ShellClient } from '../shell/shellState';
import type {
  AccountSnapshot,
  Notify,
  PositionRow,
  RecentCommandRow,
  ShellApi,
  StatusRecord,
} from '../shell/shellTypes';
import { shellTestClient } from './shellTestClient';

/** A ShellApi whose signals a test may set and whose functions it may inspect. */
export interface FakeShell extends ShellApi {
  status: Signal<StatusRecord | null>;
  online: Signal<boolean>;
  account: Signal<AccountSnapshot | null>;
  positions: Signal<PositionRow[] | null>;
  dataAsOfMs: Signal<number | null>;
  recentCommands: Signal<RecentCommandRow[]>;
  pendingIdeas: Signal<number>;
  errorCount: Signal<number>;
  tab: Signal<string>;
  notify: Mock<Notify>;
  navigate: Mock<(target: string) => void>;
  refreshAccount: Mock<() => Promise<void>>;
  refreshStatus: Mock<() => Promise<void>>;
  takeFocusRequest: Mock<(name: string) => boolean>;
}

/** The first values of the fake shell's signals. */
export interface ShellValues {
  status: StatusRecord | null;
  online: boolean;
  account: AccountSnapshot | null;
  positions: PositionRow[] | null;
  dataAsOfMs: number | null;
  recentCommands: RecentCommandRow[];
  pendingIdeas: number;
  errorCount: number;
  tab: string;
}

/** By default: MetaTrader online, nothing read yet, on the Trade page, no focus request. */
export function fakeShell(values: Partial<ShellValues> = {}): FakeShell {
  const v: ShellValues = {
    status: null,
    online: true,
    account: null,
    positions: null,
    dataAsOfMs: null,
    recentCommands: [],
    pendingIdeas: 0,
    errorCount: 0,
    tab: 'trade',
    ...values,
  };
  return {
    status: signal(v.status),
    online: signal(v.online),
    account: signal(v.account),
    positions: signal(v.positions),
    dataAsOfMs: signal(v.dataAsOfMs),
    recentCommands: signal(v.recentCommands),
    pendingIdeas: signal(v.pendingIdeas),
    errorCount: signal(v.errorCount),
    tab: signal(v.tab),
    notify: vi.fn<Notify>(),
    navigate: vi.fn<(target: string) => void>(),
    refreshAccount: vi.fn(async () => {}),
    refreshStatus: vi.fn(async () => {}),
    takeFocusRequest: vi.fn((_name: string) => false),
  };
}

/**
 * Renders `ui` inside the client and shell providers. Without a client every
 * command answers "Command … not found"; without a shell it gets fakeShell().
 */
export function renderInShell(ui: ComponentChildren, opts: { client?: ShellClient; shell?: ShellApi } = {}) {
  const client = opts.client ?? shellTestClient().client;
  const shell = opts.shell ?? fakeShell();
  return render(
    <ClientContext.Provider value={client as unknown as CommandClient}>
      <ShellContext.Provider value={shell}>{ui}</ShellContext.Provider>
    </ClientContext.Provider>,
  );
}
