// The command line: options act left to right, numbers are whole decimal
// numbers within their range, anything else ends the process with status 1.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kernel/l_options.h"
#include "pelvar_test.h"

namespace {

// Runs the option parser on made-up command lines and checks the globals it sets, the exits it
// makes and the ports read from the environment. Parse puts a program name in front and passes
// pointers into its own copy of the words, which live until it returns. Literal escapes expected
// messages for the death test, which runs each bad line in a child process.
void Parse(std::vector<std::string> words) {
  // Done before the pointers are taken, as inserting moves the strings.
  words.insert(words.begin(), "pelvar");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  L_OPTIONS_vParse(static_cast<int>(argv.size()), argv.data());
}

// The text as a regular expression that matches it alone.
std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Turns 1.5 into 1\.5; unescaped, the dot would match any character and +10 would not mean a
    // plus sign.
    if (strchr(".^$|()[]{}*+?\\", c)) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

TEST(Options, NumbersAndListsAreTaken) {
  pelvar_test_base();
  Parse({"debug_sec", "15", "fake_key", "-1", "sleeper", "0", "task_flush", "task_add", "2,17", "task_rem", "17"});
  EXPECT_EQ(debug_seconds, 15);
  EXPECT_EQ(opt_fakekey, -1);
  EXPECT_EQ(opt_sleeper, 0);
  // The flush disables all tasks, the add enables 2 and 17, and the removal takes 17 out again,
  // leaving only task 2 with a zero entry.
  for (int id = 1; id <= NUM_TASKS; ++id) EXPECT_EQ(task_disabled[id - 1] == 0, id == 2) << id;
  Parse({"fake_key", "3", "sleeper", "2147483", "debug_sec", "0", "quit_sec", "0"});
  EXPECT_EQ(opt_fakekey, 3);
  // Seconds are stored as milliseconds: 2147483 times 1000 still fits a signed 32-bit integer,
  // while 2147484 would not. debug_seconds, by contrast, keeps the 15 as given.
  EXPECT_EQ(opt_sleeper, 2147483000);
  EXPECT_EQ(debug_seconds, 0);
  EXPECT_EQ(quit_seconds, 0);
  Parse({"quit_sec", "2147483"});
  EXPECT_EQ(quit_seconds, 2147483000);
  // The default, as no earlier option in this test set it.
  EXPECT_EQ(opt_splash_ms, 8000);
  Parse({"splash_ms", "0", "splash_ms", "60000"});
  EXPECT_EQ(opt_splash_ms, 60000);
}

TEST(OptionsDeathTest, WhatIsNoNumberInRangeEndsWithStatusOne) {
  pelvar_test_base();
  // shown is the text the message must quote, for a list the whole argument and not just the bad
  // item. 4294967298 is 2^32 + 2, which cut to 32 bits would pass as task 2.
  struct {
    std::vector<std::string> words;
    const char* shown;
  } cases[] = {
      {{"quit_sec", "-5"}, "-5"},
      {{"quit_sec", "abc"}, "abc"},
      {{"quit_sec", "10s"}, "10s"},
      {{"quit_sec", ""}, ""},
      {{"quit_sec", " 10"}, " 10"},
      {{"quit_sec", "+10"}, "+10"},
      {{"quit_sec", "2147484"}, "2147484"},
      {{"quit_sec", "99999999999999999999"}, "99999999999999999999"},
      {{"debug_sec", "-1"}, "-1"},
      {{"debug_sec", "0x10"}, "0x10"},
      {{"sleeper", "1.5"}, "1.5"},
      {{"sleeper", "-3"}, "-3"},
      {{"fake_key", "-2"}, "-2"},
      {{"fake_key", "2147483648"}, "2147483648"},
      {{"fake_key", "up"}, "up"},
      {{"task_add", "2,,3"}, "2,,3"},
      {{"task_add", "2x"}, "2x"},
      {{"task_rem", "0"}, "0"},
      {{"task_rem", "70"}, "70"},
      {{"task_rem", "4294967298"}, "4294967298"},
      {{"nodisclaimer", "bogus"}, "bogus"},
      {{"splash_ms", "60001"}, "60001"},
      {{"splash_ms", "-1"}, "-1"},
  };
  for (auto& c : cases) {
    // The exit and the redirected output stay in the child. Only standard error is matched, hence
    // the redirection.
    EXPECT_EXIT(
        {
          dup2(2, 1);  // the log on standard error
          Parse(c.words);
        },
        testing::ExitedWithCode(1), Literal(std::string("invalid argument ") + c.shown + "\r\n"))
        << c.words[0] << " " << c.words.back();
  }
}

// A service port from the environment: whole numbers 1 to 65535 only (0
// where the caller takes one the system chooses); anything else keeps the
// default.
TEST(Options, ServicePortsFromTheEnvironment) {
  // 50816 is the default passed in, so a row expecting it means the text was refused. 65536 would
  // become 0 if cut to 16 bits.
  struct Case {
    const char* text;  // nullptr: unset
    BOOLEAN bZeroAllowed;
    U16 expected;
  } cases[] = {{nullptr, FALSE, 50816}, {"", FALSE, 50816},       {"50901", FALSE, 50901}, {"65535", FALSE, 65535},
               {"65536", FALSE, 50816}, {"0", FALSE, 50816},      {"0", TRUE, 0},          {"-5", TRUE, 50816},
               {"12x", FALSE, 50816},   {" 123", FALSE, 50816},   {"port", TRUE, 50816}};
  for (const Case& c : cases) {
    // An unset variable and an empty one are separate cases, though both give the default.
    if (c.text != nullptr)
      setenv("PELVAR_TEST_SOME_PORT", c.text, 1);
    else
      unsetenv("PELVAR_TEST_SOME_PORT");
    EXPECT_EQ(L_OPTIONS_u16PortFromEnv("PELVAR_TEST_SOME_PORT", 50816, c.bZeroAllowed), c.expected)
        << (c.text ? c.text : "(unset)") << " zero allowed " << (int)c.bZeroAllowed;
  }
  unsetenv("PELVAR_TEST_SOME_PORT");
}
