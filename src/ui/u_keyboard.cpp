// Key registration: builds the keyboard task's messages and posts them to
// its mailbox. No state is kept here.
#include "ui/u_keyboard.h"

#include <cstring>

#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

// The keyboard task's mailbox, FALSE when "TKBD" is missing or not valid.
BOOLEAN bKeyboardMailbox(MBOX* pMbox) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TKBD"), &u32Mbox, &bValid, nullptr) || !bValid) return FALSE;
  *pMbox = static_cast<MBOX>(u32Mbox);
  return TRUE;
}

// Posts without acknowledgement; a message the kernel refuses is freed and
// counts as not sent.
BOOLEAN bPost(MBOX mbox, void* pMsg) {
  if (L_MBOX_Send(mbox, pMsg, NORMAL_PRIORITY, 0) != 0) {
    H_MEMORY_vFree(pMsg);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                 BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage) {
  MBOX mbox = 0;
  if (!bKeyboardMailbox(&mbox)) return FALSE;
  auto* p = static_cast<MSG_REGISTER_FOR_KEYS*>(H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_FOR_KEYS)));
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->header.Cmd = CMD_ID_REGISTER_FOR_KEYS;
  p->keys = u32Keys;
  p->mailbox = mboxOwner;
  p->state = state;
  p->usage = usage;
  p->cursor_mode = cursorMode;
  p->repeat = bRepeat;
  p->accelerate = bAccelerate;
  return bPost(mbox, p);
}

BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys) {
  MBOX mbox = 0;
  if (!bKeyboardMailbox(&mbox)) return FALSE;
  auto* p = static_cast<MSG_UNREGISTER_FOR_KEYS*>(H_MEMORY_pvMalloc(sizeof(MSG_UNREGISTER_FOR_KEYS)));
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  p->header.Cmd = CMD_ID_UNREGISTER_FOR_KEYS;
  p->keys = u32Keys;
  p->mailbox = mboxOwner;
  return bPost(mbox, p);
}
