// The radar picture's drawing (t_radar_draw.cpp): the frame of the radar
// views, the edit modes' overlay and the blanked sector's fill; what the
// readouts, the cursor and the tests need of it.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "nav/t_nav.h"
#include "radar/t_radar_data.h"

// A one-shot request of the info task: it drew the readout boxes itself, so
// the next frame or overlay pass draws none.
enum READOUT_DRAW_STATE : U32 { READOUTBOX_NOT_DRAWING = 0, READOUTBOX_DRAW_IN_WAYPOINTBOX = 1 };

// The overlay layer 321 of the edit modes (view task).
void T_RADAR_vDrawRadarOverlayLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The echoes of the picture in the window: one picture byte a screen pixel,
// the picture's centre on the window's centre above the instrument bar;
// bytes 0 are not drawn, bytes above 8 (strong echoes; the table has 9
// entries) take entry 7, a palette setting outside 0..3 draws palette 1.
void T_RADAR_vColorBitmap(BITMAP* pBitmap, const WINDOW_LOCATION& w, const RADAR_IMAGE_DATA_STRUCT* pImage);
// Whether a 1/1024-turn segment lies in lo..hi (hi may pass 1024).
BOOLEAN T_RADAR_bSectorInRange(U32 u32Segment, U32 u32Lo, U32 u32Hi);
// White blended into the annulus 3 < r^2 <= 57600 around c where the
// segment lies in the sector (start to end clockwise for +1, end to start
// for -1): alpha 86, 140 on the display palettes 2 and 3.
void T_RADAR_vFillArc(BITMAP* pBitmap, POINT c, U32 u32Start, U32 u32End, S8 s8Direction);
// The last radar window drawn, and the last frame's view geometry.
WINDOW_LOCATION T_RADAR_tCursorWindow(void);
const NAV_VIEW_INFO* T_RADAR_pViewInfo(void);
// Tests: the pre-drawn layer forgotten, as before the first frame.
void T_RADAR_vResetDrawingForTest(void);
// Tests: the widest pass the echoes take: 0 one pixel at a time, 1 squares
// of 16 x 16 bytes, 2 (the default) any the processor has.
void T_RADAR_vSetWidestEchoPassForTest(U32 u32Widest);
