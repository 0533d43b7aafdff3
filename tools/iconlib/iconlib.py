"""What the icon drawing scripts share (tools/aisicons, tools/boaticons,
tools/navicons): the point-in-polygon test, the 16-colour icon source
writer for tools/iconconv, and a plain RGB or RGBA PNG writer.

    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "iconlib"))
    from iconlib import inside, write, png
"""
import os
import struct
import zlib


# Even-odd test of (x, y) against the polygon poly (a list of (x, y)).
def inside(poly, x, y):
    c = False
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            c = not c
    return c


# Writes an icon source: the comment lines, its size, then its rows.
def write(folder, name, comment, rows):
    with open(os.path.join(folder, name + ".txt"), "w") as f:
        for line in comment:
            f.write("# " + line + "\n")
        f.write("# %d x %d pixels; 0-F: icon palette index, .: transparent\n" % (len(rows[0]), len(rows)))
        for r in rows:
            f.write(r + "\n")


# An 8-bit PNG of px (w x h tuples, row by row): (r, g, b), or (r, g, b, a)
# with alpha.
def png(path, w, h, px, alpha=False):
    raw = b"".join(b"\0" + bytes(v for p in px[y * w:(y + 1) * w] for v in p) for y in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
