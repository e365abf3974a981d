// SPDX-License-Identifier: MIT
// The native window that shows the page: queries and window events.
import { invoke, maybeInternals } from './core.js';
import type { Monitor, PhysicalPosition, PhysicalSize } from './dpi.js';
import {
  ShellEvent,
  listen,
  once,
  type CheckedEventName,
  type Event,
  type EventCallback,
  type EventName,
  type EventPayload,
  type UnlistenFn,
} from './event.js';

/** The window's light or dark appearance. */
export type Theme = 'light' | 'dark';

/** Payload of {@link Window.onScaleChanged}. */
export interface ScaleFactorChanged {
  scaleFactor: number;
  /** The new inner size. */
  size: PhysicalSize;
}

/** Files dragged over or dropped on the page; positions are relative to the web view. */
export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: PhysicalPosition }
  | { type: 'over'; position: PhysicalPosition }
  | { type: 'drop'; paths: string[]; position: PhysicalPosition }
  | { type: 'leave' };

/** The close request handed to {@link Window.onCloseRequested}. */
export class CloseRequestedEvent {
  /** Always "shell://close-requested". */
  readonly event: EventName;
  /** The listener id that received it. */
  readonly id: number;
  #prevented = false;

  constructor(event: EventName, id: number) {
    this.event = event;
    this.id = id;
  }

  /** Keeps the window open. */
  preventDefault(): void {
    this.#prevented = true;
  }

  /** Whether a handler called {@link CloseRequestedEvent.preventDefault}. */
  isPreventDefault(): boolean {
    return this.#prevented;
  }
}

/** A native window of the host, by label. */
export class Window {
  /** The window's label ("main" for the application's window). */
  readonly label: string;

  constructor(label: string) {
    this.label = label;
  }

  // --- queries ---

  /** The title bar's text. */
  title(): Promise<string> {
    return invoke('plugin:window|title', { label: this.label });
  }
  /** Physical pixels per logical pixel. */
  scaleFactor(): Promise<number> {
    return invoke('plugin:window|scale_factor', { label: this.label });
  }
  /** Top-left corner of the client area on the desktop. */
  innerPosition(): Promise<PhysicalPosition> {
    return invoke('plugin:window|inner_position', { label: this.label });
  }
  /** Top-left corner of the whole window, frame included. */
  outerPosition(): Promise<PhysicalPosition> {
    return invoke('plugin:window|outer_position', { label: this.label });
  }
  /** Size of the client area. */
  innerSize(): Promise<PhysicalSize> {
    return invoke('plugin:window|inner_size', { label: this.label });
  }
  /** Size of the whole window, frame included. */
  outerSize(): Promise<PhysicalSize> {
    return invoke('plugin:window|outer_size', { label: this.label });
  }
  /** Whether the window fills the screen. */
  isFullscreen(): Promise<boolean> {
    return invoke('plugin:window|is_fullscreen', { label: this.label });
  }
  /** Whether the window is minimized. */
  isMinimized(): Promise<boolean> {
    return invoke('plugin:window|is_minimized', { label: this.label });
  }
  /** Whether the window is maximized. */
  isMaximized(): Promise<boolean> {
    return invoke('plugin:window|is_maximized', { label: this.label });
  }
  /** Whether the window has the keyboard focus. */
  isFocused(): Promise<boolean> {
    return invoke('plugin:window|is_focused', { label: this.label });
  }
  /** Whether the window has a title bar and frame. */
  isDecorated(): Promise<boolean> {
    return invoke('plugin:window|is_decorated', { label: this.label });
  }
  /** Whether the user can resize the window. */
  isResizable(): Promise<boolean> {
    return invoke('plugin:window|is_resizable', { label: this.label });
  }
  /** Whether the window can be maximized. */
  isMaximizable(): Promise<boolean> {
    return invoke('plugin:window|is_maximizable', { label: this.label });
  }
  /** Whether the window can be minimized. */
  isMinimizable(): Promise<boolean> {
    return invoke('plugin:window|is_minimizable', { label: this.label });
  }
  /** Whether the window has a working close box. */
  isClosable(): Promise<boolean> {
    return invoke('plugin:window|is_closable', { label: this.label });
  }
  /** Whether the window is shown. */
  isVisible(): Promise<boolean> {
    return invoke('plugin:window|is_visible', { label: this.label });
  }
  /** Whether the window takes input. */
  isEnabled(): Promise<boolean> {
    return invoke('plugin:window|is_enabled', { label: this.label });
  }
  /** Whether the window stays above the others. */
  isAlwaysOnTop(): Promise<boolean> {
    return invoke('plugin:window|is_always_on_top', { label: this.label });
  }
  /** The window's current appearance. */
  theme(): Promise<Theme> {
    return invoke('plugin:window|theme', { label: this.label });
  }
  /** The display that holds most of the window, if any. */
  currentMonitor(): Promise<Monitor | null> {
    return invoke('plugin:window|current_monitor', { label: this.label });
  }
  /** Maximizes a resizable window, or restores it when it is maximized (what a double click on a drag region does). */
  async internalToggleMaximize(): Promise<void> {
    await invoke('plugin:window|internal_toggle_maximize', { label: this.label });
  }
  /** Mobile platforms' activity name; always null on the desktop. */
  activityName(): Promise<string | null> {
    return invoke('plugin:window|activity_name');
  }
  /** Mobile platforms' scene identifier; always null on the desktop. */
  sceneIdentifier(): Promise<string | null> {
    return invoke('plugin:window|scene_identifier');
  }

  // --- events ---

  /** Listens for an event addressed to this window (or to everyone). */
  listen<const N extends string, T = EventPayload<N>>(event: N & CheckedEventName<N>, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen<N, T>(event, handler, { target: { kind: 'AnyLabel', label: this.label } });
  }

  /** Like {@link Window.listen}, for the first event only. */
  once<const N extends string, T = EventPayload<N>>(event: N & CheckedEventName<N>, handler: EventCallback<T>): Promise<UnlistenFn> {
    return once<N, T>(event, handler, { target: { kind: 'AnyLabel', label: this.label } });
  }

  /** The client area changed size. */
  onResized(handler: EventCallback<PhysicalSize>): Promise<UnlistenFn> {
    return this.listen(ShellEvent.WINDOW_RESIZED, handler);
  }

  /** The window moved. */
  onMoved(handler: EventCallback<PhysicalPosition>): Promise<UnlistenFn> {
    return this.listen(ShellEvent.WINDOW_MOVED, handler);
  }

  /** The window gained (true) or lost (false) the focus. */
  async onFocusChanged(handler: EventCallback<boolean>): Promise<UnlistenFn> {
    const focus = await this.listen(ShellEvent.WINDOW_FOCUS, (e: Event<null>) => handler({ ...e, payload: true }));
    let blur: UnlistenFn;
    try {
      blur = await this.listen(ShellEvent.WINDOW_BLUR, (e: Event<null>) => handler({ ...e, payload: false }));
    } catch (failure) {
      await focus();
      throw failure;
    }
    return async () => {
      await Promise.all([focus(), blur()]);
    };
  }

  /** The window's appearance switched between light and dark. */
  onThemeChanged(handler: EventCallback<Theme>): Promise<UnlistenFn> {
    return this.listen(ShellEvent.WINDOW_THEME_CHANGED, handler);
  }

  /** The window's scale factor changed (it moved to another display, or the setting changed). */
  onScaleChanged(handler: EventCallback<ScaleFactorChanged>): Promise<UnlistenFn> {
    return this.listen(ShellEvent.WINDOW_SCALE_FACTOR_CHANGED, handler);
  }

  /**
   * The user asked to close the window. While this listener is registered the host holds every
   * close request and leaves the decision to the page: call `event.preventDefault()` to keep the
   * window open. When no handler prevents it, the listener is removed and the window is
   * destroyed on that same request (the host grants `destroy` of its own window to the
   * application page alone). The listener lives as long as the document that registered it: a
   * page that reloads, navigates away, closes itself or whose process ends no longer holds the
   * window open.
   *
   * @example
   * await getCurrentWindow().onCloseRequested(async (event) => {
   *   if (!(await confirmDiscard())) event.preventDefault();
   * });
   */
  async onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn> {
    let unlisten: UnlistenFn | null = null;
    const label = this.label;
    unlisten = await this.listen(ShellEvent.WINDOW_CLOSE_REQUESTED, async (e: Event<null>) => {
      const request = new CloseRequestedEvent(e.event, e.id);
      await handler(request);
      if (request.isPreventDefault()) return;
      await unlisten?.();
      await invoke('plugin:window|destroy', { label }).catch(() => undefined);
    });
    return unlisten;
  }

  /** Files were dragged over the page, moved, dropped on it, or the drag left. */
  async onDragDropEvent(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn> {
    type Raw = { paths?: string[]; position?: PhysicalPosition } | null;
    const kinds = [
      [ShellEvent.DRAG_ENTER, (p: Raw): DragDropEvent => ({ type: 'enter', paths: p?.paths ?? [], position: p?.position ?? { x: 0, y: 0 } })],
      [ShellEvent.DRAG_OVER, (p: Raw): DragDropEvent => ({ type: 'over', position: p?.position ?? { x: 0, y: 0 } })],
      [ShellEvent.DRAG_DROP, (p: Raw): DragDropEvent => ({ type: 'drop', paths: p?.paths ?? [], position: p?.position ?? { x: 0, y: 0 } })],
      [ShellEvent.DRAG_LEAVE, (): DragDropEvent => ({ type: 'leave' })],
    ] as const;
    const stops: UnlistenFn[] = [];
    try {
      for (const [name, shape] of kinds) {
        stops.push(await this.listen(name, (e: Event<Raw>) => handler({ ...e, payload: shape(e.payload) })));
      }
    } catch (failure) {
      await Promise.all(stops.map((stop) => stop()));
      throw failure;
    }
    return async () => {
      await Promise.all(stops.map((stop) => stop()));
    };
  }
}

/**
 * The window that shows this page. Safe at the top level of a module: outside the desktop shell
 * it gives the window `main`, whose every call rejects.
 *
 * @example
 * const win = getCurrentWindow();
 * await win.onResized(({ payload }) => console.log(payload.width, payload.height));
 */
export function getCurrentWindow(): Window {
  return new Window(maybeInternals()?.metadata?.currentWindow.label ?? 'main');
}

/** Every window of the host. */
export async function getAllWindows(): Promise<Window[]> {
  const labels = await invoke('plugin:window|get_all_windows');
  return labels.map((label) => new Window(label));
}

/** Every display. */
export function availableMonitors(): Promise<Monitor[]> {
  return invoke('plugin:window|available_monitors');
}

/** The primary display, if the system names one. */
export function primaryMonitor(): Promise<Monitor | null> {
  return invoke('plugin:window|primary_monitor');
}

/** The display that holds the point (physical pixels), if any. */
export function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
  return invoke('plugin:window|monitor_from_point', { x, y });
}

/** The mouse pointer's position on the desktop. */
export function cursorPosition(): Promise<PhysicalPosition> {
  return invoke('plugin:window|cursor_position');
}
