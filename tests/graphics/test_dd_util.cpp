// Byte swap, block copy and base-36 digits of the board layer.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dd_util.h"

TEST(DdUtil, EndianSwap) {
  EXPECT_EQ(DD_UTIL_EndianSwap(0x11223344u), 0x44332211u);
  EXPECT_EQ(DD_UTIL_EndianSwap(0x000000FFu), 0xFF000000u);
  EXPECT_EQ(DD_UTIL_EndianSwap(DD_UTIL_EndianSwap(0xCAFEF00Du)), 0xCAFEF00Du);
}

// Every destination alignment 0..15 and length 0..1000, from two source
// alignments; a guard zone on both sides stays untouched. Both the copy and
// the wide copy it uses on the board (the test build has the sanitizer's).
TEST(DdUtil, MemcpyAtEveryAlignmentAndLength) {
  constexpr size_t GUARD = 64;
  std::vector<unsigned char> src(1000 + 64), dst(GUARD + 16 + 1000 + GUARD);
  for (size_t k = 0; k < src.size(); k++) src[k] = (unsigned char)(k * 37 + 11);
  for (auto* copy : {&DD_UTIL_Memcpy, &DD_UTIL_MemcpyWide}) {
    for (size_t srcAlign : {0u, 5u}) {
      for (size_t align = 0; align < 16; align++) {
        for (U32 len = 0; len <= 1000; len++) {
          std::memset(dst.data(), 0xA5, dst.size());
          unsigned char* d = dst.data() + GUARD;
          d += (16 - ((uintptr_t)d & 15) + align) & 15;
          const unsigned char* s = src.data() + srcAlign;
          ASSERT_EQ(copy(d, s, len), d);
          ASSERT_EQ(std::memcmp(d, s, len), 0) << align << " " << len;
          for (unsigned char* p = dst.data(); p < d; p++) ASSERT_EQ(*p, 0xA5) << align << " " << len;
          for (unsigned char* p = d + len; p < dst.data() + dst.size(); p++) ASSERT_EQ(*p, 0xA5) << align << " " << len;
        }
      }
    }
  }
  unsigned char a[40], b[40];
  std::memset(a, 1, sizeof a);
  EXPECT_EQ(DD_UTIL_FastMemcpyProxy(b, a, 33), b);
  EXPECT_EQ(std::memcmp(a, b, 33), 0);
  EXPECT_EQ(DD_UTIL_MemcpyProxy(b, a, 0, "x", 1), b);
  DD_UTIL_MemsetProxy(b, 7, 40, __FILE__, __LINE__);
  EXPECT_EQ(b[39], 7);
}

TEST(DdUtil, Base36Digits) {
  EXPECT_EQ(DD_UTIL_XlatCapNumeric('a'), 0u);
  EXPECT_EQ(DD_UTIL_XlatCapNumeric('9' | 0x80), 9u);
  EXPECT_EQ(DD_UTIL_XlatCapNumeric(':'), 0u);
  EXPECT_EQ(DD_UTIL_XlatCapNumeric('A'), 10u);
  EXPECT_EQ(DD_UTIL_XlatCapNumeric('Z'), 35u);
  EXPECT_EQ(DD_UTIL_FormCapNumeric(35), (U32)'Z');
  EXPECT_EQ(DD_UTIL_FormCapNumeric(0), (U32)'0');
  EXPECT_EQ(DD_UTIL_FormCapNumeric(36), (U32)'[');
  for (U32 v = 0; v <= 35; v++) EXPECT_EQ(DD_UTIL_XlatCapNumeric(DD_UTIL_FormCapNumeric(v)), v);
}
