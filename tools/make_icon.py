#!/usr/bin/env python3
"""Draws the programs' icons and writes them as .ico files. Only the standard library is used;
the output is the same on every run.

    make_icon.py discpanel resources/discpanel.ico
        discpanel's icon: a blue disc, at 48, 32 and 16 pixels in 4, 8 and 24 bits per pixel
        (the 4- and 8-bit images on fixed palettes), with a transparency mask.
    make_icon.py discpop trayeject/discpop.ico
        discpop's icon (resource 103): a silver disc with a dark-blue eject sign over its
        middle, at 16, 32 and 48 pixels in 8-bit colour (a fixed palette and a transparency
        mask) and in 32-bit colour with alpha, and at 256 pixels in 32-bit colour stored as
        PNG, as Windows expects for that size.
    make_icon.py --png SIZE discpanel|discpop OUT.png
        the same picture at SIZE pixels as a PNG with alpha, for the freedesktop icon theme
        (hicolor) of the Linux package.
"""
import math
import struct
import sys
import zlib

# ---- discpanel's disc: one sample per pixel, each pixel covered or not ----------------------

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
         (0, 255, 255), (255, 255, 255)]
CUBE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PANEL256 = CUBE + [(v, v, v) for v in range(8, 248, 6)][:40]


def blue_disc(size, x, y):
    """RGB of the pixel and whether the disc covers it."""
    c = (size - 1) / 2
    dx, dy = x - c, y - c
    d = math.hypot(dx, dy)
    outer, hub = size / 2 - 0.5, size * 0.14
    if d > outer or d < hub * 0.55:
        return (0, 0, 0), False
    if d > outer - max(1.0, size / 32) or d < hub * 0.55 + max(1.0, size / 32):
        return (40, 50, 80), True          # rim and the hole's edge
    if d < hub:
        return (200, 205, 215), True        # clear hub
    angle = math.atan2(dy, dx)
    sheen = 0.5 + 0.5 * math.cos(2 * angle - 0.8)
    base = (40, 90, 200)
    light = (190, 225, 255)
    rgb = tuple(int(b + (l - b) * sheen) for b, l in zip(base, light))
    if abs(d - (hub + 1.5)) < max(0.6, size / 48):
        rgb = (30, 60, 140)                 # ring around the hub
    return rgb, True


def render_blue_disc(size):
    """Rows of (r, g, b, a) bytes, top row first: a is 255 where the disc is, else 0."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            rgb, covered = blue_disc(size, x, y)
            row.append((*rgb, 255 if covered else 0))
        rows.append(row)
    return rows


# ---- discpop's disc with the eject sign: anti-aliased by supersampling -------------------------

SUPERSAMPLE = 4
POP256 = CUBE + [(round(i * 255 / 39),) * 3 for i in range(40)]


def eject_disc_sample(x, y):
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


def render_eject_disc(size):
    """Rows of (r, g, b, a) bytes, top row first."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = eject_disc_sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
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


# ---- the image formats of an .ico file ------------------------------------------------------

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


def dib(rows, bits, colours=()):
    """One icon image as a DIB: BITMAPINFOHEADER (its height counts the colour image and the
    mask), the colour table, the colour image and the mask, rows bottom-up. Pixels with alpha
    below 128 are see-through in the mask; 32-bit images keep their alpha, and the mask marks
    only what is fully transparent."""
    size = len(rows)
    see_through = (lambda px: px[3] == 0) if bits == 32 else (lambda px: px[3] < 128)
    cache = {}

    def index(px):
        if see_through(px):
            return 0
        if px[:3] not in cache:
            cache[px[:3]] = nearest(colours, px[:3])
        return cache[px[:3]]

    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bits == 32:
            for r, g, b, a in row:
                line += bytes((b, g, r, a))
        elif bits == 24:
            for r, g, b, _ in row:
                line += bytes((b, g, r))
        elif bits == 8:
            line += bytes(index(px) for px in row)
        else:  # 4 bits: two pixels a byte, the first in the high half
            for x in range(0, size, 2):
                line.append(index(row[x]) << 4 | (index(row[x + 1]) if x + 1 < size else 0))
        line += b"\0" * (-len(line) % 4)
        pixels += line
    mask = and_mask(rows, see_through)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(pixels) + len(mask), 0, 0,
                         len(colours), 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    return header + table + bytes(pixels) + mask


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    """The .ico file of (size, bits, image bytes), in that order."""
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 16 if bits == 4 else 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    return bytes(out)


# ---- the icons --------------------------------------------------------------------------------

def discpanel():
    pictures = {size: render_blue_disc(size) for size in (48, 32, 16)}
    return [(size, bits, dib(pictures[size], bits, {4: VGA16, 8: PANEL256}.get(bits, ())))
            for size in (48, 32, 16) for bits in (4, 8, 24)]


def discpop():
    pictures = {size: render_eject_disc(size) for size in (16, 32, 48, 256)}
    return ([(size, 8, dib(pictures[size], 8, POP256)) for size in (16, 32, 48)]
            + [(size, 32, dib(pictures[size], 32)) for size in (16, 32, 48)]
            + [(256, 32, png(pictures[256]))])


ICONS = {"discpanel": discpanel, "discpop": discpop}
PICTURES = {"discpanel": render_blue_disc, "discpop": render_eject_disc}

if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--png" and sys.argv[2].isdigit() and sys.argv[3] in PICTURES:
        with open(sys.argv[4], "wb") as f:
            f.write(png(PICTURES[sys.argv[3]](int(sys.argv[2]))))
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[1] not in ICONS:
        sys.exit(__doc__)
    with open(sys.argv[2], "wb") as f:
        f.write(ico(ICONS[sys.argv[1]]()))
