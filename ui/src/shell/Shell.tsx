import { useEffect, useMemo } from 'preact/hooks';
import { useClient } from '../clientContext';
import { ConfirmHost, confirmAction } from '../kit/confirm';
import { scrollToId } from '../kit/motion';
import { isQuickSearchShortcut, type HelpEntry } from '../logic/quickSearch';
import { pageStorage } from '../logic/storedValues';
import { PageArea } from './PageArea';
import { QuickSearch } from './QuickSearch';
import { PageRoutingContext, ShellContext } from './shellContext';
import { ShellState, type ShellEnv } from './shellState';
import { SideMenu, isMacPlatform } from './SideMenu';
import { StatusBar } from './StatusBar';
import { SafetyBannerList } from './statusbar/SafetyBannerList';
import { TermsDialog } from './TermsDialog';
import { ToastLine } from './ToastLine';

// There is no help content in this version, so quick search finds pages and strategies only.
const HELP_ENTRIES: readonly HelpEntry[] = [];

function defaultShellEnv(): ShellEnv {
  return {
    storage: pageStorage(),
    now: () => Date.now(),
    confirm: (message, options) => confirmAction(message, options),
    scrollTo: scrollToId,
  };
}

/** The main window: side menu, status bar, the page, the toast and the shell's dialogs. */
export function Shell({ env }: { env?: Partial<ShellEnv> }) {
  const client = useClient();
  const state = useMemo(
    () => new ShellState(client, { ...defaultShellEnv(), ...env }),
    // The environment is fixed for the shell's life.
    [client],
  );

  useEffect(() => state.start(), [state]);

  useEffect(() => {
    const mac = isMacPlatform();
    const onKey = (event: KeyboardEvent) => {
      if (!isQuickSearchShortcut(event, mac) || state.termsDialog.value) return;
      event.preventDefault();
      state.openQuickSearch();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [state]);

  const terms = state.termsDialog.value;

  return (
    <ShellContext.Provider value={state}>
      <PageRoutingContext.Provider value={state}>
        <div class="shell" inert={terms !== null}>
          <SideMenu state={state} />
          <main class="content">
            <div class="topbar">
              <StatusBar />
            </div>
            <div class="page">
              <SafetyBannerList />
              <PageArea tab={state.tab.value} />
            </div>
          </main>
        </div>
        {state.quickSearchOpen.value && <QuickSearch state={state} help={HELP_ENTRIES} />}
        <ToastLine toast={state.toast.value} />
        <ConfirmHost />
        {terms && <TermsDialog status={terms} onAnswered={(answer) => state.termsAnswered(answer)} />}
      </PageRoutingContext.Provider>
    </ShellContext.Provider>
  );
}
