#!/usr/bin/env python3
"""Writes the text tables of the object descriptions as a C++ source: per
language (English, French, Spanish, German, Italian) the phrase words, the
attribute names and the system texts, and the language-independent index
tables that map the engine's text ids, attribute codes and value ids to
them.

English comes from the engine's own data: the value texts of the
enumerated and listed attributes from src/chartkit/ch2_systext.cpp (in the
attribute order of src/chartkit/ch2_attr.cpp), the attribute names and
class descriptions from attribute_names.txt and class_names.txt beside this
script, the rest below. The other four languages are ours: translations.tsv
beside this script gives for each English text its French, Spanish, German
and Italian (UTF-8 there, written out in ISO 8859-1). The phrase words are
not translated text by text (one English colour has several German forms):
phrases.tsv gives all 198 in the five languages.

    tools/xpgen/xp_tables.py src/chartkit            # writes xp_lang_data.cpp
    tools/xpgen/xp_tables.py --missing fr            # English texts without a French one
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
KIT = os.path.join(ROOT, 'src', 'chartkit')

LANGS = ['en', 'fr', 'es', 'de', 'it']
NAMES = {'en': 'English', 'fr': 'French', 'es': 'Spanish', 'de': 'German', 'it': 'Italian'}
MARKERS = {'en': 'ERROR TEXT (ENGLISH)', 'fr': 'ERREUR DANS LE TEXTE (FRANÇAIS)',
           'es': 'ERROR EN EL TEXTO (ESPAÑOL)', 'de': 'FEHLER IM TEXT (DEUTSCH)',
           'it': 'ERRORE NEL TESTO (ITALIANO)'}

PHRASES = 198
ATTRIBUTE_NAMES = 228
SYSTEM_TEXTS = 1512
IDS = 1686
VALUE_IDS_END = 1332          # value ids are 3 .. 1331
FIRST_VALUE_TEXT = 4          # value texts are system texts 4 .. 1200
LAST_VALUE_TEXT = 1200
CLASS_TEXTS = 1201            # classes 0..159, then 200..213
UNKNOWN_CODE = 1375
EMPTY = 1376
LAYER_TEXTS = 1377            # .. 1422
GUIDE_TEXTS = 1423            # .. 1510
GUIDE_NAME, PHOTO_NAME = 1511, 1512
ENCODING_ROWS = 261
LAST_NAMED_CODE = 227         # codes from 227 on have no name and no value texts

# Where a value id must fall: the first id of these attributes.
ANCHORS = {'BCNSHP': 3, 'BOYSHP': 10, 'CATCAM': 67, 'LITCHR': 816, 'MARSYS': 853}
# Ids kept free after an attribute's values (room for values the catalogue
# adds), so that the anchors hold.
RESERVE = {'CATBUA': 2, 'JRSDTN': 29}
# The chart maker's service codes are worded by the port-services lines, not
# by value texts.
NO_VALUE_TEXTS = {'catser', 'catsub'}

# The port-services guide: kinds of business, the unknown values, places,
# harbours, fuels, ratings, cuisines and days.
GUIDE = [
    'Ship building & repairing', 'Boat dealers', 'Boat rental', 'Chandlery', 'Marina', 'Yacht club',
    'Sailing school', 'Diving centre', 'Fishing tackle', 'Fuel station', 'Engine repair', 'Sail makers',
    'Marine electronics', 'Boat storage', 'Boat lift', 'Slipway', 'Customs', 'Harbour master', 'Coast guard',
    'Police', 'Hospital', 'Pharmacy', 'Doctor', 'Bank', 'Post office', 'Tourist information', 'Hotel',
    'Restaurant', 'Bar', 'Supermarket', 'Laundry', 'Showers', 'Toilets', 'Car rental', 'Taxi', 'Bus station',
    'Railway station', 'Airport', 'Ferry terminal', 'Water vessels and port regulating agencies',
    'UNKNOWN', 'Undefined', 'Unknown',
    'On the pier', 'Not on the pier', 'Near', 'Other',
    'Military', 'Channel', 'Pleasure', 'Merchant', 'Fishing',
    'Diesel', 'Gasoline',
    '*', '**', '***', '****', '*****',
    'Greek', 'Italian', 'French', 'Spanish', 'German', 'Chinese', 'Japanese', 'Indian', 'Mexican', 'Thai',
    'Turkish', 'American', 'British', 'Portuguese', 'Lebanese', 'Vietnamese', 'Korean', 'International',
    'Vegetarian', 'Pizza', 'Fast food', 'Seafood',
    'Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday',
]
# The sentence end reads the same in every language.
SAME = {'.'}


def unescape(s):
    out = bytearray()
    i = 0
    while i < len(s):
        if s[i] == '\\':
            if s[i + 1] in '01234567':
                out.append(int(s[i + 1:i + 4], 8))
                i += 4
                continue
            out += s[i + 1].encode()
            i += 2
            continue
        out += s[i].encode()
        i += 1
    return out.decode('cp1252')


def attribute_rows():
    src = open(os.path.join(KIT, 'ch2_attr.cpp')).read()
    rows = re.findall(r'\{"([\w ]+)", (\d+), \'(\w)\', (\d+), (\d+), (-?\d+)\}', src)
    return sorted((int(c), a, s, int(u), int(k), int(d)) for a, c, s, u, k, d in rows)


def issue_texts():
    texts = []
    for line in open(os.path.join(KIT, 'ch2_systext.cpp')):
        m = re.match(r'\s+(nullptr|".*"),\s+// (\d+)$', line)
        if m:
            texts.append(None if m.group(1) == 'nullptr' else unescape(m.group(1)[1:-1]))
    return texts


def quoted_list(name):
    out = {}
    for line in open(os.path.join(HERE, name), encoding='utf-8'):
        if line.startswith('#') or not line.strip():
            continue
        m = re.match(r'(\d+) (\S+) "(.*)"$', line.rstrip('\n'))
        out[int(m.group(1))] = (m.group(2), m.group(3))
    return out


def layer_names():
    src = open(os.path.join(KIT, 'ch2_attr.cpp')).read()
    names = []
    for n in re.findall(r'\{\d+, \d+, "([^"]+)"\}', src):
        n = 'ILLEGAL' if n.startswith('ILLEGAL ') else n
        if n not in names:
            names.append(n)
    return names


def value_texts(rows, texts):
    """(first id per attribute code, the value texts in id order, id -> text or None)."""
    firsts = sorted({d for c, a, s, u, k, d in rows if s in 'EL' and d > 0}) + [len(texts)]
    ids = [None] * VALUE_IDS_END
    first_id = {}
    nid = 3
    seen = set()
    for c, a, s, u, k, d in rows:
        if s not in 'EL' or d <= 0 or d in seen or c >= LAST_NAMED_CODE or a in NO_VALUE_TEXTS:
            continue
        seen.add(d)
        slot = firsts[firsts.index(d) + 1] - d
        used = [i for i in range(slot) if texts[d + i] is not None]
        if not used:
            continue
        length = used[-1] + 1
        if a in ANCHORS:
            assert nid == ANCHORS[a], (a, nid, ANCHORS[a])
        first_id[c] = nid
        for i in range(length):
            ids[nid + i] = texts[d + i]
        nid += length + RESERVE.get(a, 0)
    assert nid <= VALUE_IDS_END, nid
    return first_id, ids


def english(rows, texts):
    first_id, ids = value_texts(rows, texts)
    attrs = quoted_list('attribute_names.txt')
    classes = quoted_list('class_names.txt')
    phrase = [''] * PHRASES
    phrase[0], phrase[197] = '.', 'Vertical Soundings'
    names = [''] * ATTRIBUTE_NAMES
    for code, (acr, t) in attrs.items():
        names[code] = t
    system = [''] * SYSTEM_TEXTS
    system[0], system[1], system[2] = MARKERS['en'], 'Data not available', 'Unknown'
    ll = [EMPTY] * IDS
    ll[0], ll[1], ll[2] = 1, 2, 3
    number = FIRST_VALUE_TEXT
    for i in range(3, VALUE_IDS_END):
        if ids[i] is not None:
            system[number - 1] = ids[i]
            ll[i] = number
            number += 1
    assert number - 1 <= LAST_VALUE_TEXT, number
    for a in range(160):
        system[CLASS_TEXTS - 1 + a] = classes[a][1]
        ll[1332 + 2 * a] = CLASS_TEXTS + a
    for a in range(200, 217):
        if a <= 213:
            system[CLASS_TEXTS + 160 - 1 + a - 200] = classes[a][1]
            ll[1252 + 2 * a] = CLASS_TEXTS + 160 + a - 200
    ll[1252 + 2 * 214], ll[1252 + 2 * 215], ll[1252 + 2 * 216] = GUIDE_NAME, PHOTO_NAME, UNKNOWN_CODE
    assert classes[214][1] == 'Port Service Guide' and classes[215][1] == 'Panoramic Photo'
    assert classes[216][1] == 'Unknown code'
    system[UNKNOWN_CODE - 1] = 'Unknown code'
    layers = layer_names()
    assert len(layers) == 46, len(layers)
    for i, t in enumerate(layers):
        system[LAYER_TEXTS - 1 + i] = t
    assert len(GUIDE) == 88, len(GUIDE)
    for i, t in enumerate(GUIDE):
        system[GUIDE_TEXTS - 1 + i] = t
    system[GUIDE_NAME - 1], system[PHOTO_NAME - 1] = 'Port Service Guide', 'Panoramic Photo'
    return first_id, phrase, names, system, ll


def phrase_words():
    """lang -> the 198 phrase words, from phrases.tsv."""
    out = {lang: [None] * PHRASES for lang in LANGS}
    path = os.path.join(HERE, 'phrases.tsv')
    for n, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        cols = line.split('\t')
        assert len(cols) == 6, '%s:%d: %d columns' % (path, n, len(cols))
        number = int(cols[0])
        assert 1 <= number <= PHRASES and out['en'][number - 1] is None, '%s:%d' % (path, n)
        for lang, text in zip(LANGS, cols[1:]):
            text.encode('iso-8859-1')
            assert len(text) <= 49, '%s:%d: %s' % (path, n, text)
            out[lang][number - 1] = text
    for lang in LANGS:
        assert None not in out[lang], 'phrases.tsv: a number missing'
    return out


def translations(lang):
    """English text -> its translation into lang, from translations.tsv."""
    out = {}
    column = LANGS.index(lang)
    path = os.path.join(HERE, 'translations.tsv')
    if not os.path.exists(path):
        return out
    for n, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        cols = line.split('\t')
        assert len(cols) == 5, '%s:%d: %d columns' % (path, n, len(cols))
        assert cols[0] not in out, '%s:%d: %s twice' % (path, n, cols[0])
        out[cols[0]] = cols[column]
    return out


def translate(lang, tables, tr, missing):
    res = []
    for table in tables:
        t2 = []
        for t in table:
            if t == '' or t in SAME:
                t2.append(t)
            elif t == MARKERS['en']:
                t2.append(MARKERS[lang])
            elif t in tr or t.rstrip() in tr:
                v = tr[t] if t in tr else tr[t.rstrip()]
                t2.append(v)
            else:
                missing.append(t)
                t2.append('')
        res.append(t2)
    return res


def cstr(s):
    out = ''
    raw = s.encode('iso-8859-1')
    for i, b in enumerate(raw):
        c = chr(b)
        if c in '"\\':
            out += '\\' + c
        elif 32 <= b < 127:
            # An octal escape is followed by a digit: keep them apart.
            out += c
        else:
            out += '\\%03o' % b
            if i + 1 < len(raw) and chr(raw[i + 1]) in '01234567':
                out += '""'
    return '"' + out + '"'


def main():
    rows = attribute_rows()
    texts = issue_texts()
    first_id, phrase, names, system, ll = english(rows, texts)
    if len(sys.argv) > 2 and sys.argv[1] == '--missing':
        missing = []
        translate(sys.argv[2], [names, system], translations(sys.argv[2]), missing)
        seen = set()
        for t in missing:
            if t not in seen:
                seen.add(t)
                print(t)
        return
    out = sys.argv[1] if len(sys.argv) > 1 else KIT
    words = phrase_words()
    tables = {'en': [words['en'], names, system]}
    for lang in LANGS[1:]:
        missing = []
        tables[lang] = [words[lang]] + translate(lang, [names, system], translations(lang), missing)
        if missing:
            sys.stderr.write('%s: %d texts without a translation\n' % (lang, len(set(missing))))
    with open(os.path.join(out, 'xp_lang_data.cpp'), 'w', encoding='iso-8859-1') as o:
        o.write('// Generated by tools/xpgen/xp_tables.py: the description texts of the\n'
                '// five languages and their index tables. Do not edit.\n'
                '#include "chartkit/xp_lang.h"\n\n')
        kinds = [('Table', PHRASES), ('AttributeTable', ATTRIBUTE_NAMES),
                 ('SystemTextResourcesTable', SYSTEM_TEXTS)]
        for lang in LANGS:
            for (kind, count), table in zip(kinds, tables[lang]):
                assert len(table) == count
                o.write('const char* const xp_%s%s[%d] = {\n' % (NAMES[lang], kind, count))
                for i, t in enumerate(table):
                    o.write('    %s,  // %d\n' % (cstr(t), i + 1))
                o.write('};\n\n')
        o.write('const S32 xp_SystemTextResourcesLL[%d] = {\n' % IDS)
        for i in range(0, IDS, 12):
            o.write('    %s,\n' % ', '.join(str(v) for v in ll[i:i + 12]))
        o.write('};\n\n')
        o.write('const U16 LLextendS57AttributeEncodingTextTable[%d] = {\n' % ENCODING_ROWS)
        ext = [c + 1 if c <= LAST_NAMED_CODE else 0 for c in range(ENCODING_ROWS)]
        for i in range(0, ENCODING_ROWS, 16):
            o.write('    %s,\n' % ', '.join(str(v) for v in ext[i:i + 16]))
        o.write('};\n\n')
        o.write('const XP_ATTRIBUTE_ENCODING xp_sglAttributeEncodingTable[%d] = {\n' % ENCODING_ROWS)
        by_code = {c: (a, s, u, k, d) for c, a, s, u, k, d in rows}
        for c in range(ENCODING_ROWS):
            if 1 <= c < LAST_NAMED_CODE and c in by_code:
                a, s, u, k, d = by_code[c]
                last = first_id.get(c, 0) if s in 'EL' else max(d, 0)
                o.write('    {"%s", %d, \'%s\', %d, %d, %d},\n' % (a, c, s, u, k, last))
            elif c == LAST_NAMED_CODE:
                o.write('    {"      ", 0, 0, 0, 0, 0},\n')
            else:
                o.write('    {"", 0, 0, 0, 0, 0},\n')
        o.write('};\n')


main()
