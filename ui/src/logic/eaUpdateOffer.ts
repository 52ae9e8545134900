// Offering to update the Corvale EA in MetaTrader once per program version,
// when a terminal runs an older EA than the one this program ships.

import { isObject } from './values';

export interface ToastText {
  text: string;
  success: boolean;
  durationMs: number;
}

export interface SetupTerminal {
  name?: string | null;
  running?: boolean | null;
  ea_installed?: boolean | null;
  ea_version?: string | null;
  ea_compiled?: boolean | null;
}

export interface EaUpdateOffer {
  wanted: string;
  title: string;
  text: string;
  okText: string;
}

/** Compares dot-separated versions number by number; missing or unreadable parts count 0. */
export function compareVersions(a: string, b: string): number {
  const parts = (v: string) => v.trim().split('.').map((part) => {
    const n = Number.parseInt(part, 10);
    return Number.isFinite(n) ? n : 0;
  });
  const left = parts(a);
  const right = parts(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const diff = (left[i] ?? 0) - (right[i] ?? 0);
    if (diff !== 0) return diff < 0 ? -1 : 1;
  }
  return 0;
}

/** Terminals with the EA installed whose EA is older than `wanted` (no version counts as older) or not compiled. */
export function outdatedTerminals(terminals: readonly SetupTerminal[], wanted: string): SetupTerminal[] {
  return terminals.filter((terminal) => {
    // The update only touches terminals that have the EA at all.
    if (terminal.ea_installed === false) return false;
    const installed = terminal.ea_version;
    const older = !installed || compareVersions(installed, wanted) < 0;
    return older || terminal.ea_compiled === false;
  });
}

/** The question to ask for a `setup_status` answer, or null when every terminal is current. */
export function eaUpdateOffer(programVersion: string, setupStatus: unknown): EaUpdateOffer | null {
  if (!isObject(setupStatus)) return null;
  const wanted = setupStatus.bundled_ea_version;
  if (typeof wanted !== 'string' || wanted.trim() === '') return null;
  const terminals = Array.isArray(setupStatus.terminals) ? setupStatus.terminals.filter(isObject) : [];
  const outdated = outdatedTerminals(terminals as SetupTerminal[], wanted);
  if (outdated.length === 0) return null;

  const names = outdated
    .map((terminal) => `${terminal.name ?? ''} (v${terminal.ea_version ? terminal.ea_version : '?'})`)
    .join(', ');
  const verb = outdated.length === 1 ? 'has' : 'have';
  const running = outdated.some((terminal) => terminal.running === true);
  const restart = running ? ', then restarts MetaTrader so the chart runs it' : '';
  return {
    wanted,
    title: 'Update the EA in MetaTrader?',
    text:
      `Kestrow Vostrel ${programVersion} needs Corvale EA v${wanted}; ${names} ${verb} an older one. ` +
      `The app installs the new EA${restart}. Open positions and their stops stay in MetaTrader.`,
    okText: running ? 'Update and restart MetaTrader' : 'Update the EA',
  };
}

export const EA_DECLINED_TOAST: ToastText = {
  text: "The EA was not updated. Features that need the new EA won't work until it is; the notice at the top of the page stays until then.",
  success: false,
  durationMs: 12_000,
};

export function eaUpdatingToast(wanted: string): ToastText {
  return { text: `Updating the Corvale EA to v${wanted}…`, success: true, durationMs: 8_000 };
}

/** The toast for the `update_eas` answer (one row per terminal: name, ok, needs_restart, note). */
export function eaUpdateOutcomeToast(answer: unknown): ToastText {
  const rows = Array.isArray(answer) ? answer.filter(isObject) : [];
  if (rows.length === 0) {
    return {
      text: 'Every MetaTrader found already has the EA this version needs. If the notice stays, restart MetaTrader yourself, or remove Corvale from the chart and attach it again.',
      success: true,
      durationMs: 8_000,
    };
  }
  const text = rows.map((row) => `${String(row.name ?? '')}: ${String(row.note ?? '')}`).join(' ');
  const success = rows.every((row) => row.ok === true && row.needs_restart !== true);
  return { text, success, durationMs: success ? 8_000 : 20_000 };
}

export function eaUpdateErrorToast(error: string): ToastText {
  return { text: `The EA could not be updated: ${error}`, success: false, durationMs: 20_000 };
}
