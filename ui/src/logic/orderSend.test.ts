import { describe, expect, it, vi } from 'vitest';
import { INITIAL_ORDER_FORM, type OrderFormValues } from './orderForm';
import {
  armedItems,
  checklistButton,
  checklistEnabled,
  companionDraftNote,
  orderConfirmation,
  orderSummary,
  previewInputsKey,
  orderPreviewArgs,
  previewLine,
  readCompanionDraft,
  sendOrder,
  sizeBoxText,
  type ChecklistItem,
  type SendContext,
  type SendPorts,
} from './orderSend';
import type { OrderPreview } from './previewVerdict';
import type { ChosenApproach } from './approachPicker';

describe('preview texts', () => {
  it('reads every figure that is known', () => {
    const preview = {
      lots: 0.05,
      risk_pct: 0.5,
      money_at_risk: 50,
      equity: 10000,
      margin: 1234.5,
      margin_pct_after: 12.345,
      notional_x_after: 2.04,
      spread_points: 12,
      risk_multiplier: 0.5,
      blocked: 'trading is halted',
    };
    expect(previewLine(preview, 'USD')).toBe(
      '0.05 lots risks 50.00 USD (0.5% of 10,000.00 USD) · margin 1,234.50 USD (12.3% in use after)' +
        ' · 2.0× equity open after · spread 12 pts · drawdown ladder ×0.5 · would be refused: trading is halted',
    );
  });

  it('leaves out what is unknown and says when no size could be found', () => {
    expect(previewLine({ lots: 1, risk_pct: 0.8, money_at_risk: null, equity: 500, risk_multiplier: 1 })).toBe(
      '1 lots risks ? (0.8% of 500.00)',
    );
    expect(previewLine({ lots: 0, cannot_size: 'a stop loss is needed to size by risk' })).toBe(
      'Cannot size: a stop loss is needed to size by risk',
    );
  });

  it.each<[string, OrderPreview | null, Parameters<typeof sizeBoxText>[1], string]>([
    ['sized', { lots: 0.12, risk_pct: 0.5 }, 'shown', '0.12 lots (0.5% of equity)'],
    ['waiting', null, 'waiting', 'sizing…'],
    ['after an error', null, 'failed', '–'],
    ['not sizable', { lots: 0, cannot_size: 'no tick value' }, 'shown', '–'],
  ])('size box %s', (_, preview, state, text) => {
    expect(sizeBoxText(preview, state)).toBe(text);
  });

  it('sums up size, risk and the gain at the target', () => {
    expect(orderSummary(0.05, { risk_pct: 0.5, money_at_risk: 50 }, 200, 400, 'EUR')).toEqual([
      { label: 'Size', value: '0.05 lots' },
      { label: 'You risk', value: '50.00 EUR (0.5%)' },
      { label: 'If the target is hit', value: '≈ +100.00 EUR' },
    ]);
    expect(orderSummary(null, { risk_pct: 0.5 }, 200, 0)).toEqual([{ label: 'You risk', value: '0.5%' }]);
  });

  it('keys a preview by what sizes it, not by side', () => {
    const form: OrderFormValues = { ...INITIAL_ORDER_FORM, symbol: ' eurusd ', slPoints: 199.6 };
    const buy = orderPreviewArgs(form, 'BUY', null);
    expect(buy).toEqual({ symbol: 'EURUSD', slPoints: 200, side: 'BUY', approach: null });
    expect(previewInputsKey(buy)).toBe(previewInputsKey(orderPreviewArgs(form, 'SELL', null)));
    expect(previewInputsKey(buy)).not.toBe(previewInputsKey(orderPreviewArgs({ ...form, sizeMode: 'lots' }, 'BUY', null)));
  });
});

describe('companion order draft', () => {
  it('fills the form from a well-formed draft only', () => {
    expect(readCompanionDraft({ symbol: ' gbpusd', side: 'sell', sl_points: 150.4, tp_points: 300, note: 'A pullback' })).toEqual({
      symbol: 'GBPUSD',
      side: 'SELL',
      slPoints: 150,
      tpPoints: 300,
      note: 'A pullback',
    });
    expect(readCompanionDraft({ symbol: 'EURUSD', side: 'HOLD' })).toBeNull();
    expect(readCompanionDraft(null)).toBeNull();
  });

  it('writes the note with one full stop', () => {
    expect(companionDraftNote('London breakout.', 'SELL')).toBe(
      'Filled in by the companion. London breakout. Check the size, stop and target, then press Sell yourself.',
    );
    expect(companionDraftNote('', 'BUY')).toBe(
      'Filled in by the companion. Check the size, stop and target, then press Buy yourself.',
    );
  });
});

describe('pre-trade checklist', () => {
  const items: ChecklistItem[] = [
    { id: 'stop', rule: 'Stop set', state: 'pass' },
    { id: 'news', rule: 'No news soon', state: 'fail', detail: 'NFP in 10 min' },
    { id: 'plan', rule: 'Is this in your plan?', state: 'ask' },
    { id: 'calm', rule: 'Are you calm?', state: 'ask' },
  ];

  it.each([
    ['skills and checklist on', { skills: { enabled: true, checklist: { enabled: true } } }, true],
    ['skills off', { skills: { enabled: false, checklist: { enabled: true } } }, false],
    ['checklist off', { skills: { enabled: true, checklist: { enabled: false } } }, false],
    ['no settings', null, false],
  ])('runs only with %s', (_, settings, on) => {
    expect(checklistEnabled(settings)).toBe(on);
  });

  it('asks for answers before continuing, then counts broken rules', () => {
    expect(checklistButton(items, {})).toEqual({
      kind: 'answer',
      text: 'Answer 2 questions',
      title: 'Answer your questions first',
    });
    expect(checklistButton(items, { plan: 'yes' })).toMatchObject({ text: 'Answer 1 question' });
    expect(checklistButton(items, { plan: 'yes', calm: 'yes' })).toEqual({
      kind: 'continue',
      text: 'Trade anyway (1 rule broken, noted)',
    });
    expect(checklistButton(items, { plan: 'no', calm: 'no' })).toMatchObject({ text: 'Trade anyway (3 rules broken, noted)' });
    expect(checklistButton(items.slice(0, 1), {})).toEqual({ kind: 'continue', text: 'All good: continue' });
  });

  it('records each question with its answer, "no" when unanswered', () => {
    expect(armedItems(items, { plan: 'yes' }).map((i) => i.state)).toEqual(['pass', 'fail', 'yes', 'no']);
  });
});

describe('order confirmation', () => {
  it('sums up an order with a stop, its risk and its approach', () => {
    const c = orderConfirmation(
      { side: 'SELL', symbol: 'EURUSD', lots: 0.05, slPoints: 205, tpPoints: 0 },
      { money: 51.25, pct: 0.5 },
      'Breakout v3',
      'USD',
    );
    expect(c.title).toBe('Sell 0.05 EURUSD?');
    expect(c.okText).toBe('Sell');
    expect(c.summary).toEqual([
      { label: 'Trade', value: 'Sell 0.05 lot EURUSD', tone: 'neg' },
      { label: 'Stop loss', value: '20.5 pips (205 points)' },
      { label: 'Take profit', value: 'None' },
      { label: 'Risk if the stop is hit', value: 'about 51.25 USD · 0.5% of equity', tone: 'warn' },
      { label: 'Approach', value: 'Breakout v3' },
    ]);
    expect(c.message).toBe('Pips are counted the usual way for most currency pairs (10 points = 1 pip).');
    expect(c.warning).toBe('This places a real order in MetaTrader with real money.');
  });

  it('warns about an order without a stop', () => {
    const c = orderConfirmation({ side: 'BUY', symbol: 'XAUUSD', lots: 1, slPoints: 0, tpPoints: 400 }, null, null);
    expect(c.summary).toContainEqual({ label: 'Stop loss', value: 'None', tone: 'warn' });
    expect(c.summary).toContainEqual({ label: 'Approach', value: 'Not recorded (skipped)' });
    expect(c.summary.map((f) => f.label)).not.toContain('Risk if the stop is hit');
    expect(c.message).toBe(
      'There is no stop loss: if the price moves against you, the loss has no limit until you close the trade.',
    );
  });
});

describe('sending an order', () => {
  const rules = { stopRequired: true, lotLimit: 1 };
  const sized: OrderPreview = { lots: 0.05, risk_pct: 0.5, money_at_risk: 50, side: 'BUY' };

  function setup(ctx: Partial<SendContext>, overrides: Partial<SendPorts> = {}) {
    const steps: string[] = [];
    const ports = {
      alert: vi.fn((text: string) => void steps.push(`alert: ${text}`)),
      previewAs: vi.fn(async (side: string) => {
        steps.push(`preview ${side}`);
        return { ...sized, side };
      }),
      checklist: vi.fn(async () => {
        steps.push('checklist');
        return null;
      }),
      arm: vi.fn(async () => void steps.push('arm')),
      confirm: vi.fn(async () => {
        steps.push('confirm');
        return true;
      }),
      place: vi.fn(async (label: string) => void steps.push(`place ${label}`)),
      ...overrides,
    } satisfies SendPorts;
    const context: SendContext = {
      form: { ...INITIAL_ORDER_FORM },
      preview: sized,
      previewMatches: true,
      rules,
      approach: null,
      ...ctx,
    };
    return { ports, context, steps };
  }

  it('sizes from the preview on screen, runs the checklist, asks, then places', async () => {
    const { ports, context, steps } = setup({});
    expect(await sendOrder('BUY', context, ports)).toBe('sent');
    expect(steps).toEqual(['checklist', 'confirm', 'place BUY 0.05 EURUSD']);
    expect(ports.place).toHaveBeenCalledWith('BUY 0.05 EURUSD', {
      side: 'BUY',
      symbol: 'EURUSD',
      lots: 0.05,
      slPoints: 200,
      tpPoints: 400,
    });
  });

  it.each<[string, Partial<SendContext>, string]>([
    [
      'no stop while one is required',
      { form: { ...INITIAL_ORDER_FORM, sizeMode: 'lots', slPoints: 0 }, preview: null, previewMatches: false },
      'Please set a stop loss: your risk limits require one on every trade (you can change that under Risk limits).',
    ],
    [
      'a size above the lot limit',
      { form: { ...INITIAL_ORDER_FORM, sizeMode: 'lots', lots: 2 } },
      'That size is above your limit of 1 lots. Lower it, or raise the limit under Risk limits.',
    ],
    [
      'a refusal the preview foresees',
      { preview: { ...sized, blocked: 'over the open-risk cap', stop_risk: { verdict: { code: 'OPEN_RISK', message: 'x' } } } },
      'The risk manager would refuse this order (OPEN_RISK): over the open-risk cap',
    ],
  ])('refuses %s before anything is asked or sent', async (_, ctx, alert) => {
    const { ports, context, steps } = setup(ctx);
    expect(await sendOrder('BUY', context, ports)).toBe('refused');
    expect(steps).toEqual([`alert: ${alert}`]);
  });

  it('sizes again at once when the preview on screen was made for other inputs', async () => {
    const { ports, context, steps } = setup(
      { preview: { lots: 0.4, risk_pct: 0.5 }, previewMatches: false },
      { previewAs: vi.fn(async () => ({ lots: 0.02, risk_pct: 0.5, side: 'SELL' })) },
    );
    await sendOrder('SELL', context, ports);
    expect(ports.previewAs).toHaveBeenCalledWith('SELL');
    expect(ports.place).toHaveBeenCalledWith('SELL 0.02 EURUSD', expect.objectContaining({ lots: 0.02 }));
    expect(steps.at(-1)).toBe('place SELL 0.02 EURUSD');
  });

  it('checks a stop-risk preview again as the side pressed, and stops when that fails', async () => {
    const withStopRisk = { ...sized, stop_risk: { before_pct: 1, after_pct: 1.5 } };
    const { ports, context } = setup({ preview: withStopRisk });
    await sendOrder('SELL', context, ports);
    expect(ports.previewAs).toHaveBeenCalledWith('SELL');

    const failing = setup({ preview: withStopRisk }, { previewAs: vi.fn(async () => Promise.reject('EA is offline')) });
    expect(await sendOrder('SELL', failing.context, failing.ports)).toBe('refused');
    expect(failing.steps).toEqual(["alert: The risk manager couldn't check this order: EA is offline"]);
  });

  it('sends a pinned approach with its token, or says why it cannot go', async () => {
    const chosen: ChosenApproach = { approach: { ref_id: 7 }, label: 'Breakout v3', view: null };
    const ok = setup({ approach: chosen, preview: { ...sized, approach_token: 'tok' } });
    await sendOrder('BUY', ok.context, ok.ports);
    expect(ok.ports.previewAs).not.toHaveBeenCalled();
    expect(ok.ports.place).toHaveBeenCalledWith(
      'BUY 0.05 EURUSD',
      expect.objectContaining({ approach: { ref_id: 7 }, approachToken: 'tok' }),
    );
    expect(vi.mocked(ok.ports.confirm).mock.calls[0]?.[0].summary).toContainEqual({ label: 'Approach', value: 'Breakout v3' });

    const stale = setup(
      { approach: chosen, preview: null, previewMatches: false },
      { previewAs: vi.fn(async () => ({ ...sized, approach_error: 'APPROACH_STALE: that rule no longer exists' })) },
    );
    expect(await sendOrder('BUY', stale.context, stale.ports)).toBe('refused');
    expect(stale.steps).toEqual(["alert: The approach can't be used for this order: that rule no longer exists"]);
  });

  it('follows the checklist: cancel stops, answers are recorded, a failure goes on without it', async () => {
    const cancelled = setup({}, { checklist: vi.fn(async () => 'cancel' as const) });
    expect(await sendOrder('BUY', cancelled.context, cancelled.ports)).toBe('cancelled');
    expect(cancelled.ports.confirm).not.toHaveBeenCalled();

    const items: ChecklistItem[] = [{ id: 1, rule: 'In your plan?', state: 'ask' }];
    const answered = setup(
      {},
      {
        checklist: vi.fn(async () => ({ items, answers: {} })),
        arm: vi.fn(async () => Promise.reject('Command pretrade_arm not found')),
      },
    );
    expect(await sendOrder('BUY', answered.context, answered.ports)).toBe('sent');
    expect(answered.ports.arm).toHaveBeenCalledWith({
      symbol: 'EURUSD',
      side: 'BUY',
      items: [{ id: 1, rule: 'In your plan?', state: 'no' }],
    });

    const broken = setup({}, { checklist: vi.fn(async () => Promise.reject('skill crashed')) });
    expect(await sendOrder('BUY', broken.context, broken.ports)).toBe('sent');
    expect(broken.steps).toEqual([
      "alert: The checklist couldn't run (skill crashed); the order goes on without it.",
      'confirm',
      'place BUY 0.05 EURUSD',
    ]);
  });

  it('sends nothing when the trader cancels the confirmation', async () => {
    const { ports, context } = setup({}, { confirm: vi.fn(async () => false) });
    expect(await sendOrder('BUY', context, ports)).toBe('cancelled');
    expect(ports.place).not.toHaveBeenCalled();
  });
});
