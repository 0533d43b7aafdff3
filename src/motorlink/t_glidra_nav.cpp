// GLIDRATASK: navigation commands to the motor (autopilot, hold, resume,
// reverse, cancel, hold here, routes and contour updates) and the motor's
// own navigation mirrored into the unit (its go-to, hold, route and contour
// reports).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/gmsg_ids.h"
#include "common/u_unicode.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "motorlink/u_glcrypt.h"
#include "motorlink/u_nav_glidra.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_mark.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

using namespace glidra_link;

namespace {

// Sends the unit's navigation commands to the motor and mirrors the motor's reports into the
// unit's waypoints, routes and status. A report is skipped when it only continues a navigation
// already running; otherwise its points are matched with stored waypoints or stored, the shared
// state is set and T_GLIDRA_vStatusChange is called. Most handlers then answer with a status.
// u32RouteStart leaves the route's slot and its temporary and unified flags behind, and later
// route updates, holds and route ends depend on them. 0xFFFF stands for no waypoint or no route
// throughout.
constexpr double NAV_WIRE_PER_DEGREE = 6000000.0;
// These bits are read from the u32commFlags of different records, so a value has its meaning only
// for its own record type.
constexpr U32 ROUTE_TO_START = 0x1;
constexpr U32 HOLD_ON_ARRIVAL = 0x100;
constexpr U32 CONTOUR_REVERSED = 0x80;
constexpr U32 CONTOUR_EXTENDED = 0x20;
constexpr U32 CONTOUR_OFFSET = 0x40;
constexpr U32 HOLD_RESUMED = 0x200;
// Set on a report about something already under way. The handlers ignore such a report if the unit
// follows that navigation already, and treat it as a start if not.
constexpr U32 CONTINUES = 0x4000;
constexpr U32 ROUTE_UNIFIED = 0x20000;
constexpr U32 ROUTE_TEMPORARY = 0x40000;
// The top two bits of the count word are not part of the number: 0x40000005 counts as 5 points.
constexpr U32 ROUTE_COUNT_MASK = 0x3FFFFFFF;
constexpr U8 NAV_HOLD_ICON = GLIDRA_PINHOLD_ICON;
// The most points a travelled route takes besides its origin, and a stored one.
constexpr U32 CURRENT_ROUTE_POINTS = MAX_ROUTE_POINTS - 1;
constexpr U32 STATUS_GOWAYPT = 1;
constexpr U32 STATUS_GOPINHOLD = 3;
constexpr U32 STATUS_PINHOLD = 4;
constexpr U32 STATUS_ROUTE_TO_START = 11;
constexpr U32 STATUS_ROUTE_TO_END = 12;
constexpr U32 STATUS_FTCONTOUR = 17;
constexpr U32 STATUS_PINHOLD_RESUME = 31;
// A waypoint under this name is taken as unnamed: when a route brings one, the store's own name is
// preferred to it.
constexpr const char* POINT_NAME = "Point";

// Longitude comes first in the parameters but latitude first in POSITION. 285,000,000 is read as
// 47.5 degrees. A position that does not convert gives (0, 0), whatever the conversion may have
// left in pt.
POINT ptNavFromWire(S32 s32Lon, S32 s32Lat) {
  POSITION pos{s32Lat / NAV_WIRE_PER_DEGREE, s32Lon / NAV_WIRE_PER_DEGREE};
  POINT pt{};
  if (nv_DegrToMeter(&pos, &pt) != NV_SUCCESS) return POINT{};
  return pt;
}

bool bNamedPoint(const char* pcName) { return strncmp(pcName, POINT_NAME, WAYPOINT_NAME_SIZE) == 0; }

void vAnswerNavStatus(MBOX Mbox, GMSG_INFO* pMsgInfo, U32 eId, U32 u32Status) {
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, eId, &DT_UNSIGNED32, &u32Status);
}

// Answers with the received record itself, its flags overwritten by the status. A handler
// therefore has to read u32commFlags before it answers.
void vAnswerHoldPoint(MBOX Mbox, GMSG_INFO* pMsgInfo, U32 eId, U32 u32Status) {
  auto* p = static_cast<GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  p->u32commFlags = u32Status;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, eId, &DT_GLDA_U_WAYPOINT, p);
}

void vAnswerContour(MBOX Mbox, GMSG_INFO* pMsgInfo, U32 eId, U32 u32Status) {
  auto* p = static_cast<GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg);
  // The answer carries the header without the points. The count is put back afterwards, so the
  // received record still describes its point list.
  const int nKept = p->daPoints.nMembers;
  p->u32commFlags = u32Status;
  p->daPoints.nMembers = 0;
  T_GLIDRA_vGmsgReply(Mbox, pMsgInfo, eId, &DT_GLDA_U_TREKLA, p);
  p->daPoints.nMembers = nKept;
}

// The local waypoint with the payload's content, else a new one stored
// with that status; 0xFFFF when the position does not convert or the store
// is full. *pbNew tells which.
U16 u16KnownOrStored(const GMSG_GLDA_U_WAYPOINT* p, U8 u8NewStatus, bool* pbNew) {
  *pbNew = false;
  // *pbNew is set before the store is tried, so it can be true although 0xFFFF comes back: the
  // returned index has to be checked first.
  WAYPOINT w{};
  if (!T_GLIDRA_bGmsgToWaypt(&w, p)) return 0xFFFF;
  const U16 known = T_NAV_TWR_u16FindWaypoint(&w);
  if (known != 0xFFFF) return known;
  w.u8Status = u8NewStatus;
  *pbNew = true;
  return T_NAV_u16SaveWaypointFromGlidra(&w);
}

// A go-to from the motor (waypoint or hold point): its target known or
// stored as a temporary waypoint; FALSE when there is none.
bool bGoTo(const GMSG_GLDA_U_WAYPOINT* p, U32 u32Status) {
  WAYPOINT w{};
  // Converted ahead of everything else, so a position that cannot be used changes neither the
  // origin nor the remembered waypoints.
  if (!T_GLIDRA_bGmsgToWaypt(&w, p)) return false;
  T_GLIDRA_vSetNavOrigin(ptNavFromWire(p->s32OriginPtX, p->s32OriginPtY), T_GLIDRA_u32GetTreklaTotalDistFt());
  bool bNew = false;
  const U16 id = u16KnownOrStored(p, WPT_STATUS_TEMPORARY, &bNew);
  if (id == 0xFFFF) return false;
  // Only a waypoint this go-to created is remembered as temporary; one that was in the store
  // before is not.
  s_u16TempWaypt = bNew ? id : 0xFFFF;
  s_u16LastSavedWaypt = id;
  T_GLIDRA_vStatusChange(u32Status, id);
  return true;
}

// A missing list or a count that is zero or negative gives *pn 0, so callers may index the result
// up to *pn.
const GMSG_GLDA_U_WAYPOINT* pRoutePoints(const GMSG_GLDA_U_ROUTE* r, U32* pn) {
  *pn = r->daWaypts.pData != nullptr && r->daWaypts.nMembers > 0 ? static_cast<U32>(r->daWaypts.nMembers) : 0;
  return static_cast<const GMSG_GLDA_U_WAYPOINT*>(r->daWaypts.pData);
}

U32 u32RouteStart(MBOX Mbox, GMSG_INFO* pMsgInfo);

}  // namespace

// ---- Commands to the motor ------------------------------------------------------------

void T_GLIDRA_vStartAutoPilot(void) {
  BOOLEAN bCursor = FALSE, bValid = FALSE;
  float fBearing = 0.0f;
  // The cursor's bearing is used only when the cursor is active and both values are valid, finite
  // and not negative, because it is then cast to an unsigned number: 87.9 is sent as 87. In the
  // other cases the autopilot starts without a heading.
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, &bValid, nullptr) && bValid && bCursor &&
      H_DATABASE_bFetchFloat(FCID("ICBH"), &fBearing, &bValid, nullptr) && bValid && std::isfinite(fBearing) &&
      fBearing >= 0.0f) {
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_START_AP_HEADING, static_cast<U32>(fBearing));
    T_NAV_vMakeCursorInactive();
  } else {
    T_GLIDRA_vSendGmsgCmdOneParam(GL_CMD_START_AUTOPILOT, 0);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

namespace {
void vCommandAndClick(GLIDRA_CMD e) {
  T_GLIDRA_vSendGmsgCmdOneParam(e, 0);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
}  // namespace

void T_GLIDRA_vCancelAutoPilot(void) { vCommandAndClick(GL_CMD_STOP_AUTOPILOT); }
void T_GLIDRA_vStartPinhold(void) { vCommandAndClick(GL_CMD_START_PINHOLD); }
void T_GLIDRA_vResumeNavigation(void) { vCommandAndClick(GL_CMD_RESUME_NAV); }
void T_GLIDRA_vReverseNavigation(void) { vCommandAndClick(GL_CMD_REVERSE_NAV); }
void T_GLIDRA_vCancelNavigation(void) {
  // Stopping a hold and stopping a go-to are separate commands, so the choice depends on what the
  // motor is doing now.
  vCommandAndClick(s_bPinholdActive ? GL_CMD_STOP_PINHOLD : GL_CMD_STOP_GOTO);
}

// Holds at the waypoint whose index is in ICWP. If there is none, a mark with the hold icon is
// made first, at the cursor if it is active, and ICWP is read again to learn its index. The motor
// then gets an ordinary go-to that ends in a hold.
void T_GLIDRA_vPinholdHere(void) {
  U32 u32Wpt = 0xFFFF;
  H_DATABASE_bFetchU32(FCID("ICWP"), &u32Wpt, nullptr, nullptr);
  if (u32Wpt == 0xFFFF) {
    S32 n = 0;
    H_DATABASE_bFetchS32(FCID("SWID"), &n, nullptr, nullptr);
    n++;
    H_DATABASE_bUpdateEverythingS32(FCID("SWID"), n, P_LINK, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    char acName[16];
    // Three digits from the counter, which has just been advanced and stored: 1007 gives PN007.
    snprintf(acName, sizeof acName, "PN%03d", static_cast<int>(n % 1000));
    BOOLEAN bCursor = FALSE;
    H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr);
    if (bCursor) {
      S32 x = 0, y = 0;
      H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr);
      H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr);
      POINT at{x, y};
      T_NAV_vHandleNamedMarkWithIcon(acName, NAV_HOLD_ICON, &at, nullptr);
    } else {
      T_NAV_vHandleNamedMarkWithIcon(acName, NAV_HOLD_ICON, nullptr, nullptr);
    }
    // Reset before the second read, so that a fetch that finds nothing still means no waypoint and
    // ends in the bad-key sound.
    u32Wpt = 0xFFFF;
    H_DATABASE_bFetchU32(FCID("ICWP"), &u32Wpt, nullptr, nullptr);
  }
  GMSG_GLDA_U_WAYPOINT payload{};
  bool bOk = false;
  {
    // The record is used only under the mutex; the request goes out from the converted copy after
    // the block.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const WAYPOINT* w = u32Wpt != 0xFFFF ? T_NAV_pGetWaypoint(u32Wpt) : nullptr;
    bOk = w != nullptr && w->u8Status != WPT_STATUS_FREE && T_GLIDRA_bWayptToGmsg(&payload, w);
  }
  if (!bOk) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // 0x8000 and 0x100 together, 0x8100: a go-to sent by the link that holds on arrival.
  payload.u32commFlags = GOTO_FLAG_SENT | HOLD_ON_ARRIVAL;
  T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_GOTO_WAYPOINT, &DT_GLDA_U_WAYPOINT, &payload);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// The caller has to hold RES_NAV_DATA, since the route and its waypoints are read straight from
// the store. The payload gets its list only on success, so after FALSE there is nothing in it to
// free.
BOOLEAN T_GLIDRA_bRouteToGmsg(GMSG_GLDA_U_ROUTE* pOut, const ROUTE* pRoute, U32 u32StartPt, U32 u32Flags) {
  if (pOut == nullptr || pRoute == nullptr) return FALSE;
  const U32 n = std::min<U32>(pRoute->nCount, MAX_ROUTE_POINTS);
  if (n == 0) return FALSE;
  auto* list = static_cast<GMSG_GLDA_U_WAYPOINT*>(H_MEMORY_pvMallocNoWait(n * sizeof(GMSG_GLDA_U_WAYPOINT)));
  if (list == nullptr) return FALSE;
  // T_GLIDRA_bWayptToGmsg does not set all members, the flags among them, so the list must start
  // out zeroed.
  memset(list, 0, n * sizeof(GMSG_GLDA_U_WAYPOINT));
  char acName[ROUTE_NAME_SIZE + 1] = {};
  memcpy(acName, pRoute->sName, ROUTE_NAME_SIZE);
  U_UNICODE_vFromVD(pOut->uName, acName, GLIDRA_ROUTE_NAME_UNITS, static_cast<U32>(nCurrentLanguage()));
  pOut->u32DateTime = pOut->u32LastUsed = pRoute->u32DateTime;
  pOut->u32Count = n;
  for (U32 i = 0; i < n; i++) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(pRoute->anWaypoint[i]);
    // A point is not skipped when it fails: the points after it would move up and the target
    // number would name the wrong one.
    if (w == nullptr || !T_GLIDRA_bWayptToGmsg(&list[i], w)) {
      log_me("T_GLIDRA_bRouteToGmsg: route point %u (waypoint %u) does not convert: the route is not sent", i,
             pRoute->anWaypoint[i]);
      H_MEMORY_vFree(list);
      return FALSE;
    }
  }
  pOut->daWaypts.pData = list;
  pOut->daWaypts.nMembers = static_cast<int>(n);
  // The caller's flags are only tested for zero; whatever their value, the motor sees the single
  // to-start bit.
  pOut->u32commFlags = u32Flags != 0 ? ROUTE_TO_START : 0;
  // The start point counts from 0 and the target from 1: start point 3 is sent as 4. For start
  // point 0 the target stays 0, as the caller zeroed it.
  if (u32StartPt != 0) pOut->u32TargetPt = u32StartPt + 1;
  return TRUE;
}

void T_GLIDRA_vRunRoute(const ROUTE* pRoute, U32 u32StartPt, U32 u32Flags) {
  GMSG_GLDA_U_ROUTE payload{};
  BOOLEAN bOk = FALSE;
  {
    // Callers that pass a route from the store already hold this mutex, because the pointer must
    // stay good until the conversion is done. It is released here before the request is sent.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    bOk = T_GLIDRA_bRouteToGmsg(&payload, pRoute, u32StartPt, u32Flags);
  }
  if (bOk) T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_FOLLOW_ROUTE, &DT_GLDA_U_ROUTE, &payload);
  H_MEMORY_vFree(payload.daWaypts.pData);
}

void T_GLIDRA_vUpdateFollowContour(void* pContour, U32 u32Flag) {
  auto* t = static_cast<TREKLA*>(pContour);
  if (t == nullptr || t->tHeader.nCount == 0) return;
  const U32 n = std::min<U32>(t->tHeader.nCount, MAX_TREKLA_POINTS);
  for (U32 i = 0; i < n; i++) {
    // The contour's points are in 1/1,000,000 degree and the link wants 1/6,000,000: 47,500,000
    // becomes 285,000,000. The scaling changes the caller's record, so a record may go through
    // here once only.
    t->aTrackPoints[i].x *= 6;
    t->aTrackPoints[i].y *= 6;
  }
  GMSG_GLDA_U_TREKLA payload{};
  // FALSE because the points already are degree units after the scaling; a conversion from metres
  // would spoil them.
  if (T_GLIDRA_bTreklaToGmsg(&payload, t, FALSE)) {
    payload.u32commFlags = u32Flag;
    T_GLIDRA_vSendGmsgRequest(GMSG_ID_GLDA_U_FOLLOW_TREKLA, &DT_GLDA_U_TREKLA, &payload);
  }
  H_MEMORY_vFree(payload.daPoints.pData);
}

// ---- The motor's own navigation ---------------------------------------------------------

BOOLEAN T_GLIDRA_bGmsgGoToWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  // Without the test for a running navigation, a repeated report would look up or store its target
  // again and raise the status a second time.
  if (!s_bNavAllowed || ((p->u32commFlags & CONTINUES) != 0 && s_bNavigationActive)) return TRUE;
  if (!bGoTo(p, STATUS_GOWAYPT)) log_me("T_GLIDRA_bGmsgGoToWaypoint: no target for the motor's go-to");
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgGoToPinhold(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  U32 status = GL_STATUS_SUCCESS;
  // A continuing report during a running navigation is answered as a success without touching
  // anything; otherwise the answer tells whether bGoTo found a target.
  if (!((p->u32commFlags & CONTINUES) != 0 && s_bNavigationActive) && !bGoTo(p, STATUS_GOPINHOLD))
    status = GL_STATUS_FAIL;
  vAnswerHoldPoint(Mbox, pMsgInfo, GMSG_ID_GLIDRA_GOTO_PN_ACK, status);
  return TRUE;
}

// Makes the motor's hold point the unit's own: ends an active route, finds a waypoint at the
// position or stores one, gives it the hold icon, raises the status and answers. What the waypoint
// looked like before is kept in s_PinholdIconRestore and s_PinholdStatusRestore.
BOOLEAN T_GLIDRA_bGmsgStartPinhold(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  if ((p->u32commFlags & CONTINUES) != 0 && s_bPinholdActive) {
    vAnswerHoldPoint(Mbox, pMsgInfo, GMSG_ID_GLIDRA_START_PN_ACK, GL_STATUS_SUCCESS);
    return TRUE;
  }
  WAYPOINT w{};
  const bool bConverted = T_GLIDRA_bGmsgToWaypt(&w, p) != FALSE;
  // A status that names no kind of waypoint makes a temporary one.
  if ((w.u8Status & 3) == 0) w.u8Status = WPT_STATUS_TEMPORARY;
  // Forgotten before the conversion is judged, so a failed hold does not leave the waypoint of an
  // earlier one behind.
  s_PinholdIconRestore = 0;
  s_u16LastSavedWaypt = 0xFFFF;
  s_u16TempWaypt = 0xFFFF;
  if (!bConverted) {
    vAnswerHoldPoint(Mbox, pMsgInfo, GMSG_ID_GLIDRA_START_PN_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  // A hold replaces the route. The slot is passed on only for a unified or temporary route; for
  // others it is cleared first, and afterwards no route state remains.
  if (s_bRouteActive) {
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_LINK);
    const bool bKeep = s_bRouteFromUnified || s_bRouteIsTemporary;
    if (!bKeep) s_u16ActiveRouteNdx = 0xFFFF;
    T_NAV_vSaveChangedRouteAndEndNav(TRUE, nullptr, s_u16ActiveRouteNdx, s_bRouteIsTemporary);
    s_bRouteFromUnified = s_bRouteIsTemporary = FALSE;
    s_u16ActiveRouteNdx = 0xFFFF;
  }
  // Matched by position alone, so a waypoint with another name or icon at the same place becomes
  // the hold point and no second one is stored there.
  U16 hold = T_NAV_nFindWaypointAtPosition(w.pt, FALSE);
  if (hold == 0xFFFF) {
    hold = T_NAV_u16SaveWaypointFromGlidra(&w);
    if (hold != 0xFFFF && w.u8Status == WPT_STATUS_TEMPORARY) s_u16TempWaypt = hold;
  } else {
    L_MUTEX_Hold lock(RES_NAV_DATA);
    if (WAYPOINT* stored = T_NAV_pGetWaypoint(hold); stored != nullptr) {
      // A temporary waypoint is made permanent while it serves as the hold point. Its old status
      // is remembered, and s_u16TempWaypt marks it as one that may still be saved.
      if (stored->u8Status == WPT_STATUS_TEMPORARY) {
        s_PinholdStatusRestore = stored->u8Status;
        T_NAV_vMakeWaypointPermanent(hold);
        s_u16TempWaypt = hold;
      }
      if (stored->u8Icon != NAV_HOLD_ICON) {
        // Kept plus one, so that 0 can mean nothing to restore: icon 0 is remembered as 1, icon 12
        // as 13.
        s_PinholdIconRestore = static_cast<U8>(stored->u8Icon + 1);
        // stored points into the store, so the icon is changed on a copy and written through
        // T_NAV_vSaveWaypoint.
        WAYPOINT copy = *stored;
        copy.u8Icon = NAV_HOLD_ICON;
        T_NAV_vSaveWaypoint(hold, &copy, TRUE, FALSE);
      }
    }
  }
  s_u16LastSavedWaypt = hold;
  if (hold == 0xFFFF) {
    vAnswerHoldPoint(Mbox, pMsgInfo, GMSG_ID_GLIDRA_START_PN_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  H_DATABASE_bUpdateValueU32(FCID("GLPN"), hold, P_LINK);
  // A resumed hold reports the temporary waypoint, which may be 0xFFFF, and leaves the hold
  // position given to navigation as it is.
  if ((p->u32commFlags & HOLD_RESUMED) != 0) {
    T_GLIDRA_vStatusChange(STATUS_PINHOLD_RESUME, s_u16TempWaypt);
  } else {
    T_NAV_vUpdateGlidraOWT(w.pt, TRUE);
    // Both sides name the same slot: s_u16TempWaypt was cleared above and can since have been set
    // only to hold.
    T_GLIDRA_vStatusChange(STATUS_PINHOLD, s_u16TempWaypt == 0xFFFF ? hold : s_u16TempWaypt);
    // The menus offer to keep a temporary hold point ("Save Pinhold").
    if (s_u16TempWaypt != 0xFFFF) log_me("T_GLIDRA_bGmsgStartPinhold: hold point %u may be saved", s_u16TempWaypt);
  }
  vAnswerHoldPoint(Mbox, pMsgInfo, GMSG_ID_GLIDRA_START_PN_ACK, GL_STATUS_SUCCESS);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgRouteAdd(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_WAYPOINT*>(pMsgInfo->pStructMsg);
  bool bNew = false;
  const U16 id = u16KnownOrStored(p, WPT_STATUS_TEMPORARY, &bNew);
  if (id == 0xFFFF) {
    vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ROUTE_ADD_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  // Read once before the calls below, since they may start the route and change s_bRouteActive,
  // while the last step needs to know how things stood on entry.
  const bool bRouteBefore = s_bRouteActive != FALSE;
  // A first point added during a hold makes a route from the hold point: that waypoint goes in
  // ahead of the new one, and the hold is reported as resumed in between.
  if (!bRouteBefore && s_bPinholdActive) {
    T_NAV_bWaypointToCurrentRoute(s_u16LastSavedWaypt);
    T_GLIDRA_vStatusChange(STATUS_PINHOLD_RESUME, s_u16LastSavedWaypt);
  }
  T_NAV_bWaypointToCurrentRoute(id);
  // The points now belong to a route, so none of them is offered as a temporary hold point any
  // longer.
  s_u16TempWaypt = 0xFFFF;
  if (!bRouteBefore) T_GLIDRA_vStatusChange(STATUS_ROUTE_TO_END, id);
  vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_ROUTE_ADD_ACK, GL_STATUS_SUCCESS);
  return TRUE;
}

namespace {

// A route start from the motor: the route's waypoints known or stored,
// the route found or saved, its travel started. The answer's status.
U32 u32RouteStart(MBOX, GMSG_INFO* pMsgInfo) {
  // Serves T_GLIDRA_bGmsgFollowRoute, and also T_GLIDRA_bGmsgUpdateRoute when no route is active.
  // It returns the status and leaves the answer to them, as each uses its own message id.
  const auto* r = static_cast<const GMSG_GLDA_U_ROUTE*>(pMsgInfo->pStructMsg);
  if ((r->u32commFlags & CONTINUES) != 0 && s_bRouteActive) return GL_STATUS_SUCCESS;
  U32 n = 0;
  const GMSG_GLDA_U_WAYPOINT* pts = pRoutePoints(r, &n);
  if (n == 0 || pts == nullptr) return GL_STATUS_FAIL;
  // Checked before the loop, which writes one entry of route.anWaypoint for each point. The count
  // the record states must fit as well as the length of its list.
  if (n > MAX_ROUTE_POINTS || (r->u32Count & ROUTE_COUNT_MASK) > MAX_ROUTE_POINTS) {
    log_me("T_GLIDRA_bGmsgFollowRoute: a route of %u points is longer than a stored route takes: refused", n);
    return GL_STATUS_FAIL;
  }
  ROUTE route{};
  // One unit longer than the name on the wire, so a name that fills its field is still terminated
  // for the conversion.
  U16 au[GLIDRA_ROUTE_NAME_UNITS + 1] = {};
  memcpy(au, r->uName, sizeof r->uName);
  char acName[ROUTE_NAME_SIZE + 1] = {};
  U_UNICODE_vToVD(acName, au, sizeof acName, static_cast<U32>(nCurrentLanguage()));
  memcpy(route.sName, acName, ROUTE_NAME_SIZE);
  route.sName[ROUTE_NAME_SIZE - 1] = '\0';
  route.u32DateTime = r->u32DateTime;
  // Both flags outlive this call: vRouteEnd, T_GLIDRA_bGmsgUpdateRoute and
  // T_GLIDRA_bGmsgStartPinhold decide by them later.
  s_bRouteIsTemporary = (r->u32commFlags & ROUTE_TEMPORARY) != 0 ? TRUE : FALSE;
  s_bRouteFromUnified = (r->u32commFlags & ROUTE_UNIFIED) != 0 ? TRUE : FALSE;
  bool bStoredNew = false;
  for (U32 i = 0; i < n; i++) {
    WAYPOINT w{};
    if (!T_GLIDRA_bGmsgToWaypt(&w, &pts[i])) return GL_STATUS_FAIL;
    U16 id = 0xFFFF;
    // Two ways to match a point. One with a name of its own, or from a route that is not unified,
    // must match a stored waypoint by content. A unified point named just "Point" is matched by
    // position.
    if (!s_bRouteFromUnified || !bNamedPoint(w.sName)) {
      id = T_NAV_TWR_u16FindWaypoint(&w);
      if (id == 0xFFFF) {
        if (s_bRouteFromUnified && !s_bRouteIsTemporary) {
          w.u8Status = WPT_STATUS_SAVED;
        } else {
          w.u8Status = WPT_STATUS_TEMPORARY;
          // A route that needs a temporary waypoint becomes temporary itself, whatever its flags
          // said.
          s_bRouteIsTemporary = TRUE;
        }
        id = T_NAV_u16SaveWaypointFromGlidra(&w);
        bStoredNew = true;
      }
    } else {
      const U16 at = T_NAV_nFindWaypointAtPosition(w.pt, FALSE);
      const WAYPOINT* there = at != 0xFFFF ? T_NAV_pGetWaypoint(at) : nullptr;
      // A waypoint at the position is used only if it has a real name; otherwise the point is
      // stored anew and gets its name there.
      if (there != nullptr && !bNamedPoint(there->sName)) {
        id = at;
      } else {
        memset(w.sName, 0, sizeof w.sName);  // the store names it
        w.u8Status = s_bRouteIsTemporary ? WPT_STATUS_TEMPORARY : WPT_STATUS_SAVED;
        id = T_NAV_u16SaveWaypointFromGlidra(&w);
        bStoredNew = true;
      }
    }
    if (id == 0xFFFF) return GL_STATUS_FAIL;
    route.anWaypoint[i] = id;
    route.nCount = i + 1;
  }
  POINT origin = ptNavFromWire(r->s32OriginPtX, r->s32OriginPtY);
  T_GLIDRA_vSetNavOrigin(origin, r->u32TotalLengthFt);
  U16 slot = 0xFFFF;
  // A route with a newly stored waypoint cannot be in the store yet, so the search is made only
  // when all its points were known.
  if (!bStoredNew) {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    slot = T_NAV_u16FindRouteByPts(&route);
  }
  if (slot == 0xFFFF) slot = T_NAV_u16SaveRouteFromGlidra(&route);
  // If the route could not be stored this is 0xFFFF, and T_GLIDRA_bGmsgUpdateRoute then works on
  // the travelled route in place of a stored one.
  s_u16ActiveRouteNdx = slot;
  const BOOLEAN bToStart = (r->u32commFlags & ROUTE_TO_START) != 0 ? TRUE : FALSE;
  // The target is limited to 16 bits: 70,000 is passed as 0xFFFF and does not wrap to 4,464.
  T_NAV_vTravelRoute(&route, slot, static_cast<U16>(std::min<U32>(r->u32TargetPt, 0xFFFF)), bToStart, &origin);
  // The earlier navigation is closed before the route's status is raised.
  if (s_bNavigationActive) {
    T_NAV_vUpdateGlidraAlarms(FALSE, FALSE);
    s_bNavigationActive = FALSE;
  }
  T_GLIDRA_vStatusChange(bToStart ? STATUS_ROUTE_TO_START : STATUS_ROUTE_TO_END, 0);
  if (s_bRouteFromUnified && s_bRouteIsTemporary) T_NAV_vSetRouteHasChanged();
  return GL_STATUS_SUCCESS;
}

// The ids of a route update's points: known ones, else 0xFFFF for a point to
// store. FALSE when a point does not convert.
bool bUpdateIds(const GMSG_GLDA_U_WAYPOINT* pts, U32 n, U16* ids, WAYPOINT* recs) {
  for (U32 i = 0; i < n; i++) {
    if (!T_GLIDRA_bGmsgToWaypt(&recs[i], &pts[i])) return false;
    // A point marked temporary stays so; the others follow the route, which is why the route's
    // temporary flag has to be updated before this function is called.
    if (recs[i].u8Status != WPT_STATUS_TEMPORARY)
      recs[i].u8Status = s_bRouteIsTemporary ? WPT_STATUS_TEMPORARY : WPT_STATUS_SAVED;
    U16 id = T_NAV_TWR_u16FindWaypoint(&recs[i]);
    // Content first, then position: a point that was only renamed or given another icon keeps its
    // stored waypoint.
    if (id == 0xFFFF) id = T_NAV_nFindWaypointAtPosition(recs[i].pt, FALSE);
    ids[i] = id;
  }
  return true;
}

U16 u16StoreNew(WAYPOINT* w) {
  // An empty name lets the store choose one, so the placeholder does not end up as a waypoint's
  // name.
  if (bNamedPoint(w->sName)) memset(w->sName, 0, sizeof w->sName);
  return T_NAV_u16SaveWaypointFromGlidra(w);
}

}  // namespace

BOOLEAN T_GLIDRA_bGmsgFollowRoute(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_FOLLOW_ROUTE_ACK, u32RouteStart(Mbox, pMsgInfo));
  return TRUE;
}

// Changes the active route to the motor's new list. The old ids are copied out under the mutex,
// the new points are matched with stored waypoints, and the two lists are merged in oldIds, which
// is then written back. With no route active the record is handled as a start.
BOOLEAN T_GLIDRA_bGmsgUpdateRoute(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  if (!s_bRouteActive) {
    vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPDATE_ROUTE_ACK, u32RouteStart(Mbox, pMsgInfo));
    return TRUE;
  }
  const auto* r = static_cast<const GMSG_GLDA_U_ROUTE*>(pMsgInfo->pStructMsg);
  U32 n = 0;
  const GMSG_GLDA_U_WAYPOINT* pts = pRoutePoints(r, &n);
  const bool bTravelled = s_u16ActiveRouteNdx == 0xFFFF;
  // The travelled route keeps its origin in entry 0, so it takes one point fewer than a stored
  // route.
  const U32 room = bTravelled ? CURRENT_ROUTE_POINTS : MAX_ROUTE_POINTS;
  if (n == 0 || pts == nullptr || n > room) {
    if (n > room) log_me("T_GLIDRA_bGmsgUpdateRoute: %u points are more than the route takes (%u): refused", n, room);
    vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPDATE_ROUTE_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  // The old list: the stored route's, or the travelled route's without its origin.
  U16 oldIds[MAX_ROUTE_POINTS] = {};
  U32 nOld = 0;
  U16 origin = 0xFFFF;
  ROUTE stored{};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (bTravelled) {
      const ROUTE_V3* cur = T_NAV_vGetCurrentRoute();
      if (cur != nullptr && cur->nCount > 0) {
        origin = cur->anWaypoint[0];
        // The origin is left out of the comparison: a travelled route of 6 entries gives 5 old
        // points, copied from entry 1 on.
        nOld = std::min<U32>(cur->nCount - 1, CURRENT_ROUTE_POINTS);
        memcpy(oldIds, cur->anWaypoint + 1, nOld * sizeof(U16));
      }
    } else if (const ROUTE* sr = T_NAV_pGetRoute(s_u16ActiveRouteNdx); sr != nullptr) {
      stored = *sr;
      nOld = std::min<U32>(sr->nCount, MAX_ROUTE_POINTS);
      memcpy(oldIds, sr->anWaypoint, nOld * sizeof(U16));
    }
  }
  // An update can make the route temporary but does not make it permanent again.
  if ((r->u32commFlags & ROUTE_TEMPORARY) != 0) s_bRouteIsTemporary = TRUE;
  U16 newIds[MAX_ROUTE_POINTS] = {};
  WAYPOINT recs[MAX_ROUTE_POINTS];
  if (!bUpdateIds(pts, n, newIds, recs)) {
    vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPDATE_ROUTE_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  T_GLIDRA_vSetNavOrigin(ptNavFromWire(r->s32OriginPtX, r->s32OriginPtY), r->u32TotalLengthFt);
  bool bFull = false;
  // Lists of equal length are taken as the same route with points moved, and compared place by
  // place. Lists of different length are compared only up to their first difference.
  if (n == nOld) {
    for (U32 i = 0; i < n; i++) {
      if (newIds[i] == oldIds[i]) continue;
      if (newIds[i] == 0xFFFF) {
        // A moved point without a name of its own inherits the name of the one it replaces. The
        // name has to be read before the old waypoint is deleted just below.
        if (bNamedPoint(recs[i].sName)) {
          L_MUTEX_Hold hold(RES_NAV_DATA);
          if (const WAYPOINT* old = T_NAV_pGetWaypoint(oldIds[i]); old != nullptr)
            memcpy(recs[i].sName, old->sName, WAYPOINT_NAME_SIZE);
        }
        T_NAV_bDeleteTemporaryWaypoint(oldIds[i]);
        newIds[i] = T_NAV_u16SaveWaypointFromGlidra(&recs[i]);
        bFull = bFull || newIds[i] == 0xFFFF;
      }
      oldIds[i] = newIds[i];
    }
  } else {
    U32 i = 0;
    while (i < std::min(n, nOld) && newIds[i] == oldIds[i]) i++;
    // With old ids 5, 6, 7, 8 and new ids 5, 6, 8 the first difference is at index 2: waypoint 7
    // is deleted, and the loop below writes 8 in its place.
    if (n < nOld && i < nOld) T_NAV_bDeleteWaypoint(oldIds[i], TRUE);
    // Every new point (0xFFFF) from the first difference on is stored: none
    // enters the route without an id.
    for (U32 k = i; k < n; k++) {
      if (newIds[k] == 0xFFFF) {
        newIds[k] = u16StoreNew(&recs[k]);
        bFull = bFull || newIds[k] == 0xFFFF;
      }
      oldIds[k] = newIds[k];
    }
  }
  // When the store had no room for a point, the route is neither saved nor reloaded, since the
  // list would contain 0xFFFF.
  if (bFull) {
    vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPDATE_ROUTE_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  BOOLEAN bOk = FALSE;
  if (bTravelled) {
    U16 ids[MAX_ROUTE_POINTS] = {};
    // The origin taken out above goes back in front. The n points after it fit, because n was
    // limited to one below the array's size, and the count passed on leaves the origin out.
    ids[0] = origin;
    memcpy(ids + 1, oldIds, n * sizeof(U16));
    bOk = T_NAV_bReLoadCurrentRoute(ids, r->u32TargetPt, n);
  } else {
    // stored still has the name and date of the route's slot; only the points and their number are
    // replaced.
    stored.nCount = n;
    memcpy(stored.anWaypoint, oldIds, n * sizeof(U16));
    T_NAV_bSaveRoute(s_u16ActiveRouteNdx, &stored, TRUE);
    bOk = T_NAV_bUpdateCurrentRoute(&stored, r->u32TargetPt, (r->u32commFlags & ROUTE_TO_START) != 0 ? TRUE : FALSE);
  }
  vAnswerNavStatus(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPDATE_ROUTE_ACK, bOk ? GL_STATUS_SUCCESS : GL_STATUS_FAIL);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgFollowContour(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg);
  if (!s_bNavAllowed) {
    vAnswerContour(Mbox, pMsgInfo, GMSG_ID_GLIDRA_FOLLOW_CONTOUR_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  if ((p->u32commFlags & CONTINUES) != 0 && s_bFTContourActive) {
    vAnswerContour(Mbox, pMsgInfo, GMSG_ID_GLIDRA_FOLLOW_CONTOUR_ACK, GL_STATUS_SUCCESS);
    return TRUE;
  }
  auto* t = static_cast<TREKLA*>(H_MEMORY_pvMallocNoWait(sizeof(TREKLA)));
  if (t == nullptr) {
    vAnswerContour(Mbox, pMsgInfo, GMSG_ID_GLIDRA_FOLLOW_CONTOUR_ACK, GL_STATUS_SUCCESS);
    return TRUE;
  }
  if (!T_GLIDRA_bGmsgToTrekla(p, t)) {
    H_MEMORY_vFree(t);
    vAnswerContour(Mbox, pMsgInfo, GMSG_ID_GLIDRA_FOLLOW_CONTOUR_ACK, GL_STATUS_FAIL);
    return TRUE;
  }
  char acActive[12] = {};
  // At most 11 characters, so the zeroed twelfth byte ends the name.
  memcpy(acActive, t->tHeader.sName, 11);
  T_GLIDRA_vSetActiveName(acActive);
  // The origin in the converted header is still in the link's units, while the path's points are
  // already metres, so it alone is converted here.
  const POINT origin = ptNavFromWire(t->tHeader.ptOriginPt.x, t->tHeader.ptOriginPt.y);
  const U32 n = t->tHeader.nCount;
  const U16 target = static_cast<U16>(t->tHeader.u32ClosestTP);
  // A target beyond the last point falls back to the origin, so the array is not read past its
  // points.
  const POINT targetPt = target < n ? t->aTrackPoints[target] : origin;
  const POINT start =
      (p->u32commFlags & CONTINUES) != 0 && target != 0 && target <= n ? t->aTrackPoints[target - 1] : origin;
  T_GLIDRA_vSetPathNavigation(origin, n > 0 ? t->aTrackPoints[0] : origin, n > 0 ? t->aTrackPoints[n - 1] : origin,
                              start, target, targetPt, T_GLIDRA_u32GetGlidraRemainDistFt());
  T_GLIDRA_vSetNavBearing(static_cast<float>(t->tHeader.u32ClosestBRG));
  // From here the path belongs to U_NAV_GLIDRA_vOnFTCStarted and is not freed here, unlike after
  // the failed conversion above.
  U_NAV_GLIDRA_vOnFTCStarted(t);
  T_GLIDRA_vStatusChange(STATUS_FTCONTOUR, 0);
  vAnswerContour(Mbox, pMsgInfo, GMSG_ID_GLIDRA_FOLLOW_CONTOUR_ACK, GL_STATUS_SUCCESS);
  return TRUE;
}

BOOLEAN T_GLIDRA_bGmsgUpdateContour(MBOX Mbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  const auto* p = static_cast<const GMSG_GLDA_U_TREKLA*>(pMsgInfo->pStructMsg);
  U32 status = GL_STATUS_SUCCESS;
  if (s_bNavAllowed) {
    auto* t = static_cast<TREKLA*>(H_MEMORY_pvMallocNoWait(sizeof(TREKLA)));
    if (t == nullptr || !T_GLIDRA_bGmsgToTrekla(p, t)) {
      // Also reached with t null, when there was no memory for the path.
      H_MEMORY_vFree(t);
      status = GL_STATUS_FAIL;
    } else {
      char acActive[12] = {};
      memcpy(acActive, t->tHeader.sName, 11);
      T_GLIDRA_vSetActiveName(acActive);
      // The first bit that matches decides: 0xA0, reversed and extended, counts as reversed. Each
      // of the three calls takes the path over; with none of the bits set it is freed here.
      if ((p->u32commFlags & CONTOUR_REVERSED) != 0)
        U_NAV_GLIDRA_vOnFTCReversed(t);
      else if ((p->u32commFlags & CONTOUR_EXTENDED) != 0)
        U_NAV_GLIDRA_vOnFTCExtended(t);
      else if ((p->u32commFlags & CONTOUR_OFFSET) != 0)
        U_NAV_GLIDRA_vOnFTCNewOffset(t);
      else
        H_MEMORY_vFree(t);
    }
  }
  vAnswerContour(Mbox, pMsgInfo, GMSG_ID_GLIDRA_UPDATE_CONTOUR_ACK, status);
  return TRUE;
}
