// The edit window's stepping, keys and closing, and the undo of a group or
// route edit. A dialog closes only through vClose, which also clears the
// mark flag: a flag left behind by a picker closed another way would let a
// later MARK save an unrelated dialog without a word.
#include "navmanager/t_nav_group_edit.h"

#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_alphabet.h"
#include "system/h_database.h"

// Runs the manager's edit dialogs and takes back group and route edits.
// T_NAV_GROUP_vOpenEditWindow fills a dialog and publishes it through s_pPopupWindow; the key
// handler then moves a cursor through the field array, steps single characters and calls the
// dialog's update, save and destroy functions. The cursor lives in the fields: highlight is -1
// when it is elsewhere, 0 on the whole field and p + 1 on position p. Leaving a changed dialog
// asks first, and the answer arrives in one of the two AndExit functions. Group edits are undone
// from a list of link changes, route edits from a saved copy.
BOOLEAN s_bMarkFlag = FALSE;
S32 s_bNewGroupCreated = 0;
S32 s_bNewWaypointCreated = 0;
S32 s_bNewRouteCreated = 0;
S32 s_s32OldGroupCount2Name = 0;
// One entry per link change: the item id in the low 16 bits, with bit 31 set when the link was
// removed. Removing item 5 is stored as 0x80000005, adding it as 5.
U32 s_GroupEditUndoList[NAV_GROUP_EDIT_UNDO_MAX];
U32 s_u32GroupEditUndoListCount = 0;
U16 s_u16GroupIndexBackupForDelete = NAV_NO_ITEM;
U16 s_u16RouteIndexBackupForEdit = NAV_NO_ITEM;
ROUTE s_RouteBackupForEdit;
U16 s_u16RouteIndexBackupForDelete = NAV_NO_ITEM;
U16 s_u16NewAddedItemParentGroupID = NAV_NO_ITEM;

namespace {

const char* const Save_Changes[NUM_LANGUAGES] = UI_TEXT(Save_Changes);
const char* const Mgr_Default_Reset[NUM_LANGUAGES] = UI_TEXT(Mgr_Default_Reset);

const char* pcText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The order of the characters is the stepping order. Null tells the caller that the mask does not
// step through a table.
const char* pcTableOf(U8 u8Mask) {
  switch (u8Mask) {
    case EDIT_TYPE_00: return " 0123456789";
    case EDIT_TYPE_01: return "01";
    case EDIT_TYPE_03: return "0123";
    case EDIT_TYPE_05: return "012345";
    case EDIT_TYPE_07: return "01234567";
    case EDIT_TYPE_09: return "0123456789";
    case EDIT_TYPE_NS: return "NS";
    case EDIT_TYPE_EW: return "EW";
    case EDIT_TYPE_CHAR: return T_NAV_GROUP_pcAlphabet();
    default: return nullptr;
  }
}

// Wraps both ways and first pulls a value outside the range back in: with n = 17, 0 steps back to
// 16 and 20 counts as 3. Adding n before subtracting keeps the unsigned sum from going below zero.
// An empty list gives 0.
U8 u8Modulo(U8 v, U32 n, bool bForward) {
  if (n == 0) return 0;
  const U32 cur = v % n;
  return (U8)(bForward ? (cur + 1) % n : (cur + n - 1) % n);
}

bool bSelectable(const EDIT_FIELD& f) {
  return f.type != EDIT_TYPE_STATIC && !f.bDisabled && !f.bInactive;
}

// The array ends at the entry with a null name. The first field with highlight 0 or more is
// current; with none, the cursor keys only sound the bad tone.
EDIT_FIELD* pCurrent(POPUP_EDIT_WINDOW* w) {
  if (w->pEditFields == nullptr) return nullptr;
  for (EDIT_FIELD* f = w->pEditFields; f->name != nullptr; f++)
    if (f->highlight >= 0) return f;
  return nullptr;
}

// The update, save or destroy of a dialog: the store is read and changed
// under resource 9.
BOOLEAN bUpdate(POPUP_EDIT_WINDOW* w) {
  if (w->pUpdateDataFunc == nullptr) return TRUE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return w->pUpdateDataFunc(w);
}

// bLock is false for the two AndExit functions, which take no hold around the dialog's other
// functions either. Only bActive is cleared here; s_pPopupWindow is left as it is.
void vClose(POPUP_EDIT_WINDOW* w, bool bLock) {
  s_bMarkFlag = FALSE;
  if (w->parent.pDestoryFunc != nullptr) {
    if (bLock) {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      w->parent.pDestoryFunc(&w->parent);
    } else {
      w->parent.pDestoryFunc(&w->parent);
    }
  }
  w->parent.bActive = FALSE;
}

// RIGHT on the save row (and MARK while a picker waits for it).
void vSaveRow(POPUP_EDIT_WINDOW* w) {
  if (w->pSaveFunc != nullptr) {
    // A refused update keeps the dialog open with its values. The hold inside bUpdate has ended by
    // now; the save takes its own, which ends with this block before vClose takes another.
    if (!bUpdate(w)) {
      vTone(false);
      return;
    }
    L_MUTEX_Hold hold(RES_NAV_DATA);
    w->pSaveFunc(w->pData, w->u32Index);
  }
  vClose(w, true);
  vTone(true);
}

// UP (bUp) or DOWN on a whole field: the nearest selectable field that way.
void vMoveField(POPUP_EDIT_WINDOW* w, EDIT_FIELD* cur, bool bUp) {
  EDIT_FIELD* found = nullptr;
  if (bUp) {
    for (EDIT_FIELD* f = cur; f != w->pEditFields;) {
      --f;
      if (bSelectable(*f)) {
        found = f;
        break;
      }
    }
  } else {
    for (EDIT_FIELD* f = cur + 1; f->name != nullptr; f++)
      if (bSelectable(*f)) {
        found = f;
        break;
      }
  }
  if (found == nullptr) {
    vTone(false);
    return;
  }
  // The old field must lose its highlight, since pCurrent takes the first highlighted one and
  // would still find it after a move down.
  cur->highlight = -1;
  found->highlight = 0;
  vTone(true);
}

void vStep(POPUP_EDIT_WINDOW* w, EDIT_FIELD* f, bool bForward) {
  const int k = f->highlight - 1;
  if (f->value_string == nullptr || f->candidate_mask == nullptr || k >= (int)std::strlen(f->candidate_mask)) {
    vTone(false);
    return;
  }
  const U8 v = T_NAV_GROUP_cEditWindowStepValue(&f->nDisplayList, (U8)f->value_string[k], (U8)f->candidate_mask[k],
                                                bForward ? TRUE : FALSE);
  if (v == 255) {
    vTone(false);
    return;
  }
  f->value_string[k] = (char)v;
  w->bDirty = TRUE;
  if (f->pHookDataFunc != nullptr) f->pHookDataFunc(w);
  vTone(true);
}

// The number of positions the cursor may visit: string_len, cut to the mask.
int nPositions(const EDIT_FIELD& f) {
  if (f.candidate_mask == nullptr) return 0;
  const int n = (int)std::strlen(f.candidate_mask);
  return f.string_len < n ? f.string_len : n;
}

void vRight(POPUP_EDIT_WINDOW* w, EDIT_FIELD* f) {
  if (f->type == EDIT_TYPE_SAVE) {
    vSaveRow(w);
    return;
  }
  const int n = nPositions(*f);
  // p starts one position past the cursor, since highlight is already one higher than its index.
  // Blanks in the mask are jumped: from highlight 2, with a blank only at mask[2], the cursor goes
  // to highlight 4.
  for (int p = f->highlight; p < n; p++) {
    if (f->candidate_mask[p] == ' ') continue;
    f->highlight = (S16)(p + 1);
    if (f->candidate_mask[p] == EDIT_TYPE_CHAR && f->value_string != nullptr && f->value_string[p] == '\0') {
      // The text grows by a blank as the cursor moves past its end.
      f->value_string[p] = ' ';
      // p + 1 can equal string_len, so the buffer needs string_len + 1 bytes.
      f->value_string[p + 1] = '\0';
    }
    vTone(true);
    return;
  }
  // Past the last position: the field is confirmed and the next one taken.
  if (!bUpdate(w)) {
    vTone(false);
    return;
  }
  // Set before the move, so that with no selectable field below, the cursor rests on this one as a
  // whole.
  f->highlight = 0;
  vMoveField(w, f, false);
}

void vLeft(POPUP_EDIT_WINDOW* w, EDIT_FIELD* f) {
  if (f->highlight == 0) {
    vMoveField(w, f, true);
    return;
  }
  if (f->highlight == 1) {
    if (!bUpdate(w)) {
      vTone(false);
      return;
    }
    f->highlight = 0;
    vTone(true);
    return;
  }
  for (int p = f->highlight - 2; p >= 0; p--)
    if (f->candidate_mask[p] != ' ') {
      f->highlight = (S16)(p + 1);
      vTone(true);
      return;
    }
  vTone(false);
}

void vRestoreNameCounters() {
  // Only the first flag set is handled. Groups and waypoints get their old count written back; for
  // a route only the flag is cleared.
  if (s_bNewGroupCreated) {
    s_bNewGroupCreated = 0;
    H_DATABASE_bUpdateEverythingS32(FCID("SGID"), s_s32OldGroupCount2Name, 2, D_UNKNOWN, nullptr, (U32)-1);
  } else if (s_bNewWaypointCreated) {
    s_bNewWaypointCreated = 0;
    H_DATABASE_bUpdateEverythingS32(FCID("SWID"), s_s32OldWaypointCount2Name, 2, D_UNKNOWN, nullptr, (U32)-1);
  } else if (s_bNewRouteCreated) {
    s_bNewRouteCreated = 0;
  }
}

void vExit(POPUP_EDIT_WINDOW* w) {
  if (!w->bDirty) {
    if (w->pCancelFunc != nullptr) w->pCancelFunc(w->u32Index);
    vClose(w, true);
  } else {
    // The dialog is not closed here; that is left to the function belonging to the answer.
    T_NAV_GROUP_vAskConfirmation(pcText(Save_Changes), T_NAV_GROUP_vEditWindowSaveAndExit,
                                 T_NAV_GROUP_vEditWindowCancelAndExit);
  }
  // The default name goes back even when "Yes" then saves: the name the
  // dialog showed stays taken by the record itself.
  vRestoreNameCounters();
  vTone(true);
}

// The draw function tells an edit dialog from other popups. The cast needs parent to stay the
// first member of POPUP_EDIT_WINDOW.
POPUP_EDIT_WINDOW* pShownEditWindow() {
  POPUP_WINDOW* p = s_pPopupWindow;
  if (p == nullptr || p->pKeyHandleFunc == nullptr || p->pDrawFunc != T_NAV_GROUP_vEditWindowDraw) return nullptr;
  return reinterpret_cast<POPUP_EDIT_WINDOW*>(p);
}

// Re-enters a group or route id with the item highlighted.
void vEnter(U16 u16Dir, U16 u16Item) {
  if (T_NAV_GROUP_bIsGroup(u16Dir))
    T_NAV_GROUP_bEnterGroup(u16Dir, u16Item);
  else if (T_NAV_GROUP_bIsRoute(u16Dir))
    T_NAV_GROUP_bEnterRoute(u16Dir, u16Item);
}

U16 u16Highlighted() {
  return s_u16HighlightIndex < NAV_GROUP_SHOW_MAX ? s_u16ShowItemIDs[s_u16HighlightIndex] : NAV_NO_ITEM;
}

void vDiscardGroupEdit() {
  // Last change first: if item 5 was removed and then added again, the newest entry takes the link
  // away and the older one puts it back. In forward order the item would end up unlinked.
  for (U32 i = s_u32GroupEditUndoListCount; i > 0; i--) {
    const U32 e = s_GroupEditUndoList[i - 1];
    if (e & 0x80000000u)
      T_NAV_GROUP_DATA_bAddLink(s_u16CurrentEditGroupID, (U16)(e & 0xFFFF));
    else
      T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentEditGroupID, (U16)e);
  }
  s_u32GroupEditUndoListCount = 0;
  if (s_u16GroupIndexBackupForDelete != NAV_NO_ITEM) {
    const U16 g = s_u16GroupIndexBackupForDelete;
    // The default must not stay on the group about to be unlinked, so the root takes its place, in
    // the database too.
    if (g == T_NAV_GROUP_DATA_nGetDefaultGroup()) {
      T_NAV_vSetNavUINoteWithTimeout(Mgr_Default_Reset, nullptr, 2, FALSE);
      T_NAV_GROUP_DATA_bSetDefaultGroup(T_NAV_GROUP_DATA_nGetRootGroup());
      H_DATABASE_bUpdateValueU32(FCID("SNDG"), T_NAV_GROUP_DATA_nGetDefaultGroup(), 2);
    }
    U16 u16Parent = NAV_NO_ITEM;
    GROUP_SLOT* slot = T_NAV_GROUP_bIsGroup(g) ? T_NAV_pGetGroupSlot(g) : nullptr;
    // Read before the link is removed, as the parent is also the directory to enter if the
    // discarded group is on show.
    if (slot != nullptr && slot->header.u8Status == WPT_STATUS_GROUP_HEADER) u16Parent = slot->header.u16ParentIndex;
    if (u16Parent != NAV_NO_ITEM) T_NAV_GROUP_DATA_bRemoveLink(u16Parent, g);
    T_NAV_GROUP_vSwitchToBrowseMode();
    s_InputState = STATE_ITEM_LIST;
    if (s_u16CurrentGroupID == g)
      vEnter(u16Parent, NAV_NO_ITEM);
    else
      vEnter(s_u16CurrentGroupID, NAV_NO_ITEM);
    T_NAV_vActivateUpdateHideStatus();
    s_u16GroupIndexBackupForDelete = NAV_NO_ITEM;
  }
  vEnter(s_u16CurrentGroupID, u16Highlighted());
  T_NAV_GROUP_vSwitchToBrowseMode();
}

void vDiscardRouteEdit() {
  const auto index = [](U16 id) -> U32 { return T_NAV_GROUP_bIsRoute(id) ? (U32)(id & 0x37FF) : 0xFFFFu; };
  if (s_u16RouteIndexBackupForEdit != NAV_NO_ITEM) {
    const U32 i = index(s_u16RouteIndexBackupForEdit);
    T_NAV_bStoreOldRoute(i);
    T_NAV_bSaveRoute(i, &s_RouteBackupForEdit, FALSE);
  }
  const U16 del = s_u16RouteIndexBackupForDelete;
  if (del != NAV_NO_ITEM) {
    if (s_u16NewAddedItemParentGroupID != NAV_NO_ITEM) T_NAV_GROUP_DATA_bRemoveLink(s_u16NewAddedItemParentGroupID, del);
    T_NAV_bDeleteRoute(index(del), FALSE);
  }
  s_InputState = STATE_ITEM_LIST;
  // A deleted route cannot be entered again, so its parent group is. The backup ids are needed for
  // this choice and are cleared only afterwards.
  if (del != NAV_NO_ITEM && s_u16CurrentGroupID == del)
    vEnter(s_u16NewAddedItemParentGroupID, NAV_NO_ITEM);
  else
    vEnter(s_u16CurrentGroupID, u16Highlighted());
  s_u16RouteIndexBackupForEdit = s_u16RouteIndexBackupForDelete = s_u16NewAddedItemParentGroupID = NAV_NO_ITEM;
  T_NAV_GROUP_vSwitchToBrowseMode();
}

}  // namespace

const char* T_NAV_GROUP_pcAlphabet(void) { return T_NAV_pcAlphabet((U32)nCurrentLanguage()); }

// Centres a dialog in the 495 high manager window, whose foot is at 105: a height of 295 gives
// 205.
S32 T_NAV_GROUP_s32EditWindowAnchorY(S32 s32Height) { return (495 - s32Height) / 2 + 105; }

void T_NAV_GROUP_vOpenEditWindow(POPUP_EDIT_WINDOW* w, EDIT_FIELD* pFields, LANG_TEXT title, S32 s32Height,
                                 void* pData, BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*),
                                 void (*pSave)(void* pData, U16 u16Index), U16 u16Index, const char* const* ppFooter,
                                 POPUP_DESTROY_FP pDestroy) {
  w->parent.strTitle = title;
  w->parent.ptAnchor = POINT{160, T_NAV_GROUP_s32EditWindowAnchorY(s32Height)};
  w->parent.nWidth = 480;
  w->parent.nHeight = s32Height;
  w->parent.ppStrFooter = ppFooter;
  w->parent.pDrawFunc = T_NAV_GROUP_vEditWindowDraw;
  w->parent.pKeyHandleFunc = T_NAV_GROUP_bEditWindowHandleKeys;
  w->parent.pDestoryFunc = pDestroy;
  w->parent.pData = nullptr;
  w->pEditFields = pFields;
  w->bDirty = FALSE;
  w->pUpdateDataFunc = pUpdate;
  w->pSaveFunc = pSave;
  // Cleared on every opening, so a dialog that needs a cancel function must set it after this
  // call.
  w->pCancelFunc = nullptr;
  w->pData = pData;
  w->u32Index = u16Index;
  w->bOutside = FALSE;
  // Set last, because the view task draws whatever s_pPopupWindow points to once bActive is set.
  // One field must arrive with highlight 0, as nothing here places the cursor.
  w->parent.bActive = TRUE;
  s_pPopupWindow = &w->parent;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

U8 T_NAV_GROUP_cEditWindowStepValue(const U16* pnDisplayList, U8 u8Old, U8 u8Mask, BOOLEAN bForward) {
  const U32 n = pnDisplayList != nullptr ? *pnDisplayList : 0;
  switch (u8Mask) {
    case EDIT_TYPE_YESNO: return u8Old == 0 ? 1 : 0;
    case EDIT_TYPE_ICON: return u8Modulo(u8Old, NAV_NUM_WAYPOINT_ICONS, bForward);
    case EDIT_TYPE_ICON_ARRAY:
    case EDIT_TYPE_ICON_VAR:
    case EDIT_TYPE_STRING_LIST: return u8Modulo(u8Old, n, bForward);
    case EDIT_TYPE_COLOR: return (U8)((bForward ? u8Old + 1 : u8Old - 1) & 15);
    case EDIT_TYPE_TREKLACOLOR: return u8Modulo(u8Old, 17, bForward);
    case EDIT_TYPE_TRACKSTYLE: return (U8)((bForward ? u8Old + 1 : u8Old - 1) & 3);
    case EDIT_TYPE_TREKLASTYLE: return (U8)((bForward ? u8Old + 1 : u8Old - 1) & 1);
    default: break;
  }
  const char* table = pcTableOf(u8Mask);
  if (table == nullptr) return 255;
  if (u8Mask == EDIT_TYPE_CHAR && u8Old == 0) u8Old = ' ';
  const size_t len = std::strlen(table);
  // Zero is kept out because strchr would find the table's own terminator and give an index past
  // the last character.
  const char* hit = u8Old != 0 ? std::strchr(table, (char)u8Old) : nullptr;
  if (hit == nullptr || len == 0) return (U8)T_NAV_GROUP_pcAlphabet()[0];
  const size_t i = (size_t)(hit - table);
  return (U8)table[bForward ? (i + 1) % len : (i + len - 1) % len];
}

BOOLEAN T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg) {
  if (pWin == nullptr || pMsg == nullptr) return TRUE;
  auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(pWin);
  EDIT_FIELD* f = pCurrent(w);
  switch (pMsg->key) {
    case KEY_MASK_CURSOR:
      if (f == nullptr) {
        vTone(false);
        return TRUE;
      }
      switch (pMsg->cursor) {
        case CURSOR_NORTH:
          if (f->highlight == 0)
            vMoveField(w, f, true);
          else
            vStep(w, f, true);
          break;
        case CURSOR_SOUTH:
          if (f->highlight == 0)
            vMoveField(w, f, false);
          else
            vStep(w, f, false);
          break;
        case CURSOR_EAST: vRight(w, f); break;
        case CURSOR_WEST: vLeft(w, f); break;
        default: break;
      }
      return TRUE;
    case KEY_MASK_MARK:
      if (s_bMarkFlag) {
        vSaveRow(w);
        // vSaveRow returns without vClose when the update is refused, so the flag is cleared here
        // as well; the dialog then stays open, but MARK no longer saves it.
        s_bMarkFlag = FALSE;
      }
      return TRUE;
    case KEY_MASK_EXIT: vExit(w); return TRUE;
    default: vTone(false); return TRUE;
  }
}

void T_NAV_GROUP_vEditWindowSaveAndExit(void) {
  POPUP_EDIT_WINDOW* w = pShownEditWindow();
  if (w == nullptr) {
    vTone(true);
    return;
  }
  // Called directly, not through bUpdate, as this function takes no hold of its own. A refusal
  // leaves the dialog open.
  if (w->pUpdateDataFunc != nullptr && !w->pUpdateDataFunc(w)) {
    vTone(false);
    return;
  }
  if (w->pSaveFunc != nullptr) w->pSaveFunc(w->pData, w->u32Index);
  vClose(w, false);
  vTone(true);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vEditWindowCancelAndExit(void) {
  POPUP_EDIT_WINDOW* w = pShownEditWindow();
  if (w == nullptr) {
    vTone(true);
    return;
  }
  if (w->pCancelFunc != nullptr) w->pCancelFunc(w->u32Index);
  vClose(w, false);
  vTone(true);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vDiscardChangesConfirm(void) {
  // One hold covers the whole undo, so the view task cannot draw a half restored directory between
  // two link changes.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  switch (s_GroupMgrMode) {
    case MODE_EDIT_GROUP: vDiscardGroupEdit(); break;
    case MODE_EDIT_ROUTE:
    case MODE_REORDER_WAYPOINT_IN_ROUTE: vDiscardRouteEdit(); break;
    default: break;
  }
}

BOOLEAN T_NAV_GROUP_bRecordGroupEditChange(U16 u16Item, BOOLEAN bRemoved) {
  // A full list records nothing. On FALSE the caller must not make the change, or a later discard
  // could not take it back.
  if (s_u32GroupEditUndoListCount >= NAV_GROUP_EDIT_UNDO_MAX) return FALSE;
  s_GroupEditUndoList[s_u32GroupEditUndoListCount++] = bRemoved ? 0x80000000u + u16Item : (U32)u16Item;
  return TRUE;
}
