// The shutdown walk. Every task-directory item ('T') names a task mailbox;
// each task but the keyboard task, the caller's spared ones and the NVRAM
// task is sent CMD_ID_SHUTDOWN with an acknowledge semaphore and given
// 500 ms to answer. The NVRAM task is asked last and waited for without
// limit, so that its save includes what the other tasks wrote while they
// stopped. A stop by signal runs the same walk within its time limit: no
// task's wait reaches into the NVRAM task's share at the end, and tasks the
// time no longer reaches are passed over, so that the settings are saved
// however slow the others are.
//
// A task that answers late still signals the acknowledge semaphore of the
// message it was given. So that such a late answer can never end the wait
// of a later step (above all the final wait for the NVRAM task), an
// acknowledge semaphore is retired once a message carrying it has been
// abandoned, and the following steps use a fresh one: first
// SEMA_SHUTDOWN_KEYB, then the spare event semaphores of the accessory link
// that this unit does not have. The retirement holds for the life of the
// process, so a later walk (the factory test runs one and carries on) is
// safe too.

#include "system/u_shutdown.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

constexpr PRIORITY SHUTDOWN_MSG_PRIORITY = 3;

// Acknowledge semaphores in the order they are used.
const SEMA s_aAckSemas[] = {
    SEMA_SHUTDOWN_KEYB, SEMA_FUSION_0,  SEMA_FUSION_1,  SEMA_FUSION_2,  SEMA_FUSION_3,  SEMA_FUSION_4,
    SEMA_FUSION_5,      SEMA_FUSION_6,  SEMA_FUSION_7,  SEMS_FUSION_8,  SEMA_FUSION_9,  SEMA_FUSION_10,
    SEMA_FUSION_11,     SEMA_FUSION_12, SEMA_FUSION_13, SEMA_FUSION_14, SEMA_FUSION_15,
};
constexpr U32 NUM_ACK_SEMAS = sizeof s_aAckSemas / sizeof s_aAckSemas[0];
U32 s_u32AckIndex;  // index of the semaphore no abandoned message carries
// One walk or settings save at a time: they share the acknowledge semaphores.
std::timed_mutex s_walkLock;

SEMA semaCurrentAck(void) { return s_aAckSemas[s_u32AckIndex]; }

// A message carrying the current semaphore was abandoned: move on.
void vRetireAck(void) {
  if (s_u32AckIndex + 1 < NUM_ACK_SEMAS)
    s_u32AckIndex++;
  else
    log_me("shutdown: no fresh acknowledge semaphore left");
}

MSG_SHUTDOWN* pNewMessage(void) {
  auto* p = static_cast<MSG_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_SHUTDOWN)));
  std::memset(p, 0, sizeof *p);
  return p;
}

BOOLEAN bSpared(FOURCHARID id, const FOURCHARID* pList) {
  if (id == FCID("TKBD")) return TRUE;
  for (const FOURCHARID* p = pList; p && *p != 0; p++)
    if (*p == id) return TRUE;
  return FALSE;
}

// Sends the message to the mailbox with the current acknowledge semaphore
// and waits for the answer, at most nTicks (negative: without limit).
// Returns TRUE when the answer came; FALSE when the message was not sent
// (it is still ours) or was abandoned to the task (*pbAbandoned).
BOOLEAN bAsk(MBOX mbox, MSG_SHUTDOWN* msg, S32 nTicks, BOOLEAN* pbAbandoned) {
  *pbAbandoned = FALSE;
  const SEMA sema = semaCurrentAck();
  msg->Cmd = CMD_ID_SHUTDOWN;
  L_SEMA_SetPending(sema);
  if (L_MBOX_Send(mbox, msg, SHUTDOWN_MSG_PRIORITY, sema) != 0) return FALSE;
  const ERC erc = nTicks < 0 ? L_SEMA_Wait(sema) : L_SEMA_WaitTicks(sema, nTicks);
  if (erc == 0) return TRUE;
  *pbAbandoned = TRUE;
  vRetireAck();
  return FALSE;
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// The walk itself; the caller holds s_walkLock. With a deadline each task
// is given what is left of the time before the NVRAM task's share, and the
// NVRAM task the rest; without one (null) the tasks get their 500 ms and the
// NVRAM task is waited for without limit. TRUE when the NVRAM task answered.
BOOLEAN bWalk(const FOURCHARID* pfcidNoKillList, const Clock::time_point* pDeadline) {
  const auto msLeft = [&](S32 nReserveMs) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*pDeadline - Clock::now()).count();
    return (S32)std::max<long long>(left - nReserveMs, 0);
  };
  MSG_SHUTDOWN* msg = pNewMessage();
  MBOX nvrMailbox = 0;
  BOOLEAN bHaveNvr = FALSE;
  U32 u32Skipped = 0;

  MULTI_FETCH_CONTROL_STRUCTURE walk;
  std::memset(&walk, 0, sizeof walk);
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    // 'T' also begins ordinary values ("TRKQ", "TVER"); only mailboxes are tasks.
    if (walk.extras.DataType != D_MAILBOX) continue;
    if (walk.id == FCID("TNVR")) {
      nvrMailbox = (MBOX)walk.data.u32Val;
      bHaveNvr = TRUE;
      continue;
    }
    if (bSpared(walk.id, pfcidNoKillList)) continue;
    S32 nWaitMs = U_SHUTDOWN_TASK_WAIT_MS;
    if (pDeadline != nullptr) {
      nWaitMs = std::min(nWaitMs, msLeft(U_SHUTDOWN_NVRAM_SHARE_MS));
      if (nWaitMs <= 0) {
        u32Skipped++;
        continue;
      }
    }
    char name[5];
    BOOLEAN bAbandoned = FALSE;
    if (!bAsk((MBOX)walk.data.u32Val, msg, nWaitMs, &bAbandoned) && bAbandoned) {
      log_me("shutdown: %s did not answer", FCID_pcText(walk.id, name));
      msg = pNewMessage();
    }
  }
  if (u32Skipped > 0) log_me("shutdown: out of time, %u task(s) not asked", (unsigned)u32Skipped);

  if (bHaveNvr) {
    BOOLEAN bAbandoned = FALSE;
    const S32 nWaitMs = pDeadline != nullptr ? msLeft(0) : -1;
    if (bAsk(nvrMailbox, msg, nWaitMs, &bAbandoned)) {
      H_MEMORY_vFree(msg);
      return TRUE;
    }
    if (bAbandoned) return FALSE;
  }
  H_MEMORY_vFree(msg);
  return FALSE;
}

}  // namespace

void U_SHUTDOWN_vShutdown(const FOURCHARID* pfcidNoKillList) {
  std::lock_guard<std::timed_mutex> hold(s_walkLock);
  bWalk(pfcidNoKillList, nullptr);
}

BOOLEAN U_SHUTDOWN_bShutdownWithin(const FOURCHARID* pfcidNoKillList, S32 nWaitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(nWaitMs);
  std::unique_lock<std::timed_mutex> hold(s_walkLock, deadline);
  if (!hold.owns_lock()) {
    log_me("shutdown: not done, another shutdown walk is running");
    return FALSE;
  }
  if (bWalk(pfcidNoKillList, &deadline)) {
    log_me("shutdown: tasks stopped, settings saved");
    return TRUE;
  }
  log_me("shutdown: settings not saved, the NVRAM task did not answer in time");
  return FALSE;
}

BOOLEAN U_SHUTDOWN_bSaveSettings(S32 nWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
  std::unique_lock<std::timed_mutex> hold(s_walkLock, deadline);
  if (!hold.owns_lock()) {
    log_me("shutdown: settings not saved, a shutdown walk is running");
    return FALSE;
  }
  U32 u32Mailbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TNVR"), &u32Mailbox, nullptr, nullptr)) return FALSE;
  auto* msg = static_cast<MSG_SHUTDOWN*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SHUTDOWN)));
  if (!msg) {
    log_me("shutdown: settings not saved, no message block");
    return FALSE;
  }
  std::memset(msg, 0, sizeof *msg);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  BOOLEAN bAbandoned = FALSE;
  if (bAsk((MBOX)u32Mailbox, msg, (S32)std::max<long long>(left.count(), 0), &bAbandoned)) {
    H_MEMORY_vFree(msg);
    log_me("shutdown: settings saved");
    return TRUE;
  }
  if (!bAbandoned) H_MEMORY_vFree(msg);
  log_me("shutdown: settings not saved, the NVRAM task did not answer");
  return FALSE;
}
