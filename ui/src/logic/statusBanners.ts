// What the header's status strip and the safety banners under it say, and
// which of them show, from the status record and the periodic checks.

import { countText } from './formatTexts';

export type Tone = 'ok' | 'warn' | 'bad' | 'off' | 'info';

// ---- Status record parts ----

export interface OpenPositionRow {
  ticket: number;
  symbol?: string;
  side?: string;
  lots?: number | null;
}

export interface EmergencyRecord {
  trigger?: string | null;
  phase?: string | null;
  note?: string | null;
  gave_up?: boolean | null;
  remaining?: readonly OpenPositionRow[] | null;
}

export interface ProtectionRecord {
  ticket: number;
  symbol?: string | null;
  side?: string | null;
  state?: string | null;
  stops_error?: string | null;
  source?: string | null;
  sl_price?: number | null;
}

export function unprotectedTrades(protection: readonly ProtectionRecord[] | null | undefined): ProtectionRecord[] {
  return (protection ?? []).filter((p) => p.state === 'unprotected');
}

// ---- Periodic checks ----

export type Check<T> = { state: 'loading' } | { state: 'ok'; value: T } | { state: 'failed'; error: string };

export interface UnknownOrderRow {
  intent?: { command_id?: string | number | null } | null;
}

/** Unresolved commands not already counted as an order with an unknown outcome. */
export function commandsToCheck<T extends { id: string | number }>(
  commands: readonly T[],
  unknownOrders: readonly UnknownOrderRow[],
): T[] {
  const taken = new Set(
    unknownOrders
      .map((o) => o.intent?.command_id)
      .filter((id): id is string | number => id !== null && id !== undefined)
      .map(String),
  );
  return commands.filter((c) => !taken.has(String(c.id)));
}

// ---- Action chips ----

export type ChipTarget = 'trade' | 'history' | 'shadow' | 'lead';

export interface ActionChip {
  key: string;
  tone: Tone;
  text: string;
  tooltip: string;
  opens: ChipTarget;
}

export interface StripChecks {
  commands: Check<number>;
  unknown: Check<number>;
  records: Check<number>;
  suspended: Check<number>;
}

export interface StripInput {
  emergency: EmergencyRecord | null | undefined;
  protection: readonly ProtectionRecord[] | null | undefined;
  checks: StripChecks;
  pendingIdeas: number;
}

const CHECK_CHIPS: readonly {
  key: keyof StripChecks;
  noun: string;
  phrase: string;
  opens: ChipTarget;
  tooltip: string;
  failedName: string;
}[] = [
  {
    key: 'commands',
    noun: 'command',
    phrase: 'to check in MetaTrader',
    opens: 'trade',
    tooltip:
      'Commands MetaTrader took without a reply, or that the app was sending when it stopped (those never went). The app never re-sends them: check each in MetaTrader, then mark it checked on the Trade page (Commands to check).',
    failedName: 'unresolved commands',
  },
  {
    key: 'unknown',
    noun: 'order',
    phrase: 'with an unknown outcome',
    opens: 'trade',
    tooltip:
      'Orders MetaTrader never confirmed: tell the app whether each one filled (Trade → Orders with an unknown outcome). Nothing is re-sent.',
    failedName: 'unknown orders',
  },
  {
    key: 'records',
    noun: 'trade record',
    phrase: 'to check',
    opens: 'history',
    tooltip: "Trade records the app couldn't match for certain: decide them on History → Trade records to check.",
    failedName: 'trade records',
  },
  {
    key: 'suspended',
    noun: 'strategy version',
    phrase: 'suspended automatically',
    opens: 'shadow',
    tooltip:
      'Strategy versions you let the app suspend on a breach of their criteria: new entries stopped, open positions untouched. Open Shadow & deployment to see why and mark it seen.',
    failedName: 'automatic suspensions',
  },
];

export function emergencyChipText(phase: string | null | undefined): string {
  const state =
    phase === 'outcome_unknown' ? 'outcome unknown' : phase === 'partially_closed' ? 'partly done' : 'not verified';
  return `Emergency close ${state}`;
}

/** The chips after the separator, in their order. */
export function actionChips(input: StripInput): ActionChip[] {
  const chips: ActionChip[] = [];
  if (input.emergency) {
    chips.push({
      key: 'emergency',
      tone: 'bad',
      text: emergencyChipText(input.emergency.phase),
      tooltip: `${input.emergency.note ?? ''} New entries wait until it is verified flat or you acknowledge it. Closing always works.`.trimStart(),
      opens: 'trade',
    });
  }
  const unprotected = unprotectedTrades(input.protection).length;
  if (unprotected > 0) {
    chips.push({
      key: 'unprotected',
      tone: 'bad',
      text: `${unprotected} without a stop`,
      tooltip:
        'Filled trades MetaTrader shows without their stop loss. New entries wait until the stop shows, the trade closes or you acknowledge it.',
      opens: 'trade',
    });
  }
  for (const row of CHECK_CHIPS) {
    const check = input.checks[row.key];
    if (check.state === 'ok' && check.value > 0) {
      chips.push({
        key: row.key,
        tone: 'warn',
        text: `${countText(check.value, row.noun)} ${row.phrase}`,
        tooltip: row.tooltip,
        opens: row.opens,
      });
    }
  }
  if (input.pendingIdeas > 0) {
    chips.push({
      key: 'ideas',
      tone: 'info',
      text: `${countText(input.pendingIdeas, 'idea')} waiting`,
      tooltip:
        'Trade ideas waiting for you to approve or decline (Lead). Nothing is placed until you decide, unless you turned auto mode on.',
      opens: 'lead',
    });
  }
  return chips;
}

export interface StripNote {
  tone: Tone;
  text: string;
  tooltip: string;
}

/** The notes after the action chips: checks still loading, checks that failed, or all clear. */
export function stripNotes(input: StripInput): StripNote[] {
  const notes: StripNote[] = [];
  const loading = CHECK_CHIPS.some((c) => input.checks[c.key].state === 'loading');
  const failed = CHECK_CHIPS.filter((c) => input.checks[c.key].state === 'failed').map((c) => c.failedName);
  if (loading) notes.push({ tone: 'off', text: 'Checking…', tooltip: "Reading the app's records…" });
  if (failed.length > 0) {
    notes.push({
      tone: 'warn',
      text: `Couldn't check ${failed.join(' and ')}`,
      tooltip: "These couldn't be read just now; the app tries again in 30 s.",
    });
  }
  if (!loading && failed.length === 0 && actionChips(input).length === 0) {
    notes.push({
      tone: 'ok',
      text: 'Nothing to resolve',
      tooltip:
        'No emergency close, no trade without its stop, no unknown order, no trade record to check and no idea waiting.',
    });
  }
  return notes;
}

// ---- Safety banners ----

export function safetyBannersShown(
  emergency: EmergencyRecord | null | undefined,
  protection: readonly ProtectionRecord[] | null | undefined,
): boolean {
  return !!emergency || unprotectedTrades(protection).length > 0;
}

export interface EmergencyBanner {
  tone: 'warn' | 'bad';
  headline: string;
  note: string;
  explanation: string;
  /** The warning of the acknowledge confirmation, or null when nothing remains open. */
  ackWarning: string | null;
}

export function emergencyBanner(emergency: EmergencyRecord): EmergencyBanner {
  const remaining = emergency.remaining?.length ?? 0;
  let tone: EmergencyBanner['tone'] = 'warn';
  let headline: string;
  if (emergency.phase === 'partially_closed' && emergency.gave_up) {
    tone = 'bad';
    headline = `Couldn't close ${countText(remaining, 'position')}: check MetaTrader`;
  } else if (emergency.phase === 'partially_closed') {
    headline = `Closing trades: ${remaining} still open, retrying`;
  } else if (emergency.phase === 'outcome_unknown' || emergency.phase === 'closing') {
    headline = "Closing trades: MetaTrader hasn't confirmed yet";
  } else {
    headline = 'Closing every open position…';
  }
  const starter = emergency.trigger === 'challenge' ? "Your challenge's auto-flatten" : 'Your daily loss limit';
  return {
    tone,
    headline,
    note: emergency.note ?? '',
    explanation: `${starter} asked the app to close every open position. MetaTrader's reply isn't taken on trust: after each close the app reads MetaTrader's own list of open positions, retries only the ones still open (after 30 s, 60 s and 120 s), and never sends a close again while it doesn't know whether the last one went through. New orders wait until the list shows no open position, or until you acknowledge it here. Closing trades yourself always works.`,
    ackWarning:
      remaining > 0
        ? `MetaTrader's list still shows ${countText(remaining, 'open position')}. Close them in MetaTrader or on the Trade page if you meant to be flat.`
        : null,
  };
}

export function emergencyAckToast(acknowledged: boolean): string {
  return acknowledged
    ? 'Acknowledged: new orders are no longer held by the emergency close.'
    : 'Nothing left to acknowledge.';
}

const APP_TRADE_KINDS: Readonly<Record<string, string>> = {
  auto: 'an auto-mode trade',
  lead_approved: "a trade you approved from the Lead's idea",
  strategy_approved:
    'a trade you approved from a strategy card (the trend desk, the trend portfolio or one of your rules)',
};

export interface UnprotectedBanner {
  ticket: number;
  headline: string;
  text: string;
  /** The app sets the stop again and closes the trade itself. */
  appManaged: boolean;
  /** The text of the "Carry on without a stop" confirmation. */
  carryOnText: string;
}

export function unprotectedBanner(record: ProtectionRecord): UnprotectedBanner {
  const reason = record.stops_error
    ? `MetaTrader couldn't set it after the fill (${record.stops_error})`
    : 'the order asked for a stop, but the trade still has none at your broker';
  const kind = APP_TRADE_KINDS[record.source ?? ''];
  const hasStop = typeof record.sl_price === 'number' && Number.isFinite(record.sl_price) && record.sl_price > 0;
  const appManaged = hasStop && kind !== undefined;
  const tail = appManaged
    ? `. It is ${kind}: the app sets the stop again (up to 3 tries) and closes the trade if it still can't. You can add a stop with Edit SL/TP or close it yourself first; Carry on without a stop stops the automatic close. New orders on this account wait until then.`
    : '. Add a stop with Edit SL/TP on the Trade page, or close the trade. New orders on this account wait until then.';
  const ticket = record.ticket;
  return {
    ticket,
    headline: `Trade #${ticket} ${record.side ?? ''} ${record.symbol ?? ''} has no stop loss`.replace(/ {2,}/g, ' '),
    text: reason + tail,
    appManaged,
    carryOnText:
      `Trade #${ticket} stays open without a stop loss, and new orders are allowed again.` +
      (appManaged ? ' The app no longer sets its stop again or closes it.' : ''),
  };
}

export function unprotectedAckToast(ticket: number, acknowledged: boolean): string {
  return acknowledged ? `Trade #${ticket}: acknowledged. Open trades still marks it.` : 'Nothing left to acknowledge.';
}

// ---- Bulk actions ----

export type BulkAction = 'cancel' | 'flatten';

export interface ReplyRecord {
  status?: string | null;
  kind?: string | null;
  detail?: string | null;
  fields?: Readonly<Record<string, unknown>> | null;
}

/** A reply field as a count: present, non-empty and numeric, else null. */
function countField(fields: ReplyRecord['fields'], key: string): number | null {
  const raw = fields?.[key];
  if (raw === null || raw === undefined) return null;
  const text = String(raw).trim();
  if (text === '') return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

/** The 15-second toast after Cancel pending orders or Flatten positions. */
export function bulkActionToast(action: BulkAction, reply: ReplyRecord): { text: string; ok: boolean } {
  const name = action === 'cancel' ? 'Cancel pending orders' : 'Flatten positions';
  const what = action === 'cancel' ? 'pending order' : 'position';
  const done = action === 'cancel' ? 'cancelled' : 'closed';
  if (reply.status !== 'ok') {
    const why = [reply.kind, reply.detail].filter((p) => p).join(' ');
    return { text: why ? `${name}: ${why}` : `${name}: MetaTrader refused it`, ok: false };
  }
  const count = countField(reply.fields, action === 'cancel' ? 'CANCELLED' : 'CLOSED');
  const errors = countField(reply.fields, 'ERRORS') ?? 0;
  let text =
    count === null
      ? `${name}: sent. MetaTrader didn't report how many it ${done}`
      : `${name}: MetaTrader ${done} ${countText(count, what)}`;
  if (errors > 0) {
    const lastError = reply.fields?.LAST_ERROR;
    const shown = lastError === null || lastError === undefined || String(lastError) === '' ? '?' : String(lastError);
    text += `; ${errors} couldn't be ${done} (error ${shown}). Check ${action === 'cancel' ? 'them' : 'Open trades'} in MetaTrader.`;
  } else {
    text += '. Check Open trades to confirm.';
  }
  return { text, ok: errors === 0 };
}

export function bulkRejectedToast(action: BulkAction, error: string): string {
  return `${action === 'cancel' ? 'Cancel pending orders' : 'Flatten positions'}: ${error}`;
}
