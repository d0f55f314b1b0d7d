#!/usr/bin/env python3
"""Draws the program's icon (a grey lock on silver, as the Linux window's)
at 16, 32 and 48 pixels and writes it as a Windows .ico file.

Usage: make-icon.py <output.ico>
"""
import struct
import sys

SILVER = (0xC0, 0xC0, 0xC0, 0xFF)
GREY = (0x80, 0x80, 0x80, 0xFF)


def lock_pixel(x, y, size):
    """The colour at (x, y) of a size x size lock, drawn on a 16-unit grid."""
    u = 16.0 / size
    gx, gy = (x + 0.5) * u, (y + 0.5) * u
    shackle = 1 <= gy < 7 and (4 <= gx < 6 or 10 <= gx < 12 or (1 <= gy < 3 and 4 <= gx < 12))
    body = 7 <= gy < 15 and 2 <= gx < 14
    hole = body and 9 <= gy < 13 and 7 <= gx < 9
    return GREY if (shackle or body) and not hole else SILVER


def bitmap(size):
    """One icon image: a BITMAPINFOHEADER, bottom-up BGRA rows, an empty AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = lock_pixel(x, y, size)
            rows += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    return header + bytes(rows) + bytes(mask_row * size)


def main():
    sizes = (16, 32, 48)
    images = [bitmap(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
