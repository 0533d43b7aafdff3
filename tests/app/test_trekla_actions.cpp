// The Trekla path actions at the chart cursor through the whole program. A
// fresh unit's first start makes the group tree; paths are then put in the
// store, linked into the root group, with their starts north of the metric
// simulator's starting point (one every 300 m, so that however far the boat
// drove north before the cursor moves, one still lies ahead of it), and the
// unit starts again as "Simulator"; in the chart view the cursor moves north until it snaps onto
// a path's start, and MENU shows the express "Trekla" list: Edit, Delete,
// Move, Copy. Copy with "Distance" raised stores TK0001 in a new path file,
// shifted north; Move keeps the path's slot and its group link through a
// restart; Delete asks, then removes the file and its link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPaths = 6;
constexpr S32 kNorth = 160;    // Mercator metres from the boat's start to the first path's start
constexpr S32 kSpacing = 300;  // between the paths' starts
// The simulator's start on a metric unit (Mercator metres).
constexpr POINT kSimulatorStart{-117220, 6532084};

std::string Header(U8 type, U8 version, U16 index) {
  return {'\x10', '\x42', '\x02', '\x00', (char)type, (char)version, (char)(index & 0xFF), (char)(index >> 8)};
}

// The paths' files, and their links in the root group's first body (slot 1,
// empty after a first start).
void WritePaths(const std::string& base) {
  fs::create_directories(base + "/treklas");
  const POINT boat = kSimulatorStart;
  std::string body = pelvar_test_read(base + "/wpts/1");
  ASSERT_EQ(body.size(), 36u);
  ASSERT_EQ((U8)body[8] & 0x3F, WPT_STATUS_GROUP_BODY);
  for (int i = 0; i < kPaths; i++) {
    static TREKLA t;
    t = TREKLA{};
    t.tHeader.nCount = 5;
    t.tHeader.u32DateTime = 5000 + (U32)i;
    std::snprintf(t.tHeader.sName, sizeof t.tHeader.sName, "WALLEYE%d", i);
    t.tHeader.u32Visible = 1;
    t.tHeader.u32DisplayedOnChart = 1;
    t.tHeader.u32Style = 1;
    t.tHeader.u32Color = 17;
    t.tHeader.u64UID = 0x600000000100ULL + (U64)i;
    for (U32 k = 0; k < 5; k++)
      t.aTrackPoints[k] = POINT{boat.x + (S32)k * 20, boat.y + kNorth + i * kSpacing + (S32)k * 40};
    t.tHeader.ptLowerLeft = t.aTrackPoints[0];
    t.tHeader.ptUpperRight = t.aTrackPoints[4];
    std::vector<U8> image(NAV_TREKLA_RECORD_SIZE);
    T_NAV_DATA_vEncodeTrekla(&t, image.data());
    std::ofstream(base + "/treklas/" + std::to_string(i), std::ios::binary)
        << Header(4, 1, (U16)i) << std::string((const char*)image.data(), image.size());
    const U16 id = (U16)(NAV_TREKLA_ID_BASE + i);
    ASSERT_EQ((U8)body[8 + 4 + 2 * i], 0xFF) << "the body holds a link already";
    body[8 + 4 + 2 * i] = (char)(id & 0xFF);
    body[8 + 5 + 2 * i] = (char)(id >> 8);
  }
  std::ofstream(base + "/wpts/1", std::ios::binary) << body;
}

// slot -> the path in its file.
std::map<int, TREKLA> Paths(const std::string& base) {
  std::map<int, TREKLA> out;
  for (const auto& e : fs::directory_iterator(base + "/treklas")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string f = pelvar_test_read(e.path().string());
    if (f.size() != 8 + NAV_TREKLA_RECORD_SIZE) continue;
    static TREKLA t;
    T_NAV_DATA_vDecodeTrekla(reinterpret_cast<const U8*>(f.data()) + 8, &t);
    out[std::stoi(name)] = t;
  }
  return out;
}

// How often the group tree's bodies link the item id.
int Links(const std::string& base, U16 id) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(base + "/wpts")) {
    const std::string f = pelvar_test_read(e.path().string());
    if (f.size() != 36 || ((U8)f[8] & 0x3F) != WPT_STATUS_GROUP_BODY) continue;
    for (int k = 0; k < 12; k++)
      if ((U16)((U8)f[8 + 4 + 2 * k] | ((U8)f[8 + 5 + 2 * k] << 8)) == id) n++;
  }
  return n;
}

class TreklaActions {
 public:
  explicit TreklaActions(AppProcess& app) : m_app(app) {}
  // The chart view with the cursor snapped onto a path's start: its slot.
  int CursorOnPath() {
    if (!AppViewTo(m_app, 28, 24)) return -1;
    for (int i = 0; i < 12; i++) {
      const size_t before = m_app.Output().size();
      if (!m_app.Tap(APP_KEY_UP)) return -1;
      static const std::string kLine = "cursor on Trekla path ";
      int nSlot = -1;
      WaitFor(
          [&] {
            const std::string out = m_app.Output();
            const size_t at = out.find(kLine, before);
            if (at != std::string::npos) nSlot = std::atoi(out.c_str() + at + kLine.size());
            return nSlot >= 0;
          },
          3000);
      if (nSlot >= 0) return nSlot;
    }
    return -1;
  }
  // MENU, the "Trekla" row, RIGHT: the list of its actions is open.
  bool OpenList() {
    if (!m_app.Tap(APP_KEY_MENU)) return false;
    if (!WaitFor([&] { return AppOnScreen(m_app, "Trekla"); }, 15000)) return false;
    AppSleep(500);
    if (!AppSelectMenuRow(m_app, "Trekla", 20)) return false;
    if (!m_app.Tap(APP_KEY_RIGHT)) return false;
    return WaitFor([&] { return AppOnScreen(m_app, "Copy"); }, 10000);
  }
  // DOWN taps within the open list, then RIGHT.
  bool Choose(int downs) {
    for (int i = 0; i < downs; i++) {
      if (!m_app.Tap(APP_KEY_DOWN)) return false;
      AppSleep(600);
    }
    AppSleep(600);
    return m_app.Tap(APP_KEY_RIGHT);
  }
  // In the move or copy menu: the distance slider raised by taps steps, then
  // the action row taken.
  bool ShiftAndConfirm(const char* action, int taps) {
    if (!WaitFor([&] { return AppOnScreen(m_app, "Distance"); }, 10000)) return false;
    AppSleep(500);
    if (!AppSelectMenuRow(m_app, "Distance", 10)) return false;
    for (int i = 0; i < taps; i++) {
      if (!m_app.Tap(APP_KEY_RIGHT)) return false;
      AppSleep(450);
    }
    AppSleep(500);
    if (!AppSelectMenuRow(m_app, action, 10)) return false;
    AppSleep(600);
    return m_app.Tap(APP_KEY_RIGHT);
  }

 private:
  AppProcess& m_app;
};

}  // namespace

TEST(TreklaActionsApp, ExpressListCopyMoveAndDeleteOfTheCursoredPath) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  {
    AppProcess first(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(Logged(first, "NAVSTORE: root group", 60000)) << first.Output();
    first.Stop();
  }
  fs::remove(base + "/out.log");
  WritePaths(base);
  int moved = -1;
  TREKLA beforeMove{};
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 6 paths", 10000)) << app.Output();
    ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
    // The sonar's menus come last; a menu opened before them is closed when
    // they register.
    ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
    AppLeaveQuickSetup(app);  // the first start's, when it still shows
    TreklaActions ui(app);
    const int slot = ui.CursorOnPath();
    ASSERT_GE(slot, 0) << "the cursor never snapped onto a path\n" << app.Output();
    const TREKLA before = Paths(base).at(slot);
    ASSERT_EQ(Links(base, (U16)(NAV_TREKLA_ID_BASE + slot)), 1);

    // The list, then Copy (the fourth entry) with the distance raised from
    // 3 m to 30 m.
    ASSERT_TRUE(ui.OpenList()) << app.Output();
    for (const char* t : {"Edit", "Delete", "Move", "Copy"}) EXPECT_TRUE(AppOnScreen(app, t)) << t;
    EXPECT_FALSE(AppOnScreen(app, "Navigate to Start"));
    KeepPng(app, "trekla_express_list.png");
    ASSERT_TRUE(ui.Choose(3));
    const bool bCopyMenu = WaitFor([&] { return AppOnScreen(app, "Copy Trekla"); }, 10000);
    KeepPng(app, "trekla_copy_menu.png");
    ASSERT_TRUE(bCopyMenu) << app.Output();
    ASSERT_TRUE(ui.ShiftAndConfirm("Copy Trekla", 27));
    int copySlot = -1;
    TREKLA copy{};
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const auto& [s, t] : Paths(base))
            if (std::string(t.tHeader.sName) == "TK0001") {
              copySlot = s;
              copy = t;
              return true;
            }
          return false;
        },
        20000))
        << "no TK0001 file\n" << app.Output();
    EXPECT_EQ(copySlot, kPaths);
    EXPECT_EQ(copy.tHeader.nCount, before.tHeader.nCount);
    EXPECT_NE(copy.tHeader.u64UID, before.tHeader.u64UID);
    EXPECT_EQ(copy.aTrackPoints[0].x, before.aTrackPoints[0].x);
    // 30 m north at 50.7 degrees north: about 47 Mercator metres.
    EXPECT_NEAR(copy.aTrackPoints[0].y - before.aTrackPoints[0].y, 47, 3);
    EXPECT_EQ(Paths(base).at(slot).aTrackPoints[0].y, before.aTrackPoints[0].y) << "the source moved";
    EXPECT_TRUE(WaitFor([&] { return Links(base, (U16)(NAV_TREKLA_ID_BASE + copySlot)) == 1; }, 10000));

    // Move (the third entry) the path the cursor snaps onto next.
    moved = ui.CursorOnPath();
    ASSERT_GE(moved, 0) << app.Output();
    beforeMove = Paths(base).at(moved);
    ASSERT_TRUE(ui.OpenList()) << app.Output();
    ASSERT_TRUE(ui.Choose(2));
    ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Move Trekla"); }, 10000)) << app.Output();
    ASSERT_TRUE(ui.ShiftAndConfirm("Move Trekla", 10));
    ASSERT_TRUE(
        WaitFor([&] { return Paths(base).at(moved).aTrackPoints[0].y > beforeMove.aTrackPoints[0].y; }, 20000))
        << "the path did not move in its own file\n" << app.Output();
    app.Stop();
  }
  const TREKLA after = Paths(base).at(moved);
  EXPECT_EQ(std::string(after.tHeader.sName), std::string(beforeMove.tHeader.sName));
  EXPECT_EQ(after.tHeader.u64UID, beforeMove.tHeader.u64UID);
  EXPECT_EQ(Links(base, (U16)(NAV_TREKLA_ID_BASE + moved)), 1);

  // After a restart the moved path is still there, linked once; Delete
  // asks, then removes the file and the link.
  {
    fs::remove(base + "/out.log");
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 7 paths", 10000)) << app.Output();
    EXPECT_EQ(Paths(base).at(moved).aTrackPoints[0].y, after.aTrackPoints[0].y);
    EXPECT_EQ(Links(base, (U16)(NAV_TREKLA_ID_BASE + moved)), 1);
    ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
    // The sonar's menus come last; a menu opened before them is closed when
    // they register.
    ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
    TreklaActions ui(app);
    const int onPath = ui.CursorOnPath();
    ASSERT_GE(onPath, 0) << app.Output();
    ASSERT_TRUE(ui.OpenList()) << app.Output();
    ASSERT_TRUE(ui.Choose(1));
    AppSleep(1500);
    EXPECT_TRUE(Paths(base).count(onPath)) << "deleted without asking";
    KeepPng(app, "trekla_delete_confirm.png");
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return Paths(base).count(onPath) == 0; }, 20000)) << app.Output();
    EXPECT_TRUE(WaitFor([&] { return Links(base, (U16)(NAV_TREKLA_ID_BASE + onPath)) == 0; }, 20000));
    app.Stop();
  }
}
