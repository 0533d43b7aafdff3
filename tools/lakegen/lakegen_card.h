// The test lake card: lake chart sets in the least lake library's layout
// (lakechart/cl_chart.h) for any of a card's folders. The lake is an oval
// bowl over the test chart card's island area (its middle that of the
// card's detailed map, 1206000, 5704500 Mercator metres), deepest in its
// middle; its
// lake list names two lakes and its object texts sit at the middle.
#pragma once

#include <string>
#include <vector>

namespace lakegen {

// The lake's middle and half extent (degrees); the depth grid's size.
constexpr double CENTRE_LAT = 45.7163;
constexpr double CENTRE_LON = 10.8333;
constexpr double HALF_LAT = 0.030;
constexpr double HALF_LON = 0.045;
constexpr int COLS = 240;
constexpr int ROWS = 160;
// The deepest depth: feet, or quarter metres in a metric set.
constexpr int DEEPEST_FEET = 60;
constexpr int DEEPEST_QUARTER_METRES = 72;
constexpr int BAND_STEP_FEET = 5;
constexpr int BAND_STEP_QUARTER_METRES = 6;
// The object text at the middle: two lines, the second with a tab.
constexpr const char* MIDDLE_TEXT = "Deep Hole\nDepth 60 ft\tmud";

struct Set {
  std::string folder;  // below the card root: "", "RQ1/", "AER/" ...
  bool bMetric = false;
  std::string cardName = "LAKE CARD";
  bool bLakeList = true;
};

// Writes one set into <root>/<folder>Tarnwright/.
bool WriteSet(const std::string& root, const Set& set, std::string* pError);
// The lake card of the program tests: the base set alone.
bool WriteCard(const std::string& root, std::string* pError);
// The bytes of the depth file of a set (for the fuzz corpus).
std::vector<unsigned char> DepthFile(const Set& set);

}  // namespace lakegen
