import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { StatusChip, Tile, TileGroup, Why } from '../kit/chips';
import { confirmAction } from '../kit/confirm';
import { Field, NumberInput, SwitchRow } from '../kit/fields';
import { errorText } from '../logic/commandErrors';
import { MISSING, moneyText, percentText } from '../logic/formatTexts';
import { RISK_NUMBER_FIELDS, type RiskNumberKey } from '../logic/numberFields';
import {
  SAVED_TOAST,
  STOP_RISK_READ_AGAINST_SAVED,
  afterRiskSaved,
  applySuggestion,
  discardRiskForm,
  editRiskField,
  fieldWarning,
  fillSuggestedStopRisk,
  followStatus,
  initialRiskForm,
  notSavedToast,
  riskFormProblem,
  riskSavePayload,
  saveBarText,
  stopRiskLimitsChanged,
  suggestedKeys,
  suggestionIntro,
  suggestionLines,
  suggestionNote,
  type RiskFormState,
  type RiskLimits,
  type RiskSuggestion,
  type SuggestedChange,
  type TradingSession,
} from '../logic/riskForm';
import { useShell } from '../shell/shellContext';
import type { StatusRecord } from '../shell/shellTypes';
import { StopRiskMeasure } from './StopRiskMeasure';
import { TradingHoursEditor } from './TradingHoursEditor';
import '../styles/risk.css';

const TITLE = '🛡️ Risk limits';

export function RiskLimitsCard() {
  const shell = useShell();
  const limits = shell.status.value?.limits ?? null;
  if (!limits) {
    return (
      <section class="card risk-card" id="risk-limits">
        <div class="card-head">
          <h2>{TITLE}</h2>
        </div>
        <p class="muted">Loading…</p>
      </section>
    );
  }
  return <RiskLimitsForm limits={limits} />;
}

function num(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function positive(value: number | null | undefined): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null;
}

/** The same values apart from the halt flag, which follows the status on its own. */
function sameEdits(a: RiskLimits, b: RiskLimits): boolean {
  return JSON.stringify({ ...a, trading_halted: null }) === JSON.stringify({ ...b, trading_halted: null });
}

/** A draft from the companion, as far as the form can use it. */
function readSuggestion(payload: unknown): RiskSuggestion | null {
  if (!payload || typeof payload !== 'object') return null;
  const p = payload as Record<string, unknown>;
  if (!p.limits || typeof p.limits !== 'object' || Array.isArray(p.limits)) return null;
  const changes = (Array.isArray(p.changes) ? p.changes : []).filter(
    (c): c is SuggestedChange => !!c && typeof c === 'object' && typeof (c as SuggestedChange).key === 'string',
  );
  return {
    id: String(p.id ?? ''),
    limits: p.limits as RiskLimits,
    changes,
    by: typeof p.by === 'string' && p.by.trim() ? p.by : 'The companion',
    note: typeof p.note === 'string' ? p.note : null,
  };
}

interface NumberDef {
  key: RiskNumberKey;
  label: string;
  unit: string;
  hint: string;
  /** Adds " Now ≈ {money}." when the equity is known. */
  nowMoney?: boolean;
}

const SIZING: NumberDef[] = [
  { key: 'max_risk_per_trade_pct', label: 'Never risk more than (hard cap)', unit: '% of the account', hint: 'A safety net on every order, however it was sized.', nowMoney: true },
  {
    key: 'max_lots',
    label: 'Largest single trade (lots)',
    unit: 'lots',
    hint: "0.01 lot (a micro lot) is the smallest. 1 lot of EURUSD is 100,000 euros' worth.",
  },
];

const ADVANCED_SIZING: NumberDef[] = [
  {
    key: 'min_stop_spreads',
    label: 'Shortest stop allowed (spreads)',
    unit: '× the spread',
    hint: "A stop closer than this many spreads is refused: ordinary price noise would hit it. 0 = only the broker's minimum.",
  },
  {
    key: 'slippage_buffer_pct',
    label: 'Slippage buffer',
    unit: '% of the stop',
    hint: 'Sizes trades as if the stop were this much wider, because stops often fill a little worse than their price.',
  },
];

const STOPPING: NumberDef[] = [
  {
    key: 'daily_loss_limit_pct',
    label: 'Daily loss limit',
    unit: '% of the account',
    hint: 'Lose this much in one day and new orders stop until the next trading day.',
    nowMoney: true,
  },
  {
    key: 'weekly_loss_limit_pct',
    label: 'Weekly loss limit',
    unit: "% of the week's start",
    hint: "Measured from the week's opening equity. New orders stop until next week.",
  },
  {
    key: 'max_loss_pct',
    label: 'Maximum loss',
    unit: '% below the baseline',
    hint: 'Measured from your loss baseline. New orders stop until you acknowledge it. Prop firms use 10%.',
  },
];

const EXPOSURE: NumberDef[] = [
  { key: 'max_open_positions', label: 'Trades open at once', unit: 'trades', hint: 'All symbols together.' },
  { key: 'max_positions_per_symbol', label: 'Trades open on one symbol', unit: 'trades', hint: 'For example, at most this many EURUSD trades.' },
  { key: 'max_total_lots', label: 'Lots open in total', unit: 'lots', hint: 'All open trades added up.' },
  { key: 'max_trades_per_day', label: 'Orders per day', unit: 'orders', hint: 'Stops over-trading on a busy or bad day.' },
];

const ADVANCED_EXPOSURE: NumberDef[] = [
  {
    key: 'max_margin_pct',
    label: 'Margin in use after an order',
    unit: '% of equity',
    hint: "Refuses an order that would tie up more than this share of your equity. Applies before the broker's own leverage limit.",
  },
  {
    key: 'max_notional_x',
    label: "Open positions' total size (notional)",
    unit: '× equity',
    hint: 'As a multiple of your equity. 5× is conservative, 10× is an absolute maximum.',
  },
];

const HOURS = Array.from({ length: 24 }, (_, h) => h);

function RiskLimitsForm({ limits }: { limits: RiskLimits }) {
  const shell = useShell();
  const client = useClient();
  const [state, setState] = useState<RiskFormState>(() => initialRiskForm(limits));
  const [saving, setSaving] = useState(false);
  const lastLimits = useRef(JSON.stringify(limits));
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The status arrives every second, mostly unchanged: follow only real changes.
  useEffect(() => {
    const text = JSON.stringify(limits);
    if (text === lastLimits.current) return;
    lastLimits.current = text;
    setState((s) => followStatus(s, limits));
  }, [limits]);

  useEffect(
    () =>
      client.listen('companion-draft', (payload) => {
        const suggestion = readSuggestion(payload);
        if (suggestion) setState((s) => applySuggestion(s, suggestion));
      }),
    [client],
  );

  const status = shell.status.value;
  const currency = shell.account.value?.fields?.CURRENCY?.trim() || null;
  const accountEquity = Number(shell.account.value?.fields?.EQUITY);
  const equity =
    positive(status?.risk?.equity) ?? positive(status?.day?.equity) ?? positive(Number.isFinite(accountEquity) ? accountEquity : null);
  const money = (value: number) => moneyText(value, currency);

  const { form, saved, dirty, suggestion } = state;
  const highlighted = suggestedKeys(state);
  const edit = (key: string, value: unknown) => setState((s) => editRiskField(s, key, value));

  const numberField = (def: NumberDef, label: ComponentChildren = def.label) => {
    const bounds = RISK_NUMBER_FIELDS[def.key];
    const value = num(form[def.key]);
    let hint = def.hint;
    if (def.nowMoney && equity !== null && value > 0) hint += ` Now ≈ ${money((equity * value) / 100)}.`;
    const warning = fieldWarning(def.key, value);
    return (
      <Field
        key={def.key}
        label={label}
        class={highlighted.has(def.key) ? 'suggested' : undefined}
        hint={
          <>
            {hint}
            {warning && <span class="risk-field-warn">{warning}</span>}
          </>
        }
      >
        <NumberInput
          value={value}
          onCommit={(v) => edit(def.key, v)}
          min={bounds.min}
          max={bounds.max}
          step={bounds.step}
          integer={bounds.integer}
          unit={def.unit}
          ariaLabel={def.label}
        />
      </Field>
    );
  };

  const switchRow = (key: string, title: string, hint: string, recommended = false) => (
    <SwitchRow
      title={title}
      hint={hint}
      tag={recommended ? 'recommended' : undefined}
      checked={form[key] === true}
      suggested={highlighted.has(key)}
      onChange={(checked) => edit(key, checked)}
    />
  );

  const riskPct = num(form.default_risk_pct);
  const riskHint =
    equity !== null && riskPct > 0
      ? `With your equity of ${money(equity)}, a stopped-out trade loses about ${money((equity * riskPct) / 100)}.`
      : 'Used when the lead proposes a trade and for "size it for me".';

  const savedTotal = num(saved.max_open_risk_pct);
  const savedPerCurrency = num(saved.max_currency_risk_pct);
  const onOff = (on: boolean) => <StatusChip tone={on ? 'ok' : 'off'}>{on ? 'On' : 'Off'}</StatusChip>;

  const save = async () => {
    const problem = riskFormProblem(form);
    if (problem) {
      shell.notify(problem, false);
      return;
    }
    // The halt flag as the core has it this moment, even if that status has not been followed yet.
    const latest = shell.status.peek()?.limits;
    const sent = latest ? followStatus(state, latest) : state;
    const payload = riskSavePayload(sent);
    setSaving(true);
    try {
      await client.invoke('set_risk_limits', { limits: payload });
      if (mounted.current) {
        // Edits made while the save was on its way stay unsaved.
        setState((s) =>
          sameEdits(s.form, sent.form) ? afterRiskSaved(s) : { ...s, saved: payload, suggestion: null },
        );
      }
      shell.notify(SAVED_TOAST, true);
      void shell.refreshStatus();
      window.dispatchEvent(new Event('risk-limits-changed'));
    } catch (e) {
      shell.notify(notSavedToast(errorText(e)), false);
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  return (
    <section class="card risk-card" id="risk-limits">
      <div class="card-head">
        <h2>{TITLE}</h2>
      </div>
      <p class="risk-intro">
        These are your safety rules. They check every order before it reaches MetaTrader: yours, the lead's and auto mode's. Set a
        number to 0 to switch that rule off. Nothing changes until you press Save.
      </p>

      {status?.risk?.account && <AccountStanding status={status} limits={saved} money={money} />}

      {suggestion && (
        <div class="risk-suggestion" role="note">
          <p>{suggestionIntro(suggestion)}</p>
          <ul>
            {suggestionLines(suggestion).map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
          {suggestionNote(suggestion) && <p class="risk-suggestion-note">{suggestionNote(suggestion)}</p>}
        </div>
      )}

      <RiskSection title="How big each trade is" text="The app works out the trade size for you, so that hitting the stop loss costs only the share of your account you choose here.">
        <div class="field-grid">
          {numberField({ key: 'default_risk_pct', label: 'Risk per trade', unit: '% of the account', hint: riskHint })}
          {SIZING.map((def) => numberField(def))}
        </div>
        {switchRow(
          'drawdown_ladder',
          "Smaller trades while you're down",
          'Trade size ×0.75 once the account is 5% below the baseline, ×0.5 from 10%, ×0.25 from 15%.',
          true,
        )}
        {switchRow(
          'weekend_half_size',
          'Half size over the weekend',
          "From Friday noon to the Sunday open. The market can open far from Friday's price, jumping past your stop loss.",
          true,
        )}
        <details class="risk-fold">
          <summary>Advanced sizing</summary>
          <div class="field-grid">{ADVANCED_SIZING.map((def) => numberField(def))}</div>
        </details>
      </RiskSection>

      <RiskSection
        title="When to stop trading"
        text="After a bad run, new orders stop for a while. You can still close trades. Stopping early protects you from chasing losses."
      >
        <div class="field-grid">
          {STOPPING.map((def) => numberField(def))}
          <Field
            label="Trading day starts at"
            hint="Your local time, when the daily limit and the order count reset."
            class={highlighted.has('day_reset_hour') ? 'suggested' : undefined}
          >
            <select
              aria-label="Trading day starts at"
              value={String(num(form.day_reset_hour))}
              onChange={(e) => edit('day_reset_hour', Number((e.target as HTMLSelectElement).value))}
            >
              {HOURS.map((h) => (
                <option key={h} value={String(h)}>
                  {`${String(h).padStart(2, '0')}:00`}
                </option>
              ))}
            </select>
          </Field>
        </div>
        {switchRow(
          'loss_streak_pause',
          'Pause after a losing streak',
          'No new orders for 24 hours after 4 losing trades in a row, and 72 hours after 6.',
          true,
        )}
        {switchRow(
          'flatten_on_daily_loss',
          'Close all open trades when the daily limit is hit',
          "The app then checks MetaTrader's list and retries any still open; a banner shows until the account is flat. Otherwise open trades stay open with their stop losses.",
        )}
        {switchRow(
          'trail_max_loss',
          'Measure the maximum loss from the high-water mark',
          "From your best equity so far instead of the baseline, so profits you've made are protected too.",
        )}
      </RiskSection>

      <RiskSection
        title="How much can be open at once"
        text="Limits on how many trades you hold together, so one bad move can't hit everything at the same time."
      >
        <div class="field-grid">{EXPOSURE.map((def) => numberField(def))}</div>
        {switchRow(
          'require_stop_loss',
          'Every order needs a stop loss',
          'Without one, a single trade can lose far more than you planned.',
          true,
        )}
        <details class="risk-fold">
          <summary>Advanced exposure (needs Corvale EA 2.24 or later)</summary>
          <div class="field-grid">{ADVANCED_EXPOSURE.map((def) => numberField(def))}</div>
        </details>
      </RiskSection>

      <RiskSection
        title="Risk across open trades (to current stops)"
        text="How much of your account all open trades together could give back if each one ran to its current stop. Both limits are off until you set them."
      >
        <Why label="What counts here?">
          Two limits on the whole account, counting every open position: the app's, the ones you open by hand and other EAs'. They
          estimate how much of your equity the open trades could give back if each one ran to its current stop. Both are off until
          you set them and press Save. Needs Corvale 3.03.
        </Why>
        <div class="field-grid">
          {numberField(
            {
              key: 'max_open_risk_pct',
              label: 'Estimated decline to current stops, all open trades',
              unit: '% of equity',
              hint: 'An app order that would take the total above this is refused. 0 = off.',
            },
            <>
              Estimated decline to current stops, all open trades {onOff(savedTotal > 0)}
            </>,
          )}
          {numberField(
            {
              key: 'max_currency_risk_pct',
              label: 'Stop risk per currency direction',
              unit: '% of equity',
              hint: 'The same stop risk allocated to each currency, long and short apart (BUY EURUSD: long EUR and short USD). The cap for any one of them. 0 = off.',
            },
            <>
              Stop risk per currency direction {onOff(savedPerCurrency > 0)}
            </>,
          )}
        </div>
        <div class="risk-suggest-row">
          <button type="button" class="outline" onClick={() => setState((s) => fillSuggestedStopRisk(s))}>
            Suggested: 5% total, 2.5% per currency direction
          </button>
          <span class="muted">Fills the form only: nothing is active until you press Save.</span>
        </div>
        <StopRiskMeasure savedTotal={savedTotal} savedPerCurrency={savedPerCurrency} />
        {stopRiskLimitsChanged(state) && <p class="risk-field-warn">{STOP_RISK_READ_AGAINST_SAVED}</p>}
        <Why label="How exact is this estimate, and what else limits risk?">
          <p>
            An estimate from current prices to current stops, valued by MetaTrader: gaps, slippage and exit charges can make the
            actual loss larger, so it is no guarantee. It is not the entry-based risk per trade the app sizes with. Manual trades and
            other EAs' trades are counted but not intercepted: the app can only refuse its own orders. Pending orders can fill without
            an app check. Closing trades, and adding or tightening a stop, always work.
          </p>
          <p>
            Separate rules, checked on their own: auto mode's entry-based open risk and its count of trades per currency (Agents →
            Lead settings), and the companion checklist's trade count per currency. They measure different things, so neither is a
            stricter version of these limits.
          </p>
        </Why>
      </RiskSection>

      <RiskSection
        title="Trading hours"
        note="(optional)"
        text="Only allow new orders at the times you choose, for example while you're at your desk."
      >
        <TradingHoursEditor
          sessions={(form.sessions ?? []) as TradingSession[]}
          suggested={highlighted.has('sessions')}
          onChange={(sessions) => edit('sessions', sessions)}
        />
      </RiskSection>

      <div class="risk-save-bar">
        <span class={dirty ? 'risk-unsaved' : 'muted'}>{saveBarText(dirty)}</span>
        <button type="button" class="outline" disabled={!dirty || saving} onClick={() => setState((s) => discardRiskForm(s))}>
          Discard
        </button>
        <button type="button" class="primary" disabled={!dirty || saving} onClick={() => void save()}>
          Save risk settings
        </button>
      </div>
    </section>
  );
}

function RiskSection({ title, note, text, children }: { title: string; note?: string; text: string; children: ComponentChildren }) {
  return (
    <div class="risk-section">
      <h3 class="risk-section-title">
        {title}
        {note && <span class="muted"> {note}</span>}
      </h3>
      <p class="muted">{text}</p>
      {children}
    </div>
  );
}

function AccountStanding({ status, limits, money }: { status: StatusRecord; limits: RiskLimits; money: (value: number) => string }) {
  const shell = useShell();
  const client = useClient();
  const risk = status.risk ?? {};
  const equity = positive(risk.equity) ?? positive(status.day?.equity);

  const sizing = risk.sizing_risk_pct;
  const multiplier = risk.risk_multiplier;
  let riskHint =
    equity !== null && typeof sizing === 'number' && sizing > 0
      ? `≈ ${money((equity * sizing) / 100)} if the stop loss is hit`
      : 'of your equity if the stop loss is hit';
  if (typeof multiplier === 'number' && multiplier < 1) {
    riskHint += risk.weekend_cut ? ` (cut to ×${multiplier} for the weekend)` : ` (cut to ×${multiplier} by the drawdown ladder)`;
  }

  const drawdown = risk.drawdown_pct;
  const drawdownKnown = typeof drawdown === 'number' && Number.isFinite(drawdown);
  const baseline = positive(risk.baseline_equity);
  const hwm = positive(risk.hwm_equity);
  const maxLoss = num(limits.max_loss_pct);
  let drawdownHint = `Baseline ${baseline !== null ? money(baseline) : MISSING}`;
  if (limits.trail_max_loss === true && hwm !== null) drawdownHint += ` · high-water mark ${money(hwm)}`;
  if (maxLoss > 0) drawdownHint += ` · stops at ${maxLoss}%`;

  const weekStart = positive(risk.week_start_equity);
  const weekChange = weekStart !== null && equity !== null ? ((equity - weekStart) / weekStart) * 100 : null;

  const resetBaseline = async () => {
    const ok = await confirmAction(
      'The current equity becomes the baseline the maximum loss and the drawdown ladder are measured from. Use it after a deposit or withdrawal, or to start afresh after a halt.',
      { title: 'Start the loss baseline afresh?', okText: 'Reset baseline' },
    );
    if (!ok) return;
    try {
      await client.invoke('acknowledge_max_loss', {});
      shell.notify('Loss baseline reset to the current equity', true);
      void shell.refreshStatus();
    } catch (e) {
      shell.notify(errorText(e), false);
    }
  };

  return (
    <div class="risk-standing">
      <h3 class="risk-section-title">Where the account stands</h3>
      <TileGroup label="Where the account stands">
        <Tile label="Each trade risks now" value={typeof sizing === 'number' ? `${sizing}%` : MISSING} context={riskHint} />
        <Tile
          label="Down from your loss baseline"
          value={drawdownKnown ? `${drawdown.toFixed(1)}%` : MISSING}
          tone={drawdownKnown && drawdown > 0 ? 'neg' : undefined}
          context={drawdownHint}
        />
        {weekStart !== null && (
          <Tile
            label="This week"
            value={percentText(weekChange)}
            tone={weekChange !== null && weekChange > 0 ? 'pos' : weekChange !== null && weekChange < 0 ? 'neg' : undefined}
            context={`Started at ${money(weekStart)}${equity !== null ? `, now ${money(equity)}` : ''}`}
          />
        )}
      </TileGroup>
      <button
        type="button"
        class="outline"
        title="Use after a deposit or withdrawal, or to start afresh after a halt"
        onClick={() => void resetBaseline()}
      >
        Reset the baseline…
      </button>
    </div>
  );
}
