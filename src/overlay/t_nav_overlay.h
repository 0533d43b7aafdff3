// The navigation picture over a 2D chart window: the shared transform from
// Mercator metres to a view, and the overlay that draws every navigation
// object of one chart draw in a fixed order. Runs on the caller's thread
// (the view task's draw of the chart view); no task or timer of its own.
#pragma once

#include "ais/ais.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_data.h"

// ---- Transform and limits -------------------------------------------------------------------

// The world's width in Mercator metres, and the easting beyond which an
// offset from the view centre wraps.
constexpr S32 NAV_WORLD_WIDTH_MM = 40076600;
constexpr S32 NAV_HALF_WORLD_MM = 20038300;

// Turns an MM position into its MM offset from pNVI->ptCenterMM, in place:
// x across the 180th meridian the short way, y as it is.
void T_NAV_vTransformPoint(NAV_VIEW_INFO* pNVI, POINT* ptMM);
// The MM half-side of the square every chart renderer keeps its points in
// before it projects: 800 pixels' worth, 0x32000000 / nPixelsPerMMM; the
// radar views' (int)(800 / fPixelsPerMM). 0 for a scale of 0 or less (or
// not a number), which draws nothing.
S32 T_NAV_s32ChartClipLimitMM(const NAV_VIEW_INFO* pNVI);
S32 T_NAV_s32RadarClipLimitMM(const NAV_VIEW_INFO* pNVI);
// An offset within the limit (-M < x < M, -M < y < M) to its window pixel by
// the chart or the radar projection, in place; FALSE, the point unchanged,
// when it lies outside or the scale draws nothing.
BOOLEAN T_NAV_bProjectOffset(NAV_VIEW_INFO* pNVI, POINT* pt, BOOLEAN bRadar);

// ---- The chart overlay -----------------------------------------------------------------------

// Draws the navigation objects of one 2D chart window, later ones over
// earlier ones: AIS targets, target rings and the waypoint grid, the
// perspective outline (view 25, "SPVO"), alarm rings, the current route,
// the current track, saved routes (not the one navigated, "CCRT"), the
// route under the cursor, the current route again, waypoints (the Pinhold
// one held back), Trekla paths ("SIUF"), the Pinhold waypoint, proximity
// flags, the cursor's path and waypoint, the boat, the north arrow with the
// orientation text ("SNUP") and the snapshot thumbnail's geometry.
// Navigation data are read under RES_NAV_DATA, the AIS pool under
// RES_AIS_DATA inside it. bRenderCursorWaypoint: this window owns the chart
// cursor; bLeftPane picks the left pane's waypoint declutter table.
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);

// The orientation text of "SCOR" in language nLang: 0 "N-up", 1 "H-up"
// with a valid compass heading ("IHDC") else "COG", 2 "C-up"; null for any
// other value.
const char* T_NAV_pcOrientationText(U32 u32Scor, U32 nLang);
// Draws it beside the north arrow's box, in the 11 x 14 font: at the right
// edge of the screen, or of the chart pane in views 58 and 66.
void T_NAV_vRenderOrientationText(NAV_VIEW_INFO* pNVI, U32 u32Scor);

// The waypoints in proximity range of the current draw (3000 entries,
// 0xFFFF free) and how many are filled; valid during the overlay only.
constexpr U32 NAV_PROX_TABLE_SIZE = 3000;
S16* T_NAV_ps16ProximityTable(void);
U32* T_NAV_pu32ProximityCount(void);

// The snapshot preview asks for its thumbnail layer; the next overlay draw
// that owns the cursor registers it. The geometry the thumbnail is drawn
// with is the last such draw's.
void T_NAV_vRequestThumbnailLayer(void);
const NAV_VIEW_INFO* T_NAV_pSnapshotNVI(void);

// The path being moved or copied in the path editor and its slot (null for
// none); drawn over the other paths.
void T_NAV_vSetMoveCopyTrekla(const TREKLA* pTrekla, U32 u32Slot);
// The path being moved or copied: the one set here, else the path editor's
// preview (nav/t_nav_inputs.h); null, *pu32Slot 0xFFFFFFFF, when no path
// with points is moving.
const TREKLA* T_NAV_pMoveCopyTrekla(U32* pu32Slot);

// ---- Renderers of the overlay ---------------------------------------------------------------
// Each tells the observer below that it was called, with its main
// argument, before it draws. Drawn here: target rings and the waypoint grid
// (t_nav_rings), routes (t_nav_routes), waypoints and the cursor waypoint
// (t_nav_waypoint), the north arrow (t_nav_scale), Trekla paths, their
// move arrow, the navigated leg and the cursor's path (t_nav_trekla_paths),
// proximity flags (t_nav_flags), the perspective outline (t_nav_outline),
// AIS targets (t_nav_ais_targets), alarm rings (t_nav_alarm_rings) and the
// snapshot thumbnail (t_nav_snapshot).

void T_NAV_vRenderAIS(ais_DeviceInfo* pTarget, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderTargetRings(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRender3DViewOutline(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bUnderCursor);
void T_NAV_vRenderWaypoint(U32 u32Id, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI, S32 nDeclutter, BOOLEAN bRadar,
                           BOOLEAN bCheckForDuplicates);
void T_NAV_vRenderTrekla(const TREKLA* pTrekla, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, BOOLEAN bArrows,
                         BOOLEAN bEnds, BOOLEAN bMoveCopy);
void T_NAV_vRenderTreklaOffsetArrow(const TREKLA* pTrekla, NAV_VIEW_INFO* pNVI);
// The leg of the path the motor navigates, by its kind (contour 3,
// recording 4, regular 1).
void T_NAV_vRenderNavTreklaLeg(U32 u32Kind, NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderProximityFlags(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderCursorTrekla(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar = FALSE);
void T_NAV_vRenderNorthArrow(NAV_VIEW_INFO* pNVI);
// Draw routine of SNAPSHOT_THUMBNAIL_LAYER: overlay/t_nav_snapshot.h.
void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// Who is told of each renderer call and of the overlay's own steps ("ais
// walk" with the "SAIS" value, "boat", "orientation text"): pcWhat names
// it, p and n its main argument. Null (the default) tells no one.
typedef void T_NAV_OVERLAY_OBSERVER(const char* pcWhat, const void* p, S32 n);
void T_NAV_OVERLAY_vSetObserver(T_NAV_OVERLAY_OBSERVER* pfn);
void T_NAV_OVERLAY_vNote(const char* pcWhat, const void* p, S32 n);
