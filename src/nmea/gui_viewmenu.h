// The Views menu: the express menu of VIRTUAL_DISPLAY_VIEW_LAYER that VIEW
// held for a second opens. Its groups ("Sonar", "Chart", "Radar", "Data",
// "System") each open the views of the group that are registered with the
// view task and enabled by their settings; an item makes its view current.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

constexpr U32 VIEW_MENU_ROWS = 28;

class CViewSelectMenu {
 public:
  static CViewSelectMenu* pGetInstance(void);
  void vRegisterMenuItem(void);
  void vUnRegisterMenuItem(void);
  void vSetViewRegisteration(U32 u32LayerID, BOOLEAN bRegister);
  BOOLEAN bMoreThenOneEngine(void) { return TRUE; }

  // ---- Tests ----
  // Whether the row of a layer is marked registered (FALSE: no such row).
  static BOOLEAN bRowRegistered(U32 u32LayerID);
  static LANG_TEXT pRowText(U32 u32LayerID);
  static LANG_TEXT pGroupText(U32 u32Group);  // 0 Sonar .. 5 System
  static void vResetForTest(void);

 private:
  CViewSelectMenu() = default;
  void (*m_Fun)(void) = nullptr;
};
