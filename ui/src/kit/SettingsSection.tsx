import type { ComponentChildren } from 'preact';
import { useId } from 'preact/hooks';
import './kit.css';

export interface SettingsSectionProps {
  title: ComponentChildren;
  description?: ComponentChildren;
  badge?: ComponentChildren;
  /** The section's on/off switch; no switch when absent. */
  enabled?: boolean;
  onToggle?: (enabled: boolean) => void;
  /** Show the body even while switched off. */
  showWhenOff?: boolean;
  disabled?: boolean;
  id?: string;
  children?: ComponentChildren;
}

export function SettingsSection({ title, description, badge, enabled, onToggle, showWhenOff, disabled, id, children }: SettingsSectionProps) {
  const titleId = useId();
  const hasSwitch = enabled !== undefined;
  const off = hasSwitch && !enabled;
  return (
    <section id={id} class={off ? 'card settings-section off' : 'card settings-section'} aria-labelledby={titleId}>
      <div class="card-head">
        <div class="settings-section-head">
          <h3>
            <span id={titleId}>{title}</span>
            {badge && <span class="badge">{badge}</span>}
          </h3>
          {description && <p class="settings-section-text">{description}</p>}
        </div>
        {hasSwitch && (
          <input
            type="checkbox"
            class="switch"
            checked={enabled}
            disabled={disabled}
            aria-labelledby={titleId}
            onChange={(e) => onToggle?.((e.target as HTMLInputElement).checked)}
          />
        )}
      </div>
      {(!off || showWhenOff) && <div class="settings-section-body">{children}</div>}
    </section>
  );
}
