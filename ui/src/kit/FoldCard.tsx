import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { scrollToId } from './motion';
import './kit.css';

// Mounted folds by id, so a page can open one from elsewhere ("see the details").
const folds = new Map<string, () => void>();

/** Opens the fold with this id and scrolls to it; false when no such fold is on screen. */
export function openFold(id: string): boolean {
  const open = folds.get(id);
  if (!open) return false;
  open();
  // Scroll once the opened body is drawn.
  requestAnimationFrame(() => scrollToId(id));
  return true;
}

export interface FoldCardProps {
  /** Element id; also the name openFold uses. */
  id?: string;
  icon?: string;
  title: ComponentChildren;
  hint?: ComponentChildren;
  /** Open at first. */
  open?: boolean;
  children?: ComponentChildren;
}

/** A collapsible card; its body is drawn only while open. */
export function FoldCard({ id, icon, title, hint, open: openAtFirst = false, children }: FoldCardProps) {
  const [open, setOpen] = useState(openAtFirst);

  useEffect(() => {
    if (!id) return;
    const opener = () => setOpen(true);
    folds.set(id, opener);
    return () => {
      if (folds.get(id) === opener) folds.delete(id);
    };
  }, [id]);

  return (
    <details
      id={id}
      class="card rs-fold"
      open={open}
      onToggle={(e) => setOpen((e.currentTarget as HTMLDetailsElement).open)}
    >
      <summary>
        {icon && (
          <span class="rs-fold-icon" aria-hidden="true">
            {icon}
          </span>
        )}
        <span class="rs-fold-text">
          <span class="rs-fold-title">{title}</span>
          {hint && <span class="rs-fold-hint">{hint}</span>}
        </span>
        <span class="rs-fold-chevron" aria-hidden="true">
          ›
        </span>
      </summary>
      {open && <div class="rs-fold-body">{children}</div>}
    </details>
  );
}

/** The "🔎 Details" heading above a page's fold cards. */
export function DetailsHeading({ text = 'The full tables behind the summary. Click a section to open it.' }: { text?: ComponentChildren }) {
  return (
    <div class="rs-details-head">
      <h2>
        <span aria-hidden="true">🔎</span> Details
      </h2>
      <p class="rs-details-text">{text}</p>
    </div>
  );
}
