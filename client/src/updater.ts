// SPDX-License-Identifier: MIT
// The host's update service: check for a newer release, download it, hand it to the installer.
import { Channel, Resource, ShellError, invoke, toShellError } from './core.js';
import type { UpdateDescription } from './commands.js';

/** Request headers as a `Headers` object, a record or name-value pairs. */
export type HeaderList = Headers | Record<string, string> | Array<[string, string]>;

/** Options of {@link check}. */
export interface CheckOptions {
  /** Extra request headers; a later header of the same name replaces an earlier one. */
  headers?: HeaderList;
  /** Time limit of the request, in milliseconds. */
  timeout?: number;
  /** A proxy URL for every scheme. */
  proxy?: string;
  /** The release target to look up instead of the host's own. */
  target?: string;
  /** Offer any other version, lower ones too. */
  allowDowngrades?: boolean;
}

/** Options of {@link Update.download} and {@link Update.downloadAndInstall}. */
export interface DownloadOptions {
  /** Replaces the check's extra headers for the download; same-named headers are all sent. */
  headers?: HeaderList;
  /** Time limit of the request, in milliseconds. */
  timeout?: number;
}

/** Progress of a download: one `Started`, a `Progress` per chunk, then `Finished`. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

type UpdateMetadata = UpdateDescription;

/** Whether the page runs on a Linux desktop, whose programs come from its package manager. */
function onLinux(): boolean {
  const nav = (globalThis as { navigator?: { userAgent?: string } }).navigator;
  const agent = nav?.userAgent ?? '';
  return agent.includes('Linux') && !agent.includes('Android');
}

/**
 * The update flow's failure with a hint of what to do. The host's text stays the message; the
 * hint is for the user.
 */
function updateFailure(step: 'check' | 'download' | 'install', failure: unknown): ShellError {
  const error = toShellError(failure);
  if (error.kind !== 'failed' && error.kind !== 'transport') return error;
  let hint: string | null = null;
  if (error.message === 'not running inside the desktop shell') {
    hint = 'updates are installed by the desktop program: open this page there';
  } else if (step === 'install' && onLinux()) {
    hint = 'this platform installs updates through its package manager: update the program with it';
  } else if (/error sending request|timed out|connect/i.test(error.message)) {
    hint = 'the update server could not be reached: check the network connection and try again later';
  } else if (/signature/i.test(error.message)) {
    hint = 'the downloaded update is not signed by the maker and was not installed: try again later';
  } else if (step === 'check') {
    hint = 'the check for updates failed: try again later';
  } else if (step === 'download') {
    hint = 'the update could not be downloaded: try again later';
  } else {
    hint = 'the update could not be installed: install the new version by hand';
  }
  return new ShellError(error.value, error.kind, hint);
}

function headerPairs(headers: HeaderList | undefined): Array<[string, string]> | undefined {
  if (headers === undefined) return undefined;
  if (typeof Headers !== 'undefined' && headers instanceof Headers) return Array.from(headers.entries());
  if (Array.isArray(headers)) return headers.map(([name, value]) => [String(name), String(value)]);
  return Object.entries(headers);
}

/**
 * A newer release that {@link check} found. The host keeps it until {@link Resource.close};
 * downloaded bytes stay in the host too.
 */
export class Update extends Resource {
  /** Always true: {@link check} answers null when there is nothing to install. */
  readonly available = true;
  /** The running version. */
  readonly currentVersion: string;
  /** The release's version. */
  readonly version: string;
  /** The release's publication time (RFC 3339), if the server named one. */
  readonly date: string | null;
  /** The release notes, if any. */
  readonly body: string | null;
  /** The server's whole release manifest. */
  readonly rawJson: Record<string, unknown>;
  #downloaded: Resource | null = null;

  /** @internal */
  constructor(metadata: UpdateMetadata) {
    super(metadata.rid);
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date;
    this.body = metadata.body;
    this.rawJson = metadata.rawJson;
  }

  /**
   * Downloads the package and verifies its signature; the host keeps the verified bytes for
   * {@link Update.install}.
   */
  async download(onEvent?: (progress: DownloadEvent) => void, options?: DownloadOptions): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    const rid = await invoke('plugin:updater|download', {
      rid: this.rid,
      onEvent: channel,
      headers: headerPairs(options?.headers),
      timeout: options?.timeout,
    }).catch((failure: unknown) => {
      throw updateFailure('download', failure);
    });
    await this.#downloaded?.close().catch(() => undefined);
    this.#downloaded = new Resource(rid);
  }

  /**
   * Hands the downloaded package to the installer. On Windows the program ends there and the
   * promise never settles.
   */
  async install(): Promise<void> {
    if (!this.#downloaded) {
      throw new ShellError('the update has not been downloaded', 'failed', 'call download() before install()');
    }
    await invoke('plugin:updater|install', { updateRid: this.rid, bytesRid: this.#downloaded.rid }).catch((failure: unknown) => {
      throw updateFailure('install', failure);
    });
    this.#downloaded = null;
  }

  /** {@link Update.download}, then {@link Update.install}, in one command. */
  async downloadAndInstall(onEvent?: (progress: DownloadEvent) => void, options?: DownloadOptions): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    await invoke('plugin:updater|download_and_install', {
      rid: this.rid,
      onEvent: channel,
      headers: headerPairs(options?.headers),
      timeout: options?.timeout,
    }).catch((failure: unknown) => {
      throw updateFailure('install', failure);
    });
  }

  /** Frees the update and any downloaded bytes in the host. */
  override async close(): Promise<void> {
    await this.#downloaded?.close().catch(() => undefined);
    this.#downloaded = null;
    await super.close();
  }
}

/**
 * Asks the update server for a newer release. Resolves with null when there is nothing to
 * install; rejects with a {@link ShellError} whose message is the host's update error text and
 * whose `hint` says what the user can do.
 *
 * @example
 * const update = await check();
 * if (update) await update.downloadAndInstall((e) => console.log(e.event));
 *
 * @example
 * try {
 *   await check();
 * } catch (e) {
 *   if (e instanceof ShellError) status.textContent = e.hint ?? e.message;
 * }
 */
export async function check(options?: CheckOptions): Promise<Update | null> {
  const metadata = await invoke('plugin:updater|check', {
    headers: headerPairs(options?.headers),
    timeout: options?.timeout,
    proxy: options?.proxy,
    target: options?.target,
    allowDowngrades: options?.allowDowngrades,
  }).catch((failure: unknown) => {
    throw updateFailure('check', failure);
  });
  return metadata ? new Update(metadata) : null;
}
