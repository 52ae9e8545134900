import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { NoteCard } from '../kit/chips';
import { errorText } from '../logic/commandErrors';
import { readTermsStatus, type TermsStatus } from './shellState';
import { TermsText } from './TermsText';

const ACCEPTANCE_STATEMENTS = [
  'I have read the risk disclosure. I understand that trading leveraged products can lose all my money, that past results, backtests and paper trades do not predict the future, and that AI, data feeds, alerts and software can be wrong or fail.',
  'I understand that everything this app and its AI agents produce is information for me to assess, not advice, and that Kestrow is not my adviser, broker or money manager.',
  'I accept that every trade is my own decision and my own responsibility, including trades I approve from an AI idea, trades auto mode or my own rules place, and anything I do from a paired phone, and that Kestrow is not liable for my trading losses or any financial hardship that follows from them.',
  'I will do my own due diligence before every trade, I will keep my own way to reach my broker, and I agree to the Terms of Use and Risk Disclosure.',
] as const;

interface TermsDialogProps {
  status: TermsStatus;
  /** The status `accept_terms` answered with. */
  onAnswered: (status: TermsStatus) => void;
}

/** Shown over everything until the current terms are accepted; it has no close button. */
export function TermsDialog({ status, onAnswered }: TermsDialogProps) {
  const client = useClient();
  const [ticked, setTicked] = useState<boolean[]>(() => ACCEPTANCE_STATEMENTS.map(() => false));
  const [showText, setShowText] = useState(false);
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const mounted = useRef(true);

  // The body class comes and goes with the dialog itself, not a frame later.
  useLayoutEffect(() => {
    mounted.current = true;
    document.body.classList.add('terms-open');
    return () => {
      mounted.current = false;
      document.body.classList.remove('terms-open');
    };
  }, []);

  const count = ticked.filter(Boolean).length;
  const all = count === ACCEPTANCE_STATEMENTS.length;
  const changed = status.accepted_version !== '' && status.accepted_version !== status.version;

  const accept = async () => {
    setSaving(true);
    setFailure(null);
    try {
      const answer = readTermsStatus(await client.invoke('accept_terms', { version: status.version }));
      if (answer) onAnswered(answer);
    } catch (error) {
      if (mounted.current) setFailure(errorText(error));
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  const quit = () => {
    client.invoke('quit_app').catch((error: unknown) => {
      if (mounted.current) setFailure(errorText(error));
    });
  };

  return (
    <div class="modal-backdrop terms-backdrop">
      <div class="modal terms-dialog" role="dialog" aria-modal="true" aria-labelledby="terms-dialog-title">
        <div class="modal-head">
          <h2 id="terms-dialog-title">Before you start: risk disclosure and terms of use</h2>
          <span class="terms-version">Version {status.version}</span>
        </div>
        <div class="modal-body">
          <div class="terms-hero">
            <p class="terms-eyebrow">One last step before the app starts</p>
            <h3>Trading can lose money. You stay in charge.</h3>
            <p>Read the four points below and tick each one. Then press I accept.</p>
          </div>
          {changed && (
            <p class="banner warn">The terms have changed since you last accepted them. Please read the new version.</p>
          )}
          <NoteCard kind="careful" title="This software is a tool, not an adviser">
            It gives you information, scores and trade ideas to assess. Trading leveraged products can lose all your
            money. Every trade is your decision and your responsibility, including trades you approve from an AI idea,
            trades auto mode or your own rules place, and anything you do from a paired phone. Kestrow is not liable for
            your trading losses or any financial hardship that follows from them, to the fullest extent the law allows.
          </NoteCard>
          <div class="terms-progress">
            <span>
              <strong>{count} of 4</strong> ticked
            </span>
            <div
              class="terms-bar"
              role="progressbar"
              aria-label="Points ticked"
              aria-valuemin={0}
              aria-valuemax={4}
              aria-valuenow={count}
            >
              <span style={`width: ${(count / 4) * 100}%`} />
            </div>
          </div>
          <div class="terms-points">
            {ACCEPTANCE_STATEMENTS.map((statement, i) => (
              <label class="terms-point" key={i}>
                <input
                  type="checkbox"
                  checked={ticked[i]}
                  onChange={(event) => {
                    const on = (event.target as HTMLInputElement).checked;
                    setTicked((current) => current.map((value, j) => (j === i ? on : value)));
                  }}
                />
                <span>{statement}</span>
              </label>
            ))}
          </div>
          <p class="terms-full">
            <button type="button" class="link-button" aria-expanded={showText} onClick={() => setShowText(!showText)}>
              {showText ? 'Hide the full text' : 'Read the full Terms of Use and Risk Disclosure'}
            </button>{' '}
            (always available under Help → Risk disclosure and terms)
          </p>
          {showText && <TermsText text={status.text} />}
          {failure !== null && (
            <p class="terms-failure" role="alert">
              {failure}
            </p>
          )}
        </div>
        <div class="modal-actions">
          <button type="button" disabled={saving} onClick={quit}>
            I do not agree: quit
          </button>
          <button
            type="button"
            class="primary"
            disabled={!all || saving}
            title={all ? undefined : 'Tick every box to continue'}
            onClick={() => void accept()}
          >
            {saving ? 'Saving…' : 'I accept'}
          </button>
        </div>
      </div>
    </div>
  );
}
