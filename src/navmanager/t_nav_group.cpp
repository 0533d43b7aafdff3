// The manager window: its state, opening and closing, the popup menus with
// the options menu tree, the keys of the window and its drawing.
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_bulk.h"
#include "navmanager/t_nav_group_edit.h"
#include "navmanager/t_nav_group_icon.h"
#include "navmanager/t_nav_group_route.h"
#include "navmanager/t_nav_group_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/t_chart_popup.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_start.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "ui/t_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

// STATE_SLEEP means closed, and any other value means open. T_NAV_GROUP_vSetup leaves it at
// STATE_ITEM_LIST, the exit functions put it back to STATE_SLEEP, and the open queries,
// T_NAV_GROUP_vShutdown and T_NAV_GROUP_vReset decide by this value alone.
GROUP_MGR_INPUT_STATE s_InputState = STATE_SLEEP;
GROUP_MGR_MODE s_GroupMgrMode = MODE_INVALID;
// Points at the parent part of a popup. T_NAV_GROUP_vClosePopup clears bActive but leaves this
// pointer set, so a non-null value alone does not mean that a popup is showing.
std::atomic<POPUP_WINDOW*> s_pPopupWindow{nullptr};
std::atomic<POPUP_ALARMWINDOW*> s_pPopupAlarmWindow{nullptr};

namespace {

const char* const Mgr_New[NUM_LANGUAGES] = UI_TEXT(Mgr_New);
const char* const Mgr_New_Group[NUM_LANGUAGES] = UI_TEXT(Mgr_New_Group);
const char* const Mgr_New_Waypoint[NUM_LANGUAGES] = UI_TEXT(Mgr_New_Waypoint);
const char* const Mgr_New_Route[NUM_LANGUAGES] = UI_TEXT(Mgr_New_Route);
const char* const Mgr_New_Trekla[NUM_LANGUAGES] = UI_TEXT(Mgr_New_Trekla);
const char* const Mgr_Select_Multiple[NUM_LANGUAGES] = UI_TEXT(Mgr_Select_Multiple);
const char* const Delete[NUM_LANGUAGES] = UI_TEXT(Delete);
const char* const Mgr_Export[NUM_LANGUAGES] = UI_TEXT(Mgr_Export);
const char* const Mgr_Duplicate[NUM_LANGUAGES] = UI_TEXT(Mgr_Duplicate);
const char* const Move[NUM_LANGUAGES] = UI_TEXT(Move);
const char* const Mgr_Show[NUM_LANGUAGES] = UI_TEXT(Mgr_Show);
const char* const Mgr_Hide[NUM_LANGUAGES] = UI_TEXT(Mgr_Hide);
const char* const Mgr_Set_Waypoint_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Set_Waypoint_Icon);
const char* const Mgr_Export_To_Glidra[NUM_LANGUAGES] = UI_TEXT(Mgr_Export_To_Glidra);
const char* const Mgr_Search_By[NUM_LANGUAGES] = UI_TEXT(Mgr_Search_By);
const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Info_Distance[NUM_LANGUAGES] = UI_TEXT(Info_Distance);
const char* const Mid_Date[NUM_LANGUAGES] = UI_TEXT(Mid_Date);
const char* const Mgr_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon);
const char* const Mgr_Icon_Category[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon_Category);
const char* const Mgr_Select_All[NUM_LANGUAGES] = UI_TEXT(Mgr_Select_All);
const char* const Mgr_Set_As_Default[NUM_LANGUAGES] = UI_TEXT(Mgr_Set_As_Default);
const char* const Mgr_BackTrack[NUM_LANGUAGES] = UI_TEXT(Mgr_BackTrack);
const char* const Mgr_Stop_Recording_Trekla[NUM_LANGUAGES] = UI_TEXT(Mgr_Stop_Recording_Trekla);

// A language number outside 0 to NUM_LANGUAGES - 1 falls back to entry 0, so the table is never
// indexed out of range.
const char* pcText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
void vRedraw() { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

// ---- The options menu tree ------------------------------------------------------------
GROUP_MGR_MENU_ITEM s_MenuNew, s_MenuSelectMultipleItems, s_MenuSearchBy, s_MenuSelectAllAnd, s_MenuSetAsDefault,
    s_MenuBackTrack, s_MenuStopTreklaRecording;
GROUP_MGR_MENU_ITEM s_MenuNewGroup, s_MenuNewWaypoint, s_MenuNewRoute, s_MenuNewTrekla;
GROUP_MGR_MENU_ITEM s_MenuSelectMultipleAndDelete, s_MenuSelectMultipleAndExport, s_MenuSelectMultipleAndDuplicate,
    s_MenuSelectMultipleAndMove, s_MenuSelectMultipleAndShow, s_MenuSelectMultipleAndHide,
    s_MenuSelectMultipleAndSetWaypointIcon, s_MenuSelectMultipleAndSetExportToGlidra;
GROUP_MGR_MENU_ITEM s_MenuSearchByName, s_MenuSearchByDistance, s_MenuSearchByDate, s_MenuSearchByIcon,
    s_MenuSearchByIconCategory;
GROUP_MGR_MENU_ITEM s_MenuSelectAllAndDelete, s_MenuSelectAllAndExport, s_MenuSelectAllAndShow,
    s_MenuSelectAllAndHide;

// Links the nodes into one chain under the parent (null: a top chain).
void vChain(GROUP_MGR_MENU_ITEM* pParent, std::initializer_list<GROUP_MGR_MENU_ITEM*> nodes) {
  GROUP_MGR_MENU_ITEM* pPrev = nullptr;
  for (GROUP_MGR_MENU_ITEM* p : nodes) {
    // The links are written from scratch, so chaining the same nodes again gives the same result.
    // The last node keeps a null next, which ends the walks over the chain.
    p->parent = pParent;
    p->last = pPrev;
    p->next = nullptr;
    if (pPrev != nullptr) pPrev->next = p;
    pPrev = p;
  }
  // With a parent given the list must hold at least one node, because its first element is read
  // here.
  if (pParent != nullptr) pParent->first_child = *nodes.begin();
}

// Overwrites the whole node, links included, so it has to run before vChain. A null function is
// used for the entries that only open a submenu.
void vLeaf(GROUP_MGR_MENU_ITEM* p, LANG_TEXT t, void (*f)(U32)) {
  *p = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, f, nullptr, nullptr};
}

bool vBuildOptionsTree() {
  vLeaf(&s_MenuNew, Mgr_New, nullptr);
  vLeaf(&s_MenuSelectMultipleItems, Mgr_Select_Multiple, nullptr);
  vLeaf(&s_MenuSearchBy, Mgr_Search_By, nullptr);
  vLeaf(&s_MenuSelectAllAnd, Mgr_Select_All, nullptr);
  vLeaf(&s_MenuSetAsDefault, Mgr_Set_As_Default, T_NAV_GROUP_vSetAsDefaultGroup);
  vLeaf(&s_MenuBackTrack, Mgr_BackTrack, T_NAV_GROUP_vBackTrack);
  vLeaf(&s_MenuStopTreklaRecording, Mgr_Stop_Recording_Trekla, T_NAV_GROUP_vStopTreklaRecording);
  vLeaf(&s_MenuNewGroup, Mgr_New_Group, T_NAV_GROUP_vNewGroup);
  vLeaf(&s_MenuNewWaypoint, Mgr_New_Waypoint, T_NAV_GROUP_vNewWaypoint);
  vLeaf(&s_MenuNewRoute, Mgr_New_Route, T_NAV_GROUP_vNewRoute);
  vLeaf(&s_MenuNewTrekla, Mgr_New_Trekla, T_NAV_GROUP_vNewTrekla);
  vLeaf(&s_MenuSelectMultipleAndDelete, Delete, T_NAV_GROUP_vSelectMultipleAndDelete);
  vLeaf(&s_MenuSelectMultipleAndExport, Mgr_Export, T_NAV_GROUP_vSelectMultipleAndExport);
  vLeaf(&s_MenuSelectMultipleAndDuplicate, Mgr_Duplicate, T_NAV_GROUP_vSelectMultipleAndDuplicate);
  vLeaf(&s_MenuSelectMultipleAndMove, Move, T_NAV_GROUP_vSelectMultipleAndMove);
  vLeaf(&s_MenuSelectMultipleAndShow, Mgr_Show, T_NAV_GROUP_vSelectMultipleAndShow);
  vLeaf(&s_MenuSelectMultipleAndHide, Mgr_Hide, T_NAV_GROUP_vSelectMultipleAndHide);
  vLeaf(&s_MenuSelectMultipleAndSetWaypointIcon, Mgr_Set_Waypoint_Icon,
        T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon);
  vLeaf(&s_MenuSelectMultipleAndSetExportToGlidra, Mgr_Export_To_Glidra,
        T_NAV_GROUP_vSelectMultipleAndExportToGlidra);
  vLeaf(&s_MenuSearchByName, Mgr_Name, T_NAV_GROUP_vSearchByName);
  vLeaf(&s_MenuSearchByDistance, Info_Distance, T_NAV_GROUP_vSearchByDistance);
  vLeaf(&s_MenuSearchByDate, Mid_Date, T_NAV_GROUP_vSearchByDate);
  vLeaf(&s_MenuSearchByIcon, Mgr_Icon, T_NAV_GROUP_vSearchByIcon);
  vLeaf(&s_MenuSearchByIconCategory, Mgr_Icon_Category, T_NAV_GROUP_vSearchByIconCategory);
  vLeaf(&s_MenuSelectAllAndDelete, Delete, T_NAV_GROUP_vSelectAllAndDelete);
  vLeaf(&s_MenuSelectAllAndExport, Mgr_Export, T_NAV_GROUP_vSelectAllAndExport);
  vLeaf(&s_MenuSelectAllAndShow, Mgr_Show, T_NAV_GROUP_vSelectAllAndShow);
  vLeaf(&s_MenuSelectAllAndHide, Mgr_Hide, T_NAV_GROUP_vSelectAllAndHide);
  // s_MenuNew has to stay the head, since T_NAV_GROUP_pOptionsMenu and
  // T_NAV_GROUP_vOpenOptionsMenu hand it out as the top of the tree. The entries that come and go
  // stand at the ends of their chains, where vLinkDynamicEntries can cut them off.
  vChain(nullptr, {&s_MenuNew, &s_MenuSelectMultipleItems, &s_MenuSearchBy, &s_MenuSelectAllAnd, &s_MenuSetAsDefault,
                   &s_MenuBackTrack, &s_MenuStopTreklaRecording});
  vChain(&s_MenuNew, {&s_MenuNewGroup, &s_MenuNewWaypoint, &s_MenuNewRoute, &s_MenuNewTrekla});
  vChain(&s_MenuSelectMultipleItems,
         {&s_MenuSelectMultipleAndDelete, &s_MenuSelectMultipleAndExport, &s_MenuSelectMultipleAndDuplicate,
          &s_MenuSelectMultipleAndMove, &s_MenuSelectMultipleAndShow, &s_MenuSelectMultipleAndHide,
          &s_MenuSelectMultipleAndSetWaypointIcon, &s_MenuSelectMultipleAndSetExportToGlidra});
  vChain(&s_MenuSearchBy, {&s_MenuSearchByName, &s_MenuSearchByDistance, &s_MenuSearchByDate, &s_MenuSearchByIcon,
                           &s_MenuSearchByIconCategory});
  vChain(&s_MenuSelectAllAnd,
         {&s_MenuSelectAllAndDelete, &s_MenuSelectAllAndExport, &s_MenuSelectAllAndShow, &s_MenuSelectAllAndHide});
  return true;
}
// Builds the tree once during static initialisation. Objects in one source file are initialised in
// the order they are defined, so this has to stay below the nodes and text tables it uses.
const bool s_bTreeBuilt = vBuildOptionsTree();

// Puts a node in after pPrev (TRUE) or takes it out of the chain (FALSE).
void vLinkAfter(GROUP_MGR_MENU_ITEM* pPrev, GROUP_MGR_MENU_ITEM* pNode, GROUP_MGR_MENU_ITEM* pAfter, bool bIn) {
  // pAfter is what follows in both cases: after pNode when it goes in, directly after pPrev when
  // it comes out. A node taken out keeps its own parent, next and last values; it is merely no
  // longer reached from pPrev.
  if (bIn) {
    pPrev->next = pNode;
    pNode->last = pPrev;
    pNode->next = pAfter;
  } else {
    pPrev->next = pAfter;
  }
  // Gives the new follower its back link. When pNode went in, this only repeats the link set
  // above.
  if (pPrev->next != nullptr) pPrev->next->last = pPrev;
}

// Sets the optional links anew on each call, so the result depends on the present state and not on
// what the last opening left. While recording with back track on offer, the top chain ends Set As
// Default, Back Track, Stop; without back track it ends Set As Default, Stop.
void vLinkDynamicEntries() {
  (void)s_bTreeBuilt;
  const BOOLEAN bRecording = T_GLIDRA_bIsTreklaRecordActive();
  if (U_NAV_GLIDRA_bIsGlidraConnectedBefore()) {
    BOOLEAN bGLNE = FALSE, bGLNO = FALSE, bCTRE = FALSE;
    // A setting that can't be fetched counts as FALSE. For GLNO that keeps the new trekla entry
    // available, for GLNE it removes back track.
    if (!H_DATABASE_bFetchBoolean(FCID("GLNE"), &bGLNE, nullptr, nullptr)) bGLNE = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("GLNO"), &bGLNO, nullptr, nullptr)) bGLNO = FALSE;
    // Starting a trekla is offered only while none is being recorded and GLNO is not set.
    vLinkAfter(&s_MenuNewRoute, &s_MenuNewTrekla, nullptr, !bRecording && !bGLNO);
    GROUP_MGR_MENU_ITEM* pStop = bRecording ? &s_MenuStopTreklaRecording : nullptr;
    // CTRE is fetched only when GLNE is set. Both must be true, and a failed fetch of CTRE also
    // takes the entry out.
    if (bGLNE && H_DATABASE_bFetchBoolean(FCID("CTRE"), &bCTRE, nullptr, nullptr) && bCTRE) {
      vLinkAfter(&s_MenuSetAsDefault, &s_MenuBackTrack, pStop, true);
      if (pStop != nullptr) vLinkAfter(&s_MenuBackTrack, pStop, nullptr, true);
    } else {
      vLinkAfter(&s_MenuSetAsDefault, &s_MenuBackTrack, pStop, false);
      if (pStop != nullptr) vLinkAfter(&s_MenuSetAsDefault, pStop, nullptr, true);
    }
  } else {
    // Set As Default becomes the end of the top chain here, which drops the stop entry along with
    // back track, whatever bRecording says.
    vLinkAfter(&s_MenuNewRoute, &s_MenuNewTrekla, nullptr, false);
    vLinkAfter(&s_MenuSetAsDefault, &s_MenuBackTrack, nullptr, false);
  }
  // Depends on navigation being enabled now, not on an earlier connection, so it is decided
  // outside the branches above.
  vLinkAfter(&s_MenuSelectMultipleAndSetWaypointIcon, &s_MenuSelectMultipleAndSetExportToGlidra, nullptr,
             U_NAV_GLIDRA_bIsGlidraNavigationEnabled() != FALSE);
}

POPUP_MENU_WINDOW s_OptionsMenuPopup;

// The first node of the chain a node belongs to (its parent's submenu, or
// the popup's top chain).
GROUP_MGR_MENU_ITEM* pFirstOf(GROUP_MGR_MENU_ITEM* pNode, GROUP_MGR_MENU_ITEM* pTop) {
  // Nodes of the top chain have no parent to ask for a first child, so the caller has to supply
  // that chain's head.
  return pNode->parent != nullptr ? pNode->parent->first_child : pTop;
}

// Covers one chain only and does not go down into submenus. A submenu's states are reset when it
// is next expanded.
void vAllIdle(GROUP_MGR_MENU_ITEM* pTop) {
  for (GROUP_MGR_MENU_ITEM* p = pTop; p != nullptr; p = p->next) p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
}

// The menu's entry width and row pitch.
U32 u32EntryWidth(GROUP_MGR_MENU_ITEM* pMenu, U32 h) {
  U32 w = 0;
  for (GROUP_MGR_MENU_ITEM* p = pMenu; p != nullptr; p = p->next)
    w = std::max(w, G_STRING_u32GetWidth(std_11x14_font_def_ptr, pcText(p->strName)));
  // The widest text plus a space, h / 4 columns for the arrow and 12 pixels of margin. With h =
  // 16, a space of 11 and a widest text of 100 this gives 4 + 11 + 100 + 12 = 127.
  return h / 4 + G_STRING_u32GetWidth(std_11x14_font_def_ptr, " ") + w + 12;
}

void vKeysRegister() {
  // The mask leaves out bit 0x0010. The cursor is registered by a call of its own because it takes
  // different flags.
  U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

// Undoes the keys, layer and chart set up at the end of T_NAV_GROUP_vSetup. The active menu and
// s_InputState are left to the caller.
void vKeysAndLayerRelease() {
  T_CHART_vEnableChartInPopupWindow(FALSE);
  U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_ALL_BUT_POWER);
  U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
}

}  // namespace

// ---- Item classes ---------------------------------------------------------------------

BOOLEAN T_NAV_GROUP_bIsGroup(U16 id) { return (id & 0xC000) == 0xC000 && (id & 0x0FFF) <= 2999 ? TRUE : FALSE; }
// Bit 0x0800 tells a route from an own track, and the low 11 bits are the index. 0x8831 is index
// 49 and passes, 0x8832 is index 50 and fails. Bits 0x3000 are not looked at.
BOOLEAN T_NAV_GROUP_bIsRoute(U16 id) { return (id & 0xC800) == 0x8800 && (id & 0x07FF) <= 49 ? TRUE : FALSE; }
BOOLEAN T_NAV_GROUP_bIsOwnTrack(U16 id) {
  // The unit bits are compared without a shift, so the getter has to return them already in place
  // under 0x17C0. If it returns 0x0040, 0x8045 is own track 5, while 0x8085 carries other unit
  // bits and fails.
  return (id & 0xC800) == 0x8000 && (id & 0x003F) <= 49 && (id & 0x17C0) == T_NAV_GROUP_DATA_u16Getu7UnitID()
             ? TRUE
             : FALSE;
}
// The low nine bits are the index: 0x4C31 (49) passes, 0x4C32 (50) does not. The top two bits are
// 01, which keeps these ids apart from waypoints (00), routes and own tracks (10) and groups (11).
BOOLEAN T_NAV_GROUP_bIsTrekla(U16 id) { return (id & 0xCE00) == 0x4C00 && (id & 0x01FF) <= 49 ? TRUE : FALSE; }
// Only the low 12 bits are range checked, so 0x0BB7 (2999) passes and 0x0BB8 fails. Bits 0x3000
// may hold anything: 0x0005 and 0x1005 both pass.
BOOLEAN T_NAV_GROUP_bIsWaypoint(U16 id) { return id < 0x4000 && (id & 0x0FFF) <= 2999 ? TRUE : FALSE; }

// ---- Opening and closing --------------------------------------------------------------

void T_NAV_GROUP_vSetWindowOpen(BOOLEAN bOpen) { s_InputState = bOpen ? STATE_ITEM_LIST : STATE_SLEEP; }

BOOLEAN T_NAV_GROUP_bWindowOpen(void) { return s_InputState != STATE_SLEEP ? TRUE : FALSE; }

U32 T_NAV_GROUP_vWindowExist(void) { return s_InputState != STATE_SLEEP ? 1 : 0; }

// Answers the opposite of T_NAV_GROUP_vWindowExist: 1 while the window is closed.
U32 T_NAV_GROUP_vKeepInputStateMode(void) { return s_InputState == STATE_SLEEP ? 1 : 0; }

void T_NAV_GROUP_vSetup(void) {
  T_MENU_vUpdateActivateMenu(MAIN_GRP_MENU);
  {
    // The list state is filled under the navigation data lock, and the lock is released before the
    // keys and the drawing layer are registered. T_NAV_GROUP_vRender is thus registered only once
    // the list is ready.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    s_pPopupWindow = nullptr;
    T_NAV_GROUP_vSwitchToBrowseMode();
    s_u16HighlightIndex = 0;
    s_u16CurrentGroupPathDepth = 1;
    s_InputState = STATE_ITEM_LIST;
    const U32 h = G_STRING_u32GetHeight(std_11x14_font_def_ptr);
    // Rows that fit into 444 pixels less five text heights, at h + 9 pixels a row. With h = 16
    // this is 364 / 25 = 14, before the clamp to 1 and NAV_GROUP_SHOW_MAX. The subtraction is
    // unsigned and holds for h up to 88.
    s_u16MaxShowItems = (U16)std::clamp<U32>((444 - 5 * h) / (h + 9), 1, NAV_GROUP_SHOW_MAX);
    const U16 u16Default = T_NAV_GROUP_DATA_nGetDefaultGroup();
    // The stored default may be a group or a route. Any other id opens the root group instead.
    T_NAV_GROUP_bEnterDirectory(T_NAV_GROUP_bIsGroup(u16Default) || T_NAV_GROUP_bIsRoute(u16Default)
                                    ? u16Default
                                    : T_NAV_GROUP_DATA_nGetRootGroup(),
                                NAV_NO_ITEM);
    T_NAV_GROUP_vGenerateGroupPath(s_u16CurrentGroupID);
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_vComputeChartScale();
  }
  vKeysRegister();
  U_VIEW_bRegisterLayer(T_NAV_GROUP_vRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  T_CHART_vEnableChartInPopupWindow(TRUE);
  // The depth is tested first because the last path entry is at depth - 1, which does not exist
  // for an empty path.
  log_me("navigation data manager: window open, %u items in \"%s\"", (unsigned)s_u16ListCount,
         s_u16CurrentGroupPathDepth > 0 ? s_strGroupPath[s_u16CurrentGroupPathDepth - 1] : "");
  vTone(true);
  vRedraw();
}

// The full close: besides releasing keys, layer and chart it scans the groups from the root for
// garbage collection, under the data lock, and clears the active menu.
void T_NAV_GROUP_vExitMainWindow(void) {
  s_InputState = STATE_SLEEP;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  }
  vKeysAndLayerRelease();
  T_MENU_vUpdateActivateMenu(NO_MENU);
  log_me("navigation data manager: window closed");
  vRedraw();
}

// Lighter than T_NAV_GROUP_vExitMainWindow: the chart setting, the active menu and the group data
// stay as they are, and no redraw is signalled.
void T_NAV_GROUP_vExitDialog(void) {
  s_InputState = STATE_SLEEP;
  U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_ALL_BUT_POWER);
  U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
}

void T_NAV_GROUP_vShutdown(void) {
  // Makes repeated calls harmless: keys and layer are released only if the window was open. No
  // garbage scan, menu update or redraw happens on this path.
  if (s_InputState == STATE_SLEEP) return;
  s_InputState = STATE_SLEEP;
  vKeysAndLayerRelease();
}

void T_NAV_GROUP_vReset(U32) {
  if (s_InputState != STATE_SLEEP) T_NAV_GROUP_vExitMainWindow();
}

// ---- Popup menus ------------------------------------------------------------------------

GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pOptionsMenu(void) {
  (void)s_bTreeBuilt;
  // Returns the chain as last linked; only T_NAV_GROUP_vOpenOptionsMenu brings the optional
  // entries up to date.
  return &s_MenuNew;
}

void T_NAV_GROUP_vGeneralInitPopupMenu(POPUP_MENU_WINDOW* pPopup) {
  // The caller sets pMenu, the anchor and bVeticalCentered beforehand; the last two are not
  // touched here. Without a popup or a menu nothing is shown and no tone sounds.
  if (pPopup == nullptr || pPopup->pMenu == nullptr) return;
  pPopup->parent.strTitle = nullptr;
  pPopup->parent.nWidth = 0;
  pPopup->parent.nHeight = 0;
  pPopup->parent.ppStrFooter = nullptr;
  pPopup->parent.pDrawFunc = T_NAV_GROUP_vMenuWindowDraw;
  pPopup->parent.pKeyHandleFunc = T_NAV_GROUP_bMenuWindowHandleKeys;
  pPopup->parent.pDestoryFunc = nullptr;
  pPopup->parent.pData = nullptr;
  pPopup->pData = nullptr;
  pPopup->parent.bActive = TRUE;
  // The key handler needs a highlighted node to work from. Only the first entry is set, so the
  // caller has to idle the rest of the chain beforehand.
  pPopup->pMenu->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  // Stored last, so whoever reads the pointer finds the callbacks and the highlight already filled
  // in.
  s_pPopupWindow = &pPopup->parent;
  vTone(true);
}

void T_NAV_GROUP_vOpenOptionsMenu(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Has to come before the menu is shown, as the entry count and width used for drawing follow
  // from the links.
  vLinkDynamicEntries();
  POPUP_MENU_WINDOW& m = s_OptionsMenuPopup;
  const U32 h = G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  m.pMenu = &s_MenuNew;
  vAllIdle(m.pMenu);
  m.bVeticalCentered = FALSE;
  m.parent.ptAnchor.x = (S32)(G_STRING_u32GetWidth(std_11x14_font_def_ptr, s_strLowSelectionBarText) + 12);
  // The first entry sits at this height and the others stack upwards from it. With h = 16 the
  // anchor is at y = 525.
  m.parent.ptAnchor.y = (S32)(573 - 3 * h);
  T_NAV_GROUP_vGeneralInitPopupMenu(&m);
}

void T_NAV_GROUP_vClosePopup(POPUP_WINDOW* pPopup) {
  if (pPopup == nullptr) return;
  // The destroy callback runs under the data lock and while bActive is still set. Menu popups have
  // none, so closing them doesn't take the lock here.
  if (pPopup->pDestoryFunc != nullptr) {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    pPopup->pDestoryFunc(pPopup);
  }
  pPopup->bActive = FALSE;
  vRedraw();
}

// TRUE means the key was used up, even when it only gave the bad tone. FALSE comes back for null
// arguments or when no highlighted node is found.
BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pPopup, const MSG_KEY_CHANGE* pKey) {
  if (pPopup == nullptr || pKey == nullptr) return FALSE;
  // The popup is handed around as a pointer to its parent part, so this cast relies on parent
  // being the first member of POPUP_MENU_WINDOW.
  auto* pMenuWindow = reinterpret_cast<POPUP_MENU_WINDOW*>(pPopup);
  GROUP_MGR_MENU_ITEM* const pTop = pMenuWindow->pMenu;
  // The highlighted node, down through the open submenus; a damaged tree
  // cannot hold the walk longer than its node count.
  GROUP_MGR_MENU_ITEM* p = pTop;
  // An expanded node leads into its submenu, any other to its sibling. With New expanded and its
  // route entry highlighted, the walk goes New, group, waypoint, route. It gives up after 256
  // steps.
  for (int guard = 0; p != nullptr && p->status != GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED && guard < 256; guard++)
    p = p->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED ? p->first_child : p->next;
  if (p == nullptr || p->status != GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) return FALSE;
  if (pKey->key == KEY_MASK_EXIT) {
    vAllIdle(pTop);
    T_NAV_GROUP_vClosePopup(pPopup);
    return TRUE;
  }
  // Other keys are swallowed with the bad tone, and the menu stays open.
  if (pKey->key != KEY_MASK_CURSOR) {
    vTone(false);
    return TRUE;
  }
  GROUP_MGR_MENU_ITEM* const pFirst = pFirstOf(p, pTop);
  switch (pKey->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
      GROUP_MGR_MENU_ITEM* pTo = nullptr;
      if (pKey->cursor == CURSOR_SOUTH) {
        pTo = p->next != nullptr ? p->next : pFirst;
      } else {
        // The previous sibling as the chain now runs (entries linked at
        // run time leave stale back links behind).
        GROUP_MGR_MENU_ITEM* q = pFirst;
        // No sibling has the first entry as its next, so from there the walk runs on to the last
        // entry, which gives the wrap-around.
        for (int guard = 0; q != nullptr && q->next != nullptr && q->next != p && guard < 256; guard++) q = q->next;
        if (p == pFirst)
          for (int guard = 0; q != nullptr && q->next != nullptr && guard < 256; guard++) q = q->next;
        pTo = q;
      }
      // A chain with a single entry leads back to itself; the highlight stays where it is.
      if (pTo == nullptr || pTo == p) {
        vTone(false);
        return TRUE;
      }
      p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
      pTo->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
      vTone(true);
      return TRUE;
    }
    case CURSOR_EAST:
      if (p->first_child != nullptr) {
        p->status = GROUP_MGR_MENU_ITEM_STATE_EXPANDED;
        // Leaving the menu from inside a submenu idles only the top chain, so an old highlight can
        // still be set in here. Without this reset two entries could be lit at once.
        vAllIdle(p->first_child);
        p->first_child->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        vTone(true);
      } else {
        // The menu is idled and closed before the action runs. Closing afterwards would clear
        // bActive again if the action had reopened the same popup.
        void (*const pfAction)(U32) = p->p2Function;
        vAllIdle(pTop);
        T_NAV_GROUP_vClosePopup(pPopup);
        L_MUTEX_Hold hold(RES_NAV_DATA);
        if (pfAction != nullptr) pfAction(0);
      }
      return TRUE;
    case CURSOR_WEST:
      // In a submenu the parent changes from expanded to highlighted, which stops the submenu
      // being drawn. In the top chain there is nowhere to go back to, so the popup closes.
      if (p->parent != nullptr) {
        p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
        p->parent->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
        vTone(true);
      } else {
        vAllIdle(pTop);
        T_NAV_GROUP_vClosePopup(pPopup);
      }
      return TRUE;
    default:
      vTone(false);
      return TRUE;
  }
}

POINT T_NAV_GROUP_ptMenuPlacement(const POINT* pAnchor, U32 n, U32 u32EntryWidth, BOOLEAN bVeticalCentered,
                                  U32 u32Pitch) {
  // A pitch of at least 1 keeps the divisions below valid, and an entry count of 0 is placed like
  // 1.
  const S32 P = (S32)std::max<U32>(u32Pitch, 1);
  const S32 nn = (S32)std::max<U32>(n, 1);
  // s is how many pitches the first entry sits below the anchor. Entries run upwards from there,
  // so half the count centres the menu on the anchor.
  S32 s = bVeticalCentered ? (nn - 1) / 2 : 0;
  // Keeps the lowest entry above y = 600. With y = 525, P = 20 and 8 centred entries, s starts at
  // 3; 525 + 80 passes 600, so s becomes 75 / 20 - 1 = 2 and the first entry lands at 565.
  if (pAnchor->y + P * (s + 1) > 600) s = (600 - pAnchor->y) / P - 1;
  // Keeps the last entry from going above y = 0, and wins over the lower limit because it comes
  // second. With y = 30, P = 20, n = 8 and s = 3, s becomes 7 - 1 = 6: the first entry is at 150
  // and the last at 10.
  if (pAnchor->y < P * ((nn - 1) - s)) s = (nn - 1) - pAnchor->y / P;
  S32 x = pAnchor->x;
  // Shifts the menu left until its right edge is at 799: x = 750 with a width of 100 becomes 699.
  if (x + (S32)u32EntryWidth >= 800) x -= x + (S32)u32EntryWidth - 799;
  return POINT{x, pAnchor->y + s * P};
}

BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* pBitmap, GROUP_MGR_MENU_ITEM* pMenu, const POINT* pptAnchor,
                              BOOLEAN bVeticalCentered) {
  if (pMenu == nullptr || pptAnchor == nullptr) return FALSE;
  const U32 h = G_STRING_u32GetHeight(std_11x14_font_def_ptr);
  U32 n = 0;
  // Counting stops at 64, which also bounds the drawing loop if a chain should run in a circle.
  for (GROUP_MGR_MENU_ITEM* p = pMenu; p != nullptr && n < 64; p = p->next) n++;
  const U32 W = u32EntryWidth(pMenu, h);
  // The boxes are h + 6 high but only h + 4 apart, so neighbours overlap by two pixels.
  const U32 P = h + 4;
  const POINT first = T_NAV_GROUP_ptMenuPlacement(pptAnchor, n, W, bVeticalCentered, P);
  GROUP_MGR_MENU_ITEM* pExpanded = nullptr;
  POINT ptExpanded{};
  U32 i = 0;
  for (GROUP_MGR_MENU_ITEM* p = pMenu; p != nullptr && i < n; p = p->next, i++) {
    POINT a{first.x, first.y - (S32)(i * P)};
    G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[32], &a, W, h + 6, 3);
    POINT f{a.x + 1, a.y + 1};
    // Expanded entries stay lit too, which shows the path to the open submenu.
    const bool bLit = p->status != GROUP_MGR_MENU_ITEM_STATE_IDLE;
    G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[bLit ? 35 : 65], &f, W - 2, h + 4, 3);
    POINT t{a.x + 6, a.y + 6};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[32], &t, std_11x14_font_def_ptr, pcText(p->strName));
    if (p->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED) {
      const S32 yc = a.y + (S32)(h + 6) / 2;
      // Vertical strokes that grow by two pixels each way per column to the left form an arrow
      // pointing right. With h = 16 there are four, the longest reaching 6 pixels above and below
      // the middle.
      for (U32 k = 0; k < h / 4; k++) {
        POINT s0{a.x + (S32)W - 6 - (S32)k, yc - 2 * (S32)k}, s1{s0.x, yc + 2 * (S32)k};
        G_LINE_vDraw(pBitmap, gCOLOR_pcolColorTable[32], &s0, &s1);
      }
    }
    if (p->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED) {
      pExpanded = p;
      // The submenu is anchored to the right edge of its parent entry, at the same height.
      ptExpanded = POINT{a.x + (S32)W, a.y};
    }
  }
  // Drawn after the loop so that the submenu lies over the entries of this chain. Each further
  // open level is one more recursive call.
  if (pExpanded != nullptr && pExpanded->first_child != nullptr)
    T_NAV_GROUP_bMenuDraw(pBitmap, pExpanded->first_child, &ptExpanded, TRUE);
  return TRUE;
}

void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pPopup, BITMAP* pBitmap) {
  // Uses the same cast as the key handler and tests nothing for null, so it must be called with
  // the parent part of a POPUP_MENU_WINDOW.
  auto* m = reinterpret_cast<POPUP_MENU_WINDOW*>(pPopup);
  T_NAV_GROUP_bMenuDraw(pBitmap, m->pMenu, &m->parent.ptAnchor, m->bVeticalCentered);
}
