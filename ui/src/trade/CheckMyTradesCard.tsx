import { useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { Tile, TileGroup, Why } from '../kit/chips';
import { errorText } from '../logic/commandErrors';
import { stopRiskBookLines, type RiskBook } from '../logic/stopRiskMeasure';
import {
  chartsView,
  checkButtonText,
  declineTile,
  exposureText,
  openForText,
  openRiskTile,
  positionNotes,
  riskText,
  rText,
  tradeText,
  zoneText,
  type BookCheck,
} from '../logic/tradePageChecks';
import { isOpenPosition } from '../logic/tradePagePositions';
import { useShell } from '../shell/shellContext';

interface CheckResult {
  check: BookCheck;
  book: RiskBook | null;
  bookError: string | null;
}

const timeText = (ms: number): string => new Date(ms).toLocaleTimeString();

/** A free health check of the open trades, measured by the app from live prices. */
export function CheckMyTradesCard() {
  const client = useClient();
  const shell = useShell();
  const [measuring, setMeasuring] = useState(false);
  const [result, setResult] = useState<CheckResult | null>(null);

  const online = shell.online.value;
  const openCount = (shell.positions.value ?? []).filter(isOpenPosition).length;

  const measure = async (): Promise<void> => {
    setMeasuring(true);
    const [check, book] = await Promise.allSettled([
      client.invoke<BookCheck>('position_check', {}),
      client.invoke<RiskBook>('risk_book', {}),
    ]);
    setMeasuring(false);
    if (check.status === 'rejected') {
      shell.notify(errorText(check.reason), false);
      return;
    }
    setResult({
      check: check.value ?? {},
      book: book.status === 'fulfilled' ? book.value : null,
      bookError: book.status === 'rejected' ? errorText(book.reason) : null,
    });
  };

  const check = result?.check;
  const positions = check?.positions ?? [];
  const openRisk = check ? openRiskTile(check) : null;
  const decline = result ? declineTile(result.book, result.bookError) : null;

  return (
    <section class="card check-card">
      <div class="card-head">
        <h2>Check my trades</h2>
        <button
          type="button"
          class="outline"
          title="Measured by the app from live prices, no AI and no cost"
          disabled={!online || openCount === 0 || measuring}
          onClick={() => void measure()}
        >
          {checkButtonText(measuring, result !== null)}
        </button>
      </div>
      <p class="muted">A free health check of every open trade and of all of them together, measured by the app from live prices.</p>
      <Why label="What does it measure?">
        For each open trade: where the price stands between its stop and its target (in R), what its stop risks as a
        share of your equity, what the charts say about it and how long it has been open. For all of them together: the
        loss if every stop were hit, the trades without a stop, the decline to the current stops and your net exposure
        per currency. No AI is asked and nothing is sent to MetaTrader.
      </Why>

      {!result && openCount === 0 && (
        <p class="check-empty">💤 No open trades to check right now. Open a trade and come back here to see how it stands.</p>
      )}

      {result && check && openRisk && decline && (
        <>
          <TileGroup label="Your open trades">
            <Tile label="Open risk (from entry)" term="Open risk" value={openRisk.value} tone={openRisk.tone} />
            <Tile label="Decline to current stops" term="Stop risk" value={decline.value} tone={decline.tone} context={decline.context} />
            <Tile label="Positions" value={String(positions.length)} />
            <Tile label="Net exposure by currency" value={exposureText(check.exposure)} />
          </TileGroup>
          {(check.notes ?? []).map((note, i) => (
            <p key={`n${i}`} class="check-note">
              ⚠ {note}
            </p>
          ))}
          {stopRiskBookLines(result.book, result.bookError, timeText).map((line, i) => (
            <p key={`s${i}`} class="check-stop-risk">
              {line}
            </p>
          ))}
          {positions.length > 0 && (
            <div class="table-wrap">
              <table class="data">
                <thead>
                  <tr>
                    <th>Trade</th>
                    <th>Now</th>
                    <th>R</th>
                    <th>Risk</th>
                    <th title="The desk's technical score, -100 to +100">Charts</th>
                    <th>Open</th>
                    <th>Notes</th>
                  </tr>
                </thead>
                <tbody>
                  {positions.map((p) => {
                    const charts = chartsView(p);
                    return (
                      <tr key={p.ticket}>
                        <td>{tradeText(p)}</td>
                        <td>{zoneText(p.zone)}</td>
                        <td>{rText(p.r)}</td>
                        <td>{riskText(p)}</td>
                        <td class={charts.tone ?? undefined} title="The desk's technical score, -100 to +100">
                          {charts.text}
                        </td>
                        <td>{openForText(p.hours_open)}</td>
                        <td class="check-notes">
                          {positionNotes(p).map((n, i) => (
                            <div key={i}>{n}</div>
                          ))}
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          )}
          {typeof check.at_ms === 'number' && (
            <p class="muted">Measured {timeText(check.at_ms)} from live MetaTrader prices and your own bars.</p>
          )}
        </>
      )}
    </section>
  );
}
