// The group dialogs of the manager: "Create New Group" (default name
// "GP%03d" from the counter "SGID", which EXIT puts back), "Edit Group"
// (name and visibility of the highlighted group), and "Add/Remove", which
// starts a group edit: the manager mode in which RIGHT links items into the
// group and the low bar saves. A new group ends in such an edit of itself;
// "Exit and Discard?" answered Yes removes it again.
//
// Both dialogs edit a static copy of the header; the store changes only in
// the save callback, under resource 9. Names from other units or cards are
// read at most 12 characters and terminated.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_place.h"
#include "navmanager/t_nav_group_bulk.h"
#include "navmanager/t_nav_group_icon.h"
#include "navmanager/t_nav_group_copy.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"

namespace {

// Runs the two group dialogs, the start of an item edit and the menu of the highlighted group.
// Both dialogs share one static window, one field array and one scratch header, so a single group
// is in work at a time. Opening fills the scratch header and the field buffers; the update
// callback turns field values back into the header, and the save callback commits it. The index
// handed to the window picks the path there: NAV_NO_ITEM creates a group, a real id changes that
// one. The manager follows along through the shared s_ state variables.
const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Shared[NUM_LANGUAGES] = UI_TEXT(Shared);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const Created[NUM_LANGUAGES] = UI_TEXT(Created);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const Add_Items[NUM_LANGUAGES] = UI_TEXT(Add_Items);
const char* const Create_New_Group[NUM_LANGUAGES] = UI_TEXT(Create_New_Group);
const char* const Edit_group[NUM_LANGUAGES] = UI_TEXT(Edit_group);
const char* const No_Groups[NUM_LANGUAGES] = UI_TEXT(No_Groups);
const char* const Select_items_and_save[NUM_LANGUAGES] = UI_TEXT(Select_items_and_save);
const char* const Then_select[NUM_LANGUAGES] = UI_TEXT(Then_select);
const char* const Exit_and_Discard[NUM_LANGUAGES] = UI_TEXT(Exit_and_Discard);
const char* const Mgr_Open[NUM_LANGUAGES] = UI_TEXT(Mgr_Open);
const char* const Mgr_Add_Remove[NUM_LANGUAGES] = UI_TEXT(Mgr_Add_Remove);
const char* const Edit[NUM_LANGUAGES] = UI_TEXT(Edit);
const char* const Delete[NUM_LANGUAGES] = UI_TEXT(Delete);

// Characters the name field takes. The mask in vBuildGroupFields has to match it, and so does the
// clamp in T_NAV_GROUP_vNewGroup: "GP" plus nine digits makes 11.
constexpr int GROUP_NAME_LEN = 11;

// A language number outside the table falls back to entry 0, so the lookup stays within
// NUM_LANGUAGES.
const char* pcGrpText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vGrpTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

S32 s32GrpLineHeight() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }

// Indexed by the field value: 0 shows the empty radio button, 1 the filled one.
const void* const s_IconListShareLock[2] = {&unselected_radio_button, &selected_radio_button};
const void* const s_IconListShowHide[2] = {&unselected_radio_button, &selected_radio_button};

GROUP_HEADER s_GroupHeaderData;
char s_acGroupName[WAYPOINT_NAME_SIZE + 1];
// One raw value byte, 0 or 1 and not a digit character, then a zero byte.
char s_acGroupShared[2], s_acGroupVisible[2];
char s_acGroupFooter[96];
// Footer lines, ended by a null pointer. Static like the text, so both outlive the call that opens
// the window.
const char* s_apGroupFooter[2] = {s_acGroupFooter, nullptr};
enum { G_NAME, G_SHARED, G_VISIBLE, G_SAVE, G_END };
EDIT_FIELD s_GroupFields[G_END + 1];
POPUP_EDIT_WINDOW s_GroupWindow;

GROUP_MGR_MENU_ITEM s_GroupMenuOpen, s_GroupMenuAddRemove, s_GroupMenuEdit, s_GroupMenuDelete;
POPUP_MENU_WINDOW s_GroupMenuPopup;

// Checks the highlight against the number of shown items and also against the capacity of the id
// array, since the count alone does not bound the read. An empty list gives NAV_NO_ITEM.
U16 u16GrpHighlighted() {
  return s_u16HighlightIndex < s_u16ShowItemsCount && s_u16HighlightIndex < NAV_GROUP_SHOW_MAX
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

// Returns a pointer into the store, not a copy, and null unless the slot holds a group header.
// Callers copy what they need before they change the store.
const GROUP_HEADER* pGroupHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  return s != nullptr && s->header.u8Status == WPT_STATUS_GROUP_HEADER ? &s->header : nullptr;
}

// The share class offered for a group: that of the directory shown (a
// group in the root's class when none is shown).
U8 u8GroupSharedOfDirectory() {
  BOOLEAN bDisabled = TRUE;
  U8 u8Shared = 1;
  T_NAV_GROUP_vOperateShareProperty(&bDisabled, &u8Shared);
  return u8Shared;
}

// Has to run before the window opens, or the footer still shows the time of the previous group.
// Text beyond 95 characters is cut.
void vGroupFooter(U32 u32Time) {
  char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)u32Time, TRUE, TRUE, sTime, sDate, nullptr);
  snprintf(s_acGroupFooter, sizeof s_acGroupFooter, "%s: %s %s", pcGrpText(Created), sTime, sDate);
}

// Rebuilds the array for each opening, so highlight and list state of the last dialog do not carry
// over. The fields point at the static buffers, which is why callers may still fill those after
// this call.
void vBuildGroupFields(LANG_TEXT saveLabel) {
  s_GroupFields[G_NAME] = EDIT_FIELD{Mgr_Name, 0,       EDIT_TYPE_CHAR, GROUP_NAME_LEN, s_acGroupName, "CCCCCCCCCCC",
                                     0,        FALSE,   nullptr,        nullptr,        0,             FALSE};
  s_GroupFields[G_SHARED] = EDIT_FIELD{Shared,  -1,    EDIT_TYPE_ICON_VAR, 1, s_acGroupShared, "V", 0, FALSE, nullptr,
                                       s_IconListShareLock, 2, TRUE};
  s_GroupFields[G_VISIBLE] = EDIT_FIELD{Visible, -1,    EDIT_TYPE_ICON_VAR, 1, s_acGroupVisible, "V", 0, FALSE, nullptr,
                                        s_IconListShowHide, 2, FALSE};
  s_GroupFields[G_SAVE] =
      EDIT_FIELD{saveLabel, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  // An entry with a null name ends the array.
  s_GroupFields[G_END] = EDIT_FIELD{};
}

// The height is five text lines plus a fixed 66; a line height of 20 gives 5 * 20 + 66 = 166.
void vOpenGroupWindow(LANG_TEXT title, U16 u16Index) {
  const S32 h = 5 * s32GrpLineHeight() + 66;
  T_NAV_GROUP_vOpenEditWindow(&s_GroupWindow, s_GroupFields, title, h, &s_GroupHeaderData,
                              T_NAV_GROUP_bUpdateEditDataGroup, T_NAV_GROUP_vSaveGroupHeader, u16Index, s_apGroupFooter,
                              nullptr);
}

// Groups and routes have separate entry functions. A directory that is neither leaves the view as
// it was.
void vGrpEnter(U16 u16Dir, U16 u16Item) {
  if (T_NAV_GROUP_bIsGroup(u16Dir))
    T_NAV_GROUP_bEnterGroup(u16Dir, u16Item);
  else if (T_NAV_GROUP_bIsRoute(u16Dir))
    T_NAV_GROUP_bEnterRoute(u16Dir, u16Item);
}

// A stored name of full length has no terminator, so the precision keeps the read inside the
// array. The result in ac is terminated.
void vGroupName(char* ac, size_t n, const GROUP_HEADER* h) {
  snprintf(ac, n, "%.*s", (int)strnlen(h->sName, sizeof h->sName), h->sName);
}

// The low bar of a group edit: "Save" and the group's name.
void vLowBarSave(const char* pcName) {
  snprintf(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, "%s %s", pcGrpText(Nav_Save), pcName);
}

// Links the items both ways: the last two values of an item are its predecessor and its successor,
// and both sides must agree when one is inserted. Delete ends the chain until
// T_NAV_GROUP_bOpenGroupMenu attaches more.
bool bBuildGroupMenu() {
  s_GroupMenuOpen = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, Mgr_Open, nullptr, nullptr,
                                        T_NAV_GROUP_vOpenDirectory, nullptr, &s_GroupMenuAddRemove};
  s_GroupMenuAddRemove = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, Mgr_Add_Remove, nullptr, nullptr,
                                             T_NAV_GROUP_vAddRemoveGroup, &s_GroupMenuOpen, &s_GroupMenuEdit};
  s_GroupMenuEdit = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, Edit, nullptr, nullptr,
                                        T_NAV_GROUP_vEditGroup, &s_GroupMenuAddRemove, &s_GroupMenuDelete};
  // "Delete Group?" for the highlighted group.
  s_GroupMenuDelete = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, Delete, nullptr, nullptr,
                                          T_NAV_GROUP_vDeleteGroupEX, &s_GroupMenuEdit, nullptr};
  return true;
}
// Builds the menu during static initialisation. It has to stay below the items it fills, which are
// defined further up in the same unit.
const bool s_bGroupMenuBuilt = bBuildGroupMenu();

}  // namespace

POPUP_EDIT_WINDOW* T_NAV_GROUP_pGroupEditWindow(void) { return &s_GroupWindow; }

void T_NAV_GROUP_vNewGroup(U32) {
  s_GroupHeaderData = GROUP_HEADER{};
  std::memset(s_acGroupName, 0, sizeof s_acGroupName);
  S32 s32Counter = 1;
  if (!H_DATABASE_bFetchS32(FCID("SGID"), &s32Counter, nullptr, nullptr)) s32Counter = 1;
  // The value before the increment below; taken later it would be one too high to put back.
  s_s32OldGroupCount2Name = s32Counter;
  // A counter another unit or a damaged file left out of range still gives
  // a name of at most 11 characters.
  snprintf(s_acGroupName, sizeof s_acGroupName, "GP%03d", (int)std::clamp<S32>(s32Counter, 0, 999999999));
  // A counter of 7 gives "GP007" now and stores 8 for the next group. At 0x7FFFFFFF it stays put,
  // because adding 1 would overflow a signed value.
  H_DATABASE_bUpdateEverythingS32(FCID("SGID"), s32Counter + (s32Counter < 0x7FFFFFFF ? 1 : 0), 2, D_UNKNOWN, nullptr,
                                  (U32)-1);
  if (!T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID)) return;
  // Tested before the dialog opens, so a full store is reported before the user has typed a name.
  if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
    T_NAV_vSetNavUIError(No_Groups);
    vGrpTone(false);
    return;
  }
  // Saving a new group leads straight on to choosing its items, hence this label in place of
  // "Save".
  vBuildGroupFields(Add_Items);
  s_acGroupShared[0] = (char)u8GroupSharedOfDirectory();
  U32 u32Now = 0;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr)) u32Now = 0;
  s_GroupHeaderData.u32DateTime = u32Now;
  s_acGroupVisible[0] = 1;
  vGroupFooter(u32Now);
  vOpenGroupWindow(Create_New_Group, NAV_NO_ITEM);
  // Marks the open dialog as one for a new group. The save callback clears the flag, both for an
  // empty name and when it goes on to create the group.
  s_bNewGroupCreated = TRUE;
  log_me("navigation data manager: new group dialog, \"%s\"", s_acGroupName);
}

void T_NAV_GROUP_vEditGroup(U32) {
  std::memset(s_acGroupName, 0, sizeof s_acGroupName);
  const U16 id = u16GrpHighlighted();
  const GROUP_HEADER* h = pGroupHeader(id);
  if (h == nullptr) {
    // The menu offers Edit on groups only; a group gone meanwhile opens nothing.
    vGrpTone(false);
    return;
  }
  vBuildGroupFields(Nav_Save);
  // Copies the whole header, so icon, time and parent stay as stored; the update callback
  // overwrites name, share class and visibility.
  s_GroupHeaderData = *h;
  vGroupName(s_acGroupName, sizeof s_acGroupName, h);
  // The store keeps negative flags and the dialog positive ones, so both are inverted: a set bHide
  // gives Visible 0, the empty button.
  s_acGroupShared[0] = h->bWpNotShared ? 0 : 1;
  s_acGroupVisible[0] = h->bHide ? 0 : 1;
  vGroupFooter(h->u32DateTime);
  vOpenGroupWindow(Edit_group, id);
  log_me("navigation data manager: edit group dialog, \"%s\"", s_acGroupName);
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* pWin) {
  auto* r = static_cast<GROUP_HEADER*>(pWin->pData);
  const EDIT_FIELD* f = pWin->pEditFields;
  // Clearing first removes the tail of a longer earlier name, as the memcpy below writes n
  // characters and no terminator.
  std::memset(r->sName, 0, sizeof r->sName);
  const char* name = f[G_NAME].value_string;
  // Trailing blanks go, but one character is kept: "AB" with two blanks gives length 2, a name of
  // nothing but blanks gives one blank. The save callback tests for that single blank.
  size_t n = strnlen(name, WAYPOINT_NAME_SIZE);
  while (n > 1 && name[n - 1] == ' ') n--;
  std::memcpy(r->sName, name, n);
  // A value of 1 means on; anything else is taken as not shared, or hidden.
  const U8 u8Shared = (U8)f[G_SHARED].value_string[0], u8Visible = (U8)f[G_VISIBLE].value_string[0];
  r->bWpNotShared = u8Shared == 1 ? 0 : 1;
  r->bHide = u8Visible == 1 ? 0 : 1;
  return TRUE;
}

// Takes one of four paths: an empty name returns to the list with no store write, NAV_NO_ITEM
// creates a group and starts its edit, a share class changed meanwhile leads to a copy, and
// otherwise name and visibility go into the existing group.
void T_NAV_GROUP_vSaveGroupHeader(void* pData, U16 u16Index) {
  // A local copy, so reuse of the scratch header by later calls cannot alter what is being saved.
  const GROUP_HEADER edited = *static_cast<const GROUP_HEADER*>(pData);
  if ((edited.sName[0] == ' ' && edited.sName[1] == '\0') || edited.sName[0] == '\0') {
    s_u32GroupEditUndoListCount = 0;
    s_InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vRefreshDirectory();
    s_bNewGroupCreated = FALSE;
    return;
  }
  const U16 u16Dir = s_u16CurrentGroupID;
  char acName[WAYPOINT_NAME_SIZE + 1];
  vGroupName(acName, sizeof acName, &edited);
  if (u16Index == NAV_NO_ITEM) {
    s_bNewGroupCreated = FALSE;
    // Starts from zeros and takes over chosen fields, so leftovers of the scratch header do not
    // reach the store. NAV_NO_ITEM as first body index means a group without items.
    GROUP_HEADER h{};
    h.u8Status = WPT_STATUS_GROUP_HEADER;
    h.bWpNotShared = edited.bWpNotShared;
    h.bHide = edited.bHide;
    h.u8Icon = edited.u8Icon;
    h.u32DateTime = edited.u32DateTime;
    h.u16ParentIndex = u16Dir;
    h.u16FirstBodyIndex = NAV_NO_ITEM;
    std::memcpy(h.sName, edited.sName, sizeof h.sName);
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
    if (id == NAV_NO_ITEM) {
      log_me("navigation data manager: no room for the new group");
      return;
    }
    if (!T_NAV_GROUP_DATA_bAddLink(u16Dir, id)) log_me("navigation data manager: new group %u not linked", id);
    vGrpEnter(u16Dir, id);
    snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s", pcGrpText(Select_items_and_save));
    vLowBarSave(acName);
    s_u16CurrentEditGroupID = id;
    s_u32GroupEditUndoListCount = 0;
    s_GroupMgrMode = MODE_EDIT_GROUP;
    s_InputState = STATE_ITEM_LIST;
    // Names the group to remove if this edit is discarded. T_NAV_GROUP_vAddRemoveGroup stores
    // NAV_NO_ITEM instead, because its group existed before the edit.
    s_u16GroupIndexBackupForDelete = id;
    T_NAV_vActivateUpdateHideStatus();
    log_me("navigation data manager: group \"%s\" created as %u", acName, (unsigned)id);
    return;
  }
  // Looked up again, since the group may have gone or changed while the dialog was open.
  const GROUP_HEADER* stored = pGroupHeader(u16Index);
  if (stored == nullptr) {
    log_me("navigation data manager: group %u gone before its edit was saved", (unsigned)u16Index);
    T_NAV_GROUP_vRefreshDirectory();
    return;
  }
  // The share class cannot change in the dialog: a class that differs is
  // one changed elsewhere while it was open. The group then goes back to the
  // class shown, as a copy in its parent (the edited name is not applied).
  if (edited.bWpNotShared != stored->bWpNotShared) {
    // Asked before the copy is made, while the old id is still the one to compare with; the
    // default then moves to the copy.
    const BOOLEAN bWasDefault = T_NAV_GROUP_DATA_nGetDefaultGroup() == u16Index ? TRUE : FALSE;
    T_NAV_GROUP_u16CopySelectedGroupContent(u16Index, stored->u16ParentIndex, edited.bWpNotShared);
    const U16 u16Copy = T_NAV_GROUP_u16LastGroupCopy();
    // The old link goes only once a copy exists. Without one the original stays linked and is
    // shown instead.
    if (u16Copy != NAV_NO_ITEM) {
      if (bWasDefault) T_NAV_GROUP_DATA_bSetDefaultGroup(u16Copy);
      // The link is found wherever it lies: in the root it stands on the
      // side of the class it was linked with, not of the new one.
      T_NAV_GROUP_DATA_u32RemoveLinkSet(u16Dir, &u16Index, 1);
    }
    const U16 u16Shown = u16Copy != NAV_NO_ITEM ? u16Copy : u16Index;
    vGrpEnter(u16Dir, u16Shown);
    T_NAV_GROUP_vSwitchToBrowseMode();
    s_u16CurrentEditGroupID = u16Shown;
    s_u32GroupEditUndoListCount = 0;
    s_InputState = STATE_ITEM_LIST;
    T_NAV_vActivateUpdateHideStatus();
    log_me("navigation data manager: group %u changed its share class meanwhile; copied back as %u",
           (unsigned)u16Index, (unsigned)u16Copy);
    return;
  }
  // The stored header with the new name and visibility.
  GROUP_HEADER h = *stored;
  // Writing into the stored header, not the edited one, keeps changes made elsewhere meanwhile,
  // for instance to the icon.
  std::memcpy(h.sName, edited.sName, sizeof h.sName);
  h.bHide = edited.bHide;
  T_NAV_GROUP_DATA_bModifyGroup(u16Index, &h);
  vGrpEnter(u16Dir, u16Index);
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16CurrentEditGroupID = u16Index;
  s_u32GroupEditUndoListCount = 0;
  s_InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
  log_me("navigation data manager: group %u saved as \"%s\"%s", (unsigned)u16Index, acName,
         h.bHide ? ", hidden" : "");
}

// Switches the manager to edit mode without a dialog. Nothing is written to the store here.
void T_NAV_GROUP_vAddRemoveGroup(U32) {
  const U16 id = u16GrpHighlighted();
  const GROUP_HEADER* h = pGroupHeader(id);
  if (h == nullptr) {
    vGrpTone(false);
    return;
  }
  char acName[WAYPOINT_NAME_SIZE + 1];
  vGroupName(acName, sizeof acName, h);
  vLowBarSave(acName);
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s: %s, %s %s", pcGrpText(Edit_group), acName,
           pcGrpText(Then_select), pcGrpText(Nav_Save));
  s_GroupMgrMode = MODE_EDIT_GROUP;
  s_u16CurrentEditGroupID = id;
  // The undo list starts empty, so a discard does not reach back into an earlier edit.
  s_u32GroupEditUndoListCount = 0;
  s_u16GroupIndexBackupForDelete = NAV_NO_ITEM;
  vGrpTone(true);
}

BOOLEAN T_NAV_GROUP_bOpenGroupMenu(U16 id) {
  (void)s_bGroupMenuBuilt;
  if (!T_NAV_GROUP_bIsGroup(id)) return FALSE;
  // The tail depends on the group, so it is attached anew at each opening. A null result ends the
  // menu at Delete.
  s_GroupMenuDelete.next = T_NAV_GROUP_pCopyMoveMenu(id);
  if (s_GroupMenuDelete.next != nullptr) s_GroupMenuDelete.next->last = &s_GroupMenuDelete;
  // Follows the linking, so that the attached items are reset as well.
  for (GROUP_MGR_MENU_ITEM* p = &s_GroupMenuOpen; p != nullptr; p = p->next) p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  s_GroupMenuPopup.pMenu = &s_GroupMenuOpen;
  s_GroupMenuPopup.bVeticalCentered = TRUE;
  s_GroupMenuPopup.parent.ptAnchor = s_PtItemListRightClickMenu;
  T_NAV_GROUP_vGeneralInitPopupMenu(&s_GroupMenuPopup);
  return TRUE;
}

// Changes nothing itself; the discarding is left to the callback passed along.
void T_NAV_GROUP_vAskExitAndDiscard(void) {
  T_NAV_GROUP_vAskConfirmation(pcGrpText(Exit_and_Discard), T_NAV_GROUP_vDiscardChangesConfirm, nullptr);
}
