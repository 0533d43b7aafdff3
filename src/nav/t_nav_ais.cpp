// Navigation's AIS items: the "AIS" menu of "Accessories", registered once
// on the first decoded AIS sentence and kept for the life of the process,
// its two actions, and the cursor put on a target.
#include "nav/t_nav_ais.h"

#include <atomic>

#include "chart/t_chart_info.h"
#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_db.h"
#include "nav/t_nav_keys.h"
#include "common/u_datum.h"
#include "nav/t_nav_views.h"
#include "nav/t_nav_texts.h"
#include "navmanager/t_nav_group.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Registers the AIS submenu tree and carries out what its entries start: a setup routine runs and
// a key-click tone reports the outcome. The registration is guarded by one atomic flag, which the
// query function reads back. Putting the cursor on a target first gathers the boat's and the
// target's data under the AIS lock, then converts the position and writes the cursor's database
// items without it.
const char* const AIS[NUM_LANGUAGES] = UI_TEXT(AIS);
const char* const Track_Target[NUM_LANGUAGES] = UI_TEXT(Track_Target);
const char* const CPA_Limits[NUM_LANGUAGES] = UI_TEXT(CPA_Limits);
const char* const Target_List[NUM_LANGUAGES] = UI_TEXT(Target_List);
const char* const Target_Course_Line[NUM_LANGUAGES] = UI_TEXT(Target_Course_Line);
const char* const MMSI_Label[NUM_LANGUAGES] = UI_TEXT(MMSI_Label);

namespace {

// Set at the start of the registration, not at its end, so a reader can see true while the menu
// calls are still running.
std::atomic<bool> s_bAISMenusRegistered{false};

const LANG_TEXT kAisSub[1] = {AIS};
// Texts and values are paired by index, and the selectors below pass 2 as the length of both.
const LANG_TEXT kOffOn[2] = {Nav_Off, Nav_On};
const U32 kOffOnValues[2] = {0, 1};
const LANG_TEXT kHiddenVisible[2] = {Hidden, Visible};
const U32 kHiddenVisibleValues[2] = {0, 1};
// The course line's length in seconds of the target's travel, up to an hour.
const MENU_LIMITS kCourseLine[] = {{U_NONE, 0, 3600, 10}};
// The slider's upper limit of 3600 seconds written as minutes and seconds; change the two
// together.
const char* const Sixty_Minutes[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("60:00");

}  // namespace

void T_NAV_vSetupAISMenuItems(void) {
  // The exchange tests and sets in one step, so of two tasks arriving together just one gets false
  // back and goes on to register.
  if (s_bAISMenusRegistered.exchange(true)) return;
  // Registered first because the entries that follow name AIS as their parent.
  U_MENU_bRegisterMainSubMenu(AIS, Startup_Accessories, MENU_AIS, kAisSub, kAisSub, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Track_Target, AIS, nullptr, MENU_AIS_TRACK_OPTION, FCID("SAIS"), 2, kOffOn,
                                      kOffOnValues, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(CPA_Limits, AIS, nullptr, MENU_AIS_CPA_LIMIT, T_NAV_vAisCPALimit, FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(Target_List, AIS, nullptr, MENU_AIS_TARGET_LIST, T_NAV_vAisTargetList, FALSE,
                                    M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Target_Course_Line, AIS, nullptr, MENU_AIS_COURSE_LINE, FCID("STCL"), kCourseLine,
                                    Nav_Off, Sixty_Minutes, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(MMSI_Label, AIS, nullptr, MENU_AIS_LABEL_OPTION, FCID("SLBL"), 2, kHiddenVisible,
                                      kHiddenVisibleValues, M_BASIC);
  T_NAV_vSetRadarAisConnected(TRUE);
  T_CHART_INFO_vAddNearestTargetVessel();
}

BOOLEAN T_NAV_bAISMenusRegistered(void) { return s_bAISMenusRegistered.load() ? TRUE : FALSE; }

// The setup's result picks the tone, so a list that could not open is heard as a refusal.
void T_NAV_vAisTargetList(void) { L_SEMA_Signal(T_NAV_vAisTargetListSetup() ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void T_NAV_vAisCPALimit(void) {
  T_NAV_EDIT_vAisLimitsSetUp();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget) {
  using namespace t_nav_db;
  // A null target ends without a tone, unlike the refusals below.
  if (pTarget == nullptr) return;
  POSITION at{};
  S32 s32Lat = 0, s32Lon = 0;
  float fHeading = 0.0f, fHeadingC = 0.0f;
  {
    // Held for the database reads and the target's record alike; the early returns release it
    // through the destructor.
    L_MUTEX_Hold ais(RES_AIS_DATA);
    // The boat's position and a heading, the compass's ("IHDC") before the
    // GPS's ("IHDG"): either will do.
    const bool bHeadingC = bReadFloat("IHDC", &fHeadingC);
    // The GPS heading is read just when the compass one failed, and a missing latitude or
    // longitude refuses before the cursor is touched.
    if (!bReadS32("ILAT", &s32Lat) || !bReadS32("ILON", &s32Lon) || !(bHeadingC || bReadFloat("IHDG", &fHeading))) {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    if (bHeadingC) fHeading = fHeadingC;
    if (!bReadTrue("ICAC")) T_NAV_vMakeCursorActive();
    if (!pTarget->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX]) {
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    // Copied out so that nothing after this block needs the record or the lock.
    at = {pTarget->aisInfo.Latitude, pTarget->aisInfo.Longitude};
  }
  POINT mm{};
  if (nv_DegrToMeter(&at, &mm) != NV_SUCCESS) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  vPutS32("ICLT", mm.y, D_POSITION_LAT_MM);
  vPutS32("ICLN", mm.x, D_POSITION_LON_MM);
  vPutFloat("ICHD", fHeading, D_HEADING);
  U32 u32Datum = 0;
  // The datum shift comes after the conversion to metres, so it changes just the degrees written
  // below. If the setting cannot be read, the degrees stay unshifted.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
    WGS84_2_Datum(at.lat, at.lon, &at.lat, &at.lon, u32Datum);
  vPutFloat("ICTD", (float)at.lat, D_POSITION_LAT);
  vPutFloat("ICND", (float)at.lon, D_POSITION_LON);
  // POINT takes x first, hence longitude before latitude, matching mm.
  const POINT boat{s32Lon, s32Lat};
  T_NAV_vUpdateCursorDistAndBearing(&boat, &mm);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
