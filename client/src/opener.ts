// SPDX-License-Identifier: MIT
// Handing addresses and files to the user's own programs.
import { invoke, invokeGranted } from './core.js';

/**
 * Opens a URL with the user's default program for its scheme (the browser for https).
 * The host allows only "mailto:", "tel:", "http:" and "https:" URLs without `openWith`;
 * others reject with "Not allowed to open url " and the URL.
 *
 * @param openWith a program to open it with instead of the default
 */
export async function openUrl(url: string | URL, openWith?: string): Promise<void> {
  await invokeGranted('plugin:opener|open_url', { url: String(url), with: openWith });
}

/**
 * Opens a file or folder with its default program. This program's grant refuses the command
 * ("Command plugin:opener|open_path not allowed by ACL").
 */
export async function openPath(path: string, openWith?: string): Promise<void> {
  await invoke('plugin:opener|open_path', { path, with: openWith });
}

/** Shows the files or folders selected in the system's file manager, one window per folder. */
export async function revealItemInDir(path: string | string[]): Promise<void> {
  await invokeGranted('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(path) ? path : [path] });
}
