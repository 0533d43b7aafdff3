// Task body of CHARTTASK.
#pragma once

void T_CHART_vMain(void);

#include "graphics/g_color.h"
#include "kernel/l_types.h"

// ---- The chart task's steps, for its loop and for tests ------------------------------
// Start of the task: mailbox item "TCRT", defaults, subscriptions, palette,
// the auto-zoom and render timers (fatal "No Timers" without the latter).
void T_CHART_vStart(void);
// One wake-up: the semaphore's work, then the image drop asked for.
void T_CHART_vServe(SEMA sema);
// Drains mailbox 13; TRUE from a detailed render's checkpoint, where the
// handlers that re-render also abort that render.
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress);
// The chart settings' defaults: writer priority 2 when forced (factory
// reset), else 14.
void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// "SPAL" 2 blue, 3 black, any other white: the navigation and cartography
// palettes into colour-table entries 96..111 and 148..195.
void T_CHART_vApplyPalette(S32 s32Palette);
// The 48 cartography colours of a palette ("SPAL" value, as above).
const COLOR* T_CHART_pcolCartographyPalette(S32 s32Palette);
// A tick of the auto-zoom timer: each pane's hold-off after a manual zoom.
void T_CHART_vAutoZoomTick(void);
// The declutter timer ran out: the images go and declutter ends.
void T_CHART_vDeclutterTimeUp(void);
BOOLEAN T_CHART_bDeclutterOn(void);
// The auto zoom may set a new scale (read and cleared by the chart view).
BOOLEAN T_CHART_bTakeUpdateAutoZoomScale(void);
// The overlay alpha of the main or right pane (0..255).
U8 T_CHART_u8OverlayAlpha(BOOLEAN bRight);
// A card that can hold charts is in the slot, as the task last heard.
BOOLEAN T_CHART_bSlotInserted(U32 u32Slot);
// Reloads of the charts since the start.
U32 T_CHART_u32Reloads(void);
// The chart source "SCSL" as the task holds it.
S32 T_CHART_eChartSelect(void);
// The render of one chart pane at its scale (see t_chart_background.h).
BOOLEAN T_CHART_bBackgroundRender(S32 s32Scale, U8 u8ChartType);
// A handler asked the detailed render in progress to stop: TRUE once, and
// the request is cleared.
BOOLEAN T_CHART_bTakeAbortRequest(void);
// The boat's speed crossed into another auto-zoom range: chart/t_chart_orient.h.

#include <stddef.h>

#include <atomic>

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"

// ---- What the navigation task asks of the chart task ----------------------

// Draw routine of a 2D chart pane (view task): chart/t_chart_view.h.
void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The "Chart Declutter" express action, and its end on a zoom.
void T_CHART_vChartDeclutter(void);
void T_CHART_vChartDeclutterHandleZoom(void);
// The Depthweave layer folders of the last scan of card 0 or 1 (0: none).
U32 T_CHART_vGetDepthweaveMask(U32 u32Card);
// Records the slot of the lake chart just opened: "CACR" and "CARB" for the
// right window (bExpress), else "CCAB", and the base path text.
void T_CHART_vResetDepthweaveDB(U32 u32Slot, BOOLEAN bExpress);
// The slot of the active lake chart set, -1 for none.
S32 T_CHART_nActiveTarnwrightDevice(void);
// The side of the chart + chart view that became active shows its card's
// lake chart: the right (or full) window the card of "CACR", the left one
// that of the chart source ("SCSL" auto or left card: slot 0, right card:
// slot 1); the lake list is registered again.
void T_CHART_vSwitchDualMMC(SPLIT_WINDOW_TYPE eSide);
// Points the lake instance at base layer u32BaseLayer of the card with live
// depth-map folders (0: the base chart, of the other card when it holds
// one; k: folder k - 1) and sets the pane's base path text; both panes are
// marked updated.
void T_CHART_vBaseLayerSwitch(U32 u32BaseLayer, char* pcPath, BOOLEAN bRight);
// Points the lake instance at the overlay layer's folder (or the base
// layer's, or a base chart, without an overlay) and records the path texts.
void T_CHART_vOverlaySwitch(U32 u32BaseLayer, U32 u32OverlayLayer, char* pcBasePath, char* pcOverlayPath,
                            BOOLEAN bRight);
// Contour following: the lake folders to trace contours in, in the order
// to try them, 8 bytes each, and how many. Without depth-map folders on
// either card: the open folder, 1. Otherwise the shown pane's base and
// overlay, prioritised: a base in a live depth-map folder ("RQ/".."RQ3/")
// alone (1); an overlay in one, or a satellite layer, first (swapped); then
// 2 when swapped over a bare-slot base, 1 for a bare-slot base or when
// swapped, else 0.
U32 T_CHART_nGetFTCPaths(char* pcFirst, char* pcSecond);
U32 T_CHART_vPrioritizeFTCPaths(const char* pcBase, const char* pcOverlay, char* pcFirst, char* pcSecond,
                                BOOLEAN bRight);
// Points the lake instance at the folder of a path text unless it is the
// open one.
void T_CHART_vSetGlidraPath(const char* pcPath);
// The chart task's chart-selection item, registered on the caller's thread.
void T_CHART_vCallRegisterChartSelectMenuItem(void);
// Marks both panes' saved bitmaps invalid and asks the chart task to drop
// every cached image (at the end of its next wake-up). Tracks, contours and
// the chart offset changing call it.
void T_CHART_vReRenderAll(void);

// ---- What the chart task shares with the chart views ------------------------------
// Plain flags between two tasks, hence atomics.

// How complete a pane's saved frame is.
typedef enum : S32 {
  SBS_NONE = 0,
  SBS_FAST_IN_PROGRESS = 1,
  SBS_FAST_COMPLETE = 2,
  SBS_PARTIAL_PLUS_FAST_IN_PROGRESS = 3,  // an image short of the window, completed by a fast render
  SBS_PARTIAL_PLUS_FAST_COMPLETE = 4,
  SBS_COMPLETE = 5,
} RENDERING_STATE;

// The flags of one chart pane: the main (or full-screen) chart, or the left
// pane of the chart + chart view.
typedef struct tagCHART_BITMAP_STATE {
  std::atomic<BOOLEAN> bInvalidateSavedBitmap;       // the view must rebuild its saved frame
  std::atomic<RENDERING_STATE> eSavedBitmapState;    // written by the views
  std::atomic<BOOLEAN> bBitmapUpdateAvailable;       // a newer cached image exists
} CHART_BITMAP_STATE;

CHART_BITMAP_STATE* T_CHART_pBitmapState(BOOLEAN bLeftPane);
// Chart files are loaded and may be rendered: FALSE from the start until
// they are loaded, and during every reload.
BOOLEAN T_CHART_bChartsAreLoaded(void);
// Set by the chart task around every load of the chart files.
void T_CHART_vSetChartsAvailable(BOOLEAN bAvailable);
// The path id and transparency of the images a pane is drawn from: with
// live depth-map folders on either card, the right pane's layers (only for
// the right pane of the chart + chart view) or the main ones, "base",
// "base overlay O" with an overlay shown at a non-zero alpha; with no such
// folders the empty path and transparency 0.
void T_CHART_vImagePathForPane(BOOLEAN bLeftPane, char* pcPath, size_t uSize, U8* pu8Transparency);
// The pane's lake layers as above: the base and overlay path texts (8
// bytes each) and the satellite option.
void T_CHART_vLayerPathsForPane(BOOLEAN bLeftPane, char* pcBase, char* pcOverlay, U32* pu32Satellite);
// The colour of a chart pane with nothing charted on it.
constexpr COLOR T_CHART_colorWater = G_COLOR_colorFromRGB888(0x9c, 0xc8, 0xe8);
