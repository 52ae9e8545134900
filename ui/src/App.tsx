import { useEffect, useState } from 'preact/hooks';
import type { CommandClient, ConnectionState } from './logic/commandClient';
import type { LaunchOutcome } from './logic/launch';
import { ClientContext } from './clientContext';

export interface AppDeps {
  obtainSecret: () => Promise<LaunchOutcome>;
  connect: (secret: string) => CommandClient;
  forgetSecret: () => void;
  reload: () => void;
}

const STATE_LABEL: Record<ConnectionState, string> = {
  connecting: 'connecting',
  connected: 'connected',
  disconnected: 'disconnected',
  stale: 'disconnected',
};

export function App({ deps }: { deps: AppDeps }) {
  const [launch, setLaunch] = useState<LaunchOutcome | null>(null);
  const [client, setClient] = useState<CommandClient | null>(null);
  const [connection, setConnection] = useState<ConnectionState>('connecting');
  const [programVersion, setProgramVersion] = useState('');
  const [refusal, setRefusal] = useState<string | null>(null);

  useEffect(() => {
    let mounted = true;
    let opened: CommandClient | null = null;
    let unsubscribe = (): void => {};

    void deps.obtainSecret().then((outcome) => {
      if (!mounted) return;
      setLaunch(outcome);
      if (outcome.kind !== 'ready') return;
      const current = deps.connect(outcome.secret);
      opened = current;
      setClient(current);
      const follow = (state: ConnectionState): void => {
        if (!mounted) return;
        setConnection(state);
        if (state === 'stale') {
          deps.forgetSecret();
          setRefusal(current.refusal);
          return;
        }
        // The program tells its version when it lets the window in.
        if (state === 'connected') setProgramVersion(current.welcome?.version ?? '');
      };
      unsubscribe = current.onStateChange(follow);
      follow(current.state);
    });

    return () => {
      mounted = false;
      unsubscribe();
      opened?.close();
    };
  }, [deps]);

  const notLetIn = launch !== null && launch.kind !== 'ready';
  const connectionLabel = notLetIn ? 'disconnected' : STATE_LABEL[connection];

  return (
    <ClientContext.Provider value={client}>
      <main class="app" inert={refusal !== null}>
        <header class="app-header">
          <h1>Vostrel</h1>
          <span class={`connection connection-${connectionLabel}`} data-testid="connection-state">
            {connectionLabel}
          </span>
        </header>
        {notLetIn && (
          <p class="app-notice" role="alert">
            {launch.sentence}
          </p>
        )}
        {launch?.kind === 'ready' && (
          <p class="app-line">
            Program version: <span data-testid="app-version">{programVersion}</span>
          </p>
        )}
      </main>
      {refusal !== null && (
        <div
          class="stale-overlay"
          role="alertdialog"
          aria-modal="true"
          aria-labelledby="stale-title"
          aria-describedby="stale-text"
        >
          <div class="stale-card">
            <h2 id="stale-title">Vostrel was restarted: reload</h2>
            <p id="stale-text">{refusal}</p>
            <button type="button" onClick={deps.reload} autoFocus>
              Reload
            </button>
          </div>
        </div>
      )}
    </ClientContext.Provider>
  );
}
