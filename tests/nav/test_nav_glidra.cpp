// The trolling motor's commands to navigation, the Trekla path actions at
// the cursor and contour following, on a fresh navigation store. The menu,
// alarm and motor-link tasks are played by their mailboxes; the lake chart
// library by a table that records its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "motorlink/u_glidra.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_glidra_ftc.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_trekla_cursor.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"
#include "ui/u_menu.h"

namespace {

// Mercator metres, x east and y north, at roughly 50 degrees north. One metre on the ground is
// therefore about 1.6 of these units, which matters wherever a distance is given in real metres.
constexpr POINT kBoat{120000, 6500000};

// Shared ground for the motor tests: it plays the tasks that navigation sends to, builds the
// messages the motor link would send, and reads back what was stored.
class Glidra : public NavStore {
 protected:
  // The store comes first, then the resets, then the mailbox entries, so that nothing from an
  // earlier test is carried over. The final drain and click read throw away what the setup caused,
  // so a test sees only its own effects.
  void SetUp() override {
    NavStore::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_NAV_GLIDRA_vReset();
    T_NAV_GLIDRA_vResetContour();
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    Boat(kBoat);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL);
    // Motor navigation starts switched off; tests that need its menu rows or commands turn it on
    // themselves.
    H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 4.5f, P_NORMAL);
    Drain();
    pelvar_test_clicks();
  }
  void TearDown() override {
    // The reset comes before the drain so that messages sent while letting go of a held path are
    // removed as well.
    T_NAV_GLIDRA_vReset();
    Drain();
  }
  void Drain() {
    Alarms();
    Menus();
    // Motor messages must go through this helper and not a plain drain, because they carry a heap
    // payload that has to be freed.
    MotorCommands();
    pelvar_test_drain(M_NAV, [](GENERIC_MESSAGE*) { return std::string(); });
  }
  // A fix is these two entries together. A test that wants no fix deletes both.
  static void Boat(POINT p) {
    H_DATABASE_bUpdateValueS32(FCID("ILON"), p.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), p.y, P_NORMAL);
  }
  // The alarm task's messages: "+kind:text" raised, "-kind" cleared.
  static std::vector<std::string> Alarms() {
    std::vector<std::string> v;
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      // Both ways of raising an alarm are read through the same message layout. A missing text
      // becomes an empty string.
      if (g->Cmd == CMD_ID_SET_ALARM || g->Cmd == CMD_ID_SET_EXT_ALARM) {
        const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
        v.push_back("+" + std::to_string(a->Priority) + ":" + (a->pMessageString ? a->pMessageString : ""));
      }
      if (g->Cmd == CMD_ID_CLEAR_ALARM)
        v.push_back("-" + std::to_string(reinterpret_cast<const ALARM_CLEAR_MESSAGE*>(g)->Priority));
      return std::string();
    });
    return v;
  }
  // One menu message as the tests see it. A removal is kept in the same list with "-" before its
  // title, an empty descriptor and no icon.
  struct Registration {
    std::string title;
    MENU_DESCRIPTOR d;
    const ICON* pIcon;
  };
  static std::vector<Registration> Menus() {
    std::vector<Registration> v;
    pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM || g->Cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(g);
        v.push_back({m->descriptor.pMenuName[0], m->descriptor, m->pMenuIcon});
      }
      if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM)
        v.push_back({std::string("-") + reinterpret_cast<const MSG_REMOVE_MENU*>(g)->pMenuName[0], {}, nullptr});
      return std::string();
    });
    return v;
  }
  static std::vector<GLIDRA_DATA_MSG> MotorCommands() {
    std::vector<GLIDRA_DATA_MSG> v;
    pelvar_test_drain(M_GLIDRA, [&](GENERIC_MESSAGE* g) {
      auto* m = reinterpret_cast<GLIDRA_DATA_MSG*>(g);
      // The message is copied first, then its payload is freed and the copy's pointer cleared, so
      // the returned list never points at freed memory. Tests can look at the command, index and
      // flags, but not at the payload.
      v.push_back(*m);
      H_MEMORY_vFree(m->pMsgData);
      v.back().pMsgData = nullptr;
      return std::string();
    });
    return v;
  }
  // A heap path record as the link hands it over.
  static TREKLA* HeapPath(const char* name, U32 n, POINT first, S32 step = 10) {
    // The record comes from the H_MEMORY heap because Start gives it away with the message. Store
    // is the exception and frees its record itself.
    auto* p = static_cast<TREKLA*>(H_MEMORY_pvMalloc(sizeof(TREKLA)));
    // Zeroes stand for "not given": no origin, no box and no identity unless a test fills them in.
    // They also end the name after the shortened copy below.
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    std::strncpy(p->tHeader.sName, name, sizeof p->tHeader.sName - 1);
    p->tHeader.nCount = n;
    p->tHeader.u32DateTime = 700;
    p->tHeader.u32Visible = 1;
    p->tHeader.u32DisplayedOnChart = 1;
    // The header keeps the count as asked for, while points are written only as far as the array
    // reaches. With the default step, ten points end 90 units beyond the first.
    for (U32 i = 0; i < n && i < (U32)MAX_TREKLA_POINTS; i++)
      p->aTrackPoints[i] = POINT{first.x + (S32)i * step, first.y + (S32)i * step};
    return p;
  }
  // The message itself lives on the stack, but pData is handed over: no caller here frees it
  // afterwards.
  static void Command(NAV_GLIDRA_CMD eCmd, S32 eSub, void* pData) {
    NAV_GLIDRA_DATA_MSG m{};
    m.msg.Cmd = CMD_ID_NAV_GLIDRA;
    m.eGlCmd = eCmd;
    m.eGlSubCmd = eSub;
    m.pData = pData;
    T_NAV_GLIDRA_vExecuteGlidraCmd(&m.msg);
  }
  // Wraps a path in a start message heading for the path's start, bToStart being TRUE. The same
  // message serves a recording sync when eSub says so.
  static void Start(TREKLA* p, TREKLA_TYPE eType, U16 nClosest = 0, S32 eSub = NAV_GL_TRKQ_NAV_STARTED) {
    auto* s = static_cast<TRKQ_NAV_START_MSG*>(H_MEMORY_pvMalloc(sizeof(TRKQ_NAV_START_MSG)));
    *s = TRKQ_NAV_START_MSG{p, TRUE, nClosest, eType};
    Command(NAV_GLIDRA_TRKQ, eSub, s);
  }
  static void Point(S32 eSub, POINT pt) {
    auto* p = static_cast<POINT*>(H_MEMORY_pvMalloc(sizeof(POINT)));
    *p = pt;
    Command(NAV_GLIDRA_TRKQ, eSub, p);
  }
  static U16 Store(const char* name, POINT first, U32 n = 5) {
    TREKLA* p = HeapPath(name, n, first);
    // The identity varies with the fourth character of the name, so ALPHA and BRAVO differ. Names
    // must have at least four characters.
    p->tHeader.u64UID = 0x600000001234ULL + name[3];
    const U16 slot = T_NAV_u16TreklaAdd(p);
    // The slot in s_Trekla holds the record by value, so the heap copy is no longer needed once it
    // is added.
    H_MEMORY_vFree(p);
    return slot;
  }
  // Temporary waypoints count as well as saved ones, so the difference before and after a command
  // shows what navigation made for itself or cleared away.
  static U16 OwnWaypoints() {
    U16 n = 0;
    for (int i = 0; i < MAX_WAYPOINTS; i++)
      if (s_Waypoint[0][i].u8Status == WPT_STATUS_SAVED || s_Waypoint[0][i].u8Status == WPT_STATUS_TEMPORARY) n++;
    return n;
  }
  // Reads the rows in the first language. The confirm flags go to pConfirm in the same order, and
  // it may be null when a test has no use for them.
  static std::vector<std::string> Choices(const MENU_DESCRIPTOR& d, std::vector<bool>* pConfirm) {
    std::vector<std::string> v;
    const M_ACTION_LIST_PARAMETERS& a = d.parameters.actionList;
    for (U32 i = 0; i < a.numberChoices; i++) {
      v.push_back(a.pActionListChoices[i][0]);
      if (pConfirm != nullptr) pConfirm->push_back(a.bConfirm[i] != FALSE);
    }
    return v;
  }
  static float F(const char (&id)[5]) {
    // The start value, like 0xDEAD in U, lets a failed read stand out from a real 0.
    float f = -1.0f;
    H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
    return f;
  }
  static U32 U(const char (&id)[5]) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

// The leg origin is taken from a waypoint already at the path's origin, else from a temporary one
// at that origin, else from one at the boat. With none of these there is no start, only a note.
TEST_F(Glidra, NavigationStartTakesItsLegOrigin) {
  const POINT origin{kBoat.x + 50, kBoat.y + 50};
  struct Case {
    const char* what;
    bool bOwnWaypointAtOrigin;
    bool bOriginSet;
    bool bFix;
    bool bHeld;
    int nNewWaypoints;       // while navigating
    bool bOwnWaypointKept;   // after the end
    std::vector<std::string> alarms;
  } cases[] = {
      {"origin on an own waypoint", true, true, true, true, 0, true, {}},
      {"origin on open water: a temporary waypoint", false, true, true, true, 1, false, {}},
      {"no origin, a fix: a temporary waypoint at the boat", false, false, true, true, 1, false, {}},
      {"no origin and no fix", false, false, false, false, 0, false,
       {"+" + std::to_string(NAV_UI_ALARM) + ":GPS Fix required for this operation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    U16 own = NAV_NO_ITEM;
    if (c.bOwnWaypointAtOrigin) {
      WAYPOINT w = Wpt("ORIGIN", origin.x, origin.y);
      own = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
      ASSERT_NE(own, NAV_NO_ITEM);
    }
    if (c.bFix)
      Boat(kBoat);
    else
      for (FOURCHARID id : {FCID("ILAT"), FCID("ILON")}) H_DATABASE_vDeleteEntry(id);
    // Counted after the own waypoint was added, so that one never appears as new.
    const U16 before = OwnWaypoints();
    TREKLA* p = HeapPath("PATH", 10, kBoat);
    // Left at zero, the origin counts as not given and the boat's position is tried.
    if (c.bOriginSet) p->tHeader.ptOriginPt = origin;
    Start(p, TREKLA_TYPE_REGULAR, 3);
    EXPECT_EQ(Alarms(), c.alarms);
    const ST_NAV_TREKLA_DATA* d = T_NAV_GLIDRA_pTrkqData();
    ASSERT_EQ(d->pTrekla != nullptr, c.bHeld);
    EXPECT_EQ(OwnWaypoints(), before + c.nNewWaypoints);
    if (c.bHeld) {
      EXPECT_EQ(d->u32ClosestTP, 3u);
      EXPECT_NE(d->u16wpt, NAV_NO_ITEM);
      if (c.bOwnWaypointAtOrigin) {
        EXPECT_EQ(d->u16wpt, own);
      }
      // The box of a path that came without one.
      EXPECT_EQ(d->pTrekla->tHeader.ptUpperRight.x, kBoat.x + 90);
    }
    Command(NAV_GLIDRA_TRKQ, NAV_GL_TRKQ_NAV_ENDED, nullptr);
    EXPECT_EQ(T_NAV_GLIDRA_vGetRecordedTrkq(), nullptr);
    // The temporary waypoint goes with the end of navigation, while an own waypoint used as origin
    // stays saved.
    EXPECT_EQ(OwnWaypoints(), before);
    if (c.bOwnWaypointAtOrigin) {
      EXPECT_EQ(s_Waypoint[0][own].u8Status, WPT_STATUS_SAVED);
      // The next case uses the same origin and would otherwise find this waypoint there.
      T_NAV_bDeleteWaypoint(own, TRUE);
    }
  }
}

// Count, start index and name end are all checked before a path is held. A refused message must
// leave no path behind, whether it starts navigation or syncs a recording.
TEST_F(Glidra, PathsFromTheLinkAreCheckedBeforeUse) {
  struct Case {
    const char* what;
    U32 count;
    U16 closest;
    bool bTerminated;
  } cases[] = {
      {"353 points", 353, 0, true},
      {"a start point beyond the count", 10, 10, true},
      {"a name without its end", 10, 0, false},
  };
  // 352 points are the most a path holds, so 353 is the first count refused. With ten points the
  // valid start indexes are 0 to 9, so 10 is refused too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TREKLA* p = HeapPath("PATH", 10, kBoat);
    p->tHeader.nCount = c.count;
    if (!c.bTerminated) std::memset(p->tHeader.sName, 'A', sizeof p->tHeader.sName);
    Start(p, TREKLA_TYPE_REGULAR, c.closest);
    EXPECT_EQ(T_NAV_GLIDRA_vGetRecordedTrkq(), nullptr);
    // A second record is built because the first was already given away with its message.
    TREKLA* q = HeapPath("SYNC", 10, kBoat);
    q->tHeader.nCount = c.count;
    if (!c.bTerminated) std::memset(q->tHeader.sName, 'A', sizeof q->tHeader.sName);
    Start(q, TREKLA_TYPE_RECORDING, c.closest, NAV_GL_TRKQ_REC_SYNC);
    EXPECT_EQ(T_NAV_GLIDRA_vGetRecordedTrkq(), nullptr);
  }
  // A reversal naming a point beyond the held path leaves it as it was.
  Start(HeapPath("PATH", 10, kBoat), TREKLA_TYPE_REGULAR, 2);
  ASSERT_NE(T_NAV_GLIDRA_vGetRecordedTrkq(), nullptr);
  auto* r = static_cast<TRKQ_NAV_START_MSG*>(H_MEMORY_pvMalloc(sizeof(TRKQ_NAV_START_MSG)));
  *r = TRKQ_NAV_START_MSG{nullptr, FALSE, 40, TREKLA_TYPE_REGULAR};
  // Index 40 lies beyond the ten points held. The message also asks for the other direction, so
  // both the closest point and the direction must stay as they were.
  Command(NAV_GLIDRA_TRKQ, NAV_GL_TRKQ_NAV_REVERSED, r);
  EXPECT_EQ(T_NAV_GLIDRA_pTrkqData()->u32ClosestTP, 2u);
  EXPECT_EQ(T_NAV_GLIDRA_pTrkqData()->bToStart, TRUE);
}

TEST_F(Glidra, RecordingHoldsAtMost352PointsInItsBox) {
  // This first position is point 1 of the recording, so the loop's point i is number i + 1 and i =
  // 351 brings the count to 352.
  Point(NAV_GL_TRKQ_REC_STARTED, kBoat);
  POINT lo = kBoat, hi = kBoat;
  for (int i = 1; i <= 400; i++) {
    // A zig-zag that keeps widening: points past 352 would widen the box.
    const POINT pt{kBoat.x + (i % 2 ? -i : i), kBoat.y + (i % 3 ? i : -i)};
    // The expected box grows with accepted points only. Since the zig-zag keeps widening, a box
    // updated by a dropped point would differ.
    if (i < 352) {
      lo = POINT{std::min(lo.x, pt.x), std::min(lo.y, pt.y)};
      hi = POINT{std::max(hi.x, pt.x), std::max(hi.y, pt.y)};
    }
    Point(NAV_GL_TRKQ_REC_ADD_POINT, pt);
  }
  const TREKLA* p = T_NAV_GLIDRA_vGetRecordedTrkq();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tHeader.nCount, 352u);
  EXPECT_EQ(p->tHeader.ptLowerLeft.x, lo.x);
  EXPECT_EQ(p->tHeader.ptLowerLeft.y, lo.y);
  EXPECT_EQ(p->tHeader.ptUpperRight.x, hi.x);
  EXPECT_EQ(p->tHeader.ptUpperRight.y, hi.y);
  EXPECT_EQ(p->tHeader.u32Color, GLIDRA_PATH_COLOR);
  EXPECT_EQ(p->tHeader.u32Style, TREKLA_STYLE_WIDE_LINE);
  EXPECT_EQ(T_NAV_GLIDRA_pTrkqData()->eTrkqType, TREKLA_TYPE_RECORDING);
  Command(NAV_GLIDRA_TRKQ, NAV_GL_TRKQ_REC_ENDED, nullptr);
  EXPECT_EQ(T_NAV_GLIDRA_vGetRecordedTrkq(), nullptr);
}

TEST_F(Glidra, HeadingMenuAndUnknownCommands) {
  H_DATABASE_bUpdateValueFloat(FCID("IBRG"), 359.7f, P_NORMAL);
  Command(NAV_GLIDRA_MENU, NAV_GL_MENU_SHOW_AP_OFFSET, nullptr);
  // 359.7 is cut to 359; rounding would give 360, which is no longer a heading below a full turn.
  EXPECT_EQ(U("GLAO"), 359u);
  EXPECT_TRUE(T_NAV_GLIDRA_bDisplayAPNewHeadingLine());
  const auto menus = Menus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].title, "Adjust Direction");
  EXPECT_EQ(menus[0].d.control, M_ANGLE_ADJUST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  T_NAV_GLIDRA_vOnSetNewAPHeading();
  // Sending the heading also takes its line off the chart, and the command carries the same 359
  // that was stored.
  EXPECT_FALSE(T_NAV_GLIDRA_bDisplayAPNewHeadingLine());
  const auto sent = MotorCommands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].eGlidraCmd, GL_CMD_ADJUST_AUTOPILOT);
  EXPECT_EQ(sent[0].u32ItemIndex, 359u);

  Start(HeapPath("PATH", 10, kBoat), TREKLA_TYPE_REGULAR, 0);
  const TREKLA* before = T_NAV_GLIDRA_vGetRecordedTrkq();
  // The sub-command is one that would end navigation, so the held path survives only if the
  // unknown command is turned away before its sub-command is read.
  Command((NAV_GLIDRA_CMD)4, NAV_GL_TRKQ_NAV_ENDED, nullptr);
  // An unknown sub-command may still bring a payload, which is given away like any other.
  Command(NAV_GLIDRA_TRKQ, 7, H_MEMORY_pvMalloc(16));
  EXPECT_EQ(T_NAV_GLIDRA_vGetRecordedTrkq(), before);
  EXPECT_TRUE(Menus().empty());
}

TEST_F(Glidra, ExpressListByMotorNavigationAndFollowedPath) {
  const U16 a = Store("ALPHA", {kBoat.x + 100, kBoat.y});
  const U16 b = Store("BRAVO", {kBoat.x + 300, kBoat.y});
  // The motor follows a copy of BRAVO.
  TREKLA* followed = HeapPath("BRAVO", 5, {kBoat.x + 300, kBoat.y});
  // The copy has no identity while the stored BRAVO has one, so the followed path has to be
  // recognised by something other than its identity. Name and points are the same in both.
  Start(followed, TREKLA_TYPE_REGULAR, 0);
  Drain();
  struct Case {
    const char* what;
    BOOLEAN bMotorNav;
    U16 slot;
    std::vector<std::string> choices;
  } cases[] = {
      {"motor navigation off", FALSE, a, {"Edit", "Delete", "Move", "Copy"}},
      {"motor navigation on", TRUE, a,
       {"Edit", "Delete", "Navigate to Start", "Navigate to End", "Move", "Copy"}},
      {"the followed path, navigation on", TRUE, b, {"Edit", "Delete", "Navigate to Start", "Navigate to End"}},
      {"the followed path, navigation off", FALSE, b, {"Edit", "Delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), c.bMotorNav, P_NORMAL);
    T_NAV_vUpdateCursorTrekla(c.slot);
    EXPECT_EQ(U("ICIT"), c.slot);
    const auto menus = Menus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].title, "Trekla");
    EXPECT_EQ(menus[0].d.menuPriority, MENU_MARK);
    EXPECT_EQ(menus[0].d.parameters.actionList.FourCharId, FCID("ICIT"));
    std::vector<bool> confirm;
    EXPECT_EQ(Choices(menus[0].d, &confirm), c.choices);
    // Delete is the one row that asks before it acts.
    for (size_t i = 0; i < confirm.size(); i++) EXPECT_EQ(confirm[i], c.choices[i] == "Delete") << c.choices[i];
  }
  // 0xFFFF means no path under the cursor, so the menu is withdrawn and no new one takes its
  // place.
  T_NAV_vUpdateCursorTrekla(0xFFFF);
  const auto gone = Menus();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].title, "-Trekla");

  // The followed path is neither edited nor deleted.
  T_NAV_vUpdateCursorTrekla(b);
  pelvar_test_clicks();
  Alarms();
  const std::string note = "+" + std::to_string(NAV_UI_ALARM) + ":";
  T_NAV_vEditCursorTrekla();
  EXPECT_EQ(Alarms(), (std::vector<std::string>{note + "The selected data is in use and cannot be edited"}));
  T_NAV_vDeleteCursorTrekla();
  EXPECT_EQ(Alarms(), (std::vector<std::string>{note + "This Trekla is in use and cannot be deleted"}));
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_EQ(s_Trekla[b].tHeader.nCount, 5u);
}

// The readable cases fit 10485760 / scale: 10485760 / 20 = 524288 and 10485760 / 2097152 = 5. The
// fallback of 160 is what a scale of 65536 would give, and it also keeps a scale of 0 from being
// divided by.
TEST_F(Glidra, NearbyPathHalfWidthFollowsTheScale) {
  struct Case {
    const char* what;
    bool bReadable;
    S32 scale;
    S32 halfWidth;
  } cases[] = {
      {"2097152: the minimum", true, 2097152, 5},
      {"20", true, 20, 524288},
      {"0 counts as unreadable", true, 0, 160},
      {"unreadable", false, 0, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bReadable)
      H_DATABASE_bUpdateValueS32(FCID("ICPM"), c.scale, P_NORMAL);
    else
      H_DATABASE_vRelinquishOwnership(FCID("ICPM"));
    EXPECT_EQ(T_NAV_s32NearbyTreklaHalfWidth(), c.halfWidth);
  }
}

TEST_F(Glidra, CopiesTakeTheNextFreeNumber) {
  for (const char* n : {"TK0001", "TK0002", "TK0003"}) Store(n, {kBoat.x, kBoat.y + 400});
  const U16 src = Store("SOURCE", {kBoat.x + 100, kBoat.y});
  // SIID holds the last number used. From 1 the search passes 2 and 3, which are taken, and
  // settles on 4; the next copy goes on from there to 5.
  H_DATABASE_bUpdateValueU32(FCID("SIID"), 1, P_NORMAL);
  struct Case {
    const char* name;
    U32 siid;
  } cases[] = {{"TK0004", 4}, {"TK0005", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each copy, because copying leaves no path under the cursor.
    H_DATABASE_bUpdateValueU32(FCID("ICIT"), src, 2);
    // The menu call sets up the record being moved or copied, so it has to come before the copy.
    T_NAV_vShowCopyCursorTreklaMenu();
    T_NAV_vCopyCursorTrekla();
    const U16 slot = T_NAV_u16FindTreklaByUid(0);  // never: copies get an identity
    EXPECT_EQ(slot, NAV_NO_ITEM);
    U16 found = NAV_NO_ITEM;
    // Looked up by name since the copy does not report its slot; slots with no points are empty
    // and are skipped.
    for (U16 i = 0; i < MAX_TREKLAS; i++)
      if (s_Trekla[i].tHeader.nCount != 0 && std::string(s_Trekla[i].tHeader.sName) == c.name) found = i;
    ASSERT_NE(found, NAV_NO_ITEM);
    EXPECT_EQ(U("SIID"), c.siid);
    EXPECT_NE(s_Trekla[found].tHeader.u64UID, s_Trekla[src].tHeader.u64UID);
    EXPECT_EQ(s_Trekla[found].tHeader.u32Color, GLIDRA_PATH_COLOR);
    EXPECT_EQ(s_Trekla[found].tHeader.u32Style, TREKLA_STYLE_WIDE_LINE);
    EXPECT_EQ(U("ICIT"), 0xFFFFu);
  }
  // After 9999 comes 1 (taken), then 2 (taken) ... the first free number.
  H_DATABASE_bUpdateValueU32(FCID("SIID"), 9999, P_NORMAL);
  Store("TK9999", {kBoat.x, kBoat.y - 400});
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), src, 2);
  T_NAV_vShowCopyCursorTreklaMenu();
  T_NAV_vCopyCursorTrekla();
  // The number wraps from 9999 to 1, then passes 1 to 5: three stored at the start and the two
  // copies made above. 6 is the first one free.
  EXPECT_EQ(U("SIID"), 6u);
}

TEST_F(Glidra, MoveKeepsSlotNameAndIdentity) {
  const U16 src = Store("WALLEYE", {kBoat.x + 100, kBoat.y});
  // A copy by value, as the slot itself is rewritten by the move.
  const TREKLA before = s_Trekla[src];
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), src, 2);
  T_NAV_vShowMoveCursorTreklaMenu();
  EXPECT_EQ(T_NAV_u32MoveCopyTrekla(), src);
  // The preview follows the sliders through the settings handler.
  H_DATABASE_bUpdateValueFloat(FCID("GLID"), 0.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("GLIO"), 30.48f, 2);
  // The slider changes arrive as messages in navigation's mailbox. Without handling them here the
  // preview would not have moved, and the move would store the old points.
  pelvar_test_pump(M_NAV, T_NAV_vHandleMessage);
  T_NAV_vMoveCursorTrekla();
  const TREKLA& after = s_Trekla[src];
  EXPECT_EQ(std::string(after.tHeader.sName), "WALLEYE");
  EXPECT_EQ(after.tHeader.u64UID, before.tHeader.u64UID);
  EXPECT_EQ(after.tHeader.nCount, before.tHeader.nCount);
  // 30.48 m north is about 30.48 / cos(lat) Mercator metres.
  const S32 dy = after.aTrackPoints[0].y - before.aTrackPoints[0].y;
  // At the boat's latitude the cosine is about 0.64, so 30.48 m come to about 48 units. The limits
  // are wide enough for rounding but shut out an unscaled 30.
  EXPECT_GT(dy, 30);
  EXPECT_LT(dy, 80);
  EXPECT_EQ(after.aTrackPoints[0].x, before.aTrackPoints[0].x);
  // Still one path: a move replaces the record in its slot and does not add another.
  EXPECT_EQ(T_NAV_TWR_u16GetTreklaCount(), 1u);
  const auto sent = MotorCommands();
  ASSERT_EQ(sent.size(), 1u);
  // The motor is told to drop its own copy, which has the old points.
  EXPECT_EQ(sent[0].eGlidraCmd, GL_CMD_DELETE_TREKLA);
  // The file holds the moved path.
  TREKLA onDisk{};
  {
    std::FILE* f = std::fopen(File("treklas", src).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<U8> image(4096);
    const size_t n = std::fread(image.data(), 1, image.size(), f);
    std::fclose(f);
    // Without this the subtraction below would wrap for a short file and the decoder would read
    // outside the buffer.
    ASSERT_GE(n, (size_t)NAV_TREKLA_RECORD_SIZE);
    // The record is taken as the last NAV_TREKLA_RECORD_SIZE bytes, whatever stands before it in
    // the file.
    T_NAV_DATA_vDecodeTrekla(image.data() + (n - NAV_TREKLA_RECORD_SIZE), &onDisk);
  }
  EXPECT_EQ(onDisk.aTrackPoints[0].y, after.aTrackPoints[0].y);
}

// Sliders are moved and the preview follows, then the menu is left without choosing. Slider values
// and preview go back to rest, and the stored path must not differ by a byte.
TEST_F(Glidra, LeavingTheFloatingMenuRestsTheSliders) {
  const U16 src = Store("WALLEYE", {kBoat.x + 100, kBoat.y});
  const TREKLA before = s_Trekla[src];
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), src, 2);
  T_NAV_vShowCopyCursorTreklaMenu();
  H_DATABASE_bUpdateValueFloat(FCID("GLID"), 45.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("GLIO"), 20.0f, 2);
  pelvar_test_pump(M_NAV, T_NAV_vHandleMessage);
  T_NAV_vResetMoveCopyTrekla();
  EXPECT_EQ(F("GLID"), 0.0f);
  // The distance rests at 3.0, not at 0 as the direction does.
  EXPECT_EQ(F("GLIO"), 3.0f);
  EXPECT_EQ(T_NAV_u32MoveCopyTrekla(), 0xFFFFu);
  EXPECT_EQ(T_NAV_pGetMoveCopyTrekla()->tHeader.nCount, 0u);
  EXPECT_EQ(T_NAV_TWR_u16GetTreklaCount(), 1u);
  EXPECT_EQ(std::memcmp(&s_Trekla[src], &before, sizeof before), 0);
}

// ---- Contour following -----------------------------------------------------------------

struct FakeLibrary {
  // The tests fill track and depths with what the library is to answer, and read the remaining
  // values to see what it was asked.
  static inline std::vector<POINT> track;
  static inline std::vector<S32> depths;
  static inline double dOffset = 0.0, dLon = 0.0, dLat = 0.0;
  static inline int nWidth = 0;
  static inline U32 u32Option = 0;
  static inline int nRequests = 0;
  static inline U16 u16Target = 0;
  static inline TARQ_CONTOUR* const kTrack = reinterpret_cast<TARQ_CONTOUR*>(0x1000);
  static TARQ_CONTOUR* Request(TARQ_CONTOUR*, U32 o, double lon, double lat, double, double, double off, int w, int,
                               int) {
    u32Option = o;
    dLon = lon;
    dLat = lat;
    dOffset = off;
    nWidth = w;
    nRequests++;
    // Handles are made-up numbers that are never followed as pointers. They count up, so the first
    // request after a reset gives 0x1001, the value the reversing test passes back in.
    return reinterpret_cast<TARQ_CONTOUR*>(0x1000 + nRequests);
  }
  static POINT* Track(TARQ_CONTOUR*, int* pn) {
    *pn = (int)track.size();
    // The pointer goes straight into the vector, so it holds only until a test changes the track.
    return track.data();
  }
  static S32* Depths(TARQ_CONTOUR*, int* pn) {
    *pn = (int)depths.size();
    return depths.data();
  }
  static TARQ_CONTOUR* Clear(TARQ_CONTOUR*) { return nullptr; }
  static TARQ_CONTOUR* Highlight(TARQ_CONTOUR* p, U32, U32) { return p; }
  static BOOLEAN Image(TARQ_CONTOUR*, const U32*, U32, U32) { return TRUE; }
  static U16 Target(void) { return u16Target; }
};
// The entries are matched by position, so their order has to follow the members of
// T_NAV_CONTOUR_LIBRARY.
const T_NAV_CONTOUR_LIBRARY kFake = {FakeLibrary::Request, FakeLibrary::Track, FakeLibrary::Depths,
                                     FakeLibrary::Clear, FakeLibrary::Highlight, FakeLibrary::Image};

// Adds a recorded contour library and a target index under the test's control to the motor
// fixture.
class Contour : public Glidra {
 protected:
  void SetUp() override {
    Glidra::SetUp();
    T_NAV_GLIDRA_vSetContourLibrary(&kFake);
    T_NAV_GLIDRA_vSetTargetIndexSource(FakeLibrary::Target);
    FakeLibrary::track.clear();
    for (int i = 0; i < 10; i++) FakeLibrary::track.push_back(POINT{-93000000 + i * 100, 45000000 + i * 100});
    // Depths are in tenths of a foot, as the 5 ft alarm and its limit of 50 show. 80 is thus 8 ft,
    // deep enough to raise nothing.
    FakeLibrary::depths.assign(10, 80);
    FakeLibrary::nRequests = 0;
  }
  // The two signs tell on which side the water is deeper when heading for the start and for the
  // end. They decide the sign of the offset that is requested.
  void Pick(S32 deeperStart, S32 deeperEnd) {
    const S32 deeper[2] = {deeperStart, deeperEnd};
    const S32 azimuth[2] = {10, 200};
    T_NAV_GLIDRA_vSetContourPick(reinterpret_cast<TARQ_CONTOUR*>(0x500), "12 feet", 12, deeper, azimuth, "LAKE");
  }
};

TEST_F(Contour, StartTowardsTheEndRequestsTheSignedOffset) {
  Pick(1, -1);
  T_NAV_vHandleGoTo_ShowFollowContour();
  Menus();
  H_DATABASE_bUpdateValueFloat(FCID("GLFO"), 10.0f, 2);
  pelvar_test_clicks();
  Command(NAV_GLIDRA_FTC, NAV_GL_FTC_START_2, nullptr);
  EXPECT_EQ(FakeLibrary::u32Option, 2u);
  // The second start uses the end's sign: -1 * 10.0 = -10. With the start's sign it would have
  // been +10.
  EXPECT_DOUBLE_EQ(FakeLibrary::dOffset, -10.0);
  EXPECT_EQ(FakeLibrary::nWidth, 11);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_TRUE(T_NAV_GLIDRA_bContourFollowed());
  const TREKLA* t = T_NAV_GLIDRA_pContourTrekla();
  // Only the first 12 characters are compared, so the name may carry something after them.
  EXPECT_EQ(std::string(t->tHeader.sName, 12), "CONTOUR TRKQ");
  EXPECT_EQ(t->tHeader.nCount, 10u);
  EXPECT_EQ(t->tHeader.u32Color, GLIDRA_CONTOUR_COLOR);
  const auto sent = MotorCommands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].eGlidraCmd, GL_CMD_START_FTC);
}

// The menu's two ends are rows of an icon alone: without their icons they
// were empty rows.
TEST_F(Contour, TheMenusRowsCarryTheirIcons) {
  Pick(1, -1);
  T_NAV_vHandleGoTo_ShowFollowContour();
  const auto menus = Menus();
  const struct {
    const char* title;
    const ICON* pIcon;
    S32 w, h;
    bool bIconOnly;
  } cases[] = {{"Navigate to Start", &followTheContour1_icon, 48, 32, true},
               {"Navigate to End", &followTheContour2_icon, 48, 32, true},
               {"Contour Offset", &ContourOffset_icon, 32, 32, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Found by title, so the order in which the rows are registered does not matter.
    const auto it = std::find_if(menus.begin(), menus.end(), [&](const Registration& r) { return r.title == c.title; });
    ASSERT_NE(it, menus.end());
    EXPECT_EQ(it->pIcon, c.pIcon);
    EXPECT_EQ(c.pIcon->nWidth, c.w);
    EXPECT_EQ(c.pIcon->nHeight, c.h);
    if (c.bIconOnly) EXPECT_TRUE(it->d.parameters.actionExt.bDispIconOnly);
  }
}

// A single depth below the limit is enough to raise the alarm, and 50 itself does not count as
// below. Otherwise the alarm is cleared, even if nothing was raised before or there are no depths
// at all.
TEST_F(Contour, ShallowDepthRaisesTheAlarmAndDeepWithdrawsIt) {
  const std::string raised = "+" + std::to_string(FTC_MINDEPTH_ALARM) +
                             ":The selected path is below 5ft. Do you want to continue?";
  const std::string cleared = "-" + std::to_string(FTC_MINDEPTH_ALARM);
  struct Case {
    const char* what;
    std::vector<S32> depths;
    std::string alarm;
  } cases[] = {
      {"one depth of 49", {80, 70, 49, 90}, raised},
      {"all 50 or more", {50, 50, 51, 900}, cleared},
      {"no depths", {}, cleared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLibrary::depths = c.depths;
    Pick(1, 1);
    {
      // A direct call to T_NAV_GLIDRA_bFollowContour is made with this resource held, whereas the
      // tests that go through Command do not take it themselves. The inner block gives it back
      // before the messages are read.
      L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
      ASSERT_TRUE(T_NAV_GLIDRA_bFollowContour(reinterpret_cast<TARQ_CONTOUR*>(0x500), 1, 3.0f));
    }
    EXPECT_EQ(Alarms(), (std::vector<std::string>{c.alarm}));
  }
}

TEST_F(Contour, ExtendingWhileReversedStartsAfterTheMirroredTarget) {
  Pick(1, 1);
  {
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    ASSERT_TRUE(T_NAV_GLIDRA_bFollowContour(reinterpret_cast<TARQ_CONTOUR*>(0x500), 1, 0.0f));
    // Option 4 turns round the path just requested: 0x1001 is the handle of the first request.
    ASSERT_TRUE(T_NAV_GLIDRA_bFollowContour(reinterpret_cast<TARQ_CONTOUR*>(0x1001), 4, 0.0f));
  }
  ASSERT_TRUE(T_NAV_GLIDRA_bContourReversed());
  // Of ten points, target 3 counted from the other end is 9 - 3 = 6, and the extension starts at
  // the point after it, index 7. Its position is converted to degrees because that is what the
  // library is asked with.
  const POINT seventh = T_NAV_GLIDRA_pContourTrekla()->aTrackPoints[7];
  POSITION expected{};
  nv_MeterToDegr(&seventh, &expected);
  FakeLibrary::u16Target = 3;
  Command(NAV_GLIDRA_FTC, NAV_GL_FTC_EXTEND, nullptr);
  EXPECT_EQ(FakeLibrary::u32Option, 6u);
  EXPECT_DOUBLE_EQ(FakeLibrary::dLon, expected.lon);
  EXPECT_DOUBLE_EQ(FakeLibrary::dLat, expected.lat);
  // A target beyond the path is refused: no request.
  const int before = FakeLibrary::nRequests;
  // Ten points have indexes 0 to 9, so 10 is the first target outside the path.
  FakeLibrary::u16Target = 10;
  Command(NAV_GLIDRA_FTC, NAV_GL_FTC_EXTEND, nullptr);
  EXPECT_EQ(FakeLibrary::nRequests, before);
}

TEST_F(Contour, LongTracksAreCutAt352) {
  FakeLibrary::track.clear();
  // 500 points from the library are more than a path can hold. The point list and the path's
  // header must agree on the shortened count, or a reader would run past the stored points.
  for (int i = 0; i < 500; i++) FakeLibrary::track.push_back(POINT{-93000000 + i * 10, 45000000});
  Pick(1, 1);
  L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
  ASSERT_TRUE(T_NAV_GLIDRA_bFollowContour(reinterpret_cast<TARQ_CONTOUR*>(0x500), 1, 0.0f));
  U32 n = 0;
  T_NAV_GLIDRA_pContourPoints(&n);
  EXPECT_EQ(n, 352u);
  EXPECT_EQ(T_NAV_GLIDRA_pContourTrekla()->tHeader.nCount, 352u);
}

// The waypoint is sent to the motor for either icon; the Pinhold icon adds flag 0x100. Each case
// puts its waypoint in CLWC, the entry the call goes by.
TEST_F(Glidra, PinholdAtTheLastWaypointHoldsOnlyForThePinholdIcon) {
  H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), TRUE, P_NORMAL);
  struct Case {
    const char* what;
    U8 icon;
    U32 flags;
  } cases[] = {{"Pinhold icon", GLIDRA_PINHOLD_ICON, 0x100}, {"another icon", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WAYPOINT w = Wpt("HOLD", kBoat.x + 20, kBoat.y + 20);
    w.u8Icon = c.icon;
    const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    H_DATABASE_bUpdateValueU32(FCID("CLWC"), id, P_NORMAL);
    T_NAV_vPinholdLastWaypoint();
    const auto sent = MotorCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].eGlidraCmd, GL_CMD_GOTO_WAYPOINT);
    EXPECT_EQ(sent[0].u32flags, c.flags);
  }
  // Far away: the note and no command.
  WAYPOINT far = Wpt("FAR", kBoat.x + 5000, kBoat.y);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), T_NAV_u16WaypointAdd(&far, TRUE, FALSE), P_NORMAL);
  // Clears messages caused by adding the waypoints, so that the note is the only one left to
  // compare.
  Alarms();
  T_NAV_vPinholdCursorWaypoint();
  EXPECT_TRUE(MotorCommands().empty());
  EXPECT_EQ(Alarms(), (std::vector<std::string>{"+" + std::to_string(NAV_UI_ALARM) +
                                                ":Selected location is too far for Glidra navigation"}));
}

}  // namespace
