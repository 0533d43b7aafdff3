// NAVTASK: the thread that owns the navigation engine. It starts the
// navigation state, offers the navigation data service to the other units of
// the boat and then serves its mailbox and five event semaphores for the rest
// of the unit's life.
//
// Everything below the task body (start-up, dispatch, the timers, the network
// registration) runs on the navigation task's thread only and needs no lock
// of its own; the view tests and the busy notice are called from any task and
// read only the view task's state or an atomic flag. Resource 9 guards the
// navigation data store against the view, data manager and trolling-motor
// link tasks; the task takes it around the store's start-up.
//
// Not yet here (each comes with its own module and hooks in where marked):
// the engine tick and its inputs, the navigation menus and keys, the data
// store's start-up and current-track scan, the simulator's step, the
// navigation settings' defaults.
#include "nav/t_nav.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "chart/t_chart_background.h"
#include "chartkit/gr_context.h"
#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/gsocket.h"
#include "common/u_gmsg.h"
#include "common/u_networkdest.h"
#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "ui/t_view.h"
#include "ui/u_dialog.h"
#include "kernel/h_memory.h"
#include "kernel/l_options.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "nav/nv_calc.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_menu.h"
#include "nav/t_nav_network.h"
#include "nav/t_nav_settings.h"
#include "nav/t_nav_sim.h"
#include "nav/t_nav_views.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_group.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_tracks.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "platform/u_reset.h"

const char* const Processing_wait[NUM_LANGUAGES] = UI_TEXT(Processing_wait);
const char* const Format_Wait_Warning[NUM_LANGUAGES] = UI_TEXT(Format_Wait_Warning);

// The simulated boat steers for the destination's slot in the waypoint table
// (an empty slot steers nowhere).
static BOOLEAN bSimulatorDestination(U32 u32WaypointId, POINT* pPoint) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* pWaypoint = T_NAV_pGetWaypoint(u32WaypointId);
  if (pWaypoint == nullptr || pWaypoint->u8Status == 0) return FALSE;
  *pPoint = pWaypoint->pt;
  return TRUE;
}

namespace {

constexpr FOURCHARID FCID_TNAV = FCID("TNAV");
constexpr FOURCHARID FCID_TMSG = FCID("TMSG");
constexpr FOURCHARID FCID_IERD = FCID("IERD");
constexpr FOURCHARID FCID_IAZR = FCID("IAZR");
constexpr FOURCHARID FCID_SEND = FCID("SEND");

constexpr TICKS VISIBILITY_FIRST_MS = 500;
constexpr TICKS VISIBILITY_PERIOD_MS = 5000;
constexpr TICKS ENGINE_PERIOD_MS = 1000;

const SEMA s_aWaitList[] = {SEMA_MBOX_NAV,           SEMA_TIMER_NAV,   SEMA_TIMER_WAYPOINT_TIMER,
                            SEMA_KEYBOARD_LONG_GOTO, SEMA_GPS_DETECTED, SEMA_NAVI_AUTOZOOM_RESTORE,
                            0};

TIMER_INFO* s_pUpdateTimer = nullptr;
TIMER_INFO* s_pUpdateHideStatusTimer = nullptr;
TIMER_INFO* s_clkAutoZoom = nullptr;
BOOLEAN bRegistered = FALSE;
void* networkDestinations = nullptr;
BOOLEAN s_bUpdateHideStatus = FALSE;
U32 s_u32NavStartTime = 0;
float s_fDistTraveled = -1.0f;
std::atomic<bool> s_bProcessingData{false};

// Commands handled, by command number (diagnostic; the task's thread writes).
std::array<std::atomic<U32>, 256> s_au32Handled{};

// The chart engine's navigation fill patterns: three 8 x 8 patterns of one
// bit per pixel.
const U8 NavPatterns[3][8] = {
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
    {0x80, 0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41},
    {0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00},
};
constexpr SINT NAV_PATTERN_ENTRY = 49;

// The navigation bitmaps of the chart engine, by entry: track point, saved
// track point, boat, stationary boat, port, tide and current. Their pixels
// are the chart drawing's; until it draws them they hold simple marks in
// colour index 0 (see vMakeNavBitmaps) on index 7, the chart's transparent
// index.
struct NAV_BITMAP {
  SINT id;
  SINT width;
  SINT height;
  U32 bytes;
};
constexpr NAV_BITMAP s_aNavBitmaps[] = {{4, 3, 3, 6},     {5, 3, 3, 6},     {8, 21, 21, 231}, {9, 16, 16, 128},
                                        {10, 25, 25, 325}, {11, 20, 20, 200}, {12, 20, 20, 200}};
U8 s_au8TrackPoint[6], s_au8SavedTrackPoint[6], s_au8Boat[231], s_au8StationaryBoat[128], s_au8Port[325],
    s_au8Tide[200], s_au8Current[200];
U8* const s_apNavBitmapData[] = {s_au8TrackPoint, s_au8SavedTrackPoint, s_au8Boat,   s_au8StationaryBoat,
                                 s_au8Port,       s_au8Tide,            s_au8Current};

BOOLEAN bFetchTrue(FOURCHARID fcid) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(fcid, &b, &bValid, nullptr) && bValid && b ? TRUE : FALSE;
}

void vCreateBoolean(const char (&id)[5], BOOLEAN bValue) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), bValue, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vOnChange(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_NAV, TRUE, FALSE, FALSE); }

void vOnChangeAndUpdate(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_NAV, TRUE, FALSE, TRUE); }

// Track points a filled 3 x 3 dot, the port a ring, the tide station a
// square, the current station a diamond; the boats stay clear.
void vMakeNavBitmaps(void) {
  for (size_t i = 0; i < std::size(s_aNavBitmaps); i++) {
    const NAV_BITMAP& b = s_aNavBitmaps[i];
    U8* p = s_apNavBitmapData[i];
    const U32 rowBytes = b.bytes / (U32)b.height;
    memset(p, 0x77, b.bytes);
    const double c = (b.width - 1) / 2.0, rad = c - 1;
    for (SINT y = 0; y < b.height; y++) {
      for (SINT x = 0; x < b.width; x++) {
        const double dx = x - c, dy = y - c;
        bool on = false;
        switch (b.id) {
          case 4:
          case 5: on = true; break;
          case 10: on = std::abs(std::sqrt(dx * dx + dy * dy) - rad) < 0.75; break;
          case 11: {
            const double d = std::max(std::abs(dx), std::abs(dy));
            on = d > rad - 1 && d <= rad;
            break;
          }
          case 12: on = std::abs(std::abs(dx) + std::abs(dy) - rad) < 0.75; break;
          default: break;
        }
        if (!on) continue;
        U8& v = p[(size_t)y * rowBytes + (size_t)x / 2];
        v = (x & 1) ? (U8)(v & 0xF0) : (U8)(v & 0x0F);
      }
    }
  }
}

void vPrepareChartResources(void) {
  vMakeNavBitmaps();
  if (gr_InitPattern(NavPatterns, NAV_PATTERN_ENTRY, 8, 8, 8) != ERR_SUCCESS) return;
  GR_CONTEXT scratch{};  // registration only: the selection it gets is not used
  for (size_t i = 0; i < std::size(s_aNavBitmaps); i++) {
    const NAV_BITMAP& b = s_aNavBitmaps[i];
    if (gr_InitBitmap(&scratch, s_apNavBitmapData[i], b.id, b.width, b.height, b.bytes) != ERR_SUCCESS) {
      log_me("navigation: chart bitmap %d refused, the rest not prepared", (int)b.id);
      return;
    }
  }
}

// ---- Commands ---------------------------------------------------------------------------

void T_NAV_vHandleShutdown(void) {
  T_NAV_GROUP_vShutdown();
  T_NAV_vUnregisterForAllNetworkData();
}

// Settings notifications: the network address here, the rest with the
// navigation inputs.
void T_NAV_vHandleNewData(const MESSAGE_NEW_DATA* p) {
  if (p->FourCharId == FCID_IERD)
    T_NAV_SetupNetworkInterface();
  else
    T_NAV_vHandleNavInput(p);
}

// The navigation settings' defaults and the simulator's restart come with
// their modules.
void T_NAV_vHandleResetPos(void) {}

void T_NAV_vHandleRunSystem(void) {
  T_NAV_vRegisterInfoMenus();
  // The current track's scan from the flash log hooks in here.
  T_NAV_TWR_vInitialScan();
  T_NAV_vStartSimulationInSimulationState();
  if (s_pUpdateHideStatusTimer != nullptr)
    L_TIMER_Start(s_pUpdateHideStatusTimer, VISIBILITY_FIRST_MS, VISIBILITY_PERIOD_MS, SEMA_TIMER_WAYPOINT_TIMER);
  T_NAV_vRegisterFormatMenu();
}

BOOLEAN T_NAV_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg) {
  L_MUTEX_Hold hold(RES_NAV_DATA);  // the sharing reads the list under it
  if (networkDestinations == nullptr) return FALSE;
  return U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &pMsg->Address, FALSE,
                                                   U_NETWORKDEST_ANY_USER_DATA);
}

BOOLEAN bRegisterForNetworkData(U32 u32Ip, U32 u32Port) {
  if (T_NAV_NETWORK_nGetPeer(u32Ip) != -1) return TRUE;
  return T_NAV_NETWORK_bRequestWaypoints(u32Ip, u32Port, 1);
}

BOOLEAN bUnregisterForNetworkData(U32 u32Ip, U32 u32Port) {
  if (T_NAV_NETWORK_nGetPeer(u32Ip) == -1) return TRUE;
  T_NAV_NETWORK_vWithdraw(u32Ip, u32Port);
  return TRUE;
}

// The engine's once-a-second step; the data manager's timer step runs first.
void T_NAV_vHandleUpdateTimer(void) { T_NAV_vEngineTick(); }

void vStartEngineTimer(void) {
  if (s_pUpdateTimer != nullptr) return;
  s_pUpdateTimer = L_TIMER_Allocate();
  if (s_pUpdateTimer == nullptr) {
    log_me("navigation: no timer left for the engine");
    return;
  }
  L_TIMER_Start(s_pUpdateTimer, ENGINE_PERIOD_MS, ENGINE_PERIOD_MS, SEMA_TIMER_NAV);
}

// Every signal registers the navigation views, menus, readouts and key
// again (the chart items follow the chart card); the engine timer starts
// once.
void T_NAV_vHandleGPSDetected(void) {
  if (!T_NAV_bGPSDetected()) log_me("navigation: GPS detected");
  T_NAV_vSetGPSDetected();
  T_NAV_vRegisterGPSDetectedItems();
  T_NAV_vCheckKeyRegistration(UNKNOWN_VIEW, UNKNOWN_SPLIT);
  vStartEngineTimer();
  T_NAV_vSetNavAndChartTabsRegistered();
}

LAYER_ID eView(LAYER_ID v) { return v == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : v; }
SPLIT_WINDOW_TYPE eSplit(SPLIT_WINDOW_TYPE s) { return s == UNKNOWN_SPLIT ? U_VIEW_eCurrentSplit() : s; }

}  // namespace

// ---- The task -----------------------------------------------------------------------------

void T_NAV_vInit(void) {
  s_clkAutoZoom = L_TIMER_Allocate();
  if (H_DATABASE_bUpdateEverythingU32(FCID_TNAV, M_NAV, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Nav Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  s_u32NavStartTime = 0;
  s_bUpdateHideStatus = TRUE;
  s_fDistTraveled = -1.0f;
  s_pUpdateHideStatusTimer = L_TIMER_Allocate();
  if (s_pUpdateHideStatusTimer == nullptr) {
    ERROR_error(__FILE__, __LINE__, "Could allocate waypoint management hide status timer");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("IDST"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("IETM"), 0, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  vOnChange(FCID("GLNE"));
  // The Trekla navigation, contour-following and path states start here
  // with the motor's navigation.
  vOnChange(FCID("SCLO"));
  H_DATABASE_bUpdateEverythingFloat(FCID("GLOT"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, 1);
  H_DATABASE_bUpdateEverythingFloat(FCID("GLID"), 0.0f, P_NORMAL, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("GLIO"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  for (FOURCHARID id : {FCID("GLFO"), FCID("GLID"), FCID("GLIO")}) vOnChange(id);
  // The debounced offset matters most when it times out.
  H_DATABASE_bRegisterForDataWithConditions(FCID("GLOT"), M_NAV, TRUE, TRUE, FALSE);
  T_NAV_vSetDefaultSettings();
  // The chart-info task opens and fills the cursor information window.
  T_CHART_INFO_vSetWindow(T_NAV_INFO_pWindow());
  if (s_clkAutoZoom != nullptr) L_TIMER_Start(s_clkAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
  T_NAV_ALARM_vInit();
  vOnChange(FCID("IERD"));
  T_NAV_SetupNetworkInterface();
  for (FOURCHARID id : {FCID("CVEW"), FCID("CNDA"), FCID("CVAS"), FCID("SCCP"), FCID("CCST"), FCID("IPEN"), FCID("IPPB"),
                        FCID("SPCO")})
    vOnChange(id);
  vCreateBoolean("CCNC", FALSE);
  // The current track's visibility is the user's, kept with the settings:
  // TRUE only as the default, which the saved choice (loaded by the settings
  // task before or after this) outranks.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCTV"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  vCreateBoolean("IARO", FALSE);
  vCreateBoolean("IARA", TRUE);
  vCreateBoolean("IAZR", TRUE);
  H_DATABASE_bUpdateValueBoolean(FCID("KZHD"), FALSE, P_NORMAL);
  vOnChange(FCID("SNHL"));
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // The current track and the current route start here too, under the
    // navigation data lock.
    T_NAV_vInitTracksWaypointsRoutes();
  }
  T_NAV_vSetSimulatorWaypointLookup(bSimulatorDestination);
  for (FOURCHARID id : {FCID("CLWC"), FCID("CLRT")}) vOnChangeAndUpdate(id);
  H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  vOnChangeAndUpdate(FCID("CCRT"));
  for (FOURCHARID id : {FCID("IRT0"), FCID("IRT1"), FCID("IRT2"), FCID("IRT3"), FCID("IRT4")}) vOnChangeAndUpdate(id);
  vPrepareChartResources();
  // The chart task draws the saved tracks into its chart images.
  T_CHART_vSetSavedTracksHook(T_NAV_vRenderSavedTracks);
  log_me("navigation: ready");
}

const SEMA* T_NAV_pWaitList(void) { return s_aWaitList; }

U32 T_NAV_u32HandledCount(U32 u32Cmd) { return u32Cmd < s_au32Handled.size() ? s_au32Handled[u32Cmd].load() : 0; }

void T_NAV_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN: T_NAV_vHandleShutdown(); break;
    case CMD_ID_NEW_DATA: T_NAV_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg)); break;
    case CMD_ID_RESET_POS: T_NAV_vHandleResetPos(); break;
    case CMD_ID_KEY_CHANGE: T_NAV_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg)); break;
    case CMD_ID_RUN_SYSTEM: T_NAV_vHandleRunSystem(); break;
    case CMD_ID_NAV_GLIDRA: T_NAV_GLIDRA_vExecuteGlidraCmd(pMsg); break;
    case CMD_ID_GMSG_RECEIVE: U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg)); break;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      T_NAV_bHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg));
      break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
      T_NAV_bHandleServerConnection(reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMsg));
      break;
    default: return;
  }
  s_au32Handled[pMsg->Cmd]++;
}

void T_NAV_vServe(SEMA sema) {
  switch (sema) {
    case SEMA_MBOX_NAV:
      while (RTXCMSG* p = L_MBOX_Receive(M_NAV)) {
        T_NAV_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
        H_MEMORY_vDumpMail(p);
      }
      break;
    case SEMA_TIMER_NAV:
      T_NAV_vHandleUpdateNAVUITimer();
      T_NAV_vHandleUpdateTimer();
      break;
    case SEMA_TIMER_WAYPOINT_TIMER:
      // Cleared first: a hide flag changed during the rebuild asks again.
      if (s_bUpdateHideStatus) {
        s_bUpdateHideStatus = FALSE;
        T_NAV_GROUP_vCheckWaypointInVisibleGroup();
        log_me("NAVSTORE: visible waypoints rebuilt, %d shown", T_NAV_GROUP_nVisibleWaypointCount());
      }
      break;
    case SEMA_KEYBOARD_LONG_GOTO: T_NAV_vStartMOB(); break;
    case SEMA_GPS_DETECTED: T_NAV_vHandleGPSDetected(); break;
    case SEMA_NAVI_AUTOZOOM_RESTORE:
      if (s_clkAutoZoom != nullptr) H_DATABASE_bUpdateValueBoolean(FCID_IAZR, TRUE, P_NORMAL);
      break;
    default: break;
  }
}

void T_NAV_vMain(void) {
  T_NAV_vInit();
  for (;;) {
    T_NAV_SetupNetworkInterface();
    T_NAV_NETWORK_vStandInPeer();
    T_NAV_vServe(static_cast<SEMA>(L_SEMA_WaitMultiple(s_aWaitList)));
  }
}

// ---- Network service ------------------------------------------------------------------------

U16 T_NAV_u16OwnPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_NAV_PORT", NAV_SERVICE_PORT); }

void T_NAV_SetupNetworkInterface(void) {
  if (bRegistered || !GSOCKET_bUnitAddressReady()) return;
  // The registration waits for the message service's answer: without its
  // task it would never come.
  if (!H_DATABASE_bFetch(FCID_TMSG, nullptr, nullptr, nullptr)) return;
  const U16 u16Port = T_NAV_u16OwnPort();
  if (U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_NAV_MsgMapInfo, u16Port))
    log_me("navigation: data service on port %u", (unsigned)u16Port);
  else
    log_me("navigation: data service port %u did not open", (unsigned)u16Port);
  networkDestinations = U_NETWORKDEST_pvNew();
  T_NAV_NETWORK_bInit(T_NAV_vWaypointCallback);
  bRegistered = TRUE;
}

BOOLEAN T_NAV_bNetworkRegistered(void) { return bRegistered; }

void* T_NAV_pvNetworkDestinations(void) { return networkDestinations; }

BOOLEAN T_NAV_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  if (pMsg->bRegister) {
    if (!bFetchTrue(FCID_SEND)) return FALSE;
    return bRegisterForNetworkData(pMsg->ip, pMsg->port);
  }
  if (pMsg->ip == 0) {
    T_NAV_vUnregisterForAllNetworkData();
    return TRUE;
  }
  return bUnregisterForNetworkData(pMsg->ip, pMsg->port);
}

void T_NAV_vUnregisterForAllNetworkData(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);  // the sharing reads the list under it
  if (networkDestinations == nullptr) return;
  U32 index = 0, u32User = 0;
  while (const GMSG_ADDRESS* pAddress = U_NETWORKDEST_gapNext(networkDestinations, &index, &u32User)) {
    const U32 u32Ip = pAddress->u.Socket.u32Address;
    if (T_NAV_NETWORK_nGetPeer(u32Ip) == -1) continue;
    T_NAV_NETWORK_bRequestWaypoints(u32Ip, pAddress->u.Socket.u32Port, 0);
    T_NAV_NETWORK_nDeletePeer(u32Ip);
  }
  U_NETWORKDEST_pvFree(networkDestinations);
  networkDestinations = U_NETWORKDEST_pvNew();
}

void T_NAV_vActivateUpdateHideStatus(void) { s_bUpdateHideStatus = TRUE; }

void T_NAV_vRestoreAutoZoom(void) {
  if (s_clkAutoZoom != nullptr) L_TIMER_Start(s_clkAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
}

// ---- View tests -----------------------------------------------------------------------------

BOOLEAN T_NAV_bIsMyView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  v = eView(v);
  s = eSplit(s);
  switch (v) {
    case CHART_VIEW_PRIORITY:
    case BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY: return TRUE;
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY:
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY: return s == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY: return s == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOLEAN T_NAV_bIsMyChartView(LAYER_ID v) {
  switch (eView(v)) {
    case CHART_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY:
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY: return TRUE;
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY: return U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  v = eView(v);
  s = eSplit(s);
  switch (v) {
    case CHART_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY: return TRUE;
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY: return s == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY:
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY: return s == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOLEAN T_NAV_bIsMyChartMainView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  v = eView(v);
  s = eSplit(s);
  switch (v) {
    case CHART_VIEW_PRIORITY: return TRUE;
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY: return s == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY: return s == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID v) {
  v = eView(v);
  return v == BIRDS_EYE_VIEW_PRIORITY || v == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ? TRUE : FALSE;
}

BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  v = eView(v);
  if (v == BIRDS_EYE_VIEW_PRIORITY) return TRUE;
  return v == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && eSplit(s) == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
}

BOOLEAN T_NAV_bIsMyChartPlusChartView(LAYER_ID v) {
  v = eView(v);
  return v == CHART_PLUS_CHART_VIEW_PRIORITY || v == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY ? TRUE : FALSE;
}

BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  return T_NAV_bIsMyChartPlusChartView(v) && eSplit(s) == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
}

// ---- Busy notice --------------------------------------------------------------------------

void T_NAV_vStartBusy(void) {
  s_bProcessingData = true;
  U_VIEW_bRegisterLayer(T_NAV_vBusyNoticeDisplay, NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  T_VIEW_vRequestExpeditedViewUpdate();
  usleep(1000000);
}

void T_NAV_vStopBusy(void) {
  s_bProcessingData = false;
  U_VIEW_bUnRegisterLayer(NOTE_LAYER);
}

void T_NAV_vRefreshBusy(void) {}

BOOLEAN T_NAV_bIsBusyNotice(void) { return s_bProcessingData ? TRUE : FALSE; }

void T_NAV_vSetBusyNotice(BOOLEAN bBusy) { s_bProcessingData = bBusy != FALSE; }

void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  U_DIALOG_vDrawDialog(pBitmap, Processing_wait[nCurrentLanguage()], std_11x14_font_def_ptr, 2, 400, nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  U_DIALOG_vDrawDialog(pBitmap, Format_Wait_Warning[nCurrentLanguage()], std_11x14_font_def_ptr, 2, 533, nullptr,
                       nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

// ---- Cursor and marks ---------------------------------------------------------------------

// T_NAV_vRenderViewSnapshot: overlay/t_nav_snapshot.cpp; the preview's
// closing: nav/t_nav_cursor.cpp.

void T_NAV_vUpdateCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor) {
  if (pBoat == nullptr || pCursor == nullptr) return;
  // Rhumb line, as every other bearing and distance of the navigation
  // readouts, so the cursor agrees with the route legs it is placed on.
  double dBearing = 0.0;
  nv_RouteAngle(pBoat, pCursor, &dBearing);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), (float)dBearing, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), T_NAV_fDistanceBetweenPoints(pBoat, pCursor), P_NORMAL,
                                    D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
}
