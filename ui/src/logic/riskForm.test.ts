import { describe, expect, it } from 'vitest';
import {
  BLACKOUT_INPUT_ALERT,
  afterRiskSaved,
  applySuggestion,
  discardRiskForm,
  editRiskField,
  fieldWarning,
  fillSuggestedStopRisk,
  followStatus,
  initialRiskForm,
  newTradingSession,
  readBlackoutInput,
  riskFormProblem,
  riskSavePayload,
  stopRiskLimitsChanged,
  suggestedKeys,
  suggestionIntro,
  suggestionLines,
  suggestionNote,
  toggleSessionDay,
  type RiskLimits,
  type RiskSuggestion,
} from './riskForm';

const saved: RiskLimits = {
  trading_halted: false,
  default_risk_pct: 0.5,
  daily_loss_limit_pct: 3,
  max_open_positions: 5,
  day_reset_hour: 0,
  max_open_risk_pct: 0,
  max_currency_risk_pct: 0,
  sessions: [],
};

const suggestion: RiskSuggestion = {
  id: 's1',
  limits: { ...saved, trading_halted: false, daily_loss_limit_pct: 2, max_open_positions: 3 },
  changes: [
    { key: 'daily_loss_limit_pct', name: 'Daily loss limit', from: '3%', to: '2%' },
    { key: 'max_open_positions', name: 'Trades open at once', from: 5, to: 3 },
  ],
  by: 'Corvy',
  note: 'You lost twice today.',
};

describe('form copy of the saved limits', () => {
  it('follows the status until edited, then keeps the edits until discarded', () => {
    let state = initialRiskForm(saved);
    state = followStatus(state, { ...saved, daily_loss_limit_pct: 4 });
    expect(state.form.daily_loss_limit_pct).toBe(4);
    state = editRiskField(state, 'daily_loss_limit_pct', 2);
    state = followStatus(state, { ...saved, daily_loss_limit_pct: 5 });
    expect(state.dirty).toBe(true);
    expect(state.form.daily_loss_limit_pct).toBe(2);
    state = discardRiskForm(state);
    expect(state).toMatchObject({ dirty: false, form: { daily_loss_limit_pct: 5 } });
  });

  it('never undoes a halt pressed while the form was being edited', () => {
    let state = editRiskField(initialRiskForm(saved), 'default_risk_pct', 1);
    state = followStatus(state, { ...saved, trading_halted: true });
    expect(riskSavePayload(state)).toMatchObject({ trading_halted: true, default_risk_pct: 1 });
    // Even a form that still holds an old halt flag sends the current one.
    const stale = { ...state, form: { ...state.form, trading_halted: false } };
    expect(riskSavePayload(stale).trading_halted).toBe(true);
    const after = afterRiskSaved(state);
    expect(after).toMatchObject({ dirty: false, suggestion: null, saved: { trading_halted: true, default_risk_pct: 1 } });
  });

  it('takes a suggestion with the current halt flag and highlights fields while they hold it', () => {
    const halted = initialRiskForm({ ...saved, trading_halted: true });
    let state = applySuggestion(halted, suggestion);
    expect(state.dirty).toBe(true);
    expect(state.form.trading_halted).toBe(true);
    expect([...suggestedKeys(state)].sort()).toEqual(['daily_loss_limit_pct', 'max_open_positions']);
    state = editRiskField(state, 'max_open_positions', 4);
    expect([...suggestedKeys(state)]).toEqual(['daily_loss_limit_pct']);
    expect(discardRiskForm(state).suggestion).toBeNull();
  });

  it('words the suggestion box', () => {
    expect(suggestionIntro(suggestion)).toBe('Corvy filled in these 2 changes. Nothing is saved until you press Save.');
    expect(suggestionIntro({ ...suggestion, changes: suggestion.changes.slice(0, 1) })).toBe(
      'Corvy filled in this change. Nothing is saved until you press Save.',
    );
    expect(suggestionLines(suggestion)).toEqual(['Daily loss limit: 3% → 2%', 'Trades open at once: 5 → 3']);
    expect(suggestionNote(suggestion)).toBe('“You lost twice today.”');
    expect(suggestionNote({ ...suggestion, note: null })).toBeNull();
  });

  it('fills the suggested stop-risk limits without saving', () => {
    const state = fillSuggestedStopRisk(initialRiskForm(saved));
    expect(state).toMatchObject({ dirty: true, form: { max_open_risk_pct: 5, max_currency_risk_pct: 2.5 } });
    expect(stopRiskLimitsChanged(state)).toBe(true);
    expect(stopRiskLimitsChanged(initialRiskForm(saved))).toBe(false);
  });
});

describe('field warnings', () => {
  it.each([
    ['default_risk_pct', 1, null],
    ['default_risk_pct', 1.5, 'Most professionals risk 0.25-1%. The research default is 0.5%.'],
    ['max_risk_per_trade_pct', 0, 'Off: no cap at all.'],
    ['max_risk_per_trade_pct', 2.1, 'This barely caps anything. The research ceiling is 1%.'],
    ['max_risk_per_trade_pct', 1, null],
    ['daily_loss_limit_pct', 0, 'Off: no daily limit.'],
    ['daily_loss_limit_pct', 6, 'Many traders stop at 2-3% a day.'],
    ['daily_loss_limit_pct', 5, null],
    ['max_loss_pct', 0, null],
  ])('%s = %d', (key, value, warning) => {
    expect(fieldWarning(key, value)).toBe(warning);
  });
});

describe('checks before Save', () => {
  it.each<[string, RiskLimits, string | null]>([
    ['the saved limits', saved, null],
    ['a session past midnight', { ...saved, sessions: [{ days: [1, 2], start: '22:00', end: '06:00' }] }, null],
    ['a percentage above 100', { ...saved, daily_loss_limit_pct: 150 }, 'Daily loss limit must be a number from 0 to 100. Nothing was saved.'],
    ['a fractional count', { ...saved, max_open_positions: 2.5 }, 'Trades open at once must be a whole number from 0 to 100. Nothing was saved.'],
    ['a text value', { ...saved, day_reset_hour: '7' }, 'Trading day starts at must be a whole number from 0 to 23. Nothing was saved.'],
    ['an empty time', { ...saved, sessions: [{ days: [1], start: '', end: '17:00' }] }, 'Each trading-hours row needs a From and a To time such as 08:00. Nothing was saved.'],
    ['a day out of range', { ...saved, sessions: [{ days: [0, 1], start: '08:00', end: '17:00' }] }, 'Trading-hours days run from Monday to Sunday. Nothing was saved.'],
  ])('%s', (_name, form, problem) => {
    expect(riskFormProblem(form)).toBe(problem);
  });
});

describe('trading hours', () => {
  it('adds weekdays 08:00 to 17:00 and keeps the days sorted', () => {
    const session = newTradingSession();
    expect(session).toEqual({ days: [1, 2, 3, 4, 5], start: '08:00', end: '17:00' });
    expect(toggleSessionDay(toggleSessionDay(session, 7), 3).days).toEqual([1, 2, 4, 5, 7]);
  });
});

describe('blackout input', () => {
  const start = new Date(2025, 2, 14, 13, 30).getTime();
  it('builds a manual blackout', () => {
    expect(readBlackoutInput({ start: '2025-03-14T13:30', minutes: '30', symbols: 'USD, XAU', reason: '  US CPI ' })).toEqual({
      ok: true,
      blackout: { start_ms: start, end_ms: start + 30 * 60_000, symbols: ['USD', 'XAU'], reason: 'US CPI', source: 'manual' },
    });
    const all = readBlackoutInput({ start: '2025-03-14T13:30', minutes: '5', symbols: ' , ', reason: '' });
    expect(all.ok && all.blackout.symbols).toEqual([]);
  });

  it.each([
    ['2025-03-14T13:30', '0'],
    ['2025-03-14T13:30', '-5'],
    ['2025-03-14T13:30', 'soon'],
    ['', '30'],
    ['2025-04-31T10:00', '30'],
    ['2025-03-14T24:00', '30'],
  ])('refuses start %j for %j minutes', (startText, minutes) => {
    expect(readBlackoutInput({ start: startText, minutes, symbols: 'USD', reason: '' })).toEqual({
      ok: false,
      alert: BLACKOUT_INPUT_ALERT,
    });
  });
});
