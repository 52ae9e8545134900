import { describe, expect, it } from 'vitest';
import { accountOptionText, scopeForChoice, selectValue, showsMixedWarning, visibleOptions, type ScopeView } from './reportingAccounts';

describe('reporting accounts choice', () => {
  it.each([
    [{ id: 2, label: 'Main', currency: 'USD', kind: 'live', active: true }, 'Main · USD · live (connected)'],
    [{ id: 3, label: 'Old', currency: '', kind: null, archived: true }, 'Old (archived)'],
  ])('labels %j', (option, text) => {
    expect(accountOptionText(option)).toBe(text);
  });

  const view: ScopeView = {
    scope: { kind: 'only', ids: [3] },
    selected: 3,
    mixed_currency: true,
    options: [
      { id: 2, label: 'A' },
      { id: 3, label: 'B', archived: true },
      { id: 4, label: 'C', archived: true },
    ],
  };

  it('lists archived accounts only when ticked or when one is shown', () => {
    expect(visibleOptions(view, false).map((o) => o.id)).toEqual([2, 3]);
    expect(visibleOptions(view, true).map((o) => o.id)).toEqual([2, 3, 4]);
  });

  it('warns about mixed currencies only under All accounts on many-account pages', () => {
    const all: ScopeView = { ...view, scope: { kind: 'all' }, selected: null };
    expect(showsMixedWarning(all, false)).toBe(true);
    expect(showsMixedWarning(all, true)).toBe(false);
    expect(showsMixedWarning(view, false)).toBe(false);
    expect(selectValue({ scope: { kind: 'only', ids: [2, 3] }, selected: null })).toBe('several');
  });

  it('turns the choice into a scope', () => {
    expect(scopeForChoice('all')).toEqual({ kind: 'all' });
    expect(scopeForChoice('7')).toEqual({ kind: 'only', ids: [7] });
    expect(scopeForChoice('several')).toBeNull();
  });
});
