// The keypad: a real-time thread reads the input device into the raw key
// states; the keyboard task polls them.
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

// The fake_key test key: 250 ms released, 100 ms pressed, by turns.
int fk_lasttime = 200;
int fk_currstate = 0;
const int fk_timeouts[2] = {250, 100};

// TRUE when the record changed a key's state.
bool bHandleEvent(const struct input_event& ev) {
  if (ev.type != EV_KEY || (ev.value != 0 && ev.value != 1)) return false;
  for (int i = 0; i < DKEY_NUM_KEYS; i++) {
    if (dev_key_codes[i] == ev.code) {
      s_state[i].store(static_cast<BOOLEAN>(ev.value), std::memory_order_relaxed);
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
  s_bReading = true;

  // Whole records only: a record split over two reads is put together again.
  unsigned char buffer[sizeof(struct input_event) * 16];
  size_t have = 0;
  for (;;) {
    if (bFifo) {
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    }
    ssize_t n = read(fd, buffer + have, sizeof buffer - have);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n == 0 && bFifo) {
      // Every writer has gone: a record one of them left unfinished would
      // shift the framing of all that follow, so it is dropped. The new
      // descriptor is opened before the old one is closed, so that the FIFO
      // never lacks a reader.
      if (have) log_me("key input: %u bytes of an unfinished record dropped", static_cast<unsigned>(have));
      have = 0;
      int next = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (next < 0) break;
      close(fd);
      fd = next;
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
    // Told after the states are stored, so that a reader woken here sees them.
    if (bChanged) {
      if (void (*pfn)(void) = s_pfnChanged.load()) pfn();
    }
    memmove(buffer, buffer + used, have - used);
    have -= used;
  }
  s_bReading = false;
  close(fd);
  return nullptr;
}

void DD_KEYBOARD_vGetState(BOOLEAN* pbList) {
  if (opt_fakekey >= 0 && opt_fakekey < DKEY_NUM_KEYS) {
    int now = lm_gettime(nullptr);
    if (now > fk_lasttime) {
      fk_currstate = !fk_currstate;
      s_state[opt_fakekey].store(static_cast<BOOLEAN>(fk_currstate), std::memory_order_relaxed);
      fk_lasttime = now + fk_timeouts[fk_currstate];
    }
  }
  if (!pbList) return;
  for (int i = 0; i < DKEY_NUM_KEYS; i++) pbList[i] = s_state[i].load(std::memory_order_relaxed);
}

void DD_KEYBOARD_vSetChangeHook(void (*pfnChanged)(void)) { s_pfnChanged = pfnChanged; }

BOOLEAN DD_KEYBOARD_bTestKeyActive(void) { return opt_fakekey >= 0 && opt_fakekey < DKEY_NUM_KEYS; }

void DD_KEYBOARD_vPhasedScan(void) {}

BOOLEAN DD_KEYBOARD_bReading(void) { return s_bReading.load() ? TRUE : FALSE; }
