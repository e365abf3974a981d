// SPDX-License-Identifier: MIT
// The argument and result types of every command that `invoke` knows by name: the host's granted
// commands, checked member by member against the generated grant list, and the application's
// own commands, which it declares by extending `AppCommands`.
import type { Channel } from './core.js';
import type { Monitor, PhysicalPosition, PhysicalSize } from './dpi.js';
import type { EventTarget } from './event.js';
import type { ArgumentName, GrantedCommand } from './granted.js';

/**
 * The program's own commands, by name: what each takes and answers. Empty here; an application
 * declares its commands by extending it (declaration merging), and `invoke` then checks their
 * names, arguments and results.
 *
 * @example
 * // commands.d.ts (or any module of the application)
 * declare module 'quillbox-client' {   // or the path the application imports the client from
 *   interface AppCommands {
 *     greet: { args: { name: string }; result: string };
 *   }
 * }
 * const text = await invoke('greet', { name: 'Ada' });   // text: string
 * await invoke('greet', { nmae: 'Ada' });                // error: no member `name`
 */
// eslint-disable-next-line @typescript-eslint/no-empty-interface
export interface AppCommands {}

/** The shape of one command's entry in {@link AppCommands}. */
export interface CommandSignature {
  /** The payload; `{}` for a command that reads nothing. */
  args: object;
  /** What the command answers. */
  result: unknown;
}

/** A menu object as the host names it: resource id, item id and kind. */
export type MenuItemReference = [rid: number, id: string, kind: 'Menu' | 'Submenu' | 'MenuItem' | 'Check' | 'Icon' | 'Predefined'];
/** A window or web view picked by label. */
interface ByLabel {
  label: string;
}
/** A menu object by resource id. */
interface ByRid {
  rid: number;
}
/** Where a listener or an event is addressed. */
type TargetJson = EventTarget;
/** Header pairs as the update commands read them. */
type HeaderPairs = Array<[string, string]>;
/** A menu entry as the menu service reads it: an item made before, or the options of a new one. */
type MenuEntryJson = [number, string] | Record<string, unknown>;
/** An update as `plugin:updater|check` describes it. */
export interface UpdateDescription {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}
/** A download's progress message on its channel. */
export type DownloadEventJson =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

type Cmd<A extends object, R> = { args: A; result: R };
type WindowQuery<R> = Cmd<ByLabel, R>;

/**
 * Every granted command that a service of this host answers (the tray's are granted, but no tray
 * service is registered, so they are left out), with its arguments and result.
 */
export interface GrantedCommandTypes {
  'plugin:app|bundle_type': Cmd<{}, string | null>;
  'plugin:app|identifier': Cmd<{}, string>;
  'plugin:app|name': Cmd<{}, string>;
  'plugin:app|quillbox_version': Cmd<{}, string>;
  'plugin:app|register_listener': Cmd<{ event: string; handler: Channel<any> }, null>;
  'plugin:app|remove_listener': Cmd<{ event: string; channelId: number }, null>;
  'plugin:app|supports_multiple_windows': Cmd<{}, boolean>;
  'plugin:app|version': Cmd<{}, string>;
  'plugin:event|emit': Cmd<{ event: string; payload?: unknown }, null>;
  'plugin:event|emit_to': Cmd<{ target: TargetJson; event: string; payload?: unknown }, null>;
  'plugin:event|listen': Cmd<{ event: string; target: TargetJson; handler: number }, number>;
  'plugin:event|unlisten': Cmd<{ event: string; eventId: number }, null>;
  'plugin:image|from_bytes': Cmd<{ bytes: number[] }, number>;
  'plugin:image|from_path': Cmd<{ path: string }, number>;
  'plugin:image|new': Cmd<{ rgba: number[]; width: number; height: number }, number>;
  'plugin:image|rgba': Cmd<ByRid, number[] | ArrayBuffer>;
  'plugin:image|size': Cmd<ByRid, { width: number; height: number }>;
  'plugin:menu|append': Cmd<{ rid: number; items: MenuEntryJson[] }, null>;
  'plugin:menu|create_default': Cmd<{}, [number, string]>;
  'plugin:menu|get': Cmd<{ rid: number; id: string }, MenuItemReference | null>;
  'plugin:menu|insert': Cmd<{ rid: number; items: MenuEntryJson[]; position: number }, null>;
  'plugin:menu|is_checked': Cmd<ByRid, boolean>;
  'plugin:menu|is_enabled': Cmd<ByRid, boolean>;
  'plugin:menu|items': Cmd<ByRid, MenuItemReference[]>;
  'plugin:menu|new': Cmd<
    { kind: MenuItemReference[2]; options?: MenuEntryJson | undefined; handler?: Channel<string> | undefined },
    [number, string]
  >;
  'plugin:menu|popup': Cmd<
    { rid: number; window?: string | undefined; at?: { Physical: { x: number; y: number } } | { Logical: { x: number; y: number } } | undefined },
    null
  >;
  'plugin:menu|prepend': Cmd<{ rid: number; items: MenuEntryJson[] }, null>;
  'plugin:menu|remove': Cmd<{ rid: number; item: [number, string] }, null>;
  'plugin:menu|remove_at': Cmd<{ rid: number; position: number }, MenuItemReference | null>;
  'plugin:menu|set_accelerator': Cmd<{ rid: number; accelerator: string | null }, null>;
  'plugin:menu|set_as_app_menu': Cmd<{}, null>;
  'plugin:menu|set_as_help_menu_for_nsapp': Cmd<{}, null>;
  'plugin:menu|set_as_window_menu': Cmd<{ rid: number; window?: string | undefined }, MenuItemReference | null>;
  'plugin:menu|set_as_windows_menu_for_nsapp': Cmd<{}, null>;
  'plugin:menu|set_checked': Cmd<{ rid: number; checked: boolean }, null>;
  'plugin:menu|set_enabled': Cmd<{ rid: number; enabled: boolean }, null>;
  'plugin:menu|set_icon': Cmd<{ rid: number; icon: number | number[] | string | { rgba: number[]; width: number; height: number } | null }, null>;
  'plugin:menu|set_text': Cmd<{ rid: number; text: string }, null>;
  'plugin:menu|text': Cmd<ByRid, string>;
  'plugin:opener|open_url': Cmd<{ url: string; with?: string | undefined }, null>;
  'plugin:opener|reveal_item_in_dir': Cmd<{ paths: string[] }, null>;
  'plugin:path|basename': Cmd<{ path: string; ext?: string | undefined }, string>;
  'plugin:path|dirname': Cmd<{ path: string }, string>;
  'plugin:path|extname': Cmd<{ path: string }, string>;
  'plugin:path|is_absolute': Cmd<{ path: string }, boolean>;
  'plugin:path|join': Cmd<{ paths: string[] }, string>;
  'plugin:path|normalize': Cmd<{ path: string }, string>;
  'plugin:path|resolve': Cmd<{ paths: string[] }, string>;
  'plugin:path|resolve_directory': Cmd<{ directory: number; path?: string | undefined }, string>;
  'plugin:resources|close': Cmd<ByRid, null>;
  'plugin:updater|check': Cmd<
    {
      headers?: HeaderPairs | undefined;
      timeout?: number | undefined;
      proxy?: string | undefined;
      target?: string | undefined;
      allowDowngrades?: boolean | undefined;
    },
    UpdateDescription | null
  >;
  'plugin:updater|download': Cmd<
    { rid: number; onEvent: Channel<DownloadEventJson>; headers?: HeaderPairs | undefined; timeout?: number | undefined },
    number
  >;
  'plugin:updater|download_and_install': Cmd<
    { rid: number; onEvent: Channel<DownloadEventJson>; headers?: HeaderPairs | undefined; timeout?: number | undefined },
    null
  >;
  'plugin:updater|install': Cmd<{ updateRid: number; bytesRid: number }, null>;
  'plugin:webview|get_all_webviews': Cmd<{}, Array<{ label: string; windowLabel: string }>>;
  'plugin:webview|internal_toggle_devtools': Cmd<{}, null>;
  'plugin:webview|webview_position': Cmd<ByLabel, PhysicalPosition>;
  'plugin:webview|webview_size': Cmd<ByLabel, PhysicalSize>;
  'plugin:window|activity_name': Cmd<{}, string | null>;
  'plugin:window|available_monitors': Cmd<{}, Monitor[]>;
  'plugin:window|current_monitor': WindowQuery<Monitor | null>;
  'plugin:window|cursor_position': Cmd<{}, PhysicalPosition>;
  'plugin:window|destroy': WindowQuery<null>;
  'plugin:window|get_all_windows': Cmd<{}, string[]>;
  'plugin:window|inner_position': WindowQuery<PhysicalPosition>;
  'plugin:window|inner_size': WindowQuery<PhysicalSize>;
  'plugin:window|internal_toggle_maximize': WindowQuery<null>;
  'plugin:window|is_always_on_top': WindowQuery<boolean>;
  'plugin:window|is_closable': WindowQuery<boolean>;
  'plugin:window|is_decorated': WindowQuery<boolean>;
  'plugin:window|is_enabled': WindowQuery<boolean>;
  'plugin:window|is_focused': WindowQuery<boolean>;
  'plugin:window|is_fullscreen': WindowQuery<boolean>;
  'plugin:window|is_maximizable': WindowQuery<boolean>;
  'plugin:window|is_maximized': WindowQuery<boolean>;
  'plugin:window|is_minimizable': WindowQuery<boolean>;
  'plugin:window|is_minimized': WindowQuery<boolean>;
  'plugin:window|is_resizable': WindowQuery<boolean>;
  'plugin:window|is_visible': WindowQuery<boolean>;
  'plugin:window|monitor_from_point': Cmd<{ x: number; y: number }, Monitor | null>;
  'plugin:window|outer_position': WindowQuery<PhysicalPosition>;
  'plugin:window|outer_size': WindowQuery<PhysicalSize>;
  'plugin:window|primary_monitor': Cmd<{}, Monitor | null>;
  'plugin:window|scale_factor': WindowQuery<number>;
  'plugin:window|scene_identifier': Cmd<{}, string | null>;
  'plugin:window|theme': WindowQuery<'light' | 'dark'>;
  'plugin:window|title': WindowQuery<string>;
}

/** Every command that `invoke` knows by name. */
export type KnownCommands = GrantedCommandTypes & AppCommands;

/** A command name that `invoke` checks: a served granted command, or one of {@link AppCommands}. */
export type CommandName = keyof KnownCommands & string;

/** The payload of command `C`. */
export type CommandArgs<C extends CommandName> = KnownCommands[C] extends { args: infer A } ? A : never;

/** What command `C` answers. */
export type CommandResult<C extends CommandName> = KnownCommands[C] extends { result: infer R } ? R : unknown;

// The table above must name exactly the served commands of the generated grant, each with
// exactly the payload members its handler reads; a mismatch is a compile error here.
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
type Served = Exclude<GrantedCommand, `plugin:tray|${string}`>;
type ArgumentsMatch = {
  [C in Served]: Same<keyof GrantedCommandTypes[C]['args'], ArgumentName<C>>;
};
/** @internal */
export const commandTableMatchesTheGrant: Same<keyof GrantedCommandTypes, Served> extends true
  ? ArgumentsMatch extends { [C in Served]: true }
    ? true
    : ArgumentsMatch
  : 'the table and the grant list different commands' = true;
