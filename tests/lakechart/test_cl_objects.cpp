// Chart texts, names, points and objects on the generated set: the
// cursor's object-text query (an area, a line, the aids by text or type
// name), names by population, the depth under a point, object type names,
// and the container contents refused or cut (block sizes, chunk lengths,
// record counts, long names and texts).
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_objects.h"
#include "lakechart/cl_render.h"

namespace {

class Objects : public LakeFixture {
 protected:
  void SetUp() override {
    LakeFixture::SetUp();
    WriteSet();
    ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  }
  // The texts of a query at a point (UTM metres from the lake's middle).
  std::vector<std::string> Texts(double dx, double dy, double radius, double resolution, int* pKind = nullptr,
                                 ObjectTextEnum* pState = nullptr) {
    ObjectTextEnum* s = nullptr;
    std::vector<std::string> v;
    if (!TARQBeginEnumObjectsText((int)(lakegen::CENTRE_E + dx), (int)(lakegen::CENTRE_N + dy), radius, resolution,
                                  &s))
      return v;
    char text[512];
    while (v.size() < 20 && TARQEnumNextObjectText(s, text, sizeof text - 1)) v.push_back(text);
    if (pKind != nullptr) *pKind = s->depthKind;
    if (pState != nullptr) *pState = *s;
    TARQEndEnumObjectsText(s);
    return v;
  }
};

// The distance east of the middle at which the bowl has a depth (feet; the
// generator rounds depths to whole feet, so a band of 10 to 15 runs from
// 9.5 to 14.5).
double EastOf(double depth) { return lakegen::LAKE_HALF_E * sqrt(0.9 * (1.0 - depth / lakegen::DEEPEST_FEET)); }

}  // namespace

// Water between two depth lines: the area's text first, then the aids in
// range by their type names (a type objlst.txt does not name is left out).
TEST_F(Objects, AnAreaThenTheNearbyAids) {
  int kind = -1;
  EXPECT_EQ(Texts(400, 100, 60, 4, &kind), (std::vector<std::string>{"55 to 60 feet ", "Buoy"}));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(Texts(2000, -2000, 30, 4), (std::vector<std::string>{"10 to 15 feet ", "Fishing Pier\nOpen May to October"}));
  EXPECT_EQ(Texts(-3000, 800, 30, 4), (std::vector<std::string>{"5 to 10 feet "})) << "a labelled object is no aid";
  EXPECT_EQ(Texts(-4000, 800, 30, 4), (std::vector<std::string>{})) << "land has no depth";
}

// On a depth line: its label text, kind 1, the tile and the pixel of the
// line.
TEST_F(Objects, ALineGivesItsLabelTileAndPixel) {
  ObjectTextEnum s{};
  int kind = -1;
  const std::vector<std::string> t = Texts(EastOf(29.5), 0, 20, 4, &kind, &s);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0], "30 feet ");
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(s.grid, 2);
  int error = 0;
  g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
  TarqTile* tile = GetTARQImageTileFromScaleAndID(s.grid, s.tileId, nullptr, &error, 0);
  ASSERT_NE(tile, nullptr);
  U8 colour[4];
  char text[CL_ELEV_TEXT_BYTES];
  EXPECT_EQ(GetTileElevAtPoint(s.pixel.x, s.pixel.y, tile, colour, text), 2);
  EXPECT_STREQ(text, "30 feet ");
  EXPECT_EQ(memcmp(colour, s.colour, 3), 0);
  EXPECT_LE(std::abs(s.hitX - (int)(lakegen::CENTRE_E + EastOf(29.5))), 8);
  ClFreeTile(tile);
}

TEST_F(Objects, TheDepthUnderAPoint) {
  struct Case {
    double dx, dy, depth;
  } cases[] = {{(EastOf(9.5) + EastOf(14.5)) / 2, 0, 12.5}, {0, 0, 57.5}, {EastOf(29.5) - 2, 0, 30}, {-5000, 0, 0}};
  for (const Case& c : cases) {
    const DPOINT p{lakegen::CENTRE_E + c.dx, lakegen::CENTRE_N + c.dy};
    EXPECT_DOUBLE_EQ(GetDepthAtPoint(&p), c.depth) << c.dx;
  }
}

// Names by population: MinPopulation above every city gives none; the
// names of a cell come most populous first.
TEST_F(Objects, NamesByPopulation) {
  struct Case {
    int kind, minPopulation;
    std::vector<std::string> names;
  } cases[] = {{CL_KIND_CITY, 0, {"Greenwood", "Hamlet"}},
               {CL_KIND_CITY, 15, {"Greenwood"}},
               {CL_KIND_CITY, 30000, {}},
               {CL_KIND_LAKE, 0, {"Lake Tarnwater", "Mill Pond"}}};
  for (const Case& c : cases) {
    MinPopulation = c.minPopulation;
    ObjectEnum* e = nullptr;
    ASSERT_TRUE(TARQBeginEnumObjects((int)lakegen::CENTRE_E, (int)lakegen::CENTRE_N, 6000, 32, c.kind, &e));
    std::vector<std::string> got;
    ChartObjectRec* r = nullptr;
    while (TARQEnumNextName(e, &r)) {
      got.push_back(r->text);
      EXPECT_EQ(r->kind, c.kind);
      cl_free(r);
    }
    TARQEndEnumObjects(e);
    EXPECT_EQ(got, c.names) << c.kind << " from " << c.minPopulation;
  }
  MinPopulation = 0;
  // A small box holds only what lies in it.
  ObjectEnum* e = nullptr;
  ASSERT_TRUE(TARQBeginEnumObjects((int)(lakegen::CENTRE_E + 2300), (int)(lakegen::CENTRE_N + 2200), 50, 32,
                                   CL_KIND_LAKE, &e));
  ChartObjectRec* r = nullptr;
  ASSERT_TRUE(TARQEnumNextName(e, &r));
  EXPECT_STREQ(r->text, "Mill Pond");
  EXPECT_EQ(r->population, 100);
  EXPECT_EQ(r->level, 14);
  EXPECT_LE(std::abs(r->x - (int)(lakegen::CENTRE_E + 2300)), 10);
  cl_free(r);
  EXPECT_FALSE(TARQEnumNextName(e, &r));
  TARQEndEnumObjects(e);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

TEST_F(Objects, PointsShieldsAndTheirData) {
  WantExtendedText = 1;
  ObjectEnum* e = nullptr;
  ASSERT_TRUE(TARQBeginEnumObjects((int)lakegen::CENTRE_E, (int)lakegen::CENTRE_N, 5000, 4, CL_KIND_SHIELD, &e));
  std::vector<std::string> shields;
  ChartObjectRec* r = nullptr;
  while (TARQEnumNextObject(e, &r)) {
    shields.push_back(std::to_string(r->code) + " " + r->text);
    int x = 0, y = 0, code = 0;
    EXPECT_FALSE(TARQGetNavaidData(r, &x, &y, &code));
    char t[3];
    EXPECT_EQ(TARQGetChartText(r, CL_KIND_SHIELD, &x, &y, t, 2), 2);
    EXPECT_EQ(TARQGetChartText(r, CL_KIND_LAKE, &x, &y, t, 2), 0);
    cl_free(r);
  }
  TARQEndEnumObjects(e);
  std::sort(shields.begin(), shields.end());
  EXPECT_EQ(shields, (std::vector<std::string>{"5001 12", "5001 12", "5002 215"}));
  ASSERT_TRUE(TARQBeginEnumObjects((int)lakegen::CENTRE_E, (int)lakegen::CENTRE_N, 5000, 4, CL_KIND_LABELLED, &e));
  ASSERT_TRUE(TARQEnumNextObject(e, &r));
  EXPECT_STREQ(r->text, "Boat Ramp");
  EXPECT_EQ(r->code, 40);
  cl_free(r);
  TARQEndEnumObjects(e);
  GetObjectText(nullptr, nullptr);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

// Object type names: a code objlst.txt lacks gives 0 and leaves dst as it
// was; a name longer than the caller's buffer is cut to it.
TEST_F(Objects, ObjectTypeNames) {
  struct Case {
    int code, size, result;
    const char* name;
  } cases[] = {{17, 32, 1, "Buoy"}, {23, 32, 1, "Day Marker"}, {23, 4, 1, "Day"}, {41, 32, 1, "Fishing Pier"},
               {99, 32, 0, "untouched"}, {1, 32, 0, "untouched"}};
  for (const Case& c : cases) {
    char dst[32] = "untouched";
    EXPECT_EQ(TARQGetObjectNameFromID(c.code, dst, c.size), c.result) << c.code;
    EXPECT_STREQ(dst, c.name) << c.code;
  }
}

// Container contents that do not hold are refused or cut: a block of more
// than 64 entries, a chunk past its file, a cell that is not whole
// records, a name longer than its field, a short text without its end, a
// long text above 1023 characters.
TEST_F(Objects, ContainerContentsAreRefusedOrCut) {
  auto container = [](int n, const std::vector<std::pair<int, std::vector<unsigned char>>>& chunks) {
    return lakegen::ContainerFile(3, chunks, n);
  };
  // A cell holding a record and a half, then a name of 100 characters.
  std::vector<unsigned char> pointRec(76 + 38, 0);
  Put("mnpnts.bin", container(4, {{27, pointRec}}));
  ObjectEnum* e = nullptr;
  ASSERT_TRUE(TARQBeginEnumObjects((int)lakegen::CENTRE_E, (int)lakegen::CENTRE_N, 5000, 4, CL_KIND_AID, &e));
  ChartObjectRec* r = nullptr;
  EXPECT_FALSE(TARQEnumNextObject(e, &r)) << "the cell is left out";
  TARQEndEnumObjects(e);
  Put("mnpnts.bin", container(65, {{27, std::vector<unsigned char>(76, 0)}}));
  EXPECT_FALSE(TARQBeginEnumObjects((int)lakegen::CENTRE_E, (int)lakegen::CENTRE_N, 5000, 4, CL_KIND_AID, &e));
  std::vector<unsigned char> bad = container(4, {{27, std::vector<unsigned char>(76, 0)}});
  bad[7] = 0x7F;  // the chunk's length far past the file
  Put("mnpnts.bin", bad);
  ASSERT_TRUE(TARQBeginEnumObjects((int)lakegen::CENTRE_E, (int)lakegen::CENTRE_N, 5000, 4, CL_KIND_AID, &e));
  EXPECT_FALSE(TARQEnumNextObject(e, &r));
  TARQEndEnumObjects(e);
  // Records decoded: a name of 100 characters cut to 68; a short text of 64
  // without its end cut to 64.
  U8 name[84] = {};
  name[0] = 10;
  name[4] = 2;
  name[6] = 100;
  memset(name + 16, 'n', 68);
  NameRec n;
  ASSERT_TRUE(DecodeNameRec(name, &n));
  EXPECT_EQ(n.length, 68);
  EXPECT_EQ(strlen(n.text), 68u);
  U8 point[76] = {};
  memset(point + 12, 'p', 64);
  PointRec p;
  ASSERT_TRUE(DecodePointRec(point, &p));
  EXPECT_EQ(strlen(p.text), 64u);
  EXPECT_EQ(p.kind, CL_KIND_LABELLED);
  point[8] = 0x20, point[9] = 0x4E;  // x 20000
  EXPECT_FALSE(DecodePointRec(point, &p)) << "outside its cell";
  // A long text of 1500 characters is cut to 1023.
  Put("mntext.bin", container(4, {{4, std::vector<unsigned char>(1500, 'x')}}));
  PointRec q{};
  q.id = 4;
  q.flag = 2;
  WantExtendedText = 1;
  char* t = nullptr;
  EXPECT_EQ(GetObjectText(&q, &t), 1023);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(strlen(t), 1023u);
  cl_free(t);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}
