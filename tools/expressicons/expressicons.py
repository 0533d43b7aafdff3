#!/usr/bin/env python3
"""Draws the express and floating menu icons that are made from other icons
or from shape descriptions, and writes them as 16-colour icon sources for
tools/iconconv (into src/graphics/icons, committed beside the other icons).

    python3 tools/expressicons/expressicons.py src/graphics/icons [--sheet out.png]

- MOB_cancel_icon (32 x 32): "Cancel MOB Navigation": the man-overboard mark
  (waypoint icon 30, MOB_icon, its letters twice their size) struck through.
- RemoveTarg_icon (32 x 32): "Remove Target": the target rings round a
  waypoint, struck through.
- RemoveGrid_icon (32 x 32): "Remove Grid": the trolling grid round a
  waypoint, struck through.
- followTheContour1_icon, followTheContour2_icon (48 x 32): the rows
  "Navigate to Start" and "Navigate to End" of the "Follow the Contour" menu,
  which show their icon alone: the contour the motor is to follow, an arrow
  along it and the flag of the path's start (green) or end (chequered),
  the flags of treklaStart_icon and treklaEnd_icon.
- ContourOffset_icon (32 x 32): "Contour Offset": the contour and, beside
  it, the line followed at the offset, a double arrow between them.

The strike is the one of clear_icon: a red band two pixels wide from the
lower left to the upper right, white beside it where it crosses the
picture, so that it reads on the menu's row.

Colours are icon palette indices: 0 black, 4 white, 5 red, A green,
C blue, D light blue.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "navicons"))
import navicons  # noqa: E402  (the icon reader, the writer, the PNG and sheet helpers)


def blank(w, h):
    return [["."] * w for _ in range(h)]


def put(c, x, y, v):
    if 0 <= y < len(c) and 0 <= x < len(c[0]):
        c[y][x] = v


def strike(c, x0=4, y0=28, x1=27, y1=5):
    n = max(abs(x1 - x0), abs(y1 - y0))
    band = set()
    for i in range(n + 1):
        x = round(x0 + (x1 - x0) * i / n)
        y = round(y0 + (y1 - y0) * i / n)
        band.update({(x, y), (x + 1, y)})
    for x, y in band:
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            p = (x + dx, y + dy)
            if p not in band and 0 <= p[1] < len(c) and 0 <= p[0] < len(c[0]) and c[p[1]][p[0]] != ".":
                c[p[1]][p[0]] = "4"
    for x, y in band:
        put(c, x, y, "5")


def ring(c, cx, cy, r, v, width=1.0):
    for y in range(len(c)):
        for x in range(len(c[0])):
            if abs(math.hypot(x - cx, y - cy) - r) < width / 2:
                c[y][x] = v


def paste(c, rows, ox, oy):
    for r, line in enumerate(rows):
        for k, ch in enumerate(line):
            if ch != ".":
                put(c, ox + k, oy + r, ch)


def rows_of(c):
    return ["".join(r) for r in c]


def mob_cancel(folder):
    mob = navicons.read_icon(folder, "MOB_icon")
    c = blank(32, 32)
    # The red mark 28 x 16 with its black rim, rounded at the corners.
    for y in range(8, 24):
        for x in range(2, 30):
            edge = y in (8, 23) or x in (2, 29)
            corner = (y in (8, 23)) and (x in (2, 29))
            if not corner:
                c[y][x] = "0" if edge else "5"
    # The letters of MOB_icon (its rows 6 to 10, columns 2 to 14) twice their size.
    for r in range(5):
        for k in range(13):
            if mob[6 + r][2 + k] == "4":
                for dy in (0, 1):
                    for dx in (0, 1):
                        put(c, 3 + 2 * k + dx, 11 + 2 * r + dy, "4")
    strike(c)
    return rows_of(c)


def remove_target():
    c = blank(32, 32)
    ring(c, 15.5, 15.5, 13.0, "0", 1.2)
    ring(c, 15.5, 15.5, 8.5, "0", 1.2)
    ring(c, 15.5, 15.5, 4.0, "0", 1.2)
    for y in range(14, 18):
        for x in range(14, 18):
            c[y][x] = "5"
    strike(c)
    return rows_of(c)


def remove_grid():
    c = blank(32, 32)
    for v in (4, 11, 20, 27):
        for t in range(4, 28):
            put(c, v, t, "C")
            put(c, t, v, "C")
    for y in range(14, 18):
        for x in range(14, 18):
            c[y][x] = "5"
    strike(c)
    return rows_of(c)


def contour(c, x0, x1, base, v="C", amplitude=3.0):
    """A wavy line two pixels thick from x0 to x1 about row base."""
    for x in range(x0, x1 + 1):
        y = round(base + amplitude * math.sin((x - x0) / 4.5))
        put(c, x, y, v)
        put(c, x, y + 1, v)


def arrow(c, x, y, right):
    """An arrow head of black pixels pointing right (or left) with its tip at (x, y)."""
    step = -1 if right else 1
    for i in range(5):
        for j in range(-i, i + 1):
            put(c, x + step * i, y + j, "0")


def follow_contour(folder, end):
    c = blank(48, 32)
    contour(c, 2, 45, 24)
    if end:
        paste(c, navicons.read_icon(folder, "treklaEnd_icon"), 25, 4)
        arrow(c, 24, 14, True)
        for x in range(12, 20):
            put(c, x, 14, "0")
    else:
        paste(c, navicons.read_icon(folder, "treklaStart_icon"), 0, 4)
        arrow(c, 22, 14, False)
        for x in range(27, 35):
            put(c, x, 14, "0")
    return rows_of(c)


def contour_offset():
    c = blank(32, 32)
    contour(c, 2, 29, 8)
    contour(c, 2, 29, 21, "D")
    # The double arrow between the two lines.
    for y in range(12, 19):
        put(c, 15, y, "0")
        put(c, 16, y, "0")
    for i in range(3):
        for j in range(-i, i + 2):
            put(c, 15 + j, 11 + i, "0")
            put(c, 15 + j, 19 - i, "0")
    return rows_of(c)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    made = [
        ("MOB_cancel_icon", mob_cancel(folder),
         "Man-overboard express menu: cancel the MOB navigation (the MOB mark struck through)."),
        ("RemoveTarg_icon", remove_target(),
         "Navigation express menu: remove the target rings of a waypoint (the rings struck through)."),
        ("RemoveGrid_icon", remove_grid(),
         "Navigation express menu: remove the grid round a waypoint (the grid struck through)."),
        ("followTheContour1_icon", follow_contour(folder, False),
         "Follow the Contour menu: navigate to the start of the contour (shown alone, no title)."),
        ("followTheContour2_icon", follow_contour(folder, True),
         "Follow the Contour menu: navigate to the end of the contour (shown alone, no title)."),
        ("ContourOffset_icon", contour_offset(),
         "Follow the Contour menu: the offset from the contour (the line followed beside it)."),
    ]
    for name, rows, what in made:
        navicons.write(folder, name, [what, "Generated by tools/expressicons/expressicons.py."], rows)
    if len(sys.argv) == 4 and sys.argv[2] == "--sheet":
        navicons.sheet(sys.argv[3], [navicons.as_colours(rows) for _, rows, _ in made], zoom=6)


if __name__ == "__main__":
    main()
