// SPDX-License-Identifier: MIT
// Named events between the page and the host.
import { eventInternals, internals, invokeGranted } from './core.js';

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

/**
 * An event name: letters, digits and "-", "/", ":", "_" only (the host refuses others).
 * The host's own names are listed in {@link ShellEvent}.
 */
export type EventName = (typeof ShellEvent)[keyof typeof ShellEvent] | (string & {});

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
 * const unlisten = await listen<{ n: number }>('doc://saved', (e) => console.log(e.payload.n));
 * await unlisten();
 */
export async function listen<T>(event: EventName, handler: EventCallback<T>, options?: ListenOptions): Promise<UnlistenFn> {
  const bridge = internals();
  const handlerId = bridge.transformCallback(handler);
  let eventId: number;
  try {
    eventId = await invokeGranted<number, 'plugin:event|listen'>('plugin:event|listen', {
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
    await invokeGranted<null, 'plugin:event|unlisten'>('plugin:event|unlisten', { event, eventId });
  };
}

/** Like {@link listen}, for the first event only. */
export async function once<T>(event: EventName, handler: EventCallback<T>, options?: ListenOptions): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | null = null;
  let fired = false;
  unlisten = await listen<T>(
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

/** Sends an event to every listener of its name, in every page and in the host. */
export async function emit<T>(event: EventName, payload?: T): Promise<void> {
  await invokeGranted<null, 'plugin:event|emit'>('plugin:event|emit', { event, payload });
}

/**
 * Sends an event to the listeners that match `target` (and to those listening as `Any`).
 * A string target is short for `{ kind: 'AnyLabel', label }`.
 */
export async function emitTo<T>(target: string | EventTarget, event: EventName, payload?: T): Promise<void> {
  await invokeGranted<null, 'plugin:event|emit_to'>('plugin:event|emit_to', { target: toTarget(target), event, payload });
}
