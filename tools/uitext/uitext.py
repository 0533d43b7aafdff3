#!/usr/bin/env python3
"""The user-interface texts of the program: gettext catalogs to 22-entry tables.

The catalog lives in po/: pelvar.pot holds every text in English (the msgid)
with the C++ name of its table, po/<code>.po one translation per language of
po/languages.txt. Each table is a list of 22 byte strings, one per language
slot, each in the single-byte code of the bitmap font set its language uses
(tools/fontgen/codepages.txt).

    uitext.py generate  writes the C++ header of the tables (and an index of
                        the catalog for the tests); a character that no font
                        of its language can draw is an error naming the text
                        and the language; a missing translation shows the
                        English text until it is added (the check fails)
    uitext.py check     checks the catalog and the sources: every language has
                        every text, translated and reviewed, with the English
                        placeholders, drawable, within its byte limit; gettext's
                        msgfmt --check judges the c-format entries; every table
                        in the sources comes from the catalog

Extracted comments of the template steer the tables:
    #. name: Startup_Normal [Other_Name ...]   the C++ table(s) of the text
    #. box: 16x17 font, 400 px[, 3 lines]      where the text is drawn: wrapped
                                               at that width in that standard
                                               font it takes at most that many
                                               lines (1 when not given)
    #. bytes: 31                               the most bytes the text may take
    #. prefer: 14 [...]                        where a character of the text has
                                               two bytes in its font set, the
                                               byte (hexadecimal) it takes here
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

NUM_LANGUAGES = 22
SET_NAMES = {"latin": "the Latin font set", "crorus": "the Croatian/Russian font set"}

# Greek capitals drawn with the Latin glyph of the same shape: the Latin set
# holds only the Greek capitals that differ from Latin letters.
GREEK_LATIN_CAPITALS = {
    0x0391: 0x41, 0x0392: 0x42, 0x0395: 0x45, 0x0396: 0x5A, 0x0397: 0x48, 0x0399: 0x49, 0x039A: 0x4B,
    0x039C: 0x4D, 0x039D: 0x4E, 0x039F: 0x4F, 0x03A1: 0x50, 0x03A4: 0x54, 0x03A7: 0x58,
}


class CatalogError(Exception):
    pass


# ---- PO files --------------------------------------------------------------------------------


class Entry:
    def __init__(self):
        self.ctx = None
        self.msgid = None
        self.msgstr = None
        self.flags = set()
        self.extracted = []
        self.references = []
        self.obsolete = False
        self.line = 0

    @property
    def key(self):
        return (self.ctx, self.msgid)

    def describe(self):
        return ('"%s"' % self.msgid) + (' (context "%s")' % self.ctx if self.ctx is not None else "")


_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def _unquote(text, where):
    text = text.strip()
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise CatalogError("%s: a quoted string was expected" % where)
    out = []
    i, body = 0, text[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\":
            i += 1
            if i >= len(body) or body[i] not in _ESCAPES:
                raise CatalogError("%s: unknown escape in %s" % (where, text))
            out.append(_ESCAPES[body[i]])
        elif c == '"':
            raise CatalogError("%s: unescaped quote in %s" % (where, text))
        else:
            out.append(c)
        i += 1
    return "".join(out)


def read_po(path):
    """The entries of a PO file, header first (msgid "")."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        raise CatalogError("%s: %s" % (path, e))
    entries = []
    cur = Entry()
    field = None

    def finish():
        nonlocal cur, field
        if cur.msgid is not None:
            if cur.msgstr is None:
                raise CatalogError("%s:%d: msgid without msgstr" % (path, cur.line))
            entries.append(cur)
        elif cur.ctx is not None or cur.msgstr is not None:
            raise CatalogError("%s:%d: entry without msgid" % (path, cur.line))
        cur = Entry()
        field = None

    for n, raw in enumerate(lines, 1):
        where = "%s:%d" % (path, n)
        line = raw.strip()
        if line.startswith("#~"):
            if cur.msgid is not None and not cur.obsolete:
                finish()
            cur.obsolete = True
            line = line[2:].strip()
            if not line:
                continue
        if not line:
            if cur.msgid is not None:
                finish()
            continue
        if line.startswith("#"):
            if cur.msgid is not None and field is not None:
                finish()
            if line.startswith("#."):
                cur.extracted.append(line[2:].strip())
            elif line.startswith("#:"):
                cur.references.extend(line[2:].split())
            elif line.startswith("#,"):
                cur.flags.update(f.strip() for f in line[2:].split(",") if f.strip())
            continue
        m = re.match(r"(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+(.*)$", line)
        if m:
            keyword, value = m.group(1), _unquote(m.group(2), where)
            if keyword == "msgctxt":
                if cur.msgid is not None:
                    finish()
                cur.ctx, field = value, "ctx"
                cur.line = cur.line or n
            elif keyword == "msgid":
                if cur.msgid is not None:
                    finish()
                cur.msgid, field = value, "msgid"
                cur.line = cur.line or n
            elif keyword == "msgid_plural":
                raise CatalogError("%s: plural forms are not used by the program's texts" % where)
            else:
                if cur.msgid is None:
                    raise CatalogError("%s: msgstr without msgid" % where)
                if keyword != "msgstr":
                    raise CatalogError("%s: plural forms are not used by the program's texts" % where)
                cur.msgstr, field = value, "msgstr"
            continue
        if line.startswith('"') and field is not None:
            value = _unquote(line, where)
            if field == "ctx":
                cur.ctx += value
            elif field == "msgid":
                cur.msgid += value
            else:
                cur.msgstr += value
            continue
        raise CatalogError("%s: cannot read: %s" % (where, raw))
    finish()
    return entries


def header_fields(entries):
    for e in entries:
        if e.msgid == "" and e.ctx is None:
            fields = {}
            for line in e.msgstr.split("\n"):
                if ":" in line:
                    k, v = line.split(":", 1)
                    fields[k.strip()] = v.strip()
            return fields
    return None


# ---- The template -----------------------------------------------------------------------------

_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
_BOX = re.compile(r"^box:\s*(\d+x\d+) font,\s*(\d+) px(?:,\s*(\d+) lines?)?\s*$")
_BYTES = re.compile(r"^bytes:\s*(\d+)\s*$")
_PREFER = re.compile(r"^prefer:((?:\s+[0-9A-Fa-f]{2})+)\s*$")
FONTS = ("9x13", "11x14", "16x17")


class Text:
    """One message of the template with what the tables need of it."""

    def __init__(self, entry, path):
        self.entry = entry
        self.names = []
        self.boxes = []
        self.max_bytes = None
        self.prefer = []
        where = "%s:%d" % (path, entry.line)
        for c in entry.extracted:
            if c.startswith("name:"):
                for name in c[5:].split():
                    if not _NAME.match(name):
                        raise CatalogError("%s: %r is no C++ name" % (where, name))
                    self.names.append(name)
            elif c.startswith("box:"):
                m = _BOX.match(c)
                if not m or m.group(1) not in FONTS:
                    raise CatalogError('%s: "%s": a box reads "box: <%s> font, <width> px[, <n> lines]"'
                                       % (where, c, "|".join(FONTS)))
                if self.boxes:
                    raise CatalogError("%s: a text has one box" % where)
                self.boxes.append((m.group(1), int(m.group(2)), int(m.group(3) or 1)))
            elif c.startswith("bytes:"):
                m = _BYTES.match(c)
                if not m:
                    raise CatalogError('%s: "%s": a limit reads "bytes: <n>"' % (where, c))
                self.max_bytes = int(m.group(1))
            elif c.startswith("prefer:"):
                m = _PREFER.match(c)
                if not m:
                    raise CatalogError('%s: "%s": a preference reads "prefer: <byte> ..." in hexadecimal' % (where, c))
                self.prefer += [int(b, 16) for b in m.group(1).split()]
        if not self.names:
            raise CatalogError('%s: %s has no "#. name:" line naming its C++ table' % (where, entry.describe()))
        if entry.msgid == "":
            raise CatalogError("%s: an empty English text" % where)


def read_template(podir):
    path = os.path.join(podir, "pelvar.pot")
    texts, names, keys = [], {}, set()
    for e in read_po(path):
        if e.msgid == "" and e.ctx is None:
            continue
        if e.obsolete:
            raise CatalogError("%s:%d: the template holds no obsolete entries" % (path, e.line))
        if e.key in keys:
            raise CatalogError("%s:%d: %s is in the template twice" % (path, e.line, e.describe()))
        keys.add(e.key)
        t = Text(e, path)
        for name in t.names:
            if name in names:
                raise CatalogError("%s:%d: the name %s is given twice" % (path, e.line, name))
            names[name] = t
        texts.append(t)
    return texts


# ---- Languages and font sets ------------------------------------------------------------------


class Language:
    def __init__(self, slot, code, fontset, english, own_name, other_names):
        self.slot, self.code, self.fontset = slot, code, fontset
        self.english = english
        self.own_name = own_name
        self.other_names = other_names  # font set -> the name as that set draws it


def table_lines(path):
    """The lines of a table file that hold something besides a # comment,
    with their line numbers."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        raise CatalogError("%s: %s" % (path, e))
    for n, line in enumerate(lines, 1):
        line = line.split("#", 1)[0].strip()
        if line:
            yield n, line


def read_languages(podir):
    """po/languages.txt: slot, code, font set, English name, own name[,
    set=name ...] a line."""
    path = os.path.join(podir, "languages.txt")
    langs = []
    for n, line in table_lines(path):
        fields = re.split(r"\s{2,}|\t", line)
        if len(fields) < 5 or not fields[0].isdigit() or fields[2] not in SET_NAMES or not _NAME.match(fields[3]):
            raise CatalogError("%s:%d: expected: slot  code  latin|crorus  English  own name  [set=name]"
                               % (path, n))
        others = {}
        for extra in fields[5:]:
            k, _, v = extra.partition("=")
            if k not in SET_NAMES or not v:
                raise CatalogError("%s:%d: %r: a name in another font set reads latin=... or crorus=..." %
                                   (path, n, extra))
            others[k] = v
        langs.append(Language(int(fields[0]), fields[1], fields[2], fields[3], fields[4], others))
    slots = sorted(l.slot for l in langs)
    if slots != list(range(NUM_LANGUAGES)):
        raise CatalogError("%s: the slots must be 0 to %d, each once" % (path, NUM_LANGUAGES - 1))
    if langs[0].slot != 0 or langs[0].code != "en":
        raise CatalogError("%s: English comes first, in slot 0" % path)
    return sorted(langs, key=lambda l: l.slot)


def read_codepages(path):
    """Unicode character -> byte, for each font set, from codepages.txt."""
    sets = {"latin": {}, "crorus": {}}
    for n, line in table_lines(path):
        line = line.split()
        if len(line) != 3:
            raise CatalogError("%s:%d: expected: byte latin cro_rus" % (path, n))
        byte = int(line[0], 16)
        for name, code in zip(("latin", "crorus"), line[1:]):
            if code == "-":
                continue
            ch = chr(int(code, 16))
            old = sets[name].get(ch)
            # Where a character has two bytes, the printable one wins.
            if old is None or (old < 0x20 <= byte):
                sets[name][ch] = byte
    for ch, byte in GREEK_LATIN_CAPITALS.items():
        sets["latin"].setdefault(chr(ch), byte)
    return sets


def read_codepage_bytes(path):
    """Byte -> Unicode character, for each font set, from codepages.txt."""
    sets = {"latin": {}, "crorus": {}}
    for n, line in table_lines(path):
        line = line.split()
        for name, code in zip(("latin", "crorus"), line[1:]):
            if code != "-":
                sets[name][int(line[0], 16)] = chr(int(code, 16))
    return sets


def encode(text, fontset, codepages, preferred=None):
    """The bytes of text in a font set; raises KeyError(char) for the first
    character the set cannot draw. preferred: character -> byte, where a
    text takes another byte of the same glyph than the set's first choice."""
    table = codepages[fontset]
    out = bytearray()
    for ch in text:
        if preferred and ch in preferred:
            out.append(preferred[ch])
            continue
        if ch not in table:
            raise KeyError(ch)
        out.append(table[ch])
    return bytes(out)


def describe_char(ch):
    return "'%s' (U+%04X)" % (ch, ord(ch))


# ---- The catalog as a whole --------------------------------------------------------------------


class Catalog:
    def __init__(self, podir, codepages_path):
        self.podir = podir
        self.texts = read_template(podir)
        self.languages = read_languages(podir)
        self.codepages = read_codepages(codepages_path)
        self.codepage_bytes = read_codepage_bytes(codepages_path)
        self.translations = {}  # code -> {key: Entry}
        self.po_entries = {}  # code -> [Entry]
        for lang in self.languages[1:]:
            path = self.po_path(lang)
            entries = read_po(path)
            self.po_entries[lang.code] = entries
            table = {}
            for e in entries:
                if e.obsolete or (e.msgid == "" and e.ctx is None):
                    continue
                if e.key in table:
                    raise CatalogError("%s:%d: %s is in the catalog twice" % (path, e.line, e.describe()))
                table[e.key] = e
            self.translations[lang.code] = table

    def preferred(self, text, lang):
        """The bytes a text prefers in a language's font set (#. prefer:)."""
        glyphs = self.codepage_bytes[lang.fontset]
        return {glyphs[b]: b for b in text.prefer if b in glyphs}

    def po_path(self, lang):
        return os.path.join(self.podir, lang.code + ".po")

    def translation(self, text, lang):
        """The text shown in a language: its translation when there is a
        reviewed, non-empty one, else the English text."""
        if lang.slot == 0:
            return text.entry.msgid
        e = self.translations[lang.code].get(text.entry.key)
        if e is None or e.msgstr == "" or "fuzzy" in e.flags:
            return text.entry.msgid
        return e.msgstr

    def language_names(self):
        """For each language, its name as each slot's font set draws it."""
        out = []
        for named in self.languages:
            row = []
            for lang in self.languages:
                row.append(named.other_names.get(lang.fontset, named.own_name))
            out.append((named, row))
        return out


# ---- Generation -------------------------------------------------------------------------------


def c_string(data):
    out = ['"']
    for b in data:
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)  # octal: never swallows a following digit
    out.append('"')
    return "".join(out)


def language_table_name(lang):
    return "Lang_" + lang.english


def generate(catalog, header_path, index_path):
    errors = []
    tables = []  # (name, [bytes x 22], text or None)
    for text in catalog.texts:
        row = []
        for lang in catalog.languages:
            shown = catalog.translation(text, lang)
            try:
                row.append(encode(shown, lang.fontset, catalog.codepages, catalog.preferred(text, lang)))
            except KeyError as e:
                where = "po/pelvar.pot" if lang.slot == 0 else "po/%s.po" % lang.code
                errors.append("%s: %s %s: %s has no glyph in %s (%s)" %
                              (where, text.names[0], text.entry.describe(), describe_char(e.args[0]),
                               SET_NAMES[lang.fontset], lang.code))
                row.append(b"")
        for name in text.names:
            tables.append((name, row, text))
    for named, row in catalog.language_names():
        encoded = []
        for lang, name in zip(catalog.languages, row):
            try:
                encoded.append(encode(name, lang.fontset, catalog.codepages))
            except KeyError as e:
                errors.append("po/languages.txt: the name %s of %s: %s has no glyph in %s (%s); give a %s= form" %
                              (name, named.code, describe_char(e.args[0]), SET_NAMES[lang.fontset], lang.code,
                               lang.fontset))
                encoded.append(b"")
        tables.append((language_table_name(named), encoded, None))
    if errors:
        raise CatalogError("\n".join(errors))

    codes = [l.code for l in catalog.languages]
    h = ["// The user-interface texts, one 22-entry table initialiser per text, in the",
         "// language slots' font set codes. Generated by tools/uitext/uitext.py from po/:",
         "// edit the catalog, not this file.",
         "#pragma once", ""]
    for name, row, _ in tables:
        h.append("#define UI_TEXT_%s { \\" % name)
        for code, data in zip(codes, row):
            h.append("  %s, /* %s */ \\" % (c_string(data), code))
        h.append("}")
    h.append("")
    write_if_changed(header_path, "\n".join(h))

    if index_path:
        c = ["// The catalog of the user-interface texts for the tests. Generated by",
             "// tools/uitext/uitext.py from po/.",
             '#include "common/ui_text_catalog.h"', "",
             "const int g_anUiTextFontSet[NUM_LANGUAGES] = {%s};" %
             ", ".join("1" if l.fontset == "crorus" else "0" for l in catalog.languages),
             'const char* const g_apcUiTextLanguageCode[NUM_LANGUAGES] = {%s};' %
             ", ".join('"%s"' % l.code for l in catalog.languages), "",
             "const UI_TEXT_CATALOG_ENTRY g_aUiTextCatalog[] = {"]
        for name, row, text in tables:
            boxes = text.boxes if text else []
            box = boxes[0] if boxes else ("", 0, 0)
            c.append('  {"%s", "%s", %d, %d, %d, %d, UI_TEXT_%s},' %
                     (name, box[0], box[1], box[2], (text.max_bytes or 0) if text else 0,
                      1 if text is None else 0, name))
        c.append("};")
        c.append("const size_t g_nUiTextCatalog = sizeof g_aUiTextCatalog / sizeof g_aUiTextCatalog[0];")
        c.append("")
        write_if_changed(index_path, "\n".join(c))


def write_if_changed(path, content):
    """Writes a file unless it holds that already, so that the files that
    include it are rebuilt only when a text changed."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(tmp, path)


# ---- Checks -----------------------------------------------------------------------------------

_PRINTF = re.compile(r"%(?:\d+\$)?[-+ #0']*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGaAcspn%]")
_BRACES = re.compile(r"\{[^{}]*\}")


def check_catalog(catalog, msgfmt):
    problems = []
    for text in catalog.texts:
        e = text.entry
        if "%" in e.msgid and not ({"c-format", "no-c-format"} & e.flags):
            problems.append("po/pelvar.pot: %s %s holds %% but is marked neither c-format nor no-c-format"
                            % (text.names[0], e.describe()))
        try:
            english = encode(e.msgid, "latin", catalog.codepages)
        except KeyError as k:
            problems.append("po/pelvar.pot: %s %s: %s has no glyph in the Latin font set"
                            % (text.names[0], e.describe(), describe_char(k.args[0])))
            english = b""
        if text.max_bytes is not None and len(english) > text.max_bytes:
            problems.append("po/pelvar.pot: %s %s takes %d bytes, more than its %d"
                            % (text.names[0], e.describe(), len(english), text.max_bytes))

    keys = {t.entry.key: t for t in catalog.texts}
    for lang in catalog.languages[1:]:
        where = "po/%s.po" % lang.code
        entries = catalog.po_entries[lang.code]
        fields = header_fields(entries)
        if fields is None:
            problems.append("%s: no header entry" % where)
        else:
            if fields.get("Language") != lang.code:
                problems.append('%s: the header says "Language: %s", not %s' %
                                (where, fields.get("Language"), lang.code))
            if "charset=UTF-8" not in fields.get("Content-Type", ""):
                problems.append("%s: the catalog must be UTF-8" % where)
        table = catalog.translations[lang.code]
        for e in entries:
            if e.obsolete:
                problems.append("%s:%d: obsolete entry %s: delete it" % (where, e.line, e.describe()))
            elif e.key not in keys and not (e.msgid == "" and e.ctx is None):
                problems.append("%s:%d: %s is not in po/pelvar.pot" % (where, e.line, e.describe()))
        for key, text in keys.items():
            name, e = text.names[0], table.get(key)
            what = "%s: %s %s" % (where, name, text.entry.describe())
            if e is None:
                problems.append("%s: missing" % what)
                continue
            if e.msgstr == "":
                problems.append("%s: not translated" % what)
                continue
            if "fuzzy" in e.flags:
                problems.append("%s: marked fuzzy; review the translation and remove the mark" % what)
            for flag in ("c-format", "no-c-format"):
                if (flag in text.entry.flags) != (flag in e.flags):
                    problems.append("%s: the %s mark differs from the template" % (what, flag))
            if _BRACES.findall(e.msgstr) != _BRACES.findall(e.msgid):
                problems.append("%s: the placeholders %s must stand as in English: %s" %
                                (what, " ".join(_BRACES.findall(e.msgid)) or "(none)", e.msgstr))
            if "c-format" not in e.flags and _PRINTF.findall(e.msgstr) != _PRINTF.findall(e.msgid):
                problems.append("%s: the %% placeholders differ from English: %s" % (what, e.msgstr))
            for label, test in (("leading blanks", lambda s: len(s) - len(s.lstrip(" "))),
                                ("trailing blanks", lambda s: len(s) - len(s.rstrip(" "))),
                                ("leading '/'", lambda s: s.startswith("/"))):
                if test(e.msgstr) != test(e.msgid):
                    problems.append("%s: keep the %s of the English text: \"%s\"" % (what, label, e.msgstr))
            try:
                data = encode(e.msgstr, lang.fontset, catalog.codepages)
            except KeyError as k:
                problems.append("%s: %s has no glyph in %s" % (what, describe_char(k.args[0]),
                                                                SET_NAMES[lang.fontset]))
                continue
            if text.max_bytes is not None and len(data) > text.max_bytes:
                problems.append("%s: takes %d bytes, more than its %d: %s" %
                                (what, len(data), text.max_bytes, e.msgstr))
        if msgfmt:
            r = subprocess.run([msgfmt, "--check", "--output-file=" + os.devnull, catalog.po_path(lang)],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if r.returncode != 0:
                problems.append("%s: msgfmt --check failed:\n%s" % (where, r.stdout.rstrip()))
    return problems


_TABLE = re.compile(r"\bchar\s*\*\s*(?:const\s+)?(\w+)\s*\[\s*(?:NUM_LANGUAGES|22)\s*\]\s*=\s*([^;]*);", re.S)
_USE = re.compile(r"\bUI_TEXT\s*\(\s*(\w+)\s*\)")
_SAME_MACRO = re.compile(r"#\s*define\s+(\w+)\s*\(\s*(\w+)\s*\)\s*\{\s*\2(?:\s*,\s*\2){%d}\s*\}" % (NUM_LANGUAGES - 1))
_ALLOWED = re.compile(r"^(UI_TEXT\s*\(\s*(\w+)\s*\)|UI_TEXT_ENGLISH_ONLY\s*\(.*\))$", re.S)


def check_sources(catalog, srcdir):
    """Every 22-language table of the sources comes from the catalog (or is
    marked as staying English), and every catalog name is used."""
    problems = []
    known = {name for t in catalog.texts for name in t.names}
    known |= {language_table_name(l) for l in catalog.languages}
    used = set()
    for root, dirs, files in os.walk(srcdir):
        dirs.sort()
        for fn in sorted(files):
            if not fn.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            path = os.path.join(root, fn)
            rel = os.path.relpath(path, os.path.dirname(os.path.abspath(srcdir)))
            with open(path, encoding="utf-8", errors="replace") as f:
                src = f.read()

            def line_of(pos):
                return src.count("\n", 0, pos) + 1

            for m in _SAME_MACRO.finditer(src):
                if fn != "ui_text.h":
                    problems.append("%s:%d: the macro %s puts one text in every language slot: "
                                    "take the text from the catalog with UI_TEXT(name)"
                                    % (rel, line_of(m.start()), m.group(1)))
            for m in _TABLE.finditer(src):
                name, init = m.group(1), m.group(2).strip()
                a = _ALLOWED.match(init)
                if not a:
                    problems.append("%s:%d: the table %s is written out in the source: add its texts to "
                                    "po/ and write UI_TEXT(%s)" % (rel, line_of(m.start()), name, name))
                elif a.group(2) is not None and a.group(2) != name:
                    problems.append("%s:%d: the table %s takes the catalog text %s: the names must agree"
                                    % (rel, line_of(m.start()), name, a.group(2)))
            for m in _USE.finditer(src):
                used.add(m.group(1))
                if m.group(1) not in known and fn != "ui_text.h":
                    problems.append("%s:%d: UI_TEXT(%s) is not in po/pelvar.pot"
                                    % (rel, line_of(m.start()), m.group(1)))
    for t in catalog.texts:
        for name in t.names:
            if name not in used:
                problems.append("po/pelvar.pot: %s %s is used nowhere in the sources: delete the entry"
                                % (name, t.entry.describe()))
    return problems


# ---- Command line -------------------------------------------------------------------------------


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("command", choices=("generate", "check"))
    p.add_argument("--po", default=os.path.join(root, "po"), help="the catalog folder")
    p.add_argument("--codepages", default=os.path.join(root, "tools", "fontgen", "codepages.txt"))
    p.add_argument("--src", default=os.path.join(root, "src"), help="the sources to check (check)")
    p.add_argument("--header", help="the header of the tables to write (generate)")
    p.add_argument("--index", help="the catalog index for the tests to write (generate)")
    p.add_argument("--msgfmt", default=shutil.which("msgfmt"), help="gettext's msgfmt (check)")
    args = p.parse_args(argv)
    try:
        catalog = Catalog(args.po, args.codepages)
        if args.command == "generate":
            if not args.header:
                p.error("generate needs --header")
            generate(catalog, args.header, args.index)
            return 0
        if not args.msgfmt:
            print("uitext: gettext's msgfmt is missing (Debian package gettext)", file=sys.stderr)
            return 1
        problems = check_catalog(catalog, args.msgfmt) + check_sources(catalog, args.src)
    except CatalogError as e:
        print(str(e), file=sys.stderr)
        return 1
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print("uitext: %d problem(s) in the texts" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
