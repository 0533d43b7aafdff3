/*
 * Looks up a task's mailbox in the database and posts messages to it. After a post the caller must
 * not touch the message, whether it was sent or freed.
 */
#include "system/u_client.h"

#include "system/h_database.h"

BOOLEAN U_CLIENT_bFetchMailbox(FOURCHARID fcidTask, MBOX* pMbox) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  // On failure *pMbox is left unwritten.
  if (!H_DATABASE_bFetchU32(fcidTask, &u32Mbox, &bValid, nullptr) || !bValid) return FALSE;
  *pMbox = static_cast<MBOX>(u32Mbox);
  return TRUE;
}

BOOLEAN U_CLIENT_bPost(MBOX mbox, void* pMsg, PRIORITY priority) {
  if (L_MBOX_Send(mbox, pMsg, priority, 0) != 0) {
    H_MEMORY_vFree(pMsg);
    return FALSE;
  }
  return TRUE;
}
