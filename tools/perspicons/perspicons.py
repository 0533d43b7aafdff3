#!/usr/bin/env python3
"""Draws the icons of the perspective (bird's-eye) overlay from shape
descriptions and writes them as 16-colour icon sources for tools/iconconv
(into src/graphics/icons, committed beside the other icons).

    python3 tools/perspicons/perspicons.py src/graphics/icons [--sheet out.png]

- Wpt_pin_icon, Wpt_pin_blk_icon (10 x 26): a waypoint seen from afar, a
  map pin standing on its position: a round head over a needle whose tip
  (column 4 of the bottom row) is the position. The plain pin has a red head
  and a white needle for the blue water of the usual palettes; the black pin
  (palette 1, the light background) is dark with a red centre.
- Wpt_pin_start_icon, Wpt_pin_end_icon and their _wht twins (10 x 26): the
  first and last point of a trolling-motor path, a green head for the start
  and a chequered head for the end; the plain ones outlined in black for the
  light palette, the _wht ones in white for the others.
- PostLrg_icon (6 x 18), PostSm_icon (6 x 8): the posts of the compass tape
  along the horizon: a black-and-white stake (columns 0 to 2, its middle
  column 1 standing on the bearing), the large one with an orange pennant,
  every 15 degrees under the bearing's label; the small one every 5 degrees.
- Wpt_Temp1 ... Wpt_Temp11, Wpt_Save1 ... Wpt_Save11 (6 x 6): the points of
  the current track (warm colours) and of saved tracks (cool colours), the
  first for points near the bottom of the view, the last near the horizon:
  they lose their dark rim, then shrink with distance, as a line of buoys
  does.

Colours of the .txt icons are icon palette indices: 0 black, 1 dark grey,
2 grey, 4 white, 5 red, 6 orange, 7 yellow, 8 light yellow, 9 dark green,
A green, C blue, D mid blue, E light blue, F pale blue.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "navicons"))
import navicons  # noqa: E402  (the writer, the PNG and palette helpers)

PIN_W, PIN_H, HEAD = 10, 26, 10
CRUMB = 6


def pin(head, rim, needle, pattern=None):
    """A pin: a disc of HEAD pixels at the top, rim colour round it, a needle
    two pixels wide narrowing to one at the tip, column 4 of the bottom row.
    pattern(x, y) may colour the head's inside instead of head."""
    rows = [["."] * PIN_W for _ in range(PIN_H)]
    c = (HEAD - 1) / 2.0
    for y in range(HEAD):
        for x in range(PIN_W):
            d = math.hypot(x - c, y - c)
            if d <= 4.9:
                rows[y][x] = rim if d > 3.7 else (pattern(x, y) if pattern else head)
    for y in range(HEAD, PIN_H):
        rows[y][4] = needle
        if y < PIN_H - 6:
            rows[y][5] = needle
    # A highlight on the head, up and to the left, so that it reads as round.
    if pattern is None:
        rows[3][3] = "4" if head != "4" else "2"
    return ["".join(r) for r in rows]


def chequer(a, b):
    return lambda x, y: a if ((x // 2) + (y // 2)) % 2 == 0 else b


def post(height, pennant):
    rows = []
    for y in range(height):
        line = "040"
        if pennant and y < 5:
            line += "6" * (3 - abs(y - 2)) + "." * abs(y - 2)
        else:
            line += "..."
        rows.append(line)
    rows[0] = "000" + rows[0][3:]
    return rows


def crumb(index, colours):
    """Track point number index (0 near, 10 far): a disc that loses its dark
    rim and shrinks with distance in four steps, in one of three shades
    within each step."""
    radius = [2.95] * 6 + [1.6] * 3 + [1.0] * 2
    with_rim = index < 3
    fill = colours[index % 3] if index < 9 else colours[(index - 9) % 3]
    c = (CRUMB - 1) / 2.0
    rows = []
    for y in range(CRUMB):
        line = ""
        for x in range(CRUMB):
            d = math.hypot(x - c, y - c)
            line += "." if d > radius[index] else ("0" if with_rim and d > radius[index] - 0.9 else fill)
        rows.append(line)
    return rows


def pictures():
    out = [("Wpt_pin_icon", pin("5", "4", "4"), "A waypoint in the perspective view: red pin."),
           ("Wpt_pin_blk_icon", pin("5", "0", "0"), "A waypoint in the perspective view, light palette: black pin."),
           ("Wpt_pin_start_icon", pin("A", "0", "0"), "Start of a trolling-motor path, light palette."),
           ("Wpt_pin_end_icon", pin(None, "0", "0", chequer("0", "4")), "End of a trolling-motor path, light palette."),
           ("Wpt_pin_start_wht_icon", pin("A", "4", "4"), "Start of a trolling-motor path."),
           ("Wpt_pin_end_wht_icon", pin(None, "4", "4", chequer("0", "5")), "End of a trolling-motor path."),
           ("PostLrg_icon", post(18, True), "Compass tape: the post under a bearing's label, every 15 degrees."),
           ("PostSm_icon", post(8, False), "Compass tape: the post every 5 degrees.")]
    for i in range(11):
        out.append(("Wpt_Temp%d" % (i + 1), crumb(i, "876"),
                    "Current track point %d of 11 (1 near the bottom, 11 near the horizon)." % (i + 1)))
    for i in range(11):
        out.append(("Wpt_Save%d" % (i + 1), crumb(i, "4FE"),
                    "Saved track point %d of 11 (1 near the bottom, 11 near the horizon)." % (i + 1)))
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    made = pictures()
    for name, rows, what in made:
        navicons.write(folder, name, [what, "Generated by tools/perspicons/perspicons.py."], rows)
    if len(sys.argv) == 4 and sys.argv[2] == "--sheet":
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "treklaicons"))
        import treklaicons
        treklaicons.sheet(sys.argv[3], [navicons.as_colours(rows) for _, rows, _ in made], zoom=6)


if __name__ == "__main__":
    main()
