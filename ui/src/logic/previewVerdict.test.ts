import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  PreviewScheduler,
  limitPctText,
  planPreview,
  stopRiskPctText,
  stopRiskPreviewView,
  type OrderPreview,
  type PreviewArgs,
  type PreviewInputs,
} from './previewVerdict';

const inputs = (patch: Partial<PreviewInputs> = {}): PreviewInputs => ({
  symbol: 'eurusd',
  slPoints: 200,
  lots: 0.01,
  sizeMode: 'risk',
  side: 'BUY',
  approach: null,
  disabled: false,
  ...patch,
});

describe('what a change of the form asks for', () => {
  it.each<[string, Partial<PreviewInputs>, string]>([
    ['disabled form', { disabled: true }, 'idle'],
    ['empty symbol', { symbol: ' ' }, 'clear'],
    ['no stop', { slPoints: 0 }, 'clear'],
    ['lots mode without a size', { sizeMode: 'lots', lots: 0 }, 'clear'],
    ['risk mode ignores typed lots', { lots: 0 }, 'call'],
  ])('%s', (_name, patch, kind) => {
    expect(planPreview(inputs(patch)).kind).toBe(kind);
  });

  it('sends lots only in lots mode', () => {
    expect(planPreview(inputs())).toEqual({
      kind: 'call',
      args: { symbol: 'EURUSD', slPoints: 200, side: 'BUY', approach: null },
    });
    const typed = planPreview(inputs({ sizeMode: 'lots', lots: 0.3, approach: { ref_id: 'r1' } }));
    expect(typed).toEqual({
      kind: 'call',
      args: { symbol: 'EURUSD', slPoints: 200, lots: 0.3, side: 'BUY', approach: { ref_id: 'r1' } },
    });
  });
});

describe('preview scheduling', () => {
  let calls: { args: PreviewArgs; resolve: (p: OrderPreview) => void; reject: (e: unknown) => void }[];
  let shown: (OrderPreview | null)[];
  let failures: unknown[];
  let scheduler: PreviewScheduler;

  beforeEach(() => {
    vi.useFakeTimers();
    calls = [];
    shown = [];
    failures = [];
    scheduler = new PreviewScheduler({
      call: (args) => new Promise((resolve, reject) => calls.push({ args, resolve, reject })),
      show: (p) => shown.push(p),
      fail: (e) => failures.push(e),
    });
  });
  afterEach(() => vi.useRealTimers());

  it('waits 400 ms after the last change, restarting on each change', () => {
    scheduler.inputsChanged(inputs({ symbol: 'E' }));
    vi.advanceTimersByTime(399);
    scheduler.inputsChanged(inputs({ symbol: 'EU' }));
    vi.advanceTimersByTime(399);
    expect(calls).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(calls.map((c) => c.args.symbol)).toEqual(['EU']);
  });

  it('drops an answer for inputs that changed since', async () => {
    scheduler.inputsChanged(inputs({ side: 'BUY' }));
    vi.advanceTimersByTime(400);
    scheduler.inputsChanged(inputs({ side: 'SELL' }));
    vi.advanceTimersByTime(400);
    calls[1]!.resolve({ side: 'SELL' });
    calls[0]!.resolve({ side: 'BUY' });
    calls[0]!.reject('late');
    await vi.runAllTimersAsync();
    expect(shown).toEqual([{ side: 'SELL' }]);
    expect(failures).toEqual([]);
  });

  it('clears at once when the inputs cannot be previewed, and cancels the wait', () => {
    scheduler.inputsChanged(inputs());
    scheduler.inputsChanged(inputs({ slPoints: 0 }));
    vi.advanceTimersByTime(1000);
    expect(calls).toHaveLength(0);
    expect(shown).toEqual([null]);
  });

  it('reports a failure for the current inputs', async () => {
    scheduler.inputsChanged(inputs());
    vi.advanceTimersByTime(400);
    calls[0]!.reject('No quote for EURUSD.');
    await vi.runAllTimersAsync();
    expect(failures).toEqual(['No quote for EURUSD.']);
  });

  it('previews at once before sending and supersedes a pending wait', async () => {
    scheduler.inputsChanged(inputs());
    const now = scheduler.previewNow({ symbol: 'EURUSD', slPoints: 200, side: 'SELL', approach: null });
    vi.advanceTimersByTime(1000);
    expect(calls).toHaveLength(1);
    calls[0]!.resolve({ side: 'SELL' });
    await expect(now).resolves.toEqual({ side: 'SELL' });
    expect(shown).toEqual([{ side: 'SELL' }]);
  });

  it('shows nothing after it is disposed', async () => {
    scheduler.inputsChanged(inputs());
    vi.advanceTimersByTime(400);
    scheduler.dispose();
    calls[0]!.resolve({});
    scheduler.inputsChanged(inputs());
    await vi.runAllTimersAsync();
    expect(shown).toEqual([]);
    expect(calls).toHaveLength(1);
  });
});

describe('stop-risk texts', () => {
  it.each([
    [undefined, '?'],
    [0.004, 'under 0.01%'],
    [0.005, '0.01%'],
    [0, '0.00%'],
    [3.456, '3.46%'],
  ])('percentage %j', (pct, text) => {
    expect(stopRiskPctText(pct)).toBe(text);
  });

  it('writes limits', () => {
    expect(limitPctText(0)).toBe('off');
    expect(limitPctText(2.5)).toBe('2.5%');
    expect(limitPctText(null)).toBe('off');
  });

  it('reads a fitting order', () => {
    expect(
      stopRiskPreviewView({ before_pct: 1.2, after_pct: 2, max_open_risk_pct: 5, max_currency_risk_pct: 2.5, after: { complete: true } }, 'BUY'),
    ).toEqual({
      chip: { tone: 'ok', text: 'Fits your stop-risk limits' },
      riskLine: 'Risk to current stops as a BUY: 1.20% now → 2.00% with this order; limit 5%, 2.5% per currency direction',
      verdictLine: 'Within the stop-risk limits on this snapshot (checked again on sending).',
    });
  });

  it('reads a refused order on a partial measure', () => {
    const view = stopRiskPreviewView(
      {
        before_pct: 4.5,
        after_pct: 5.5,
        max_open_risk_pct: 5,
        after: { complete: true, unknown: [{ ticket: 7 }, { ticket: 8 }] },
        verdict: { code: 'OPEN_RISK_LIMIT', message: 'The total would pass 5%.' },
      },
      'SELL',
    );
    expect(view.chip).toEqual({ tone: 'bad', text: 'Would be refused' });
    expect(view.riskLine).toBe(
      'Risk to current stops as a SELL: at least 4.50% now → at least 5.50% with this order; limit 5% (2 not measured)',
    );
    expect(view.verdictLine).toBe('⚠ Would be refused: OPEN_RISK_LIMIT · The total would pass 5%.');
  });

  it('says when a figure cannot be measured', () => {
    expect(stopRiskPreviewView({ before_pct: 1, after_pct: null }, 'BUY').riskLine).toBe(
      'Risk to current stops as a BUY: not measurable; total limit off',
    );
  });
});
