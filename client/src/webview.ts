// SPDX-License-Identifier: MIT
// The web view that shows the page.
import { invoke, maybeInternals } from './core.js';
import type { PhysicalPosition, PhysicalSize } from './dpi.js';
import { listen, once, type CheckedEventName, type EventCallback, type EventPayload, type UnlistenFn } from './event.js';
import { Window } from './window.js';

/** A web view of the host, by label. */
export class Webview {
  /** The web view's label ("main" for the application's). */
  readonly label: string;
  /** The window that holds it. */
  readonly window: Window;

  constructor(label: string, windowLabel: string = label) {
    this.label = label;
    this.window = new Window(windowLabel);
  }

  /** Top-left corner of the web view inside its window. */
  position(): Promise<PhysicalPosition> {
    return invoke('plugin:webview|webview_position', { label: this.label });
  }

  /** Size of the web view. */
  size(): Promise<PhysicalSize> {
    return invoke('plugin:webview|webview_size', { label: this.label });
  }

  /** Listens for an event addressed to this web view (or to everyone). */
  listen<const N extends string, T = EventPayload<N>>(event: N & CheckedEventName<N>, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen<N, T>(event, handler, { target: { kind: 'Webview', label: this.label } });
  }

  /** Like {@link Webview.listen}, for the first event only. */
  once<const N extends string, T = EventPayload<N>>(event: N & CheckedEventName<N>, handler: EventCallback<T>): Promise<UnlistenFn> {
    return once<N, T>(event, handler, { target: { kind: 'Webview', label: this.label } });
  }
}

/** The web view that shows this page; outside the desktop shell the web view `main`, whose calls reject. */
export function getCurrentWebview(): Webview {
  const metadata = maybeInternals()?.metadata;
  return new Webview(metadata?.currentWebview.label ?? 'main', metadata?.currentWindow.label ?? 'main');
}

/** Every web view of the host. */
export async function getAllWebviews(): Promise<Webview[]> {
  const list = await invoke('plugin:webview|get_all_webviews');
  return list.map((entry) => new Webview(entry.label, entry.windowLabel));
}

/** Asks for the developer tools; a host that keeps them switched off answers without opening them. */
export async function internalToggleDevtools(): Promise<void> {
  await invoke('plugin:webview|internal_toggle_devtools');
}
