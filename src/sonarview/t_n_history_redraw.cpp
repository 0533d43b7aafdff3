// Total redraw of a window from the column stores, and the playback
// direction and end fill.
#include "sonarview/t_n_history_redraw.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "graphics/g_bmp.h"
#include "graphics/g_line.h"
#include "ui/t_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "sonar/s_filter.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonarview/s_fishmark_history.h"
#include "common/datadict.h"
#include "sonarview/s_fresamp.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_views.h"
#include "system/h_database.h"

namespace {

// Upper limit for the height of a redrawn column: vTotalScreenUpdate caps H at it, so the buffers
// below hold a whole column without further checks.
constexpr U32 REDRAW_ROWS = HISTORY_COLUMN_PIXELS;
constexpr U32 VIEW_CHECK_COLUMNS = 16;
constexpr U32 BLACK_HOLD_COLUMNS = 5;

// The redraw's own buffers (the pipeline has its own): one beam's samples
// and colours, the Plumbscan beam 2 column kept for the combination, and
// the row filters' three-row histories.
U8 u8TsuRedrawColumn[REDRAW_ROWS];
COLOR ColorTsuRedrawColumn[REDRAW_ROWS];
U8 u8TsuRedrawColumnPBSave[REDRAW_ROWS];
// The side beams keep separate histories and line counters because both filter through the same
// code; sharing them would mix rows of one side into the other.
U8 su8FilterLeft[3 * REDRAW_ROWS], su8FilterRight[3 * REDRAW_ROWS];
S32 s32LineLeft = 0, s32LineRight = 0;
BOOLEAN sbFilterNeedsInit = TRUE;
// Rows of 600 for the Plumbscan filter, smaller than the side filter's rows; vDerivedRebuild
// therefore skips the filter when the main Plumbscan window is higher than 600.
U8 su8Filter[3 * 600];
S32 s32Line = 0;
BOOLEAN sbPbFilterNeedsInit = TRUE;

// Decides both the side filter and the gray table of a beam. Transducers 5, 9, 10 and 16 qualify
// with beams 2 and 3, but 15, 17 and 18 with beam 3 alone: transducer 15 gives FALSE for beam 2.
BOOLEAN bFlankscanTransducer(BEAM beam, U8 u8Imaging) {
  if (beam != 2 && beam != 3) return FALSE;
  if (u8Imaging == 5 || u8Imaging == 9 || u8Imaging == 10 || u8Imaging == 16) return TRUE;
  return (beam == 3 && (u8Imaging == 15 || u8Imaging == 17 || u8Imaging == 18)) ? TRUE : FALSE;
}

BOOLEAN bPlumbscanOnly(U8 u8Imaging) { return (u8Imaging == 15 || u8Imaging == 17 || u8Imaging == 18) ? TRUE : FALSE; }

// A setting beyond the last filter is taken as SHARP_FILTER_1H, so a wrong database value cannot
// become an unknown enum value.
FILTER_TYPE eFilterOf(U32 u32Setting) { return (FILTER_TYPE)std::min<U32>(u32Setting, SHARP_FILTER_1H); }

// The bottom-black start row, held over up to five columns without a depth.
struct BLACK_START {
  // s is the start row handed to the colouring, k the columns the hold still lasts, and H the
  // image height; s equal to H lies below the last row, so nothing is blackened.
  U32 s, k, H;
  // Call it once per slot, in time order, even for slots that are not drawn, because the hold
  // counts calls. With H 400 and a range of 0 to 20 m, a depth of 10 m gives row 200. A bottom
  // above the range gives 0, one below it or an empty range gives H; testing l <= u first also
  // avoids dividing by zero.
  void vNext(const TSU_STORE_COLUMN& t, const SONAR_WINDOW& W, POST_PROCESS_MODE BottomView) {
    const float d = t.fDepthMetres, u = W.fUpperDisplayedMetres, l = W.fLowerDisplayedMetres;
    if (d > 0 && BottomView == POST_PROCESS_BOTTOM_BLACK && W.Beam != 2 && W.Beam != 3) {
      if (d <= u)
        s = 0;
      else if (d > l || l <= u)
        s = H;
      else
        s = (U32)((float)H * (d - u) / (l - u) + 0.5f);
      k = BLACK_HOLD_COLUMNS;
    } else if (k != 0) {
      k--;
    } else {
      s = H;
    }
  }
};

// Which samples of a slot make the column: start a, count N, p zeroed
// rows on top, and the first ping sample s0 and the covered span for the
// blend positions.
struct SAMPLE_REQUEST {
  // a and N count stored samples, that is ping samples divided by the slot's factor; s0 and span
  // stay in ping samples, so blend positions do not depend on the factor.
  U32 a = 0, N = 0, p = 0, s0 = 0, span = 0;
};

// f must not be 0. Without bottom lock the window's range is taken as it is. With it, U and L are
// distances above and below the bottom D, so the band starts at D - U and covers U + L samples.
SAMPLE_REQUEST request(const SONAR_WINDOW& W, U32 f, U32 H, BOOLEAN bBottomLock, U32 D) {
  SAMPLE_REQUEST r;
  const U32 U = W.u32UpperSample, L = W.u32LowerSample;
  if (!bBottomLock) {
    r.a = U / f;
    r.N = L > U ? (L - U) / f : 0;
    r.s0 = U;
    r.span = L > U ? L - U : 0;
  } else if (D >= U) {
    r.a = (D - U) / f;
    r.N = (U + L) / f;
    r.s0 = D - U;
    r.span = U + L;
  } else {
    // The band reaches above the surface here, so the missing part becomes empty rows. With U 100,
    // L 100, D 50, f 1 and H 400, N is 150 and p is 50 * 400 / 200 = 100, leaving 300 rows for the
    // samples. Capping p at H keeps H - p in vResample from wrapping below zero.
    r.N = (L + D) / f;
    const U32 whole = (U + L) / f;
    if (whole != 0) r.p = std::min<U32>((U32)((U64)((U - D) / f) * H / whole), H);
    r.span = L + D;
  }
  return r;
}

// Resamples the request from the slot into the column (p zeroed rows first).
void vResample(const TSU_STORE_COLUMN& t, const SAMPLE_REQUEST& r, U8* pu8Column, U32 H) {
  memset(pu8Column, 0, r.p);
  // A start beyond the stored samples gives an extent of 0 and leaves the pointer at the slot's
  // beginning, so it is not moved past the data. N may still exceed the extent, which is why both
  // are passed on.
  const U32 u32Extent = r.a < t.u32SamplesInStore ? t.u32SamplesInStore - r.a : 0;
  const U8* pIn = (t.au8Data && u32Extent) ? t.au8Data + r.a : t.au8Data;
  S_FRESAMPLE_vFastResample(pIn, r.N, pIn ? u32Extent : 0, pu8Column + r.p, H - r.p);
}

COLOR* pcPixels(BITMAP* pBmp) { return reinterpret_cast<COLOR*>(pBmp->pBuffer); }

void vWriteColumn(SONAR_HISTORY* pHistory, U32 x, const COLOR* pColors, U32 H) {
  BITMAP* pBmp = pHistory->pBmp;
  const HISTORY_STEPS st = stHistorySteps(pHistory);
  COLOR* p = pcPixels(pBmp) + (size_t)x * st.u32Column;
  // Limited by the visible height and by the buffer's real height, with a negative height taken as
  // 0. Rows from H downwards get the background, so no old picture remains below a shorter column.
  const U32 rows = std::min<U32>((U32)std::max(pBmp->pixels_high, 0), pBmp->__u32PixelHeightOfBuffer);
  for (U32 r = 0; r < rows; r++) p[st.u32Row * r] = r < H ? pColors[r] : BackGroundColor;
}

// The lock covers just the reading of the index; the rebuild then works from this snapshot.
U32 u32StoreIndex(const FULL_SCREEN_TSU* pStore) {
  L_MUTEX_Hold hold(RES_TSU);
  return pStore->u32NextFreeColumn % TSU_COLUMNS;
}

// Slot of the oldest column wanted, counted back from the next free slot n. In a ring of 1000 with
// n 10 and width 30 it is 980. The ring size is added before subtracting because the values are
// unsigned.
U32 u32FirstSlot(U32 n, U32 u32Width) { return (n + TSU_COLUMNS - (u32Width % TSU_COLUMNS)) % TSU_COLUMNS; }

// Takes the columns still to do and asks the view task at multiples of 16, including 0. On TRUE
// the rebuild is abandoned and the remaining columns stay as they were.
BOOLEAN bStop(U32 u32Remaining) {
  return (u32Remaining % VIEW_CHECK_COLUMNS == 0 && T_VIEW_bViewChangedWhileRendering()) ? TRUE : FALSE;
}

// Walks store slots and image columns together from oldest to newest, each wrapping at its own
// size, so the last slot written lands just left of the image's next free column.
void vSingleBeamRebuild(SONAR_WINDOW* pW, BITMAP* pBmp, U32 x, U32 H, U32 u32Width, POST_PROCESS_MODE BottomView,
                        BOOLEAN bBottomLock, const GRAYSCALE_TABLE* pTable) {
  const BEAM b = pW->Beam;
  const FULL_SCREEN_TSU* pStore = s_sBeamInfo[b].pTSUStore;
  if (!pStore) return;
  U32 t = u32FirstSlot(u32StoreIndex(pStore), u32Width);
  const U8 u8Imaging = S_TRANSDUCER_u8CurrentTransducer(1);
  const U32 u32Width0 = (U32)pBmp->pixels_wide;
  const BOOLEAN bTerrain = g_sHistorySettings.bTerrainMode && (b == 2 || b == 3);
  // The fallback keeps the terrain conversion below from dividing by zero while no speed of sound
  // is set.
  const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  BLACK_START black = {H, 0, H};
  for (U32 i = 0; i < u32Width; i++) {
    const TSU_STORE_COLUMN& slot = pStore->aTsuStore[t];
    const U32 f = slot.u8SampleFactor;
    black.vNext(slot, *pW, BottomView);
    // Factor 0 would be a divisor in the request, so such a slot is skipped and its image column
    // keeps its pixels; the black start has already advanced for it.
    if (f != 0) {
      SAMPLE_REQUEST r = request(*pW, f, H, bBottomLock, slot.u32SmoothedDepthInSamples);
      // Terrain mode replaces the requested range: it starts at the sample of the depth d and ends
      // at that of sqrt(R * R - d * d). With R 50 m, d 30 m, 1500 m/s and f 1 these are samples
      // 1538 and 2051, so N is 513. If the end does not lie beyond the start, N is 0.
      if (bTerrain) {
        const float d = slot.fDepthMetres, R = pW->fLowerDisplayedMetres;
        const float root = R > d ? sqrtf(R * R - d * d) : 0.0f;
        r.a = (((U32)(d * 2000000.0f / (float)c) + 13) / 26) / f;
        const U32 z = (((U32)(root * 2000000.0f / (float)c) + 13) / 26) / f;
        r.N = r.a < z ? z - r.a : 0;
        r.p = 0;
      }
      vResample(slot, r, u8TsuRedrawColumn, H);
      const U32 u32Rows = H - r.p;
      if (g_sHistorySettings.u32SideScanFilter != 0 && bFlankscanTransducer(b, u8Imaging)) {
        if (sbFilterNeedsInit) {
          memset(su8FilterLeft, 0, sizeof su8FilterLeft);
          memset(su8FilterRight, 0, sizeof su8FilterRight);
          sbFilterNeedsInit = FALSE;
        }
        const BOOLEAN bLeft = b == 2;
        S_FILTER_v2D_Flankscan_Filter(u32Rows, u8TsuRedrawColumn, u8TsuRedrawColumn,
                                      eFilterOf(g_sHistorySettings.u32SideScanFilter),
                                      bLeft ? &s32LineLeft : &s32LineRight, bLeft ? su8FilterLeft : su8FilterRight,
                                      REDRAW_ROWS);
      }
      // Side beams of transducer 2 are amplified two and a half times and saturated: 100 becomes
      // 250, while 103 would give 257 and is held at 255. It must precede the colouring, which
      // reads these values.
      if (u8Imaging == 2 && (b == 2 || b == 3))
        for (U32 k = 0; k < H; k++) u8TsuRedrawColumn[k] = (U8)std::min<U32>(255, u8TsuRedrawColumn[k] / 2u + 2u * u8TsuRedrawColumn[k]);
      S_GRAYSCALE_vCategorize(u8TsuRedrawColumn, ColorTsuRedrawColumn, H, pTable, black.s, s_sBeamInfo[b].s8Gain);
      vWriteColumn(&pW->ScreenHistory, x, ColorTsuRedrawColumn, H);
    }
    x = x + 1 >= u32Width0 ? 0 : x + 1;
    t = (t + 1) % TSU_COLUMNS;
    if (bStop(u32Width - i - 1)) return;
  }
}

// Builds a window whose beam has no store of its own by laying the columns of its source beams
// over one another. The sources are the beams whose beamBlend names this window's beam and that
// have both a store and a blend function.
void vDerivedRebuild(SONAR_WINDOW* pW, BITMAP* pBmp, U32 x, U32 H, U32 u32Width, POST_PROCESS_MODE BottomView,
                     BOOLEAN bBottomLock, const GRAYSCALE_TABLE* pTable) {
  const U8 u8Imaging = S_TRANSDUCER_u8CurrentTransducer(1);
  BOOLEAN abSource[TSU_BEAMS] = {};
  U32 at[TSU_BEAMS] = {};
  for (BEAM i = 0; i < TSU_BEAMS; i++) {
    if (s_sBeamInfo[i].beamBlend != pW->Beam || !s_sBeamInfo[i].pTSUStore || !s_sBeamInfo[i].pfBlend) continue;
    // With these transducers beam 3 alone supplies the Plumbscan picture and stands in for beam 2
    // further down.
    if (pW->Beam == DISPLAY_BEAM_PLUMBSCAN && i == 2 && bPlumbscanOnly(u8Imaging)) continue;
    abSource[i] = TRUE;
    at[i] = u32FirstSlot(u32StoreIndex(s_sBeamInfo[i].pTSUStore), u32Width);
  }
  // The bottom of a bottom-locked blended column: the best of the two 2D
  // beams' stored depths, chosen without moving the unit's own depth choice.
  U32 at2D[2] = {u32FirstSlot(u32StoreIndex(&TSUStore[0]), u32Width), u32FirstSlot(u32StoreIndex(&TSUStore[1]), u32Width)};
  const U32 u32Width0 = (U32)pBmp->pixels_wide;
  const SONAR_WINDOW* pPlumbscanMain = s_sBeamInfo[DISPLAY_BEAM_PLUMBSCAN].pMain;
  BLACK_START black = {H, 0, H};
  const HISTORY_STEPS st = stHistorySteps(&pW->ScreenHistory);
  for (U32 col = 0; col < u32Width; col++) {
    {
      // the column emptied over the image's height
      COLOR* p = pcPixels(pBmp) + (size_t)x * st.u32Column;
      const U32 rows = std::min<U32>((U32)std::max(pBmp->pixels_high_full_screen, 0), pBmp->__u32PixelHeightOfBuffer);
      for (U32 row = 0; row < rows; row++) p[st.u32Row * row] = BackGroundColor;
    }
    const U32 D = T_N_PROCESS_u32PeekBestDepthInSamples(TSUStore[1].aTsuStore[at2D[1]].u32SmoothedDepthInSamples,
                                                        TSUStore[0].aTsuStore[at2D[0]].u32SmoothedDepthInSamples);
    // Ascending order matters: beam 2 has to be saved before beam 3 combines with it, and where
    // two sources colour the same pixel the later one wins.
    for (BEAM i = 0; i < TSU_BEAMS; i++) {
      if (!abSource[i]) continue;
      const TSU_STORE_COLUMN& slot = s_sBeamInfo[i].pTSUStore->aTsuStore[at[i]];
      // Advanced before any of the skips below, so a source with an unusable slot stays in step
      // with the others.
      at[i] = (at[i] + 1) % TSU_COLUMNS;
      const U32 f = slot.u8SampleFactor;
      black.vNext(slot, *pW, BottomView);
      if (f == 0 || (i == 0 && slot.bNoiseTooHighForBlend)) continue;
      const SAMPLE_REQUEST r = request(*pW, f, H, bBottomLock, D);
      // Ping samples per row in 1/256 units, which keeps the fraction without floating point. A
      // span of 1000 over 400 rows gives 640, so row 200 lies 640 * 200 / 256 = 500 samples after
      // s0. The 64-bit product prevents overflow.
      const U32 sigma = H ? (U32)(((U64)r.span * 256u) / H) : 0;
      vResample(slot, r, u8TsuRedrawColumn, H);
      if (pW->Beam == DISPLAY_BEAM_PLUMBSCAN) {
        // Beam 2 draws nothing itself; its column waits in the save buffer until beam 3 of the
        // same image column is resampled.
        if (i == 2) {
          memcpy(u8TsuRedrawColumnPBSave, u8TsuRedrawColumn, H);
          continue;
        }
        // Without a beam 2 source the combination gets the same column for both inputs.
        if (bPlumbscanOnly(u8Imaging)) memcpy(u8TsuRedrawColumnPBSave, u8TsuRedrawColumn, H);
        vCombinePlumbscanBeams(u8TsuRedrawColumnPBSave, u8TsuRedrawColumn, u8TsuRedrawColumn);
        if (sbPbFilterNeedsInit) {
          memset(su8Filter, 0, sizeof su8Filter);
          sbPbFilterNeedsInit = FALSE;
        }
        if (g_sHistorySettings.u32PlumbscanFilter != 0 && pPlumbscanMain && pPlumbscanMain->u32HistoryHeight <= 600)
          S_FILTER_v2D_Flankscan_Filter(pPlumbscanMain->u32HistoryHeight, u8TsuRedrawColumn, u8TsuRedrawColumn,
                                        eFilterOf(g_sHistorySettings.u32PlumbscanFilter), &s32Line, su8Filter, 600);
      }
      S_GRAYSCALE_vCategorize(u8TsuRedrawColumn, ColorTsuRedrawColumn, H, pTable, black.s, s_sBeamInfo[i].s8Gain);
      COLOR* p = pcPixels(pBmp) + (size_t)x * st.u32Column;
      for (U32 row = 0; row < H; row++) {
        // Background pixels are left out before and after the blend, so an empty part of one
        // source does not erase what another has drawn.
        if (ColorTsuRedrawColumn[row] == BackGroundColor) continue;
        const COLOR c = s_sBeamInfo[i].pfBlend(ColorTsuRedrawColumn[row], r.s0 + (U32)(((U64)sigma * row) / 256u), FALSE);
        if (c != BackGroundColor) p[st.u32Row * row] = c;
      }
    }
    at2D[0] = (at2D[0] + 1) % TSU_COLUMNS;
    at2D[1] = (at2D[1] + 1) % TSU_COLUMNS;
    x = x + 1 >= u32Width0 ? 0 : x + 1;
    if (bStop(u32Width - col - 1)) return;
  }
}

// Every store, image, fish history and accumulator emptied; all windows
// marked.
void vEmptyHistory(void) {
  for (U32 b = 0; b < TSU_BEAMS; b++) vResetTsuStore(&TSUStore[b]);
  for (SONAR_WINDOW& W : SonarViewInfo.Window) {
    if (!W.ScreenHistory.pBmp) continue;
    L_MUTEX_Hold image(W.ScreenHistory.Resource);
    G_BMP_vSet(W.ScreenHistory.pBmp, BackGroundColor);
    W.ScreenHistory.u16NextFreeColumn = 0;
  }
  {
    L_MUTEX_Hold fish(RES_FISHMARK);
    for (BEAM_INFO& info : s_sBeamInfo) S_FISHMARK_vInitialiseHistory(&info.FishHistory);
  }
  T_N_PROCESS_vClearAllAccumulators();
  vTriggerAllTotalScreenUpdate();
}

}  // namespace

// The side test comes first and depends on the transducer as well as the beam: beam 3 of
// transducer 15 gets the side table, its beam 2 the standard one.
const GRAYSCALE_TABLE* pGrayScaleTableOfBeam(BEAM beam) {
  const U8 u8Imaging = S_TRANSDUCER_u8CurrentTransducer(1);
  if (bFlankscanTransducer(beam, u8Imaging)) return &SidescanGrayScaleTable;
  if (beam == DISPLAY_BEAM_PLUMBSCAN) return &PlumbscanGrayScaleTable;
  return &StandardBeamGrayScaleTable;
}

// Checks and limits everything the two rebuilds rely on: a valid beam, an image with a buffer, a
// width within the image and a height within the image and the column buffers. Missing images or
// zero sizes return without drawing. It leaves the next free column unchanged, so normal scrolling
// continues from there.
void vTotalScreenUpdate(SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width, POST_PROCESS_MODE BottomView,
                        BOOLEAN bBottomLockZoom) {
  if (!pSonarWindow || pSonarWindow->Beam >= DISPLAY_BEAMS) return;
  SONAR_HISTORY& history = pSonarWindow->ScreenHistory;
  BITMAP* pBmp = history.pBmp;
  if (!pBmp || !pBmp->pBuffer || pBmp->pixels_wide <= 0) return;
  const GRAYSCALE_TABLE* pTable = pGrayScaleTableOfBeam(pSonarWindow->Beam);
  U32 x0;
  const U32 u32ImageWidth = (U32)pBmp->pixels_wide;
  {
    L_MUTEX_Hold image(history.Resource);
    // A next free column outside the image is taken as 0.
    x0 = history.u16NextFreeColumn < u32ImageWidth ? history.u16NextFreeColumn : 0;
  }
  // Scrolling backwards redraws the whole image, whatever width was asked for.
  if (s_bReverseScroll) u32Width = u32ImageWidth;
  u32Width = std::min(u32Width, u32ImageWidth);
  const U32 H = std::min<U32>({u32ScreenHeight, REDRAW_ROWS, (U32)std::max(pBmp->pixels_high, 0)});
  if (u32Width == 0 || H == 0) return;
  // The redrawn strip ends just before the next free column. For an image 800 wide, x0 100 and
  // width 300 it starts at 600, runs to 799 and continues from 0 to 99.
  const U32 x = (x0 + u32ImageWidth - u32Width) % u32ImageWidth;
  // Beams below TSU_BEAMS have their own store; the display beams above are put together from
  // several.
  if (pSonarWindow->Beam < TSU_BEAMS)
    vSingleBeamRebuild(pSonarWindow, pBmp, x, H, u32Width, BottomView, bBottomLockZoom, pTable);
  else
    vDerivedRebuild(pSonarWindow, pBmp, x, H, u32Width, BottomView, bBottomLockZoom, pTable);
}

// A mode not listed keeps the direction passed in, so an unknown value does not turn the picture
// round.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll) {
  switch (u32PlaybackMode) {
    case PLAYBACK_MODE_END_FILL:
    case PLAYBACK_MODE_4XREVERSE:
    case PLAYBACK_MODE_2XREVERSE:
    case PLAYBACK_MODE_REVERSE:
    case PLAYBACK_MODE_REVERSE_SLOW: return TRUE;
    case PLAYBACK_MODE_STOP:
    case PLAYBACK_MODE_FORWARD_SLOW:
    case PLAYBACK_MODE_FORWARD:
    case PLAYBACK_MODE_2XFORWARD:
    case PLAYBACK_MODE_4XFORWARD: return FALSE;
    default: return bReverseScroll;
  }
}

// Acts on changes alone, so repeated calls with the same flags do not empty the history again. A
// new direction also clears the accumulators, which would otherwise mix pings from both directions
// into one column.
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill) {
  if (bReverseScroll != s_bReverseScroll) {
    s_bReverseScroll = bReverseScroll;
    S_FISHMARK_vSetReverseScroll(bReverseScroll);
    T_N_PROCESS_vClearAllAccumulators();
    vTriggerAllTotalScreenUpdate();
  }
  if (bEndFill == s_bEndFill) return;
  // Starting the fill discards the whole history and wakes the view; ending it keeps the columns
  // collected and merely has the windows redrawn from them.
  if (bEndFill) {
    vEmptyHistory();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    H_DATABASE_bUpdateEverythingU32(FCID("CTCU"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  } else {
    vTriggerAllTotalScreenUpdate();
    s_bWaitEndFillDone = FALSE;
  }
  s_bEndFill = bEndFill;
}

void T_N_HISTORY_vPrepareForPlayback(void) {
  vEmptyHistory();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The array needs TSU_BEAMS entries. Forwards, the stamp comes from the slot written last, n - 1,
// or the last slot of the ring when n is 0; backwards it comes from n + 1, also wrapped.
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps) {
  if (!pu32TimeStamps) return;
  for (BEAM b = 0; b < TSU_BEAMS; b++) {
    // A beam without a store (before the history task has built it) has no
    // known edge: it stays where it is.
    if (b >= DISPLAY_BEAMS || !s_sBeamInfo[b].pTSUStore) {
      pu32TimeStamps[b] = 0xFFFFFFFFu;
      continue;
    }
    const FULL_SCREEN_TSU* pStore = pTsuStoreOfBeam(b);
    // Index and time stamp are read under one lock so that they belong to the same state of the
    // store.
    L_MUTEX_Hold hold(RES_TSU);
    const U32 n = pStore->u32NextFreeColumn % TSU_COLUMNS;
    const U32 slot = bReverseScroll ? (n + 1) % TSU_COLUMNS : (n == 0 ? TSU_COLUMNS - 1 : n - 1);
    pu32TimeStamps[b] = pStore->aTsuStore[slot].u32TimeStamp;
  }
}
