#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the Quillbox product icon and writes it as a Windows .ico.

The icon group holds six 32-bit images, 32, 16, 24, 48, 64 and 256 pixels square, in that
order: the small ones as uncompressed DIBs (with their AND mask), the 256-pixel one as PNG.
Usage: make_app_icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

SIZES = (32, 16, 24, 48, 64, 256)
SUPERSAMPLE = 4

TOP = (0x3B, 0x6E, 0xC4)     # background gradient, top
BOTTOM = (0x1F, 0x3F, 0x7A)  # background gradient, bottom
INK = (0xFF, 0xFF, 0xFF)


def coverage(u, v):
    """Returns (background, ink) coverage of the point (u, v) in the unit square."""
    # Rounded square background.
    r = 0.18
    dx = max(abs(u - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(v - 0.5) - (0.5 - r), 0.0)
    inside = dx * dx + dy * dy <= r * r
    if not inside:
        return 0.0, 0.0
    # A "Q": a ring and a diagonal tail towards the lower right.
    d = math.hypot(u - 0.47, v - 0.46)
    ring = 0.20 <= d <= 0.31
    tx, ty = u - 0.62, v - 0.62
    along = (tx + ty) / math.sqrt(2)
    across = abs(tx - ty) / math.sqrt(2)
    tail = -0.02 <= along <= 0.22 and across <= 0.055
    return 1.0, 1.0 if (ring or tail) else 0.0


def render(size):
    """RGBA rows, top to bottom."""
    rows = []
    n = SUPERSAMPLE
    for y in range(size):
        row = bytearray()
        for x in range(size):
            bg = ink = 0.0
            for sy in range(n):
                for sx in range(n):
                    b, i = coverage((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    bg += b
                    ink += i
            bg /= n * n
            ink /= n * n
            t = y / max(size - 1, 1)
            base = [TOP[c] + (BOTTOM[c] - TOP[c]) * t for c in range(3)]
            if bg == 0:
                row += bytes(4)
                continue
            # Ink over the gradient, then the whole over transparency (straight alpha).
            colour = [base[c] * (1 - ink / bg) + INK[c] * (ink / bg) for c in range(3)]
            row += bytes(int(round(c)) for c in colour) + bytes([int(round(bg * 255))])
        rows.append(bytes(row))
    return rows


def dib(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for x in range(size):
            r, g, b, a = row[4 * x : 4 * x + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_app_icon.py OUTPUT.ico")
    images = []
    for size in SIZES:
        rows = render(size)
        images.append(png(size, rows) if size >= 256 else dib(size, rows))
    out = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for size, data in zip(SIZES, images):
        edge = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
