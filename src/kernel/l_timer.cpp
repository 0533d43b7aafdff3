// Kernel timers. Each timer is a system timer (timerfd) watched by one
// real-time dispatch thread, which turns expiries into semaphore signals, so
// no kernel code ever runs in a signal handler.
#include "kernel/l_timer.h"

#include <errno.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_once.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"

namespace {

// A slot is free while OwningTaskID is 0. Its system timer, once made, stays open through release
// and serves the next owner. The dispatcher holds raw pointers to these records, so they must not
// move.
TIMER_INFO s_timers[NUM_TIMERS];
std::mutex s_timerLock;  // slot allocation
L_ONCE s_once;
bool s_created = false;
int s_epoll = -1;
std::atomic<U32> s_firedCount{0};
std::atomic<U32> s_queueCount{0};

// Tasks and the dispatch thread both change the state, so they go through this atomic view of a
// plain byte.
std::atomic_ref<U8> State(TIMER_INFO* t) { return std::atomic_ref<U8>(t->u8TimerState); }

void* DispatchThread(void*) {
  L_TASK_vRaiseToRealTime("timer", 98);
  struct epoll_event events[NUM_TIMERS];
  for (;;) {
    int n = epoll_wait(s_epoll, events, NUM_TIMERS, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      log_me("timer dispatch ended: %d", errno);
      return nullptr;
    }
    for (int i = 0; i < n; ++i) {
      TIMER_INFO* t = static_cast<TIMER_INFO*>(events[i].data.ptr);
      U64 expiries = 0;
      // The read returns the expiries since the last read and clears the readiness. The descriptor
      // is non-blocking: when a task has disarmed or restarted the timer since epoll_wait reported
      // it, the read fails and the stale event is skipped.
      if (read(t->TimerID, &expiries, sizeof expiries) != static_cast<ssize_t>(sizeof expiries)) continue;
      // Expiries that pile up count singly here but give one signal: after three missed periods
      // the fired count grows by 3, the queue count by 1.
      t->timer_fired_count += static_cast<U32>(expiries);
      s_firedCount += static_cast<U32>(expiries);
      t->timer_queue_count++;
      s_queueCount++;
      t->u8TimerSignal = 0;
      U8 expected = TIMER_RUNNING;
      // A one-shot goes idle in the same atomic step that claims its expiry, so a stop that came
      // first wins. On failure, expected holds the state found: a cycling timer signals and keeps
      // its state, an idle one drops the expiry.
      if (State(t).compare_exchange_strong(expected, TIMER_IDLE)) {
        if (t->Semaphore > 0) L_SEMA_Signal(t->Semaphore);
      } else if (expected == TIMER_CYCLING) {
        if (t->Semaphore > 0) L_SEMA_Signal(t->Semaphore);
      }
    }
  }
}

void CreateTable() {
  s_epoll = epoll_create1(EPOLL_CLOEXEC);
  if (s_epoll < 0) return;
  // Zero is a valid descriptor, so -1 must mark "not made yet"; otherwise MakeSystemTimer would
  // take the zeroed record as ready. This and s_epoll must be set before the thread starts.
  for (int i = 0; i < NUM_TIMERS; ++i) s_timers[i].TimerID = -1;
  L_UTILS_threadCreateSimpleThread("timer", DispatchThread, nullptr);
  s_created = true;
}

bool Ready() {
  s_once.Run(CreateTable);
  return s_created;
}

// Creates the system timer of a record and registers it with the dispatcher.
bool MakeSystemTimer(TIMER_INFO* t) {
  // A reused slot still has its registered descriptor.
  if (t->TimerID >= 0) return true;
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return false;
  struct epoll_event ev {};
  ev.events = EPOLLIN;
  // The dispatcher gets the record back from this pointer, so the record must stay at its address
  // while the descriptor is registered.
  ev.data.ptr = t;
  if (epoll_ctl(s_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
    close(fd);
    return false;
  }
  t->TimerID = fd;
  return true;
}

// Periodic timers whose period is a whole number of quarter seconds run on
// one quarter-second grid of the monotonic clock, so that their expiries
// meet and the dispatcher wakes once for all that fall together instead of
// once each (an idle unit's ticks of a quarter, a half and a whole second).
// Only the phase moves: the first expiry comes less than a quarter second
// later than asked, and the period stays.
constexpr TICKS GRID_MS = 250;

void Arm(TIMER_INFO* t, TICKS first, TICKS period) {
  struct itimerspec its {};
  L_CLOCK_StoreTimerspec(&its, first, period);
  int flags = 0;
  struct timespec now {};
  // One-shots, and timers whose first delay differs from the period, keep their exact relative
  // delay, as does everything if the clock can't be read.
  if (first > 0 && first == period && period % GRID_MS == 0 && clock_gettime(CLOCK_MONOTONIC, &now) == 0) {
    U64 ms = static_cast<U64>(now.tv_sec) * 1000u + static_cast<U64>(now.tv_nsec) / 1000000u + first;
    // Rounds up to the grid: at 10130 ms with a period of 500, the sum 10630 becomes 10750, and
    // later expiries follow at 11250, 11750 and so on.
    ms = (ms + GRID_MS - 1) / GRID_MS * GRID_MS;
    its.it_value.tv_sec = static_cast<time_t>(ms / 1000u);
    its.it_value.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
    // it_value is now a point on the clock, not a delay; the interval stays relative.
    flags = TFD_TIMER_ABSTIME;
  }
  timerfd_settime(t->TimerID, flags, &its, nullptr);
}

// A zero it_value disarms a timerfd and also discards expiries not yet read.
void Disarm(TIMER_INFO* t) {
  if (t->TimerID < 0) return;
  struct itimerspec its {};
  timerfd_settime(t->TimerID, 0, &its, nullptr);
}

// Ownership goes by task number, and all threads that are not tasks share number 70, so they count
// as one owner.
bool OwnedByCaller(TIMER_INFO* t) { return t && t->OwningTaskID != 0 && t->OwningTaskID == L_TASK_GetID(0); }

const char* StateName(U8 s) {
  static const char* const names[3] = {"idle", "running", "cycling"};
  return s < 3 ? names[s] : "INVALID";
}

}  // namespace

// Takes the first free slot and hands it over idle, with no semaphore. Null means the table is
// full or the system timer could not be made.
TIMER_INFO* L_TIMER_Allocate(void) {
  if (!Ready()) return nullptr;
  std::lock_guard<std::mutex> g(s_timerLock);
  for (TIMER_INFO& t : s_timers) {
    if (t.OwningTaskID != 0) continue;
    if (!MakeSystemTimer(&t)) return nullptr;
    t.OwningTaskID = L_TASK_GetID(0);
    State(&t) = TIMER_IDLE;
    t.Semaphore = 0;
    return &t;
  }
  return nullptr;
}

// A null tiptr allocates a slot, so the returned pointer is then the caller's only handle. A
// negative sSemaphore keeps the one from the previous start, 0 removes it. A running timer may be
// started again.
TIMER_INFO* L_TIMER_Start(TIMER_INFO* tiptr, TICKS tStart, TICKS tRecur, SEMA sSemaphore) {
  if (!tiptr) tiptr = L_TIMER_Allocate();
  if (!tiptr || !OwnedByCaller(tiptr)) return nullptr;
  if (State(tiptr).load() != TIMER_IDLE) Disarm(tiptr);
  State(tiptr) = TIMER_IDLE;
  if (sSemaphore >= 0) tiptr->Semaphore = sSemaphore;
  // Must precede arming, or a short timer's signal could arrive before the semaphore is set
  // pending.
  if (tiptr->Semaphore > 0) L_SEMA_SetPending(tiptr->Semaphore);
  if (tStart != 0) {
    // The state is set before arming because the dispatcher drops expiries of an idle record.
    State(tiptr) = tRecur ? TIMER_CYCLING : TIMER_RUNNING;
    Arm(tiptr, tStart, tRecur);
  } else {
    // With no start delay the caller's own thread signals at once. A recurring timer then expires
    // first after a period: 0 and 1000 signal now and again about a second later, on the grid.
    if (tiptr->Semaphore > 0) L_SEMA_Signal(tiptr->Semaphore);
    if (tRecur != 0) {
      State(tiptr) = TIMER_CYCLING;
      Arm(tiptr, tRecur, tRecur);
    }
  }
  return tiptr;
}

// A one-shot that has already been dispatched is idle, so stopping it returns -lsTIMER_INACTIVE.
// The semaphore number stays for a later start.
ERC L_TIMER_Stop(TIMER_INFO* tiptr) {
  if (!OwnedByCaller(tiptr)) return -lsTIMER_ILLEGAL;
  if (State(tiptr).load() == TIMER_IDLE) return -lsTIMER_INACTIVE;
  // Going idle first makes the dispatcher drop an expiry it has read but not yet claimed.
  State(tiptr) = TIMER_IDLE;
  Disarm(tiptr);
  return lsSUCCESS;
}

ERC L_TIMER_Release(TIMER_INFO* tiptr) {
  if (!s_created) return -lsTIMER_UNINIT;
  if (!OwnedByCaller(tiptr)) return -lsTIMER_ILLEGAL;
  State(tiptr) = TIMER_IDLE;
  Disarm(tiptr);
  std::lock_guard<std::mutex> g(s_timerLock);
  tiptr->Semaphore = 0;
  // Cleared last and under the lock: from here L_TIMER_Allocate may give the slot to another task,
  // so the timer must already be stopped.
  tiptr->OwningTaskID = 0;
  return lsSUCCESS;
}

TICKS L_TIMER_GetRemaining(TIMER_INFO* tiptr) {
  if (!tiptr || State(tiptr).load() == TIMER_IDLE || tiptr->TimerID < 0) return 0;
  struct itimerspec its {};
  if (timerfd_gettime(tiptr->TimerID, &its) != 0) return 0;
  return L_CLOCK_ScanTimerspec(&its);
}

TICKS L_TIMER_GetElapsed(TICKS* ptrTicks) {
  TICKS now = static_cast<TICKS>(L_CLOCK_qwGetTimeInMillis());
  // Unsigned subtraction stays right when the 32-bit count wraps: from 4294967290 to 10 gives 16.
  TICKS elapsed = now - *ptrTicks;
  *ptrTicks = now;
  return elapsed;
}

// Prepares a record the caller supplies, outside the table, for the named task rather than the
// calling one. The record must outlive its registration with the dispatcher.
ERC L_TIMER_InitTimer(TIMER_INFO* tiptr, TASK OwnerTaskID) {
  if (!tiptr || !Ready()) return -lsNO_TIMER;
  *tiptr = TIMER_INFO{};
  tiptr->TimerID = -1;
  tiptr->OwningTaskID = OwnerTaskID;
  return MakeSystemTimer(tiptr) ? lsSUCCESS : -lsNO_TIMER;
}

// Lists the table's slots only; the totals also include records set up by L_TIMER_InitTimer.
void L_TIMER_Debug(void) {
  log_me("timer information (%d total %d fired %d queued)", NUM_TIMERS, static_cast<int>(s_firedCount.load()),
         static_cast<int>(s_queueCount.load()));
  for (int n = 0; n < NUM_TIMERS; ++n) {
    TIMER_INFO& t = s_timers[n];
    log_me("  %02d: %s %squeued owner task #%d (%s) semaphore #%d (%s) fired %d queued %d", n + 1,
           StateName(t.u8TimerState), t.u8TimerSignal ? "" : "not ", t.OwningTaskID, get_task_name(t.OwningTaskID),
           t.Semaphore, get_semaphore_name(t.Semaphore), static_cast<int>(t.timer_fired_count),
           static_cast<int>(t.timer_queue_count));
  }
}
