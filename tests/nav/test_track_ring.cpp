// The track delta ring: steps, splitting, gap markers, the full ring, the
// 180th meridian, scanning and cutting back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "nav/u_nav_track.h"

namespace {

struct Scanned {
  POINT pt;
  U16 u16Depth;
  TRACKPOINT_TYPE eType;
};

std::unique_ptr<TRACK> NewTrack() {
  auto p = std::make_unique<TRACK>();
  *p = TRACK{};
  return p;
}

std::vector<Scanned> ScanAll(TRACK* pTrack) {
  std::vector<Scanned> v;
  U16 it = 0;
  POINT pt{};
  U16 depth = 0;
  for (int guard = 0; guard < 30000; guard++) {
    TRACKPOINT_TYPE e = U_NAV_eScanTrack(pTrack, &it, &pt, &depth);
    if (e == TRACKPOINT_INVALID) break;
    v.push_back({pt, depth, e});
  }
  return v;
}

// The scan as a plain reading of the ring's rules, one entry at a time: the
// reference the quick scan must agree with, call for call.
TRACKPOINT_TYPE ReferenceScan(const TRACK* t, U16* it, POINT* pt, U16* depth) {
  const TRACK_HEADER& h = t->sHeader;
  const U16 i = *it;
  if (i >= h.u16Count || h.u16Count > MAX_TRACK_DELTAS + 1 || h.u16FirstDelta >= MAX_TRACK_DELTAS) {
    *it = (U16)(i + 1);
    return TRACKPOINT_INVALID;
  }
  if (i == 0) {
    *pt = h.ptFirst;
    *depth = 0;
    *it = 1;
    return TRACKPOINT_NORMAL;
  }
  auto entry = [&](U32 k) { return t->aDelta[(h.u16FirstDelta + k) % MAX_TRACK_DELTAS]; };
  U32 k = i - 1u;
  TRACKPOINT_TYPE e = TRACKPOINT_NORMAL;
  const U32 nEntries = h.u16Count - 1u;
  if (k + 2 < nEntries && entry(k).x == 32767 && entry(k).y == 32767 && entry(k + 1).x == -32768 &&
      entry(k + 1).y == -32768) {
    k += 2;
    e = TRACKPOINT_GAP;
  }
  const TRACK_DELTA_DEPTH_TRIPLE d = entry(k);
  // A point handed back from beyond the earth wraps as a 32-bit sum first.
  S64 x = (S32)((S64)pt->x + d.x);
  if (x > 20038300) x -= 40076600;
  else if (x < -20038300) x += 40076600;
  const S32 y = std::clamp((S32)((S64)pt->y + d.y), -15433198, 15433198);
  *pt = POINT{(S32)x, (S32)y};
  *depth = d.u16Depth;
  *it = (U16)(k + 2);
  return e;
}

// Rings of every shape, hostile ones too, scanned from every kind of start
// with every kind of point handed back: each call's result, iterator, point
// and depth equal the reference's.
TEST(TrackRing, ScanAgreesWithTheReferenceOnAnyRing) {
  std::mt19937 rng(129);
  auto pick = [&](U32 n) { return (U32)(rng() % n); };
  auto t = NewTrack();
  const S32 edges[] = {0, 20038300, -20038300, 15433198, -15433198, 20000000, INT32_MAX, INT32_MIN};
  int nGaps = 0, nFolds = 0, nCalls = 0;
  for (int round = 0; round < 300; round++) {
    TRACK_HEADER& h = t->sHeader;
    const U32 shape = pick(6);
    h.u16Count = shape == 0 ? (U16)pick(65536) : shape == 1 ? (U16)(MAX_TRACK_DELTAS + 1) : (U16)pick(MAX_TRACK_DELTAS + 2);
    h.u16FirstDelta = shape == 2 ? (U16)(MAX_TRACK_DELTAS + pick(10)) : (U16)pick(MAX_TRACK_DELTAS);
    h.ptFirst = POINT{(S32)((S64)edges[pick(8)] - (S64)pick(3) * 40000 * (round % 2)), edges[pick(6)] / 2 * (S32)(round % 3)};
    const U32 markerRate = 1 + pick(50);
    for (int j = 0; j < MAX_TRACK_DELTAS; j++) {
      TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[j];
      const U32 r = pick(markerRate * 4);
      if (r == 0) {
        d = {32767, 32767, 0};
      } else if (r == 1) {
        d = {-32768, -32768, 0};
      } else if (r == 2) {
        d = {32767, (S16)pick(65536), 9};
      } else {
        d = {(S16)(pick(65536) - 32768), (S16)(pick(65536) - 32768), (U16)pick(65536)};
        if (round % 4 == 0) d.x = (S16)(d.x / 1000), d.y = (S16)(d.y / 1000);
      }
    }
    U16 itNew = (U16)(round % 5 == 0 ? pick(65536) : 0), itRef = itNew;
    POINT ptNew{}, ptRef{};
    U16 dNew = 7, dRef = 7;
    for (int guard = 0; guard < 23000; guard++) {
      // Now and then the caller hands back a point of its own.
      if (pick(1000) == 0) ptNew = ptRef = POINT{edges[pick(8)], edges[pick(8)]};
      const TRACKPOINT_TYPE eRef = ReferenceScan(t.get(), &itRef, &ptRef, &dRef);
      const TRACKPOINT_TYPE eNew = U_NAV_eScanTrack(t.get(), &itNew, &ptNew, &dNew);
      nCalls++;
      ASSERT_EQ(eNew, eRef) << "round " << round << " call " << guard;
      ASSERT_EQ(itNew, itRef) << "round " << round << " call " << guard;
      ASSERT_EQ(ptNew.x, ptRef.x) << "round " << round << " call " << guard;
      ASSERT_EQ(ptNew.y, ptRef.y) << "round " << round << " call " << guard;
      ASSERT_EQ(dNew, dRef) << "round " << round << " call " << guard;
      nGaps += eRef == TRACKPOINT_GAP;
      nFolds += std::abs((S64)ptRef.x) > 20000000 || std::abs((S64)ptRef.y) == 15433198;
      if (eRef == TRACKPOINT_INVALID) break;
    }
  }
  EXPECT_GT(nGaps, 1000);
  EXPECT_GT(nFolds, 1000);
  EXPECT_GT(nCalls, 1000000);
}

// The run interface gives, step for step, what U_NAV_eScanTrack gives: on
// rings recorded near the date line, the poles' edge and with gaps, and
// on hostile rings scanned from any iterator with any point handed back.
TEST(TrackRing, RunsOfStepsAgreeWithThePointByPointScan) {
  std::mt19937 rng(50);
  auto pick = [&](U32 n) { return (U32)(rng() % n); };
  struct Case {
    const char* what;
    S32 x, y;     // the start
    S32 sx, sy;   // the drift a point
    int nPoints;  // added
    U32 gapRate;  // a gap one point in this many (0: none)
  } cases[] = {
      {"lake drift", 100000, 6000000, 0, 0, 5000, 0},
      {"full ring, wrapped, with gaps", -300000, 4000000, 3, -1, 30000, 900},
      {"across the date line", 20030000, 100000, 40, 0, 21000, 0},
      {"up to the northern edge", 5000, 15300000, 0, 30, 9000, 300},
      {"long steps", 0, 0, 9000, 7000, 2000, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = NewTrack();
    POINT p{c.x, c.y};
    for (int i = 0; i < c.nPoints; i++) {
      p.x += c.sx + (S32)pick(61) - 30;
      p.y += c.sy + (S32)pick(41) - 20;
      if (p.x > 20038300) p.x -= 40076600;
      U_NAV_vAddTrackPoint(t.get(), p, (U16)i, c.gapRate != 0 && pick(c.gapRate) == 0 ? TRUE : FALSE);
    }
    const std::vector<Scanned> want = ScanAll(t.get());
    std::vector<Scanned> got;
    U_NAV_vScanTrackPoints(t.get(), [&](POINT pt, U16 d, TRACKPOINT_TYPE e) { got.push_back({pt, d, e}); });
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      ASSERT_EQ(got[i].pt.x, want[i].pt.x) << i;
      ASSERT_EQ(got[i].pt.y, want[i].pt.y) << i;
      ASSERT_EQ(got[i].u16Depth, want[i].u16Depth) << i;
      ASSERT_EQ(got[i].eType, want[i].eType) << i;
    }
  }

  // Hostile rings: every run, from wherever it starts, is what the
  // point-by-point scan gives over the same entries.
  auto t = NewTrack();
  const S32 edges[] = {0, 20038300, -20038300, 15433198, -15433198, 20000000, INT32_MAX, INT32_MIN};
  int nRuns = 0;
  for (int round = 0; round < 200; round++) {
    TRACK_HEADER& h = t->sHeader;
    h.u16Count = round % 4 == 0 ? (U16)pick(65536) : (U16)pick(MAX_TRACK_DELTAS + 2);
    h.u16FirstDelta = round % 7 == 0 ? (U16)(MAX_TRACK_DELTAS + pick(10)) : (U16)pick(MAX_TRACK_DELTAS);
    for (int j = 0; j < MAX_TRACK_DELTAS; j++) {
      TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[j];
      const U32 r = pick(400);
      d = r == 0   ? TRACK_DELTA_DEPTH_TRIPLE{32767, 32767, 0}
          : r == 1 ? TRACK_DELTA_DEPTH_TRIPLE{-32768, -32768, 0}
          : r == 2 ? TRACK_DELTA_DEPTH_TRIPLE{32767, (S16)pick(65536), 9}
          : r == 3 ? TRACK_DELTA_DEPTH_TRIPLE{(S16)pick(65536), 32767, 32767}
          : r < 50 ? TRACK_DELTA_DEPTH_TRIPLE{(S16)pick(65536), (S16)pick(65536), (U16)pick(65536)}
                   : TRACK_DELTA_DEPTH_TRIPLE{(S16)((S32)pick(201) - 100), (S16)((S32)pick(201) - 100), (U16)pick(65536)};
    }
    for (int start = 0; start < 50; start++) {
      U16 it = (U16)(start == 0 ? 1 : pick(start % 5 == 0 ? 65536 : MAX_TRACK_DELTAS + 2));
      POINT pt = start % 3 == 0 ? POINT{edges[pick(8)], edges[pick(8)]}
                                : POINT{(S32)pick(30000000) - 15000000, (S32)pick(20000000) - 10000000};
      const TRACK_DELTA_DEPTH_TRIPLE* d = nullptr;
      const U16 n = U_NAV_nScanTrackRun(t.get(), it, pt, (U16)(start % 4 == 0 ? pick(100) : 0xFFFF), &d);
      nRuns += n > 0;
      U16 itRef = it, depthRef = 0;
      POINT ptRef = pt;
      for (U16 k = 0; k < n; k++) {
        ASSERT_EQ(U_NAV_eScanTrack(t.get(), &itRef, &ptRef, &depthRef), TRACKPOINT_NORMAL) << round << " " << k;
        pt.x += d[k].x;
        pt.y += d[k].y;
        ASSERT_EQ(pt.x, ptRef.x) << round << " " << k;
        ASSERT_EQ(pt.y, ptRef.y) << round << " " << k;
        ASSERT_EQ(d[k].u16Depth, depthRef) << round << " " << k;
      }
      ASSERT_EQ(itRef, (U16)(it + n));
    }
  }
  EXPECT_GT(nRuns, 1000);
}

TEST(TrackRing, FirstStepsStoreDeltas) {
  auto t = NewTrack();
  U_NAV_vAddTrackPoint(t.get(), {100, 200}, 7, FALSE);
  EXPECT_EQ(t->sHeader.u16Count, 1);
  EXPECT_EQ(t->sHeader.ptFirst.x, 100);
  EXPECT_EQ(t->sHeader.ptLast.y, 200);
  U_NAV_vAddTrackPoint(t.get(), {150, 260}, 321, FALSE);
  EXPECT_EQ(t->sHeader.u16Count, 2);
  EXPECT_EQ(t->aDelta[0].x, 50);
  EXPECT_EQ(t->aDelta[0].y, 60);
  EXPECT_EQ(t->aDelta[0].u16Depth, 321);
  EXPECT_EQ(t->sHeader.ptLowerLeft.x, 100);
  EXPECT_EQ(t->sHeader.ptUpperRight.y, 260);

  auto v = ScanAll(t.get());
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].pt.x, 150);
  EXPECT_EQ(v[1].u16Depth, 321);
}

TEST(TrackRing, StepsAcrossMeridiansAndLongJumps) {
  struct Case {
    POINT ptFrom, ptTo;
    std::vector<S16> expectDx;  // the stored eastings, oldest first
    S32 nLastX;
  } cases[] = {
      {{20038000, 0}, {-20038000, 0}, {600}, -20038000},
      {{-5, 0}, {5, 0}, {10}, 5},
      {{0, 0}, {100000, 0}, {25000, 25000, 25000, 25000}, 100000},
      // A jump across the 180th meridian is split the short way.
      {{20030000, 0}, {-20000000, 0}, {23300, 23300}, -20000000},
  };
  for (const Case& c : cases) {
    auto t = NewTrack();
    U_NAV_vAddTrackPoint(t.get(), c.ptFrom, 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), c.ptTo, 5, FALSE);
    ASSERT_EQ(t->sHeader.u16Count, c.expectDx.size() + 1) << c.ptTo.x;
    for (size_t i = 0; i < c.expectDx.size(); i++) EXPECT_EQ(t->aDelta[i].x, c.expectDx[i]) << c.ptTo.x << " " << i;
    EXPECT_EQ(t->sHeader.ptLast.x, c.nLastX);
    auto v = ScanAll(t.get());
    EXPECT_EQ(v.back().pt.x, c.nLastX);
  }
}

TEST(TrackRing, GapMarkerAndScan) {
  auto t = NewTrack();
  U_NAV_vAddTrackPoint(t.get(), {0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), {10, 10}, 1, FALSE);
  U_NAV_vAddTrackPoint(t.get(), {500, 40}, 2, TRUE);
  U_NAV_vAddTrackPoint(t.get(), {510, 45}, 3, FALSE);
  EXPECT_EQ(t->sHeader.u16Count, 6);
  EXPECT_EQ(t->aDelta[1].x, 32767);
  EXPECT_EQ(t->aDelta[2].y, -32768);
  EXPECT_EQ(t->aDelta[3].x, 490);
  EXPECT_TRUE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 1));
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 0));

  auto v = ScanAll(t.get());
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1].eType, TRACKPOINT_NORMAL);
  EXPECT_EQ(v[2].eType, TRACKPOINT_GAP);
  EXPECT_EQ(v[2].pt.x, 500);
  EXPECT_EQ(v[3].pt.x, 510);
  EXPECT_EQ(v[3].eType, TRACKPOINT_NORMAL);

  // Scanning a track of n points without gaps gives n points, then nothing.
  auto u = NewTrack();
  for (int i = 0; i < 40; i++) U_NAV_vAddTrackPoint(u.get(), {i * 3, -i}, (U16)i, FALSE);
  auto w = ScanAll(u.get());
  ASSERT_EQ(w.size(), 40u);
  for (int i = 0; i < 40; i++) EXPECT_EQ(w[i].pt.x, i * 3);
}

TEST(TrackRing, FullRingDropsOldestAndGapPairWithItsStep) {
  auto t = NewTrack();
  U_NAV_vAddTrackPoint(t.get(), {0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(t.get(), {1000, 0}, 0, TRUE);  // oldest entries: marker + step
  for (int i = 1; i < MAX_TRACK_DELTAS - 2; i++) U_NAV_vAddTrackPoint(t.get(), {1000 + i, 0}, 0, FALSE);
  ASSERT_EQ(t->sHeader.u16Count, MAX_TRACK_DELTAS + 1);
  POINT ptLastBefore = t->sHeader.ptLast;
  U_NAV_vAddTrackPoint(t.get(), {ptLastBefore.x + 1, 0}, 0, FALSE);
  // The marker and the step after it left together: 3 entries fewer, one more.
  EXPECT_EQ(t->sHeader.u16Count, MAX_TRACK_DELTAS + 1 - 3 + 1);
  EXPECT_EQ(t->sHeader.u16FirstDelta, 3);
  EXPECT_EQ(t->sHeader.ptFirst.x, 1000);
  // The bounding box keeps the dropped points.
  EXPECT_EQ(t->sHeader.ptLowerLeft.x, 0);

  for (int i = 0; i < 10; i++) U_NAV_vAddTrackPoint(t.get(), {t->sHeader.ptLast.x + 1, 0}, 0, FALSE);
  EXPECT_EQ(t->sHeader.u16Count, MAX_TRACK_DELTAS + 1);
  auto v = ScanAll(t.get());
  ASSERT_EQ(v.size(), (size_t)MAX_TRACK_DELTAS + 1);
  EXPECT_EQ(v.back().pt.x, t->sHeader.ptLast.x);
  for (size_t i = 1; i < v.size(); i++) ASSERT_EQ(v[i].pt.x, v[i - 1].pt.x + 1) << i;

  // A gap on a full ring drops the oldest points to make room for its pair.
  U_NAV_vAddTrackPoint(t.get(), {0, 5000}, 0, TRUE);
  EXPECT_EQ(t->sHeader.u16Count, MAX_TRACK_DELTAS + 1);
  EXPECT_EQ(ScanAll(t.get()).back().eType, TRACKPOINT_GAP);
}

TEST(TrackRing, CutBack) {
  auto build = [] {
    auto t = NewTrack();
    POINT pts[] = {{0, 0}, {100, 0}, {200, 100}, {300, 100}};
    for (POINT p : pts) U_NAV_vAddTrackPoint(t.get(), p, 0, FALSE);
    return t;
  };
  struct Case {
    POINT ptRemove;
    BOOLEAN bResult;
    U16 u16Count;
    S32 nLastX, nUpperRightY;
  } cases[] = {
      {{250, 100}, TRUE, 3, 200, 100},   // on the newest step: only the newest point goes
      {{150, 50}, TRUE, 2, 100, 0},      // on the middle step: the box shrinks to what is left
      {{0, 0}, TRUE, 1, 0, 0},           // the oldest point ends the first step: it alone stays
      {{-50, 900}, FALSE, 4, 300, 100},  // off the track: nothing changes
  };
  for (const Case& c : cases) {
    auto t = build();
    EXPECT_EQ(U_NAV_bRemoveTrackPoint(t.get(), c.ptRemove), c.bResult) << c.ptRemove.x;
    EXPECT_EQ(t->sHeader.u16Count, c.u16Count) << c.ptRemove.x;
    if (c.u16Count > 0) {
      EXPECT_EQ(t->sHeader.ptLast.x, c.nLastX) << c.ptRemove.x;
      EXPECT_EQ(t->sHeader.ptUpperRight.y, c.nUpperRightY) << c.ptRemove.x;
    }
  }
  auto empty = NewTrack();
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(empty.get(), {0, 0}));

  // Cutting into the step after a gap takes the marker with it, so the track
  // never ends on a marker.
  auto g = NewTrack();
  U_NAV_vAddTrackPoint(g.get(), {0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(g.get(), {10, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(g.get(), {5000, 0}, 0, TRUE);
  U_NAV_vAddTrackPoint(g.get(), {5100, 0}, 0, FALSE);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(g.get(), {3000, 0}));
  EXPECT_EQ(g->sHeader.u16Count, 2);
  EXPECT_EQ(g->sHeader.ptLast.x, 10);
}

TEST(TrackRing, HostileHeaderIsNeverWrittenThrough) {
  auto t = NewTrack();
  t->sHeader.u16Count = 60000;
  t->sHeader.u16FirstDelta = 40000;
  U16 it = 5;
  POINT pt{};
  U16 d = 0;
  EXPECT_EQ(U_NAV_eScanTrack(t.get(), &it, &pt, &d), TRACKPOINT_INVALID);
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(t.get(), {0, 0}));
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 50000));
  U_NAV_vAddTrackPoint(t.get(), {7, 8}, 0, FALSE);
  EXPECT_EQ(t->sHeader.u16Count, 1);
  U_NAV_vClearTrack(&t->sHeader);
  EXPECT_EQ(t->sHeader.u16Count, 0);
}

}  // namespace
