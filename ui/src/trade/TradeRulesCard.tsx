// The "⚙️ Trade rules" card (management presets for open trades) and the
// per-trade preset picker of the open-trades table.

import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { EmptyState } from '../kit/EmptyState';
import { Why } from '../kit/chips';
import { confirmAction } from '../kit/confirm';
import { Field, SwitchRow } from '../kit/fields';
import { errorText } from '../logic/commandErrors';
import { isObject } from '../logic/values';
import {
  STEPS,
  pickedPreset,
  pickerStateLine,
  pickerTooltip,
  readRules,
  stepOn,
  type ManagedTrade,
  type RulesSettings,
} from '../logic/tradeRules';
import { useShell } from '../shell/shellContext';
import { PresetEditor, type EditedPreset } from './PresetEditor';
import '../styles/cards.css';

export interface TradeRulesOverview {
  settings: { enabled: boolean; default_manual: string | null; default_auto: string | null };
  presets: { id: string; name: string; rules: Record<string, unknown>; summary: string }[];
  trades: ManagedTrade[];
  own_exit_tickets: number[];
  desk_magic: number | null;
}

const RELOAD_MS = 15_000;

const asArray = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
const textOrNull = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/** The overview with every list present, so a partial answer cannot break the card. */
function readOverview(raw: unknown): TradeRulesOverview {
  const o = isObject(raw) ? raw : {};
  const s = isObject(o.settings) ? o.settings : {};
  const magic = Number(o.desk_magic);
  return {
    settings: {
      enabled: s.enabled === true,
      default_manual: textOrNull(s.default_manual),
      default_auto: textOrNull(s.default_auto),
    },
    presets: asArray<TradeRulesOverview['presets'][number]>(o.presets).map((p) => ({
      id: String(p.id),
      name: typeof p.name === 'string' ? p.name : '',
      rules: typeof p.rules === 'object' && p.rules !== null ? p.rules : {},
      summary: typeof p.summary === 'string' ? p.summary : '',
    })),
    trades: asArray<TradeRulesOverview['trades'][number]>(o.trades).map((t) => ({
      ticket: Number(t.ticket),
      preset_id: textOrNull(t.preset_id),
      picked_by: textOrNull(t.picked_by),
      seen: t.seen === true,
      next: textOrNull(t.next),
      next_detail: textOrNull(t.next_detail),
      last_action: textOrNull(t.last_action),
    })),
    own_exit_tickets: asArray<unknown>(o.own_exit_tickets).map(Number).filter(Number.isFinite),
    desk_magic: o.desk_magic === null || o.desk_magic === undefined || !Number.isFinite(magic) ? null : magic,
  };
}

/** Loads the overview while `active`, every 15 s and on "trade-rules-changed"; null until loaded. */
export interface TradeRulesRead {
  overview: TradeRulesOverview | null;
  /** Why the latest read failed; null after a good one. */
  error: string | null;
  reload: () => void;
}

export function useTradeRulesOverview(active: boolean): TradeRulesRead {
  const client = useClient();
  const [overview, setOverview] = useState<TradeRulesOverview | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);

  const reload = useCallback(() => {
    const n = ++latest.current;
    client.invoke('trade_rules_overview').then(
      (answer) => {
        if (n !== latest.current) return;
        setError(null);
        setOverview(readOverview(answer));
      },
      (error: unknown) => {
        if (n === latest.current) setError(errorText(error));
      },
    );
  }, [client]);

  useEffect(() => {
    if (!active) return;
    reload();
    const timer = setInterval(reload, RELOAD_MS);
    // Other pages raise it in the page; the core pushes it after its own changes.
    window.addEventListener('trade-rules-changed', reload);
    const unlisten = client.listen('trade-rules-changed', reload);
    return () => {
      clearInterval(timer);
      window.removeEventListener('trade-rules-changed', reload);
      unlisten();
      latest.current++;
    };
  }, [active, client, reload]);

  return { overview, error, reload };
}

function PresetSelect(props: {
  label: string;
  hint: string;
  value: string | null;
  presets: TradeRulesOverview['presets'];
  disabled: boolean;
  onChange: (id: string | null) => void;
}) {
  const known = props.value !== null && props.presets.some((p) => p.id === props.value);
  return (
    <Field label={props.label} hint={props.hint}>
      <select
        value={known ? (props.value ?? '') : ''}
        disabled={props.disabled}
        onChange={(e) => props.onChange((e.target as HTMLSelectElement).value || null)}
      >
        <option value="">None</option>
        {props.presets.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
    </Field>
  );
}

export function TradeRulesCard({ overview, error, reload }: TradeRulesRead) {
  const client = useClient();
  const { notify } = useShell();
  // The settings as just saved, shown until the reloaded overview carries them.
  const [pending, setPending] = useState<RulesSettings | null>(null);
  const [saving, setSaving] = useState(false);
  const [editing, setEditing] = useState<EditedPreset | 'new' | null>(null);

  useEffect(() => setPending(null), [overview]);

  if (!overview) {
    return (
      <section class="card trade-rules-card">
        <div class="card-head">
          <h2>⚙️ Trade rules</h2>
        </div>
        {error ? (
          <div class="banner error" role="alert">
            The trade rules couldn't be read: {error}
          </div>
        ) : (
          <p class="muted">Loading…</p>
        )}
      </section>
    );
  }

  const settings = pending ?? overview.settings;

  const saveSettings = async (next: RulesSettings) => {
    setPending(next);
    setSaving(true);
    try {
      await client.invoke('trade_rules_set', { settings: next });
      reload();
    } catch (e) {
      setPending(null);
      notify(errorText(e), false);
    } finally {
      setSaving(false);
    }
  };

  const deletePreset = async (preset: TradeRulesOverview['presets'][number]) => {
    const ok = await confirmAction(
      `Trades running "${preset.name}" are no longer managed. Their stops and sizes stay as they are.`,
      { title: `Delete "${preset.name}"?`, okText: 'Delete', danger: true },
    );
    if (!ok) return;
    try {
      await client.invoke('trade_preset_delete', { id: preset.id });
      notify(`Deleted "${preset.name}"`, true);
      reload();
    } catch (e) {
      notify(errorText(e), false);
    }
  };

  return (
    <section class="card trade-rules-card">
      <div class="card-head">
        <h2>⚙️ Trade rules</h2>
      </div>
      <p class="card-lead">
        The app can look after your open trades for you: protect a winner, follow the price, bank part of the profit,
        and close a trade that goes nowhere. Done in code, no AI.
      </p>
      <SwitchRow
        title="Run trade rules on my open trades"
        hint="Checked every 30 seconds while MetaTrader is connected. Stops only ever tighten."
        checked={settings.enabled}
        disabled={saving}
        onChange={(enabled) => void saveSettings({ ...settings, enabled })}
      />
      <Why label="What the trade rules do">
        <p>
          The app itself moves the stop to breakeven, trails it behind the price, closes part of the trade at a profit,
          or closes a trade that goes nowhere. R is measured from the trade's first stop: 1R is the distance from the
          entry to that stop.
        </p>
        <p>
          Stops only ever tighten, and each step is done once per trade. The rules keep running while trading is
          halted, because each step only reduces your risk. Every change they make is in the activity log.
        </p>
      </Why>

      <h3>Which preset new trades get</h3>
      <div class="field-grid">
        <PresetSelect
          label="New trades I place"
          hint="By hand: the Trade page, MetaTrader, the phone. None = the rules leave them alone."
          value={settings.default_manual}
          presets={overview.presets}
          disabled={saving}
          onChange={(id) => void saveSettings({ ...settings, default_manual: id })}
        />
        <PresetSelect
          label="New trades of the desk"
          hint="Auto mode and ideas you approved. Trend desk, trend portfolio and rule trades follow their own exits."
          value={settings.default_auto}
          presets={overview.presets}
          disabled={saving}
          onChange={(id) => void saveSettings({ ...settings, default_auto: id })}
        />
      </div>
      <Why label="How defaults work">
        <p>
          A default applies when the app first sees a trade. You can pick another preset for any open trade in the
          open-trades table. A trade under a preset is left alone by the older "Look after my open trades" switch.
        </p>
        <p>
          Trend desk, trend portfolio and rule trades follow their own exits. When a rule's trade fills, it gets the
          rule's breakeven and trailing stop as a preset called Rule "the rule's name" exits, which runs even while
          the trade rules are off.
        </p>
      </Why>

      <div class="card-head sub-head">
        <h3>Presets</h3>
        <button type="button" class="primary" onClick={() => setEditing('new')}>
          + New preset
        </button>
      </div>
      {overview.presets.length === 0 ? (
        <EmptyState
          title="No presets yet"
          text="A preset is a set of rules the app runs on a trade for you."
          steps={[
            'Press + New preset and give it a name.',
            'Switch on the steps you want and set their levels.',
            'Pick it above for new trades, or for one open trade in the open-trades table.',
          ]}
        />
      ) : (
        <div class="preset-grid">
          {overview.presets.map((preset) => {
            const rules = readRules(preset.rules);
            return (
              <article key={preset.id} class="preset-card" aria-label={preset.name}>
                <h4>{preset.name}</h4>
                <ul class="preset-steps">
                  {STEPS.map((step) => {
                    const on = stepOn(rules, step.id);
                    return (
                      <li key={step.id}>
                        <span>
                          {step.icon} {step.title}
                        </span>
                        <span class={`pill ${on ? 'on' : 'off'}`}>{on ? 'On' : 'Off'}</span>
                      </li>
                    );
                  })}
                </ul>
                {preset.summary && <p class="muted">{preset.summary}</p>}
                <div class="row-actions">
                  <button type="button" class="outline" onClick={() => setEditing({ id: preset.id, name: preset.name, rules })}>
                    Edit
                  </button>
                  <button type="button" class="danger" onClick={() => void deletePreset(preset)}>
                    Delete
                  </button>
                </div>
              </article>
            );
          })}
        </div>
      )}

      {editing && (
        <PresetEditor preset={editing === 'new' ? null : editing} onClose={() => setEditing(null)} onSaved={reload} />
      )}
    </section>
  );
}

export interface TradeRulePickerProps {
  ticket: number;
  /** The position's MAGIC number, to tell the desk's trades from manual ones. */
  magic: number | null;
  overview: TradeRulesOverview;
  disabled: boolean;
  onPicked: () => void;
}

export function TradeRulePicker({ ticket, magic, overview, disabled, onPicked }: TradeRulePickerProps) {
  const client = useClient();
  const { notify } = useShell();
  // The pick just sent, shown until the reloaded overview carries it.
  const [chosen, setChosen] = useState<{ id: string | null } | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => setChosen(null), [overview]);

  const value = chosen ? chosen.id : pickedPreset(overview, ticket, magic);
  const known = value !== null && overview.presets.some((p) => p.id === value);
  const line = pickerStateLine(overview, ticket, value);
  const tooltip = pickerTooltip(overview, ticket);

  const pick = async (id: string | null) => {
    setChosen({ id });
    setBusy(true);
    try {
      await client.invoke('trade_rule_pick', { ticket, presetId: id });
      onPicked();
    } catch (e) {
      setChosen(null);
      notify(errorText(e), false);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div class="rule-picker" title={tooltip || undefined}>
      <select
        aria-label={`Trade rule for #${ticket}`}
        value={known ? (value ?? '') : ''}
        disabled={disabled || busy}
        onChange={(e) => void pick((e.target as HTMLSelectElement).value || null)}
      >
        <option value="">None</option>
        {overview.presets.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
      {line && <small class="rule-state">{line}</small>}
    </div>
  );
}
