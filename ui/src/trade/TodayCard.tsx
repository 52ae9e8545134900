import { useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { confirmAction } from '../kit/confirm';
import { NoteCard, Tile, TileGroup } from '../kit/chips';
import { errorText } from '../logic/commandErrors';
import {
  eachTradeRisksTile,
  haltNotes,
  lossRoomTile,
  ordersTodayTile,
  todayResultTile,
  type HaltAction,
  type TodayStatus,
} from '../logic/tradePageToday';
import { useShell } from '../shell/shellContext';

/** Today's result, the loss room left, the order count, what each trade risks, and the halts in force. */
export function TodayCard({ status }: { status: TodayStatus }) {
  const client = useClient();
  const shell = useShell();
  const [running, setRunning] = useState<string | null>(null);

  const result = todayResultTile(status);
  const room = lossRoomTile(status);
  const orders = ordersTodayTile(status);
  const risks = eachTradeRisksTile(status);
  const notes = haltNotes(status, Date.now());

  const lift = async (action: HaltAction): Promise<void> => {
    const ok = await confirmAction(action.text, { title: action.title, okText: action.okText, danger: true });
    if (!ok) return;
    setRunning(action.command);
    try {
      await client.invoke(action.command, {});
      shell.notify(action.toast, true);
      void shell.refreshStatus();
    } catch (error) {
      shell.notify(errorText(error), false);
    } finally {
      setRunning(null);
    }
  };

  return (
    <section class="card today-card">
      <TileGroup label="Today">
        <Tile label="Today's result" meaning="Closed and open trades together, since the trading day started." {...result} />
        <Tile
          label="Daily loss room used"
          value={room.value}
          tone={room.tone}
          title={room.title}
          meaning="At 100%, new orders stop for the rest of the day."
        >
          {room.used !== null && (
            <div class={`loss-room-bar tone-${room.tone ?? 'ok'}`} aria-hidden="true">
              <span style={{ width: `${Math.round(room.used * 100)}%` }} />
            </div>
          )}
          <div class="rs-tile-context">{room.context}</div>
        </Tile>
        <Tile label="Orders today" {...orders} />
        <Tile label="Each trade risks" term="Risk per trade" {...risks} />
      </TileGroup>
      {notes.map((note) => (
        <NoteCard key={note.kind} kind="careful">
          <p>{note.text}</p>
          {note.action && (
            <button
              type="button"
              class="danger"
              disabled={running !== null}
              onClick={() => void lift(note.action!)}
            >
              {note.action.label}
            </button>
          )}
        </NoteCard>
      ))}
    </section>
  );
}
