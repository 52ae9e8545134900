// What the shell reads from the program and hands to every page.

import type { ReadonlySignal } from '@preact/signals';
import type { EmergencyRecord, ProtectionRecord } from '../logic/statusBanners';
import type { RiskLimits } from '../logic/riskForm';
import type { SettingsSection } from '../logic/navTable';
import type { BackTargets, PageRequests } from '../logic/pageRequests';

export interface RefusedEaStatus {
  account?: string | null;
  platform?: string | null;
  chart?: string | null;
  empty_key?: boolean | null;
  outdated?: boolean | null;
}

export interface EaInstanceStatus {
  key?: string | null;
  active?: boolean | null;
  platform?: string | null;
  version?: string | null;
  chart?: string | null;
  account?: string | null;
  seen_ms_ago?: number | null;
}

/** The status record of `get_status`, as far as the interface reads it. */
export interface StatusRecord {
  ea_online?: boolean;
  ea_base_url?: string | null;
  last_seen_ms_ago?: number | null;
  ea_refused?: RefusedEaStatus | null;
  ea_instances?: EaInstanceStatus[] | null;
  bundled_ea_version?: string | null;
  bridge_error?: string | null;
  account?: string | null;
  limits?: RiskLimits | null;
  day?: {
    start_equity?: number | null;
    equity?: number | null;
    loss_halted?: boolean | null;
    trades_today?: number | null;
  } | null;
  risk?: {
    account?: string | null;
    sizing_risk_pct?: number | null;
    risk_multiplier?: number | null;
    weekend_cut?: boolean | null;
    drawdown_pct?: number | null;
    margin_pct?: number | null;
    max_loss_halted?: boolean | null;
    weekly_halted?: boolean | null;
    paused_until_ms?: number | null;
    pause_reason?: string | null;
    baseline_equity?: number | null;
    hwm_equity?: number | null;
    week_start_equity?: number | null;
    equity?: number | null;
  } | null;
  emergency?: EmergencyRecord | null;
  protection?: ProtectionRecord[] | null;
  challenge?: Record<string, unknown> | null;
  [key: string]: unknown;
}

/** A terminal reply as commands answer it (`get_account`, `get_positions`, trade actions). */
export interface ReplyRecord {
  status?: string;
  kind?: string;
  detail?: string | null;
  req_id?: string | null;
  fields?: Record<string, string>;
  records?: Record<string, string>[];
  raw?: string;
}

/** The account snapshot: `fields` with NAME, COMPANY, CURRENCY, LEVERAGE, BALANCE, ... */
export type AccountSnapshot = ReplyRecord;

/** One row of `get_positions`: TICKET, SYMBOL, TYPE, LOTS, PRICE, SL, TP, PROFIT, TIME, COMMENT, MAGIC. */
export type PositionRow = Record<string, string>;

export interface RecentCommandRow {
  id: string;
  source?: string | null;
  wire?: string | null;
  state?: string | null;
  created_at?: number | string | null;
  dispatched_at?: number | string | null;
  completed_at?: number | string | null;
  ack?: string | null;
  fill_state?: string | null;
  filled_lots?: number | null;
  remaining_lots?: number | null;
  [key: string]: unknown;
}

/** The shell's toast: text, success flag, how long it stays (default 5,000 ms). */
export type Notify = (text: string, success: boolean, durationMs?: number) => void;

export interface ShellApi {
  /** The latest `get_status` answer; null until the first one. */
  status: ReadonlySignal<StatusRecord | null>;
  /** The terminal's `ea_online` flag; false until the first status. */
  online: ReadonlySignal<boolean>;
  account: ReadonlySignal<AccountSnapshot | null>;
  /** The last position list (open positions and pending orders); null before the first read. */
  positions: ReadonlySignal<PositionRow[] | null>;
  /** When account and positions were last read successfully. */
  dataAsOfMs: ReadonlySignal<number | null>;
  recentCommands: ReadonlySignal<RecentCommandRow[]>;
  pendingIdeas: ReadonlySignal<number>;
  errorCount: ReadonlySignal<number>;
  /** The page shown now. */
  tab: ReadonlySignal<string>;
  notify: Notify;
  /** Resolves a navigation target string ("settings:connection", "risk", "trade", ...). */
  navigate: (target: string) => void;
  /** Re-reads the account snapshot and the positions at once. */
  refreshAccount: () => Promise<void>;
  /** Re-reads the status record at once. */
  refreshStatus: () => Promise<void>;
  /** Takes the pending focus request when it names this control (each request is taken once). */
  takeFocusRequest: (name: string) => boolean;
}

/**
 * What pages opened with a payload read from the shell: their request slots,
 * back targets and the settings section. Kept apart from ShellApi so pages
 * that do not route need not provide it in tests.
 */
export interface PageRouting {
  /** One slot per page that opens with a payload; a menu choice clears that page's slot. */
  requests: ReadonlySignal<PageRequests>;
  /** Where the trade review, strategy health and strategy pages go back to. */
  backTargets: ReadonlySignal<BackTargets>;
  /** The settings section shown (remembered in "settings-section"). */
  settingsSection: ReadonlySignal<SettingsSection>;
  /** Opens Settings at a section and remembers it. */
  openSettings: (section: SettingsSection) => void;
  /** Shows a page as it is, its request left in place (the page switcher). */
  show: (tab: string) => void;
}
