import type { Toast } from './shellState';

/** The one toast at the bottom of the shell. */
export function ToastLine({ toast }: { toast: Toast | null }) {
  if (!toast) return null;
  return (
    <div key={toast.key} class={`toast ${toast.success ? 'success' : 'failure'}`} role="status">
      {toast.text}
    </div>
  );
}
