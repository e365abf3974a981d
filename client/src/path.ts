// SPDX-License-Identifier: MIT
// Paths in the host's own syntax, and the user's and the application's folders.
import { invoke } from './core.js';

/** The folders that {@link resolveDirectory} knows (their numbers are the wire values). */
export enum BaseDirectory {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
}

/**
 * The folder `directory`, with `path` appended when given. Rejects with "unknown path" when the
 * system has no such folder.
 */
export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
  return invoke('plugin:path|resolve_directory', { directory, path });
}

/** The application's configuration folder. */
export const appConfigDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppConfig);
/** The application's data folder. */
export const appDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppData);
/** The application's machine-local data folder. */
export const appLocalDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppLocalData);
/** The application's cache folder. */
export const appCacheDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppCache);
/** The application's log folder. */
export const appLogDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppLog);
/** The user's home folder. */
export const homeDir = (): Promise<string> => resolveDirectory(BaseDirectory.Home);
/** The user's documents folder. */
export const documentDir = (): Promise<string> => resolveDirectory(BaseDirectory.Document);
/** The user's downloads folder. */
export const downloadDir = (): Promise<string> => resolveDirectory(BaseDirectory.Download);
/** The user's desktop folder. */
export const desktopDir = (): Promise<string> => resolveDirectory(BaseDirectory.Desktop);
/** The system's temporary folder. */
export const tempDir = (): Promise<string> => resolveDirectory(BaseDirectory.Temp);

/** Resolves the paths, right to left, into an absolute path (against the host's working folder). */
export function resolve(...paths: string[]): Promise<string> {
  return invoke('plugin:path|resolve', { paths });
}

/** Joins the paths with the host's separator and normalizes the result. */
export function join(...paths: string[]): Promise<string> {
  return invoke('plugin:path|join', { paths });
}

/** Removes "." and ".." parts and doubled separators. */
export function normalize(path: string): Promise<string> {
  return invoke('plugin:path|normalize', { path });
}

/** The path without its last part. */
export function dirname(path: string): Promise<string> {
  return invoke('plugin:path|dirname', { path });
}

/** The last part's extension, without the dot. */
export function extname(path: string): Promise<string> {
  return invoke('plugin:path|extname', { path });
}

/** The last part, without `ext` when it ends with it. */
export function basename(path: string, ext?: string): Promise<string> {
  return invoke('plugin:path|basename', { path, ext });
}

/** Whether the path is absolute in the host's syntax. */
export function isAbsolute(path: string): Promise<boolean> {
  return invoke('plugin:path|is_absolute', { path });
}
