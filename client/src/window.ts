// SPDX-License-Identifier: MIT
// The native window that shows the page: queries and window events.
import { internals, invokeGranted } from './core.js';
import type { Monitor, PhysicalPosition, PhysicalSize } from './dpi.js';
import { ShellEvent, listen, once, type EventCallback, type EventName, type UnlistenFn } from './event.js';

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
    return invokeGranted('plugin:window|title', { label: this.label });
  }
  /** Physical pixels per logical pixel. */
  scaleFactor(): Promise<number> {
    return invokeGranted('plugin:window|scale_factor', { label: this.label });
  }
  /** Top-left corner of the client area on the desktop. */
  innerPosition(): Promise<PhysicalPosition> {
    return invokeGranted('plugin:window|inner_position', { label: this.label });
  }
  /** Top-left corner of the whole window, frame included. */
  outerPosition(): Promise<PhysicalPosition> {
    return invokeGranted('plugin:window|outer_position', { label: this.label });
  }
  /** Size of the client area. */
  innerSize(): Promise<PhysicalSize> {
    return invokeGranted('plugin:window|inner_size', { label: this.label });
  }
  /** Size of the whole window, frame included. */
  outerSize(): Promise<PhysicalSize> {
    return invokeGranted('plugin:window|outer_size', { label: this.label });
  }
  isFullscreen(): Promise<boolean> {
    return invokeGranted('plugin:window|is_fullscreen', { label: this.label });
  }
  isMinimized(): Promise<boolean> {
    return invokeGranted('plugin:window|is_minimized', { label: this.label });
  }
  isMaximized(): Promise<boolean> {
    return invokeGranted('plugin:window|is_maximized', { label: this.label });
  }
  isFocused(): Promise<boolean> {
    return invokeGranted('plugin:window|is_focused', { label: this.label });
  }
  isDecorated(): Promise<boolean> {
    return invokeGranted('plugin:window|is_decorated', { label: this.label });
  }
  isResizable(): Promise<boolean> {
    return invokeGranted('plugin:window|is_resizable', { label: this.label });
  }
  isMaximizable(): Promise<boolean> {
    return invokeGranted('plugin:window|is_maximizable', { label: this.label });
  }
  isMinimizable(): Promise<boolean> {
    return invokeGranted('plugin:window|is_minimizable', { label: this.label });
  }
  isClosable(): Promise<boolean> {
    return invokeGranted('plugin:window|is_closable', { label: this.label });
  }
  isVisible(): Promise<boolean> {
    return invokeGranted('plugin:window|is_visible', { label: this.label });
  }
  isEnabled(): Promise<boolean> {
    return invokeGranted('plugin:window|is_enabled', { label: this.label });
  }
  isAlwaysOnTop(): Promise<boolean> {
    return invokeGranted('plugin:window|is_always_on_top', { label: this.label });
  }
  /** The window's current appearance. */
  theme(): Promise<Theme> {
    return invokeGranted('plugin:window|theme', { label: this.label });
  }
  /** The display that holds most of the window, if any. */
  currentMonitor(): Promise<Monitor | null> {
    return invokeGranted('plugin:window|current_monitor', { label: this.label });
  }
  /** Maximizes a resizable window, or restores it when it is maximized (what a double click on a drag region does). */
  async internalToggleMaximize(): Promise<void> {
    await invokeGranted('plugin:window|internal_toggle_maximize', { label: this.label });
  }
  /** Mobile platforms' activity name; always null on the desktop. */
  activityName(): Promise<string | null> {
    return invokeGranted('plugin:window|activity_name');
  }
  /** Mobile platforms' scene identifier; always null on the desktop. */
  sceneIdentifier(): Promise<string | null> {
    return invokeGranted('plugin:window|scene_identifier');
  }

  // --- events ---

  /** Listens for an event addressed to this window (or to everyone). */
  listen<T>(event: EventName, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen(event, handler, { target: { kind: 'AnyLabel', label: this.label } });
  }

  /** Like {@link Window.listen}, for the first event only. */
  once<T>(event: EventName, handler: EventCallback<T>): Promise<UnlistenFn> {
    return once(event, handler, { target: { kind: 'AnyLabel', label: this.label } });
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
    const focus = await this.listen<null>(ShellEvent.WINDOW_FOCUS, (e) => handler({ ...e, payload: true }));
    let blur: UnlistenFn;
    try {
      blur = await this.listen<null>(ShellEvent.WINDOW_BLUR, (e) => handler({ ...e, payload: false }));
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
    unlisten = await this.listen<null>(ShellEvent.WINDOW_CLOSE_REQUESTED, async (e) => {
      const request = new CloseRequestedEvent(e.event, e.id);
      await handler(request);
      if (request.isPreventDefault()) return;
      await unlisten?.();
      await invokeGranted('plugin:window|destroy', { label }).catch(() => undefined);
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
        stops.push(await this.listen<Raw>(name, (e) => handler({ ...e, payload: shape(e.payload) })));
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

/** The window that shows this page. */
export function getCurrentWindow(): Window {
  return new Window(internals().metadata?.currentWindow.label ?? 'main');
}

/** Every window of the host. */
export async function getAllWindows(): Promise<Window[]> {
  const labels = await invokeGranted<string[]>('plugin:window|get_all_windows');
  return labels.map((label) => new Window(label));
}

/** Every display. */
export function availableMonitors(): Promise<Monitor[]> {
  return invokeGranted('plugin:window|available_monitors');
}

/** The primary display, if the system names one. */
export function primaryMonitor(): Promise<Monitor | null> {
  return invokeGranted('plugin:window|primary_monitor');
}

/** The display that holds the point (physical pixels), if any. */
export function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
  return invokeGranted('plugin:window|monitor_from_point', { x, y });
}

/** The mouse pointer's position on the desktop. */
export function cursorPosition(): Promise<PhysicalPosition> {
  return invokeGranted('plugin:window|cursor_position');
}
