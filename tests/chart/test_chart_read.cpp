// The older read interface: memory readers' bytes, signedness and float
// decoding, the file readers over the block cache, and the slot questions.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <cmath>

#include "chart/ch_read.h"
#include "chart/t_chart_readb.h"
#include "chart_card.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"

namespace {

// Compares the bytes because a NaN is never equal to itself, so == would fail even when both sides
// hold the same marker. It also tells apart NaNs with different mantissa bits.
bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(ChartMemoryReaders, IntegersKeepTheirWidthsSignedness) {
  struct Case {
    const char* what;
    // A row may list fewer than four bytes; the rest are zero, so copying four is fine for every
    // width.
    U8 bytes[4];
    int width;  // 1 byte, 2 word, 4 double word
    // 64 bits wide so that one column can hold both -32768 and the unsigned 0xFFFEFFFF.
    S64 expected;
  } cases[] = {
      {"byte 0x80", {0x80}, 1, -128},
      {"byte 0x7F", {0x7F}, 1, 127},
      {"word FF 7F", {0xFF, 0x7F}, 2, 32767},
      {"word 00 80", {0x00, 0x80}, 2, -32768},
      {"word FF FF", {0xFF, 0xFF}, 2, -1},
      {"word 34 12", {0x34, 0x12}, 2, 0x1234},
      {"dword 34 12 00 00", {0x34, 0x12, 0x00, 0x00}, 4, 4660},
      {"dword 00 80 01 00: the low half counts as negative", {0x00, 0x80, 0x01, 0x00}, 4, 32768},
      {"dword 78 56 34 12", {0x78, 0x56, 0x34, 0x12}, 4, 0x12345678},
      {"dword FF FF FF FF", {0xFF, 0xFF, 0xFF, 0xFF}, 4, 0xFFFEFFFFll},
  };
  for (const Case& c : cases) {
    UCHAR buf[4];
    memcpy(buf, c.bytes, 4);
    UCHAR* p = buf;
    S64 got = 0;
    if (c.width == 1) got = ch_ReadByteCache(&p);
    if (c.width == 2) got = ch_ReadWordCache(&p);
    // The double word is built from two words, of which the low one is signed. 00 80 01 00 gives 1
    // * 65536 - 32768 = 32768, and FF FF FF FF gives 0xFFFF0000 - 1 = 0xFFFEFFFF.
    if (c.width == 4) got = ch_GetChUDblWordCache(&p);
    EXPECT_EQ(got, c.expected) << c.what;
    // The reader moves the caller's pointer by exactly the width it read; consecutive fields would
    // be misread otherwise.
    EXPECT_EQ(p, buf + c.width) << c.what;
  }
}

TEST(ChartMemoryReaders, FloatsDecodeOrGiveTheMarker) {
  auto le = [](float f) {
    U32 u;
    memcpy(&u, &f, 4);
    return u;
  };
  struct Case {
    const char* what;
    U32 bits;         // little-endian on the card
    // NAN here only selects the marker check below; its own bits are not compared.
    double expected;  // NAN: the marker
  } cases[] = {
      {"1.0", le(1.0f), 1.0},
      {"-2.5", le(-2.5f), -2.5},
      {"0.15625", le(0.15625f), 0.15625},
      {"a tide height", le(1234.5f), 1234.5},
      {"zero", 0x00000000u, 0.0},
      {"zero exponent with a mantissa", 0x00012345u, 0.0},
      {"negative zero exponent", 0x80000001u, 0.0},
      {"2^31 is the largest power", le(2147483648.0f), 2147483648.0},
      {"2^-31 the smallest", le(4.656612873077393e-10f), 4.656612873077393e-10},
      {"2^32 does not fit", le(4294967296.0f), NAN},
      {"2^-32 neither", le(2.3283064365386963e-10f), NAN},
      {"1.0e10: 33 above the bias", le(1.0e10f), NAN},
      {"infinity", 0x7F800000u, NAN},
  };
  for (const Case& c : cases) {
    // Lays the value out lowest byte first whatever the host's byte order: 1.0 is 0x3F800000 and
    // becomes 00 00 80 3F.
    UCHAR buf[4] = {(UCHAR)c.bits, (UCHAR)(c.bits >> 8), (UCHAR)(c.bits >> 16), (UCHAR)(c.bits >> 24)};
    UCHAR* p = buf;
    const double got = ch_ReadFloatCache(&p);
    // The pointer advances by four even when the value does not decode.
    EXPECT_EQ(p, buf + 4) << c.what;
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(SameBits(got, ch_FloatMarker())) << c.what << " gave " << got;
      EXPECT_TRUE(ch_bIsFloatMarker(got)) << c.what;
    } else {
      // Zero compares equal with either sign, so the row 0x80000001 does not fix the sign of the
      // result.
      EXPECT_EQ(got, c.expected) << c.what;
    }
  }
  const double marker = ch_FloatMarker();
  U8 bytes[8];
  memcpy(bytes, &marker, 8);
  for (U8 b : bytes) EXPECT_EQ(b, 0xFF);
}

TEST(ChartFileReaders, ReadThroughTheCacheAndAdvanceTheCursor) {
  pelvar_test_base();
  U_CHART_CACHE_vInit();
  chart_test_card_file("/mnt/mmc0/P.PSG", 16);
  const std::string host = DD_BOARD_sPath("/mnt/mmc0/P.PSG");
  // "r+b" overwrites the first nine bytes and keeps the rest of the file. This comes before the
  // cache opens the file, so the reads below find these bytes.
  FILE* f = fopen(host.c_str(), "r+b");
  const U8 head[] = {0x80, 0x00, 0x80, 0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF};
  fwrite(head, 1, sizeof head, f);
  fclose(f);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/P.PSG", CHART_FILETYPE_PSG);
  CHART_CONTEXT c{(SINT)id, 0};
  EXPECT_EQ(ch_ReadByte(&c), 128) << "a file byte is unsigned";
  // Bytes 1 to 4 are 00 80 01 00, here 0x00018000 = 98304, with no signed low half. One byte plus
  // four leaves the cursor at 5.
  EXPECT_EQ(ch_GetChUDblWord(&c), 98304u) << "the file double word is plain little-endian";
  EXPECT_EQ(c.Address, 5u);
  EXPECT_EQ(ch_GetChSDblWord(&c), -2);
  // The cursor is a plain offset that a caller may set. Going back to 1 reads 00 80 as the
  // unsigned 0x8000, where the memory reader gives -32768; the block then takes bytes 3 to 6.
  c.Address = 1;
  EXPECT_EQ(ch_ReadWord(&c), 0x8000);
  UCHAR buf[4];
  ch_ReadBlock(&c, 4, buf);
  EXPECT_EQ(c.Address, 7u);
  EXPECT_EQ(0, memcmp(buf, head + 3, 4));
  UCHAR* p = buf;
  memcpy(buf, head + 1, 4);
  // The memory reader counts the low half 0x8000 as -32768, so its result is 65536 less than the
  // file reader's: 32768.
  EXPECT_EQ(ch_GetChUDblWordCache(&p), 98304u - 65536u) << "the same bytes read from memory";
}

namespace {
// Global because the body started on the task is a plain function without arguments, and the test
// looks at the cursor afterwards.
CHART_CONTEXT g_ctx;
void BodyReadsClosedFile() { ch_GetChUDblWord(&g_ctx); }
}  // namespace

TEST(ChartFileReaders, AClosedFileLeavesByTheRecoveryJumpWithTheCursorKept) {
  pelvar_test_base();
  U_CHART_CACHE_vInit();
  chart_test_card_file("/mnt/mmc0/P.PSG", 1000);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/P.PSG", CHART_FILETYPE_PSG);
  U_CHART_CACHE_vCloseChartFile(id);
  // The id is stale by now. The read would cover bytes 510 to 513, and a cursor moved before the
  // failure would show as an address other than 510.
  g_ctx = CHART_CONTEXT{(SINT)id, 510};
  ASSERT_EQ(chart_test_start_on_task(NAVTASK, BodyReadsClosedFile), 0);
  EXPECT_EQ(chart_test_wait_outcome(), 2);
  EXPECT_EQ(g_ctx.Address, 510u);
  // The jump skips the rest of the read, so the cache mutex must have been given up by then; no
  // task may still own it.
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE), 0);
}

TEST(ChartCardSlots, FlagsPerSlot) {
  EXPECT_FALSE(T_CHART_READB_bIsChartCard(0));
  T_CHART_READB_vSetCardKind(1, TRUE, FALSE);
  T_CHART_READB_vSetCardKind(0, FALSE, TRUE);
  // Only slots 0 and 1 exist for the questions: setting slot 2 is accepted, yet it still reads as
  // no chart card.
  T_CHART_READB_vSetCardKind(2, TRUE, TRUE);
  EXPECT_TRUE(T_CHART_READB_bIsChartCard(1));
  EXPECT_FALSE(T_CHART_READB_bIsLakesideCard(1));
  EXPECT_FALSE(T_CHART_READB_bIsChartCard(0));
  EXPECT_TRUE(T_CHART_READB_bIsLakesideCard(0));
  EXPECT_FALSE(T_CHART_READB_bIsChartCard(2));
  EXPECT_FALSE(T_CHART_READB_bIsLakesideCard(0xFFFFFFFFu));
}
