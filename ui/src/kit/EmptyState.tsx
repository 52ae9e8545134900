import type { ComponentChildren } from 'preact';
import { emptyStateIcon } from '../logic/formatTexts';
import './kit.css';

export interface EmptyStateProps {
  title: string;
  /** An emoji; picked from the title when absent. */
  icon?: string;
  text?: ComponentChildren;
  steps?: string[];
  /** The action row. */
  children?: ComponentChildren;
}

export function EmptyState({ title, icon, text, steps, children }: EmptyStateProps) {
  return (
    <div class="rs-empty">
      <div class="rs-empty-icon" aria-hidden="true">
        {icon ?? emptyStateIcon(title)}
      </div>
      <h3 class="rs-empty-title">{title}</h3>
      {text && <p class="rs-empty-text">{text}</p>}
      {steps && steps.length > 0 && (
        <ol class="kit-steps rs-empty-steps">
          {steps.map((step, i) => (
            <li key={i} class="kit-step">
              <span class="kit-step-num" aria-hidden="true">
                {i + 1}
              </span>
              <span class="kit-step-label">{step}</span>
            </li>
          ))}
        </ol>
      )}
      {children && <div class="rs-empty-actions">{children}</div>}
    </div>
  );
}
