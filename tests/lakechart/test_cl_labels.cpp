// Label placement after rotation: names competing for room by priority,
// equal shields kept apart, the name thresholds by scale, depth labels
// (value, offset, metric quarter metres, flip, thinning and its "!"
// exemption), texts upright at every heading, and golden pictures of the
// generated set with its labels, shields and symbols at two scales and two
// headings judged by ImageMagick's compare.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_labels.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_utm.h"

namespace {

using Labels = LakeFixture;

// The name slots of a placement, for the cases that place names alone.
struct Slots {
  std::vector<NameSlot> slots;
  explicit Slots(int n) : slots((size_t)n) {
    NamesOnScreenBuffer = slots.data();
    nNamesOnScreen = 0;
    MaxNamesOnScreen = n;
  }
  ~Slots() { NamesOnScreenBuffer = nullptr; }
};

ClError LabelsRender(ClInstanceHandle h, double scale, bool northUp, int heading, std::vector<U32>* pRgb, int w = 400,
                     int hgt = 300, double dx = 0, double dy = 0) {
  std::vector<U8> px((size_t)w * hgt);
  ClBitmap b{w, hgt, px.data()};
  ClRenderChartParams p{};
  double lat = 0, lon = 0;
  UTMtoLL(CL_WGS84, lakegen::CENTRE_N + dy, lakegen::CENTRE_E + dx, lakegen::ZONE, 1, &lat, &lon);
  p.dblLatitude = lat, p.dblLongitude = lon, p.dblScale = scale;
  p.bIsNorthUp = northUp ? 1 : 0, p.iHeadingRotation = heading;
  p.iWantDepthColors = 4, p.iWantContourLines = 1;
  const ClError e = ClRenderChart(h, &p, &b, nullptr, 0);
  ClPalette* pal = nullptr;
  ClGetChartPalette(h, &pal);
  if (pRgb != nullptr) {
    pRgb->resize(px.size());
    for (size_t i = 0; i < px.size(); i++) {
      const ClColor& k = pal->colors[px[i]];
      (*pRgb)[i] = ClRgb(k.ucRed, k.ucGreen, k.ucBlue);
    }
  }
  return e;
}

}  // namespace

// A name over a lower priority one replaces it, over a higher one is
// dropped; one apart takes a slot of its own.
TEST(NameRoom, PriorityDecidesOverlappingNames) {
  Slots s(4);
  MinDistBetweenShields = 100;
  const MnMxL a{0, 0, 100, 20}, b{50, 10, 150, 30}, c{500, 0, 600, 20};
  EXPECT_EQ(RoomForNameOnScreen("Mill Pond", 9, 0, 100, 14, 1, 2, &a), 1);
  EXPECT_EQ(RoomForNameOnScreen("Lake Tarnwater", 14, 0, 5000, 14, 1, 2, &b), 0) << "replaces, no new slot";
  ASSERT_EQ(nNamesOnScreen, 1);
  EXPECT_STREQ(NamesOnScreenBuffer[0].text, "Lake Tarnwater");
  EXPECT_EQ(NamesOnScreenBuffer[0].box.minX, 50);
  EXPECT_EQ(RoomForNameOnScreen("Mill Pond", 9, 0, 100, 14, 1, 2, &a), 0) << "dropped";
  EXPECT_STREQ(NamesOnScreenBuffer[0].text, "Lake Tarnwater");
  EXPECT_EQ(RoomForNameOnScreen("Far Lake", 8, 0, 1, 14, 1, 2, &c), 1);
  EXPECT_EQ(nNamesOnScreen, 2);
}

// Two shields of one number closer than MinDistBetweenShields: the second
// is left out; another number, or far enough, is placed.
TEST(NameRoom, EqualShieldsKeepTheirDistance) {
  Slots s(8);
  MetersPerPixel = 2;
  MinDistBetweenShields = (int)(MetersPerPixel * 100);  // 100 pixels
  const MnMxL a = ClNameBox(1000, 1000, 2, 14);
  const MnMxL near = ClNameBox(1000 + 300, 1000, 2, 14), far = ClNameBox(1000 + 500, 1000, 2, 14);
  EXPECT_EQ(RoomForNameOnScreen("12", 2, 5001, 0, 14, 1, 2, &a), 1);
  EXPECT_EQ(RoomForNameOnScreen("12", 2, 5001, 0, 14, 1, 2, &near), 0);
  EXPECT_EQ(RoomForNameOnScreen("13", 2, 5001, 0, 14, 1, 2, &near), 1) << "another number";
  EXPECT_EQ(RoomForNameOnScreen("12", 2, 5001, 0, 14, 1, 2, &far), 1);
  EXPECT_EQ(nNamesOnScreen, 3);
  // The box of n characters of size s: half width m x s / 2 x (n / 2 + 1).
  const MnMxL box = ClNameBox(1000, 1000, 5, 14);
  EXPECT_EQ(box.maxX - 1000, 42);
  EXPECT_EQ(box.maxY - 1000, 30);
}

// Many names offered in turn end in the same slots as the rule says them
// slot by slot (the first slot a name overlaps takes it when of lower
// priority and refuses it either way; an equal shield too near before it
// refuses it), also after the slots were emptied from outside.
TEST(NameRoom, ManyNamesFollowTheRuleSlotBySlot) {
  MetersPerPixel = 1;
  MinDistBetweenShields = 100;
  unsigned seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  struct Offer {
    std::string text;
    int shield, priority;
    MnMxL box;
  };
  std::vector<Offer> offers;
  for (int i = 0; i < 1500; i++) {
    Offer o{"N" + std::to_string(next() % 40), i % 7 == 0 ? 5001 : 0, (int)(next() % 1000), {}};
    o.box = ClNameBox((S32)(next() % 1024), (S32)(next() % 768), (int)o.text.size(), 14);
    offers.push_back(o);
  }
  const int max = 200;
  Slots s(max);
  for (int round = 0; round < 2; round++) {
    std::vector<NameSlot> want;
    for (const Offer& o : offers) {
      MnMxL grown = o.box, other{};
      InflateMnMxL(&grown, MinDistBetweenShields);
      bool refused = false;
      for (NameSlot& w : want) {
        if (o.box.minX <= w.box.maxX && w.box.minX <= o.box.maxX && o.box.minY <= w.box.maxY &&
            w.box.minY <= o.box.maxY) {
          if (w.priority < o.priority) {
            w.box = o.box, w.priority = o.priority, w.shieldType = o.shield;
            snprintf(w.text, sizeof w.text, "%s", o.text.c_str());
          }
          refused = true;
          break;
        }
        other = w.box;
        InflateMnMxL(&other, MinDistBetweenShields);
        if (o.shield != 0 && w.shieldType == o.shield && o.text == w.text && other.minX <= grown.maxX &&
            grown.minX <= other.maxX && other.minY <= grown.maxY && grown.minY <= other.maxY) {
          refused = true;
          break;
        }
      }
      if (refused || (int)want.size() >= max) continue;
      NameSlot w{};
      w.box = o.box, w.priority = o.priority, w.shieldType = o.shield;
      snprintf(w.text, sizeof w.text, "%s", o.text.c_str());
      want.push_back(w);
    }
    for (const Offer& o : offers)
      RoomForNameOnScreen(o.text.c_str(), (int)o.text.size(), o.shield, o.priority, 14, 1, 2, &o.box);
    ASSERT_EQ(nNamesOnScreen, (int)want.size()) << "round " << round;
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_STREQ(NamesOnScreenBuffer[i].text, want[i].text) << i;
      EXPECT_EQ(NamesOnScreenBuffer[i].priority, want[i].priority) << i;
      EXPECT_EQ(NamesOnScreenBuffer[i].box.minX, want[i].box.minX) << i;
    }
    // Emptied from outside: the next offers start afresh.
    nNamesOnScreen = 0;
  }
}

TEST(NameRoom, NameThresholdsByScale) {
  struct Case {
    double m;
    int lake, city;
  } cases[] = {{60, 14, 2}, {50, 0, 0}, {10, 0, 0}, {150, 1428, 200}};
  for (const Case& c : cases) {
    int lake = -1, city = -1;
    ClNameThresholds(c.m, &lake, &city);
    EXPECT_EQ(lake, c.lake) << c.m;
    EXPECT_EQ(city, c.city) << c.m;
  }
}

TEST(DepthLabelText, ValuesOffsetsMetricAndFlip) {
  struct Case {
    const char* text;
    int offset, metric, angle;
    bool drawn;
    const char* shown;
    int angleOut;
  } cases[] = {
      {"10", 0, 0, 0, true, "10", 0},       {"10", 2, 0, 0, true, "12", 0},       {"10", -10, 0, 0, false, "", 0},
      {"10", -11, 0, 0, false, "", 0},      {"0", 5, 0, 0, false, "", 0},         {"7", 0, 1, 0, true, "1.75", 0},
      {"6", 0, 1, 0, true, "1.5", 0},       {"8", 0, 1, 0, true, "2", 0},         {"10", 0, 0, 1800, true, "10", 3600},
      {"10", 0, 0, 900, true, "10", 900},   {"10", 0, 0, 901, true, "10", 2701},  {"10", 0, 0, 2700, true, "10", 2700},
      {"12345678", 0, 0, 0, false, "", 0}, {"", 0, 0, 0, false, "", 0},
  };
  for (const Case& c : cases) {
    g_nDepthOffset = c.offset;
    isMetricEncoded = c.metric;
    char out[16] = "";
    int angle = -1, value = 0;
    EXPECT_EQ(ClDepthLabel(c.text, (int)strlen(c.text), c.angle, out, sizeof out, &angle, &value), c.drawn) << c.text;
    if (c.drawn) {
      EXPECT_STREQ(out, c.shown) << c.text << " offset " << c.offset;
      EXPECT_EQ(angle, c.angleOut) << c.angle;
    }
  }
  g_nDepthOffset = 0;
  isMetricEncoded = 0;
}

// Thinning: the same value within the same-depth filter is left out,
// another value within the different-depth filter too; outside the view
// nothing is placed.
TEST(DepthLabelText, NearbyLabelsAreThinned) {
  g_Image.bounds = MnMxL{0, 0, 10000, 10000};
  g_nSameDepthFilter = 300;
  g_nDiffDepthFilter = 48;
  nTextInImage = 0;
  struct Case {
    int key, x, y, out;
  } cases[] = {{10, 1000, 1000, 0}, {10, 1200, 1050, 1}, {10, 1200, 1100, 0}, {20, 1030, 1010, 1},
               {20, 1040, 1010, 0}, {30, 20000, 100, 1}};
  for (const Case& c : cases) EXPECT_EQ(FilterNearbyText(c.key, c.x, c.y), c.out) << c.key << " " << c.x;
  DoFilter = 0;
  EXPECT_EQ(FilterNearbyText(10, 1000, 1000), 0);
  DoFilter = 1;
}

// A render of the generated set close up: the depth labels of the lines
// in range; the second "10" beside the first is thinned out, the one
// marked "!" is kept; the aids' symbols are drawn.
TEST_F(Labels, TheGeneratedSetsDepthLabels) {
  WriteSet();
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  const double east10 = lakegen::LAKE_HALF_E * sqrt(0.9 * (1.0 - 10.0 / 60));
  ASSERT_EQ(LabelsRender(h, 2, true, 0, nullptr, 400, 300, east10, 0), clError_Success);
  int tens = 0;
  for (int i = 0; i < g_TextLog.n; i++) tens += strcmp(g_TextLog.e[i].text, "10") == 0;
  EXPECT_EQ(tens, 2) << "three labels of 10 within 60 m: one thinned out";
  ClDestroyInstance(h);
}

// Texts never read upside down: across a turn of the chart through every
// degree, every label's drawn angle lies within a quarter turn of upright.
TEST_F(Labels, TextsStayUprightAtEveryHeading) {
  WriteSet();
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  const double east10 = lakegen::LAKE_HALF_E * sqrt(0.9 * (1.0 - 10.0 / 60));
  int seen = 0;
  for (int heading = 0; heading < 360; heading += 15) {
    ASSERT_EQ(LabelsRender(h, 2, false, heading, nullptr, 200, 150, east10, 0), clError_Success);
    for (int i = 0; i < g_TextLog.n; i++) {
      const int d = g_TextLog.e[i].degrees % 360;
      EXPECT_TRUE(d <= 90 || d >= 270) << "heading " << heading << ": " << g_TextLog.e[i].text << " at " << d;
      seen++;
    }
  }
  EXPECT_GT(seen, 24);
  // And the rule itself, for every angle of a label and every turn.
  for (int rot = 0; rot < 360; rot++)
    for (int a = 10; a < 3600; a += 70) {
      const int d = ClTextAngle(a, rot) % 360;
      ASSERT_TRUE(d <= 90 || d >= 270) << a << " turned " << rot;
    }
  ClDestroyInstance(h);
}

// Golden pictures with the labels, shields and symbols: two scales, north
// up and heading up (made again with PELVAR_UPDATE_GOLDEN=1).
TEST_F(Labels, GoldenPicturesWithLabels) {
  if (system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's compare is not installed";
  WriteSet();
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  const bool update = getenv("PELVAR_UPDATE_GOLDEN") != nullptr;
  struct Case {
    double scale, dx, dy;
    int heading;
    const char* name;
    const char* shield;  // the shield's number drawn once, or none
  } cases[] = {{12, 0, 0, -1, "labels_12m_north.png", nullptr},
               {12, 0, 0, 30, "labels_12m_heading30.png", nullptr},
               {3, 700, 0, -1, "labels_3m_north.png", nullptr},
               {3, 700, 0, 300, "labels_3m_heading300.png", nullptr},
               {8, -3300, 2800, -1, "labels_8m_shield_north.png", "12"},
               {8, -3300, 2800, 300, "labels_8m_shield_heading300.png", "12"}};
  for (const Case& c : cases) {
    std::vector<U32> rgb;
    ASSERT_EQ(LabelsRender(h, c.scale, c.heading < 0, c.heading < 0 ? 0 : c.heading, &rgb, 400, 300, c.dx, c.dy),
              clError_Success)
        << c.name;
    if (c.shield != nullptr) {
      // The two shields of one number 40 m apart: one drawn.
      int shields = 0;
      for (int i = 0; i < g_TextLog.n; i++) shields += strcmp(g_TextLog.e[i].text, c.shield) == 0;
      EXPECT_EQ(shields, 1) << c.name;
    }
    std::vector<U8> bytes(rgb.size() * 3);
    for (size_t i = 0; i < rgb.size(); i++) {
      bytes[3 * i] = (U8)rgb[i];
      bytes[3 * i + 1] = (U8)(rgb[i] >> 8);
      bytes[3 * i + 2] = (U8)(rgb[i] >> 16);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 400;
    image.height = 300;
    image.format = PNG_FORMAT_RGB;
    const std::string out = m_base + "/" + c.name;
    ASSERT_TRUE(png_image_write_to_file(&image, out.c_str(), 0, bytes.data(), 0, nullptr));
    const std::string golden = std::string(PELVAR_SOURCE_DIR) + "/tests/lakechart/golden/" + c.name;
    if (update) std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    std::string result;
    pelvar_test_run("compare -metric AE '" + golden + "' '" + out + "' null: 2>&1", &result);
    EXPECT_EQ(result, "0") << c.name << ": pixels unlike the golden picture";
  }
  ClDestroyInstance(h);
}

// A symbol file that is missing: the picture and the rest of the labels
// are drawn, the render reports the file.
TEST_F(Labels, AMissingSymbolIsReportedAndTheRestDrawn) {
  WriteSet();
  std::filesystem::remove(Folder() + "mn17.bmp");
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LabelsRender(h, 3, true, 0, nullptr, 800, 600), clError_FileIo);
  bool name = false;
  for (int i = 0; i < g_TextLog.n; i++) name = name || strcmp(g_TextLog.e[i].text, "55") == 0;
  EXPECT_TRUE(name) << "the depth labels are drawn still";
  std::filesystem::remove(Folder() + "fonts.txt");
  EXPECT_EQ(LabelsRender(h, 3, true, 0, nullptr, 800, 600), clError_FontFileIo);
  ClDestroyInstance(h);
}

// A chart text of a font size the set's font list lacks is left out (the
// render reports the missing font); a text of a listed size beside it is
// drawn. Two labels written into the chart text file by hand, 600 m apart
// in the view's middle.
TEST_F(Labels, AChartTextOfASizeNotListedIsLeftOut) {
  WriteSet();
  const lakegen::Set set;
  const lakegen::Level& fine = set.levels.back();
  const double side = fine.mpp * fine.tilePx;
  const int tiles = lakegen::TilesPerSide(fine);
  std::map<int, std::vector<unsigned char>> cells;
  struct Label {
    const char* text;
    double dx;
    int size;
  } labels[] = {{"25", -300, 99}, {"35", 300, 14}};
  for (const Label& l : labels) {
    const double e = lakegen::CENTRE_E + l.dx, n = lakegen::CENTRE_N;
    const int col = (int)((e - lakegen::GRID_MIN_E) / side), row = (int)((n - lakegen::GRID_MIN_N) / side);
    const int x = (int)((e - lakegen::GRID_MIN_E - col * side) / side * 10000);
    const int y = 10000 - (int)((n - lakegen::GRID_MIN_N - row * side) / side * 10000);
    std::vector<unsigned char>& r = cells[col + tiles * row];
    for (size_t i = 0; i < strlen(l.text); i++) {
      const int v[6] = {i == 0 ? 0 : 1, (unsigned char)l.text[i], x, y, l.size, 0};
      for (int k = 0; k < 6; k++)
        if (k == 1) {
          r.push_back((unsigned char)v[1]);
          r.push_back(0);
        } else {
          r.push_back((unsigned char)v[k]);
          r.push_back((unsigned char)(v[k] >> 8));
        }
    }
  }
  Put("mnctextA.bin", lakegen::ContainerFile(fine.id, {cells.begin(), cells.end()}, 4));
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LabelsRender(h, 3, true, 0, nullptr, 400, 300), clError_FontFileMissing);
  std::vector<std::string> drawn;
  for (int i = 0; i < g_TextLog.n; i++) drawn.push_back(g_TextLog.e[i].text);
  EXPECT_EQ(drawn, std::vector<std::string>{"35"});
  ClDestroyInstance(h);
}
