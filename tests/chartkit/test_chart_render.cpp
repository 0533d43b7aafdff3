// The render harness: the test card's first map drawn by the chart task's
// least render into a 1024 x 768 chart image, written as a PNG, and judged
// at the generator's known points: land, the two depth areas, the lake and
// its border, the uncharted rest, the coastline (also where the mainland's
// leaves the picture), soundings (their depths in the 6 x 11 font) and
// navaid symbols.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chart/t_chart_image.h"
#include "chart/t_chart_render.h"
#include "chart_test_card.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/plt_install.h"
#include "chartkit/pltr_draw.h"
#include "chartkit/pl_sounding.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_png.h"

namespace {

// The kit colour k of the chart palette is entry 148 + k of the colour
// table.
COLOR Kit(SINT k) { return gCOLOR_pcolColorTable[148 + k]; }
constexpr SINT KIT_BLACK = 0, KIT_LAND = 3, KIT_WHITE = 15;

COLOR Pixel(const BITMAP* b, POINT p) {
  const COLOR* px = reinterpret_cast<const COLOR*>(b->pBuffer);
  return px[(size_t)p.x + b->__u32PixelWidthOfBuffer * (size_t)(b->pixels_high_full_screen - 1 - p.y)];
}

POINT PixelOfUnits(const MAPCONTEXT2* m, S32 x, S32 y) {
  return T_CHART_RENDER_ptPixelOf(m, POINT{chartgen::LEFT + x, chartgen::BOTTOM + y});
}

// The fonts and symbols the platform installs at start-up.
void InstallFontsAndSymbols() {
  static FONT fonts[3];
  fnt_INIT_Marovia06x09(&fonts[0]);
  fnt_INIT_Marovia06x11(&fonts[1]);
  fnt_INIT_Marovia09x15(&fonts[2]);
  for (int i = 0; i < 3; i++) gr_AddFont(&fonts[i], i);
  plt_InstallPatternsAndBitmaps();
}

// Whether the pixels of a colour within 24 x 14 pixels of p are exactly the
// ink of the text in the 6 x 11 font, placed somewhere there.
// A sounding as the chart prints it: the whole units in the 6 x 11 font,
// a drying height underlined, the tenths (when printed) in the 6 x 9 font
// at the lower right.
bool SoundingNear(const BITMAP* b, POINT p, COLOR colour, double depth) {
  U32 whole;
  SINT tenths;
  UCHAR flags;
  ConvertSpotSoundings(depth, PL_UNIT_METRES, PL_UNIT_METRES, &whole, &tenths, &flags);
  char text[16];
  snprintf(text, sizeof text, "%u", whole);
  std::vector<U32> words(64 * 16 / 2, 0);
  GR_CONTEXT gc;
  gr_InitGC(&gc, 64, 16, words.data());
  gr_SetFontType(&gc, 1);
  gr_SetTranspAttr(&gc, 1, 0);
  gr_SetColor(&gc, -1);
  gr_SetAbsPenPos(&gc, 0, 4);
  if (gr_PrintString(&gc, text) != ERR_SUCCESS) return false;
  if (flags & PL_SOUNDING_DRYING) {
    gr_SetAbsPenPos(&gc, 0, 3);
    gr_PrintString(&gc, "_");
  }
  if (!(flags & PL_SOUNDING_NO_TENTHS)) {
    const char digit[2] = {(char)('0' + tenths), 0};
    gr_SetFontType(&gc, 0);
    gr_SetAbsPenPos(&gc, gr_GetFontWidth(1) * (SINT)strlen(text), 2);
    gr_PrintString(&gc, digit);
  }
  std::set<std::pair<int, int>> ink, seen;
  for (SINT y = 0; y < 16; y++)
    for (SINT x = 0; x < 64; x++)
      if (gr_u16GetPixel(&gc, x, y) != 0) ink.insert({x, y});
  for (S32 y = p.y - 14; y <= p.y + 14; y++)
    for (S32 x = p.x - 24; x <= p.x + 24; x++)
      if (x >= 0 && y >= 0 && x < 1024 && y < 768 && Pixel(b, POINT{x, y}) == colour) seen.insert({x, y});
  if (ink.empty() || ink.size() != seen.size()) return false;
  const int dx = seen.begin()->first - ink.begin()->first, dy = seen.begin()->second - ink.begin()->second;
  for (const auto& [x, y] : ink)
    if (seen.count({x + dx, y + dy}) == 0) return false;
  return true;
}

}  // namespace

TEST(ChartRender, TheIslandAtItsKnownPoints) {
  ChartTestCard card;
  card.Write();
  card.Open();
  gr_SetColorPalette(gCOLOR_pcolColorTable + 148);
  InstallFontsAndSymbols();
  MAPHEADER2 h[4];
  SINT count;
  card.LoadMaps(h, &count);
  std::vector<U32> buffer(CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT / 2, 0x12341234u);
  BITMAP bmp;
  G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &bmp, buffer.data());
  auto m = std::make_unique<MAPCONTEXT2>();
  ASSERT_EQ(T_CHART_RENDER_eDrawMap(&h[0], buffer.data(), m.get()), ERR_SUCCESS);
  EXPECT_EQ(m->sMapZoom.iScaling, 17);
  const std::string png = pelvar_test_base() + "/chart_render.png";
  ASSERT_TRUE(G_PNG_bWriteBitmap(&bmp, png.c_str()));
  struct stat st;
  ASSERT_EQ(stat(png.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 1000);

  using namespace chartgen;
  struct Case {
    const char* what;
    S32 x, y;  // map units
    SINT kit;
  } cases[] = {
      {"island middle: land", ISLE_X, ISLE_Y, KIT_LAND},
      {"island, west: land", ISLE_X - 900, ISLE_Y - 200, KIT_LAND},
      {"shallow water east", ISLE_X + 1600, ISLE_Y, KIT_WHITE},
      {"shallow water south", ISLE_X, ISLE_Y - 1600, KIT_WHITE},
      {"deep water east", ISLE_X + 2600, ISLE_Y, KIT_WHITE},
      {"deep water west", ISLE_X - 2600, ISLE_Y + 200, KIT_WHITE},
      {"uncharted beyond the deep area", ISLE_X + 3800, ISLE_Y, PL_COLOUR_UNCHARTED},
      {"uncharted south-west", ISLE_X - 3600, ISLE_Y - 2900, PL_COLOUR_UNCHARTED},
      {"mainland", ISLE_X, COAST_Y + 400, KIT_LAND},
      {"the lake on the mainland", LAKE_X, LAKE_Y, KIT_WHITE},
      {"island beside the lake", LAKE_X + R_LAKE + 150, LAKE_Y, KIT_LAND},
  };
  for (const Case& c : cases) {
    const POINT p = PixelOfUnits(m.get(), c.x, c.y);
    ASSERT_TRUE(p.x >= 0 && p.x < 1024 && p.y >= 0 && p.y < 768) << c.what;
    EXPECT_EQ(Pixel(&bmp, p), Kit(c.kit)) << c.what << " at " << p.x << "," << p.y;
  }
  // The coastline passes through every vertex of the island's ring, the
  // lake's border through every vertex of its own.
  for (const auto& v : Ring(R_LAND, 1)) {
    const POINT p = PixelOfUnits(m.get(), v.first, v.second);
    EXPECT_EQ(Pixel(&bmp, p), Kit(KIT_BLACK)) << "coast at " << p.x << "," << p.y;
  }
  for (const auto& v : Ring(R_LAKE, 4)) {
    const POINT p = PixelOfUnits(m.get(), v.first + LAKE_X - ISLE_X, v.second + LAKE_Y - ISLE_Y);
    EXPECT_EQ(Pixel(&bmp, p), Kit(KIT_BLACK)) << "lake border at " << p.x << "," << p.y;
  }
  // The mainland's coastline leaves the picture at both sides.
  for (S32 x : {0, 1023}) {
    bool black = false;
    for (S32 y = 600; y < 768 && !black; y++) black = Pixel(&bmp, POINT{x, y}) == Kit(KIT_BLACK);
    EXPECT_TRUE(black) << "coastline in column " << x;
  }
  // Each sounding prints its depth in whole metres and tenths.
  for (const Sounding& s : Soundings()) {
    const POINT p = PixelOfUnits(m.get(), s.x, s.y);
    EXPECT_TRUE(SoundingNear(&bmp, p, Kit(KIT_BLACK), s.depth)) << "sounding " << s.depth;
  }
  // Navaids print a symbol of their group over their position: ink (black
  // beacons and topmarks included) where the water around it is otherwise
  // empty.
  for (const Navaid& n : Navaids()) {
    const POINT p = PixelOfUnits(m.get(), n.x, n.y);
    bool ink = false;
    for (S32 y = p.y - 16; y <= p.y + 16 && !ink; y++)
      for (S32 x = p.x - 16; x <= p.x + 16 && !ink; x++) {
        if (x < 0 || y < 0 || x >= 1024 || y >= 768) continue;
        const COLOR c = Pixel(&bmp, POINT{x, y});
        ink = c != Kit(KIT_LAND) && c != Kit(KIT_WHITE) && c != Kit(PL_COLOUR_UNCHARTED) && c != Kit(6);
      }
    EXPECT_TRUE(ink) << (int)n.s57Type;
  }
  // Nothing of the surface was left undrawn.
  const COLOR* px = reinterpret_cast<const COLOR*>(buffer.data());
  for (size_t i = 0; i < buffer.size() * 2; i++) ASSERT_NE(px[i], 0x1234) << "pixel " << i;
}

namespace {

std::vector<int> g_codes;
int g_polls = 0;
int g_stopAt = 0;

void RecordCode(void*, UCHAR code) { g_codes.push_back(code); }
BOOLEAN Checkpoint(void) { return ++g_polls == g_stopAt ? TRUE : FALSE; }

struct Harness {
  std::vector<U32> buffer = std::vector<U32>(CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT / 2);
  std::vector<U32> mask = std::vector<U32>(gr_u32PolyFillMaskWords(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT));
  std::unique_ptr<GL_POLYFILL> fill = std::make_unique<GL_POLYFILL>();
  std::unique_ptr<MAPCONTEXT2> map = std::make_unique<MAPCONTEXT2>();
  GR_CONTEXT gc;
  GP_ROTCONTEXT rot;
  POINT centre = {512, 384};
  PLTK_WINDOWINFO win;
  PLT_CONSTDBASE k;

  void SetUp(const MAPHEADER2& h) {
    ch2_SetMapHeader(map.get(), &h);
    ASSERT_EQ(ch2_CalcMapZoom(map.get(), 17, 1024, 768), ERR_SUCCESS);
    const POINT middle = {h.slResolutionX / 2, h.slResolutionY / 2};
    BOOLEAN centred;
    ch2_CalcMapView(map.get(), &middle, 0, &centred);
    ch2_CalcChartView(map.get());
    map->sVideoSize = {1024, 768};
    gr_InitGC(&gc, 1024, 768, buffer.data());
    gr_ResetRotationContext(&rot);
    pltr_InitWL(&win, &gc, &rot, &centre, &centre);
    plt_SetLayerOnOff(&win, map.get(), PL_DETAILED, nullptr, nullptr);
    fill->inversefillmask = nullptr;
    gr_PolyFillInit(fill.get(), 1024, 768, mask.data());
    k = {PL_METERS, 255, 0, &rot, fill.get(), PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON, PL_DISPMODE_DAY, PL_DETAILED};
  }
};

}  // namespace

TEST(ChartRender, LayerCodesBeforeEachLayerAndTheCheckpointStopsALayer) {
  ChartTestCard card;
  card.Write();
  card.Open();
  gr_SetColorPalette(gCOLOR_pcolColorTable + 148);
  InstallFontsAndSymbols();
  MAPHEADER2 h[4];
  SINT count;
  card.LoadMaps(h, &count);
  {
    Harness r;
    r.SetUp(h[0]);
    r.win.LayerCodeCallback = RecordCode;
    PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
    int calls = 0;
    ERRORCODE e = pltr_DrawLayer(&r.win, r.map.get(), nullptr, &r.k, TRUE, &flags);
    for (; e == ERR_SUCCESS && calls < 20; calls++) e = pltr_DrawLayer(&r.win, r.map.get(), nullptr, &r.k, FALSE, &flags);
    EXPECT_EQ(e, ERR_CH2_NO_MORE_LAYERS);
    EXPECT_EQ(calls, 14) << "0x80000000 while layers follow";
    EXPECT_EQ(g_codes, (std::vector<int>{38, 38, 62, 58, 61, 140, 88, 16, 64, 124, 176, 38, 33, 88}));
    // With a layer switched off its callback is not made.
    g_codes.clear();
    ch2_SetLayerOff(r.map.get(), 61);
    e = pltr_DrawLayer(&r.win, r.map.get(), nullptr, &r.k, TRUE, &flags);
    while (e == ERR_SUCCESS) e = pltr_DrawLayer(&r.win, r.map.get(), nullptr, &r.k, FALSE, &flags);
    EXPECT_EQ(g_codes, (std::vector<int>{38, 38, 62, 58, 140, 88, 16, 64, 124, 176, 38, 33, 88}));
  }
  // A checkpoint answering TRUE abandons the layer being drawn with 0x8100,
  // whether it is polled among the vectors or after an area.
  for (int stopAt : {1, 2, 5}) {
    Harness r;
    r.SetUp(h[0]);
    g_polls = 0;
    g_stopAt = stopAt;
    r.win.pCheckpointFunction = Checkpoint;
    PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
    ERRORCODE e = pltr_DrawLayer(&r.win, r.map.get(), nullptr, &r.k, TRUE, &flags);
    for (int calls = 0; e == ERR_SUCCESS && calls < 20; calls++)
      e = pltr_DrawLayer(&r.win, r.map.get(), nullptr, &r.k, FALSE, &flags);
    EXPECT_EQ(e, ERR_CH2_LAYER_ABANDONED) << stopAt;
    EXPECT_EQ(g_polls, stopAt);
  }
}
