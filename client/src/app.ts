// SPDX-License-Identifier: MIT
// The application as a whole: its names, versions and application-wide events.
import { Channel, invoke } from './core.js';
import type { CheckedEventName, EventPayload } from './event.js';

/** The application's product name. */
export function getName(): Promise<string> {
  return invoke('plugin:app|name');
}

/** The application's version. */
export function getVersion(): Promise<string> {
  return invoke('plugin:app|version');
}

/** The application identifier (reverse domain name). */
export function getIdentifier(): Promise<string> {
  return invoke('plugin:app|identifier');
}

/** How the running program was packaged, when the host knows it. */
export function getBundleType(): Promise<string | null> {
  return invoke('plugin:app|bundle_type');
}

/** The desktop shell's own version (not the application's). */
export function getShellVersion(): Promise<string> {
  return invoke('plugin:app|quillbox_version');
}

/** Whether the host can open more than one window. */
export function supportsMultipleWindows(): Promise<boolean> {
  return invoke('plugin:app|supports_multiple_windows');
}

/**
 * Receives the host's application-wide event `event` (for example its menu activations) on a
 * channel. Resolves with a function that stops it.
 */
export async function onAppEvent<const N extends string, T = EventPayload<N>>(
  event: N & CheckedEventName<N>,
  handler: (payload: T) => void,
): Promise<() => Promise<void>> {
  const channel = new Channel<T>(handler);
  await invoke('plugin:app|register_listener', { event, handler: channel });
  return async () => {
    await invoke('plugin:app|remove_listener', { event, channelId: channel.id });
  };
}
