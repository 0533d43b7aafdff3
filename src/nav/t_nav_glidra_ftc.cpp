// Contour following and position hold.
//
// The road: the go-to key picks a contour on the lake chart
// (T_NAV_GLIDRA_vSetContourPick); the "Follow the Contour" menu offers the
// two directions and the offset; its actions post contour sub-commands to
// the navigation mailbox, which request a track along the contour from the
// lake chart library, keep it as the followed contour (drawn as the path
// "CONTOUR TRKQ") and send its points to the motor. The motor's link then
// extends, reverses and ends it, and notifies navigation of the path it
// really follows.
//
// Locks: the contour lock (RES_TARQ_VDIMAGE, 104) guards the library
// handles; the navigation data lock (RES_NAV_DATA, 9) the paths. Where both
// are held 104 is taken first. A track from the library longer than 352
// points is cut at 352: both the motor's point list and the drawn path hold
// no more. Paths in the link's notices are checked before use.
#include "nav/t_nav_glidra_ftc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/t_chart.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_glidra.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_trekla_cursor.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"
#include "system/u_convert.h"
#include "ui/s_depthalarm.h"
#include "ui/t_alarm.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

// Turns a contour picked on the chart into a path the motor can follow. The pick waits in
// s_pContourAddr; T_NAV_GLIDRA_bFollowContour trades it for a track kept in s_tFTCData, and an
// extension, reversal or new offset trades that track for the next. One track fills two lists:
// astCtrPoints in the order the motor runs, and s_tContourTrekla for drawing.
// T_NAV_GLIDRA_vSetContourPick has to come before the menu, which refuses to open without a pick.
// Posted sub-commands arrive in T_NAV_GLIDRA_vExecuteFTCCmd, where a notice with a valid path
// replaces the drawn contour by the link's own path.
const char* const Follow_the_Contour[NUM_LANGUAGES] = UI_TEXT(Follow_the_Contour);
const char* const FollowContour_Offset[NUM_LANGUAGES] = UI_TEXT(FollowContour_Offset);
const char* const Path_Below_Mindepth_Warning[NUM_LANGUAGES] = UI_TEXT(Path_Below_Mindepth_Warning);

namespace nav_glidra_ftc {

const char* const Yes[NUM_LANGUAGES] = UI_TEXT(Yes);
const char* const No[NUM_LANGUAGES] = UI_TEXT(No);
constexpr S32 CONTOUR_MODE = 9;  // "GLMD" while the motor follows a contour
constexpr U32 NAV_MAILBOX_EXIT_KEY = 0x8;
const U32 kDirectionColours[2] = {0x00FF7C52, 0x0000FFFF};
// Nearly the same span in the three length units: 300 ft is exactly 50 fathoms and 91.4 m, cut to
// 91. A change to one of these rows needs the matching change in the other two.
const MENU_LIMITS ContourOffsetLimits[] = {
    {U_FEET, -300.0f, 300.0f, 1.0f},
    {U_METRES, -91.0f, 91.0f, 1.0f},
    {U_FATHOMS, -50.0f, 50.0f, 1.0f},
    {U_NONE, -10.0f, 10.0f, 1.0f},
};

// The followed contour. pGlidraStructAddr is the owned library handle, null when nothing is
// followed. astCtrPoints holds nCtrPoints points in millionths of a degree, x the longitude and y
// the latitude, in the motor's order. fCtrOffsetInMeters keeps the offset as the user set it;
// requests multiply it by nOffsetSign. bInitiatedByMe is set between the own start and the link's
// start notice, and bReverseFTCData tells that astCtrPoints runs against the library's order.
struct FTCDATA_STRUCT {
  char achPickText[32];
  S32 nPickDepthActual;
  S32 anAzimuthFromStart[2];
  S32 anDeeperFlag[2];
  S32 anUserPicked[2];
  float fCtrOffsetInMeters;
  S32 nOffsetSign;
  TARQ_CONTOUR* pGlidraStructAddr;
  POINT astCtrPoints[MAX_TREKLA_POINTS];
  S32 nCtrPoints;
  BOOLEAN bInitiatedByMe;
  BOOLEAN bReverseFTCData;
};

// Filled by position, so the order must match the members of T_NAV_CONTOUR_LIBRARY.
const T_NAV_CONTOUR_LIBRARY kLibrary = {TARQGlidraRequestTrack, GetFTCTrack, GetFTCTrackDepths, TARQGlidraClear,
                                        TARQGlidraEnableSelectedContourHighlight, TARQGlidraEnableSelectionImage};
const T_NAV_CONTOUR_LIBRARY* s_pLib = &kLibrary;
U16 (*s_pfnTargetIndex)(void) = T_GLIDRA_vGetTreklaTargetIndex;

FTCDATA_STRUCT s_tFTCData{};
// The drawn contour, in Mercator metres and in the library's order even after a reversal. Its
// count also bounds the motor's target index when the contour is extended.
TREKLA s_tContourTrekla{};
// The pick's library handle, owned here until a successful start uses it up or it is cleared.
TARQ_CONTOUR* s_pContourAddr = nullptr;
char sDepthweaveGlidraPath[8] = {};
char sDepthweaveGlidraPathSelected[8] = {};
char s_achPickText[32] = {};
S32 s_nPickDepthActual = 0;
S32 s_anDeeperFlag[2] = {1, 1};
S32 s_anAzimuthFromStart[2] = {0, 0};
// TRUE from the opening of the contour menu until a start or T_NAV_vClearContour; it tells the
// latter that the chart shows the selection image and needs redrawing.
BOOLEAN s_bChartRefreshReqd = FALSE;
// TRUE between the pick and the opening of its menu. In that time a card opening leaves the menus
// alone, and T_NAV_vClearContour does not highlight the followed contour again.
BOOLEAN s_bInGoToContourMenu = FALSE;
// Static because the alarm message carries only a pointer to the text, which is read after the
// posting function has returned.
char s_acAlarmText[256] = {};

// Gives s32Missing both when the fetch fails and when the item exists but is marked invalid, so
// callers need only one test.
S32 s32Item(FOURCHARID id, S32 s32Missing) {
  S32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(id, &v, &bValid, nullptr) && bValid ? v : s32Missing;
}

U32 u32Now(void) {
  U32 t = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("IDTM"), &t, &bValid, nullptr) && bValid ? t : 0;
}

void vClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The item holds the database's internal distance form, not metres. A missing or non-finite value
// becomes 0, which puts the path on the contour itself.
float fOffsetMetres(void) {
  float f = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("GLFO"), &f, nullptr, nullptr) || !std::isfinite(f)) f = 0.0f;
  const double m = dConvertFromInternal(f, D_DISTANCE, U_METRES);
  return std::isfinite(m) ? (float)m : 0.0f;
}

// Posts a contour sub-command without data to the navigation mailbox, as
// the link's helpers do.
void vPostFTC(S32 eSub) {
  auto* m = static_cast<NAV_GLIDRA_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(NAV_GLIDRA_DATA_MSG)));
  if (m == nullptr) return;
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->msg.Cmd = CMD_ID_NAV_GLIDRA;
  m->eGlCmd = NAV_GLIDRA_FTC;
  m->eGlSubCmd = eSub;
  if (!U_CLIENT_bPost(M_NAV, m, 3)) H_MEMORY_vFree(m);
}
void vMenuStart1(void) { vPostFTC(NAV_GL_FTC_START_1); }
void vMenuStart2(void) { vPostFTC(NAV_GL_FTC_START_2); }

// The offset request of the settings handler: option 5 and the new points
// to the motor.
BOOLEAN bOffsetRequest(void* pContour, S32 s32Mode, double dOffsetMetres) {
  // The motor gets the points only after a successful request, because that request is what
  // refills astCtrPoints.
  if (!T_NAV_GLIDRA_bFollowContour(static_cast<TARQ_CONTOUR*>(pContour), (int)s32Mode, (float)dOffsetMetres))
    return FALSE;
  U_GLIDRA_vOffsetFTContour(s_tFTCData.astCtrPoints, (U32)s_tFTCData.nCtrPoints);
  return TRUE;
}

void vListenOffsets(bool bOn) {
  if (bOn) {
    H_DATABASE_bRegisterForDataWithConditions(FCID("GLFO"), M_NAV, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("GLOT"), M_NAV, TRUE, TRUE, FALSE);
  } else {
    H_DATABASE_vUnregisterMailbox(FCID("GLFO"), M_NAV);
    H_DATABASE_vUnregisterMailbox(FCID("GLOT"), M_NAV);
  }
}

// Ends the own contour (END, NOTIFY_END, another unit's start).
void vEndOwnContour(void) {
  // Makes a second end harmless: END and the link's NOTIFY_END may both arrive for the same
  // contour.
  if (s_tFTCData.pGlidraStructAddr == nullptr) return;
  T_NAV_GLIDRA_vPlayWaterDepthAlarmSound(FALSE);
  {
    // The two locks are taken one after the other, not nested, so neither is held during the
    // redraw and the database calls below.
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    s_pLib->pfnClear(s_tFTCData.pGlidraStructAddr);
    s_tFTCData.pGlidraStructAddr = nullptr;
  }
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // With a count of 0 a late extension is refused, since no target index lies below it.
    s_tContourTrekla.tHeader.nCount = 0;
    s_tContourTrekla.tHeader.u32Visible = 0;
  }
  T_CHART_vReRenderAll();
  vListenOffsets(false);
  T_NAV_vSetContourRecord(nullptr, nullptr);
}

void vStartFollowing(int nOption) {
  const float fOffset = fOffsetMetres();
  std::memcpy(sDepthweaveGlidraPathSelected, sDepthweaveGlidraPath, sizeof sDepthweaveGlidraPath);
  // The flag of the chosen direction decides the side: an offset of 3 m with flag -1 is requested
  // as -3 m. The sign is stored apart from the offset so that a reversal can flip it alone.
  const S32 nSign = s_anDeeperFlag[nOption == 1 ? 0 : 1] < 0 ? -1 : 1;
  bool bStarted = false;
  {
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    bStarted = s_pContourAddr != nullptr &&
               T_NAV_GLIDRA_bFollowContour(s_pContourAddr, nOption, (float)nSign * fOffset) != FALSE;
    // The successful request has cleared the pick already. The pointer goes before the menus are
    // closed, as T_NAV_vClearContour, which the menu was given, would clear the same handle again.
    if (bStarted) s_pContourAddr = nullptr;
  }
  if (!bStarted) {
    vClick(false);
    return;
  }
  vClick(true);
  U_MENU_vClearMenus();
  s_tFTCData.nOffsetSign = nSign;
  s_tFTCData.fCtrOffsetInMeters = fOffset;
  s_bChartRefreshReqd = FALSE;
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  U_KEYBOARD_bUnregisterKeys(M_NAV, NAV_MAILBOX_EXIT_KEY);
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
  T_NAV_vUpdateCursorTrekla(0xFFFF);
  std::memcpy(s_tFTCData.achPickText, s_achPickText, sizeof s_achPickText);
  s_tFTCData.nPickDepthActual = s_nPickDepthActual;
  // Set before the points go to the motor, so that the start notice they cause is taken for the
  // own contour and does not end it.
  s_tFTCData.bInitiatedByMe = TRUE;
  U_GLIDRA_vFollowContour(s_tFTCData.astCtrPoints, (U32)s_tFTCData.nCtrPoints, s_tFTCData.achPickText);
  T_NAV_vSetContourRecord(s_tFTCData.pGlidraStructAddr, bOffsetRequest);
  // Comes last, when the contour and its record are in place; vEndOwnContour undoes both.
  vListenOffsets(true);
}

void vExtend(void) {
  if (s_tFTCData.pGlidraStructAddr == nullptr) return;
  bool bDone = false;
  {
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    // Option 3 continues from the motor's present target. The stored sign and offset are used
    // rather than the menu item, so the extension stays on the side being followed.
    bDone = T_NAV_GLIDRA_bFollowContour(s_tFTCData.pGlidraStructAddr, 3,
                                        (float)s_tFTCData.nOffsetSign * s_tFTCData.fCtrOffsetInMeters) != FALSE;
  }
  if (!bDone) return;
  T_CHART_vReRenderAll();
  U_GLIDRA_vExtendFTContour(s_tFTCData.astCtrPoints, (U32)s_tFTCData.nCtrPoints);
}

void vReverse(void) {
  if (s_tFTCData.pGlidraStructAddr == nullptr) return;
  // The side changes with the direction: 3 m at sign 1 was requested as 3 and is now requested as
  // -3. Unlike an extension, no points are sent to the motor from here.
  s_tFTCData.nOffsetSign = -s_tFTCData.nOffsetSign;
  L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
  T_NAV_GLIDRA_bFollowContour(s_tFTCData.pGlidraStructAddr, 4,
                              (float)s_tFTCData.nOffsetSign * s_tFTCData.fCtrOffsetInMeters);
}

// Notices 7 to 10: the path the motor follows along the contour.
void vOnNotify(S32 eSub, TREKLA* pPath) {
  if (pPath == nullptr) return;
  // From here the path belongs to this function: a refused one is freed, an accepted one ends in
  // T_NAV_GLIDRA_vHoldPath.
  if (!T_NAV_bTreklaRecordValid(pPath, "a contour notice")) {
    H_MEMORY_vFree(pPath);
    return;
  }
  // Both calls stand before the data lock because they take the contour lock themselves; inside it
  // they would reverse the lock order.
  if (eSub == NAV_GL_FTC_NOTIFY_REVERSE) vReverse();
  if (eSub == NAV_GL_FTC_NOTIFY_START && !s_tFTCData.bInitiatedByMe) vEndOwnContour();
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The link's path is drawn from now on, so the own contour is hidden to avoid showing two lines.
  s_tContourTrekla.tHeader.u32Visible = 0;
  T_NAV_GLIDRA_vClearNavTreklaInfo();
  ST_NAV_TREKLA_DATA* d = T_NAV_GLIDRA_pTrkqData();
  // The mark serves for one start notice. A later one without a new own start counts as another
  // unit's and ends the own contour.
  if (eSub == NAV_GL_FTC_NOTIFY_START) s_tFTCData.bInitiatedByMe = FALSE;
  if (eSub == NAV_GL_FTC_NOTIFY_START || eSub == NAV_GL_FTC_NOTIFY_EXTEND) {
    S32 lat = 0, lon = 0;
    BOOLEAN bLat = FALSE, bLon = FALSE;
    // The boat's position at the start of this stretch; it counts as valid only when latitude and
    // longitude were both fetched and both marked valid.
    d->bValidBoatPos = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) && bLat &&
                               H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) && bLon
                           ? TRUE
                           : FALSE;
    d->ptBoatAtFTCSegStart = POINT{lon, lat};
    pPath->tHeader.u32ClosestTP = 0;
    d->u32ClosestTP = 0;
  }
  T_NAV_GLIDRA_vCalculateLLURPoints(pPath);
  if (pPath->tHeader.u32DateTime == 0) pPath->tHeader.u32DateTime = u32Now();
  pPath->tHeader.u32Style = TREKLA_STYLE_WIDE_LINE;
  pPath->tHeader.u32Color = GLIDRA_CONTOUR_COLOR;
  T_NAV_GLIDRA_vHoldPath(pPath, TREKLA_TYPE_FTC);
}

// Sends the motor to a waypoint, or puts the waypoint on navigation's own route when GLNE is not
// set. One too far away only raises a note and the bad click. The cursor's waypoint is always held
// on arrival.
void vPinhold(U32 u32Waypoint, bool bLast) {
  if (!U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(u32Waypoint)) {
    T_NAV_vSetNavUINoteWithTimeout(Far_for_Glidra_Navigation, nullptr, 3, FALSE);
    vClick(false);
    return;
  }
  U_MENU_vClearMenus();
  BOOLEAN bEnabled = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("GLNE"), &bEnabled, nullptr, nullptr) && bEnabled) {
    BOOLEAN bHold = TRUE;
    // The last waypoint is held only if it still exists and carries the pinhold icon; otherwise
    // the motor just goes there.
    if (bLast) {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      const WAYPOINT* p = T_NAV_pGetWaypoint(u32Waypoint);
      bHold = p != nullptr && p->u8Icon == GLIDRA_PINHOLD_ICON ? TRUE : FALSE;
    }
    U_GLIDRA_vGotoWaypoint(u32Waypoint, bHold);
  } else {
    T_NAV_bWaypointToCurrentRoute((U16)u32Waypoint);
  }
  if (!bLast) vClick(true);
}

}  // namespace nav_glidra_ftc

using namespace nav_glidra_ftc;

// Null brings back the built-in table, so s_pLib can be used without a check.
void T_NAV_GLIDRA_vSetContourLibrary(const T_NAV_CONTOUR_LIBRARY* pLibrary) {
  s_pLib = pLibrary != nullptr ? pLibrary : &kLibrary;
}

void T_NAV_GLIDRA_vSetTargetIndexSource(U16 (*pfnTargetIndex)(void)) {
  s_pfnTargetIndex = pfnTargetIndex != nullptr ? pfnTargetIndex : T_GLIDRA_vGetTreklaTargetIndex;
}

// Takes over the handle without clearing an earlier one; T_NAV_GLIDRA_vDropContourPick does that.
// Text is cut to 31 characters and the data set name to 7. Missing flags count as 1, which leaves
// the offset's sign unchanged, and missing azimuths as 0.
void T_NAV_GLIDRA_vSetContourPick(TARQ_CONTOUR* pContour, const char* pcText, S32 nDepth, const S32 anDeeperFlag[2],
                                  const S32 anAzimuth[2], const char* pcDataSet) {
  L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
  s_pContourAddr = pContour;
  std::snprintf(s_achPickText, sizeof s_achPickText, "%s", pcText != nullptr ? pcText : "");
  s_nPickDepthActual = nDepth;
  for (int i = 0; i < 2; i++) {
    s_anDeeperFlag[i] = anDeeperFlag != nullptr ? anDeeperFlag[i] : 1;
    s_anAzimuthFromStart[i] = anAzimuth != nullptr ? anAzimuth[i] : 0;
  }
  std::snprintf(sDepthweaveGlidraPath, sizeof sDepthweaveGlidraPath, "%s", pcDataSet != nullptr ? pcDataSet : "");
  s_bInGoToContourMenu = TRUE;
}

void T_NAV_GLIDRA_vDropContourPick(void) {
  L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
  if (s_pContourAddr != nullptr) s_pLib->pfnClear(s_pContourAddr);
  s_pContourAddr = nullptr;
}

void T_NAV_vHandleGoTo_ShowFollowContour(void) {
  {
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    if (s_pContourAddr == nullptr) {
      vClick(false);
      return;
    }
    s_bInGoToContourMenu = FALSE;
    // Rounds to the nearest quarter turn by whole-number division: 130 gives 175 / 90 = 1, so 90,
    // while 135 gives 180. From 315 upwards the result is 360, not 0.
    for (S32& a : s_anAzimuthFromStart) a = (a + 45) / 90 * 90;
    s_pLib->pfnSelectionImage(s_pContourAddr, kDirectionColours, 1, 0);
  }
  T_CHART_vReRenderAll();
  s_bChartRefreshReqd = TRUE;
  U_MENU_vClearMenus();
  // Listening stops before the offset is set to 0, so that a contour still being followed does not
  // take the menu's fresh value for a change. T_NAV_vClearContour puts both back.
  H_DATABASE_vUnregisterMailbox(FCID("GLFO"), M_NAV);
  // A distance: the menu's slider writes the item in the form its kind
  // gives (without a kind it wrote whole numbers, which read as a float
  // offset of 0: the path lay on the line whatever the slider said).
  H_DATABASE_bUpdateEverythingFloat(FCID("GLFO"), 0.0f, 2, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  vClick(true);
  U_MENU_bRegisterFloatingMenu(Follow_the_Contour, nullptr, T_NAV_vClearContour, FALSE, nullptr);
  // The two ends' rows show their icon alone (no title).
  U_MENU_bRegisterFloatingMenuActionExtItem(Follow_the_Contour, Navigate_To_Start, &followTheContour1_icon, TRUE,
                                            TRUE, MENU_FOLLOW_CONTOUR, vMenuStart1, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(Follow_the_Contour, Navigate_To_End, &followTheContour2_icon, TRUE,
                                            TRUE, MENU_FOLLOW_CONTOUR, vMenuStart2, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(Follow_the_Contour, FollowContour_Offset, &ContourOffset_icon,
                                         MENU_CONTOUR_OFFSET, FCID("GLFO"), ContourOffsetLimits, nullptr, nullptr,
                                         nullptr, M_BASIC);
  U_MENU_ActivateFloatingMenu(Follow_the_Contour);
}

// Undoes the menu when no start came of it: clears the pick, gives the followed contour its
// highlight again and restores its offset. After a successful start the pick is already null and
// is not cleared twice.
void T_NAV_vClearContour(void) {
  {
    L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
    if (s_pContourAddr != nullptr) {
      s_pLib->pfnClear(s_pContourAddr);
      s_pContourAddr = nullptr;
    }
    if (s_bChartRefreshReqd) {
      if (!s_bInGoToContourMenu && s_tFTCData.pGlidraStructAddr != nullptr)
        s_pLib->pfnHighlight(s_tFTCData.pGlidraStructAddr, 0, 1);
      T_CHART_vReRenderAll();
    }
  }
  BOOLEAN bNavigating = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("GLNO"), &bNavigating, nullptr, nullptr) && bNavigating &&
      s_tFTCData.pGlidraStructAddr != nullptr) {
    // Writes the followed contour's offset back in internal units and only then listens again, so
    // this write is not reported as a user's change.
    H_DATABASE_bUpdateValueFloat(FCID("GLFO"),
                                 (float)dConvertToInternal(s_tFTCData.fCtrOffsetInMeters, D_DISTANCE, U_METRES), 2);
    H_DATABASE_bRegisterForDataWithConditions(FCID("GLFO"), M_NAV, TRUE, FALSE, FALSE);
  }
  s_bInGoToContourMenu = FALSE;
  s_bChartRefreshReqd = FALSE;
}

// Callers here hold the contour lock, since the data lock is taken inside. Options 1 and 2 start
// in one of the two directions, 3 extends, 4 reverses and 5 applies a new offset. On success
// pContour is used up: it is cleared and the new track takes its place, so the caller must drop or
// reread its pointer. The link is not told here; the caller sends the points.
BOOLEAN T_NAV_GLIDRA_bFollowContour(TARQ_CONTOUR* pContour, int nOption, float fOffsetMetres) {
  T_NAV_vSetOffsetPathCountdown(-1);
  if (nOption < 1 || nOption > 6 || pContour == nullptr || !std::isfinite(fOffsetMetres)) return FALSE;
  // The motor's target index comes from the link: it must lie on the path.
  const U32 n = std::min<U32>(s_tContourTrekla.tHeader.nCount, MAX_TREKLA_POINTS);
  U32 u32Target = 0;
  if (nOption == 3) {
    u32Target = s_pfnTargetIndex();
    if (u32Target >= n) {
      log_me("navigation: contour extension refused: target point %u of %u", (unsigned)u32Target, (unsigned)n);
      return FALSE;
    }
  }
  // Option 4 toggles the direction and 5 keeps it. Others clear it, but an extension still needs
  // the old value to read the motor's index, hence the copy taken before clearing.
  if (nOption == 4) {
    s_tFTCData.bReverseFTCData = s_tFTCData.bReverseFTCData ? FALSE : TRUE;
  }
  const BOOLEAN bWasReversed = s_tFTCData.bReverseFTCData;
  if (nOption != 4 && nOption != 5) s_tFTCData.bReverseFTCData = FALSE;
  double dStartLon = 0.0, dStartLat = 0.0;
  if (nOption == 3) {
    nOption = 6;
    // The motor counts along its reversed list while the drawn path keeps the library's order.
    // With 10 points and target 2 the drawn index is 10 - 1 - 2 = 7; the step below makes it 8.
    // The last point has no successor and stays.
    if (bWasReversed) u32Target = n - 1 - u32Target;
    if (u32Target + 1 < n) u32Target++;
    POSITION pos{};
    // Only an extension gives the library a start position; the other options, or a failed
    // conversion, pass 0, 0.
    if (NV_bGood(nv_MeterToDegr(&s_tContourTrekla.aTrackPoints[u32Target], &pos))) {
      dStartLon = pos.lon;
      dStartLat = pos.lat;
    }
  }
  const double dOffset = fOffsetMetres;
  // Whole metres, at least 1: an offset of -12.5 gives 13 and an offset of 0 gives 1.
  const int nWidth = (int)(std::fabs(dOffset) + 1.0);
  TARQ_CONTOUR* pTrack =
      s_pLib->pfnRequestTrack(pContour, (U32)nOption, dStartLon, dStartLat, 0.0, 0.0, dOffset, nWidth, 0, 1);
  if (pTrack == nullptr) return FALSE;
  if (pTrack == pContour) {
    s_pLib->pfnClear(pTrack);
    return FALSE;
  }
  int nPoints = 0;
  const POINT* pPoints = s_pLib->pfnGetTrack(pTrack, &nPoints);
  if (pPoints == nullptr) {
    s_pLib->pfnClear(pTrack);
    return FALSE;
  }
  if (nPoints < 0) nPoints = 0;
  log_me("navigation: contour path of %d points %.1f m beside the line (option %d)", nPoints, dOffset, nOption);
  if (nPoints > MAX_TREKLA_POINTS) {
    log_me("navigation: contour track of %d points cut at %d", nPoints, MAX_TREKLA_POINTS);
    nPoints = MAX_TREKLA_POINTS;
  }
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // A single depth below the limit raises the alarm, and a track without one clears an earlier
    // alarm. Depths are read over the library's whole list, even past the cut at 352. A new offset
    // leaves the alarm as it is.
    if (nPoints > 0 && nOption != 5) {
      int nDepths = 0;
      const S32* pDepths = s_pLib->pfnGetDepths(pTrack, &nDepths);
      bool bShallow = false;
      for (int i = 0; pDepths != nullptr && i < nDepths; i++)
        if (pDepths[i] < FTC_MIN_DEPTH_TENTHS) bShallow = true;
      T_NAV_GLIDRA_vPlayWaterDepthAlarmSound(bShallow ? TRUE : FALSE);
    }
    TREKLA_HEADER& h = s_tContourTrekla.tHeader;
    h = TREKLA_HEADER{};
    std::memcpy(h.sName, "CONTOUR TRKQ", sizeof h.sName);
    h.nCount = (U32)nPoints;
    h.u32DateTime = u32Now();
    h.u32Visible = nPoints != 0 ? 1 : 0;
    for (int i = 0; i < nPoints; i++) {
      // When reversed, only the motor's list is turned round: of 5 points the first goes to index
      // 4. The drawn path is filled with i in both cases.
      const int k = s_tFTCData.bReverseFTCData ? nPoints - 1 - i : i;
      s_tFTCData.astCtrPoints[k] = pPoints[i];
      // Millionths of a degree to degrees, latitude first: a y of 45123456 becomes 45.123456. The
      // drawn path needs Mercator metres, the motor's list keeps the raw values.
      POSITION pos{pPoints[i].y * 1e-6, pPoints[i].x * 1e-6};
      POINT mm{};
      nv_DegrToMeter(&pos, &mm);
      s_tContourTrekla.aTrackPoints[i] = mm;
    }
    T_NAV_GLIDRA_vCalculateLLURPoints(&s_tContourTrekla);
    h.u32Style = TREKLA_STYLE_WIDE_LINE;
    h.u32Color = GLIDRA_CONTOUR_COLOR;
    // A path held from the link describes the previous track, so it is released before the new one
    // takes over.
    T_NAV_GLIDRA_vClearNavTreklaInfo();
    s_tFTCData.nCtrPoints = nPoints;
    // Clears a contour followed until now when a new pick replaces it. If pContour is that very
    // contour, it is left for the clear after the block, so each handle is cleared once.
    if (s_tFTCData.pGlidraStructAddr != nullptr && s_tFTCData.pGlidraStructAddr != pContour)
      s_pLib->pfnClear(s_tFTCData.pGlidraStructAddr);
    s_tFTCData.pGlidraStructAddr = pTrack;
    s_pLib->pfnHighlight(pTrack, 0, 1);
    if (nOption != 4 && nOption != 5) T_CHART_vReRenderAll();
  }
  if (pContour != s_tFTCData.pGlidraStructAddr) s_pLib->pfnClear(pContour);
  return TRUE;
}

void T_NAV_GLIDRA_vExecuteFTCCmd(S32 eSubCmd, void* pData) {
  TREKLA* pPath = nullptr;
  // The notices from START to REVERSE keep their data, as vOnNotify takes the path over. Data of
  // other sub-commands is freed before they run. The range test needs these four values to stay
  // adjacent.
  if (eSubCmd >= NAV_GL_FTC_NOTIFY_START && eSubCmd <= NAV_GL_FTC_NOTIFY_REVERSE) {
    pPath = static_cast<TREKLA*>(pData);
    pData = nullptr;
  }
  H_MEMORY_vFree(pData);
  switch (eSubCmd) {
    case NAV_GL_FTC_START_1: vStartFollowing(1); break;
    case NAV_GL_FTC_START_2: vStartFollowing(2); break;
    case NAV_GL_FTC_EXTEND: vExtend(); break;
    case NAV_GL_FTC_REVERSE: vReverse(); break;
    case NAV_GL_FTC_END:
      T_NAV_vSetOffsetPathCountdown(-1);
      vEndOwnContour();
      break;
    case NAV_GL_FTC_NOTIFY_START:
    case NAV_GL_FTC_NOTIFY_EXTEND:
    case NAV_GL_FTC_NOTIFY_NEW_OFFSET:
    case NAV_GL_FTC_NOTIFY_REVERSE: vOnNotify(eSubCmd, pPath); break;
    // The link's end also releases the path it had reported; a plain END gives up the own contour
    // only.
    case NAV_GL_FTC_NOTIFY_END:
      vEndOwnContour();
      T_NAV_GLIDRA_vClearNavTreklaInfo();
      break;
    default: break;
  }
}

// Posts or clears the shallow-path alarm, and does nothing while the alarm mailbox is not
// registered. Text and choices fall back to the first language when the current one has none.
void T_NAV_GLIDRA_vPlayWaterDepthAlarmSound(BOOLEAN bAlarmOn) {
  MBOX mbox = 0;
  if (!U_CLIENT_bFetchMailbox(FCID("TALR"), &mbox)) return;
  if (!bAlarmOn) {
    T_ALARM_bPostClearAlarm(FTC_MINDEPTH_ALARM, 3);
    return;
  }
  const char* pcText = Path_Below_Mindepth_Warning[nCurrentLanguage()];
  if (pcText == nullptr) pcText = Path_Below_Mindepth_Warning[0];
  const char* pcHash = std::strchr(pcText, '#');
  if (pcHash != nullptr)
    std::snprintf(s_acAlarmText, sizeof s_acAlarmText, "%.*s%d%s%s", (int)(pcHash - pcText), pcText, 5, "ft",
                  pcHash + 1);
  else
    std::snprintf(s_acAlarmText, sizeof s_acAlarmText, "%s", pcText);
  auto* pm = U_CLIENT_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_EXT_ALARM);
  ALARM_SET_MESSAGE& m = *pm;
  m.Priority = FTC_MINDEPTH_ALARM;
  m.pMessageString = s_acAlarmText;
  const int nLanguage = nCurrentLanguage();
  m.pLeftChoice = nav_glidra_ftc::No[nLanguage] != nullptr ? nav_glidra_ftc::No[nLanguage] : nav_glidra_ftc::No[0];
  m.pRightChoice =
      nav_glidra_ftc::Yes[nLanguage] != nullptr ? nav_glidra_ftc::Yes[nLanguage] : nav_glidra_ftc::Yes[0];
  m.pFunctionCbLeftKeyAction = T_NAV_GLIDRA_vCancelFTCNavReqFromUser;
  m.pFunctionCbRightKeyAction = T_NAV_GLIDRA_vContinueFTCNavReqFromUser;
  m.InitialToneID = TONE_USE_CUSTOM;
  m.pInitialCustomTone = &g_tDepthAlarmTone;
  m.ReminderToneID = TONE_USE_CUSTOM;
  m.pReminderCustomTone = &g_tDepthAlarmReminderTone;
  U_CLIENT_bPost(mbox, pm, 3);
}

// Nothing to do on Yes: the request is not held back while the alarm asks, so following goes on.
void T_NAV_GLIDRA_vContinueFTCNavReqFromUser(void) {}

void T_NAV_GLIDRA_vCancelFTCNavReqFromUser(void) {
  T_NAV_GLIDRA_vPlayWaterDepthAlarmSound(FALSE);
  // The motor is stopped only if it is following a contour at this moment; after a change of mode,
  // No just clears the alarm.
  if (s32Item(FCID("GLMD"), 0) == CONTOUR_MODE) {
    U_GLIDRA_vStopGoto();
    H_DATABASE_bUpdateValueBoolean(FCID("GLRP"), FALSE, 2);
  }
}

// A pick still waiting counts as active too, even when the motor is in another mode.
BOOLEAN T_NAV_GLIDRA_bIsTarnwrightFTCActive(void) {
  return s32Item(FCID("GLMD"), 0) == CONTOUR_MODE || s_pContourAddr != nullptr ? TRUE : FALSE;
}

void T_NAV_GLIDRA_vOnTarnwrightCardOpen(void) {
  L_MUTEX_Hold holdContour(RES_TARQ_VDIMAGE);
  L_MUTEX_Hold holdData(RES_NAV_DATA);
  if (s_pContourAddr != nullptr && !s_bInGoToContourMenu) U_MENU_vClearMenus();
  // The card's library has let go of the pick's object already.
  s_pContourAddr = nullptr;
  // The followed contour is given up and the motor stopped only in contour mode. The zero count
  // keeps a later extension from using the old points.
  if (s_tFTCData.pGlidraStructAddr != nullptr && s32Item(FCID("GLMD"), 0) == CONTOUR_MODE) {
    s_pLib->pfnClear(s_tFTCData.pGlidraStructAddr);
    U_GLIDRA_vStopGoto();
    s_tFTCData.pGlidraStructAddr = nullptr;
    s_tContourTrekla.tHeader.nCount = 0;
    s_tContourTrekla.tHeader.u32Visible = 0;
  }
}

// A missing or invalid item becomes 0xFFFF, the value for no waypoint.
void T_NAV_vPinholdCursorWaypoint(void) { vPinhold((U32)s32Item(FCID("ICWP"), 0xFFFF), false); }
void T_NAV_vPinholdLastWaypoint(void) { vPinhold((U32)s32Item(FCID("CLWC"), 0xFFFF), true); }

// A pointer to the live path, not a copy; T_NAV_GLIDRA_bFollowContour rewrites it under
// RES_NAV_DATA.
const TREKLA* T_NAV_GLIDRA_pContourTrekla(void) { return &s_tContourTrekla; }
// The motor's list in its running order. The count stays after the contour has ended, so
// T_NAV_GLIDRA_bContourFollowed is what tells whether a contour is still followed.
const POINT* T_NAV_GLIDRA_pContourPoints(U32* pu32Count) {
  if (pu32Count != nullptr) *pu32Count = (U32)s_tFTCData.nCtrPoints;
  return s_tFTCData.astCtrPoints;
}
BOOLEAN T_NAV_GLIDRA_bContourFollowed(void) { return s_tFTCData.pGlidraStructAddr != nullptr ? TRUE : FALSE; }
BOOLEAN T_NAV_GLIDRA_bContourReversed(void) { return s_tFTCData.bReverseFTCData; }
S32 T_NAV_GLIDRA_s32OffsetSign(void) { return s_tFTCData.nOffsetSign; }

// Forgets handles without clearing them in the library, and puts the built-in library and index
// source back.
void T_NAV_GLIDRA_vResetContour(void) {
  s_tFTCData = FTCDATA_STRUCT{};
  // The sign is a factor of the requested offset; left at 0 it would turn every offset into 0.
  s_tFTCData.nOffsetSign = 1;
  s_tContourTrekla = TREKLA{};
  s_pContourAddr = nullptr;
  std::memset(sDepthweaveGlidraPath, 0, sizeof sDepthweaveGlidraPath);
  std::memset(sDepthweaveGlidraPathSelected, 0, sizeof sDepthweaveGlidraPathSelected);
  std::memset(s_achPickText, 0, sizeof s_achPickText);
  s_nPickDepthActual = 0;
  s_anDeeperFlag[0] = s_anDeeperFlag[1] = 1;
  s_anAzimuthFromStart[0] = s_anAzimuthFromStart[1] = 0;
  s_bChartRefreshReqd = s_bInGoToContourMenu = FALSE;
  s_pLib = &kLibrary;
  s_pfnTargetIndex = T_GLIDRA_vGetTreklaTargetIndex;
}
