import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { CommandClient } from './logic/commandClient';

// The window's command client, handed down to every page once the window is let in.
export const ClientContext = createContext<CommandClient | null>(null);

export function useClient(): CommandClient {
  const client = useContext(ClientContext);
  if (!client) throw new Error('useClient needs a ClientContext provider');
  return client;
}
