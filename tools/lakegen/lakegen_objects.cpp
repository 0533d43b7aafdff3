// The test lake card's names, points, texts, depth labels, object type
// names and symbol bitmaps (see lakegen_card.h).
#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "lakegen/lakegen_card.h"

namespace lakegen {

namespace {

void vObj32(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
}
void vObj16(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 2; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// A cell of a level whose cells are its tiles, and a point's position in
// it (0..10000, whole tenths of the reader's integer steps).
struct CellPos {
  // Cells count eastwards along a row, rows northwards, from 0 in the south-west corner.
  int cell, x, y;
};
// Splits a position into the tile it falls in and its share of that tile's side, rounded to
// thousandths and scaled by ten. On the 4 m level the lake's middle is 4215.845 m east and
// 4577.685 m north of the grid corner: column 4, row 4, so cell 4 + 8 x 4 = 36, at x 1170 and y
// 4700. Measured from the north, y is 5300.
CellPos Place(const Level& l, double e, double n, bool bFromNorth = false) {
  const int tiles = TilesPerSide(l);
  const double side = lround(l.mpp * l.tilePx);
  // A point outside the grid is put in the nearest edge cell, and the last clamp pins its position
  // to that cell's border.
  const int col = std::clamp((int)((e - GRID_MIN_E) / side), 0, tiles - 1);
  const int row = std::clamp((int)((n - GRID_MIN_N) / side), 0, tiles - 1);
  const double fx = (e - GRID_MIN_E - col * side) / side, fy = (n - GRID_MIN_N - row * side) / side;
  int x = (int)lround(fx * 1000) * 10, y = (int)lround(fy * 1000) * 10;
  if (bFromNorth) y = 10000 - y;
  return {col + tiles * row, std::clamp(x, 0, 10000), std::clamp(y, 0, 10000)};
}

// A map is walked by ascending key, the order ContainerFile needs.
std::vector<std::pair<int, std::vector<unsigned char>>> Chunks(const std::map<int, std::vector<unsigned char>>& m) {
  return std::vector<std::pair<int, std::vector<unsigned char>>>(m.begin(), m.end());
}

// Places the names on the coarsest level and joins the records of a cell into one chunk. A record
// is 84 bytes: 16 of numbers and marks, then the 68-byte text.
std::vector<unsigned char> NameFile(const Set& set, const Named* names, size_t count, int type) {
  const Level& l = set.levels.front();
  std::map<int, std::vector<std::pair<int, std::vector<unsigned char>>>> cells;
  for (size_t i = 0; i < count; i++) {
    const Named& nm = names[i];
    const CellPos p = Place(l, CENTRE_E + nm.dx, CENTRE_N + nm.dy);
    std::vector<unsigned char> r;
    vObj32(r, (unsigned)nm.population);
    vObj16(r, (unsigned)type);
    vObj16(r, (unsigned)strlen(nm.text));
    vObj16(r, (unsigned)p.x);
    vObj16(r, (unsigned)p.y);
    r.push_back('1');
    r.push_back('4');
    r.push_back(0);
    r.push_back(0);
    std::vector<unsigned char> text(68, 0);
    // The name must fit the 68 bytes; the copy does not cut it as PointRecord does.
    memcpy(text.data(), nm.text, strlen(nm.text));
    r.insert(r.end(), text.begin(), text.end());
    // The population is kept beside the bytes so that the sort need not read it back out of the
    // record.
    cells[p.cell].push_back({nm.population, r});
  }
  std::map<int, std::vector<unsigned char>> m;
  for (auto& [cell, recs] : cells) {
    // A cell's names by decreasing population.
    std::sort(recs.begin(), recs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& r : recs) m[cell].insert(m[cell].end(), r.second.begin(), r.second.end());
  }
  return ContainerFile(l.id, Chunks(m), 4);
}

// A record of 76 bytes, shared by points and highway shields.
std::vector<unsigned char> PointRecord(int id, int code, int flag, const char* text, const CellPos& p) {
  std::vector<unsigned char> r;
  vObj32(r, (unsigned)id);
  vObj16(r, (unsigned)code);
  vObj16(r, (unsigned)flag);
  vObj16(r, (unsigned)p.x);
  vObj16(r, (unsigned)p.y);
  std::vector<unsigned char> t(64, 0);
  // At most 63 bytes are copied, so the text field always ends in a zero.
  memcpy(t.data(), text, std::min<size_t>(strlen(text), 63));
  r.insert(r.end(), t.begin(), t.end());
  return r;
}

// A small symbol: a filled diamond of a colour on white (transparent).
std::vector<unsigned char> Symbol(int w, int h, unsigned colour, bool diamond) {
  std::vector<unsigned char> px((size_t)w * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Distances from the centre as shares of half the width and height. In a 9 x 9 diamond the
      // first column has dx 4 / 4.5 = 0.89, so only its middle pixel is inside and the tip is one
      // pixel wide.
      const double dx = fabs(x - (w - 1) / 2.0) / (w / 2.0), dy = fabs(y - (h - 1) / 2.0) / (h / 2.0);
      // When not a diamond, the shape is a filled box with a black frame one pixel wide. Both
      // shapes are the same upside down, so the row order BmpFile expects makes no difference.
      const bool in = diamond ? dx + dy <= 1.0 : (x > 0 && y > 0 && x < w - 1 && y < h - 1);
      const bool edge = !diamond && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
      px[(size_t)y * w + x] = in ? 1 : edge ? 2 : 0;
    }
  return BmpFile(w, h, px, {0xFFFFFF, colour, 0x000000}, false);
}

}  // namespace

// Writes the chunks first, then an index over them from the bottom up, then a 20-byte trailer that
// gives the offset of the top block. Offsets count from the start of the file. Keys must come in
// ascending order, and n must be at least 2, or a level would not shrink and the loop would not
// end.
std::vector<unsigned char> ContainerFile(int grid, const std::vector<std::pair<int, std::vector<unsigned char>>>& chunks,
                                         int n) {
  std::vector<unsigned char> f;
  struct Entry {
    int key;
    unsigned offset;
  };
  std::vector<Entry> level;
  for (const auto& [key, bytes] : chunks) {
    level.push_back({key, (unsigned)f.size()});
    vObj32(f, (unsigned)key);
    vObj32(f, (unsigned)bytes.size());
    f.insert(f.end(), bytes.begin(), bytes.end());
  }
  // The run ends with a chunk of negative length.
  vObj32(f, 0x7FFFFFFFu);
  vObj32(f, 0xFFFFFFFFu);
  // With no chunks a single end entry stands in, so that the loop still writes one block and has a
  // first entry to take.
  if (level.empty()) level.push_back({0x7FFFFFFF, 0xFFFFFFFFu});
  int levels = 0;
  unsigned first = 0;
  do {
    std::vector<Entry> parents;
    for (size_t i = 0; i < level.size(); i += (size_t)n) {
      parents.push_back({level[i].key, (unsigned)f.size()});
      // A block has n + 1 slots of 8 bytes; the last holds the first key of the next block,
      // without an offset, as an upper bound. With 6 chunks and n = 4 the first block's fifth key
      // is that of chunk 5, the second block is filled up with end keys, and one more block above
      // the two makes levels 2.
      for (int k = 0; k <= n; k++) {
        const size_t at = i + (size_t)k;
        vObj32(f, at < level.size() ? (unsigned)level[at].key : 0x7FFFFFFFu);
        vObj32(f, k < n && at < level.size() ? level[at].offset : 0xFFFFFFFFu);
      }
    }
    level = parents;
    levels++;
    // After the last pass this is the offset of the one top block.
    first = level.front().offset;
  } while (level.size() > 1);
  vObj32(f, (unsigned)grid);
  vObj32(f, (unsigned)n);
  vObj32(f, (unsigned)levels);
  vObj32(f, first);
  vObj32(f, 0);
  return f;
}

// The places follow the bowl whatever depth model the set has; the contour sets write no objects.
// In feet the loop gives the values 5 to 55, each twice.
std::vector<DepthLabel> DepthLabels(const Set& set) {
  const int deepest = set.bMetric ? DEEPEST_QUARTER_METRES : DEEPEST_FEET;
  const int step = set.bMetric ? BAND_STEP_QUARTER_METRES : BAND_STEP_FEET;
  std::vector<DepthLabel> v;
  for (int k = 1; k * step < deepest; k++) {
    const int value = k * step;
    // The bowl's line of this depth: q = 0.9 (1 - value / deepest).
    const double r = sqrt(0.9 * (1.0 - (double)value / deepest));
    v.push_back({value, CENTRE_E + LAKE_HALF_E * r, CENTRE_N, 900, false});
    v.push_back({value, CENTRE_E, CENTRE_N + LAKE_HALF_N * r, 0, false});
  }
  // The same value close by again: left out, but for the one marked.
  const double r2 = sqrt(0.9 * (1.0 - (double)(2 * step) / deepest));
  // Both lie 60 m from the label the loop placed on the same line: at 10 feet r2 is sqrt(0.75) =
  // 0.866, or 3031 m east.
  v.push_back({2 * step, CENTRE_E + LAKE_HALF_E * r2, CENTRE_N + 60, 900, false});
  v.push_back({2 * step, CENTRE_E + LAKE_HALF_E * r2, CENTRE_N - 60, 900, true});
  return v;
}

// The object files of a set, by name.
std::vector<std::pair<std::string, std::vector<unsigned char>>> ObjectFiles(const Set& set) {
  std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
  const std::string pp = MAP_PREFIX;
  // Relies on the levels running from coarse to fine: the names go by the first, everything else
  // placed on the map by the last.
  const Level& fine = set.levels.back();
  files.push_back({pp + "lnames.bin", NameFile(set, LAKE_NAMES, sizeof LAKE_NAMES / sizeof LAKE_NAMES[0], 2)});
  files.push_back({pp + "cities.bin", NameFile(set, CITY_NAMES, sizeof CITY_NAMES / sizeof CITY_NAMES[0], 1)});
  std::map<int, std::vector<unsigned char>> points, shields, ctext;
  for (const Point& p : POINTS) {
    const std::vector<unsigned char> r =
        PointRecord(p.id, p.code, p.flag, p.text, Place(fine, CENTRE_E + p.dx, CENTRE_N + p.dy));
    const CellPos c = Place(fine, CENTRE_E + p.dx, CENTRE_N + p.dy);
    // Points in one cell share a chunk, in array order: points 1 and 5 both fall in cell 36, which
    // gets 152 bytes.
    points[c.cell].insert(points[c.cell].end(), r.begin(), r.end());
  }
  // Shield numbers start clear of the ids in POINTS.
  int id = 100;
  for (const Shield& s : SHIELDS) {
    const CellPos c = Place(fine, CENTRE_E + s.dx, CENTRE_N + s.dy);
    // The type is stored negated in 16 bits: 5001 becomes 65536 - 5001 = 60535.
    const std::vector<unsigned char> r = PointRecord(id++, (unsigned)(-s.type) & 0xFFFF, 1, s.text, c);
    shields[c.cell].insert(shields[c.cell].end(), r.begin(), r.end());
  }
  files.push_back({pp + "pnts.bin", ContainerFile(fine.id, Chunks(points), 4)});
  files.push_back({pp + std::to_string(fine.id) + "S.bin", ContainerFile(fine.id, Chunks(shields), 4)});
  std::string longText = LONG_TEXT;
  // The key here is not a cell but the id of the point the text belongs to, 4 in POINTS; the grid
  // number is 0.
  files.push_back({pp + "text.bin", ContainerFile(0, {{4, std::vector<unsigned char>(longText.begin(), longText.end())}}, 4)});
  // Depth labels: a record a character, the first of a label with 0 in its
  // first field; "!" marks a label the thinning leaves.
  for (const DepthLabel& d : DepthLabels(set)) {
    // Labels measure y from the cell's north side, unlike names and points.
    const CellPos c = Place(fine, d.e, d.n, true);
    std::string text = (d.exempt ? "!" : "") + std::to_string(d.value);
    // Each character takes 12 bytes and repeats the label's position, so "!10" is three records
    // with 0, 1, 1 in the first field. They must stay together and in order.
    for (size_t i = 0; i < text.size(); i++) {
      std::vector<unsigned char>& r = ctext[c.cell];
      vObj16(r, i == 0 ? 0 : 1);
      r.push_back((unsigned char)text[i]);
      r.push_back(0);
      vObj16(r, (unsigned)c.x);
      vObj16(r, (unsigned)c.y);
      vObj16(r, 14);
      vObj16(r, (unsigned)d.angleTenths);
    }
  }
  files.push_back({pp + "ctextA.bin", ContainerFile(fine.id, Chunks(ctext), 4)});
  std::vector<unsigned char> x;
  // One rectangle suffices, since the labels are all in the one A file.
  const int side = TilesPerSide(fine) * (int)lround(fine.mpp * fine.tilePx);
  vObj32(x, (unsigned)(int)GRID_MIN_E);
  vObj32(x, (unsigned)(int)GRID_MIN_N);
  vObj32(x, (unsigned)(int)(GRID_MIN_E + side));
  vObj32(x, (unsigned)(int)(GRID_MIN_N + side));
  files.push_back({pp + "ctextX.bin", x});
  std::string types = OBJECT_TYPES;
  files.push_back({"objlst.txt", std::vector<unsigned char>(types.begin(), types.end())});
  // The number in the name is the point's code. Code 40 gets no bitmap, while 99 gets one though
  // the type list leaves it out.
  files.push_back({pp + "17.bmp", Symbol(9, 9, 0x00C000, true)});
  files.push_back({pp + "23.bmp", Symbol(9, 9, 0xE00000, true)});
  files.push_back({pp + "41.bmp", Symbol(11, 11, 0x8000FF, true)});
  files.push_back({pp + "99.bmp", Symbol(7, 7, 0x606060, true)});
  // Two widths a shield type, 24 pixels for a and 32 for b. The fill of 5002 is the background's
  // white, so just its frame shows.
  for (int type : {5001, 5002})
    for (char k : {'a', 'b'})
      files.push_back({"sh" + std::to_string(type) + k + ".bmp",
                       Symbol(k == 'a' ? 24 : 32, 18, type == 5001 ? 0x0040C0 : 0xFFFFFF, false)});
  return files;
}

}  // namespace lakegen
