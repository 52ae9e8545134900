// The measure of risk to current stops (`risk_book`): the verdict of the risk
// limits card and the short per-currency lines of "Check my trades".

import { countText, moneyText } from './formatTexts';
import { isPartialMeasure, limitPctText, stopRiskPctText } from './previewVerdict';
import { isFiniteNumber } from './values';

export interface UnmeasuredItem {
  /** None for the order being previewed. */
  ticket?: number | null;
  symbol?: string | null;
  reason?: string | null;
}

export interface RiskBucket {
  /** "long" or "short" */
  direction: string;
  currency: string;
  pct: number;
}

export interface RiskBook {
  capability?: boolean | null;
  measured_at_ms?: number | null;
  total_pct?: number | null;
  total_known?: number | null;
  equity?: number | null;
  complete?: boolean | null;
  incomplete?: string | null;
  unknown?: UnmeasuredItem[] | null;
  buckets?: RiskBucket[] | null;
  unmapped?: UnmeasuredItem[] | null;
  outside?: UnmeasuredItem[] | null;
  pending?: { ticket?: number | null; symbol?: string | null; kind?: string | null }[] | null;
  positions?: { attribution?: { kind?: string } | null; risk?: unknown }[] | null;
  max_open_risk_pct?: number | null;
  max_currency_risk_pct?: number | null;
}

/** The two stop-risk limits the measure is read against (0 or missing = off). */
export interface StopRiskLimits {
  max_open_risk_pct?: number | null;
  max_currency_risk_pct?: number | null;
}

// A figure that equals its limit after the engine's float arithmetic must not read as over it.
const OVER_TOLERANCE = 1e-9;

export function isOverLimit(value: number | null | undefined, limit: number | null | undefined): boolean {
  if (!isFiniteNumber(value)) return false;
  if (!limit || !(limit > 0)) return false;
  return value > limit * (1 + OVER_TOLERANCE);
}

/** The per-currency figures are only a lower bound. */
export function isPartialPerCurrency(book: RiskBook): boolean {
  if (book.complete === false || !!book.incomplete) return true;
  return (book.positions ?? []).some((p) => {
    const kind = p.attribution?.kind;
    if (kind === 'unknown') return true;
    return kind === 'mapped' && (p.risk === null || p.risk === undefined);
  });
}

export type StopRiskChipTone = 'bad' | 'warn' | 'ok' | 'info';

function totalLimit(book: RiskBook, limits: StopRiskLimits): number {
  return limits.max_open_risk_pct ?? book.max_open_risk_pct ?? 0;
}

function currencyLimit(book: RiskBook, limits: StopRiskLimits): number {
  return limits.max_currency_risk_pct ?? book.max_currency_risk_pct ?? 0;
}

function money(value: number | null | undefined): string {
  return isFiniteNumber(value) ? moneyText(value) : '?';
}

function itemText(item: UnmeasuredItem): string {
  const name = [item.ticket !== null && item.ticket !== undefined ? `#${item.ticket}` : null, item.symbol]
    .filter((part) => part)
    .join(' ');
  return item.reason ? `${name} (${item.reason})` : name;
}

function unmeasuredText(item: UnmeasuredItem): string {
  const symbol = item.symbol ? ` ${item.symbol}` : '';
  const what = item.ticket !== null && item.ticket !== undefined ? `ticket #${item.ticket}${symbol}` : `the new${symbol} order`;
  return `⚠ Cannot measure ${what} because it ${item.reason || 'is not measured'}.`;
}

function pendingList(book: RiskBook): string {
  const pending = book.pending ?? [];
  const shown = pending
    .slice(0, 5)
    .map((p) => [`#${p.ticket ?? '?'}`, p.symbol, p.kind].filter((part) => part).join(' '))
    .join(', ');
  return pending.length > 5 ? `${shown}, …` : shown;
}

export interface BucketLine {
  text: string;
  over: boolean;
}

export interface StopRiskVerdictView {
  chip: { tone: StopRiskChipTone; text: string };
  totalLine: string;
  /** The total is a lower bound ("partial measure" tag). */
  partial: boolean;
  /** The bar under the total: only when fully measured and a total limit is on. */
  bar: { text: string; share: number; over: boolean } | null;
  warnings: string[];
  long: BucketLine[];
  short: BucketLine[];
  /** A currency is over its limit: the lists are shown openly. */
  bucketsOpen: boolean;
  outsideLine: string | null;
  pendingLine: string;
}

export const BUCKETS_NOTE =
  'Long and short are kept apart and never netted, and the buckets are never added up: one trade counts in two of them (BUY EURUSD: long EUR and short USD).';

/** How a measure reads against the limits (the saved ones; the book's own when missing). */
export function stopRiskVerdict(book: RiskBook, limits: StopRiskLimits = {}): StopRiskVerdictView {
  const total = totalLimit(book, limits);
  const perCurrency = currencyLimit(book, limits);
  const partial = isPartialMeasure(book);
  const partialCurrency = isPartialPerCurrency(book);
  const totalPct = book.total_pct;
  const hasTotal = isFiniteNumber(totalPct);
  const totalOver = isOverLimit(totalPct, total);
  const buckets = book.buckets ?? [];
  const currencyOver = buckets.some((b) => isOverLimit(b.pct, perCurrency));
  const unknown = book.unknown ?? [];

  let chip: StopRiskVerdictView['chip'];
  if (totalOver) chip = { tone: 'bad', text: 'Over your limit' };
  else if (currencyOver) chip = { tone: 'bad', text: 'A currency is over its limit' };
  else if (partial) chip = { tone: 'warn', text: 'Partly measured' };
  else if (total > 0 || perCurrency > 0) chip = { tone: 'ok', text: 'Within your limits' };
  else chip = { tone: 'info', text: 'No limit set' };

  const limitText = `limit ${limitPctText(total)}`;
  let totalLine: string;
  if (!hasTotal) {
    totalLine = `Estimated decline to current stops: can't be measured as a share of equity (equity ${money(book.equity)}); ${limitText}.`;
  } else if (partial) {
    const what = unknown.length > 0 ? `${unknown.length} not measured` : 'the snapshot was incomplete';
    totalLine = `Estimated decline to current stops: at least ${stopRiskPctText(totalPct)} of equity, ${what}; ${limitText}.`;
  } else {
    totalLine = `Estimated decline to current stops: ${stopRiskPctText(totalPct)} of equity (${money(book.total_known)}); ${limitText}.`;
  }

  const bar =
    hasTotal && !partial && total > 0
      ? { text: `${stopRiskPctText(totalPct)} of the ${limitPctText(total)} limit`, share: Math.min(1, Math.max(0, totalPct / total)), over: totalOver }
      : null;

  const warnings: string[] = [];
  if (totalOver) {
    warnings.push(
      '⚠ Over the limit: the app refuses its own orders that would add to it. Closing trades and tightening stops still work.',
    );
  }
  if (book.complete === false || book.incomplete) {
    warnings.push(`⚠ The snapshot was incomplete (${book.incomplete || 'no reason given'}): the figures are a lower bound.`);
  }
  for (const item of unknown) warnings.push(unmeasuredText(item));
  const unmapped = book.unmapped ?? [];
  if (unmapped.length > 0) {
    warnings.push(
      `⚠ Currencies can't be placed: ${unmapped.map(itemText).join('; ')}. While the per-currency limit is on, orders that add risk are refused until these are resolved.`,
    );
  }

  const currencyLimitText = `limit ${limitPctText(perCurrency)}`;
  const bucketLine = (b: RiskBucket): BucketLine => {
    const over = isOverLimit(b.pct, perCurrency);
    const lead = partialCurrency ? 'at least ' : '';
    const direction = b.direction.toLowerCase() === 'short' ? 'Short' : 'Long';
    return {
      text: `${direction} ${b.currency} allocated stop risk: ${lead}${stopRiskPctText(b.pct)}; ${currencyLimitText}${over ? ' ⚠ over the limit' : ''}`,
      over,
    };
  };

  const outside = book.outside ?? [];
  const pending = book.pending ?? [];
  let pendingLine: string;
  if (pending.length === 0) {
    pendingLine =
      'No pending orders. Pending orders are never reserved by these limits: one can fill later without another check by the app.';
  } else {
    pendingLine = `${countText(pending.length, 'pending order')} (${pendingList(book)}) ${pending.length === 1 ? 'is' : 'are'} not reserved by these limits: contingent exposure that can fill later without another check by the app.`;
  }

  return {
    chip,
    totalLine,
    partial,
    bar,
    warnings,
    long: buckets.filter((b) => b.direction.toLowerCase() !== 'short').map(bucketLine),
    short: buckets.filter((b) => b.direction.toLowerCase() === 'short').map(bucketLine),
    bucketsOpen: currencyOver,
    outsideLine:
      outside.length > 0 ? `Outside the currency model, counted in the total only: ${outside.map(itemText).join('; ')}.` : null,
    pendingLine,
  };
}

export const CAPABILITY_MISSING =
  "⚠ Needs Corvale 3.03. The connected EA doesn't measure risk to stops yet. Update it from the notice at the top of the page or Settings → MetaTrader.";
export const CAPABILITY_MISSING_LIMIT_ON =
  ' Until then, with a limit on, orders that add risk are refused (EA_CAPABILITY_MISSING); closing trades and tightening stops still work.';

/**
 * The per-currency lines of "Check my trades": from a measure, or the sentence for
 * why there is none (`error`), with the measure time formatted by `timeText`.
 */
export function stopRiskBookLines(book: RiskBook | null, error: string | null, timeText: (ms: number) => string): string[] {
  if (!book) return error ? [`Risk to current stops couldn't be measured: ${error}`] : [];
  if (book.capability === false) return ['Risk to current stops needs Corvale 3.03: update the EA to see it.'];

  const partial = isPartialPerCurrency(book);
  const buckets = book.buckets ?? [];
  const side = (direction: 'long' | 'short') => {
    const list = buckets
      .filter((b) => (b.direction.toLowerCase() === 'short' ? 'short' : 'long') === direction)
      .map((b) => `${direction} ${b.currency} ${partial ? '≥ ' : ''}${stopRiskPctText(b.pct)}`);
    return list.length > 0 ? list.join(' · ') : 'none';
  };
  const lines = [
    `Stop risk per currency (limit ${limitPctText(book.max_currency_risk_pct)}): long: ${side('long')}; short: ${side('short')}. Long and short apart, never netted or added up.`,
  ];
  const unknown = book.unknown ?? [];
  if (unknown.length > 0) lines.push(`Not measured: ${unknown.map(itemText).join('; ')}.`);
  const outside = book.outside ?? [];
  if (outside.length > 0) lines.push(`Outside the currency model (in the total only): ${outside.map(itemText).join('; ')}.`);
  const unmapped = book.unmapped ?? [];
  if (unmapped.length > 0) lines.push(`Currencies can't be placed: ${unmapped.map(itemText).join('; ')}.`);
  const pending = book.pending ?? [];
  if (pending.length > 0) {
    lines.push(
      `${countText(pending.length, 'pending order')}: not reserved by the limits; they can fill without another check.`,
    );
  }
  const measured = book.measured_at_ms !== null && book.measured_at_ms !== undefined ? ` Measured ${timeText(book.measured_at_ms)}.` : '';
  lines.push(`An estimate at current prices: gaps, slippage and charges can make the loss larger.${measured}`);
  return lines;
}
