// Choosing the current view by number, by name and from the view selection
// menu (the menu VIEW held for a second opens). The next-view rule, the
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

// ---- The view selection menu ---------------------------------------------------
// The express menu of VIRTUAL_DISPLAY_VIEW_LAYER (full window): one action per
// view selectable now, titled with the view's name and in the views' order;
// the action closes the menus and makes its view current. Nothing is
// registered while no view is selectable, before the system runs or in the
// system status state (its keys are the start-up task's), so the menu does
// not exist then.

// The most entries the menu holds.
constexpr int T_VIEW_SELECT_MENU_ENTRIES = 48;

// Removes every entry registered last time.
void T_VIEW_vUnRegisterSelectViewMenu(void);
// Registers the menu with the views selectable now.
void T_VIEW_vRegisterSelectViewMenu(void);
// The view of entry nEntry as registered last time (NO_VIEW_PRIORITY for none).
LAYER_ID T_VIEW_layerSelectViewMenuEntry(int nEntry);
// What the entry's action does: closes the menus and makes its view current
// when that view is still selectable.
void T_VIEW_vSelectViewMenuEntry(int nEntry);
