// The program as a whole: command line, start order, exits and dumps.
#include <gtest/gtest.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "pelvar_test.h"

namespace {

std::string RunProgram(const std::string& args, int* status) {
  std::string base = pelvar_test_base();
  std::string out;
  *status = pelvar_test_run("cd " + base + " && exec timeout 60 " PELVAR_PROGRAM " " + args, &out);
  return out;
}

// Runs the program, sends it a signal the given time after it holds the exit
// signals (a loaded machine may take seconds to get that far), returns its
// status.
// Runs the program, waits until it blocks SIGTERM (its signal thread is up)
// and, when waitFor is given, until its log holds that text (at most a
// minute), then sleeps the given seconds and sends the signal.
std::string RunAndSignal(const std::string& args, const char* sig, double seconds, int* status,
                         const char* waitFor = nullptr) {
  std::string base = pelvar_test_base();
  std::ostringstream cmd;
  // SigBlk of /proc/<pid>/status, in hex: bit 14 is SIGTERM.
  cmd << "cd " << base << " && { " PELVAR_PROGRAM " " << args << " >out.txt 2>&1 & pid=$!; "
      << "for i in $(seq 600); do m=$(awk '/^SigBlk:/ {print $2}' /proc/$pid/status 2>/dev/null); "
      << "[ -n \"$m\" ] && [ $(( 0x$m >> 14 & 1 )) = 1 ] && break; sleep 0.1; done; ";
  if (waitFor != nullptr)
    cmd << "for i in $(seq 600); do grep -qF '" << waitFor << "' out.txt && break; sleep 0.1; done; ";
  cmd << "sleep " << seconds << "; kill -" << sig << " $pid; wait $pid; st=$?; cat out.txt; exit $st; }";
  std::string out;
  *status = pelvar_test_run(cmd.str(), &out);
  return out;
}

// The log clock of the first line holding text, in milliseconds (-1: none).
int ClockOf(const std::string& out, const std::string& text) {
  const size_t at = out.find(text);
  if (at == std::string::npos) return -1;
  const size_t begin = out.rfind('\n', at) == std::string::npos ? 0 : out.rfind('\n', at) + 1;
  int dtS = 0, dtMs = 0, clockS = 0, clockMs = 0;
  if (sscanf(out.c_str() + begin, "%d.%d %d.%d", &dtS, &dtMs, &clockS, &clockMs) != 4) return -1;
  return clockS * 1000 + clockMs;
}

}  // namespace

TEST(Process, BadCommandLines) {
  struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"bogus", "invalid argument bogus"},
      {"fake_key", "specifier required for argument fake_key"},
      {"nodisclaimer quit_sec", "specifier required for argument quit_sec"},
      {"task_rem 70", "invalid argument 70"},
      {"task_add 2,x", "invalid argument 2,x"},
      {"nodisclaimer quit_sec -5", "invalid argument -5"},
      {"quit_sec ten", "invalid argument ten"},
      {"debug_sec 99999999999999999999", "invalid argument 99999999999999999999"},
      {"sleeper 5ms", "invalid argument 5ms"},
  };
  for (auto& c : cases) {
    int status = 0;
    std::string out = RunProgram(c.args, &status);
    EXPECT_EQ(status, 1) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_NE(out.find("status 1"), std::string::npos) << out;
  }
}

TEST(Process, StartsFortySevenTasksInOrder) {
  int status = 0;
  std::string out = RunAndSignal("", "TERM", 0.5, &status, "BTREMOTETASK task started");
  EXPECT_EQ(status, 2);
  const std::vector<std::string> order = {
      "UARTTASK",      "STARTTASK",      "DISPTASK",      "VIEWTASK",         "ADCTASK",       "VIEWKEYTASK",
      "NVRTASK",       "KBDTASK",        "MENUTASK",      "INLINETESTTASK",   "ETHERNETTASK",  "SLPDTASK",
      "SLPCLIENTTASK", "GMSGTASK",       "GMSGSOCKETTASK", "GMSGTESTTASK",    "SUDPIN",        "SUDPOUT",
      "GLIDRATASK",    "TONETASK",       "INFOTASK",      "ACCTASK",          "SPEEDTASK",     "MMCTASK",
      "CHARTTASK",     "CHART3DTASK",    "HTMLTASK",      "NAVTASK",          "CHARTINFOTASK", "NMEATASK",
      "ALARMTASK",     "BATTTASK",       "PCCTASK",       "WTEMPTASK",        "BUTTONTASK",    "PINGTASK",
      "PINGRECORDREADTASK", "NETPINGRECEIVETASK", "PROCESSTASK", "HISTORYTASK", "RADARTASK",   "RADARDATATASK",
      "RADARSERVERTASK", "RADARCLIENTTASK", "ETHBCASTTASK", "ETHUPDATERTASK", "BTREMOTETASK"};
  ASSERT_EQ(order.size(), 47u);
  std::vector<std::string> started;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find(" task started");
    if (at == std::string::npos) continue;
    std::string head = line.substr(0, at);
    started.push_back(head.substr(head.rfind(' ') + 1));
  }
  EXPECT_EQ(started, order) << out;
  EXPECT_NE(out.find("exit from file"), std::string::npos);
}

TEST(Process, TaskListsSelectWhatStarts) {
  int status = 0;
  // Stopped once the start-up task said it started (a busy machine starts
  // the two late), and a moment later, in which no other may start.
  std::string out = RunAndSignal("task_flush task_add 2,17", "TERM", 1.0, &status, "17 STARTTASK task started");
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find(" 2 UARTTASK task started"), std::string::npos) << out;
  EXPECT_NE(out.find("17 STARTTASK task started"), std::string::npos) << out;
  size_t count = 0;
  for (size_t p = out.find("task started"); p != std::string::npos; p = out.find("task started", p + 1)) ++count;
  EXPECT_EQ(count, 2u) << out;
}

TEST(Process, DebugWatchdogDumpsEveryTable) {
  int status = 0;
  std::string out = RunProgram("task_flush debug_sec 3", &status);
  EXPECT_EQ(status, 3);
  for (const char* head : {"task information (70 total)", "timer information (50 total", "semaphore information (280 total)",
                           "queue information (12 total)", "mutex information (104 total)", "mbox information (71 total)",
                           "memory block information (0 static 8 dynamic)", "status 3"})
    EXPECT_NE(out.find(head), std::string::npos) << head;
}

TEST(Process, QuitSecondsExitsFourWhenTheTimeHasCome) {
  // Once started the unit logs nothing for long stretches (and with
  // task_flush nothing at all): the time alone ends it, about when asked.
  for (const char* args : {"nodisclaimer quit_sec 3", "task_flush quit_sec 2"}) {
    int status = 0;
    std::string out = RunProgram(args, &status);
    EXPECT_EQ(status, 4) << args << "\n" << out;
    const int at = ClockOf(out, "quit seconds expired");
    const int asked = args[0] == 'n' ? 3000 : 2000;
    EXPECT_GE(at, asked) << out;
    EXPECT_LT(at, asked + 1500) << out;
  }
}

TEST(Process, StopSignalsExitTwo) {
  for (const char* sig : {"TERM", "HUP"}) {
    int status = 0;
    std::string out = RunAndSignal("task_flush", sig, 1, &status);
    EXPECT_EQ(status, 2) << sig << "\n" << out;
    EXPECT_NE(out.find("status 2"), std::string::npos) << out;
    EXPECT_EQ(out.find("mbox information"), std::string::npos) << "no dump for SIG" << sig;
  }
}

TEST(Process, InterruptDumpsAndExitsTwo) {
  int status = 0;
  std::string out = RunAndSignal("", "INT", 1.5, &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("mbox information (71 total)"), std::string::npos);
}
