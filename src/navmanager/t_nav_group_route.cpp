// The route dialogs of the manager: "New Route" (an empty route in the
// group shown, then its waypoints are picked in the list), "Edit Route"
// (name and visibility; also over the chart for a route picked there),
// "Save as Route" (a copy under a new name), "Add/Remove" (the route edit
// mode), "Reorder" (moving a waypoint up or down the route) and "Delete"
// of a waypoint inside the route being edited.
//
// Each dialog edits a static copy of the route; the store changes in the
// save callbacks (resource 9 held by the engine), except the reordering,
// which swaps in the store's record and leaves the saving to the low bar.
// Route records may come from cards or other units: the waypoint count is
// bounded by 50 before any loop and a name is read at most 20 characters.
#include "navmanager/t_nav_group_route.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_route.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"
#include "ui/u_keyboard.h"

namespace {

const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Shared[NUM_LANGUAGES] = UI_TEXT(Shared);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const Created[NUM_LANGUAGES] = UI_TEXT(Created);
const char* const Mgr_New_Route[NUM_LANGUAGES] = UI_TEXT(Mgr_New_Route);
const char* const Edit_Route_Title[NUM_LANGUAGES] = UI_TEXT(Edit_Route_Title);
const char* const Save_As_Route[NUM_LANGUAGES] = UI_TEXT(Save_As_Route);
const char* const Plan_Route[NUM_LANGUAGES] = UI_TEXT(Plan_Route);
const char* const Fix_Required[NUM_LANGUAGES] = UI_TEXT(Fix_Required);
const char* const No_Routes[NUM_LANGUAGES] = UI_TEXT(No_Routes);
const char* const Edit_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Edit_Canceled_By_Nav);
const char* const Must_specify_new_name[NUM_LANGUAGES] = UI_TEXT(Must_specify_new_name);
const char* const Select_items_and_save[NUM_LANGUAGES] = UI_TEXT(Select_items_and_save);
const char* const Then_select[NUM_LANGUAGES] = UI_TEXT(Then_select);
const char* const Reorder_Instruction[NUM_LANGUAGES] = UI_TEXT(Reorder_Instruction);
const char* const Mgr_Reorder[NUM_LANGUAGES] = UI_TEXT(Mgr_Reorder);
const char* const Delete[NUM_LANGUAGES] = UI_TEXT(Delete);
const char* const Reverse[NUM_LANGUAGES] = UI_TEXT(Reverse);

const char* pcRtText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vRtTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// One less than the stored field, which leaves room for the terminator that
// T_NAV_GROUP_vNameFromField keeps.
constexpr int RT_NAME_LEN = ROUTE_NAME_SIZE - 1;
constexpr const char* RT_NAME_MASK = "CCCCCCCCCCCCCCCCCCC";

const void* const s_RtIconListShareLock[2] = {&unselected_radio_button, &selected_radio_button};
const void* const s_RtIconListShowHide[2] = {&unselected_radio_button, &selected_radio_button};

// Shared by the new and edit dialogs, as are the fields and the window, so opening one overwrites
// what the other had.
ROUTE s_RouteData;      // the new and edit dialogs' copy
ROUTE s_RouteSaveAs;    // the save-as dialog's copy
// The save-as dialog edits its name here too, so this buffer belongs to whichever route dialog was
// opened last.
char s_acRtName[ROUTE_NAME_SIZE + 1];
// These hold the byte values 0 and 1, not digits; they also index the two-icon lists. 1 means
// shared or visible, the reverse of the record's bRtNotShared and bHide.
char s_acRtShared[2], s_acRtVisible[2];
char s_acRtFooter[64];
// Points at the buffer and ends with a null, so vRtFooter can change the text without touching
// this list.
const char* s_apRtFooter[2] = {s_acRtFooter, nullptr};

// The values are positions in s_RouteFields and are used again when the dialog is read back.
// RF_END is the empty entry whose null name ends the walk in vRtOpen.
enum { RF_NAME, RF_SHARED, RF_VISIBLE, RF_SAVE, RF_END };
EDIT_FIELD s_RouteFields[RF_END + 1];
POPUP_EDIT_WINDOW s_RouteWindow;
// Name, save button and the empty entry that ends the list.
EDIT_FIELD s_RouteSaveAsFields[3];
POPUP_EDIT_WINDOW s_RouteSaveAsWindow;

GROUP_MGR_MENU_ITEM s_RouteEditMenuReorder, s_RouteEditMenuDelete, s_WaypointMenuReorderInRoute;
POPUP_MENU_WINDOW s_RouteEditMenuPopup;

EDIT_FIELD RtField(LANG_TEXT name, GROUP_MGR_EDIT_TYPE type, U16 len, char* value, const char* mask,
                   const void* const* list = nullptr, U16 n = 0) {
  // The values are matched to the members of EDIT_FIELD by position, so they must follow its
  // declaration order.
  return EDIT_FIELD{name, -1, type, len, value, mask, 21, FALSE, nullptr, list, n, FALSE};
}

// Rebuilds all the entries, which also resets bDisabled; callers therefore disable the Shared
// field after this call, not before.
void vRtBuildFields(LANG_TEXT saveLabel) {
  s_RouteFields[RF_NAME] = RtField(Mgr_Name, EDIT_TYPE_CHAR, RT_NAME_LEN, s_acRtName, RT_NAME_MASK);
  s_RouteFields[RF_SHARED] =
      RtField(Shared, EDIT_TYPE_ICON_VAR, 1, s_acRtShared, "V", s_RtIconListShareLock, 2);
  s_RouteFields[RF_VISIBLE] =
      RtField(Visible, EDIT_TYPE_ICON_VAR, 1, s_acRtVisible, "V", s_RtIconListShowHide, 2);
  s_RouteFields[RF_SAVE] = RtField(saveLabel, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_RouteFields[RF_SAVE].left_part_percent = 0;
  s_RouteFields[RF_END] = EDIT_FIELD{};
}

S32 RtF() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }

void vRtOpen(POPUP_EDIT_WINDOW* w, EDIT_FIELD* fields, LANG_TEXT title, S32 h, void* data,
             BOOLEAN (*update)(POPUP_EDIT_WINDOW*), void (*save)(void*, U16), U16 index, bool bFooter,
             POPUP_DESTROY_FP destroy) {
  // The first field starts with highlight 0 and the others with -1. The walk ends at the null
  // name, so the array must have its empty entry.
  for (EDIT_FIELD* f = fields; f->name != nullptr; f++) f->highlight = f == fields ? 0 : -1;
  T_NAV_GROUP_vOpenEditWindow(w, fields, title, h, data, update, save, index, bFooter ? s_apRtFooter : nullptr,
                              destroy);
}

void vRtFooter(U32 u32Time) {
  char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)u32Time, TRUE, TRUE, sTime, sDate, nullptr);
  // The text is cut to the buffer if the translated label is long.
  snprintf(s_acRtFooter, sizeof s_acRtFooter, "%s: %s %s", pcRtText(Created), sTime, sDate);
}

U16 u16RtHighlighted() {
  // Yields NAV_NO_ITEM for an index past the list or past the array, which the callers then refuse
  // as not being a route.
  return s_u16HighlightIndex < NAV_GROUP_SHOW_MAX && s_u16HighlightIndex < s_u16ShowItemsCount
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

// The stored record of a route id (null for any other id or a free slot).
ROUTE* pRtStored(U16 id) {
  // The result points into the store, so a write through it changes the stored route at once. The
  // count is not checked here; loops use u32RtCount.
  if (!T_NAV_GROUP_bIsRoute(id)) return nullptr;
  ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id));
  return r != nullptr && (r->nCount != 0 || r->u32DateTime != 0) ? r : nullptr;
}

// Limits the count of a damaged record: 200 becomes MAX_ROUTE_POINTS, the number of entries that
// anWaypoint is read for.
U32 u32RtCount(const ROUTE* r) { return std::min<U32>(r->nCount, MAX_ROUTE_POINTS); }

void vRtName(char* dst, size_t n, const ROUTE* r) {
  // The read stops at the end of the field even without a terminator; n must be at least 1.
  const size_t k = std::min(n - 1, strnlen(r->sName, sizeof r->sName));
  std::memcpy(dst, r->sName, k);
  dst[k] = '\0';
}

// TRUE (with the note and the refuse tone) while the route is travelled.
bool bRtInUse(U16 id) {
  // An id that is not a route is asked about as 0xFFFF instead of being turned into some route's
  // index.
  const U32 index = T_NAV_GROUP_bIsRoute(id) ? T_NAV_DATA_u32RouteIndex(id) : 0xFFFF;
  if (!T_NAV_bIsRouteActive(index)) return false;
  T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
  vRtTone(false);
  return true;
}

// The Shared value offered in the group shown.
U8 u8RtSharedOfDirectory() {
  if (T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID)) {
    GROUP_SLOT* g = T_NAV_pGetGroupSlot(s_u16CurrentGroupID);
    // The flag is reversed because the dialog's value 1 means shared. A directory that is not a
    // readable group offers shared.
    if (g != nullptr && g->header.u8Status == WPT_STATUS_GROUP_HEADER) return g->header.bWpNotShared ? 0 : 1;
  }
  return 1;
}

void vRtEnter(U16 u16Dir, U16 u16Item) {
  // Reads the directory's list again with the given item; an id that is neither a group nor a
  // route does nothing.
  if (T_NAV_GROUP_bIsGroup(u16Dir))
    T_NAV_GROUP_bEnterGroup(u16Dir, u16Item);
  else if (T_NAV_GROUP_bIsRoute(u16Dir))
    T_NAV_GROUP_bEnterRoute(u16Dir, u16Item);
}

// "Edit Route: NAME, then select Save" and "Save NAME".
void vRtEditTexts(const char* pcName) {
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s: %s, %s %s", pcRtText(Edit_Route_Title), pcName,
           pcRtText(Then_select), pcRtText(Nav_Save));
  snprintf(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, "%s %s", pcRtText(Nav_Save), pcName);
}

// The edit dialog's fields from a stored route.
void vRtFillFromStored(const ROUTE* r) {
  std::memset(s_acRtName, 0, sizeof s_acRtName);
  s_acRtFooter[0] = '\0';
  // Emptied before the null test, so without a record the name, footer and copy hold nothing from
  // an earlier dialog.
  s_RouteData = ROUTE{};
  if (r == nullptr) return;
  vRtName(s_acRtName, sizeof s_acRtName, r);
  s_acRtShared[0] = r->bRtNotShared ? 0 : 1;
  s_acRtVisible[0] = r->bHide ? 0 : 1;
  s_RouteData = *r;
  // The whole record was copied with its count as stored, so the count is bounded afterwards.
  s_RouteData.nCount = u32RtCount(r);
  vRtFooter(r->u32DateTime);
}

// Gives T_NAV_GROUP_vExitDialog the signature a popup's destroy callback needs.
void vRtExitChartDialog(POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); }

// The chart's editor shows only the popups over the current view.
void vRtRenderPopups(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  // The pointer is read once into a local, so the tests and the call use the same window. The
  // alarm is drawn first and the other popup after it.
  POPUP_ALARMWINDOW* a = s_pPopupAlarmWindow;
  if (a != nullptr && a->parent.bActive && a->parent.pDrawFunc != nullptr) a->parent.pDrawFunc(&a->parent, b);
  POPUP_WINDOW* p = s_pPopupWindow;
  if (p != nullptr && p->bActive && p->pDrawFunc != nullptr) p->pDrawFunc(p, b);
}

bool bRtBuildMenus() {
  auto node = [](GROUP_MGR_MENU_ITEM* p, LANG_TEXT t, void (*f)(U32)) {
    *p = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, f, nullptr, nullptr};
  };
  // The node calls clear the links, so next and last are joined only afterwards.
  node(&s_RouteEditMenuReorder, Mgr_Reorder, T_NAV_GROUP_vRouteEditReorder);
  node(&s_RouteEditMenuDelete, Delete, T_NAV_GROUP_vRouteEditDelete);
  s_RouteEditMenuReorder.next = &s_RouteEditMenuDelete;
  s_RouteEditMenuDelete.last = &s_RouteEditMenuReorder;
  // A separate item with the same action, because one item has a single next link and cannot stand
  // in two menus.
  node(&s_WaypointMenuReorderInRoute, Mgr_Reorder, T_NAV_GROUP_vRouteEditReorder);
  return true;
}
// Builds the menus during static initialisation, after the items declared above it; the value only
// serves to make that call happen.
const bool s_bRtMenusBuilt = bRtBuildMenus();

}  // namespace

void T_NAV_GROUP_vNameFromField(char* pDst, size_t nSize, const char* pcField) {
  if (pDst == nullptr || nSize == 0) return;
  // The whole field is zeroed, so no characters of a longer earlier name remain behind the new one
  // when the field is copied whole.
  std::memset(pDst, 0, nSize);
  if (pcField == nullptr) return;
  // Trailing blanks go, but the first character always stays: "HOME  " becomes "HOME", while three
  // blanks become one. T_NAV_GROUP_vSaveRouteHeader recognises an all-blank name by that single
  // blank.
  size_t n = strnlen(pcField, nSize - 1);
  while (n >= 2 && pcField[n - 1] == ' ') n--;
  std::memcpy(pDst, pcField, n);
}

// The window is static, so the address stays the same whether the dialog is open or not.
POPUP_EDIT_WINDOW* T_NAV_GROUP_pRouteEditWindow(void) { return &s_RouteWindow; }
POPUP_EDIT_WINDOW* T_NAV_GROUP_pRouteSaveAsWindow(void) { return &s_RouteSaveAsWindow; }

void T_NAV_GROUP_vNewRoute(U32) {
  S32 x = 0, y = 0;
  BOOLEAN bx = FALSE, by = FALSE;
  // Both coordinates must be fetched and flagged valid. Only that is of interest; x and y are not
  // used afterwards.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &by, nullptr) || !by ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &x, &bx, nullptr) || !bx) {
    T_NAV_vSetNavUIError(Fix_Required);
    vRtTone(false);
    return;
  }
  s_RouteData = ROUTE{};
  std::memset(s_acRtName, 0, sizeof s_acRtName);
  // Only finds out whether there is room and supplies the number for the name; the slot actually
  // used is the one T_NAV_nAddRoute returns at saving.
  const U16 u16Slot = T_NAV_u16FindAvailableRoute(FALSE);
  if (u16Slot == NAV_NO_ITEM) {
    T_NAV_vSetNavUIError(No_Routes);
    vRtTone(false);
    return;
  }
  // Slots count from 0 and names from 1, so slot 4 is offered as RT005.
  snprintf(s_acRtName, sizeof s_acRtName, "RT%03d", (int)u16Slot + 1);
  // The new route is linked to the group shown when it is saved, so the dialog opens only inside a
  // group.
  if (!T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID)) return;
  vRtBuildFields(Plan_Route);
  s_acRtShared[0] = (char)u8RtSharedOfDirectory();
  s_acRtVisible[0] = 1;
  U32 u32Now = 0;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr)) u32Now = 0;
  // The time also marks the record as used: a new route has no waypoints, and pRtStored takes a
  // count of 0 with a time of 0 for a free slot.
  s_RouteData.u32DateTime = u32Now;
  vRtFooter(u32Now);
  // The value follows the group shown and is displayed without being editable.
  s_RouteFields[RF_SHARED].bDisabled = TRUE;
  // NAV_NO_ITEM as the index tells T_NAV_GROUP_vSaveRouteHeader to add a route instead of changing
  // one.
  vRtOpen(&s_RouteWindow, s_RouteFields, Mgr_New_Route, 5 * RtF() + 66, &s_RouteData,
          T_NAV_GROUP_bUpdateEditDataRoute, T_NAV_GROUP_vSaveRouteHeader, NAV_NO_ITEM, true, nullptr);
  s_bNewRouteCreated = 1;
  log_me("navigation data manager: new route dialog, \"%s\"", s_acRtName);
}

void T_NAV_GROUP_vEditRoute(U32) {
  const U16 id = u16RtHighlighted();
  // Asked first, since a route being travelled must not be edited; the note and the tone are
  // already given there.
  if (bRtInUse(id)) return;
  const ROUTE* r = pRtStored(id);
  if (r == nullptr) {
    // Only routes offer "Edit Route"; a route gone meanwhile opens nothing.
    vRtTone(false);
    return;
  }
  vRtBuildFields(Nav_Save);
  vRtFillFromStored(r);
  s_RouteFields[RF_SHARED].bDisabled = TRUE;
  // The route's id travels with the window and comes back as nIndex when the dialog is saved.
  vRtOpen(&s_RouteWindow, s_RouteFields, Edit_Route_Title, 5 * RtF() + 66, &s_RouteData,
          T_NAV_GROUP_bUpdateEditDataRoute, T_NAV_GROUP_vSaveRouteHeader, id, true, nullptr);
}

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16Index) {
  log_me("[%d]%s: route index to edit = %d\n", __LINE__, "T_NAV_GROUP_vEditSpecifiedRoute_Setup", (int)u16Index);
  // The caller passes a bare route number; adding the base bits gives the id that the other
  // functions here expect.
  const U16 id = (U16)(u16Index | NAV_ROUTE_ID_BASE);
  log_me("[%d]%s: big index = %d\n", __LINE__, "T_NAV_GROUP_vEditSpecifiedRoute_Setup", (int)id);
  const ROUTE* r = pRtStored(id);
  if (r == nullptr) {
    log_me("navigation data manager: no route %d to edit", (int)u16Index);
    vRtTone(false);
    return FALSE;
  }
  vRtBuildFields(Nav_Save);
  vRtFillFromStored(r);
  s_RouteFields[RF_SHARED].bDisabled = TRUE;
  // Unlike the dialogs opened from the list, this one gets a destroy callback, so closing it also
  // leaves the manager's dialog state.
  vRtOpen(&s_RouteWindow, s_RouteFields, Edit_Route_Title, 6 * (RtF() + 15) - 9, &s_RouteData,
          T_NAV_GROUP_bUpdateEditDataRoute, T_NAV_GROUP_vSaveRouteHeader, id, true, vRtExitChartDialog);
  // This dialog can open over the chart, so it registers the keys and a drawing layer itself.
  U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(vRtRenderPopups, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  // No directory of the manager is on show behind this dialog.
  s_u16CurrentGroupID = NAV_NO_ITEM;
  s_InputState = STATE_ITEM_LIST;
  s_GroupMgrMode = MODE_WAYPOINTSETTINGS;
  vRtTone(true);
  return FALSE;
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWin) {
  auto* r = static_cast<ROUTE*>(pWin->pData);
  // TRUE lets the save go on, and T_NAV_GROUP_vSaveRouteHeader does nothing with null data.
  if (r == nullptr) return TRUE;
  EDIT_FIELD* f = pWin->pEditFields;
  T_NAV_GROUP_vNameFromField(r->sName, sizeof r->sName, f[RF_NAME].value_string);
  // The dialog shows "shared" and the record stores "not shared", so 0 in the field becomes 1 in
  // the record.
  r->bRtNotShared = f[RF_SHARED].value_string[0] == 0 ? 1 : 0;
  r->bHide = f[RF_VISIBLE].value_string[0] == 0 ? 1 : 0;
  return TRUE;
}

// Serves both dialogs: NAV_NO_ITEM adds the copy as a new route and goes on to picking its
// waypoints; a route id updates that record and returns to browsing.
void T_NAV_GROUP_vSaveRouteHeader(void* pData, U16 nIndex) {
  const auto* copy = static_cast<const ROUTE*>(pData);
  if (copy == nullptr) return;
  const size_t n = strnlen(copy->sName, sizeof copy->sName);
  // T_NAV_GROUP_vNameFromField removes trailing blanks down to one character, so a name it made
  // can end in a blank only when it is that one blank.
  if (n >= 1 && copy->sName[n - 1] == ' ') {
    // A name of blanks only: nothing is stored.
    s_InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vRefreshDirectory();
    s_bNewRouteCreated = 0;
    return;
  }
  if (nIndex == NAV_NO_ITEM) {
    s_bNewRouteCreated = 0;
    // Starts from zeros and takes over only the listed fields.
    ROUTE rec{};
    rec.nCount = u32RtCount(copy);
    rec.bRtNotShared = copy->bRtNotShared;
    rec.bHide = copy->bHide;
    rec.u32DateTime = copy->u32DateTime;
    std::memcpy(rec.sName, copy->sName, sizeof rec.sName);
    std::memcpy(rec.anWaypoint, copy->anWaypoint, sizeof rec.anWaypoint);
    T_NAV_vActivateUpdateHideStatus();
    const U16 u16Slot = T_NAV_nAddRoute(&rec);
    if (u16Slot == NAV_NO_ITEM) {
      log_me("navigation data manager: no room for the new route");
      return;
    }
    const U16 id = T_NAV_DATA_u16RouteId(u16Slot);
    // The link needs the id, which is known only once the route has its slot; a route that found
    // no slot returns before this and leaves the group unchanged.
    T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
    s_u16RouteIndexBackupForDelete = id;
    s_u16NewAddedItemParentGroupID = s_u16CurrentGroupID;
    // The list is read again first, so the new route is in it; the bar texts are written after
    // that so that they are the last ones set.
    vRtEnter(s_u16CurrentGroupID, id);
    char acName[ROUTE_NAME_SIZE + 1];
    vRtName(acName, sizeof acName, &rec);
    snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s", pcRtText(Select_items_and_save));
    snprintf(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, "%s %s", pcRtText(Nav_Save), acName);
    // The dialog made an empty route; this mode lets its waypoints be picked in the list, with
    // s_u16CurrentEditGroupID naming the route they go to.
    s_GroupMgrMode = MODE_EDIT_ROUTE;
    s_InputState = STATE_ITEM_LIST;
    s_u16CurrentEditGroupID = id;
    log_me("navigation data manager: route \"%s\" made as %u", acName, (unsigned)id);
    return;
  }
  // Looked up again because the route may have been deleted while the dialog was open.
  ROUTE* stored = pRtStored(nIndex);
  if (stored == nullptr) {
    log_me("navigation data manager: the route edited is gone");
    s_InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vRefreshDirectory();
    return;
  }
  // Begins with the stored record, so fields the dialog does not handle keep their stored values.
  ROUTE rec = *stored;
  // The dialog shows the share class without letting it change, so the
  // stored class and time are always kept.
  if (copy->bRtNotShared != stored->bRtNotShared)
    log_me("navigation data manager: route %u keeps its share class", (unsigned)nIndex);
  rec.nCount = u32RtCount(copy);
  rec.bHide = copy->bHide;
  std::memcpy(rec.sName, copy->sName, sizeof rec.sName);
  std::memcpy(rec.anWaypoint, copy->anWaypoint, sizeof rec.anWaypoint);
  // The store takes the route's index, while the dialog and the lists use its id.
  T_NAV_bSaveRoute(T_NAV_DATA_u32RouteIndex(nIndex), &rec, FALSE);
  // The backup is the record as just saved, not as it was before the dialog.
  s_RouteBackupForEdit = rec;
  s_u16RouteIndexBackupForEdit = nIndex;
  vRtEnter(s_u16CurrentGroupID, nIndex);
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s", pcRtText(Edit_Route_Title));
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16CurrentEditGroupID = nIndex;
  s_InputState = STATE_ITEM_LIST;
}

void T_NAV_GROUP_vSaveAsRoute(U32) {
  const U16 id = u16RtHighlighted();
  // The source is only read, so a route being travelled may be copied too; there is no bRtInUse
  // test.
  const ROUTE* r = pRtStored(id);
  if (r == nullptr) {
    vRtTone(false);
    return;
  }
  std::memset(s_acRtName, 0, sizeof s_acRtName);
  vRtName(s_acRtName, sizeof s_acRtName, r);
  // Stays empty while the dialog is open; T_NAV_GROUP_bUpdateSaveAsDataRoute fills it from the
  // source when the fields are read.
  s_RouteSaveAs = ROUTE{};
  s_RouteSaveAsFields[0] = RtField(Mgr_Name, EDIT_TYPE_CHAR, RT_NAME_LEN, s_acRtName, RT_NAME_MASK);
  s_RouteSaveAsFields[1] = RtField(Nav_Save, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_RouteSaveAsFields[1].left_part_percent = 0;
  s_RouteSaveAsFields[2] = EDIT_FIELD{};
  // The id passed here is the source to copy from, not a record to overwrite.
  vRtOpen(&s_RouteSaveAsWindow, s_RouteSaveAsFields, Save_As_Route, 3 * (RtF() + 15), &s_RouteSaveAs,
          T_NAV_GROUP_bUpdateSaveAsDataRoute, T_NAV_GROUP_vSaveAsRouteHeader, id, false, nullptr);
}

BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* pWin) {
  auto* r = static_cast<ROUTE*>(pWin->pData);
  if (r == nullptr) return TRUE;
  T_NAV_GROUP_vNameFromField(r->sName, sizeof r->sName, pWin->pEditFields[0].value_string);
  const ROUTE* src = pRtStored(pWin->u32Index);
  if (src == nullptr) return TRUE;
  // Only the source's own name is refused, compared case by case: "Bay" may be saved as "BAY".
  // Other routes' names are not looked at.
  if (std::strncmp(src->sName, r->sName, sizeof r->sName) == 0) {
    T_NAV_vSetNavUIError(Must_specify_new_name);
    return FALSE;
  }
  r->nCount = u32RtCount(src);
  r->bRtNotShared = src->bRtNotShared;
  r->bHide = src->bHide;
  // The copy keeps the time of its source instead of taking the present one.
  r->u32DateTime = src->u32DateTime;
  std::memcpy(r->anWaypoint, src->anWaypoint, sizeof r->anWaypoint);
  return TRUE;
}

// The index is not needed, as the update callback has already put the source's contents into the
// copy.
void T_NAV_GROUP_vSaveAsRouteHeader(void* pData, U16) {
  const auto* copy = static_cast<const ROUTE*>(pData);
  if (copy == nullptr) return;
  ROUTE rec{};
  rec.nCount = u32RtCount(copy);
  rec.bRtNotShared = copy->bRtNotShared;
  rec.bHide = copy->bHide;
  rec.u32DateTime = copy->u32DateTime;
  std::memcpy(rec.sName, copy->sName, sizeof rec.sName);
  std::memcpy(rec.anWaypoint, copy->anWaypoint, sizeof rec.anWaypoint);
  T_NAV_vActivateUpdateHideStatus();
  const U16 u16Slot = T_NAV_nAddRoute(&rec);
  // NAV_NO_ITEM must be kept as it is; passing it through the id conversion would turn it into
  // something that looks like a route.
  const U16 id = u16Slot == NAV_NO_ITEM ? NAV_NO_ITEM : T_NAV_DATA_u16RouteId(u16Slot);
  if (u16Slot != NAV_NO_ITEM) {
    T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
    T_NAV_bSaveRoute(u16Slot, &rec, FALSE);
    s_RouteBackupForEdit = rec;
    s_u16RouteIndexBackupForEdit = id;
  } else {
    log_me("navigation data manager: no room for the route copy");
  }
  // Done on failure as well, so the group is listed again with NAV_NO_ITEM as the item asked for.
  vRtEnter(s_u16CurrentGroupID, id);
  s_InputState = STATE_ITEM_LIST;
}

// Opens no dialog: it sets the mode, the texts and the route being edited, and the following picks
// in the list do the rest.
void T_NAV_GROUP_vAddRemoveRoute(U32) {
  const U16 id = u16RtHighlighted();
  if (bRtInUse(id)) return;
  const ROUTE* r = pRtStored(id);
  if (r == nullptr) return;
  char acName[ROUTE_NAME_SIZE + 1];
  vRtName(acName, sizeof acName, r);
  vRtEditTexts(acName);
  s_GroupMgrMode = MODE_EDIT_ROUTE;
  s_u16CurrentEditGroupID = id;
  // Copied by value, because r points into the store and would show the changes made during
  // editing.
  s_RouteBackupForEdit = *r;
  s_u16RouteIndexBackupForEdit = id;
}

void T_NAV_GROUP_vRouteEditReorder(U32) {
  // Works on the route whose waypoints are listed, not on the highlighted row, which is one of
  // those waypoints.
  const U16 id = s_u16CurrentGroupID;
  if (bRtInUse(id)) return;
  s_u16CurrentEditGroupID = id;
  const ROUTE* r = pRtStored(id);
  // Moving needs at least two waypoints; with fewer, the mode and the instruction stay as they
  // are.
  if (r != nullptr && u32RtCount(r) >= 2) {
    snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s", pcRtText(Reorder_Instruction));
    s_GroupMgrMode = MODE_REORDER_WAYPOINT_IN_ROUTE;
  }
  vRtTone(true);
}

void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 s32Index, BOOLEAN bIsUp) {
  // The swap below acts on the stored record itself, so the new order is in the store before
  // anything is saved.
  ROUTE* r = pRtStored(s_u16CurrentGroupID);
  if (r == nullptr) return;
  const S32 n = (S32)u32RtCount(r);
  if (n < 2) return;
  // Moves past either end do nothing. With 3 waypoints, up works from 1 and 2, down from 0 and 1;
  // index 1 moved up exchanges entries 0 and 1.
  if (bIsUp && s32Index >= 1 && s32Index < n)
    std::swap(r->anWaypoint[s32Index - 1], r->anWaypoint[s32Index]);
  else if (!bIsUp && s32Index >= 0 && s32Index < n - 1)
    std::swap(r->anWaypoint[s32Index], r->anWaypoint[s32Index + 1]);
  // The list of the route shown again, the page where it was.
  if (s_u16CurrentGroupPathDepth >= 1 && s_u16CurrentGroupPathDepth <= NAV_GROUP_PATH_ROWS) {
    // The path has one row for each level, counted from 1, so depth 2 writes row 1; the depth was
    // checked above because it addresses the array.
    char* row = s_strGroupPath[s_u16CurrentGroupPathDepth - 1];
    std::memset(row, 0, NAV_GROUP_PATH_NAME);
    vRtName(row, NAV_GROUP_PATH_NAME, r);
  }
  // The listed ids are refreshed from the record before T_NAV_GROUP_vFillPage builds the page from
  // them.
  for (S32 i = 0; i < n; i++) s_u16ListIDs[i] = r->anWaypoint[i];
  s_u16ListCount = (U16)n;
  T_NAV_GROUP_vFillPage();
  snprintf(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText, "%s",
           pcRtText(Reverse));
}

void T_NAV_GROUP_vRouteEditDelete(U32) {
  const U16 id = u16RtHighlighted();
  const U16 route = s_u16CurrentGroupID;
  // Needs a route as the directory shown and a highlighted entry in it; otherwise there is no link
  // to remove.
  if (!T_NAV_GROUP_bIsRoute(route) || id == NAV_NO_ITEM) {
    vRtTone(false);
    return;
  }
  T_NAV_GROUP_DATA_bRouteRemoveLink(route, id);
  // The entries behind the removed one have moved, so the route is entered again to rebuild its
  // list.
  T_NAV_GROUP_bEnterRoute(route, id);
}

void T_NAV_GROUP_vOpenRouteEditMenu(void) {
  (void)s_bRtMenusBuilt;
  // The items are static and keep their state between openings, so the whole chain is set to idle
  // before it is shown again.
  for (GROUP_MGR_MENU_ITEM* p = &s_RouteEditMenuReorder; p != nullptr; p = p->next)
    p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  s_RouteEditMenuPopup.pMenu = &s_RouteEditMenuReorder;
  s_RouteEditMenuPopup.bVeticalCentered = TRUE;
  s_RouteEditMenuPopup.parent.ptAnchor = s_PtItemListRightClickMenu;
  T_NAV_GROUP_vGeneralInitPopupMenu(&s_RouteEditMenuPopup);
}

void T_NAV_GROUP_vSetRouteEditTexts(U16 u16Route) {
  const ROUTE* r = pRtStored(u16Route);
  // If the route is gone, both bars keep the texts they had.
  if (r == nullptr) return;
  char acName[ROUTE_NAME_SIZE + 1];
  vRtName(acName, sizeof acName, r);
  vRtEditTexts(acName);
}

GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pReorderInRouteMenu(void) {
  (void)s_bRtMenusBuilt;
  // Hands out the item itself rather than a copy, so links set by the caller stay in it.
  return &s_WaypointMenuReorderInRoute;
}
