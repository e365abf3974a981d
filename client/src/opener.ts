// SPDX-License-Identifier: MIT
// Handing addresses and files to the user's own programs.
import { invoke } from './core.js';

/*
 * Opening a file or folder with its default program is known to the host but refused by this
 * program's grant, so the client offers no function for it.
 */

/**
 * A URL that the host's opener scope admits without `openWith`: "mailto:", "tel:", "http:" or
 * "https:". A string literal of another scheme (`'file:///etc/passwd'`) is a compile error; a
 * string only known at run time is checked by the host.
 */
export type OpenableUrl<U extends string | URL> = U extends URL
  ? U
  : string extends U
    ? U
    : U extends `${'mailto' | 'tel' | 'http' | 'https' | 'MAILTO' | 'TEL' | 'HTTP' | 'HTTPS'}:${string}`
      ? U
      : { readonly 'the host opens only mailto:, tel:, http: and https: URLs': U };

/**
 * Opens a URL with the user's default program for its scheme (the browser for https).
 * The host allows only "mailto:", "tel:", "http:" and "https:" URLs without `openWith`;
 * others reject with "Not allowed to open url " and the URL.
 *
 * @param openWith a program to open it with instead of the default
 *
 * @example
 * await opener.openUrl('https://example.com/');
 * await opener.openUrl('mailto:ada@example.com');
 */
export async function openUrl<const U extends string | URL>(url: U & OpenableUrl<U>, openWith?: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url: String(url), with: openWith });
}

/** Shows the files or folders selected in the system's file manager, one window per folder. */
export async function revealItemInDir(path: string | string[]): Promise<void> {
  await invoke('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(path) ? path : [path] });
}
