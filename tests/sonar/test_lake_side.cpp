// The lake heard by the side-looking beams: the down-looking ping up to the
// bottom straight below, then the floor out to the side at its slant
// ranges, with the shadows of rocks and of a drop-off; and the fake
// coprocessor's channels, whose imaging elements look down for a
// down-imaging transducer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <time.h>

#include "common/datadict.h"
#include "pelvar_task_test.h"
#include "sonar/s_lake.h"
#include "sonar/s_transducer.h"
#include "system/h_database.h"

namespace {

constexpr U32 SAMPLES = 2000;
constexpr U32 C = 1463;
constexpr double METRES_PER_SAMPLE = 26.0 * C / 2000000.0;

std::vector<U8> SidePing(U32 counter, U8 beam, U32 seed = 5) {
  std::vector<U8> s(SAMPLES);
  S_LAKE_vSidePing(counter, beam, C, s.data(), SAMPLES, &seed);
  return s;
}

// The mean of the samples heard from the floor 0.3 m either side of a
// distance out to the side.
double FloorLevel(const std::vector<U8>& s, U32 counter, U8 beam, float across) {
  const double d = S_LAKE_fDepth(counter, beam, nullptr, nullptr);
  double sum = 0;
  int n = 0;
  for (float x = across - 0.3f; x <= across + 0.3f; x += 0.05f) {
    const double below = d - S_LAKE_fSideFloor(counter, beam, x);
    const U32 i = (U32)(std::sqrt(x * x + below * below) / METRES_PER_SAMPLE);
    if (i < SAMPLES) sum += s[i], n++;
  }
  return n ? sum / n : 0;
}

}  // namespace

// Up to the bottom straight below the side ping is the down-looking ping
// (where nothing stands up from the floor); the down-looking beams are not
// changed.
TEST(LakeSide, TheWaterColumnIsTheDownLookingPing) {
  for (U8 beam = 0; beam < 4; beam++)
    for (U32 counter : {200u, 3000u, 5000u}) {
      std::vector<U8> down(SAMPLES);
      U32 seed = 5;
      S_LAKE_vPing(counter, beam, C, down.data(), SAMPLES, &seed);
      const std::vector<U8> side = SidePing(counter, beam);
      const U32 bottom = S_LAKE_u32Sample(S_LAKE_fDepth(counter, beam, nullptr, nullptr), C);
      const U32 end = beam < 2 ? SAMPLES : bottom;
      for (U32 i = 0; i < end; i++) ASSERT_EQ(side[i], down[i]) << "beam " << int(beam) << " at " << counter << " sample " << i;
    }
}

// Out to the side the floor is heard, weaker than the bottom below; behind
// a rock it lies in the rock's shadow, and the rock's face is bright.
TEST(LakeSide, RocksStandOutAndCastShadows) {
  const U8 beam = 2;
  // The boulder 6 m out on the left at ping 1650; at ping 1500 the floor
  // there is open.
  const std::vector<U8> open = SidePing(1500, beam), rock = SidePing(1650, beam);
  EXPECT_GT(FloorLevel(open, 1500, beam, 4.0f), 30.0) << "the floor 4 m out";
  EXPECT_GT(FloorLevel(open, 1500, beam, 8.3f), 25.0) << "the floor 8.3 m out";
  EXPECT_LT(FloorLevel(rock, 1650, beam, 8.3f), 5.0) << "in the boulder's shadow";
  EXPECT_GT(FloorLevel(rock, 1650, beam, 5.4f), FloorLevel(open, 1500, beam, 5.4f) + 20.0) << "the boulder's face";
  const U32 bottom = S_LAKE_u32Sample(S_LAKE_fDepth(1500, beam, nullptr, nullptr), C);
  U8 top = 0, floor = 0;
  for (U32 i = bottom; i < bottom + 10; i++) top = std::max(top, open[i]);
  for (U32 i = bottom + 100; i < SAMPLES; i++) floor = std::max(floor, open[i]);
  EXPECT_GT(top, floor) << "the bottom below is the strongest return";
}

// Where the floor drops away it falls out of sight for a stretch.
TEST(LakeSide, ADropOffCastsAShadow) {
  const U8 beam = 3;  // the drop-off 8 m out on the right from ping 2600
  EXPECT_LT(S_LAKE_fSideFloor(3000, beam, 11.0f), S_LAKE_fSideFloor(3000, beam, 7.0f) - 2.5f);
  const std::vector<U8> s = SidePing(3000, beam);
  EXPECT_LT(FloorLevel(s, 3000, beam, 9.0f), 5.0);
  EXPECT_GT(FloorLevel(SidePing(2400, beam), 2400, beam, 9.0f), 25.0) << "before the drop-off";
}

// ---- The fake coprocessor's channels ---------------------------------------------------------

namespace {

// The echo heard from deep below the bottom: the mean of the 40 samples
// just before the bottom's second echo (where the bottom's own tail has
// died away), and the largest rise of an 8-sample mean above its lowest
// since the bottom's peak (a rock coming back after its shadow).
struct BelowTheBottom {
  double deep = 0, climb = 0;
};
BelowTheBottom Below(const std::vector<U8>& s, U32 bottom) {
  BelowTheBottom b;
  const U32 end = std::min<U32>(SAMPLES, 2 * bottom) - 8;
  for (U32 i = end - 40; i < end; i++) b.deep += s[i] / 40.0;
  double lowest = 1e9;
  for (U32 i = bottom + 25; i < end; i++) {
    double mean = 0;
    for (U32 k = 0; k < 8; k++) mean += s[i + k] / 8.0;
    lowest = std::min(lowest, mean);
    b.climb = std::max(b.climb, mean - lowest);
  }
  return b;
}

U32 SceneCounter() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (U32)(((U64)now.tv_sec * 20 + (U64)now.tv_nsec / 50000000) % S_LAKE_TRACK_LENGTH);
}

U32 BottomSample(U32 counter, U8 beam) { return S_LAKE_u32Sample(S_LAKE_fDepth(counter, beam, nullptr, nullptr), C); }

}  // namespace

// A down-imaging transducer's elements (channels 1 and 2) look down: below
// the bottom's return only its tail dies away, no rock or floor comes back
// from beside the boat. A side-imaging transducer's elements hear the floor
// out to the side after the bottom below, and channel 0 is the 2D beam
// either way.
TEST(LakeScene, DownImagingElementsHearNothingBelowTheBottom) {
  int sideFloorHeard = 0, sidePings = 0;
  for (U32 counter = 100; counter < S_LAKE_TRACK_LENGTH; counter += 350)
    for (U8 channel : {1, 2}) {
      const U8 beam = channel + 1;
      std::vector<U8> down(SAMPLES), side(SAMPLES);
      U32 seed = 7;
      S_LAKE_vScenePing(counter, channel, 455, TRUE, down.data(), SAMPLES, &seed);
      const BelowTheBottom d = Below(down, BottomSample(counter, beam));
      EXPECT_LT(d.deep, 55.0) << "channel " << int(channel) << " at " << counter;
      EXPECT_LT(d.climb, 15.0) << "channel " << int(channel) << " at " << counter;
      seed = 7;
      S_LAKE_vScenePing(counter, channel, 455, FALSE, side.data(), SAMPLES, &seed);
      sidePings++;
      const BelowTheBottom f = Below(side, BottomSample(counter, beam));
      if (f.deep > 55.0) sideFloorHeard++;
    }
  EXPECT_GT(sideFloorHeard, sidePings * 3 / 4) << "the side elements hear the floor beside the boat";
  for (BOOLEAN bDown : {FALSE, TRUE}) {
    std::vector<U8> a(SAMPLES), b(SAMPLES);
    U32 seedA = 3, seedB = 3;
    S_LAKE_vScenePing(1500, 0, 200, bDown, a.data(), SAMPLES, &seedA);
    S_LAKE_vPing(1500, 1, C, b.data(), SAMPLES, &seedB);
    EXPECT_TRUE(std::equal(a.begin() + 40, a.end(), b.begin() + 40)) << "channel 0 at 200 kHz hears beam 1";
  }
}

// The unit's scene asks whether the connected transducer is a down-imaging
// one: then its imaging channel hears nothing from beside the boat.
using LakeSceneOfTheUnit = PelvarDatabaseTest;

TEST_F(LakeSceneOfTheUnit, ImagingChannelsLookDownForADownImagingTransducer) {
  S_LAKE_vSetDownImaging(S_TRANSDUCER_bIsPlumbscan);
  for (U32 id : {15u, 17u, 18u}) {
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), id, P_NORMAL);
    std::vector<U8> s(SAMPLES);
    U32 before, after;
    do {  // the track advances with the clock: 20 ping counts a second
      before = SceneCounter();
      S_LAKE_vCoprocessorScene(2, 455, s.data(), SAMPLES);
      after = SceneCounter();
    } while (before != after);
    EXPECT_LT(Below(s, BottomSample(before, 3)).deep, 55.0) << "transducer " << id << " at " << before;
  }
  S_LAKE_vSetDownImaging(nullptr);
}
