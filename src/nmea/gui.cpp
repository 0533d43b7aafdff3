// Least forms of the NMEA 2000 instrument gauge interface.
#include "nmea/gui.h"

#include "graphics/t_view_select.h"

BOOLEAN GUI_bStart(void) { return TRUE; }
BOOLEAN GUI_bRunStart(void) { return TRUE; }
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg) { (void)pMsg; }
void GUI_OnTick(void) {}
void GUI_vSetRedrawStaticPart(void) {}
void GUI_vRestoreSlotsDefault(void) {}
void GUI_vRegisterGatewayMenus(void) {}
void GUI_vUnRegisterGatewayMenus(void) {}
void GUI_vRegisterNMEA2KUnits(void) {}
void GUI_vUnRegisterNMEA2KUnits(void) {}
void GUI_vSetViewRegisteration(U32 u32Layer, U32 u32Register) {
  (void)u32Layer;
  (void)u32Register;
}
void GUI_vSaveN2KViewsVisibility(void) {}
void GUI_vResetReadoutSubMenuStatus(void) {}
BOOLEAN GUI_vGetReadoutSubMenuStatus(void) { return FALSE; }
void GUI_vUpdateReadoutMenuItems(void) {}
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index) { (void)u32Index; }
void GUI_pGetCurrentItemName(U32 u32Index, LANG_TEXT* pSubName) {
  (void)u32Index;
  if (pSubName != nullptr) *pSubName = nullptr;
}
BOOLEAN GUI_bIsSourceAvailable(U32 context) {
  (void)context;
  return TRUE;
}
void GUI_vUnRegisterSelectViewMenu(void) { T_VIEW_vUnRegisterSelectViewMenu(); }
void GUI_vRegisterSelectViewMenu(void) { T_VIEW_vRegisterSelectViewMenu(); }
