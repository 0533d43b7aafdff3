// The navigation picture over the perspective (bird's-eye) chart and the 3D
// chart: a compass tape along the horizon, then target rings, the waypoint
// grid, alarm limits, the active route, tracks, waypoints as pins, AIS
// targets, the trolling motor's path and the boat, later ones over earlier
// ones. Called after the chart picture of such a view is in place, on the
// caller's thread (the view task's perspective draw, the 3D chart task);
// the 3D view's temporary copies are pushed and popped on that task's
// view stack.
#pragma once

#include "nav/t_nav.h"
#include "overlay/t_nav_persp.h"

// Draws the navigation objects of a perspective or 3D view. Navigation data
// are read under RES_NAV_DATA (nested once more around the motor's path),
// the AIS pool under RES_AIS_DATA inside it; the boat is drawn after both
// are released.
void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI);
// Draws the compass tape: a post every 5 degrees on the horizon ahead, a
// large one every 15 under its bearing ("N", "E", "S", "W" or three
// digits), magnetic bearings when the heading unit is ("SUHD" 31, "IMGV").
void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI);

// ---- Parts of the overlay, for its users and tests --------------------------------------------

// The 17 bearings of the compass tape's posts for a view heading and the
// magnetic variation taken off it (whole degrees): 40 degrees left of the
// heading rounded down to 5 degrees, then every 5, each within 0 to 359.
void T_NAV_vHighwayCompassBearings(float fHeading, S32 nMagnetic, S32 (&anBearing)[17]);
// The direction of bearing nDegrees (true) out to the far limit of the
// view: 4E in the perspective view, the horizon in the 3D view.
POINT T_NAV_ptHighwayCompassDirection(const NAV_VIEW_INFO* pNVI, S32 nDegrees);

// The target rings' unit in Mercator metres: the scale-bar step two zoom
// steps finer than the view's (the finest row at scales 8 and 9), halved
// in the 3D view.
U32 T_NAV_u32HighwayRingUnitMM(const NAV_VIEW_INFO* pNVI);
// How far a figure of the given radii is shifted up at a large scale: with
// nPixelsPerMMM at 65536 or more, log2(nPixelsPerMMM) - 15; else 0.
S32 T_NAV_nHighwayShift(const NAV_VIEW_INFO* pNVI);
// One ring of radius u32Radius around the offset centre, traced every 5
// degrees and refined to the degree where it enters or leaves the field of
// view: pfn is called for each point drawn, bMove TRUE where a run starts.
typedef void T_NAV_HIGHWAY_RING_POINT(void* pv, POINT ptOffset, S32 nDegrees, BOOLEAN bMove);
void T_NAV_vTraceHighwayRing(const NAV_PERSP_GEOMETRY* pGeo, POINT ptCentre, U32 u32Radius,
                             T_NAV_HIGHWAY_RING_POINT* pfn, void* pv);
// The 11 characters at most of a waypoint's name that a pin carries.
void T_NAV_vHighwayPinName(const WAYPOINT* pWaypoint, char (&acName)[WAYPOINT_NAME_SIZE]);
