// The log line, fatal errors, exits and the small utilities.
#include <gtest/gtest.h>
#include <stdio.h>

#include <regex>
#include <string>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_options.h"
#include "pelvar_test.h"
#include "platform/dd_power.h"
#include "system/error.h"
#include "system/u_reset.h"

TEST(Log, LineFormat) {
  pelvar_test_base();
  testing::internal::CaptureStdout();
  log_me("first %d", 1);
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
  ERROR_error("t_view.cpp", 120, "Somebody else registered the View Task Maibox");
  ERROR_error("h_memory.cpp", 7, "Requesting a partition that is too large");
  std::string text = pelvar_test_read(base + "/FATAL.LOG");
  std::regex form(
      R"(^\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\nerror: Somebody else registered the View Task Maibox in t_view.cpp at 120\n)"
      R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}\nerror: Requesting a partition that is too large in h_memory.cpp at 7\n$)");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST(Log, FatalErrorWithoutWritableBaseStillLogs) {
  setenv("PELVAR_CWD", "/nonexistent/pelvar", 1);
  testing::internal::CaptureStdout();
  ERROR_error("x.cpp", 1, "boom");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error opening /nonexistent/pelvar/FATAL.LOG"), std::string::npos);
  EXPECT_NE(out.find("error: boom in x.cpp at 1"), std::string::npos);
}

TEST(LogDeathTest, ResetExitsTen) {
  pelvar_test_base();
  EXPECT_EXIT(
      {
        ERROR_error("a.cpp", 3, "bad");
        U_RESET_vReset(FALSE, FALSE);
      },
      testing::ExitedWithCode(10), "");
}

TEST(LogDeathTest, QuitSecondsDumpsAndExitsFour) {
  pelvar_test_base();
  EXPECT_EXIT(
      {
        quit_seconds = 1;
        L_CLOCK_Sleep(5);
        log_me("anything");
      },
      testing::ExitedWithCode(4), "task information \\(70 total\\).*quit seconds expired");
}

TEST(Utils, SystemDateOnlyWhenAnHourAway) {
  pelvar_test_base();
  const U32 t = 1700000000u;  // 2023-11-14 22:13:20 UTC
  L_UTILS_vSetSysDate(t);
  EXPECT_EQ(DD_CLOCK_s64LastSetDate(), static_cast<S64>(t));
  L_UTILS_vSetSysDate(t + 1800);
  EXPECT_EQ(DD_CLOCK_s64LastSetDate(), static_cast<S64>(t));
  L_UTILS_vSetSysDate(t + 7200);
  EXPECT_EQ(DD_CLOCK_s64LastSetDate(), static_cast<S64>(t + 7200));
}

TEST(Utils, NumbersAndNames) {
  char buf[40];
  struct {
    int value, radix;
    const char* text;
  } cases[] = {{0, 10, "0"}, {-255, 16, "-FF"}, {255, 2, "11111111"}, {35, 36, "Z"}, {-2147483647 - 1, 10, "-2147483648"}};
  for (auto& c : cases) EXPECT_STREQ(itoa(c.value, buf, c.radix), c.text);
  EXPECT_EQ(atoh("1aF"), 0x1AF);
  EXPECT_EQ(atoh("G"), 16);
  EXPECT_EQ(atoh("12 34"), 0x12);
  EXPECT_STREQ(get_task_name(70), "MAINTHREAD");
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
  setenv("PELVAR_CWD", "/some/where", 1);
  EXPECT_STREQ(L_UTILS_cpGetPathnamePtr(), "/some/where");
}
