// The 2D chart view.
//
// Runs on the view task. Each frame decides the centre (boat, cursor,
// vessel offset, map offset) and the turn, then fills the window by the
// cheapest means: the saved frame when nothing moved (within half a pixel
// and 4 degrees), an image of the chart task's cache, or a fast outline
// render of its own, which may take several frames (semaphore 106 asks for
// them) while the background renderer is paused (123 signalled, 124
// pending; 124 signalled lets it go on, in every outcome that ends the
// fast render). The saved frame holds the chart, grid, borders and scale
// bar, never the texts and overlays, which are drawn over it each frame.
//
// The pane states are shared with the chart task as plain flags (atomics):
// the task only sets bBitmapUpdateAvailable and bInvalidateSavedBitmap;
// every other static here is the view task's alone.
#include "chart/t_chart_view.h"

#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_layercb.h"
#include "chart/t_chart_orient.h"
#include "chart/t_chart_popup.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_boat.h"
#include "overlay/t_nav_overlay.h"
#include "sonarview/t_n_history.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_info.h"
#include "ui/t_info_layer.h"
#include "ui/u_menu.h"

// Draws one chart window per call of T_CHART_vDrawChartView: database items are gathered into a
// NAV_VIEW_INFO, which then steers the picture, the scale bar, the texts and the overlays. The
// pane's eSavedBitmapState carries the progress from one frame to the next and decides whether a
// frame restores, continues or begins a picture. A newly composed picture goes through a clipped
// copy of the caller's bitmap and is then copied to s_SavedBuffer, with its geometry kept in
// s_NVI; the two have to stay in step, because later frames take position and scale from s_NVI for
// pixels from the buffer. An outline render that spans frames lives in s_FastMapContext, and the
// chart task stays paused until it ends.
const char* const Map_Offset_Active[NUM_LANGUAGES] = UI_TEXT(Map_Offset_Active);
const char* const Loading_Charts[NUM_LANGUAGES] = UI_TEXT(Loading_Charts);
const char* const No_Chart[NUM_LANGUAGES] = UI_TEXT(No_Chart);
const char* const Overzoom[NUM_LANGUAGES] = UI_TEXT(Overzoom);
const char* const No_GPS_Receiver_Connected[NUM_LANGUAGES] = UI_TEXT(No_GPS_Receiver_Connected);
const char* const No_GPS_Position_Fix[NUM_LANGUAGES] = UI_TEXT(No_GPS_Position_Fix);

namespace {

// Packs the first character into the lowest byte, so the string must hold at least four readable
// bytes. The U8 casts keep a character above 127 from spreading its sign bit over the other bytes.
FOURCHARID fcidOf(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

constexpr int BACKGROUND = 100;
constexpr int SCALE_BOX = 128, SCALE_DARK = 104, SCALE_LIGHT = 105, TEXT_COLOUR = 103;

// Pixels are 16 bits wide and two share a word, hence the division by 2.
U32 s_au32Saved[CHART_SAVED_WIDTH * CHART_SAVED_HEIGHT / 2];
// The clip spans the whole buffer, and a window is saved at the same coordinates it has on the
// screen, so left and right panes occupy different parts of it.
BITMAP s_SavedBuffer = {s_au32Saved,
                        CHART_SAVED_WIDTH,
                        CHART_SAVED_HEIGHT,
                        0,
                        CHART_SAVED_HEIGHT - 1,
                        CHART_SAVED_WIDTH - 1,
                        0,
                        CHART_SAVED_WIDTH,
                        CHART_SAVED_HEIGHT,
                        0,
                        CHART_SAVED_HEIGHT - 1,
                        CHART_SAVED_WIDTH - 1,
                        0,
                        CHART_SAVED_WIDTH,
                        CHART_SAVED_HEIGHT};
// Geometry of the last published picture, the reference for the reuse test. Its pBitmap is kept
// null, because the target it pointed to lives on the stack of the frame that drew it.
NAV_VIEW_INFO s_NVI;
// No real window has width -1, so the first frame after start or reset finds a difference and
// drops the saved picture.
S32 s_nLastWidth = -1, s_nLastYOrigin = -1;
LAYER_ID s_eView = (LAYER_ID)-1;
BOOLEAN s_bOverzoom = FALSE, s_bNoChart = FALSE;
// The view task's own note that it holds the renderer paused; it makes repeated pause and resume
// calls harmless.
BOOLEAN s_bChartTaskSleeping = FALSE;
// Kept between frames because an unfinished outline render is continued from it.
MAPCONTEXT2 s_FastMapContext;
GPS_STATE s_eGpsState = GPS_STATE_NONE;
CHART_VIEW_FRAME s_LastFrame;

COLOR col(int n) { return gCOLOR_pcolColorTable[n]; }

// Reports whether the item could be fetched; its validity is not asked for, so a stale value
// counts as present.
bool bS32(const char* id, S32* p) { return H_DATABASE_bFetchS32(fcidOf(id), p, nullptr, nullptr) != FALSE; }
bool bU32(const char* id, U32* p) { return H_DATABASE_bFetchU32(fcidOf(id), p, nullptr, nullptr) != FALSE; }
// An item that cannot be fetched reads as false, the same as one that is switched off.
bool bBool(const char* id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(fcidOf(id), &b, nullptr, nullptr) && b;
}
void vPutS32(const char* id, S32 v) {
  H_DATABASE_bUpdateEverythingS32(fcidOf(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void vPutFloat(const char* id, float v) {
  H_DATABASE_bUpdateEverythingFloat(fcidOf(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// The result indexes text tables of NUM_LANGUAGES entries, so a missing or out-of-range setting
// falls back to 0.
U32 u32Language(void) {
  S32 n = 0;
  if (!bS32("SLNG", &n) || n < 0 || n >= NUM_LANGUAGES) n = 0;
  return (U32)n;
}

}  // namespace

// The window's edges are inclusive, hence the + 1: left 0 and right 511 fill 512 pixels. A window
// with crossed edges is left alone, since its width would wrap to a huge unsigned number.
void T_CHART_vFillWindow(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  if (pBitmap == nullptr || w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const POINT anchor = {w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, col(BACKGROUND), &anchor, (U32)(w.s32ClipRight - w.s32ClipLeft + 1),
                    (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
}

// The copy shares the caller's pixel memory and differs in its clip alone. Both sets of clip
// fields are narrowed, so that drawing code which goes by the full-screen set also stays in the
// window.
BITMAP T_CHART_WindowTarget(const BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  BITMAP target = *pBitmap;
  target.s32ClipLeft = target.s32ClipLeft_full_screen = w.s32ClipLeft;
  target.s32ClipRight = target.s32ClipRight_full_screen = w.s32ClipRight;
  target.s32ClipBottom = target.s32ClipBottom_full_screen = w.s32ClipBottom;
  target.s32ClipTop = target.s32ClipTop_full_screen = w.s32ClipTop;
  return target;
}

// Pixels per 2^20 Mercator metres, halved by each step up in scale: scale 12 gives 1048576, one
// pixel per metre, and scale 14 gives 262144, four metres per pixel. A scale outside 1 to 31 gives
// 1, which keeps the shift count in range.
S32 T_CHART_nPixelsOfScale(S32 nScale) { return nScale >= 1 && nScale <= 31 ? (S32)(1u << (32 - nScale)) : 1; }

// Both items must be readable and at least one non-zero; otherwise the result is FALSE and
// *pOffset is not written. x takes the SCON value and y the SCOT value.
BOOLEAN T_CHART_bMapOffset(POINT* pOffset) {
  S32 scot = 0, scon = 0;
  if (pOffset == nullptr || !bS32("SCOT", &scot) || !bS32("SCON", &scon) || (scot == 0 && scon == 0)) return FALSE;
  *pOffset = {scon, scot};
  return TRUE;
}

// One block copy when whole rows of the same layout are copied.
void T_CHART_vCopyWindow(BITMAP* pDst, const BITMAP* pSrc, S32 left, S32 right, S32 bottom, S32 top) {
  // y counts up from the bottom while memory starts with the top row, so row y lies at height - 1
  // - y. The two bitmaps may differ in height, and each needs its own.
  const S32 hd = pDst->pixels_high_full_screen, hs = pSrc->pixels_high_full_screen;
  // The rectangle is cut to what both bitmaps hold, so neither the reads nor the writes leave
  // their buffers; if nothing remains, nothing is copied.
  left = std::max(left, 0);
  bottom = std::max(bottom, 0);
  right = std::min({right, pDst->pixels_wide_full_screen - 1, pSrc->pixels_wide_full_screen - 1});
  top = std::min({top, hd - 1, hs - 1});
  if (right < left || top < bottom) return;
  U16* d = reinterpret_cast<U16*>(pDst->pBuffer);
  const U16* s = reinterpret_cast<const U16*>(pSrc->pBuffer);
  const U32 sd = pDst->__u32PixelWidthOfBuffer, ss = pSrc->__u32PixelWidthOfBuffer;
  // One copy works only if rows follow each other without a gap in both buffers and a given y
  // falls on the same memory row in each. A narrower window would drag the neighbouring pane's
  // pixels along.
  if (sd == ss && hd == hs && left == 0 && (U32)(right + 1) == sd) {
    // The topmost row comes first in memory: with a height of 480, top = 479 starts at row 0 and
    // top = 399 at row 80.
    const size_t first = (size_t)sd * (size_t)(hd - 1 - top);
    memcpy(d + first, s + first, (size_t)sd * (size_t)(top - bottom + 1) * sizeof(U16));
    return;
  }
  const size_t n = (size_t)(right - left + 1) * sizeof(U16);
  for (S32 y = bottom; y <= top; y++)
    memcpy(d + (size_t)sd * (size_t)(hd - 1 - y) + left, s + (size_t)ss * (size_t)(hs - 1 - y) + left, n);
}

namespace {

// Takes 64-bit sums so that centre plus offset cannot overflow before it is brought back into
// range.
POINT ptWrapped(S64 x, S64 y) { return {T_CHART_nWrapEasting(x), T_CHART_nClampNorthing(y)}; }

// Asks the chart task to wake up. If there is no memory the message is simply dropped; if the send
// fails it is freed here, because no receiver will get it.
void vSendWakeUp(void) {
  auto* pMsg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  if (pMsg == nullptr) return;
  memset(static_cast<void*>(pMsg), 0, sizeof *pMsg);
  pMsg->Cmd = CMD_ID_CHART_WAKE_UP;
  if (L_MBOX_Send(M_CHART, pMsg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(pMsg);
}

// The saved frame back into the window, with its scale and centre pixel.
void vRestore(BITMAP* pTarget, NAV_VIEW_INFO* pNVI, const WINDOW_LOCATION& w) {
  T_CHART_vCopyWindow(pTarget, &s_SavedBuffer, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
  // The overlays drawn later use pNVI, so it must describe the restored pixels and not the scale
  // this frame started with.
  pNVI->nPixelsPerMMM = s_NVI.nPixelsPerMMM;
  pNVI->ptCenterRel = s_NVI.ptCenterRel;
}

// Puts the bar two pixels in from the window's left edge, with its middle at half the window's
// height.
void vScaleBar(NAV_VIEW_INFO* pNVI, const WINDOW_LOCATION& w, S32 nBitmapHeight) {
  T_CHART_vRenderChartScale(pNVI, w.s32ClipLeft + 2, w.s32ClipBottom + nBitmapHeight / 2, std_11x14_font_def_ptr);
}

}  // namespace

BITMAP* T_CHART_pSavedBuffer(void) { return &s_SavedBuffer; }

// With a lake chart open, whether the background has a map to draw the
// lake library's picture over at the place (any of the loaded charts', at
// the lake overzoom): where none covers it no image ever comes, and the view
// shows the grid and "No Chart" as it does without a lake chart.
static bool bLakeHasAMap(S32 nChartScale, const POINT& centre) {
  // With no chart loaded there is nothing to read, so the shared jump buffer is left untouched.
  if (T_CHART_nNumCharts() <= 0) return false;
  S32 s32Select = CHART_SELECT_AUTO;
  bS32("SCSL", &s32Select);
  // The jump buffer is shared, and arming it here overwrites a recovery point that a caller may
  // have set. It is therefore copied aside first and put back below on both paths; left armed, it
  // would point into a frame that has already returned.
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  memcpy(saved, *pJump, sizeof saved);
  // (Set between setjmp and a read error's jump back.)
  volatile BOOLEAN bFound = FALSE;
  // A failed chart read comes back here with a non-zero value, skips the block and leaves bFound
  // FALSE, so it counts as no map.
  if (setjmp(*pJump) == 0) {
    CHART_MAP_PICK pick;
    bFound = T_CHART_bPickMap(CHART_FILETYPE_NV2, nChartScale, &centre, 24, s32Select, TRUE, &pick, FALSE);
  }
  memcpy(*pJump, saved, sizeof saved);
  return bFound != FALSE;
}

// Picks the map and view for a centre and scale, and turns a chart read failure into CHART_NO_MAP
// instead of letting the jump leave this function. The outputs may be half written after such a
// failure, so callers should use them only on ERR_SUCCESS.
ERRORCODE T_CHART_eChooseViewGuarded(S32 nChartScale, POINT* pptCenterMM, MAPCONTEXT2* pMapContext,
                                     POINT* pptCenterRel, BOOLEAN bBeyondTopLevel) {
  // No chart file: nothing to read, and no recovery point needed.
  if (T_CHART_nNumCharts() <= 0) return CHART_NO_MAP;
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  memcpy(saved, *pJump, sizeof saved);
  // This value is what a failed read returns: e is assigned only once T_CHART_eChooseView comes
  // back, so a jump out of it finds e unchanged.
  ERRORCODE e = CHART_NO_MAP;
  if (setjmp(*pJump) == 0)
    e = T_CHART_eChooseView(CHART_FILETYPE_NV2, nChartScale, pptCenterMM, pMapContext, pptCenterRel, 6, nullptr,
                            nullptr, bBeyondTopLevel);
  // Gives the caller's recovery point back, after success and failure alike.
  memcpy(*pJump, saved, sizeof saved);
  return e;
}

// Pauses the background renderer once, however often it is called. The awake semaphore is made
// pending before the sleep request is signalled; the other way round, the chart task could act on
// the request while the old awake signal still stood and run straight on.
void T_CHART_vPauseRenderer(void) {
  if (s_bChartTaskSleeping) return;
  s_bChartTaskSleeping = TRUE;
  L_SEMA_SetPending(SEMA_CHART_AWAKE);
  L_SEMA_Signal(SEMA_CHART_SLEEP);
}

// Lets the renderer go on if this task paused it, and otherwise does nothing, so each path that
// ends a fast render may call it without checking.
void T_CHART_vResumeRenderer(void) {
  if (!s_bChartTaskSleeping) return;
  s_bChartTaskSleeping = FALSE;
  L_SEMA_Signal(SEMA_CHART_AWAKE);
}

GPS_STATE T_CHART_eGpsState(void) { return s_eGpsState; }

// FALSE means that one of the items could not be fetched, and then the outputs are not written.
// Items that are present but invalid, or a fix of 0, still give TRUE with the stored position, so
// the chart stays on the screen while the GPS message is shown. The GPS state is worked out
// separately from the result for that reason.
BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading) {
  U32 u32Fix = 0;
  BOOLEAN bFixValid = FALSE, bLatValid = FALSE, bLonValid = FALSE, bHdgValid = FALSE;
  S32 lat = 0, lon = 0;
  float fHdg = 0;
  GPS_STATE eNew;
  BOOLEAN bResult = TRUE;
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &u32Fix, &bFixValid, nullptr)) {
    eNew = GPS_STATE_NO_RECEIVER;
    bResult = FALSE;
  } else if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLatValid, nullptr) ||
             !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLonValid, nullptr) ||
             !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHdg, &bHdgValid, nullptr)) {
    eNew = GPS_STATE_NO_FIX;
    bResult = FALSE;
  } else if (!bFixValid) {
    eNew = GPS_STATE_NO_RECEIVER;
  } else if (u32Fix == 0 || !bLatValid || !bLonValid || !bHdgValid) {
    eNew = GPS_STATE_NO_FIX;
  } else {
    eNew = GPS_STATE_FIX;
  }
  // The message is set or cleared on a change of state, not on each frame. The state starts as
  // GPS_STATE_NONE, which no branch above yields, so the first call reports whatever it finds.
  if (eNew != s_eGpsState) {
    s_eGpsState = eNew;
    if (eNew == GPS_STATE_NO_RECEIVER) {
      log_me("chart view: no GPS receiver");
      T_NAV_vSetNavUIError(No_GPS_Receiver_Connected);
    } else if (eNew == GPS_STATE_NO_FIX) {
      log_me("chart view: no GPS position fix");
      T_NAV_vSetNavUIError(No_GPS_Position_Fix);
    } else {
      log_me("chart view: GPS position fix");
      T_NAV_vClearNavUIError();
    }
  }
  if (bResult) {
    if (pnBoatLat != nullptr) *pnBoatLat = lat;
    if (pnBoatLon != nullptr) *pnBoatLon = lon;
    if (pfBoatHeading != nullptr) *pfBoatHeading = fHdg;
  }
  return bResult;
}

// Begins an outline render and returns the saved-picture state that follows from it. eState must
// be one of the two in-progress states on entry, as it decides which complete state is returned;
// an unfinished render returns it unchanged. Missing charts, or no map for the place, end in
// SBS_COMPLETE with the grid alone, so that the frame can be saved and reused like a finished one.
S32 T_CHART_nStartFastRender(MAPCONTEXT2* pCtx, NAV_VIEW_INFO* pNVI, S32 nScale, S32 eState, BOOLEAN* pbNoChart,
                             BOOLEAN* pbOverzoom, void (*pfnDone)(void)) {
  if (pCtx == nullptr || pNVI == nullptr || pbNoChart == nullptr || pbOverzoom == nullptr) return SBS_COMPLETE;
  // Runs before the renderer is paused, so this exit has nothing to resume. Scales below 8 get the
  // grid without a search for a map.
  if (!T_CHART_bChartsAreLoaded() || nScale < 8) {
    pNVI->nPixelsPerMMM = T_CHART_nPixelsOfScale(nScale);
    T_CHART_vRenderLatLonLines(pNVI, FALSE);
    *pbOverzoom = FALSE;
    *pbNoChart = TRUE;
    return SBS_COMPLETE;
  }
  // From here on, an exit that ends the render must resume the renderer. The unfinished case keeps
  // it paused for the following frames.
  T_CHART_vPauseRenderer();
  T_CHART_vInitializeMapContext(pCtx, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  // A copy, because the choice takes its centre by a writable pointer and the view's own centre
  // must stay as it was.
  POINT ptWanted = pNVI->ptOffsetCenterMM;
  const ERRORCODE e = T_CHART_eChooseViewGuarded(nScale, &ptWanted, pCtx, &pNVI->ptCenterRel);
  const MAPVIEW2& v = pCtx->sMapView;
  // A view of no height is treated like a failed choice: the scale comes from the chart scale, and
  // the grid and borders stand in for the map.
  if (e != ERR_SUCCESS || v.sPointRightTop.y == v.sPointLeftBottom.y) {
    pNVI->nPixelsPerMMM = T_CHART_nPixelsOfScale(nScale);
    T_CHART_vRenderLatLonLines(pNVI, FALSE);
    T_CHART_vRenderMapBorders(pNVI);
    *pbOverzoom = FALSE;
    *pbNoChart = TRUE;
    T_CHART_vResumeRenderer();
    return SBS_COMPLETE;
  }
  const MAPHEADER2& hd = pCtx->sMapHeader;
  // Widened to 64 bits before the subtraction, as the two edges may lie far apart on opposite
  // sides of zero.
  const S64 h = (S64)hd.slTopInMercatorMeters - hd.slBottomInMercatorMeters;
  // Rows of the map per 2^20 Mercator metres, with half the divisor added to round. 1024 rows over
  // 4096 metres give 262144, a quarter of a pixel per metre. A map without height gives 1 and
  // avoids the division by zero.
  S64 ppm = h > 0 ? (((S64)hd.slResolutionY << 20) + h / 2) / h : 1;
  const S32 sh = pCtx->sMapZoom.iScaling;
  // Each positive zoom step halves the scale: 262144 with iScaling 2 becomes 65536. The count is
  // capped at 62 because shifting a 64-bit value by 64 or more is undefined.
  ppm = sh >= 0 ? ppm >> std::min(sh, 62) : ppm;
  pNVI->nPixelsPerMMM = (S32)std::clamp<S64>(ppm, 1, INT32_MAX);
  // The grid goes in before the outlines, so the map's lines end up on top of it.
  if (bBool("SCLG")) T_CHART_vRenderLatLonLines(pNVI, TRUE);
  // FALSE starts a new render; the view continues it in later frames with TRUE. The borders wait
  // for the end so that they lie over the finished outlines.
  if (T_CHART_eRenderFastMap(pCtx, pNVI, FALSE) == ERR_SUCCESS) {
    T_CHART_vRenderMapBorders(pNVI);
    T_CHART_vResumeRenderer();
    if (pfnDone != nullptr) pfnDone();
    eState = eState == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE : SBS_PARTIAL_PLUS_FAST_COMPLETE;
  } else {
    // Not finished: this asks for another frame, which will carry on from the same map context.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  *pbNoChart = FALSE;
  *pbOverzoom = pCtx->sChartView.iScaling < 0 ? TRUE : FALSE;
  return eState;
}

void T_CHART_vGetScaleBar(S32 nChartScale, CHART_SCALE_BAR* pBar) {
  if (pBar == nullptr) return;
  // The overlays' table of the user's distance unit, so that the bar and
  // the rings around waypoints step alike.
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(nChartScale);
  pBar->nMeters = (S32)pRow->nMeters;
  // Cut to the size of acText if the number is too long, and still terminated.
  snprintf(pBar->acText, sizeof pBar->acText, "%s", pRow->sNumber);
  pBar->pUnit = pRow->sUnits;
}

// Length of the bar in pixels, 0 for a distance or scale that is not positive. With k = 1024, 1000
// metres at 262144 come to 250 pixels. The centre's northing matters because k stretches ground
// metres into Mercator metres.
S32 T_CHART_nScaleBarPixels(S32 nMeters, S32 nPixelsPerMMM, S32 nCenterYMM) {
  if (nMeters <= 0 || nPixelsPerMMM <= 0) return 0;
  // Ground metres x k / 1024 are Mercator metres, and those x pixels / 2^20
  // are pixels: one product and one rounding (below 2^64: 500 km, k at most
  // 12,325, pixels below 2^31).
  const U64 k = U_NAV_u16ScalingMMPerKm(nCenterYMM);
  // The shift by 30 joins the division by 1024 (10 bits) with the one by 2^20; the added 2^29 is
  // half of that divisor and rounds to the nearest pixel.
  const U64 p = ((U64)nMeters * k * (U64)nPixelsPerMMM + ((U64)1 << 29)) >> 30;
  return (S32)std::min<U64>(p, INT32_MAX);
}

// nXPosition is the bar's dark column and nYPosition the middle of its height. Nothing is drawn
// while IPCG is set.
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition, const FONT_DEF* pFont) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pFont == nullptr || bBool("IPCG")) return;
  CHART_SCALE_BAR row;
  T_CHART_vGetScaleBar(pNVI->nChartScale, &row);
  const U8 alpha = T_INFO_u8ConvertAlphaVector(0x8C8C56);
  // The bar's column spans the distance: its two rows of colour run over
  // exactly L pixels, the light mark of each end on the column's end row
  // and the dark one just outside it, so that the marks' middles (between
  // their dark and light rows) lie L pixels apart.
  // A bar the window cannot hold whole is left out rather than cut short
  // under its distance (only far north or south, where a step's round
  // length spans more of the Mercator plane).
  const S32 L = T_CHART_nScaleBarPixels(row.nMeters, pNVI->nPixelsPerMMM, pNVI->ptCenterMM.y);
  // The shaded box is L + 4 rows high, so that is the height compared with the clip.
  if (L < 2 || L + 4 > pNVI->pBitmap->s32ClipTop - pNVI->pBitmap->s32ClipBottom + 1) return;
  // One extra row at each end for the dark marks. For L = 100, h is 102: the column runs from y0 +
  // 1 to y0 + 100, the dark marks lie on y0 and y0 + 101, and the box covers y0 - 1 to y0 + 102.
  const S32 h = L + 2;
  const S32 y0 = nYPosition - h / 2;
  const S32 x = nXPosition;
  BITMAP* b = pNVI->pBitmap;
  // The column's box and the two end boxes meet without overlapping; an overlap would blend the
  // shade twice and show as a darker patch.
  POINT a = {x - 1, y0 - 1};
  G_BOX_vDrawFilledAlpha(b, col(SCALE_BOX), &a, 4, (U32)(h + 2), alpha);
  a = {x + 3, y0 - 1};
  G_BOX_vDrawFilledAlpha(b, col(SCALE_BOX), &a, 4, 4, alpha);
  a = {x + 3, y0 + h - 3};
  G_BOX_vDrawFilledAlpha(b, col(SCALE_BOX), &a, 4, 4, alpha);
  const auto line = [&](int c, S32 x1, S32 y1, S32 x2, S32 y2) {
    const POINT p1 = {x1, y1}, p2 = {x2, y2};
    G_LINE_vDraw(b, col(c), &p1, &p2);
  };
  line(SCALE_DARK, x, y0 + 1, x, y0 + h - 2);
  line(SCALE_LIGHT, x + 1, y0 + 1, x + 1, y0 + h - 2);
  line(SCALE_DARK, x + 1, y0, x + 5, y0);
  line(SCALE_LIGHT, x + 1, y0 + 1, x + 5, y0 + 1);
  line(SCALE_LIGHT, x + 1, y0 + h - 2, x + 5, y0 + h - 2);
  line(SCALE_DARK, x + 1, y0 + h - 1, x + 5, y0 + h - 1);
  char text[20];
  snprintf(text, sizeof text, "%s %s", row.acText, row.pUnit[u32Language()]);
  const S32 hc = (S32)G_FONTS_u32GetCoreHeight(pFont);
  const U32 tw = G_STRING_u32GetWidth(pFont, text);
  a = {x + 2, nYPosition - hc / 2 - 1};
  G_BOX_vDrawFilledAlpha(b, col(SCALE_BOX), &a, tw, (U32)(hc + 2), alpha);
  POINT t = {x + 3, nYPosition - hc / 2};
  G_STRING_vPut(b, col(SCALE_DARK), &t, pFont, text);
}

// Stacks up to three texts downwards from the window's upper right corner, each on its own filled
// box. Null texts take no line, so the ones after them move up.
void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    LANG_TEXT pString1, LANG_TEXT pString2, LANG_TEXT pString3) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  if (pString1 == nullptr && pString2 == nullptr && pString3 == nullptr) return;
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  const S32 L = (S32)G_FONTS_u32GetHeight(pFont) - (S32)G_FONTS_u32GetAscenderHeight(pFont);
  // A window short of the bitmap's top (the manager's preview) keeps its
  // texts inside it.
  S32 top = std::min<S32>(pBitmap->pixels_high, psWindowSpec->drawWindow.s32ClipTop + 1);
  const LAYER_ID eView = psWindowSpec->currentLayer;
  const SPLIT_WINDOW_TYPE eSplit = psWindowSpec->drawWindowType;
  // With the cursor active in this window the texts start 49 pixels lower.
  if (bBool("ICAC") && (T_NAV_bIsMyChartCursorView(eView, eSplit) || T_N_HISTORY_bIsMyCursorView(eView, eSplit)))
    top -= 49;
  const U32 lang = u32Language();
  const S32 left = psWindowSpec->drawWindow.s32ClipLeft;
  S32 n = 0;
  for (LANG_TEXT p : {pString1, pString2, pString3}) {
    if (p == nullptr) continue;
    n++;
    const char* s = p[lang];
    const S32 w = (S32)G_STRING_u32GetWidth(pFont, s);
    // Right-aligned: the box is w + 1 wide and ends on the window's last column. Lines are L + 1
    // apart: with top = 480 and L = 14 the boxes start at 465 and 450 and touch without a gap.
    POINT a = {left + nWindowWidth - 1 - w, top - n * (L + 1)};
    G_BOX_vDrawFilled(pBitmap, col(BACKGROUND), &a, (U32)(w + 1), (U32)(L + 1));
    POINT t = {a.x + 1, a.y + (S32)G_FONTS_u32GetDescenderHeight(pFont)};
    G_STRING_vPut(pBitmap, col(TEXT_COLOUR), &t, pFont, s);
  }
}

void T_CHART_vDrawBoatMark(NAV_VIEW_INFO* pNVI) { T_NAV_vRenderBoat(pNVI); }

// Composes one pane in a fixed order: settings, centre and turn, the reuse test, the picture,
// saving, then texts and overlays. Steps may replace the scale, centre or rotation chosen by
// earlier ones, so moving a step changes what the following ones see. The early returns leave the
// window filled with background and the saved picture's state untouched.
void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWS) {
  if (pBitmap == nullptr || pWS == nullptr) return;
  const WINDOW_LOCATION w = pWS->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const LAYER_ID eLayer = pWS->currentLayer;
  const SPLIT_WINDOW_TYPE eDraw = pWS->drawWindowType, eActive = pWS->activeWindow;
  const bool bTwoPane = eLayer == CHART_PLUS_CHART_VIEW_PRIORITY || eLayer == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY;
  // Only the left window of a two-pane view uses the left pane's state and scale; a single window
  // shares those of the right pane.
  const BOOLEAN bLeft = bTwoPane && eDraw == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
  CHART_BITMAP_STATE* pState = T_CHART_pBitmapState(bLeft);
  const char* pcScale = bLeft ? "SNCL" : "SNCS";
  s_LastFrame.bFromSaved = FALSE;

  // 2. Auto zoom: the chart task says when the speed settled in a new range.
  if (bBool("SAZM") && (bBool("IAZR") || bBool("IARO"))) {
    // Runs before the scale is read below, so a new auto zoom scale already holds for this frame.
    // The update flag is taken only if there is a scale to go with it.
    const S32 nAuto = T_CHART_s32GetAutoZoomScale();
    if (nAuto != 0 && T_CHART_bTakeUpdateAutoZoomScale()) vPutS32(pcScale, nAuto);
  }
  // 3. The manager's preview owns the chart while its group menu shows.
  if (T_CHART_bChartInPopupWindow()) {
    U32 u32Menu = 0;
    BOOLEAN bMenuValid = FALSE;
    // An unreadable or invalid menu item counts as the group menu still showing. Once another menu
    // is seen, the preview is switched off and this frame goes on to draw the chart.
    if (!H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, &bMenuValid, nullptr) || !bMenuValid ||
        u32Menu == MAIN_GRP_MENU) {
      T_CHART_vFillWindow(pBitmap, w);
      return;
    }
    T_CHART_vEnableChartInPopupWindow(FALSE);
  }
  // 4. Prerequisites.
  U32 u32Scor = 0;
  S32 nScale = 0, lat = 0, lon = 0;
  float fBoatHeading = 0;
  const bool bScor = bU32("SCOR", &u32Scor), bScale = bS32(pcScale, &nScale);
  // The position check stands first so that the GPS state and its message are brought up to date
  // even if the scale or orientation item is missing.
  if (!T_CHART_bCheckErrorConditions(&lat, &lon, &fBoatHeading) || !bScor || !bScale) {
    T_CHART_vFillWindow(pBitmap, w);
    return;
  }
  // 5. The target: the window is the clip.
  BITMAP target = T_CHART_WindowTarget(pBitmap, w);
  const S32 nBitmapHeight = pBitmap->pixels_high;

  NAV_VIEW_INFO nvi{};
  // Points at a local variable, so each copy of nvi that outlives this call must have its pBitmap
  // cleared.
  nvi.pBitmap = &target;
  nvi.ptBoatMM = {lon, lat};
  nvi.fBoatHeading = fBoatHeading;
  nvi.nChartScale = nScale;
  // 6. Cursor.
  S32 clat = 0, clon = 0;
  float fCursorHeading = 0;
  bool bCursor = T_NAV_bIsMyChartCursorView(eLayer, eActive) && bBool("ICAC") && bS32("ICLT", &clat) &&
                 bS32("ICLN", &clon) && H_DATABASE_bFetchFloat(FCID("ICHH"), &fCursorHeading, nullptr, nullptr);
  // With two windows the cursor belongs to the active one; the other stays centred on the boat.
  if ((bTwoPane || eLayer == CHART_PLUS_XMWEATHER_VIEW_PRIORITY) && eDraw != eActive) bCursor = false;
  nvi.bCursorActive = bCursor ? TRUE : FALSE;
  POINT centre = bCursor ? POINT{clon, clat} : nvi.ptBoatMM;
  nvi.fHeading = bCursor ? fCursorHeading : fBoatHeading;
  // 8. Rotation.
  gr_ResetRotationContext(&nvi.RotContext);
  S32 nAngle = T_CHART_s32GetChartOrientationAngle(nvi.bCursorActive);
  // While no cursor is active, ICHH follows the chart's angle. With a cursor it is read above as
  // the heading and no longer written, so the heading stays at the value it had when the cursor
  // appeared.
  if (!bCursor) vPutFloat("ICHH", (float)nAngle);
  // One subtraction brings 360 to 0 and 365 to 5; it is enough as long as the angle stays below
  // 720.
  if (nAngle > 359) nAngle -= 360;
  nvi.nChartRotation = nAngle;
  if (nAngle != 0) gr_SetRotationAngle(&nvi.RotContext, nAngle);
  // 9, 10. Graphics context and the window.
  gr_InitGC(&nvi.GrContext, (SINT)pBitmap->__u32PixelWidthOfBuffer, (SINT)pBitmap->pixels_high_full_screen,
            pBitmap->pBuffer);
  gr_SetPatternStatus(&nvi.GrContext, FALSE);
  gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
  gr_SetBitmapDirection(&nvi.GrContext, 0);
  gr_SetTranspAttr(&nvi.GrContext, 0, 15);
  const S32 nWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  // A saved picture of another width does not fit the window and must be composed again.
  if (nWidth != s_nLastWidth) pState->eSavedBitmapState = SBS_NONE;
  s_nLastWidth = nWidth;
  gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, nWidth, nBitmapHeight);
  nvi.nWindowWidth = nWidth;
  nvi.nWindowHeight = nBitmapHeight;
  // 11. Centre pixel, above the data bar.
  const S32 yo = T_INFO_s32Instrumentation2_Chart_YOrigin(eLayer, eDraw);
  // A change in the data bar moves the centre pixel, so the saved picture would sit at the wrong
  // height.
  if (yo != s_nLastYOrigin) pState->eSavedBitmapState = SBS_NONE;
  s_nLastYOrigin = yo;
  // Half the data bar's height is added to put the centre in the middle of what is left above it:
  // 480 rows with a bar of 60 give 240 + 30 = 270 above the window's bottom.
  nvi.CenterOffset = {w.s32ClipLeft < 0 ? nWidth / 2 : w.s32ClipLeft + nWidth / 2,
                      w.s32ClipBottom + nBitmapHeight / 2 + yo / 2};
  if (bCursor) {
    vPutS32("ICPX", nvi.CenterOffset.x);
    vPutS32("ICPY", nvi.CenterOffset.y);
  }
  // 12. Borders, for the image cache's test of cover.
  T_CHART_vSetBorderPixels(nvi.CenterOffset.x - w.s32ClipLeft, w.s32ClipRight + 1 - nvi.CenterOffset.x,
                           nvi.CenterOffset.y, nBitmapHeight - nvi.CenterOffset.y);
  // 13. Auto range: the destination waypoint kept in view.
  U32 u32Nip = 0, u32Dwp = 0xFFFF;
  // Auto range needs navigation to be on, a destination (0xFFFF is none) and its setting switched
  // on, and it yields to an active cursor and to IARO.
  if (bU32("INIP", &u32Nip) && u32Nip != 0 && bU32("IDWP", &u32Dwp) && u32Dwp != 0xFFFF && bBool("SARS") &&
      !bBool("ICAC") && !bBool("IARO")) {
    const WAYPOINT* pW = T_NAV_pGetWaypoint(u32Dwp);
    if (pW != nullptr) {
      // Taken in 64 bits, because the difference of two 32-bit positions can exceed 32 signed
      // bits.
      const U32 dx = (U32)std::min<S64>(std::llabs((S64)pW->pt.x - lon), UINT32_MAX);
      const U32 dy = (U32)std::min<S64>(std::llabs((S64)pW->pt.y - lat), UINT32_MAX);
      const S32 s = T_CHART_s32AutoRangeScale(nWidth, nBitmapHeight - CHART_DATA_BAR_HEIGHT, dx, dy);
      if (s != nScale) {
        // The scale is written and read back, so that the frame uses the one the database holds.
        vPutS32(pcScale, s);
        bS32(pcScale, &nScale);
        nvi.nChartScale = nScale;
      }
    }
  }
  // 14. Vessel offset: the centre ahead of a moving boat.
  bool bVesselOffset = false;
  const char* pcOX = bLeft ? "OSXL" : "OSXS";
  const char* pcOY = bLeft ? "OSYL" : "OSYS";
  // The offset calculation gets its own copy, since its heading and rotation are changed below
  // while nvi must keep the boat's real heading for drawing.
  NAV_VIEW_INFO copy = nvi;
  // Turns the vessel offset from pixels into metres and moves the centre by it: at 262144 a pixel
  // is 4 metres, so 50 pixels become 200. It starts from the boat's position and not from the
  // present centre, so a second call replaces the first offset instead of adding to it. On false
  // the centre and the database items are unchanged.
  const auto offsetFrom = [&](S32 nPixelsPerMMM) {
    float px = 0, py = 0;
    if (!T_CHART_bGetVesselOffsetPixelDistance(&copy, &px, &py, bLeft)) return false;
    const double f = nPixelsPerMMM > 0 ? (double)(1 << 20) / (double)nPixelsPerMMM : 0.0;
    const float ox = (float)(px * f), oy = (float)(py * f);
    centre = {(S32)((float)lon + ox), (S32)((float)lat + oy)};
    vPutFloat(pcOX, ox);
    vPutFloat(pcOY, oy);
    return true;
  };
  if (!bCursor) {
    float a = 0;
    if (T_CHART_bGetVesselOffsetAngle(u32Scor != 0, fBoatHeading, bLeft, &a)) copy.fBoatHeading = a;
    if (offsetFrom(T_CHART_nPixelsOfScale(nScale))) {
      vPutFloat(bLeft ? "OLLC" : "OMLC", copy.fBoatHeading);
      bVesselOffset = true;
    } else {
      // Clears the published offset and direction, so that readers do not go on using those of an
      // earlier frame.
      vPutFloat(pcOX, 0.0f);
      vPutFloat(pcOY, 0.0f);
      vPutFloat(bLeft ? "OLLC" : "OMLC", CHART_OFFSET_NO_DIRECTION);
    }
    vPutFloat(bLeft ? "OLPC" : "OMPC", fBoatHeading);
  } else {
    vPutFloat(pcOX, 0.0f);
    vPutFloat(pcOY, 0.0f);
  }
  // 15. Map offset.
  POINT mapOffset = {0, 0};
  const bool bMap = T_CHART_bMapOffset(&mapOffset) != FALSE;
  nvi.ptCenterMM = centre;
  // Two centres are kept: ptCenterMM without the map offset, which the reuse test compares, and
  // this one with it, which picks the map.
  nvi.ptOffsetCenterMM = bMap ? ptWrapped((S64)centre.x + mapOffset.x, (S64)centre.y + mapOffset.y) : centre;
  // 16. A view change recomposes both panes.
  if (eLayer != s_eView) {
    T_CHART_pBitmapState(FALSE)->bInvalidateSavedBitmap = TRUE;
    T_CHART_pBitmapState(TRUE)->bInvalidateSavedBitmap = TRUE;
    s_eView = eLayer;
  }
  // 17. Reuse test.
  if (pState->bInvalidateSavedBitmap.exchange(FALSE)) {
    pState->eSavedBitmapState = SBS_NONE;
  } else if (pState->eSavedBitmapState != SBS_NONE) {
    // Half a pixel in metres: at 65536 a pixel spans 16 metres, so the centre may move by less
    // than 8 in either direction.
    const S32 half = s_NVI.nPixelsPerMMM > 0 ? ((1 << 20) / s_NVI.nPixelsPerMMM) / 2 : 0;
    const S64 ddx = std::llabs((S64)nvi.ptCenterMM.x - s_NVI.ptCenterMM.x);
    const S64 ddy = std::llabs((S64)nvi.ptCenterMM.y - s_NVI.ptCenterMM.y);
    if (T_CHART_nAbsRotationDiff(nvi.nChartRotation, s_NVI.nChartRotation) <= CHART_REUSE_MAX_TURN &&
        nvi.nChartScale == s_NVI.nChartScale && ddx < half && ddy < half) {
      // The saved picture's own turn and centres replace the new ones, so that the overlays drawn
      // on it fit its pixels and not the slightly moved position.
      nvi.nChartRotation = s_NVI.nChartRotation;
      nvi.ptCenterMM = s_NVI.ptCenterMM;
      nvi.ptOffsetCenterMM = s_NVI.ptOffsetCenterMM;
      nvi.RotContext = s_NVI.RotContext;
    } else {
      pState->eSavedBitmapState = SBS_NONE;
    }
  }
  const bool bLake = U_CHART_GENERIC_bIsChartCardOpen() != FALSE;
  bool bLoading = !T_CHART_bChartsAreLoaded();
  S32 eState = pState->eSavedBitmapState;
  bool bPublish = true;
  // 18. Nothing new: the saved frame as it is.
  if (!pState->bBitmapUpdateAvailable && (eState == SBS_FAST_COMPLETE || eState == SBS_PARTIAL_PLUS_FAST_COMPLETE ||
                                          eState == SBS_COMPLETE)) {
    vRestore(&target, &nvi, w);
    bPublish = false;
    s_LastFrame.bFromSaved = TRUE;
  } else {
    // 19. The image cache.
    pState->bBitmapUpdateAvailable = FALSE;
    BOOLEAN bOverzoom = FALSE, bCovered = FALSE, bComplete = FALSE;
    // Remembered because the cache may answer with an image of another turn or scale and write
    // these into nvi.
    const S32 nRotBefore = nvi.nChartRotation, nPpmBefore = T_CHART_nPixelsOfScale(nScale);
    nvi.nPixelsPerMMM = nPpmBefore;
    BOOLEAN bFound = T_CHART_bRenderingAvailable(&nvi, w.s32ClipLeft, w.s32ClipBottom, &bOverzoom, &bCovered,
                                                 &bComplete, bVesselOffset ? TRUE : nvi.bCursorActive, bLeft);
    // The vessel offset is fixed in pixels, so its length in metres depends on the image's scale
    // and turn. If either differs from what was assumed, the centre is worked out again and the
    // cache asked a second time for the corrected place.
    if (bFound && bVesselOffset && (nvi.nChartRotation != nRotBefore || nvi.nPixelsPerMMM != nPpmBefore)) {
      copy.nChartRotation = nvi.nChartRotation;
      if (offsetFrom(nvi.nPixelsPerMMM)) {
        nvi.ptCenterMM = centre;
        nvi.ptOffsetCenterMM =
            bMap ? ptWrapped((S64)centre.x + mapOffset.x, (S64)centre.y + mapOffset.y) : centre;
        bFound = T_CHART_bRenderingAvailable(&nvi, w.s32ClipLeft, w.s32ClipBottom, &bOverzoom, &bCovered,
                                             &bComplete, TRUE, bLeft);
      }
    }
    // 20-22. Act on the answer.
    enum { RESTORE, FAST, DONE } eAct = DONE;
    if (bFound && bCovered) {
      // An outline picture laid over a partial image stays on the screen until the cached image is
      // complete.
      if ((eState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || eState == SBS_PARTIAL_PLUS_FAST_COMPLETE) && !bComplete) {
        eAct = RESTORE;
      } else {
        s_bOverzoom = bOverzoom;
        s_bNoChart = FALSE;
        vScaleBar(&nvi, w, nBitmapHeight);
        // The image fills the window, so an outline render still under way is no longer needed and
        // the renderer may go on.
        T_CHART_vResumeRenderer();
        eState = SBS_COMPLETE;
      }
    } else if (bFound) {
      // The image leaves part of the window open, so a picture that is already complete or still
      // being outlined is kept in its place.
      if (eState == SBS_FAST_IN_PROGRESS || eState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || eState == SBS_COMPLETE) {
        eAct = RESTORE;
      } else if (bLake) {
        vScaleBar(&nvi, w, nBitmapHeight);
      } else {
        // Set before the render starts, because that call derives its complete state from the one
        // it is given.
        eState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
        eAct = FAST;
      }
    } else if (eState != SBS_NONE) {
      // No image at all, but an earlier picture still matches this place and scale.
      eAct = RESTORE;
    } else if (bLake && bLakeHasAMap(nScale, nvi.ptOffsetCenterMM)) {
      T_CHART_vFillWindow(&target, w);
      // The last published scale is preferred if it belongs to the same chart scale; it may come
      // from a real map and be more exact than the nominal one.
      nvi.nPixelsPerMMM = s_NVI.nChartScale == nScale && s_NVI.nPixelsPerMMM > 0 ? s_NVI.nPixelsPerMMM
                                                                                 : T_CHART_nPixelsOfScale(nScale);
      vScaleBar(&nvi, w, nBitmapHeight);
      bLoading = true;
    } else {
      T_CHART_vFillWindow(&target, w);
      eState = SBS_FAST_IN_PROGRESS;
      eAct = FAST;
    }
    if (eAct == RESTORE) {
      // The unfinished outline picture must be back in the window before the render goes on,
      // because the next part is drawn on top of it.
      vRestore(&target, &nvi, w);
      if (eState == SBS_FAST_IN_PROGRESS || eState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) {
        // TRUE continues the render held in s_FastMapContext. Once it is complete the renderer is
        // released; until then another frame is requested.
        if (T_CHART_eRenderFastMap(&s_FastMapContext, &nvi, TRUE) == ERR_SUCCESS) {
          T_CHART_vRenderMapBorders(&nvi);
          T_CHART_vResumeRenderer();
          eState = eState == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE : SBS_PARTIAL_PLUS_FAST_COMPLETE;
        } else {
          L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
        vScaleBar(&nvi, w, nBitmapHeight);
      }
    } else if (eAct == FAST) {
      eState = T_CHART_nStartFastRender(&s_FastMapContext, &nvi, nScale, eState, &s_bNoChart, &s_bOverzoom,
                                        vSendWakeUp);
      vScaleBar(&nvi, w, nBitmapHeight);
    }
    pState->eSavedBitmapState = (RENDERING_STATE)eState;
  }
  // 23. Publish and save.
  if (bPublish) {
    // With two charts side by side only the active window's scale is published; otherwise the two
    // would overwrite each other's value in turn.
    if (!(eLayer == CHART_PLUS_CHART_VIEW_PRIORITY && eDraw != eActive))
      H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), nvi.nPixelsPerMMM, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_TIMEOUT_NEVER);
    // Must stay ahead of the texts and overlays below, or they would be saved with the chart and
    // appear again at old positions.
    T_CHART_vCopyWindow(&s_SavedBuffer, &target, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
    s_NVI = nvi;
    s_NVI.pBitmap = nullptr;
  }
  // 24. Texts.
  const bool bNoCharts = !T_CHART_bChartsAreLoaded() || bLoading;
  LANG_TEXT p1 = bMap ? Map_Offset_Active : nullptr;
  // Loading outranks the missing chart. s_bNoChart keeps its value between frames, so a restored
  // picture still gets its text.
  LANG_TEXT p2 = bNoCharts ? Loading_Charts : (s_bNoChart ? No_Chart : nullptr);
  LANG_TEXT p3 = s_bOverzoom && !bLake && !bBool("IPCG") ? Overzoom : nullptr;
  T_CHART_vDrawUpperRightStrings(&target, pWS, nWidth, p1, p2, p3);
  // 25. Overlays: the cursor's items only in the window the cursor is in.
  const BOOLEAN bRenderCursorWaypoint = !bTwoPane || eDraw == eActive ? TRUE : FALSE;
  T_NAV_vDrawChartOverlay(&nvi, bRenderCursorWaypoint, bLeft);

  // What the frame shows, logged when it changes (not every frame).
  static S32 s_nLoggedScale = -1, s_nLoggedPpm = -1, s_nLoggedX = -1, s_nLoggedY = -1;
  static BOOLEAN s_bLoggedNoChart = FALSE;
  if (bPublish && (nScale != s_nLoggedScale || nvi.nPixelsPerMMM != s_nLoggedPpm ||
                   nvi.CenterOffset.x != s_nLoggedX || nvi.CenterOffset.y != s_nLoggedY ||
                   s_bNoChart != s_bLoggedNoChart)) {
    s_nLoggedScale = nScale, s_nLoggedPpm = nvi.nPixelsPerMMM;
    s_nLoggedX = nvi.CenterOffset.x, s_nLoggedY = nvi.CenterOffset.y;
    s_bLoggedNoChart = s_bNoChart;
    log_me("chart view: scale %d at %d pixels, centre pixel %d,%d%s", (int)nScale, (int)nvi.nPixelsPerMMM,
           (int)nvi.CenterOffset.x, (int)nvi.CenterOffset.y, s_bNoChart ? ", no chart" : "");
  }
  s_LastFrame.nvi = nvi;
  // The target is gone once this function returns, so the record must not keep its address.
  s_LastFrame.nvi.pBitmap = nullptr;
  s_LastFrame.bOverzoom = s_bOverzoom;
  s_LastFrame.bNoChart = s_bNoChart;
  s_LastFrame.bMapOffset = bMap ? TRUE : FALSE;
  s_LastFrame.bLoadingCharts = bNoCharts ? TRUE : FALSE;
  s_LastFrame.eState = pState->eSavedBitmapState;
}

void T_CHART_vLastFrame(CHART_VIEW_FRAME* pFrame) {
  if (pFrame != nullptr) *pFrame = s_LastFrame;
}

// Puts the view back to its starting state. With both panes at SBS_NONE the old pixels in the
// saved buffer and the old fast-render context are not used again, so neither is cleared. The
// pause note is reset without signalling a semaphore.
void T_CHART_vResetView(void) {
  s_NVI = NAV_VIEW_INFO{};
  s_nLastWidth = s_nLastYOrigin = -1;
  s_eView = (LAYER_ID)-1;
  s_bOverzoom = s_bNoChart = FALSE;
  s_bChartTaskSleeping = FALSE;
  s_eGpsState = GPS_STATE_NONE;
  s_LastFrame = CHART_VIEW_FRAME{};
  for (BOOLEAN b : {FALSE, TRUE}) {
    CHART_BITMAP_STATE* p = T_CHART_pBitmapState(b);
    p->bInvalidateSavedBitmap = FALSE;
    p->eSavedBitmapState = SBS_NONE;
    p->bBitmapUpdateAvailable = FALSE;
  }
}
