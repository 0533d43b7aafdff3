// Checks that every table a menu registration hands over outlives the
// registration: the menu task reads the message later and keeps the item's
// pointers for good, so none may point into the sender's stack. Each table
// is read as well, so that AddressSanitizer with
// detect_stack_use_after_return=1 reports one left in a returned frame.
#pragma once

#include <gtest/gtest.h>

#include "pelvar_test.h"
#include "ui/u_menu.h"

namespace pelvar_menu_held {

template <typename T>
inline void Held(const char* what, const T* p, U32 n) {
  if (p == nullptr) return;
  EXPECT_FALSE(pelvar_test_on_stack(p)) << what << " points into a stack frame";
  volatile unsigned char sink = 0;
  for (U32 i = 0; i < n; ++i) sink = sink ^ reinterpret_cast<const volatile unsigned char*>(p + i)[0];
  (void)sink;
}

inline void Text(const char* what, LANG_TEXT t) { Held(what, t, 1); }

}  // namespace pelvar_menu_held

inline void pelvar_expect_menu_held(const MENU_DESCRIPTOR& d) {
  using namespace pelvar_menu_held;
  Text("title", d.pMenuName);
  const CONTROL_PARAMETERS& c = d.parameters;
  switch (d.control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
      Held("limits", c.slider.pLimits, 1);
      Held("step levels", c.slider.pLevels, 1);
      Text("suffix", c.slider.valueStrSuffix);
      Text("left label", c.slider.pCtrlTextLeft);
      Text("right label", c.slider.pCtrlTextRight);
      break;
    case M_PROGRESS_BAR:
      Held("limits", c.progress.pLimits, 1);
      Text("suffix", c.progress.valueStrSuffix);
      Text("left label", c.progress.pCtrlTextLeft);
      Text("right label", c.progress.pCtrlTextRight);
      break;
    case M_NUMERIC_ENTRY:
      Held("limits", c.numEntry.pLimits, 1);
      Text("suffix", c.numEntry.valueStrSuffix);
      break;
    case M_SELECTION_BOX:
      Held("choice texts", c.selector.pSelectionList, c.selector.numberSelections);
      Held("choice icons", c.selector.pSelectionIcons, c.selector.numberSelections);
      Held("choice values", c.selector.pSelectionValueArray, c.selector.numberSelections);
      break;
    case M_SELECTION_BUTTONS: Held("button texts", c.button.pButtonText, c.button.numberButtons); break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
      Held("sub-menu choices", c.submenu.pSubMenuChoices, c.submenu.numberChoices);
      Held("sub-menu names", c.submenu.pSubMenuNames, c.submenu.numberChoices);
      Held("sub-menu icons", c.submenu.pSubMenuIcons, c.submenu.numberChoices);
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      Held("action texts", c.actionList.pActionListChoices, c.actionList.numberChoices);
      Held("actions", c.actionList.pt2Function, c.actionList.numberChoices);
      Held("confirmations", c.actionList.bConfirm, c.actionList.numberChoices);
      break;
    case M_ANGLE_ADJUST:
      Held("limits", c.angleadjust.pLimits, 1);
      Text("check item", c.angleadjust.pChkItemName);
      break;
    default: break;
  }
}
