// fontgen: renders the program's bitmap fonts from free TrueType faces through
// FreeType into the FONT_DEF and CHAR_DESC records of graphics/g_fonts.h, and
// embeds a font file as a byte array.
//
//   fontgen fonts --list fonts.txt --codepages codepages.txt --fontdir DIR --output g_fonts_data.cpp
//   fontgen embed --input face.ttf --output g_truetype_face.cpp
//   fontgen chart --list chartfonts.txt --fontdir DIR --output fnt_marovia_data.cpp
//
// (the last: the chart engine's three fonts, described further down)
//
// Every font gets exactly the height, ascender, descender, widest glyph,
// spacing and glyph set fonts.txt gives it:
// - the face is scaled so that the reference glyph ('0' for digit fonts, 'H'
//   otherwise) fills the core height (height - ascender - descender);
// - each glyph keeps its own left bearing and advance, at least its ink plus
//   the font's spacing; a glyph wider than the widest allowed is rendered
//   narrower, one taller than the font is rendered lower, and a glyph that
//   reaches past the top or below the descender rows is moved inside;
// - the glyphs of the greatest width then get blank columns up to the
//   font's widest glyph.
// Glyphs are rendered hinted in one bit per pixel. Exits with status 1 and a
// message on any fault (unreadable input, a face without a needed character,
// a font whose glyphs cannot be made to fit or whose glyph count is not the
// one asked for).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void vFail(const std::string& s) {
  std::fprintf(stderr, "fontgen: %s\n", s.c_str());
  std::exit(1);
}

std::string sReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) vFail("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void vWriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  if (!out) vFail("cannot write " + path);
  out << text;
  if (!out.good()) vFail("cannot write " + path);
}

// Lines without comments and blank lines, split into words.
std::vector<std::vector<std::string>> aReadTable(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(sReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> row;
    std::string w;
    while (words >> w) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

unsigned long ulHex(const std::string& s, const std::string& where) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (s.empty() || *end != 0) vFail(where + ": not a hexadecimal number: " + s);
  return v;
}

int nNumber(const std::string& s, const std::string& where) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != 0 || v < 0 || v > 100000) vFail(where + ": not a number: " + s);
  return (int)v;
}

// ---- The character sets --------------------------------------------------------

struct CODEPAGES {
  std::map<int, unsigned long> latin, crorus;  // byte -> Unicode
};

CODEPAGES codepagesRead(const std::string& path) {
  CODEPAGES pages;
  for (const auto& row : aReadTable(path)) {
    if (row.size() != 3) vFail(path + ": a line needs byte, latin and cro_rus");
    int b = (int)ulHex(row[0], path);
    if (b < 1 || b > 255) vFail(path + ": byte out of range: " + row[0]);
    if (row[1] != "-") pages.latin[b] = ulHex(row[1], path);
    if (row[2] != "-") pages.crorus[b] = ulHex(row[2], path);
  }
  return pages;
}

// ---- The fonts ---------------------------------------------------------------

struct FONT {
  std::string name, face, set;
  int height, ascender, descender, maxWidth, spacing, glyphs;
  bool bPointer;
};

std::vector<FONT> fontsRead(const std::string& path) {
  std::vector<FONT> fonts;
  for (const auto& row : aReadTable(path)) {
    if (row.size() != 10) vFail(path + ": a line needs 10 fields: " + row[0]);
    FONT f;
    f.name = row[0];
    f.face = row[1];
    f.height = nNumber(row[2], f.name);
    f.ascender = nNumber(row[3], f.name);
    f.descender = nNumber(row[4], f.name);
    f.maxWidth = nNumber(row[5], f.name);
    f.spacing = nNumber(row[6], f.name);
    f.glyphs = nNumber(row[7], f.name);
    f.set = row[8];
    f.bPointer = row[9] == "ptr";
    if (f.height == 0 || f.ascender + f.descender >= f.height || f.maxWidth == 0)
      vFail(f.name + ": impossible metrics");
    fonts.push_back(f);
  }
  return fonts;
}

// The byte values of a font and the character each shows.
std::map<int, unsigned long> mapCodes(const FONT& f, const CODEPAGES& pages) {
  std::map<int, unsigned long> codes;
  const auto& latin = pages.latin;
  auto add = [&](int b) {
    auto it = latin.find(b);
    if (it == latin.end()) vFail(f.name + ": the Latin set has no byte " + std::to_string(b));
    codes[b] = it->second;
  };
  if (f.set == "latin") {
    codes = pages.latin;
  } else if (f.set == "crorus") {
    codes = pages.crorus;
  } else if (f.set == "ascii91" || f.set == "ascii90") {
    // Space to 'z' without byte 96 (and 92 in the smaller set), and the
    // degree sign.
    for (int b = 0x20; b <= 0x7A; b++)
      if (b != 0x60 && !(f.set == "ascii90" && b == 0x5C)) add(b);
    add(0xBA);
  } else if (f.set.rfind("digits", 0) == 0) {
    for (int b : {0x20, 0x22, 0x27, 0x2D, 0x2E, 0x2F, 0x3A, 0xBA}) add(b);
    for (int b = '0'; b <= '9'; b++) add(b);
    int extra = 0;
    if (f.set.size() > 6) {
      if (f.set[6] != '+') vFail(f.name + ": unknown set " + f.set);
      extra = nNumber(f.set.substr(7), f.name);
    }
    const std::string letters = "NSEWFC";
    if (extra > (int)letters.size()) vFail(f.name + ": too many letters in " + f.set);
    for (int i = 0; i < extra; i++) add((unsigned char)letters[i]);
  } else {
    vFail(f.name + ": unknown set " + f.set);
  }
  if ((int)codes.size() != f.glyphs)
    vFail(f.name + ": the set " + f.set + " has " + std::to_string(codes.size()) + " glyphs, not " +
          std::to_string(f.glyphs));
  return codes;
}

// ---- Rendering -------------------------------------------------------------------

FT_Library s_library;

struct INK {
  int left = 0, top = 0;  // the ink's first column from the origin, its rows above the baseline
  int width = 0, rows = 0;
  int advance = 0;
  std::vector<unsigned char> bits;  // rows x width, 1 for ink
};

INK inkRender(FT_Face face, unsigned long code, long sx, long sy) {
  if (FT_Set_Char_Size(face, sx, sy, 72, 72) != 0) vFail("cannot size the face");
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "U+%04lX", code);
    vFail(std::string(face->family_name) + " " + face->style_name + " has no glyph for " + buf);
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) vFail("cannot render a glyph");
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows != 0) vFail("the face did not render one bit per pixel");
  INK ink;
  ink.advance = (int)((slot->advance.x + 32) >> 6);
  ink.left = slot->bitmap_left;
  ink.top = slot->bitmap_top;
  ink.width = (int)bm.width;
  ink.rows = (int)bm.rows;
  ink.bits.assign((size_t)ink.width * ink.rows, 0);
  for (int r = 0; r < ink.rows; r++)
    for (int c = 0; c < ink.width; c++)
      ink.bits[(size_t)r * ink.width + c] = (bm.buffer[r * bm.pitch + c / 8] >> (7 - c % 8)) & 1;
  // Trim blank rows and columns so that the box is the ink's.
  int r0 = 0, r1 = ink.rows - 1, c0 = 0, c1 = ink.width - 1;
  auto rowBlank = [&](int r) {
    for (int c = 0; c < ink.width; c++)
      if (ink.bits[(size_t)r * ink.width + c]) return false;
    return true;
  };
  auto colBlank = [&](int c) {
    for (int r = 0; r < ink.rows; r++)
      if (ink.bits[(size_t)r * ink.width + c]) return false;
    return true;
  };
  while (r0 <= r1 && rowBlank(r0)) r0++;
  while (r1 >= r0 && rowBlank(r1)) r1--;
  while (c0 <= c1 && colBlank(c0)) c0++;
  while (c1 >= c0 && colBlank(c1)) c1--;
  if (r0 > r1 || c0 > c1) {
    ink.width = ink.rows = 0;
    ink.bits.clear();
    return ink;
  }
  INK trimmed = ink;
  trimmed.left = ink.left + c0;
  trimmed.top = ink.top - r0;
  trimmed.width = c1 - c0 + 1;
  trimmed.rows = r1 - r0 + 1;
  trimmed.bits.assign((size_t)trimmed.width * trimmed.rows, 0);
  for (int r = 0; r < trimmed.rows; r++)
    for (int c = 0; c < trimmed.width; c++)
      trimmed.bits[(size_t)r * trimmed.width + c] = ink.bits[(size_t)(r + r0) * ink.width + c + c0];
  return trimmed;
}

// A finished glyph: width and height x width pixels.
struct GLYPH {
  int width = 0;
  std::vector<unsigned char> pixels;
};

int nLayoutWidth(const INK& ink, int spacing) {
  if (ink.width == 0) return std::max(ink.advance, 0) + spacing;
  const int left = std::max(ink.left, 0);
  return std::max(ink.advance, left + ink.width + spacing);
}

GLYPH glyphMake(FT_Face face, const FONT& f, unsigned long code, long size) {
  long sx = size, sy = size;
  INK ink;
  bool bFits = false;
  for (int attempt = 0; attempt < 400 && !bFits; attempt++) {
    ink = inkRender(face, code, sx, sy);
    // Too tall for the font, or reaching above its top row (an accent over
    // a capital): rendered lower, about the baseline.
    const int topLimit = f.height - f.descender;
    if (ink.rows > f.height || (ink.rows > 0 && ink.top > topLimit)) {
      long next = ink.rows > f.height ? sy * f.height / ink.rows : sy * topLimit / ink.top;
      sy = std::max(1L, std::min(next, sy - std::max(1L, sy / 200)));
      continue;
    }
    const int width = nLayoutWidth(ink, f.spacing);
    if (width > f.maxWidth) {
      long next = sx * std::max(1, f.maxWidth - f.spacing) / std::max(1, width - f.spacing);
      sx = std::max(1L, std::min(next, sx - std::max(1L, sx / 200)));
      continue;
    }
    bFits = true;
  }
  if (!bFits) vFail(f.name + ": a glyph cannot be made to fit");

  GLYPH g;
  g.width = nLayoutWidth(ink, f.spacing);
  g.pixels.assign((size_t)g.width * f.height, 0);
  if (ink.width == 0) return g;
  // Baseline row (from the top) is height - descender - 1; the ink's first
  // row lies top - 1 rows above it.
  int row0 = (f.height - f.descender) - ink.top;
  if (row0 < 0) row0 = 0;
  if (row0 + ink.rows > f.height) row0 = f.height - ink.rows;
  const int col0 = std::max(ink.left, 0);
  for (int r = 0; r < ink.rows; r++)
    for (int c = 0; c < ink.width; c++)
      g.pixels[(size_t)(row0 + r) * g.width + col0 + c] = ink.bits[(size_t)r * ink.width + c];
  return g;
}

// The largest size (26.6) at which the reference glyph's ink is at most the
// core height.
long lBaseSize(FT_Face face, unsigned long reference, int core) {
  long lo = 64, hi = 64 * 2000;
  if (inkRender(face, reference, lo, lo).rows > core) return lo;
  while (lo < hi) {
    long mid = lo + (hi - lo + 1) / 2;
    if (inkRender(face, reference, mid, mid).rows <= core)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

std::string sFontSource(const FONT& f, const CODEPAGES& pages, const std::string& fontdir) {
  const std::map<int, unsigned long> codes = mapCodes(f, pages);
  FT_Face face;
  const std::string path = fontdir + "/" + f.face;
  if (FT_New_Face(s_library, path.c_str(), 0, &face) != 0) vFail("cannot open the face " + path);

  const bool bDigits = f.set.rfind("digits", 0) == 0;
  const int core = f.height - f.ascender - f.descender;
  const long size = lBaseSize(face, bDigits ? '0' : 'H', core);

  std::map<int, GLYPH> glyphs;
  int widest = 0;
  for (const auto& [b, code] : codes) {
    glyphs[b] = glyphMake(face, f, code, size);
    widest = std::max(widest, glyphs[b].width);
  }
  FT_Done_Face(face);
  // The widest glyphs take up the font's widest width.
  for (auto& [b, g] : glyphs) {
    if (g.width != widest || widest == f.maxWidth) continue;
    GLYPH wide;
    wide.width = f.maxWidth;
    wide.pixels.assign((size_t)wide.width * f.height, 0);
    for (int r = 0; r < f.height; r++)
      for (int c = 0; c < g.width; c++) wide.pixels[(size_t)r * wide.width + c] = g.pixels[(size_t)r * g.width + c];
    g = wide;
  }

  std::ostringstream out;
  const std::string id = f.name;
  char buf[32];
  for (const auto& [b, g] : glyphs) {
    out << "const U8 g_" << id << "_" << b << "[] = {";
    const int bytesPerRow = (g.width + 7) / 8;
    int n = 0;
    for (int r = 0; r < f.height; r++) {
      for (int k = 0; k < bytesPerRow; k++) {
        unsigned v = 0;
        for (int bit = 0; bit < 8; bit++) {
          int c = 8 * k + bit;
          if (c < g.width && g.pixels[(size_t)r * g.width + c]) v |= 0x80u >> bit;
        }
        std::snprintf(buf, sizeof buf, "%s0x%02X", n % 16 == 0 ? "\n    " : " ", v);
        out << buf << ",";
        n++;
      }
    }
    out << "};\n";
  }
  out << "const CHAR_DESC c_" << id << "[] = {\n";
  for (const auto& [b, g] : glyphs) out << "    {g_" << id << "_" << b << ", " << g.width << "},\n";
  out << "};\n";
  out << "const CHAR_DESC* const t_" << id << "[256] = {";
  int index = 0;
  for (int b = 0; b < 256; b++) {
    out << (b % 4 == 0 ? "\n    " : " ");
    if (glyphs.count(b))
      out << "&c_" << id << "[" << index++ << "],";
    else
      out << "nullptr,";
  }
  out << "};\n\n";
  return out.str();
}

int nFonts(int argc, char** argv) {
  std::string list, codepages, fontdir, output;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--list")
      list = argv[i + 1];
    else if (opt == "--codepages")
      codepages = argv[i + 1];
    else if (opt == "--fontdir")
      fontdir = argv[i + 1];
    else if (opt == "--output")
      output = argv[i + 1];
    else
      vFail("unknown option " + opt);
  }
  if (list.empty() || codepages.empty() || fontdir.empty() || output.empty())
    vFail("fonts needs --list, --codepages, --fontdir and --output");

  const CODEPAGES pages = codepagesRead(codepages);
  const std::vector<FONT> fonts = fontsRead(list);
  if (FT_Init_FreeType(&s_library) != 0) vFail("cannot start FreeType");

  std::ostringstream out;
  out << "// Generated by tools/fontgen from fonts.txt and codepages.txt: do not edit.\n"
         "#include \"graphics/g_fonts.h\"\n\nnamespace {\n\n";
  for (const FONT& f : fonts) out << sFontSource(f, pages, fontdir);
  out << "}  // namespace\n\n";
  for (const FONT& f : fonts) {
    out << "extern const FONT_DEF " << f.name << "_font_def = {{t_" << f.name << "}, " << f.height << ", "
        << f.ascender << ", " << f.descender << ", " << f.maxWidth << ", " << f.spacing << "};\n";
    if (f.bPointer)
      out << "extern const FONT_DEF* const " << f.name << "_font_def_ptr = &" << f.name << "_font_def;\n";
  }
  out << "\nextern const G_FONTS_ENTRY G_FONTS_atCatalogue[] = {\n";
  for (const FONT& f : fonts) out << "    {\"" << f.name << "_font_def\", &" << f.name << "_font_def},\n";
  out << "};\nextern const U32 G_FONTS_u32CatalogueCount = " << fonts.size() << ";\n";
  FT_Done_FreeType(s_library);
  vWriteFile(output, out.str());
  return 0;
}


// ---- The chart engine's fonts ------------------------------------------------------
//
//   fontgen chart --list chartfonts.txt --fontdir DIR --output O
//
// Fixed-pitch 1-bit fonts in the chart engine's glyph table: 256 little-endian
// offsets, the word 0xFFFFFFFF, the blank record at offset 1028, then one
// record per listed code (a width byte, the font's full cell width, and its
// rows bottom first, column i in bit i mod 8 of byte i / 8). Each glyph is
// rendered from the face at the size that makes 'H' (or '0' for a digit
// font) as tall as the rows above the baseline allow, narrowed or lowered
// until it fits the cell less one blank column, and centred in it. A glyph
// that renders without ink at that size is rendered larger until it has
// some. Codes 128 to 255 are Windows-1252; 24, 25 and 127 are the arrows up
// and down and the house sign of the PC code page.

struct CHARTFONT {
  std::string name, face, set;
  int width, height, descender;
};

std::vector<int> aChartCodes(const std::string& set, const std::string& where) {
  std::vector<int> codes;
  if (set == "digits") {
    codes = {43, 45, 46};
    for (int c = 48; c <= 58; c++) codes.push_back(c);
    codes.push_back(127);
  } else if (set == "chart") {
    codes = {24, 25};
    for (int c = 33; c <= 127; c++) codes.push_back(c);
    for (int c : {130, 138, 140, 154, 156, 161, 162, 163, 164, 165, 167, 169, 176, 177, 181, 182}) codes.push_back(c);
    for (int c = 191; c <= 255; c++) codes.push_back(c);
  } else {
    vFail(where + ": unknown set " + set);
  }
  return codes;
}

unsigned long ulChartCharacter(int code) {
  if (code == 24) return 0x2191;
  if (code == 25) return 0x2193;
  if (code == 127) return 0x2302;
  if (code < 128 || code >= 160) return (unsigned long)code;  // ASCII; Latin-1 from 160 up
  // Windows-1252 from 128 to 159, the codes of the sets.
  switch (code) {
    case 130: return 0x201A;
    case 138: return 0x0160;
    case 140: return 0x0152;
    case 154: return 0x0161;
    case 156: return 0x0153;
    default: vFail("no Windows-1252 character for byte " + std::to_string(code));
  }
}

// rows x width pixels of one glyph, row 0 at the top.
std::vector<unsigned char> aChartGlyph(FT_Face face, const CHARTFONT& f, unsigned long ch, long size) {
  const int inkWidth = f.width - 1;             // one blank column between characters
  const int above = f.height - f.descender;     // rows from the baseline up
  long sx = size, sy = size;
  INK ink;
  bool bFits = false;
  for (int attempt = 0; attempt < 400 && !bFits; attempt++) {
    ink = inkRender(face, ch, sx, sy);
    if (ink.width == 0) {
      // Too small to leave ink: larger, up to twice the size.
      if (sx >= 2 * size) break;
      sx += std::max(1L, sx / 16);
      sy += std::max(1L, sy / 16);
      continue;
    }
    if (ink.rows > f.height) {
      sy = std::max(1L, std::min(sy * f.height / ink.rows, sy - std::max(1L, sy / 200)));
      continue;
    }
    if (ink.width > inkWidth) {
      sx = std::max(1L, std::min(sx * inkWidth / ink.width, sx - std::max(1L, sx / 200)));
      continue;
    }
    bFits = true;
  }
  std::vector<unsigned char> px((size_t)f.width * f.height, 0);
  if (!bFits) {
    // Nothing readable at this size: a dot on the baseline marks the code.
    px[(size_t)(above - 1) * f.width + inkWidth / 2] = 1;
    return px;
  }
  // The ink's top row from the cell's top: above the baseline by ink.top,
  // moved inside the cell where it pokes out.
  int row0 = above - ink.top;
  row0 = std::clamp(row0, 0, f.height - ink.rows);
  const int col0 = (inkWidth - ink.width) / 2;
  for (int r = 0; r < ink.rows; r++)
    for (int c = 0; c < ink.width; c++)
      px[(size_t)(row0 + r) * f.width + col0 + c] = ink.bits[(size_t)r * ink.width + c];
  return px;
}

std::string sChartFontSource(const CHARTFONT& f, const std::string& fontdir) {
  FT_Face face;
  const std::string path = fontdir + "/" + f.face;
  if (FT_New_Face(s_library, path.c_str(), 0, &face) != 0) vFail("cannot open the face " + path);
  const std::vector<int> codes = aChartCodes(f.set, f.name);
  // Letter fonts keep the top row for accents over capitals.
  const int core = f.set == "digits" ? f.height - f.descender : f.height - f.descender - 1;
  const long size = lBaseSize(face, f.set == "digits" ? '0' : 'H', core);
  const int rowSize = (f.width + 7) / 8;
  const int block = 1 + f.height * rowSize;
  std::vector<unsigned char> table(1028, 0);
  auto put32 = [&](size_t at, unsigned long v) {
    for (int k = 0; k < 4; k++) table[at + k] = (unsigned char)(v >> (8 * k));
  };
  for (int c = 0; c < 256; c++) put32(4 * (size_t)c, 1028);
  put32(1024, 0xFFFFFFFFul);
  auto record = [&](const std::vector<unsigned char>& px) {
    table.push_back((unsigned char)f.width);
    for (int r = f.height - 1; r >= 0; r--) {  // bottom row first
      for (int k = 0; k < rowSize; k++) {
        unsigned v = 0;
        for (int bit = 0; bit < 8; bit++) {
          const int c = 8 * k + bit;
          if (c < f.width && px[(size_t)r * f.width + c]) v |= 1u << bit;
        }
        table.push_back((unsigned char)v);
      }
    }
  };
  record(std::vector<unsigned char>((size_t)f.width * f.height, 0));  // the blank record
  for (int code : codes) {
    put32(4 * (size_t)code, table.size());
    record(aChartGlyph(face, f, ulChartCharacter(code), size));
  }
  FT_Done_Face(face);
  if ((int)table.size() != 1028 + block * (1 + (int)codes.size())) vFail(f.name + ": record size");

  std::ostringstream out;
  char buf[16];
  out << "extern const unsigned char g_auc" << f.name << "[] = {";
  for (size_t i = 0; i < table.size(); i++) {
    std::snprintf(buf, sizeof buf, "%s0x%02X,", i % 16 == 0 ? "\n    " : " ", table[i]);
    out << buf;
  }
  out << "};\nextern const unsigned int g_u" << f.name << "Bytes = " << table.size() << ";\n\n";
  return out.str();
}

int nChartFonts(int argc, char** argv) {
  std::string list, fontdir, output;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--list")
      list = argv[i + 1];
    else if (opt == "--fontdir")
      fontdir = argv[i + 1];
    else if (opt == "--output")
      output = argv[i + 1];
    else
      vFail("unknown option " + opt);
  }
  if (list.empty() || fontdir.empty() || output.empty()) vFail("chart needs --list, --fontdir and --output");
  if (FT_Init_FreeType(&s_library) != 0) vFail("cannot start FreeType");
  std::ostringstream out;
  out << "// Generated by tools/fontgen from chartfonts.txt: do not edit.\n\n";
  for (const auto& row : aReadTable(list)) {
    if (row.size() != 6) vFail(list + ": a line needs name, face, width, height, descender and set");
    CHARTFONT f{row[0], row[1], row[5], nNumber(row[2], row[0]), nNumber(row[3], row[0]), nNumber(row[4], row[0])};
    if (f.width < 2 || f.height < 2 || f.descender >= f.height - 1 || f.width > 16)
      vFail(f.name + ": impossible cell");
    out << sChartFontSource(f, fontdir);
  }
  FT_Done_FreeType(s_library);
  vWriteFile(output, out.str());
  return 0;
}

int nEmbed(int argc, char** argv) {
  std::string input, output;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--input")
      input = argv[i + 1];
    else if (opt == "--output")
      output = argv[i + 1];
    else
      vFail("unknown option " + opt);
  }
  if (input.empty() || output.empty()) vFail("embed needs --input and --output");
  const std::string data = sReadFile(input);
  std::ostringstream out;
  out << "// Generated by tools/fontgen from the TrueType face: do not edit.\n"
         "#include \"graphics/g_truetype.h\"\n\n"
         "extern const U8 fnt[] = {";
  char buf[16];
  for (size_t i = 0; i < data.size(); i++) {
    std::snprintf(buf, sizeof buf, "%s0x%02X,", i % 16 == 0 ? "\n    " : " ", (unsigned char)data[i]);
    out << buf;
  }
  out << "};\nextern const U32 G_TRUETYPE_u32FaceBytes = " << data.size() << ";\n";
  vWriteFile(output, out.str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "fonts") return nFonts(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "embed") return nEmbed(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "chart") return nChartFonts(argc, argv);
  vFail(
      "usage: fontgen fonts --list L --codepages C --fontdir D --output O | embed --input F --output O"
      " | chart --list L --fontdir D --output O");
}
