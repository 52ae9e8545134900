import { describe, expect, it } from 'vitest';
import { NAV_ENTRIES, type NavEntry } from './navTable';
import { isRowSelected, resolveTarget, rowAction, type NavAction } from './navigationTargets';

const row = (id: string) => NAV_ENTRIES.find((entry) => entry.id === id)!;

describe('navigation targets', () => {
  const cases: [string, NavAction | null][] = [
    ['settings:backup', { kind: 'settings', section: 'backup' }],
    ['settings:nowhere', null],
    ['settings:', null],
    ['help:terms', { kind: 'help', section: 'terms' }],
    ['review:42', { kind: 'event', name: 'open-trade-review', detail: 42 }],
    ['review:abc', null],
    ['strategies:7', { kind: 'event', name: 'open-my-strategies', detail: 7 }],
    ['strategies:x', { kind: 'event', name: 'open-my-strategies', detail: null }],
    ['strategies:0', { kind: 'event', name: 'open-my-strategies', detail: null }],
    ['strategies:-3', { kind: 'event', name: 'open-my-strategies', detail: null }],
    ['strategies:2.5', { kind: 'event', name: 'open-my-strategies', detail: null }],
    ['strategy:rule:12', { kind: 'event', name: 'open-strategy-page', detail: 'rule:12' }],
    ['strategy:', null],
    ['health:5', { kind: 'event', name: 'open-strategy-health', detail: 5 }],
    ['health:', { kind: 'event', name: 'open-strategy-health', detail: null }],
    ['day:2024-03-05', { kind: 'event', name: 'open-trading-day', detail: '2024-03-05' }],
    ['day:yesterday', { kind: 'event', name: 'open-trading-day', detail: null }],
    ['research:AAPL', { kind: 'event', name: 'open-research', detail: 'AAPL' }],
    ['research:  ', { kind: 'event', name: 'open-research', detail: null }],
    ['research-briefs', { kind: 'event', name: 'open-research', detail: '#briefs' }],
    ['radar:9', { kind: 'event', name: 'open-setup-radar', detail: 9 }],
    ['radar:none', { kind: 'event', name: 'open-setup-radar', detail: null }],
    ['risk', { kind: 'show', tab: 'trade', scroll: { elementId: 'risk-limits', delayMs: 150 } }],
    ['calendar-settings', { kind: 'show', tab: 'news', focus: 'calendar-settings' }],
    ['lead-settings', { kind: 'show', tab: 'lead', focus: 'lead-settings' }],
    ['trade', { kind: 'show', tab: 'trade' }],
    ['settings', { kind: 'show', tab: 'settings' }],
    // Only reachable through its row's target.
    ['rulehealth', { kind: 'event', name: 'open-strategy-health', detail: null }],
    ['review', null],
    ['Home', null],
    ['', null],
  ];
  it.each(cases)('%j', (target, expected) => {
    expect(resolveTarget(target)).toEqual(expected);
  });

  it('stops when a row target leads back to itself', () => {
    const rows: NavEntry[] = [{ ...row('home'), id: 'loop', tab: 'loop', target: 'loop' }];
    expect(resolveTarget('loop', rows)).toBeNull();
  });
});

describe('menu rows', () => {
  it('a row with a target resolves it; others show their page', () => {
    expect(rowAction(row('risk'))).toEqual(resolveTarget('risk'));
    expect(rowAction(row('news'))).toEqual({ kind: 'show', tab: 'news' });
  });

  it('on the Trade page "Trade" is lit, not "Daily risk budget"', () => {
    expect(isRowSelected(row('trade'), 'trade')).toBe(true);
    expect(isRowSelected(row('risk'), 'trade')).toBe(false);
    expect(isRowSelected(row('rulehealth'), 'rulehealth')).toBe(true);
    expect(isRowSelected(row('home'), 'trade')).toBe(false);
  });
});
