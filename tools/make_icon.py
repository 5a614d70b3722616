#!/usr/bin/env python3
"""Draws the programs' icons and writes them as .ico files (no image library needed).

    make_icon.py discpanel OUT.ico   # a disc: 16, 32 and 48 px at 4, 8 and 24 bits per pixel
"""
import math
import struct
import sys

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
         (0, 255, 255), (255, 255, 255)]
CUBE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE256 = CUBE + [(v, v, v) for v in range(8, 248, 6)][:40]


def disc(size, x, y):
    """The disc drawing: RGB and whether the pixel is covered."""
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


def nearest(palette, rgb):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], rgb)))


def dib(size, bpp, draw):
    """One icon image: BITMAPINFOHEADER, palette, XOR bitmap, AND mask (rows bottom-up)."""
    palette = {4: VGA16, 8: PALETTE256}.get(bpp, [])
    pixels = [[draw(size, x, y) for x in range(size)] for y in range(size)]
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0, 0, 0, 0, len(palette), 0)
    pal = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in palette)
    xor = b''
    for y in reversed(range(size)):
        row = bytearray()
        if bpp == 24:
            for rgb, _ in pixels[y]:
                row += bytes((rgb[2], rgb[1], rgb[0]))
        else:
            idx = [nearest(palette, rgb) if covered else 0 for rgb, covered in pixels[y]]
            if bpp == 8:
                row += bytes(idx)
            else:
                for i in range(0, size, 2):
                    row.append(idx[i] << 4 | (idx[i + 1] if i + 1 < size else 0))
        row += b'\0' * (-len(row) % 4)
        xor += bytes(row)
    mask = b''
    for y in reversed(range(size)):
        bits = bytearray((size + 31) // 32 * 4)
        for x in range(size):
            if not pixels[y][x][1]:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pal + xor + mask


def write_ico(path, images):
    entries, data = b'', b''
    offset = 6 + 16 * len(images)
    for size, bpp, blob in images:
        colours = 16 if bpp == 4 else 0
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, colours, 0, 1, bpp, len(blob), offset + len(data))
        data += blob
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, len(images)) + entries + data)


DRAWINGS = {'discpanel': (disc, [48, 32, 16], [4, 8, 24])}

if __name__ == '__main__':
    name, out = sys.argv[1], sys.argv[2]
    draw, sizes, depths = DRAWINGS[name]
    write_ico(out, [(s, b, dib(s, b, draw)) for s in sizes for b in depths])
