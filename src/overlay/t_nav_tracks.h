// The line primitives of the navigation overlays: a polyline of MM offsets
// clipped before it is projected, and recorded tracks (the current one and
// the saved ones) in their styles. bRadar selects the radar projection
// (fPixelsPerMM) instead of the chart's (nPixelsPerMMM).
#pragma once

#include "nav/t_nav.h"
#include "navdata/t_nav_data.h"

typedef enum : U32 {
  TRACK_STYLE_BREADCRUMBS = 0,
  TRACK_STYLE_SHORT_DASHED_LINE = 1,
  TRACK_STYLE_THIN_LINE = 2,
  TRACK_STYLE_WIDE_LINE = 3,
  TRACK_STYLE_LAST = 3
} TRACK_STYLE;

// The chart kit's bitmap slots of the breadcrumbs: current track, saved.
constexpr S32 NAV_BREADCRUMB_SLOT_CURRENT = 4;
constexpr S32 NAV_BREADCRUMB_SLOT_SAVED = 5;

// A polyline through nPointCount MM offsets from the view centre, with the
// pen, colour, tool and pattern the caller set on pNVI->GrContext. Each
// segment is clipped to the 800-pixel square in MM first: a segment wholly
// beyond one edge draws nothing, one crossing the square draws its piece,
// and after a point outside, the next segment starts at its clipped end.
void T_NAV_vRenderPolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// One track in its style (0 breadcrumbs, 1 short dashes, 2 thin, 3 wide,
// larger thin) and kit colour (adjusted for the night palettes, "SPAL").
// The current track hides with "SCTV" FALSE and, drawn as lines, ends at the
// boat unless the motor follows a contour. A point after a gap never joins
// the one before; points beyond the window's size in MM are left out with
// their segments. Nothing in the point-of-sale demonstration. The caller
// holds RES_NAV_DATA while the track is read.
void T_NAV_vRenderTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style, U32 u32Color,
                        BOOLEAN bRadar);
// Every visible saved track whose box comes near the view, each loaded in
// turn into the store's shared buffer, under RES_NAV_DATA. Nothing in the
// point-of-sale demonstration. The chart task calls it into its chart
// images, the radar overlay over its picture.
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
