import { useEffect, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { ConnectionDiagnosis } from '../kit/ConnectionDiagnosis';
import { Why } from '../kit/chips';
import type { ConnectionStatus, SetupStatus } from '../logic/connectionDiagnosis';
import { connectedBefore, positionsLeftText } from '../logic/tradePageNotices';
import { isOpenPosition } from '../logic/tradePagePositions';
import { useShell } from '../shell/shellContext';
import type { StatusRecord } from '../shell/shellTypes';

const SETUP_EVERY_MS = 5_000;

function copyText(text: string): void {
  try {
    void navigator.clipboard?.writeText(text).catch(() => {});
  } catch {
    // No clipboard in this window: nothing to do.
  }
}

/** What the Trade page says while MetaTrader is not connected; mounted only then. */
export function OfflineBanners({ status }: { status: StatusRecord }) {
  const client = useClient();
  const shell = useShell();
  const [setup, setSetup] = useState<SetupStatus | null>(null);

  useEffect(() => {
    let live = true;
    let inFlight = false;
    // A scan of the MetaTrader installations can take a while: never two at once.
    const read = (): void => {
      if (inFlight) return;
      inFlight = true;
      client.invoke<SetupStatus>('setup_status', {}).then(
        (answer) => {
          inFlight = false;
          if (live) setSetup(answer);
        },
        () => {
          inFlight = false;
        },
      );
    };
    read();
    const timer = setInterval(read, SETUP_EVERY_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [client]);

  const openCount = (shell.positions.value ?? []).filter(isOpenPosition).length;
  const before = connectedBefore(status, setup);
  const connection: ConnectionStatus = {
    ea_online: !!status.ea_online,
    ea_base_url: status.ea_base_url,
    last_seen_ms_ago: status.last_seen_ms_ago,
    ea_refused: status.ea_refused,
  };

  return (
    <>
      {openCount > 0 && (
        <div class="banner error" role="alert">
          {positionsLeftText(openCount)}
        </div>
      )}
      <div class="banner setup trade-setup">
        <div class="trade-setup-head">
          <strong>{before ? "MetaTrader isn't connected" : 'Connect MetaTrader to start trading'}</strong>
          <button type="button" class="primary" onClick={() => shell.navigate('settings:connection')}>
            {before ? 'Open MetaTrader settings' : 'Open guided setup'}
          </button>
        </div>
        <Why label="How does connecting work?">
          The app talks to MetaTrader 4 or 5 through a small add-on (the Corvale EA). The guided setup installs it and
          puts it on a chart in one click; one step stays yours, and the app shows you exactly what to do.
        </Why>
        <ConnectionDiagnosis status={connection} setup={setup} copy={copyText} />
        <p class="muted">This message disappears as soon as the app sees MetaTrader again.</p>
      </div>
    </>
  );
}
