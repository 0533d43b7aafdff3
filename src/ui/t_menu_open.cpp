// Opening and closing the menus of the menu task.
#include "ui/t_menu_open.h"

#include <cstdio>
#include <cstring>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "ui/u_gauges.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_keys.h"
#include "ui/u_keyboard.h"
#include "ui/u_texts.h"

namespace {

// Returned by reference, so whatever a caller writes through it changes the menu task's own state
// at once.
MENU_STATE& M() { return T_MENU_rState(); }

void vRegisterLayer(DRAW_FUNCTION* fn, LAYER_ID layer) {
  U_VIEW_bRegisterLayer(fn, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

// Forces the refresh of each item in the list, so a menu being opened starts from current values
// rather than from texts left over from its last showing.
void vRefreshList(MENU_LIST* pList) {
  for (MENU_ITEM* p = pList->pFirstItem; p != nullptr; p = p->pNextMenu) T_MENU_vUpdateDisplayStrings(p, TRUE);
}

// The express slot of the view with this side (or the full window), -1 for none.
S32 s32FindHotMenu(LAYER_ID view, SPLIT_WINDOW_TYPE side) {
  MENU_STATE& m = M();
  for (S32 i = 0; i < MENU_NUM_HOT_MENUS; i++) {
    const HOT_MENU& h = m.hotMenus[i];
    // A view of 0 marks an unused slot, so asking for view 0 finds nothing. The first match in
    // table order wins and a full-window slot matches either side: with a full-window menu in slot
    // 2 and one for the wanted side in slot 5, the result is 2.
    if (h.view != 0 && h.view == view && (h.type == side || h.type == SPLIT_FULL_WINDOW)) return i;
  }
  return -1;
}

// Expects a slot that the caller has checked, since it is used as an index as it stands. The
// selection resumes where the user left this menu, from the lastUsedMenuItem that the closing and
// switching paths store. Registers no keys; both callers do that beforehand.
void vOpenHotSlot(S32 slot) {
  MENU_STATE& m = M();
  m.activeHotMenu = (U8)slot;
  m.activeMenuItemIndex = m.hotMenus[slot].lastUsedMenuItem;
  T_MENU_vSetActiveMenu(EXPRESS_MENU);
  m.bMenuItemActive = TRUE;
  T_MENU_vUpdateActiveMenuList();
  vRefreshList(&m.hotMenus[slot].items);
  vRegisterLayer(T_MENU_vDrawHotMenuLayer, EXPRESS_MENU_LAYER);
}

// Marks an opened sub-menu or action list of the selected item as closed and sets its value back
// to 0. It finds the item through the current selection, so call it before the active menu or the
// item index is changed, or it would act on another item.
void vCloseSelectedList() {
  MENU_ITEM* p = T_MENU_pSelectedItem();
  if (p == nullptr) return;
  if ((p->control == M_SUB_MENU || p->control == M_SUB_MENU_HOT) && p->parameters.submenu.bIsActive) {
    p->parameters.submenu.bIsActive = FALSE;
    p->value = DB_VALUE_U32(0);
  }
  if ((p->control == M_ACTION_LIST || p->control == M_ACTION_LIST_SHRUNKEN) && p->parameters.actionList.bIsActive) {
    p->parameters.actionList.bIsActive = FALSE;
    p->value = DB_VALUE_U32(0);
  }
}

// Takes down all four layers without asking which are up, so the closing paths need not know what
// was open. QUICK_CONFIGURE_LAYER is not among them.
void vUnregisterMenuLayers() {
  U_VIEW_bUnRegisterLayer(CONFIRM_MENU_LAYER);
  U_VIEW_bUnRegisterLayer(SUB_MENU_LAYER);
  U_VIEW_bUnRegisterLayer(MAIN_MENU_LAYER);
  U_VIEW_bUnRegisterLayer(EXPRESS_MENU_LAYER);
}

// Empties the single-centred menu and puts a copy of the item in it.
void vFillSingleCentered(const MENU_ITEM* pItem, BOOLEAN bLoop) {
  MENU_STATE& m = M();
  // The old list goes before the copy is made, so pItem must not belong to the single-centred list
  // itself. The callers pass a fresh item or one found in a tab, sub-menu or express menu.
  T_MENU_vFreeList(&m.singleCenteredMenu.items);
  MENU_ITEM* pCopy = T_MENU_pCopyItem(pItem);
  T_MENU_vUpdateDisplayStrings(pCopy, TRUE);
  pCopy->bActive = TRUE;
  // The count follows the list only when the insert succeeds; after the freeing above, the copy is
  // the one item this menu offers.
  if (T_MENU_bInsertItem(&m.singleCenteredMenu.items, pCopy)) m.singleCenteredMenu.items.numMenuItems++;
  m.singleCenteredMenu.pSingleCenteredMenuName = pItem->pMenuTitle;
  m.singleCenteredMenu.bLoopSelection = bLoop;
}

// Makes the single-centred menu the active one with its first item selected. With bDisplay FALSE
// no layer is registered, yet the menu still counts as active, so T_MENU_vGetSelection can read
// its value text. Keys are not registered here.
void vOpenSingleCentered(BOOLEAN bDisplay) {
  MENU_STATE& m = M();
  m.TopSingleCenteredMenuItem = 0;
  m.TopMenuItem = 0;
  m.menuLevel = 0;
  T_MENU_vSetActiveMenu(SINGLE_CENTERED_MENU);
  m.activeMenuItemIndex = 0;
  m.bMenuItemActive = TRUE;
  T_MENU_vUpdateActiveMenuList();
  if (bDisplay) {
    vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
  } else {
    for (MENU_ITEM* p = m.singleCenteredMenu.items.pFirstItem; p != nullptr; p = p->pNextMenu)
      T_MENU_vUpdateDisplayStrings(p, TRUE);
  }
}

}  // namespace

void T_MENU_vRegisterMenuKeys(void) {
  MENU_STATE& m = M();
  // Makes repeated calls harmless: an opening path can call this without knowing whether the keys
  // are already held. Both removal functions clear the flag when they release the keys, so the
  // next opening registers them again.
  if (m.bMenuKeysRegistered) return;
  U_KEYBOARD_bRegisterKeys(M_MENU, MENU_KEYS_MASK, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_MENU);
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
  m.bMenuKeysRegistered = TRUE;
}

// Opens the main menu on its current tab, also as the fallback of T_MENU_vActivateHotMenu. It does
// not register the menu keys itself, so the caller has to have done so.
void T_MENU_vActivateMainMenu(void) {
  MENU_STATE& m = M();
  if (m.activeMenu == EXPRESS_MENU && m.activeHotMenu < MENU_NUM_HOT_MENUS) {
    // Must come before activeMenuItemIndex is zeroed below, or the express menu would forget which
    // item was last used.
    m.hotMenus[m.activeHotMenu].lastUsedMenuItem = m.activeMenuItemIndex;
    U_VIEW_bUnRegisterLayer(EXPRESS_MENU_LAYER);
  }
  m.menuLevel = 0;
  m.TopMenuItem = 0;
  T_MENU_vSetActiveMenu(MAIN_MENU);
  m.activeMenuItemIndex = 0;
  // Unlike the other menus opened here, the main menu starts with no item active.
  m.bMenuItemActive = FALSE;
  m.bActivatingMainMenu = TRUE;
  if (m.activeTab >= 0 && m.activeTab < MENU_NUM_TABS) vRefreshList(&m.mainMenuTabs[m.activeTab].items);
  vRegisterLayer(T_MENU_vDrawMainMenuLayer, MAIN_MENU_LAYER);
}

void T_MENU_vActivateHotMenu(void) {
  MENU_STATE& m = M();
  const LAYER_ID view = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE side = U_VIEW_eCurrentSplit();
  m.activeHotMenu = 0;
  m.bShowMenuList = TRUE;
  m.menuLevel = 0;
  const S32 slot = s32FindHotMenu(view, side);
  // Done ahead of the choice below because neither vOpenHotSlot nor T_MENU_vActivateMainMenu
  // registers keys.
  T_MENU_vRegisterMenuKeys();
  if (slot >= 0 && m.hotMenus[slot].items.pFirstItem != nullptr) {
    vOpenHotSlot(slot);
  } else {
    T_MENU_vActivateMainMenu();
  }
}

// Keeps an open express menu in step with the view on screen. Other menus are left alone, and so
// is the state when no menu is open.
void T_MENU_vFollowView(void) {
  MENU_STATE& m = M();
  if (m.activeMenu != EXPRESS_MENU) return;
  const S32 slot = s32FindHotMenu(U_VIEW_eCurrentView(), U_VIEW_eCurrentSplit());
  // A view without an express menu of its own closes the open one: another
  // view's items would act on what is no longer shown.
  if (slot < 0 || m.hotMenus[slot].items.pFirstItem == nullptr) {
    T_MENU_vDoRemoveMenus(FALSE);
    return;
  }
  // The index still belongs to the menu being left, so it is stored before activeHotMenu changes:
  // going from slot 1 with item 4 selected to slot 3 stores 4 in slot 1, then loads slot 3's own
  // last item.
  if (m.activeHotMenu < MENU_NUM_HOT_MENUS && (S32)m.activeHotMenu != slot)
    m.hotMenus[m.activeHotMenu].lastUsedMenuItem = m.activeMenuItemIndex;
  m.activeHotMenu = (U8)slot;
  m.activeMenuItemIndex = m.hotMenus[slot].lastUsedMenuItem;
  m.TopMenuItem = 0;
  m.bShowMenuList = TRUE;
  m.bMenuItemActive = TRUE;
  // The express layer is still registered from the opening, so only the list behind it has to be
  // exchanged.
  T_MENU_vUpdateActiveMenuList();
}

// Replaces whatever menu is open with the express menu of the given view. It leaves everything as
// it is when that view has no express menu with items, or while the quick setup or MAIN_GRP_MENU
// is active.
void T_MENU_vOpenSpecifiedHotMenu(U32 u32View) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  const S32 slot = s32FindHotMenu((LAYER_ID)u32View, U_VIEW_eCurrentSplit());
  if (slot < 0 || m.hotMenus[slot].items.pFirstItem == nullptr) return;
  if (m.activeMenu == QUICK_SETUP_MENU || m.activeMenu == MAIN_GRP_MENU) return;
  // Setting the lowest bit keeps the stamp from ever being 0, at the cost of at most one tick: 0
  // becomes 1, 1000 becomes 1001 and 1001 stays.
  m.timer = (TICKS)L_CLOCK_qwGetTimeInTicks() | 1u;
  // The open menu gives way; its keys stay registered for the new one.
  if (m.activeMenu == EXPRESS_MENU && m.activeHotMenu < MENU_NUM_HOT_MENUS)
    m.hotMenus[m.activeHotMenu].lastUsedMenuItem = m.activeMenuItemIndex;
  // Has to run while the old menu and index are still in place; vOpenHotSlot overwrites both.
  vCloseSelectedList();
  vUnregisterMenuLayers();
  m.repeatActive = FALSE;
  m.bConfirmActive = FALSE;
  for (auto& p : m.subMenuCallingItem) p = nullptr;
  m.TopMenuItem = 0;
  m.bShowMenuList = TRUE;
  m.menuLevel = 0;
  // The EXIT the exit-key timer still holds goes with it; the menu keys take EXIT.
  if (m.pExitTimer != nullptr) T_MENU_vStopExitKeyTimer();
  T_MENU_vRegisterMenuKeys();
  vOpenHotSlot(slot);
}

void T_MENU_vActivateSpecifiedHotMenu(U32 u32View) {
  L_MUTEX_Hold hold(RES_MENU);
  // Another task (the keyboard task's VIEW hold) has just sent the items of
  // that menu: the menu task opens it after taking them in.
  if (T_MENU_bLoopRunning() && L_TASK_GetID(0) != MENUTASK) {
    // There is one request slot, so a second request made before the menu task takes the first
    // replaces it. The value is stored before the signal so that the woken task finds it.
    M().u32HotMenuRequest = u32View;
    L_SEMA_Signal(SEMA_MBOX_MENU);
    return;
  }
  T_MENU_vOpenSpecifiedHotMenu(u32View);
}

// Reads and clears under one hold, so a request is handed out once and one arriving meanwhile is
// not lost. 0 means nothing is pending.
U32 T_MENU_u32TakeHotMenuRequest(void) {
  L_MUTEX_Hold hold(RES_MENU);
  const U32 u32View = M().u32HotMenuRequest;
  M().u32HotMenuRequest = 0;
  return u32View;
}

// Opens a sub-menu one level below the current menu. An empty or out-of-range sub-menu, or a full
// level stack, gives the bad-key click.
void T_MENU_vActivateSubMenu(S32 subMenuID) {
  MENU_STATE& m = M();
  if (subMenuID < 0 || subMenuID >= MENU_NUM_SUB_MENUS || m.subMenus[subMenuID].items.pFirstItem == nullptr) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    U_GAUGES_vResetReadoutSubMenuStatus();
    return;
  }
  if (m.menuLevel >= MENU_NUM_LEVELS) {  // four levels deep is the limit
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // The readout selection of the NMEA 2000 views.
  S32 s32View = 0;
  const MENU_ITEM* pCalling = T_MENU_pSelectedItem();
  if (H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr) && s32View >= NMEA2K_DATA_VIEW &&
      s32View <= NMEA2K_ONEENGINE_VIEW && pCalling != nullptr && pCalling->pMenuTitle == Select_Readouts)
    m.bReadoutMenuActivate = TRUE;
  // Sub-menus that need their owner's consent (the radar's).
  if (!T_MENU_bSubMenuMayOpen(m.subMenus[subMenuID].pSubMenuName)) return;
  vRefreshList(&m.subMenus[subMenuID].items);
  const ACTIVE_MENU calling = m.activeMenu;
  // The level data is written only after every refusal above, so a refused opening leaves it
  // untouched. The caller's row range, index and menu go in at the old level, the sub-menu at the
  // same place after the increment: from the main menu at level 0, entry 0 holds both and
  // menuLevel becomes 1.
  m.MenuItemRange[m.menuLevel].s32_BottomMenuItem = m.BottomMenuItem;
  m.MenuItemRange[m.menuLevel].s32_TopMenuItem = T_MENU_s32TopRow();
  m.MenuItemRange[m.menuLevel].s32_LastActiveMenuIndex = m.activeMenuItemIndex;
  m.callingMenu[m.menuLevel] = calling;
  m.menuLevel++;
  ACTIVE_MENU next = calling;
  switch (calling) {
    case EXPRESS_MENU:
      next = EXPRESS_SUB_MENU;
      if (m.activeHotMenu < MENU_NUM_HOT_MENUS) m.hotMenus[m.activeHotMenu].lastUsedMenuItem = m.activeMenuItemIndex;
      break;
    case MAIN_MENU:
      next = MAIN_SUB_MENU;
      break;
    case MAIN_SUB_MENU:
      next = MAIN_SUB_MENU_1;
      break;
    case MAIN_SUB_MENU_1:
      next = MAIN_SUB_MENU_2;
      break;
    case MAIN_SUB_MENU_2:
      next = MAIN_SUB_MENU_3;
      break;
    case INFO_MENU:
      next = INFO_SUB_MENU;
      break;
    // A sub-menu opened from EXPRESS_SUB_MENU or INFO_SUB_MENU keeps its caller's menu value;
    // menuLevel and activeSubMenu then tell the levels apart.
    default:
      break;
  }
  T_MENU_vSetActiveMenu(next);
  m.TopSubMenuItem = 0;
  m.activeSubMenu[m.menuLevel - 1] = subMenuID;
  // Taken before the list is updated and the index zeroed, while the index is still that of the
  // item that opened the sub-menu.
  m.subMenuCallingItem[m.menuLevel - 1] = T_MENU_pSelectedItem();
  T_MENU_vUpdateActiveMenuList();
  m.activeMenuItemIndex = 0;
  m.TopSubMenuItem = 0;
  m.bMenuItemActive = TRUE;
  // The deeper main sub-menus need no registration, as SUB_MENU_LAYER is already up from the first
  // level.
  if (next == EXPRESS_SUB_MENU || next == MAIN_SUB_MENU || next == INFO_SUB_MENU)
    vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
}

namespace {

// Opens the registered sub-menu named pName; without one the readout
// sub-menu state is reset.
void T_MENU_vFindSubMenu(LANG_TEXT pName) {
  S32 slot = T_MENU_s32FindSubMenu(pName);
  if (slot >= 0) {
    T_MENU_vActivateSubMenu(slot);
  } else {
    U_GAUGES_vResetReadoutSubMenuStatus();
  }
}

}  // namespace

void T_MENU_vActiveSubMenuByMenuName(LANG_TEXT pName) { T_MENU_vFindSubMenu(pName); }

// Closes any menu and releases its keys. With bWillPopNewMenu TRUE activeMenu keeps its old value,
// and the caller must set the new one, as T_MENU_vUpdateActivateMenu does.
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  vUnregisterMenuLayers();
  U_KEYBOARD_bUnregisterKeys(M_MENU, MENU_RELEASE_MASK);
  m.bMenuKeysRegistered = FALSE;
  T_MENU_vStartExitKeyTimer();
  // Saving the index and closing the selected list both depend on the old active menu, so they
  // come before NO_MENU is set.
  if (m.activeMenu == EXPRESS_MENU && m.activeHotMenu < MENU_NUM_HOT_MENUS)
    m.hotMenus[m.activeHotMenu].lastUsedMenuItem = m.activeMenuItemIndex;
  vCloseSelectedList();
  m.repeatActive = FALSE;
  m.bConfirmActive = FALSE;
  for (auto& p : m.subMenuCallingItem) p = nullptr;
  m.menuLevel = 0;
  if (!bWillPopNewMenu) T_MENU_vSetActiveMenu(NO_MENU);
}

void T_MENU_vRemoveMenus(void) { T_MENU_vDoRemoveMenus(FALSE); }

// Differs from T_MENU_vDoRemoveMenus in three ways: it releases a different key mask, does not
// start the exit-key timer, and always ends in NO_MENU.
void T_MENU_vDoRemoveSingleCenteredMenu(void) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  vUnregisterMenuLayers();
  U_KEYBOARD_bUnregisterKeys(M_MENU, MENU_SINGLE_RELEASE_MASK);
  m.bMenuKeysRegistered = FALSE;
  if (m.activeMenu == EXPRESS_MENU && m.activeHotMenu < MENU_NUM_HOT_MENUS)
    m.hotMenus[m.activeHotMenu].lastUsedMenuItem = m.activeMenuItemIndex;
  vCloseSelectedList();
  m.repeatActive = FALSE;
  m.bConfirmActive = FALSE;
  for (auto& p : m.subMenuCallingItem) p = nullptr;
  m.menuLevel = 0;
  T_MENU_vSetActiveMenu(NO_MENU);
}

// NO_MENU changes only the active menu; layers and keys stay as they are. For another menu the
// open one is removed first. That call takes RES_MENU again inside this hold, so the mutex must
// allow nesting by its owner.
void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu) {
  L_MUTEX_Hold hold(RES_MENU);
  if (activeMenu != NO_MENU) T_MENU_vDoRemoveMenus(TRUE);
  T_MENU_vSetActiveMenu(activeMenu);
}

// Copies the selected item's value text. pSelection must have room for MENU_VALUE_STRING_SIZE
// bytes, the terminator included. It is left unwritten when another menu is active or the title
// does not match, so the caller should preset it.
void T_MENU_vGetSelection(LANG_TEXT pMenuTitle, char* pSelection) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  if (m.activeMenu != SINGLE_CENTERED_MENU || pSelection == nullptr) return;
  MENU_ITEM* p = T_MENU_pSelectedItem();
  if (p == nullptr || p->pMenuTitle != pMenuTitle) return;
  T_MENU_vUpdateDisplayStrings(p, TRUE);
  std::snprintf(pSelection, MENU_VALUE_STRING_SIZE, "%s", p->value_string);
}

void T_MENU_vRemoveHotMenuListIfActive(LANG_TEXT pMenuTitle) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  // Acts only when the express menu is open with its list hidden, leaving just the selected item
  // to compare.
  if (m.activeMenu != EXPRESS_MENU || m.bShowMenuList) return;
  MENU_ITEM* p = T_MENU_pSelectedItem();
  if (p != nullptr && p->pMenuTitle == pMenuTitle) T_MENU_vDoRemoveMenus(FALSE);
}

void T_MENU_vActivateQuickMenu(void) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  m.menuLevel = 0;
  m.activeMenuItemIndex = 0;
  T_MENU_vSetActiveMenu(QUICK_SETUP_MENU);
  m.bShowMenuList = TRUE;
  m.bQuickConfigMenuDisplayed = TRUE;
  m.u32QuickMenuDrawnMs = 0;
  m.bMenuItemActive = TRUE;
  T_MENU_vUpdateActiveMenuList();
  vRegisterLayer(T_MENU_vDrawQuickMenuLayer, QUICK_CONFIGURE_LAYER);
  // Quick setup registers its own key set directly, so bMenuKeysRegistered is not set here.
  U_KEYBOARD_bRegisterKeys(M_MENU, MENU_QUICK_KEYS_MASK, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_MENU);
}

void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMsg) {
  MENU_STATE& m = M();
  if (m.activeMenu == INFO_MENU) return;
  S32 slot = -1;
  // InfoMenuIndex is itself a valid index, hence the inclusive test; the second bound keeps the
  // loop inside the table.
  for (S32 i = 0; i <= m.InfoMenuIndex && i < MENU_NUM_INFO_MENUS; i++) {
    if (m.infoMenus[i].pInfoMenuName != nullptr && m.infoMenus[i].pInfoMenuName == pMsg->pInfoMenuName) slot = i;
  }
  if (slot < 0) return;  // no such info menu: nothing to show
  // Index of the last row, from the number of titles sent: 3 titles give 2, none gives -1.
  m.BottomInfoMenuItem = (S32)pMsg->u8numActiveMenus - 1;
  for (MENU_ITEM* p = m.infoMenus[slot].items.pFirstItem; p != nullptr; p = p->pNextMenu) {
    // Each item starts inactive and is switched on only if its title is in the message, so nothing
    // carries over from the last showing. Without a title array all items stay inactive.
    p->bActive = FALSE;
    for (U8 i = 0; pMsg->pActiveMenus != nullptr && i < pMsg->u8numActiveMenus; i++) {
      if (pMsg->pActiveMenus[i] == p->pMenuTitle) p->bActive = TRUE;
    }
  }
  m.menuLevel = 0;
  m.activeInfoMenu = slot;
  m.TopInfoMenuItem = 0;
  T_MENU_vSetActiveMenu(INFO_MENU);
  m.bMenuItemActive = TRUE;
  m.activeMenuItemIndex = 0;
  T_MENU_vUpdateActiveMenuList();
  T_MENU_vRegisterMenuKeys();
  vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMsg) {
  MENU_STATE& m = M();
  if (m.activeMenu == FLOATING_MENU) return;
  L_MUTEX_Hold hold(RES_MENU);
  for (S32 i = 0; i < MENU_NUM_FLOATING_MENUS; i++) {
    FLOATING_MENU_TYPE& f = m.floatingMenus[i];
    if (f.pFloatingMenuName == nullptr || f.pFloatingMenuName != pMsg->pFloatingMenuName) continue;
    // A floating menu that is known but empty is not opened; the current menu stays, and only the
    // view update below is signalled.
    if (f.items.pFirstItem == nullptr) break;
    m.activeFloatingMenu = i;
    m.TopFloatingMenuItem = 0;
    m.TopMenuItem = 0;
    m.menuLevel = 0;
    T_MENU_vSetActiveMenu(FLOATING_MENU);
    m.activeMenuItemIndex = 0;
    m.bMenuItemActive = TRUE;
    T_MENU_vUpdateActiveMenuList();
    T_MENU_vRegisterMenuKeys();
    vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
    break;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vRegisterSingleCenteredItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMsg) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(&pMsg->descriptor, pMsg->pMenuIcon);
  if (pItem == nullptr) return;
  vFillSingleCentered(pItem, pMsg->bLoopSelection);
  // The list holds its own copy, so this item served only as a template and is released here.
  H_MEMORY_vFree(pItem);
  vOpenSingleCentered(pMsg->bDisplayMenu);
}

// Looks up an existing item and shows a copy of it alone. With a menu location it searches the
// tabs of that title, then the sub-menu of that name; without one, the express menus of the given
// view. The first hit is used. If nothing is found, or a single-centred menu is already active,
// only the view update is signalled.
void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMsg) {
  MENU_STATE& m = M();
  if (m.activeMenu != SINGLE_CENTERED_MENU) {
    L_MUTEX_Hold hold(RES_MENU);
    const MENU_ITEM* pFound = nullptr;
    if (pMsg->pMenuLocation != nullptr) {
      for (S32 i = 0; i < MENU_NUM_TABS && pFound == nullptr; i++) {
        const MENU_TAB& t = m.mainMenuTabs[i];
        if (t.pTabTitle == pMsg->pMenuLocation && t.items.pFirstItem != nullptr)
          pFound = T_MENU_pFindItem(&t.items, pMsg->pSingleCenteredMenuName);
      }
      S32 slot = T_MENU_s32FindSubMenu(pMsg->pMenuLocation);
      if (pFound == nullptr && slot >= 0)
        pFound = T_MENU_pFindItem(&m.subMenus[slot].items, pMsg->pSingleCenteredMenuName);
    } else {
      for (const HOT_MENU& h : m.hotMenus) {
        if (pFound != nullptr) break;
        if (h.view != 0 && h.view == pMsg->eCurrentView && h.items.pFirstItem != nullptr)
          pFound = T_MENU_pFindItem(&h.items, pMsg->pSingleCenteredMenuName);
      }
    }
    if (pFound != nullptr) {
      vFillSingleCentered(pFound, pMsg->bLoopSelection);
      vOpenSingleCentered(pMsg->bDisplayMenu);
    }
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
