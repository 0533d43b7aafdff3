// Depth and zoom ranges of the sonar windows.
#include "sonarview/t_n_history_ranges.h"

#include <math.h>

#include <algorithm>
#include <atomic>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "sonar/s_depth.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"

// Works out which depths each sonar window shows, in metres, in whole digits of the display unit
// and in echo samples. The calculations first refresh the shared inputs, then set a window's
// metres and derive digits from metres and samples from digits, so that the picture matches the
// numbers shown. The values used last are remembered, and a window is converted and marked for
// redraw when its range has moved or the caller forces it. Window 0 holds the main range; the
// split, side and zoom windows are derived from it or from their own settings.
const U8 u8ZoomLevelTable[ZOOM_LEVELS] = {2, 4, 6, 8};

namespace {

constexpr float RANGE_EPSILON = 0.0001f;
constexpr U32 DEEPEST_HOLD_MS = 5000;
// Also keeps the conversion from double to U32 in range.
constexpr U32 MAX_DIGITS = 100000;  // far beyond any sonar range

// The view starts as a negative number, which stands until a current view that is not negative has
// been read.
SONAR_RANGE_INPUTS s_Inputs = {0.0f, (LAYER_ID)-2, 0, FALSE, FALSE};

float s_fDeepestDepth = 0.0f;
U64 s_TimeStamp = 0;
// Atomic because T_N_HISTORY_fGetLowerRangeForDisplay may read it while the automatic selection
// writes it from another thread.
std::atomic<float> s_fCurrentDisplayedLowerRange{0.0f};
float s_fOldUpperDisplayedDepthMetres = 0.0f;
float s_fOldLowerDisplayedDepthMetres = 0.0f;
float s_fOldLeftLowerDisplayedMetres = 0.0f;
float s_fLastDepth = 0.0f;
U32 s_u32OldUpperZoomDepthDigits = 0;
U32 s_u32OldLowerZoomDepthDigits = 0;
// Kept between calls, so the zoom band stays where it is until the bottom nears one of its edges.
float s_fUpperZoomDisplayedDepthMetres = 0.0f;

// A speed of zero, not yet set, falls back to 1463 m/s; u32CalculateSamples divides by the result.
U32 u32SpeedOfSound(void) { return g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463; }

BOOLEAN bMoved(float a, float b) { return fabsf(a - b) > RANGE_EPSILON; }

float fDigitsToMetres(U32 u32Digits) {
  return (float)dConvertToInternal((double)u32Digits, D_DEPTH, eDisplayDepthUnits());
}

void vMarkChanged(SONAR_WINDOW& W) {
  W.bTriggerTotalScreenUpdate = TRUE;
  bForceResample = TRUE;
}

// A window's range from 0 to its lower range, as digits and samples.
void vConvertFromSurface(SONAR_WINDOW& W) {
  const UNIT_TYPE units = eDisplayDepthUnits();
  W.fUpperDisplayedMetres = 0.0f;
  W.u32UpperDigits = 0;
  W.u32UpperSample = 0;
  W.u32LowerDigits = u32MetresToDigits(W.fLowerDisplayedMetres, units);
  W.u32LowerSample = u32CalculateSamples(W.u32LowerDigits, units);
  vMarkChanged(W);
}

void vWriteFloat(const char (&id)[5], float fValue) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), fValue, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
}

void vFetchFloat(const char (&id)[5], float* pfValue) { H_DATABASE_bFetchFloat(FCID(id), pfValue, nullptr, nullptr); }

}  // namespace

// Keeps the table index within bounds. A bad level is logged when it differs from the last one
// reported, so a repeated call does not fill the log.
U32 u32ZoomLevelIndex(U32 u32ZoomLevel) {
  static U32 s_u32LastReported = 0xFFFFFFFF;
  if (u32ZoomLevel < ZOOM_LEVELS) return u32ZoomLevel;
  if (s_u32LastReported != u32ZoomLevel) {
    s_u32LastReported = u32ZoomLevel;
    log_me("sonar ranges: zoom level %u outside 0..3, taken as 3", (unsigned)u32ZoomLevel);
  }
  return ZOOM_LEVELS - 1;
}

UNIT_TYPE eDisplayDepthUnits(void) {
  static U32 s_u32LastReported = 0xFFFFFFFF;
  const UNIT_TYPE units = SonarViewInfo.unitsDepth;
  if (units == U_METRES || units == U_FEET || units == U_FATHOMS) return units;
  if (s_u32LastReported != (U32)units) {
    s_u32LastReported = (U32)units;
    log_me("sonar ranges: depth unit %d is no depth unit, metres used", (int)units);
  }
  return U_METRES;
}

void vReadSonarRangeInputs(void) {
  float fDepth = 0.0f;
  BOOLEAN bValid = FALSE;
  // A depth that is invalid, not positive or absurdly large counts as 0, which the callers take as
  // no depth. If the item cannot be fetched at all, the previous depth stays.
  if (H_DATABASE_bFetchFloat(FCID("IDEP"), &fDepth, &bValid, nullptr))
    s_Inputs.fCurrentDepth = bValid && fDepth > 0.0f && fDepth < 100000.0f ? fDepth : 0.0f;
  const LAYER_ID eView = U_VIEW_eCurrentView();
  // A negative view number is no view; the last real one is kept so that the windows do not lose
  // their layout.
  if ((S32)eView >= 0) s_Inputs.eView = eView;
  H_DATABASE_bFetchU32(FCID("YST3"), &s_Inputs.u32ImagingTransducer, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("MSSD"), &s_Inputs.bMSSDeployed, nullptr, nullptr);
}

// Gives write access to the shared inputs. Depth, view, transducer and the deployed flag are
// refreshed at the next range calculation, but bSweepingUsedAsSide is not read there and keeps
// what was written through this pointer.
SONAR_RANGE_INPUTS* pSonarRangeInputs(void) { return &s_Inputs; }

// The remembered ranges go back to 0, so the next calculation converts every range that is not
// itself 0; only a forced call converts in any case.
void vResetRangeMemory(void) {
  s_fDeepestDepth = 0.0f;
  s_TimeStamp = 0;
  s_fCurrentDisplayedLowerRange = 0.0f;
  s_fOldUpperDisplayedDepthMetres = s_fOldLowerDisplayedDepthMetres = 0.0f;
  s_fOldLeftLowerDisplayedMetres = 0.0f;
  s_fLastDepth = 0.0f;
  s_u32OldUpperZoomDepthDigits = s_u32OldLowerZoomDepthDigits = 0;
  s_fUpperZoomDisplayedDepthMetres = 0.0f;
}

U32 u32CalculateSamples(U32 u32Digits, UNIT_TYPE DisplayUnits) {
  const double m = dGenericConvert((double)u32Digits, DisplayUnits, U_METRES);
  // Echo time in microseconds, there and back, hence 2,000,000 and not 1,000,000. At 1463 m/s, 100
  // m gives 136705.
  const double us = m * 2000000.0 / u32SpeedOfSound();
  // The cap at 4,000,000,000 leaves room in 32 bits for the 13 added below.
  const U32 u32Us = us <= 0.0 ? 0 : us >= 4.0e9 ? 4000000000u : (U32)us;
  // Rounds to the nearest 26 microsecond sample: (136705 + 13) / 26 = 5258 for those 100 m.
  return (u32Us + 13) / 26;
}

U32 u32MetresToDigits(float fMetres, UNIT_TYPE DisplayUnits) {
  // Adding a half and cutting off rounds to the nearest digit: 12.6 m shows as 13, 12.4 m as 12.
  // Negative depths become 0.
  const double d = dConvertFromInternal((double)fMetres, D_DEPTH, DisplayUnits) + 0.5;
  return d <= 0.0 ? 0 : d >= MAX_DIGITS ? MAX_DIGITS : (U32)d;
}

void vAutoSelectLowerDepthRange(void) { vAutoSelectLowerDepthRangeAt(L_CLOCK_qwGetTimeInMillis()); }

// Takes the time as an argument so that the caller can supply the clock. It must not run
// backwards: the age is unsigned, and an earlier time would look like a very long one and end the
// hold.
void vAutoSelectLowerDepthRangeAt(U64 u64NowMs) {
  vReadSonarRangeInputs();
  const float fCurrent = s_Inputs.fCurrentDepth;
  // Deeper water takes effect at once; shallower water only after the hold, so the range does not
  // jump back and forth over an uneven bottom.
  if (fCurrent >= s_fDeepestDepth) {
    s_fDeepestDepth = fCurrent;
    s_TimeStamp = u64NowMs;
  } else {
    const U64 u64Age = u64NowMs - s_TimeStamp;
    // The excess depth shrinks with age: with 40 m held, 20 m now and 10 s passed, 20 + 20 * 5000
    // / 10000 = 30 m. The time stamp stays, so later calls shrink the remainder further.
    if (u64Age > DEEPEST_HOLD_MS)
      s_fDeepestDepth = fCurrent + (s_fDeepestDepth - fCurrent) * (float)DEEPEST_HOLD_MS / (float)u64Age;
  }
  SONAR_WINDOW& W0 = SonarViewInfo.Window[0];
  const float d = std::max(s_fDeepestDepth, W0.fUpperDisplayedMetres);
  const UNIT_TYPE units = eDisplayDepthUnits();
  const U32 u32Digits = u32MetresToDigits(d, units);
  // S_DEPTH_u16SelectDepthRange takes 16 bits; without the limit a large number of digits would
  // wrap to a shallow one.
  const U16 u = (U16)std::min<U32>(u32Digits, 0xFFFF);
  const U16 r = S_DEPTH_u16SelectDepthRange(u, units);
  W0.fLowerDisplayedMetres = (float)dConvertToInternal((double)r, D_DEPTH, units);
  s_fCurrentDisplayedLowerRange = W0.fLowerDisplayedMetres;
}

void vCalculateDisplayedDepthRanges(BOOLEAN bForceRecalculation) {
  vReadSonarRangeInputs();
  SONAR_WINDOW* const W = SonarViewInfo.Window;
  const UNIT_TYPE units = eDisplayDepthUnits();
  const LAYER_ID eView = s_Inputs.eView;
  // The Plumbscan window that shares window 0's range, if the view has one.
  SONAR_WINDOW* pCompanion = eView == PLUMBSCAN_PLUS_2D_VIEW_PRIORITY               ? &W[1]
                             : eView == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY ? &W[3]
                                                                                      : nullptr;
  BOOLEAN bChanged = FALSE;
  // One end of the range: digits and samples when it moved (or always when
  // forced), copied to the companion.
  auto convert = [&](float fMetres, float* pfOld, U32 SONAR_WINDOW::*pDigits, U32 SONAR_WINDOW::*pSample) {
    // An end that has not moved is skipped and the companion is left alone; a forced call gets
    // past this test.
    if (!bForceRecalculation && !bMoved(fMetres, *pfOld)) return FALSE;
    *pfOld = fMetres;
    W[0].*pDigits = u32MetresToDigits(fMetres, units);
    // Taken from the rounded digits, not from the metres, so the edge of the picture lies exactly
    // at the depth printed beside it.
    W[0].*pSample = u32CalculateSamples(W[0].*pDigits, units);
    if (pCompanion) {
      pCompanion->*pDigits = W[0].*pDigits;
      pCompanion->*pSample = W[0].*pSample;
    }
    return TRUE;
  };
  bChanged |= convert(W[0].fUpperDisplayedMetres, &s_fOldUpperDisplayedDepthMetres, &SONAR_WINDOW::u32UpperDigits,
                      &SONAR_WINDOW::u32UpperSample);
  // This test has to come before the conversion of the lower end, which overwrites the old value
  // it compares with.
  if (bForceRecalculation || bMoved(W[0].fLowerDisplayedMetres, s_fOldLowerDisplayedDepthMetres))
    vWriteFloat("CSLD", W[0].fLowerDisplayedMetres);
  bChanged |= convert(W[0].fLowerDisplayedMetres, &s_fOldLowerDisplayedDepthMetres, &SONAR_WINDOW::u32LowerDigits,
                      &SONAR_WINDOW::u32LowerSample);
  if (bChanged) {
    vMarkChanged(W[0]);
    if (pCompanion) pCompanion->bTriggerTotalScreenUpdate = TRUE;
  }
}

// Copies the range and its manual flag but not the redraw mark; the caller must set that on the
// target itself.
void vCopyWindowRange(SONAR_WINDOW* pTo, const SONAR_WINDOW* pFrom) {
  pTo->fUpperDisplayedMetres = pFrom->fUpperDisplayedMetres;
  pTo->fLowerDisplayedMetres = pFrom->fLowerDisplayedMetres;
  pTo->u32UpperDigits = pFrom->u32UpperDigits;
  pTo->u32LowerDigits = pFrom->u32LowerDigits;
  pTo->u32UpperSample = pFrom->u32UpperSample;
  pTo->u32LowerSample = pFrom->u32LowerSample;
  pTo->bManualDepthRange = pFrom->bManualDepthRange;
}

void vSetSplitSonarRange(void) {
  vReadSonarRangeInputs();
  SONAR_WINDOW* const W = SonarViewInfo.Window;
  SONAR_WINDOW& S = W[s_Inputs.eView == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY ? 3 : 1];
  S.fUpperDisplayedMetres = W[0].fUpperDisplayedMetres;
  S.fLowerDisplayedMetres = W[0].fLowerDisplayedMetres;
  S.u32UpperDigits = W[0].u32UpperDigits;
  S.u32LowerDigits = W[0].u32LowerDigits;
  S.u32UpperSample = W[0].u32UpperSample;
  S.u32LowerSample = W[0].u32LowerSample;
  S.bManualDepthRange = W[0].bManualDepthRange;
  // Unlike vCopyWindowRange this passes on window 0's redraw mark as well, so the call has to come
  // while that mark still stands.
  S.bTriggerTotalScreenUpdate = W[0].bTriggerTotalScreenUpdate;
}

// The rules meet without a jump: 10 ft gives 50 ft by either, 20 ft gives 100, 25 ft gives 100 and
// 50 ft gives 150. In between, 30 ft gives 120, and from 80 ft on the range stays at 240 ft.
float fAutomaticSideRange(float fDepthMetres) {
  const double f = dGenericConvert(fDepthMetres, U_METRES, U_FEET);
  double feet;
  if (f <= 10.0)
    feet = 50.0;
  else if (f <= 20.0)
    return (float)(5.0 * dGenericConvert(f, U_FEET, U_METRES));
  else if (f <= 25.0)
    feet = 100.0;
  else if (f <= 40.0)
    feet = std::min(4.0 * f, 150.0);
  else if (f <= 50.0)
    feet = 150.0;
  else
    feet = std::min(3.0 * f, 240.0);
  return (float)dGenericConvert(feet, U_FEET, U_METRES);
}

void vSetSideBeamRange(BOOLEAN bForceRecalculation) {
  vReadSonarRangeInputs();
  SONAR_WINDOW* const W = SonarViewInfo.Window;
  const U32 t = s_Inputs.u32ImagingTransducer;
  const LAYER_ID eView = s_Inputs.eView;
  if (t == 3 || t == 5 || t == 9 || t == 10 || t == 16 || s_Inputs.bMSSDeployed) {
    vFetchFloat(s_Inputs.bSweepingUsedAsSide ? "YASR" : "SSDR", &W[1].fLowerDisplayedMetres);
    // On a 360 view window 4 shows the sweep range even when the sweep does not serve as side
    // picture, while window 1 keeps the side setting.
    const BOOLEAN b360View = eView == SONAR_PPI_DISPLAY_VIEW_PRIORITY || eView == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ||
                             eView == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY;
    vFetchFloat(s_Inputs.bSweepingUsedAsSide || b360View ? "YASR" : "SSDR", &W[4].fLowerDisplayedMetres);
    W[1].bManualDepthRange = W[4].bManualDepthRange = TRUE;
  } else {
    // Without a side-looking transducer: the main range, up to a maximum.
    const UNIT_TYPE units = eDisplayDepthUnits();
    const double dMax = units == U_FEET     ? dGenericConvert(160.0, U_FEET, U_METRES)
                        : units == U_FATHOMS ? dGenericConvert(30.0, U_FATHOMS, U_METRES)
                                             : 50.0;
    const float fMax = (float)dMax;
    // A main range within the maximum is taken over with its manual flag; a longer one is cut to
    // the maximum and no longer counts as manual.
    if (fMax >= W[0].fLowerDisplayedMetres) {
      W[1].fLowerDisplayedMetres = W[4].fLowerDisplayedMetres = W[0].fLowerDisplayedMetres;
      W[1].bManualDepthRange = W[4].bManualDepthRange = W[0].bManualDepthRange;
    } else {
      W[1].fLowerDisplayedMetres = W[4].fLowerDisplayedMetres = fMax;
      W[1].bManualDepthRange = W[4].bManualDepthRange = FALSE;
    }
  }

  U32 u32SideTransducer = 0;
  H_DATABASE_bFetchU32(FCID("YST3"), &u32SideTransducer, nullptr, nullptr);
  // A range of 2 m or less stands for automatic, and the range is then chosen from the depth,
  // except with transducer 16. CFKR carries the automatic range, or 0 when the setting itself is
  // in use.
  if (W[1].fLowerDisplayedMetres <= 2.0f && u32SideTransducer != 16) {
    const float fCurrent = s_Inputs.fCurrentDepth;
    // The depth used follows only in moves of 2 m or more: from 10 m, 11.5 m changes nothing and
    // 12 m is taken. This keeps the side range from flickering.
    if (fabsf(s_fLastDepth - fCurrent) >= 2.0f) s_fLastDepth = fCurrent;
    const float fRange = fAutomaticSideRange(s_fLastDepth);
    W[1].fLowerDisplayedMetres = fRange;
    vWriteFloat("CFKR", fRange);
  } else {
    vWriteFloat("CFKR", 0.0f);
  }

  if (bForceRecalculation || bMoved(W[1].fLowerDisplayedMetres, s_fOldLeftLowerDisplayedMetres)) {
    vConvertFromSurface(W[1]);
    s_fOldLeftLowerDisplayedMetres = W[1].fLowerDisplayedMetres;
  }
  // Must follow the conversion of window 1, whose digits and samples are copied as they are. The
  // redraw mark is set separately because the copy leaves it out.
  if (bForceRecalculation || bMoved(W[2].fLowerDisplayedMetres, W[1].fLowerDisplayedMetres)) {
    vCopyWindowRange(&W[2], &W[1]);
    W[2].bTriggerTotalScreenUpdate = TRUE;
  }
  if (bForceRecalculation || s_Inputs.bMSSDeployed) vConvertFromSurface(W[4]);
}

void vSetupZoomRange(BOOLEAN bForceRecalculation) {
  vReadSonarRangeInputs();
  const float fDepth = s_Inputs.fCurrentDepth;
  // Without a depth there is no bottom to centre on, so the last zoom band stays, even on a forced
  // call.
  if (!(fDepth > 0.0f)) return;
  SONAR_WINDOW* const W = SonarViewInfo.Window;
  SONAR_WINDOW& Z = W[1];
  const UNIT_TYPE units = eDisplayDepthUnits();

  if (SonarViewInfo.bBottomLockZoom) {
    // With bottom lock the two ends are distances from the bottom, not depths: a range of 10 m
    // shows 10 m above the bottom and 2 m below it.
    const U32 a = u32MetresToDigits(SonarViewInfo.fBottomRange, units);
    Z.bManualDepthRange = FALSE;
    Z.u32UpperDigits = a;
    if (!bForceRecalculation && a == s_u32OldUpperZoomDepthDigits) return;
    Z.u32UpperSample = u32CalculateSamples(a, units);  // kept above the bottom
    Z.u32LowerSample = Z.u32UpperSample / 5;           // shown below it
    Z.fUpperDisplayedMetres = fDigitsToMetres(a);
    Z.fLowerDisplayedMetres = 0.2f * Z.fUpperDisplayedMetres;
    Z.u32LowerDigits = 0;
    vMarkChanged(Z);
    s_u32OldUpperZoomDepthDigits = a;
    return;
  }

  const U8 u8Magnification = u8ZoomLevelTable[u32ZoomLevelIndex(SonarViewInfo.u32ZoomLevel)];
  // The main span divided by the magnification: 0 to 40 m at level 1, fourfold, gives a band of 10
  // m.
  const float h = (W[0].fLowerDisplayedMetres - W[0].fUpperDisplayedMetres) / u8Magnification;
  const U32 n = u32MetresToDigits(h, units);
  const float fBand = fDigitsToMetres(n);
  // A band that rounds to 0 digits would divide by zero below, so the upper edge is then left
  // where it was.
  if (fBand > 0.0f) {
    // The bottom's place in the band, 0 at the top and 1 at the foot. Between 0.6 and 0.9 the band
    // stays. When the water deepens past that it restarts at 0.65, when it shoals at 0.85, which
    // leaves room to go on the same way. With a 10 m band and 25.2 m of water coming from above,
    // the upper edge becomes 18.7 m and holds for depths from 24.7 to 27.7 m.
    const float p = (fDepth - s_fUpperZoomDisplayedDepthMetres) / fBand;
    if (p < 0.6f)
      s_fUpperZoomDisplayedDepthMetres = fDepth - 0.85f * fBand;
    else if (p > 0.9f)
      s_fUpperZoomDisplayedDepthMetres = fDepth - 0.65f * fBand;
    // In shallow water the band stops at the surface: 3 m of depth with a 10 m band would
    // otherwise begin at -5.5 m.
    if (s_fUpperZoomDisplayedDepthMetres < 0.0f) s_fUpperZoomDisplayedDepthMetres = 0.0f;
  }
  const U32 u = u32MetresToDigits(s_fUpperZoomDisplayedDepthMetres, units);
  // Adding the band in digits, not rounding the lower edge by itself, keeps the height constant as
  // the band moves: 19 and 29 for 18.7 m and 10 m.
  const U32 l = u + n;
  Z.bManualDepthRange = FALSE;
  if (!bForceRecalculation && u == s_u32OldUpperZoomDepthDigits && l == s_u32OldLowerZoomDepthDigits) return;
  Z.u32UpperDigits = u;
  Z.u32LowerDigits = l;
  Z.u32UpperSample = u32CalculateSamples(u, units);
  Z.u32LowerSample = u32CalculateSamples(l, units);
  Z.fUpperDisplayedMetres = fDigitsToMetres(u);
  Z.fLowerDisplayedMetres = fDigitsToMetres(l);
  vMarkChanged(Z);
  s_u32OldUpperZoomDepthDigits = u;
  s_u32OldLowerZoomDepthDigits = l;
}

// In automatic mode the answer is the range last picked by vAutoSelectLowerDepthRangeAt, which is
// 0 until that has run or after vResetRangeMemory; in manual mode it is the stored setting.
float T_N_HISTORY_fGetLowerRangeForDisplay(void) {
  float fSetting = 0.0f;
  vFetchFloat("YSLD", &fSetting);
  if (T_N_PING_bAutoDepthRange(fSetting, (U32)eDisplayDepthUnits())) {
    const float f = s_fCurrentDisplayedLowerRange;
    log_me("[%d]%s: in auto, lower range = %f\n", __LINE__, __func__, (double)f);
    return f;
  }
  log_me("[%d]%s: in manual, lower range = %f\n", __LINE__, __func__, (double)fSetting);
  return fSetting;
}
