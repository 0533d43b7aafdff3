// A chart of given layers (chartgen::LayerChartFile) on the test card,
// opened with its map 0 set up for a 1024 x 768 picture as the chart
// task's render does, and a window, settings and polygon filler to draw it
// with.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "chart/t_chart_render.h"
#include "chart_test_card.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/plt_install.h"
#include "chartkit/pltr_draw.h"
#include "gr_surface.h"

struct PlFiller {
  static constexpr SINT W = 1024, H = 768;
  GL_POLYFILL fill;
  U32 mask[gr_u32PolyFillMaskWords(W, H)];
  U32 inverse[gr_u32PolyFillMaskWords(W, H)];
};

struct PlChart {
  static constexpr SINT W = PlFiller::W, H = PlFiller::H;
  ChartTestCard card;
  MAPHEADER2 headers[4];
  std::unique_ptr<MAPCONTEXT2> map = std::make_unique<MAPCONTEXT2>();
  std::unique_ptr<PlFiller> filler = std::make_unique<PlFiller>();
  GrSurface surface{W, H, 0x12341234u};
  GP_ROTCONTEXT rot{};
  POINT centreRel{W / 2, H / 2}, centre{W / 2, H / 2};
  PLTK_WINDOWINFO win{};
  PLT_CONSTDBASE k{};

  // The layers on the card (the test card's own when none are given).
  void Open(const std::vector<chartgen::TestLayer>* pLayers = nullptr,
            const std::vector<std::pair<uint16_t, std::string>>& texts = {}) {
    card.Write();
    if (pLayers != nullptr) {
      const std::vector<uint8_t> bytes = chartgen::LayerChartFile(*pLayers, texts);
      std::ofstream(card.charts + "TESTISLE.NV2", std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }
    card.Open();
    SINT count = 0;
    card.LoadMaps(headers, &count);
    ASSERT_GE(count, 1);
    const MAPHEADER2* h = &headers[0];
    ch2_ClearMapHeader(map.get());
    ch2_ClearMapZoom(map.get());
    ch2_ClearMapView(map.get());
    ch2_ClearChartView(map.get());
    ch2_SetMapHeader(map.get(), h);
    ASSERT_TRUE(ch2_bOk(ch2_CalcMapZoom(map.get(), T_CHART_RENDER_nBestLevel(h), W, H)));
    const POINT middle = {h->slResolutionX / 2, h->slResolutionY / 2};
    BOOLEAN bCentred;
    ASSERT_TRUE(ch2_bOk(ch2_CalcMapView(map.get(), &middle, 0, &bCentred)));
    ch2_CalcChartView(map.get());
    map->sVideoSize = {W, H};
    gr_SetColorPalette(Palette());
    static FONT fonts[3];
    fnt_INIT_Marovia06x09(&fonts[0]);
    fnt_INIT_Marovia06x11(&fonts[1]);
    fnt_INIT_Marovia09x15(&fonts[2]);
    for (int i = 0; i < 3; i++) gr_AddFont(&fonts[i], i);
    plt_InstallPatternsAndBitmaps();
    gr_ResetRotationContext(&rot);
    pltr_InitWL(&win, &surface.gc, &rot, &centreRel, &centre);
    plt_SetLayerOnOff(&win, map.get(), PL_DETAILED, nullptr, nullptr);
    filler->fill.inversefillmask = filler->inverse;
    gr_PolyFillInit(&filler->fill, W, H, filler->mask);
    gr_PolyFillClearInverseMask(&filler->fill);
    k = {PL_METERS, 255, 0, &rot, &filler->fill, PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON, PL_DISPMODE_DAY,
         PL_DETAILED};
  }
  // The chart palette's first 16 entries as the platform installs them,
  // then a ramp so that no other entry equals them.
  static const U16* Palette() {
    static U16 p[256];
    static const U16 first[16] = {0x0000, 0x8800, 0xB7F4, 0xFFF4, 0x000A, 0x880A, 0x6FFF, 0x8C94,
                                  0x424A, 0xF800, 0x07E0, 0xFFE0, 0x001F, 0xB254, 0xB7FF, 0xFFFF};
    for (int i = 0; i < 256; i++) p[i] = i < 16 ? first[i] : (U16)(0x1000 + i);
    return p;
  }
  static U16 Kit(SINT k) { return Palette()[k]; }
  // The pixel of a point in map-0 units.
  POINT Pixel(S32 x, S32 y) const {
    return T_CHART_RENDER_ptPixelOf(map.get(), POINT{chartgen::LEFT + x, chartgen::BOTTOM + y});
  }
  U16 At(POINT p) const { return surface.At(p.x, p.y); }
  // Reads the next layer into l: ch2_GetLayer's answer.
  ERRORCODE NextLayer(LAYERCONTEXT2* l, bool bFirst) { return ch2_GetLayer(map.get(), l, bFirst ? TRUE : FALSE); }
};

// A square ring around (x, y) of half side r, in map units.
inline std::vector<std::pair<int32_t, int32_t>> Square(int32_t x, int32_t y, int32_t r) {
  return {{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}};
}
