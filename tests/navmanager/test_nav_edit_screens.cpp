// The screens of the navigation edit frame: the point pickers (waypoints,
// lake list, points), the AIS CPA limits and target list, and the track
// appearance screens. Keys go in through the frame's dispatch as the
// navigation task hands them over; answers of "Save Changes?" are the
// screens' own yes and no actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ais/ais.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_cache.h"
#include "chart/t_chart.h"
#include "chart/t_chart_image.h"
#include "chartkit/gr_context.h"
#include "common/ui_text.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "graphics/g_fonts.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "lakegen/lakegen_card.h"
#include "nav/t_nav.h"
#include "nav/t_nav_ais.h"
#include "nav/t_nav_conf.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_ais.h"
#include "navmanager/t_nav_edit_pick.h"
#include "navmanager/t_nav_edit_track.h"
#include "navmanager/nav_items_fixture.h"
#include "nav/t_nmea_ais.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "system/h_database.h"

namespace {

// ---- Keys and what they leave ----------------------------------------------------------------

MSG_KEY_CHANGE EsKey(U32 key, CURSOR_POSITION c = CURSOR_UP, U32 count = 1) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.count = count;
  k.cursor = c;
  return k;
}

// Presses keys named by letters: N E S W (cursor, first event), n s
// (cursor repeats), X (EXIT). Returns the tones of each, separated by
// spaces ("G", "B", "" for none).
std::string EsPress(const std::string& keys) {
  std::string tones;
  for (char ch : keys) {
    MSG_KEY_CHANGE k{};
    switch (ch) {
      case 'N': k = EsKey(KEY_MASK_CURSOR, CURSOR_NORTH); break;
      case 'E': k = EsKey(KEY_MASK_CURSOR, CURSOR_EAST); break;
      case 'S': k = EsKey(KEY_MASK_CURSOR, CURSOR_SOUTH); break;
      case 'W': k = EsKey(KEY_MASK_CURSOR, CURSOR_WEST); break;
      case 'n': k = EsKey(KEY_MASK_CURSOR, CURSOR_NORTH, 2); break;
      case 's': k = EsKey(KEY_MASK_CURSOR, CURSOR_SOUTH, 2); break;
      case 'X': k = EsKey(KEY_MASK_EXIT); break;
      default: continue;
    }
    T_NAV_EDIT_bHandleKeys(&k);
    if (!tones.empty()) tones += ' ';
    tones += pelvar_test_clicks();
  }
  return tones;
}

// Stack that held other values: what a function's locals find when it
// leaves them unset.
[[gnu::noinline]] void EsDirtyStack() {
  volatile unsigned char junk[32768];
  for (size_t i = 0; i < sizeof junk; i++) junk[i] = (unsigned char)(0xA5 ^ i);
}

void EsDrain() {
  for (MBOX m : {M_KEYB, M_VIEW}) pelvar_test_drain(m, [](GENERIC_MESSAGE*) { return std::string(); });
}

void EsMailboxes() {
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
}

U32 EsU32(const char (&id)[5], U32 absent = 0xDEADBEEF) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) ? v : absent;
}
float EsFloat(const char (&id)[5]) {
  float f = -1.0f;
  return H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr) ? f : -1.0f;
}

// An 800 x 600 screen and the box of what was drawn on it.
class EsCanvas {
 public:
  EsCanvas() : m_buf(800 * 600 / 2, 0x5A5A5A5Au) { m_bmp = G_BUFFERS_pCreateBitmap(800, 600, &m_header, m_buf.data()); }
  BITMAP* bmp() { return m_bmp; }
  COLOR at(int x, int y) const { return G_PIXEL_colorGetLogicalPixel(m_bmp, x, y); }
  std::vector<int> drawn() const {
    int l = 800, b = 600, r = -1, t = -1;
    for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++)
        if (at(x, y) != 0x5A5A) l = std::min(l, x), b = std::min(b, y), r = std::max(r, x), t = std::max(t, y);
    return {l, b, r, t};
  }

 private:
  std::vector<U32> m_buf;
  BITMAP m_header{};
  BITMAP* m_bmp = nullptr;
};

class EditScreens : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    EsMailboxes();
    T_NAV_EDIT_vResetState();
    T_NAV_CONF_vReset(P_NORMAL);
    EsDrain();
    pelvar_test_clicks();
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    T_NAV_CONF_vReset(P_NORMAL);
    EsDrain();
    PelvarDatabaseTest::TearDown();
  }
};

}  // namespace

// ---- CPA limits -------------------------------------------------------------------------------

// The texts of the limits: zero-filled to their width, and bounded: 100
// nautical miles or more shows 99.99NM, 100 minutes or more 99:59, so the
// texts never outgrow their 8 and 6 bytes.
TEST(AisLimitsTexts, ZeroFilledAndBounded) {
  const struct {
    float f;
    const char* cpa;
  } cpas[] = {{0.5f, "00.50NM"}, {1.5f, "01.50NM"}, {12.25f, "12.25NM"}, {99.99f, "99.99NM"}, {100.0f, "99.99NM"},
              {4321.0f, "99.99NM"}, {-2.0f, "00.00NM"}, {NAN, "00.00NM"}, {INFINITY, "00.00NM"}};
  for (const auto& c : cpas) {
    char s[8];
    std::memset(s, 'x', sizeof s);
    T_NAV_EDIT_vAisCpaText(c.f, s);
    EXPECT_STREQ(s, c.cpa) << c.f;
  }
  const struct {
    U32 n;
    const char* tcpa;
  } tcpas[] = {{0, "00:00"}, {90, "01:30"}, {307, "05:07"}, {5999, "99:59"}, {6000, "99:59"}, {0xFFFFFFFFu, "99:59"}};
  for (const auto& c : tcpas) {
    char s[6];
    std::memset(s, 'x', sizeof s);
    T_NAV_EDIT_vAisTcpaText(c.n, s);
    EXPECT_STREQ(s, c.tcpa) << c.n;
  }
}

// Editing the limits digit by digit: the digits wrap 0-9 (the tens of
// seconds too), moving past a value's ends leaves it, and the yes answer
// writes only the value whose text changed (the other item, changed behind
// the screen's back meanwhile, keeps that change).
TEST_F(EditScreens, AisLimitsEditDigitsAndSaveOnlyChanges) {
  const struct Case {
    const char* what;
    float fCPA;
    U32 nTCPA;
    const char* keys;
    const char* cpa;
    const char* tcpa;
    AIS_EDIT_STATE state;
    float savedCPA;  // -1: not written
    U32 savedTCPA;   // 777: not written
  } cases[] = {
      {"the CPA tens up", 1.5f, 90, "EN", "11.50NM", "01:30", AIS_EDIT_CPA_VALUE, 11.5f, 777},
      {"the CPA tens up from 9 wraps to 0", 95.0f, 90, "EN", "05.00NM", "01:30", AIS_EDIT_CPA_VALUE, 5.0f, 777},
      {"the hundredths down from 0 wraps to 9", 1.5f, 90, "EEEES", "01.59NM", "01:30", AIS_EDIT_CPA_VALUE, 1.59f,
       777},
      {"past the CPA's last digit: the TCPA row", 1.5f, 90, "EEEEE", "01.50NM", "01:30", AIS_EDIT_TCPA, -1.0f, 777},
      {"W at the first digit: the CPA row", 1.5f, 90, "EW", "01.50NM", "01:30", AIS_EDIT_CPA, -1.0f, 777},
      {"the seconds' tens step on past 5", 1.5f, 307, "SEEENNNNNNNNN", "01.50NM", "05:97", AIS_EDIT_TCPA_VALUE, -1.0f,
       5 * 60 + 97},
      {"past the TCPA's last digit: Save", 1.5f, 90, "SEEEEE", "01.50NM", "01:30", AIS_EDIT_SAVE, -1.0f, 777},
      {"minutes tens down from 0", 1.5f, 90, "SES", "01.50NM", "91:30", AIS_EDIT_TCPA_VALUE, -1.0f, 91 * 60 + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_bUpdateValueFloat(FCID("SCPA"), c.fCPA, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("STCP"), c.nTCPA, P_NORMAL);
    T_NAV_EDIT_vAisLimitsSetUp();
    ASSERT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_AIS_CPA_LIMIT);
    H_DATABASE_bUpdateValueFloat(FCID("SCPA"), -1.0f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("STCP"), 777, P_NORMAL);
    EsPress(c.keys);
    const AIS_EDIT_RECORD r = T_NAV_EDIT_AisLimitsRecord();
    EXPECT_STREQ(r.sCPA, c.cpa);
    EXPECT_STREQ(r.sTCPA, c.tcpa);
    EXPECT_EQ(r.eState, c.state);
    T_NAV_vAisLimitsSave();
    EXPECT_NEAR(EsFloat("SCPA"), c.savedCPA, 1e-4);
    EXPECT_EQ(EsU32("STCP"), c.savedTCPA);
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    EsDrain();
    pelvar_test_clicks();
  }
}

// "SCPA" 1.5 and "STCP" 90 open as 01.50NM and 01:30 on the CPA row; the
// moves between the rows, the refusals and the questions; EXIT closes at
// once without a change, asks after one; E on Save always asks, and its
// yes answer with nothing changed writes nothing.
TEST_F(EditScreens, AisLimitsRowsExitAndSave) {
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 1.5f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 90, P_NORMAL);
  T_NAV_EDIT_vAisLimitsSetUp();
  AIS_EDIT_RECORD r = T_NAV_EDIT_AisLimitsRecord();
  EXPECT_STREQ(r.sCPA, "01.50NM");
  EXPECT_STREQ(r.sTCPA, "01:30");
  EXPECT_EQ(r.eState, AIS_EDIT_CPA);
  EXPECT_EQ(EsPress("NWSSS"), "G G G G B") << "N and W on CPA click; S on Save is refused";
  EXPECT_EQ(T_NAV_EDIT_AisLimitsRecord().eState, AIS_EDIT_SAVE);
  EXPECT_EQ(EsPress("E"), "G");
  EXPECT_NE(T_NAV_CONF_pcShownStatement(), nullptr) << "Save Changes? even with nothing changed";
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_AIS_CPA_LIMIT) << "open while the question waits";
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 777, P_NORMAL);
  T_NAV_CONF_vReset(P_NORMAL);
  T_NAV_vAisLimitsSave();
  EXPECT_EQ(EsU32("STCP"), 777u) << "nothing written";
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);

  T_NAV_EDIT_vAisLimitsSetUp();
  EXPECT_EQ(EsPress("X"), "G");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE) << "EXIT without a change closes";
  EXPECT_EQ(T_NAV_CONF_pcShownStatement(), nullptr);

  T_NAV_EDIT_vAisLimitsSetUp();
  EsPress("ENX");
  EXPECT_EQ(T_NAV_EDIT_AisLimitsRecord().eState, AIS_EDIT_CPA) << "EXIT from a value goes back to its row";
  EXPECT_EQ(T_NAV_CONF_pcShownStatement(), nullptr);
  EsPress("X");
  EXPECT_NE(T_NAV_CONF_pcShownStatement(), nullptr) << "EXIT after a change asks";
  T_NAV_CONF_vReset(P_NORMAL);
  T_NAV_vAisLimitsCancel();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_NEAR(EsFloat("SCPA"), 1.5f, 1e-6) << "the no answer writes nothing";
}

// The limits panel and its rows stay inside (209, 216) 382 x 198 and the
// title box.
TEST_F(EditScreens, AisLimitsDrawsItsPanel) {
  T_NAV_EDIT_vAisLimitsSetUp();
  EsPress("E");
  EsCanvas cv;
  T_NAV_EDIT_vRender(cv.bmp(), nullptr);
  EXPECT_EQ(cv.drawn(), (std::vector<int>{208, 216, 591, 459}));
  EXPECT_EQ(cv.at(209, 300), gCOLOR_pcolColorTable[128]);
  EXPECT_EQ(cv.at(350, 359), gCOLOR_pcolColorTable[128]) << "the focused CPA value filled";
  EXPECT_EQ(cv.at(350, 303), gCOLOR_pcolColorTable[129]) << "the TCPA value not";
  EXPECT_EQ(cv.at(348, 303), gCOLOR_pcolColorTable[130]) << "its outline";
}

// ---- AIS target list ----------------------------------------------------------------------

namespace {

ais_DeviceInfo EsVessel(U32 mmsi, const char* name, U32 when = 5000) {
  ais_DeviceInfo t{};
  t.aisInfo.MMSI = mmsi;
  std::snprintf(t.aisInfo.Name, sizeof t.aisInfo.Name, "%s", name);
  t.aisInfo.validityFlag[NAME_FLAG_INDEX] = name[0] != '\0';
  t.aisInfo.Latitude = 45.01;
  t.aisInfo.Longitude = -80.02;
  t.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
  t.aisInfo.Sog = 7.25;
  t.aisInfo.validityFlag[SOG_FLAG_INDEX] = TRUE;
  t.ReceiveLastTime = when;
  return t;
}

class AisList : public EditScreens {
 protected:
  void SetUp() override {
    EditScreens::SetUp();
    T_NMEA_vAisClear();
    H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 5000, P_NORMAL);
  }
  void TearDown() override {
    T_NMEA_vAisClear();
    EditScreens::TearDown();
  }
  static void Add(const std::vector<U32>& mmsis) {
    for (U32 m : mmsis) {
      const ais_DeviceInfo t = EsVessel(m, "");
      ASSERT_TRUE(T_NMEA_bAisAddTarget(&t));
    }
  }
  // Drops the vessel as the NMEA task's time-out does.
  static void Drop(U32 mmsi) {
    L_MUTEX_Hold ais(RES_AIS_DATA);
    const S32 i = T_NMEA_s32GetAisIndex(mmsi);
    ais_DeviceInfo* p = nullptr;
    ASSERT_TRUE(T_NMEA_bScanAisPoints(i, &p));
    p->ReceiveLastTime = 0;
    ASSERT_TRUE(T_NMEA_bAisCheckTimeout(p, i));
  }
  static void Draw() {
    EsCanvas cv;
    T_NAV_vAisRenderTargetList(cv.bmp(), nullptr);
  }
};

}  // namespace

// The list opens only with "SAIS" on and a target; it starts on the first.
TEST_F(AisList, OpensOnlyWithAisOnAndATarget) {
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, P_NORMAL);
  Add({366000001});
  EXPECT_FALSE(T_NAV_vAisTargetListSetup());
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);
  T_NMEA_vAisClear();
  EXPECT_FALSE(T_NAV_vAisTargetListSetup()) << "no target";
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  Add({366000002, 366000001});
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_AIS_LIST);
  const AIS_LIST_RECORD r = T_NAV_EDIT_AisListRecord();
  EXPECT_EQ(r.nSelIndex, 0);
  EXPECT_EQ(r.nMMSI, 366000001u);
}

// N and S stop at the ends with the refusal tone; the first row shown
// follows the focus past nine rows; W is refused; every other key too.
TEST_F(AisList, MovesStopAtTheEndsAndScroll) {
  std::vector<U32> m;
  for (U32 i = 0; i < 12; i++) m.push_back(211000000 + i);
  Add(m);
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  EXPECT_EQ(EsPress("NW"), "B B");
  EXPECT_EQ(EsPress("SSSSSSSS"), "G G G G G G G G");
  EXPECT_EQ(T_NAV_EDIT_AisListRecord().nStartIndex, 0) << "row 8 is the ninth row shown";
  EsPress("SSS");
  AIS_LIST_RECORD r = T_NAV_EDIT_AisListRecord();
  EXPECT_EQ(r.nSelIndex, 11);
  EXPECT_EQ(r.nStartIndex, 3);
  EXPECT_EQ(r.nMMSI, 211000011u);
  EXPECT_EQ(EsPress("S"), "B");
  EXPECT_EQ(T_NAV_EDIT_AisListRecord().nSelIndex, 11);
  EsPress("NNNNNNNNNN");
  r = T_NAV_EDIT_AisListRecord();
  EXPECT_EQ(r.nSelIndex, 1);
  EXPECT_EQ(r.nStartIndex, 1);
  const MSG_KEY_CHANGE zoom = EsKey(KEY_MASK_ZOOM_IN);
  EXPECT_TRUE(T_NAV_EDIT_bHandleKeys(&zoom));
  EXPECT_EQ(pelvar_test_clicks(), "B");
}

// Targets dropped by the time-out and targets reordering while the list is
// open: the focus stays with its vessel, moves to the next one when its
// vessel goes, to the new last one when the last goes, and keeps row 0
// when the first goes.
TEST_F(AisList, TheFocusFollowsItsVessel) {
  const U32 A = 211000001, B = 211000002, C = 211000003, D = 211000004;
  const struct Case {
    const char* what;
    int focus;      // S presses from the first row
    U32 drop;       // 0: none
    U32 add;        // a vessel arriving (0: none)
    S32 sel;        // focused row after the next drawing
    U32 mmsi;       // the vessel focused (0: none followed)
  } cases[] = {
      {"the focused first vessel goes", 0, A, 0, 0, 0},
      {"the focused middle vessel goes", 1, B, 0, 1, C},
      {"the focused last vessel goes", 3, D, 0, 2, C},
      {"another vessel goes before the focus", 2, A, 0, 1, C},
      {"a vessel arrives before the focus", 1, 0, 211000000, 2, B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NMEA_vAisClear();
    Add({A, B, C, D});
    ASSERT_TRUE(T_NAV_vAisTargetListSetup());
    for (int i = 0; i < c.focus; i++) EsPress("S");
    if (c.drop != 0) Drop(c.drop);
    if (c.add != 0) Add({c.add});
    Draw();
    const AIS_LIST_RECORD r = T_NAV_EDIT_AisListRecord();
    EXPECT_EQ(r.nSelIndex, c.sel);
    EXPECT_EQ(r.nMMSI, c.mmsi);
    T_NAV_EDIT_vResetState();
  }
}

// E closes the list and puts the cursor on the focused vessel: the cursor
// active, its place in chart metres and degrees, the boat's heading ("IHDC"
// over "IHDG"). Without a heading, or a vessel without a position, only
// the refusal tone.
TEST_F(AisList, SelectPutsTheCursorOnTheVessel) {
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5000000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -8000000, P_NORMAL);
  Add({366000001});
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  EXPECT_EQ(EsPress("E"), "GB") << "no heading: refused after the key's click";
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(EsU32("ICLT"), 0xDEADBEEFu) << "nothing written";

  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 1.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IHDC"), 2.0f, P_NORMAL);
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  EXPECT_EQ(EsPress("E"), "G");
  BOOLEAN bActive = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr));
  EXPECT_TRUE(bActive);
  S32 lat = 0, lon = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLT"), &lat, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &lon, nullptr, nullptr));
  POSITION at{};
  const POINT mm{lon, lat};
  nv_MeterToDegr(&mm, &at);
  EXPECT_NEAR(at.lat, 45.01, 1e-5);
  EXPECT_NEAR(at.lon, -80.02, 1e-5);
  EXPECT_NEAR(EsFloat("ICHD"), 2.0f, 1e-6);
  EXPECT_NEAR(EsFloat("ICTD"), 45.01f, 1e-4);
  EXPECT_NEAR(EsFloat("ICND"), -80.02f, 1e-4);

  ais_DeviceInfo nowhere = EsVessel(366000001, "");
  nowhere.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = FALSE;
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), 1, P_NORMAL);
  T_NAV_vCursorToAisPoint(&nowhere);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_EQ(EsU32("ICLT"), 1u);
}

// The list draws nine rows at most over the width of the screen, the
// focused row filled, the more tab when rows lie beyond.
TEST_F(AisList, DrawsItsRows) {
  std::vector<U32> m;
  for (U32 i = 0; i < 11; i++) m.push_back(211000000 + i);
  Add(m);
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  EsCanvas cv;
  T_NAV_vAisRenderTargetList(cv.bmp(), nullptr);
  const std::vector<int> d = cv.drawn();
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 103) << "the more tab hangs one pixel below the panel";
  EXPECT_EQ(d[2], 799);
  EXPECT_EQ(d[3], 598);
  // The first row's name cell is filled in 128, the second's not.
  const int yRow = 598 - 24 - 41;
  EXPECT_EQ(cv.at(60, yRow - 18), gCOLOR_pcolColorTable[128]);
  EXPECT_EQ(cv.at(60, yRow - 51 - 18), gCOLOR_pcolColorTable[129]);
}

// ---- Pickers ------------------------------------------------------------------------------

namespace {

class Pickers : public NavItems {
 protected:
  void SetUp() override {
    NavItems::SetUp();
    EsMailboxes();
    T_NAV_EDIT_vResetState();
    T_NAV_CONF_vReset(P_NORMAL);
    EsDrain();
    pelvar_test_clicks();
    s_picked.clear();
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    T_NAV_CONF_vReset(P_NORMAL);
    EsDrain();
    NavItems::TearDown();
  }
  void Waypoints(int n) {
    for (int i = 0; i < n; i++) {
      char name[16];
      std::snprintf(name, sizeof name, "WP%02d", i);
      Wpt(name, i + 1, 0, 100 + i, NAV_NO_ITEM);
    }
  }
  static inline std::vector<std::string> s_picked;
  static void PickedWaypoint(U16 id) {
    s_picked.push_back("wpt " + std::to_string(id) + (T_NAV_EDIT_eState() == NAV_EDIT_NONE ? " closed" : " open"));
  }
  static void PickedPoint(ST_POINT_TYPE_INDEX* p) {
    s_picked.push_back("point " + std::to_string(p->nIndex) +
                       (T_NAV_EDIT_eState() == NAV_EDIT_NONE ? " closed" : " open"));
  }
};

LANG_TEXT kEsTitle = nullptr;

}  // namespace

// The waypoint picker's order: "SNWS" above 3 read as 3, an unreadable one
// as 0; E and W step between name, time and distance ("SNWS" kept).
TEST_F(Pickers, WaypointPickerSortOrders) {
  Waypoints(3);
  const struct Case {
    U32 stored;  // 99: absent
    NAV_WPT_SORT_ORDER start;
    const char* key;
    const char* tone;
    NAV_WPT_SORT_ORDER after;
  } cases[] = {
      {99, NAV_WPT_SORT_BY_NAME, "E", "G", NAV_WPT_SORT_BY_TIME},
      {0, NAV_WPT_SORT_BY_NAME, "W", "B", NAV_WPT_SORT_BY_NAME},
      {1, NAV_WPT_SORT_BY_TIME, "E", "G", NAV_WPT_SORT_BY_DISTANCE},
      {1, NAV_WPT_SORT_BY_TIME, "W", "G", NAV_WPT_SORT_BY_NAME},
      {2, NAV_WPT_SORT_BY_DISTANCE, "E", "B", NAV_WPT_SORT_BY_DISTANCE},
      {2, NAV_WPT_SORT_BY_DISTANCE, "W", "G", NAV_WPT_SORT_BY_TIME},
      {5, NAV_WPT_SORT_BY_WAYPOINTS, "E", "G", NAV_WPT_SORT_BY_TIME},
      {3, NAV_WPT_SORT_BY_WAYPOINTS, "W", "G", NAV_WPT_SORT_BY_TIME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SNWS " << c.stored << " key " << c.key);
    if (c.stored == 99)
      H_DATABASE_vDeleteEntry(FCID("SNWS"));
    else
      H_DATABASE_bUpdateValueU32(FCID("SNWS"), c.stored, P_NORMAL);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(PickedWaypoint, nullptr, &kEsTitle, TRUE));
    EXPECT_EQ(T_NAV_EDIT_PickView(FALSE).eSortBy, c.start);
    EXPECT_EQ(EsPress(c.key), c.tone);
    EXPECT_EQ(T_NAV_EDIT_PickView(FALSE).eSortBy, c.after);
    if (std::string(c.tone) == "G") {
      EXPECT_EQ(EsU32("SNWS"), (U32)c.after);
    }
    EXPECT_EQ(T_NAV_EDIT_PickView(FALSE).nCount, 3u);
    T_NAV_EDIT_vResetState();
  }
  // Sorted by time the newest comes first.
  H_DATABASE_bUpdateValueU32(FCID("SNWS"), 1, P_NORMAL);
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(PickedWaypoint, nullptr, &kEsTitle, TRUE));
  EXPECT_STREQ(T_NAV_pGetWaypoint(T_NAV_EDIT_u16PickEntry(0))->sName, "WP02");
}

// No waypoints: nothing opens.
TEST_F(Pickers, EmptyWaypointListOpensNothing) {
  EXPECT_FALSE(T_NAV_EDIT_bSelectWaypointSetup(PickedWaypoint, nullptr, &kEsTitle, TRUE));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(pelvar_test_clicks(), "");
}

// The waypoint picker stops at both ends; the list scrolls past nine rows;
// a held key clicks once; W on an entry is refused; E runs the action after
// the screen closed.
TEST_F(Pickers, WaypointPickerMovesAndPicks) {
  Waypoints(12);
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(PickedWaypoint, nullptr, &kEsTitle, TRUE));
  EXPECT_EQ(EsPress("N"), "B") << "no wrap above Sort By";
  EXPECT_EQ(EsPress("Sssssssss"), "G        ") << "one click for a held key";
  NAV_PICK_VIEW v = T_NAV_EDIT_PickView(FALSE);
  EXPECT_EQ(v.nPosition, 8);
  EXPECT_EQ(v.nTop, 0);
  EXPECT_EQ(EsPress("SSS"), "G G G");
  v = T_NAV_EDIT_PickView(FALSE);
  EXPECT_EQ(v.nPosition, 11);
  EXPECT_EQ(v.nTop, 3);
  EXPECT_EQ(EsPress("S"), "B") << "no wrap below the last";
  EXPECT_EQ(EsPress("W"), "B");
  for (int i = 0; i < 12; i++) EsPress("N");
  v = T_NAV_EDIT_PickView(FALSE);
  EXPECT_EQ(v.nPosition, -1);
  EXPECT_EQ(v.nTop, -1) << "Sort By scrolled back into view";
  EsPress("SS");
  const U16 id = T_NAV_EDIT_u16PickEntry(1);
  EXPECT_EQ(EsPress("E"), "");
  EXPECT_EQ(s_picked, std::vector<std::string>{"wpt " + std::to_string(id) + " closed"});
}

// With a confirmation the E key only asks; the yes answer then closes and
// picks.
TEST_F(Pickers, ConfirmationAsksBeforePicking) {
  Waypoints(2);
  const char* const question[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Go there?");
  LANG_TEXT confirm = question;
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(PickedWaypoint, &confirm, &kEsTitle, TRUE));
  EXPECT_EQ(EsPress("SE"), "G G");
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), "Go there?");
  EXPECT_TRUE(s_picked.empty());
  T_NAV_CONF_vReset(P_NORMAL);
  T_NAV_vSWSelect();
  EXPECT_EQ(s_picked.size(), 1u);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
}

// The point picker: "SNWS" 6 without the trolling motor opens sorted by
// routes (the highest order then), E there is refused; the motor connected
// offers Treklas. The Sort By row stays focused while the order changes,
// and it opens even with nothing to list (FALSE).
TEST_F(Pickers, PointPickerOrders) {
  const struct Case {
    BOOLEAN glidra;
    U32 stored;
    NAV_WPT_SORT_ORDER start;
    const char* keys;
    const char* tones;
    NAV_WPT_SORT_ORDER after;
  } cases[] = {
      {FALSE, 6, NAV_WPT_SORT_BY_ROUTES, "E", "B", NAV_WPT_SORT_BY_ROUTES},
      {FALSE, 4, NAV_WPT_SORT_BY_PINHOLDS, "EE", "G B", NAV_WPT_SORT_BY_ROUTES},
      {TRUE, 5, NAV_WPT_SORT_BY_ROUTES, "EE", "G B", NAV_WPT_SORT_BY_TREKLAS},
      {TRUE, 1, NAV_WPT_SORT_BY_TIME, "WW", "G B", NAV_WPT_SORT_BY_NAME},
      {FALSE, 0, NAV_WPT_SORT_BY_NAME, "N", "B", NAV_WPT_SORT_BY_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "motor " << (int)c.glidra << " SNWS " << c.stored << " keys " << c.keys);
    H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), c.glidra, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNWS"), c.stored, P_NORMAL);
    EXPECT_FALSE(T_NAV_EDIT_bSelectTWRPointSetup(PickedPoint, nullptr, &kEsTitle, TRUE, FALSE)) << "empty";
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_TWR_POINT) << "open all the same";
    EXPECT_EQ(T_NAV_EDIT_PickView(TRUE).eSortBy, c.start);
    EXPECT_EQ(EsPress(c.keys), c.tones);
    const NAV_PICK_VIEW v = T_NAV_EDIT_PickView(TRUE);
    EXPECT_EQ(v.eSortBy, c.after);
    EXPECT_EQ(v.nPosition, -1);
    EXPECT_EQ(EsPress("S"), "B") << "nothing below Sort By";
    T_NAV_EDIT_vResetState();
  }
}

// Choosing a point runs the action while the picker is still open, then
// the picker closes.
TEST_F(Pickers, PointPickerActsBeforeClosing) {
  Waypoints(2);
  H_DATABASE_bUpdateValueU32(FCID("SNWS"), 0, P_NORMAL);
  ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(PickedPoint, nullptr, &kEsTitle, TRUE, FALSE));
  EXPECT_EQ(T_NAV_EDIT_PickView(TRUE).nCount, 2u);
  EsPress("SSE");
  ASSERT_EQ(s_picked.size(), 1u);
  EXPECT_EQ(s_picked[0], "point " + std::to_string(T_NAV_EDIT_PickPoint(1).nIndex) + " open");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
}

// ---- Lake list ----------------------------------------------------------------------------

namespace {

struct EsFakeLake {
  const char* name;
  bool hiDef;
};
std::vector<EsFakeLake> s_esLakes;
std::vector<std::string> s_esLakeNames;  // for generated lists
S32 EsFakeCount() { return (S32)s_esLakes.size(); }
const char* EsFakeName(S32 n) { return n >= 0 && n < (S32)s_esLakes.size() ? s_esLakes[n].name : nullptr; }
BOOLEAN EsFakeHiDef(S32 n) { return n >= 0 && n < (S32)s_esLakes.size() && s_esLakes[n].hiDef ? TRUE : FALSE; }
const NAV_LAKE_SOURCE kEsFakeLakes = {EsFakeCount, EsFakeName, EsFakeHiDef};

std::vector<std::string> EsLakeGroup(NAV_LAKELIST_SORT_ORDER g) {
  std::vector<U16> out(NAV_PICK_LIST_MAX);
  const U32 n = T_NAV_EDIT_u32FilterLakes(&kEsFakeLakes, g, out.data());
  std::vector<std::string> names;
  for (U32 i = 0; i < n; i++) names.push_back(s_esLakes[out[i]].name);
  return names;
}

}  // namespace

// The letter groups take names by their first letter, upper or lower case;
// names beginning otherwise appear only in Hi-Def, and only when of that
// edition; Hi-Def takes the edition whatever the name; names sort with A-Z
// folded onto a-z; nameless lakes are left out.
TEST(LakeList, GroupsAndOrder) {
  s_esLakes = {{"bass lake", false}, {"Big Pond", true}, {"Amber", false}, {"", true},   {"9 Mile", true},
             {"Zebra", false},     {"mud", false},     {"Gull", true},    {"fox", false}, {"{brace", false},
             {nullptr, true},      {"Lower", false},   {"sand", true},    {"Sand", false}};
  using V = std::vector<std::string>;
  EXPECT_EQ(EsLakeGroup(NAV_LAKELIST_SORT_BY_A_F), (V{"Amber", "bass lake", "Big Pond", "fox"}));
  EXPECT_EQ(EsLakeGroup(NAV_LAKELIST_SORT_BY_G_L), (V{"Gull", "Lower"}));
  EXPECT_EQ(EsLakeGroup(NAV_LAKELIST_SORT_BY_M_R), (V{"mud"}));
  const V sz = EsLakeGroup(NAV_LAKELIST_SORT_BY_S_Z);
  ASSERT_EQ(sz.size(), 3u);
  EXPECT_EQ(sz[2], "Zebra");
  EXPECT_EQ(EsLakeGroup(NAV_LAKELIST_SORT_BY_HI_DEF), (V{"9 Mile", "Big Pond", "Gull", "sand"}));
  EXPECT_LT(T_NAV_EDIT_nStrcmpIgnoreCase("abc", "ABD"), 0);
  EXPECT_EQ(T_NAV_EDIT_nStrcmpIgnoreCase("Mill", "mILL"), 0);
  EXPECT_GT(T_NAV_EDIT_nStrcmpIgnoreCase("a\xC4", "AZ"), 0) << "bytes above 127 compare unsigned";
  EXPECT_GT(T_NAV_EDIT_nStrcmpIgnoreCase("Z", "["), 0) << "Z is folded to z, above the bracket";
}

// A lake chart listing more lakes for one group than the buffer holds: the
// list stops at 12,000.
TEST(LakeList, StopsAtTheBuffer) {
  s_esLakeNames.clear();
  for (int i = 0; i < 13000; i++) s_esLakeNames.push_back("Lake " + std::to_string(100000 + i));
  s_esLakes.clear();
  for (const std::string& n : s_esLakeNames) s_esLakes.push_back({n.c_str(), false});
  std::vector<U16> out(NAV_PICK_LIST_MAX);
  EXPECT_EQ(T_NAV_EDIT_u32FilterLakes(&kEsFakeLakes, NAV_LAKELIST_SORT_BY_G_L, out.data()), NAV_PICK_LIST_MAX);
  EXPECT_EQ(T_NAV_EDIT_u32FilterLakes(&kEsFakeLakes, NAV_LAKELIST_SORT_BY_A_F, out.data()), 0u);
  s_esLakes.clear();
}

namespace {

class LakePicker : public EditScreens {
 protected:
  void SetUp() override {
    EditScreens::SetUp();
    U_CHART_CACHE_vInit();
    T_CHART_vFreeAll();
    std::string error;
    ASSERT_TRUE(lakegen::WriteSet(DD_BOARD_sPath("/mnt/mmc1"), lakegen::Set{}, &error)) << error;
    U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, 1024, 768);
    ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(), 2);
  }
  void TearDown() override {
    U_CHART_GENERIC_vChartCardClose();
    std::error_code ec;
    std::filesystem::remove_all(DD_BOARD_sPath("/mnt/mmc1"), ec);
    EditScreens::TearDown();
  }
  static inline std::vector<U32> s_chosen;
  static void Chosen(U32 n) { s_chosen.push_back(n); }
};

}  // namespace

// The card lists "Lake Tarnwater" (high definition, code HD) and "Mill
// Pond": A - F is empty, so the list opens on G - L; the high-definition
// lake carries " (HD)" there and not in Hi-Def; N on Sort By and S on the
// last entry wrap; the chosen lake's index reaches the action.
TEST_F(LakePicker, OpensOnItsFirstLakesAndWraps) {
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(Chosen, nullptr, &kEsTitle));
  NAV_PICK_VIEW v = T_NAV_EDIT_PickView(FALSE);
  EXPECT_TRUE(v.bLakeListMode);
  EXPECT_EQ(v.eSortByLakeList, NAV_LAKELIST_SORT_BY_G_L);
  ASSERT_EQ(v.nCount, 1u);
  char row[64];
  T_NAV_EDIT_vLakeRowText(T_NAV_EDIT_u16PickEntry(0), FALSE, row);
  EXPECT_STREQ(row, "Lake Tarnwater (HD)");
  T_NAV_EDIT_vLakeRowText(T_NAV_EDIT_u16PickEntry(0), TRUE, row);
  EXPECT_STREQ(row, "Lake Tarnwater");
  T_NAV_EDIT_vLakeRowText(1, FALSE, row);
  EXPECT_STREQ(row, "Mill Pond") << "not of that edition";

  EXPECT_EQ(EsPress("N"), "G");
  v = T_NAV_EDIT_PickView(FALSE);
  EXPECT_EQ(v.nPosition, 0);
  EXPECT_EQ(v.nTop, -1) << "a short list keeps Sort By in view";
  EXPECT_EQ(EsPress("S"), "G");
  EXPECT_EQ(T_NAV_EDIT_PickView(FALSE).nPosition, -1);
  EXPECT_EQ(EsPress("EEE"), "G G G") << "M - R, S - Z (empty), Hi-Def";
  EXPECT_EQ(EsPress("E"), "B");
  v = T_NAV_EDIT_PickView(FALSE);
  EXPECT_EQ(v.eSortByLakeList, NAV_LAKELIST_SORT_BY_HI_DEF);
  EXPECT_EQ(v.nCount, 1u);
  EsPress("WWWW");
  EXPECT_EQ(EsPress("W"), "B");
  EXPECT_EQ(T_NAV_EDIT_PickView(FALSE).eSortByLakeList, NAV_LAKELIST_SORT_BY_A_F);
  EXPECT_EQ(T_NAV_EDIT_PickView(FALSE).nCount, 0u);
  EsPress("EE");
  EsPress("S");
  EsPress("E");
  EXPECT_EQ(s_chosen, std::vector<U32>{1}) << "Mill Pond, record 1";
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
}

// The cursor's place of a lake: its position in chart metres and its chart
// scale; an index the chart does not hold leaves both untouched.
TEST_F(LakePicker, CopyLakeListPoint) {
  POINT pt{-1, -1};
  S32 scale = -1;
  T_NAV_vCopyLakeListPoint(0, &pt, &scale);
  POSITION at{};
  nv_MeterToDegr(&pt, &at);
  EXPECT_NEAR(at.lat, lakegen::CENTRE_LAT, 1e-4);
  EXPECT_NEAR(at.lon, lakegen::CENTRE_LON, 1e-4);
  EXPECT_EQ(scale, 16);
  for (U32 bad : {2u, 7u, 0x80000000u, 0xFFFFFFFFu}) {
    POINT p{-1, -2};
    S32 s = -3;
    T_NAV_vCopyLakeListPoint(bad, &p, &s);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -2);
    EXPECT_EQ(s, -3);
  }
}

// ---- Track appearance ----------------------------------------------------------------------

namespace {

class TrackScreens : public EditScreens {
 protected:
  void SetUp() override {
    EditScreens::SetUp();
    H_DATABASE_bUpdateValueU32(FCID("SNDV"), 0xFFFFFFFFu, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNDS"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNRC"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNDC"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNCP"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNCC"), 7, P_NORMAL);
  }
};

}  // namespace

// The rows each key reaches on both screens: the Color row only for styles
// 1-3, the current screen's hidden track skipping to Save, and the tones.
TEST_F(TrackScreens, RowsFollowStyleAndVisibility) {
  const struct Case {
    const char* what;
    bool bDefaults;
    U32 style;
    bool visible;
    const char* keys;
    const char* tones;
    TRK_EDIT_STATE end;
  } cases[] = {
      {"defaults, style 0: no colour row", true, 0, true, "SS", "G G", TRK_EDIT_SAVE},
      {"defaults, style 2: colour row", true, 2, true, "SS", "G G", TRK_EDIT_COLOR},
      {"defaults: N on Visibility clicks, S on Save clicks", true, 2, true, "NSSSS", "G G G G G", TRK_EDIT_SAVE},
      {"current: N on Visibility is refused", false, 3, true, "N", "B", TRK_EDIT_VISIBILITY},
      {"current hidden: S to Save, N back", false, 3, false, "SN", "G G", TRK_EDIT_VISIBILITY},
      {"current hidden: S on Save refused", false, 3, false, "SS", "G B", TRK_EDIT_SAVE},
      {"style value E: to Color", true, 1, true, "SEE", "G G G", TRK_EDIT_COLOR},
      {"style down to 0 drops the colour row", true, 1, true, "SENE", "G G G G", TRK_EDIT_SAVE},
      {"style 0 refuses N, 3 refuses S", true, 0, true, "SEN", "G G B", TRK_EDIT_STYLE_VALUE},
      {"hide the current track, then E: Save", false, 3, true, "ENE", "G G G", TRK_EDIT_SAVE},
      {"visible refuses S, hidden refuses N", false, 3, true, "ESN", "G B G", TRK_EDIT_VISIBILITY_VALUE},
      {"from Save N goes to Color", true, 3, true, "SSSN", "G G G G", TRK_EDIT_COLOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bDefaults) {
      H_DATABASE_bUpdateValueU32(FCID("SNDS"), c.style, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SNDV"), c.visible ? 0xFFFFFFFFu : 0, P_NORMAL);
      T_NAV_EDIT_vTrackDefaultsSetup();
    } else {
      H_DATABASE_bUpdateValueU32(FCID("SNCP"), c.style, P_NORMAL);
      H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), c.visible ? TRUE : FALSE, P_NORMAL);
      T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    }
    EXPECT_EQ(EsPress(c.keys), c.tones);
    EXPECT_EQ(T_NAV_EDIT_TrackRecord().eState, c.end);
    T_NAV_EDIT_vResetState();
  }
}

// The defaults' colour: up from 15 turns the random colour on (setting 16,
// an actual colour 0-14, the rainbow drawn), a further step is refused,
// down returns to 15; saved: "SNRC" 16 and the actual colour in "SNDC";
// a visible default is stored as 0xFFFFFFFF.
TEST_F(TrackScreens, DefaultsRandomColourAndVisibleWord) {
  H_DATABASE_bUpdateValueU32(FCID("SNDS"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNRC"), 15, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNDC"), 15, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNDV"), 0, P_NORMAL);
  T_NAV_EDIT_vTrackDefaultsSetup();
  EXPECT_FALSE(T_NAV_EDIT_TrackRecord().bVisible);
  EXPECT_EQ(EsPress("ESWSSE"), "G G G G G G");  // visible, to Color's value
  ASSERT_EQ(T_NAV_EDIT_TrackRecord().eState, TRK_EDIT_COLOR_VALUE);
  EXPECT_EQ(EsPress("S"), "G");
  TRK_EDIT_RECORD t = T_NAV_EDIT_TrackRecord();
  EXPECT_EQ(t.u32ColorSetting, 16u);
  EXPECT_TRUE(t.bUseRandomColor);
  EXPECT_LT(t.u32ActualColor, 15u);
  EsCanvas cv;
  T_NAV_EDIT_vRender(cv.bmp(), nullptr);
  const int ySwatch = 237 - 5 + 5 + 8;
  EXPECT_EQ(cv.at(357, ySwatch), gCOLOR_pcolColorTable[163]);
  EXPECT_EQ(cv.at(357 + 14 * 14, ySwatch), gCOLOR_pcolColorTable[149]);
  EXPECT_EQ(cv.at(578, ySwatch), gCOLOR_pcolColorTable[148]);
  EXPECT_EQ(EsPress("S"), "B");
  EXPECT_EQ(EsPress("N"), "G");
  t = T_NAV_EDIT_TrackRecord();
  EXPECT_EQ(t.u32ColorSetting, 15u);
  EXPECT_EQ(t.u32ActualColor, 15u);
  EXPECT_FALSE(t.bUseRandomColor);
  EsPress("S");
  const U32 actual = T_NAV_EDIT_TrackRecord().u32ActualColor;
  H_DATABASE_bUpdateValueU32(FCID("SNDS"), 9, P_NORMAL);  // changed behind the screen: not ours to write
  EsPress("EE");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE) << "E on Save saves and closes";
  EXPECT_EQ(EsU32("SNRC"), 16u);
  EXPECT_EQ(EsU32("SNDC"), actual);
  EXPECT_EQ(EsU32("SNDV"), 0xFFFFFFFFu);
  EXPECT_EQ(EsU32("SNDS"), 9u);
}

// The current track: a style or colour change asks the charts to draw
// again on save, visibility alone does not; EXIT after a change asks, the
// no answer writes nothing; EXIT without one closes.
TEST_F(TrackScreens, CurrentTrackSaveAndExit) {
  const struct Case {
    const char* what;
    const char* keys;
    bool asks;
    bool yes;
    U32 rerenders;
    U32 sncp, sncc;
    int sctv;  // -1 absent
  } cases[] = {
      {"visibility only", "ENX", true, true, 0, 3, 7, 0},
      {"style", "SENX", true, true, 1, 2, 7, -1},
      {"colour", "SSESX", true, true, 1, 3, 8, -1},
      {"no answer", "SENX", true, false, 0, 3, 7, -1},
      {"nothing changed", "X", false, false, 0, 3, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vDeleteEntry(FCID("SCTV"));
    H_DATABASE_bUpdateValueU32(FCID("SNCP"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNCC"), 7, P_NORMAL);
    T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    EXPECT_TRUE(T_NAV_EDIT_TrackRecord().bVisible) << "absent counts as visible";
    const U32 before = T_NAV_EDIT_u32TrackReRenders();
    EsPress(c.keys);
    EsPress("X");
    EXPECT_EQ(T_NAV_CONF_pcShownStatement() != nullptr, c.asks);
    T_NAV_CONF_vReset(P_NORMAL);
    if (c.asks) {
      EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_CURRENT_TRACK_APPEARANCE);
      if (c.yes)
        T_NAV_vECTSave();
      else
        T_NAV_vETCancel();
    }
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    EXPECT_EQ(T_NAV_EDIT_u32TrackReRenders() - before, c.rerenders);
    EXPECT_EQ(EsU32("SNCP"), c.sncp);
    EXPECT_EQ(EsU32("SNCC"), c.sncc);
    BOOLEAN b = TRUE;
    const bool bHas = H_DATABASE_bFetchBoolean(FCID("SCTV"), &b, nullptr, nullptr);
    EXPECT_EQ(bHas ? (int)(b != FALSE) : -1, c.sctv);
  }
}

// The panels: the defaults (209, 151) 382 x 262; the current track (209,
// 216) 382 x 198, shrunk to (209, 314) 382 x 100 while hidden.
TEST_F(TrackScreens, PanelsByScreenAndVisibility) {
  const struct {
    bool bDefaults;
    bool visible;
    std::vector<int> box;
  } cases[] = {
      {true, true, {208, 151, 591, 459}},
      {false, true, {208, 216, 591, 459}},
      {false, false, {208, 314, 591, 459}},
  };
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), c.visible ? TRUE : FALSE, P_NORMAL);
    if (c.bDefaults)
      T_NAV_EDIT_vTrackDefaultsSetup();
    else
      T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    EsCanvas cv;
    T_NAV_EDIT_vRender(cv.bmp(), nullptr);
    EXPECT_EQ(cv.drawn(), c.box);
    EXPECT_EQ(cv.at(209, c.box[1] + 40), gCOLOR_pcolColorTable[128]);
  }
}

// The Style row's sample across its box (x 356 to 579, on the height 343
// of the current track's screen) in the labels' ink, on the panel and on
// the focused box's fill alike: thin and wide lines whole, the dashed one
// in part, the dots 13 apart. It is drawn after the stack held other
// values, as the unit's would.
TEST_F(TrackScreens, StyleSampleShowsInItsBox) {
  // The navigation task's dashes (pattern 49, two pixels on, two off) and
  // track-point dot (icon slot 4, 3 x 3 of index 0) as it installs them.
  static const U8 dashes[8] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
  static const U8 dot[6] = {};
  ASSERT_EQ(gr_InitPattern(dashes, 49, 8, 8, 8), ERR_SUCCESS);
  GR_CONTEXT scratch{};
  ASSERT_EQ(gr_InitBitmap(&scratch, dot, 4, 3, 3, 6), ERR_SUCCESS);
  const int y = 343, x0 = 356, x1 = 579;
  const struct {
    U32 style;
    bool focused;
    int minRow0, maxRow0;  // pixels of the ink on the height, and on the one above
    int minRow1, maxRow1;
    int dots;  // dots found near the height (the dots' style only)
  } cases[] = {
      {2, false, 224, 224, 0, 0, 0},   {2, true, 224, 224, 0, 0, 0}, {3, false, 224, 224, 224, 224, 0},
      {3, true, 224, 224, 224, 224, 0}, {1, false, 100, 124, 0, 0, 0}, {1, true, 100, 124, 0, 0, 0},
      {0, false, 0, 224, 0, 224, 18},   {0, true, 0, 224, 0, 224, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + (c.focused ? ", focused" : ""));
    H_DATABASE_bUpdateValueU32(FCID("SNCP"), c.style, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), TRUE, P_NORMAL);
    T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    if (c.focused) EsPress("SE");
    ASSERT_EQ(T_NAV_EDIT_TrackRecord().eState, c.focused ? TRK_EDIT_STYLE_VALUE : TRK_EDIT_VISIBILITY);
    EsCanvas cv;
    EsDirtyStack();
    T_NAV_EDIT_vRender(cv.bmp(), nullptr);
    const COLOR ink = gCOLOR_pcolColorTable[131], box = gCOLOR_pcolColorTable[c.focused ? 128 : 129];
    ASSERT_NE(ink, box);
    int row0 = 0, row1 = 0, dots = 0;
    for (int x = x0; x <= x1; x++) {
      row0 += cv.at(x, y) == ink;
      row1 += cv.at(x, y + 1) == ink;
    }
    for (int x = x0; x <= x1; x++) {
      // A dot's first column: ink here and none in the column before.
      bool inked = false, before = false;
      for (int dy = -6; dy <= 6; dy++) {
        inked |= cv.at(x, y + dy) != box;
        before |= cv.at(x - 1, y + dy) != box;
      }
      dots += inked && !before;
    }
    EXPECT_GE(row0, c.minRow0);
    EXPECT_LE(row0, c.maxRow0);
    EXPECT_GE(row1, c.minRow1);
    EXPECT_LE(row1, c.maxRow1);
    if (c.dots != 0) {
      EXPECT_EQ(dots, c.dots);
    }
    EXPECT_EQ(cv.at(x0 - 1, y), box) << "nothing left of the sample";
    T_NAV_EDIT_vResetState();
  }
}

// ---- The list's rows judged by gpsd's decoder ----------------------------------------------

namespace {

// One vessel as gpsdecode -j reports it: the last value of each field.
struct EsGpsdVessel {
  std::string speed, name, imo;
};

std::string EsJsonField(const std::string& line, const std::string& key) {
  const std::string k = "\"" + key + "\":";
  const size_t at = line.find(k);
  if (at == std::string::npos) return "";
  size_t i = at + k.size();
  if (line[i] == '"') {
    const size_t end = line.find('"', i + 1);
    return line.substr(i + 1, end - i - 1);
  }
  size_t end = line.find_first_of(",}", i);
  return line.substr(i, end - i);
}

// The country each Maritime Identification Digits names (ITU), for the MIDs
// of the sample: a word its text must hold.
const std::map<int, const char*> kEsMid = {
    {211, "Germany"}, {230, "Finland"}, {244, "Netherlands"}, {265, "Sweden"}, {271, "Turkey"},
    {276, "Estonia"}, {304, "Antigua"}, {311, "Bahamas"},     {338, "USA"},    {351, "Panama"},
    {356, "Panama"},  {366, "USA"},     {367, "USA"},         {369, "USA"},    {370, "Panama"},
    {371, "Panama"},  {372, "Panama"},  {373, "Panama"},      {374, "Panama"},
    {636, "Liberia"}, {538, "Marshall"}, {235, "United Kingdom"}, {232, "United Kingdom"}, {257, "Norway"},
    {219, "Denmark"}, {220, "Denmark"}, {227, "France"}, {228, "France"}, {247, "Italy"}, {224, "Spain"},
    {225, "Spain"},   {477, "Hong Kong"}, {563, "Singapore"}, {564, "Singapore"}};

}  // namespace

// gpsd's sample of real AIS traffic decoded by the program and by gpsdecode:
// every row of the target list shows the MMSI, the speed, the name (split
// as the list splits it) and the IMO number gpsdecode reads from the same
// sentences, and the country of the MMSI's first three digits.
TEST_F(AisList, RowsAgreeWithGpsdecode) {
  const std::string file = std::string(PELVAR_SOURCE_DIR) + "/tests/nmea/data/gpsd/sample.aivdm";
  std::ifstream in(file);
  ASSERT_TRUE(in.good()) << file;
  std::map<U32, EsGpsdVessel> gpsd;
  {
    FILE* p = popen(("gpsdecode -j < '" + file + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      const std::string l = line;
      const std::string type = EsJsonField(l, "type"), mmsi = EsJsonField(l, "mmsi");
      if (mmsi.empty()) continue;
      EsGpsdVessel& v = gpsd[(U32)std::stoul(mmsi)];
      if (type == "1" || type == "2" || type == "3" || type == "18" || type == "19") v.speed = EsJsonField(l, "speed");
      if (type == "5") v.imo = EsJsonField(l, "imo");
      if (type == "5" || type == "19" || (type == "24" && !EsJsonField(l, "shipname").empty()))
        v.name = EsJsonField(l, "shipname");
    }
    ASSERT_EQ(pclose(p), 0) << "gpsdecode (gpsd-clients) must run";
  }
  ASSERT_GT(gpsd.size(), 50u);
  std::string s;
  U32 t = 5000;
  while (std::getline(in, s)) {
    if (s.rfind("!AIVDM", 0) != 0) continue;
    L_MUTEX_Hold ais(RES_AIS_DATA);
    T_NMEA_u32AisDecode(s.c_str() + 1, t++, 2);
  }
  const U32 n = T_NMEA_u32GetAisNumOfTargets();
  ASSERT_GT(n, 10u);
  int speeds = 0, names = 0, imos = 0, countries = 0;
  for (U32 i = 0; i < n; i++) {
    AIS_LIST_ROW row;
    U32 mmsi = 0;
    {
      L_MUTEX_Hold ais(RES_AIS_DATA);
      ais_DeviceInfo* p = nullptr;
      ASSERT_TRUE(T_NMEA_bScanAisPoints((int)i, &p));
      mmsi = p->aisInfo.MMSI;
      T_NAV_EDIT_vAisRowTexts(p, &row);
    }
    SCOPED_TRACE(mmsi);
    EXPECT_EQ(std::string(row.acMMSI), std::to_string(mmsi));
    const auto g = gpsd.find(mmsi);
    // A lone 24B sentence makes a row of ours that gpsd keeps to itself
    // until its 24A comes: nothing of gpsd's to judge it by.
    if (g == gpsd.end()) continue;
    if (!g->second.speed.empty() && row.acSpeed[0] != '\0' && g->second.speed != "102.3") {
      char want[16];
      std::snprintf(want, sizeof want, "%.2f", std::stod(g->second.speed));
      EXPECT_STREQ(row.acSpeed, want);
      speeds++;
    }
    if (!g->second.name.empty()) {
      std::string name = g->second.name;
      while (!name.empty() && (name.back() == ' ' || name.back() == '@')) name.pop_back();
      // Its lines, each within the name's column, give the name back whole:
      // each broken at a blank, or inside a word with a hyphen added.
      ASSERT_GE(row.u8NameLines, 1);
      ASSERT_LE(row.u8NameLines, AIS_LIST_NAME_LINES);
      const FONT_DEF* font = row.bSmallName ? std_9x13_font_def_ptr : std_11x14_font_def_ptr;
      size_t at = 0;
      for (int k = 0; k < row.u8NameLines; k++) {
        std::string line = row.acName[k];
        EXPECT_LE(G_STRING_u32GetWidth(font, line.c_str()), 115u - 4 - 3 - 8) << line;
        if (k + 1 == row.u8NameLines) {
          EXPECT_EQ(name.substr(at), line);
        } else if (name.compare(at, line.size(), line) == 0 && name[at + line.size()] == ' ') {
          at += line.size() + 1;
        } else {
          ASSERT_EQ(line.back(), '-') << line;
          line.pop_back();
          ASSERT_EQ(name.compare(at, line.size(), line), 0) << line;
          at += line.size();
        }
      }
      EXPECT_EQ(row.bSmallName, row.u8NameLines == 3) << name;
      names++;
    }
    if (!g->second.imo.empty() && g->second.imo != "0") {
      EXPECT_EQ(std::string(row.acIMO), g->second.imo);
      imos++;
    }
    const std::string digits = std::to_string(mmsi);
    const auto c = digits.size() == 9 ? kEsMid.find(std::stoi(digits.substr(0, 3))) : kEsMid.end();
    if (c != kEsMid.end()) {
      // The country's lines, each within its column (to the list's right
      // end, 775, from 655), give the name back.
      std::string country;
      ASSERT_GE(row.u8RegistrationLines, 1);
      const FONT_DEF* font = row.bSmallRegistration ? std_9x13_font_def_ptr : std_11x14_font_def_ptr;
      for (int k = 0; k < row.u8RegistrationLines; k++) {
        EXPECT_LE(G_STRING_u32GetWidth(font, row.acRegistration[k]), 775u - 3 - 655) << row.acRegistration[k];
        if (!country.empty() && country.back() == '-') country.pop_back();
        else if (!country.empty()) country += ' ';
        country += row.acRegistration[k];
      }
      EXPECT_NE(country.find(c->second), std::string::npos) << country;
      countries++;
    }
  }
  EXPECT_GT(speeds, 5);
  EXPECT_GT(names, 3);
  EXPECT_GE(imos, 1);
  EXPECT_GT(countries, 5);
}

// Every country of registration the list can name stands in its column
// (from 655 to 3 short of the list's end, 775) whole: at most three lines,
// each within the column in its font, their characters the country's in
// order, a line ending at a blank of the name or with a hyphen ("St
// Vincent Grenadines" lost its last two letters when lines broke only at
// blanks, "United Kingdom" ran off the screen on one line).
TEST_F(AisList, EveryCountryStandsWholeInItsColumn) {
  int countries = 0, broken = 0;
  for (U32 mid = 200; mid < 800; mid++) {
    const U32 mmsi = mid * 1000000 + 123456;
    const char* pcCountry = GetRegInfoFromMMSI((S32)mmsi);
    if (pcCountry == nullptr || pcCountry[0] == '\0') continue;
    const std::string country = pcCountry;
    SCOPED_TRACE(country);
    const ais_DeviceInfo t = EsVessel(mmsi, "");
    AIS_LIST_ROW row;
    T_NAV_EDIT_vAisRowTexts(&t, &row);
    ASSERT_GE(row.u8RegistrationLines, 1);
    ASSERT_LE(row.u8RegistrationLines, AIS_LIST_NAME_LINES);
    const FONT_DEF* font = row.bSmallRegistration ? std_9x13_font_def_ptr : std_11x14_font_def_ptr;
    size_t at = 0;
    for (int k = 0; k < row.u8RegistrationLines; k++) {
      std::string line = row.acRegistration[k];
      EXPECT_LE(G_STRING_u32GetWidth(font, line.c_str()), 775u - 3 - 655) << line;
      if (k + 1 == row.u8RegistrationLines) {
        EXPECT_EQ(country.substr(std::min(at, country.size())), line);
      } else if (country.compare(at, line.size(), line) == 0 && country[at + line.size()] == ' ') {
        at += line.size() + 1;  // at a blank
      } else if (country.compare(at, line.size(), line) == 0 && line.back() == '-') {
        at += line.size();  // after the name's own hyphen
      } else {
        ASSERT_EQ(line.back(), '-') << line;  // inside a word, a hyphen added
        line.pop_back();
        ASSERT_EQ(country.compare(at, line.size(), line), 0) << line;
        at += line.size();
      }
    }
    countries++;
    if (row.u8RegistrationLines > 1) broken++;
  }
  EXPECT_GT(countries, 200);
  EXPECT_GT(broken, 20);
}
