#!/usr/bin/env python3
"""Draws the program's icon (a grey lock on silver, as the Linux window's)
from its shapes at each size and writes it as a Windows .ico file or as one
PNG image.

Usage: make-icon.py <output.ico>          16, 24, 32, 48, 64 and 256 pixels
       make-icon.py --png SIZE <out.png>  one size

The lock is drawn on a grid of 16 units. At each size every edge of its
rectangles is moved to the nearest whole pixel before anything is filled, so
each image is sharp: no pixel is part lock and part background, and the 256
pixel image is drawn anew rather than stretched from a small one.
"""
import struct
import sys
import zlib

SILVER = (0xC0, 0xC0, 0xC0, 0xFF)
GREY = (0x80, 0x80, 0x80, 0xFF)

# Rectangles (left, top, right, bottom) on the 16-unit grid, right and bottom
# exclusive. The hole is cut out of the body.
SHACKLE = ((4, 1, 12, 3), (4, 1, 6, 7), (10, 1, 12, 7))
BODY = (2, 7, 14, 15)
HOLE = (7, 9, 9, 13)

ICO_SIZES = (16, 24, 32, 48, 64, 256)


def fit(rect, size):
    """The rectangle in whole pixels of a size x size image."""
    return tuple(round(edge * size / 16) for edge in rect)


def inside(rect, x, y):
    left, top, right, bottom = rect
    return left <= x < right and top <= y < bottom


def lock_image(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    shackle = [fit(r, size) for r in SHACKLE]
    body = fit(BODY, size)
    hole = fit(HOLE, size)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            lock = any(inside(r, x, y) for r in shackle) or (inside(body, x, y) and not inside(hole, x, y))
            row.append(GREY if lock else SILVER)
        rows.append(row)
    return rows


def png(size):
    """The image as a PNG file (8-bit RGBA, no interlace)."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = bytearray()
    for row in lock_image(size):
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def bitmap(size):
    """One icon image: a BITMAPINFOHEADER, bottom-up BGRA rows, an empty AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for row in reversed(lock_image(size)):
        for r, g, b, a in row:
            rows += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    return header + bytes(rows) + bytes(mask_row * size)


def ico():
    """The .ico file: small images as bitmaps, the 256-pixel one as PNG, as
    Windows expects for large views."""
    images = [png(s) if s >= 256 else bitmap(s) for s in ICO_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(ICO_SIZES, images):
        side = 0 if size >= 256 else size  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return out


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--png" and args[1].isdigit() and int(args[1]) > 0:
        data, path = png(int(args[1])), args[2]
    elif len(args) == 1 and not args[0].startswith("-"):
        data, path = ico(), args[0]
    else:
        sys.exit(__doc__)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
