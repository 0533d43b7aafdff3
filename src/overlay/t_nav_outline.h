// The perspective pane's ground outlined on the 2D chart beside it (drawn
// by T_NAV_vRender3DViewOutline of the chart overlay, view 25 with "SPVO"),
// and its steps, for tests.
#pragma once

#include "chart/ts_display.h"
#include "nav/t_nav.h"

// The outline's points (Mercator offsets from pNVI's centre), 2n + 6 of
// them for a horizon angle of 8n to 8n + 7 degrees; 0 when the pane's
// values are missing or the 3D chart has no frame to show.
S32 T_NAV_nOutlinePoints(NAV_VIEW_INFO* pNVI, POINT (&aPoints)[20]);
// The steps on the pane found by the last T_NAV_nOutlinePoints: the near
// right corner whose pixel is (nRightClip, 0), by halving from E/2; the
// bearing (1 to 63 degrees) whose point on the horizon lies at column
// nRightClip.
BOOLEAN T_NAV_bOutlineNearCorner(GP_ROTCONTEXT* pSearch, S32 nRightClip, POINT* pptCorner);
S32 T_NAV_nOutlineHorizonAngle(GP_ROTCONTEXT* pSearch, S32 nRightClip);
