// SPDX-License-Identifier: MIT
// The web view that shows the page.
import { internals, invokeGranted } from './core.js';
import type { PhysicalPosition, PhysicalSize } from './dpi.js';
import { listen, once, type EventCallback, type EventName, type UnlistenFn } from './event.js';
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
    return invokeGranted('plugin:webview|webview_position', { label: this.label });
  }

  /** Size of the web view. */
  size(): Promise<PhysicalSize> {
    return invokeGranted('plugin:webview|webview_size', { label: this.label });
  }

  /** Listens for an event addressed to this web view (or to everyone). */
  listen<T>(event: EventName, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen(event, handler, { target: { kind: 'Webview', label: this.label } });
  }

  /** Like {@link Webview.listen}, for the first event only. */
  once<T>(event: EventName, handler: EventCallback<T>): Promise<UnlistenFn> {
    return once(event, handler, { target: { kind: 'Webview', label: this.label } });
  }
}

/** The web view that shows this page. */
export function getCurrentWebview(): Webview {
  const metadata = internals().metadata;
  return new Webview(metadata?.currentWebview.label ?? 'main', metadata?.currentWindow.label ?? 'main');
}

/** Every web view of the host. */
export async function getAllWebviews(): Promise<Webview[]> {
  const list = await invokeGranted<Array<{ label: string; windowLabel: string }>>('plugin:webview|get_all_webviews');
  return list.map((entry) => new Webview(entry.label, entry.windowLabel));
}

/** Asks for the developer tools; a host that keeps them switched off answers without opening them. */
export async function internalToggleDevtools(): Promise<void> {
  await invokeGranted('plugin:webview|internal_toggle_devtools');
}
