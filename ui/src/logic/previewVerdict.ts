// The new-order form's preview: when to ask the risk manager again, and how the
// stop-risk part of its answer reads.

import { plainNumber } from './formatTexts';
import { isFiniteNumber } from './values';

export type Side = 'BUY' | 'SELL';
export type SizeMode = 'risk' | 'lots';

export interface StopRiskMeasure {
  complete?: boolean | null;
  /** Why the snapshot was incomplete. */
  incomplete?: string | null;
  /** Positions (or the new order) that could not be measured. */
  unknown?: readonly unknown[] | null;
}

export interface StopRiskPreview {
  before_pct?: number | null;
  after_pct?: number | null;
  after?: StopRiskMeasure | null;
  verdict?: { code: string; message: string } | null;
  max_open_risk_pct?: number | null;
  max_currency_risk_pct?: number | null;
}

export interface OrderPreview {
  lots?: number | null;
  risk_pct?: number | null;
  money_at_risk?: number | null;
  equity?: number | null;
  side?: string | null;
  blocked?: string | null;
  cannot_size?: string | null;
  unchecked?: readonly string[] | null;
  stop_risk?: StopRiskPreview | null;
  approach_token?: string | null;
  approach_error?: string | null;
}

export const PREVIEW_DELAY_MS = 400;

// ---- When to preview ----

export interface PreviewInputs {
  symbol: string;
  slPoints: number;
  /** Typed lots; sent in lots mode only. */
  lots: number;
  sizeMode: SizeMode;
  side: Side;
  /** The pinned approach, or null. */
  approach: unknown;
  disabled: boolean;
}

export interface PreviewArgs {
  symbol: string;
  slPoints: number;
  lots?: number;
  side: Side;
  approach: unknown;
}

/** What a change of the form's inputs asks for: nothing (form disabled), dropping the shown preview, or a call. */
export type PreviewPlan = { kind: 'idle' } | { kind: 'clear' } | { kind: 'call'; args: PreviewArgs };

/** What `preview_order` is asked for these inputs: the typed lots go in lots mode only. */
export function previewArgs(inputs: Omit<PreviewInputs, 'disabled'>): PreviewArgs {
  const args: PreviewArgs = {
    symbol: inputs.symbol.trim().toUpperCase(),
    slPoints: Math.max(0, Math.round(inputs.slPoints)),
    side: inputs.side,
    approach: inputs.approach ?? null,
  };
  if (inputs.sizeMode === 'lots') args.lots = inputs.lots;
  return args;
}

export function planPreview(inputs: PreviewInputs): PreviewPlan {
  if (inputs.disabled) return { kind: 'idle' };
  const args = previewArgs(inputs);
  if (!args.symbol || !(args.slPoints > 0)) return { kind: 'clear' };
  if (inputs.sizeMode === 'lots' && !(inputs.lots > 0)) return { kind: 'clear' };
  return { kind: 'call', args };
}

export interface PreviewTimers {
  set: (run: () => void, ms: number) => unknown;
  clear: (handle: unknown) => void;
}

export interface PreviewSink {
  /** Asks the risk manager (`preview_order`). */
  call: (args: PreviewArgs) => Promise<OrderPreview>;
  /** A preview for the current inputs, or null to clear it. */
  show: (preview: OrderPreview | null) => void;
  /** The preview failed: clear it and say why. */
  fail: (error: unknown) => void;
}

const realTimers: PreviewTimers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * Waits until the inputs have been still for the delay (each change restarts
 * the wait), then previews; an answer for inputs that changed since is dropped.
 */
export class PreviewScheduler {
  private pending: unknown = null;
  private generation = 0;
  private disposed = false;

  constructor(
    private readonly sink: PreviewSink,
    private readonly timers: PreviewTimers = realTimers,
    private readonly delayMs: number = PREVIEW_DELAY_MS,
  ) {}

  inputsChanged(inputs: PreviewInputs): void {
    if (this.disposed) return;
    this.cancelWait();
    const generation = ++this.generation;
    const plan = planPreview(inputs);
    if (plan.kind === 'idle') return;
    if (plan.kind === 'clear') {
      this.sink.show(null);
      return;
    }
    this.pending = this.timers.set(() => {
      this.pending = null;
      void this.run(plan.args, generation);
    }, this.delayMs);
  }

  /**
   * Previews at once (before sending), superseding any wait or call under way.
   * Resolves with the answer, or rejects with the error after showing it.
   */
  async previewNow(args: PreviewArgs): Promise<OrderPreview> {
    this.cancelWait();
    const generation = ++this.generation;
    return this.run(args, generation, true);
  }

  /** The form closed: no more calls, and answers still on their way are dropped. */
  dispose(): void {
    this.cancelWait();
    this.disposed = true;
    this.generation++;
  }

  private cancelWait(): void {
    if (this.pending !== null) this.timers.clear(this.pending);
    this.pending = null;
  }

  private async run(args: PreviewArgs, generation: number, rethrow = false): Promise<OrderPreview> {
    try {
      const preview = await this.sink.call(args);
      if (generation === this.generation && !this.disposed) this.sink.show(preview);
      return preview;
    } catch (error) {
      if (generation === this.generation && !this.disposed) this.sink.fail(error);
      if (rethrow) throw error;
      return {};
    }
  }
}

export function sizingUnavailableText(error: string): string {
  return `Sizing unavailable: ${error}`;
}

// ---- Percent texts ----

/** A stop-risk share of equity: "?" when unknown, "under 0.01%" for a sliver, else two decimals. */
export function stopRiskPctText(pct: number | null | undefined): string {
  if (!isFiniteNumber(pct)) return '?';
  if (pct > 0 && pct < 0.005) return 'under 0.01%';
  return `${pct.toFixed(2)}%`;
}

/** A limit as the trader set it: "2.5%", or "off" for 0. */
export function limitPctText(limit: number | null | undefined): string {
  return limit && limit > 0 ? `${plainNumber(limit)}%` : 'off';
}

// ---- Stop-risk part of the preview ----

/** Whether a measure is only a lower bound: incomplete, or some position unmeasured. */
export function isPartialMeasure(measure: StopRiskMeasure | null | undefined): boolean {
  if (!measure) return false;
  return measure.complete === false || !!measure.incomplete || (measure.unknown?.length ?? 0) > 0;
}

export type ChipTone = 'ok' | 'bad';

export interface StopRiskPreviewView {
  chip: { tone: ChipTone; text: string };
  riskLine: string;
  verdictLine: string;
}

export function stopRiskPreviewView(stopRisk: StopRiskPreview, side: string): StopRiskPreviewView {
  const verdict = stopRisk.verdict ?? null;
  const partial = isPartialMeasure(stopRisk.after);

  let figures: string;
  if (!isFiniteNumber(stopRisk.before_pct) || !isFiniteNumber(stopRisk.after_pct)) {
    figures = 'not measurable';
  } else {
    const lead = partial ? 'at least ' : '';
    figures = `${lead}${stopRiskPctText(stopRisk.before_pct)} now → ${lead}${stopRiskPctText(stopRisk.after_pct)} with this order`;
  }
  const total = stopRisk.max_open_risk_pct ?? 0;
  const perCurrency = stopRisk.max_currency_risk_pct ?? 0;
  let riskLine = `Risk to current stops as a ${side}: ${figures}`;
  riskLine += total > 0 ? `; limit ${plainNumber(total)}%` : '; total limit off';
  if (perCurrency > 0) riskLine += `, ${plainNumber(perCurrency)}% per currency direction`;
  const unmeasured = stopRisk.after?.unknown?.length ?? 0;
  if (partial && unmeasured > 0) riskLine += ` (${unmeasured} not measured)`;

  return {
    chip: verdict ? { tone: 'bad', text: 'Would be refused' } : { tone: 'ok', text: 'Fits your stop-risk limits' },
    riskLine,
    verdictLine: verdict
      ? `⚠ Would be refused: ${verdict.code} · ${verdict.message}`
      : 'Within the stop-risk limits on this snapshot (checked again on sending).',
  };
}

/** The other side, for "Check it as a {other side} instead". */
export function otherSide(side: Side): Side {
  return side === 'BUY' ? 'SELL' : 'BUY';
}
