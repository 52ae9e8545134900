import { describe, expect, it } from 'vitest';
import {
  readEaUpdateOfferedFor,
  readErrorsSeen,
  readFoldedGroups,
  readPinnedRows,
  readSettingsSection,
  readTheme,
  togglePin,
  writePinnedRows,
  writeTheme,
  type KeyValueStorage,
} from './storedValues';

function storageWith(values: Record<string, string>): KeyValueStorage {
  const map = new Map(Object.entries(values));
  return { getItem: (key) => map.get(key) ?? null, setItem: (key, value) => void map.set(key, value) };
}

const broken: KeyValueStorage = {
  getItem: () => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
};

describe('stored values fall back', () => {
  const cases: [string, Record<string, string>, unknown][] = [
    ['theme kept', { 'vostrel-app.theme': 'emerald' }, 'emerald'],
    ['theme unknown', { 'vostrel-app.theme': 'neon' }, 'dark'],
    ['theme as JSON', { 'vostrel-app.theme': '"light"' }, 'dark'],
    ['theme missing', {}, 'dark'],
  ];
  it.each(cases)('%s', (_name, values, theme) => {
    expect(readTheme(storageWith(values))).toBe(theme);
  });

  it('settings section: one of the list, else account', () => {
    expect(readSettingsSection(storageWith({ 'settings-section': 'import_history' }))).toBe('import_history');
    expect(readSettingsSection(storageWith({ 'settings-section': 'Backup' }))).toBe('account');
    expect(readSettingsSection(storageWith({}))).toBe('account');
  });

  const pinCases: [string, string, string[]][] = [
    ['kept in pin order', '["news","home"]', ['news', 'home']],
    ['unknown id, repeat and non-text dropped', '["gone","home",7,null,"home",{"id":"news"},"news"]', ['home', 'news']],
    ['not an array', '{"home":true}', []],
    ['not JSON', '[home', []],
  ];
  it.each(pinCases)('pins: %s', (_name, stored, pins) => {
    expect(readPinnedRows(storageWith({ 'nav-favourites': stored }))).toEqual(pins);
  });

  it('folded groups keep only known group names', () => {
    expect(readFoldedGroups(storageWith({ 'nav-folded': '["Review","Nope","App","Review"]' }))).toEqual(['Review', 'App']);
  });

  it('errors-seen time is a whole number of ms, else 0', () => {
    const read = (text: string) => readErrorsSeen(storageWith({ 'vostrel-app.errors-seen': text }));
    expect([read('1700000000000'), read('-5'), read('12abc'), read('1e3'), read('')]).toEqual([1700000000000, 0, 0, 0, 0]);
  });

  it('EA update offer version: missing or blank is none', () => {
    expect(readEaUpdateOfferedFor(storageWith({ 'ea-update-offered-for': '0.5.76' }))).toBe('0.5.76');
    expect(readEaUpdateOfferedFor(storageWith({ 'ea-update-offered-for': ' ' }))).toBeNull();
  });

  it('a storage that throws reads defaults and ignores writes', () => {
    expect([readTheme(broken), readSettingsSection(broken), readPinnedRows(broken), readErrorsSeen(broken)]).toEqual([
      'dark',
      'account',
      [],
      0,
    ]);
    expect(() => writeTheme(broken, 'light')).not.toThrow();
    expect(readTheme(null)).toBe('dark');
  });
});

describe('pins', () => {
  it('pinning appends, unpinning removes, and the list reads back', () => {
    const storage = storageWith({});
    const pins = togglePin(togglePin(togglePin([], 'news'), 'home'), 'news');
    expect(pins).toEqual(['home']);
    writePinnedRows(storage, togglePin(pins, 'alerts'));
    expect(readPinnedRows(storage)).toEqual(['home', 'alerts']);
  });
});
