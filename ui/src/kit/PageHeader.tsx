import type { ComponentChildren } from 'preact';
import { pageIcon } from '../logic/formatTexts';
import './kit.css';

export interface HelpLinkProps {
  section: string;
  label?: string;
}

/** "? Help": raises "open-help" with the section; the shell shows Help there. */
export function HelpLink({ section, label = '? Help' }: HelpLinkProps) {
  return (
    <button
      type="button"
      class="link-button help-link"
      title="What this screen does and what the values mean"
      onClick={() => window.dispatchEvent(new CustomEvent('open-help', { detail: section }))}
    >
      {label}
    </button>
  );
}

export interface PageHeaderProps {
  title: string;
  subtitle?: ComponentChildren;
  /** Help section of the "? Help" link; also the icon key when no pageKey is given. */
  helpSection?: string;
  /** Key in the page icon table (trade, risk, settings, ...). */
  pageKey?: string;
  /** Label of the help link (default "? Help"). */
  helpLabel?: string;
  actions?: ComponentChildren;
}

export function PageHeader({ title, subtitle, helpSection, pageKey, helpLabel, actions }: PageHeaderProps) {
  const { icon, colour } = pageIcon(pageKey ?? helpSection, title);
  return (
    <header class="page-header" style={{ '--g': colour ?? 'var(--accent)' }}>
      <div class="page-icon" aria-hidden="true">
        {icon}
      </div>
      <div class="page-header-main">
        <div class="page-title-row">
          <h1 class="page-title">{title}</h1>
          {helpSection && <HelpLink section={helpSection} label={helpLabel} />}
        </div>
        {subtitle && <p class="page-subtitle">{subtitle}</p>}
      </div>
      {actions && <div class="page-actions">{actions}</div>}
    </header>
  );
}
