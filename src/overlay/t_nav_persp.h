// The drawing primitives of the perspective overlay: which offsets from the
// view centre the perspective (bird's-eye) view or the 3D chart view shows,
// their pixels, and the polyline, track, Trekla path, skipped-leg and boat
// renderers drawn with them. The perspective view's field of view is a
// wedge from the eye E metres behind the centre ("nEyeOffsetMM"), its edges
// at slope 2 either side of the heading, cut by the near line E/2 behind
// the centre and the circle of 4E around it; the 3D view asks its camera
// (chart/t_chart_3d_view). Run on the caller's thread (the view task's
// perspective draw, the 3D chart task), under RES_NAV_DATA held by the
// caller except for the boat.
#pragma once

#include "graphics/g_icon.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_data.h"

// The four tests of a point, as bits (a set bit is a test passed).
constexpr U32 NAV_PERSP_RIGHT = 1;
constexpr U32 NAV_PERSP_LEFT = 2;
constexpr U32 NAV_PERSP_BACK = 4;
constexpr U32 NAV_PERSP_HORIZON = 8;
constexpr U32 NAV_PERSP_VISIBLE = 15;

// The geometry one figure is tested and projected with: the view, the
// camera the 3D tests ask (the view itself or a pushed copy of it), and the
// eye offset and scale (the view's, or shifted for a large scale or for the
// boat's fixed size).
typedef struct {
  NAV_VIEW_INFO* pNVI;
  NAV_VIEW_INFO* p3D;
  S32 nEyeOffsetMM;
  S32 nPixelsPerMMM;
} NAV_PERSP_GEOMETRY;

// The view's own geometry.
NAV_PERSP_GEOMETRY T_NAV_stPerspGeometry(NAV_VIEW_INFO* pNVI);
// The tests of an offset from the view centre. Perspective view: right
// 2 rx - ry <= E, left 2 rx + ry >= -E, back 2 ry >= -E (r the offset
// turned by the view's rotation), horizon |offset| <= 4E; 3D view: its
// camera's tests 8, 4, 18 and 0 (0 the distance to the horizon).
U32 T_NAV_u32PerspFlags(const NAV_PERSP_GEOMETRY* pGeo, POINT ptOffset);
// All four at once (the 3D view's test 127).
BOOLEAN T_NAV_bPerspVisible(const NAV_PERSP_GEOMETRY* pGeo, POINT ptOffset);
// A visible offset at nAltitude metres to its pixel (window rows counted
// upward, the ground below the vanishing point, as the perspective chart
// draws it).
POINT T_NAV_ptPerspPixel(const NAV_PERSP_GEOMETRY* pGeo, POINT ptOffset, S32 nAltitude);
// The segment's visible part, in place; FALSE when none.
BOOLEAN T_NAV_bPerspClip(const NAV_PERSP_GEOMETRY* pGeo, POINT* ppt0, POINT* ppt1);

// Draws the polyline through nPointCount offsets from the view centre in
// the current colour, each segment clipped to the field of view; sets
// drawing tool 1 and pixel size 2 and leaves them so.
void T_NAV_vRenderPerspectivePolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI);
// A track ("SCTV" hides the current one) in its style and kit colour
// (adjusted for the palettes, "SPAL"): style 0 the track-point icons, by
// their height in the view; 1 dashed, 3 wide, others thin lines that a gap
// breaks. The current track is joined to the boat.
void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color);
// The icon of track point number nIndex (0 near the bottom ... 10 near the
// horizon) of the current or of a saved track.
const ICON* T_NAV_pPerspTrackIcon(BOOLEAN bCurrentTrack, S32 nIndex);
// The index of the icon of a point at window row nRow of a view whose
// vanishing row is nCenterRow: nRow x 11 / nCenterRow within 0 to 10; 0
// for a view without a vanishing row.
S32 T_NAV_nPerspTrackIconIndex(S32 nRow, S32 nCenterRow);
// Points nStart ... nEnd of a Trekla path in Glidra colour u32Color (style
// 1 wide), and its start and end pins at its first and last points; nothing
// for a path without points or date.
void T_NAV_vRenderPerspectiveTrekla(NAV_VIEW_INFO* pNVI, TREKLA* pTrekla, int nStart, int nEnd, U32 u32Color,
                                    U32 u32Style, BOOLEAN bShowStart, BOOLEAN bShowEnd);
// An icon standing on the Mercator point pt (its bottom row's middle on it).
void T_NAV_vRenderPerspectiveTreklaIcon(NAV_VIEW_INFO* pNVI, POINT pt, const ICON* pIcon);
// The legs of the stored route pRoute that the route being travelled leaves
// out, in kit colour 7.
void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI);
// The boat as a wire model at ptBoatMM turned to fBoatHeading, the same
// size on the screen at every chart scale. Takes no lock.
void T_NAV_vRenderPerspectiveBoat(NAV_VIEW_INFO* pNVI);
