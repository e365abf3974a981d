// SPDX-License-Identifier: MIT
// The page side of the command bridge: commands, callbacks, channels and host resources.
import type { ArgumentName, GrantedCommand } from './granted.js';

interface BridgeInternals {
  invoke(cmd: string, payload?: unknown, options?: unknown): Promise<unknown>;
  transformCallback(callback: (value: any) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  convertFileSrc(path: string, protocol?: string): string;
  metadata?: { currentWindow: { label: string }; currentWebview: { label: string } };
}

interface ShellGlobals {
  __BRIDGE_INTERNALS__?: BridgeInternals;
  __BRIDGE_EVENT_INTERNALS__?: { unregisterListener(event: string, eventId: number): void };
  isDesktopShell?: unknown;
}

const globals = globalThis as unknown as ShellGlobals;

/** @internal */
export function internals(): BridgeInternals {
  const found = globals.__BRIDGE_INTERNALS__;
  if (!found) throw new ShellError('not running inside the desktop shell');
  return found;
}

/** @internal The page's own event bookkeeping that the host installs. */
export function eventInternals(): ShellGlobals['__BRIDGE_EVENT_INTERNALS__'] {
  return globals.__BRIDGE_EVENT_INTERNALS__;
}

/**
 * Whether the page runs inside the desktop shell, so that the rest of this module can reach
 * the host. In an ordinary browser it is false and every call rejects.
 */
export function isDesktopShell(): boolean {
  return globals.isDesktopShell === true && globals.__BRIDGE_INTERNALS__ !== undefined;
}

/**
 * A refusal or failure reported by the host. `message` is the host's own text, for example
 * "Command plugin:opener|open_path not allowed by ACL" or "Not allowed to open url file:///x".
 */
export class ShellError extends Error {
  /** The failure value exactly as the host sent it (almost always the same text). */
  readonly value: unknown;

  constructor(value: unknown) {
    super(typeof value === 'string' ? value : JSON.stringify(value));
    this.name = 'ShellError';
    this.value = value;
  }
}

/** Payload of a command: named members, or raw bytes for commands that read bytes. */
export type InvokeArgs = Record<string, unknown> | number[] | ArrayBuffer | Uint8Array;

/** Options of one command. */
export interface InvokeOptions {
  /** Extra request headers for the host's handler. */
  headers?: Headers | Record<string, string> | Array<[string, string]>;
}

/**
 * Sends command `cmd` to the host and resolves with its answer.
 *
 * Rejects with a {@link ShellError} whose message is the host's text when the command is
 * refused, unknown or fails.
 *
 * @example
 * const text = await invoke<string>('greet', { name: 'Ada' });
 */
export async function invoke<T>(cmd: string, args: InvokeArgs = {}, options?: InvokeOptions): Promise<T> {
  const bridge = internals();
  try {
    return (await bridge.invoke(cmd, args, options)) as T;
  } catch (failure) {
    throw failure instanceof Error ? failure : new ShellError(failure);
  }
}

/** @internal Arguments of a granted command: only the members its handler reads. */
export type GrantedArgs<C extends GrantedCommand> = { [K in ArgumentName<C>]?: unknown };

/** @internal Invokes a command of the host's grant; the names are checked against the grant. */
export function invokeGranted<T, C extends GrantedCommand = GrantedCommand>(cmd: C, args: GrantedArgs<C> = {}): Promise<T> {
  return invoke<T>(cmd, args as Record<string, unknown>);
}

/** One message of a channel as the host sends it. */
type ChannelFrame<T> = { message: T; index: number } | { end: true; index: number };

/**
 * A stream of messages from the host to the page, passed as a command argument. Messages are
 * handed to {@link Channel.onmessage} in the order the host sent them, even when large ones
 * arrive late; {@link Channel.onend} runs once after the last one.
 *
 * @example
 * const progress = new Channel<number>((n) => console.log(n));
 * await invoke('some_command', { onProgress: progress });
 */
export class Channel<T = unknown> {
  /** The page callback id that names this channel on the wire. */
  readonly id: number;
  /** Called once after the last message, when the host has dropped the channel. */
  onend: (() => void) | null = null;
  #onmessage: (message: T) => void = () => {};
  #next = 0;
  #pending = new Map<number, T>();
  #endIndex: number | null = null;
  #ended = false;

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.#onmessage = onmessage;
    this.id = internals().transformCallback((frame: ChannelFrame<T>) => this.#receive(frame));
  }

  /** The handler of each message, in order. */
  set onmessage(handler: (message: T) => void) {
    this.#onmessage = handler;
  }

  get onmessage(): (message: T) => void {
    return this.#onmessage;
  }

  #receive(frame: ChannelFrame<T>): void {
    if ('end' in frame) {
      this.#endIndex = frame.index;
    } else {
      this.#pending.set(frame.index, frame.message);
    }
    while (this.#pending.has(this.#next)) {
      const message = this.#pending.get(this.#next) as T;
      this.#pending.delete(this.#next);
      this.#next += 1;
      this.#onmessage(message);
    }
    if (this.#endIndex !== null && this.#next >= this.#endIndex && !this.#ended) {
      this.#ended = true;
      internals().unregisterCallback(this.id);
      this.onend?.();
    }
  }

  /** @internal How the bridge writes a channel argument. */
  __BRIDGE_TO_IPC_KEY__(): string {
    return `__CHANNEL__:${this.id}`;
  }

  toJSON(): string {
    return this.__BRIDGE_TO_IPC_KEY__();
  }
}

/**
 * An object that the host keeps for the page (an update, a downloaded package, an image, a
 * menu), named by its resource id. Close it to free it; unclosed ones live as long as the page.
 */
export class Resource {
  readonly #rid: number;

  constructor(rid: number) {
    this.#rid = rid;
  }

  /** The host's resource id. */
  get rid(): number {
    return this.#rid;
  }

  /** Frees the object in the host. */
  async close(): Promise<void> {
    await invokeGranted<null, 'plugin:resources|close'>('plugin:resources|close', { rid: this.#rid });
  }
}

/**
 * The URL under which the web view serves a host scheme's resource, for `src` attributes.
 * @param protocol the host scheme's name, "asset" by default
 */
export function convertFileSrc(filePath: string, protocol = 'asset'): string {
  return internals().convertFileSrc(filePath, protocol);
}
