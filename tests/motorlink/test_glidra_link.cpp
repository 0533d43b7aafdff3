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
#include <map>
#include <random>
#include <set>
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
#include "kernel/l_mem.h"
#include "kernel/l_mutex.h"
#include "motorlink/t_glidra_link.h"
#include "motorlink/u_glidra.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_glidra_ftc.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "storage/t_mmc.h"
#include "common/u_unicode.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"
#include "ui/u_menu.h"

namespace {

// Turns pairs of hex digits into bytes, so "00ff" becomes the two bytes 0 and 255. The loop needs
// two characters per step, so an odd last digit is dropped without notice. A pair that does not
// begin with a hex digit makes std::stoul throw, which fails the test.
std::vector<U8> FromHex(const std::string& h) {
  std::vector<U8> v;
  for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<U8>(std::stoul(h.substr(i, 2), nullptr, 16)));
  return v;
}

// Gives lower-case hex with no separators, the same form the openssl pipeline below produces, so
// results can be compared as strings. The buffer holds two digits and the terminator. The width of
// two keeps leading zeros: bytes 01 a0 give "01a0", and byte i of the input starts at character 2
// * i of the text.
std::string Hex(const U8* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// Asks the shell whether the tool is there; exit status 0 means yes. The tests that compare
// against openssl skip themselves on a machine without it instead of failing.
bool HaveOpenssl() { return pelvar_test_run("command -v openssl >/dev/null", nullptr) == 0; }

// openssl enc with the arguments over the bytes; the output in hex.
std::string Openssl(const std::string& args, const std::vector<U8>& in) {
  // The input travels through a file in a scratch directory that is removed again before
  // returning. With -nopad in the arguments the input has to be a whole number of 16-byte blocks,
  // otherwise openssl refuses it and the output is no valid comparison.
  const std::string base = pelvar_test_base();
  const std::string path = base + "/in.bin";
  // The stream is a temporary, so it is flushed and closed at the end of this statement. That
  // matters because openssl opens the same file in the next command; a named stream would still
  // hold the bytes in its buffer.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(in.data()), (std::streamsize)in.size());
  std::string out;
  // od prints plain bytes without offsets, and its -v stops it from replacing repeated rows by an
  // asterisk. tr then removes blanks and line ends, which leaves exactly the form Hex() gives.
  pelvar_test_run("openssl enc " + args + " -in '" + path + "' | od -An -tx1 -v | tr -d ' \\n'", &out);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return out;
}

// Reads a little-endian word byte by byte, whatever the host's order and alignment. Each byte is
// widened to U32 before its shift, since a byte of 0x80 or more shifted by 24 as an int would
// overflow. Bytes 44 33 22 11 give 0x11223344.
U32 Le32(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }

}  // namespace

// ---- The block cipher ------------------------------------------------------------------

TEST(Aes, TheFipsExamplesEncipherAndDecipherWithTheirRounds) {
  // One plain block under three key lengths. The round count follows from the length as bits / 32
  // + 6: 128 gives 10, 192 gives 12 and 256 gives 14. The setup functions return this number and
  // the block functions need it back.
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
    // Enciphering and deciphering use separate schedules made from the same key. They are not
    // interchangeable, so both are built here, each in an array large enough for the longest key.
    U32 rk[U_AES_MAX_ROUND_KEY_WORDS], dk[U_AES_MAX_ROUND_KEY_WORDS];
    ASSERT_EQ(U_AES_nSetupEncrypt(rk, key.data(), c.bits), c.rounds);
    ASSERT_EQ(U_AES_nSetupDecrypt(dk, key.data(), c.bits), c.rounds);
    U8 block[16];
    memcpy(block, plain.data(), 16);
    // Source and destination are the same block, which also checks that the cipher copes with
    // working in place. The deciphering below starts from this result, so the round trip has to
    // end at the plain block again.
    U_AES_vEncrypt(rk, c.rounds, block, block);
    EXPECT_EQ(Hex(block, 16), c.cipher) << c.bits;
    U_AES_vDecrypt(dk, c.rounds, block, block);
    EXPECT_EQ(Hex(block, 16), Hex(plain.data(), 16)) << c.bits;
  }
  U32 rk[U_AES_MAX_ROUND_KEY_WORDS];
  const U8 key[32] = {};
  // Key lengths other than 128, 192 and 256 bits are refused with a round count of 0. A caller can
  // therefore tell a failed setup from the return value alone, without looking at the schedule.
  EXPECT_EQ(U_AES_nSetupEncrypt(rk, key, 160), 0);
  EXPECT_EQ(U_AES_nSetupDecrypt(rk, key, 64), 0);
}

TEST(Aes, BlocksAndChainsAgreeWithOpenssl) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl";
  // The openssl command line is first checked against two known answers. If the options or the
  // pipeline were wrong, these comparisons would fail here, and the random data below would not be
  // blamed for it.
  EXPECT_EQ(Openssl("-aes-128-ecb -nopad -K 000102030405060708090a0b0c0d0e0f",
                    FromHex("00112233445566778899aabbccddeeff")),
            "69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_EQ(Openssl("-aes-256-ecb -nopad -K 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                    FromHex("00112233445566778899aabbccddeeff")),
            "8ea2b7ca516745bfeafc49904b496089");
  // The fixed seed makes the generator yield the same key and data on each run, so a failure can
  // be repeated. The 80 data bytes are five blocks, enough for the chaining to cross four block
  // borders.
  std::mt19937 rng(7);
  std::vector<U8> key(16), data(80);
  for (U8& b : key) b = static_cast<U8>(rng());
  for (U8& b : data) b = static_cast<U8>(rng());
  U32 rk[U_AES_MAX_ROUND_KEY_WORDS], dk[U_AES_MAX_ROUND_KEY_WORDS];
  // The round count of the enciphering schedule also serves the deciphering below, because both
  // schedules come from the same 128-bit key. That is why the second setup's return value is not
  // kept.
  const int nr = U_AES_nSetupEncrypt(rk, key.data(), 128);
  U_AES_nSetupDecrypt(dk, key.data(), 128);
  std::vector<U8> chained = data;
  // The chain function takes no starting vector. Its agreement with openssl's CBC mode under a
  // vector of sixteen zero bytes shows that it starts from a zero block, a fact the bodies further
  // down depend on.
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
  // Builds an enciphering descriptor around a record of n raw bytes, so that body lengths can be
  // tested that the real records do not have. The descriptor for commands is copied and its list
  // of inner types is replaced, which keeps its serialising functions and changes just what they
  // carry.
  explicit PlainOf(int n)
      : plain{"DT_TEST_PLAIN", G_DF_OPAQUE, G_DU_NONE, 0, nullptr, nullptr, n, 1, DATATYPE_STANDARD_FUNCTIONS, nullptr},
        list{&plain, nullptr},
        wrapped(DT_GLIDRA_COMMAND) {
    wrapped.DataTypes = list;
  }
  // The members point at each other: the list holds the address of the plain descriptor, and the
  // wrapped one holds the address of the list. An object must therefore stay where it was built; a
  // copy would keep pointing into the original. The list ends with a null pointer.
  G_DATA_TYPE plain;
  const G_DATA_TYPE* list[2];
  G_DATA_TYPE wrapped;
};

// Plays the controller's side of the cipher for the tests below. Exchange() hands the unit a data
// key, Body() lets a descriptor serialise and encipher a value, and Decipher() opens the result
// with the key the test itself chose. Exchange() has to come first, as without a data key nothing
// is serialised.
class GlcryptBody : public ::testing::Test {
 protected:
  void SetUp() override {
    // One test of this fixture loads its own key and increments, and the cipher module keeps such
    // state between tests. Loading the settings with no path and dropping the data key puts each
    // test at the same starting point.
    ASSERT_TRUE(U_GLCRYPT_bLoadSettings(nullptr));
    U_GLCRYPT_vClearDataKey();
  }
  // The controller's side of an exchange with a fresh random block, data
  // key and challenge; the answer as the display gives it, deciphered.
  GLCRYPT_AUTH Exchange(U32 seed) {
    // The seed differs from test to test, so the keys and random blocks differ too, but a given
    // test sees the same bytes on each run.
    std::mt19937 rng(seed);
    for (U8& b : m_request.au8Random) b = static_cast<U8>(rng());
    for (U8& b : m_request.au8Key) b = static_cast<U8>(rng());
    for (U8& b : m_request.au8Chal) b = static_cast<U8>(rng());
    // The request stays in the clear in the member, because Decipher() and the comparisons need
    // its key and random block later. The copy is worked on in place three times: enciphered as
    // the controller would send it, replaced by the unit's answer, and deciphered for the caller.
    GLCRYPT_AUTH wire = m_request;
    U_GLCRYPT_vEncryptAuth(&wire);
    EXPECT_TRUE(U_GLCRYPT_bAnswerAuth(&wire));
    U_GLCRYPT_vDecryptAuth(&wire);
    return wire;
  }
  // The body of the value, as serialised by the descriptor.
  std::vector<U8> Body(const G_DATA_TYPE* t, void* value) {
    // The serialiser allocates the buffer itself and returns the number of bytes, so the contents
    // are copied out before the block goes back to the heap. A result of zero or less gives an
    // empty vector, which is how a test sees that nothing was serialised.
    void* out = nullptr;
    int remaining = 0, size = 0;
    const int n = t->pfSerialize(value, &out, &remaining, &size, t);
    std::vector<U8> v;
    if (n > 0) v.assign(static_cast<U8*>(out), static_cast<U8*>(out) + n);
    if (out != nullptr) H_MEMORY_vFree(out);
    return v;
  }
  // Takes the body by value and deciphers that copy, so the caller's enciphered bytes stay as they
  // were. The chain starts from zero, and the first 16 bytes of the result are therefore the
  // vector block that the sender put in front of the length and the record.
  std::vector<U8> Decipher(std::vector<U8> body) {
    U32 dk[U_AES_MAX_ROUND_KEY_WORDS];
    const int nr = U_AES_nSetupDecrypt(dk, m_request.au8Key, 128);
    U_GLCRYPT_vChainDecrypt(body.data(), (U32)body.size(), dk, nr);
    return body;
  }
  // The latest request in the clear. Its key is the data key of the bodies, its random block is
  // where their vectors start, and its challenge is what the answer has to encipher.
  GLCRYPT_AUTH m_request{};
};

}  // namespace

TEST_F(GlcryptBody, TheAnswerChangesOnlyTheResponseAndTheRandomWord) {
  const GLCRYPT_AUTH answer = Exchange(1);
  U32 rk[U_AES_MAX_ROUND_KEY_WORDS];
  const int nr = U_AES_nSetupEncrypt(rk, m_request.au8Key, 128);
  U8 response[16];
  // The expected response is computed here independently: the challenge as one single block under
  // the data key that came in the same request. A side that does not have the data key could not
  // produce it.
  U_AES_vEncrypt(rk, nr, m_request.au8Chal, response);
  EXPECT_EQ(Hex(answer.au8Chal, 16), Hex(response, 16));
  // Of the random block just the first four bytes change, read as a little-endian word to which
  // the configured addend is added. The sum is a U32 and may wrap past zero on both sides of the
  // comparison. The other 12 bytes and the key come back unchanged.
  EXPECT_EQ(Le32(answer.au8Random), Le32(m_request.au8Random) + U_GLCRYPT_u32AnswerAddend());
  EXPECT_EQ(Hex(answer.au8Random + 4, 12), Hex(m_request.au8Random + 4, 12));
  EXPECT_EQ(Hex(answer.au8Key, 16), Hex(m_request.au8Key, 16));
  EXPECT_TRUE(U_GLCRYPT_bHasDataKey());
}

TEST_F(GlcryptBody, NothingIsSerialisedOrAcceptedBeforeAnExchange) {
  // With no data key the serialiser has to return nothing at all, not a body in the clear. An
  // empty result is the sign that the record stayed here.
  GMSG_GLIDRA_CMD cmd{56, 0, 0};
  EXPECT_TRUE(Body(&DT_GLIDRA_COMMAND, &cmd).empty());
  // The body has a size that is accepted once a key exists, two whole blocks. The refusal can thus
  // only come from the missing data key and not from the length check. The value pointer has to
  // stay null, as there is nothing a caller could free.
  std::vector<U8> body(32, 0);
  void* value = nullptr;
  int remaining = 32, size = 0;
  EXPECT_LT(DT_GLIDRA_COMMAND.pfDeserialize(&value, body.data(), &remaining, &size, &DT_GLIDRA_COMMAND), 0);
  EXPECT_EQ(value, nullptr);
}

TEST_F(GlcryptBody, BodiesHaveTheVectorTheLengthTheRecordAndTheFiller) {
  Exchange(2);
  // The length is 16 for the vector block, 2 for the length field and n for the record, rounded up
  // to whole blocks. For 12 bytes that is 30, so 32 with 2 of filler; for 14 it is exactly 32 with
  // none; for 15 it is 33, so 48 with 15 of filler.
  struct Case {
    int n, length, filler;  // filler: bytes taken from the end of the previous vector block
  } cases[] = {{12, 32, 2}, {14, 32, 0}, {15, 48, 15}};
  for (const Case& c : cases) {
    PlainOf t(c.n);
    std::vector<U8> record(static_cast<size_t>(c.n));
    for (int i = 0; i < c.n; i++) record[static_cast<size_t>(i)] = static_cast<U8>(0xA0 + i);
    U8 before[16];
    // The vector has to be read before the body is made, because serialising steps it. The old
    // value is needed twice below: stepped, it is the first block of the body, and its tail
    // supplies the filler.
    U_GLCRYPT_vGetIVector(before);
    const std::vector<U8> body = Body(&t.wrapped, record.data());
    ASSERT_EQ((int)body.size(), c.length) << c.n;
    // The length function has to name the size that the serialiser really produces. Whoever relies
    // on it to announce or reserve space would otherwise be off by whole blocks.
    EXPECT_EQ(U_GLCRYPT_nGmsgLength(record.data(), &t.wrapped), c.length);
    const std::vector<U8> plain = Decipher(body);
    U8 stepped[16];
    memcpy(stepped, before, 16);
    // Only the first word of the vector moves, as a little-endian number that may wrap. The loop
    // writes it back byte by byte, lowest first, and the remaining 12 bytes are those copied from
    // the old vector.
    const U32 w = Le32(before) + U_GLCRYPT_u32VectorStep();
    for (int i = 0; i < 4; i++) stepped[i] = static_cast<U8>(w >> (8 * i));
    EXPECT_EQ(Hex(plain.data(), 16), Hex(stepped, 16)) << c.n;
    EXPECT_EQ(plain[16] | plain[17] << 8, c.n);
    EXPECT_EQ(Hex(plain.data() + 18, (size_t)c.n), Hex(record.data(), record.size()));
    ASSERT_EQ(18 + c.n + c.filler, c.length);
    // The filler comes from the end of the vector block as it was before the step. For the 12-byte
    // record that is bytes 14 and 15 of the old block, and for the 15-byte record bytes 1 to 15.
    EXPECT_EQ(Hex(plain.data() + 18 + c.n, (size_t)c.filler), Hex(before + 16 - c.filler, (size_t)c.filler)) << c.n;
    // Back through the deserialiser.
    std::vector<U8> wire = body;
    // The deserialiser wants a writable buffer, hence the copy of the constant body. It allocates
    // the value, and the block is given back through the deallocator of the same descriptor, which
    // knows what belongs to it.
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
  // A good body to spoil. The command record is 16 bytes long, so 18 + 16 = 34 bytes are rounded
  // up to the 48 expected here.
  const std::vector<U8> good = Body(&DT_GLIDRA_COMMAND, &cmd);
  ASSERT_EQ(good.size(), 48u);
  // The sizes cover the ways a body can be too short: nothing, a vector block without a length
  // field, a size that is no multiple of 16, and one byte less than the whole. Each has to give -1
  // and leave the value null.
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
  // The body has 48 bytes, of which 18 are taken by the vector and the length field, so a record
  // can have 30 at most. A claimed length of 31 is the smallest one that reaches past the end.
  plain[16] = 31;
  plain[17] = 0;
  // The altered text is enciphered again under the same data key and chain, so the length field is
  // the one thing wrong with it. Were the ciphertext changed instead, the refusal could come from
  // scrambled contents.
  U_GLCRYPT_vChainEncrypt(plain.data(), (U32)plain.size(), ek, nr);
  void* value = nullptr;
  int remaining = (int)plain.size(), size = 0;
  EXPECT_EQ(DT_GLIDRA_COMMAND.pfDeserialize(&value, plain.data(), &remaining, &size, &DT_GLIDRA_COMMAND), -1);
}

TEST_F(GlcryptBody, VectorsStepFromTheReceivedRandomBlock) {
  Exchange(4);
  GMSG_GLIDRA_CMD a{12, 0, 0}, b{13, 0, 0};
  // The order of these two statements matters, as each serialising advances the stored vector by
  // one step. The difference of the two leading words is taken as U32 and stays right even when
  // the word wraps between the bodies.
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
  // Read before the body is made, for the same reason as above: afterwards the stored vector is
  // already the stepped one, and the filler could not be checked against the old block.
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
  // Each number of the body stands lowest byte first. The length 16 is written as 1000, the
  // command 56 as 38000000 and the parameter 0x11223344 as 44332211. The sum is 16 + 2 + 16 + 14 =
  // 48 bytes, three blocks.
  EXPECT_EQ(plain, Hex(stepped, 16) + "1000" + "01000000" + "38000000" + "44332211" + "09000000" + Hex(iv + 2, 14));
}

TEST_F(GlcryptBody, AFollowBodyDeciphersWithOpensslToThePathItCarries) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl";
  Exchange(11);
  // Three points, each as two words in the link's unit, which makes 24 bytes at the end of the
  // record.
  std::vector<S32> words = {-6000000, 300000000, -6000600, 300006000, -5999400, 300012000};
  GMSG_GLDA_U_TREKLA path{};
  path.u32commFlags = 1;
  U_UNICODE_vFromVD(path.uName, "TK0007", GLIDRA_NAME_UNITS, 0);
  path.u32UID_L = 0x55667788;
  path.u32UID_H = 0x11223344;
  path.u32TotalLength = 1234;
  // The member count of the array is in words, not in points, so it is 6 here. The array only
  // borrows the vector's storage, which therefore has to live until both serialisers have run.
  path.daPoints.nMembers = static_cast<int>(words.size());
  path.daPoints.pData = words.data();
  const std::vector<U8> plainRecord = Body(&uDT_GLDA_U_TREKLA, &path);
  ASSERT_GE(plainRecord.size(), 4 + 76 + 4 + 24u);
  const std::vector<U8> body = Body(&DT_GLDA_U_TREKLA, &path);
  // Adding 33 and clearing the low four bits is the same as rounding the record plus 18 up to a
  // multiple of 16. A record of 108 bytes gives 141 and then 128, just as 126 rounded up does.
  ASSERT_EQ(body.size(), (plainRecord.size() + 33) & ~size_t{15});
  const std::string plain = Openssl("-d -aes-128-cbc -nopad -iv 00000000000000000000000000000000 -K " +
                                        Hex(m_request.au8Key, 16),
                                    body);
  // After the vector block: the length, then the record as the plain
  // serialiser writes it, the coordinate words last.
  const U16 m = static_cast<U16>(plainRecord.size());
  const U8 len[2] = {static_cast<U8>(m), static_cast<U8>(m >> 8)};
  // The plain text is a hex string, where one byte takes two characters. The length field at byte
  // 16 is therefore found at character 32, and the record at byte 18 starts at character 36.
  EXPECT_EQ(plain.substr(32, 4), Hex(len, 2));
  EXPECT_EQ(plain.substr(36, 2 * plainRecord.size()), Hex(plainRecord.data(), plainRecord.size()));
  std::vector<U8> wire(words.size() * 4);
  memcpy(wire.data(), words.data(), wire.size());
  // The coordinate words have to appear in the record as they lie in memory. This holds on a
  // little-endian host, where the memory image and the order on the wire are the same.
  EXPECT_NE(plain.find(Hex(wire.data(), wire.size())), std::string::npos) << plain;
}

TEST_F(GlcryptBody, KeySettingsComeFromTheConfigurationAndAnOpenKeyFileIsRefused) {
  const std::string base = pelvar_test_base();
  const std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  std::ofstream(base + "/glidra.key") << key << "\n";
  // The key is 64 hex digits, thus 32 bytes or 256 bits. The configuration names its file without
  // a directory, and the two files are written side by side. The two increments are given once in
  // hex and once in decimal, so that both notations are tried.
  std::ofstream(base + "/glidra.conf") << "# the link's keys\nkey_file = glidra.key\nanswer_addend = 0x1234\n"
                                          "vector_step = 7\n";
  const std::string conf = base + "/glidra.conf";
  // A key file that group or others may read is refused, although its contents are good. After
  // such a refusal no request may be answered either, which the zeroed request below checks. With
  // mode 0600 the same files are accepted.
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
  // The controller's side is done by hand here, with the configured 256-bit key over the whole
  // request. If the unit had used a different key, its answer would not decipher to the expected
  // word.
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
  // The random block of the request is all zero, so the answer's first word is the addend alone: 0
  // + 0x1234.
  EXPECT_EQ(Le32(wire.au8Random), 0x1234u);
  // Opening the stream truncates the configuration, so the file now holds this one line. A value
  // that is no number makes the whole load fail. A configuration file that does not exist, on the
  // other hand, is accepted.
  std::ofstream(conf) << "vector_step = many\n";
  EXPECT_FALSE(U_GLCRYPT_bLoadSettings(conf.c_str()));
  EXPECT_TRUE(U_GLCRYPT_bLoadSettings((base + "/absent.conf").c_str()));
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// ---- The link task ---------------------------------------------------------------------

namespace {

// What the recording sender keeps of one outgoing message. The address, port and token are filled
// for each kind; of the payload fields only those of its own kind are set, and the rest stay empty
// or zero. The payload is copied, so a test can look at it after the sender's own data is gone.
struct SENT {
  U32 id;
  U32 to;
  U32 port;
  U64 token;
  std::vector<U32> words;  // a command record, a bare U32, a configuration item or a waypoint's flags and place
  U8 u8FileId;
  U8 u8SubCmd;
  U16 u16Version;
  std::vector<S32> points;  // a path's coordinate words, a route's points (x, y), a list's indexes
  GMSG_GLDA_U_WAYPOINT waypoint{};  // a waypoint payload as it went
};
// The messages in the order they were sent. Tests clear the list just before the step they
// examine, because starting and registering send messages of their own that would shift the
// indexes.
std::vector<SENT> g_sent;
void* g_pPage = nullptr;  // where a page test's sender puts the entries

// Stands in for the network. The kind of payload is told by the address of its descriptor, since
// the data arrives as a bare pointer, and a kind not listed here is kept with no words. Returning
// TRUE makes the link believe that the message went out.
BOOLEAN Record(MBOX, const GMSG_ADDRESS* pDst, U32 eMsgId, const G_DATA_TYPE* t, void* pData, U64 token) {
  SENT s{eMsgId, pDst->u.Socket.u32Address, pDst->u.Socket.u32Port, token, {}, 0, 0, 0, {}, {}};
  if (t == &DT_GLIDRA_COMMAND) {
    const auto* c = static_cast<const GMSG_GLIDRA_CMD*>(pData);
    s.words = {c->u32Command, c->u32CmdParam1, c->u32CmdParam2};
  } else if (t == &DT_UNSIGNED32) {
    s.words = {*static_cast<const U32*>(pData)};
  } else if (t == &DT_GLIDRA_CFGITEM) {
    const auto* c = static_cast<const GMSG_GLIDRA_CFGITEM*>(pData);
    s.words = {c->tConfigId, c->u32ConfigValu};
  } else if (t == &DT_GLIDRA_SWUPD) {
    const auto* u = static_cast<const GMSG_GLIDRA_SWUPD*>(pData);
    s.u8FileId = u->u8FileId;
    s.u8SubCmd = u->u8SubCmd;
    s.u16Version = u->u16Version;
  } else if (t == &DT_GLIDRA_CFGLIST) {
    const auto* l = static_cast<const GMSG_GLIDRA_CFGLIST*>(pData);
    // The announced number comes first and then identifier and value in turn. Item k, counted from
    // 0, therefore has its identifier at index 1 + 2 * k and its value right behind it.
    s.words.push_back(l->nNumberConfig);
    for (int i = 0; i < l->daConfigItems.nMembers; i++) {
      const auto& c = static_cast<const GMSG_GLIDRA_DBCONFIG*>(l->daConfigItems.pData)[i];
      s.words.push_back(c.tConfigId);
      s.words.push_back(c.u32ConfigValu);
    }
  } else if (t == &DT_GLDA_U_TREKLA) {
    const auto* p = static_cast<const GMSG_GLDA_U_TREKLA*>(pData);
    // Tests refer to these by position: flags, style, colour and the number of coordinate words
    // carried. The last one counts words and not points, so it is twice the number of points, or 0
    // when an answer leaves the points out.
    s.words = {p->u32commFlags, p->u32Style, p->u32Color, static_cast<U32>(p->daPoints.nMembers)};
    for (int i = 0; i < p->daPoints.nMembers; i++) s.points.push_back(static_cast<const S32*>(p->daPoints.pData)[i]);
  } else if (t == &DT_GLDA_U_ROUTE) {
    const auto* r = static_cast<const GMSG_GLDA_U_ROUTE*>(pData);
    s.words = {r->u32commFlags, r->u32Count, r->u32TargetPt, static_cast<U32>(r->daWaypts.nMembers)};
    for (int i = 0; i < r->daWaypts.nMembers; i++) {
      const auto& w = static_cast<const GMSG_GLDA_U_WAYPOINT*>(r->daWaypts.pData)[i];
      s.points.push_back(w.s32coordX);
      s.points.push_back(w.s32coordY);
    }
  } else if (t == &DT_GLDA_U_QUERY_LIST) {
    // For this kind the data is the array itself and not a record that contains one. The indexes
    // go to the points and the distances to the words, both in the order of the list.
    const auto* a = static_cast<const DYNAMIC_ARRAY*>(pData);
    for (int i = 0; i < a->nMembers; i++) {
      const auto& e = static_cast<const QUERY_LIST_DATA*>(a->pData)[i];
      s.points.push_back(e.u16Index);
      s.words.push_back(e.u16Distance);
    }
  } else if (t == &DT_GLDA_U_WAYPOINT) {
    const auto* w = static_cast<const GMSG_GLDA_U_WAYPOINT*>(pData);
    s.words = {w->u32commFlags, static_cast<U32>(w->s32coordX), static_cast<U32>(w->s32coordY)};
    s.waypoint = *w;
  } else if (t == &DT_UNSIGNED64) {
    const U64 v = *static_cast<const U64*>(pData);
    // A 64-bit identifier is split with its low half first, so 0x0102030405060708 is kept as
    // 0x05060708 and 0x01020304.
    s.words = {static_cast<U32>(v), static_cast<U32>(v >> 32)};
  }
  g_sent.push_back(s);
  return TRUE;
}

// The result is in network byte order. Peers, the controller's address and the recorded
// destinations are in the same form, so they can be compared without converting.
U32 Ip(const char* text) { return inet_addr(text); }

// Runs the link task without a task or a network. Messages are given straight to the handlers by
// Deliver(), changed settings by NewData() and seconds by the timer function, while what the link
// sends lands in the recorded list.
class GlidraTask : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    // The base fixture has to come first, since it provides the database that the lines after it
    // write to. The sender is installed last, after the record has been emptied.
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    // The menu task's mailbox, where the link's menu changes go.
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    g_sent.clear();
    T_GLIDRA_vSetAnnouncement(FALSE);
    T_GLIDRA_vSetSender(Record);
  }
  void TearDown() override {
    // The recorder is taken out before the base is torn down, and the menu changes still waiting
    // are thrown away. Left in the mailbox they would show up in the next test that looks there.
    T_GLIDRA_vSetSender(nullptr);
    pelvar_test_drain(M_MENU, [](GENERIC_MESSAGE*) { return std::string(); });
    PelvarDatabaseTest::TearDown();
  }
  // A message as the map hands it to its handler, when the link takes it
  // from that real address.
  bool Deliver(U32 id, GMSG_HANDLER_FP handler, void* body, U32 peer, U64 token = 5, U32 srcPort = 50946) {
    // Carries two addresses on purpose. The one in the header is a made-up one, while the peer
    // address stands for where the message really came from. An answer or a check that used the
    // header's address would give itself away. The port and the token of the header do count.
    GMSG_HEADER h{};
    h.u32MsgId = id;
    GMSG_vMakeSocketAddress(&h.SrcAddress, Ip("10.9.9.9"), srcPort);  // what a header claims counts for nothing
    h.u64Token = token;
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.pStructMsg = body;
    info.u32PeerAddress = peer;
    info.bReceived = TRUE;
    // The check on the sender comes before the handler, and a refused message does not reach the
    // handler at all. The false result lets a test tell "not listened to" from "handled without
    // effect".
    if (!T_GLIDRA_bPeerAccepted(id, peer)) return false;
    handler(M_GLIDRA, &info, nullptr, nullptr);
    return true;
  }
  void Register(U32 peer, U32 version = 0x02010000u) {
    // The default version is one that connects at once. With 0x02020000 or newer values in its
    // place the controller is registered but not yet found, and a test has to send the start-up
    // values as well.
    GMSG_GLIDRA_REGISTER r{version, 50946};
    ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_REGISTER, T_GLIDRA_bGmsgGlidraRegister, &r, peer));
  }
  void NewData(const char (&id)[5], DB_DATA_TYPE v) {
    // Builds the notice for a changed item and hands it directly to the link. The item itself is
    // not written to the database, so this exercises the reaction to the notice and not the
    // storing. The array type admits just names of four characters and the terminator.
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(id);
    m.dbValue = v;
    m.bValid = TRUE;
    T_GLIDRA_vHandleMessage(&m.Header);
  }
  // The menu items the link removed since the last look, by English name.
  std::vector<std::string> Removed() {
    // Empties the menu task's mailbox, so a second call reports just what came after the first.
    // Registrations found on the way are dropped. An item of a sub-menu is given as "item from
    // sub-menu", others by the bare name.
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
  // The exit happens in a child process, so the test program itself survives. Standard output is
  // redirected to standard error there, because that is the stream the expected text is looked for
  // in. The item is given to mailbox 40 first, and the start-up has to end with exit code 10 when
  // it finds the foreign owner.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        H_DATABASE_bUpdateEverythingU32(FCID("TGL2"), 40, P_TESTMODE, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
        T_GLIDRA_vInit();
      },
      ::testing::ExitedWithCode(10), "Somebody else registered the GLIDRA Task Mailbox");
}

TEST_F(GlidraTask, StartUpPublishesTheMailboxAndTheSettings) {
  // The clock item is set before the start, so that the link finds a value to copy. The start-up
  // is expected to put the same 0x5000 into "SICT".
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 0x5000, P_NORMAL);
  T_GLIDRA_vInit();
  EXPECT_EQ(pelvar_test_s32("TGL2", -1), M_GLIDRA);
  EXPECT_EQ(pelvar_test_s32("SICT", -1), 0x5000);
  EXPECT_EQ(pelvar_test_s32("IDWP", -1), 0xFFFF);
  EXPECT_EQ(pelvar_test_s32("SINE", -1), 1);
  float f = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SIBT"), &f, nullptr, nullptr));
  // Distances are kept in metres while the defaults are round numbers of feet: 528 ft become
  // 160.93 m, and 50 ft become 15.24 m.
  EXPECT_NEAR(f, 528 * 0.3048, 0.01);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SIOC"), &f, nullptr, nullptr));
  EXPECT_NEAR(f, 50 * 0.3048, 0.01);
}

TEST_F(GlidraTask, TheTwentiethSilentSecondLosesTheController) {
  T_GLIDRA_vInit();
  // From here one call of the timer function stands for one second. Fifteen pass in silence, then
  // a report from a foreign address is refused before it can touch the count, and one from the
  // controller's own address sets it back to 0.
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
  // The count starts again at 0, so these calls bring it to 19, one short of the limit. The next
  // one has to drop the controller, clear "GLUF" and set the address back to 0.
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
  // Registering sends messages itself, so the record is emptied before the changes under test.
  g_sent.clear();
  // The value travels doubled as a whole number, so 3.5 becomes 7 in the first parameter of
  // command 41. The switch "GLRP" goes unchanged as command 24. Both go to the port the controller
  // gave when it registered, with token 0, as they answer no request.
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
  // The switch has to be off before the start, because the start-up reads it. The controller still
  // registers and is found; what is missing is the permission to navigate.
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
  // The settings list again, then the navigation state.
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_STARTUP_CONFIG);
  EXPECT_EQ(g_sent[1].words, (std::vector<U32>{36, 1, 0}));
  g_sent.clear();
  NewData("SWID", DB_VALUE_BITS32(12));
  // A distance setting is sent in thousandths of its unit, so 160.934 m goes as 160934, while the
  // counter before it goes as the plain number 12. Now that navigation is allowed the counter is
  // no longer held back.
  NewData("SIBT", DB_VALUE_FLOAT(160.934f));
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_CONFIG_ITEM);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{FCID("SWID"), 12}));
  EXPECT_EQ(g_sent[1].words, (std::vector<U32>{FCID("SIBT"), 160934}));
}

TEST_F(GlidraTask, AResetForgetsAControllerSeenBeforeOnlyWhileNoneIsConnected) {
  // Marks a controller as met in an earlier session. The start-up and the registration both change
  // menus, and the two calls of Removed() throw those changes away, so that the checks below see
  // just what the reset and the loss remove.
  H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, P_NORMAL);
  T_GLIDRA_vInit();
  Removed();
  Register(Ip("10.1.2.3"));
  Removed();  // the express items the connection changed
  // The "Glidra" sub-menu's own items and the sub-menu (the express items
  // follow the permission on their own).
  auto glidraRemoved = [&] {
    std::vector<std::string> v;
    for (const std::string& r : Removed())
      if (r == "Glidra" || r == "Glidra Navigation from Glidra" || r == "Auto upload Data from Glidra") v.push_back(r);
    return v;
  };
  // Only the command in the header is set, since a reset carries no data. The larger message type
  // merely provides a header to put it in.
  MESSAGE_NEW_DATA reset{};
  reset.Header.Cmd = CMD_ID_RESET_POS;
  T_GLIDRA_vHandleMessage(&reset.Header);
  EXPECT_EQ(pelvar_test_s32("SIUF", -1), 1) << "forgotten while connected";
  EXPECT_TRUE(glidraRemoved().empty());
  // Twenty silent seconds lose the controller. The loss alone takes away the upload item, but the
  // memory of having met a controller stays until a reset arrives while none is connected.
  for (int i = 0; i < 20; i++) T_GLIDRA_vHandleTimer();
  ASSERT_FALSE(T_GLIDRA_bUnitFound());
  EXPECT_EQ(glidraRemoved(), (std::vector<std::string>{"Auto upload Data from Glidra"}));
  T_GLIDRA_vHandleMessage(&reset.Header);
  EXPECT_EQ(pelvar_test_s32("SIUF", -1), 0);
  EXPECT_EQ(glidraRemoved(), (std::vector<std::string>{"Glidra Navigation from Glidra", "Glidra"}));
  // By now the controller is already forgotten, so this reset has nothing left to take down and
  // must not remove the same items again.
  T_GLIDRA_vHandleMessage(&reset.Header);
  EXPECT_TRUE(glidraRemoved().empty()) << "removed twice";
}

TEST_F(GlidraTask, VersionsOfControllerAndRemote) {
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.3"));
  // The cases run in sequence on the same state, so the expected values add up. File C sets the
  // controller's version and R the remote's, where a reported 0 is kept as 1. A different
  // sub-command or an unknown file letter changes neither.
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
  // Two ports that differ: 50950 in the body and 50951 in the header. The acknowledgement goes to
  // the port the message came from, with its token, while what the link sends on its own goes to
  // the port in the body.
  GMSG_GLIDRA_REGISTER r{0x02020000u, 50950};
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_REGISTER, T_GLIDRA_bGmsgGlidraRegister, &r, Ip("10.1.2.3"), 77, 50951));
  ASSERT_EQ(g_sent.size(), 4u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_REGISTER_ACK);
  EXPECT_EQ(g_sent[0].to, Ip("10.1.2.3"));
  EXPECT_EQ(g_sent[0].port, 50951u);
  EXPECT_EQ(g_sent[0].token, 77u);
  // The acknowledgement carries the upper half of the version word, so 0x02020000 is answered with
  // 0x0202.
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
  // The kinds marked true are accepted from an unknown peer, as a controller must be able to
  // register, authenticate and report before it is known. Once one is registered the exemption
  // ends, and the same kinds are refused from a different address.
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
  // After this registration the second peer is refused for the whole table, also for the
  // registration message itself. A second controller can thus not take over a running connection.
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
  // The request has to be enciphered as a controller would do it, because the handler deciphers
  // what it gets. The sender has not registered, and still the answer goes to its address with its
  // token, and the unit holds a data key afterwards.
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
  // The order counts as well as the contents: other checks address rows by their index, such as
  // row 31 for the command record below. A row without a handler or descriptor would be noticed
  // here by its index.
  for (int i = 0; i < GLIDRA_MAP_ROWS; i++) {
    EXPECT_EQ(s_GLIDRA_MsgMapInfo[i].MsgIdType, ids[i]) << i;
    EXPECT_NE(s_GLIDRA_MsgMapInfo[i].pfHandler, nullptr) << i;
    EXPECT_NE(s_GLIDRA_MsgMapInfo[i].pDataType, nullptr) << i;
  }
  // One more row than the count is read here. It has identifier 0 and marks the end of the table,
  // so the array has to have GLIDRA_MAP_ROWS + 1 entries.
  EXPECT_EQ(s_GLIDRA_MsgMapInfo[GLIDRA_MAP_ROWS].MsgIdType, 0u);
  EXPECT_EQ(s_GLIDRA_MsgMapInfo[31].pDataType, &DT_GLIDRA_COMMAND);
  EXPECT_EQ(s_GLIDRA_MsgMapInfo[2].pDataType, &DT_GLDA_U_TREKLA);
}

TEST_F(GlidraTask, TheDisplayRecordingTakesPointsTenMetresApartAndAsksAtItsEnd) {
  T_GLIDRA_vInit();
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 6000000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 100000, P_NORMAL);
  // Starts with 350 points already counted, so that the limit of 352 is reached after two more.
  T_GLIDRA_vSetDisplayRecording(TRUE, 350);
  // Steps along the grid's north axis: less than 10 m is not taken.
  struct Step {
    // The distance counts from the last point taken and not from the last place seen. 4 and 9 are
    // too near to the start, 60 is taken, 65 is just 5 further on, and 200 is taken as number 352.
    // At 400 the record is full and nothing is added.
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
  // The question is taken down again, since the queue of questions would otherwise carry it into
  // the next test.
  T_NAV_CONF_vRemoveAllMatching(shown);
}

// ---- Link commands: posting and dispatch ----------------------------------------------

namespace {

// The free blocks of each heap partition.
std::vector<ERC> FreeBlocks() {
  // A snapshot of the eight heap partitions, where partition m stands at index m - 1. Two equal
  // snapshots show that no block was kept or given back in between, which is how the tests below
  // look for leaks.
  std::vector<ERC> v;
  for (MAP m = 1; m <= 8; m++) v.push_back(L_MEM_Available(m));
  return v;
}

std::vector<void*> TakeTheHeap() {
  // Takes blocks until the heap has none left. The tests depend on the smallest request being
  // served from the larger partitions too once the small ones are used up, since they look for
  // blocks of a certain partition among those returned. The caller has to free them.
  std::vector<void*> all;
  while (void* p = H_MEMORY_pvMallocNoWait(1)) all.push_back(p);
  return all;
}

// A heap block of a list of indexes.
U16* List(std::initializer_list<U16> v) {
  // Two bytes for each index and two more, so even an empty list is a real block. The tests hand
  // the list over with a command and do not free it themselves; several of them compare the free
  // blocks afterwards to see that it came back.
  U16* p = static_cast<U16*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(v.size() * 2 + 2)));
  size_t i = 0;
  for (U16 x : v) p[i++] = x;
  return p;
}

}  // namespace

TEST(GlidraPosting, AHeapFailureInEitherStepPostsNothingAndLeaksNothing) {
  const std::string base = pelvar_test_base();
  while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
  // Static because a path record holds hundreds of points, which is a lot for the stack. Its
  // contents do not matter here, as the command is not meant to get as far as being posted.
  static TREKLA trekla{};
  U16 wpts[2] = {1, 2};
  struct Case {
    const char* what;
    MAP dataPartition;  // where the data block goes (0: none)
    void (*post)(U16*);
  } cases[] = {
      {"path copy", 4, [](U16*) { U_GLIDRA_vDeleteTrekla(&trekla); }},
      {"contour", 4, [](U16*) { U_GLIDRA_vFollowContour(trekla.aTrackPoints, 3, "Ledge"); }},
      {"export list", 1, [](U16* w) { EXPECT_FALSE(U_GLIDRA_vExportToGlidra(2, w, 0, nullptr)); }},
      {"deletion list", 1, [](U16* w) { U_GLIDRA_vDeleteWptsTrkqs(2, w, 0, nullptr); }},
      {"stop", 0, [](U16*) { U_GLIDRA_vStopGoto(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with the heap exhausted. The first attempt then fails at its first
    // allocation, and neither a message nor a change in the free blocks may result.
    std::vector<void*> all = TakeTheHeap();
    // No block for the first step.
    std::vector<ERC> before = FreeBlocks();
    c.post(wpts);
    EXPECT_EQ(L_MBOX_Receive(M_GLIDRA), nullptr);
    EXPECT_EQ(FreeBlocks(), before);
    // A block for the data only: the message cannot be had, the data goes back.
    if (c.dataPartition != 0) {
      for (size_t i = 0; i < all.size(); i++)
        if (H_MEMORY_mapOfBlock(all[i]) == c.dataPartition) {
          // Gives back exactly one block of the partition that the data needs. The first
          // allocation then succeeds and the one for the message fails, which is the case where
          // the data could be lost. The pointer leaves the list as well, or the clean-up below
          // would free the block twice.
          H_MEMORY_vFree(all[i]);
          all.erase(all.begin() + static_cast<long>(i));
          break;
        }
      // A new snapshot, because one block has just become free. After the failed attempt that
      // block has to be free again, so the comparison is against this state and not the exhausted
      // one.
      before = FreeBlocks();
      c.post(wpts);
      EXPECT_EQ(L_MBOX_Receive(M_GLIDRA), nullptr);
      EXPECT_EQ(FreeBlocks(), before);
    }
    for (void* p : all) H_MEMORY_vFree(p);
  }
  // With the heap back: the two senders nothing else has.
  U_GLIDRA_vStopPinhold();
  U_GLIDRA_vSendCommandNoParam(GL_CMD_RESUME_NAV);
  // Stopping a hold is a command of its own, 18, with item index 0. A command without a parameter
  // travels differently: the code is 44 and the actual command, 34 here, sits in the item index.
  // Neither carries a data block.
  for (const auto& want : {std::pair<S32, U32>{18, 0}, std::pair<S32, U32>{44, 34}}) {
    RTXCMSG* p = L_MBOX_Receive(M_GLIDRA);
    ASSERT_NE(p, nullptr);
    const auto* m = reinterpret_cast<const GLIDRA_DATA_MSG*>(p);
    EXPECT_EQ(m->eGlidraCmd, want.first);
    EXPECT_EQ(m->u32ItemIndex, want.second);
    EXPECT_EQ(m->pMsgData, nullptr);
    H_MEMORY_vDumpMail(p);
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

namespace {

// Adds the posted commands and the navigation store to the link fixture. The functions that begin
// with U_GLIDRA_ merely post to the mailbox, so nothing happens until Pump() runs the handler.
// Connect() brings the link into the state most of the tests start from.
class GlidraDispatch : public GlidraTask {
 protected:
  void SetUp() override {
    GlidraTask::SetUp();
    while (RTXCMSG* p = L_MBOX_Receive(M_GLIDRA)) H_MEMORY_vDumpMail(p);
    // The alarm task's mailbox, where navigation notes go.
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // Sets the stored paths, waypoints and routes up anew, so that counts and slots in a test do
    // not depend on what ran before it.
    T_NAV_vInitTracksWaypointsRoutes();
  }
  void TearDown() override {
    pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE*) { return std::string(); });
    GlidraTask::TearDown();
  }
  // Lets the link handle what is waiting in its mailbox, on the test's own thread. Notices about
  // changed settings arrive in the same mailbox and are handled by the same call.
  void Pump() { pelvar_test_pump(M_GLIDRA, T_GLIDRA_vHandleMessage); }
  // A found controller; navigation through it allowed or not.
  void Connect(bool bAllowed) {
    // This has to be done before the start-up, which reads the switch. The record is cleared at
    // the end so that a test finds at index 0 the first message of its own.
    if (!bAllowed) H_DATABASE_bUpdateValueBoolean(FCID("SINE"), FALSE, P_TESTMODE);
    T_GLIDRA_vInit();
    Register(Ip("10.1.2.3"));
    ASSERT_TRUE(T_GLIDRA_bUnitFound());
    ASSERT_EQ(T_GLIDRA_bNavAllowed() != FALSE, bAllowed);
    g_sent.clear();
  }
  std::vector<U32> Commands() {
    // The command records one after the other, three words apiece: command and two parameters. Two
    // commands therefore give six numbers, and messages of other kinds are skipped. Comparing the
    // whole list also checks the order and that nothing extra was sent.
    std::vector<U32> v;
    for (const SENT& s : g_sent)
      if (s.id == (U32)GMSG_ID_GLIDRA_COMMAND) v.insert(v.end(), s.words.begin(), s.words.end());
    return v;
  }
  U16 Waypoint(const char* name, S32 x, S32 y) {
    // Stores a saved waypoint at a place on the Mercator grid, x east and y north, and returns its
    // index or 0xFFFF. The place is not checked here, which lets tests store a point that has no
    // valid position. A long name is cut to fit, with its terminator.
    WAYPOINT w{};
    w.u8Status = 1;
    w.u8Icon = 4;
    w.pt = POINT{x, y};
    snprintf(w.sName, sizeof w.sName, "%s", name);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
  // A command record from the controller; the answers it gave.
  std::vector<SENT> FromMotor(U32 command, U32 param, U64 token) {
    // The record is emptied first, so the returned copy holds just what this one command caused.
    // The message comes from the registered address; otherwise it would be refused and the
    // expectation would fail.
    g_sent.clear();
    GMSG_GLIDRA_CMD c{command, param, 0};
    EXPECT_TRUE(Deliver(GMSG_ID_GLIDRA_COMMAND, T_GLIDRA_bGmsgCommand, &c, Ip("10.1.2.3"), token));
    return g_sent;
  }
  std::string Note() {
    char text[256];
    S32 n = 0;
    T_NAV_vGetNavUINote(text, sizeof text, &n);
    return text;
  }
};

}  // namespace

TEST_F(GlidraDispatch, WithoutAControllerOnlyARecordingStartsAndDataIsFreed) {
  T_GLIDRA_vInit();
  static TREKLA trekla{};
  // With no controller the commands are dropped, but they still own their data. The path copy, the
  // export's record and its two lists all have to be back in the heap after the handler ran.
  const std::vector<ERC> before = FreeBlocks();
  U_GLIDRA_vDeleteTrekla(&trekla);
  U_GLIDRA_vStowMotor();
  U_GLIDRA_vExportToGlidra(2, List({1, 2}), 1, List({3}));
  Pump();
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(FreeBlocks(), before) << "a block of a dropped command stayed";
  // Recording is the exception, as the display can do it by itself. The first point is taken at
  // the start, hence a count of 1 without a timer tick.
  U_GLIDRA_vRecord(TRUE);
  Pump();
  EXPECT_TRUE(glidra_link::s_bRecordActive);
  EXPECT_TRUE(glidra_link::s_bFFrecord);
  EXPECT_EQ(T_GLIDRA_u32DisplayRecordCount(), 1u);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(GlidraDispatch, UpdatesVersionsAndTheMotorsStowGoWithoutNavigationPermission) {
  Connect(false);
  // The table of requests covers both known targets and the number 12, which is sent as file C
  // like the controller. A query with both switches off sends nothing. The stop at the end is
  // dropped for want of the permission, although the motor commands before it went through.
  U_GLIDRA_bRequestSwUpdate(GL2_REMOTE, 50945);
  U_GLIDRA_bRequestSwUpdate(GL2_CONTROLLER, 50945);
  U_GLIDRA_bRequestSwUpdate(12, 50947);
  U_GLIDRA_vQuerySoftwareVersions(TRUE, TRUE);
  U_GLIDRA_vQuerySoftwareVersions(FALSE, FALSE);
  U_GLIDRA_vStowMotor();
  U_GLIDRA_vDeployMotor();
  U_GLIDRA_vPauseMotor();
  U_GLIDRA_vStopGoto();  // needs the permission
  Pump();
  std::string files;
  for (const SENT& s : g_sent)
    if (s.id == (U32)GMSG_ID_GLIDRA_SWUPDATE) files += std::to_string(s.u8SubCmd) + static_cast<char>(s.u8FileId) + " ";
  // Each entry is the sub-command followed by the file letter: 1 for an update request and 0 for a
  // version query. A query asks with version 0xFFFF, while an update request carries the number it
  // was given.
  EXPECT_EQ(files, "1R 1C 1C 0R 0C ");
  EXPECT_EQ(g_sent[0].u16Version, 50945);
  EXPECT_EQ(g_sent[2].u16Version, 50947);
  EXPECT_EQ(g_sent[3].u16Version, 0xFFFF);
  EXPECT_EQ(Commands(), (std::vector<U32>{56, 0, 0, 57, 0, 0, 58, 0, 0}));
}

TEST_F(GlidraDispatch, AGoToIsSentWithItsFlagsOrWaitsForTheRecordingsQuestion) {
  Connect(true);
  const U16 id = Waypoint("Hump", 12000, 6200000);
  ASSERT_NE(id, 0xFFFF);
  // The two flag values differ by the second argument: TRUE gives 0x8100, as checked below, and
  // FALSE gives 0x8000. The second go-to names a slot without a waypoint and sends nothing, so one
  // message is all that may be found.
  U_GLIDRA_vGotoWaypoint(id, TRUE);
  U_GLIDRA_vGotoWaypoint(2999, FALSE);  // no such waypoint: nothing
  Pump();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_GOTO_WAYPOINT);
  EXPECT_EQ(g_sent[0].words[0], 0x8100u);
  POSITION pos{};
  const POINT pt{12000, 6200000};
  ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&pt, &pos)));
  // The stored place is in grid metres and the wire wants degrees times 6,000,000. The test makes
  // the same conversion and the same cut to whole numbers, so the comparison can be exact.
  EXPECT_EQ((S32)g_sent[0].words[1], (S32)(pos.lon * 6000000.0));
  EXPECT_EQ((S32)g_sent[0].words[2], (S32)(pos.lat * 6000000.0));
  // The motor records: the go-to waits for the answer, the recording stops.
  g_sent.clear();
  // Set directly in place of a report from the motor. The go-to must then not be sent; command 15
  // stops the recording, and the waypoint's index is remembered until the question has been
  // answered.
  glidra_link::s_bRecordActive = true;
  U_GLIDRA_vGotoWaypoint(id, FALSE);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{15, 0, 0}));
  for (const SENT& s : g_sent) EXPECT_NE(s.id, (U32)GMSG_ID_GLDA_U_GOTO_WAYPOINT);
  const char* shown = T_NAV_CONF_pcShownStatement();
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown, "Save Current Trekla?");
  EXPECT_EQ(glidra_link::s_eRecordConfirmation, POSTREC_GOTO_WAYPOINT);
  EXPECT_EQ(glidra_link::s_u32ConfirmIndex, id);
  T_NAV_CONF_vRemoveAllMatching(shown);
}

TEST_F(GlidraDispatch, ASecondExportReplacesTheFirstListAndErasesAgain) {
  Connect(true);
  U_GLIDRA_vExportToGlidra(2, List({1, 2}), 0, nullptr);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{27, 0, 0}));
  EXPECT_EQ(Note(), "Exporting nav data to Glidra. Please wait.");
  // Taken while the first export waits, when its record and its one list are in use, two blocks.
  // The second export has a record and two lists, three blocks. If the first ones are freed
  // properly, the first partition has one free block fewer than now.
  const std::vector<ERC> held = FreeBlocks();
  g_sent.clear();
  U_GLIDRA_vExportToGlidra(1, List({7}), 1, List({3}));
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{27, 0, 0}));
  ASSERT_NE(glidra_link::s_ptMultiPtData, nullptr);
  EXPECT_EQ(glidra_link::s_ptMultiPtData->paWayptList[0], 7);
  // The first record and its list went; the second's record and two lists came.
  EXPECT_EQ(FreeBlocks()[0], held[0] - 1);
  EXPECT_TRUE(glidra_link::s_bPreloadActive);
}

TEST_F(GlidraDispatch, ARouteEndPassedOnForgetsTheHoldPointOnlyWhenTheRouteIsKept) {
  Connect(true);
  // A hold point and its remembered status, placed directly. With parameter 0 the command is
  // passed on and both stay as they are. With 0x80000 they are cleared, the index to 0xFFFF and
  // the status to 0.
  glidra_link::s_u16TempWaypt = 5;
  glidra_link::s_PinholdStatusRestore = 2;
  U_GLIDRA_vSendCommandOneParam(GL_CMD_CLR_ROUTE_CONFIRM, 0);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{45, 0, 0}));
  EXPECT_EQ(glidra_link::s_u16TempWaypt, 5);
  g_sent.clear();
  U_GLIDRA_vSendCommandOneParam(GL_CMD_CLR_ROUTE_CONFIRM, 0x80000);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{45, 0x80000, 0}));
  EXPECT_EQ(glidra_link::s_u16TempWaypt, 0xFFFF);
  EXPECT_EQ(glidra_link::s_PinholdStatusRestore, 0u);
}

TEST_F(GlidraDispatch, EveryMotorCommandIsAnsweredOnceWithItsToken) {
  Connect(true);
  glidra_link::s_bStartUp = FALSE;  // no start-up sync after an upload here
  // Runs through known and unknown command numbers alike. The motor waits for one acknowledgement
  // per command, so even a number without a meaning has to be answered once, with the word 1 and
  // the token it came with. The token differs each time, so an answer to an earlier command would
  // be noticed.
  for (U32 command = 0; command < 64; command++) {
    if (command == GL_CMD_RECORD_CONFIRM) continue;  // opens a question: below
    const std::vector<SENT> sent = FromMotor(command, 0, 1000 + command);
    ASSERT_EQ(sent.size(), 1u) << command;
    EXPECT_EQ(sent[0].id, (U32)GMSG_ID_GLIDRA_ACK) << command;
    EXPECT_EQ(sent[0].token, 1000 + command);
    EXPECT_EQ(sent[0].words, (std::vector<U32>{1}));
  }
  // Parameter 1 puts the question up and parameter 0 takes it down again. Both are acknowledged
  // like the other commands.
  EXPECT_EQ(FromMotor(GL_CMD_RECORD_CONFIRM, 1, 7).size(), 1u);
  ASSERT_NE(T_NAV_CONF_pcShownStatement(), nullptr);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), "Save Current Trekla?");
  EXPECT_EQ(FromMotor(GL_CMD_RECORD_CONFIRM, 0, 8).size(), 1u);
  EXPECT_EQ(T_NAV_CONF_pcShownStatement(), nullptr) << "the question stayed";
}

TEST_F(GlidraDispatch, TheEndOfAnUploadReportsUndoesOrSyncs) {
  Connect(true);
  // Nothing stored, right after the registration: no note, the list goes, the sync follows.
  auto lists = [](U16 nW, U16 sentW, U16 roomW, U16 nT, U16 sentT) {
    // Builds the record an upload would have left behind, in heap blocks, because the end of the
    // upload frees it. Clearing it leaves the path list null. The waypoint list gets space for at
    // least one entry even when the room is 0.
    auto* l = static_cast<GL_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(GL_MULTIPOINT_DATA)));
    memset(static_cast<void*>(l), 0, sizeof *l);
    l->nWayptCount = nW;
    l->nWayptSent = sentW;
    l->nWayptRoom = roomW;
    l->paWayptList = static_cast<U16*>(H_MEMORY_pvMallocNoWait(2u * (roomW ? roomW : 1)));
    l->nTrkqCount = nT;
    l->nTrkqSent = sentT;
    l->nTrkqRoom = 0;
    return l;
  };
  // A note that nothing else would write. Finding it unchanged after the upload shows that an
  // upload without items does not report anything.
  T_NAV_ALARM_vSetNavUIRawNote("before");
  const std::vector<ERC> before = FreeBlocks();
  glidra_link::s_ptMultiPtData = lists(0, 0, 4, 0, 0);
  glidra_link::s_bStartUp = TRUE;
  std::vector<SENT> sent = FromMotor(GL_CMD_STOP_AUTOUPLOAD, 0, 3);
  EXPECT_EQ(Note(), "before");
  EXPECT_EQ(FreeBlocks(), before);
  EXPECT_EQ(glidra_link::s_ptMultiPtData, nullptr);
  ASSERT_EQ(sent.size(), 2u);
  // The sync command goes out once, right after the registration. The start-up mark is cleared by
  // it, so the following uploads in this test end with the acknowledgement alone.
  EXPECT_EQ(sent[0].words, (std::vector<U32>{36, 1, 0}));
  EXPECT_FALSE(glidra_link::s_bStartUp);
  // Stored items: the note with both counts.
  glidra_link::s_ptMultiPtData = lists(0, 2, 4, 0, 1);
  FromMotor(GL_CMD_STOP_AUTOUPLOAD, 0, 4);
  EXPECT_EQ(Note(), "1 Treklas and 2 Waypoints were added to the network");
  // Items still pending: what was stored goes again, never past the list.
  const U16 a = Waypoint("A", 1000, 6000000), b = Waypoint("B", 2000, 6000000), c = Waypoint("C", 3000, 6000000);
  // Three items pending, nine said to be stored, but a list with room for two. The undoing has to
  // stop at the room, not at the stored count, or it would read past the block. The waypoints a
  // and b go, and c, which is not in the list, stays.
  GL_MULTIPOINT_DATA* l = lists(3, 9, 2, 0, 0);
  l->paWayptList[0] = a;
  l->paWayptList[1] = b;
  glidra_link::s_ptMultiPtData = l;
  FromMotor(GL_CMD_STOP_AUTOUPLOAD, 0, 5);
  EXPECT_EQ(Note(), "There is not enough memory to copy from Glidra. Remove Data from the network.");
  EXPECT_EQ(T_NAV_pGetWaypoint(a)->u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(T_NAV_pGetWaypoint(b)->u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(T_NAV_pGetWaypoint(c)->u8Status, WPT_STATUS_SAVED) << "a waypoint past the list went";
}

TEST_F(GlidraDispatch, TheMotorsRouteEndSavesOrDeletesThenEnds) {
  Connect(true);
  const U16 a = Waypoint("A", 1000, 6000000), b = Waypoint("B", 2000, 6000000);
  auto routes = [] {
    // A slot is in use when its route has points, so the empty slots are passed over in the count.
    int n = 0;
    for (U32 i = 0; i < MAX_ROUTES; i++)
      if (const ROUTE* r = T_NAV_pGetRoute(i); r != nullptr && r->nCount != 0) n++;
    return n;
  };
  // A temporary route of the unified function: 0x20000 deletes it.
  ROUTE r{};
  r.nCount = 2;
  r.anWaypoint[0] = a;
  r.anWaypoint[1] = b;
  snprintf(r.sName, sizeof r.sName, "Temp");
  const U16 k = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(k, 0xFFFF);
  // The two marks say that the route came with the unified function and is not meant to stay.
  // Together with the parameter 0x20000 they have the stored route deleted, and "INIP" goes back
  // to 0.
  glidra_link::s_bRouteIsTemporary = glidra_link::s_bRouteFromUnified = TRUE;
  glidra_link::s_u16ActiveRouteNdx = k;
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  FromMotor(GL_CMD_CLR_ROUTE_CONFIRM, 0x20000, 1);
  EXPECT_EQ(routes(), 0);
  EXPECT_EQ(pelvar_test_s32("INIP", -1), 0);
  // A saved route: 0xA0000 saves the current route once more, then ends.
  glidra_link::s_bRouteIsTemporary = glidra_link::s_bRouteFromUnified = FALSE;
  ROUTE_V3* cur = T_NAV_pGetCurrentRoute();
  // The current route is filled directly. The parameter 0xA0000 is 0x80000 and 0x20000 together;
  // with the route not marked as temporary it leads to a saved copy and not to a deletion, so the
  // count goes from 0 to 1.
  cur->nCount = 2;
  cur->anWaypoint[0] = a;
  cur->anWaypoint[1] = b;
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  FromMotor(GL_CMD_CLR_ROUTE_CONFIRM, 0xA0000, 2);
  EXPECT_EQ(routes(), 1);
  EXPECT_EQ(pelvar_test_s32("INIP", -1), 0);
}

TEST_F(GlidraDispatch, TheSkipKeyAsksTheMotorWhileItNavigates) {
  T_GLIDRA_vInit();
  // Two items decide where the key press goes. While "GLNE" is set the motor does the navigating
  // and is asked to skip, by a message in its mailbox. With it cleared the unit skips by itself,
  // and the mailbox stays empty.
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), TRUE, P_NORMAL);
  T_NAV_vSkipNextWaypoint();
  RTXCMSG* p = L_MBOX_Receive(M_GLIDRA);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<const GLIDRA_DATA_MSG*>(p)->eGlidraCmd, GL_CMD_SKIP_NEXT_ROUTEPT);
  H_MEMORY_vDumpMail(p);
  H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), FALSE, P_NORMAL);
  T_NAV_vSkipNextWaypoint();
  EXPECT_EQ(L_MBOX_Receive(M_GLIDRA), nullptr);
}

// ---- Registration, settings and the motor's status ------------------------------------

namespace {

// The returned list borrows the vector's storage, so the vector has to outlive the delivery and
// must not grow in between. The announced number equals the number carried; a test that wants them
// to differ changes it afterwards.
GMSG_GLIDRA_CFGLIST CfgList(std::vector<GMSG_GLIDRA_DBCONFIG>& items) {
  return GMSG_GLIDRA_CFGLIST{0x5000, static_cast<U32>(items.size()),
                             {static_cast<int>(items.size()), items.data()}};
}

// Empties the mailbox while counting, so the result is the number of messages since the last call.
// The tests use it first to throw away what the start-up produced and then to count the notes of
// one step.
int AlarmMessages() {
  int n = 0;
  pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE*) {
    n++;
    return std::string();
  });
  return n;
}

}  // namespace

TEST_F(GlidraDispatch, ANewerControllerConnectsOnceItsStartUpValuesCame) {
  T_GLIDRA_vInit();
  // The newer version is registered but not counted as found. The list of start-up values
  // completes the connection, and the values themselves are taken over under the display's own
  // names: "IIMS" arrives as "GLMS" and "IIMT" as "GLMT".
  Register(Ip("10.1.2.3"), 0x02020000u);
  EXPECT_FALSE(T_GLIDRA_bUnitFound());
  std::vector<GMSG_GLIDRA_DBCONFIG> items = {{FCID("IIMS"), 3}, {FCID("IIMT"), 3}, {FCID("IITL"), 40}};
  GMSG_GLIDRA_CFGLIST l = CfgList(items);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_MOTORINIT_ACK, T_GLIDRA_bGmsgStartupMotorInit, &l, Ip("10.1.2.3")));
  EXPECT_TRUE(T_GLIDRA_bUnitFound());
  EXPECT_EQ(pelvar_test_s32("GLMS", -1), 3);
  EXPECT_EQ(pelvar_test_s32("GLMT", -1), 3);
  // An older one connects at once.
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.4"), 0x02010000u);
  EXPECT_TRUE(T_GLIDRA_bUnitFound());
}

TEST_F(GlidraDispatch, TheFirstConnectionSendsSeventeenSettingsLaterOnesEight) {
  // Written before the start so that the value is known. It is the last item of the list and
  // appears there as 160934, in thousandths.
  H_DATABASE_bUpdateValueFloat(FCID("SIBT"), 160.934f, P_NORMAL);
  T_GLIDRA_vInit();
  AlarmMessages();
  Register(Ip("10.1.2.3"));
  EXPECT_EQ(pelvar_test_s32("SIUF", -1), 1);
  EXPECT_EQ(AlarmMessages(), 1) << "the note Glidra Connected";
  auto list = [] {
    for (const SENT& s : g_sent)
      if (s.id == (U32)GMSG_ID_GLIDRA_STARTUP_CONFIG) return s.words;
    return std::vector<U32>{};
  };
  std::vector<U32> first = list();
  // One word for the number and two for each setting, so 35 words for 17 settings. The last pair
  // starts at 1 + 2 * 16 = 33, which is where the "SIBT" identifier is expected, with its value at
  // 34.
  ASSERT_EQ(first.size(), 1u + 2 * 17);
  EXPECT_EQ(first[0], 17u);
  EXPECT_EQ(first[1], FCID("SWID"));
  EXPECT_EQ(first[33], FCID("SIBT"));
  EXPECT_EQ(first[34], 160934u);
  // A repeated registration: no second note, no list.
  g_sent.clear();
  // The controller is already connected, so registering again must not repeat the note or the
  // settings. Only a real loss, twenty silent seconds, makes the next registration send a list
  // again, and then the shorter one.
  Register(Ip("10.1.2.3"));
  EXPECT_EQ(AlarmMessages(), 0);
  EXPECT_TRUE(list().empty());
  // Lost, then back: the eight synced settings.
  for (int i = 0; i < 20; i++) T_GLIDRA_vHandleTimer();
  ASSERT_FALSE(T_GLIDRA_bUnitFound());
  g_sent.clear();
  Register(Ip("10.1.2.3"));
  std::vector<U32> later = list();
  ASSERT_EQ(later.size(), 1u + 2 * 8);
  EXPECT_EQ(later[0], 8u);
}

TEST_F(GlidraDispatch, SettingsFromTheControllerAreKeptButNotSentBack) {
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.3"));
  Pump();
  g_sent.clear();
  std::vector<GMSG_GLIDRA_DBCONFIG> items = {{FCID("SIBT"), 160934}, {FCID("SABC"), 5}, {FCID("SLNG"), 3}};
  GMSG_GLIDRA_CFGLIST l = CfgList(items);
  // The list claims nine items and holds three. The link has to go by what is really there, or it
  // would read beyond the array.
  l.nNumberConfig = 9;  // more announced than carried: the carried ones are read
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_CONFIG_LIST, T_GLIDRA_bGmsgConfigList, &l, Ip("10.1.2.3"), 61));
  // The single item is stored with its word as it came. The list above treats values differently:
  // 160934 for "SIBT" is turned back into 160.934. Both messages carry a time, and the later one
  // is what "SICT" shows at the end.
  GMSG_GLIDRA_CFGITEM item{0x6000, FCID("SIOC"), 0x41200000};
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_CONFIG_ITEM, T_GLIDRA_bGmsgConfigItem, &item, Ip("10.1.2.3"), 62));
  float f = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SIBT"), &f, nullptr, nullptr));
  EXPECT_NEAR(f, 160.934f, 0.001f);
  EXPECT_EQ(pelvar_test_s32("SLNG", -1), 3);
  EXPECT_EQ(pelvar_test_s32("SABC", -1), -1) << "a setting outside the shared ones was written";
  EXPECT_EQ(pelvar_test_s32("SIOC", -1), 0x41200000);
  EXPECT_EQ(pelvar_test_s32("SICT", -1), 0x6000);
  Pump();  // the link's own notices, had there been any
  // Writing a setting normally raises a notice, which would make the link send it to the
  // controller. The two messages found are the acknowledgements with their tokens, so the received
  // settings did not travel back.
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_ACK);
  EXPECT_EQ(g_sent[0].token, 61u);
  EXPECT_EQ(g_sent[1].token, 62u);
}

TEST_F(GlidraDispatch, LockoutsDecideThePropellerItemAndThePermission) {
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.3"), 0x02020000u);
  auto init = [&](FOURCHARID id, U32 v) {
    // Delivers one single start-up value. The vector is local to the call, which is enough because
    // the handler has finished with it when Deliver() returns.
    std::vector<GMSG_GLIDRA_DBCONFIG> items = {{id, v}};
    GMSG_GLIDRA_CFGLIST l = CfgList(items);
    Deliver(GMSG_ID_GLDA_MOTORINIT_ACK, T_GLIDRA_bGmsgStartupMotorInit, &l, Ip("10.1.2.3"));
  };
  init(FCID("IIPL"), 1);
  EXPECT_EQ(pelvar_test_s32("GLPL", -1), 1);
  init(FCID("IICL"), 1);
  EXPECT_EQ(pelvar_test_s32("GLPL", -1), 1);
  // The command lockout from the step before is still on, and yet the propeller's item goes to 0.
  // The permission looks at both, so navigation stays forbidden until the status report below ends
  // the other lockout.
  init(FCID("IIPL"), 0);
  EXPECT_EQ(pelvar_test_s32("GLPL", -1), 0) << "the propeller's report writes its own value";
  EXPECT_FALSE(T_GLIDRA_bNavAllowed());
  // The status reports of the same: the command lockout ends, navigation is
  // allowed and the unit's own navigation ends.
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  // Status 34 with 0 ends the command lockout. The motor may then navigate, and because two
  // navigators at once would conflict, the display's own navigation is switched off and its
  // picture ended. Status 33 with 1 takes the permission away again.
  T_GLIDRA_vStatusChange(34, 0);
  EXPECT_TRUE(T_GLIDRA_bNavAllowed());
  EXPECT_EQ(pelvar_test_s32("GLNE", -1), 1);
  EXPECT_EQ(pelvar_test_s32("SNNE", -1), 0);
  EXPECT_EQ(pelvar_test_s32("INIP", -1), 0);
  T_GLIDRA_vStatusChange(33, 1);
  EXPECT_FALSE(T_GLIDRA_bNavAllowed());
  EXPECT_EQ(pelvar_test_s32("GLNE", -1), 0);
}

TEST_F(GlidraDispatch, StatusChangesMirrorTheMotorsNavigation) {
  Connect(true);
  const U16 w = Waypoint("Hold", 1000, 6000000);
  // A hold at the last saved waypoint.
  glidra_link::s_u16LastSavedWaypt = w;
  // The parameter 0xFFFD does not name a slot. It stands for the waypoint saved last, and the link
  // replaces it by that index before it keeps or shows it.
  T_GLIDRA_vStatusChange(4, 0xFFFD);
  EXPECT_TRUE(T_GLIDRA_bIsPinholdActive());
  EXPECT_EQ(T_GLIDRA_u16GetPinholdIndex(), w);
  EXPECT_EQ(glidra_link::s_u16StatusParam, w);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 3);
  EXPECT_EQ(pelvar_test_s32("GLNO", -1), 1);
  // Its end with status restore 2 deletes the hold waypoint.
  glidra_link::s_u16TempWaypt = w;
  glidra_link::s_PinholdStatusRestore = 2;
  T_GLIDRA_vStatusChange(6, 0);
  EXPECT_FALSE(T_GLIDRA_bIsPinholdActive());
  EXPECT_EQ(T_NAV_pGetWaypoint(w)->u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 0);
  EXPECT_EQ(pelvar_test_s32("GLPN", -1), 0xFFFF);
  // A path reversed twice.
  glidra_link::s_tPathFirstPt = POINT{1, 2};
  glidra_link::s_tPathLastPt = POINT{3, 4};
  T_GLIDRA_vStatusChange(8, 0);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 2);
  POINT end{};
  // Each report swaps the ends of the path and turns the mode around. The first makes the end
  // point (1, 2) with mode 1; the second brings back (3, 4) with mode 2. A reversal that did not
  // move the points would be seen in the first round.
  for (int i = 0; i < 2; i++) {
    T_GLIDRA_vStatusChange(10, 5);
    T_GLIDRA_vGetTreklaEndPt(&end);
    EXPECT_EQ(end.x, i == 0 ? 1 : 3);
    EXPECT_EQ(pelvar_test_s32("GLMD", -1), i == 0 ? 1 : 2);
  }
  // A contour extension only on the unit that started it, once.
  glidra_link::s_bFTCinitiator = FALSE;
  T_GLIDRA_vStatusChange(18, 0);
  EXPECT_FALSE(glidra_link::s_bExtendInProgress);
  glidra_link::s_bFTCinitiator = TRUE;
  T_GLIDRA_vStatusChange(18, 0);
  EXPECT_TRUE(glidra_link::s_bExtendInProgress);
}

TEST_F(GlidraDispatch, AHoldKeepsARoutesPictureAndTheAutopilotEndsTheRoute) {
  Connect(true);
  const U16 a = Waypoint("A", 1000, 6000000);
  // Going to a waypoint, then a hold: the go-to's picture stops.
  T_GLIDRA_vStatusChange(1, a);
  EXPECT_NE(pelvar_test_s32("INIP", 0), 0);
  T_GLIDRA_vStatusChange(4, a);
  EXPECT_EQ(pelvar_test_s32("INIP", -1), 0);
  T_GLIDRA_vStatusChange(6, 0);
  // A route, then a hold: its picture stays.
  T_GLIDRA_vStatusChange(1, a);
  // The route takes over from the go-to without ending the picture. In the first part the hold
  // ended it, because there was just a go-to; here the mode is 7 when the hold begins, and the
  // picture has to survive.
  T_GLIDRA_vStatusChange(12, 5);  // the same route going on: its picture stays
  EXPECT_NE(pelvar_test_s32("INIP", 0), 0);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 7);
  T_GLIDRA_vStatusChange(4, a);
  EXPECT_NE(pelvar_test_s32("INIP", 0), 0) << "the route's picture went";
  T_GLIDRA_vStatusChange(6, 0);
  // The autopilot on during a route ends it.
  T_GLIDRA_vStatusChange(1, a);
  T_GLIDRA_vStatusChange(12, 0);
  // The autopilot takes the steering from the route, so the route ends with its picture and the
  // mode goes to 0. The later attempt under a command lockout has to leave "GLAH" at 0.
  T_GLIDRA_vStatusChange(23, 2);
  EXPECT_EQ(pelvar_test_s32("GLAH", -1), 2);
  EXPECT_EQ(pelvar_test_s32("GLAO", -1), 1);
  EXPECT_EQ(pelvar_test_s32("INIP", -1), 0);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 0);
  // Recording under the autopilot while not navigating: the tail's manual mode.
  T_GLIDRA_vStatusChange(24, 0);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 0);
  // The autopilot while navigation is not allowed stays off.
  T_GLIDRA_vStatusChange(34, 1);
  T_GLIDRA_vStatusChange(23, 2);
  EXPECT_EQ(pelvar_test_s32("GLAH", -1), 0);
}

TEST_F(GlidraDispatch, AContourStartsWithItsNameAndTheMotorsUnits) {
  Connect(true);
  static TREKLA t{};
  // The points are small numbers so that the factor can be seen. They are converted in place, from
  // millionths of a degree to the link's unit, six times as fine: 1 becomes 6 and -2 becomes -12.
  // The caller's record is therefore changed by the call.
  t.tHeader.nCount = 2;
  snprintf(t.tHeader.sName, sizeof t.tHeader.sName, "15");
  t.aTrackPoints[0] = POINT{1, -2};
  t.aTrackPoints[1] = POINT{3, 4};
  T_GLIDRA_vStartFollowContourData(&t);
  char name[12];
  T_GLIDRA_vGetActiveStr(name);
  // The name may fill its twelve bytes without a terminator, so its length is searched for within
  // the array before the string is made.
  EXPECT_EQ(std::string(name, strnlen(name, 12)), "Contour 15");
  EXPECT_EQ(t.aTrackPoints[0].x, 6);
  EXPECT_EQ(t.aTrackPoints[0].y, -12);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_FOLLOW_TREKLA);
  EXPECT_EQ(g_sent[0].words[0], 0x10u);
  EXPECT_TRUE(glidra_link::s_bFTCinitiator);
}

// ---- Status reports, screenshots and the export ---------------------------------------

TEST_F(GlidraDispatch, StatusReportsAreAnsweredWithDepthAndTemperature) {
  T_GLIDRA_vInit();
  GMSG_GLIDRA_STATUS st{0, 0, 0, 1, 6, 90};
  auto answer = [&] {
    // Sends the same report again after clearing the record and returns the word of the answer.
    // When nothing was sent it returns a value that none of the expectations has, so the
    // comparison fails instead of reading an empty list.
    g_sent.clear();
    EXPECT_TRUE(Deliver(GMSG_ID_GLIDRA_STATUS_REPORT, T_GLIDRA_bGmsgStatusReport, &st, Ip("10.1.2.3"), 44));
    EXPECT_EQ(g_sent.size(), 1u);
    return g_sent.empty() ? 0xDEADu : g_sent[0].words[0];
  };
  EXPECT_EQ(answer(), 0u) << "answered before a registration";
  EXPECT_EQ(pelvar_test_s32("GLRP", -1), 0);
  Register(Ip("10.1.2.3"));
  EXPECT_EQ(answer(), 0x807F0FFFu);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_STATUS_ACK);
  EXPECT_EQ(g_sent[0].token, 44u);
  struct Case {
    // The depth in feet sits in the low 12 bits and the temperature in degrees Fahrenheit from bit
    // 16. 10.4 ft and 71.6 F give 10 and 72, thus 0x8048000A. Larger values stop at 0xFFE and
    // 0x7E, one below the 0xFFF and 0x7F sent when there is no reading, and negative ones become
    // 0.
    double feet, fahrenheit;
    U32 word;
  } cases[] = {{10.4, 71.6, 0x8048000Au}, {5000, 130, 0x807E0FFEu}, {-3, -5, 0x80000000u}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), (float)dConvertToInternal(c.feet, D_DEPTH, U_FEET), P_NORMAL,
                                      D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), (float)dConvertToInternal(c.fahrenheit, D_TEMPERATURE, U_FAHRENHEIT),
                                      P_NORMAL, D_TEMPERATURE, nullptr, DB_TIMEOUT_NEVER);
    EXPECT_EQ(answer(), c.word) << c.feet << " ft " << c.fahrenheit << " F";
  }
  EXPECT_EQ(pelvar_test_s32("GLRP", -1), 1);
}

TEST_F(GlidraDispatch, TheExtendedStatusTakesThePropellerWithoutSendingItBack) {
  T_GLIDRA_vInit();
  Register(Ip("10.1.2.3"));
  Pump();
  g_sent.clear();
  // The propeller arrives as 7 and is stored as 3.5, the inverse of what a change on the display
  // sends. Storing it raises a notice, which the handler runs over in the call of Pump() below
  // without sending a command.
  std::vector<GMSG_GLIDRA_DBCONFIG> items = {{0x40000002u, 7}, {0x40000001u, 1}};
  GMSG_GLIDRA_CFGLIST l = CfgList(items);
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_EXT_STATUS, T_GLIDRA_bGmsgExtStatus, &l, Ip("10.1.2.3")));
  float f = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("GLPT"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 3.5f);
  Pump();
  EXPECT_TRUE(Commands().empty()) << "the motor's own propeller went back to it";
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_EXT_STATUS_ACK);
  EXPECT_EQ(g_sent[0].token, 0u);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{1, 0x20000001u, 1}));
}

TEST_F(GlidraDispatch, AStatusChangeIsAnsweredByItsKind) {
  Connect(true);
  // The upper half of the word is the kind of change and the lower half its parameter. 0x001D0000
  // is kind 29 and has an acknowledgement of its own; 0x001C0000 is kind 28 and gets the common
  // one.
  for (const auto& c : {std::pair<U32, U32>{0x001D0000u, GMSG_ID_GLIDRA_START_UPLOAD_ACK},
                        std::pair<U32, U32>{0x001C0000u, GMSG_ID_GLIDRA_ACK}}) {
    g_sent.clear();
    U32 body = c.first;
    ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_STATUS_CHANGE, T_GLIDRA_bGmsgStatusChange, &body, Ip("10.1.2.3"), 12));
    ASSERT_FALSE(g_sent.empty());
    // The answer is looked for at the end of the record, since the change itself may send other
    // messages first.
    EXPECT_EQ(g_sent.back().id, c.second);
    EXPECT_EQ(g_sent.back().words, (std::vector<U32>{1}));
    EXPECT_EQ(g_sent.back().token, 12u);
  }
}

TEST_F(GlidraDispatch, AScreenshotReachesTheCardTaskOnceWhole) {
  Connect(true);
  while (RTXCMSG* p = L_MBOX_Receive(M_MMC)) H_MEMORY_vDumpMail(p);
  std::vector<U8> file(3000);
  for (size_t i = 0; i < file.size(); i++) file[i] = static_cast<U8>(i * 7);
  // A picture comes in three kinds of message: 0 opens it and gives the total length in the offset
  // field, 1 brings bytes for an offset, and 2 ends it. An empty piece has a null pointer and a
  // length of 0.
  auto piece = [&](U32 sub, U32 offset, size_t from, size_t n) {
    GMSG_GLIDRA_SCREENSHOT s{sub, offset, {static_cast<int>(n), n ? file.data() + from : nullptr}};
    EXPECT_TRUE(Deliver(GMSG_ID_GLIDRA_SCREENSHOT, T_GLIDRA_bGmsgScreenshot, &s, Ip("10.1.2.3")));
  };
  auto taken = [] {
    std::vector<std::vector<U8>> v;
    // The message owns the picture's block, so the receiver frees that first and the message after
    // it. Without this the comparison of the free blocks at the end of the test could not come out
    // even.
    while (RTXCMSG* p = L_MBOX_Receive(M_MMC)) {
      const auto* m = reinterpret_cast<const MSG_GLIDRA_SCREENSHOT*>(p);
      EXPECT_EQ(m->header.Cmd, CMD_ID_GLIDRA_SCREENSHOT);
      v.emplace_back(m->pData, m->pData + m->u32Length);
      H_MEMORY_vFree(m->pData);
      H_MEMORY_vDumpMail(p);
    }
    return v;
  };
  piece(0, 3000, 0, 0);
  piece(1, 0, 0, 2000);
  piece(1, 2000, 2000, 1000);
  piece(1, 3000, 0, 10);  // past the length: dropped
  piece(2, 0, 0, 0);
  auto shots = taken();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0], file);
  // A repeated offset: the picture is dropped at its end.
  piece(0, 3000, 0, 0);
  // The lengths add up to the announced 3000, but the second piece starts at 0 again, so bytes
  // 2000 to 2999 did not arrive. Counting bytes alone would take this for a complete picture.
  piece(1, 0, 0, 2000);
  piece(1, 0, 0, 1000);
  piece(2, 0, 0, 0);
  EXPECT_TRUE(taken().empty());
  // A length whose block would wrap is refused before anything is asked of the heap.
  const std::vector<ERC> before = FreeBlocks();
  piece(0, 0xFFFFF800u, 0, 0);
  piece(1, 0, 0, 1000);
  piece(2, 0, 0, 0);
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(FreeBlocks(), before);
}

TEST_F(GlidraDispatch, AnExportSendsOneItemAnAcknowledgementAndGoesOnPastAMissingOne) {
  Connect(true);
  const U16 a = Waypoint("A", 1000, 6000000), b = Waypoint("B", 2000, 6000000);
  static TREKLA t{};
  t.tHeader.nCount = 2;
  // The path gets a time and a name because it goes through the same store as one received from
  // the motor. Its slot is what the export list refers to.
  t.tHeader.u32DateTime = 77;
  snprintf(t.tHeader.sName, sizeof t.tHeader.sName, "Path");
  t.aTrackPoints[0] = POINT{1000, 6000000};
  t.aTrackPoints[1] = POINT{1100, 6000100};
  const U16 slot = T_NAV_u16SaveTreklaFromGlidra(&t);
  ASSERT_NE(slot, 0xFFFF);
  // Two waypoints (one of them gone in between) and the path.
  U_GLIDRA_vExportToGlidra(3, List({a, 2990, b}), 1, List({slot}));
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{27, 0, 0}));
  auto stores = [] {
    // Picks out the store messages and ignores the rest, so each step can be checked for exactly
    // one item sent.
    std::vector<U32> v;
    for (const SENT& s : g_sent)
      if (s.id == (U32)GMSG_ID_GLDA_U_STORE_WAYPOINT || s.id == (U32)GMSG_ID_GLDA_U_STORE_TREKLA) v.push_back(s.id);
    return v;
  };
  g_sent.clear();
  // The export does not begin by itself. It first asks the motor to erase its data, and this
  // report sets it going. After that each acknowledgement sends the next item, so the motor has
  // one at a time to deal with.
  T_GLIDRA_vStatusChange(28, 0);  // the motor's data erased
  EXPECT_EQ(stores(), (std::vector<U32>{GMSG_ID_GLDA_U_STORE_WAYPOINT}));
  g_sent.clear();
  // The second waypoint in the list has no record any more. The first acknowledgement therefore
  // has to pass over it and send the third at once; if it sent nothing, no acknowledgement would
  // follow and the export would stand still.
  GMSG_GLDA_U_WAYPOINT ack{};
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WP_ACK, T_GLIDRA_bGmsgPresetData, &ack, Ip("10.1.2.3")));
  EXPECT_EQ(stores(), (std::vector<U32>{GMSG_ID_GLDA_U_STORE_WAYPOINT})) << "the missing one stopped the export";
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WP_ACK, T_GLIDRA_bGmsgPresetData, &ack, Ip("10.1.2.3")));
  EXPECT_EQ(stores(), (std::vector<U32>{GMSG_ID_GLDA_U_STORE_TREKLA}));
  g_sent.clear();
  GMSG_GLDA_U_TREKLA tack{};
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_TREKLA_ACK, T_GLIDRA_bGmsgPresetData, &tack, Ip("10.1.2.3")));
  // The acknowledgement of the last item finds the lists used up. It sends nothing, reports the
  // success and frees the record with its lists.
  EXPECT_TRUE(stores().empty());
  EXPECT_EQ(Note(), "Nav data successfully exported to Glidra.");
  EXPECT_FALSE(glidra_link::s_bPreloadActive);
  EXPECT_EQ(glidra_link::s_ptMultiPtData, nullptr);
}

// ---- Waypoint exchange -----------------------------------------------------------------

namespace {

GMSG_GLDA_U_WAYPOINT WirePoint(const char* name, double lat, double lon, U8 status, U8 icon = 4) {
  // The wire has degrees times 6,000,000 as whole numbers, x for the longitude and y for the
  // latitude: 50.5 degrees north becomes 303000000. Even 180 degrees stay at 1.08 thousand million
  // and fit the signed word. The conversion does not check the latitude, which some tests use to
  // send a place that gets refused.
  GMSG_GLDA_U_WAYPOINT p{};
  U_UNICODE_vFromVD(p.uName, name, GLIDRA_NAME_UNITS, 0);
  p.s32coordY = static_cast<S32>(lat * 6000000.0);
  p.s32coordX = static_cast<S32>(lon * 6000000.0);
  p.u8status = status;
  p.u8icon = icon;
  p.u32DateTime = 1000;
  return p;
}

// GeodSolve -i: the distance (metres) and the azimuth from the first point.
bool Geod(double lat1, double lon1, double lat2, double lon2, double* m, double* az) {
  // An independent reference for distances on the ellipsoid. The tool prints the azimuth at the
  // first point, the one at the second and then the distance, hence the order of the reading. The
  // result is false when the tool is missing or its answer has no three numbers, and the caller
  // then leaves the comparison out.
  std::string out;
  char cmd[160];
  snprintf(cmd, sizeof cmd, "echo %.8f %.8f %.8f %.8f | GeodSolve -i", lat1, lon1, lat2, lon2);
  if (pelvar_test_run(cmd, &out) != 0) return false;
  double az2 = 0;
  return sscanf(out.c_str(), "%lf %lf %lf", az, &az2, m) == 3;
}

}  // namespace

TEST_F(GlidraDispatch, StoredWaypointsAreKeptOnceAndTemporariesStayOutOfGroups) {
  Connect(true);
  GMSG_GLDA_U_WAYPOINT a = WirePoint("Rock", 50.5, -1.2, 1);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WAYPOINT, T_GLIDRA_bGmsgStoreWaypoint, &a, Ip("10.1.2.3")));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_STORE_WP_ACK);
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
  const U16 first = glidra_link::s_u16LastSavedWaypt;
  ASSERT_NE(first, 0xFFFF);
  // The same place again: success, nothing new.
  GMSG_GLDA_U_WAYPOINT again = WirePoint("Rock 2", 50.5, -1.2, 1);
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WAYPOINT, T_GLIDRA_bGmsgStoreWaypoint, &again, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
  EXPECT_EQ(glidra_link::s_u16LastSavedWaypt, first);
  EXPECT_EQ(glidra_link::s_u16TempWaypt, 0xFFFF) << "a duplicate was created";
  // Status 0: a temporary waypoint.
  GMSG_GLDA_U_WAYPOINT t = WirePoint("Temp", 50.6, -1.2, 0);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &t, Ip("10.1.2.3")));
  // The temporary waypoint gets a slot of its own and becomes the last one saved, just like a
  // permanent one. The difference lies in its status and in staying out of the groups.
  const U16 temp = glidra_link::s_u16LastSavedWaypt;
  ASSERT_NE(temp, first);
  EXPECT_EQ(T_NAV_pGetWaypoint(temp)->u8Status, WPT_STATUS_TEMPORARY);
  // The saved one went into the default group; the temporary one into none.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(first));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(temp)) << "a temporary waypoint was linked into a group";
  // Beyond 80 degrees: refused.
  GMSG_GLDA_U_WAYPOINT far = WirePoint("North", 85, 0, 1);
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WAYPOINT, T_GLIDRA_bGmsgStoreWaypoint, &far, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_FAIL);
}

TEST_F(GlidraDispatch, QueriesSelectSortAndPageWithGeodesicDistances) {
  Connect(true);
  const double lat0 = 50.0, lon0 = -1.0;
  // Around the centre at 50 N, 1 W, four points lie within about 2400 m and one is some 55 km
  // away. The range of 10000 ft is 3048 m, so "Far" drops out. Icon 71 marks the hold point, which
  // bit 0 of the mask selects; bit 1 selects the others.
  struct P {
    const char* name;
    double lat, lon;
    U8 icon;
  } pts[] = {{"Delta", 50.010, -1.000, 4}, {"Alpha", 50.000, -1.030, 4}, {"Hold", 50.020, -1.010, 71},
             {"Charlie", 50.004, -0.990, 4}, {"Far", 50.5, -1.0, 4}};
  for (const P& p : pts) {
    GMSG_GLDA_U_WAYPOINT w = WirePoint(p.name, p.lat, p.lon, 1, p.icon);
    ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &w, Ip("10.1.2.3")));
  }
  auto query = [&](U8 mask, U8 order) {
    // Range, order, mask and then the centre, longitude before latitude. The answer is the number
    // of matches; the matches themselves are kept by the link and fetched page by page afterwards.
    GMSG_GLIDRA_QUERY q{10000, order, mask, (S32)(lon0 * 6000000.0), (S32)(lat0 * 6000000.0)};
    g_sent.clear();
    EXPECT_TRUE(Deliver(GMSG_ID_GLIDRA_QUERY_WAYPOINTS, T_GLIDRA_bGmsgQueryWaypoints, &q, Ip("10.1.2.3"), 2));
    return g_sent.empty() ? 99u : g_sent[0].words[0];
  };
  EXPECT_EQ(query(1, 0), 1u);
  EXPECT_EQ(query(2, 0), 3u);
  EXPECT_EQ(query(0, 0), 0u);
  EXPECT_EQ(query(3, 0), 4u);
  // The pages: the whole result by distance, then a page past the end and a cut one.
  std::vector<QUERY_LIST_DATA> page;
  auto fetch = [&](U32 start, U32 n) {
    // The request packs the first entry into the upper half and the number wanted into the lower.
    // For a start of 2 and five entries that is 0x00020005, and of four matches the last two come
    // back.
    U32 body = start << 16 | n;
    page.clear();
    // The usual recorder keeps just index and distance, but this test also wants bearing and name.
    // A sender without captures takes its place for one request and reaches the test's vector
    // through the global pointer.
    T_GLIDRA_vSetSender([](MBOX, const GMSG_ADDRESS*, U32 id, const G_DATA_TYPE*, void* d, U64) -> BOOLEAN {
      if (id == (U32)GMSG_ID_GLDA_U_WAYPOINT_LIST) {
        const auto* a = static_cast<const DYNAMIC_ARRAY*>(d);
        auto* out = static_cast<std::vector<QUERY_LIST_DATA>*>(g_pPage);
        for (int i = 0; i < a->nMembers; i++) out->push_back(static_cast<const QUERY_LIST_DATA*>(a->pData)[i]);
      }
      return TRUE;
    });
    g_pPage = &page;
    EXPECT_TRUE(Deliver(GMSG_ID_GLIDRA_GET_WAYPOINTS, T_GLIDRA_bGmsgGetWaypoints, &body, Ip("10.1.2.3"), 2));
    T_GLIDRA_vSetSender(Record);
  };
  // The three orders all have to give rising distances here. The query is repeated for each,
  // because the sorting belongs to the query and not to the fetching of a page.
  for (U8 order : {0, 4, 1}) {
    query(3, order);
    fetch(0, 10);
    ASSERT_EQ(page.size(), 4u);
    for (size_t i = 1; i < page.size(); i++) EXPECT_LE(page[i - 1].u16Distance, page[i].u16Distance) << (int)order;
  }
  // Distances and bearings against GeographicLib.
  for (const QUERY_LIST_DATA& e : page) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(e.u16Index);
    ASSERT_NE(w, nullptr);
    POSITION at{};
    ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&w->pt, &at)));
    double m = 0, az = 0;
    if (!Geod(lat0, lon0, at.lat, at.lon, &m, &az)) GTEST_SKIP() << "no GeodSolve";
    // The list has feet and the reference metres, so the reference is divided by 0.3048. Half a
    // percent and one foot are allowed for the unit's own formula and for rounding.
    EXPECT_NEAR(e.u16Distance, m / 0.3048, m / 0.3048 * 0.005 + 1) << e.u16Index;
    // Brings the difference of two bearings into the range around zero, so that 359 and 1 count as
    // two degrees apart: 358 + 540 = 898, modulo 360 that is 178, and less 180 it is -2. The
    // reference gives western azimuths as negative numbers, hence the 360 added first.
    const double daz = std::fabs(std::fmod(e.u16Bearing - (az < 0 ? az + 360 : az) + 540.0, 360.0) - 180.0);
    EXPECT_LE(daz, 1.0) << e.u16Index;
  }
  query(3, 2);  // by name
  fetch(0, 10);
  ASSERT_EQ(page.size(), 4u);
  char n0[13] = {}, n3[13] = {};
  U_UNICODE_vToVD(n0, page[0].uName, 13, 0);
  U_UNICODE_vToVD(n3, page[3].uName, 13, 0);
  EXPECT_STREQ(n0, "Alpha");
  EXPECT_STREQ(n3, "Hold");
  // Four entries are held, so a start of 9 lies behind the end and has to give an empty page and
  // not an error or a read past the list.
  fetch(9, 5);
  EXPECT_TRUE(page.empty());
  fetch(2, 5);
  EXPECT_EQ(page.size(), 2u);
}

TEST_F(GlidraDispatch, AnUpdateDuringATemporaryRouteKeepsTheName) {
  Connect(true);
  GMSG_GLDA_U_WAYPOINT a = WirePoint("Mark A", 50.5, -1.2, 1);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WAYPOINT, T_GLIDRA_bGmsgStoreWaypoint, &a, Ip("10.1.2.3")));
  const U16 id = glidra_link::s_u16LastSavedWaypt;
  // Set directly to stand for a running temporary route, the condition under which an update is
  // accepted. The payload has another name and another place; the place is taken over and the
  // stored name is kept.
  glidra_link::s_bNavigationActive = TRUE;
  glidra_link::s_bRouteIsTemporary = TRUE;
  GMSG_GLDA_U_WAYPOINT moved = WirePoint("Point", 50.51, -1.21, 1);
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPDATE_WAYPOINT, T_GLIDRA_bGmsgUpdateWaypoint, &moved, Ip("10.1.2.3")));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_UPDATE_WAYPOINT_ACK);
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
  const WAYPOINT* w = T_NAV_pGetWaypoint(id);
  EXPECT_EQ(std::string(w->sName, strnlen(w->sName, 12)), "Mark A");
  POSITION at{};
  ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&w->pt, &at)));
  EXPECT_NEAR(at.lat, 50.51, 1e-4);
  // Without navigation: refused.
  glidra_link::s_bNavigationActive = FALSE;
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPDATE_WAYPOINT, T_GLIDRA_bGmsgUpdateWaypoint, &moved, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_FAIL);
}

TEST_F(GlidraDispatch, TwentyUploadedWaypointsAreAllListedAndUndone) {
  Connect(true);
  T_GLIDRA_vStartAutoUpload();
  ASSERT_TRUE(glidra_link::s_bUploadActive);
  EXPECT_EQ(Commands(), (std::vector<U32>{39, 0, 0}));
  std::vector<U16> ids;
  for (int i = 0; i < 20; i++) {
    char name[13];
    snprintf(name, sizeof name, "U%02d", i);
    // The places are 0.001 degree apart, about 111 m, so none is taken for a repetition of the one
    // before. Were two of them matched, the list would not reach twenty entries.
    GMSG_GLDA_U_WAYPOINT w = WirePoint(name, 50.0 + i * 0.001, -1.0, 1);
    ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &w, Ip("10.1.2.3")));
    ids.push_back(glidra_link::s_u16LastSavedWaypt);
  }
  GL_MULTIPOINT_DATA* l = glidra_link::s_ptMultiPtData;
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->nWayptSent, 20);
  for (int i = 0; i < 20; i++) EXPECT_EQ(l->paWayptList[i], ids[(size_t)i]);
  // One that could not be stored: the end of the upload takes them all back.
  l->nWayptCount = 1;
  FromMotor(GL_CMD_STOP_AUTOUPLOAD, 0, 9);
  for (U16 id : ids) EXPECT_EQ(T_NAV_pGetWaypoint(id)->u8Status, WPT_STATUS_FREE) << id;
  EXPECT_EQ(glidra_link::s_ptMultiPtData, nullptr);
  EXPECT_FALSE(glidra_link::s_bUploadActive);
}

TEST_F(GlidraDispatch, APeersSavedWaypointsAreListedItsTemporariesNot) {
  Connect(true);
  // Both places lie well inside the range of 2000 ft, about 111 m and 56 m from the centre. The
  // temporary one is the nearer, so neither the range nor the order can be the reason for its
  // absence.
  POSITION near{50.001, -1.0}, nearer{50.0005, -1.0};
  WAYPOINT saved{}, temp{};
  ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&near, &saved.pt)));
  ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&nearer, &temp.pt)));
  saved.u8Status = WPT_STATUS_SAVED;
  temp.u8Status = WPT_STATUS_TEMPORARY;
  snprintf(saved.sName, sizeof saved.sName, "Peer");
  snprintf(temp.sName, sizeof temp.sName, "PeerTmp");
  {
    // The peer's waypoints are written straight into its part of the store, together with the
    // number of slots in use, without which a scan would not look there. The lock is held for the
    // block and released before the query is delivered.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    s_Waypoint[1][0] = saved;
    s_Waypoint[1][1] = temp;
    s_nMaxUsedWaypointIndex[1] = 2;
  }
  GMSG_GLIDRA_QUERY q{2000, 1, 3, (S32)(-1.0 * 6000000.0), (S32)(50.0 * 6000000.0)};
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_QUERY_WAYPOINTS, T_GLIDRA_bGmsgQueryWaypoints, &q, Ip("10.1.2.3"), 9));  // id above 6
  ASSERT_FALSE(g_sent.empty());
  EXPECT_EQ(g_sent.back().words, (std::vector<U32>{1}));
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // This store is static and outlives the test, so the peer's entries and their count are
    // cleared again.
    s_Waypoint[1][0] = WAYPOINT{};
    s_Waypoint[1][1] = WAYPOINT{};
    s_nMaxUsedWaypointIndex[1] = 0;
  }
}

namespace {

// A payload's name as the unit's text.
std::string WireName(const U16 (&units)[GLIDRA_NAME_UNITS]) {
  // A name on the wire may fill all its units without a terminator. It is copied into an array
  // with one zero unit more, so the conversion finds an end in each case.
  U16 ended[GLIDRA_NAME_UNITS + 1] = {};
  memcpy(ended, units, sizeof units);
  if (ended[0] == 0) return "";
  char name[GLIDRA_NAME_UNITS + 1] = {};
  U_UNICODE_vToVD(name, ended, sizeof name, 0);
  return name;
}

// The status byte of a slot, read under the lock of the navigation data. A slot that does not
// exist gives 0xFF, which none of the expected states equals.
U8 Status(U16 id) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* w = T_NAV_pGetWaypoint(id);
  return w != nullptr ? w->u8Status : 0xFF;
}

// A Mercator northing past 80 degrees: a stored point with no position.
constexpr S32 NO_POSITION_Y = 0x7FFFFFF0;

}  // namespace

TEST_F(GlidraDispatch, ASingleWaypointIsAnsweredWithItsRecordItsNameWithoutAPositionOrIcon255) {
  Connect(true);
  GMSG_GLDA_U_WAYPOINT up = WirePoint("Weed", 50.2, -1.1, 1, 7);
  up.u16depth = 250;
  up.u32DateTime = 4321;
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &up, Ip("10.1.2.3")));
  const U16 known = glidra_link::s_u16LastSavedWaypt;
  const U16 polar = Waypoint("Polar", 1000, NO_POSITION_Y);
  ASSERT_NE(polar, 0xFFFF);
  struct Case {
    const char* what;
    U16 id;
    U32 flags;
    const char* name;
    U8 icon, status;
    U32 time;
    U16 depth;
    bool bPosition;
  } cases[] = {
      {"a free slot", 2990, 0x55, "", 255, 0, 0, 0, false},
      {"no such id", 0xFFFF, 0x55, "", 255, 0, 0, 0, false},
      {"a stored waypoint", known, 0x8100, "Weed", 7, 1, 4321, 250, true},
      {"a waypoint without a position", polar, 3, "Polar", 4, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    U32 flags = c.flags;
    // The request names the waypoint in the token, bits 16 to 31, while the body has only flags.
    // Slot 2990 with a low part of 3 makes 0x0BAE0003. The answer must come back with the same
    // token, as it is the motor's means to match the two.
    const U64 token = static_cast<U64>(c.id) << 16 | 3;
    g_sent.clear();
    ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_GET_WAYPOINT_DATA, T_GLIDRA_bGmsgGetWaypointData, &flags, Ip("10.1.2.3"), token));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_GOTO_WAYPOINT);
    EXPECT_EQ(g_sent[0].token, token);
    const GMSG_GLDA_U_WAYPOINT& w = g_sent[0].waypoint;
    // Icon 255 tells the motor that there is no waypoint, and the rest of such an answer is zero,
    // its flags included. A waypoint whose place cannot be converted is answered with its name,
    // icon and status, but with both coordinates 0.
    EXPECT_EQ(w.u32commFlags, c.icon == 255 ? 0u : c.flags) << "the request's flags are echoed for a waypoint only";
    EXPECT_EQ(WireName(w.uName), c.name);
    EXPECT_EQ(w.u8icon, c.icon);
    EXPECT_EQ(w.u8status, c.status);
    EXPECT_EQ(w.u32DateTime, c.time);
    EXPECT_EQ(w.u16depth, c.depth);
    if (c.bPosition) {
      // Through the Mercator grid and back: within a metre or so.
      EXPECT_NEAR(w.s32coordY, up.s32coordY, 120);
      EXPECT_NEAR(w.s32coordX, up.s32coordX, 120);
    } else {
      EXPECT_EQ(w.s32coordX, 0);
      EXPECT_EQ(w.s32coordY, 0);
    }
  }
}

TEST_F(GlidraDispatch, AWaypointTheMotorDeletesGoesOnlyWhenItsWholeRecordMatches) {
  Connect(true);
  GMSG_GLDA_U_WAYPOINT up = WirePoint("Stump", 50.25, -1.15, 1, 9);
  up.u16depth = 320;
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &up, Ip("10.1.2.3")));
  const U16 id = glidra_link::s_u16LastSavedWaypt;
  ASSERT_EQ(Status(id), WPT_STATUS_SAVED);
  // Each copy differs from the stored record in one point: the name, the time by one second, or
  // the latitude by 600 units, which is 0.0001 degree or about 11 m. A deletion that ignored one
  // of them would remove the wrong waypoint.
  GMSG_GLDA_U_WAYPOINT renamed = up, redated = up, moved = up;
  U_UNICODE_vFromVD(renamed.uName, "Stump 2", GLIDRA_NAME_UNITS, 0);
  redated.u32DateTime = up.u32DateTime + 1;
  moved.s32coordY += 600;
  struct Case {
    const char* what;
    GMSG_GLDA_U_WAYPOINT payload;
    U8 statusAfter;
  } cases[] = {
      {"another name", renamed, WPT_STATUS_SAVED},
      {"another time", redated, WPT_STATUS_SAVED},
      {"another place", moved, WPT_STATUS_SAVED},
      {"no position", WirePoint("Stump", 85.0, -1.15, 1, 9), WPT_STATUS_SAVED},
      {"the same record", up, WPT_STATUS_FREE},
      {"the same record again", up, WPT_STATUS_FREE},
  };
  // The order of the cases matters. The near misses come first and must leave the waypoint alone,
  // then the exact record removes it, and its repetition finds nothing and is still answered with
  // success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GMSG_GLDA_U_WAYPOINT p = c.payload;
    g_sent.clear();
    ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_DELETE_WAYPOINT, T_GLIDRA_bGmsgDeleteWaypoint, &p, Ip("10.1.2.3"), 8));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_DELETE_WAYPT_ACK);
    EXPECT_EQ(g_sent[0].token, 8u);
    EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS) << "success whether or not anything went";
    EXPECT_EQ(WireName(g_sent[0].waypoint.uName), WireName(c.payload.uName)) << "the payload is echoed";
    EXPECT_EQ(Status(id), c.statusAfter);
  }
}

TEST_F(GlidraDispatch, ADeleteBatchSendsAnItemAnAcknowledgementSkipsWhatIsGoneAndEndsWithTheCommand) {
  Connect(true);
  // The batch has three waypoints to delete, of which the middle one has no valid position and
  // therefore cannot be described to the motor.
  const U16 a = Waypoint("DA", 1000, 6000000), polar = Waypoint("DP", 1500, NO_POSITION_Y),
            b = Waypoint("DB", 2000, 6000000);
  static TREKLA t{};
  t.tHeader.nCount = 2;
  t.tHeader.u64UID = 0x0102030405060708ull;
  snprintf(t.tHeader.sName, sizeof t.tHeader.sName, "Gone");
  t.aTrackPoints[0] = POINT{1000, 6000000};
  t.aTrackPoints[1] = POINT{1100, 6000100};
  const U16 slot = T_NAV_u16SaveTreklaFromGlidra(&t);
  ASSERT_NE(slot, 0xFFFF);
  auto pathPoints = [slot] {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    return T_NAV_pGetTrekla(slot)->tHeader.nCount;
  };
  // The partitions of the batch's record and its two lists (the store's own
  // deletions keep blocks of their own for a while).
  std::set<MAP> maps;
  // The sizes repeat what the batch will allocate: its record, a list of four indexes with 10
  // bytes and a list of three with 8. A trial block of each size tells the partition it comes
  // from, and just those are watched.
  for (U32 size : {U32{sizeof(GL_MULTIPOINT_DATA)}, 4u * 2 + 2, 3u * 2 + 2}) {
    void* probe = H_MEMORY_pvMallocNoWait(size);
    maps.insert(H_MEMORY_mapOfBlock(probe));
    H_MEMORY_vFree(probe);
  }
  auto batchBlocks = [&maps] {
    std::vector<ERC> v;
    for (MAP m : maps) v.push_back(L_MEM_Available(m));
    return v;
  };
  // Taken before the lists are made, so the blocks of the whole batch count. At the end of the
  // test these partitions have to have the same number free.
  const std::vector<ERC> before = batchBlocks();
  U16* waypoints = List({a, 2990, polar, b});
  U16* paths = List({60, 49, slot});
  // 2990 is no waypoint, the path indexes 60 and 49 hold no path.
  U_GLIDRA_vDeleteWptsTrkqs(4, waypoints, 3, paths);
  Pump();
  auto ack = [&] {
    g_sent.clear();
    // Each acknowledgement lets the link go on by one item. The identifier in it is 0 here, and
    // the batch goes on from its own position in the lists.
    U64 uid = 0;
    EXPECT_TRUE(Deliver(GMSG_ID_GLIDRA_MARKFOR_UID_ACK, T_GLIDRA_bGmsgMarkMultiple, &uid, Ip("10.1.2.3")));
  };
  // What one step sends and what is left in the store after it. The first row is caused by posting
  // the batch and the following ones by one acknowledgement each. In the second row a single
  // acknowledgement passes the empty slot, deletes the waypoint without a position on this unit
  // alone, and sends "DB".
  struct Step {
    const char* what;
    U32 id;            // what went (0: nothing)
    const char* name;  // of a waypoint
    std::vector<U32> words;
    U8 a, polar, b;
    U32 pathPoints;
  } steps[] = {
      {"the first waypoint", GMSG_ID_GLDA_U_MARKFOR_WAYPOINT, "DA", {}, WPT_STATUS_FREE, WPT_STATUS_SAVED,
       WPT_STATUS_SAVED, 2},
      {"past the missing and the unplaceable one", GMSG_ID_GLDA_U_MARKFOR_WAYPOINT, "DB", {}, WPT_STATUS_FREE,
       WPT_STATUS_FREE, WPT_STATUS_FREE, 2},
      {"the path by its identifier", GMSG_ID_GLIDRA_MARKFOR_TK_UID, "", {0x05060708u, 0x01020304u},
       WPT_STATUS_FREE, WPT_STATUS_FREE, WPT_STATUS_FREE, 0},
      {"the end", GMSG_ID_GLIDRA_COMMAND, "", {35, 0, 0}, WPT_STATUS_FREE, WPT_STATUS_FREE, WPT_STATUS_FREE, 0},
      {"an acknowledgement after the end", 0, "", {}, WPT_STATUS_FREE, WPT_STATUS_FREE, WPT_STATUS_FREE, 0},
  };
  bool bFirst = true;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (!bFirst) ack();
    bFirst = false;
    if (s.id == 0) {
      EXPECT_TRUE(g_sent.empty());
    } else {
      ASSERT_EQ(g_sent.size(), 1u);
      EXPECT_EQ(g_sent[0].id, s.id);
      EXPECT_EQ(g_sent[0].to, Ip("10.1.2.3"));
      if (s.id == (U32)GMSG_ID_GLDA_U_MARKFOR_WAYPOINT) {
        EXPECT_EQ(WireName(g_sent[0].waypoint.uName), s.name);
        EXPECT_NE(g_sent[0].waypoint.s32coordY, 0);
      } else {
        // The path is named by its identifier, low half first. The end of the batch is command 35.
        // An acknowledgement after that finds no batch and sends nothing.
        EXPECT_EQ(g_sent[0].words, s.words);
      }
    }
    EXPECT_EQ(Status(a), s.a);
    EXPECT_EQ(Status(polar), s.polar);
    EXPECT_EQ(Status(b), s.b);
    EXPECT_EQ(pathPoints(), s.pathPoints);
  }
  EXPECT_EQ(glidra_link::s_ptMultiPtData, nullptr);
  EXPECT_FALSE(glidra_link::s_bMultiDeleteActive);
  EXPECT_EQ(batchBlocks(), before) << "the batch's record or lists stayed";
}

TEST_F(GlidraDispatch, ABatchThatTakesThePlaceOfAnotherEndsIt) {
  Connect(true);
  const U16 a = Waypoint("KA", 1000, 6000000), b = Waypoint("KB", 2000, 6000000), c = Waypoint("KC", 3000, 6000000),
            d = Waypoint("KD", 4000, 6000000);
  auto sent = [](U32 id) {
    std::vector<std::string> v;
    for (const SENT& s : g_sent)
      if (s.id == id) v.push_back(WireName(s.waypoint.uName));
    return v;
  };
  // The acknowledgement's body is the same zero for all three parts. What it causes depends solely
  // on which batch is under way.
  U64 uid = 0;
  // A deletion under way, then an export: the motor's next acknowledgement
  // of the deletion must not delete what is being exported.
  U_GLIDRA_vDeleteWptsTrkqs(2, List({a, b}), 0, nullptr);
  Pump();
  EXPECT_EQ(sent(GMSG_ID_GLDA_U_MARKFOR_WAYPOINT), (std::vector<std::string>{"KA"}));
  U_GLIDRA_vExportToGlidra(2, List({c, d}), 0, nullptr);
  Pump();
  g_sent.clear();
  // The deletion has been replaced, but the motor still answers its first item. The shared record
  // now holds the export's list, so taking this for a step of the deletion would delete KC and KD.
  // The waypoint KB was not reached and stays.
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_MARKFOR_UID_ACK, T_GLIDRA_bGmsgMarkMultiple, &uid, Ip("10.1.2.3")));
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(Status(c), WPT_STATUS_SAVED) << "an exported waypoint was deleted";
  EXPECT_EQ(Status(b), WPT_STATUS_SAVED);
  g_sent.clear();
  T_GLIDRA_vStatusChange(28, 0);  // the motor's data erased: the export goes
  EXPECT_EQ(sent(GMSG_ID_GLDA_U_STORE_WAYPOINT), (std::vector<std::string>{"KC"}));
  // An export under way, then a deletion: the erase report must not export
  // what is being deleted.
  U_GLIDRA_vDeleteWptsTrkqs(1, List({d}), 0, nullptr);
  Pump();
  EXPECT_EQ(sent(GMSG_ID_GLDA_U_MARKFOR_WAYPOINT), (std::vector<std::string>{"KD"}));
  g_sent.clear();
  GMSG_GLDA_U_WAYPOINT ack{};
  // The reverse case: a late store acknowledgement while the record belongs to the deletion. It
  // must not send KD as a store. The deletion then goes on with its own acknowledgement and ends,
  // as its list had one entry.
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WP_ACK, T_GLIDRA_bGmsgPresetData, &ack, Ip("10.1.2.3")));
  EXPECT_TRUE(sent(GMSG_ID_GLDA_U_STORE_WAYPOINT).empty()) << "the deletion's list was exported";
  EXPECT_FALSE(glidra_link::s_bPreloadActive);
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_MARKFOR_UID_ACK, T_GLIDRA_bGmsgMarkMultiple, &uid, Ip("10.1.2.3")));
  EXPECT_EQ(Commands(), (std::vector<U32>{35, 0, 0})) << "the export's acknowledgement ended the deletion";
  // An upload under way, then a deletion: what the motor uploads afterwards
  // is not written into the deletion's list, and the upload's end leaves the
  // deletion alone.
  T_GLIDRA_vStartAutoUpload();
  U_GLIDRA_vDeleteWptsTrkqs(1, List({b}), 0, nullptr);
  Pump();
  GMSG_GLDA_U_WAYPOINT up = WirePoint("UP", 50.4, -1.4, 1);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &up, Ip("10.1.2.3")));
  // The uploaded waypoint is stored like any other, but its index must not go into the list, which
  // the deletion owns by now. The end of the upload must not free that list either, or the last
  // acknowledgement would find no batch to end.
  const U16 uploaded = glidra_link::s_u16LastSavedWaypt;
  FromMotor(GL_CMD_STOP_AUTOUPLOAD, 0, 9);
  EXPECT_EQ(Status(uploaded), WPT_STATUS_SAVED);
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_MARKFOR_UID_ACK, T_GLIDRA_bGmsgMarkMultiple, &uid, Ip("10.1.2.3")));
  EXPECT_EQ(Status(uploaded), WPT_STATUS_SAVED) << "an uploaded waypoint was deleted as part of the deletion";
  EXPECT_TRUE(sent(GMSG_ID_GLDA_U_MARKFOR_WAYPOINT).empty());
  EXPECT_EQ(Commands(), (std::vector<U32>{35, 0, 0})) << "the deletion did not end";
  EXPECT_EQ(glidra_link::s_ptMultiPtData, nullptr);
  EXPECT_FALSE(glidra_link::s_bUploadActive);
}

// ---- Path exchange, commands and the motor's own navigation -----------------------------

namespace {

// A path payload: its points (latitude, longitude) as the wire's words.
struct WirePath {
  // The payload points at the words of the same object, so an object must not be copied: the copy
  // would still point at the original's words. The pointer is set after the last word was added,
  // since the vector may move its storage while it grows.
  GMSG_GLDA_U_TREKLA p{};
  std::vector<S32> words;
  WirePath(const char* name, const std::vector<std::pair<double, double>>& pts, U64 uid = 0) {
    U_UNICODE_vFromVD(p.uName, name, GLIDRA_NAME_UNITS, 0);
    for (const auto& [lat, lon] : pts) {
      // Longitude goes before latitude, although the points are given the other way round. The
      // path's member count is in words, twice the number of points. An identifier of 0 stands for
      // a path that has none.
      words.push_back(static_cast<S32>(lon * 6000000.0));
      words.push_back(static_cast<S32>(lat * 6000000.0));
    }
    p.u32UID_L = static_cast<U32>(uid);
    p.u32UID_H = static_cast<U32>(uid >> 32);
    p.u32DateTime = 500;
    p.u32Style = 0;
    p.u32Color = 3;
    p.daPoints.nMembers = static_cast<int>(words.size());
    p.daPoints.pData = words.data();
  }
};

// A line due north in steps of 0.0001 degree, about 11 m. Different starting latitudes give paths
// that do not share points.
std::vector<std::pair<double, double>> Line(int n, double lat = 50.0, double lon = -1.0) {
  std::vector<std::pair<double, double>> v;
  for (int i = 0; i < n; i++) v.push_back({lat + i * 0.0001, lon});
  return v;
}

int StoredPaths() {
  // The lock has to be free when this is called. A slot counts as used when its path has points,
  // so a path is gone from the count as soon as it is deleted.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  int n = 0;
  for (int i = 0; i < MAX_TREKLAS; i++) n += T_NAV_pGetTrekla(i)->tHeader.nCount != 0;
  return n;
}

// CRC-32/MPEG-2 worked bit by bit: polynomial 0x04C11DB7, from 0xFFFFFFFF,
// no reflection, no final XOR.
U32 Mpeg2(const std::vector<U8>& bytes) {
  U32 crc = 0xFFFFFFFFu;
  for (U8 b : bytes) {
    // Each byte enters at the top of the register, and eight shifts move it through. Whenever the
    // bit shifted out is a one, the polynomial is applied. This serves as a slow but plain
    // reference for the unit's own calculation.
    crc ^= static_cast<U32>(b) << 24;
    for (int k = 0; k < 8; k++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

}  // namespace

TEST_F(GlidraDispatch, PathsFromTheMotorAreStoredOnceWideInTheirColourAndRefusedPastTheRecord) {
  Connect(true);
  WirePath a("PATH A", Line(5));
  // The same path twice as a store and once as an upload. Each is answered with success, and there
  // is still one stored path in the end. The answer has a word count of 0, so the points are not
  // sent back to the motor that already has them.
  for (int i = 0; i < 2; i++) {
    g_sent.clear();
    ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_TREKLA, T_GLIDRA_bGmsgStoreTrekla, &a.p, Ip("10.1.2.3")));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_STORE_TREKLA_ACK);
    EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
    EXPECT_EQ(g_sent[0].words[3], 0u) << "the answer carries the points back";
  }
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_UPLOAD_TREKLA, T_GLIDRA_bGmsgUploadTrekla, &a.p, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
  EXPECT_EQ(StoredPaths(), 1);
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const TREKLA_HEADER& h = T_NAV_pGetTrekla(0)->tHeader;
    EXPECT_EQ(h.nCount, 5u);
    // The style and the colour are not those of the payload, which had style 0 and colour 3. The
    // unit gives a path from the motor its own line style and maps the colour to its palette,
    // where 3 becomes 17.
    EXPECT_EQ(h.u32Style, TREKLA_STYLE_WIDE_LINE);
    EXPECT_EQ(h.u32Color, 17u);
    EXPECT_STREQ(h.sName, "PATH A");
  }
  // 352 points fill the record and go back as 704 words; 353 are refused.
  static TREKLA full;
  WirePath most("MOST", Line(352));
  // The conversion is called directly, without a message, to try the record's limit. The way back
  // allocates the coordinate words, which the caller has to free; 352 points make 704 words.
  ASSERT_TRUE(T_GLIDRA_bGmsgToTrekla(&most.p, &full));
  EXPECT_EQ(full.tHeader.nCount, 352u);
  GMSG_GLDA_U_TREKLA back{};
  ASSERT_TRUE(T_GLIDRA_bTreklaToGmsg(&back, &full, TRUE));
  EXPECT_EQ(back.daPoints.nMembers, 704);
  H_MEMORY_vFree(back.daPoints.pData);
  WirePath over("OVER", Line(353));
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_TREKLA, T_GLIDRA_bGmsgStoreTrekla, &over.p, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_FAIL);
  // A point that is no position refuses the path.
  WirePath bad("BAD", {{50.0, -1.0}, {89.9, -1.0}});
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_TREKLA, T_GLIDRA_bGmsgStoreTrekla, &bad.p, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_FAIL);
  EXPECT_EQ(StoredPaths(), 1);
  // With navigation through the motor off a store is answered and ignored.
  H_DATABASE_bUpdateValueBoolean(FCID("SINE"), FALSE, P_TESTMODE);
  Pump();
  // The permission is also cleared directly here, so that the store meets a link that may not
  // navigate. The motor is told success, which ends the exchange, while the number of stored paths
  // does not move.
  glidra_link::s_bNavEnabled = FALSE;
  WirePath b("PATH B", Line(3, 51.0));
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_TREKLA, T_GLIDRA_bGmsgStoreTrekla, &b.p, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
  EXPECT_EQ(StoredPaths(), 1);
}

TEST_F(GlidraDispatch, ThePointsHashIsCrc32Mpeg2OfTheWireWordsWrittenBigEndian) {
  // The reference is checked first against the well-known result for the nine digits. After that a
  // difference below can be blamed on the unit's hash and not on the reference.
  EXPECT_EQ(Mpeg2({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x0376E6E7u);
  WirePath a("HASH", {{50.0, -1.0}, {50.001, -1.002}, {-33.5, 151.25}});
  static TREKLA t;
  ASSERT_TRUE(T_GLIDRA_bGmsgToTrekla(&a.p, &t));
  std::vector<U8> bytes;
  // The words are written highest byte first, the opposite of their order on the wire. Three
  // points with two words of four bytes make 24 bytes. Points south of the equator and in the east
  // are included, so negative and large words are covered.
  for (S32 w : a.words)
    for (int k = 3; k >= 0; k--) bytes.push_back(static_cast<U8>(static_cast<U32>(w) >> (8 * k)));
  EXPECT_EQ(bytes.size(), 2 * 3 * 4u);
  EXPECT_EQ(t.tHeader.u32PointsHash, Mpeg2(bytes));
  // An odd word count drops the last word before the hash.
  a.p.daPoints.nMembers = 5;
  // Five words are two points and a half. The half is dropped before the hash is made, so it
  // covers four words or 16 bytes, the same as if the fifth word had not come.
  ASSERT_TRUE(T_GLIDRA_bGmsgToTrekla(&a.p, &t));
  EXPECT_EQ(t.tHeader.nCount, 2u);
  bytes.resize(16);
  EXPECT_EQ(t.tHeader.u32PointsHash, Mpeg2(bytes));
  EXPECT_EQ(t.tHeader.u64UID, 0u);
}

TEST_F(GlidraDispatch, AQueryListsPathsWithinRangeAndAFollowedKnownPathIsNotStoredAgain) {
  Connect(true);
  // Two lines running north side by side, the first through the centre of the query. They are
  // stored in the slots 0 and 1, which is how the query's answer names them.
  WirePath on("ON", {{50.0, -1.0}, {50.01, -1.0}}, 0x1122334455667788ull);
  WirePath off("OFF", {{50.0, -0.99}, {50.01, -0.99}});
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_TREKLA, T_GLIDRA_bGmsgStoreTrekla, &on.p, Ip("10.1.2.3")));
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_TREKLA, T_GLIDRA_bGmsgStoreTrekla, &off.p, Ip("10.1.2.3")));
  ASSERT_EQ(StoredPaths(), 2);
  auto query = [&](U16 range) {
    GMSG_GLIDRA_QUERY q{range, 0, 3, (S32)(-1.0 * 6000000.0), (S32)(50.0 * 6000000.0)};
    g_sent.clear();
    EXPECT_TRUE(Deliver(GMSG_ID_GLIDRA_QUERY_TREKLAS, T_GLIDRA_bGmsgQueryTreklas, &q, Ip("10.1.2.3")));
    EXPECT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_TREKLA_LIST);
    return g_sent[0].points;
  };
  EXPECT_EQ(query(0), (std::vector<S32>{0})) << "range 0: only the path through the centre";
  // The larger range takes both paths. The answer has slot 1 first because the list goes by name,
  // and "OFF" comes before "ON"; by slot or distance the order would be the other way round.
  EXPECT_EQ(query(2000), (std::vector<S32>{1, 0})) << "name order";
  // The motor follows the stored path, known by its identifier under other
  // points: nothing new is stored, the answer is success.
  WirePath follow("ON", {{50.0, -1.0}, {50.02, -1.0}}, 0x1122334455667788ull);
  follow.p.u32commFlags = 1;
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_FOLLOW_TREKLA, T_GLIDRA_bGmsgFollowTrekla, &follow.p, Ip("10.1.2.3")));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_FOLLOW_TREKLA_ACK);
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
  EXPECT_EQ(StoredPaths(), 2);
  char active[13] = {};
  T_GLIDRA_vGetActiveStr(active);
  EXPECT_STREQ(active, "ON");
  // A path the unit does not know is stored as it is followed.
  WirePath fresh("NEW", {{50.1, -1.0}, {50.11, -1.0}}, 42);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_FOLLOW_TREKLA, T_GLIDRA_bGmsgFollowTrekla, &fresh.p, Ip("10.1.2.3")));
  EXPECT_EQ(StoredPaths(), 3);
  // Deleted by its identifier.
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_DELETE_TREKLA, T_GLIDRA_bGmsgDeleteTrekla, &follow.p, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_DELETE_TREKLA_ACK);
  EXPECT_EQ(g_sent[0].words[3], 4u) << "the delete's answer carries the points";
  EXPECT_EQ(StoredPaths(), 2);
  // A single path by its index (token bits 16-31); an empty slot is type 255.
  U32 body = 7;
  g_sent.clear();
  // The index sits in the token above bit 16, as for a single waypoint, and the body's flags come
  // back in the answer. Slot 1 has two points, so four words. Slot 30 is empty and is answered
  // with flags 0 and no points.
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_GET_TREKLA_DATA, T_GLIDRA_bGmsgGetTreklaData, &body, Ip("10.1.2.3"), 1ull << 16));
  EXPECT_EQ(g_sent[0].words[0], 7u);
  EXPECT_EQ(g_sent[0].points.size(), 4u);
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_GET_TREKLA_DATA, T_GLIDRA_bGmsgGetTreklaData, &body, Ip("10.1.2.3"), 30ull << 16));
  EXPECT_EQ(g_sent[0].words[0], 0u);
  EXPECT_TRUE(g_sent[0].points.empty());
}

TEST_F(GlidraDispatch, CommandsToTheMotorTakeTheirRecords) {
  Connect(true);
  // Cancel: 18 while holding, else 12.
  glidra_link::s_bPinholdActive = TRUE;
  T_GLIDRA_vCancelNavigation();
  glidra_link::s_bPinholdActive = FALSE;
  T_GLIDRA_vCancelNavigation();
  EXPECT_EQ(Commands(), (std::vector<U32>{18, 0, 0, 12, 0, 0}));
  // The autopilot: 20 without a cursor, 21 with the cursor's bearing, the cursor then off.
  g_sent.clear();
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_GLIDRA_vStartAutoPilot();
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The bearing is cut and not rounded, so 123.7 goes as 123. After the start the cursor is
  // switched off, as it has served its purpose.
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), 123.7f, P_TESTMODE, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  T_GLIDRA_vStartAutoPilot();
  EXPECT_EQ(Commands(), (std::vector<U32>{20, 0, 0, 21, 123, 0}));
  BOOLEAN bCursor = TRUE;
  H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr);
  EXPECT_FALSE(bCursor);
  // Routes: none of 0 points; the start point goes as its index + 1, 0 as 0.
  const U16 a = Waypoint("RA", 1000, 2000), b = Waypoint("RB", 1500, 2600), c = Waypoint("RC", 1800, 2900),
            d = Waypoint("RD", 2000, 3100);
  ROUTE r{};
  g_sent.clear();
  T_GLIDRA_vRunRoute(&r, 0, 0);
  EXPECT_TRUE(g_sent.empty());
  r.nCount = 4;
  r.anWaypoint[0] = a, r.anWaypoint[1] = b, r.anWaypoint[2] = c, r.anWaypoint[3] = d;
  T_GLIDRA_vRunRoute(&r, 0, 0);
  // The start index 3 goes as 4, since 0 on the wire is kept for a start at the first point. The
  // flag 1 goes into the first word. The other two words are the number of points announced and
  // the number carried, both 4.
  T_GLIDRA_vRunRoute(&r, 3, 1);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_FOLLOW_ROUTE);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{0, 4, 0, 4}));
  EXPECT_EQ(g_sent[1].words, (std::vector<U32>{1, 4, 4, 4}));
  // A contour point in millionths of a degree goes in sixths of that.
  auto* contour = static_cast<TREKLA*>(H_MEMORY_pvMallocNoWait(sizeof(TREKLA)));
  memset(static_cast<void*>(contour), 0, sizeof *contour);
  contour->tHeader.nCount = 1;
  contour->aTrackPoints[0] = POINT{1, -2};
  g_sent.clear();
  // The record belongs to the caller, which frees it after the call. The flag 0x40 is passed on as
  // it is.
  T_GLIDRA_vUpdateFollowContour(contour, 0x40);
  H_MEMORY_vFree(contour);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_FOLLOW_TREKLA);
  EXPECT_EQ(g_sent[0].words[0], 0x40u);
  EXPECT_EQ(g_sent[0].points, (std::vector<S32>{6, -12}));
}

namespace {

// The route borrows the vector of points, which is taken by reference for that reason: it has to
// live in the caller until the message has been handled. The announced count and the number
// carried agree.
GMSG_GLDA_U_ROUTE WireRoute(std::vector<GMSG_GLDA_U_WAYPOINT>& pts, U32 flags) {
  GMSG_GLDA_U_ROUTE r{};
  U_UNICODE_vFromVD(r.uName, "MOTOR ROUTE", GLIDRA_ROUTE_NAME_UNITS, 0);
  r.u32commFlags = flags;
  r.u32Count = static_cast<U32>(pts.size());
  r.u32TargetPt = 1;
  r.daWaypts.nMembers = static_cast<int>(pts.size());
  r.daWaypts.pData = pts.data();
  return r;
}

int Routes() {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  int n = 0;
  for (int i = 0; i < MAX_ROUTES; i++) n += T_NAV_pGetRoute(i)->nCount != 0;
  return n;
}

int Waypoints() {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The scan begins at -1 and moves the index itself, returning false after the last slot. Slots
  // marked free are not counted, so a deletion lowers the number by one.
  int n = 0;
  S32 id = -1;
  WAYPOINT* w = nullptr;
  while (T_NAV_bScanWaypoints(&id, &w, FALSE)) n += w->u8Status != WPT_STATUS_FREE;
  return n;
}

}  // namespace

TEST_F(GlidraDispatch, TheMotorsRoutesAreMirroredReusedAndChangedPointByPoint) {
  Connect(true);
  std::vector<GMSG_GLDA_U_WAYPOINT> pts = {WirePoint("R1", 50.0, -1.0, 1), WirePoint("R2", 50.01, -1.0, 1),
                                           WirePoint("R3", 50.02, -1.0, 1)};
  for (const auto& p : pts) {
    // The handler takes a pointer to data it may change, so it gets a copy and the list keeps the
    // original values for the routes below.
    GMSG_GLDA_U_WAYPOINT copy = p;
    ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WAYPOINT, T_GLIDRA_bGmsgStoreWaypoint, &copy, Ip("10.1.2.3")));
  }
  GMSG_GLDA_U_ROUTE r = WireRoute(pts, 0);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_FOLLOW_ROUTE, T_GLIDRA_bGmsgFollowRoute, &r, Ip("10.1.2.3")));
  ASSERT_EQ(Routes(), 1);
  const U16 slot = glidra_link::s_u16ActiveRouteNdx;
  // All points known: the second start reuses the saved route.
  glidra_link::s_bRouteActive = FALSE;
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_FOLLOW_ROUTE, T_GLIDRA_bGmsgFollowRoute, &r, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent.back().id, (U32)GMSG_ID_GLIDRA_FOLLOW_ROUTE_ACK);
  EXPECT_EQ(g_sent.back().words, (std::vector<U32>{GL_STATUS_SUCCESS}));
  EXPECT_EQ(Routes(), 1);
  EXPECT_EQ(glidra_link::s_u16ActiveRouteNdx, slot);
  // 0x4000 during a route: success, nothing done.
  glidra_link::s_bRouteActive = TRUE;
  std::vector<GMSG_GLDA_U_WAYPOINT> other = {WirePoint("X1", 51.0, -1.0, 1)};
  GMSG_GLDA_U_ROUTE cont = WireRoute(other, 0x4000);
  // The number of waypoints before the continued start. That message names a place the unit does
  // not know, so a link that acted on it would raise this number.
  const int wpts = Waypoints();
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_FOLLOW_ROUTE, T_GLIDRA_bGmsgFollowRoute, &cont, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent.back().words, (std::vector<U32>{GL_STATUS_SUCCESS}));
  EXPECT_EQ(Waypoints(), wpts);
  EXPECT_EQ(glidra_link::s_u16ActiveRouteNdx, slot);
  // The stored route changed on the motor: one point more stores exactly it,
  // two more both, one fewer deletes exactly the one left out.
  auto update = [&](std::vector<GMSG_GLDA_U_WAYPOINT> v) {
    // The points are held by the parameter, which lives until the delivery is done. The lock is
    // taken only after that, for reading the stored route; the returned list of indexes is a copy
    // and can be compared freely later.
    GMSG_GLDA_U_ROUTE u = WireRoute(v, 0);
    g_sent.clear();
    EXPECT_TRUE(Deliver(GMSG_ID_GLDA_U_UPDATE_ROUTE, T_GLIDRA_bGmsgUpdateRoute, &u, Ip("10.1.2.3")));
    EXPECT_EQ(g_sent.back().id, (U32)GMSG_ID_GLIDRA_UPDATE_ROUTE_ACK);
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const ROUTE* stored = T_NAV_pGetRoute(slot);
    return std::vector<U16>(stored->anWaypoint, stored->anWaypoint + stored->nCount);
  };
  std::vector<U16> before = update(pts);
  ASSERT_EQ(before.size(), 3u);
  std::vector<GMSG_GLDA_U_WAYPOINT> longer = pts;
  // The new point goes in at the second place, so the former second point has to be third
  // afterwards. Its index being unchanged shows that the known points were recognised and not
  // stored anew.
  longer.insert(longer.begin() + 1, WirePoint("NEW1", 50.005, -1.0, 1));
  std::vector<U16> after = update(longer);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(Waypoints(), wpts + 1);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[1]);
  for (U16 id : after) EXPECT_NE(id, 0xFFFF);
  std::vector<GMSG_GLDA_U_WAYPOINT> longest = longer;
  longest.push_back(WirePoint("NEW2", 50.03, -1.0, 1));
  longest.push_back(WirePoint("NEW3", 50.04, -1.0, 1));
  after = update(longest);
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(Waypoints(), wpts + 3);
  for (U16 id : after) EXPECT_NE(id, 0xFFFF) << "a new point entered the route without an id";
  // The index of the inserted point, noted before it is left out again. Five points remain, the
  // waypoint count falls by one, and it has to be this very waypoint that becomes free.
  const U16 dropped = after[1];
  std::vector<GMSG_GLDA_U_WAYPOINT> shorter = longest;
  shorter.erase(shorter.begin() + 1);
  after = update(shorter);
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(Waypoints(), wpts + 2);
  EXPECT_EQ(T_NAV_pGetWaypoint(dropped)->u8Status, WPT_STATUS_FREE);
  // More points than a stored route takes: refused.
  std::vector<GMSG_GLDA_U_WAYPOINT> many;
  // With 51 points the update is refused as a whole. They lie in a separate area, so none of them
  // matches a stored waypoint.
  for (int i = 0; i < 51; i++) many.push_back(WirePoint("M", 52.0 + i * 0.001, -1.0, 1));
  GMSG_GLDA_U_ROUTE big = WireRoute(many, 0);
  g_sent.clear();
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPDATE_ROUTE, T_GLIDRA_bGmsgUpdateRoute, &big, Ip("10.1.2.3")));
  EXPECT_EQ(g_sent.back().words, (std::vector<U32>{GL_STATUS_FAIL}));
}

TEST_F(GlidraDispatch, AUnifiedPointNamedPointOnAPointNamedPointBecomesANewDefaultNamedWaypoint) {
  Connect(true);
  GMSG_GLDA_U_WAYPOINT p = WirePoint("Point", 50.3, -1.3, 1);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_STORE_WAYPOINT, T_GLIDRA_bGmsgStoreWaypoint, &p, Ip("10.1.2.3")));
  const U16 named = glidra_link::s_u16LastSavedWaypt;
  std::vector<GMSG_GLDA_U_WAYPOINT> pts = {p};
  // The flag 0x20000 marks the route as one of the unified function. Normally a point at the place
  // of a stored waypoint would reuse that waypoint, but with this name on both sides a new one is
  // made, so the route's entry differs from the stored index.
  GMSG_GLDA_U_ROUTE r = WireRoute(pts, 0x20000);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_FOLLOW_ROUTE, T_GLIDRA_bGmsgFollowRoute, &r, Ip("10.1.2.3")));
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const ROUTE* route = T_NAV_pGetRoute(glidra_link::s_u16ActiveRouteNdx);
  ASSERT_NE(route, nullptr);
  ASSERT_EQ(route->nCount, 1u);
  EXPECT_NE(route->anWaypoint[0], named);
  const WAYPOINT* w = T_NAV_pGetWaypoint(route->anWaypoint[0]);
  EXPECT_STRNE(w->sName, "Point");
  EXPECT_NE(w->sName[0], '\0') << "the store gives it its default name";
  EXPECT_EQ(w->u8Status, WPT_STATUS_SAVED);
}

TEST_F(GlidraDispatch, AHoldOnATemporaryWaypointMakesItAHoldPointAndRemembersWhatItWas) {
  Connect(true);
  GMSG_GLDA_U_WAYPOINT t = WirePoint("Temp", 50.6, -1.2, 0, 9);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &t, Ip("10.1.2.3")));
  const U16 id = glidra_link::s_u16LastSavedWaypt;
  ASSERT_EQ(T_NAV_pGetWaypoint(id)->u8Status, WPT_STATUS_TEMPORARY);
  g_sent.clear();
  // The hold names the very waypoint that was uploaded as temporary. It becomes a saved one with
  // the hold icon 71, so that it lasts while the motor holds there, and what it was before is
  // remembered for the end of the hold.
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_START_PINHOLD, T_GLIDRA_bGmsgStartPinhold, &t, Ip("10.1.2.3")));
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_START_PN_ACK);
  EXPECT_EQ(g_sent[0].words[0], (U32)GL_STATUS_SUCCESS);
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->u8Icon, 71);
  EXPECT_EQ(glidra_link::s_PinholdStatusRestore, (U32)WPT_STATUS_TEMPORARY);
  // The former icon is kept with one added, so 9 is remembered as 10. Whoever restores it has to
  // take the one off again.
  EXPECT_EQ(glidra_link::s_PinholdIconRestore, 10);
  EXPECT_EQ(glidra_link::s_u16TempWaypt, id);
  EXPECT_TRUE(glidra_link::s_bPinholdActive);
  U32 glpn = 0;
  H_DATABASE_bFetchU32(FCID("GLPN"), &glpn, nullptr, nullptr);
  EXPECT_EQ(glpn, id);
}

// ---- Navigation-side hooks and the recording ---------------------------------------------

namespace {

// What is left of a message after it was freed: its codes, whether it had data, and copies of the
// parts the tests look at. The path pointer in the start data refers to a block that has been
// given back, so it may be compared with null but not followed.
struct NAV_SEEN {
  S32 cmd, sub;
  bool bData;
  TRKQ_NAV_START_MSG start;
  POINT point{};         // a recorded point
  U32 u32PathPoints = 0;  // a contour handed over
};

// What the link told navigation since the last look (the data freed).
std::vector<NAV_SEEN> NavMessages() {
  std::vector<NAV_SEEN> v;
  // Empties navigation's mailbox in place of the task. The data is copied before its block is
  // freed. For the three kinds that carry a path pointer the path goes first, since the pointer to
  // it lies in the block that is freed next.
  while (RTXCMSG* p = L_MBOX_Receive(M_NAV)) {
    const auto* m = reinterpret_cast<const NAV_GLIDRA_DATA_MSG*>(p);
    NAV_SEEN s{m->eGlCmd, m->eGlSubCmd, m->pData != nullptr, {}};
    if (m->eGlCmd == NAV_GLIDRA_TRKQ && m->eGlSubCmd == NAV_GL_TRKQ_REC_ADD_POINT && m->pData != nullptr)
      s.point = *static_cast<const POINT*>(m->pData);
    if (m->eGlCmd == NAV_GLIDRA_FTC && m->pData != nullptr)
      s.u32PathPoints = static_cast<const TREKLA*>(m->pData)->tHeader.nCount;
    if (m->eGlCmd == NAV_GLIDRA_TRKQ && m->pData != nullptr &&
        (m->eGlSubCmd == NAV_GL_TRKQ_NAV_STARTED || m->eGlSubCmd == NAV_GL_TRKQ_NAV_REVERSED ||
         m->eGlSubCmd == NAV_GL_TRKQ_REC_SYNC)) {
      s.start = *static_cast<const TRKQ_NAV_START_MSG*>(m->pData);
      H_MEMORY_vFree(s.start.pTrekla);
    }
    H_MEMORY_vFree(m->pData);
    v.push_back(s);
    H_MEMORY_vDumpMail(p);
  }
  return v;
}

// Navigation's own handling of what the link told it.
void RunNav() {
  // The counterpart of the function above: the messages are really carried out. The freeing of
  // their data is then left to the command's own handling, and just the message itself is dumped
  // here.
  while (RTXCMSG* p = L_MBOX_Receive(M_NAV)) {
    T_NAV_GLIDRA_vExecuteGlidraCmd(reinterpret_cast<const GENERIC_MESSAGE*>(p));
    H_MEMORY_vDumpMail(p);
  }
}

void Boat(double lat, double lon) {
  // The two items hold Mercator metres, so the position is converted first. Latitude goes to the y
  // value and longitude to the x value.
  POSITION pos{lat, lon};
  POINT pt{};
  ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&pos, &pt)));
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), pt.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), pt.x, P_NORMAL);
}

std::string Active() {
  char name[13] = {};
  T_GLIDRA_vGetActiveStr(name);
  return name;
}

}  // namespace

TEST_F(GlidraDispatch, ProximityForTheMotorIsUnderAQuarterOfAStatuteMile) {
  const double lat0 = 50.0, lon0 = -1.0, mPerDegLat = 111229.0;  // near 50 N
  const U16 here = Waypoint("HERE", 0, 0);
  // No boat position has been given yet, so nothing can be called near, whatever the waypoint.
  EXPECT_FALSE(U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(here)) << "no boat position";
  Boat(lat0, lon0);
  struct Case {
    double miles;
    bool bClose;
  } cases[] = {{0.24, true}, {0.2505, false}, {0.1, true}, {1.0, false}};
  for (const Case& c : cases) {
    // A quarter of a statute mile is 402.336 m. The cases 0.24 and 0.2505 miles are about 386 m
    // and 403 m, close on both sides of the limit. The boat's meridian is kept, so the offset in
    // latitude alone makes the distance.
    const double lat = lat0 + c.miles * 1609.344 / mPerDegLat;
    const U16 id = Waypoint("P", 0, 0);
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      POSITION pos{lat, lon0};
      ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&pos, &T_NAV_pGetWaypoint(id)->pt)));
    }
    EXPECT_EQ(U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(id) != FALSE, c.bClose) << c.miles;
    double m = 0, az = 0;
    if (Geod(lat0, lon0, lat, lon0, &m, &az)) EXPECT_EQ(m < 402.336, c.bClose) << c.miles << " mi: " << m << " m";
    // The waypoint is deleted before the next case, so the store does not fill up with points that
    // share a name.
    T_NAV_bDeleteWaypoint(id, TRUE);
  }
  EXPECT_FALSE(U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(0xFFFF));
  // Path following only for GLMD 1 and 2, not for routes or contours.
  H_DATABASE_bUpdateEverythingBoolean(FCID("GLNO"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The modes 1 and 2 are the two directions of a path. The others stand for routes and contours,
  // which also navigate but must not count as following a path.
  for (S32 mode : {1, 2, 7, 8, 9}) {
    H_DATABASE_bUpdateEverythingS32(FCID("GLMD"), mode, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    EXPECT_EQ(U_NAV_GLIDRA_bIsTreklaNavActive() != FALSE, mode <= 2) << mode;
  }
}

TEST_F(GlidraDispatch, NotificationsReachNavigationAndAFailedPostLeaksNothing) {
  NavMessages();
  // A reversal carries its start data but no path, hence the null pointer. The end of a contour is
  // a bare notice with no data at all, and the recorded point carries the place.
  U_NAV_GLIDRA_vTrkqNavReversed(TRUE, 5);
  U_NAV_GLIDRA_vOnFTCEnded();
  const POINT at{10, 20};
  U_NAV_GLIDRA_vTrkqRecordPoint(&at);
  std::vector<NAV_SEEN> seen = NavMessages();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].cmd, NAV_GLIDRA_TRKQ);
  EXPECT_EQ(seen[0].sub, NAV_GL_TRKQ_NAV_REVERSED);
  EXPECT_EQ(seen[0].start.pTrekla, nullptr);
  EXPECT_TRUE(seen[0].start.bToStart);
  EXPECT_EQ(seen[0].start.nClosestTP, 5);
  EXPECT_EQ(seen[0].start.eTrkqType, TREKLA_TYPE_NONE);
  EXPECT_EQ(seen[1].cmd, NAV_GLIDRA_FTC);
  EXPECT_EQ(seen[1].sub, NAV_GL_FTC_NOTIFY_END);
  EXPECT_FALSE(seen[1].bData);
  EXPECT_EQ(seen[2].sub, NAV_GL_TRKQ_REC_ADD_POINT);
  // A handed-over path when only the message's block can be had: nothing
  // posted, the message block and the path given back.
  void* probe = H_MEMORY_pvMallocNoWait(sizeof(NAV_GLIDRA_DATA_MSG));
  const MAP msgMap = H_MEMORY_mapOfBlock(probe);
  H_MEMORY_vFree(probe);
  auto* path = static_cast<TREKLA*>(H_MEMORY_pvMallocNoWait(sizeof(TREKLA)));
  ASSERT_NE(path, nullptr);
  const MAP pathMap = H_MEMORY_mapOfBlock(path);
  std::vector<void*> all = TakeTheHeap();
  for (size_t i = 0; i < all.size(); i++)
    if (H_MEMORY_mapOfBlock(all[i]) == msgMap) {
      H_MEMORY_vFree(all[i]);
      all.erase(all.begin() + static_cast<long>(i));
      break;
    }
  std::vector<ERC> before = FreeBlocks();
  U_NAV_GLIDRA_vTrkqNavStarted(path, TRUE, 3, TREKLA_TYPE_REGULAR);
  // The snapshot is taken while the heap is still exhausted. Freeing the blocks first would hide a
  // leak among them.
  std::vector<ERC> after = FreeBlocks();
  for (void* p : all) H_MEMORY_vFree(p);
  EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);
  // The path was handed over, so the failed call has to free it. The expected state is therefore
  // the one before the call with one block more in the path's partition, which stands at its
  // number less one.
  before[pathMap - 1]++;  // the path went back
  EXPECT_EQ(after, before);
}

TEST_F(GlidraDispatch, TheDisplayRecordsAndSavesOrDiscardsItsPathOnce) {
  T_GLIDRA_vInit();  // no controller
  H_DATABASE_bUpdateEverythingU32(FCID("SIID"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Boat(50.0, -1.0);
  // Starts a recording and moves the boat north 11 m at a time, one second per step. That is just
  // above the 10 m a new point needs, so each step gives one point until the record is full.
  // Navigation's mailbox is worked off after each step so that its own track keeps up.
  auto record = [&](int steps) {
    U_GLIDRA_vRecord(TRUE);
    Pump();
    EXPECT_TRUE(glidra_link::s_bFFrecord);
    RunNav();
    for (int i = 1; i <= steps; i++) {
      Boat(50.0 + i * 11.0 / 111229.0, -1.0);
      T_GLIDRA_vHandleTimer();
      RunNav();
    }
  };
  // The first: discarded; its name comes again and "SIID" stays.
  record(3);
  EXPECT_EQ(Active(), "TK0002");
  // The start and three steps make four points. The name takes the number after the counter, so a
  // counter of 1 gives TK0002.
  EXPECT_EQ(T_GLIDRA_u32DisplayRecordCount(), 4u);
  U_GLIDRA_vRecord(FALSE);
  Pump();
  U_GLIDRA_vRecord(FALSE);
  Pump();
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 1u) << "stop twice asks once";
  // The question is answered by calling its action directly, and then the question is taken down
  // by hand. The discarded recording must not use up its number, which is why the second one gets
  // the same name.
  T_GLIDRA_vDiscardRecording();
  T_NAV_CONF_vRemoveAllMatching("Save Current Trekla?");
  RunNav();
  EXPECT_FALSE(glidra_link::s_bRecordActive);
  EXPECT_EQ(StoredPaths(), 0);
  U32 siid = 0;
  H_DATABASE_bFetchU32(FCID("SIID"), &siid, nullptr, nullptr);
  EXPECT_EQ(siid, 1u);
  // The second: 352 points 11 m apart, then the question by itself; saved.
  record(400);
  EXPECT_EQ(Active(), "TK0002");
  EXPECT_EQ(T_GLIDRA_u32DisplayRecordCount(), 352u);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 1u);
  T_GLIDRA_vSaveRecording();
  T_NAV_CONF_vRemoveAllMatching("Save Current Trekla?");
  RunNav();
  H_DATABASE_bFetchU32(FCID("SIID"), &siid, nullptr, nullptr);
  EXPECT_EQ(siid, 2u);
  ASSERT_EQ(StoredPaths(), 1);
  // Held to the end of the test, since the pointer below leads directly into the store.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const TREKLA* t = T_NAV_pGetTrekla(0);
  EXPECT_STREQ(t->tHeader.sName, "TK0002");
  ASSERT_EQ(t->tHeader.nCount, 352u);
  EXPECT_EQ(t->tHeader.u32Style, TREKLA_STYLE_WIDE_LINE);
  EXPECT_EQ(t->tHeader.u32Color, 17u);
  EXPECT_NE(t->tHeader.u64UID, 0u);
  // The hash: 2 x 352 words, longitude before latitude.
  std::vector<U8> bytes;
  for (U32 i = 0; i < t->tHeader.nCount; i++) {
    POSITION pos{};
    // The stored grid points are turned back into the link's unit to make the words that the hash
    // was built from. This is the same hash as for a received path, so a path has one hash
    // wherever it was recorded.
    ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&t->aTrackPoints[i], &pos)));
    for (S32 w : {static_cast<S32>(pos.lon * 6000000.0), static_cast<S32>(pos.lat * 6000000.0)})
      for (int k = 3; k >= 0; k--) bytes.push_back(static_cast<U8>(static_cast<U32>(w) >> (8 * k)));
  }
  EXPECT_EQ(bytes.size(), 352u * 2 * 4);
  EXPECT_EQ(t->tHeader.u32PointsHash, Mpeg2(bytes));
}

TEST_F(GlidraDispatch, NavigationDuringAMotorRecordingWaitsForTheAnswer) {
  Connect(true);
  const U16 id = Waypoint("GO", 1000, 2000);
  // A recording that the motor makes, as opposed to the display's own. The difference shows in the
  // second mark, which stays false, and it decides that stopping and answering go to the motor as
  // commands.
  T_GLIDRA_vStatusChange(21, 1);  // the motor records
  ASSERT_TRUE(glidra_link::s_bRecordActive);
  ASSERT_FALSE(glidra_link::s_bFFrecord);
  g_sent.clear();
  U_GLIDRA_vGotoWaypoint(id, FALSE);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{15, 0, 0}));
  for (const SENT& s : g_sent) EXPECT_NE(s.id, (U32)GMSG_ID_GLDA_U_GOTO_WAYPOINT);
  g_sent.clear();
  // The answer "save" is command 28 with parameter 1 and has to go out before the postponed go-to.
  // The go-to then follows with the flag 0x8000, as the second argument was FALSE when it was
  // asked for.
  T_GLIDRA_vSaveRecording();
  T_NAV_CONF_vRemoveAllMatching("Save Current Trekla?");
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{28, 1, 0}));
  EXPECT_EQ(g_sent[1].id, (U32)GMSG_ID_GLDA_U_GOTO_WAYPOINT);
  EXPECT_EQ(g_sent[1].words[0], 0x8000u);
  // A contour start meanwhile: after "No" it still starts, its record freed.
  const POINT pts[3] = {{1, 2}, {3, 4}, {5, 6}};
  g_sent.clear();
  // The points are copied into a record of the link's own, since this array belongs to the caller.
  // While the question is open that record waits; it is released once the contour has been sent.
  U_GLIDRA_vFollowContour(pts, 3, "Ledge");
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{15, 0, 0}));
  EXPECT_NE(glidra_link::s_pConfirmContour, nullptr);
  g_sent.clear();
  T_GLIDRA_vDiscardRecording();
  T_NAV_CONF_vRemoveAllMatching("Save Current Trekla?");
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].words, (std::vector<U32>{28, 0, 0}));
  EXPECT_EQ(g_sent[1].id, (U32)GMSG_ID_GLDA_U_FOLLOW_TREKLA);
  EXPECT_EQ(g_sent[1].words[0], 0x10u);
  // The postponed contour is converted like one sent at once, from millionths of a degree to
  // sixths of that, so 1 to 6 are sent as 6 to 36.
  EXPECT_EQ(g_sent[1].points, (std::vector<S32>{6, 12, 18, 24, 30, 36}));
  EXPECT_EQ(glidra_link::s_pConfirmContour, nullptr);
  // With a controller that may navigate the menu asks the motor to record.
  T_GLIDRA_vStatusChange(21, 0);
  g_sent.clear();
  U_GLIDRA_vRecord(TRUE);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<U32>{13, 0, 0}));
}

// ---- The motor's operating status ------------------------------------------------------

namespace {

POINT Grid(double lat, double lon) {
  POSITION pos{lat, lon};
  POINT pt{};
  EXPECT_TRUE(NV_bGood(nv_DegrToMeter(&pos, &pt)));
  return pt;
}

float Item(const char (&id)[5]) {
  // An item that cannot be read leaves the value at NaN, which compares unequal to any number. A
  // missing item thus fails the check instead of passing as 0.
  float f = NAN;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}

POINT Got(void (*get)(POINT*)) {
  POINT pt{};
  get(&pt);
  return pt;
}

// The point type is a plain structure without a comparison of its own. Both coordinates are
// compared exactly, which works because the tests make their expected points with the same
// conversion as the link.
bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// The waypoint of this unit with the name, 0xFFFF when none.
U16 Named(const char* name) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  S32 id = -1;
  WAYPOINT* w = nullptr;
  // The scan also walks through the peers' waypoints, whose indexes start at 0x1000, so they are
  // left out by the index. The comparison is limited to the size of the stored name, which may
  // have no terminator.
  while (T_NAV_bScanWaypoints(&id, &w, FALSE))
    if (id < 0x1000 && w->u8Status != WPT_STATUS_FREE && strncmp(w->sName, name, sizeof w->sName) == 0)
      return static_cast<U16>(id);
  return 0xFFFF;
}

// The good key click was given since the last look.
bool Clicked(SEMA s = SEMA_KEYCLICK_GOOD) {
  // The wait lasts one tick at most, so a click that did not come does not hold the test up. The
  // semaphore is then set back, and a second call sees just a later click. Calling it once before
  // an action clears old clicks.
  const bool b = L_SEMA_WaitTicks(s, 1) == lsSUCCESS;
  L_SEMA_SetPending(s);
  return b;
}


// For the reports the motor sends while it works. The readouts are set to a mark, a report is
// delivered, and the names of those that no longer have the mark are compared with what the report
// should have touched.
class GlidraOpStatus : public GlidraDispatch {
 protected:
  static constexpr float UNTOUCHED = -77.0f;
  // The readouts the operating status writes, each set to a mark first.
  void MarkReadouts() {
    // Distances and headings are marked separately because the items are written with their type.
    // The mark is a number that none of the reports used here can produce, since all their values
    // are zero or more, apart from the cross-track error, which stays far from it.
    for (const char* id : {"IDST", "IDTG", "IXTE"})
      H_DATABASE_bUpdateEverythingFloat(FCID4(id), UNTOUCHED, glidra_link::P_LINK, D_DISTANCE, nullptr,
                                        DB_TIMEOUT_NEVER);
    for (const char* id : {"IBRG", "TRKQ"})
      H_DATABASE_bUpdateEverythingFloat(FCID4(id), UNTOUCHED, glidra_link::P_LINK, D_HEADING, nullptr,
                                        DB_TIMEOUT_NEVER);
  }
  static FOURCHARID FCID4(const char* id) {
    // Builds the four-character identifier at run time, the first character in the lowest byte.
    // The names here come from a loop, where they are pointers and not the literals the usual
    // macro is given.
    return static_cast<FOURCHARID>(id[0] | id[1] << 8 | id[2] << 16 | static_cast<U32>(id[3]) << 24);
  }
  // The readouts written since the mark, by name.
  std::string Written() {
    std::string s;
    // The names are joined in the order of this list and not in the order of writing. The expected
    // strings in the tests follow the same order.
    for (const char* id : {"IDST", "IBRG", "IDTG", "TRKQ", "IXTE"}) {
      float f = NAN;
      H_DATABASE_bFetchFloat(FCID4(id), &f, nullptr, nullptr);
      if (f != UNTOUCHED) s += std::string(s.empty() ? "" : " ") + id;
    }
    return s;
  }
  // An operating status at (lat, lon); it is always answered 1 with its token.
  void Op(U32 command, double lat, double lon, U32 newTarget, U32 tenthsFt1, U32 tenthsFt2, U32 tenthsDeg) {
    // The fields stand in the order of the wire record: command, latitude, longitude, new target,
    // two distances in tenths of a foot and a bearing in tenths of a degree. The single
    // acknowledgement is checked on each call, so the tests can concentrate on the effects.
    GMSG_GLIDRA_OPSTATUS o{command, static_cast<S32>(lat * 6000000.0), static_cast<S32>(lon * 6000000.0),
                           newTarget, tenthsFt1, tenthsFt2, tenthsDeg};
    g_sent.clear();
    ASSERT_TRUE(Deliver(GMSG_ID_GLIDRA_OPERATION_STATUS, T_GLIDRA_bGmsgOpStatus, &o, Ip("10.1.2.3"), 14));
    ASSERT_EQ(g_sent.size(), 1u) << command;
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_ACK);
    EXPECT_EQ(g_sent[0].words, (std::vector<U32>{1}));
    EXPECT_EQ(g_sent[0].token, 14u);
  }
  void Working(bool bNavigating, bool bRecording, bool bAutoPilot) {
    glidra_link::s_bNavigationActive = bNavigating;
    glidra_link::s_bRecordActive = bRecording;
    glidra_link::s_bAutoPilotActive = bAutoPilot;
  }
};

}  // namespace

TEST_F(GlidraOpStatus, WhileTheMotorNeitherNavigatesRecordsNorSteersNothingIsWritten) {
  Connect(true);
  Working(false, false, false);
  NavMessages();
  // A path with target index 2 is set up, so that there is something a report could wrongly move.
  // The reports carry a target and distances, yet neither the readouts nor the path may change
  // while the motor is idle.
  T_GLIDRA_vSetPathNavigation(Grid(50, -1), Grid(50, -1), Grid(50.02, -1), Grid(50, -1), 2, Grid(50.01, -1), 0);
  for (U32 command : {3u, 11u, 14u, 46u, 47u, 48u, 99u}) {
    MarkReadouts();
    Op(command, 50.005, -1.0, 0x10005, 1000, 2000, 450);
    EXPECT_EQ(Written(), "") << command;
    EXPECT_EQ(T_GLIDRA_vGetTreklaTargetIndex(), 2) << command;
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaTargetPt) == Grid(50.01, -1)) << command;
  }
  EXPECT_TRUE(NavMessages().empty());
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 0);
}

TEST_F(GlidraOpStatus, TheBearingOfAGoToAHoldOrTheAutopilotAndTheDistanceTravelled) {
  Connect(true);
  struct Case {
    const char* what;
    bool bNav, bRecord, bAutoPilot;
    U32 command;
    const char* written;
  } cases[] = {
      {"going to a waypoint", true, false, false, 46, "IDST IBRG"},
      {"the autopilot", false, false, true, 47, "IDST IBRG"},
      {"a hold", true, false, false, 48, "IDST IBRG"},
      {"a hold while recording", false, true, false, 48, "IDST IBRG"},
      {"a command it does not know", true, false, false, 99, "IDST"},
      {"a command of another kind", true, false, false, 12, "IDST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Working(c.bNav, c.bRecord, c.bAutoPilot);
    MarkReadouts();
    // Tenths are cut off and not rounded: 32819 tenths are 3281 ft and 1237 tenths are 123
    // degrees. The distance travelled is written for each command here, the bearing just for the
    // three that steer toward something.
    Op(c.command, 50.0, -1.0, 0, 32819, 0, 1237);  // 3281.9 ft travelled, 123.7 degrees
    EXPECT_EQ(Written(), c.written);
    EXPECT_NEAR(Item("IDST"), 3281 * 0.3048, 0.01) << "whole feet";
    if (std::string(c.written).find("IBRG") != std::string::npos) EXPECT_FLOAT_EQ(Item("IBRG"), 123.0f) << "whole degrees";
  }
}

TEST_F(GlidraOpStatus, ARecordedPointGoesToNavigationWhenItIsAPosition) {
  Connect(true);
  Working(false, true, false);
  NavMessages();
  MarkReadouts();
  // The place reaches navigation as a point on the grid, in a message that owns its data. The next
  // report has a latitude of 89.5, which the grid cannot hold, so it is acknowledged but gives no
  // point.
  Op(GL_CMD_UPDATE_RECORD, 50.01, -1.02, 0, 500, 37, 0);
  EXPECT_EQ(Written(), "IDST");
  std::vector<NAV_SEEN> seen = NavMessages();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].cmd, NAV_GLIDRA_TRKQ);
  EXPECT_EQ(seen[0].sub, NAV_GL_TRKQ_REC_ADD_POINT);
  EXPECT_TRUE(seen[0].point == Grid(50.01, -1.02));
  Op(GL_CMD_UPDATE_RECORD, 89.5, -1.02, 0, 500, 38, 0);
  EXPECT_TRUE(NavMessages().empty()) << "a point that is no position was recorded";
}

TEST_F(GlidraOpStatus, PathProgressMovesTheCurrentPointOrTheLegAndTheContoursCrossTrackError) {
  Connect(true);
  Working(true, false, false);
  const POINT c0 = Grid(50.0, -1.0), t0 = Grid(50.01, -1.0);
  auto start = [&] {
    // Puts the path back to the same state before each report: target index 2 at 50.01 N and the
    // current point at 50 N. The readouts are marked again as well, which is why a track that a
    // case needs is written after this call.
    T_GLIDRA_vSetPathNavigation(Grid(49.99, -1.0), c0, Grid(50.02, -1.0), c0, 2, t0, 0);
    MarkReadouts();
  };
  // The same target: the point is the current one, the bearing and the distance to go are taken.
  start();
  // A new target of 0 means that the target has not changed. The place in the report is then where
  // the boat is. 5009 tenths are 500 ft to go, and 200 tenths are a bearing of 20 degrees.
  Op(GL_CMD_UPDATE_PLAYBACK, 50.001, -1.0, 0, 100, 5009, 200);
  EXPECT_EQ(Written(), "IDST IBRG");
  EXPECT_FLOAT_EQ(Item("IBRG"), 20.0f);
  EXPECT_EQ(T_GLIDRA_u32GetGlidraRemainDistFt(), 500u);
  EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaCurrentPt) == Grid(50.001, -1.0));
  EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaTargetPt) == t0);
  EXPECT_EQ(T_GLIDRA_vGetTreklaTargetIndex(), 2);
  // A new target (index in the low half): the old target starts the leg, whose track is written.
  struct Case {
    const char* what;
    bool bRoute;
    const char* written;
  } cases[] = {{"a path", false, "IDST IBRG TRKQ"}, {"a route", true, "IDST IBRG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glidra_link::s_bRouteActive = c.bRoute;
    start();
    // The index is in the lower half, so 0x00030007 names point 7. The place in the report now is
    // the new target and not the boat. The leg runs from the old target to the new one along one
    // latitude, which is due east on the grid.
    Op(GL_CMD_UPDATE_PLAYBACK, 50.01, -0.99, 0x00030007, 100, 5000, 900);
    EXPECT_EQ(Written(), c.written);
    EXPECT_EQ(T_GLIDRA_vGetTreklaTargetIndex(), 7);
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaOriginPt) == t0);
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaTargetPt) == Grid(50.01, -0.99));
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaCurrentPt) == c0) << "the current point moved with a new target";
    if (!c.bRoute) EXPECT_NEAR(Item("TRKQ"), 90.0, 0.01) << "due east on the grid";
  }
  glidra_link::s_bRouteActive = FALSE;
  // Following a contour: the cross-track error is sin(track - bearing) times the distance
  // from the current point to the target. The target 0.01 degree north is 0.6 nm away.
  glidra_link::s_bFTContourActive = TRUE;
  start();
  H_DATABASE_bUpdateEverythingFloat(FCID("TRKQ"), 90.0f, glidra_link::P_LINK, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  // The bearing of 0 and the track of 90 written before make a sine of 1, so the error is the
  // whole distance of 0.6 nautical miles, 1111 m. With a track of 330 the sine is -0.5 and the
  // error about -556 m.
  Op(GL_CMD_UPDATE_PLAYBACK, 50.0, -1.0, 0, 100, 5000, 0);
  EXPECT_EQ(Written(), "IDST IBRG TRKQ IXTE");
  EXPECT_NEAR(Item("IXTE"), 0.6 * 1852.0, 2.0) << "the track 90 degrees right of the bearing";
  start();
  H_DATABASE_bUpdateEverythingFloat(FCID("TRKQ"), 330.0f, glidra_link::P_LINK, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  Op(GL_CMD_UPDATE_PLAYBACK, 50.0, -1.0, 0, 100, 5000, 0);
  EXPECT_NEAR(Item("IXTE"), -0.5 * 0.6 * 1852.0, 2.0) << "30 degrees left";
  // A new target during a contour: the track is the leg's own.
  start();
  // The leg runs from 50.01 N to a place 0.01 degree south and east of it, about 147 degrees on
  // the grid. With the bearing of 90 the angle is some 57 degrees, and the distance from the
  // current point is about 714 m, which makes an error near 601 m. The track from this report has
  // to be used, not the former one.
  Op(GL_CMD_UPDATE_PLAYBACK, 50.0, -0.99, 8, 100, 5000, 900);
  const double track = Item("TRKQ"), eastNm = 0.01 * 60.0 * std::cos(50.0 * M_PI / 180.0);
  EXPECT_GT(track, 90.0);
  EXPECT_LT(track, 180.0);
  EXPECT_NEAR(Item("IXTE"), std::sin((track - 90.0) * M_PI / 180.0) * eastNm * 1852.0, 2.0);
  glidra_link::s_bFTContourActive = FALSE;
}

TEST_F(GlidraOpStatus, AReversalTurnsTheLegAroundAndTellsWhatWasReversed) {
  Connect(true);
  const POINT c0 = Grid(50.0, -1.0);
  struct Case {
    const char* what;
    bool bContour, bRoute;
    U32 modeBefore, modeAfter;
    const char* written;
    bool bNavTold;
  } cases[] = {
      {"a path forward", false, false, 2, 1, "IDST IBRG IDTG TRKQ", true},
      {"a path backward", false, false, 1, 2, "IDST IBRG IDTG TRKQ", true},
      {"a route", false, true, 7, 8, "IDST IBRG IDTG", false},
      {"a contour", true, false, 9, 9, "IDST IBRG IDTG TRKQ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Working(true, false, false);
    glidra_link::s_bFTContourActive = c.bContour;
    glidra_link::s_bRouteActive = c.bRoute;
    H_DATABASE_bUpdateValueU32(FCID("GLMD"), c.modeBefore, glidra_link::P_LINK);
    // The leg's origin, its start, its end, the current point, the target index and the target are
    // all different, so it can be seen which one goes where. After the reversal the current point
    // is both the origin and the start.
    T_GLIDRA_vSetPathNavigation(Grid(49.99, -1.0), Grid(49.98, -1.0), Grid(50.05, -1.0), c0, 9, Grid(50.02, -1.0),
                                0);
    NavMessages();
    MarkReadouts();
    // The report brings the new target with its index 4. 12345 tenths are 1234 ft to go, and the
    // track is due north from the current point at 50 N to the target at 50.01 N.
    Op(GL_CMD_REVERSE_NAV, 50.01, -1.0, 4, 100, 12345, 450);
    EXPECT_EQ(Written(), c.written);
    EXPECT_EQ(T_GLIDRA_vGetTreklaTargetIndex(), 4);
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaTargetPt) == Grid(50.01, -1.0));
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaOriginPt) == c0);
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaStartPt) == c0);
    EXPECT_FLOAT_EQ(Item("IBRG"), 45.0f);
    EXPECT_NEAR(Item("IDTG"), 1234 * 0.3048, 0.01);
    EXPECT_EQ(T_GLIDRA_u32GetGlidraRemainDistFt(), 1234u);
    if (!c.bRoute) EXPECT_NEAR(Item("TRKQ"), 0.0, 0.01) << "due north";
    EXPECT_EQ(pelvar_test_s32("GLMD", -1), (S32)c.modeAfter);
    std::vector<NAV_SEEN> seen = NavMessages();
    bool bReversed = false;
    // Navigation is told about the reversal of a path only, with the index of the new target. A
    // route is drawn by other means and a contour reports its reversal by a message of its own, so
    // neither may appear here.
    for (const NAV_SEEN& s : seen)
      if (s.cmd == NAV_GLIDRA_TRKQ && s.sub == NAV_GL_TRKQ_NAV_REVERSED) {
        bReversed = true;
        EXPECT_EQ(s.start.nClosestTP, 4);
      }
    EXPECT_EQ(bReversed, c.bNavTold);
  }
  glidra_link::s_bFTContourActive = glidra_link::s_bRouteActive = FALSE;
}

TEST_F(GlidraOpStatus, ProgressAtAPlaceThatIsNoPositionMovesNoPoint) {
  Connect(true);
  Working(true, false, false);
  const POINT origin = Grid(49.99, -1.0), c0 = Grid(50.0, -1.0), t0 = Grid(50.01, -1.0);
  struct Case {
    const char* what;
    U32 command, newTarget;
    const char* written;
  } cases[] = {
      {"the same target", GL_CMD_UPDATE_PLAYBACK, 0, "IDST IBRG"},
      {"a new target", GL_CMD_UPDATE_PLAYBACK, 6, "IDST IBRG"},
      {"a reversal", GL_CMD_REVERSE_NAV, 6, "IDST IBRG IDTG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The numbers of the report are good and are still shown, but its place cannot be put on the
    // grid. All points of the path have to keep their former values, and no track is written,
    // since it would lead to a place that does not exist.
    T_GLIDRA_vSetPathNavigation(origin, c0, Grid(50.02, -1.0), c0, 2, t0, 0);
    MarkReadouts();
    Op(c.command, 89.5, -1.0, c.newTarget, 100, 5000, 450);
    EXPECT_EQ(Written(), c.written) << "a track toward no place was written";
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaCurrentPt) == c0);
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaTargetPt) == t0);
    EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaOriginPt) == origin);
    EXPECT_FLOAT_EQ(Item("IBRG"), 45.0f);
  }
}

// ---- The motor's contour, hold-point and route-point reports -----------------------------

TEST_F(GlidraDispatch, TheMotorsContourIsRefusedWithoutPermissionAndItsChangesReachNavigationByFlag) {
  Connect(false);
  NavMessages();
  // A contour with three points. The closest one has index 1, its bearing is given in tenths of a
  // degree, and the origin lies a little off the line, so that it can be told from the points.
  WirePath contour("LEDGE 12 FT", Line(3));
  contour.p.u32ClosestPt = 1;
  contour.p.u16bearing = 1234;  // 123.4 degrees
  contour.p.s32OriginPtX = static_cast<S32>(-1.001 * 6000000.0);
  contour.p.s32OriginPtY = static_cast<S32>(49.999 * 6000000.0);
  auto send = [&](U32 id, GMSG_HANDLER_FP handler, U32 flags, GMSG_GLDA_U_TREKLA* p) {
    p->u32commFlags = flags;
    // The number of words is noted before the call. The answer goes out without the points, and to
    // do that the handler may not empty the received payload for good, as its owner still needs
    // it.
    const int nWords = p->daPoints.nMembers;
    g_sent.clear();
    EXPECT_TRUE(Deliver(id, handler, p, Ip("10.1.2.3"), 6));
    EXPECT_EQ(g_sent.size(), 1u);
    if (g_sent.empty()) return 0u;
    EXPECT_EQ(g_sent[0].token, 6u);
    EXPECT_EQ(g_sent[0].words[3], 0u) << "the answer carries the points back";
    EXPECT_EQ(p->daPoints.nMembers, nWords) << "the received points were taken away";
    return g_sent[0].words[0];
  };
  auto start = [&](U32 flags) {
    const U32 status = send(GMSG_ID_GLDA_U_FOLLOW_CONTOUR, T_GLIDRA_bGmsgFollowContour, flags, &contour.p);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_FOLLOW_CONTOUR_ACK);
    return status;
  };
  auto change = [&](U32 flags, GMSG_GLDA_U_TREKLA* p) {
    const U32 status = send(GMSG_ID_GLDA_U_UPDATE_CONTOUR, T_GLIDRA_bGmsgUpdateContour, flags, p);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_UPDATE_CONTOUR_ACK);
    return status;
  };
  // Navigation through the motor not allowed: the start is refused, a change
  // is answered and ignored; nothing reaches navigation, nothing is kept.
  std::vector<ERC> before = FreeBlocks();
  EXPECT_EQ(start(0), (U32)GL_STATUS_FAIL);
  EXPECT_EQ(change(0x80, &contour.p), (U32)GL_STATUS_SUCCESS);
  EXPECT_TRUE(NavMessages().empty());
  EXPECT_EQ(FreeBlocks(), before);
  EXPECT_FALSE(glidra_link::s_bFTContourActive);
  // Allowed: the contour starts with its name, the closest bearing and no cross-track error.
  H_DATABASE_bUpdateValueBoolean(FCID("SINE"), TRUE, P_TESTMODE);
  // The change of the switch reaches the link as a notice in its mailbox, so the permission is
  // there only after the mailbox has been worked off. What this told navigation is thrown away
  // before the contour starts.
  Pump();
  ASSERT_TRUE(T_GLIDRA_bNavAllowed());
  NavMessages();
  // An old error is put in, so that the expected 0 shows that the start wrote the item and did not
  // just find it empty.
  H_DATABASE_bUpdateEverythingFloat(FCID("IXTE"), 5.0f, glidra_link::P_LINK, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EQ(start(0), (U32)GL_STATUS_SUCCESS);
  EXPECT_TRUE(glidra_link::s_bFTContourActive);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 9);
  EXPECT_EQ(Active(), "LEDGE 12 FT");
  EXPECT_FLOAT_EQ(Item("IBRG"), 123.0f);
  EXPECT_FLOAT_EQ(Item("TRKQ"), 123.0f);
  EXPECT_FLOAT_EQ(Item("IXTE"), 0.0f);
  EXPECT_TRUE(Got(T_GLIDRA_vGetTreklaOriginPt) == Grid(49.999, -1.001));
  EXPECT_EQ(T_GLIDRA_vGetTreklaTargetIndex(), 1);
  std::vector<NAV_SEEN> seen = NavMessages();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].cmd, NAV_GLIDRA_FTC);
  EXPECT_EQ(seen[0].sub, NAV_GL_FTC_NOTIFY_START);
  EXPECT_EQ(seen[0].u32PathPoints, 3u);
  // Continued while it runs: success, nothing again.
  EXPECT_EQ(start(0x4000), (U32)GL_STATUS_SUCCESS);
  EXPECT_TRUE(NavMessages().empty());
  // The changes: reversed before extended before a new offset; none of them frees the record.
  struct Case {
    U32 flags;
    S32 sub;  // -1: none
  } cases[] = {{0x80, NAV_GL_FTC_NOTIFY_REVERSE},   {0x20, NAV_GL_FTC_NOTIFY_EXTEND},
               {0x40, NAV_GL_FTC_NOTIFY_NEW_OFFSET}, {0xE0, NAV_GL_FTC_NOTIFY_REVERSE},
               {0x60, NAV_GL_FTC_NOTIFY_EXTEND},     {0x4000, -1},
               {0, -1}};
  // One message may carry several flags, and one notice results. 0xE0 has all three and counts as
  // reversed, 0x60 has two and counts as extended. The free blocks are compared after navigation's
  // copy is gone, so a record kept by the handler would be seen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    before = FreeBlocks();
    EXPECT_EQ(change(c.flags, &contour.p), (U32)GL_STATUS_SUCCESS);
    seen = NavMessages();  // frees what navigation was handed
    if (c.sub < 0) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].cmd, NAV_GLIDRA_FTC);
      EXPECT_EQ(seen[0].sub, c.sub);
      EXPECT_EQ(seen[0].u32PathPoints, 3u);
    }
    EXPECT_EQ(FreeBlocks(), before) << "the contour record stayed";
  }
  // A change with a point that is no position: refused.
  WirePath bad("BAD", {{50.0, -1.0}, {89.9, -1.0}});
  before = FreeBlocks();
  EXPECT_EQ(change(0x80, &bad.p), (U32)GL_STATUS_FAIL);
  EXPECT_TRUE(NavMessages().empty());
  EXPECT_EQ(FreeBlocks(), before);
}

TEST_F(GlidraDispatch, AGoToAHoldPointTakesAKnownWaypointOrStoresATemporaryOne) {
  Connect(true);
  GMSG_GLDA_U_WAYPOINT known = WirePoint("Known", 50.3, -1.3, 1, 71);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &known, Ip("10.1.2.3")));
  const U16 knownId = glidra_link::s_u16LastSavedWaypt;
  // A stored waypoint is taken only when both name and place agree. "Other" lies at the known
  // place and is stored as a new one all the same. The flag 0x4000 suppresses the start while a
  // go-to runs, but with none running the message is treated like a first one.
  struct Case {
    const char* what;
    GMSG_GLDA_U_WAYPOINT p;
    U32 flags;
    bool bRunning;  // a go-to runs before
    U32 status;
    bool bKnown, bStored;
  } cases[] = {
      {"a known waypoint", known, 0, false, GL_STATUS_SUCCESS, true, false},
      {"a place the unit does not know", WirePoint("Fresh", 50.31, -1.3, 1, 71), 0, false, GL_STATUS_SUCCESS, false,
       true},
      {"the known place under another name", WirePoint("Other", 50.3, -1.3, 1, 71), 0, false, GL_STATUS_SUCCESS,
       false, true},
      {"no position", WirePoint("North", 85.0, -1.3, 1, 71), 0, false, GL_STATUS_FAIL, false, false},
      {"continued while a go-to runs", WirePoint("More", 50.32, -1.3, 1, 71), 0x4000, true, GL_STATUS_SUCCESS,
       false, false},
      {"continued while none runs", WirePoint("Again", 50.33, -1.3, 1, 71), 0x4000, false, GL_STATUS_SUCCESS, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_GLIDRA_vStatusChange(2, 0);  // no go-to running
    if (c.bRunning) T_GLIDRA_vStatusChange(3, knownId);
    ASSERT_EQ(glidra_link::s_bNavigationActive != FALSE, c.bRunning);
    // Both indexes are set to the value for none before each case. A later value other than 0xFFFF
    // can then only come from this message.
    glidra_link::s_u16LastSavedWaypt = 0xFFFF;
    glidra_link::s_u16TempWaypt = 0xFFFF;
    GMSG_GLDA_U_WAYPOINT p = c.p;
    p.u32commFlags = c.flags;
    g_sent.clear();
    ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_GOTO_PINHOLD, T_GLIDRA_bGmsgGoToPinhold, &p, Ip("10.1.2.3"), 21));
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_GOTO_PN_ACK);
    EXPECT_EQ(g_sent[0].token, 21u);
    EXPECT_EQ(g_sent[0].words[0], c.status);
    const U16 named = Named(WireName(c.p.uName).c_str());
    EXPECT_EQ(named != 0xFFFF, c.bKnown || c.bStored);
    // For the cases that take no target, nothing but the answer may have happened: no waypoint,
    // and navigation as it was before. The checks on the target below would have nothing to look
    // at.
    if (c.status != (U32)GL_STATUS_SUCCESS || (!c.bKnown && !c.bStored)) {
      EXPECT_EQ(glidra_link::s_u16LastSavedWaypt, 0xFFFF) << "a target was taken";
      EXPECT_EQ(glidra_link::s_bNavigationActive != FALSE, c.bRunning);
      continue;
    }
    const U16 target = glidra_link::s_u16LastSavedWaypt;
    EXPECT_EQ(target, c.bKnown ? knownId : named);
    EXPECT_EQ(Status(target), c.bKnown ? WPT_STATUS_SAVED : WPT_STATUS_TEMPORARY);
    // A new waypoint is remembered as temporary so that it can be removed at the end, while a
    // stored one that was merely used must not be put up for that.
    EXPECT_EQ(glidra_link::s_u16TempWaypt, c.bKnown ? 0xFFFF : target);
    EXPECT_TRUE(glidra_link::s_bNavigationActive);
    EXPECT_EQ(pelvar_test_s32("GLMD", -1), 6);
  }
}

TEST_F(GlidraDispatch, APointAddedToTheMotorsRouteIsAKnownWaypointOrANewTemporaryOneAfterTheHoldPoint) {
  Connect(true);
  Boat(50.0, -1.0);
  GMSG_GLDA_U_WAYPOINT hold = WirePoint("Hold", 50.29, -1.3, 1, 71), known = WirePoint("Known", 50.3, -1.3, 1);
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &hold, Ip("10.1.2.3")));
  const U16 holdId = glidra_link::s_u16LastSavedWaypt;
  ASSERT_TRUE(Deliver(GMSG_ID_GLDA_U_UPLOAD_WAYPT, T_GLIDRA_bGmsgUploadWaypoint, &known, Ip("10.1.2.3")));
  const U16 knownId = glidra_link::s_u16LastSavedWaypt;
  auto route = [] {
    // Copies the indexes of the current route under the lock. The number of points is limited to
    // the array, so a wrong count could not lead the copy past its end.
    L_MUTEX_Hold lock(RES_NAV_DATA);
    const ROUTE_V3* r = T_NAV_pGetCurrentRoute();
    return std::vector<U16>(r->anWaypoint, r->anWaypoint + std::min<U32>(r->nCount, MAX_ROUTE_POINTS));
  };
  auto add = [&](GMSG_GLDA_U_WAYPOINT p) {
    g_sent.clear();
    EXPECT_TRUE(Deliver(GMSG_ID_GLDA_U_ROUTE_ADD, T_GLIDRA_bGmsgRouteAdd, &p, Ip("10.1.2.3"), 33));
    EXPECT_EQ(g_sent.size(), 1u);
    if (g_sent.empty()) return 0u;
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_ROUTE_ADD_ACK);
    EXPECT_EQ(g_sent[0].token, 33u);
    return g_sent[0].words[0];
  };
  // Holding at the hold point, no route: the hold point, then the known waypoint, start the route.
  T_GLIDRA_vStatusChange(4, holdId);
  ASSERT_TRUE(glidra_link::s_bPinholdActive);
  ASSERT_FALSE(glidra_link::s_bRouteActive);
  glidra_link::s_u16TempWaypt = 5;
  int stored = Waypoints();
  EXPECT_EQ(add(known), (U32)GL_STATUS_SUCCESS);
  std::vector<U16> r = route();
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[r.size() - 2], holdId);
  EXPECT_EQ(r.back(), knownId);
  EXPECT_TRUE(glidra_link::s_bRouteActive);
  EXPECT_EQ(pelvar_test_s32("GLMD", -1), 7);
  EXPECT_EQ(glidra_link::s_u16TempWaypt, 0xFFFF);
  EXPECT_EQ(Status(knownId), WPT_STATUS_SAVED);
  // During the route a place it does not know: one new temporary waypoint, appended alone.
  const size_t n = r.size();
  stored = Waypoints();
  EXPECT_EQ(add(WirePoint("Fresh", 50.31, -1.3, 1)), (U32)GL_STATUS_SUCCESS);
  r = route();
  ASSERT_EQ(r.size(), n + 1);
  EXPECT_EQ(Waypoints(), stored + 1);
  EXPECT_EQ(Status(r.back()), WPT_STATUS_TEMPORARY);
  EXPECT_EQ(glidra_link::s_u16TempWaypt, 0xFFFF);
  // A point that is no position: refused, the route unchanged.
  EXPECT_EQ(add(WirePoint("North", 85.0, -1.3, 1)), (U32)GL_STATUS_FAIL);
  EXPECT_EQ(route().size(), n + 1);
}

// ---- Commands the menus send ----------------------------------------------------------------

TEST_F(GlidraDispatch, TheOneCommandActionsSendTheirCommandAndClick) {
  Connect(true);
  // Without a cursor and with a motor connected, marking is left to the motor. The counter is set
  // to 41 to show at the end that it did not move and that no waypoint "PN042" was made here.
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 41, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  struct Case {
    const char* what;
    void (*action)(void);
    U32 command;
  } cases[] = {
      {"autopilot off", T_GLIDRA_vCancelAutoPilot, 22},  {"hold at the boat", T_GLIDRA_vStartPinhold, 16},
      {"resume", T_GLIDRA_vResumeNavigation, 34},       {"reverse", T_GLIDRA_vReverseNavigation, 11},
      {"mark a hold point", T_GLIDRA_vMarkPinhold, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes back a click left over from before, so that the one checked at the end of the case
    // belongs to this action.
    Clicked();
    g_sent.clear();
    c.action();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLIDRA_COMMAND);
    EXPECT_EQ(g_sent[0].words, (std::vector<U32>{c.command, 0, 0}));
    EXPECT_EQ(g_sent[0].to, Ip("10.1.2.3"));
    EXPECT_EQ(g_sent[0].token, 0u);
    EXPECT_TRUE(Clicked());
  }
  EXPECT_EQ(pelvar_test_s32("SWID", -1), 41) << "the motor marks its own hold point";
  EXPECT_EQ(Named("PN042"), 0xFFFF);
}

TEST_F(GlidraDispatch, AHoldPointMarkedHereIsNumberedFromTheWaypointCounterAndHoldHereGoesToIt) {
  Connect(true);
  Boat(50.0, -1.0);
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // The two places where a hold point can be marked, one at the cursor and one at the boat, far
  // enough apart to tell them from each other.
  const POINT cursor = Grid(50.01, -1.01), boat = Grid(50.0, -1.0);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), cursor.x, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), cursor.y, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  auto setCursor = [](bool bActive) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), bActive ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_TIMEOUT_NEVER);
  };
  auto setCounter = [](S32 n) {
    H_DATABASE_bUpdateEverythingS32(FCID("SWID"), n, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  };
  // "Mark Pinhold" marks here with the cursor, or at the boat without a motor.
  struct Case {
    const char* what;
    bool bMotor, bCursor;
    S32 counter;
    const char* name;
    POINT at;
  } cases[] = {
      {"at the cursor", true, true, 41, "PN042", cursor},
      {"at the boat without a motor", false, false, 7, "PN008", boat},
      {"the counter past 999", false, true, 999, "PN000", Grid(50.02, -1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set directly, without a registration, to try the same action with and without a motor. With
    // a cursor the point is marked here in both cases; without one it is done here only when no
    // motor is there to do it.
    glidra_link::s_bUnitFound = c.bMotor;
    setCursor(c.bCursor);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), c.at.x, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), c.at.y, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    setCounter(c.counter);
    Clicked();
    g_sent.clear();
    T_GLIDRA_vMarkPinhold();
    EXPECT_TRUE(g_sent.empty()) << "the motor was asked";
    // The counter moves by one with each point marked on this unit, and no command goes out. The
    // next name therefore does not repeat the last.
    EXPECT_EQ(pelvar_test_s32("SWID", -1), c.counter + 1);
    const U16 id = Named(c.name);
    ASSERT_NE(id, 0xFFFF);
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    EXPECT_EQ(w->u8Icon, GLIDRA_PINHOLD_ICON);
    EXPECT_EQ(w->u8Status, WPT_STATUS_SAVED);
    EXPECT_TRUE(w->pt == c.at);
    EXPECT_TRUE(Clicked());
  }
  glidra_link::s_bUnitFound = true;
  // Hold here: at the waypoint under the cursor; with none, at a new hold point marked there.
  const U16 spot = Waypoint("Spot", boat.x + 3000, boat.y + 4000);
  H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), spot, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  setCounter(20);
  g_sent.clear();
  T_GLIDRA_vPinholdHere();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_GOTO_WAYPOINT);
  EXPECT_EQ(g_sent[0].words[0], 0x8100u);
  EXPECT_EQ(WireName(g_sent[0].waypoint.uName), "Spot");
  EXPECT_EQ(pelvar_test_s32("SWID", -1), 20) << "no point was marked";
  EXPECT_TRUE(Clicked());
  const POINT there = Grid(50.03, -1.02);
  setCursor(true);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), there.x, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), there.y, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), 0xFFFF, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  g_sent.clear();
  // There is no waypoint under the cursor now, so one is made there first, PN021 from the counter
  // of 20, and the go-to names it at once. The steps have to be in this order, as the go-to sends
  // the stored record.
  T_GLIDRA_vPinholdHere();
  const U16 marked = Named("PN021");
  ASSERT_NE(marked, 0xFFFF);
  EXPECT_EQ(pelvar_test_s32("SWID", -1), 21);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, (U32)GMSG_ID_GLDA_U_GOTO_WAYPOINT);
  EXPECT_EQ(g_sent[0].words[0], 0x8100u);
  EXPECT_EQ(WireName(g_sent[0].waypoint.uName), "PN021");
  EXPECT_EQ(g_sent[0].waypoint.u8icon, GLIDRA_PINHOLD_ICON);
  POSITION pos{};
  ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&there, &pos)));
  EXPECT_EQ((S32)g_sent[0].words[2], (S32)(pos.lat * 6000000.0));
  EXPECT_TRUE(Clicked());
  // A waypoint under the cursor with no position: nothing goes, the bad click.
  const U16 polar = Waypoint("Polar", 1000, NO_POSITION_Y);
  H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), polar, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // Clears an old bad click first. The waypoint exists but cannot be given as a position, so the
  // action has to fail audibly and without sending a target at 0, 0.
  Clicked(SEMA_KEYCLICK_BAD);
  g_sent.clear();
  T_GLIDRA_vPinholdHere();
  EXPECT_TRUE(g_sent.empty());
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
}

// ---- The link's menus --------------------------------------------------------------------

namespace {

// The menu task's view of the link's menus: item name -> where it is
// (express items by view), built from what the link posted.
struct MenuState {
  // The state adds up over several calls of Take(): registrations put items in and removals take
  // them out, so a test can ask after each step what the menus hold now. For an item registered in
  // single views the number counts them, and -1 stands for an entry in all of them at once.
  std::map<std::string, int> express;  // name -> views holding it (-1: every view)
  std::set<std::string> main, sub;
  std::map<std::string, MENU_DESCRIPTOR> items;
  void Take() {
    pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(g);
        const std::string name = m->descriptor.pMenuName[0];
        // The whole descriptor is kept by name, which lets a test look at choices and limits
        // later. The kind of menu follows from which name is given: a tab for the main menu, a
        // sub-menu, or neither for the express menu.
        items[name] = m->descriptor;
        if (m->pTabName != nullptr)
          main.insert(name);
        else if (m->pSubMenuName != nullptr)
          sub.insert(name);
        else
          express[name] = m->view == USED_BY_ALL ? -1 : express[name] + 1;
      } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const auto* r = reinterpret_cast<const MSG_REMOVE_MENU*>(g);
        const std::string name = r->pMenuName[0];
        if (r->pTabName != nullptr)
          main.erase(name);
        else if (r->pSubMenuName != nullptr)
          sub.erase(std::string(r->pSubMenuName[0]));
        else
          express.erase(name);
      }
      return std::string();
    });
  }
  bool Express(const std::string& n) const { return express.count(n) != 0; }
};

}  // namespace

TEST_F(GlidraDispatch, TheMenusFollowThePermissionTheHoldAndTheContour) {
  MenuState menus;
  menus.Take();
  // A motor met before, no GPS, not allowed to navigate: no recording item.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SIUF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Connect(false);
  menus.Take();
  EXPECT_EQ(menus.main.count("Record Trekla"), 0u);
  EXPECT_EQ(menus.main.count("Stop Recording Trekla"), 0u);
  EXPECT_TRUE(menus.Express("Mark Pinhold"));
  EXPECT_FALSE(menus.Express("Pinhold At Vessel"));
  // Allowed: the settings, the hold and autopilot items, "Record Trekla".
  H_DATABASE_bUpdateValueBoolean(FCID("SINE"), TRUE, P_TESTMODE);
  Pump();
  ASSERT_TRUE(T_GLIDRA_bNavAllowed());
  menus.Take();
  EXPECT_EQ(menus.main.count("Record Trekla"), 1u);
  for (const char* n : {"BackTrack", "AutoPilot", "Pinhold At Vessel"}) EXPECT_TRUE(menus.Express(n)) << n;
  for (const char* n : {"Glidra Pre-Arrival Alarm", "Glidra Off Course Alarm", "AutoPilot Mode", "Prop Auto On",
                        "AutoPilot Heading Line", "Arrival Mode", "BackTrack Distance"})
    EXPECT_EQ(menus.sub.count(n), 1u) << n;
  // The choices' values and the back-track steps.
  const auto& arrival = menus.items["Arrival Mode"].parameters.selector;
  ASSERT_EQ(arrival.numberSelections, 3u);
  EXPECT_EQ(std::vector<U32>(arrival.pSelectionValueArray, arrival.pSelectionValueArray + 3),
            (std::vector<U32>{1, 2, 3}));
  EXPECT_STREQ(arrival.pSelectionList[1][0], "Pinhold");
  const auto& mode = menus.items["AutoPilot Mode"].parameters.selector;
  ASSERT_EQ(mode.numberSelections, 2u);
  EXPECT_STREQ(mode.pSelectionList[0][0], "Legacy");
  EXPECT_EQ(mode.pSelectionValueArray[0], 0u);
  EXPECT_STREQ(mode.pSelectionList[1][0], "Advanced");
  EXPECT_EQ(mode.pSelectionValueArray[1], 1u);
  const MENU_LIMITS* bt = menus.items["BackTrack Distance"].parameters.slider.pLimits;
  ASSERT_NE(bt, nullptr);
  bool bFeet = false, bMiles = false;
  // The table of limits has one entry per unit and ends with the entry for no unit. The same range
  // appears twice: 528 to 10560 ft are 0.1 to 2 statute miles, and the step of 528 ft is the tenth
  // of a mile.
  for (const MENU_LIMITS* l = bt;; l++) {
    if (l->Units == U_FEET) {
      bFeet = true;
      EXPECT_FLOAT_EQ(l->fMinimum, 528);
      EXPECT_FLOAT_EQ(l->fMaximum, 10560);
      EXPECT_FLOAT_EQ(l->fIncrement, 528);
    }
    if (l->Units == U_STAT_MILES) {
      bMiles = true;
      EXPECT_FLOAT_EQ(l->fMinimum, 0.1f);
      EXPECT_FLOAT_EQ(l->fMaximum, 2.0f);
      EXPECT_FLOAT_EQ(l->fIncrement, 0.1f);
    }
    if (l->Units == U_NONE) break;
  }
  EXPECT_TRUE(bFeet && bMiles);
  // A hold with its temporary point: "Resume Navigation", "Save Pinhold" and
  // "Cancel Glidra Navigation"; losing the permission takes them away.
  T_GLIDRA_vStatusChange(4, 0xFFFD);
  T_GLIDRA_vStatusChange(31, 7);
  T_GLIDRA_vMenuItem(GL_MENU_SAVE_PINHOLD, TRUE);
  menus.Take();
  for (const char* n : {"Resume Navigation", "Save Pinhold", "Cancel Glidra Navigation"})
    EXPECT_TRUE(menus.Express(n)) << n;
  EXPECT_EQ(menus.express["Cancel Glidra Navigation"], -1) << "every view";
  EXPECT_TRUE(menus.items["Cancel Glidra Navigation"].parameters.action.confirm);
  H_DATABASE_bUpdateValueBoolean(FCID("SINE"), FALSE, P_TESTMODE);
  Pump();
  menus.Take();
  for (const char* n : {"Resume Navigation", "Save Pinhold", "Cancel Glidra Navigation"})
    EXPECT_FALSE(menus.Express(n)) << n;
  // The contour's offset only where the contour following was started.
  H_DATABASE_bUpdateValueBoolean(FCID("SINE"), TRUE, P_TESTMODE);
  Pump();
  // First as a contour that was started elsewhere: it can be reversed or cancelled from here, but
  // its offset cannot be changed. After its end the same report is given with the mark set, and
  // the offset item has to appear.
  glidra_link::s_bFTCinitiator = FALSE;
  T_GLIDRA_vStatusChange(17, 0);
  menus.Take();
  EXPECT_FALSE(menus.Express("Contour Offset"));
  EXPECT_TRUE(menus.Express("Reverse Navigation"));
  EXPECT_TRUE(menus.Express("Cancel Glidra Navigation"));
  T_GLIDRA_vStatusChange(20, 0);
  glidra_link::s_bFTCinitiator = TRUE;
  T_GLIDRA_vStatusChange(17, 0);
  menus.Take();
  EXPECT_TRUE(menus.Express("Contour Offset"));
}
