// The contour sets of the test lake card (see lakegen_card.h): depth models
// of one line each, and where their lines are drawn.
#include <math.h>

#include "lakegen/lakegen_card.h"

namespace lakegen {

namespace {

// The square of water round the lake's middle; land outside.
constexpr double WATER_HALF = 2000;

bool bInWater(double e, double n) { return fabs(e - CENTRE_E) <= WATER_HALF && fabs(n - CENTRE_N) <= WATER_HALF; }

int StepDepth30(double e, double n, bool) { return bInWater(e, n) ? (n < CENTRE_N ? 30 : 20) : LAND; }
int StepDepth10(double e, double n, bool) { return bInWater(e, n) ? (n < CENTRE_N ? 10 : 5) : LAND; }
int EdgeDepth(double e, double n, bool) { return bInWater(e, n) ? (n < TILE_EDGE_N ? 30 : 20) : LAND; }
int PitDepth(double e, double n, bool) {
  if (!bInWater(e, n)) return LAND;
  return hypot(e - CENTRE_E, n - CENTRE_N) < PIT_RADIUS ? 40 : 20;
}

// The line is drawn only within its length and a few metres of its
// northing (the rest of the areas' edges are left out).
bool bOffLine(double e, double n, double lineN) {
  return fabs(e - CENTRE_E) > CONTOUR_HALF_LENGTH || fabs(n - lineN) > 2 * CONTOUR_PIXEL;
}
bool StraightOnly(double e, double n) { return bOffLine(e, n, CENTRE_N); }
bool EdgeOnly(double e, double n) { return bOffLine(e, n, TILE_EDGE_N); }
bool StraightWithGaps(double e, double n) {
  const double dx = e - CENTRE_E;
  return StraightOnly(e, n) || (dx > GAP4_WEST_E && dx < GAP4_WEST_E + 4 * CONTOUR_PIXEL) ||
         (dx > GAP5_EAST_E && dx < GAP5_EAST_E + 5 * CONTOUR_PIXEL);
}

}  // namespace

bool ContourSet(const std::string& name, Set* pSet) {
  Set set;
  set.bObjects = false;
  set.levels = {{1, 32, 64}, {2, CONTOUR_PIXEL, 256}};
  if (name == "straight") {
    set.depth = StepDepth30, set.gap = StraightOnly;
  } else if (name == "straight10") {
    set.depth = StepDepth10, set.gap = StraightOnly;
  } else if (name == "gaps") {
    set.depth = StepDepth30, set.gap = StraightWithGaps;
  } else if (name == "wide") {
    set.depth = StepDepth30, set.gap = StraightOnly, set.lineWidth = 2;
  } else if (name == "tile-edge") {
    set.depth = EdgeDepth, set.gap = EdgeOnly, set.lineWidth = 2;
  } else if (name == "closed") {
    set.depth = PitDepth;
  } else if (name == "curved") {
    set.depth = BowlDepth;
  } else {
    return false;
  }
  set.folder = pSet->folder;
  *pSet = set;
  return true;
}

}  // namespace lakegen
