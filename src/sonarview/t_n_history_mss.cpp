// The 360 picture store and the placement of the rotating unit's pings.
#include "sonarview/t_n_history_mss.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/s_filter.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/s_fresamp.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"

// Turns the pings of a rotating sonar head into a circular store of coloured rows, one row per
// head step. T_N_HISTORY_vProcessPPISonar takes a ping through heading correction, sector test,
// row lookup and lost-step filling, writes its samples to the raw store, and then resamples,
// filters and colours the rows it covers. T_N_HISTORY_vRecalculateMSSData makes the colours of the
// whole circle again from the raw store, and T_N_HISTORY_vResetPPIStore makes the next ping start
// afresh. Expected rows, previous pings and filter histories carry over from ping to ping, so
// pings must be placed in the order they arrive.
COLOR s_aPPIColorData[PPI_STEPS][PPI_ROW_SAMPLES];
// The bottom depth at the time each row was pinged, 0 when it was not valid. The rebuild needs it
// to lay each row out from its own bottom in terrain mode.
float s_fMssDepth[PPI_STEPS];
U32 s_nNumberOfPPISectors = PPI_STEPS;
U32 s_u32PPISectorStepFactor = 1;
S32 s_s32PPISector = 0;
// The direction of the last ping that was placed in full; pings that return early leave it alone.
BOOLEAN s_bClockwise = FALSE;
BOOLEAN s_bMSSSweepLineHide = FALSE;
BOOLEAN s_bPPIDisplayReset = FALSE;
BOOLEAN s_bSweepTerrainMode = FALSE;
U32 s_u32SweepScanFilter = 0;
GRAYSCALE_TABLE SweepscanGrayScaleTable;
BOOLEAN s_bClearMSSBuffer = FALSE;
BOOLEAN s_bMSSDataLocked = FALSE;
BOOLEAN s_bLockedPosValid = FALSE;
float s_fLockedHeading = 0.0f;
POINT s_ptLockedPosition = {0, 0};
float s_fLockedLat = 0.0f, s_fLockedLon = 0.0f;

MSS_STATUS_DESCRIPTOR s_MSSObject = {SWEEP_NO_PINGING, FALSE, 0, 0, FALSE, SWEEP_SETTING_OFF, 1, -1, -1, 0, -1600, 0,
                                     -1, -1, FALSE, FALSE, 1, 0, 1, 1, FALSE};
BOOLEAN s_bMSSDeployed = FALSE;
BOOLEAN s_bMSSConnected = FALSE;
BOOLEAN s_bMSSRetracting = FALSE;
S32 s_bIsLastSweepFull = 1;
BOOLEAN s_bQuickSweepLeftEdgeSet = FALSE;
S32 s_s32QuickSweepLeftEdge = -1600;
U32 s_u32PPIViewOffset = 1, s_u32PPIViewOffsetSaved = 1;
BOOLEAN s_bLastSonarIsSweepingView = FALSE;
U32 s_u32360HeadingOffsetEnabled = 0;
S32 s_s32HeadingOffsetDegrees = 0;
U32 s_bPodIsBowMounted = 0;
BOOLEAN s_bNavInMSS = FALSE;

namespace {

// A signed copy of the step count, so that sums with negative steps are not turned into unsigned
// ones.
constexpr S32 N_STEPS = static_cast<S32>(PPI_STEPS);

// Placement state kept between pings.
struct PLACEMENT {
  // -1 switches the lost-step test off for the next ping of that beam.
  S32 PosL = -1, PosR = -1;  // rows at which the next ping of beam 2 / beam 3 is expected
  U8 TempPPIValue[PPI_ROW_SAMPLES];
  U8 Work[PPI_ROW_SAMPLES];
  // One row per beam, because the two beams look half a turn apart and each must blend with its
  // own last ping.
  U8 PreviousPPIValueL[PPI_ROW_SAMPLES], PreviousPPIValueR[PPI_ROW_SAMPLES];
  U8 AveragePPIValue[PPI_INTERPOLATED_ROWS][PPI_ROW_SAMPLES];
  COLOR AvgPPIColor[PPI_INTERPOLATED_ROWS][PPI_ROW_SAMPLES];
  BOOLEAN bPPIinited = FALSE;
  BOOLEAN bAvgReady = FALSE;
  BOOLEAN sbFilterNeedsInitL = TRUE, sbFilterNeedsInitR = TRUE;
  U8 su8FilterL[3 * PPI_ROW_SAMPLES], su8FilterR[3 * PPI_ROW_SAMPLES];
  S32 s32LineL = 0, s32LineR = 0;
};
PLACEMENT s_Place;

// The rebuild's own work rows and filter.
struct REBUILD {
  U8 TempPPIValue[PPI_ROW_SAMPLES];
  U8 Work[PPI_ROW_SAMPLES];
  U8 Remembered[PPI_ROW_SAMPLES];
  U8 su8Filter[3 * PPI_ROW_SAMPLES];
  S32 s32Line = 0;
  BOOLEAN sbFilterNeedsInit = TRUE;
};
REBUILD s_Rebuild;

// The sector test's own flags.
BOOLEAN s_bSectorIniting = FALSE;
// While set, the quick sweep rejects pings until the head comes to the start of the sweep.
BOOLEAN s_bSectorLock = FALSE;

S32 s32Mod(S32 v, S32 n) {
  // The % operator keeps the sign of v, so -3 % n is -3 and becomes n - 3 here. n must be
  // positive.
  const S32 r = v % n;
  return r < 0 ? r + n : r;
}

S32 s32FetchS32(FOURCHARID id) {
  S32 v = 0;
  return H_DATABASE_bFetchS32(id, &v, nullptr, nullptr) ? v : 0;
}

U32 u32MaxSamples(void) {
  const U32 m = s_PPIDisplayDescriptor.u32MaxSamples;
  // The cap keeps the display length within the work rows and the store rows, which hold
  // PPI_ROW_SAMPLES each.
  return m > PPI_ROW_SAMPLES ? PPI_ROW_SAMPLES : m;
}

// The bottom depth in metres ("IDEP"), 0 when not valid.
float fCurrentDepth(void) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &f, &bValid, nullptr) || !bValid) return 0.0f;
  // A NaN fails both comparisons and also comes out as 0.
  return f > 0.0f && f < 100000.0f ? f : 0.0f;
}

// The sample of the bottom echo for a depth: (trunc(d x 2,000,000 / c) + 13) / 26.
U32 u32TerrainOffset(float fDepth) {
  // The fallback keeps the division defined while no speed of sound is set.
  const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  const float t = std::trunc(fDepth * 2000000.0f / static_cast<float>(c));
  // The negated test catches NaN as well as negative values, and the upper limit keeps the cast
  // within 32 bits.
  if (!(t >= 0.0f) || t > 4.0e9f) return 0;
  // Adding half of 26 rounds to the nearest sample: 10 m at 1463 gives 13670, then 13683 / 26 =
  // 526.
  return (static_cast<U32>(t) + 13) / 26;
}

// A destination row of the store from the raw store's column c, from the
// bottom in terrain mode.
void vFetchTerrainRow(U8* pDest, U32 u32Column, float fDepth) {
  const SONAR_WINDOW& w = SonarViewInfo.Window[4];
  const U32 o = u32TerrainOffset(fDepth);
  const U32 n = w.u32LowerSample > o ? w.u32LowerSample - o : 0;
  T_N_PROCESS_vFetchMssRtsDataForDisplay(pDest, o, n, PPI_ROW_SAMPLES, u32Column);
}

// Filters a row in place with a beam's history.
void vFilterRow(U8* pRow, U8* pWork, U32 u32Length, U8* pHistory, S32* ps32Line, BOOLEAN* pbNeedsInit) {
  // The first row after a reset starts from an empty history, so rows of the old picture do not
  // bleed into the new one.
  if (*pbNeedsInit) {
    std::memset(pHistory, 0, 3 * PPI_ROW_SAMPLES);
    *ps32Line = 0;
    *pbNeedsInit = FALSE;
  }
  // The row is both source and result, so the filter reads from a copy.
  std::memcpy(pWork, pRow, PPI_ROW_SAMPLES);
  S_FILTER_v2D_Flankscan_Filter(u32Length, pWork, pRow, static_cast<FILTER_TYPE>(std::min<U32>(s_u32SweepScanFilter, 3)),
                                ps32Line, pHistory, PPI_ROW_SAMPLES);
}

// Resamples a 976-sample row onto the display samples of the circle.
void vResampleRow(U8* pRow, U8* pWork, U32 u32Length) {
  std::memcpy(pWork, pRow, PPI_ROW_SAMPLES);
  // Cleared first, so that samples the resampling does not write are 0 and not left over from the
  // longer row.
  std::memset(pRow, 0, PPI_ROW_SAMPLES);
  S_FRESAMPLE_vFastResample(pWork, PPI_ROW_SAMPLES, PPI_ROW_SAMPLES, pRow, u32Length);
}

// The frozen view's snapshot of heading and position; reading stops at the
// first failure.
void vTakeSnapshot(void) {
  const U32 state = g_sHistorySettings.u32SystemState;
  BOOLEAN bValid = FALSE;
  BOOLEAN bOk;
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) {
    // The simulated states take IHDG without a validity check; otherwise IHDC must be marked
    // valid.
    bOk = H_DATABASE_bFetchFloat(FCID("IHDG"), &s_fLockedHeading, nullptr, nullptr);
  } else {
    bOk = H_DATABASE_bFetchFloat(FCID("IHDC"), &s_fLockedHeading, &bValid, nullptr) && bValid;
  }
  if (bOk) bOk = H_DATABASE_bFetchS32(FCID("ILAT"), &s_ptLockedPosition.y, nullptr, nullptr);
  if (bOk) bOk = H_DATABASE_bFetchS32(FCID("ILON"), &s_ptLockedPosition.x, nullptr, nullptr);
  if (bOk) bOk = H_DATABASE_bFetchFloat(FCID("ILTD"), &s_fLockedLat, &bValid, nullptr) && bValid;
  if (bOk) bOk = H_DATABASE_bFetchFloat(FCID("ILND"), &s_fLockedLon, &bValid, nullptr) && bValid;
  s_bLockedPosValid = bOk;
  // Locked even when a read failed, so the snapshot is not tried again at each ping;
  // s_bLockedPosValid tells whether its values can be used.
  s_bMSSDataLocked = TRUE;
}

// prev - floor(d x m / f): the interpolated sample, rounding towards the current one.
U8 u8Interpolate(S32 prev, S32 d, S32 m, S32 f) {
  const S32 num = d * m;
  S32 q = num / f;
  // C++ division truncates towards zero, so a negative quotient with a remainder is lowered by one
  // to give the floor. Over three steps, 100 to 90 gives 97, 94, 90 and 90 to 100 gives 94, 97,
  // 100. With m from 0 to f the result stays between the two samples and fits a byte.
  if ((num % f != 0) && ((num < 0) != (f < 0))) q--;
  return static_cast<U8>(prev - q);
}

BOOLEAN bTraceAsked(void) {
  const char* env = getenv("PELVAR_MSS_TRACE");
  return env != nullptr && *env != 0 && strcmp(env, "0") != 0 ? TRUE : FALSE;
}

// The lost-step rule: fills a gap below 10 x f between the row expected and
// the row of this ping, then sets the next expected row.
BOOLEAN bLostSteps(S32* pPos, S32* pr, U32* pf, BOOLEAN bClockwise, BOOLEAN bTrace) {
  S32 g = 0;
  BOOLEAN bAdded = FALSE;
  // A gap is measured just when a row is expected and the head has not turned round since the last
  // ping; after a reversal the expected row lies on the wrong side.
  if (*pPos != -1 && *pPos != *pr && bClockwise == s_bClockwise) {
    g = std::abs(*pr - *pPos);
    // The expected row is not wrapped, so at the end of the circle it can be n while the ping
    // arrives at row 0. The limit keeps that difference from being filled as a gap.
    if (g > 0 && static_cast<U32>(g) < 10 * *pf) {
      // Clockwise the lost rows lie below the ping, so the start moves back: expected 100, arrived
      // 104, f 4 gives rows 100 to 107 and next 108. The other way they lie above it and the start
      // stays: expected 100, arrived 96, f 4 gives rows 96 to 103 and next 92.
      if (bClockwise) *pr = *pPos;
      *pf += static_cast<U32>(g);
      bAdded = TRUE;
      // A spinning head loses steps several times a second: the line is a
      // trace for the bench, asked for with PELVAR_MSS_TRACE.
      if (bTrace && bTraceAsked())
        log_me("Try to add the lost data from %d - %d steps", (int)*pr, (int)(*pr + (S32)*pf));
    }
  }
  *pPos = bClockwise ? *pr + static_cast<S32>(*pf) : *pr + g - static_cast<S32>(*pf);
  return bAdded;
}

void vCopyRow(U32 u32To, const COLOR* pFrom, U32 u32Length) {
  COLOR* pTo = s_aPPIColorData[u32To % PPI_STEPS];
  // The wrapped target can be the source row itself, and memcpy must not be given overlapping
  // memory.
  if (pTo != pFrom) std::memcpy(pTo, pFrom, u32Length * sizeof(COLOR));
}

}  // namespace

S32 T_N_HISTORY_s32CorrectedPosition(S32 s32Position, S32 s32HeadingOffsetDegrees) {
  const S32 cur = s32Mod(s32Position, N_STEPS);  // a negative step from outside counts from the top
  const S32 h = static_cast<S32>(std::trunc(static_cast<double>(s32HeadingOffsetDegrees) * PPI_STEPS_PER_DEGREE));
  // The sum can still be negative for a large offset, and % would keep that sign; the outer s32Mod
  // brings it back to 0 to n - 1.
  return s32Mod(static_cast<S32>((static_cast<long long>(cur) + N_STEPS - h) % N_STEPS), N_STEPS);
}

U32 T_N_HISTORY_u32PPIRow(S32 p, U8 Beam) {
  const S32 n = N_STEPS;
  // Beam 3 lands half a turn from beam 2: at step 0, beam 2 fills row 0 and beam 3 row n / 2.
  return static_cast<U32>(Beam == 3 ? s32Mod(n + n / 2 + p, n) : s32Mod(p + n, n));
}

// Keeps state between calls in the quick sweep, so it must see each ping once and in order.
BOOLEAN bIsSectorInSweepArea(S32 S32CurrentPos, BOOLEAN bClockwise, U32 u32TargetFactor) {
  switch (s_MSSObject.SweepingSetting) {
    case QUICK_SWEEP_SETTING:
      // The first clockwise ping of a quick sweep sets the lock; s_bSectorIniting then stays set,
      // so this happens once until the setting changes or the store is reset.
      if (!s_bSectorIniting && bClockwise) {
        s_bSectorIniting = TRUE;
        s_bSectorLock = TRUE;
        return FALSE;
      }
      if (!s_bSectorLock) return TRUE;
      // The lock opens on the exact step one ping before the start: with start 200 and factor 4
      // that is 196. That ping is still rejected and the next one is taken.
      if (S32CurrentPos == s32Mod(s_MSSObject.s32SweepStart + N_STEPS - static_cast<S32>(u32TargetFactor), N_STEPS))
        s_bSectorLock = FALSE;
      return FALSE;
    case SWEEP_SETTING_OFF:
    case ISOLATE_SWEEP_SETTING:
    case ISOLATE_SWEEP_ON:
      s_bSectorIniting = FALSE;
      s_bSectorLock = FALSE;
      return TRUE;
    default: {
      s_bSectorIniting = FALSE;
      const S32 start = s_MSSObject.s32SweepStart, range = s_MSSObject.s32SweepRange;
      // The sector reaches from start down by range: start 300 and range 200 take steps 100 to
      // 300. When it passes step 0, as with start 100 and range 300, it is steps 0 to 100 and
      // those from n - 200 up.
      if (start > range) return (start - range <= S32CurrentPos && S32CurrentPos <= start) ? TRUE : FALSE;
      return (S32CurrentPos <= start || S32CurrentPos >= start + N_STEPS - range) ? TRUE : FALSE;
    }
  }
}

// u32TargetFactor is the number of steps one ping covers. Raw samples and depths are stored before
// the frozen-view test, so a rebuild can later show what arrived while the colours stood still.
void T_N_HISTORY_vProcessPPISonar(S32 s32CurrentPosition, U8 Beam, U32 u32TargetFactor, BOOLEAN bClockwise) {
  if (Beam != 2 && Beam != 3) return;
  PLACEMENT& P = s_Place;
  const S32 p = T_N_HISTORY_s32CorrectedPosition(s32CurrentPosition, s32FetchS32(FCID("YMHL")));
  if (!bIsSectorInSweepArea(p, bClockwise, u32TargetFactor)) {
    s_bMSSSweepLineHide = TRUE;
    return;
  }
  s_bMSSSweepLineHide = FALSE;
  U32 u32Zoom = 0;
  H_DATABASE_bFetchU32(FCID("PPIZ"), &u32Zoom, nullptr, nullptr);
  U32 f = u32TargetFactor;
  S32 r;
  BOOLEAN bLostAdded;
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  if (Beam == 3) {
    // The step at the leading edge of the ping, using the direction of the ping before. It can
    // pass the end of the circle; the rebuild wraps it.
    s_s32PPISector = s_bClockwise ? p + static_cast<S32>(f) : p;
    r = static_cast<S32>(T_N_HISTORY_u32PPIRow(p, 3));
    if (o.SweepingSetting == QUICK_SWEEP_SETTING) o.s32SweepRange = (o.s32SweepStart + N_STEPS - p) % 800;
    if (o.SweepingSetting == QUICK_SWEEP_IN_ISOLATE_SETTING) {
      const S32 s = s_s32PPISector, start = o.s32SweepStart, range = o.s32SweepRange;
      // The same sector as in bIsSectorInSweepArea but without its lower edge: start 300 and range
      // 200 take 101 to 300.
      const BOOLEAN bInside = start >= range ? (start - range < s && s <= start) : (s <= start || s > start + N_STEPS - range);
      if (bInside) {
        if (s_bQuickSweepLeftEdgeSet && s_s32QuickSweepLeftEdge > -N_STEPS) {
          o.s32SweepDisplayStart = s;
          // The shown sector runs from the left edge up to s, with a full turn added when s lies
          // below the edge: edge 100 and s 40 give n - 60.
          o.s32SweepDisplayRange = s - s_s32QuickSweepLeftEdge + (s < s_s32QuickSweepLeftEdge ? N_STEPS : 0);
        } else {
          o.s32SweepDisplayRange = std::abs(o.s32SweepDisplayStart + N_STEPS - p) % 800;
        }
      }
    }
    // Can move r and enlarge f, so from here on f covers the lost steps too. Each beam has its own
    // expected row.
    bLostAdded = bLostSteps(&P.PosR, &r, &f, bClockwise, TRUE);
  } else {
    r = static_cast<S32>(T_N_HISTORY_u32PPIRow(p, 2));
    bLostAdded = bLostSteps(&P.PosL, &r, &f, bClockwise, FALSE);
  }
  // A start moved back to the expected row can lie outside the circle, so it is wrapped before it
  // is used as an index.
  const U32 row = static_cast<U32>(s32Mod(r, N_STEPS));
  const SONAR_WINDOW& w4 = SonarViewInfo.Window[4];
  const U32 m = u32MaxSamples();
  const float fDepth = fCurrentDepth();

  // the ping's raw samples into every covered step of the raw store
  std::memset(P.TempPPIValue, 0, sizeof P.TempPPIValue);
  for (U32 k = 0; k < std::max<U32>(f, 1); k++)
    T_N_PROCESS_vRefreshMssRtsDataForDisplay(Beam, P.TempPPIValue, w4.u32UpperSample, w4.u32LowerSample,
                                             PPI_ROW_SAMPLES, (row + k) % PPI_STEPS);
  if (s_bSweepTerrainMode) {
    std::memset(P.TempPPIValue, 0, sizeof P.TempPPIValue);
    // Reads back the row just written to the raw store, so it must come after the refresh above.
    vFetchTerrainRow(P.TempPPIValue, row, fDepth);
  }
  vResampleRow(P.TempPPIValue, P.Work, m);
  for (U32 k = 0; k < f; k++) s_fMssDepth[(row + k) % PPI_STEPS] = fDepth;

  // While the cursor is up with a zoom level, colour rows and filter histories stay frozen, and
  // the first such ping takes the heading and position that go with the frozen picture.
  if (u32Zoom != 0 && s_bCursorActive) {
    if (!s_bMSSDataLocked) vTakeSnapshot();
    return;
  }
  if (s_u32SweepScanFilter != 0) {
    if (Beam == 2)
      vFilterRow(P.TempPPIValue, P.Work, m, P.su8FilterL, &P.s32LineL, &P.sbFilterNeedsInitL);
    else
      vFilterRow(P.TempPPIValue, P.Work, m, P.su8FilterR, &P.s32LineR, &P.sbFilterNeedsInitR);
  }

  // A ping of more than 16 steps takes the direct path: the interpolation
  // keeps 16 rows.
  const BOOLEAN bInterpolate = (bClockwise == s_bClockwise && P.bPPIinited && f >= 3 &&
                                f <= PPI_INTERPOLATED_ROWS && !bLostAdded)
                                   ? TRUE
                                   : FALSE;
  // After a reversal or a reset the blended rows belong to another sweep and are cleared; this
  // ping then takes the direct path.
  if (bClockwise != s_bClockwise || !P.bPPIinited) {
    std::memset(P.AveragePPIValue, 0, sizeof P.AveragePPIValue);
    std::memset(P.AvgPPIColor, 0, sizeof P.AvgPPIColor);
    P.bPPIinited = TRUE;
  }
  U8* pPrevious = Beam == 2 ? P.PreviousPPIValueL : P.PreviousPPIValueR;
  const S8 s8Gain = s_sBeamInfo[Beam].s8Gain;
  if (!bInterpolate) {
    // Kept although nothing is blended now, so that the next ping has a row to start from.
    std::memcpy(pPrevious, P.TempPPIValue, PPI_ROW_SAMPLES);
    P.bAvgReady = FALSE;
    S_GRAYSCALE_vCategorize(P.TempPPIValue, s_aPPIColorData[row], m, &SweepscanGrayScaleTable, m, s8Gain);
    // Without blending, the steps of the ping all show the same colours, so the row is graded once
    // and copied.
    for (U32 k = 1; k < f; k++) vCopyRow(row + k, s_aPPIColorData[row], m);
  } else {
    const S32 sf = static_cast<S32>(f);
    for (U32 i = 0; i < PPI_ROW_SAMPLES; i++) {
      const S32 prev = pPrevious[i], cur = P.TempPPIValue[i], d = prev - cur;
      // The current ping has full weight in the row at its leading edge: with f 3 the weights are
      // 1, 2, 3 clockwise and 3, 2, 1 the other way.
      for (S32 k = 0; k < sf; k++)
        P.AveragePPIValue[k][i] = u8Interpolate(prev, d, bClockwise ? k + 1 : sf - k, sf);
      pPrevious[i] = static_cast<U8>(cur);
    }
    P.bAvgReady = TRUE;
    for (U32 k = 0; k < f; k++) {
      S_GRAYSCALE_vCategorize(P.AveragePPIValue[k], P.AvgPPIColor[k], m, &SweepscanGrayScaleTable, m, s8Gain);
      vCopyRow(row + k, P.AvgPPIColor[k], m);
    }
  }
  // A redraw is asked for just when a sweeping view is on screen; the store is kept up to date
  // regardless.
  if (T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView())) L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Set last, since the lost-step and blending tests above compare with the direction of the ping
  // before; set earlier, a reversal would go unnoticed.
  s_bClockwise = bClockwise;
}

void T_N_HISTORY_vRecalculateMSSData(void) {
  if (!s_bMSSDeployed || !s_bMSSConnected) return;
  // Cleared before the work starts, so a request that comes in during the rebuild is not wiped out
  // at its end.
  s_bPPIDisplayReset = FALSE;
  L_MUTEX_Hold hold(RES_MSS);
  REBUILD& R = s_Rebuild;
  const SONAR_WINDOW& w4 = SonarViewInfo.Window[4];
  const U32 m = u32MaxSamples();
  const S32 s = s_s32PPISector;
  // One full round upwards from the head's sector. The first row has no neighbour to blend with,
  // so the seam lies at the head.
  for (S32 i = 0; i < N_STEPS; i++) {
    const U32 c = static_cast<U32>(s32Mod(s + i, N_STEPS));
    std::memset(R.TempPPIValue, 0, sizeof R.TempPPIValue);
    if (s_bSweepTerrainMode)
      vFetchTerrainRow(R.TempPPIValue, c, s_fMssDepth[c]);
    else
      T_N_PROCESS_vFetchMssRtsDataForDisplay(R.TempPPIValue, w4.u32UpperSample, w4.u32LowerSample, PPI_ROW_SAMPLES, c);
    vResampleRow(R.TempPPIValue, R.Work, m);
    if (s_u32SweepScanFilter != 0) vFilterRow(R.TempPPIValue, R.Work, m, R.su8Filter, &R.s32Line, &R.sbFilterNeedsInit);
    // Pings of fewer than 3 steps are not blended, the same limit as in the placement of live
    // pings.
    if (i == 0 || s_u32PPISectorStepFactor < 3) {
      std::memcpy(R.Remembered, R.TempPPIValue, PPI_ROW_SAMPLES);
    } else {
      for (U32 k = 0; k < PPI_ROW_SAMPLES; k++) {
        const U8 v = R.TempPPIValue[k];
        R.TempPPIValue[k] = static_cast<U8>((v + R.Remembered[k]) / 2);
        // Remembers the row before averaging, so each result mixes two unblended neighbours: 40,
        // 80, 20 become 40, 60, 50.
        R.Remembered[k] = v;
      }
    }
    S_GRAYSCALE_vCategorize(R.TempPPIValue, s_aPPIColorData[c], m, &SweepscanGrayScaleTable, m, s_sBeamInfo[2].s8Gain);
  }
}

void T_N_HISTORY_vResetPPIStore(void) {
  // No row is expected any more, so the first ping after the reset is not taken for one that
  // follows lost steps.
  s_Place.PosL = s_Place.PosR = -1;
  s_Place.bPPIinited = FALSE;
  s_Place.bAvgReady = FALSE;
  s_Place.sbFilterNeedsInitL = s_Place.sbFilterNeedsInitR = TRUE;
  s_Rebuild.sbFilterNeedsInit = TRUE;
  s_bSectorIniting = s_bSectorLock = FALSE;
  s_bClockwise = FALSE;
  s_bMSSSweepLineHide = FALSE;
  s_bMSSDataLocked = s_bLockedPosValid = FALSE;
  s_s32PPISector = 0;
  s_nNumberOfPPISectors = PPI_STEPS;
  std::memset(s_aPPIColorData, 0, sizeof s_aPPIColorData);
  // Depth 0 gives a bottom offset of 0, so rows not pinged since the reset are not shifted in
  // terrain mode.
  std::fill(s_fMssDepth, s_fMssDepth + PPI_STEPS, 0.0f);
}
