import type { ComponentChildren } from 'preact';
import { chipDot, noteDelayMs, type KitTone } from '../logic/formatTexts';
import { Term } from './Term';
import './kit.css';

type ChipTone = KitTone | 'pos' | 'neg';

// Status chips are styled in five tones; good and money tones map onto them.
function chipToneClass(tone: ChipTone): string {
  if (tone === 'good' || tone === 'pos') return 'tone-ok';
  if (tone === 'neg') return 'tone-bad';
  return `tone-${tone}`;
}

export interface StatusChipProps {
  tone: ChipTone;
  children: ComponentChildren;
  title?: string;
  onClick?: () => void;
}

export function StatusChip({ tone, children, title, onClick }: StatusChipProps) {
  const cls = `st-chip ${chipToneClass(tone)}`;
  const dot = (
    <span class="st-dot" aria-hidden="true">
      {chipDot(tone)}
    </span>
  );
  return onClick ? (
    <button type="button" class={cls} title={title} onClick={onClick}>
      {dot}
      {children}
    </button>
  ) : (
    <span class={cls} title={title}>
      {dot}
      {children}
    </span>
  );
}

export interface TileProps {
  icon?: string;
  label: ComponentChildren;
  /** Glossary key shown on the label. */
  term?: string;
  value: ComponentChildren;
  tone?: 'pos' | 'neg' | 'good' | 'warn' | 'bad';
  context?: ComponentChildren;
  meaning?: ComponentChildren;
  title?: string;
  children?: ComponentChildren;
}

export function Tile({ icon, label, term, value, tone, context, meaning, title, children }: TileProps) {
  return (
    <div class={tone ? `rs-tile tone-${tone}` : 'rs-tile'} title={title}>
      <div class="rs-tile-label">
        {icon && (
          <span class="rs-tile-icon" aria-hidden="true">
            {icon}
          </span>
        )}
        {term ? <Term k={term}>{label}</Term> : label}
      </div>
      <div class="rs-tile-value">{value}</div>
      {context && <div class="rs-tile-context">{context}</div>}
      {children}
      {meaning && <div class="rs-tile-meaning">{meaning}</div>}
    </div>
  );
}

export function TileGroup({ label = 'Key numbers', children }: { label?: string; children: ComponentChildren }) {
  return (
    <div class="rs-tiles" role="group" aria-label={label}>
      {children}
    </div>
  );
}

export interface StatProps {
  label: ComponentChildren;
  value: ComponentChildren;
  tone?: 'pos' | 'neg' | 'good' | 'warn' | 'bad';
  title?: string;
}

export function Stat({ label, value, tone, title }: StatProps) {
  return (
    <div class={tone ? `stat tone-${tone}` : 'stat'} title={title}>
      <div class="stat-label">{label}</div>
      <div class="stat-value">{value}</div>
    </div>
  );
}

export interface VerdictBoxProps {
  tone: 'good' | 'warn' | 'bad';
  headline: ComponentChildren;
  children?: ComponentChildren;
}

const VERDICT_MARKS = { good: '✓', warn: '!', bad: '✕' } as const;

export function VerdictBox({ tone, headline, children }: VerdictBoxProps) {
  return (
    <div class={`cd-verdict tone-${tone}`} role="status">
      <span class="cd-verdict-mark" aria-hidden="true">
        {VERDICT_MARKS[tone]}
      </span>
      <div class="cd-verdict-main">
        <strong>{headline}</strong>
        {children && <div class="cd-verdict-text">{children}</div>}
      </div>
    </div>
  );
}

/** "ⓘ Why?" disclosure; intro paragraphs use it with "More about this". */
export function Why({ label = 'Why?', children }: { label?: string; children: ComponentChildren }) {
  return (
    <details class="st-why">
      <summary>ⓘ {label}</summary>
      <div class="st-why-body">{children}</div>
    </details>
  );
}

export type NoteKind = 'howto' | 'meaning' | 'careful' | 'tip' | 'new';

const NOTE_KINDS: Record<NoteKind, { icon: string; label: string | null; colour: string }> = {
  howto: { icon: '🛠', label: 'How to', colour: 'var(--green)' },
  meaning: { icon: '📖', label: 'What it means', colour: 'var(--accent)' },
  careful: { icon: '⚠', label: 'Careful', colour: 'var(--amber)' },
  tip: { icon: '💡', label: null, colour: '#a855f7' },
  new: { icon: '✨', label: 'New', colour: 'var(--amber)' },
};

export interface NoteCardProps {
  kind: NoteKind;
  title?: ComponentChildren;
  index?: number;
  children?: ComponentChildren;
}

export function NoteCard({ kind, title, index = 0, children }: NoteCardProps) {
  const { icon, label, colour } = NOTE_KINDS[kind];
  return (
    <div class={`kit-note kind-${kind}`} style={{ '--k': colour, animationDelay: `${noteDelayMs(index)}ms` }}>
      <div class="kit-note-badge" aria-hidden="true">
        {icon}
      </div>
      <div class="kit-note-main">
        {label && <div class="kit-note-kind">{label}</div>}
        {title && <div class="kit-note-title">{title}</div>}
        {children && <div class="kit-note-text">{children}</div>}
      </div>
    </div>
  );
}
