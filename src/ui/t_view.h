// The view task (VIEWTASK, mailbox M_VIEW, directory item "TVUE"): owns the
// composition of the screen. It keeps the list of registered layers
// (graphics/u_view.h) and, when asked to refresh, borrows a display buffer,
// draws the current background view (full screen, or the two sides of a
// split view with the split line, the dimmed inactive side and the
// active-side marker), draws the overlays of that view and of all views, and
// shows the buffer. It draws at most one frame every 100 ms, except the
// expedited frame after a view change, and throws a frame away when the view
// changes while it is being drawn. Draw functions run on its thread.
#pragma once

#include "common/db_msg.h"
#include "graphics/u_view.h"

// CMD_ID_SET_VIEW: makes the view that follows the header current.
typedef struct {
  GENERIC_MESSAGE header;
  LAYER_ID layer;
} MSG_SET_VIEW;

void T_VIEW_vMain(void);

// ---- For other tasks ----------------------------------------------------------

// Asks for an immediate frame: the frame being drawn (if any) is thrown away
// and the view task raises its priority until the new frame is done.
void T_VIEW_vRequestExpeditedViewUpdate(void);
// The view was changed / the frame in progress is to be thrown away. Long
// draw functions poll these and stop early.
BOOLEAN T_VIEW_bViewChangedWhileRendering(void);
BOOLEAN T_VIEW_bViewUpdateCancelled(void);
// Frames started since the previous call.
S32 T_VIEW_s32RefreshesSinceLastRequest(void);

// ---- View selection ---------------------------------------------------------

// Writes the next selectable view after the current one to "CVEW" (wrapping
// to the first; NO_VIEW_PRIORITY when none is selectable). A view is
// selectable when it is a background view that may be shown now.
void T_VIEW_vSetNextBackgroundLayer(void);
// The view that rule chooses, without writing it: the first selectable view
// after the current one, else the first selectable view of the list (which
// may be the current one), else NO_VIEW_PRIORITY.
LAYER_ID T_VIEW_layerNextSelectableView(void);
// Writes the view to "CVEW" unchecked and throws the frame in progress away.
void T_VIEW_vSetBackgroundLayer(LAYER_ID layer);
// The start view chosen at run-system. A view whose task has not registered
// it yet is taken when it registers (within two minutes), unless the user or
// another task chose a view meanwhile; until then the next selectable view
// is shown. A shown view whose task unregisters it waits the same way.
void T_VIEW_vSetStartView(LAYER_ID layer);
// The view still waiting for its layer (however long), or NO_VIEW_PRIORITY.
LAYER_ID T_VIEW_layerPendingStartView(void);
// Whether any main-list entry has that layer number, whatever its display state.
BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID TargeLayer);

// One main-list entry as the view selection walks see it.
typedef struct {
  LAYER_ID layer;
  LAYER_ID where_used;
  BOOLEAN bCurrentDisplayMode;  // may be shown now
  FOURCHARID fcidDisplay;       // the display setting, 0 for none
  LANG_TEXT pString;            // the display setting's name, or null
  DRAW_FUNCTION* pDrawFunction;
  U32 user;                     // the user word given at registration
  LANG_TEXT pPlaybackString;    // the notices' texts over this view, or null
  LANG_TEXT pSimString;
  LANG_TEXT pPOSString;
} T_VIEW_LAYER_INFO;
// Calls pfnVisit for each main-list entry in list order with RES_VIEW_LIST
// held, until it returns FALSE. pfnVisit must not wait for the view task.
void T_VIEW_vWalkLayers(BOOLEAN (*pfnVisit)(const T_VIEW_LAYER_INFO* pInfo, void* pvContext), void* pvContext);

// ---- Split geometry (integer division truncating toward zero) ---------------

// The split position P = width x percent / 100: the left side spans columns 0
// to P - 3, the split line P - 2 to P + 2, the right side P + 3 to width - 1.
S32 T_VIEW_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit);
S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit);

// ---- The task's own steps (also run by tests and benchmarks on their thread) --

// Creates the task's items, publishes "TVUE" (fatal when another task holds
// it) and prepares the instrument interface and the update timer.
void T_VIEW_vInit(void);
// The refresh request (SEMA_VIEW_UPDATE): the expedited frame when one is
// asked for; otherwise a frame now when the last one is 100 ms old, else the
// update timer is started for the rest of the 100 ms (requests coalesce).
void T_VIEW_vHandleUpdateRequest(void);
// Makes the Views rows of views whose display item has its text by now
// (after each wake of the task; nothing to do costs one atomic load).
void T_VIEW_vRegisterPendingViewsRows(void);
// The update timer ran out (SEMA_TIMER_VIEW_UPDATE): the requests that came
// meanwhile are served by one frame now.
void T_VIEW_vHandleUpdateTimer(void);
// Handles one mailbox message (the caller disposes of it).
void T_VIEW_vHandleMessage(GENERIC_MESSAGE* pMsg);
// One frame: borrow a buffer, compose, show it (or give it back when the
// frame was cancelled). Skipped when no buffer is free.
void T_VIEW_vHandleRefreshDisplay(void);
// Clears the view-changed and cancelled flags, then draws the current view and
// its overlays into the bitmap (stopping early when the frame is cancelled).
void T_VIEW_vComposeFrame(BITMAP* pBitmap);
