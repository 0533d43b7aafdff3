#!/usr/bin/env python3
"""Draws the pictures of the instrument gauge views as PNG sources for
tools/iconconv (written into src/graphics/icons, committed beside the other
pictures). Only the names, sizes and places are fixed by the views; the
shapes are drawn here from the views' geometry so that faces, colour arcs
and frames line up with the dial centres and radii of the layout tables.

    python3 tools/gaugepics/gaugepics.py src/graphics/icons

Colours stay clear of pure white (a 16-bit picture cannot hold it) and light,
so that the views' texts (colour table entry 32, black on every palette)
stay readable.
"""
import math
import struct
import sys
import zlib


class Pic:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def put(self, x, y, c):
        """Blends colour c (r, g, b, a) at (x, y), y from the top."""
        if 0 <= x < self.w and 0 <= y < self.h:
            d = self.px[y * self.w + x]
            a = c[3] / 255.0
            da = d[3] / 255.0
            oa = a + da * (1 - a)
            if oa <= 0:
                return
            for k in range(3):
                d[k] = int(round((c[k] * a + d[k] * da * (1 - a)) / oa))
            d[3] = int(round(oa * 255))

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.put(x, y, c)

    def vgrad(self, x0, y0, x1, y1, c0, c1):
        for y in range(max(0, y0), min(self.h, y1)):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(c0[k] + (c1[k] - c0[k]) * t) for k in range(4))
            for x in range(max(0, x0), min(self.w, x1)):
                self.put(x, y, c)

    def ring(self, cx, cy, r0, r1, colour, keep=None):
        """Pixels with r0 <= distance < r1 from (cx, cy); colour may be a
        function of the angle (degrees, 0 at the left, growing through the
        top); keep(x, y) may leave pixels out."""
        for y in range(max(0, int(cy - r1) - 1), min(self.h, int(cy + r1) + 2)):
            for x in range(max(0, int(cx - r1) - 1), min(self.w, int(cx + r1) + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d < r0 or d >= r1:
                    continue
                if keep is not None and not keep(x, y):
                    continue
                if callable(colour):
                    a = math.degrees(math.atan2(-(y + 0.5 - cy), -(x + 0.5 - cx))) % 360.0
                    c = colour(a)
                    if c is None:
                        continue
                else:
                    c = colour
                # soft edges
                edge = min(d - r0 + 0.5, r1 - d + 0.5, 1.0)
                self.put(x, y, c[:3] + (int(c[3] * max(0.0, edge)),))

    def line(self, x0, y0, x1, y1, width, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            self.rect(int(x - width / 2), int(y - width / 2), int(x + width / 2 + 0.5), int(y + width / 2 + 0.5), c)

    def save(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw.extend(bytes(self.px[y * self.w + x]))

        def chunk(t, d):
            return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


SKY = (222, 230, 238, 255)
SKY_LOW = (198, 210, 222, 255)
PANEL = (236, 240, 245, 255)
FACE = (244, 246, 249, 240)
RIM = (60, 72, 88, 255)
LINE = (120, 136, 152, 255)
STRIP = (190, 202, 214, 255)
TRACK = (205, 214, 224, 255)


def heat(a_from, a_to, alpha=230):
    """A colour arc from green through amber to red along the sweep."""
    span = (a_to - a_from) % 360.0 or 360.0

    def colour(a):
        t = ((a - a_from) % 360.0) / span
        if t > 1.0:
            return None
        if t < 0.5:
            u = t / 0.5
            return (int(40 + 200 * u), int(200 - 10 * u), 60, alpha)
        u = (t - 0.5) / 0.5
        return (240, int(190 - 150 * u), int(60 - 20 * u), alpha)

    return colour


def sweep_keep(cx, cy, start, total):
    """Pixels inside a dial's sweep through the top (direction -1)."""
    def keep(x, y):
        a = math.degrees(math.atan2(-(y + 0.5 - cy), -(x + 0.5 - cx))) % 360.0
        return ((a - (start - 360.0)) % 360.0) <= total if start > 180 else ((a - start) % 360.0) <= total
    return keep


def arc_fill(w, h, cx, cy, r0, r1, start, total):
    p = Pic(w, h)
    s = start % 360.0
    p.ring(cx, cy, r0, r1, heat(s, (s + total) % 360.0))
    return p


def needle(w, h, colour):
    p = Pic(w, h)
    for y in range(h):
        # a taper from the tip (top) to the pivot (bottom row), clear near the pivot
        t = y / h
        half = (w / 2.0) * (0.35 + 0.65 * t)
        for x in range(w):
            if abs(x + 0.5 - w / 2.0) <= half and y < h - 12:
                p.put(x, y, colour)
    return p


def tick(n):
    p = Pic(n, n)
    p.rect(0, 0, n, n, (30, 38, 48, 255))
    return p


def main(out):
    pics = {}

    # ---- gauge view ---------------------------------------------------------
    bg = Pic(800, 600)
    bg.vgrad(0, 0, 800, 600, SKY, SKY_LOW)
    for x in (0, 720):
        bg.rect(x + 4, 64, x + 76, 452, PANEL)
    pics["Cthale_G_background.image32.png"] = bg

    face = Pic(563, 257)
    for cx in (132, 432):
        cy = 128
        keep = lambda x, y, cy=cy: y <= cy + 52
        face.ring(cx, cy, 0, 127, FACE, keep)
        face.ring(cx, cy, 127, 130, RIM, keep)
    pics["Cthale_gauge_background.image32.png"] = face

    box = Pic(800, 105)
    box.rect(0, 0, 800, 105, STRIP)
    for i in range(5):
        box.rect(i * 160 + 2, 2, i * 160 + 158, 103, PANEL)
    box.rect(0, 0, 800, 2, RIM)
    pics["Cthale_G_databox.image32.png"] = box

    bar = Pic(80, 380)
    bar.vgrad(8, 0, 72, 380, (110, 190, 240, 220), (60, 140, 220, 220))
    for y in range(0, 380, 19):
        bar.rect(8, y, 72, y + 1, (40, 90, 150, 220))
    pics["Cthale_G_barfill.image32.png"] = bar

    # the arc dials' colour arc, inside the ticks (radius 120)
    pics["Cthale_sgaugefill.image32.png"] = arc_fill(257, 204, 128.5, 128, 98, 116, 340.0 - 360.0, 220.0)

    merge = Pic(800, 600)
    for x in (0, 720):
        for (a, b, c, d) in ((x + 2, 62, x + 78, 64), (x + 2, 452, x + 78, 454), (x + 2, 62, x + 4, 454),
                             (x + 76, 62, x + 78, 454)):
            merge.rect(a, b, c, d, RIM)
    for (cx, cy) in ((250, 132), (550, 132), (250, 293), (550, 293)):
        merge.ring(cx, cy, 0, 5, RIM)
    for (cx, cy) in ((250, 453), (550, 453)):
        merge.ring(cx, cy, 0, 4, RIM)
    pics["ZZ_Cthale_gauge_merge.image32.png"] = merge

    pics["Cthale_sgauge_Major_tick.image32.rot.png"] = tick(10)
    pics["Cthale_sgauge_Minor_tick.image32.rot.png"] = tick(5)
    pics["Cthale_compassCOG.image32.png"] = needle(8, 144, (230, 110, 20, 255))
    pics["Cthale_compassHDG.image32.png"] = needle(8, 144, (20, 150, 60, 255))

    sp = Pic(2, 50)
    sp.rect(0, 0, 2, 50, LINE)
    pics["ZZ_Cthale_D_unitsspacer.image32.png"] = sp

    # ---- data view ----------------------------------------------------------
    d = Pic(800, 600)
    d.vgrad(0, 0, 800, 600, SKY, SKY_LOW)
    for (x0, y0, x1, y1) in ((0, 0, 800, 2), (0, 198, 800, 200), (0, 396, 800, 398), (0, 500, 800, 502),
                             (266, 0, 268, 396), (533, 0, 535, 396)):
        d.rect(x0, y0, x1, y1, LINE)
    for x in (160, 320, 480, 640):
        d.rect(x, 398, x + 2, 600, LINE)
    pics["Cthale_D_background.image32.png"] = d

    # ---- engine views -------------------------------------------------------
    e = Pic(800, 600)
    e.vgrad(0, 0, 800, 600, SKY, SKY_LOW)
    # tachometer face: centre (400, 320), upper half
    e.ring(400, 320, 0, 318, (238, 242, 246, 255), lambda x, y: y <= 330)
    e.ring(400, 320, 318, 321, RIM, lambda x, y: y <= 330)
    for cx in (130, 670):
        e.ring(cx, 549, 0, 128, FACE)
        e.ring(cx, 549, 128, 131, RIM)
    e.ring(400, 478, 0, 150, FACE)
    e.ring(400, 478, 150, 153, RIM)
    # side boxes under the level arcs
    e.rect(4, 300, 160, 390, PANEL)
    e.rect(640, 300, 796, 390, PANEL)
    # the level arcs' tracks (the fills draw over them)
    for (sx, sgn) in ((296, 1), (504, -1)):
        e.ring(sx, 300, 212, 246, TRACK, lambda x, y, sx=sx, sgn=sgn: y <= 296 and y >= 60 and
               (x < sx if sgn > 0 else x > sx))
    # tick marks the frame does not draw: the tachometer's (14 intervals
    # from 16 degrees over 148, radius 296) and the small dials' (16 from
    # 344.5 over 211, radius 118); angles grow through the top
    def ticks(p, cx, cy, start, total, n, major, r, long_len, short_len):
        for i in range(n + 1):
            a = math.radians(start + total * i / n)
            ln = long_len if i % major == 0 else short_len
            dx, dy = -math.cos(a), -math.sin(a)
            p.line(cx + dx * (r - ln), cy + dy * (r - ln), cx + dx * r, cy + dy * r, 3 if i % major == 0 else 2, RIM)
    ticks(e, 400, 320, 16.0, 148.0, 14, 2, 300, 18, 10)
    for cx in (130, 670):
        ticks(e, cx, 549, 344.5, 211.0, 16, 4, 126, 10, 5)
    pics["Cthale_eng_background.image32.png"] = e

    def level_fill(left):
        p = Pic(210, 236)
        # the arc round (296, 300) on the screen; the picture's lower-left is
        # (4, 305) from the bottom, so its top-left is (4, 59) (or 590, 59)
        ox = 4 if left else 590
        cx, cy = 296 - ox if left else 504 - ox, 300 - 59
        p.ring(cx, cy, 214, 244, lambda a: (230, 170, 40, 230) if True else None,
               lambda x, y: y <= cy - 4 and ((x < cx) if left else (x > cx)))
        return p

    pics["Cthale_eng_Lbgfill.image32.png"] = level_fill(True)
    pics["Cthale_eng_Rbgfill.image32.png"] = level_fill(False)

    # tachometers (centre at the bottom row; start 16 degrees, 148 degrees through the top)
    pics["Cthale_eng_portfill.image32.png"] = arc_fill(636, 319, 318, 318, 250, 290, 16.0, 148.0)
    pics["Cthale_eng_starfill.image32.png"] = arc_fill(480, 240, 240, 240, 196, 232, 16.0, 148.0)
    pics["Cthale_eng_1engfill.image32.png"] = arc_fill(624, 316, 312, 312, 240, 282, 16.0, 148.0)
    pics["Cthale_ENGgaugefill.image32.png"] = arc_fill(257, 182, 128.5, 128, 98, 116, 344.5 - 360.0, 211.0)
    pics["Cthale_eng_port_Pointer.image32.rot.png"] = needle(6, 326, (240, 70, 50, 255))
    pics["Cthale_eng_star_Pointer.image32.rot.png"] = needle(6, 240, (20, 110, 200, 255))
    pics["Cthale_1eng_Pointer.image32.rot.png"] = needle(6, 322, (240, 70, 50, 255))

    cel = Pic(34, 29)
    # an engine block outline with a warning colour
    amber = (250, 170, 20, 255)
    cel.rect(6, 8, 28, 24, amber)
    cel.rect(10, 4, 22, 8, amber)
    cel.rect(2, 12, 6, 20, amber)
    cel.rect(28, 10, 32, 22, amber)
    cel.rect(12, 12, 22, 20, (60, 30, 0, 255))
    pics["Cthale_eng_cel.image32.png"] = cel

    for name, (cx, cy, r) in (("ZZ_Cthale_2eng_merge", (400, 320, 318)), ("ZZ_Cthale_1eng_merge", (397, 317, 312))):
        m = Pic(800, 600)
        m.ring(cx, cy, 0, 8, RIM)
        m.rect(cx - 140, cy - 4, cx + 140, cy - 2, LINE)
        for (x, y) in ((130, 549), (670, 549)):
            m.ring(x, y, 0, 5, RIM)
        pics[name + ".image32.png"] = m

    for name, p in sorted(pics.items()):
        p.save(out + "/" + name)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
