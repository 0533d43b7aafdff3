// Fish target records: copying, the empty history and the wire form.
#include "sonar/s_fishmark.h"

#include <string.h>

#include <algorithm>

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
}

void S_FISHMARK_vMergeFishTargetLists(FISH_TARGET_LIST* pExistingFish, const FISH_TARGET_LIST* pNewFish) {
  if (pExistingFish == nullptr || pNewFish == nullptr || pExistingFish == pNewFish) return;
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
