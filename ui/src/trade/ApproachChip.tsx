// The approach chip of an open position, its "Strategy · #{ticket}" dialog, and
// the hook that reads the approach each open position was opened with.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { Dialog } from '../kit/Dialog';
import { StatusChip } from '../kit/chips';
import type { ApproachView } from '../logic/approachPicker';
import type { KitTone } from '../logic/formatTexts';
import { ApproachVersionView } from './ApproachPicker';
import '../styles/cards.css';

export interface PositionAttribution {
  state?: string | null;
  text?: string | null;
  entry_id?: string | number | null;
  captured?: { who?: string | null; state?: string | null; text?: string | null; approach?: ApproachView | null } | null;
  latest?: { state?: string | null; by?: string | null; text?: string | null; approach?: ApproachView | null } | null;
}

const NOT_RECORDED = 'Not recorded';

const STATE_TONES: Readonly<Record<string, KitTone>> = {
  captured: 'ok',
  recovered: 'info',
  selected_after_entry: 'info',
  assigned_after_close: 'info',
  none_planned: 'off',
  mixed: 'warn',
  not_recorded: 'off',
};


function readAttribution(value: unknown): PositionAttribution | null {
  return typeof value === 'object' && value !== null ? (value as PositionAttribution) : null;
}

function attributionTone(a: PositionAttribution | null): KitTone {
  return (a?.state && STATE_TONES[a.state]) || 'off';
}

/** The chip's text: the captured approach's name, else the attribution's text, else "Not recorded". */
function chipText(a: PositionAttribution | null): string {
  return a?.captured?.approach?.name || a?.text || NOT_RECORDED;
}

const ticketKey = (tickets: readonly number[]) =>
  [...new Set(tickets.filter(Number.isFinite))].sort((x, y) => x - y).join(',');

/** Reads the approach each shown ticket was opened with (`strategy_open_positions`); empty on failure. */
export function useOpenPositionStrategies(tickets: readonly number[]): ReadonlyMap<number, unknown> {
  const client = useClient();
  const [map, setMap] = useState<ReadonlyMap<number, unknown>>(() => new Map());
  const latest = useRef(0);
  const key = ticketKey(tickets);

  useEffect(() => {
    const wanted = key === '' ? [] : key.split(',').map(Number);
    const load = () => {
      const n = ++latest.current;
      if (wanted.length === 0) {
        setMap(new Map());
        return;
      }
      client.invoke('strategy_open_positions', { tickets: wanted }).then(
        (answer) => {
          if (n !== latest.current) return;
          const rows: unknown[] = Array.isArray(answer) ? answer : [];
          const next = new Map<number, unknown>();
          for (const row of rows) {
            if (typeof row !== 'object' || row === null) continue;
            const { ticket, attribution } = row as { ticket?: unknown; attribution?: unknown };
            if (attribution !== null && attribution !== undefined) next.set(Number(ticket), attribution);
          }
          setMap(next);
        },
        () => {
          // The chips keep what they showed; never read, they say "Not recorded".
        },
      );
    };
    load();
    window.addEventListener('strategies-changed', load);
    const unlisten = client.listen('strategies-changed', load);
    return () => {
      window.removeEventListener('strategies-changed', load);
      unlisten();
      latest.current++;
    };
  }, [client, key]);

  return map;
}

/** The approach a position was opened with, and any later choice. */
function PositionApproachPanel({ attribution }: { attribution: PositionAttribution | null }) {
  if (!attribution) return <p class="muted">Not recorded: no approach was chosen for this position in the app.</p>;
  const { captured, latest } = attribution;
  const capturedDiffers = !!captured?.state && captured.state !== attribution.state;
  const later = latest && latest.state !== 'cleared' && (latest.text || latest.approach) ? latest : null;
  return (
    <div class="approach-panel">
      <StatusChip tone={attributionTone(attribution)}>{attribution.text || NOT_RECORDED}</StatusChip>
      {(captured?.who || capturedDiffers) && (
        <p class="muted">
          {captured?.who ?? ''}
          {capturedDiffers && captured?.text ? `${captured?.who ? ' · ' : ''}at entry: ${captured.text}` : ''}
        </p>
      )}
      {captured?.approach && <ApproachVersionView view={captured.approach} />}
      {later && (
        <p>
          Later{later.by ? ` (${later.by})` : ''}: {later.text}
          {later.approach?.name ? ` · ${later.approach.name} ${later.approach.version_label ?? ''}`.trimEnd() : ''}
        </p>
      )}
    </div>
  );
}

export function ApproachChip({ ticket, attribution }: { ticket: number; attribution: unknown }) {
  const [open, setOpen] = useState(false);
  const a = readAttribution(attribution);
  return (
    <>
      <StatusChip tone={attributionTone(a)} title="The approach this position was opened with" onClick={() => setOpen(true)}>
        {chipText(a)}
      </StatusChip>
      {open && (
        <Dialog title={`Strategy · #${ticket}`} onClose={() => setOpen(false)}>
          <p class="muted">The approach this position was opened with</p>
          <PositionApproachPanel attribution={a} />
        </Dialog>
      )}
    </>
  );
}
