// Command-line options of the process.
#include "kernel/l_options.h"

#include <stdlib.h>
#include <string.h>

#include <string>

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
volatile BOOLEAN bStartupTaskInitialized = FALSE;

namespace {

// Marks or clears each task of a comma-separated list of ids; an id outside
// 1..69 rejects the command line.
void MarkTasks(const char* list, U8 value) {
  std::string text(list);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    std::string piece = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    long id = strtol(piece.c_str(), nullptr, 10);
    if (id < 1 || id > NUM_TASKS) bail_out("invalid argument %s", list);
    task_disabled[id - 1] = value;
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
}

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
      quit_seconds = strtoll(specifier(), nullptr, 10) * 1000;
    } else if (!strcmp(arg, "fake_key")) {
      opt_fakekey = static_cast<S32>(strtol(specifier(), nullptr, 10));
    } else if (!strcmp(arg, "debug_sec")) {
      debug_seconds = static_cast<S32>(strtol(specifier(), nullptr, 10));
    } else if (!strcmp(arg, "sleeper")) {
      opt_sleeper = strtoll(specifier(), nullptr, 10) * 1000;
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
    } else {
      bail_out("invalid argument %s", arg);
    }
  }
}
