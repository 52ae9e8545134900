// The companion's pre-trade checklist for one order: what passed, what broke,
// and the questions only the trader can answer.

import { useState } from 'preact/hooks';
import {
  checklistButton,
  type ChecklistAnswer,
  type ChecklistAnswers,
  type ChecklistItem,
} from '../logic/orderSend';

export interface ChecklistPanelProps {
  /** "Checklist: {side} {lots} {symbol}" */
  title: string;
  items: readonly ChecklistItem[];
  onCancel: () => void;
  onContinue: (answers: ChecklistAnswers) => void;
}

function itemIcon(item: ChecklistItem, answer: ChecklistAnswer | undefined): string {
  if (item.state === 'ask') return answer === 'yes' ? '✅' : answer === 'no' ? '❌' : '❔';
  if (item.state === 'fail') return '❌';
  return '✅';
}

export function ChecklistPanel({ title, items, onCancel, onContinue }: ChecklistPanelProps) {
  const [answers, setAnswers] = useState<ChecklistAnswers>({});
  const button = checklistButton(items, answers);
  const answer = (id: string, value: ChecklistAnswer) => setAnswers({ ...answers, [id]: value });

  return (
    <div class="order-checklist" role="group" aria-label={title}>
      <strong>{title}</strong>
      <ul>
        {items.map((item) => {
          const id = String(item.id);
          const given = answers[id];
          return (
            <li key={id} class={`order-check-item state-${item.state}`}>
              <span aria-hidden="true">{itemIcon(item, given)}</span>
              <div>
                <div>{item.rule}</div>
                {item.detail && <div class="muted">{item.detail}</div>}
                {item.state === 'ask' && (
                  <div class="order-check-answer" role="group" aria-label={item.rule}>
                    <button type="button" aria-pressed={given === 'yes'} onClick={() => answer(id, 'yes')}>
                      Yes
                    </button>
                    <button type="button" aria-pressed={given === 'no'} onClick={() => answer(id, 'no')}>
                      No
                    </button>
                  </div>
                )}
              </div>
            </li>
          );
        })}
      </ul>
      <div class="order-checklist-actions">
        <button type="button" onClick={onCancel}>
          Cancel
        </button>
        {button.kind === 'answer' ? (
          <button type="button" class="primary" disabled title={button.title}>
            {button.text}
          </button>
        ) : (
          <button type="button" class="primary" onClick={() => onContinue(answers)}>
            {button.text}
          </button>
        )}
      </div>
    </div>
  );
}
