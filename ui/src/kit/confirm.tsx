import { useEffect, useRef, useState } from 'preact/hooks';
import { splitParagraphs } from '../logic/aiText';
import { Dialog } from './Dialog';

export interface ConfirmFact {
  label: string;
  value: string;
  tone?: 'pos' | 'neg' | 'warn';
}

export interface ConfirmOptions {
  /** Default "Please confirm". */
  title?: string;
  /** Default "OK". */
  okText?: string;
  danger?: boolean;
  summary?: ConfirmFact[];
  /** Shown after the text, prefixed "⚠ ". */
  warning?: string;
}

interface Question {
  id: number;
  message: string;
  options: ConfirmOptions;
  resolve: (answer: boolean) => void;
}

// Questions wait in turn; the one mounted host shows the first.
const questions: Question[] = [];
let nextId = 1;
let host: { wake: () => void } | null = null;

function plainConfirm(message: string, warning: string | undefined): boolean {
  try {
    return window.confirm(warning ? `${message}\n\n${warning}` : message);
  } catch {
    return false;
  }
}

/** Asks through the one confirmation dialog (or the plain confirm box when no host is mounted). */
export function confirmAction(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  if (!host) return Promise.resolve(plainConfirm(message, options.warning));
  const current = host;
  return new Promise<boolean>((resolve) => {
    questions.push({ id: nextId++, message, options, resolve });
    current.wake();
  });
}

function answerFirst(answer: boolean): void {
  const question = questions.shift();
  question?.resolve(answer);
  host?.wake();
}

/** The one host of the confirmation dialog, mounted by the shell. */
export function ConfirmHost() {
  const [, setTurn] = useState(0);
  const ok = useRef<HTMLButtonElement>(null);
  const question = questions[0];

  useEffect(() => {
    const me = { wake: () => setTurn((n) => n + 1) };
    host = me;
    // Questions asked before this host was mounted are shown now.
    if (questions.length > 0) me.wake();
    return () => {
      if (host !== me) return;
      host = null;
      // Nobody is left to answer: whatever still waits is declined.
      for (const q of questions.splice(0)) q.resolve(false);
    };
  }, []);

  useEffect(() => {
    ok.current?.focus();
  }, [question]);

  if (!question) return null;
  const { title = 'Please confirm', okText = 'OK', danger = false, summary, warning } = question.options;
  return (
    <Dialog
      key={question.id}
      title={title}
      closeText="Cancel"
      class={danger ? 'confirm-dialog danger' : 'confirm-dialog'}
      onClose={() => answerFirst(false)}
      onEnter={() => answerFirst(true)}
      actions={
        <button ref={ok} type="button" class={danger ? 'danger strong' : 'primary'} onClick={() => answerFirst(true)}>
          {okText}
        </button>
      }
    >
      <div class={danger ? 'confirm-body danger' : 'confirm-body'}>
        {summary && summary.length > 0 && (
          <dl class="confirm-facts">
            {summary.map((fact, i) => (
              <div key={i} class="confirm-fact">
                <dt>{fact.label}</dt>
                <dd class={fact.tone ? `tone-${fact.tone}` : undefined}>{fact.value}</dd>
              </div>
            ))}
          </dl>
        )}
        {splitParagraphs(question.message).map((paragraph, i) => (
          <p key={i} class="confirm-text">
            {paragraph}
          </p>
        ))}
        {warning && <p class="confirm-warning">⚠ {warning}</p>}
      </div>
    </Dialog>
  );
}
