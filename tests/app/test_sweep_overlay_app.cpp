// Waypoints over the rotating 360 sonar's picture through the whole
// program: a unit past its first start whose saved 360 choice is the
// stand-in rotating sonar (tools/sonar360, found through the service
// directory and deployed), with "Nav on 360" ("SNIM") on, a GPS fix standing
// still and a compass heading on UART 3, shows the waypoints near the boat
// on the 360 disc (a small white icon each, its name on its right: the
// picture declutters at its own range, where the two are far apart) at
// their bearings from the boat turned by the heading (heading up) and their
// distances at the disc's range; a new heading turns them with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app_gps_feed.h"
#include "app_sonar360.h"
#include "app_support.h"
#include "common/unit_process.h"
#include "graphics/nv_mercator.h"
#include "pelvar_test.h"

// A namespace of its own: the names below meet other tests' in a unity batch.
namespace sweep_overlay_app {

constexpr S32 kBoatX = 1206000, kBoatY = 5704500;
constexpr int kCx = 400, kCy = 352;  // the disc's centre (y up from the bottom row)
constexpr double kRangeMetres = 36;  // the 360 range the disc shows at first
constexpr U32 kStandInMac = 0x360A02;  // the stand-in's id: its MAC 00:06:58:36:0a:02

struct Mark {
  const char* name;
  S32 dx, dy;  // Mercator metres from the boat
};
// North-east and west, half-way between the first two range rings (the
// disc's rings are 9 m apart).
const Mark kMarks[] = {{"NEMARK", 14, 14}, {"WESTMARK", -19, 0}};

Rgb At(const Picture& p, int x, int y) { return p.At((unsigned)x, (unsigned)(599 - y)); }

bool Is360View(const Picture& p) {
  const Rgb black = {0, 0, 0}, white = {255, 255, 255};
  if (!(At(p, 20, 300) == black) || !(At(p, 780, 300) == black)) return false;
  for (int x = kCx + 236; x <= kCx + 240; x++)
    if (At(p, x, kCy) == white) return true;
  return false;
}

// White pixels within 3 of (x, y up): a waypoint's dot is about five
// across.
int WhiteAround(const Picture& p, int x, int y) {
  int n = 0;
  for (int dy = -3; dy <= 3; dy++)
    for (int dx = -3; dx <= 3; dx++) {
      const Rgb c = At(p, x + dx, y + dy);
      n += c.r > 200 && c.g > 200 && c.b > 200;
    }
  return n;
}

// White pixels of a name right of a waypoint's icon at (x, y up): the
// name's glyphs, 11 x 14 pixels each, start 6 to the icon's right.
int WhiteNameRightOf(const Picture& p, int x, int y) {
  int n = 0;
  for (int dy = -8; dy <= 8; dy++)
    for (int dx = 8; dx <= 70; dx++) {
      const Rgb c = At(p, x + dx, y + dy);
      n += c.r > 200 && c.g > 200 && c.b > 200;
    }
  return n;
}

// Pixels of the disc per Mercator metre at the boat: its radius R over the
// range north of the boat in Mercator metres (the navigation maths' 60
// nautical miles a degree).
double PixelsPerMM(double R) {
  POINT boat = {kBoatX, kBoatY};
  POSITION pos{};
  nv_MeterToDegr(&boat, &pos);
  POSITION north = {pos.lat + kRangeMetres * 0.00053997 / 60.0, pos.lon};
  POINT a{}, b{};
  nv_DegrToMeter(&pos, &a);
  nv_DegrToMeter(&north, &b);
  return R / (double)(b.y - a.y);
}

// Where the mark is drawn with the bow up: the world turned anticlockwise
// by the heading (x right, y up), so that a mark dead ahead is at the top.
void Expected(const Mark& m, double heading, double* px, double* py) {
  const double ppm = PixelsPerMM(236.0);
  const double t = heading * M_PI / 180.0;
  const double rx = m.dx * std::cos(t) - m.dy * std::sin(t), ry = m.dx * std::sin(t) + m.dy * std::cos(t);
  *px = kCx + rx * ppm;
  *py = kCy + ry * ppm;
}

TEST(SweepOverlayApp, WaypointsStandAtTheirBearingsOverThe360PictureAndTurnWithTheHeading) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  std::vector<AppSeedWaypoint> seeds;
  for (const Mark& m : kMarks) seeds.push_back({m.name, POINT{kBoatX + m.dx, kBoatY + m.dy}});
  AppWriteOldStoreWaypoints(base, seeds);
  // Past its first start, on a network before, its 360 source the stand-in
  // (by its id), waypoints on the 360 picture.
  AppWriteNvram({{FCID("SQCD"), 1}, {FCID("SFEF"), 1}, {FCID("SMAC"), 0x0B0B02}, {FCID("S360"), kStandInMac},
                 {FCID("SNIM"), 1}});

  const int server = FreePort(SOCK_STREAM);
  setenv("PELVAR_SLP_PORT", std::to_string(FreePort(SOCK_DGRAM)).c_str(), 1);
  AppSonar360 standIn(server, base + "/sonar360.log");
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_SONAR_TEST_CONTROL", "YMDR=1", 1);
  setenv("PELVAR_WATCH", "CGPS,IHDC", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  for (const char* name : {"PELVAR_SLP_PORT", "PELVAR_SONAR_TEST_CONTROL", "PELVAR_WATCH"}) unsetenv(name);
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  double heading = 30.0;
  const std::string fix = AppStillFix(POINT{kBoatX, kBoatY});
  ASSERT_TRUE(AppFeedFixUntilValid(app, uart3, fix + AppCompassHeading(heading), 90000)) << app.Output();
  AppGpsFeed gps(uart3, fix + AppCompassHeading(heading));

  // The saved choice is taken once the stand-in's announcement is in the
  // directory; then it is deployed.
  ASSERT_TRUE(Logged(app, "T_SLP_CLIENT: register 360 sonar 127.0.0.2:" + std::to_string(server), 90000))
      << app.Output();
  ASSERT_TRUE(Logged(app, "360 unit state 2", 60000)) << app.Output();
  Picture p;
  ASSERT_TRUE(AppViewUntil(app, [&](const Picture& q) {
    p = q;
    return Is360View(q);
  })) << app.Output();

  for (double h : {30.0, 120.0}) {
    SCOPED_TRACE("heading " + std::to_string((int)h));
    if (h != heading) {
      heading = h;
      gps.Set(fix + AppCompassHeading(heading));
    }
    const std::string png = "sweep_overlay_" + std::to_string((int)h) + ".png";
    std::string why;
    // Each mark in two looks a second apart (the white sweep line, turning
    // once in ten seconds, passes a place in neither twice).
    int seen = 0;
    const bool shown = WaitFor(
        [&] {
          KeepPng(app, png);
          if (!p.Load(app.base + "/" + png) || !Is360View(p)) return why = "not the 360 view", seen = 0, false;
          for (const Mark& m : kMarks) {
            double ex = 0, ey = 0;
            Expected(m, heading, &ex, &ey);
            const int x = (int)std::lround(ex), y = (int)std::lround(ey);
            if (WhiteAround(p, x, y) < 6 || WhiteNameRightOf(p, x, y) < 40) {
              char text[160];
              std::snprintf(text, sizeof text, "no icon and name of %s at %.0f,%.0f (y up)", m.name, ex, ey);
              return why = text, seen = 0, false;
            }
          }
          if (++seen < 2) AppSleep(1000);
          return seen >= 2;
        },
        60000);
    EXPECT_TRUE(shown) << why << "\n" << app.Output();
  }
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace sweep_overlay_app
