// The per-beam accumulators and the display column.
#include "sonar/t_n_process_acc.h"

#include <string.h>

#include <algorithm>
#include <atomic>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "sonar/s_filter.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonarview/s_fresamp.h"
#include "system/h_database.h"

namespace {

// The lock of each beam's accumulator, beams 0 to 3.
constexpr RESOURCE s_aAccumulatorLock[PING_NUM_BEAMS] = {RES_ACC_83, RES_ACC_200, RES_ACC_455_L, RES_ACC_455_R};

// Static storage starts as zeros, so a take that comes before vInitializeAccumulators finds both
// halves empty and reports no data.
RETURN_ACCUMULATOR Accumulator[PING_NUM_BEAMS];

// What the processing task tells of its state.
std::atomic<bool> s_abNoiseTooHighFlag[PING_NUM_BEAMS];
// These three settings and the noise flags are atomics because their setters take no accumulator
// lock; a change shows from the next ping written or column taken.
std::atomic<bool> s_bTerrainMode{false};
std::atomic<U32> s_u32MSSState{0};
std::atomic<U32> s_u32SideScanFilter{NO_FILTER};

// The sharpening filter of imaging columns: cleared at the first main
// column, then carried from column to column; "left" beam 2, "right" beam 3.
constexpr U32 FILTER_ROWS_BYTES = 3 * FILTER_MAX_ROW;
bool sbFilterNeedsInit = true;
S32 s32LineLeft = 0;
S32 s32LineRight = 0;
U8 su8FilterLeft[FILTER_ROWS_BYTES];
U8 su8FilterRight[FILTER_ROWS_BYTES];

// The raw 360 store. s_u32PPIWritten is how far each column has ever been
// written since the last clear, so a clear touches only what was used.
U8 s_au8PPIData[MSS_STORE_COLUMNS][ACC_MAX_SAMPLES];
// Length of the newest ping stored in each column, which is what a fetch reads. It can be smaller
// than s_u32PPIWritten, which only a clear brings down.
U32 s_u32PPISamples[MSS_STORE_COLUMNS];
U32 s_u32PPIWritten[MSS_STORE_COLUMNS];

// Every beam index passes this test before it reaches an array; the short-transmit beam 255 fails
// it.
bool bValidBeam(BEAM b) { return b < PING_NUM_BEAMS; }

// Metres to 26-microsecond samples: the round trip in microseconds
// (single precision, truncated), rounded to the nearest sample.
U32 u32DepthToSamples(float fMetres) {
  if (!(fMetres > 0.0f)) return 0;  // also NaN
  // A speed of 0 would divide by zero, so the start value stands in for it.
  const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  // Example: 10 m at 1463 m/s gives 20,000,000 / 1463 = 13,670 us after truncation; (13,670 + 13)
  // / 26 = 526 samples.
  const float us = fMetres * 2000000.0f / static_cast<float>(c);
  // The cap at 4,000,000,000 keeps the float within what a U32 can hold and leaves room for the 13
  // (half a sample period) to be added without wrapping.
  return ((us < 4.0e9f ? static_cast<U32>(us) : 4000000000u) + 13) / PING_SAMPLE_PERIOD_US;
}

// What is left of `valid` samples from `offset` on.
U32 u32ExtentFrom(U32 valid, U32 offset) { return offset < valid ? valid - offset : 0; }

// Resamples the span [offset, offset + count) of `valid` samples at p into
// the destination; the part beyond the samples comes out as zeros.
void vResampleSpan(const U8* p, U32 valid, U32 offset, U32 count, U8* pDest, U32 size) {
  // Example: valid 100, offset 80, count 50 leaves an extent of 20, and the remaining 30 samples
  // of the span read as zeros. An offset at or past the end gives extent 0 and a null source, so
  // no pointer beyond the data is formed.
  const U32 extent = u32ExtentFrom(valid, offset);
  S_FRESAMPLE_vFastResample(extent ? p + offset : nullptr, count, extent, pDest, size);
}

bool bOneOf(U8 v, std::initializer_list<U8> ids) { return std::find(ids.begin(), ids.end(), v) != ids.end(); }

// The imaging (Flankscan, Plumbscan, 360) columns that start at the bottom
// in terrain mode and are sharpened.
bool bImagingColumn(BEAM b) {
  // The transducer current at the time of the take decides here, not the one stored with the ping.
  // For 15, 17 and 18 only beam 3 counts: their beam 2 is merged from the display-gain buffer like
  // a down beam.
  const U8 t = S_TRANSDUCER_u8CurrentTransducer(1);
  if ((b == 2 || b == 3) && bOneOf(t, {5, 9, 10, 16})) return true;
  if (b == 3 && bOneOf(t, {15, 17, 18})) return true;
  return (b == 2 || b == 3) && s_u32MSSState.load() == 2;
}

// Sets the mark and never clears it: one noisy ping marks the whole half until that half is
// emptied, even if the beam has become quiet since.
void vTakeNoiseFlag(RETURN_ACCUMULATOR& a, BEAM b) {
  if (s_abNoiseTooHighFlag[b].load()) a.bNoiseTooHigh[a.u8Use] = TRUE;
}

void vTakePosition(RETURN_ACCUMULATOR& a, const PING_DESCRIPTOR* p) {
  a.Location = p->Location;
  a.fDepthMetres = p->fDepthMetres;
  a.u32DepthInSamples = u32DepthToSamples(p->fDepthMetres);
}

// The boat's heading for a column: the compass items first, then GPS.
void vFetchHeading(TSU_STORE_COLUMN* c) {
  // The order is the priority. An item counts only if the fetch succeeds and its value is flagged
  // valid; otherwise the next one is tried.
  static const struct {
    FOURCHARID id;
    HEADING_SOURCE source;
  } sources[] = {{FCID("ICHT"), HEADING_SOURCE_COMPASS},
                 {FCID("IHDC"), HEADING_SOURCE_COMPASS},
                 {FCID("IHDG"), HEADING_SOURCE_GPS}};
  for (const auto& s : sources) {
    float f = 0.0f;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchFloat(s.id, &f, &bValid, nullptr) && bValid) {
      c->fHeadingTrueDegrees = f;
      c->HeadingSource = s.source;
      return;
    }
  }
  c->fHeadingTrueDegrees = 0.0f;
  c->HeadingSource = HEADING_SOURCE_NO_DATA;
}

// Cuts a half down into a column-store slot: every stored sample is the
// largest of its group of u8SampleFactor samples, so no echo is lost.
void vFillSlot(TSU_STORE_COLUMN* c, const RETURN_ACCUMULATOR& a, U32 h) {
  // The factor is S / length rounded up, so the result fits the slot. Example: 10,000 samples into
  // 4,096 bytes give (4,095 + 10,000) / 4,096 = 3, and 10,000 / 3 = 3,333 are stored. An empty
  // half or a slot without a buffer ends at factor 1 through the clamp, which lets callers divide
  // by it.
  const U32 S = a.u32NumberOfSamples[h];
  const U32 length = c->au8Data ? c->u32TSUDataLength : 0;
  U32 f = length ? (length - 1 + S) / length : 0;
  // An 8-bit factor: a store too small for the longest pings keeps what fits.
  f = std::clamp<U32>(f, 1, 255);
  c->u8SampleFactor = static_cast<U8>(f);
  c->u32SamplesInStore = std::min(S / f, length);
  S_FRESAMPLE_vFastResample(a.pu8Data[h], S, S, c->au8Data, c->u32SamplesInStore);
  c->Location = a.Location;
  c->fDepthMetres = a.fDepthMetres;
  c->u32SmoothedDepthInSamples = a.u32SmoothedDepthInSamples;
  c->bNoiseTooHighForBlend = a.bNoiseTooHigh[h];
  c->u32TimeStamp = a.u32TimeStamp;
  c->u32PingIndex = a.u32PingIndex;
  // The heading is the one at the moment of the take, while position and depth come from the
  // newest ping written.
  vFetchHeading(c);
}

// The main window column, cut from the slot.
void vMainColumn(BEAM b, const TSU_STORE_COLUMN* c, U32 T, U32 L, U32 u32InputOffset, U8* pDest, U32 size) {
  if (sbFilterNeedsInit) {
    memset(su8FilterLeft, 0, sizeof su8FilterLeft);
    memset(su8FilterRight, 0, sizeof su8FilterRight);
    sbFilterNeedsInit = false;
  }
  if (c == nullptr) {  // nothing to cut from
    S_FRESAMPLE_vFastResample(nullptr, 0, 0, pDest, size);
    return;
  }
  const U32 factor = c->u8SampleFactor ? c->u8SampleFactor : 1;
  if (size != 0 && bImagingColumn(b)) {
    // L counts accumulator samples but T is already in stored samples, so L is divided before the
    // two meet. Example in terrain mode: L 1,200 at factor 3 gives q 400; with T 1,000 the column
    // shows stored samples 400 to 999. The far end of the range stays put and only the water above
    // the bottom is dropped; a bottom at or beyond that end leaves a count of 0.
    const U32 q = L / factor;
    const U32 count = s_bTerrainMode.load() ? (T > q ? T - q : 0) : T;
    vResampleSpan(c->au8Data, c->u32SamplesInStore, q, count, pDest, size);
    const U32 filter = s_u32SideScanFilter.load();
    // The filter works in place on the resampled column. Each side passes its own line state and
    // rows, because columns of beams 2 and 3 would otherwise mix in the filter's history.
    if (filter != NO_FILTER) {
      const bool left = b == 2;
      S_FILTER_v2D_Flankscan_Filter(size, pDest, pDest, static_cast<FILTER_TYPE>(filter),
                                    left ? &s32LineLeft : &s32LineRight, left ? su8FilterLeft : su8FilterRight,
                                    FILTER_MAX_ROW);
    }
  } else {
    // Other columns ignore L and keep the caller's offset, so terrain mode does not move them.
    vResampleSpan(c->au8Data, c->u32SamplesInStore, u32InputOffset / factor, T, pDest, size);
  }
}

void vClearColumnExtras(RETURN_ACCUMULATOR& a) {
  a.FishTargetList.u8NumberOfTargets = 0;
  a.FishTargetList.bSimulatedFishList = FALSE;
  // Zero means "not set": it lets the next ping merged by vPlaceInAccumulator enter its own stamp
  // and index as the first of the new column.
  a.u32TimeStamp = 0;
  a.u32PingIndex = 0;
}

// Both halves, the position, depths, fish and stamps; the half in use and
// the real-time data stay.
void vEmpty(RETURN_ACCUMULATOR& a) {
  a.u32NumberOfSamples[0] = a.u32NumberOfSamples[1] = 0;
  a.bNoiseTooHigh[0] = a.bNoiseTooHigh[1] = FALSE;
  a.Location = {FALSE, 0, 0};
  a.fDepthMetres = 0.0f;
  a.u32DepthInSamples = 0;
  // With 0 here the next ping's depth is taken over directly instead of being averaged with one
  // from before the clear.
  a.u32SmoothedDepthInSamples = 0;
  vClearColumnExtras(a);
}

}  // namespace

// ---- Writer side ------------------------------------------------------------------------

void vInitializeAccumulators(void) {
  for (BEAM b = 0; b < PING_NUM_BEAMS; b++) {
    L_MUTEX_Hold hold(s_aAccumulatorLock[b]);
    RETURN_ACCUMULATOR& a = Accumulator[b];
    vEmpty(a);
    a.u8Use = 0;
    a.u32RtsSamples = 0;
    a.Resource = static_cast<U32>(s_aAccumulatorLock[b]);
  }
}

RESOURCE T_N_PROCESS_resAccumulator(BEAM Beam) { return bValidBeam(Beam) ? s_aAccumulatorLock[Beam] : 0; }

void vPlaceInAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn, const FISH_TARGET_LIST* pFishTargetList) {
  if (!bValidBeam(Beam) || pReturn == nullptr) return;
  const bool bOwnGain = Beam == 3 || (Beam == 2 && !bOneOf(pReturn->u8Transducer, {15, 17, 18}));
  // The display-gain buffer is not tied to a beam or a descriptor, so it must still hold this very
  // ping when the merge runs.
  const U8* s = bOwnGain ? pReturn->pu8TvgdData : S_FILTER_pu8TmpTvgData();
  if (s == nullptr) return;
  const U32 k = std::min(pReturn->u32NumberOfSamples, ACC_MAX_SAMPLES);
  L_MUTEX_Hold hold(s_aAccumulatorLock[Beam]);
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  const U32 u = a.u8Use & 1;
  U8* d = a.pu8Data[u];
  // m is the overlap of old and new samples. Example: a half holding 10, 50, 20 and a ping of 30,
  // 40, 25, 5 give m = 3 and the result 30, 50, 25, 5. After a take the count is 0, so m is 0 and
  // the copy replaces whatever bytes an older column left. A ping shorter than the half leaves the
  // tail and the larger count standing.
  const U32 m = std::min(a.u32NumberOfSamples[u], k);
  for (U32 i = 0; i < m; i++) d[i] = d[i] > s[i] ? d[i] : s[i];
  memcpy(d + m, s + m, k - m);
  memcpy(a.pu8RtsData, s, k);
  a.u32NumberOfSamples[u] = std::max(a.u32NumberOfSamples[u], k);
  a.u32RtsSamples = k;
  vTakePosition(a, pReturn);
  // A simulated ping or an unset average takes the depth directly; a ping without a depth (0)
  // leaves the average alone. Example: old 800 and new 880 give (5,600 + 880) / 8 = 810.
  if (pReturn->bSimulated || a.u32SmoothedDepthInSamples == 0)
    a.u32SmoothedDepthInSamples = a.u32DepthInSamples;
  else if (a.u32DepthInSamples != 0)
    a.u32SmoothedDepthInSamples =
        static_cast<U32>((7 * static_cast<U64>(a.u32SmoothedDepthInSamples) + a.u32DepthInSamples) >> 3);
  vTakeNoiseFlag(a, Beam);
  if (pFishTargetList) S_FISHMARK_vMergeFishTargetLists(&a.FishTargetList, pFishTargetList);
  if (a.u32TimeStamp == 0) a.u32TimeStamp = pReturn->u32TimeStampMilliSeconds;
  if (a.u32PingIndex == 0) a.u32PingIndex = pReturn->u32PingIndex;
}

void vOverwriteAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn) {
  if (!bValidBeam(Beam) || pReturn == nullptr || pReturn->pu8TvgdData == nullptr) return;
  const U8* s = pReturn->pu8TvgdData;
  const U32 k = std::min(pReturn->u32NumberOfSamples, ACC_MAX_SAMPLES);
  L_MUTEX_Hold hold(s_aAccumulatorLock[Beam]);
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  const U32 u = a.u8Use & 1;
  memcpy(a.pu8Data[u], s, k);
  memcpy(a.pu8RtsData, s, k);
  // Unlike in a merge the count may shrink here: samples of an earlier, longer ping must not show
  // behind the new one.
  a.u32NumberOfSamples[u] = k;
  a.u32RtsSamples = k;
  vTakePosition(a, pReturn);
  a.u32SmoothedDepthInSamples = a.u32DepthInSamples;
  vTakeNoiseFlag(a, Beam);
  a.u32TimeStamp = pReturn->u32TimeStampMilliSeconds;
  a.u32PingIndex = pReturn->u32PingIndex;
}

// Takes no lock itself, since T_N_PROCESS_eGetDataForDisplay calls it with the beam's lock already
// held. Position, depths and real-time data are left as they are.
void vClearAccumulator(BEAM Beam, BOOLEAN bClearAll) {
  if (!bValidBeam(Beam)) return;
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  if (bClearAll) {
    a.u32NumberOfSamples[0] = a.u32NumberOfSamples[1] = 0;
    a.bNoiseTooHigh[0] = a.bNoiseTooHigh[1] = FALSE;
    a.u8Use = 0;
  } else if (a.u32NumberOfSamples[a.u8Use & 1] != 0) {
    // Example: half 0 in use with 500 samples becomes the half last read, and half 1 is emptied
    // for the writer. A second call before any ping finds half 1 empty and does not switch;
    // switching then would empty half 0 and lose the column kept for redrawing.
    a.u8Use = (a.u8Use & 1) ^ 1;
    a.u32NumberOfSamples[a.u8Use] = 0;
    a.bNoiseTooHigh[a.u8Use] = FALSE;
  }
  vClearColumnExtras(a);
}

void T_N_PROCESS_vSetNoiseTooHighFlag(BEAM Beam, BOOLEAN bNoiseTooHigh) {
  if (bValidBeam(Beam)) s_abNoiseTooHighFlag[Beam].store(bNoiseTooHigh != FALSE);
}

BOOLEAN T_N_PROCESS_bNoiseTooHighFlag(BEAM Beam) {
  return bValidBeam(Beam) && s_abNoiseTooHighFlag[Beam].load() ? TRUE : FALSE;
}

void T_N_PROCESS_vSetTerrainMode(BOOLEAN bTerrainMode) { s_bTerrainMode.store(bTerrainMode != FALSE); }

void T_N_PROCESS_vSetMSSState(U32 u32MSSState) { s_u32MSSState.store(u32MSSState); }

void T_N_PROCESS_vSetSideScanFilter(U32 u32SideScanFilter) {
  // Remembers the last value logged, so a repeated bad setting does not flood the log: 7, 7, 9
  // gives two lines. It starts at a value in range, so the first bad one is always logged.
  static std::atomic<U32> s_u32Logged{SHARP_FILTER_1H};
  if (u32SideScanFilter > SHARP_FILTER_1H) {
    if (s_u32Logged.exchange(u32SideScanFilter) != u32SideScanFilter)
      log_me("side-scan sharpen %u beyond %u, %u used", u32SideScanFilter, SHARP_FILTER_1H, SHARP_FILTER_1H);
    // The cut also matters to vMainColumn, which casts the stored number to FILTER_TYPE unchecked.
    u32SideScanFilter = SHARP_FILTER_1H;
  }
  s_u32SideScanFilter.store(u32SideScanFilter);
}

// ---- Reader side ------------------------------------------------------------------------

ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(
    BEAM Beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
    U8* pu8ZoomDestination, U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse, U8* pu8PlumbscanDestination,
    U32 u32PlumbscanInputOffset, U32 u32PlumbscanInputSamplesToUse, FISH_TARGET_LIST* pFishTargetList,
    U32 u32SizeOfDisplayDestination, U32 u32SizeOfZoomDestination, U32 u32SizeOfPlumbscanDestination,
    BOOLEAN bForceResample, BOOLEAN* pbNoiseTooHigh) {
  if (!bValidBeam(Beam)) {
    if (pbNoiseTooHigh) *pbNoiseTooHigh = FALSE;
    return ACCUMULATOR_HAD_NO_DATA;
  }
  L_MUTEX_Hold hold(s_aAccumulatorLock[Beam]);
  RETURN_ACCUMULATOR& a = Accumulator[Beam];
  const U32 u = a.u8Use & 1;
  // In terrain mode the column starts at the depth of the newest ping, not at the smoothed depth.
  const U32 L = s_bTerrainMode.load() ? u32DepthToSamples(a.fDepthMetres) : u32InputOffset;
  // New pings since the last take: their half; otherwise the half read last.
  const bool bNew = a.u32NumberOfSamples[u] != 0;
  const U32 h = bNew ? u : u ^ 1;
  if (pbNoiseTooHigh) *pbNoiseTooHigh = a.bNoiseTooHigh[h];
  if (!bNew && !bForceResample) {
    const ACCUMULATOR_STATUS e = a.u32NumberOfSamples[h] != 0 ? ACCUMULATOR_HAD_NO_NEW_DATA : ACCUMULATOR_HAD_NO_DATA;
    // The half in use is empty here, so nothing switches: only fish, time stamp and ping index are
    // cleared.
    vClearAccumulator(Beam, FALSE);
    return e;
  }
  const U32 S = a.u32NumberOfSamples[h];
  const U8* src = a.pu8Data[h];
  U32 T = 0;
  if (pTsuStore) {
    vFillSlot(pTsuStore, a, h);
    // Has to follow vFillSlot, which sets the factor to at least 1. Example: 3,000 input samples
    // at factor 3 are 1,000 stored ones.
    T = u32InputSamplesToUse / pTsuStore->u8SampleFactor;
  }
  if (pu8DisplayDestination)
    vMainColumn(Beam, pTsuStore, T, L, u32InputOffset, pu8DisplayDestination, u32SizeOfDisplayDestination);
  // Zoom and plumbscan are cut from the accumulator half at full resolution, so their offsets and
  // counts are not divided by the slot's factor.
  if (pu8ZoomDestination)
    vResampleSpan(src, S, u32ZoomInputOffset, u32ZoomInputSamplesToUse, pu8ZoomDestination, u32SizeOfZoomDestination);
  if (pu8PlumbscanDestination)
    vResampleSpan(src, S, u32PlumbscanInputOffset, u32PlumbscanInputSamplesToUse, pu8PlumbscanDestination,
                  u32SizeOfPlumbscanDestination);
  // Must come before vClearAccumulator, which sets the number of targets to 0.
  if (pFishTargetList) S_FISHMARK_vCopyFishTargetList(pFishTargetList, &a.FishTargetList);
  vClearAccumulator(Beam, FALSE);
  return ACCUMULATOR_HAD_NEW_DATA;
}

// The average lives on across takes, since a take clears neither depth; it returns to 0 when the
// accumulators are emptied.
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam) {
  if (!bValidBeam(Beam)) return 0;
  L_MUTEX_Hold hold(s_aAccumulatorLock[Beam]);
  return Accumulator[Beam].u32SmoothedDepthInSamples;
}

void T_N_PROCESS_vClearAllAccumulators(void) {
  for (BEAM b = 0; b < PING_NUM_BEAMS; b++) {
    L_MUTEX_Hold hold(s_aAccumulatorLock[b]);
    vEmpty(Accumulator[b]);
  }
}

// Takes nothing out: halves, fish and stamps stay, so the strip can be drawn any number of times
// between two takes.
void T_N_PROCESS_vGetRtsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination) {
  if (pu8DisplayDestination == nullptr) return;
  if (!bValidBeam(Beam)) {
    S_FRESAMPLE_vFastResample(nullptr, 0, 0, pu8DisplayDestination, u32SizeOfDestination);
    return;
  }
  L_MUTEX_Hold hold(s_aAccumulatorLock[Beam]);
  const RETURN_ACCUMULATOR& a = Accumulator[Beam];
  vResampleSpan(a.pu8RtsData, a.u32RtsSamples, u32InputOffset, u32InputSamplesToUse, pu8DisplayDestination,
                u32SizeOfDestination);
}

// ---- The raw 360 store ------------------------------------------------------------------

void T_N_PROCESS_vRefreshMssRtsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                              U32 u32InputSamplesToUse, U32 u32SizeOfDestination, U32 u32column) {
  if (pu8DisplayDestination == nullptr) return;
  L_MUTEX_Hold hold(RES_MSS);
  if (!bValidBeam(Beam)) {
    S_FRESAMPLE_vFastResample(nullptr, 0, 0, pu8DisplayDestination, u32SizeOfDestination);
    return;
  }
  // The processing task is the only writer of the real-time data, and this
  // runs on its thread: the accumulator's lock is not needed.
  const RETURN_ACCUMULATOR& a = Accumulator[Beam];
  // Drawing comes before the column check, so a column outside the store still shows the ping and
  // only the storing is skipped.
  vResampleSpan(a.pu8RtsData, a.u32RtsSamples, u32InputOffset, u32InputSamplesToUse, pu8DisplayDestination,
                u32SizeOfDestination);
  if (u32column >= MSS_STORE_COLUMNS) {
    log_me("360 store: column %u beyond %u, not stored", u32column, MSS_STORE_COLUMNS - 1);
    return;
  }
  const U32 n = std::min(a.u32RtsSamples, ACC_MAX_SAMPLES);
  memcpy(s_au8PPIData[u32column], a.pu8RtsData, n);
  s_u32PPISamples[u32column] = n;
  // Keeps the high mark. Example: a ping of 5,000 samples followed by one of 3,000 in the same
  // column leaves 3,000 to read but 5,000 to erase, because the older tail is still in the buffer.
  s_u32PPIWritten[u32column] = std::max(s_u32PPIWritten[u32column], n);
}

void T_N_PROCESS_vFetchMssRtsDataForDisplay(U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
                                            U32 u32SizeOfDestination, U32 u32column) {
  if (pu8DisplayDestination == nullptr) return;
  L_MUTEX_Hold hold(RES_MSS);
  if (u32column >= MSS_STORE_COLUMNS) {
    S_FRESAMPLE_vFastResample(nullptr, 0, 0, pu8DisplayDestination, u32SizeOfDestination);
    return;
  }
  vResampleSpan(s_au8PPIData[u32column], s_u32PPISamples[u32column], u32InputOffset, u32InputSamplesToUse,
                pu8DisplayDestination, u32SizeOfDestination);
}

void T_N_PROCESS_vClearMssBuffer(void) {
  for (U32 c = 0; c < MSS_STORE_COLUMNS; c++) {
    // Clearing the whole store would touch 1,600 x 55,000 bytes, 88 MB; with the high marks a
    // column not written since the last clear costs nothing.
    memset(s_au8PPIData[c], 0, s_u32PPIWritten[c]);
    s_u32PPIWritten[c] = 0;
    s_u32PPISamples[c] = 0;
  }
}
