// Turning text written by a model (lead answers, briefs, reviews, the companion)
// into blocks and inline pieces the page draws as elements. Nothing here ever
// becomes HTML: the renderer only makes text nodes and known elements.

import { foldedText } from './formatTexts';

export type Inline =
  | { kind: 'text'; text: string }
  | { kind: 'code'; text: string }
  | { kind: 'figure'; text: string }
  | { kind: 'link'; text: string; url: string }
  | { kind: 'bold'; children: Inline[] };

export type Block =
  | { kind: 'heading'; level: number; text: string }
  | { kind: 'list'; ordered: boolean; items: string[] }
  | { kind: 'paragraph'; text: string }
  | { kind: 'labelled'; label: string; caution: boolean; text: string };

/** Normalised line breaks, split at blank lines; blocks are trimmed and never empty. */
export function splitParagraphs(text: string): string[] {
  return text
    .replace(/\r\n?/g, '\n')
    .split(/\n[ \t]*\n/)
    .map((block) => block.trim())
    .filter((block) => block.length > 0);
}

const HEADING = /^(#{1,6}) (.*)$/;
const LIST_ITEM = /^\s*(?:[-*•]|(\d+)[.)])\s+(.*)$/;

function listItem(line: string): { numbered: boolean; text: string } | null {
  const m = LIST_ITEM.exec(line);
  return m ? { numbered: m[1] !== undefined, text: (m[2] ?? '').trim() } : null;
}

function listBlock(lines: string[]): Block {
  const items = lines.map((line) => listItem(line)!);
  return { kind: 'list', ordered: items[0]!.numbered, items: items.map((item) => item.text) };
}

// Labels the model writes as "**Risk:** text" are unwrapped to "Risk: text" first.
const BOLD_LABEL = /^\*\*([^*\n]+?:)\*\*(?= )/;
const LABELLED = /^(\p{Lu}[^:.!?\n]{1,40}): ([\s\S]+)$/u;
const CAUTION_WORDS = ['wrong', 'risk', 'careful', 'warning', 'caution', 'downside', 'danger', 'watch out', 'gap'];

function paragraphBlock(text: string): Block {
  const m = LABELLED.exec(text.replace(BOLD_LABEL, '$1'));
  if (m) {
    const label = m[1]!;
    const lower = label.toLowerCase();
    return { kind: 'labelled', label, caution: CAUTION_WORDS.some((w) => lower.includes(w)), text: m[2]!.trim() };
  }
  return { kind: 'paragraph', text };
}

function blocksOf(chunk: string, out: Block[]): void {
  const lines = chunk.split('\n');
  const heading = HEADING.exec(lines[0]!);
  if (heading) {
    out.push({ kind: 'heading', level: heading[1]!.length, text: heading[2]!.replace(/\*/g, '').trim() });
    const rest = lines.slice(1).join('\n').trim();
    if (rest) blocksOf(rest, out);
    return;
  }
  const firstListLine = lines.findIndex((line) => listItem(line) !== null);
  const tailIsList = firstListLine >= 0 && lines.slice(firstListLine).every((line) => listItem(line) !== null);
  if (tailIsList && firstListLine === 0) {
    out.push(listBlock(lines));
  } else if (tailIsList) {
    out.push(paragraphBlock(lines.slice(0, firstListLine).join('\n')));
    out.push(listBlock(lines.slice(firstListLine)));
  } else {
    out.push(paragraphBlock(chunk));
  }
}

export function parseBlocks(text: string): Block[] {
  const out: Block[] = [];
  for (const chunk of splitParagraphs(text)) blocksOf(chunk, out);
  return out;
}

// ---- Inline pieces ----

const UNITS = '(?:[Pp]ips?|[Ll]ots?|R|CAD|USD|EUR|GBP|JPY|AUD|NZD|CHF)';
const AMOUNT = '~?[+\\-−]?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?';
// Amounts with a unit, percentages, then prices quoted with three to five decimals.
const FIGURE = new RegExp(
  `(?<![\\w.,])(?:${AMOUNT}(?:\\s?${UNITS}(?![A-Za-z])|%)|[+\\-−]?\\d+\\.\\d{3,5}(?!\\.?\\d))`,
  'g',
);
const SECURE_LINK = /https:\/\/[^\s<>"'`]+/g;
const TRAILING_PUNCTUATION = /[.,;:!?)\]}]+$/;

function figures(text: string, highlight: boolean, out: Inline[]): void {
  if (!highlight) {
    if (text) out.push({ kind: 'text', text });
    return;
  }
  let at = 0;
  for (const m of text.matchAll(FIGURE)) {
    if (m.index > at) out.push({ kind: 'text', text: text.slice(at, m.index) });
    out.push({ kind: 'figure', text: m[0] });
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push({ kind: 'text', text: text.slice(at) });
}

function linksAndFigures(text: string, highlight: boolean, out: Inline[]): void {
  let at = 0;
  for (const m of text.matchAll(SECURE_LINK)) {
    const url = m[0].replace(TRAILING_PUNCTUATION, '');
    if (url.length <= 'https://'.length) continue;
    figures(text.slice(at, m.index), highlight, out);
    out.push({ kind: 'link', text: url, url });
    at = m.index + url.length;
  }
  figures(text.slice(at), highlight, out);
}

const CODE_OR_BOLD = /`([^`\n]+)`|\*\*(.+?)\*\*/g;

/** Bold, code, secure links and (when asked) highlighted figures of one run of text. */
export function parseInline(text: string, highlightFigures = true): Inline[] {
  const out: Inline[] = [];
  let at = 0;
  for (const m of text.matchAll(CODE_OR_BOLD)) {
    linksAndFigures(text.slice(at, m.index), highlightFigures, out);
    if (m[1] !== undefined) {
      out.push({ kind: 'code', text: m[1] });
    } else {
      const children: Inline[] = [];
      linksAndFigures(m[2]!, highlightFigures, children);
      out.push({ kind: 'bold', children });
    }
    at = m.index + m[0].length;
  }
  linksAndFigures(text.slice(at), highlightFigures, out);
  return out;
}

// ---- Folding ----

export interface AiTextView {
  blocks: Block[];
  /** The text is long enough to fold: the page offers "Show more" / "Show less". */
  foldable: boolean;
}

/** What to draw for a text, folded unless `expanded`. */
export function aiTextView(text: string, fold: number | null | undefined, expanded: boolean): AiTextView {
  const normal = text.replace(/\r\n?/g, '\n');
  const folded = foldedText(normal, fold);
  return { blocks: parseBlocks(folded !== null && !expanded ? folded : normal), foldable: folded !== null };
}
