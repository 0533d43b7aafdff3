// Kernel queues: ring order, the four condition semaphores, waiting puts and
// gets, caller buffers and the dump.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"

namespace {

constexpr QUEUE kQ = Q_ETHERNET_TX;  // any queue number will do
constexpr SEMA kQNE = 15, kQNF = 16, kQF = 17, kQE = 18;

// Takes the semaphore's signal if it is set.
bool Fired(SEMA s) { return L_SEMA_WaitTicks(s, 0) == 0; }

void BindAll(QUEUE q) {
  ASSERT_EQ(L_QUEUE_DefineSema(q, kQNE, QNE), 0);
  ASSERT_EQ(L_QUEUE_DefineSema(q, kQNF, QNF), 0);
  ASSERT_EQ(L_QUEUE_DefineSema(q, kQF, QF), 0);
  ASSERT_EQ(L_QUEUE_DefineSema(q, kQE, QE), 0);
}

U64 NowMs() { return L_CLOCK_qwGetTimeInMillis(); }

class Queue : public ::testing::Test {
 protected:
  void SetUp() override { m_base = pelvar_test_base(); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  std::string m_base;
};

}  // namespace

TEST_F(Queue, FillAndDrainSignalEachConditionOnItsStep) {
  ASSERT_EQ(L_QUEUE_Define(kQ, 4, 2, nullptr, 0), 0);
  BindAll(kQ);
  U32 a = 11, b = 22, c = 33, out = 0;

  EXPECT_EQ(L_QUEUE_Put(kQ, &a), 0);
  EXPECT_TRUE(Fired(kQNE));
  EXPECT_FALSE(Fired(kQF));
  EXPECT_EQ(L_QUEUE_Put(kQ, &b), 0);
  EXPECT_TRUE(Fired(kQNE));
  EXPECT_TRUE(Fired(kQF));
  EXPECT_EQ(L_QUEUE_Put(kQ, &c), -lsQUEUE_FULL);
  EXPECT_FALSE(Fired(kQF)) << "a refused put must not fire full again";
  EXPECT_EQ(L_QUEUE_Inquire(kQ), 2);

  EXPECT_EQ(L_QUEUE_Get(kQ, &out), 0);
  EXPECT_EQ(out, 11u);
  EXPECT_TRUE(Fired(kQNF));
  EXPECT_FALSE(Fired(kQE));
  EXPECT_EQ(L_QUEUE_Get(kQ, &out), 0);
  EXPECT_EQ(out, 22u);
  EXPECT_FALSE(Fired(kQNF)) << "not full fires only on leaving full";
  EXPECT_TRUE(Fired(kQE));
  EXPECT_EQ(L_QUEUE_Get(kQ, &out), -lsQUEUE_EMPTY);
  EXPECT_FALSE(Fired(kQE));
  EXPECT_EQ(L_QUEUE_Inquire(kQ), 0);
}

TEST_F(Queue, WrapsAroundInOrder) {
  ASSERT_EQ(L_QUEUE_Define(kQ, 2, 3, nullptr, 0), 0);
  U16 v = 0;
  for (U16 x : {U16{0xA}, U16{0xB}, U16{0xC}}) ASSERT_EQ(L_QUEUE_Put(kQ, &x), 0);
  ASSERT_EQ(L_QUEUE_Get(kQ, &v), 0);
  EXPECT_EQ(v, 0xA);
  U16 d = 0xD;
  ASSERT_EQ(L_QUEUE_Put(kQ, &d), 0);
  std::vector<U16> got;
  while (L_QUEUE_Get(kQ, &v) == 0) got.push_back(v);
  EXPECT_EQ(got, (std::vector<U16>{0xB, 0xC, 0xD}));
}

// A run put at once: in order, around the ring's end, as far as there is
// room; its reader, woken by the one signal, finds the whole run there.
TEST_F(Queue, ARunGoesInWithOneSignal) {
  ASSERT_EQ(L_QUEUE_Define(kQ, 2, 8, nullptr, 0), 0);
  BindAll(kQ);
  U16 x = 0;
  for (U16 v : {U16{1}, U16{2}, U16{3}}) ASSERT_EQ(L_QUEUE_Put(kQ, &v), 0);
  for (int i = 0; i < 3; i++) ASSERT_EQ(L_QUEUE_Get(kQ, &x), 0);  // the run wraps
  Fired(kQNE), Fired(kQE);
  std::atomic<ERC> heldAtWake{-1};
  std::thread reader([&] {
    if (L_SEMA_WaitTicks(kQNE, 10000) == 0) heldAtWake = L_QUEUE_Inquire(kQ);
  });
  // The reader asleep on the signal first (a bound only against a fault).
  for (const U64 end = NowMs() + 10000; L_SEMA_GetWaitingTaskID(kQNE) < 0 && NowMs() < end;)
    std::this_thread::yield();
  const U16 run[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  EXPECT_EQ(L_QUEUE_PutMany(kQ, run, 6), 6);
  reader.join();
  EXPECT_EQ(heldAtWake.load(), 6);
  EXPECT_FALSE(Fired(kQF));
  EXPECT_EQ(L_QUEUE_PutMany(kQ, run + 6, 4), 2) << "room for two";
  EXPECT_TRUE(Fired(kQF));
  EXPECT_EQ(L_QUEUE_PutMany(kQ, run, 1), -lsQUEUE_FULL);
  EXPECT_EQ(L_QUEUE_PutMany(kQ, run, 0), 0);
  for (U16 want = 10; want < 18; want++) {
    ASSERT_EQ(L_QUEUE_Get(kQ, &x), 0);
    EXPECT_EQ(x, want);
  }
  EXPECT_EQ(L_QUEUE_PutMany(Q_ETHERNET_TX + 100, run, 1), -lsQUEUE_INVALID);
}

// Runs in and out across the ring's end keep their order; a take from a
// full queue signals it not full, one that empties it signals it empty.
TEST_F(Queue, ManyInAndOutAcrossTheRingsEnd) {
  // Q_TRANSMIT_UART0: 1 byte wide, 128 deep.
  U8 in[200], out[256] = {};
  for (int i = 0; i < 200; i++) in[i] = static_cast<U8>(i);
  EXPECT_EQ(L_QUEUE_GetMany(Q_TRANSMIT_UART0, out, 10), 0) << "empty";
  EXPECT_EQ(L_QUEUE_PutMany(Q_TRANSMIT_UART0, in, 100), 100);
  EXPECT_EQ(L_QUEUE_GetMany(Q_TRANSMIT_UART0, out, 90), 90);
  EXPECT_EQ(L_QUEUE_PutMany(Q_TRANSMIT_UART0, in + 100, 100), 100) << "past the ring's end";
  EXPECT_EQ(L_QUEUE_PutMany(Q_TRANSMIT_UART0, in, 100), 18) << "full at 128";
  EXPECT_EQ(L_QUEUE_GetMany(Q_TRANSMIT_UART0, out + 90, 0), 0);
  EXPECT_EQ(L_QUEUE_GetMany(Q_TRANSMIT_UART0, out + 90, 150), 128);
  for (int i = 0; i < 218; i++) ASSERT_EQ(out[i], i < 200 ? i : i - 200) << i;
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART0), 0);
  EXPECT_EQ(L_QUEUE_GetMany(Q_ETHERNET_TX + 100, out, 1), -lsQUEUE_INVALID);
}

// A run longer than the ring goes in whole and in order as a slow reader
// drains it; without a reader the put ends after the time limit with what
// fitted, and room for a single element (less than the run waits for)
// still counts.
TEST_F(Queue, ARunWaitsForRoomAsTheQueueDrains) {
  // Q_TRANSMIT_UART0: 1 byte wide, 128 deep.
  std::vector<U8> in(1000);
  for (size_t i = 0; i < in.size(); i++) in[i] = static_cast<U8>(i * 7);
  EXPECT_EQ(L_QUEUE_PutManyWaitTicks(Q_TRANSMIT_UART0, in.data(), 0, 100), 0);
  std::vector<U8> out;
  std::thread reader([&out] {
    U8 b[40];
    for (int quiet = 0; out.size() < 1000 && quiet < 500;) {
      const ERC n = L_QUEUE_GetMany(Q_TRANSMIT_UART0, b, 1 + out.size() % 40);
      if (n > 0) {
        out.insert(out.end(), b, b + n);
        quiet = 0;
      } else {
        quiet++;
      }
      L_CLOCK_Sleep(1);
    }
  });
  EXPECT_EQ(L_QUEUE_PutManyWaitTicks(Q_TRANSMIT_UART0, in.data(), 1000, 2000), 1000);
  reader.join();
  EXPECT_EQ(out, in);

  U64 t0 = NowMs();
  EXPECT_EQ(L_QUEUE_PutManyWaitTicks(Q_TRANSMIT_UART0, in.data(), 200, 100), 128) << "no reader";
  EXPECT_GE(NowMs() - t0, 95u);
  std::thread one([] {
    L_CLOCK_Sleep(30);
    U8 b = 0;
    L_QUEUE_Get(Q_TRANSMIT_UART0, &b);
  });
  t0 = NowMs();
  EXPECT_EQ(L_QUEUE_PutManyWaitTicks(Q_TRANSMIT_UART0, in.data() + 128, 72, 100), 1) << "room for one came";
  EXPECT_GE(NowMs() - t0, 125u) << "and the next wait had its own limit";
  one.join();
  EXPECT_EQ(L_QUEUE_PutManyWaitTicks(Q_ETHERNET_TX + 100, in.data(), 1, 10), -lsQUEUE_INVALID);
}

TEST_F(Queue, TableQueueGetsItsBufferOnFirstPut) {
  // Q_TRANSMIT_UART0: 1 byte wide, 128 deep, no buffer until used.
  U8 byte = 0;
  EXPECT_EQ(L_QUEUE_Get(Q_TRANSMIT_UART0, &byte), -lsQUEUE_EMPTY);
  for (int i = 0; i < 128; ++i) {
    byte = static_cast<U8>(i);
    ASSERT_EQ(L_QUEUE_Put(Q_TRANSMIT_UART0, &byte), 0) << i;
  }
  EXPECT_EQ(L_QUEUE_Put(Q_TRANSMIT_UART0, &byte), -lsQUEUE_FULL);
  EXPECT_EQ(L_QUEUE_Inquire(Q_TRANSMIT_UART0), 128);
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(L_QUEUE_Get(Q_TRANSMIT_UART0, &byte), 0);
    ASSERT_EQ(byte, i);
  }
}

TEST_F(Queue, CallerBufferStartsWithItsElements) {
  // The ping task's pool: 24 descriptor pointers, all free at start.
  static U32 pool[24];
  for (U32 i = 0; i < 24; ++i) pool[i] = 100 + i;
  ASSERT_EQ(L_QUEUE_Define(Q_PING, 4, 24, pool, 24), 0);
  ASSERT_EQ(L_QUEUE_DefineSema(Q_PING, SEMA_PING_QNE, QNE), 0);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 24);
  U32 v = 0;
  EXPECT_EQ(L_QUEUE_Put(Q_PING, &v), -lsQUEUE_FULL);
  for (U32 i = 0; i < 24; ++i) {
    ASSERT_EQ(L_QUEUE_Get(Q_PING, &v), 0);
    EXPECT_EQ(v, 100 + i);
  }
  EXPECT_EQ(L_QUEUE_Get(Q_PING, &v), -lsQUEUE_EMPTY);

  // A partly filled caller buffer: the next put goes after the given elements.
  static U16 ring[5] = {1, 2, 0, 0, 0};
  ASSERT_EQ(L_QUEUE_Define(kQ, 2, 5, ring, 2), 0);
  U16 three = 3, w = 0;
  ASSERT_EQ(L_QUEUE_Put(kQ, &three), 0);
  EXPECT_EQ(ring[2], 3);
  std::vector<U16> got;
  while (L_QUEUE_Get(kQ, &w) == 0) got.push_back(w);
  EXPECT_EQ(got, (std::vector<U16>{1, 2, 3}));
}

TEST_F(Queue, PurgeEmptiesAndSignals) {
  ASSERT_EQ(L_QUEUE_Define(kQ, 4, 2, nullptr, 0), 0);
  BindAll(kQ);
  U32 x = 7;
  EXPECT_EQ(L_QUEUE_Purge(kQ), 0);
  EXPECT_FALSE(Fired(kQE)) << "purging an empty queue does nothing";
  L_QUEUE_Put(kQ, &x);
  L_QUEUE_Put(kQ, &x);
  Fired(kQNE);
  Fired(kQF);
  EXPECT_EQ(L_QUEUE_Purge(kQ), 0);
  EXPECT_EQ(L_QUEUE_Inquire(kQ), 0);
  EXPECT_TRUE(Fired(kQNF));
  EXPECT_TRUE(Fired(kQE));
  EXPECT_EQ(L_QUEUE_Get(kQ, &x), -lsQUEUE_EMPTY);
  // The ring goes on from where it was.
  U32 y = 9;
  EXPECT_EQ(L_QUEUE_Put(kQ, &y), 0);
  EXPECT_EQ(L_QUEUE_Get(kQ, &x), 0);
  EXPECT_EQ(x, 9u);
}

TEST_F(Queue, RefusesBadNumbersConditionsAndSemaphores) {
  U32 x = 0;
  for (QUEUE q : {0, -1, 13}) {
    EXPECT_EQ(L_QUEUE_Define(q, 4, 4, nullptr, 0), -lsQUEUE_INVALID) << q;
    EXPECT_EQ(L_QUEUE_DefineSema(q, 1, QNE), -lsQUEUE_INVALID) << q;
    EXPECT_EQ(L_QUEUE_Put(q, &x), -lsQUEUE_INVALID) << q;
    EXPECT_EQ(L_QUEUE_Get(q, &x), -lsQUEUE_INVALID) << q;
    EXPECT_EQ(L_QUEUE_GetWaitTicks(q, &x, 10), -lsQUEUE_INVALID) << q;
    EXPECT_EQ(L_QUEUE_PutWait(q, &x), -lsQUEUE_INVALID) << q;
    EXPECT_EQ(L_QUEUE_Purge(q), -lsQUEUE_INVALID) << q;
    EXPECT_EQ(L_QUEUE_Inquire(q), -lsQUEUE_INVALID) << q;
  }
  EXPECT_EQ(L_QUEUE_DefineSema(kQ, 1, 4), -lsQCOND_INVALID);
  EXPECT_EQ(L_QUEUE_DefineSema(kQ, 1, -1), -lsQCOND_INVALID);
  EXPECT_EQ(L_QUEUE_DefineSema(kQ, 281, QNE), -lsSEMA_INVALID);
  EXPECT_EQ(L_QUEUE_DefineSema(kQ, 0, QNE), 0) << "0 unbinds";
  // A ring without room, or a caller buffer said to hold more than its depth.
  static U32 buf[4];
  EXPECT_EQ(L_QUEUE_Define(kQ, 0, 4, nullptr, 0), -lsQUEUE_INVALID);
  EXPECT_EQ(L_QUEUE_Define(kQ, 4, 0, nullptr, 0), -lsQUEUE_INVALID);
  EXPECT_EQ(L_QUEUE_Define(kQ, 4, 4, buf, 5), -lsQUEUE_INVALID);
}

TEST_F(Queue, TimedWaitsExpireOrTakeWhatArrives) {
  ASSERT_EQ(L_QUEUE_Define(kQ, 4, 1, nullptr, 0), 0);
  U32 v = 0;
  U64 t0 = NowMs();
  EXPECT_EQ(L_QUEUE_GetWaitTicks(kQ, &v, 100), -lsQUEUE_EMPTY);
  EXPECT_GE(NowMs() - t0, 95u);

  // A put from another thread ends the wait with that element.
  std::thread producer([] {
    L_CLOCK_Sleep(50);
    U32 e = 0xBEEF;
    L_QUEUE_Put(kQ, &e);
  });
  EXPECT_EQ(L_QUEUE_GetWaitSeconds(kQ, &v, 20), 0);
  EXPECT_EQ(v, 0xBEEFu);
  producer.join();

  // The same for a put into a full queue.
  U32 one = 1, two = 2;
  ASSERT_EQ(L_QUEUE_Put(kQ, &one), 0);
  t0 = NowMs();
  EXPECT_EQ(L_QUEUE_PutWaitTicks(kQ, &two, 100), -lsQUEUE_FULL);
  EXPECT_GE(NowMs() - t0, 95u);
  std::thread consumer([] {
    L_CLOCK_Sleep(50);
    U32 e = 0;
    L_QUEUE_Get(kQ, &e);
  });
  EXPECT_EQ(L_QUEUE_PutWaitTicks(kQ, &two, 20000), 0);
  consumer.join();
  EXPECT_EQ(L_QUEUE_Get(kQ, &v), 0);
  EXPECT_EQ(v, 2u);

  // A deadline already reached still tries once.
  EXPECT_EQ(L_QUEUE_GetWaitTicks(kQ, &v, 0), -lsQUEUE_EMPTY);
  ASSERT_EQ(L_QUEUE_Put(kQ, &one), 0);
  EXPECT_EQ(L_QUEUE_GetWaitTicks(kQ, &v, 0), 0);
}

TEST_F(Queue, ManyPuttersAndGettersShareOneCondition) {
  // Depth 1, two producers and two consumers waiting on the same condition:
  // every element arrives once and nobody is left waiting.
  ASSERT_EQ(L_QUEUE_Define(kQ, 4, 1, nullptr, 0), 0);
  constexpr U32 kEach = 2000;
  std::atomic<U64> sum{0};
  std::atomic<U32> count{0};
  auto produce = [](U32 base) {
    for (U32 i = 1; i <= kEach; ++i) {
      U32 e = base + i;
      ASSERT_EQ(L_QUEUE_PutWait(kQ, &e), 0);
    }
  };
  auto consume = [&] {
    for (U32 i = 0; i < kEach; ++i) {
      U32 e = 0;
      ASSERT_EQ(L_QUEUE_GetWait(kQ, &e), 0);
      sum += e;
      count++;
    }
  };
  auto t0 = std::chrono::steady_clock::now();
  std::thread p1(produce, 0), p2(produce, 1000000), c1(consume), c2(consume);
  p1.join();
  p2.join();
  c1.join();
  c2.join();
  U64 expect = 0;
  for (U32 i = 1; i <= kEach; ++i) expect += i + (1000000 + i);
  EXPECT_EQ(count.load(), 2 * kEach);
  EXPECT_EQ(sum.load(), expect);
  // Lost wake-ups would only be caught by the one-second slices.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

namespace {
std::atomic<bool> g_waiting{false};
std::atomic<bool> g_returned{false};
std::atomic<bool> g_ended{false};

struct EndMark {
  EndMark() : armed(true) {}
  ~EndMark() {
    if (armed) g_ended = true;
  }
  bool armed;
};
thread_local EndMark t_endMark;

void WaitingTask() {
  EXPECT_TRUE(t_endMark.armed);  // its destructor marks the end of the thread
  U32 v = 0;
  g_waiting = true;
  L_QUEUE_GetWait(kQ, &v);
  g_returned = true;
}
}  // namespace

TEST_F(Queue, TerminatedWaiterEndsSoonAndLeavesQueueUsable) {
  constexpr TASK kTask = DEVELOPMENTTASK;
  TaskParams[kTask - 1].TParamStartFunction = WaitingTask;
  ASSERT_EQ(L_QUEUE_Define(kQ, 4, 4, nullptr, 0), 0);
  ASSERT_EQ(L_TASK_Start(kTask), 0);
  while (!g_waiting) L_CLOCK_Sleep(5);
  L_CLOCK_Sleep(100);
  ASSERT_EQ(L_TASK_Terminate(kTask), 0);
  for (int i = 0; i < 500 && !g_ended; ++i) L_CLOCK_Sleep(10);
  EXPECT_TRUE(g_ended.load()) << "the waiter did not end within 5 s";
  EXPECT_FALSE(g_returned.load());
  U32 x = 5, y = 0;
  EXPECT_EQ(L_QUEUE_PutWaitTicks(kQ, &x, 1000), 0);
  EXPECT_EQ(L_QUEUE_GetWaitTicks(kQ, &y, 1000), 0);
  EXPECT_EQ(y, 5u);
}

TEST_F(Queue, DebugDumpLines) {
  static U32 pool[24];
  ASSERT_EQ(L_QUEUE_Define(Q_PING, 4, 24, pool, 24), 0);
  ASSERT_EQ(L_QUEUE_DefineSema(Q_PING, SEMA_PING_QNE, QNE), 0);
  testing::internal::CaptureStdout();
  L_QUEUE_Debug();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("queue information (12 total)\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  09 Q_PING: width 4 depth 24 count 24 QNE 126 QNF 0 QF 0 QE 0 mutex.lock 0\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  01 Q_TRANSMIT_UART0: width 1 depth 128 count 0 QNE 0 QNF 0 QF 0 QE 0 mutex.lock 0\r\n"),
            std::string::npos)
      << out;
}
