#!/usr/bin/env python3
"""Writes the chart engine's S-57 tables as C++ sources: the English system
texts (the value texts of every enumerated and listed attribute, then the
object class descriptions) and the attribute lists of the object classes.

The S-57 value texts and class lists come from the IHO catalogue as Debian's
gdal-data ships it (/usr/share/gdal); the chart's own attributes and classes
(lower-case acronyms) are ours, below. Run it again when a table changes:
    tools/chartgen/s57_tables.py src/chartkit
"""
import csv
import re
import sys

GDAL = '/usr/share/gdal'
OUT = sys.argv[1] if len(sys.argv) > 1 else 'src/chartkit'


def engine_rows():
    """(code, acronym, storage, first) from the attribute table of the engine."""
    src = open(OUT + '/ch2_attr.cpp').read()
    rows = re.findall(r'\{"(\w+)", (\d+), \'(\w)\', (\d+), (\d+), (-?\d+)\}', src)
    return [(int(c), a, s, int(d)) for a, c, s, u, k, d in rows]


def engine_classes():
    src = open(OUT + '/ch2_attr.cpp').read()
    rows = re.findall(r'\{"([\w ]+)", (\d), (\d), (\d), (\d+)\},\s+// (\d+)', src)
    return {int(n): a for a, p, l, ar, lay, n in rows}


# Value names of the chart's own attributes, one per value from 1.
OURS = {
    'admtyp': ['Country', 'State or province', 'County', 'Municipality', 'District', 'Township', 'Village',
               'Park', 'Reservation', 'Military land', 'Federal land', 'State land', 'Other administrative area'],
    'catbld': ['Church', 'Chapel', 'Cathedral', 'Mosque', 'Temple', 'Synagogue', 'School', 'College',
               'University', 'Hospital', 'Clinic', 'Fire station', 'Police station', 'Post office', 'Town hall',
               'Court house', 'Library', 'Museum', 'Theatre', 'Cinema', 'Stadium', 'Sports hall',
               'Swimming pool', 'Hotel', 'Motel', 'Restaurant', 'Bar', 'Shop', 'Supermarket',
               'Shopping centre', 'Bank', 'Office', 'Factory', 'Warehouse', 'Power station', 'Water works',
               'Sewage works', 'Farm', 'Barn', 'Silo', 'Greenhouse', 'Garage', 'Filling station', 'Car park',
               'Bus station', 'Railway station', 'Airport terminal', 'Ferry terminal', 'Harbour office',
               'Customs office', 'Lighthouse keeper\'s house', 'Coast guard station', 'Lifeboat station',
               'Yacht club', 'Boat house', 'Fish market', 'Cold store', 'Camping ground', 'Residence',
               'Other building'],
    'catman': ['Turn', 'Prohibited turn', 'U-turn', 'Priority', 'Give way'],
    'catroa': ['Motorway', 'Trunk road', 'Primary road', 'Secondary road', 'Minor road', 'Residential street',
               'Service road', 'Track', 'Path', 'Ramp'],
    'catrwy': ['Main line', 'Branch line', 'Light railway', 'Tramway', 'Underground', 'Monorail', 'Funicular',
               'Cog railway', 'Narrow gauge', 'Industrial line', 'Siding', 'Yard', 'Disused line',
               'Preserved railway', 'Freight line', 'High-speed line', 'Cable car', 'Ferry link'],
    'catstt': ['Capital', 'City', 'Town', 'Village', 'Hamlet', 'Suburb', 'Locality', 'Farmstead',
               'Isolated dwelling'],
    'cattrn': ['Bus stop', 'Tram stop', 'Railway halt', 'Taxi rank', 'Ferry landing', 'Water taxi',
               'Boat ramp', 'Car ferry', 'Heliport'],
    'cldend': ['Closed at sunset', 'Closed at night', 'Closed in winter', 'Closed on holidays', 'Closed seasonally'],
    'cldstr': ['Closed from sunrise', 'Closed from noon', 'Closed from autumn', 'Closed from holidays',
               'Closed from season start'],
    'fertyp': ['Car ferry', 'Passenger ferry'],
    'frclas': ['Main road', 'First class road', 'Second class road', 'Third class road', 'Fourth class road',
               'Fifth class road', 'Sixth class road', 'Seventh class road', 'Eighth class road',
               'Ninth class road'],
    'istoll': ['Toll road', 'No toll'],
    'lfttpe': ['Even numbers', 'Odd numbers', 'Mixed numbers', 'Irregular numbers', 'No numbers',
               'Unknown numbering'],
    'negrst': ['No cars', 'No lorries', 'No buses', 'No bicycles', 'No pedestrians'],
    'netcls': ['National network', 'Regional network', 'Local network', 'Minor network'],
    'posrst': ['Cars only', 'Lorries only', 'Buses only', 'Bicycles only', 'Pedestrians only'],
    'rdunit': ['Kilometres', 'Miles', 'Nautical miles'],
    'rghtpe': ['Even numbers', 'Odd numbers', 'Mixed numbers', 'Irregular numbers', 'No numbers',
               'Unknown numbering'],
    'spcrst': ['Emergency vehicles only', 'Residents only'],
    'wayfrm': ['Single carriageway', 'Dual carriageway', 'Slip road', 'Roundabout', 'Traffic square',
               'Parallel road', 'Service road', 'Car park entrance', 'Car park road', 'Pedestrian zone',
               'Walkway', 'Special traffic figure', 'Entrance', 'Exit', 'Junction', 'Bridge', 'Tunnel',
               'Ford', 'Level crossing', 'Ferry connection', 'Gate', 'Toll gate', 'Barrier',
               'Private road', 'Unpaved road', 'Other road form'],
    'navpur': ['Overview', 'General', 'Coastal', 'Approach'],
    'subcat': ['General'],
    'cloday': ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'],
    'onslng': ['English', 'French', 'Spanish', 'German', 'Italian', 'Dutch', 'Portuguese', 'Swedish',
               'Norwegian', 'Danish', 'Finnish', 'Polish', 'Greek', 'Turkish', 'Russian', 'Japanese', 'Chinese',
               'Other language'],
    'onsmin': ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
               'October', 'November', 'December'],
    'onswtc': ['Fresh water', 'Salt water', 'Brackish water', 'Drinking water', 'Grey water', 'Black water',
               'No water'],
    'onswft': ['Dock', 'Pier', 'Jetty', 'Pontoon', 'Mooring buoy', 'Slipway', 'Beach', 'Wall', 'Other frontage'],
    'onsscc': ['Sail boats', 'Motor boats', 'Canoes and kayaks', 'Rowing boats', 'Personal watercraft',
               'Fishing boats', 'Houseboats', 'Dinghies', 'Catamarans', 'Large yachts', 'All small craft'],
    'onsftc': ['Fuel', 'Diesel', 'Petrol', 'Two-stroke mix', 'Liquid gas', 'Propane', 'Paraffin',
               'Lubricating oil', 'Electric charging', 'Water', 'Ice', 'Pump-out'],
    'catmrk': ['Starting point', 'Ending point', 'Intermediate point'],
}
# Catalogue values that gdal-data's copy leaves out (IHO S-57 meanings).
SUPPLEMENT = {
    'CAT_TS': {1: 'flood stream', 2: 'ebb stream', 3: 'other tidal flow'},
    'PUNITS': {1: 'metres', 2: 'degree of arc', 3: 'millimetres', 4: 'feet', 5: 'cables'},
}
# Long runs of the chart maker's service, street and use codes: a name with
# the number of the code.
GENERIC = {
    'catser': 'Service', 'catsub': 'Sub-category', 'onstrt': 'Street type', 'onstry': 'Street class',
    'onsexs': 'Exit sign', 'onsuse': 'Use', 'onstuc': 'Facility', 'onsfau': 'Facility access',
    'onstri': 'Trip type',
}
LOWER_CLASSES = {
    200: ('Additional area', 'An area of additional chart information'),
    201: ('Annotation', 'A text placed on the chart'),
    202: ('Buildings', 'A building or a group of buildings'),
    203: ('Master object', 'A group of objects described together'),
    204: ('Traffic area', 'An area of road traffic information'),
    205: ('General navaid', 'A navigation aid of no S-57 class'),
    206: ('Manoeuvre', 'A road manoeuvre'),
    207: ('Restriction', 'A road restriction'),
    208: ('Road edge', 'The edge of a road'),
    209: ('Settlement', 'A settlement'),
    210: ('Traffic line', 'A road traffic line'),
    211: ('Transport point', 'A point of public transport'),
    212: ('Navigation parameters', 'Parameters of navigation'),
    213: ('Point of interest', 'A point of interest'),
    214: ('Port services', 'A port with its services'),
    215: ('Panoramic photo', 'A panoramic photo point'),
    216: ('Route mark', 'A mark on a route'),
    217: ('Valley bottom', 'The bottom of a valley'),
}
# The telling lists of the engine's own order; every other S-57 class lists
# its catalogue attributes (A, then B) that the engine has a code for.
FIXED = {
    'ACHARE': ['uniqid', 'CATACH', 'OBJNAM', 'STATUS', 'DATEND', 'DATSTA', 'PEREND', 'PERSTA', 'RESTRN', 'INFORM'],
    'DEPARE': ['uniqid', 'DRVAL1', 'DRVAL2', 'DUNITS', 'QUASOU', 'SOUACC', 'VERDAT', 'INFORM'],
    'SOUNDG': ['uniqid', 'DUNITS', 'EXPSOU', 'OBJNAM', 'QUASOU', 'SOUACC', 'STATUS', 'TECSOU', 'VERDAT', 'INFORM'],
}
LOWER_LISTS = {
    'addare': ['uniqid', 'OBJNAM', 'INFORM'],
    'annota': ['uniqid', 'OBJNAM', 'ORIENT', 'dspcnt', 'INFORM'],
    'builds': ['uniqid', 'catbld', 'OBJNAM', 'HEIGHT', 'INFORM'],
    'c_mast': ['uniqid', 'OBJNAM'],
    'enctrf': ['uniqid', 'TRAFIC', 'ORIENT', 'OBJNAM', 'INFORM'],
    'gennav': ['uniqid', 'COLOUR', 'COLPAT', 'OBJNAM', 'STATUS', 'INFORM'],
    'manvre': ['uniqid', 'catman'],
    'restrc': ['uniqid', 'negrst', 'posrst', 'spcrst', 'spdlim', 'avrspd'],
    'roaedg': ['uniqid', 'catroa', 'frclas', 'netcls', 'wayfrm', 'istoll', 'strnam', 'lftfnr', 'lftlnr', 'lfttpe',
               'lftzip', 'lftzp4', 'rghfnr', 'rghlnr', 'rghtpe', 'rghzip', 'rghzp4', 'fropen', 'rdopen', 'grnstr',
               'grnmai', 'grnend', 'realen', 'rdunit', 'spdlim', 'avrspd'],
    'setlmt': ['uniqid', 'catstt', 'OBJNAM', 'admnam', 'admtyp', 'zipcde'],
    'trflne': ['uniqid', 'CATTRK', 'ORIENT', 'OBJNAM'],
    'trnspr': ['uniqid', 'cattrn', 'fertyp', 'OBJNAM'],
    'm_nvpr': ['uniqid', 'navpur', 'CSCALE'],
    'poiwrk': ['uniqid', 'OBJNAM', 'yrsunk', 'surnam', 'CATWRK', 'VALSOU', 'INFORM'],
    'psgiio': ['uniqid', 'OBJNAM', 'imgfil', 'flpath'],
    'panpho': ['uniqid', 'OBJNAM', 'imgfil', 'flpath'],
    'rutmrk': ['uniqid', 'catmrk', 'OBJNAM', 'rounit', 'roalen'],
    'vlybot': ['uniqid', 'OBJNAM', 'ELEVAT'],
}
TAIL = ['sourid', 'atrb1', 'atrb2']
def cstr(s):
    # 8-bit texts as the engine reads them: Windows-1252, octal escapes.
    out = ''
    for b in s.encode('cp1252'):
        c = chr(b)
        out += '\\' + c if c in '"\\' else c if 32 <= b < 127 else '\\%03o' % b
    return '"' + out + '"'


def main():
    rows = engine_rows()
    by_acr = {a: (c, s, f) for c, a, s, f in rows}
    attrs = {r['Acronym']: r for r in csv.DictReader(open(GDAL + '/s57attributes.csv', encoding='latin-1'), escapechar='\\')}
    values = {}
    for r in csv.DictReader(open(GDAL + '/s57expectedinput.csv', encoding='latin-1'), escapechar='\\'):
        values.setdefault(int(r['Code']), {})[int(r['ID'])] = r['Meaning']
    texts = [None] * 2857
    texts[0], texts[1], texts[2] = 'ERROR TEXT (ENGLISH)', 'Data not available', 'Unknown'
    runs = sorted({(f, a) for c, a, s, f in rows if s in 'EL' and f > 0})
    firsts = sorted({f for f, a in runs}) + [2499]
    seen = set()
    for f, a in runs:
        if f in seen or not (a in attrs or a in OURS or a in GENERIC):
            continue
        seen.add(f)
        length = firsts[firsts.index(f) + 1] - f
        if a in attrs:
            mean = values.get(int(attrs[a]['Code'])) or SUPPLEMENT[a]
            for v, m in mean.items():
                if v <= length:
                    m = 'Withy' if m == 'whity' else m
                    texts[f + v - 1] = m[:1].upper() + m[1:]
        elif a in OURS:
            assert len(OURS[a]) == length, (a, len(OURS[a]), length)
            for i, m in enumerate(OURS[a]):
                texts[f + i] = m
        elif a in GENERIC:
            for i in range(length):
                texts[f + i] = '%s %d' % (GENERIC[a], i + 1)
        else:
            raise SystemExit('no value texts for ' + a)
    classes = engine_classes()
    cat = {r['Acronym']: r for r in csv.DictReader(open(GDAL + '/s57objectclasses.csv', encoding='latin-1'), escapechar='\\')}
    texts[2499], texts[2500] = 'Invalid feature', 'A feature with no information'
    for n, a in classes.items():
        if 1 <= n <= 159:
            name = cat[a]['ObjectClass'] if a in cat else a
            texts[2499 + 2 * n], texts[2500 + 2 * n] = a, name
        elif 200 <= n <= 217:
            texts[2419 + 2 * n], texts[2420 + 2 * n] = LOWER_CLASSES[n]
    texts[2855], texts[2856] = 'Unknown code', 'UNKNOWN S57 CODE'
    with open(OUT + '/ch2_systext.cpp', 'w') as o:
        o.write('// Generated by tools/chartgen/s57_tables.py: the English system texts of\n'
                '// the chart engine (attribute value texts by first index + value - 1,\n'
                '// then the object class descriptions). Do not edit.\n'
                '#include "chartkit/ch2_systext.h"\n\n'
                'const char* const cglSystemTextResourcesEnglish[CH2_SYSTEM_TEXTS] = {\n')
        for i, t in enumerate(texts):
            o.write('    %s,  // %d\n' % (cstr(t) if t is not None else 'nullptr', i))
        o.write('};\n')
    # Class attribute lists.
    lists = {}
    for n, a in classes.items():
        if a == 'undef ':
            continue
        if a in FIXED:
            l = FIXED[a]
        elif a in LOWER_LISTS:
            l = LOWER_LISTS[a]
        elif a in cat:
            l = ['uniqid']
            for part in ('Attribute_A', 'Attribute_B'):
                l += [x for x in cat[a][part].split(';') if x in by_acr and x not in l]
        else:
            raise SystemExit('no attribute list for ' + a)
        l = l + [x for x in TAIL if x not in l and a not in ('c_mast', 'manvre', 'm_nvpr')]
        if a in ('psgiio', 'panpho'):
            l = LOWER_LISTS[a] + ['sourid'] + (['ofsetx', 'ofsety'] if a == 'panpho' else [])
        assert len(l) <= 64
        lists[n] = [by_acr[x][0] for x in l]
    with open(OUT + '/ch2_s57lists.cpp', 'w') as o:
        o.write('// Generated by tools/chartgen/s57_tables.py: the attribute list of each\n'
                '// object class, uniqid first, a 0 ending it. Do not edit.\n'
                '#include "chartkit/ch2_s57lists.h"\n\n'
                'const U16 cglS57AttributeLists[256][64] = {\n')
        for n in range(256):
            if n in lists:
                o.write('    {%s},  // %d %s\n' % (', '.join(map(str, lists[n])), n, classes[n]))
            else:
                o.write('    {},  // %d\n' % n)
        o.write('};\n')


main()
