// The notices above the Trade page's cards: the EA that needs an update, and
// what is said while MetaTrader is not connected.

import type { SetupStatus } from './connectionDiagnosis';
import { compareVersions, eaUpdateErrorToast, eaUpdateOutcomeToast, type ToastText } from './eaUpdateOffer';
import { countText } from './formatTexts';

export interface EaStatusPart {
  bundled_ea_version?: string | null;
  ea_refused?: { outdated?: boolean | null } | null;
  ea_instances?: readonly { active?: boolean | null; version?: string | null }[] | null;
}

export interface EaUpdateNeed {
  /** The running version, or "an older version" when only a refusal tells. */
  running: string;
  wanted: string;
}

export function eaUpdateNeed(status: EaStatusPart | null | undefined): EaUpdateNeed | null {
  const wanted = status?.bundled_ea_version?.trim();
  if (!status || !wanted) return null;
  if (status.ea_refused?.outdated) return { running: 'an older version', wanted };
  const instances = [...(status.ea_instances ?? [])].sort((a, b) => Number(!!b.active) - Number(!!a.active));
  const old = instances.find((i) => {
    const v = i.version?.trim();
    return !!v && compareVersions(v, wanted) < 0;
  });
  return old ? { running: old.version!.trim(), wanted } : null;
}

export function eaUpdateText(need: EaUpdateNeed): string {
  const v = /^\d/.test(need.running) ? 'v' : '';
  return `MetaTrader runs Corvale EA ${v}${need.running}; this version of the app needs v${need.wanted}.`;
}

export interface EaUpdateRow {
  name?: string | null;
  ok?: boolean | null;
  note?: string | null;
  needs_restart?: boolean | null;
}

export interface Outcome {
  text: string;
  ok: boolean;
  durationMs: number;
}

// The notice reads the same outcome toasts as the update offered at start-up.
const asOutcome = ({ text, success, durationMs }: ToastText): Outcome => ({ text, ok: success, durationMs });

export function eaUpdateOutcome(rows: readonly EaUpdateRow[] | null | undefined): Outcome {
  return asOutcome(eaUpdateOutcomeToast(rows));
}

export function eaUpdateFailed(error: string): Outcome {
  return asOutcome(eaUpdateErrorToast(error));
}

// ---- While offline ----

export function positionsLeftText(openCount: number): string {
  return `MetaTrader is not connected: only the stops and targets already on the broker's server protect your ${countText(openCount, 'open trade')} right now. The app cannot close or move anything until the connection is back.`;
}

/** Whether MetaTrader was set up once (seen before, or a terminal reports the EA), as opposed to never connected. */
export function connectedBefore(
  status: { last_seen_ms_ago?: number | null } | null | undefined,
  setup: SetupStatus | null | undefined,
): boolean {
  if (status?.last_seen_ms_ago !== null && status?.last_seen_ms_ago !== undefined) return true;
  return (setup?.terminals ?? []).some(
    (t) => !!t.ea_removed || (t.blocked_url !== null && t.blocked_url !== undefined),
  );
}
