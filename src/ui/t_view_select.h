// Choosing the current view by number and by name (the Views menu that VIEW
// held for a second opens is the gauge controller's). The next-view rule, the
// unchecked choice and the split geometry are the view task's own
// (graphics/t_view.h); the VIEW and EXIT keys are the view key task's
// (graphics/t_viewkey.h).
#pragma once

#include "graphics/u_view.h"

// Selects view layerindex when it is selectable (a background view that may
// be shown now), otherwise writes NO_VIEW_PRIORITY to "CVEW". The search runs
// first among the selectable views after the current one, then from the head.
void T_VIEW_vSetSpcifiedBackgroundLayer(LAYER_ID layerindex);

// The layer whose display setting's name in the current language, in upper
// case, equals selectableView (an upper-case name); that display setting is
// set visible (priority 2). UNKNOWN_VIEW when no name matches.
LAYER_ID T_VIEW_GetSelectableView(const char* selectableView);

// The previous selectable view before `current` in list order; the last
// selectable view of the list when `current` is the head's or nothing
// selectable comes before it; NO_VIEW_PRIORITY when none is selectable.
LAYER_ID T_VIEW_layerPriorSelectableView(LAYER_ID current);
