// The keys of the 360 views: the cursor on the circular picture (pulled
// back onto the ring), the heading offset of the pod, placing the quick and
// isolated sweep areas, the 360 zoom and the info key's sweep commands.
// History task. Angles are motor steps (1600 a turn).
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "system/h_keyboard.h"
#include "ui/u_keyboard.h"

// The view takes 360 keys: the full or half 360 view, or the 360 + 2D and
// 360 + chart views (whose right pane is the 360 picture).
BOOLEAN T_N_HISTORY_bIs360View(LAYER_ID eView);
// The history task's key handling in front of the 2D view keys: the 360
// sweep settings and the image-enhance dialogs take the exit key first,
// an open dialog the cursor key, and in a 360 view the cursor, zoom and
// info keys are the 360 view's. TRUE when the key was taken.
BOOLEAN T_N_HISTORY_bHandle360Keys(const MSG_KEY_CHANGE* pKey, LAYER_ID eView);

// The single actions (also for tests).
// Exit while an area or quick sweep is being set (TRUE: taken).
BOOLEAN T_N_HISTORY_bMssExitSweepSetting(void);
// Exit while the heading offset is being set (TRUE: taken).
BOOLEAN T_N_HISTORY_bMssExitHeadingOffset(void);
void T_N_HISTORY_vMssCursorKey(CURSOR_POSITION eDirection, U32 u32Count);
void T_N_HISTORY_vMssZoomKey(BOOLEAN bZoomIn);
void T_N_HISTORY_vMssInfoKey(void);
// The cursor's offset from the centre (centre minus cursor point).
POINT T_N_HISTORY_ptMssCursorOffset(void);
void T_N_HISTORY_vMssSetCursorOffset(POINT pt);
// The cursor's place on the earth ("ICLN", "ICLT" in Mercator metres,
// "ICLV"), while the chart is shown on the 360 picture ("SNIM") and the
// boat's position and heading are known (or frozen with a zoomed picture):
// the point at the cursor's range and bearing from the boat, the bearing
// counted from the heading (the picture is heading-up). A cursor no longer
// active leaves no waypoint under it.
void T_N_HISTORY_vMssCursorPosition(void);
// The bearing in degrees of an offset (centre minus point), 0 straight up.
float T_N_HISTORY_fMssBearing(S32 x, S32 y);
extern BOOLEAN s_bCursorInitWithNoMove;
extern U32 s_u32PPIZoom;
// A view came on screen: the cursor, zoom and info keys are taken while a
// 360 view is on screen and given back when another view comes.
void T_N_HISTORY_v360ViewShown(LAYER_ID eView);
