// The generated test card read back through the chart engine's own calls:
// map directory and headers, layers, features, vectors, attributes, texts,
// port-services sites and aerial photos; a file with another magic is
// refused before anything else is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "chart_test_card.h"
#include "chartkit/ap_photo.h"
#include "chartkit/bp_table.h"
#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_text.h"
#include "chartkit/ch2_vector.h"

using chartgen::BOTTOM;
using chartgen::LEFT;

// Every chart engine call finds its file by the device id the card holds, so the card must be
// written and then opened before the first call. The expected values come from the same generator
// constants that produced the file.
TEST(ChartCard, MapDirectoryAndHeaders) {
  ChartTestCard card;
  card.Write();
  card.Open();
  const CHARTCONFIG2 cfg = {(SINT)card.nv2, TRUE, 2};
  SINT count = 0;
  EXPECT_EQ(ch2_GetMapDirectoryCount(&cfg, &count), ERR_SUCCESS);
  EXPECT_EQ(count, 2);
  MAPHEADER2 h[4];
  card.LoadMaps(h, &count);
  ASSERT_EQ(count, 2);
  // The second map spans 48000 by 36000 metres (from LEFT - 18000 to LEFT + 30000, and from BOTTOM
  // - 13500 to BOTTOM + 22500). Both maps are still expected to report the same resolution, so a
  // unit of the second covers a different ground distance.
  struct Case {
    S32 left, bottom, right, top;
  } maps[] = {{LEFT, BOTTOM, LEFT + chartgen::WIDTH, BOTTOM + chartgen::HEIGHT},
              {LEFT - 18000, BOTTOM - 13500, LEFT + 30000, BOTTOM + 22500}};
  for (int m = 0; m < 2; m++) {
    EXPECT_EQ(h[m].iChartDeviceId, (SINT)card.nv2);
    EXPECT_EQ(h[m].iMapId, m);
    EXPECT_EQ(h[m].slLeftInMercatorMeters, maps[m].left) << m;
    EXPECT_EQ(h[m].slBottomInMercatorMeters, maps[m].bottom) << m;
    EXPECT_EQ(h[m].slRightInMercatorMeters, maps[m].right) << m;
    EXPECT_EQ(h[m].slTopInMercatorMeters, maps[m].top) << m;
    EXPECT_EQ(h[m].slResolutionX, chartgen::WIDTH << 14);
    EXPECT_EQ(h[m].slResolutionY, chartgen::HEIGHT << 14);
    // 9000 x 16384 / 512 is 288000, which lies between 2^18 = 262144 and 2^19 = 524288, so the
    // logarithm rounds down to 18.
    EXPECT_EQ(h[m].iMaxScale, 18) << "floor(log2(9000 x 2^14 / 2^9))";
    EXPECT_EQ(h[m].usMapTitle, chartgen::TEXT_MAP_TITLE);
    EXPECT_EQ(h[m].sEnvLim.iMaxOvz, 14);
    EXPECT_GT(h[m].fMinField, 0.0);
  }
  // A directory with room for one map holds the first and says it is full.
  MAPHEADER2 one[1];
  // The initialiser gives a count of zero, the room in the array and the array itself. The room
  // has to match the array's real length, because the loader gets no other measure of it.
  MAPDIRECTORY2 small = {0, 1, one};
  EXPECT_EQ(ch2_LoadMapDirectory(&cfg, &small, nullptr), ERR_CH2_DIRECTORY_FULL);
  EXPECT_EQ(small.iNumOfMaps, 1);
  // The port-services directory lists one table address.
  BLUEPAGESCONTEXT2 bp;
  ASSERT_EQ(ch2_LoadBluePagesDirectory((SINT)card.nv2, &bp), ERR_SUCCESS);
  UINT32 a = 0;
  // TRUE starts the listing and FALSE asks for the next address. At the end the address is
  // overwritten with all ones, so a caller has to look at the return code before using it.
  EXPECT_EQ(ch2_GetBluePagesAddress(&bp, &a, TRUE), ERR_SUCCESS);
  EXPECT_GT(a, 0u);
  EXPECT_EQ(ch2_GetBluePagesAddress(&bp, &a, FALSE), ERR_CH2_BLUE_PAGES_END);
  EXPECT_EQ(a, 0xFFFFFFFFu);
}

TEST(ChartCard, AnotherMagicIsNoChart) {
  ChartTestCard card;
  card.Write();
  // Flipping one bit of the fifth byte leaves the rest of the file well formed, so the refusals
  // below can come from the magic alone and not from damaged content.
  std::vector<uint8_t> bytes = chartgen::VectorChartFile();
  bytes[4] ^= 0x01;
  // The stream is a temporary that closes at the end of this statement, so the bytes are flushed
  // before the card is opened. Truncating drops the file that Write put there under the same name.
  std::ofstream(card.charts + "TESTISLE.NV2", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  card.Open();
  const SINT id = (SINT)card.nv2;
  EXPECT_EQ(ch2_ChartPresence(id), ERR_CH2_NOT_PRESENT);
  const CHARTCONFIG2 cfg = {id, TRUE, 2};
  MAPHEADER2 h[4];
  // The count starts at zero and is expected to stay there, which shows that no map was stored
  // before the refusal.
  MAPDIRECTORY2 dir = {0, 4, h};
  SINT count = -1;
  EXPECT_EQ(ch2_LoadMapDirectory(&cfg, &dir, &count), ERR_CH2_NOT_PRESENT);
  EXPECT_EQ(dir.iNumOfMaps, 0);
  EXPECT_EQ(ch2_GetMapDirectoryCount(&cfg, &count), ERR_CH2_NOT_PRESENT);
  auto res = std::make_unique<RESOURCECONTEXT2>();
  EXPECT_EQ(ch2_LoadLanguageDirectory(id, res.get(), &count), ERR_CH2_NOT_PRESENT);
  BLUEPAGESCONTEXT2 bp;
  EXPECT_EQ(ch2_LoadBluePagesDirectory(id, &bp), ERR_CH2_NOT_PRESENT);
  // The photo chart's own magic is not a vector chart's, nor the reverse.
  EXPECT_EQ(ch2_ChartPresence((SINT)card.ap), ERR_CH2_NOT_PRESENT);
  // The photo chart was left as written, so its success here shows that the refusals come from the
  // changed vector file and not from the card as a whole.
  EXPECT_EQ(ap_ChartPresence((SINT)card.ap), ERR_SUCCESS);
  EXPECT_EQ(ap_ChartPresence(id), ERR_AP_NOT_PRESENT);
}

namespace {

// Map 0 at level 14 (one view pixel a chart-file unit), the whole map in
// view, so that every step decodes as written.
void SetUpWholeMap(MAPCONTEXT2* m, const MAPHEADER2& h) {
  // The order matters: the context is cleared first, then the header goes in, then zoom, view and
  // chart view are worked out in turn from what the earlier steps stored.
  memset(m, 0, sizeof *m);
  ch2_SetMapHeader(m, &h);
  // The map is WIDTH << 14 units wide, so at level 14 it comes to WIDTH pixels, one for each
  // chart-file unit. A failed ASSERT in this helper leaves the helper but not the test that called
  // it.
  ASSERT_EQ(ch2_CalcMapZoom(m, 14, chartgen::WIDTH, chartgen::HEIGHT), ERR_SUCCESS);
  // The middle is given in resolution units, not in metres or pixels; half of WIDTH << 14 is the
  // centre of the map.
  const POINT middle = {h.slResolutionX / 2, h.slResolutionY / 2};
  BOOLEAN centred;
  ASSERT_TRUE(ch2_bOk(ch2_CalcMapView(m, &middle, 0, &centred)));
  ch2_CalcChartView(m);
  // The coordinate checks in the tests compare view positions directly with generator positions,
  // which holds only while no scaling is applied.
  ASSERT_EQ(m->sChartView.iScaling, 0);
  m->sVideoSize = {chartgen::WIDTH, chartgen::HEIGHT};
}

// Every vector point of the current feature, contour by contour.
std::vector<std::vector<std::pair<int, int>>> Contours(MAPCONTEXT2* m, LAYERCONTEXT2* l, FEATURECONTEXT2* f,
                                                       int* pFull) {
  // One empty contour exists from the start, so out.back() is valid for the first point. A feature
  // that yields no points therefore returns one empty contour, not an empty list.
  std::vector<std::vector<std::pair<int, int>>> out(1);
  VECTORCONTEXT2 v{};
  MAPDATA2 buf;
  // The state is put back to "feature retrieved" so that the first ch2_GetVector starts at the
  // feature's first contour and does not resume an earlier read.
  l->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  // The limit on the number of buffers ends the loop even if the decoder never reports a last
  // contour, so the test fails on its checks and does not hang.
  for (int guard = 0; guard < 10000; guard++) {
    const ERRORCODE e = ch2_GetVector(m, l, f, &v, &buf);
    // iCount counts integers, not points: a count of 6 means three x, y pairs. The points are
    // taken before the return code is looked at, because a buffer reported as full or unfinished
    // also carries points.
    for (int i = 0; i < buf.iCount / 2; i++) {
      const std::pair<int, int> p = {buf.iBuf[2 * i], buf.iBuf[2 * i + 1]};
      // A point equal to the one before it is dropped, so a vertex that ends one buffer and opens
      // the next appears once. Equal points that are not neighbours stay, which keeps the closing
      // point of a ring.
      if (out.back().empty() || out.back().back() != p) out.back().push_back(p);
    }
    // A full buffer means the same contour goes on in the next call. The count lets the caller
    // prove that this path was really taken.
    if (e == ERR_CH2_BUFFER_FULL) {
      ++*pFull;
      continue;
    }
    if (e == ERR_CH2_CONTOUR_CONTINUES) continue;
    EXPECT_EQ(e, ERR_SUCCESS);
    // Success ends a contour, not necessarily the feature. The layer state tells the two apart:
    // while it is still "buffer returned", another contour follows and a new list is opened for
    // it.
    if (l->usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
    out.emplace_back();
  }
  return out;
}

// The decoded contour passes through every vertex of the ring in order and
// closes on its first.
void ExpectRing(const std::vector<std::pair<int, int>>& got, const std::vector<std::pair<int32_t, int32_t>>& ring) {
  ASSERT_GE(got.size(), ring.size());
  EXPECT_EQ(got.front(), ring.front());
  EXPECT_EQ(got.back(), ring.front());
  // k moves on only when the next expected vertex turns up, so extra points between vertices are
  // allowed but a missing or misplaced one leaves k short. With ring A B C A and decoded points A
  // x B C A, k goes 1, 1, 2, 3, 4. The caller passes the ring with its first vertex repeated at
  // the end.
  size_t k = 0;
  for (const auto& p : got)
    if (k < ring.size() && p == ring[k]) k++;
  EXPECT_EQ(k, ring.size()) << "vertices met in order";
}

}  // namespace

TEST(ChartCard, LayersFeaturesVectorsAndAttributes) {
  ChartTestCard card;
  card.Write();
  card.Open();
  MAPHEADER2 h[4];
  SINT count;
  card.LoadMaps(h, &count);
  auto m = std::make_unique<MAPCONTEXT2>();
  SetUpWholeMap(m.get(), h[0]);
  EXPECT_EQ(ch2_CountLayers(m.get()), ERR_SUCCESS);
  EXPECT_EQ(m->usNumberOfLayers, 0) << "the layer chain starts with a spatial block";
  auto l = std::make_unique<LAYERCONTEXT2>();
  std::vector<int> codes;
  // TRUE puts the layer walk back to the start and FALSE takes the next layer. The sections below
  // step through the layers in the order of these codes, so a layer added in front of them shifts
  // every later check.
  for (ERRORCODE e = ch2_GetLayer(m.get(), l.get(), TRUE); e == ERR_SUCCESS; e = ch2_GetLayer(m.get(), l.get(), FALSE))
    codes.push_back(l->sLayerInformation.ucLayerCode);
  // After the island's layers, those of the objects described west of it:
  // the shoal's depth band, the bridge (a line) and the buoy's group.
  EXPECT_EQ(codes, (std::vector<int>{38, 38, 62, 58, 61, 140, 88, 16, 64, 124, 176, 38, 33, 88}));
  EXPECT_EQ(ch2_GetLayer(m.get(), l.get(), FALSE), ERR_CH2_NO_MORE_LAYERS);

  // Depth areas, one Depth layer per band (its limits in tenths of a
  // metre): the deleted record after the first is passed over.
  FEATURECONTEXT2 f{};
  struct Area {
    double drval1, drval2;
    int outer, inner;
    SLONG lower, upper;
  } areas[] = {{0.0, 5.0, chartgen::R_SHALLOW, chartgen::R_LAND, 0, 50},
               {5.0, 20.0, chartgen::R_DEEP, chartgen::R_SHALLOW, 50, 200}};
  for (const Area& a : areas) {
    // Before moving to the second band, the first layer must have no further feature in view, so
    // each depth layer holds exactly one usable area.
    if (&a != areas) {
      EXPECT_EQ(ch2_GetFeature(m.get(), l.get(), &f, CH2_FILTER_VIEW), ERR_CH2_NO_MORE_FEATURES);
    }
    ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), &a == areas ? TRUE : FALSE), ERR_SUCCESS);
    EXPECT_EQ(l->ucUnitOfMeasure, 2) << "depth layer in metres";
    // The limits repeat the area's depth range in tenths: 5.0 m becomes 50 and 20.0 m becomes 200.
    EXPECT_EQ(l->sLayerInformation.slLimitLower, a.lower);
    EXPECT_EQ(l->sLayerInformation.slLimitUpper, a.upper);
    ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, CH2_FILTER_VIEW), ERR_SUCCESS);
    EXPECT_EQ(f.usRecordTypeOfFeature, 24);
    EXPECT_EQ(f.sFeatureRecordInfo.ucS57Type, 41);
    ATTRIBUTEINFO2 v;
    ASSERT_EQ(ch2_GetSpecificAttribute(m.get(), &f, &v, ATTR_DRVAL1), ERR_SUCCESS);
    // The attribute type tells which member of the value union is filled: 1 a single enum, 2 a
    // list, 4 a floating-point number, 8 a text resource id. It is checked before the value so
    // that the right member is read.
    EXPECT_EQ(v.ucAttributeType, 4);
    EXPECT_DOUBLE_EQ(v.uAttributeValue.fFloat, a.drval1);
    EXPECT_EQ(v.ucUnitOfMeasure, 2);
    ASSERT_EQ(ch2_GetSpecificAttribute(m.get(), &f, &v, ATTR_DRVAL2), ERR_SUCCESS);
    EXPECT_DOUBLE_EQ(v.uAttributeValue.fFloat, a.drval2);
    EXPECT_EQ(ch2_GetSpecificAttribute(m.get(), &f, &v, ATTR_OBJNAM), ERR_CH2_ATTRIBUTE_ABSENT);
    int full = 0;
    const auto got = Contours(m.get(), l.get(), &f, &full);
    ASSERT_EQ(got.size(), 2u) << "outer ring and hole";
    // A ring is reproduced from its radius and seed, so the seed must be the one belonging to that
    // radius: 1 for land, 2 for shallow, 3 for deep. The shallow ring is the outer edge of the
    // first area and the hole of the second, with seed 2 both times.
    const int seedOuter = a.outer == chartgen::R_SHALLOW ? 2 : 3, seedInner = a.inner == chartgen::R_LAND ? 1 : 2;
    // The generator's ring does not repeat its first vertex, while the decoded contour ends on it,
    // so the closing vertex is added here.
    auto ring = [](int r, int s) {
      auto v = chartgen::Ring(r, s);
      v.push_back(v.front());
      return v;
    };
    ExpectRing(got[0], ring(a.outer, seedOuter));
    ExpectRing(got[1], ring(a.inner, seedInner));
    // Without at least one full buffer the rings would not have tested how decoding resumes in the
    // middle of a contour.
    EXPECT_GT(full, 0) << "strings longer than a buffer";
  }
  EXPECT_EQ(ch2_GetFeature(m.get(), l.get(), &f, CH2_FILTER_VIEW), ERR_CH2_NO_MORE_FEATURES);

  // Land: the island's name as a text resource.
  ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), FALSE), ERR_SUCCESS);
  ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_SUCCESS);
  ATTRIBUTEINFO2 v;
  ASSERT_EQ(ch2_GetSpecificAttribute(m.get(), &f, &v, ATTR_OBJNAM), ERR_SUCCESS);
  EXPECT_EQ(v.ucAttributeType, 8);
  EXPECT_EQ(v.uAttributeValue.ulResourceId, chartgen::TEXT_ISLE_NAME);
  // The layer holds two features; the second is stepped over so that the next call can show the
  // end of the layer.
  ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_SUCCESS);
  EXPECT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_CH2_NO_MORE_FEATURES);

  // The island's lake.
  ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), FALSE), ERR_SUCCESS);
  EXPECT_EQ(l->sLayerInformation.ucLayerCode, 58);
  ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_SUCCESS);
  EXPECT_EQ(f.sFeatureRecordInfo.ucS57Type, 70);
  EXPECT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_CH2_NO_MORE_FEATURES);

  // Coastlines: the mainland's runs from the left map edge to the right.
  ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), FALSE), ERR_SUCCESS);
  ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_SUCCESS);
  // The first coastline is passed over without checks; the second call replaces it in f with the
  // mainland's.
  ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_SUCCESS);
  EXPECT_EQ(f.usRecordTypeOfFeature, 32);
  int full = 0;
  const auto coast = Contours(m.get(), l.get(), &f, &full);
  ASSERT_EQ(coast.size(), 1u);
  // View x equals the chart-file x in this set-up, so the map edges are exactly 0 and WIDTH.
  EXPECT_EQ(coast[0].front().first, 0);
  EXPECT_EQ(coast[0].back().first, chartgen::WIDTH);

  // Soundings: positions and depths (the first two inside a spatial block).
  ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), FALSE), ERR_SUCCESS);
  for (const chartgen::Sounding& s : chartgen::Soundings()) {
    ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, CH2_FILTER_VIEW | CH2_FILTER_ZOOM), ERR_SUCCESS);
    EXPECT_EQ(f.usRecordTypeOfFeature, 44);
    EXPECT_EQ(f.sFeatureRecordInfo.lLongitudeCoordinates, LEFT + s.x);
    EXPECT_EQ(f.sFeatureRecordInfo.lLatitudeCoordinates, BOTTOM + s.y);
    EXPECT_NEAR(f.sFeatureRecordInfo.fValue, s.depth, 1e-9);
    EXPECT_EQ(f.sFeatureRecordInfo.lxViewCoordinates, s.x);
    EXPECT_EQ(f.sFeatureRecordInfo.lyViewCoordinates, s.y);
  }
  // The point symbols' sounding, in tenths.
  ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, CH2_FILTER_VIEW | CH2_FILTER_ZOOM), ERR_SUCCESS);
  EXPECT_NEAR(f.sFeatureRecordInfo.fValue, 12.3, 1e-9);
  EXPECT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_CH2_NO_MORE_FEATURES);

  // Navaids and their attributes.
  ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), FALSE), ERR_SUCCESS);
  for (const chartgen::Navaid& n : chartgen::Navaids()) {
    ASSERT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_SUCCESS);
    EXPECT_EQ(f.sFeatureRecordInfo.ucS57Type, n.s57Type);
    EXPECT_EQ(f.sFeatureRecordInfo.lLongitudeCoordinates, LEFT + n.x);
    // A navaid is flagged as grouped when the next one in the list has the same position, so the
    // last member of a group is not flagged. The test for the last element comes first because
    // (&n)[1] would otherwise read past the end. Comparing addresses needs both Navaids() calls to
    // refer to the same stored list.
    EXPECT_EQ(f.sFeatureRecordInfo.bGroupFlag,
              &n != &chartgen::Navaids().back() && (&n)[1].x == n.x && (&n)[1].y == n.y)
        << (int)n.s57Type;
    for (const auto& [code, value] : n.attributes) {
      if (ch2_GetAttributeStorageType(code) == 'J') {
        // Sector limits: 16 bits in hundredths, 0xFFFF unknown.
        const unsigned raw = value[0] | value[1] << 8;
        ASSERT_EQ(ch2_GetSpecificAttribute(m.get(), &f, &v, code), raw == 0xFFFF ? ERR_CH2_VALUE_UNKNOWN : ERR_SUCCESS)
            << (int)n.s57Type << " " << code;
        // The type is expected to be set even when the value is unknown; just the number is left
        // unchecked then.
        EXPECT_EQ(v.ucAttributeType, 4);
        if (raw != 0xFFFF) {
          EXPECT_NEAR(v.uAttributeValue.fFloat, raw / 100.0, 1e-9);
        }
        continue;
      }
      ASSERT_EQ(ch2_GetSpecificAttribute(m.get(), &f, &v, code), ERR_SUCCESS) << (int)n.s57Type << " " << code;
      if (ch2_GetAttributeStorageType(code) == 'L') {
        EXPECT_EQ(v.ucAttributeType, 2);
        // The length is asserted first because the memcmp below reads value.size() bytes from the
        // returned list.
        ASSERT_EQ(v.uAttributeValue.sList.iNoInList, (SINT)value.size());
        EXPECT_EQ(0, memcmp(v.uAttributeValue.sList.ucAttributeListValue, value.data(), value.size()));
      } else {
        EXPECT_EQ(v.ucAttributeType, 1);
        EXPECT_EQ(v.uAttributeValue.ucEnum, value[0]);
      }
    }
    // Handed out one by one in list order, uniqid first.
    ASSERT_EQ(ch2_GetAttribute(m.get(), &f, &v, TRUE), ERR_SUCCESS);
    EXPECT_EQ(v.usAttributeCode, ATTR_UNIQID);
    // The count starts at 1 for the uniqid already fetched. The bound of 64 ends the loop if the
    // end is never reported, and the comparison below then fails.
    size_t seen = 1;
    while (ch2_GetAttribute(m.get(), &f, &v, FALSE) != ERR_CH2_NO_MORE_ATTRIBUTES && seen < 64) seen++;
    // Navaids of type 71 carry one attribute more than their generator list shows, so a list of
    // three gives five in all with the uniqid.
    EXPECT_EQ(seen, 1 + n.attributes.size() + (n.s57Type == 71 ? 1 : 0));
    EXPECT_EQ(v.usAttributeCode, 0);
  }
  EXPECT_EQ(ch2_GetFeature(m.get(), l.get(), &f, 0), ERR_CH2_NO_MORE_FEATURES);
}

TEST(ChartCard, TextsInTwoLanguagesWithTheFirstAsFallback) {
  ChartTestCard card;
  card.Write();
  card.Open();
  auto res = std::make_unique<RESOURCECONTEXT2>();
  SINT count = 0;
  ASSERT_EQ(ch2_LoadLanguageDirectory((SINT)card.nv2, res.get(), &count), ERR_SUCCESS);
  EXPECT_EQ(count, 2);
  // A language the card lacks is refused, and a valid choice afterwards still works. The choice
  // has to come before the text table is loaded, since the loader gets no language of its own.
  EXPECT_EQ(ch2_SetLanguage("FR", res.get()), ERR_CH2_NO_LANGUAGE);
  ASSERT_EQ(ch2_SetLanguage("DE", res.get()), ERR_SUCCESS);
  ASSERT_EQ(ch2_LoadTextResourceTable(res.get()), ERR_SUCCESS);
  EXPECT_EQ(res->sTextResourceTable.iNumOfEntries, 1);
  // size is the room offered in the buffer. With room for 7 the German title is cut to "Marovia"
  // and still counts as success. The texts of the two failing cases are not compared.
  struct Case {
    U16 id, size;
    ERRORCODE e;
    const char* text;
  } cases[] = {{chartgen::TEXT_MAP_TITLE, 64, ERR_SUCCESS, chartgen::MAP_TITLE_DE},
               {chartgen::TEXT_LIGHT_NAME, 64, ERR_SUCCESS, chartgen::LIGHT_NAME_DE},
               {chartgen::TEXT_ISLE_NAME, 64, ERR_SUCCESS, chartgen::ISLE_NAME_EN},  // English only
               {chartgen::TEXT_MAP_TITLE, 7, ERR_SUCCESS, "Marovia"},
               {8, 64, ERR_CH2_RESOURCE_BUILTIN, ""},
               {999, 64, ERR_CH2_NO_RESOURCE, nullptr}};
  for (const Case& c : cases) {
    char buf[64] = {};
    // len goes in as the available room and comes back as the text's length without a terminator.
    // The result is therefore built from buf and len, as a cut text need not end in a zero.
    U16 len = c.size;
    EXPECT_EQ(ch2_GetResourceText(c.id, res.get(), buf, &len), c.e) << c.id;
    if (c.text != nullptr && c.e == ERR_SUCCESS) {
      EXPECT_EQ(len, strlen(c.text));
      EXPECT_EQ(std::string(buf, len), c.text);
    }
  }
}

TEST(ChartCard, PortServicesSitesInTheChartAndInTheirOwnFile) {
  ChartTestCard card;
  card.Write();
  card.Open();
  BLUEPAGESCONTEXT2 bpc;
  ASSERT_EQ(ch2_LoadBluePagesDirectory((SINT)card.nv2, &bpc), ERR_SUCCESS);
  UINT32 inChart = 0;
  ASSERT_EQ(ch2_GetBluePagesAddress(&bpc, &inChart, TRUE), ERR_SUCCESS);
  // The same sites are read twice, once from the table inside the vector chart at the address just
  // fetched and once from address 0 of the separate file, and both must pass identical checks.
  struct Source {
    U32 id;
    UCHAR format;
    UINT32 address;
  } sources[] = {{card.nv2, 2, inChart}, {card.bp2, 3, 0}};
  const auto& sites = chartgen::Sites();
  for (const Source& s : sources) {
    auto t = std::make_unique<BPTABLE>();
    bp_ResetBPTable(t.get());
    // Format and address have to be set after the reset and before the read, because the read call
    // itself takes just the table and the device id.
    bp_SetBluePagesStatus(t.get(), s.format, s.address);
    ASSERT_EQ(bp_ReadBPTableAddr(t.get(), (SINT)s.id), ERR_SUCCESS) << (int)s.format;
    EXPECT_EQ(t->SiteQual, PORT);
    EXPECT_EQ(bp_SetLanguage(t.get(), 7), ERR_BP_NO_LANGUAGE);
    EXPECT_EQ(bp_SetLanguage(t.get(), 1), ERR_SUCCESS);
    // Site numbers start at 1, so sites[0] is number 1. The filter outweighs distance: standing
    // exactly on sites[2], a tide station, with the PORT filter gives site 1, and standing on
    // sites[1] with the TIDE_STATION filter gives site 3.
    struct Case {
      SITE_QUALIFIER filter;
      S32 x, y;
      SINT nearest;
    } cases[] = {{GENERIC_SITE, sites[0].x + 10, sites[0].y, 1}, {PORT, sites[2].x, sites[2].y, 1},
                 {TIDE_STATION, sites[1].x, sites[1].y, 3}, {CURRENT_STATION, sites[0].x, sites[0].y, 4},
                 {GENERIC_SITE, sites[1].x, sites[1].y - 5, 2}};
    for (const Case& c : cases) {
      ASSERT_EQ(bp_SetSiteFilters(t.get(), c.filter, ALL_SITES, nullptr), ERR_SUCCESS);
      BUFFER out;
      ASSERT_EQ(bp_GetClosestPortCodes(t.get(), c.x, c.y, &out, 1), ERR_SUCCESS) << c.filter;
      ASSERT_EQ(out.Count, 1);
      EXPECT_EQ(out.Buffer[0], c.nearest) << (int)s.format << " filter " << c.filter;
    }
    bp_SetSiteFilters(t.get(), PORT, ALL_SITES, nullptr);
    SITE_QUALIFIER q;
    // A site held back by the filter still has its qualifier written; the return code alone says
    // that it is filtered.
    EXPECT_EQ(bp_GetSiteQualifier(t.get(), 3, &q), ERR_BP_FILTERED);
    EXPECT_EQ(q, TIDE_STATION);
    EXPECT_EQ(bp_GetSiteQualifier(t.get(), 4, &q), ERR_BP_FILTERED);
    EXPECT_EQ(q, CURRENT_STATION);
    EXPECT_EQ(bp_GetSiteQualifier(t.get(), 2, &q), ERR_SUCCESS);
    SLONG x, y;
    EXPECT_EQ(bp_GetPortCoord(t.get(), 2, &x, &y), ERR_SUCCESS);
    EXPECT_EQ(x, sites[1].x);
    EXPECT_EQ(y, sites[1].y);
    EXPECT_EQ(bp_GetPortCoord(t.get(), 9, &x, &y), ERR_BP_TABLE_ABSENT) << "no ninth site";
  }
}

TEST(ChartCard, PhotosInViewAtTheRangeAndOnTheCard) {
  ChartTestCard card;
  card.Write();
  card.Open();
  const AP_CHARTCONFIG cfg = {(SINT)card.ap};
  auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
  AP_SECTIONCONTEXT sec{};
  const S32 l = LEFT, b = BOTTOM, r = LEFT + chartgen::WIDTH, t = BOTTOM + chartgen::HEIGHT;
  // The levels in the remarks follow from the range as 3 + log2(range): 1 gives 3, 256 = 2^8 gives
  // 11 and 65536 = 2^16 gives 19.
  struct Case {
    double range;
    S32 l, b, r, t;
    ERRORCODE e;
    std::vector<std::string> names;
  } cases[] = {
      {1.0, l, b, r, t, ERR_SUCCESS, {"ISLE1.jpg", "ISLE2.jpg", "ISLE3.tpg"}},  // level 3
      {256.0, l, b, r, t, ERR_SUCCESS, {"ISLE1.jpg", "ISLE3.tpg"}},             // level 11: beyond ISLE2's 9
      {65536.0, l, b, r, t, ERR_AP_NO_PHOTO, {}},                    // level 19
      {1.0, l - 50000, b, l - 40000, t, ERR_AP_NO_PHOTO, {}},        // beside the block
  };
  for (const Case& c : cases) {
    // TRUE starts a new search for each case, so the same section context and result buffer can be
    // reused. The photo count has to be reset even when nothing is found, as the empty cases
    // check.
    ASSERT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice((SINT)card.ap, &cfg, TRUE, c.range, c.l, c.b, c.r, c.t, &sec,
                                                        photos.get()),
              c.e)
        << c.range;
    ASSERT_EQ(photos->iNoOfPhotos, c.names.size());
    for (size_t i = 0; i < c.names.size(); i++) EXPECT_EQ(photos->sAp_TopDown_Info[i].ucFilePath, c.names[i]);
  }
  EXPECT_EQ(photos->iNoOfPhotos, 0);
  // A photo whose file is missing from the card is not listed.
  std::filesystem::remove(card.charts + "TOPDOWN/ISLE2.jpg");
  // The same query listed three photos before the file was removed, and the card has not been
  // reopened, so the file's presence must be looked up during the search itself.
  ASSERT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice((SINT)card.ap, &cfg, TRUE, 1.0, l, b, r, t, &sec, photos.get()),
            ERR_SUCCESS);
  ASSERT_EQ(photos->iNoOfPhotos, 2);
  EXPECT_STREQ(photos->sAp_TopDown_Info[0].ucFilePath, "ISLE1.jpg");
  EXPECT_EQ(photos->sAp_TopDown_Info[0].sAreaCovered.sLowerLeft.ilongitude, chartgen::Photos()[0].left);
}

#include "chartkit/pltr_draw.h"

TEST(ChartCard, NavaidAndLightGroupsTakeTheAttributesOfTheNavaids) {
  ChartTestCard card;
  card.Write();
  card.Open();
  MAPHEADER2 h[4];
  SINT count;
  card.LoadMaps(h, &count);
  auto m = std::make_unique<MAPCONTEXT2>();
  SetUpWholeMap(m.get(), h[0]);
  auto l = std::make_unique<LAYERCONTEXT2>();
  // Layer code 88 occurs twice in this map; starting at the beginning and stopping at the first
  // match picks the navaid layer.
  ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), TRUE), ERR_SUCCESS);
  while (l->sLayerInformation.ucLayerCode != 88) ASSERT_EQ(ch2_GetLayer(m.get(), l.get(), FALSE), ERR_SUCCESS);
  auto navaids = std::make_unique<NAVAID_GROUPDATA>();
  auto lights = std::make_unique<LIGHT_GROUPDATA>();
  // Both groups have to be cleared before the first call, since pl_DrawNavaids adds to them from
  // one call to the next.
  pl_ClearNavaidGroupData(navaids.get());
  pl_ClearLightGroupData(lights.get());
  FEATURECONTEXT2 f{};
  // The card's first five navaids: a light, a buoy, a beacon, a topmark and
  // a radar station.
  for (int k = 0; k < 5 && ch2_GetFeature(m.get(), l.get(), &f, 0) == ERR_SUCCESS; k++) {
    U32 symbol = 0;
    SINT anchor[2] = {-1, -1};
    // Kept as one group, so that every member stays to be looked at.
    f.sFeatureRecordInfo.bGroupFlag = TRUE;
    ASSERT_EQ(pl_DrawNavaids(m.get(), &f, nullptr, &symbol, anchor, 0, 0, 0.0, nullptr, PL_TOGGLE_ON, PL_TOGGLE_US,
                             navaids.get(), lights.get(), FALSE),
              ERR_SUCCESS);
    // Just the upper 16 bits of the symbol are compared; the lower half is left open.
    EXPECT_EQ(symbol >> 16, 0x0101u);
  }
  // iIndex is the position of the last member filled, not a count: one light gives 0, and the four
  // other navaids give 3.
  ASSERT_EQ(lights->iIndex, 0);
  const LIGHT_DATA& light = lights->sLightData[0];
  EXPECT_EQ(light.ulCatlit[0], 1u);
  EXPECT_EQ(light.ulColour[0], 3u);
  EXPECT_EQ(light.ulColour[1], 1u);
  EXPECT_EQ(light.ulLitvis[0], 1u);
  ASSERT_EQ(navaids->iIndex, 3);
  // The rows follow the order of the navaids on the card. 255 is what a field is expected to hold
  // when the navaid supplies no such attribute.
  struct Case {
    U8 type;
    U32 colour, catras, topshp, marsys, boyshp, bcnshp, catcam;
  } cases[] = {{14, 4, 255, 255, 2, 2, 255, 255},
               {5, 2, 255, 255, 255, 255, 1, 2},
               {143, 2, 255, 13, 1, 255, 255, 255},
               {112, 255, 3, 255, 255, 255, 255, 255}};
  for (int i = 0; i < 4; i++) {
    const Case& c = cases[i];
    const NAVAID_DATA& d = navaids->sNavaidData[i];
    EXPECT_EQ(navaids->ucObjtype[i], c.type);
    EXPECT_EQ(d.ulColour[0], c.colour) << (int)c.type;
    EXPECT_EQ(d.ulCatras, c.catras) << (int)c.type;
    EXPECT_EQ(d.ulTopshp, c.topshp) << (int)c.type;
    EXPECT_EQ(d.ulMarsys, c.marsys) << (int)c.type;
    EXPECT_EQ(d.ulBoyshp, c.boyshp) << (int)c.type;
    EXPECT_EQ(d.ulBcnshp, c.bcnshp) << (int)c.type;
    EXPECT_EQ(d.ulCatcam, c.catcam) << (int)c.type;
  }
  EXPECT_EQ(navaids->sNavaidData[1].iNoInList, 2) << "the beacon's two colours";
}

TEST(ChartCard, ALoopingChainOrARecordPastTheEndEndsTheWalk) {
  // The chain's head as the generator writes it: the map directory at
  // HEAD_DIRECTORY (4-byte length), the link to -1 at HEAD_END.
  constexpr uint32_t D = chartgen::HEAD_DIRECTORY, L = chartgen::HEAD_END + 4;
  // The changes are lambdas without captures, which is what lets them convert to plain function
  // pointers. They can use D and L because both are constexpr.
  struct Case {
    const char* what;
    void (*change)(std::vector<uint8_t>&);
  } cases[] = {
      {"the directory's type changed and the link back to the start",
       [](std::vector<uint8_t>& b) {
         // The low six bits hold the record type and the upper two are kept. The type must change
         // from 4 to 9 here, or the directory would be found before the walk reached the altered
         // link.
         b[D] = (uint8_t)((b[D] & ~0x3F) | 9);
         b[L] = b[L + 1] = b[L + 2] = b[L + 3] = 0;
       }},
      {"the directory's length past the file's end",
       [](std::vector<uint8_t>& b) {
         // The type stays 4, so the directory is recognised and the refusal has to come from its
         // length, whose two low bytes now give at least 65535.
         b[D + 4] = 0xFF;
         b[D + 5] = 0xFF;
       }},
      {"the link to an address past the file's end",
       [](std::vector<uint8_t>& b) {
         b[D] = (uint8_t)((b[D] & ~0x3F) | 9);
         // Read low byte first, the link becomes 0x00F0F0F0, about 15.8 million. The top byte is
         // cleared as well because the old link of -1 had left it at 0xFF.
         b[L] = b[L + 1] = b[L + 2] = 0xF0;
         b[L + 3] = 0x00;
       }},
  };
  // These two checks pin the layout the changes rely on. If the generator moved its records, the
  // edits would hit other bytes and a case could pass for the wrong reason.
  ASSERT_EQ(chartgen::VectorChartFile()[D] & 0x3F, 4);
  ASSERT_EQ(chartgen::VectorChartFile()[L - 4] & 0x3F, 0);
  for (const Case& c : cases) {
    ChartTestCard card;
    card.Write();
    std::vector<uint8_t> bytes = chartgen::VectorChartFile();
    c.change(bytes);
    std::ofstream(card.charts + "TESTISLE.NV2", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    card.Open();
    const CHARTCONFIG2 cfg = {(SINT)card.nv2, TRUE, 2};
    MAPHEADER2 h[4];
    MAPDIRECTORY2 dir = {0, 4, h};
    EXPECT_EQ(ch2_LoadMapDirectory(&cfg, &dir, nullptr), ERR_CH2_NO_MAP_DIRECTORY) << c.what;
    EXPECT_EQ(dir.iNumOfMaps, 0) << c.what;
    // The engine's open chart files are closed before the next pass writes a new card with the
    // same file names.
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

TEST(ChartCard, TwelvePhotosComeTenAtATime) {
  ChartTestCard card;
  card.Write();
  std::vector<chartgen::Photo> many;
  static std::vector<std::string> names;
  // All names are stored before any c_str() is taken, because a growing vector can move its
  // strings and leave earlier pointers dangling. The photo entries keep those pointers, so names
  // must outlive them.
  for (int i = 0; i < 12; i++) names.push_back("P" + std::to_string(i) + ".jpg");
  for (int i = 0; i < 12; i++) {
    many.push_back({names[i].c_str(), LEFT + 100 * i, BOTTOM, LEFT + 100 * i + 500, BOTTOM + 500, 0, 15});
    // A photo is listed only if its file is on the card, so each name gets a file; the search does
    // not need real image data.
    std::ofstream(card.charts + "TOPDOWN/" + names[i]) << "jpg";
  }
  const std::vector<uint8_t> bytes = chartgen::PhotoChartFile(many);
  std::ofstream(card.charts + "TESTISLE.AP", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  card.Open();
  const AP_CHARTCONFIG cfg = {(SINT)card.ap};
  auto photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
  AP_SECTIONCONTEXT sec{};
  const S32 l = LEFT, b = BOTTOM, r = LEFT + chartgen::WIDTH, t = BOTTOM + chartgen::HEIGHT;
  ASSERT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice((SINT)card.ap, &cfg, TRUE, 1.0, l, b, r, t, &sec, photos.get()),
            ERR_AP_PHOTOS_FOLLOW);
  ASSERT_EQ(photos->iNoOfPhotos, 10);
  EXPECT_STREQ(photos->sAp_TopDown_Info[9].ucFilePath, "P9.jpg");
  // FALSE continues the search from the position held in sec, so the same context has to be passed
  // again. The second batch fills the result from index 0, and plain success instead of "photos
  // follow" marks it as the last.
  ASSERT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice((SINT)card.ap, &cfg, FALSE, 1.0, l, b, r, t, &sec, photos.get()),
            ERR_SUCCESS);
  ASSERT_EQ(photos->iNoOfPhotos, 2);
  EXPECT_STREQ(photos->sAp_TopDown_Info[0].ucFilePath, "P10.jpg");
  EXPECT_STREQ(photos->sAp_TopDown_Info[1].ucFilePath, "P11.jpg");
}
