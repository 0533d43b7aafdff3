#!/usr/bin/env python3
"""Draws the AIS target icons of the navigation views from one outline per
vessel class and writes them as 16-colour icon sources for tools/iconconv
(into src/graphics/icons, committed beside the other icons).

    python3 tools/aisicons/aisicons.py src/graphics/icons [--sheet out.png]

- <class>_boat_<deg>, <class>_boat_grey<deg>, <class>_boat_red<deg>: the
  2D chart and radar symbol of a vessel of each of the eight classes (dredge,
  cargo, passenger, tug, law, tow, sail, unknown) in its three states
  (normal, lost: grey, collision danger: red), turned 0, 10 ... 80 degrees
  clockwise; the overlay turns those by quarter turns for the other courses.
  34 x 33 pixels, the vessel's pivot on column 16, row 16.
- <class>_boat_birds_eye, _grey, _red: the same vessel bow away from the
  viewer, squeezed as seen from behind and above, standing on a pin whose
  foot is the bottom row's middle: the perspective views. 34 x 41 pixels.
- AIS_circle (8 x 7): the end of a target's course line.
- red_x_icon (14 x 17): where a vessel will be at the closest approach.

Each class has its own outline and its own fill in the normal state, so
that two classes stay apart in grey and red too. Outlines are in units of
the half length, bow up, x to starboard, y down; a class may add white
marks (superstructure, sail, band) drawn inside the hull.

Colours are icon palette indices: 0 black, 1 dark grey, 2 grey, 3 light
grey, 4 white, 5 red, 6 orange, 7 amber, 8 pale yellow, A green, B navy,
D blue, E light blue.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "iconlib"))
from iconlib import inside, png, write  # noqa: E402

PALETTE = {0: (0, 0, 0), 1: (66, 73, 82), 2: (140, 146, 165), 3: (181, 182, 165), 4: (255, 255, 255),
           5: (255, 0, 0), 6: (255, 146, 0), 7: (255, 219, 0), 8: (255, 255, 82), 9: (0, 109, 0),
           10: (0, 255, 0), 11: (0, 0, 82), 12: (33, 73, 165), 13: (0, 109, 255), 14: (107, 146, 255),
           15: (140, 219, 255)}

# class: (hull outline, marks inside it, normal fill[, mark colour when not
# the state's white])
CLASSES = {
    # a working hull with a forward boom and a bucket ahead of the bow
    "dredge": ([(-0.12, -1.0), (0.12, -1.0), (0.12, -0.78), (0.36, -0.6), (0.36, 0.9), (-0.36, 0.9),
                (-0.36, -0.6), (-0.12, -0.78)],
               [[(-0.2, 0.15), (0.2, 0.15), (0.2, 0.55), (-0.2, 0.55)]], 7),
    # a long straight-sided hull with a pointed bow, the bridge at the stern
    "cargo": ([(0.0, -1.0), (0.34, -0.6), (0.34, 0.95), (-0.34, 0.95), (-0.34, -0.6)],
              [[(-0.22, 0.5), (0.22, 0.5), (0.22, 0.78), (-0.22, 0.78)]], 10),
    # a rounded hull with a long white deckhouse
    "passenger": ([(0.0, -1.0), (0.22, -0.85), (0.38, -0.5), (0.42, 0.0), (0.4, 0.75), (0.28, 0.95),
                   (-0.28, 0.95), (-0.4, 0.75), (-0.42, 0.0), (-0.38, -0.5), (-0.22, -0.85)],
                  [[(-0.2, -0.45), (0.2, -0.45), (0.2, 0.7), (-0.2, 0.7)]], 13),
    # short and broad with a blunt bow
    "tug": ([(-0.2, -0.7), (0.2, -0.7), (0.45, -0.45), (0.5, 0.1), (0.42, 0.7), (-0.42, 0.7), (-0.5, 0.1),
             (-0.45, -0.45)],
            [[(-0.18, -0.3), (0.18, -0.3), (0.18, 0.05), (-0.18, 0.05)]], 6),
    # a slim fast hull with a white band across
    "law": ([(0.0, -1.0), (0.18, -0.7), (0.3, -0.2), (0.3, 0.95), (-0.3, 0.95), (-0.3, -0.2), (-0.18, -0.7)],
            [[(-0.3, 0.05), (0.3, 0.05), (0.3, 0.3), (-0.3, 0.3)]], 11),
    # a hull towing a barge astern on a short line
    "tow": ([(0.0, -1.0), (0.3, -0.75), (0.3, -0.05), (0.06, -0.05), (0.06, 0.3), (0.3, 0.3), (0.3, 0.95),
             (-0.3, 0.95), (-0.3, 0.3), (-0.06, 0.3), (-0.06, -0.05), (-0.3, -0.05), (-0.3, -0.75)],
            [], 14),
    # a narrow hull with a white sail
    "sail": ([(0.0, -1.0), (0.2, -0.6), (0.26, 0.0), (0.2, 0.8), (-0.2, 0.8), (-0.26, 0.0), (-0.2, -0.6)],
             [[(0.0, -0.55), (0.16, 0.55), (0.0, 0.55)]], 4, 12),
    # a plain diamond: a vessel of unknown kind
    "unknown": ([(0.0, -1.0), (0.45, 0.0), (0.0, 0.95), (-0.45, 0.0)], [], 8),
}

# state suffix of the 2D names, of the bird's-eye names, fill (None: the
# class's own), outline, mark
STATES = [("", "", None, 0, 4), ("grey", "_grey", 2, 1, 3), ("red", "_red", 5, 0, 4)]

W2D, H2D, PIVOT, HALF = 34, 33, 16, 14.0
WBE, HBE = 34, 41


def raster(hull, marks, w, h, to_shape, fill, outline, mark):
    """Samples every pixel 3 x 3 through to_shape (pixel centre -> outline
    units); a pixel is hull when 4 of 9 samples fall inside, mark when 5
    fall in a mark; the hull's edge pixels are the outline."""
    grid = [[None] * w for _ in range(h)]
    for row in range(h):
        for col in range(w):
            hits = marked = 0
            for sy in (-1 / 3, 0, 1 / 3):
                for sx in (-1 / 3, 0, 1 / 3):
                    x, y = to_shape(col + sx, row + sy)
                    if inside(hull, x, y):
                        hits += 1
                        marked += any(inside(m, x, y) for m in marks)
            if hits >= 4:
                grid[row][col] = mark if marked >= 5 else fill
    rows = []
    for row in range(h):
        s = ""
        for col in range(w):
            v = grid[row][col]
            if v is None:
                s += "."
                continue
            edge = any(not (0 <= row + dy < h and 0 <= col + dx < w) or grid[row + dy][col + dx] is None
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            s += "%X" % (outline if edge else v)
        rows.append(s)
    return rows


def parts(cls, state):
    hull, marks, own = CLASSES[cls][:3]
    _, _, fill, outline, mark = state
    if len(CLASSES[cls]) > 3 and mark == 4:
        mark = CLASSES[cls][3]
    return hull, marks, own, fill, outline, mark


def icon_2d(cls, deg, state):
    hull, marks, own, fill, outline, mark = parts(cls, state)
    t = math.radians(deg)

    def to_shape(cx, cy):
        x, y = (cx - PIVOT) / HALF, (cy - PIVOT) / HALF
        return x * math.cos(t) + y * math.sin(t), -x * math.sin(t) + y * math.cos(t)
    return raster(hull, marks, W2D, H2D, to_shape, own if fill is None else fill, outline, mark)


def icon_birds_eye(cls, state):
    hull, marks, own, fill, outline, mark = parts(cls, state)
    # The vessel fills the top 26 rows, squeezed to 0.7 of its length; a
    # pin runs from its middle to the foot.
    top, cy = 26, 12.5

    def to_shape(cx, cy_):
        return (cx - 16.5) / HALF, (cy_ - cy) / (HALF * 0.7) * 1.1
    rows = [list(r) for r in raster(hull, marks, WBE, HBE, to_shape, own if fill is None else fill, outline,
                                    mark)]
    for row in range(HBE):
        if row < top - 6:
            continue
        for col in (16, 17):
            if rows[row][col] == ".":
                rows[row][col] = "%X" % outline
    for row in range(HBE - 3, HBE):
        for col in range(15, 19):
            rows[row][col] = "%X" % outline
    return ["".join(r) for r in rows]


def ais_circle():
    rows = []
    for row in range(7):
        s = ""
        for col in range(8):
            r = math.hypot(col - 3.5, row - 3.0) / 3.3
            s += "0" if 0.62 <= r <= 1.05 else ("4" if r < 0.62 else ".")
        rows.append(s)
    return rows


def red_x():
    rows = []
    for row in range(17):
        s = ""
        for col in range(14):
            x, y = (col - 6.5) / 6.5, (row - 8.0) / 8.0
            d = min(abs(x - y), abs(x + y))
            s += "5" if d < 0.16 else ("0" if d < 0.32 else ".")
        rows.append(s)
    return rows


def icons():
    out = []
    gen = "Generated by tools/aisicons/aisicons.py."
    for cls in CLASSES:
        for state in STATES:
            for k in range(9):
                name = "%s_boat_%s%d" % (cls, state[0], k * 10)
                what = "AIS %s vessel%s on the chart at %d degrees." % (
                    cls, {"": "", "grey": " no longer heard", "red": " in collision danger"}[state[0]], k * 10)
                out.append((name, [what, gen], icon_2d(cls, k * 10, state)))
    for cls in CLASSES:
        for state in STATES:
            out.append(("%s_boat_birds_eye%s" % (cls, state[1]),
                        ["AIS %s vessel in the perspective views%s." % (cls, state[1].replace("_", ", ")), gen],
                        icon_birds_eye(cls, state)))
    out.append(("AIS_circle", ["The end of an AIS target's course line.", gen], ais_circle()))
    out.append(("red_x_icon", ["Where a vessel will be at the closest point of approach.", gen], red_x()))
    return out


def sheet(path, made, zoom=3):
    """Every icon on chart-blue water, three times its size: one row per
    class and state (nine headings, then the bird's-eye icon)."""
    cell = 44 * zoom
    by_name = dict((n, rows) for n, _, rows in made)
    lines = []
    for cls in CLASSES:
        for state in STATES:
            line = [by_name["%s_boat_%s%d" % (cls, state[0], k * 10)] for k in range(9)]
            line.append(by_name["%s_boat_birds_eye%s" % (cls, state[1])])
            lines.append(line)
    lines.append([by_name["AIS_circle"], by_name["red_x_icon"]])
    w, h = 10 * cell, len(lines) * cell
    px = [(150, 200, 235)] * (w * h)
    for li, line in enumerate(lines):
        for i, rows in enumerate(line):
            gx, gy = i * cell + zoom, li * cell + zoom
            for r, s in enumerate(rows):
                for c, ch in enumerate(s):
                    if ch == ".":
                        continue
                    colour = PALETTE[int(ch, 16)]
                    for yy in range(zoom):
                        for xx in range(zoom):
                            px[(gy + r * zoom + yy) * w + gx + c * zoom + xx] = colour
    png(path, w, h, px)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    made = icons()
    for name, comment, rows in made:
        write(sys.argv[1], name, comment, rows)
    if len(sys.argv) == 4 and sys.argv[2] == "--sheet":
        sheet(sys.argv[3], made)


if __name__ == "__main__":
    main()
