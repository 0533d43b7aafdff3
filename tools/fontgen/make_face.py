#!/usr/bin/python3
"""Builds the TrueType face of the program's scalable text from a free face.

    make_face.py --input DejaVuSansCondensed-Bold.ttf --codepages codepages.txt --output face.ttf

The face keeps the glyphs of the two 8-bit character sets of codepages.txt
(and of printable ASCII), is marked bold (weight class 700) and condensed
(width class 3), and gets exactly three character maps, in this order:
  0: platform 1 (Macintosh), encoding 0: the Latin set's bytes
  1: platform 1, encoding 0: the Croatian/Russian/Bulgarian set's bytes
(both format 6, a byte table with 16-bit glyph indices: the face has more
than 256 glyphs, more than format 0 can address)
  2: platform 3 (Windows), encoding 1 (Unicode BMP), format 4
The output is the same for the same input (no time stamps are changed).
"""
import argparse
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

# The language field of the second byte map (Macintosh language code of
# Russian plus one), which also orders it after the first (language 0).
CRORUS_LANGUAGE = 33


def read_codepages(path):
    latin, crorus = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 3:
                sys.exit("make_face: %s: a line needs byte, latin and cro_rus" % path)
            b = int(line[0], 16)
            if line[1] != "-":
                latin[b] = int(line[1], 16)
            if line[2] != "-":
                crorus[b] = int(line[2], 16)
    return latin, crorus


def byte_map(codes, best, which):
    table = {}
    for b, u in sorted(codes.items()):
        if u not in best:
            sys.exit("make_face: the face has no glyph for U+%04X (%s set, byte %d)" % (u, which, b))
        table[b] = best[u]
    return table


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--input", required=True)
    ap.add_argument("--codepages", required=True)
    ap.add_argument("--output", required=True)
    args = ap.parse_args()

    latin, crorus = read_codepages(args.codepages)
    unicodes = set(latin.values()) | set(crorus.values()) | set(range(0x20, 0x7F))

    font = TTFont(args.input, recalcTimestamp=False)
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)

    best = font.getBestCmap()
    maps = []
    for table, language, which in ((latin, 0, "Latin"), (crorus, CRORUS_LANGUAGE, "Croatian/Russian")):
        sub = CmapSubtable.newSubtable(6)
        sub.platformID, sub.platEncID, sub.language = 1, 0, language
        sub.cmap = byte_map(table, best, which)
        maps.append(sub)
    uni = CmapSubtable.newSubtable(4)
    uni.platformID, uni.platEncID, uni.language = 3, 1, 0
    uni.cmap = {u: g for u, g in best.items() if u <= 0xFFFF}
    maps.append(uni)
    font["cmap"].tables = maps

    font["OS/2"].usWeightClass = 700
    font["OS/2"].usWidthClass = 3
    font.save(args.output, reorderTables=True)


if __name__ == "__main__":
    main()
