// The main window's shell state: what it reads from the program, the page shown,
// the request slots, the toast and the notices it raises. Pages get it as
// ShellApi; the shell's own components use the rest.

import { batch, computed, signal } from '@preact/signals';
import type { ConnectionState, Welcome } from '../logic/commandClient';
import { errorText } from '../logic/commandErrors';
import {
  INITIAL_CONNECTION_STATE,
  connectionNoticeToast,
  noteErrorToast,
  stepConnection,
  type ConnectionNoticeState,
} from '../logic/connectionNotice';
import {
  EA_DECLINED_TOAST,
  eaUpdateErrorToast,
  eaUpdateOffer,
  eaUpdateOutcomeToast,
  eaUpdatingToast,
  type EaUpdateOffer,
  type ToastText,
} from '../logic/eaUpdateOffer';
import { NAV_ENTRIES, type NavEntry, type SettingsSection } from '../logic/navTable';
import { resolveTarget, rowAction, type NavAction } from '../logic/navigationTargets';
import {
  EMPTY_REQUESTS,
  INITIAL_BACK_TARGETS,
  PAGE_EVENT_NAMES,
  pageEventEffect,
  slotOfTab,
  type BackTargets,
  type PageEventEffect,
  type PageRequests,
  type RequestSlot,
  type RequestValues,
} from '../logic/pageRequests';
import { HELP_SCROLL_DELAY_MS, type StrategyEntry } from '../logic/quickSearch';
import { RECENT_COMMANDS_LIMIT, applyCommandEvent, readRecentCommands } from '../logic/recentCommands';
import {
  SUPPORT_REPLY_TOAST,
  errorLogEntry,
  newErrorCount,
  newsAlertToast,
  riskEventToast,
  settingsResetToast,
  tradeAlertToast,
} from '../logic/shellToasts';
import {
  readEaUpdateOfferedFor,
  readErrorsSeen,
  readSettingsSection,
  writeEaUpdateOfferedFor,
  writeErrorsSeen,
  writeSettingsSection,
  type KeyValueStorage,
} from '../logic/storedValues';
import { readStrategyIndex } from '../logic/strategyIndex';
import { positionRows } from '../logic/tradePagePositions';
import { isObject } from '../logic/values';
import { ERROR_TOAST_MS, ErrorToastLimiter, errorToastText } from '../logic/toastLimits';
import type {
  AccountSnapshot,
  Notify,
  PositionRow,
  RecentCommandRow,
  ReplyRecord,
  PageRouting,
  ShellApi,
  StatusRecord,
} from './shellTypes';

const STATUS_POLL_MS = 1_000;
const ACCOUNT_POLL_MS = 3_000;
const IDEAS_POLL_MS = 10_000;
const DEFAULT_TOAST_MS = 5_000;
const ERROR_LOG_ROWS = 100;

/** The part of the command client the shell uses. */
export interface ShellClient {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen(name: string, handler: (payload: unknown) => void): () => void;
  onStateChange(handler: (state: ConnectionState) => void): () => void;
  readonly welcome: Welcome | null;
}

export interface ShellEnv {
  storage: KeyValueStorage | null;
  now: () => number;
  /** Asks a yes/no question through the one confirmation dialog. */
  confirm: (message: string, options: { title: string; okText: string }) => Promise<boolean>;
  /** Scrolls the element with this id into view (smoothly unless motion is reduced). */
  scrollTo: (elementId: string) => void;
}

export interface Toast {
  text: string;
  success: boolean;
  /** Changes with every toast, so the same text shown again restarts its line. */
  key: number;
}

/** The terms status as `terms_status` and `accept_terms` answer it. */
export interface TermsStatus {
  version: string;
  accepted: boolean;
  accepted_version: string;
  accepted_at_ms: number;
  text: string;
}

export interface AccountState {
  signed_in?: boolean;
  account?: { name?: string | null; email?: string | null } | null;
}

export function readTermsStatus(answer: unknown): TermsStatus | null {
  if (!isObject(answer) || typeof answer.version !== 'string') return null;
  return {
    version: answer.version,
    accepted: answer.accepted === true,
    accepted_version: typeof answer.accepted_version === 'string' ? answer.accepted_version : '',
    accepted_at_ms: typeof answer.accepted_at_ms === 'number' ? answer.accepted_at_ms : 0,
    text: typeof answer.text === 'string' ? answer.text : '',
  };
}

export class ShellState implements ShellApi, PageRouting {
  readonly status = signal<StatusRecord | null>(null);
  readonly online = computed(() => this.status.value?.ea_online === true);
  readonly account = signal<AccountSnapshot | null>(null);
  readonly positions = signal<PositionRow[] | null>(null);
  readonly dataAsOfMs = signal<number | null>(null);
  readonly recentCommands = signal<RecentCommandRow[]>([]);
  readonly pendingIdeas = signal(0);
  readonly errorCount = signal(0);
  readonly tab = signal('home');

  readonly toast = signal<Toast | null>(null);
  readonly requests = signal<PageRequests>(EMPTY_REQUESTS);
  readonly backTargets = signal<BackTargets>(INITIAL_BACK_TARGETS);
  readonly settingsSection = signal<SettingsSection>('account');
  /** The terms status while the acceptance dialog is up; null otherwise. */
  readonly termsDialog = signal<TermsStatus | null>(null);
  readonly quickSearchOpen = signal(false);
  /** The strategy-page index for quick search (read once, on the first opening). */
  readonly strategies = signal<StrategyEntry[]>([]);
  /** `account_status`; null while unknown or when it cannot be read. */
  readonly accountState = signal<AccountState | null>(null);
  readonly supportUnread = signal(0);

  private focusRequest: string | null = null;
  private connection: ConnectionNoticeState = INITIAL_CONNECTION_STATE;
  private readonly limiter = new ErrorToastLimiter();
  private toastTimer: ReturnType<typeof setTimeout> | null = null;
  private toastCount = 0;
  private requestStamp = 0;
  private statusSeq = 0;
  private statusApplied = 0;
  private accountSeq = 0;
  private accountApplied = 0;
  private commandsSeq = 0;
  private ideasSeq = 0;
  private strategiesAsked = false;
  private termsRead: Promise<void> = Promise.resolve();
  private running = false;
  private readonly cleanups: (() => void)[] = [];
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  constructor(
    private readonly client: ShellClient,
    readonly env: ShellEnv,
  ) {
    this.settingsSection.value = readSettingsSection(env.storage);
  }

  // ---- Page-facing API ----

  readonly notify: Notify = (text, success, durationMs = DEFAULT_TOAST_MS) => {
    if (this.toastTimer !== null) clearTimeout(this.toastTimer);
    this.toast.value = { text, success, key: ++this.toastCount };
    this.toastTimer = setTimeout(() => {
      this.toastTimer = null;
      this.toast.value = null;
    }, durationMs);
  };

  // The shell's own toasts; a late answer after the shell closed shows nothing.
  private toastOf(toast: ToastText | null): void {
    if (toast && this.running) this.notify(toast.text, toast.success, toast.durationMs);
  }

  readonly navigate = (target: string): void => {
    this.perform(resolveTarget(target));
  };

  /** A choice in the side menu or quick search: the page starts without its request. */
  readonly chooseRow = (row: NavEntry): void => {
    const slot = slotOfTab(row.tab);
    if (slot) this.clearRequest(slot);
    this.perform(rowAction(row, NAV_ENTRIES));
  };

  /** Shows a page as it is (its request slot untouched). */
  readonly show = (tab: string): void => {
    if (tab === 'health') {
      // Opening Health counts as having seen the errors.
      writeErrorsSeen(this.env.storage, this.env.now());
      this.errorCount.value = 0;
    }
    this.tab.value = tab;
  };

  /** Opens Settings at a section, which is remembered for the next time. */
  readonly openSettings = (section: SettingsSection): void => {
    this.settingsSection.value = section;
    writeSettingsSection(this.env.storage, section);
    this.show('settings');
  };

  /** Opens Help at a section; for a guide item, scrolls to its anchor once it is drawn. */
  readonly openHelp = (section: string, anchor?: string): void => {
    this.setRequest('help', section);
    this.show('help');
    if (anchor) this.later(HELP_SCROLL_DELAY_MS, () => this.env.scrollTo(anchor));
  };

  readonly takeFocusRequest = (name: string): boolean => {
    if (this.focusRequest !== name) return false;
    this.focusRequest = null;
    return true;
  };

  readonly refreshStatus = async (): Promise<void> => {
    const seq = ++this.statusSeq;
    let answer: StatusRecord;
    try {
      answer = await this.client.invoke<StatusRecord>('get_status');
    } catch {
      return; // the last good status stays on screen
    }
    if (seq <= this.statusApplied || !isObject(answer)) return;
    this.statusApplied = seq;
    const wasOnline = this.online.value;
    this.status.value = answer;
    const online = this.online.value;
    const step = stepConnection(this.connection, online, this.env.now());
    this.connection = step.state;
    if (step.notice) this.toastOf(connectionNoticeToast(step.notice));
    if (online && !wasOnline) void this.refreshAccount();
  };

  readonly refreshAccount = async (): Promise<void> => {
    const seq = ++this.accountSeq;
    const [account, positions] = await Promise.allSettled([
      this.client.invoke<AccountSnapshot>('get_account'),
      this.client.invoke<ReplyRecord>('get_positions'),
    ]);
    if (seq <= this.accountApplied) return;
    this.accountApplied = seq;
    batch(() => {
      if (account.status === 'fulfilled' && isObject(account.value)) this.account.value = account.value;
      const rows = positions.status === 'fulfilled' ? positionRows(positions.value) : null;
      if (rows) this.positions.value = rows;
      if (account.status === 'fulfilled' && rows) this.dataAsOfMs.value = this.env.now();
    });
  };

  // ---- Shell-internal actions ----

  /** Records a focus request and tells mounted pages about it. */
  requestFocus(name: string): void {
    this.focusRequest = name;
    window.dispatchEvent(new CustomEvent('focus-request', { detail: name }));
  }

  setRequest<K extends RequestSlot>(slot: K, value: RequestValues[K]): void {
    this.requestStamp = Math.max(this.requestStamp + 1, this.env.now());
    this.requests.value = { ...this.requests.value, [slot]: { value, at: this.requestStamp } };
  }

  clearRequest(slot: RequestSlot): void {
    if (this.requests.value[slot] !== null) this.requests.value = { ...this.requests.value, [slot]: null };
  }

  perform(action: NavAction | null): void {
    if (!action) return;
    switch (action.kind) {
      case 'settings':
        this.openSettings(action.section);
        return;
      case 'help':
        this.openHelp(action.section);
        return;
      case 'event':
        window.dispatchEvent(new CustomEvent(action.name, { detail: action.detail }));
        return;
      case 'show': {
        if (action.focus) this.requestFocus(action.focus);
        this.show(action.tab);
        const scroll = action.scroll;
        if (scroll) this.later(scroll.delayMs, () => this.env.scrollTo(scroll.elementId));
        return;
      }
    }
  }

  applyPageEvent(effect: PageEventEffect | null): void {
    if (!effect) return;
    switch (effect.kind) {
      case 'request':
        batch(() => {
          if (effect.back) this.backTargets.value = { ...this.backTargets.value, [effect.back.page]: effect.back.tab };
          this.setRequest(effect.slot, effect.value as never);
          this.show(effect.show);
        });
        return;
      case 'show':
        this.show(effect.tab);
        return;
      case 'settings':
        this.openSettings(effect.section);
        return;
      case 'errors-seen':
        this.errorCount.value = 0;
        return;
    }
  }

  openQuickSearch(): void {
    this.quickSearchOpen.value = true;
    if (this.strategiesAsked) return;
    this.strategiesAsked = true;
    this.client.invoke('strategy_page_index').then(
      (answer) => {
        this.strategies.value = readStrategyIndex(answer);
      },
      () => {
        // No index: quick search lists pages and help only.
      },
    );
  }

  closeQuickSearch(): void {
    this.quickSearchOpen.value = false;
  }

  /** The acceptance dialog's answer from `accept_terms`: closes the dialog once accepted. */
  termsAnswered(status: TermsStatus): void {
    if (status.accepted) this.termsDialog.value = null;
  }

  // ---- Lifecycle ----

  /** Starts polls, listeners and the start-up reads; returns the stop function. */
  start(): () => void {
    if (this.running) return () => this.stop();
    this.running = true;

    this.every(STATUS_POLL_MS, () => void this.refreshStatus());
    this.every(ACCOUNT_POLL_MS, () => {
      if (this.online.value) void this.refreshAccount();
    });
    this.every(IDEAS_POLL_MS, () => void this.loadPendingIdeas());

    this.listenCore('engine-event', (event) => this.onEngineEvent(event));
    this.listenCore('agent-event', (event) => this.toastOf(newsAlertToast(event)));
    this.listenCore('desk-event', () => void this.loadPendingIdeas());
    this.listenCore('log-event', (entry) => this.onLogEvent(entry));
    this.listenCore('trade-alert', (alert) => this.toastOf(tradeAlertToast(alert)));
    this.listenCore('navigate', (target) => {
      if (typeof target === 'string') this.navigate(target);
    });
    this.listenCore('support-unread', (payload) => this.onSupportUnread(payload));
    this.listenCore('companion-draft', () => this.navigate('risk'));

    for (const name of PAGE_EVENT_NAMES) {
      const handler = (event: Event) => {
        const detail = (event as CustomEvent<unknown>).detail;
        this.applyPageEvent(pageEventEffect(name, detail ?? null, this.tab.value));
      };
      window.addEventListener(name, handler);
      this.cleanups.push(() => window.removeEventListener(name, handler));
    }

    void this.refreshStatus();
    void this.loadPendingIdeas();
    void this.loadRecentCommands();
    this.termsRead = this.loadTerms();
    void this.loadErrorCount();
    void this.loadSettingsResetNotice();
    void this.loadAccountState();
    this.offerEaUpdateWhenKnown();

    return () => this.stop();
  }

  stop(): void {
    if (!this.running) return;
    this.running = false;
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    if (this.toastTimer !== null) clearTimeout(this.toastTimer);
    this.toastTimer = null;
  }

  private every(ms: number, tick: () => void): void {
    const id = setInterval(tick, ms);
    this.cleanups.push(() => clearInterval(id));
  }

  private later(ms: number, run: () => void): void {
    const id = setTimeout(() => {
      this.timers.delete(id);
      run();
    }, ms);
    this.timers.add(id);
  }

  private listenCore(name: string, handler: (payload: unknown) => void): void {
    this.cleanups.push(this.client.listen(name, handler));
  }

  private onEngineEvent(event: unknown): void {
    const risk = riskEventToast(event);
    if (risk) {
      this.toastOf(risk);
      return;
    }
    const step = applyCommandEvent(this.recentCommands.value, event, this.env.now());
    if (!step) return;
    if (step.kind === 'reload') {
      void this.loadRecentCommands();
    } else {
      // A newer event outranks a full read still on its way.
      this.commandsSeq++;
      this.recentCommands.value = step.rows;
    }
  }

  private onLogEvent(entry: unknown): void {
    const error = errorLogEntry(entry);
    if (!error || this.tab.value === 'health') return;
    this.errorCount.value += 1;
    if (!this.limiter.allow(error.source, error.message, this.env.now())) return;
    this.notify(errorToastText(error.source, error.message), false, ERROR_TOAST_MS);
    this.connection = noteErrorToast(this.connection, error.source);
  }

  private onSupportUnread(payload: unknown): void {
    if (!isObject(payload)) return;
    if (typeof payload.unread === 'number') this.supportUnread.value = Math.max(0, payload.unread);
    if (payload.new) this.toastOf(SUPPORT_REPLY_TOAST);
  }

  private async loadRecentCommands(): Promise<void> {
    const seq = ++this.commandsSeq;
    try {
      const answer = await this.client.invoke('recent_commands', { limit: RECENT_COMMANDS_LIMIT });
      if (seq === this.commandsSeq) this.recentCommands.value = readRecentCommands(answer);
    } catch {
      // The activity list keeps what it had.
    }
  }

  private async loadPendingIdeas(): Promise<void> {
    const seq = ++this.ideasSeq;
    try {
      const answer = await this.client.invoke('list_proposals', { status: 'pending' });
      if (seq === this.ideasSeq && Array.isArray(answer)) this.pendingIdeas.value = answer.length;
    } catch {
      // The last count stays.
    }
  }

  private async loadErrorCount(): Promise<void> {
    const seen = readErrorsSeen(this.env.storage);
    try {
      const rows = await this.client.invoke('list_logs', {
        level: 'error',
        source: null,
        query: null,
        limit: ERROR_LOG_ROWS,
      });
      if (this.tab.value !== 'health') this.errorCount.value += newErrorCount(rows, seen);
    } catch {
      // Without the log the count starts from the errors that arrive from now on.
    }
  }

  private async loadTerms(): Promise<void> {
    try {
      const status = readTermsStatus(await this.client.invoke('terms_status'));
      if (status && !status.accepted) this.termsDialog.value = status;
    } catch {
      // Without the terms service there is nothing to accept.
    }
  }

  private async termsSettled(): Promise<void> {
    await this.termsRead;
    if (this.termsDialog.value === null) return;
    await new Promise<void>((resolve) => {
      const unsubscribe = this.termsDialog.subscribe((dialog) => {
        if (dialog !== null) return;
        resolve();
        queueMicrotask(() => unsubscribe());
      });
      this.cleanups.push(unsubscribe);
    });
  }

  private async loadSettingsResetNotice(): Promise<void> {
    try {
      this.toastOf(settingsResetToast(await this.client.invoke('settings_reset_notice')));
    } catch {
      // No notice to show.
    }
  }

  private async loadAccountState(): Promise<void> {
    try {
      const answer = await this.client.invoke('account_status');
      this.accountState.value = isObject(answer) ? (answer as AccountState) : null;
    } catch {
      this.accountState.value = null;
    }
  }

  // The program tells its version when it lets the window in; the offer waits for that.
  private offerEaUpdateWhenKnown(): void {
    const version = this.client.welcome?.version;
    if (version) {
      void this.offerEaUpdate(version);
      return;
    }
    const unsubscribe = this.client.onStateChange(() => {
      const known = this.client.welcome?.version;
      if (!known) return;
      unsubscribe();
      void this.offerEaUpdate(known);
    });
    this.cleanups.push(unsubscribe);
  }

  private async offerEaUpdate(version: string): Promise<void> {
    if (readEaUpdateOfferedFor(this.env.storage) === version) return;
    let offer: EaUpdateOffer | null;
    try {
      const setup = await this.client.invoke('setup_status');
      writeEaUpdateOfferedFor(this.env.storage, version);
      offer = eaUpdateOffer(version, setup);
    } catch {
      return; // asked again at the next start
    }
    // A shell stopped meanwhile must not start waiting on the terms dialog.
    if (!offer || !this.running) return;
    // The question waits until the terms are accepted: nothing may sit over that dialog.
    await this.termsSettled();
    if (!this.running) return;
    const accepted = await this.env.confirm(offer.text, { title: offer.title, okText: offer.okText });
    if (!this.running) return;
    if (!accepted) {
      this.toastOf(EA_DECLINED_TOAST);
      return;
    }
    this.toastOf(eaUpdatingToast(offer.wanted));
    try {
      const rows = await this.client.invoke('update_eas', { restart: true, reloadCurrent: false });
      this.toastOf(eaUpdateOutcomeToast(rows));
    } catch (error) {
      this.toastOf(eaUpdateErrorToast(errorText(error)));
    }
  }
}
