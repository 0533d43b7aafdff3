// The sonar history of the whole program: with the fake coprocessor's lake
// the processed pings scroll into the history images (seen through the
// history dump, as no sonar view is drawn yet).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

// The newest dump line of window 0: its column index and the columns that
// hold an echo; false before the first.
bool LastDump(const std::string& out, unsigned* column, unsigned* echoes) {
  const std::string key = "history dump: window 0 beam ";
  const size_t at = out.rfind(key);
  if (at == std::string::npos) return false;
  unsigned beam = 0, store = 0;
  return std::sscanf(out.c_str() + at + key.size(), "%u column %u, %u columns with echoes, store %u", &beam, column,
                     echoes, &store) == 4;
}

}  // namespace

TEST(History, LakePingsFillTheHistoryImages) {
  const std::string base = pelvar_test_base();
  setenv("PELVAR_HISTORY_DUMP", "1", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  EXPECT_TRUE(Logged(app, "t_n_ping: pinging transducer 10\r", 30000)) << app.Output();
  unsigned column = 0, echoes = 0;
  // Up to 20 columns a second at chart speed 5 (fewer on a loaded machine);
  // the bottom shows once the unit has found it and ranged to it: wait for
  // 25 columns with echoes.
  EXPECT_TRUE(WaitFor([&] { return LastDump(app.Output(), &column, &echoes) && echoes >= 25; }, 120000))
      << app.Output();
  EXPECT_GT(column, 0u);
  EXPECT_TRUE(std::filesystem::exists(base + "/history0.png"));
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
