import type { ComponentChildren } from 'preact';
import { useEffect, useId, useRef } from 'preact/hooks';
import './kit.css';

export interface DialogProps {
  title: ComponentChildren;
  onClose: () => void;
  /** Text of the close button that starts the action row (default "Close"). */
  closeText?: string;
  /** The page's actions, after the close button. */
  actions?: ComponentChildren;
  children?: ComponentChildren;
  /** Extra class on the dialog panel. */
  class?: string;
  /** Enter (outside buttons, links and text areas) does this while the dialog is the top one. */
  onEnter?: () => void;
}

interface OpenDialog {
  close: () => void;
  enter?: () => void;
}

// Dialogs can stack (a confirmation over a form): keys go to the top one only.
const openDialogs: OpenDialog[] = [];

function onKeyDown(event: KeyboardEvent): void {
  const top = openDialogs[openDialogs.length - 1];
  if (!top || event.defaultPrevented) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    top.close();
  } else if (event.key === 'Enter' && top.enter && !event.isComposing) {
    const target = event.target as Element | null;
    if (target?.closest?.('button, a, textarea, select, summary, [role="button"]')) return;
    event.preventDefault();
    top.enter();
  }
}

function register(entry: OpenDialog): () => void {
  if (openDialogs.length === 0) document.addEventListener('keydown', onKeyDown);
  openDialogs.push(entry);
  return () => {
    const at = openDialogs.indexOf(entry);
    if (at >= 0) openDialogs.splice(at, 1);
    if (openDialogs.length === 0) document.removeEventListener('keydown', onKeyDown);
  };
}

/** A modal dialog; Escape closes only the top-most one, as does a press on its backdrop. */
export function Dialog({ title, onClose, closeText = 'Close', actions, children, class: extra, onEnter }: DialogProps) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  // The stack entry lives as long as the dialog; it always calls the latest handlers.
  const entry = useRef<OpenDialog>({ close: onClose });
  entry.current.close = onClose;
  entry.current.enter = onEnter;

  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    const unregister = register(entry.current);
    if (panel.current && !panel.current.contains(document.activeElement)) panel.current.focus();
    return () => {
      unregister();
      if (previous && previous.isConnected && typeof previous.focus === 'function') previous.focus();
    };
  }, []);

  return (
    <div
      class="modal-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        class={extra ? `modal ${extra}` : 'modal'}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <div class="modal-head">
          <h2 id={titleId}>{title}</h2>
          <button type="button" class="modal-close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        <div class="modal-body">{children}</div>
        <div class="modal-actions">
          <button type="button" onClick={onClose}>
            {closeText}
          </button>
          {actions}
        </div>
      </div>
    </div>
  );
}
