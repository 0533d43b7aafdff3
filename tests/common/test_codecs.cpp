// Checksums, base64, hexadecimal text and the 8-bit/UTF-16 conversion,
// checked against outside references where there are some: crcmod's
// CRC-16/XMODEM and coreutils base64.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/u_crc16.h"
#include "common/u_crcst.h"
#include "common/u_hex.h"
#include "common/u_unicode.h"
#include "common/u_utils.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

namespace {

using Bytes = std::vector<U8>;

std::string Hex(const Bytes& b) {
  std::string s(b.size() * 2, ' ');
  U_HEX_v2ASCII(b.data(), s.data(), static_cast<U32>(b.size()));
  return s;
}

// A fresh base directory, removed again when the test ends.
struct TempBase {
  std::string dir = pelvar_test_base();
  ~TempBase() {
    // With the error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The fixed seed gives the same buffers on every run. Lengths run from 0 to 299, so callers have
// to be ready for an empty buffer.
std::vector<Bytes> RandomBuffers(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> out;
  for (int i = 0; i < count; ++i) {
    Bytes b(rng() % 300);
    for (U8& c : b) c = static_cast<U8>(rng());
    out.push_back(b);
  }
  return out;
}

// Passes FALSE so that the register goes on from start instead of being cleared; a CRC can thus be
// continued over several pieces. The length is cut to 16 bits, so a buffer may hold at most 65535
// bytes.
U16 Register(const Bytes& b, U16 start = 0) {
  U16 crc = start;
  U_CRC16_vCrc16(&crc, b.data(), static_cast<U16>(b.size()), FALSE);
  return crc;
}

TEST(Crc16, KnownValuesAndHighLow) {
  const Bytes abc = {'a', 'b', 'c'};
  EXPECT_EQ(Register(abc), 0x1EE4);
  // The two zero bytes push the last 16 bits of data through the register. Without them the value
  // is 0x1EE4, with them it is the CRC-16/XMODEM of "abc".
  EXPECT_EQ(Register({'a', 'b', 'c', 0, 0}), 0x9DD6);
  EXPECT_EQ(s_CRCTab[1], 0x1021);
  U16 crc = 0xBEEF;
  U_CRC16_vCrc16(&crc, abc.data(), 3, TRUE);  // the flag clears first
  EXPECT_EQ(crc, 0x1EE4);
  const U16 value = 0x1234;
  // From a cleared register the two bytes are only shifted in, as no set bit leaves the top yet:
  // 0x12, then 0x1234.
  U_CRC16_vCrcU16HighLow(&crc, &value, TRUE);
  EXPECT_EQ(crc, 0x1234);
  U16 viaWord = 0x1EE4;
  U_CRC16_vCrcU16HighLow(&viaWord, &value, FALSE);
  // The word goes in high byte first, so it equals the bytes 0x12, 0x34 whatever the byte order of
  // the machine.
  EXPECT_EQ(viaWord, Register({0x12, 0x34}, 0x1EE4));
}

// For many random buffers the register over the data and two zero bytes is
// CRC-16/XMODEM of the data as crcmod computes it.
TEST(Crc16, AugmentedRegisterIsXmodemOfCrcmod) {
  const std::vector<Bytes> buffers = RandomBuffers(60, 1234);
  std::string script = "import crcmod.predefined,sys\nf=crcmod.predefined.mkCrcFun('xmodem')\n"
                       "for l in sys.stdin.read().split():\n print('%04X'%f(bytes.fromhex(l[1:])))\n";
  // Being a local object, it removes the directory also when an ASSERT leaves the test early.
  TempBase base;
  const std::string& dir = base.dir;
  FILE* f = fopen((dir + "/crc.py").c_str(), "w");
  fputs(script.c_str(), f);
  fclose(f);
  std::string input;
  for (const Bytes& b : buffers) input += "x" + Hex(b) + "\n";  // "x" keeps empty buffers as lines
  f = fopen((dir + "/in.txt").c_str(), "w");
  fputs(input.c_str(), f);
  fclose(f);
  std::string out;
  ASSERT_EQ(pelvar_test_run("/usr/bin/python3 '" + dir + "/crc.py' <'" + dir + "/in.txt'", &out), 0) << out;
  std::string mine;
  char line[8];
  // Taken by value, as the two zero bytes are added to the copy only.
  for (Bytes b : buffers) {
    b.push_back(0);
    b.push_back(0);
    // Same format as the script's print, one line a buffer in the same order, so the two outputs
    // compare as whole texts.
    snprintf(line, sizeof line, "%04X\n", Register(b));
    mine += line;
  }
  EXPECT_EQ(mine, out);
}

TEST(Crc32Words, MpegCheckValues) {
  EXPECT_EQ(s_au32CrcTable[1], 0x04C11DB7u);
  const U32 words[] = {0x31323334, 0x35363738};
  EXPECT_EQ(U_CRCST_u32Calc(0xFFFFFFFF, words, 2), 0x49E3C2FBu);
  // No words give the start value back unchanged, so there is no final inversion; that is what
  // lets a result serve as the next start value.
  EXPECT_EQ(U_CRCST_u32Calc(0x12345678, words, 0), 0x12345678u);
  // word by word is the same as all at once
  EXPECT_EQ(U_CRCST_u32Calc(U_CRCST_u32Calc(0xFFFFFFFF, words, 1), words + 1, 1), 0x49E3C2FBu);
}

// The encoder's and decoder's results are released with free, so a plain unique_ptr, which uses
// delete, would not do.
struct FreeText {
  void operator()(void* p) const { free(p); }
};

TEST(Base64, KnownTextsAndChecks) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"abcd", "YWJjZA=="}};
  for (const Case& c : cases) {
    // strlen leaves the terminator out of the encoding. "ab" is 16 bits, split into 24, 22 and 8
    // (the last filled up with two zero bits): "YWI", then one '=' to make four characters.
    std::unique_ptr<char, FreeText> e(BASE64_pcEncode(reinterpret_cast<const U8*>(c.in), strlen(c.in)));
    ASSERT_TRUE(e);
    EXPECT_STREQ(e.get(), c.out);
  }
  const U8 one = 1;
  // Nothing to encode gives a null pointer, not an empty text, so callers have to check the
  // result.
  EXPECT_EQ(BASE64_pcEncode(&one, 0), nullptr);
  EXPECT_EQ(BASE64_pcEncode(nullptr, 3), nullptr);
  // The length must be a multiple of four, '=' may stand only at the very end, and blanks or line
  // ends are refused. The empty text passes.
  struct Check {
    const char* text;
    BOOLEAN ok;
  } checks[] = {{"", TRUE},       {"YWJ", FALSE},      {"Y=Jj", FALSE}, {"YWJj", TRUE}, {"YQ==", TRUE},
                {"YWI=", TRUE},   {"YW=j", FALSE},     {"=WJj", FALSE}, {"YW J", FALSE}, {"YQ==YWJj", FALSE},
                {"YQ=\n", FALSE}, {"ab+/AB09", TRUE}};
  for (const Check& c : checks) EXPECT_EQ(BASE64_bIsBase64(c.text), c.ok) << c.text;
}

// Random buffers encode as coreutils "base64 -w0" does and decode back.
TEST(Base64, MatchesCoreutilsAndRoundTrips) {
  TempBase base;
  const std::string& dir = base.dir;
  int n = 0;
  for (const Bytes& b : RandomBuffers(25, 99)) {
    // The encoder returns null for an empty buffer, which the ASSERT below would take for a
    // failure.
    if (b.empty()) continue;
    const std::string path = dir + "/b" + std::to_string(n++);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
    std::string theirs;
    // Without -w0 the tool breaks lines at 76 characters and ends with a newline, and the texts
    // would differ.
    ASSERT_EQ(pelvar_test_run("base64 -w0 '" + path + "'", &theirs), 0);
    std::unique_ptr<char, FreeText> mine(BASE64_pcEncode(b.data(), b.size()));
    ASSERT_TRUE(mine);
    EXPECT_EQ(std::string(mine.get()), theirs);
    EXPECT_TRUE(BASE64_bIsBase64(mine.get()));
    size_t len = 0;
    std::unique_ptr<U8, FreeText> back(BASE64_pu8Decode(mine.get(), &len));
    ASSERT_TRUE(back);
    // The length has to come from the decoder, as the decoded bytes may contain zeros.
    EXPECT_EQ(Bytes(back.get(), back.get() + len), b);
  }
}

TEST(Hex, BothWays) {
  // Four digits and a zero from the initializer, so the text is terminated whether or not the
  // converter writes an end.
  char out[5] = {};
  const U8 in[] = {0xAF, 0x09};
  U_HEX_v2ASCII(in, out, 2);
  EXPECT_STREQ(out, "AF09");
  U8 back[3] = {};
  U_HEX_v2Hex("aF0c7E", back, 3);
  EXPECT_EQ(back[0], 0xAF);
  EXPECT_EQ(back[1], 0x0C);
  EXPECT_EQ(back[2], 0x7E);
}

std::u16string From(const char* text, U32 language, int max = 64) {
  // Filled with 0xFFFF so that a missing terminator shows up as extra characters instead of
  // passing for the end of the text.
  std::vector<U16> buf(max + 1, 0xFFFF);
  U_UNICODE_vFromVD(buf.data(), text, max, language);
  std::u16string s;
  for (int i = 0; i < max && buf[i]; ++i) s += static_cast<char16_t>(buf[i]);
  return s;
}

std::string To(const std::u16string& text, U32 language, int max = 64) {
  std::vector<U16> in(text.begin(), text.end());
  in.push_back(0);
  // The '#' filling plays the same part here; when the converter fills all the room, the string's
  // own terminator still ends c_str().
  std::string buf(max, '#');
  U_UNICODE_vToVD(buf.data(), in.data(), max, language);
  return std::string(buf.c_str());
}

TEST(Unicode, FontSetsBothWays) {
  constexpr U32 kEnglish = 0, kRussian = 16;
  EXPECT_EQ(From("Depth 12", kEnglish), u"Depth 12");
  EXPECT_EQ(To(u"Depth 12", kEnglish), "Depth 12");
  // Cyrillic exists only in font set 1: out of the Latin set it is left out,
  // and a byte the set has no character for reads as '.'.
  EXPECT_EQ(To(u"\u0416A", kEnglish), "A");
  // The byte for the letter is not fixed by the test, only that it is a single one and reads back
  // as the same letter.
  const std::string zhe = To(u"\u0416", kRussian);
  ASSERT_EQ(zhe.size(), 1u);
  EXPECT_EQ(From(zhe.c_str(), kRussian), u"\u0416");
  EXPECT_EQ(From("\x01", kEnglish), u".");
  // The limits: nMaxLen counts the terminator.
  EXPECT_EQ(From("abcdef", kEnglish, 4), u"abc");
  EXPECT_EQ(To(u"abcdef", kEnglish, 4), "abc");
  // A language without a font set still gives a terminated, empty text.
  EXPECT_EQ(From("abc", 22), u"");
}

TEST(Unicode, NothingConvertedGivesErrorTextWithinRoom) {
  EXPECT_EQ(To(u"\u0416", 0), "U-ERR");
  EXPECT_EQ(To(u"", 0), "U-ERR");
  EXPECT_EQ(To(u"abc", 22), "U-ERR");
  // Room for 1 holds the terminator alone, so neither the text nor the error text appears.
  EXPECT_EQ(To(u"abc", 0, 1), "");
  EXPECT_EQ(To(u"\u0416", 0, 4), "U-E");  // never past the room given
}

TEST(Utils, StrdupIsAHeapCopy) {
  char* copy = U_UTILS_strdup("sonar");
  ASSERT_TRUE(copy);
  EXPECT_STREQ(copy, "sonar");
  // The copy lies in the H_MEMORY heap, so it goes back through H_MEMORY_vFree and not through
  // free as the base64 results do.
  EXPECT_NE(H_MEMORY_mapOfBlock(copy), 0);
  H_MEMORY_vFree(copy);
  EXPECT_EQ(U_UTILS_strdup(nullptr), nullptr);
}

}  // namespace
