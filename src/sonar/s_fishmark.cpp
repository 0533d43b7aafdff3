// Fish target records: copying, the empty history and the wire form.
#include "sonar/s_fishmark.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <atomic>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "sonar/s_depth.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonar/u_le.h"
#include "sonar/u_ping.h"

void S_FISHMARK_vCopyFishTargetList(FISH_TARGET_LIST* pDestination, const FISH_TARGET_LIST* pSource) {
  if (!pDestination || !pSource || pDestination == pSource) return;
  const U32 n = pSource->u8NumberOfTargets < FISH_MAX_TARGETS ? pSource->u8NumberOfTargets : FISH_MAX_TARGETS;
  pDestination->u8NumberOfTargets = static_cast<U8>(n);
  pDestination->bSimulatedFishList = pSource->bSimulatedFishList;
  for (U32 i = 0; i < n; i++) pDestination->target[i] = pSource->target[i];
}

void S_FISHMARK_vInitialiseHistory(FISH_TARGET_HISTORY* pFishTargetHistory) {
  if (!pFishTargetHistory) return;
  pFishTargetHistory->u16IndexToMostRecentTargets = 0;
  for (FISH_TARGET_LIST& list : pFishTargetHistory->Items) {
    list.u8NumberOfTargets = 0;
    list.bSimulatedFishList = FALSE;
  }
}

void S_FISHMARK_vEncodeFishTargetList(const FISH_TARGET_LIST* pList, U8* pau8Out) {
  memset(pau8Out, 0, FISH_TARGET_LIST_BYTES);
  const U32 n = pList->u8NumberOfTargets < FISH_MAX_TARGETS ? pList->u8NumberOfTargets : FISH_MAX_TARGETS;
  pau8Out[0] = static_cast<U8>(n);
  pau8Out[1] = pList->bSimulatedFishList ? 1 : 0;
  for (U32 k = 0; k < n; k++) {
    const FISH_TARGET& t = pList->target[k];
    U8* p = pau8Out + 4 + FISH_TARGET_BYTES * k;
    U_LE_vPut32(p + 0, t.u32DepthInSamples);
    p[4] = t.u8Size;
    p[5] = t.u8Peak;
    p[6] = t.beam;
    p[7] = t.bIgnoreThisFish;
    p[8] = t.bIdPlusThisFish;
    p[12] = t.criteria.u8MinPeakAmplitude;
    p[13] = t.criteria.u8MaxPeakAmplitude;
    p[14] = t.criteria.bRemovedFish;
    U_LE_vPut32(p + 16, t.criteria.u32MinElongationUs);
    U_LE_vPut32(p + 20, t.criteria.u32MaxElongationUs);
    U_LE_vPut32(p + 24, t.criteria.u32ElongationUs);
    // p + 28: the link word stays 0.
  }
}

BOOLEAN S_FISHMARK_bSaltWater(U32 u32WaterType) { return u32WaterType != WATER_FRESH ? TRUE : FALSE; }

// ---- Sizing tables ----------------------------------------------------------------

const FISH_SIZING_TABLE FishThresholdTable50kHzFresh = {
    175, {{72, 80, 88}, {66, 74, 82}, {61, 69, 77}, {55, 63, 71}, {50, 58, 66}, {45, 53, 61},
          {39, 47, 55}, {34, 42, 50}, {28, 36, 44}, {23, 31, 39}, {18, 26, 34}}};
const FISH_SIZING_TABLE FishThresholdTable50kHzSalt = {
    208, {{120, 128, 136}, {109, 117, 125}, {99, 107, 115}, {89, 97, 105}, {79, 87, 95}, {69, 77, 85},
          {58, 66, 74}, {48, 56, 64}, {38, 46, 54}, {28, 36, 44}, {18, 26, 34}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzFresh = {
    175, {{82, 89, 98}, {77, 84, 93}, {72, 79, 88}, {66, 74, 82}, {61, 69, 77}, {55, 63, 71},
          {50, 58, 66}, {45, 53, 61}, {39, 47, 55}, {34, 42, 50}, {28, 36, 44}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzSalt = {
    208, {{130, 138, 146}, {120, 128, 136}, {109, 117, 125}, {99, 107, 115}, {89, 97, 105}, {79, 87, 95},
          {69, 77, 85}, {58, 66, 74}, {48, 56, 64}, {38, 46, 54}, {28, 36, 44}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzFreshOMII = {
    157, {{72, 79, 88}, {66, 74, 82}, {61, 69, 77}, {55, 63, 71}, {50, 58, 66}, {45, 53, 61},
          {39, 47, 55}, {34, 42, 50}, {28, 36, 44}, {23, 31, 39}, {18, 26, 34}}};
const FISH_SIZING_TABLE FishThresholdTable83kHzSaltOMII = {
    178, {{109, 117, 125}, {99, 107, 115}, {89, 97, 105}, {79, 87, 95}, {69, 77, 85}, {58, 66, 74},
          {48, 56, 64}, {38, 46, 54}, {28, 36, 44}, {17, 25, 33}, {7, 15, 23}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzFresh = {
    175, {{114, 130, 146}, {110, 126, 142}, {106, 122, 138}, {102, 118, 134}, {98, 114, 130}, {90, 106, 122},
          {82, 98, 114}, {74, 90, 106}, {66, 82, 98}, {60, 76, 92}, {56, 72, 88}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzSalt = {
    208, {{180, 192, 204}, {176, 188, 200}, {164, 178, 194}, {152, 170, 188}, {140, 158, 178}, {124, 146, 168},
          {108, 132, 156}, {92, 118, 144}, {78, 102, 128}, {66, 88, 110}, {56, 76, 94}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzFreshOMII = {
    166, {{106, 122, 138}, {102, 118, 134}, {98, 114, 130}, {90, 106, 122}, {82, 98, 114}, {74, 90, 106},
          {66, 82, 98}, {60, 76, 92}, {56, 72, 88}, {50, 66, 82}, {44, 60, 76}}};
const FISH_SIZING_TABLE FishThresholdTable200kHzSaltOMII = {
    198, {{164, 178, 194}, {152, 170, 188}, {140, 158, 178}, {124, 146, 168}, {108, 132, 156}, {92, 118, 144},
          {78, 102, 128}, {66, 88, 110}, {56, 76, 94}, {41, 68, 94}, {28, 55, 83}}};
constexpr FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzFresh = {
    175, {{106, 122, 138}, {102, 118, 134}, {98, 114, 130}, {90, 106, 122}, {82, 98, 114}, {74, 90, 106},
          {66, 82, 98}, {60, 76, 92}, {56, 72, 88}, {52, 68, 84}, {48, 64, 80}}};
constexpr FISH_SIZING_TABLE FishThresholdTableQuadBeam455kHzSalt = {
    208, {{176, 188, 200}, {164, 178, 194}, {152, 170, 188}, {140, 158, 178}, {124, 146, 168}, {108, 132, 156},
          {92, 118, 144}, {78, 102, 128}, {66, 88, 110}, {56, 76, 94}, {48, 64, 80}}};
const FISH_SIZING_TABLE FishThresholdTableBroadflank455kHzFresh = FishThresholdTableQuadBeam455kHzFresh;
const FISH_SIZING_TABLE FishThresholdTableBroadflank455kHzSalt = FishThresholdTableQuadBeam455kHzSalt;

// ---- Finding and sizing fish ------------------------------------------------------

namespace {

constexpr U8 TRANSDUCER_OMNISOND_2 = 11;
constexpr U8 TRANSDUCER_BROADFLANK = 3;

U32 u32Sound() { return g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463; }

// The rise between neighbouring samples that starts an echo falls with
// range, as far echoes are smeared.
const SLOPETESTVALUE FishSlopeTestValues[4] = {{5, 240}, {4, 800}, {3, 2240}, {2, 0xFFFFFFFF}};

constexpr U32 QUIET_RUN = 8;  // zero samples in a row that mark quiet water

// The working list of one scan, under RES_FISHMARK.
POTENTIAL_FISH_TARGET_LIST ListOfPotentialTargets;

// The sensitivity row: a setting beyond the table (written by another unit
// or a script) is used as the last row, logged once per value.
U8 u8ClampSensitivity(U32 u32Sensitivity) {
  static std::atomic<U32> s_u32Logged{FISH_SENSITIVITY_MAX};
  if (u32Sensitivity <= FISH_SENSITIVITY_MAX) return static_cast<U8>(u32Sensitivity);
  if (s_u32Logged.exchange(u32Sensitivity) != u32Sensitivity)
    log_me("fishmark: sensitivity %u beyond %u, %u used", u32Sensitivity, FISH_SENSITIVITY_MAX, FISH_SENSITIVITY_MAX);
  return FISH_SENSITIVITY_MAX;
}

// The carrier period of the ping's beam, microseconds.
float fCarrierPeriod(const PING_DESCRIPTOR* p) {
  switch (p->Beam) {
    case 1:
      return 5.0f;
    case 2:
    case 3:
      return 2.2026432f;
    default: {
      U32 hz = S_TRANSDUCER_u32LFBeamFrequencyHertz();
      if (hz == 0) hz = p->u32TransmitFrequencyHertz ? p->u32TransmitFrequencyHertz : 83000;
      return 1000000.0f / static_cast<float>(hz);
    }
  }
}

// The first index i from which QUIET_RUN samples are zero, walking down
// from the surface while i + 7 is above the depth sample.
U32 u32SearchStart(const U8* s, U32 depth) {
  U32 run = 0;
  for (U32 j = 0; j < depth; j++) {
    run = s[j] == 0 ? run + 1 : 0;
    if (run == QUIET_RUN) return j + 1 - QUIET_RUN;
  }
  return depth >= QUIET_RUN - 1 ? depth - (QUIET_RUN - 1) : 0;
}

// Walking up from the depth sample, the lowest i whose QUIET_RUN samples
// i - 7 .. i are zero; 7 when none is, the depth itself when it is 7 or less.
U32 u32SearchStop(const U8* s, U32 depth) {
  if (depth <= QUIET_RUN - 1) return depth;
  U32 run = 0;
  for (U32 t = depth; t >= 1; t--) {
    run = s[t] == 0 ? run + 1 : 0;
    if (run >= QUIET_RUN) return t + QUIET_RUN - 1;
  }
  return QUIET_RUN - 1;
}

// From sample i, 16 samples at a time while all 16 lie before `until` and
// none rises more than `slope` to its next (all reads stay at or before
// `until`): where the blocks end or the block with a rise starts. In bytes:
// a rise is the larger of a sample and its next less the sample (0 for a
// fall), and it is steeper where its larger with the slope is not the slope.
U32 u32FlatRun(const U8* s, U32 i, U32 until, U32 slope) {
  typedef U8 Bytes __attribute__((vector_size(16)));
  auto load = [](const U8* p) {
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    return b;
  };
  const Bytes limit = Bytes{} + static_cast<U8>(std::min<U32>(slope, 255));
  // silence (a gain-corrected ping is 0 wherever the echo is below the
  // gain's attenuation) rises nowhere: 64 samples at a time where the 65
  // read are all 0, and a stretch that is not silent taken as four blocks
  U32 blocks = 0;
  while (i + 16 <= until) {
    if (blocks == 0) {
      if (i + 64 <= until) {
        const Bytes any = load(s + i) | load(s + i + 16) | load(s + i + 32) | load(s + i + 48) | load(s + i + 49);
        U64 words[2];
        std::memcpy(words, &any, sizeof words);
        if ((words[0] | words[1]) == 0) {
          i += 64;
          continue;
        }
      }
      blocks = 4;
    }
    blocks--;
    const Bytes here = load(s + i), next = load(s + i + 1);
    const Bytes rise = (next > here ? next : here) - here;
    const Bytes steeper = (rise > limit ? rise : limit) ^ limit;
    U64 words[2];
    std::memcpy(words, &steeper, sizeof words);
    if ((words[0] | words[1]) != 0) break;
    i += 16;
  }
  return i;
}

// The echoes of one ping that fit a fish, into ListOfPotentialTargets.
void vExtractTargets(const PING_DESCRIPTOR* p, U32 u32DepthInMicroSeconds, U32 eWaterType, U8 u8Sensitivity) {
  ListOfPotentialTargets.u8NumberOfTargets = 0;
  const U8* s = p->pu8TvgdData;
  const U32 count = std::min(p->u32NumberOfSamples, PING_MAX_SAMPLES);
  if (s == nullptr || count == 0) return;
  const U32 P = p->u32SamplePeriodMicroSeconds ? p->u32SamplePeriodMicroSeconds : PING_SAMPLE_PERIOD_US;
  const U32 u32TransmitDurationUs = static_cast<U32>(fCarrierPeriod(p) * static_cast<float>(p->u8TransmitCycles));
  const BOOLEAN bIdPlusThisFish = p->Beam <= 1 ? TRUE : FALSE;
  // The searched range ends at the last sample of the ping.
  const U32 depth = static_cast<U32>(std::min<U64>((static_cast<U64>(u32DepthInMicroSeconds) + P / 2) / P, count - 1));
  const U32 start = u32SearchStart(s, depth);
  const U32 stop = u32SearchStop(s, depth);

  const U32 u32MaxElongationMicroseconds = P * ((P - 1 + 10 * u32TransmitDurationUs) / P);
  const U32 u32MaxElongationHold = u32MaxElongationMicroseconds * 5 / 4;
  // (An absurd period from outside could take this beyond 32 bits.)
  const U32 u32MinElongationMicroseconds = static_cast<U32>(
      std::min((static_cast<double>(P) - 1 + 1.5 * u32TransmitDurationUs) / P * P, 4294967295.0));
  const U32 u32MinElongationHold = u32MinElongationMicroseconds * 3 / 4;

  const FISH_SIZING_TABLE* table =
      S_FISHMARK_pGetSizingTable(p->Beam, p->u32TransmitFrequencyHertz, S_TRANSDUCER_u8CurrentTransducer(0),
                                 S_TRANSDUCER_u8CurrentTransducer(1), eWaterType);
  if (table == nullptr) return;
  const FISH_SIZE_THRESHOLD& pFishThresholds = table->Table[u8Sensitivity];
  const U32 u8MaxPeakAmplitude = std::min<U32>(table->u8MaxPeak * 5 / 4, 255);
  const U32 u8MinPeakAmplitude = pFishThresholds.u8Small * 3 / 4;

  TARGETCANDIDATE candidates[FISH_MAX_POTENTIAL_TARGETS];
  U32 u32Candidates = 0;
  U32 i = start;
  U32 nextSlopeChange = 0;
  U32 slope = 0;
  while (i < stop) {
    // Rising edge: a rise steeper than the slope of this range.
    for (;;) {
      if (i >= nextSlopeChange) slope = S_DEPTH_u8GetMinimumSlopeValue(&nextSlopeChange, i, FishSlopeTestValues, P);
      if (i >= stop || static_cast<U32>(s[i + 1]) > s[i] + slope) break;
      i++;
      // the samples up to the next change of slope with this one
      const U32 until = std::min(stop, nextSlopeChange);
      i = u32FlatRun(s, i, until, slope);
      while (i < until && static_cast<U32>(s[i + 1]) <= s[i] + slope) i++;
    }
    if (i >= stop) break;
    // The echo: from its first sample while the level holds.
    const U32 u32StartOfPeak = i + 1;
    const U8 level = s[u32StartOfPeak];
    U32 peakIndex = u32StartOfPeak;
    U32 end = i + 2;
    while (end <= stop && s[end] >= level) {
      if (s[end] > s[peakIndex]) peakIndex = end;
      end++;
    }
    const U32 length = end - u32StartOfPeak;
    const U32 u32ElongationMicroSeconds = length * P;
    const U32 u32SymmetryRatio = ((peakIndex - u32StartOfPeak) * 10 + 5) / length;
    const U32 peak = u32SymmetryRatio >= 4 && u32SymmetryRatio <= 6 ? s[peakIndex] : 0;
    if (end >= stop) break;
    if (peak > u8MinPeakAmplitude && peak < u8MaxPeakAmplitude && u32ElongationMicroSeconds >= u32MinElongationHold &&
        u32ElongationMicroSeconds <= u32MaxElongationHold) {
      TARGETCANDIDATE c{};
      c.u32StartIndex = u32StartOfPeak;
      c.u32StopIndex = end - 1;
      c.u32PeakIndex = peakIndex;
      c.u8TVGPeak = static_cast<U8>(peak);
      c.u32ElongationMicroSeconds = u32ElongationMicroSeconds;
      c.u64Energy = peak;  // the list keeps the strongest twelve
      S_DEPTH_vAddCandidateToList(candidates, &u32Candidates, &c, FISH_MAX_POTENTIAL_TARGETS);
    }
    i = end;
  }

  POTENTIAL_FISH_TARGET_LIST& list = ListOfPotentialTargets;
  for (U32 k = 0; k < u32Candidates && list.u8NumberOfTargets < FISH_MAX_POTENTIAL_TARGETS; k++) {
    const TARGETCANDIDATE& c = candidates[k];
    FISH_TARGET& t = list.target[list.u8NumberOfTargets++];
    t.u32DepthInSamples = c.u32PeakIndex;
    t.u8Size = c.u8TVGPeak > pFishThresholds.u8Large ? 2 : (c.u8TVGPeak > pFishThresholds.u8Medium ? 1 : 0);
    t.u8Peak = c.u8TVGPeak;
    t.beam = p->Beam;
    t.bIgnoreThisFish = FALSE;
    t.bIdPlusThisFish = bIdPlusThisFish;
    t.criteria = {static_cast<U8>(u8MinPeakAmplitude), static_cast<U8>(u8MaxPeakAmplitude), FALSE,
                  u32MinElongationMicroseconds, u32MaxElongationMicroseconds, c.u32ElongationMicroSeconds};
    t.pPreviousInstance = nullptr;
  }
}

}  // namespace

const FISH_SIZING_TABLE* S_FISHMARK_pGetSizingTable(U8 beam, U32 u32TransmitFrequencyHertz, U8 u8Transducer0,
                                                    U8 u8Transducer1, U32 u32WaterType) {
  const bool salt = S_FISHMARK_bSaltWater(u32WaterType);
  switch (beam) {
    case 0:
      if (u32TransmitFrequencyHertz == 50000) return salt ? &FishThresholdTable50kHzSalt : &FishThresholdTable50kHzFresh;
      if (u8Transducer0 == TRANSDUCER_OMNISOND_2)
        return salt ? &FishThresholdTable83kHzSaltOMII : &FishThresholdTable83kHzFreshOMII;
      return salt ? &FishThresholdTable83kHzSalt : &FishThresholdTable83kHzFresh;
    case 1:
      if (u8Transducer0 == TRANSDUCER_OMNISOND_2)
        return salt ? &FishThresholdTable200kHzSaltOMII : &FishThresholdTable200kHzFreshOMII;
      return salt ? &FishThresholdTable200kHzSalt : &FishThresholdTable200kHzFresh;
    case 2:
    case 3:
      if (u8Transducer1 == TRANSDUCER_BROADFLANK)
        return salt ? &FishThresholdTableBroadflank455kHzSalt : &FishThresholdTableBroadflank455kHzFresh;
      return salt ? &FishThresholdTableQuadBeam455kHzSalt : &FishThresholdTableQuadBeam455kHzFresh;
    default:
      return nullptr;
  }
}

U32 S_FISHMARK_u32SearchMicroSeconds(float fDepthMetres, U8 beam, U32 u32WaterType) {
  if (!(fDepthMetres > 0.0f)) return 0;  // also NaN
  float d = fDepthMetres;
  if (S_FISHMARK_bSaltWater(u32WaterType) && beam == 0 && d >= 30.0f) d = std::max(d * 0.8f, 30.0f);
  const float us = d * 2000000.0f / static_cast<float>(u32Sound());
  return us < 4.0e9f ? static_cast<U32>(us) : 4000000000u;
}

void S_FISHMARK_vScanForFish(FISH_TARGET_LIST* pFishTargetList, const PING_DESCRIPTOR* pReturn, U32 eWaterType,
                             U32 u32FishSensitivity) {
  if (pFishTargetList == nullptr) return;
  pFishTargetList->u8NumberOfTargets = 0;
  pFishTargetList->bSimulatedFishList = FALSE;
  if (pReturn == nullptr) return;
  if (pReturn->Beam >= PING_NUM_BEAMS) {
    // A ping from another unit or a card may carry any beam: no fish, no reset.
    log_me("fishmark: Invalid beam %u, no fish searched", pReturn->Beam);
    return;
  }
  const U32 u32MicroSecondsToSearch = S_FISHMARK_u32SearchMicroSeconds(pReturn->fDepthMetres, pReturn->Beam, eWaterType);
  L_MUTEX_Hold hold(RES_FISHMARK);
  vExtractTargets(pReturn, u32MicroSecondsToSearch, eWaterType, u8ClampSensitivity(u32FishSensitivity));
  POTENTIAL_FISH_TARGET_LIST& list = ListOfPotentialTargets;
  // Strongest first: an insertion sort of at most 12 entries, equal peaks in
  // the order found.
  for (U32 k = 1; k < list.u8NumberOfTargets; k++)
    for (U32 m = k; m > 0 && list.target[m - 1].u8Peak < list.target[m].u8Peak; m--)
      std::swap(list.target[m - 1], list.target[m]);
  const U32 n = std::min<U32>(list.u8NumberOfTargets, FISH_MAX_TARGETS);
  for (U32 k = 0; k < n; k++) pFishTargetList->target[k] = list.target[k];
  pFishTargetList->u8NumberOfTargets = static_cast<U8>(n);
}

void S_FISHMARK_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, const FISH_TARGET_LIST* pNewFish) {
  if (pExistingFish == nullptr || pNewFish == nullptr || pExistingFish == pNewFish) return;
  // nothing to merge (most pings): the list stays as it is, without the lock
  if (pNewFish->u8NumberOfTargets == 0 && !pNewFish->bSimulatedFishList) return;
  L_MUTEX_Hold hold(RES_FISHMARK);
  // 0.3 m of echo time in samples (8 at 1500 and at 1463 m/s).
  const U32 distance = (304800 / u32Sound() + 13) / 26;
  const U32 incoming = std::min<U32>(pNewFish->u8NumberOfTargets, FISH_MAX_TARGETS);
  for (U32 n = 0; n < incoming; n++) {
    const FISH_TARGET& fish = pNewFish->target[n];
    if (fish.bIgnoreThisFish) continue;
    U32 count = std::min<U32>(pExistingFish->u8NumberOfTargets, FISH_MAX_TARGETS);
    bool same = false;
    for (U32 e = 0; e < count && !same; e++) {
      FISH_TARGET& old = pExistingFish->target[e];
      if (old.bIgnoreThisFish) continue;
      const U32 apart = old.u32DepthInSamples > fish.u32DepthInSamples ? old.u32DepthInSamples - fish.u32DepthInSamples
                                                                       : fish.u32DepthInSamples - old.u32DepthInSamples;
      if (apart < distance) {
        old.u8Size = std::max(old.u8Size, fish.u8Size);
        old.beam = std::max(old.beam, fish.beam);
        same = true;
      }
    }
    if (!same && count < FISH_MAX_TARGETS) {
      pExistingFish->target[count++] = fish;
      pExistingFish->u8NumberOfTargets = static_cast<U8>(count);
    }
  }
  if (pNewFish->bSimulatedFishList) pExistingFish->bSimulatedFishList = TRUE;
}
