// The Views menu. The rows' registered flags follow the view task (a layer
// with a display setting registering or leaving), and the menu is rebuilt
// from them and the enabling settings each time VIEW is held. Choosing an
// item asks the view task for the view by message; a layer that has left
// the view list meanwhile is refused with the refusal tone and the menu
// stays open.
//
// The flags are written on the view task's thread and read on the keyboard
// task's, one BOOLEAN each (atomic); the menu itself is the menu task's.
#include "nmea/gui_viewmenu.h"

#include <atomic>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "ui/t_view.h"
#include "graphics/u_view.h"
#include "kernel/h_memory.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "ui/u_menu.h"

namespace {

// The group texts also act as keys: rows and groups are matched by the address of these arrays,
// not by their characters, so each group must keep one array.
const char* const View_Sonar[NUM_LANGUAGES] = UI_TEXT(View_Sonar);
const char* const View_Chart[NUM_LANGUAGES] = UI_TEXT(View_Chart);
const char* const View_Radar[NUM_LANGUAGES] = UI_TEXT(View_Radar);
const char* const View_Data[NUM_LANGUAGES] = UI_TEXT(View_Data);
const char* const View_Accessory[NUM_LANGUAGES] = UI_TEXT(View_Accessory);
const char* const View_System[NUM_LANGUAGES] = UI_TEXT(View_System);

const char* const Plumbscan_Plus_Sonar_View[NUM_LANGUAGES] = UI_TEXT(Plumbscan_Plus_Sonar_View);
const char* const Plumbscan_Plus_SideScan_View[NUM_LANGUAGES] = UI_TEXT(Plumbscan_Plus_SideScan_View);
const char* const Plumbscan_Plus_SideScan_Plus_Sonar_View[NUM_LANGUAGES] =
    UI_TEXT(Plumbscan_Plus_SideScan_Plus_Sonar_View);
const char* const Menu_Side_Beam_View[NUM_LANGUAGES] = UI_TEXT(Menu_Side_Beam_View);
const char* const Menu_Flankscan_View[NUM_LANGUAGES] = UI_TEXT(Menu_Flankscan_View);
const char* const Menu_Sonar_View[NUM_LANGUAGES] = UI_TEXT(Menu_Sonar_View);
const char* const Menu_Sonar_Zoom_View[NUM_LANGUAGES] = UI_TEXT(Menu_Sonar_Zoom_View);
const char* const Menu_Split_Sonar_View[NUM_LANGUAGES] = UI_TEXT(Menu_Split_Sonar_View);
const char* const Sideview_Sonar_Combo[NUM_LANGUAGES] = UI_TEXT(Sideview_Sonar_Combo);
const char* const Menu_Plumbscan_View[NUM_LANGUAGES] = UI_TEXT(Menu_Plumbscan_View);
const char* const Sweeping_View[NUM_LANGUAGES] = UI_TEXT(Sweeping_View);
const char* const Sweeping_Sonar_Combo[NUM_LANGUAGES] = UI_TEXT(Sweeping_Sonar_Combo);
const char* const Menu_Chart_View[NUM_LANGUAGES] = UI_TEXT(Menu_Chart_View);
const char* const Menu_Birds_Eye_View[NUM_LANGUAGES] = UI_TEXT(Menu_Birds_Eye_View);
const char* const Plumbscan_Plus_Chart_View[NUM_LANGUAGES] = UI_TEXT(Plumbscan_Plus_Chart_View);
const char* const Menu_Chart_Chart_Combo_View[NUM_LANGUAGES] = UI_TEXT(Menu_Chart_Chart_Combo_View);
const char* const Menu_Chart_Birds_Eye_Combo_View[NUM_LANGUAGES] = UI_TEXT(Menu_Chart_Birds_Eye_Combo_View);
const char* const Menu_Chart_Sonar_Combo_View[NUM_LANGUAGES] = UI_TEXT(Menu_Chart_Sonar_Combo_View);
const char* const Menu_Chart_Side_Combo_View[NUM_LANGUAGES] = UI_TEXT(Menu_Chart_Side_Combo_View);
const char* const Sweeping_Chart_Combo[NUM_LANGUAGES] = UI_TEXT(Sweeping_Chart_Combo);
const char* const Radar_View[NUM_LANGUAGES] = UI_TEXT(Radar_View);
const char* const Radar_Chart_Combo_View[NUM_LANGUAGES] = UI_TEXT(Radar_Chart_Combo_View);
const char* const Self_Test_LC[NUM_LANGUAGES] = UI_TEXT(Self_Test_LC);
const char* const Accessory_Test[NUM_LANGUAGES] = UI_TEXT(Accessory_Test);
const char* const Menu_GPS_Diagnostic_View[NUM_LANGUAGES] = UI_TEXT(Menu_GPS_Diagnostic_View);
const char* const Menu_Snapshot_and_Recording_View[NUM_LANGUAGES] = UI_TEXT(Menu_Snapshot_and_Recording_View);
const char* const Downrigger_View[NUM_LANGUAGES] = UI_TEXT(Downrigger_View);
const char* const XMWeather_View[NUM_LANGUAGES] = UI_TEXT(XMWeather_View);
const char* const Menu_Data_Box[NUM_LANGUAGES] = UI_TEXT(Menu_Data_Box);
const char* const Menu_Gauge_View[NUM_LANGUAGES] = UI_TEXT(Menu_Gauge_View);
const char* const Menu_Engine_View[NUM_LANGUAGES] = UI_TEXT(Menu_Engine_View);
const char* const Menu_One_Engine_View[NUM_LANGUAGES] = UI_TEXT(Menu_One_Engine_View);

// The group texts, in the order of the groups' sub-menu names.
const LANG_TEXT subname[6] = {View_Sonar, View_Chart, View_Radar, View_Data, View_Accessory, View_System};

// The item handler of a view: asks the view task for the layer, unless the
// layer has left the view list.
template <U32 ID, FOURCHARID FCID_>
void vSetView(void) {
  // The test comes first, so a refused choice writes no setting, sends no message and never
  // reaches U_MENU_vClearMenus, which is what keeps the menu open.
  if (!T_VIEW_bIsLayerActive(static_cast<LAYER_ID>(ID))) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  auto* pMsg = static_cast<MSG_SET_VIEW*>(H_MEMORY_pvMalloc(sizeof(MSG_SET_VIEW)));
  // This is the same setting that vRegisterMenuItem tests before it offers the row, so a chosen
  // view still counts as enabled at the next rebuild.
  H_DATABASE_bUpdateValueBoolean(FCID_, TRUE, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  if (pMsg != nullptr) {
    pMsg->header.Cmd = CMD_ID_SET_VIEW;
    pMsg->layer = static_cast<LAYER_ID>(ID);
    // pMsg is not touched after the send; fill in any new field of the message above this line.
    L_MBOX_Send(M_VIEW, pMsg, 3, 0);
  } else {
    log_me("views menu: no memory for the view message");
  }
  U_MENU_vClearMenus();
}

// One menu row. The same type serves viewInfo, whose rows depend on a registered layer, and
// dataViews, whose rows depend on their settings alone.
struct VIEW {
  LANG_TEXT pSubMenuItem;
  LANG_TEXT pParentMenuItem;
  // Holds the layer number as well as the menu priority: vSetViewRegisteration, bRowRegistered and
  // pRowText find a row by comparing this field with a layer.
  MENU_PRIORITY pri;
  // Takes no argument, so a handler cannot be told which row was chosen; the layer and setting are
  // therefore template arguments of vSetView, giving each row its own function.
  void (*fun)(void);
  FOURCHARID fcid;
};

// Writes the layer and the setting once and uses each twice, so the row's fields and its handler
// cannot disagree. The row for layer 28 and "SVNA" gets pri 28, fcid FCID("SVNA") and the handler
// vSetView<28, FCID("SVNA")>.
#define VIEW_ROW(text, group, layer, id) \
  {text, group, static_cast<MENU_PRIORITY>(layer), &vSetView<layer, FCID(id)>, FCID(id)}

// The row number is also the index into bRegistered. A new row needs VIEW_MENU_ROWS raised with
// it: too many rows do not compile, while too few leave empty ones with null texts and a null
// handler. Layer numbers must stay distinct, because the look-ups return the first match.
const VIEW viewInfo[VIEW_MENU_ROWS] = {
    VIEW_ROW(Plumbscan_Plus_Sonar_View, View_Sonar, 41, "SV2D"),
    VIEW_ROW(Plumbscan_Plus_SideScan_View, View_Sonar, 40, "SVDS"),
    VIEW_ROW(Plumbscan_Plus_SideScan_Plus_Sonar_View, View_Sonar, 42, "SVDZ"),
    VIEW_ROW(Menu_Side_Beam_View, View_Sonar, 46, "SVSB"),
    VIEW_ROW(Menu_Flankscan_View, View_Sonar, 47, "SVSV"),
    VIEW_ROW(Menu_Sonar_View, View_Sonar, 49, "SVSO"),
    VIEW_ROW(Menu_Sonar_Zoom_View, View_Sonar, 50, "SVSZ"),
    VIEW_ROW(Menu_Split_Sonar_View, View_Sonar, 51, "SVSS"),
    VIEW_ROW(Sideview_Sonar_Combo, View_Sonar, 52, "SVS2"),
    VIEW_ROW(Menu_Plumbscan_View, View_Sonar, 39, "SVDO"),
    VIEW_ROW(Sweeping_View, View_Sonar, 56, "SVPD"),
    VIEW_ROW(Sweeping_Sonar_Combo, View_Sonar, 57, "SVP2"),
    VIEW_ROW(Menu_Chart_View, View_Chart, 28, "SVNA"),
    VIEW_ROW(Menu_Birds_Eye_View, View_Chart, 23, "SVHI"),
    VIEW_ROW(Plumbscan_Plus_Chart_View, View_Chart, 33, "SVCQ"),
    VIEW_ROW(Menu_Chart_Chart_Combo_View, View_Chart, 26, "SVCC"),
    VIEW_ROW(Menu_Chart_Birds_Eye_Combo_View, View_Chart, 25, "SVCB"),
    VIEW_ROW(Menu_Chart_Sonar_Combo_View, View_Chart, 35, "SVCO"),
    VIEW_ROW(Menu_Chart_Side_Combo_View, View_Chart, 38, "SVCS"),
    VIEW_ROW(Sweeping_Chart_Combo, View_Chart, 58, "SVP3"),
    VIEW_ROW(Radar_View, View_Radar, 65, "SVRD"),
    VIEW_ROW(Radar_Chart_Combo_View, View_Radar, 66, "SVRC"),
    VIEW_ROW(Self_Test_LC, View_System, 151, "SVST"),
    VIEW_ROW(Accessory_Test, View_System, 152, "SVAC"),
    VIEW_ROW(Menu_GPS_Diagnostic_View, View_System, 153, "SVGD"),
    VIEW_ROW(Menu_Snapshot_and_Recording_View, View_System, 71, "SVCR"),
    VIEW_ROW(Downrigger_View, View_System, 103, "SVDR"),
    VIEW_ROW(XMWeather_View, View_System, 105, "SVWL"),
};

// The "Data" group: the four gauge views, in the order they are offered.
const VIEW dataViews[4] = {
    VIEW_ROW(Menu_One_Engine_View, View_Data, 70, "IVN1"),
    VIEW_ROW(Menu_Engine_View, View_Data, 69, "IVNE"),
    VIEW_ROW(Menu_Data_Box, View_Data, 67, "IVND"),
    VIEW_ROW(Menu_Gauge_View, View_Data, 68, "IVNG"),
};
// Runs parallel to dataViews, so both must be reordered together. The menu gets these values while
// pri keeps the layer for pRowText; layers 70, 69, 67 and 68 become 9, 8, 6 and 7.
constexpr MENU_PRIORITY dataPriorities[4] = {static_cast<MENU_PRIORITY>(9), static_cast<MENU_PRIORITY>(8),
                                             static_cast<MENU_PRIORITY>(6), static_cast<MENU_PRIORITY>(7)};

// One flag for each viewInfo row, under the same index. Static storage starts them at FALSE, so no
// row is offered until vSetViewRegisteration has marked its layer. The Data views have no flag
// here.
std::atomic<BOOLEAN> bRegistered[VIEW_MENU_ROWS];

// Fetched, valid and TRUE.
bool bEnabled(FOURCHARID fcid, BOOLEAN* pbRead = nullptr) {
  BOOLEAN b = FALSE, bValid = FALSE;
  const BOOLEAN bFetched = H_DATABASE_bFetchBoolean(fcid, &b, &bValid, nullptr);
  if (pbRead != nullptr) *pbRead = bFetched ? b : FALSE;
  return bFetched && bValid && b;
}

void vRegisterGroup(LANG_TEXT pGroup, U32 u32Sub, MENU_PRIORITY priority) {
  // The sub-menu name is passed by address, so it is taken from the static table subname; the
  // address of the parameter pGroup would not outlive this call. u32Sub must therefore be the
  // index of pGroup in subname.
  U_MENU_bRegisterHotSubMenuWithNoArrow(pGroup, nullptr, priority, nullptr, &subname[u32Sub], nullptr, 1, M_BASIC,
                                        VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
}

}  // namespace

CViewSelectMenu* CViewSelectMenu::pGetInstance(void) {
  // Built at the first call and kept until the program ends. The registered flags are file-level
  // data, not members, so the static test functions reach them without an instance.
  static CViewSelectMenu s_instance;
  return &s_instance;
}

// Builds the menu from the top down: the express menu, the groups, their items, and last the Data
// group with its own conditions. A return in the state test leaves nothing registered, while the
// later returns skip only the Data group.
void CViewSelectMenu::vRegisterMenuItem(void) {
  // Before the system runs and in the system status state the keys are the
  // start-up task's: no menu to open.
  S32 s32State = STATE_STARTUP;
  // A state that cannot be read counts as start-up, so the menu stays shut until CCST is readable.
  if (!H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr) || s32State == STATE_STARTUP ||
      s32State == STATE_DIAGNOSTIC)
    return;
  U_MENU_bRegisterExpressMenu(VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
  // u32Sub is the group's place in subname and differs from its priority: System is entry 5 but
  // has priority 4. Data, entry 3 with priority 3, is added at the end of the method, between
  // Radar and System in priority.
  const struct {
    LANG_TEXT pGroup;
    U32 u32Sub;
    MENU_PRIORITY priority;
  } groups[] = {{View_Sonar, 0, MENU_PRIORITY_0},
                {View_Chart, 1, MENU_PRIORITY_1},
                {View_Radar, 2, MENU_PRIORITY_2},
                {View_System, 5, MENU_PRIORITY_4}};
  // A group stands only with a view in it: a group kept for a view that is
  // enabled but has no layer (no GPS yet for the chart's, no scanner for
  // the radar's) opened nothing when chosen.
  const auto offered = [](U32 r) { return bEnabled(viewInfo[r].fcid) && bRegistered[r].load(); };
  for (const auto& g : groups) {
    bool bAny = false;
    // Stops at the first offered row, since one is enough to justify the group.
    for (U32 r = 0; r < VIEW_MENU_ROWS && !bAny; r++)
      bAny = viewInfo[r].pParentMenuItem == g.pGroup && offered(r);
    if (bAny) vRegisterGroup(g.pGroup, g.u32Sub, g.priority);
  }
  // Items name their parent by its text, so they are registered after the groups.
  for (U32 r = 0; r < VIEW_MENU_ROWS; r++) {
    if (!offered(r)) continue;
    U_MENU_bRegisterHotSubMenuActionMenu(viewInfo[r].pSubMenuItem, viewInfo[r].pParentMenuItem, nullptr,
                                         viewInfo[r].pri, viewInfo[r].fun, FALSE, M_BASIC);
  }
  U32 u32Snid = 0;
  // The Data group needs SNID to read as 1. This return and the one below end the whole method, so
  // anything registered for other groups must stand above them.
  if (!H_DATABASE_bFetchU32(FCID("SNID"), &u32Snid, nullptr, nullptr) || u32Snid != 1) return;
  // Validity is judged for the four settings together: one valid setting is enough, and after that
  // each row goes by its own value.
  bool bAnyValid = false;
  BOOLEAN abValue[4] = {};
  for (U32 i = 0; i < 4; i++) {
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchBoolean(dataViews[i].fcid, &abValue[i], &bValid, nullptr) && bValid) bAnyValid = true;
  }
  // With no TRUE value there would be no item to show, so the group is not registered either.
  if (!bAnyValid || !(abValue[0] || abValue[1] || abValue[2] || abValue[3])) return;
  vRegisterGroup(View_Data, 3, MENU_PRIORITY_3);
  for (U32 i = 0; i < 4; i++)
    if (abValue[i])
      U_MENU_bRegisterHotSubMenuActionMenu(dataViews[i].pSubMenuItem, View_Data, nullptr, dataPriorities[i],
                                           dataViews[i].fun, FALSE, M_BASIC);
}

// Takes out every possible item and then the groups, without looking at flags or settings. Those
// may have changed since the menu was built, so testing them here could leave an old item behind.
void CViewSelectMenu::vUnRegisterMenuItem(void) {
  for (const VIEW& v : viewInfo) U_MENU_bUnregisterSubMenuItem(v.pParentMenuItem, v.pSubMenuItem);
  for (U32 i : {1u, 0u, 2u, 3u}) U_MENU_bUnregisterSubMenuItem(View_Data, dataViews[i].pSubMenuItem);
  // These are the five groups that vRegisterMenuItem can register; a group added there must be
  // added here too.
  for (LANG_TEXT p : {View_Sonar, View_Chart, View_Radar, View_Data, View_System})
    U_MENU_bUnregisterHotMenuItem(p, VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
}

// Changes only the flag; a menu already built keeps its items until it is rebuilt. A layer without
// a row in viewInfo, such as a gauge view's 67 to 70, matches nothing and is ignored.
void CViewSelectMenu::vSetViewRegisteration(U32 u32LayerID, BOOLEAN bRegister) {
  for (U32 r = 0; r < VIEW_MENU_ROWS; r++)
    if (static_cast<U32>(viewInfo[r].pri) == u32LayerID) bRegistered[r] = bRegister ? TRUE : FALSE;
}

BOOLEAN CViewSelectMenu::bRowRegistered(U32 u32LayerID) {
  for (U32 r = 0; r < VIEW_MENU_ROWS; r++)
    if (static_cast<U32>(viewInfo[r].pri) == u32LayerID) return bRegistered[r].load();
  return FALSE;
}

// Searches both tables, unlike bRowRegistered: 28 gives the chart view's text and 70 the
// one-engine view's, although layer 70 has no registered flag. A layer in neither table gives
// null.
LANG_TEXT CViewSelectMenu::pRowText(U32 u32LayerID) {
  for (const VIEW& v : viewInfo)
    if (static_cast<U32>(v.pri) == u32LayerID) return v.pSubMenuItem;
  for (const VIEW& v : dataViews)
    if (static_cast<U32>(v.pri) == u32LayerID) return v.pSubMenuItem;
  return nullptr;
}

LANG_TEXT CViewSelectMenu::pGroupText(U32 u32Group) { return u32Group < 6 ? subname[u32Group] : nullptr; }

// Clears the flags only; items already in the menu stay until vUnRegisterMenuItem.
void CViewSelectMenu::vResetForTest(void) {
  for (auto& b : bRegistered) b = FALSE;
}
