// "Check my trades": how the free book check (`position_check`) and the measure
// of risk to current stops (`risk_book`) read as tiles and table cells.

import { MISSING } from './formatTexts';
import { isPartialMeasure, limitPctText, stopRiskPctText } from './previewVerdict';
import { isOverLimit, type RiskBook } from './stopRiskMeasure';
import { isFiniteNumber } from './values';

export interface BookPosition {
  ticket: number;
  symbol?: string | null;
  side?: string | null;
  lots?: number | null;
  sl?: number | null;
  r?: number | null;
  zone?: string | null;
  risk_pct?: number | null;
  score?: number | null;
  score_label?: string | null;
  agrees?: boolean | null;
  hours_open?: number | null;
  notes?: readonly string[] | null;
}

export interface BookCheck {
  at_ms?: number | null;
  equity?: number | null;
  positions?: readonly BookPosition[] | null;
  heat_pct?: number | null;
  unstopped?: number | null;
  exposure?: Readonly<Record<string, number>> | null;
  notes?: readonly string[] | null;
}

export interface CheckTile {
  value: string;
  tone?: 'neg' | 'bad';
  context?: string;
}

export function checkButtonText(measuring: boolean, checked: boolean): string {
  if (measuring) return 'Measuring…';
  return checked ? 'Check again' : 'Check now (no AI)';
}

export function openRiskTile(check: BookCheck): CheckTile {
  const heat = isFiniteNumber(check.heat_pct) ? `${check.heat_pct.toFixed(1)}%` : '?';
  const unstopped = check.unstopped ?? 0;
  return {
    value: unstopped > 0 ? `${heat} + ${unstopped} unstopped` : heat,
    tone: (check.notes ?? []).some((n) => n.includes('above your')) ? 'neg' : undefined,
  };
}

export function declineTile(book: RiskBook | null, error: string | null): CheckTile {
  if (!book) return { value: MISSING, context: error ? 'not measured' : undefined };
  if (book.capability === false) return { value: MISSING, context: 'needs Corvale 3.03' };
  const partial = isPartialMeasure(book);
  const isOver = isOverLimit(book.total_pct, book.max_open_risk_pct);
  const limit = `limit ${limitPctText(book.max_open_risk_pct)}`;
  const unmeasured = book.unknown?.length ?? 0;
  const context = partial ? `at least; ${unmeasured} not measured · ${limit}` : limit;
  return {
    value: `${partial ? '≥ ' : ''}${stopRiskPctText(book.total_pct)}${isOver ? ' over the limit' : ''}`,
    tone: isOver ? 'bad' : undefined,
    context,
  };
}

/** "long EUR ×2 · short USD ×2", or "none". */
export function exposureText(exposure: BookCheck['exposure']): string {
  const parts = Object.entries(exposure ?? {})
    .filter(([, n]) => isFiniteNumber(n) && n !== 0)
    .map(([ccy, n]) => `${n > 0 ? 'long' : 'short'} ${ccy} ×${Math.abs(n)}`);
  return parts.length > 0 ? parts.join(' · ') : 'none';
}

// ---- Table cells ----

export function tradeText(p: BookPosition): string {
  return `#${p.ticket} ${p.side ?? ''} ${p.symbol ?? ''} ${p.lots ?? ''}`.trim();
}

const ZONES: Readonly<Record<string, string>> = {
  normal: 'normal',
  past_one_r: 'past +1R',
  near_target: 'near target',
  near_stop: 'near stop',
  no_stop: 'NO STOP',
  unknown: 'no quote',
};

export function zoneText(zone: string | null | undefined): string {
  return ZONES[zone ?? ''] ?? zone ?? MISSING;
}

export function rText(r: number | null | undefined): string {
  return isFiniteNumber(r) ? `${r > 0 ? '+' : ''}${r.toFixed(2)}R` : MISSING;
}

export function riskText(p: BookPosition): string {
  if (isFiniteNumber(p.risk_pct)) return `${p.risk_pct.toFixed(1)}%`;
  return isFiniteNumber(p.sl) && p.sl > 0 ? '?' : 'unlimited';
}

export function chartsView(p: BookPosition): { text: string; tone: 'pos' | 'neg' | null } {
  if (!isFiniteNumber(p.score)) return { text: MISSING, tone: null };
  const text = `${p.score > 0 ? '+' : ''}${p.score} ${p.score_label ?? ''}`.trim();
  return { text, tone: p.agrees === true ? 'pos' : p.agrees === false ? 'neg' : null };
}

export function openForText(hours: number | null | undefined): string {
  if (!isFiniteNumber(hours)) return MISSING;
  return hours < 48 ? `${Math.round(hours)}h` : `${(hours / 24).toFixed(1)}d`;
}

export function positionNotes(p: BookPosition): string[] {
  const notes = (p.notes ?? []).filter((n) => n.trim() !== '');
  return notes.length > 0 ? notes : ['fine'];
}
