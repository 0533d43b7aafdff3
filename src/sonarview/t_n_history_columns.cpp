// The column pipeline: on the processing task's thread each history column a
// beam has earned is taken out of its accumulator, resampled for every window
// that shows the beam, stored in the beam's column store, coloured with the
// beam's grey-scale table, written into the history images and blended into
// the derived pictures (blended 2D, Plumbscan); the fish lists follow the
// columns. After the batch the automatic range, the temperature chart data
// and the redraw request are brought up to date.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/s_filter.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/u_sonar_nav.h"
#include "sonarview/s_fishmark_history.h"
#include "sonarview/s_fresamp.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_windows.h"
#include "sonar/u_sonar_card.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "platform/u_reset.h"
#include "ui/t_info.h"

BOOLEAN s_bCursorActive = FALSE;
BOOLEAN s_bEndFill = FALSE;
BOOLEAN s_bWaitEndFillDone = FALSE;

float fTemperatureReading[HISTORY_COLUMN_PIXELS];
float fMinTemperatureReading = 0.0f;
float fMaxTemperatureReading = 0.0f;
U32 u32TemperatureRange = 10;

namespace {

constexpr float NO_TEMPERATURE = -300.0f;

U8 au8MainColumn[HISTORY_COLUMN_PIXELS];
U8 au8ZoomColumn[HISTORY_COLUMN_PIXELS];
U8 au8PlumbscanColumn[HISTORY_COLUMN_PIXELS];
U8 au8PlumbscanColumnSave[HISTORY_COLUMN_PIXELS];
U8 u8TsuRedrawColumn[HISTORY_COLUMN_PIXELS];
// Stands in for the window of a beam that no window shows, so that its
// samples are still stored.
SONAR_WINDOW default_sonar_window = {BEAM_NONE, {nullptr, 0, RES_HISTORY}, FALSE, FALSE, 0.0f, 30.0f, 0, 0,
                                     0,         1577,                       600,   40,    FALSE};
U32 s_u32DampedPeak[2] = {GRAYSCALE_AUTO_PEAK_START, GRAYSCALE_AUTO_PEAK_START};  // Flankscan, Plumbscan
S32 s32Line = 0;
U8 su8Filter[3 * 600];
BOOLEAN sbPbFilterNeedsInit = TRUE;

constexpr U32 STORE_LOOKBACK_FOR_BOTTOM = 5;

BOOLEAN bIsFlankscan(U32 t) { return (t == 5 || t == 9 || t == 10 || t == 16) ? TRUE : FALSE; }
BOOLEAN bIsPlumbscanOnly(U32 t) { return (t == 15 || t == 17 || t == 18) ? TRUE : FALSE; }

U32 u32ImagingTransducer() { return S_TRANSDUCER_u8CurrentTransducer(1); }

BOOLEAN bPlayback(U32 state) { return state == STATE_PLAYBACK ? TRUE : FALSE; }

U32 u32SystemState() {
  S32 s = 0;
  H_DATABASE_bFetchS32(FCID("CCST"), &s, nullptr, nullptr);
  return static_cast<U32>(s);
}

// The beams a ping of beam B is blended with, and the derived beam whose
// column it starts (BEAM_NONE for none).
struct BEAM_PAIR {
  BEAM first, last, started;
};

BEAM_PAIR pairOf(BEAM B) {
  const BOOLEAN b2DIsPlumbscan = S_TRANSDUCER_u8CurrentTransducer(0) == 15 ? TRUE : FALSE;
  switch (B) {
    case 0: return {0, 1, BEAM_NONE};
    case 1: return {0, 1, DISPLAY_BEAM_BLENDED_2D};
    case 2: return {2, b2DIsPlumbscan ? BEAM(2) : BEAM(3), BEAM_NONE};
    default: return {b2DIsPlumbscan ? BEAM(3) : BEAM(2), 3, DISPLAY_BEAM_PLUMBSCAN};
  }
}

U32 u32ImageHeight(const SONAR_WINDOW* W) {
  return W->ScreenHistory.pBmp ? static_cast<U32>(W->ScreenHistory.pBmp->pixels_high_full_screen) : 0;
}

BOOLEAN bOnColumnOne(const SONAR_WINDOW* W) { return W->ScreenHistory.u16NextFreeColumn == 1 ? TRUE : FALSE; }

void vDrawInto(SONAR_WINDOW* W, const COLOR* pColumn) {
  const U32 H = u32ImageHeight(W);
  if (H == 0) return;
  const U32 h = std::min(W->u32HistoryHeight, H);
  vDrawColumnInHistory(pColumn, &W->ScreenHistory, H - 1, H - h);
}

void vClearInto(SONAR_WINDOW* W) {
  const U32 H = u32ImageHeight(W);
  if (H == 0) return;
  vClearColumnInHistory(&W->ScreenHistory, H - 1, 0);
}

// The grey-scale table of a beam: the side table for the imaging beams of a
// Flankscan transducer and for beam 3 of a Plumbscan-only transducer.
const GRAYSCALE_TABLE* pTableOf(BEAM B) {
  const U32 t = u32ImagingTransducer();
  if ((B == 2 || B == 3) && bIsFlankscan(t)) return &SidescanGrayScaleTable;
  if (B == 3 && bIsPlumbscanOnly(t)) return &SidescanGrayScaleTable;
  return &StandardBeamGrayScaleTable;
}

// Where the bottom turns black in a column of window W (its height when the
// depth is not known).
U32 u32BottomBlackStart(const FULL_SCREEN_TSU* pStore, U32 n, const SONAR_WINDOW* W) {
  float depth = 0.0f;
  U32 slot = n;
  for (U32 k = 0; k < STORE_LOOKBACK_FOR_BOTTOM; k++) {
    slot = u32PreviousColumn(slot, TSU_COLUMNS);
    depth = pStore->aTsuStore[slot].fDepthMetres;
    if (depth != 0.0f) break;
  }
  const U32 h = W->u32HistoryHeight;
  if (!(depth > 0.0f)) return h;
  if (depth <= W->fUpperDisplayedMetres) return 0;
  if (depth > W->fLowerDisplayedMetres) return h;
  const float range = W->fLowerDisplayedMetres - W->fUpperDisplayedMetres;
  return static_cast<U32>((depth - W->fUpperDisplayedMetres) * static_cast<float>(h) / range + 0.5f);
}

void vBlankSlot(TSU_STORE_COLUMN* c) {
  c->u32SamplesInStore = 0;
  c->Location.bPositionValid = FALSE;
  c->bNoiseTooHighForBlend = FALSE;
  c->fDepthMetres = 0.0f;
  c->u32TimeStamp = 0;
  c->HeadingSource = HEADING_SOURCE_NO_DATA;
  c->fHeadingTrueDegrees = 0.0f;
  c->u32PingIndex = 0;
}

// Quadruple-beam side columns are 2.5 times as strong.
void vQuadScale(BEAM B, U8* p, U32 n) {
  if ((B != 2 && B != 3) || u32ImagingTransducer() != 2) return;
  for (U32 i = 0; i < n; i++) p[i] = static_cast<U8>(std::min<U32>(255, p[i] / 2u + 2u * p[i]));
}

struct COLUMN_RESULT {
  BOOLEAN bNewData;
  BOOLEAN bNoise;
};

// Takes the column out of beam B's accumulator into its store slot and the
// working buffers, and colours it.
COLUMN_RESULT resultFetchAndColour(BEAM B, U32 state) {
  COLUMN_RESULT r = {FALSE, FALSE};
  HISTORY_SETTINGS& h = g_sHistorySettings;
  BEAM_INFO& bi = s_sBeamInfo[B];
  const U32 imaging = u32ImagingTransducer();
  const GRAYSCALE_TABLE* pTable = pTableOf(B);
  const BEAM X = bi.beamBlend;
  SONAR_WINDOW* M = bi.pMain ? bi.pMain : (X < DISPLAY_BEAMS && s_sBeamInfo[X].pMain) ? s_sBeamInfo[X].pMain
                                                                                     : &default_sonar_window;
  SONAR_WINDOW* Z = bi.pZoom ? bi.pZoom : (X < DISPLAY_BEAMS) ? s_sBeamInfo[X].pZoom : nullptr;
  SONAR_WINDOW* P = X == DISPLAY_BEAM_PLUMBSCAN ? s_sBeamInfo[DISPLAY_BEAM_PLUMBSCAN].pMain : nullptr;

  L_MUTEX_Hold store(RES_TSU);
  FULL_SCREEN_TSU* pStore = pTsuStoreOfBeam(B);
  U32 n = pStore->u32NextFreeColumn % TSU_COLUMNS;

  // The zoom window's span; a bottom-locked band reaching above the surface
  // is padded with empty rows at its top.
  U32 zOffset = 0, zCount = 0, zSize = 0;
  U8* zDest = nullptr;
  if (Z) {
    zDest = au8ZoomColumn;
    zSize = std::min<U32>(Z->u32HistoryHeight, HISTORY_COLUMN_PIXELS);
    if (SonarViewInfo.bBottomLockZoom) {
      const U32 d = T_N_PROCESS_u32GetSmoothedDepthInSamples(B);
      if (d >= Z->u32UpperSample) {
        zOffset = d - Z->u32UpperSample;
        zCount = Z->u32UpperSample + Z->u32LowerSample;
      } else {
        const U32 sum = Z->u32UpperSample + Z->u32LowerSample;
        U32 pad = sum ? static_cast<U32>(static_cast<U64>(Z->u32UpperSample - d) * zSize / sum) : 0;
        pad = std::min(pad, zSize);
        std::memset(au8ZoomColumn, 0, pad);
        zDest = au8ZoomColumn + pad;
        zSize -= pad;
        zOffset = 0;
        zCount = d + Z->u32LowerSample;
      }
    } else {
      zOffset = Z->u32UpperSample;
      zCount = Z->u32LowerSample > Z->u32UpperSample ? Z->u32LowerSample - Z->u32UpperSample : 0;
    }
  }
  U32 pOffset = 0, pCount = 0, pSize = 0;
  if (P) {
    pOffset = P->u32UpperSample;
    pCount = P->u32LowerSample > P->u32UpperSample ? P->u32LowerSample - P->u32UpperSample : 0;
    pSize = std::min<U32>(P->u32HistoryHeight, HISTORY_COLUMN_PIXELS);
  }
  U32 mCount = M->u32LowerSample > M->u32UpperSample ? M->u32LowerSample - M->u32UpperSample : 0;
  if (h.bTerrainMode && (((B == 2 || B == 3) && bIsFlankscan(imaging)) || (B == 3 && bIsPlumbscanOnly(imaging)))) {
    const double R = M->fLowerDisplayedMetres, D = T_N_PROCESS_fCurrentDepth();
    const double c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
    mCount = R > D ? (static_cast<U32>(2000000.0 * std::sqrt(R * R - D * D) / c) + 13) / 26 : 0;
  }
  const U32 mSize = std::min<U32>(M->u32HistoryHeight, HISTORY_COLUMN_PIXELS);

  TSU_STORE_COLUMN* slot = &pStore->aTsuStore[n];
  const ACCUMULATOR_STATUS e = T_N_PROCESS_eGetDataForDisplay(
      B, slot, au8MainColumn, M->u32UpperSample, mCount, zDest, zOffset, zCount, P ? au8PlumbscanColumn : nullptr,
      pOffset, pCount, &bi.FishList, mSize, zDest ? zSize : 0, pSize, bForceResample, &r.bNoise);

  if (e == ACCUMULATOR_HAD_NO_DATA) {
    vBlankSlot(slot);
    S_FISHMARK_vAddEmptyFishTargetListToHistory(&bi.FishHistory);
  } else if (e == ACCUMULATOR_HAD_NO_NEW_DATA) {
    const U32 p = u32PreviousColumn(n, TSU_COLUMNS);
    if (bi.bPinging) {
      S_TSU_vCopyTsuColumn(slot, &pStore->aTsuStore[p]);
      S_FISHMARK_vDuplicateFishTargetListInHistory(&bi.FishHistory);
    } else {
      vBlankSlot(slot);
      S_FISHMARK_vAddEmptyFishTargetListToHistory(&bi.FishHistory);
    }
  } else {
    const BOOLEAN bMain2D = !(B == 3 || (B == 2 && !bIsPlumbscanOnly(imaging)));
    const BOOLEAN bBottomBlack = SonarViewInfo.BottomView == POST_PROCESS_BOTTOM_BLACK && bMain2D;
    const U32 start = bBottomBlack ? u32BottomBlackStart(pStore, n, M) : M->u32HistoryHeight;
    // Automatic sensitivity (a sensitivity setting of 0) follows every new
    // column of any beam.
    const BOOLEAN bSideAuto = h.u32SideScanSensitivity == 0 && bIsFlankscan(imaging);
    const BOOLEAN bPlumbAuto = h.u32PlumbscanSensitivity == 0 && (bIsFlankscan(imaging) || bIsPlumbscanOnly(imaging));
    if (bSideAuto || bPlumbAuto) {
      U32 freq = FCID("SSF4");
      H_DATABASE_bFetchU32(FCID("YSSF"), &freq, nullptr, nullptr);
      if (bSideAuto) S_GRAYSCALE_vAutoSensitivity(&SidescanGrayScaleTable, &s_u32DampedPeak[0], au8MainColumn, mSize, freq);
      if (bPlumbAuto)
        S_GRAYSCALE_vAutoSensitivity(&PlumbscanGrayScaleTable, &s_u32DampedPeak[1], au8MainColumn, mSize, freq);
    }
    vQuadScale(B, au8MainColumn, mSize);
    S_GRAYSCALE_vCategorize(au8MainColumn, s_aColorColumnMain[B], mSize, pTable, start, bi.s8Gain);

    // The Plumbscan picture: beam 2's column waits for beam 3's.
    SONAR_WINDOW* P5 = s_sBeamInfo[DISPLAY_BEAM_PLUMBSCAN].pMain;
    if (P5 && P5->u32HistoryHeight <= HISTORY_IMAGE_HEIGHT && P) {
      if (B == 2 && !bIsPlumbscanOnly(imaging)) std::memcpy(au8PlumbscanColumnSave, au8PlumbscanColumn, pSize);
      if (B == 3) {
        if (bIsPlumbscanOnly(imaging)) std::memcpy(au8PlumbscanColumnSave, au8PlumbscanColumn, pSize);
        vCombinePlumbscanBeams(au8PlumbscanColumnSave, au8PlumbscanColumn, au8PlumbscanColumnSave);
        if (sbPbFilterNeedsInit) {
          std::memset(su8Filter, 0, sizeof su8Filter);
          sbPbFilterNeedsInit = FALSE;
        }
        if (h.u32PlumbscanFilter != 0)
          S_FILTER_v2D_Flankscan_Filter(pSize, au8PlumbscanColumnSave, au8PlumbscanColumnSave,
                                        static_cast<FILTER_TYPE>(h.u32PlumbscanFilter), &s32Line, su8Filter, 600);
        S_GRAYSCALE_vCategorize(au8PlumbscanColumnSave, s_aColorColumnPlumbscan, pSize, &PlumbscanGrayScaleTable,
                                start, s_sBeamInfo[3].s8Gain);
      }
    }
    if (Z && zDest) {
      const U32 zh = std::min<U32>(Z->u32HistoryHeight, HISTORY_COLUMN_PIXELS);
      const U32 zStart = bBottomBlack ? u32BottomBlackStart(pStore, n, Z) : zh;
      S_GRAYSCALE_vCategorize(au8ZoomColumn, s_aColorColumnZoom[B], zh, pTable, zStart, bi.s8Gain);
    }
    {
      L_MUTEX_Hold fish(RES_FISHMARK);
      S_FISHMARK_vAddFishTargetListToHistory(&bi.FishHistory, &bi.FishList);
      if (SonarViewInfo.bFishmark) S_FISHMARK_vCheckAlarm(&bi.FishHistory, h.u32FishAlarmSize);
      if (X < DISPLAY_BEAMS) {
        BEAM_INFO& xi = s_sBeamInfo[X];
        if (!xi.bFishListDirty) {
          S_FISHMARK_vCopyFishTargetList(&xi.FishList, &bi.FishList);
          xi.bFishListDirty = TRUE;
        } else {
          S_FISHMARK_vMergeFishTargetLists(&xi.FishList, &bi.FishList);
        }
        for (U32 k = 0; k < xi.FishList.u8NumberOfTargets && k < FISH_MAX_TARGETS; k++)
          xi.FishList.target[k].pPreviousInstance = nullptr;
      }
    }
    r.bNewData = TRUE;
  }

  // Advance the store.
  if (!s_bReverseScroll) {
    pStore->u32NextFreeColumn = (n + 1) % TSU_COLUMNS;
    if (pStore->u32ColumnsInUse < TSU_COLUMNS) pStore->u32ColumnsInUse++;
  } else {
    pStore->u32NextFreeColumn = n == 0 ? TSU_COLUMNS - 1 : n - 1;
    const TSU_STORE_COLUMN& back = pStore->aTsuStore[pStore->u32NextFreeColumn == 0
                                                          ? TSU_COLUMNS - 1
                                                          : pStore->u32NextFreeColumn - 1];
    if (back.Location.bPositionValid) {
      U_SONAR_CARD_vRestorePosition(back.Location.s32LatitudeMM, back.Location.s32LongitudeMM);
      H_DATABASE_bUpdateValueFloat(FCID("IHDG"), back.fHeadingTrueDegrees, P_NORMAL);
      if (U_SONAR_NAV_bChartViewShown()) L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
    T_N_PROCESS_vUpdateDepthInDatabase(back.fDepthMetres);
    FOURCHARID depthItem = 0;
    if (B == 0) depthItem = FCID("IDE8");
    if (B == 1) depthItem = FCID("IDE2");
    if ((B == 2 || B == 3) && bIsPlumbscanOnly(imaging)) depthItem = FCID("IDE4");
    if (depthItem) H_DATABASE_bUpdateValueFloat(depthItem, back.fDepthMetres, P_NORMAL);
    if (r.bNewData && s_bEndFill) {
      if (pStore->u32ColumnsInUse < TSU_COLUMNS) pStore->u32ColumnsInUse++;
    } else if (!r.bNewData && bPlayback(state) && !bi.bPinging && !s_bEndFill) {
      if (pStore->u32ColumnsInUse > 0) pStore->u32ColumnsInUse--;
    }
  }
  return r;
}

// Samples of a store slot resampled for a window's range (offset and count
// in ping samples) into `size` bytes of out; p leading bytes zeroed.
void vSlotColumn(const TSU_STORE_COLUMN& c, U32 u32Offset, U32 u32Count, U32 p, U8* pOut, U32 size) {
  const U32 f = c.u8SampleFactor;
  std::memset(pOut, 0, std::min(p, size));
  if (p >= size) return;
  const U32 a = u32Offset / f;
  const U32 have = std::min(c.u32SamplesInStore, c.u32TSUDataLength);
  const U32 extent = have > a ? have - a : 0;
  const U8* pIn = extent ? c.au8Data + a : nullptr;
  S_FRESAMPLE_vFastResample(pIn ? pIn : c.au8Data, u32Count / f, extent, pOut + p, size - p);
}

// The slot of a store that the far end of window W's image holds.
const TSU_STORE_COLUMN* pFarSlot(const FULL_SCREEN_TSU* pStore, U32 u32Index, const SONAR_WINDOW* W) {
  if (!W || !W->ScreenHistory.pBmp || W->ScreenHistory.pBmp->pixels_wide <= 0) return nullptr;
  const U32 width = static_cast<U32>(W->ScreenHistory.pBmp->pixels_wide) % TSU_COLUMNS;
  const TSU_STORE_COLUMN* c = &pStore->aTsuStore[(u32Index + TSU_COLUMNS - width) % TSU_COLUMNS];
  return (c->u8SampleFactor == 0 || c->au8Data == nullptr || c->u32SamplesInStore == 0) ? nullptr : c;
}

// Bottom black start of a stored column for window W: the column's depth,
// else that of one of the four newer columns beside it.
U32 u32SlotBlackStart(const FULL_SCREEN_TSU* pStore, const TSU_STORE_COLUMN* c, const SONAR_WINDOW* W, U32 h) {
  float depth = 0.0f;
  U32 slot = static_cast<U32>(c - pStore->aTsuStore);
  for (U32 k = 0; k < STORE_LOOKBACK_FOR_BOTTOM && depth == 0.0f; k++, slot = (slot + 1) % TSU_COLUMNS)
    depth = pStore->aTsuStore[slot].fDepthMetres;
  if (!(depth > 0.0f)) return h;
  if (depth <= W->fUpperDisplayedMetres) return 0;
  if (depth > W->fLowerDisplayedMetres) return h;
  const float range = W->fLowerDisplayedMetres - W->fUpperDisplayedMetres;
  return std::min<U32>(h, static_cast<U32>((depth - W->fUpperDisplayedMetres) * static_cast<float>(h) / range + 0.5f));
}

// Playing backwards the pictures scroll the other way: the newest column
// leaves at one end and an older one comes in at the far end of the image
// ring, which is as many columns behind the newest as the image is wide.
// That column is the stored one as far back; the ping just read (older
// still) was stored by the fetch at the store's far end, a few columns
// (the store is wider than any image) ahead of what the images show, and
// reaches them that many columns later. So every window's column is taken
// from the store: the stored pings, newest first, then the ones read
// backwards, in order and whole; an empty slot gives an empty column.
// u32Index is the beam's store index before the fetch moved it.
COLUMN_RESULT resultReverseRedraw(BEAM B, U32 u32Index) {
  COLUMN_RESULT r = {FALSE, FALSE};
  BEAM_INFO& bi = s_sBeamInfo[B];
  const U32 imaging = u32ImagingTransducer();
  const GRAYSCALE_TABLE* pTable = pTableOf(B);
  const BEAM X = bi.beamBlend;
  // The windows the forward fetch resamples for.
  SONAR_WINDOW* M = bi.pMain ? bi.pMain : (X < DISPLAY_BEAMS) ? s_sBeamInfo[X].pMain : nullptr;
  SONAR_WINDOW* Z = bi.pZoom ? bi.pZoom : (X < DISPLAY_BEAMS) ? s_sBeamInfo[X].pZoom : nullptr;
  SONAR_WINDOW* P = X == DISPLAY_BEAM_PLUMBSCAN ? s_sBeamInfo[DISPLAY_BEAM_PLUMBSCAN].pMain : nullptr;
  const BOOLEAN bMain2D = !(B == 3 || (B == 2 && !bIsPlumbscanOnly(imaging)));
  const BOOLEAN bBottomBlack = SonarViewInfo.BottomView == POST_PROCESS_BOTTOM_BLACK && bMain2D;
  L_MUTEX_Hold store(RES_TSU);
  const FULL_SCREEN_TSU* pStore = pTsuStoreOfBeam(B);

  std::fill(s_aColorColumnMain[B], s_aColorColumnMain[B] + HISTORY_COLUMN_PIXELS, BackGroundColor);
  std::fill(s_aColorColumnZoom[B], s_aColorColumnZoom[B] + HISTORY_COLUMN_PIXELS, BackGroundColor);
  if (const TSU_STORE_COLUMN* c = pFarSlot(pStore, u32Index, M)) {
    const U32 h = std::min<U32>(M->u32HistoryHeight, HISTORY_COLUMN_PIXELS);
    const U32 count = M->u32LowerSample > M->u32UpperSample ? M->u32LowerSample - M->u32UpperSample : 0;
    vSlotColumn(*c, M->u32UpperSample, count, 0, u8TsuRedrawColumn, h);
    vQuadScale(B, u8TsuRedrawColumn, h);
    const U32 start = bBottomBlack ? u32SlotBlackStart(pStore, c, M, M->u32HistoryHeight) : M->u32HistoryHeight;
    S_GRAYSCALE_vCategorize(u8TsuRedrawColumn, s_aColorColumnMain[B], h, pTable, start, bi.s8Gain);
    r.bNewData = TRUE;
    r.bNoise = c->bNoiseTooHighForBlend;
  }
  if (const TSU_STORE_COLUMN* c = pFarSlot(pStore, u32Index, Z)) {
    const U32 h = std::min<U32>(Z->u32HistoryHeight, HISTORY_COLUMN_PIXELS);
    U32 offset = Z->u32UpperSample;
    U32 count = Z->u32LowerSample > Z->u32UpperSample ? Z->u32LowerSample - Z->u32UpperSample : 0;
    U32 pad = 0;
    if (SonarViewInfo.bBottomLockZoom) {
      const U32 d = c->u32SmoothedDepthInSamples, sum = Z->u32UpperSample + Z->u32LowerSample;
      if (d >= Z->u32UpperSample) {
        offset = d - Z->u32UpperSample;
        count = sum;
      } else {
        pad = sum ? std::min<U32>(static_cast<U32>(static_cast<U64>(Z->u32UpperSample - d) * h / sum), h) : 0;
        offset = 0;
        count = d + Z->u32LowerSample;
      }
    }
    vSlotColumn(*c, offset, count, pad, u8TsuRedrawColumn, h);
    vQuadScale(B, u8TsuRedrawColumn, h);
    const U32 start = bBottomBlack ? u32SlotBlackStart(pStore, c, Z, h) : h;
    S_GRAYSCALE_vCategorize(u8TsuRedrawColumn, s_aColorColumnZoom[B], h, pTable, start, bi.s8Gain);
  }
  // The Plumbscan picture: beam 2's column waits for beam 3's, as forwards.
  if (P && P->u32HistoryHeight <= HISTORY_IMAGE_HEIGHT && (B == 2 || B == 3)) {
    const U32 h = std::min<U32>(P->u32HistoryHeight, HISTORY_COLUMN_PIXELS);
    const U32 count = P->u32LowerSample > P->u32UpperSample ? P->u32LowerSample - P->u32UpperSample : 0;
    const TSU_STORE_COLUMN* c = pFarSlot(pStore, u32Index, P);
    if (c)
      vSlotColumn(*c, P->u32UpperSample, count, 0, au8PlumbscanColumn, h);
    else
      std::memset(au8PlumbscanColumn, 0, h);
    if (B == 2 && !bIsPlumbscanOnly(imaging)) std::memcpy(au8PlumbscanColumnSave, au8PlumbscanColumn, h);
    if (B == 3) {
      if (bIsPlumbscanOnly(imaging)) std::memcpy(au8PlumbscanColumnSave, au8PlumbscanColumn, h);
      vCombinePlumbscanBeams(au8PlumbscanColumnSave, au8PlumbscanColumn, au8PlumbscanColumnSave);
      S_GRAYSCALE_vCategorize(au8PlumbscanColumnSave, s_aColorColumnPlumbscan, h, &PlumbscanGrayScaleTable, h,
                              s_sBeamInfo[3].s8Gain);
    }
  }
  return r;
}

// One column of beam B in system state `state` ("CCST").
void vProcessAccumulators(BEAM B, U32 state) {
  if (bPlayback(state) && s_bWaitEndFillDone) return;
  BEAM_INFO& bi = s_sBeamInfo[B];
  const BEAM_PAIR pair = pairOf(B);

  if (pair.started < DISPLAY_BEAMS) {
    BEAM_INFO& xi = s_sBeamInfo[pair.started];
    if (xi.pMain) vClearInto(xi.pMain);
    if (xi.pZoom) vClearInto(xi.pZoom);
    xi.bFishListDirty = FALSE;
  }

  // Backwards the ping is stored (at the far end of the store) and the
  // windows take their columns from the store.
  const BOOLEAN bReverse = bPlayback(state) && s_bReverseScroll && !s_bEndFill;
  U32 u32Index = 0;
  if (bReverse) {
    L_MUTEX_Hold store(RES_TSU);
    u32Index = pTsuStoreOfBeam(B)->u32NextFreeColumn % TSU_COLUMNS;
  }
  COLUMN_RESULT r = resultFetchAndColour(B, state);
  if (bReverse) r = resultReverseRedraw(B, u32Index);

  // The beam's own windows.
  auto own = [&](SONAR_WINDOW* W, const COLOR* pColumn) {
    if (!W || (s_bEndFill && bOnColumnOne(W))) return;
    if (r.bNewData) {
      vDrawInto(W, pColumn);
    } else if ((bPlayback(state) && !bi.bPinging) || bReverse) {
      vClearInto(W);
      vAdvanceHistory(&W->ScreenHistory);
    } else {
      vDuplicateColumnInHistory(&W->ScreenHistory);
    }
  };
  own(bi.pMain, s_aColorColumnMain[B]);

  // The derived pictures.
  auto blend = [&](BOOLEAN bZoom) {
    for (BEAM i = pair.first; i <= pair.last; i++) {
      const BEAM_INFO& ii = s_sBeamInfo[i];
      const BEAM X = ii.beamBlend;
      if (X >= DISPLAY_BEAMS || ii.pfBlend == nullptr) continue;
      SONAR_WINDOW* W = bZoom ? s_sBeamInfo[X].pZoom : s_sBeamInfo[X].pMain;
      if (!W || (s_bEndFill && bOnColumnOne(W))) continue;
      if (bPlayback(state) && !ii.bPinging) continue;
      const COLOR* c = X == DISPLAY_BEAM_PLUMBSCAN ? s_aColorColumnPlumbscan
                                                   : (bZoom ? s_aColorColumnZoom[i] : s_aColorColumnMain[i]);
      U32 s0 = W->u32UpperSample, s1 = W->u32LowerSample;
      if (bZoom && SonarViewInfo.bBottomLockZoom) {
        const U32 depth = T_N_PROCESS_u32GetSmoothedDepthInSamples(i);
        s0 = depth > W->u32UpperSample ? depth - W->u32UpperSample : 0;
        s1 = depth + W->u32LowerSample;
      }
      vBlendColumnInHistory(c, W, ii.pfBlend, s0, s1, r.bNoise);
    }
  };
  blend(FALSE);
  own(bi.pZoom, s_aColorColumnZoom[B]);
  blend(TRUE);

  if (pair.started < DISPLAY_BEAMS) {
    BEAM_INFO& xi = s_sBeamInfo[pair.started];
    if (!s_bEndFill) {
      if (xi.pMain) vAdvanceHistory(&xi.pMain->ScreenHistory);
      if (xi.pZoom) vAdvanceHistory(&xi.pZoom->ScreenHistory);
    }
    L_MUTEX_Hold fish(RES_FISHMARK);
    if (xi.bFishListDirty)
      S_FISHMARK_vAddFishTargetListToHistory(&xi.FishHistory, &xi.FishList);
    else
      S_FISHMARK_vDuplicateFishTargetListInHistory(&xi.FishHistory);
  }

  // Playing backwards: the end fill and the beginning of the recording.
  if (bPlayback(state) && s_bReverseScroll) {
    const SONAR_WINDOW& W0 = SonarViewInfo.Window[0];
    const BEAM b0 = (W0.Beam == 0) ? BEAM(0) : BEAM(1);
    FULL_SCREEN_TSU* pStore = s_sBeamInfo[b0].pTSUStore;
    if (!pStore) {
      ERROR_error(__FILE__, __LINE__, "No TSUStore for Window 0");
      U_RESET_vReset(FALSE, FALSE);
      return;
    }
    if (s_bEndFill) {
      // The fill runs down from slot 0 (819 next) and has filled the store
      // at slot 1; slot 0 is the empty store before its first column (a
      // column of another beam first ended the fill at once).
      const U32 next = pStore->u32NextFreeColumn;
      H_DATABASE_bUpdateValueU32(FCID("CTCU"), 819 - std::min<U32>(next, 819), P_NORMAL);
      if (next == 1) {
        H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED_END, P_NORMAL);
        U_SONAR_CARD_vEndFillDone();
        s_bWaitEndFillDone = TRUE;
      }
    } else if (pStore->u32ColumnsInUse == 0) {
      H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_BEGIN, P_NORMAL);
    }
  }
  bForceResample = FALSE;
}

// The water temperature of every screen column, newest first.
void vProcessTemperature(void) {
  float t = 0.0f;
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES a{};
  if (!H_DATABASE_bFetchFloat(FCID("ITMP"), &t, &bValid, &a) || !bValid) return;
  const BOOLEAN bFahrenheit = H_DATABASE_CurrentUnits(a.DataType) == U_FAHRENHEIT ? TRUE : FALSE;
  u32TemperatureRange = bFahrenheit ? 20 : 10;
  const float m = bFahrenheit ? 10.0f : 5.0f;
  if (g_sHistorySettings.bInitialTemperatureCycle) {
    g_sHistorySettings.bInitialTemperatureCycle = FALSE;
    std::fill(fTemperatureReading, fTemperatureReading + HISTORY_COLUMN_PIXELS, NO_TEMPERATURE);
    fTemperatureReading[0] = t;
    if (t != NO_TEMPERATURE) {
      fMinTemperatureReading = t - m;
      fMaxTemperatureReading = t + m;
    }
    return;
  }
  std::copy_backward(fTemperatureReading, fTemperatureReading + HISTORY_COLUMN_PIXELS - 1,
                     fTemperatureReading + HISTORY_COLUMN_PIXELS);
  fTemperatureReading[0] = t;
  float fMax = fTemperatureReading[0], fMin = t + m;
  for (float v : fTemperatureReading) {
    fMax = std::max(fMax, v);
    if (v != NO_TEMPERATURE) fMin = std::min(fMin, v);
  }
  fMaxTemperatureReading = fMax;
  fMinTemperatureReading = fMin;
}

BOOLEAN bRedrawView(LAYER_ID v) {
  switch (v) {
    case 33: case 35: case 36: case 38: case 39: case 40: case 41: case 42: case 46: case 47: case 48: case 49:
    case 50: case 51: case 52: case 53: case 55: case 57: case 58: case 60: return TRUE;
    default: return FALSE;
  }
}

BOOLEAN bSideRangeView(LAYER_ID v) {
  switch (v) {
    case 36: case 38: case 40: case 42: case 46: case 47: case 48: case 52: case 56: case 57: case 58: return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void vCombinePlumbscanBeams(const U8* u8LeftColumn, const U8* u8RightColumn, U8* u8OutputColumn) {
  const SONAR_WINDOW* W = s_sBeamInfo[DISPLAY_BEAM_PLUMBSCAN].pMain;
  if (!W || W->u32HistoryHeight > HISTORY_IMAGE_HEIGHT) return;
  vCombinePlumbscanBeamsOver(u8LeftColumn, u8RightColumn, u8OutputColumn, W->u32HistoryHeight);
}

void vCombinePlumbscanBeamsOver(const U8* u8LeftColumn, const U8* u8RightColumn, U8* u8OutputColumn, U32 u32Length) {
  BOOLEAN bValid = FALSE;
  U32 w = 2;
  if (!H_DATABASE_bFetchU32(FCID("SDBW"), &w, &bValid, nullptr) || !bValid) w = 2;
  const U32 u = w == 0 ? 100 : w == 1 ? 65 : 0;
  const U32 beta = u * 256 / 100, alpha = 256 - beta;
  for (U32 i = 0; i < u32Length && i < HISTORY_COLUMN_PIXELS; i++) {
    const U32 L = u8LeftColumn[i], R = u8RightColumn[i];
    u8OutputColumn[i] = static_cast<U8>((alpha * std::max(L, R) + beta * std::min(L, R)) >> 8);
  }
}

void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8 u8Transducer) {
  (void)u8Transducer;
  // Before the history task has built its store (or without that task, as in
  // some tests of the processing task) the columns are dropped.
  if (s_bCursorActive || !gbSonarWindowsSetup) {
    T_N_PROCESS_vClearAllAccumulators();
    return;
  }
  if (Beam >= TSU_BEAMS) return;
  const U32 state = u32SystemState();
  for (U32 k = 0; k < u32NumColumns; k++) vProcessAccumulators(Beam, state);
  vProcessTemperature();
  const LAYER_ID view = U_VIEW_eCurrentView();
  if (!SonarViewInfo.Window[0].bManualDepthRange) {
    L_MUTEX_Hold hold(RES_S_INFO);
    vAutoSelectLowerDepthRange();
    vCalculateDisplayedDepthRanges(FALSE);
    if (view == SONAR_DUAL_BEAM_VIEW_PRIORITY) vSetSplitSonarRange();
  }
  if (bSideRangeView(view)) {
    L_MUTEX_Hold hold(RES_S_INFO);
    vSetSideBeamRange(FALSE);
  } else if (view == SONAR_ZOOM_VIEW_PRIORITY) {
    L_MUTEX_Hold hold(RES_S_INFO);
    vSetupZoomRange(FALSE);
  }
  if (bRedrawView(view)) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
