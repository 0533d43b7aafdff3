// The export of a selection to the card and to the Glidra motor.
//
// The card export is split across two tasks: Yes on the navigation task
// copies the selected ids into the hand-over list below and sends command 70
// to the card task, whose writer fetches them once. The copy is taken at
// Yes, so a new selection made before the writer fetches changes nothing it
// writes; the list holds 3000 ids (what the card writer takes), and entries
// past that are left out with a note rather than written past its end. The
// pending count is written last under resource 9 and read and cleared under
// it, so the writer sees either the whole list or none.
//
// The Glidra export hands two heap lists to the motor link, which frees them
// once sent; when nothing could be sent they stay here and are freed.
#include "navmanager/t_nav_group_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_store_actions.h"
#include "navmanager/t_nav_group_bulk.h"
#include "system/h_database.h"

const char* const Export_To_Glidra_Confirm[NUM_LANGUAGES] = UI_TEXT(Export_To_Glidra_Confirm);
const char* const Export_items_left_out[NUM_LANGUAGES] = UI_TEXT(Export_items_left_out);

namespace {

// What the card task fetches: ids copied at Yes, in selection order.
U16 s_au16ExportIDs[NAV_EXPORT_MAX];
U16 s_u16SelectedForExportCount = 0;

const char* pcExportText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

// Browsing again with nothing selected, the shown directory listed anew.
void vBackToBrowsing() {
  T_NAV_GROUP_vSwitchToBrowseMode();
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_u16SelectedCount = 0;
  s_u16HighlightIndex = 0;
  s_InputState = STATE_ITEM_LIST;
  const U16 cur = s_u16CurrentGroupID;
  if (T_NAV_GROUP_bIsGroup(cur))
    T_NAV_GROUP_bEnterGroup(cur, NAV_NO_ITEM);
  else if (T_NAV_GROUP_bIsRoute(cur))
    T_NAV_GROUP_bEnterRoute(cur, NAV_NO_ITEM);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

U16 T_NAV_GROUP_u16PendingExportCount(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return s_u16SelectedForExportCount;
}

void T_NAV_GROUP_vExportSelectedItems(U32) {
  T_NAV_GROUP_vAskConfirmation(pcExportText(Chartplotter_save), T_NAV_GROUP_vDoExportSelectedItems,
                               T_NAV_GROUP_vCancelExportSelectedItems);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_GROUP_vDoExportSelectedItems(void) {
  U16 u16Left = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const U16 count = std::min<U16>(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
    const U16 n = std::min<U16>(count, NAV_EXPORT_MAX);
    std::memcpy(s_au16ExportIDs, s_u16SelectedIDs, n * sizeof(U16));
    s_u16SelectedForExportCount = n;
    u16Left = (U16)(count - n);
  }
  T_NAV_vExportSelectNavData();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  vBackToBrowsing();
  if (u16Left > 0) {
    char ac[12];
    snprintf(ac, sizeof ac, "%u", (unsigned)u16Left);
    T_NAV_vSetNavUINoteWithTimeout(Export_items_left_out, ac, 5, FALSE);
    log_me("navigation data manager: %u selected items past the first %d not exported", (unsigned)u16Left,
           NAV_EXPORT_MAX);
  }
}

SELECT_EXPORT_DATA* T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* ExportNavData) {
  if (ExportNavData == nullptr) return ExportNavData;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 n = std::min<U16>(s_u16SelectedForExportCount, NAV_EXPORT_MAX);
  ExportNavData->SelectedExportCount = n;
  std::memcpy(ExportNavData->SelectedExportIDs, s_au16ExportIDs, n * sizeof(U16));
  s_u16SelectedForExportCount = 0;
  return ExportNavData;
}

void T_NAV_GROUP_vExportSelectedItemsToGlidra(U32) {
  T_NAV_GROUP_vAskConfirmation(pcExportText(Export_To_Glidra_Confirm), T_NAV_GROUP_vDoExportSelectedItemsToGlidra,
                               T_NAV_GROUP_vCancelExportSelectedItemsToGlidra);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_GROUP_vDoExportSelectedItemsToGlidra(void) {
  const U16 count = std::min<U16>(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
  // An empty selection still gets a block: the lists are never null.
  const U32 u32Bytes = std::max<U32>(count, 1) * sizeof(U16);
  auto* pWpts = static_cast<U16*>(H_MEMORY_pvMallocNoWait(u32Bytes));
  auto* pTreklas = static_cast<U16*>(H_MEMORY_pvMallocNoWait(u32Bytes));
  bool bGood = false;
  if (pWpts == nullptr || pTreklas == nullptr) {
    log_me("navigation data manager: no memory for the Glidra export lists");
    if (pWpts != nullptr) H_MEMORY_vFree(pWpts);
    if (pTreklas != nullptr) H_MEMORY_vFree(pTreklas);
  } else {
    U16 nWpts = 0, nTreklas = 0;
    for (U16 i = 0; i < count; i++) {
      const U16 id = s_u16SelectedIDs[i];
      if (id <= 0x3FFF && (id & 0x0FFF) <= 2999) {
        pWpts[nWpts++] = id;
      } else if ((id & 0xCE00) == 0x4C00 && (id & 0x01FF) <= 49) {
        pTreklas[nTreklas++] = (id & 0x3F) <= 49 ? (U16)(id & 0x3F) : NAV_NO_ITEM;
      } else {
        break;
      }
    }
    if (nWpts == s_nWaypointsSelected && nTreklas == s_nTreklasSelected &&
        U_GLIDRA_vExportToGlidra(nWpts, pWpts, nTreklas, pTreklas)) {
      bGood = true;
      log_me("navigation data manager: %u waypoints and %u Trekla paths exported to Glidra", (unsigned)nWpts,
             (unsigned)nTreklas);
    } else {
      if (nWpts != s_nWaypointsSelected || nTreklas != s_nTreklasSelected)
        log_me("Selection List doesn't match the counters");
      else
        log_me("navigation data manager: the Glidra link took no export");
      H_MEMORY_vFree(pWpts);
      H_MEMORY_vFree(pTreklas);
    }
  }
  L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  vBackToBrowsing();
}
