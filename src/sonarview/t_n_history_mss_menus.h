// The 360 views and menus: the registration of the 360 views with the view
// task and of the 360 settings with the menu task. Each takes TRUE to
// register and FALSE to withdraw.
#pragma once

#include "common/datadict.h"
#include "common/db_msg.h"
#include "common/menu_priority.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"

// The panes of the 360 picture: the full view, the half view and the right
// panes of the 360 + 2D and 360 + chart views.
struct PPI_PANE {
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
};
constexpr U32 NUM_PPI_PANES = 4;
extern const PPI_PANE AllPPIViews[NUM_PPI_PANES];

// The full 360 view ("SVPD", zoom "PPIZ" reset to 0) and the half view ("SVPH").
void vViewPPIDisplay(BOOLEAN bEnable);
void vViewPPIHalfDisplay(BOOLEAN bEnable);
// "360 Sonar Settings" in the Accessories tab (and the alarm and quick-menu
// speed entries); a bow-mounted pod ("YBMT" 1) gets its own offset slider.
void vMenuSweepingSonarSettings(BOOLEAN bEnable);
// The quick menus of the 360 panes and "Display" of the full view.
void vMenuPPIDisplay(BOOLEAN bEnable);
// A bow-mounted pod: no "Deploy Speed" nor "360 Depth"; "360 Offset" -30..0.
void vMenuBowMounted360Offset(BOOLEAN bEnable);
// "360 Sensitivity" (and, in the 360 views, "360 Enhance") in one pane.
void vMenuPPIScanGrayscaleAdjust(BOOLEAN bEnable, MENU_PRIORITY eMenu, LAYER_ID eLayerId, SPLIT_WINDOW_TYPE eSplit);
void S_TRANSDUCER_vMenuPPINonPlaybackItems(BOOLEAN bEnable);

// The pod's mounting as the menus take it: "YBMT" 1 is bow-mounted; any
// other value (a unit or script may write anything) is a deployable pod,
// with one log line for a value that is neither 0, 1 nor 255 (not reported).
BOOLEAN T_N_HISTORY_bPodBowMounted(void);

// The 360 settings and quick menus follow the 360 source: registered once
// when it is found, withdrawn when it is lost.
void T_N_HISTORY_v360MenusFollowSource(BOOLEAN b360Source);

// The rotating unit's state ("YMSS"/"MSSS": 0 not connected, 1 connected,
// 2 deployed) as the 360 views need it: connected and deployed flags; a 0
// is ignored in simulation and point of sale, any other value is logged and
// ignored.
void T_N_HISTORY_vMssUnitState(U32 u32State);

// A setting of the 360 picture changed: sensitivity "SMSS", contrast
// "SMSN", gamma "SMSG", palette "SMSC", sharpening "SMSL" (the grey table
// and the picture are rebuilt) or the circle's placement "SSPO" (1 to 5).
// A value outside its range (written by another unit or a card script) is
// taken at the nearer limit, with a log line.
void T_N_HISTORY_v360PictureSetting(FOURCHARID id, U32 u32Value);
// The 360 grey table from the 360 settings, in the colours of the 360 palette.
void T_N_HISTORY_vRebuildSweepGreyTable(void);

// The 360 items the views need, as the history task receives them: the
// unit's state, the picture settings and, with the pod deployed, the sweep
// status of a view that comes on screen.
void T_N_HISTORY_v360HandleItem(const MESSAGE_NEW_DATA* p);
