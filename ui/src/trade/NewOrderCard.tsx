// The "New order" card: a guided form that sizes the trade from the risk per
// trade, shows what the order risks, and sends it only after the checks and
// the trader's confirmation.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import { useClient } from '../clientContext';
import { useShell } from '../shell/shellContext';
import { confirmAction } from '../kit/confirm';
import { Field, NumberInput } from '../kit/fields';
import { NoteCard, StatusChip } from '../kit/chips';
import { Term } from '../kit/Term';
import { FROM_ELSEWHERE, SKIP, readTicketApproach, type ChosenApproach } from '../logic/approachPicker';
import { errorText } from '../logic/commandErrors';
import { LOTS_BOUNDS, POINTS_BOUNDS } from '../logic/numberFields';
import {
  INITIAL_ORDER_FORM,
  orderFormDisabled,
  stopHint,
  targetHint,
  type OrderFormValues,
  type OrderGateStatus,
  type OrderRules,
} from '../logic/orderForm';
import {
  UNCHECKED_NOTE,
  checklistEnabled,
  checklistTitle,
  companionDraftNote,
  orderPreviewArgs,
  orderSummary,
  previewInputsKey,
  previewLine,
  readChecklist,
  readCompanionDraft,
  sendOrder,
  sizeBoxText,
  type ChecklistAnswers,
  type ChecklistItem,
  type ChecklistRun,
  type PreviewState,
  type SendPorts,
} from '../logic/orderSend';
import {
  PreviewScheduler,
  otherSide,
  planPreview,
  sizingUnavailableText,
  stopRiskPreviewView,
  type OrderPreview,
  type PreviewArgs,
  type Side,
} from '../logic/previewVerdict';
import { ApproachPicker } from './ApproachPicker';
import { ChecklistPanel } from './ChecklistPanel';
import { runTradeAction } from './tradeAction';
import '../styles/order.css';

interface ApproachState {
  choice: string;
  chosen: ChosenApproach | null;
}

interface OpenChecklist {
  title: string;
  items: ChecklistItem[];
  resolve: (run: ChecklistRun | 'cancel') => void;
}

const NO_APPROACH: ApproachState = { choice: SKIP, chosen: null };

function fullKey(args: PreviewArgs): string {
  return `${args.side}|${previewInputsKey(args)}`;
}

function orderRules(limits: Record<string, unknown> | null | undefined): OrderRules {
  const stop = limits?.require_stop_loss;
  const maxLots = limits?.max_lots;
  return {
    stopRequired: typeof stop === 'boolean' ? stop : true,
    lotLimit: typeof maxLots === 'number' && Number.isFinite(maxLots) ? maxLots : 1,
  };
}

export function NewOrderCard() {
  const shell = useShell();
  const client = useClient();
  const status = shell.status.value;
  const online = shell.online.value;
  const currency = shell.account.value?.fields?.CURRENCY || null;
  const disabled = orderFormDisabled(status as OrderGateStatus | null, online, Date.now());
  const rules = orderRules(status?.limits as Record<string, unknown> | null | undefined);
  const sizingRisk = status?.risk?.sizing_risk_pct ?? 0.5;

  // Refs hold what a click must see even before the next render (a number box
  // commits on blur, right before the BUY click lands).
  const formRef = useRef<OrderFormValues>({ ...INITIAL_ORDER_FORM });
  const [form, setForm] = useState<OrderFormValues>(formRef.current);
  const update = (patch: Partial<OrderFormValues>) => {
    formRef.current = { ...formRef.current, ...patch };
    setForm(formRef.current);
  };

  const approachRef = useRef<ApproachState>(NO_APPROACH);
  const [approach, setApproachState] = useState<ApproachState>(NO_APPROACH);
  const setApproach = (next: ApproachState) => {
    approachRef.current = next;
    setApproachState(next);
  };

  const previewRef = useRef<OrderPreview | null>(null);
  const [preview, setPreview] = useState<OrderPreview | null>(null);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const previewKeys = useRef(new WeakMap<OrderPreview, string>());
  // A preview asked at once for a side switch must not be asked again by the wait.
  const previewedNow = useRef<string | null>(null);

  const scheduler = useMemo(
    () =>
      new PreviewScheduler({
        call: async (args) => {
          const answer = (await client.invoke<OrderPreview>('preview_order', { ...args })) ?? {};
          previewKeys.current.set(answer, previewInputsKey(args));
          return answer;
        },
        show: (next) => {
          previewRef.current = next;
          setPreview(next);
          setPreviewError(null);
        },
        fail: (error) => {
          previewRef.current = null;
          setPreview(null);
          setPreviewError(errorText(error));
        },
      }),
    [client],
  );
  useEffect(() => () => scheduler.dispose(), [scheduler]);

  const pinned = approach.chosen?.approach ?? null;
  const inputs = {
    symbol: form.symbol,
    slPoints: form.slPoints,
    lots: form.lots,
    sizeMode: form.sizeMode,
    side: form.side,
    approach: pinned,
    disabled,
  };
  const plan = planPreview(inputs);
  useEffect(() => {
    if (plan.kind === 'call' && previewedNow.current === fullKey(plan.args)) {
      previewedNow.current = null;
      return;
    }
    previewedNow.current = null;
    scheduler.inputsChanged(inputs);
  }, [scheduler, form.symbol, form.slPoints, form.lots, form.sizeMode, form.side, pinned, disabled]);

  // An approach picked on another page, with its symbol and side.
  useEffect(() => {
    const onTicket = (event: Event) => {
      const ticket = readTicketApproach((event as CustomEvent).detail);
      if (!ticket) return;
      const patch: Partial<OrderFormValues> = {};
      if (ticket.symbol) patch.symbol = ticket.symbol;
      if (ticket.side) patch.side = ticket.side;
      update(patch);
      setApproach({ choice: FROM_ELSEWHERE, chosen: ticket.chosen });
    };
    window.addEventListener('open-ticket-approach', onTicket);
    return () => window.removeEventListener('open-ticket-approach', onTicket);
  }, []);

  const [draftNote, setDraftNote] = useState<string | null>(null);
  useEffect(
    () =>
      client.listen('companion-order-draft', (payload) => {
        const draft = readCompanionDraft(payload);
        if (!draft) return;
        update({
          symbol: draft.symbol,
          side: draft.side,
          slPoints: draft.slPoints,
          tpPoints: draft.tpPoints,
          sizeMode: 'risk',
        });
        setDraftNote(companionDraftNote(draft.note, draft.side));
      }),
    [client],
  );

  // ---- Sending ----

  const flowRef = useRef(false);
  const [flowSide, setFlowSide] = useState<Side | null>(null);
  const [checking, setChecking] = useState(false);
  const [checklist, setChecklist] = useState<OpenChecklist | null>(null);
  const sendingRef = useRef(false);
  const [sending, setSending] = useState(false);

  const ports: SendPorts = {
    currency,
    alert: (text) => window.alert(text),
    previewAs: (side) => {
      const args = orderPreviewArgs(formRef.current, side, approachRef.current.chosen?.approach ?? null);
      if (formRef.current.side !== side) {
        previewedNow.current = fullKey(args);
        update({ side });
      }
      return scheduler.previewNow(args);
    },
    checklist: async (args) => {
      setChecking(true);
      try {
        let settings: unknown;
        try {
          settings = await client.invoke('get_companion_settings', {});
        } catch {
          return null;
        }
        if (!checklistEnabled(settings)) return null;
        const items = readChecklist(await client.invoke('pretrade_check', { ...args }));
        setChecking(false);
        return await new Promise<ChecklistRun | 'cancel'>((resolve) =>
          setChecklist({ title: checklistTitle(args.side, args.lots, args.symbol), items, resolve }),
        );
      } finally {
        setChecking(false);
      }
    },
    arm: (args) => client.invoke('pretrade_arm', { ...args }),
    confirm: (c) =>
      confirmAction(c.message, { title: c.title, okText: c.okText, summary: c.summary, warning: c.warning }),
    place: async (label, request) => {
      if (sendingRef.current) return;
      sendingRef.current = true;
      setSending(true);
      try {
        await runTradeAction(client, shell, label, 'place_order', { ...request });
      } finally {
        sendingRef.current = false;
        setSending(false);
        setApproach(NO_APPROACH);
      }
    },
  };

  const press = async (side: Side) => {
    if (flowRef.current || sendingRef.current) return;
    flowRef.current = true;
    setFlowSide(side);
    try {
      const current = formRef.current;
      const chosen = approachRef.current.chosen;
      const shown = previewRef.current;
      const matches =
        shown !== null &&
        previewKeys.current.get(shown) === previewInputsKey(orderPreviewArgs(current, side, chosen?.approach ?? null));
      await sendOrder(side, { form: current, preview: shown, previewMatches: matches, rules, approach: chosen }, ports);
    } finally {
      flowRef.current = false;
      setFlowSide(null);
    }
  };

  const closeChecklist = (run: ChecklistRun | 'cancel') => {
    checklist?.resolve(run);
    setChecklist(null);
  };

  // ---- What the form shows ----

  const previewState: PreviewState = preview
    ? 'shown'
    : previewError
      ? 'failed'
      : plan.kind === 'call'
        ? 'waiting'
        : 'none';
  const sizedLots = form.sizeMode === 'lots' ? form.lots : preview && !preview.cannot_size ? (preview.lots ?? null) : null;
  const sizeDone = sizedLots !== null && sizedLots > 0;
  const summary = orderSummary(sizedLots, preview, form.slPoints, form.tpPoints, currency);
  const stopRisk = preview?.stop_risk ? stopRiskPreviewView(preview.stop_risk, preview.side ?? form.side) : null;
  const sideBusy = disabled || flowSide !== null || sending || checklist !== null;
  const sideLabel = (side: Side) => (checking && flowSide === side ? 'Checking…' : side);

  return (
    <section class="card order-card">
      <div class="card-head">
        <h2>New order</h2>
      </div>
      {draftNote && (
        <div class="banner info order-draft-note" role="status">
          <span>{draftNote}</span>
          <button type="button" class="link-button" onClick={() => setDraftNote(null)}>
            Dismiss
          </button>
        </div>
      )}
      <fieldset class="order-form" disabled={disabled} aria-label="New order, step by step">
        <ol class="order-steps">
          <Step n={1} title="What to trade" done={form.symbol.trim() !== ''}>
            <Field label="Symbol" hint="The market's name as MetaTrader shows it, for example EURUSD or XAUUSD.">
              <input
                type="text"
                aria-label="Symbol"
                value={form.symbol}
                disabled={disabled}
                autocomplete="off"
                spellcheck={false}
                onInput={(e) => update({ symbol: (e.target as HTMLInputElement).value })}
              />
            </Field>
          </Step>

          <Step n={2} title="Your approach" done={approach.chosen !== null}>
            <ApproachPicker
              choice={approach.choice}
              chosen={approach.chosen}
              symbol={form.symbol}
              disabled={disabled}
              onChange={(choice, chosen) => setApproach({ choice, chosen })}
            />
          </Step>

          <Step n={3} title="How much to risk" done={sizeDone}>
            <div class="field">
              <span>Size</span>
              {form.sizeMode === 'risk' ? (
                <input type="text" readOnly aria-label="Lots" class="order-size-box" value={sizeBoxText(preview, previewState)} />
              ) : (
                <NumberInput
                  ariaLabel="Lots"
                  value={form.lots}
                  min={LOTS_BOUNDS.min}
                  max={LOTS_BOUNDS.max}
                  step={0.01}
                  disabled={disabled}
                  onCommit={(lots) => update({ lots })}
                />
              )}
              <button
                type="button"
                role="switch"
                class="toggle-chip"
                aria-checked={form.sizeMode === 'lots'}
                disabled={disabled}
                onClick={() => update({ sizeMode: form.sizeMode === 'risk' ? 'lots' : 'risk' })}
              >
                {form.sizeMode === 'risk'
                  ? 'sized by risk · type lots instead'
                  : 'typed lots · let the risk manager size it'}
              </button>
              <small>
                {form.sizeMode === 'risk' ? (
                  <>
                    The app picks the size so that hitting the stop loss costs about {sizingRisk}% of your account (your{' '}
                    <Term k="Risk per trade">risk per trade</Term>).
                  </>
                ) : (
                  'You type the size yourself; the summary below shows what it risks.'
                )}
              </small>
            </div>
          </Step>

          <Step n={4} title="Where you get out if you're wrong" done={form.slPoints > 0}>
            <Field label="Stop loss (points)" hint={stopHint(form.slPoints)}>
              <NumberInput
                ariaLabel="Stop loss (points)"
                value={form.slPoints}
                min={POINTS_BOUNDS.min}
                max={POINTS_BOUNDS.max}
                integer
                step={1}
                disabled={disabled}
                onCommit={(slPoints) => update({ slPoints })}
              />
            </Field>
          </Step>

          <Step n={5} title="Where you take your profit" done={form.tpPoints > 0}>
            <Field label="Take profit (points)" hint={targetHint(form.slPoints, form.tpPoints)}>
              <NumberInput
                ariaLabel="Take profit (points)"
                value={form.tpPoints}
                min={POINTS_BOUNDS.min}
                max={POINTS_BOUNDS.max}
                integer
                step={1}
                disabled={disabled}
                onCommit={(tpPoints) => update({ tpPoints })}
              />
            </Field>
          </Step>

          <Step n={6} title="Check and send" done={false}>
            {summary.length > 0 && (
              <dl class="order-summary">
                {summary.map((row) => (
                  <div key={row.label}>
                    <dt>{row.label}</dt>
                    <dd>{row.value}</dd>
                  </div>
                ))}
              </dl>
            )}
            <div class="order-preview" aria-live="polite">
              {preview && <p class="order-preview-line">{previewLine(preview, currency)}</p>}
              {preview?.unchecked && preview.unchecked.length > 0 && (
                <div class="order-unchecked">
                  {preview.unchecked.map((sentence, i) => (
                    <p key={i}>⚠ {sentence}</p>
                  ))}
                  <p class="muted">{UNCHECKED_NOTE}</p>
                </div>
              )}
              {!preview && previewError && <p class="order-preview-error">{sizingUnavailableText(previewError)}</p>}
              {!preview && !previewError && (form.slPoints <= 0 ? (
                <p class="muted">Set a stop loss to see what this order risks.</p>
              ) : (
                plan.kind === 'call' && <p class="muted">Working out the size and risk…</p>
              ))}
              {stopRisk && (
                <div class="order-stop-risk">
                  <StatusChip tone={stopRisk.chip.tone}>{stopRisk.chip.text}</StatusChip>
                  <p>{stopRisk.riskLine}</p>
                  <p>{stopRisk.verdictLine}</p>
                  <p>
                    <button
                      type="button"
                      class="link-button"
                      disabled={disabled}
                      onClick={() => update({ side: otherSide(form.side) })}
                    >
                      Check it as a {otherSide(form.side)} instead
                    </button>{' '}
                    <span class="muted">(a BUY and a SELL fall on different currency buckets)</span>
                  </p>
                </div>
              )}
            </div>
            <div class="order-sides">
              <button type="button" class="danger big" disabled={sideBusy} onClick={() => void press('SELL')}>
                {sideLabel('SELL')}
              </button>
              <button type="button" class="resume big" disabled={sideBusy} onClick={() => void press('BUY')}>
                {sideLabel('BUY')}
              </button>
            </div>
          </Step>
        </ol>
      </fieldset>
      {checklist && (
        <ChecklistPanel
          title={checklist.title}
          items={checklist.items}
          onCancel={() => closeChecklist('cancel')}
          onContinue={(answers: ChecklistAnswers) => closeChecklist({ items: checklist.items, answers })}
        />
      )}
      <p class="order-disclaimer muted">
        This is your order and your decision: it can lose money. The risk checks reduce some risks and remove none.
      </p>
      <NoteCard kind="meaning" title="Points, pips and the checks">
        Distances are in points, not pips: on most forex pairs 10 points = 1 pip, so 200 points = 20 pips. Every order is
        checked against your risk limits first.
      </NoteCard>
    </section>
  );
}

function Step({ n, title, done, children }: { n: number; title: string; done: boolean; children: ComponentChildren }) {
  return (
    <li class={`order-step${done ? ' done' : ''}`}>
      <div class="order-step-head">
        <span class="order-step-mark" aria-hidden="true">
          {done ? '✓' : n}
        </span>
        <strong>{title}</strong>
      </div>
      <div class="order-step-body">{children}</div>
    </li>
  );
}
