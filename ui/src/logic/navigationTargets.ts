// Turning a navigation target string (menu rows, the core's navigate event,
// the companion, pages) into what the shell should do. Pure: the shell carries
// the action out.

import { NAV_ENTRIES, isSettingsSection, type NavEntry, type SettingsSection } from './navTable';

export type PageEventName =
  | 'open-trade-review'
  | 'open-my-strategies'
  | 'open-strategy-page'
  | 'open-strategy-health'
  | 'open-trading-day'
  | 'open-research'
  | 'open-setup-radar';

export type NavAction =
  | { kind: 'settings'; section: SettingsSection }
  | { kind: 'help'; section: string }
  /** Raise the in-page event `name` with `detail` (null means "none"). */
  | { kind: 'event'; name: PageEventName; detail: number | string | null }
  | {
      kind: 'show';
      tab: string;
      /** Scroll smoothly to this element id after `delayMs`. */
      scroll?: { elementId: string; delayMs: number };
      /** Record this focus request before showing the page. */
      focus?: string;
    };

export const RISK_SCROLL_DELAY_MS = 150;

/** A positive whole number written in plain digits, else null. */
export function positiveId(text: string): number | null {
  if (!/^\d+$/.test(text)) return null;
  const value = Number(text);
  return value > 0 && Number.isSafeInteger(value) ? value : null;
}

const DATE_SHAPE = /^\d{4}-\d{2}-\d{2}$/;

function afterPrefix(target: string, prefix: string): string | null {
  return target.startsWith(prefix) ? target.slice(prefix.length) : null;
}

/**
 * What a target string asks for, or null when it names nothing.
 * `rows` is the menu table (rows whose `tab` matches a bare page name).
 */
export function resolveTarget(target: string, rows: readonly NavEntry[] = NAV_ENTRIES): NavAction | null {
  return resolve(target, rows, new Set());
}

function resolve(target: string, rows: readonly NavEntry[], seen: Set<string>): NavAction | null {
  let rest: string | null;

  if ((rest = afterPrefix(target, 'settings:')) !== null) {
    return isSettingsSection(rest) ? { kind: 'settings', section: rest } : null;
  }
  if ((rest = afterPrefix(target, 'help:')) !== null) {
    return { kind: 'help', section: rest };
  }
  if ((rest = afterPrefix(target, 'review:')) !== null) {
    // A review only renders with a trade id, so a target without one opens nothing.
    const id = positiveId(rest);
    return id === null ? null : { kind: 'event', name: 'open-trade-review', detail: id };
  }
  if ((rest = afterPrefix(target, 'strategies:')) !== null) {
    return { kind: 'event', name: 'open-my-strategies', detail: positiveId(rest) };
  }
  if ((rest = afterPrefix(target, 'strategy:')) !== null) {
    return rest === '' ? null : { kind: 'event', name: 'open-strategy-page', detail: rest };
  }
  if ((rest = afterPrefix(target, 'health:')) !== null) {
    return { kind: 'event', name: 'open-strategy-health', detail: positiveId(rest) };
  }
  if ((rest = afterPrefix(target, 'day:')) !== null) {
    return { kind: 'event', name: 'open-trading-day', detail: DATE_SHAPE.test(rest) ? rest : null };
  }
  if ((rest = afterPrefix(target, 'research:')) !== null) {
    return { kind: 'event', name: 'open-research', detail: rest.trim() === '' ? null : rest };
  }
  if (target === 'research-briefs') {
    return { kind: 'event', name: 'open-research', detail: '#briefs' };
  }
  if ((rest = afterPrefix(target, 'radar:')) !== null) {
    return { kind: 'event', name: 'open-setup-radar', detail: positiveId(rest) };
  }
  if (target === 'risk') {
    return { kind: 'show', tab: 'trade', scroll: { elementId: 'risk-limits', delayMs: RISK_SCROLL_DELAY_MS } };
  }
  if (target === 'calendar-settings') return { kind: 'show', tab: 'news', focus: 'calendar-settings' };
  if (target === 'lead-settings') return { kind: 'show', tab: 'lead', focus: 'lead-settings' };

  if (rows.some((row) => row.tab === target && row.target === undefined)) {
    return { kind: 'show', tab: target };
  }
  const routed = rows.find((row) => row.tab === target && row.target !== undefined);
  // A row whose target leads back to a page already tried would loop forever.
  if (routed?.target === undefined || seen.has(target)) return null;
  seen.add(target);
  return resolve(routed.target, rows, seen);
}

/** What choosing a menu row does: resolve its target, or show its page. */
export function rowAction(row: NavEntry, rows: readonly NavEntry[] = NAV_ENTRIES): NavAction | null {
  return row.target === undefined ? { kind: 'show', tab: row.tab } : resolveTarget(row.target, rows);
}

/**
 * Whether a row is drawn as selected: it shows the current page and either has
 * no target or no target-less row shows that page (so on Trade, "Trade" is lit,
 * not "Daily risk budget").
 */
export function isRowSelected(row: NavEntry, currentTab: string, rows: readonly NavEntry[] = NAV_ENTRIES): boolean {
  if (row.tab !== currentTab) return false;
  if (row.target === undefined) return true;
  return !rows.some((other) => other.tab === currentTab && other.target === undefined);
}
