import { render } from 'preact';
import { App, type AppDeps } from './App';
import { CommandClient, socketUrl } from './logic/commandClient';
import { forgetSecret, obtainSecret, type LaunchEnv } from './logic/launch';
import { applyStoredTheme } from './logic/theme';
import './style.css';

// Storage can be switched off by the browser; the window then works until it is reloaded.
function sessionStore(): LaunchEnv['storage'] {
  try {
    return window.sessionStorage;
  } catch {
    return { getItem: () => null, setItem: () => {}, removeItem: () => {} };
  }
}

const storage = sessionStore();

const deps: AppDeps = {
  obtainSecret: () =>
    obtainSecret({
      href: window.location.href,
      replaceUrl: (url) => window.history.replaceState(window.history.state, '', url),
      storage,
      fetch: window.fetch.bind(window),
    }),
  connect: (secret) => new CommandClient({ url: socketUrl(window.location), secret }),
  forgetSecret: () => forgetSecret(storage),
  reload: () => window.location.reload(),
  fragment: window.location.hash,
};

// The stored colour theme is shown before anything renders.
applyStoredTheme();

const root = document.getElementById('root');
if (root) render(<App deps={deps} />, root);
