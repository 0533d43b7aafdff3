// The chart engine's presentation through the whole program: a card whose
// one chart holds three depth bands side by side, a submarine cable and a
// road of the first category, in slot 0; the safety depth ("SCSD", 3 m,
// in the settings store's internal depth unit, metres) written before the
// start of a unit past its quick setup;
// a GPS on UART 3 placing the boat among them. The chart view colours the
// bands against the stored safety depth, not the first start's 5 m: the
// band 0-2 m in 0x6FFF, 2-4 m in 0xB7FF, 4-10 m left white (with 5 m they
// would read 0x6FFF, 0x6FFF, 0xB7FF); the cable is undulated (its red ink
// leaves its straight course by a few rows, both ways); the road is doubled
// (a white core between two strokes of its dark blue).
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app_support.h"
#include "chart/t_chart.h"
#include "chartgen/chartgen_card.h"
#include "pelvar_test.h"
#include "system/u_convert.h"

// A namespace of its own: the names below meet other tests' in a unity batch.
namespace chart_presentation_app {

using chartgen::TestAttr;
using chartgen::TestFeature;
using chartgen::TestLayer;

// Where things lie (map units, a metre each, from map 0's lower-left
// corner): the boat, the bands' middles (squares of 600 m) north of it,
// the cable running east-west south of it, the road north-south east of it.
constexpr int32_t kBoatX = 6000, kBoatY = 4500;
constexpr int32_t kBandY = 5150, kBandHalf = 300;
constexpr int32_t kBandX[3] = {5250, 6000, 6750};
// Tenths of a metre: against S = 30 (3 m) the first is shallower than the
// safety depth (6), the second reaches over it (14), the third lies wholly
// below it (unchanged, no fill).
constexpr int32_t kBandLimits[3][2] = {{0, 20}, {20, 40}, {40, 100}};
constexpr COLOR kBandColour[3] = {0x6FFF, 0xB7FF, 0xFFFF};
constexpr int32_t kCableY = 3850, kCableX0 = 4700, kCableX1 = 7300;
constexpr int32_t kRoadX = 7500, kRoadY0 = 3000, kRoadY1 = 6000;

std::vector<std::pair<int32_t, int32_t>> Square(int32_t x, int32_t y, int32_t h) {
  return {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
}

bool WritePresentationCard(const std::string& root, std::string* pError) {
  std::vector<TestLayer> layers;
  for (int i = 0; i < 3; i++) {
    TestLayer l{38, {TestFeature{41, {}, {Square(kBandX[i], kBandY, kBandHalf)}}}};
    l.lower = kBandLimits[i][0];
    l.upper = kBandLimits[i][1];
    layers.push_back(l);
  }
  // Cables (layer 25): a submarine cable (CBLSUB).
  layers.push_back(TestLayer{25, {TestFeature{26, {}, {{{kCableX0, kCableY}, {kCableX1, kCableY}}}}}});
  // Roads (layer 121): a road edge (roaedg) of "catroa" 1.
  layers.push_back(
      TestLayer{121, {TestFeature{208, {TestAttr{158, 'E', {1}}}, {{{kRoadX, kRoadY0}, {kRoadX, kRoadY1}}}}}});
  const std::string charts = root + "/MAROVIA/CHARTS/";
  std::error_code ec;
  std::filesystem::create_directories(charts, ec);
  const std::vector<uint8_t> bytes = chartgen::LayerChartFile(layers);
  FILE* f = fopen((charts + "BANDS.NV2").c_str(), "wb");
  if (f == nullptr) {
    *pError = "cannot write " + charts + "BANDS.NV2";
    return false;
  }
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  fclose(f);
  FILE* label = fopen((root + "/" + chartgen::CARD_LABEL).c_str(), "wb");
  if (label != nullptr) fclose(label);
  if (!ok || label == nullptr) *pError = "cannot write the card";
  return ok && label != nullptr;
}

struct BandFrame {
  int scale = 0, ppm = 0, cx = 0, cy = 0;
};

bool LastBandFrame(const std::string& out, BandFrame* f) {
  const size_t at = out.rfind("chart view: scale ");
  return at != std::string::npos && sscanf(out.c_str() + at, "chart view: scale %d at %d pixels, centre pixel %d,%d",
                                            &f->scale, &f->ppm, &f->cx, &f->cy) == 4;
}

TEST(ChartPresentationApp, BandsByTheStoredSafetyDepthAnUndulatedCableAndADoubledRoad) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(WritePresentationCard(base + "/board/mnt/mmc0", &error)) << error;
  // A unit whose quick setup was done once ("SQCD" stored): a first start
  // restores the factory settings, the safety depth with them.
  // Scale 16: the one map's top zoom level (beyond it there is no chart).
  AppWriteNvram({{FCID("SNCS"), 16}, {FCID("SQCD"), TRUE}});
  U_CONVERT_vInitialiseConversionUtility();
  const float fSafety = (float)dConvertToInternal(3.0, D_DEPTH, U_METRES);
  ASSERT_FLOAT_EQ(fSafety, 3.0f);  // the store keeps depths in metres
  AppWriteNvramFloats({{FCID("SCSD"), fSafety}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,SCSD", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  const long bx = chartgen::LEFT + kBoatX, by = chartgen::BOTTOM + kBoatY;
  const std::string fix = AppChartFix(bx, by, 0.0, 0);
  ASSERT_TRUE(AppFeedFixUntilValid(app, uart3, fix, 90000)) << app.Output();
  ASSERT_TRUE(AppViewToFeedingFix(app, uart3, fix, 28, 120000))
      << "VIEW never reached the chart view\n"
      << app.Output();

  BandFrame f;
  const auto pixel = [&](long x, long y, int* px, int* prow) {
    *px = (int)(f.cx + (((long long)(chartgen::LEFT + x - bx) * f.ppm) >> 20));
    *prow = (int)(599 - (f.cy + (((long long)(chartgen::BOTTOM + y - by) * f.ppm) >> 20)));
  };
  const auto inside = [](const Picture& p, int x, int row) {
    return x >= 0 && row >= 0 && (unsigned)x < p.width && (unsigned)row + 110 < p.height;
  };
  std::string why;
  Picture p;
  const auto looked = [&] {
    uart3.Answer(4800, fix);
    if (!LastBandFrame(app.Output(), &f) || f.scale != 16) {
      why = "no chart frame at scale 16";
      AppSleep(250);
      return false;
    }
    KeepPng(app, "chart_presentation.png");
    return p.Load(app.base + "/chart_presentation.png");
  };

  // The chart is drawn over several frames (the fast render first, then
  // the rest), so a picture may be taken before the last lines are in: the
  // bands, the cable and the road are looked for in one picture, taken
  // again until all three are there.
  const Rgb red = AppChartKit(9);
  ASSERT_EQ(red, Expand(0xF800));
  const Rgb blue = AppChartKit(4), white = Expand(0xFFFF);
  ASSERT_EQ(blue, Expand(0x000A));

  // The bands: a few pixels around each middle of its colour.
  const auto bands = [&] {
    for (int i = 0; i < 3; i++) {
      int x = 0, row = 0;
      pixel(kBandX[i], kBandY, &x, &row);
      if (!inside(p, x, row)) {
        why = "band " + std::to_string(i) + " off the picture at " + std::to_string(x) + "," + std::to_string(row);
        return false;
      }
      for (int d = -4; d <= 4; d += 4)
        if (!(p.At(x + d, row + d) == Expand(kBandColour[i]))) {
          char c[96];
          const Rgb got = p.At(x + d, row + d);
          snprintf(c, sizeof c, "band %d at %d,%d reads %d,%d,%d", i, x + d, row + d, got.r, got.g, got.b);
          why = c;
          return false;
        }
    }
    return true;
  };

  // The cable: along its middle stretch the red ink stands above and below
  // its straight course (half circles of radius 2 along it), and every
  // column there has some.
  const auto cable = [&] {
    int x0 = 0, x1 = 0, row = 0;
    pixel(kCableX0 + 400, kCableY, &x0, &row);
    pixel(kCableX1 - 400, kCableY, &x1, &row);
    if (!(inside(p, x0, row) && inside(p, x1, row)) || x1 - x0 <= 40) {
      why = "the cable's stretch " + std::to_string(x0) + ".." + std::to_string(x1) + " at " + std::to_string(row);
      return false;
    }
    std::set<int> rows;
    int inked = 0;
    for (int x = x0; x <= x1; x++) {
      bool any = false;
      for (int dr = -6; dr <= 6; dr++)
        if (p.At(x, row + dr) == red) {
          rows.insert(dr);
          any = true;
        }
      inked += any;
    }
    why = "the cable: " + std::to_string(inked) + " of " + std::to_string(x1 - x0 + 1) + " columns with ink, in " +
          std::to_string(rows.size()) + " rows (a straight line keeps to one or two; undulated, both ways)";
    return inked >= (x1 - x0 + 1) * 9 / 10 && rows.size() >= 4u && *rows.begin() <= -1 && *rows.rbegin() >= 1;
  };

  // The road: across it, dark blue on both sides of a white core.
  const auto road = [&] {
    int x = 0, row0 = 0, row1 = 0;
    pixel(kRoadX, kBandY, &x, &row0);
    pixel(kRoadX, kCableY + 200, &x, &row1);
    if (!(inside(p, x, row0) && inside(p, x, row1))) {
      why = "the road off the picture: " + std::to_string(x) + " at " + std::to_string(row0) + ".." +
            std::to_string(row1);
      return false;
    }
    int doubled = 0, rowsLooked = 0;
    for (int row = std::min(row0, row1); row <= std::max(row0, row1); row += 3, rowsLooked++) {
      // blue, then white, then blue again, within 8 pixels either side
      int stage = 0;
      for (int dx = -8; dx <= 8 && stage < 3; dx++) {
        const Rgb c = p.At(x + dx, row);
        if ((stage == 0 && c == blue) || (stage == 1 && c == white) || (stage == 2 && c == blue)) stage++;
      }
      doubled += stage == 3;
    }
    std::string across;
    for (int dx = -8; dx <= 8; dx++) {
      const Rgb c = p.At(x + dx, row0);
      across += " " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
    why = std::to_string(doubled) + " of " + std::to_string(rowsLooked) + " rows across the road at " +
          std::to_string(x) + ":" + across;
    return doubled >= rowsLooked * 9 / 10;
  };
  EXPECT_TRUE(WaitFor([&] { return looked() && bands() && cable() && road(); }, 90000)) << why << "\n"
                                                                                       << app.Output();
  // The stored safety depth was never replaced by a default.
  EXPECT_EQ(app.Output().find("watch SCSD = 5 valid"), std::string::npos) << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace chart_presentation_app
