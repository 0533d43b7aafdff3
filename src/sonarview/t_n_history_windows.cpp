// Sonar windows and the history store: the static images and column
// stores, the window layout of every sonar view and the column operations.
#include "sonarview/t_n_history_windows.h"

#include <string.h>

#include <algorithm>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "ui/t_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "sonar/t_n_process.h"
#include "platform/error.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_zoomwin.h"
#include "system/h_database.h"
#include "platform/u_reset.h"
#include "ui/t_info.h"

// Keeps one image per sonar window as a ring of columns and reshapes the whole set for each view.
// vInitialiseSonarHistoryStore binds beams to sample stores and windows to pixel buffers and has
// to come first. For a layout, vReadSonarLayout gathers the settings and vSetupSonarWindowsFor
// turns them into beams, heights and scroll directions, then blanks the images. The column
// functions write at a window's next free column under the image's mutex. Drawing and duplicating
// finish a column and step on; clearing and blending stay on it, so a column of several beams is
// cleared, blended once per beam and then advanced.
SONAR_VIEW_INFO SonarViewInfo;
// The pMain and pZoom pointers in here point into SonarViewInfo.Window and hold for one layout
// only. Each new layout clears them before it assigns windows, so they need a null check in views
// that do not show the beam.
BEAM_INFO s_sBeamInfo[DISPLAY_BEAMS];
FULL_SCREEN_TSU TSUStore[TSU_BEAMS];
COLOR s_aColorColumnMain[TSU_BEAMS][HISTORY_COLUMN_PIXELS];
COLOR s_aColorColumnZoom[TSU_BEAMS][HISTORY_COLUMN_PIXELS];
COLOR s_aColorColumnPlumbscan[HISTORY_COLUMN_PIXELS];
BOOLEAN bForceResample = FALSE;
// Turns the ring round: u32NextColumn then counts down and u32PreviousColumn counts up. Both read
// this flag, so they stay each other's inverse.
BOOLEAN s_bReverseScroll = FALSE;

namespace {

// Large enough for both shapes of vShapeImage: 800 x 600 and 600 x 800 each take 480000 of the
// 492000 pixels, so an image turns without a new buffer.
constexpr U32 IMAGE_PIXELS = HISTORY_IMAGE_WIDTH * HISTORY_IMAGE_HEIGHT;
constexpr S32 SCREEN_HIGH = 600;

// The sample bytes of the column stores: beams 0 and 1, beams 2 and 3.
U8 TSUData[2][TSU_COLUMNS][TSU_DATA_LENGTH];
U8 TSUFKData[2][TSU_COLUMNS][TSU_DATA_LENGTH];
// The five images, each 820 x 600 pixels (two to a word).
U32 s_au32HistoryPixels[SONAR_WINDOWS][IMAGE_PIXELS / 2];
BITMAP s_aHistoryBitmaps[SONAR_WINDOWS];

COLOR* pcPixels(BITMAP* pBmp) { return reinterpret_cast<COLOR*>(pBmp->pBuffer); }

// The column index, brought back into the image when a new layout made it
// narrower than the index.
U32 u32CurrentColumn(SONAR_HISTORY* pHistory) {
  // A width of zero counts as 1, which forces the index to 0.
  const U32 u32Width = pHistory->pBmp->pixels_wide > 0 ? (U32)pHistory->pBmp->pixels_wide : 1;
  if (pHistory->u16NextFreeColumn >= u32Width) pHistory->u16NextFreeColumn = 0;
  return pHistory->u16NextFreeColumn;
}

// Brings the index into the image before stepping it, so the stored result is inside the width
// too. In an image 800 wide, column 799 is followed by 0, or with reverse scroll 0 by 799. Callers
// have checked bUsable and hold the image's mutex.
void vStep(SONAR_HISTORY* pHistory) {
  const U32 x = u32CurrentColumn(pHistory);
  pHistory->u16NextFreeColumn = static_cast<U16>(u32NextColumn(x, (U32)pHistory->pBmp->pixels_wide));
}

// Rows of the image's column that may be written: the full-screen height,
// within the buffer.
U32 u32ColumnRows(const BITMAP* pBmp) {
  const S32 h = std::min<S32>(pBmp->pixels_high_full_screen, (S32)pBmp->__u32PixelHeightOfBuffer);
  return h > 0 ? (U32)h : 0;
}

// Fills the half-open range from u32FirstRow up to, but not including, u32EndRow. It has no bounds
// check of its own: callers pass an end row from u32ColumnRows and hold the image's mutex.
void vFillColumn(SONAR_HISTORY* pHistory, U32 x, U32 u32FirstRow, U32 u32EndRow, COLOR color) {
  COLOR* p = pcPixels(pHistory->pBmp);
  const HISTORY_STEPS st = stHistorySteps(pHistory);
  for (U32 r = u32FirstRow; r < u32EndRow; r++) p[x * st.u32Column + st.u32Row * r] = color;
}

BOOLEAN bUsable(const SONAR_HISTORY* pHistory) {
  return pHistory && pHistory->pBmp && pHistory->pBmp->pBuffer && pHistory->pBmp->pixels_wide > 0;
}

// Changes only the bitmap's description, not its pixels. Buffer width and visible width are set
// alike, so rows lie 800 or 600 pixels apart and no longer the 820 of the created bitmap. Old
// contents lose their meaning, which is why the layout fills the buffer afterwards.
void vShapeImage(BITMAP* pBmp, BOOLEAN bVertical) {
  const S32 w = bVertical ? 600 : 800, h = bVertical ? 800 : 600;
  pBmp->pixels_wide = pBmp->pixels_wide_full_screen = w;
  pBmp->pixels_high = pBmp->pixels_high_full_screen = h;
  pBmp->s32ClipLeft = pBmp->s32ClipLeft_full_screen = 0;
  pBmp->s32ClipBottom = pBmp->s32ClipBottom_full_screen = 0;
  pBmp->s32ClipRight = pBmp->s32ClipRight_full_screen = w - 1;
  pBmp->s32ClipTop = pBmp->s32ClipTop_full_screen = h - 1;
  pBmp->__u32PixelWidthOfBuffer = (U32)w;
  pBmp->__u32PixelHeightOfBuffer = (U32)h;
}

// The half-height images of the three-pane view: only the top H / 2 rows
// are used, and the clips stay inside them.
void vShapeHalfImage(BITMAP* pBmp, U32 u32Rows) {
  pBmp->pixels_high = pBmp->pixels_high_full_screen = (S32)u32Rows;
  pBmp->s32ClipTop = pBmp->s32ClipTop_full_screen = (S32)u32Rows - 1;
  // The buffer height is rounded up to an even number while the visible height stays exact: 275
  // rows give a buffer height of 276, and u32ColumnRows still returns 275.
  pBmp->__u32PixelHeightOfBuffer = (u32Rows + 1) & ~1u;
}

// One window of a layout: its height and beam, and whether it becomes the
// beam's main window.
void vSetWindow(U32 w, S32 s32Height, BEAM beam, BOOLEAN bLinkToBeam = TRUE) {
  SONAR_WINDOW& W = SonarViewInfo.Window[w];
  // Narrow split panes can give a negative size, such as w / 2 - 2 with w = 2. It is stored as 0,
  // because the cast to unsigned would make it huge.
  W.u32HistoryHeight = s32Height > 0 ? (U32)s32Height : 0;
  W.Beam = beam;
  // A beam has one main window: if two windows of a layout link the same beam, the later call
  // wins. Windows that repeat a beam therefore pass FALSE.
  if (bLinkToBeam && beam < DISPLAY_BEAMS) s_sBeamInfo[beam].pMain = &W;
}

void vSetSideWindows(S32 w, U32 u32SideBeamView) {
  const BOOLEAN bLeftOnly = u32SideBeamView == SIDE_BEAM_LEFT, bRightOnly = u32SideBeamView == SIDE_BEAM_RIGHT;
  const BOOLEAN bBoth = u32SideBeamView == SIDE_BEAM_BOTH;
  // These windows scroll vertically, so their "height" is measured across the pane width w. With w
  // = 400 both sides get 198 each; with the left side alone, window 1 gets all 400 and window 2
  // keeps 198 but has no beam.
  vSetWindow(1, bLeftOnly ? w : w / 2 - 2, (bLeftOnly || bBoth) ? 2 : BEAM_NONE);
  vSetWindow(2, bRightOnly ? w : w / 2 - 2, (bRightOnly || bBoth) ? 3 : BEAM_NONE);
  SonarViewInfo.Window[1].bVerticalScroll = TRUE;
  SonarViewInfo.Window[2].bVerticalScroll = TRUE;
}

// The windows of the side view (47) and the 360 view (56).
void vSetSideViewWindows(U32 u32SideBeamView) {
  const BOOLEAN bLeftOnly = u32SideBeamView == SIDE_BEAM_LEFT, bRightOnly = u32SideBeamView == SIDE_BEAM_RIGHT;
  const BOOLEAN bBoth = u32SideBeamView == SIDE_BEAM_BOTH;
  vSetWindow(0, 300, 1);
  // Fixed sizes for the full 800 pixel width: 398 and 399 for two sides, or 800 for a single one.
  // A side that is not chosen gets no beam.
  vSetWindow(1, bLeftOnly ? 800 : 398, (bLeftOnly || bBoth) ? 2 : BEAM_NONE);
  vSetWindow(2, bRightOnly ? 800 : 399, (bRightOnly || bBoth) ? 3 : BEAM_NONE);
  SonarViewInfo.Window[1].bVerticalScroll = TRUE;
  SonarViewInfo.Window[2].bVerticalScroll = TRUE;
}

BEAM beamOfSelection(U8 u8BeamSelect) {
  if (u8BeamSelect < DISPLAY_BEAMS) return u8BeamSelect;
  log_me("sonar windows: 2D beam choice %u unknown, 200 kHz shown", (unsigned)u8BeamSelect);
  return 1;
}

}  // namespace

// Background works as "transparent" in vBlendColumnInHistory, so with too much noise this beam
// leaves the pixels already in the column as they are.
COLOR colorBlend83(COLOR OriginalColor, U32, BOOLEAN bNoiseTooHigh) {
  return bNoiseTooHigh ? BackGroundColor : OriginalColor;
}

COLOR colorBlend200(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN) {
  // The fallback avoids a division by zero while no speed of sound is set. Adding 13 rounds the
  // division by 26 to the nearest. With 1463 the limit is (300751 + 13) / 26 = 11567, so sample
  // 11566 is the last one kept.
  const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
  // The sample index of 220 m: deeper returns of the 200 kHz beam are left
  // to the low-frequency beam.
  return u32DepthInSamples < (440000000u / c + 13) / 26 ? OriginalColor : BackGroundColor;
}

COLOR colorBlendPBLeft(COLOR OriginalColor, U32, BOOLEAN) { return OriginalColor; }

COLOR colorBlendPBRight(COLOR OriginalColor, U32, BOOLEAN) { return OriginalColor; }

// An index outside the width also wraps, to 0 going forward or to the last column in reverse, so
// an index left over from a wider image is accepted.
U32 u32NextColumn(U32 u32Column, U32 u32Width) {
  if (u32Width == 0) return 0;
  if (s_bReverseScroll) return u32Column == 0 || u32Column >= u32Width ? u32Width - 1 : u32Column - 1;
  return u32Column + 1 >= u32Width ? 0 : u32Column + 1;
}

U32 u32PreviousColumn(U32 u32Column, U32 u32Width) {
  if (u32Width == 0) return 0;
  if (!s_bReverseScroll) return u32Column == 0 || u32Column >= u32Width ? u32Width - 1 : u32Column - 1;
  return u32Column + 1 >= u32Width ? 0 : u32Column + 1;
}

// The counters and the slots are reset under one hold of RES_TSU, so another holder of that mutex
// cannot find a column count that disagrees with the slots.
void vResetTsuStore(FULL_SCREEN_TSU* pStore) {
  if (!pStore) return;
  L_MUTEX_Hold hold(RES_TSU);
  pStore->u32NextFreeColumn = 0;
  pStore->u32ColumnsInUse = 0;
  for (TSU_STORE_COLUMN& slot : pStore->aTsuStore) S_TSU_vResetColumn(&slot);
}

void vInitialiseSonarHistoryStore(U32 u32ImagingTransducer) {
  for (U32 b = 0; b < DISPLAY_BEAMS; b++) {
    BEAM_INFO& info = s_sBeamInfo[b];
    info.bPinging = FALSE;
    info.beamBlend = BEAM_NONE;
    info.bFishListDirty = FALSE;
    info.pfBlend = nullptr;
    info.pMain = nullptr;
    info.pZoom = nullptr;
    info.s8Gain = 0;
    info.FishList.u8NumberOfTargets = 0;
    info.FishList.bSimulatedFishList = FALSE;
    // Beams from TSU_BEAMS upwards keep this null, and pTsuStoreOfBeam treats a request for such a
    // store as fatal.
    info.pTSUStore = nullptr;
    if (b < TSU_BEAMS) {
      FULL_SCREEN_TSU* pStore = &TSUStore[b];
      for (U32 s = 0; s < TSU_COLUMNS; s++) {
        // Beams 2 and 3 have their own array, hence b - 2: slot s of beam 3 uses TSUFKData[1][s].
        pStore->aTsuStore[s].au8Data = b < 2 ? TSUData[b][s] : TSUFKData[b - 2][s];
        pStore->aTsuStore[s].u32TSUDataLength = TSU_DATA_LENGTH;
      }
      vResetTsuStore(pStore);
      info.pTSUStore = pStore;
    }
    S_FISHMARK_vInitialiseHistory(&info.FishHistory);
  }
  memset(s_aColorColumnMain, 0xFF, sizeof s_aColorColumnMain);
  memset(s_aColorColumnZoom, 0xFF, sizeof s_aColorColumnZoom);

  s_sBeamInfo[0].beamBlend = DISPLAY_BEAM_BLENDED_2D;
  s_sBeamInfo[0].pfBlend = colorBlend83;
  s_sBeamInfo[1].beamBlend = DISPLAY_BEAM_BLENDED_2D;
  s_sBeamInfo[1].pfBlend = colorBlend200;
  // For these three transducers beam 2 keeps the empty blend beam and null function set in the
  // loop above, and vBlendColumnInHistory returns at once when it is given no function.
  if (u32ImagingTransducer != 15 && u32ImagingTransducer != 17 && u32ImagingTransducer != 18) {
    s_sBeamInfo[2].beamBlend = DISPLAY_BEAM_PLUMBSCAN;
    s_sBeamInfo[2].pfBlend = colorBlendPBLeft;
  }
  s_sBeamInfo[3].beamBlend = DISPLAY_BEAM_PLUMBSCAN;
  s_sBeamInfo[3].pfBlend = colorBlendPBRight;

  SonarViewInfo.RTSBeam = BEAM_NONE;
  for (U32 w = 0; w < SONAR_WINDOWS; w++) {
    SONAR_WINDOW& W = SonarViewInfo.Window[w];
    W.Beam = BEAM_NONE;
    W.bVerticalScroll = FALSE;
    W.u32DepthRangeLookback = HISTORY_DEPTH_LOOKBACK;
    W.ScreenHistory.pBmp =
        G_BUFFERS_pCreateBitmap(HISTORY_IMAGE_WIDTH, HISTORY_IMAGE_HEIGHT, &s_aHistoryBitmaps[w],
                                s_au32HistoryPixels[w]);
    G_BMP_vSet(W.ScreenHistory.pBmp, gCOLOR_pcolColorTable[0]);
    W.ScreenHistory.u16NextFreeColumn = 0;
    // All images share this one mutex, so column work on different windows also excludes each
    // other.
    W.ScreenHistory.Resource = RES_HISTORY;
    W.ScreenHistory.bPingPerRow = FALSE;
  }
}

// Lets the column functions use one formula, x * u32Column + r * u32Row, for both scroll
// directions. In a 600 x 800 image with a ping per row, column 5 starts at pixel 4000 and its rows
// follow one another. In an 800 x 600 image it starts at pixel 5 and its rows are 800 apart.
HISTORY_STEPS stHistorySteps(const SONAR_HISTORY* pHistory) {
  const BITMAP* pBmp = pHistory->pBmp;
  if (pHistory->bPingPerRow) return {pBmp->__u32PixelHeightOfBuffer, 1};
  return {1, pBmp->__u32PixelWidthOfBuffer};
}

// A beam out of range or without a store is reported and leads to a reset, so this is no way to
// test whether a store exists.
FULL_SCREEN_TSU* pTsuStoreOfBeam(BEAM beam) {
  FULL_SCREEN_TSU* pStore = beam < DISPLAY_BEAMS ? s_sBeamInfo[beam].pTSUStore : nullptr;
  if (!pStore) {
    ERROR_error(__FILE__, __LINE__, "No TSUStore for Beam");
    U_RESET_vReset(FALSE, FALSE);
  }
  return pStore;
}

void vReadSonarLayout(SONAR_LAYOUT* pLayout) {
  pLayout->eView = U_VIEW_eCurrentView();
  U32 u32BeamSelect = 1;
  H_DATABASE_bFetchU32(FCID("YSSV"), &u32BeamSelect, nullptr, nullptr);
  // After the translation beamOfSelection checks the range, so the layout holds a valid index into
  // s_sBeamInfo.
  pLayout->u8BeamSelect = beamOfSelection((U8)T_N_HISTORY_u32BeamChoiceOf(u32BeamSelect));
  pLayout->u32SideBeamView = SIDE_BEAM_BOTH;
  U32 u32SideBeams = SIDE_BEAM_BOTH;
  // Unlike the other items, the stored value is translated only if the fetch succeeds. The view in
  // the current settings, or both sides if that is zero, serves as the fallback for the
  // translation.
  if (H_DATABASE_bFetchU32(FCID("SSWV"), &u32SideBeams, nullptr, nullptr))
    pLayout->u32SideBeamView = T_N_HISTORY_u32SideBeamViewOf(
        u32SideBeams, g_sHistorySettings.u32SideBeamView ? g_sHistorySettings.u32SideBeamView : SIDE_BEAM_BOTH);
  const FOURCHARID aTransducerItems[3] = {FCID("YST1"), FCID("YST3"), FCID("YST4")};
  for (U32 i = 0; i < 3; i++) {
    pLayout->au32Transducer[i] = 0;
    H_DATABASE_bFetchU32(aTransducerItems[i], &pLayout->au32Transducer[i], nullptr, nullptr);
  }
  // The default is set before the fetch and the result is not checked, so the default stands if
  // the fetch writes nothing. The split positions below follow the same pattern.
  pLayout->u32UnZoomedWidth = 400;
  H_DATABASE_bFetchU32(FCID("SSZW"), &pLayout->u32UnZoomedWidth, nullptr, nullptr);
  pLayout->s32SplitChart = 50;
  H_DATABASE_bFetchS32(FCID("SZCS"), &pLayout->s32SplitChart, nullptr, nullptr);
  pLayout->s32SplitDownSide = 30;
  H_DATABASE_bFetchS32(FCID("SZDS"), &pLayout->s32SplitDownSide, nullptr, nullptr);
  pLayout->s32SplitThreePane = 30;
  H_DATABASE_bFetchS32(FCID("SZDZ"), &pLayout->s32SplitThreePane, nullptr, nullptr);
  pLayout->s32SplitSideSonar = 50;
  H_DATABASE_bFetchS32(FCID("SZS2"), &pLayout->s32SplitSideSonar, nullptr, nullptr);
  pLayout->u32DataBarHeight = T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_LEFT_WINDOW);
}

// Reads the settings before vSetupSonarWindowsFor takes RES_S_INFO, so the mutex is not held
// during these database fetches.
void vSetupSonarWindows(void) {
  SONAR_LAYOUT layout;
  vReadSonarLayout(&layout);
  vSetupSonarWindowsFor(&layout);
}

// Works in two passes: the switch gives windows their beams and heights, then the loop shapes and
// blanks every image. The pictures are lost and the redraw flags are not set here, so the caller
// has to see to a total redraw.
void vSetupSonarWindowsFor(const SONAR_LAYOUT* pLayout) {
  L_MUTEX_Hold hold(RES_S_INFO);
  // A data bar of 600 or more counts as none, which keeps H between 1 and 600. A bar of 50 gives H
  // = 550.
  const S32 y = pLayout->u32DataBarHeight < (U32)SCREEN_HIGH ? (S32)pLayout->u32DataBarHeight : 0;
  const S32 H = SCREEN_HIGH - y;

  // Views set only the pointers they need, so without this a beam would still point to its window
  // of the previous view. Window heights are not cleared; the loop at the end limits leftovers.
  for (BEAM_INFO& info : s_sBeamInfo) info.pMain = info.pZoom = nullptr;
  for (SONAR_WINDOW& W : SonarViewInfo.Window) {
    W.Beam = BEAM_NONE;
    W.bVerticalScroll = FALSE;
  }
  SonarViewInfo.RTSBeam = BEAM_NONE;

  const BEAM bs = beamOfSelection(pLayout->u8BeamSelect);
  // The real-time strip needs a single beam, so the blended choice uses beam 1 for it.
  const BEAM rts = bs == DISPLAY_BEAM_BLENDED_2D ? 1 : bs;
  SONAR_WINDOW* const W = SonarViewInfo.Window;
  if (pLayout->eView != SONAR_ZOOM_VIEW_PRIORITY) W[0].u32DepthRangeLookback = HISTORY_DEPTH_LOOKBACK;

  switch (pLayout->eView) {
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
      vSetWindow(0, H, DISPLAY_BEAM_PLUMBSCAN);
      break;
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case SONAR_3D_PLUS_2D_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY:
    case SONAR_FLASHER_PRIORITY:
      vSetWindow(0, H, bs);
      SonarViewInfo.RTSBeam = rts;
      break;
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
      vSetWindow(0, 600, bs);
      vSetSideWindows(T_VIEW_s32SplitViewLeftWidth(800, pLayout->s32SplitChart), pLayout->u32SideBeamView);
      break;
    case PLUMBSCAN_VIEW_PRIORITY:
      vSetWindow(0, H, DISPLAY_BEAM_PLUMBSCAN);
      SonarViewInfo.RTSBeam = DISPLAY_BEAM_PLUMBSCAN;
      break;
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
      vSetWindow(0, H, DISPLAY_BEAM_PLUMBSCAN);
      vSetSideWindows(T_VIEW_s32SplitViewRightWidth(800, pLayout->s32SplitDownSide), pLayout->u32SideBeamView);
      break;
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY:
      vSetWindow(0, H, bs);
      vSetWindow(1, H, DISPLAY_BEAM_PLUMBSCAN);
      W[1].u32DepthRangeLookback = HISTORY_DEPTH_LOOKBACK;
      SonarViewInfo.RTSBeam = rts;
      break;
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
      // Windows 0 and 3 share the height, 275 rows each with H = 550. The shaping loop below names
      // the same two windows for vShapeHalfImage, so both places must change together.
      vSetWindow(0, H / 2, bs);
      vSetWindow(3, H / 2, DISPLAY_BEAM_PLUMBSCAN);
      W[3].u32DepthRangeLookback = HISTORY_DEPTH_LOOKBACK;
      vSetSideWindows(T_VIEW_s32SplitViewRightWidth(800, pLayout->s32SplitThreePane), pLayout->u32SideBeamView);
      break;
    case SONAR_SIDEVIEW_AND_DOWN: {
      // The starting values are those of the horizontal layout: with H = 550, 274 rows for window
      // 0 and 272 for each side. The vertical layout changes only the side windows and keeps h0.
      S32 h0 = H / 2 - 1, h12 = H / 2 - 3;
      BOOLEAN bVertical = FALSE;
      switch (SonarViewInfo.eQuadLayout) {
        case QUAD_LAYOUT_3_PANE_FLAT: h0 = h12 = H; break;
        // With a data bar of 334 or more this is zero or negative, and vSetWindow then stores 0.
        case QUAD_LAYOUT_3_PANE_SLANTED: h0 = h12 = 334 - y; break;
        case QUAD_LAYOUT_VERTICAL: h12 = 398; bVertical = TRUE; break;
        default: break;  // horizontal, and any unknown layout
      }
      vSetWindow(0, h0, 1);
      vSetWindow(1, h12, 2);
      vSetWindow(2, h12, 3);
      W[1].bVerticalScroll = W[2].bVerticalScroll = bVertical;
      break;
    }
    case SONAR_SIDEVIEW:
      vSetSideViewWindows(pLayout->u32SideBeamView);
      break;
    case SONAR_ZOOM_VIEW_PRIORITY:
      vSetWindow(0, H, bs);
      // The lookback follows the unzoomed strip's width up to 200 columns: a width of 150 gives
      // 150, the default of 400 gives 200.
      W[0].u32DepthRangeLookback = std::min<U32>(pLayout->u32UnZoomedWidth, 200);
      // Not linked, because window 1 shows the same beam as window 0 and would replace it as the
      // main window. It is reached through pZoom instead.
      vSetWindow(1, H, bs, FALSE);
      if (bs < DISPLAY_BEAMS) s_sBeamInfo[bs].pZoom = &W[1];
      break;
    case SONAR_DUAL_BEAM_VIEW_PRIORITY: {
      const U32* t = pLayout->au32Transducer;
      vSetWindow(0, H, 1);
      // Transducer 15 in any of the three positions puts beam 2 beside beam 1; otherwise beam 0
      // goes there.
      vSetWindow(1, H, (t[0] == 15 || t[1] == 15 || t[2] == 15) ? 2 : 0);
      break;
    }
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
      vSetWindow(0, H, bs);
      vSetSideWindows(T_VIEW_s32SplitViewRightWidth(800, pLayout->s32SplitSideSonar), pLayout->u32SideBeamView);
      SonarViewInfo.RTSBeam = rts;
      break;
    case MEGA_DIGIT_VIEW_PRIORITY:
      vSetWindow(0, 600, bs);
      SonarViewInfo.RTSBeam = rts;
      break;
    case SONAR_PPI_DISPLAY_VIEW_PRIORITY:
      vSetSideViewWindows(pLayout->u32SideBeamView);
      // Has to follow vSetSideViewWindows, whose result for window 2 it copies. It is not linked,
      // so window 2 stays the main window of beam 3; if window 2 has no beam, window 4 gets none
      // either.
      vSetWindow(4, (S32)W[2].u32HistoryHeight, W[2].Beam == 3 ? 3 : BEAM_NONE, FALSE);
      W[4].bVerticalScroll = TRUE;
      break;
    case SONAR_PPI_PLUS_2D_VIEW_PRIORITY:
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY:
      vSetWindow(0, H, bs);
      vSetWindow(4, H, 3, FALSE);
      W[4].u32DepthRangeLookback = HISTORY_DEPTH_LOOKBACK;
      SonarViewInfo.RTSBeam = rts;
      break;
    // Other views leave every window without a beam, but their images are still reshaped and
    // blanked below.
    default:
      break;
  }

  for (U32 w = 0; w < SONAR_WINDOWS; w++) {
    SONAR_HISTORY& history = W[w].ScreenHistory;
    if (!history.pBmp) continue;
    BITMAP* pBmp = history.pBmp;
    vShapeImage(pBmp, W[w].bVerticalScroll);
    history.bPingPerRow = W[w].bVerticalScroll;
    if (pLayout->eView == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY && (w == 0 || w == 3))
      vShapeHalfImage(pBmp, (U32)(H / 2));
    // The whole buffer becomes background, also rows the new shape leaves out.
    if (pBmp->pBuffer) {
      // Takes the image mutex while RES_S_INFO is held. Code that holds an image mutex must not
      // then wait for RES_S_INFO, or the two can deadlock.
      L_MUTEX_Hold image(history.Resource);
      std::fill(pcPixels(pBmp), pcPixels(pBmp) + IMAGE_PIXELS, BackGroundColor);
    }
    // Called for its side effect: column 700 of an 800 wide image becomes 0 when the new shape is
    // 600 wide.
    u32CurrentColumn(&history);
    // A column never reaches past the image (a split position is a setting
    // other units and scripts can write).
    const U32 u32Rows = u32ColumnRows(pBmp);
    // Must come after the shaping, since the limit depends on the new shape. A side window left at
    // 800 by an earlier view is cut to 600 once its image is horizontal again.
    if (W[w].u32HistoryHeight > u32Rows) {
      log_me("sonar windows: window %u height %u cut to %u", (unsigned)w, (unsigned)W[w].u32HistoryHeight,
             (unsigned)u32Rows);
      W[w].u32HistoryHeight = u32Rows;
    }
  }
  // Publishes the beam while RES_S_INFO is still held, so the value belongs to the layout just
  // made.
  H_DATABASE_bUpdateEverythingU32(FCID("CSRB"), SonarViewInfo.RTSBeam, P_NORMAL, D_UNSIGNED32, nullptr,
                                  DB_TIMEOUT_NEVER);
}

// Pixels count up from the last row, while pNewColumn starts with the upper pixel. With H = 550,
// upper 399 and lower 100, entries 0 to 299 go to rows 150 to 449 and rows 450 to 549 become
// background. Rows above 150 are not touched.
void vDrawColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel) {
  if (!bUsable(pHistory) || !pNewColumn) return;
  L_MUTEX_Hold hold(pHistory->Resource);
  BITMAP* pBmp = pHistory->pBmp;
  const U32 H = u32ColumnRows(pBmp);
  const U32 x = u32CurrentColumn(pHistory);
  // If the lower pixel lies above the upper one nothing is drawn, but the column is still stepped.
  if (H > 0 && u32LowerPixel <= u32UpperPixel) {
    const U32 u32Upper = std::min(u32UpperPixel, H - 1);
    const U32 u32FirstRow = H - 1 - u32Upper;
    // Limiting the lower pixel as well keeps the unsigned subtraction from wrapping: with H = 550,
    // upper 700 and lower 600 both become 549 and the count is 1. HISTORY_COLUMN_PIXELS bounds the
    // read from pNewColumn.
    const U32 u32Count = std::min({u32Upper - std::min(u32LowerPixel, u32Upper) + 1, HISTORY_COLUMN_PIXELS, H - u32FirstRow});
    COLOR* p = pcPixels(pBmp) + (size_t)x * stHistorySteps(pHistory).u32Column;
    const U32 stride = stHistorySteps(pHistory).u32Row;
    for (U32 i = 0; i < u32Count; i++) p[stride * (u32FirstRow + i)] = pNewColumn[i];
    vFillColumn(pHistory, x, u32FirstRow + u32Count, H, BackGroundColor);
  }
  vStep(pHistory);
}

// Repeats the column written last, found with u32PreviousColumn so that it works in both scroll
// directions and across the wrap: at column 0 of 800 going forward it copies column 799.
void vDuplicateColumnInHistory(SONAR_HISTORY* pHistory) {
  if (!bUsable(pHistory)) return;
  L_MUTEX_Hold hold(pHistory->Resource);
  BITMAP* pBmp = pHistory->pBmp;
  const U32 x = u32CurrentColumn(pHistory);
  const U32 u32Previous = u32PreviousColumn(x, (U32)pBmp->pixels_wide);
  COLOR* p = pcPixels(pBmp);
  const HISTORY_STEPS st = stHistorySteps(pHistory);
  const U32 H = u32ColumnRows(pBmp);
  for (U32 r = 0; r < H; r++) p[x * st.u32Column + st.u32Row * r] = p[u32Previous * st.u32Column + st.u32Row * r];
  vStep(pHistory);
}

// Blanks from the upper pixel to the last row without stepping, so blends that follow land in the
// same column.
void vClearColumnInHistory(SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel) {
  if (!bUsable(pHistory)) return;
  L_MUTEX_Hold hold(pHistory->Resource);
  BITMAP* pBmp = pHistory->pBmp;
  const U32 H = u32ColumnRows(pBmp);
  if (H == 0) return;
  const U32 u32FirstRow = H - 1 - std::min(u32UpperPixel, H - 1);
  vFillColumn(pHistory, u32CurrentColumn(pHistory), u32FirstRow, H, BackGroundColor);
}

// Ends a column built by blending, which does not step by itself; without this call the next ping
// would be laid over the same column.
void vAdvanceHistory(SONAR_HISTORY* pHistory) {
  if (!bUsable(pHistory)) return;
  L_MUTEX_Hold hold(pHistory->Resource);
  vStep(pHistory);
}

void vBlendColumnInHistory(const COLOR* pColumn, SONAR_WINDOW* pWindow, BLENDING_FUNCTION* pfBlend,
                           U32 u32FirstSample, U32 u32LastSample, BOOLEAN bNoiseTooHigh) {
  if (!pWindow || !pColumn || !pfBlend || !bUsable(&pWindow->ScreenHistory)) return;
  SONAR_HISTORY* pHistory = &pWindow->ScreenHistory;
  L_MUTEX_Hold hold(pHistory->Resource);
  BITMAP* pBmp = pHistory->pBmp;
  const U32 h = std::min({pWindow->u32HistoryHeight, u32ColumnRows(pBmp), HISTORY_COLUMN_PIXELS});
  // Samples per row in 1/256 steps, so rounding stays small without floating point. Samples 0 to
  // 1098 over 550 rows give 1098 * 256 / 549 = 512, and row 549 reaches sample 1098. A single row
  // gets step 0, which avoids dividing by zero. The span must stay below 16777216 samples for the
  // product to fit in 32 bits.
  const U32 u32Step = h > 1 && u32LastSample > u32FirstSample ? ((u32LastSample - u32FirstSample) * 256u) / (h - 1) : 0;
  const U32 x = u32CurrentColumn(pHistory);
  const HISTORY_STEPS st = stHistorySteps(pHistory);
  COLOR* p = pcPixels(pBmp) + (size_t)x * st.u32Column;
  for (U32 i = 0; i < h; i++) {
    const COLOR color = pfBlend(pColumn[i], u32FirstSample + ((u32Step * i) >> 8), bNoiseTooHigh);
    // Background is skipped so that an earlier beam shows through; where both have a colour, the
    // beam blended last wins.
    if (color != BackGroundColor) p[st.u32Row * i] = color;
  }
}

// Flags every window, also those without a beam in the current layout, and draws nothing itself.
void vTriggerAllTotalScreenUpdate(void) {
  L_MUTEX_Hold hold(RES_S_INFO);
  for (SONAR_WINDOW& W : SonarViewInfo.Window) W.bTriggerTotalScreenUpdate = TRUE;
  // The zoom boxes are built from the same stores and tables.
  T_N_HISTORY_vForceZoomWindowUpdate();
}
