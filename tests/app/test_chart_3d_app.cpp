// The 3D chart through the whole program: the generated chart card with
// the island's terrain dataset in slot 0 and a GPS on UART 3 north of the
// island, heading south toward it. VIEW to the bird's-eye view shows the
// terrain (sand-coloured land ahead, blue water around it) under the sky
// band, keyed in below the 16-bit screen.
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/u_view.h"
#include "nav/nv_mercator.h"
#include "pelvar_test.h"

namespace {

std::string Fix3D(long x, long y) {
  POINT mm = {(S32)x, (S32)y};
  POSITION pos{};
  nv_MeterToDegr(&mm, &pos);
  const std::string at = AppNmeaAngle(pos.lat, true) + "," + AppNmeaAngle(pos.lon, false);
  return AppNmeaSentence("GPRMC,123519,A," + at + ",2.0,180.0,150524,,") +
         AppNmeaSentence("GPGGA,123519," + at + ",1,08,0.9,1.0,M,0.0,M,,");
}

}  // namespace

TEST(Chart3DApp, TerrainUnderTheSkyInTheBirdsEyeView) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error, true)) << error;
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "3D chart: 1 terrain datasets", 60000)) << app.Output();
  using namespace chartgen;
  const long bx = LEFT + ISLE_X, by = BOTTOM + ISLE_Y + 2600;
  const std::string fix = Fix3D(bx, by);
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        return Logged(app, "watch CGPS = 6 valid", 0);
      },
      90000))
      << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        return AppLoggedView(app) == BIRDS_EYE_VIEW_PRIORITY || AppViewTo(app, BIRDS_EYE_VIEW_PRIORITY, 1);
      },
      120000))
      << "VIEW never reached the bird's-eye view\n"
      << app.Output();

  std::string why;
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        if (Logged(app, "3D graphics unavailable", 0)) return true;
        if (!Logged(app, "3D chart: terrain at scale 18", 0)) {
          why = "no 3D render";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "chart3d_view.png");
        Picture p;
        if (!p.Load(app.base + "/chart3d_view.png") || p.height < 600) {
          why = "no picture";
          return false;
        }
        // The sky band across the top.
        const Rgb sky = p.At(400, 10);
        for (unsigned x : {0u, 400u, 799u})
          if (!(p.At(x, 40) == sky)) {
            why = "no sky";
            return false;
          }
        // Below it the terrain, no key colour left: sand-coloured land and
        // blue water.
        unsigned land = 0, water = 0, key = 0;
        for (unsigned row = 200; row < 600; row += 8)
          for (unsigned x = 0; x < 800; x += 8) {
            const Rgb c = p.At(x, row);
            if (c == Expand(0x8401)) ++key;
            else if (c.r > 120 && c.g > 110 && c.b < c.r / 2) ++land;
            else if (c.b > c.r + 20) ++water;
          }
        why = std::to_string(land) + " land, " + std::to_string(water) + " water, " + std::to_string(key) + " key";
        return key == 0 && land >= 20 && water >= 20;
      },
      180000))
      << why << "\n"
      << app.Output();
  if (Logged(app, "3D graphics unavailable", 0)) GTEST_SKIP() << "EGL / OpenGL ES cannot start on this machine";
}
