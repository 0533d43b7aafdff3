// Command-line options of the process.
#include "kernel/l_options.h"

#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "kernel/l_log.h"

U8 task_disabled[NUM_TASKS];
S64 quit_seconds = 0;
S32 debug_seconds = 0;
S32 opt_fakekey = -1;
S64 opt_sleeper = 1000;
BOOLEAN opt_fake_transducer = FALSE;
BOOLEAN opt_nolog = FALSE;
BOOLEAN opt_noadc = FALSE;
BOOLEAN opt_fsync = FALSE;
BOOLEAN opt_nodisclaimer = FALSE;
BOOLEAN opt_notone = FALSE;
S32 opt_splash_ms = 8000;
volatile BOOLEAN bStartupTaskInitialized = FALSE;

namespace {

std::mutex s_startupLock;
std::condition_variable s_startupDone;

// The largest number of seconds (or milliseconds of sleeper) taken: the log
// clock counts milliseconds in 32 bits.
constexpr S64 MAX_SECONDS = 2147483;

// A decimal number from min to max: an optional '-' and digits, nothing
// else. Anything else (no digits, other characters, out of range) rejects
// the command line, naming the word.
S64 Number(std::string_view word, S64 min, S64 max, const char* whole) {
  S64 value = 0;
  const char* first = word.data();
  const char* last = first + word.size();
  auto [end, ec] = std::from_chars(first, last, value, 10);
  if (word.empty() || ec != std::errc() || end != last || value < min || value > max)
    bail_out("invalid argument %s", whole);
  return value;
}

// Marks or clears each task of a comma-separated list of ids; an id outside
// 1..69, or a piece that is no number, rejects the command line.
void MarkTasks(const char* list, U8 value) {
  std::string_view text(list);
  for (;;) {
    size_t comma = text.find(',');
    S64 id = Number(text.substr(0, comma), 1, NUM_TASKS, list);
    task_disabled[id - 1] = value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

// The specifier as a number from min to max.
S64 NumberOf(const char* specifier, S64 min, S64 max) { return Number(specifier, min, max, specifier); }

}  // namespace

void L_OPTIONS_vParse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    auto specifier = [&]() -> const char* {
      if (i + 1 >= argc) bail_out("specifier required for argument %s", arg);
      return argv[++i];
    };
    if (!strcmp(arg, "task_flush")) {
      memset(task_disabled, 1, sizeof task_disabled);
    } else if (!strcmp(arg, "task_add")) {
      MarkTasks(specifier(), 0);
    } else if (!strcmp(arg, "task_rem")) {
      MarkTasks(specifier(), 1);
    } else if (!strcmp(arg, "quit_sec")) {
      quit_seconds = NumberOf(specifier(), 0, MAX_SECONDS) * 1000;
    } else if (!strcmp(arg, "fake_key")) {
      opt_fakekey = static_cast<S32>(NumberOf(specifier(), -1, INT32_MAX));
    } else if (!strcmp(arg, "debug_sec")) {
      debug_seconds = static_cast<S32>(NumberOf(specifier(), 0, MAX_SECONDS));
    } else if (!strcmp(arg, "sleeper")) {
      opt_sleeper = NumberOf(specifier(), 0, MAX_SECONDS) * 1000;
    } else if (!strcmp(arg, "fake_transducer")) {
      opt_fake_transducer = TRUE;
    } else if (!strcmp(arg, "no_log")) {
      opt_nolog = TRUE;
    } else if (!strcmp(arg, "no_adc")) {
      opt_noadc = TRUE;
    } else if (!strcmp(arg, "fsync")) {
      opt_fsync = TRUE;
    } else if (!strcmp(arg, "nodisclaimer")) {
      opt_nodisclaimer = TRUE;
    } else if (!strcmp(arg, "notone")) {
      opt_notone = TRUE;
    } else if (!strcmp(arg, "splash_ms")) {
      opt_splash_ms = static_cast<S32>(NumberOf(specifier(), 0, 60000));
    } else {
      bail_out("invalid argument %s", arg);
    }
  }
  if (quit_seconds) L_LOG_vStartQuitTimer();
}

void L_OPTIONS_vStartupTaskInitialized(void) {
  std::lock_guard<std::mutex> hold(s_startupLock);
  bStartupTaskInitialized = TRUE;
  s_startupDone.notify_all();
}

U16 L_OPTIONS_u16PortFromEnv(const char* pcName, U16 u16Default, BOOLEAN bZeroAllowed) {
  const char* text = pcName != nullptr ? getenv(pcName) : nullptr;
  if (text == nullptr || *text == '\0') return u16Default;
  unsigned v = 0;
  const std::string_view sv(text);
  const auto [end, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), v);
  return ec == std::errc() && end == sv.data() + sv.size() && (v > 0 || bZeroAllowed) && v < 65536 ? static_cast<U16>(v) : u16Default;
}

void L_OPTIONS_vWaitStartupTaskInitialized(void) {
  std::unique_lock<std::mutex> hold(s_startupLock);
  s_startupDone.wait(hold, [] { return bStartupTaskInitialized != FALSE; });
}
