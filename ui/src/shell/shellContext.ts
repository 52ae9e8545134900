import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { PageRouting, ShellApi } from './shellTypes';

// The main window's shell, handed to every page.
export const ShellContext = createContext<ShellApi | null>(null);

export function useShell(): ShellApi {
  const shell = useContext(ShellContext);
  if (!shell) throw new Error('useShell needs a ShellContext provider');
  return shell;
}

export const PageRoutingContext = createContext<PageRouting | null>(null);

export function usePageRouting(): PageRouting {
  const routing = useContext(PageRoutingContext);
  if (!routing) throw new Error('usePageRouting needs a PageRoutingContext provider');
  return routing;
}
