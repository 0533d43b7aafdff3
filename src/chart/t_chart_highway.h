// The perspective (bird's-eye) view of the chart: land areas, coastlines,
// navigation aids, a sky band and the latitude/longitude grid seen from
// above and behind the view centre along the heading, up to a horizon 4E
// ahead, and the outlines of the 3D chart's terrain tiles.
#pragma once

#include "chartkit/ch2_map.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "nav/t_nav.h"

// The vanishing point's row (pixels, y upwards) and the sky's colour-table
// entry; kit colours of land (58 and the rest), coastlines and the grid.
constexpr S32 T_CHART_HIGHWAY_VANISH_Y = 590;
constexpr S32 T_CHART_HIGHWAY_SKY_ENTRY = 97;
constexpr S32 T_CHART_HIGHWAY_WATER_ENTRY = 96;
constexpr S32 T_CHART_HIGHWAY_EMPTY_ENTRY = 100;
constexpr SINT T_CHART_HIGHWAY_LAND_58 = 25;
constexpr SINT T_CHART_HIGHWAY_LAND = 26;
constexpr SINT T_CHART_HIGHWAY_COAST = 27;
// The chart's layer of navigation aids (buoys, beacons, lights, topmarks).
constexpr SINT T_CHART_HIGHWAY_NAVAIDS = 88;
// Colour-table entry of kit colour 31, the 3D overlay's custom colour.
constexpr U32 T_CHART_HIGHWAY_CUSTOM_ENTRY = 179;
constexpr SINT T_CHART_HIGHWAY_CUSTOM_KIT = 31;

void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView);
S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale);
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale);
// The same for a given view and navigation state.
S32 T_CHART_nHighwayPixelsPerMMM(S32 nChartScale, LAYER_ID eView, BOOLEAN bNavigating);
BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
// The four tests of a point relative to the view centre, as bits: 1 right,
// 2 left, 4 back, 8 horizon (a set bit is a passed test).
U32 T_CHART_u32HighwayVisibility(const POINT* ppt, NAV_VIEW_INFO* pNVI);
// A chain of points relative to the view centre by the segment rule.
void T_CHART_vDrawHighwayChain(NAV_VIEW_INFO* pNVI, const POINT* pPoints, S32 nCount);
void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI);
ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI);
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI,
                                                       BOOLEAN bLandLine, BOOLEAN bNavaids);
void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, LAYER_ID eCurrentLayer);
void T_CHART_vSetSummitHighwayViewCustomColor(U32 u32ColorIndex);
// The 3D chart's overlay on pNVI->pBitmap (its frame's 16-bit surface):
// grid and sky of the 3D view.
void T_CHART_vDrawSummitHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView);
// The view info of the last drawn frame.
void T_CHART_vLastHighwayFrame(NAV_VIEW_INFO* pNVI);
