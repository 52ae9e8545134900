import { describe, expect, it } from 'vitest';
import { pageEventEffect, readPracticeEntry, readResearchRequest } from './pageRequests';

describe('in-page events asking for a page', () => {
  it.each([
    ['open-trade-review', 12, 'day', { slot: 'review', value: 12, show: 'review', back: { page: 'review', tab: 'day' } }],
    ['open-trade-review', 12, 'markets', { slot: 'review', value: 12, show: 'review', back: { page: 'review', tab: 'history' } }],
    ['open-strategy-health', 4, 'strategy', { slot: 'rulehealth', value: 4, back: { page: 'rulehealth', tab: 'strategy' } }],
    ['open-strategy-health', 'x', 'home', { slot: 'rulehealth', value: null }],
    ['open-strategy-page', 'rule:3', 'history', { slot: 'strategy', value: 'rule:3', back: { page: 'strategy', tab: 'history' } }],
    ['open-trading-day', '2026-11-14', 'home', { slot: 'day', value: '2026-11-14', show: 'day' }],
    ['open-trading-day', '14/11/2026', 'home', { slot: 'day', value: null }],
    ['open-setup-radar', 'research:watchlist', 'home', { slot: 'radar', value: { kind: 'research-watchlist' } }],
    ['open-setup-radar', 0, 'home', { slot: 'radar', value: null, show: 'radar' }],
    ['open-my-strategies', 7, 'home', { slot: 'strategies', value: 7, show: 'strategies' }],
    ['open-help', 'terms', 'home', { slot: 'help', value: 'terms', show: 'help' }],
    ['open-shadow-start', { ruleId: 2, versionId: 5 }, 'home', { slot: 'shadow', value: { ruleId: 2, versionId: 5 } }],
    ['open-backtest', { kind: 'describe', text: 'Buy dips' }, 'home', { slot: 'backtest', value: { kind: 'describe', text: 'Buy dips' } }],
  ])('%s with %j from %s', (name, detail, tab, expected) => {
    expect(pageEventEffect(name, detail, tab)).toMatchObject({ kind: 'request', ...expected });
  });

  it('keeps the first back target when Strategy health asks for itself again', () => {
    expect(pageEventEffect('open-strategy-health', 4, 'rulehealth')).not.toHaveProperty('back');
    expect(pageEventEffect('open-strategy-page', 'trend', 'strategy')).not.toHaveProperty('back');
  });

  it.each([
    ['open-trade-review', 'abc'],
    ['open-trade-review', 0],
    ['open-strategy-page', ''],
    ['open-guided-practice', { kind: 'lesson' }],
    ['open-backtest', { kind: 'rule', config: {} }],
    ['open-shadow-start', { ruleId: 2 }],
    ['open-settings-section', 'colours'],
    ['not-an-event', null],
  ])('ignores %s with %j', (name, detail) => {
    expect(pageEventEffect(name, detail, 'home')).toBeNull();
  });

  it('routes the other events of the table', () => {
    expect(pageEventEffect('open-settings-section', 'ai', 'home')).toEqual({ kind: 'settings', section: 'ai' });
    expect(pageEventEffect('open-ticket-approach', null, 'home')).toEqual({ kind: 'show', tab: 'trade' });
    expect(pageEventEffect('errors-seen', null, 'health')).toEqual({ kind: 'errors-seen' });
  });
});

describe('research requests', () => {
  it.each([
    [{ instrument_id: 5, thesis_revision_id: 9 }, { kind: 'instrument', instrumentId: 5, thesisRevisionId: 9 }],
    [{ instrument_id: 5, thesis_revision_id: 'x' }, { kind: 'instrument', instrumentId: 5 }],
    [{ instrument_id: -1 }, null],
    ['#briefs', { kind: 'briefs' }],
    ['  apple  ', { kind: 'search', text: 'apple' }],
    ['   ', null],
    ['x'.repeat(80), { kind: 'search', text: 'x'.repeat(64) }],
  ])('%j', (detail, expected) => {
    expect(readResearchRequest(detail)).toEqual(expected);
  });
});

describe('practice entries', () => {
  it.each([
    [{ kind: 'playbook', playbook_id: 3 }, true],
    [{ kind: 'playbook', playbook_id: 3, version_id: 2, context: { plan_id: 8 } }, true],
    [{ kind: 'playbook', playbook_id: 3, context: { note: 'x' } }, false],
    [{ kind: 'playbook', playbook_id: '3' }, false],
    [{ kind: 'lesson', day_id: 14 }, true],
    [{ kind: 'objective', context: { ref_id: 1 } }, true],
    [{ kind: 'objective' }, false],
    [{ kind: 'drill', day_id: 1 }, false],
  ])('%j valid: %s', (detail, valid) => {
    expect(readPracticeEntry(detail) !== null).toBe(valid);
  });
});
