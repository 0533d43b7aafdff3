// The Network tab of the main menu and the Network Source Setup screen: per
// kind of source a tab listing the sources known on the network, in which
// the user moves with the cursor keys and chooses the source of the kind.
//
// The screen's state is shared with the source dialogs (which take the keys
// while one is shown) and the unit name editor (which shares the layer); all
// of it is guarded by resource 82. The keys reach the network source task
// (mailbox 45); the drawing runs on the view task.
//
// The highlighted entry is kept as its index in the tab's list, looked up
// again at every key and every draw: the lists change under the screen
// (sources come and go), and an index past the end simply highlights nothing.
#include <cstdio>
#include <cstring>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "network/t_ethernet.h"
#include "network/t_ethernet_unitname.h"
#include "network/t_slp_client.h"
#include "system/h_database.h"
#include "ui/t_menu_draw.h"
#include "ui/u_menu.h"
#include "ui/u_menu_controls.h"

namespace {

// One text per language, indexed by nCurrentLanguage(). The menu tables also serve as keys:
// T_ETHERNET_vRegisterNetworkMenus passes the same arrays to register an item and to remove it, so
// both calls must keep using the same one.
const char* const Network_Tab[NUM_LANGUAGES] = UI_TEXT(Network_Tab);
const char* const Network_Source_Setup[NUM_LANGUAGES] = UI_TEXT(Network_Source_Setup);
const char* const Unit_Name[NUM_LANGUAGES] = UI_TEXT(Unit_Name);
const char* const Share_Waypoints[NUM_LANGUAGES] = UI_TEXT(Share_Waypoints);
const char* const Net_Tab_Adv[NUM_LANGUAGES] = UI_TEXT(Net_Tab_Adv);
const char* const Net_Tab_Status[NUM_LANGUAGES] = UI_TEXT(Net_Tab_Status);
const char* const Net_Model[NUM_LANGUAGES] = UI_TEXT(Net_Model);
const char* const Net_Type[NUM_LANGUAGES] = UI_TEXT(Net_Type);
const char* const Net_Source[NUM_LANGUAGES] = UI_TEXT(Net_Source);
const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Setup_Fix[NUM_LANGUAGES] = UI_TEXT(Setup_Fix);
const char* const Nav_Off[NUM_LANGUAGES] = UI_TEXT(Nav_Off);
const char* const Nav_On[NUM_LANGUAGES] = UI_TEXT(Nav_On);
const char* const Info_Temp_1[NUM_LANGUAGES] = UI_TEXT(Info_Temp_1);
const char* const Info_Temp_2[NUM_LANGUAGES] = UI_TEXT(Info_Temp_2);
const char* const Info_Temp_3[NUM_LANGUAGES] = UI_TEXT(Info_Temp_3);
const char* const Info_Temp_4[NUM_LANGUAGES] = UI_TEXT(Info_Temp_4);
const char* const Net_Tab_2D[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("2D");
const char* const Net_Tab_360[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("360");
const char* const Net_Tab_T1[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("T1");
const char* const Net_Tab_T2[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("T2");
const char* const Net_Tab_T3[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("T3");
const char* const Net_Tab_T4[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("T4");
const char* const Net_Tab_GPS[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("GPS");

// Choices and values pair up by index: Nav_Off stores 0 and Nav_On stores 1 in the item behind the
// Share_Waypoints selector. A change in the order of one array must be made in the other too.
const LANG_TEXT s_aShareChoices[2] = {Nav_Off, Nav_On};
const U32 s_aShareValues[2] = {0, 1};

// Tab numbers index the label table in pTabLabel and are compared as ranges throughout: 0 to 3
// take the sonar columns, 4 to 7 the temperature columns, 8 the GPS columns and 9 the status page.
// Renumbering a tab means changing those range tests as well.
constexpr int SETUP_STATUS_TAB = 9;
constexpr int SETUP_GPS_TAB = 8;
constexpr int SETUP_FIRST_TEMP_TAB = 4;
constexpr int SETUP_NUM_TABS = NUM_NETSOURCE_TABS;
// With 8 items and 7 lines the status page can scroll by just one step, so its top item is 0 or 1.
constexpr int STATUS_LINES_SHOWN = 7;
constexpr int STATUS_TOTAL_ITEMS = 8;  // this unit, then 2D, 360, Temp.1-4, GPS
constexpr int ROW_HEIGHT = 49;
constexpr S32 ROWS_TOP = 498;
constexpr S32 TABLE_BOTTOM = 100;
// (498 - 100) / 49 gives 8 whole rows. The eighth has its bottom at 498 - 8 * 49 = 106, still
// above the table's lower edge at 100.
constexpr int ROWS_SHOWN = (ROWS_TOP - TABLE_BOTTOM) / ROW_HEIGHT;
constexpr S32 TEMP_SOURCE_X = 536;  // the temperature tabs' source column, 413 to the choice mark

// Colours of the colour table.
constexpr U32 SETUP_COLOR_OUTER = 0x40;  // outer panel, highlight, active tab
constexpr U32 SETUP_COLOR_PANEL = 0x41;
constexpr U32 SETUP_COLOR_FRAME = 0x43;
constexpr U32 SETUP_COLOR_TEXT = 0x44;
constexpr U32 SETUP_COLOR_SEPARATOR = 0x45;
constexpr U32 SETUP_COLOR_ALTERNATE = 0x48;
constexpr U32 SETUP_COLOR_GREYED = 0x22;

// State shared by the key handling, the drawing and the dialogs. The default values are the closed
// state: T_ETHERNET_vInitializeControls resets the screen by assigning a fresh object, so a new
// field needs a default that means "nothing open".
struct ETH_NET_SETUP_MENU_CTRL {
  ETH_MENU_STATE eEthMenuState = ETH_MENU_NONE;
  NET_DIALOG_STATE eNetDialogState = NET_DIALOG_HIDDEN;
  BOOLEAN bDataChanged = FALSE;
  BOOLEAN bConfirm = FALSE;
  // May be out of date, since the list can shrink after it was set. It is therefore passed through
  // pEntry, which gives null for a negative index, or compared with the current count before use.
  int nActiveEntry = -1;  // index in the active tab's list; -1 none
  // Remembers what was registered with the keyboard, so that T_ETHERNET_vUpdateKeyRegistration can
  // be called after any state change without registering or unregistering twice.
  BOOLEAN bKeysRegistered = FALSE;
};
ETH_NET_SETUP_MENU_CTRL s_ethNetSetupCtrl;
// First item shown on the status page. It is reset when the screen opens but not on a change of
// tab, so coming back to the status tab finds it scrolled as it was left.
int s_u8StatusTopItem = 0;

// Holds the resource for the life of the object, so each early return releases it. Holds nest on
// one thread: T_ETHERNET_vHandleKeys keeps one while T_ETHERNET_vRemoveEthMenus takes another,
// which in turn calls T_ETHERNET_vUpdateKeyRegistration. The resource must stay re-entrant for its
// owner.
class SetupLock {
 public:
  SetupLock() : m_hold(RES_NET_DIALOG) {}

 private:
  L_MUTEX_Hold m_hold;
};

void vSetupGood(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vSetupBad(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Tabs 1 and 2 share list 1. For the same reason tab 2 is left out of the tab row and of the
// stepping; otherwise the same sources would appear under two tabs.
int nSetupListOfTab(int nTab) { return nTab == 2 ? 1 : nTab; }
// The states in which T_ETHERNET_vDrawNetSourceMenu paints. In the other open states the layer
// belongs to the unit name editor and nothing is drawn here, while bAnyScreen counts those states
// too, so that the keys stay registered for them.
bool bSourceScreen(ETH_MENU_STATE e) { return e == TAB_SELECT || e == NET_SOURCE_SELECT || e == NET_SOURCE_SAVE; }
bool bAnyScreen(ETH_MENU_STATE e) { return e != ETH_MENU_NONE; }

// Gives null for a tab without a list and for a negative index, so callers may pass nActiveEntry
// unchecked, including its -1. The bound is tested before tab 2 is mapped to list 1.
NETSOURCE_ITEM* pEntry(int nTab, int n) {
  if (nTab < 0 || nTab >= NUM_NETSOURCE_LISTS || n < 0) return nullptr;
  return T_ETHERNET_pGetNetSource(nSetupListOfTab(nTab), n);
}

int nEntries(int nTab) {
  if (nTab < 0 || nTab >= NUM_NETSOURCE_LISTS) return 0;
  return T_ETHERNET_nNetSourceCount(nSetupListOfTab(nTab));
}

// The chosen entry of a tab (null none).
NETSOURCE_ITEM* pChosenOf(int nTab) {
  // Has no upper bound of its own: it ends at the first chosen entry or at the first null from
  // pEntry, which marks the end of the list. With several entries chosen, the first in list order
  // is the one returned.
  for (int i = 0;; i++) {
    NETSOURCE_ITEM* p = pEntry(nTab, i);
    if (!p || p->bSelected) return p;
  }
}

// nTab must be 0 to 9. The active temperature tab gets its longer name: tab 6 takes aTemp[6 - 4],
// Info_Temp_3, when active and the short "T3" otherwise. The status page passes bActive as true
// for these tabs just to get the long name.
LANG_TEXT pTabLabel(int nTab, bool bActive) {
  static const LANG_TEXT aShort[SETUP_NUM_TABS] = {Net_Tab_2D, Net_Tab_Adv, Net_Tab_Adv, Net_Tab_360, Net_Tab_T1,
                                             Net_Tab_T2, Net_Tab_T3,  Net_Tab_T4,  Net_Tab_GPS, Net_Tab_Status};
  static const LANG_TEXT aTemp[4] = {Info_Temp_1, Info_Temp_2, Info_Temp_3, Info_Temp_4};
  if (bActive && nTab >= SETUP_FIRST_TEMP_TAB && nTab < SETUP_FIRST_TEMP_TAB + 4) return aTemp[nTab - SETUP_FIRST_TEMP_TAB];
  return aShort[nTab];
}

// The next (or previous) shown tab, in the order 0 to 9, wrapping.
int nStepTab(int nFrom, int nStep) {
  int t = nFrom;
  for (int i = 0; i < SETUP_NUM_TABS; i++) {
    // Adding the number of tabs first keeps the remainder from going negative: from tab 0 with
    // step -1 it is (0 - 1 + 10) % 10 = 9, where -1 % 10 would give -1. From tab 9 with step 1 it
    // is 20 % 10 = 0.
    t = (t + nStep + SETUP_NUM_TABS) % SETUP_NUM_TABS;
    if (t == SETUP_STATUS_TAB || (t != 2 && T_ETHERNET_bTabActive(t))) return t;
  }
  return SETUP_STATUS_TAB;
}

void vEnterTab(int nTab) {
  T_ETHERNET_vSetActiveTab(nTab);
  // Entry 0 is only made ready here. No row is highlighted until the state becomes
  // NET_SOURCE_SELECT, because the table drawing tests the state as well as the index.
  s_ethNetSetupCtrl.nActiveEntry = nEntries(nTab) > 0 ? 0 : -1;
}

// Chooses the highlighted entry; TRUE when something changed.
bool bChooseActive(void) {
  const int tab = T_ETHERNET_nActiveTab();
  NETSOURCE_ITEM* p = pEntry(tab, s_ethNetSetupCtrl.nActiveEntry);
  if (!p) return false;
  if (p->eType == TEMP_SOURCE) return T_ETHERNET_bToggleNetSource(tab, p) != FALSE;
  return T_ETHERNET_bSelectNetSource(tab, p, TRUE) != FALSE;
}

// Keys while the cursor is on the tab row. It runs with the resource held by
// T_ETHERNET_vHandleKeys, which also asks for the redraw afterwards, so changing the state is
// enough here.
void vKeysTabSelect(U32 u32Key, CURSOR_POSITION eCursor) {
  const int tab = T_ETHERNET_nActiveTab();
  if (u32Key == KEY_MASK_EXIT) {
    T_ETHERNET_vRemoveEthMenus();
    vSetupGood();
    return;
  }
  if (u32Key != KEY_MASK_CURSOR) {
    vSetupBad();
    return;
  }
  switch (eCursor) {
    case CURSOR_NORTH:
      // Up has a meaning on the status tab only, where it scrolls back by one. On a source tab the
      // cursor is already at the top, so the key is refused.
      if (tab == SETUP_STATUS_TAB && s_u8StatusTopItem > 0) {
        s_u8StatusTopItem--;
        vSetupGood();
      } else {
        vSetupBad();
      }
      break;
    case CURSOR_SOUTH:
      // Down enters the list when it has entries, starting at the first. Without entries it can
      // scroll the status page: from top item 0, 0 + 7 < 8 allows the step to 1, and from 1 the
      // test 1 + 7 < 8 fails and the key is refused.
      if (nEntries(tab) > 0) {
        s_ethNetSetupCtrl.eEthMenuState = NET_SOURCE_SELECT;
        s_ethNetSetupCtrl.nActiveEntry = 0;
        vSetupGood();
      } else if (tab == SETUP_STATUS_TAB && STATUS_TOTAL_ITEMS > STATUS_LINES_SHOWN &&
                 s_u8StatusTopItem + STATUS_LINES_SHOWN < STATUS_TOTAL_ITEMS) {
        s_u8StatusTopItem++;
        vSetupGood();
      } else {
        vSetupBad();
      }
      break;
    case CURSOR_EAST:
      vEnterTab(nStepTab(tab, 1));
      vSetupGood();
      break;
    case CURSOR_WEST:
      vEnterTab(nStepTab(tab, -1));
      vSetupGood();
      break;
    default:
      vSetupBad();
      break;
  }
}

// Keys while the cursor is in the list. Exit goes back to the tab row and leaves the screen open;
// a second Exit, handled by vKeysTabSelect, closes it. The resource is held by the caller.
void vKeysSourceSelect(U32 u32Key, CURSOR_POSITION eCursor) {
  const int tab = T_ETHERNET_nActiveTab();
  ETH_NET_SETUP_MENU_CTRL& c = s_ethNetSetupCtrl;
  if (u32Key == KEY_MASK_EXIT) {
    c.eEthMenuState = TAB_SELECT;
    c.nActiveEntry = nEntries(tab) > 0 ? 0 : -1;
    vSetupGood();
    return;
  }
  if (u32Key == KEY_MASK_INFO) {
    if (bChooseActive()) vSetupGood(); else vSetupBad();
    return;
  }
  if (u32Key != KEY_MASK_CURSOR) {
    vSetupBad();
    return;
  }
  const int n = nEntries(tab);
  // The list may have shrunk since the last key. An index of 4 in a list now 3 long becomes 2, and
  // in an emptied list it becomes -1, which the Up case below treats like the first row and leaves
  // the list.
  if (c.nActiveEntry >= n) c.nActiveEntry = n - 1;
  switch (eCursor) {
    case CURSOR_NORTH:
      // Up from the first row returns to the tab row instead of wrapping to the end of the list.
      if (c.nActiveEntry <= 0) {
        c.eEthMenuState = TAB_SELECT;
        c.nActiveEntry = n > 0 ? 0 : -1;
      } else {
        c.nActiveEntry--;
      }
      vSetupGood();
      break;
    case CURSOR_SOUTH:
      if (c.nActiveEntry + 1 < n) {
        c.nActiveEntry++;
        vSetupGood();
      } else {
        vSetupBad();
        vSetupGood();
      }
      break;
    case CURSOR_EAST:
      if (bChooseActive()) vSetupGood(); else vSetupBad();
      break;
    default:
      vSetupBad();
      break;
  }
}

// ---- Drawing ---------------------------------------------------------------------------------

COLOR cSetupColor(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

S32 s32SetupWidth(const FONT_DEF* f, const char* s) { return static_cast<S32>(G_STRING_u32GetWidth(f, s)); }

void vSetupText(BITMAP* b, U32 u32Color, const FONT_DEF* f, S32 x, S32 y, const char* s) {
  POINT p = {x, y};
  G_STRING_vPut(b, cSetupColor(u32Color), &p, f, s);
}

// The text starts half its width left of xMid: a text 101 wide centred on 341 starts at 341 - 50 =
// 291. The width comes through s32SetupWidth as a signed number, so the result may go below zero
// without wrapping.
void vCentred(BITMAP* b, U32 u32Color, const FONT_DEF* f, S32 xMid, S32 y, const char* s) {
  vSetupText(b, u32Color, f, xMid - s32SetupWidth(f, s) / 2, y, s);
}

void vSetupLine(BITMAP* b, U32 u32Color, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a = {x0, y0}, e = {x1, y1};
  G_LINE_vDraw(b, cSetupColor(u32Color), &a, &e);
}

void vSetupBox(BITMAP* b, U32 u32Color, S32 x, S32 y, S32 w, S32 h) {
  POINT a = {x, y};
  G_BOX_vDraw(b, cSetupColor(u32Color), &a, static_cast<U32>(w), static_cast<U32>(h));
}

void vSetupFilled(BITMAP* b, U32 u32Color, S32 x, S32 y, S32 w, S32 h) {
  POINT a = {x, y};
  G_BOX_vDrawFilled(b, cSetupColor(u32Color), &a, static_cast<U32>(w), static_cast<U32>(h));
}

void vIconCentred(BITMAP* b, const ICON* pIcon, S32 xMid, S32 yMid) {
  POINT a = {xMid - static_cast<S32>(G_ICON_u32GetWidth(pIcon)) / 2,
             yMid - static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
  G_ICON_vPut(b, pIcon, &a);
}

// A cell centred on xMid in the row whose bottom is yRow: one line, or two
// when the text is at least nSplitWidth wide.
void vCell(BITMAP* b, U32 u32Color, S32 xMid, S32 yRow, const char* s, S32 nSplitWidth) {
  const FONT_DEF* f = std_11x14_font_def_ptr;
  if (s32SetupWidth(f, s) >= nSplitWidth) {
    // The zero fill is needed: T_ETHERNET_vBreakASCIIStringInTwo writes no closing zero, and
    // leaves line2 untouched when it finds no blank. An empty line2 is how the split is seen to
    // have failed, and the text then goes on one line.
    char line1[sizeof(NETSOURCE_ITEM::col3Str)] = {}, line2[sizeof(NETSOURCE_ITEM::col3Str)] = {};
    T_ETHERNET_vBreakASCIIStringInTwo(s, line1, line2);
    if (line2[0] != '\0') {
      vCentred(b, u32Color, f, xMid, yRow + 27, line1);
      vCentred(b, u32Color, f, xMid, yRow + 8, line2);
      return;
    }
  }
  vCentred(b, u32Color, f, xMid, yRow + 18, s);
}

void vDrawTabRow(BITMAP* b, int nActive) {
  const FONT_DEF* f = std_16x17_font_def_ptr;
  const int lang = nCurrentLanguage();
  const S32 space = static_cast<S32>(G_FONTS_u32GetWidth(f, ' '));
  S32 x = 84;
  int order[SETUP_NUM_TABS];
  int n = 0;
  // The status tab comes first on the screen although its number is the highest. The others follow
  // in number order, so moving right with nStepTab, which wraps from 9 to 0, matches the row from
  // left to right.
  order[n++] = SETUP_STATUS_TAB;
  for (int t = 0; t < SETUP_STATUS_TAB; t++)
    if (t != 2 && T_ETHERNET_bTabActive(t)) order[n++] = t;
  for (int i = 0; i < n; i++) {
    const int t = order[i];
    const bool bActive = t == nActive;
    const char* label = pTabLabel(t, bActive)[lang];
    // The box is as wide as the label plus one blank and 4 more, and the label is centred in it. A
    // label 40 wide with a blank of 16 gives a box of 60, the label 10 in from its edge and the
    // next tab 62 further on. The active temperature tab's longer name therefore pushes the later
    // tabs to the right.
    const S32 w = s32SetupWidth(f, label) + space + 4;
    const S32 h = bActive ? 36 : 34;
    POINT a = {x, 530};
    G_BOX_vDrawRoundedFilled(b, cSetupColor(bActive ? SETUP_COLOR_OUTER : SETUP_COLOR_PANEL), &a, static_cast<U32>(w),
                             static_cast<U32>(h), 4);
    G_BOX_vDrawRounded(b, cSetupColor(SETUP_COLOR_FRAME), &a, static_cast<U32>(w), static_cast<U32>(h), 4);
    vSetupText(b, SETUP_COLOR_TEXT, f, x + (w - s32SetupWidth(f, label)) / 2, 530 + 12, label);
    x += w + 2;
  }
}

// The column centres here must match those used by T_ETHERNET_vDrawNetSourceTableItems (177 and
// 341, then 489 and 615, 468 and 594, or TEMP_SOURCE_X) and lie between the separators drawn by
// T_ETHERNET_vDrawNetSourceMenu.
void vDrawHeaders(BITMAP* b, int nTab) {
  const FONT_DEF* f = std_11x14_font_def_ptr;
  const int lang = nCurrentLanguage();
  const S32 y = 510;
  if (nTab == SETUP_STATUS_TAB) {
    vSetupText(b, SETUP_COLOR_TEXT, f, 277, y, Net_Source[lang]);
    return;
  }
  vCentred(b, SETUP_COLOR_TEXT, f, 177, y, Mgr_Name[lang]);
  vCentred(b, SETUP_COLOR_TEXT, f, 341, y, Net_Model[lang]);
  if (nTab <= 3) {
    vIconCentred(b, &trans_icon, 489, y + 6);
    vIconCentred(b, &beam_icon, 615, y + 6);
  } else if (nTab == SETUP_GPS_TAB) {
    vCentred(b, SETUP_COLOR_TEXT, f, 468, y, Net_Type[lang]);
    vCentred(b, SETUP_COLOR_TEXT, f, 594, y, Setup_Fix[lang]);
  } else {
    vCentred(b, SETUP_COLOR_TEXT, f, TEMP_SOURCE_X, y, Net_Source[lang]);
  }
}

void vDrawStatus(BITMAP* b) {
  const FONT_DEF* f = std_11x14_font_def_ptr;
  const int lang = nCurrentLanguage();
  // Tab behind each status item, with -1 for this unit. Tab 1 has no line. The length is fixed by
  // STATUS_TOTAL_ITEMS, on which the scrolling in vKeysTabSelect depends too.
  static const int aTab[STATUS_TOTAL_ITEMS] = {-1, 0, 3, 4, 5, 6, 7, SETUP_GPS_TAB};
  for (int line = 0; line < STATUS_LINES_SHOWN; line++) {
    const int item = s_u8StatusTopItem + line;
    if (item >= STATUS_TOTAL_ITEMS) break;
    const S32 yRow = ROWS_TOP - ROW_HEIGHT * (line + 1);
    // The stripes follow the line on the screen and not the item, so the pattern stays in place
    // when the page scrolls.
    if (line % 2 == 0) vSetupFilled(b, SETUP_COLOR_ALTERNATE, 87, yRow, 626, ROW_HEIGHT);
    vSetupLine(b, SETUP_COLOR_FRAME, 87, yRow + ROW_HEIGHT, 713, yRow + ROW_HEIGHT);
    const int tab = aTab[item];
    if (tab < 0) {
      // This unit: its name, address and model.
      char name[13], ip[16];
      T_ETHERNET_vGetUnitName(name, "SUN");
      T_ETHERNET_vGetIPAddress(ip);
      vSetupText(b, SETUP_COLOR_TEXT, f, 101, yRow + 18, name);
      vSetupText(b, SETUP_COLOR_TEXT, f, 277, yRow + 18, ip);
      // A model number outside the name list comes back as the Model_Unknown text in the current
      // language, so the number needs no check here.
      vSetupText(b, SETUP_COLOR_TEXT, f, 467, yRow + 18,
            T_ETHERNET_vGetModelFromEnum(T_SLP_CLIENT_u32GetDeviceModelNameEnum()));
      continue;
    }
    const NETSOURCE_ITEM* p = pChosenOf(tab);
    // A tab with no chosen source still shows its label, greyed, and leaves the other columns
    // empty. A chosen source marked bGrayed is greyed across the whole line.
    const U32 color = !p || p->bGrayed ? SETUP_COLOR_GREYED : SETUP_COLOR_TEXT;
    vSetupText(b, color, f, 101, yRow + 18, pTabLabel(tab, tab >= SETUP_FIRST_TEMP_TAB && tab < SETUP_GPS_TAB)[lang]);
    if (!p) continue;
    vSetupText(b, color, f, 277, yRow + 18, p->sourceName);
    if (tab >= SETUP_FIRST_TEMP_TAB && tab < SETUP_GPS_TAB) vSetupText(b, color, f, 467, yRow + 18, p->col3Str);
  }
}

}  // namespace

// ---- State and keys ------------------------------------------------------------------------

ETH_MENU_STATE T_ETHERNET_eMenuState(void) {
  SetupLock hold;
  return s_ethNetSetupCtrl.eEthMenuState;
}

void T_ETHERNET_vSetMenuState(ETH_MENU_STATE eState) {
  SetupLock hold;
  s_ethNetSetupCtrl.eEthMenuState = eState;
}

NET_DIALOG_STATE T_ETHERNET_eDialogState(void) {
  SetupLock hold;
  return s_ethNetSetupCtrl.eNetDialogState;
}

void T_ETHERNET_vSetDialogState(NET_DIALOG_STATE eState) {
  SetupLock hold;
  s_ethNetSetupCtrl.eNetDialogState = eState;
}

BOOLEAN T_ETHERNET_bKeysRegistered(void) {
  SetupLock hold;
  return s_ethNetSetupCtrl.bKeysRegistered;
}

// Call this after changing a state, as it works out from the current states whether the keys are
// wanted. bOpening counts as wanted whatever those states say. The keys stay registered until the
// dialog, the source screen and the unit name editor are all closed.
void T_ETHERNET_vUpdateKeyRegistration(BOOLEAN bOpening) {
  SetupLock hold;
  ETH_NET_SETUP_MENU_CTRL& c = s_ethNetSetupCtrl;
  const bool bWanted = bOpening || c.eNetDialogState == NET_DIALOG_SHOWN || bAnyScreen(c.eEthMenuState) ||
                       T_ETHERNET_bUnitNameOpen();
  if (bWanted && !c.bKeysRegistered) {
    // The cursor keys need options of their own, hence the second registration under their mask.
    // One call with 0xFFFF takes both back.
    U_KEYBOARD_bRegisterKeys(M_ETHERNET, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_ETHERNET, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    c.bKeysRegistered = TRUE;
  } else if (!bWanted && c.bKeysRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_ETHERNET, 0xFFFF);
    c.bKeysRegistered = FALSE;
  }
}

// Opens the screen on the status tab. The test for another open screen and the change of state
// happen under one hold, so two callers cannot both get through; the one refused returns without a
// click or a redraw.
void T_ETHERNET_vNetworkSourceSetup(void) {
  {
    SetupLock hold;
    ETH_NET_SETUP_MENU_CTRL& c = s_ethNetSetupCtrl;
    // One screen of the task at a time: not over the unit name editor.
    if (c.eEthMenuState != ETH_MENU_NONE || T_ETHERNET_bUnitNameOpen()) return;
    c.eEthMenuState = TAB_SELECT;
    T_ETHERNET_vUpdateKeyRegistration(TRUE);
    U_VIEW_bRegisterLayer(T_ETHERNET_vDrawNetSourceMenu, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    c.nActiveEntry = -1;
    T_ETHERNET_vSetActiveTab(SETUP_STATUS_TAB);
    s_u8StatusTopItem = 0;
    T_ETHERNET_vTakeSavedChoices();
  }
  log_me("T_ETHERNET_vNetworkSourceSetup: the source screen opened");
  vSetupGood();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Closes both the source screen and the unit name editor, and may be called when neither is open.
// It leaves eNetDialogState alone, so the keys stay registered for a dialog that is still shown.
void T_ETHERNET_vRemoveEthMenus(void) {
  SetupLock hold;
  // The editor must be closed and the state cleared before the key registration is worked out,
  // since either would still count as a reason to keep the keys.
  T_ETHERNET_vUnitNameClose();
  // Taken before the state is cleared, as it tells whether there is a layer to unregister.
  const bool bWasOpen = s_ethNetSetupCtrl.eEthMenuState != ETH_MENU_NONE;
  s_ethNetSetupCtrl.eEthMenuState = ETH_MENU_NONE;
  T_ETHERNET_vUpdateKeyRegistration(FALSE);
  if (bWasOpen) {
    U_VIEW_bUnRegisterLayer(ETHERNET_MENU_LAYER);
    log_me("T_ETHERNET_vRemoveEthMenus: the screen closed");
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Sends a key press to one receiver: a shown dialog comes first, then the unit name editor, then
// the source screen. The receiver is picked under the resource, but the dialog and the editor are
// called after it is released, so their work does not run inside this hold.
void T_ETHERNET_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (!pKey || pKey->state != KEY_DOWN) return;
  const U32 key = pKey->key;
  const CURSOR_POSITION cursor = pKey->cursor;
  bool bDialog = false;
  bool bUnitName = false;
  {
    SetupLock hold;
    ETH_NET_SETUP_MENU_CTRL& c = s_ethNetSetupCtrl;
    // Tested before anything else because a dialog can be shown while the source screen is open
    // beneath it; its keys must not move the cursor in the list.
    if (c.eNetDialogState == NET_DIALOG_SHOWN) {
      bDialog = true;
    } else if (T_ETHERNET_bUnitNameOpen()) {
      bUnitName = true;
    } else {
      switch (c.eEthMenuState) {
        case TAB_SELECT:
          vKeysTabSelect(key, cursor);
          break;
        case NET_SOURCE_SELECT:
          vKeysSourceSelect(key, cursor);
          break;
        case ETH_MENU_NONE:
          // With no screen open, Exit still runs the full close, which drops a key registration
          // nothing needs any longer.
          if (key == KEY_MASK_EXIT) {
            T_ETHERNET_vRemoveEthMenus();
            vSetupGood();
          } else {
            vSetupBad();
          }
          break;
        default:
          // The unit name editor's states: EXIT leaves the screen.
          if (key == KEY_MASK_EXIT) {
            T_ETHERNET_vRemoveEthMenus();
            vSetupGood();
          } else {
            vSetupBad();
          }
          break;
      }
    }
  }
  if (bUnitName) {
    T_ETHERNET_bUnitNameHandleKeys(pKey);
    return;
  }
  if (bDialog) {
    // Exit and left answer the dialog with FALSE, right with TRUE. Other keys give the bad click
    // and the dialog stays.
    if (key == KEY_MASK_EXIT || (key == KEY_MASK_CURSOR && cursor == CURSOR_WEST)) {
      vSetupGood();
      T_ETHERNET_vHandleNetworkDialog(FALSE);
    } else if (key == KEY_MASK_CURSOR && cursor == CURSOR_EAST) {
      vSetupGood();
      T_ETHERNET_vHandleNetworkDialog(TRUE);
    } else {
      vSetupBad();
    }
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

int T_ETHERNET_nActiveEntry(void) {
  SetupLock hold;
  return s_ethNetSetupCtrl.nActiveEntry;
}

int T_ETHERNET_nStatusTopItem(void) {
  SetupLock hold;
  return s_u8StatusTopItem;
}

// Puts the screen back to its starting state from any point. The layers and keys are released
// first, going by the old flags, because the assignment below wipes the record of what was
// registered. Afterwards the dialog of each list slot is dismissed.
void T_ETHERNET_vInitializeControls(void) {
  SetupLock hold;
  if (s_ethNetSetupCtrl.eEthMenuState != ETH_MENU_NONE) U_VIEW_bUnRegisterLayer(ETHERNET_MENU_LAYER);
  if (s_ethNetSetupCtrl.eNetDialogState != NET_DIALOG_HIDDEN) U_VIEW_bUnRegisterLayer(ETHERNET_CONFIRM_LAYER);
  if (s_ethNetSetupCtrl.bKeysRegistered) U_KEYBOARD_bUnregisterKeys(M_ETHERNET, 0xFFFF);
  s_ethNetSetupCtrl = ETH_NET_SETUP_MENU_CTRL{};
  s_u8StatusTopItem = 0;
  for (int slot = 0; slot < NUM_NETSOURCE_LISTS; slot++) T_ETHERNET_vDismissDialog(slot);
}

// ---- The Network tab -------------------------------------------------------------------------

namespace {

// The Network tab's screens take the whole of the user's attention: chosen
// from the main menu, the menus close first (as for the address editor),
// and EXIT from the screen goes back to the view.
void vSourceSetupFromMenu(void) {
  U_MENU_vClearMenus();
  T_ETHERNET_vNetworkSourceSetup();
}

void vUnitNameFromMenu(void) {
  U_MENU_vClearMenus();
  T_ETHERNET_vUnitNameSetup();
}

}  // namespace

// May be called again when the link changes: without a link the items are taken out before the tab
// that holds them, and with one the tab is registered before its items.
void T_ETHERNET_vRegisterNetworkMenus(void) {
  if (!T_ETHERNET_bEthernetLinkFound()) {
    U_MENU_bUnregisterMainMenuItem(Network_Source_Setup, Network_Tab);
    U_MENU_bUnregisterMainMenuItem(Share_Waypoints, Network_Tab);
    U_MENU_bUnregisterMainMenuItem(Unit_Name, Network_Tab);
    U_MENU_bUnregisterTab(Network_Tab);
    return;
  }
  U_MENU_bRegisterTab(Network_Tab, NETWORK_TAB_PRIORITY, &NetworkTab_icon, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Network_Source_Setup, Network_Tab, MENU_NETWORK_SOURCE_SETUP,
                                 vSourceSetupFromMenu, FALSE, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Share_Waypoints, Network_Tab, MENU_SHARE_NAVIGATION_DATA, FCID("SEND"), 2,
                                   s_aShareChoices, s_aShareValues, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Unit_Name, Network_Tab, MENU_UNIT_NAME, vUnitNameFromMenu, FALSE, M_BASIC);
}

// ---- Drawing ---------------------------------------------------------------------------------

void T_ETHERNET_vBreakASCIIStringInTwo(const char* inString, char* line1, char* line2) {
  if (!inString || !line1 || !line2) return;
  const int len = static_cast<int>(strlen(inString));
  int split = -1;
  const int mid = len / 2;
  // Texts shorter than 4 are split only when the middle character itself is a blank, as in "a b".
  if (len >= 4 || (mid < len && inString[mid] == ' ')) {
    // Searches outwards from the middle, the left side first, so the left blank wins a tie. In
    // "Ethernet Sonar", 14 long, it starts at 7 and 8 and finds the blank at 8. "Pelvar 12 Touch
    // SI", 18 long, has a blank right at 9 and gives "Pelvar 12" and "Touch SI".
    for (int front = mid, back = mid + 1; front >= 0 || back < len; front--, back++) {
      if (front >= 0 && front < len && inString[front] == ' ') {
        split = front;
        break;
      }
      if (back < len && inString[back] == ' ') {
        split = back;
        break;
      }
    }
  }
  if (split < 0) {
    memcpy(line1, inString, static_cast<size_t>(len));
    return;
  }
  memcpy(line1, inString, static_cast<size_t>(split));
  memcpy(line2, inString + split + 1, static_cast<size_t>(len - split - 1));
}

void T_ETHERNET_vDrawNetSourceTableItems(BITMAP* pBitmap) {
  SetupLock hold;
  const int tab = T_ETHERNET_nActiveTab();
  if (tab < 0 || tab >= NUM_NETSOURCE_LISTS) return;
  const FONT_DEF* f = std_11x14_font_def_ptr;
  const int n = nEntries(tab);
  const bool bSelecting = s_ethNetSetupCtrl.eEthMenuState == NET_SOURCE_SELECT;
  const int active = s_ethNetSetupCtrl.nActiveEntry;
  // Scrolls just enough to keep the highlighted row in view: with 8 rows shown, entry 8 gives
  // first = 1 and appears in the bottom row. On the tab row the list is shown from its start.
  const int first = bSelecting && active >= ROWS_SHOWN ? active - ROWS_SHOWN + 1 : 0;
  const bool bSonar = tab <= 3, bGps = tab == SETUP_GPS_TAB;
  for (int row = 0; row < ROWS_SHOWN && first + row < n; row++) {
    const NETSOURCE_ITEM* p = pEntry(tab, first + row);
    // The count was read before the entries, so a missing entry ends the table early instead of
    // being used.
    if (!p) break;
    const S32 yRow = ROWS_TOP - ROW_HEIGHT * (row + 1);
    const bool bActive = bSelecting && first + row == active;
    // The fill comes first, because the line, the texts and the icon of the row are drawn over it.
    if (bActive) vSetupFilled(pBitmap, SETUP_COLOR_OUTER, 87, yRow, 626, ROW_HEIGHT);
    vSetupLine(pBitmap, SETUP_COLOR_FRAME, 87, yRow + ROW_HEIGHT, 713, yRow + ROW_HEIGHT);
    const U32 color = p->bGrayed ? SETUP_COLOR_GREYED : SETUP_COLOR_TEXT;
    vCentred(pBitmap, color, f, 177, yRow + 18, p->sourceName);
    vCell(pBitmap, color, 341, yRow, p->modelStr, 140);
    if (bSonar) {
      vCell(pBitmap, color, 489, yRow, p->col3Str, 157);
      // The text is measured with a blank after it, so the limit of 99 includes one blank of
      // margin; the blank itself is not drawn. Once over the limit, the 0 passed to vCell makes it
      // try the split without a second width test.
      char col4[sizeof p->col4Str + 2];
      snprintf(col4, sizeof col4, "%s ", p->col4Str);
      if (s32SetupWidth(f, col4) >= 99)
        vCell(pBitmap, color, 615, yRow, p->col4Str, 0);
      else
        vCentred(pBitmap, color, f, 615, yRow + 18, p->col4Str);
    } else if (bGps) {
      vCell(pBitmap, color, 468, yRow, p->col3Str, 114);
      vCell(pBitmap, color, 594, yRow, p->col4Str, 128);
    } else {
      vCentred(pBitmap, color, f, TEMP_SOURCE_X, yRow + 18, p->col3Str);
    }
    vIconCentred(pBitmap, p->bSelected ? &downrigger_check_icon : &downrigger_empty_icon, 665 + 10, yRow + 24);
    if (bActive) U_MENU_vDrawArrowRight(pBitmap, {bSonar ? 703 : 697, yRow + 17}, 14, cSetupColor(SETUP_COLOR_TEXT));
  }
}

void T_ETHERNET_vDrawNetSourceMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
  (void)pWindow;
  if (!pBitmap) return;
  // Held for the whole drawing, so the state, the highlight and the scroll position cannot change
  // between the frame and the rows. The helpers called from here rely on this hold.
  SetupLock hold;
  if (!bSourceScreen(s_ethNetSetupCtrl.eEthMenuState)) return;
  const int tab = T_ETHERNET_nActiveTab();
  const bool bScrolls = tab == SETUP_STATUS_TAB && STATUS_TOTAL_ITEMS >= 8;
  // The status page ends 17 higher, which leaves room for the scroll tab drawn at bottom - 17 =
  // 100. The panel height is 599 - bottom, 482 or 499, so the upper edge stays at 599 either way.
  const S32 bottom = bScrolls ? 117 : 100;
  POINT a = {79, bottom};
  G_BOX_vDrawRoundedFilled(pBitmap, cSetupColor(SETUP_COLOR_OUTER), &a, 642, static_cast<U32>(599 - bottom), 8);
  G_BOX_vDrawRounded(pBitmap, cSetupColor(SETUP_COLOR_FRAME), &a, 642, static_cast<U32>(599 - bottom), 8);
  // The title in its double frame.
  vSetupFilled(pBitmap, SETUP_COLOR_PANEL, 80, 564, 640, 32);
  vSetupBox(pBitmap, SETUP_COLOR_FRAME, 80, 564, 640, 32);
  vSetupBox(pBitmap, SETUP_COLOR_FRAME, 82, 566, 636, 28);
  vCentred(pBitmap, SETUP_COLOR_TEXT, std_16x17_font_def_ptr, 400, 574, Network_Source_Setup[nCurrentLanguage()]);
  // The table under the tab row.
  vSetupFilled(pBitmap, SETUP_COLOR_PANEL, 80, bottom + 1, 640, 530 - bottom - 1);
  // Three frames, each one inside the last: the origin moves in by 1 and the size shrinks by 2,
  // giving widths of 640, 638 and 636. The column separators start at bottom + 4, just above the
  // innermost frame.
  for (int i = 0; i < 3; i++) vSetupBox(pBitmap, SETUP_COLOR_FRAME, 80 + i, bottom + 1 + i, 640 - 2 * i, 530 - bottom - 1 - 2 * i);
  vDrawTabRow(pBitmap, tab);
  vSetupLine(pBitmap, SETUP_COLOR_FRAME, 87, 501, 713, 501);
  vSetupLine(pBitmap, SETUP_COLOR_FRAME, 87, 503, 713, 503);
  vDrawHeaders(pBitmap, tab);
  if (tab == SETUP_STATUS_TAB) {
    vDrawStatus(pBitmap);
    POINT more = {640, bottom - 17};
    T_MENU_vDrawMoreDownTab(pBitmap, &more, 77, s_u8StatusTopItem > 0 ? TRUE : FALSE,
                            s_u8StatusTopItem + STATUS_LINES_SHOWN < STATUS_TOTAL_ITEMS ? TRUE : FALSE, FALSE, TRUE);
  } else {
    // Column separators.
    static const S32 aSonar[] = {270, 413, 566}, aGps[] = {270, 413, 531}, aTemp[] = {270, 413};
    const S32* sep = tab <= 3 ? aSonar : tab == SETUP_GPS_TAB ? aGps : aTemp;
    // Must agree with the array chosen above: the temperature tabs have only two separators, and a
    // count of 3 would read past the end of aTemp.
    const int nSep = tab >= SETUP_FIRST_TEMP_TAB && tab < SETUP_GPS_TAB ? 2 : 3;
    for (int i = 0; i < nSep; i++) vSetupLine(pBitmap, SETUP_COLOR_SEPARATOR, sep[i], bottom + 4, sep[i], 527);
    T_ETHERNET_vDrawNetSourceTableItems(pBitmap);
  }
  // Drawn last so that the confirmation lies over the table. It is part of this layer and has its
  // own flag, apart from eNetDialogState.
  if (s_ethNetSetupCtrl.bConfirm) T_ETHERNET_vDrawConfirm(pBitmap, static_cast<U32>(nCurrentLanguage()));
}

// The flag is stored and the resource released before the redraw is signalled, so the view task
// finds the new value and need not wait for this caller.
void T_ETHERNET_vSetSourceConfirm(BOOLEAN bShown) {
  {
    SetupLock hold;
    s_ethNetSetupCtrl.bConfirm = bShown;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_ETHERNET_bSourceConfirm(void) {
  SetupLock hold;
  return s_ethNetSetupCtrl.bConfirm;
}
