// "❔ Orders with an unknown outcome": orders MetaTrader never confirmed, each
// linked by the trader to the position it became, or marked as not filled.

import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { Dialog } from '../kit/Dialog';
import { EmptyState } from '../kit/EmptyState';
import { activityTimeText, fullTimeText, timeMs } from '../logic/activityLog';
import { errorText } from '../logic/commandErrors';
import { lotsText } from '../logic/formatTexts';
import { useShell } from '../shell/shellContext';
import '../styles/cards.css';

interface UnknownIntent {
  id: string;
  created_ms?: number | null;
  side?: string | null;
  symbol?: string | null;
  requested?: { lots?: number | null } | null;
  command_id?: string | null;
  account_id?: string | number | null;
  detail?: string | null;
}

interface UnknownOrder {
  intent: UnknownIntent;
  approach?: string | null;
}

interface Candidate {
  ticket: number | string;
  side?: string | null;
  symbol?: string | null;
  source?: string | null;
  comment_matches?: boolean | null;
}

const RELOAD_MS = 30_000;

function readOrders(raw: unknown): UnknownOrder[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(
    (o): o is UnknownOrder => typeof o === 'object' && o !== null && typeof (o as UnknownOrder).intent === 'object' && (o as UnknownOrder).intent !== null,
  );
}

const same = (a: string | null | undefined, b: string | null | undefined) =>
  (a ?? '').trim().toUpperCase() === (b ?? '').trim().toUpperCase();

function orderText(intent: UnknownIntent): string {
  const lots = intent.requested?.lots;
  return [intent.side, typeof lots === 'number' && Number.isFinite(lots) ? lotsText(lots) : null, intent.symbol]
    .filter((part) => part !== null && part !== undefined && part !== '')
    .join(' ');
}

function hasAccount(intent: UnknownIntent): boolean {
  return intent.account_id !== null && intent.account_id !== undefined && String(intent.account_id).trim() !== '';
}

function CandidatesDialog({ order, onClose, onLinked }: { order: UnknownOrder; onClose: () => void; onLinked: () => void }) {
  const client = useClient();
  const { notify } = useShell();
  const { intent } = order;
  const [candidates, setCandidates] = useState<Candidate[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    client.invoke('strategy_unknown_candidates', { intentId: intent.id }).then(
      (answer) => {
        if (!live) return;
        // The core offers the account's positions; only the same symbol and side can be this order.
        const list = Array.isArray(answer) ? (answer as Candidate[]) : [];
        setCandidates(list.filter((c) => same(c.symbol, intent.symbol) && same(c.side, intent.side)));
      },
      (e: unknown) => {
        if (live) setError(errorText(e));
      },
    );
    return () => {
      live = false;
    };
  }, [client, intent.id, intent.symbol, intent.side]);

  const link = async (ticket: number | string) => {
    setBusy(true);
    try {
      await client.invoke('strategy_unknown_resolve', { intentId: intent.id, ticket: Number(ticket) });
      notify(`Linked to #${ticket}. Nothing was sent.`, true);
      onLinked();
      onClose();
    } catch (e) {
      notify(errorText(e), false);
      setBusy(false);
    }
  };

  return (
    <Dialog title={`Which position is ${intent.side ?? ''} ${intent.symbol ?? ''}?`} onClose={onClose}>
      {error !== null ? (
        <div class="banner error" role="alert">
          Couldn't list the positions: {error}
        </div>
      ) : candidates === null ? (
        <p class="muted">Reading the positions…</p>
      ) : candidates.length === 0 ? (
        <EmptyState
          title="No matching position"
          text="Only positions on the same account, symbol and side are offered. If MetaTrader shows none, mark the order as not filled."
        />
      ) : (
        <div class="candidate-list">
          {candidates.map((c) => (
            <button
              key={String(c.ticket)}
              type="button"
              class={c.comment_matches ? 'primary' : 'outline'}
              disabled={busy}
              onClick={() => void link(c.ticket)}
            >
              <strong>
                #{c.ticket} {c.side} {c.symbol}
              </strong>{' '}
              <span class="candidate-note">
                {c.source === 'position' ? 'open now' : 'already closed'}
                {c.comment_matches ? " · carries the order's comment" : ''}
              </span>
            </button>
          ))}
        </div>
      )}
    </Dialog>
  );
}

/**
 * Reads `strategy_unknown_orders` at mount, every 30 s, on "strategies-changed"
 * and as MetaTrader connects or drops. The Trade page shares the one list between
 * this card and the commands to check.
 */
export function useUnknownOrders(online: boolean): UnknownOrder[] {
  const client = useClient();
  const [orders, setOrders] = useState<UnknownOrder[]>([]);
  const latest = useRef(0);

  const load = useCallback(() => {
    const n = ++latest.current;
    client.invoke('strategy_unknown_orders').then(
      (answer) => {
        if (n === latest.current) setOrders(readOrders(answer));
      },
      () => {
        // A list that can't be read is not shown: the card only asks when it knows.
        if (n === latest.current) setOrders([]);
      },
    );
  }, [client]);

  useEffect(() => {
    load();
    const timer = setInterval(load, RELOAD_MS);
    window.addEventListener('strategies-changed', load);
    const unlisten = client.listen('strategies-changed', load);
    return () => {
      clearInterval(timer);
      window.removeEventListener('strategies-changed', load);
      unlisten();
      latest.current++;
    };
  }, [client, load, online]);

  return orders;
}

export function UnknownOrdersCard({ orders }: { orders: readonly UnknownOrder[] }) {
  const client = useClient();
  const { notify } = useShell();
  const [choosing, setChoosing] = useState<UnknownOrder | null>(null);
  const [busy, setBusy] = useState<string | null>(null);

  // Linking changes the approach of an open position too, so every page that shows one reads again.
  const resolved = () => window.dispatchEvent(new CustomEvent('strategies-changed'));

  const notFilled = async (order: UnknownOrder) => {
    setBusy(order.intent.id);
    try {
      await client.invoke('strategy_unknown_resolve', { intentId: order.intent.id, ticket: null });
      notify('Marked as not filled. Nothing was sent.', true);
      resolved();
    } catch (e) {
      notify(errorText(e), false);
    } finally {
      setBusy(null);
    }
  };

  if (orders.length === 0) return null;
  const nowMs = Date.now();

  return (
    <section class="card unknown-orders-card">
      <div class="card-head">
        <h2>❔ Orders with an unknown outcome ({orders.length})</h2>
      </div>
      <div class="banner warn">
        <strong>MetaTrader never confirmed these orders</strong>
        <p>
          The app never sends them again. Check MetaTrader for a trade with the comment shown. If it's there, pick it;
          if not, mark it as not filled.
        </p>
      </div>
      <div class="table-wrap">
        <table class="data">
          <thead>
            <tr>
              <th>When</th>
              <th>Order</th>
              <th>Comment in MetaTrader</th>
              <th>Approach</th>
              <th>What happened</th>
              <th>
                <span class="visually-hidden">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {orders.map((order) => {
              const { intent } = order;
              const at = timeMs(intent.created_ms);
              const verified = hasAccount(intent);
              return (
                <tr key={intent.id}>
                  <td title={fullTimeText(at)}>{activityTimeText(at, nowMs)}</td>
                  <td>{orderText(intent)}</td>
                  <td class="mono">{intent.command_id ? `vq-${intent.command_id}` : '–'}</td>
                  <td>{order.approach || 'Not recorded'}</td>
                  <td class="wrap">{intent.detail ?? ''}</td>
                  <td class="row-actions">
                    <button
                      type="button"
                      class="outline"
                      disabled={!verified || busy === intent.id}
                      title={verified ? undefined : "The account wasn't verified when it was sent"}
                      onClick={() => setChoosing(order)}
                    >
                      It filled…
                    </button>
                    <button
                      type="button"
                      class="outline"
                      disabled={busy === intent.id}
                      onClick={() => void notFilled(order)}
                    >
                      It didn't fill
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {choosing && <CandidatesDialog order={choosing} onClose={() => setChoosing(null)} onLinked={resolved} />}
    </section>
  );
}
