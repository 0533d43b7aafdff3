// The readout slot menus. A slot is two settings: its group item (which of
// the eight group sub-menus opens for it) and its value item (the DATA_ID
// its gauge view shows). "Select Readouts" holds one group selector per slot
// of the current gauge view; moving to a slot registers, in the group
// sub-menus, the values the dictionary's slot masks allow there.
//
// The object is rebuilt on the view task's thread (a view change) and used
// on the menu task's thread (the forwarding functions). Its own bookkeeping
// (which selectors and value items are registered) is kept under one lock,
// so the two threads never tear it; the menus themselves are the menu
// task's, changed only by messages. A view is rebuilt once: the same view
// again changes nothing.
#include "nmea/gui_readout.h"

#include <mutex>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "nmea/nmea2k_data.h"
#include "system/h_database.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// The group texts. The constructor registers each as a sub-menu, and the same pointer later names
// that sub-menu when value items are added or removed, so a group is identified by its table and
// not by its wording.
const char* const System_Readout[NUM_LANGUAGES] = UI_TEXT(System_Readout);
const char* const Speed_Readout[NUM_LANGUAGES] = UI_TEXT(Speed_Readout);
const char* const Depth_Readout[NUM_LANGUAGES] = UI_TEXT(Depth_Readout);
const char* const Vessel_Readout[NUM_LANGUAGES] = UI_TEXT(Vessel_Readout);
const char* const Environment_Readout[NUM_LANGUAGES] = UI_TEXT(Environment_Readout);
const char* const Engine1_Readout[NUM_LANGUAGES] = UI_TEXT(Engine1_Readout);
const char* const Engine2_Readout[NUM_LANGUAGES] = UI_TEXT(Engine2_Readout);
const char* const Wind_Readout[NUM_LANGUAGES] = UI_TEXT(Wind_Readout);
const char* const Readout_Off[NUM_LANGUAGES] = UI_TEXT(Readout_Off);

// The value texts. The two engine groups share most of these tables, such as Mid_Engine_RPM, so an
// item is identified by its group text and its own text together.
const char* const Readout_Time[NUM_LANGUAGES] = UI_TEXT(Readout_Time);
const char* const Readout_Date[NUM_LANGUAGES] = UI_TEXT(Readout_Date);
const char* const Mid_UTC_Time[NUM_LANGUAGES] = UI_TEXT(Mid_UTC_Time);
const char* const Course_Over_Ground[NUM_LANGUAGES] = UI_TEXT(Course_Over_Ground);
const char* const Readout_Heading[NUM_LANGUAGES] = UI_TEXT(Readout_Heading);
const char* const Mid_Port_Trim_Tab[NUM_LANGUAGES] = UI_TEXT(Mid_Port_Trim_Tab);
const char* const STARBOARD_TRIM_TAP[NUM_LANGUAGES] = UI_TEXT(STARBOARD_TRIM_TAP);
const char* const Readout_Position[NUM_LANGUAGES] = UI_TEXT(Readout_Position);
const char* const Mid_Rate_of_Turn[NUM_LANGUAGES] = UI_TEXT(Mid_Rate_of_Turn);
const char* const Readout_Pitch[NUM_LANGUAGES] = UI_TEXT(Readout_Pitch);
const char* const Readout_Roll[NUM_LANGUAGES] = UI_TEXT(Readout_Roll);
const char* const Readout_Altitude[NUM_LANGUAGES] = UI_TEXT(Readout_Altitude);
const char* const TANK_LEVEL_0[NUM_LANGUAGES] = UI_TEXT(TANK_LEVEL_0);
const char* const TANK_LEVEL_1[NUM_LANGUAGES] = UI_TEXT(TANK_LEVEL_1);
const char* const Readout_NMEA2K_Depth[NUM_LANGUAGES] = UI_TEXT(Readout_NMEA2K_Depth);
const char* const Speed_Through_Water[NUM_LANGUAGES] = UI_TEXT(Speed_Through_Water);
const char* const Speed_Over_Ground[NUM_LANGUAGES] = UI_TEXT(Speed_Over_Ground);
const char* const TEMP_WATER[NUM_LANGUAGES] = UI_TEXT(TEMP_WATER);
const char* const Mid_Temperature_Air[NUM_LANGUAGES] = UI_TEXT(Mid_Temperature_Air);
const char* const Barometric_Pressure[NUM_LANGUAGES] = UI_TEXT(Barometric_Pressure);
const char* const Mid_Relative_Humidity[NUM_LANGUAGES] = UI_TEXT(Mid_Relative_Humidity);
const char* const Mid_Engine_RPM[NUM_LANGUAGES] = UI_TEXT(Mid_Engine_RPM);
const char* const ENGINE_HOURS[NUM_LANGUAGES] = UI_TEXT(ENGINE_HOURS);
const char* const Engine_Hours[NUM_LANGUAGES] = UI_TEXT(Engine_Hours);
const char* const Fuel_Rate[NUM_LANGUAGES] = UI_TEXT(Fuel_Rate);
const char* const Oil_Pressure[NUM_LANGUAGES] = UI_TEXT(Oil_Pressure);
const char* const Mid_Oil_Temp[NUM_LANGUAGES] = UI_TEXT(Mid_Oil_Temp);
const char* const COOLAND_P[NUM_LANGUAGES] = UI_TEXT(COOLAND_P);
const char* const Mid_Boost_Pressure[NUM_LANGUAGES] = UI_TEXT(Mid_Boost_Pressure);
const char* const Mid_Engine_Temp[NUM_LANGUAGES] = UI_TEXT(Mid_Engine_Temp);
const char* const Mid_Engine_Trim_Angle[NUM_LANGUAGES] = UI_TEXT(Mid_Engine_Trim_Angle);
const char* const Mid_Apparent_Wind_Speed[NUM_LANGUAGES] = UI_TEXT(Mid_Apparent_Wind_Speed);
const char* const Mid_Apparent_Wind_Angle[NUM_LANGUAGES] = UI_TEXT(Mid_Apparent_Wind_Angle);
const char* const Mid_True_Wind_Speed[NUM_LANGUAGES] = UI_TEXT(Mid_True_Wind_Speed);
const char* const Mid_True_Wind_Angle[NUM_LANGUAGES] = UI_TEXT(Mid_True_Wind_Angle);
const char* const Mid_Ground_Wind_Direction[NUM_LANGUAGES] = UI_TEXT(Mid_Ground_Wind_Direction);

// The slot names of these menus. They are tables of their own (not the info
// task's "Readout 1" to "Readout 5"), as both tasks register selectors in
// "Select Readouts" and each removes only its own.
const char* const Gauge_Readout_1[NUM_LANGUAGES] = UI_TEXT(Gauge_Readout_1);
const char* const Gauge_Readout_2[NUM_LANGUAGES] = UI_TEXT(Gauge_Readout_2);
const char* const Gauge_Readout_3[NUM_LANGUAGES] = UI_TEXT(Gauge_Readout_3);
const char* const Gauge_Readout_4[NUM_LANGUAGES] = UI_TEXT(Gauge_Readout_4);
const char* const Gauge_Readout_5[NUM_LANGUAGES] = UI_TEXT(Gauge_Readout_5);
const char* const Readout_6[NUM_LANGUAGES] = UI_TEXT(Readout_6);
const char* const Readout_7[NUM_LANGUAGES] = UI_TEXT(Readout_7);
const char* const Readout_8[NUM_LANGUAGES] = UI_TEXT(Readout_8);
const char* const Readout_9[NUM_LANGUAGES] = UI_TEXT(Readout_9);
const char* const Readout_10[NUM_LANGUAGES] = UI_TEXT(Readout_10);
const char* const Readout_11[NUM_LANGUAGES] = UI_TEXT(Readout_11);
const char* const Readout_12[NUM_LANGUAGES] = UI_TEXT(Readout_12);
const char* const Readout_13[NUM_LANGUAGES] = UI_TEXT(Readout_13);
const char* const Readout_14[NUM_LANGUAGES] = UI_TEXT(Readout_14);
const char* const Readout_15[NUM_LANGUAGES] = UI_TEXT(Readout_15);
const char* const Readout_16[NUM_LANGUAGES] = UI_TEXT(Readout_16);

// Indexed by slot number. UpdateMenuItems registers the selectors from entry 0 upwards and
// vRemoveSelectors takes them out by the same index, so the order must not differ between the two.
const LANG_TEXT aSubMenuItems[READOUT_MAX_SLOTS] = {Gauge_Readout_1,  Gauge_Readout_2,  Gauge_Readout_3,  Gauge_Readout_4,
                                                    Gauge_Readout_5,  Readout_6,  Readout_7,  Readout_8,
                                                    Readout_9,  Readout_10, Readout_11, Readout_12,
                                                    Readout_13, Readout_14, Readout_15, Readout_16};

// A one-entry list: UpdateMenuItems hands it over as both lists of the "Select Readouts" entry,
// with a count of 1.
const LANG_TEXT s_apSelectReadouts[] = {Select_Readouts};

// Group texts in the order of their values 0 to 7.
const LANG_TEXT s_apGroups[READOUT_GROUPS] = {System_Readout,      Speed_Readout,   Depth_Readout,
                                              Vessel_Readout,      Environment_Readout, Engine1_Readout,
                                              Engine2_Readout,     Wind_Readout};
// The choices while the current view has no user slots. The numbers mean other groups here: value
// 2 is Speed in this list but Depth in s_apGroups, so a group number can only be read together
// with the list of its view.
const LANG_TEXT s_apOtherViewGroups[READOUT_GROUPS] = {Readout_Off,         System_Readout,  Speed_Readout,
                                                       Vessel_Readout,      Environment_Readout, Engine1_Readout,
                                                       Engine2_Readout,     Wind_Readout};

// Slot s, counted from 0, uses "SR" 61 + 2s for its group and 62 + 2s for its value: slot 3 has
// "SR67" and "SR68". The four tables share no item, so each view keeps its own choices.
constexpr READOUTFCID CDATAVIEWFICD[16] = {
    {FCID("SR61"), FCID("SR62")}, {FCID("SR63"), FCID("SR64")}, {FCID("SR65"), FCID("SR66")},
    {FCID("SR67"), FCID("SR68")}, {FCID("SR69"), FCID("SR70")}, {FCID("SR71"), FCID("SR72")},
    {FCID("SR73"), FCID("SR74")}, {FCID("SR75"), FCID("SR76")}, {FCID("SR77"), FCID("SR78")},
    {FCID("SR79"), FCID("SR80")}, {FCID("SR81"), FCID("SR82")}, {FCID("SR83"), FCID("SR84")},
    {FCID("SR85"), FCID("SR86")}, {FCID("SR87"), FCID("SR88")}, {FCID("SR89"), FCID("SR90")},
    {FCID("SR91"), FCID("SR92")}};
// The 13 slots run from "SR01" to "SR26"; the last, slot 12, has "SR25" and "SR26".
constexpr READOUTFCID CGAGUVIEWEFICD[13] = {
    {FCID("SR01"), FCID("SR02")}, {FCID("SR03"), FCID("SR04")}, {FCID("SR05"), FCID("SR06")},
    {FCID("SR07"), FCID("SR08")}, {FCID("SR09"), FCID("SR10")}, {FCID("SR11"), FCID("SR12")},
    {FCID("SR13"), FCID("SR14")}, {FCID("SR15"), FCID("SR16")}, {FCID("SR17"), FCID("SR18")},
    {FCID("SR19"), FCID("SR20")}, {FCID("SR21"), FCID("SR22")}, {FCID("SR23"), FCID("SR24")},
    {FCID("SR25"), FCID("SR26")}};
// Nine pairs, of which the menus reach the first seven, "SR27" to "SR40": u32UserSlots bounds the
// loops, not the length of this table.
constexpr READOUTFCID CENGINEVIEWEFICD[9] = {
    {FCID("SR27"), FCID("SR28")}, {FCID("SR29"), FCID("SR30")}, {FCID("SR31"), FCID("SR32")},
    {FCID("SR33"), FCID("SR34")}, {FCID("SR35"), FCID("SR36")}, {FCID("SR37"), FCID("SR38")},
    {FCID("SR39"), FCID("SR40")}, {FCID("SR41"), FCID("SR42")}, {FCID("SR43"), FCID("SR44")}};
// Eight pairs, of which the menus reach the first seven, "SR45" to "SR58".
constexpr READOUTFCID CONEENGINEVIEWEFICD[8] = {
    {FCID("SR45"), FCID("SR46")}, {FCID("SR47"), FCID("SR48")}, {FCID("SR49"), FCID("SR50")},
    {FCID("SR51"), FCID("SR52")}, {FCID("SR53"), FCID("SR54")}, {FCID("SR55"), FCID("SR56")},
    {FCID("SR57"), FCID("SR58")}, {FCID("SR59"), FCID("SR60")}};

// The row number is more than a position: it indexes m_abValueRegistered and is passed as the
// item's menu priority, so moving a row changes both. The group text of a row has to agree with
// what u32GroupOf returns for its id, or the selector would name one group while the value is
// listed in another. READOUT_VALUES has to match the number of rows: with fewer rows than that the
// rest would be zero-filled, with null texts.
const READITEMINFO ReadItemInfoArray[READOUT_VALUES] = {
    {DI_CURRENT_LOCAL_TIME, System_Readout, Readout_Time, 2},
    {DI_CURRENT_LOCAL_DATE, System_Readout, Readout_Date, 2},
    {DI_UTC_TIME, System_Readout, Mid_UTC_Time, 2},
    {DI_COURSE_OVER_GROUND_TRUE, Vessel_Readout, Course_Over_Ground, 2},
    {DI_HEADING_TRUE, Vessel_Readout, Readout_Heading, 2},
    {DI_TRIM_TABS_POSITION, Vessel_Readout, Mid_Port_Trim_Tab, 2},
    {DI_TRIM_STARBOARD_TABS_POSITION, Vessel_Readout, STARBOARD_TRIM_TAP, 2},
    {DI_POSITION_1, Vessel_Readout, Readout_Position, 2},
    {DI_RATE_OF_TURN, Vessel_Readout, Mid_Rate_of_Turn, 2},
    {DI_PITCH, Vessel_Readout, Readout_Pitch, 2},
    {DI_ROLL, Vessel_Readout, Readout_Roll, 2},
    {DI_ALTITUDE, Vessel_Readout, Readout_Altitude, 2},
    {DI_TANK_FUEL0_LEVEL, Vessel_Readout, TANK_LEVEL_0, 2},
    {DI_TANK_FUEL1_LEVEL, Vessel_Readout, TANK_LEVEL_1, 2},
    {DI_DEPTH, Depth_Readout, Readout_NMEA2K_Depth, 2},
    {DI_SPEED_THROUGH_WATER, Speed_Readout, Speed_Through_Water, 2},
    {DI_SPEED_OVER_GROUND_GPS_SPEED, Speed_Readout, Speed_Over_Ground, 2},
    {DI_SEA_TEMPERATURE, Environment_Readout, TEMP_WATER, 2},
    {DI_AIR_TEMPERATURE_OUTSIDE, Environment_Readout, Mid_Temperature_Air, 2},
    {DI_BAROMETRIC_PRESSURE, Environment_Readout, Barometric_Pressure, 2},
    {DI_HUMIDITY_OUTSIDE, Environment_Readout, Mid_Relative_Humidity, 2},
    {DI_ENGINE0_RPM, Engine1_Readout, Mid_Engine_RPM, 2},
    {DI_ENGINE_HOURS, Engine1_Readout, ENGINE_HOURS, 2},
    {DI_FUEL_RATE_GAL_PER_HR, Engine1_Readout, Fuel_Rate, 2},
    {DI_ENGINE0_OIL_PRESSURE, Engine1_Readout, Oil_Pressure, 2},
    {DI_ENGINE0_OIL_TEMPERATURE, Engine1_Readout, Mid_Oil_Temp, 2},
    {DI_COOLANT_PRESSURE, Engine1_Readout, COOLAND_P, 2},
    {DI_BOOST_PRESSURE, Engine1_Readout, Mid_Boost_Pressure, 2},
    {DI_ENGINE0_TEMPERATURE, Engine1_Readout, Mid_Engine_Temp, 2},
    {DI_ENGINE_TRIM_ANGLE, Engine1_Readout, Mid_Engine_Trim_Angle, 2},
    {DI_ENGINE1_RPM, Engine2_Readout, Mid_Engine_RPM, 2},
    {DI_ENGINE_HOURS1, Engine2_Readout, Engine_Hours, 2},
    {DI_FUEL_RATE_GAL_PER_HR1, Engine2_Readout, Fuel_Rate, 2},
    {DI_ENGINE1_OIL_PRESSURE, Engine2_Readout, Oil_Pressure, 2},
    {DI_ENGINE1_OIL_TEMPERATURE, Engine2_Readout, Mid_Oil_Temp, 2},
    {DI_COOLANT_PRESSURE1, Engine2_Readout, COOLAND_P, 2},
    {DI_BOOST_PRESSURE1, Engine2_Readout, Mid_Boost_Pressure, 2},
    {DI_ENGINE1_TEMPERATURE, Engine2_Readout, Mid_Engine_Temp, 2},
    {DI_ENGINE_TRIM_ANGLE1, Engine2_Readout, Mid_Engine_Trim_Angle, 2},
    {DI_APPARENT_WIND_SPEED, Wind_Readout, Mid_Apparent_Wind_Speed, 2},
    {DI_APPARENT_WIND_ANGLE, Wind_Readout, Mid_Apparent_Wind_Angle, 2},
    {DI_TRUE_WIND_SPEED, Wind_Readout, Mid_True_Wind_Speed, 2},
    {DI_TRUE_WIND_ANGLE, Wind_Readout, Mid_True_Wind_Angle, 2},
    {DI_GROUND_WIND_DIRECTION, Wind_Readout, Mid_Ground_Wind_Direction, 2},
};

// User slots of a view: the engine views' fixed RPM slots are not the user's.
U32 u32UserSlots(U32 u32View) {
  // The result bounds the slot loops and the slot checks below. 0 also serves as the sign that the
  // view is not one of the four gauge views.
  switch (u32View) {
    case NMEA2K_DATA_VIEW:
      return 16;
    case NMEA2K_GAGUE_VIEW:
      return 13;
    case NMEA2K_ENGINE_VIEW:
    case NMEA2K_ONEENGINE_VIEW:
      // Less than the 9 and 8 pairs in the tables of these views, so the trailing pairs never get
      // a selector.
      return 7;
    default:
      return 0;
  }
}

// Reads the view from the database at each call and does not cache it. The variable starts at 0, a
// value defined even when the fetch writes nothing.
U32 u32CurrentView(void) {
  S32 s32View = 0;
  H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr);
  return static_cast<U32>(s32View);
}

// Not recursive: a thread that takes it twice blocks itself. The public functions lock, while the
// private helpers, and also GetReadoutFcid and vCorrectSelectorMenuItem, do not, because
// UpdateMenuItems calls them with the lock held. Do not add a lock to those.
std::mutex s_lock;
// Kept outside pGetInstance so that vResetForTest can see whether the object exists without
// creating it.
CReadout* s_pInstance = nullptr;

}  // namespace

// The view the menus were last rebuilt for. UpdateMenuItems compares against it and returns early
// on a match; as it starts at 0, a current view of 0 at the start causes no rebuild.
U32 CReadout::u32PreviousView = 0;

// The first call creates the object, even when two threads arrive together: call_once makes the
// second wait until the constructor is done. That first call also registers the group sub-menus,
// so it has an effect on the menus. The constructor must not call back into this function, as it
// would wait for itself.
CReadout* CReadout::pGetInstance(void) {
  static std::once_flag once;
  std::call_once(once, [] { s_pInstance = new CReadout(); });
  return s_pInstance;
}

CReadout::CReadout() {
  // The menu task's directory item, as its own start writes it: the same
  // value either way round, so neither write is taken for a second owner.
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // The eight group sub-menus are registered here once and stay; a change of view or slot only
  // exchanges the value items inside them. They have to exist before vRegisterValueItems names
  // them as parents.
  U_MENU_bRegisterSubMenu(System_Readout, MENU_SYSTEM_GROUP, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenu(Speed_Readout, MENU_SPEED_GROUP, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenu(Depth_Readout, MENU_DEPTH_GROUP, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenu(Vessel_Readout, MENU_VESSEL_GROUP, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenu(Environment_Readout, MENU_ENVIRONMENT_GROUP, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenu(Engine1_Readout, MENU_ENGINE_GROUP, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenu(Engine2_Readout, MENU_ENGINE_GROUP, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenu(Wind_Readout, MENU_WIND_GROUP, nullptr, M_BASIC);
  vSetGroupLists(u32CurrentView());
  m_bSubMenuItemActivated = FALSE;
}

// Fills the choices and values that the slot selectors are registered with. A value is always
// equal to its position in the list, which lets pGetCurrentItemName use the stored group number
// directly as an index into m_BoxBChoices. With a gauge view, value 2 gives Depth_Readout.
void CReadout::vSetGroupLists(U32 u32View) {
  const LANG_TEXT* p = u32UserSlots(u32View) != 0 ? s_apGroups : s_apOtherViewGroups;
  for (U32 i = 0; i < READOUT_GROUPS; i++) {
    m_BoxBChoices[i] = p[i];
    m_u32BoxBValues[i] = i;
  }
  m_u32ChoicesB = READOUT_GROUPS;
}

// Returns one of the constant tables above, so the pointer stays valid for good, or null for a
// view without slots; callers have to test for null.
const READOUTFCID* CReadout::GetReadoutFcid(U32 u32View) {
  switch (u32View) {
    case NMEA2K_DATA_VIEW:
      return CDATAVIEWFICD;
    case NMEA2K_GAGUE_VIEW:
      return CGAGUVIEWEFICD;
    case NMEA2K_ENGINE_VIEW:
      return CENGINEVIEWEFICD;
    case NMEA2K_ONEENGINE_VIEW:
      return CONEENGINEVIEWEFICD;
    default:
      return nullptr;
  }
}

// Sets the table alone and leaves the slot count and the current slot as they are. Before the
// first rebuild the count is 0, so IsSelected and SetSelected still find no slot after this call.
void CReadout::InitReadout(U32 u32View) {
  std::lock_guard<std::mutex> hold(s_lock);
  m_Fcid = GetReadoutFcid(u32View);
}

// Turns a value id into the group number stored in a slot's group item, which is an index into
// s_apGroups: DI_DEPTH gives 2, and entry 2 is Depth_Readout. An id that gets a new row in
// ReadItemInfoArray needs a case here too unless it belongs to System.
U32 CReadout::u32GroupOf(U32 id) {
  switch (id) {
    case DI_SPEED_THROUGH_WATER:
    case DI_SPEED_OVER_GROUND_GPS_SPEED:
      return 1;
    case DI_DEPTH:
      return 2;
    case 47: case 48: case 123: case 125: case 127: case 128: case 129: case 131: case 132: case 133: case 134:
      return 3;
    case 154: case 155: case 158: case 160:
      return 4;
    case 42: case 60: case 67: case 71: case 75: case 87: case 91: case 95: case 111:
      return 5;
    case 43: case 61: case 68: case 72: case 76: case 88: case 92: case 96: case 112:
      return 6;
    case 161: case 162: case 163: case 164: case 167:
      return 7;
    // An id without a case counts as System, so the result stays within 0 to 7 whatever the input.
    default:
      return 0;
  }
}

// Derives each slot's group item from its value item, so that the selector names the group in
// which the shown value is found. The value item decides and the group item follows: when "SR02"
// of the gauge view holds DI_DEPTH, "SR01" is set to 2. Without this, a group picked earlier with
// no value chosen from it would stay on display.
void CReadout::vCorrectSelectorMenuItem(U32 u32View) {
  const READOUTFCID* pFcid = GetReadoutFcid(u32View);
  if (pFcid == nullptr) return;
  for (U32 s = 0; s < u32UserSlots(u32View); s++) {
    U32 u32Id = 0;
    // A slot whose value cannot be read keeps its group; going on would file it under the group of
    // id 0.
    if (!H_DATABASE_bFetchU32(pFcid[s].DataFCID, &u32Id, nullptr, nullptr)) continue;
    H_DATABASE_bUpdateValueU32(pFcid[s].IndexFCID, u32GroupOf(u32Id), P_NORMAL);
  }
}

// Takes out the value items that the flags mark as registered and clears their flags, so a second
// call does nothing. Called with the lock held.
void CReadout::vRemoveValueItems(void) {
  for (U32 r = 0; r < READOUT_VALUES; r++) {
    if (!m_abValueRegistered[r]) continue;
    U_MENU_bUnregisterSubMenuItem(ReadItemInfoArray[r].pSubMenuName, ReadItemInfoArray[r].pSubMenuItemName);
    m_abValueRegistered[r] = false;
  }
}

// A count is enough here, where the value items need flags: selectors are registered from slot 0
// upwards without gaps, so the first m_u32SelectorsRegistered names are the ones to remove.
void CReadout::vRemoveSelectors(void) {
  for (U32 s = 0; s < m_u32SelectorsRegistered; s++) U_MENU_bUnregisterSubMenuItem(Select_Readouts, aSubMenuItems[s]);
  m_u32SelectorsRegistered = 0;
}

// Fills the group sub-menus with the values allowed in one slot. The dictionary holds a 64-bit
// mask per value id with one bit for a slot of a view, and gives the bit at which the view's slots
// begin. With a shift of 16, slot 3 is bit 19, and a value is offered when its mask has 0x80000
// set. The caller holds the lock.
void CReadout::vRegisterValueItems(U32 u32Slot) {
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  U32 u32Shift = 0;
  // Without a dictionary or a shift for the view nothing can be decided, and the items already
  // registered stay.
  if (pDict == nullptr || !pDict->bGetViewShift(m_u32CurrentView, u32Shift)) return;
  const U32 u32Bit = u32Shift + u32Slot;
  // Shifting a 64-bit value by 64 or more is undefined in C++, so such a slot is turned away
  // before the loop.
  if (u32Bit >= 64) return;
  // The items of the previous slot go before the new ones come, since a value allowed there may
  // not be allowed here. It also clears the flags that the loop sets again.
  vRemoveValueItems();
  for (U32 r = 0; r < READOUT_VALUES; r++) {
    const READITEMINFO& row = ReadItemInfoArray[r];
    U64 u64Mask = 0;
    // An id that has no mask in the dictionary is offered in no slot.
    if (!pDict->bGetViewMaskValue(row.Dataid, &u64Mask) || ((u64Mask >> u32Bit) & 1u) == 0) continue;
    // The data id is the item's context: the two check-list functions receive it and compare or
    // store it for the current slot. The flag is set only when the menu accepted the item, so
    // vRemoveValueItems later asks for nothing that was not registered.
    if (U_MENU_bRegisterSubMenuCheckListMenu(row.pSubMenuItemName, row.pSubMenuName, nullptr,
                                             static_cast<MENU_PRIORITY>(r), row.Dataid, &bIsReadoutDataSourceSelected,
                                             &bSelectReadoutDataSource, M_BASIC))
      m_abValueRegistered[r] = true;
  }
}

// Brings the menus in line with the current view. The opened-sub-menu flag and the group lists are
// refreshed on every call; the rest runs only when the view has changed. The order then matters:
// old items out, the parent entry in, its selectors, the values of slot 0, and last the group
// items corrected from the stored values.
void CReadout::UpdateMenuItems(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  m_bSubMenuItemActivated = FALSE;
  vSetGroupLists(u32CurrentView());
  const U32 u32View = u32CurrentView();
  // Repeated calls on one view end here, so the registered menus and the current slot are left
  // alone.
  if (u32View == u32PreviousView) return;
  u32PreviousView = u32View;
  m_u32CurrentView = u32View;
  m_u32Rebuilds++;
  m_Fcid = GetReadoutFcid(u32View);
  m_u32SlotCount = u32UserSlots(u32View);
  // Slot numbers do not carry over between views: slot 12 of the gauge view does not exist on an
  // engine view with 7 slots.
  m_CurrentSlotIndex = 0;
  // What the last gauge view registered goes first: a view with fewer
  // slots must not keep the extra selectors, nor another view any.
  vRemoveValueItems();
  // Relies on the count left by the previous rebuild, so it has to run before the loop below
  // writes that count anew.
  vRemoveSelectors();
  // On a view without slots the old items are gone by now and nothing replaces them; the signal is
  // still given so that the info box side learns of the change.
  if (m_u32SlotCount == 0 || m_Fcid == nullptr) {
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    return;
  }
  // The parent has to be there before the selectors, which name Select_Readouts as the menu they
  // belong to.
  U_MENU_bRegisterMainSubMenu(Select_Readouts, Setup, MENU_DIGITAL_READOUTS, s_apSelectReadouts, s_apSelectReadouts,
                              nullptr, 1, M_ADVANCED);
  // Each selector edits the group item of its slot and offers the eight groups. On the data view
  // the names run from Gauge_Readout_1 to Readout_16, on an engine view they stop at Readout_7.
  for (U32 s = 0; s < m_u32SlotCount; s++) {
    U_MENU_bRegisterSubMenuSelectorMenu(aSubMenuItems[s], Select_Readouts, nullptr,
                                        static_cast<MENU_PRIORITY>(MENU_PRIORITY_0 + s), m_Fcid[s].IndexFCID,
                                        m_u32ChoicesB, m_BoxBChoices, m_u32BoxBValues, M_BASIC);
    // Raised step by step, so the count covers exactly the slots handled so far.
    m_u32SelectorsRegistered = s + 1;
  }
  // Slot 0 matches the m_CurrentSlotIndex set above, so the value items and the slot they are
  // written to belong together from the start.
  if (!m_bSubMenuItemActivated) vRegisterValueItems(0);
  vCorrectSelectorMenuItem(u32View);
  // The info task takes its own readout selectors out of "Select Readouts"
  // on these views when it refreshes: a row is then always this view's slot.
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// Removes the selectors first and then the entry that holds them. What goes is decided by the
// registered count and not by the view passed in.
void CReadout::unRegisterALLReadoutSubMenuItems(U32 u32View) {
  (void)u32View;
  std::lock_guard<std::mutex> hold(s_lock);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  vRemoveSelectors();
  U_MENU_bUnregisterMainMenuItem(Select_Readouts, Setup);
  L_CLOCK_Sleep(5);
}

// Called as the user moves to a slot, to prepare the group sub-menus for it. It does not change
// the current slot; SetDataSlot and pGetCurrentItemName do that.
void CReadout::vRegisterReadoutItems(U32 u32Slot) {
  std::lock_guard<std::mutex> hold(s_lock);
  // While a group sub-menu is open its items must not be exchanged, so the call is ignored until
  // the flag is cleared. A slot beyond those of the view is ignored as well.
  if (m_bSubMenuItemActivated || m_u32SlotCount == 0 || u32Slot >= m_u32SlotCount) return;
  vRegisterValueItems(u32Slot);
}

// Gives the group sub-menu to open for a slot and marks it as opened. The output is set to null
// before any check, so each early return after that means that nothing opens.
void CReadout::pGetCurrentItemName(U32 u32Slot, LANG_TEXT* pName) {
  if (pName == nullptr) return;
  *pName = nullptr;
  std::lock_guard<std::mutex> hold(s_lock);
  vSetGroupLists(u32CurrentView());
  // A row beyond the view's slots (or a menu left from another view) names
  // no slot: nothing opens.
  if (m_Fcid == nullptr || u32Slot >= m_u32SlotCount) return;
  // Remembered for IsSelected and SetSelected, which receive just a data id and take the slot from
  // here.
  m_CurrentSlotIndex = u32Slot;
  U32 u32Group = 0;
  // A stored group above 7 would read past the eight choices, so it opens nothing.
  if (H_DATABASE_bFetchU32(m_Fcid[u32Slot].IndexFCID, &u32Group, nullptr, nullptr) && u32Group > 7) return;
  *pName = m_BoxBChoices[u32Group];
  // From here vRegisterReadoutItems leaves the value items as they are, until
  // vResetActivateSubMenStatus or the next UpdateMenuItems clears the flag.
  m_bSubMenuItemActivated = TRUE;
}

// Lets vRegisterReadoutItems exchange the value items again once the group sub-menu is no longer
// open.
void CReadout::vResetActivateSubMenStatus(void) { m_bSubMenuItemActivated = FALSE; }
BOOLEAN CReadout::bGetSubMenuStatus(void) { return m_bSubMenuItemActivated; }

void CReadout::SetDataSlot(U32 u32Slot) {
  std::lock_guard<std::mutex> hold(s_lock);
  // The limit is the largest slot count of any view, not that of the current one; the readers test
  // against the view's own count. Slot 10 set on an engine view is stored, but IsSelected then
  // answers FALSE, as 10 is not below 7.
  if (u32Slot < READOUT_MAX_SLOTS) m_CurrentSlotIndex = u32Slot;
}

// Decides whether a value item is ticked: the id has to equal the value item stored for the
// current slot. Without a valid slot or a readable item nothing is ticked.
BOOLEAN CReadout::IsSelected(U32 u32DataId) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (m_Fcid == nullptr || m_CurrentSlotIndex >= m_u32SlotCount) return FALSE;
  U32 u32Id = 0;
  if (!H_DATABASE_bFetchU32(m_Fcid[m_CurrentSlotIndex].DataFCID, &u32Id, nullptr, nullptr)) return FALSE;
  return u32Id == u32DataId ? TRUE : FALSE;
}

// Stores the chosen id as the value of the current slot: for slot 4 of the gauge view that is
// "SR10". The group item is not written here. The id is not tested against the slot masks; that
// was done when the items were registered. The result is TRUE even when there is no slot and
// nothing is stored.
BOOLEAN CReadout::SetSelected(U32 u32DataId) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (m_Fcid == nullptr || m_CurrentSlotIndex >= m_u32SlotCount) return TRUE;
  H_DATABASE_bUpdateValueU32(m_Fcid[m_CurrentSlotIndex].DataFCID, u32DataId, P_NORMAL);
  return TRUE;
}

// Static, because the menu takes plain function pointers without an object; the call is passed on
// to the single instance.
BOOLEAN CReadout::bIsReadoutDataSourceSelected(U32 u32DataId) { return pGetInstance()->IsSelected(u32DataId); }
BOOLEAN CReadout::bSelectReadoutDataSource(U32 u32DataId) { return pGetInstance()->SetSelected(u32DataId); }

// Clears the bookkeeping without unregistering anything from the menu, so it suits a test that
// starts with fresh menus. The previous view is reset before the null test, so this works without
// an instance and does not create one.
void CReadout::vResetForTest(void) {
  u32PreviousView = 0;
  if (s_pInstance == nullptr) return;
  std::lock_guard<std::mutex> hold(s_lock);
  s_pInstance->m_u32SelectorsRegistered = 0;
  for (bool& b : s_pInstance->m_abValueRegistered) b = false;
  s_pInstance->m_u32Rebuilds = 0;
  s_pInstance->m_Fcid = nullptr;
  s_pInstance->m_u32SlotCount = 0;
  s_pInstance->m_bSubMenuItemActivated = FALSE;
}
