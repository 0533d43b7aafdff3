// Mailboxes: priority order, signalling, acknowledgement and disposal.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>

#include "kernel/h_memory.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mem.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"

namespace {

// Sends heap-allocated messages to one mailbox and checks their order, its semaphore, its poll
// descriptor and who owns each block. NewMsg makes a block; a successful send passes it to the
// mailbox, and the receiver gives it back with H_MEMORY_vDumpMail, while a refused send leaves it
// with the caller. BodyAcknowledges is the receiving task of the SendWait test and reports through
// g_handled. Each test calls pelvar_test_base before it touches the kernel.
struct TestMsg {
  // Must stay the first member: received header pointers are cast straight back to TestMsg.
  GENERIC_MESSAGE hdr;
  int tag;
};

TestMsg* NewMsg(int tag) {
  auto* m = static_cast<TestMsg*>(H_MEMORY_pvMalloc(sizeof(TestMsg)));
  m->hdr.Cmd = CMD_ID_SHUTDOWN;
  m->tag = tag;
  return m;
}

std::atomic<int> g_handled{0};

// Receives one message, marks it handled and disposes of it.
void BodyAcknowledges() {
  for (;;) {
    auto* m = reinterpret_cast<TestMsg*>(L_MBOX_ReceiveWait(M_DUMMY));
    if (!m) continue;
    // Both marks come before the disposal, which hands the block back to a waiting sender or frees
    // it; the message must not be touched after that.
    m->tag = 99;
    g_handled++;
    H_MEMORY_vDumpMail(m);
  }
}

}  // namespace

TEST(Mailbox, PriorityOrderAndOneSignal) {
  pelvar_test_base();
  ASSERT_EQ(L_MBOX_DefineSema(M_DUMMY, SEMA_MBOX_DUMMY), 0);
  const int prios[] = {3, 1, 3, 2};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(L_MBOX_Send(M_DUMMY, NewMsg(i), static_cast<PRIORITY>(prios[i]), 0), 0);
  const int expected[] = {1, 3, 0, 2};  // priority 1, 2, then the two 3s in arrival order
  for (int want : expected) {
    auto* m = reinterpret_cast<TestMsg*>(L_MBOX_Receive(M_DUMMY));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->tag, want);
    // The send filled this in, as NewMsg does not set it.
    EXPECT_EQ(m->hdr.msghdr.task, MAIN_THREAD_TASK);
    H_MEMORY_vDumpMail(m);
  }
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
  // Four sends leave one signal, not four: the first wait takes it and the second times out. A
  // reader woken once must therefore drain the mailbox.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_DUMMY, 0), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_MBOX_DUMMY, 0), -lsTIMEOUT);
}

TEST(Mailbox, BadNumbers) {
  pelvar_test_base();
  TestMsg* m = NewMsg(1);
  EXPECT_EQ(L_MBOX_Send(0, m, 3, 0), -lsMBOX_INVALID);
  EXPECT_EQ(L_MBOX_Send(72, m, 3, 0), -lsMBOX_INVALID);
  EXPECT_EQ(L_MBOX_SendWait(72, m, 3, SEMA_USER_TEST), -lsMBOX_INVALID);
  EXPECT_EQ(L_MBOX_Receive(72), nullptr);
  EXPECT_EQ(L_MBOX_ReceiveWait(0), nullptr);
  H_MEMORY_vFree(m);  // still the sender's

  ASSERT_EQ(L_MBOX_DefineSema(M_DUMMY, SEMA_MBOX_DUMMY), 0);
  EXPECT_EQ(L_MBOX_DefineSema(M_DUMMY, 281), -lsSEMA_INVALID);
  EXPECT_EQ(L_MBOX_DefineSema(72, 5), -lsMBOX_INVALID);
  // The refused binding of semaphore 281 left the earlier one in place.
  EXPECT_EQ(L_MBOX_GetSema(M_DUMMY), SEMA_MBOX_DUMMY);
}

TEST(Mailbox, SendWaitIsAcknowledgedNotFreed) {
  pelvar_test_base();
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyAcknowledges;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  TestMsg* m = NewMsg(5);
  MAP map = H_MEMORY_mapOfBlock(m);
  // Counted while m is already allocated, so an unchanged count means m is still held, and one
  // more means it was freed.
  ERC freeBefore = L_MEM_Available(map);
  L_SEMA_Signal(SEMA_USER_TEST);  // a stale signal must not end the wait
  ASSERT_EQ(L_MBOX_SendWait(M_DUMMY, m, 3, SEMA_USER_TEST), 0);
  EXPECT_EQ(g_handled.load(), 1);
  EXPECT_EQ(m->tag, 99);
  EXPECT_EQ(L_MEM_Available(map), freeBefore);
  // Without an acknowledge semaphore the receiver frees the block.
  L_MBOX_Send(M_DUMMY, m, 3, 0);
  // The receiver frees the block in its own thread, so the count is polled, for about 2 s at most
  // (400 times 5 ms).
  for (int i = 0; i < 400 && L_MEM_Available(map) != freeBefore + 1; ++i) L_CLOCK_Sleep(5);
  EXPECT_EQ(L_MEM_Available(map), freeBefore + 1);
}

// A task that waits in poll learns of a message from the mailbox's event
// descriptor: readable for a message queued before or after it was made,
// quiet once cleared.
TEST(Mailbox, EventDescriptorTurnsReadableForEachQueuedMessage) {
  pelvar_test_base();
  EXPECT_EQ(L_MBOX_nEventFd(0), -1);
  EXPECT_EQ(L_MBOX_nEventFd(72), -1);
  // A zero time-out makes poll report the present state without waiting.
  const auto readable = [](int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
  };
  ASSERT_EQ(L_MBOX_Send(M_DUMMY, NewMsg(1), 3, 0), 0);
  const int fd = L_MBOX_nEventFd(M_DUMMY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(L_MBOX_nEventFd(M_DUMMY), fd) << "one descriptor per mailbox";
  EXPECT_TRUE(readable(fd)) << "a message was waiting when it was made";
  L_MBOX_vClearEventFd(M_DUMMY);
  EXPECT_FALSE(readable(fd));
  // Clearing the descriptor took nothing out of the mailbox; the message is still there to
  // receive.
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_DUMMY));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(L_MBOX_Send(M_DUMMY, NewMsg(2 + i), 3, 0), 0);
  EXPECT_TRUE(readable(fd));
  // One clear silences both sends. Clearing comes before draining, because a message sent between
  // the last receive and a later clear would lose its wake-up.
  L_MBOX_vClearEventFd(M_DUMMY);
  while (RTXCMSG* m = L_MBOX_Receive(M_DUMMY)) H_MEMORY_vDumpMail(m);
  EXPECT_FALSE(readable(fd));
  // From another thread, while the waiter is in poll.
  pthread_t sender = L_UTILS_threadCreateSimpleThread(
      "sender",
      [](void*) -> void* {
        // Gives the main thread time to enter poll. If the send came first, the descriptor would
        // already be readable and poll would still return 1.
        L_CLOCK_Sleep(30);
        L_MBOX_Send(M_DUMMY, NewMsg(9), 3, 0);
        return nullptr;
      },
      nullptr);
  ASSERT_NE(sender, 0u);
  pollfd p = {fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 10000), 1);
  L_MBOX_vClearEventFd(M_DUMMY);
  RTXCMSG* got = L_MBOX_Receive(M_DUMMY);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(reinterpret_cast<TestMsg*>(got)->tag, 9);
  H_MEMORY_vDumpMail(got);
}

TEST(Mailbox, BlockingReceiveWithDeadline) {
  pelvar_test_base();
  U64 t0 = L_CLOCK_qwGetTimeInMillis();
  EXPECT_EQ(L_MBOX_ReceiveWaitTicks(M_DUMMY, 50), nullptr);
  // One millisecond less than the 50 asked for, to allow for clock rounding.
  EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - t0, 49u);

  TestMsg* m = NewMsg(7);
  std::atomic<bool> sent{false};
  pthread_t sender = L_UTILS_threadCreateSimpleThread(
      "sender",
      [](void* p) -> void* {
        L_CLOCK_Sleep(30);
        L_MBOX_Send(M_DUMMY, p, 3, 0);
        return nullptr;
      },
      m);
  ASSERT_NE(sender, 0u);
  t0 = L_CLOCK_qwGetTimeInMillis();
  RTXCMSG* got = L_MBOX_ReceiveWaitSeconds(M_DUMMY, 5);
  EXPECT_EQ(static_cast<void*>(got), static_cast<void*>(m));
  // The message comes after about 30 ms; staying well below the 5 s limit shows that the send
  // ended the wait.
  EXPECT_LT(L_CLOCK_qwGetTimeInMillis() - t0, 4000u);
  H_MEMORY_vDumpMail(got);
  (void)sent;
}
