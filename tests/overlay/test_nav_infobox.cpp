// The navigation data boxes: which readouts, names and icons each box
// shows by the navigation and trolling-motor state, the geometry of the
// three forms, the anchor moving on to the right, and the final-waypoint
// boxes with an empty route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "motorlink/t_glidra.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_store.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_infobox.h"
#include "overlay/t_nav_overlay.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace infobox_test {

// Drives the data-box renderers against an 800 x 600 bitmap in memory and judges them by two
// traces: the pixels they change and the notes they send to the overlay's observer. The fixture
// clears waypoints, route and motor text, then installs the recorder. A test sets database items,
// calls Draw, and reads the notes through Readouts and Note or scans the pixels. Draw wipes both
// traces and puts the anchor back, so results have to be read before the next Draw. The notes sit
// in a global list because the observer is a plain function without a context.
constexpr int BW = 800, BH = 600;
// One 32-bit word covers two 16-bit pixels, so the backdrop is 0x5A5A in each pixel. A pixel
// painted in that same value would count as untouched.
constexpr U32 BOX_BACKDROP = 0x5A5A5A5Au;

// One observer call. The text is a copy taken during the call; p is kept as a bare address and is
// only compared, as with the icon pointers. The meaning of n depends on the note: a packed item id
// for readouts and dashes, the icon number for a target.
struct BoxNote {
  std::string what, text;
  const void* p;
  S32 n;
};
std::vector<BoxNote> g_boxNotes;
// Only target notes other than the icon carry characters in p, so only those are read as a string.
// Any other p may point at something else, and a null p gives an empty text.
void vBoxRecord(const char* pcWhat, const void* p, S32 n) {
  const std::string what = pcWhat;
  const bool bText = what.rfind("infobox target", 0) == 0 && what != "infobox target icon";
  g_boxNotes.push_back({what, bText && p != nullptr ? (const char*)p : "", p, n});
}
// Lists the item ids in the order the box reported them, with "-" before an id that was drawn as
// dashes.
std::vector<std::string> Readouts() {
  std::vector<std::string> v;
  for (const auto& n : g_boxNotes)
    if (n.what == "infobox readout" || n.what == "infobox dashes") {
      const U32 f = (U32)n.n;
      // The id is unpacked from the low byte up: for "IDTG" the low byte holds 'I' and the high
      // byte 'G'. The fifth element ends the string.
      const char id[5] = {(char)f, (char)(f >> 8), (char)(f >> 16), (char)(f >> 24), 0};
      v.push_back(std::string(n.what == "infobox dashes" ? "-" : "") + id);
    }
  return v;
}
// Finds the first note that begins with the given words, so "infobox target" also matches "infobox
// target, no label"; tests that care compare the full name afterwards. The pointer goes into
// g_boxNotes and is dead after the next Draw. Null means that nothing matched.
const BoxNote* Note(const std::string& what) {
  for (const auto& n : g_boxNotes)
    if (n.what.rfind(what, 0) == 0) return &n;
  return nullptr;
}

typedef void BOX_DRAW(BITMAP*, POINT*, U32, U32);

class NavDataBoxes : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // Half as many words as pixels: 800 * 600 / 2 = 240000. The buffer is sized before the bitmap
    // is made on it and must not be resized later, as the bitmap draws through this address.
    buf.assign(BW * BH / 2, BOX_BACKDROP);
    bmp = G_BUFFERS_pCreateBitmap(BW, BH, &header, buf.data());
    // Waypoints, route and motor text are globals outside the fixture, so they are cleared here
    // and again in TearDown to keep one test's names out of the next.
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    T_NAV_vResetCurrentRoute();
    T_GLIDRA_vSetActiveStr("");
    g_boxNotes.clear();
    T_NAV_OVERLAY_vSetObserver(vBoxRecord);
  }
  void TearDown() override {
    // The observer goes first, so that nothing in the rest of the teardown is recorded.
    T_NAV_OVERLAY_vSetObserver(nullptr);
    T_NAV_vResetCurrentRoute();
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    T_GLIDRA_vSetActiveStr("");
    PelvarDatabaseTest::TearDown();
  }
  // Fills the existing buffer in place, which keeps the bitmap valid, and starts each box at (100,
  // 200). The renderer gets the address of the anchor and may move it, so the tests read it back
  // from at.
  void Draw(BOX_DRAW* pfn, U32 dir = VIBD_DOWN) {
    std::fill(buf.begin(), buf.end(), BOX_BACKDROP);
    g_boxNotes.clear();
    at = {100, 200};
    pfn(bmp, &at, dir, 0);
  }
  // Compares whole words, so a change to either pixel of a pair is enough to make this false.
  bool Untouched() const { return std::count(buf.begin(), buf.end(), BOX_BACKDROP) == (long)buf.size(); }
  static void Bool(const char (&id)[5], BOOLEAN b) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void S32Item(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void U32Item(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  // Writes straight into the first waypoint table, without the store's own functions. The name is
  // padded with zeros and cut at the field's size; one that fills the field has no terminator, so
  // readers must limit the length themselves.
  static void Wpt(U32 id, const char* name, U8 icon) {
    WAYPOINT& w = s_Waypoint[0][id];
    w.u8Status = WPT_STATUS_SAVED;
    w.u8Icon = icon;
    w.u32DateTime = 1;
    std::memset(w.sName, 0, sizeof w.sName);
    std::memcpy(w.sName, name, std::min(std::strlen(name), sizeof w.sName));
    // The table's used count has to reach past the id: waypoint 5 needs at least 6. It is only
    // raised here, so the order of Wpt calls doesn't matter.
    s_nMaxUsedWaypointIndex[0] = std::max(s_nMaxUsedWaypointIndex[0], (S32)id + 1);
  }
  std::vector<U32> buf;
  BITMAP header{};
  BITMAP* bmp = nullptr;
  POINT at{};
};

TEST_F(NavDataBoxes, NoNavigationAndNoMotorPlainBoxesDrawNothingThreeRowBoxesDashes) {
  // Neither INIP nor GLNO has been set, so there is no target of either kind.
  for (BOX_DRAW* pfn : {IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, IBRF_vRenderTimeToGoOverSpeedInfoBox}) {
    Draw(pfn);
    EXPECT_TRUE(Untouched());
  }
  for (BOX_DRAW* pfn : {IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox,
                        IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox,
                        IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox}) {
    Draw(pfn);
    EXPECT_FALSE(Untouched());
    ASSERT_NE(Note("infobox target"), nullptr);
    EXPECT_EQ(Note("infobox target")->text, "---");
    const auto r = Readouts();
    // The size is asserted before the rows are indexed. Which ids the dashes stand for is left
    // open; only the "-" mark is checked.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][0], '-');
    EXPECT_EQ(r[1][0], '-');
  }
}

// The readouts each box picks, by the navigation and motor state.
TEST_F(NavDataBoxes, EachBoxPicksItsReadoutsByTheState) {
  // Rows are in drawing order, which for the three-row boxes puts the time above the distance, the
  // reverse of their function names. GLMD 1 and 2 are the path modes, 3 is hold and 9 is contour.
  // A value that has no meaning in a mode is reported as INVL: the QDTG box keeps ITTG and IDTG on
  // a path but gives INVL twice in contour or hold.
  const struct {
    const char* what;
    BOX_DRAW* pfn;
    bool inip, glno;
    S32 glmd;
    std::vector<std::string> rows;
  } cases[] = {
      {"BCTD navigating", IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, true, false, 0, {"IXTE", "IDTG"}},
      {"BCTD contour", IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, false, true, 9, {"IXTE", "IDST"}},
      {"BTSP navigating", IBRF_vRenderTimeToGoOverSpeedInfoBox, true, false, 0, {"ITTG", "ISPD"}},
      {"BTSP contour", IBRF_vRenderTimeToGoOverSpeedInfoBox, false, true, 9, {"IETM", "ISPD"}},
      {"QCOS", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, false, false, 0, {"ICMG", "ISMG"}},
      {"QCOS path", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, false, true, 2, {"INVL", "ISMG"}},
      {"QCOS contour", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, false, true, 9, {"INVL", "ISMG"}},
      {"QCOS hold", IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, false, true, 3, {"INVL", "INVL"}},
      {"QTOC manual", IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox, true, false, 0, {"TRKQ", "ICMG"}},
      {"QTOC path", IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox, false, true, 1, {"INVL", "INVL"}},
      {"QDET", IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, false, false, 0, {"IDST", "IETM"}},
      {"QDET hold", IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, false, true, 3, {"INVL", "IETM"}},
      {"QDTG navigating", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, true, false, 0, {"ITTG", "IDTG"}},
      {"QETA navigating", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, true, false, 0, {"IETA", "IDTG"}},
      {"QDTF navigating", IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, true, false, 0, {"ITTF", "IDTF"}},
      {"QETF navigating", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, true, false, 0, {"IETF", "IDTF"}},
      {"QDTG path", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, false, true, 2, {"ITTG", "IDTG"}},
      {"QDTG contour", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, false, true, 9, {"INVL", "INVL"}},
      {"QDTG hold", IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, false, true, 3, {"INVL", "INVL"}},
      {"QETF path", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, false, true, 1, {"IETF", "IDTF"}},
      {"QETF contour", IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, false, true, 9, {"INVL", "INVL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the database so that no item set for an earlier row decides this one.
    H_DATABASE_vInit();
    Bool("INIP", c.inip ? TRUE : FALSE);
    Bool("GLNO", c.glno ? TRUE : FALSE);
    S32Item("GLMD", c.glmd);
    Draw(c.pfn);
    EXPECT_EQ(Readouts(), c.rows);
  }
}

TEST_F(NavDataBoxes, TheTargetRowByTheMotorsMode) {
  // The name fills its field to the last byte, so a reader that looked for a terminator would run
  // on into the next field.
  Wpt(5, "LONGNAMEHERE", 3);  // 12 characters, no terminator
  Wpt(9, "Hump", 6);
  // Navigating to waypoint 5: cut to 5 characters beside the label.
  Bool("INIP", TRUE);
  U32Item("IDWP", 5);
  Draw(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox);
  ASSERT_NE(Note("infobox target"), nullptr);
  EXPECT_EQ(Note("infobox target")->what, "infobox target");
  EXPECT_EQ(Note("infobox target")->text, "LONGN");
  // The target note carries the waypoint's icon number, and the icon note below carries the
  // picture that the number selects.
  EXPECT_EQ(Note("infobox target")->n, 3);
  EXPECT_EQ(Note("infobox target icon")->p, g_NAV_Icons_Large[3]);
  // Contour following: the mode's name, no icon, no top label, no values.
  Bool("INIP", FALSE);
  Bool("GLNO", TRUE);
  S32Item("GLMD", 9);
  T_GLIDRA_vSetActiveStr("Contour 12ft");
  Draw(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox);
  EXPECT_EQ(Note("infobox target")->what, "infobox target, no label");
  // Without the label there is room for 8 characters instead of 5, so "Contour 12ft" is cut just
  // after its space.
  EXPECT_EQ(Note("infobox target")->text, "Contour ");
  EXPECT_EQ(Note("infobox target icon")->p, nullptr);
  EXPECT_EQ(Readouts(), (std::vector<std::string>{"INVL", "INVL"}));
  // Following a path forwards: the end icon.
  S32Item("GLMD", 2);
  Draw(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox);
  EXPECT_EQ(Note("infobox target icon")->p, &treklaEnd_icon);
  S32Item("GLMD", 1);
  // Mode 1 heads for the other end of the path and so takes the start icon.
  Draw(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox);
  EXPECT_EQ(Note("infobox target icon")->p, &treklaStart_icon);
  // Holding position: the Pinhold waypoint, no values.
  S32Item("GLMD", 3);
  // IDWP still names waypoint 5 here, so "Hump" proves that the hold target is taken from GLPN.
  U32Item("GLPN", 9);
  Draw(IBRF_vRenderDistanceToGoOverTimeToGoInfoBox);
  EXPECT_EQ(Note("infobox target")->what, "infobox target");
  EXPECT_EQ(Note("infobox target")->text, "Hump");
  EXPECT_EQ(Note("infobox target")->n, 6);
  EXPECT_EQ(Readouts(), (std::vector<std::string>{"INVL", "INVL"}));
  // The target text of the readouts: the same names, whole.
  char ac[NAV_INFOBOX_TARGET_TEXT_SIZE];
  // 99 matches none of the expected icons, so the checks below show that the function really wrote
  // a value.
  U8 icon = 99;
  T_NAV_INFOBOX_vGetGlidraActiveStr(ac, &icon, FALSE);
  EXPECT_STREQ(ac, "Hump");
  EXPECT_EQ(icon, 6);
  // The motor is still on, but mode 0 gives no target, and both outputs must be cleared rather
  // than left at "Hump" and 6.
  S32Item("GLMD", 0);
  T_NAV_INFOBOX_vGetGlidraActiveStr(ac, &icon, FALSE);
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(icon, 0);
  // With navigation on, IDWP supplies the name again, this time with all 12 characters and a
  // terminator added.
  Bool("INIP", TRUE);
  T_NAV_INFOBOX_vGetGlidraActiveStr(ac, &icon, FALSE);
  EXPECT_STREQ(ac, "LONGNAMEHERE");
  // Both outputs may be null; the call only has to return.
  T_NAV_INFOBOX_vGetGlidraActiveStr(nullptr, nullptr, TRUE);
}

// The last waypoint of a route without points is no waypoint: "---", and
// never the entry before the route's first.
TEST_F(NavDataBoxes, FinalBoxesWithAnEmptyRouteShowNoName) {
  Wpt(1, "Dock", 2);
  Wpt(2, "Point", 4);
  Bool("INIP", TRUE);
  ROUTE* p = T_NAV_pGetCurrentRoute();
  p->nCount = 0;
  // A leftover entry behind a count of 0. Using it would show "Dock", and taking index count - 1
  // would read entry -1.
  p->anWaypoint[0] = 1;
  for (BOX_DRAW* pfn : {IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox,
                        IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox}) {
    Draw(pfn);
    ASSERT_NE(Note("infobox target"), nullptr);
    EXPECT_EQ(Note("infobox target")->text, "");
    EXPECT_EQ(Note("infobox target")->n, 0);
  }
  char ac[NAV_INFOBOX_TARGET_TEXT_SIZE];
  // TRUE asks for the last waypoint of the route, where FALSE in the test above gave the current
  // target. A null icon pointer is allowed beside a real text buffer.
  T_NAV_INFOBOX_vGetGlidraActiveStr(ac, nullptr, TRUE);
  EXPECT_STREQ(ac, "");
  const U16 ids[] = {1, 2};
  // With two points the last index is 1, which holds waypoint 2, "Point".
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, 2, -1));
  Draw(IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox);
  EXPECT_EQ(Note("infobox target")->text, "Point");
  T_NAV_INFOBOX_vGetGlidraActiveStr(ac, nullptr, TRUE);
  EXPECT_STREQ(ac, "Point");
}

TEST_F(NavDataBoxes, ToTheRightTheAnchorMovesOnAfterThreeRowAndTimeOnlyBoxes) {
  Bool("INIP", TRUE);
  // The time-only box draws nothing without the unit's time, so it is set before the anchor is
  // tested.
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1700000000u, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  const struct {
    BOX_DRAW* pfn;
    bool moves;
  } cases[] = {{IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, true},
               {IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, true},
               {IBRF_vRenderTimeOnlyInfoBox, true},
               {IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, false},
               {IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, false},
               {IBRF_vRenderTimeDateInfoBox, false},
               {IBRF_vRenderPositionInfoBox, false}};
  for (const auto& c : cases) {
    Draw(c.pfn, VIBD_RIGHT);
    // One tile width further: 100 + 158 = 258. The boxes that stay at 100 leave the advance to
    // their caller.
    EXPECT_EQ(at.x, c.moves ? 100 + 158 : 100);
    Draw(c.pfn, VIBD_DOWN);
    EXPECT_EQ(at.x, 100);
  }
}

// Every box that draws fills exactly its 158 x 101 tile.
TEST_F(NavDataBoxes, EveryBoxDrawsWithinItsTile) {
  Bool("INIP", TRUE);
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1700000000u, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), 45.5f, P_NORMAL, D_POSITION_LAT, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), -93.25f, P_NORMAL, D_POSITION_LON, nullptr, DB_TIMEOUT_NEVER);
  // The same memory read as 16-bit pixels, BW to a row, to find edges that fall on an odd column.
  const U16* px = reinterpret_cast<const U16*>(buf.data());
  for (BOX_DRAW* pfn :
       {IBRF_vRenderPositionInfoBox, IBRF_vRenderTimeDateInfoBox, IBRF_vRenderTimeOnlyInfoBox,
        IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, IBRF_vRenderTimeToGoOverSpeedInfoBox,
        IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, IBRF_vRenderDistanceToGoOverTimeToGoInfoBox,
        IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox,
        IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox,
        IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox}) {
    Draw(pfn);
    // The bounds start inside out, so a box that drew nothing leaves left at 800 and fails the
    // first check.
    int left = BW, right = -1, top = BH, bottom = -1;
    for (int r = 0; r < BH; r++)
      for (int c = 0; c < BW; c++)
        if (px[r * BW + c] != 0x5A5A)
          left = std::min(left, c), right = std::max(right, c), top = std::min(top, r), bottom = std::max(bottom, r);
    EXPECT_EQ(left, 100);
    // Both edges are inclusive, hence the + 1: columns 100 to 257 make 158.
    EXPECT_EQ(right - left + 1, 158);
    EXPECT_EQ(bottom - top + 1, 101);
  }
  // The time boxes need the unit's time.
  H_DATABASE_vInit();
  for (BOX_DRAW* pfn : {IBRF_vRenderTimeDateInfoBox, IBRF_vRenderTimeOnlyInfoBox}) {
    Draw(pfn);
    EXPECT_TRUE(Untouched());
  }
}

}  // namespace infobox_test
