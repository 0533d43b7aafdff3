// The log, the kernel-table dumps, fatal errors, process exits and small
// utilities.
#include "kernel/l_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mem.h"
#include "kernel/l_mutex.h"
#include "kernel/l_options.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"

namespace {

// A FATAL.LOG line holds at most this many characters, its line feed
// included.
constexpr size_t FATAL_LINE_MAX = 127;
// A thread that logs while another writes a dump waits at most this long.
constexpr S64 DUMP_HOLD_MS = 60000;
// The quit_sec thread looks at the log clock this often.
constexpr TICKS QUIT_CHECK_MS = 1000;

std::atomic<FILE*> s_stream{nullptr};
std::atomic<int> s_lastLogMs{0};
std::atomic<bool> s_debugging{false};
std::atomic<pthread_t> s_debugThread{0};
std::atomic<bool> s_exiting{false};
// A signal is ending the process: quit_sec and the watchdog stand back
// while the settings are saved.
std::atomic<bool> s_stopping{false};
std::atomic<bool> s_quitTaken{false};
std::atomic<bool> s_watchdogStarted{false};
std::atomic<bool> s_quitTimerStarted{false};
std::once_flag s_signalOnce;

[[noreturn]] void ExitTen(void) { lm_exit(__FILE__, __LINE__, 10); }

void LogDate(int year, int month, int day, int hour, int minute, int second) {
  log_me("system date %4d.%02d.%02d-%02d:%02d:%02d UTC requested (no clock to set)", year, month, day, hour, minute,
         second);
}

std::atomic<L_LOG_RESET_FUNCTION> s_reset{ExitTen};
std::atomic<L_LOG_SIGNAL_EXIT_FUNCTION> s_beforeSignalExit{nullptr};
std::atomic<L_UTILS_DATE_SETTER> s_dateSetter{LogDate};

FILE* Stream() {
  FILE* f = s_stream.load();
  if (!f) {
    FILE* expected = nullptr;
    s_stream.compare_exchange_strong(expected, stdout);
    f = s_stream.load();
  }
  return f;
}

void BecomeDebugger() {
  s_stream = stderr;
  s_debugThread = pthread_self();
  s_debugging = true;
}

// A dump is written: other threads may log again (to standard error).
void EndDebugging() { s_debugging = false; }

void VLog(const char* fmt, va_list ap) {
  // While another thread writes a dump, other threads hold back their lines
  // until it is done (at most a minute).
  for (S64 held = 0; s_debugging.load() && !pthread_equal(s_debugThread.load(), pthread_self()) && held < DUMP_HOLD_MS;
       held += 10)
    L_CLOCK_Sleep(10);
  FILE* out = Stream();
  struct timeval now;
  int nowMs = lm_gettime(&now);
  if (!opt_nolog) {
    char text[256];
    vsnprintf(text, sizeof text, fmt, ap);
    int diff = nowMs - s_lastLogMs.load();
    if (diff < 0) diff = 0;
    TASK task = L_TASK_GetID(0);
    char line[400];
    int len = snprintf(line, sizeof line, "%5d.%03d %5d.%03d %2d %s %s\r\n", diff / 1000, diff % 1000, nowMs / 1000,
                       nowMs % 1000, task, get_task_name(task), text);
    if (len > static_cast<int>(sizeof line) - 1) len = sizeof line - 1;
    fwrite(line, 1, static_cast<size_t>(len), out);
    fflush(out);
    if (opt_fsync) fsync(fileno(stdout));
  }
  s_lastLogMs = nowMs;
}

// Ends the process with status 4 when quit_seconds is set and reached.
void QuitWhenDue() {
  if (quit_seconds && !s_exiting.load() && !s_stopping.load() && Stream() != stderr &&
      lm_gettime(nullptr) >= quit_seconds && !s_quitTaken.exchange(true)) {
    BecomeDebugger();
    L_LOG_vDumpAll();
    log_me("quit seconds expired");
    lm_exit(__FILE__, __LINE__, 4);
  }
}

void* QuitThread(void*) {
  for (;;) {
    QuitWhenDue();
    // Once a second, and at the moment itself (within 10 ms).
    S64 left = quit_seconds ? quit_seconds - lm_gettime(nullptr) : QUIT_CHECK_MS;
    L_CLOCK_Sleep(static_cast<TICKS>(std::clamp<S64>(left, 10, QUIT_CHECK_MS)));
  }
}

void* WatchdogThread(void*) {
  L_TASK_vRaiseToRealTime("debug_sec watchdog", 98);
  int counter = 0;
  for (;;) {
    int remembered = s_lastLogMs.load();
    struct timespec req {debug_seconds, 0}, rem {};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) {
      fprintf(stderr, "%d: after sleep %d remaining (last=%d prev=%d)\n", ++counter, static_cast<int>(rem.tv_sec),
              s_lastLogMs.load(), remembered);
      req = rem;
    }
    if (s_lastLogMs.load() == remembered && !s_exiting.load() && !s_stopping.load()) {
      BecomeDebugger();
      L_LOG_vDumpAll();
      lm_exit(__FILE__, __LINE__, 3);
    }
  }
}

sigset_t ExitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// The safe-keeping before a signal exit, run on a thread of its own so that
// a lock held for ever cannot keep the process from ending.
struct SAFEKEEPING {
  L_LOG_SIGNAL_EXIT_FUNCTION pfBefore;
  int nSignal;
  std::mutex lock;
  std::condition_variable cvDone;
  bool bDone = false;
};

void* SafekeepingThread(void* arg) {
  // The thread holds its own reference: it may outlive the wait for it.
  pthread_detach(pthread_self());
  std::unique_ptr<std::shared_ptr<SAFEKEEPING>> ref(static_cast<std::shared_ptr<SAFEKEEPING>*>(arg));
  SAFEKEEPING& job = **ref;
  job.pfBefore(job.nSignal);
  std::lock_guard<std::mutex> hold(job.lock);
  job.bDone = true;
  job.cvDone.notify_all();
  return nullptr;
}

void KeepSafeBeforeExit(int sig) {
  L_LOG_SIGNAL_EXIT_FUNCTION before = s_beforeSignalExit.load();
  if (!before) return;
  auto job = std::make_shared<SAFEKEEPING>();
  job->pfBefore = before;
  job->nSignal = sig;
  auto* ref = new std::shared_ptr<SAFEKEEPING>(job);
  if (!L_UTILS_threadCreateSimpleThread("safekeeping", SafekeepingThread, ref)) {
    delete ref;
    before(sig);
    return;
  }
  std::unique_lock<std::mutex> hold(job->lock);
  if (!job->cvDone.wait_for(hold, std::chrono::milliseconds(L_LOG_SIGNAL_EXIT_LIMIT_MS), [&] { return job->bDone; }))
    log_me("signal %d: safe-keeping not done after %d ms", sig, static_cast<int>(L_LOG_SIGNAL_EXIT_LIMIT_MS));
}

// SIGTERM (a stop), SIGHUP (the terminal went away) and SIGINT (a
// developer's interrupt, which dumps every kernel table first) all end the
// process with status 2, once the settings are in safe keeping.
void* SignalThread(void*) {
  const sigset_t set = ExitSignals();
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) continue;
    s_stopping = true;
    if (sig == SIGINT) {
      BecomeDebugger();
      L_LOG_vDumpAll();
      EndDebugging();
    }
    KeepSafeBeforeExit(sig);
    lm_exit(__FILE__, __LINE__, 2);
  }
}

const char* Lookup(const char* const* table, int count, int n) {
  if (n < 0 || n > count) return "INVALID";
  return table[n];
}

}  // namespace

void log_me(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  VLog(fmt, ap);
  va_end(ap);
  QuitWhenDue();
  if (quit_seconds) L_LOG_vStartQuitTimer();
  if (debug_seconds > 0) {
    if (!s_watchdogStarted.exchange(true)) L_UTILS_threadCreateSimpleThread("watchdog", WatchdogThread, nullptr);
  }
}

void bail_out(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  VLog(fmt, ap);
  va_end(ap);
  lm_exit(__FILE__, __LINE__, 1);
}

void lm_exit(const char* fname, int lineno, int status) {
  if (s_exiting.exchange(true)) {
    // another thread is ending the process already
    for (;;) pause();
  }
  log_me("exit from file %s line #%d status %d", L_UTILS_cpBaseName(fname), lineno, status);
  fflush(nullptr);
  _exit(status);
}

namespace {
// The failure episodes open now, oldest first: key and failures counted.
std::mutex s_episodeLock;
std::vector<std::pair<std::string, U64>> s_episodes;
}  // namespace

BOOLEAN L_LOG_bFailure(const char* pcKey, const char* fmt, ...) {
  if (pcKey == nullptr) pcKey = "";
  {
    std::lock_guard<std::mutex> hold(s_episodeLock);
    for (auto& e : s_episodes)
      if (e.first == pcKey) {
        e.second++;
        return FALSE;
      }
    if (s_episodes.size() >= (size_t)L_LOG_EPISODES) s_episodes.erase(s_episodes.begin());
    s_episodes.emplace_back(pcKey, 1);
  }
  va_list ap;
  va_start(ap, fmt);
  VLog(fmt, ap);
  va_end(ap);
  return TRUE;
}

void L_LOG_vRecovered(const char* pcKey) {
  if (pcKey == nullptr) pcKey = "";
  U64 count = 0;
  {
    std::lock_guard<std::mutex> hold(s_episodeLock);
    for (auto it = s_episodes.begin(); it != s_episodes.end(); ++it)
      if (it->first == pcKey) {
        count = it->second;
        s_episodes.erase(it);
        break;
      }
  }
  if (count) log_me("%s: works again after %llu failures", pcKey, (unsigned long long)count);
}

void L_LOG_vHoldExitSignals(void) {
  // Called before the C library and the sanitizers are set up: the system
  // call itself, with the kernel's signal set, not a wrapper that may not
  // work yet.
  const unsigned long long set = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
  syscall(SYS_rt_sigprocmask, SIG_BLOCK, &set, nullptr, sizeof set);
}

void L_LOG_vInit(void) {
  std::call_once(s_signalOnce, [] {
    const sigset_t set = ExitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    Stream();
    L_UTILS_threadCreateSimpleThread("signal", SignalThread, nullptr);
  });
}

void L_LOG_vStartQuitTimer(void) {
  if (!s_quitTimerStarted.exchange(true)) L_UTILS_threadCreateSimpleThread("quit_sec", QuitThread, nullptr);
}

void L_LOG_vRecordFatal(const char* pFilename, U32 u32LineNumber, const char* pDescription) {
  std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/FATAL.LOG";
  // The description gives way where the line would be too long: the source
  // position and the line feed stay.
  char tail[FATAL_LINE_MAX + 1];
  snprintf(tail, sizeof tail, " in %s at %u%c", L_UTILS_cpBaseName(pFilename), u32LineNumber, '\n');
  const std::string head = "error: ";
  std::string description = pDescription ? pDescription : "";
  const size_t fixed = head.size() + strlen(tail);
  description.resize(std::min(description.size(), FATAL_LINE_MAX > fixed ? FATAL_LINE_MAX - fixed : 0));
  std::string errorLine = head + description + tail;
  if (errorLine.size() > FATAL_LINE_MAX) errorLine.resize(FATAL_LINE_MAX);
  errorLine.back() = '\n';
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    log_me(" Error opening %s, Result = %d, error %d, %s", path.c_str(), fd, err, strerror(err));
  } else {
    time_t now = time(nullptr);
    char timeLine[64];
    ctime_r(&now, timeLine);  // 24 characters and a line feed
    std::string both = std::string(timeLine) + errorLine;
    ssize_t written = write(fd, both.data(), both.size());
    (void)written;
    close(fd);
  }
  errorLine.pop_back();
  log_me("%s", errorLine.c_str());
}

void L_LOG_vReset(void) {
  s_reset.load()();
  ExitTen();  // a reset that came back
}

void L_LOG_vSetReset(L_LOG_RESET_FUNCTION pfReset) { s_reset = pfReset ? pfReset : ExitTen; }

void L_LOG_vSetBeforeSignalExit(L_LOG_SIGNAL_EXIT_FUNCTION pfBeforeExit) { s_beforeSignalExit = pfBeforeExit; }

void L_UTILS_vSetDateSetter(L_UTILS_DATE_SETTER pfSetter) { s_dateSetter = pfSetter ? pfSetter : LogDate; }

void L_LOG_vDumpAll(void) {
  L_TASK_Debug();
  L_TIMER_Debug();
  L_SEMA_Debug();
  L_QUEUE_Debug();
  L_MUTEX_Debug();
  L_MBOX_Debug();
  L_MEM_Debug();
}

const char* get_task_name(int n) { return Lookup(str_tasks, NUM_TASK_SLOTS, n); }
const char* get_semaphore_name(int n) {
  if (n == -1) return "RC_TIMEOUT";
  return Lookup(str_semaphores, NUM_SEMAPHORES, n);
}
const char* get_queue_name(int n) { return Lookup(str_queues, NUM_QUEUES, n); }
const char* get_mutex_name(int n) { return Lookup(str_mutexes, NUM_RESOURCES, n); }
const char* get_mailbox_name(int n) { return Lookup(str_mailboxes, NUM_MAILBOXES, n); }
const char* get_memory_name(int n) { return Lookup(str_maps, 0, n); }

char* itoa(int value, char* optr, int radix) {
  if (radix < 2 || radix > 36) {
    optr[0] = '\0';
    return optr;
  }
  char digits[40];
  int n = 0;
  unsigned long v = value < 0 ? 0ul - static_cast<unsigned long>(static_cast<long>(value)) : static_cast<unsigned long>(value);
  do {
    int d = static_cast<int>(v % static_cast<unsigned long>(radix));
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    v /= static_cast<unsigned long>(radix);
  } while (v);
  char* p = optr;
  if (value < 0) *p++ = '-';
  while (n) *p++ = digits[--n];
  *p = '\0';
  return optr;
}

long atoh(const char* cptr) {
  long v = 0;
  for (; cptr && *cptr; ++cptr) {
    char c = *cptr;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'Z')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'z')
      d = c - 'a' + 10;
    else
      break;
    v = v * 16 + d;
  }
  return v;
}

void show_linux_priority(const char* cptr) {
  static std::once_flag once;
  std::call_once(once, [] {
    log_me("sched priorities min %d max %d", sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
  });
  int policy = 0;
  struct sched_param sp {};
  if (pthread_getschedparam(pthread_self(), &policy, &sp) == 0)
    log_me("priority for \"%s\" is %d policy %d", cptr, sp.sched_priority, policy);
  else
    log_me("could not get priority for \"%s\"", cptr);
}

const char* L_UTILS_cpBaseName(const char* pcPath) {
  if (!pcPath) return "";
  const char* slash = strrchr(pcPath, '/');
  return slash ? slash + 1 : pcPath;
}

const char* L_UTILS_cpGetPathnamePtr(void) {
  // Never destroyed: tasks may still ask for it while the process exits.
  static const std::string* const base = [] {
    const char* env = getenv("PELVAR_CWD");
    return new std::string(env && *env ? env : "/usr/pelvar");
  }();
  return base->c_str();
}

void L_UTILS_vSetSysDate(U32 u32DateTime) {
  static std::atomic<U32> lastSet{0};
  U32 last = lastSet.load();
  U32 diff = u32DateTime > last ? u32DateTime - last : last - u32DateTime;
  if (diff < 3600) return;
  lastSet = u32DateTime;
  time_t t = static_cast<time_t>(u32DateTime);
  struct tm tm {};
  gmtime_r(&t, &tm);
  s_dateSetter.load()(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}
