// The point-of-sale demonstration. The demonstration itself (script
// tutorial and default cycle) is not part of this program yet: point-of-sale
// mode is noted in the log and the unit otherwise runs normally.
#include "ui/t_keyboard_pos.h"

#include "kernel/l_log.h"

namespace {

BOOLEAN s_bUseDefaultPOS = FALSE;
BOOLEAN s_bPOSMode = FALSE;

constexpr FOURCHARID FCID_CCST = FCID("CCST");

}  // namespace

void T_KEYBOARD_vPOSInit(void) { s_bUseDefaultPOS = FALSE; }

void T_KEYBOARD_vPOSTimerStep(void) {}

void T_KEYBOARD_vPOSKeyHook(void) {}

void T_KEYBOARD_vHandleKeys(MSG_KEY_CHANGE* pMsg) {}

BOOLEAN T_KEYBOARD_bPOSHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (pMsg->FourCharId == FCID_CCST) {
    const BOOLEAN bPOS = pMsg->dbValue.s32Val == STATE_POINT_OF_SALE;
    if (bPOS && !s_bPOSMode) log_me("keyboard: point-of-sale state, no demonstration available");
    s_bPOSMode = bPOS;
    return TRUE;
  }
  return pMsg->FourCharId == FCID("SDBV") || pMsg->FourCharId == FCID("CSD0") || pMsg->FourCharId == FCID("CSD1");
}

void T_KEYBOARD_vPOSRunSystem(void) {
  s_bPOSMode = TRUE;
  log_me("keyboard: point-of-sale state, no demonstration available");
}
