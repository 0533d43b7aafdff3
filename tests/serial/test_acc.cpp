// The accessory task: its list of accessories (sorted by name in the
// current language, the accessory-bus units added), each row's connection
// and version (a name is cut at 30 characters only before a version), the
// supply switch, and the catalogue's diagnostic start.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/ui_text.h"
#include "kernel/l_cmdid.h"
#include "motorlink/t_glidra.h"
#include "network/t_eth_updater.h"
#include "pelvar_task_test.h"
#include "serial/t_acc.h"

namespace {

// Name tables of test accessory-bus units: one text in language 0 (English)
// and another in language 5 (German).
#define ACC_NAMES(en, de) {en, en, en, en, en, de, en, en, en, en, en, en, en, en, en, en, en, en, en, en, en, en}
const char* const kDepthSounder[NUM_LANGUAGES] = ACC_NAMES("Aa Depth Sounder", "Zz Echolot gleicher Name 123456789");
const char* const kThermometer[NUM_LANGUAGES] = ACC_NAMES("Ab Thermometer", "Zz Echolot gleicher Name 123456789 Teil 2");
const char* const kLongA[NUM_LANGUAGES] = ACC_NAMES("Long accessory name of thirty c.A", "x");
const char* const kLongB[NUM_LANGUAGES] = ACC_NAMES("long accessory name of thirty c.B", "y");

const char* const kGateway[NUM_LANGUAGES] = UI_TEXT(NMEA_GATEWAY);

void Item(const char (&id)[5], U32 v, LANG_TEXT names = nullptr) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, names, DB_TIMEOUT_NEVER);
}

std::vector<std::string> Rows() {
  ACC_ROW rows[64];
  const U32 n = T_ACC_u32Rows(rows, 64);
  std::vector<std::string> v;
  for (U32 i = 0; i < n; i++) v.push_back(std::string(rows[i].acName) + (rows[i].bConnected ? " +" : " -"));
  return v;
}

class Acc : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_ACC_vTestReset();
  }
  void TearDown() override {
    T_ACC_vTestReset();
    PelvarDatabaseTest::TearDown();
  }
};

TEST_F(Acc, TheBuiltInKindsSortedByName) {
  T_ACC_vInit();
  const std::vector<std::string> want = {"GPS -",    "Glidra -",      "NMEA2K Gateway -", "Orbiscan -", "Radar -",
                                         "Remote -", "Remote Dongle -", "Speed -",          "Temperature -"};
  EXPECT_EQ(Rows(), want);
  // The supply is on from the start to the shutdown.
  std::string state;
  std::ifstream(m_dir + "/board/dev/accpower") >> state;
  EXPECT_EQ(state, "on");
  GENERIC_MESSAGE m{};
  m.Cmd = CMD_ID_SHUTDOWN;
  T_ACC_vHandleMessage(&m);
  std::ifstream(m_dir + "/board/dev/accpower") >> state;
  EXPECT_EQ(state, "off");
}

TEST_F(Acc, BusUnitsAndALanguageChange) {
  T_ACC_vInitSupportedAccessories();
  Item("XX01", 1, kDepthSounder);
  Item("XX02", 1, kThermometer);
  Item("XX03", 1, kLongA);
  Item("XX04", 1, kLongB);  // equal to XX03 in its first 30 characters (first letter in upper case)
  Item("XX07", 1);          // no name table: not listed
  T_ACC_vFindAllSupportedAccessories();
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], "Aa Depth Sounder -");
  EXPECT_EQ(rows[1], "Ab Thermometer -");
  // A name without a version is shown whole.
  EXPECT_EQ(rows[4], "Long accessory name of thirty c.A -");
  // In the point-of-sale state every bus unit is connected.
  Item("CCST", STATE_POINT_OF_SALE);
  EXPECT_EQ(Rows()[0], "Aa Depth Sounder +");
  Item("CCST", 3);

  // German: the two units' names are equal over 30 characters and keep
  // their order; they go last.
  Item("SLNG", 5);
  MESSAGE_NEW_DATA d{};
  d.Header.Cmd = CMD_ID_NEW_DATA;
  d.FourCharId = FCID("SLNG");
  d.dbValue.u32Val = 5;
  T_ACC_vHandleMessage(&d.Header);
  rows = Rows();
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[10].substr(0, 30), std::string(kDepthSounder[5]).substr(0, 30));
  EXPECT_EQ(rows[11].substr(0, 30), std::string(kThermometer[5]).substr(0, 30));
  EXPECT_EQ(rows[11], std::string(kThermometer[5]) + " -") << "a name without a version is not cut";
  Item("SLNG", 0);
}

TEST_F(Acc, ConnectionsAndTheGpsRow) {
  T_ACC_vInitSupportedAccessories();
  Item("IBTD", 1);
  Item("IRDR", 0);
  Item("IPFI", 1);
  auto row = [](const std::string& name) {
    for (const std::string& r : Rows())
      if (r.rfind(name, 0) == 0) return r;
    return std::string("missing ") + name;
  };
  EXPECT_EQ(row("Remote Dongle"), "Remote Dongle +");
  EXPECT_EQ(row("Radar"), "Radar -");
  EXPECT_EQ(row("GPS"), "GPS +");
  // "GPSC" 5: the GPS row becomes the GPS and heading sensor, and stays it
  // while "GPSC" is not 0.
  Item("GPSC", 5);
  EXPECT_EQ(row("GPS"), "GPS + Heading Sensor +");
  Item("GPSC", 3);
  EXPECT_EQ(row("GPS"), "GPS + Heading Sensor +");
  Item("GPSC", 0);
  EXPECT_EQ(row("GPS"), "GPS +");
  // A version of 0 shows nothing (the trolling motor has none yet); 1234
  // shows as " v.1.234".
  EXPECT_EQ(row("Glidra"), "Glidra -");
  char text[16];
  T_ACC_vFormatVersion(1234, text, sizeof text);
  EXPECT_STREQ(text, " v.1.234");
  T_ACC_vFormatVersion(0, text, sizeof text);
  EXPECT_STREQ(text, "");
}

// The rows that show a version: the gateway's and the Orbiscan's as the
// network updater heard them announced, the motor's as its link has it;
// the name before a version is the current language's.
TEST_F(Acc, VersionsOfNetworkedAccessoriesAndTheMotor) {
  T_ETH_UPDATER_vResetForTest();
  T_GLIDRA_vSetSoftwareVersions(0, 0);
  T_ACC_vInitSupportedAccessories();
  T_ETH_UPDATER_bLookForClientsCallback("service:ethacc.dravelkin:1234:x", 0x0100007F, nullptr);
  T_ETH_UPDATER_bLookForClientsCallback("service:mssacc.dravelkin:0207:x", 0x0200007F, nullptr);
  T_GLIDRA_vSetSoftwareVersions(2050, 31);
  Item("SNID", 1);
  const auto has = [](const std::string& row) {
    const std::vector<std::string> rows = Rows();
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  };
  EXPECT_TRUE(has("NMEA2K Gateway v.1.234 +"));
  EXPECT_TRUE(has("Orbiscan v.0.207 -"));
  EXPECT_TRUE(has("Glidra v.2.050 -"));
  // Rows without a version show none, whatever the updater knows.
  EXPECT_TRUE(has("Speed -"));
  // Finnish: the gateway's row found by its Finnish name.
  Item("SLNG", 3);
  const std::string gateway = std::string(kGateway[3]) + " v.1.234 +";
  EXPECT_NE(std::string(kGateway[3]), kGateway[0]);
  EXPECT_TRUE(has(gateway)) << gateway;
  Item("SLNG", 0);
  // Versions that go back to 0 show nothing.
  T_GLIDRA_vSetSoftwareVersions(0, 0);
  T_ETH_UPDATER_vResetForTest();
  EXPECT_TRUE(has("Glidra -"));
  EXPECT_TRUE(has("NMEA2K Gateway +"));
}

TEST_F(Acc, TheDiagnosticStateShowsTheCatalogueAndRestoresItsSetting) {
  T_ACC_vInit();
  Item("SVAC", 0);
  Item("CCST", STATE_DIAGNOSTIC);
  GENERIC_MESSAGE m{};
  m.Cmd = CMD_ID_RUN_SYSTEM;
  T_ACC_vHandleMessage(&m);
  U32 v = 9;
  H_DATABASE_bFetchU32(FCID("SVAC"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 1u);
  m.Cmd = CMD_ID_SHUTDOWN;
  T_ACC_vHandleMessage(&m);
  H_DATABASE_bFetchU32(FCID("SVAC"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0u);
}

}  // namespace
