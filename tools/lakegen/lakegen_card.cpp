/*
 * Builds the files of a lake chart set in memory and writes them into a card folder. WriteSet is
 * the way in: it makes the folder, writes the setup, grid, symbol, tuning and correction files
 * afresh from the Set, then the tiles, objects and fonts, and the lake list last. The tiles,
 * objects and fonts come from a map that lives as long as the process, so sets of the same kind
 * are built once. The grid file and the tile bounds work out tile sizes separately and must agree.
 */
#include "lakegen/lakegen_card.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <stdint.h>

#include <filesystem>
#include <map>
#include <utility>

namespace lakegen {

namespace {

// Low byte first whatever the host's order; bits above the sixteenth are dropped.
void vU16(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 2; i++) b.push_back((unsigned char)(v >> (8 * i)));
}
void vU32(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
}
// Copies the bit pattern out with memcpy, then stores it low byte first like the integers; it
// counts on an 8-byte double.
void vDouble(std::vector<unsigned char>& b, double d) {
  unsigned long long v;
  memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// Replaces an existing file. The result of fclose counts too, since buffered bytes may reach the
// disk only then.
bool bWrite(const std::filesystem::path& p, const void* data, size_t n, std::string* pError) {
  FILE* f = fopen(p.c_str(), "wb");
  if (f == nullptr || fwrite(data, 1, n, f) != n || fclose(f) != 0) {
    if (pError) *pError = "cannot write " + p.string();
    return false;
  }
  return true;
}

bool bWrite(const std::filesystem::path& p, const std::vector<unsigned char>& b, std::string* pError) {
  return bWrite(p, b.data(), b.size(), pError);
}

bool bWrite(const std::filesystem::path& p, const std::string& s, std::string* pError) {
  return bWrite(p, s.data(), s.size(), pError);
}

constexpr unsigned METRIC_MARKER = 0x7F73E4C3u;
constexpr unsigned FTC_MARKER = 0x43544346u;

}  // namespace

// Makes 24 bytes: two words, the two prefix letters, the letter, a zero and the name field. A
// longer card name is cut to 12 bytes.
std::vector<unsigned char> SetupFile(const Set& set) {
  std::vector<unsigned char> b;
  vU32(b, ZONE);
  vU32(b, 0);  // depth layer: the depth look-ups search every level
  b.push_back((unsigned char)MAP_PREFIX[0]);
  b.push_back((unsigned char)MAP_PREFIX[1]);
  b.push_back('B');  // the last sub-file letter
  b.push_back(0);
  // The name field is 12 bytes, zero-padded; a name of 12 has no end byte.
  for (size_t i = 0; i < 12; i++) b.push_back(i < set.cardName.size() ? (unsigned char)set.cardName[i] : 0);
  return b;
}

// A level count, 44 bytes a level and two trailer words: the three default levels give 4 + 132 + 8
// = 144 bytes.
std::vector<unsigned char> GridFile(const Set& set) {
  std::vector<unsigned char> b;
  vU32(b, (unsigned)set.levels.size());
  for (const Level& l : set.levels) {
    const int tileMetres = (int)lround(l.mpp * l.tilePx);
    // Rounded up so that the tiles cover the whole square even when their side does not divide it.
    // At 4 m a pixel a tile of 256 pixels is 1024 m and n is 8; at 32 m it is 8192 m and n is 1.
    const int n = (int)ceil(GRID_SIDE / tileMetres);
    vU32(b, (unsigned)l.id);
    vU32(b, (unsigned)(int)GRID_MIN_E);
    vU32(b, (unsigned)(int)GRID_MIN_N);
    vU32(b, (unsigned)(int)(GRID_MIN_E + n * tileMetres));
    vU32(b, (unsigned)(int)(GRID_MIN_N + n * tileMetres));
    vU32(b, (unsigned)tileMetres);
    vU32(b, (unsigned)tileMetres);
    vU32(b, (unsigned)n);
    vU32(b, (unsigned)n);
    vDouble(b, l.mpp);
  }
  // Both trailer words are written in either case, with 0 for a marker that is off, so the file's
  // length depends on the levels alone.
  vU32(b, set.bMetric ? METRIC_MARKER : 0);
  vU32(b, set.bContourFollowing ? FTC_MARKER : 0);
  return b;
}

std::vector<unsigned char> SymbolFile(const Set& set) {
  const int step = set.bMetric ? BAND_STEP_QUARTER_METRES : BAND_STEP_FEET;
  std::vector<unsigned char> b;
  vU16(b, 0);
  // The highest symbol number, 24, not the count of 25.
  vU16(b, CONTOURS + AREAS - 1);
  for (int k = 0; k < CONTOURS; k++) {
    vU16(b, (unsigned)(k * step));
    vU16(b, 0);
  }
  // Areas follow the contours, as in the tile palette. Area 3 is symbol 16: 15 to 20 feet, or 18
  // to 24 quarter metres in a metric set.
  for (int k = 0; k < AREAS; k++) {
    vU16(b, (unsigned)(k * step));
    vU16(b, (unsigned)((k + 1) * step));
  }
  return b;
}

std::string LakeListText(void) {
  char list[512];
  snprintf(list, sizeof list,
           "NAME\tCOUNTY\tLAT\tLON\tWIDTH\tHEIGHT\tACRES\tEDITION\n"
           "LAKE TARNWATER\tGreenwood\t%.4f\t%.4f\t7000\t6600\t2210\tXF1\n"
           "mill pond\tGreenwood\t%.4f\t%.4f\t400\t300\t0\tST2\n",
           CENTRE_LAT, CENTRE_LON, CENTRE_LAT + 0.02, CENTRE_LON + 0.03);
  return list;
}

std::string TuningText(void) {
  return "DBUG=0\r\nREADBUF=1048576\r\nIMAGEBUF=0\r\nSDF=300\r\nDDF=48\r\nCHARTTS=14\r\nCITYTS=16\r\nLAKETS=14\r\n"
         "CHARTTC=0 0 0\r\nCITYTC=112 112 112\r\nLAKETC=0 0 255\r\nHDC=236 0 5\r\nDOC=178 165 99\r\n"
         "SRC=106 196 229\r\nXFC=0 128 255\r\nMXCOS=10\r\nMXCTS=20\r\nMNLTS=10\r\nMNCTYTS=20\r\nMXCTLS=10\r\n"
         "MXCTTS=5\r\n";
}

// Gives lines such as "14 ,f14.fnt"; MakeTiles has to name the font files the same way.
std::string FontListText(void) {
  std::string s;
  for (int size : FONT_SIZES) s += std::to_string(size) + " ,f" + std::to_string(size) + ".fnt\r\n";
  return s;
}

std::string CorrectionText(void) {
  // The header line padded to 100 bytes, then one record of 200 bytes.
  char head[101];
  snprintf(head, sizeof head, "%i %i %.1f %.1f %.1f %.1f", 1, 200, GRID_SIDE, GRID_SIDE, GRID_MIN_E, GRID_MIN_N);
  std::string s(head);
  // Padding with spaces puts the record at byte 100 however long the numbers are; the text has no
  // line ends.
  s.resize(100, ' ');
  char rec[201];
  // The shift sits in the seventh and tenth numbers: the grid corner 638464, 5059584 becomes
  // 638465.500 and 5059581.500.
  snprintf(rec, sizeof rec, "  %.1f %.1f %.1f %.1f %.1f %.1f %.3f %.6f %.6f %.3f %.6f %.6f 0", GRID_MIN_E, GRID_MIN_N,
           GRID_MIN_E + GRID_SIDE, GRID_MIN_N + GRID_SIDE, GRID_MIN_E, GRID_MIN_N, GRID_MIN_E + LLTRAN_SHIFT_E, 1.0,
           0.0, GRID_MIN_N + LLTRAN_SHIFT_N, 1.0, 0.0);
  std::string r(rec);
  r.resize(200, ' ');
  return s + r;
}

namespace {

// The files of a set by name, made once a process for each kind of set
// (the tests write the same sets many times).
struct Files {
  std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
  // Filled when a font could not be made; the list of files then stops short, so test this before
  // using it.
  std::string error;
};

// Covers the fields that shape the cached files. Folder, card name, lake list and
// contour-following flag are left out because WriteSet handles them outside the cache. A new Set
// field that changes tiles, objects or fonts must be added here, or one set would be given
// another's files. The depth and gap functions count by their address.
std::string sKey(const Set& set) {
  std::string k = std::to_string(set.bMetric) + std::to_string(set.bHighDefinition) + std::to_string(set.bFonts) +
                  std::to_string(set.bObjects) +
                  std::to_string(set.indexB) + std::to_string(reinterpret_cast<uintptr_t>(set.depth)) + "/" +
                  std::to_string(reinterpret_cast<uintptr_t>(set.gap)) + "/" + std::to_string(set.lineWidth);
  for (const Level& l : set.levels)
    k += "/" + std::to_string(l.id) + ":" + std::to_string(l.mpp) + ":" + std::to_string(l.tilePx) + ":" +
         std::to_string(l.keepWithin);
  return k;
}

Files MakeTiles(const Set& set) {
  Files f;
  const std::string pp = MAP_PREFIX;
  for (const Level& l : set.levels) {
    const int n = TilesPerSide(l);
    std::vector<TileData> sub[2];
    for (int t = 0; t < n * n; t++) {
      const std::vector<unsigned char> image = TileImage(set, l, t);
      if (image.empty()) continue;
      sub[SubFileOf(l, t) - 'A'].push_back({t, Lzo(RunLength(image))});
    }
    // The sub-file bounds: the rows of each half.
    std::vector<unsigned char> x;
    const int tileMetres = (int)lround(l.mpp * l.tilePx);
    // Must cut the rows where SubFileOf does. With 8 rows A ends at 5059584 + 4 x 1024 = 5063680,
    // where B starts; a level of one tile has an A file alone.
    const int half = (n + 1) / 2;
    for (int k = 0; k < (n > 1 ? 2 : 1); k++) {
      const int r0 = k == 0 ? 0 : half, r1 = k == 0 ? (n > 1 ? half : n) : n;
      vU32(x, (unsigned)(int)GRID_MIN_E);
      vU32(x, (unsigned)(int)(GRID_MIN_N + r0 * tileMetres));
      vU32(x, (unsigned)(int)(GRID_MIN_E + n * tileMetres));
      vU32(x, (unsigned)(int)(GRID_MIN_N + r1 * tileMetres));
      f.files.push_back({pp + std::to_string(l.id) + (char)('A' + k) + ".bin", TileFile(sub[k], l.tilePx, set.indexB)});
    }
    f.files.push_back({pp + std::to_string(l.id) + "X.bin", x});
  }
  if (set.bObjects)
    for (auto& file : ObjectFiles(set)) f.files.push_back(file);
  if (set.bFonts) {
    const std::string list = FontListText();
    f.files.push_back({"fonts.txt", std::vector<unsigned char>(list.begin(), list.end())});
    for (int size : FONT_SIZES) {
      std::vector<unsigned char> font = FontFile(size, &f.error);
      if (font.empty()) return f;
      f.files.push_back({"f" + std::to_string(size) + ".fnt", font});
    }
  }
  return f;
}

// The returned reference stays good as the cache grows, since a std::map does not move its
// entries. The map has no lock, so call this from one thread at a time.
const Files& Tiles(const Set& set) {
  static std::map<std::string, Files> s_cache;
  const std::string key = sKey(set);
  auto it = s_cache.find(key);
  if (it == s_cache.end()) it = s_cache.emplace(key, MakeTiles(set)).first;
  return it->second;
}

}  // namespace

bool WriteSet(const std::string& root, const Set& set, std::string* pError) {
  // The folder is joined as plain text, so it needs its own slash: "RQ1/" gives RQ1/Tarnwright.
  const std::filesystem::path dir = std::filesystem::path(root) / (set.folder + "Tarnwright");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (pError) *pError = "cannot make " + dir.string();
    return false;
  }
  const std::string pp = MAP_PREFIX;
  // Stops at the first file that fails; those already written stay on disk.
  if (!bWrite(dir / "setup.bin", SetupFile(set), pError) || !bWrite(dir / (pp + "grddef.bin"), GridFile(set), pError) ||
      !bWrite(dir / (pp + "symls2.bin"), SymbolFile(set), pError) ||
      !bWrite(dir / "VDParm.txt", TuningText(), pError) || !bWrite(dir / "LLTRAN.txt", CorrectionText(), pError))
    return false;
  const Files& tiles = Tiles(set);
  if (!tiles.error.empty()) {
    if (pError) *pError = tiles.error;
    return false;
  }
  for (const auto& [name, bytes] : tiles.files)
    if (!bWrite(dir / name, bytes, pError)) return false;
  // Without the flag the list is just not written; one left in the folder by an earlier run stays.
  if (!set.bLakeList) return true;
  return bWrite(dir / "lakelist.txt", LakeListText(), pError);
}

bool WriteCard(const std::string& root, std::string* pError) { return WriteSet(root, Set{}, pError); }

}  // namespace lakegen
