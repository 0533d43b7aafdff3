// Chart orientation, vessel offset, auto zoom and auto range: what the 2D
// chart views turn and shift the chart by, and the zoom level by speed.
#pragma once

#include "kernel/l_types.h"
#include "nav/t_nav.h"

// The auto-zoom speed ranges' scales (ranges 1, 2 and 3).
constexpr S32 CHART_AUTO_ZOOM_SCALE_1 = 13, CHART_AUTO_ZOOM_SCALE_2 = 14, CHART_AUTO_ZOOM_SCALE_3 = 15;
// Course up follows the heading only above this speed (km/h).
constexpr double CHART_COURSE_UP_MIN_KPH = 2.1598230641613805;
// Frames the vessel-offset direction is held before it follows the heading.
constexpr S32 CHART_OFFSET_HOLD_FRAMES = 10000;
// The "no direction" mark of "OMLC" / "OLLC".
constexpr float CHART_OFFSET_NO_DIRECTION = -380.0f;

// The chart's rotation in degrees (0 north up, or when nothing is known).
// With the cursor active the angle the chart had when it was activated.
S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive);
// The direction the view centre is pushed towards: FALSE (nothing written)
// in course up, else TRUE with the held or the new direction.
BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle);
// The displacement of the view centre in screen pixels; FALSE when no
// offset applies.
BOOLEAN T_CHART_bGetVesselOffsetPixelDistance(NAV_VIEW_INFO* pNVI, float* fOffsetPixelX, float* fOffsetPixelY,
                                              BOOLEAN bLeftPane);
// 0 below 6 mph, 1 to 20, 2 to 49, 3 above.
S32 T_CHART_s32GetSpeedRange(float fSpeedOverGroundMPH);
// The auto-zoom scale of the current "ISOG" (0 below range 1).
S32 T_CHART_s32GetAutoZoomScale(void);
// TRUE once when the speed has settled (three calls) in a neighbouring range.
BOOLEAN T_CHART_bCrossSpeedRange(void);
// The scale that keeps the waypoint dMM (dx, dy in Mercator metres from the
// boat) in a window of nWidth x nHeight pixels, 10..25.
S32 T_CHART_s32AutoRangeScale(S32 nWidth, S32 nHeight, U32 dx, U32 dy);

// The chart task's hold on the course-up fallback heading (the heading
// grabbed when the chart was last turned by hand).
void T_CHART_vGrabInstantaneousHeading(BOOLEAN bGrab, float fHeading);
// Forgets the latched state (tests: a fresh program).
void T_CHART_vResetOrientation(void);
