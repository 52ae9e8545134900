// Step 2 of the new-order form: which approach this trade is taken under,
// pinned at the exact version the trader sees.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { useShell } from '../shell/shellContext';
import { AiText } from '../kit/AiText';
import { Field } from '../kit/fields';
import {
  FROM_ELSEWHERE,
  NONE_PLANNED,
  NO_OPTIONS,
  NO_PLANNED_STRATEGY,
  SKIP,
  WRITE_PLAN,
  checklistGroups,
  chosenFromPin,
  pickerGroups,
  pinCommand,
  readApproachOptions,
  type ApproachOptions,
  type ApproachView,
  type ChosenApproach,
  type PinnedAnswer,
} from '../logic/approachPicker';
import { withoutCode } from '../logic/commandErrors';
import { QuickPlanCard } from './QuickPlanCard';

export interface ApproachPickerProps {
  /** The select's value: a fixed choice or a strategy, playbook or rule key. */
  choice: string;
  /** The pinned approach, or null (skip, a plan not yet saved, a pin on its way). */
  chosen: ChosenApproach | null;
  onChange: (choice: string, chosen: ChosenApproach | null) => void;
  /** The form's symbol, for a quick plan. */
  symbol: string;
  disabled?: boolean;
}

export function ApproachPicker({ choice, chosen, onChange, symbol, disabled }: ApproachPickerProps) {
  const client = useClient();
  const shell = useShell();
  const [options, setOptions] = useState<ApproachOptions>(NO_OPTIONS);
  const choiceRef = useRef(choice);
  choiceRef.current = choice;

  const loadOptions = () => {
    // Without the list only the fixed choices are offered.
    client.invoke('strategy_approach_options', {}).then(
      (answer) => setOptions(readApproachOptions(answer)),
      () => setOptions(NO_OPTIONS),
    );
  };
  useEffect(loadOptions, [client]);

  const pick = async (value: string) => {
    if (value === SKIP || value === WRITE_PLAN) return onChange(value, null);
    if (value === NONE_PLANNED) return onChange(value, NO_PLANNED_STRATEGY);
    if (value === FROM_ELSEWHERE) return;
    const pin = pinCommand(value);
    if (!pin) return onChange(SKIP, null);
    choiceRef.current = value;
    onChange(value, null);
    try {
      const answer = await client.invoke<PinnedAnswer>(pin.cmd, pin.args);
      // Another pick (or a sent order) since: this answer is no longer wanted.
      if (choiceRef.current !== value) return;
      const pinned = chosenFromPin(answer ?? {});
      onChange(pinned ? value : SKIP, pinned);
    } catch (error) {
      if (choiceRef.current !== value) return;
      shell.notify(withoutCode(error, 'APPROACH_STALE'), false);
      onChange(SKIP, null);
      loadOptions();
    }
  };

  const groups = pickerGroups(options);
  return (
    <div class="order-approach">
      <Field
        label="Approach"
        hint="Optional. The trade remembers the approach you pick, at the exact version you see. Picking a rule records your choice: the rule doesn't place or check this order."
      >
        <select
          aria-label="Approach for this trade"
          value={choice}
          disabled={disabled}
          onChange={(e) => void pick((e.target as HTMLSelectElement).value)}
        >
          <option value={SKIP}>Skip (don't record an approach)</option>
          <option value={NONE_PLANNED}>No planned strategy</option>
          <option value={WRITE_PLAN}>Write a quick plan…</option>
          {chosen?.external && <option value={FROM_ELSEWHERE}>{`${chosen.label} (from My strategies)`}</option>}
          {groups.map((group) => (
            <optgroup key={group.label} label={group.label}>
              {group.options.map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
      </Field>
      {choice === WRITE_PLAN && !chosen && (
        <QuickPlanCard symbol={symbol} disabled={disabled} onSaved={(plan) => onChange(WRITE_PLAN, plan)} />
      )}
      {chosen?.view && <ApproachVersionView view={chosen.view} pinned />}
    </div>
  );
}

/** One approach at its exact version: checklist by group, rationale and what proves it wrong. */
export function ApproachVersionView({ view, pinned = false }: { view: ApproachView; pinned?: boolean }) {
  const groups = checklistGroups(view.checklist);
  return (
    <div class="order-approach-view">
      <div class="order-approach-name">
        <span aria-hidden="true">🧭</span> <strong>{view.name}</strong>{' '}
        <span class="chip">{`${view.version_label ?? ''}${pinned ? ' (pinned)' : ''}`.trim()}</span>
      </div>
      {groups.map((group) => (
        <div key={group.label} class="order-approach-group">
          <span class="muted">{group.label}</span>
          <ul>
            {group.items.map((text, i) => (
              <li key={i}>{text}</li>
            ))}
          </ul>
        </div>
      ))}
      {view.rationale && <AiText text={view.rationale} />}
      {view.invalidation && (
        <p>
          <strong>Wrong if:</strong> {view.invalidation}
        </p>
      )}
    </div>
  );
}
