import type { ComponentChildren } from 'preact';
import { VERDICT_WORDS } from '../logic/formatTexts';
import './kit.css';

export type HeroTone = 'good' | 'warn' | 'bad' | 'info';

const HERO_COLOURS: Record<HeroTone, string> = {
  good: 'var(--green)',
  warn: 'var(--amber)',
  bad: 'var(--red)',
  info: 'var(--accent)',
};

export interface VerdictHeroProps {
  tone: HeroTone;
  icon: string;
  /** First half of the eyebrow "{kind} · {word}". */
  kind?: string;
  /** Second half of the eyebrow; a default word by tone. */
  word?: string;
  headline: ComponentChildren;
  points?: ComponentChildren[];
  next?: ComponentChildren;
  context?: ComponentChildren;
  actions?: ComponentChildren;
}

export function VerdictHero({ tone, icon, kind, word, headline, points, next, context, actions }: VerdictHeroProps) {
  const eyebrowWord = word ?? VERDICT_WORDS[tone];
  return (
    <section class={`rs-verdict tone-${tone}`} style={{ '--g': HERO_COLOURS[tone] }}>
      <div class="rs-verdict-icon" aria-hidden="true">
        {icon}
      </div>
      <div class="rs-verdict-main">
        <div class="rs-verdict-eyebrow">{kind ? `${kind} · ${eyebrowWord}` : eyebrowWord}</div>
        <h2 class="rs-verdict-headline">{headline}</h2>
        {points && points.length > 0 && (
          <ul class="rs-verdict-points">
            {points.map((point, i) => (
              <li key={i}>{point}</li>
            ))}
          </ul>
        )}
        {next && (
          <p class="rs-verdict-next">
            <strong>Next step:</strong> {next}
          </p>
        )}
        {context && <p class="rs-verdict-context">{context}</p>}
        {actions && <div class="rs-verdict-actions">{actions}</div>}
      </div>
    </section>
  );
}
