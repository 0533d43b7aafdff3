// CHARTTASK, least form until the chart task is built: at its start it
// opens the first vector chart of the card in slot 0 and draws that chart's
// first map once, at its best level, into chart image 0 and counts the
// charts as loaded; then it takes and disposes of every message, and at the
// end of every wake-up drops the cached images when a re-render asked it to. With PELVAR_CHART_DUMP=1 it writes every chart
// image drawn anew to chart<n>.png in the base directory, at most every 2 s.
// The chart panes the navigation task registers are drawn as plain water
// until the chart views are built, at the scale of the zoom index with no
// chart ("ICPM", which the chart cursor steps by).
#include "chart/t_chart.h"

#include <dirent.h>
#include <setjmp.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "chart/t_chart_image.h"
#include "chart/t_chart_render.h"
#include "chart/u_chart_cache.h"
#include "graphics/g_png.h"
#include "kernel/l_log.h"
#include "platform/dd_board.h"

#include "graphics/g_box.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

constexpr S32 CHART_DUMP_MS = 2000;
constexpr char CARD_CHARTS[] = "/mnt/mmc0/MAROVIA/CHARTS/";

BOOLEAN bChartDump(void) {
  static const BOOLEAN b = [] {
    const char* env = getenv("PELVAR_CHART_DUMP");
    return (env && env[0] == '1') ? TRUE : FALSE;
  }();
  return b;
}

// The first vector chart file of slot 0 by name ("" when the folder is
// missing or holds none).
std::string sFirstVectorChart(void) {
  std::string best;
  DIR* d = opendir(DD_BOARD_sPath(CARD_CHARTS).c_str());
  if (d == nullptr) return best;
  while (const dirent* e = readdir(d)) {
    const char* dot = strrchr(e->d_name, '.');
    if (dot == nullptr || (strcasecmp(dot, ".NV2") != 0 && strcasecmp(dot, ".NV3") != 0)) continue;
    if (best.empty() || strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  closedir(d);
  return best;
}

// Reads the chart's map headers; behind the task's recovery point, so
// nothing here has a destructor.
constexpr SINT MAX_MAPS = 16;
MAPHEADER2 s_headers[MAX_MAPS];
MAPHEADER2& s_header = s_headers[0];
ERRORCODE s_eLoad;
SINT s_nMaps;

void vLoadMaps(U32 u32ChartId) {
  MAPDIRECTORY2 dir = {0, MAX_MAPS, s_headers};
  const CHARTCONFIG2 cfg = {(SINT)u32ChartId, TRUE, 2};
  s_eLoad = ch2_LoadMapDirectory(&cfg, &dir, nullptr);
  s_nMaps = dir.iNumOfMaps;
  if (ch2_bOk(s_eLoad) && dir.iNumOfMaps < 1) s_eLoad = ERR_CH2_NO_MAP_DIRECTORY;
}

MAPCONTEXT2 s_map;
ERRORCODE s_eDraw;
void vDraw(CHART_IMAGE* pImage) { s_eDraw = T_CHART_RENDER_eDrawMap(&s_header, pImage->pBitmap->pBuffer, &s_map); }

void vRenderSlot0Once(void) {
  const std::string name = sFirstVectorChart();
  if (name.empty()) {
    log_me("chart: no vector chart on the card in slot 0");
    return;
  }
  const std::string path = std::string(CARD_CHARTS) + name;
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
  if (id == CHART_CACHE_NO_CHART) {
    log_me("chart: %s cannot be opened", name.c_str());
    return;
  }
  log_me("chart: %s opened as chart %u", name.c_str(), (unsigned)id);
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  if (setjmp(*pJump) != 0) {
    log_me("chart: %s could not be read to its end", name.c_str());
    return;
  }
  vLoadMaps(id);
  for (SINT m = 0; m < s_nMaps; m++) {
    const MAPHEADER2& h = s_headers[m];
    log_me("chart: %s map %d: box %d,%d .. %d,%d, max scale %d, ranges %d .. %d", name.c_str(), (int)h.iMapId,
           (int)h.slLeftInMercatorMeters, (int)h.slBottomInMercatorMeters, (int)h.slRightInMercatorMeters,
           (int)h.slTopInMercatorMeters, (int)h.iMaxScale, (int)h.slRangeLower, (int)h.slRangeUpper);
  }
  if (!ch2_bOk(s_eLoad)) {
    log_me("chart: %s is not a usable chart (0x%08x)", name.c_str(), (unsigned)s_eLoad);
    return;
  }
  CHART_IMAGE* pImage = T_CHART_pChartImageAt(0);
  vDraw(pImage);
  if (!ch2_bOk(s_eDraw)) {
    log_me("chart: map 0 of %s not drawn (0x%08x)", name.c_str(), (unsigned)s_eDraw);
    return;
  }
  pImage->MapContext = s_map;
  pImage->nChartScale = s_map.sMapZoom.iScaling;
  pImage->nChartRotation = 0;
  pImage->bRenderComplete = TRUE;
  T_CHART_vImageChanged(pImage);
  log_me("chart: map 0 of %s drawn at level %d into image 0", name.c_str(), (int)s_map.sMapZoom.iScaling);
}

void vDumpChangedImages(void) {
  static U32 au32Written[CHART_IMAGE_COUNT];
  for (S32 n = 0; n < CHART_IMAGE_COUNT; n++) {
    const U32 changes = T_CHART_u32ImageChanges(n);
    if (changes == au32Written[n]) continue;
    au32Written[n] = changes;
    const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/chart" + std::to_string(n) + ".png";
    const CHART_IMAGE* p = T_CHART_pChartImageAt(n);
    const BOOLEAN ok = G_PNG_bWriteBitmap(p->pBitmap, path.c_str());
    log_me("chart dump: image %d at level %d %s chart%d.png", (int)n, (int)p->nChartScale,
           ok ? "written to" : "could not be written to", (int)n);
  }
}

// ---- Task state shared with the chart views ------------------------------------------

CHART_BITMAP_STATE s_stateMain, s_stateLeft;
std::atomic<BOOLEAN> s_bInvalidateChartImages{FALSE};
std::atomic<BOOLEAN> s_bChartsAvailable{FALSE};
// The lake-chart layers of the main view and of the right pane of the
// chart + chart view: path ids (slot digit and folder id), the overlay
// layer (folder index + 1, 0 none) and its alpha. None until the lake
// chart adaptor chooses them.
char sBase_DepthweavePath[8], sOverlay_DepthweavePath[8];
char sBase_DepthweavePathR[8], sOverlay_DepthweavePathR[8];
U32 s_u32OverlayLayeridx = 0, s_u32OverlayLayeridxR = 0;
U8 s_u8DepthweaveUserDataAlpha = 0, s_u8DepthweaveUserDataAlphaR = 0;

// Served at the end of every wake-up of the task.
void vServeImageInvalidation(void) {
  if (!s_bInvalidateChartImages.exchange(FALSE)) return;
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

}  // namespace

void T_CHART_vMain(void) {
  vRenderSlot0Once();
  T_CHART_vSetChartsAvailable(TRUE);
  for (;;) {
    if (bChartDump()) vDumpChangedImages();
    RTXCMSG* msg = L_MBOX_ReceiveWaitTicks(M_CHART, CHART_DUMP_MS);
    if (msg != nullptr) H_MEMORY_vDumpMail(msg);
    vServeImageInvalidation();
  }
}

CHART_BITMAP_STATE* T_CHART_pBitmapState(BOOLEAN bLeftPane) { return bLeftPane ? &s_stateLeft : &s_stateMain; }

BOOLEAN T_CHART_bChartsAreLoaded(void) { return s_bChartsAvailable.load(); }

void T_CHART_vSetChartsAvailable(BOOLEAN bAvailable) { s_bChartsAvailable = bAvailable ? TRUE : FALSE; }

void T_CHART_vImagePathForPane(BOOLEAN bLeftPane, char* pcPath, size_t uSize, U8* pu8Transparency) {
  if (pcPath == nullptr || uSize == 0 || pu8Transparency == nullptr) return;
  pcPath[0] = 0;
  *pu8Transparency = 0;
  if (T_CHART_vGetDepthweaveMask(0) == 0 && T_CHART_vGetDepthweaveMask(1) == 0) return;
  const bool bRight = U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && !bLeftPane;
  const char* pcBase = bRight ? sBase_DepthweavePathR : sBase_DepthweavePath;
  const char* pcOverlay = bRight ? sOverlay_DepthweavePathR : sOverlay_DepthweavePath;
  const U32 u32Overlay = bRight ? s_u32OverlayLayeridxR : s_u32OverlayLayeridx;
  const U8 u8Alpha = bRight ? s_u8DepthweaveUserDataAlphaR : s_u8DepthweaveUserDataAlpha;
  if (u32Overlay != 0 && u8Alpha != 0) {
    snprintf(pcPath, uSize, "%.8s%.8sO", pcBase, pcOverlay);
    *pu8Transparency = u8Alpha;
  } else {
    snprintf(pcPath, uSize, "%.8s", pcBase);
  }
}

// ---- What the navigation task asks ------------------------------------------

namespace {

// Fills the window of the layer being drawn (rows count up from the bottom).
void vFillWindow(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec, COLOR color) {
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const POINT anchor = {w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, color, &anchor, (U32)(w.s32ClipRight - w.s32ClipLeft + 1),
                    (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
}

// The scale of the main chart as drawn, pixels per Mercator metre times
// 2^20: 2^(32 - zoom index) while no chart is drawn. Written when it
// changes (the view task draws many frames at one scale).
void vPublishScale(void) {
  static S32 s_s32Published = 0;
  S32 s32Zoom = 0;
  if (!H_DATABASE_bFetchS32(FCID("SNCS"), &s32Zoom, nullptr, nullptr)) return;
  if (s32Zoom < 8) s32Zoom = 8;
  if (s32Zoom > 25) s32Zoom = 25;
  const S32 s32Scale = (S32)(1u << (32 - s32Zoom));
  if (s32Scale == s_s32Published) return;
  s_s32Published = s32Scale;
  H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), s32Scale, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

}  // namespace

void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  vFillWindow(pBitmap, pWindowSpec, T_CHART_colorWater);
  vPublishScale();
}

void T_CHART_vChartDeclutter(void) {}

void T_CHART_vChartDeclutterHandleZoom(void) {}

U32 T_CHART_vGetDepthweaveMask(U32) { return 0; }

void T_CHART_vCallRegisterChartSelectMenuItem(void) {}

void T_CHART_vReRenderAll(void) {
  s_stateMain.bInvalidateSavedBitmap = TRUE;
  s_stateLeft.bInvalidateSavedBitmap = TRUE;
  s_bInvalidateChartImages = TRUE;
}
