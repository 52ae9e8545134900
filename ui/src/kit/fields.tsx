import type { ComponentChildren } from 'preact';
import { useId, useRef, useState } from 'preact/hooks';
import { commitNumberText } from '../logic/numberFields';
import './kit.css';

export interface FieldProps {
  label: ComponentChildren;
  hint?: ComponentChildren;
  full?: boolean;
  /** Extra class, e.g. "suggested" for a field the companion filled. */
  class?: string;
  children: ComponentChildren;
}

export function Field({ label, hint, full, class: extra, children }: FieldProps) {
  const classes = ['field', full ? 'full' : '', extra ?? ''].filter(Boolean).join(' ');
  return (
    <label class={classes}>
      <span class="field-label">{label}</span>
      {children}
      {hint && <small class="field-hint">{hint}</small>}
    </label>
  );
}

export interface NumberInputProps {
  value: number;
  /** Told only when the committed number differs from `value`. */
  onCommit: (value: number) => void;
  min?: number;
  max?: number;
  step?: number;
  integer?: boolean;
  unit?: string;
  disabled?: boolean;
  id?: string;
  ariaLabel?: string;
}

/** Shows the text while editing; on leaving (or Enter) reverts bad text, clamps and rounds. */
export function NumberInput({ value, onCommit, min, max, integer, unit, disabled, id, ariaLabel }: NumberInputProps) {
  // null while the trader is not editing: the box shows the current value.
  const [text, setShown] = useState<string | null>(null);
  // The same text, read by Enter and blur alike so one edit commits once.
  const editing = useRef<string | null>(null);
  const setText = (next: string | null) => {
    editing.current = next;
    setShown(next);
  };

  const commit = () => {
    const text = editing.current;
    if (text === null) return;
    setText(null);
    const next = commitNumberText(text, value, { min: min ?? -Infinity, max: max ?? Infinity, integer });
    if (next !== null) onCommit(next);
  };

  return (
    <span class="num-input">
      <input
        type="text"
        inputMode={integer ? 'numeric' : 'decimal'}
        id={id}
        aria-label={ariaLabel}
        disabled={disabled}
        value={text ?? String(value)}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === 'Enter') commit();
        }}
      />
      {unit && <span class="unit">{unit}</span>}
    </span>
  );
}

export interface SwitchRowProps {
  title: ComponentChildren;
  checked: boolean;
  onChange: (checked: boolean) => void;
  tag?: string;
  hint?: ComponentChildren;
  suggested?: boolean;
  danger?: boolean;
  disabled?: boolean;
}

export function SwitchRow({ title, checked, onChange, tag, hint, suggested, danger, disabled }: SwitchRowProps) {
  const titleId = useId();
  const hintId = useId();
  const classes = ['risk-toggle', 'tk-switch', checked ? 'on' : '', danger ? 'danger' : '', suggested ? 'suggested' : '']
    .filter(Boolean)
    .join(' ');
  return (
    <label class={classes}>
      <input
        type="checkbox"
        class="switch"
        checked={checked}
        disabled={disabled}
        aria-labelledby={titleId}
        aria-describedby={hint ? hintId : undefined}
        onChange={(e) => onChange((e.target as HTMLInputElement).checked)}
      />
      <span class="tk-main">
        <span class="tk-title">
          <span id={titleId}>{title}</span>
          {tag && <span class="tag">{tag}</span>}
        </span>
        {hint && (
          <span class="tk-hint" id={hintId}>
            {hint}
          </span>
        )}
      </span>
      <span class="tk-state" aria-hidden="true">
        {checked ? 'On' : 'Off'}
      </span>
    </label>
  );
}

/** A safety rule that cannot be switched off. */
export function LockedRow({ title, hint }: { title: ComponentChildren; hint?: ComponentChildren }) {
  return (
    <div class="risk-toggle tk-switch locked">
      <span class="tk-lock" aria-hidden="true">
        🔒
      </span>
      <span class="tk-main">
        <span class="tk-title">{title}</span>
        {hint && <span class="tk-hint">{hint}</span>}
      </span>
      <span class="tk-state">Always on</span>
    </div>
  );
}

/** "Changes are saved as you make them" until the first save, then "✓ Saved". */
export function SavedIndicator({ saved }: { saved: boolean }) {
  return (
    <span class={saved ? 'saved-indicator saved' : 'saved-indicator'} role="status">
      {saved ? '✓ Saved' : 'Changes are saved as you make them'}
    </span>
  );
}
