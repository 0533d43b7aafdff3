// Multi-selection and bulk operations of the manager window: the start of a
// selection for each operation, the answers that hand the selection back,
// the "Select All and. . ." entries and the busy notice of long operations.
// All of it runs on the navigation task; the menu entries run holding
// resource 9, the done step of the low bar without it.
#include "navmanager/t_nav_group_bulk.h"

#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_store_actions.h"
#include "system/h_database.h"

namespace {

const char* const Done[NUM_LANGUAGES] = UI_TEXT(Done);
const char* const Export_Selected[NUM_LANGUAGES] = UI_TEXT(Export_Selected);
const char* const Paste_here[NUM_LANGUAGES] = UI_TEXT(Paste_here);
const char* const Select_Icon[NUM_LANGUAGES] = UI_TEXT(Select_Icon);
const char* const Export_Selected_Glidra[NUM_LANGUAGES] = UI_TEXT(Export_Selected_Glidra);
const char* const Select_Items_To[NUM_LANGUAGES] = UI_TEXT(Select_Items_To);
const char* const Select_Treklas_Wpts_Export_Glidra[NUM_LANGUAGES] = UI_TEXT(Select_Treklas_Wpts_Export_Glidra);
const char* const Delete[NUM_LANGUAGES] = UI_TEXT(Delete);
const char* const Mgr_Export[NUM_LANGUAGES] = UI_TEXT(Mgr_Export);
const char* const Mgr_Duplicate[NUM_LANGUAGES] = UI_TEXT(Mgr_Duplicate);
const char* const Move[NUM_LANGUAGES] = UI_TEXT(Move);
const char* const Mgr_Show[NUM_LANGUAGES] = UI_TEXT(Mgr_Show);
const char* const Mgr_Hide[NUM_LANGUAGES] = UI_TEXT(Mgr_Hide);
const char* const Mgr_Set_Waypoint_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Set_Waypoint_Icon);

// Waypoints and Trekla paths the motor stores from one export.
constexpr int GLIDRA_STORE_MAX = 16;

// A language number outside 0 to NUM_LANGUAGES - 1 falls back to entry 0, so the table is never
// read past its ends.
const char* pcBulkText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

// Puts a running selection's operation back after No or Cancel.
void vRestore(void (*pfDone)(U32), GROUP_MGR_MULTI_SELECT_MODE eMode) {
  // Only the done function and the sub-mode are put back. The selected ids, their count and the
  // low bar text are not touched here, so the low bar can run the same operation on the same
  // selection again.
  s_FuncPtr_MultiSelectDone = pfDone;
  s_GroupMultiSelectMode = eMode;
}

}  // namespace

void T_NAV_GROUP_vSelectMultipleItemsStatus(LANG_TEXT pLowBar, LANG_TEXT pWord, void (*pfDone)(U32),
                                            GROUP_MGR_MULTI_SELECT_MODE eMode) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Setting the count to 0 is what empties the selection: old ids stay in the arrays, and the
  // loops over them stop at the count.
  s_u16SelectedCount = 0;
  s_u16HighlightIndex = 0;
  s_InputState = STATE_ITEM_LIST;
  s_GroupMgrMode = MODE_MULTI_SELECT;
  snprintf(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, "%s", pcBulkText(pLowBar));
  // A null word keeps the old instruction, so such a caller has to write its own text before it
  // lets go of resource 9.
  if (pWord != nullptr)
    snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s %s", pcBulkText(Select_Items_To),
             pcBulkText(pWord));
  s_FuncPtr_MultiSelectDone = pfDone;
  s_GroupMultiSelectMode = eMode;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vSelectMultipleAndDelete(U32) {
  // The done function given here only asks for confirmation; No comes back through
  // T_NAV_GROUP_vCancelDeleteSelectedItemsEx.
  T_NAV_GROUP_vSelectMultipleItemsStatus(Done, Delete, T_NAV_GROUP_vDeleteSelectedConfirm,
                                         GROUP_MULTI_SELECT_DELETE);
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vSelectMultipleAndExport(U32) {
  T_NAV_GROUP_vSelectMultipleItemsStatus(Export_Selected, Mgr_Export, T_NAV_GROUP_vExportSelectedItems,
                                         GROUP_MULTI_SELECT_EXPORT);
}

void T_NAV_GROUP_vSelectMultipleAndDuplicate(U32) {
  // Confirming this selection copies nothing yet. T_NAV_GROUP_vCopySelectedItems switches to
  // MODE_PASTE with the selection kept, and the low bar then pastes into the directory shown at
  // that time.
  T_NAV_GROUP_vSelectMultipleItemsStatus(Paste_here, Mgr_Duplicate, T_NAV_GROUP_vCopySelectedItems,
                                         GROUP_MULTI_SELECT_DUPLICATE);
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vSelectMultipleAndMove(U32) {
  // Same two steps as duplicating, but the done function sets s_bCutSelectedItems, which makes the
  // later paste move the items.
  T_NAV_GROUP_vSelectMultipleItemsStatus(Paste_here, Move, T_NAV_GROUP_vCutSelectedItems, GROUP_MULTI_SELECT_MOVE);
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vSelectMultipleAndShow(U32) {
  T_NAV_GROUP_vSelectMultipleItemsStatus(Done, Mgr_Show, T_NAV_GROUP_vShowSelectedItems, GROUP_MULTI_SELECT_SHOW);
}

void T_NAV_GROUP_vSelectMultipleAndHide(U32) {
  T_NAV_GROUP_vSelectMultipleItemsStatus(Done, Mgr_Hide, T_NAV_GROUP_vHideSelectedItems, GROUP_MULTI_SELECT_HIDE);
}

void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(U32) {
  T_NAV_GROUP_vSelectMultipleItemsStatus(Select_Icon, Mgr_Set_Waypoint_Icon,
                                         T_NAV_GROUP_vSetWaypointIconForSelectedItems,
                                         GROUP_MULTI_SELECT_SETWAYPOINTICON);
}

void T_NAV_GROUP_vSelectMultipleAndExportToGlidra(U32) {
  // Held across the common start, which takes the resource a second time, so that no task holding
  // resource 9 sees the new mode with the previous instruction text.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_GROUP_vSelectMultipleItemsStatus(Export_Selected_Glidra, nullptr, T_NAV_GROUP_vExportSelectedItemsToGlidra,
                                         GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA);
  // The instruction names the motor's limit twice, each "##" written "%2d".
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s", pcBulkText(Select_Treklas_Wpts_Export_Glidra));
  char acLimit[8];
  // The limit has to fill exactly two characters: 16 gives "16" and 8 would give " 8", but of a
  // three-digit limit only the first two digits would reach the text.
  snprintf(acLimit, sizeof acLimit, "%2d", GLIDRA_STORE_MAX);
  int nDone = 0;
  // Testing p[1] as well keeps the two-character write off the terminating zero. With the limit at
  // 16, "## / ##" becomes "16 / 16", and a third pair would stay as it is.
  for (char* p = s_strInstructionText; *p != '\0' && p[1] != '\0' && nDone < 2; p++) {
    // Only the first character of a pair is tested and the one after it is overwritten unseen, so
    // translations may use '#' only in pairs.
    if (*p != '#') continue;
    p[0] = acLimit[0];
    p[1] = acLimit[1];
    p++;
    nDone++;
  }
  // The common start resets s_u16SelectedCount but not these two counts by kind.
  s_nWaypointsSelected = 0;
  s_nTreklasSelected = 0;
}

// No selection is started here; the call goes straight to the operation on all data.
void T_NAV_GROUP_vSelectAllAndDelete(U32) { T_NAV_vDeleteAllNavData(); }

void T_NAV_GROUP_vSelectAllAndExport(U32) { T_NAV_vExportAllNavData(); }

void T_NAV_GROUP_vCancelDeleteSelectedItemsEx(void) {
  vRestore(T_NAV_GROUP_vDeleteSelectedConfirm, GROUP_MULTI_SELECT_DELETE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_GROUP_vCancelExportSelectedItems(void) {
  vRestore(T_NAV_GROUP_vExportSelectedItems, GROUP_MULTI_SELECT_EXPORT);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_GROUP_vCancelExportSelectedItemsToGlidra(void) {
  vRestore(T_NAV_GROUP_vExportSelectedItemsToGlidra, GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Unlike the other three answers, this one gives no key tone.
void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(void) {
  vRestore(T_NAV_GROUP_vSetWaypointIconForSelectedItems, GROUP_MULTI_SELECT_SETWAYPOINTICON);
}

void T_NAV_GROUP_vStartBusyNotice(void) {
  // Other tasks may change the navigation data from here until the lock is taken again, so a
  // caller should look up its record pointers anew afterwards.
  const ERC e = L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vStartBusy();
  // Both results mean that a level was really given back. A caller without the resource, such as
  // the paste, gets another result; locking for it would leave a level that it never releases.
  if (e == lsSUCCESS || e == -lsMUTEX_NESTED) L_MUTEX_LockWait(RES_NAV_DATA);
}

// Withdraws the notice only; the resource was already settled when the start returned.
void T_NAV_GROUP_vStopBusyNotice(void) { T_NAV_vStopBusy(); }
