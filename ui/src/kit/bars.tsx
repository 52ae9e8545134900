import {
  MISSING,
  biasTag,
  convictionCells,
  convictionTooltip,
  directionMark,
  directionOf,
  meterTone,
  probabilityPercent,
  scoreBar,
  type Direction,
} from '../logic/formatTexts';
import './kit.css';

/** A -100..+100 score growing left or right from the middle; "–" without a score. */
export function ScoreBar({ score, label }: { score: number | null | undefined; label: string }) {
  const view = scoreBar(score, label);
  if (!view) return <span class="scorebar-none">{MISSING}</span>;
  const width = `${Math.abs(view.share) * 50}%`;
  const left = view.share >= 0 ? '50%' : `${50 + view.share * 50}%`;
  return (
    <span class={`scorebar-wrap ${view.tone}`} title={view.tooltip}>
      <span class="scorebar" aria-hidden="true">
        <span class="scorebar-fill" style={{ left, width }} />
      </span>
      <span class="scorebar-num">{view.text}</span>
    </span>
  );
}

/** Six cells from -3 to +3, lit up to the value. */
export function Conviction({ value }: { value: number }) {
  const tooltip = convictionTooltip(value);
  return (
    <span class="conviction" title={tooltip} role="img" aria-label={tooltip}>
      {convictionCells(value).map((cell) => (
        <span key={cell.at} class={cell.lit ? `cv-cell lit ${cell.at < 0 ? 'down' : 'up'}` : 'cv-cell'} />
      ))}
    </span>
  );
}

/** "▲ bullish", "▼ bearish", "◆ neutral". */
export function BiasTag({ bias }: { bias: string }) {
  return <span class={`bias-tag ${directionOf(bias)}`}>{biasTag(bias)}</span>;
}

/** "▲" up, "▼" down, "◆" flat; takes a direction or a word (buy, sell, long, ...). */
export function DirectionTag({ direction }: { direction: Direction | string | null | undefined }) {
  const dir: Direction = direction === 'up' || direction === 'down' || direction === 'flat' ? direction : directionOf(direction);
  return (
    <span class={`dir-tag ${dir}`}>
      {directionMark(dir)}
    </span>
  );
}

/** A 0..100 value as a filled bar with "{n}%". */
export function ProbabilityBar({ value }: { value: number }) {
  const p = probabilityPercent(value);
  return (
    <span class="prob-bar">
      <span class="prob-track" aria-hidden="true">
        <span class="prob-fill" style={{ width: `${p}%` }} />
      </span>
      <span class="prob-num">{Math.round(p)}%</span>
    </span>
  );
}

const METER_COLOURS = { good: 'var(--green)', warn: 'var(--amber)', bad: 'var(--red)' } as const;

export interface MeterProps {
  score: number;
  max?: number;
  grade?: string;
  /** Accessible name of the meter. */
  label?: string;
}

/** A score out of a maximum: green from 60%, amber from 45%, red below. */
export function Meter({ score, max = 100, grade, label }: MeterProps) {
  const tone = meterTone(score, max);
  const share = max > 0 ? Math.max(0, Math.min(1, score / max)) : 0;
  return (
    <span
      class={`mk-meter tone-${tone}`}
      style={{ '--g': METER_COLOURS[tone] }}
      role="meter"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={max}
      aria-valuenow={score}
    >
      <span class="kit-progress" aria-hidden="true">
        <span class="kit-progress-fill" style={{ width: `${share * 100}%` }} />
      </span>
      <span class="mk-meter-num">
        {score}/{max}
      </span>
      {grade && <span class="mk-meter-grade">{grade}</span>}
    </span>
  );
}
