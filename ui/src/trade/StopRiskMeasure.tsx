import { useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { StatusChip } from '../kit/chips';
import { errorText } from '../logic/commandErrors';
import {
  BUCKETS_NOTE,
  CAPABILITY_MISSING,
  CAPABILITY_MISSING_LIMIT_ON,
  stopRiskVerdict,
  type BucketLine,
  type RiskBook,
} from '../logic/stopRiskMeasure';
import { useShell } from '../shell/shellContext';

const STOP_RISK_POLL_MS = 30_000;

function clockText(ms: number): string {
  return new Date(ms).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

/**
 * Risk of all open trades to their current stops (`risk_book`), read on demand
 * and, while a saved stop-risk limit is on and MetaTrader is online, every 30 s.
 */
export function StopRiskMeasure({ savedTotal, savedPerCurrency }: { savedTotal: number; savedPerCurrency: number }) {
  const client = useClient();
  const shell = useShell();
  const online = shell.online.value;
  const [book, setBook] = useState<RiskBook | null>(null);
  const [readAt, setReadAt] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [measuring, setMeasuring] = useState(false);
  const seq = useRef(0);
  const mounted = useRef(true);
  const limitOn = savedTotal > 0 || savedPerCurrency > 0;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const measure = async () => {
    const mine = ++seq.current;
    setMeasuring(true);
    try {
      const answer = await client.invoke<RiskBook>('risk_book', {});
      if (!mounted.current || mine !== seq.current) return;
      setBook(answer ?? null);
      setReadAt(Date.now());
      setError(null);
    } catch (e) {
      if (!mounted.current || mine !== seq.current) return;
      setError(errorText(e));
    } finally {
      if (mounted.current && mine === seq.current) setMeasuring(false);
    }
  };

  useEffect(() => {
    if (!limitOn || !online) return;
    void measure();
    const timer = setInterval(() => void measure(), STOP_RISK_POLL_MS);
    return () => clearInterval(timer);
  }, [limitOn, online]);

  if (!online) {
    return <p class="muted">Connect MetaTrader to see how much risk your open trades carry to their stops.</p>;
  }

  const button = (
    <button type="button" class="outline" disabled={measuring} onClick={() => void measure()}>
      {measuring ? 'Measuring…' : book ? 'Measure again' : 'Measure now'}
    </button>
  );

  if (!book) {
    return (
      <div class="sr-measure">
        <p class={error ? 'sr-error' : 'muted'}>
          {error ? `Couldn't measure right now: ${error}` : measuring ? 'Measuring your open trades…' : 'Not measured yet.'}
        </p>
        {button}
      </div>
    );
  }

  const measuredAt = book.measured_at_ms ?? readAt ?? Date.now();

  if (book.capability === false) {
    return (
      <div class="sr-measure">
        <p class="sr-warn">
          {CAPABILITY_MISSING}
          {limitOn ? CAPABILITY_MISSING_LIMIT_ON : ''}
        </p>
        <p class="muted">
          Checked {clockText(measuredAt)}. {button}
        </p>
      </div>
    );
  }

  const view = stopRiskVerdict(book, { max_open_risk_pct: savedTotal, max_currency_risk_pct: savedPerCurrency });
  const bucketLists = (
    <div class="sr-buckets">
      <BucketList title="Long" lines={view.long} />
      <BucketList title="Short" lines={view.short} />
      <p class="muted">{BUCKETS_NOTE}</p>
    </div>
  );

  return (
    <div class="sr-measure">
      <div class="sr-head">
        <StatusChip tone={view.chip.tone}>{view.chip.text}</StatusChip>
      </div>
      <p class="sr-total">
        <strong>{view.totalLine}</strong>
        {view.partial && <span class="tag">partial measure</span>}
      </p>
      {view.bar && (
        <div class={`sr-bar${view.bar.over ? ' over' : ''}`}>
          <div class="sr-bar-track" aria-hidden="true">
            <div class="sr-bar-fill" style={{ width: `${Math.round(view.bar.share * 100)}%` }} />
          </div>
          <span>{view.bar.text}</span>
        </div>
      )}
      {view.warnings.map((w) => (
        <p class="sr-warn" key={w}>
          {w}
        </p>
      ))}
      {view.bucketsOpen && bucketLists}
      <details class="sr-details">
        <summary>See it by currency, and pending orders</summary>
        {!view.bucketsOpen && bucketLists}
        {view.outsideLine && <p>{view.outsideLine}</p>}
        <p>{view.pendingLine}</p>
      </details>
      <p class="muted">
        Measured {clockText(measuredAt)} from MetaTrader (shown for up to 10 s; every order is measured afresh before it goes).{' '}
        {button}
      </p>
      {error && <p class="sr-error">Couldn't measure right now: {error}</p>}
    </div>
  );
}

function BucketList({ title, lines }: { title: string; lines: BucketLine[] }) {
  return (
    <div class="sr-bucket-list">
      <strong>{title}</strong>
      {lines.length === 0 ? (
        <p class="muted">none</p>
      ) : (
        <ul>
          {lines.map((line) => (
            <li key={line.text} class={line.over ? 'over' : undefined}>
              {line.text}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
