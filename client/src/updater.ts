// SPDX-License-Identifier: MIT
// The host's update service: check for a newer release, download it, hand it to the installer.
import { Channel, Resource, invokeGranted } from './core.js';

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

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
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
    const rid = await invokeGranted<number, 'plugin:updater|download'>('plugin:updater|download', {
      rid: this.rid,
      onEvent: channel,
      headers: headerPairs(options?.headers),
      timeout: options?.timeout,
    });
    await this.#downloaded?.close().catch(() => undefined);
    this.#downloaded = new Resource(rid);
  }

  /**
   * Hands the downloaded package to the installer. On Windows the program ends there and the
   * promise never settles.
   */
  async install(): Promise<void> {
    if (!this.#downloaded) throw new Error('the update has not been downloaded');
    await invokeGranted('plugin:updater|install', { updateRid: this.rid, bytesRid: this.#downloaded.rid });
    this.#downloaded = null;
  }

  /** {@link Update.download}, then {@link Update.install}, in one command. */
  async downloadAndInstall(onEvent?: (progress: DownloadEvent) => void, options?: DownloadOptions): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    await invokeGranted('plugin:updater|download_and_install', {
      rid: this.rid,
      onEvent: channel,
      headers: headerPairs(options?.headers),
      timeout: options?.timeout,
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
 * install; rejects with the host's update error text.
 *
 * @example
 * const update = await check();
 * if (update) await update.downloadAndInstall((e) => console.log(e.event));
 */
export async function check(options?: CheckOptions): Promise<Update | null> {
  const metadata = await invokeGranted<UpdateMetadata | null, 'plugin:updater|check'>('plugin:updater|check', {
    headers: headerPairs(options?.headers),
    timeout: options?.timeout,
    proxy: options?.proxy,
    target: options?.target,
    allowDowngrades: options?.allowDowngrades,
  });
  return metadata ? new Update(metadata) : null;
}
