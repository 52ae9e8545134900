// Reading and writing the shell's values in the page's local storage. A read
// never fails: a missing or malformed value gives the default. A write that
// the storage refuses (full, turned off) is ignored.

import { NAV_ENTRIES, NAV_GROUPS, isSettingsSection, type NavGroupName, type SettingsSection } from './navTable';

export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The window's local storage, or null where the browser refuses it. */
export function pageStorage(): KeyValueStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export const STORAGE_KEYS = {
  theme: 'vostrel-app.theme',
  errorsSeen: 'vostrel-app.errors-seen',
  settingsSection: 'settings-section',
  pinnedRows: 'nav-favourites',
  foldedGroups: 'nav-folded',
  eaUpdateOfferedFor: 'ea-update-offered-for',
} as const;

export const THEME_IDS = ['dark', 'midnight', 'graphite', 'emerald', 'light'] as const;
export type ThemeId = (typeof THEME_IDS)[number];
export const DEFAULT_THEME: ThemeId = 'dark';

/** The stored text, or null when missing or the storage cannot be read. */
export function readText(storage: KeyValueStorage | null | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores the text; a storage that refuses it is ignored. */
export function writeText(storage: KeyValueStorage | null | undefined, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // Storage full or turned off: the value is simply not remembered.
  }
}

/** The stored JSON value, or undefined when missing or not JSON. */
export function readJson(storage: KeyValueStorage | null | undefined, key: string): unknown {
  const text = readText(storage, key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** The distinct texts of a stored array that `keep` accepts, in stored order. */
export function readTextList(
  storage: KeyValueStorage | null | undefined,
  key: string,
  keep: (value: string) => boolean,
): string[] {
  const value = readJson(storage, key);
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const item of value) {
    if (typeof item === 'string' && keep(item) && !out.includes(item)) out.push(item);
  }
  return out;
}

export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === 'string' && (THEME_IDS as readonly string[]).includes(value);
}

export function readTheme(storage: KeyValueStorage | null | undefined): ThemeId {
  const value = readText(storage, STORAGE_KEYS.theme);
  return isThemeId(value) ? value : DEFAULT_THEME;
}

export function writeTheme(storage: KeyValueStorage | null | undefined, theme: ThemeId): void {
  writeText(storage, STORAGE_KEYS.theme, theme);
}

export function readSettingsSection(storage: KeyValueStorage | null | undefined): SettingsSection {
  const value = readText(storage, STORAGE_KEYS.settingsSection);
  return isSettingsSection(value) ? value : 'account';
}

export function writeSettingsSection(storage: KeyValueStorage | null | undefined, section: SettingsSection): void {
  writeText(storage, STORAGE_KEYS.settingsSection, section);
}

/** Pinned row ids in pin order; ids no longer in the menu, repeats and non-texts are dropped. */
export function readPinnedRows(
  storage: KeyValueStorage | null | undefined,
  knownIds: readonly string[] = NAV_ENTRIES.map((row) => row.id),
): string[] {
  return readTextList(storage, STORAGE_KEYS.pinnedRows, (id) => knownIds.includes(id));
}

export function writePinnedRows(storage: KeyValueStorage | null | undefined, ids: readonly string[]): void {
  writeText(storage, STORAGE_KEYS.pinnedRows, JSON.stringify(ids));
}

/** Pinning appends at the end; unpinning removes. */
export function togglePin(pinned: readonly string[], id: string): string[] {
  return pinned.includes(id) ? pinned.filter((other) => other !== id) : [...pinned, id];
}

export function readFoldedGroups(storage: KeyValueStorage | null | undefined): NavGroupName[] {
  const names: readonly string[] = NAV_GROUPS.map((group) => group.name);
  return readTextList(storage, STORAGE_KEYS.foldedGroups, (name) => names.includes(name)) as NavGroupName[];
}

export function writeFoldedGroups(storage: KeyValueStorage | null | undefined, groups: readonly NavGroupName[]): void {
  writeText(storage, STORAGE_KEYS.foldedGroups, JSON.stringify(groups));
}

/** When the trader last opened Health (ms); 0 when never or unreadable. */
export function readErrorsSeen(storage: KeyValueStorage | null | undefined): number {
  const text = readText(storage, STORAGE_KEYS.errorsSeen);
  if (text === null || !/^\d+$/.test(text.trim())) return 0;
  const value = Number(text.trim());
  return Number.isSafeInteger(value) ? value : 0;
}

export function writeErrorsSeen(storage: KeyValueStorage | null | undefined, atMs: number): void {
  writeText(storage, STORAGE_KEYS.errorsSeen, String(Math.trunc(atMs)));
}

/** The program version the EA update was last offered for, or null. */
export function readEaUpdateOfferedFor(storage: KeyValueStorage | null | undefined): string | null {
  const value = readText(storage, STORAGE_KEYS.eaUpdateOfferedFor);
  return value === null || value.trim() === '' ? null : value;
}

export function writeEaUpdateOfferedFor(storage: KeyValueStorage | null | undefined, version: string): void {
  writeText(storage, STORAGE_KEYS.eaUpdateOfferedFor, version);
}
