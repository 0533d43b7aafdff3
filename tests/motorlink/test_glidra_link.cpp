// The trolling-motor link: the block cipher against FIPS-197 and openssl,
// the authentication answer and the enciphered bodies, and the link task's
// tables (its directory item, the silence watchdog, the settings it
// forwards, the defaults on a reset, the versions and the peers it takes).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "common/gmsg_ids.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "motorlink/u_aes.h"
#include "motorlink/u_glcrypt.h"
#include "nav/t_nav_conf.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"
#include "ui/u_menu.h"

namespace {

std::vector<U8> FromHex(const std::string& h) {
  std::vector<U8> v;
  for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<U8>(std::stoul(h.substr(i, 2), nullptr, 16)));
  return v;
}

std::string Hex(const U8* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

bool HaveOpenssl() { return pelvar_test_run("command -v openssl >/dev/null", nullptr) == 0; }

// openssl enc with the arguments over the bytes; the output in hex.
std::string Openssl(const std::string& args, const std::vector<U8>& in) {
  const std::string base = pelvar_test_base();
  const std::string path = base + "/in.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(in.data()), (std::streamsize)in.size());
  std::string out;
  pelvar_test_run("openssl enc " + args + " -in '" + path + "' | od -An -tx1 -v | tr -d ' \\n'", &out);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return out;
}

U32 Le32(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }

}  // namespace

// ---- The block cipher ------------------------------------------------------------------

TEST(Aes, TheFipsExamplesEncipherAndDecipherWithTheirRounds) {
  struct Case {
    const char* key;
    int bits, rounds;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", 128, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", 192, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 256, 14,
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const std::vector<U8> plain = FromHex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    const std::vector<U8> key = FromHex(c.key);
    U32 rk[U_AES_MAX_ROUND_KEY_WORDS], dk[U_AES_MAX_ROUND_KEY_WORDS];
    ASSERT_EQ(U_AES_nSetupEncrypt(rk, key.data(), c.bits), c.rounds);
    ASSERT_EQ(U_AES_nSetupDecrypt(dk, key.data(), c.bits), c.rounds);
    U8 block[16];
    memcpy(block, plain.data(), 16);
    U_AES_vEncrypt(rk, c.rounds, block, block);
    EXPECT_EQ(Hex(block, 16), c.cipher) << c.bits;
    U_AES_vDecrypt(dk, c.rounds, block, block);
    EXPECT_EQ(Hex(block, 16), Hex(plain.data(), 16)) << c.bits;
  }
  U32 rk[U_AES_MAX_ROUND_KEY_WORDS];
  const U8 key[32] = {};
  EXPECT_EQ(U_AES_nSetupEncrypt(rk, key, 160), 0);
  EXPECT_EQ(U_AES_nSetupDecrypt(rk, key, 64), 0);
}

TEST(Aes, BlocksAndChainsAgreeWithOpenssl) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl";
  EXPECT_EQ(Openssl("-aes-128-ecb -nopad -K 000102030405060708090a0b0c0d0e0f",
                    FromHex("00112233445566778899aabbccddeeff")),
            "69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_EQ(Openssl("-aes-256-ecb -nopad -K 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                    FromHex("00112233445566778899aabbccddeeff")),
            "8ea2b7ca516745bfeafc49904b496089");
  std::mt19937 rng(7);
  std::vector<U8> key(16), data(80);
  for (U8& b : key) b = static_cast<U8>(rng());
  for (U8& b : data) b = static_cast<U8>(rng());
  U32 rk[U_AES_MAX_ROUND_KEY_WORDS], dk[U_AES_MAX_ROUND_KEY_WORDS];
  const int nr = U_AES_nSetupEncrypt(rk, key.data(), 128);
  U_AES_nSetupDecrypt(dk, key.data(), 128);
  std::vector<U8> chained = data;
  U_GLCRYPT_vChainEncrypt(chained.data(), (U32)chained.size(), rk, nr);
  EXPECT_EQ(Hex(chained.data(), chained.size()),
            Openssl("-aes-128-cbc -nopad -iv 00000000000000000000000000000000 -K " + Hex(key.data(), 16), data));
  U_GLCRYPT_vChainDecrypt(chained.data(), (U32)chained.size(), dk, nr);
  EXPECT_EQ(chained, data);
}

// ---- Authentication and enciphered bodies ----------------------------------------------

namespace {

// A plain body of n bytes carried as they are.
struct PlainOf {
  explicit PlainOf(int n)
      : plain{"DT_TEST_PLAIN", G_DF_OPAQUE, G_DU_NONE, 0, nullptr, nullptr, n, 1, DATATYPE_STANDARD_FUNCTIONS, nullptr},
        list{&plain, nullptr},
        wrapped(DT_GLIDRA_COMMAND) {
    wrapped.DataTypes = list;
  }
  G_DATA_TYPE plain;
  const G_DATA_TYPE* list[2];
  G_DATA_TYPE wrapped;
};

class GlcryptBody : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(U_GLCRYPT_bLoadSettings(nullptr));
    U_GLCRYPT_vClearDataKey();
  }
  // The controller's side of an exchange with a fresh random block, data
  // key and challenge; the answer as the display gives it, deciphered.
  GLCRYPT_AUTH Exchange(U32 seed) {
    std::mt19937 rng(seed);
    for (U8& b : m_request.au8Random) b = static_cast<U8>(rng());
    for (U8& b : m_request.au8Key) b = static_cast<U8>(rng());
    for (U8& b : m_request.au8Chal) b = static_cast<U8>(rng());
    GLCRYPT_AUTH wire = m_request;
    U_GLCRYPT_vEncryptAuth(&wire);
    EXPECT_TRUE(U_GLCRYPT_bAnswerAuth(&wire));
    U_GLCRYPT_vDecryptAuth(&wire);
    return wire;
  }
  // The body of the value, as serialised by the descriptor.
  std::vector<U8> Body(const G_DATA_TYPE* t, void* value) {
    void* out = nullptr;
    int remaining = 0, size = 0;
    const int n = t->pfSerialize(value, &out, &remaining, &size, t);
    std::vector<U8> v;
    if (n > 0) v.assign(static_cast<U8*>(out), static_cast<U8*>(out) + n);
    if (out != nullptr) H_MEMORY_vFree(out);
    return v;
  }
  std::vector<U8> Decipher(std::vector<U8> body) {
    U32 dk[U_AES_MAX_ROUND_KEY_WORDS];
    const int nr = U_AES_nSetupDecrypt(dk, m_request.au8Key, 128);
    U_GLCRYPT_vChainDecrypt(body.data(), (U32)body.size(), dk, nr);
    return body;
  }
  GLCRYPT_AUTH m_request{};
};

}  // namespace

TEST_F(GlcryptBody, TheAnswerChangesOnlyTheResponseAndTheRandomWord) {
  const GLCRYPT_AUTH answer = Exchange(1);
  U32 rk[U_AES_MAX_ROUND_KEY_WORDS];
  const int nr = U_AES_nSetupEncrypt(rk, m_request.au8Key, 128);
  U8 response[16];
  U_AES_vEncrypt(rk, nr, m_request.au8Chal, response);
  EXPECT_EQ(Hex(answer.au8Chal, 16), Hex(response, 16));
  EXPECT_EQ(Le32(answer.au8Random), Le32(m_request.au8Random) + U_GLCRYPT_u32AnswerAddend());
  EXPECT_EQ(Hex(answer.au8Random + 4, 12), Hex(m_request.au8Random + 4, 12));
  EXPECT_EQ(Hex(answer.au8Key, 16), Hex(m_request.au8Key, 16));
  EXPECT_TRUE(U_GLCRYPT_bHasDataKey());
}

TEST_F(GlcryptBody, NothingIsSerialisedOrAcceptedBeforeAnExchange) {
  GMSG_GLIDRA_CMD cmd{56, 0, 0};
  EXPECT_TRUE(Body(&DT_GLIDRA_COMMAND, &cmd).empty());
  std::vector<U8> body(32, 0);
  void* value = nullptr;
  int remaining = 32, size = 0;
  EXPECT_LT(DT_GLIDRA_COMMAND.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLIDRA_COMMAND), 0);
  EXPECT_EQ(value, nullptr);
}

TEST_F(GlcryptBody, BodiesHaveTheVectorTheLengthTheRecordAndTheFiller) {
  Exchange(2);
  struct Case {
    int n, length, filler;  // filler: bytes taken from the end of the previous vector block
  } cases[] = {{12, 32, 2}, {14, 32, 0}, {15, 48, 15}};
  for (const Case& c : cases) {
    PlainOf t(c.n);
    std::vector<U8> record(static_cast<size_t>(c.n));
    for (int i = 0; i < c.n; i++) record[static_cast<size_t>(i)] = static_cast<U8>(0xA0 + i);
    U8 before[16];
    U_GLCRYPT_vGetIVector(before);
    const std::vector<U8> body = Body(&t.wrapped, record.data());
    ASSERT_EQ((int)body.size(), c.length) << c.n;
    EXPECT_EQ(U_GLCRYPT_nGmsgLength(record.data(), &t.wrapped), c.length);
    const std::vector<U8> plain = Decipher(body);
    U8 stepped[16];
    memcpy(stepped, before, 16);
    const U32 w = Le32(before) + U_GLCRYPT_u32VectorStep();
    for (int i = 0; i < 4; i++) stepped[i] = static_cast<U8>(w >> (8 * i));
    EXPECT_EQ(Hex(plain.data(), 16), Hex(stepped, 16)) << c.n;
    EXPECT_EQ(plain[16] | plain[17] << 8, c.n);
    EXPECT_EQ(Hex(plain.data() + 18, (size_t)c.n), Hex(record.data(), record.size()));
    ASSERT_EQ(18 + c.n + c.filler, c.length);
    EXPECT_EQ(Hex(plain.data() + 18 + c.n, (size_t)c.filler), Hex(before + 16 - c.filler, (size_t)c.filler)) << c.n;
    // Back through the deserialiser.
    std::vector<U8> wire = body;
    void* value = nullptr;
    int remaining = (int)wire.size(), size = 0;
    ASSERT_GE(t.wrapped.pfDeserialize(&value, wire.data(), &remaining, &size, &t.wrapped), 0);
    EXPECT_EQ(Hex(static_cast<U8*>(value), record.size()), Hex(record.data(), record.size()));
    t.wrapped.pfDeallocate(value, TRUE, &t.wrapped);
  }
}

TEST_F(GlcryptBody, ReceivedBodiesOfTheWrongSizeOrLengthAreRefused) {
  Exchange(3);
  GMSG_GLIDRA_CMD cmd{41, 7, 0};
  const std::vector<U8> good = Body(&DT_GLIDRA_COMMAND, &cmd);
  ASSERT_EQ(good.size(), 48u);
  for (size_t n : {size_t{0}, size_t{16}, size_t{40}, size_t{47}}) {
    std::vector<U8> wire(good.begin(), good.begin() + (long)std::min(n, good.size()));
    wire.resize(n, 0);
    void* value = nullptr;
    int remaining = (int)n, size = 0;
    EXPECT_EQ(DT_GLIDRA_COMMAND.pfDeserialize(&value, wire.data(), &remaining, &size, &DT_GLIDRA_COMMAND), -1) << n;
    EXPECT_EQ(value, nullptr);
  }
  // A length field past the bytes present.
  U32 ek[U_AES_MAX_ROUND_KEY_WORDS];
  const int nr = U_AES_nSetupEncrypt(ek, m_request.au8Key, 128);
  std::vector<U8> plain = Decipher(good);
  plain[16] = 31;
  plain[17] = 0;
  U_GLCRYPT_vChainEncrypt(plain.data(), (U32)plain.size(), ek, nr);
  void* value = nullptr;
  int remaining = (int)plain.size(), size = 0;
  EXPECT_EQ(DT_GLIDRA_COMMAND.pfDeserialize(&value, plain.data(), &remaining, &size, &DT_GLIDRA_COMMAND), -1);
}

TEST_F(GlcryptBody, VectorsStepFromTheReceivedRandomBlock) {
  Exchange(4);
  GMSG_GLIDRA_CMD a{12, 0, 0}, b{13, 0, 0};
  const std::vector<U8> first = Decipher(Body(&DT_GLIDRA_COMMAND, &a));
  const std::vector<U8> second = Decipher(Body(&DT_GLIDRA_COMMAND, &b));
  // The first body after an exchange: the random block as received, stepped once.
  EXPECT_EQ(Le32(first.data()), Le32(m_request.au8Random) + U_GLCRYPT_u32VectorStep());
  EXPECT_EQ(Hex(first.data() + 4, 12), Hex(m_request.au8Random + 4, 12));
  EXPECT_EQ(Le32(second.data()) - Le32(first.data()), U_GLCRYPT_u32VectorStep());
  EXPECT_EQ(Hex(second.data() + 4, 12), Hex(first.data() + 4, 12));
}

TEST_F(GlcryptBody, ACommandBodyDeciphersWithOpensslToItsLayout) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl";
  Exchange(5);
  U8 iv[16];
  U_GLCRYPT_vGetIVector(iv);
  GMSG_GLIDRA_CMD cmd{56, 0x11223344, 9};
  const std::vector<U8> body = Body(&DT_GLIDRA_COMMAND, &cmd);
  const std::string plain = Openssl("-d -aes-128-cbc -nopad -iv 00000000000000000000000000000000 -K " +
                                        Hex(m_request.au8Key, 16),
                                    body);
  // Vector block after the step, m = 16 (version word and three words), the
  // record, 14 filler bytes: the previous block's last 14.
  const U32 w = Le32(iv) + U_GLCRYPT_u32VectorStep();
  U8 stepped[16];
  memcpy(stepped, iv, 16);
  for (int i = 0; i < 4; i++) stepped[i] = static_cast<U8>(w >> (8 * i));
  EXPECT_EQ(plain, Hex(stepped, 16) + "1000" + "01000000" + "38000000" + "44332211" + "09000000" + Hex(iv + 2, 14));
}

TEST_F(GlcryptBody, KeySettingsComeFromTheConfigurationAndAnOpenKeyFileIsRefused) {
  const std::string base = pelvar_test_base();
  const std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  std::ofstream(base + "/glidra.key") << key << "\n";
  std::ofstream(base + "/glidra.conf") << "# the link's keys\nkey_file = glidra.key\nanswer_addend = 0x1234\n"
                                          "vector_step = 7\n";
  const std::string conf = base + "/glidra.conf";
  chmod((base + "/glidra.key").c_str(), 0644);
  EXPECT_FALSE(U_GLCRYPT_bLoadSettings(conf.c_str()));
  GLCRYPT_AUTH a{};
  EXPECT_FALSE(U_GLCRYPT_bAnswerAuth(&a)) << "answered without a key";
  chmod((base + "/glidra.key").c_str(), 0600);
  ASSERT_TRUE(U_GLCRYPT_bLoadSettings(conf.c_str()));
  EXPECT_EQ(U_GLCRYPT_u32AnswerAddend(), 0x1234u);
  EXPECT_EQ(U_GLCRYPT_u32VectorStep(), 7u);
  // The answer is enciphered with the configured key.
  const std::vector<U8> k = FromHex(key);
  U32 rk[U_AES_MAX_ROUND_KEY_WORDS];
  const int nr = U_AES_nSetupEncrypt(rk, k.data(), 256);
  GLCRYPT_AUTH request{};
  request.au8Chal[0] = 1;
  GLCRYPT_AUTH wire = request;
  U_GLCRYPT_vChainEncrypt(&wire, sizeof wire, rk, nr);
  ASSERT_TRUE(U_GLCRYPT_bAnswerAuth(&wire));
  U32 dk[U_AES_MAX_ROUND_KEY_WORDS];
  U_AES_nSetupDecrypt(dk, k.data(), 256);
  U_GLCRYPT_vChainDecrypt(&wire, sizeof wire, dk, nr);
  EXPECT_EQ(Le32(wire.au8Random), 0x1234u);
  std::ofstream(conf) << "vector_step = many\n";
  EXPECT_FALSE(U_GLCRYPT_bLoadSettings(conf.c_str()));
  EXPECT_TRUE(U_GLCRYPT_bLoadSettings((base + "/absent.conf").c_str()));
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// ---- The link task ---------------------------------------------------------------------

namespace {

struct SENT {
  U32 id;
  U32 to;
  U32 port;
  U64 token;
  std::vector<U32> words;  // a command record, a bare U32 or a configuration item
  U8 u8FileId;
};
std::vector<SENT> g_sent;

BOOLEAN Record(MBOX, const GMSG_ADDRESS* pDst, U32 eMsgId, const G_DATA_TYPE* t, void* pData, U64 token) {
  SENT s{eMsgId, pDst->u.Socket.u32Address, pDst->u.Socket.u32Port, token, {}, 0};
  if (t == &DT_GLIDRA_COMMAND) {
    const auto* c = static_cast<const GMSG_GLIDRA_CMD*>(pData);
    s.words = {c->u32Command, c->u32CmdParam1, c->u32CmdParam2};
  } else if (t == &DT_UNSIGNED32) {
    s.words = {*static_cast<const U32*>(pData)};
  } else if (t == &DT_GLIDRA_CFGITEM) {
    const auto* c = static_cast<const GMSG_GLIDRA_CFGITEM*>(pData);
    s.words = {c->tConfigId, c->u32ConfigValu};
  } else if (t == &DT_GLIDRA_SWUPD) {
    s.u8FileId = static_cast<const GMSG_GLIDRA_SWUPD*>(pData)->u8FileId;
  }
  g_sent.push_back(s);
  return TRUE;
}

U32 Ip(const char* text) { return inet_addr(text); }

class GlidraTask : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    // The menu task's mailbox, where the link's menu changes go.
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    g_sent.clear();
    T_GLIDRA_vSetAnnouncement(FALSE);
    T_GLIDRA_vSetSender(Record);
  }
  void TearDown() override {
    T_GLIDRA_vSetSender(nullptr);
    pelvar_test_drain(M_MENU, [](GENERIC_MESSAGE*) { return std::string(); });
    PelvarDatabaseTest::TearDown();
  }
  // A message as the map hands it to its handler, when the link takes it
  // from that real address.
  bool Deliver(U32 id, GMSG_HANDLER_FP handler, void* body, U32 peer, U64 token = 5, U32 srcPort = 50946) {
    GMSG_HEADER h{};
    h.u32MsgId = id;
    GMSG_vMakeSocketAddress(&h.SrcAddress, Ip("10.9.9.9"), srcPort);  // what a header claims counts for nothing
    h.u64Token = token;
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.pStructMsg = body;
    info.u32PeerAddress = peer;
    info.bReceived = TRUE;
    if (!T_GLIDRA_bPeerAccepted(id, peer)) return false;
    handler(M_GLIDRA, &info, nullptr, nullptr);
    return true;
  }
  void Register(U32 peer, U32 version = 0x02010000u) {
    GMSG_GLIDRA_REGISTER r{version, 50946};
    ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_REGISTER, T_GLIDRA_bGmsgGlidraRegister, &r, peer));
  }
  void NewData(const char (&id)[5], DB_DATA_TYPE v) {
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(id);
    m.dbValue = v;
    m.bValid = TRUE;
    T_GLIDRA_vHandleMessage(&m.Header);
  }
  // The menu items the link removed since the last look, by English name.
  std::vector<std::string> Removed() {
    std::vector<std::string> out;
    pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const auto* r = reinterpret_cast<const MSG_REMOVE_MENU*>(g);
        out.push_back(std::string(r->pMenuName[0]) + (r->pSubMenuName ? std::string(" from ") + r->pSubMenuName[0] : ""));
      }
      return std::string();
    });
    return out;
  }
};

}  // namespace

TEST_F(GlidraTask, ASecondOwnerOfTheMailboxItemIsFatal) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        H_DATABASE_bUpdateEverythingU32(FCID("TGL2"), 40, P_TESTMODE, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        T_GLIDRA_vInit();
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the GLIDRA Task Mailbox");
}

TEST_F(GlidraTask, StartUpPublishesTheMailboxAndTheSettings) {
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 0x5000, P_NORMAL);
  T_GLIDRA_vInit();
  EXPECT_EQ(pelvar_test_s32("TGL2", -1), M_GLIDRA);
  EXPECT_EQ(pelvar_test_s32("SICT", -1), 0x5000);
  EXPECT_EQ(pelvar_test_s32("IDWP", -1), 0xFFFF);
  EXPECT_EQ(pelvar_test_s32("SINE", -1), 1);
  float f = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SIBT"), &f, nullptr, nullptr));
  EXPECT_NEAR(f, 528 * 0.3048, 0.01);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SIOC"), &f, nullptr, nullptr));
  EXPECT_NEAR(f, 50 * 0.3048, 0.01);
}

TEST_F(GlidraTask, TheTwentiethSilentSecondLosesTheController) {
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.3"));
  ASSERT_TRUE(T_GLIDRA_bUnitFound());
  EXPECT_EQ(pelvar_test_s32("GLUF", -1), 1);
  EXPECT_EQ(T_GLIDRA_u32GetControllerAddress(), Ip("10.1.2.3"));
  // A status report of the controller starts the count again; one from
  // elsewhere does not.
  for (int i = 0; i < 15; i++) T_GLIDRA_vHandleTimer();
  GMSG_GLIDRA_STATUS s{};
  EXPECT_FALSE(Deliver(GMSG_ID_GLIDRA_STATUS_REPORT, T_GLIDRA_bGmsgStatusReport, &s, Ip("10.1.2.4")));
  EXPECT_EQ(T_GLIDRA_u32TimeoutCounter(), 15u);
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_STATUS_REPORT, T_GLIDRA_bGmsgStatusReport, &s, Ip("10.1.2.3")));
  EXPECT_EQ(T_GLIDRA_u32TimeoutCounter(), 0u);
  for (int i = 0; i < 19; i++) T_GLIDRA_vHandleTimer();
  EXPECT_TRUE(T_GLIDRA_bUnitFound()) << "lost after 19 silent seconds";
  T_GLIDRA_vHandleTimer();
  EXPECT_FALSE(T_GLIDRA_bUnitFound());
  EXPECT_EQ(pelvar_test_s32("GLUF", -1), 0);
  EXPECT_EQ(T_GLIDRA_u32GetControllerAddress(), 0u);
}

TEST_F(GlidraTask, PropellerChangesTravelAsCommands) {
  T_GLIDRA_vInit();
  NewData("GLPT", DB_VALUE_FLOAT(3.5f));
  EXPECT_TRUE(g_sent.empty()) << "sent with no controller";
  Register(Ip("10.1.2.3"));
  g_sent.clear();
  NewData("GLPT", DB_VALUE_FLOAT(3.5f));
  NewData("GLRP", DB_VALUE_BITS32(1));
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_COMMAND);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{41, 7, 0}));
  EXPECT_EQ(g_sent[0].to, Ip("10.1.2.3"));
  EXPECT_EQ(g_sent[0].port, 50946u);
  EXPECT_EQ(g_sent[0].token, 0u);
  EXPECT_EQ(g_sent[1].words, (std::vector<U32>{24, 1, 0}));
}

TEST_F(GlidraTask, SharedIdsGoOnlyWhileNavigationIsAllowed) {
  H_DATABASE_bUpdateValueBoolean(FCID("SINE"), FALSE, P_TESTMODE);
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.3"));
  ASSERT_FALSE(T_GLIDRA_bNavAllowed());
  g_sent.clear();
  NewData("SWID", DB_VALUE_BITS32(12));
  NewData("SIID", DB_VALUE_BITS32(4));
  EXPECT_TRUE(g_sent.empty());
  NewData("SIOC", DB_VALUE_FLOAT(20.0f));  // the other settings go regardless
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].words[0], FCID("SIOC"));
  g_sent.clear();
  NewData("SINE", DB_VALUE_BITS32(1));
  EXPECT_TRUE(T_GLIDRA_bNavAllowed());
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{36, 1, 0}));
  g_sent.clear();
  NewData("SWID", DB_VALUE_BITS32(12));
  NewData("SIBT", DB_VALUE_FLOAT(160.934f));
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_CONFIG_ITEM);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{FCID("SWID"), 12}));
  EXPECT_EQ(g_sent[1].words, (std::vector<U32>{FCID("SIBT"), 160934}));
}

TEST_F(GlidraTask, AResetForgetsAControllerSeenBeforeOnlyWhileNoneIsConnected) {
  H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, P_NORMAL);
  T_GLIDRA_vInit();
  Removed();
  Register(Ip("10.1.2.3"));
  MESSAGE_NEW_DATA reset{};
  reset.Header.Cmd = CMD_ID_RESET_POS;
  T_GLIDRA_vHandleMessage(&reset.Header);
  EXPECT_EQ(pelvar_test_s32("SIUF", -1), 1) << "forgotten while connected";
  EXPECT_TRUE(Removed().empty());
  for (int i = 0; i < 20; i++) T_GLIDRA_vHandleTimer();
  ASSERT_FALSE(T_GLIDRA_bUnitFound());
  T_GLIDRA_vHandleMessage(&reset.Header);
  EXPECT_EQ(pelvar_test_s32("SIUF", -1), 0);
  EXPECT_EQ(Removed(), (std::vector<std::string>{"Glidra Navigation from Glidra", "Glidra"}));
  T_GLIDRA_vHandleMessage(&reset.Header);
  EXPECT_TRUE(Removed().empty()) << "removed twice";
}

TEST_F(GlidraTask, VersionsOfControllerAndRemote) {
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.3"));
  struct Case {
    U8 sub, file;
    U16 version;
    U16 controller, remote;
  } cases[] = {{0, 'C', 0x312, 0x312, 0}, {0, 'R', 0, 0x312, 1}, {0, 'R', 0x205, 0x312, 0x205},
               {2, 'C', 0x999, 0x312, 0x205}, {0, 'X', 0x999, 0x312, 0x205}};
  T_GLIDRA_vSetSoftwareVersions(0, 0);
  for (const Case& c : cases) {
    GMSG_GLIDRA_SWUPD v{c.sub, c.file, c.version};
    ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_SWUPDATE, T_GLIDRA_bGmsgSwUpdate, &v, Ip("10.1.2.3")));
    EXPECT_EQ(T_GLIDRA_u16GetVersion(), c.controller);
    EXPECT_EQ(T_GLIDRA_u16GetRemoteSwVersion(), c.remote);
  }
}

TEST_F(GlidraTask, RegistrationIsAnsweredAtTheRealAddress) {
  T_GLIDRA_vInit();
  GMSG_GLIDRA_REGISTER r{0x02020000u, 50950};
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_REGISTER, T_GLIDRA_bGmsgGlidraRegister, &r, Ip("10.1.2.3"), 77, 50951));
  ASSERT_EQ(g_sent.size(), 4u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_REGISTER_ACK);
  EXPECT_EQ(g_sent[0].to, Ip("10.1.2.3"));
  EXPECT_EQ(g_sent[0].port, 50951u);
  EXPECT_EQ(g_sent[0].token, 77u);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{0x0202}));
  EXPECT_EQ(g_sent[1].u8FileId, 'R');
  EXPECT_EQ(g_sent[2].u8FileId, 'C');
  EXPECT_EQ(g_sent[2].port, 50950u);
  // A newer controller connects once its start-up values came.
  EXPECT_EQ(g_sent[3].id, (U32)GMSG_ID_GLDA_MOTOR_INIT);
  EXPECT_FALSE(T_GLIDRA_bUnitFound());
}

TEST_F(GlidraTask, OnlyTheRegisteredControllerIsHeard) {
  T_GLIDRA_vInit();
  const U32 a = Ip("10.1.2.3"), b = Ip("10.1.2.4");
  struct Case {
    U32 id;
    bool before;  // from anyone before a registration
  } cases[] = {
      {GMSG_ID_GLIDRA_REGISTER, true},      {GMSG_ID_GLIDRA_AUTH, true},        {GMSG_ID_STATUS, true},
      {GMSG_ID_GLIDRA_STATUS_REPORT, true}, {GMSG_ID_GLIDRA_EXT_STATUS, true},  {GMSG_ID_GLIDRA_ACK, true},
      {GMSG_ID_GLIDRA_COMMAND, false},      {GMSG_ID_GLIDRA_CONFIG_LIST, false}, {GMSG_ID_GLDA_U_STORE_WAYPOINT, false},
      {GMSG_ID_GLIDRA_SWUPDATE, false},
  };
  for (const Case& c : cases) EXPECT_EQ(T_GLIDRA_bPeerAccepted(c.id, b) != FALSE, c.before) << std::hex << c.id;
  Register(a);
  for (const Case& c : cases) {
    EXPECT_TRUE(T_GLIDRA_bPeerAccepted(c.id, a)) << std::hex << c.id;
    EXPECT_FALSE(T_GLIDRA_bPeerAccepted(c.id, b)) << std::hex << c.id;
  }
}

TEST_F(GlidraTask, AnAuthenticationIsAnsweredToItsSenderWithItsToken) {
  T_GLIDRA_vInit();
  GLCRYPT_AUTH request{};
  for (int i = 0; i < 16; i++) request.au8Key[i] = static_cast<U8>(i * 3);
  GLCRYPT_AUTH wire = request;
  U_GLCRYPT_vEncryptAuth(&wire);
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_AUTH, T_GLIDRA_bGmsgAuthenticate, &wire, Ip("10.1.2.5"), 91));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_AUTH);
  EXPECT_EQ(g_sent[0].to, Ip("10.1.2.5"));
  EXPECT_EQ(g_sent[0].token, 91u);
  EXPECT_TRUE(U_GLCRYPT_bHasDataKey());
}

TEST_F(GlidraTask, TheMapHoldsItsFortyFourRowsInOrder) {
  const U32 ids[GLIDRA_MAP_ROWS] = {
      0x000001, 0x1C0001, 0x1C0054, 0x1C0055, 0x1C0005, 0x1C0009, 0x1C0056, 0x1C0057, 0x1C0058, 0x1C002E, 0x1C0059,
      0x1C0048, 0x1C004B, 0x1C004C, 0x1C004F, 0x1C0015, 0x1C0017, 0x1C004D, 0x1C004E, 0x1C0050, 0x1C0031, 0x1C0052,
      0x1C0061, 0x1C005E, 0x1C005F, 0x1C0051, 0x1C005A, 0x1C005B, 0x1C0022, 0x1C0066, 0x1C0026, 0x1C0027, 0x1C002A,
      0x1C003C, 0x1C003D, 0x1C0046, 0x1C0065, 0x1C0060, 0x1C0029, 0x1C4001, 0x1C0037, 0x1C0035, 0x1C003E, 0x1C0025};
  for (int i = 0; i < GLIDRA_MAP_ROWS; i++) {
    EXPECT_EQ(s_GLIDRA_MsgMapInfo[i].MsgIdType, ids[i]) << i;
    EXPECT_NE(s_GLIDRA_MsgMapInfo[i].pfHandler, nullptr) << i;
    EXPECT_NE(s_GLIDRA_MsgMapInfo[i].pDataType, nullptr) << i;
  }
  EXPECT_EQ(s_GLIDRA_MsgMapInfo[GLIDRA_MAP_ROWS].MsgIdType, 0u);
  EXPECT_EQ(s_GLIDRA_MsgMapInfo[31].pDataType, &DT_GLIDRA_COMMAND);
  EXPECT_EQ(s_GLIDRA_MsgMapInfo[2].pDataType, &DT_GLDA_U_TREKLA);
}

TEST_F(GlidraTask, TheDisplayRecordingTakesPointsTenMetresApartAndAsksAtItsEnd) {
  T_GLIDRA_vInit();
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 6000000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 100000, P_NORMAL);
  T_GLIDRA_vSetDisplayRecording(TRUE, 350);
  // Steps along the grid's north axis: less than 10 m is not taken.
  struct Step {
    S32 north;
    U32 count;
  } steps[] = {{4, 350}, {9, 350}, {60, 351}, {65, 351}, {200, 352}, {400, 352}};
  for (const Step& s : steps) {
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 6000000 + s.north, P_NORMAL);
    T_GLIDRA_vHandleTimer();
    EXPECT_EQ(T_GLIDRA_u32DisplayRecordCount(), s.count) << s.north;
  }
  // The tick that found 352 points stopped the recording and asks.
  const char* shown = T_NAV_CONF_pcShownStatement();
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown, "Save Current Trekla?");
  T_NAV_CONF_vRemoveAllMatching(shown);
}
