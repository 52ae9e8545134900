// The new-order form's rules that need no screen: when it is closed, what its
// hints say, and what stops an order before anything is asked or sent.

import { withoutCode } from './commandErrors';
import { pipsText, rewardToRisk } from './numberFields';
import type { OrderPreview, Side, SizeMode } from './previewVerdict';

export interface OrderFormValues {
  symbol: string;
  sizeMode: SizeMode;
  /** Typed lots (lots mode). */
  lots: number;
  slPoints: number;
  tpPoints: number;
  side: Side;
}

export const INITIAL_ORDER_FORM: Readonly<OrderFormValues> = {
  symbol: 'EURUSD',
  sizeMode: 'risk',
  lots: 0.01,
  slPoints: 200,
  tpPoints: 400,
  side: 'BUY',
};

export interface OrderGateStatus {
  limits?: { trading_halted?: boolean | null } | null;
  day?: { loss_halted?: boolean | null } | null;
  risk?: {
    max_loss_halted?: boolean | null;
    weekly_halted?: boolean | null;
    paused_until_ms?: number | null;
  } | null;
  emergency?: unknown;
  protection?: readonly { state?: string | null }[] | null;
}

/** The form is closed while nothing could be placed anyway. */
export function orderFormDisabled(status: OrderGateStatus | null, online: boolean, nowMs: number): boolean {
  if (!online) return true;
  if (!status) return false;
  const risk = status.risk ?? {};
  return (
    !!status.limits?.trading_halted ||
    !!status.day?.loss_halted ||
    !!risk.weekly_halted ||
    !!risk.max_loss_halted ||
    (risk.paused_until_ms ?? 0) > nowMs ||
    (status.emergency !== null && status.emergency !== undefined) ||
    (status.protection ?? []).some((p) => p.state === 'unprotected')
  );
}

// ---- Hints ----

export function stopHint(slPoints: number): string {
  return slPoints > 0
    ? `${pipsText(slPoints)} from the entry price. The trade closes there automatically and the loss stops growing.`
    : '⚠ No stop loss: if the price moves against you, the loss has no limit until you close the trade.';
}

export function targetHint(slPoints: number, tpPoints: number): string {
  if (!(tpPoints > 0)) return 'No target: the trade stays open until you close it or the stop is hit.';
  let text = `${pipsText(tpPoints)} from the entry`;
  const ratio = rewardToRisk(slPoints, tpPoints);
  if (ratio !== null) {
    text += ` · reward-to-risk ${ratio.toFixed(1)}:1`;
    if (ratio < 1) text += ' (the target is closer than the stop)';
  }
  return text;
}

// ---- Sending ----

export interface OrderRequest {
  side: Side;
  symbol: string;
  lots: number;
  slPoints: number;
  tpPoints: number;
}

export interface OrderRules {
  /** Whether every order needs a stop (default yes). */
  stopRequired: boolean;
  /** The largest size allowed (default 1); 0 switches the cap off. */
  lotLimit: number;
}

export type OrderCheck = { ok: true; request: OrderRequest } | { ok: false; alert: string };

const NOT_SIZED =
  'The risk manager has not sized this order yet. Set a stop loss and wait a moment, or type the lots yourself.';

/** The request for this side, or the first reason the order can't go (in the order the trader is told). */
export function checkOrder(
  form: OrderFormValues,
  side: Side,
  preview: OrderPreview | null,
  rules: OrderRules,
): OrderCheck {
  const symbol = form.symbol.trim().toUpperCase();
  const slPoints = wholePoints(form.slPoints);
  const tpPoints = wholePoints(form.tpPoints);
  if (!symbol) return { ok: false, alert: 'Enter a symbol (e.g. EURUSD).' };
  let lots: number;
  if (form.sizeMode === 'risk') {
    const sized = preview?.lots;
    if (sized === null || sized === undefined || !Number.isFinite(sized)) {
      return { ok: false, alert: preview?.cannot_size || NOT_SIZED };
    }
    lots = sized;
  } else {
    lots = form.lots;
  }
  if (!(lots > 0)) return { ok: false, alert: 'Enter a trade size above 0 (0.01 is the smallest).' };
  if (rules.lotLimit > 0 && lots - rules.lotLimit > 1e-9) {
    return {
      ok: false,
      alert: `That size is above your limit of ${rules.lotLimit} lots. Lower it, or raise the limit under Risk limits.`,
    };
  }
  if (slPoints === 0 && rules.stopRequired) {
    return {
      ok: false,
      alert:
        'Please set a stop loss: your risk limits require one on every trade (you can change that under Risk limits).',
    };
  }
  return { ok: true, request: { side, symbol, lots, slPoints, tpPoints } };
}

function wholePoints(points: number): number {
  return Number.isFinite(points) ? Math.max(0, Math.round(points)) : 0;
}

/** Whether the order must be previewed again, as this side, before it goes. */
export function needsFreshPreview(side: Side, preview: OrderPreview | null, approachPinned: boolean): boolean {
  if (!preview?.stop_risk && !approachPinned) return false;
  return preview === null || preview.side !== side;
}

export function previewFailedAlert(error: string): string {
  return `The risk manager couldn't check this order: ${error}`;
}

/** Why a pinned approach can't go with this preview, or null when it can. */
export function approachProblem(preview: OrderPreview): string | null {
  if (preview.approach_error) {
    return `The approach can't be used for this order: ${withoutCode(preview.approach_error, 'APPROACH_STALE')}`;
  }
  if (!preview.approach_token) return "The approach can't be used for this order: check the order again";
  return null;
}

/** The refusal the risk manager would give, or null when it would take the order. */
export function blockedAlert(preview: OrderPreview): string | null {
  if (!preview.blocked) return null;
  const code = preview.stop_risk?.verdict?.code;
  return code
    ? `The risk manager would refuse this order (${code}): ${preview.blocked}`
    : `The risk manager would refuse this order: ${preview.blocked}`;
}
