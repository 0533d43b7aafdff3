// The offset, source and unit menus of the NMEA 2000 data.
//
// The source items are rebuilt every time the user opens "NMEA2K Sources",
// on the menu task's thread, under resource 96 (RES_DATA_SOURCE); the check
// functions read the same tables under it. The source lists themselves stay
// under their own resource 95, which is never held here: each list is copied
// out first. The source texts come from the gateway on the network, so an
// item text is built within its 64 bytes whatever the description holds,
// and an item number outside the table is refused.
#include "nmea/gui_sources.h"

#include <algorithm>
#include <cstring>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "network/t_ethernet.h"
#include "nmea/gui.h"
#include "nmea/nmea2k_source.h"
#include "system/h_database.h"
#include "system/model.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// The offset texts. The same pointers are passed when the sliders are registered and when they are
// removed, so the register and unregister functions have to name the same tables.
const char* const NMEA2K_DATA_OFFSET[NUM_LANGUAGES] = UI_TEXT(NMEA2K_DATA_OFFSET);
const char* const DEPTH_ADJUSTMENT[NUM_LANGUAGES] = UI_TEXT(DEPTH_ADJUSTMENT);
const char* const Heading_Adjustment[NUM_LANGUAGES] = UI_TEXT(Heading_Adjustment);
const char* const TEMP_ADJUSTMENT[NUM_LANGUAGES] = UI_TEXT(TEMP_ADJUSTMENT);
const char* const STW_ADJUSTMENT[NUM_LANGUAGES] = UI_TEXT(STW_ADJUSTMENT);
const char* const Degrees[NUM_LANGUAGES] = UI_TEXT(Degrees);

const char* const NMEA_GATEWAY[NUM_LANGUAGES] = UI_TEXT(NMEA_GATEWAY);
const char* const NMEA_SOURCES[NUM_LANGUAGES] = UI_TEXT(NMEA_SOURCES);
const char* const Source_Engine_1[NUM_LANGUAGES] = UI_TEXT(Source_Engine_1);
const char* const Source_Engine_2[NUM_LANGUAGES] = UI_TEXT(Source_Engine_2);
const char* const Source_Tank_1[NUM_LANGUAGES] = UI_TEXT(Source_Tank_1);
const char* const Source_Tank_2[NUM_LANGUAGES] = UI_TEXT(Source_Tank_2);
const char* const Source_Speed[NUM_LANGUAGES] = UI_TEXT(Source_Speed);
const char* const Source_Depth[NUM_LANGUAGES] = UI_TEXT(Source_Depth);
const char* const Source_Attitude[NUM_LANGUAGES] = UI_TEXT(Source_Attitude);
const char* const Source_Heading[NUM_LANGUAGES] = UI_TEXT(Source_Heading);
const char* const Source_TempAir[NUM_LANGUAGES] = UI_TEXT(Source_TempAir);
const char* const Source_TempWater[NUM_LANGUAGES] = UI_TEXT(Source_TempWater);
const char* const Source_Humidity[NUM_LANGUAGES] = UI_TEXT(Source_Humidity);
const char* const Source_Pressure[NUM_LANGUAGES] = UI_TEXT(Source_Pressure);
const char* const Source_Wind[NUM_LANGUAGES] = UI_TEXT(Source_Wind);

const char* const PressureUnitsN2k[NUM_LANGUAGES] = UI_TEXT(PressureUnitsN2k);
const char* const Pressure_kPa[NUM_LANGUAGES] = UI_TEXT(Pressure_kPa);
const char* const Pressure_PSI[NUM_LANGUAGES] = UI_TEXT(Pressure_PSI);
const char* const Units_Volume[NUM_LANGUAGES] = UI_TEXT(Units_Volume);
const char* const Volume_Liters[NUM_LANGUAGES] = UI_TEXT(Volume_Liters);
const char* const Volume_Gallons[NUM_LANGUAGES] = UI_TEXT(Volume_Gallons);

// A row holds a unit, the lowest and highest offset in that unit, and the step. In the four tables
// here the closing U_NONE row repeats the range and step of the first row.
const MENU_LIMITS DepthOffsetLimits[] = {
    {U_FEET, -10, 10, 0.1f}, {U_METRES, -3, 3, 0.1f}, {U_FATHOMS, -4, 4, 0.1f}, {U_NONE, -10, 10, 0.1f}};
// From -179 to 180 in steps of 1 gives 360 settings, so each whole-degree rotation occurs once;
// -180 is left out because it equals 180.
const MENU_LIMITS HeadingOffsetLimits[] = {
    {U_DEG_TRUE, -179, 180, 1}, {U_DEG_MAGNETIC, -179, 180, 1}, {U_NONE, -179, 180, 1}};
const MENU_LIMITS TempWaterOffsetLimits[] = {
    {U_FAHRENHEIT, -10, 10, 1}, {U_CELSIUS, -24, 12, 0.5f}, {U_NONE, -10, 10, 1}};
// The ranges are about the same speed in each unit: 10 mph is 16.1 km/h or 8.7 knots, rounded to
// 16 and 9.
const MENU_LIMITS SpeedCalibration[] = {
    {U_MPH, -10, 10, 0.5f}, {U_KPH, -16, 16, 0.5f}, {U_KNOTS, -9, 9, 0.5f}, {U_NONE, -10, 10, 0.5f}};

const LANG_TEXT s_apOffsetMenu[] = {NMEA2K_DATA_OFFSET};
const LANG_TEXT s_apSourcesMenu[] = {NMEA_SOURCES};

// One source sub-menu: its text, the one-entry list that opens it, its place, and the kind and
// instance under which the source functions know its devices.
struct SourceRow {
  LANG_TEXT pName;
  const LANG_TEXT* pSelf;
  MENU_PRIORITY priority;
  E_SOURCE_TYPE eKind;
  U8 u8Instance;
};
const LANG_TEXT s_apEngine1[] = {Source_Engine_1}, s_apEngine2[] = {Source_Engine_2}, s_apTank1[] = {Source_Tank_1},
                s_apTank2[] = {Source_Tank_2}, s_apSpeed[] = {Source_Speed}, s_apDepth[] = {Source_Depth},
                s_apAttitude[] = {Source_Attitude}, s_apHeading[] = {Source_Heading}, s_apTempAir[] = {Source_TempAir},
                s_apTempWater[] = {Source_TempWater}, s_apHumidity[] = {Source_Humidity},
                s_apPressure[] = {Source_Pressure}, s_apWind[] = {Source_Wind};
// Registering, unregistering and filling the source menus all loop over this table, so a row added
// here takes part in all three. Engine and tank appear twice, told apart by instance 1 and 2; the
// other kinds use instance 1.
const SourceRow s_aRows[] = {
    {Source_Engine_1, s_apEngine1, MENU_DATA_SOURCES_ENGINESOURCES_1, e_NMEA2kSourceEngine, 1},
    {Source_Engine_2, s_apEngine2, MENU_DATA_SOURCES_ENGINESOURCES_2, e_NMEA2kSourceEngine, 2},
    {Source_Tank_1, s_apTank1, MENU_DATA_SOURCES_FUELTANKSOURCES_1, e_NMEA2kSourceTank, 1},
    {Source_Tank_2, s_apTank2, MENU_DATA_SOURCES_FUELTANKSOURCES_2, e_NMEA2kSourceTank, 2},
    {Source_Speed, s_apSpeed, MENU_DATA_SOURCES_STW, e_NMEA2kSourceSpeed, 1},
    {Source_Depth, s_apDepth, MENU_DATA_SOURCES_DEPTH, e_NMEA2kSourceDepth, 1},
    {Source_Attitude, s_apAttitude, MENU_DATA_SOURCES_ATTITUDE, e_NMEA2kSourceAttitude, 1},
    {Source_Heading, s_apHeading, MENU_DATA_SOURCES_HEADING, e_NMEA2kSourceHeading, 1},
    {Source_TempAir, s_apTempAir, MENU_DATA_SOURCES_TEMPAIR, e_NMEA2kSourceTempAir, 1},
    {Source_TempWater, s_apTempWater, MENU_DATA_SOURCES_TEMPWATER, e_NMEA2kSourceTempWater, 1},
    {Source_Humidity, s_apHumidity, MENU_DATA_SOURCES_HUMIDITY, e_NMEA2kSourceHumidity, 1},
    {Source_Pressure, s_apPressure, MENU_DATA_SOURCES_PRESSURE, e_NMEA2kSourcePressure, 1},
    {Source_Wind, s_apWind, MENU_DATA_SOURCES_WIND, e_NMEA2kSourceWind, 1},
};

// Choices and values are paired by position, here and for the volume: entry 1 is the text
// Pressure_PSI and the value U_PSI. Reordering one list means reordering the other.
const LANG_TEXT s_apPressureChoices[] = {Pressure_kPa, Pressure_PSI};
const U32 s_au32PressureValues[] = {U_KPA, U_PSI};
const LANG_TEXT s_apVolumeChoices[] = {Volume_Liters, Volume_Gallons};
const U32 s_au32VolumeValues[] = {U_LITRES, U_USGALLONS};

// What each dynamic item stands for.
struct T_MenuItemContext {
  E_SOURCE_TYPE eSourceType;
  U8 u8Instance;
  // The position in the source list with placeholder entries counted, because the source functions
  // expect that index and not the item's place in the menu.
  U32 u32Index;
};

// The dynamic items; resource 96 guards them.
T_MenuItemContext s_aMenuItemContext[GUI_SOURCE_ITEMS];
// The item texts themselves. The buffers never move, so the pointers in s_MenuItemName are set
// once and the texts are rewritten behind them.
char s_strSourceName[GUI_SOURCE_ITEMS][GUI_SOURCE_TEXT];
const char* s_MenuItemName[GUI_SOURCE_ITEMS][NUM_LANGUAGES];
// The sub-menu each item was put in, needed to take it out again at the next rebuild.
LANG_TEXT s_MenuName[GUI_SOURCE_ITEMS];
// Items 0 to this count less one are registered. It is raised only after the menu accepted an
// item, so there are no gaps.
U32 s_u32CntMenuItems = 0;
bool s_bNamesFilled = false;

// The lists' placeholder entry ("no source"): it is no device to choose.
bool bPlaceholder(const char* p) { return std::strncmp(p, "BRW\nNone", GUI_SOURCE_TEXT) == 0; }

// One row's texts, copied out of the source list (resource 95) so that
// nothing here runs under it.
struct Copy {
  char texts[NMEA2K_MAX_SOURCES][NMEA2K_SOURCE_TEXT];
};

// Adds the devices of one row to its sub-menu, in two passes over the copied list: the first
// counts the real devices, the second registers them. The caller holds resource 96 and has set the
// item count to 0 before the first row.
void vAddRow(const SourceRow& row, Copy& c) {
  // The count is limited to what the copy can hold, however many sources the list reports.
  const U32 u32Count = std::min<U32>(NMEA2kSource_u32GetSourceCount(row.eKind), NMEA2K_MAX_SOURCES);
  // The buffer is shared by the rows, so without clearing it the texts of the previous row could
  // show through where fewer entries are written.
  std::memset(c.texts, 0, sizeof c.texts);
  NMEA2kSource_u32GetSourceInfo(row.eKind, row.u8Instance, c.texts, u32Count);
  U32 u32Devices = 0;
  for (U32 i = 0; i < u32Count; i++)
    if (!bPlaceholder(c.texts[i])) u32Devices++;
  // A single device (or none) leaves nothing to choose.
  if (u32Devices <= 1) return;
  // With the list placeholder, A, B there are two devices: A is registered with list index 1 and B
  // with 2, while their item numbers simply follow on from the rows before.
  for (U32 i = 0; i < u32Count; i++) {
    if (bPlaceholder(c.texts[i])) continue;
    if (s_u32CntMenuItems >= GUI_SOURCE_ITEMS) {
      log_me("NMEA2K sources: more than %u source items, the rest not listed", (unsigned)GUI_SOURCE_ITEMS);
      return;
    }
    const U32 n = s_u32CntMenuItems;
    // Context and text are written before the item is registered, so item n is complete by the
    // time the menu can ask about it.
    s_aMenuItemContext[n] = {row.eKind, row.u8Instance, i};
    GUI_vSourceItemText(c.texts[i], s_strSourceName[n]);
    // If the menu refuses an item the count is not raised, and the next row uses slot n again. The
    // remaining devices of this row are not tried.
    if (!U_MENU_bRegisterSubMenuCheckListMenu(s_MenuItemName[n], row.pName, nullptr,
                                              static_cast<MENU_PRIORITY>(MENU_DATA_SOURCES_LIST_START + n), n,
                                              &GUI_bIsDataSourceSelected, &GUI_bUserSelectDataSource, M_BASIC))
      return;
    s_MenuName[n] = row.pName;
    s_u32CntMenuItems = n + 1;
  }
}

// TRUE only when the item can be read and is also marked valid; the value itself is not of
// interest.
bool bFetchValid(FOURCHARID fcid) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(fcid, &v, &bValid, nullptr) && bValid;
}

}  // namespace

// Makes the menu text from a source description whose parts are separated by line feeds. The first
// part is dropped, the second line feed becomes ", SN" and later ones are copied:
// "Maker\nSounder\n1234" gives "Sounder, SN1234". A null description or one without a line feed
// gives an empty text. pOut has to hold GUI_SOURCE_TEXT bytes, as it is cleared in full.
void GUI_vSourceItemText(const char* pDescription, char* pOut) {
  if (pOut == nullptr) return;
  std::memset(pOut, 0, GUI_SOURCE_TEXT);
  if (pDescription == nullptr) return;
  // The end is searched for within NMEA2K_SOURCE_TEXT bytes, so a description that fills its field
  // without a closing 0 is not read beyond it.
  const char* pEnd = static_cast<const char*>(std::memchr(pDescription, 0, NMEA2K_SOURCE_TEXT));
  if (pEnd == nullptr) pEnd = pDescription + NMEA2K_SOURCE_TEXT;
  const char* pFirst = std::find(pDescription, pEnd, '\n');
  if (pFirst == pEnd) return;
  U32 n = 0;
  bool bSecondSeen = false;
  // The test on n + 1 keeps the last byte free for the closing 0; a text that is too long is cut.
  for (const char* p = pFirst + 1; p < pEnd && n + 1 < GUI_SOURCE_TEXT; ++p) {
    if (*p == '\n' && !bSecondSeen) {
      bSecondSeen = true;
      for (char c : {',', ' ', 'S', 'N'}) {
        // The loop condition covers one character per round, but four are written here, so each
        // needs its own test.
        if (n + 1 >= GUI_SOURCE_TEXT) break;
        pOut[n++] = c;
      }
      continue;
    }
    pOut[n++] = *p;
  }
  pOut[n] = 0;
}

// The entry in Setup comes first, then the four sliders that name it as their parent. Each slider
// edits one database item, with limits chosen from the table for its quantity. The argument has no
// influence.
void GUI_vRegisterDataOffsetMenus(BOOLEAN bConnected) {
  (void)bConnected;
  U_MENU_bRegisterMainSubMenu(NMEA2K_DATA_OFFSET, Setup, MENU_SA_DATA_OFFSETS, s_apOffsetMenu, s_apOffsetMenu, nullptr,
                              1, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(TEMP_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_TEMP1,
                                    FCID("SOT0"), TempWaterOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(DEPTH_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_DEPTH,
                                    FCID("SOD1"), DepthOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Heading_Adjustment, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_HEADING,
                                    FCID("SOHD"), HeadingOffsetLimits, nullptr, nullptr, Degrees, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(STW_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_STW, FCID("SOSW"),
                                    SpeedCalibration, nullptr, nullptr, nullptr, M_BASIC);
}

// The reverse of the registration: the sliders go while their parent entry still exists, then the
// entry itself.
void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bConnected) {
  (void)bConnected;
  U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, DEPTH_ADJUSTMENT);
  U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, Heading_Adjustment);
  U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, STW_ADJUSTMENT);
  U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, TEMP_ADJUSTMENT);
  U_MENU_bUnregisterMainMenuItem(NMEA2K_DATA_OFFSET, Setup);
}

// The source sub-menus are registered empty. Opening the entry runs GUI_vSetupDataSourceMenus,
// which fills them with the devices known at that moment.
void GUI_vRegisterGatewayMenus(void) {
  U_MENU_bRegisterMainSubMenuWithAction(NMEA_GATEWAY, Startup_Accessories, MENU_GATEWAY, s_apSourcesMenu,
                                        s_apSourcesMenu, nullptr, 1, M_BASIC, &GUI_vSetupDataSourceMenus);
  for (const SourceRow& r : s_aRows)
    U_MENU_bRegisterSubMenuSubMenu(r.pName, NMEA_SOURCES, nullptr, r.priority, r.pSelf, r.pSelf, nullptr, 1, M_BASIC);
}

// Takes out the fixed sub-menus and the entry. The device items and their count are left; the next
// GUI_vSetupDataSourceMenus removes them by name.
void GUI_vUnRegisterGatewayMenus(void) {
  for (const SourceRow& r : s_aRows) U_MENU_bUnregisterSubMenuItem(NMEA_SOURCES, r.pName);
  U_MENU_bUnregisterMainMenuItem(NMEA_GATEWAY, Startup_Accessories);
  T_ETHERNET_vHandleNMEA2kNetSourceStatus(FALSE, 255);
}

// Rebuilds the device items: the old ones are removed, the count returns to 0 and each row adds
// its devices again. The lock is held throughout, so the check functions wait and do not see a
// half-filled table.
void GUI_vSetupDataSourceMenus(void) {
  static Copy s_copy;  // 16 KiB: kept off the menu task's stack
  L_MUTEX_Hold hold(RES_DATA_SOURCE);
  // A device has one text for every language, so all language entries of an item point to the same
  // buffer. Once is enough, as the buffers stay where they are.
  if (!s_bNamesFilled) {
    for (U32 n = 0; n < GUI_SOURCE_ITEMS; n++)
      for (int l = 0; l < NUM_LANGUAGES; l++) s_MenuItemName[n][l] = s_strSourceName[n];
    s_bNamesFilled = true;
  }
  // This has to come before vAddRow, which overwrites the texts and parent names by which the old
  // items are removed.
  for (U32 n = 0; n < s_u32CntMenuItems; n++)
    if (s_MenuName[n] != nullptr) U_MENU_bUnregisterSubMenuItem(s_MenuName[n], s_MenuItemName[n]);
  s_u32CntMenuItems = 0;
  for (const SourceRow& r : s_aRows) vAddRow(r, s_copy);
}

// The context is the item number given at registration. The entry is copied under resource 96 and
// the lock released before the source list is asked, so the two resources are not held together.
// The item is ticked when its list index is the selected one.
BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context) {
  if (u32Context >= GUI_SOURCE_ITEMS) return FALSE;
  T_MenuItemContext c;
  {
    L_MUTEX_Hold hold(RES_DATA_SOURCE);
    c = s_aMenuItemContext[u32Context];
  }
  return NMEA2kSource_u32GetSourceIndex(c.eSourceType, c.u8Instance) == c.u32Index ? TRUE : FALSE;
}

// Makes the picked device the source for its kind and instance. The key click tells the user
// whether the source list accepted it, and the result goes back to the menu.
BOOLEAN GUI_bUserSelectDataSource(U32 u32Context) {
  // The number is tested before it is used as an index; an item outside the table gets the bad key
  // click and changes nothing.
  if (u32Context >= GUI_SOURCE_ITEMS) {
    log_me("NMEA2K sources: item %u refused", (unsigned)u32Context);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return FALSE;
  }
  T_MenuItemContext c;
  {
    L_MUTEX_Hold hold(RES_DATA_SOURCE);
    c = s_aMenuItemContext[u32Context];
  }
  const BOOLEAN b = NMEA2kSource_bSetSelectedSource(c.eSourceType, c.u8Instance, c.u32Index);
  L_SEMA_Signal(b ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  return b;
}

// Writes a default unit only where no valid one is stored, so an earlier choice survives. This
// comes before the return for domestic models, which get no selectors but still need the two items
// set.
void GUI_vRegisterNMEA2KUnits(void) {
  const bool bDomestic = MODEL_bDomesticModel();
  if (!bFetchValid(FCID("SUPN"))) H_DATABASE_bUpdateValueU32(FCID("SUPN"), bDomestic ? U_PSI : U_KPA, P_NORMAL);
  if (!bFetchValid(FCID("SUFR")))
    H_DATABASE_bUpdateValueU32(FCID("SUFR"), bDomestic ? U_USGALLONS : U_LITRES, P_NORMAL);
  if (bDomestic) return;
  U_MENU_bRegisterMainSelectorMenu(PressureUnitsN2k, Setup, MENU_UNITS_PRESSURE, FCID("SUPN"), 2, s_apPressureChoices,
                                   s_au32PressureValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Units_Volume, Setup, MENU_UNITS_VOLUME, FCID("SUFR"), 2, s_apVolumeChoices,
                                   s_au32VolumeValues, M_BASIC);
}

void GUI_vUnRegisterNMEA2KUnits(void) {
  // Domestic models never had the selectors registered, so there is nothing to remove.
  if (MODEL_bDomesticModel()) return;
  U_MENU_bUnregisterMainMenuItem(PressureUnitsN2k, Setup);
  U_MENU_bUnregisterMainMenuItem(Units_Volume, Setup);
}

U32 GUI_u32SourceItemCount(void) {
  L_MUTEX_Hold hold(RES_DATA_SOURCE);
  return s_u32CntMenuItems;
}
// Bounded by the table and not by the count, so it also returns the text of a slot not in use:
// empty if never filled, otherwise the last text written there.
const char* GUI_pcSourceItemText(U32 n) { return n < GUI_SOURCE_ITEMS ? s_strSourceName[n] : nullptr; }
// Bounded by the count, as a parent name above it is left over from an earlier rebuild.
LANG_TEXT GUI_pSourceItemMenu(U32 n) { return n < s_u32CntMenuItems ? s_MenuName[n] : nullptr; }
LANG_TEXT GUI_pSourceItemName(U32 n) { return n < GUI_SOURCE_ITEMS ? s_MenuItemName[n] : nullptr; }
