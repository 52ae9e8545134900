import { useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { Why } from '../kit/chips';
import { errorText } from '../logic/commandErrors';
import {
  eaUpdateFailed,
  eaUpdateNeed,
  eaUpdateOutcome,
  eaUpdateText,
  type EaStatusPart,
  type EaUpdateRow,
  type Outcome,
} from '../logic/tradePageNotices';
import { useShell } from '../shell/shellContext';

// "Later" lasts until the page is reloaded, for the versions it was pressed on.
const postponed = new Set<string>();

/** Shown while MetaTrader runs an older EA than this program needs. */
export function EaUpdateNotice({ status }: { status: EaStatusPart | null }) {
  const client = useClient();
  const shell = useShell();
  const [updating, setUpdating] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [, setPostponedCount] = useState(0);

  const need = eaUpdateNeed(status);
  if (!need) return null;
  const pair = `${need.running}→${need.wanted}`;
  if (postponed.has(pair)) return null;

  const update = async (): Promise<void> => {
    setUpdating(true);
    setFailure(null);
    let outcome: Outcome;
    try {
      outcome = eaUpdateOutcome(await client.invoke<EaUpdateRow[]>('update_eas', { restart: true, reloadCurrent: true }));
    } catch (error) {
      outcome = eaUpdateFailed(errorText(error));
    }
    shell.notify(outcome.text, outcome.ok, outcome.durationMs);
    if (!outcome.ok) setFailure(outcome.text);
    setUpdating(false);
    void shell.refreshStatus();
  };

  const later = (): void => {
    postponed.add(pair);
    setPostponedCount(postponed.size);
  };

  return (
    <div class="banner update ea-update">
      <strong>The MetaTrader link needs an update.</strong>
      <p>{eaUpdateText(need)}</p>
      <Why label="What happens when I update?">
        Features that depend on the new EA won't work until it is updated. The app installs the new EA, then restarts
        MetaTrader so the chart runs it; open positions and their stops stay in MetaTrader.
      </Why>
      <div class="banner-actions">
        <button type="button" class="primary" disabled={updating} onClick={() => void update()}>
          {updating ? 'Updating…' : 'Update the EA and restart MetaTrader'}
        </button>
        <button type="button" onClick={() => shell.navigate('settings:connection')}>
          Settings → MetaTrader
        </button>
        <button type="button" class="link-button" onClick={later}>
          Later
        </button>
      </div>
      {failure && <p class="ea-update-failure">{failure}</p>}
    </div>
  );
}
