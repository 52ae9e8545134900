// Scoring and ordering of the quick search dialog ("Find a page or a guide").
// Everything is searched on this computer: the menu table, the strategy-page
// index and the help content.

import { NAV_ENTRIES, type NavEntry } from './navTable';
import { rowAction, type NavAction } from './navigationTargets';

export interface SearchField {
  text: string;
  weight: number;
}

export interface StrategyEntry {
  key: string;
  name: string;
  /** The strategy kind's name, e.g. "Rule". */
  kindName: string;
  /** The strategy kind's icon. */
  kindIcon: string;
  detail: string;
}

export type HelpEntry =
  | { kind: 'section'; section: string; title: string; summary: string }
  | { kind: 'item'; section: string; sectionTitle: string; index: number; heading: string; text: string };

export interface Scored<T> {
  entry: T;
  score: number;
}

export interface QuickSearchResults {
  rows: Scored<NavEntry>[];
  strategies: Scored<StrategyEntry>[];
  help: Scored<HelpEntry>[];
}

export const MAX_ROWS = 8;
export const MAX_STRATEGIES = 6;
export const MAX_HELP = 10;
export const HELP_SCROLL_DELAY_MS = 300;

/** The query's words: lower-cased and split on white space. */
export function queryWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter((word) => word !== '');
}

/**
 * Each word takes the highest weight among the fields that contain it; a word
 * found in none makes the score 0; otherwise the words' weights are summed.
 */
export function scoreFields(words: readonly string[], fields: readonly SearchField[]): number {
  const lowered = fields.map((field) => ({ text: field.text.toLowerCase(), weight: field.weight }));
  let total = 0;
  for (const word of words) {
    let best = 0;
    for (const field of lowered) {
      if (field.weight > best && field.text.includes(word)) best = field.weight;
    }
    if (best === 0) return 0;
    total += best;
  }
  return total;
}

function withBonus(base: number, bonus: number, earned: boolean): number {
  return base > 0 && earned ? base + bonus : base;
}

export function scoreRow(row: NavEntry, words: readonly string[], whole: string): number {
  const base = scoreFields(words, [
    { text: row.label, weight: 10 },
    { text: row.keywords.join(' '), weight: 6 },
    { text: row.group, weight: 3 },
    { text: row.hint, weight: 2 },
  ]);
  return withBonus(base, 8, row.label.toLowerCase().startsWith(whole));
}

export function scoreStrategy(strategy: StrategyEntry, words: readonly string[], whole: string): number {
  const base = scoreFields(words, [
    { text: strategy.name, weight: 10 },
    { text: `${strategy.kindName} strategy page`, weight: 4 },
    { text: strategy.detail, weight: 2 },
  ]);
  return withBonus(base, 8, strategy.name.toLowerCase().startsWith(whole));
}

export function scoreHelp(entry: HelpEntry, words: readonly string[], whole: string): number {
  if (entry.kind === 'section') {
    const base = scoreFields(words, [
      { text: entry.title, weight: 4 },
      { text: entry.summary, weight: 1 },
    ]);
    return withBonus(base, 3, entry.title.toLowerCase().startsWith(whole));
  }
  const base = scoreFields(words, [
    { text: entry.heading, weight: 5 },
    { text: entry.sectionTitle, weight: 2 },
    { text: entry.text, weight: 1 },
  ]);
  return withBonus(base, 4, entry.heading.toLowerCase().includes(whole));
}

/** Entries scoring above 0, best first (ties keep table order), at most `limit`. */
function best<T>(entries: readonly T[], score: (entry: T) => number, limit: number): Scored<T>[] {
  return entries
    .map((entry) => ({ entry, score: score(entry) }))
    .filter((scored) => scored.score > 0)
    .sort((a, b) => b.score - a.score)
    .slice(0, limit);
}

export function quickSearch(
  query: string,
  strategies: readonly StrategyEntry[],
  help: readonly HelpEntry[],
  rows: readonly NavEntry[] = NAV_ENTRIES,
): QuickSearchResults {
  const words = queryWords(query);
  if (words.length === 0) {
    return { rows: rows.map((entry) => ({ entry, score: 0 })), strategies: [], help: [] };
  }
  const whole = query.trim().toLowerCase();
  return {
    rows: best(rows, (row) => scoreRow(row, words, whole), MAX_ROWS),
    strategies: best(strategies, (strategy) => scoreStrategy(strategy, words, whole), MAX_STRATEGIES),
    help: best(help, (entry) => scoreHelp(entry, words, whole), MAX_HELP),
  };
}

export type QuickSearchResult =
  | { kind: 'row'; row: NavEntry }
  | { kind: 'strategy'; strategy: StrategyEntry }
  | { kind: 'help'; help: HelpEntry };

/** The results in the order shown (pages, strategies, help): what the arrow keys walk. */
export function flattenResults(results: QuickSearchResults): QuickSearchResult[] {
  return [
    ...results.rows.map(({ entry }) => ({ kind: 'row', row: entry }) as const),
    ...results.strategies.map(({ entry }) => ({ kind: 'strategy', strategy: entry }) as const),
    ...results.help.map(({ entry }) => ({ kind: 'help', help: entry }) as const),
  ];
}

/** The selection after an arrow key, kept within the list. */
export function moveSelection(index: number, step: number, count: number): number {
  if (count <= 0) return 0;
  return Math.min(count - 1, Math.max(0, index + step));
}

export interface ResultLines {
  icon: string;
  title: string;
  subtitle: string;
}

export function resultLines(result: QuickSearchResult): ResultLines {
  switch (result.kind) {
    case 'row':
      return { icon: result.row.icon, title: result.row.label, subtitle: `${result.row.group} · ${result.row.hint}` };
    case 'strategy':
      return {
        icon: result.strategy.kindIcon,
        title: result.strategy.name,
        subtitle: `Strategy page · ${result.strategy.detail}`,
      };
    case 'help':
      return result.help.kind === 'section'
        ? { icon: '❓', title: result.help.title, subtitle: 'Help guide' }
        : { icon: '❓', title: result.help.heading, subtitle: `Help · ${result.help.sectionTitle}` };
  }
}

export type OpenResult =
  | { kind: 'nav'; action: NavAction | null }
  | { kind: 'strategy-page'; key: string }
  /** Open Help at `section`; for an item, scroll to `anchor` after `delayMs`. */
  | { kind: 'help'; section: string; scroll?: { anchor: string; delayMs: number } };

export function openResult(result: QuickSearchResult, rows: readonly NavEntry[] = NAV_ENTRIES): OpenResult {
  switch (result.kind) {
    case 'row':
      return { kind: 'nav', action: rowAction(result.row, rows) };
    case 'strategy':
      return { kind: 'strategy-page', key: result.strategy.key };
    case 'help': {
      const help = result.help;
      if (help.kind === 'section') return { kind: 'help', section: help.section };
      return {
        kind: 'help',
        section: help.section,
        scroll: { anchor: `guide-${help.section}-${help.index}`, delayMs: HELP_SCROLL_DELAY_MS },
      };
    }
  }
}

export interface ShortcutKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** Ctrl+K (Cmd+K on a Mac) opens quick search; not with Alt or Shift. */
export function isQuickSearchShortcut(event: ShortcutKey, isMac: boolean): boolean {
  if (event.altKey || event.shiftKey) return false;
  if (!(isMac ? event.metaKey : event.ctrlKey)) return false;
  return event.key.toLowerCase() === 'k';
}

export function quickSearchShortcutLabel(isMac: boolean): string {
  return isMac ? 'Cmd+K' : 'Ctrl+K';
}

export const QUICK_SEARCH_TEXTS = {
  title: '🔍 Find a page or a guide',
  placeholder: 'Type a page, a strategy or a question, e.g. risk, journal, pending orders',
  hint: '↑ ↓ to choose, Enter to open. Searches on this computer only.',
  headers: { rows: 'Pages', strategies: 'Strategies', help: 'Help' },
  emptyTitle: 'Nothing found',
  emptyHint: 'Try another word, for example "risk", "journal" or "backtest". Help also has its own search.',
} as const;
