// HISTORYTASK: the owner of the sonar display. It writes the sonar display
// settings, builds the display state, tells the processing task when it may
// start, applies the transducer selection 2 s after its last change, asks the
// view task for a redraw when a real-time strip column is ready, and keeps
// its copies of the settings. The columns are added by the processing task.
#include "sonarview/t_n_history.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "graphics/g_png.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "sonar/s_transducer.h"
#include "sonar/u_ping.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "sonarview/t_n_history_cursor.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_mss_keys.h"
#include "sonarview/t_n_history_mss_menus.h"
#include "sonarview/t_n_history_mss_state.h"
#include "sonarview/t_n_history_reactions.h"
#include "sonarview/t_n_history_viewmode.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_windows.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/h_ppi_motor.h"
#include "platform/u_reset.h"
#include "ui/s_speedalarm.h"
#include "ui/u_menu.h"

BOOLEAN gbSonarWindowsSetup = FALSE;

namespace {
std::atomic<BOOLEAN> s_bToneQuiet{TRUE};

const char* const Bottom_Range[NUM_LANGUAGES] = UI_TEXT(Bottom_Range);

// The task's delay timers, each bound to its semaphore.
TIMER_INFO* s_pTransducerSelectionDelay = nullptr;  // 201
TIMER_INFO* pMSSDepthDelayTimer = nullptr;          // 256
TIMER_INFO* s_pSidePositionLockDelay = nullptr;     // 254
TIMER_INFO* s_pSweepSpeedAlarmDelay = nullptr;      // 255
TIMER_INFO* s_pStartSweepingDelay = nullptr;        // 267
TIMER_INFO* pMSSViewOffsetDelayTimer = nullptr;     // 265
TIMER_INFO* pMSSDelayYASRUpdateTimer = nullptr;     // 266
TIMER_INFO* s_pMSSRetractDoneTimer = nullptr;       // 269
TIMER_INFO* s_pDeploymentMessageTimer = nullptr;    // 270

constexpr TICKS TRANSDUCER_SELECTION_DELAY_MS = 2000;

BOOLEAN s_bShutdown = FALSE;
BOOLEAN s_bTransducerChanged = FALSE;

// The inputs the sonar views were last made from.
struct TRANSDUCER_SELECTION {
  U32 u32Sources;
  U32 au32Transducer[4];  // "YST1".."YST4"
  U32 u32LocalTransducer;
  U32 u32Mode;          // 1 simulation or point of sale (the simulated 360 unit), 2 playback, 0 else
  U32 u32Client360;     // the rotating sonar's network client state
  bool operator==(const TRANSDUCER_SELECTION&) const = default;
};
std::optional<TRANSDUCER_SELECTION> s_oLastSelection;  // none before the first views
BOOLEAN s_b2DBeamChange = FALSE;
BOOLEAN s_bQuadBeamChange = FALSE;
U32 s_u32SupportedBeamsLast2D = 0;
U32 s_u32SupportedBeams = 0;
// A real-time strip of the current view can take new columns. No sonar view
// is drawn yet, so every strip counts as updateable.
BOOLEAN s_bRtsWindowUpdateable = TRUE;

// The lists the loop waits on: the mailbox alone, or the mailbox, 127, the
// delay timers and, while a real-time strip updates, 128 (the last entry,
// cut off by the terminator otherwise). The sweep-speed alarm delay (255)
// stays in the list with the strip too: without it an expiry of that delay
// would go unserved for as long as the strip is shown.
const SEMA kWaitMailboxOnly[] = {SEMA_MBOX_HISTORY, 0};
constexpr U32 WAIT_RTS_SLOT = 11;
SEMA s_aWaitList[] = {SEMA_MBOX_HISTORY,
                      SEMA_UPDATE_HISTORY,
                      SEMA_TIMER_TRANSELECTION,
                      SEMA_TIMER_SIDE_POSTION_LOCK,
                      SEMA_TIMER_SWEEP_SPEED_ALARM,
                      SEMA_TIMER_MSS_VIEW_OFFSET,
                      SEMA_TIMER_MSS_YASR_DELAY,
                      SEMA_TIMER_START_SWEEPING,
                      SEMA_TIMER_RETRACT_WAIT,
                      SEMA_TIMER_DEPLOYMENT_MSG,
                      SEMA_TIMER_MSS_DEPTH,
                      SEMA_RTS,
                      0};
static_assert(WAIT_RTS_SLOT + 2 == sizeof s_aWaitList / sizeof s_aWaitList[0]);

[[noreturn]] void vFatal(const char* file, int line, const char* text) {
  ERROR_error(file, static_cast<U32>(line), text);
  U_RESET_vReset(FALSE, FALSE);
  for (;;) L_CLOCK_Sleep(1000);
}

TIMER_INFO* pAllocateTimer(TIMER_INFO*& rTimer) {
  if (rTimer == nullptr) rTimer = L_TIMER_Allocate();
  if (rTimer == nullptr) vFatal(__FILE__, __LINE__, "No timers available");
  return rTimer;
}

BOOLEAN bSimulationOrPos(void) {
  const U32 s = g_sHistorySettings.u32SystemState;
  return (s == STATE_SIMULATION || s == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

U32 u32FetchU32(FOURCHARID id) {
  U32 v = 0;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

U8 u8Transducer(U32 v) { return v > 255 ? 255 : static_cast<U8>(v); }

// A 2D transducer whose beams differ from the last one seen (or a change to or
// from the quad-beam transducer as imaging transducer) needs its views
// switched off before they are switched on again.
void vNoteTransducerChange(FOURCHARID id, U32 v) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  s_bTransducerChanged = TRUE;
  if (id == FCID("YST1")) {
    const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducer(u8Transducer(v));
    if (beams != s_u32SupportedBeamsLast2D) s_b2DBeamChange = TRUE;
    s_u32SupportedBeamsLast2D = beams;
    h.au32TransducerSelect[0] = v;
  } else if (id == FCID("YST3")) {
    if ((h.au32TransducerSelect[1] == 2) != (v == 2)) s_bQuadBeamChange = TRUE;
    h.au32TransducerSelect[1] = v;
  } else if (id == FCID("YST4")) {
    h.au32TransducerSelect[2] = v;
  }
  T_N_HISTORY_vUpdateAllViews();
}

// The view-wide settings the windows and the column pipeline read.
void vPublishViewInfo(void) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  L_MUTEX_Hold hold(RES_S_INFO);
  SonarViewInfo.u32RTSWidth = h.u32RTSWidth;
  SonarViewInfo.u32DepthLines = h.u32DepthLines;
  SonarViewInfo.u32ZoomLevel = h.u32ZoomLevel;
  SonarViewInfo.u32ChartSpeed = h.u32ChartSpeed;
  SonarViewInfo.BottomView = static_cast<POST_PROCESS_MODE>(h.BottomView);
  SonarViewInfo.unitsDepth = h.unitsDepth;
  SonarViewInfo.fMinDepthRangeDifference = h.fMinDepthRangeDifference;
  SonarViewInfo.bFishmark = h.bFishmark;
  SonarViewInfo.bColorIntensityBar = h.bColorIntensityBar;
  SonarViewInfo.bBottomLockZoom = h.bBottomLockZoom;
  SonarViewInfo.fBottomRange = h.fBottomRange;
  SonarViewInfo.eQuadLayout = static_cast<QUAD_LAYOUT>(h.eQuadLayout);
}

}  // namespace

void T_N_HISTORY_vRebuildGreyTables(void) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, h.u8FullScreenSensitivity200kHz, 10, 10,
                                        static_cast<POST_PROCESS_MODE>(h.BottomView), h.u8PallorbarLevel, 0);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&SidescanGrayScaleTable, static_cast<U8>(h.u32SideScanSensitivity),
                                        static_cast<U8>(h.u32SideScanGamma), static_cast<U8>(h.u32SideScanContrast),
                                        POST_PROCESS_SIDESCAN, 0, 0);
  S_GRAYSCALE_vRecalulateGrayScaleTable(&PlumbscanGrayScaleTable, static_cast<U8>(h.u32PlumbscanSensitivity),
                                        static_cast<U8>(h.u32PlumbscanGamma),
                                        static_cast<U8>(h.u32PlumbscanContrast), POST_PROCESS_SIDESCAN, 0, 0);
}

namespace {

// The debugging dump (PELVAR_HISTORY_DUMP=1): every 2 s of real-time strip
// columns the images of the windows that show a beam are written to
// history<window>.png in the base directory and summed up in the log; while
// the current view shows no sonar window the windows are laid out as the 2D
// sonar view lays them out, so that the pictures fill.
BOOLEAN bDumpHistory(void) {
  static const BOOLEAN b = [] {
    const char* env = getenv("PELVAR_HISTORY_DUMP");
    return (env && env[0] == '1') ? TRUE : FALSE;
  }();
  return b;
}

constexpr U32 HISTORY_DUMP_MS = 2000;

void vDumpHistory(void) {
  static U64 u64Last = 0;
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (now - u64Last < HISTORY_DUMP_MS) return;
  u64Last = now;
  for (U32 w = 0; w < SONAR_WINDOWS; w++) {
    SONAR_WINDOW& W = SonarViewInfo.Window[w];
    if (W.Beam >= DISPLAY_BEAMS || !W.ScreenHistory.pBmp) continue;
    const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/history" + std::to_string(w) + ".png";
    U32 filled = 0;
    {
      L_MUTEX_Hold hold(W.ScreenHistory.Resource);
      const BITMAP* b = W.ScreenHistory.pBmp;
      const COLOR* p = reinterpret_cast<const COLOR*>(b->pBuffer);
      const HISTORY_STEPS st = stHistorySteps(&W.ScreenHistory);
      for (S32 x = 0; x < b->pixels_wide; x++) {
        S32 row = 0;
        while (row < b->pixels_high && p[x * st.u32Column + st.u32Row * static_cast<U32>(row)] == BackGroundColor) row++;
        if (row < b->pixels_high) filled++;  // a column with an echo
      }
      if (W.ScreenHistory.bPingPerRow) {
        // An image kept one ping a buffer row is written as it lies: a ping
        // a picture row, its shallowest sample at the left.
        BITMAP rows = *b;
        rows.pixels_wide = rows.pixels_wide_full_screen = (S32)b->__u32PixelHeightOfBuffer;
        rows.pixels_high = rows.pixels_high_full_screen = b->pixels_wide;
        rows.__u32PixelWidthOfBuffer = b->__u32PixelHeightOfBuffer;
        rows.__u32PixelHeightOfBuffer = (U32)b->pixels_wide;
        G_PNG_bWriteBitmap(&rows, path.c_str());
      } else {
        G_PNG_bWriteBitmap(b, path.c_str());
      }
    }
    log_me("history dump: window %u beam %u column %u, %u columns with echoes, store %u columns", (unsigned)w,
           (unsigned)W.Beam, (unsigned)W.ScreenHistory.u16NextFreeColumn, (unsigned)filled,
           W.Beam < TSU_BEAMS ? (unsigned)TSUStore[W.Beam].u32ColumnsInUse : 0u);
  }
}

// A new layout of the windows for the current view, its ranges, and a
// rebuild of every picture.
void vNewLayout(void) {
  vSetupSonarWindows();
  LAYER_ID eView = U_VIEW_eCurrentView();
  if (bDumpHistory() && SonarViewInfo.Window[0].Beam == BEAM_NONE) {
    SONAR_LAYOUT layout;
    vReadSonarLayout(&layout);
    layout.eView = eView = SONAR_VIEW_PRIORITY;
    vSetupSonarWindowsFor(&layout);
  }
  // Every range of the view's windows, as the view's own layout sets them.
  vLayOutWindowRanges(eView);
  vTriggerAllTotalScreenUpdate();
  bForceResample = TRUE;
  vSelectPingMode();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vSetupZoomLevelOrBottomRangeMenu(void);

BOOLEAN bPlumbscanView(LAYER_ID e) {
  return (e == CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY || e == PLUMBSCAN_VIEW_PRIORITY ||
          e == PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY || e == PLUMBSCAN_PLUS_2D_VIEW_PRIORITY ||
          e == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY)
             ? TRUE
             : FALSE;
}

// The task's copies of the settings it mirrors; a change of the transducer
// selection or of the sources is applied after the selection delay.
void vHandleNewData(const MESSAGE_NEW_DATA* p) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  T_N_HISTORY_bHandleMSSItem(p);
  if (T_N_HISTORY_bReactToSetting(p)) return;
  const U32 u = p->dbValue.u32Val;
  const float f = p->dbValue.fVal;
  switch (p->FourCharId) {
    case FCID("SSS2"): h.u8FullScreenSensitivity200kHz = static_cast<U8>(u > 255 ? 255 : u); break;
    case FCID("SSWF"): h.u8PallorbarLevel = static_cast<U8>(u > 255 ? 255 : u); break;
    case FCID("SSRW"): h.u32RTSWidth = u; break;
    case FCID("SSSP"): h.u32ChartSpeed = u; break;
    case FCID("SSDL"): h.u32DepthLines = u; break;
    case FCID("SSZL"): h.u32ZoomLevel = u; break;
    case FCID("SSBV"): h.BottomView = u; break;
    case FCID("SSCI"): h.bColorIntensityBar = u ? TRUE : FALSE; break;
    case FCID("SSTO"): h.bTemperatureOverlay = u ? TRUE : FALSE; break;
    case FCID("SSBL"): h.bBottomLockZoom = u ? TRUE : FALSE; break;
    case FCID("SSBR"): h.fBottomRange = f; break;
    case FCID("SSQL"): h.eQuadLayout = u; break;
    case FCID("SSZB"): h.s32ZoomBias = p->dbValue.s32Val; break;
    case FCID("SSZW"): h.u32UnZoomedWidth = u; break;
    case FCID("SDBW"): h.u32PlumbscanBeamWidth = p->bValid ? u : 2; break;
    case FCID("SDSL"): h.u32PlumbscanFilter = u; break;
    case FCID("YSFI"): h.bFishmark = u ? TRUE : FALSE; break;
    case FCID("YSFA"): h.u32FishAlarmSize = u; break;
    case FCID("YTVG"): h.bSelectTvgView = u ? TRUE : FALSE; break;
    case FCID("CSPD"): h.fCurrentPingDepthMetres = f; break;
    case FCID("CSCH"): h.u32ComboViewSonarWindowHeight = u; break;
    case FCID("FKTM"): h.bTerrainMode = u ? TRUE : FALSE; break;
    case FCID("SMTM"): h.bSweepTerrainMode = u ? TRUE : FALSE; break;
    case FCID("SSTS"):
      h.u32LocalTransducer = u;
      T_N_HISTORY_vUpdateAllViews();
      break;
    case FCID("YST1"):
    case FCID("YST2"):
    case FCID("YST3"):
    case FCID("YST4"): vNoteTransducerChange(p->FourCharId, u); break;
    case FCID("SSSS"): h.u32SideScanSensitivity = u; break;
    case FCID("SSSL"): h.u32SideScanFilter = u; break;
    case FCID("SDSS"): h.u32PlumbscanSensitivity = u; break;
    default: break;
  }
  vPublishViewInfo();
  if (p->FourCharId == FCID("CVEW")) T_N_HISTORY_v360ViewShown(static_cast<LAYER_ID>(p->dbValue.s32Val));
  switch (p->FourCharId) {
    // The 2D palette and the background of the display palette go into the
    // colour table before the grey tables take their colours from it.
    case FCID("SPAL"):
    case FCID("SSPL"):
      T_N_HISTORY_vSet2DColorTable(static_cast<COLOR_PALETTE_ID>(u32FetchU32(FCID("SPAL"))));
      [[fallthrough]];
    case FCID("SSS2"):
    case FCID("SSWF"):
    case FCID("SSBV"):
    case FCID("YTVG"):
    case FCID("SSSS"):
    case FCID("SSSN"):
    case FCID("SDSS"):
    case FCID("SDSN"):
    case FCID("SSSC"):
    case FCID("SDSC"):
    case FCID("SSSL"):
    case FCID("SDSL"):
    case FCID("YSSF"):
    // The playback's frequencies and transducer (from the card task).
    case FCID("CPF2"):
    case FCID("CPFL"):
    case FCID("CPFS"):
    case FCID("CPTS"):
      T_N_HISTORY_vRebuildGreyTables();
      vTriggerAllTotalScreenUpdate();
      bForceResample = TRUE;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case FCID("CVEW"):
      vMakeCursorInactive();
      [[fallthrough]];
    case FCID("CVAS"):
      vCheckKeyRegistration(UNKNOWN_VIEW, UNKNOWN_SPLIT);
      vNewLayout();
      break;
    case FCID("YSSV"):
    case FCID("SSWV"):
    case FCID("SSQL"):
    case FCID("SSZW"):
    case FCID("SZCS"):
    case FCID("SZDS"):
    case FCID("SZDZ"):
    case FCID("SZS2"):
    case FCID("SZD2"):
    case FCID("SZP2"):
    case FCID("YST1"):
    case FCID("YST3"):
    case FCID("YST4"): vNewLayout(); break;
    // The beams pinged follow the sources, the state and the recorded beams.
    case FCID("SSTS"): vSelectPingMode(); break;
    case FCID("SSRW"):
    case FCID("FKTM"): vTriggerAllTotalScreenUpdate(); break;
    // The chart combinations' sonar window and the Plumbscan beam width.
    case FCID("CSCH"):
    case FCID("CSCW"):
      if (U_VIEW_eCurrentView() == CHART_PLUS_2D_VIEW_PRIORITY ||
          U_VIEW_eCurrentView() == CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY)
        vNewLayout();
      break;
    case FCID("SDBW"):
      if (bPlumbscanView(U_VIEW_eCurrentView())) vNewLayout();
      break;
    // The zoom window follows its level and bottom band; locked to the
    // bottom it offers the "Bottom Range" slider.
    case FCID("SSBL"):
      if (U_VIEW_eCurrentView() == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(TRUE);
      vSetupZoomLevelOrBottomRangeMenu();
      break;
    case FCID("SSZL"):
    case FCID("SSBR"):
      if (U_VIEW_eCurrentView() == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(FALSE);
      break;
    default: break;
  }
}

// The quick-menu slider "Bottom Range" of the zoom view exists while the zoom
// is locked to the bottom.
void vSetupZoomLevelOrBottomRangeMenu(void) {
  static const MENU_LIMITS BottomRangeLimits = {U_FEET, 10.0f, 60.0f, 5.0f};
  static BOOLEAN s_bRegistered = FALSE;
  if (g_sHistorySettings.bBottomLockZoom) {
    U_MENU_bRegisterHotSliderMenu(Bottom_Range, &slider_icon, MENU_SONAR_ZOOM, FCID("SSBR"), &BottomRangeLimits,
                                  nullptr, nullptr, nullptr, M_BASIC, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    s_bRegistered = TRUE;
  } else if (s_bRegistered) {
    U_MENU_bUnregisterHotMenuItem(Bottom_Range, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    s_bRegistered = FALSE;
  }
}

void vWaitForTask(FOURCHARID id) {
  DB_DATA_TYPE v{};
  while (!H_DATABASE_bFetch(id, &v, nullptr, nullptr)) L_CLOCK_Sleep(5);
}

}  // namespace

void T_N_HISTORY_vInitialise(void) {
  s_bShutdown = FALSE;
  s_oLastSelection.reset();
  vRegisterDatabaseItems(FALSE);
  for (TIMER_INFO** pp : {&s_pTransducerSelectionDelay, &pMSSDepthDelayTimer, &s_pSidePositionLockDelay,
                          &s_pSweepSpeedAlarmDelay, &s_pStartSweepingDelay, &pMSSViewOffsetDelayTimer,
                          &pMSSDelayYASRUpdateTimer, &s_pMSSRetractDoneTimer, &s_pDeploymentMessageTimer})
    pAllocateTimer(*pp);
  s_u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  vInitialiseSonarHistoryStore(g_sHistorySettings.au32TransducerSelect[1]);
  vPublishViewInfo();
  T_N_HISTORY_vRebuildGreyTables();
  H_DATABASE_bUpdateValueU32(FCID("YASS"), 0, P_NORMAL);
  S_SPEEDALARM_vInitSpeedAlarms();
  gbSonarWindowsSetup = TRUE;
  L_SEMA_Signal(SEMA_TNHIST_WAIT);
}

const SEMA* T_N_HISTORY_pWaitList(void) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  if (!h.bSonarEnabled && h.u32NetworkPingMask == 0) return kWaitMailboxOnly;
  s_aWaitList[WAIT_RTS_SLOT] = (h.u32RTSWidth != 0 && s_bRtsWindowUpdateable) ? SEMA_RTS : 0;
  return s_aWaitList;
}

void T_N_HISTORY_vHandleSemaphore(SEMA sema) {
  switch (sema) {
    case SEMA_RTS:
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      if (bDumpHistory()) vDumpHistory();
      break;
    case SEMA_TIMER_TRANSELECTION: T_N_HISTORY_vApplyTransducerSelection(); break;
    // The rotating accessory's delays.
    default: T_N_HISTORY_bHandleMSSTimer(sema); break;
  }
}

void T_N_HISTORY_vUpdateAllViews(void) {
  if (s_pTransducerSelectionDelay)
    L_TIMER_Start(s_pTransducerSelectionDelay, TRANSDUCER_SELECTION_DELAY_MS, TRANSDUCER_SELECTION_DELAY_MS,
                  SEMA_TIMER_TRANSELECTION);
}

namespace {

// The views and menus of the sources in sel, each switched off and on.
void vMakeSourceViews(U32 sel, BOOLEAN b360) {
  if (s_bQuadBeamChange || s_b2DBeamChange) {
    S_TRANSDUCER_vEnable(FALSE);
    s_bQuadBeamChange = s_b2DBeamChange = FALSE;
  }
  S_TRANSDUCER_vEnable(TRUE);
  if (S_TRANSDUCER_u32GetElementBit(sel, SONAR_SOURCE_2D)) {
    const U32 t = u32FetchU32(FCID("YST1"));
    if (t != 0) S_TRANSDUCER_v2DEnable(u8Transducer(t));
  }
  U32 imaging = 0;
  if (S_TRANSDUCER_u32GetElementBit(sel, SONAR_SOURCE_PB)) {
    imaging = u32FetchU32(FCID("YST2"));
    if (imaging != 0) S_TRANSDUCER_vImagingEnable(u8Transducer(imaging));
  }
  if (S_TRANSDUCER_u32GetElementBit(sel, SONAR_SOURCE_FK)) {
    imaging = u32FetchU32(FCID("YST3"));
    if (imaging != 0) S_TRANSDUCER_vImagingEnable(u8Transducer(imaging));
  }
  S_TRANSDUCER_vCompositeEnable(u8Transducer(imaging), sel);
  if (b360) {
    const U32 t = bSimulationOrPos() ? 16 : u32FetchU32(FCID("YST4"));
    if (t != 0) S_TRANSDUCER_vOrbiscanEnable(u8Transducer(t));
    S_TRANSDUCER_vComposite360Enable(u8Transducer(t), sel);
  }
}

}  // namespace

void T_N_HISTORY_vApplyTransducerSelection(void) {
  if (s_pTransducerSelectionDelay) L_TIMER_Stop(s_pTransducerSelectionDelay);
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  BOOLEAN bEnabled = FALSE;
  const U32 sel = (H_DATABASE_bFetchBoolean(FCID("ISEN"), &bEnabled, nullptr, nullptr) && bEnabled)
                      ? h.u32SonarElementSelect
                      : h.u32NetworkPingMask;
  // What the views are made from. The sources' items are written again with
  // the values they had (the network's source choice settles seconds after
  // start): the views then stand as they are, since making them afresh
  // changes the view on screen and closes a menu the user has open.
  const TRANSDUCER_SELECTION now = {sel,
                                    {u32FetchU32(FCID("YST1")), u32FetchU32(FCID("YST2")), u32FetchU32(FCID("YST3")),
                                     u32FetchU32(FCID("YST4"))},
                                    h.u32LocalTransducer,
                                    bSimulationOrPos() ? 1u : (h.u32SystemState == STATE_PLAYBACK ? 2u : 0u),
                                    static_cast<U32>(U_PING_eGetNetworkClientState(SONAR_SOURCE_360))};
  const BOOLEAN b360 = S_TRANSDUCER_u32GetElementBit(sel, SONAR_SOURCE_360) ? TRUE : FALSE;
  const bool bKept = s_oLastSelection == now && !s_bQuadBeamChange && !s_b2DBeamChange;
  if (!bKept) {
    s_oLastSelection = now;
    vMakeSourceViews(sel, b360);
  }
  T_N_HISTORY_v360MenusFollowSource(b360);
  T_N_HISTORY_vSetLFBeamRelativeGain();
  T_N_HISTORY_vUpdate455kHzGain();
  s_bTransducerChanged = FALSE;
  log_me("sonar menus: views of the sonar sources 0x%x %s (transducers %u %u %u %u, connected %u)", (unsigned)sel,
         bKept ? "kept" : "made", (unsigned)now.au32Transducer[0], (unsigned)now.au32Transducer[1],
         (unsigned)now.au32Transducer[2], (unsigned)now.au32Transducer[3], (unsigned)now.u32LocalTransducer);
}

void T_N_HISTORY_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  L_MUTEX_Hold hold(RES_S_INFO);
  vHandleNewData(pMsg);
}

BOOLEAN T_N_HISTORY_bHandleMessage(GENERIC_MESSAGE* pMsg) {
  if (s_bShutdown) return FALSE;
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN: s_bShutdown = TRUE; break;
    case CMD_ID_NEW_DATA: {
      L_MUTEX_Hold hold(RES_S_INFO);
      vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    }
    case CMD_ID_RESET_POS: vRegisterDatabaseItems(TRUE); break;
    case CMD_ID_RUN_SYSTEM:
      vSetupZoomLevelOrBottomRangeMenu();
      vCheckKeyRegistration(UNKNOWN_VIEW, UNKNOWN_SPLIT);
      break;
    case CMD_ID_KEY_CHANGE:
      // The 360 unit's question or statement takes the keys first, then an
      // open enhance dialog or the 360 view, then the 2D and imaging views.
      if (T_N_HISTORY_CONF_bHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg))) break;
      if (T_N_HISTORY_bHandle360Keys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg), U_VIEW_eCurrentView())) break;
      vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      // The automatic range follows the keys.
      if (!SonarViewInfo.Window[0].bManualDepthRange && !s_bCursorActive) {
        L_MUTEX_Hold hold(RES_S_INFO);
        vAutoSelectLowerDepthRange();
        vCalculateDisplayedDepthRanges(FALSE);
      }
      break;
    default: break;
  }
  return s_bShutdown ? FALSE : TRUE;
}

void T_N_HISTORY_vMain(void) {
  T_N_HISTORY_vInitialise();
  T_N_HISTORY_vStartMSSTestUnit();
  for (FOURCHARID id : {FCID("TVUE"), FCID("TPNG"), FCID("TSNR")}) vWaitForTask(id);
  H_PPI_MOTOR_vInitialize();
  for (;;) {
    const SEMA* pList = T_N_HISTORY_pWaitList();
    const SEMA sema = (pList == kWaitMailboxOnly) ? (L_SEMA_Wait(SEMA_MBOX_HISTORY), SEMA_MBOX_HISTORY)
                                                  : static_cast<SEMA>(L_SEMA_WaitMultiple(pList));
    if (sema != SEMA_MBOX_HISTORY) {
      T_N_HISTORY_vHandleSemaphore(sema);
      continue;
    }
    BOOLEAN bRunning = TRUE;
    while (RTXCMSG* p = L_MBOX_Receive(M_HISTORY)) {
      if (bRunning) bRunning = T_N_HISTORY_bHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
      H_MEMORY_vDumpMail(p);
    }
    if (!bRunning) break;
  }
  // Shut down: every later message is still taken, so that no sender waiting
  // for its acknowledgement is held up.
  L_MBOX_vDiscardForever(M_HISTORY);
}

void T_N_HISTORY_vUpdateToneState(BOOLEAN bQuiet) { s_bToneQuiet = bQuiet; }

BOOLEAN T_N_HISTORY_bToneQuiet(void) { return s_bToneQuiet.load(); }


// The 360 sweep control starts and stops the task's side-position and
// start-sweeping delays.
TIMER_INFO* T_N_HISTORY_pSidePositionLockDelay(void) { return pAllocateTimer(s_pSidePositionLockDelay); }
TIMER_INFO* T_N_HISTORY_pStartSweepingDelay(void) { return pAllocateTimer(s_pStartSweepingDelay); }

TIMER_INFO* T_N_HISTORY_pMSSTimer(SEMA sema) {
  switch (sema) {
    case SEMA_TIMER_SIDE_POSTION_LOCK: return pAllocateTimer(s_pSidePositionLockDelay);
    case SEMA_TIMER_SWEEP_SPEED_ALARM: return pAllocateTimer(s_pSweepSpeedAlarmDelay);
    case SEMA_TIMER_MSS_DEPTH: return pAllocateTimer(pMSSDepthDelayTimer);
    case SEMA_TIMER_MSS_VIEW_OFFSET: return pAllocateTimer(pMSSViewOffsetDelayTimer);
    case SEMA_TIMER_MSS_YASR_DELAY: return pAllocateTimer(pMSSDelayYASRUpdateTimer);
    case SEMA_TIMER_START_SWEEPING: return pAllocateTimer(s_pStartSweepingDelay);
    case SEMA_TIMER_RETRACT_WAIT: return pAllocateTimer(s_pMSSRetractDoneTimer);
    case SEMA_TIMER_DEPLOYMENT_MSG: return pAllocateTimer(s_pDeploymentMessageTimer);
    default: return nullptr;
  }
}
