// The chart popup window: the 2D chart view's frame for the manager's
// preview, with its differences: no left pane, no auto zoom or menu check,
// never a cursor, no auto range or vessel offset, the window's own height
// for the centre, "ICPM" always written, and the images of the popup type
// that the chart task renders around the centre last drawn. It shares the
// main pane's state and the saved frame with the 2D view, which draws
// nothing while the preview is on; every static is the view task's.
#include "chart/t_chart_popup.h"

#include <algorithm>
#include <atomic>

#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_layercb.h"
#include "chart/t_chart_orient.h"
#include "chart/t_chart_view.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_store.h"
#include "overlay/t_nav_popup.h"
#include "system/h_database.h"

namespace {

// T_CHART_vEnableChartInPopupWindow sets this flag with an exchange, so the switch-off work runs
// once per change from on to off and a repeated FALSE does nothing.
std::atomic<bool> s_bChartInPopup{false};
// The view of the last published frame, which describes the pixels in the saved buffer: their
// centre, rotation, scale and pixel ratio. It must change only together with that buffer, or
// restored pixels and the overlays drawn on them no longer agree.
NAV_VIEW_INFO s_NVI;
S32 s_nLastWidth = -1;
LAYER_ID s_eView = (LAYER_ID)-1;
BOOLEAN s_bOverzoom = FALSE, s_bNoChart = FALSE, s_bLoading = FALSE;
// Static because a fast render spans frames: T_CHART_nStartFastRender begins it in one draw call
// and T_CHART_eRenderFastMap goes on with it in later ones.
MAPCONTEXT2 s_FastMapContext;

}  // namespace

COLOR T_CHART_colPopupWaypointMark(void) { return G_COLOR_colorFromRGB888(0xE0, 0x20, 0xE0); }

void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable) {
  // Switched off, the main chart view composes afresh over the preview.
  if (s_bChartInPopup.exchange(bEnable != FALSE) && !bEnable) {
    T_CHART_pBitmapState(FALSE)->bInvalidateSavedBitmap = TRUE;
    T_CHART_vReRenderAll();
    T_CHART_vSetPopupChart(FALSE, POINT{0, 0});
  }
}

BOOLEAN T_CHART_bChartInPopupWindow(void) { return s_bChartInPopup ? TRUE : FALSE; }

BOOLEAN T_CHART_bPopupLoadingCharts(void) { return s_bLoading; }
BOOLEAN T_CHART_bPopupNoChart(void) { return s_bNoChart; }

void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* pWS, POINT* pChartCenterPosition,
                                     U16* pTwrItemsToShow) {
  if (!s_bChartInPopup || pBitmap == nullptr || pWS == nullptr || pChartCenterPosition == nullptr) return;
  // Passed on before the window and position checks, so the popup centre is up to date even when
  // this call draws nothing.
  T_CHART_vSetPopupChart(TRUE, *pChartCenterPosition);
  const WINDOW_LOCATION w = pWS->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  CHART_BITMAP_STATE* pState = T_CHART_pBitmapState(FALSE);
  S32 nScale = 0, lat = 0, lon = 0;
  float fBoatHeading = 0;
  // Without a scale or a usable position the window is only filled. The saved state, s_NVI and the
  // flags behind the two getters keep the values of the last drawn frame.
  if (!H_DATABASE_bFetchS32(FCID("INCN"), &nScale, nullptr, nullptr) ||
      !T_CHART_bCheckErrorConditions(&lat, &lon, &fBoatHeading)) {
    T_CHART_vFillWindow(pBitmap, w);
    return;
  }
  BITMAP target = T_CHART_WindowTarget(pBitmap, w);
  // The clip bounds are inclusive, with top above bottom: left 10 and right 209 give a width of
  // 200.
  const S32 nWidth = w.s32ClipRight - w.s32ClipLeft + 1, nHeight = w.s32ClipTop - w.s32ClipBottom + 1;
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &target;
  nvi.ptBoatMM = {lon, lat};
  nvi.fBoatHeading = fBoatHeading;
  nvi.fHeading = fBoatHeading;
  nvi.nChartScale = nScale;
  nvi.ptCenterMM = *pChartCenterPosition;
  POINT mapOffset{};
  const bool bMap = T_CHART_bMapOffset(&mapOffset) != FALSE;
  // The sums are made in 64 bits, so that an offset added to a centre near the edge of the S32
  // range cannot overflow before it is wrapped or clamped.
  nvi.ptOffsetCenterMM = bMap ? POINT{T_CHART_nWrapEasting((S64)nvi.ptCenterMM.x + mapOffset.x),
                                      T_CHART_nClampNorthing((S64)nvi.ptCenterMM.y + mapOffset.y)}
                              : nvi.ptCenterMM;
  gr_ResetRotationContext(&nvi.RotContext);
  S32 nAngle = T_CHART_s32GetChartOrientationAngle(FALSE);
  if (nAngle >= 360) nAngle -= 360;
  nvi.nChartRotation = nAngle;
  if (nAngle != 0) gr_SetRotationAngle(&nvi.RotContext, nAngle);
  // The context covers the whole buffer in full-screen coordinates; the clip area set below
  // confines drawing to the window.
  gr_InitGC(&nvi.GrContext, (SINT)pBitmap->__u32PixelWidthOfBuffer, (SINT)pBitmap->pixels_high_full_screen,
            pBitmap->pBuffer);
  gr_SetPatternStatus(&nvi.GrContext, FALSE);
  gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
  gr_SetBitmapDirection(&nvi.GrContext, 0);
  gr_SetTranspAttr(&nvi.GrContext, 0, 15);
  // A saved frame of another width cannot fill this window, so composing starts again.
  if (nWidth != s_nLastWidth) pState->eSavedBitmapState = SBS_NONE;
  s_nLastWidth = nWidth;
  gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, nWidth, nHeight);
  nvi.nWindowWidth = nWidth;
  nvi.nWindowHeight = nHeight;
  nvi.CenterOffset = {w.s32ClipLeft + nWidth / 2, w.s32ClipBottom + nHeight / 2};
  T_CHART_vSetBorderPixels(w.s32ClipLeft + nWidth / 2, nWidth - nWidth / 2, nvi.CenterOffset.y,
                           pBitmap->pixels_high - nvi.CenterOffset.y);
  const LAYER_ID eLayer = pWS->currentLayer;
  if (eLayer != s_eView) {
    pState->bInvalidateSavedBitmap = FALSE;
    pState->eSavedBitmapState = SBS_NONE;
    s_eView = eLayer;
  }
  // The exchange takes the request and clears it in one step; a request made after it stays set
  // for the next frame.
  if (pState->bInvalidateSavedBitmap.exchange(FALSE)) {
    pState->eSavedBitmapState = SBS_NONE;
  } else if (pState->eSavedBitmapState != SBS_NONE) {
    // Half of 2^20 / nPixelsPerMMM, the shift below which the saved frame is kept. With 1024 the
    // limit is 512, so a move of 511 on either axis reuses the frame and 512 does not. A ratio of
    // 0 gives 0, which no shift is below.
    const S32 half = s_NVI.nPixelsPerMMM > 0 ? ((1 << 20) / s_NVI.nPixelsPerMMM) / 2 : 0;
    if (T_CHART_nAbsRotationDiff(nvi.nChartRotation, s_NVI.nChartRotation) <= CHART_REUSE_MAX_TURN &&
        nScale == s_NVI.nChartScale && std::llabs((S64)nvi.ptCenterMM.x - s_NVI.ptCenterMM.x) < half &&
        std::llabs((S64)nvi.ptCenterMM.y - s_NVI.ptCenterMM.y) < half) {
      // The saved view replaces the new one, so that overlays land on the restored pixels. Later
      // frames are compared with this same view, so small moves add up until they pass the limit.
      nvi.nChartRotation = s_NVI.nChartRotation;
      nvi.ptCenterMM = s_NVI.ptCenterMM;
      nvi.ptOffsetCenterMM = s_NVI.ptOffsetCenterMM;
      nvi.RotContext = s_NVI.RotContext;
    } else {
      pState->eSavedBitmapState = SBS_NONE;
    }
  }
  BITMAP* pSaved = T_CHART_pSavedBuffer();
  S32 eState = pState->eSavedBitmapState;
  // Brings back the saved pixels with the two values computed for them; the target comes first in
  // T_CHART_vCopyWindow, the source second.
  const auto restore = [&] {
    T_CHART_vCopyWindow(&target, pSaved, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
    nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
    nvi.ptCenterRel = s_NVI.ptCenterRel;
  };
  const auto scaleBar = [&] {
    T_CHART_vRenderChartScale(&nvi, w.s32ClipLeft + 2, w.s32ClipBottom + nHeight / 2, std_11x14_font_def_ptr);
  };
  bool bPublish = true;
  // A finished picture is reused until a new image is announced. The in-progress states take the
  // other branch even without one, because their fast render still needs further steps.
  if (!pState->bBitmapUpdateAvailable &&
      (eState == SBS_FAST_COMPLETE || eState == SBS_PARTIAL_PLUS_FAST_COMPLETE || eState == SBS_COMPLETE)) {
    restore();
    bPublish = false;
  } else {
    // Cleared before the lookup, so that an image announced during it is picked up by the next
    // frame.
    pState->bBitmapUpdateAvailable = FALSE;
    BOOLEAN bOverzoom = FALSE, bCovered = FALSE, bComplete = FALSE;
    nvi.nPixelsPerMMM = T_CHART_nPixelsOfScale(nScale);
    const BOOLEAN bFound = T_CHART_bRenderingAvailableOfType(&nvi, w.s32ClipLeft, w.s32ClipBottom, &bOverzoom,
                                                             &bCovered, &bComplete, FALSE, FALSE, CHART_TYPE_POPUP);
    bool bFast = false;
    if (bFound && bCovered) {
      // Once a fast map has been started over a partial image, that picture stays until the images
      // are complete, not merely covering the window.
      if ((eState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || eState == SBS_PARTIAL_PLUS_FAST_COMPLETE) && !bComplete) {
        restore();
      } else {
        s_bOverzoom = bOverzoom;
        s_bNoChart = FALSE;
        scaleBar();
        T_CHART_vResumeRenderer();
        eState = SBS_COMPLETE;
      }
    } else if (bFound) {
      // A partial image neither restarts a running fast render nor replaces a complete picture.
      // From the other states it becomes the base of a new fast render.
      if (eState == SBS_FAST_IN_PROGRESS || eState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || eState == SBS_COMPLETE) {
        restore();
      } else {
        eState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
        bFast = true;
      }
    } else if (eState != SBS_NONE) {
      restore();
    } else {
      T_CHART_vFillWindow(&target, w);
      eState = SBS_FAST_IN_PROGRESS;
      bFast = true;
    }
    // Goes on with a fast render begun in an earlier frame; bFast excludes one that is only
    // starting now. SBS_FAST_IN_PROGRESS ends as SBS_FAST_COMPLETE. Any result but success signals
    // another view update, so that a later frame takes the next step.
    if (!bFast && (eState == SBS_FAST_IN_PROGRESS || eState == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) &&
        pState->eSavedBitmapState == eState) {
      if (T_CHART_eRenderFastMap(&s_FastMapContext, &nvi, TRUE) == ERR_SUCCESS) {
        T_CHART_vRenderMapBorders(&nvi);
        T_CHART_vResumeRenderer();
        eState = eState == SBS_FAST_IN_PROGRESS ? SBS_FAST_COMPLETE : SBS_PARTIAL_PLUS_FAST_COMPLETE;
      } else {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
      }
      scaleBar();
    }
    if (bFast) {
      eState = T_CHART_nStartFastRender(&s_FastMapContext, &nvi, nScale, eState, &s_bNoChart, &s_bOverzoom,
                                        nullptr);
      scaleBar();
    }
    pState->eSavedBitmapState = (RENDERING_STATE)eState;
  }
  if (bPublish) {
    H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), nvi.nPixelsPerMMM, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_TIMEOUT_NEVER);
    // Saved before the status strings and navigation items are drawn, so these never enter the
    // saved frame and are drawn anew on every call.
    T_CHART_vCopyWindow(pSaved, &target, w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
    s_NVI = nvi;
    // The target bitmap is local to this call, so its address must not outlive it.
    s_NVI.pBitmap = nullptr;
  }
  s_bLoading = !T_CHART_bChartsAreLoaded();
  // "Loading Charts" takes precedence over "No Chart", since a chart may still turn up while
  // loading runs.
  T_CHART_vDrawUpperRightStrings(&target, pWS, nWidth, bMap ? Map_Offset_Active : nullptr,
                                 s_bLoading ? Loading_Charts : (s_bNoChart ? No_Chart : nullptr),
                                 s_bOverzoom ? Overzoom : nullptr);
  T_NAV_vDrawChartTwrSelected(&nvi, pTwrItemsToShow);
}
