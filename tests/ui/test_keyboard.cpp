// The keyboard task with the key input stand-in: key records written into
// the input FIFO reach the head of that key's registration list and nobody
// else; repeats, the held VIEW key, the GO-TO hold and the power countdown
// follow their timings; the model change and factory reset reach every task;
// power-off and reset end the process with status 10.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "platform/dd_keyboard.h"
#include "platform/dd_standin.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_keyboard.h"
#include "ui/u_keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The times a thread of this process, found by its name, blocked of its own
// accord: each wake-up from a wait counts one. -1 when there is none.
long VoluntarySwitchesOf(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (!std::getline(comm, line) || line != name) continue;
    std::ifstream status(task.path() / "status");
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// A key event and the times that bound when it was sent: after it was
// taken (at) and not before the last look that found the mailbox empty
// (after). A loaded machine may take an event late, but its gap to
// another is always within those bounds.
struct Event {
  MSG_KEY_CHANGE msg;
  Clock::time_point at, after;
};

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    DD_STANDIN_vPrepare();
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
    // The view task's directory item, so that overlay registrations land
    // in its mailbox where the test reads them.
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  }
  void TearDown() override {
    if (m_fifo >= 0) close(m_fifo);
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }

  void Start() {
    TaskParams[KBDTASK - 1].TParamStartFunction = T_KEYBOARD_vMain;
    ASSERT_EQ(L_TASK_Start(KBDTASK), 0);
    for (int i = 0; i < 1000 && !(H_DATABASE_bFetch(FCID("TKBD"), nullptr, nullptr, nullptr) && DD_KEYBOARD_bReading());
         i++)
      Sleep(2);
    ASSERT_TRUE(DD_KEYBOARD_bReading());
    m_fifo = open(DD_BOARD_sPath("/dev/input/event6").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(m_fifo, 0);
    Sleep(60);
  }

  // Presses (1) or releases (0) a physical key.
  void Key(int dkey, int value) {
    // The layout of struct input_event (its header's key names clash with
    // the key states').
    struct {
      struct timeval time;
      U16 type;
      U16 code;
      S32 value;
    } ev{};
    ev.type = 1;  // EV_KEY
    ev.code = dev_key_codes[dkey];
    ev.value = value;
    ASSERT_EQ(write(m_fifo, &ev, sizeof ev), (ssize_t)sizeof ev);
  }
  // A press and its release in one write, as a quick finger on a busy
  // unit, or a script, gives them: the key thread reads both at once.
  void TapAtOnce(int dkey) {
    struct {
      struct timeval time;
      U16 type;
      U16 code;
      S32 value;
    } ev[2]{};
    for (int i = 0; i < 2; i++) {
      ev[i].type = 1;  // EV_KEY
      ev[i].code = dev_key_codes[dkey];
      ev[i].value = 1 - i;
    }
    ASSERT_EQ(write(m_fifo, ev, sizeof ev), (ssize_t)sizeof ev);
  }
  void Tap(int dkey, int holdMs = 100) {
    Key(dkey, 1);
    Sleep(holdMs);
    Key(dkey, 0);
  }

  // Registers and lets the keyboard task take the registration in.
  static void Register(MBOX mbox, U32 keys, KEY_STATE state, KEY_USAGE usage, BOOLEAN repeat = FALSE,
                       BOOLEAN accelerate = FALSE, CURSOR_MODE mode = NOT_CURSOR_KEY) {
    ASSERT_TRUE(U_KEYBOARD_bRegisterKeys(mbox, keys, state, repeat, accelerate, mode, usage));
    Sleep(30);
  }
  static void Unregister(MBOX mbox, U32 keys) {
    ASSERT_TRUE(U_KEYBOARD_bUnregisterKeys(mbox, keys));
    Sleep(30);
  }

  // Every key event in the mailbox within the time (other mail is freed).
  // The key events that arrived in a mailbox within the time; with
  // atLeast, on past it until that many came (for up to 10 s more), as a
  // loaded machine may pass them late: a check of no more than so many
  // still holds, as it goes on only while there are fewer. It waits in
  // slices of 10 ms, each one that ends empty a look that bounds when the
  // next event was sent; since is a time no event of the drain was sent
  // before (its start, unless told).
  static std::vector<Event> Drain(MBOX mbox, int ms, size_t atLeast = 0, Clock::time_point since = Clock::now()) {
    std::vector<Event> out;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(ms);
    const auto limit = end + std::chrono::seconds(10);
    Clock::time_point after = since;
    for (;;) {
      const auto now = Clock::now();
      if (now >= limit || (now >= end && out.size() >= atLeast)) break;
      const int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>((now < end ? end : limit) - now).count();
      if (left <= 0) break;
      // Read before the wait: nothing sent before it is still to come
      // when the wait ends empty.
      const Clock::time_point look = Clock::now();
      RTXCMSG* m = L_MBOX_ReceiveWaitTicks(mbox, std::min(left, 10));
      if (!m) {
        after = look;
        continue;
      }
      auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_KEY_CHANGE) out.push_back({*reinterpret_cast<MSG_KEY_CHANGE*>(m), Clock::now(), after});
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }

  // The commands that arrived in a mailbox within the time.
  static std::vector<std::pair<CMD_ID, S32>> Commands(MBOX mbox, int ms) {
    std::vector<std::pair<CMD_ID, S32>> out;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) break;
      RTXCMSG* m = L_MBOX_ReceiveWaitTicks(mbox, left);
      if (!m) break;
      auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
      S32 arg = 0;
      if (g->Cmd == CMD_ID_REGISTER_LAYER) arg = reinterpret_cast<MSG_REGISTER_LAYER*>(m)->layer;
      if (g->Cmd == CMD_ID_UNREGISTER_LAYER) arg = reinterpret_cast<MSG_UNREGISTER_LAYER*>(m)->layer;
      out.push_back({g->Cmd, arg});
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }

  std::string m_base;
  int m_fifo = -1;
};

}  // namespace

TEST_F(Keyboard, EventGoesToTheHeadOfItsListOnly) {
  Start();
  // Two menus on EXIT: the later one has it.
  Register(M_NAV, KEY_MASK_EXIT, KEY_CHANGE, REGISTER_MENU);
  Register(M_ALARM, KEY_MASK_EXIT, KEY_CHANGE, REGISTER_MENU);
  Tap(DKEY_EXIT);
  std::vector<Event> alarm = Drain(M_ALARM, 250, 2);
  ASSERT_EQ(alarm.size(), 2u);
  EXPECT_EQ(alarm[0].msg.key, KEY_MASK_EXIT);
  EXPECT_EQ(alarm[0].msg.state, KEY_DOWN);
  EXPECT_EQ(alarm[0].msg.count, 0u);  // no repeat
  EXPECT_EQ(alarm[0].msg.cursor, CURSOR_UP);
  EXPECT_EQ(alarm[1].msg.state, KEY_UP);
  EXPECT_TRUE(Drain(M_NAV, 10).empty());

  // When it lets go, the first one has it again.
  Unregister(M_ALARM, KEY_MASK_EXIT);
  Tap(DKEY_EXIT);
  EXPECT_EQ(Drain(M_NAV, 250, 2).size(), 2u);
  EXPECT_TRUE(Drain(M_ALARM, 10).empty());

  // A dialog keeps the key against a menu that comes later.
  Register(M_INFO, KEY_MASK_EXIT, KEY_DOWN, REGISTER_DIALOG_BOX);
  Register(M_ALARM, KEY_MASK_EXIT, KEY_CHANGE, REGISTER_MENU);
  Tap(DKEY_EXIT);
  std::vector<Event> info = Drain(M_INFO, 250, 1);
  ASSERT_EQ(info.size(), 1u);  // press only: the release is not wanted and not passed down
  EXPECT_EQ(info[0].msg.state, KEY_DOWN);
  EXPECT_TRUE(Drain(M_ALARM, 10).empty());
  EXPECT_TRUE(Drain(M_NAV, 10).empty());
}

// With every key up the task sleeps instead of polling every 40 ms; a key
// still reaches its head at once, and a held key is polled (repeats) until
// it is let go.
TEST_F(Keyboard, SleepsWhileEveryKeyIsUpAndWakesForAKey) {
  Start();
  Register(M_NAV, KEY_MASK_EXIT, KEY_CHANGE, REGISTER_MENU);
  Register(M_INFO, KEY_MASK_ZOOM_IN, KEY_DOWN, REGISTER_VIEW, TRUE);
  auto quietSecond = [] {
    Sleep(300);  // the last poll of a key let go has passed
    const long before = VoluntarySwitchesOf("KBDTASK");
    EXPECT_GE(before, 0);
    Sleep(1000);
    return VoluntarySwitchesOf("KBDTASK") - before;
  };
  EXPECT_LE(quietSecond(), 3) << "a 40 ms poll would wake it 25 times";

  Tap(DKEY_EXIT);
  std::vector<Event> ev = Drain(M_NAV, 500, 2);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].msg.state, KEY_DOWN);
  EXPECT_EQ(ev[1].msg.state, KEY_UP);
  EXPECT_LE(quietSecond(), 3);

  // Held, the key repeats: the poll runs while it is down.
  Key(DKEY_ZOOM_IN, 1);
  ev = Drain(M_INFO, 800, 2);
  Key(DKEY_ZOOM_IN, 0);
  EXPECT_GE(ev.size(), 2u) << "the press and a repeat 500 ms later";
  EXPECT_LE(quietSecond(), 3);
}

TEST_F(Keyboard, UnwantedEdgesAndUnregisteredKeys) {
  Start();
  Register(M_NAV, KEY_MASK_MARK, KEY_UP, REGISTER_BASIC);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  Key(DKEY_MARK, 1);
  EXPECT_TRUE(Drain(M_NAV, 150).empty());  // the press is dropped
  Key(DKEY_MARK, 0);
  std::vector<Event> ev = Drain(M_NAV, 150, 1);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].msg.state, KEY_UP);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 10), -lsTIMEOUT);  // no error click: the list is not empty

  // Nobody has INFO: a press is an error click, the release is silent.
  Key(DKEY_INFO, 1);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 300), 0);
  Key(DKEY_INFO, 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 150), -lsTIMEOUT);
}

TEST_F(Keyboard, MasksPowerAloneAndUnregistrationOfBoth) {
  Start();
  Register(M_NAV, KEY_MASK_POWER, KEY_CHANGE, REGISTER_BASIC);
  Register(M_ALARM, KEY_MASK_POWER | KEY_MASK_VIEW, KEY_CHANGE, REGISTER_BASIC);  // view only
  Tap(DKEY_POWER);
  std::vector<Event> ev = Drain(M_NAV, 250, 2);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].msg.key, KEY_MASK_POWER);
  EXPECT_TRUE(Drain(M_ALARM, 10).empty());
  Tap(DKEY_VIEW);
  EXPECT_EQ(Drain(M_ALARM, 250, 2).size(), 2u);

  // 0x3 from the menu mailbox takes its power entry away; from the alarm
  // mailbox its view entry.
  Unregister(M_NAV, KEY_MASK_POWER | KEY_MASK_VIEW);
  Unregister(M_ALARM, KEY_MASK_POWER | KEY_MASK_VIEW);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  Tap(DKEY_POWER);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 300), 0);
  Tap(DKEY_VIEW);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 300), 0);
  EXPECT_TRUE(Drain(M_NAV, 10).empty());
  EXPECT_TRUE(Drain(M_ALARM, 10).empty());
}

TEST_F(Keyboard, RepeatTimingFollowsTheHead) {
  Start();
  Register(M_INFO, KEY_MASK_ZOOM_IN, KEY_DOWN, REGISTER_VIEW, TRUE, TRUE);
  const Clock::time_point pressed = Clock::now();
  Key(DKEY_ZOOM_IN, 1);
  std::vector<Event> ev = Drain(M_INFO, 1150, 4, pressed);
  Key(DKEY_ZOOM_IN, 0);
  for (const Event& e : Drain(M_INFO, 200, 0, pressed)) ev.push_back(e);
  // Press, then repeats at about 500, 700, 900 and 1100 ms.
  ASSERT_GE(ev.size(), 4u);
  ASSERT_LE(ev.size(), 5u);
  for (size_t i = 0; i < ev.size(); i++) {
    EXPECT_EQ(ev[i].msg.state, KEY_DOWN);
    EXPECT_EQ(ev[i].msg.count, (U32)(i + 1));  // accelerated
  }
  // The longest and the shortest the gap between two sends can have been.
  const auto most = [&](size_t a, size_t b) {
    return (int)std::chrono::duration_cast<std::chrono::milliseconds>(ev[b].at - ev[a].after).count();
  };
  const auto least = [&](size_t a, size_t b) {
    return (int)std::chrono::duration_cast<std::chrono::milliseconds>(ev[b].after - ev[a].at).count();
  };
  EXPECT_GE(most(0, 1), 420);
  EXPECT_LE(least(0, 1), 700);
  EXPECT_GE(most(1, 2), 120);
  EXPECT_LE(least(1, 2), 320);

  // A later head without repeat takes over: one event, count 0.
  Register(M_ALARM, KEY_MASK_ZOOM_IN, KEY_DOWN, REGISTER_MENU);
  Key(DKEY_ZOOM_IN, 1);
  Sleep(900);
  Key(DKEY_ZOOM_IN, 0);
  ev = Drain(M_ALARM, 200, 1);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].msg.count, 0u);
  EXPECT_TRUE(Drain(M_INFO, 10).empty());
}

// A tap whose press and release the key thread reads at once reaches the
// head as a slow tap does: the same events, each edge its own, in order;
// the VIEW key's held-back press comes before its release.
TEST_F(Keyboard, ATapReadAtOnceGivesTheEventsOfASlowOne) {
  Start();
  const struct {
    const char* what;
    int dkey;
    U32 mask;
    KEY_STATE wants;
    CURSOR_MODE mode;
  } cases[] = {
      {"EXIT, press and release wanted", DKEY_EXIT, KEY_MASK_EXIT, KEY_CHANGE, NOT_CURSOR_KEY},
      {"MARK, press only", DKEY_MARK, KEY_MASK_MARK, KEY_DOWN, NOT_CURSOR_KEY},
      {"INFO, release only", DKEY_INFO, KEY_MASK_INFO, KEY_UP, NOT_CURSOR_KEY},
      {"VIEW, held back to its release", DKEY_VIEW, KEY_MASK_VIEW, KEY_CHANGE, NOT_CURSOR_KEY},
      {"cursor right", DKEY_CURSOR_RIGHT, KEY_MASK_CURSOR, KEY_CHANGE, CURSOR_4},
      {"cursor down, presses only", DKEY_CURSOR_DOWN, KEY_MASK_CURSOR, KEY_DOWN, CURSOR_8},
  };
  const auto seen = [](const std::vector<Event>& ev) {
    std::string s;
    for (const Event& e : ev)
      s += std::to_string(e.msg.key) + (e.msg.state == KEY_DOWN ? " down " : " up ") +
           std::to_string(e.msg.cursor) + "; ";
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Register(M_INFO, c.mask, c.wants, REGISTER_DIALOG_BOX, FALSE, FALSE, c.mode);
    const size_t n = c.wants == KEY_CHANGE ? 2 : 1;
    Tap(c.dkey);
    const std::vector<Event> slow = Drain(M_INFO, 300, n);
    ASSERT_EQ(slow.size(), n) << seen(slow);
    EXPECT_EQ(slow[0].msg.state, c.wants == KEY_UP ? KEY_UP : KEY_DOWN);
    TapAtOnce(c.dkey);
    const std::vector<Event> quick = Drain(M_INFO, 300, n);
    EXPECT_EQ(seen(quick), seen(slow));
    Unregister(M_INFO, c.mask);
  }
}

TEST_F(Keyboard, CursorCarriesItsDirection) {
  Start();
  Register(M_NAV, KEY_MASK_CURSOR, KEY_CHANGE, REGISTER_VIEW, FALSE, FALSE, CURSOR_8);
  Key(DKEY_CURSOR_UP, 1);
  std::vector<Event> ev = Drain(M_NAV, 150, 1);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].msg.key, KEY_MASK_CURSOR);
  EXPECT_EQ(ev[0].msg.cursor, CURSOR_NORTH);
  // Rolling to north-east: no event of its own until a poll has activity.
  Key(DKEY_CURSOR_RIGHT, 1);
  EXPECT_TRUE(Drain(M_NAV, 200).empty());
  Key(DKEY_CURSOR_UP, 0);
  Key(DKEY_CURSOR_RIGHT, 0);
  ev = Drain(M_NAV, 200, 1);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back().msg.state, KEY_UP);
  EXPECT_EQ(ev.back().msg.cursor, CURSOR_UP);
}

TEST_F(Keyboard, ViewPressIsHeldBackUntilTheRelease) {
  Start();
  // Pressed while nobody had the key: the release that follows a later
  // registration is one release, not a release dressed up as a press.
  Key(DKEY_VIEW, 1);
  Sleep(100);
  Register(M_INFO, KEY_MASK_VIEW, KEY_CHANGE, REGISTER_DIALOG_BOX);
  Key(DKEY_VIEW, 0);
  std::vector<Event> first = Drain(M_INFO, 200, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].msg.state, KEY_UP);
  Unregister(M_INFO, KEY_MASK_VIEW);

  // Above the menu, which the long hold opens and which then asks for VIEW.
  Register(M_INFO, KEY_MASK_VIEW, KEY_CHANGE, REGISTER_DIALOG_BOX);
  Key(DKEY_VIEW, 1);
  EXPECT_TRUE(Drain(M_INFO, 300).empty());
  Key(DKEY_VIEW, 0);
  std::vector<Event> ev = Drain(M_INFO, 200, 2);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].msg.state, KEY_DOWN);
  EXPECT_EQ(ev[1].msg.state, KEY_UP);

  // A short press opens no menu: EXIT still belongs to nobody.
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  Tap(DKEY_EXIT);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 300), 0);
  EXPECT_TRUE(Drain(M_MENU, 10).empty());

  // Held two seconds: still press and release at the release.
  Key(DKEY_VIEW, 1);
  EXPECT_TRUE(Drain(M_INFO, 2000).empty());
  Key(DKEY_VIEW, 0);
  ev = Drain(M_INFO, 200, 2);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].msg.state, KEY_DOWN);
  EXPECT_EQ(ev[1].msg.state, KEY_UP);
  // No view is there to offer, so the hold opened no view selection menu
  // and took no keys: EXIT still belongs to nobody.
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  Tap(DKEY_EXIT);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 300), 0);
  EXPECT_TRUE(Drain(M_MENU, 300).empty());

  // A head that wants releases only gets one release, never a second.
  Register(M_ALARM, KEY_MASK_VIEW, KEY_UP, REGISTER_ALARM);
  Tap(DKEY_VIEW);
  ev = Drain(M_ALARM, 200, 1);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].msg.state, KEY_UP);
}

TEST_F(Keyboard, GotoHoldSignalsOncePerPress) {
  Start();
  L_SEMA_SetPending(SEMA_KEYBOARD_LONG_GOTO);
  // The hold's signal lies between the last look that found none and the
  // one that found it; the press between the times read around its write.
  // A loaded machine may see the signal late, but the longest and the
  // shortest the hold can have been still bound it.
  const auto beforePress = Clock::now();
  Key(DKEY_GOTO, 1);
  const auto afterPress = Clock::now();
  auto lastEmpty = afterPress;
  bool bSignalled = false;
  while (!bSignalled && Clock::now() - afterPress < std::chrono::seconds(10)) {
    const auto look = Clock::now();
    bSignalled = L_SEMA_WaitTicks(SEMA_KEYBOARD_LONG_GOTO, 10) == 0;
    if (!bSignalled) lastEmpty = look;
  }
  ASSERT_TRUE(bSignalled);
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return (int)std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
  };
  EXPECT_GE(ms(beforePress, Clock::now()), 1450);
  EXPECT_LE(ms(afterPress, lastEmpty), 2200);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYBOARD_LONG_GOTO, 1500), -lsTIMEOUT);  // held on: once only
  Key(DKEY_GOTO, 0);
  Sleep(100);
  Tap(DKEY_GOTO, 600);  // short: nothing
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYBOARD_LONG_GOTO, 1200), -lsTIMEOUT);
  Key(DKEY_GOTO, 1);  // a new long press fires again
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYBOARD_LONG_GOTO, 3000), 0);
  Key(DKEY_GOTO, 0);
}

TEST_F(Keyboard, PowerHeldBrieflyCountsDownAndStops) {
  Start();
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  Key(DKEY_POWER, 1);
  // The countdown overlay comes at 1 s ...
  EXPECT_TRUE(Commands(M_VIEW, 900).empty());
  std::vector<std::pair<CMD_ID, S32>> cmds = Commands(M_VIEW, 500);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, CMD_ID_REGISTER_LAYER);
  EXPECT_EQ(cmds[0].second, SHUTDOWN_LAYER);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 10), 0);  // and drawn at once
  // ... its second text is asked for at 2 s ...
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 400), -lsTIMEOUT);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 700), 0);
  Sleep(300);
  // ... and a release before 3 s takes it away; nothing shuts down.
  Key(DKEY_POWER, 0);
  cmds = Commands(M_VIEW, 300);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, CMD_ID_UNREGISTER_LAYER);
  EXPECT_EQ(cmds[0].second, SHUTDOWN_LAYER);
  Sleep(1500);
  EXPECT_TRUE(L_TASK_bIsRunning(KBDTASK));

  // The next press starts from the beginning again.
  Key(DKEY_POWER, 1);
  EXPECT_TRUE(Commands(M_VIEW, 700).empty());
  Key(DKEY_POWER, 0);
  cmds = Commands(M_VIEW, 300);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, CMD_ID_UNREGISTER_LAYER);
}

TEST_F(Keyboard, PowerHeldAtStartIsTimedFromTheStart) {
  // The key thread runs and sees POWER down before the task starts.
  DD_KEYBOARD_vInit();
  for (int i = 0; i < 500 && !DD_KEYBOARD_bReading(); i++) Sleep(2);
  m_fifo = open(DD_BOARD_sPath("/dev/input/event6").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(m_fifo, 0);
  Key(DKEY_POWER, 1);
  Sleep(1500);  // the clock runs on: a stamp of 0 would count as held long since
  const int fifo = m_fifo;
  m_fifo = -1;
  Start();
  close(m_fifo);
  m_fifo = fifo;
  // No countdown at once: it starts one second after the start.
  EXPECT_TRUE(Commands(M_VIEW, 700).empty());
  std::vector<std::pair<CMD_ID, S32>> cmds = Commands(M_VIEW, 700);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].first, CMD_ID_REGISTER_LAYER);
  Key(DKEY_POWER, 0);
  Sleep(2500);
  EXPECT_TRUE(L_TASK_bIsRunning(KBDTASK));
}

TEST(KeyboardText, ShutdownTexts) {
  char buf[100];
  T_KEYBOARD_vShutdownText(FIRST_SHUTDOWN_MESSAGE, buf, sizeof buf);
  EXPECT_STREQ(buf, "Shutdown in 2 seconds");
  T_KEYBOARD_vShutdownText(SECOND_SHUTDOWN_MESSAGE, buf, sizeof buf);
  EXPECT_STREQ(buf, "Shutdown in 1 seconds");
  T_KEYBOARD_vShutdownText(LAST_SHUTDOWN_MESSAGE, buf, sizeof buf);
  EXPECT_STREQ(buf, "Shutting Down...");
  char small[8];
  T_KEYBOARD_vShutdownText(FIRST_SHUTDOWN_MESSAGE, small, sizeof small);
  EXPECT_STREQ(small, "Shutdow");
}

TEST_F(Keyboard, ModelChangeAndFactoryResetReachEveryOtherTask) {
  H_DATABASE_bUpdateEverythingU32(FCID("TINF"), M_INFO, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 1, P_NORMAL);
  Start();
  Commands(M_VIEW, 10);
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 2, P_NORMAL);
  for (MBOX m : {M_INFO, M_ALARM, M_VIEW}) {
    std::vector<std::pair<CMD_ID, S32>> cmds = Commands(m, 200);
    ASSERT_EQ(cmds.size(), 1u) << m;
    EXPECT_EQ(cmds[0].first, CMD_ID_RESET_POS);
  }
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 2, P_NORMAL);  // the same model: nothing
  EXPECT_TRUE(Commands(M_INFO, 200).empty());

  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  T_KEYBOARD_vRestoreFactoryDefaults();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 100), 0);
  for (MBOX m : {M_INFO, M_ALARM, M_VIEW}) {
    std::vector<std::pair<CMD_ID, S32>> cmds = Commands(m, 100);
    ASSERT_EQ(cmds.size(), 1u) << m;
    EXPECT_EQ(cmds[0].first, CMD_ID_RESET_POS);
  }
  BOOLEAN b = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("SRDF"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  b = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("SDBV"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
}

TEST_F(Keyboard, StartWritesItsItems) {
  Start();
  BOOLEAN b = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CKCK"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CDSM"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
  U32 mbox = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("TKBD"), &mbox, nullptr, nullptr));
  EXPECT_EQ(mbox, (U32)M_KEYB);
}

TEST_F(Keyboard, TakenMailboxIsFatal) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), 40, P_TESTMODE, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        T_KEYBOARD_vMain();
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the Keyboard Task Maibox");
}

namespace {

// A stand-in NVRAM task: answers its shutdown by writing a mark file.
void FakeNvram() {
  H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  for (;;) {
    RTXCMSG* m = L_MBOX_ReceiveWait(M_NVRAM);
    if (reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SHUTDOWN) {
      FILE* f = fopen((std::string(getenv("PELVAR_CWD")) + "/saved").c_str(), "w");
      if (f) fclose(f);
    }
    H_MEMORY_vDumpMail(m);
  }
}

// A stand-in display task: notes each shutdown it is asked for.
void FakeDisplay() {
  for (;;) {
    RTXCMSG* m = L_MBOX_ReceiveWait(M_DISPLAY);
    if (reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SHUTDOWN) {
      FILE* f = fopen((std::string(getenv("PELVAR_CWD")) + "/display").c_str(), "a");
      if (f) fputs("shutdown\n", f), fclose(f);
    }
    H_MEMORY_vDumpMail(m);
  }
}

}  // namespace

TEST_F(Keyboard, PowerHeldThreeSecondsSavesAndPowersOff) {
  const std::string saved = m_base + "/saved";
  const auto t0 = Clock::now();
  EXPECT_EXIT(
      {
        TaskParams[NVRTASK - 1].TParamStartFunction = FakeNvram;
        L_TASK_Start(NVRTASK);
        // The display task is spared by the walk and asked last; a network
        // task that never answers costs its 500 ms and nothing more.
        H_DATABASE_bUpdateEverythingU32(FCID("TDSP"), M_DISPLAY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        TaskParams[DISPTASK - 1].TParamStartFunction = FakeDisplay;
        L_TASK_Start(DISPTASK);
        Start();
        Key(DKEY_POWER, 1);
        Sleep(3600);  // the power-off waits for the release
        Key(DKEY_POWER, 0);
        Sleep(10000);
      },
      ::testing::ExitedWithCode(10), "");
  const int ms = (int)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(pelvar_test_read(m_base + "/display"), "shutdown\n");
  EXPECT_GE(ms, 3000);
  EXPECT_LE(ms, 7000);
}

// The shutdown order powers the unit down (and nothing after it is read
// from the freed message).
TEST_F(Keyboard, ShutdownOrderPowersDown) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Start();
        auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
        std::memset(m, 0, sizeof *m);
        m->Cmd = CMD_ID_SHUTDOWN;
        L_MBOX_Send(M_KEYB, m, 3, 0);
        Sleep(10000);
        exit(0);
      },
      ::testing::ExitedWithCode(10), "keyboard: power down");
}

TEST_F(Keyboard, InitiateShutdownRequests) {
  struct Case {
    BOOLEAN bReset, bPowerOff;
    bool ends;
  } cases[] = {{TRUE, TRUE, false}, {FALSE, FALSE, false}, {TRUE, FALSE, true}, {FALSE, TRUE, true}};
  for (const Case& c : cases) {
    auto body = [&] {
      Start();
      auto* m = static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_INITIATE_SHUTDOWN)));
      std::memset(m, 0, sizeof *m);
      m->header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
      m->bReset = c.bReset;
      m->bPowerOff = c.bPowerOff;
      L_MBOX_Send(M_KEYB, m, 3, 0);
      Sleep(1500);
      // Still running: keys are still routed.
      Register(M_NAV, KEY_MASK_EXIT, KEY_CHANGE, REGISTER_MENU);
      Tap(DKEY_EXIT);
      exit(Drain(M_NAV, 300, 2).size() == 2 ? 77 : 78);
    };
    if (c.ends)
      EXPECT_EXIT(body(), ::testing::ExitedWithCode(10), "") << c.bReset << c.bPowerOff;
    else
      EXPECT_EXIT(body(), ::testing::ExitedWithCode(77), "") << c.bReset << c.bPowerOff;
  }
}

// A key is either on its way or in its mailbox: once the keyboard says no
// key is in flight, every key pressed before is there to be taken at once,
// whether the key thread, the record or the routing held it when asked.
// (The start-up's time-out relies on this to take the keys pressed at its
// screen before it starts the unit by itself.)
TEST_F(Keyboard, NoKeyInFlightMeansEveryKeyIsInItsMailbox) {
  Start();
  Register(M_INFO, KEY_MASK_MENU | KEY_MASK_CURSOR, KEY_DOWN, REGISTER_DIALOG_BOX, FALSE, FALSE, CURSOR_4);
  EXPECT_FALSE(T_KEYBOARD_bKeysInFlight());
  int seen = 0;
  for (int i = 0; i < 40; i++) {
    SCOPED_TRACE(i);
    const int dkey = i % 2 ? DKEY_MENU : DKEY_CURSOR_DOWN;
    if (i % 4 < 2)
      TapAtOnce(dkey);
    else
      Key(dkey, 1);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (T_KEYBOARD_bKeysInFlight() && Clock::now() < end) std::this_thread::yield();
    RTXCMSG* m = L_MBOX_Receive(M_INFO);
    ASSERT_NE(m, nullptr) << "no key in flight, yet none in the mailbox";
    EXPECT_EQ(reinterpret_cast<MSG_KEY_CHANGE*>(m)->key, i % 2 ? KEY_MASK_MENU : KEY_MASK_CURSOR);
    H_MEMORY_vDumpMail(m);
    seen++;
    if (i % 4 >= 2) Key(dkey, 0);
    Sleep(i % 3 * 5);
    while (RTXCMSG* extra = L_MBOX_Receive(M_INFO)) H_MEMORY_vDumpMail(extra);
  }
  EXPECT_EQ(seen, 40);
  Sleep(100);
  EXPECT_FALSE(T_KEYBOARD_bKeysInFlight());
}
