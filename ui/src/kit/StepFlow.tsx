import type { ComponentChildren } from 'preact';
import { scrollToId } from './motion';
import './kit.css';

export type StepState = 'done' | 'now' | 'todo';

export interface FlowStep {
  label: ComponentChildren;
  state: StepState;
  hint?: ComponentChildren;
  /** Id of the step's section: the step becomes a button that scrolls there. */
  target?: string;
}

export interface StepFlowProps {
  steps: FlowStep[];
  /** Heading and accessible name of the list. */
  title?: string;
  /** Accessible name of the progress bar. */
  progressLabel?: string;
}

export function StepFlow({ steps, title, progressLabel = 'Your progress' }: StepFlowProps) {
  const done = steps.filter((s) => s.state === 'done').length;
  const share = steps.length > 0 ? done / steps.length : 0;
  return (
    <div class="kit-stepflow">
      {title && <h3 class="kit-stepflow-title">{title}</h3>}
      <ol class="kit-steps" aria-label={title}>
        {steps.map((step, i) => {
          const inner = (
            <>
              <span class="kit-step-num" aria-hidden="true">
                {step.state === 'done' ? '✓' : i + 1}
              </span>
              <span class="kit-step-text">
                <span class="kit-step-label">{step.label}</span>
                {step.hint && <span class="kit-step-hint">{step.hint}</span>}
              </span>
            </>
          );
          const target = step.target;
          return (
            <li key={i} class={`kit-step ${step.state}`} aria-current={step.state === 'now' ? 'step' : undefined}>
              {target ? (
                <button type="button" class="kit-step-button" onClick={() => scrollToId(target)}>
                  {inner}
                </button>
              ) : (
                inner
              )}
            </li>
          );
        })}
      </ol>
      <div
        class="kit-progress"
        role="progressbar"
        aria-label={progressLabel}
        aria-valuemin={0}
        aria-valuemax={steps.length}
        aria-valuenow={done}
      >
        <span class="kit-progress-fill" style={{ width: `${share * 100}%` }} />
      </div>
    </div>
  );
}
