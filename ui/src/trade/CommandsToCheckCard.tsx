import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { NoteCard, StatusChip } from '../kit/chips';
import { errorText } from '../logic/commandErrors';
import { commandsToCheck, type UnknownOrderRow } from '../logic/statusBanners';
import { commandWording, metaTraderComment, whatHappened, type UnresolvedCommand } from '../logic/tradePageCommands';
import { useShell } from '../shell/shellContext';

const EVERY_MS = 30_000;

function whenText(ms: number | null | undefined): string {
  return typeof ms === 'number' && Number.isFinite(ms) ? new Date(ms).toLocaleString() : '–';
}

/**
 * Commands MetaTrader never confirmed, less those already listed as orders with
 * an unknown outcome (read once by the page for both cards); hidden while there are none.
 */
export function CommandsToCheckCard({ unknownOrders }: { unknownOrders: readonly UnknownOrderRow[] }) {
  const client = useClient();
  const shell = useShell();
  const [commands, setCommands] = useState<UnresolvedCommand[]>([]);
  const [marking, setMarking] = useState<string | null>(null);
  const seq = useRef(0);

  const load = useCallback(async (): Promise<void> => {
    const mine = ++seq.current;
    const answer = await client.invoke<UnresolvedCommand[]>('unresolved_commands', {}).catch(() => null);
    // A failed read keeps the list shown; the next one comes in 30 s.
    if (mine === seq.current && Array.isArray(answer)) setCommands(answer);
  }, [client]);

  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), EVERY_MS);
    return () => {
      // An answer still on its way is then dropped.
      seq.current++;
      clearInterval(timer);
    };
  }, [load]);

  const markChecked = async (id: string): Promise<void> => {
    setMarking(id);
    try {
      await client.invoke('review_unresolved_command', { id });
      shell.notify('Marked as checked. Nothing was sent.', true);
      await load();
    } catch (error) {
      shell.notify(errorText(error), false);
    } finally {
      setMarking(null);
    }
  };

  const rows = commandsToCheck(commands, unknownOrders);
  if (rows.length === 0) return null;

  return (
    <section class="card commands-card">
      <div class="card-head">
        <h2>❔ Commands to check ({rows.length})</h2>
      </div>
      <NoteCard kind="careful" title="The app never sends these again">
        MetaTrader took some of these without answering, so they may or may not have happened. Others were waiting to go
        when the app stopped, so they never reached MetaTrader. Look in MetaTrader's Trade and History tabs, act there if
        needed, then mark each one checked.
      </NoteCard>
      <div class="table-wrap">
        <table class="data">
          <thead>
            <tr>
              <th>When</th>
              <th>Command</th>
              <th>What happened</th>
              <th>Comment in MetaTrader</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const outcome = whatHappened(row);
              return (
                <tr key={row.id}>
                  <td>{whenText(row.created_at)}</td>
                  <td>{commandWording(row)}</td>
                  <td>
                    <StatusChip tone={outcome.tone} title={outcome.tooltip}>
                      {outcome.text}
                    </StatusChip>
                  </td>
                  <td class="mono">{metaTraderComment(row)}</td>
                  <td>
                    <button type="button" disabled={marking !== null} onClick={() => void markChecked(row.id)}>
                      I checked it
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </section>
  );
}
