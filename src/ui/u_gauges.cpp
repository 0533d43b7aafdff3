// The gauge interface record (ui/u_gauges.h): written once at start before
// the tasks run, read by them without a lock afterwards.
#include "ui/u_gauges.h"

namespace {

// Routes each gauge call through a function pointer in one static record. The record starts
// zeroed, so until U_GAUGES_vSetInterface fills it each call falls back to doing nothing or to a
// fixed answer. Every pointer is tested on its own, so a partly filled record works too.
U_GAUGES_INTERFACE s_gauges;

}  // namespace

void U_GAUGES_vSetInterface(const U_GAUGES_INTERFACE* pInterface) {
  // The record is copied, so the caller's own need not outlive the call; null puts the empty
  // record back.
  s_gauges = pInterface != nullptr ? *pInterface : U_GAUGES_INTERFACE{};
}

// Without a handler the answer is TRUE, so a caller that tests it goes on as after a handler's
// TRUE.
BOOLEAN U_GAUGES_bStart(void) { return s_gauges.pfnStart != nullptr ? s_gauges.pfnStart() : TRUE; }

BOOLEAN U_GAUGES_bRunStart(void) { return s_gauges.pfnRunStart != nullptr ? s_gauges.pfnRunStart() : TRUE; }

void U_GAUGES_vHandleNewData(MESSAGE_NEW_DATA* pMsg) {
  if (s_gauges.pfnHandleNewData != nullptr) s_gauges.pfnHandleNewData(pMsg);
}

void U_GAUGES_vOnTick(void) {
  if (s_gauges.pfnOnTick != nullptr) s_gauges.pfnOnTick();
}

void U_GAUGES_vSetRedrawStaticPart(void) {
  if (s_gauges.pfnSetRedrawStaticPart != nullptr) s_gauges.pfnSetRedrawStaticPart();
}

void U_GAUGES_vRestoreSlotsDefault(void) {
  if (s_gauges.pfnRestoreSlotsDefault != nullptr) s_gauges.pfnRestoreSlotsDefault();
}

void U_GAUGES_vSetupGatewayMenus(U32 u32State) {
  // Any value other than 0 selects the registering pair. The menus go before the units in both
  // directions, and a missing handler skips only its own step.
  void (*pfnMenus)(void) = u32State != 0 ? s_gauges.pfnRegisterGatewayMenus : s_gauges.pfnUnRegisterGatewayMenus;
  void (*pfnUnits)(void) = u32State != 0 ? s_gauges.pfnRegisterUnits : s_gauges.pfnUnRegisterUnits;
  if (pfnMenus != nullptr) pfnMenus();
  if (pfnUnits != nullptr) pfnUnits();
}

BOOLEAN U_GAUGES_bOwnsViewsRow(U32 u32Layer) {
  return s_gauges.pfnOwnsViewsRow != nullptr ? s_gauges.pfnOwnsViewsRow(u32Layer) : FALSE;
}

void U_GAUGES_vSetViewRegistration(U32 u32Layer, U32 u32Register) {
  if (s_gauges.pfnSetViewRegistration != nullptr) s_gauges.pfnSetViewRegistration(u32Layer, u32Register);
}

void U_GAUGES_vSaveViewsVisibility(void) {
  if (s_gauges.pfnSaveViewsVisibility != nullptr) s_gauges.pfnSaveViewsVisibility();
}

void U_GAUGES_vRebuildSelectViewMenu(void) {
  // The old menu is removed before the new one is registered; the other order would take away the
  // menu just made.
  if (s_gauges.pfnUnRegisterSelectViewMenu != nullptr) s_gauges.pfnUnRegisterSelectViewMenu();
  if (s_gauges.pfnRegisterSelectViewMenu != nullptr) s_gauges.pfnRegisterSelectViewMenu();
}

void U_GAUGES_vResetReadoutSubMenuStatus(void) {
  if (s_gauges.pfnResetReadoutSubMenuStatus != nullptr) s_gauges.pfnResetReadoutSubMenuStatus();
}

BOOLEAN U_GAUGES_bGetReadoutSubMenuStatus(void) {
  return s_gauges.pfnGetReadoutSubMenuStatus != nullptr ? s_gauges.pfnGetReadoutSubMenuStatus() : FALSE;
}

void U_GAUGES_vUpdateReadoutMenuItems(void) {
  if (s_gauges.pfnUpdateReadoutMenuItems != nullptr) s_gauges.pfnUpdateReadoutMenuItems();
}

void U_GAUGES_vRegisterReadoutSubMenuItems(U32 u32Index) {
  if (s_gauges.pfnRegisterReadoutSubMenuItems != nullptr) s_gauges.pfnRegisterReadoutSubMenuItems(u32Index);
}

void U_GAUGES_vGetCurrentItemName(U32 u32Index, LANG_TEXT* pSubName) {
  // Without a handler the output is still written, so the caller does not read an unset pointer.
  // With one, pSubName is passed on untested, null included.
  if (s_gauges.pfnGetCurrentItemName != nullptr)
    s_gauges.pfnGetCurrentItemName(u32Index, pSubName);
  else if (pSubName != nullptr)
    *pSubName = nullptr;
}

BOOLEAN U_GAUGES_bIsSourceAvailable(U32 context) {
  return s_gauges.pfnIsSourceAvailable != nullptr ? s_gauges.pfnIsSourceAvailable(context) : TRUE;
}
