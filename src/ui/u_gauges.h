// The NMEA 2000 instrument gauges as the view, view key, keyboard and menu
// tasks reach them: the gauge views, the readout slot menus, the gateway's
// menus and the Views menu. The gauge controller fills the record at start,
// before the tasks run; until then there are no gauges: the calls do nothing,
// no Views row is the gauges' own, no readout sub-menu is open, a slot names
// no item and every data source counts as available.
#pragma once

#include "common/db_msg.h"
#include "common/datadict.h"
#include "kernel/l_types.h"

typedef struct {
  // The view task's start, its first CMD_ID_RUN_SYSTEM, its settings
  // notices and the start of each frame.
  BOOLEAN (*pfnStart)(void);
  BOOLEAN (*pfnRunStart)(void);
  void (*pfnHandleNewData)(MESSAGE_NEW_DATA* pMsg);
  void (*pfnOnTick)(void);
  // The current gauge view redraws its static part on the next frame.
  void (*pfnSetRedrawStaticPart)(void);
  // The default readout of every slot (point-of-sale reset, inline test).
  void (*pfnRestoreSlotsDefault)(void);
  // The gateway's menus and the unit selectors, while instrument data come.
  void (*pfnRegisterGatewayMenus)(void);
  void (*pfnUnRegisterGatewayMenus)(void);
  void (*pfnRegisterUnits)(void);
  void (*pfnUnRegisterUnits)(void);
  // The Views tab rows the gauges make themselves, and the registration of
  // a background view (u32Register TRUE) or its removal.
  BOOLEAN (*pfnOwnsViewsRow)(U32 u32Layer);
  void (*pfnSetViewRegistration)(U32 u32Layer, U32 u32Register);
  // At shutdown: which gauge views are offered.
  void (*pfnSaveViewsVisibility)(void);
  // The Views menu, rebuilt when VIEW is held.
  void (*pfnUnRegisterSelectViewMenu)(void);
  void (*pfnRegisterSelectViewMenu)(void);
  // The readout slot menus.
  void (*pfnResetReadoutSubMenuStatus)(void);
  BOOLEAN (*pfnGetReadoutSubMenuStatus)(void);
  void (*pfnUpdateReadoutMenuItems)(void);
  void (*pfnRegisterReadoutSubMenuItems)(U32 u32Index);
  void (*pfnGetCurrentItemName)(U32 u32Index, LANG_TEXT* pSubName);
  // Whether a source menu's data source is there (its title is greyed if not).
  BOOLEAN (*pfnIsSourceAvailable)(U32 context);
} U_GAUGES_INTERFACE;

// Keeps a copy of the record (null: no gauges). Called once at start.
void U_GAUGES_vSetInterface(const U_GAUGES_INTERFACE* pInterface);

BOOLEAN U_GAUGES_bStart(void);
BOOLEAN U_GAUGES_bRunStart(void);
void U_GAUGES_vHandleNewData(MESSAGE_NEW_DATA* pMsg);
void U_GAUGES_vOnTick(void);
void U_GAUGES_vSetRedrawStaticPart(void);
void U_GAUGES_vRestoreSlotsDefault(void);
// "SNID" changed: the gateway's menus and the unit selectors come (u32State
// not 0) or go.
void U_GAUGES_vSetupGatewayMenus(U32 u32State);
BOOLEAN U_GAUGES_bOwnsViewsRow(U32 u32Layer);
void U_GAUGES_vSetViewRegistration(U32 u32Layer, U32 u32Register);
void U_GAUGES_vSaveViewsVisibility(void);
void U_GAUGES_vRebuildSelectViewMenu(void);
void U_GAUGES_vResetReadoutSubMenuStatus(void);
BOOLEAN U_GAUGES_bGetReadoutSubMenuStatus(void);
void U_GAUGES_vUpdateReadoutMenuItems(void);
void U_GAUGES_vRegisterReadoutSubMenuItems(U32 u32Index);
// *pSubName null when no gauges are there.
void U_GAUGES_vGetCurrentItemName(U32 u32Index, LANG_TEXT* pSubName);
BOOLEAN U_GAUGES_bIsSourceAvailable(U32 context);
