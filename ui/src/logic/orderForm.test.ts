import { describe, expect, it } from 'vitest';
import {
  INITIAL_ORDER_FORM,
  approachProblem,
  blockedAlert,
  checkOrder,
  needsFreshPreview,
  orderFormDisabled,
  stopHint,
  targetHint,
  type OrderFormValues,
  type OrderGateStatus,
} from './orderForm';
import type { OrderPreview } from './previewVerdict';

const rules = { stopRequired: true, lotLimit: 1 };
const form = (patch: Partial<OrderFormValues> = {}): OrderFormValues => ({ ...INITIAL_ORDER_FORM, ...patch });
const sized: OrderPreview = { lots: 0.12, side: 'BUY' };

describe('sending refusals', () => {
  it.each<[string, OrderFormValues, OrderPreview | null, typeof rules, string]>([
    ['no symbol', form({ symbol: '  ' }), sized, rules, 'Enter a symbol (e.g. EURUSD).'],
    ['risk mode, no preview', form(), null, rules, 'The risk manager has not sized this order yet. Set a stop loss and wait a moment, or type the lots yourself.'],
    ['risk mode, cannot size', form(), { lots: null, cannot_size: 'No price for EURUSD.' }, rules, 'No price for EURUSD.'],
    ['zero lots', form({ sizeMode: 'lots', lots: 0 }), null, rules, 'Enter a trade size above 0 (0.01 is the smallest).'],
    ['above the lot limit', form({ sizeMode: 'lots', lots: 1.5 }), null, rules, 'That size is above your limit of 1 lots. Lower it, or raise the limit under Risk limits.'],
    ['no stop while required', form({ slPoints: 0 }), sized, rules, 'Please set a stop loss: your risk limits require one on every trade (you can change that under Risk limits).'],
  ])('%s', (_name, values, preview, r, alert) => {
    expect(checkOrder(values, 'BUY', preview, r)).toEqual({ ok: false, alert });
  });

  it('builds the request from the preview in risk mode and the typed size otherwise', () => {
    expect(checkOrder(form({ symbol: ' xauusd ', tpPoints: -3 }), 'SELL', sized, rules)).toEqual({
      ok: true,
      request: { side: 'SELL', symbol: 'XAUUSD', lots: 0.12, slPoints: 200, tpPoints: 0 },
    });
    const typed = checkOrder(form({ sizeMode: 'lots', lots: 1 }), 'BUY', sized, rules);
    expect(typed.ok && typed.request.lots).toBe(1);
  });

  it('lets an order without a stop go when none is required, and a lot limit of 0 caps nothing', () => {
    expect(checkOrder(form({ slPoints: 0, sizeMode: 'lots', lots: 5 }), 'BUY', null, { stopRequired: false, lotLimit: 0 }).ok).toBe(true);
  });

  it('previews again before sending when the preview is for the other side', () => {
    expect(needsFreshPreview('SELL', { side: 'BUY', stop_risk: {} }, false)).toBe(true);
    expect(needsFreshPreview('BUY', { side: 'BUY', stop_risk: {} }, true)).toBe(false);
    expect(needsFreshPreview('SELL', null, true)).toBe(true);
    expect(needsFreshPreview('SELL', { side: 'BUY' }, false)).toBe(false);
  });

  it('names the approach and the refusal problems', () => {
    expect(approachProblem({ approach_error: 'APPROACH_STALE: The plan changed.' })).toBe(
      "The approach can't be used for this order: The plan changed.",
    );
    expect(approachProblem({})).toBe("The approach can't be used for this order: check the order again");
    expect(approachProblem({ approach_token: 't1' })).toBeNull();
    expect(blockedAlert({ blocked: 'Over the limit.', stop_risk: { verdict: { code: 'OPEN_RISK', message: 'm' } } })).toBe(
      'The risk manager would refuse this order (OPEN_RISK): Over the limit.',
    );
    expect(blockedAlert({ blocked: 'Daily limit hit.' })).toBe('The risk manager would refuse this order: Daily limit hit.');
    expect(blockedAlert({})).toBeNull();
  });
});

describe('form availability', () => {
  const now = 1_000_000;
  it.each<[string, OrderGateStatus, boolean]>([
    ['all clear', { protection: [{ state: 'pending' }], risk: { paused_until_ms: now - 1 } }, false],
    ['halted by the trader', { limits: { trading_halted: true } }, true],
    ['daily loss', { day: { loss_halted: true } }, true],
    ['weekly loss', { risk: { weekly_halted: true } }, true],
    ['maximum loss', { risk: { max_loss_halted: true } }, true],
    ['paused', { risk: { paused_until_ms: now + 1 } }, true],
    ['emergency close', { emergency: { phase: 'closing' } }, true],
    ['unprotected trade', { protection: [{ state: 'unprotected' }] }, true],
  ])('%s', (_name, status, disabled) => {
    expect(orderFormDisabled(status, true, now)).toBe(disabled);
  });

  it('is closed offline', () => {
    expect(orderFormDisabled({}, false, now)).toBe(true);
  });
});

describe('distance hints', () => {
  it.each([
    [200, 400, '40 pips from the entry · reward-to-risk 2.0:1'],
    [200, 100, '10 pips from the entry · reward-to-risk 0.5:1 (the target is closer than the stop)'],
    [0, 400, '40 pips from the entry'],
    [200, 0, 'No target: the trade stays open until you close it or the stop is hit.'],
  ])('stop %d target %d', (sl, tp, text) => {
    expect(targetHint(sl, tp)).toBe(text);
  });

  it('warns without a stop', () => {
    expect(stopHint(150)).toBe('15 pips from the entry price. The trade closes there automatically and the loss stops growing.');
    expect(stopHint(0)).toMatch(/^⚠ No stop loss/);
  });
});
