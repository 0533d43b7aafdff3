// The 3D chart task: renders the bird's-eye view as textured terrain when
// a card carries a terrain dataset under the view, one frame at a time,
// and hands the view task the last presented frame.
//
// Road: each pass reads the boat, cursor and settings into the task's view
// record; when 3D applies (datasets found, "SP3E", a bird's-eye view, a
// dataset under the view centre, "SNBS" 16 to 21) it sets the camera and
// the visible tiles and renders frames for at most a second (one new tile
// a frame); otherwise it idles and the bird's-eye view shows the 2D
// perspective view. Mail is handled between frames, so a freeze stops
// frames but never the mail, and a cursor or scale change raises the
// task's priority two steps until 500 ticks after the last change.
//
// Threads: everything here runs on the task except T_CHART_3D_vDrawSummit
// and T_CHART_3D_vChartLoading (view task), which read the presented frame
// under resource 42 and the two flags, and the freeze request, a mail the
// sender waits for.
#include "chart/t_chart_3d.h"

#include <string.h>

#include <algorithm>
#include <atomic>

#include "chart/t_chart.h"
#include "chart/t_chart_3d_data.h"
#include "chart/t_chart_3d_view.h"
#include "chart/t_chart_highway.h"
#include "chart/t_chart_view.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "ui/t_view_capture.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "nav/t_nav.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "terrain/iit_cache.h"
#include "terrain/iit_image.h"

namespace {

constexpr TICKS RENDER_TICKS = 1000;
constexpr TICKS CURSOR_TICKS = 500;
constexpr S32 FREEZE_WAIT_TICKS = 10000;

std::atomic<bool> s_bImageToolkitReady{false};

bool s_bShutdown = false;
std::atomic<bool> s_b3DDataAvailable{false};
bool s_bRenderInProgress = false;
std::atomic<bool> s_bActiveBufferValid{false};
std::atomic<bool> s_bFreezeLayer{false};
std::atomic<U32> s_u32Frames{0};
PRIORITY s_TaskPriority = 100;
// The priority last asked of the kernel (where the system refuses real-time
// priorities it is not visible in the thread).
std::atomic<PRIORITY> s_CurrentPriority{100};
TIMER_INFO* s_pNewRenderTimer = nullptr;
TIMER_INFO* s_pCursorTimer = nullptr;

// The overlay surfaces of the rendering context.
U32 s_FrontBuffer[480000];
U32 s_BackBuffer[480000];
tsTVertex s_TransformVertices[6];
tsVertex s_ScreenVertices[6];
// The terrain library's areas.
U8 s_u8DamLibBuffer[1048576];
U8 s_u8BlockCache[4096 * 4096];

const SEMA s_WaitList[] = {SEMA_MBOX_CHART3D, SEMA_TIMER_CHART3D_CURSOR, SEMA_TIMER_CHART3D_RENDER, 0};

const char* const SUBSCRIBED[] = {"SNBS", "ICLT", "ICLN", "ICHD", "CVEW", "SZCB", "SZI2", "SP3O", "SPVT", "SCSL"};

FOURCHARID fcid3D(const char* id) { return (FOURCHARID)((U8)id[0] | (U8)id[1] << 8 | (U8)id[2] << 16 | (U32)(U8)id[3] << 24); }
bool bS32(const char* id, S32* p) { return H_DATABASE_bFetchS32(fcid3D(id), p, nullptr, nullptr) != FALSE; }
bool bU32(const char* id, U32* p) { return H_DATABASE_bFetchU32(fcid3D(id), p, nullptr, nullptr) != FALSE; }
bool bFloat(const char* id, float* p) { return H_DATABASE_bFetchFloat(fcid3D(id), p, nullptr, nullptr) != FALSE; }
bool bBool(const char* id, BOOLEAN* p) { return H_DATABASE_bFetchBoolean(fcid3D(id), p, nullptr, nullptr) != FALSE; }

S32 nWrapEasting3D(S64 x) {
  if (x > T_CHART_3D_WORLD_HALF) x -= T_CHART_3D_WORLD;
  else if (x < -T_CHART_3D_WORLD_HALF) x += T_CHART_3D_WORLD;
  return (S32)x;
}

void vWriteShown(BOOLEAN b) { H_DATABASE_bUpdateEverythingBoolean(FCID("IBP3"), b, 2, D_UNKNOWN, nullptr, -1); }

void vEndGuiActivity(void) {
  L_TIMER_Stop(s_pCursorTimer);
  L_SEMA_SetPending(SEMA_TIMER_CHART3D_CURSOR);
  T_CHART_3D_vSetGuiActivity(FALSE);
  L_TASK_SetPriority(CHART3DTASK, s_TaskPriority);
  s_CurrentPriority = s_TaskPriority;
}

// The pass's view record from the boat, cursor and settings; FALSE when
// 3D does not apply (the pass idles).
// Why the last look found no view to draw (for the log).
const char* s_pcNoView = "";
bool bNoView(const char* pcWhy) {
  s_pcNoView = pcWhy;
  return false;
}

bool bPrepareView(NAV_VIEW_INFO* pNVI) {
  BOOLEAN b3D = FALSE;
  if (T_CHART_3D_u32NumDatasets() == 0) return bNoView("no dataset");
  if (!bBool("SP3E", &b3D) || !b3D) return bNoView("3D off");
  if (!T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW)) return bNoView("not the bird's-eye view");
  S32 lat = 0, lon = 0;
  float hdg = 0;
  if (!bS32("ILAT", &lat) || !bS32("ILON", &lon) || !bFloat("IHDG", &hdg)) return bNoView("no position or heading");
  pNVI->ptBoatMM = {lon, lat};
  pNVI->fBoatHeading = hdg;
  if (bFloat("IHDC", &hdg)) pNVI->fBoatHeading = hdg;
  BOOLEAN bActive = FALSE;
  S32 clat = 0, clon = 0;
  float chdg = 0;
  if (T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) && bBool("ICAC", &bActive) && bActive &&
      bS32("ICLT", &clat) && bS32("ICLN", &clon) && bFloat("ICHD", &chdg)) {
    pNVI->bCursorActive = TRUE;
    pNVI->ptCenterMM = {clon, clat};
    pNVI->fHeading = chdg;
  } else {
    pNVI->bCursorActive = FALSE;
    pNVI->ptCenterMM = pNVI->ptBoatMM;
    pNVI->fHeading = pNVI->fBoatHeading;
  }
  S32 north = 0, east = 0;
  if (bS32("SCOT", &north) && bS32("SCON", &east)) {
    pNVI->ptOffsetCenterMM.x = nWrapEasting3D((S64)pNVI->ptCenterMM.x + east);
    pNVI->ptOffsetCenterMM.y = (S32)std::clamp<S64>((S64)pNVI->ptCenterMM.y + north, -T_CHART_3D_MAX_NORTHING,
                                                    T_CHART_3D_MAX_NORTHING);
  } else {
    pNVI->ptOffsetCenterMM = pNVI->ptCenterMM;
  }
  CHART_3D_DIR_ENTRY* pChart = T_CHART_3D_pGetCurrentChart(pNVI);
  if (pChart == nullptr) return bNoView("no chart at the place");
  S32 scale = 0;
  if (!bS32("SNBS", &scale) || scale < 16 || scale > 21) return bNoView("scale outside 16 to 21");
  pNVI->nChartScale = scale;
  U32 vt = 1;
  if (!bU32("SPVT", &vt) || vt < 1 || vt > 10) vt = 1;
  pNVI->u32VerticalExaggeration = vt;
  const LAYER_ID eView = U_VIEW_eCurrentView();
  S32 clipLeft = 0, clipRight = 799;
  pNVI->nWindowWidth = 800;
  pNVI->nWindowHeight = 600;
  if (eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY) {
    S32 pct = 50;
    if (!bS32("SZCB", &pct)) pct = 50;
    pNVI->nWindowWidth = T_VIEW_s32SplitViewLeftWidth(800, pct);
    clipLeft = T_VIEW_s32SplitViewClipLeft(800, pct, SPLIT_LEFT_WINDOW);
    clipRight = T_VIEW_s32SplitViewClipRight(800, pct, SPLIT_LEFT_WINDOW);
  }
  T_CHART_vCalculateHighwayParameters(pNVI, clipLeft, clipRight, eView);
  gr_ResetRotationContext(&pNVI->RotContext);
  gr_SetRotationAngle(&pNVI->RotContext, pNVI->fHeading);
  pNVI->ptDataOrigin = pChart->ptOrigin;
  return true;
}

}  // namespace

void T_CHART_3D_vHandleNewData(FOURCHARID id) {
  if (id == FCID("SCSL") || id == FCID("CSD0") || id == FCID("CSD1")) {
    s_bRenderInProgress = false;
    s_bActiveBufferValid = false;
    T_CHART_3D_vScan3dCharts();
  } else if (id == FCID("SZI2") || id == FCID("SZCB") || id == FCID("CVEW")) {
    s_bRenderInProgress = false;
    s_bActiveBufferValid = false;
    T_CHART_3D_vInvalidateActive();
  } else if (id == FCID("SNBS") || id == FCID("ICLT") || id == FCID("ICLN") || id == FCID("ICHD")) {
    if (!T_NAV_bIsMyBirdsEyeCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
    s_bRenderInProgress = false;
    if (id == FCID("SNBS")) T_CHART_3D_vSetReload();
    if (T_CHART_3D_bGuiActivity()) {
      L_TIMER_Start(s_pCursorTimer, CURSOR_TICKS, 0, SEMA_TIMER_CHART3D_CURSOR);
      return;
    }
    L_TIMER_Start(s_pCursorTimer, CURSOR_TICKS, 0, SEMA_TIMER_CHART3D_CURSOR);
    T_CHART_3D_vSetGuiActivity(TRUE);
    L_TASK_SetPriority(CHART3DTASK, (PRIORITY)(s_TaskPriority - 2));
    s_CurrentPriority = (PRIORITY)(s_TaskPriority - 2);
  } else if (id == FCID("SP3O")) {
    s_bRenderInProgress = false;
    T_CHART_3D_vKickLastTiles();
  } else if (id == FCID("SPVT")) {
    s_bRenderInProgress = false;
    T_CHART_3D_vSetReload();
  }
}

void T_CHART_3D_vDrainMailbox(void) {
  while (RTXCMSG* pMail = L_MBOX_Receive(M_CHART3D)) {
    const GENERIC_MESSAGE* pMsg = reinterpret_cast<const GENERIC_MESSAGE*>(pMail);
    switch (pMsg->Cmd) {
      case CMD_ID_NEW_DATA:
        T_CHART_3D_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMail)->FourCharId);
        break;
      case CMD_ID_SHUTDOWN:
        ShutDownDamLib();
        {
          L_MUTEX_Hold hold(RES_IIT);
          iitShutdown();
        }
        s_bRenderInProgress = false;
        s_bShutdown = true;
        break;
      case CMD_ID_RUN_SYSTEM:
        T_CHART_3D_vSetup3dCharts();
        H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_CHART3D, TRUE, FALSE, FALSE);
        H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_CHART3D, TRUE, FALSE, FALSE);
        break;
      case CMD_ID_FREEZE_3D_LAYER:
        s_bFreezeLayer = reinterpret_cast<const MSG_FREEZE_3D_LAYER*>(pMail)->bFreeze != FALSE;
        break;
      default:
        break;
    }
    H_MEMORY_vDumpMail(pMail);
  }
}

void T_CHART_3D_vStart(void) {
  const ERC prio = L_TASK_GetPriority(CHART3DTASK);
  if (prio > 0) s_TaskPriority = (PRIORITY)prio;
  s_CurrentPriority = s_TaskPriority;
  if (H_DATABASE_bUpdateEverythingU32(FCID("TC3D"), M_CHART3D, 2, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error("./Working/SOURCE/t_chart_3d", 538, "Somebody else registered the Chart 3D Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (const char* id : SUBSCRIBED) H_DATABASE_bRegisterForDataWithConditions(fcid3D(id), M_CHART3D, TRUE, FALSE, FALSE);
  if (s_pNewRenderTimer == nullptr) s_pNewRenderTimer = L_TIMER_Allocate();
  if (s_pCursorTimer == nullptr) s_pCursorTimer = L_TIMER_Allocate();
  T_CHART_3D_vInitView(s_FrontBuffer, s_BackBuffer);
  T_VIEW_vSetCaptureFreezeHook(T_CHART_3D_vToggleDisplayUpdateFreeze);
  T_CHART_3D_pTopView()->bSummitRender = TRUE;
  if (!InitDamLib(sizeof s_u8DamLibBuffer, s_u8DamLibBuffer, 4096, 4096, s_u8BlockCache))
    log_me("3D chart: terrain library did not start");
  tsDisplay* m = T_CHART_3D_pDisplay();
  m->RenderMode = 1;
  tsDisplay_SetVertexBuffers(m, s_TransformVertices, s_ScreenVertices, 6);
  tsDisplay_MatrixMode(m, 1);
  tsDisplay_LoadIdentity(m);
  tsDisplay_Perspective(m, T_CHART_3D_FOV, 1.3333334f, T_CHART_3D_NEAR, T_CHART_3D_FAR);
  tsDisplay_MatrixMode(m, 0);
  tsDisplay_LoadIdentity(m);
  T_CHART_3D_vBuildColorMap();
}

BOOLEAN T_CHART_3D_bPass(void) {
  NAV_VIEW_INFO* pNVI = T_CHART_3D_pTopView();
  tsDisplay* m = T_CHART_3D_pDisplay();
  m->UpdateOpenGlMatrix = FALSE;
  bool ok = s_bShutdown ? bNoView("stopping") : bPrepareView(pNVI);
  if (ok) {
    m->UpdateOpenGlMatrix = TRUE;
    T_CHART_3D_vUpdate3DView(pNVI);
    T_CHART_3D_vUpdateDamView(pNVI);
    m->UpdateOpenGlMatrix = FALSE;
    ok = pNVI->nNumTiles >= 1 || bNoView("no tile around the place");
  }
  if (!ok) {
    // Said once each time the reason changes, not every pass.
    static const char* s_pcSaid = nullptr;
    if (s_b3DDataAvailable || s_pcNoView != s_pcSaid) log_me("3D chart: no terrain for the view (%s)", s_pcNoView);
    s_pcSaid = s_pcNoView;
    s_b3DDataAvailable = false;
    L_SEMA_WaitTicks(SEMA_MBOX_CHART3D, RENDER_TICKS);
    T_CHART_3D_vDrainMailbox();
    L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
    return FALSE;
  }
  if (!s_b3DDataAvailable)
    log_me("3D chart: terrain at scale %d, %d tiles around tile %d", (int)pNVI->nChartScale, (int)pNVI->nNumTiles,
           (int)pNVI->nCenterTile);
  BeginNewRefinement();
  s_bRenderInProgress = true;
  L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
  L_TIMER_Start(s_pNewRenderTimer, RENDER_TICKS, 0, SEMA_TIMER_CHART3D_RENDER);
  s_b3DDataAvailable = true;
  while (s_bRenderInProgress) {
    bool bRendered = false;
    if (!s_bFreezeLayer) {
      T_CHART_3D_vRenderFrame(T_CHART_3D_pTopView());
      s_bActiveBufferValid = true;
      ++s_u32Frames;
      bRendered = true;
    }
    // A complete frame, frozen layer or moving cursor: the rest of the
    // second waits for mail or a timer rather than drawing the same frame.
    const bool bWait = !bRendered || T_CHART_3D_bGuiActivity() || T_CHART_3D_bFrameComplete();
    if (bWait) {
      const ERC rc = L_SEMA_WaitMultiple(s_WaitList);
      if (rc == SEMA_TIMER_CHART3D_RENDER) {
        s_bRenderInProgress = false;
      } else if (rc == SEMA_TIMER_CHART3D_CURSOR) {
        vEndGuiActivity();
      } else if (rc == SEMA_MBOX_CHART3D) {
        T_CHART_3D_vDrainMailbox();
      }
      if (L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART3D) == -lsSEMA_DONE) {
        L_SEMA_SetPending(SEMA_MBOX_CHART3D);
        T_CHART_3D_vDrainMailbox();
      }
    } else {
      if (L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART3D) == -lsSEMA_DONE) {
        L_SEMA_SetPending(SEMA_MBOX_CHART3D);
        T_CHART_3D_vDrainMailbox();
      }
      if (L_SEMA_GetWaitingTaskID(SEMA_TIMER_CHART3D_RENDER) == -lsSEMA_DONE) {
        L_SEMA_SetPending(SEMA_TIMER_CHART3D_RENDER);
        s_bRenderInProgress = false;
      }
    }
    if (L_SEMA_GetWaitingTaskID(SEMA_TIMER_CHART3D_CURSOR) == -lsSEMA_DONE) vEndGuiActivity();
  }
  L_TIMER_Stop(s_pNewRenderTimer);
  return TRUE;
}

void T_CHART_3D_vMain(void) {
  T_CHART_3D_vStart();
  for (;;) T_CHART_3D_bPass();
}

void T_CHART_3D_vInitImageToolkit(void) {
  // The toolkit's buffers are shared with the photo overlays under its lock.
  static U8 s_aLoadBuffer[IIT_LOAD_BUFFER_BYTES];
  // The three tile caches: their tile records, then 2 bytes a pixel.
  static U8 s_aCache256[IIT_CACHE_BYTES(256, 64)];
  static U8 s_aCache128[IIT_CACHE_BYTES(128, 128)];
  static U8 s_aCache64[IIT_CACHE_BYTES(64, 256)];
  static U8* const s_apCaches[IIT_CACHE_COUNT] = {s_aCache256, s_aCache128, s_aCache64};
  L_MUTEX_Hold hold(RES_IIT);
  const S32 r = iitInitToolkit(s_aLoadBuffer, sizeof s_aLoadBuffer, IIT_CACHE_COUNT, IIT_CACHE_TILE_SIZES,
                               IIT_CACHE_TILE_COUNTS, s_apCaches);
  if (r != 0) log_me("3d chart: image toolkit set-up failed (%d)", (int)r);
  s_bImageToolkitReady = true;
}

void T_CHART_3D_vShutdownImageToolkit(void) {
  L_MUTEX_Hold hold(RES_IIT);
  iitShutdown();
  s_bImageToolkitReady = false;
}

BOOLEAN T_CHART_3D_bImageToolkitReady(void) { return s_bImageToolkitReady.load() ? TRUE : FALSE; }

void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze) {
  // Without the task nobody would answer: nothing to freeze.
  if (!L_TASK_bIsRunning(CHART3DTASK) || s_bShutdown) return;
  auto* pMsg = static_cast<MSG_FREEZE_3D_LAYER*>(H_MEMORY_pvMalloc(sizeof(MSG_FREEZE_3D_LAYER)));
  if (pMsg == nullptr) return;
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->Header.Cmd = CMD_ID_FREEZE_3D_LAYER;
  pMsg->bFreeze = bFreeze;
  // The view task must not hang on a busy 3D task: after a generous wait
  // the request is left to the task (it is small; the task answers it
  // later and nobody frees it, rather than free it under the task).
  if (L_MBOX_SendWaitTicks(M_CHART3D, pMsg, 3, SEMA_3D_FREEZE, FREEZE_WAIT_TICKS) == lsSUCCESS)
    H_MEMORY_vFree(pMsg);
  else
    log_me("3D chart: freeze request %d not answered in time", (int)bFreeze);
}

void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWS) {
  if (pBitmap == nullptr || pWS == nullptr) return;
  const WINDOW_LOCATION w = pWS->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  T_CHART_vSetSummitHighwayViewCustomColor(6);
  const POINT a = {w.s32ClipLeft, w.s32ClipBottom};
  const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[T_CHART_HIGHWAY_CUSTOM_ENTRY], &a,
                    (U32)(w.s32ClipRight - w.s32ClipLeft + 1), (U32)height);
  NAV_VIEW_INFO nvi{};
  if (!bS32("SNBS", &nvi.nChartScale)) return;
  T_CHART_vCalculateHighwayParameters(&nvi, w.s32ClipLeft, w.s32ClipRight, pWS->currentLayer);
  S32 lang = 0;
  if (!bS32("SLNG", &lang) || lang < 0 || lang >= NUM_LANGUAGES) lang = 0;
  const char* text = Loading_Charts[lang];
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  const S32 tw = (S32)G_STRING_u32GetWidth(pFont, text);
  POINT t = {nvi.CenterOffset.x - (tw + 1) / 2, w.s32ClipBottom + (height + 1 - (S32)G_FONTS_u32GetHeight(pFont)) / 2};
  T_CHART_vSetSummitHighwayViewCustomColor(7);
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[T_CHART_HIGHWAY_CUSTOM_ENTRY], &t, pFont, text);
}

void T_CHART_3D_vDrawSummit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWS) {
  if (pBitmap == nullptr || pWS == nullptr) return;
  if (!s_b3DDataAvailable) {
    T_CHART_vDrawHighwayView(pBitmap, pWS);
    vWriteShown(FALSE);
    return;
  }
  const WINDOW_LOCATION w = pWS->drawWindow;
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  if (!s_bActiveBufferValid || width <= 0) {
    T_CHART_3D_vChartLoading(pBitmap, pWS);
  } else {
    BITMAP copy = T_CHART_WindowTarget(pBitmap, w);
    bool bShown = false;
    {
      L_MUTEX_Hold hold(RES_CHART3D);
      NAV_VIEW_INFO active;
      const U16* pFront = nullptr;
      if (T_CHART_3D_bActiveFrame(&active, &pFront) && active.nWindowWidth == width && pFront != nullptr) {
        // The frame is 800 pixels a row; the window's rows are the bitmap's.
        const S32 stride = (S32)pBitmap->__u32PixelWidthOfBuffer;
        const S32 rows = std::min<S32>(600, (S32)pBitmap->pixels_high_full_screen);
        const S32 cols = std::min<S32>(width, stride - w.s32ClipLeft);
        U16* pDst = reinterpret_cast<U16*>(pBitmap->pBuffer);
        for (S32 r = 0; r < rows && cols > 0; ++r)
          memcpy(pDst + (size_t)r * stride + w.s32ClipLeft, pFront + (size_t)r * 800, (size_t)cols * 2);
        bShown = true;
      }
    }
    if (!bShown) T_CHART_3D_vChartLoading(&copy, pWS);
  }
  vWriteShown(TRUE);
}

U32 T_CHART_3D_u32FramesRendered(void) { return s_u32Frames; }
BOOLEAN T_CHART_3D_b3DDataAvailable(void) { return s_b3DDataAvailable ? TRUE : FALSE; }
BOOLEAN T_CHART_3D_bFrozen(void) { return s_bFreezeLayer ? TRUE : FALSE; }
PRIORITY T_CHART_3D_TaskPriority(void) { return s_TaskPriority; }
PRIORITY T_CHART_3D_CurrentPriority(void) { return s_CurrentPriority; }
