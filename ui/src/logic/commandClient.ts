// The page's one link to the program: commands, pushed events and page-sent
// events over a single WebSocket, authenticated by the window's secret.

import { isObject } from './values';

export type ConnectionState = 'connecting' | 'connected' | 'disconnected' | 'stale';

export interface Welcome {
  label: string;
  version: string;
}

/** The part of a browser WebSocket the client uses, so tests can stand in for it. */
export interface SocketLike {
  send(data: string): void;
  close(code?: number): void;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: { code: number }) => void) | null;
}

export type SocketFactory = (url: string) => SocketLike;

export interface CommandClientOptions {
  url: string;
  secret: string;
  openSocket?: SocketFactory;
  /** Wait before reconnect attempt n (1-based). */
  retryDelayMs?: (attempt: number) => number;
}

export type EventHandler = (payload: unknown) => void;
export type StateHandler = (state: ConnectionState) => void;

// The server closes with this code after refusing an unknown secret.
export const REFUSED_CLOSE_CODE = 4401;

export const STALE_SENTENCE =
  "This window's key is no longer valid because Vostrel was restarted: reload the page.";
// A command that was sent may still have run: the trader must not assume it did not.
export const LOST_SENTENCE =
  'The connection to Vostrel was lost before the answer came; check whether it went through before trying again.';
export const UNREACHABLE_SENTENCE = "Vostrel isn't reachable right now; try again in a moment.";
export const CLOSED_SENTENCE = "This window's connection to Vostrel was closed.";
export const UNSENDABLE_SENTENCE = "The command's arguments could not be sent to Vostrel.";

interface Outgoing {
  frame: string;
  sent: boolean;
  resolve: (value: unknown) => void;
  reject: (sentence: string) => void;
}

const defaultRetryDelay = (attempt: number): number => Math.min(5000, 500 * 2 ** (attempt - 1));

export class CommandClient {
  private readonly url: string;
  private readonly secret: string;
  private readonly openSocket: SocketFactory;
  private readonly retryDelay: (attempt: number) => number;

  private socket: SocketLike | null = null;
  private currentState: ConnectionState = 'connecting';
  private staleSentence = STALE_SENTENCE;
  private closed = false;
  private failedAttempts = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private nextId = 1;
  private welcomeInfo: Welcome | null = null;

  // Calls waiting for an answer, keyed by id; emits wait only to be sent.
  private readonly calls = new Map<number, Outgoing>();
  private readonly emits: Outgoing[] = [];
  private readonly eventHandlers = new Map<string, Set<EventHandler>>();
  private readonly stateHandlers = new Set<StateHandler>();

  constructor(options: CommandClientOptions) {
    this.url = options.url;
    this.secret = options.secret;
    this.openSocket = options.openSocket ?? ((url) => new WebSocket(url) as unknown as SocketLike);
    this.retryDelay = options.retryDelayMs ?? defaultRetryDelay;
    this.connect();
  }

  get state(): ConnectionState {
    return this.currentState;
  }

  /** Why the program refused this window's secret, once it has. */
  get refusal(): string | null {
    return this.currentState === 'stale' ? this.staleSentence : null;
  }

  /** What the program said about this window in its welcome, once connected. */
  get welcome(): Welcome | null {
    return this.welcomeInfo;
  }

  /**
   * Runs a command. Resolves with its result; rejects with the trader's sentence
   * (a plain string). Calls made while not connected go out with the next
   * connection and fail if that connection does.
   */
  invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    if (this.currentState === 'stale') return Promise.reject(this.staleSentence);
    if (this.closed) return Promise.reject(CLOSED_SENTENCE);
    const id = this.nextId++;
    let frame: string;
    try {
      frame = JSON.stringify({ id, cmd, args });
    } catch {
      return Promise.reject(UNSENDABLE_SENTENCE);
    }
    return new Promise<T>((resolve, reject) => {
      const call: Outgoing = { frame, sent: false, resolve: resolve as (v: unknown) => void, reject };
      this.calls.set(id, call);
      if (this.currentState === 'connected') this.transmit(call);
    });
  }

  /** Sends a page event to the program; resolves once it has gone out. */
  emit(name: string, payload: unknown = null): Promise<void> {
    if (this.currentState === 'stale') return Promise.reject(this.staleSentence);
    if (this.closed) return Promise.reject(CLOSED_SENTENCE);
    let frame: string;
    try {
      frame = JSON.stringify({ emit: name, payload });
    } catch {
      return Promise.reject(UNSENDABLE_SENTENCE);
    }
    return new Promise<void>((resolve, reject) => {
      const item: Outgoing = { frame, sent: false, resolve: () => resolve(), reject };
      if (this.currentState === 'connected') {
        this.transmit(item);
        resolve();
      } else {
        this.emits.push(item);
      }
    });
  }

  /** Hands the payload of every event `name` to `handler`; returns the unlisten function. */
  listen(name: string, handler: EventHandler): () => void {
    let handlers = this.eventHandlers.get(name);
    if (!handlers) {
      handlers = new Set();
      this.eventHandlers.set(name, handlers);
    }
    // Each registration is its own entry, so the same function listed twice unlistens separately.
    const entry: EventHandler = (payload) => handler(payload);
    handlers.add(entry);
    return () => {
      const current = this.eventHandlers.get(name);
      if (!current) return;
      current.delete(entry);
      if (current.size === 0) this.eventHandlers.delete(name);
    };
  }

  /** As `listen`, but only the first delivery reaches `handler`. */
  once(name: string, handler: EventHandler): () => void {
    const unlisten = this.listen(name, (payload) => {
      unlisten();
      handler(payload);
    });
    return unlisten;
  }

  onStateChange(handler: StateHandler): () => void {
    this.stateHandlers.add(handler);
    return () => {
      this.stateHandlers.delete(handler);
    };
  }

  /** Ends the connection for good; waiting calls are rejected. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    const socket = this.socket;
    this.socket = null;
    socket?.close();
    this.failWaiting(CLOSED_SENTENCE, CLOSED_SENTENCE);
    if (this.currentState !== 'stale') this.setState('disconnected');
  }

  private connect(): void {
    this.retryTimer = null;
    this.setState('connecting');
    const socket = this.openSocket(this.url);
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket === socket) socket.send(JSON.stringify({ secret: this.secret }));
    };
    socket.onmessage = (event) => {
      if (this.socket === socket) this.receive(event.data);
    };
    socket.onclose = (event) => {
      if (this.socket === socket) this.dropped(event.code);
    };
  }

  private receive(data: unknown): void {
    if (typeof data !== 'string') return;
    let message: unknown;
    try {
      message = JSON.parse(data);
    } catch {
      console.warn('vostrel: ignored a message that is not JSON');
      return;
    }
    if (!isObject(message)) return;

    if (isObject(message.welcome)) {
      const { label, version } = message.welcome;
      this.welcomeInfo = {
        label: typeof label === 'string' ? label : '',
        version: typeof version === 'string' ? version : '',
      };
      this.failedAttempts = 0;
      this.setState('connected');
      this.flush();
    } else if (typeof message.refused === 'string') {
      this.becomeStale(message.refused);
    } else if (typeof message.id === 'number') {
      const call = this.calls.get(message.id);
      if (!call) return;
      this.calls.delete(message.id);
      if ('error' in message) {
        call.reject(typeof message.error === 'string' ? message.error : String(message.error));
      } else {
        call.resolve(message.result ?? null);
      }
    } else if (typeof message.event === 'string') {
      this.dispatch(message.event, message.payload ?? null);
    }
  }

  private dispatch(name: string, payload: unknown): void {
    const handlers = this.eventHandlers.get(name);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      // One failing listener must not keep the others from hearing the event.
      try {
        handler(payload);
      } catch (error) {
        console.error(`vostrel: a listener of "${name}" failed`, error);
      }
    }
  }

  private flush(): void {
    for (const call of this.calls.values()) {
      if (!call.sent) this.transmit(call);
    }
    for (const item of this.emits.splice(0)) {
      this.transmit(item);
      item.resolve(undefined);
    }
  }

  private transmit(item: Outgoing): void {
    this.socket?.send(item.frame);
    item.sent = true;
  }

  private dropped(code: number): void {
    this.socket = null;
    if (code === REFUSED_CLOSE_CODE) {
      this.becomeStale(this.staleSentence);
      return;
    }
    this.failWaiting(LOST_SENTENCE, UNREACHABLE_SENTENCE);
    this.setState('disconnected');
    this.failedAttempts += 1;
    this.retryTimer = setTimeout(() => this.connect(), this.retryDelay(this.failedAttempts));
  }

  private becomeStale(sentence: string): void {
    if (this.currentState === 'stale') return;
    this.staleSentence = sentence;
    const socket = this.socket;
    this.socket = null;
    socket?.close();
    this.failWaiting(sentence, sentence);
    this.setState('stale');
  }

  private failWaiting(sentSentence: string, unsentSentence: string): void {
    const calls = [...this.calls.values()];
    this.calls.clear();
    for (const call of calls) call.reject(call.sent ? sentSentence : unsentSentence);
    for (const item of this.emits.splice(0)) item.reject(unsentSentence);
  }

  private setState(state: ConnectionState): void {
    if (this.currentState === state) return;
    this.currentState = state;
    for (const handler of [...this.stateHandlers]) handler(state);
  }
}

/** The WebSocket address of the page server that served this page. */
export function socketUrl(location: { protocol: string; host: string }): string {
  return `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws`;
}
