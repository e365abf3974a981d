// SPDX-License-Identifier: MIT
// The page side of the command bridge: commands, callbacks, channels and host resources.
import type { CommandArgs, CommandName, CommandResult } from './commands.js';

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

/** The text every call rejects with in an ordinary browser. */
const outsideTheShell = 'not running inside the desktop shell';

/** @internal The host's page interface, or null in an ordinary browser. */
export function maybeInternals(): BridgeInternals | null {
  return globals.__BRIDGE_INTERNALS__ ?? null;
}

/** @internal The host's page interface; throws the outside-the-shell ShellError in a browser. */
export function internals(): BridgeInternals {
  const found = globals.__BRIDGE_INTERNALS__;
  if (!found) throw new ShellError(outsideTheShell, 'transport');
  return found;
}

/** @internal The page's own event bookkeeping that the host installs. */
export function eventInternals(): ShellGlobals['__BRIDGE_EVENT_INTERNALS__'] {
  return globals.__BRIDGE_EVENT_INTERNALS__;
}

/**
 * Whether the page runs inside the desktop shell, so that the rest of this module can reach
 * the host. In an ordinary browser it is false and every call rejects with a `transport`
 * {@link ShellError} ("not running inside the desktop shell").
 *
 * @example
 * if (!isDesktopShell()) document.body.classList.add('browser-only');
 */
export function isDesktopShell(): boolean {
  return globals.isDesktopShell === true && globals.__BRIDGE_INTERNALS__ !== undefined;
}

/**
 * What went wrong, for a page that reacts differently to each:
 *
 * - `not-allowed`: the host's grant refuses the command for this page
 *   ("Command plugin:opener|open_path not allowed by ACL");
 * - `not-found`: nobody answers the command ("Command gret not found", "plugin tray not found");
 * - `invalid-args`: the payload lacks a member or has one of the wrong type
 *   ("invalid args `name` for command `greet`: command greet missing required key name");
 * - `failed`: the command ran and its handler reported a failure of its own
 *   ("Not allowed to open url file:///x", an update server's error);
 * - `transport`: the call never reached a handler: the page is not inside the desktop shell, or
 *   the bridge could not carry the call or its answer.
 */
export type ShellErrorKind = 'not-allowed' | 'not-found' | 'invalid-args' | 'failed' | 'transport';

function kindOf(value: unknown): ShellErrorKind {
  if (typeof value !== 'string') return 'transport';
  if (/^Command .* not allowed by ACL$/s.test(value)) return 'not-allowed';
  if (/^(Command .* not found|plugin [^ ]* not found)$/s.test(value)) return 'not-found';
  if (value.startsWith('invalid args `')) return 'invalid-args';
  if (value === outsideTheShell) return 'transport';
  return 'failed';
}

/**
 * A refusal or failure reported by the host. `message` is the host's own text, for example
 * "Command plugin:opener|open_path not allowed by ACL" or "Not allowed to open url file:///x";
 * {@link ShellError.kind} says which kind of failure it is.
 *
 * @example
 * try {
 *   await invoke('greet', { name });
 * } catch (e) {
 *   if (!(e instanceof ShellError)) throw e;
 *   switch (e.kind) {
 *     case 'not-allowed': showMessage('This page may not do that.'); break;
 *     case 'not-found': showMessage('This version of the program cannot do that yet.'); break;
 *     case 'invalid-args': console.error(e.message); break;           // a bug in the page
 *     case 'transport': showMessage('Open this page in the desktop program.'); break;
 *     case 'failed': showMessage(e.hint ?? e.message); break;
 *   }
 * }
 */
export class ShellError extends Error {
  /** The failure value exactly as the host sent it (almost always the same text). */
  readonly value: unknown;
  /** Which kind of failure: see {@link ShellErrorKind}. */
  readonly kind: ShellErrorKind;
  /**
   * What the user can do about it, where the client knows (the update flow's failures), for
   * example "this platform installs updates through its package manager"; null otherwise.
   */
  readonly hint: string | null;

  constructor(value: unknown, kind: ShellErrorKind = kindOf(value), hint: string | null = null) {
    super(typeof value === 'string' ? value : value instanceof Error ? value.message : JSON.stringify(value) ?? String(value));
    this.name = 'ShellError';
    this.value = value;
    this.kind = kind;
    this.hint = hint;
  }
}

/** @internal A failure as a ShellError (a rejection that is not the host's text is a transport failure). */
export function toShellError(failure: unknown): ShellError {
  if (failure instanceof ShellError) return failure;
  if (failure instanceof Error) return new ShellError(failure, 'transport');
  return new ShellError(failure);
}

/** Payload of a command: named members, or raw bytes for commands that read bytes. */
export type InvokeArgs = Record<string, unknown> | number[] | ArrayBuffer | Uint8Array;

/** Options of one command. */
export interface InvokeOptions {
  /** Extra request headers for the host's handler. */
  headers?: Headers | Record<string, string> | Array<[string, string]>;
}

/** The arguments after the command name: the payload may be left out when nothing in it is required. */
export type InvokeRest<C extends CommandName> = {} extends CommandArgs<C>
  ? [args?: CommandArgs<C>, options?: InvokeOptions]
  : [args: CommandArgs<C>, options?: InvokeOptions];

/**
 * Sends command `cmd` to the host and resolves with its answer. The command name, its payload
 * and its result are checked by the compiler: the host's granted commands are built in, and the
 * program's own commands come from {@link AppCommands}, which the application extends. For a
 * command that neither names, use {@link invokeUntyped}.
 *
 * Rejects with a {@link ShellError} whose message is the host's text when the command is
 * refused, unknown or fails, and whose {@link ShellError.kind} says which.
 *
 * @example
 * // with `greet: { args: { name: string }; result: string }` declared in AppCommands
 * const text = await invoke('greet', { name: 'Ada' });
 * const title = await invoke('plugin:window|title', { label: 'main' });
 */
export async function invoke<C extends CommandName>(cmd: C, ...rest: InvokeRest<C>): Promise<CommandResult<C>> {
  return (await invokeUntyped(cmd, (rest[0] ?? {}) as InvokeArgs, rest[1])) as CommandResult<C>;
}

/**
 * Sends any command by name, unchecked: the escape hatch for commands that neither the grant
 * nor {@link AppCommands} describes. The result is whatever the host answers, typed as `T`
 * on the caller's word.
 *
 * @example
 * const answer = await invokeUntyped<{ pages: number }>('count_pages', { document: 7 });
 */
export async function invokeUntyped<T = unknown>(cmd: string, args: InvokeArgs = {}, options?: InvokeOptions): Promise<T> {
  try {
    const bridge = internals();
    return (await bridge.invoke(cmd, args, options)) as T;
  } catch (failure) {
    throw toShellError(failure);
  }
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

  /** Outside the desktop shell the channel has the id -1 and the command it is passed to rejects. */
  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.#onmessage = onmessage;
    this.id = maybeInternals()?.transformCallback((frame: ChannelFrame<T>) => this.#receive(frame)) ?? -1;
  }

  /** The handler of each message, in order. */
  set onmessage(handler: (message: T) => void) {
    this.#onmessage = handler;
  }

  /** The handler of each message. */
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
      maybeInternals()?.unregisterCallback(this.id);
      this.onend?.();
    }
  }

  /** @internal How the bridge writes a channel argument. */
  __BRIDGE_TO_IPC_KEY__(): string {
    return `__CHANNEL__:${this.id}`;
  }

  /** How the channel is written into a command's JSON payload. */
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
    await invoke('plugin:resources|close', { rid: this.#rid });
  }
}

/**
 * The URL under which the web view serves a host scheme's resource, for `src` attributes.
 * Outside the desktop shell it gives the form the Linux host uses, which nothing serves there.
 * @param protocol the host scheme's name, "asset" by default
 *
 * @example
 * img.src = convertFileSrc('/home/ada/scan.png');
 */
export function convertFileSrc(filePath: string, protocol = 'asset'): string {
  const bridge = maybeInternals();
  return bridge ? bridge.convertFileSrc(filePath, protocol) : `${protocol}://localhost/${encodeURIComponent(filePath)}`;
}
