// The imaging zoom windows: the magnifier boxes that follow the sonar cursor
// over the down-looking (Plumbscan, "Di") and the side-looking (Flankscan,
// "Si") pictures. The magnified picture is built again from the column
// stores at the stored resolution, the pixels between two pings blended
// linearly, and drawn over the view by the readout layer with a white and
// red frame and cross-hair marks pointing at the cursor.
//
// The cursor is read from the readout items "ICAC" (on), "ICPX", "ICPY"
// (frame position, y from the bottom); the zoom levels from "IPBZ" and
// "IFKZ" (0 off, 1 to 3).
//
// Everything runs on the view task's thread; the history task only sets
// bForceUpdate (T_N_HISTORY_vForceZoomWindowUpdate).
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "sonarview/s_grayscale.h"

typedef struct {
  BOOLEAN bActive;
  BOOLEAN bForceUpdate;
  S32 s32Width, s32Height;  // the picture area the box lives in
  S32 s32LeftEdge, s32RightEdge, s32TopEdge, s32BottomEdge;
  S32 s32TopOffset;  // rows at the top of the area the picture leaves (the boat strip)
  S32 s32ZoomWidth, s32ZoomHeight;
  S32 s32ZoomFactor;  // screen pixels per picture pixel
  POINT ptWindow;     // lower-left corner of the magnified picture
  POINT ptCursor;     // the cursor of the last build
  BITMAP* pBitmap;    // the magnified picture (at most 400 x 300)
  LAYER_ID eView;
  const GRAYSCALE_TABLE* pGrayScaleTable;
} FK_ZOOM_WINDOW_TYPE;

constexpr S32 ZOOM_WINDOW_MAX_WIDTH = 400;
constexpr S32 ZOOM_WINDOW_MAX_HEIGHT = 300;

extern FK_ZOOM_WINDOW_TYPE PbZoomWin;
extern FK_ZOOM_WINDOW_TYPE FkZoomWin;
// Magnification of the zoom levels 0 (off) to 3.
extern const U8 s_u8PbZoomTable[4];
extern const U8 s_u8FkZoomTable[4];

// Both boxes inactive, their pictures empty, a rebuild forced.
void T_N_HISTORY_vInitialiseZoomWindows(void);
// The next update rebuilds both boxes (palette, sensitivity, filter or
// layout changed).
void T_N_HISTORY_vForceZoomWindowUpdate(void);

// Brings the Plumbscan box up to date for the frame being drawn; TRUE when
// it is shown.
BOOLEAN T_N_HISTORY_bUpdatePbZoomWindow(WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Brings the Flankscan box up to date; s32BoatIconHeight is the height of
// the boat strip's icon of the frame. TRUE when it is shown.
BOOLEAN T_N_HISTORY_bUpdateFkZoomWindow(WINDOW_SPECIFICATION_POINTER psWindowSpec, S32 s32BoatIconHeight);
// One zoom row of s32WindowWidth samples (at most 400) from store slot
// u32Index of beams 2 (left, reversed: shallowest next to s32LCPixel) and 3
// (right, from s32RCPixel on). The depth bounds are ping sample indexes.
void T_N_HISTORY_vBuildFkZoomRow(U32 u32Index, U8* u8ZoomRow, S32 s32LCPixel, S32 s32RCPixel, S32 s32WindowWidth,
                                 S32 s32MinDepthL, S32 s32MaxDepthL, S32 s32MinDepthR, S32 s32MaxDepthR,
                                 BOOLEAN bLeftBeamActive, BOOLEAN bRightBeamActive);

// The side stores (beams 2 and 3) are emptied before the next side picture.
void T_N_HISTORY_vClearFKBuffer(void);
// Empties them now when asked (view task, before a side picture).
void T_N_HISTORY_vClearFKBufferIfRequested(void);

// Draw the box when it is shown in this view and half; TRUE with its zoom
// factor and top offset (each output may be null), else FALSE and 0.
BOOLEAN T_N_HISTORY_bDrawPbZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                      S32* ps32PbZoomFactor, S32* ps32TopOffset);
BOOLEAN T_N_HISTORY_bDrawFkZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                      S32* ps32FkZoomFactor, S32* ps32TopOffset);

// Whether the box belongs to the view and its active half (-3: the current
// view or split).
BOOLEAN T_N_HISTORY_bIsPlumbscanZoomView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bIsFlankscanZoomView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
