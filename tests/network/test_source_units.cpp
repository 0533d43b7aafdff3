// Two units of the program in two network namespaces on a bridge the test
// makes (root only): b, fresh from a reset to factory settings (its first-
// start mark "SSFB" 31 in its settings) and without a transducer of its own, lists a's 2D sonar from the service directory and
// takes it about two seconds later; the choice is in b's settings after b is
// stopped, and b started again restores it (listed greyed until a is
// announced again).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/datadict.h"
#include "common/unit_process.h"
#include "system/h_nvram.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A base directory whose settings give the unit its id ("SMAC"), a serial
// number, and the first-start mark a reset to factory settings leaves
// ("SSFB" 31).
std::string SourceBase(U32 u32Mac) {
  char tmpl[] = "/tmp/pelvar-srcunit-XXXXXX";
  const std::string base = mkdtemp(tmpl);
  std::filesystem::create_directories(base + "/board");
  // A serial number and a network seen once: a normal unit even without a
  // transducer (not burn-in, not a shop demonstration).
  EXPECT_TRUE(WriteUnitSettings(base, {{"SMAC", u32Mac}, {"SSFB", 31}, {"SENU", 1000 + (u32Mac & 0xFF)}, {"SFEF", 1}}))
      << base;
  return base;
}

// The log clock (seconds) of the first line holding the text; -1 when none.
double LogClockOf(const std::string& log, const std::string& text) {
  const size_t at = log.find(text);
  if (at == std::string::npos) return -1;
  const size_t begin = log.rfind('\n', at);
  const std::string line = log.substr(begin == std::string::npos ? 0 : begin + 1, at - begin);
  // "<since previous> <clock> <task> ...": the second number.
  double since = 0, clock = -1;
  if (std::sscanf(line.c_str(), "%lf %lf", &since, &clock) != 2) return -1;
  return clock;
}

TEST(SourceUnits, AFreshUnitTakesTheFirst2DSourceAndRestoresItAfterARestart) {
  BridgedUnits lan(2, "sc", "10.1.7", 3);
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string baseA = SourceBase(0x0A0003), baseB = SourceBase(0x0B0004);
  const std::string listed = "T_ETHERNET_vAddNetSource: list 0: ", idOfA = " 0A0003 kind 0";
  const std::string chosen = "T_ETHERNET_bSelectNetSource: tab 0 source 0A0003";
  std::string stopped;
  {
    Unit a("PELVAR_CWD=" + baseA + " PELVAR_BOARD=" + baseA + "/board PELVAR_NETIF=" + lan.interfaces[0], lan.names[0]);
    {
      Unit b("PELVAR_CWD=" + baseB + " PELVAR_BOARD=" + baseB + "/board PELVAR_NETIF=" + lan.interfaces[1], lan.names[1], "fake_transducer");
      ASSERT_TRUE(b.WaitFor(idOfA, 90000)) << b.Log() << "\n---- a:\n" << a.Log();
      ASSERT_TRUE(b.WaitFor(chosen, 30000)) << b.Log();
      const std::string log = b.Log();
      const size_t at = log.find(idOfA);
      ASSERT_NE(log.rfind(listed, at), std::string::npos) << log;
      EXPECT_NE(log.compare(at + idOfA.size(), 9, " (greyed)"), 0) << "listed available";
      const double t0 = LogClockOf(log, idOfA), t1 = LogClockOf(log, chosen);
      ASSERT_GE(t0, 0) << log;
      // Chosen once the 2 s of settling have passed (served by a 1 s timer).
      EXPECT_GE(t1 - t0, 1.9) << log;
      EXPECT_LE(t1 - t0, 10.0) << log;
      // a's own 2D source is taken at once on a.
      const std::string aLog = a.Log();
      const double own = LogClockOf(aLog, "T_ETHERNET_vAddNetSource: list 0: "),
                   ownChosen = LogClockOf(aLog, "T_ETHERNET_bSelectNetSource: tab 0 source 0A0003");
      ASSERT_GE(own, 0) << aLog;
      EXPECT_GE(ownChosen, own) << aLog;
      EXPECT_LT(ownChosen - own, 0.5) << aLog;
      EXPECT_TRUE(b.Stop(20000)) << "b saves its settings and ends";
      stopped = b.Log();
    }
    EXPECT_EQ(ReadUnitSetting(baseB, FCID("SN2D"), 0xDEADBEEF), 0x0A0003u) << stopped.substr(stopped.size() - std::min<size_t>(stopped.size(), 3000));
    const U32 info = ReadUnitSetting(baseB, FCID("S0NS"), 0xFFFFFFFF);
    EXPECT_NE(info, 0xFFFFFFFFu);
    EXPECT_EQ(info & 0xFF, 0u) << "a 2D source";
    EXPECT_EQ(ReadUnitSetting(baseB, FCID("SSFB"), 0xDEADBEEF) & 1u, 0u) << "the first-start 2D choice is used up";

    // b again: the saved choice restored, greyed until a is announced again.
    Unit b("PELVAR_CWD=" + baseB + " PELVAR_BOARD=" + baseB + "/board PELVAR_NETIF=" + lan.interfaces[1], lan.names[1], "fake_transducer");
    ASSERT_TRUE(b.WaitFor(chosen + " (greyed)", 60000)) << b.Log();
    EXPECT_TRUE(b.WaitFor("T_ETHERNET_vAddNetSource: list 0: 0A0003 available again", 90000)) << b.Log();
    const std::string log = b.Log();
    EXPECT_EQ(log.find(chosen, log.find(chosen + " (greyed)") + 1), std::string::npos)
        << "chosen once, by the restore";
    EXPECT_EQ(log.find("FATAL"), std::string::npos);
  }
  std::error_code ec;
  std::filesystem::remove_all(baseA, ec);
  std::filesystem::remove_all(baseB, ec);
}

}  // namespace
