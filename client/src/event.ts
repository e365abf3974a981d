// SPDX-License-Identifier: MIT
// Named events between the page and the host.
import { ShellError, eventInternals, invoke, maybeInternals } from './core.js';

/**
 * Who an event is for, and what a listener listens as. A plain string is short for
 * `{ kind: 'AnyLabel', label }`.
 */
export type EventTarget =
  | { kind: 'Any' }
  | { kind: 'AnyLabel'; label: string }
  | { kind: 'App' }
  | { kind: 'Window'; label: string }
  | { kind: 'Webview'; label: string }
  | { kind: 'WebviewWindow'; label: string };

/** The events that the host itself raises for a window. */
export const ShellEvent = {
  WINDOW_RESIZED: 'shell://resize',
  WINDOW_MOVED: 'shell://move',
  WINDOW_CLOSE_REQUESTED: 'shell://close-requested',
  WINDOW_DESTROYED: 'shell://destroyed',
  WINDOW_FOCUS: 'shell://focus',
  WINDOW_BLUR: 'shell://blur',
  WINDOW_SCALE_FACTOR_CHANGED: 'shell://scale-change',
  WINDOW_THEME_CHANGED: 'shell://theme-changed',
  WINDOW_CREATED: 'shell://window-created',
  WEBVIEW_CREATED: 'shell://webview-created',
  DRAG_ENTER: 'shell://drag-enter',
  DRAG_OVER: 'shell://drag-over',
  DRAG_DROP: 'shell://drag-drop',
  DRAG_LEAVE: 'shell://drag-leave',
  MENU_EVENT: 'shell://menu-event',
} as const;

/** A name of {@link ShellEvent}: the events the host itself raises. */
export type ShellEventName = (typeof ShellEvent)[keyof typeof ShellEvent];

/**
 * The application's own events, by name, with the payload each carries. Empty here; an
 * application declares its events by extending it (declaration merging). Once it declares one,
 * a literal event name that is neither declared nor one of {@link ShellEvent} is a compile error,
 * and listeners get the declared payload type.
 *
 * @example
 * declare module 'quillbox-client' {
 *   interface AppEvents {
 *     'doc://saved': { id: string };
 *   }
 * }
 * await listen('doc://saved', (e) => console.log(e.payload.id));   // e.payload: { id: string }
 * await emit('doc://savd', { id: '7' });                           // error: not declared
 */
// eslint-disable-next-line @typescript-eslint/no-empty-interface
export interface AppEvents {}

/**
 * An event name: letters, digits and "-", "/", ":", "_" only (the host refuses others).
 * The host's own names are listed in {@link ShellEvent}.
 */
export type EventName = ShellEventName | (string & {});

/** ASCII characters that the host refuses in an event name. */
type RefusedEventChar =
  | ' ' | '!' | '"' | '#' | '$' | '%' | '&' | "'" | '(' | ')' | '*' | '+' | ',' | '.' | ';' | '<' | '='
  | '>' | '?' | '@' | '[' | '\\' | ']' | '^' | '`' | '{' | '|' | '}' | '~' | '\t' | '\n' | '\r';

type DeclaredEventName = keyof AppEvents & string;

/**
 * `N` itself when the host accepts it as an event name, otherwise a type that no string is, so
 * that a refused literal fails to compile with the reason in the message. A name only known at
 * run time (`string`) is left to the host.
 */
export type CheckedEventName<N extends string> = string extends N
  ? N
  : N extends ''
    ? { readonly 'an event name cannot be empty': N }
    : N extends `${string}${RefusedEventChar}${string}`
      ? { readonly 'refused event name: use only letters, digits, "-", "/", ":" and "_"': N }
      : [DeclaredEventName] extends [never]
        ? N
        : N extends DeclaredEventName | ShellEventName
          ? N
          : { readonly 'not an event of AppEvents or ShellEvent': N };

/** The payload of event `N`: declared in {@link AppEvents}, else unknown. */
export type EventPayload<N extends string> = N extends keyof AppEvents ? AppEvents[N] : unknown;

/** One delivered event. */
export interface Event<T> {
  /** The event name. */
  event: EventName;
  /** The listener id that received it. */
  id: number;
  /** What the emitter sent (null when it sent nothing). */
  payload: T;
}

/** Receives each event of a listener. */
export type EventCallback<T> = (event: Event<T>) => void;

/**
 * Stops a listener. The page drops its callback at once; the promise settles when the host has
 * forgotten the listener too.
 */
export type UnlistenFn = () => Promise<void>;

/** Options of {@link listen} and {@link once}. */
export interface ListenOptions {
  /** Listen as this target; every event of the name by default (`{ kind: 'Any' }`). */
  target?: string | EventTarget;
}

/** @internal */
export function toTarget(target: string | EventTarget | undefined): EventTarget {
  if (target === undefined) return { kind: 'Any' };
  return typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
}

/**
 * Listens for events named `event`. Resolves with a function that stops listening.
 *
 * @example
 * const unlisten = await listen('doc://saved', (e: Event<{ n: number }>) => console.log(e.payload.n));
 * await unlisten();
 */
export async function listen<const N extends string, T = EventPayload<N>>(
  event: N & CheckedEventName<N>,
  handler: EventCallback<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  const bridge = maybeInternals();
  if (!bridge) throw new ShellError('not running inside the desktop shell', 'transport');
  const handlerId = bridge.transformCallback(handler);
  let eventId: number;
  try {
    eventId = await invoke('plugin:event|listen', {
      event,
      target: toTarget(options?.target),
      handler: handlerId,
    });
  } catch (failure) {
    bridge.unregisterCallback(handlerId);
    throw failure;
  }
  let stopped = false;
  return async () => {
    if (stopped) return;
    stopped = true;
    eventInternals()?.unregisterListener(event, eventId);
    await invoke('plugin:event|unlisten', { event, eventId });
  };
}

/** Like {@link listen}, for the first event only. */
export async function once<const N extends string, T = EventPayload<N>>(
  event: N & CheckedEventName<N>,
  handler: EventCallback<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | null = null;
  let fired = false;
  unlisten = await listen<string, T>(
    event,
    (e) => {
      if (fired) return;
      fired = true;
      void unlisten?.();
      handler(e);
    },
    options,
  );
  // The first event can arrive before the host's answer to listen.
  if (fired) void unlisten();
  return unlisten;
}

/**
 * Sends an event to every listener of its name, in every page and in the host.
 *
 * @example
 * await emit('doc://saved', { id: '7' });
 */
export async function emit<const N extends string>(event: N & CheckedEventName<N>, payload?: EventPayload<N>): Promise<void> {
  await invoke('plugin:event|emit', { event, payload });
}

/**
 * Sends an event to the listeners that match `target` (and to those listening as `Any`).
 * A string target is short for `{ kind: 'AnyLabel', label }`.
 */
export async function emitTo<const N extends string>(
  target: string | EventTarget,
  event: N & CheckedEventName<N>,
  payload?: EventPayload<N>,
): Promise<void> {
  await invoke('plugin:event|emit_to', { target: toTarget(target), event, payload });
}
