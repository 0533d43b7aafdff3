// The menu task's item store: lists in priority order, the building of items
// from registrations, the handling of the registration messages and the
// list of items that the open menu shows.
#include "ui/t_menu_store.h"

#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_menu_keys.h"

// Keeps the contents of the menus as singly linked lists of heap items inside one shared
// MENU_STATE, and derives from them the flat list of rows that the open menu shows. A registration
// message is routed to its tab, sub-menu, info, quick, express or floating list, where an item is
// built from its descriptor and inserted by priority; a container must exist before items can name
// it. Items are owned by the list they are linked into and are released with it. Adding or
// removing rows can leave activeMenuList out of date, even pointing at freed items, so
// T_MENU_vUpdateActiveMenuList has to run before the shown rows are used again. That rebuild also
// keeps the selection and the scroll window on the same item where it can.
MENU_STATE& T_MENU_rState(void) {
  static MENU_STATE s_state;
  return s_state;
}

// ---- Lists ------------------------------------------------------------------

void T_MENU_vFreeList(MENU_LIST* pList) {
  MENU_ITEM* p = pList->pFirstItem;
  while (p != nullptr) {
    // The link is read before the item is freed, because it lives inside the item.
    MENU_ITEM* pNext = p->pNextMenu;
    H_MEMORY_vFree(p);
    p = pNext;
  }
  // Both ends and the count are cleared together, so the emptied list can be filled again at once.
  pList->pFirstItem = nullptr;
  pList->pLastItem = nullptr;
  pList->numMenuItems = 0;
}

// Frees the items of each list first and clears the state last: the memset wipes the list heads,
// and items still linked by then could no longer be reached. Afterwards the state is all zero,
// which the rest of the code reads as free slots, no names and no rows.
void T_MENU_vResetStore(void) {
  MENU_STATE& m = T_MENU_rState();
  for (auto& t : m.mainMenuTabs) T_MENU_vFreeList(&t.items);
  for (auto& h : m.hotMenus) T_MENU_vFreeList(&h.items);
  for (auto& s : m.subMenus) T_MENU_vFreeList(&s.items);
  for (auto& i : m.infoMenus) T_MENU_vFreeList(&i.items);
  for (auto& f : m.floatingMenus) T_MENU_vFreeList(&f.items);
  T_MENU_vFreeList(&m.singleCenteredMenu.items);
  T_MENU_vFreeList(&m.quickMenu);
  T_MENU_vFreeList(&m.savedHotMenuItems);
  std::memset(&m, 0, sizeof m);
}

// Titles are compared with == on the LANG_TEXT value, so two separate texts that merely read alike
// count as different items. Within one list the title is the key: T_MENU_bInsertItem never links a
// second item with a title that is already there.
MENU_ITEM* T_MENU_pFindItem(const MENU_LIST* pList, LANG_TEXT pTitle) {
  for (MENU_ITEM* p = pList->pFirstItem; p != nullptr; p = p->pNextMenu) {
    if (p->pMenuTitle == pTitle) return p;
  }
  return nullptr;
}

// A shallow copy: pointers held in the item, such as the icon, limits and choice arrays, are
// shared with the original. The caller owns the copy. The link is cleared so that the copy doesn't
// lead into the list of the original.
MENU_ITEM* T_MENU_pCopyItem(const MENU_ITEM* pItem) {
  auto* pCopy = static_cast<MENU_ITEM*>(H_MEMORY_pvMalloc(sizeof(MENU_ITEM)));
  std::memcpy(pCopy, pItem, sizeof(MENU_ITEM));
  pCopy->pNextMenu = nullptr;
  return pCopy;
}

// Takes over pItem in either case. TRUE means it was linked and the caller has to raise
// numMenuItems; FALSE means its contents went into an existing item and pItem itself was freed, so
// the caller must not touch it again. Prioritised items stand in rising order in front of the
// unprioritised ones, which keep their order of arrival.
BOOLEAN T_MENU_bInsertItem(MENU_LIST* pList, MENU_ITEM* pItem) {
  // Same title: the new contents replace the old item where it stands.
  MENU_ITEM* pOld = T_MENU_pFindItem(pList, pItem->pMenuTitle);
  if (pOld != nullptr) {
    // The old item keeps its address and its link, so activeMenuList and subMenuCallingItem
    // entries that point at it stay valid. It also keeps its place when the new contents bring
    // another priority.
    MENU_ITEM* pKeepNext = pOld->pNextMenu;
    std::memcpy(pOld, pItem, sizeof(MENU_ITEM));
    pOld->pNextMenu = pKeepNext;
    H_MEMORY_vFree(pItem);
    T_MENU_vUpdateDisplayStrings(pOld, FALSE);
    return FALSE;
  }
  pItem->pNextMenu = nullptr;
  MENU_ITEM* pHead = pList->pFirstItem;
  if (pHead == nullptr) {
    pList->pFirstItem = pItem;
    pList->pLastItem = pItem;
    return TRUE;
  }
  const S32 prio = pItem->priority;
  if (prio != NO_PRIORITY) {
    // The new item becomes the head only when its number is strictly lower or the head has no
    // priority; with an equal number it goes somewhere behind the head. pLastItem needs no change,
    // as the old head still has the same tail behind it.
    if (pHead->priority == NO_PRIORITY || prio < (S32)pHead->priority) {
      pItem->pNextMenu = pHead;
      pList->pFirstItem = pItem;
      return TRUE;
    }
    // In front of the first following item that is unprioritised or not lower.
    for (MENU_ITEM* pPrev = pHead; pPrev->pNextMenu != nullptr; pPrev = pPrev->pNextMenu) {
      MENU_ITEM* pNext = pPrev->pNextMenu;
      // With priorities 10, 20, 30 a new 20 stops at the old 20 and gives 10, new 20, old 20, 30.
      // With 10 followed by an unprioritised item, a new 40 lands between the two. If no such item
      // follows, the new one goes to the tail.
      if (pNext->priority == NO_PRIORITY || (S32)pNext->priority >= prio) {
        pItem->pNextMenu = pNext;
        pPrev->pNextMenu = pItem;
        return TRUE;
      }
    }
  }
  // At the tail.
  if (pList->pLastItem == nullptr) {
    // The tail is found by walking the list when pLastItem is not set; the list has at least its
    // head here, so the walk ends on a real item.
    MENU_ITEM* p = pHead;
    while (p->pNextMenu != nullptr) p = p->pNextMenu;
    pList->pLastItem = p;
  }
  pList->pLastItem->pNextMenu = pItem;
  pList->pLastItem = pItem;
  return TRUE;
}

// Unlinks and frees the item with this title. numMenuItems is left to the caller, and
// activeMenuList may still hold the freed address, so a rebuild has to follow; vDeleteCounted does
// both.
BOOLEAN T_MENU_bDeleteItem(MENU_LIST* pList, LANG_TEXT pTitle) {
  MENU_ITEM* pPrev = nullptr;
  for (MENU_ITEM* p = pList->pFirstItem; p != nullptr; pPrev = p, p = p->pNextMenu) {
    if (p->pMenuTitle != pTitle) continue;
    if (pPrev == nullptr) {
      pList->pFirstItem = p->pNextMenu;
    } else {
      pPrev->pNextMenu = p->pNextMenu;
    }
    // Deleting the only item makes pLastItem null along with pFirstItem, since there is no
    // previous item.
    if (pList->pLastItem == p) pList->pLastItem = pPrev;
    // A sub-menu level that this item opened must not keep pointing at it.
    MENU_STATE& m = T_MENU_rState();
    // The row the person chose, not one the menu fell back to meanwhile.
    if (m.activeMenu == EXPRESS_MENU && m.pExpressReturnRow == nullptr && T_MENU_pSelectedItem() == p)
      m.pExpressReturnRow = p->pMenuTitle;
    // The rebuild would otherwise take the freed address from subMenuCallingItem as the item to
    // select, and a later allocation could reuse that address for a different item.
    for (auto& pCalling : m.subMenuCallingItem) {
      if (pCalling == p) pCalling = nullptr;
    }
    H_MEMORY_vFree(p);
    return TRUE;
  }
  return FALSE;
}

// ---- Sub-menu slots ---------------------------------------------------------

S32 T_MENU_s32FindSubMenu(LANG_TEXT pName) {
  MENU_STATE& m = T_MENU_rState();
  for (S32 i = 0; i <= m.SubMenuIndex && i < MENU_NUM_SUB_MENUS; i++) {
    if (m.subMenus[i].menuRegistered && m.subMenus[i].pSubMenuName == pName) return i;
  }
  return -1;
}

// Returns the slot of a known name or takes the first free one, and -1 when the table is full.
// Slots are filled from the bottom and are given back only by the full reset, so no known name can
// lie beyond the first free slot and one pass is enough.
S32 T_MENU_s32RegisterSubMenu(LANG_TEXT pName, const ICON* pIcon, BOOLEAN bReplaceIcon) {
  MENU_STATE& m = T_MENU_rState();
  for (S32 i = 0; i < MENU_NUM_SUB_MENUS; i++) {
    SUB_MENU& s = m.subMenus[i];
    if (!s.menuRegistered) {
      s.menuRegistered = TRUE;
      s.pSubMenuName = pName;
      s.pHelperIcon = pIcon;
      s.items = MENU_LIST{};
      s.lastUsedMenuItem = 0;
      if (i > m.SubMenuIndex) m.SubMenuIndex = i;
      return i;
    }
    if (s.pSubMenuName == pName) {
      // A known sub-menu keeps its items and last used row. Its icon changes only when the caller
      // asks for it and brings one; a null icon never removes the present one.
      if (bReplaceIcon && pIcon != nullptr && pIcon != s.pHelperIcon) s.pHelperIcon = pIcon;
      return i;
    }
  }
  return -1;
}

S32 T_MENU_s32SubMenuOfChoice(const MENU_ITEM* pItem, U32 u32Choice) {
  if (pItem == nullptr) return -1;
  if (pItem->control != M_SUB_MENU && pItem->control != M_SUB_MENU_HOT) return -1;
  // The choice is checked against the item's own number of choices and against the size of
  // aSubMenuSlot, so the index below stays inside the array whatever number the item holds.
  if (u32Choice >= pItem->parameters.submenu.numberChoices || u32Choice >= (U32)MENU_MAX_SUB_MENU_CHOICES) return -1;
  return pItem->aSubMenuSlot[u32Choice];
}

// ---- Items ------------------------------------------------------------------

// Reads the bound item's value and, when it is valid, its kind and format.
static void vFetchBoundValue(MENU_ITEM* pItem, FOURCHARID id) {
  DB_DATA_TYPE v{};
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES attr{};
  // When the fetch fails or the value is not valid, the item keeps the zeros it was created with
  // and is still registered.
  if (H_DATABASE_bFetch(id, &v, &bValid, &attr) && bValid) {
    pItem->value = v;
    pItem->DataType = attr.DataType;
    pItem->dataFormat = H_DATABASE_DataType(attr.DataType);
  }
}

// Builds an unlinked item that the caller owns. Only the parameters of the descriptor's control
// kind are copied; the others stay zero. The result is null when a sub-menu item has too many
// choices, has choices without names, or finds no slot left, so callers have to check it.
MENU_ITEM* T_MENU_pMenuItemInitEntry(const MENU_DESCRIPTOR* pDescriptor, const ICON* pMenuIcon) {
  auto* pItem = static_cast<MENU_ITEM*>(H_MEMORY_pvMalloc(sizeof(MENU_ITEM)));
  std::memset(pItem, 0, sizeof(MENU_ITEM));
  pItem->pMenuTitle = pDescriptor->pMenuName;
  pItem->activeLevel = pDescriptor->menuUserLevel;
  pItem->control = pDescriptor->control;
  pItem->priority = pDescriptor->menuPriority;
  pItem->pMenuIcon = pMenuIcon;
  // The memset left zeros, and 0 is a valid slot, so unused choices are marked with -1.
  for (auto& slot : pItem->aSubMenuSlot) slot = -1;

  const CONTROL_PARAMETERS& in = pDescriptor->parameters;
  CONTROL_PARAMETERS& out = pItem->parameters;
  switch (pDescriptor->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
      out.slider.FourCharId = in.slider.FourCharId;
      vFetchBoundValue(pItem, in.slider.FourCharId);
      out.slider.pLimits = in.slider.pLimits;
      out.slider.valueStrSuffix = in.slider.valueStrSuffix;
      out.slider.pCtrlTextLeft = in.slider.pCtrlTextLeft;
      out.slider.pCtrlTextRight = in.slider.pCtrlTextRight;
      // pLevels is copied for the variable-step slider alone; for the other two kinds it stays
      // null.
      if (pDescriptor->control == M_SLIDER_VARIABLE_STEP) out.slider.pLevels = in.slider.pLevels;
      break;
    case M_PROGRESS_BAR:
      out.progress.FourCharId = in.progress.FourCharId;
      vFetchBoundValue(pItem, in.progress.FourCharId);
      out.progress.pLimits = in.progress.pLimits;
      out.progress.valueStrSuffix = in.progress.valueStrSuffix;
      out.progress.pCtrlTextLeft = in.progress.pCtrlTextLeft;
      out.progress.pCtrlTextRight = in.progress.pCtrlTextRight;
      break;
    case M_NUMERIC_ENTRY:
      out.numEntry.FourCharId = in.numEntry.FourCharId;
      vFetchBoundValue(pItem, in.numEntry.FourCharId);
      out.numEntry.pLimits = in.numEntry.pLimits;
      out.numEntry.valueStrSuffix = in.numEntry.valueStrSuffix;
      out.numEntry.pCtrlTextLeft = in.numEntry.pCtrlTextLeft;
      out.numEntry.pCtrlTextRight = in.numEntry.pCtrlTextRight;
      break;
    case M_SELECTION_BOX:
      out.selector.FourCharId = in.selector.FourCharId;
      out.selector.pSelectionList = in.selector.pSelectionList;
      out.selector.pSelectionIcons = in.selector.pSelectionIcons;
      out.selector.pSelectionValueArray = in.selector.pSelectionValueArray;
      out.selector.numberSelections = in.selector.numberSelections;
      // The choice of the bound value, as the first drawing would show it.
      T_MENU_vUpdateDisplayStrings(pItem, TRUE);
      break;
    case M_ACTION:
    case M_ACTION_HOT:
      out.action.pt2Function = in.action.pt2Function;
      out.action.confirm = in.action.confirm;
      break;
    case M_ACTION_EXT:
      out.actionExt.pt2Function = in.actionExt.pt2Function;
      out.actionExt.confirm = in.actionExt.confirm;
      out.actionExt.bDispIconAlways = in.actionExt.bDispIconAlways;
      out.actionExt.bDispIconOnly = in.actionExt.bDispIconOnly;
      break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT: {
      const M_SUB_MENU_PARAMETERS& s = in.submenu;
      out.submenu.pSubMenuChoices = s.pSubMenuChoices;
      out.submenu.pSubMenuNames = s.pSubMenuNames;
      out.submenu.pSubMenuIcons = s.pSubMenuIcons;
      out.submenu.numberChoices = s.numberChoices;
      out.submenu.pt2Function = s.pt2Function;
      out.submenu.bIsActive = FALSE;
      pItem->value = DB_VALUE_U32(0);
      // Every choice keeps the slot it opens: slots of names registered
      // earlier are reused, so the slots of one item need not be consecutive.
      if (s.numberChoices > (U32)MENU_MAX_SUB_MENU_CHOICES || (s.numberChoices > 0 && s.pSubMenuNames == nullptr)) {
        // The item is not linked into a list yet, so it has to be freed here.
        H_MEMORY_vFree(pItem);
        return nullptr;
      }
      for (U32 i = 0; i < s.numberChoices; i++) {
        const ICON* pIcon = s.pSubMenuIcons != nullptr ? s.pSubMenuIcons[i] : nullptr;
        // The icon of a known sub-menu is replaced only when this item brings an icon array, and
        // then only by an entry that is not null.
        S32 slot = T_MENU_s32RegisterSubMenu(s.pSubMenuNames[i], pIcon, s.pSubMenuIcons != nullptr);
        // Slots taken for earlier choices of this item stay registered although the item is
        // dropped; a later registration of the same names finds them again.
        if (slot < 0) {
          H_MEMORY_vFree(pItem);
          return nullptr;
        }
        pItem->aSubMenuSlot[i] = (S8)slot;
      }
      // The item starts on its first choice, in step with the value 0 set above. An item without
      // choices gets -1, which is no slot.
      out.submenu.subMenuID = s.numberChoices > 0 ? pItem->aSubMenuSlot[0] : -1;
      break;
    }
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      out.actionList.pActionListChoices = in.actionList.pActionListChoices;
      out.actionList.numberChoices = in.actionList.numberChoices;
      out.actionList.pt2Function = in.actionList.pt2Function;
      out.actionList.FourCharId = in.actionList.FourCharId;
      out.actionList.bConfirm = in.actionList.bConfirm;
      out.actionList.bIsActive = FALSE;
      // Unlike the sliders, an action list does not read its bound value here; it starts at 0 even
      // when a FourCharId is given.
      pItem->value = DB_VALUE_U32(0);
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX:
      out.checkList.context = in.checkList.context;
      out.checkList.getCheck = in.checkList.getCheck;
      out.checkList.setCheck = in.checkList.setCheck;
      break;
    case M_ANGLE_ADJUST:
      out.angleadjust.FourCharId = in.angleadjust.FourCharId;
      vFetchBoundValue(pItem, in.angleadjust.FourCharId);
      out.angleadjust.minValue = in.angleadjust.minValue;
      out.angleadjust.maxValue = in.angleadjust.maxValue;
      out.angleadjust.stepValue = in.angleadjust.stepValue;
      out.angleadjust.bWrapOver = in.angleadjust.bWrapOver;
      out.angleadjust.pChkItemName = in.angleadjust.pChkItemName;
      out.angleadjust.pChkIcon = in.angleadjust.pChkIcon;
      out.angleadjust.fnCbOnInfo = in.angleadjust.fnCbOnInfo;
      break;
    default:  // selection buttons, text entry: the common fields only
      break;
  }
  return pItem;
}

// ---- Registration ----------------------------------------------------------

void T_MENU_vRegisterTab(const MSG_ADD_MENU_TAB* pMsg) {
  // The tab's priority is its index in the table, so a second tab with the same priority replaces
  // the title, icon and level of the first. The item list of the entry is left as it is.
  MENU_STATE& m = T_MENU_rState();
  // The tab table has one entry per TAB_PRIORITY; any other index is dropped.
  if ((S32)pMsg->priority < 0 || (S32)pMsg->priority >= MENU_NUM_TABS) return;
  MENU_TAB& t = m.mainMenuTabs[pMsg->priority];
  t.pTabTitle = pMsg->pTabName;
  t.pTabIcon = pMsg->pTabIcon;
  t.activeLevel = pMsg->menuUserLevel;
  t.bTabActive = TRUE;
  // Raised before any item can arrive for this tab, because pFindTab searches only up to
  // lastTabIndex.
  if ((S32)pMsg->priority > m.lastTabIndex) m.lastTabIndex = pMsg->priority;
  // The open tab was removed earlier and now comes back. If the fallback tab is still open, the
  // menu returns to the old one; if another tab was chosen meanwhile, the choice stands and the
  // remembered row is dropped.
  if (m.pReturnTab != nullptr && m.pReturnTab == pMsg->pTabName) {
    if (m.activeTab == m.returnFromTab) {
      // The fallback tab's row is not kept: the comeback finds its own row.
      m.activeTab = pMsg->priority;
      // The rebuild restores the remembered row only while activeTab equals returnFromTab. With
      // tab 2 removed and tab 0 as fallback both were 0; now both become 2, so the row is looked
      // for in tab 2.
      m.returnFromTab = pMsg->priority;
      m.activeMenuItemIndex = 0;
      m.TopMenuItem = 0;
    } else {
      m.pReturnRow = nullptr;
    }
    // Cleared before the rebuild at the end, which restores the row only once no tab is awaited
    // any more.
    m.pReturnTab = nullptr;
  }
  T_MENU_vUpdateActiveMenuList();
}

static MENU_TAB* pFindTab(LANG_TEXT pTitle) {
  MENU_STATE& m = T_MENU_rState();
  // Entries of removed or never registered tabs have a null title, so a null name would match one
  // of them.
  if (pTitle == nullptr) return nullptr;
  for (S32 i = 0; i <= m.lastTabIndex && i < MENU_NUM_TABS; i++) {
    if (m.mainMenuTabs[i].pTabTitle == pTitle) return &m.mainMenuTabs[i];
  }
  return nullptr;
}

static INFO_MENU_TYPE* pFindInfoMenu(LANG_TEXT pName) {
  MENU_STATE& m = T_MENU_rState();
  // Unused entries have a null name, which a null request would match.
  if (pName == nullptr) return nullptr;
  for (S32 i = 0; i <= m.InfoMenuIndex && i < MENU_NUM_INFO_MENUS; i++) {
    if (m.infoMenus[i].pInfoMenuName == pName) return &m.infoMenus[i];
  }
  return nullptr;
}

// Builds the item and inserts it, counting it when it was added.
static void vAddToList(MENU_LIST* pList, const MSG_ADD_MENU_ITEM* pMsg, BOOLEAN bActive) {
  MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(&pMsg->descriptor, pMsg->pMenuIcon);
  if (pItem == nullptr) return;
  // Set before the insertion, since T_MENU_bInsertItem may free pItem. Info, floating and single
  // centered menus show only items with bActive set.
  pItem->bActive = bActive;
  // A replacement leaves the length of the list unchanged, so the count rises only for a newly
  // linked item.
  if (T_MENU_bInsertItem(pList, pItem)) pList->numMenuItems++;
}

// An entry stands for one pair of view and split type, and view 0 marks a free one. Entries fill
// from the bottom, so a known pair is met before the first free entry. With a full table nothing
// is registered.
void T_MENU_vRegisterHotMenu(LAYER_ID view, SPLIT_WINDOW_TYPE type) {
  MENU_STATE& m = T_MENU_rState();
  for (auto& h : m.hotMenus) {
    if (h.view == view && h.type == type) return;
    if (h.view != 0) continue;
    h.view = view;
    h.type = type;
    h.lastUsedMenuItem = 0;
    h.items = MENU_LIST{};
    // The items meant for every express menu. They are counted like any
    // other item, so that the count always matches the list.
    for (const MENU_ITEM* p = m.savedHotMenuItems.pFirstItem; p != nullptr; p = p->pNextMenu) {
      // Each express menu gets copies, because an item carries its own link and can stand in only
      // one list.
      if (T_MENU_bInsertItem(&h.items, T_MENU_pCopyItem(p))) h.items.numMenuItems++;
    }
    return;
  }
}

static void vRegisterExpressItem(const MSG_ADD_MENU_ITEM* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  const LAYER_ID view = pMsg->view;
  if (view != USED_BY_ALL) {
    BOOLEAN bExists = FALSE;
    for (const auto& h : m.hotMenus) bExists = bExists || h.view == view;
    // A view without any express menu gets one on its first item, already filled with the items
    // meant for all of them.
    if (!bExists) T_MENU_vRegisterHotMenu(view, pMsg->splitType);
  }
  for (auto& h : m.hotMenus) {
    const BOOLEAN bTarget = (view == USED_BY_ALL) ? (h.view != 0) : (h.view == view);
    if (!bTarget) continue;
    // One item is built per target menu, as each list owns and links its own. A null result skips
    // just this menu.
    MENU_ITEM* pItem = T_MENU_pMenuItemInitEntry(&pMsg->descriptor, pMsg->pMenuIcon);
    if (pItem == nullptr) continue;
    if (view == USED_BY_ALL) {
      // This runs once per express menu but counts once: the first pass adds the saved item, later
      // passes replace it under the same title. With three express menus the saved count rises by
      // 1 and so does the count of each menu. The copy has to be made before pItem is handed to
      // the insertion below, which may free it.
      if (T_MENU_bInsertItem(&m.savedHotMenuItems, T_MENU_pCopyItem(pItem))) m.savedHotMenuItems.numMenuItems++;
    } else if (h.type != pMsg->splitType) {
      // The view matches but the split type does not; the item is in no list yet and has to be
      // freed here.
      H_MEMORY_vFree(pItem);
      continue;
    }
    if (T_MENU_bInsertItem(&h.items, pItem)) h.items.numMenuItems++;
    T_MENU_vUpdateActiveMenuList();
  }
}

// The first name that is set decides the target, in the order tab, sub-menu, info menu; without a
// name the split type chooses between the quick and the express menus. An item for a tab, sub-menu
// or info menu that is not registered is dropped without notice, so the container has to be
// registered first.
void T_MENU_vRegisterItem(const MSG_ADD_MENU_ITEM* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  if (pMsg->pTabName != nullptr) {
    MENU_TAB* pTab = pFindTab(pMsg->pTabName);
    if (pTab == nullptr) return;
    vAddToList(&pTab->items, pMsg, FALSE);
    T_MENU_vUpdateActiveMenuList();
  } else if (pMsg->pSubMenuName != nullptr) {
    S32 slot = T_MENU_s32FindSubMenu(pMsg->pSubMenuName);
    if (slot < 0) return;
    vAddToList(&m.subMenus[slot].items, pMsg, FALSE);
    T_MENU_vUpdateActiveMenuList();
  } else if (pMsg->pInfoMenuName != nullptr) {
    INFO_MENU_TYPE* pInfo = pFindInfoMenu(pMsg->pInfoMenuName);
    if (pInfo == nullptr) return;
    vAddToList(&pInfo->items, pMsg, FALSE);
    T_MENU_vUpdateActiveMenuList();
  } else if (pMsg->splitType == SPLIT_QUICK_WINDOW) {
    vAddToList(&m.quickMenu, pMsg, FALSE);
  } else {
    vRegisterExpressItem(pMsg);
  }
}

// A name that is already known is left untouched, with its icon and items. It may have been
// registered by an item that offers it as a choice.
void T_MENU_vRegisterSubMenuMsg(const MSG_ADD_SUB_MENU* pMsg) {
  if (T_MENU_s32FindSubMenu(pMsg->pSubMenuName) >= 0) return;
  T_MENU_s32RegisterSubMenu(pMsg->pSubMenuName, pMsg->pMenuIcon, FALSE);
}

void T_MENU_vRegisterInfoMenu(const MSG_ADD_INFO_MENU* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  for (S32 i = 0; i < MENU_NUM_INFO_MENUS; i++) {
    INFO_MENU_TYPE& info = m.infoMenus[i];
    // Takes the entry of this name or the first one without a name; with a full table the
    // registration has no effect.
    if (info.pInfoMenuName == nullptr || info.pInfoMenuName == pMsg->pInfoMenuName) {
      info.pInfoMenuName = pMsg->pInfoMenuName;
      if (i > m.InfoMenuIndex) m.InfoMenuIndex = i;
      return;
    }
  }
}

// Returns the slot to its free state: the null name is what the search for a free slot looks for,
// and the items are freed with it.
static void vClearFloating(FLOATING_MENU_TYPE& f) {
  T_MENU_vFreeList(&f.items);
  f.pFloatingMenuName = nullptr;
  f.GoToKeyHandler = nullptr;
  f.ExitKeyHandler = nullptr;
  f.bDisplayAltName = FALSE;
  f.aStrAltName[0] = 0;
}

void T_MENU_vRegisterFloatingMenu(const MSG_ADD_FLOATING_MENU* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  // Registering clears a slot and may give up one in use; while a floating menu is open that could
  // free the very items on the screen.
  if (m.activeMenu == FLOATING_MENU) return;
  L_MUTEX_Hold hold(RES_MENU);
  // The slot of this name (cleared), else the first free one, else slot 3.
  S32 slot = -1;
  for (S32 i = 0; i < MENU_NUM_FLOATING_MENUS && slot < 0; i++) {
    if (m.floatingMenus[i].pFloatingMenuName == pMsg->pFloatingMenuName) slot = i;
  }
  for (S32 i = 0; i < MENU_NUM_FLOATING_MENUS && slot < 0; i++) {
    if (m.floatingMenus[i].pFloatingMenuName == nullptr) slot = i;
  }
  if (slot < 0) slot = MENU_NUM_FLOATING_MENUS - 1;
  FLOATING_MENU_TYPE& f = m.floatingMenus[slot];
  // Frees the items of the earlier menu in this slot, so a menu registered again under its name
  // starts empty and needs its items again.
  vClearFloating(f);
  f.pFloatingMenuName = pMsg->pFloatingMenuName;
  f.GoToKeyHandler = pMsg->GoToKeyHandler;
  f.ExitKeyHandler = pMsg->ExitKeyHandler;
  f.bDisplayAltName = pMsg->bDisplayAltName;
  if (pMsg->bDisplayAltName) {
    std::memcpy(f.aStrAltName, pMsg->aStrAltName, MENU_ALT_NAME_SIZE);
    // The copy takes the full buffer size, so the last place is overwritten with a terminator in
    // case the name fills it.
    f.aStrAltName[MENU_ALT_NAME_SIZE - 1] = 0;
  }
}

void T_MENU_vUnregisterFloatingMenu(const MSG_REMOVE_FLOATING_MENU* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  if (m.activeMenu != FLOATING_MENU) return;
  L_MUTEX_Hold hold(RES_MENU);
  for (S32 i = 0; i < MENU_NUM_FLOATING_MENUS; i++) {
    if (m.floatingMenus[i].pFloatingMenuName != pMsg->pFloatingMenuName) continue;
    // The open floating menu's items are on the screen: they stay.
    if (i == m.activeFloatingMenu) return;
    vClearFloating(m.floatingMenus[i]);
    return;
  }
}

void T_MENU_vRegisterFloatingMenuItem(const MSG_ADD_MENU_ITEM* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  if (m.activeMenu == FLOATING_MENU) return;
  L_MUTEX_Hold hold(RES_MENU);
  for (auto& f : m.floatingMenus) {
    // For floating menu items the menu's name travels in pTabName. They are added as active, since
    // the floating menu shows active items only.
    if (f.pFloatingMenuName != nullptr && f.pFloatingMenuName == pMsg->pTabName) {
      vAddToList(&f.items, pMsg, TRUE);
      return;
    }
  }
}

void T_MENU_vUnregisterSingleCenteredMenu(const MSG_REMOVE_SINGLE_CENTERED_MENU* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  if (m.activeMenu != SINGLE_CENTERED_MENU) return;
  if (pMsg->pSingleCenteredMenuName != m.singleCenteredMenu.pSingleCenteredMenuName) return;
  L_MUTEX_Hold hold(RES_MENU);
  if (m.activeMenuItemIndex == 0) return;
  // activeMenuList still points at the freed items until the rebuild below; that rebuild compares
  // the old selection by address and doesn't read it.
  T_MENU_vFreeList(&m.singleCenteredMenu.items);
  m.singleCenteredMenu.pSingleCenteredMenuName = nullptr;
  // The menu stays open, now without rows.
  T_MENU_vUpdateActiveMenuList();
}

void T_MENU_vUnregisterTab(const MSG_REMOVE_TAB* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  MENU_TAB* pTab = pFindTab(pMsg->pTabName);
  if (pTab == nullptr) return;
  // Kept in a local because the entry's title is cleared next, while the comeback needs it. The
  // entry's items are not freed, so a tab registered again at the same priority still has them.
  const LANG_TEXT pTitle = pTab->pTabTitle;
  pTab->pTabTitle = nullptr;
  pTab->bTabActive = FALSE;
  if (pTab == &m.mainMenuTabs[m.activeTab]) {
    m.pReturnTab = pTitle;
    m.pReturnRow = nullptr;
    // A row is remembered only while the main menu is open with a row in use; otherwise the tab
    // comes back without a chosen row.
    if (m.activeMenu == MAIN_MENU && m.bMenuItemActive && T_MENU_pSelectedItem() != nullptr)
      m.pReturnRow = T_MENU_pSelectedItem()->pMenuTitle;
    // The first active tab becomes the fallback; with none left the index is 0, which keeps it
    // inside the table.
    m.activeTab = 0;
    for (S32 i = 0; i <= m.lastTabIndex && i < MENU_NUM_TABS; i++) {
      if (m.mainMenuTabs[i].bTabActive) {
        m.activeTab = i;
        break;
      }
    }
    // Lets T_MENU_vRegisterTab tell whether the fallback tab is still the open one. With tab 1 of
    // 0 to 2 removed, both indexes become 0; if tab 2 is then opened, they differ and the comeback
    // is given up.
    m.returnFromTab = m.activeTab;
  }
  T_MENU_vUpdateActiveMenuList();
}

// Keeps the count in step with the list and rebuilds the shown rows right after the item was
// freed, before anything can read its old address from activeMenuList. A title that is not in the
// list changes nothing.
static void vDeleteCounted(MENU_LIST* pList, LANG_TEXT pTitle) {
  if (T_MENU_bDeleteItem(pList, pTitle)) {
    pList->numMenuItems--;
    T_MENU_vUpdateActiveMenuList();
  }
}

void T_MENU_vUnregisterItem(const MSG_REMOVE_MENU* pMsg) {
  MENU_STATE& m = T_MENU_rState();
  if (pMsg->pTabName != nullptr) {
    MENU_TAB* pTab = pFindTab(pMsg->pTabName);
    if (pTab != nullptr) vDeleteCounted(&pTab->items, pMsg->pMenuName);
    return;
  }
  if (pMsg->pSubMenuName != nullptr) {
    S32 slot = T_MENU_s32FindSubMenu(pMsg->pSubMenuName);
    if (slot >= 0) vDeleteCounted(&m.subMenus[slot].items, pMsg->pMenuName);
    return;
  }
  for (auto& h : m.hotMenus) {
    if (pMsg->view == USED_BY_ALL && h.view != 0) {
      // This repeats for each express menu, but only the first pass finds the saved item; the
      // others leave the count alone. Without its removal, express menus registered later would
      // get the item again.
      vDeleteCounted(&m.savedHotMenuItems, pMsg->pMenuName);
      vDeleteCounted(&h.items, pMsg->pMenuName);
    } else if (h.view != 0 && h.view == pMsg->view &&
               (h.type == pMsg->splitType || pMsg->splitType == SPLIT_FULL_WINDOW)) {
      // SPLIT_FULL_WINDOW removes the item from the express menus of this view for every split
      // type; another type reaches only its own menu.
      vDeleteCounted(&h.items, pMsg->pMenuName);
    }
  }
}

// ---- The shown list -----------------------------------------------------------

S32 T_MENU_s32UserMode(void) {
  // The mode that applies when CUSR cannot be fetched or holds no valid value.
  S32 mode = M_ADVANCED;
  BOOLEAN bValid = FALSE;
  S32 v = 0;
  if (H_DATABASE_bFetchS32(FCID("CUSR"), &v, &bValid, nullptr) && bValid) mode = v;
  return mode;
}

S32 T_MENU_s32WindowRows(void) {
  return T_MENU_rState().activeMenu == QUICK_SETUP_MENU ? MENU_QUICK_ROWS : MENU_ROWS;
}

MENU_ITEM* T_MENU_pSelectedItem(void) {
  MENU_STATE& m = T_MENU_rState();
  // The index is checked against the rows now shown, so an empty list gives null. After a deletion
  // the address returned may be that of a freed item until the list is rebuilt; up to then it may
  // be compared but not read.
  if (m.activeMenuItemIndex < 0 || m.activeMenuItemIndex >= m.numActiveMenuItems) return nullptr;
  return m.activeMenuList[m.activeMenuItemIndex];
}

// Only switches the kind and publishes it as CMNU. The rows of the previous menu stay in
// activeMenuList until T_MENU_vUpdateActiveMenuList runs. A remembered express row is forgotten,
// as it belongs to the menu being left.
void T_MENU_vSetActiveMenu(ACTIVE_MENU eMenu) {
  T_MENU_rState().activeMenu = eMenu;
  T_MENU_rState().pExpressReturnRow = nullptr;
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), (U32)eMenu, P_NORMAL);
}


static BOOLEAN bIsSubMenuKind(ACTIVE_MENU e) {
  return e == EXPRESS_SUB_MENU || e == MAIN_SUB_MENU || e == MAIN_SUB_MENU_1 || e == MAIN_SUB_MENU_2 ||
         e == MAIN_SUB_MENU_3 || e == INFO_SUB_MENU;
}

// The top-row variable of the open menu (null for none).
static S32* pTopRow(ACTIVE_MENU kind) {
  MENU_STATE& m = T_MENU_rState();
  switch (kind) {
    // These three kinds share one variable, as the sub-menu kinds share TopSubMenuItem, so a top
    // row left by one of them is what the next one finds.
    case QUICK_SETUP_MENU:
    case EXPRESS_MENU:
    case MAIN_MENU:
      return &m.TopMenuItem;
    case INFO_MENU:
      return &m.TopInfoMenuItem;
    case FLOATING_MENU:
      return &m.TopFloatingMenuItem;
    case SINGLE_CENTERED_MENU:
      return &m.TopSingleCenteredMenuItem;
    default:
      return bIsSubMenuKind(kind) ? &m.TopSubMenuItem : nullptr;
  }
}

S32 T_MENU_s32TopRow(void) {
  S32* p = pTopRow(T_MENU_rState().activeMenu);
  return p != nullptr ? *p : 0;
}

void T_MENU_vSetTopRow(S32 s32Top) {
  S32* p = pTopRow(T_MENU_rState().activeMenu);
  if (p != nullptr) *p = s32Top;
}

// Rebuilds the shown rows in stages: note the selected item and its line in the window, choose the
// source list, filter it into activeMenuList, find the noted item's new row, then set the top and
// bottom rows. The noting has to come first, because it reads the old list that the later stages
// overwrite.
void T_MENU_vUpdateActiveMenuList(void) {
  MENU_STATE& m = T_MENU_rState();
  const ACTIVE_MENU kind = m.activeMenu;

  // The window's top row of the open menu.
  S32 dummyTop = 0;
  // With no menu open the writes to the top row go to the dummy, so the steps below need no null
  // check.
  S32* pTop = &dummyTop;
  switch (kind) {
    case QUICK_SETUP_MENU:
    case EXPRESS_MENU:
    case MAIN_MENU:
      pTop = &m.TopMenuItem;
      break;
    case INFO_MENU:
      pTop = &m.TopInfoMenuItem;
      break;
    case FLOATING_MENU:
      pTop = &m.TopFloatingMenuItem;
      break;
    case SINGLE_CENTERED_MENU:
      pTop = &m.TopSingleCenteredMenuItem;
      break;
    default:
      if (bIsSubMenuKind(kind)) pTop = &m.TopSubMenuItem;
      break;
  }

  // The item to keep selected and its offset in the window.
  MENU_ITEM* pNoted = T_MENU_pSelectedItem();
  // The selected item's line in the window, taken from the old rows. With index 7 and top row 5 it
  // is 2; if a new item above moves the selection to row 8, the top row becomes 6 and the item
  // stays on the same line.
  const S32 offset = m.activeMenuItemIndex - *pTop;
  if (m.menuLevel > 0 && m.menuLevel < MENU_NUM_LEVELS && m.subMenuCallingItem[m.menuLevel] != nullptr) {
    // The item noted for the present level takes precedence over the selected row and is used
    // once. Level 0 notes none.
    pNoted = m.subMenuCallingItem[m.menuLevel];
    m.subMenuCallingItem[m.menuLevel] = nullptr;
  }

  const MENU_LIST* pSource = nullptr;
  BOOLEAN bUserFilter = TRUE;
  BOOLEAN bActiveFilter = FALSE;
  m.bLoopSelections = FALSE;
  const S32 userMode = T_MENU_s32UserMode();

  switch (kind) {
    case QUICK_SETUP_MENU:
      pSource = &m.quickMenu;
      bUserFilter = FALSE;
      break;
    case EXPRESS_MENU:
      if (m.activeHotMenu < MENU_NUM_HOT_MENUS) {
        pSource = &m.hotMenus[m.activeHotMenu].items;
        // The noted item may have been taken away (and freed): looked for
        // by address, never read.
        bool bHeld = false;
        for (const MENU_ITEM* p = pSource->pFirstItem; p != nullptr && !bHeld; p = p->pNextMenu) bHeld = p == pNoted;
        if (pNoted != nullptr && !bHeld) {
          pNoted = nullptr;
          m.activeMenuItemIndex = 0;
        }
      }
      break;
    case MAIN_MENU: {
      // Worked out anew from the titles and the user mode, as a change of mode can show or hide
      // tabs without any registration. It ends as the index of the highest tab shown.
      m.lastTabIndex = 0;
      for (S32 i = 0; i < MENU_NUM_TABS; i++) {
        MENU_TAB& t = m.mainMenuTabs[i];
        t.bTabActive = t.pTabTitle != nullptr && userMode >= (S32)t.activeLevel;
        if (t.bTabActive) m.lastTabIndex = i;
      }
      // A tab that is not shown cannot be the open one: take the first shown.
      if (m.activeTab < 0 || m.activeTab >= MENU_NUM_TABS || !m.mainMenuTabs[m.activeTab].bTabActive) {
        m.activeTab = 0;
        for (S32 i = 0; i < MENU_NUM_TABS; i++) {
          if (m.mainMenuTabs[i].bTabActive) {
            m.activeTab = i;
            break;
          }
        }
      }
      pSource = &m.mainMenuTabs[m.activeTab].items;
      break;
    }
    case INFO_MENU:
      if (m.activeInfoMenu >= 0 && m.activeInfoMenu < MENU_NUM_INFO_MENUS)
        pSource = &m.infoMenus[m.activeInfoMenu].items;
      // An item registered through T_MENU_vRegisterItem starts inactive, so it does not appear in
      // the info menu until its bActive is set.
      bActiveFilter = TRUE;
      break;
    case FLOATING_MENU:
      if (m.activeFloatingMenu >= 0 && m.activeFloatingMenu < MENU_NUM_FLOATING_MENUS)
        pSource = &m.floatingMenus[m.activeFloatingMenu].items;
      bActiveFilter = TRUE;
      break;
    case SINGLE_CENTERED_MENU:
      pSource = &m.singleCenteredMenu.items;
      bActiveFilter = TRUE;
      m.bLoopSelections = m.singleCenteredMenu.bLoopSelection;
      break;
    default:
      if (bIsSubMenuKind(kind) && m.menuLevel > 0 && m.menuLevel <= MENU_NUM_LEVELS) {
        // Level 1 uses activeSubMenu[0], so the level itself may equal MENU_NUM_LEVELS. A slot out
        // of range leaves pSource null and the menu without rows.
        S32 slot = m.activeSubMenu[m.menuLevel - 1];
        if (slot >= 0 && slot < MENU_NUM_SUB_MENUS) pSource = &m.subMenus[slot].items;
      }
      break;
  }

  m.numActiveMenuItems = 0;
  // Clears the whole array, so no address of a freed item remains behind the new count.
  for (auto& p : m.activeMenuList) p = nullptr;
  if (pSource != nullptr) {
    // Items beyond MENU_MAX_ACTIVE_ITEMS are not shown. The shown count can also be lower than
    // numMenuItems because of the filters below, so a row number is no position in the source
    // list.
    for (MENU_ITEM* p = pSource->pFirstItem; p != nullptr && m.numActiveMenuItems < MENU_MAX_ACTIVE_ITEMS;
         p = p->pNextMenu) {
      if (bUserFilter && userMode < (S32)p->activeLevel) continue;
      if (bActiveFilter && !p->bActive) continue;
      m.activeMenuList[m.numActiveMenuItems++] = p;
    }
  }
  const S32 count = m.numActiveMenuItems;
  const S32 rows = T_MENU_s32WindowRows();

  // The noted item's new row.
  S32 newRow = -1;
  // Compared by address only, since the noted item may have been freed. newRow stays -1 when it is
  // gone, filtered out or was never there.
  for (S32 i = 0; i < count && pNoted != nullptr; i++) {
    if (m.activeMenuList[i] == pNoted) newRow = i;
  }
  // The express menu's chosen row, taken away, is chosen again once it is
  // back.
  if (kind == EXPRESS_MENU && m.pExpressReturnRow != nullptr) {
    // A remembered row overrides the one found above, which is only where the menu fell back to.
    // While its title is still absent it stays remembered for the next rebuild.
    for (S32 i = 0; i < count; i++) {
      if (m.activeMenuList[i]->pMenuTitle != m.pExpressReturnRow) continue;
      newRow = i;
      m.pExpressReturnRow = nullptr;
      break;
    }
  }
  // A tab made again gets its row back once that row is registered again.
  if (kind == MAIN_MENU && m.pReturnRow != nullptr && m.pReturnTab == nullptr && m.activeTab == m.returnFromTab) {
    for (S32 i = 0; i < count && m.pReturnRow != nullptr; i++) {
      if (m.activeMenuList[i]->pMenuTitle != m.pReturnRow) continue;
      newRow = i;
      // The rebuild after the tab's removal switched row mode off when the old row was not found
      // in the fallback tab; it is switched on again together with the row.
      m.bMenuItemActive = TRUE;
      m.pReturnRow = nullptr;
    }
  }

  switch (kind) {
    case QUICK_SETUP_MENU:
      m.activeMenuItemIndex = newRow < 0 ? 0 : newRow;
      *pTop = 0;
      break;
    case EXPRESS_MENU:
      // The express menu's top row is not moved with the item; only the limits at the end of this
      // function change it.
      m.activeMenuItemIndex = newRow < 0 ? 0 : newRow;
      break;
    case FLOATING_MENU:
    case SINGLE_CENTERED_MENU:
      // These menus start again at their first row on each rebuild, whatever was selected before.
      m.activeMenuItemIndex = 0;
      *pTop = 0;
      break;
    case MAIN_MENU:
      if (newRow < 0) {
        // A row was selected but is not in the new list, so the menu goes back from the row to the
        // tab. Without an earlier selection the flag is left as it is.
        if (pNoted != nullptr) m.bMenuItemActive = FALSE;
        m.activeMenuItemIndex = 0;
        *pTop = 0;
        break;
      }
      [[fallthrough]];
    default:
      m.activeMenuItemIndex = newRow < 0 ? 0 : newRow;
      // Scrolling matters only when the list is longer than the window; then the top row is set so
      // that the item keeps its old line.
      if (count > rows && newRow >= 0) {
        *pTop = newRow - offset;
        // With an old line of 3 and a new row of 1 the top row would be -2; the window then starts
        // at row 0.
        if (*pTop < 0) *pTop = 0;
      } else {
        *pTop = 0;
      }
      break;
  }

  // The window's bottom row. A list that fits the window starts at its top
  // (a kept top row would otherwise point the window past the list's end).
  if (count <= rows) *pTop = 0;
  if (count == 0) {
    // An empty list gives 0 here, the same as a list of one row, so numActiveMenuItems has to tell
    // the two apart.
    m.BottomMenuItem = *pTop;
  } else if (count < rows) {
    m.BottomMenuItem = *pTop + count - 1;
  } else {
    m.BottomMenuItem = *pTop + rows - 1;
    // Keeps the window from running past the end. With 12 items, 8 rows and top row 6 the bottom
    // row would be 13; it becomes 11 and the top row 4, so the window stays full.
    if (m.BottomMenuItem > count - 1) {
      m.BottomMenuItem = count - 1;
      *pTop = count - rows;
    }
  }
}
