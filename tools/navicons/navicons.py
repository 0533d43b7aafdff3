#!/usr/bin/env python3
"""Draws the waypoint icons of the chart overlay that are made from others or
from shape descriptions, and writes them as 16-colour icon sources for
tools/iconconv (into src/graphics/icons, committed beside the other icons).

    python3 tools/navicons/navicons.py src/graphics/icons [--sheet out.png]

- <name>_remote: each of the 72 waypoint icons (read from the folder) with
  the mark of a waypoint that another unit on the network holds: a yellow
  tag with a black rim in the upper right corner, over whatever was there.
- Waypoint_dctr_icon, Waypoint_dctr_remote_icon: the small dot a waypoint
  shrinks to when the chart declutters its labels (the remote one ringed
  in yellow).
- WaypointStart_icon: the first waypoint of the route being travelled, a
  green disc with a white flag.
- NupArrow.rot.png: the north arrow drawn in the north box, turned freely by
  the chart (an RGBA picture, so that it keeps its shape at any angle).

Colours of the .txt icons are icon palette indices: 0 black, 4 white,
7 yellow, A green, D blue.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "iconlib"))
from iconlib import png, write  # noqa: E402

# The 72 waypoint icons in icon-number order (their source names).
WAYPOINT_ICONS = [
    "Waypoint1_icon", "Home1_icon", "Cross1_icon", "Fish1_icon", "Duck1_icon", "Buoy1_icon", "Anchor1_icon",
    "Airport1_icon", "Camp1_icon", "Danger1_icon", "Gas1_icon", "Rocks1_icon", "Weed1_icon", "Wreck1_icon",
    "Phone1_icon", "Restaurant1_icon", "Beverage1_icon", "Moor1_icon", "Pier1_icon", "Slip1_icon",
    "BoatRamp1_icon", "Circle_icon", "Diamond_icon", "Flag_icon", "Pattern_icon", "Shower_icon", "Water_icon",
    "timber_icon", "Waypoint_recording_icon", "Waypoint_snapshot_icon", "MOB_icon", "bad_ice_hole", "bass",
    "beach", "beacon", "car", "coast_guard", "crack_in_ice", "dam", "drop_off", "Fine_Cross", "good_catch",
    "good_ice_hole", "grass", "gravel", "grouse", "ice", "information", "lobster", "mackeral", "mud",
    "no_anchor", "no_horn", "panfish", "picnic", "playground", "redfish", "reef_icon", "restricted_area",
    "rock_pile", "sailfish", "sand", "sand_bar", "striper", "stump", "swim_area", "thin_ice", "trout", "turkey",
    "water_ski", "Bridge_icon", "Pinhold_icon"]

PALETTE = {0: (0, 0, 0), 1: (66, 73, 82), 2: (140, 146, 165), 3: (181, 182, 165), 4: (255, 255, 255),
           5: (255, 0, 0), 6: (255, 146, 0), 7: (255, 219, 0), 8: (255, 255, 82), 9: (0, 109, 0),
           10: (0, 255, 0), 11: (0, 0, 82), 12: (33, 73, 165), 13: (0, 109, 255), 14: (107, 146, 255),
           15: (140, 219, 255)}

# The remote tag: 6 x 6 in the upper right corner.
TAG = ["000000",
       "077770",
       "077770",
       "077770",
       "077770",
       "000000"]


def read_icon(folder, name):
    rows = []
    with open(os.path.join(folder, name + ".txt")) as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                rows.append(line)
    return rows


def remote(rows):
    out = [list(r) for r in rows]
    w = len(out[0])
    for r, line in enumerate(TAG):
        for c, ch in enumerate(line):
            out[r][w - len(line) + c] = ch
    return ["".join(r) for r in out]


def disc(side, radius, rim, fill, rim_width=1.0):
    c = (side - 1) / 2.0
    rows = []
    for y in range(side):
        row = ""
        for x in range(side):
            d = math.hypot(x - c, y - c)
            row += "." if d > radius else (rim if d > radius - rim_width else fill)
        rows.append(row)
    return rows


def declutter():
    return disc(7, 3.4, "0", "4")


def ring_around(inner, side):
    """The small dot inside a yellow ring, side x side."""
    ring = disc(side, (side - 1) / 2.0 + 0.4, "7", ".", 1.3)
    off = (side - len(inner)) // 2
    out = [list(r) for r in ring]
    for r, line in enumerate(inner):
        for c, ch in enumerate(line):
            if ch != ".":
                out[r + off][c + off] = ch
    return ["".join(r) for r in out]


def start():
    rows = [list(r) for r in disc(17, 8.4, "0", "A")]
    # A white pennant on a pole: the route starts here.
    for y in range(3, 14):
        rows[y][6] = "4"
    for y in range(3, 9):
        for x in range(7, 7 + 6 - 2 * abs(y - 5) if y <= 5 else 7 + 6 - 2 * (y - 5)):
            rows[y][x] = "4"
    return ["".join(r) for r in rows]


def north_arrow(width=33, height=40):
    """RGBA: an arrow pointing up, its north half red, its south half dark,
    with a white rim so that it reads on the box and on a chart. As high as
    the north box (tools/boaticons), so that the arrow's middle is the box's."""
    cx, cy = (width - 1) / 2.0, (height - 1) / 2.0
    tip, tail, half = -15.0, 15.0, 8.0
    left = [(0.0, tip), (-half, tail), (0.0, tail - 5.0)]
    right = [(0.0, tip), (half, tail), (0.0, tail - 5.0)]

    def inside(poly, x, y):
        hit = False
        for i in range(len(poly)):
            x0, y0 = poly[i]
            x1, y1 = poly[(i + 1) % len(poly)]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit

    px = []
    for row in range(height):
        for col in range(width):
            counts = {"l": 0, "r": 0, "rim": 0}
            for sy in (-1 / 3, 0, 1 / 3):
                for sx in (-1 / 3, 0, 1 / 3):
                    x, y = col + sx - cx, row + sy - cy
                    if inside(left, x, y):
                        counts["l"] += 1
                    elif inside(right, x, y):
                        counts["r"] += 1
                    elif any(inside(left if s else right, x + dx, y + dy) for s in (0, 1)
                             for dx, dy in ((1.2, 0), (-1.2, 0), (0, 1.2), (0, -1.2))):
                        counts["rim"] += 1
            if counts["l"] + counts["r"] >= 5:
                colour = (220, 0, 0) if counts["l"] >= counts["r"] else (40, 40, 40)
                px.append(colour + (255,))
            elif counts["l"] + counts["r"] + counts["rim"] >= 4:
                px.append((255, 255, 255, 255))
            else:
                px.append((0, 0, 0, 0))
    return width, height, px


def sheet(path, pictures, zoom=3):
    """Every icon on chart-blue water, three times its size, a local icon
    beside its remote one."""
    cell = 44 * zoom
    cols = 16
    rows_n = (len(pictures) + cols - 1) // cols
    w, h = cols * cell, rows_n * cell
    px = [(150, 200, 235)] * (w * h)
    for i, pic in enumerate(pictures):
        gx, gy = (i % cols) * cell + zoom, (i // cols) * cell + zoom
        for r, line in enumerate(pic):
            for c, colour in enumerate(line):
                if colour is None:
                    continue
                for yy in range(zoom):
                    for xx in range(zoom):
                        px[(gy + r * zoom + yy) * w + gx + c * zoom + xx] = colour
    png(path, w, h, px)


def as_colours(rows):
    return [[None if ch == "." else PALETTE[int(ch, 16)] for ch in line] for line in rows]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    made = []
    for number, name in enumerate(WAYPOINT_ICONS):
        rows = remote(read_icon(folder, name))
        made.append((name, read_icon(folder, name)))
        made.append((name + "_remote", rows))
        write(folder, name + "_remote",
              ["Waypoint icon %d of another unit (%s with the remote tag)." % (number, name),
               "Generated by tools/navicons/navicons.py."], rows)
    small = [("Waypoint_dctr_icon", declutter(), "A waypoint whose label the chart declutters."),
             ("Waypoint_dctr_remote_icon", ring_around(declutter(), 9),
              "Another unit's waypoint whose label the chart declutters."),
             ("WaypointStart_icon", start(), "The first waypoint of the route being travelled.")]
    for name, rows, what in small:
        write(folder, name, [what, "Generated by tools/navicons/navicons.py."], rows)
        made.append((name, rows))
    w, h, px = north_arrow()
    png(os.path.join(folder, "NupArrow.rot.png"), w, h, [p for p in px], alpha=True)
    if len(sys.argv) == 4 and sys.argv[2] == "--sheet":
        pictures = [as_colours(rows) for _, rows in made]
        pictures.append([[None if p[3] == 0 else p[:3] for p in px[r * w:(r + 1) * w]] for r in range(h)])
        sheet(sys.argv[3], pictures)


if __name__ == "__main__":
    main()
