// The trolling motor's recorded paths as navigation holds them.
//
// The link posts one command (90) per event; it runs here on the navigation
// task's thread. At most one path is held at a time, navigation's own heap
// copy: taken by a navigation start, a recording start, a synchronisation or
// a contour notice, released by their ends, by a new start or when no leg
// origin can be had. Releasing also deletes the temporary origin waypoint
// (status 2) unless someone made it permanent meanwhile.
//
// Invariants: the held state changes only under RES_NAV_DATA (9); the
// link's queries read it without. Every path from the link is checked
// before anything walks it (count at most 352, a start index within the
// count, a terminated name); a refused one is logged and freed, and the
// held path stays as it was. A recording never holds more than 352 points.
#include "nav/t_nav_glidra.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/ui_text.h"
#include "common/menu_priority.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_glidra_ftc.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_texts.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/u_menu.h"

const char* const Navigate_Trekla[NUM_LANGUAGES] = UI_TEXT(Navigate_Trekla);
const char* const Adjust_Direction[NUM_LANGUAGES] = UI_TEXT(Adjust_Direction);
const char* const Set_New_Heading[NUM_LANGUAGES] = UI_TEXT(Set_New_Heading);

namespace nav_glidra {

// Also the origin of a held path that has none, such as a recording. Releasing resets the id to
// this value, so a later release has no temporary waypoint to delete.
constexpr U16 NO_WAYPOINT = 0xFFFF;
// A real index stays below the 352-point limit, so 0xFFFF cannot collide with one.
constexpr U32 NO_POINT = 0xFFFF;
// Depths of a temporary origin are kept in centimetres in 16 bits.
constexpr float MAX_ORIGIN_DEPTH_M = 655.35f;

// pTrekla tells whether a path is held. The type, direction and start index keep their old values
// after a release, so they mean something only while pTrekla is not null.
ST_NAV_TREKLA_DATA s_tNavTrkqData{nullptr, FALSE, NO_WAYPOINT, NO_POINT, TREKLA_TYPE_NONE, FALSE, {0, 0}};
BOOLEAN s_bDisplayAPNewHeadingLine = FALSE;
POINT s_ptOWT{0, 0};
U32 s_u32TimeOWT = 0;

// Yields 0 when the time is absent or marked invalid, so a recording begun without a clock carries
// the date 0.
U32 u32Now(void) {
  U32 t = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("IDTM"), &t, &bValid, nullptr) && bValid ? t : 0;
}

// A start index the motor names must lie on the path (0xFFFF: none).
bool bIndexOnPath(U32 u32Index, U32 u32Count) { return u32Index == NO_POINT || u32Index < u32Count; }

// The path of a start or synchronisation, checked; null (and freed) when
// refused.
TREKLA* pTakePath(TRKQ_NAV_START_MSG* pStart, const char* pcWhat) {
  // Ownership moves here: clearing the message's pointer keeps vFreeStart from freeing a path that
  // is now held or has already been freed on refusal.
  TREKLA* p = pStart->pTrekla;
  pStart->pTrekla = nullptr;
  // Must precede the index test, which reads the path's own count.
  if (!T_NAV_bTreklaRecordValid(p, "the motor link")) {
    H_MEMORY_vFree(p);
    return nullptr;
  }
  // With 10 points, 0 to 9 and 0xFFFF pass and 10 is refused. Index 0 is let through separately,
  // so a path with a count of 0 is not turned away for naming its start.
  if (!bIndexOnPath(pStart->nClosestTP, p->tHeader.nCount) && pStart->nClosestTP != 0) {
    log_me("navigation: %s from the motor link refused: start point %u of %u", pcWhat, (unsigned)pStart->nClosestTP,
           (unsigned)p->tHeader.nCount);
    H_MEMORY_vFree(p);
    return nullptr;
  }
  return p;
}

// A zero in either tested coordinate counts as unset, and the caller then has the corners worked
// out before the path is held.
bool bCornersUnset(const TREKLA& t) { return t.tHeader.ptLowerLeft.x == 0 || t.tHeader.ptUpperRight.y == 0; }

// Drops a held path that no origin could be found for.
void vDropForNoOrigin(void) {
  // The caller has already put the path into the held state, so the pointer is cleared with the
  // free; otherwise the next release would free it again.
  H_MEMORY_vFree(s_tNavTrkqData.pTrekla);
  s_tNavTrkqData.pTrekla = nullptr;
  s_tNavTrkqData.u16wpt = NO_WAYPOINT;
}

// The origin of a leg at the boat, reporting the store full (a missing fix
// reported itself).
U16 u16OriginAtBoat(void) {
  // One variable serves both reads because only the validity matters here. With a valid fix, a
  // missing waypoint means the store is full; without one, the call below has already shown
  // Fix_Required and that message must stand.
  S32 v = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  const bool bFix = H_DATABASE_bFetchS32(FCID("ILAT"), &v, &bLat, nullptr) && bLat &&
                    H_DATABASE_bFetchS32(FCID("ILON"), &v, &bLon, nullptr) && bLon;
  const U16 w = T_NAV_GLIDRA_u16GetOrCreateWaypointIdAtBoat();
  if (w == NO_WAYPOINT && bFix) T_NAV_vSetNavUIError(No_Waypoints);
  return w;
}

// The new path is checked before the old one is released, so a refusal changes nothing. The
// release comes before the new origin is sought: the search could otherwise return the old
// temporary origin, which the release would then delete.
void vNavStarted(TRKQ_NAV_START_MSG* pStart) {
  TREKLA* p = pTakePath(pStart, "a path");
  if (p == nullptr) return;
  T_NAV_GLIDRA_vClearNavTreklaInfo();
  if (bCornersUnset(*p)) T_NAV_GLIDRA_vCalculateLLURPoints(p);
  // Held before the origin is sought, because vDropForNoOrigin frees whatever path is held.
  s_tNavTrkqData.pTrekla = p;
  s_tNavTrkqData.eTrkqType = pStart->eTrkqType;
  U16 w = NO_WAYPOINT;
  // Other types are held without an origin waypoint, so they cannot fail for want of a fix or of
  // room.
  if (pStart->eTrkqType == TREKLA_TYPE_REGULAR) {
    const POINT o = p->tHeader.ptOriginPt;
    // An origin with either coordinate 0 counts as not given: {0, 5000} starts the leg at the boat
    // instead.
    if (o.x != 0 && o.y != 0) {
      w = T_NAV_GLIDRA_u16GetOrCreateWaypointIdAtPos(o);
      if (w == NO_WAYPOINT) T_NAV_vSetNavUIError(No_Waypoints);
    } else {
      w = u16OriginAtBoat();
    }
    if (w == NO_WAYPOINT) {
      vDropForNoOrigin();
      return;
    }
  }
  s_tNavTrkqData.bToStart = pStart->bToStart;
  s_tNavTrkqData.u16wpt = w;
  s_tNavTrkqData.u32ClosestTP = pStart->nClosestTP;
  if (pStart->eTrkqType == TREKLA_TYPE_FTC) {
    p->tHeader.u32Style = TREKLA_STYLE_WIDE_LINE;
    p->tHeader.u32Color = GLIDRA_CONTOUR_COLOR;
  }
}

// Keeps the held path and replaces its origin, direction and start index. A path carried in the
// message is not looked at here; vFreeStart releases it.
void vNavReversed(const TRKQ_NAV_START_MSG* pStart) {
  TREKLA* p = s_tNavTrkqData.pTrekla;
  if (p == nullptr) return;
  if (!bIndexOnPath(pStart->nClosestTP, p->tHeader.nCount)) {
    log_me("navigation: reversal from the motor link refused: start point %u of %u", (unsigned)pStart->nClosestTP,
           (unsigned)p->tHeader.nCount);
    return;
  }
  // The old origin goes first, because a boat still at that position would otherwise be given the
  // same waypoint again. The status test spares one that has since become permanent.
  const WAYPOINT* pw = T_NAV_pGetWaypoint(s_tNavTrkqData.u16wpt);
  if (pw != nullptr && pw->u8Status == WPT_STATUS_TEMPORARY) T_NAV_bDeleteWaypoint(s_tNavTrkqData.u16wpt, FALSE);
  s_tNavTrkqData.u16wpt = NO_WAYPOINT;
  s_tNavTrkqData.bValidBoatPos = FALSE;
  const U16 w = u16OriginAtBoat();
  // Without a new origin the whole path is dropped; the old direction is not resumed, since its
  // origin may already be deleted.
  if (w == NO_WAYPOINT) {
    vDropForNoOrigin();
    return;
  }
  s_tNavTrkqData.u16wpt = w;
  s_tNavTrkqData.bToStart = pStart->bToStart;
  s_tNavTrkqData.u32ClosestTP = pStart->nClosestTP;
}

// The earlier path is released before memory is asked for, so when the allocation fails nothing is
// held and the points that follow are ignored by vRecAddPoint.
void vRecStarted(const POINT* pPt) {
  T_NAV_GLIDRA_vClearNavTreklaInfo();
  auto* p = static_cast<TREKLA*>(H_MEMORY_pvMallocNoWait(sizeof(TREKLA)));
  if (p == nullptr) return;
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  TREKLA_HEADER& h = p->tHeader;
  h.nCount = 1;
  p->aTrackPoints[0] = *pPt;
  // Both corners start on the first point so that vRecAddPoint can widen them. Starting at (100,
  // 200) and adding (80, 250) gives lower left (80, 200) and upper right (100, 250).
  h.ptLowerLeft = h.ptUpperRight = *pPt;
  h.u32DateTime = u32Now();
  h.u32Style = TREKLA_STYLE_WIDE_LINE;
  h.u32Color = GLIDRA_PATH_COLOR;
  s_tNavTrkqData.pTrekla = p;
  s_tNavTrkqData.u32ClosestTP = NO_POINT;
  s_tNavTrkqData.eTrkqType = TREKLA_TYPE_RECORDING;
}

// Points are taken only while a recording is held, so a late one cannot extend a path under
// navigation.
void vRecAddPoint(const POINT* pPt) {
  TREKLA* p = s_tNavTrkqData.pTrekla;
  if (p == nullptr || s_tNavTrkqData.eTrkqType != TREKLA_TYPE_RECORDING) return;
  TREKLA_HEADER& h = p->tHeader;
  // Tested before the write: at 352 points the indices 0 to 351 are used, and further points are
  // dropped while the recording stays held.
  if (h.nCount >= (U32)MAX_TREKLA_POINTS) return;
  p->aTrackPoints[h.nCount++] = *pPt;
  h.ptLowerLeft.x = std::min(h.ptLowerLeft.x, pPt->x);
  h.ptLowerLeft.y = std::min(h.ptLowerLeft.y, pPt->y);
  h.ptUpperRight.x = std::max(h.ptUpperRight.x, pPt->x);
  h.ptUpperRight.y = std::max(h.ptUpperRight.y, pPt->y);
}

// Replaces the held path with the one the motor sends. The type comes from the message, and
// vRecAddPoint goes on extending the path only if that type is TREKLA_TYPE_RECORDING.
void vRecSync(TRKQ_NAV_START_MSG* pStart) {
  TREKLA* p = pTakePath(pStart, "a recording");
  if (p == nullptr) return;
  T_NAV_GLIDRA_vClearNavTreklaInfo();
  if (bCornersUnset(*p)) T_NAV_GLIDRA_vCalculateLLURPoints(p);
  p->tHeader.u32Color = GLIDRA_PATH_COLOR;
  p->tHeader.u32Style = TREKLA_STYLE_WIDE_LINE;
  s_tNavTrkqData.pTrekla = p;
  s_tNavTrkqData.eTrkqType = pStart->eTrkqType;
  s_tNavTrkqData.u32ClosestTP = NO_POINT;
}

// The data block of a path sub-command and what it carries.
void vFreeStart(void* pData) {
  // The path is freed before the block, as the block holds the only pointer to it. An adopted path
  // is null here.
  auto* pStart = static_cast<TRKQ_NAV_START_MSG*>(pData);
  if (pStart != nullptr) H_MEMORY_vFree(pStart->pTrekla);
  H_MEMORY_vFree(pData);
}

// Owns pData whatever the sub-command, and frees it after the lock is released. The block is read
// as a start message or as a point, depending on eSub. The handlers take RES_NAV_DATA again
// through the release and waypoint routines, so the lock has to admit its present holder a second
// time.
void vExecuteTrkq(S32 eSub, void* pData) {
  auto* pStart = static_cast<TRKQ_NAV_START_MSG*>(pData);
  const auto* pPt = static_cast<const POINT*>(pData);
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    switch (eSub) {
      case NAV_GL_TRKQ_NAV_STARTED:
        if (pStart != nullptr && pStart->pTrekla != nullptr) vNavStarted(pStart);
        break;
      case NAV_GL_TRKQ_NAV_REVERSED:
        if (pStart != nullptr) vNavReversed(pStart);
        break;
      case NAV_GL_TRKQ_NAV_ENDED: T_NAV_GLIDRA_vClearNavTreklaInfo(); break;
      case NAV_GL_TRKQ_REC_STARTED:
        if (pPt != nullptr) vRecStarted(pPt);
        break;
      case NAV_GL_TRKQ_REC_ADD_POINT:
        if (pPt != nullptr) vRecAddPoint(pPt);
        break;
      case NAV_GL_TRKQ_REC_ENDED:
        if (s_tNavTrkqData.pTrekla != nullptr) T_NAV_GLIDRA_vClearNavTreklaInfo();
        break;
      case NAV_GL_TRKQ_REC_SYNC:
        if (pStart != nullptr && pStart->pTrekla != nullptr) vRecSync(pStart);
        break;
      default: break;
    }
  }
  // Only the start forms carry a path inside their block.
  if (eSub == NAV_GL_TRKQ_NAV_STARTED || eSub == NAV_GL_TRKQ_NAV_REVERSED || eSub == NAV_GL_TRKQ_REC_SYNC)
    vFreeStart(pData);
  else
    H_MEMORY_vFree(pData);
}

void vShowHeadingMenu(void) {
  U_MENU_vClearMenus();
  // A missing, non-finite or negative bearing becomes 0.
  float fBearing = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("IBRG"), &fBearing, nullptr, nullptr) || !std::isfinite(fBearing) ||
      fBearing < 0.0f)
    fBearing = 0.0f;
  // The start value must lie in the item's range of 0 to 360: 359.7 is cut to 359, and 400 becomes
  // 360.
  H_DATABASE_bUpdateValueU32(FCID("GLAO"), (U32)std::min(fBearing, 360.0f), 2);
  U_MENU_bRegisterFloatingMenu(Navigate_Trekla, nullptr, T_NAV_GLIDRA_vOnNewAPHeadingMenuExit, TRUE, "");
  U_MENU_bRegisterFloatingMenuAngleAdjustItem(Navigate_Trekla, Adjust_Direction, nullptr,
                                              T_NAV_GLIDRA_vOnSetNewAPHeading, MENU_TRKQ_NAV_TO_START,
                                              FCID("GLAO"), 0, 360, 1, TRUE, Set_New_Heading, nullptr, M_BASIC);
  U_MENU_ActivateFloatingMenu(Navigate_Trekla);
  // Set once the menu is up; accepting a heading, leaving the menu or a reset clears it.
  s_bDisplayAPNewHeadingLine = TRUE;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

}  // namespace nav_glidra

using namespace nav_glidra;

// Each branch settles who frees pData: the path and contour handlers are given it, while the menu
// and unknown commands free it here. The message itself is not freed.
void T_NAV_GLIDRA_vExecuteGlidraCmd(const GENERIC_MESSAGE* pMsg) {
  if (pMsg == nullptr) return;
  const auto* m = reinterpret_cast<const NAV_GLIDRA_DATA_MSG*>(pMsg);
  switch (m->eGlCmd) {
    case NAV_GLIDRA_FTC: T_NAV_GLIDRA_vExecuteFTCCmd(m->eGlSubCmd, m->pData); break;
    case NAV_GLIDRA_TRKQ: vExecuteTrkq(m->eGlSubCmd, m->pData); break;
    case NAV_GLIDRA_MENU:
      H_MEMORY_vFree(m->pData);
      if (m->eGlSubCmd == NAV_GL_MENU_SHOW_AP_OFFSET) vShowHeadingMenu();
      break;
    default:
      log_me("navigation: motor link command %d ignored", (int)m->eGlCmd);
      H_MEMORY_vFree(m->pData);
      break;
  }
}

// Returns the held path of whatever type, not only a recording. It is the live object, still owned
// here, so the pointer is good only until the next release.
TREKLA* T_NAV_GLIDRA_vGetRecordedTrkq(void) { return s_tNavTrkqData.pTrekla; }

// The held copy keeps no link to a stored slot, so the two are matched by content: count, name and
// points. Differences in colour, style or date do not matter.
BOOLEAN T_NAV_GLIDRA_bIsTreklaUnderNavigation(U32 u32Index) {
  const TREKLA* pHeld = s_tNavTrkqData.pTrekla;
  if (pHeld == nullptr || s_tNavTrkqData.eTrkqType != TREKLA_TYPE_REGULAR) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const TREKLA* pStored = T_NAV_pGetTrekla(u32Index);
  if (pStored == nullptr) return FALSE;
  const U32 n = pHeld->tHeader.nCount;
  // Equal and bounded counts keep the point comparison below inside both arrays.
  if (n != pStored->tHeader.nCount || n > (U32)MAX_TREKLA_POINTS) return FALSE;
  if (std::memcmp(pHeld->tHeader.sName, pStored->tHeader.sName, sizeof pHeld->tHeader.sName) != 0) return FALSE;
  return std::memcmp(pHeld->aTrackPoints, pStored->aTrackPoints, n * sizeof(POINT)) == 0 ? TRUE : FALSE;
}

// The search and the addition share one lock, so no other holder can add a waypoint at the
// position in between. The result is NO_WAYPOINT when the store has no room.
U16 T_NAV_GLIDRA_u16GetOrCreateWaypointIdAtPos(POINT ptPos) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 w = T_NAV_nFindWaypointAtPosition(ptPos, FALSE);
  if (w != NO_WAYPOINT) return w;
  WAYPOINT t{};
  t.u8Status = WPT_STATUS_TEMPORARY;
  t.pt = ptPos;
  float fDepth = 0.0f;
  BOOLEAN bValid = FALSE;
  // An unusable depth leaves the field 0. Otherwise 12.34 m is stored as 1234, and 900 m is capped
  // to 65535, the most 16 bits hold.
  if (H_DATABASE_bFetchFloat(FCID("IDEP"), &fDepth, &bValid, nullptr) && bValid && std::isfinite(fDepth) &&
      fDepth > 0.0f)
    t.u16Depth = (U16)std::lround(std::min(fDepth, MAX_ORIGIN_DEPTH_M) * 100.0f);
  return T_NAV_nAddWaypoint(&t, TRUE);
}

U16 T_NAV_GLIDRA_u16GetOrCreateWaypointIdAtBoat(void) {
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) || !bLat ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) || !bLon) {
    T_NAV_vSetNavUIError(Fix_Required);
    return NO_WAYPOINT;
  }
  // x is the longitude and y the latitude.
  return T_NAV_GLIDRA_u16GetOrCreateWaypointIdAtPos(POINT{lon, lat});
}

// The position and its time are set together. When asked, the navigation start time gets the same
// reading, so both count from one instant; it is 0 if no time can be read.
void T_NAV_vUpdateGlidraOWT(POINT ptNewOWT, BOOLEAN bInitStartTime) {
  s_ptOWT = ptNewOWT;
  U32 t = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &t, nullptr, nullptr);
  s_u32TimeOWT = t;
  if (bInitStartTime) T_NAV_vSetNavStartTime(t);
}

POINT T_NAV_GLIDRA_ptOWT(void) { return s_ptOWT; }
U32 T_NAV_GLIDRA_u32TimeOWT(void) { return s_u32TimeOWT; }

void T_NAV_GLIDRA_vOnSetNewAPHeading(void) {
  U32 u32Heading = 0;
  H_DATABASE_bFetchU32(FCID("GLAO"), &u32Heading, nullptr, nullptr);
  U_GLIDRA_vAdjustAutoPilot(u32Heading);
  s_bDisplayAPNewHeadingLine = FALSE;
}

void T_NAV_GLIDRA_vOnNewAPHeadingMenuExit(void) { s_bDisplayAPNewHeadingLine = FALSE; }
BOOLEAN T_NAV_GLIDRA_bDisplayAPNewHeadingLine(void) { return s_bDisplayAPNewHeadingLine; }

// Hands out the live state, not a copy, so changes through it need RES_NAV_DATA held.
ST_NAV_TREKLA_DATA* T_NAV_GLIDRA_pTrkqData(void) { return &s_tNavTrkqData; }

// Can be called with nothing held. The waypoint is looked up again and its status tested, since it
// may have been removed or made permanent since the path was taken.
void T_NAV_GLIDRA_vClearNavTreklaInfo(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  H_MEMORY_vFree(s_tNavTrkqData.pTrekla);
  s_tNavTrkqData.pTrekla = nullptr;
  const WAYPOINT* pw = T_NAV_pGetWaypoint(s_tNavTrkqData.u16wpt);
  if (pw != nullptr && pw->u8Status == WPT_STATUS_TEMPORARY) T_NAV_bDeleteWaypoint(s_tNavTrkqData.u16wpt, FALSE);
  s_tNavTrkqData.bValidBoatPos = FALSE;
  s_tNavTrkqData.u16wpt = NO_WAYPOINT;
}

// Takes ownership of the path, which the next release frees. It neither locks nor releases an
// earlier path, so the caller does both first; origin and start index stay as they are.
void T_NAV_GLIDRA_vHoldPath(TREKLA* pTrekla, TREKLA_TYPE eType) {
  s_tNavTrkqData.pTrekla = pTrekla;
  s_tNavTrkqData.eTrkqType = eType;
}

void T_NAV_GLIDRA_vReset(void) {
  // Must come before the state is overwritten, which would lose the only references to the path
  // and its temporary origin.
  T_NAV_GLIDRA_vClearNavTreklaInfo();
  s_tNavTrkqData = ST_NAV_TREKLA_DATA{nullptr, FALSE, NO_WAYPOINT, NO_POINT, TREKLA_TYPE_NONE, FALSE, {0, 0}};
  s_bDisplayAPNewHeadingLine = FALSE;
  s_ptOWT = POINT{0, 0};
  s_u32TimeOWT = 0;
}
