// Least form of the navigation data manager: its window is never opened
// here; only its shutdown, its once-a-second note timer and the answers of a
// closed window exist.
#include "navmanager/t_nav_group.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "system/h_database.h"
#include "ui/u_keyboard.h"

namespace {
std::atomic<bool> s_bWindowOpen{false};

// The note and its timer: written by whoever shows a note, counted by the
// navigation task.
std::mutex s_noteLock;
const char* s_pcNote = nullptr;
U32 s_u32NoteCountdown = 0;
U32 s_u32UITimerCount = 0;
std::atomic<U16> s_u16Highlight{0xFFFF};
}  // namespace

void T_NAV_GROUP_vSetWindowOpen(BOOLEAN bOpen) { s_bWindowOpen = bOpen != FALSE; }

BOOLEAN T_NAV_GROUP_bWindowOpen(void) { return s_bWindowOpen ? TRUE : FALSE; }

void T_NAV_GROUP_vShutdown(void) {
  if (!s_bWindowOpen.exchange(false)) return;
  U_KEYBOARD_bUnregisterKeys(M_NAV, 0xFFFF);
  U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
}

U32 T_NAV_GROUP_vWindowExist(void) { return s_bWindowOpen ? 1 : 0; }

U32 T_NAV_GROUP_vKeepInputStateMode(void) { return s_bWindowOpen ? 0 : 1; }

void T_NAV_vHandleUpdateNAVUITimer(void) {
  std::lock_guard<std::mutex> hold(s_noteLock);
  s_u32UITimerCount = s_u32UITimerCount >= 65535 ? 0 : s_u32UITimerCount + 1;
  if (s_pcNote != nullptr && s_u32NoteCountdown >= 1 && s_u32NoteCountdown <= 65534 && s_u32UITimerCount >= s_u32NoteCountdown) {
    s_pcNote = nullptr;
    s_u32UITimerCount = 0;
  }
}

U32 T_NAV_u32NavUITimerCount(void) {
  std::lock_guard<std::mutex> hold(s_noteLock);
  return s_u32UITimerCount;
}

void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char* pString, U32 u32Countdown) {
  std::lock_guard<std::mutex> hold(s_noteLock);
  s_pcNote = pString;
  s_u32NoteCountdown = u32Countdown;
  s_u32UITimerCount = 0;
}

const char* T_NAV_GROUP_pcNavUINote(void) {
  std::lock_guard<std::mutex> hold(s_noteLock);
  return s_pcNote;
}

void T_NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA*) {}

BOOLEAN T_NAV_GROUP_bHandleKeys(const void*) { return FALSE; }

void T_NAV_GROUP_vReset(U32) { T_NAV_GROUP_vShutdown(); }

void T_NAV_GROUP_vRefreshDirectory(void) {}

void T_NAV_GROUP_vRefreshData(void) {}

void T_NAV_GROUP_vReturnToBrowseState(void) {}

void T_NAV_GROUP_vSetCurrentHighlight(U16 nUid) { s_u16Highlight = nUid; }

void T_NAV_GROUP_vSetup(void) { log_me("navigation data manager: not available yet"); }

void T_NAV_GROUP_vWaypointSettings_Setup(void) { log_me("navigation data manager: not available yet"); }

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16) { return FALSE; }

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16) { return FALSE; }

void T_NAV_GROUP_vSelectWaypointIconForMark(void) {}

void T_NAV_GROUP_vSelectedTreklaInfo(U32, BOOLEAN) {}

void T_NAV_GROUP_vEditSelectedTrekla_Setup(U32, BOOLEAN) {}

U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN, U16, U16 nUidLinkToAdd) { return nUidLinkToAdd; }

SELECT_EXPORT_DATA* T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* ExportNavData) {
  if (ExportNavData != nullptr) ExportNavData->SelectedExportCount = 0;
  return ExportNavData;
}

void T_NAV_EDIT_vResetState(void) {}

void T_NAV_EDIT_vReset(U32 u32Priority) { H_DATABASE_bUpdateValueU32(FCID("SNWS"), 0, u32Priority); }

BOOLEAN T_NAV_EDIT_bHandleKeys(const void*) { return FALSE; }

BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_PICK_WAYPOINT_FP, LANG_TEXT*, LANG_TEXT*, BOOLEAN) { return FALSE; }

BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_PICK_POINT_FP, LANG_TEXT*, LANG_TEXT*, BOOLEAN, BOOLEAN) {
  return FALSE;
}

BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(NAV_PICK_INDEX_FP, LANG_TEXT*, LANG_TEXT*) { return FALSE; }

BOOLEAN T_NAV_vAisTargetListSetup(void) { return FALSE; }

void T_NAV_EDIT_vAisLimitsSetUp(void) {}

void T_NAV_EDIT_vTrackDefaultsSetup(void) {}

void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void) {}

void T_NAV_vCopyLakeListPoint(U32, POINT*, S32*) {}
