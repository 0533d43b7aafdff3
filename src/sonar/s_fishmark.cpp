// Fish target records: copying, the empty history and the wire form.
#include "sonar/s_fishmark.h"

#include <string.h>

#include "sonar/u_le.h"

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
