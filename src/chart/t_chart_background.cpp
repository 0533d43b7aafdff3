// Background chart rendering.
//
// Runs on the chart task. A pane's image is drawn into an image that no
// lookup finds (scale 7, rotation -5) until the release callback sets its
// scale after the area layers; fields a lookup reads are set under
// resource 21. The render stops at the chart engine's checkpoints for
// mail that asks it to (0x8100) and for the view task's pause request,
// which it waits out for at most 5 s. A chart read of a closed file
// (card taken out) jumps back to the render's recovery point, which ends
// the render with 0x8100; the cache has freed resource 20 by then.
#include "chart/t_chart_background.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "chart/t_chart.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_layercb.h"
#include "chart/t_chart_orient.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_color.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/u_nav.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr S32 W = CHART_IMAGE_WIDTH, H = CHART_IMAGE_HEIGHT;
constexpr int BACKGROUND_COLOUR = 100;

CHART_IMAGE* s_pChartImage = nullptr;
NAV_VIEW_INFO* s_pNVI = nullptr;
volatile BOOLEAN s_bDetailedRenderingInProgress = FALSE;
LAYER_ID s_ePrevView = (LAYER_ID)-1;
BOOLEAN s_bHasChartInPopupWindow = FALSE;
POINT s_ChartInPopupWindowCenterMM = {0, 0};
GL_POLYFILL s_PolyFill_Chart;
U32 s_VSMem_Chart[gr_u32PolyFillMaskWords(W, H)];
U32 s_VSMem_Inverse[gr_u32PolyFillMaskWords(W, H)];
ERRORCODE s_eLastRender = ERR_SUCCESS;
// The render's own view information and the second map context of the
// companion charts: file scope, as nothing with a destructor may lie
// between the recovery point and the chart reads.
NAV_VIEW_INFO s_NVI, s_SavedNVI;
MAPCONTEXT2 s_CompanionMap;
PLTK_WINDOWINFO s_Window;
PLT_CONSTDBASE s_Options;
PL_DRAW_FLAGS s_Flags;

FOURCHARID fcid(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

bool bFetchS32(const char* id, S32* p) { return H_DATABASE_bFetchS32(fcid(id), p, nullptr, nullptr) ? true : false; }

// The saved tracks are the navigation overlays' to draw; none until they
// fill the hook.
void (*s_pfnSavedTracks)(NAV_VIEW_INFO*, BOOLEAN) = nullptr;

void vMarkUpdated(void) {
  T_CHART_pBitmapState(FALSE)->bBitmapUpdateAvailable = TRUE;
  T_CHART_pBitmapState(TRUE)->bBitmapUpdateAvailable = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Checkpoint between layers: the mail first (its handlers only set flags),
// then the pause request of the view task.
ERRORCODE eBetweenLayers(void) {
  if (L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART) == -5) {
    // Mail that comes after this is signalled again.
    L_SEMA_SetPending(SEMA_MBOX_CHART);
    T_CHART_vHandleMail(TRUE);
    if (T_CHART_bTakeAbortRequest()) return CHART_RENDER_STOPPED;
  }
  if (L_SEMA_GetWaitingTaskID(SEMA_CHART_SLEEP) == -5) {
    L_SEMA_SetPending(SEMA_CHART_SLEEP);
    if (L_SEMA_WaitTicks(SEMA_CHART_AWAKE, CHART_PAUSE_WAIT_MS) < 0) {
      log_me("chart: the pause was not answered in %d ms, render abandoned", (int)CHART_PAUSE_WAIT_MS);
      return CHART_RENDER_STOPPED;
    }
  }
  return ERR_SUCCESS;
}

// Draws every layer of a map through the chart engine; after each layer
// the views hear of it once the image is released, and the checkpoint may
// end the render.
ERRORCODE eDrawLayers(MAPCONTEXT2* m, RESOURCECONTEXT2* r, bool bCheckpointOnly) {
  s_Flags = {0, FALSE, FALSE};
  ERRORCODE e = pltr_DrawLayer(&s_Window, m, r, &s_Options, TRUE, &s_Flags);
  for (U32 guard = 0; e == ERR_SUCCESS && guard < 4096; guard++) {
    if (bCheckpointOnly) {
      if (T_CHART_bCheckpointDetailed()) return CHART_RENDER_STOPPED;
    } else {
      if (s_Window.LayerCodeCallback == nullptr && s_Flags.ucLayerType != 0) {
        T_CHART_pBitmapState(FALSE)->bBitmapUpdateAvailable = TRUE;
        T_CHART_pBitmapState(TRUE)->bBitmapUpdateAvailable = TRUE;
      }
      const ERRORCODE c = eBetweenLayers();
      if (c != ERR_SUCCESS) return c;
    }
    e = pltr_DrawLayer(&s_Window, m, r, &s_Options, FALSE, &s_Flags);
  }
  return ch2_bOk(e) ? ERR_SUCCESS : e;
}

// The companion chart (panoramic photos or the port-services guide) over
// the same view.
ERRORCODE eDrawCompanion(S32 nChartId, CHART_FILETYPE eType, NAV_VIEW_INFO* pNVI) {
  if (nChartId == -1) return ERR_SUCCESS;
  RESOURCECONTEXT2* r = nullptr;
  T_CHART_bGetResourceContext(&r, nChartId);
  T_CHART_vInitializeMapContext(&s_CompanionMap, W, H);
  if (T_CHART_eChooseView(eType, pNVI->nChartScale, &pNVI->ptOffsetCenterMM, &s_CompanionMap, &pNVI->ptCenterRel, 6,
                          nullptr, nullptr) != ERR_SUCCESS)
    return ERR_SUCCESS;
  ch2_SetAllLayersOn(&s_CompanionMap);
  return eDrawLayers(&s_CompanionMap, r, true);
}

// The chart engine's language of a UI language (1..21); English and others 0.
S32 nChartLanguage(S32 s32Language) {
  static const S32 table[21] = {5, 6, 8, 1, 3, 10, 0, 4, 7, 0, 0, 2, 9, 0, 0, 0, 0, 0, 0, 0, 0};
  return s32Language >= 1 && s32Language <= 21 ? table[s32Language - 1] : 0;
}

void vPrepareImage(CHART_IMAGE* pImage, NAV_VIEW_INFO* pNVI) {
  pNVI->pBitmap = pImage->pBitmap;
  gr_InitGC(&pNVI->GrContext, W, H, pImage->pBitmap->pBuffer);
  gr_SetPatternStatus(&pNVI->GrContext, FALSE);
  gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
  gr_SetBitmapDirection(&pNVI->GrContext, 0);
  gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
  pNVI->CenterOffset = {W / 2, H / 2};
  gr_ResetRotationContext(&pNVI->RotContext);
  if (pNVI->nChartRotation != 0) gr_SetRotationAngle(&pNVI->RotContext, pNVI->nChartRotation);
  T_CHART_vInitializeMapContext(&pImage->MapContext, W, H);
}

// The pane's settings read at the start of a render call.
struct Pane {
  U8 type;
  bool bHasOffset;
  POINT ptOffsetCentre;
  S32 nRotation;
};

// Steps 7 and 8 of a pass: the scale and centre of the taken image, with
// the map chosen into its context, and its fields. FALSE for a map without
// height.
bool bSetImageFields(CHART_IMAGE* pImage, NAV_VIEW_INFO* pNVI, const Pane& pane, S32 nChartScale, S32 nSuitability,
                     const char* pcPath, U8 u8Transparency) {
  MAPCONTEXT2& m = pImage->MapContext;
  const S64 h = (S64)m.sMapHeader.slTopInMercatorMeters - m.sMapHeader.slBottomInMercatorMeters;
  if (h <= 0) return false;
  S64 ppm = (((S64)m.sMapHeader.slResolutionY << 20) + h / 2) / h;
  ppm = m.sMapZoom.iScaling >= 0 ? ppm >> std::min(m.sMapZoom.iScaling, 62) : ppm;
  if (U_CHART_GENERIC_bIsChartCardOpen()) ppm = (S64)((double)ppm * U_CHART_GENERIC_fScaleAdjustment(pNVI));
  pNVI->nPixelsPerMMM = (S32)std::clamp<S64>(ppm, 1, INT32_MAX);
  pNVI->nChartScale = nChartScale;
  s_bDetailedRenderingInProgress = TRUE;
  POINT centre = pane.ptOffsetCentre;
  if (!U_CHART_GENERIC_bIsChartCardOpen()) {
    POINT mid = {0, 0};
    const POINT px = {(S32)(((S64)m.sMapView.sPointLeftBottom.x + m.sMapView.sPointRightTop.x) / 2),
                      (S32)(((S64)m.sMapView.sPointLeftBottom.y + m.sMapView.sPointRightTop.y) / 2)};
    ch2_PixelToMeter(&m, &px, &mid);
    centre = mid;
  }
  pNVI->ptOffsetCenterMM = centre;
  T_CHART_vConvertMMtoRelPixel(&m, &centre, &pNVI->ptCenterRel);
  pNVI->ptCenterMM = centre;
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  pImage->bRenderComplete = FALSE;
  pImage->nPixelsPerMMM = pNVI->nPixelsPerMMM;
  pImage->ptCenterRel = pNVI->ptCenterRel;
  pImage->RotContext = pNVI->RotContext;
  pImage->bChartView = TRUE;
  pImage->nSuitability = nSuitability;
  pImage->nChartRotation = pane.nRotation;
  snprintf(pImage->PathID, sizeof pImage->PathID, "%.7s", pcPath);
  pImage->DepthweaveTransparency = u8Transparency;
  pImage->Chart_Type = pane.type;
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return true;
}

// Steps 7 to 11 of a pass: the render of the taken image with the map
// chosen into its context. TRUE when the pane was finished.
bool bRenderImage(CHART_IMAGE* pImage, NAV_VIEW_INFO* pNVI, const Pane& pane, S32 nChartScale, S32 nSuitability,
                  const char* pcPath, U8 u8Transparency) {
  if (!bSetImageFields(pImage, pNVI, pane, nChartScale, nSuitability, pcPath, u8Transparency)) {
    s_bDetailedRenderingInProgress = FALSE;
    return false;
  }
  MAPCONTEXT2& m = pImage->MapContext;
  s_pChartImage = pImage;
  s_pNVI = pNVI;
  RESOURCECONTEXT2* r = nullptr;
  if (!T_CHART_bGetResourceContext(&r, m.sMapHeader.iChartDeviceId)) {
    s_bDetailedRenderingInProgress = FALSE;
    return false;
  }
  // A stop asked for before this render began is answered by it: it draws
  // with the settings as they are now. Left standing, it would end this
  // render and every one after it at their first step.
  T_CHART_bTakeAbortRequest();
  s_eLastRender = T_CHART_eRenderDetailedMap(&m, r, pNVI);
  bool bDone = false;
  if (s_eLastRender == ERR_SUCCESS) {
    T_CHART_vRenderMapBorders(pNVI);
    if (pane.type != CHART_TYPE_POPUP) {
      gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
      if (s_pfnSavedTracks != nullptr) s_pfnSavedTracks(pNVI, FALSE);
      gr_SetTranspAttr(&pNVI->GrContext, 1, 7);
    }
    L_MUTEX_LockWait(RES_CHART_IMAGES);
    pImage->bRenderComplete = TRUE;
    pImage->nChartScale = nChartScale;
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    vMarkUpdated();
    if (!U_CHART_GENERIC_bIsChartCardOpen()) {
      T_CHART_eRenderBluePageInfo(pNVI);
      vMarkUpdated();
    }
    T_CHART_vImageChanged(pImage);
    const CHART_IMAGE* p0 = T_CHART_pChartImageAt(0);
    log_me("chart: pane %d drawn at scale %d into image %d around %d,%d at %d pixels per 2^20 m", (int)pane.type,
           (int)nChartScale, (int)(pImage - p0), (int)pNVI->ptCenterMM.x, (int)pNVI->ptCenterMM.y,
           (int)pNVI->nPixelsPerMMM);
    bDone = true;
  } else {
    log_me("chart: render at scale %d ended (0x%x)", (int)nChartScale, (unsigned)s_eLastRender);
  }
  s_bDetailedRenderingInProgress = FALSE;
  return bDone;
}

void vCopyPixels(CHART_IMAGE* pOut, const CHART_IMAGE* pOverlay, const CHART_IMAGE* pBase, U32 u32Alpha) {
  T_CHART_vCompositePixels(reinterpret_cast<const U16*>(pOverlay->pBitmap->pBuffer),
                           reinterpret_cast<const U16*>(pBase->pBitmap->pBuffer),
                           reinterpret_cast<U16*>(pOut->pBitmap->pBuffer), (U32)(W * H), u32Alpha);
}

// The pane's lake layers and the wanted composite of them.
struct Layers {
  const char* pcComposite;
  U8 u8Alpha;
  char acBase[8], acOverlay[8];
  U32 u32Satellite;
};

// Points the lake instance at the folder of a path text unless it is open
// or holds no set.
void vOpenLakeFolder(const char* pcPath) {
  char current[8] = {0};
  U_CHART_GENERIC_vGetCurrentPathName(current);
  if (strncmp(current, pcPath, 7) == 0) return;
  U32 slot = 0, folder = 0;
  U_CHART_GENERIC_vGetDeviceAndFolderPath(pcPath, &slot, &folder);
  // A folder without a set would close the lake chart: it is left alone.
  if (slot > 1 || folder >= DEPTHWEAVE_FOLDER_COUNT ||
      !U_CHART_GENERIC_bIsChartCardValid(slot, (DEPTHWEAVE_PATH_TYPE)folder))
    return;
  U_CHART_GENERIC_vChartCardOpen_TarnwrightDualMMCPath(slot, (DEPTHWEAVE_PATH_TYPE)folder, W, H);
}

CHART_IMAGE* pLookUp(const Pane& pane, S32 nChartScale, const char* pcPath, U8 u8Transparency, BOOLEAN* pbCovered) {
  POINT px, centre = pane.ptOffsetCentre;
  BOOLEAN bCovered = FALSE;
  CHART_IMAGE* p = T_CHART_pGetChartImage(&centre, pane.nRotation, nChartScale, &px, &bCovered,
                                          pane.bHasOffset, pcPath, u8Transparency, pane.type);
  if (pbCovered != nullptr) *pbCovered = bCovered;
  return p;
}

enum class PassEnd { Next, Finished, Stopped };

// One pass of the two-pass mode: the base and the overlay are lake-chart
// folders, each drawn into an image of its own (the overlay with its land
// in the key colour) and looked up by its own path id; the composite is
// their blend at the overlay's alpha. A pass draws at most one of them, so
// a composite with none of its parts cached is made in three passes.
PassEnd eCompositePass(CHART_IMAGE* pImage, S32 pass, const Pane& pane, S32 nChartScale, const Layers& l,
                       S32 nOverzoom, bool* pbRedrawParts) {
  S32 nSuitability = 0;
  BOOLEAN bMapCovers = FALSE;
  POINT centre = pane.ptOffsetCentre;
  auto choose = [&] {
    return T_CHART_eChooseView(CHART_FILETYPE_NV2, nChartScale, &centre, &pImage->MapContext,
                               &s_NVI.ptCenterRel, nOverzoom, &nSuitability, &bMapCovers) == ERR_SUCCESS &&
           pImage->MapContext.sMapView.sRightTopInMM.y != pImage->MapContext.sMapView.sLeftBottomInMM.y;
  };
  if (pass == 1) {
    BOOLEAN bCovered = FALSE;
    CHART_IMAGE* pComposite = pLookUp(pane, nChartScale, l.pcComposite, l.u8Alpha, &bCovered);
    if (pComposite != nullptr) {
      if (!choose() || T_CHART_bIsChartImageSuitable(pComposite, bCovered, bMapCovers, pane.nRotation, nSuitability)) {
        T_CHART_vReturnUnusedChartImage(pImage);
        return PassEnd::Finished;
      }
      *pbRedrawParts = true;
    }
  }
  CHART_IMAGE* pOverlay = pLookUp(pane, nChartScale, l.acOverlay, l.u8Alpha, nullptr);
  CHART_IMAGE* pBase = pLookUp(pane, nChartScale, l.acBase, 0, nullptr);
  if (*pbRedrawParts) {
    // The composite no longer fits: its parts are drawn anew, never
    // found again.
    *pbRedrawParts = false;
    L_MUTEX_LockWait(RES_CHART_IMAGES);
    for (CHART_IMAGE* p : {pOverlay, pBase})
      if (p != nullptr) snprintf(p->PathID, sizeof p->PathID, "%s", "INVALID");
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    T_CHART_vReturnUnusedChartImage(pImage);
    return PassEnd::Next;
  }
  if (pOverlay != nullptr && pBase != nullptr) {
    if (!choose() || !bSetImageFields(pImage, &s_NVI, pane, nChartScale, nSuitability, l.pcComposite, l.u8Alpha)) {
      T_CHART_vReturnUnusedChartImage(pImage);
      return PassEnd::Next;
    }
    vCopyPixels(pImage, pOverlay, pBase, l.u8Alpha);
    L_MUTEX_LockWait(RES_CHART_IMAGES);
    pImage->bRenderComplete = TRUE;
    pImage->nChartScale = nChartScale;
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    T_CHART_vImageChanged(pImage);
    log_me("chart: pane %d composite \"%s\" of \"%s\" over \"%s\" at alpha %d", (int)pane.type, l.pcComposite,
           l.acOverlay, l.acBase, (int)l.u8Alpha);
    return pLookUp(pane, nChartScale, l.pcComposite, l.u8Alpha, nullptr) != nullptr ? PassEnd::Finished
                                                                                    : PassEnd::Next;
  }
  // A part is missing: the base when only it is, else the overlay.
  const bool bBase = pOverlay != nullptr && pBase == nullptr;
  L_MUTEX_LockWait(RES_TARQ_VDIMAGE);
  s_bDetailedRenderingInProgress = TRUE;
  SetOverlayInProgressTG(bBase ? FALSE : TRUE);
  if (bBase) ClSetLayerType(l.u32Satellite);
  vOpenLakeFolder(bBase ? l.acBase : l.acOverlay);
  L_MUTEX_Unlock(RES_TARQ_VDIMAGE);
  if (!choose()) {
    s_bDetailedRenderingInProgress = FALSE;
    T_CHART_vReturnUnusedChartImage(pImage);
    return PassEnd::Next;
  }
  if (!bRenderImage(pImage, &s_NVI, pane, nChartScale, nSuitability, bBase ? l.acBase : l.acOverlay,
                    bBase ? 0 : l.u8Alpha))
    return PassEnd::Stopped;
  return PassEnd::Next;
}

}  // namespace

CHART_IMAGE* T_CHART_pRenderImage(void) { return s_pChartImage; }
NAV_VIEW_INFO* T_CHART_pRenderNVI(void) { return s_pNVI; }
GL_POLYFILL* T_CHART_pRenderPolyFill(void) { return &s_PolyFill_Chart; }
ERRORCODE T_CHART_eLastRender(void) { return s_eLastRender; }
BOOLEAN T_CHART_bRendering(void) { return s_bDetailedRenderingInProgress; }

void T_CHART_vSetSavedTracksHook(void (*pfn)(NAV_VIEW_INFO*, BOOLEAN)) { s_pfnSavedTracks = pfn; }

void T_CHART_vSetPopupChart(BOOLEAN bShown, POINT ptCenterMM) {
  s_bHasChartInPopupWindow = bShown;
  s_ChartInPopupWindowCenterMM = ptCenterMM;
}

BOOLEAN T_CHART_bIsChartImageSuitable(const CHART_IMAGE* pExisting, BOOLEAN bExistingCovers, BOOLEAN bMapCovers,
                                      S32 nRotation, S32 nSuitability) {
  if (pExisting == nullptr) return FALSE;
  // A render that was stopped (mail asked for it mid-way) leaves its image
  // found at its scale, drawn in part: it is shown meanwhile and drawn anew.
  if (!pExisting->bRenderComplete) return FALSE;
  if (!bExistingCovers && bMapCovers) return FALSE;
  if (T_CHART_nAbsRotationDiff(pExisting->nChartRotation, nRotation) > CHART_REUSE_ROTATION) return FALSE;
  if (pExisting->nSuitability < nSuitability) return FALSE;
  return TRUE;
}

BOOLEAN T_CHART_bCheckpointDetailed(void) { return eBetweenLayers() != ERR_SUCCESS ? TRUE : FALSE; }

namespace {

BOOLEAN bBackgroundRender(S32 nChartScale, U8 eChartType) {
  const LAYER_ID eView = U_VIEW_eCurrentView();
  Pane pane{eChartType, false, {0, 0}, 0};
  const char *pcOffX = nullptr, *pcOffY = nullptr;
  bool bVisible = true, bCursorPane = false;
  switch (eChartType) {
    case CHART_TYPE_MAIN:
      pcOffX = "OSXS";
      pcOffY = "OSYS";
      bVisible = T_NAV_bIsMyChartView(eView);
      bCursorPane = T_NAV_bIsMyChartMainView(eView, (SPLIT_WINDOW_TYPE)-3);
      break;
    case CHART_TYPE_LEFT:
      pcOffX = "OSXL";
      pcOffY = "OSYL";
      bVisible = T_NAV_bIsMyChartPlusChartView(eView);
      bCursorPane = T_NAV_bIsMyChartPlusChartLeftView(eView, (SPLIT_WINDOW_TYPE)-3);
      break;
    case CHART_TYPE_POPUP:
      bVisible = s_bHasChartInPopupWindow;
      break;
    default:
      return FALSE;
  }
  float fOffX = 0, fOffY = 0;
  if (pcOffX != nullptr) {
    H_DATABASE_bFetchFloat(fcid(pcOffX), &fOffX, nullptr, nullptr);
    H_DATABASE_bFetchFloat(fcid(pcOffY), &fOffY, nullptr, nullptr);
  }
  pane.bHasOffset = fOffX != 0.0f || fOffY != 0.0f;
  S32 s32Scor = 0;
  if (!T_CHART_bChartsAreLoaded() || !bVisible || !bFetchS32("SCOR", &s32Scor) ||
      nChartScale < CHART_GRID_FIRST_SCALE)
    return FALSE;
  S32 lat = 0, lon = 0;
  float fHeading = 0;
  if (!bFetchS32("ILAT", &lat) || !bFetchS32("ILON", &lon) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr))
    return FALSE;
  float fHdc = 0;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fHdc, nullptr, nullptr)) fHeading = fHdc;
  POINT centre;
  BOOLEAN bCursor = FALSE;
  S32 clat = 0, clon = 0;
  float fCh = 0;
  if (bCursorPane && H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor &&
      bFetchS32("ICLT", &clat) && bFetchS32("ICLN", &clon) &&
      H_DATABASE_bFetchFloat(FCID("ICHH"), &fCh, nullptr, nullptr)) {
    centre = {clon, clat};
    fHeading = fCh;
  } else {
    bCursor = FALSE;
    centre = {(S32)((float)lon + fOffX), (S32)((float)lat + fOffY)};
  }
  if (eChartType == CHART_TYPE_POPUP) centre = s_ChartInPopupWindowCenterMM;
  S32 scot = 0, scon = 0;
  POINT chartOffset = {0, 0};
  if (bFetchS32("SCOT", &scot) && bFetchS32("SCON", &scon) && (scot != 0 || scon != 0)) chartOffset = {scon, scot};
  pane.ptOffsetCentre = {T_CHART_nWrapEasting((S64)centre.x + chartOffset.x),
                         T_CHART_nClampNorthing((S64)centre.y + chartOffset.y)};
  pane.nRotation = T_CHART_s32GetChartOrientationAngle(bCursor);
  if (pane.nRotation >= 360) pane.nRotation -= 360;
  if ((eView == CHART_VIEW_PRIORITY || eView == CHART_PLUS_CHART_VIEW_PRIORITY) && eView != s_ePrevView) {
    L_MUTEX_LockWait(RES_CHART_IMAGES);
    T_CHART_vInvalidateChartImages();
    L_MUTEX_Unlock(RES_CHART_IMAGES);
  }
  s_ePrevView = eView;
  char path[24];
  U8 u8Transparency = 0;
  T_CHART_vImagePathForPane(eChartType == CHART_TYPE_LEFT, path, sizeof path, &u8Transparency);
  Layers layers{path, u8Transparency, {0}, {0}, 0};
  T_CHART_vLayerPathsForPane(eChartType == CHART_TYPE_LEFT, layers.acBase, layers.acOverlay, &layers.u32Satellite);
  SetOverlayInProgressTG(FALSE);
  ClSetLayerType(layers.u32Satellite);
  const bool bTwoPass = u8Transparency != 0;
  const bool bFolders = T_CHART_vGetDepthweaveMask(0) != 0 || T_CHART_vGetDepthweaveMask(1) != 0;
  bool bRedrawParts = false;
  const S32 nOverzoom = U_CHART_GENERIC_bIsChartCardOpen() ? 24 : 6;
  s_NVI = NAV_VIEW_INFO{};
  s_NVI.ptBoatMM = {lon, lat};
  s_NVI.fBoatHeading = fHeading;
  s_NVI.nChartRotation = pane.nRotation;
  s_NVI.nChartScale = nChartScale;
  s_NVI.bCursorActive = bCursor;
  s_NVI.ptOffsetCenterMM = pane.ptOffsetCentre;
  s_SavedNVI = s_NVI;
  for (S32 pass = 1; pass <= (bTwoPass ? 4 : 1); pass++) {
    s_NVI = s_SavedNVI;
    CHART_IMAGE* pImage = T_CHART_pGetUnusedChartImage();
    if (pImage == nullptr) return FALSE;
    vPrepareImage(pImage, &s_NVI);
    S32 nSuitability = 0;
    BOOLEAN bMapCovers = FALSE;
    if (bTwoPass) {
      const PassEnd e = eCompositePass(pImage, pass, pane, nChartScale, layers, nOverzoom, &bRedrawParts);
      if (e == PassEnd::Stopped) return FALSE;
      if (e == PassEnd::Finished) {
        vMarkUpdated();
        return TRUE;
      }
      continue;
    }
    // The lake folder of the pane's base layer.
    if (bFolders && layers.acBase[0] != 0) {
      L_MUTEX_Hold hold(RES_TARQ_VDIMAGE);
      vOpenLakeFolder(layers.acBase);
    }
    BOOLEAN bExistingCovers = FALSE;
    POINT px;
    CHART_IMAGE* pExisting = T_CHART_pGetChartImage(&pane.ptOffsetCentre, pane.nRotation, nChartScale, &px,
                                                    &bExistingCovers, pane.bHasOffset, path, u8Transparency, pane.type);
    if (T_CHART_eChooseView(CHART_FILETYPE_NV2, nChartScale, &pane.ptOffsetCentre, &pImage->MapContext,
                            &s_NVI.ptCenterRel, nOverzoom, &nSuitability, &bMapCovers) != ERR_SUCCESS ||
        pImage->MapContext.sMapView.sRightTopInMM.y == pImage->MapContext.sMapView.sLeftBottomInMM.y) {
      T_CHART_vReturnUnusedChartImage(pImage);
      return FALSE;
    }
    if (pExisting != pImage &&
        T_CHART_bIsChartImageSuitable(pExisting, bExistingCovers, bMapCovers, pane.nRotation, nSuitability)) {
      T_CHART_vReturnUnusedChartImage(pImage);
      return TRUE;
    }
    const bool bDone = bRenderImage(pImage, &s_NVI, pane, nChartScale, nSuitability, path, u8Transparency);
    return bDone ? TRUE : FALSE;
  }
  return FALSE;
}

ERRORCODE eRenderDetailedMap(MAPCONTEXT2* m, RESOURCECONTEXT2* r, NAV_VIEW_INFO* pNVI) {
  S32 s32Spot = CHART_PHOTO_DEFAULT_SPOT;
  bFetchS32("SPOT", &s32Spot);
  BOOLEAN bPhotos = FALSE;
  // No photos without a photo chart set ("IPEN") or with a lake chart open
  // (the lake chart adaptor's "card open"): a vendor card's photos show.
  if (!H_DATABASE_bFetchBoolean(FCID("IPEN"), &bPhotos, nullptr, nullptr) || !bPhotos ||
      U_CHART_GENERIC_bIsChartCardOpen())
    s32Spot = 100;
  const S32 style = T_CHART_eOverlayStyle();
  const bool bInverse = style == SUMMIT_OVERLAY_LAND && s32Spot < 100;
  if (!bInverse) {
    std::fill_n(reinterpret_cast<U16*>(pNVI->pBitmap->pBuffer), (size_t)W * H, gCOLOR_pcolColorTable[BACKGROUND_COLOUR]);
  }
  pltr_InitWL(&s_Window, &pNVI->GrContext, &pNVI->RotContext, &pNVI->ptCenterRel, &pNVI->CenterOffset);
  s_Window.pCheckpointFunction = T_CHART_bCheckpointDetailed;
  S32 s32Detail = 3;
  const bool bDetailFetched = bFetchS32("SCDL", &s32Detail);
  if (T_CHART_bDeclutterOn()) {
    s32Detail = 3;
    T_CHART_LAYERS_vSetupChartDeclutterLayer();
    plt_SetLayerOnOff(&s_Window, m, PL_USER, T_CHART_LAYERS_pu8GetGroupListPointer(),
                      T_CHART_LAYERS_pu8GetLayerListPointer());
  } else if (!bDetailFetched || s32Detail == 3) {
    s32Detail = 3;
    plt_SetLayerOnOff(&s_Window, m, PL_DETAILED, nullptr, nullptr);
  } else {
    const LAYER_TOKENS eToken = s32Detail == 1   ? GRP_NAVIGATION
                                : s32Detail == 2 ? GRP_UNDERWATER
                                : s32Detail == 4 ? (T_CHART_LAYER_bIsCustomNeeded() ? GRP_CUSTOM : GRP_BASIC)
                                                 : GRP_BASIC;
    T_CHART_LAYERS_vSetupLayers(eToken);
    plt_SetLayerOnOff(&s_Window, m, PL_USER, T_CHART_LAYERS_pu8GetGroupListPointer(),
                      T_CHART_LAYERS_pu8GetLayerListPointer());
  }
  BOOLEAN bSoundings = TRUE;
  H_DATABASE_bFetchBoolean(FCID("SCSS"), &bSoundings, nullptr, nullptr);
  for (SINT t = 0; t < 4; t++) {
    if (bSoundings)
      ch2_SetLayerOn(m, (140 << 2) | t);
    else
      ch2_SetLayerOff(m, (140 << 2) | t);
  }
  s_Window.pltGroupOn[0] = bSoundings;
  ERRORCODE e = gr_PolyFillInit(&s_PolyFill_Chart, W, H, s_VSMem_Chart);
  if (!ch2_bOk(e)) return e;
  s_PolyFill_Chart.inversefillmask = bInverse ? s_VSMem_Inverse : nullptr;
  if (bInverse) gr_PolyFillClearInverseMask(&s_PolyFill_Chart);
  S32 s32Language = 0;
  bFetchS32("SLNG", &s32Language);
  (void)nChartLanguage(s32Language);
  const UNIT_TYPE depthUnit = H_DATABASE_CurrentUnits(D_DEPTH);
  s_Options.DepthUnit = depthUnit == U_FEET ? PL_FEET : depthUnit == U_FATHOMS ? PL_FATHOMS : PL_METERS;
  s_Options.ucDepthContour = 255;
  float fSafety = 0;
  s_Options.ucSafetyContour = 0;
  if (H_DATABASE_bFetchFloat(FCID("SCSD"), &fSafety, nullptr, nullptr)) {
    const double d = dConvertFromInternal(fSafety, D_DEPTH, depthUnit);
    // A stored depth that is not a number leaves the safety contour off.
    if (!std::isnan(d)) s_Options.ucSafetyContour = (UCHAR)std::clamp(d, 0.0, 255.0);
  }
  s_Options.pRotateInfo = &pNVI->RotContext;
  s_Options.pPolyFillDescr = &s_PolyFill_Chart;
  s_Options.LightSectorsOn = PL_TOGGLE_ON;
  s_Options.PresentationType = PL_TOGGLE_US;
  s_Options.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
  s_Options.DispMode = PL_DISPMODE_DAY;
  s_Options.ChartDetail = s32Detail == 3 ? PL_DETAILED : PL_USER;
  T_CHART_vAerialPhotosStart();
  s_Window.LayerCodeCallback = style != SUMMIT_OVERLAY_HIDDEN && s32Spot <= 99
                                   ? T_CHART_vLayerCodeCallbackDrawAerialPhotos
                                   : T_CHART_vLayerCodeCallbackLatLonLines;
  if (U_CHART_GENERIC_bIsChartCardOpen() || U_CHART_GENERIC_bIsPOSMode()) {
    L_MUTEX_LockWait(RES_TARQ_VDIMAGE);
    e = U_CHART_GENERIC_vRenderChart(pNVI);
    L_MUTEX_Unlock(RES_TARQ_VDIMAGE);
    if (e != ERR_SUCCESS) return e;
  } else {
    e = eDrawLayers(m, r, false);
    if (e != ERR_SUCCESS) return e;
  }
  const S32 chart = m->sMapHeader.iChartDeviceId;
  e = eDrawCompanion(U_CHART_CACHE_s32GetPPChartId(chart), CHART_FILETYPE_PP, pNVI);
  if (e != ERR_SUCCESS) return e;
  if (s32Detail == 3) {
    e = eDrawCompanion(U_CHART_CACHE_s32GetPSGChartId(chart), CHART_FILETYPE_PSG, pNVI);
    if (e != ERR_SUCCESS) return e;
  }
  for (S32 guard = 0; s_Window.LayerCodeCallback != nullptr && guard < 8; guard++) s_Window.LayerCodeCallback(&s_Window, 92);
  return ERR_SUCCESS;
}

}  // namespace

// Each entry arms its own recovery point and gives the caller's back on the
// way out, so that a read after it never jumps into a frame that is gone.
BOOLEAN T_CHART_bBackgroundRender(S32 nChartScale, U8 eChartType) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  memcpy(saved, *pJump, sizeof saved);
  BOOLEAN b = FALSE;
  if (setjmp(*pJump) == 0) {
    b = bBackgroundRender(nChartScale, eChartType);
  } else {
    log_me("chart: a chart file closed under the map choice");
    s_bDetailedRenderingInProgress = FALSE;
  }
  memcpy(*pJump, saved, sizeof saved);
  return b;
}

ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* m, RESOURCECONTEXT2* r, NAV_VIEW_INFO* pNVI) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  memcpy(saved, *pJump, sizeof saved);
  ERRORCODE e = CHART_RENDER_STOPPED;
  if (setjmp(*pJump) == 0)
    e = eRenderDetailedMap(m, r, pNVI);
  else
    log_me("chart: a chart file closed under the render");
  memcpy(*pJump, saved, sizeof saved);
  return e;
}

void T_CHART_vRenderMapBorders(NAV_VIEW_INFO* pNVI) {
  S32 s32Borders = 0;
  if (U_CHART_GENERIC_bIsChartCardOpen() || !bFetchS32("SCMB", &s32Borders) || s32Borders == 0) return;
  if (pNVI->nPixelsPerMMM <= 0) return;
  const S64 side = std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high);
  const S32 L = (S32)std::min<S64>((side << 20) / pNVI->nPixelsPerMMM, INT32_MAX / 2);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, 24);
  gr_SetPatternType(gc, 49);
  gr_SetPatternIndex(gc, 0);
  gr_SetPatternStatus(gc, TRUE);
  S32 s32Select = 0;
  bFetchS32("SCSL", &s32Select);
  for (S32 i = 0; i < T_CHART_nNumCharts(); i++) {
    const CHARTCONFIG2* c = T_CHART_pChartListEntry(i);
    const MAPDIRECTORY2* d = T_CHART_pMapDirectory(i);
    if (c == nullptr || d == nullptr || d->sMapHeader == nullptr || c->iChartId == -1 ||
        U_CHART_CACHE_eGetChartFileType(c->iChartId) != CHART_FILETYPE_NV2)
      continue;
    if (s32Select == CHART_SELECT_AUTO ? (c->ucChartSelectFileType == CHART_SELECT_BOTTOMLAKESIDE ||
                                          c->ucChartSelectFileType == CHART_SELECT_TOPLAKESIDE)
                                       : c->ucChartSelectFileType != s32Select)
      continue;
    if (s32Borders == 1 && !c->bDeviceIsRemovable) continue;
    const S32 n = std::clamp<S32>(d->iNumOfMaps, 0, std::max<S32>(d->iMaxMaps, 0));
    for (S32 j = 0; j < n; j++) {
      const MAPHEADER2& h = d->sMapHeader[j];
      const S64 l = T_CHART_nWrapEasting((S64)h.slLeftInMercatorMeters - pNVI->ptOffsetCenterMM.x);
      const S64 rr = T_CHART_nWrapEasting((S64)h.slRightInMercatorMeters - pNVI->ptOffsetCenterMM.x);
      const S64 b = (S64)h.slBottomInMercatorMeters - pNVI->ptOffsetCenterMM.y;
      const S64 t = (S64)h.slTopInMercatorMeters - pNVI->ptOffsetCenterMM.y;
      gr_ResetPattern(gc);
      auto edge = [&](S64 x0, S64 y0, S64 x1, S64 y1, bool bHorizontal) {
        const S64 at = bHorizontal ? y0 : x0;
        if (at < -L || at > L) return;
        POINT a = {(S32)std::clamp<S64>(x0, -2 * (S64)L, 2 * (S64)L), (S32)std::clamp<S64>(y0, -2 * (S64)L, 2 * (S64)L)};
        POINT z = {(S32)std::clamp<S64>(x1, -2 * (S64)L, 2 * (S64)L), (S32)std::clamp<S64>(y1, -2 * (S64)L, 2 * (S64)L)};
        U_NAV_vClipLineToBox(&a, &z, -L, L);
        U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        U_NAV_vConvertMMToPixel(&z, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        gr_SetAbsPenPos(gc, a.x, a.y);
        gr_DrawAbsLine(gc, z.x, z.y);
      };
      edge(l, t, rr, t, true);
      edge(rr, t, rr, b, false);
      edge(rr, b, l, b, true);
      edge(l, b, l, t, false);
    }
  }
  gr_SetPatternStatus(gc, FALSE);
}

namespace {

ERRORCODE eRenderBluePageInfo(NAV_VIEW_INFO* pNVI) {
  if (pNVI->nChartScale > 18 || pNVI->nPixelsPerMMM <= 0) return ERR_SUCCESS;
  const S64 limit = ((S64)1 << 30) / pNVI->nPixelsPerMMM;
  for (S32 i = 0; i < T_CHART_nNumCharts(); i++) {
    BPTABLE* t = T_CHART_pBluePagesTable(i, FALSE);
    if (t == nullptr || bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr) != ERR_SUCCESS) continue;
    const SINT nSites = std::clamp<SINT>(t->SiteDataTab.nrecords, 0, 65535);
    for (SINT j = 1; j <= nSites; j++) {
      SITE_QUALIFIER q = VOID_QUALIFIER;
      if (bp_GetSiteQualifier(t, j, &q) != ERR_SUCCESS) continue;
      SINT bitmap = 0, pivot = 0, below = 0;
      if (q == TIDE_STATION) {
        bitmap = 11, pivot = 10, below = 19;
      } else if (q == CURRENT_STATION) {
        bitmap = 12, pivot = 10, below = 19;
      } else if (q == PORT) {
        bitmap = 10, pivot = 13, below = 16;
      } else {
        continue;
      }
      SLONG x = 0, y = 0;
      if (pNVI->nChartScale >= below || bp_GetPortCoord(t, j, &x, &y) != ERR_SUCCESS) continue;
      const S64 dx = T_CHART_nWrapEasting((S64)x - pNVI->ptOffsetCenterMM.x), dy = (S64)y - pNVI->ptOffsetCenterMM.y;
      if (dx < -limit || dx > limit || dy < -limit || dy > limit) continue;
      POINT p = {(S32)dx, (S32)dy};
      U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
      gr_SetAbsPenPos(&pNVI->GrContext, p.x - pivot, p.y - pivot);
      gr_PrintBitmapWithType(&pNVI->GrContext, bitmap, 0);
    }
  }
  return ERR_SUCCESS;
}

}  // namespace

ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  jmp_buf saved;
  memcpy(saved, *pJump, sizeof saved);
  ERRORCODE e = CHART_RENDER_STOPPED;
  if (setjmp(*pJump) == 0) e = eRenderBluePageInfo(pNVI);
  memcpy(*pJump, saved, sizeof saved);
  return e;
}
