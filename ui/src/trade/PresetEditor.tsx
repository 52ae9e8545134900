// The dialog that creates or changes a trade management preset.

import { useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { Dialog } from '../kit/Dialog';
import { Why } from '../kit/chips';
import { Field, NumberInput, SwitchRow, type NumberInputProps } from '../kit/fields';
import { errorText } from '../logic/commandErrors';
import {
  DEFAULT_RULES,
  STEPS,
  TIMEFRAMES,
  breakevenBounds,
  secondPartialOn,
  setBreakevenUnit,
  setSecondPartial,
  setStep,
  stepOn,
  type BeUnit,
  type PresetRules,
  type StepId,
  type Timeframe,
  type TrailMode,
} from '../logic/tradeRules';
import { useShell } from '../shell/shellContext';

export interface EditedPreset {
  id: string;
  name: string;
  rules: PresetRules;
}

export interface PresetEditorProps {
  /** The preset to change, or null for a new one. */
  preset: EditedPreset | null;
  onClose: () => void;
  onSaved: () => void;
}

const NAME_MAX = 60;

type LevelKey =
  | 'be_buffer_points'
  | 'trail_atr'
  | 'trail_points'
  | 'trail_bars'
  | 'trail_from_r'
  | 'partial1_pct'
  | 'partial1_r'
  | 'partial2_pct'
  | 'partial2_r'
  | 'time_stop_hours'
  | 'time_stop_r';

/** Each level's box: its range, step and unit. */
const LEVELS: Record<LevelKey, Omit<NumberInputProps, 'value' | 'onCommit'>> = {
  be_buffer_points: { min: 0, max: 10_000, integer: true, unit: 'points' },
  trail_atr: { min: 0.1, max: 20, step: 0.5, unit: '× ATR' },
  trail_points: { min: 1, max: 100_000, step: 10, unit: 'points' },
  trail_bars: { min: 2, max: 100, integer: true, unit: 'bars' },
  trail_from_r: { min: 0, max: 20, step: 0.25, unit: 'R in profit' },
  partial1_pct: { min: 1, max: 99, unit: '%' },
  partial1_r: { min: 0.25, max: 20, step: 0.25, unit: 'R' },
  partial2_pct: { min: 1, max: 98, unit: '%' },
  partial2_r: { min: 0.5, max: 20, step: 0.25, unit: 'R' },
  time_stop_hours: { min: 0.5, max: 720, unit: 'hours' },
  time_stop_r: { min: -5, max: 20, step: 0.25, unit: 'R' },
};

function StepFields({ rules, step, set }: { rules: PresetRules; step: StepId; set: (next: PresetRules) => void }) {
  const level = (key: LevelKey, label: string) => (
    <NumberInput ariaLabel={label} value={rules[key]} {...LEVELS[key]} onCommit={(value) => set({ ...rules, [key]: value })} />
  );
  const levelField = (key: LevelKey, label: string, hint?: string) => (
    <Field label={label} hint={hint}>
      {level(key, label)}
    </Field>
  );
  // "Close 50 % at 2 R": a share of the trade and the level it goes at.
  const closeAt = (label: string, pct: LevelKey, r: LevelKey) => (
    <div class="field-grid">
      <Field label={label}>
        <span class="inline-pair">
          {level(pct, label)}
          <span>at</span>
          {level(r, `${label} at`)}
        </span>
      </Field>
    </div>
  );

  switch (step) {
    case 'breakeven':
      return (
        <div class="field-grid step-fields">
          <Field label="When the trade is in profit by">
            <span class="inline-pair">
              <NumberInput
                ariaLabel="When the trade is in profit by"
                value={rules.be_at}
                {...breakevenBounds(rules.be_unit)}
                onCommit={(be_at) => set({ ...rules, be_at })}
              />
              <select
                aria-label="Unit"
                value={rules.be_unit}
                onChange={(e) => set(setBreakevenUnit(rules, (e.target as HTMLSelectElement).value as BeUnit))}
              >
                <option value="r">R</option>
                <option value="points">points</option>
              </select>
            </span>
          </Field>
          {levelField(
            'be_buffer_points',
            'Stop goes to the entry plus',
            'Covers the spread and commission. On a 5-digit pair 10 points = 1 pip.',
          )}
        </div>
      );
    case 'trail':
      return (
        <div class="field-grid step-fields">
          <Field label="Follow by">
            <select
              value={rules.trail}
              onChange={(e) => set({ ...rules, trail: (e.target as HTMLSelectElement).value as TrailMode })}
            >
              <option value="atr">A multiple of the ATR</option>
              <option value="points">A fixed number of points</option>
              <option value="swing">The last swing (N-bar low / high)</option>
            </select>
          </Field>
          {rules.trail === 'atr' &&
            levelField('trail_atr', 'Distance', 'The typical move of a bar on the timeframe below, ATR(14).')}
          {rules.trail === 'points' && levelField('trail_points', 'Distance')}
          {rules.trail === 'swing' &&
            levelField('trail_bars', 'Behind the low (BUY) or high (SELL) of the last', 'Closed bars of the timeframe below.')}
          {rules.trail !== 'points' && (
            <Field label="Timeframe">
              <select
                value={rules.trail_tf}
                onChange={(e) => set({ ...rules, trail_tf: (e.target as HTMLSelectElement).value as Timeframe })}
              >
                {TIMEFRAMES.map((tf) => (
                  <option key={tf} value={tf}>
                    {tf}
                  </option>
                ))}
              </select>
            </Field>
          )}
          {levelField('trail_from_r', 'Start trailing from', '0 = at once.')}
        </div>
      );
    case 'partial': {
      const second = secondPartialOn(rules);
      return (
        <div class="step-fields">
          {closeAt('Close', 'partial1_pct', 'partial1_r')}
          <SwitchRow
            title="Then move the stop to breakeven on the rest"
            checked={rules.be_after_partial}
            onChange={(be_after_partial) => set({ ...rules, be_after_partial })}
          />
          <SwitchRow title="A second step" checked={second} onChange={(on) => set(setSecondPartial(rules, on))} />
          {second && closeAt('Then close', 'partial2_pct', 'partial2_r')}
          <Why label="How the size is worked out">
            Each close is a share of the trade's original size, rounded down to the broker's lot step. A step is skipped
            when it would close less than the minimum lot, or leave less than the minimum lot open.
          </Why>
        </div>
      );
    }
    case 'time':
      return (
        <div class="step-fields">
          <p class="muted">Closes the trade if it is still below the level after so many hours.</p>
          <div class="field-grid">
            {levelField('time_stop_hours', 'After')}
            {levelField('time_stop_r', 'If still below')}
          </div>
        </div>
      );
  }
}

export function PresetEditor({ preset, onClose, onSaved }: PresetEditorProps) {
  const client = useClient();
  const { notify } = useShell();
  const [name, setName] = useState(preset?.name ?? '');
  const [rules, setRules] = useState<PresetRules>(preset?.rules ?? { ...DEFAULT_RULES });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const trimmed = name.trim();

  const save = async () => {
    if (!trimmed || saving) return;
    setSaving(true);
    setError(null);
    try {
      await client.invoke('trade_preset_save', { preset: { ...(preset ? { id: preset.id } : {}), name: trimmed, rules } });
      notify(`Saved "${trimmed}"`, true);
      onSaved();
      onClose();
    } catch (e) {
      setError(errorText(e));
      setSaving(false);
    }
  };

  return (
    <Dialog
      title={preset ? `Edit "${preset.name}"` : 'New preset'}
      onClose={onClose}
      closeText="Cancel"
      actions={
        <button type="button" class="primary" disabled={!trimmed || saving} onClick={() => void save()}>
          {saving ? 'Saving…' : 'Save preset'}
        </button>
      }
    >
      <div class="preset-editor">
        <p class="muted">
          Switch on the steps you want. Each step is done once per trade; R is measured from the trade's first stop.
        </p>
        <Field label="Name">
          <input
            type="text"
            maxLength={NAME_MAX}
            placeholder="e.g. Standard"
            value={name}
            onInput={(e) => setName((e.target as HTMLInputElement).value.slice(0, NAME_MAX))}
          />
        </Field>
        {STEPS.map((step) => {
          const on = stepOn(rules, step.id);
          return (
            <div key={step.id} class="preset-step">
              <SwitchRow
                title={`${step.icon} ${step.title}`}
                hint={step.line}
                checked={on}
                onChange={(checked) => setRules(setStep(rules, step.id, checked))}
              />
              {on && <StepFields rules={rules} step={step.id} set={setRules} />}
            </div>
          );
        })}
        {error && (
          <div class="banner error" role="alert">
            {error}
          </div>
        )}
      </div>
    </Dialog>
  );
}
