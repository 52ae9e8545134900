import { useClient } from '../clientContext';
import {
  diagnoseConnection,
  type ConnectionStatus,
  type DiagnosisAction,
  type Line,
  type SetupStatus,
  type TerminalSetup,
} from '../logic/connectionDiagnosis';

export interface ConnectionDiagnosisProps {
  status: ConnectionStatus | null;
  setup: SetupStatus | null;
  /** Puts a text on the clipboard. */
  copy: (text: string) => void;
  /** Repairs or reconnects one terminal; only the connection settings offer it. */
  fix?: (terminal: TerminalSetup) => void;
  /** Disables the fix buttons while one runs. */
  busy?: boolean;
}

/** The known causes that keep MetaTrader and the app apart, with the steps to fix each. */
export function ConnectionDiagnosis({ status, setup, copy, fix, busy = false }: ConnectionDiagnosisProps) {
  const client = useClient();
  const banners = diagnoseConnection(status, setup, fix !== undefined);
  if (!banners || banners.length === 0) return null;

  const run = (action: DiagnosisAction): void => {
    switch (action.kind) {
      case 'copyAddress':
        copy(action.address);
        return;
      case 'copyKey':
        // A key that can't be read leaves the clipboard as it was.
        client.invoke<string>('get_bridge_key', {}).then(
          (key) => copy(String(key)),
          () => {},
        );
        return;
      default:
        fix?.(action.terminal);
    }
  };

  const line = (pieces: Line) =>
    pieces.map((piece, i) => {
      if (piece.kind === 'code') return <code key={i}>{piece.text}</code>;
      if (piece.kind === 'text') return piece.bold ? <strong key={i}>{piece.text}</strong> : <span key={i}>{piece.text}</span>;
      const isFix = piece.action.kind !== 'copyAddress' && piece.action.kind !== 'copyKey';
      return (
        <button
          key={i}
          type="button"
          class={isFix ? 'primary conn-fix' : 'outline conn-copy'}
          disabled={isFix && busy}
          onClick={() => run(piece.action)}
        >
          {piece.label}
        </button>
      );
    });

  return (
    <div class="conn-diagnosis">
      {banners.map((banner, i) => (
        <div key={i} class="banner warn">
          <strong class="conn-title">{banner.title}</strong>
          {banner.paragraphs.map((p, j) => (
            <p key={`p${j}`}>{line(p)}</p>
          ))}
          {banner.steps.length > 0 && (
            <ol>
              {banner.steps.map((s, j) => (
                <li key={j}>{line(s)}</li>
              ))}
            </ol>
          )}
          {banner.closing.map((c, j) => (
            <p key={`c${j}`}>{line(c)}</p>
          ))}
        </div>
      ))}
    </div>
  );
}
