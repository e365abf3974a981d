// SPDX-License-Identifier: MIT
// Sizes and positions as the host reports them: physical pixels (logical x scale factor).

/** A size in physical pixels. */
export interface PhysicalSize {
  width: number;
  height: number;
}

/** A position in physical pixels. */
export interface PhysicalPosition {
  x: number;
  y: number;
}

/** A display as the host sees it. */
export interface Monitor {
  /** The system's name for it, when it has one. */
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  /** The part not covered by task bars and docks. */
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}
