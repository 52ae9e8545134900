// The status bar's periodic reads: what automation is on and what waits for the
// trader. Every read stands alone: one that fails (often "Command … not found"
// while a subsystem isn't there) marks only its own checks as failed.

import { errorText } from './commandErrors';
import type { DeskAuto, RuleCounts, TrendState } from './statusBar';
import { commandsToCheck, type Check, type StripChecks, type UnknownOrderRow } from './statusBanners';
import { isObject } from './values';

export const STATUS_CHECK_INTERVAL_MS = 30_000;

export interface StatusChecks extends StripChecks {
  auto: Check<DeskAuto>;
  trend: Check<TrendState>;
  rules: Check<RuleCounts>;
}

export const LOADING_CHECKS: StatusChecks = {
  auto: { state: 'loading' },
  trend: { state: 'loading' },
  rules: { state: 'loading' },
  records: { state: 'loading' },
  unknown: { state: 'loading' },
  commands: { state: 'loading' },
  suspended: { state: 'loading' },
};

export type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

const UNEXPECTED = "The app's answer had an unexpected shape.";

function record(answer: unknown): Record<string, unknown> {
  if (!isObject(answer)) throw UNEXPECTED;
  return answer;
}

function list(answer: unknown): unknown[] {
  if (!Array.isArray(answer)) throw UNEXPECTED;
  return answer;
}

export function readDeskAuto(answer: unknown): DeskAuto {
  const desk = record(answer);
  const trader = typeof desk.trader === 'string' && desk.trader.trim() !== '' ? desk.trader.trim() : 'lead';
  return { autoExecute: desk.auto_execute === true, trader };
}

export function readTrend(answer: unknown): TrendState {
  const trend = record(answer);
  const portfolioOn = isObject(trend.portfolio) && trend.portfolio.enabled === true;
  return { enabled: trend.enabled === true, portfolio: portfolioOn };
}

export function readRuleCounts(answer: unknown): RuleCounts {
  let enabled = 0;
  let live = 0;
  for (const rule of list(answer)) {
    if (!isObject(rule) || rule.enabled !== true) continue;
    enabled += 1;
    if (rule.mode === 'live') live += 1;
  }
  return { enabled, live };
}

/** How many rows a listing command answered. */
export function readCount(answer: unknown): number {
  if (typeof answer === 'number' && Number.isFinite(answer) && answer >= 0) return Math.floor(answer);
  return list(answer).length;
}

function settle<T>(read: Promise<unknown>, parse: (answer: unknown) => T): Promise<Check<T>> {
  return read.then(
    (answer) => {
      try {
        return { state: 'ok', value: parse(answer) } as Check<T>;
      } catch (error) {
        return { state: 'failed', error: errorText(error) } as Check<T>;
      }
    },
    (error: unknown) => ({ state: 'failed', error: errorText(error) }) as Check<T>,
  );
}

/**
 * Runs every read at once and hands each result to `apply` as soon as it is in.
 * Resolves when all are in.
 */
export function runStatusChecks(invoke: Invoke, apply: (patch: Partial<StatusChecks>) => void): Promise<void> {
  // A throwing invoke must fail its own check, not the whole pass.
  const call = (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    try {
      return invoke(cmd, args);
    } catch (error) {
      return Promise.reject(error);
    }
  };

  const auto = settle(call('get_desk_settings'), readDeskAuto).then((c) => apply({ auto: c }));
  const trend = settle(call('get_trend_settings'), readTrend).then((c) => apply({ trend: c }));
  const rules = settle(call('rules_list'), readRuleCounts).then((c) => apply({ rules: c }));
  const records = settle(call('identity_conflicts', { all: false }), readCount).then((c) => apply({ records: c }));
  const suspended = settle(call('lifecycle_unseen'), readCount).then((c) => apply({ suspended: c }));

  const unknownRows = settle(call('strategy_unknown_orders'), (a) => list(a) as UnknownOrderRow[]);
  const unresolved = settle(call('unresolved_commands'), (a) =>
    list(a).filter(
      (row): row is { id: string | number } => isObject(row) && (typeof row.id === 'string' || typeof row.id === 'number'),
    ),
  );
  const unknown = unknownRows.then((c) =>
    apply({ unknown: c.state === 'ok' ? { state: 'ok', value: c.value.length } : c }),
  );
  const commands = Promise.all([unresolved, unknownRows]).then(([cmds, orders]) => {
    if (cmds.state !== 'ok') {
      apply({ commands: cmds });
      return;
    }
    // Without the unknown orders there is no unknown chip to double-count with.
    const taken = orders.state === 'ok' ? orders.value : [];
    apply({ commands: { state: 'ok', value: commandsToCheck(cmds.value, taken).length } });
  });

  return Promise.all([auto, trend, rules, records, suspended, unknown, commands]).then(() => undefined);
}
