// The accessory updater: update files (markers, version, CRC judged by
// python's binascii.crc_hqx, the search of a card's root), the accessory
// announcements, the decisions of a row (update at once, ask, nothing),
// the network exchange against an accessory on the loopback address
// (restarts, refused packets, strangers, silence) and the motor's exchange
// (three pieces outstanding, the end answered).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/service.h"
#include "common/u_crc16.h"
#include "common/slp.h"
#include "kernel/l_cmdid.h"
#include "motorlink/t_glidra.h"
#include "network/t_eth_updater.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

using ByteVec = std::vector<U8>;

void PutLe32(ByteVec* b, size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = (U8)(v >> (8 * i));
}

// A file body of n bytes of noise with the kind's marker at km and the
// version marker at vm (npos: none).
ByteVec UpdateFile(size_t n, U32 code, size_t km, U32 version, size_t vm, U32 seed = 7) {
  ByteVec b(n);
  std::mt19937 rng(seed);
  for (U8& c : b) c = (U8)(rng() % 200 + 32);
  if (km != std::string::npos) {
    memcpy(&b[km], "XYZZY", 5);
    PutLe32(&b, km + 5, code);
  }
  if (vm != std::string::npos) {
    memcpy(&b[vm], "@V@e@r@\0", 8);
    PutLe32(&b, vm + 8, version);
  }
  return b;
}

void Write(const std::string& path, const ByteVec& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

U32 Loopback() { return htonl(INADDR_LOOPBACK); }

class EthUpdater : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    m_card = m_dir + "/board/mnt/mmc0";
    std::filesystem::create_directories(m_card);
  }
  // The card in slot 0 comes (or goes), as the card task tells it ("CSD0"),
  // and the updater looks at the cards.
  void Card(BOOLEAN bPresent) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), bPresent, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_ETH_UPDATER_vLookAtCards();
  }
  std::string m_card;
};

TEST(EthUpdateFile, MarkersAreFoundWhereverTheyLieWithinTheFirst512Bytes) {
  const size_t none = std::string::npos;
  struct Case {
    size_t km;
    U32 code;
    size_t vm;
    bool isGateway;
    U32 version;
  } cases[] = {
      {0, 110, 20, true, 1300},        // both at the start
      {503, 110, 0, true, 1300},       // the last place where the kind's nine bytes fit
      {0, 110, 500, true, 1300},       // the last place where the version's twelve bytes fit
      {504, 110, none, false, 9999},   // one byte too far: no kind
      {20, 110, 501, true, 9999},      // one byte too far: no version
      {600, 110, none, false, 9999},   // beyond the window
      {100, 337, none, false, 9999},   // another kind's code, no version marker
      {0, 110, 0, false, 1300},        // the version marker over the kind's: the kind is gone
  };
  for (const Case& c : cases) {
    const ByteVec b = UpdateFile(1024, c.code, c.km, 1300, c.vm);
    SCOPED_TRACE("kind at " + std::to_string(c.km) + ", version at " + std::to_string(c.vm));
    EXPECT_EQ(T_ETH_UPDATER_bVerifyUpdateModel(b.data(), b.size(), 110) != FALSE, c.isGateway);
    EXPECT_EQ(T_ETH_UPDATER_u32FindUpdateVersion(b.data(), b.size()), c.version);
  }
  // A file may name a kind twice: the second one counts too.
  ByteVec two = UpdateFile(512, 337, 10, 0, none);
  memcpy(&two[200], "XYZZY", 5);
  PutLe32(&two, 205, 110);
  EXPECT_TRUE(T_ETH_UPDATER_bVerifyUpdateModel(two.data(), two.size(), 110));
  // The first version marker counts; a head shorter than a marker holds none.
  ByteVec first = UpdateFile(512, 110, 0, 1200, 40);
  memcpy(&first[300], "@V@e@r@\0", 8);
  PutLe32(&first, 308, 1500);
  EXPECT_EQ(T_ETH_UPDATER_u32FindUpdateVersion(first.data(), first.size()), 1200u);
  EXPECT_EQ(T_ETH_UPDATER_u32FindUpdateVersion(first.data(), 11), 9999u);
  EXPECT_FALSE(T_ETH_UPDATER_bVerifyUpdateModel(nullptr, 512, 110));
}

// The check value is the unit's CRC register after every byte of the file
// (the register the gateway broadcast and the serial transfers keep too):
// two zero bytes more make it CRC-16/XMODEM, which python's crc_hqx is.
TEST_F(EthUpdater, CrcIsTheRegisterWhoseTwoZeroBytesMorePythonsCrcHqxGives) {
  const size_t sizes[] = {0, 1, 511, 4096, 100003};
  std::string paths;
  for (size_t n : sizes) {
    ByteVec b(n);
    std::mt19937 rng((U32)n);
    for (U8& c : b) c = (U8)rng();
    const std::string path = m_dir + "/crc" + std::to_string(n) + ".bin";
    Write(path, b);
    paths += " " + path;
  }
  // One python for all the files (its start is slow on a loaded machine).
  std::string out;
  ASSERT_EQ(pelvar_test_run("python3 -c 'import binascii,sys\nfor p in sys.argv[1:]: print(binascii.crc_hqx(open(p,\"rb\").read(), 0))'" + paths,
                            &out),
            0)
      << out;
  std::istringstream judged(out);
  for (size_t n : sizes) {
    unsigned expected = 0;
    ASSERT_TRUE(judged >> expected) << out;
    const std::string path = m_dir + "/crc" + std::to_string(n) + ".bin";
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    U16 crc = 0;
    ASSERT_TRUE(T_ETH_UPDATER_bCalcCrc(f, &crc));
    EXPECT_EQ(U_CRC16_u16CrcByte(0, U_CRC16_u16CrcByte(0, crc)), (U16)expected) << n << " bytes";
    EXPECT_EQ(ftell(f), 0) << "left at its start";
    fclose(f);
    const std::string bytes = pelvar_test_read(path);
    EXPECT_EQ(T_ETH_UPDATER_u16CalcCrc(reinterpret_cast<const U8*>(bytes.data()), bytes.size()), crc);
  }
}

TEST_F(EthUpdater, OnlyPlainBinFilesOfTheCardsRootOfTheRowsKindAreTaken) {
  const size_t none = std::string::npos;
  Write(m_card + "/gateway.txt", UpdateFile(1000, 110, 0, 1100, 9));     // another extension
  Write(m_card + "/short.bin", UpdateFile(511, 110, 0, 1100, 9));        // shorter than 512
  Write(m_card + "/sonar.BIN", UpdateFile(2000, 337, 30, 2100, 60));     // the Orbiscan's
  std::filesystem::create_directories(m_card + "/folder.bin");            // no plain file
  ASSERT_EQ(mkfifo((m_card + "/pipe.bin").c_str(), 0644), 0);             // would never answer
  std::filesystem::create_directories(m_card + "/SUB");
  Write(m_card + "/SUB/deep.bin", UpdateFile(1000, 347, 0, 100, none));  // not in the root
  const ByteVec gw = UpdateFile(5000, 110, 300, 1300, 100);
  Write(m_card + "/gw.Bin", gw);

  Card(TRUE);
  const ETH_UPDATE_INFO* r = T_ETH_UPDATER_pRow(NMEA2K);
  ASSERT_NE(r->pFile, nullptr);
  EXPECT_EQ(r->updateVersion, 1300u);
  EXPECT_EQ(r->fileSize, 5000u);
  EXPECT_EQ(r->crcVal, T_ETH_UPDATER_u16CalcCrc(gw.data(), gw.size()));
  EXPECT_EQ(ftell(r->pFile), 0);
  EXPECT_EQ(T_ETH_UPDATER_pRow(MSS)->updateVersion, 2100u);
  EXPECT_EQ(T_ETH_UPDATER_pRow(GL2R)->pFile, nullptr);
  EXPECT_EQ(T_ETH_UPDATER_pRow(GL2C)->pFile, nullptr);
  // The card goes: the table forgets its files.
  Card(FALSE);
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->pFile, nullptr);
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->updateVersion, 0u);
}

// Both slots' cards are looked at whenever either changes: the second card
// coming (or going) keeps the first card's file, and a kind both hold is
// taken from slot 0.
TEST_F(EthUpdater, EachCardInASlotIsLookedAtWhicheverCameLast) {
  const std::string card1 = m_dir + "/board/mnt/mmc1";
  std::filesystem::create_directories(card1);
  Write(m_card + "/gw.bin", UpdateFile(5000, 110, 300, 1300, 100));
  Write(card1 + "/gw.bin", UpdateFile(5000, 110, 300, 1200, 100));
  Write(card1 + "/motor.bin", UpdateFile(2048, 346, 0, 1400, 9));
  Card(TRUE);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_ETH_UPDATER_vLookAtCards();
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->updateVersion, 1300u) << "slot 0's file";
  EXPECT_EQ(T_ETH_UPDATER_pRow(GL2C)->updateVersion, 1400u) << "slot 1's file";
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_ETH_UPDATER_vLookAtCards();
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->updateVersion, 1300u) << "slot 0's file kept";
  EXPECT_EQ(T_ETH_UPDATER_pRow(GL2C)->pFile, nullptr);
  Card(FALSE);
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->pFile, nullptr);
}

TEST(EthUpdateAnnouncement, AVersionIsReadOnlyFromFourDigitsBetweenColons) {
  struct Case {
    const char* url;
    int result;
    U32 version;
  } cases[] = {
      {"service:ethacc.dravelkin:1200:x", 1, 1200},
      {"service:ethacc.dravelkin:0042:://10.0.0.9", 1, 42},
      {"service:ethacc.dravelkin:12a0:x", -1, 0},
      {"service:ethacc.dravelkin:1200", -1, 0},
      {"service:ethacc.dravelkin:120:x", -1, 0},
      {"service:ethacc.dravelkin", -1, 0},
      {"service:mssacc.dravelkin:1200:x", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    U32 v = 0;
    EXPECT_EQ(T_ETH_UPDATER_nParseClientUrl(c.url, "service:ethacc.dravelkin", &v), c.result) << c.url;
    if (c.result == 1) {
      EXPECT_EQ(v, c.version) << c.url;
    }
  }
}

// ---- A scripted accessory on the loopback address -----------------------------------------

// What the accessory saw and how it answers.
struct Accessory {
  std::vector<std::string> requests;  // "WSWU 1300", "RPKS 0", ...
  ByteVec data;                         // the file as it came
  int connections = 0;
  std::function<U32(int)> packetSize = [](int) { return 4096u; };  // by connection
  int refuseFirstPackets = 0;         // answered "NAK " before "ACK "
  bool silent = false;
  bool done = false;
  int Runs() const { return (int)std::count(requests.begin(), requests.end(), std::string("WSWU 1300")); }
};

bool ReadExactly(int fd, U8* p, size_t n) {
  while (n > 0) {
    pollfd pf = {fd, POLLIN, 0};
    if (poll(&pf, 1, 3000) <= 0) return false;
    const ssize_t got = recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= (size_t)got;
  }
  return true;
}

U32 LoadLe32(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

// Connects (from the address given) to the port as often as it is let in,
// at most `tries` times, and plays the accessory's side.
void PlayAccessory(Accessory* a, U16 port, int tries, U32 from = 0) {
  for (int t = 0; t < tries; ++t) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in me{};
      me.sin_family = AF_INET;
      me.sin_addr.s_addr = from;
      bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = Loopback();
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    ++a->connections;
    const int me = a->connections;
    a->data.clear();
    U32 packet = 0, size = 0;
    int refused = 0;
    U8 rq[8];
    while (!a->silent && ReadExactly(fd, rq, 8)) {
      const std::string cmd(reinterpret_cast<char*>(rq), 4);
      const std::string arg = cmd == "WSWU" ? std::string(reinterpret_cast<char*>(rq + 4), 4) : std::to_string(LoadLe32(rq + 4));
      a->requests.push_back(cmd + " " + arg);
      U8 answer[4];
      memcpy(answer, "ACK ", 4);
      if (cmd == "RPKS") {
        packet = a->packetSize(me);
        for (int i = 0; i < 4; ++i) answer[i] = (U8)(packet >> (8 * i));
      } else if (cmd == "WSWS") {
        size = LoadLe32(rq + 4);
      } else if (cmd == "RSTA") {
        memcpy(answer, "DONE", 4);
      }
      send(fd, answer, 4, MSG_NOSIGNAL);
      if (cmd == "RSTA") {
        a->done = true;
        break;
      }
      if (cmd == "WSWD") {
        // The data: packets of the size asked for.
        ByteVec got;
        bool ok = true;
        while (ok && got.size() < size) {
          ByteVec piece(std::min<size_t>(packet, size - got.size()));
          ok = ReadExactly(fd, piece.data(), piece.size());
          if (!ok) break;
          a->requests.push_back("data " + std::to_string(piece.size()));
          const bool refuse = refused < a->refuseFirstPackets;
          if (refuse) ++refused;
          else got.insert(got.end(), piece.begin(), piece.end());
          send(fd, refuse ? "NAK " : "ACK ", 4, MSG_NOSIGNAL);
        }
        a->data = got;
        if (!ok) break;
      }
    }
    if (a->silent) {
      U8 c;
      while (ReadExactly(fd, &c, 1)) {
      }  // until the unit gives up on it
    }
    close(fd);
    if (a->done) return;
  }
}

U16 ListenerPort(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

TEST_F(EthUpdater, NetworkExchangeSendsTheFileAndRestartsOnlyABoundedNumberOfTimes) {
  const ByteVec file = UpdateFile(10000, 110, 0, 1300, 9);
  const std::string path = m_dir + "/gw.bin";
  Write(path, file);
  const std::vector<std::string> steps = {"WSWU 1300", "RPKS 0", "WSWS 10000", "WSWS 10000",
                                          "WTIM " + std::to_string(ETH_UPDATE_TIME_VALUE), "WSWD 0"};
  struct Case {
    const char* what;
    std::function<U32(int)> packet;
    int refuse;
    bool silent;
    bool done;
    int connections;
  } cases[] = {
      {"a plain accessory", [](int) { return 4096u; }, 0, false, true, 1},
      {"1023 then 1024", [](int c) { return c == 1 ? 1023u : 1024u; }, 0, false, true, 2},
      {"1048576 always", [](int) { return 1048576u; }, 0, false, false, 4},
      {"the largest packet", [](int) { return 1048575u; }, 0, false, true, 1},
      {"two packets refused", [](int) { return 4096u; }, 2, false, true, 1},
      {"every packet refused", [](int) { return 4096u; }, 1000, false, false, 4},
      {"silent", [](int) { return 4096u; }, 0, true, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int listener = T_ETH_UPDATER_nListen(Loopback(), 0, 8, FALSE);
    ASSERT_GE(listener, 0);
    FILE* f = fopen(path.c_str(), "rb");
    Accessory a;
    a.packetSize = c.packet;
    a.refuseFirstPackets = c.refuse;
    a.silent = c.silent;
    std::thread peer(PlayAccessory, &a, ListenerPort(listener), 6, 0);
    const auto start = std::chrono::steady_clock::now();
    const BOOLEAN done = T_ETH_UPDATER_bHandleConnection(listener, Loopback(), f, 10000, 1300, 500, 3);
    const auto took = std::chrono::steady_clock::now() - start;
    close(listener);
    peer.join();
    fclose(f);
    EXPECT_EQ(done != FALSE, c.done);
    EXPECT_LT(took, std::chrono::seconds(20));
    if (c.silent) continue;
    EXPECT_EQ(a.Runs(), c.connections);
    if (!c.done) continue;
    // The last run: the six steps, the packets (refused ones again), RSTA.
    const auto last = std::find(a.requests.rbegin(), a.requests.rend(), std::string("WSWU 1300")).base() - 1;
    ASSERT_GE(a.requests.end() - last, (long)steps.size());
    EXPECT_EQ(std::vector<std::string>(last, last + (long)steps.size()), steps);
    const U32 packet = c.packet(a.connections);
    const long packets = (10000 + packet - 1) / packet + c.refuse;
    EXPECT_EQ(a.requests.end() - last, (long)steps.size() + packets + 1);
    EXPECT_EQ(a.requests.back(), "RSTA 0");
    EXPECT_EQ(a.data, file);
  }
}

TEST_F(EthUpdater, AConnectionFromAnotherAddressIsRefused) {
  const ByteVec file = UpdateFile(3000, 110, 0, 1300, 9);
  const std::string path = m_dir + "/gw.bin";
  Write(path, file);
  const int listener = T_ETH_UPDATER_nListen(Loopback(), 0, 8, FALSE);
  ASSERT_GE(listener, 0);
  FILE* f = fopen(path.c_str(), "rb");
  Accessory stranger, accessory;
  // The stranger connects from 127.0.0.2 first; it must learn nothing.
  std::thread intruder(PlayAccessory, &stranger, ListenerPort(listener), 1, htonl(0x7F000002));
  intruder.join();
  std::thread peer(PlayAccessory, &accessory, ListenerPort(listener), 1, 0);
  EXPECT_TRUE(T_ETH_UPDATER_bHandleConnection(listener, Loopback(), f, 3000, 1300, 2000, 0));
  peer.join();
  close(listener);
  fclose(f);
  EXPECT_TRUE(stranger.requests.empty());
  EXPECT_EQ(accessory.data, file);
}

// ---- A whole row: the card, the announcement, the question ------------------------------

TEST_F(EthUpdater, OlderAccessoryIsUpdatedAtOnceAndTheUpdateHostIsAnnounced) {
  const int probe = T_ETH_UPDATER_nListen(Loopback(), 0, 1, FALSE);
  const U16 port = ListenerPort(probe);
  close(probe);
  setenv("PELVAR_ETH_UPDATE_PORT", std::to_string(port).c_str(), 1);
  const ByteVec gw = UpdateFile(5000, 110, 300, 1300, 100);
  Write(m_card + "/gw.bin", gw);
  Card(TRUE);
  ASSERT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->updateVersion, 1300u);

  // The accessory: waits for the update host's announcement, then fetches.
  Accessory a;
  std::string announced;
  std::thread peer([&] {
    SLP_MESSAGE rq;
    rq.u8Function = SLP_SRVRQST;
    rq.u16Xid = 7;
    rq.lang = "en";
    rq.scopes = "DEFAULT";
    rq.serviceType = "service:ethhost.dravelkin";
    const std::vector<U8> wire = SLP_Encode(rq);
    for (int i = 0; i < 200 && announced.empty(); ++i) {
      U8 out[SLP_MAX_DATAGRAM];
      const size_t n = SERVICE_nAnswer(wire.data(), wire.size(), 0, FALSE, out, sizeof out);
      SLP_MESSAGE rp;
      if (n > 0 && SLP_bParse(out, n, &rp) && !rp.urls.empty()) announced = rp.urls[0].url;
      if (announced.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    PlayAccessory(&a, port, 1);
  });
  T_ETH_UPDATER_bLookForClientsCallback("service:ethacc.dravelkin:1200:x", Loopback(), nullptr);
  peer.join();
  char expected[160];
  snprintf(expected, sizeof expected, "service:ethhost.dravelkin:1300:00005000:%08x:%08x://127.0.0.1,%u",
           (unsigned)T_ETH_UPDATER_u16CalcCrc(gw.data(), gw.size()), (unsigned)ETH_UPDATE_HOST_TAG, (unsigned)port);
  EXPECT_EQ(announced, expected);
  EXPECT_EQ(a.data, gw);
  EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING);
  EXPECT_STREQ(T_ETH_UPDATER_pcMessage(), "Update Successful!");
  EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), 0);
  EXPECT_EQ(T_ETH_UPDATER_pRow(NMEA2K)->bClientReady, FALSE);
  // The announcement is withdrawn once the exchange ended.
  SLP_MESSAGE rq;
  rq.u8Function = SLP_SRVRQST;
  rq.lang = "en";
  rq.serviceType = "service:ethhost.dravelkin";
  const std::vector<U8> wire = SLP_Encode(rq);
  U8 out[SLP_MAX_DATAGRAM];
  SLP_MESSAGE rp;
  const size_t n = SERVICE_nAnswer(wire.data(), wire.size(), 0, FALSE, out, sizeof out);
  ASSERT_TRUE(n > 0 && SLP_bParse(out, n, &rp));
  EXPECT_TRUE(rp.urls.empty());
}

TEST_F(EthUpdater, ANewerAccessoryIsAskedAboutAndADeclinedFileIsNotOfferedAgainUntilACardChanges) {
  struct Case {
    U32 client;
    U32 file;
    bool updatingCode;
    ETH_UPDATE_STATE state;
    S8 registered;
  } cases[] = {
      {1400, 1300, false, QUERYING, GL2C},
      {1300, 1300, false, SEARCHING, 0},
      {1200, 1300, true, SEARCHING, 0},  // the unit is taking its own software
  };
  for (const Case& c : cases) {
    T_ETH_UPDATER_vResetForTest();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), c.updatingCode ? STATE_UPDATING_CODE : 0, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_TIMEOUT_NEVER);
    Write(m_card + "/motor.bin", UpdateFile(2048, 346, 0, c.file, 9));
    Card(TRUE);
    // The controller reports its version as the motor's link would.
    auto* row = const_cast<ETH_UPDATE_INFO*>(T_ETH_UPDATER_pRow(GL2C));
    row->clientVersion = c.client;
    row->bClientReady = TRUE;
    T_ETH_UPDATER_vCheckClientFileReady(GL2C);
    EXPECT_EQ(T_ETH_UPDATER_eState(), c.state) << c.client;
    EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), c.registered) << c.client;
  }
  // The question of the first case, then No.
  T_ETH_UPDATER_vResetForTest();
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  auto* row = const_cast<ETH_UPDATE_INFO*>(T_ETH_UPDATER_pRow(GL2C));
  row->clientVersion = 1400;
  row->bClientReady = TRUE;
  Write(m_card + "/motor.bin", UpdateFile(2048, 346, 0, 1300, 9));
  Card(TRUE);
  T_ETH_UPDATER_vCheckClientFileReady(GL2C);
  ASSERT_EQ(T_ETH_UPDATER_eState(), QUERYING);
  EXPECT_STREQ(T_ETH_UPDATER_pcPrompt(),
               "Are you sure you want to replace Glidra Controller accessory software version 1.400 with version 1.300 "
               "from MMC/SD card?");
  pelvar_test_clicks();
  MSG_KEY_CHANGE key{};
  key.key = KEY_MASK_ZOOM_IN;
  key.state = KEY_DOWN;
  T_ETH_UPDATER_vHandleKeys(&key);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_EQ(T_ETH_UPDATER_eState(), QUERYING);
  key.key = KEY_MASK_CURSOR;
  key.cursor = CURSOR_WEST;
  T_ETH_UPDATER_vHandleKeys(&key);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING);
  EXPECT_TRUE(T_ETH_UPDATER_pRow(GL2C)->bQueried);
  row->bClientReady = TRUE;
  T_ETH_UPDATER_vCheckClientFileReady(GL2C);
  EXPECT_EQ(T_ETH_UPDATER_eState(), SEARCHING) << "declined: not asked again";
  // A card inserted again clears the table: asked again.
  Card(TRUE);
  EXPECT_EQ(T_ETH_UPDATER_eState(), QUERYING);
}

TEST_F(EthUpdater, TheRemoteReportingVersionOneIsUpdatedWithAnyFile) {
  // A file of version 1 updates a remote that reports 1 (read as 0), not
  // one that reports 2.
  Write(m_card + "/remote.bin", UpdateFile(1024, 347, 0, 1, 9));
  for (U16 reported : {1, 2}) {
    T_ETH_UPDATER_vResetForTest();
    Card(TRUE);
    ASSERT_EQ(T_ETH_UPDATER_pRow(GL2R)->updateVersion, 1u);
    T_GLIDRA_vSetSoftwareVersions(0, reported);
    T_ETH_UPDATER_vLookForClients();
    EXPECT_EQ(T_ETH_UPDATER_pRow(GL2R)->clientVersion, reported == 1 ? 0u : 2u);
    EXPECT_EQ(T_ETH_UPDATER_eState(), reported == 1 ? UPDATING : QUERYING);
    EXPECT_EQ(T_ETH_UPDATER_s8RegisteredIndex(), GL2R);
  }
}

// ---- The motor's exchange -------------------------------------------------------------------------

ByteVec Msg(U8 id, U8 file = 0) {
  GLIDRA_UPDMSG m{};
  m.u8MsgId = id;
  m.u8File = file;
  ByteVec b(GLIDRA_UPDMSG_SIZE);
  T_ETH_UPDATER_vEncodeGlidraMsg(&m, b.data());
  return b;
}

TEST(EthUpdateGlidra, AFileGoesInPiecesOfFiveHundredTwelveWithThreeOutstandingAndOnlyAnAckEndsItWell) {
  const ByteVec file = UpdateFile(2048, 346, 0, 1300, 9);
  const std::string dir = pelvar_test_base();
  const std::string path = dir + "/motor.bin";
  Write(path, file);
  struct Case {
    int endAnswer;  // -1: none
    bool ok;
  } cases[] = {{UPDMSG_ACK, true}, {UPDMSG_NAK, false}, {UPDMSG_DONE, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endAnswer);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::vector<std::string> seen;
    ByteVec got;
    std::thread motor([&] {
      U8 m[GLIDRA_UPDMSG_SIZE];
      if (!ReadExactly(sv[1], m, sizeof m)) return;
      GLIDRA_UPDMSG rq{};
      T_ETH_UPDATER_vDecodeGlidraMsg(m, &rq);
      seen.push_back(std::string(1, (char)rq.u8MsgId) + (char)rq.u8File + std::to_string(rq.u32Length));
      send(sv[1], Msg(UPDMSG_ACK).data(), GLIDRA_UPDMSG_SIZE, 0);
      // All four pieces come before any acknowledgement is given.
      for (int i = 0; i < 4; ++i) {
        ByteVec piece(GLIDRA_PIECE);
        if (!ReadExactly(sv[1], piece.data(), piece.size())) return;
        got.insert(got.end(), piece.begin(), piece.end());
        seen.push_back("piece");
      }
      for (int i = 0; i < 4; ++i) send(sv[1], Msg(UPDMSG_ACK).data(), GLIDRA_UPDMSG_SIZE, 0);
      if (!ReadExactly(sv[1], m, sizeof m)) return;
      seen.push_back(std::string(1, (char)m[4]));
      if (c.endAnswer >= 0) send(sv[1], Msg((U8)c.endAnswer).data(), GLIDRA_UPDMSG_SIZE, 0);
    });
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_EQ(T_ETH_UDPATER_bGlidraSendFile(sv[0], f, 2048, 'C', 500) != FALSE, c.ok);
    motor.join();
    fclose(f);
    close(sv[0]);
    close(sv[1]);
    EXPECT_EQ(seen, (std::vector<std::string>{"JC2048", "piece", "piece", "piece", "piece", "K"}));
    EXPECT_EQ(got, file);
  }
}

TEST(EthUpdateGlidra, MessagesAreReadWithTheirWaitsSkippedAndBoundedInTime) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // Two waits, then the controller's wish for software, cut into pieces.
  ByteVec stream;
  for (U8 id : {UPDMSG_WAIT, UPDMSG_WAIT}) {
    const ByteVec m = Msg(id);
    stream.insert(stream.end(), m.begin(), m.end());
  }
  GLIDRA_UPDMSG want{};
  want.u8MsgId = UPDMSG_WANT_SW;
  want.u8File = 'C';
  want.u16Version = 1234;
  ByteVec w(GLIDRA_UPDMSG_SIZE);
  T_ETH_UPDATER_vEncodeGlidraMsg(&want, w.data());
  stream.insert(stream.end(), w.begin(), w.end());
  std::thread motor([&] {
    for (size_t at = 0; at < stream.size(); at += 5)
      send(sv[1], stream.data() + at, std::min<size_t>(5, stream.size() - at), 0);
  });
  GLIDRA_UPDMSG m{};
  EXPECT_EQ(T_ETH_UPDATER_eGlidraGetMsg(sv[0], &m, 1000), UPDMSG_WANT_SW);
  EXPECT_EQ(m.u8File, 'C');
  EXPECT_EQ(m.u16Version, 1234);
  motor.join();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(T_ETH_UPDATER_eGlidraGetMsg(sv[0], &m, 200), UPDMSG_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  close(sv[1]);
  EXPECT_EQ(T_ETH_UPDATER_eGlidraGetMsg(sv[0], &m, 200), UPDMSG_INVALID);
  close(sv[0]);
}

// The motor's road through the updater's ticks: the listener opens with a
// motor file on the card, turns away everyone but the motor's controller,
// updates a controller older than the file within the tick its wish comes,
// and closes when the card goes.
TEST_F(EthUpdater, TheMotorsControllerAloneFetchesItsFileWhileTheCardHoldsOne) {
  const int probe = T_ETH_UPDATER_nListen(Loopback(), 0, 1, FALSE);
  const U16 port = ListenerPort(probe);
  close(probe);
  setenv("PELVAR_GLIDRA_UPDATE_PORT", std::to_string(port).c_str(), 1);
  auto Connect = [&] {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = Loopback();
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
    close(fd);
    return -1;
  };
  T_ETH_UPDATER_vTick();
  EXPECT_EQ(Connect(), -1) << "no motor file: no listener";

  const ByteVec file = UpdateFile(1300, 346, 0, 1300, 9);
  Write(m_card + "/motor.bin", file);
  Card(TRUE);
  T_ETH_UPDATER_vTick();
  // Anyone but the controller is turned away unread.
  T_GLIDRA_vSetControllerAddress(0);
  int fd = Connect();
  ASSERT_GE(fd, 0);
  T_ETH_UPDATER_vTick();
  U8 c;
  EXPECT_FALSE(ReadExactly(fd, &c, 1));
  close(fd);

  T_GLIDRA_vSetControllerAddress(Loopback());
  fd = Connect();
  ASSERT_GE(fd, 0);
  std::vector<std::string> seen;
  ByteVec got;
  std::thread motor([&] {
    auto Send = [&](U8 id, U8 part, U16 version) {
      GLIDRA_UPDMSG m{};
      m.u8MsgId = id;
      m.u8File = part;
      m.u16Version = version;
      U8 b[GLIDRA_UPDMSG_SIZE];
      T_ETH_UPDATER_vEncodeGlidraMsg(&m, b);
      send(fd, b, sizeof b, MSG_NOSIGNAL);
    };
    auto Read = [&] {
      U8 b[GLIDRA_UPDMSG_SIZE];
      if (!ReadExactly(fd, b, sizeof b)) return std::string("none");
      GLIDRA_UPDMSG m{};
      T_ETH_UPDATER_vDecodeGlidraMsg(b, &m);
      return std::string(reinterpret_cast<char*>(b), 4) + (char)m.u8MsgId + (m.u8File ? std::string(1, (char)m.u8File) : "") +
             (m.u32Length ? std::to_string(m.u32Length) : "");
    };
    Send(UPDMSG_CONNECT, 0, 0);
    seen.push_back(Read());
    Send(UPDMSG_WAIT, 0, 0);
    Send(UPDMSG_WANT_SW, 'C', 1200);
    seen.push_back(Read());
    Send(UPDMSG_ACK, 0, 0);
    for (U32 left = (U32)file.size(); left > 0;) {
      ByteVec piece(std::min<U32>(left, GLIDRA_PIECE));
      if (!ReadExactly(fd, piece.data(), piece.size())) return;
      got.insert(got.end(), piece.begin(), piece.end());
      left -= (U32)piece.size();
      Send(UPDMSG_ACK, 0, 0);
    }
    seen.push_back(Read());
    Send(UPDMSG_ACK, 0, 0);
  });
  T_ETH_UPDATER_vTick();
  motor.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"GlswA", "GlswJC1300", "GlswKC1300"}));
  EXPECT_EQ(got, file);
  EXPECT_EQ(T_ETH_UPDATER_eState(), FINISHED_UPDATING);
  EXPECT_STREQ(T_ETH_UPDATER_pcMessage(), "Update Successful!");
  close(fd);

  // The card goes: the listener closes at the next tick.
  Card(FALSE);
  T_ETH_UPDATER_vTick();
  EXPECT_EQ(Connect(), -1);
}

}  // namespace
