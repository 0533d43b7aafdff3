// Polygon fill, icons and text, each beside a baseline doing the same work
// in the same run:
// - a 20,000-edge polygon with holes (a ragged outer ring and 50 ragged
//   holes) on a 1024 x 768 image through start, add, process and draw,
//   against a plain even-odd scanline fill (active edges in doubles, spans
//   written straight into a 16-bit image) and against a 16-bit fill of the
//   polygon's bounding span in every row (about the same pixel count); the
//   fill drawn in three styles (solid, patterned, solid again) from one mask
//   is reported beside one style;
// - 1,000 upright 21 x 21 icons against copying their decoded 16-bit
//   pixels (transparent index skipped) into the image;
// - 1,000 glyphs of the 6 x 11 font against copying their decoded pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "chartkit/fnt_marovia.h"
#include "chartkit/gr_draw.h"
#include "chartkit/gr_polyfill.h"

namespace {

constexpr SINT FW = 1024, FH = 768;

typedef std::vector<POINT> FillRing;

FillRing RaggedRing(std::mt19937& rng, double cx, double cy, double r, double jag, int n) {
  FillRing ring;
  std::uniform_real_distribution<double> d(-jag, jag);
  for (int i = 0; i < n; i++) {
    const double a = 2 * M_PI * i / n, rr = r + d(rng);
    ring.push_back({(S32)std::lround(cx + rr * std::cos(a)), (S32)std::lround(cy + rr * std::sin(a))});
  }
  ring.push_back(ring.front());
  return ring;
}

const std::vector<FillRing>& Polygon() {
  static const std::vector<FillRing> rings = [] {
    std::mt19937 rng(82);
    std::vector<FillRing> v;
    v.push_back(RaggedRing(rng, 512, 384, 360, 30, 10000));
    for (int i = 0; i < 50; i++) {
      const double a = 2 * M_PI * i / 50, r = 120 + 100 * (i % 3);
      v.push_back(RaggedRing(rng, 512 + r * std::cos(a), 384 + r * std::sin(a), 18, 4, 200));
    }
    return v;
  }();
  return rings;
}

struct FillSetUp {
  std::vector<U32> words = std::vector<U32>((size_t)FH * (FW / 2), 0);
  std::vector<U32> mask = std::vector<U32>(gr_u32PolyFillMaskWords(FW, FH));
  std::unique_ptr<GL_POLYFILL> fill = std::make_unique<GL_POLYFILL>();
  GR_CONTEXT gc{};
  FillSetUp() {
    gr_InitGC(&gc, FW, FH, words.data());
    gr_SetPatternStatus(&gc, FALSE);
    fill->inversefillmask = nullptr;
    gr_PolyFillInit(fill.get(), FW, FH, mask.data());
  }
  void Fill() {
    gr_PolyFillStart(fill.get(), nullptr, 1);
    for (const FillRing& r : Polygon()) gr_PolyFillAddVertices(fill.get(), r.data(), (SINT)r.size());
    gr_PolyFillProcess(fill.get(), nullptr);
  }
};

void BM_PolyFill_OneStyle(benchmark::State& state) {
  FillSetUp s;
  for (auto _ : state) {
    s.Fill();
    gr_PolyFillDraw(s.fill.get(), &s.gc, (SINT)0x8000F800u, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PolyFill_OneStyle);

void BM_PolyFill_ThreeStyles(benchmark::State& state) {
  static const UCHAR hatch[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
  gr_InitPattern(hatch, 47, 8, 8, 8);
  FillSetUp s;
  for (auto _ : state) {
    s.Fill();
    gr_PolyFillDraw(s.fill.get(), &s.gc, (SINT)0x8000F800u, nullptr);
    gr_SetPatternType(&s.gc, 47);
    gr_SetPatternIndex(&s.gc, 0);
    gr_SetPatternStatus(&s.gc, TRUE);
    gr_PolyFillDraw(s.fill.get(), &s.gc, (SINT)0x8000001Fu, nullptr);
    gr_SetPatternStatus(&s.gc, FALSE);
    gr_PolyFillDraw(s.fill.get(), &s.gc, (SINT)0x800007E0u, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PolyFill_ThreeStyles);

// The plain fill: edges sorted by top row, an active list whose columns are
// stepped in doubles, sorted each row, and spans written with 16-bit stores.
void BM_Baseline_EvenOddScanline(benchmark::State& state) {
  struct Edge {
    double ytop, ybot, x, dx;
  };
  std::vector<Edge> edges;
  for (const FillRing& r : Polygon()) {
    for (size_t i = 0; i + 1 < r.size(); i++) {
      double y0 = FH - 1 - r[i].y, y1 = FH - 1 - r[i + 1].y, x0 = r[i].x, x1 = r[i + 1].x;
      if (y0 == y1) continue;
      if (y0 > y1) std::swap(y0, y1), std::swap(x0, x1);
      edges.push_back({y0, y1, x0, (x1 - x0) / (y1 - y0)});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.ytop < b.ytop; });
  std::vector<U16> px((size_t)FW * FH);
  std::vector<Edge> active;
  std::vector<double> xs;
  for (auto _ : state) {
    active.clear();
    size_t next = 0;
    for (SINT row = 0; row < FH; row++) {
      while (next < edges.size() && edges[next].ytop <= row) active.push_back(edges[next++]);
      xs.clear();
      size_t keep = 0;
      for (size_t i = 0; i < active.size(); i++) {
        if (active[i].ybot <= row) continue;
        Edge& e = active[keep++] = active[i];
        xs.push_back(e.x + (row - e.ytop) * e.dx);
      }
      active.resize(keep);
      std::sort(xs.begin(), xs.end());
      U16* p = px.data() + (size_t)row * FW;
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        const SINT c0 = std::max<SINT>(0, (SINT)std::lround(xs[i]));
        const SINT c1 = std::min<SINT>(FW, (SINT)std::lround(xs[i + 1]));
        for (SINT c = c0; c < c1; c++) p[c] = 0xF800;
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_EvenOddScanline);

// A 16-bit fill of each row from the polygon's leftmost to its rightmost
// column: the pixels of its bounding spans, holes included.
void BM_Baseline_BoundingSpans16(benchmark::State& state) {
  std::vector<SINT> lo(FH, FW), hi(FH, -1);
  for (const FillRing& r : Polygon()) {
    for (const POINT& p : r) {
      const SINT row = FH - 1 - p.y;
      if (row < 0 || row >= FH) continue;
      lo[row] = std::min(lo[row], std::max(0, p.x));
      hi[row] = std::max(hi[row], std::min(FW - 1, p.x));
    }
  }
  std::vector<U16> px((size_t)FW * FH);
  U16 c = 1;
  for (auto _ : state) {
    const U16 v = c++;
    for (SINT row = 0; row < FH; row++) {
      U16* p = px.data() + (size_t)row * FW;
      for (SINT x = lo[row]; x <= hi[row]; x++) p[x] = v;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_BoundingSpans16);

// ---- Icons and glyphs ---------------------------------------------------------------

constexpr SINT IW = 21, IH = 21, IROW = 11, ICONS = 1000;

struct Symbols {
  std::vector<UCHAR> table = std::vector<UCHAR>((size_t)IROW * IH);
  std::vector<POINT> pens;
  Symbols() {
    std::mt19937 rng(11);
    for (UCHAR& b : table) b = (UCHAR)rng();
    for (int i = 0; i < ICONS; i++) pens.push_back({(S32)(rng() % (FW - IW)), (S32)(rng() % (FH - IH))});
  }
};

void BM_Icon_Fast(benchmark::State& state) {
  Symbols sy;
  FillSetUp s;
  static U16 palette[16];
  for (int i = 0; i < 16; i++) palette[i] = (U16)(0x1111 * i);
  gr_SetColorPalette(palette);
  gr_InitBitmap(&s.gc, sy.table.data(), 90, IW, IH, (UINT32)sy.table.size());
  gr_SetBitmapZoom(&s.gc, 1, 1);
  gr_SetBitmapDirection(&s.gc, 0);
  gr_SetTranspAttr(&s.gc, 1, 7);
  for (auto _ : state) {
    for (const POINT& p : sy.pens) {
      gr_SetAbsPenPos(&s.gc, p.x, p.y);
      gr_PrintBitmapWithType(&s.gc, 90, 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ICONS);
}
BENCHMARK(BM_Icon_Fast);

void BM_Baseline_IconCopy(benchmark::State& state) {
  Symbols sy;
  // The icon decoded once: colour and whether it is drawn.
  std::vector<U16> colour((size_t)IW * IH);
  std::vector<bool> drawn(colour.size());
  for (SINT i = 0; i < IH; i++) {
    for (SINT j = 0; j < IW; j++) {
      const UCHAR b = sy.table[(size_t)i * IROW + j / 2];
      const UCHAR index = (j & 1) ? b & 15 : b >> 4;
      colour[(size_t)i * IW + j] = (U16)(0x1111 * index);
      drawn[(size_t)i * IW + j] = index != 7;
    }
  }
  std::vector<U16> px((size_t)FW * FH);
  for (auto _ : state) {
    for (const POINT& p : sy.pens) {
      const SINT r = FH - 1 - p.y;
      for (SINT i = 0; i < IH; i++) {
        U16* dst = px.data() + (size_t)(r - i) * FW + p.x;
        const size_t at = (size_t)i * IW;
        for (SINT j = 0; j < IW; j++)
          if (drawn[at + j]) dst[j] = colour[at + j];
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ICONS);
}
BENCHMARK(BM_Baseline_IconCopy);

constexpr int GLYPHS = 1000;

void BM_Glyph_Fast(benchmark::State& state) {
  static FONT font;
  fnt_INIT_Marovia06x11(&font);
  gr_AddFont(&font, 1);
  FillSetUp s;
  gr_SetFontType(&s.gc, 1);
  gr_SetColor(&s.gc, -1);
  const char* line = "12.5 ALPHA HARBOUR 3.2 beta marina 18 ";  // 38 characters
  for (auto _ : state) {
    int n = 0;
    for (SINT y = 20; n < GLYPHS; y += 12) {
      gr_SetAbsPenPos(&s.gc, 10, y % (FH - 20));
      for (const char* c = line; *c != 0 && n < GLYPHS; c++, n++) gf_PrintFastChar(&s.gc, (UCHAR)*c);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * GLYPHS);
}
BENCHMARK(BM_Glyph_Fast);

void BM_Baseline_GlyphCopy(benchmark::State& state) {
  FONT font;
  fnt_INIT_Marovia06x11(&font);
  // Each glyph decoded once into 6 x 11 16-bit pixels (ink or background).
  std::vector<U16> decoded((size_t)256 * 66);
  for (int c = 0; c < 256; c++) {
    const UCHAR* o = font.TablePtr + 4 * c;
    const UCHAR* rec = font.TablePtr + (o[0] | o[1] << 8 | o[2] << 16 | (U32)o[3] << 24) + 1;
    for (int i = 0; i < 11; i++)
      for (int j = 0; j < 6; j++) decoded[(size_t)c * 66 + i * 6 + j] = (rec[i] >> j) & 1 ? 0xFFFF : 0x0001;
  }
  std::vector<U16> px((size_t)FW * FH);
  const char* line = "12.5 ALPHA HARBOUR 3.2 beta marina 18 ";
  for (auto _ : state) {
    int n = 0;
    for (SINT y = 20; n < GLYPHS; y += 12) {
      const SINT r = FH - 1 - y % (FH - 20);
      SINT x = 10;
      for (const char* c = line; *c != 0 && n < GLYPHS; c++, n++, x += 6) {
        const U16* g = decoded.data() + (size_t)(UCHAR)*c * 66;
        for (int i = 0; i < 11; i++) std::copy(g + i * 6, g + i * 6 + 6, px.data() + (size_t)(r - i) * FW + x);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * GLYPHS);
}
BENCHMARK(BM_Baseline_GlyphCopy);

}  // namespace
