// The bird's-eye (perspective) view through the whole program: the
// generated chart card in slot 0 and a GPS on UART 3 north of the island,
// sailing south toward it. VIEW to the bird's-eye view shows the ground in
// perspective below the horizon with the island's land and its coastline
// ahead, the sky band
// above it and the meridian through the boat running up to the vanishing
// point. Ahead of a boat east of the island the buoys and beacons stand
// upright on their points' places in the perspective.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_support.h"
#include "chart/t_chart_highway.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/gr_context.h"
#include "chartkit/plt_install.h"
#include "graphics/u_view.h"
#include "nav/u_nav.h"
#include "pelvar_test.h"

TEST(ChartBirdsEyeApp, LandAndSkyInPerspectiveAheadOfTheBoat) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  using namespace chartgen;
  // North of the island, heading south toward it.
  const long bx = LEFT + ISLE_X, by = BOTTOM + ISLE_Y + 2600;
  const std::string fix = AppChartFix(bx, by, 2.0, 180);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, BIRDS_EYE_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();

  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        if (!Logged(app, "perspective view: scale 18, eye 4096 m, heading 180", 0)) {
          why = "no perspective frame";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "birdseye_view.png");
        Picture p;
        if (!p.Load(app.base + "/birdseye_view.png") || p.height < 600) {
          why = "no picture";
          return false;
        }
        // The sky band over the whole width at the top, in one colour; its
        // stepped lower edge leaves the middle to the ground.
        const Rgb sky = p.At(400, 10);
        for (unsigned x : {0u, 200u, 600u, 799u})
          for (unsigned row : {0u, 10u, 60u})
            if (!(p.At(x, row) == sky)) {
              why = "no sky at " + std::to_string(x) + "," + std::to_string(row);
              return false;
            }
        const Rgb ground = p.At(200, 300);
        if (ground == sky || !(p.At(600, 300) == ground) || p.At(300, 100) == sky) {
          why = "no ground below the horizon";
          return false;
        }
        // The meridian through the boat runs from the bottom toward the
        // vanishing point, in a grid colour.
        unsigned grid = 0;
        for (unsigned row = 150; row < 480; row += 10)
          for (unsigned x = 380; x < 420; ++x)
            if (!(p.At(x, row) == ground)) {
              ++grid;
              break;
            }
        // The island ahead in the land colour.
        unsigned land = 0;
        for (unsigned row = 100; row < 500; row += 4)
          for (unsigned x = 200; x < 600; x += 4)
            if (p.At(x, row) == AppChartKit(26)) ++land;
        // The island's coastline round it, next to its land.
        unsigned coast = 0, coastByLand = 0;
        for (unsigned row = 100; row < 500; ++row)
          for (unsigned x = 100; x < 700; ++x) {
            if (!(p.At(x, row) == AppChartKit(27))) continue;
            ++coast;
            bool byLand = false;
            for (int d = -2; d <= 2 && !byLand; ++d)
              byLand = p.At(x + d, row) == AppChartKit(26) || p.At(x, row + d) == AppChartKit(26);
            coastByLand += byLand;
          }
        why = std::to_string(grid) + " rows crossed by the meridian, " + std::to_string(land) + " land pixels, " +
              std::to_string(coast) + " coastline pixels (" + std::to_string(coastByLand) + " by the land)";
        return grid >= 30 && land >= 10 && coast >= 20 && coastByLand * 2 >= coast;
      },
      90000))
      << why << "\n"
      << app.Output();
}

// East of the island heading south at scale 18: the green can buoy, the
// north cardinal buoy and the green stake beacon ahead stand in their
// symbols (the flat chart's, US presentation) with their anchors on their
// points' projections, the perspective's own (vanishing point (400, 590),
// eye 4,096 m, 13 x 2^14 pixels a 2^20 m); the view logs them.
TEST(ChartBirdsEyeApp, BuoysAndBeaconsStandAtTheirPointsInPerspective) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  using namespace chartgen;
  const long bx = LEFT + ISLE_X + 3000, by = BOTTOM + ISLE_Y + 2300;
  const std::string fix = AppChartFix(bx, by, 2.0, 180);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, BIRDS_EYE_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();

  // The view's geometry at scale 18, heading 180, as the unit draws it.
  NAV_VIEW_INFO nvi{};
  nvi.nChartScale = 18;
  nvi.ptOffsetCenterMM = {(S32)bx, (S32)by};
  nvi.CenterOffset = {400, T_CHART_HIGHWAY_VANISH_Y};
  nvi.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(18);
  nvi.nPixelsPerMMM = T_CHART_nHighwayPixelsPerMMM(18, BIRDS_EYE_VIEW_PRIORITY, FALSE);
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, 180.0);
  const auto anchorOf = [](SINT slot, SINT icon) {
    const S32(*pivot)[2] = slot == 53 ? Pivot_Table_Navaids : Pivot_Table_SMNavaids;
    return POINT{pivot[icon][0], pivot[icon][1]};
  };
  const struct {
    const char* what;
    long x, y;  // map-0 units
    SINT slot, icon, smallSlot, smallIcon;
  } marks[] = {
      {"green can buoy", ISLE_X + 2200, ISLE_Y + 1500, 53, 143, 53, 143},
      {"north cardinal pillar buoy", ISLE_X + 2000, ISLE_Y - 2500, 53, 81, 60, 77},
      {"green stake beacon", ISLE_X + 3800, ISLE_Y - 1500, 53, 2, 60, 2},
  };
  // Each mark's picture place: in view and clear of the sky and compass
  // above and the boat below.
  struct Place {
    unsigned x, row;
  };
  std::vector<Place> places;
  for (const auto& m : marks) {
    SCOPED_TRACE(m.what);
    POINT rel = {(S32)(LEFT + m.x - bx), (S32)(BOTTOM + m.y - by)};
    ASSERT_EQ(T_CHART_u32HighwayVisibility(&rel, &nvi), 15u);
    POINT c = nvi.CenterOffset;
    U_NAV_vConvertMMToHighwayViewPixel(&rel, 0, &nvi.RotContext, &c, nvi.nPixelsPerMMM, nvi.nEyeOffsetMM);
    const S32 y = 2 * nvi.CenterOffset.y - rel.y;  // the view's rows count up
    const Place pl = {(unsigned)rel.x, (unsigned)(599 - y)};
    ASSERT_TRUE(pl.x >= 30 && pl.x <= 770 && pl.row >= 140 && pl.row <= 470) << pl.x << "," << pl.row;
    places.push_back(pl);
  }
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        const std::string out = app.Output();
        const size_t at = out.rfind("perspective view: scale 18, eye 4096 m, heading 180, chart");
        unsigned rings = 0, navaids = 0;
        const size_t counts = at == std::string::npos ? at : out.find("), ", at);
        if (counts == std::string::npos ||
            sscanf(out.c_str() + counts + 3, "%u land rings, %u navaids", &rings, &navaids) != 2) {
          why = "no perspective frame of the chart";
          AppSleep(250);
          return false;
        }
        why = std::to_string(navaids) + " navaids drawn";
        if (navaids < 3) return false;
        KeepPng(app, "birdseye_navaids.png");
        Picture p;
        if (!p.Load(app.base + "/birdseye_navaids.png")) return false;
        for (size_t i = 0; i < places.size(); i++) {
          const auto& m = marks[i];
          const double share = std::max(
              AppChartIconShare(p, places[i].x, places[i].row, m.slot, m.icon, anchorOf(m.slot, m.icon)),
              AppChartIconShare(p, places[i].x, places[i].row, m.smallSlot, m.smallIcon,
                                anchorOf(m.smallSlot, m.smallIcon)));
          if (share < 0.9) {
            why = std::string(m.what) + " at " + std::to_string(places[i].x) + "," + std::to_string(places[i].row) +
                  ": " + std::to_string(share) + " of it shows";
            return false;
          }
        }
        return true;
      },
      90000))
      << why << "\n"
      << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}
