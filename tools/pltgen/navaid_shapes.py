#!/usr/bin/env python3
"""Writes the navaid and light block of shapes.txt: the buoys of every shape
with their colour variants, beacons, topmarks, daymarks, radar and radio
aids (Icon_Table_Navaids large, Icon_Table_SMNavaids small) and the light
flares (Icon_Table_Lights, Icon_Table_Small_Lights).

The block replaces everything from its first line to the end of shapes.txt:
    tools/pltgen/navaid_shapes.py tools/pltgen/shapes.txt
"""
import sys

BLACK, RED, GREEN, YELLOW, GREY, BROWN, WHITE, MAGENTA = 0, 9, 10, 11, 8, 1, 15, 13
MARK = '# ---- Navaids and lights (written by tools/pltgen/navaid_shapes.py) ----'

out = []


def step(table, item, *args):
    out.append(f'{table} {item} ' + ' '.join(str(a) for a in args))


class Size:
    """Geometry of one symbol size: the body's middle, its foot and the
    room above it for a topmark."""

    def __init__(self, table, large):
        self.t = table
        self.large = large
        s = 1.0 if large else 0.5
        self.s = s
        self.cx = 15 if large else 11
        self.foot = 24 if large else 12
        self.top = 11 if large else 6  # highest body top

    def p(self, x, y):
        """A point given in large units about the middle and foot."""
        return round(self.cx + x * self.s, 1), round(self.foot - y * self.s, 1)


def body(z, shape):
    """(fill steps, outline steps, top row) of a buoy shape."""
    P = z.p
    if shape == 'conical':
        pts = [P(-6, 0), P(6, 0), P(0, 12)]
    elif shape == 'can':
        pts = [P(-5, 0), P(5, 0), P(5, 10), P(-5, 10)]
    elif shape == 'pillar':
        pts = [P(-5, 0), P(5, 0), P(2, 13), P(-2, 13)]
    elif shape == 'spar':
        # leaning, unlike a beacon's pole
        pts = [P(-2, 0), P(1, 0), P(5, 13), P(2, 13)]
    elif shape == 'barrel':
        pts = [P(-7, 3), P(-5, 0), P(5, 0), P(7, 3), P(7, 7), P(5, 10), P(-5, 10), P(-7, 7)]
    elif shape == 'super':
        pts = [P(-8, 0), P(8, 0), P(8, 6), P(-8, 6)]
    elif shape == 'us':
        pts = [P(-6, 0), P(-2, 12), P(6, 14), P(2, 2)]
    if shape == 'spherical':
        cx, cy = P(0, 5)
        r = 5 * z.s
        return [('disc', cx, cy, r)], [('circle', cx, cy, r)], cy - r
    flat = [c for p in pts for c in p]
    lines = [('line', *pts[i], *pts[(i + 1) % len(pts)]) for i in range(len(pts))]
    top = min(p[1] for p in pts)
    extra = []
    if shape == 'super':
        extra = [('line', *P(0, 6), *P(0, 11))]
        top = P(0, 11)[1]
    return [('poly', *flat)], lines + extra, top


def draw_body(z, item, shape, fill):
    fills, lines, top = body(z, shape)
    step(z.t, item, 'ink', fill)
    for f in fills:
        step(z.t, item, *f)
    step(z.t, item, 'ink', BLACK)
    for l in lines:
        step(z.t, item, *l)
    return top


def bands(z, item, top, colours):
    """Horizontal bands of the colours over the body (the fill is the
    first); the outline stays black."""
    n = len(colours)
    h = z.foot - top + 1
    for i, c in enumerate(colours[1:], 1):
        y0 = int(top + h * i / n)
        y1 = int(top + h * (i + 1) / n) - 1 if i < n - 1 else z.foot
        step(z.t, item, 'recolour', colours[0], c, 0, y0, 40, y1)


def stripes(z, item, colour):
    """Vertical stripes of the colour over a white body."""
    w = 2 if z.large else 1
    for x in range(z.cx - 8, z.cx + 9, 2 * w):
        step(z.t, item, 'recolour', WHITE, colour, x, 0, x + w - 1, z.foot)


def cone(z, item, y, up, colour=BLACK, w=3, h=4):
    """A topmark cone whose base is y large units above the foot line of
    the topmark (y counted up from the body top)."""
    x0, x1 = z.cx - w * z.s, z.cx + w * z.s
    if up:
        pts = [x0, y, x1, y, z.cx, y - h * z.s]
    else:
        pts = [x0, y - h * z.s, x1, y - h * z.s, z.cx, y]
    step(z.t, item, 'ink', colour)
    step(z.t, item, 'poly', *[round(v, 1) for v in pts])


def topmark(z, item, top, kind):
    """A topmark on a short pole over the body top."""
    if kind is None:
        return
    base = top - (2 if z.large else 1)
    step(z.t, item, 'ink', BLACK)
    step(z.t, item, 'line', z.cx, top, z.cx, base)
    g = 5 * z.s  # one cone's height with its gap
    if kind == 'north':
        cone(z, item, base, True)
        cone(z, item, base - g, True)
    elif kind == 'south':
        cone(z, item, base - g, False)
        cone(z, item, base, False)
    elif kind == 'east':
        cone(z, item, base - g, True)
        cone(z, item, base, False)
    elif kind == 'west':
        cone(z, item, base, True)
        cone(z, item, base - g - 0.5, False)
    elif kind == 'isolated':
        r = 2 if z.large else 1
        step(z.t, item, 'disc', z.cx, base - r, r)
        step(z.t, item, 'disc', z.cx, base - 3 * r - 1, r)
    elif kind == 'safe':
        r = 2.5 if z.large else 1.2
        step(z.t, item, 'ink', RED)
        step(z.t, item, 'disc', z.cx, base - r, r)


def waterline(z, item):
    step(z.t, item, 'ink', BLACK)
    w = 9 if z.large else 6
    step(z.t, item, 'line', z.cx - w, z.foot + 1, z.cx + w, z.foot + 1)
    step(z.t, item, 'anchor', z.cx, z.foot + 1)


# Variants by offset: (fill, bands after the fill, stripes, topmark).
VARIANTS = [
    (WHITE, [], None, None),  # plain
    (RED, [], None, None),
    (GREEN, [], None, None),
    (YELLOW, [], None, None),
    (BLACK, [], None, None),
    (BROWN, [], None, None),
    (GREY, [], None, None),
    (RED, [GREEN, RED], None, None),  # red-green-red
    (GREEN, [RED, GREEN], None, None),
    (BLACK, [YELLOW], None, 'north'),
    (YELLOW, [BLACK], None, 'south'),
    (BLACK, [YELLOW, BLACK], None, 'east'),
    (YELLOW, [BLACK, YELLOW], None, 'west'),
    (BLACK, [RED, BLACK], None, 'isolated'),
    (WHITE, [], RED, 'safe'),
    (RED, [GREEN], None, None),  # red-green
    (GREEN, [RED], None, None),
]


def buoy(z, item, shape, offset, ring=False):
    fill, more, stripe, mark = VARIANTS[offset]
    step(z.t, item, 'clear')
    top = draw_body(z, item, shape, fill)
    if more:
        bands(z, item, top, [fill] + more)
    if stripe is not None:
        stripes(z, item, stripe)
    if ring:
        # Installation and mooring buoys: a mooring ring on top.
        r = 2 if z.large else 1
        step(z.t, item, 'ink', BLACK)
        step(z.t, item, 'circle', z.cx, top - r - 1, r)
    else:
        topmark(z, item, top, mark)
    waterline(z, item)


def beacon(z, item, offset):
    """A beacon: a pole coloured as the variant, on a base line."""
    fill, more, stripe, mark = VARIANTS[offset]
    step(z.t, item, 'clear')
    P = z.p
    w = 2 if z.large else 1.5
    pts = [P(-w, 0), P(w, 0), P(w, 13), P(-w, 13)]
    top = pts[2][1]
    step(z.t, item, 'ink', fill)
    step(z.t, item, 'poly', *[c for p in pts for c in p])
    step(z.t, item, 'ink', BLACK)
    step(z.t, item, 'rect', pts[3][0], pts[3][1], pts[1][0], pts[1][1])
    if more:
        bands(z, item, top, [fill] + more)
    if stripe is not None:
        step(z.t, item, 'recolour', WHITE, stripe, z.cx - 1, 0, z.cx, z.foot)
    topmark(z, item, top, mark)
    waterline(z, item)


def shaped_beacon(z, item, kind):
    step(z.t, item, 'clear')
    P = z.p
    step(z.t, item, 'ink', BLACK)
    if kind == 'lattice':
        a, b, c, d = P(-5, 0), P(5, 0), P(2, 16), P(-2, 16)
        for (p, q) in [(a, d), (b, c), (d, c), (a, c), (b, d), (a, b)]:
            step(z.t, item, 'line', *p, *q)
    elif kind == 'stake':
        step(z.t, item, 'line', *P(0, 0), *P(0, 16))
        step(z.t, item, 'line', *P(-3, 16), *P(3, 16))
    elif kind == 'tower':
        pts = [P(-5, 0), P(5, 0), P(3, 15), P(-3, 15)]
        step(z.t, item, 'ink', GREY)
        step(z.t, item, 'poly', *[c for p in pts for c in p])
        step(z.t, item, 'ink', BLACK)
        for i in range(4):
            step(z.t, item, 'line', *pts[i], *pts[(i + 1) % 4])
    elif kind == 'cairn':
        r = 2 if z.large else 1
        for (x, y) in [(-4, 2), (0, 2), (4, 2), (-2, 6), (2, 6), (0, 10)]:
            step(z.t, item, 'circle', *P(x, y), r)
    waterline(z, item)


def us_beacon(z, item, colour, triangle):
    """A US daybeacon: a square or triangular board on a pole."""
    step(z.t, item, 'clear')
    P = z.p
    step(z.t, item, 'ink', BLACK)
    step(z.t, item, 'line', *P(0, 0), *P(0, 8))
    step(z.t, item, 'ink', colour)
    if triangle:
        step(z.t, item, 'poly', *P(-6, 8), *P(6, 8), *P(0, 19))
    else:
        step(z.t, item, 'box', *P(-5, 18), *P(5, 8))
    waterline(z, item)


def topmark_alone(z, item, shape, colour):
    """A topmark on its own, its foot at the anchor."""
    step(z.t, item, 'clear')
    top = z.foot - (2 if z.large else 1)
    base = z.foot
    g = 5 * z.s
    step(z.t, item, 'ink', BLACK)
    r = 3 * z.s + 0.5
    if shape in (1, 2):
        cone(z, item, base, shape == 1, colour, w=6, h=10)
    elif shape in (13, 14, 10, 11):
        kind = {13: 'north', 14: 'south', 11: 'east', 10: 'west'}[shape]
        topmark(z, item, base + (2 if z.large else 1), kind)
    elif shape == 3:
        step(z.t, item, 'ink', colour)
        step(z.t, item, 'disc', z.cx, base - r, r)
    elif shape == 4:
        step(z.t, item, 'disc', z.cx, base - r, r)
        step(z.t, item, 'disc', z.cx, base - 3 * r - 1, r)
    elif shape == 5:
        step(z.t, item, 'ink', colour)
        step(z.t, item, 'box', *z.p(-3, 7), *z.p(3, 0))
    elif shape == 6:
        step(z.t, item, 'box', *z.p(-5, 6), *z.p(5, 1))
    elif shape == 7:
        step(z.t, item, 'line', *z.p(-4, 0), *z.p(4, 8), 2 if z.large else 1)
        step(z.t, item, 'line', *z.p(-4, 8), *z.p(4, 0), 2 if z.large else 1)
    step(z.t, item, 'anchor', z.cx, z.foot)


def picture(z, item, kind):
    """Daymarks, fog signals, radar and radio aids, light floats and
    vessels."""
    step(z.t, item, 'clear')
    P = z.p
    step(z.t, item, 'ink', BLACK)
    if kind.startswith('daymark'):
        step(z.t, item, 'line', *P(0, 0), *P(0, 6))
        step(z.t, item, 'ink', RED if kind != 'daymark' else GREEN)
        if kind == 'daymark':
            step(z.t, item, 'box', *P(-5, 16), *P(5, 6))
        elif kind == 'daymark up':
            step(z.t, item, 'poly', *P(-6, 6), *P(6, 6), *P(0, 17))
        else:
            step(z.t, item, 'poly', *P(-6, 17), *P(6, 17), *P(0, 6))
        step(z.t, item, 'ink', BLACK)
    elif kind == 'fog':
        step(z.t, item, 'ink', MAGENTA)
        for r in (5, 8, 11):
            for t in range(-4, 5):
                import math
                a = math.radians(45 + t * 8)
                step(z.t, item, 'line', round(z.cx + r * math.cos(a), 1), round(z.foot - r * math.sin(a), 1),
                     round(z.cx + r * math.cos(a), 1), round(z.foot - r * math.sin(a), 1))
    elif kind in ('radar', 'radio', 'transponder'):
        step(z.t, item, 'ink', MAGENTA)
        cx, cy = P(0, 9)
        step(z.t, item, 'circle', cx, cy, 9 if kind != 'radio' else 6)
        if kind == 'transponder':
            step(z.t, item, 'circle', cx, cy, 5)
        step(z.t, item, 'ink', BLACK)
        step(z.t, item, 'disc', cx, cy, 1)
    elif kind == 'reflector':
        step(z.t, item, 'line', *P(-4, 4), *P(4, 12), 2)
        step(z.t, item, 'line', *P(-4, 12), *P(4, 4), 2)
    elif kind == 'retro':
        step(z.t, item, 'rect', *P(-4, 12), *P(4, 4))
        step(z.t, item, 'disc', *P(0, 8), 1)
    elif kind in ('float', 'vessel'):
        w = 7 if kind == 'float' else 10
        step(z.t, item, 'ink', RED)
        step(z.t, item, 'poly', *P(-w, 4), *P(w, 4), *P(w - 3, 0), *P(-w + 3, 0))
        step(z.t, item, 'ink', BLACK)
        step(z.t, item, 'line', *P(0, 4), *P(0, 14))
        if kind == 'vessel':
            step(z.t, item, 'line', *P(-4, 4), *P(-4, 10))
        step(z.t, item, 'line', *P(-w, 4), *P(w, 4))
    waterline(z, item)


def navaid_tables():
    L = Size('Icon_Table_Navaids', True)
    S = Size('Icon_Table_SMNavaids', False)
    out.append('# Buoys: one group a shape, the colour variants at fixed offsets;')
    out.append('# the large table holds each 4 places after the small one.')
    groups = [('barrel', 20, 7), ('can', 33, 17), ('conical', 56, 17), ('pillar', 73, 17), ('spherical', 90, 17),
              ('spar', 107, 17), ('super', 124, 7)]
    for shape, base, n in groups:
        for off in range(n):
            buoy(S, base + off, shape, off)
            buoy(L, base + off + 4, shape, off)
    out.append('# Installation and mooring buoys: can, barrel, super-buoy with a ring.')
    for shape, base in [('barrel', 26), ('can', 49), ('super', 130)]:
        for off in range(1, 7):
            buoy(S, base + off, shape, off, ring=True)
            buoy(L, base + off + 4, shape, off, ring=True)
    out.append('# Beacons: one index in both tables.')
    for z in (S, L):
        for off in range(17):
            beacon(z, off, off)
        shaped_beacon(z, 17, 'lattice')
        shaped_beacon(z, 18, 'stake')
    shaped_beacon(S, 19, 'tower')
    shaped_beacon(L, 23, 'tower')
    shaped_beacon(S, 137, 'cairn')
    shaped_beacon(L, 152, 'cairn')
    out.append('# US lateral daybeacons, large table only.')
    us_beacon(L, 19, RED, False)
    us_beacon(L, 20, GREEN, False)
    us_beacon(L, 21, RED, True)
    us_beacon(L, 22, GREEN, True)
    out.append('# US buoys, large table only: a lozenge in the buoy colours.')
    us = {141: (WHITE, [], None), 142: (RED, [], None), 143: (GREEN, [], None), 144: (YELLOW, [], None),
          145: (RED, [GREEN, RED], None), 146: (GREEN, [RED, GREEN], None), 147: (BLACK, [RED, BLACK], None),
          148: (WHITE, [], RED), 149: (RED, [GREEN], None), 150: (GREEN, [RED], None)}
    for item, (fill, more, stripe) in us.items():
        step(L.t, item, 'clear')
        top = draw_body(L, item, 'us', fill)
        if more:
            bands(L, item, top, [fill] + more)
        if stripe is not None:
            stripes(L, item, stripe)
        waterline(L, item)
    out.append('# Radar, radio, fog and reflector aids, daymarks, light floats and vessels.')
    for item, kind in [(151, 'radar'), (153, 'daymark'), (154, 'daymark up'), (155, 'daymark down'), (156, 'fog'),
                       (157, 'float'), (158, 'vessel'), (159, 'reflector'), (160, 'radio'), (161, 'transponder'),
                       (162, 'retro')]:
        picture(L, item, kind)
    picture(S, 138, 'float')
    picture(S, 139, 'vessel')
    out.append('# Topmarks on their own: large 163-178, small 140-155.')
    tops = [(1, BLACK), (2, BLACK), (13, BLACK), (14, BLACK), (11, BLACK), (10, BLACK), (3, BLACK), (4, BLACK),
            (5, BLACK), (6, BLACK), (7, BLACK), (5, RED), (5, GREEN), (1, RED), (1, GREEN), (3, RED)]
    for i, (shape, colour) in enumerate(tops):
        topmark_alone(L, 163 + i, shape, colour)
        topmark_alone(S, 140 + i, shape, colour)


def flare(table, item, tip, length, r, colour, angle=-62):
    """A light flare: a teardrop from its tip (the light) outward."""
    import math
    a = math.radians(angle)
    tx, ty = tip
    cx, cy = tx + length * math.cos(a), ty - length * math.sin(a)
    px, py = -math.sin(a), -math.cos(a)
    step(table, item, 'clear')
    step(table, item, 'ink', colour)
    step(table, item, 'poly', tx, ty, round(cx + px * r, 1), round(cy + py * r, 1), round(cx - px * r, 1),
         round(cy - py * r, 1))
    step(table, item, 'disc', round(cx, 1), round(cy, 1), r)
    step(table, item, 'ink', BLACK)
    step(table, item, 'circle', round(cx, 1), round(cy, 1), r)
    step(table, item, 'anchor', tx, ty)


def light_tables():
    out.append('# Lights: flares from the light outward, coloured as the light')
    out.append('# (white lights in magenta).')
    big = 'Icon_Table_Lights'
    colours = [MAGENTA, RED, GREEN, YELLOW]
    # 0: flood and spot lights: a lamp with rays.
    step(big, 0, 'clear')
    step(big, 0, 'ink', MAGENTA)
    step(big, 0, 'disc', 5, 6, 3)
    for (x, y) in [(12, 2), (14, 6), (12, 10)]:
        step(big, 0, 'line', 9, 6, x, y)
    step(big, 0, 'ink', BLACK)
    step(big, 0, 'line', 5, 9, 5, 17)
    step(big, 0, 'anchor', 5, 6)
    for i, c in enumerate(colours):
        flare(big, 1 + i, (2, 2), 12, 3, c, angle=-50)
    # 9: strip lights: a bar with rays.
    step(big, 9, 'clear')
    step(big, 9, 'ink', MAGENTA)
    step(big, 9, 'box', 3, 4, 13, 6)
    for x in (4, 8, 12):
        step(big, 9, 'line', x, 3, x, 0)
    step(big, 9, 'anchor', 8, 5)
    # 10-13: lights on US buoys: a ring and a short flare.
    for i, c in enumerate([MAGENTA, RED, GREEN, YELLOW]):
        item = 10 + i
        flare(big, item, (8, 9), 6, 2, c, angle=55)
        step(big, item, 'ink', c)
        step(big, item, 'circle', 8, 9, 7)
        step(big, item, 'anchor', 8, 9)
    small = 'Icon_Table_Small_Lights'
    # Flares hang from the light at the top-left corner.
    sizes = {'carried': (15, 3), 'major large': (29, 5), 'major small': (22, 4), 'minor large': (18, 3.5),
             'minor small': (12, 2.5)}
    first = {'carried': 0, 'major small': 5, 'major large': 13, 'minor large': 17, 'minor small': 21}
    for kind, base in first.items():
        length, r = sizes[kind]
        for i, c in enumerate(colours):
            flare(small, base + i, (1, 0), length, r, c, angle=-65)
    # 4 and 12: the light of a drawn sector, small and large.
    for item, r in ((4, 2), (12, 3)):
        step(small, item, 'clear')
        step(small, item, 'ink', MAGENTA)
        step(small, item, 'disc', 10, 16, r)
        step(small, item, 'ink', BLACK)
        step(small, item, 'circle', 10, 16, r + 1)
        step(small, item, 'anchor', 10, 16)


def main():
    out.append(MARK)
    out.append('# Slots 53 (large navaids), 60 (small navaids), 57 (lights), 64 (small')
    out.append('# lights). Indexes as the navaid and light symbol rules use them.')
    for t in ('Icon_Table_Navaids', 'Icon_Table_SMNavaids', 'Icon_Table_Lights', 'Icon_Table_Small_Lights'):
        out.append(f'{t} * clear')
    navaid_tables()
    light_tables()
    out.append('# Items no rule names keep a numbered placeholder.')
    for t, items in (('Icon_Table_Lights', (5, 6, 7, 8)), ('Icon_Table_Small_Lights', (9, 10, 11))):
        for i in items:
            step(t, i, 'placeholder', BLACK)
    path = sys.argv[1]
    text = open(path).read()
    at = text.find(MARK)
    head = text if at < 0 else text[:at]
    if not head.endswith('\n\n'):
        head = head.rstrip('\n') + '\n\n'
    open(path, 'w').write(head + '\n'.join(out) + '\n')


main()
