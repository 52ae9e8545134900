import { useEffect, useState } from 'preact/hooks';
import type { CommandClient, ConnectionState } from './logic/commandClient';
import type { LaunchOutcome } from './logic/launch';
import { ClientContext } from './clientContext';
import { Shell } from './shell/Shell';

export interface AppDeps {
  obtainSecret: () => Promise<LaunchOutcome>;
  connect: (secret: string) => CommandClient;
  forgetSecret: () => void;
  reload: () => void;
  /** The address fragment: exactly "#companion" in the companion window. */
  fragment?: string;
}

export function App({ deps }: { deps: AppDeps }) {
  const [launch, setLaunch] = useState<LaunchOutcome | null>(null);
  const [client, setClient] = useState<CommandClient | null>(null);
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
        if (!mounted || state !== 'stale') return;
        deps.forgetSecret();
        setRefusal(current.refusal);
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
  const companion = deps.fragment === '#companion';

  return (
    <ClientContext.Provider value={client}>
      {notLetIn && (
        <main class="app">
          <p class="app-notice" role="alert">
            {launch.sentence}
          </p>
        </main>
      )}
      {client && (
        <div class="app-root" inert={refusal !== null}>
          {companion ? <div class="companion-root" /> : <Shell />}
        </div>
      )}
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
