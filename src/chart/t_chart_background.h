// Background chart rendering: the chart task brings the cached image of a
// pane up to date, drawing a new 1024 x 768 image with the card chart
// engine when no cached one fits, or composing it from two lake-chart
// renders.
#pragma once

#include "chart/t_chart_image.h"
#include "chartkit/pltr_draw.h"
#include "nav/t_nav.h"

// The overlay styles of the aerial photos ("SPCO").
typedef enum : S32 {
  SUMMIT_OVERLAY_HIDDEN = 0,
  SUMMIT_OVERLAY_LAND = 1,
  SUMMIT_OVERLAY_LAND_AND_WATER = 2,
} SUMMIT_OVERLAY_STYLE;

// Time the pause handshake waits for the view task to let the render on.
constexpr S32 CHART_PAUSE_WAIT_MS = 5000;
// Rotation within which a cached image is still used.
constexpr S32 CHART_REUSE_ROTATION = 5;

ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                     NAV_VIEW_INFO* pNVI);
BOOLEAN T_CHART_bCheckpointDetailed(void);
void T_CHART_vRenderMapBorders(NAV_VIEW_INFO* pNVI);
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI);
BOOLEAN T_CHART_bAbortDetailedRender(void);
BOOLEAN T_CHART_bRendering(void);
// The reuse test: TRUE when the existing image may be shown as it is,
// FALSE when the pane must be drawn anew (no image, one whose render
// stopped before its end, a worse fit than the map now chosen).
BOOLEAN T_CHART_bIsChartImageSuitable(const CHART_IMAGE* pExisting, BOOLEAN bExistingCovers, BOOLEAN bMapCovers,
                                      S32 nRotation, S32 nSuitability);
// The popup view's chart centre (Mercator metres); bShown FALSE: none.
void T_CHART_vSetPopupChart(BOOLEAN bShown, POINT ptCenterMM);

// The navigation overlays' drawing of the saved tracks into a rendered
// image (null: none).
void T_CHART_vSetSavedTracksHook(void (*pfn)(NAV_VIEW_INFO* pNVI, BOOLEAN bSelected));

// The render in progress, for the layer callbacks.
CHART_IMAGE* T_CHART_pRenderImage(void);
NAV_VIEW_INFO* T_CHART_pRenderNVI(void);
GL_POLYFILL* T_CHART_pRenderPolyFill(void);
S32 T_CHART_eOverlayStyle(void);
// The result of the last detailed render (for the log and tests).
ERRORCODE T_CHART_eLastRender(void);
