import { afterEach, describe, expect, it } from 'vitest';
import { THEMES, applyStoredTheme, applyTheme, currentTheme, onThemeChange, storedTheme } from './theme';
import { THEME_IDS } from './storedValues';

const KEY = 'vostrel-app.theme';

afterEach(() => {
  window.localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});

describe('stored theme', () => {
  it.each([
    ['missing', null],
    ['unknown id', 'neon'],
    ['id in quotes', '"light"'],
    ['other case', 'Light'],
  ])('%s gives dark, and the next choice overwrites it', (_name, stored) => {
    if (stored !== null) window.localStorage.setItem(KEY, stored);
    expect(storedTheme()).toBe('dark');
    expect(applyStoredTheme()).toBe('dark');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');

    applyTheme('emerald');
    expect(window.localStorage.getItem(KEY)).toBe('emerald');
    expect(storedTheme()).toBe('emerald');
  });

  it('at load shows the stored theme without announcing it', () => {
    window.localStorage.setItem(KEY, 'midnight');
    const heard: string[] = [];
    const stop = onThemeChange((id) => heard.push(id));
    expect(applyStoredTheme()).toBe('midnight');
    stop();
    expect(document.documentElement.getAttribute('data-theme')).toBe('midnight');
    expect(heard).toEqual([]);
  });
});

describe('applyTheme', () => {
  it('sets the attribute, stores the id and raises "theme-change" with the id', () => {
    const details: unknown[] = [];
    const listener = (e: Event) => details.push((e as CustomEvent).detail);
    window.addEventListener('theme-change', listener);
    applyTheme('light');
    applyTheme('graphite');
    window.removeEventListener('theme-change', listener);

    expect(document.documentElement.getAttribute('data-theme')).toBe('graphite');
    expect(window.localStorage.getItem(KEY)).toBe('graphite');
    expect(details).toEqual(['light', 'graphite']);
  });

  it('still applies and announces when the storage refuses the write', () => {
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    const heard: string[] = [];
    const stop = onThemeChange((id) => heard.push(id));
    try {
      applyTheme('light');
    } finally {
      Storage.prototype.setItem = original;
      stop();
    }
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(heard).toEqual(['light']);
  });

  it('listeners ignore events whose detail is not a theme id, and stop when unsubscribed', () => {
    const heard: string[] = [];
    const stop = onThemeChange((id) => heard.push(id));
    window.dispatchEvent(new CustomEvent('theme-change', { detail: 'neon' }));
    applyTheme('midnight');
    stop();
    applyTheme('dark');
    expect(heard).toEqual(['midnight']);
  });
});

describe('current theme and catalogue', () => {
  it('prefers the shown attribute and falls back to storage when it is not a theme', () => {
    window.localStorage.setItem(KEY, 'emerald');
    document.documentElement.setAttribute('data-theme', 'light');
    expect(currentTheme()).toBe('light');
    document.documentElement.setAttribute('data-theme', 'bogus');
    expect(currentTheme()).toBe('emerald');
  });

  it('lists every theme id once, in order', () => {
    expect(THEMES.map((t) => t.id)).toEqual([...THEME_IDS]);
  });
});
