// Layers, features, relation data and vector decoding on chart files made
// byte by byte here: every packed record kind, spatial blocks of both box
// kinds, depth codes, the view and zoom filters and the vector buffers at
// every scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "chart_read_spy.h"
#include "chart_test_card.h"
#include "chartkit/ch2_layer.h"
#include "chartkit/ch2_vector.h"

namespace {

struct Bytes {
  std::vector<uint8_t> b;
  U32 at() const { return (U32)b.size(); }
  void u8(U32 v) { b.push_back((uint8_t)v); }
  void u16(U32 v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(U32 v) {
    u16(v);
    u16(v >> 16);
  }
  void add(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); }
  void put32(U32 at, U32 v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  }
};

// A record with a 2-byte length field; returns its address.
U32 Rec(Bytes& f, int type, const Bytes& body, int flags = 0, bool valid = true) {
  const U32 at = f.at();
  f.u16((U32)type | (1u << 6) | ((U32)flags << 8) | (valid ? 0x8000u : 0u));
  f.u16((U32)body.b.size());
  f.add(body);
  return at;
}
U32 EndLink(Bytes& f) {
  Bytes body;
  body.u32(0xFFFFFFFFu);
  return Rec(f, 0, body);
}
// A spatial block of chart-file units; returns where its skip address lies.
U32 Block16(Bytes& f, U32 l, U32 b, U32 r, U32 t) {
  Bytes body;
  for (U32 v : {l, b, r, t}) body.u16(v);
  body.u32(0);
  return Rec(f, 19, body) + 4 + 8;
}
U32 BlockMetres(Bytes& f, S32 l, S32 b, S32 r, S32 t) {
  Bytes body;
  for (S32 v : {l, b, r, t}) body.u32((U32)v);
  body.u32(0);
  return Rec(f, 19, body, 1) + 4 + 16;
}
// An attribute block of n bytes (2-byte length).
void Attrs(Bytes& body, int n = 0) {
  body.u16((U32)n);
  for (int i = 0; i < n; i++) body.u8(0xA0u + (U32)i);
}
U32 Point40(Bytes& f, S32 x, S32 y, bool valid = true, U8 zoom = 0x0F, U8 s57 = 75) {
  Bytes body;
  body.u8(s57);
  body.u8(zoom);
  Attrs(body);
  body.u32((U32)x);
  body.u32((U32)y);
  return Rec(f, 40, body, 0, valid);
}
U32 Layer18(Bytes& f, U8 code, U32 first, S32 lower = 0, S32 upper = 0, int unitBits = 0) {
  Bytes body;
  body.u8(code);
  body.u16(7);
  body.u32(first);
  body.u32(0);
  body.u32((U32)lower);
  body.u32((U32)upper);
  body.u8(75);
  body.u32(0x80000000u);
  body.u32(1);
  return Rec(f, 18, body, unitBits);
}

constexpr S32 LEFT = chartgen::LEFT, BOTTOM = chartgen::BOTTOM;

// A chart file of these bytes on the test card, and a map context on a
// hand-made header of the card's map-0 extent (one unit a metre), at
// level 14 on a 1024 x 768 picture around the middle: scaling 0.
struct HandChart : ChartTestCard {
  std::unique_ptr<MAPCONTEXT2> m = std::make_unique<MAPCONTEXT2>();
  std::unique_ptr<LAYERCONTEXT2> l = std::make_unique<LAYERCONTEXT2>();
  SINT id = -1;
  void Make(const Bytes& f, U32 firstLayer = 0) {
    Write();
    std::ofstream(charts + "HAND.NV2", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(f.b.data()), (std::streamsize)f.b.size());
    id = (SINT)U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/HAND.NV2", CHART_FILETYPE_NV2);
    ASSERT_GE(id, 0);
    memset(m.get(), 0, sizeof *m);
    ch2_ClearMapHeader(m.get());
    ch2_ClearMapZoom(m.get());
    MAPHEADER2& h = m->sMapHeader;
    h.iChartDeviceId = id;
    h.slLeftInMercatorMeters = LEFT;
    h.slBottomInMercatorMeters = BOTTOM;
    h.slRightInMercatorMeters = LEFT + chartgen::WIDTH;
    h.slTopInMercatorMeters = BOTTOM + chartgen::HEIGHT;
    h.slResolutionX = chartgen::WIDTH << 14;
    h.slResolutionY = chartgen::HEIGHT << 14;
    h.sEnvLim = {6, 14};
    h.iMaxScale = (SINT)floor(log((double)h.slResolutionY * 0x1p-9) * 1.4426950420544162 + 0x1p-52);
    h.ulAddrOfTheFirstMapLayerRec = firstLayer;
    ASSERT_EQ(ch2_CalcMapZoom(m.get(), 14, 1024, 768), ERR_SUCCESS);
    const POINT middle = {h.slResolutionX / 2, h.slResolutionY / 2};
    BOOLEAN centred;
    ASSERT_TRUE(ch2_bOk(ch2_CalcMapView(m.get(), &middle, 0, &centred)));
    ch2_CalcChartView(m.get());
    ASSERT_EQ(m->sChartView.iScaling, 0);
    m->sVideoSize = {1024, 768};
  }
  const POINT& lb() const { return m->sMapView.sLeftBottomInMM; }
  const POINT& rt() const { return m->sMapView.sRightTopInMM; }
  // The features a layer whose first feature record is at `first` hands
  // out with the flags.
  std::vector<FEATUREINFO2> Walk(U32 first, SINT flags, std::vector<U16>* pTypes = nullptr) {
    memset(l.get(), 0, sizeof *l);
    l->sLayerInformation.ulAddressOfFirstFeatureRecord = first;
    l->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
    std::vector<FEATUREINFO2> out;
    FEATURECONTEXT2 fc{};
    for (int guard = 0; guard < 1000; guard++) {
      const ERRORCODE e = ch2_GetFeature(m.get(), l.get(), &fc, flags);
      if (e != ERR_SUCCESS) {
        EXPECT_EQ(e, ERR_CH2_NO_MORE_FEATURES);
        EXPECT_EQ(l->usCurrentState, LAYERSTATE_ENDOF_LAYER2);
        break;
      }
      out.push_back(fc.sFeatureRecordInfo);
      if (pTypes) pTypes->push_back(fc.usRecordTypeOfFeature);
    }
    return out;
  }
};

// Relative view pixel of a metre point, as the point filter gives it.
POINT ViewPixel(const MAPCONTEXT2* m, S32 x, S32 y) {
  POINT mm = {x, y}, abs = {0, 0}, rel = {0, 0};
  ch2_MeterToPixel(m, &mm, &abs);
  ch2_RelativePixels(m, &abs, &rel);
  return rel;
}

}  // namespace

TEST(ChartFeatures, BlocksAreSkippedWithOneJumpAndEnteredWhenTheyMeetTheView) {
  // Only the view's metres are known once the map is set up: make the
  // file twice, the second time with the real view.
  HandChart probe;
  probe.Make(Bytes{});
  const S32 cx = (probe.lb().x + probe.rt().x) / 2, cy = (probe.lb().y + probe.rt().y) / 2;
  const U32 ux = (U32)(cx - LEFT), uy = (U32)(cy - BOTTOM);
  for (const bool metres : {false, true}) {
    Bytes f;
    f.u32(0);
    const U32 first = f.at();
    // A block far left of the view holding fifty points and a link that
    // would end the layer: none of it may be read.
    const U32 skip1 = metres ? BlockMetres(f, LEFT, BOTTOM, LEFT + 100, BOTTOM + 100) : Block16(f, 0, 0, 100, 100);
    for (int i = 0; i < 50; i++) Point40(f, cx, cy);
    EndLink(f);
    f.put32(skip1, f.at());
    // A block across the view's middle: entered.
    const U32 skip2 = metres ? BlockMetres(f, cx - 5000, cy - 10, cx + 5000, cy + 10)
                             : Block16(f, ux - 5000, uy - 10, ux + 5000, uy + 10);
    Point40(f, cx + 1, cy, true, 0x0F, 1);
    f.put32(skip2, f.at());
    Point40(f, cx + 2, cy, true, 0x0F, 2);
    EndLink(f);
    HandChart c;
    c.Make(f);
    s_reads = {};
    const auto got = c.Walk(first, CH2_FILTER_VIEW);
    ASSERT_EQ(got.size(), 2u) << metres;
    EXPECT_EQ(got[0].ucS57Type, 1);
    EXPECT_EQ(got[1].ucS57Type, 2);
    // Two block heads and bodies, two points and the end: far fewer reads
    // than one of the fifty skipped records takes each.
    EXPECT_LT(s_reads.all(), 50) << metres;
    // Without the view filter the first block is entered and its link ends
    // the layer after the fifty points.
    EXPECT_EQ(c.Walk(first, 0).size(), 50u) << metres;
  }
}

TEST(ChartFeatures, PointsSoundingsDeletedRecordsAndTheFilters) {
  HandChart probe;
  probe.Make(Bytes{});
  const S32 cx = (probe.lb().x + probe.rt().x) / 2, cy = (probe.lb().y + probe.rt().y) / 2;
  const S32 farX = LEFT + 10, farY = BOTTOM + 10;
  Bytes f;
  f.u32(0);
  const U32 first = f.at();
  Point40(f, cx, cy, true, 0x0F, 1);
  Point40(f, cx, cy, false, 0x0F, 99);  // deleted
  Point40(f, farX, farY, true, 0x0F, 2);  // outside the view
  Point40(f, cx, cy, true, 0x35, 3);      // levels 3 to 5 only
  {
    Bytes body;  // a sounding of depth code 0x3FFF
    body.u8(129);
    body.u8(0x0F);
    Attrs(body, 2);
    body.u16(0x3FFF);
    body.u32((U32)cx);
    body.u32((U32)cy);
    Rec(f, 44, body);
  }
  {
    Bytes body;  // soundings sharing type and attributes
    body.u32((U32)cx);
    body.u32((U32)cy);
    body.u16(100);
    body.u16(100);
    body.u8(129);
    body.u8(0x0F);
    Attrs(body, 3);
    for (U32 code : {0x8005u, 0x4003u, 0xC001u}) {
      body.u16(code);
      body.u16(10);
      body.u16(20);
    }
    Rec(f, 45, body);
  }
  {
    Bytes body;  // a relation: any feature type at all
    body.u8(200);
    Attrs(body, 1);
    body.u8(1);
    body.u32(7);
    Rec(f, 54, body);
  }
  EndLink(f);
  HandChart c;
  c.Make(f);

  std::vector<U16> types;
  const auto all = c.Walk(first, 0, &types);
  EXPECT_EQ(types, (std::vector<U16>{40, 40, 40, 44, 45, 45, 45, 54})) << "the deleted record is never handed out";
  for (const FEATUREINFO2& g : all) EXPECT_NE(g.ucS57Type, 99);
  // Flags 0: the point outside the view comes with its view pixels all
  // the same.
  const POINT far = ViewPixel(c.m.get(), farX, farY);
  EXPECT_EQ(all[1].lxViewCoordinates, far.x);
  EXPECT_EQ(all[1].lyViewCoordinates, far.y);
  EXPECT_LT(far.x, 0);
  EXPECT_DOUBLE_EQ(all[3].fValue, -0.1);
  EXPECT_DOUBLE_EQ(all[4].fValue, 50.0);
  EXPECT_DOUBLE_EQ(all[5].fValue, 3.0);
  EXPECT_DOUBLE_EQ(all[6].fValue, 100.0);
  EXPECT_EQ(all[4].lLongitudeCoordinates, cx + 10);
  EXPECT_EQ(all[4].lLatitudeCoordinates, cy + 20);

  struct Case {
    SINT flags;
    SINT zoom;
    std::vector<U8> s57;
  } cases[] = {
      {CH2_FILTER_VIEW, 14, {1, 3, 129, 129, 129, 129, 200}},
      {CH2_FILTER_ZOOM, 14, {1, 2, 129, 129, 129, 129, 200}},
      {CH2_FILTER_VIEW | CH2_FILTER_ZOOM, 4, {1, 3, 129, 129, 129, 129, 200}},
      {CH2_FILTER_VIEW | CH2_FILTER_ZOOM, 14, {1, 129, 129, 129, 129, 200}},
  };
  for (const Case& k : cases) {
    c.m->sChartView.iZoomLevel = k.zoom;
    std::vector<U8> s57;
    for (const FEATUREINFO2& g : c.Walk(first, k.flags)) s57.push_back(g.ucS57Type);
    EXPECT_EQ(s57, k.s57) << k.flags << " at " << k.zoom;
  }
}

TEST(ChartFeatures, PackedPointsStopEastOfTheView) {
  HandChart probe;
  probe.Make(Bytes{});
  const S32 cx = (probe.lb().x + probe.rt().x) / 2, cy = (probe.lb().y + probe.rt().y) / 2;
  const S32 right = probe.rt().x;
  Bytes f;
  f.u32(0);
  const U32 first = f.at();
  for (const int type : {41, 42}) {
    // Base left of the view's middle: the record's box reaches past the
    // view's right edge, so every point is tested.
    Bytes body;
    body.u32((U32)cx);
    body.u32((U32)cy);
    body.u16((U32)(right - cx + 100));
    body.u16(100);
    if (type == 42) body.u8(75);
    body.u8(0x0F);
    const U32 easts[] = {5, (U32)(right - cx + 50), 10};  // the last out of order, inside the view
    for (int i = 0; i < 3; i++) {
      if (type == 41) body.u8(10u + (U32)i);
      Attrs(body, i);
      body.u16(easts[i]);
      body.u16(5);
    }
    Rec(f, type, body);
  }
  Point40(f, cx, cy, true, 0x0F, 20);
  EndLink(f);
  HandChart c;
  c.Make(f);
  std::vector<U16> types;
  auto got = c.Walk(first, CH2_FILTER_VIEW, &types);
  EXPECT_EQ(types, (std::vector<U16>{41, 42, 40}));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].ucS57Type, 10);
  EXPECT_EQ(got[0].lLongitudeCoordinates, cx + 5);
  const POINT p = ViewPixel(c.m.get(), cx + 5, cy + 5);
  EXPECT_EQ(got[0].lxViewCoordinates, p.x);
  EXPECT_EQ(got[0].lyViewCoordinates, p.y);
  // Without the view filter every member comes, one per call.
  types.clear();
  got = c.Walk(first, 0, &types);
  EXPECT_EQ(types, (std::vector<U16>{41, 41, 41, 42, 42, 42, 40}));
  EXPECT_EQ(got[2].ucS57Type, 12);
  EXPECT_EQ(got[3].ucS57Type, 75);
}

TEST(ChartFeatures, PackedLinesAndAreasHandOutMembersByZoom) {
  Bytes f;
  f.u32(0);
  const U32 first = f.at();
  auto vectorBlock = [](Bytes& body, U32 entries, U32 address) {
    body.u16(entries);
    for (U32 i = 0; i < entries; i++) body.u32(address | 0x80000000u);
  };
  struct Member {
    U8 zoom;
    U32 entries;
  };
  const Member members[] = {{0x03, 1}, {0x8F, 2}, {0x0F, 3}};
  std::vector<U32> patches;
  for (const int type : {25, 26, 33, 34}) {
    Bytes body;
    for (U32 v : {100u, 100u, 200u, 200u}) body.u16(v);
    body.u8((U32)type);
    const bool own = type == 25 || type == 33, area = type == 25 || type == 26;
    if (!own) body.u8(0x0F);
    for (const Member& k : members) {
      if (own) body.u8(k.zoom);
      Attrs(body, 1);
      vectorBlock(body, k.entries, 0);
      if (area) vectorBlock(body, 1, 0);
    }
    Rec(f, type, body);
  }
  EndLink(f);
  HandChart c;
  c.Make(f);
  struct Case {
    SINT flags, zoom;
    std::vector<U16> types;
  } cases[] = {
      {0, 14, {25, 25, 25, 26, 26, 26, 33, 33, 33, 34, 34, 34}},
      {CH2_FILTER_ZOOM, 14, {25, 25, 26, 26, 26, 33, 33, 34, 34, 34}},
      {CH2_FILTER_ZOOM, 2, {25, 25, 26, 26, 26, 33, 33, 34, 34, 34}},
      {CH2_FILTER_ZOOM, 5, {25, 26, 26, 26, 33, 34, 34, 34}},
  };
  for (const Case& k : cases) {
    c.m->sChartView.iZoomLevel = k.zoom;
    std::vector<U16> types;
    c.Walk(first, k.flags, &types);
    EXPECT_EQ(types, k.types) << k.flags << " at " << k.zoom;
  }
  // Each member's vector block is its own: the counts come back 1, 2, 3.
  c.m->sChartView.iZoomLevel = 14;
  memset(c.l.get(), 0, sizeof *c.l);
  c.l->sLayerInformation.ulAddressOfFirstFeatureRecord = first;
  c.l->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
  FEATURECONTEXT2 fc{};
  for (U32 n = 1; n <= 3; n++) {
    ASSERT_EQ(ch2_GetFeature(c.m.get(), c.l.get(), &fc, 0), ERR_SUCCESS);
    RECORDCONTEXT2 r;
    SetRecordContext(&r, c.id, fc.ulVectorOrRelationDataAddress);
    EXPECT_EQ((U32)ch2_ReadWord(&r.sChartContext), n);
    EXPECT_EQ((bool)fc.bIsFeatureRecord, n == 3);
  }
}

TEST(ChartFeatures, RelationDataComesATableAtATime) {
  Bytes f;
  f.u32(0);
  const U32 first = f.at();
  Point40(f, LEFT, BOTTOM);
  Bytes body;
  body.u8(200);
  Attrs(body, 2);
  for (U32 i = 0; i < 130; i++) {
    body.u8(i & 0xFF);
    body.u32(1000 + i);
  }
  Rec(f, 54, body);
  EndLink(f);
  HandChart c;
  c.Make(f);
  memset(c.l.get(), 0, sizeof *c.l);
  FEATURECONTEXT2 fc{};
  EXPECT_EQ(ch2_GetFeature(c.m.get(), c.l.get(), &fc, 0), ERR_CH2_LAYER_NOT_SET);
  c.l->sLayerInformation.ulAddressOfFirstFeatureRecord = first;
  c.l->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
  auto table = std::make_unique<RELATIONDATA2>();
  ASSERT_EQ(ch2_GetFeature(c.m.get(), c.l.get(), &fc, 0), ERR_SUCCESS);
  EXPECT_EQ(ch2_GetRelationData(c.id, &fc, table.get(), TRUE), ERR_CH2_NOT_RELATION);
  ASSERT_EQ(ch2_GetFeature(c.m.get(), c.l.get(), &fc, 0), ERR_SUCCESS);
  ASSERT_EQ(fc.usRecordTypeOfFeature, 54);
  EXPECT_EQ(fc.usLengthOfRelationData, 130 * 5);
  ASSERT_EQ(ch2_GetRelationData(c.id, &fc, table.get(), TRUE), ERR_CH2_BUFFER_FULL);
  EXPECT_EQ(table->usCount, 128);
  EXPECT_EQ(table->sEntries[127].ucKind, 127);
  EXPECT_EQ(table->sEntries[127].slValue, 1127);
  ASSERT_EQ(ch2_GetRelationData(c.id, &fc, table.get(), FALSE), ERR_SUCCESS);
  ASSERT_EQ(table->usCount, 2);
  EXPECT_EQ(table->sEntries[1].slValue, 1129);
  EXPECT_EQ(ch2_GetFeature(c.m.get(), c.l.get(), &fc, 0), ERR_CH2_NO_MORE_FEATURES);
}

TEST(ChartLayers, TheWalkStopsAtALinkAndTheCountKeepsFourDistinctShallowLimits) {
  Bytes f;
  f.u32(0);
  const U32 chain = f.at();
  // Depth areas in metres, feet (bits 8-10 = 1) and fathoms (2); limits in
  // tenths of the unit.
  struct L {
    S32 lower;
    int unit;
  } layers[] = {{50, 0}, {100, 1}, {100, 1}, {10, 2}, {0x7FFFFFFF, 0}, {70, 0}, {0, 0}};
  for (const L& k : layers) Layer18(f, 38, 0, k.lower, k.lower == 0 ? 0 : 500, k.unit);
  Layer18(f, 140, 0, 0, 0, 2);  // soundings in fathoms
  EndLink(f);
  Layer18(f, 62, 0);  // after the link: never reached
  HandChart c;
  c.Make(f, chain);
  EXPECT_EQ(ch2_CountLayers(c.m.get()), ERR_SUCCESS);
  EXPECT_EQ(c.m->usNumberOfLayers, 8);
  // Newest first: 70, 0 (the stored value above 0x7FFFFFFD), 18 (10
  // fathom-tenths), 30 (100 feet-tenths, once); 50 fell out.
  EXPECT_EQ(std::vector<S32>(c.m->slDepthValuesList, c.m->slDepthValuesList + 4), (std::vector<S32>{70, 0, 18, 30}));
  std::vector<int> codes, units, depthRun;
  for (ERRORCODE e = ch2_GetLayer(c.m.get(), c.l.get(), TRUE); e == ERR_SUCCESS;
       e = ch2_GetLayer(c.m.get(), c.l.get(), FALSE)) {
    codes.push_back(c.l->sLayerInformation.ucLayerCode);
    units.push_back(c.l->ucUnitOfMeasure);
    depthRun.push_back(c.l->iCurrentDepthLayerNumber);
    EXPECT_EQ(c.l->usCurrentState, LAYERSTATE_LAYERSPECIFIED2);
  }
  EXPECT_EQ(codes, (std::vector<int>{38, 38, 38, 38, 38, 38, 38, 140}));
  EXPECT_EQ(units, (std::vector<int>{2, 3, 3, 4, 2, 2, 2, 4}));
  EXPECT_EQ(depthRun, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(c.m->usCurrentLayerNumber, 9);
  EXPECT_EQ(c.l->sLayerInformation.sAttributesPresentMask[75].ulAttributeBitMask1, 0x80000000u);
  EXPECT_DOUBLE_EQ(c.l->sLayerInformation.dLimitUpper, 0.0);
}

// ---------------------------------------------------------------- vectors

namespace {

// A vector chart file holding one feature's vector block (2-byte count)
// and its strings; the map context decodes it at a scaling with the view
// origin given.
struct VectorChart : HandChart {
  FEATURECONTEXT2 fc{};
  void MakeStrings(const std::vector<std::vector<uint8_t>>& strings, const std::vector<U32>& flags) {
    Bytes f;
    f.u32(0);
    std::vector<U32> at;
    for (const auto& s : strings) {
      at.push_back(f.at());
      f.b.insert(f.b.end(), s.begin(), s.end());
    }
    const U32 block = f.at();
    f.u16((U32)strings.size());
    for (size_t i = 0; i < strings.size(); i++) f.u32(at[i] | flags[i]);
    f.u32(0);
    Make(f);
    fc.ulVectorOrRelationDataAddress = block;
    fc.ulEndOfFeatureRecord = block + 2 + 4 * (U32)strings.size();
    fc.ucLengthSize = 2;
  }
  void At(SINT scaling, U32 ox = 0, U32 oy = 0) {
    m->sChartView.iScaling = scaling;
    m->sChartView.ulViewOrigX = ox;
    m->sChartView.ulViewOrigY = oy;
    memset(l.get(), 0, sizeof *l);
    l->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  }
  ERRORCODE Get(VECTORCONTEXT2* v, MAPDATA2* out) { return ch2_GetVector(m.get(), l.get(), &fc, v, out); }
};

std::vector<uint8_t> String(U32 x0, U32 y0, const std::vector<uint8_t>& codes) {
  std::vector<uint8_t> s = {(uint8_t)x0, (uint8_t)(x0 >> 8), (uint8_t)y0, (uint8_t)(y0 >> 8)};
  s.insert(s.end(), codes.begin(), codes.end());
  s.push_back(0);
  return s;
}

}  // namespace

TEST(ChartVectors, TheStepTablesFollowTheRule) {
  for (SINT s = 0; s < CH2_STEP_SCALES; s++) {
    const SINT m = 1 << s;
    for (SINT b = 0; b < 256; b++) {
      const SINT dx = ch2_nShortStep((U32)b >> 4), dy = ch2_nShortStep((U32)b & 15), d = (S8)b;
      ASSERT_EQ(glShortTab[s][b][0] * m + glShortTab[s][b][2], dx) << s << " " << b;
      ASSERT_EQ(glShortTab[s][b][1] * m + glShortTab[s][b][3], dy) << s << " " << b;
      ASSERT_LT(std::abs(glShortTab[s][b][2]), m);
      ASSERT_GE(glShortTab[s][b][2] * dx, 0) << "the remainder keeps the step's sign";
      ASSERT_EQ(glMediumTab[s][b][0] * m + glMediumTab[s][b][1], d);
      ASSERT_LT(std::abs(glMediumTab[s][b][1]), m);
      ASSERT_GE(glMediumTab[s][b][1] * d, 0);
    }
  }
  // Short +7 at scale 3: no whole pixel, remainder 7; medium -127: -15, -7.
  EXPECT_EQ(glShortTab[3][0x70][0], 0);
  EXPECT_EQ(glShortTab[3][0x70][2], 7);
  EXPECT_EQ(glMediumTab[3][0x81][0], -15);
  EXPECT_EQ(glMediumTab[3][0x81][1], -7);
}

TEST(ChartVectors, BuffersJointsContoursAndEmptyBlocks) {
  // 70 steps that each change pixel at scale 0, then a string of steps
  // inside one pixel at scale 3, then a string starting a new contour.
  std::vector<uint8_t> steps(70, 0x11);
  VectorChart c;
  c.MakeStrings({String(100, 200, steps), String(800, 800, {0x11, 0x1F, 0x21}), String(5, 5, {0x11})},
                {0x80000000u, 0, 0x80000000u});
  c.At(0, 50, 50);
  VECTORCONTEXT2 v{};
  MAPDATA2 buf;
  ASSERT_EQ(c.Get(&v, &buf), ERR_CH2_BUFFER_FULL);
  ASSERT_EQ(buf.iCount, 128);
  EXPECT_EQ(buf.iBuf[0], 50);
  EXPECT_EQ(buf.iBuf[1], 150);
  for (int i = 1; i < 64; i++) {
    ASSERT_EQ(buf.iBuf[2 * i], 50 + i) << "scale 0 emits every step";
    ASSERT_EQ(buf.iBuf[2 * i + 1], 150 + i);
  }
  EXPECT_EQ(v.iRemdX, 0);
  EXPECT_EQ(c.l->usCurrentState, LAYERSTATE_BUFFER_FULL2);
  // The second buffer repeats the joint and holds the last 7 steps; the
  // next string continues the contour.
  ASSERT_EQ(c.Get(&v, &buf), ERR_CH2_CONTOUR_CONTINUES);
  ASSERT_EQ(buf.iCount, 16);
  EXPECT_EQ(buf.iBuf[0], 50 + 63);
  EXPECT_EQ(buf.iBuf[14], 50 + 70);
  EXPECT_EQ(c.l->usCurrentState, LAYERSTATE_BUFFER_RETURNED2);
  // The second string at scale 0: its three steps; the third entry begins
  // a new contour, so this call ends the contour while entries remain.
  ASSERT_EQ(c.Get(&v, &buf), ERR_SUCCESS);
  EXPECT_EQ(buf.iCount, 8);
  EXPECT_EQ(c.l->usCurrentState, LAYERSTATE_BUFFER_RETURNED2);
  ASSERT_EQ(c.Get(&v, &buf), ERR_SUCCESS);
  EXPECT_EQ(buf.iCount, 4);
  EXPECT_EQ(c.l->usCurrentState, LAYERSTATE_ENDOF_RECORD2);
  // In state 3 the call returns an empty buffer.
  EXPECT_EQ(c.Get(&v, &buf), ERR_SUCCESS);
  EXPECT_EQ(buf.iCount, 0);

  // At scale 3 the second string's steps (+1+1, +1-1, +2+1 from 800, 800)
  // stay inside one pixel: only its start point.
  c.At(3);
  v = {};
  c.Get(&v, &buf);
  while (c.l->usCurrentState == LAYERSTATE_BUFFER_FULL2) c.Get(&v, &buf);
  ASSERT_EQ(c.Get(&v, &buf), ERR_SUCCESS);
  ASSERT_EQ(buf.iCount, 2);
  EXPECT_EQ(buf.iBuf[0], 100);
  EXPECT_EQ(buf.iBuf[1], 100);

  // A vector block of no entries.
  VectorChart e;
  e.MakeStrings({}, {});
  e.At(0);
  v = {};
  EXPECT_EQ(e.Get(&v, &buf), ERR_SUCCESS);
  EXPECT_EQ(buf.iCount, 0);
  EXPECT_EQ(e.l->usCurrentState, LAYERSTATE_ENDOF_RECORD2);
}

TEST(ChartVectors, EveryScalingStaysWithinAPixelOfTheExactLine) {
  // A random polyline of every step form, absolute points included.
  std::mt19937 rng(79);
  std::vector<std::pair<int, int>> pts = {{30000, 30000}};
  std::vector<uint8_t> codes;
  auto nib = [](int d) { return (uint8_t)(d < 0 ? d + 16 : d); };
  for (int i = 0; i < 400; i++) {
    const int kind = (int)(rng() % 5);
    int dx = (int)(rng() % 15) - 7, dy = (int)(rng() % 15) - 7;  // short steps, nibble 8 never
    if (kind == 0) {
      if (dx == 0 && dy == 0) dx = 1;  // a 0 byte would end the string
      codes.push_back((uint8_t)(nib(dx) << 4 | nib(dy)));
    } else if (kind == 1) {
      if (dy == -7) dy = 7;  // 0x89 is the two-byte form
      dx = (int)(rng() % 256) - 128;
      if (dx == 0 && dy == 0) dx = 1;
      codes.push_back((uint8_t)(0x80 | nib(dy)));
      codes.push_back((uint8_t)(int8_t)dx);
    } else if (kind == 2) {
      dy = (int)(rng() % 256) - 128;
      if (dx == 0 && dy == 0) dy = 1;
      codes.push_back((uint8_t)(nib(dx) << 4 | 8));
      codes.push_back((uint8_t)(int8_t)dy);
    } else if (kind == 3) {
      dx = (int)(rng() % 256) - 128;
      dy = (int)(rng() % 256) - 128;
      if (dx == 0 && dy == 0) dy = 1;
      codes.push_back(0x89);
      codes.push_back((uint8_t)(int8_t)dx);
      codes.push_back((uint8_t)(int8_t)dy);
    } else {
      const int x = 20000 + (int)(rng() % 20000), y = 20000 + (int)(rng() % 20000);
      dx = x - pts.back().first;
      dy = y - pts.back().second;
      codes.insert(codes.end(), {0x88, (uint8_t)x, (uint8_t)(x >> 8), (uint8_t)y, (uint8_t)(y >> 8)});
    }
    pts.push_back({pts.back().first + dx, pts.back().second + dy});
  }
  VectorChart c;
  c.MakeStrings({String((U32)pts[0].first, (U32)pts[0].second, codes)}, {0x80000000u});
  const U32 ox = 29000, oy = 28000;
  for (SINT s = -14; s <= 8; s++) {
    c.At(s, ox, oy);
    VECTORCONTEXT2 v{};
    MAPDATA2 buf;
    std::vector<std::pair<S64, S64>> got;
    for (int guard = 0; guard < 1000; guard++) {
      const ERRORCODE e = c.Get(&v, &buf);
      for (int i = got.empty() ? 0 : 1; i < buf.iCount / 2; i++) got.push_back({buf.iBuf[2 * i], buf.iBuf[2 * i + 1]});
      if (e != ERR_CH2_BUFFER_FULL) break;
    }
    // Each decoded point is a vertex of the line in doubles, floored (one
    // pixel at most off), in the line's order; the last vertex comes last.
    const double k = std::ldexp(1.0, -s);
    size_t j = 0;
    for (const auto& p : got) {
      while (j < pts.size() && !(std::abs((pts[j].first - (double)ox) * k - (double)p.first) < 1.0 &&
                                 std::abs((pts[j].second - (double)oy) * k - (double)p.second) < 1.0))
        j++;
      ASSERT_LT(j, pts.size()) << "scaling " << s << " point " << p.first << "," << p.second;
    }
    const double lx = (pts.back().first - (double)ox) * k, ly = (pts.back().second - (double)oy) * k;
    EXPECT_EQ(got.back().first, (S64)std::floor(lx)) << s;
    EXPECT_EQ(got.back().second, (S64)std::floor(ly)) << s;
    if (s <= 0) {
      EXPECT_EQ(got.size(), pts.size()) << "every step emitted at scaling " << s;
    }
  }
}
