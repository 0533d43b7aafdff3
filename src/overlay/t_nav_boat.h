// The own boat on a 2D chart window: its icon turned to the heading and
// sized by the zoom, the stationary icon, the course projection line ahead
// of the bow (an arrow, a long line, or a line with distance and time
// marks), the compass heading line, the trolling motor's autopilot heading
// lines, and a line from the view centre to the boat while the cursor is
// out. On the caller's thread; takes no lock.
#pragma once

#include "graphics/g_icon.h"
#include "nav/t_nav.h"

// Below this speed over ground (m/s) the boat counts as at rest.
constexpr float NAV_BOAT_MOVING_SOG = 0.25f;
// "GPSC" of a GPS with a compass: its heading turns the boat.
constexpr U32 NAV_GPS_WITH_COMPASS = 5;

void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI);
// One autopilot heading line (nAPHeading whole degrees true) from
// nBowSpaceLength ahead of ptBoat (window pixel) out to 2.5 times the
// window's short side, in trolling-motor colour u32ColorIndex.
void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* pNVI, U32 nAPHeading, POINT ptBoat, S32 nBowSpaceLength,
                              U32 u32ColorIndex);

// The parts of the boat's drawing, for the popup chart and the tests.
// Icon number 0..35 of a chart-relative heading: the nearest ten degrees.
S32 T_NAV_nBoatIconNumber(float fHeading);
// The icon of number n at a chart scale (13 and below large, 14..21
// medium, 22 and above small) and the quarter turns it is drawn with.
const ICON* T_NAV_pBoatIcon(S32 nChartScale, S32 n, G_ICON_ROTATION* peTurn);
// The anchor of the turned icon centred on the boat pixel (x, y).
POINT T_NAV_ptBoatIconAnchor(const ICON* pIcon, G_ICON_ROTATION eTurn, S32 x, S32 y);
// Distance between the course line's marks at a chart scale, statute
// miles (0 for scales 0 to 7 and out of range).
float T_NAV_fCourseMarkStep(S32 nChartScale);
// The time to go over dStatuteMiles at fSog m/s into pc (size n):
// minutes "%.1f", ">1 Day" from 1400 minutes, "0.0" at rest.
void T_NAV_vFormatTimeToGo(double dStatuteMiles, float fSog, char* pc, U32 n, U32 nLang);
// The unit text and factor of the marks' distances by "SUDS" and the step.
const char* T_NAV_pcCourseMarkUnit(double dStep, double* pdFactor, U32 nLang);
