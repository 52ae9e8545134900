import { describe, expect, it } from 'vitest';
import { LOADING_CHECKS, runStatusChecks, type Invoke, type StatusChecks } from './statusBarChecks';

async function run(answers: Record<string, unknown>): Promise<{ checks: StatusChecks; calls: [string, unknown][] }> {
  const calls: [string, unknown][] = [];
  const invoke: Invoke = (cmd, args) => {
    calls.push([cmd, args]);
    if (!(cmd in answers)) return Promise.reject(`Command ${cmd} not found`);
    const answer = answers[cmd];
    return answer instanceof Error ? Promise.reject(answer.message) : Promise.resolve(answer);
  };
  let checks = LOADING_CHECKS;
  await runStatusChecks(invoke, (patch) => {
    checks = { ...checks, ...patch };
  });
  return { checks, calls };
}

describe('status bar checks', () => {
  it('reads everything at once and counts each list', async () => {
    const { checks, calls } = await run({
      get_desk_settings: { auto_execute: true },
      get_trend_settings: { enabled: true, portfolio: { enabled: true } },
      rules_list: [
        { enabled: true, mode: 'live' },
        { enabled: true, mode: 'paper' },
        { enabled: false, mode: 'live' },
      ],
      identity_conflicts: [{ id: 1 }, { id: 2 }],
      strategy_unknown_orders: [{ intent: { command_id: 'c2' } }],
      unresolved_commands: [{ id: 'c1' }, { id: 'c2' }, { id: 'c3' }],
      lifecycle_unseen: [],
    });
    expect(calls).toContainEqual(['identity_conflicts', { all: false }]);
    expect(calls).toHaveLength(7);
    expect(checks).toEqual({
      // The desk settings leave out who trades: the lead does.
      auto: { state: 'ok', value: { autoExecute: true, trader: 'lead' } },
      trend: { state: 'ok', value: { enabled: true, portfolio: true } },
      rules: { state: 'ok', value: { enabled: 2, live: 1 } },
      records: { state: 'ok', value: 2 },
      unknown: { state: 'ok', value: 1 },
      // c2 belongs to the unknown-outcome order and is counted only there.
      commands: { state: 'ok', value: 2 },
      suspended: { state: 'ok', value: 0 },
    });
  });

  it('fails each check on its own when commands are missing or answer oddly', async () => {
    const { checks } = await run({
      get_desk_settings: { auto_execute: false, trader: 'both' },
      unresolved_commands: [{ id: 'c1' }, { id: 'c2' }],
      rules_list: { not: 'a list' },
    });
    expect(checks.auto).toEqual({ state: 'ok', value: { autoExecute: false, trader: 'both' } });
    expect(checks.trend).toEqual({ state: 'failed', error: 'Command get_trend_settings not found' });
    expect(checks.rules.state).toBe('failed');
    expect(checks.unknown.state).toBe('failed');
    expect(checks.records.state).toBe('failed');
    expect(checks.suspended.state).toBe('failed');
    // Without the unknown orders nothing is shown twice, so every command counts.
    expect(checks.commands).toEqual({ state: 'ok', value: 2 });
  });

  it('survives an invoke that throws instead of rejecting', async () => {
    let checks = LOADING_CHECKS;
    await runStatusChecks(
      () => {
        throw new Error('closed');
      },
      (patch) => {
        checks = { ...checks, ...patch };
      },
    );
    expect(Object.values(checks).every((c) => c.state === 'failed')).toBe(true);
  });
});
