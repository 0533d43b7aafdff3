// Two units of the program in two network namespaces on a bridge the test
// makes (root only), both fresh from a reset to factory settings, each with
// its transducer (the stand-in, whose pings read the temperature inputs)
// and a water temperature sensor on the transducer's input: b lists a's
// temperature source beside its own, and its first temperature tab takes
// b's own sensor, never a's; the choice ("SNT1", "ST1D") is in b's settings
// after b is stopped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "common/datadict.h"
#include "common/unit_process.h"
#include "system/h_nvram.h"

#include <sys/wait.h>
#include <unistd.h>

// A namespace of its own: the names below meet other tests' in a unity batch.
namespace source_temperature_units {

// A base directory whose settings give the unit its id ("SMAC"), a serial
// number, a network seen once and the first-start mark of a reset to
// factory settings ("SSFB" 31).
std::string TempUnitBase(U32 u32Mac) {
  char tmpl[] = "/tmp/pelvar-tempunit-XXXXXX";
  const std::string base = mkdtemp(tmpl);
  std::filesystem::create_directories(base + "/board/dev");
  EXPECT_TRUE(WriteUnitSettings(base, {{"SMAC", u32Mac}, {"SSFB", 31}, {"SENU", 2000 + (u32Mac & 0xFF)}, {"SFEF", 1}}))
      << base;
  // The transducer's temperature input reads 26.0 C (a plausible reading:
  // the sensor is found), the auxiliary one no sensor.
  for (const auto& [input, reading] : {std::pair<const char*, const char*>{"/board/dev/ainput2", "2000\n"},
                                       std::pair<const char*, const char*>{"/board/dev/ainput1", "4048\n"}}) {
    FILE* f = fopen((base + input).c_str(), "w");
    if (f != nullptr) {
      fputs(reading, f);
      fclose(f);
    }
  }
  return base;
}

TEST(SourceTemperatureUnits, TheFirstTemperatureTabTakesTheUnitsOwnSensorNotAPeers) {
  BridgedUnits lan(2, "st", "10.1.9", 3);
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string baseA = TempUnitBase(0x0A0005), baseB = TempUnitBase(0x0B0006);
  // Temperature sources are listed in each of the four temperature lists
  // (4 to 7); the first tab is list 4.
  const std::string peerListed = "T_ETHERNET_vAddNetSource: list 4: ", idOfA = " 0A0005 kind ";
  const std::string ownChosen = "T_ETHERNET_bSelectNetSource: tab 4 source 0B0006";
  const std::string peerChosen = "T_ETHERNET_bSelectNetSource: tab 4 source 0A0005";
  std::string stopped;
  {
    Unit a("PELVAR_CWD=" + baseA + " PELVAR_BOARD=" + baseA + "/board PELVAR_NETIF=" + lan.interfaces[0], lan.names[0]);
    Unit b("PELVAR_CWD=" + baseB + " PELVAR_BOARD=" + baseB + "/board PELVAR_NETIF=" + lan.interfaces[1], lan.names[1]);
    ASSERT_TRUE(b.WaitFor(ownChosen, 90000)) << b.Log();
    // a's temperature source reaches b's first temperature list: b had a
    // choice between the two.
    ASSERT_TRUE(b.WaitFor(idOfA, 90000)) << b.Log() << "\n---- a:\n" << a.Log();
    std::string log = b.Log();
    const size_t at = log.find(idOfA);
    ASSERT_NE(log.rfind(peerListed, at), std::string::npos) << log;
    // A few seconds more, past the settling of newly seen sources: the peer's
    // sensor is not taken over b's own.
    EXPECT_FALSE(b.WaitFor(peerChosen, 6000)) << b.Log();
    // a likewise keeps its own.
    EXPECT_TRUE(a.WaitFor("T_ETHERNET_bSelectNetSource: tab 4 source 0A0005", 30000)) << a.Log();
    EXPECT_EQ(a.Log().find("T_ETHERNET_bSelectNetSource: tab 4 source 0B0006"), std::string::npos) << a.Log();
    EXPECT_TRUE(b.Stop(20000)) << "b saves its settings and ends";
    stopped = b.Log();
    EXPECT_EQ(stopped.find("FATAL"), std::string::npos);
  }
  const std::string tail = stopped.substr(stopped.size() - std::min<size_t>(stopped.size(), 3000));
  EXPECT_EQ(ReadUnitSetting(baseB, FCID("SNT1"), 0xDEADBEEF), 0x0B0006u) << tail;
  const U32 info = ReadUnitSetting(baseB, FCID("ST1D"), 0xFFFFFFFF);
  ASSERT_NE(info, 0xFFFFFFFFu) << tail;
  // The transducer's sensor (column value 0), not the auxiliary input (1).
  EXPECT_EQ((info >> 16) & 0xFF, 0u) << std::hex << info;
  std::error_code ec;
  std::filesystem::remove_all(baseA, ec);
  std::filesystem::remove_all(baseB, ec);
}

}  // namespace source_temperature_units
