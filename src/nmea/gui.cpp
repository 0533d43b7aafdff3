// The gauge GUI controller: the functions through which the view, menu and
// keyboard tasks drive the instrument gauge screens. It fills the instrument
// data dictionary, makes the four gauge views and registers them as
// background views, restores their readout slots from the settings, follows
// every changed setting that concerns them, publishes whether NMEA 2000 data
// are present ("SNID") and hides or shows the views and their selectors with
// it, and runs the once-a-second loss test of the sources.
//
// Everything but the forwarding functions runs on the view task's thread;
// the file-wide state is that thread's alone. The NMEA 2000 gateway task
// reads the offsets (GUI_pGetDataOffsetArray) without a lock, as single
// floats. The readout slot menus (gui_readout), the offset, source and unit
// menus (gui_sources) and the Views menu (gui_viewmenu) are modules of their
// own; the functions here forward to them.
#include "nmea/gui.h"

#include <algorithm>
#include <iterator>

#include "common/ui_text.h"
#include "graphics/g_truetype.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "nmea/gauge_view.h"
#include "nmea/gui_readout.h"
#include "nmea/gui_sources.h"
#include "nmea/gui_viewmenu.h"
#include "nmea/gui_views.h"
#include "nmea/datamgr.h"
#include "nmea/nmea2k_data.h"
#include "nmea/nmea2k_source.h"
#include "system/h_database.h"
#include "system/model.h"
#include "ui/t_alarm.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

const char* const Simulation[NUM_LANGUAGES] = UI_TEXT(Simulation);
const char* const Optional_Accessory[NUM_LANGUAGES] = UI_TEXT(Optional_Accessory);
const char* const Data_Box[NUM_LANGUAGES] = UI_TEXT(Data_Box);
const char* const Gauge_View[NUM_LANGUAGES] = UI_TEXT(Gauge_View);
const char* const Engine_View[NUM_LANGUAGES] = UI_TEXT(Engine_View);
const char* const One_Engine_View[NUM_LANGUAGES] = UI_TEXT(One_Engine_View);

// GUI_bDataAdjustOffset is the sole reader. It searches the list from end to end, so the order of
// the numbers does not matter.
constexpr U32 s_OffsetIds[] = {1, 5, 6, 8, 9, 10, 11, 12, 125, 126, 132, 133,
                               154, 161, 162, 163, 164, 170, 171, 172, 173, 174, 175};

// One readout slot: its setting (0: fixed), first and reset defaults.
struct SLOT {
  // A slot with 0 here has no database item: vRestoreSlots gives it its first default directly and
  // vResetSlots passes over it.
  FOURCHARID fcid;
  // Used, and written back to the setting, when vRestoreSlots finds the stored id missing, invalid
  // or out of range.
  DATA_ID first;
  // What vResetSlots writes. It differs from the first default in one row of the tables below,
  // "SR52".
  DATA_ID reset;
};

// The row number is the slot number that vRestoreSlots hands to SetSource, so moving a row moves
// the readout. The 16 rows fill slots 0 to 15, all that a CDataSource holds; a seventeenth would
// be refused.
constexpr SLOT s_dataSlots[] = {
    {FCID("SR62"), DI_DEPTH, DI_DEPTH},
    {FCID("SR64"), DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_OVER_GROUND_GPS_SPEED},
    {FCID("SR66"), DI_COURSE_OVER_GROUND_TRUE, DI_COURSE_OVER_GROUND_TRUE},
    {FCID("SR68"), DI_PITCH, DI_PITCH},
    {FCID("SR70"), DI_SPEED_THROUGH_WATER, DI_SPEED_THROUGH_WATER},
    {FCID("SR72"), DI_BAROMETRIC_PRESSURE, DI_BAROMETRIC_PRESSURE},
    {FCID("SR74"), DI_SEA_TEMPERATURE, DI_SEA_TEMPERATURE},
    {FCID("SR76"), DI_AIR_TEMPERATURE_OUTSIDE, DI_AIR_TEMPERATURE_OUTSIDE},
    {FCID("SR78"), DI_HUMIDITY_OUTSIDE, DI_HUMIDITY_OUTSIDE},
    {FCID("SR80"), DI_APPARENT_WIND_SPEED, DI_APPARENT_WIND_SPEED},
    {FCID("SR82"), DI_APPARENT_WIND_ANGLE, DI_APPARENT_WIND_ANGLE},
    {FCID("SR84"), DI_TRUE_WIND_SPEED, DI_TRUE_WIND_SPEED},
    {FCID("SR86"), DI_TRUE_WIND_ANGLE, DI_TRUE_WIND_ANGLE},
    {FCID("SR88"), DI_CURRENT_LOCAL_TIME, DI_CURRENT_LOCAL_TIME},
    {FCID("SR90"), DI_CURRENT_LOCAL_DATE, DI_CURRENT_LOCAL_DATE},
    {FCID("SR92"), DI_UTC_TIME, DI_UTC_TIME},
};
// "SR28" to "SR40" are slots 0 to 6, followed by the two fixed engine speeds in slots 7 and 8.
// "SR42" and "SR44" belong to this view as well but have no row; pViewOfSlotItem names them
// itself.
constexpr SLOT s_engineSlots[] = {
    {FCID("SR28"), DI_TANK_FUEL0_LEVEL, DI_TANK_FUEL0_LEVEL},
    {FCID("SR30"), DI_AIR_TEMPERATURE_OUTSIDE, DI_AIR_TEMPERATURE_OUTSIDE},
    {FCID("SR32"), DI_ENGINE0_TEMPERATURE, DI_ENGINE0_TEMPERATURE},
    {FCID("SR34"), DI_ENGINE1_TEMPERATURE, DI_ENGINE1_TEMPERATURE},
    {FCID("SR36"), DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_OVER_GROUND_GPS_SPEED},
    {FCID("SR38"), DI_COURSE_OVER_GROUND_TRUE, DI_COURSE_OVER_GROUND_TRUE},
    {FCID("SR40"), DI_SPEED_THROUGH_WATER, DI_SPEED_THROUGH_WATER},
    {0, DI_ENGINE0_RPM, DI_ENGINE0_RPM},
    {0, DI_ENGINE1_RPM, DI_ENGINE1_RPM},
};
// Same layout as the two-engine table with one engine speed, fixed in slot 7. "SR60" belongs to
// this view without having a row.
constexpr SLOT s_oneEngineSlots[] = {
    {FCID("SR46"), DI_TANK_FUEL0_LEVEL, DI_TANK_FUEL0_LEVEL},
    {FCID("SR48"), DI_AIR_TEMPERATURE_OUTSIDE, DI_AIR_TEMPERATURE_OUTSIDE},
    {FCID("SR50"), DI_ENGINE0_TEMPERATURE, DI_ENGINE0_TEMPERATURE},
    // One engine: its reset shows engine 1's temperature twice rather than
    // an engine that is not there.
    {FCID("SR52"), DI_ENGINE1_TEMPERATURE, DI_ENGINE0_TEMPERATURE},
    {FCID("SR54"), DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_OVER_GROUND_GPS_SPEED},
    {FCID("SR56"), DI_COURSE_OVER_GROUND_TRUE, DI_COURSE_OVER_GROUND_TRUE},
    {FCID("SR58"), DI_SPEED_THROUGH_WATER, DI_SPEED_THROUGH_WATER},
    {0, DI_ENGINE0_RPM, DI_ENGINE0_RPM},
};
// Slots 0 to 12 in setting order: the slot is (number - 2) / 2, so "SR18" is slot 8.
constexpr SLOT s_gaugeSlots[] = {
    {FCID("SR02"), DI_AIR_TEMPERATURE_OUTSIDE, DI_AIR_TEMPERATURE_OUTSIDE},
    {FCID("SR04"), DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_OVER_GROUND_GPS_SPEED},
    {FCID("SR06"), DI_SPEED_THROUGH_WATER, DI_SPEED_THROUGH_WATER},
    {FCID("SR08"), DI_SEA_TEMPERATURE, DI_SEA_TEMPERATURE},
    {FCID("SR10"), DI_TRUE_WIND_SPEED, DI_TRUE_WIND_SPEED},
    {FCID("SR12"), DI_APPARENT_WIND_SPEED, DI_APPARENT_WIND_SPEED},
    {FCID("SR14"), DI_COURSE_OVER_GROUND_TRUE, DI_COURSE_OVER_GROUND_TRUE},
    {FCID("SR16"), DI_HEADING_TRUE, DI_HEADING_TRUE},
    {FCID("SR18"), DI_DEPTH, DI_DEPTH},
    {FCID("SR20"), DI_CURRENT_LOCAL_TIME, DI_CURRENT_LOCAL_TIME},
    {FCID("SR22"), DI_POSITION_1, DI_POSITION_1},
    {FCID("SR24"), DI_PITCH, DI_PITCH},
    {FCID("SR26"), DI_ROLL, DI_ROLL},
};

// The four view pointers are null before GUI_bRunStart, after GUI_bStop and when the heap had no
// block for the view, so each use has to test them. Deletion goes through
// DisplayView<T>::s_pInstance, not through these.
CView* s_pMEA2KDataView = nullptr;
CView* s_pMEA2KEngineView = nullptr;
CView* s_pMEA2KGaugeView = nullptr;
CView* s_pMEA2KOneEngineView = nullptr;
CViewMgr* s_ViewMgr = nullptr;
// TRUE while both the four selector rows and the offset menus are registered. The two are added
// and removed together, so one flag serves for both.
BOOLEAN s_bViewSelectionRegistered = FALSE;
// The last "SNID" value received. While it is 0, outside the demo states, a changed visibility
// choice is remembered but not passed on to the view's control item.
U32 u32NMEA2KConnectStat = 0;
// The remembered choices for the four views, kept while the views are hidden for want of data. The
// starting values show the one-engine view and hide the two-engine one.
BOOLEAN s_bDataBoxVisibility = TRUE;
BOOLEAN s_bGaugeVisibility = TRUE;
BOOLEAN s_bEngine1Visibility = TRUE;
BOOLEAN s_bEngine2Visibility = FALSE;
// Set once the views have been hidden because data went away; the next nonzero "SNID" then
// restores the remembered choices and clears it.
BOOLEAN bIsAllN2KViewSetInvisible = FALSE;
// Set when a hidden period ends, so that a further nonzero "SNID" leaves the choices alone. Hiding
// the views clears it again.
BOOLEAN bN2KViewRestored = FALSE;
U32 u32TimeLast = 0;
// Lets the first tick run at once: with u32TimeLast still 0, a clock reading under 1000 would
// otherwise be taken for a tick too soon.
BOOLEAN bTickRan = FALSE;
BOOLEAN bSimulationInited = FALSE;
// No engine count: the tick caps the count at 2, so 0xFF differs from every real one and the first
// tick outside the demo states writes the engine selectors even when no engine is found.
U8 u8EngineDetected = 0xFF;

// The id of a four-letter code held in a variable.
FOURCHARID fcidOf(const char* s) {
  // The first letter goes into the lowest byte, the order bIsSlotItem takes apart again: "SNID"
  // gives 0x44494E53. The cast to U8 keeps a negative char from spreading its sign over the higher
  // bytes. Four characters are read, so the text must have at least that many.
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

// In both states the tick reports data as present whatever the sources say, and the views are not
// hidden.
bool bDemoState(S32 s32State) { return s32State == STATE_SIMULATION || s32State == STATE_POINT_OF_SALE; }

S32 s32SystemState(void) {
  // Preset for the case that "CCST" cannot be fetched: startup is not a demo state, so callers
  // then behave as on a unit with real data.
  S32 s32State = STATE_STARTUP;
  H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr);
  return s32State;
}

U32 u32Language(void) {
  const int n = nCurrentLanguage();
  // The result indexes text tables of NUM_LANGUAGES entries, so a language number outside them
  // falls back to entry 0.
  return n >= 0 && n < NUM_LANGUAGES ? static_cast<U32>(n) : 0u;
}

void vWriteView(FOURCHARID fcid, BOOLEAN b, LANG_TEXT pName) {
  // Writes the name along with the value and with no timeout, unlike the value-only updates the
  // tick uses.
  H_DATABASE_bUpdateEverythingBoolean(fcid, b, P_NORMAL, D_UNKNOWN, pName, DB_TIMEOUT_NEVER);
}

// The four layers' control items with the remembered choices.
void vWriteRemembered(void) {
  vWriteView(FCID("IVND"), s_bDataBoxVisibility, Data_Box);
  vWriteView(FCID("IVNG"), s_bGaugeVisibility, Gauge_View);
  // The two-engine view has the flag with the 2 and the one-engine view the flag with the 1; the
  // letters of the item codes do not show this.
  vWriteView(FCID("IVNE"), s_bEngine2Visibility, Engine_View);
  vWriteView(FCID("IVN1"), s_bEngine1Visibility, One_Engine_View);
}

void vWriteAllViews(BOOLEAN b) {
  // Just the control items ("IVN.") are written. The user's choices ("SVN.") stay as they are,
  // which is what makes a later restore possible.
  vWriteView(FCID("IVND"), b, Data_Box);
  vWriteView(FCID("IVNG"), b, Gauge_View);
  vWriteView(FCID("IVNE"), b, Engine_View);
  vWriteView(FCID("IVN1"), b, One_Engine_View);
}

// The result is dropped on purpose of the calling pattern: callers pass a remembered flag, which
// already holds a usable value if there is nothing to fetch.
void vFetchVisibility(FOURCHARID fcid, BOOLEAN* pb) { H_DATABASE_bFetchBoolean(fcid, pb, nullptr, nullptr); }

void vRegisterSelectors(void) {
  // Static, so the pointers handed to the menu remain valid after this function returns.
  static const LANG_TEXT choices[2] = {Hidden, Visible};
  static const U32 values[2] = {0, 1};
  struct Row {
    LANG_TEXT pName;
    FOURCHARID fcid;
    LAYER_ID layer;
  };
  const Row rows[] = {{Engine_View, FCID("SVNE"), NMEA2K_ENGINE_VIEW},
                      {One_Engine_View, FCID("SVN1"), NMEA2K_ONEENGINE_VIEW},
                      {Data_Box, FCID("SVND"), NMEA2K_DATA_VIEW},
                      {Gauge_View, FCID("SVNG"), NMEA2K_GAGUE_VIEW}};
  // The menu priority is the layer number, so the order of the rows above does not set it. Callers
  // must check s_bViewSelectionRegistered first and set it afterwards; nothing here guards against
  // a second registration.
  for (const Row& r : rows)
    U_MENU_bRegisterMainSelectorMenu(r.pName, Views, static_cast<MENU_PRIORITY>(r.layer), r.fcid, 2, choices, values,
                                     M_BASIC);
  log_me("gauge views: rows in the Views tab");
}

void vUnRegisterSelectors(void) {
  // The rows are identified by name and tab, so this list has to name the same four texts as
  // vRegisterSelectors.
  for (LANG_TEXT p : {Engine_View, One_Engine_View, Data_Box, Gauge_View}) U_MENU_bUnregisterMainMenuItem(p, Views);
  log_me("gauge views: rows taken from the Views tab");
}

CView* pViewOfSlotItem(FOURCHARID id) {
  // The result is null for a setting that no view uses, such as "SR94", and also when the view was
  // not made. An id of 0 must not get here, as it would match the fixed engine rows; bIsSlotItem
  // keeps it out.
  for (const SLOT& s : s_gaugeSlots)
    if (s.fcid == id) return s_pMEA2KGaugeView;
  // These two, and "SR60" below, have no slot row, yet a change to them must still reach their
  // view.
  if (id == FCID("SR42") || id == FCID("SR44")) return s_pMEA2KEngineView;
  for (const SLOT& s : s_engineSlots)
    if (s.fcid == id) return s_pMEA2KEngineView;
  if (id == FCID("SR60")) return s_pMEA2KOneEngineView;
  for (const SLOT& s : s_oneEngineSlots)
    if (s.fcid == id) return s_pMEA2KOneEngineView;
  for (const SLOT& s : s_dataSlots)
    if (s.fcid == id) return s_pMEA2KDataView;
  return nullptr;
}

bool bIsSlotItem(FOURCHARID id) {
  // "SR02" .. "SR94", even numbers.
  const char c0 = static_cast<char>(id & 0xFF), c1 = static_cast<char>((id >> 8) & 0xFF);
  const char c2 = static_cast<char>((id >> 16) & 0xFF), c3 = static_cast<char>((id >> 24) & 0xFF);
  // The digits are checked before they are used in arithmetic, so n is between 0 and 99 below.
  if (c0 != 'S' || c1 != 'R' || c2 < '0' || c2 > '9' || c3 < '0' || c3 > '9') return false;
  const int n = (c2 - '0') * 10 + (c3 - '0');
  // The same range that GUI_bStart registers. "SR62" gives 62 and passes; "SR63" is odd and "SR00"
  // is below 2, so both fail.
  return n >= 2 && n <= 94 && n % 2 == 0;
}

template <size_t N>
void vRestoreSlots(CView* pView, const SLOT (&slots)[N]) {
  // N comes from the table itself, so the loop fits whichever view's table is passed. A null view
  // skips the SetSource calls, but its settings are still checked and repaired.
  for (U32 i = 0; i < N; ++i) {
    const SLOT& s = slots[i];
    if (s.fcid == 0) {
      if (pView != nullptr) pView->SetSource(s.first, i);
      continue;
    }
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    // The stored number is cast to a DATA_ID only after it has passed as present, valid, not
    // DI_NULL and below DI_MAX.
    if (H_DATABASE_bFetchU32(s.fcid, &v, &bValid, nullptr) && bValid && v != DI_NULL && v < DI_MAX) {
      if (pView != nullptr) pView->SetSource(static_cast<DATA_ID>(v), i);
    } else {
      if (pView != nullptr) pView->SetSource(s.first, i);
      // Writing the default back makes the setting agree with what the slot shows, so the next
      // start finds a usable id.
      H_DATABASE_bUpdateValueU32(s.fcid, s.first, P_NORMAL);
    }
  }
}

template <size_t N>
void vResetSlots(const SLOT (&slots)[N]) {
  // Touches the settings alone. A view takes up the new ids when GUI_vHandleNewData receives the
  // changed items and calls its UpdateDataSource.
  for (const SLOT& s : slots)
    if (s.fcid != 0) H_DATABASE_bUpdateValueU32(s.fcid, s.reset, P_NORMAL);
}

template <class T>
CView* pMakeView(LAYER_ID layer, FOURCHARID fcidControl) {
  auto* p = new DisplayView<T>(static_cast<U32>(layer));
  // The caller's pointer then stays null, which the rest of the file tolerates, and the next
  // GUI_bRunStart tries again.
  if (p == nullptr) {
    log_me("gauge views: no memory for view %d", static_cast<int>(layer));
    return nullptr;
  }
  // The layer is registered before s_pInstance is set. DrawCallback tests that pointer, so a draw
  // in between does nothing.
  U_VIEW_bRegisterLayer(&DisplayView<T>::DrawCallback, layer, USED_BY_NONE, 0, fcidControl, TRUE, nullptr, Simulation,
                        Optional_Accessory);
  // Converted while the full type is known: CView is a virtual base of the display views, so its
  // address can differ from that of the object.
  CView* pView = p;
  if (s_ViewMgr != nullptr) s_ViewMgr->AddDisplayView(pView);
  DisplayView<T>::s_pInstance = p;
  return pView;
}

void vEachView(void (CView::*pfn)(void)) {
  // The call through the member pointer is still virtual, so each view runs its own override.
  // Views that were not made are skipped.
  for (CView* p : {s_pMEA2KGaugeView, s_pMEA2KDataView, s_pMEA2KEngineView, s_pMEA2KOneEngineView})
    if (p != nullptr) (p->*pfn)();
}

void vHandleSnid(U32 u32Value, S32 s32State) {
  // Data present: bring the choices back, then offer the menus. Data gone, further down: take the
  // menus away, then hide the views. The two flags tell a return after hiding from a first arrival
  // and from a repeated message.
  if (u32Value != 0) {
    // The views were hidden earlier. The control items get the remembered flags first, then any
    // choice missing from the database is filled in from the same flags; a stored choice is left
    // alone.
    if (bIsAllN2KViewSetInvisible) {
      vWriteRemembered();
      // A choice never made (a fresh unit hides the views before its first
      // data) is written as shown, so the Views tab row says what the screen does.
      const struct {
        FOURCHARID fcid;
        BOOLEAN b;
        LANG_TEXT pName;
      } choices[] = {{FCID("SVND"), s_bDataBoxVisibility, Data_Box},
                     {FCID("SVNG"), s_bGaugeVisibility, Gauge_View},
                     {FCID("SVNE"), s_bEngine2Visibility, Engine_View},
                     {FCID("SVN1"), s_bEngine1Visibility, One_Engine_View}};
      for (const auto& c : choices) {
        BOOLEAN b = FALSE;
        if (!H_DATABASE_bFetchBoolean(c.fcid, &b, nullptr, nullptr)) vWriteView(c.fcid, c.b, c.pName);
      }
      bIsAllN2KViewSetInvisible = FALSE;
      bN2KViewRestored = TRUE;
    } else if (!bN2KViewRestored) {
      struct Item {
        FOURCHARID fcid;
        BOOLEAN* pb;
        LANG_TEXT pName;
        bool bEngine2;
      };
      // Reached when data are present without the views having been hidden before. The flags are
      // loaded from the stored choices, and the last member marks the two-engine view, which is
      // treated differently below.
      const Item items[] = {{FCID("SVNE"), &s_bEngine2Visibility, Engine_View, true},
                            {FCID("SVN1"), &s_bEngine1Visibility, One_Engine_View, false},
                            {FCID("SVND"), &s_bDataBoxVisibility, Data_Box, false},
                            {FCID("SVNG"), &s_bGaugeVisibility, Gauge_View, false}};
      for (const Item& it : items) {
        BOOLEAN b = FALSE;
        const BOOLEAN bHave = H_DATABASE_bFetchBoolean(it.fcid, &b, nullptr, nullptr);
        // Without a stored choice the flag keeps its starting value.
        if (bHave) *it.pb = b;
        if (!bHave || !b) {
          // The two-engine view is switched on here in the demo states alone; otherwise its
          // selector is left to the engine count found by the tick. The other three get TRUE.
          const BOOLEAN bWrite = it.bEngine2 ? (bDemoState(s32State) ? TRUE : FALSE) : TRUE;
          vWriteView(it.fcid, bWrite, it.pName);
        }
      }
    }
    // GUI_vRestoreSlotsDefault can have registered the menus already; the flag keeps them from
    // being added twice.
    if (!s_bViewSelectionRegistered) {
      vRegisterSelectors();
      GUI_vRegisterDataOffsetMenus(TRUE);
      s_bViewSelectionRegistered = TRUE;
    }
    return;
  }
  // The menus go in any system state; the demo test below protects just the views.
  if (s_bViewSelectionRegistered) {
    vUnRegisterSelectors();
    GUI_vUnRegisterDataOffsetMenus(TRUE);
    s_bViewSelectionRegistered = FALSE;
  }
  // A second 0 in a row also ends here, as the views are hidden and their choices already saved.
  if (bDemoState(s32State) || bIsAllN2KViewSetInvisible) return;
  // The choices are read before the views are hidden, because vWriteRemembered will later restore
  // from these flags.
  vFetchVisibility(FCID("SVNE"), &s_bEngine2Visibility);
  vFetchVisibility(FCID("SVN1"), &s_bEngine1Visibility);
  vFetchVisibility(FCID("SVNG"), &s_bGaugeVisibility);
  vFetchVisibility(FCID("SVND"), &s_bDataBoxVisibility);
  vWriteAllViews(FALSE);
  bN2KViewRestored = FALSE;
  bIsAllN2KViewSetInvisible = TRUE;
}

}  // namespace

BOOLEAN GUI_bStart(void) {
  // Runs before GUI_bRunStart: the offsets and the data dictionary are set up and the items
  // subscribed for the view task here, while the views themselves are made there.
  s_ViewMgr = CViewMgr::GetInstance();
  CDataSource::Init();
  if (CNMEA2kData* p = CNMEA2kData::pGetInstance()) p->vInitiaze();
  static const char* const items[] = {"SUTE", "YUDP", "SUDP", "SUSP", "SUDS", "SUFR", "SUPN"};
  for (const char* s : items) H_DATABASE_bRegisterForDataWithConditions(fcidOf(s), M_VIEW, TRUE, FALSE, FALSE);
  for (int n = 2; n <= 94; n += 2) {
    // Builds the code from the two digits of n: 2 gives "SR02" and 62 gives "SR62". The closing 0
    // makes it a proper string, though fcidOf reads just the four letters.
    const char s[5] = {'S', 'R', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
    H_DATABASE_bRegisterForDataWithConditions(fcidOf(s), M_VIEW, TRUE, FALSE, FALSE);
  }
  static const char* const rest[] = {"SSAC", "SOD1", "SOD2", "SOHD", "SOTP", "SOAX", "SOT0", "SOT1",
                                     "SOT2", "SOT3", "SOSW", "SNID", "IERD", "SVND", "SVNG", "SVN1",
                                     "SVNE", "IVND", "IVNG", "IVN1", "IVNE"};
  for (const char* s : rest) H_DATABASE_bRegisterForDataWithConditions(fcidOf(s), M_VIEW, TRUE, FALSE, FALSE);
  return TRUE;
}

BOOLEAN GUI_bRunStart(void) {
  if (s_ViewMgr == nullptr) s_ViewMgr = CViewMgr::GetInstance();
  // Each view is made only if it is missing, so a repeated call keeps the existing objects and
  // restores their slots again.
  if (s_pMEA2KDataView == nullptr)
    s_pMEA2KDataView = pMakeView<CthaleNMEA2KDataView>(NMEA2K_DATA_VIEW, FCID("IVND"));
  if (s_pMEA2KEngineView == nullptr)
    s_pMEA2KEngineView = pMakeView<CthaleNMEA2KEngineView>(NMEA2K_ENGINE_VIEW, FCID("IVNE"));
  if (s_pMEA2KGaugeView == nullptr)
    s_pMEA2KGaugeView = pMakeView<CthaleNMEA2KGaugeView>(NMEA2K_GAGUE_VIEW, FCID("IVNG"));
  if (s_pMEA2KOneEngineView == nullptr)
    s_pMEA2KOneEngineView = pMakeView<CthaleNMEA2KOneEngineView>(NMEA2K_ONEENGINE_VIEW, FCID("IVN1"));
  // The slots come after the views because SetSource stores the id in the view object.
  vRestoreSlots(s_pMEA2KDataView, s_dataSlots);
  vRestoreSlots(s_pMEA2KEngineView, s_engineSlots);
  vRestoreSlots(s_pMEA2KOneEngineView, s_oneEngineSlots);
  vRestoreSlots(s_pMEA2KGaugeView, s_gaugeSlots);
  GUI_vRegisterSelectViewMenu();
  // Starts from "no data". Outside the demo states, handling this item hides the views, and the
  // tick writes 1 once it finds data.
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
  return TRUE;
}

BOOLEAN GUI_bStop(void) {
  // Deleting through the typed pointer runs the DisplayView destructor, which takes the view off
  // the manager's list, unregisters its layer and clears s_pInstance.
  if (DisplayView<CthaleNMEA2KDataView>::s_pInstance != nullptr) delete DisplayView<CthaleNMEA2KDataView>::s_pInstance;
  if (DisplayView<CthaleNMEA2KEngineView>::s_pInstance != nullptr)
    delete DisplayView<CthaleNMEA2KEngineView>::s_pInstance;
  if (DisplayView<CthaleNMEA2KGaugeView>::s_pInstance != nullptr)
    delete DisplayView<CthaleNMEA2KGaugeView>::s_pInstance;
  if (DisplayView<CthaleNMEA2KOneEngineView>::s_pInstance != nullptr)
    delete DisplayView<CthaleNMEA2KOneEngineView>::s_pInstance;
  // These pointed to the objects just deleted. Cleared, they make GUI_bRunStart build new views
  // and the other functions skip them.
  s_pMEA2KDataView = s_pMEA2KEngineView = s_pMEA2KGaugeView = s_pMEA2KOneEngineView = nullptr;
  G_TRUETYPE_vRemoveList();
  return TRUE;
}

void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMsg) {
  if (pMsg == nullptr) return;
  // The id is tried against one group after another and the first match returns, so an item is
  // handled in one place. An id that fits no group is ignored.
  const FOURCHARID id = pMsg->FourCharId;
  const S32 s32State = s32SystemState();
  // 1. Units and formats.
  struct UnitItem {
    FOURCHARID fcid;
    U32 type;
  };
  static const UnitItem units[] = {{FCID("SUDP"), D_DEPTH},    {FCID("YUDP"), D_DEPTH},    {FCID("SUSP"), D_SPEED},
                                   {FCID("SUTE"), D_TEMPERATURE}, {FCID("SIDF"), D_DATETIME}, {FCID("SUFR"), D_VOLUME},
                                   {FCID("SUDS"), D_DISTANCE}, {FCID("SUCP"), D_HEADING},  {FCID("SUPN"), D_PRESSURE},
                                   {FCID("SITF"), D_TIME}};
  for (const UnitItem& u : units) {
    if (u.fcid != id) continue;
    CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
    // The second entry is used for "SITF" alone: a changed time format is reported for D_TIME and
    // then for D_LONG_TIME, while any other unit item makes one pass.
    const U32 types[2] = {u.type, D_LONG_TIME};
    const int n = id == FCID("SITF") ? 2 : 1;
    for (int k = 0; k < n; ++k) {
      // The dictionary learns the new unit before the views adjust their ranges. The static part
      // is redrawn for the current view, but the ranges are adjusted in all four.
      if (pDict != nullptr) pDict->vHandleUnitChanged(types[k], pMsg->dbValue.u32Val);
      GUI_vSetRedrawStaticPart();
      vEachView(&CView::vAdjustDIRange);
    }
    return;
  }
  // 2. Offsets.
  float fOffset = pMsg->dbValue.fVal;
  if (id == FCID("SOT0") || id == FCID("SOT1") || id == FCID("SOT2") || id == FCID("SOT3") || id == FCID("SOTP") ||
      id == FCID("SOAX")) {
    // All six settings pass their value to the one water temperature list.
    CDataSource::SetOffset(CDataSource::s_Offset_TempWaterDataIdList, fOffset);
    return;
  }
  if (id == FCID("SOD1")) {
    CDataSource::SetOffset(CDataSource::s_Offset_Depth1DataIdList, fOffset);
    return;
  }
  if (id == FCID("SOSW")) {
    CDataSource::SetOffset(CDataSource::s_Offset_STWDataIdList, fOffset);
    return;
  }
  if (id == FCID("SOHD")) {
    CDataSource::SetOffset(CDataSource::s_Offset_HeadingDataIdList, fOffset);
    return;
  }
  // 3. Readout slots.
  if (bIsSlotItem(id)) {
    // The message's value is not passed on; the view is told to update its sources itself. A view
    // that was not made is skipped.
    if (CView* p = pViewOfSlotItem(id)) p->UpdateDataSource();
    return;
  }
  // 4. The view changed: the readout menus are rebuilt.
  if (id == FCID("CVEW")) {
    GUI_vUpdateReadoutMenuItems();
    return;
  }
  // 5. The user's visibility choices.
  struct Vis {
    FOURCHARID fcid;
    BOOLEAN* pb;
    FOURCHARID control;
    LANG_TEXT pName;
  };
  const Vis vis[] = {{FCID("SVND"), &s_bDataBoxVisibility, FCID("IVND"), Data_Box},
                     {FCID("SVNG"), &s_bGaugeVisibility, FCID("IVNG"), Gauge_View},
                     {FCID("SVNE"), &s_bEngine2Visibility, FCID("IVNE"), Engine_View},
                     {FCID("SVN1"), &s_bEngine1Visibility, FCID("IVN1"), One_Engine_View}};
  for (const Vis& v : vis) {
    if (v.fcid != id) continue;
    *v.pb = (pMsg->dbValue.u32Val & 0xFF) ? TRUE : FALSE;
    // The choice is remembered in either case, but the view's control item follows only while
    // there are data or in a demo state. With "SNID" 0, choosing to show the gauge view sets its
    // flag and leaves "IVNG" alone until vHandleSnid restores the choices.
    if (u32NMEA2KConnectStat != 0 || bDemoState(s32State)) vWriteView(v.control, *v.pb, v.pName);
    return;
  }
  // 6 and 7. Data present or gone.
  if (id == FCID("SNID")) {
    // Stored before vHandleSnid runs, since the handling of the "SVN." choices it may write
    // depends on this value.
    u32NMEA2KConnectStat = pMsg->dbValue.u32Val;
    vHandleSnid(pMsg->dbValue.u32Val, s32State);
  }
}

void GUI_OnTick(void) {
  const U32 u32Now = NMEA2kSource_u32Now();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x00000200 is
  // 0x300, or 768, which is still too soon.
  if (bTickRan && u32Now - u32TimeLast < 1000) return;
  bTickRan = TRUE;
  u32TimeLast = u32Now;
  // Zero presets: without a fetched "IERD" the test for 1 below fails and data count as absent.
  U32 u32Erd = 0, u32Snid = 0;
  S32 s32State = STATE_STARTUP;
  H_DATABASE_bFetchU32(FCID("IERD"), &u32Erd, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SNID"), &u32Snid, nullptr, nullptr);
  NMEA2kSource_bDataRefresh(0);
  BOOLEAN bPresent = FALSE;
  // A demo state needs no source. Otherwise "IERD" must be 1 and, besides, either the gateway be
  // connected or a source be valid.
  if (bDemoState(s32State))
    bPresent = TRUE;
  else
    bPresent = u32Erd == 1 && (NMEA2kSource_bIsNMEA2kGatewayConnected() || NMEA2kSource_bIsSourceValid());
  // Written on a change only, so menus and views are not worked through every second.
  // GUI_vHandleNewData does the actual showing and hiding.
  if (u32Snid != static_cast<U32>(bPresent)) H_DATABASE_bUpdateValueU32(FCID("SNID"), bPresent, P_NORMAL);
  if (bDemoState(s32State)) {
    // Done once, so a choice the user makes later in the demo is not overwritten by the next tick.
    if (!bSimulationInited) {
      bSimulationInited = TRUE;
      H_DATABASE_bUpdateValueBoolean(FCID("SVNE"), FALSE, P_NORMAL);
      H_DATABASE_bUpdateValueBoolean(FCID("SVN1"), TRUE, P_NORMAL);
    }
  } else {
    // Three or more engines count as two. No engine switches both selectors off, one switches on
    // "SVN1" alone, and two switch on both.
    const U8 u8Engines = static_cast<U8>(std::min<U32>(NMEA2kSource_u32GetEngineCount(), 2));
    // Writing on a change of the count only lets the user's own choice stand until an engine
    // appears or goes.
    if (u8Engines != u8EngineDetected) {
      H_DATABASE_bUpdateValueBoolean(FCID("SVNE"), u8Engines == 2 ? TRUE : FALSE, P_NORMAL);
      H_DATABASE_bUpdateValueBoolean(FCID("SVN1"), u8Engines >= 1 ? TRUE : FALSE, P_NORMAL);
      u8EngineDetected = u8Engines;
    }
  }
  if (s_ViewMgr != nullptr) s_ViewMgr->OnTick();
}

void GUI_vSetRedrawStaticPart(void) {
  const LAYER_ID eView = U_VIEW_eCurrentView();
  CView* p = nullptr;
  // Any layer other than the four gauge views leaves p null, and nothing is redrawn.
  switch (eView) {
    case NMEA2K_DATA_VIEW:
      p = s_pMEA2KDataView;
      break;
    case NMEA2K_GAGUE_VIEW:
      p = s_pMEA2KGaugeView;
      break;
    case NMEA2K_ENGINE_VIEW:
      p = s_pMEA2KEngineView;
      break;
    case NMEA2K_ONEENGINE_VIEW:
      p = s_pMEA2KOneEngineView;
      break;
    default:
      break;
  }
  if (p != nullptr) p->vSetRedrawStaticPart();
}

void GUI_vRestoreSlotsDefault(void) {
  // The resets write settings; the view objects follow through GUI_vHandleNewData. The stored
  // sources and data are dropped after that, before the visibility is decided.
  vResetSlots(s_dataSlots);
  vResetSlots(s_engineSlots);
  vResetSlots(s_oneEngineSlots);
  vResetSlots(s_gaugeSlots);
  NMEA2kSource_vRemoveAllSouceList();
  DataMgr_vRemoveAllData();
  U32 u32Snid = 0;
  BOOLEAN bValid = FALSE;
  const BOOLEAN bHave = H_DATABASE_bFetchU32(FCID("SNID"), &u32Snid, &bValid, nullptr);
  const S32 s32State = s32SystemState();
  // "Data present" asks for a fetched, valid value of exactly 1; the hiding branch below looks at
  // the value alone.
  if (bHave && bValid && u32Snid == 1) {
    // Both engine views are shown in a demo state and hidden otherwise, in the control item and
    // the choice alike. The data and gauge views are shown in either case.
    const BOOLEAN b = bDemoState(s32State) ? TRUE : FALSE;
    vWriteView(FCID("IVN1"), b, One_Engine_View);
    vWriteView(FCID("SVN1"), b, One_Engine_View);
    vWriteView(FCID("IVNE"), b, Engine_View);
    vWriteView(FCID("SVNE"), b, Engine_View);
    vWriteView(FCID("IVND"), TRUE, Data_Box);
    vWriteView(FCID("IVNG"), TRUE, Gauge_View);
  } else if (u32Snid != 1 && (bDemoState(s32State) || s32State == STATE_NORMAL_RUN)) {
    vWriteAllViews(FALSE);
  }
  // The flag says what the Views tab holds: a reset before any data (a
  // first start's defaults) must not mark rows that were never made, or the
  // data to come would find them "registered" and never offer the views.
  if (bHave && bValid && u32Snid == 1 && !s_bViewSelectionRegistered) {
    vRegisterSelectors();
    GUI_vRegisterDataOffsetMenus(TRUE);
    s_bViewSelectionRegistered = TRUE;
  }
  // Pressure and volume are the units that depend on the model here. Both items are in the unit
  // table of GUI_vHandleNewData, which brings the dictionary and the views into line.
  if (MODEL_bDomesticModel()) {
    H_DATABASE_bUpdateValueU32(FCID("SUPN"), U_PSI, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUFR"), U_USGALLONS, P_NORMAL);
  } else {
    H_DATABASE_bUpdateValueU32(FCID("SUPN"), U_KPA, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUFR"), U_LITRES, P_NORMAL);
  }
  NMEA2kSource_bInit();
  GUI_vSetDataOffsetDefaultVal();
}

BOOLEAN GUI_vSetUIError(LANG_TEXT pText, U32 u32AlarmKind) {
  if (pText == nullptr) return FALSE;
  // The text is chosen in the current language at the moment of posting, and the alarm kind is
  // used directly as the priority.
  return T_ALARM_bPostCustomToneAlarm(static_cast<ALARM_PRIORITY>(u32AlarmKind), pText[u32Language()], nullptr,
                                      nullptr, nullptr);
}

void GUI_vSetDataOffsetDefaultVal(void) {
  // One setting for each offset list that GUI_vHandleNewData fills: water temperature, depth,
  // heading and speed through water. "SOT0" stands for the six that share the temperature list;
  // the other five keep their stored values.
  for (const char* s : {"SOT0", "SOD1", "SOHD", "SOSW"}) H_DATABASE_bUpdateValueFloat(fcidOf(s), 0.0f, P_NORMAL);
}

BOOLEAN GUI_bDataAdjustOffset(U32 u32DataId) {
  // Plain membership: id 5 is in the list and gives TRUE, id 7 is not and gives FALSE.
  return std::find(std::begin(s_OffsetIds), std::end(s_OffsetIds), u32DataId) != std::end(s_OffsetIds) ? TRUE : FALSE;
}
// The live array of DI_MAX floats, not a copy, so a caller that keeps the pointer reads later
// changes too.
float* GUI_pGetDataOffsetArray(void) { return CDataSource::s_Offset; }
BOOLEAN GUI_bOwnsViewsRow(U32 u32Layer) {
  // Depends on the layer number alone: the answer is TRUE even if the view itself was not made.
  switch (u32Layer) {
    case NMEA2K_DATA_VIEW:
    case NMEA2K_GAGUE_VIEW:
    case NMEA2K_ENGINE_VIEW:
    case NMEA2K_ONEENGINE_VIEW: return TRUE;
    default: return FALSE;
  }
}

void GUI_vSetViewRegisteration(U32 u32Layer, U32 u32Register) {
  // Any nonzero u32Register counts as TRUE.
  CViewSelectMenu::pGetInstance()->vSetViewRegisteration(u32Layer, u32Register ? TRUE : FALSE);
}
void GUI_vSaveN2KViewsVisibility(void) {}
void GUI_DataSourceUp(void) {}
void GUI_UpdateData(void) {}
void GUI_vCheckAlarm(void) {}
void GUI_vResetReadoutSubMenuStatus(void) { CReadout::pGetInstance()->vResetActivateSubMenStatus(); }
BOOLEAN GUI_vGetReadoutSubMenuStatus(void) { return CReadout::pGetInstance()->bGetSubMenuStatus(); }
void GUI_vUpdateReadoutMenuItems(void) { CReadout::pGetInstance()->UpdateMenuItems(); }
void GUI_vRegisterReadoutSubMenuItems(U32 u32Index) { CReadout::pGetInstance()->vRegisterReadoutItems(u32Index); }
void GUI_pGetCurrentItemName(U32 u32Index, LANG_TEXT* pSubName) {
  CReadout::pGetInstance()->pGetCurrentItemName(u32Index, pSubName);
}
void GUI_unRegisterALLReadoutSubMenuItems(U32 u32View) {
  CReadout::pGetInstance()->unRegisterALLReadoutSubMenuItems(u32View);
}
BOOLEAN GUI_bIsReadoutDataSourceSelected(U32 context) { return CReadout::bIsReadoutDataSourceSelected(context); }
BOOLEAN GUI_bSelectReadoutDataSource(U32 context) {
  CReadout::bSelectReadoutDataSource(context);
  // Reports success whatever the selection did; its outcome is not passed on.
  return TRUE;
}
void GUI_SetReadOutDataSlotIndex(U32 u32Index) { CReadout::pGetInstance()->SetDataSlot(u32Index); }
BOOLEAN GUI_bIsSourceAvailable(U32 context) {
  (void)context;
  // Every source is offered, whatever the context.
  return TRUE;
}
void GUI_vUnRegisterSelectViewMenu(void) { CViewSelectMenu::pGetInstance()->vUnRegisterMenuItem(); }
void GUI_vRegisterSelectViewMenu(void) { CViewSelectMenu::pGetInstance()->vRegisterMenuItem(); }

// ---- Test access --------------------------------------------------------------------

CView* GUI_pGetView(U32 u32Layer) {
  // Null means either a layer that is not a gauge view or a gauge view that does not exist at the
  // moment.
  switch (u32Layer) {
    case NMEA2K_DATA_VIEW:
      return s_pMEA2KDataView;
    case NMEA2K_GAGUE_VIEW:
      return s_pMEA2KGaugeView;
    case NMEA2K_ENGINE_VIEW:
      return s_pMEA2KEngineView;
    case NMEA2K_ONEENGINE_VIEW:
      return s_pMEA2KOneEngineView;
    default:
      return nullptr;
  }
}

BOOLEAN GUI_bViewSelectorsRegistered(void) { return s_bViewSelectionRegistered; }

void GUI_vResetForTest(void) {
  // The views are deleted first, then the file-wide state is set to the values it has at program
  // start; the two must be kept alike. s_ViewMgr stays, as the manager lives for the whole
  // process.
  GUI_bStop();
  s_bViewSelectionRegistered = FALSE;
  u32NMEA2KConnectStat = 0;
  s_bDataBoxVisibility = s_bGaugeVisibility = s_bEngine1Visibility = TRUE;
  s_bEngine2Visibility = FALSE;
  bIsAllN2KViewSetInvisible = bN2KViewRestored = FALSE;
  u32TimeLast = 0;
  bTickRan = FALSE;
  bSimulationInited = FALSE;
  u8EngineDetected = 0xFF;
}
