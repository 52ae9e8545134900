// The colour theme of this window. The style sheet switches every colour from
// the document's data-theme attribute, so applying a theme repaints nothing by
// code; the pickers only need to hear "theme-change" to show the new choice.
import { DEFAULT_THEME, isThemeId, pageStorage, readTheme, writeTheme, type ThemeId } from './storedValues';

export const THEME_CHANGE_EVENT = 'theme-change';

export interface ThemeInfo {
  id: ThemeId;
  name: string;
  /** Preview colours: the theme's --bg, --panel and --accent. */
  background: string;
  panel: string;
  accent: string;
}

/** The pickers' list, in the order they show it. */
export const THEMES: readonly ThemeInfo[] = [
  { id: 'dark', name: 'Dark', background: '#0b0e14', panel: '#131821', accent: '#6c8cff' },
  { id: 'midnight', name: 'Midnight', background: '#070b1a', panel: '#0e1530', accent: '#7aa2ff' },
  { id: 'graphite', name: 'Graphite', background: '#141414', panel: '#1c1c1e', accent: '#e8a33d' },
  { id: 'emerald', name: 'Emerald', background: '#07130f', panel: '#0d1d17', accent: '#34d399' },
  { id: 'light', name: 'Light', background: '#f4f6fa', panel: '#ffffff', accent: '#3f63e0' },
];

// The browser may refuse access to storage altogether; the theme then lasts until reload.
/** The stored theme id; missing or unknown values give dark. */
export function storedTheme(): ThemeId {
  return readTheme(pageStorage());
}

/** The theme this window shows now: its data-theme attribute, else the stored one. */
export function currentTheme(): ThemeId {
  const shown = document.documentElement.getAttribute('data-theme');
  return isThemeId(shown) ? shown : storedTheme();
}

/** At a window's load: show the stored theme without storing or announcing it. */
export function applyStoredTheme(): ThemeId {
  const theme = storedTheme();
  document.documentElement.setAttribute('data-theme', theme);
  return theme;
}

/** Sets data-theme on the document, stores the id and raises "theme-change". */
export function applyTheme(theme: ThemeId): void {
  const id = isThemeId(theme) ? theme : DEFAULT_THEME;
  document.documentElement.setAttribute('data-theme', id);
  writeTheme(pageStorage(), id);
  window.dispatchEvent(new CustomEvent<ThemeId>(THEME_CHANGE_EVENT, { detail: id }));
}

/** Calls `handler` with every theme applied in this window; returns the unsubscribe. */
export function onThemeChange(handler: (theme: ThemeId) => void): () => void {
  const listener = (event: Event): void => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (isThemeId(detail)) handler(detail);
  };
  window.addEventListener(THEME_CHANGE_EVENT, listener);
  return () => window.removeEventListener(THEME_CHANGE_EVENT, listener);
}
