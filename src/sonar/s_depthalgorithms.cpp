/*
 * Picks the bottom among a ping's echo candidates and carries the lock on it from ping to ping.
 * The window test searches around the tracked depth once locked, and around the last strongest
 * echo before that, then writes its findings back to the tracker for the next call. It relies on
 * the list being sorted strongest first. The second-return test compares the candidates of a
 * single ping with each other. Candidates are compared in sample indices, while the tracker holds
 * round-trip microseconds.
 */
#include "sonar/s_depthalgorithms.h"

#include <algorithm>
#include <limits>

#include "sonar/t_n_process.h"

namespace {

constexpr U8 LOCKED_ABOVE = 3;
constexpr U32 LOSS_MS = 2500;
constexpr U32 LOSS_MS_DEEP = 5000;
constexpr double LOSS_DEEP_METRES = 600.0;
constexpr U8 STRONG_RAW_PEAK = 229;

U32 u32Sound() { return g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463; }

U32 u32Idx(const TARGETCANDIDATE& c, BOOLEAN bUsePeak) { return bUsePeak ? c.u32PeakIndex : c.u32StartIndex; }

// Stops at 255, since a wrap to 0 would drop a long-held lock.
U8 u8Increment(U8 c) { return c == 255 ? c : static_cast<U8>(c + 1); }

}  // namespace

U8 S_DEPTHALGORITHMS_u8WindowTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                  U32 u32SamplePeriodMicroseconds, BOTTOMTRACKER* pBottomTrackerInfo, BOOLEAN bUsePeak,
                                  U32 u32TimeStampMs) {
  if (pCandidates == nullptr || pBottomTrackerInfo == nullptr || u32Candidates == 0 || u32SamplePeriodMicroseconds == 0)
    return DEPTH_NO_CANDIDATE;
  BOTTOMTRACKER& t = *pBottomTrackerInfo;
  const U32 v = u32Sound();
  const U32 period = u32SamplePeriodMicroseconds;
  const BOOLEAN bLocked = t.u8LockedCounter > LOCKED_ABOVE;
  const U32 prev = bLocked ? t.u32LastLockedDepthMicroseconds : t.u32PrevTallestDepthMicroseconds;
  const U64 prevIndex = prev / period;
  // Unsigned subtraction keeps the span right when the millisecond clock wraps. It is taken before
  // the lock time is overwritten below.
  const U32 elapsed = u32TimeStampMs - t.u32LastLockTimeMs;

  // Round-trip times: at 1463 m/s, 6096000 / v is 4166 microseconds, or 10 feet. The half window
  // starts at 1.5 feet for depths below 5 feet, then steps to 2.5, 5 and 10 feet.
  U32 defaultHalf = 6096000 / v;
  if (prev < 3048000 / v)
    defaultHalf = 914400 / v;
  else if (prev < 6096000 / v)
    defaultHalf = 1524000 / v;
  else if (prev < 12192000 / v)
    defaultHalf = 3048000 / v;
  // 64 bits: a foot per 100 ms overflows 32 bits after some 700 s without a
  // lock (the first ping of a beam counts from 0)
  const U64 half = static_cast<U64>(defaultHalf) + prev / 50 + ((static_cast<U64>(elapsed) / 100) * 609600) / v;
  t.u32DepthWindowSizeDividedBy2 = static_cast<U32>(std::min<U64>(half, std::numeric_limits<U32>::max()));
  const U64 halfIndex = half / period;
  const U64 lo = prevIndex > halfIndex ? prevIndex - halfIndex : 0;
  const U64 hi = prevIndex + halfIndex;
  auto inside = [&](const TARGETCANDIDATE& c) {
    const U64 i = u32Idx(c, bUsePeak);
    return i > lo && i < hi;
  };

  if (!bLocked) t.u64LockedEnergy = 0;
  const TARGETCANDIDATE& strongest = pCandidates[0];
  const U32 strongestIdx = u32Idx(strongest, bUsePeak);
  U8 chosen = DEPTH_NO_CANDIDATE;
  if (inside(strongest)) {
    t.u8LockedCounter = u8Increment(t.u8LockedCounter);
    t.u8TallestLockedCounter = 0;
    t.u64TallestEnergy = 0;
    t.u64LockedEnergy = strongest.u64Energy;
    chosen = 0;
  } else {
    // The first hit is the strongest echo inside the window. The bound on k keeps an index from
    // reaching 255, which means no candidate.
    for (U32 k = 1; k < u32Candidates && k < DEPTH_NO_CANDIDATE; k++) {
      if (inside(pCandidates[k])) {
        t.u8LockedCounter = u8Increment(t.u8LockedCounter);
        t.u64LockedEnergy = pCandidates[k].u64Energy;
        chosen = static_cast<U8>(k);
        break;
      }
    }
    // a much stronger echo near the previous strongest one takes the lock
    const U32 tenFeet = 6096000 / v / period;
    const U32 prevTallestIndex = t.u32PrevTallestDepthMicroseconds / period;
    const U32 distance = strongestIdx > prevTallestIndex ? strongestIdx - prevTallestIndex : prevTallestIndex - strongestIdx;
    if (t.u8LockedCounter > LOCKED_ABOVE && strongest.u64Energy > 100 &&
        strongest.u64Energy > 10 * t.u64LockedEnergy && distance < tenFeet) {
      // Set to exactly 3, so that the tracked depth below jumps to this echo instead of following
      // by limited steps.
      t.u8LockedCounter = LOCKED_ABOVE;
      t.u8TallestLockedCounter = 0;
      t.u64LockedEnergy = strongest.u64Energy;
      chosen = 0;
    }
    if (chosen == DEPTH_NO_CANDIDATE) {
      const double trackedMetres = t.u32LastLockedDepthMicroseconds * static_cast<double>(v) * 0.0000005;
      // A miss keeps the count until the time runs out: 800000 microseconds at 1463 m/s is 585 m,
      // so the limit is 2500 ms. The lock time is left alone, which keeps the window widening.
      if (elapsed > (trackedMetres > LOSS_DEEP_METRES ? LOSS_MS_DEEP : LOSS_MS)) t.u8LockedCounter = 0;
      t.u32PrevTallestDepthMicroseconds = strongestIdx * period;
      return DEPTH_NO_CANDIDATE;
    }
  }

  const U32 sel = u32Idx(pCandidates[chosen], bUsePeak) * period;
  t.u32LastLockTimeMs = u32TimeStampMs;
  // A count of 3 seeds the tracked depth, which becomes the window's centre once the count is
  // higher.
  if (t.u8LockedCounter == LOCKED_ABOVE) {
    t.u32LastLockedDepthMicroseconds = sel;
  } else if (t.u8LockedCounter > LOCKED_ABOVE) {
    // The tracked depth moves by at most 10 feet of round trip per second: 500 ms allow 2083
    // microseconds. The returned index still names the chosen echo itself.
    const U64 maxStep = (static_cast<U64>(6096000 / v) * elapsed) / 1000;
    const U32 tracked = t.u32LastLockedDepthMicroseconds;
    if ((sel > tracked ? sel - tracked : tracked - sel) <= maxStep)
      t.u32LastLockedDepthMicroseconds = sel;
    else if (sel > tracked)
      t.u32LastLockedDepthMicroseconds = static_cast<U32>(tracked + maxStep);
    else
      t.u32LastLockedDepthMicroseconds = tracked > maxStep ? static_cast<U32>(tracked - maxStep) : 0;
  }
  t.u32PrevTallestDepthMicroseconds = strongestIdx * period;
  return chosen;
}

U8 S_DEPTHALGORITHMS_u8SecondReturnTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                        U32 u32SamplePeriodMicroseconds, BOTTOMTRACKER* pBottomTrackerInfo,
                                        BOOLEAN bUseModifiedSecondReturnTest, BOOLEAN bUsePeak) {
  if (pCandidates == nullptr || u32Candidates == 0 || u32SamplePeriodMicroseconds == 0) return DEPTH_NO_CANDIDATE;
  const U32 count = std::min<U32>(u32Candidates, DEPTH_NO_CANDIDATE);
  auto within = [](U64 a, U64 b, U64 tol) { return (a > b ? a - b : b - a) < tol; };
  if (bUseModifiedSecondReturnTest) {
    // Compares peaks whatever bUsePeak says. At 26 microseconds the window is 24 samples: a
    // candidate at 200 wins if the strongest peaks within 377 to 423 and some candidate within 577
    // to 623. The first match in list order is taken, not the shallowest.
    const U32 window = 624 / u32SamplePeriodMicroseconds;
    U32 strongest = 0;
    for (U32 k = 1; k < count; k++)
      if (pCandidates[k].u64Energy > pCandidates[strongest].u64Energy) strongest = k;
    for (U32 k = 0; k < count; k++) {
      const U64 p = pCandidates[k].u32PeakIndex;
      if (!within(pCandidates[strongest].u32PeakIndex, 2 * p, window)) continue;
      for (U32 m = 0; m < count; m++)
        if (within(pCandidates[m].u32PeakIndex, 3 * p, window)) return static_cast<U8>(k);
    }
    return DEPTH_NO_CANDIDATE;
  }
  U8 winner = DEPTH_NO_CANDIDATE;
  for (U32 k = 0; k < count; k++) {
    const U64 p = u32Idx(pCandidates[k], bUsePeak);
    // 7.5 % of the index, held between 12 and 48 samples: 300 gives 22, so the strong echo must
    // lie from 579 to 621.
    const U64 tol = std::clamp<U64>(static_cast<U64>(p * 0.075), 12, 48);
    BOOLEAN qualifies = FALSE;
    for (U32 m = 0; m < count && !qualifies; m++)
      qualifies = pCandidates[m].u8RawPeak > STRONG_RAW_PEAK && within(u32Idx(pCandidates[m], bUsePeak), 2 * p, tol);
    if (qualifies && (winner == DEPTH_NO_CANDIDATE || p < u32Idx(pCandidates[winner], bUsePeak)))
      winner = static_cast<U8>(k);
  }
  // Only the tracked depth is moved; the lock counter and lock time stay as they were.
  if (winner != DEPTH_NO_CANDIDATE && pBottomTrackerInfo != nullptr)
    pBottomTrackerInfo->u32LastLockedDepthMicroseconds = u32Idx(pCandidates[winner], bUsePeak) * u32SamplePeriodMicroseconds;
  return winner;
}
