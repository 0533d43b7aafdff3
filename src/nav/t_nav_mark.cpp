// Marks.
//
// Every mark runs on its caller's thread (navigation, view, card, remote,
// data manager and motor-link tasks). The store's own operations take the
// navigation data lock (RES_NAV_DATA, 9, nestable); the mark takes it again
// only to copy a stored name for its note, so the name read is the one the
// slot holds at that moment even when a peer renames it. Nothing here is
// kept between marks but the marked-waypoint flag, which is atomic. A mark
// that finds no position stores nothing; one at the exact place of an own
// waypoint stores nothing either and names the waypoint already there.
#include "nav/t_nav_mark.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_views.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "sonarview/t_n_history.h"
#include "system/h_database.h"
#include "ui/t_info_box.h"

const char* const Waypoint_Already_Exists[NUM_LANGUAGES] = UI_TEXT(Waypoint_Already_Exists);
const char* const Waypoint_Created[NUM_LANGUAGES] = UI_TEXT(Waypoint_Created);
const char* const Pinhold_Created[NUM_LANGUAGES] = UI_TEXT(Pinhold_Created);

namespace {

// The deepest depth a waypoint's 16-bit centimetre field holds.
constexpr float MAX_MARK_DEPTH_M = 655.35f;

std::atomic<bool> s_bOnMarkedWaypoint{false};

enum class MarkKind { Normal, CallersPosition };

struct MARK_PLACE {
  POINT pt{};
  U16 u16Depth = 0;
  bool bCursor = false;
};

bool bFetchTrue(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

bool bFetchS32(const char (&id)[5], S32* p, bool bNeedValid) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), p, &bValid, nullptr) && (bValid || !bNeedValid);
}

// Metres to whole centimetres, at most 655.35 m; nothing readable is 0.
U16 u16Centimetres(float fMetres) {
  if (!std::isfinite(fMetres) || fMetres <= 0.0f) return 0;
  return (U16)std::lround(std::min(fMetres, MAX_MARK_DEPTH_M) * 100.0f);
}

U16 u16DepthItem(const char (&id)[5]) {
  float f = 0.0f;
  return H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr) ? u16Centimetres(f) : 0;
}

void vClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Where the mark goes, or false after the refusal has been signalled.
bool bChoosePlace(MarkKind eKind, const POINT* pCallerPoint, MARK_PLACE* pPlace) {
  if (bFetchTrue("ICAC")) {
    const LAYER_ID eView = U_VIEW_eCurrentView();
    const SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
    S32 x = 0, y = 0;
    const bool bCursorPoint = bFetchS32("ICLN", &x, false) && bFetchS32("ICLT", &y, false);
    const bool bChart = T_NAV_bIsMyChartCursorView(eView, eSplit) || T_NAV_bIsRadarView(eView, eSplit) ||
                        (eKind == MarkKind::Normal && T_INFO_bIsMssView());
    if (bChart && bCursorPoint) {
      *pPlace = MARK_PLACE{POINT{x, y}, 0, true};
      return true;
    }
    if (!bChart && bCursorPoint && T_N_HISTORY_bIsMyCursorView(eView, eSplit) && bFetchTrue("ICLV")) {
      *pPlace = MARK_PLACE{POINT{x, y}, u16DepthItem("ICDP"), true};
      return true;
    }
    vClick(false);
    return false;
  }
  if (eKind == MarkKind::CallersPosition) {
    if (pCallerPoint == nullptr) {
      vClick(false);
      return false;
    }
    *pPlace = MARK_PLACE{*pCallerPoint, u16DepthItem("IDEP"), false};
    return true;
  }
  S32 x = 0, y = 0;
  if (!bFetchS32("ILON", &x, true) || !bFetchS32("ILAT", &y, true)) {
    T_NAV_vSetNavUIError(Fix_Required);
    vClick(false);
    return false;
  }
  *pPlace = MARK_PLACE{POINT{x, y}, u16DepthItem("IDEP"), false};
  return true;
}

void vNoteWithName(LANG_TEXT pText, U16 u16Waypoint) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  char acName[WAYPOINT_NAME_SIZE] = "";
  if (const WAYPOINT* p = T_NAV_pGetWaypoint(u16Waypoint))
    std::snprintf(acName, sizeof acName, "%.*s", (int)sizeof p->sName, p->sName);
  T_NAV_vSetNavUINote(pText, acName, TRUE);
}

void vMark(MarkKind eKind, const char* sName, U8 u8Icon, POINT* ptMark, BOOLEAN* pbMarkValid) {
  if (pbMarkValid != nullptr) *pbMarkValid = FALSE;
  MARK_PLACE place;
  if (!bChoosePlace(eKind, ptMark, &place)) return;
  if (ptMark != nullptr) *ptMark = place.pt;
  if (pbMarkValid != nullptr) *pbMarkValid = TRUE;

  const U16 u16There = T_NAV_nFindWaypointAtPosition(place.pt, FALSE);
  if (u16There != NAV_NO_ITEM) {
    vNoteWithName(Waypoint_Already_Exists, u16There);
    vClick(true);
    return;
  }
  const U16 u16Group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  WAYPOINT_V1 w{};
  w.u8Status = WPT_STATUS_SAVED;
  w.bWpNotShared = T_NAV_bIsNotSharedLinkEX(nullptr, u16Group) ? 1 : 0;
  w.u8Icon = u8Icon;
  w.u16Depth = place.u16Depth;
  w.pt = place.pt;
  // The name field holds 11 characters and its terminator.
  if (sName != nullptr) std::snprintf(w.sName, sizeof w.sName, "%s", sName);
  const U16 u16Id = T_NAV_nAddWaypoint(&w, FALSE);
  if (u16Id == NAV_NO_ITEM) {
    T_NAV_vSetNavUIError(No_Waypoints);
    vClick(false);
    return;
  }
  T_NAV_GROUP_vSetWaypointVisible(u16Id);
  const U16 u16Link = u16Id < MAX_WAYPOINTS ? u16Id : NAV_NO_ITEM;
  T_NAV_GROUP_DATA_bAddLink(u16Group, u16Link);
  T_NAV_GROUP_vSetCurrentHighlight(u16Link);
  const bool bPinhold = eKind == MarkKind::Normal && u8Icon == PINHOLD_ICON;
  vNoteWithName(bPinhold ? Pinhold_Created : Waypoint_Created, u16Id);
  log_me("mark: waypoint %u at %d, %d, depth %u cm", (unsigned)u16Id, (int)place.pt.x, (int)place.pt.y,
         (unsigned)place.u16Depth);
  if (place.bCursor) T_NAV_vUpdateCursorWaypoint(u16Id);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  vClick(true);
}

}  // namespace

void T_NAV_vHandleMark(void) {
  if (T_INFO_bIsMssView()) {
    // The rotating sonar is drawn around the boat's heading: without one
    // its cursor names no place.
    S32 s32State = 0;
    const bool bDemo = bFetchS32("CCST", &s32State, false) &&
                       (s32State == STATE_SIMULATION || s32State == STATE_POINT_OF_SALE);
    float fHeading = 0.0f;
    BOOLEAN bValid = FALSE;
    const bool bHeading = bDemo ? bFetchTrue("SNIM")
                                : H_DATABASE_bFetchFloat(FCID("IHDC"), &fHeading, &bValid, nullptr) && bValid;
    if (!bHeading) {
      vClick(false);
      return;
    }
  }
  U32 u32Icon = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &u32Icon, &bValid, nullptr) || !bValid) u32Icon = 0;
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  vMark(MarkKind::Normal, nullptr, (U8)(u32Icon & 0xFF), nullptr, nullptr);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
}

void T_NAV_vHandleNamedMark(const char* sWaypointName) { vMark(MarkKind::Normal, sWaypointName, 0, nullptr, nullptr); }

void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid) {
  vMark(MarkKind::Normal, sWaypointName, u8Icon, ptMark, bMarkValid);
}

void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid) {
  vMark(MarkKind::CallersPosition, sWaypointName, u8Icon, ptMark, bMarkValid);
}

BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark) {
  if (ptMark == nullptr) return FALSE;
  MARK_PLACE place;
  if (!bChoosePlace(MarkKind::Normal, nullptr, &place)) return FALSE;
  *ptMark = place.pt;
  return TRUE;
}

void T_NAV_vOnMarkedWaypoint(BOOLEAN bMoved) { s_bOnMarkedWaypoint = bMoved != FALSE; }

BOOLEAN T_NAV_bOnMarkedWaypoint(void) { return s_bOnMarkedWaypoint ? TRUE : FALSE; }
