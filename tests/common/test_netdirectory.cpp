// The service directory, the server monitor and the network destination
// lists.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/u_gmsg.h"
#include "common/u_netmsg.h"
#include "common/u_networkdest.h"
#include "common/u_server_monitor.h"
#include "common/u_service_directory.h"
#include "common/u_utils.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

namespace {

// Builds a directory from plain texts. Each element is handed over as a heap copy, and the helper
// keeps no pointer to it.
ServiceDirectoryType* Dir(const std::vector<std::string>& texts) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& t : texts) EXPECT_TRUE(U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(t.c_str())));
  return d;
}

// Copies the items out in their order, so the result stays valid after the directory is freed.
std::vector<std::string> Texts(const ServiceDirectoryType* d) {
  std::vector<std::string> v;
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(d); ++i) v.push_back(U_SERVICE_DIRECTORY_u32GetItem(d, i));
  return v;
}

// inet_addr gives the address in network byte order, while the port is passed as a plain number.
GMSG_ADDRESS Addr(const char* ip, U32 port) {
  GMSG_ADDRESS a{};
  GMSG_vMakeSocketAddress(&a, inet_addr(ip), port);
  return a;
}

// Gives each test a base directory of its own. Removing it reports into ec, so a failed clean-up
// neither throws nor fails the test.
class NetDirectory : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = pelvar_test_base(); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string m_dir;
};

TEST_F(NetDirectory, DirectoryGrowsFiltersAndDiffers) {
  std::vector<std::string> many;
  // The port is i % 3, so s5 gets port 2 and each port value is shared by many items. Filtering by
  // port alone would therefore return more than one.
  for (int i = 0; i < 70; ++i) many.push_back("(service=s" + std::to_string(i) + "),(port=" + std::to_string(i % 3) + ")");
  ServiceDirectoryType* d = Dir(many);
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(d), 70u);
  // 96 is the first multiple of 32 that holds 70 items, so the room has grown beyond what is in
  // use.
  EXPECT_EQ(static_cast<RealServiceDirectoryType*>(d)->u32Allocated, 96u);
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetItem(d, 70), nullptr);
  EXPECT_TRUE(U_SERVICE_DIRECTORY_pcContainsItem(d, "(service=s5),(port=2)"));
  // An item is compared as a whole text. One of its attributes alone does not count as containing
  // it.
  EXPECT_FALSE(U_SERVICE_DIRECTORY_pcContainsItem(d, "(service=s5)"));
  EXPECT_FALSE(U_SERVICE_DIRECTORY_bRemoveElement(d, "(service=s5),(port=2)"));

  // An item must match every attribute listed, and a null pointer ends the list. A search that
  // finds nothing returns null, not an empty directory.
  ServiceDirectoryType* one = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, "(port=2)", "(service=s5)", nullptr);
  EXPECT_EQ(Texts(one), std::vector<std::string>{"(service=s5),(port=2)"});
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(d, "(port=7)"), nullptr);
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, "(port=2)", "(port=7)", nullptr), nullptr);
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, nullptr), nullptr);

  // Unlike a search without a match, a difference with nothing left is a real, empty directory
  // that has to be freed.
  ServiceDirectoryType* self = U_SERVICE_DIRECTORY_pcSetDifference(d, d);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(self), 0u);
  ServiceDirectoryType* rest = U_SERVICE_DIRECTORY_pcSetDifference(d, one);
  EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(rest), 69u);
  EXPECT_EQ(std::string(U_SERVICE_DIRECTORY_u32GetItem(rest, 0)), many[0]);
  EXPECT_EQ(U_SERVICE_DIRECTORY_pcSetDifference(nullptr, d), nullptr);
  // The results are directories of their own. Freeing them leaves d intact, which is installed as
  // the global one next.
  for (ServiceDirectoryType* p : {self, rest, one}) EXPECT_TRUE(U_SERVICE_DIRECTORY_vFree(p));
  EXPECT_FALSE(U_SERVICE_DIRECTORY_vFree(nullptr));

  // The global directory: absent, then installed, replaced and read.
  EXPECT_EQ(U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(), nullptr);
  // From here on the test does not free d: the global directory holds it until the next one
  // replaces it.
  EXPECT_TRUE(U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d));
  EXPECT_TRUE(U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(Dir({"x"})));
  ServiceDirectoryType* g = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  EXPECT_EQ(Texts(g), std::vector<std::string>{"x"});
  // A directory that was obtained is given back with release, not freed by the reader.
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(g);
}

// The monitor's clock during the test. Time moves just when the test moves it, so the limits can
// be checked to the millisecond.
U32 g_now = 1000;
U32 Now(void) { return g_now; }

TEST_F(NetDirectory, ServerMonitorTimesOutOnceUntilActiveAgain) {
  U_SERVER_MONITOR_vSetClock(Now);
  std::vector<SERVER_MOINITOR_HANDLE_TYPE> handles;
  // One more than there is room for: 19 handles, 0 to 18, are given out and the twentieth call
  // returns -1.
  for (int i = 0; i < 20; ++i) handles.push_back(U_SERVER_MONITOR_u32Allocate());
  EXPECT_EQ(handles[0], 0);
  EXPECT_EQ(handles[18], 18);
  EXPECT_EQ(handles[19], -1);

  const GMSG_ADDRESS server = Addr("127.0.0.9", 50000);
  const SERVER_MOINITOR_HANDLE_TYPE h = handles[3];
  U_SERVER_MONITOR_vSetMailbox(h, M_DUMMY);
  U_SERVER_MONITOR_vSetUserName(h, "sonar server");
  U_SERVER_MONITOR_vSetServerAddress(h, &server);
  U_SERVER_MONITOR_vSetTimeoutInterval(h, 500);
  U_SERVER_MONITOR_vSetActive(h, TRUE);
  U_SERVER_MONITOR_vSetActive(19, TRUE);  // never handed out: nothing
  U_SERVER_MONITOR_vSetActive(-1, TRUE);

  // Active at 1000, a message at 1400, checks at 1900 and 1901. That is 500 ms and 501 ms after
  // the message, and the time-out needs more than 500. Had the message not restarted the interval,
  // 900 ms would have passed by the first check.
  g_now += 400;
  U_SERVER_MONITOR_vReceivedMessage(h);
  g_now += 500;  // exactly the time-out: not yet
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
  g_now += 1;
  U_SERVER_MONITOR_vCheckForTimeouts();
  auto* msg = reinterpret_cast<MSG_GMSG_DISCONNECT*>(L_MBOX_Receive(M_DUMMY));
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Header.Cmd, CMD_ID_SERVER_MONITOR_TIMEOUT);
  EXPECT_EQ(msg->Mailbox, M_DUMMY);
  EXPECT_TRUE(GMSG_bAddressEqual(&msg->Address, &server));
  H_MEMORY_vDumpMail(msg);
  g_now += 5000;
  U_SERVER_MONITOR_vCheckForTimeouts();
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr) << "inactive after its time-out";

  // Set active again it watches again, also across the clock's wrap.
  g_now = 0xFFFFFF00u;
  U_SERVER_MONITOR_vSetActive(h, TRUE);
  // From 0xFFFFFF00 to 0x100 the unsigned difference is 0x200, or 512, which is above 500.
  // Comparing the two times directly would take the later one for the earlier.
  g_now = 0x100;  // 512 ms later
  U_SERVER_MONITOR_vCheckForTimeouts();
  msg = reinterpret_cast<MSG_GMSG_DISCONNECT*>(L_MBOX_Receive(M_DUMMY));
  ASSERT_NE(msg, nullptr);
  H_MEMORY_vDumpMail(msg);
  // Takes the test's clock out again, so that it does not stay in use for tests that follow.
  U_SERVER_MONITOR_vSetClock(nullptr);
}

// Returns the numbers of the used slots in walking order, found by the distance of each returned
// address from the start of the table. The index must end at 20, the size of the table, however
// few slots are used.
std::vector<int> Used(void* t) {
  std::vector<int> slots;
  U32 index = 0, user = 0;
  NetworkDestinationsType* table = static_cast<NetworkDestinationsType*>(t);
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(t, &index, &user)) slots.push_back(int(a - table->slot));
  EXPECT_EQ(index, 20u);
  return slots;
}

TEST_F(NetDirectory, DestinationsAddRemoveAndWalk) {
  void* t = U_NETWORKDEST_pvNew();
  ASSERT_NE(t, nullptr);
  const GMSG_ADDRESS a = Addr("10.0.0.1", 50752), b = Addr("10.0.0.2", 50752);
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, 0));
  // Registering the same address with the same user data again succeeds but takes no second slot.
  // With other user data, as below, the same address gets a slot of its own.
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, 0));
  EXPECT_EQ(Used(t), std::vector<int>{0});
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, 5));
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &b, TRUE, 7));
  EXPECT_EQ(Used(t), (std::vector<int>{0, 1, 2}));
  U32 user = 99;
  U_NETWORKDEST_vFindUserData(t, inet_addr("10.0.0.2"), &user);
  EXPECT_EQ(user, 7u);
  // An address that is not in the table leaves the caller's variable as it was, so the 7 from the
  // search before is still there.
  U_NETWORKDEST_vFindUserData(t, inet_addr("10.0.0.3"), &user);
  EXPECT_EQ(user, 7u);
  EXPECT_TRUE(U_NETWORKDEST_bHasAddress(t, inet_addr("10.0.0.1")));
  EXPECT_FALSE(U_NETWORKDEST_bHasAddress(t, inet_addr("10.0.0.3")));

  // 0xFFFFFFFF frees only the first slot of the address.
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, FALSE, 0xFFFFFFFF));
  EXPECT_EQ(Used(t), (std::vector<int>{1, 2}));
  // Removing needs both address and user data to match. The slot left for this address holds 5, so
  // 6 finds nothing and the table stays unchanged.
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, FALSE, 6));
  EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, FALSE, 5));
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, FALSE, 0xFFFFFFFF));

  // Used slots 3 and 7 are walked in order; a full table refuses.
  U_NETWORKDEST_pvFree(t);
  t = U_NETWORKDEST_pvNew();
  auto* table = static_cast<NetworkDestinationsType*>(t);
  // Written straight into the table to leave gaps, which the walk has to skip. After each hit the
  // index stands one past the slot found, ready for the next call.
  table->slot[3] = a;
  table->slot[7] = b;
  U32 index = 0;
  EXPECT_EQ(U_NETWORKDEST_gapNext(t, &index, &user), &table->slot[3]);
  EXPECT_EQ(index, 4u);
  EXPECT_EQ(U_NETWORKDEST_gapNext(t, &index, &user), &table->slot[7]);
  EXPECT_EQ(index, 8u);
  EXPECT_EQ(U_NETWORKDEST_gapNext(t, &index, &user), nullptr);
  // Two of the 20 slots are taken, so 18 more fit. Each gets different user data, because a
  // repeated pair would not use up a slot.
  for (U32 i = 1; i <= 18; ++i) EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, i));
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, 100));
  EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(nullptr, &a, TRUE, 0));
  U_NETWORKDEST_pvFree(t);
  U_NETWORKDEST_pvFree(nullptr);

  EXPECT_TRUE(U_NETMSG_bConnectionLost(&a, nullptr));
}

}  // namespace
