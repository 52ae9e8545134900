import { useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { EmptyState } from '../kit/EmptyState';
import { Field } from '../kit/fields';
import { errorText } from '../logic/commandErrors';
import { readBlackoutInput } from '../logic/riskForm';
import { useShell } from '../shell/shellContext';
import '../styles/risk.css';

const BLACKOUTS_POLL_MS = 30_000;

interface Blackout {
  id: number | string;
  start_ms: number;
  end_ms: number;
  symbols?: string[] | null;
  reason?: string | null;
  source?: string | null;
}

const pad = (n: number) => String(n).padStart(2, '0');

function clock(date: Date): string {
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

function whenText(b: Blackout): string {
  const start = new Date(b.start_ms);
  const weekday = start.toLocaleDateString('en-US', { weekday: 'short' });
  return `${weekday} ${clock(start)} – ${clock(new Date(b.end_ms))}`;
}

/** Now as the date-and-time picker writes it: "YYYY-MM-DDTHH:MM", local time. */
function localNow(): string {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${clock(d)}`;
}

export function BlackoutsCard() {
  const client = useClient();
  const shell = useShell();
  const [blackouts, setBlackouts] = useState<Blackout[] | null>(null);
  const [start, setStart] = useState(localNow);
  const [minutes, setMinutes] = useState('30');
  const [symbols, setSymbols] = useState('USD');
  const [reason, setReason] = useState('');
  const seq = useRef(0);
  const mounted = useRef(true);

  const load = async () => {
    const mine = ++seq.current;
    try {
      const list = await client.invoke<Blackout[]>('list_blackouts', {});
      if (mounted.current && mine === seq.current) setBlackouts(Array.isArray(list) ? list : []);
    } catch {
      // The last list stays; the next read tries again.
    }
  };

  useEffect(() => {
    mounted.current = true;
    void load();
    const timer = setInterval(() => void load(), BLACKOUTS_POLL_MS);
    return () => {
      mounted.current = false;
      clearInterval(timer);
    };
  }, [client]);

  const add = async () => {
    const check = readBlackoutInput({ start, minutes, symbols, reason });
    if (!check.ok) {
      shell.notify(check.alert, false);
      return;
    }
    try {
      await client.invoke('add_blackout', { blackout: check.blackout });
      if (mounted.current) setReason('');
      void load();
    } catch (e) {
      shell.notify(errorText(e), false);
    }
  };

  const remove = async (id: Blackout['id']) => {
    try {
      await client.invoke('remove_blackout', { id });
      void load();
    } catch (e) {
      shell.notify(errorText(e), false);
    }
  };

  const now = Date.now();

  return (
    <section class="card blackouts-card">
      <div class="card-head">
        <h2>📵 News blackouts</h2>
      </div>
      {blackouts !== null && blackouts.length === 0 && (
        <EmptyState
          icon="📵"
          title="No blackouts coming up"
          text="Add one below, or let the economic calendar (News page) add them for big releases."
        />
      )}
      {blackouts !== null && blackouts.length > 0 && (
        <table class="data">
          <thead>
            <tr>
              <th>When</th>
              <th>Symbols</th>
              <th>Reason</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {blackouts.map((b) => (
              <tr key={b.id}>
                <td>
                  {whenText(b)}
                  {b.start_ms <= now && <> <span class="tag">active now</span></>}
                </td>
                <td>{b.symbols && b.symbols.length > 0 ? b.symbols.join(', ') : 'all'}</td>
                <td>{b.reason ?? ''}</td>
                <td>
                  <button type="button" class="link-button" onClick={() => void remove(b.id)}>
                    Remove
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div class="field-grid blackout-form">
        <Field label="Start">
          <input type="datetime-local" aria-label="Start" value={start} onInput={(e) => setStart((e.target as HTMLInputElement).value)} />
        </Field>
        <Field label="How long (minutes)">
          <input
            type="number"
            min={1}
            aria-label="How long (minutes)"
            value={minutes}
            onInput={(e) => setMinutes((e.target as HTMLInputElement).value)}
          />
        </Field>
        <Field label="Symbols / currencies">
          <input
            aria-label="Symbols / currencies"
            placeholder="USD, XAU (empty = all)"
            value={symbols}
            onInput={(e) => setSymbols((e.target as HTMLInputElement).value)}
          />
        </Field>
        <Field label="Reason">
          <input
            aria-label="Reason"
            placeholder="e.g. US CPI"
            value={reason}
            onInput={(e) => setReason((e.target as HTMLInputElement).value)}
          />
        </Field>
        <div class="blackout-add">
          <button type="button" class="primary" onClick={() => void add()}>
            Add blackout
          </button>
        </div>
      </div>
      <p class="muted">
        A blackout blocks new orders on matching symbols around big news, when prices can jump. "USD" matches EURUSD, USDJPY, … You
        can still close trades.
      </p>
    </section>
  );
}
