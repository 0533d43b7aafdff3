// The log line, fatal errors, exits and the small utilities.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_options.h"
#include "pelvar_test.h"

namespace {

// Log lines go to standard output; a dying child shows them on standard error.
void LogToStderr() { dup2(2, 1); }

// Splits on line feeds and drops them; a last piece without one still counts as a line, so a
// caller that cares about the final line feed has to check the text itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(Log, LineFormat) {
  pelvar_test_base();
  testing::internal::CaptureStdout();
  log_me("first %d", 1);
  // The 1500 ms show up in the second line's first time field as 1 second and about 500 ms; the
  // check below accepts 490 ms or more to leave room for clock rounding.
  L_CLOCK_Sleep(1500);
  log_me("second");
  std::string out = testing::internal::GetCapturedStdout();
  std::regex line(R"((.{5})\.(\d{3}) (.{5})\.(\d{3}) 70 MAINTHREAD second\r\n$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, line)) << out;
  // the time since the previous line, five characters wide
  EXPECT_EQ(m[1].str(), "    1");
  EXPECT_GE(std::stoi(m[2].str()), 490);
  EXPECT_NE(out.find(" 70 MAINTHREAD first 1\r\n"), std::string::npos);
}

// The text is cut to 255 characters and the line end still follows it: 255 x's stand directly
// before the line end, and no run of 256 appears.
TEST(Log, LongTextIsCut) {
  pelvar_test_base();
  testing::internal::CaptureStdout();
  log_me("%s", std::string(1000, 'x').c_str());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(std::string(255, 'x') + "\r\n"), std::string::npos);
  EXPECT_EQ(out.find(std::string(256, 'x')), std::string::npos);
}

TEST(Log, NoLogKeepsSilent) {
  pelvar_test_base();
  opt_nolog = TRUE;
  testing::internal::CaptureStdout();
  log_me("hidden");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Log, FatalErrorsAppendToFatalLog) {
  std::string base = pelvar_test_base();
  L_LOG_vRecordFatal("t_view.cpp", 120, "Somebody else registered the View Task Maibox");
  L_LOG_vRecordFatal("h_memory.cpp", 7, "Requesting a partition that is too large");
  std::string text = pelvar_test_read(base + "/FATAL.LOG");
  // Matched against the whole file, so it must hold exactly these two records, in call order, each
  // a ctime-style date line followed by its error line.
  std::regex form(
      R"(^\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\nerror: Somebody else registered the View Task Maibox in t_view.cpp at 120\n)"
      R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\nerror: Requesting a partition that is too large in h_memory.cpp at 7\n$)");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST(Log, FatalErrorWithoutWritableBaseStillLogs) {
  setenv("PELVAR_CWD", "/nonexistent/pelvar", 1);
  testing::internal::CaptureStdout();
  L_LOG_vRecordFatal("x.cpp", 1, "boom");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error opening /nonexistent/pelvar/FATAL.LOG"), std::string::npos);
  EXPECT_NE(out.find("error: boom in x.cpp at 1"), std::string::npos);
}

TEST(Log, FatalRecordsEndWithTheirLineFeedAndNameTheFileOnly) {
  // A record of any length ends with its line feed and keeps its source
  // position; the file is named without the build machine's folders.
  std::string base = pelvar_test_base();
  // With the 7 characters of "error: " and the 21 of " in t_view.cpp at 120", the first
  // description (45) gives 73 and fits. The 200 and 127 character ones exceed the limit checked
  // below, so the description must be shortened rather than the position.
  struct {
    std::string file;
    std::string description;
  } cases[] = {
      {"/home/builder/pelvar/src/graphics/t_view.cpp", "Somebody else registered the View Task Maibox"},
      {"/home/builder/pelvar/src/graphics/t_view.cpp", std::string(200, 'd')},
      {"t_view.cpp", std::string(127, 'e')},
      {"/x/" + std::string(300, 'f') + ".cpp", "long file name"},
  };
  testing::internal::CaptureStdout();
  for (auto& c : cases) L_LOG_vRecordFatal(c.file.c_str(), 120, c.description.c_str());
  std::string out = testing::internal::GetCapturedStdout();
  std::string text = pelvar_test_read(base + "/FATAL.LOG");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines = Lines(text);
  // Two lines for each record, eight in all. A record that lost its line feed would run into the
  // next date and lower the count.
  ASSERT_EQ(lines.size(), 2 * (sizeof cases / sizeof cases[0])) << text;
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i].size(), 24u) << lines[i];  // the calendar time
    const std::string& error = lines[i + 1];
    // The added 1 is the line feed that Lines() removed, so an error line has at most 126 visible
    // characters.
    EXPECT_LE(error.size() + 1, 127u) << error;
    EXPECT_EQ(error.rfind("error: ", 0), 0u) << error;
    EXPECT_EQ(error.find('/'), std::string::npos) << error;
    // The index moves by two, so this covers the first three records. The fourth has a file name
    // of 304 characters, which cannot fit in the line whole.
    if (i < 6) {
      EXPECT_NE(error.find(" in t_view.cpp at 120"), std::string::npos) << error;
    }
  }
  EXPECT_NE(lines[1].find("error: Somebody else registered the View Task Maibox in t_view.cpp at 120"),
            std::string::npos);
  EXPECT_EQ(out.find("/home/builder"), std::string::npos) << out;
  EXPECT_NE(out.find("error: dddd"), std::string::npos) << out;
}

// EXPECT_EXIT runs each block in a child process, so a reset set in one block does not carry over
// to the next and the first block sees the default.
TEST(LogDeathTest, ResetExitsTenUnlessTheUnitResetsItsOwnWay) {
  pelvar_test_base();
  EXPECT_EXIT(
      {
        L_LOG_vRecordFatal("a.cpp", 3, "bad");
        L_LOG_vReset();
      },
      testing::ExitedWithCode(10), "");
  EXPECT_EXIT(
      {
        L_LOG_vSetReset([] { _exit(77); });
        L_LOG_vReset();
      },
      testing::ExitedWithCode(77), "");
  // A reset that returns still ends the process.
  EXPECT_EXIT(
      {
        L_LOG_vSetReset([] {});
        L_LOG_vReset();
      },
      testing::ExitedWithCode(10), "");
}

TEST(LogDeathTest, QuitSecondsEndsTheProcessWithoutALogLine) {
  // Nothing logs after the start: the clock alone ends the process.
  pelvar_test_base();
  // The deadline is in the unit of lm_gettime, not in seconds. The child reports after 1000 ms,
  // before the deadline, and the pattern wants that report ahead of the quit message, so ending
  // too early fails as well.
  EXPECT_EXIT(
      {
        quit_seconds = lm_gettime(nullptr) + 1500;
        L_LOG_vStartQuitTimer();
        L_CLOCK_Sleep(1000);
        fprintf(stderr, "still running\n");
        for (;;) L_CLOCK_Sleep(1000);
      },
      testing::ExitedWithCode(4), "still running(.|\n)*quit seconds expired");
}

TEST(LogDeathTest, StopSignalsKeepTheSettingsSafeThenExitTwo) {
  pelvar_test_base();
  // Set in the parent ahead of the loop, so the child of each case starts with it in place.
  L_LOG_vSetBeforeSignalExit([](int sig) { fprintf(stderr, "kept safe on signal %d\n", sig); });
  struct {
    int sig;
    std::string shown;
  } cases[] = {
      {SIGTERM, "kept safe on signal 15"},
      {SIGHUP, "kept safe on signal 1"},
      // SIGINT dumps every kernel table first.
      {SIGINT, "mbox information \\(71 total\\)(.|\n)*kept safe on signal 2"},
  };
  // L_LOG_vInit has to come before kill: without handling in place the signal's default action
  // would end the child, which does not count as an exit with code 2. The pause loop keeps the
  // child alive until the exit happens.
  for (auto& c : cases) {
    EXPECT_EXIT(
        {
          L_LOG_vInit();
          kill(getpid(), c.sig);
          for (;;) pause();
        },
        testing::ExitedWithCode(2), c.shown)
        << c.sig;
  }
}

TEST(LogDeathTest, SafekeepingThatHangsStillLetsTheProcessEnd) {
  pelvar_test_base();
  L_LOG_vSetBeforeSignalExit([](int) {
    for (;;) pause();
  });
  // EXPECT_EXIT matches standard error only, hence the redirection of the log lines. The hook
  // never returns, so this test takes the full 6000 ms of the time limit.
  EXPECT_EXIT(
      {
        LogToStderr();
        L_LOG_vInit();
        kill(getpid(), SIGTERM);
        for (;;) pause();
      },
      testing::ExitedWithCode(2), "safe-keeping not done after 6000 ms(.|\n)*status 2");
}

TEST(LogDeathTest, QuitSecondsDumpsAndExitsFour) {
  pelvar_test_base();
  // No quit timer is started here: the log call itself finds the deadline passed. The sleep makes
  // sure the clock is beyond 1 by then.
  EXPECT_EXIT(
      {
        quit_seconds = 1;
        L_CLOCK_Sleep(5);
        log_me("anything");
      },
      testing::ExitedWithCode(4), "task information \\(70 total\\).*quit seconds expired");
}

// Filled by the date setter below, which captures nothing and so needs a place outside the test to
// record its calls.
std::vector<std::string> g_dates;

TEST(Utils, SystemDateOnlyWhenAnHourAway) {
  pelvar_test_base();
  // Without a setter the request is only logged.
  testing::internal::CaptureStdout();
  L_UTILS_vSetSysDate(1600000000u);  // 2020-09-13 12:26:40 UTC
  EXPECT_NE(testing::internal::GetCapturedStdout().find("system date 2020.09.13-12:26:40 UTC requested"),
            std::string::npos);
  L_UTILS_vSetDateSetter([](int y, int mo, int d, int h, int mi, int s) {
    char text[32];
    snprintf(text, sizeof text, "%04d.%02d.%02d-%02d:%02d:%02d", y, mo, d, h, mi, s);
    g_dates.push_back(text);
  });
  const U32 t = 1700000000u;  // 2023-11-14 22:13:20 UTC
  // The first date is years after the one requested above and is set. The second is only half an
  // hour after it and is dropped; the third, two hours after it, is set and falls on the next day.
  L_UTILS_vSetSysDate(t);
  L_UTILS_vSetSysDate(t + 1800);
  L_UTILS_vSetSysDate(t + 7200);
  EXPECT_EQ(g_dates, (std::vector<std::string>{"2023.11.14-22:13:20", "2023.11.15-00:13:20"}));
}

TEST(Utils, NumbersAndNames) {
  // Large enough for the longest result of an int: 32 binary digits, a sign and the terminator.
  char buf[40];
  // A negative value is written as a minus sign and its magnitude in any radix, so -255 in radix
  // 16 is -FF. The smallest int is included because its magnitude does not fit in an int.
  struct {
    int value, radix;
    const char* text;
  } cases[] = {{0, 10, "0"}, {-255, 16, "-FF"}, {255, 2, "11111111"}, {35, 36, "Z"}, {-2147483647 - 1, 10, "-2147483648"}};
  for (auto& c : cases) EXPECT_STREQ(itoa(c.value, buf, c.radix), c.text);
  EXPECT_EQ(atoh("1aF"), 0x1AF);
  // Letters beyond F are not refused but go on counting, so G is 16. A space, as in the next
  // check, ends the number.
  EXPECT_EQ(atoh("G"), 16);
  EXPECT_EQ(atoh("12 34"), 0x12);
  EXPECT_STREQ(get_task_name(70), "MAINTHREAD");
  // 70 is the highest task number, so 71 is the first outside the range; a number without a name
  // yields INVALID rather than a null pointer.
  EXPECT_STREQ(get_task_name(71), "INVALID");
  EXPECT_STREQ(get_task_name(8), "KBDTASK");
  EXPECT_STREQ(get_semaphore_name(-1), "RC_TIMEOUT");
  EXPECT_STREQ(get_semaphore_name(106), "SEMA_VIEW_UPDATE");
  EXPECT_STREQ(get_mailbox_name(71), "M_BT_REMOTE");
  EXPECT_STREQ(get_mutex_name(104), "RES_TARQ_VDIMAGE");
  EXPECT_STREQ(get_queue_name(13), "INVALID");
  EXPECT_STREQ(get_memory_name(1), "INVALID");
}

TEST(Utils, BaseDirectoryFromEnvironment) {
  // The directory is not created here: the path comes back exactly as the variable gives it.
  setenv("PELVAR_CWD", "/some/where", 1);
  EXPECT_STREQ(L_UTILS_cpGetPathnamePtr(), "/some/where");
}
