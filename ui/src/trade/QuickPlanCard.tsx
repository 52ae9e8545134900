// A plan written on the spot, kept with the trade in the trader's own words.

import { useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { Field } from '../kit/fields';
import { useShell } from '../shell/shellContext';
import {
  PLAN_REASON_MAX,
  PLAN_WRONG_IF_MAX,
  chosenFromPin,
  quickPlanLabel,
  quickPlanProblem,
  type ChosenApproach,
  type PinnedAnswer,
} from '../logic/approachPicker';
import { withoutCode } from '../logic/commandErrors';
import type { Side } from '../logic/previewVerdict';

export interface QuickPlanCardProps {
  /** The form's symbol; the plan is kept for it. */
  symbol: string;
  disabled?: boolean;
  onSaved: (chosen: ChosenApproach) => void;
}

export function QuickPlanCard({ symbol, disabled, onSaved }: QuickPlanCardProps) {
  const client = useClient();
  const shell = useShell();
  const [side, setSide] = useState<Side | null>(null);
  const [rationale, setRationale] = useState('');
  const [invalidation, setInvalidation] = useState('');
  const [saving, setSaving] = useState(false);

  const save = async () => {
    const problem = quickPlanProblem(side, rationale);
    if (problem) {
      window.alert(problem);
      return;
    }
    if (!side) return;
    const planSymbol = symbol.trim().toUpperCase();
    setSaving(true);
    try {
      const answer = await client.invoke<PinnedAnswer>('strategy_plan_create', {
        plan: { symbol: planSymbol, side, rationale: rationale.trim(), invalidation: invalidation.trim() },
      });
      const chosen = chosenFromPin(answer ?? {}, quickPlanLabel(side, planSymbol));
      if (chosen) onSaved(chosen);
    } catch (error) {
      shell.notify(withoutCode(error, 'APPROACH_STALE'), false);
    } finally {
      setSaving(false);
    }
  };

  const sideButton = (value: Side, text: string) => (
    <button
      type="button"
      class={side === value ? 'on' : undefined}
      aria-pressed={side === value}
      disabled={disabled}
      onClick={() => setSide(value)}
    >
      {text}
    </button>
  );

  return (
    <div class="order-quick-plan">
      <div class="order-quick-plan-head">
        <strong>Your quick plan</strong> <span class="muted">kept with this trade, in your words</span>
      </div>
      <div class="seg" role="group" aria-label="The plan is for">
        {sideButton('BUY', 'A buy')}
        {sideButton('SELL', 'A sell')}
      </div>
      <Field label="Why you are taking it">
        <textarea
          rows={3}
          maxLength={PLAN_REASON_MAX}
          value={rationale}
          disabled={disabled}
          aria-label="Why you are taking it"
          onInput={(e) => setRationale((e.target as HTMLTextAreaElement).value)}
        />
      </Field>
      <Field label="🛑 What would prove it wrong (optional)">
        <textarea
          rows={2}
          maxLength={PLAN_WRONG_IF_MAX}
          value={invalidation}
          disabled={disabled}
          aria-label="What would prove it wrong (optional)"
          onInput={(e) => setInvalidation((e.target as HTMLTextAreaElement).value)}
        />
      </Field>
      <div>
        <button type="button" class="outline" disabled={disabled || saving} onClick={() => void save()}>
          💾 Save the plan
        </button>
      </div>
    </div>
  );
}
