// The keypad: a real-time thread reads the input device into the raw key
// states; the keyboard task polls them.
//
// The poll comes every 40 ms when the unit has the processor, but on a busy
// unit it can come a few hundred ms late, later than a quick tap lasts: a
// press and its release read between two polls would never be seen. So the
// key thread also records every press and release in order, and the poll
// steps through the record, each step giving at most one edge of a key; a
// tap is then seen pressed by one step and released by the next, and keys
// come in the order they were pressed. The record is a ring with one writer (the
// key thread) and one reader (the poll); when it is full the reader falls
// back on the states of the moment.
#include "platform/dd_keyboard.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_options.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"

const U8 dev_key_codes[DKEY_NUM_KEYS] = {
    KEY_C,     // power
    KEY_M,     // menu
    KEY_A,     // exit
    KEY_ENTER, // view
    KEY_RIGHT, // zoom in
    KEY_UP,    // zoom out
    KEY_J,     // mark
    KEY_E,     // go-to
    KEY_O,     // info
    KEY_LEFT,  // cursor up
    KEY_DOWN,  // cursor down
    KEY_I,     // cursor left
    KEY_N,     // cursor right
    KEY_B,     // soft key 1
    KEY_F,     // soft key 2
    KEY_K,     // soft key 3
};
static_assert(KEY_C == 46 && KEY_M == 50 && KEY_A == 30 && KEY_ENTER == 28 && KEY_RIGHT == 106 && KEY_UP == 103 &&
              KEY_J == 36 && KEY_E == 18 && KEY_O == 24 && KEY_LEFT == 105 && KEY_DOWN == 108 && KEY_I == 23 &&
              KEY_N == 49 && KEY_B == 48 && KEY_F == 33 && KEY_K == 37);

namespace {

// Raw states: each byte is written whole by the key thread (and by the test
// key) and read whole by the poll.
std::atomic<BOOLEAN> s_state[DKEY_NUM_KEYS];
std::atomic<pthread_t> hw_thread{0};
std::atomic<bool> s_bReading{false};
std::atomic<void (*)(void)> s_pfnChanged{nullptr};
const char devname[18] = "/dev/input/event6";

// The record of edges: the key index in the low bits, pressed in the top bit.
constexpr U32 RECORD_SIZE = 256;
constexpr U8 RECORD_PRESSED = 0x80;
U8 s_record[RECORD_SIZE];
U32 s_recordMs[RECORD_SIZE];  // when each edge was read (L_CLOCK milliseconds)
std::atomic<U32> s_recordHead{0};  // written by the key thread
std::atomic<U32> s_recordTail{0};  // written by the poll
std::atomic<bool> s_bRecordLost{false};
// When the key thread last read a press or release (L_CLOCK milliseconds;
// 0 before the first).
std::atomic<U64> s_qwLastEdgeMs{0};
// The device the key thread reads (-1 none), and whether it is taking in
// what it read: from before the read until the edges are recorded.
std::atomic<int> s_fdInput{-1};
std::atomic<bool> s_bTakingIn{false};
// The states as far as the poll has stepped through the record.
BOOLEAN s_stepped[DKEY_NUM_KEYS];

// When the key thread read the last edge of each key the steps took.
U32 s_edgeMs[DKEY_NUM_KEYS];

void vRecordEdge(int index, BOOLEAN bPressed) {
  const U32 head = s_recordHead.load(std::memory_order_relaxed);
  if (head - s_recordTail.load(std::memory_order_acquire) >= RECORD_SIZE) {
    s_bRecordLost.store(true, std::memory_order_release);
    return;
  }
  s_record[head % RECORD_SIZE] = static_cast<U8>(index | (bPressed ? RECORD_PRESSED : 0));
  s_recordMs[head % RECORD_SIZE] = static_cast<U32>(L_CLOCK_qwGetTimeInMillis());
  s_recordHead.store(head + 1, std::memory_order_release);
}

// The cursor keys share one group: one logical key.
int nEdgeGroup(int index) {
  return index >= DKEY_CURSOR_UP && index <= DKEY_CURSOR_RIGHT ? DKEY_CURSOR_UP : index;
}

// The fake_key test key: 250 ms released, 100 ms pressed, by turns.
int fk_lasttime = 200;
int fk_currstate = 0;
const int fk_timeouts[2] = {250, 100};

// TRUE when the record changed a key's state.
bool bHandleEvent(const struct input_event& ev) {
  if (ev.type != EV_KEY || (ev.value != 0 && ev.value != 1)) return false;
  for (int i = 0; i < DKEY_NUM_KEYS; i++) {
    if (dev_key_codes[i] == ev.code) {
      // The edge is recorded before the state shows it: whoever sees the
      // key down in the state then finds its edge in the record too.
      vRecordEdge(i, static_cast<BOOLEAN>(ev.value));
      s_state[i].store(static_cast<BOOLEAN>(ev.value), std::memory_order_release);
      s_qwLastEdgeMs.store(L_CLOCK_qwGetTimeInMillis(), std::memory_order_release);
      return true;
    }
  }
  return false;
}

}  // namespace

void DD_KEYBOARD_vInit(void) {
  if (hw_thread.load() != 0) return;
  for (auto& s : s_state) s.store(FALSE, std::memory_order_relaxed);
  hw_thread = L_UTILS_threadCreateSimpleThread("keyboard", DD_KEYBOARD_vThread, nullptr);
}

void* DD_KEYBOARD_vThread(void* vptr) {
  L_TASK_vRaiseToRealTime("key thread", 98);
  pthread_detach(pthread_self());
  show_linux_priority("key thread");

  std::string path = DD_BOARD_sPath(devname);
  // The stand-in FIFO is opened without waiting for a writer. Writers may
  // come and go: when the last one has gone, the FIFO is opened afresh for
  // the next.
  struct stat st;
  const bool bFifo = !path.empty() && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | (bFifo ? O_NONBLOCK : 0) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  s_fdInput = fd;
  s_bReading = true;

  // Whole records only: a record split over two reads is put together again.
  unsigned char buffer[sizeof(struct input_event) * 16];
  size_t have = 0;
  for (;;) {
    if (bFifo) {
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    }
    // Marked before the bytes leave the device, cleared once they are
    // recorded (DD_KEYBOARD_bEdgesWaiting).
    s_bTakingIn.store(true, std::memory_order_seq_cst);
    ssize_t n = read(fd, buffer + have, sizeof buffer - have);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      s_bTakingIn.store(false, std::memory_order_seq_cst);
      continue;
    }
    if (n == 0 && bFifo) {
      // Every writer has gone: a record one of them left unfinished would
      // shift the framing of all that follow, so it is dropped. The new
      // descriptor is opened before the old one is closed, so that the FIFO
      // never lacks a reader.
      if (have) log_me("key input: %u bytes of an unfinished record dropped", static_cast<unsigned>(have));
      have = 0;
      int next = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (next < 0) break;
      s_fdInput = next;
      close(fd);
      fd = next;
      s_bTakingIn.store(false, std::memory_order_seq_cst);
      continue;
    }
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    size_t used = 0;
    bool bChanged = false;
    while (have - used >= sizeof(struct input_event)) {
      struct input_event ev;
      memcpy(&ev, buffer + used, sizeof ev);
      bChanged |= bHandleEvent(ev);
      used += sizeof ev;
    }
    s_bTakingIn.store(false, std::memory_order_seq_cst);
    // Told after the states are stored, so that a reader woken here sees them.
    if (bChanged) {
      if (void (*pfn)(void) = s_pfnChanged.load()) pfn();
    }
    memmove(buffer, buffer + used, have - used);
    have -= used;
  }
  s_bTakingIn = false;
  s_bReading = false;
  s_fdInput = -1;
  close(fd);
  return nullptr;
}

namespace {

// The test key of the fake_key option, toggled on the caller's clock (it
// never goes through the record; the stepped state follows it at once).
void vFakeKey(void) {
  if (opt_fakekey < 0 || opt_fakekey >= DKEY_NUM_KEYS) return;
  int now = lm_gettime(nullptr);
  if (now > fk_lasttime) {
    fk_currstate = !fk_currstate;
    s_state[opt_fakekey].store(static_cast<BOOLEAN>(fk_currstate), std::memory_order_relaxed);
    s_stepped[opt_fakekey] = static_cast<BOOLEAN>(fk_currstate);
    fk_lasttime = now + fk_timeouts[fk_currstate];
  }
}

}  // namespace

void DD_KEYBOARD_vGetState(BOOLEAN* pbList) {
  vFakeKey();
  if (!pbList) return;
  for (int i = 0; i < DKEY_NUM_KEYS; i++) pbList[i] = s_state[i].load(std::memory_order_acquire);
}

void DD_KEYBOARD_vSetChangeHook(void (*pfnChanged)(void)) { s_pfnChanged = pfnChanged; }

BOOLEAN DD_KEYBOARD_bEdgesWaiting(void) {
  // In the order an edge travels: the device, the key thread, the record.
  const int fd = s_fdInput.load(std::memory_order_seq_cst);
  if (fd >= 0) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return TRUE;
  }
  if (s_bTakingIn.load(std::memory_order_seq_cst)) return TRUE;
  return s_recordHead.load(std::memory_order_seq_cst) != s_recordTail.load(std::memory_order_seq_cst) ? TRUE : FALSE;
}

BOOLEAN DD_KEYBOARD_bTestKeyActive(void) { return opt_fakekey >= 0 && opt_fakekey < DKEY_NUM_KEYS; }

BOOLEAN DD_KEYBOARD_bNextState(BOOLEAN* pbList) {
  vFakeKey();
  U32 tail = s_recordTail.load(std::memory_order_relaxed);
  if (s_bRecordLost.exchange(false, std::memory_order_acquire)) {
    // Edges were lost to a full record: what is pressed now is the truth.
    tail = s_recordHead.load(std::memory_order_acquire);
    for (int i = 0; i < DKEY_NUM_KEYS; i++) s_stepped[i] = s_state[i].load(std::memory_order_relaxed);
  }
  // A step ends before a second edge of a key, and before a cursor key
  // going the other way from one that moved in the step: cursor keys
  // pressed together make a diagonal, but one let go and another pressed
  // are two steps, as they were two moments.
  bool moved[DKEY_NUM_KEYS] = {};
  int way[DKEY_NUM_KEYS] = {};  // of a group: 1 pressed, 2 released
  const U32 head = s_recordHead.load(std::memory_order_acquire);
  for (; tail != head; tail++) {
    const U8 edge = s_record[tail % RECORD_SIZE];
    const int index = edge & ~RECORD_PRESSED;
    if (index >= DKEY_NUM_KEYS) continue;
    const BOOLEAN bPressed = (edge & RECORD_PRESSED) ? TRUE : FALSE;
    if (s_stepped[index] == bPressed) continue;
    const int group = nEdgeGroup(index), thisWay = bPressed ? 1 : 2;
    if (moved[index] || (way[group] != 0 && way[group] != thisWay)) break;
    moved[index] = true;
    way[group] = thisWay;
    s_stepped[index] = bPressed;
    s_edgeMs[index] = s_recordMs[tail % RECORD_SIZE];
  }
  s_recordTail.store(tail, std::memory_order_release);
  if (pbList)
    for (int i = 0; i < DKEY_NUM_KEYS; i++) pbList[i] = s_stepped[i];
  return tail != s_recordHead.load(std::memory_order_acquire) ? TRUE : FALSE;
}

void DD_KEYBOARD_vSkipRecord(void) {
  s_bRecordLost.store(false, std::memory_order_relaxed);
  s_recordTail.store(s_recordHead.load(std::memory_order_acquire), std::memory_order_release);
  vFakeKey();
  for (int i = 0; i < DKEY_NUM_KEYS; i++) s_stepped[i] = s_state[i].load(std::memory_order_relaxed);
}

void DD_KEYBOARD_vPhasedScan(void) {}

U32 DD_KEYBOARD_u32KeyEdgeMs(int index) { return index >= 0 && index < DKEY_NUM_KEYS ? s_edgeMs[index] : 0; }

U64 DD_KEYBOARD_qwLastEdgeMs(void) { return s_qwLastEdgeMs.load(std::memory_order_acquire); }

BOOLEAN DD_KEYBOARD_bReading(void) { return s_bReading.load() ? TRUE : FALSE; }
