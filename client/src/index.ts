// SPDX-License-Identifier: MIT
/**
 * The typed client of the Quillbox desktop shell for the application page it loads.
 * Load it from the application's own origin: `import { invoke } from './client/index.js'`.
 * @packageDocumentation
 */
export { Channel, Resource, ShellError, convertFileSrc, invoke, invokeUntyped, isDesktopShell } from './core.js';
export type { InvokeArgs, InvokeOptions, InvokeRest, ShellErrorKind } from './core.js';
export type {
  AppCommands,
  CommandArgs,
  CommandName,
  CommandResult,
  CommandSignature,
  DownloadEventJson,
  GrantedCommandTypes,
  KnownCommands,
  MenuItemReference,
  UpdateDescription,
} from './commands.js';
export { ShellEvent, emit, emitTo, listen, once } from './event.js';
export type {
  AppEvents,
  CheckedEventName,
  Event,
  EventCallback,
  EventName,
  EventPayload,
  EventTarget,
  ListenOptions,
  ShellEventName,
  UnlistenFn,
} from './event.js';
export type { Monitor, PhysicalPosition, PhysicalSize } from './dpi.js';
export {
  CloseRequestedEvent,
  Window,
  availableMonitors,
  cursorPosition,
  getAllWindows,
  getCurrentWindow,
  monitorFromPoint,
  primaryMonitor,
} from './window.js';
export type { DragDropEvent, ScaleFactorChanged, Theme } from './window.js';
export { Webview, getAllWebviews, getCurrentWebview, internalToggleDevtools } from './webview.js';
export { Image } from './image.js';
export type { ImageSize } from './image.js';
export {
  CheckMenuItem,
  IconMenuItem,
  Menu,
  MenuItem,
  MenuItemBase,
  PredefinedMenuItem,
  Submenu,
} from './menu.js';
export type {
  AboutMetadata,
  CheckMenuItemOptions,
  IconMenuItemOptions,
  MenuEntry,
  MenuIcon,
  MenuItemKind,
  MenuItemOptions,
  MenuOptions,
  MenuPosition,
  PredefinedItem,
  PredefinedMenuItemOptions,
} from './menu.js';
export { Update } from './updater.js';
export type { CheckOptions, DownloadEvent, DownloadOptions, HeaderList } from './updater.js';
export type { OpenableUrl } from './opener.js';
export { grantedCommands } from './granted.js';
export type { ArgumentName, GrantedCommand } from './granted.js';
export { clientFunctionOf } from './command_map.js';

/** The application as a whole. */
export * as app from './app.js';
/** Paths and folders. */
export * as path from './path.js';
/** Update checks, downloads and installs. */
export * as updater from './updater.js';
/** Opening URLs and files with the user's programs. */
export * as opener from './opener.js';
