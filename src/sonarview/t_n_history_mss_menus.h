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
