// Shared texts and small display decisions every page uses alike: percentages,
// "time ago", score and conviction readings, direction marks, meters, icons.

export type KitTone = 'good' | 'ok' | 'warn' | 'bad' | 'off' | 'info';

export const MISSING = '–';

export function chipDot(tone: KitTone | 'pos' | 'neg'): string {
  return tone === 'off' ? '○' : '●';
}

/** "+1.25%", "-0.50%", "–" when missing. */
export function percentText(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return MISSING;
  return `${value > 0 ? '+' : ''}${value.toFixed(2)}%`;
}

/** A figure as the trader typed it, without float noise or trailing zeros: 2.5 → "2.5", 3 → "3". */
export function plainNumber(value: number, decimals = 4): string {
  return String(Number(value.toFixed(decimals)));
}

/** Lots as the trader reads them: "0.05", "1.2"; 0.30000000000000004 reads "0.3". */
export function lotsText(lots: number): string {
  return plainNumber(lots);
}

/** "1,234.50", or "1,234.50 USD" when the currency is known. */
export function moneyText(value: number, currency?: string | null): string {
  const amount = value.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return currency ? `${amount} ${currency}` : amount;
}

/** "1 position", "3 positions" */
export function countText(n: number, noun: string): string {
  return `${n} ${noun}${n === 1 ? '' : 's'}`;
}

/** "never", "just now", "{m} min ago", "{h} h ago", "{d} days ago". */
export function timeAgo(atMs: number | null | undefined, nowMs: number): string {
  if (atMs === null || atMs === undefined || !Number.isFinite(atMs)) return 'never';
  const seconds = (nowMs - atMs) / 1000;
  if (seconds < 90) return 'just now';
  const minutes = seconds / 60;
  if (minutes < 90) return `${Math.round(minutes)} min ago`;
  const hours = minutes / 60;
  if (hours < 36) return `${Math.round(hours)} h ago`;
  return `${countText(Math.round(hours / 24), 'day')} ago`;
}

export interface ScoreBarView {
  /** Signed share of the half-width, -1..1. */
  share: number;
  tone: 'pos' | 'neg' | 'plain';
  tooltip: string;
  text: string;
}

/** A -100..+100 score; null when there is no score (shown as "–"). */
export function scoreBar(score: number | null | undefined, label: string): ScoreBarView | null {
  if (score === null || score === undefined || !Number.isFinite(score)) return null;
  const clamped = Math.max(-100, Math.min(100, score));
  return {
    share: clamped / 100,
    tone: score >= 20 ? 'pos' : score <= -20 ? 'neg' : 'plain',
    tooltip: `${score > 0 ? '+' : ''}${score} (${label})`,
    text: String(score),
  };
}

export function clampConviction(value: number): number {
  return Math.max(-3, Math.min(3, value));
}

export function convictionTooltip(value: number): string {
  const v = clampConviction(value);
  return `Conviction ${v > 0 ? '+' : ''}${v} (-3 to +3)`;
}

/** Which of the six cells (-3..-1, 1..3) are lit for a conviction. */
export function convictionCells(value: number): { at: number; lit: boolean }[] {
  const v = clampConviction(value);
  return [-3, -2, -1, 1, 2, 3].map((at) => ({ at, lit: v < 0 ? at < 0 && at >= v : at > 0 && at <= v }));
}

export type Direction = 'up' | 'down' | 'flat';

export function directionOf(word: string | null | undefined): Direction {
  const w = (word ?? '').trim().toLowerCase();
  if (w === 'buy' || w === 'long' || w === 'bullish') return 'up';
  if (w === 'sell' || w === 'short' || w === 'bearish') return 'down';
  return 'flat';
}

export function directionMark(direction: Direction): string {
  return direction === 'up' ? '▲' : direction === 'down' ? '▼' : '◆';
}

/** "▲ bullish", "▼ short", "◆ neutral". */
export function biasTag(bias: string): string {
  const w = bias.trim().toLowerCase();
  const mark = w === 'bullish' || w === 'long' ? '▲' : w === 'bearish' || w === 'short' ? '▼' : '◆';
  return `${mark} ${bias}`;
}

export function probabilityPercent(value: number): number {
  return Number.isFinite(value) ? Math.max(0, Math.min(100, value)) : 0;
}

export function meterTone(score: number, max = 100): 'good' | 'warn' | 'bad' {
  if (score >= 0.6 * max) return 'good';
  if (score >= 0.45 * max) return 'warn';
  return 'bad';
}

export const VERDICT_WORDS = {
  good: 'Looks sound so far',
  warn: 'Mixed: read with care',
  bad: 'Needs attention',
  info: 'Not enough to judge yet',
} as const;

export function noteDelayMs(index: number): number {
  return 45 * Math.min(Math.max(index, 0), 8);
}

// ---- Page and empty-state icons ----

const HOME = '#22c55e';
const TRADE = '#6c8cff';
const STUDY = '#a855f7';
const RECORDS = '#f59e0b';
const SYSTEM = '#64748b';

export const PAGE_ICONS: Readonly<Record<string, { icon: string; colour: string }>> = {
  home: { icon: '🏠', colour: HOME },
  day: { icon: '🗓️', colour: HOME },
  brief: { icon: '☀️', colour: HOME },
  news: { icon: '📰', colour: HOME },
  alerts: { icon: '🔔', colour: HOME },
  trade: { icon: '💱', colour: TRADE },
  lead: { icon: '🧭', colour: TRADE },
  challenge: { icon: '🎯', colour: TRADE },
  markets: { icon: '📊', colour: STUDY },
  research: { icon: '🔎', colour: STUDY },
  radar: { icon: '📡', colour: STUDY },
  replay: { icon: '⏯️', colour: STUDY },
  portfolio: { icon: '🧺', colour: STUDY },
  shadow: { icon: '👥', colour: STUDY },
  'strategy-page': { icon: '🧬', colour: STUDY },
  backtester: { icon: '🧪', colour: STUDY },
  'my-strategies': { icon: '🗂️', colour: STUDY },
  indicators: { icon: '📈', colour: STUDY },
  history: { icon: '📒', colour: RECORDS },
  execution: { icon: '💸', colour: RECORDS },
  review: { icon: '🔁', colour: RECORDS },
  'rule-health': { icon: '💓', colour: RECORDS },
  help: { icon: '❓', colour: SYSTEM },
  health: { icon: '🩺', colour: SYSTEM },
  'data-quality': { icon: '🧮', colour: SYSTEM },
  settings: { icon: '⚙️', colour: SYSTEM },
  agents: { icon: '🤖', colour: SYSTEM },
};

/** The page's icon and colour; null colour means the accent colour. */
export function pageIcon(key: string | null | undefined, title: string): { icon: string; colour: string | null } {
  const byKey = key ? PAGE_ICONS[key] : undefined;
  if (byKey) return byKey;
  const t = title.toLowerCase();
  const byTitle: [boolean, string][] = [
    [t.startsWith('help'), 'help'],
    [t.includes('radar'), 'radar'],
    [t.includes('backtest'), 'backtester'],
    [t.includes('strategy health'), 'rule-health'],
    [t.includes('replay'), 'replay'],
    [t.includes('review'), 'review'],
    [t.includes('agent') || t.includes('team'), 'agents'],
    [t.includes('indicator'), 'indicators'],
    [t.includes('challenge'), 'challenge'],
    [t.includes('alert'), 'alerts'],
    [t.includes('market'), 'markets'],
    [t.includes('setting'), 'settings'],
  ];
  const hit = byTitle.find(([matches]) => matches);
  return (hit && PAGE_ICONS[hit[1]]) || { icon: '✨', colour: null };
}

const EMPTY_ICONS: readonly [readonly string[], string][] = [
  [['alert', 'fired'], '🔔'],
  [['brief'], '☀️'],
  [['news'], '📰'],
  [['filter', 'match', 'similar', 'found'], '🔍'],
  [['trade', 'position'], '💱'],
  [['symbol', 'watchlist', 'market'], '📊'],
  [['practice', 'replay', 'session'], '⏯️'],
  [['playbook'], '📋'],
  [['review', 'journal', 'note'], '📝'],
  [['score', 'result', 'record', 'idea'], '🏁'],
  [['plan'], '🗓️'],
  [['rule'], '📐'],
];

export function emptyStateIcon(title: string): string {
  const t = title.toLowerCase();
  return EMPTY_ICONS.find(([words]) => words.some((w) => t.includes(w)))?.[1] ?? '✨';
}

// ---- Folding long AI text ----

/** The folded view of a text, or null when the whole text is shown. */
export function foldedText(text: string, foldLength: number | null | undefined): string | null {
  if (!foldLength || foldLength <= 0 || text.length <= 1.25 * foldLength) return null;
  let cut = text.slice(0, foldLength);
  const lastBreak = cut.lastIndexOf('\n');
  if (lastBreak > foldLength / 2) cut = cut.slice(0, lastBreak);
  return `${cut} …`;
}
