// The remote's "Wireless Remote" settings menu (a check box per option of
// each view kind's keys), the sub-menus registered again when the options
// on offer change, and the remote's overlays: the data bar with the
// remote's battery, the pairing message and the confirmation box. The menu
// work runs on the remote task; the drawing on the view task, which only
// reads what it draws (the task takes a layer away before it frees what
// the layer draws).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "motorlink/t_glidra.h"
#include "serial/t_btremote.h"
#include "serial/t_btremote_keys.h"
#include "system/h_database.h"
#include "system/t_startup_texts.h"
#include "ui/t_info_format.h"
#include "ui/t_info_texts.h"
#include "ui/t_menu.h"
#include "ui/u_draw.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_controls.h"

namespace {

// These lists do more than name things: the same list is passed to register an entry, to name it
// as the parent of its children, and to take it away again. The three calls must therefore use one
// and the same array.
const char* const Wireless_Remote[NUM_LANGUAGES] = UI_TEXT(Wireless_Remote);
const char* const Remote_Sonar_2D[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_2D);
const char* const Remote_Sonar_PB[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_PB);
const char* const Remote_Sonar_FK[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_FK);
const char* const Remote_Sonar_360[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_360);
const char* const Remote_Chart_Veldrane[NUM_LANGUAGES] = UI_TEXT(Remote_Chart_Veldrane);
const char* const Remote_Chart_Marovia[NUM_LANGUAGES] = UI_TEXT(Remote_Chart_Marovia);
const char* const Remote_Radar[NUM_LANGUAGES] = UI_TEXT(Remote_Radar);
const char* const Mgr_Options[NUM_LANGUAGES] = UI_TEXT(Mgr_Options);
const char* const Remote_Mark_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Mark_Hold);
const char* const Sync_New_Remote[NUM_LANGUAGES] = UI_TEXT(Sync_New_Remote);
const char* const Remote_Sonar_2D_Keys[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_2D_Keys);
const char* const Remote_Sonar_2D_Menu[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_2D_Menu);
const char* const Remote_Sonar_2D_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_2D_Hold);
const char* const Remote_Sonar_PB_Keys[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_PB_Keys);
const char* const Remote_Sonar_PB_Menu[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_PB_Menu);
const char* const Remote_Sonar_PB_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_PB_Hold);
const char* const Remote_Sonar_FK_Keys[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_FK_Keys);
const char* const Remote_Sonar_FK_Menu[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_FK_Menu);
const char* const Remote_Sonar_FK_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_FK_Hold);
const char* const Remote_Sonar_360_Keys[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_360_Keys);
const char* const Remote_Sonar_360_Menu[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_360_Menu);
const char* const Remote_Sonar_360_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Sonar_360_Hold);
const char* const Remote_Veldrane_Keys[NUM_LANGUAGES] = UI_TEXT(Remote_Veldrane_Keys);
const char* const Remote_Veldrane_Menu[NUM_LANGUAGES] = UI_TEXT(Remote_Veldrane_Menu);
const char* const Remote_Veldrane_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Veldrane_Hold);
const char* const Remote_Marovia_Keys[NUM_LANGUAGES] = UI_TEXT(Remote_Marovia_Keys);
const char* const Remote_Marovia_Menu[NUM_LANGUAGES] = UI_TEXT(Remote_Marovia_Menu);
const char* const Remote_Marovia_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Marovia_Hold);
const char* const Remote_Radar_Keys[NUM_LANGUAGES] = UI_TEXT(Remote_Radar_Keys);
const char* const Remote_Radar_Menu[NUM_LANGUAGES] = UI_TEXT(Remote_Radar_Menu);
const char* const Remote_Radar_Hold[NUM_LANGUAGES] = UI_TEXT(Remote_Radar_Hold);
const char* const Remote_Pairing_Message[NUM_LANGUAGES] = UI_TEXT(Remote_Pairing_Message);
const char* const Info_Course[NUM_LANGUAGES] = UI_TEXT(Info_Course);
const char* const Remote_Voltage[NUM_LANGUAGES] = UI_TEXT(Remote_Voltage);

// A view kind's part of the menu: its sub-menu, the three key sub-menus
// with the item each sets, and whether it is registered now.
struct VIEW_MENU {
  // Also serves as the one-entry name list handed to the menu by address, so it has to stay in
  // place for as long as the sub-menu is registered.
  LANG_TEXT pName;
  // Selects the option tables; it is not the row number in s_aViewMenus.
  REMOTE_KEY_VIEW eView;
  // Parallel to aItems: 0 is plus/minus, 1 is menu, 2 is menu held. The last two list the same
  // option table but set different items.
  LANG_TEXT apKeys[3];
  FOURCHARID aItems[3];
  // Guards vViewMenu against registering a sub-menu twice or taking away one that is not there.
  bool bRegistered;
};
// Row order matters twice: the T_BTREMOTE_vSetup functions address the rows by fixed index, and
// the index is the sub-menu's menu priority. It is not the order of REMOTE_KEY_VIEW: the lake
// charts are row 4 with view value 5, the vendor charts row 5 with view value 4.
VIEW_MENU s_aViewMenus[] = {
    {Remote_Sonar_2D, REMOTE_VIEW_SONAR_2D, {Remote_Sonar_2D_Keys, Remote_Sonar_2D_Menu, Remote_Sonar_2D_Hold},
     {FCID("SK12"), FCID("SK13"), FCID("SK14")}, false},
    {Remote_Sonar_PB, REMOTE_VIEW_SONAR_PB, {Remote_Sonar_PB_Keys, Remote_Sonar_PB_Menu, Remote_Sonar_PB_Hold},
     {FCID("SK22"), FCID("SK23"), FCID("SK24")}, false},
    {Remote_Sonar_FK, REMOTE_VIEW_SONAR_FK, {Remote_Sonar_FK_Keys, Remote_Sonar_FK_Menu, Remote_Sonar_FK_Hold},
     {FCID("SK32"), FCID("SK33"), FCID("SK34")}, false},
    {Remote_Sonar_360, REMOTE_VIEW_SONAR_360, {Remote_Sonar_360_Keys, Remote_Sonar_360_Menu, Remote_Sonar_360_Hold},
     {FCID("SK42"), FCID("SK43"), FCID("SK44")}, false},
    {Remote_Chart_Veldrane, REMOTE_VIEW_CHART_VYRD, {Remote_Veldrane_Keys, Remote_Veldrane_Menu, Remote_Veldrane_Hold},
     {FCID("SK52"), FCID("SK53"), FCID("SK54")}, false},
    {Remote_Chart_Marovia, REMOTE_VIEW_CHART_NAV, {Remote_Marovia_Keys, Remote_Marovia_Menu, Remote_Marovia_Hold},
     {FCID("SK62"), FCID("SK63"), FCID("SK64")}, false},
    {Remote_Radar, REMOTE_VIEW_RADAR, {Remote_Radar_Keys, Remote_Radar_Menu, Remote_Radar_Hold},
     {FCID("SK72"), FCID("SK73"), FCID("SK74")}, false},
};
// Kept apart from s_bDongleConnectedMenuSetup because the options sub-menu can be taken away and
// registered again while the main menu stays.
bool s_bOptionsRegistered = false;
// Set once the whole "Wireless Remote" menu has been built; the item changes below use it to
// decide whether there is anything to register again.
BOOLEAN s_bDongleConnectedMenuSetup = FALSE;
// A latch: a later 0 in "SIUF" does not clear it, so the pinhold option stays on offer once it has
// appeared.
BOOLEAN s_bGlidraEverConnected = FALSE;
BOOLEAN s_bSummitCardEnabled = FALSE;
// The transducer code the imaging sub-menu was last built for. It must change only while that
// sub-menu is taken away.
U32 s_u32CurrentPBTransducer = 0;
BOOLEAN s_bDataBarDisplayOn = FALSE;
// 1 or 2; kept while the data bar is hidden, so the bar comes back on the page it was left on.
U32 s_u32DataBarPage = 1;
// Flips at each draw of the data bar and makes values that are not valid blink.
BOOLEAN s_bDataFlashOn = FALSE;

// The options an item's sub-menu lists: the table and its count.
const REMOTE_KEY_ACTION* pOptions(FOURCHARID fcid, U32* pn) {
  char t[5];
  FCID_pcText(fcid, t);
  // MARK held belongs to no view kind, so its item is not found in the view table and is handled
  // first.
  if (fcid == FCID("SK01")) return T_BTREMOTE_pMarkTable(pn);
  for (const VIEW_MENU& v : s_aViewMenus) {
    if (v.aItems[0] == fcid) return T_BTREMOTE_pPlusMinusTable(v.eView, pn);
    if (v.aItems[1] == fcid || v.aItems[2] == fcid) return T_BTREMOTE_pMenuTable(v.eView, pn);
  }
  *pn = 0;
  // An item without a table gives null and a count of 0; both callers test for the null.
  return nullptr;
}

// The check boxes of one key sub-menu.
void vCheckBoxes(LANG_TEXT pSubMenu, FOURCHARID fcid, BOOLEAN bEnable) {
  U32 n = 0;
  const REMOTE_KEY_ACTION* t = pOptions(fcid, &n);
  const int first = T_BTREMOTE_nMenuMapFirst(fcid);
  // An item without options or without a group of boxes is left alone, when registering as well as
  // when taking away.
  if (t == nullptr || first < 0) return;
  for (U32 i = 0; i < n; i++) {
    // A skipped option leaves a gap instead of moving the others up: priority and box index come
    // from i. With option 1 hidden, option 2 still gets first + 2, so its box keeps meaning the
    // same setting value.
    if (!T_BTREMOTE_bOptionShown(fcid, i)) continue;
    if (bEnable)
      U_MENU_bRegisterSubMenuCheckBoxMenu(t[i].pString, pSubMenu, nullptr, static_cast<MENU_PRIORITY>(MENU_PRIORITY_0 + i),
                                          static_cast<U32>(first) + i, T_BTREMOTE_bIsSelected, T_BTREMOTE_bSelect,
                                          M_BASIC);
    else
      U_MENU_bUnregisterSubMenuItem(pSubMenu, t[i].pString);
  }
}

// Repeated calls with the same bEnable do nothing, so callers may switch a sub-menu without asking
// for its state.
void vViewMenu(VIEW_MENU& v, BOOLEAN bEnable) {
  if (bEnable) {
    if (v.bRegistered) return;
    // Pointer difference, so v has to be an element of s_aViewMenus and not a copy. The radar row
    // gives 6 and so MENU_PRIORITY_0 + 6.
    const int nIndex = static_cast<int>(&v - s_aViewMenus);
    // The menu task keeps the name lists it is given: they are the view
    // table's own, never a local copy.
    U_MENU_bRegisterSubMenuSubMenu(v.pName, Wireless_Remote, nullptr, static_cast<MENU_PRIORITY>(MENU_PRIORITY_0 + nIndex),
                                   &v.pName, &v.pName, nullptr, 1, M_BASIC);
    for (int k = 0; k < 3; k++) {
      // Each parent is registered before its children: the view's sub-menu, then a key sub-menu,
      // then that key's check boxes.
      U_MENU_bRegisterSubMenuSubMenu(v.apKeys[k], v.pName, nullptr, static_cast<MENU_PRIORITY>(MENU_PRIORITY_0 + k),
                                     &v.apKeys[k], &v.apKeys[k], nullptr, 1, M_BASIC);
      vCheckBoxes(v.apKeys[k], v.aItems[k], TRUE);
    }
    v.bRegistered = true;
  } else {
    if (!v.bRegistered) return;
    for (int k = 0; k < 3; k++) {
      // Taken away in the opposite order, from the boxes up to the view's own entry, so that no
      // child is left under a parent already gone.
      vCheckBoxes(v.apKeys[k], v.aItems[k], FALSE);
      U_MENU_bUnregisterSubMenuItem(v.pName, v.apKeys[k]);
    }
    U_MENU_bUnregisterSubMenuItem(Wireless_Remote, v.pName);
    v.bRegistered = false;
  }
}

void vRegisterOverlay(DRAW_FUNCTION* pfn, LAYER_ID layer) {
  U_VIEW_bRegisterLayer(pfn, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

}  // namespace

// An option is on offer unless one of the conditions below applies to it. vCheckBoxes asks both
// when it registers and when it takes away, so the answer depends on the state at the moment of
// the call.
BOOLEAN T_BTREMOTE_bOptionShown(FOURCHARID fcid, U32 u32Option) {
  U32 n = 0;
  const REMOTE_KEY_ACTION* t = pOptions(fcid, &n);
  if (t == nullptr || u32Option >= n) return FALSE;
  const REMOTE_KEY_ACTION& a = t[u32Option];
  // Tested on the option alone, whichever key it is listed for; it is offered for just these four
  // transducer codes.
  if (a.fcid == FCID("YSSF")) {
    const U32 c = s_u32CurrentPBTransducer;
    return c == 10 || c == 15 || c == 17 || c == 18 ? TRUE : FALSE;
  }
  // These three settings depend on the lake chart being shown only in the plus/minus list of the
  // lake chart view; the same settings under another item are not held back here.
  if (fcid == FCID("SK52") && (a.fcid == FCID("SCDC") || a.fcid == FCID("SCHZ") || a.fcid == FCID("SCHD")))
    return T_BTREMOTE_bIsUsingTarnwright();
  if (a.fcid == FCID("SPCO")) return s_bSummitCardEnabled;
  // Limited to MARK held: an option with this setting in a view's own key list stays on offer
  // without a deployed unit.
  if (fcid == FCID("SK01") && a.fcid == FCID("YMSS")) return T_BTREMOTE_u32Deployed() != 0 ? TRUE : FALSE;
  // This option is recognised by the function it runs, not by a setting.
  if (fcid == FCID("SK01") && a.pfn == T_GLIDRA_vBluetoothRemotePinhold) return s_bGlidraEverConnected;
  return TRUE;
}

// The index in each of these seven functions must follow the row order of s_aViewMenus; moving a
// row there without changing it here would switch the wrong sub-menu.
void T_BTREMOTE_vSetupSonar2DMenu(BOOLEAN bEnable) { vViewMenu(s_aViewMenus[0], bEnable); }
void T_BTREMOTE_vSetupSonarPBMenu(BOOLEAN bEnable) { vViewMenu(s_aViewMenus[1], bEnable); }
void T_BTREMOTE_vSetupSonarFKMenu(BOOLEAN bEnable) { vViewMenu(s_aViewMenus[2], bEnable); }
void T_BTREMOTE_vSetupSonar360Menu(BOOLEAN bEnable) { vViewMenu(s_aViewMenus[3], bEnable); }
void T_BTREMOTE_vSetupChartVeldraneMenu(BOOLEAN bEnable) { vViewMenu(s_aViewMenus[4], bEnable); }
void T_BTREMOTE_vSetupChartMaroviaMenu(BOOLEAN bEnable) { vViewMenu(s_aViewMenus[5], bEnable); }
void T_BTREMOTE_vSetupRadarMenu(BOOLEAN bEnable) { vViewMenu(s_aViewMenus[6], bEnable); }

void T_BTREMOTE_vSetupOptionsMenu(BOOLEAN bEnable) {
  if (bEnable) {
    if (s_bOptionsRegistered) return;
    // Static because the menu task keeps the list it is given; a list on the stack would be gone
    // after the return.
    static const LANG_TEXT one[1] = {Mgr_Options};
    // Priority 7 places it behind the seven view sub-menus, which hold 0 to 6.
    U_MENU_bRegisterSubMenuSubMenu(Mgr_Options, Wireless_Remote, nullptr, static_cast<MENU_PRIORITY>(MENU_PRIORITY_0 + 7),
                                   one, one, nullptr, 1, M_BASIC);
    static const LANG_TEXT mark[1] = {Remote_Mark_Hold};
    U_MENU_bRegisterSubMenuSubMenu(Remote_Mark_Hold, Mgr_Options, nullptr, MENU_PRIORITY_0, mark, mark, nullptr, 1,
                                   M_BASIC);
    vCheckBoxes(Remote_Mark_Hold, FCID("SK01"), TRUE);
    U_MENU_bRegisterSubMenuActionMenu(Sync_New_Remote, Mgr_Options, nullptr, MENU_PRIORITY_1, T_BTREMOTE_vSyncNewRemote,
                                      FALSE, M_BASIC);
    s_bOptionsRegistered = true;
  } else {
    if (!s_bOptionsRegistered) return;
    // The boxes go first, then the two entries of the options sub-menu, and the sub-menu itself
    // last.
    vCheckBoxes(Remote_Mark_Hold, FCID("SK01"), FALSE);
    U_MENU_bUnregisterSubMenuItem(Mgr_Options, Remote_Mark_Hold);
    U_MENU_bUnregisterSubMenuItem(Mgr_Options, Sync_New_Remote);
    U_MENU_bUnregisterSubMenuItem(Wireless_Remote, Mgr_Options);
    s_bOptionsRegistered = false;
  }
}

// Builds the whole menu on the first call; later calls return at once. The option conditions are
// read here, so the cached items should be fetched by T_BTREMOTE_vCacheMenuItems beforehand; until
// then they stand at "no card", "never connected" and transducer 0.
void T_BTREMOTE_vSetupAccessoryMenu(void) {
  if (s_bDongleConnectedMenuSetup) return;
  static const LANG_TEXT one[1] = {Wireless_Remote};
  // The main entry comes first because every sub-menu registered below names Wireless_Remote as
  // its parent.
  U_MENU_bRegisterMainSubMenu(Wireless_Remote, Startup_Accessories, MENU_BTREMOTE, one, one, nullptr, 1, M_BASIC);
  for (VIEW_MENU& v : s_aViewMenus) vViewMenu(v, TRUE);
  T_BTREMOTE_vSetupOptionsMenu(TRUE);
  s_bDongleConnectedMenuSetup = TRUE;
}

BOOLEAN T_BTREMOTE_bMenuRegistered(void) { return s_bDongleConnectedMenuSetup; }

void T_BTREMOTE_vCacheMenuItems(void) {
  U32 v = 0;
  // Only ever sets the latch; a 0 or a failed fetch leaves an earlier TRUE as it is.
  if (H_DATABASE_bFetchU32(FCID("SIUF"), &v, nullptr, nullptr) && v != 0) s_bGlidraEverConnected = TRUE;
  // Cleared so that the "SIUF" value cannot pass for the card state if the next fetch delivers
  // nothing.
  v = 0;
  H_DATABASE_bFetchU32(FCID("IPEN"), &v, nullptr, nullptr);
  s_bSummitCardEnabled = v != 0 ? TRUE : FALSE;
  s_u32CurrentPBTransducer = T_BTREMOTE_u32PBTransducer();
}

// Registers again only the sub-menu whose options depend on the changed item. Where the condition
// is cached in this file, the order is: take away with the old value, store the new one, register
// with the new one.
void T_BTREMOTE_vMenuItemChanged(FOURCHARID fcid, U32 u32Value) {
  switch (fcid) {
    case FCID("CSD0"):
    case FCID("CSD1"):
      if (s_bDongleConnectedMenuSetup) {
        T_BTREMOTE_vSetupChartVeldraneMenu(FALSE);
        T_BTREMOTE_vSetupChartVeldraneMenu(TRUE);
      }
      break;
    case FCID("IPEN"):
      // Taken away while the flag still has its old value. With the flag cleared first,
      // vCheckBoxes would skip the "SPCO" box and leave it registered.
      if (s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupChartMaroviaMenu(FALSE);
      // Stored even when the menu is not built yet, so that the first set-up finds the right
      // state.
      s_bSummitCardEnabled = u32Value != 0 ? TRUE : FALSE;
      if (s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupChartMaroviaMenu(TRUE);
      break;
    case FCID("SIUF"):
      // Only the first connection changes what is on offer; a 0 or a repeated value needs no work.
      if (u32Value != 0 && !s_bGlidraEverConnected) {
        // Read before the removal, which clears s_bOptionsRegistered.
        const bool bWas = s_bOptionsRegistered;
        T_BTREMOTE_vSetupOptionsMenu(FALSE);
        s_bGlidraEverConnected = TRUE;
        // Registers again if the sub-menu was there before or the main menu has been built;
        // otherwise it waits for the first set-up.
        if (bWas || s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupOptionsMenu(TRUE);
      }
      break;
    case FCID("YMSS"): {
      // The deploy option of MARK held comes and goes with the 360 unit.
      const bool bWas = s_bOptionsRegistered;
      T_BTREMOTE_vSetupOptionsMenu(FALSE);
      if (bWas || s_bDongleConnectedMenuSetup) T_BTREMOTE_vSetupOptionsMenu(TRUE);
      break;
    }
    case FCID("YST2"):
    case FCID("YST3"): {
      U32 other = 0;
      // The two items together give one code: the changed item's value if it is not 0, else the
      // other's. If "YST2" drops to 0 while "YST3" holds 17, the code is 17; only with both at 0
      // does it become 0.
      H_DATABASE_bFetchU32(fcid == FCID("YST2") ? FCID("YST3") : FCID("YST2"), &other, nullptr, nullptr);
      const U32 code = u32Value != 0 ? u32Value : other;
      // The same code means the same options, so the sub-menu is not touched.
      if (code != s_u32CurrentPBTransducer) {
        const bool bWas = s_aViewMenus[1].bRegistered;
        T_BTREMOTE_vSetupSonarPBMenu(FALSE);
        // Changed between removal and registration. Going from 10 to 12, the "YSSF" box is still
        // found and taken away under 10, and is then left out under 12.
        s_u32CurrentPBTransducer = code;
        if (bWas) T_BTREMOTE_vSetupSonarPBMenu(TRUE);
      }
      break;
    }
    default:
      break;
  }
}

// Resets only this file's variables; it takes no menu entry and no layer away.
void T_BTREMOTE_vTestResetMenu(void) {
  for (VIEW_MENU& v : s_aViewMenus) v.bRegistered = false;
  s_bOptionsRegistered = false;
  s_bDongleConnectedMenuSetup = FALSE;
  s_bGlidraEverConnected = FALSE;
  s_bSummitCardEnabled = FALSE;
  s_u32CurrentPBTransducer = 0;
  s_bDataBarDisplayOn = FALSE;
  s_u32DataBarPage = 1;
  s_bDataFlashOn = FALSE;
}

// ---- Overlays -----------------------------------------------------------------

void T_BTREMOTE_vShowSyncMessage(void) { vRegisterOverlay(T_BTREMOTE_vRenderSyncMessage, INFO_BT_CONF_LAYER); }

// Uses the same layer as the pairing message, with another drawing function; the data bar has a
// layer of its own.
void T_BTREMOTE_vShowMessageBoxLayer(void) { vRegisterOverlay(T_BTREMOTE_vRenderMessageBox, INFO_BT_CONF_LAYER); }

// The layer and the unit's keys go together: both are taken when the bar appears and both given up
// when it goes.
void T_BTREMOTE_vDisplayDataBoxes(BOOLEAN bDisplayOn) {
  if (bDisplayOn) {
    vRegisterOverlay(T_BTREMOTE_vDrawRemoteInfoLayer, INFO_BT_REMOTE_LAYER);
    T_BTREMOTE_vKeysForOverlay(TRUE);
  } else {
    U_VIEW_bUnRegisterLayer(INFO_BT_REMOTE_LAYER);
    T_BTREMOTE_vKeysForOverlay(FALSE);
  }
  s_bDataBarDisplayOn = bDisplayOn;
}

void T_BTREMOTE_vClearDataBar(void) {
  // The test keeps a call without a bar on screen from giving back keys the bar does not hold.
  if (s_bDataBarDisplayOn) T_BTREMOTE_vDisplayDataBoxes(FALSE);
}

BOOLEAN T_BTREMOTE_bDataBarShown(void) { return s_bDataBarDisplayOn; }
void T_BTREMOTE_vToggleDataBarPage(void) { s_u32DataBarPage = s_u32DataBarPage == 1 ? 2 : 1; }
U32 T_BTREMOTE_u32DataBarPage(void) { return s_u32DataBarPage; }

// Tenths, rounded up: 1 to 10 percent give 1, 11 gives 2, 100 gives 10. Any charge above 0
// therefore shows at least one step. There is no upper limit here.
U32 T_BTREMOTE_u32BatteryLevel(U32 u32BatteryPercent) { return u32BatteryPercent == 0 ? 0 : (u32BatteryPercent + 9) / 10; }

U32 T_BTREMOTE_u32BatteryBarHeight(U32 u32BatteryPercent) {
  const U32 level = T_BTREMOTE_u32BatteryLevel(u32BatteryPercent);
  // Five pixels a level less one: 4 at level 1, 49 at level 10, which just fills the space from y
  // 551 to the top of a screen 600 high.
  return level == 0 ? 0 : level * 5 - 1;
}

COLOR T_BTREMOTE_colorBatteryBar(U32 u32BatteryPercent) {
  const U32 level = T_BTREMOTE_u32BatteryLevel(u32BatteryPercent);
  // RGB565 green from level 3, that is from 21 percent, red for 1 to 20 percent, and 0 for no bar.
  return level > 2 ? 0x07E0 : level > 0 ? 0xF800 : 0;
}

namespace {

constexpr COLOR GREY = 0xAD55;

void vFill(BITMAP* b, COLOR c, S32 x, S32 y, U32 w, U32 h) {
  const POINT p = {x, y};
  G_BOX_vDrawFilled(b, c, &p, w, h);
}

struct DATA_BOX {
  // Not the value shown: the item tells what the box shows, either as the code of another item or
  // as a drawing function.
  FOURCHARID fcid;
  LANG_TEXT pTitle;
};

// Draws one quarter of the data bar in two steps: the box's item is fetched to learn what to show,
// then that data is fetched as text. A box whose item cannot be fetched stays blank.
void vDrawBox(BITMAP* b, const DATA_BOX& box, int n, int nLang) {
  // Quarters run clockwise from the top left, n being 0 to 3. y grows upwards, so 548 is near the
  // top of the screen.
  static const POINT s_label[4] = {{7, 548}, {409, 548}, {409, 246}, {7, 246}};
  // The x values here and in s_units are right edges; the text's width is subtracted before
  // drawing.
  static const POINT s_value[4] = {{391, 306}, {793, 306}, {793, 4}, {391, 4}};
  // The top right box ends its units at 759 instead of 793 to leave room for the battery gauge,
  // which starts at 764.
  static const POINT s_units[4] = {{391, 548}, {759, 548}, {793, 246}, {391, 246}};
  DB_ATTRIBUTES extra{};
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(box.fcid, &v, &bValid, &extra)) return;
  // The item holds a function that draws the contents itself. The cast fixes its signature, so
  // whatever is stored there must match it exactly; null leaves the box blank.
  if (extra.DataType == D_POINTER) {
    void* pv = nullptr;
    if (!H_DATABASE_bFetchVoidPointer(box.fcid, &pv, nullptr, nullptr) || pv == nullptr) return;
    POINT at = {0, 306};
    reinterpret_cast<void (*)(BITMAP*, POINT, U32, int)>(pv)(b, at, 0, nLang);
    return;
  }
  if (extra.DataType != D_FCID) return;
  char value[48] = "", units[INFO_UNITS_TEXT_SIZE] = "";
  BOOLEAN bDataValid = FALSE;
  // v is itself an item code here; the call turns that item into value and units text in the
  // user's language.
  T_INFO_vGetData(static_cast<FOURCHARID>(v), &bDataValid, value, units, std_16x17_font_def_ptr,
                  std_16x17_font_def_ptr, static_cast<U32>(nLang));
  // Returning before anything is drawn blanks the title and units too. Data that is not valid is
  // thus drawn on every second pass only and blinks as a whole.
  if (value[0] == 0 || (!bDataValid && !s_bDataFlashOn)) return;
  const COLOR c = gCOLOR_pcolColorTable[32];
  G_TRUETYPE_vPut(b, box.pTitle[nLang], &s_label[n], c, 36, 0);
  // Longer texts get a smaller size to fit the box: "12.5" has four characters and is drawn at
  // 130, "123.4" has five and is drawn at 100.
  const U32 h = std::strlen(value) < 5 ? 130 : 100;
  POINT pv = {s_value[n].x - static_cast<S32>(G_TRUETYPE_u32GetWidth(value, h, 0)), s_value[n].y};
  G_TRUETYPE_vPut(b, value, &pv, c, h, 0);
  const S32 uw = static_cast<S32>(G_TRUETYPE_u32GetWidth(units, 36, 0));
  POINT pu = {s_units[n].x - uw, s_units[n].y};
  G_TRUETYPE_vPut(b, units, &pu, c, 36, 0);
  // A bar 4 wide with a gap of 6 before the units. Units 40 wide in box 0 start at 351, so the bar
  // covers 341 to 344.
  vFill(b, GREY, pu.x - 6 - 4, s_units[n].y, 4, 52);
}

}  // namespace

void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  // Flipped once per pass, before the boxes are drawn, so all four blink in step and the rate
  // follows the redraws.
  s_bDataFlashOn = s_bDataFlashOn ? FALSE : TRUE;
  // The whole bitmap is painted first, as blank boxes and the blink rely on the previous pass
  // being wiped.
  vFill(pBitmap, 0xFFFF, 0, 0, static_cast<U32>(pBitmap->pixels_wide), static_cast<U32>(pBitmap->pixels_high));
  vFill(pBitmap, GREY, 398, 4, 4, 294);
  vFill(pBitmap, GREY, 398, 306, 4, 294);
  vFill(pBitmap, 0, 0, 298, 800, 4);
  // Two pages of four, each in the quarter order of vDrawBox. Speed and course stand on both pages
  // under the same items, so a choice made for one shows on both.
  static const DATA_BOX s_boxes[8] = {
      {FCID("BDEP"), Info_Depth}, {FCID("BSPD"), Info_Speed}, {FCID("BHDG"), Info_Course},
      {FCID("BVLT"), Remote_Voltage}, {FCID("BXTE"), Info_XTE}, {FCID("BSPD"), Info_Speed},
      {FCID("BHDG"), Info_Course}, {FCID("BBRG"), Info_Bearing}};
  const int nLang = nCurrentLanguage();
  const int page = s_u32DataBarPage == 2 ? 4 : 0;
  for (int i = 0; i < 4; i++) vDrawBox(pBitmap, s_boxes[page + i], i, nLang);
  const U32 battery = T_BTREMOTE_u32Battery();
  // A battery reading of 0 draws neither the gauge's frame nor the symbol.
  if (battery != 0) {
    vFill(pBitmap, GREY, 764, 549, 2, 51);
    vFill(pBitmap, GREY, 764, 549, 36, 2);
    const U32 h = T_BTREMOTE_u32BatteryBarHeight(battery);
    // Starts just above the frame's bottom line and grows upwards; 766 plus 34 reaches the right
    // edge at 800.
    if (h != 0) vFill(pBitmap, T_BTREMOTE_colorBatteryBar(battery), 766, 551, 34, h);
    // The remote's battery symbol centred on (783, 576), over the gauge.
    const POINT at = {783 - (S32)G_ICON_u32GetWidth(&Remote_Battery_Symbol) / 2,
                      576 - (S32)G_ICON_u32GetHeight(&Remote_Battery_Symbol) / 2};
    G_ICON_vPut(pBitmap, &Remote_Battery_Symbol, &at);
  }
}

namespace {

// The three rounded boxes of the pairing message and the confirmation box.
void vFrame(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  U_DRAW_vRounded(b, 67, x, y, w, h, 5);
  U_DRAW_vRounded(b, 67, x + 1, y + 1, w - 2, h - 2, 3);
  U_DRAW_vRoundedFilled(b, 71, x + 2, y + 2, w - 4, h - 4, 3);
}

void vLine(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const LINEOFTEXT& l) {
  char line[101];
  // A line comes as a start and a length, so it is copied and given its terminator here; anything
  // past 100 characters is cut off.
  const size_t n = std::min<size_t>(l.u8NumberOfCharsInLine, 100);
  std::memcpy(line, l.pcStartOfText, n);
  line[n] = 0;
  U_DRAW_vText(b, 68, x, y, f, line);
}

}  // namespace

void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const FONT_DEF* f = std_16x17_font_def_ptr;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(U_MENU_pcText(Remote_Pairing_Message), lines, f, 533);
  U32 widest = 0;
  for (U16 i = 0; i < n; i++) widest = std::max<U32>(widest, lines[i].u16WidthOfLine);
  // Leaves 10 pixels on each side of the widest line, and 24 pixels per line plus 42 for the space
  // above and below.
  const S32 w = static_cast<S32>(widest) + 20, h = n * 24 + 42;
  const S32 x = (pBitmap->pixels_wide - w) / 2, y = (pBitmap->pixels_high - h) / 2;
  vFrame(pBitmap, x, y, w, h);
  // Lines go down from the top as y grows upwards. With two lines the box is 90 high and they are
  // drawn at y + 66 and y + 42; the first is always 24 below the top edge.
  for (U16 i = 0; i < n; i++) vLine(pBitmap, x + 10, y + n * 24 + 18 - i * 24, f, lines[i]);
}

void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  LANG_TEXT pTitle = T_BTREMOTE_pMessageBoxTitle();
  // The title doubles as the sign that a box is open; without one nothing is drawn.
  if (pBitmap == nullptr || pTitle == nullptr) return;
  char title[64];
  std::snprintf(title, sizeof title, " %s:  ", U_MENU_pcText(pTitle));
  char statement[48] = "";
  // Compared by address, so the title must be the very list the option uses. This box has a fixed
  // statement; the others show the current selection of the menu with that title.
  if (pTitle == T_BTREMOTE_pDeclutterTitle())
    std::snprintf(statement, sizeof statement, "%s", U_MENU_pcText(Startup_On));
  else
    T_MENU_vGetSelection(pTitle, statement);
  statement[sizeof statement - 1] = 0;
  const FONT_DEF* big = atwentfourfourthreegreek_font_def_ptr;
  const FONT_DEF* f16 = std_16x17_font_def_ptr;
  const S32 H = static_cast<S32>(G_STRING_u32GetHeight(big));
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(statement, lines, big, 533);
  U32 widest = 0;
  for (U16 i = 0; i < n; i++) widest = std::max<U32>(widest, lines[i].u16WidthOfLine);
  const S32 iw = static_cast<S32>(confirm_icon.nWidth);
  // The widest of three needs decides: the whole statement on one line plus 15, the header row
  // with icon and title, and the widest wrapped line plus 40. An icon 30 wide with a title of 200
  // needs 350.
  const S32 w = std::max({static_cast<S32>(G_STRING_u32GetWidth(big, statement)) + 15,
                          iw + 60 + static_cast<S32>(G_STRING_u32GetWidth(f16, title)) + 60,
                          static_cast<S32>(widest) + 40});
  // Of the 78 pixels, 36 are the header above the dividing line and 42 remain below the last line
  // of the statement.
  const S32 h = n * H + 78;
  const S32 x = (pBitmap->pixels_wide - w) / 2, y = (pBitmap->pixels_high - h) / 2;
  const S32 top = y + h;
  vFrame(pBitmap, x, y, w, h);
  const POINT a = {x, top - 36}, e = {x + w - 1, top - 36};
  G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[67], &a, &e);
  POINT pi = {x + 30, top - 29};
  G_ICON_vPut(pBitmap, &confirm_icon, &pi);
  U_DRAW_vText(pBitmap, 68, x + iw + 60, top - 28, f16, title);
  // Each line is centred by its own width, the first directly below the dividing line. With one
  // line and H at 24 the box is 102 high, the divider is at y + 66 and the text at y + 42.
  for (U16 i = 0; i < n; i++)
    vLine(pBitmap, x + (w - static_cast<S32>(lines[i].u16WidthOfLine)) / 2, top - H - 36 - i * H, big, lines[i]);
}
