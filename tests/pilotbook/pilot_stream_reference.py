#!/usr/bin/python3
"""The element stream a pilot-book page should give, derived independently
of the browser: libxml2's own whole-file HTML parser (through python3-lxml,
a SAX target: one event per start, end, text piece and comment) reports the
page, and the element-stream rules are applied here to those events.

Prints one entry a line, "KIND<TAB>TEXT": T text, P preformatted line, BR
line break, C comment, H hyperlink marker (its HREF), N named anchor (its
NAME), I image, TITLE the title. Adjacent T entries and adjacent P entries
are joined (where the parser splits a text is its own affair). Bytes
outside printable ASCII and the backslash are written \\xHH.

usage: pilot_stream_reference.py PAGE
"""
import sys

from lxml import etree

NO_FILE = "FILE-NOT-FOUND.htm"


def clean(s):
    out, prev_ctl = [], False
    for ch in s:
        if ord(ch) < 0x20:
            if not prev_ctl:
                out.append(" ")
            prev_ctl = True
        else:
            out.append(ch)
            prev_ctl = False
    return "".join(out)


def name_start(ch):
    return ch.isascii() and (ch.isalpha() or ch in "_:")


class Stream:
    def __init__(self):
        self.entries = []
        self.in_title = self.title_stored = self.in_pre = False
        self.pending_amp = self.after_entity = False

    def add(self, kind, text=""):
        self.entries.append((kind, text))

    def is_break(self, i):
        return 0 <= i < len(self.entries) and self.entries[i][0] == "BR"

    def blank_line(self):
        n = len(self.entries)
        if self.is_break(n - 1) and self.is_break(n - 2):
            return
        if not self.is_break(n - 1):
            self.add("BR")
        self.add("BR")

    def text(self, t):
        if not t:
            return
        if self.in_title:
            if not self.title_stored:
                self.title_stored = True
                self.add("TITLE", clean(t[:256]))
            return
        if self.in_pre:
            pieces = t.split("\n")
            for i, piece in enumerate(pieces):
                kept = "".join(ch for ch in piece if ord(ch) >= 0x20)
                if kept:
                    self.add("P", kept)
                if i < len(pieces) - 1:
                    self.add("BR")
            return
        if len(t) == 1 and ord(t) < 0x20:
            return
        self.add("T", clean(t))

    def flush_amp(self):
        self.after_entity = False
        if self.pending_amp:
            self.pending_amp = False
            self.text("&")

    def data(self, t):
        if not t:
            return
        if t == "&":
            self.flush_amp()
            self.pending_amp = True
            return
        if self.after_entity:
            self.after_entity = False
            if t[0] == ";":
                self.text(t[1:])
                return
        if self.pending_amp and name_start(t[0]) and not (self.in_title or self.in_pre):
            self.pending_amp = False
            self.add("T", clean("&" + t[:256]))
            self.after_entity = True
            return
        if self.pending_amp:
            self.pending_amp = False
            self.text("&" + t)
            return
        self.text(t)

    def start(self, tag, attrib):
        self.flush_amp()
        tag = tag.lower()
        if tag == "a":
            for key, kind in (("href", "H"), ("name", "N")):
                if key in attrib:
                    value = attrib[key] or NO_FILE
                    self.add(kind, clean(value[:256]))
                    break
        elif tag in ("br", "center") or (len(tag) == 2 and tag[0] == "h" and tag[1] in "123456"):
            self.add("BR")
        elif tag == "img":
            self.add("I")
        elif tag == "p":
            self.blank_line()
        elif tag == "pre":
            self.in_pre = True
        elif tag == "title":
            self.in_title = True

    def end(self, tag):
        self.flush_amp()
        tag = tag.lower()
        if tag == "center" or (len(tag) == 2 and tag[0] == "h" and tag[1] in "123456"):
            self.add("BR")
        elif tag == "p":
            self.blank_line()
        elif tag == "pre":
            self.in_pre = False
        elif tag == "title":
            self.in_title = False

    def comment(self, c):
        self.flush_amp()
        self.add("C", clean(c[:256]))

    def close(self):
        self.flush_amp()


def escape(text):
    raw = text.encode("latin-1", errors="replace")
    return "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02X" % b for b in raw)


def main():
    stream = Stream()
    parser = etree.HTMLParser(target=stream, encoding="iso-8859-1")
    etree.parse(sys.argv[1], parser)
    joined = []
    for kind, text in stream.entries:
        if joined and kind in ("T", "P") and joined[-1][0] == kind:
            joined[-1] = (kind, joined[-1][1] + text)
        else:
            joined.append((kind, text))
    for kind, text in joined:
        print("%s\t%s" % (kind, escape(text)))


if __name__ == "__main__":
    main()
