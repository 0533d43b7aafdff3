// The navigation task's settings notifications, item by item.
//
// Invariants: runs on the navigation task's thread only, so the statics
// below need no lock of their own. The current track and the path tables
// are shared with the view and motor-link tasks: the track is cleared and
// rebuilt, and a path read, under resource 9; the motor's contour record is
// touched under resource 104. Entering playback clears the current track
// once however often the state is repeated (nLastState remembers it), and
// leaving playback rebuilds it from the flash log. Items that cannot be
// read count as 0 (0xFFFF for indexes); nothing is reported for them.
#include "nav/t_nav_inputs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "chart/u_chart_generic.h"
#include "common/menu_priority.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/u_glidra.h"
#include "nav/nv_calc.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_menu.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_sim.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nav_views.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navmanager/t_nav_group.h"
#include "sonar/s_transducer.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

namespace {

// Doubles as the fallback handed to s32Item and as the argument that takes a waypoint or path off
// the cursor, so an unreadable "ICWP" or "ICIT" reads the same as an empty cursor.
constexpr U32 NO_INDEX = 0xFFFF;
// Nautical miles per metre: the preview's polar offset is in nautical miles.
constexpr double METRES_PER_NAUTICAL_MILE = 1852.0;

U32 s_u32LocalPingMask = 0;
U32 s_u32NetworkPingMask = 0;
BOOLEAN s_bHeadingLine = FALSE;
// Good for one view change: vViewChanged clears it in place of the cursor. A change of split only
// looks at it, so it still holds for a view change that follows.
BOOLEAN s_bOpenPilotBook = FALSE;
U32 nLastState = 1;
// This flag and the next guard against registering the same express item twice. Whoever removes
// the items must report it through the two Removed functions, or they never come back.
BOOLEAN s_bLastRouteMenuCreated = FALSE;
BOOLEAN s_bCurrentActiveRouteMenuCreated = FALSE;
S32 s_aRoutesUnderCursor[5] = {-1, -1, -1, -1, -1};

// What is known of the contour being followed. T_NAV_vSetContourRecord replaces it whole under
// resource 104, so offset, sign and depth never outlive the contour they belong to.
struct FTC_DATA {
  void* pContour = nullptr;  // the motor's contour record, none until it follows one
  // The last offset the motor took, in metres and without the sign; nOffsetSign is applied only
  // when a request is sent.
  float fCtrOffsetInMeters = 0.0f;
  S32 nOffsetSign = 1;
  S32 nPickDepthActual = 0;
};
FTC_DATA s_tFTCData;
T_NAV_CONTOUR_REQUEST s_pfnContourRequest = nullptr;
void* s_pContourAddr = nullptr;  // a contour chosen on the chart
// Set to 3 when the motor takes a new offset and to -1 when the offset setting moves again.
// Nothing in this module counts it down; that goes through T_NAV_vSetOffsetPathCountdown.
S32 s_nOffsetTrkqTimeout = -1;

TREKLA s_tMoveCopyTrkq{};
// Always names the path that s_tMoveCopyTrkq was copied from; NO_INDEX goes with an empty preview.
U32 s_u32MoveCopyTrkqId = NO_INDEX;

// The question in the current language through the confirmation queue:
// yes saves the route, no only ends navigation.
void vAskQueue(LANG_TEXT pQuestion) {
  // A language without a translation falls back to the text at index 0.
  const char* p = pQuestion[nCurrentLanguage()];
  T_NAV_CONF_vSetup(p != nullptr ? p : pQuestion[0], T_NAV_vSaveRouteAndEndNavigation, T_NAV_vEndNavigationOnly);
}
T_NAV_ROUTE_QUESTION s_pfnAskSaveRoute = vAskQueue;

// A value counts only if the fetch succeeds and the item is marked valid; otherwise the caller's
// s32Missing is returned. Callers for whom 0 is a real value, such as a route or waypoint index,
// must pass their own.
S32 s32Item(FOURCHARID id, S32 s32Missing = 0) {
  S32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(id, &v, &bValid, nullptr) && bValid ? v : s32Missing;
}

S32 s32Of(const MESSAGE_NEW_DATA* p) { return p->dbValue.s32Val; }

// The three tables are read in parallel by position, and vLastSavedRoute passes their length as a
// literal 4. An added choice needs an entry in each table and a new count there. Only Delete asks
// for confirmation.
const LANG_TEXT kRouteChoices[] = {Travel_Forward, Travel_Reverse, Edit_Route, Delete_Route};
const MENU_FUNCTION kRouteActions[] = {T_NAV_vTravelForward, T_NAV_vTravelReverse, T_NAV_vEditLastSavedRoute,
                                       T_NAV_vDeleteLastSavedRoute};
const BOOLEAN kRouteConfirm[] = {FALSE, FALSE, FALSE, TRUE};

// ---- Items ---------------------------------------------------------------------------------------

void vDriftAnchor(void) {
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // Both coordinates must be readable and valid before either is stored, so the anchor never pairs
  // a new latitude with an old longitude. Without a fix the previous anchor stays and the user
  // gets a note.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) && H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) &&
      bLat && bLon) {
    H_DATABASE_bUpdateValueS32(FCID("IDLT"), lat, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("IDLN"), lon, P_NORMAL);
    return;
  }
  T_NAV_vSetNavUINoteWithTimeout(Fix_Required, nullptr, 5, FALSE);
}

void vCursorInactive(void) { T_NAV_vMakeCursorInactive(); }

void vViewChanged(S32 s32View) {
  // UNKNOWN_SPLIT makes the registration look up the current split itself; the "CVAS" case does
  // the reverse and leaves the view to be looked up.
  T_NAV_vCheckKeyRegistration((LAYER_ID)s32View, UNKNOWN_SPLIT);
  if (s_bOpenPilotBook)
    s_bOpenPilotBook = FALSE;
  else
    vCursorInactive();
  // A zoom-in key starts its animation by setting "KZMC" or "KZLC" to 1. Clearing them with their
  // companion items keeps a step begun in the old view from running on in the new one.
  for (FOURCHARID id : {FCID("KZMC"), FCID("KZLC"), FCID("KTMC"), FCID("KTLC"), FCID("OMCC"), FCID("OLCC")})
    H_DATABASE_bUpdateValueS32(id, 0, P_NORMAL);
  for (FOURCHARID id : {FCID("KSMC"), FCID("KSLC"), FCID("OLPC"), FCID("OMPC")})
    H_DATABASE_bUpdateValueFloat(id, 0.0f, P_NORMAL);
  for (FOURCHARID id : {FCID("OMLC"), FCID("OLLC")}) H_DATABASE_bUpdateValueFloat(id, -380.0f, P_NORMAL);
}

void vStateChanged(U32 u32New) {
  // -1 stands for an unreadable state. In that case playback ends navigation without the question
  // about saving the route.
  const S32 s = s32Item(FCID("CCST"), -1);
  if (s == STATE_SIMULATION || s == STATE_POINT_OF_SALE) T_NAV_vInitSimulation();
  if (u32New == STATE_PLAYBACK) {
    // Playback stands in for the boat: navigation ends, asking first
    // whether a route worth keeping should be saved.
    if (T_NAV_pGetCurrentRoute()->nCount > 2 && s != -1 && s != STATE_POINT_OF_SALE)
      s_pfnAskSaveRoute(Save_Current_Route);
    else
      T_NAV_vEndNavigationNow();
    H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    // Only the first notification of playback clears the track; a repeat would wipe whatever has
    // been put into it since.
    if (nLastState != STATE_PLAYBACK) {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      U_NAV_vClearTrack(&T_NAV_pGetCurrentTrack()->sHeader);
    }
  } else if (nLastState == STATE_PLAYBACK || (u32New == STATE_NORMAL_RUN && nLastState != STATE_NORMAL_RUN)) {
    // The state is known only once the start-up task starts the system,
    // after the navigation task's start: the log is replayed on entering
    // the normal-run state, before the first point is appended to it.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_NVRAM_vScanCurrentTrack();
  }
  // Must stay last: the branches above compare against the state before this notification.
  nLastState = (U32)s;
}

void vLastSavedRoute(void) {
  if (s_bLastRouteMenuCreated) return;
  // Read for the log line only. The registration is given the item "CLRT" itself, so a later
  // change of route needs no new registration.
  const S32 s32Route = s32Item(FCID("CLRT"), -1);
  log_me("[%d]%s: index last saved route = %d", __LINE__, __func__, (int)s32Route);
  for (const VIEW_AND_SPLIT& p : s_aNavViews)
    U_MENU_bRegisterHotActionListMenu(Route_Title, &route_icon, MENU_LAST_SAVED_ROUTE, kRouteChoices, kRouteActions,
                                      4, M_BASIC, p.eView, p.eSplit, FCID("CLRT"), kRouteConfirm);
  s_bLastRouteMenuCreated = TRUE;
}

void vTravelledRoute(void) {
  if (s_bCurrentActiveRouteMenuCreated) return;
  // No route is travelled yet. The flag stays clear, so the next change of "CCRT" tries again.
  if (s32Item(FCID("CCRT"), -1) < 0) return;
  for (const VIEW_AND_SPLIT& p : s_aNavViews)
    U_MENU_bRegisterHotActionMenu(Reverse, &route_icon, MENU_CURRENT_ACTIVE_ROUTE, T_NAV_vReverseRoute, FALSE,
                                  M_BASIC, p.eView, p.eSplit);
  s_bCurrentActiveRouteMenuCreated = TRUE;
}

void vRefreshCursorWaypoint(void) {
  // Read before the calls below, since the first of them takes the waypoint off the cursor. Going
  // through NO_INDEX makes the second call a real change instead of a repeat of the same waypoint.
  const U32 u32Waypoint = (U32)s32Item(FCID("ICWP"), NO_INDEX);
  if (u32Waypoint == NO_INDEX) return;
  T_NAV_vUpdateCursorWaypoint(NO_INDEX);
  T_NAV_vUpdateCursorWaypoint(u32Waypoint);
}

void vMotorNavigationChanged(void) {
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  T_NAV_vRegister_Last_Waypoint_Menu();
  const U32 u32Waypoint = (U32)s32Item(FCID("ICWP"), NO_INDEX);
  if (u32Waypoint != NO_INDEX) {
    T_NAV_vUpdateCursorWaypoint(NO_INDEX);
    T_NAV_vUpdateCursorWaypoint(u32Waypoint);
  }
  // The path under the cursor is dropped and set again in the same way as the waypoint above.
  const U32 u32Path = (U32)s32Item(FCID("ICIT"), NO_INDEX);
  if (u32Path != NO_INDEX) {
    T_NAV_vUpdateCursorTrekla(NO_INDEX);
    T_NAV_vUpdateCursorTrekla(u32Path);
  }
}

void vSonarChanged(BOOLEAN bOn) {
  // With the local sonar off only the network mask counts. A 360 element found in the local mask
  // alone then closes the 360 view, while one on the network keeps it open; the 2D and imaging
  // views always need the local sonar.
  U32 mask = s_u32NetworkPingMask;
  if (bOn) mask |= s_u32LocalPingMask;
  T_NAV_vEnableSonar2DDisplays(bOn && s32Item(FCID("YST1")) != 0 ? TRUE : FALSE);
  // "YST2" goes first and "YST3" stands in when it is 0, so either imaging transducer is enough
  // for the views.
  S32 x = s32Item(FCID("YST2"));
  if (x == 0) x = s32Item(FCID("YST3"));
  T_NAV_vEnableSonarAdvancedDisplays(bOn && x != 0 ? TRUE : FALSE, (U32)x);
  T_NAV_vEnableSonar360Displays(S_TRANSDUCER_u32GetElementBit(mask, SONAR_SOURCE_360) != 0 &&
                                        s32Item(FCID("YST4")) != 0
                                    ? TRUE
                                    : FALSE);
}

// One imaging transducer gone keeps the imaging views while the other of
// the pair is still there.
void vImagingTransducer(S32 x, FOURCHARID other) {
  if (x != 0)
    T_NAV_vEnableSonarAdvancedDisplays(TRUE, (U32)x);
  else if (s32Item(other) == 0)
    T_NAV_vEnableSonarAdvancedDisplays(FALSE, 0);
}

// The move or copy preview: every point of the source path moved by the
// distance and direction being set.
void vPreviewMoveCopy(void) {
  float fMetres = 0.0f, fDegrees = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("GLIO"), &fMetres, &bValid, nullptr) || !bValid) fMetres = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("GLID"), &fDegrees, &bValid, nullptr) || !bValid) fDegrees = 0.0f;
  // Leaves the preview as it last stood, since an infinite or undefined offset would spoil all of
  // its points.
  if (!std::isfinite(fMetres) || !std::isfinite(fDegrees)) return;
  // 926 m becomes 0.5 nautical miles, and a direction of -90 degrees becomes 270. Just one turn is
  // added, so the setting must lie above -360.
  POLAR polar{(double)fMetres / METRES_PER_NAUTICAL_MILE, fDegrees < 0.0f ? fDegrees + 360.0 : (double)fDegrees};
  if (s_u32MoveCopyTrkqId >= (U32)MAX_TREKLAS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const TREKLA& source = s_Trekla[s_u32MoveCopyTrkqId];
  const U32 n = source.tHeader.nCount;
  // The count is checked again under the lock because the path may have changed since it was
  // chosen, and a larger count would run past the point array.
  if (n == 0 || n > (U32)MAX_TREKLA_POINTS) return;
  for (U32 i = 0; i < n; i++) {
    POINT moved{};
    // Each point is computed from the source, not from the previous preview, so repeated slider
    // moves don't add up. A point that can't be converted keeps its earlier preview position.
    if (NV_bGood(nv_PolarToGeographic(source.aTrackPoints[i], polar, &moved))) s_tMoveCopyTrkq.aTrackPoints[i] = moved;
  }
}

void vContourOffsetSetting(float fValue) {
  if (s_pContourAddr != nullptr || s_tFTCData.pContour == nullptr) return;
  // Passes the setting on to "GLOT" instead of asking the motor at once. Every further move writes
  // "GLOT" afresh, and the request waits until that item is reported as no longer valid.
  H_DATABASE_bUpdateValueFloat(FCID("GLOT"), fValue, P_NORMAL);
}

// The offset stood still for a second: one request to the motor.
void vContourOffsetSettled(float fValue) {
  if (s_pContourAddr != nullptr || s_tFTCData.pContour == nullptr) return;
  const float m = (float)dConvertFromInternal(fValue, D_DISTANCE, U_METRES);
  // An offset the motor already follows sends nothing.
  if (m == s_tFTCData.fCtrOffsetInMeters) return;
  bool bTaken = false;
  {
    // Held over both the request and the storing of its result, so the record can't be replaced in
    // between by T_NAV_vSetContourRecord.
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    // A missing request function counts as a refusal. With a sign of -1 a setting of 10 m is
    // requested as -10, while 10 is what gets stored.
    bTaken = s_pfnContourRequest != nullptr &&
             s_pfnContourRequest(s_tFTCData.pContour, 5, (double)m * s_tFTCData.nOffsetSign) != FALSE;
    if (bTaken) {
      s_tFTCData.fCtrOffsetInMeters = m;
      s_nOffsetTrkqTimeout = 3;
    }
  }
  if (!bTaken)
    H_DATABASE_bUpdateValueFloat(
        FCID("GLFO"), (float)dConvertToInternal(s_tFTCData.fCtrOffsetInMeters, D_DISTANCE, U_METRES), P_NORMAL);
}

void vLakeLevelOffset(float fOffset) {
  S32 g = 0;
  {
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    if (s_tFTCData.pContour == nullptr) return;
    // The cast drops the fraction: an offset of 4.9 feet adds 4. The sum may fall below zero, and
    // the text then shows 0 feet.
    g = s_tFTCData.nPickDepthActual + (S32)dConvertFromInternal(fOffset, D_DEPTH, U_FEET);
  }
  char ac[32];
  std::snprintf(ac, sizeof ac, "%d feet", (int)(g < 0 ? 0 : g));
  U_GLIDRA_vUpdateContourStr(ac);
}

}  // namespace

// Some cases use the value carried by the message, others ignore it and read the item afresh, so
// the item must already hold its new value when the message is handled.
void T_NAV_vHandleNavInput(const MESSAGE_NEW_DATA* p) {
  if (p == nullptr) return;
  switch (p->FourCharId) {
    case FCID("ELPM"): s_u32LocalPingMask = p->dbValue.u32Val; break;
    case FCID("ENPM"): s_u32NetworkPingMask = p->dbValue.u32Val; break;
    case FCID("SNHL"): s_bHeadingLine = p->dbValue.u32Val != 0 ? TRUE : FALSE; break;
    case FCID("CNDA"): vDriftAnchor(); break;
    case FCID("CVEW"): vViewChanged(s32Of(p)); break;
    case FCID("CVAS"):
      T_NAV_vCheckKeyRegistration(UNKNOWN_VIEW, (SPLIT_WINDOW_TYPE)s32Of(p));
      if (!s_bOpenPilotBook) vCursorInactive();
      break;
    case FCID("CCST"): vStateChanged(p->dbValue.u32Val); break;
    case FCID("CLWC"):
      T_NAV_vRegister_Last_Waypoint_Menu();
      T_NAV_vUpdateCursorToWaypointMenuRegistration();
      T_NAV_GROUP_vHandleNewData(p);
      break;
    case FCID("CLRT"): vLastSavedRoute(); break;
    case FCID("CCRT"):
      vTravelledRoute();
      // The travelled route's slot offers Edit and Delete only, the others all four.
      vRefreshCursorWaypoint();
      break;
    case FCID("GLNE"): vMotorNavigationChanged(); break;
    // An invalid sonar state is treated as off, whatever value it carries; "IPPB" and "IPEN"
    // follow the same rule.
    case FCID("ISEN"): vSonarChanged(p->bValid && p->dbValue.u32Val != 0 ? TRUE : FALSE); break;
    case FCID("YST1"): T_NAV_vEnableSonar2DDisplays(s32Of(p) != 0 ? TRUE : FALSE); break;
    case FCID("YST2"): vImagingTransducer(s32Of(p), FCID("YST3")); break;
    case FCID("YST3"): vImagingTransducer(s32Of(p), FCID("YST2")); break;
    case FCID("YST4"): T_NAV_vEnableSonar360Displays(s32Of(p) != 0 ? TRUE : FALSE); break;
    case FCID("IPPB"): T_NAV_vRegisterHTMLView(p->bValid && p->dbValue.u32Val != 0 ? TRUE : FALSE); break;
    case FCID("IPEN"): T_NAV_vRegisterSummitMenus(p->bValid && p->dbValue.u32Val != 0 ? TRUE : FALSE, -1); break;
    case FCID("SPCO"): T_NAV_vRegisterSummit2DChartExpressMenu(s32Of(p)); break;
    case FCID("GLID"):
    case FCID("GLIO"): vPreviewMoveCopy(); break;
    case FCID("GLFO"): vContourOffsetSetting(p->dbValue.fVal); break;
    case FCID("GLOT"):
      // A valid value means the offset is still being changed, so an offset path that was due is
      // called off. The invalid report is the sign that it has settled.
      if (p->bValid)
        s_nOffsetTrkqTimeout = -1;
      else
        vContourOffsetSettled(p->dbValue.fVal);
      break;
    case FCID("SCLO"): vLakeLevelOffset(p->dbValue.fVal); break;
    default: break;
  }
}

void T_NAV_vSetMoveCopyTrekla(U32 u32TreklaId) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Cleared before the checks, so a bad id or an empty path leaves no remains of the previous
  // preview.
  s_tMoveCopyTrkq = TREKLA{};
  s_u32MoveCopyTrkqId = NO_INDEX;
  if (u32TreklaId >= (U32)MAX_TREKLAS) return;
  const TREKLA& source = s_Trekla[u32TreklaId];
  if (source.tHeader.nCount == 0 || source.tHeader.nCount > (U32)MAX_TREKLA_POINTS) return;
  s_tMoveCopyTrkq = source;
  // The preview carries no name of its own, so it can't pass for the stored path.
  s_tMoveCopyTrkq.tHeader.sName[0] = '\0';
  s_u32MoveCopyTrkqId = u32TreklaId;
}

// Points at the live preview, not a copy: later slider moves change what the caller sees.
const TREKLA* T_NAV_pGetMoveCopyTrekla(void) { return &s_tMoveCopyTrkq; }
U32 T_NAV_u32MoveCopyTreklaSlot(void) { return s_u32MoveCopyTrkqId; }
void T_NAV_vUpdateMoveCopyPreview(void) { vPreviewMoveCopy(); }

void T_NAV_vSetContourRecord(void* pContour, T_NAV_CONTOUR_REQUEST pfnRequest) {
  L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
  // Also puts the offset back to 0 and the sign to 1. A null contour turns off the offset and lake
  // level handling until a record is set again.
  s_tFTCData = FTC_DATA{};
  s_tFTCData.pContour = pContour;
  s_pfnContourRequest = pfnRequest;
}

float T_NAV_fContourOffsetMetres(void) { return s_tFTCData.fCtrOffsetInMeters; }
S32 T_NAV_s32OffsetPathCountdown(void) { return s_nOffsetTrkqTimeout; }
void T_NAV_vSetOffsetPathCountdown(S32 nTicks) { s_nOffsetTrkqTimeout = nTicks; }

void T_NAV_vSetRouteQuestion(T_NAV_ROUTE_QUESTION pfnAsk) {
  s_pfnAskSaveRoute = pfnAsk != nullptr ? pfnAsk : vAskQueue;
}

void T_NAV_vLastSavedRouteMenuRemoved(void) { s_bLastRouteMenuCreated = FALSE; }
void T_NAV_vTravellingRouteMenuRemoved(void) { s_bCurrentActiveRouteMenuCreated = FALSE; }

U32 T_NAV_u32LocalPingMask(void) { return s_u32LocalPingMask; }
U32 T_NAV_u32NetworkPingMask(void) { return s_u32NetworkPingMask; }
BOOLEAN T_NAV_bHeadingLine(void) { return s_bHeadingLine; }
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen) { s_bOpenPilotBook = bOpen; }
// Sets the same flag as T_NAV_vSetOpenPilotBook, so the two don't add up: one view change uses it
// up, and the latest call decides.
void T_NAV_vKeepCursorOverViewChange(BOOLEAN bKeep) { s_bOpenPilotBook = bKeep; }

void T_NAV_vResetInputs(void) {
  s_u32LocalPingMask = s_u32NetworkPingMask = 0;
  s_bHeadingLine = s_bOpenPilotBook = FALSE;
  nLastState = 1;
  // Only the flags are reset and no menu is removed, so the next "CLRT" or "CCRT" change registers
  // the express items again.
  s_bLastRouteMenuCreated = s_bCurrentActiveRouteMenuCreated = FALSE;
  for (S32& r : s_aRoutesUnderCursor) r = -1;
  s_tFTCData = FTC_DATA{};
  s_pfnContourRequest = nullptr;
  s_pContourAddr = nullptr;
  s_nOffsetTrkqTimeout = -1;
  s_tMoveCopyTrkq = TREKLA{};
  s_u32MoveCopyTrkqId = NO_INDEX;
  s_pfnAskSaveRoute = vAskQueue;
}
