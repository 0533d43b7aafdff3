#!/usr/bin/env python3
"""Draws the point-of-sale lake chart picture: an 800 x 600 PNG of 8-bit
RGB colours (the only layout the unit's picture reader takes) showing a made-up lake with its depth bands, contour lines,
an island and a launch ramp. Run it to remake poslake.png beside it; the
build embeds that file in the program."""
import math
import os
import struct
import zlib

W, H = 800, 600

PALETTE = [
    (222, 214, 170),  # 0 land
    (120, 170, 90),   # 1 shore grass
    (190, 225, 245),  # 2 shallow water
    (150, 200, 235),  # 3
    (110, 170, 220),  # 4
    (75, 140, 205),   # 5
    (45, 110, 185),   # 6 deepest water
    (30, 60, 110),    # 7 contour line
    (200, 40, 40),    # 8 ramp marker
    (255, 255, 255),  # 9 marker outline
]


def shore_radius(angle):
    """Distance from the lake's centre to its shore in the given direction."""
    return (230 + 38 * math.sin(3 * angle + 0.4) + 22 * math.cos(5 * angle - 1.1)
            + 12 * math.sin(9 * angle + 2.0))


def depth_fraction(x, y):
    """0 on the shore, rising towards the middle; negative on land."""
    cx, cy = 400, 300
    dx, dy = (x - cx) / 1.25, (y - cy)
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    f = 1.0 - r / shore_radius(a)
    # an island north-east of the middle
    ix, iy = x - 505, y - 215
    ri = math.hypot(ix / 1.4, iy)
    if ri < 34:
        return -1.0
    f = min(f, (ri - 34) / 120)
    return f


def pixel(x, y):
    f = depth_fraction(x, y)
    if f < 0:
        return 1 if f > -0.04 else 0
    band = min(4, int(f * 9))
    # contour lines where the depth crosses a band edge
    if int(depth_fraction(x + 1, y) * 9) != int(f * 9) or int(depth_fraction(x, y + 1) * 9) != int(f * 9):
        if f * 9 < 5:
            return 7
    return 2 + band


def ramp(rows):
    """A launch ramp marker on the west shore."""
    mx, my = 138, 322
    for y in range(my - 9, my + 10):
        for x in range(mx - 9, mx + 10):
            d = math.hypot(x - mx, y - my)
            if d <= 7:
                rows[y][x] = 8
            elif d <= 9:
                rows[y][x] = 9


def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    rows = [[pixel(x, y) for x in range(W)] for y in range(H)]
    ramp(rows)
    # Each row is stored with the Up filter: flat water and land then
    # compress to almost nothing.
    rgb = [b"".join(bytes(PALETTE[i]) for i in r) for r in rows]
    raw = b""
    prior = bytes(W * 3)
    for r in rgb:
        raw += b"\x02" + bytes((a - b) & 0xFF for a, b in zip(r, prior))
        prior = r
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "poslake.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
