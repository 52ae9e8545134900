import type { ComponentChildren } from 'preact';
import { glossaryText } from '../logic/glossary';

export interface TermProps {
  /** Glossary key ("Risk per trade", "Stop risk", ...). */
  k: string;
  /** Display text; the key when absent. */
  children?: ComponentChildren;
}

/** A glossary term with its explanation as tooltip; plain text for an unknown key. */
export function Term({ k, children }: TermProps) {
  const text = glossaryText(k);
  const shown = children ?? k;
  if (text === null) return <>{shown}</>;
  return (
    <span class="term" title={text}>
      {shown}
    </span>
  );
}
