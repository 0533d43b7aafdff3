// The instrumentation row (up to five data boxes along the bottom of the
// screen), the bars above it (waypoint indicator, man overboard) and the
// cursor bar along the top edge, drawn as overlays of the views that
// register them; and the room the row takes, which the views ask for when
// they lay out their windows.
//
// Row geometry: box k (0 to 4) has its lower-left corner at (160 k, 0) and
// is 158 x 101 pixels; a drawn box carries a 3-pixel line from y = 101 to
// 103 and a 1-pixel line at y = 104, so the row takes 105 pixels.
#pragma once

#include "graphics/u_view.h"
#include "ui/t_info_box.h"

constexpr S32 INFO_ROW_HEIGHT = 105;
constexpr S32 INFO_NUM_BOXES = 5;

// The box slots: the navigation boxes ("SC50" to "SC54") and the boxes of
// the sonar and track-chart views ("SC55" to "SC59").
extern const FOURCHARID fcidSelectionNavigation[INFO_NUM_BOXES];
extern const FOURCHARID fcidSelectionSonar[INFO_NUM_BOXES];
extern const FOURCHARID fcidSelectionTrackChart[INFO_NUM_BOXES];

// The draw function a D_POINTER readout holds: it draws a box of its own
// with its lower-left corner at *pptCorner (u32Unused is 0).
typedef void INFO_READOUT_DRAW_FUNCTION(BITMAP* pBitmap, POINT* pptCorner, U32 u32Unused, U32 nLang);

// The overlays: the navigation boxes while navigating ("INIP", or the
// trolling motor's navigation "GLNO"; the track chart also counts its
// position hold), otherwise the view's own boxes. The boxes' transparency is
// the byte of the layer's user word that the palette chooses; the sonar
// overlay draws them opaque when the picture starts above the row.
void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_INFO_vDrawInfoLayer_Instrumentation_BirdsEyeView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The row of the given slots, its borders and separators, the cursor bar and
// the navigation marks above the row.
void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec,
                                                  const FOURCHARID* fcidSelection, S32 number_of_infoboxes);
// The cursor bar along the top edge while a cursor is active ("ICAC").
void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec, POINT pt);
// The cursor bar of the rotating-sonar views (bearing and distance of its
// cursor on black).
void T_INFO_vDrawInfoLayer_MssCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The cursor mark at ("ICPX", "ICPY"): the waypoint cursor over a waypoint
// (with bWaypointCursorEnabled) or a trolling-motor path.
void T_INFO_vDrawCursor(BITMAP* pBitmap, U32 nLang, BOOLEAN bWaypointCursorEnabled);
// The bar above the row that names the waypoint navigated to or what the
// trolling motor works with, its lower-left corner at *pt.
void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* pt);
// The man-overboard bar at *pt, across the screen after the MOB icon's
// square: where it happened ("MOB at:", latitude over longitude), the way
// back (bearing over distance, "IBRG" and "IDTG" of the navigation to the
// MOB point) and the time since ("MOBT"), each section as wide as its texts
// in the language and the values now, with what the bar leaves shared out.
void T_INFO_vDrawInfoLayer_ManOverboardBar(BITMAP* pBitmap, POINT* pt);
// The right edge of the bar's texts.
constexpr S32 MOB_BAR_RIGHT = 795;
// The bar's sections: the first column of each (the red line before the
// second and third stands 2 pixels to their left) and what each needs.
struct MOB_BAR_LAYOUT {
  S32 s32Place, s32Way, s32Time;
  S32 s32PlaceNeed, s32WayNeed, s32TimeNeed;
};
MOB_BAR_LAYOUT T_INFO_stManOverboardBarLayout(S32 x, U32 nLang);

// The room the row takes under a chart window of the view: 105 when every
// box under the window shows a readout, else 0 (0 for views without the
// row).
S32 T_INFO_s32Instrumentation2_Chart_YOrigin(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// 162 when a box whose band meets nMinY..nMaxY shows a drawable readout,
// else 0.
S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY);
S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY);
// Six test boxes for the items "DDB1" to "DDB6" down the top left corner.
void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustification, U32 nLang);
