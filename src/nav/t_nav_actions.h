// Menu actions and registrations of the navigation task that the menus,
// views and inputs already name. Least forms until their own work lands:
// each logs its name and does nothing else, so a menu item chosen today
// is seen to be offered and not silently lost.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"

// Track recording (t_nav_track.cpp).
void T_NAV_vStartTrack(void);
void T_NAV_vClearCurrentTrack(void);
void T_NAV_vSaveCurrentTrack(void);
void T_NAV_vCurrentTrackAppearance(void);
void T_NAV_vStopTrack(void);
void T_NAV_vTrackDefaults(void);
// Cursor and chart actions (built: nav/t_nav_cursor.cpp).
void T_NAV_vSelectLakeListToCursorTo(void);
void T_NAV_vSetMapOffset(void);
void T_NAV_vClearMapOffset(void);
void T_NAV_vHandleInfo(void);
void T_NAV_vViewSnapshot(void);
// The last saved route's express actions (built: nav/t_nav_wpt_actions.cpp).
void T_NAV_vEditLastSavedRoute(void);
void T_NAV_vDeleteLastSavedRoute(void);
// Format of the navigation directories.
void T_NAV_vWipeNav(void);
// Chart menu items that follow the chart in use.
#include "nav/t_nav_chartmenu.h"
// Chart and imaging, chart and rotating-sonar combination views.
#include "nav/t_nav_combo.h"
// Keys of the chart views (built: nav/t_nav_keys.cpp).
void T_NAV_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// Trekla paths and contours at the chart cursor: the cursored path, the
// path near the cursor (0xFFFF none), a path's first point, the GOTO key's
// menu of a path, and the contour offered at the cursor (FALSE: none found).
void T_NAV_vUpdateCursorTrekla(U32 u32Path);
U32 T_NAV_nNearByCursorTrekla(void);
BOOLEAN T_NAV_bTreklaStartPoint(U32 u32Path, POINT* pPoint);
void T_NAV_vGoToCursorTrekla(U32 u32Path);
BOOLEAN T_NAV_bOfferContourAtCursor(void);
// Express items of the cursor's waypoint.
void T_NAV_vRegister_Last_Waypoint_Menu(void);
// The current track rebuilt from the flash log (resource 9 held).
void T_NAV_NVRAM_vScanCurrentTrack(void);
