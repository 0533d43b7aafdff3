// The sonar cursor: a cross-hair the cursor keys put on a sonar picture,
// and what lies under it (the depth or range at the cursor, the bottom in
// that column, the cursor's position and its distance and bearing from the
// boat), written as the readout items "ICPX", "ICPY", "ICCD", "ICDP",
// "ICLN", "ICLT", "ICTD", "ICND", "ICLV", "ICAC". While the cursor is active
// the pictures stand still (no column is added), so each screen column keeps
// its column-store slot.
//
// Runs on the history task's thread (its key handling and settings).
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "sonar/u_ping.h"

// The cursor's frame point (x from the left, y from the bottom row).
extern POINT s_CurrentCursorPosition;

// What other views ask of the cursor.
BOOLEAN T_N_HISTORY_bCursorActive(void);
POINT T_N_HISTORY_ptCursorPosition(void);

// For pictures that scroll right to left: the cursor at pt, the newest
// column's screen x s32RightPixel.
void vUpdateSonarCursorPositionHorizScroll(POINT pt, S32 s32RightPixel);
// For the side-looking pictures that scroll downward, in the cursor area.
void vUpdateSonarCursorPositionVerticalScroll(POINT pt, WINDOW_LOCATION CursorArea);
// "ICCD" from the cursor's height; also whenever the displayed ranges change
// while the cursor is active.
void vUpdateCursorDepthHorizScroll(void);
// The position readouts for a location: "ICLN", "ICLT", the distance and
// bearing from the boat, "ICTD", "ICND" in the map datum, "ICLV".
void vUpdateCursorNavData(const SONAR_PING_LOCATION* pLocation);
// The update the current view and window take for the cursor where it
// stands: the vertical one in a side-looking window, else the horizontal one
// with the cursor window's right edge.
void T_N_HISTORY_vUpdateCursor(void);
// Ends the cursor (nothing when it is not active): the exit key and the zoom
// keys taken for a zoom window are given back, the playback mode is
// restored, the 360 picture's cursor goes back to its centre, the navigation
// engine hears that no waypoint is under the cursor, "ICAC" becomes FALSE.
void vMakeCursorInactive(void);
// What every end of a cursor clears: the 360 picture's cursor offset (and,
// zoomed, its isolated-area fit) and the waypoint under the cursor.
void T_N_HISTORY_vClearCursorPlaces(void);

// ---- The arithmetic, for the routines above and their tests ------------------------------

// The slot of a ring of 820 that lies k columns behind the newest one, the
// next free slot being n.
U32 T_N_HISTORY_u32CursorColumn(U32 u32NextFree, S32 k);
// The slant range (metres, negative on the left side) at x of a side-looking
// picture across the area's left and right edges, the range from U to L,
// for side-beam view u32SideBeamView (1 left, 2 right, 3 both).
float T_N_HISTORY_fCursorSlantRange(S32 x, S32 s32Left, S32 s32Right, float U, float L, U32 u32SideBeamView);
// The distance along a flat bottom of depth d to a slant range r, with r's
// sign; 0 when r does not reach past d.
float T_N_HISTORY_fGroundDistance(float r, float d);
// The point g metres of ground to the right (negative: left) of a track of
// heading h degrees from a point in Mercator metres.
POINT T_N_HISTORY_ptAbeam(POINT ptFrom, float g, float fHeadingDegrees);
// The same for a ground distance in metres along an azimuth (degrees
// clockwise from north), with the Mercator scale at the start point.
POINT T_N_HISTORY_ptGroundPoint(POINT ptFrom, double dMetres, double dAzimuthDegrees);
// An easting past the date line brought back to the other side.
S32 T_N_HISTORY_s32WrapEasting(S64 x);
