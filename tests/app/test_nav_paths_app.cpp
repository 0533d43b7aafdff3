// Proximity flags, a Trekla path and the navigation data boxes through the
// whole program. A fresh unit's first start makes the group tree; a path
// is then put in the store beside the simulator's starting point, and a
// settings store is prepared with proximity flags on ("SNWP"), the unit
// having met a trolling motor ("SIUF"), and the navigation readouts "QDTG"
// and "BCTD" in the second and third places. Started again as "Simulator",
// the chart view shows the path's start pin and its name; GOTO ahead of the
// boat shows "NEXT" with the waypoint's name WP001 and the labels of its
// values; a waypoint marked at the boat, zoomed in, gets a proximity flag,
// found on the screen by the flag's own picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOverlayGotoKey = 18;
constexpr int kOverlayZoomInKey = 106;
// The simulator's start on a metric unit (Mercator metres).
constexpr POINT kOverlaySimStart{-117220, 6532084};

std::string OverlayRecordHeader(U8 type, U8 version, U16 index) {
  return {'\x10', '\x42', '\x02', '\x00', (char)type, (char)version, (char)(index & 0xFF), (char)(index >> 8)};
}

// One path "PIKE01" from 300 m east of the start northwards, linked into the
// root group's first body.
void WriteOverlayPath(const std::string& base) {
  fs::create_directories(base + "/treklas");
  std::string body = pelvar_test_read(base + "/wpts/1");
  ASSERT_EQ(body.size(), 36u);
  static TREKLA t;
  t = TREKLA{};
  t.tHeader.nCount = 8;
  t.tHeader.u32DateTime = 5000;
  std::snprintf(t.tHeader.sName, sizeof t.tHeader.sName, "PIKE01");
  t.tHeader.u32Visible = 1;
  t.tHeader.u32Style = 1;
  t.tHeader.u32Color = 17;
  t.tHeader.u64UID = 0x600000000200ULL;
  for (U32 k = 0; k < 8; k++)
    t.aTrackPoints[k] = POINT{kOverlaySimStart.x + 300 + (S32)(k % 2) * 150, kOverlaySimStart.y + (S32)k * 400};
  t.tHeader.ptLowerLeft = {kOverlaySimStart.x + 300, kOverlaySimStart.y};
  t.tHeader.ptUpperRight = {kOverlaySimStart.x + 450, kOverlaySimStart.y + 2800};
  std::vector<U8> image(NAV_TREKLA_RECORD_SIZE);
  T_NAV_DATA_vEncodeTrekla(&t, image.data());
  std::ofstream(base + "/treklas/0", std::ios::binary)
      << OverlayRecordHeader(4, 1, 0) << std::string((const char*)image.data(), image.size());
  const U16 id = (U16)NAV_TREKLA_ID_BASE;
  ASSERT_EQ((U8)body[8 + 4], 0xFF) << "the body holds a link already";
  body[8 + 4] = (char)(id & 0xFF);
  body[8 + 5] = (char)(id >> 8);
  std::ofstream(base + "/wpts/1", std::ios::binary) << body;
}

// A generated icon's pixel rows from its source ('.' transparent).
std::vector<std::string> OverlayIconRows(const std::string& name) {
  std::ifstream f(std::string(PELVAR_SOURCE_DIR) + "/src/graphics/icons/" + name + ".txt");
  std::vector<std::string> rows;
  for (std::string line; std::getline(f, line);)
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  return rows;
}

// Whether the screen shows a proximity flag's pole and the start of its
// cloth (PBox_R or PBox_L, upright or hanging down): the black pixels of
// the piece in one colour, the white ones in another (but for one in
// twenty, where a line may cross), the columns the distance text may cover
// left out.
bool FlagOnScreen(const Picture& p) {
  struct Piece {
    std::vector<std::string> rows;
    unsigned c0, c1;  // the columns compared
  };
  std::vector<Piece> pieces;
  for (const char* name : {"PBox_R", "PBox_L"}) {
    std::vector<std::string> rows = OverlayIconRows(name);
    if (rows.empty()) return false;
    const bool right = std::string(name) == "PBox_R";
    const unsigned c0 = right ? 0 : 12, c1 = right ? 20 : (unsigned)rows[0].size();
    // The cloth's rows only: the foot of the pole may stand under the
    // waypoint's icon, the route line or the boat.
    rows.resize(37);
    pieces.push_back({rows, c0, c1});
    // Turned by half a circle: rows and columns reversed.
    std::vector<std::string> turned(rows.rbegin(), rows.rend());
    for (auto& r : turned) r = std::string(r.rbegin(), r.rend());
    pieces.push_back({turned, (unsigned)rows[0].size() - c1, (unsigned)rows[0].size() - c0});
  }
  for (const Piece& piece : pieces) {
    const unsigned h = (unsigned)piece.rows.size(), w = (unsigned)piece.rows[0].size();
    // The hem's colour from the piece's first black pixel, the cloth's from
    // its first white one; a line drawn across (the heading line) may spoil
    // a few pixels.
    int n = 0;
    unsigned dr = 0, dc = 0, lr = 0, lc = 0;
    bool bDark = false, bLight = false;
    for (unsigned r = 0; r < h; r++)
      for (unsigned c = piece.c0; c < piece.c1; c++) {
        const char ch = piece.rows[r][c];
        if (ch != '0' && ch != '4') continue;
        n++;
        if (ch == '0' && !bDark) dr = r, dc = c, bDark = true;
        if (ch == '4' && !bLight) lr = r, lc = c, bLight = true;
      }
    if (!bDark || !bLight) continue;
    const int allowed = n / 20;
    for (unsigned row = 0; row + h <= p.height; row++)
      for (unsigned x = 0; x + w <= p.width; x++) {
        const Rgb dark = p.At(x + dc, row + dr), light = p.At(x + lc, row + lr);
        if (dark == light) continue;
        int bad = 0;
        for (unsigned r = 0; r < h && bad <= allowed; r++)
          for (unsigned c = piece.c0; c < piece.c1 && bad <= allowed; c++) {
            const char ch = piece.rows[r][c];
            if (ch != '0' && ch != '4') continue;
            bad += !(p.At(x + c, row + r) == (ch == '0' ? dark : light));
          }
        if (bad <= allowed) return true;
      }
  }
  return false;
}

}  // namespace

TEST(NavOverlaysApp, PathPinsAndNameReadoutsOfTheGotoAndAProximityFlag) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  {
    // The first start, its quick setup left: the readout layout written
    // below is not the first start's to set.
    AppProcess first(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(first)) << first.Output();
    ASSERT_TRUE(Logged(first, "NAVSTORE: root group", 60000)) << first.Output();
    ASSERT_TRUE(Logged(first, "sonar menus: 2D views and menus of transducer 10", 60000)) << first.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(first)) << first.Output();
    first.Stop();
  }
  fs::remove(base + "/out.log");
  WriteOverlayPath(base);
  AppWriteNvram({{FCID("SNWP"), 1}, {FCID("SIUF"), 1}, {FCID("SC51"), FCID("QDTG")}, {FCID("SC52"), FCID("BCTD")}});
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "NAVSTORE: 1 paths", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
  // The sonar's menus come last; a menu opened before them is closed when
  // they register.
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
  AppLeaveQuickSetup(app);  // the first start's, when it still shows
  ASSERT_TRUE(AppViewTo(app, 28, 24)) << "VIEW never reached the chart view\n" << app.Output();

  // The path: its name beside the start pin, in the small font.
  EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "PIKE01", std_11x14_font_def_ptr); }, 30000))
      << "no path name\n" << app.Output();
  KeepPng(app, "nav_overlays_path.png");

  // GOTO a few hundred metres ahead: the readouts of navigation.
  for (int i = 0; i < 10; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_UP));
    AppSleep(250);
  }
  const size_t before = app.Output().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Tap(kOverlayGotoKey) &&
               WaitFor([&] { return app.Output().find("navigation: GOTO", before) != std::string::npos; }, 8000);
      },
      40000))
      << app.Output();
  const bool bNext = WaitFor([&] { return AppShowsInFont(app, "NEXT", std_9x13_font_def_ptr); }, 30000);
  KeepPng(app, "nav_overlays_readouts.png");
  EXPECT_TRUE(bNext) << "no NEXT label\n" << app.Output();
  EXPECT_TRUE(AppShowsInFont(app, "WP001", std_16x17_font_def_ptr)) << "no waypoint name in the readout";
  for (const char* label : {"TTG", "DTG"}) EXPECT_TRUE(AppShowsInFont(app, label, std_9x13_font_def_ptr)) << label;

  // EXIT the cursor, MARK a waypoint where the boat is (the one gone to
  // goes when the boat arrives), then zoom in until it is within flag range
  // while the boat drives on.
  // EXIT twice: the note that navigation started, when it still shows, and
  // the cursor (on the waypoint gone to, where MARK would not mark).
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(1000);
  }
  const size_t beforeMark = app.Output().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Tap(APP_KEY_MARK) &&
               WaitFor([&] { return app.Output().find("mark: waypoint", beforeMark) != std::string::npos; }, 8000);
      },
      40000))
      << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));  // the mark's note
  bool bFlags = false;
  for (int i = 0; i < 8 && !bFlags; i++) {
    ASSERT_TRUE(app.Tap(kOverlayZoomInKey));
    bFlags = WaitFor(
        [&] { return app.Output().find("proximity flags, the nearest", beforeMark) != std::string::npos; }, 6000);
  }
  ASSERT_TRUE(bFlags) << "no proximity flag\n" << app.Output();
  Picture p;
  const bool bFlag = WaitFor([&] { return ShownPicture(app, &p) && FlagOnScreen(p); }, 30000);
  KeepPng(app, "nav_overlays_flag.png");
  EXPECT_TRUE(bFlag) << "the flag's picture is nowhere\n" << app.Output();
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  fs::remove_all(base, ec);
}
