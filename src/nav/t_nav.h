// Task body of NAVTASK, and what other subsystems ask of the navigation task.
#pragma once

#include "chartkit/gr_draw.h"
#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"

void T_NAV_vMain(void);

// One drawn view, as its caller describes it to every navigation overlay.
// Positions are Mercator metres; the window's rows count up from the bottom.
// The chart views fill the 2D fields, the perspective and 3D views also the
// perspective and 3D ones, the radar and the rotating sonar fPixelsPerMM.
typedef struct tag_NAV_VIEW_INFO {
  BITMAP* pBitmap;         // the window's drawing target
  GR_CONTEXT GrContext;    // the chart kit's context over the same surface
  POINT ptBoatMM;          // boat position
  float fBoatHeading;      // boat heading, degrees
  POINT ptCenterMM;        // the position shown at CenterOffset
  POINT CenterOffset;      // window pixel of ptCenterMM
  POINT ptOffsetCenterMM;  // centre handed to the 3D projection
  POINT ptCenterRel;       // centre of the cached chart image, kept by the chart views
  float fHeading;          // heading of the view, degrees
  S32 nChartRotation;      // whole degrees
  GP_ROTCONTEXT RotContext;
  S32 nWindowWidth;
  S32 nWindowHeight;
  S32 nChartScale;    // zoom step, larger showing a wider area
  S32 nPixelsPerMMM;  // pixels per Mercator metre times 2^20
  S32 nEyeOffsetMM;   // perspective: eye behind the centre
  S32 nHorizonMM;     // perspective: distance of the horizon
  POINT ptDataOrigin;  // 3D: origin of the terrain data
  S32 nNumTiles;       // 3D: terrain tiles in use
  S32 nClipBottom;     // perspective clip lines
  S32 nClipLeftBottom;
  S32 nClipRightBottom;
  S32 nClipLeftHorizon;
  S32 nClipRightHorizon;
  U32 u32VerticalExaggeration;  // 3D
  S32 nCenterTile;              // 3D: tile at the centre
  S32 nWaterHeightFixed;        // 3D: water level, fixed point
  BOOLEAN bSummitRender;        // perspective drawn by the 3D chart's projection
  BOOLEAN bCursorActive;
  float fPixelsPerMM;  // radar and rotating sonar: pixels per Mercator metre
} NAV_VIEW_INFO;

// One row of the scale-bar tables: the labels of one, two and three steps,
// the unit text (22 languages) and one step in metres, rounded. The chart's
// scale bar, the target rings, the waypoint grid and the casting rings all
// step by it.
typedef struct {
  const char* sNumber;
  const char* sNumber2;
  const char* sNumber3;
  LANG_TEXT sUnits;
  U32 nMeters;
} SCALE_BAR_LENGTHS;
// The row of chart zoom step nChartScale (8 to 25; a step outside takes the
// nearest, 8 or 25) in the table of the user's distance unit: kilometres
// (4), nautical miles with metres (33), nautical miles with feet (32), else
// statute miles. Never null.
const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale);

// The start-up of the task, in order, before its first wait: "TNAV" (a
// second owner is fatal), the state items and subscriptions, the visibility
// and auto-zoom timers (no timer for the first is fatal, for the second only
// disables the auto-zoom restore), the network service when the address is
// ready, and the chart engine's navigation patterns and bitmaps.
void T_NAV_vInit(void);
// The semaphores the task waits on, 0-terminated: its mailbox (43), the
// engine timer (81), the visibility timer (232), man overboard (101), GPS
// detected (111) and the auto-zoom timer (243).
const SEMA* T_NAV_pWaitList(void);
// Serves one semaphore of the wait list as the task's loop does: for the
// mailbox, every waiting message is handled and then released.
void T_NAV_vServe(SEMA sema);
// Hands one message to its command's handler; the caller releases it. A
// command the task does not know is left alone.
void T_NAV_vHandleMessage(GENERIC_MESSAGE* pMsg);
// How many messages of that command reached their handler since start (a
// diagnostic of the dispatch; unknown commands are not counted).
U32 T_NAV_u32HandledCount(U32 u32Cmd);

// ---- View tests ---------------------------------------------------------------------------
// Each takes a view and, where shown, a split; UNKNOWN_VIEW and UNKNOWN_SPLIT
// (-3) stand for the current ones. They read only the view task's current
// view and split and may be called from any task.

// Views in which the navigation task draws its chart overlays.
BOOLEAN T_NAV_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// TRUE when the view shows a chart: the chart view and the chart split views
// (28, 35, 33, 38, 25, 26, 29, 66), and view 58 while the current split is
// the left one.
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView);
// TRUE when that view and window show the chart cursor.
BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// TRUE when that view and window show the main chart (the one the chart
// keys act on).
BOOLEAN T_NAV_bIsMyChartMainView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// TRUE for the two bird's-eye chart views (23 and 25).
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView);
// TRUE where the bird's-eye view shows the cursor: view 23, and view 25 on
// the left.
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The views of two charts side by side (26 and 58), and their left windows.
BOOLEAN T_NAV_bIsMyChartPlusChartView(LAYER_ID eView);
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);

// ---- Busy notice ----------------------------------------------------------------------------
// Shows "Processing tracks, waypoints and routes. Please wait..." over every
// view (layer NOTE_LAYER), asks for an immediate redraw and sleeps one second
// on the caller's thread so that the notice is on screen before the work
// starts; not for the view task.
void T_NAV_vStartBusy(void);
// Withdraws the notice.
void T_NAV_vStopBusy(void);
// Nothing: the notice does not change while it shows.
void T_NAV_vRefreshBusy(void);
// Whether the notice is shown, read and written without touching the layer.
BOOLEAN T_NAV_bIsBusyNotice(void);
void T_NAV_vSetBusyNotice(BOOLEAN bBusy);
// Draw routines of the busy notice and of the format notice ("Formatting.
// This may take a while. Unit will reboot when complete.", layer 293).
void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// The navigation data service: nav/t_nav_network.h.

// ---- Visibility --------------------------------------------------------------------------
// Asks the visibility timer to check the visible group again.
void T_NAV_vActivateUpdateHideStatus(void);

// ---- Targets ------------------------------------------------------------------------------
// The NMEA task dropped the target of this MMSI from index nIndex of the AIS
// table (the caller holds resource 68): when the open AIS target list was
// focused on it, the focus moves to the vessel now at that index, or to the
// new last one when it was the last; the first one keeps its row.
// Defined with the target list (navmanager/t_nav_edit_ais.cpp).
void T_NAV_vDeleteTargetListIndex(U32 u32MMSI, int nIndex);

// ---- Cursor and marks ----------------------------------------------------------------------
// Removes the navigation task's snapshot preview (layer
// SNAPSHOT_PREVIEW_LAYER and its buffers) when one is shown; otherwise does
// nothing. Called before the view changes.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);
// Draw routine of SNAPSHOT_PREVIEW_LAYER: the loaded snapshot image over the
// bitmap from the top left, rows of 800 pixels, then the preview border.
// Nothing while no snapshot is loaded.
void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// TRUE while a man-overboard point is set.
BOOLEAN T_NAV_bIsMOBInProgress(void);
// MARK: a saved waypoint at the cursor or, with none shown, at the boat, with
// the icon of "SWDI" (nav/t_nav_mark.h). On the caller's thread.
void T_NAV_vHandleMark(void);
// Writes the cursor's bearing "ICBH" (degrees true, D_HEADING) and distance
// "ICBD" (internal distance unit, D_DISTANCE) from the boat, both points in
// Mercator metres, writer priority 2, no time-out.
void T_NAV_vUpdateCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor);
// The waypoint under a cursor: its index, NO_CURSOR_WAYPOINT (0xFFFF) for
// none, kept in "ICWP" (writer priority 2). Called by the sonar and radar
// cursor views from their own tasks.
constexpr U32 NO_CURSOR_WAYPOINT = 0xFFFF;
void T_NAV_vUpdateCursorWaypoint(U32 u32CursorWaypoint);
