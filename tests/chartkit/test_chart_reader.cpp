// The chart reader's record chain, map directory and map header on the
// generated card (and on cards changed byte by byte), with every read of the
// chart application's read services counted; the map zoom, view and
// coordinate operations on headers made by hand; the field latitude against
// PROJ's cct.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "chart_test_card.h"

#include "chart_read_spy.h"

ReadCounts s_reads;
void (*s_pfReadHook)() = nullptr;

extern "C" {
SINT __real__Z12ch2_ReadByteP13CHARTCONTEXT2(CHARTCONTEXT2* c);
SINT __real__Z12ch2_ReadWordP13CHARTCONTEXT2(CHARTCONTEXT2* c);
UINT32 __real__Z12ch2_ReadLongP13CHARTCONTEXT2(CHARTCONTEXT2* c);
SINT __wrap__Z12ch2_ReadByteP13CHARTCONTEXT2(CHARTCONTEXT2* c) {
  s_reads.bytes++;
  if (s_pfReadHook != nullptr) s_pfReadHook();
  return __real__Z12ch2_ReadByteP13CHARTCONTEXT2(c);
}
SINT __wrap__Z12ch2_ReadWordP13CHARTCONTEXT2(CHARTCONTEXT2* c) {
  s_reads.words++;
  if (s_pfReadHook != nullptr) s_pfReadHook();
  return __real__Z12ch2_ReadWordP13CHARTCONTEXT2(c);
}
UINT32 __wrap__Z12ch2_ReadLongP13CHARTCONTEXT2(CHARTCONTEXT2* c) {
  s_reads.longs++;
  if (s_pfReadHook != nullptr) s_pfReadHook();
  return __real__Z12ch2_ReadLongP13CHARTCONTEXT2(c);
}
}

namespace {

using chartgen::HEAD_DIRECTORY;

// The generated card with its vector chart changed by `change`, opened.
struct ChangedCard : ChartTestCard {
  template <typename F>
  void Make(F change) {
    Write();
    std::vector<uint8_t> bytes = chartgen::VectorChartFile();
    change(bytes);
    std::ofstream(charts + "TESTISLE.NV2", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    Open();
  }
};

U32 Get32(const std::vector<uint8_t>& b, size_t at) {
  return (U32)b[at] | (U32)b[at + 1] << 8 | (U32)b[at + 2] << 16 | (U32)b[at + 3] << 24;
}
void Put32(std::vector<uint8_t>& b, size_t at, U32 v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
// The directory's body (4-byte length field) and map m's header body (2-byte
// length field).
constexpr size_t DIRECTORY_BODY = HEAD_DIRECTORY + 6;
size_t HeaderBody(const std::vector<uint8_t>& b, int m) { return Get32(b, DIRECTORY_BODY + 4 * m) + 4; }

}  // namespace

TEST(ChartReader, PresenceTakesOneLongRead) {
  struct Case {
    U32 magic;
    ERRORCODE vector, photo;
  } cases[] = {{0x081273ABu, ERR_SUCCESS, ERR_AP_NOT_PRESENT},
               {0x081273ACu, ERR_CH2_NOT_PRESENT, ERR_AP_NOT_PRESENT},
               {0x1103EF70u, ERR_CH2_NOT_PRESENT, ERR_SUCCESS}};
  for (const Case& c : cases) {
    ChangedCard card;
    card.Make([&](std::vector<uint8_t>& b) { Put32(b, 4, c.magic); });
    s_reads = {};
    EXPECT_EQ(ch2_ChartPresence((SINT)card.nv2), c.vector) << std::hex << c.magic;
    EXPECT_EQ(s_reads.longs, 1);
    EXPECT_EQ(s_reads.words + s_reads.bytes, 0);
    s_reads = {};
    EXPECT_EQ(ap_ChartPresence((SINT)card.nv2), c.photo) << std::hex << c.magic;
    EXPECT_EQ(s_reads.longs, 1);
    if (c.vector != ERR_SUCCESS) {
      // A directory load stops at the test, after that one read.
      const CHARTCONFIG2 cfg = {(SINT)card.nv2, TRUE, 2};
      MAPHEADER2 h[4];
      MAPDIRECTORY2 dir = {0, 4, h};
      s_reads = {};
      EXPECT_EQ(ch2_LoadMapDirectory(&cfg, &dir, nullptr), ERR_CH2_NOT_PRESENT);
      EXPECT_EQ(s_reads.longs + s_reads.words + s_reads.bytes, 1);
    }
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

TEST(ChartReader, TheChainPassesDeletedRecordsAndFollowsEveryLink) {
  ChartTestCard card;
  card.Write();
  card.Open();
  const SINT id = (SINT)card.nv2;
  RECORDCONTEXT2 r;
  // Walk the head record by record: every length size, the deleted ones.
  struct Head {
    U32 at;
    SINT type;
    U8 lengthBytes;
    bool valid;
  } heads[] = {{0, 16, 2, true},
               {chartgen::HEAD_DELETED_DIRECTORY, 4, 4, false},
               {chartgen::HEAD_LANGUAGES, 5, 1, true},
               {chartgen::HEAD_LINK, 0, 1, false},
               {chartgen::HEAD_STALE_DIRECTORY, 4, 2, true},
               {chartgen::HEAD_DIRECTORY, 4, 4, true},
               {chartgen::HEAD_PORT_SERVICES, 6, 2, true},
               {chartgen::HEAD_END, 0, 2, true}};
  SetRecordContext(&r, id, 0);
  for (const Head& h : heads) {
    s_reads = {};
    const SINT t = h.at == 0 ? GetRecordTypeAndLength(&r) : GetNextRecordTypeAndLength(&r);
    EXPECT_EQ(t, h.type) << h.at;
    EXPECT_EQ(r.ulRecordAddress, h.at + 2 + h.lengthBytes) << h.at;
    EXPECT_EQ(r.ucNoOfBytesForLengthsWithinRecord, h.lengthBytes) << h.at;
    EXPECT_EQ((bool)IsRecordValid(&r), h.valid) << h.at;
    EXPECT_EQ((bool)IsRecordDeleted(&r), !h.valid) << h.at;
    // The tag is one word; the length field one read of its size.
    EXPECT_EQ(s_reads.words, h.lengthBytes == 2 ? 2 : 1) << h.at;
    EXPECT_EQ(s_reads.longs, h.lengthBytes == 4 ? 1 : 0) << h.at;
    EXPECT_EQ(s_reads.bytes, h.lengthBytes == 1 ? 1 : 0) << h.at;
    // Walking on without following links: the deleted link does not jump.
    if (h.at == chartgen::HEAD_LINK) { EXPECT_EQ(r.ulNextRecordAddress, chartgen::HEAD_STALE_DIRECTORY); }
  }
  // FindRecord passes the deleted directory, follows the deleted link over
  // the stale one, and stops at the valid directory's body.
  SetRecordContext(&r, id, 0);
  EXPECT_EQ(FindRecord(&r, 4), 4);
  EXPECT_EQ(r.sChartContext.Address, HEAD_DIRECTORY + 6);
  EXPECT_EQ(r.ulRecordLength, 4u * chartgen::MAP_COUNT);
  // No record of type 9: the link to -1 ends the walk with 0.
  SetRecordContext(&r, id, 0);
  EXPECT_EQ(FindRecord(&r, 9), 0);
  // The end test is unsigned: an address above 0x7FFFFFFF is still before a
  // larger end.
  r.sChartContext.Address = 0x80000000u;
  r.ulNextRecordAddress = 0x90000000u;
  EXPECT_FALSE(IsEndOfRecord(&r));
  EXPECT_TRUE(NotEndOfRecord(&r));
  r.sChartContext.Address = 0x90000000u;
  EXPECT_TRUE(IsEndOfRecord(&r));
  // The photo reader's copies move the same context.
  ap_SetRecordContext(&r, id, 10);
  ap_SetRecordPointer(&r, 20);
  ap_MoveRecordPointer(&r, -4);
  EXPECT_EQ(r.sChartContext.Address, 16u);
  ap_SetRecordReadingType(&r, 3);
  EXPECT_EQ(r.sChartContext.ReadingType, 3);
  r.ulNextRecordAddress = 99;
  ap_NextRecord(&r);
  EXPECT_EQ(r.sChartContext.Address, 99u);
}

TEST(ChartReader, DirectoryCountsAndLimits) {
  struct Case {
    const char* what;
    void (*change)(std::vector<uint8_t>&);
    SINT maxMaps;
    ERRORCODE load;
    SINT loaded;
    SINT count;  // the count output; -1 when not written
  } cases[] = {
      {"as written, room for both", [](std::vector<uint8_t>&) {}, 2, ERR_SUCCESS, 2, 2},
      {"room for one less", [](std::vector<uint8_t>&) {}, 1, ERR_CH2_DIRECTORY_FULL, 1, 1},
      {"a directory body of 6 bytes lists one map", [](std::vector<uint8_t>& b) { Put32(b, HEAD_DIRECTORY + 2, 6); }, 4,
       ERR_SUCCESS, 1, 1},
      {"the second header address is not a map header",
       [](std::vector<uint8_t>& b) { Put32(b, DIRECTORY_BODY + 4, chartgen::HEAD_LANGUAGES); }, 4,
       ERR_CH2_NOT_MAP_HEADER, 1, -1},
      {"the second header address past the file's end",
       [](std::vector<uint8_t>& b) { Put32(b, DIRECTORY_BODY + 4, 0x7FFFFFF0u); }, 4, ERR_CH2_NOT_MAP_HEADER, 1, -1},
      {"an empty directory", [](std::vector<uint8_t>& b) { Put32(b, HEAD_DIRECTORY + 2, 0); }, 4, ERR_SUCCESS, 0, 0},
  };
  for (const Case& c : cases) {
    ChangedCard card;
    card.Make(c.change);
    const CHARTCONFIG2 cfg = {(SINT)card.nv2, TRUE, 2};
    MAPHEADER2 h[4] = {};
    MAPDIRECTORY2 dir = {0, c.maxMaps, h};
    SINT count = -1;
    EXPECT_EQ(ch2_LoadMapDirectory(&cfg, &dir, &count), c.load) << c.what;
    EXPECT_EQ(dir.iNumOfMaps, c.loaded) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    if (c.loaded > 0) { EXPECT_EQ(h[0].iMaxScale, 18) << c.what; }
    SINT listed = -1;
    EXPECT_EQ(ch2_GetMapDirectoryCount(&cfg, &listed), ERR_SUCCESS) << c.what;
    U_CHART_CACHE_vCloseAllChartFiles();
  }
  // A second file appends to the same directory, its maps numbered from 0.
  ChartTestCard card;
  card.Write();
  card.Open();
  const CHARTCONFIG2 cfg = {(SINT)card.nv2, TRUE, 2};
  MAPHEADER2 h[4] = {};
  MAPDIRECTORY2 dir = {0, 4, h};
  ASSERT_EQ(ch2_LoadMapDirectory(&cfg, &dir, nullptr), ERR_SUCCESS);
  SINT count = 0;
  ASSERT_EQ(ch2_LoadMapDirectory(&cfg, &dir, &count), ERR_SUCCESS);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(h[2].iMapId, 0);
  EXPECT_EQ(h[3].iMapId, 1);
  EXPECT_EQ(ch2_LoadMapDirectory(&cfg, &dir, &count), ERR_CH2_DIRECTORY_FULL) << "already full";
  // Clearing keeps the 16-bit fields.
  ASSERT_EQ(ch2_ClearMapDirectory(&dir), ERR_SUCCESS);
  EXPECT_EQ(dir.iNumOfMaps, 0);
  EXPECT_EQ(h[0].iMaxScale, 0);
  EXPECT_EQ(h[0].slResolutionX, 0);
  EXPECT_EQ(h[0].fMinField, 0.0);
  EXPECT_EQ(h[0].sEnvLim.iMaxOvz, 0);
  EXPECT_EQ(h[0].usMapTitle, chartgen::TEXT_MAP_TITLE);
  EXPECT_EQ(h[1].usMapCode, 101);
}

TEST(ChartReader, HeaderScalesFieldsAndTheHeadersThatKeepTheirDefaults) {
  struct Case {
    const char* what;
    S32 resX, resY;  // stored
    S32 left, bottom, right, top;
    S32 maxScale;  // 0: defaults kept
  } cases[] = {
      {"1024 x 1024", 1024, 1024, 1200000, 5700000, 1212000, 5709000, 15},
      {"the largest resolution", 131071, 131071, 1200000, 5700000, 1212000, 5709000, 21},
      {"a resolution the shift would overflow", 131072, 1024, 1200000, 5700000, 1212000, 5709000, 0},
      {"a resolution of 0", 1024, 0, 1200000, 5700000, 1212000, 5709000, 0},
      {"a negative resolution", -1024, 1024, 1200000, 5700000, 1212000, 5709000, 0},
      {"bottom above top", 1024, 1024, 1200000, 5709000, 1212000, 5700000, 0},
      {"bottom at top", 1024, 1024, 1200000, 5700000, 1212000, 5700000, 0},
      {"left at right", 1024, 1024, 1200000, 5700000, 1200000, 5709000, 0},
      {"left east of right: across the 180th meridian", 1024, 1024, 20000000, 5700000, -20000000, 5709000, 15},
      {"outside the Mercator limits", 1024, 1024, 1200000, 5700000, 1212000, 15433200, 0},
  };
  for (const Case& c : cases) {
    ChangedCard card;
    card.Make([&](std::vector<uint8_t>& b) {
      const size_t at = HeaderBody(b, 0);
      Put32(b, at + 4, (U32)c.left);
      Put32(b, at + 8, (U32)c.bottom);
      Put32(b, at + 12, (U32)c.right);
      Put32(b, at + 16, (U32)c.top);
      Put32(b, at + 24, (U32)c.resX);
      Put32(b, at + 28, (U32)c.resY);
    });
    MAPHEADER2 h[4];
    SINT count = 0;
    card.LoadMaps(h, &count);
    EXPECT_EQ(h[0].iMaxScale, c.maxScale) << c.what;
    EXPECT_EQ(h[0].sEnvLim.iMaxScale, 6) << c.what;
    EXPECT_EQ(h[0].sEnvLim.iMaxOvz, 14) << c.what;
    if (c.maxScale == 0) {
      EXPECT_EQ(h[0].fMaxField, 6.0) << c.what;
      EXPECT_EQ(h[0].fMinField, -14.0) << c.what;
      // Nothing converts on such a map, and nothing divides by zero.
      MAPCONTEXT2 m{};
      ch2_SetMapHeader(&m, &h[0]);
      const ERRORCODE z = ch2_CalcMapZoom(&m, 3, 0, 0);
      const POINT p = {100, 100};
      POINT q;
      ch2_PixelToMeter(&m, &p, &q);
      ch2_MeterToPixel(&m, &p, &q);
      SINT level;
      EXPECT_EQ(ch2_CalcScale(&m, 1.0, &level), ERR_CH2_DIVISION_BY_ZERO) << c.what;
      if (h[0].slResolutionX <= 0 || h[0].slResolutionY <= 0) { EXPECT_EQ(z, ERR_CH2_DIVISION_BY_ZERO) << c.what; }
    } else {
      EXPECT_EQ(h[0].slResolutionX, c.resX << 14) << c.what;
      EXPECT_EQ(h[0].slResolutionY, c.resY << 14) << c.what;
      EXPECT_GT(h[0].fMaxField, 0.0) << c.what;
      // The whole map's field at its own level; at level 0 one 2^iMaxScale-th
      // of it.
      EXPECT_NEAR(h[0].fMinField, h[0].fMaxField / std::exp2(c.maxScale), h[0].fMinField * 1e-6) << c.what;
    }
    U_CHART_CACHE_vCloseAllChartFiles();
  }
  MAPHEADER2 h[4];
  ChangedCard card;
  card.Make([](std::vector<uint8_t>& b) {
    Put32(b, HeaderBody(b, 0) + 24, 1024);
    Put32(b, HeaderBody(b, 0) + 28, 1024);
  });
  SINT count = 0;
  card.LoadMaps(h, &count);
  EXPECT_EQ(h[0].iMaxScale, 15);
  EXPECT_EQ(h[0].slResolutionY, 16777216);
}

TEST(ChartReader, PortServicesDirectory) {
  ChartTestCard card;
  card.Write();
  card.Open();
  BLUEPAGESCONTEXT2 bp;
  ASSERT_EQ(ch2_LoadBluePagesDirectory((SINT)card.nv2, &bp), ERR_SUCCESS);
  EXPECT_EQ(bp.ulBeginAddress, chartgen::HEAD_PORT_SERVICES + 4);
  EXPECT_EQ(bp.ulEndAddress, chartgen::HEAD_PORT_SERVICES + 8);
  UINT32 a = 0;
  ASSERT_EQ(ch2_GetBluePagesAddress(&bp, &a, TRUE), ERR_SUCCESS);
  EXPECT_EQ(a, Get32(chartgen::VectorChartFile(), chartgen::HEAD_PORT_SERVICES + 4));
  EXPECT_EQ(ch2_GetBluePagesAddress(&bp, &a, FALSE), ERR_CH2_BLUE_PAGES_END);
  EXPECT_EQ(a, 0xFFFFFFFFu);
  ASSERT_EQ(ch2_GetBluePagesAddress(&bp, &a, TRUE), ERR_SUCCESS) << "first again";
  // A chart without the record: all -1.
  ChangedCard other;
  other.Make([](std::vector<uint8_t>& b) { b[chartgen::HEAD_PORT_SERVICES] = (uint8_t)(b[chartgen::HEAD_PORT_SERVICES] & ~0x3F) | 9; });
  EXPECT_EQ(ch2_LoadBluePagesDirectory((SINT)other.nv2, &bp), ERR_CH2_NO_BLUE_PAGES);
  EXPECT_EQ(bp.iChartId, -1);
  EXPECT_EQ(bp.ulBeginAddress, 0xFFFFFFFFu);
  EXPECT_EQ(ch2_GetBluePagesAddress(&bp, &a, TRUE), ERR_CH2_NO_BLUE_PAGES);
  EXPECT_EQ(a, 0xFFFFFFFFu);
}

namespace {

// A map context on a header made by hand: stored resolution res (units per
// map), edges in Mercator metres.
struct HandMap {
  MAPCONTEXT2 m{};
  HandMap(S32 left, S32 bottom, S32 right, S32 top, S32 resX, S32 resY) {
    ch2_ClearMapHeader(&m);
    ch2_ClearMapZoom(&m);
    MAPHEADER2& h = m.sMapHeader;
    h.iChartDeviceId = 0;
    h.iMapId = 0;
    h.slLeftInMercatorMeters = left;
    h.slBottomInMercatorMeters = bottom;
    h.slRightInMercatorMeters = right;
    h.slTopInMercatorMeters = top;
    h.slResolutionX = resX << 14;
    h.slResolutionY = resY << 14;
    h.sEnvLim = {6, 14};
    h.iMaxScale = (SINT)floor(log((double)h.slResolutionY * 0x1p-9) * 1.4426950420544162 + 0x1p-52);
    const S32 hgt = (S32)((double)(top - bottom) / ((double)h.slResolutionY / h.slResolutionX));
    ch2_CalcField(bottom, bottom + hgt, h.iMaxScale, h.iMaxScale, &h.fMaxField);
    ch2_CalcField(bottom, bottom + hgt, h.iMaxScale, 0, &h.fMinField);
  }
};

}  // namespace

TEST(ChartView, ZoomLevelsAndTheirLimits) {
  HandMap hm(1200000, 5700000, 1212000, 5709000, 12000, 9000);
  MAPCONTEXT2& m = hm.m;
  const SINT M = m.sMapHeader.iMaxScale;
  ASSERT_EQ(M, 18);
  struct Case {
    SINT level, width, height;
    ERRORCODE result;
    S32 sizeX, sizeY;
  } cases[] = {
      {14, 1024, 768, ERR_SUCCESS, 1024 << 14, 768 << 14},
      {0, 0, 0, ERR_SUCCESS, 512, 512},
      {M - 1, 300, 200, ERR_SUCCESS, 300 << (M - 1), 200 << (M - 1)},
      {M, 1024, 768, ERR_SUCCESS, 512 << M, 512 << M},
      {M + 2, 1024, 768, ERR_CH2_ZOOM_ABOVE_MAX, 512 << M, 512 << M},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ch2_CalcMapZoom(&m, c.level, c.width, c.height), c.result) << c.level;
    EXPECT_EQ(m.sMapZoom.slGCSizeX, c.sizeX) << c.level;
    EXPECT_EQ(m.sMapZoom.slGCSizeY, c.sizeY) << c.level;
    EXPECT_EQ(m.sMapZoom.slMsize, 256 << 14);
    EXPECT_EQ(m.sMapZoom.fMmPixX, (double)(float)(12000.0 / (12000 << 14)));
  }
  EXPECT_EQ(ch2_CalcMapZoom(&m, -1, 0, 0), ERR_CH2_ZOOM_BELOW_0);
  // The level of a range: the map's own field at level 0 is a level-0 range.
  SINT level = -9;
  const double r0 = m.sMapHeader.fMinField * 0.00026993904776301513;
  EXPECT_EQ(ch2_CalcScale(&m, r0 * 16, &level), ERR_SUCCESS);
  EXPECT_EQ(level, 4);
  EXPECT_EQ(ch2_CalcScale(&m, r0 * 1024 * 1024, &level), ERR_CH2_ZOOM_ABOVE_MAX);
  EXPECT_EQ(ch2_CalcScale(&m, r0 / 4, &level), ERR_CH2_ZOOM_BELOW_0);
  EXPECT_EQ(level, -2);
  ASSERT_EQ(ch2_CalcMapZoom(&m, 3, 0, 0), ERR_SUCCESS);
  ch2_SetScreenSize(&m, 100, 1000);
  EXPECT_EQ(m.sMapZoom.slGCSizeX, 512 * 8);
  EXPECT_EQ(m.sMapZoom.slGCSizeY, 1000 * 8);
}

TEST(ChartView, PixelsMetresAndDegrees) {
  // 1000 m wide over 3 stored units: one unit is 333.33 m, so rounding
  // shows its halves.
  HandMap hm(1000000, -3000, 1000999, 3000, 3, 6);
  MAPCONTEXT2& m = hm.m;
  const S32 rx = 3 << 14;
  struct Case {
    POINT in;
    POINT out;
    ERRORCODE result;
  } toMetres[] = {
      {{0, 0}, {1000000, -3000}, ERR_SUCCESS},
      {{rx, 6 << 14}, {1000999, 3000}, ERR_SUCCESS},
      {{rx / 2, 3 << 14}, {1000000 + 500, 0}, ERR_SUCCESS},  // 999 x 0.5 = 499.5: away from zero
      {{-rx / 2, 0}, {1000000 - 500, -3000}, ERR_CH2_OUTSIDE_MAP},
      {{rx + 1, 0}, {1000999, -3000}, ERR_CH2_OUTSIDE_MAP},
  };
  for (const Case& c : toMetres) {
    POINT out = {7, 7};
    EXPECT_EQ(ch2_PixelToMeter(&m, &c.in, &out), c.result) << c.in.x;
    EXPECT_EQ(out.x, c.out.x) << c.in.x;
    EXPECT_EQ(out.y, c.out.y) << c.in.x;
  }
  struct Back {
    POINT in;
    POINT out;
    ERRORCODE result;
  } toPixels[] = {
      {{1000000, -3000}, {0, 0}, ERR_SUCCESS},
      {{999000, 0}, {-rx * 1000 / 999 - 0, 3 << 14}, ERR_CH2_OUTSIDE_MAP},  // left of the map: written anyway
      {{1000000, 15433199}, {0, 0}, ERR_CH2_NORTHING_RANGE},
      {{20038301, 0}, {0, 0}, ERR_CH2_EASTING_RANGE},
  };
  for (const Back& c : toPixels) {
    POINT out = {7, 7};
    EXPECT_EQ(ch2_MeterToPixel(&m, &c.in, &out), c.result) << c.in.x;
    if (c.result == ERR_CH2_OUTSIDE_MAP) {
      EXPECT_LT(out.x, 0);
      EXPECT_EQ(out.x, (S32)std::lround(-1000.0 * rx / 999));
    } else {
      EXPECT_EQ(out.x, c.out.x) << c.in.x;
    }
    EXPECT_EQ(out.y, c.out.y) << c.in.x;
  }
  // View pixels: a point left of the view's origin is a negative view pixel.
  ASSERT_EQ(ch2_CalcMapZoom(&m, 4, 0, 0), ERR_SUCCESS);
  m.sMapView.sPointScreenOrg = {1000, 1000};
  const POINT abs = {1000 - 40, 1000 + 33};
  POINT rel, back;
  ch2_RelativePixels(&m, &abs, &rel);
  EXPECT_EQ(rel.x, -3) << "-40 >> 4, arithmetic";
  EXPECT_EQ(rel.y, 2);
  ch2_AbsolutePixels(&m, &rel, &back);
  EXPECT_EQ(back.x, 1000 - 48);
  EXPECT_EQ(back.y, 1000 + 32);
  // Degrees through metres, both ways.
  const POINT mid = {rx / 2, 3 << 14};
  POSITION pos;
  ASSERT_EQ(ch2_PixelToDegr(&m, &mid, &pos), ERR_SUCCESS);
  EXPECT_NEAR(pos.lon, 1000500 * 8.982799339438115e-6, 1e-9);
  EXPECT_EQ(pos.lat, 0.0);
  POINT px;
  EXPECT_EQ(ch2_DegrToPixel(&m, &pos, &px), ERR_SUCCESS);
  EXPECT_NEAR(px.x, mid.x, 60) << "a metre is 49 pixels";
  EXPECT_EQ(px.y, mid.y);
  const POSITION far = {85, 0};
  EXPECT_EQ(ch2_DegrToPixel(&m, &far, &px), 0x2001u) << "the maths' error first";
  DMS_POSITION dms;
  ASSERT_EQ(ch2_PixelToGeographic(&m, &dms, &mid), ERR_SUCCESS);
  EXPECT_EQ(dms.lonDegrees, 8);
  EXPECT_EQ(ch2_GeographicToPixel(&m, &dms, &px), ERR_SUCCESS);
  EXPECT_NEAR(px.x, mid.x, rx / 999 * 2);
  // A distance: 1000 m east on the equator is 0.54 nautical miles.
  double d = 0;
  const POINT a = {1000000, 0}, b = {1001000, 0};
  EXPECT_EQ(ch2_LinearDistance(&m, &a, &b, TRUE, &d), ERR_SUCCESS);
  EXPECT_NEAR(d, 1000 * 8.982799339438115e-6 * 60, 1e-9);
}

TEST(ChartView, ViewGridAndRange) {
  struct Case {
    const char* what;
    S32 left, bottom, right, top;
    double gridLat, gridLon;  // minutes, before rounding to the step
  } cases[] = {
      {"across the equator", 1000000, -500000, 1200000, 500000, 0.0, 1100000 * 8.982799339438115e-6 * 60},
      {"across the 180th meridian", 19900000, 5700000, -19900000, 5800000, -1, 20038299 * 8.982799339438115e-6 * 60},
  };
  for (const Case& c : cases) {
    HandMap hm(c.left, c.bottom, c.right, c.top, 4096, 4096);
    MAPCONTEXT2& m = hm.m;
    const SINT M = m.sMapHeader.iMaxScale;
    ASSERT_EQ(ch2_CalcMapZoom(&m, M - 2, 0, 0), ERR_SUCCESS);
    const POINT centre = {m.sMapHeader.slResolutionX / 2, m.sMapHeader.slResolutionY / 2};
    BOOLEAN centred = FALSE;
    ASSERT_EQ(ch2_CalcMapView(&m, &centre, 3, &centred), ERR_SUCCESS) << c.what;
    EXPECT_TRUE(centred);
    const MAPVIEW2& v = m.sMapView;
    EXPECT_EQ(v.sPointMiddle.x, centre.x);
    EXPECT_EQ(v.sPointLeftBottom.x, v.sPointScreenOrg.x + 3 * (1 << (M - 2)));
    EXPECT_EQ(v.fRange, (double)(float)(std::exp2(M - 2) * m.sMapHeader.fMinField * 0.00026993904776301513));
    const double step = ch2_RoundGridStep(v.fRange);
    EXPECT_EQ(v.fGridStep, step);
    if (c.gridLat == 0.0) { EXPECT_EQ(v.sGridMiddle.lat, 0.0) << c.what; }
    EXPECT_EQ(v.sGridMiddle.lon, floor(c.gridLon / step) * step) << c.what;
    EXPECT_GT(v.fGridKlat, 0.0);
    // The chart view in chart-file units.
    ASSERT_EQ(ch2_CalcChartView(&m), ERR_SUCCESS);
    EXPECT_EQ(m.sChartView.iScaling, M - 2 - 14);
    EXPECT_EQ(m.sChartView.ulViewSizeX, (U32)(512 << (M - 2)) >> 14);
    EXPECT_EQ(m.sChartView.iZoomLevel, (SINT)std::lround(std::log2(v.fRange)) + 3);
  }
  // A centre beyond the map is a status; the whole map at its own level
  // stands at the origin, not centred.
  HandMap hm(1000000, 5000000, 1100000, 5100000, 4096, 4096);
  MAPCONTEXT2& m = hm.m;
  ASSERT_EQ(ch2_CalcMapZoom(&m, m.sMapHeader.iMaxScale, 0, 0), ERR_SUCCESS);
  const POINT beyond = {m.sMapHeader.slResolutionX + 1, 0};
  BOOLEAN centred = TRUE;
  EXPECT_EQ(ch2_CalcMapView(&m, &beyond, 0, &centred), ERR_CH2_OUTSIDE_MAP);
  EXPECT_FALSE(centred);
  EXPECT_EQ(m.sMapView.sPointScreenOrg.x, 0);
}

TEST(ChartView, RangeSnapsAndRounding) {
  MAPCONTEXT2 m{};
  struct Snap {
    double range, snapped;
  } snaps[] = {{0.09, 0.0625}, {3.4, 3},  {0.03, 0.03125}, {0.2, 0.25},  {0.17, 0.125},
               {0.45, 0.5},    {1.05, 1}, {1.3, 1},        {1.6, 2},     {12.49, 12}};
  for (const Snap& s : snaps) {
    m.sMapView.fRange = s.range;
    double out = -1;
    EXPECT_EQ(ctk2r_GetViewRange(&m, &out), ERR_SUCCESS);
    EXPECT_EQ(out, s.snapped) << s.range;
  }
  ch2_ClearMapHeader(&m);
  double out = -1;
  EXPECT_EQ(ctk2r_GetViewRange(&m, &out), ERR_CH2_NO_MAP);
  struct Grid {
    double range, step;
  } grids[] = {{std::exp2(20), 2400}, {0, 0.1},   {1e-300, 0.1}, {0.125, 0.1}, {1, 0.5},
               {3, 1},                {-3, 1},    {100, 20},     {40000, 2400}};
  for (const Grid& g : grids) EXPECT_EQ(ch2_RoundGridStep(g.range), (double)(float)g.step) << g.range;
  EXPECT_EQ(ch2_RoundRange(3, &out), ERR_SUCCESS);
  EXPECT_NEAR(out, 4, 1e-6);
  EXPECT_EQ(ch2_RoundToMileFrac(1.26, 0.25, &out), ERR_SUCCESS);
  EXPECT_EQ(out, 1.25);
  EXPECT_EQ(ch2_RoundToMileFrac(1.26, 0, &out), ERR_CH2_ROUNDING_STEP);
  EXPECT_EQ(out, 0.0);
  EXPECT_EQ(ch2_CalcRatio(7.0, -2, &out), ERR_SUCCESS);
  EXPECT_EQ(out, 3.5);
  EXPECT_EQ(ch2_CalcRatio(7.0, 0, &out), ERR_CH2_DIVISION_BY_ZERO);
  EXPECT_EQ(out, 0.0);
  // The range that shows two points; the same point twice keeps the
  // minimum; a screen of no pixels still ends.
  const POINT a = {1000000, 0}, b = {1000000 + 7408, 0};
  // 3.99 nautical miles apart on the equator: half is 2 at most, a range
  // of 2 on a screen of 512 pixels, doubled on half that screen.
  EXPECT_EQ(ch2_AutoRange(&a, &b, 0.5, 512, &out), ERR_SUCCESS);
  EXPECT_EQ(out, 2.0);
  EXPECT_EQ(ch2_AutoRange(&a, &b, 0.5, 256, &out), ERR_SUCCESS);
  EXPECT_EQ(out, 4.0);
  EXPECT_EQ(ch2_AutoRange(&a, &b, 8, 512, &out), ERR_SUCCESS);
  EXPECT_EQ(out, 8.0) << "the minimum";
  EXPECT_EQ(ch2_AutoRange(&a, &a, 0.5, 512, &out), ERR_CH2_RANGE_UNCHANGED);
  EXPECT_EQ(out, 0.5);
  EXPECT_EQ(ch2_AutoRange(&a, &b, 0.5, 0, &out), ERR_SUCCESS);
  EXPECT_EQ(ch2_AutoRange(&a, &b, 0.5, -5, &out), ERR_SUCCESS);
}

TEST(ChartView, InsideTheViewAndWhereALineCrossesIt) {
  MAPCONTEXT2 m{};
  m.sMapView.sPointLeftBottom = {0, 0};
  m.sMapView.sPointRightTop = {100, 100};
  BOOLEAN b;
  const POINT in = {5, 95}, out = {-1, 50}, out2 = {-10, 70}, right = {120, 50};
  ch2_IsPointInsideView(&m, &in, 0, &b);
  EXPECT_TRUE(b);
  ch2_IsPointInsideView(&m, &in, 6, &b);
  EXPECT_FALSE(b);
  ch2_IsSegmentOutsideView(&m, &out, &out2, 0, &b);
  EXPECT_TRUE(b);
  ch2_IsSegmentOutsideView(&m, &out, &right, 0, &b);
  EXPECT_FALSE(b) << "crosses the whole view";
  struct Case {
    double slope, intercept;
    POINT first, second;
  } cases[] = {
      {0.5, 10, {0, 10}, {100, 60}},           // left and right edges
      {2, -50, {25, 0}, {75, 100}},            // bottom, then the top as the second
      {0, 50, {0, 50}, {100, 50}},             // flat
      {10000, -500000, {50, 0}, {50, 100}},    // steep: the edges are not tried
      {-1, 150, {50, 100}, {100, 50}},         // top-left corner region: left misses, right hits
  };
  for (const Case& c : cases) {
    POINT p = {-7, -7}, q = {-7, -7};
    EXPECT_EQ(ch2_ViewIntersection(&m, c.slope, c.intercept, &p, &q), ERR_SUCCESS);
    if (c.slope == -1) {
      // Left: y 150 misses; right: (100, 50) first; bottom: x 150 misses;
      // the top gives the second.
      EXPECT_EQ(p.x, 100);
      EXPECT_EQ(p.y, 50);
      EXPECT_EQ(q.x, 50);
      EXPECT_EQ(q.y, 100);
      continue;
    }
    EXPECT_EQ(p.x, c.first.x) << c.slope;
    EXPECT_EQ(p.y, c.first.y) << c.slope;
    EXPECT_EQ(q.x, c.second.x) << c.slope;
    EXPECT_EQ(q.y, c.second.y) << c.slope;
  }
}

TEST(ChartView, FieldLatitudeMatchesProj) {
  // cct of PROJ (proj-bin): Mercator on the sphere of the chart's metres
  // over geocentric latitudes of the International ellipsoid.
  std::string out;
  if (pelvar_test_run("command -v cct", &out) != 0) GTEST_SKIP() << "cct (proj-bin) is not installed";
  const std::string dir = pelvar_test_base();
  std::mt19937 rng(78);
  std::uniform_int_distribution<S32> north(-15433198, 15433198);
  std::vector<S32> ns = {1000000, 0, -15433198, 15433198};
  for (int i = 0; i < 300; i++) ns.push_back(north(rng));
  {
    std::ofstream in(dir + "/northings.txt");
    for (S32 n : ns) in << "0 " << n << " 0 0\n";
  }
  ASSERT_EQ(pelvar_test_run("cct -d 12 -I +proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step "
                            "+proj=geoc +a=6378388 +es=0.0067188444694032 +step +proj=merc +R=6378388 '" +
                                dir + "/northings.txt'",
                            &out),
            0)
      << out;
  std::istringstream lines(out);
  for (S32 n : ns) {
    double lon, lat, z, t;
    ASSERT_TRUE(lines >> lon >> lat >> z >> t) << n;
    EXPECT_NEAR(ch2_dFieldLatitude(n), lat, 1e-7) << n;
  }
  EXPECT_NEAR(ch2_dFieldLatitude(1000000), 9.005750976, 1e-9);
  // The field between two northings: their latitudes' difference at
  // 111,136.2 m a degree, scaled by 2^(d - e), single precision.
  double f = 0;
  EXPECT_EQ(ch2_CalcField(0, 1000000, 3, 1, &f), ERR_SUCCESS);
  EXPECT_EQ(f, (double)(float)(ch2_dFieldLatitude(1000000) * 111136.2 / 4));
  EXPECT_EQ(ch2_CalcField(0, 15433199, 0, 0, &f), ERR_CH2_NORTHING_RANGE);
  EXPECT_EQ(f, 0.0);
}

TEST(ChartReader, ALoopingChainEndsWithOneLogLinePerChart) {
  // The directory's type changed and the end link pointed back at the start:
  // the chain loops through the deleted link for ever.
  ChangedCard card;
  card.Make([](std::vector<uint8_t>& b) {
    b[HEAD_DIRECTORY] = (uint8_t)((b[HEAD_DIRECTORY] & ~0x3F) | 9);
    Put32(b, chartgen::HEAD_END + 4, 0);
    b.push_back(0);  // a size of its own: not the file another test logged
  });
  const SINT id = (SINT)card.nv2;
  const CHARTCONFIG2 cfg = {id, TRUE, 2};
  testing::internal::CaptureStdout();
  RECORDCONTEXT2 r;
  SetRecordContext(&r, id, 0);
  s_reads = {};
  EXPECT_EQ(FindRecord(&r, 4), 0);
  const int reads = s_reads.bytes + s_reads.words + s_reads.longs;
  SINT count = -1;
  EXPECT_EQ(ch2_GetMapDirectoryCount(&cfg, &count), ERR_CH2_NO_MAP_DIRECTORY);
  EXPECT_EQ(count, -1);
  BLUEPAGESCONTEXT2 bp;
  EXPECT_EQ(ch2_LoadBluePagesDirectory(id, &bp), ERR_SUCCESS) << "found before the loop closes";
  const std::string log = testing::internal::GetCapturedStdout();
  // Bounded by the records the file could hold, three reads at most each.
  EXPECT_LE(reads, 3 * (int)ch2_u32MaxRecords(id) + 3);
  size_t lines = 0;
  for (size_t at = log.find("loops"); at != std::string::npos; at = log.find("loops", at + 1)) lines++;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("the record chain of chart " + std::to_string(id) + " (TESTISLE.NV2) loops"), std::string::npos)
      << log;
}

TEST(ChartView, AMapAcrossThe180thMeridian) {
  // 76,600 m wide from 20,000,000 east to -20,000,000 (west of the line).
  HandMap hm(20000000, 0, -20000000, 10000, 4096, 4096);
  MAPCONTEXT2& m = hm.m;
  const S32 res = 4096 << 14;
  ASSERT_EQ(ch2_CalcMapZoom(&m, 10, 0, 0), ERR_SUCCESS);
  EXPECT_EQ(m.sMapZoom.fMmPixX, (double)(float)(76600.0 / res));
  struct Case {
    POINT pixel;
    S32 easting;
  } cases[] = {{{0, 0}, 20000000}, {{res / 2, 0}, 20038300}, {{res / 2 + 1024, 0}, -20038299}, {{res, 0}, -20000000}};
  for (const Case& c : cases) {
    POINT mm, back;
    EXPECT_EQ(ch2_PixelToMeter(&m, &c.pixel, &mm), ERR_SUCCESS) << c.pixel.x;
    EXPECT_NEAR(mm.x, c.easting, 1) << c.pixel.x;
    EXPECT_EQ(ch2_MeterToPixel(&m, &mm, &back), ERR_SUCCESS) << c.pixel.x;
    EXPECT_NEAR(back.x, c.pixel.x, res / 76600 + 1) << c.pixel.x;
  }
}
