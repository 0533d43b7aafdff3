// The accessory updater through the whole program: a unit, a gateway that
// announces version 1.200 and a stranger, each in a network namespace of
// its own on one bridge (root only). A card with the gateway's file of
// version 1.300 goes in: the unit updates the gateway at once (the six
// requests, the file in packets, RSTA) and shows "Update Successful!"; the
// stranger that connects to the update port first is turned away unread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

std::string Script() {
  return (std::filesystem::path(__FILE__).parent_path() / "eth_accessory.py").string();
}

// The gateway's update file of version 1.300 (kind 110) in a card folder,
// among other files.
std::vector<U8> EuWriteGatewayFile(const std::string& folder) {
  std::vector<U8> file(6000);
  std::mt19937 rng(3);
  for (U8& c : file) c = (U8)(rng() % 64 + 32);
  const U8 head[] = {'X', 'Y', 'Z', 'Z', 'Y', 110, 0, 0, 0, '@', 'V', '@', 'e', '@', 'r', '@', 0, 0x14, 0x05, 0, 0};
  std::copy(std::begin(head), std::end(head), file.begin() + 64);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/NMEA2K.BIN", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                                 (std::streamsize)file.size());
  std::ofstream(folder + "/README.TXT") << "not an update";
  return file;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace

TEST(EthUpdateApp, AnOlderGatewayIsUpdatedFromTheCardAndAStrangerIsTurnedAway) {
  BridgedUnits lan(3, "eu", "10.1.7");
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string unit = lan.Address(1), gateway = lan.Address(2), other = lan.Address(3);
  const std::string base = pelvar_test_base();
  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  AppProcess app(base, "fake_transducer nodisclaimer", lan.names[0]);
  unsetenv("PELVAR_NETIF");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();

  // The peers, in the background; each ends by itself within its time.
  const std::string out = base + "/gateway.txt", strangerOut = base + "/stranger.txt";
  ASSERT_TRUE(Shell("ip netns exec " + lan.names[2] + " python3 " + Script() + " stranger " + unit + " " + other + " " +
                    strangerOut + " 150 >/dev/null 2>&1 &"));
  ASSERT_TRUE(Shell("ip netns exec " + lan.names[1] + " python3 " + Script() + " accessory " + unit + " " + gateway +
                    " 1200 " + out + " " + strangerOut + " 170 >/dev/null 2>&1 &"));

  // The card: the gateway's file of version 1.300 among others.
  const std::string folder = base + "/update_card";
  const std::vector<U8> file = EuWriteGatewayFile(folder);
  ASSERT_TRUE(cardslot::Remove(app.board, 0, nullptr));
  ASSERT_TRUE(Logged(app, "card 0: removed", 60000)) << app.Output();
  cardslot::Card card;
  card.folder = folder;
  ASSERT_TRUE(cardslot::Insert(app.board, 0, card, nullptr));
  ASSERT_TRUE(Logged(app, "NMEA2K.BIN of kind 110, version 1300, 6000 bytes", 60000)) << app.Output();

  ASSERT_TRUE(Logged(app, "T_ETH_UPDATER_vCheckClientFileReady: NMEA2K Gateway 1.200 -> 1.300", 90000))
      << app.Output();
  EXPECT_TRUE(Logged(app, other + " refused, the update is for " + gateway, 60000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Update Successful!"); }, 90000)) << app.Output();
  KeepPng(app, "eth_update_successful.png");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }, 30000));
  const std::vector<std::string> seen = Lines(pelvar_test_read(out));
  ASSERT_GE(seen.size(), 9u) << pelvar_test_read(out);
  const std::vector<std::string> steps = {"WSWU 1300", "RPKS 0", "WSWS 6000", "WSWS 6000"};
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4), steps);
  EXPECT_EQ(seen[4].rfind("WTIM ", 0), 0u);
  EXPECT_EQ(seen[5], "WSWD 0");
  EXPECT_EQ(seen[6], "data 4096");
  EXPECT_EQ(seen[7], "data 1904");
  EXPECT_EQ(seen.back(), "RSTA 0");
  const std::string got = pelvar_test_read(out + ".bin");
  EXPECT_TRUE(got == std::string(file.begin(), file.end())) << "the gateway's copy differs";
  EXPECT_EQ(pelvar_test_read(strangerOut), "refused\n");
  // The status box goes after its 10 s, and the gateway is not updated again.
  EXPECT_TRUE(WaitFor([&] { return !AppOnScreen(app, "Update Successful!"); }, 60000)) << app.Output();
}

// A card already in its slot at power-on is looked at as one put in: the
// gateway announces 1.400, newer than the card's 1.300, and the unit asks
// whether to replace it, at its first start (whose restore of the factory
// settings comes after the card was searched; the question once the quick
// setup is left) and at the next start (the card mounted before the
// updater listened for cards).
TEST(EthUpdateApp, ACardInTheSlotAtPowerOnIsOfferedAtTheFirstStartAndTheNext) {
  BridgedUnits lan(2, "ec", "10.1.8");
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string unit = lan.Address(1), gateway = lan.Address(2);
  const std::string base = pelvar_test_base();
  EuWriteGatewayFile(base + "/cards/mmc0");
  // The gateway answers the searches and never fetches (what it waits for
  // never comes), some six minutes at most.
  ASSERT_TRUE(Shell("ip netns exec " + lan.names[1] + " python3 " + Script() + " accessory " + unit + " " + gateway +
                    " 1400 " + base + "/gateway.txt " + base + "/never 360 >/dev/null 2>&1 &"));
  for (int start = 0; start < 2; start++) {
    SCOPED_TRACE(start == 0 ? "the first start" : "the next start");
    // Each start's log of its own (the looks for a line read the whole log).
    std::error_code ec;
    if (start > 0) std::filesystem::rename(base + "/out.log", base + "/out_first_start.log", ec);
    setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
    AppProcess app(base, "fake_transducer nodisclaimer", lan.names[0]);
    unsetenv("PELVAR_NETIF");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NMEA2K.BIN of kind 110, version 1300, 6000 bytes", 60000)) << app.Output();
    // The question waits for the first start's quick setup to be left (it
    // would stand under the setup, which has the keys).
    if (start == 0) {
      ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    }
    const bool bAsked = Logged(app, "NMEA2K Gateway 1.400 is newer than the card's 1.300: asking", 90000);
    if (!bAsked) KeepPng(app, "eth_update_not_asked.png");
    ASSERT_TRUE(bAsked) << app.Output();
    EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Are you sure you want to replace"); }, 30000)) << app.Output();
    KeepPng(app, start == 0 ? "eth_update_question_first_start.png" : "eth_update_question_next_start.png");
    ASSERT_TRUE(app.Tap(APP_KEY_LEFT));  // No
    EXPECT_TRUE(WaitFor([&] { return !AppOnScreen(app, "Are you sure you want to replace"); }, 30000));
    EXPECT_EQ(AppPowerOff(app), 10) << app.Output();
  }
}
