// The chart-info task.
//
// Answers that read the chart cards (port-services tables, pilot books,
// photos) may take long, so they run here and not on the menu or view
// task: the menu actions only post a message to mailbox 33. The searches
// read chart data through the chart cache, whose jump buffer is per task:
// a card taken out mid-search ends the handler without an answer (the
// note is still shown, the information window is not reset). The AIS
// target table is read under resource 68. Semaphore 102 sounds the
// acknowledge tone, 103 the error tone.
//
// The cursor information window is the navigation overlays': the
// navigation task installs its operations at its start (see
// CHART_INFO_WINDOW). Before that, and in a process without the overlays
// (the task's own tests), stand-ins here log what they were asked.
#include "chart/t_chart_info.h"

#include <setjmp.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "chart/t_chart_choose.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_setup.h"
#include "chart/t_chart_view.h"
#include "chart/u_chart_cache.h"
#include "chartkit/bp_table.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "nav/nv_calc.h"
#include "nav/t_nav.h"
#include "nav/t_nav_ais.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_texts.h"
#include "common/u_datum.h"
#include "nav/t_nmea_ais.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/u_menu.h"

// Menu actions and direct requests are copied into allocated messages, which the loop in
// T_CHART_INFO_vMain handles one after another. A nearest-site selection searches from the fix,
// writes the hit to the cursor and then posts a follow-up information request or, for a port, goes
// through T_CHART_INFO_vHandlePortInfoMenu, whose menu rows post again. Points come in two frames:
// with the map offset added for searching the charts, and without it for the cursor. Window work
// goes through the operations table behind W(), which T_CHART_INFO_vSetWindow exchanges.
// T_CHART_INFO_vStart has to run before the loop, as it registers the mailbox.
const char* const Nearest_Port[NUM_LANGUAGES] = UI_TEXT(Nearest_Port);
const char* const Nearest_Tide_Station[NUM_LANGUAGES] = UI_TEXT(Nearest_Tide_Station);
const char* const Nearest_Current_Station[NUM_LANGUAGES] = UI_TEXT(Nearest_Current_Station);
const char* const Nearest_Target_Vessel[NUM_LANGUAGES] = UI_TEXT(Nearest_Target_Vessel);
const char* const Port_Info[NUM_LANGUAGES] = UI_TEXT(Port_Info);
const char* const Port_Information[NUM_LANGUAGES] = UI_TEXT(Port_Information);
const char* const Pilot_Book[NUM_LANGUAGES] = UI_TEXT(Pilot_Book);
const char* const Panoramic_Photo[NUM_LANGUAGES] = UI_TEXT(Panoramic_Photo);
const char* const No_Ports[NUM_LANGUAGES] = UI_TEXT(No_Ports);
const char* const No_Tide_Stations[NUM_LANGUAGES] = UI_TEXT(No_Tide_Stations);
const char* const No_Current_Stations[NUM_LANGUAGES] = UI_TEXT(No_Current_Stations);
const char* const No_Target_Vessels[NUM_LANGUAGES] = UI_TEXT(No_Target_Vessels);

namespace {

// Packs the first four characters with the first in the lowest byte: "ILAT" becomes 0x54414C49.
// The casts through U8 keep a character above 0x7F from being sign-extended over the other bytes.
// The string must have at least four readable bytes.
FOURCHARID fcidOf(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

// ---- Stand-ins until the overlays' information window is installed ----------------------

void vLeastSetup(S32 nKind, S32 nMode) { log_me("chart info: window set up (%d, %d)", (int)nKind, (int)nMode); }
void vLeastReset(S32 nWhy) { log_me("chart info: window reset (%d)", (int)nWhy); }
void vLeastFill(const POINT* p, const POSITION*) {
  log_me("chart info: information of %d, %d", (int)p->x, (int)p->y);
}
void vLeastPilotBook(const POINT* p, const POSITION*) {
  log_me("chart info: pilot book of %d, %d", (int)p->x, (int)p->y);
}
void vLeastPhoto(const POINT* p, const POSITION*, BOOLEAN bPort) {
  log_me("chart info: photo of %d, %d (port %d)", (int)p->x, (int)p->y, (int)bPort);
}
// With these FALSE answers T_CHART_INFO_vHandlePortInfoMenu finds neither port nor photo, so it
// ends in a plain information request and opens no menu.
BOOLEAN bLeastPortAt(const POINT*, POINT*, POSITION*) { return FALSE; }
BOOLEAN bLeastPilot(const POINT*) { return FALSE; }
BOOLEAN bLeastPhoto(const POINT*, BOOLEAN) { return FALSE; }
void vLeastRedraw(void) {}

// Filled by position, so the order must follow the members of CHART_INFO_WINDOW. The fill and
// pilot-book operations have the same signature: swapping them would still compile.
const CHART_INFO_WINDOW kLeastWindow = {vLeastSetup,  vLeastReset,   vLeastFill,   vLeastPilotBook, vLeastPhoto,
                                        bLeastPortAt, bLeastPilot,   bLeastPhoto,  vLeastRedraw};
std::atomic<const CHART_INFO_WINDOW*> s_pWindow{&kLeastWindow};
const CHART_INFO_WINDOW& W() { return *s_pWindow.load(); }

std::atomic<bool> s_bVesselAdded{false};
// Guards the two variables below, which are written together and may be read from another task.
std::mutex s_menuLock;
LANG_TEXT s_apLastPortMenu[3] = {nullptr, nullptr, nullptr};
U32 s_u32LastPortMenu = 0;

// Sends a copy of body to the task's mailbox. T must be plain data with a Header member, because
// it is copied bytewise. The mailbox owns the copy once the send succeeds, and T_CHART_INFO_vMain
// releases it after handling. With no memory or a failed send the request is dropped without
// telling the caller.
template <typename T>
void vPost(U32 u32Cmd, const T& body) {
  auto* m = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  if (m == nullptr) return;
  memcpy(static_cast<void*>(m), &body, sizeof(T));
  // Clearing comes before the command is set; the other way round would wipe the command.
  memset(static_cast<void*>(&m->Header), 0, sizeof m->Header);
  m->Header.Cmd = static_cast<CMD_ID>(u32Cmd);
  if (L_MBOX_Send(M_CHART_INFO, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void vPostMenu(U32 u32Selection) {
  MSG_CHART_INFO_MENU m{};
  m.selection = u32Selection;
  vPost(CMD_ID_CHART_INFO_MENU, m);
}

void vPostPortMenu(U32 u32Selection) {
  MSG_PORT_INFO_MENU m{};
  m.selection = u32Selection;
  vPost(CMD_ID_PORT_INFO_MENU, m);
}

// Point and position are copied into the message, so the caller may pass addresses of locals that
// are gone by the time the request is handled.
void vPostRequest(U32 u32Type, const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  MSG_CHART_INFO_REQUEST m{};
  m.ptMM = *pptMM;
  m.pos = *ppos;
  m.request_type = u32Type;
  m.bIsPortPos = bIsPortPos;
  vPost(CMD_ID_CHART_INFO_REQUEST, m);
}

// Without bValid a stored value is enough, whatever its validity flag says; with bValid the flag
// must be set too. On failure *p may already have been written, so callers use it after a true
// result.
bool bS32(const char* id, S32* p, bool bValid = false) {
  BOOLEAN v = FALSE;
  if (!H_DATABASE_bFetchS32(fcidOf(id), p, &v, nullptr)) return false;
  return !bValid || v;
}

// The map offset, 0 when there is none.
POINT ptMapOffset(void) {
  POINT o{0, 0};
  T_CHART_bMapOffset(&o);
  return o;
}

// Brings a cursor-frame point into the charts' frame. The sum is taken in 64 bits, so it cannot
// overflow before wrapping or clamping brings it back into range.
POINT ptAdd(const POINT& p, const POINT& o) {
  return {T_CHART_nWrapEasting((S64)p.x + o.x), T_CHART_nClampNorthing((S64)p.y + o.y)};
}
// The way back from ptAdd, for showing a found site: with an offset of 50, a cursor easting of
// 1000 is searched at 1050 and shown at 1000 again.
POINT ptTakeOff(const POINT& p, const POINT& o) { return {T_CHART_nWrapEasting((S64)p.x - o.x), p.y - o.y}; }

// Both points are in the cursor's frame, without the map offset. The metre entries are written in
// any case, the heading entry when a valid heading exists, and the degree entries when the
// conversion succeeds.
void vWriteCursor(const POINT& site, const POINT& from) {
  T_NAV_vMakeCursorActive();
  float fHdg = 0;
  BOOLEAN bHdg = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("IHDG"), &fHdg, &bHdg, nullptr) && bHdg)
    H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), fHdg, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), site.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), site.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_TIMEOUT_NEVER);
  POSITION pos{};
  if (NV_bGood(nv_MeterToDegr(&site, &pos))) {
    S32 s32Datum = 0;
    // Just the degrees are converted to the datum chosen in SDTM; the metre entries above stay as
    // they are. vPortMenuSelection later reads these degrees back for its information request.
    if (bS32("SDTM", &s32Datum)) WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, (DATUM_PLANE)s32Datum);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (float)pos.lat, P_NORMAL, D_POSITION_LAT, nullptr,
                                      DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (float)pos.lon, P_NORMAL, D_POSITION_LON, nullptr,
                                      DB_TIMEOUT_NEVER);
  }
  T_NAV_vUpdateCursorDistAndBearing(&from, &site);
}

// Distances (nautical miles) closer than this are the same: about 2 mm,
// far below the charts' one-metre grid, and above the rounding of the
// distance computation, which can make a site mirrored about the search
// point a few units of the last place nearer.
constexpr double CHART_INFO_SAME_DISTANCE_NM = 1e-6;

// The closest site of the qualifier over every chart's port-services
// table; a later chart's site wins only when strictly closer. A card taken
// out mid-search: *pbAborted.
bool bNearestSite(SITE_QUALIFIER eQualifier, const POINT& search, POINT* pSite, bool* pbAborted) {
  POSITION from{};
  if (!NV_bGood(nv_MeterToDegr(&search, &from))) return false;
  // No table, nothing to read (and no recovery point needed).
  bool bAny = false;
  for (S32 i = 0; i < CHART_LIST_SIZE && !bAny; i++) bAny = T_CHART_pBluePagesTable(i, FALSE) != nullptr;
  if (!bAny) return false;
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  // The buffer belongs to the whole task and may hold an outer recovery point. It is put back
  // before returning, since a jump into this function after it has ended would land in a dead
  // stack frame.
  memcpy(saved, *pJump, sizeof saved);
  // Kept outside the registers: a jump back must see the last values.
  volatile bool bFound = false;
  volatile double best = 0;
  volatile S32 bx = 0, by = 0;
  // Zero on the direct call; a card removed during the search comes back here with a non-zero
  // value and takes the else branch.
  if (setjmp(*pJump) == 0) {
    for (S32 i = 0; i < CHART_LIST_SIZE; i++) {
      BPTABLE* t = T_CHART_pBluePagesTable(i, FALSE);
      // The filter has to be set before the closest-site query, which takes no qualifier of its
      // own. A chart that fails at this or a later step is passed over and the search goes on with
      // the next.
      if (t == nullptr || bp_SetSiteFilters(t, eQualifier, ALL_SITES, nullptr) != ERR_SUCCESS) continue;
      BUFFER buf;
      buf.Count = 0;
      if (bp_GetClosestPortCodes(t, search.x, search.y, &buf, 1) != ERR_SUCCESS || buf.Count < 1) continue;
      SLONG x = 0, y = 0;
      if (bp_GetPortCoord(t, buf.Buffer[0], &x, &y) != ERR_SUCCESS) continue;
      const POINT site = {x, y};
      POSITION to{};
      double angle = 0, d = 0;
      // The route angle is an input of the distance computation, so the order of these calls
      // matters.
      if (!NV_bGood(nv_MeterToDegr(&site, &to)) || !NV_bGood(nv_RouteAngle(&search, &site, &angle)) ||
          !NV_bGood(nv_CalcDistance(&from, &to, angle, &d)))
        continue;
      // With a best of 2.0 miles, a later site at 1.9999995 is just 0.0000005 nearer and does not
      // replace it; one at 1.99 does.
      if (!bFound || d < best - CHART_INFO_SAME_DISTANCE_NM) {
        bFound = true;
        best = d;
        bx = x;
        by = y;
      }
    }
  } else {
    *pbAborted = true;
    // A site found on an earlier chart is discarded too, because the search did not get through
    // the remaining charts.
    bFound = false;
  }
  memcpy(*pJump, saved, sizeof saved);
  if (bFound) *pSite = {bx, by};
  return bFound;
}

// The AIS target nearest the point: the cursor onto it.
bool bHandleAisInfoMenu(const POINT& search) {
  BOOLEAN bAis = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &bAis, nullptr, nullptr) || !bAis) return false;
  POSITION from{};
  if (!NV_bGood(nv_MeterToDegr(&search, &from))) return false;
  // Held until the cursor has been moved, because pBest points into the target table and the entry
  // could change once the lock is released.
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* pBest = nullptr;
  double best = 0;
  ais_DeviceInfo* p = nullptr;
  // The scan ends at the table's end or after 1000 steps. A step may yield no target, hence the
  // null test. At equal distances the first target stays, as the comparison below is strict.
  for (int n = 0; n < 1000 && T_NMEA_bScanAisPoints(n, &p); n++) {
    if (p == nullptr) continue;
    const POSITION to = {p->aisInfo.Latitude, p->aisInfo.Longitude};
    POINT mm{};
    double angle = 0, d = 0;
    if (!NV_bGood(nv_DegrToMeter(&to, &mm)) || !NV_bGood(nv_RouteAngle(&search, &mm, &angle)) ||
        !NV_bGood(nv_CalcDistance(&from, &to, angle, &d)))
      continue;
    if (pBest == nullptr || d < best) {
      pBest = p;
      best = d;
    }
  }
  if (pBest != nullptr) {
    log_me("chart info: nearest target vessel %u", (unsigned)pBest->aisInfo.MMSI);
    T_NAV_vCursorToAisPoint(pBest);
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
  return pBest != nullptr;
}

void vNearestSite(U32 u32Selection) {
  S32 lat = 0, lon = 0;
  if (!bS32("ILAT", &lat, true) || !bS32("ILON", &lon, true)) {
    log_me("chart info: no fix for the nearest-site search");
    T_NAV_vSetNavUIError(Fix_Required);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Read once, so that the same offset is added for the search and taken off for the cursor even
  // if it changes meanwhile.
  const POINT offset = ptMapOffset();
  const POINT search = ptAdd({lon, lat}, offset);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  bool bAborted = false;
  if (u32Selection == INFO_MENU_NEAREST_VESSEL) {
    // A found vessel is finished here, as the cursor has already been moved. With none found, or
    // AIS switched off, control runs on to the note at the end.
    if (bHandleAisInfoMenu(search)) return;
  } else {
    SITE_QUALIFIER q = PORT;
    if (u32Selection == INFO_MENU_NEAREST_TIDE) q = TIDE_STATION;
    if (u32Selection == INFO_MENU_NEAREST_CURRENT) q = CURRENT_STATION;
    // Tide and current searches set the window up before searching. For a port this waits for
    // T_CHART_INFO_vHandlePortInfoMenu, which chooses the mode by what the port offers.
    if (u32Selection == INFO_MENU_NEAREST_TIDE || u32Selection == INFO_MENU_NEAREST_CURRENT) W().pfnSetup(0, 1);
    POINT site{};
    if (bNearestSite(q, search, &site, &bAborted)) {
      const POINT shown = ptTakeOff(site, offset);
      const POINT from = ptTakeOff(search, offset);
      log_me("chart info: nearest site %d, %d", (int)site.x, (int)site.y);
      vWriteCursor(shown, from);
      POSITION pos{};
      nv_MeterToDegr(&site, &pos);
      // The port handler adds the map offset itself and so gets the point without it. With an
      // offset of 50 and a site at 1050 it gets 1000 and works at 1050; given the site itself it
      // would look at 1100.
      if (q == PORT)
        T_CHART_INFO_vHandlePortInfoMenu(&shown, &pos);
      else
        vPostRequest(INFO_REQUEST_INFO, &site, &pos, FALSE);
      return;
    }
  }
  if (!bAborted) W().pfnReset(14);
  LANG_TEXT note = No_Ports;
  if (u32Selection == INFO_MENU_NEAREST_TIDE) note = No_Tide_Stations;
  if (u32Selection == INFO_MENU_NEAREST_CURRENT) note = No_Current_Stations;
  if (u32Selection == INFO_MENU_NEAREST_VESSEL) note = No_Target_Vessels;
  log_me("chart info: nothing found for selection %u", (unsigned)u32Selection);
  T_NAV_vSetNavUINote(note, nullptr, FALSE);
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

// The message carries just the selected row, so the port is looked up again at the cursor's
// present position. Without a valid cursor the selection is ignored, with no tone.
void vPortMenuSelection(U32 u32Selection) {
  S32 clat = 0, clon = 0;
  if (!bS32("ICLT", &clat, true) || !bS32("ICLN", &clon, true)) return;
  const POINT cursor = {clon, clat};
  const POINT search = ptAdd(cursor, ptMapOffset());
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  POINT port{};
  POSITION portPos{};
  switch (u32Selection) {
    case PORT_INFO_MENU_INFO: {
      float lat = 0, lon = 0;
      BOOLEAN v1 = FALSE, v2 = FALSE;
      // Both degree values must be valid before the window is set up; otherwise it would be opened
      // with no request following.
      if (H_DATABASE_bFetchFloat(FCID("ICTD"), &lat, &v1, nullptr) && v1 &&
          H_DATABASE_bFetchFloat(FCID("ICND"), &lon, &v2, nullptr) && v2) {
        W().pfnSetup(0, 1);
        const POSITION pos = {lat, lon};
        T_CHART_INFO_vRequest(&cursor, &pos);
      }
      break;
    }
    case PORT_INFO_MENU_PILOT_BOOK:
      if (W().pfnGetPortAtCursor(&search, &port, &portPos)) T_CHART_INFO_vRequestPilotBook(&port, &portPos);
      break;
    case PORT_INFO_MENU_PANORAMIC_PHOTO:
      if (W().pfnGetPortAtCursor(&search, &port, &portPos)) {
        W().pfnSetup(1, 1);
        vPostRequest(INFO_REQUEST_PANORAMIC_PHOTO, &port, &portPos, TRUE);
      }
      break;
    default:
      break;
  }
}

// Each parent menu is registered before the rows that name it. The nearest-vessel row is left to
// T_CHART_INFO_vAddNearestTargetVessel.
void vRegisterMenus(void) {
  U_MENU_bRegisterInfoMenu(Chart_Info);
  U_MENU_bRegisterInfoActionMenu(Nearest_Port, Chart_Info, MENU_NEAREST_PORT, T_CHART_INFO_vChartInfoNearestPort,
                                 FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Nearest_Tide_Station, Chart_Info, MENU_NEAREST_TIDE,
                                 T_CHART_INFO_vChartInfoNearestTide, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Nearest_Current_Station, Chart_Info, MENU_NEAREST_CURRENT,
                                 T_CHART_INFO_vChartInfoNearestCurrent, FALSE, M_BASIC);
  U_MENU_bRegisterInfoMenu(Port_Info);
  U_MENU_bRegisterInfoActionMenu(Port_Information, Port_Info, MENU_PORT_INFO_INFO, T_CHART_INFO_vPortInfoInfo, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Pilot_Book, Port_Info, MENU_PORT_INFO_PILOT, T_CHART_INFO_vPortInfoPilotBook, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterInfoActionMenu(Panoramic_Photo, Port_Info, MENU_PORT_INFO_PHOTO,
                                 T_CHART_INFO_vPortInfoPanoramicPhoto, FALSE, M_BASIC);
  log_me("chart info: menus registered");
}

}  // namespace

void T_CHART_INFO_vChartInfoNearestPort(void) { vPostMenu(INFO_MENU_NEAREST_PORT); }
void T_CHART_INFO_vChartInfoNearestTide(void) { vPostMenu(INFO_MENU_NEAREST_TIDE); }
void T_CHART_INFO_vChartInfoNearestCurrent(void) { vPostMenu(INFO_MENU_NEAREST_CURRENT); }
void T_CHART_INFO_vChartInfoNearestTargetVessel(void) { vPostMenu(INFO_MENU_NEAREST_VESSEL); }
void T_CHART_INFO_vPortInfoInfo(void) { vPostPortMenu(PORT_INFO_MENU_INFO); }
void T_CHART_INFO_vPortInfoPilotBook(void) { vPostPortMenu(PORT_INFO_MENU_PILOT_BOOK); }
void T_CHART_INFO_vPortInfoPanoramicPhoto(void) { vPostPortMenu(PORT_INFO_MENU_PANORAMIC_PHOTO); }

void T_CHART_INFO_vRequest(const POINT* pptMM, const POSITION* ppos) {
  vPostRequest(INFO_REQUEST_INFO, pptMM, ppos, FALSE);
}
void T_CHART_INFO_vRequestPilotBook(const POINT* pptMM, const POSITION* ppos) {
  vPostRequest(INFO_REQUEST_PILOT_BOOK, pptMM, ppos, FALSE);
}
void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pptMM, const POSITION* ppos, BOOLEAN bIsPortPos) {
  vPostRequest(INFO_REQUEST_PANORAMIC_PHOTO, pptMM, ppos, bIsPortPos);
}

void T_CHART_INFO_vAddNearestTargetVessel(void) {
  // Test and mark are one atomic step, so two tasks calling at once still register the row once.
  if (s_bVesselAdded.exchange(true)) return;
  U_MENU_bRegisterInfoActionMenu(Nearest_Target_Vessel, Chart_Info, MENU_NEAREST_VESSEL,
                                 T_CHART_INFO_vChartInfoNearestTargetVessel, FALSE, M_BASIC);
}

BOOLEAN T_CHART_INFO_bNearestTargetVesselAdded(void) { return s_bVesselAdded.load() ? TRUE : FALSE; }

// Expects a point without the map offset. With no port there, it requests a photo if one is found,
// else information. A port with neither pilot book nor photo also goes straight to information;
// otherwise the menu opens with the rows that apply.
void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pptMM, const POSITION* ppos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  const POINT at = ptAdd(*pptMM, ptMapOffset());
  POSITION atPos{};
  nv_MeterToDegr(&at, &atPos);
  POINT port{};
  POSITION portPos{};
  if (!W().pfnGetPortAtCursor(&at, &port, &portPos)) {
    if (W().pfnSearchForPhoto(&at, FALSE)) {
      W().pfnSetup(1, 1);
      vPostRequest(INFO_REQUEST_PANORAMIC_PHOTO, &at, &atPos, FALSE);
    } else {
      W().pfnSetup(0, 1);
      vPostRequest(INFO_REQUEST_INFO, pptMM, ppos, FALSE);
    }
    return;
  }
  const bool bPilot = W().pfnPortHasPilotBookEntry(&port) != FALSE;
  const bool bPhoto = W().pfnSearchForPhoto(&port, TRUE) != FALSE;
  if (!bPilot && !bPhoto) {
    W().pfnSetup(0, 1);
    vPostRequest(INFO_REQUEST_INFO, pptMM, ppos, FALSE);
    return;
  }
  log_me("bPhotoAvailable\n");
  // The menu task reads the rows after this returns: they are handed over
  // in a table that outlives the call, never on this task's stack.
  static const LANG_TEXT kRows[3][3] = {{Port_Information, Pilot_Book, nullptr},
                                        {Port_Information, Panoramic_Photo, nullptr},
                                        {Port_Information, Pilot_Book, Panoramic_Photo}};
  // Neither being available has returned above. Both give row 2 with three items, the pilot book
  // alone row 0 and the photo alone row 1, with two items each.
  const LANG_TEXT* items = kRows[bPilot && bPhoto ? 2 : bPilot ? 0 : 1];
  const U8 n = bPilot && bPhoto ? 3 : 2;
  {
    std::lock_guard<std::mutex> hold(s_menuLock);
    // Copies the null of a two-item menu as well, which clears a third item left by an earlier
    // menu. The lock is released before the menu is activated, so it is not held across that call.
    for (U8 i = 0; i < 3; i++) s_apLastPortMenu[i] = items[i];
    s_u32LastPortMenu = n;
  }
  U_MENU_ActivateInfoMenu(Port_Info, items, n);
}

void T_CHART_INFO_vSetWindow(const CHART_INFO_WINDOW* pWindow) {
  s_pWindow = pWindow != nullptr ? pWindow : &kLeastWindow;
}

U32 T_CHART_INFO_u32LastPortMenu(LANG_TEXT* pItems, U32 u32Max) {
  std::lock_guard<std::mutex> hold(s_menuLock);
  // Copies no more than u32Max items but returns the full count: with three stored and room for
  // two, two are filled and 3 is returned. A null pItems just asks for the count.
  for (U32 i = 0; pItems != nullptr && i < u32Max && i < s_u32LastPortMenu; i++) pItems[i] = s_apLastPortMenu[i];
  return s_u32LastPortMenu;
}

void T_CHART_INFO_vStart(void) {
  // TRUE is taken to mean that the entry already existed, so another owner is fatal, and so would
  // be a second call of this function.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TCIN"), M_CHART_INFO, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error("t_chart_info.c", __LINE__, "Somebody else registered the Chart Info Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Changes of this entry arrive as CMD_ID_NEW_DATA. The handler redraws on that command without
  // checking which entry changed, so registering for further data would trigger redraws too.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SPAL"), M_CHART_INFO, TRUE, FALSE, FALSE);
}

// The command alone decides which structure the message is read as, so a sender must pair the two
// as the post helpers do. A request type other than pilot book or photo is treated as information.
void T_CHART_INFO_vHandleMessage(const GENERIC_MESSAGE* pMsg) {
  if (pMsg == nullptr) return;
  switch (pMsg->Cmd) {
    case CMD_ID_NEW_DATA:
      W().pfnRedrawGraph();
      break;
    case CMD_ID_RUN_SYSTEM:
      vRegisterMenus();
      break;
    case CMD_ID_CHART_INFO_MENU:
      vNearestSite(reinterpret_cast<const MSG_CHART_INFO_MENU*>(pMsg)->selection);
      break;
    case CMD_ID_CHART_INFO_REQUEST: {
      const auto* r = reinterpret_cast<const MSG_CHART_INFO_REQUEST*>(pMsg);
      if (r->request_type == INFO_REQUEST_PILOT_BOOK)
        W().pfnOpenPilotBook(&r->ptMM, &r->pos);
      else if (r->request_type == INFO_REQUEST_PANORAMIC_PHOTO)
        W().pfnOpenPanoramicPhoto(&r->ptMM, &r->pos, r->bIsPortPos);
      else
        W().pfnFill(&r->ptMM, &r->pos);
      break;
    }
    case CMD_ID_PORT_INFO_MENU:
      vPortMenuSelection(reinterpret_cast<const MSG_PORT_INFO_MENU*>(pMsg)->selection);
      break;
    default:
      break;
  }
}

void T_CHART_INFO_vMain(void) {
  T_CHART_INFO_vStart();
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_CHART_INFO);
    // Empties the mailbox at each wake-up, so several messages behind one signal are all handled
    // before the next wait.
    while (RTXCMSG* pMsg = L_MBOX_Receive(M_CHART_INFO)) {
      T_CHART_INFO_vHandleMessage(reinterpret_cast<const GENERIC_MESSAGE*>(pMsg));
      // Releases the message after handling. The window operations get pointers into it and must
      // copy whatever they need beyond their return.
      H_MEMORY_vDumpMail(pMsg);
    }
  }
}
