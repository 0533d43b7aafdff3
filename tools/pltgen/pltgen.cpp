// pltgen: draws the chart presentation's fill patterns and icon tables
// from the shape descriptions of shapes.txt, at build time.
//
//   pltgen --shapes shapes.txt --output plt_tables_data.cpp
//   pltgen --shapes shapes.txt --sheets DIR     (one contact sheet PNG a table)
//
// shapes.txt: one drawing step a line, "<table> <item> <op> <args>", '#'
// comments. The item is a number or "*" (every item of the table). Pattern
// coordinates wrap around the tile, so hatches and symbols tile without
// seams; icon coordinates are clipped to the icon, y counted down from the
// top row. Ops:
//   rows B [B ...]           8 x 8 patterns: the row bytes (one: every row)
//   hatch DX DY STEP [W]     parallel lines along (DX, DY), STEP apart
//   line X0 Y0 X1 Y1 [W]     a line W pixels wide
//   circle X Y R | disc X Y R | rect X0 Y0 X1 Y1 | box X0 Y0 X1 Y1
//   poly X Y X Y ...         a filled polygon
//   copy DX DY               what the item holds so far, again shifted
//   ink C                    icons: the colour index of the next steps
//   placeholder C            icons: a frame and the item's number in C
//   anchor X Y               icons: the anchor (default the middle)
//   clear                    the item back to its start (drawn over)
//   recolour A B [X0 Y0 X1 Y1]  pixels of colour A become B (in the box)
// Icons start transparent (index 7); patterns start empty.
#include <png.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TableSpec {
  const char* name;
  bool icons;
  int w, h, bytes, items;
  const char* pivot;   // icons: the pivot table
  const char* pivot2;  // a second pivot table of the same anchors, or null
};

const TableSpec kTables[] = {
    {"PL_Pattern_Table8x8", false, 8, 8, 8, 16, nullptr, nullptr},
    {"PL_Pattern_Table16x16", false, 16, 16, 32, 12, nullptr, nullptr},
    {"PL_Pattern_Table64x64", false, 64, 64, 512, 3, nullptr, nullptr},
    {"PL_Pattern_Table104x104", false, 104, 104, 1352, 3, nullptr, nullptr},
    {"PL_Pattern_Table105x105", false, 105, 105, 1470, 34, nullptr, nullptr},
    {"Icon_Table_Lights", true, 18, 18, 216, 14, "Pivot_Table_Lights", nullptr},
    {"Icon_Table_Small_Lights", true, 21, 33, 396, 25, "Pivot_Table_Small_Lights", nullptr},
    {"Icon_Table_Navaids", true, 32, 28, 448, 179, "Pivot_Table_Navaids", nullptr},
    {"Icon_Table_Point", true, 29, 33, 528, 54, "Pivot_Table_Point_PLTK", "Pivot_Table_Point_ObjInfo"},
    {"Icon_Table_SmallWRO", true, 14, 12, 96, 12, "Pivot_Table_SmallWRO", nullptr},
    {"Icon_Table_SMNavaids", true, 24, 15, 180, 156, "Pivot_Table_SMNavaids", nullptr},
    {"Icon_Table_TrackRoute", true, 30, 29, 464, 26, "Pivot_Table_TrackRoute", nullptr},
    {"Icon_Table_WRO", true, 28, 21, 336, 13, "Pivot_Table_WRO", nullptr},
    {"Icon_Table_Panoromic", true, 23, 23, 276, 16, "Pivot_Table_Panoromic", nullptr},
    {"Icon_Table_PSGII", true, 20, 20, 240, 29, "Pivot_Table_PSGII", nullptr},
};

constexpr int TRANSPARENT = 7;

// The chart palette's first 16 entries (RGB 5-6-5), for the sheets.
const uint16_t kPalette[16] = {0x0000, 0x8800, 0xB7F4, 0xFFF4, 0x000A, 0x880A, 0x6FFF, 0x8C94,
                               0x424A, 0xF800, 0x07E0, 0xFFE0, 0x001F, 0xB254, 0xB7FF, 0xFFFF};

// 3 x 5 digits for the placeholders' numbers, rows top down, bit 2 left.
const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
                                {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

struct Item {
  int w, h;
  bool wrap;
  std::vector<int> px;  // colour index, or for patterns 0 / 1
  int ink = 1;
  int ax, ay;  // anchor from the bottom-left pixel
  void Set(int x, int y) {
    if (wrap) {
      x = ((x % w) + w) % w;
      y = ((y % h) + h) % h;
    } else if (x < 0 || y < 0 || x >= w || y >= h) {
      return;
    }
    px[(size_t)y * w + x] = ink;
  }
  void Dot(double x, double y, double width) {
    const int r = (int)std::floor((width - 1) / 2), r2 = (int)width - 1 - r;
    const int cx = (int)std::lround(x), cy = (int)std::lround(y);
    for (int j = -r; j <= r2; j++)
      for (int i = -r; i <= r2; i++) Set(cx + i, cy + j);
  }
  void Line(double x0, double y0, double x1, double y1, double width) {
    const int n = (int)std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    for (int k = 0; k <= n; k++) {
      const double t = n == 0 ? 0 : (double)k / n;
      Dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width);
    }
  }
  void Circle(double cx, double cy, double r, bool fill) {
    for (int y = (int)std::floor(cy - r - 1); y <= (int)std::ceil(cy + r + 1); y++)
      for (int x = (int)std::floor(cx - r - 1); x <= (int)std::ceil(cx + r + 1); x++) {
        const double d = std::hypot(x - cx, y - cy);
        if (fill ? d <= r + 0.3 : std::fabs(d - r) <= 0.5) Set(x, y);
      }
  }
  void Poly(const std::vector<double>& v) {
    double y0 = 1e9, y1 = -1e9;
    for (size_t i = 1; i < v.size(); i += 2) y0 = std::min(y0, v[i]), y1 = std::max(y1, v[i]);
    const size_t n = v.size() / 2;
    for (int y = (int)std::floor(y0); y <= (int)std::ceil(y1); y++) {
      const double sy = y + 0.5;
      std::vector<double> xs;
      for (size_t i = 0; i < n; i++) {
        const double ax = v[2 * i], ay = v[2 * i + 1], bx = v[2 * ((i + 1) % n)], by = v[2 * ((i + 1) % n) + 1];
        if ((ay <= sy) != (by <= sy)) xs.push_back(ax + (sy - ay) * (bx - ax) / (by - ay));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = (int)std::ceil(xs[i] - 0.5); x <= (int)std::floor(xs[i + 1] - 0.5); x++) Set(x, y);
    }
  }
  void Number(int n) {
    const std::string s = std::to_string(n);
    const int tw = (int)s.size() * 4 - 1;
    const int x0 = (w - tw) / 2, y0 = (h - 5) / 2;
    for (size_t k = 0; k < s.size(); k++)
      for (int r = 0; r < 5; r++)
        for (int c = 0; c < 3; c++)
          if (kDigits[s[k] - '0'][r] & (4 >> c)) Set(x0 + 4 * (int)k + c, y0 + r);
  }
};

struct Table {
  const TableSpec* spec;
  std::vector<Item> items;
};

bool Fail(const std::string& why) {
  fprintf(stderr, "pltgen: %s\n", why.c_str());
  return false;
}

bool Apply(Item& it, int number, const std::string& op, const std::vector<double>& a, const std::string& where) {
  auto need = [&](size_t n) { return a.size() >= n || Fail(where + ": " + op + " needs " + std::to_string(n) + " values"); };
  if (op == "rows") {
    if (!need(1)) return false;
    for (int y = 0; y < it.h; y++) {
      const int b = (int)a[a.size() == 1 ? 0 : (size_t)y % a.size()];
      for (int x = 0; x < it.w; x++)
        if (b & (0x80 >> x)) it.Set(x, y);
    }
  } else if (op == "hatch") {
    if (!need(3)) return false;
    const double dx = a[0], dy = a[1], step = a[2], width = a.size() > 3 ? a[3] : 1;
    const double len = std::hypot(dx, dy), nx = -dy / len, ny = dx / len;
    const int span = it.w + it.h;
    for (double o = -span; o <= span; o += step)
      it.Line(o * nx - dx / len * span, o * ny - dy / len * span, o * nx + dx / len * span,
              o * ny + dy / len * span, width);
  } else if (op == "line") {
    if (!need(4)) return false;
    it.Line(a[0], a[1], a[2], a[3], a.size() > 4 ? a[4] : 1);
  } else if (op == "circle" || op == "disc") {
    if (!need(3)) return false;
    it.Circle(a[0], a[1], a[2], op == "disc");
  } else if (op == "rect") {
    if (!need(4)) return false;
    it.Line(a[0], a[1], a[2], a[1], 1);
    it.Line(a[2], a[1], a[2], a[3], 1);
    it.Line(a[2], a[3], a[0], a[3], 1);
    it.Line(a[0], a[3], a[0], a[1], 1);
  } else if (op == "box") {
    if (!need(4)) return false;
    for (int y = (int)a[1]; y <= (int)a[3]; y++)
      for (int x = (int)a[0]; x <= (int)a[2]; x++) it.Set(x, y);
  } else if (op == "poly") {
    if (a.size() < 6 || a.size() % 2 != 0) return Fail(where + ": poly needs three or more points");
    it.Poly(a);
  } else if (op == "copy") {
    if (!need(2)) return false;
    const std::vector<int> before = it.px;
    const int ink = it.ink;
    const int blank = it.wrap ? 0 : TRANSPARENT;
    for (int y = 0; y < it.h; y++)
      for (int x = 0; x < it.w; x++)
        if (before[(size_t)y * it.w + x] != blank) {
          it.ink = before[(size_t)y * it.w + x];
          it.Set(x + (int)a[0], y + (int)a[1]);
        }
    it.ink = ink;
  } else if (op == "ink") {
    if (!need(1)) return false;
    if (a[0] < 0 || a[0] > 15) return Fail(where + ": ink outside 0..15");
    it.ink = (int)a[0];
  } else if (op == "placeholder") {
    if (!need(1)) return false;
    it.ink = (int)a[0];
    it.Line(0, 0, it.w - 1, 0, 1);
    it.Line(it.w - 1, 0, it.w - 1, it.h - 1, 1);
    it.Line(it.w - 1, it.h - 1, 0, it.h - 1, 1);
    it.Line(0, it.h - 1, 0, 0, 1);
    it.Number(number);
  } else if (op == "anchor") {
    if (!need(2)) return false;
    it.ax = (int)a[0];
    it.ay = it.h - 1 - (int)a[1];
  } else if (op == "clear") {
    std::fill(it.px.begin(), it.px.end(), it.wrap ? 0 : TRANSPARENT);
  } else if (op == "recolour") {
    if (!need(2)) return false;
    const int x0 = a.size() >= 6 ? (int)a[2] : 0, y0 = a.size() >= 6 ? (int)a[3] : 0;
    const int x1 = a.size() >= 6 ? (int)a[4] : it.w - 1, y1 = a.size() >= 6 ? (int)a[5] : it.h - 1;
    for (int y = std::max(0, y0); y <= std::min(it.h - 1, y1); y++)
      for (int x = std::max(0, x0); x <= std::min(it.w - 1, x1); x++)
        if (it.px[(size_t)y * it.w + x] == (int)a[0]) it.px[(size_t)y * it.w + x] = (int)a[1];
  } else {
    return Fail(where + ": unknown step " + op);
  }
  return true;
}

bool Load(const std::string& path, std::vector<Table>* pTables) {
  for (const TableSpec& s : kTables) {
    Table t{&s, {}};
    for (int i = 0; i < s.items; i++) {
      Item it{s.w, s.h, !s.icons, std::vector<int>((size_t)s.w * s.h, s.icons ? TRANSPARENT : 0)};
      it.ax = s.w / 2;
      it.ay = s.h / 2;
      t.items.push_back(it);
    }
    pTables->push_back(t);
  }
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::string line;
  for (int n = 1; std::getline(in, line); n++) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ss(line);
    std::string name, item, op;
    if (!(ss >> name)) continue;
    const std::string where = path + ":" + std::to_string(n);
    if (!(ss >> item >> op)) return Fail(where + ": table, item and step expected");
    std::vector<double> args;
    for (std::string v; ss >> v;) {
      try {
        args.push_back(std::stod(v, nullptr));
        if (v.rfind("0x", 0) == 0) args.back() = (double)std::stoul(v, nullptr, 16);
      } catch (...) {
        return Fail(where + ": not a number: " + v);
      }
    }
    Table* t = nullptr;
    for (Table& x : *pTables)
      if (name == x.spec->name) t = &x;
    if (t == nullptr) return Fail(where + ": no table " + name);
    int first = 0, last = t->spec->items - 1;
    if (item != "*") {
      first = last = std::atoi(item.c_str());
      if (first < 0 || first >= t->spec->items) return Fail(where + ": no item " + item + " in " + name);
    }
    for (int i = first; i <= last; i++)
      if (!Apply(t->items[(size_t)i], i, op, args, where)) return false;
  }
  return true;
}

// The bytes of one item in the raster library's layout.
std::vector<uint8_t> Encode(const TableSpec& s, const Item& it) {
  std::vector<uint8_t> b((size_t)s.bytes, 0);
  const int row = s.bytes / s.h;
  for (int y = 0; y < s.h; y++)
    for (int x = 0; x < s.w; x++) {
      const int v = it.px[(size_t)y * s.w + x];
      if (s.icons) {
        // Icons: the bottom row first.
        uint8_t& c = b[(size_t)(s.h - 1 - y) * row + x / 2];
        c |= (uint8_t)((x & 1) ? v : v << 4);
      } else if (v != 0) {
        b[(size_t)y * row + x / 8] |= (uint8_t)(0x80 >> (x % 8));
      }
    }
  return b;
}

bool WriteSource(const std::vector<Table>& tables, const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  if (f == nullptr) return Fail("cannot write " + path);
  fprintf(f, "// Generated by tools/pltgen from tools/pltgen/shapes.txt; not to be edited.\n");
  fprintf(f, "#include \"chartkit/plt_install.h\"\n\n");
  for (const Table& t : tables) {
    const TableSpec& s = *t.spec;
    fprintf(f, "const UCHAR %s[%d * %d] = {\n", s.name, s.items, s.bytes);
    for (const Item& it : t.items) {
      const std::vector<uint8_t> b = Encode(s, it);
      for (size_t i = 0; i < b.size(); i++) fprintf(f, "%s0x%02X,%s", i % 16 == 0 ? "    " : "", b[i], i % 16 == 15 ? "\n" : "");
      if (b.size() % 16 != 0) fprintf(f, "\n");
    }
    fprintf(f, "};\n");
    for (const char* pivot : {s.pivot, s.pivot2}) {
      if (pivot == nullptr) continue;
      fprintf(f, "const S32 %s[%d][2] = {\n", pivot, s.items);
      for (const Item& it : t.items) fprintf(f, "    {%d, %d},\n", it.ax, it.ay);
      fprintf(f, "};\n");
    }
    fprintf(f, "\n");
  }
  return fclose(f) == 0 || Fail("cannot write " + path);
}

// A contact sheet: every item zoomed 3 times (large patterns 2 times) on a grey ground, patterns as
// 2 x 2 tiles (a seam shows), icons over a checker where they are
// transparent.
bool WriteSheet(const Table& t, const std::string& dir) {
  const TableSpec& s = *t.spec;
  const int tiles = s.icons ? 1 : 2, z = s.w * tiles >= 100 ? 2 : 3, gap = 6;
  const int cw = s.w * tiles * z + gap, ch = s.h * tiles * z + gap;
  const int cols = std::max(1, std::min(s.items, 1200 / cw));
  const int rows = (s.items + cols - 1) / cols;
  const int W = cols * cw + gap, H = rows * ch + gap;
  std::vector<uint8_t> rgb((size_t)W * H * 3, 0x60);
  auto put = [&](int x, int y, uint16_t c) {
    uint8_t* p = &rgb[((size_t)y * W + x) * 3];
    p[0] = (uint8_t)((c >> 11) * 255 / 31);
    p[1] = (uint8_t)(((c >> 5) & 63) * 255 / 63);
    p[2] = (uint8_t)((c & 31) * 255 / 31);
  };
  for (int i = 0; i < s.items; i++) {
    const Item& it = t.items[(size_t)i];
    const int ox = gap + (i % cols) * cw, oy = gap + (i / cols) * ch;
    for (int y = 0; y < s.h * tiles * z; y++)
      for (int x = 0; x < s.w * tiles * z; x++) {
        const int v = it.px[(size_t)((y / z) % s.h) * s.w + (x / z) % s.w];
        uint16_t c;
        if (!s.icons) c = v ? 0x0000 : 0xFFFF;
        else if (v == TRANSPARENT) c = ((x / 6 + y / 6) & 1) ? 0xC618 : 0xFFFF;
        else c = kPalette[v];
        put(ox + x, oy + y, c);
      }
  }
  const std::string path = dir + "/" + s.name + ".png";
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return Fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return Fail("cannot write " + path);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)W, (png_uint_32)H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < H; y++) png_write_row(png, &rgb[(size_t)y * W * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shapes, output, sheets;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--shapes") shapes = argv[i + 1];
    else if (k == "--output") output = argv[i + 1];
    else if (k == "--sheets") sheets = argv[i + 1];
  }
  if (shapes.empty() || (output.empty() && sheets.empty())) {
    fprintf(stderr, "usage: pltgen --shapes shapes.txt [--output tables.cpp] [--sheets DIR]\n");
    return 2;
  }
  std::vector<Table> tables;
  if (!Load(shapes, &tables)) return 1;
  if (!output.empty() && !WriteSource(tables, output)) return 1;
  if (!sheets.empty())
    for (const Table& t : tables)
      if (!WriteSheet(t, sheets)) return 1;
  return 0;
}
