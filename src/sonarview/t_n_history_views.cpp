// The 2D sonar views, their registration and the window layout per view.
#include "sonarview/t_n_history_views.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/s_fishmark_history.h"
#include "sonarview/s_fresamp.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_draw.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_redraw.h"
#include "sonarview/t_n_history_viewmode.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_layer.h"
#include "ui/u_texts.h"

// Draws the 2D sonar pictures and registers the full-screen, zoom and dual-beam views. Each draw
// function starts with vCommon, which lays out the windows if the view has changed and copies them
// with the settings under RES_S_INFO. It then rebuilds the images that were asked for, paints the
// picture, and adds scales, labels and the real-time strip on top, so the order of calls matters.
// Rows count upwards from the bottom of the screen: the picture fills the top h rows and the
// readout bar lies below it. This global carries the picture's area to the cursor code.
WINDOW_LOCATION CursorWindow = {0, 599, 799, 0};

namespace {

const char* const Frequency_83kHz[NUM_LANGUAGES] = UI_TEXT(Frequency_83kHz);
const char* const Frequency_50kHz[NUM_LANGUAGES] = UI_TEXT(Frequency_50kHz);
const char* const Frequency_455kHz[NUM_LANGUAGES] = UI_TEXT(Frequency_455kHz);
const char* const Frequency_200kHz[NUM_LANGUAGES] = UI_TEXT(Frequency_200kHz);
const char* const Bottom_Lock[NUM_LANGUAGES] = UI_TEXT(Bottom_Lock);
const char* const Zoom_2x[NUM_LANGUAGES] = UI_TEXT(Zoom_2x);
const char* const Zoom_4x[NUM_LANGUAGES] = UI_TEXT(Zoom_4x);
const char* const Zoom_6x[NUM_LANGUAGES] = UI_TEXT(Zoom_6x);
const char* const Zoom_8x[NUM_LANGUAGES] = UI_TEXT(Zoom_8x);
// T_N_HISTORY_pcZoomLevelText indexes this with u32ZoomLevelIndex, so the order and length must
// match the indexes that function returns.
const char* const* const ZoomLevelList[ZOOM_LEVELS] = {Zoom_2x, Zoom_4x, Zoom_6x, Zoom_8x};
const char* const View_Notice_Playback[NUM_LANGUAGES] = UI_TEXT(View_Notice_Playback);
const char* const View_Notice_Simulation[NUM_LANGUAGES] = UI_TEXT(View_Notice_Simulation);

constexpr U32 COLOR_INFO_BACKGROUND = 128;
constexpr U32 COLOR_INFO_LINE = 130;
constexpr U32 COLOR_INFO_TEXT = 131;
constexpr U32 READOUT_BAR_HIGH = 105;
constexpr U32 BAR_GRAPH_WIDTH = 100;
constexpr U32 STRIP_ROWS = 600;
constexpr U32 INFO_USER_SHADED = 0x8C8C56;
constexpr U32 BEAMS_SECOND_DOWN = 0xE;  // 83, 50 or 455 kHz down

// The strip values of each callback and the colours of the colour strip.
U8 s_au8RtsFull[STRIP_ROWS], s_au8RtsSplit[STRIP_ROWS], s_au8RtsMega[STRIP_ROWS];
// Filled and used within a single vDrawStrip call, but shared by the callbacks, unlike the value
// arrays above. Two strips must therefore not be drawn at the same time.
COLOR s_acolorStrip[STRIP_ROWS];

// The view whose layout the live windows hold. vVerifyAndUpdateWindowSettings compares against it
// on every frame.
LAYER_ID s_eLaidOutView = NO_VIEW_PRIORITY;

COLOR colorOf(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

// A text on a shaded box h high at (x, y), the text one pixel right and up.
void vShadedText(BITMAP* p, S32 x, S32 y, U32 h, const FONT_DEF* pFont, const char* pcString) {
  const U32 w = G_STRING_u32GetWidth(pFont, pcString);
  vDrawShadedBox(p, x, y, w + 2, h);
  POINT at = {x + 1, y + 1};
  G_STRING_vPut(p, colorOf(COLOR_INFO_TEXT), &at, pFont, pcString);
}

// What one frame of a view works on: copies of its windows and settings.
struct VIEW_FRAME {
  U32 h = 600;
  U32 nWindows = 0;
  // Room for two windows; vCommon cuts its count to match.
  SONAR_WINDOW W[2];
  BOOLEAN abRedraw[2] = {FALSE, FALSE};
  SONAR_VIEW_INFO info;
  BOOLEAN bExpedited = FALSE;
};

// The common sequence: the sonar height left by the readout bar of the
// side, the layout for the view, copies of its windows and settings (the
// redraw requests taken over unless the frame is expedited).
void vCommon(VIEW_FRAME* f, WINDOW_SPECIFICATION_POINTER spec, LAYER_ID view, SPLIT_WINDOW_TYPE side,
             U32 nWindows) {
  const U32 bar = T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(side);
  // A bar of 105 gives a height of 495. A bar of 600 or more counts as no bar, so h is never 0.
  f->h = bar < 600 ? 600 - bar : 600;
  f->bExpedited = spec ? spec->bExpedited : FALSE;
  f->nWindows = std::min<U32>(nWindows, 2);
  // Layout, copying and clearing of the requests share one hold. A request made after the copy
  // therefore stays set for the next frame instead of being lost.
  L_MUTEX_Hold hold(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(view);
  for (U32 i = 0; i < f->nWindows; i++) {
    SONAR_WINDOW& live = SonarViewInfo.Window[i];
    f->W[i] = live;
    f->abRedraw[i] = live.bTriggerTotalScreenUpdate;
    // An expedited frame skips the rebuild, so it leaves the request in place for the next
    // ordinary frame.
    if (!f->bExpedited) live.bTriggerTotalScreenUpdate = FALSE;
  }
  f->info = SonarViewInfo;
}

// Runs after vCommon has released RES_S_INFO, on the frame's copy of the window. It must come
// before the drawing of the same window, or the old columns would be shown.
void vRebuild(VIEW_FRAME* f, U32 i, U32 u32Width, BOOLEAN bBottomLock = FALSE) {
  if (f->bExpedited || !f->abRedraw[i] || u32Width == 0) return;
  vTotalScreenUpdate(&f->W[i], f->h, u32Width, f->info.BottomView, bBottomLock);
}

BOOLEAN bStripOn(const SONAR_VIEW_INFO& info) {
  return (info.RTSBeam <= 3 && info.u32RTSWidth != 0) ? TRUE : FALSE;
}

// The strip's values, one per frame row from the top, h of them.
void vStripValues(U8* v, const SONAR_WINDOW& W, const SONAR_VIEW_INFO& info, U32 h, BOOLEAN bPlayback) {
  // All 600 values are cleared first, so rows beyond h and the early return for an end fill come
  // out as zero.
  memset(v, 0, STRIP_ROWS);
  h = std::min(h, STRIP_ROWS);
  if (bPlayback && s_bEndFill) return;
  // L is never below U, which keeps the unsigned differences below from wrapping.
  const U32 U = W.u32UpperSample, L = W.u32LowerSample > U ? W.u32LowerSample : U;
  if (bPlayback && s_bReverseScroll && info.RTSBeam < TSU_BEAMS && s_sBeamInfo[info.RTSBeam].pTSUStore) {
    // Held until the resampling is done, because au8Data is read straight from the shared column
    // store.
    L_MUTEX_Hold hold(RES_TSU);
    const FULL_SCREEN_TSU* pStore = s_sBeamInfo[info.RTSBeam].pTSUStore;
    const TSU_STORE_COLUMN& t = pStore->aTsuStore[pStore->u32NextFreeColumn % TSU_COLUMNS];
    // A factor of 0 is taken as 1 to avoid dividing by zero.
    const U32 f = t.u8SampleFactor ? t.u8SampleFactor : 1;
    // The limits are in full samples, while the store keeps one value per f of them. With factor
    // 4, limits 400 and 2000 become 100 and 500; a column of 300 stored values then has an extent
    // of 200 of the 400 asked for.
    const U32 a = U / f, b = L / f;
    const U32 extent = a < t.u32SamplesInStore ? t.u32SamplesInStore - a : 0;
    if (t.au8Data) S_FRESAMPLE_vFastResample(extent ? t.au8Data + a : t.au8Data, b - a, extent, v, h);
    return;
  }
  // Forward playback and live pinging both take this path; only reverse playback reads the store.
  T_N_PROCESS_vGetRtsDataForDisplay(info.RTSBeam, v, U, L - U, h);
}

// The bar graph (width 100) or the colour strip over the columns X - width
// to X - 1.
void vDrawStrip(BITMAP* p, const U8* v, const SONAR_VIEW_INFO& info, S32 X) {
  const S32 w = (S32)info.u32RTSWidth;
  // A width of exactly 100 selects the bar graph; other widths give the colour strip.
  if (info.u32RTSWidth == BAR_GRAPH_WIDTH) {
    const S32 x0 = X - (S32)BAR_GRAPH_WIDTH;
    vSonarBox(p, colorOf(COLOR_INFO_BACKGROUND), x0, 0, (S32)BAR_GRAPH_WIDTH, 600);
    // Fixed-point scale with 16 fraction bits, taking 256, or 180 in the TVG view, as 100 pixels.
    // A value of 128 gives 50 pixels normally and 71 in the TVG view.
    const U32 k = g_sHistorySettings.bSelectTvgView ? 6553600u / 180u : 6553600u / 256u;
    // The first value belongs at the top of the screen, which is row 599, so the row falls as the
    // index rises.
    for (S32 y = 599, i = 0; y >= 0; y--, i++) {
      const S32 len = (S32)((v[i] * k) / 65536u);
      if (len > 0) vSonarLine(p, colorOf(COLOR_INFO_TEXT), x0, y, x0 + len, y);
    }
    return;
  }
  // The beam number is checked before it indexes the table; a beam outside it gets a gain of 0.
  S8 s8Gain = info.RTSBeam < DISPLAY_BEAMS ? s_sBeamInfo[info.RTSBeam].s8Gain : 0;
  S_GRAYSCALE_vCategorize(v, s_acolorStrip, STRIP_ROWS, &StandardBeamGrayScaleTable, 0, s8Gain);
  for (S32 y = 599, i = 0; y >= 0; y--, i++) vSonarLine(p, s_acolorStrip[i], X - w, y, X - 1, y);
}

BOOLEAN bPlayback(void) {
  U32 u32State = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  return u32State == STATE_PLAYBACK ? TRUE : FALSE;
}

// The colour bar (2D palette colours 31 down to 1 from the top) right of
// the picture; returns the new X.
S32 s32DrawColourBar(BITMAP* p, U32 h) {
  // At full height 600, each colour is 18 rows high and the bar 36 columns wide. The 42 rows left
  // after 31 colours go to colour 0 at the bottom, which also takes up the remainder of the
  // division. The returned X is then 760.
  const S32 ch = (S32)h / 32, w = 2 * ch;
  vSonarBox(p, colorOf(COLOR_INFO_BACKGROUND), 799 - w, 0, w, 600);
  for (S32 k = 0; k < 31; k++) vSonarBox(p, colorOf((U32)(31 - k)), 799 - w, 600 - ch * (k + 1), w, ch);
  vSonarBox(p, colorOf(0), 799 - w, 600 - (S32)h, w, (S32)h - 31 * ch);
  const S32 yBottom = 600 - (S32)h;
  vSonarLine(p, colorOf(COLOR_INFO_BACKGROUND), 799, yBottom, 799, 599);
  vSonarLine(p, colorOf(COLOR_INFO_BACKGROUND), 798 - w, yBottom, 798 - w, 599);
  vSonarLine(p, colorOf(COLOR_INFO_TEXT), 797 - w, yBottom, 797 - w, 599);
  vSonarLine(p, colorOf(COLOR_INFO_BACKGROUND), 796 - w, yBottom, 796 - w, 599);
  return 796 - w;
}

void vSetCursorWindow(WINDOW_SPECIFICATION_POINTER spec, S32 s32Right) {
  // Without a specification the other edges keep their last values and only the right edge moves.
  // That edge is the last picture column in views with a strip, so the cursor area ends before the
  // strip.
  if (spec) CursorWindow = spec->drawWindow;
  CursorWindow.s32ClipRight = s32Right;
}

void vRegisterView(BOOLEAN bEnable, DRAW_FUNCTION* pfnDraw, LAYER_ID view, FOURCHARID fcidControl,
                   BOOLEAN bDefault, LAYER_ID info, U32 u32InfoUser) {
  if (!bEnable) {
    // The information layer is registered with the view as its user, so it is removed first and,
    // below, added last.
    U_VIEW_bUnRegisterLayer(info);
    U_VIEW_bUnRegisterLayer(view);
    return;
  }
  U_VIEW_bRegisterLayer(pfnDraw, view, USED_BY_NONE, 0, fcidControl, bDefault, View_Notice_Playback,
                        View_Notice_Simulation, View_Notice_Simulation);
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, info, view, u32InfoUser, 0, TRUE, nullptr,
                        nullptr, nullptr);
}

BOOLEAN bDualBeamTransducer(U8 u8Transducer) {
  // The transducer and the model must both support the same second beam. Transducer beams 0x3 on a
  // model with 0x1 leave only bit 0, which is not enough.
  return (S_TRANSDUCER_u32GetBeamsForTransducerAndSource(u8Transducer, 0) & S_TRANSDUCER_u32GetBeamsSupportedByModel() &
          BEAMS_SECOND_DOWN) != 0
             ? TRUE
             : FALSE;
}

}  // namespace

// ---- Texts ------------------------------------------------------------------------------

const char* T_N_HISTORY_pcZoomLevelText(U32 u32ZoomLevel) {
  return pcSonarText(ZoomLevelList[u32ZoomLevelIndex(u32ZoomLevel)]);
}

const char* T_N_HISTORY_pcDualBeamLeftLabel(U32 u32TransducerBeams, U32 u32ModelBeams) {
  // The lowest matching bit wins, so 0x6 gives the 83 kHz label. 455 kHz is also the answer when
  // no bit matches.
  const U32 both = u32TransducerBeams & u32ModelBeams;
  if (both & 0x2) return pcSonarText(Frequency_83kHz);
  if (both & 0x4) return pcSonarText(Frequency_50kHz);
  return pcSonarText(Frequency_455kHz);
}

// ---- Window layout ------------------------------------------------------------------------

void vLayOutWindowRanges(LAYER_ID LayerId) {
  // Each step builds on the one before: the upper limit goes into window 0, the ranges are worked
  // out from it, and the zoom or side range follows. Window 1 is copied last, when window 0 has
  // its final range.
  SONAR_WINDOW* W = SonarViewInfo.Window;
  float fUpper = 0.0f;
  // The zoom view skips the stored upper limit and starts from 0.
  if (LayerId != SONAR_ZOOM_VIEW_PRIORITY) H_DATABASE_bFetchFloat(FCID("SSUD"), &fUpper, nullptr, nullptr);
  W[0].fUpperDisplayedMetres = fUpper;
  vCalculateDisplayedDepthRanges(TRUE);
  if (LayerId == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(TRUE);
  if (T_N_HISTORY_bIsSideBeamView(LayerId)) vSetSideBeamRange(TRUE);
  if (LayerId == PLUMBSCAN_PLUS_2D_VIEW_PRIORITY || LayerId == SONAR_DUAL_BEAM_VIEW_PRIORITY) {
    vCopyWindowRange(&W[1], &W[0]);
    // The request is copied as well, so that both halves are rebuilt in the same frame.
    W[1].bTriggerTotalScreenUpdate = W[0].bTriggerTotalScreenUpdate;
  }
}

// Called for every frame, and returns at once while the view stays the same. The caller must hold
// RES_S_INFO, since the live windows are rewritten here.
void vVerifyAndUpdateWindowSettings(LAYER_ID LayerId) {
  if (LayerId == s_eLaidOutView) return;
  s_eLaidOutView = LayerId;
  vSetupSonarWindows();
  vLayOutWindowRanges(LayerId);
  // Set before vCommon copies the windows in the same hold, so the first ordinary frame of a new
  // view rebuilds its images.
  vTriggerAllTotalScreenUpdate();
  // T_N_HISTORY_vViewLaidOut comes last because the choice of beams to ping reads the windows just
  // set up.
  bForceResample = TRUE;  T_N_HISTORY_vViewLaidOut(LayerId);
}

// Makes the next frame lay out its windows again even if the view is unchanged.
void vForgetWindowSettingsView(void) { s_eLaidOutView = NO_VIEW_PRIORITY; }

// ---- The views ----------------------------------------------------------------------------

void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  VIEW_FRAME f;
  vCommon(&f, psWindowSpec, SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 1);
  S32 X = 800;
  if (f.info.bColorIntensityBar) X = s32DrawColourBar(pBitmap, f.h);
  const BOOLEAN bStrip = bStripOn(f.info);
  // The last picture column. With X 800 and a strip of 20 it is 776; the strip takes columns 780
  // to 799 and three columns separate the two.
  const S32 R = bStrip ? X - (S32)f.info.u32RTSWidth - 4 : X - 1;
  if (R < 0) return;
  vSetCursorWindow(psWindowSpec, R);
  // Columns 0 to R are both included, hence the 1 added to the width.
  vRebuild(&f, 0, (U32)R + 1);
  vDrawSonarWindow(pBitmap, &f.W[0], 0, (U32)R, f.h, f.info.unitsDepth, f.info.u32DepthLines, f.info.bFishmark,
                   TRUE);
  if (g_sHistorySettings.bTemperatureOverlay) T_N_HISTORY_vDrawTemperatureChart(pBitmap, POINT{0, 500}, (U32)R + 1);
  if (bStrip) {
    vStripValues(s_au8RtsFull, f.W[0], f.info, f.h, bPlayback());
    vDrawStrip(pBitmap, s_au8RtsFull, f.info, X);
  }
}

void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap || !psWindowSpec) return;
  VIEW_FRAME f;
  // Several views share this callback, so the layer being drawn decides the layout instead of a
  // fixed view.
  vCommon(&f, psWindowSpec, psWindowSpec->currentLayer, SPLIT_LEFT_WINDOW, 1);
  const WINDOW_LOCATION& dw = psWindowSpec->drawWindow;
  const BOOLEAN bFull = psWindowSpec->drawWindowType == SPLIT_FULL_WINDOW;
  const BOOLEAN bLeft = dw.s32ClipLeft == 0;
  const BOOLEAN bStrip = bStripOn(f.info);
  // With a right edge of 399 and a strip of 20, the picture ends at 376 and the strip takes
  // columns 379 to 398.
  const S32 R = dw.s32ClipRight - (bStrip ? (S32)f.info.u32RTSWidth + 3 : 0);
  if (R < dw.s32ClipLeft) return;
  // In a split view only the active side sets the cursor area; otherwise whichever side was drawn
  // last would claim it.
  if (bFull || (bLeft && psWindowSpec->activeWindow == SPLIT_LEFT_WINDOW) ||
      (!bLeft && psWindowSpec->activeWindow == SPLIT_RIGHT_WINDOW))
    vSetCursorWindow(psWindowSpec, R);
  vRebuild(&f, 0, (U32)(R - dw.s32ClipLeft + 1));
  vDrawSonarWindow(pBitmap, &f.W[0], (U32)dw.s32ClipLeft, (U32)R, f.h, f.info.unitsDepth, f.info.u32DepthLines,
                   f.info.bFishmark, TRUE);
  vDrawDepthLines(pBitmap, f.info.u32DepthLines, (U32)dw.s32ClipLeft, (U32)dw.s32ClipRight, f.h, 0,
                  f.W[0].u32UpperDigits, f.W[0].u32LowerDigits);
  if (bStrip) {
    // FALSE keeps this strip on the current ping data, even in playback.
    vStripValues(s_au8RtsSplit, f.W[0], f.info, f.h, FALSE);
    vDrawStrip(pBitmap, s_au8RtsSplit, f.info, dw.s32ClipRight);
  }
}

void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  VIEW_FRAME f;
  vCommon(&f, psWindowSpec, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 2);
  // The unzoomed picture takes the W rightmost columns and the zoomed one columns 0 to N. With W
  // 200, N is 596: the zoomed picture ends there, 597 to 599 hold the divider, and the other
  // begins at 600.
  const S32 W = (S32)std::clamp<U32>(g_sHistorySettings.u32UnZoomedWidth, 1, 700);
  const S32 N = 796 - W;
  const S32 h = (S32)f.h;
  const SONAR_WINDOW& M = f.W[0];
  SONAR_WINDOW& Z = f.W[1];
  const BOOLEAN bLock = f.info.bBottomLockZoom;
  vSetCursorWindow(psWindowSpec, psWindowSpec ? psWindowSpec->drawWindow.s32ClipRight : 799);
  vSonarBox(pBitmap, colorOf(COLOR_INFO_BACKGROUND), 0, 0, 800, (S32)READOUT_BAR_HIGH);
  // An empty range would make the divisions by the sample range below fail, so the frame ends with
  // only the bar area cleared.
  if (M.u32UpperDigits == M.u32LowerDigits || M.u32UpperSample == M.u32LowerSample) return;
  if (bLock && Z.u32UpperSample == 0) return;
  vRebuild(&f, 0, (U32)W);
  // Bottom lock applies to the zoomed window alone; the unzoomed one keeps its ordinary depth
  // scale.
  vRebuild(&f, 1, (U32)N + 1, bLock);
  vDrawSonarWindow(pBitmap, &f.W[0], (U32)(800 - W), 799, f.h, f.info.unitsDepth, 0, f.info.bFishmark, FALSE);
  // The zoomed image is copied directly instead of going through vDrawSonarWindow, so its fish
  // marks have to be added separately below.
  vCopyHistoryToBitmap(pBitmap, &Z.ScreenHistory, (U32)N + 1, (U32)N);
  // The blended picture is not a beam with its own column store, so beam 1 supplies the depth for
  // bottom lock.
  const BEAM zb = Z.Beam == DISPLAY_BEAM_BLENDED_2D ? 1 : Z.Beam;
  if (f.info.bFishmark && Z.Beam < DISPLAY_BEAMS) {
    if (bLock && zb < TSU_BEAMS) {
      S_FISHMARK_vDrawBottomLockFishHistory(pBitmap, &s_sBeamInfo[zb].FishHistory, s_sBeamInfo[zb].pTSUStore, 0, N,
                                            f.h, Z.u32UpperSample, Z.u32LowerSample, f.info.unitsDepth,
                                            colorOf(COLOR_INFO_TEXT));
    } else if (!bLock) {
      const BEAM aBlend[2] = {0, 1};
      // A blended picture shows the marks of both beams 0 and 1, one history after the other.
      const BOOLEAN bBlend = Z.Beam == DISPLAY_BEAM_BLENDED_2D;
      for (U32 i = 0; i < (bBlend ? 2u : 1u); i++)
        S_FISHMARK_vDrawStandardFishHistory(pBitmap, &s_sBeamInfo[bBlend ? aBlend[i] : Z.Beam].FishHistory, 0, N,
                                            600 - h, 599, Z.u32UpperSample, Z.u32LowerSample, f.info.unitsDepth,
                                            colorOf(COLOR_INFO_TEXT), FALSE);
    }
  }
  const S32 mRange = (S32)M.u32LowerDigits - (S32)M.u32UpperDigits;
  if (!bLock) {
    // Frames the zoomed range on the unzoomed picture. With h 495, a main range of 0 to 100 and a
    // zoom of 40 to 60, the frame is 99 rows high and starts at row 105 + 198 = 303. The casts to
    // S32 let the differences go negative.
    const S32 zh = mRange ? h * ((S32)Z.u32LowerDigits - (S32)Z.u32UpperDigits) / mRange : h;
    const S32 base = (600 - h) + (mRange ? h * ((S32)M.u32LowerDigits - (S32)Z.u32LowerDigits) / mRange : 0);
    const struct {
      U32 entry, radius;
    } rings[4] = {{COLOR_INFO_BACKGROUND, 5}, {COLOR_INFO_LINE, 5}, {COLOR_INFO_LINE, 3}, {COLOR_INFO_BACKGROUND, 3}};
    for (S32 i = 0; i < 4; i++) {
      // Each ring lies one pixel inside the last. A zoomed range too thin for the next ring ends
      // the loop.
      const S32 w = W + 1 - 2 * i, hh = zh - 2 * i;
      if (w <= 0 || hh <= 0) break;
      const POINT at = {799 - W + i, base + i};
      G_BOX_vDrawRounded(pBitmap, colorOf(rings[i].entry), &at, (U32)w, (U32)hh, rings[i].radius);
    }
    vDrawDepthScale(pBitmap, (U32)N + 3, Z.u32UpperDigits, Z.u32LowerDigits, f.h, 0, FALSE, FALSE);
    vDrawDepthScale(pBitmap, 799, M.u32UpperDigits, M.u32LowerDigits, f.h, 0, M.bManualDepthRange, FALSE);
    vShadedText(pBitmap, T_INFO_nBoxWidth_SonarView(577, 599), 577, 23, f15x21_font_def_ptr,
                T_N_HISTORY_pcZoomLevelText(f.info.u32ZoomLevel));
    // Everything below belongs to bottom lock, where the zoomed limits are distances from the
    // bottom instead of depths.
    return;
  }

  // Bottom lock: the band on the unzoomed strip and the scale of the
  // distance above the bottom.
  U32 d = 0;
  // Without a store d stays 0. The depth is copied out so that RES_TSU is released before any
  // drawing.
  if (zb < TSU_BEAMS && s_sBeamInfo[zb].pTSUStore) {
    L_MUTEX_Hold hold(RES_TSU);
    const FULL_SCREEN_TSU* pStore = s_sBeamInfo[zb].pTSUStore;
    const U32 n = pStore->u32NextFreeColumn % TSU_COLUMNS;
    // The newest column lies after the free one in reverse scrolling and before it otherwise.
    // Adding TSU_COLUMNS first keeps the unsigned index from wrapping when n is 0.
    const U32 latest = s_bReverseScroll ? (n + 1) % TSU_COLUMNS : (n + TSU_COLUMNS - 1) % TSU_COLUMNS;
    d = pStore->aTsuStore[latest].u32SmoothedDepthInSamples;
  }
  const S32 range = (S32)M.u32LowerSample - (S32)M.u32UpperSample;
  const S32 S0 = 600 - h;
  // Rows of the band's lower edge, the bottom itself and the upper edge. With h 495, samples 0 to
  // 1000, a depth of 800, 50 samples below the bottom and 200 above it, Bottom is 179, Zero 204
  // and Top 303. The 64-bit arithmetic avoids overflow and allows a negative difference when the
  // band reaches below the picture.
  const S32 Bottom = S0 + (S32)((S64)h * ((S64)M.u32LowerSample - d - Z.u32LowerSample) / range);
  const S32 Zero = S0 + (S32)((S64)h * ((S64)M.u32LowerSample - d) / range);
  const S32 Top = Zero + (S32)((S64)h * Z.u32UpperSample / range);
  // The end marks are left out when their rows would fall off the screen; the vertical bar is cut
  // to rows 0 to 599 instead.
  if (Bottom > 2) {
    vSonarBox(pBitmap, colorOf(COLOR_INFO_BACKGROUND), 786, Bottom - 3, 14, 4);
    vSonarBox(pBitmap, colorOf(COLOR_INFO_TEXT), 787, Bottom - 2, 12, 2);
  }
  if (Top <= 598) {
    vSonarBox(pBitmap, colorOf(COLOR_INFO_BACKGROUND), 786, Top, 14, 4);
    vSonarBox(pBitmap, colorOf(COLOR_INFO_TEXT), 787, Top + 1, 12, 2);
  }
  const S32 y0 = std::max(Bottom, 0), y1 = Top > 598 ? 599 : Top;
  vSonarBox(pBitmap, colorOf(COLOR_INFO_BACKGROUND), 795, y0, 5, y1 - y0 + 1);
  vSonarBox(pBitmap, colorOf(COLOR_INFO_TEXT), 796, y0, 3, y1 - y0 + 1);
  if (Zero - 8 <= 590) {
    const S32 w = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, "0");
    vDrawShadedBox(pBitmap, 797 - w - 1, Zero - 8, (U32)w + 2, 16);
    POINT at = {797 - w, Zero - 7};
    G_STRING_vPut(pBitmap, colorOf(COLOR_INFO_TEXT), &at, std_11x14_font_def_ptr, "0");
  }
  vSonarLine(pBitmap, colorOf(COLOR_INFO_BACKGROUND), N + 3, (S32)READOUT_BAR_HIGH, N + 3, 599);
  vSonarLine(pBitmap, colorOf(COLOR_INFO_TEXT), N + 2, (S32)READOUT_BAR_HIGH, N + 2, 599);
  vSonarLine(pBitmap, colorOf(COLOR_INFO_BACKGROUND), N + 1, (S32)READOUT_BAR_HIGH, N + 1, 599);
  char acUpper[16];
  snprintf(acUpper, sizeof acUpper, "%d", (int)Z.u32UpperDigits);
  const FONT_DEF* pDigits = f15x21_font_def_ptr;
  const S32 wU = (S32)G_STRING_u32GetWidth(pDigits, acUpper), w0 = (S32)G_STRING_u32GetWidth(pDigits, "0");
  vShadedText(pBitmap, N - wU - 1, 577, 23, pDigits, acUpper);
  const U32 zSpan = Z.u32LowerSample + Z.u32UpperSample;
  // The bottom sits at the lower distance's share of the whole span. With 50 below and 200 above
  // in 495 rows that is 99 rows up, at row 204; the 11 subtracted centres the 23-row box on it.
  const S32 yZero = S0 + (zSpan ? (S32)((S64)h * Z.u32LowerSample / zSpan) : 0) - 11;
  vShadedText(pBitmap, N - w0 - 1, yZero, 23, pDigits, "0");
  vDrawDepthScale(pBitmap, 799, M.u32UpperDigits, M.u32LowerDigits, f.h, 0, M.bManualDepthRange, FALSE);
  vShadedText(pBitmap, T_INFO_nBoxWidth_SonarView(581, 599), 581, 19, std_16x17_font_def_ptr, pcSonarText(Bottom_Lock));
}

void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  const U32 u32ModelBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  VIEW_FRAME f;
  vCommon(&f, psWindowSpec, SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 2);
  vSetCursorWindow(psWindowSpec, 799);
  // Window 1 is the left half, columns 0 to 397, and window 0 the right half, columns 401 to 799,
  // which gives the widths 398 and 399.
  vRebuild(&f, 1, 398);
  vRebuild(&f, 0, 399);
  vDrawSonarWindow(pBitmap, &f.W[1], 0, 397, 600, f.info.unitsDepth, 0, f.info.bFishmark, TRUE);
  vDrawSonarWindow(pBitmap, &f.W[0], 401, 799, 600, f.info.unitsDepth, 0, f.info.bFishmark, TRUE);
  // Drawn once across both halves, which is why each picture above gets 0 for its own lines. The
  // limits of window 0 serve for both, because the layout copies its range to window 1.
  vDrawDepthLines(pBitmap, f.info.u32DepthLines, 0, 799, f.h, 0, f.W[0].u32UpperDigits, f.W[0].u32LowerDigits);
  U32 u32Transducer = 0;
  H_DATABASE_bFetchU32(FCID("YST1"), &u32Transducer, nullptr, nullptr);
  const U32 u32TransducerBeams =
      S_TRANSDUCER_u32GetBeamsForTransducerAndSource((U8)std::min<U32>(u32Transducer, 255), 0);
  const U32 bar = 600 - f.h;
  POINT at = {1, (S32)bar + 1};
  G_STRING_vPut(pBitmap, s_colorFrequencyIndicator, &at, std_11x14_font_def_ptr,
                T_N_HISTORY_pcDualBeamLeftLabel(u32TransducerBeams, u32ModelBeams));
  at = {402, (S32)bar + 1};
  G_STRING_vPut(pBitmap, s_colorFrequencyIndicator, &at, std_11x14_font_def_ptr, pcSonarText(Frequency_200kHz));
  // The pictures were drawn over all 600 rows, so the bar area is cleared after them.
  if (bar != 0) vSonarBox(pBitmap, BackGroundColor, 0, 0, 800, (S32)READOUT_BAR_HIGH);
}

void T_N_HISTORY_vDrawMegaDigitsScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  VIEW_FRAME f;
  vCommon(&f, psWindowSpec, MEGA_DIGIT_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 1);
  // The picture runs the full height here whatever the readout bar takes. This must come before
  // vRebuild, which uses the height of the frame.
  f.h = 600;
  const BOOLEAN bStrip = bStripOn(f.info);
  const S32 R = bStrip ? 796 - (S32)f.info.u32RTSWidth : 799;
  if (R < 0) return;
  vSetCursorWindow(psWindowSpec, R);
  vRebuild(&f, 0, (U32)R);
  vDrawSonarWindow(pBitmap, &f.W[0], 0, (U32)R, 600, f.info.unitsDepth, f.info.u32DepthLines, f.info.bFishmark,
                   TRUE);
  if (bStrip) {
    vStripValues(s_au8RtsMega, f.W[0], f.info, 600, FALSE);
    vDrawStrip(pBitmap, s_au8RtsMega, f.info, 800);
  }
}

// ---- Registration ---------------------------------------------------------------------------

void vView2D(BOOLEAN bEnable) {
  vRegisterView(bEnable, T_N_HISTORY_vDrawFullScreenSonar, SONAR_VIEW_PRIORITY, FCID("SVSO"), TRUE,
                INFO_SONAR_VIEW_LAYER, INFO_USER_SHADED);
}

void vView2DZoom(BOOLEAN bEnable) {
  vRegisterView(bEnable, T_N_HISTORY_vDrawZoomSonar, SONAR_ZOOM_VIEW_PRIORITY, FCID("SVSZ"), TRUE,
                INFO_SONAR_ZOOM_VIEW_LAYER, 0);
}

void vViewDualBeamScreen(BOOLEAN bEnable) {
  // The transducer is checked only when enabling, so the view can still be removed after a change
  // to one without a second beam.
  if (bEnable) {
    U32 u32Transducer = 0;
    H_DATABASE_bFetchU32(FCID("YST1"), &u32Transducer, nullptr, nullptr);
    if (!bDualBeamTransducer((U8)std::min<U32>(u32Transducer, 255))) return;
  }
  vRegisterView(bEnable, T_N_HISTORY_vDrawDualBeamView, SONAR_DUAL_BEAM_VIEW_PRIORITY, FCID("SVSS"), FALSE,
                INFO_DUAL_BEAM_VIEW_LAYER, 0);
}

void T_N_HISTORY_vEnable2DViews(U8 u8Transducer2D) {
  // Transducer 0 means there is no 2D transducer, and all three views are withdrawn.
  const BOOLEAN bAny = u8Transducer2D != 0;
  const BOOLEAN bDual = bAny && bDualBeamTransducer(u8Transducer2D);
  const struct {
    LAYER_ID view;
    BOOLEAN bWanted;
    void (*pfn)(BOOLEAN);
  } views[3] = {{SONAR_VIEW_PRIORITY, bAny, vView2D},
                {SONAR_ZOOM_VIEW_PRIORITY, bAny, vView2DZoom},
                {SONAR_DUAL_BEAM_VIEW_PRIORITY, bDual, vViewDualBeamScreen}};
  // Acts only where the wanted and actual states differ, so repeated calls don't register a view
  // twice. vViewDualBeamScreen checks "YST1" again for itself, so that value must already hold the
  // new transducer when this runs.
  for (const auto& v : views) {
    const BOOLEAN bActive = T_VIEW_bIsLayerActive(v.view);
    if (v.bWanted && !bActive) v.pfn(TRUE);
    if (!v.bWanted && bActive) v.pfn(FALSE);
  }
}
