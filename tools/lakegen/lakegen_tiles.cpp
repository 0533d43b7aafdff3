// The test lake card's depth tiles, tile files, fonts and bitmaps (see
// lakegen_card.h).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <lzo/lzo1x.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "lakegen/lakegen_card.h"

namespace lakegen {

namespace {

// Builds the test lake card's binary pieces in memory and returns them as byte vectors, with file
// fields written low byte first. TilesPerSide fixes the grid that SubFileOf and TileImage share,
// where tile numbers run eastward along a row and rows run northward. TileImage samples the set's
// depth function, sorts the depths into bands and writes them as an 8-bit bitmap whose palette
// holds codes. RunLength and Lzo are two ways to pack a byte buffer, and TileFile joins numbered
// tile data with a search index. FontFile and BmpFile stand apart from the tiles, though BmpFile
// shares the bitmap header.
void vPut32(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
}
void vPut16(std::vector<unsigned char>& b, unsigned v) {
  for (int i = 0; i < 2; i++) b.push_back((unsigned char)(v >> (8 * i)));
}
void vSet32(std::vector<unsigned char>& b, size_t at, unsigned v) {
  for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (8 * i));
}

// The 54 header bytes of an 8-bit bitmap file.
void vBmpHeader(std::vector<unsigned char>& b, int w, int h, int colours, size_t dataBytes) {
  b.push_back('B');
  b.push_back('M');
  vPut32(b, (unsigned)(54 + 4 * colours + dataBytes));
  vPut32(b, 0);
  vPut32(b, (unsigned)(54 + 4 * colours));
  vPut32(b, 40);
  vPut32(b, (unsigned)w);
  // A negative height goes out as two's complement, which marks the rows as stored top-down.
  vPut32(b, (unsigned)h);
  vPut16(b, 1);
  vPut16(b, 8);
  vPut32(b, 0);
  vPut32(b, (unsigned)dataBytes);
  vPut32(b, 2835);
  vPut32(b, 2835);
  // A count of 0 stands for the full 256 entries of an 8-bit bitmap.
  vPut32(b, colours == 256 ? 0 : (unsigned)colours);
  vPut32(b, 0);
}

// The band of a depth (-1 land).
int nBand(int depth, int step) {
  // Land must be caught before the clamp, which would turn it into a water band. With a step of
  // 10, depth 25 falls in band 2; the last band takes everything deeper.
  if (depth == LAND) return -1;
  return std::clamp(depth / step, 0, AREAS - 1);
}

}  // namespace

int BowlDepth(double e, double n, bool bMetric) {
  const double x = (e - CENTRE_E) / LAKE_HALF_E, y = (n - CENTRE_N) / LAKE_HALF_N;
  const double q = x * x + y * y;
  // The shore is the ellipse q = 0.9, a little inside the half axes. Depth falls linearly with q
  // from the middle: q = 0.45 gives half the deepest value.
  if (q >= 0.9) return LAND;
  const int deepest = bMetric ? DEEPEST_QUARTER_METRES : DEEPEST_FEET;
  return (int)lround(deepest * (1.0 - q / 0.9));
}

int TilesPerSide(const Level& l) {
  // Rounded to whole metres just as in TileImage, so that the count and the tile positions agree.
  // A level whose tile rounds to 0 metres would divide by zero.
  const int tileMetres = (int)lround(l.mpp * l.tilePx);
  return (int)ceil(GRID_SIDE / tileMetres);
}

char SubFileOf(const Level& l, int tile) {
  const int n = TilesPerSide(l);
  // Splits by row, with the middle row of an odd grid going to A: for n = 5, rows 0 to 2 are A and
  // rows 3 and 4 are B. A single-tile level is always A.
  return n > 1 && tile / n >= (n + 1) / 2 ? 'B' : 'A';
}

std::vector<unsigned char> TileImage(const Set& set, const Level& l, int tile) {
  const int n = TilesPerSide(l), side = l.tilePx;
  const double tileMetres = lround(l.mpp * l.tilePx);
  const double e0 = GRID_MIN_E + (tile % n) * tileMetres, n0 = GRID_MIN_N + (tile / n) * tileMetres;
  // The test takes the tile's middle, so a tile that merely reaches into the circle is dropped. A
  // keepWithin of 0 or less turns it off.
  if (l.keepWithin > 0 &&
      hypot(e0 + tileMetres / 2 - CENTRE_E, n0 + tileMetres / 2 - CENTRE_N) > l.keepWithin)
    return {};
  const int step = set.bMetric ? BAND_STEP_QUARTER_METRES : BAND_STEP_FEET;
  // Taken from the rounded tile width, not from mpp, so that neighbouring tiles meet exactly.
  const double px = tileMetres / side;
  // Bands of the pixels' middles with a border of one pixel, so that the
  // contours run on across tile edges.
  const int S = side + 2;
  std::vector<int> band((size_t)S * S);
  bool water = false;
  for (int j = 0; j < S; j++)
    for (int i = 0; i < S; i++) {
      // Index 1 is the first pixel inside the tile, its middle half a pixel from the edge; indexes
      // 0 and side + 1 lie in the neighbouring tiles.
      const int b = nBand(set.depth(e0 + (i - 1 + 0.5) * px, n0 + (j - 1 + 0.5) * px, set.bMetric), step);
      band[(size_t)j * S + i] = b;
      // Border pixels count too, so a tile with water just beyond its edge is still made.
      water = water || b >= 0;
    }
  if (!water) return {};
  std::vector<unsigned char> b;
  vBmpHeader(b, side, side, 256, (size_t)side * side);
  // The palette: land, the contour codes, the area codes (blue, green,
  // red, flag).
  std::vector<unsigned char> pal(1024, 0);
  pal[4 * PALETTE_LAND + 0] = LAND_RGB[2];
  pal[4 * PALETTE_LAND + 1] = LAND_RGB[1];
  pal[4 * PALETTE_LAND + 2] = LAND_RGB[0];
  pal[4 * PALETTE_LAND + 3] = 1;  // left out by an overlay
  const unsigned char code = set.bHighDefinition ? 255 : 254;
  for (int k = 0; k < CONTOURS + AREAS; k++) {
    // The symbol number is split over green (high byte) and red (low byte): k = 3 gives 0x8003, so
    // green 0x80 and red 3. The flag byte stays 0, unlike land's.
    const int symbol = k + 32768;
    unsigned char* e = &pal[4 * (PALETTE_CONTOUR + k)];
    e[0] = code;
    e[1] = (unsigned char)(symbol >> 8);
    e[2] = (unsigned char)symbol;
  }
  b.insert(b.end(), pal.begin(), pal.end());
  // Row 1 is the southernmost, which suits the bottom-up order of a positive height. Rows get no
  // padding, so side has to be a multiple of 4 for a valid bitmap.
  for (int j = 1; j <= side; j++)
    for (int i = 1; i <= side; i++) {
      const int c = band[(size_t)j * S + i];
      if (c < 0) {
        b.push_back(PALETTE_LAND);
        continue;
      }
      // A contour where a neighbour lies shallower: the value at the
      // band's shallow edge. A line two pixels wide also takes the pixels
      // beside a deeper band, with that band's value.
      const int nb[4] = {band[(size_t)j * S + i - 1], band[(size_t)j * S + i + 1], band[(size_t)(j - 1) * S + i],
                         band[(size_t)(j + 1) * S + i]};
      // Land is -1 and so shallower than any band, which draws a contour along the shore as well.
      bool edge = nb[0] < c || nb[1] < c || nb[2] < c || nb[3] < c;
      int value = c;
      if (!edge && set.lineWidth >= 2) {
        const int deeper = std::max(std::max(nb[0], nb[1]), std::max(nb[2], nb[3]));
        // Both sides of a boundary get the same value: between bands 2 and 3, the band 3 pixel is
        // an edge with value 3, and the band 2 pixel takes 3 here.
        if (deeper > c) edge = true, value = deeper;
      }
      // Inside a gap the pixel falls back to its own band's area colour.
      if (edge && set.gap != nullptr && set.gap(e0 + (i - 0.5) * px, n0 + (j - 0.5) * px)) edge = false;
      b.push_back((unsigned char)(edge ? PALETTE_CONTOUR + value : PALETTE_AREA + c));
    }
  return b;
}

std::vector<unsigned char> RunLength(const std::vector<unsigned char>& raw) {
  std::vector<unsigned char> out;
  size_t i = 0;
  while (i < raw.size()) {
    size_t run = 1;
    while (i + run < raw.size() && raw[i + run] == raw[i] && run < 128) run++;
    // A negative count byte means a repeat, a positive one literals. 5 5 5 7 8 becomes FD 05 02 07
    // 08. Pairs stay literals, since a repeat would save nothing.
    if (run >= 3) {
      out.push_back((unsigned char)(signed char)(-(int)run));
      out.push_back(raw[i]);
      i += run;
      continue;
    }
    // Literals up to the next run of three.
    size_t k = i;
    // Literals stop at 127, the largest positive signed byte, while a repeat can reach 128 (-128).
    while (k < raw.size() && k - i < 127 &&
           !(k + 2 < raw.size() && raw[k] == raw[k + 1] && raw[k] == raw[k + 2]))
      k++;
    if (k == i) k = i + 1;
    out.push_back((unsigned char)(k - i));
    out.insert(out.end(), raw.begin() + (long)i, raw.begin() + (long)k);
    i = k;
  }
  return out;
}

std::vector<unsigned char> Lzo(const std::vector<unsigned char>& raw) {
  // The library is set up once, on the first call; if that fails, every call returns an empty
  // vector.
  static bool s_init = lzo_init() == LZO_E_OK;
  if (!s_init) return {};
  // Room for LZO's worst case, as data that doesn't compress grows. The raw length isn't stored in
  // the result, so a reader must get it elsewhere.
  std::vector<unsigned char> out(raw.size() + raw.size() / 16 + 64 + 3);
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint n = out.size();
  if (lzo1x_1_compress(raw.data(), raw.size(), out.data(), &n, work.data()) != LZO_E_OK) return {};
  out.resize(n);
  return out;
}

std::vector<unsigned char> TileFile(const std::vector<TileData>& tiles, int side, int B) {
  std::vector<unsigned char> f;
  struct Entry {
    int number;
    unsigned offset;
  };
  std::vector<Entry> level;
  for (const TileData& t : tiles) {
    // Entries keep the order given, so the tiles must come sorted by number for the index to be
    // searchable. Offsets are 32 bits wide.
    level.push_back({t.number, (unsigned)f.size()});
    vPut32(f, (unsigned)t.number);
    vPut32(f, (unsigned)t.data.size());
    f.insert(f.end(), t.data.begin(), t.data.end());
  }
  // The run ends with a record of the largest number and no data, so that
  // a search past the last tile stops there.
  vPut32(f, 0x7FFFFFFFu);
  vPut32(f, 0);
  // Index blocks from the leaves up: B entries and one more pair, the
  // first tile number after the block (offset -1); unused pairs hold the
  // largest number and offset -1.
  int levels = 0;
  unsigned root = (unsigned)f.size();
  if (level.empty()) level.push_back({0x7FFFFFFF, 0xFFFFFFFFu});
  // Each pass writes one level and gathers its blocks' first numbers as the next level's entries.
  // With B = 2 and tiles 1, 2, 3 the leaves are (1, 2, next 3) and (3, unused, unused), and the
  // root holds 1 and 3: two levels. B must be at least 2, or the levels never shrink to one block.
  do {
    std::vector<Entry> parents;
    for (size_t i = 0; i < level.size(); i += (size_t)B) {
      parents.push_back({level[i].number, (unsigned)f.size()});
      for (int k = 0; k <= B; k++) {
        const size_t at = i + (size_t)k;
        if (k < B && at < level.size()) {
          vPut32(f, (unsigned)level[at].number);
          vPut32(f, level[at].offset);
        } else {
          vPut32(f, at < level.size() ? (unsigned)level[at].number : 0x7FFFFFFFu);
          vPut32(f, 0xFFFFFFFFu);
        }
      }
    }
    level = parents;
    levels++;
    root = level.front().offset;
  } while (level.size() > 1);
  // The root's offset is known only now, so the 24 bytes describing the index close the file.
  vPut32(f, (unsigned)side);
  vPut32(f, (unsigned)side);
  vPut32(f, (unsigned)B);
  vPut32(f, (unsigned)levels);
  vPut32(f, root);
  vPut32(f, 0);
  return f;
}

std::vector<unsigned char> FontFile(int size, std::string* pError) {
  static const char* const FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, FACE, 0, &face) != 0) {
    if (pError) *pError = std::string("cannot open ") + FACE + " (fonts-dejavu-core)";
    if (lib != nullptr) FT_Done_FreeType(lib);
    return {};
  }
  FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size);
  // FreeType's metrics are in 1/64 pixel.
  const int ascender = (int)(face->size->metrics.ascender >> 6);
  const int height = size;
  std::vector<unsigned char> records, data;
  int n = 0;
  for (int code = 32; code < 127; code++) {
    // A character that fails to load is left out, so the count may fall below 95; records carry
    // their code for that reason.
    if (FT_Load_Char(face, (FT_ULong)code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const int advance = std::max(1, (int)(g->advance.x >> 6));
    std::vector<unsigned char> cell((size_t)advance * height, 0);
    for (unsigned r = 0; r < g->bitmap.rows; r++)
      for (unsigned c = 0; c < g->bitmap.width; c++) {
        const unsigned char* row = g->bitmap.buffer + (long)r * g->bitmap.pitch;
        if (!(row[c / 8] & (0x80 >> (c % 8)))) continue;
        // The baseline lies ascender rows below the cell's top: with ascender 15 and bitmap_top
        // 11, the glyph starts at row 4. Pixels outside the cell are cut off.
        const int x = g->bitmap_left + (int)c, y = ascender - g->bitmap_top + (int)r;
        if (x >= 0 && x < advance && y >= 0 && y < height) cell[(size_t)y * advance + x] = 1;
      }
    vPut32(records, (unsigned)code);
    vPut32(records, (unsigned)data.size());  // from the data; the table's size is added below
    vPut32(records, (unsigned)advance);
    vPut32(records, (unsigned)height);
    data.insert(data.end(), cell.begin(), cell.end());
    n++;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // Offsets count from the start of the record table.
  for (int i = 0; i < n; i++) {
    // Records are 16 bytes with the offset second. The table's size depends on how many characters
    // loaded, hence this second pass: 95 records add 1520.
    const size_t at = (size_t)16 * i + 4;
    const unsigned off = (unsigned)(records[at] | records[at + 1] << 8 | records[at + 2] << 16 | records[at + 3] << 24);
    vSet32(records, at, off + 16u * (unsigned)n);
  }
  std::vector<unsigned char> f;
  // The leading size doesn't count itself, only the count field, the records and the pixels.
  vPut32(f, (unsigned)(4 + records.size() + data.size()));
  vPut32(f, (unsigned)n);
  f.insert(f.end(), records.begin(), records.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

std::vector<unsigned char> BmpFile(int w, int h, const std::vector<unsigned char>& bottomUp,
                                   const std::vector<unsigned>& palette, bool bTopDown) {
  // Bitmap rows are padded to a multiple of 4 bytes: w = 5 gives 8.
  const int stride = (w + 3) & ~3;
  const int colours = (int)std::min<size_t>(palette.size(), 256);
  std::vector<unsigned char> b;
  vBmpHeader(b, w, bTopDown ? -h : h, colours, (size_t)stride * h);
  for (int i = 0; i < colours; i++) {
    // Palette values are 0xRRGGBB, written blue first.
    b.push_back((unsigned char)palette[(size_t)i]);
    b.push_back((unsigned char)(palette[(size_t)i] >> 8));
    b.push_back((unsigned char)(palette[(size_t)i] >> 16));
    b.push_back(0);
  }
  for (int r = 0; r < h; r++) {
    // The input is bottom-up in either case, so a top-down file takes its last row first.
    const int row = bTopDown ? h - 1 - r : r;
    b.insert(b.end(), bottomUp.begin() + (long)row * w, bottomUp.begin() + (long)(row + 1) * w);
    b.insert(b.end(), (size_t)(stride - w), 0);
  }
  return b;
}

}  // namespace lakegen
