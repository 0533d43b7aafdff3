// The run-length code: the packed forms of the documented cases, round trips
// of random and run-heavy data, and a decoder that never writes past the
// room it is given.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/u_rle.h"

namespace {

using Bytes = std::vector<U8>;

Bytes Pack(const Bytes& in) {
  Bytes out(U_RLE_u32WorstCase(static_cast<U32>(in.size())) + 1, 0xEE);
  const U32 n = U_RLE_Compress(in.data(), out.data(), static_cast<U32>(in.size()));
  EXPECT_LE(n, U_RLE_u32WorstCase(static_cast<U32>(in.size())));
  out.resize(n);
  return out;
}

Bytes Unpack(const Bytes& in, U32 room) {
  Bytes out(room + 16, 0xEE);
  const S32 n = U_RLE_Uncompress(in.data(), out.data(), static_cast<U32>(in.size()), room);
  for (U32 i = room; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the room at " << i;
  if (n < 0) return {0xDE, 0xAD};
  out.resize(n);
  return out;
}

// Bytes 1..255 `times` times each (apart), so 00 is the least frequent value
// and the marker.
Bytes WithAllButZero(Bytes b, int times = 1) {
  for (int t = 0; t < times; ++t)
    for (int v = 1; v < 256; ++v) b.push_back(static_cast<U8>(v));
  return b;
}

TEST(Rle, PackedFormsOfTheDocumentedCases) {
  struct Case {
    Bytes in;
    Bytes prefix;  // the packed stream starts so
  } cases[] = {
      {WithAllButZero({0x41, 0x41, 0x41, 0x41, 0x41}), {0x00, 0x00, 0x04, 0x41}},
      {WithAllButZero({0x00}), {0x00, 0x00, 0x00}},          // a single marker: M, 0
      {WithAllButZero({0x00, 0x00, 0x00}, 4), {0x00, 0x00, 0x02}},  // three markers: M, 2
      {WithAllButZero(Bytes(300, 0x07)), {0x00, 0x00, 0x81, 0x2B, 0x07}},
      {{0x33}, {0x00, 0x33}},
      {{0x00}, {0x01, 0x00}},
  };
  for (const Case& c : cases) {
    const Bytes packed = Pack(c.in);
    ASSERT_GE(packed.size(), c.prefix.size());
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + c.prefix.size()), c.prefix);
    EXPECT_EQ(Unpack(packed, static_cast<U32>(c.in.size())), c.in);
  }
  EXPECT_EQ(Pack({}).size(), 0u);
}

TEST(Rle, LongStretchBecomesRunsOfAtMost32768) {
  Bytes in(40000, 0x55);
  const Bytes packed = Pack(in);
  // marker 00; 32768 = k 32767 (0xFF 0xFF); 7232 = k 7231 (0x9C 0x3F)
  EXPECT_EQ(packed, (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x55, 0x00, 0x9C, 0x3F, 0x55}));
  EXPECT_EQ(Unpack(packed, 40000), in);
}

TEST(Rle, RoundTripsRandomAndRunHeavyData) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    Bytes in(rng() % 3000 + 1);
    const int alphabet = 1 + rng() % 4 * 60;
    for (size_t i = 0; i < in.size();) {
      const U8 v = static_cast<U8>(rng() % alphabet);
      const size_t run = std::min<size_t>(in.size() - i, rng() % 5 == 0 ? rng() % 400 : 1 + rng() % 3);
      for (size_t j = 0; j < run; ++j) in[i++] = v;
    }
    EXPECT_EQ(Unpack(Pack(in), static_cast<U32>(in.size())), in) << round;
  }
}

// Streams from another unit: a run longer than the room left, or an item
// cut short, is an error and nothing is written past the room.
TEST(Rle, BadStreamsAreRefusedWithinTheRoom) {
  struct Case {
    Bytes packed;
    U32 room;
    S32 expected;
  } cases[] = {
      {{0x00, 0x00, 0xFF, 0xFF, 0x55}, 100, -1},  // 32768 bytes into 100
      {{0x00, 0x41, 0x00, 0x04, 0x41}, 5, -1},    // 1 + 5 into 5
      {{0x00, 0x41, 0x00, 0x04, 0x41}, 6, 6},
      {{0x00, 0x00}, 10, -1},                     // marker without its count
      {{0x00, 0x00, 0x05}, 10, -1},               // run without its byte
      {{0x00, 0x00, 0x85}, 10, -1},               // long run cut short
      {{0x00, 0x00, 0x02}, 2, -1},                // three markers into two
      {{0x00, 0x41}, 0, -1},
      {{0x00}, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes out(c.room + 8, 0xEE);
    EXPECT_EQ(U_RLE_Uncompress(c.packed.data(), out.data(), static_cast<U32>(c.packed.size()), c.room), c.expected);
    for (U32 i = c.room; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
  }
}

}  // namespace
