// Navigation's AIS items, least form: of the AIS menu only its first item,
// the switch that turns AIS tracking on; the cursor put on a target without
// the chart cursor's further work.
#include "nav/t_nav_ais.h"

#include <atomic>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "nav/nv_mercator.h"
#include "nav/t_nav_texts.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu.h"

const char* const AIS[NUM_LANGUAGES] = UI_TEXT(AIS);
const char* const Track_Target[NUM_LANGUAGES] = UI_TEXT(Track_Target);

namespace {

std::atomic<bool> s_bAISMenusRegistered{false};

const LANG_TEXT kAisSub[1] = {AIS};
const LANG_TEXT kOffOn[2] = {Nav_Off, Nav_On};
const U32 kOffOnValues[2] = {0, 1};

}  // namespace

void T_NAV_vSetupAISMenuItems(void) {
  if (s_bAISMenusRegistered.exchange(true)) return;
  U_MENU_bRegisterMainSubMenu(AIS, Startup_Accessories, MENU_AIS, kAisSub, kAisSub, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Track_Target, AIS, nullptr, MENU_AIS_TRACK_OPTION, FCID("SAIS"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
}

void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget) {
  if (pTarget == nullptr) return;
  const POSITION at = {pTarget->aisInfo.Latitude, pTarget->aisInfo.Longitude};
  POINT mm{};
  if (nv_DegrToMeter(&at, &mm) != NV_SUCCESS) return;
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), mm.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), mm.x, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
}
