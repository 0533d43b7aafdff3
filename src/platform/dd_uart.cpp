// The four serial ports: raw terminal devices with one reader thread each.
#include "platform/dd_uart.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <linux/serial.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "platform/dd_board.h"

namespace {

struct XLAT_BAUD {
  int baudrate;
  speed_t baudbits;
};

const XLAT_BAUD xbtable[] = {{300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},    {9600, B9600},
                             {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

// One port. The ring has one producer (the reader thread, which alone
// writes putidx) and one consumer (the UART task, which alone writes
// getidx); bytes are stored before putidx is published. The reader takes
// what the line holds in one read, as much as fits before the ring's end
// or its unread bytes, and signals the UART task once per read: a sentence
// that came at once wakes the task once, not once a byte.
struct UART_INFO {
  const char* dev_name;
  SEMA receive_sema;
  SEMA error_sema;
  std::atomic<int> dev_handle{-1};  // below 0: closed
  // The descriptor of a port whose far end hung up: the reader marked the
  // port closed and left this for the next set-up or kill to close (so that
  // its number is not reused while the UART task may still write to it).
  std::atomic<int> stale_handle{-1};
  // Counts the bytes taken from a full ring and the kills: the reader of a
  // full ring sleeps until it changes.
  std::atomic<U32> room{0};
  std::atomic<bool> xmit_enable{true};
  std::atomic<pthread_t> uart_read_thread{0};
  std::atomic<bool> reader_running{false};
  std::atomic<bool> closing{false};
  std::atomic<U32> getidx{0};
  std::atomic<U32> putidx{0};
  U8 qbuffer[DD_UART_RING_SIZE];
  int wake_fd = -1;  // wakes the reader when the port is closed
  std::mutex control;
  // Receive errors: a status reported once, bytes lost by the port not yet
  // told, and the device's own overrun count where it keeps one.
  std::atomic<U8> rx_status{0};
  std::atomic<U32> lost{0};
  std::atomic<bool> counts_overruns{false};
  std::atomic<U32> overruns_seen{0};
};

UART_INFO s_uart[DD_UART_NUM_PORTS] = {
    {"/dev/ttyO4", SEMA_RECEIVE_RDY_UART0, SEMA_RECEIVE_ERROR},
    {"/dev/ttyO1", SEMA_RECEIVE_RDY_UART1, SEMA_UART1_RECEIVE_ERROR},
    {"/dev/ttyO2", SEMA_RECEIVE_RDY_UART2, SEMA_UART2_RECEIVE_ERROR},
    {"/dev/ttyO3", SEMA_RECEIVE_RDY_UART3, SEMA_UART3_RECEIVE_ERROR},
};

UART_INFO* Port(U8 u8Port) { return u8Port < DD_UART_NUM_PORTS ? &s_uart[u8Port] : nullptr; }

// Sleeps while the ring is full (putidx + 1 == getidx); FALSE when the port
// is being closed meanwhile. `next` is putidx + 1.
bool bWaitForRoom(UART_INFO& u, U32 next) {
  for (;;) {
    const U32 room = u.room.load();
    if (next != u.getidx.load(std::memory_order_acquire)) return true;
    if (u.closing.load()) return false;
    u.room.wait(room);
  }
}

// Tells a reader asleep on a full ring that bytes were taken. Told after
// every take, not only when this take saw the ring full: the reader may
// have filled it after the take read putidx and gone to sleep before the
// take stored getidx, and would then sleep for good with room in the ring
// (the line held back, the port silent). No waiter: no system call.
void vRoomMade(UART_INFO& u) {
  u.room.fetch_add(1);
  u.room.notify_one();
}

// The bytes that may be stored from put on in one piece: up to the ring's
// end, and never onto the slot before getidx (a full ring keeps one free).
U32 u32RoomAt(const UART_INFO& u, U32 put) {
  const U32 get = u.getidx.load(std::memory_order_acquire);
  if (get > put) return get - put - 1;
  return DD_UART_RING_SIZE - put - (get == 0 ? 1 : 0);
}

void* ReceiveLoop(void* arg) {
  const int port = static_cast<int>(reinterpret_cast<uintptr_t>(arg));
  UART_INFO& u = s_uart[port];
  pthread_detach(pthread_self());
  u.uart_read_thread = pthread_self();
  for (;;) {
    int fd = u.dev_handle.load();
    if (fd < 0 || u.closing.load()) break;
    struct pollfd p[2] = {{fd, POLLIN, 0}, {u.wake_fd, POLLIN, 0}};
    int r = poll(p, u.wake_fd >= 0 ? 2 : 1, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (u.closing.load() || (p[0].revents & POLLNVAL)) break;
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const U32 put = u.putidx.load(std::memory_order_relaxed);
    const U32 next = (put + 1) % DD_UART_RING_SIZE;
    // A full ring holds the reader back (and through the terminal the
    // line) rather than losing a byte.
    if (next == u.getidx.load(std::memory_order_acquire)) {
      if (!bWaitForRoom(u, next)) break;
      continue;
    }
    const U32 room = u32RoomAt(u, put);
    ssize_t n = read(fd, &u.qbuffer[put], room);
    if (n > 0) {
      u.putidx.store((put + static_cast<U32>(n)) % DD_UART_RING_SIZE, std::memory_order_release);
      L_SEMA_Signal(u.receive_sema);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (u.closing.load()) break;
    // End of file or a failed read: the far end hung up. The port is marked
    // closed, so that the next set-up opens the device afresh.
    log_me("DD_UART: port %d: %s: %s, port closed", port, u.dev_name, n == 0 ? "end of file" : strerror(errno));
    u.stale_handle = fd;
    u.dev_handle = -1;
    break;
  }
  u.uart_read_thread = 0;
  u.reader_running = false;
  return nullptr;
}

// Closes the descriptor a reader left behind when the far end hung up, once
// that reader has ended. Caller holds the port's control lock.
void vCloseStale(UART_INFO& u, U8 u8Port) {
  if (u.stale_handle.load() < 0) return;
  // The reader marks the port closed just before it ends.
  for (int i = 0; i < 5000 && u.reader_running.load(); i++) usleep(1000);
  if (u.reader_running.load()) log_me("DD_UART: port %d: reader thread did not end", u8Port);
  int fd = u.stale_handle.exchange(-1);
  if (fd >= 0) close(fd);
}

// The overruns a serial device counts (its receiver's and its buffer's);
// false for a device that keeps no count (a pseudo-terminal).
bool bOverruns(int fd, U32* pu32) {
  struct serial_icounter_struct c {};
  if (ioctl(fd, TIOCGICOUNT, &c) != 0) return false;
  *pu32 = static_cast<U32>(c.overrun) + static_cast<U32>(c.buf_overrun);
  return true;
}

bool ApplyRaw(int fd) {
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = (t.c_cflag & (CBAUD | CIBAUD)) | CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

const char* DD_UART_pcDeviceName(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  return u ? u->dev_name : nullptr;
}

void DD_UART_vInit(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  if (!u) return;
  std::lock_guard<std::mutex> hold(u->control);
  int fd = u->dev_handle.load();
  if (fd < 0) {
    vCloseStale(*u, u8Port);
    std::string path = DD_BOARD_sPath(u->dev_name);
    fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      log_me("DD_UART_vInit: port %d: cannot open %s: %s", u8Port, u->dev_name, strerror(errno));
      return;
    }
    // Opened without waiting for a carrier; reads and writes block from here on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    U32 overruns = 0;
    u->counts_overruns = bOverruns(fd, &overruns);
    u->overruns_seen = overruns;
    u->dev_handle = fd;
  }
  if (!ApplyRaw(fd)) {
    log_me("DD_UART_vInit: port %d: %s is not a usable terminal: %s", u8Port, u->dev_name, strerror(errno));
    return;
  }
  if (u->wake_fd < 0) u->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A new reader only once the old one has ended.
  if (!u->reader_running.load()) {
    u->closing = false;
    u->reader_running = true;
    if (L_UTILS_threadCreateSimpleThread("uart", ReceiveLoop, reinterpret_cast<void*>(uintptr_t{u8Port})) == 0)
      u->reader_running = false;
  }
}

U8 DD_UART_u8Getch(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  if (!u) return 255;
  U32 get = u->getidx.load(std::memory_order_relaxed);
  U32 put = u->putidx.load(std::memory_order_acquire);
  if (get == put) return 255;
  U8 byte = u->qbuffer[get];
  u->getidx.store((get + 1) % DD_UART_RING_SIZE, std::memory_order_release);
  vRoomMade(*u);
  return byte;
}

U32 DD_UART_u32Read(U8 u8Port, U8* pBytes, U32 u32Max) {
  UART_INFO* u = Port(u8Port);
  if (!u || pBytes == nullptr || u->dev_handle.load() < 0) return 0;
  U32 get = u->getidx.load(std::memory_order_relaxed);
  const U32 put = u->putidx.load(std::memory_order_acquire);
  U32 n = 0;
  while (n < u32Max && get != put) {
    // The run up to the ring's end, or up to what was stored.
    U32 k = (put > get ? put : DD_UART_RING_SIZE) - get;
    if (k > u32Max - n) k = u32Max - n;
    memcpy(pBytes + n, &u->qbuffer[get], k);
    n += k;
    get = (get + k) % DD_UART_RING_SIZE;
  }
  if (n == 0) return 0;
  u->getidx.store(get, std::memory_order_release);
  vRoomMade(*u);
  return n;
}

BOOLEAN DD_UART_bRxCharAvail(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  if (!u || u->dev_handle.load() < 0) return FALSE;
  return u->putidx.load(std::memory_order_acquire) != u->getidx.load(std::memory_order_relaxed) ? TRUE : FALSE;
}

void DD_UART_vSendByte(U8 u8Port, U8 u8Data) {
  UART_INFO* u = Port(u8Port);
  if (!u || !u->xmit_enable.load()) return;
  int fd = u->dev_handle.load();
  if (fd < 0) return;
  for (;;) {
    ssize_t n = write(fd, &u8Data, 1);
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

U32 DD_UART_u32FetchTxCount(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  if (!u) return 0;
  int fd = u->dev_handle.load();
  int count = 0;
  if (fd < 0 || ioctl(fd, TIOCOUTQ, &count) != 0 || count < 0) return 0;
  return static_cast<U32>(count);
}

BOOLEAN DD_UART_bTxComplete(U8 u8Port) { return DD_UART_u32FetchTxCount(u8Port) == 0; }

BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port) { return DD_UART_u32FetchTxCount(u8Port) == 0; }

void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTxEnable, BOOLEAN bRxEnable) {
  UART_INFO* u = Port(u8Port);
  if (!u) return;
  u->xmit_enable = bTxEnable != FALSE;
  int fd = u->dev_handle.load();
  struct termios t;
  if (fd < 0 || tcgetattr(fd, &t) != 0) return;
  if (bRxEnable)
    t.c_cflag |= CREAD;
  else
    t.c_cflag &= ~static_cast<tcflag_t>(CREAD);
  tcsetattr(fd, TCSANOW, &t);
}

void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32BaudRate) {
  UART_INFO* u = Port(u8Port);
  if (!u) return;
  int fd = u->dev_handle.load();
  struct termios t;
  if (fd < 0 || tcgetattr(fd, &t) != 0) return;
  for (const XLAT_BAUD& x : xbtable) {
    if (static_cast<U32>(x.baudrate) != u32BaudRate) continue;
    cfsetispeed(&t, x.baudbits);
    cfsetospeed(&t, x.baudbits);
    tcsetattr(fd, TCSANOW, &t);
    return;
  }
}

void DD_UART_vKill(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  if (!u) return;
  std::lock_guard<std::mutex> hold(u->control);
  int fd = u->dev_handle.load();
  if (fd < 0) {
    vCloseStale(*u, u8Port);
    return;
  }
  if (u->reader_running.load()) {
    u->closing = true;
    u->room++;
    u->room.notify_all();
    U64 one = 1;
    if (u->wake_fd >= 0 && write(u->wake_fd, &one, sizeof one) != sizeof one) {
      // The reader also looks at the closing flag after every byte.
    }
    // The reader wakes at once; it must be gone before the descriptor is.
    for (int i = 0; i < 5000 && u->reader_running.load(); i++) usleep(1000);
    U64 drain;
    if (u->wake_fd >= 0) while (read(u->wake_fd, &drain, sizeof drain) > 0) {
      }
    if (u->reader_running.load()) log_me("DD_UART_vKill: port %d: reader thread did not end", u8Port);
  }
  // The reader may have met the end of the line meanwhile and left the
  // descriptor as stale: it is closed once either way.
  fd = u->dev_handle.exchange(-1);
  const int stale = u->stale_handle.exchange(-1);
  if (fd >= 0) close(fd);
  if (stale >= 0 && stale != fd) close(stale);
  u->closing = false;
}

U8 DD_UART_u8GetRxStatus(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  return u ? u->rx_status.exchange(0) : 0;
}

BOOLEAN DD_UART_bTxBufferEmpty(U8 u8Port) { return TRUE; }

U32 DD_UART_u32ReadReceiveError(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  if (!u) return 0;
  U32 lost = u->lost.exchange(0);
  const int fd = u->dev_handle.load();
  U32 overruns = 0;
  if (fd >= 0 && u->counts_overruns.load() && bOverruns(fd, &overruns))
    lost += overruns - u->overruns_seen.exchange(overruns);
  return lost;
}

void DD_UART_vTestRxError(U8 u8Port, U8 u8Status, U32 u32Lost) {
  UART_INFO* u = Port(u8Port);
  if (!u) return;
  u->rx_status = u8Status;
  u->lost += u32Lost;
  L_SEMA_Signal(u->error_sema);
}

BOOLEAN DD_UART_bIsRxIntEnabled(U8 u8Port) { return TRUE; }

BOOLEAN DD_UART_bIsOpen(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  return u && u->dev_handle.load() >= 0;
}

BOOLEAN DD_UART_bReaderRunning(U8 u8Port) {
  UART_INFO* u = Port(u8Port);
  return u && u->reader_running.load();
}
