// The shutdown walk: every task in the directory is asked in turn, spared
// tasks and the keyboard task are not, a blocked task costs 500 ms, the NVRAM
// task comes last and is waited for, and a late answer never ends the wait
// of a later step; a walk within a time limit (a stop by signal) keeps the
// NVRAM task's share of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_shutdown.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Behaviour { ANSWER, NEVER, LATE, AFTER_LATE };

struct FakeTask {
  TASK task;
  MBOX mbox;
  const char* fcid;
};
const FakeTask kTasks[] = {
    {DISPTASK, M_DISPLAY, "TDSP"}, {VIEWTASK, M_VIEW, "TVUE"},  {INFOTASK, M_INFO, "TINF"},
    {TONETASK, M_TONE, "TTON"},    {ALARMTASK, M_ALARM, "TALR"}, {KBDTASK, M_KEYB, "TKBD"},
    {NVRTASK, M_NVRAM, "TNVR"},
};

std::atomic<int> g_behaviour[NUM_TASK_SLOTS + 1];
std::atomic<bool> g_lateAnswered{false};
std::mutex g_eventLock;
std::vector<std::string> g_events;  // "recv TINF", "ack TINF", ...

FOURCHARID Id(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

void Event(const std::string& e) {
  std::lock_guard<std::mutex> l(g_eventLock);
  g_events.push_back(e);
}

const FakeTask* Self() {
  const TASK me = L_TASK_GetID(0);
  for (const FakeTask& t : kTasks)
    if (t.task == me) return &t;
  return nullptr;
}

void FakeBody() {
  const FakeTask* me = Self();
  H_DATABASE_bUpdateEverythingU32(Id(me->fcid), me->mbox, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  for (;;) {
    RTXCMSG* msg = L_MBOX_ReceiveWait(me->mbox);
    if (!msg) continue;
    Event(std::string("recv ") + me->fcid);
    switch (g_behaviour[me->task].load()) {
      case NEVER:
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
      case LATE:
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        Event(std::string("ack ") + me->fcid);
        g_lateAnswered = true;
        H_MEMORY_vDumpMail(msg);
        continue;
      case AFTER_LATE:
        while (!g_lateAnswered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        break;
      default:
        break;
    }
    Event(std::string("ack ") + me->fcid);
    H_MEMORY_vDumpMail(msg);
  }
}

class Shutdown : public PelvarDatabaseTest {
 protected:
  // Starts the named fake tasks and waits until each has registered.
  static void Start(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      for (const FakeTask& t : kTasks) {
        if (std::strcmp(t.fcid, n) != 0) continue;
        TaskParams[t.task - 1].TParamStartFunction = FakeBody;
        ASSERT_EQ(L_TASK_Start(t.task), 0);
        while (!H_DATABASE_bFetch(Id(n), nullptr, nullptr, nullptr))
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  static TASK TaskOf(FOURCHARID id) {
    for (const FakeTask& t : kTasks)
      if (Id(t.fcid) == id) return t.task;
    return 0;
  }
  // The directory ids in the order the walk visits them, "TNVR" left out.
  static std::vector<FOURCHARID> WalkOrder() {
    std::vector<FOURCHARID> out;
    MULTI_FETCH_CONTROL_STRUCTURE w = {};
    w.cMatch = 'T';
    while (H_DATABASE_bFetchNextBeginningWith(&w))
      if (w.id != FCID("TNVR")) out.push_back(w.id);
    return out;
  }
  static std::string Name(FOURCHARID id) {
    char b[5];
    return FCID_pcText(id, b);
  }
  static std::vector<std::string> Events() {
    std::lock_guard<std::mutex> l(g_eventLock);
    return g_events;
  }
  static long Index(const std::vector<std::string>& ev, const std::string& e) {
    for (size_t i = 0; i < ev.size(); i++)
      if (ev[i] == e) return (long)i;
    return -1;
  }
};

TEST_F(Shutdown, BlockedTaskCostsHalfASecondAndNvramComesLast) {
  Start({"TDSP", "TVUE", "TINF", "TTON", "TALR", "TKBD", "TNVR"});
  g_behaviour[INFOTASK] = NEVER;
  const FOURCHARID spare[] = {FCID("TVUE"), FCID("TDSP"), 0};
  const auto t0 = Clock::now();
  U_SHUTDOWN_vShutdown(spare);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(ms, 480);
  EXPECT_LT(ms, 5000);
  const auto ev = Events();
  for (const char* asked : {"recv TINF", "recv TTON", "recv TALR", "ack TTON", "ack TALR", "recv TNVR", "ack TNVR"})
    EXPECT_GE(Index(ev, asked), 0) << asked;
  for (const char* spared : {"recv TVUE", "recv TDSP", "recv TKBD"}) EXPECT_LT(Index(ev, spared), 0) << spared;
  EXPECT_EQ(ev.back(), "ack TNVR");
  EXPECT_EQ(ev[ev.size() - 2], "recv TNVR");
}

TEST_F(Shutdown, LateAnswerDoesNotEndTheNextTasksWait) {
  Start({"TINF", "TTON", "TALR", "TNVR"});
  const auto order = WalkOrder();
  ASSERT_EQ(order.size(), 3u);
  g_behaviour[TaskOf(order[0])] = LATE;        // answers 700 ms after receipt
  g_behaviour[TaskOf(order[1])] = AFTER_LATE;  // answers just after that late answer
  U_SHUTDOWN_vShutdown(nullptr);
  const auto ev = Events();
  const std::string a = Name(order[0]), b = Name(order[1]), c = Name(order[2]);
  // The second task's own answer, not the first task's late one, ends its step.
  ASSERT_GE(Index(ev, "ack " + a), 0);
  EXPECT_LT(Index(ev, "ack " + a), Index(ev, "ack " + b));
  EXPECT_LT(Index(ev, "ack " + b), Index(ev, "recv " + c));
  EXPECT_LT(Index(ev, "ack " + c), Index(ev, "recv TNVR"));
  EXPECT_EQ(ev.back(), "ack TNVR");
}

TEST_F(Shutdown, LateAnswerDoesNotEndTheFinalNvramWait) {
  Start({"TTON", "TNVR"});
  g_behaviour[TONETASK] = LATE;
  g_behaviour[NVRTASK] = AFTER_LATE;
  U_SHUTDOWN_vShutdown(nullptr);
  // The walk returned only once the NVRAM task had answered.
  const auto ev = Events();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back(), "ack TNVR");
  EXPECT_LT(Index(ev, "ack TTON"), Index(ev, "ack TNVR"));

  // A second walk (the factory test carries on after one) is not fooled either.
  g_behaviour[TONETASK] = ANSWER;
  g_behaviour[NVRTASK] = ANSWER;
  U_SHUTDOWN_vShutdown(nullptr);
  EXPECT_EQ(Events().back(), "ack TNVR");
}

TEST_F(Shutdown, WithoutNvramTheWalkEndsAfterTheTasks) {
  Start({"TTON", "TALR"});
  H_DATABASE_bUpdateEverythingU32(FCID("TBAD"), 99, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  const auto t0 = Clock::now();
  U_SHUTDOWN_vShutdown(nullptr);
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(450));  // a bad mailbox costs no wait
  const auto ev = Events();
  EXPECT_GE(Index(ev, "ack TTON"), 0);
  EXPECT_GE(Index(ev, "ack TALR"), 0);
}

// 'T' also begins ordinary values ("TRKQ"); one whose bits happen to equal a
// task's mailbox number must not be taken for that task.
TEST_F(Shutdown, ValuesBeginningWithTAreNotAskedAsTasks) {
  Start({"TTON"});
  H_DATABASE_bUpdateEverythingU32(FCID("TRKQ"), M_TONE, P_NORMAL, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
  U_SHUTDOWN_vShutdown(nullptr);
  const auto ev = Events();
  EXPECT_EQ(std::count(ev.begin(), ev.end(), std::string("recv TTON")), 1);
}

TEST_F(Shutdown, SavingTheSettingsAsksOnlyTheNvramTaskAndWaitsABoundedTime) {
  // Without an NVRAM task there is nothing to ask.
  auto t0 = Clock::now();
  EXPECT_FALSE(U_SHUTDOWN_bSaveSettings(2000));
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));

  Start({"TTON", "TALR", "TNVR"});
  EXPECT_TRUE(U_SHUTDOWN_bSaveSettings(2000));
  EXPECT_EQ(Events(), (std::vector<std::string>{"recv TNVR", "ack TNVR"}));

  // An NVRAM task that never answers costs the wait and no more.
  g_behaviour[NVRTASK] = NEVER;
  t0 = Clock::now();
  EXPECT_FALSE(U_SHUTDOWN_bSaveSettings(600));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(ms, 580);
  EXPECT_LT(ms, 5000);
}

// A stop by signal walks every task as a power-off does, within its limit:
// tasks that never answer cost their half second each only while the time
// before the NVRAM task's share lasts, the rest are not asked, and the NVRAM
// task is still asked last; one that never answers costs the limit and no
// more.
TEST_F(Shutdown, AWalkWithinALimitKeepsTheNvramTasksShare) {
  Start({"TINF", "TTON", "TALR", "TNVR"});
  g_behaviour[INFOTASK] = NEVER;
  g_behaviour[TONETASK] = NEVER;
  g_behaviour[ALARMTASK] = NEVER;
  const S32 limitMs = U_SHUTDOWN_NVRAM_SHARE_MS + 2 * U_SHUTDOWN_TASK_WAIT_MS - 100;
  auto t0 = Clock::now();
  EXPECT_TRUE(U_SHUTDOWN_bShutdownWithin(nullptr, limitMs));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_LT(ms, limitMs);
  auto ev = Events();
  const long asked = std::count_if(ev.begin(), ev.end(), [](const std::string& e) {
    return e == "recv TINF" || e == "recv TTON" || e == "recv TALR";
  });
  EXPECT_EQ(asked, 2) << "the third task is not reached in time";
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[ev.size() - 2], "recv TNVR");
  EXPECT_EQ(ev.back(), "ack TNVR");

  g_behaviour[NVRTASK] = NEVER;
  t0 = Clock::now();
  EXPECT_FALSE(U_SHUTDOWN_bShutdownWithin(nullptr, 1000));
  ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(ms, 950);
  EXPECT_LT(ms, 3000);
}

}  // namespace
