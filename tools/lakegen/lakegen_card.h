// The test lake card: lake chart sets for any of a card's folders, in the
// layouts of the lake chart library (lakechart/cl_files.h and the files
// told in docs/chart-engine.md). The lake is an oval bowl over the test
// chart card's island area (its middle that of the card's detailed map,
// 1206000, 5704500 Mercator metres), deepest in its middle, laid out in UTM
// metres of zone 32 north; its lake list names two lakes and the stand-in
// grid's object texts sit at the middle.
#pragma once

#include <string>
#include <vector>

namespace lakegen {

// The lake's middle and half extent (degrees) in the lake list and the
// stand-in grid; the same middle in UTM zone 32 north (GeoConvert -u -z 32).
constexpr double CENTRE_LAT = 45.7163;
constexpr double CENTRE_LON = 10.8333;
constexpr double HALF_LAT = 0.030;
constexpr double HALF_LON = 0.045;
constexpr int ZONE = 32;
constexpr double CENTRE_E = 642679.845;
constexpr double CENTRE_N = 5064161.685;
constexpr int COLS = 240;
constexpr int ROWS = 160;
// The deepest depth: feet, or quarter metres in a metric set.
constexpr int DEEPEST_FEET = 60;
constexpr int DEEPEST_QUARTER_METRES = 72;
constexpr int BAND_STEP_FEET = 5;
constexpr int BAND_STEP_QUARTER_METRES = 6;
// The object text at the middle: two lines, the second with a tab.
constexpr const char* MIDDLE_TEXT = "Deep Hole\nDepth 60 ft\tmud";

// The grid levels of a set: identifier (in file names), metres per pixel
// of its tiles and their side in pixels; coarsest first. Every level
// covers the same square of GRID_SIDE metres from (GRID_MIN_E, GRID_MIN_N).
struct Level {
  int id;
  double mpp;
  int tilePx;
};
constexpr double GRID_MIN_E = 638464;
constexpr double GRID_MIN_N = 5059584;
constexpr double GRID_SIDE = 8192;
// The map prefix of the sets' file names.
constexpr const char* MAP_PREFIX = "mn";

// The LLTRAN.txt correction written with a set: one cell of the whole grid
// square, shifting every point by these metres.
constexpr double LLTRAN_SHIFT_E = 1.5;
constexpr double LLTRAN_SHIFT_N = -2.5;

struct Set {
  std::string folder;  // below the card root: "", "RQ1/", "AER/" ...
  bool bMetric = false;
  std::string cardName = "LAKE CARD";
  bool bLakeList = true;
  bool bContourFollowing = true;  // the grid trailer's contour-following marker
  std::vector<Level> levels = {{1, 32, 256}, {2, 16, 256}, {3, 4, 256}};
};

// Writes one set into <root>/<folder>Tarnwright/.
bool WriteSet(const std::string& root, const Set& set, std::string* pError);
// The lake card of the program tests: the base set alone.
bool WriteCard(const std::string& root, std::string* pError);

// The bytes of the files of a set (for the fuzz corpus and the tests).
std::vector<unsigned char> DepthFile(const Set& set);
std::vector<unsigned char> SetupFile(const Set& set);
std::vector<unsigned char> GridFile(const Set& set);
std::vector<unsigned char> SymbolFile(const Set& set);
std::string LakeListText(void);
std::string TuningText(void);
std::string CorrectionText(void);

// The depth symbols of a set: symbol k (from 0) is the contour value
// k x band step for k = 0 .. CONTOURS - 1, and the depth area from
// (k - CONTOURS) x band step to one band step deeper above that.
constexpr int CONTOURS = 13;
constexpr int AREAS = 12;

}  // namespace lakegen
