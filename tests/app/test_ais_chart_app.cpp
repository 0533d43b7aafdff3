// AIS targets and alarm limits on the chart view through the whole
// program: the generated chart card, the boat still on UART 3 and an AIS
// receiver's VDM sentences on UART 2 (socat pty pairs), AIS shown ("SAIS").
// A cargo vessel sailing east shows its icon lying east-west at the pixel
// of the position gpsdecode reads from the same sentence, its course line
// east and its MMSI beside it; a second vessel closing inside the CPA limit
// turns red with its danger lines; GOTO a cursor point draws the arrival
// circle and the off-course corridor in kit colour 20.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../ais/ais_encode.h"
#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_fonts.h"
#include "graphics/nv_mercator.h"
#include "pelvar_test.h"

namespace {

constexpr int kAisGotoKey = 18;

struct AisFrame {
  int scale = 0, ppm = 0, cx = 0, cy = 0;
};

bool AisLastFrame(const std::string& out, AisFrame* f) {
  const size_t at = out.rfind("chart view: scale ");
  return at != std::string::npos && sscanf(out.c_str() + at, "chart view: scale %d at %d pixels, centre pixel %d,%d",
                                            &f->scale, &f->ppm, &f->cx, &f->cy) == 4;
}

std::string AisFix(POINT mm) {
  POSITION pos{};
  nv_MeterToDegr(&mm, &pos);
  const std::string at = AppNmeaAngle(pos.lat, true) + "," + AppNmeaAngle(pos.lon, false);
  return AppNmeaSentence("GPRMC,123519,A," + at + ",0.0,0.0,150524,,") +
         AppNmeaSentence("GPGGA,123519," + at + ",1,08,0.9,1.0,M,0.0,M,,") + AppNmeaSentence("GPHDT,0.0,T");
}

// A class A report of a vessel at a Mercator point, east at 6 knots (or
// with no course), and
// its static report (ship type 70, cargo).
std::vector<std::string> AisVessel(unsigned mmsi, POINT mm, bool bCourse = true) {
  POSITION pos{};
  nv_MeterToDegr(&mm, &pos);
  ais_test::PositionA a;
  a.mmsi = mmsi, a.speed = 60, a.course = bCourse ? 900 : 3600, a.heading = 90, a.second = 0;
  a.lat = (int)std::lround(pos.lat * 600000), a.lon = (int)std::lround(pos.lon * 600000);
  return ais_test::Sentences(a.Encode());
}
std::string AisStatic(unsigned mmsi) {
  ais_test::StaticA s;
  s.mmsi = mmsi, s.shiptype = 70, s.callsign = "TEST", s.name = "CARGO", s.destination = "HOME";
  std::string out;
  for (const auto& x : ais_test::Sentences(s.Encode(), 3)) out += x + "\r\n";
  return out;
}

// What gpsdecode -j reads of the sentences: the position in Mercator metres.
bool GpsdecodePosition(const std::string& base, const std::vector<std::string>& sentences, POINT* mm) {
  const std::string json = ais_test::GpsdecodeJson(sentences, base);
  const std::string lat = ais_test::JsonField(json, "lat"), lon = ais_test::JsonField(json, "lon");
  if (lat.empty() || lon.empty()) return false;
  POSITION pos{std::atof(lat.c_str()), std::atof(lon.c_str())};
  return nv_DegrToMeter(&pos, mm) == NV_SUCCESS;
}

struct Blob {
  int n = 0, left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  double sx = 0, sy = 0;
  double X() const { return n ? sx / n : -1; }
  double Row() const { return n ? sy / n : -1; }
};
Blob ColourAround(const Picture& p, Rgb c, int x0, int row0, int d) {
  Blob b;
  for (int row = row0 - d; row <= row0 + d; row++)
    for (int x = x0 - d; x <= x0 + d; x++) {
      if (x < 0 || row < 0 || (unsigned)x >= p.width || (unsigned)row >= p.height || !(p.At(x, row) == c)) continue;
      b.n++, b.sx += x, b.sy += row;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, row), b.bottom = std::max(b.bottom, row);
    }
  return b;
}
int AisKitIn(const Picture& p, int kit, int x0, int row0, int x1, int row1) {
  const Rgb c = AppChartKit(kit);
  int n = 0;
  for (int row = std::max(0, row0); row <= row1 && (unsigned)row < p.height; row++)
    for (int x = std::max(0, x0); x <= x1 && (unsigned)x < p.width; x++) n += p.At(x, row) == c;
  return n;
}

// The boat's fix and the vessels' reports, sent four times a second for
// as long as it lives (a port left silent is looked for anew).
class AisFeeder {
 public:
  AisFeeder(AppSerialLine& gps, AppSerialLine& ais, POINT boat) : m_gps(gps), m_ais(ais), m_boat(boat) {
    m_thread = std::thread([this] {
      while (!m_stop) {
        std::string vessels;
        {
          std::lock_guard<std::mutex> hold(m_lock);
          vessels = m_vessels;
        }
        m_gps.Write(AisFix(m_boat));
        if (!vessels.empty()) m_ais.Write(vessels);
        AppSleep(250);
      }
    });
  }
  ~AisFeeder() {
    m_stop = true;
    m_thread.join();
  }
  void Vessels(const std::string& s) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_vessels = s;
  }

 private:
  AppSerialLine& m_gps;
  AppSerialLine& m_ais;
  const POINT m_boat;
  std::mutex m_lock;
  std::string m_vessels;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

U32 FloatBits(float f) {
  U32 u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

TEST(AisChartApp, TargetsAtTheirPositionsTurnRedAndTheLegHasItsLimits) {
  if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0)
    FAIL() << "gpsdecode (Debian package gpsd-clients) is needed";
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  AppWriteNvram({{FCID("SNCS"), 15},
                 {FCID("SCPA"), FloatBits(0.2f)},
                 {FCID("STCP"), 300},
                 {FCID("SNAA"), FloatBits(50.0f)},
                 {FCID("SNAO"), FloatBits(100.0f)}});
  AppSerialLine gps(base + "/board/dev/ttyO3", base + "/peer3");
  AppSerialLine ais(base + "/board/dev/ttyO2", base + "/peer2");
  ASSERT_TRUE(gps.Open(10000));
  ASSERT_TRUE(ais.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,SAIS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  using namespace chartgen;
  const POINT boat{LEFT + ISLE_X - 2600, BOTTOM + ISLE_Y};
  AisFeeder feed(gps, ais, boat);
  ASSERT_TRUE(Logged(app, "watch CGPS = 6 valid", 90000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  AisFrame f;
  ASSERT_TRUE(WaitFor(
      [&] {
        return (AppLoggedView(app) == 28 || AppViewTo(app, 28, 1)) && AisLastFrame(app.Output(), &f) &&
               f.scale == 15;
      },
      120000))
      << "no chart view at scale 15\n"
      << app.Output();
  ASSERT_GT(f.ppm, 0);
  // Metres of the view per pixel, and a point so many pixels from the boat.
  const double mmPerPixel = 1048576.0 / f.ppm;
  const auto at = [&](double px, double py) {
    return POINT{boat.x + (S32)std::lround(px * mmPerPixel), boat.y + (S32)std::lround(py * mmPerPixel)};
  };

  Picture p;
  std::string why;
  const auto look = [&] { return ShownPicture(app, &p); };
  const auto reports = [&](const std::vector<std::string>& v, unsigned mmsi) {
    std::string s;
    for (const auto& x : v) s += x + "\r\n";
    return s + AisStatic(mmsi);
  };
  // AIS on: "Tracking Target" of the "AIS" menu, which the receiver's first
  // sentences bring, in the Accessories tab (after Alarms, Sonar on a unit
  // with sonar, Nav and Chart, Setup and Views).
  // A vessel with no course reported, west of the boat on open water.
  const POINT third = at(-250, -100);
  const std::string thirdReports = reports(AisVessel(366000001, third, false), 366000001);
  feed.Vessels(thirdReports);
  ASSERT_TRUE(Logged(app, "NMEA: AIS receiver", 60000)) << app.Output();
  AppSleep(1500);
  const auto tap = [&](int code) {
    const bool ok = app.Tap(code);
    AppSleep(400);
    return ok;
  };
  for (int code : {APP_KEY_MENU, APP_KEY_MENU}) ASSERT_TRUE(tap(code));
  const int tabs = (AppSonarTab(app) ? 1 : 0) + (AppNavTabs(app) ? 2 : 0) + 3;
  for (int i = 0; i < tabs; i++) ASSERT_TRUE(tap(APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "AIS", 20)) << app.Output();
  ASSERT_TRUE(tap(APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "Tracking Target", 6)) << app.Output();
  ASSERT_TRUE(tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "watch SAIS = 1", 10000)) << app.Output();
  for (int i = 0; i < 3; i++) ASSERT_TRUE(tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return AisLastFrame(app.Output(), &f) && f.scale == 15; }, 20000)) << app.Output();

  // 1. A cargo vessel north of the boat sailing east: at least 120 pixels
  // and 800 Mercator metres away, more than the 0.2 nm limit (370 m on
  // the ground, some 530 Mercator metres here).
  const unsigned kFirst = 366123456;
  const double north = std::min(250.0, std::max(120.0, 800.0 / mmPerPixel));
  const std::vector<std::string> first = AisVessel(kFirst, at(0, north));
  ASSERT_GT(north * mmPerPixel, 0.2 * 1852 * 1.5) << "the first vessel would raise the alarm";
  POINT mm{};
  ASSERT_TRUE(GpsdecodePosition(base, first, &mm));
  const double ex = f.cx + (mm.x - boat.x) / mmPerPixel, erow = 599 - (f.cy + (mm.y - boat.y) / mmPerPixel);
  const Rgb green = Expand(0x07E0);
  feed.Vessels(thirdReports + reports(first, kFirst));
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!AisLastFrame(app.Output(), &f) || !look()) return false;
        const Blob b = ColourAround(p, green, (int)ex, (int)erow, 30);
        why = "green " + std::to_string(b.n) + " at " + std::to_string(b.X()) + "," + std::to_string(b.Row()) +
              " (wanted " + std::to_string(ex) + "," + std::to_string(erow) + ")";
        return b.n >= 40 && std::fabs(b.X() - ex) <= 4 && std::fabs(b.Row() - erow) <= 4 &&
               b.right - b.left > b.bottom - b.top + 8;
      },
      120000))
      << why << "\n"
      << app.Output();
  KeepPng(app, "ais_chart_cargo.png");
  // Its course line east in kit colour 0 (its MMSI lies over it); the MMSI
  // of the vessel without a course to the right of its icon.
  EXPECT_GE(AisKitIn(p, 0, (int)ex + 25, (int)erow - 1, (int)ex + 80, (int)erow + 1), 40);
  const double tex = f.cx + (third.x - boat.x) / mmPerPixel;
  unsigned tx = 0, trow = 0;
  EXPECT_TRUE(FindText(p, "366000001", &tx, &trow, std_11x14_font_def_ptr));
  EXPECT_NEAR((double)tx, tex + 18, 4);

  // 2. A second vessel 40 pixels west of the boat, inside the limit, sailing
  // at it: red, with the danger lines in kit colour 9.
  const unsigned kSecond = 366654321;
  const double west = std::min(40.0, 400.0 / mmPerPixel);
  const std::vector<std::string> second = AisVessel(kSecond, at(-west, 0));
  const Rgb red = Expand(0xF800);
  feed.Vessels(thirdReports + reports(first, kFirst) + reports(second, kSecond));
  // The alarm comes first; EXIT takes it away, the vessel stays red.
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "AIS Alarm for"); }, 120000)) << app.Output();
  KeepPng(app, "ais_chart_alarm.png");
  for (int i = 0; i < 3 && AppOnScreen(app, "AIS Alarm for"); i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(1000);
  }
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!look()) return false;
        const Blob b = ColourAround(p, red, (int)(f.cx - west), 599 - f.cy, 12);
        const int lines = AisKitIn(p, 9, 0, 40, (int)p.width - 1, (int)p.height - 110);
        why = "red " + std::to_string(b.n) + ", danger line pixels " + std::to_string(lines);
        return b.n >= 30 && lines >= 10;
      },
      120000))
      << why << "\n"
      << app.Output();

  // 3. GOTO a cursor point east of the boat: the
  // arrival circle and the corridor in kit colour 20.
  KeepPng(app, "ais_chart_danger.png");
  look();
  const int before = AisKitIn(p, 20, 0, 40, (int)p.width - 1, (int)p.height - 110);
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 1));
  AppSleep(1500);
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 0));
  AppSleep(500);
  const size_t beforeGoto = app.Output().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Tap(kAisGotoKey) &&
               WaitFor([&] { return app.Output().find("navigation: GOTO", beforeGoto) != std::string::npos; }, 8000);
      },
      40000))
      << app.Output();
  int n = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!look()) return false;
        n = AisKitIn(p, 20, 0, 40, (int)p.width - 1, (int)p.height - 110);
        return n >= before + 150;
      },
      60000))
      << "kit 20 pixels " << n << " (before " << before << ")\n"
      << app.Output();
  KeepPng(app, "ais_chart_goto_limits.png");
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
}
