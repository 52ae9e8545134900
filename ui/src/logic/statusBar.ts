// What the header's first row and the first chips of the status strip say:
// connection, challenge, account kind, server, automation and data age, and
// when the bulk safety buttons can be pressed.

import { countText, moneyText } from './formatTexts';
import type { Check, Tone } from './statusBanners';
import { isOpenPosition, isPendingOrder, type PositionRow } from './tradePagePositions';
import { isFiniteNumber } from './values';

export interface Chip {
  tone: Tone;
  text: string;
  tooltip: string;
}

// ---- Connection ----

export interface EaInstanceLike {
  active?: boolean | null;
  platform?: string | null;
}

/** "MT4" or "MT5" for the active EA instance, else null. */
export function activePlatform(instances: readonly EaInstanceLike[] | null | undefined): string | null {
  const active = (instances ?? []).find((i) => i.active === true);
  const platform = (active?.platform ?? '').trim().toUpperCase();
  return platform === 'MT4' || platform === 'MT5' ? platform : null;
}

export function connectionPill(
  online: boolean,
  account: string | null | undefined,
  platform: string | null,
): { on: boolean; text: string; tooltip: string } {
  let text = online ? 'MetaTrader connected' : 'MetaTrader offline';
  const named = (account ?? '').toString().trim();
  if (named) text += ` · #${named}`;
  if (online && platform) text += ` · ${platform}`;
  const product = platform === 'MT4' ? 'MetaTrader 4' : platform === 'MT5' ? 'MetaTrader 5' : 'MetaTrader';
  return {
    on: online,
    text,
    tooltip: online
      ? `The app is linked to ${product} (through the Corvale EA on a chart)`
      : "The app can't see MetaTrader. Open Settings → Connection to set it up.",
  };
}

// ---- Challenge ----

export interface ChallengeLike {
  name?: string | null;
  status?: string | null;
  phase?: number | null;
  target_pct?: number | null;
  profit?: number | null;
  start_balance?: number | null;
  effective_daily_room?: number | null;
  blocked?: string | boolean | null;
  reason?: string | null;
}

export function challengePill(c: ChallengeLike): { on: boolean; text: string; tooltip: string } {
  const hasTarget = isFiniteNumber(c.target_pct);
  const parts: string[] = [];
  parts.push(`${c.name ?? ''}${hasTarget && isFiniteNumber(c.phase) ? ` P${c.phase}` : ''}`);
  if (c.status === 'failed' || c.status === 'passed') {
    parts.push(c.status);
  } else {
    let progress = '–';
    if (isFiniteNumber(c.profit) && isFiniteNumber(c.start_balance) && c.start_balance > 0) {
      const pct = (c.profit / c.start_balance) * 100;
      // A change that rounds to nothing reads "0.0%", without a sign.
      const shown = Number(pct.toFixed(1)) === 0 ? '0.0' : pct.toFixed(1);
      progress = `${pct > 0 && shown !== '0.0' ? '+' : ''}${shown}%`;
    }
    if (hasTarget) progress += ` / ${c.target_pct}%`;
    parts.push(progress);
  }
  if (c.status === 'active' && isFiniteNumber(c.effective_daily_room)) {
    parts.push(`${moneyText(Math.max(0, c.effective_daily_room))} left today`);
  }
  const blockedReason =
    typeof c.blocked === 'string' && c.blocked.trim() !== '' ? c.blocked : c.blocked === true ? (c.reason ?? '') : null;
  return {
    on: c.status !== 'failed' && blockedReason === null,
    text: `◎ ${parts.join(' · ')}`,
    tooltip:
      blockedReason !== null
        ? `Challenge: new orders blocked (${blockedReason}). Open the Challenge page.`
        : 'Prop-firm challenge: open the tracker',
  };
}

// ---- Account kind and server ----

export type AccountKind = 'demo' | 'live' | 'contest' | 'unknown';

const KINDS: Readonly<Record<string, { kind: AccountKind; label: string; why: string }>> = {
  DEMO: { kind: 'demo', label: 'Demo', why: 'MetaTrader reports a demo account: practice money.' },
  REAL: { kind: 'live', label: 'Live', why: 'MetaTrader reports a real account: real money.' },
  CONTEST: { kind: 'contest', label: 'Contest', why: 'MetaTrader reports a contest account.' },
};

export interface AccountFieldsLike {
  fields?: Readonly<Record<string, unknown>> | null;
}

function fieldText(snapshot: AccountFieldsLike | null | undefined, key: string): string {
  const raw = snapshot?.fields?.[key];
  return raw === null || raw === undefined ? '' : String(raw).trim();
}

export function accountKind(snapshot: AccountFieldsLike | null | undefined): {
  kind: AccountKind;
  label: string;
  why: string;
} {
  if (!snapshot) return { kind: 'unknown', label: 'Unknown', why: 'No account reply from MetaTrader yet.' };
  return (
    KINDS[fieldText(snapshot, 'TRADE_MODE').toUpperCase()] ?? {
      kind: 'unknown',
      label: 'Unknown',
      why: "MetaTrader didn't say whether this is a demo or a live account (MetaTrader 4 doesn't report it). Check the account type in MetaTrader.",
    }
  );
}

export function accountKindChip(snapshot: AccountFieldsLike | null | undefined): Chip {
  const { kind, label, why } = accountKind(snapshot);
  return {
    tone: kind === 'live' ? 'warn' : kind === 'unknown' ? 'off' : 'ok',
    text: kind === 'unknown' ? 'Demo or live: unknown' : `${label} account`,
    tooltip: why,
  };
}

export function serverChip(snapshot: AccountFieldsLike | null | undefined): Chip {
  const server = fieldText(snapshot, 'SERVER');
  return server
    ? { tone: 'info', text: `Server: ${server}`, tooltip: 'The broker server MetaTrader is logged in to.' }
    : { tone: 'off', text: 'Server: unknown', tooltip: "MetaTrader hasn't reported its server yet." };
}

// ---- Automation ----

export interface DeskAuto {
  autoExecute: boolean;
  /** Who drives auto mode: "lead", "rules" or "both". */
  trader: string;
}

export interface RuleCounts {
  enabled: number;
  live: number;
}

export interface TrendState {
  enabled: boolean;
  portfolio: boolean;
}

export interface AutomationChecks {
  auto: Check<DeskAuto>;
  rules: Check<RuleCounts>;
  trend: Check<TrendState>;
}

function partText<T>(name: string, check: Check<T>, known: (value: T) => string): string {
  if (check.state === 'loading') return `${name} …`;
  if (check.state === 'failed') return `${name} ?`;
  return known(check.value);
}

export function automationSummary(checks: AutomationChecks): Chip {
  const { auto, rules, trend } = checks;
  // Auto mode driven by the lead alone leaves the rules idle.
  const rulesIdle = auto.state === 'ok' && auto.value.trader === 'lead';
  const effectiveRules = (counts: RuleCounts): RuleCounts => (rulesIdle ? { enabled: 0, live: 0 } : counts);

  const text = [
    partText('Auto mode', auto, (v) => (v.autoExecute ? 'Auto mode on' : 'Auto mode off')),
    partText('Rules', rules, (v) => {
      const { enabled, live } = effectiveRules(v);
      if (enabled === 0) return 'Rules off';
      return `${countText(enabled, 'rule')} on${live > 0 ? ` (${live} live)` : ''}`;
    }),
    partText('Trend desk', trend, (v) =>
      v.enabled ? (v.portfolio ? 'Trend desk on (portfolio mode)' : 'Trend desk on') : 'Trend desk off',
    ),
  ].join(' · ');

  const failed = auto.state === 'failed' || rules.state === 'failed' || trend.state === 'failed';
  const active =
    (auto.state === 'ok' && auto.value.autoExecute) ||
    (trend.state === 'ok' && trend.value.enabled) ||
    (rules.state === 'ok' && effectiveRules(rules.value).enabled > 0);
  const why = failed
    ? "Part of this couldn't be read just now (shown as ?); the app tries again in 30 s."
    : 'Auto mode, your rules and the trend desk can find or place trades without you pressing a button, each as you set it on the Lead page. Every order still goes through your risk limits.';
  return {
    tone: failed ? 'warn' : active ? 'info' : 'off',
    text,
    tooltip: `${why} Open Lead & automation to change it.`,
  };
}

// ---- Data age ----

/** "{s} s", "{m} min" or "{h} h" for an age in whole seconds. */
export function ageText(seconds: number): string {
  if (seconds < 60) return `${seconds} s`;
  if (seconds < 3600) return `${Math.round(seconds / 60)} min`;
  return `${Math.round(seconds / 3600)} h`;
}

export function dataAgeChip(asOfMs: number | null | undefined, nowMs: number, online: boolean): Chip {
  const tail = ' Open Data quality to see how current every source is.';
  if (asOfMs === null || asOfMs === undefined || !Number.isFinite(asOfMs)) {
    const why = online
      ? 'Waiting for the first account and positions read.'
      : "MetaTrader isn't connected, so nothing has been read yet.";
    return { tone: 'off', text: 'No data yet', tooltip: why + tail };
  }
  const seconds = Math.max(0, Math.floor((nowMs - asOfMs) / 1000));
  const text = `Data ${ageText(seconds)} old`;
  if (!online) {
    return {
      tone: 'bad',
      text,
      tooltip: "MetaTrader isn't connected: balances and open trades shown are from the last read." + tail,
    };
  }
  if (seconds > 15) {
    return {
      tone: 'warn',
      text,
      tooltip: 'The last account and positions read is older than usual (the app reads every 3 s).' + tail,
    };
  }
  return { tone: 'ok', text, tooltip: 'Account and open trades were read from MetaTrader moments ago.' + tail };
}

// ---- Safety buttons ----

/** Open positions and pending orders in the last list. */
export function openAndPending(rows: readonly PositionRow[] | null | undefined): { open: number; pending: number } {
  const list = rows ?? [];
  return { open: list.filter(isOpenPosition).length, pending: list.filter(isPendingOrder).length };
}

export interface BulkButtonInput {
  online: boolean;
  /** Pending orders (cancel) or open positions (flatten) in the last list. */
  count: number;
  /** A bulk action is running. */
  busy: boolean;
}

export function bulkButtonState(action: 'cancel' | 'flatten', input: BulkButtonInput): { disabled: boolean; tooltip: string } {
  if (!input.online) return { disabled: true, tooltip: "MetaTrader isn't connected." };
  if (input.count === 0) {
    return {
      disabled: true,
      tooltip: action === 'cancel' ? 'No pending orders in the last list.' : 'No open positions in the last list.',
    };
  }
  return {
    disabled: input.busy,
    tooltip:
      action === 'cancel'
        ? "Delete every pending order (limit and stop orders that haven't filled) on this account. Open positions aren't touched."
        : 'Close every open position on this account now, at the market price (asks first).',
  };
}

export function bulkConfirmation(action: 'cancel' | 'flatten', count: number): { title: string; okText: string; text: string } {
  return action === 'cancel'
    ? {
        title: 'Cancel all pending orders?',
        okText: 'Cancel pending orders',
        text: `Every pending order on this account (limit and stop orders that haven't filled, ${count} in the last list) is deleted in MetaTrader, including ones you or another EA placed outside the app. Open positions aren't touched.`,
      }
    : {
        title: 'Flatten: close ALL open positions?',
        okText: 'Close all positions',
        text: `Every open position on this account (${count} in the last list) is closed now at the market price, including trades placed outside the app. Pending orders aren't touched: use Cancel pending orders for those. New entries are not halted by this.`,
      };
}

export function errorCountText(n: number): string {
  return `⚠ ${countText(n, 'new error')}`;
}
