// The limits of the navigation alarms drawn over the navigation views: the
// drift circle around the anchor point, the arrival circle around the point
// steered to and the off-course corridor along the active leg. The 2D chart
// and radar form is T_NAV_vRenderAlarmLimits (overlay/t_nav_overlay.h).
#pragma once

#include "nav/t_nav.h"

// The radius in Mercator metres of a limit of fLimit ground metres at
// northing nCenterYMM: the scaling factor times the whole metres, divided
// by 1024 toward zero. A limit beyond +-2^31 metres (or not a number)
// counts as that bound (or 0).
S64 T_NAV_s64AlarmRadiusMM(S32 nCenterYMM, float fLimit);

// The same limits in the perspective view, or in the 3D chart view when
// pNVI->bSummitRender is set: the corridor is drawn whatever the trolling
// motor does. The caller holds RES_NAV_DATA.
void T_NAV_vRenderPerspectiveAlarmLimits(NAV_VIEW_INFO* pNVI);
