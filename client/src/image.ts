// SPDX-License-Identifier: MIT
// Images that the host decodes and keeps, for menu icons.
import { Resource, invoke } from './core.js';

/** Width and height in pixels. */
export interface ImageSize {
  width: number;
  height: number;
}

/** A decoded image kept by the host. */
export class Image extends Resource {
  /** An image from RGBA pixels, 4 bytes each, row by row. */
  static async new(rgba: Uint8Array | number[], width: number, height: number): Promise<Image> {
    return new Image(await invoke('plugin:image|new', { rgba: Array.from(rgba), width, height }));
  }

  /** An image decoded from the bytes of a PNG, JPEG or ICO file. */
  static async fromBytes(bytes: Uint8Array | ArrayBuffer | number[]): Promise<Image> {
    const list = Array.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes);
    return new Image(await invoke('plugin:image|from_bytes', { bytes: list }));
  }

  /** An image read from a file that the host's file scope admits. */
  static async fromPath(path: string): Promise<Image> {
    return new Image(await invoke('plugin:image|from_path', { path }));
  }

  /** The RGBA pixels. */
  async rgba(): Promise<Uint8Array> {
    return new Uint8Array(await invoke('plugin:image|rgba', { rid: this.rid }));
  }

  /** The size in pixels. */
  size(): Promise<ImageSize> {
    return invoke('plugin:image|size', { rid: this.rid });
  }
}
