// The imaging sonar views and the Plumbscan halves of the split views.
#include "sonarview/t_n_history_imaging.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/s_fishmark_history.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_draw.h"
#include "sonarview/t_n_history_ranges.h"
#include "sonarview/t_n_history_redraw.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_zoomwin.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/u_texts.h"

namespace {

// Draws the imaging sonar views, alone, in split halves or as chart overlays. A frame first copies
// the windows and view settings under RES_S_INFO and takes over pending redraw requests, then
// rebuilds the histories those requests name, and last paints pictures, fish, lines and digits
// from the copies. Expedited frames skip the rebuild and leave the requests standing for a later
// ordinary frame. The history pixels are not part of the copies, so reading them needs the
// history's own lock.
const char* const Side_L[NUM_LANGUAGES] = UI_TEXT(Side_L);
const char* const Side_R[NUM_LANGUAGES] = UI_TEXT(Side_R);

constexpr U32 COLOR_INFO_BACKGROUND = 128;
constexpr U32 COLOR_INFO_LINE = 130;
constexpr U32 COLOR_INFO_TEXT = 131;
constexpr U32 COLOR_BLACK = 32;
constexpr U32 COLOR_WHITE = 35;
constexpr S32 READOUT_BAR_HIGH = 105;

COLOR colorOf(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

void vText(BITMAP* p, U32 u32Entry, S32 x, S32 y, const FONT_DEF* pFont, const char* pc) {
  POINT at = {x, y};
  G_STRING_vPut(p, colorOf(u32Entry), &at, pFont, pc);
}

S32 s32Width(const FONT_DEF* pFont, const char* pc) { return (S32)G_STRING_u32GetWidth(pFont, pc); }

// The array reference accepts only four-character ids, checked when compiling. v starts as the
// default, so a fetch that stores nothing yields the default.
U32 u32Setting(const char (&id)[5], U32 u32Default) {
  U32 v = u32Default;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

BOOLEAN bSetting(const char (&id)[5], BOOLEAN bDefault) {
  BOOLEAN b = bDefault;
  H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr);
  return b;
}

BOOLEAN bPlumbscanOnly(U32 t) { return (t == 15 || t == 17 || t == 18) ? TRUE : FALSE; }

// What one frame works on: copies of the windows and the view settings.
struct IMAGING_FRAME {
  S32 bar = 0;  // rows of the readout bar under the picture
  S32 h = 600;  // the sonar height
  // Copies, so drawing can go on after RES_S_INFO is released. The bitmaps behind ScreenHistory
  // are still shared with the live windows and are guarded by ScreenHistory.Resource.
  SONAR_WINDOW W[SONAR_WINDOWS];
  // The requests this frame took over. Windows outside the frame's mask stay FALSE here, which
  // makes vRebuild pass over them.
  BOOLEAN abRedraw[SONAR_WINDOWS] = {};
  SONAR_VIEW_INFO info;
  BOOLEAN bExpedited = FALSE;
};

// The common sequence: the readout bar of the side, the layout for the
// view, copies of the windows of the mask (their redraw requests taken over
// unless the frame is expedited) and of the settings.
void vTake(IMAGING_FRAME* f, WINDOW_SPECIFICATION_POINTER spec, LAYER_ID view, SPLIT_WINDOW_TYPE side, U32 u32Mask) {
  const U32 bar = T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(side);
  // An origin of 600 or more counts as no bar, which keeps h between 1 and 600: origin 105 gives
  // bar 105 and h 495, origin 600 gives bar 0 and h 600.
  f->bar = bar < 600 ? (S32)bar : 0;
  f->h = 600 - f->bar;
  f->bExpedited = spec ? spec->bExpedited : FALSE;
  // Held to the end of the function, so the settings update, the copies and the clearing of the
  // requests form one step. The update has to come first, or the copies would carry the settings
  // from before it.
  L_MUTEX_Hold hold(RES_S_INFO);
  vVerifyAndUpdateWindowSettings(view);
  for (U32 w = 0; w < SONAR_WINDOWS; w++) {
    SONAR_WINDOW& live = SonarViewInfo.Window[w];
    f->W[w] = live;
    // All windows are copied, but only those in the mask have their request taken over. The
    // request of a window this frame does not draw must survive for the view that does.
    if (!(u32Mask & (1u << w))) continue;
    f->abRedraw[w] = live.bTriggerTotalScreenUpdate;
    // Cleared under the same lock that read it, so a request raised later is not lost. An
    // expedited frame does no rebuild and therefore must not clear it.
    if (!f->bExpedited) live.bTriggerTotalScreenUpdate = FALSE;
  }
  f->info = SonarViewInfo;
}

// Height comes before width, and both are S32, so swapped arguments would compile. Sizes of zero
// or less are rejected here because the casts below would turn a negative one into a huge unsigned
// number.
void vRebuild(IMAGING_FRAME* f, U32 w, S32 s32Height, S32 s32Width) {
  if (f->bExpedited || !f->abRedraw[w] || s32Width <= 0 || s32Height <= 0 || f->W[w].Beam == BEAM_NONE) return;
  vTotalScreenUpdate(&f->W[w], (U32)s32Height, (U32)s32Width, f->info.BottomView, FALSE);
}

WINDOW_LOCATION drawWindowOf(WINDOW_SPECIFICATION_POINTER spec) {
  return spec ? spec->drawWindow : WINDOW_LOCATION{0, 599, 799, 0};
}

// The cursor stands in this half: a full view, or the half with the focus.
void vClaimCursor(WINDOW_SPECIFICATION_POINTER spec, S32 s32Right) {
  // The half without the focus leaves CursorWindow alone; otherwise the half drawn last would take
  // the cursor from the active one. A null specification counts as a full view.
  if (spec && spec->drawWindowType != SPLIT_FULL_WINDOW && spec->drawWindowType != spec->activeWindow) return;
  CursorWindow = drawWindowOf(spec);
  CursorWindow.s32ClipRight = s32Right;
}

// The readout bar's room under the picture in the background colour.
void vClearReadoutBar(BITMAP* p, const IMAGING_FRAME& f) {
  if (f.bar != 0) vSonarBox(p, BackGroundColor, 0, 0, 800, READOUT_BAR_HIGH);
}

U32 u32LineEntry(void) { return u32Setting("SSSC", 0) == 2 ? COLOR_BLACK : COLOR_WHITE; }

// The side window of each side beam shown, and the beam's fish.
void vSideFish(BITMAP* p, const IMAGING_FRAME& f, BEAM b, const SONAR_WINDOW& W, POINT deep, POINT shallow,
               BOOLEAN bVertical) {
  if (!f.info.bFishmark) return;
  if (bVertical) {
    // The vertical form gets the two corner points and only the lower sample; the standard form
    // gets the edges one by one and both sample limits.
    S_FISHMARK_vDrawVerticalFishHistory(&s_sBeamInfo[b].FishHistory, p, &deep, &shallow, W.u32LowerSample,
                                        f.info.unitsDepth, FALSE);
  } else {
    S_FISHMARK_vDrawStandardFishHistory(p, &s_sBeamInfo[b].FishHistory, deep.x, shallow.x, deep.y, shallow.y,
                                        W.u32UpperSample, W.u32LowerSample, f.info.unitsDepth,
                                        colorOf(COLOR_INFO_TEXT), FALSE);
  }
}

// Takes the history's Resource because vCopyHistoryToBitmapGeneric does no locking itself. The
// lock covers the copy alone and is released before fish or lines are drawn. A window without a
// beam leaves the frame as it is.
void vCopyLocked(BITMAP* p, SONAR_WINDOW* pW, POINT deep, POINT shallow) {
  if (pW->Beam == BEAM_NONE) return;
  L_MUTEX_Hold hold(pW->ScreenHistory.Resource);
  vCopyHistoryToBitmapGeneric(p, pW, &deep, &shallow);
}

}  // namespace

// Gives the range at line k of 1 to 7, which cut the picture into eighths. One side alone counts
// over all eight parts: left range 80 gives 70 at k 1 and 10 at k 7. With both sides each range
// covers four parts, falling to the middle and rising again: 80 and 80 give 60, 40, 20, then 20,
// 40, 60. Division truncates, so 50 at k 1 gives 37. The middle line returns -1, meaning no line
// and no label.
S32 T_N_HISTORY_s32SideRangeLineLabel(U32 u32Sides, U32 k, S32 s32LeftRange, S32 s32RightRange) {
  const S32 K = (S32)k;
  switch (u32Sides) {
    case SIDE_BEAM_LEFT: return s32LeftRange * (8 - K) / 8;
    case SIDE_BEAM_RIGHT: return s32RightRange * K / 8;
    default:
      if (K < 4) return s32LeftRange * (4 - K) / 4;
      if (K > 4) return s32RightRange * (K - 4) / 4;
      return -1;
  }
}

const ICON* T_N_HISTORY_pSideBoatIcon(U32 t) {
  return (t == 5 || t == 9 || t == 10 || t == 16) ? &c2_FK_boat_icon : &Broadflank_Boat_icon;
}

// ---- Down-looking -------------------------------------------------------------------------

void T_N_HISTORY_vDrawPlumbscan(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  IMAGING_FRAME f;
  vTake(&f, psWindowSpec, PLUMBSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 1u);
  // The Plumbscan-only transducers show no fish.
  const BOOLEAN bFish = (f.info.bFishmark && !bPlumbscanOnly(u32Setting("YST3", 0))) ? TRUE : FALSE;
  vClaimCursor(psWindowSpec, 799);
  vRebuild(&f, 0, f.h, 800);
  vDrawSonarWindow(pBitmap, &f.W[0], 0, 799, (U32)f.h, f.info.unitsDepth, f.info.u32DepthLines, bFish, TRUE);
  if (g_sHistorySettings.bTemperatureOverlay) T_N_HISTORY_vDrawTemperatureChart(pBitmap, POINT{0, 500}, 800);
  T_N_HISTORY_bUpdatePbZoomWindow(psWindowSpec);
}

void T_N_HISTORY_vDrawPlumbscanSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  const LAYER_ID view = psWindowSpec ? psWindowSpec->currentLayer : PLUMBSCAN_PLUS_2D_VIEW_PRIORITY;
  // The Plumbscan pane is window 1 beside the 2D view and window 0 in the other splits. The mask
  // passed to vTake follows this choice, so the other pane's redraw request stays for that pane's
  // own drawing.
  const U32 w = view == PLUMBSCAN_PLUS_2D_VIEW_PRIORITY ? 1 : 0;
  IMAGING_FRAME f;
  vTake(&f, psWindowSpec, view, SPLIT_LEFT_WINDOW, 1u << w);
  const WINDOW_LOCATION dw = drawWindowOf(psWindowSpec);
  // The window edges are cut to the frame's columns, and both ends are inclusive, hence the width
  // R - L + 1 below. An empty result ends the drawing before any unsigned cast.
  const S32 L = std::max(dw.s32ClipLeft, 0), R = std::min(dw.s32ClipRight, 799);
  if (R < L) return;
  vClaimCursor(psWindowSpec, R);
  vRebuild(&f, w, f.h, R - L + 1);
  vDrawSonarWindow(pBitmap, &f.W[w], (U32)L, (U32)R, (U32)f.h, f.info.unitsDepth, f.info.u32DepthLines,
                   f.info.bFishmark, TRUE);
  // In this view the pane's range digits also appear at the frame's right edge, column 799.
  if (view == PLUMBSCAN_PLUS_2D_VIEW_PRIORITY)
    vDrawDepthScale(pBitmap, 799, f.W[w].u32UpperDigits, f.W[w].u32LowerDigits, (U32)f.h, 0,
                    f.W[w].bManualDepthRange, FALSE);
  vClearReadoutBar(pBitmap, f);
  T_N_HISTORY_bUpdatePbZoomWindow(psWindowSpec);
}

void T_N_HISTORY_vDrawPlumbscanSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  constexpr LAYER_ID view = PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY;
  IMAGING_FRAME f;
  // Repeats the steps of vTake by hand, because the range copy between the two windows has to
  // happen after the settings update and before the windows are copied, all under one hold of the
  // lock.
  const U32 bar = T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_LEFT_WINDOW);
  f.bar = bar < 600 ? (S32)bar : 0;
  f.h = 600 - f.bar;
  f.bExpedited = psWindowSpec ? psWindowSpec->bExpedited : FALSE;
  {
    // Both panes always show the 2D window's depth range.
    L_MUTEX_Hold hold(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(view);
    SONAR_WINDOW* W = SonarViewInfo.Window;
    SONAR_WINDOW& pb = W[U_VIEW_eCurrentView() == view ? 3 : 1];
    vCopyWindowRange(&pb, &W[0]);
    // A redraw of the 2D window forces one of the window that received its range. This must run
    // before the loop below, which clears the 2D window's request.
    pb.bTriggerTotalScreenUpdate = pb.bTriggerTotalScreenUpdate || W[0].bTriggerTotalScreenUpdate;
    for (U32 w : {0u, 3u}) {
      f.W[w] = W[w];
      f.abRedraw[w] = W[w].bTriggerTotalScreenUpdate;
      if (!f.bExpedited) W[w].bTriggerTotalScreenUpdate = FALSE;
    }
    f.info = SonarViewInfo;
  }
  const WINDOW_LOCATION dw = drawWindowOf(psWindowSpec);
  const S32 L = std::max(dw.s32ClipLeft, 0), R = std::min(dw.s32ClipRight, 799);
  if (R < L) return;
  const S32 width = R - L + 1;
  vRebuild(&f, 3, (S32)f.W[3].u32HistoryHeight, width);
  vRebuild(&f, 0, (S32)f.W[0].u32HistoryHeight, width);
  // P is the height of each pane and D the upper of the two middle divider rows. With bar 105, h
  // is 495, P 247 and D 352: the upper pane fills rows 353 to 599, the lower one rows 105 to 351.
  // The divider takes rows 350 to 353 and so lies over the panes' edges, which is why it is drawn
  // after the pictures.
  const S32 P = f.h / 2, D = (600 + f.bar) / 2;
  vClaimCursor(psWindowSpec, R);
  vCopyLocked(pBitmap, &f.W[3], POINT{L, 600 - P}, POINT{R, 599});
  vCopyLocked(pBitmap, &f.W[0], POINT{L, f.bar}, POINT{R, f.bar + P - 1});
  vSonarLine(pBitmap, BackGroundColor, L, D - 2, R, D - 2);
  vSonarLine(pBitmap, BackGroundColor, L, D + 1, R, D + 1);
  vSonarLine(pBitmap, colorOf(COLOR_INFO_TEXT), L, D - 1, R, D - 1);
  vSonarLine(pBitmap, colorOf(COLOR_INFO_TEXT), L, D, R, D);
  const SONAR_WINDOW& S = f.W[0];
  // The comparison keeps the beam a valid index into s_sBeamInfo. The blended 2D picture has its
  // fish taken from beam 1.
  if (f.info.bFishmark && S.Beam < DISPLAY_BEAMS) {
    const BEAM b = S.Beam == DISPLAY_BEAM_BLENDED_2D ? 1 : S.Beam;
    S_FISHMARK_vDrawStandardFishHistory(pBitmap, &s_sBeamInfo[b].FishHistory, L, R, f.bar, f.bar + P - 1,
                                        S.u32UpperSample, S.u32LowerSample, f.info.unitsDepth,
                                        colorOf(COLOR_INFO_TEXT), FALSE);
  }
  const SONAR_WINDOW& B = f.W[3];
  const U32 n = f.info.u32DepthLines;
  vDrawDepthLinesWhite(pBitmap, n, (U32)L, (U32)R, (U32)P, B.u32UpperDigits, B.u32LowerDigits);
  // The scale is two rows shorter than the pane to keep its digits off the divider. With bar 0 and
  // P 300 it spans rows 302 to 599, just above divider rows 298 to 301; the lower pane's scale,
  // with offset P + 2, spans rows 0 to 297.
  vDrawDepthScale(pBitmap, (U32)R, B.u32UpperDigits, B.u32LowerDigits, (U32)(P - 2), 0, B.bManualDepthRange, TRUE);
  vDrawDepthLines(pBitmap, n, (U32)L, (U32)R, (U32)P, (U32)P, S.u32UpperDigits, S.u32LowerDigits);
  vDrawDepthScale(pBitmap, (U32)R, S.u32UpperDigits, S.u32LowerDigits, (U32)(P - 2), (U32)(P + 2),
                  S.bManualDepthRange, TRUE);
  T_N_HISTORY_bUpdatePbZoomWindow(psWindowSpec);
}

// ---- Side-looking, scrolling from the top down ---------------------------------------------

void T_N_HISTORY_vDrawVerticalScrollView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  T_N_HISTORY_vClearFKBufferIfRequested();
  vSonarBox(pBitmap, colorOf(COLOR_INFO_BACKGROUND), 0, 0, 800, READOUT_BAR_HIGH);
  const LAYER_ID view = psWindowSpec ? psWindowSpec->currentLayer : SONAR_SIDEVIEW;
  const SPLIT_WINDOW_TYPE side = psWindowSpec ? psWindowSpec->drawWindowType : SPLIT_FULL_WINDOW;
  const ICON* pBoat = T_N_HISTORY_pSideBoatIcon(u32Setting("YST3", 0));
  // The icon's size drives the layout: its height sets how deep the boat strip is, and its width
  // how much room the side labels have.
  const S32 i = (S32)G_ICON_u32GetHeight(pBoat), iw = (S32)G_ICON_u32GetWidth(pBoat);

  IMAGING_FRAME f;
  // Mask 0 copies the windows without taking any redraw request, since the sides shown are only
  // worked out below.
  vTake(&f, psWindowSpec, view, side, 0);
  const U32 u32Sides = u32Setting("SSWV", SIDE_BEAM_BOTH);
  const BOOLEAN bL = (u32Sides == SIDE_BEAM_LEFT || u32Sides == SIDE_BEAM_BOTH) ? TRUE : FALSE;
  const BOOLEAN bR = (u32Sides == SIDE_BEAM_RIGHT || u32Sides == SIDE_BEAM_BOTH) ? TRUE : FALSE;
  {
    L_MUTEX_Hold hold(RES_S_INFO);
    for (U32 w : {1u, 2u}) {
      // Window 1 is the left side and window 2 the right. A hidden side is skipped, so its request
      // stays pending until the side is shown again, and its abRedraw stays FALSE, so no time goes
      // into rebuilding it.
      if (w == 1 ? !bL : !bR) continue;
      SONAR_WINDOW& live = SonarViewInfo.Window[w];
      f.abRedraw[w] = live.bTriggerTotalScreenUpdate;
      if (!f.bExpedited) live.bTriggerTotalScreenUpdate = FALSE;
    }
  }
  // Time runs down the frame here, so the history's columns become frame rows: 600 of them are
  // enough for any bar height.
  for (U32 w : {1u, 2u}) vRebuild(&f, w, (S32)f.W[w].u32HistoryHeight, 600);

  const WINDOW_LOCATION dw = drawWindowOf(psWindowSpec);
  const S32 L = dw.s32ClipLeft, R = dw.s32ClipRight, L0 = std::max(L, 0);
  const BOOLEAN bLines = bSetting("SSVL", FALSE);
  const BOOLEAN bTerrain = g_sHistorySettings.bTerrainMode;
  // The boat strip at the top, the pictures under it.
  const S32 T = bLines ? 580 - i : 597 - i;
  const S32 top = T - 1;
  vSonarBox(pBitmap, BackGroundColor, L0, T, R - L0 + 1, 600 - T);
  vSonarLine(pBitmap, colorOf(COLOR_INFO_TEXT), L0, T + 1, R, T + 1);
  vClaimCursor(psWindowSpec, R);
  const S32 yIcon = bLines ? 582 - i : 599 - i;
  const S32 c = (L0 + R) / 2;
  S32 xIcon = c - iw / 2;
  // With one side shown the boat moves to that side's near edge, the right edge for the left beam
  // and the left edge for the right beam, with about half of the icon past it: R 799 and width 40
  // give x 778.
  if (bL && !bR) xIcon = R - iw / 2 - 1;
  if (bR && !bL) xIcon = L0 + 2 - iw / 2;
  const POINT atIcon = {xIcon, yIcon};
  G_ICON_vPut(pBitmap, pBoat, &atIcon);
  if (bL != bR) {
    const S32 x = bL ? R : L0;
    vSonarLine(pBitmap, BackGroundColor, x, yIcon, x, 599);
  }

  // The pictures: the newest row at the top, the shallowest samples at the
  // near edges.
  const S32 bottom = f.bar;
  // In a full window c is 399, so the left picture ends at column 399 and the right one begins at
  // 401. Terrain mode moves these to 402 and 399: the pictures overlap, the right one is drawn
  // over the left, and the divider further down is left out.
  S32 nearL = bR ? c : R, nearR = bL ? c + 2 : L0;
  if (bTerrain) {
    nearL += 3;
    nearR -= 2;
  }
  if (bL) {
    const POINT deep = {L0, bottom}, shallow = {nearL, top};
    vCopyLocked(pBitmap, &f.W[1], deep, shallow);
    vSideFish(pBitmap, f, 2, f.W[1], deep, shallow, TRUE);
  }
  // The right side is the mirror image of the left: its deep corner has the larger x, so depth
  // grows to the right. Windows 1 and 2 take their fish from beams 2 and 3.
  if (bR) {
    const POINT deep = {R, bottom}, shallow = {nearR, top};
    vCopyLocked(pBitmap, &f.W[2], deep, shallow);
    vSideFish(pBitmap, f, 3, f.W[2], deep, shallow, TRUE);
  }
  // Covers columns c - 2 to c + 1, which includes the left picture's last columns and the gap
  // before the right one, so it has to follow both copies.
  if (bL && bR && !bTerrain) {
    vSonarLine(pBitmap, BackGroundColor, c - 2, bottom, c - 2, top);
    vSonarLine(pBitmap, BackGroundColor, c + 1, bottom, c + 1, top);
    vSonarLine(pBitmap, colorOf(COLOR_INFO_TEXT), c - 1, bottom, c - 1, top);
    vSonarLine(pBitmap, colorOf(COLOR_INFO_TEXT), c, bottom, c, top);
  }

  // The side labels at the top corners, with the ranges unless the range
  // lines carry them. Each stays clear of the boat, which lies between
  // them: where a window is too narrow for the words (a split moved far
  // over, a long language), only the ranges are shown, and where even they
  // do not fit, nothing.
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  const S32 yLabel = 602 - (S32)G_FONTS_u32GetHeight(pFont) + (S32)G_FONTS_u32GetAscenderHeight(pFont);
  const S32 rangeL = (S32)f.W[1].u32LowerDigits, rangeR = (S32)f.W[2].u32LowerDigits;
  // Form 0: the words (with the ranges); form 1: the ranges alone, unless
  // the range lines carry them.
  char acL[48] = "", acR[48] = "";
  const int nForms = bLines ? 1 : 2;
  bool bFits = false;
  for (int form = 0; form < nForms && !bFits; form++) {
    if (bL) {
      if (form == 1) snprintf(acL, sizeof acL, "%d", (int)rangeL);
      else if (bLines) snprintf(acL, sizeof acL, "%s", pcSonarText(Left));
      else snprintf(acL, sizeof acL, "%d %s", (int)rangeL, pcSonarText(Left));
    }
    if (bR) {
      if (form == 1) snprintf(acR, sizeof acR, "%d", (int)rangeR);
      else if (bLines) snprintf(acR, sizeof acR, "%s", pcSonarText(Right));
      else snprintf(acR, sizeof acR, "%s %d", pcSonarText(Right), (int)rangeR);
    }
    // Each label must end at least two pixels short of the icon. A hidden side passes
    // automatically. Both labels share one form: if either is too wide, both change to the shorter
    // one, or both are dropped.
    bFits = (!bL || L0 + 1 + s32Width(pFont, acL) + 2 <= xIcon) && (!bR || R + 1 - s32Width(pFont, acR) >= xIcon + iw + 2);
  }
  if (!bFits) acL[0] = acR[0] = 0;
  if (acL[0] != 0) vText(pBitmap, COLOR_INFO_TEXT, L0 + 1, yLabel, pFont, acL);
  if (acR[0] != 0) vText(pBitmap, COLOR_INFO_TEXT, R + 1 - s32Width(pFont, acR), yLabel, pFont, acR);
  char ac[48];
  if (bLines) {
    // e is an eighth of the window, rounded down. A full window gives x0 1 and e 99, so the lines
    // stand at 100, 199 and so on up to 694.
    const S32 x0 = L0 + 1, e = (R + 1 - x0) / 8, yLines = 583 - i;
    const COLOR line = colorOf(u32LineEntry());
    for (U32 k = 1; k <= 7; k++) {
      const S32 v = T_N_HISTORY_s32SideRangeLineLabel(u32Sides, k, rangeL, rangeR);
      // A negative value marks the middle line with both sides shown, where the range is zero and
      // the pictures meet.
      if (v < 0) continue;
      const S32 x = x0 + (S32)k * e;
      vSonarLine(pBitmap, line, x, 0, x, top);
      // Terrain mode keeps the lines but not their numbers; the full ranges at the outer corners
      // are still written after the loop.
      if (bTerrain) continue;
      snprintf(ac, sizeof ac, "%d", (int)v);
      vText(pBitmap, COLOR_INFO_TEXT, x - s32Width(pFont, ac) / 2, yLines, pFont, ac);
    }
    if (bL) {
      snprintf(ac, sizeof ac, "%d", (int)rangeL);
      vText(pBitmap, COLOR_INFO_TEXT, x0, yLines, pFont, ac);
    }
    if (bR) {
      snprintf(ac, sizeof ac, "%d", (int)rangeR);
      vText(pBitmap, COLOR_INFO_TEXT, R + 1 - s32Width(pFont, ac), yLines, pFont, ac);
    }
  }
  T_N_HISTORY_bUpdateFkZoomWindow(psWindowSpec, i);
}

// ---- The combined down-and-side view ------------------------------------------------------

namespace {

void vDividers(BITMAP* p, S32 x, S32 y0, S32 y1) {
  const U32 e[3] = {COLOR_INFO_BACKGROUND, COLOR_INFO_TEXT, COLOR_INFO_BACKGROUND};
  for (S32 k = 0; k < 3; k++) vSonarLine(p, colorOf(e[k]), x + k, y0, x + k, y1);
}

BOOLEAN bSameDigits(const SONAR_WINDOW& a, const SONAR_WINDOW& b) {
  return (a.u32UpperDigits == b.u32UpperDigits && a.u32LowerDigits == b.u32LowerDigits) ? TRUE : FALSE;
}

// Three panes side by side, 264, 266 and 264 columns wide, with three-column gaps. If windows 2
// and 0 show the same digits, the panes are drawn without depth lines and only the rightmost gets
// a scale; the gaps are then filled by hand and one set of depth lines runs across the whole
// frame. Otherwise each pane has its own lines and scale.
void vFlat(BITMAP* p, IMAGING_FRAME& f) {
  const struct {
    U32 w;
    S32 L, R;
  } panes[3] = {{1, 0, 263}, {0, 267, 532}, {2, 536, 799}};
  const BOOLEAN bSame = bSameDigits(f.W[2], f.W[0]);
  for (const auto& pane : panes) {
    const BOOLEAN bScale = (!bSame || pane.w == 2) ? TRUE : FALSE;
    vDrawSonarWindow(p, &f.W[pane.w], (U32)pane.L, (U32)pane.R, (U32)f.h, f.info.unitsDepth,
                     bSame ? 0 : f.info.u32DepthLines, f.info.bFishmark, bScale);
  }
  if (!bSame) return;
  vDividers(p, 264, f.bar, 599);
  vDividers(p, 533, f.bar, 599);
  vDrawDepthLines(p, f.info.u32DepthLines, 0, 799, (U32)f.h, 0, f.W[0].u32UpperDigits, f.W[0].u32LowerDigits);
}

// Draws each pane as a slanted strip: every older ping goes one column to the left and one row
// down. The panes' right edges are 266 columns apart. Pixels are written one at a time, since the
// shared copy routines fill only upright rectangles.
void vSlanted(BITMAP* p, IMAGING_FRAME& f) {
  vSonarBox(p, BackGroundColor, 0, 0, 800, 600);
  const S32 bar = f.bar, rows = 334 - bar;
  const struct {
    U32 w;
    S32 R;
  } panes[3] = {{2, 799}, {0, 533}, {1, 267}};
  for (const auto& pane : panes) {
    const S32 R = pane.R;
    // The outline has upright edges of 336 - bar rows and two diagonals, each falling 264 rows
    // over 264 columns. The picture stays one pixel inside it: with bar 105, the newest column
    // fills rows 369 to 597 at R - 1.
    vSonarLine(p, colorOf(COLOR_INFO_LINE), R, bar + 264, R, 599);
    vSonarLine(p, colorOf(COLOR_INFO_LINE), R - 264, 335, R, 599);
    vSonarLine(p, colorOf(COLOR_INFO_TEXT), R - 264, bar, R, bar + 264);
    vSonarLine(p, colorOf(COLOR_INFO_TEXT), R - 264, bar, R - 264, 335);
    SONAR_WINDOW& W = f.W[pane.w];
    const BITMAP* pSrc = W.ScreenHistory.pBmp;
    // A width of zero must be ruled out before the remainder taken below.
    if (W.Beam != BEAM_NONE && pSrc && pSrc->pixels_wide > 0) {
      L_MUTEX_Hold hold(W.ScreenHistory.Resource);
      const S32 width = pSrc->pixels_wide;
      // The smaller of the two heights bounds the row index. Row Hh - 1 of the history holds the
      // shallowest sample and is drawn at the top, so r counts down from it.
      const S32 Hh = std::min<S32>(pSrc->pixels_high_full_screen, (S32)pSrc->__u32PixelHeightOfBuffer);
      S32 col = (S32)W.ScreenHistory.u16NextFreeColumn % width;
      const HISTORY_STEPS st = stHistorySteps(&W.ScreenHistory);
      const COLOR* pPixels = reinterpret_cast<const COLOR*>(pSrc->pBuffer);
      for (S32 j = 0; j < 263; j++) {
        // u16NextFreeColumn is where the next ping will go, so stepping back before reading starts
        // at the newest one. At column 0 it wraps: width 800 and next free column 0 read column
        // 799 first.
        col = col == 0 ? width - 1 : col - 1;
        for (S32 r = 0; r < rows && r < Hh; r++)
          G_PIXEL_vPut(p, R - 1 - j, 597 - j - r, pPixels[(size_t)col * st.u32Column + (size_t)(Hh - 1 - r) * st.u32Row]);
      }
    }
    if (f.info.bFishmark && W.Beam < DISPLAY_BEAMS)
      S_FISHMARK_vDrawStandardFishHistory(p, &s_sBeamInfo[W.Beam].FishHistory, R - 263, R - 1, bar + 265, 598,
                                          W.u32UpperSample, W.u32LowerSample, f.info.unitsDepth,
                                          colorOf(COLOR_INFO_TEXT), FALSE);
  }
  // The number of rows along a pane's upright right edge: bar 105 gives 231, rows 369 to 599.
  const U32 hs = (U32)(336 - bar);
  const SONAR_WINDOW &D = f.W[0], &Lw = f.W[1], &Rw = f.W[2];
  vDrawDepthScale(p, 798, Rw.u32UpperDigits, Rw.u32LowerDigits, hs, 0, Rw.bManualDepthRange, TRUE);
  // Window 2's scale, already drawn, serves the whole frame when window 0 shows the same digits;
  // otherwise the other two panes get their own.
  if (!bSameDigits(D, Rw)) {
    vDrawDepthScale(p, 532, D.u32UpperDigits, D.u32LowerDigits, hs, 0, D.bManualDepthRange, TRUE);
    vDrawDepthScale(p, 266, Lw.u32UpperDigits, Lw.u32LowerDigits, hs, 0, Lw.bManualDepthRange, TRUE);
  }
}

// A text on an opaque box of the readout background, h high, at (x, y).
void vBoxedText(BITMAP* p, S32 x, S32 y, S32 h, const FONT_DEF* pFont, const char* pc) {
  // The two extra pixels leave a margin of one on each side of the text. Callers add the same 2
  // when they centre or right-align a box, so the two must change together.
  vSonarBox(p, colorOf(COLOR_INFO_BACKGROUND), x, y, s32Width(pFont, pc) + 2, h);
  vText(p, COLOR_INFO_TEXT, x + 1, y + 1 + (S32)G_FONTS_u32GetDescenderHeight(pFont), pFont, pc);
}

// Puts the down picture in the upper half and the two side pictures below, meeting at the middle.
// With bar 105, h2 is 247: the sides end at row 349, the divider takes 350 to 352 and the down
// picture starts at 353. bVertical selects the fish routine, the near edge and the labels; the
// copy itself takes its direction from each window's bVerticalScroll, so the two have to agree.
void vHalves(BITMAP* p, IMAGING_FRAME& f, BOOLEAN bVertical) {
  const S32 bar = f.bar, h2 = f.h / 2, sideTop = bar + h2 - 3;
  vDrawSonarWindow(p, &f.W[0], 0, 799, (U32)h2, f.info.unitsDepth, 0, f.info.bFishmark, TRUE);
  const S32 nearL = bVertical ? 397 : 399;
  const POINT deepL = {0, bar}, shallowL = {nearL, sideTop};
  const POINT deepR = {799, bar}, shallowR = {402, sideTop};
  vCopyLocked(p, &f.W[1], deepL, shallowL);
  vCopyLocked(p, &f.W[2], deepR, shallowR);
  vSideFish(p, f, 2, f.W[1], deepL, shallowL, bVertical);
  vSideFish(p, f, 3, f.W[2], deepR, shallowR, bVertical);
  vSonarLine(p, colorOf(COLOR_INFO_BACKGROUND), 398, bar, 398, sideTop);
  vSonarLine(p, colorOf(COLOR_INFO_TEXT), 399, bar, 399, sideTop);
  vSonarLine(p, colorOf(COLOR_INFO_TEXT), 400, bar, 400, sideTop);
  vSonarLine(p, colorOf(COLOR_INFO_BACKGROUND), 401, bar, 401, sideTop);
  vSonarLine(p, colorOf(COLOR_INFO_BACKGROUND), 0, bar + h2, 799, bar + h2);
  vSonarLine(p, colorOf(COLOR_INFO_TEXT), 0, bar + h2 - 1, 799, bar + h2 - 1);
  vSonarLine(p, colorOf(COLOR_INFO_BACKGROUND), 0, bar + h2 - 2, 799, bar + h2 - 2);
  const FONT_DEF* pDigits = f15x21_font_def_ptr;
  char ac[16];
  snprintf(ac, sizeof ac, "%d", (int)f.W[2].u32LowerDigits);
  const S32 wl = s32Width(pDigits, ac) + 2;
  // The lower digits stand where the deepest sample is. With vertical scrolling that is the outer
  // right corner; otherwise depth runs downwards, so they are centred at the bottom of the middle
  // divider and the upper digits go to its top.
  vBoxedText(p, bVertical ? 799 - wl + 1 : 400 - wl / 2, bar, 23, pDigits, ac);
  if (!bVertical) {
    snprintf(ac, sizeof ac, "%d", (int)f.W[2].u32UpperDigits);
    vBoxedText(p, 400 - (s32Width(pDigits, ac) + 2) / 2, bar + h2 - 24, 23, pDigits, ac);
  }
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  const char* pcL = pcSonarText(bVertical ? Side_L : Left);
  const char* pcR = pcSonarText(bVertical ? Side_R : Right);
  const S32 y = bar + h2 - 17;
  vBoxedText(p, 0, y, 16, pFont, pcL);
  vBoxedText(p, 799 - (s32Width(pFont, pcR) + 2) + 1, y, 16, pFont, pcR);
  if (bVertical) {
    const POINT at = {400 - (S32)G_ICON_u32GetWidth(&M35_Sideview_icon) / 2,
                      bar + h2 + 8 - (S32)G_ICON_u32GetHeight(&M35_Sideview_icon)};
    G_ICON_vPut(p, &M35_Sideview_icon, &at);
  }
}

}  // namespace

void T_N_HISTORY_vDrawDownAndSidebeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  IMAGING_FRAME f;
  vTake(&f, psWindowSpec, SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, 0x7u);
  vClaimCursor(psWindowSpec, 799);
  const QUAD_LAYOUT layout = f.info.eQuadLayout;
  // How many pings each picture shows, and so how many history columns a rebuild must fill. These
  // follow the pane sizes in the drawing functions. In the vertical layout pings run along y, so
  // the count is the side pictures' row count: h 495 gives 245, rows 105 to 349.
  S32 main = 800, sideWidth = 400;
  switch (layout) {
    case QUAD_LAYOUT_3_PANE_FLAT: main = 266, sideWidth = 264; break;
    case QUAD_LAYOUT_3_PANE_SLANTED: main = sideWidth = 263; break;
    case QUAD_LAYOUT_VERTICAL: sideWidth = f.h / 2 - 2; break;
    default: break;
  }
  vRebuild(&f, 0, (S32)f.W[0].u32HistoryHeight, main);
  vRebuild(&f, 1, (S32)f.W[1].u32HistoryHeight, sideWidth);
  vRebuild(&f, 2, (S32)f.W[2].u32HistoryHeight, sideWidth);
  switch (layout) {
    case QUAD_LAYOUT_3_PANE_FLAT: vFlat(pBitmap, f); break;
    case QUAD_LAYOUT_3_PANE_SLANTED: vSlanted(pBitmap, f); break;
    case QUAD_LAYOUT_VERTICAL: vHalves(pBitmap, f, TRUE); break;
    default: vHalves(pBitmap, f, FALSE); break;
  }
  vClearReadoutBar(pBitmap, f);
}

// ---- Overlays on the chart ------------------------------------------------------------------

namespace {

constexpr U32 COMBO_OVERLAY_WIDTH = 266;

S32 s32OverlayHeight(void) {
  // At least one row, so the rebuild is not refused for its height, and at most the frame's 600.
  return (S32)std::clamp<U32>(g_sHistorySettings.u32ComboViewSonarWindowHeight, 1, 600);
}

}  // namespace

// Draws the 2D window over the chart in the rightmost 266 columns, 534 to 799, from the top down.
// Its height comes from the overlay setting rather than from the room above the readout bar that
// vTake works out.
void T_N_HISTORY_vDrawComboViewSonarOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  IMAGING_FRAME f;
  vTake(&f, psWindowSpec, CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 1u);
  const S32 W = (S32)COMBO_OVERLAY_WIDTH, H = s32OverlayHeight();
  vRebuild(&f, 0, H, W);
  // Left TRUE, this flag would suppress the depth lines and scale asked for in the next call.
  s_bSonarDoNotDisplayScale = FALSE;
  vDrawSonarWindow(pBitmap, &f.W[0], (U32)(800 - W), 799, (U32)H, f.info.unitsDepth, f.info.u32DepthLines,
                   f.info.bFishmark, TRUE);
}

void T_N_HISTORY_vDrawComboViewPBOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (!pBitmap) return;
  IMAGING_FRAME f;
  vTake(&f, psWindowSpec, CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 1u);
  const S32 W = (S32)COMBO_OVERLAY_WIDTH, H = s32OverlayHeight();
  // The same fish rule as in the full Plumbscan view: the transducer type can switch the symbols
  // off even when they are enabled.
  const BOOLEAN bFish = (f.info.bFishmark && !bPlumbscanOnly(u32Setting("YST3", 0))) ? TRUE : FALSE;
  vRebuild(&f, 0, H, W);
  vDrawSonarWindow(pBitmap, &f.W[0], (U32)(800 - W), 799, (U32)H, f.info.unitsDepth, f.info.u32DepthLines, bFish,
                   TRUE);
}
