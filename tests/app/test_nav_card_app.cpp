// A card of navigation data through the whole program: a "PELVAR" folder
// written by another unit (its root group named in another language, its
// tracks linked with that unit's id) put into the first card slot is
// offered; "Yes" loads it and shows the counts, the flash store keeps what
// was loaded across a restart, the card left in the slot is not offered at
// power-on, and put in again it loads nothing new.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_card.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

void Put(std::vector<U8>& out, U8 type, U16 index, const void* rec, U32 size, U16 u16Size) {
  std::vector<U8> r(NAV_CARD_HEADER_SIZE + size);
  NAV_DATA_STRUCTURE_HEADER h{type, (U8)(type == NAV_CARD_TREKLA ? 1 : 3), u16Size, index, 0};
  T_NAV_DATA_vEncodeCardHeader(&h, r.data());
  T_NAV_DATA_vEncodeCardRecord(type, rec, r.data() + NAV_CARD_HEADER_SIZE);
  out.insert(out.end(), r.begin(), r.end());
}

void WriteFile(const std::string& path, const std::vector<U8>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// Three waypoints, a route over two of them and two tracks, all linked in
// the root group "Kotisatama" of a unit whose id is 0x0340.
void WriteCard(const std::string& folder) {
  fs::create_directories(folder);
  std::vector<U8> vwr;
  const char* names[] = {"LAITURI", "KARI", "SAARI"};
  for (int i = 0; i < 3; i++) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u8Icon = (U8)(i + 2);
    w.u32DateTime = 1213400000 + (U32)i;
    w.pt = POINT{2667000 + 500 * i, 8448000 - 300 * i};
    std::strncpy(w.sName, names[i], sizeof w.sName - 1);
    Put(vwr, NAV_CARD_WAYPOINT, (U16)(i + 1), &w, WAYPOINT_RECORD_SIZE, NAV_CARD_WAYPOINT_SIZE);
  }
  GROUP_HEADER root{};
  root.u8Status = WPT_STATUS_GROUP_HEADER;
  root.u16ParentIndex = 0xFFFF;
  root.u16FirstBodyIndex = 0xC005;
  std::strcpy(root.sName, "Kotisatama");
  Put(vwr, NAV_CARD_WAYPOINT, 4, &root, WAYPOINT_RECORD_SIZE, NAV_CARD_WAYPOINT_SIZE);
  GROUP_BODY body{};
  body.u8Status = WPT_STATUS_GROUP_BODY;
  body.u16NextIndex = 0xFFFF;
  const U16 items[12] = {1, 2, 3, 0x8800, 0x8340, 0x8341, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::memcpy(body.u16Item, items, sizeof items);
  Put(vwr, NAV_CARD_WAYPOINT, 5, &body, WAYPOINT_RECORD_SIZE, NAV_CARD_WAYPOINT_SIZE);
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = 1213400100;
  std::strcpy(r.sName, "REITTI");
  r.anWaypoint[0] = 1;
  r.anWaypoint[1] = 3;
  Put(vwr, NAV_CARD_ROUTE, 0, &r, ROUTE_RECORD_SIZE, NAV_CARD_ROUTE_SIZE);
  WriteFile(folder + "/DATA.VWR", vwr);
  for (int t = 0; t < 2; t++) {
    std::unique_ptr<TRACK> track(new TRACK());
    TRACK_HEADER& h = track->sHeader;
    h.u16Count = 20;
    h.u32DateTime = 1213400200 + (U32)t;
    h.ptFirst = POINT{2667000, 8448000 + 1000 * t};
    for (int i = 0; i < 19; i++) track->aDelta[i] = {(S16)(40 + t), (S16)(-30), (U16)(150 + i)};
    h.ptLast = POINT{h.ptFirst.x + 19 * (40 + t), h.ptFirst.y - 19 * 30};
    h.ptLowerLeft = POINT{h.ptFirst.x, h.ptLast.y};
    h.ptUpperRight = POINT{h.ptLast.x, h.ptFirst.y};
    std::snprintf(h.sName, sizeof h.sName, "JALKI %d", t + 1);
    std::vector<U8> vt;
    Put(vt, NAV_CARD_TRACK, (U16)t, track.get(), TRACK_RECORD_SIZE, 0);
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.VT", t);
    WriteFile(folder + name, vt);
  }
}

bool Shown(AppProcess& app, const char* text, const FONT_DEF* font = std_11x14_font_def_ptr) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font);
}

// Waits for the offer, answers yes (RIGHT) and waits for the result note.
void AnswerYes(AppProcess& app, const std::string& note) {
  // the question box draws its text in the 16x17 font
  const bool bAsked = WaitFor([&] { return Shown(app, "Upload Nav Data from SD card?", std_16x17_font_def_ptr); }, 60000);
  KeepPng(app, "nav_card_question.png");
  ASSERT_TRUE(bAsked) << app.Output();
  // RIGHT answers yes; a tap a loaded unit did not take is made again, as a
  // person would, while the question stays up
  const bool bTaken = WaitFor(
      [&] {
        if (!app.Tap(APP_KEY_RIGHT)) return false;
        return Logged(app, "NAVCARD: importing", 3000);
      },
      30000);
  ASSERT_TRUE(bTaken) << app.Output();
  ASSERT_TRUE(Logged(app, "NAVCARD: " + note, 60000)) << app.Output();
}

int Files(const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) n += e.is_regular_file();
  return n;
}

}  // namespace

TEST(NavCardApp, ACardOfAnotherUnitIsOfferedLoadedAndKept) {
  const std::string base = pelvar_test_base();
  const std::string navCard = base + "/navcard";
  WriteCard(navCard + "/PELVAR");
  const std::string loaded = "Loaded 2 tracks, 3 waypoints and 1 routes.";
  cardslot::Card card;
  card.folder = navCard;
  // The card comes while the unit runs (the start put an empty one in).
  const auto putIn = [&](AppProcess& app) {
    ASSERT_TRUE(cardslot::Remove(app.board, 0, nullptr));
    ASSERT_TRUE(Logged(app, "card 0: removed", 30000)) << app.Output();
    ASSERT_TRUE(cardslot::Insert(app.board, 0, card, nullptr));
  };
  int nWaypointFiles = 0;
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    putIn(app);
    AnswerYes(app, loaded);
    ASSERT_TRUE(WaitFor([&] { return Shown(app, "Loaded 2 tracks, 3 waypoints and 1 routes."); }, 20000))
        << app.Output();
    KeepPng(app, "nav_card_loaded.png");
    EXPECT_EQ(app.Stop(), 2) << app.Output();
  }
  nWaypointFiles = (int)AppWaypointFiles(base).size();
  EXPECT_EQ(nWaypointFiles, 3);
  EXPECT_EQ(Files(base + "/tracks"), 2);
  EXPECT_EQ(Files(base + "/routes"), 1);
  {
    fs::remove(base + "/out.log");
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    // In the slot at power-on: found, not offered.
    ASSERT_TRUE(Logged(app, "card 0: writable", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "register Chart/FK view", 120000)) << app.Output();
    // Offers wait 5 s into the run; none comes for this card.
    EXPECT_FALSE(Logged(app, "NAVCARD: card 0 holds navigation data", 10000)) << app.Output();
    putIn(app);
    ASSERT_TRUE(Logged(app, "NAVCARD: card 0 holds navigation data", 60000)) << app.Output();
    AnswerYes(app, "No new nav data found.");
    EXPECT_EQ(app.Stop(), 2) << app.Output();
  }
  EXPECT_EQ((int)AppWaypointFiles(base).size(), 3);
  EXPECT_EQ(Files(base + "/tracks"), 2);
  EXPECT_EQ(Files(base + "/routes"), 1);
}
