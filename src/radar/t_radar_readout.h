// The radar's readout boxes, key help and cursor (t_radar_readout.cpp).
#pragma once

#include <cstddef>

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

enum READOUT_BOX_POSITION : U32 { LEFT_READOUTBOX = 0, RIGHT_READOUTBOX = 1 };

// The value texts of the boxes: VRM "%.3f" up to 10 else "%.0f"; EBL whole
// degrees of fmod(e + 360, 360) with the degree sign (above 359.5: 0); the
// ring spacing and the range by their table values.
void T_RADAR_vFormatVrm(float f, char* pc, size_t n);
void T_RADAR_vFormatEbl(float f, char* pc, size_t n);
void T_RADAR_vFormatRingInterval(float f, char* pc, size_t n);
void T_RADAR_vFormatRangeValue(float f, char* pc, size_t n);
// Widths the range, ring and VRM lines need, at least 133.
U32 T_RADAR_vComputeRadarRangeWidth(void);
U32 T_RADAR_vComputeRingIntervalWidth(void);
U32 T_RADAR_vComputeVRMWidth(BOOLEAN bSecond);
// One box with its lower-left corner at pt: the lower one of a column (49
// high; bJoined: a box stands on it) and the one on top (45 high; bOpenTop:
// its top left open). fcid "CRGN", "CRRG", "CRV1" or "CRV2" chooses the
// contents (the upper box knows the VRMs only).
void T_RADAR_vDrawUnderReadoutBox(BITMAP* pB, POINT pt, BOOLEAN bJoined, FOURCHARID fcid, U32 u32Width,
                                  READOUT_BOX_POSITION eBox);
void T_RADAR_vDrawUpperReadoutBox(BITMAP* pB, POINT pt, BOOLEAN bOpenTop, FOURCHARID fcid, U32 u32Width,
                                  READOUT_BOX_POSITION eBox);
void T_RADAR_vSetShowTopGrayBorder(void);
void T_RADAR_vClearShowTopGrayBorder(void);
// The key help of the heading-line and sector edits, and of the EBL/VRM
// edit, at the window's left edge.
void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* pBitmap, S32 s32Left);
void T_RADAR_vDrawOverlayEblVrmCursorActionBox(BITMAP* pBitmap, S32 s32Left);
// The cursor's screen position (tests), and the cursor as at program start.
POINT T_RADAR_tCursorScreenPosition(void);
void T_RADAR_vResetCursorForTest(void);
