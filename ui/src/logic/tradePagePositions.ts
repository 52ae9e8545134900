// Open trades on the Trade page: which rows are open positions, how a stop or
// target edit turns into what `modify_position` is sent, and the lead's texts.

export type PositionRow = Readonly<Record<string, string | undefined>>;

function typeOf(row: PositionRow): string {
  return (row.TYPE ?? '').trim().toUpperCase();
}

/** BUY and SELL rows are positions; any other type is a pending order. */
export function isOpenPosition(row: PositionRow): boolean {
  const type = typeOf(row);
  return type === 'BUY' || type === 'SELL';
}

export function isPendingOrder(row: PositionRow): boolean {
  const type = typeOf(row);
  return type !== '' && type !== 'BUY' && type !== 'SELL';
}

export function typeTone(type: string | undefined): 'pos' | 'neg' | null {
  const t = (type ?? '').trim().toUpperCase();
  if (t.startsWith('BUY')) return 'pos';
  if (t.startsWith('SELL')) return 'neg';
  return null;
}

/** A reported stop or target level; null for none (empty or 0). */
export function levelOf(text: string | undefined): number | null {
  const trimmed = (text ?? '').trim();
  if (trimmed === '') return null;
  const n = Number(trimmed);
  return Number.isFinite(n) && n !== 0 ? n : null;
}

/** What the edit box starts with: the level as reported, empty for none. */
export function levelBoxText(text: string | undefined): string {
  return levelOf(text) === null ? '' : (text ?? '').trim();
}

export const LEVEL_ALERT = 'Enter a price, e.g. 1.08250, or leave it empty for no level.';

/** null = leave it, 0 = remove it, else the new level; 'bad' for text that is no price. */
function readLevel(current: string | undefined, typed: string): number | null | 'bad' {
  const text = typed.trim();
  if (text === levelBoxText(current)) return null;
  if (text === '') return 0;
  const n = Number(text);
  if (!Number.isFinite(n) || n < 0) return 'bad';
  return n === (levelOf(current) ?? 0) ? null : n;
}

export type LevelEdit =
  | { kind: 'unchanged' }
  | { kind: 'alert'; text: string }
  | { kind: 'send'; sl: number | null; tp: number | null };

export function slTpEdit(row: PositionRow, typed: { sl: string; tp: string }): LevelEdit {
  const sl = readLevel(row.SL, typed.sl);
  const tp = readLevel(row.TP, typed.tp);
  if (sl === 'bad' || tp === 'bad') return { kind: 'alert', text: LEVEL_ALERT };
  if (sl === null && tp === null) return { kind: 'unchanged' };
  return { kind: 'send', sl, tp };
}

// ---- The lead's review ----

/** "EURUSD BUY 0.10 lots @ 1.08, SL 1.07 TP none, P/L 12.5" for a one-trade review. */
export function reviewDetails(row: PositionRow): string {
  const level = (text: string | undefined): string => (levelOf(text) === null ? 'none' : (text ?? '').trim());
  return `${row.SYMBOL ?? ''} ${row.TYPE ?? ''} ${row.LOTS ?? ''} lots @ ${row.PRICE ?? ''}, SL ${level(row.SL)}, TP ${level(row.TP)}, P/L ${row.PROFIT ?? ''}`;
}

export interface ProposalRecord {
  id?: number | string | null;
  kind?: string | null;
  side?: string | null;
  symbol?: string | null;
  ticket?: number | null;
  sl_price?: number | null;
  tp_price?: number | null;
  status?: string | null;
}

const KIND_WORDS: Readonly<Record<string, string>> = { open: 'Open', close: 'Close', modify: 'Change' };

/** One plain line per idea: "Close #123 EURUSD · pending". */
export function proposalSummary(p: ProposalRecord): string {
  const kind = p.kind ?? '';
  const parts = [KIND_WORDS[kind] ?? kind];
  if (kind === 'open' && p.side) parts.push(p.side);
  if (p.ticket !== null && p.ticket !== undefined) parts.push(`#${p.ticket}`);
  if (p.symbol) parts.push(p.symbol);
  if (kind === 'modify') {
    if (typeof p.sl_price === 'number' && p.sl_price > 0) parts.push(`SL ${p.sl_price}`);
    if (typeof p.tp_price === 'number' && p.tp_price > 0) parts.push(`TP ${p.tp_price}`);
  }
  const line = parts.filter((s) => s !== '').join(' ');
  return p.status ? `${line} · ${p.status}` : line;
}

/**
 * The rows of a positions reply; null for an error reply or an answer of
 * another shape, so the last good list stays on screen.
 */
export function positionRows(reply: unknown): Record<string, string>[] | null {
  if (typeof reply !== 'object' || reply === null) return null;
  const { status, records } = reply as { status?: unknown; records?: unknown };
  if (status !== 'ok' || !Array.isArray(records)) return null;
  return records.filter((row): row is Record<string, string> => typeof row === 'object' && row !== null);
}
