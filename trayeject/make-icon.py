#!/usr/bin/env python3
"""Draws discpop's icon (resource 103) and writes it as an .ico file.

The picture is a silver disc with a dark-blue eject sign over its middle. It is drawn at
16, 32 and 48 pixels in 8-bit colour (a fixed palette and a transparency mask) and in 32-bit
colour with alpha, and at 256 pixels in 32-bit colour stored as PNG, as Windows expects for
that size. Only the standard library is used; the output is the same on every run.

Usage: make-icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

SUPERSAMPLE = 4


def disc_sample(x, y):
    """Colour (r, g, b, a) in 0..1 of one point of the picture; x and y run from 0 to 1."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    colour = None
    if r <= 0.47:
        if r >= 0.445:                      # rim
            colour = (0.32, 0.36, 0.42)
        elif r <= 0.075:                    # centre hole: see-through
            colour = None
        elif r <= 0.14:                     # clamping ring
            colour = (0.80, 0.83, 0.87)
        else:                               # data area: silver, two light wedges of sheen
            angle = math.degrees(math.atan2(dy, dx)) % 180
            colour = (0.86, 0.91, 0.97) if 20 <= angle <= 70 else (0.72, 0.76, 0.83)
    # The eject sign: a triangle over a bar, centred.
    if 0.20 <= y <= 0.54:
        half = 0.28 * (y - 0.20) / 0.34
        if abs(dx) <= half:
            colour = (0.09, 0.27, 0.55)
    if 0.62 <= y <= 0.76 and abs(dx) <= 0.28:
        colour = (0.09, 0.27, 0.55)
    return (0.0, 0.0, 0.0, 0.0) if colour is None else (*colour, 1.0)


def render(size):
    """Rows of (r, g, b, a) bytes, top row first, anti-aliased by supersampling."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = disc_sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(255 * c / acc[3]) for c in acc[:3]) + (round(255 * a),))
        rows.append(row)
    return rows


def palette():
    """256 colours: the 6x6x6 cube, then a ramp of 40 greys."""
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    colours += [(round(i * 255 / 39),) * 3 for i in range(40)]
    return colours


def nearest(colours, rgb):
    return min(range(len(colours)), key=lambda i: sum((p - q) ** 2 for p, q in zip(colours[i], rgb)))


def and_mask(rows, transparent):
    """The 1-bit mask, bottom row first, each row padded to 4 bytes; 1 is see-through."""
    size = len(rows)
    stride = (size + 31) // 32 * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if transparent(px):
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def dib_header(size, bits, colours_used, image_bytes):
    # BITMAPINFOHEADER; the height counts the colour image and the mask.
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, image_bytes, 0, 0, colours_used, 0)


def bmp32(rows):
    size = len(rows)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask = and_mask(rows, lambda px: px[3] == 0)
    return dib_header(size, 32, 0, len(pixels) + len(mask)) + bytes(pixels) + mask


def bmp8(rows, colours):
    size = len(rows)
    stride = (size + 3) // 4 * 4
    cache = {}
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            if a >= 128:
                key = (r, g, b)
                if key not in cache:
                    cache[key] = nearest(colours, key)
                line[x] = cache[key]
        pixels += line
    mask = and_mask(rows, lambda px: px[3] < 128)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    return dib_header(size, 8, 256, len(pixels) + len(mask)) + table + bytes(pixels) + mask


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    colours = palette()
    pictures = {size: render(size) for size in (16, 32, 48, 256)}
    images = []  # (size, bits, bytes)
    for size in (16, 32, 48):
        images.append((size, 8, bmp8(pictures[size], colours)))
    for size in (16, 32, 48):
        images.append((size, 32, bmp32(pictures[size])))
    images.append((256, 32, png(pictures[256])))

    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
