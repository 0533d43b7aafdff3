// Resources: nesting, ownership, time-outs, the portable layer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"

// Checks that resource locks nest, belong to one thread and time out, first through the L_MUTEX
// calls and then through the MUTEX_b layer. A nested result means the lock is held, so each such
// call still needs its own unlock. Second threads are used to prove a lock free or busy, since a
// repeat from the holder would merely nest.
TEST(Resource, NestingAndRelease) {
  pelvar_test_base();
  EXPECT_EQ(L_MUTEX_LockWait(RES_DATABASE), 0);
  EXPECT_EQ(L_MUTEX_LockWait(RES_DATABASE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Lock(RES_DATABASE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_DATABASE), MAIN_THREAD_TASK);
  // Three locks went in, so the first two unlocks report nesting still left and the third frees
  // the resource.
  EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_DATABASE), 0);
  EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), -lsMUTEX_BUSY);
  std::thread other([] {
    EXPECT_EQ(L_MUTEX_Lock(RES_DATABASE), 0);
    EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), 0);
  });
  other.join();
}

TEST(Resource, BadNumbers) {
  pelvar_test_base();
  for (RESOURCE r : {0, 105, -1}) {
    EXPECT_EQ(L_MUTEX_LockWait(r), -lsMUTEX_INVALID);
    EXPECT_EQ(L_MUTEX_Lock(r), -lsMUTEX_INVALID);
    EXPECT_EQ(L_MUTEX_LockTime(r, 1), -lsMUTEX_INVALID);
    EXPECT_EQ(L_MUTEX_Unlock(r), -lsMUTEX_INVALID);
  }
}

// Threads that are not tasks all count as task 70; each is still an owner
// of its own, so one cannot take or release another's lock.
TEST(Resource, OwnershipIsPerThreadAndTimedTakesTimeOut) {
  pelvar_test_base();
  // 1 means the holder has the lock, 2 asks it to let go.
  std::atomic<int> phase{0};
  std::thread holder([&] {
    EXPECT_EQ(L_MUTEX_LockWait(RES_MENU), 0);
    phase = 1;
    while (phase != 2) L_CLOCK_Sleep(1);
    // Keeps the lock held a little longer, so the 5000 ms attempt normally has to wait for it.
    L_CLOCK_Sleep(50);
    EXPECT_EQ(L_MUTEX_Unlock(RES_MENU), 0);
  });
  while (phase != 1) L_CLOCK_Sleep(1);
  // Holder and main thread report the same task number, so the busy results below show that
  // ownership is not judged by it.
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_MENU), MAIN_THREAD_TASK);
  EXPECT_EQ(L_MUTEX_Lock(RES_MENU), -lsMUTEX_BUSY);
  EXPECT_EQ(L_MUTEX_Unlock(RES_MENU), -lsMUTEX_BUSY);
  U64 t0 = L_CLOCK_qwGetTimeInMillis();
  EXPECT_EQ(L_MUTEX_LockTime(RES_MENU, 40), -lsMUTEX_BUSY);
  EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - t0, 39u);
  phase = 2;
  EXPECT_EQ(L_MUTEX_LockTime(RES_MENU, 5000), 0);
  holder.join();
  EXPECT_EQ(L_MUTEX_Unlock(RES_MENU), 0);
}

TEST(Resource, PortableLayer) {
  pelvar_test_base();
  MUTEX m = RES_GMSG_MBOX_LIST;
  EXPECT_TRUE(MUTEX_bInit(&m, TRUE));
  EXPECT_TRUE(MUTEX_bLock(&m));
  // FALSE here does not mean the lock was missed: it is nested, and counts towards the three
  // unlocks below.
  EXPECT_FALSE(MUTEX_bLock(&m));
  EXPECT_TRUE(MUTEX_bTryLock(&m));  // nested: held, not busy
  EXPECT_FALSE(MUTEX_bUnlock(&m));
  EXPECT_FALSE(MUTEX_bUnlock(&m));
  EXPECT_TRUE(MUTEX_bUnlock(&m));
  std::thread([&] {
    MUTEX mm = RES_GMSG_MBOX_LIST;
    EXPECT_TRUE(MUTEX_bTryLock(&mm));
    EXPECT_TRUE(MUTEX_bUnlock(&mm));
  }).join();
}
