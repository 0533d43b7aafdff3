#!/usr/bin/env python3
"""Draws the move-direction arrows of the Trekla path editor and the pieces of
the proximity flags from shape descriptions, and writes them as 16-colour
icon sources for tools/iconconv (into src/graphics/icons, committed beside
the other icons).

    python3 tools/treklaicons/treklaicons.py src/graphics/icons [--sheet out.png]

- TreklaOffsetArrow_5 ... TreklaOffsetArrow_360: an arrow pointing the way a
  path is being moved, one every 5 degrees (360 is straight up, north on a
  north-up chart; the angle grows clockwise), 29 x 29 pixels, orange with a
  black rim so that it reads on water, land and the path's own colours.
- PBox_R (32 x 59): the pole of a proximity flag at its left with the start of
  the cloth to its right, the cloth filling the top 37 rows; PBox_L its mirror.
- PBox_Middle (5 x 37): one slice of cloth, repeated under the distance text.
- PBox_End_R (13 x 37): the cloth's closing end, cut in a swallowtail,
  PBox_End_L its mirror.

The flag's text is drawn over the cloth by the chart (in colour-table entry
32, black; 40 with the night palette), so the cloth is white with a black
hem.

Colours of the .txt icons are icon palette indices: 0 black, 4 white,
6 orange, 2 grey.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "navicons"))
import navicons  # noqa: E402  (the writer, the PNG and sheet helpers)

ARROW_SIDE = 29
FLAG_H, FLAG_W, CLOTH_H, END_W, MIDDLE_W = 59, 32, 37, 13, 5


def inside(poly, x, y):
    hit = False
    for i in range(len(poly)):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % len(poly)]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def arrow(degrees, side=ARROW_SIDE):
    """An arrow turned clockwise from straight up by degrees, on a square of
    side pixels, its middle the square's middle."""
    c = (side - 1) / 2.0
    # Pointing up: the head from -13 to -3, the shaft 6 wide down to 12.
    up = [(0.0, -13.0), (8.0, -2.5), (3.0, -2.5), (3.0, 12.0), (-3.0, 12.0), (-3.0, -2.5), (-8.0, -2.5)]
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    poly = [(x * ca - y * sa, x * sa + y * ca) for x, y in up]
    rows = []
    for row in range(side):
        line = ""
        for col in range(side):
            fill = rim = 0
            for sy in (-1 / 3, 0, 1 / 3):
                for sx in (-1 / 3, 0, 1 / 3):
                    x, y = col + sx - c, row + sy - c
                    if inside(poly, x, y):
                        fill += 1
                    elif any(inside(poly, x + dx, y + dy)
                             for dx, dy in ((1.1, 0), (-1.1, 0), (0, 1.1), (0, -1.1))):
                        rim += 1
            line += "6" if fill >= 5 else ("0" if fill + rim >= 3 else ".")
        rows.append(line)
    return rows


def pbox_r():
    """The pole (2 black columns, the full height) and the first 30 columns of
    cloth in the top 37 rows: a black hem above and below, white inside."""
    rows = []
    for r in range(FLAG_H):
        line = "00"
        for _ in range(2, FLAG_W):
            if r < CLOTH_H:
                line += "0" if r in (0, CLOTH_H - 1) else "4"
            else:
                line += "."
        rows.append(line)
    # The pole's foot: a small black knob on the waypoint.
    rows[FLAG_H - 1] = "000" + rows[FLAG_H - 1][3:]
    return rows


def middle():
    return ["0" * MIDDLE_W if r in (0, CLOTH_H - 1) else "4" * MIDDLE_W for r in range(CLOTH_H)]


def end_r():
    """The cloth's end: the hem carries on, then a swallowtail notch to the
    middle of the cloth's height, edged in black."""
    rows = []
    mid = (CLOTH_H - 1) / 2.0
    for r in range(CLOTH_H):
        # How far the cloth reaches at this row: END_W at the hems, less towards the notch.
        reach = END_W - int(round((mid - abs(r - mid)) / mid * 8))
        line = ""
        for c in range(END_W):
            if c >= reach:
                line += "."
            elif r in (0, CLOTH_H - 1) or c == reach - 1 or c == reach - 2 and r not in (0, CLOTH_H - 1):
                line += "0"
            else:
                line += "4"
        rows.append(line)
    return rows


def mirror(rows):
    return [r[::-1] for r in rows]


def flag_picture(text_width):
    """A flag pointing right as the chart puts it together (for the sheet):
    the box, ceil((text width - 15) / 5) middle pieces, the end."""
    n = max(0, -(-(text_width - 15) // MIDDLE_W))
    width = FLAG_W - 1 + n * MIDDLE_W + END_W
    canvas = [["."] * width for _ in range(FLAG_H)]

    def put(rows, x, top):
        for r, line in enumerate(rows):
            for c, ch in enumerate(line):
                if ch != ".":
                    canvas[top + r][x + c] = ch
    put(pbox_r(), 0, 0)
    for i in range(n):
        put(middle(), FLAG_W - 1 + i * MIDDLE_W, 0)
    put(end_r(), FLAG_W - 1 + n * MIDDLE_W, 0)
    # A grey band where the text goes.
    for r in range(13, 24):
        for c in range(FLAG_W - 9, FLAG_W - 9 + text_width):
            canvas[CLOTH_H - 1 - r][c] = "2"
    return ["".join(r) for r in canvas]


def sheet(path, pics, zoom=3, width=1400):
    """The pictures side by side on chart-blue water, three times their size,
    wrapping into rows."""
    placed, x, y, row_h = [], 4, 4, 0
    for pic in pics:
        w, h = len(pic[0]) * zoom, len(pic) * zoom
        if x + w + 4 > width:
            x, y, row_h = 4, y + row_h + 8, 0
        placed.append((x, y, pic))
        x, row_h = x + w + 8, max(row_h, h)
    height = y + row_h + 4
    px = [(150, 200, 235)] * (width * height)
    for gx, gy, pic in placed:
        for r, line in enumerate(pic):
            for c, colour in enumerate(line):
                if colour is None:
                    continue
                for yy in range(zoom):
                    for xx in range(zoom):
                        px[(gy + r * zoom + yy) * width + gx + c * zoom + xx] = colour
    navicons.png(path, width, height, px)


def pictures():
    out = []
    for d in range(5, 361, 5):
        out.append(("TreklaOffsetArrow_%d" % d, arrow(d % 360),
                    "Trekla move or copy direction %d degrees (clockwise from up)." % d))
    out.append(("PBox_R", pbox_r(), "Proximity flag pointing right: pole and cloth start."))
    out.append(("PBox_L", mirror(pbox_r()), "Proximity flag pointing left: pole and cloth start."))
    out.append(("PBox_Middle", middle(), "Proximity flag: a slice of cloth under the text."))
    out.append(("PBox_End_R", end_r(), "Proximity flag pointing right: the cloth's end."))
    out.append(("PBox_End_L", mirror(end_r()), "Proximity flag pointing left: the cloth's end."))
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    made = pictures()
    for name, rows, what in made:
        navicons.write(folder, name, [what, "Generated by tools/treklaicons/treklaicons.py."], rows)
    if len(sys.argv) == 4 and sys.argv[2] == "--sheet":
        sheet(sys.argv[3], [navicons.as_colours(rows) for _, rows, _ in made] +
              [navicons.as_colours(flag_picture(38))])  # "0.19sm" is about 38 pixels wide


if __name__ == "__main__":
    main()
