import { useRef, useState } from 'preact/hooks';
import { useClient } from '../../clientContext';
import { confirmAction } from '../../kit/confirm';
import { errorText } from '../../logic/commandErrors';
import { bulkButtonState, bulkConfirmation, openAndPending } from '../../logic/statusBar';
import { bulkActionToast, bulkRejectedToast, type BulkAction, type ReplyRecord } from '../../logic/statusBanners';
import { useShell } from '../shellContext';

const BULK_TOAST_MS = 15_000;

const HALT_TIP =
  "Blocks every new entry (yours, the lead's, auto mode, your rules and the trend desk). Open positions stay open and can still be closed or changed.";

/** Halt or resume new entries, cancel pending orders, flatten positions. */
export function SafetyActions() {
  const shell = useShell();
  const client = useClient();
  const status = shell.status.value;
  const online = shell.online.value;
  const { open, pending } = openAndPending(shell.positions.value);
  const halted = status?.limits?.trading_halted === true;

  const [halting, setHalting] = useState(false);
  const [bulk, setBulk] = useState<BulkAction | null>(null);
  // Guards against a second bulk action between a click and the next render.
  const bulkRunning = useRef(false);

  const toggleHalt = async () => {
    if (halting) return;
    const next = !halted;
    if (next) {
      const yes = await confirmAction(
        "New entries (yours, the lead's, auto mode, your rules and the trend desk) are blocked until you resume. Your open positions stay open: they are not closed, and closing or changing them still works. To close them too, use Flatten positions.",
        { title: 'Halt new entries?', okText: 'Halt new entries', danger: true },
      );
      if (!yes) return;
    }
    setHalting(true);
    try {
      await client.invoke('set_trading_halted', { halted: next });
      shell.notify(next ? 'New entries halted. Open positions stay open.' : 'New entries resumed', true);
    } catch (error) {
      shell.notify(errorText(error), false);
    } finally {
      setHalting(false);
      void shell.refreshStatus().catch(() => {});
    }
  };

  const runBulk = async (action: BulkAction) => {
    if (bulkRunning.current) return;
    const ask = bulkConfirmation(action, action === 'cancel' ? pending : open);
    const yes = await confirmAction(ask.text, { title: ask.title, okText: ask.okText, danger: true });
    if (!yes || bulkRunning.current) return;
    bulkRunning.current = true;
    setBulk(action);
    try {
      const reply = await client.invoke<ReplyRecord | null>(action === 'cancel' ? 'cancel_pending_orders' : 'close_all');
      const toast = bulkActionToast(action, reply ?? {});
      shell.notify(toast.text, toast.ok, BULK_TOAST_MS);
    } catch (error) {
      shell.notify(bulkRejectedToast(action, errorText(error)), false, BULK_TOAST_MS);
    } finally {
      bulkRunning.current = false;
      setBulk(null);
      void shell.refreshAccount().catch(() => {});
    }
  };

  const cancel = bulkButtonState('cancel', { online, count: pending, busy: bulk !== null });
  const flatten = bulkButtonState('flatten', { online, count: open, busy: bulk !== null });

  return (
    <div class="sb-actions" role="group" aria-label="Safety actions">
      <button
        type="button"
        class={halted ? 'resume' : 'danger'}
        title={HALT_TIP}
        disabled={status === null || halting}
        onClick={() => void toggleHalt()}
      >
        {halted ? '▶ Resume new entries' : '■ Halt new entries'}
      </button>
      <button
        type="button"
        class="danger"
        title={cancel.tooltip}
        disabled={cancel.disabled}
        onClick={() => void runBulk('cancel')}
      >
        {bulk === 'cancel' ? 'Cancelling…' : '✕ Cancel pending orders'}
      </button>
      <button
        type="button"
        class="danger strong"
        title={flatten.tooltip}
        disabled={flatten.disabled}
        onClick={() => void runBulk('flatten')}
      >
        {bulk === 'flatten' ? 'Closing…' : '⏏ Flatten positions'}
      </button>
    </div>
  );
}
