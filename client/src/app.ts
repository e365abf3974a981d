// SPDX-License-Identifier: MIT
// The application as a whole: its names, versions and application-wide events.
import { Channel, invokeGranted } from './core.js';

/** The application's product name. */
export function getName(): Promise<string> {
  return invokeGranted('plugin:app|name');
}

/** The application's version. */
export function getVersion(): Promise<string> {
  return invokeGranted('plugin:app|version');
}

/** The application identifier (reverse domain name). */
export function getIdentifier(): Promise<string> {
  return invokeGranted('plugin:app|identifier');
}

/** How the running program was packaged, when the host knows it. */
export function getBundleType(): Promise<string | null> {
  return invokeGranted('plugin:app|bundle_type');
}

/** The desktop shell's own version (not the application's). */
export function getShellVersion(): Promise<string> {
  return invokeGranted('plugin:app|quillbox_version');
}

/** Whether the host can open more than one window. */
export function supportsMultipleWindows(): Promise<boolean> {
  return invokeGranted('plugin:app|supports_multiple_windows');
}

/**
 * Receives the host's application-wide event `event` (for example its menu activations) on a
 * channel. Resolves with a function that stops it.
 */
export async function onAppEvent<T>(event: string, handler: (payload: T) => void): Promise<() => Promise<void>> {
  const channel = new Channel<T>(handler);
  await invokeGranted('plugin:app|register_listener', { event, handler: channel });
  return async () => {
    await invokeGranted('plugin:app|remove_listener', { event, channelId: channel.id });
  };
}
