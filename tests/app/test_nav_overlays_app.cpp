// Waypoints, routes, target rings and the waypoint grid on the chart view
// through the whole program, looked at as a person would: a unit whose old
// store (no group tree) holds waypoints and two routes around the place a
// GPS on UART 3 puts the boat, at scale 12 (a pixel a metre), kilometres,
// the north box on ("SNUP"). On screen, found by their glyphs:
//  - a waypoint alone shows its whole name; one with a neighbour close on
//    its right shows its name cut to the room, ending in "..."; two on top
//    of each other are decluttered (no names);
//  - the saved route shows its name near its first waypoint;
//  - "N-up" in the north box;
//  - "Target" on a waypoint's express menu: three rings with boxed labels
//    of one, two and three scale-bar steps at their lowest points; "Grid":
//    straight lines and the same labels on its middle line south;
//  - "Travel Forward" on the other route, the boat brought to its first
//    two points: the leg run in kit colour 7, the active leg in 10, the leg
//    to come in 21.
// And with proximity flags and a vessel's MMSI: no label drawn over another
// (two flags on one spot, a flag by a name, a flag by the MMSI).
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_gps_feed.h"
#include "app_support.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_route.h"
#include "nmeagen/ais_encode.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

// A namespace of its own: the names below meet other tests' in a unity batch.
namespace nav_overlays_app {

// The boat (Mercator metres); everything else lies around it in metres,
// which at scale 12 are pixels.
constexpr S32 kBoatX = 1206000, kBoatY = 5704500;
constexpr int kScale = 12;

struct Place {
  const char* name;
  S32 dx, dy;
};
// Waypoint slots from 10, in this order.
const Place kPlaces[] = {
    {"TGT", 0, -60},                 // 10: target rings, then the grid
    {"LONESOME", -300, 150},         // 11: alone
    {"CROWDEDNAME", -300, -100},     // 12: NEXTDOOR 90 m to its right
    {"NEXTDOOR", -210, -100},        // 13
    {"HIDEA", 260, -170},            // 14: on top of HIDEB
    {"HIDEB", 262, -170},            // 15
    {"SCA", 200, 150},               // 16: the saved route SCENIC
    {"SCB", 330, 60},                // 17
    {"T1", 40, 0},                   // 18: the travelled route TRIP
    {"T2", 220, 0},                  // 19
    {"T3", 220, -120},               // 20
    {"T4", 320, -120},               // 21
};
constexpr int kTarget = 10, kT1 = 18;

POINT At(int slot) {
  const Place& p = kPlaces[slot - 10];
  return POINT{kBoatX + p.dx, kBoatY + p.dy};
}

void WriteRoute(const std::string& base, int slot, const char* name, std::vector<U16> points) {
  ROUTE r{};
  r.nCount = (U16)points.size();
  r.u32DateTime = 5000 + (U32)slot;
  for (U32 k = 0; k < (U32)MAX_ROUTE_POINTS; k++) r.anWaypoint[k] = k < points.size() ? points[k] : NAV_NO_ITEM;
  std::snprintf(r.sName, sizeof r.sName, "%s", name);
  U8 image[ROUTE_RECORD_SIZE];
  T_NAV_DATA_vEncodeRoute(&r, image);
  AppWriteStoreRecord(base + "/routes", '\x03', slot, image, sizeof image);
}

void WriteOverlaysStore(const std::string& base) {
  std::vector<AppSeedWaypoint> wpts;
  for (int slot = 10; slot < 10 + (int)(sizeof kPlaces / sizeof kPlaces[0]); slot++)
    wpts.push_back({kPlaces[slot - 10].name, At(slot)});
  AppWriteOldStoreWaypoints(base, wpts);
  WriteRoute(base, 0, "SCENIC", {16, 17});
  WriteRoute(base, 1, "TRIP", {18, 19, 20, 21});
}

struct OverlaysFrame {
  int scale = 0, ppm = 0, cx = 0, cy = 0;
};

bool OverlaysLastFrame(const std::string& out, OverlaysFrame* f) {
  const size_t at = out.rfind("chart view: scale ");
  return at != std::string::npos && sscanf(out.c_str() + at, "chart view: scale %d at %d pixels, centre pixel %d,%d",
                                            &f->scale, &f->ppm, &f->cx, &f->cy) == 4;
}

// The last value the unit logged of a watched item (-1 before any).
long Watched(const std::string& out, const char* id) {
  const std::string key = std::string("watch ") + id + " = ";
  const size_t at = out.rfind(key);
  long v = -1;
  if (at == std::string::npos || sscanf(out.c_str() + at + key.size(), "%ld", &v) != 1) return -1;
  return v;
}

// The text in the 11 x 14 font within columns x0..x1 of the picture (the
// rest blanked, so that the scale bar's own label is not taken for it).
bool SmallTextIn(const Picture& shown, const std::string& text, unsigned x0, unsigned x1, unsigned* px,
                 unsigned* prow) {
  Picture p = shown;
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 0; x < p.width; x++)
      if (x < x0 || x > x1) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
  return FindText(p, text.c_str(), px, prow, std_11x14_font_def_ptr);
}

bool SmallText(const Picture& p, const std::string& text, unsigned* px = nullptr, unsigned* prow = nullptr) {
  unsigned x = 0, row = 0;
  const bool b = FindText(p, text.c_str(), &x, &row, std_11x14_font_def_ptr);
  if (px != nullptr) *px = x;
  if (prow != nullptr) *prow = row;
  return b;
}

// The express menu shows one row at a time: the row with the text is
// looked for downwards, then upwards.
bool SelectRow(AppProcess& app, const char* text, int taps = 8) {
  if (AppSelectMenuRow(app, text, taps)) return true;
  for (int i = 0; i < 2 * taps; i++) {
    Picture p;
    if (ShownPicture(app, &p) && AppRowSelected(p, text)) return true;
    if (!app.Tap(APP_KEY_UP)) return false;
    AppSleep(400);
  }
  return false;
}

// A cursor key tapped until the cursor snaps onto the waypoint ("ICWP"):
// a tap moves the cursor a pixel and looks ten ahead, where a held key,
// speeding up, would step over it.
bool CursorOnto(AppProcess& app, int key, int slot, int taps = 120) {
  for (int i = 0; i < taps; i++) {
    if (Watched(app.Output(), "ICWP") == slot) return true;
    if (!app.Tap(key, 80)) return false;
    AppSleep(120);
  }
  return WaitFor([&] { return Watched(app.Output(), "ICWP") == slot; }, 3000);
}

// MENU on the cursored waypoint, its row (or a route's) opened with RIGHT,
// the list's entry "downs" below its first (it shows the choice) taken with
// RIGHT.
bool ExpressChoice(AppProcess& app, const std::string& row, const char* choice, int downs) {
  const auto failed = [&](const char* what) {
    KeepPng(app, std::string("nav_overlays_menu_") + choice + ".png");
    ADD_FAILURE() << what << " (" << row << ", " << choice << ")";
    return false;
  };
  if (!app.Tap(APP_KEY_MENU)) return false;
  if (!WaitFor([&] { return AppOnScreen(app, row.c_str()); }, 15000)) return failed("no row");
  AppSleep(500);
  if (!SelectRow(app, row.c_str())) return failed("row not selected");
  AppSleep(400);
  if (!app.Tap(APP_KEY_RIGHT)) return false;
  if (!WaitFor([&] { return AppOnScreen(app, choice); }, 10000)) return failed("no choice");
  for (int i = 0; i < downs; i++) {
    if (!app.Tap(APP_KEY_DOWN)) return false;
    AppSleep(600);
  }
  AppSleep(600);
  if (!app.Tap(APP_KEY_RIGHT)) return false;
  // The menu stays open on its choice: EXIT until it is gone.
  AppSleep(1000);
  for (int i = 0; i < 4 && AppOnScreen(app, row.c_str()); i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(1000);
  }
  return !AppOnScreen(app, row.c_str()) || failed("the menu stays");
}

// EXIT until the cursor is gone ("ICAC" FALSE): the first may take a note
// away instead.
bool CursorOff(AppProcess& app) {
  for (int i = 0; i < 5; i++) {
    if (Watched(app.Output(), "ICAC") == 0) return true;
    app.Tap(APP_KEY_EXIT);
    WaitFor([&] { return Watched(app.Output(), "ICAC") == 0; }, 2000);
  }
  return Watched(app.Output(), "ICAC") == 0;
}

// The longest run of one colour along a row of the chart area (above the
// readouts): a grid line is long and straight, a ring's outline is not.
int LongestRun(const Picture& p, const Rgb& c) {
  int best = 0;
  for (unsigned row = 40; row + 110 < p.height; row++) {
    int run = 0;
    for (unsigned x = 0; x < p.width; x++) {
      run = p.At(x, row) == c ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

TEST(NavOverlaysApp, NamesDeclutterRoutesRingsGridAndTheTravelledLegs) {
  const std::string base = pelvar_test_base();
  WriteOverlaysStore(base);
  AppWriteNvram({{FCID("SNUP"), 1}, {FCID("SNCS"), kScale}, {FCID("SUDS"), U_KM}});
  // The scale bar's row as the unit reads it, for the rings' labels.
  H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), U_KM, P_NORMAL, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(kScale);
  const std::string unit = row->sUnits[0];
  const std::string labels[3] = {std::string(row->sNumber) + " " + unit, std::string(row->sNumber2) + " " + unit,
                                 std::string(row->sNumber3) + " " + unit};
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,ICWP,INIP,ICAC", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  const std::string fix = AppStillFix(POINT{kBoatX, kBoatY});
  ASSERT_TRUE(AppFeedFixUntilValid(app, uart3, fix, 90000)) << app.Output();
  AppGpsFeed gps(uart3, fix);
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == 28 || AppViewTo(app, 28, 1); }, 120000))
      << "VIEW never reached the chart view\n"
      << app.Output();

  OverlaysFrame f;
  POINT boat = {kBoatX, kBoatY};
  const auto pixel = [&](POINT mm, int* px, int* prow) {
    *px = (int)(f.cx + (((long long)(mm.x - boat.x) * f.ppm) >> 20));
    *prow = (int)(599 - (f.cy + (((long long)(mm.y - boat.y) * f.ppm) >> 20)));
  };
  std::string why;
  Picture p;
  const auto look = [&](const char* png) {
    if (!OverlaysLastFrame(app.Output(), &f) || f.scale != kScale) {
      why = "no chart frame at scale " + std::to_string(kScale);
      AppSleep(250);
      return false;
    }
    KeepPng(app, png);
    return p.Load(app.base + "/" + png);
  };

  // Names and declutter, the saved route's name, the north box.
  const auto names = [&] {
    if (!look("nav_overlays_names.png")) return false;
    unsigned x = 0, r = 0;
    int wx = 0, wr = 0;
    pixel(At(11), &wx, &wr);
    if (!SmallText(p, "LONESOME", &x, &r) || std::abs((int)x - wx) > 40 || std::abs((int)r - wr) > 20) {
      why = "LONESOME not beside its waypoint at " + std::to_string(wx) + "," + std::to_string(wr);
      return false;
    }
    if (!SmallText(p, "NEXTDOOR")) return why = "NEXTDOOR", false;
    if (SmallText(p, "CROWDEDNAME")) return why = "CROWDEDNAME whole beside its neighbour", false;
    std::string cut;
    for (int k = 10; k >= 1 && cut.empty(); k--)
      if (SmallText(p, std::string("CROWDEDNAME").substr(0, k) + "...")) cut = std::string("CROWDEDNAME").substr(0, k);
    if (cut.empty()) return why = "no CROWDEDNAME cut with ...", false;
    if (SmallText(p, "HIDEA") || SmallText(p, "HIDEB")) return why = "a decluttered name shown", false;
    if (!SmallText(p, "SCENIC")) return why = "the saved route's name", false;
    if (!SmallText(p, "N-up")) return why = "the north box", false;
    return true;
  };
  EXPECT_TRUE(WaitFor(names, 60000)) << why << "\n" << app.Output();

  // Target rings on TGT, south of the boat: each ring's label at its
  // lowest point, one step apart, below the waypoint; no straight line.
  ASSERT_TRUE(CursorOnto(app, APP_KEY_DOWN, kTarget)) << app.Output();
  ASSERT_TRUE(ExpressChoice(app, "Waypoint TGT", "Target", 2)) << app.Output();
  unsigned rx[3] = {}, rr[3] = {};
  const auto rings = [&] {
    Picture shown;
    if (!ShownPicture(app, &shown)) return false;
    for (int n = 0; n < 3; n++)
      if (!SmallTextIn(shown, labels[n], 250, 550, &rx[n], &rr[n])) return why = "ring label " + labels[n], false;
    if (!(rr[0] < rr[1] && rr[1] < rr[2])) return why = "ring labels out of order", false;
    const int run = LongestRun(shown, AppChartKit(23));
    if (run > 100) return why = "a straight line of " + std::to_string(run) + " pixels", false;
    return true;
  };
  EXPECT_TRUE(WaitFor(rings, 30000)) << why << " rows " << rr[0] << " " << rr[1] << " " << rr[2] << "\n"
                                     << app.Output();
  KeepPng(app, "nav_overlays_target.png");

  // The grid instead: its labels where the rings' were (a step, two and
  // three south of TGT), and its lines straight across six steps.
  ASSERT_TRUE(ExpressChoice(app, "Waypoint TGT", "Grid", 3)) << app.Output();
  unsigned gx[3] = {}, gr[3] = {};
  const auto grid = [&] {
    Picture shown;
    if (!ShownPicture(app, &shown)) return false;
    int found = 0;
    for (int n = 0; n < 3; n++) {
      if (!SmallTextIn(shown, labels[n], 250, 550, &gx[n], &gr[n])) break;
      found++;
    }
    if (found < 3) return why = "grid labels: " + std::to_string(found), false;
    if (!(gr[0] < gr[1] && gr[1] < gr[2])) return why = "grid labels out of order", false;
    const int run = LongestRun(shown, AppChartKit(23));
    if (run < 250) return why = "the longest grid line " + std::to_string(run) + " pixels", false;
    return true;
  };
  EXPECT_TRUE(WaitFor(grid, 30000)) << why << " rows " << gr[0] << " " << gr[1] << " " << gr[2] << "\n"
                                    << app.Output();
  KeepPng(app, "nav_overlays_grid.png");

  // TRIP travelled: the cursor back to the boat (EXIT), then onto T1.
  ASSERT_TRUE(CursorOff(app)) << app.Output();
  ASSERT_TRUE(CursorOnto(app, APP_KEY_RIGHT, kT1)) << app.Output();
  const size_t beforeTravel = app.Output().size();
  ASSERT_TRUE(ExpressChoice(app, "Route TRIP", "Travel Forward", 0)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return app.Output().find("travel route 1 forward", beforeTravel) != std::string::npos; },
                      20000))
      << app.Output();
  // EXIT: the note of the start goes, then the cursor; the view follows the
  // boat.
  ASSERT_TRUE(CursorOff(app)) << app.Output();
  // The travelled line: the start (the boat's place), T1 .. T4; "INIP" the
  // point steered to. The boat to T1 (already within the arrival distance),
  // then T2: two legs run.
  for (int slot : {18, 19}) {
    const long target = slot - 18 + 2;
    boat = At(slot);
    gps.Set(AppStillFix(boat));
    EXPECT_TRUE(WaitFor([&] { return Watched(app.Output(), "INIP") >= target; }, 60000))
        << "no arrival at slot " << slot << "\n"
        << app.Output();
  }
  const auto legs = [&] {
    if (!look("nav_overlays_travel.png")) return false;
    struct Leg {
      int from, to, kit;
    } const legs[] = {{18, 19, 7}, {19, 20, 10}, {20, 21, 21}};
    for (const Leg& l : legs) {
      const POINT a = At(l.from), b = At(l.to);
      // Three quarters along the leg: beyond the grid's lines, which share
      // colour 7's value in the white palette.
      int x = 0, r = 0;
      pixel(POINT{a.x + (b.x - a.x) * 3 / 4, a.y + (b.y - a.y) * 3 / 4}, &x, &r);
      bool hit = false;
      for (int d = -1; d <= 1 && !hit; d++)
        for (int e = -1; e <= 1 && !hit; e++)
          hit = x + d >= 0 && r + e >= 0 && (unsigned)(x + d) < p.width && (unsigned)(r + e) < p.height &&
                p.At(x + d, r + e) == AppChartKit(l.kit);
      if (!hit) {
        why = "leg " + std::to_string(l.from) + "-" + std::to_string(l.to) + " not in kit " + std::to_string(l.kit) +
              " at " + std::to_string(x) + "," + std::to_string(r);
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(WaitFor(legs, 60000)) << why << "\n" << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// ---- Labels kept apart ------------------------------------------------------------------------

// Around the same boat, proximity flags on ("SNWP") and a vessel's MMSI
// shown ("SLBL"): two waypoints on one spot, a waypoint whose name lies
// where its neighbour's flag would fly, and a waypoint whose flag would
// fly over the vessel's MMSI.
struct LabelPlace {
  const char* name;
  S32 dx, dy;
};
const LabelPlace kLabelPlaces[] = {
    {"TWINA", -150, 100},   // 10 and 11 on one spot: two flags of one distance
    {"TWINB", -150, 100},   // 11
    {"MARINA", 150, 80},    // 12: its flag would cover BUOY's name
    {"BUOY", 180, 120},     // 13
    {"HARBOUR", -200, -195},  // 14: its flag would cover the vessel's MMSI
};
const POINT kLabelVessel = {kBoatX - 200, kBoatY - 150};
constexpr unsigned kLabelVesselMmsi = 366000042;

POINT LabelAt(int slot) {
  const LabelPlace& p = kLabelPlaces[slot - 10];
  return POINT{kBoatX + p.dx, kBoatY + p.dy};
}

// A class A position report of a vessel lying still with no course.
std::string LabelVessel() {
  POSITION pos{};
  POINT mm = kLabelVessel;
  nv_MeterToDegr(&mm, &pos);
  ais_encode::PositionA a;
  a.mmsi = kLabelVesselMmsi, a.speed = 0, a.course = 3600, a.heading = 511, a.second = 0;
  a.lat = (int)std::lround(pos.lat * 600000), a.lon = (int)std::lround(pos.lon * 600000);
  std::string out;
  for (const auto& x : ais_encode::Sentences(a.Encode())) out += x + "\r\n";
  return out;
}

// The digits of a waypoint's flag as the unit writes them (kilometres:
// whole metres below 1 km).
std::string FlagDigits(POINT wpt) {
  U_CONVERT_vInitialiseConversionUtility();
  const POINT boat = {kBoatX, kBoatY};
  char ac[16];
  std::snprintf(ac, sizeof ac, "%.0f", (double)T_NAV_fDistanceBetweenPoints(&boat, &wpt));
  return ac;
}

// How often the text stands whole in the 11 x 14 font (the rows its glyphs
// reach: the cloth's hem runs close above a flag's text), each place found
// blanked in the picture before the next look.
int SmallTextCount(Picture& p, const std::string& text) {
  const unsigned w = G_STRING_u32GetWidth(std_11x14_font_def_ptr, text.c_str()),
                 h = G_FONTS_u32GetHeight(std_11x14_font_def_ptr);
  int n = 0;
  unsigned x = 0, row = 0;
  while (n < 8 && FindText(p, text.c_str(), &x, &row, std_11x14_font_def_ptr, true)) {
    n++;
    for (unsigned r = row; r < row + h && r < p.height; r++)
      for (unsigned c = x; c < x + w && c < p.width; c++) std::memset(&p.pixels[((size_t)r * p.width + c) * 3], 0, 3);
  }
  return n;
}

// How many flags with these digits stand whole. The cloth's swallowtail end
// may reach into the cell of the text's last character on a flag pointing
// right ("m") and of its first on one pointing left: the digits are looked
// for first, then, where they were not, the digits after the first with
// the "m".
int FlagCount(const Picture& shown, const std::string& digits) {
  Picture p = shown;
  const int n = SmallTextCount(p, digits);
  return n + SmallTextCount(p, digits.substr(1) + "m");
}

TEST(NavOverlaysApp, NoLabelCoversAnotherVesselsNamesAndFlags) {
  const std::string base = pelvar_test_base();
  std::vector<AppSeedWaypoint> wpts;
  for (int slot = 10; slot < 10 + (int)(sizeof kLabelPlaces / sizeof kLabelPlaces[0]); slot++)
    wpts.push_back({kLabelPlaces[slot - 10].name, LabelAt(slot)});
  AppWriteOldStoreWaypoints(base, wpts);
  // The factory setup counted as done ("SQCD"), so that its restore of the
  // defaults leaves AIS on; the quick setup still shown ("SRDF").
  AppWriteNvram({{FCID("SNWP"), 1}, {FCID("SNCS"), kScale}, {FCID("SUDS"), U_KM}, {FCID("SAIS"), 1},
                 {FCID("SLBL"), 1}, {FCID("SQCD"), 0}, {FCID("SRDF"), 1}});
  AppSerialLine gps(base + "/board/dev/ttyO3", base + "/peer3");
  AppSerialLine ais(base + "/board/dev/ttyO2", base + "/peer2");
  ASSERT_TRUE(gps.Open(10000));
  ASSERT_TRUE(ais.Open(10000));
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  const std::string fix = AppStillFix(POINT{kBoatX, kBoatY}), vessel = LabelVessel();
  ASSERT_TRUE(AppStartWithGpsAndAis(app, gps, ais, [&] { return fix; }, [&] { return vessel; })) << app.Output();
  // The fix and the vessel four times a second while the test looks.
  std::atomic<bool> stop{false};
  std::thread feed([&] {
    while (!stop) {
      gps.Write(fix);
      ais.Write(vessel);
      AppSleep(250);
    }
  });
  struct Joined {
    std::atomic<bool>& stop;
    std::thread& t;
    ~Joined() {
      stop = true;
      t.join();
    }
  } joined{stop, feed};
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == 28 || AppViewTo(app, 28, 1); }, 120000))
      << "VIEW never reached the chart view\n"
      << app.Output();

  const std::string twin = FlagDigits(LabelAt(10)), marina = FlagDigits(LabelAt(12)), buoy = FlagDigits(LabelAt(13)),
                    harbour = FlagDigits(LabelAt(14)), mmsi = std::to_string(kLabelVesselMmsi);
  std::string why;
  const auto apart = [&] {
    OverlaysFrame f;
    Picture p;
    if (!OverlaysLastFrame(app.Output(), &f) || f.scale != kScale) return why = "no chart frame at scale 12", false;
    if (!ShownPicture(app, &p)) return why = "no picture", false;
    // Each flag's text whole: the twins' two, one turned away from the other.
    const int twins = FlagCount(p, twin);
    if (twins != 2) return why = std::to_string(twins) + " of the twins' flags \"" + twin + "m\" whole", false;
    for (const std::string& t : {marina, buoy, harbour})
      if (FlagCount(p, t) != 1) return why = "the flag \"" + t + "m\" not whole", false;
    // The names and the MMSI beside them whole: no flag over them.
    for (const char* name : {"BUOY", "HARBOUR"})
      if (!SmallText(p, name)) return why = std::string("the name ") + name + " not whole", false;
    if (!SmallText(p, mmsi)) return why = "the MMSI not whole", false;
    return true;
  };
  const bool bApart = WaitFor(apart, 60000);
  KeepPng(app, "nav_overlays_labels.png");
  EXPECT_TRUE(bApart) << why << "\n" << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace nav_overlays_app
