// The render's layer callbacks: aerial photos, the fill of what no chart
// area covered, the latitude/longitude grid and the release of the image
// to the views, each inserted at its depth of the chart engine's layer
// order; and the per-pixel blends the photos and the composite charts use.
#pragma once

#include "chartkit/pltr_draw.h"
#include "nav/t_nav.h"

// The grid's colour-table entries: whole degrees, whole minutes, others.
constexpr SINT CHART_GRID_DEGREE_COLOUR = 16;
constexpr SINT CHART_GRID_MINUTE_COLOUR = 17;
constexpr SINT CHART_GRID_OTHER_COLOUR = 18;
// The chart scales the grid tables cover.
constexpr S32 CHART_GRID_FIRST_SCALE = 8;
constexpr S32 CHART_GRID_LAST_SCALE = 25;
// The key colour of a composite's overlay: the base shows through.
constexpr U16 CHART_COMPOSITE_KEY = 0xF81F;
// The photos' share when "SPOT" cannot be read: 60 % chart.
constexpr S32 CHART_PHOTO_DEFAULT_SPOT = 60;

// Colour of a grid line at v degrees.
SINT T_CHART_nGridColour(double dDegrees);
// Grid spacing in degrees at a chart scale; 0 outside 8..25 (no grid).
double T_CHART_dGridSpacing(S32 nChartScale, BOOLEAN bHasCartography);
// alpha x o + (256 - alpha) x b per channel, >> 8; o of the key colour
// gives b. n pixels.
void T_CHART_vCompositePixels(const U16* pOverlay, const U16* pBase, U16* pOut, U32 n, U32 u32Alpha);
// ((256 - a) x p + a x c) >> 8 per channel into pChart; a 0 gives p.
void T_CHART_vBlendPhotoPixels(U16* pChart, const U16* pPhoto, U32 n, U32 u32Alpha);
// The photo alpha of a "SPOT" value: "SPOT" x 255 / 100.
U32 T_CHART_u32PhotoAlpha(S32 s32Spot);

// Photos over land ("SPCO" 1) lie on the land areas' pixels only, whatever
// the place of the land layers in the chart's layer order: the inverse mask
// is set aside when the first land layer comes and holds the land alone
// until the photos are drawn (at the first layer after the land, or, with
// no land, the first that is no area: none then), when the two are joined
// again. T_CHART_vAerialPhotosStart readies a render for it.
void T_CHART_vAerialPhotosStart(void);
void T_CHART_vLayerCodeCallbackDrawAerialPhotos(void* pChartWinInfo, UCHAR ucLayerCode);
void T_CHART_vLayerCodeCallbackFillUnfilledAreas(void* pChartWinInfo, UCHAR ucLayerCode);
void T_CHART_vLayerCodeCallbackLatLonLines(void* pChartWinInfo, UCHAR ucLayerCode);
void T_CHART_vLayerCodeCallbackHidden(void* pChartWinInfo, UCHAR ucLayerCode);
void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography);
BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, S32 nLimitsMM, U32 Datum, double WLatDeg, double WLonDeg);
// Photos drawn by the last render (for the log and tests).
U32 T_CHART_u32PhotosDrawn(void);
