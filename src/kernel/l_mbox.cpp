// Mailboxes: prioritised message lists between tasks.
#include "kernel/l_mbox.h"

#include <errno.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_once.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/h_memory.h"

namespace {

// Keeps numbered mailboxes as linked lists of caller-owned messages, sorted by priority and in
// arrival order among equals. A send fills in the message header and links the message itself,
// without a copy; a receive unlinks the head and hands that same pointer on. Each list is guarded
// by its own mutex, with a condition variable for blocked receivers and, where set up, a semaphore
// and an event descriptor for tasks that wait elsewhere. A sender that wants an answer waits on
// the semaphore in the header, which the receiver signals by acknowledging.
struct MBOX_INFO {
  RTXCMSG* MboxHeadPtr = nullptr;
  RTXCMSG* MboxTailPtr = nullptr;  // the last message, while there is one
  SEMA MboxSemaphore = 0;
  pthread_mutex_t MboxMutex;
  pthread_condattr_t MboxCondAttr;
  pthread_cond_t MboxCond;
  int EventFd = -1;  // see L_MBOX_nEventFd
};

// Indexed by mailbox number; entry 0 is unused.
MBOX_INFO s_mboxes[NUM_MAILBOXES + 1];
L_ONCE s_once;

// Every entry point that touches a mailbox runs this first, as the mutexes and conditions do not
// exist before it.
void Init() {
  s_once.Run([] {
    for (MBOX_INFO& m : s_mboxes) {
      pthread_mutexattr_t ma;
      pthread_mutexattr_init(&ma);
      pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
      pthread_mutex_init(&m.MboxMutex, &ma);
      pthread_mutexattr_destroy(&ma);
      pthread_condattr_init(&m.MboxCondAttr);
      // Timed waits compare their deadline with this clock, so setting the calendar clock neither
      // shortens nor stretches them.
      pthread_condattr_setclock(&m.MboxCondAttr, CLOCK_MONOTONIC);
      pthread_cond_init(&m.MboxCond, &m.MboxCondAttr);
    }
  });
}

bool Valid(MBOX m) { return m >= 1 && m <= NUM_MAILBOXES; }

// Links the message at its place by priority: with 1, 3, 3, 5 queued, a new 3 goes behind the
// second 3.
void Queue(MBOX_INFO& mb, RTXCMSG* msg) {
  pthread_mutex_lock(&mb.MboxMutex);
  msg->MsgNext = nullptr;
  if (!mb.MboxHeadPtr) {
    mb.MboxHeadPtr = mb.MboxTailPtr = msg;
    // Signalled only when the mailbox stops being empty, so one signal can stand for several
    // messages.
    if (mb.MboxSemaphore) L_SEMA_Signal(mb.MboxSemaphore);
    // Later messages wake nobody while the list is non-empty, so all waiters are woken here; each
    // looks at the list again.
    pthread_cond_broadcast(&mb.MboxCond);
  } else if (msg->MsgPriority >= mb.MboxTailPtr->MsgPriority) {
    // The usual case: no queued message comes after it.
    mb.MboxTailPtr->MsgNext = msg;
    mb.MboxTailPtr = msg;
  } else if (msg->MsgPriority < mb.MboxHeadPtr->MsgPriority) {
    msg->MsgNext = mb.MboxHeadPtr;
    mb.MboxHeadPtr = msg;
  } else {
    // The new priority lies between head and tail here, so the walk stops before the tail and
    // MboxTailPtr stays valid.
    RTXCMSG* after = mb.MboxHeadPtr;
    while (after->MsgNext && after->MsgNext->MsgPriority <= msg->MsgPriority) after = after->MsgNext;
    msg->MsgNext = after->MsgNext;
    after->MsgNext = msg;
  }
  if (mb.EventFd >= 0) {
    // The count cannot overflow in practice; a refused write leaves it readable anyway.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(mb.EventFd, &one, sizeof one);
  }
  pthread_mutex_unlock(&mb.MboxMutex);
}

// Unlinks the head, or returns null when empty. The caller holds MboxMutex.
RTXCMSG* TakeFirst(MBOX_INFO& mb) {
  RTXCMSG* msg = mb.MboxHeadPtr;
  if (msg) {
    mb.MboxHeadPtr = msg->MsgNext;
    if (!mb.MboxHeadPtr) mb.MboxTailPtr = nullptr;
    msg->MsgNext = nullptr;
  }
  return msg;
}

// Blocking receive; deadline null waits without limit. A task terminated
// meanwhile is woken and ends here.
RTXCMSG* ReceiveBlocking(MBOX sMbox, const struct timespec* deadline) {
  if (!Valid(sMbox)) return nullptr;
  Init();
  MBOX_INFO& mb = s_mboxes[sMbox];
  pthread_mutex_lock(&mb.MboxMutex);
  RTXCMSG* msg = TakeFirst(mb);
  if (!msg) {
    L_TASK_vWaitingOn(&mb.MboxMutex, &mb.MboxCond);
    L_TASK_Deactivate();
    while (!L_TASK_bTerminated()) {
      int rc = deadline ? pthread_cond_timedwait(&mb.MboxCond, &mb.MboxMutex, deadline)
                        : pthread_cond_wait(&mb.MboxCond, &mb.MboxMutex);
      // Tested before taking, so a terminated task leaves the message queued for another receiver.
      if (L_TASK_bTerminated()) break;
      // The list is tried before the timeout counts, so a message that arrives right at the
      // deadline is still delivered. A wake-up with neither waits again.
      if ((msg = TakeFirst(mb)) || rc == ETIMEDOUT) break;
    }
    L_TASK_Activate();
    L_TASK_vWaitDone();
  }
  pthread_mutex_unlock(&mb.MboxMutex);
  // Comes after the unlock, so a task that ends here does not leave the mailbox locked.
  if (!msg) L_TASK_vCheckTerminated();
  return msg;
}

}  // namespace

// The message must start with an RTXCMSG and stay valid until it is received; it must not be
// queued already, since its single link field is overwritten.
ERC L_MBOX_Send(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore) {
  if (!Valid(sMbox) || !mhptr) return -lsMBOX_INVALID;
  Init();
  RTXCMSG* msg = static_cast<RTXCMSG*>(mhptr);
  msg->sema = sSemaphore;
  msg->MsgPriority = sPriority;
  msg->task = L_TASK_GetID(0);
  Queue(s_mboxes[sMbox], msg);
  return lsSUCCESS;
}

ERC L_MBOX_SendWait(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore) {
  // Set before the send, because the receiver may acknowledge before L_MBOX_Send even returns.
  L_SEMA_SetPending(sSemaphore);
  ERC rc = L_MBOX_Send(sMbox, mhptr, sPriority, sSemaphore);
  if (rc != lsSUCCESS) return rc;
  return L_SEMA_Wait(sSemaphore);
}

// Running out of time does not withdraw the message: it stays queued and may still be received and
// acknowledged later.
ERC L_MBOX_SendWaitTicks(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore, S32 sTicks) {
  L_SEMA_SetPending(sSemaphore);
  ERC rc = L_MBOX_Send(sMbox, mhptr, sPriority, sSemaphore);
  if (rc != lsSUCCESS) return rc;
  return L_SEMA_WaitTicks(sSemaphore, sTicks);
}

ERC L_MBOX_SendWaitSeconds(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore, S32 sSeconds) {
  L_SEMA_SetPending(sSemaphore);
  ERC rc = L_MBOX_Send(sMbox, mhptr, sPriority, sSemaphore);
  if (rc != lsSUCCESS) return rc;
  return L_SEMA_WaitSeconds(sSemaphore, sSeconds);
}

// Never waits for a message; null means an empty mailbox or a bad number.
RTXCMSG* L_MBOX_Receive(MBOX sMbox) {
  if (!Valid(sMbox)) return nullptr;
  Init();
  MBOX_INFO& mb = s_mboxes[sMbox];
  pthread_mutex_lock(&mb.MboxMutex);
  RTXCMSG* msg = TakeFirst(mb);
  pthread_mutex_unlock(&mb.MboxMutex);
  return msg;
}

RTXCMSG* L_MBOX_ReceiveWait(MBOX sMbox) { return ReceiveBlocking(sMbox, nullptr); }

RTXCMSG* L_MBOX_ReceiveWaitTicks(MBOX sMbox, S32 sTicks) {
  struct timespec deadline;
  // The deadline is fixed once, so repeated wake-ups do not extend the wait.
  L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
  return ReceiveBlocking(sMbox, &deadline);
}

RTXCMSG* L_MBOX_ReceiveWaitSeconds(MBOX sMbox, S32 sSeconds) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, sSeconds);
  return ReceiveBlocking(sMbox, &deadline);
}

// Reads the semaphore from the message, so acknowledge before disposing of it.
ERC L_MBOX_AckMessage(void* mhptr) {
  if (!mhptr) return -lsMBOX_INVALID;
  return L_SEMA_Signal(static_cast<RTXCMSG*>(mhptr)->sema);
}

// Semaphore 0 removes the binding. Messages already queued cause no signal; the next comes when a
// message enters the empty mailbox.
ERC L_MBOX_DefineSema(MBOX mbox, SEMA sema) {
  if (!Valid(mbox)) return -lsMBOX_INVALID;
  if (sema < 0 || sema > NUM_SEMAPHORES) return -lsSEMA_INVALID;
  Init();
  MBOX_INFO& mb = s_mboxes[mbox];
  pthread_mutex_lock(&mb.MboxMutex);
  mb.MboxSemaphore = sema;
  pthread_mutex_unlock(&mb.MboxMutex);
  return lsSUCCESS;
}

SEMA L_MBOX_GetSema(MBOX mbox) {
  if (!Valid(mbox)) return 0;
  Init();
  return s_mboxes[mbox].MboxSemaphore;
}

void L_MBOX_Debug(void) {
  Init();
  log_me("mbox information (%d total)", NUM_MAILBOXES);
  for (int n = 1; n <= NUM_MAILBOXES; ++n) {
    MBOX_INFO& mb = s_mboxes[n];
    pthread_mutex_lock(&mb.MboxMutex);
    log_me("  %02d %s: sema #%d (%s) mutex.lock %d", n, get_mailbox_name(n), mb.MboxSemaphore,
           get_semaphore_name(mb.MboxSemaphore), mb.MboxMutex.__data.__lock);
    int pos = 1;
    // Walked under the mutex, as a receive would unlink messages meanwhile; position 1 is the next
    // to be received.
    for (RTXCMSG* m = mb.MboxHeadPtr; m; m = m->MsgNext, ++pos)
      log_me("    msg #%d: sema %d (%s) priority %d task %d (%s)", pos, m->sema, get_semaphore_name(m->sema),
             m->MsgPriority, m->task, get_task_name(m->task));
    pthread_mutex_unlock(&mb.MboxMutex);
  }
}

int L_MBOX_nEventFd(MBOX sMbox) {
  if (!Valid(sMbox)) return -1;
  Init();
  MBOX_INFO& mb = s_mboxes[sMbox];
  pthread_mutex_lock(&mb.MboxMutex);
  // Tested under the mutex, so concurrent first calls share one descriptor; after a refusal the
  // next call tries again.
  if (mb.EventFd < 0) {
    mb.EventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mb.EventFd < 0)
      log_me("L_MBOX_nEventFd: no event descriptor for mailbox %d", sMbox);
    else if (mb.MboxHeadPtr) {
      const uint64_t one = 1;  // messages already waiting
      [[maybe_unused]] const ssize_t n = write(mb.EventFd, &one, sizeof one);
    }
  }
  const int fd = mb.EventFd;
  pthread_mutex_unlock(&mb.MboxMutex);
  return fd;
}

void L_MBOX_vClearEventFd(MBOX sMbox) {
  if (!Valid(sMbox)) return;
  Init();
  MBOX_INFO& mb = s_mboxes[sMbox];
  pthread_mutex_lock(&mb.MboxMutex);
  if (mb.EventFd >= 0) {
    uint64_t count = 0;
    // One read resets the whole count, so five sends need one clear; with nothing counted the
    // non-blocking read returns at once.
    [[maybe_unused]] const ssize_t n = read(mb.EventFd, &count, sizeof count);
  }
  pthread_mutex_unlock(&mb.MboxMutex);
}

void L_MBOX_vDiscardForever(MBOX sMbox) {
  for (;;) {
    // Null comes back at once for a bad number, and the sleep below keeps that from becoming a
    // busy loop.
    RTXCMSG* msg = L_MBOX_ReceiveWait(sMbox);
    if (msg)
      H_MEMORY_vDumpMail(msg);
    else
      L_CLOCK_Sleep(1000);
  }
}
