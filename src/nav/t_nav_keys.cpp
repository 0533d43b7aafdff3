// The navigation task's keys.
//
// Runs on the navigation task's thread only: the statics below (the zoom
// press, the snapping of the cursor, the registration flag) need no lock.
// Everything the keys change is a settings item that the chart, overlay and
// view tasks read, or a menu, a go-to or a mark started through their own
// modules. Every key that is handled ends with one tone, accepted
// (semaphore 102) or refused (103); a few cases end silently where the
// keyboard's repeats would otherwise click on and on.
//
// The road of a cursor key in a 2D chart pane: the start point (the cursor,
// or the boat the first time), a snap search in a strip ahead of the cursor
// for a Trekla path end or a waypoint, then either the jump onto what was
// found or a step of a few pixels turned by the chart's heading, and last
// the cursor items ("ICLT", "ICLN", "ICTD", "ICND", "ICBH", "ICBD"). A
// snapped cursor holds for four repeats so the user can let go on it.
#include "nav/t_nav_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/t_chart.h"
#include "chart/u_chart_generic.h"
#include "chartkit/gr_context.h"
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_cursor.h"
#include "nav/t_nav_db.h"
#include "nav/t_nav_mark.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nav_views.h"
#include "common/u_datum.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "overlay/t_nav_ibrf.h"
#include "sonarview/t_n_history.h"
#include "system/h_database.h"
#include "platform/h_tick.h"
#include "system/u_convert.h"
#include "ui/t_info_box.h"
#include "ui/u_menu.h"

const char* const No_Saved_Waypoints[NUM_LANGUAGES] = UI_TEXT(No_Saved_Waypoints);
const char* const MOB_navigation_in_progress[NUM_LANGUAGES] = UI_TEXT(MOB_navigation_in_progress);
const char* const Select_Point_to_GoTo[NUM_LANGUAGES] = UI_TEXT(Select_Point_to_GoTo);
const char* const Cannot_Follow_Trekla[NUM_LANGUAGES] = UI_TEXT(Cannot_Follow_Trekla);

const char* const Waypoint_Info[NUM_LANGUAGES] = UI_TEXT(Waypoint_Info);
const char* const Chart_Info[NUM_LANGUAGES] = UI_TEXT(Chart_Info);
const char* const View_Snapshot[NUM_LANGUAGES] = UI_TEXT(View_Snapshot);
const char* const GoTo_Menu[NUM_LANGUAGES] = UI_TEXT(GoTo_Menu);
const char* const Go_To_Point[NUM_LANGUAGES] = UI_TEXT(Go_To_Point);
const char* const Forward_from_Point[NUM_LANGUAGES] = UI_TEXT(Forward_from_Point);
const char* const Reverse_from_Point[NUM_LANGUAGES] = UI_TEXT(Reverse_from_Point);
const char* const Route0[NUM_LANGUAGES] = UI_TEXT(Route0);
const char* const Route1[NUM_LANGUAGES] = UI_TEXT(Route1);
const char* const Route2[NUM_LANGUAGES] = UI_TEXT(Route2);
const char* const Route3[NUM_LANGUAGES] = UI_TEXT(Route3);
const char* const Route4[NUM_LANGUAGES] = UI_TEXT(Route4);
const char* const Route0_Nav[NUM_LANGUAGES] = UI_TEXT(Route0_Nav);
const char* const Route1_Nav[NUM_LANGUAGES] = UI_TEXT(Route1_Nav);
const char* const Route2_Nav[NUM_LANGUAGES] = UI_TEXT(Route2_Nav);
const char* const Route3_Nav[NUM_LANGUAGES] = UI_TEXT(Route3_Nav);
const char* const Route4_Nav[NUM_LANGUAGES] = UI_TEXT(Route4_Nav);

namespace {

constexpr U32 NO_ITEM = NAV_NO_ITEM;
constexpr U32 CHART_KEYS = KEY_MASK_CURSOR | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_INFO;
constexpr S32 ZOOM_MAX = 25;
// Repeats a snapped cursor stays put for.
constexpr U32 SNAP_HOLD_REPEATS = 4;
// A snap further on must lie more than this many pixels from the last one.
constexpr double SNAP_RELEASE_PIXELS = 6.0;
constexpr int MAX_ROUTES_UNDER_CURSOR = 5;
constexpr S64 MAX_STEP_PIXELS = 1024;

const LANG_TEXT kRouteLists[MAX_ROUTES_UNDER_CURSOR] = {Route0, Route1, Route2, Route3, Route4};
const LANG_TEXT kRouteNavLists[MAX_ROUTES_UNDER_CURSOR] = {Route0_Nav, Route1_Nav, Route2_Nav, Route3_Nav,
                                                          Route4_Nav};

U32 s_nSnapCount = 0;
POINT s_ptLastSnap{};
BOOLEAN s_bSonarCursorView = FALSE;
S32 s_aRoutesUnderCursor[MAX_ROUTES_UNDER_CURSOR] = {-1, -1, -1, -1, -1};
BOOLEAN s_bKeysRegistered = FALSE;
// EXIT taken for the chart cursor. The keyboard task gives back the task's
// first EXIT entry whichever took it, so the cursor gives EXIT back only
// when it took it: "ICAC" is shared with the sonar's cursor, and a view
// change clears the cursor whether or not it was on, which would otherwise
// take EXIT from a dialog the navigation task has open.
BOOLEAN s_bCursorExitHeld = FALSE;
// The menu task reads an info menu's list after the key was handled: the
// lists live on.
LANG_TEXT s_aGoToItems[MAX_ROUTES_UNDER_CURSOR + 1] = {};

// ---- Items ------------------------------------------------------------------------------

using t_nav_db::bReadFloat;
using t_nav_db::bReadS32;
using t_nav_db::bReadTrue;
using t_nav_db::bReadU32;
using t_nav_db::vPutFloat;
using t_nav_db::vPutS32;
void vPutBool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

LAYER_ID eViewNow() {
  LAYER_ID v = U_VIEW_eCurrentView();
  return v == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : v;
}
SPLIT_WINDOW_TYPE eSplitNow() {
  SPLIT_WINDOW_TYPE s = U_VIEW_eCurrentSplit();
  return s == UNKNOWN_SPLIT ? U_VIEW_eCurrentSplit() : s;
}

// A scale item of the chart as drawn: a divisor, so 0 and below count as
// unreadable as much as a missing item does.
bool bReadScale(const char (&id)[5], S32* p) { return bReadS32(id, p) && *p > 0; }

struct BOAT {
  POINT pt;
  float fHeading;
};
bool bReadBoat(BOAT* b) {
  S32 x = 0, y = 0;
  float h = 0.0f;
  if (!bReadS32("ILAT", &y) || !bReadS32("ILON", &x) || !bReadFloat("IHDG", &h)) return false;
  float hc = 0.0f;
  if (bReadFloat("IHDC", &hc)) h = hc;
  *b = BOAT{POINT{x, y}, h};
  return true;
}

// East-west across the date line: once round the world, twice for a step
// that starts beyond it.
S32 s32WrapX(S64 x) {
  for (int i = 0; i < 2 && x > NAV_MM_HALF_WORLD_X; i++) x -= NAV_MM_WORLD_X;
  for (int i = 0; i < 2 && x < -NAV_MM_HALF_WORLD_X; i++) x += NAV_MM_WORLD_X;
  return (S32)std::clamp<S64>(x, -NAV_MM_HALF_WORLD_X, NAV_MM_HALF_WORLD_X);
}

// Clamped to the latitude limit; whether it needed clamping.
bool bClampY(S64 y, S32* pY) {
  *pY = (S32)std::clamp<S64>(y, -NAV_MM_MAX_Y, NAV_MM_MAX_Y);
  return *pY != y;
}

// ---- Zoom ---------------------------------------------------------------------------------

void vZoomKey(const MSG_KEY_CHANGE* k) {
  if (k->state == KEY_DOWN) {
    // 0 means no press pending: a press read at the timer's 0 counts as 1.
    T_NAV_vSetZoomKeyDownTime(std::max<U32>(1, H_TICK_u32ReadFreeRunningTimerInMilliSeconds()));
    T_CHART_vChartDeclutterHandleZoom();
    return;
  }
  vPutBool("KZHD", FALSE);
  if (T_NAV_u32ZoomKeyDownTime() == 0) {
    // The tick turned the hold into a declutter: no zoom step.
    T_CHART_vChartDeclutterHandleZoom();
    return;
  }
  const LAYER_ID v = eViewNow();
  const SPLIT_WINDOW_TYPE s = eSplitNow();
  const bool bBirdsEye = T_NAV_bIsMyBirdsEyeCursorView(v, s);
  const bool bLeftChart = !bBirdsEye && T_NAV_bIsMyChartPlusChartLeftView(v, s);
  const char(&item)[5] = bBirdsEye ? "SNBS" : bLeftChart ? "SNCL" : "SNCS";
  S32 z = 0;
  const bool bRead = H_DATABASE_bFetchS32(FCID(item), &z, nullptr, nullptr) != FALSE;
  bool bTaken = false;
  if (k->key == KEY_MASK_ZOOM_OUT) {
    if (bRead && z < ZOOM_MAX) {
      H_DATABASE_bUpdateValueS32(FCID(item), z + 1, P_NORMAL);
      bTaken = true;
    }
  } else {
    const S32 s32Min = U_CHART_GENERIC_bIsChartCardOpen() ? 9 : 8;
    if (bRead && z > s32Min) {
      H_DATABASE_bUpdateValueS32(FCID(item), z - 1, P_NORMAL);
      bTaken = true;
      // The chart task animates the step in.
      if (!bBirdsEye && !bLeftChart) {
        vPutS32("KZMC", 1, D_SIGNED32);
        vPutFloat("KSMC", 0.0f, D_FLOAT);
        vPutS32("KTMC", 0, D_SIGNED32);
      } else if (bLeftChart) {
        vPutS32("KZLC", 1, D_SIGNED32);
        vPutFloat("KSLC", 0.0f, D_FLOAT);
        vPutS32("KTLC", 0, D_SIGNED32);
      }
    }
  }
  if (bTaken) {
    U32 u32Nip = 0;
    if (H_DATABASE_bFetchU32(FCID("INIP"), &u32Nip, nullptr, nullptr) && u32Nip != 0) vPutBool("IARO", TRUE);
  }
  vClick(bTaken);
  T_NAV_vSetZoomKeyDownTime(0);
  T_CHART_vChartDeclutterHandleZoom();
}

// ---- Cursor ---------------------------------------------------------------------------------

void vPublishCursor(const POINT& boat, const POINT& cursor) {
  vPutS32("ICLT", cursor.y, D_POSITION_LAT_MM);
  vPutS32("ICLN", cursor.x, D_POSITION_LON_MM);
  T_NAV_vPublishCursorDegrees(cursor);
  T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vActivateIfNot(void) {
  if (!bReadTrue("ICAC")) T_NAV_vMakeCursorActive();
}

void vBirdsEye(const MSG_KEY_CHANGE* k, const BOAT& boat) {
  S32 s32Scale = 0;
  if (!bReadScale("IBPM", &s32Scale)) {
    vClick(false);
    return;
  }
  POINT pt = boat.pt;
  float fHeading = boat.fHeading;
  S32 x = 0, y = 0;
  float h = 0.0f;
  if (bReadTrue("ICAC") && bReadS32("ICLT", &y) && bReadS32("ICLN", &x) && bReadFloat("ICHD", &h)) {
    pt = POINT{x, y};
    fHeading = h;
  }
  const S32 s32Quotient = 0x800000 / s32Scale;
  const S32 step = s32Quotient > 32766 ? 32767 : std::max<S32>(1, s32Quotient);
  const CURSOR_POSITION c = k->cursor;
  const bool bForward = c == CURSOR_NORTH || c == CURSOR_NORTH_EAST || c == CURSOR_NORTH_WEST;
  const bool bBack = c == CURSOR_SOUTH_EAST || c == CURSOR_SOUTH || c == CURSOR_SOUTH_WEST;
  const bool bRight = c == CURSOR_NORTH_EAST || c == CURSOR_EAST || c == CURSOR_SOUTH_EAST;
  const bool bLeft = c == CURSOR_SOUTH_WEST || c == CURSOR_WEST || c == CURSOR_NORTH_WEST;
  if (!bForward && !bBack && !bRight && !bLeft) return;
  if (bForward || bBack) {
    const S32 hd = (S32)std::lround(fHeading);
    const S64 dx = ((S64)U_NAV_nIntSin(hd) * step + 0x8000) >> 16;
    const S64 dy = ((S64)U_NAV_nIntCos(hd) * step + 0x8000) >> 16;
    const S64 sign = bForward ? 1 : -1;
    pt.x = s32WrapX(pt.x + sign * dx);
    bClampY(pt.y + sign * dy, &pt.y);
  }
  if (bRight) fHeading = (float)std::fmod((double)fHeading + 3.0, 360.0);
  if (bLeft) fHeading = (float)std::fmod((double)fHeading + 357.0, 360.0);
  vActivateIfNot();
  vPutS32("ICLT", pt.y, D_POSITION_LAT_MM);
  vPutS32("ICLN", pt.x, D_POSITION_LON_MM);
  vPutFloat("ICHD", fHeading, D_HEADING);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  if (k->count <= 1) vClick(true);
}

// The heading of a cursor key, degrees clockwise from north (north = 1).
U16 u16KeyHeading(CURSOR_POSITION c) { return (U16)(((S32)c - 1) * 45); }

// The key's step in pixels, x east and y north.
void vKeyOffset(CURSOR_POSITION c, S64 p, S64* px, S64* py) {
  static constexpr S8 kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr S8 kDy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  *px = kDx[c - 1] * p;
  *py = kDy[c - 1] * p;
}

// Pixels between two points at the chart's scale.
double dPixelsApart(const POINT& a, const POINT& b, S32 s32Scale) {
  POSITION pa{}, pb{};
  double dCourse = 0.0, dNm = 0.0;
  nv_MeterToDegr(&a, &pa);
  nv_MeterToDegr(&b, &pb);
  nv_RouteAngle(&a, &b, &dCourse);
  nv_CalcDistance(&pa, &pb, dCourse, &dNm);
  return dConvertToInternal(dNm, D_DISTANCE, U_NAUT_MILES) * s32Scale / (double)(1 << 20);
}

void vChart2D(const MSG_KEY_CHANGE* k, const BOAT& boat) {
  S32 s32Scale = 0;
  const CURSOR_POSITION c = k->cursor;
  if (c < CURSOR_NORTH || c > CURSOR_NORTH_WEST) return;
  if (!bReadScale("ICPM", &s32Scale)) {
    vClick(false);
    return;
  }
  POINT cur = boat.pt;
  float fHeading = 0.0f;
  S32 x = 0, y = 0;
  if (bReadTrue("ICAC") && bReadS32("ICLT", &y) && bReadS32("ICLN", &x) && bReadFloat("ICHD", &fHeading)) {
    cur = POINT{x, y};
  } else {
    float fChart = 0.0f;
    if (!bReadFloat("ICHH", &fChart)) fChart = 0.0f;
    vActivateIfNot();
    fHeading = fChart;
    vPutFloat("ICHD", fChart, D_HEADING);
  }
  S32 s32CourseUp = 0;
  if (!H_DATABASE_bFetchS32(FCID("SCOR"), &s32CourseUp, nullptr, nullptr)) s32CourseUp = 0;

  U32 n = 1;
  if (k->count <= 1) {
    s_nSnapCount = 0;
  } else {
    n = k->count > s_nSnapCount ? k->count - s_nSnapCount : 1;
    U32 u32Cursored = NO_ITEM;
    if (s_nSnapCount != 0 && bReadU32("ICWP", &u32Cursored) && u32Cursored != NO_ITEM) {
      // Snapped: the cursor holds so that the user can let go on the point.
      if (n <= SNAP_HOLD_REPEATS) return;
      s_nSnapCount += n - 1;
      n = 1;
    }
  }
  U16 d = u16KeyHeading(c);
  const S32 s32Heading = (S32)std::lround(fHeading);
  if (s32CourseUp != 0) d = U_NAV_nHeadingSum(d, (S16)s32Heading);

  // The snap strip: about ten pixels wide and long, in metres.
  const S32 w = std::max<S32>(5, 0xA00000 / s32Scale);
  const S32 L = w + (S32)(n / (U32)s32Scale);
  POINT ptTrekla{};
  const U16 u16Trekla = T_NAV_nFindNearbyTreklaStartEnd(cur, w, L, d, &ptTrekla);
  const U16 u16Waypoint = u16Trekla == NAV_NO_ITEM ? T_NAV_nFindNearbyWaypoint(cur, w, L, d) : NAV_NO_ITEM;
  POINT ptWaypoint{};
  if (u16Waypoint != NAV_NO_ITEM) T_NAV_vCopyWaypointPoint(u16Waypoint, &ptWaypoint);

  bool bTaken = false;
  POINT ptSnap{};
  if (s_nSnapCount == 0) {
    T_NAV_vUpdateCursorWaypoint(u16Waypoint);
    T_NAV_vUpdateCursorTrekla(u16Trekla);
    if (u16Trekla != NAV_NO_ITEM) {
      bTaken = true;
      ptSnap = ptTrekla;
    } else if (u16Waypoint != NAV_NO_ITEM) {
      bTaken = true;
      ptSnap = ptWaypoint;
    }
  } else if (u16Trekla != NAV_NO_ITEM && dPixelsApart(ptTrekla, s_ptLastSnap, s32Scale) > SNAP_RELEASE_PIXELS) {
    T_NAV_vUpdateCursorWaypoint(NO_ITEM);
    T_NAV_vUpdateCursorTrekla(u16Trekla);
    bTaken = true;
    ptSnap = ptTrekla;
  } else {
    const bool bFar =
        u16Waypoint != NAV_NO_ITEM && dPixelsApart(ptWaypoint, s_ptLastSnap, s32Scale) > SNAP_RELEASE_PIXELS;
    T_NAV_vUpdateCursorWaypoint(bFar ? u16Waypoint : NO_ITEM);
    T_NAV_vUpdateCursorTrekla(NO_ITEM);
    if (bFar) {
      bTaken = true;
      ptSnap = ptWaypoint;
    }
  }

  bool bAccepted = true;
  if (bTaken) {
    cur = ptSnap;
    s_ptLastSnap = ptSnap;
    s_nSnapCount += n;
  } else {
    S64 p = n == 1 ? 1 : 2 * (S64)n - 1;
    if (s32Scale > (1 << 20)) p = std::max<S64>(p, ((S64)s32Scale + 0xFFFFF) >> 20);
    // However fast the keyboard accelerates, a step stays within the screen.
    p = std::min<S64>(p, MAX_STEP_PIXELS);
    S64 dx = 0, dy = 0;
    vKeyOffset(c, p, &dx, &dy);
    dx <<= 10;
    dy <<= 10;
    if (s32CourseUp != 0) {
      GP_ROTCONTEXT rot{};
      gr_ResetRotationContext(&rot);
      gr_SetRotationAngle(&rot, (double)s32Heading);
      SLONG rx = 0, ry = 0;
      gr_PutStraightPoint(&rot, (SLONG)dx, (SLONG)dy, &rx, &ry);
      dx = rx;
      dy = ry;
    }
    const S64 mx = (dx << 10) / s32Scale;
    const S64 my = (dy << 10) / s32Scale;
    cur.x = s32WrapX((S64)cur.x + mx);
    bAccepted = !bClampY((S64)cur.y + my, &cur.y);
  }
  vPublishCursor(boat.pt, cur);
  if (n == 1)
    vClick(bAccepted);
  else if (!bAccepted)
    vClick(false);
}

void vCursorKey(const MSG_KEY_CHANGE* k) {
  const LAYER_ID v = eViewNow();
  const SPLIT_WINDOW_TYPE s = eSplitNow();
  BOAT boat{};
  if (!T_NAV_bIsMyView(v, s) || !bReadBoat(&boat)) {
    vClick(false);
    return;
  }
  if (T_NAV_bIsMyBirdsEyeCursorView(v, s))
    vBirdsEye(k, boat);
  else
    vChart2D(k, boat);
}

// ---- INFO, MARK, EXIT -----------------------------------------------------------------------

void vInfoKey(void) {
  if (T_NAV_bSnapshotThumbnailPreviewed()) {
    static const LANG_TEXT items[] = {Chart_Info, View_Snapshot};
    U_MENU_ActivateInfoMenu(Waypoint_Info, items, 2);
    vClick(true);
    return;
  }
  T_NAV_vHandleInfo();
}

void vMarkKey(void) {
  T_NAV_vOnMarkedWaypoint(TRUE);
  if (bReadTrue("STOS"))
    T_NAV_GROUP_vSelectWaypointIconForMark();
  else
    T_NAV_vHandleMark();
}

void vExitKey(void) {
  if (bReadTrue("ICAC")) {
    T_NAV_vMakeCursorInactive();
    vClick(true);
  } else {
    vClick(false);
  }
}

// ---- GOTO -----------------------------------------------------------------------------------

// The "GoTo Menu" of a waypoint that routes pass through.
void vGoToMenu(U32 u32Routes) {
  S32 s32Travelled = -1;
  if (!H_DATABASE_bFetchS32(FCID("CCRT"), &s32Travelled, nullptr, nullptr)) s32Travelled = -1;
  static constexpr char kItems[MAX_ROUTES_UNDER_CURSOR][5] = {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4"};
  for (int i = 0; i < MAX_ROUTES_UNDER_CURSOR; i++) vPutS32(kItems[i], s_aRoutesUnderCursor[i], D_SIGNED32);
  if (u32Routes == 1) {
    if (s_aRoutesUnderCursor[0] == s32Travelled) {
      static const LANG_TEXT items[] = {Go_To_Point, Forward_from_Point, Reverse_from_Point};
      U_MENU_ActivateInfoMenu(GoTo_Menu, items, 3);
    } else {
      static const LANG_TEXT items[] = {Go_To_Point, Forward_from_Point, Reverse_from_Point, Travel_Forward,
                                        Travel_Reverse};
      U_MENU_ActivateInfoMenu(GoTo_Menu, items, 5);
    }
    return;
  }
  s_aGoToItems[0] = Go_To_Point;
  U32 n = 1;
  for (U32 i = 0; i < u32Routes && i < MAX_ROUTES_UNDER_CURSOR; i++)
    s_aGoToItems[n++] = s_aRoutesUnderCursor[i] == s32Travelled ? kRouteNavLists[i] : kRouteLists[i];
  U_MENU_ActivateInfoMenu(GoTo_Menu, s_aGoToItems, (U8)n);
}

void vPickedGoToPoint(ST_POINT_TYPE_INDEX* p) { T_NAV_vGoToPoint(p); }

void vGotoKey(void) {
  const bool bMotorNav = bReadTrue("GLNE");
  const bool bMotorUsed = bReadTrue("GLUF");
  if (T_INFO_bIsMssView()) {
    vClick(false);
    return;
  }
  if (T_NAV_bIsMOBInProgress()) {
    T_NAV_vSetNavUINoteWithTimeout(MOB_navigation_in_progress, nullptr, 2, FALSE);
    vClick(false);
    return;
  }
  S32 x = 0, y = 0;
  if (!bReadS32("ILAT", &y) || !bReadS32("ILON", &x)) {
    T_NAV_vSetNavUIError(Fix_Required);
    vClick(false);
    return;
  }
  const LAYER_ID v = eViewNow();
  const SPLIT_WINDOW_TYPE s = eSplitNow();
  s_bSonarCursorView = T_N_HISTORY_bIsMyCursorView(v, s);
  T_NAV_vSetSonarCursorView(s_bSonarCursorView);
  const bool bCursorView = T_NAV_bIsMyView(v, s) || s_bSonarCursorView || T_NAV_bIsRadarView(v, s);
  if (!(bCursorView && bReadTrue("ICAC"))) {
    const bool bTreklas = U_NAV_GLIDRA_bIsGlidraConnectedBefore() && T_NAV_TWR_bTreklaExist();
    if (!T_NAV_bWaypointsExist() && !bTreklas) {
      T_NAV_vSetNavUIError(No_Saved_Waypoints);
      vClick(false);
      return;
    }
    static LANG_TEXT titles = Select_Point_to_GoTo;
    T_NAV_EDIT_bSelectTWRPointSetup(vPickedGoToPoint, nullptr, &titles, TRUE, TRUE);
    vClick(true);
    return;
  }
  S32 cx = 0, cy = 0;
  if (!bReadS32("ICLT", &cy) || !bReadS32("ICLN", &cx)) {
    vClick(false);
    return;
  }
  U32 u32Waypoint = NO_ITEM, u32Trekla = NO_ITEM;
  if (s_bSonarCursorView && T_NAV_bOnMarkedWaypoint()) {
    // A mark just made under the sonar cursor is the place to go to.
    s_bSonarCursorView = FALSE;
    T_NAV_vSetSonarCursorView(FALSE);
  }
  if (!s_bSonarCursorView) {
    if (bMotorUsed) u32Trekla = T_NAV_nNearByCursorTrekla();
    if (!bReadU32("ICWP", &u32Waypoint)) u32Waypoint = NO_ITEM;
  }
  if (u32Trekla != NO_ITEM && u32Waypoint == NO_ITEM) {
    if (bMotorNav) {
      T_NAV_vGoToCursorTrekla(u32Trekla);
    } else {
      T_NAV_vSetNavUINoteWithTimeout(Cannot_Follow_Trekla, nullptr, 3, FALSE);
      vClick(false);
    }
    return;
  }
  if (bMotorNav) {
    U32 u32Nip = 0;
    const bool bNavigating = H_DATABASE_bFetchU32(FCID("INIP"), &u32Nip, nullptr, nullptr) && u32Nip != 0;
    if (!bNavigating && !U_NAV_GLIDRA_bIsCursorPointCloseForGlidraNav()) {
      T_NAV_vSetNavUINoteWithTimeout(Far_for_Glidra_Navigation, nullptr, 3, FALSE);
      vClick(false);
      return;
    }
  }
  if (u32Waypoint != NO_ITEM) {
    U32 u32Routes = 0;
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      u32Routes = T_NAV_vGetRoutesUsingWaypoint(u32Waypoint, s_aRoutesUnderCursor);
    }
    if (u32Routes == 0) {
      T_NAV_vHandleGoTo_Waypoint((U16)u32Waypoint, TRUE);
    } else {
      vGoToMenu(u32Routes);
      vClick(true);
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  log_me("navigation: GOTO at the cursor %d, %d (boat %d, %d)", (int)cx, (int)cy, (int)x, (int)y);
  const bool bOfferContour = !s_bSonarCursorView && bReadTrue("SCCL") && bMotorNav;
  if (bOfferContour) {
    vClick(true);
    if (!T_NAV_bOfferContourAtCursor()) T_NAV_vHandleGoTo_Waypoint(NAV_NO_ITEM, FALSE);
  } else {
    T_NAV_vHandleGoTo_Waypoint(NAV_NO_ITEM, TRUE);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

// ---- Registrations and the cursor's state -----------------------------------------------------

void T_NAV_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == UNKNOWN_VIEW) eView = eViewNow();
  if (eSplit == UNKNOWN_SPLIT) eSplit = eSplitNow();
  if (T_NAV_bIsMyView(eView, eSplit)) {
    if (s_bKeysRegistered) return;
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    s_bKeysRegistered = TRUE;
  } else if (!T_NAV_bIsMyChartView(eView) && s_bKeysRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_NAV, CHART_KEYS);
    s_bKeysRegistered = FALSE;
  }
}

void T_NAV_vMakeCursorActive(void) {
  if (bReadTrue("ICAC")) return;
  vPutBool("ICAC", TRUE);
  if (s_bCursorExitHeld) return;
  s_bCursorExitHeld =
      U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
}

void T_NAV_vMakeCursorInactive(void) {
  vPutBool("ICAC", FALSE);
  if (s_bCursorExitHeld) U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_EXIT);
  s_bCursorExitHeld = FALSE;
  T_NAV_vUpdateCursorWaypoint(NO_ITEM);
  T_NAV_vUpdateCursorTrekla(NO_ITEM);
}

BOOLEAN T_NAV_bChartKeysRegistered(void) { return s_bKeysRegistered; }

void T_NAV_vResetKeys(void) {
  s_nSnapCount = 0;
  s_ptLastSnap = POINT{};
  s_bSonarCursorView = FALSE;
  for (S32& r : s_aRoutesUnderCursor) r = -1;
  s_bKeysRegistered = FALSE;
  s_bCursorExitHeld = FALSE;
  T_NAV_vOnMarkedWaypoint(FALSE);
}

// ---- The keys -------------------------------------------------------------------------------

void T_NAV_vHandleKeys(const MSG_KEY_CHANGE* k) {
  if (k == nullptr) return;
  if (T_NAV_bDismissTrackMemoryWarning()) {
    U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_EXIT);
    return;
  }
  if (T_NAV_CONF_bHandleKeys(k) || T_NAV_GROUP_bHandleKeys(k) || T_NAV_EDIT_bHandleKeys(k) ||
      T_NAV_INFO_bHandleKeys(k))
    return;
  if (T_NAV_bSnapshotPreviewShown()) {
    if (k->key == KEY_MASK_EXIT && T_NAV_bCloseSnapshotPreview())
      vClick(true);
    else
      vClick(false);
    return;
  }
  switch (k->key) {
    case KEY_MASK_ZOOM_OUT:
    case KEY_MASK_ZOOM_IN: vZoomKey(k); break;
    case KEY_MASK_CURSOR: vCursorKey(k); break;
    case KEY_MASK_INFO: vInfoKey(); break;
    case KEY_MASK_MARK: vMarkKey(); break;
    case KEY_MASK_GOTO: vGotoKey(); break;
    case KEY_MASK_EXIT: vExitKey(); break;
    default: vClick(false); break;
  }
}
