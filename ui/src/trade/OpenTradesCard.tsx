import { useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { AiText } from '../kit/AiText';
import { EmptyState } from '../kit/EmptyState';
import { confirmAction } from '../kit/confirm';
import { errorText } from '../logic/commandErrors';
import {
  isOpenPosition,
  levelBoxText,
  levelOf,
  proposalSummary,
  reviewDetails,
  slTpEdit,
  typeTone,
  type ProposalRecord,
} from '../logic/tradePagePositions';
import { useShell } from '../shell/shellContext';
import type { PositionRow } from '../shell/shellTypes';
import { ApproachChip, useOpenPositionStrategies } from './ApproachChip';
import { TradeRulePicker, type TradeRulesOverview } from './TradeRulesCard';
import { runTradeAction } from './tradeAction';

interface Editing {
  ticket: string;
  sl: string;
  tp: string;
}

interface LeadPanel {
  title: string;
  reply: string;
  proposals: ProposalRecord[];
}

interface ReviewAnswer {
  reply?: string | null;
  proposals?: ProposalRecord[] | null;
}

const ALL = 'all';

function signTone(text: string | undefined): 'pos' | 'neg' | undefined {
  const n = Number((text ?? '').trim());
  if (!Number.isFinite(n) || n === 0 || (text ?? '').trim() === '') return undefined;
  return n > 0 ? 'pos' : 'neg';
}

export interface OpenTradesCardProps {
  /** The trade rules overview; the Trade rule column shows once it is loaded. */
  overview: TradeRulesOverview | null;
  reloadOverview: () => void;
}

/** "💼 Open trades": positions and pending orders, with stop/target editing, closing and the lead's review. */
export function OpenTradesCard({ overview, reloadOverview }: OpenTradesCardProps) {
  const client = useClient();
  const shell = useShell();
  const rows: PositionRow[] = shell.positions.value ?? [];
  const online = shell.online.value;
  const protection = shell.status.value?.protection ?? [];

  const [editing, setEditing] = useState<Editing | null>(null);
  const [saving, setSaving] = useState(false);
  const [reviewing, setReviewing] = useState<string | null>(null);
  const [panel, setPanel] = useState<LeadPanel | null>(null);

  // The list is re-read every 3 s; the hook asks again only when the tickets change.
  const strategies = useOpenPositionStrategies(rows.map((r) => Number(r.TICKET)));

  const stopMissing = (ticket: string | undefined): boolean =>
    protection.some((p) => String(p.ticket) === (ticket ?? '') && p.state !== 'pending');

  const review = async (key: string, title: string, args: Record<string, unknown>): Promise<void> => {
    setReviewing(key);
    try {
      const answer = await client.invoke<ReviewAnswer>('review_position', args);
      setPanel({
        title,
        reply: answer?.reply ?? '',
        proposals: Array.isArray(answer?.proposals) ? answer.proposals : [],
      });
    } catch (error) {
      shell.notify(`Lead: ${errorText(error)}`, false, 10_000);
    } finally {
      setReviewing(null);
    }
  };

  const closeAll = async (): Promise<void> => {
    const ok = await confirmAction('Every open trade is closed now at the current market price.', {
      title: 'Close ALL open positions?',
      okText: 'Close all',
      danger: true,
    });
    if (ok) await runTradeAction(client, shell, 'Close all', 'close_all', {});
  };

  const close = async (row: PositionRow): Promise<void> => {
    const ticket = row.TICKET ?? '';
    const ok = await confirmAction(`Close trade #${ticket} now at the current market price?`, {
      title: 'Close position',
      okText: 'Close it',
      danger: true,
    });
    if (ok) await runTradeAction(client, shell, `Close #${ticket}`, 'close_position', { ticket: Number(ticket), lots: null });
  };

  const save = async (row: PositionRow): Promise<void> => {
    if (!editing) return;
    const edit = slTpEdit(row, { sl: editing.sl, tp: editing.tp });
    if (edit.kind === 'unchanged') {
      setEditing(null);
      return;
    }
    if (edit.kind === 'alert') {
      window.alert(edit.text);
      return;
    }
    setSaving(true);
    const ticket = row.TICKET ?? '';
    const reply = await runTradeAction(client, shell, `Edit #${ticket}`, 'modify_position', {
      ticket: Number(ticket),
      sl: edit.sl,
      tp: edit.tp,
    });
    setSaving(false);
    // A refused change stays open for another try.
    if (reply?.status === 'ok') setEditing(null);
  };

  const anyOpen = rows.some(isOpenPosition);

  return (
    <section class="card open-trades-card">
      <div class="card-head">
        <h2>💼 Open trades ({rows.length})</h2>
        <div class="card-actions">
          <button
            type="button"
            title="Ask the lead (your AI analyst) to look at every open trade and suggest changes"
            disabled={!online || rows.length === 0 || reviewing !== null}
            onClick={() => void review(ALL, 'All positions', {})}
          >
            {reviewing === ALL ? 'Lead is reviewing…' : 'Ask the lead to review all'}
          </button>
          <button type="button" class="danger" disabled={!anyOpen} onClick={() => void closeAll()}>
            Close all
          </button>
        </div>
      </div>

      {panel && (
        <div class="lead-panel">
          <div class="lead-panel-head">
            <strong>Lead on {panel.title}</strong>
            <button type="button" onClick={() => setPanel(null)}>
              Dismiss
            </button>
          </div>
          {panel.reply !== '' && <AiText text={panel.reply} />}
          {panel.proposals.length === 0 ? (
            <p class="muted">No change suggested: the lead would keep it as it is.</p>
          ) : (
            <ul class="lead-ideas">
              {panel.proposals.map((p, i) => (
                <li key={p.id ?? i}>{proposalSummary(p)}</li>
              ))}
            </ul>
          )}
        </div>
      )}

      {rows.length === 0 ? (
        <EmptyState title="No open trades" text="No open trades or pending orders. Place one with New order above." />
      ) : (
        <div class="table-wrap">
          <table class="data open-trades">
            <thead>
              <tr>
                <th>Ticket</th>
                <th>Symbol</th>
                <th>Type</th>
                <th>Lots</th>
                <th>Price</th>
                <th>SL</th>
                <th>TP</th>
                <th>Profit</th>
                <th>Opened</th>
                <th>Comment</th>
                <th>Strategy</th>
                {overview && <th>Trade rule</th>}
                <th>
                  <span class="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => {
                const ticket = row.TICKET ?? '';
                const ticketNo = Number(ticket);
                const open = isOpenPosition(row);
                const isEditing = editing?.ticket === ticket;
                const sl = levelOf(row.SL);
                const tp = levelOf(row.TP);
                const magic = Number(row.MAGIC);
                return (
                  <tr key={ticket || index}>
                    <td>{ticket}</td>
                    <td>{row.SYMBOL}</td>
                    <td class={typeTone(row.TYPE) ?? undefined}>{row.TYPE}</td>
                    <td>{row.LOTS}</td>
                    <td>{row.PRICE}</td>
                    <td>
                      {isEditing ? (
                        <input
                          class="level-input"
                          aria-label="SL"
                          placeholder="none"
                          value={editing.sl}
                          onInput={(e) => setEditing({ ...editing, sl: (e.target as HTMLInputElement).value })}
                        />
                      ) : sl === null ? (
                        <span class="neg" title="No stop loss: this trade has no automatic loss limit">
                          none
                        </span>
                      ) : (
                        row.SL
                      )}
                      {stopMissing(ticket) && (
                        <span
                          class="tag"
                          title="The order asked for a stop loss, but MetaTrader shows none on this trade. Add one with Edit SL/TP, or close the trade."
                        >
                          Stop missing
                        </span>
                      )}
                    </td>
                    <td>
                      {isEditing ? (
                        <input
                          class="level-input"
                          aria-label="TP"
                          placeholder="none"
                          value={editing.tp}
                          onInput={(e) => setEditing({ ...editing, tp: (e.target as HTMLInputElement).value })}
                        />
                      ) : tp === null ? (
                        '–'
                      ) : (
                        row.TP
                      )}
                    </td>
                    <td class={signTone(row.PROFIT)}>{row.PROFIT}</td>
                    <td>{row.TIME}</td>
                    <td>{row.COMMENT}</td>
                    <td>{Number.isFinite(ticketNo) && <ApproachChip ticket={ticketNo} attribution={strategies.get(ticketNo)} />}</td>
                    {overview && (
                      <td>
                        {open && Number.isFinite(ticketNo) && (
                          <TradeRulePicker
                            ticket={ticketNo}
                            magic={Number.isFinite(magic) && (row.MAGIC ?? '').trim() !== '' ? magic : null}
                            overview={overview}
                            disabled={!online}
                            onPicked={reloadOverview}
                          />
                        )}
                      </td>
                    )}
                    <td class="row-actions">
                      {isEditing ? (
                        <>
                          <button type="button" class="primary" disabled={saving} onClick={() => void save(row)}>
                            Save
                          </button>
                          <button type="button" disabled={saving} onClick={() => setEditing(null)}>
                            Cancel
                          </button>
                        </>
                      ) : (
                        <>
                          {open && (
                            <button
                              type="button"
                              title="Ask the lead to suggest a stop loss and take profit, or whether to close"
                              disabled={reviewing !== null}
                              onClick={() =>
                                void review(ticket, `Position #${ticket} ${row.SYMBOL ?? ''}`.trim(), {
                                  ticket: ticketNo,
                                  details: reviewDetails(row),
                                })
                              }
                            >
                              {reviewing === ticket ? 'Asking…' : 'Suggest'}
                            </button>
                          )}
                          <button
                            type="button"
                            onClick={() => setEditing({ ticket, sl: levelBoxText(row.SL), tp: levelBoxText(row.TP) })}
                          >
                            Edit SL/TP
                          </button>
                          {open && (
                            <button type="button" class="danger" onClick={() => void close(row)}>
                              Close
                            </button>
                          )}
                        </>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
