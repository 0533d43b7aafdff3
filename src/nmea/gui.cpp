// Least forms of the NMEA 2000 instrument gauge interface.
#include "nmea/gui.h"

#include <algorithm>
#include <iterator>

#include "graphics/t_view_select.h"
#include "nmea/nmea2k_source.h"
#include "system/h_database.h"

namespace {
float s_Offset[DI_MAX];
constexpr U32 s_OffsetIds[] = {1, 5, 6, 8, 9, 10, 11, 12, 125, 126, 132, 133,
                               154, 161, 162, 163, 164, 170, 171, 172, 173, 174, 175};
}  // namespace

BOOLEAN GUI_bStart(void) { return TRUE; }
BOOLEAN GUI_bRunStart(void) { return TRUE; }
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg) { (void)pMsg; }
void GUI_OnTick(void) {
  U32 u32Erd = 0, u32Snid = 0;
  S32 s32State = STATE_STARTUP;
  H_DATABASE_bFetchU32(FCID("IERD"), &u32Erd, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SNID"), &u32Snid, nullptr, nullptr);
  NMEA2kSource_bDataRefresh(0);
  BOOLEAN bPresent = FALSE;
  if (s32State == STATE_SIMULATION || s32State == STATE_POINT_OF_SALE)
    bPresent = TRUE;
  else
    bPresent = u32Erd == 1 && (NMEA2kSource_bIsNMEA2kGatewayConnected() || NMEA2kSource_bIsSourceValid());
  if (u32Snid != static_cast<U32>(bPresent)) H_DATABASE_bUpdateValueU32(FCID("SNID"), bPresent, P_NORMAL);
}
BOOLEAN GUI_bDataAdjustOffset(U32 u32DataId) {
  return std::find(std::begin(s_OffsetIds), std::end(s_OffsetIds), u32DataId) != std::end(s_OffsetIds) ? TRUE : FALSE;
}
float* GUI_pGetDataOffsetArray(void) { return s_Offset; }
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
