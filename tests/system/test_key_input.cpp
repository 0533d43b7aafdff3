// Key input through the keypad FIFO: raw states, logical key events,
// repeat timing, the cursor directions and the test key.
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

// The Linux key codes KEY_UP and KEY_DOWN are macros; the logical key states
// of the same names are meant below.
#undef KEY_UP
#undef KEY_DOWN

#include "kernel/l_clock.h"
#include "kernel/l_options.h"
#include "platform/dd_keyboard.h"
#include "system/h_keyboard.h"
#include "test_hw_support.h"

namespace {

struct Event {
  HKEY_ID key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
  long ms;  // since the press was seen
};

class KeyInput : public HwTest {
 protected:
  void TearDown() override {
    if (m_fifo >= 0) close(m_fifo);
    HwTest::TearDown();
  }

  // Starts the key thread and waits until it reads the FIFO.
  void StartKeys() {
    DD_KEYBOARD_vInit();
    for (int i = 0; i < 500 && !DD_KEYBOARD_bReading(); i++) usleep(10000);
    ASSERT_TRUE(DD_KEYBOARD_bReading());
    m_fifo = open(HwBoard("/dev/input/event6").c_str(), O_WRONLY);
    ASSERT_GE(m_fifo, 0);
  }

  void Send(U16 code, S32 value, U16 type = EV_KEY) {
    struct input_event ev {};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    ASSERT_EQ(write(m_fifo, &ev, sizeof ev), static_cast<ssize_t>(sizeof ev));
  }

  static BOOLEAN Raw(int index) {
    BOOLEAN s[DKEY_NUM_KEYS];
    DD_KEYBOARD_vGetState(s);
    return s[index];
  }

  // Sends a key record and waits until the raw state shows it.
  void Key(int index, BOOLEAN pressed) {
    Send(dev_key_codes[index], pressed);
    for (int i = 0; i < 500 && Raw(index) != pressed; i++) usleep(2000);
    ASSERT_EQ(Raw(index), pressed) << "key " << index;
  }

  static std::vector<Event> Fetch(long ms = 0) {
    std::vector<Event> out;
    Event e{};
    while (H_KEYBOARD_bFetchKeyEvent(&e.key, &e.state, &e.count, &e.cursor)) {
      e.ms = ms;
      out.push_back(e);
    }
    return out;
  }

  int m_fifo = -1;
};

}  // namespace

TEST_F(KeyInput, HeldMenuKeyRepeatsAtFiveHundredThenTwoHundredMs) {
  StartKeys();
  H_KEYBOARD_vInit();
  H_KEYBOARD_vSetupKey(HKEY_MENU, TRUE, TRUE, NOT_CURSOR_KEY);
  Send(KEY_M, 1);
  // The keyboard task's 40 ms poll.
  std::vector<Event> events;
  std::vector<long> polls;  // when each poll from the press on was made
  auto start = std::chrono::steady_clock::time_point{};
  bool seen = false;
  while (!seen || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1150)) {
    auto now = std::chrono::steady_clock::now();
    if (H_KEYBOARD_bProcessKeys() && !seen) {
      seen = true;
      start = now;
    }
    long ms = seen ? static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()) : 0;
    if (seen) polls.push_back(ms);
    for (Event& e : Fetch(ms)) events.push_back(e);
    usleep(40 * 1000);
  }
  EXPECT_TRUE(H_KEYBOARD_bIsDown(HKEY_MENU));
  Key(DKEY_MENU, FALSE);
  H_KEYBOARD_bProcessKeys();
  for (Event& e : Fetch()) events.push_back(e);

  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events.front().key, HKEY_MENU);
  EXPECT_EQ(events.front().state, KEY_DOWN);
  EXPECT_EQ(events.front().count, 1u);
  const long expected[] = {500, 700, 900};
  for (int i = 0; i < 3; i++) {
    const Event& r = events[1 + i];
    EXPECT_EQ(r.key, HKEY_MENU);
    EXPECT_EQ(r.state, KEY_DOWN);
    EXPECT_EQ(r.count, 2u + i);  // accelerated
    // A loaded machine may poll late, and the repeat then comes late with
    // the poll; but it comes at the first poll past its time, so the poll
    // before is never past it.
    EXPECT_GE(r.ms, expected[i] - 120) << "repeat " << i;
    const auto poll = std::find(polls.begin(), polls.end(), r.ms);
    ASSERT_TRUE(poll != polls.end() && poll != polls.begin()) << "repeat " << i;
    EXPECT_LT(*(poll - 1), expected[i] + 120) << "repeat " << i << ": the poll at " << *(poll - 1) << " ms gave none";
  }
  EXPECT_EQ(events.back().state, KEY_UP);
  EXPECT_FALSE(H_KEYBOARD_bIsDown(HKEY_MENU));
}

TEST_F(KeyInput, RepeatCountsWithoutAccelerationAndWithoutRepeat) {
  StartKeys();
  H_KEYBOARD_vInit();
  H_KEYBOARD_vSetupKey(HKEY_ZOOM_IN, TRUE, FALSE, NOT_CURSOR_KEY);
  H_KEYBOARD_vSetupKey(HKEY_INFO, FALSE, FALSE, NOT_CURSOR_KEY);
  Key(DKEY_ZOOM_IN, TRUE);
  Key(DKEY_INFO, TRUE);
  std::vector<Event> events;
  for (int i = 0; i < 20; i++) {  // 800 ms
    H_KEYBOARD_bProcessKeys();
    for (Event& e : Fetch()) events.push_back(e);
    usleep(40 * 1000);
  }
  int zoom = 0, info = 0;
  for (const Event& e : events) {
    if (e.key == HKEY_ZOOM_IN) {
      zoom++;
      EXPECT_EQ(e.count, 1u);
    } else if (e.key == HKEY_INFO) {
      info++;
      EXPECT_EQ(e.count, 0u);
    }
  }
  EXPECT_GE(zoom, 2);  // the press and at least the repeat at 500 ms
  EXPECT_EQ(info, 1);  // the press only
}

TEST_F(KeyInput, SeveralKeysOfOnePollComeInKeyOrder) {
  StartKeys();
  H_KEYBOARD_vInit();
  Key(DKEY_SOFT_KEY_3, TRUE);
  Key(DKEY_EXIT, TRUE);
  Key(DKEY_MENU, TRUE);
  EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
  std::vector<Event> events = Fetch();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].key, HKEY_MENU);
  EXPECT_EQ(events[1].key, HKEY_EXIT);
  EXPECT_EQ(events[2].key, HKEY_SOFT_KEY_3);
  for (const Event& e : events) {
    EXPECT_EQ(e.state, KEY_DOWN);
    EXPECT_EQ(e.cursor, CURSOR_UP);
  }
  EXPECT_FALSE(H_KEYBOARD_bProcessKeys());  // held, no repeat set up
  // An unfetched event is dropped by a new set-up of its key.
  Key(DKEY_EXIT, FALSE);
  EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
  H_KEYBOARD_vSetupKey(HKEY_EXIT, FALSE, FALSE, NOT_CURSOR_KEY);
  EXPECT_TRUE(Fetch().empty());
}

TEST_F(KeyInput, KeyHeldAtStartGivesNoEventUntilReleased) {
  StartKeys();
  Key(DKEY_GOTO, TRUE);
  H_KEYBOARD_vInit();
  EXPECT_TRUE(H_KEYBOARD_bIsDown(HKEY_GOTO));
  EXPECT_FALSE(H_KEYBOARD_bProcessKeys());
  EXPECT_TRUE(Fetch().empty());
  Key(DKEY_GOTO, FALSE);
  EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
  std::vector<Event> events = Fetch();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, HKEY_GOTO);
  EXPECT_EQ(events[0].state, KEY_UP);
}

TEST_F(KeyInput, OnlyKeyPressesAndReleasesCount) {
  StartKeys();
  H_KEYBOARD_vInit();
  Send(KEY_J, 2);            // kernel auto-repeat of the mark key
  Send(KEY_J, 1, EV_REL);    // another event type
  Send(KEY_Z, 1);            // a code the keypad does not have
  // A record split over two writes is put together.
  struct input_event ev {};
  ev.type = EV_KEY;
  ev.code = KEY_B;
  ev.value = 1;
  const char* bytes = reinterpret_cast<const char*>(&ev);
  ASSERT_EQ(write(m_fifo, bytes, 5), 5);
  usleep(20 * 1000);
  ASSERT_EQ(write(m_fifo, bytes + 5, sizeof ev - 5), static_cast<ssize_t>(sizeof ev - 5));
  for (int i = 0; i < 500 && !Raw(DKEY_SOFT_KEY_1); i++) usleep(2000);
  EXPECT_TRUE(Raw(DKEY_SOFT_KEY_1));
  EXPECT_FALSE(Raw(DKEY_MARK));
  H_KEYBOARD_bProcessKeys();
  std::vector<Event> events = Fetch();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, HKEY_SOFT_KEY_1);
  // Writers may come and go: the thread keeps reading.
  close(m_fifo);
  m_fifo = open(HwBoard("/dev/input/event6").c_str(), O_WRONLY);
  ASSERT_GE(m_fifo, 0);
  Key(DKEY_SOFT_KEY_1, FALSE);
  EXPECT_TRUE(DD_KEYBOARD_bReading());
}

TEST_F(KeyInput, FragmentOfAWriterThatLeftIsDropped) {
  StartKeys();
  // A writer stops in the middle of a record and goes away.
  struct input_event ev {};
  ev.type = EV_KEY;
  ev.code = KEY_B;
  ev.value = 1;
  ASSERT_EQ(write(m_fifo, &ev, 10), 10);
  close(m_fifo);
  usleep(200 * 1000);
  // The next writer's records are read whole.
  m_fifo = open(HwBoard("/dev/input/event6").c_str(), O_WRONLY);
  ASSERT_GE(m_fifo, 0);
  Key(DKEY_MENU, TRUE);
  Key(DKEY_MENU, FALSE);
  Key(DKEY_VIEW, TRUE);
  EXPECT_FALSE(Raw(DKEY_SOFT_KEY_1));
  EXPECT_TRUE(DD_KEYBOARD_bReading());
}

TEST_F(KeyInput, CursorDirections) {
  StartKeys();
  H_KEYBOARD_vInit();
  struct {
    CURSOR_MODE mode;
    std::vector<int> keys;
    CURSOR_POSITION cursor;
  } cases[] = {
      {CURSOR_8, {DKEY_CURSOR_UP}, CURSOR_NORTH},
      {CURSOR_8, {DKEY_CURSOR_DOWN}, CURSOR_SOUTH},
      {CURSOR_8, {DKEY_CURSOR_LEFT}, CURSOR_WEST},
      {CURSOR_8, {DKEY_CURSOR_RIGHT}, CURSOR_EAST},
      {CURSOR_8, {DKEY_CURSOR_UP, DKEY_CURSOR_RIGHT}, CURSOR_NORTH_EAST},
      {CURSOR_8, {DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT}, CURSOR_SOUTH_WEST},
      {CURSOR_8, {DKEY_CURSOR_UP, DKEY_CURSOR_DOWN}, CURSOR_ILLEGAL},
      {CURSOR_8, {DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}, CURSOR_ILLEGAL},
      {CURSOR_8, {DKEY_CURSOR_UP, DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT}, CURSOR_ILLEGAL},
      {CURSOR_4, {DKEY_CURSOR_UP, DKEY_CURSOR_RIGHT}, CURSOR_ILLEGAL},
      {CURSOR_4, {DKEY_CURSOR_LEFT}, CURSOR_WEST},
  };
  for (auto& c : cases) {
    H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, c.mode);
    for (int k : c.keys) Key(k, TRUE);
    H_KEYBOARD_bProcessKeys();
    std::vector<Event> events = Fetch();
    ASSERT_EQ(events.size(), 1u) << c.cursor;
    EXPECT_EQ(events[0].key, HKEY_CURSOR);
    EXPECT_EQ(events[0].state, KEY_DOWN);
    EXPECT_EQ(events[0].cursor, c.cursor);
    for (int k : c.keys) Key(k, FALSE);
    H_KEYBOARD_bProcessKeys();
    events = Fetch();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].state, KEY_UP);
    EXPECT_EQ(events[0].cursor, CURSOR_UP);
  }
  // Rolling from up to up-and-left while held: a second event.
  H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, CURSOR_8);
  Key(DKEY_CURSOR_UP, TRUE);
  H_KEYBOARD_bProcessKeys();
  EXPECT_EQ(Fetch().at(0).cursor, CURSOR_NORTH);
  Key(DKEY_CURSOR_LEFT, TRUE);
  EXPECT_FALSE(H_KEYBOARD_bProcessKeys());  // the change is an event all the same
  std::vector<Event> events = Fetch();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].state, KEY_DOWN);
  EXPECT_EQ(events[0].cursor, CURSOR_NORTH_WEST);
}

// A poll that comes late (a busy unit) still sees every tap made since the
// last one, each pressed and then released, in the order they were made: a
// person's DOWN then RIGHT, each shorter than the poll's wait, is not lost
// or turned into one diagonal.
TEST_F(KeyInput, TapsBetweenTwoPollsComeEachInTheirOrder) {
  StartKeys();
  H_KEYBOARD_vInit();
  H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, CURSOR_4);
  for (int index : {DKEY_CURSOR_DOWN, DKEY_CURSOR_RIGHT, DKEY_MENU}) {
    Send(dev_key_codes[index], 1);
    Send(dev_key_codes[index], 0);
  }
  // Held last: once the key thread shows it, it has read all before it.
  Key(DKEY_EXIT, TRUE);
  std::vector<Event> events;
  for (int poll = 0; poll < 20; poll++) {
    H_KEYBOARD_bProcessKeys();
    for (Event& e : Fetch()) events.push_back(e);
    if (!H_KEYBOARD_bKeysWaiting()) break;
  }
  struct Expected {
    HKEY_ID key;
    KEY_STATE state;
    CURSOR_POSITION cursor;
  } const expected[] = {
      {HKEY_CURSOR, KEY_DOWN, CURSOR_SOUTH}, {HKEY_CURSOR, KEY_UP, CURSOR_UP},   {HKEY_CURSOR, KEY_DOWN, CURSOR_EAST},
      {HKEY_CURSOR, KEY_UP, CURSOR_UP},      {HKEY_MENU, KEY_DOWN, CURSOR_UP},   {HKEY_MENU, KEY_UP, CURSOR_UP},
      {HKEY_EXIT, KEY_DOWN, CURSOR_UP},
  };
  // The release of one key and the press of the next may come in one poll
  // (the lower-numbered key first), but never out of their own order.
  std::vector<Event> cursor, other;
  for (const Event& e : events) (e.key == HKEY_CURSOR ? cursor : other).push_back(e);
  std::vector<Event> merged = cursor;
  merged.insert(merged.end(), other.begin(), other.end());
  ASSERT_EQ(merged.size(), std::size(expected));
  for (size_t i = 0; i < merged.size(); i++) {
    EXPECT_EQ(merged[i].key, expected[i].key) << i;
    EXPECT_EQ(merged[i].state, expected[i].state) << i;
    if (expected[i].key == HKEY_CURSOR) {
      EXPECT_EQ(merged[i].cursor, expected[i].cursor) << i;
    }
  }
  EXPECT_TRUE(H_KEYBOARD_bIsDown(HKEY_EXIT));
}

// More presses and releases than the record holds, with no poll between:
// the poll falls back on the keys as they are, none left held.
TEST_F(KeyInput, AFullRecordLeavesNoKeyHeld) {
  StartKeys();
  H_KEYBOARD_vInit();
  for (int i = 0; i < 200; i++) {
    Send(KEY_M, 1);
    Send(KEY_M, 0);
  }
  Key(DKEY_EXIT, TRUE);
  Key(DKEY_EXIT, FALSE);
  for (int poll = 0; poll < 1000; poll++) {
    H_KEYBOARD_bProcessKeys();
    Fetch();
    if (!H_KEYBOARD_bKeysWaiting()) break;
  }
  EXPECT_FALSE(H_KEYBOARD_bKeysWaiting());
  EXPECT_FALSE(H_KEYBOARD_bIsDown(HKEY_MENU));
  EXPECT_FALSE(H_KEYBOARD_bIsDown(HKEY_EXIT));
}

TEST_F(KeyInput, PowerKeyIsReadAfresh) {
  StartKeys();
  H_KEYBOARD_vInit();
  Key(DKEY_POWER, TRUE);
  EXPECT_TRUE(H_KEYBOARD_bIsPowerPressed());  // without a poll
  EXPECT_FALSE(H_KEYBOARD_bIsDown(HKEY_POWER));
  Key(DKEY_POWER, FALSE);
  EXPECT_FALSE(H_KEYBOARD_bIsPowerPressed());
}

TEST_F(KeyInput, AbsentDeviceLeavesEveryKeyReleased) {
  unlink(HwBoard("/dev/input/event6").c_str());
  H_KEYBOARD_vInit();
  usleep(100 * 1000);
  EXPECT_FALSE(DD_KEYBOARD_bReading());
  EXPECT_FALSE(H_KEYBOARD_bProcessKeys());
  EXPECT_TRUE(Fetch().empty());
  EXPECT_FALSE(H_KEYBOARD_bIsPowerPressed());
  DD_KEYBOARD_vInit();  // never restarted
  DD_KEYBOARD_vPhasedScan();
  EXPECT_FALSE(DD_KEYBOARD_bReading());
}

TEST_F(KeyInput, FakeKeyTogglesTheViewKey) {
  unlink(HwBoard("/dev/input/event6").c_str());
  opt_fakekey = 3;
  H_KEYBOARD_vInit();
  // Sample the raw view key for two seconds: pressed 100 ms, released 250 ms.
  // Each edge lies between the sample before it and the one that saw it: a
  // loaded machine may sample late, but those bound when it came.
  struct Edge {
    long earliest, seen;
    BOOLEAN state;
  };
  std::vector<Edge> edges;
  BOOLEAN last = 2;
  auto start = std::chrono::steady_clock::now();
  const auto sinceStart = [&start] {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  long before = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2000)) {
    BOOLEAN s[DKEY_NUM_KEYS];
    const long sampled = sinceStart();
    DD_KEYBOARD_vGetState(s);
    for (int i = 0; i < DKEY_NUM_KEYS; i++) {
      if (i != DKEY_VIEW) {
        EXPECT_FALSE(s[i]);
      }
    }
    if (s[DKEY_VIEW] != last) {
      edges.push_back({before, sinceStart(), s[DKEY_VIEW]});
      last = s[DKEY_VIEW];
    }
    before = sampled;
    usleep(5000);
  }
  ASSERT_GE(edges.size(), 6u);
  for (size_t i = 1; i + 1 < edges.size(); i++) {
    // The longest and the shortest the state can have held.
    const long most = edges[i + 1].seen - edges[i].earliest, least = edges[i + 1].earliest - edges[i].seen;
    const long expected = edges[i].state ? 100 : 250;
    EXPECT_GE(most, expected - 60) << "edge " << i;
    EXPECT_LE(least, expected + 60) << "edge " << i;
  }
}
