// Key registration: builds the keyboard task's messages and posts them to
// its mailbox. No state is kept here.
#include "ui/u_keyboard.h"

#include "system/u_client.h"

namespace {

// The keyboard task's mailbox, FALSE when "TKBD" is missing or not valid.
BOOLEAN bKeyboardMailbox(MBOX* pMbox) { return U_CLIENT_bFetchMailbox(FCID("TKBD"), pMbox); }

BOOLEAN bPost(MBOX mbox, void* pMsg) { return U_CLIENT_bPost(mbox, pMsg, NORMAL_PRIORITY); }

}  // namespace

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                 BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage) {
  MBOX mbox = 0;
  if (!bKeyboardMailbox(&mbox)) return FALSE;
  auto* p = U_CLIENT_pNewMessage<MSG_REGISTER_FOR_KEYS>(CMD_ID_REGISTER_FOR_KEYS);
  p->keys = u32Keys;
  p->mailbox = mboxOwner;
  p->state = state;
  p->usage = usage;
  p->cursor_mode = cursorMode;
  p->repeat = bRepeat;
  p->accelerate = bAccelerate;
  return bPost(mbox, p);
}

BOOLEAN U_KEYBOARD_bPassOnKey(MBOX mboxFrom, const MSG_KEY_CHANGE* pKey, BOOLEAN bMenuOnly) {
  MBOX mbox = 0;
  if (pKey == nullptr || !bKeyboardMailbox(&mbox)) return FALSE;
  auto* p = U_CLIENT_pNewMessage<MSG_PASS_ON_KEY>(CMD_ID_PASS_ON_KEY);
  p->from = mboxFrom;
  p->key = pKey->key;
  p->state = pKey->state;
  p->count = pKey->count;
  p->cursor = pKey->cursor;
  p->bMenuOnly = bMenuOnly;
  return bPost(mbox, p);
}

BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys) {
  MBOX mbox = 0;
  if (!bKeyboardMailbox(&mbox)) return FALSE;
  auto* p = U_CLIENT_pNewMessage<MSG_UNREGISTER_FOR_KEYS>(CMD_ID_UNREGISTER_FOR_KEYS);
  p->keys = u32Keys;
  p->mailbox = mboxOwner;
  return bPost(mbox, p);
}
