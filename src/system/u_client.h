// What the client interfaces of the tasks share: finding a task's mailbox in
// the task directory and posting it a fresh message.
#pragma once

#include <cstring>

#include "common/datadict.h"
#include "kernel/l_mbox.h"
#include "kernel/h_memory.h"

// The mailbox a task published under its directory item ("TVUE", "TMNU",
// ...); FALSE when the item is missing or not valid.
BOOLEAN U_CLIENT_bFetchMailbox(FOURCHARID fcidTask, MBOX* pMbox);

// A zeroed message from the heap with its command set.
template <typename T>
T* U_CLIENT_pNewMessage(CMD_ID cmd) {
  T* p = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  std::memset(static_cast<void*>(p), 0, sizeof(T));
  p->header.Cmd = cmd;
  return p;
}

// Posts without acknowledgement; a message the kernel refuses (a number that
// is no mailbox) is freed and counts as not sent.
BOOLEAN U_CLIENT_bPost(MBOX mbox, void* pMsg, PRIORITY priority);
