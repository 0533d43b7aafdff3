// The imaging zoom windows: building the magnified pictures from the column
// stores and drawing the boxes over the views.
#include "sonarview/t_n_history_zoomwin.h"

#include <string.h>

#include <algorithm>
#include <cmath>

#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_icons.h"
#include "graphics/g_icon.h"
#include "graphics/g_pixel.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "sonar/s_filter.h"
#include "sonar/s_tsu.h"
#include "sonar/t_n_process.h"
#include "sonarview/s_fresamp.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "ui/t_info.h"

// Each record holds one box's geometry, cursor, factor and bitmap. The update functions fill it
// and the draw functions read it later, so a draw shows the state of the last update.
FK_ZOOM_WINDOW_TYPE PbZoomWin;
FK_ZOOM_WINDOW_TYPE FkZoomWin;
// Maps zoom level 1 to 3 to a magnification, so level 2 magnifies 4 times. Level 0 means off and
// is turned away in bCursorAndZoom before the table is indexed. The smallest factor in use is 2,
// and the column reuse in both builders relies on it being at least 1.
const U8 s_u8PbZoomTable[4] = {0, 2, 4, 6};
const U8 s_u8FkZoomTable[4] = {0, 2, 4, 6};

namespace {

constexpr U32 ZOOM_PIXELS = (U32)(ZOOM_WINDOW_MAX_WIDTH * ZOOM_WINDOW_MAX_HEIGHT);
// Must hold the longer of a Plumbscan zoom column (box height) and a Flankscan zoom row (box
// width), because both kinds of working buffer use it.
constexpr U32 ZOOM_COLUMN = 400;
constexpr U32 PB_FILTER_ROW = 600;
constexpr U32 FK_FILTER_ROW = 400;
constexpr U32 COLOR_INFO_BACKGROUND = 128;
constexpr U32 COLOR_INFO_TEXT = 131;
constexpr U32 COLOR_BLACK = 32;
constexpr U32 COLOR_WHITE = 35;
constexpr U32 COLOR_RED = 36;

COLOR s_u32PbZoomBuffer[ZOOM_PIXELS];
COLOR s_u32FkZoomBuffer[ZOOM_PIXELS];
BITMAP s_PbZoomHeader, s_FkZoomHeader;

// The Plumbscan zoom's working columns.
U8 u8PbZoomBufferPrevL[ZOOM_COLUMN], u8PbZoomBufferPrevR[ZOOM_COLUMN];
// Prev holds the older of two neighbouring stored columns and Next the newer one. The picture
// column is blended between them, with L and R for the two imaging beams.
U8 u8PbZoomBufferNextL[ZOOM_COLUMN], u8PbZoomBufferNextR[ZOOM_COLUMN];
U8 u8PbZoomBufferL[ZOOM_COLUMN], u8PbZoomBufferR[ZOOM_COLUMN], u8PbZoomBuffer[ZOOM_COLUMN];
COLOR PbColorZoomColumn[ZOOM_COLUMN];
U8 su8Filter[3 * PB_FILTER_ROW];
S32 s32Line = 0;
BOOLEAN sbPbFilterNeedsInit = TRUE;

// The Flankscan rows and their filter state.
U8 su8FilterLeft[3 * FK_FILTER_ROW], su8FilterRight[3 * FK_FILTER_ROW];
S32 s32LineLeft = 0, s32LineRight = 0;
BOOLEAN sbFilterNeedsInit = TRUE;
U8 s_au8FkOlder[ZOOM_COLUMN], s_au8FkNewer[ZOOM_COLUMN], s_au8FkRow[ZOOM_COLUMN];
COLOR s_acolorFkRow[ZOOM_COLUMN];

// Request flag: T_N_HISTORY_vClearFKBuffer sets it and T_N_HISTORY_vClearFKBufferIfRequested does
// the emptying, so the caller that asks does not touch the stores itself.
BOOLEAN s_bClearFKBuffer = FALSE;
BOOLEAN s_bInitialised = FALSE;

COLOR colorOf(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

void vBox(BITMAP* p, U32 u32Entry, S32 x, S32 y, S32 w, S32 h) {
  // The sizes are signed here but go to the box routine as U32, where -1 would turn into
  // 4294967295. Empty and negative boxes are therefore dropped first.
  if (w <= 0 || h <= 0) return;
  const POINT at = {x, y};
  G_BOX_vDrawFilled(p, colorOf(u32Entry), &at, (U32)w, (U32)h);
}

BOOLEAN bFetchU32(const char (&id)[5], U32* p) {
  BOOLEAN bValid = FALSE;
  return (H_DATABASE_bFetchU32(FCID(id), p, &bValid, nullptr) && bValid) ? TRUE : FALSE;
}

// The cursor when it is on and the zoom level at item id is not 0.
BOOLEAN bCursorAndZoom(const char (&id)[5], U32* pu32Zoom, POINT* pCursor) {
  if (!T_INFO_bFCIDNonZero(FCID("ICAC"))) return FALSE;
  if (!bFetchU32(id, pu32Zoom) || *pu32Zoom == 0) return FALSE;
  // Higher levels are cut to 3 because the result indexes the four-entry zoom tables.
  if (*pu32Zoom > 3) *pu32Zoom = 3;
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
    return FALSE;
  *pCursor = {x, y};
  return TRUE;
}

void vResolve(WINDOW_SPECIFICATION_POINTER spec, LAYER_ID* pView, SPLIT_WINDOW_TYPE* pSplit) {
  *pView = spec ? spec->currentLayer : UNKNOWN_VIEW;
  *pSplit = spec ? spec->activeWindow : UNKNOWN_SPLIT;
  // The two fields fall back separately: a specification that names its layer but not its split
  // keeps the layer and takes the current split. With no specification both come from the current
  // view.
  if (*pView == UNKNOWN_VIEW) *pView = U_VIEW_eCurrentView();
  if (*pSplit == UNKNOWN_SPLIT) *pSplit = U_VIEW_eCurrentSplit();
}

// The zoom bitmap over its buffer at the size asked (cut to 400 x 300),
// cleared to colour-table entry 0.
void vPrepareBitmap(FK_ZOOM_WINDOW_TYPE* Z, BITMAP* pHeader, COLOR* pBuffer) {
  Z->s32ZoomWidth = std::clamp<S32>(Z->s32ZoomWidth, 0, ZOOM_WINDOW_MAX_WIDTH);
  Z->s32ZoomHeight = std::clamp<S32>(Z->s32ZoomHeight, 0, ZOOM_WINDOW_MAX_HEIGHT);
  // The bitmap is at least 1 x 1, while s32ZoomWidth and s32ZoomHeight may stay 0. The fill and
  // draw loops run on those two fields, so an empty box draws no picture pixels.
  const S32 w = std::max<S32>(Z->s32ZoomWidth, 1), h = std::max<S32>(Z->s32ZoomHeight, 1);
  if (!Z->pBitmap || Z->pBitmap->pixels_wide != w || Z->pBitmap->pixels_high != h)
    Z->pBitmap = G_BUFFERS_pCreateBitmap((U32)w, (U32)h, pHeader, pBuffer);
  // The whole buffer is cleared, not just w x h pixels, so nothing of an earlier and larger box is
  // left behind for a later size to show.
  std::fill_n(pBuffer, ZOOM_PIXELS, colorOf(0));
}

const FULL_SCREEN_TSU* pStore(BEAM b) { return s_sBeamInfo[b].pTSUStore; }

U32 u32NewestSlotIndex(const FULL_SCREEN_TSU* p) {
  L_MUTEX_Hold hold(RES_TSU);
  // This is the next free slot, not the newest filled one. Both callers subtract 1 to reach the
  // newest, which can give -1 and has to go through u32Slot.
  return p->u32NextFreeColumn % TSU_COLUMNS;
}

U32 u32Slot(S32 k) {
  // The remainder of a negative number is negative in C++, so -3 stays -3 here and the next line
  // turns it into TSU_COLUMNS - 3. That lets callers count back past slot 0.
  k %= (S32)TSU_COLUMNS;
  return (U32)(k < 0 ? k + (S32)TSU_COLUMNS : k);
}

// One Plumbscan element column of slot K over the sample band m0 to m1.
void vBuildPbZoomColumn(U32 K, S32 m0, S32 m1, S32 n, U8* pLeft, U8* pRight) {
  // Zeros come first because a side without a store or data is skipped below, and its column must
  // then read as no echo instead of the previous contents.
  memset(pLeft, 0, (size_t)n);
  memset(pRight, 0, (size_t)n);
  const struct {
    BEAM b;
    U8* p;
    // The right side is resampled to one row less than the left, so its last row keeps the 0 set
    // above.
    S32 rows;
  } sides[2] = {{2, pLeft, n}, {3, pRight, n - 1}};
  for (const auto& s : sides) {
    const FULL_SCREEN_TSU* pS = pStore(s.b);
    if (!pS || s.rows <= 0) continue;
    const TSU_STORE_COLUMN& t = pS->aTsuStore[K % TSU_COLUMNS];
    // m0 and m1 count ping samples while the store holds one value for f of them: with f = 2, ping
    // sample 600 is stored at index 300. A factor of 0 is taken as 1 to keep the divisions valid.
    const S32 f = t.u8SampleFactor ? t.u8SampleFactor : 1;
    if (!t.au8Data) continue;
    const S32 o = std::min<S32>(m0 / f, (S32)t.u32TSUDataLength);
    // What is left after offset o can be negative when the band starts beyond the stored samples,
    // so it is raised to 0 in the call before it becomes unsigned. The band length is passed
    // separately, so a short ping is not stretched over the whole band by this code.
    const S32 avail = std::min<S32>((S32)t.u32SamplesInStore, (S32)t.u32TSUDataLength) - o;
    S_FRESAMPLE_vFastResample(t.au8Data + o, (U32)std::max<S32>((m1 - m0) / f, 0), (U32)std::max<S32>(avail, 0), s.p,
                              (U32)s.rows);
  }
}

BOOLEAN bPlumbscanOnly(U32 t) { return (t == 15 || t == 17 || t == 18) ? TRUE : FALSE; }

enum class ZOOM_STEP { OFF, KEEP, BUILD };

// What an update does: the box is off outside its views, without the
// cursor or at zoom level 0 (item id); it is kept while nothing moved;
// otherwise it takes the cursor, factor and view and is built again.
ZOOM_STEP eZoomStep(FK_ZOOM_WINDOW_TYPE& Z, WINDOW_SPECIFICATION_POINTER spec,
                    BOOLEAN (*pfBelongs)(LAYER_ID, SPLIT_WINDOW_TYPE), const char (&id)[5], const U8* pu8Table,
                    LAYER_ID* pView) {
  if (!s_bInitialised) T_N_HISTORY_vInitialiseZoomWindows();
  SPLIT_WINDOW_TYPE split;
  vResolve(spec, pView, &split);
  U32 u32Zoom = 0;
  POINT c = {0, 0};
  if (!pfBelongs(*pView, split) || !bCursorAndZoom(id, &u32Zoom, &c)) {
    // Switching the box off also makes the next valid update build it, since KEEP needs bActive. A
    // pending bForceUpdate is left set on this path.
    Z.bActive = FALSE;
    return ZOOM_STEP::OFF;
  }
  const S32 z = pu8Table[u32Zoom];
  // Only the cursor and the factor are compared. New pings do not rebuild the box, so the
  // magnified picture stands still under a resting cursor; a change of layout or settings needs
  // T_N_HISTORY_vForceZoomWindowUpdate to become visible.
  if (Z.bActive && !Z.bForceUpdate && c.x == Z.ptCursor.x && c.y == Z.ptCursor.y && Z.s32ZoomFactor == z)
    return ZOOM_STEP::KEEP;
  Z.s32ZoomFactor = z;
  Z.ptCursor = c;
  Z.eView = spec ? spec->currentLayer : *pView;
  Z.bForceUpdate = FALSE;
  return ZOOM_STEP::BUILD;
}

}  // namespace

void T_N_HISTORY_vInitialiseZoomWindows(void) {
  for (FK_ZOOM_WINDOW_TYPE* Z : {&PbZoomWin, &FkZoomWin}) {
    *Z = FK_ZOOM_WINDOW_TYPE{};
    Z->bForceUpdate = TRUE;
    Z->eView = NO_VIEW_PRIORITY;
  }
  // A 1 x 1 bitmap ties the header to its buffer until the first build; vPrepareBitmap then
  // replaces it once the size differs.
  PbZoomWin.pBitmap = G_BUFFERS_pCreateBitmap(1, 1, &s_PbZoomHeader, s_u32PbZoomBuffer);
  FkZoomWin.pBitmap = G_BUFFERS_pCreateBitmap(1, 1, &s_FkZoomHeader, s_u32FkZoomBuffer);
  std::fill_n(s_u32PbZoomBuffer, ZOOM_PIXELS, colorOf(0));
  std::fill_n(s_u32FkZoomBuffer, ZOOM_PIXELS, colorOf(0));
  sbPbFilterNeedsInit = sbFilterNeedsInit = TRUE;
  s_bInitialised = TRUE;
}

void T_N_HISTORY_vForceZoomWindowUpdate(void) { PbZoomWin.bForceUpdate = FkZoomWin.bForceUpdate = TRUE; }

BOOLEAN T_N_HISTORY_bIsPlumbscanZoomView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  if (v == UNKNOWN_VIEW) v = U_VIEW_eCurrentView();
  if (s == UNKNOWN_SPLIT) s = U_VIEW_eCurrentSplit();
  // In a split view the answer depends on the pane that holds the Plumbscan picture. Where the
  // Flankscan shares the view, T_N_HISTORY_bIsFlankscanZoomView must name the other pane, or both
  // boxes would claim the same one.
  switch (v) {
    case PLUMBSCAN_VIEW_PRIORITY: return TRUE;
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: return s == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY: return s == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOLEAN T_N_HISTORY_bIsFlankscanZoomView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  if (v == UNKNOWN_VIEW) v = U_VIEW_eCurrentView();
  if (s == UNKNOWN_SPLIT) s = U_VIEW_eCurrentSplit();
  switch (v) {
    case SONAR_SIDEVIEW: return TRUE;
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY: return s == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY: return s == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

void T_N_HISTORY_vClearFKBuffer(void) { s_bClearFKBuffer = TRUE; }

void T_N_HISTORY_vClearFKBufferIfRequested(void) {
  if (!s_bClearFKBuffer) return;
  // Beams 2 and 3 also feed the Plumbscan zoom, so emptying their stores takes the history away
  // from that box as well.
  for (BEAM b : {(BEAM)2, (BEAM)3})
    if (s_sBeamInfo[b].pTSUStore) vResetTsuStore(s_sBeamInfo[b].pTSUStore);
  s_bClearFKBuffer = FALSE;
}

// ---- Plumbscan ----------------------------------------------------------------------------

BOOLEAN T_N_HISTORY_bUpdatePbZoomWindow(WINDOW_SPECIFICATION_POINTER spec) {
  // Places the box, works out which samples and stored columns lie under it, then builds the
  // picture column by column from the stores of beams 2 and 3. The return value says whether the
  // box is to be shown, not whether it was rebuilt.
  FK_ZOOM_WINDOW_TYPE& Z = PbZoomWin;
  LAYER_ID view;
  const ZOOM_STEP step = eZoomStep(Z, spec, T_N_HISTORY_bIsPlumbscanZoomView, "IPBZ", s_u8PbZoomTable, &view);
  if (step != ZOOM_STEP::BUILD) return step == ZOOM_STEP::KEEP ? TRUE : FALSE;
  const POINT c = Z.ptCursor;
  const S32 z = Z.s32ZoomFactor;
  Z.pGrayScaleTable = &PlumbscanGrayScaleTable;

  const WINDOW_LOCATION dw = spec ? spec->drawWindow : WINDOW_LOCATION{0, 599, 799, 0};
  const S32 L = dw.s32ClipLeft, T = dw.s32ClipTop, R = dw.s32ClipRight, B = dw.s32ClipBottom;
  Z.s32RightEdge = view == PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY ? R + 1 : R;
  Z.s32LeftEdge = std::max(L, 0);
  Z.s32TopEdge = T;
  // Screen y grows upwards, so the bottom edge is raised to leave rows free beneath the picture.
  // In the three-pane view the picture has the upper half: T = 599 and B = 0 give 55 + 299 = 354.
  Z.s32BottomEdge = view == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY ? B + 55 + (T - B) / 2 : B + 105;
  Z.s32Width = Z.s32RightEdge - Z.s32LeftEdge;
  // The box takes half the pane each way, and 5 pixels of frame on each side come off the picture.
  // A pane 799 wide gives w = 399 and a picture 389 wide.
  const S32 w = Z.s32Width / 2, h = (Z.s32TopEdge - Z.s32BottomEdge) / 2;
  Z.s32ZoomWidth = w - 10;
  Z.s32ZoomHeight = h - 10;
  Z.s32Height = T - Z.s32TopOffset - Z.s32BottomEdge;
  S32 x, y;
  // The box is centred on the cursor and pushed back at the edges. For a pane from 0 to 799 with w
  // = 399, a cursor at 100 puts it at 0, one at 400 at 201 and one at 700 at 400.
  if (c.x - Z.s32LeftEdge < w / 2) x = Z.s32LeftEdge;
  else if (Z.s32RightEdge - c.x < w / 2) x = Z.s32RightEdge - w;
  else x = c.x - w / 2;
  if (c.y - Z.s32BottomEdge < h / 2) y = Z.s32BottomEdge;
  else if (c.y < Z.s32TopEdge && Z.s32TopEdge - c.y >= h / 2) y = c.y - h / 2;
  else y = Z.s32TopEdge - h;
  Z.ptWindow = {x + 5, y + 5};
  vPrepareBitmap(&Z, &s_PbZoomHeader, s_u32PbZoomBuffer);
  U32 u32Palette = 0;
  H_DATABASE_bFetchU32(FCID("SDSC"), &u32Palette, nullptr, nullptr);
  T_N_HISTORY_vSetSonarColorTable(u32Palette);

  const SONAR_WINDOW* P = s_sBeamInfo[DISPLAY_BEAM_PLUMBSCAN].pMain;
  const S32 ZH = Z.s32ZoomHeight, ZW = Z.s32ZoomWidth;
  U32 u32Imaging = 0;
  H_DATABASE_bFetchU32(FCID("YST3"), &u32Imaging, nullptr, nullptr);
  const FULL_SCREEN_TSU* pIndex = pStore(bPlumbscanOnly(u32Imaging) ? 3 : 2);
  // Without a window, a store or any area the box still becomes active, showing the cleared
  // bitmap. The force flag is already used up, so it stays blank until the cursor or factor
  // changes or an update is forced.
  if (!P || !pIndex || ZH <= 0 || ZW <= 0 || Z.s32TopEdge <= Z.s32BottomEdge) {
    Z.bActive = TRUE;
    return TRUE;
  }
  const S32 n = (S32)u32NewestSlotIndex(pIndex);
  const double s = ((double)P->u32LowerSample - (double)P->u32UpperSample) / (double)(Z.s32TopEdge - Z.s32BottomEdge);
  const S32 top = Z.s32TopEdge - c.y;
  // The band is chosen so that the sample under the cursor stays under it when magnified. With s =
  // 2, z = 4, the cursor 200 rows below the top edge and the box reaching 120 rows above and 117
  // below it, m0 is 2 x (200 - 30) = 340 and m1 is 2 x 229.25, cut to 458, both added to
  // u32UpperSample. The lower limit of 0 keeps m0 inside the displayed range.
  const S32 m0 = (S32)P->u32UpperSample + std::max<S32>(0, (S32)(s * (top - (double)(ZH + Z.ptWindow.y - c.y) / z)));
  const S32 m1 = (S32)P->u32UpperSample + (S32)(s * ((double)(c.y - Z.ptWindow.y) / z + top));
  const S32 q = Z.s32Height / 4;
  S32 marks[3];
  // Finds the box row, counted from the top, of the lines at one, two and three quarters of the
  // picture height, magnified about the cursor. Results outside the box are normal and are skipped
  // when the lines are painted.
  for (S32 k = 1; k <= 3; k++) marks[k - 1] = (ZH + Z.ptWindow.y - c.y) - z * ((Z.s32BottomEdge + 1 - c.y) + k * q);
  // Distance in display columns from the cursor to the right edge, where the newest column stands.
  // In the view with the 2D picture on the left, the pane starts further right, so its offset is
  // added.
  const S32 e = Z.eView == PLUMBSCAN_PLUS_2D_VIEW_PRIORITY ? 2 * Z.s32Width + 8 - c.x : Z.s32Width - c.x;
  if (sbPbFilterNeedsInit) {
    memset(su8Filter, 0, sizeof su8Filter);
    sbPbFilterNeedsInit = FALSE;
  }
  const U32 u32Lines = SonarViewInfo.u32DepthLines;
  const U32 markEntry = u32Palette == 2 ? COLOR_BLACK : COLOR_WHITE;
  S32 Kprev = -1;
  for (S32 j = 0; j < ZW; j++) {
    const double J = e - (double)(Z.ptWindow.x - c.x + j) / z;
    // J is how many columns back from the newest this zoom column lies, usually a fraction. With n
    // = 500 and J = 10.25, K is 499 - 11 = 488, and slot 489 is its newer neighbour.
    const U32 K = u32Slot(n - 1 - (S32)std::floor(J + 1));
    if (j == 0) {
      vBuildPbZoomColumn(K, m0, m1, ZH, u8PbZoomBufferPrevL, u8PbZoomBufferPrevR);
      vBuildPbZoomColumn((K + 1) % TSU_COLUMNS, m0, m1, ZH, u8PbZoomBufferNextL, u8PbZoomBufferNextR);
    } else if ((S32)K != Kprev) {
      // From one j to the next J falls by 1/z, at most half a column, so K moves on by no more
      // than one slot and the old Next column is the new Prev. A factor below 1 would break this
      // shortcut.
      memcpy(u8PbZoomBufferPrevL, u8PbZoomBufferNextL, (size_t)ZH);
      memcpy(u8PbZoomBufferPrevR, u8PbZoomBufferNextR, (size_t)ZH);
      vBuildPbZoomColumn((K + 1) % TSU_COLUMNS, m0, m1, ZH, u8PbZoomBufferNextL, u8PbZoomBufferNextR);
    }
    Kprev = (S32)K;
    // The weight of the newer column: J = 10.25 gives 0.75, so slot 489 counts three quarters and
    // slot 488 one quarter. A whole J gives 1, the newer column alone.
    const double t = std::floor(J + 1) - J;
    for (S32 i = 0; i < ZH; i++) {
      u8PbZoomBufferL[i] = (U8)(u8PbZoomBufferPrevL[i] + t * (u8PbZoomBufferNextL[i] - u8PbZoomBufferPrevL[i]));
      u8PbZoomBufferR[i] = (U8)(u8PbZoomBufferPrevR[i] + t * (u8PbZoomBufferNextR[i] - u8PbZoomBufferPrevR[i]));
    }
    // Combined and filtered over the zoom column only: the Plumbscan window
    // may be up to 600 rows high, the zoom column is at most 300.
    vCombinePlumbscanBeamsOver(u8PbZoomBufferL, u8PbZoomBufferR, u8PbZoomBuffer, (U32)ZH);
    if (g_sHistorySettings.u32PlumbscanFilter != 0 && P->u32HistoryHeight <= PB_FILTER_ROW)
      S_FILTER_v2D_Flankscan_Filter((U32)ZH, u8PbZoomBuffer, u8PbZoomBuffer,
                                    (FILTER_TYPE)g_sHistorySettings.u32PlumbscanFilter, &s32Line, su8Filter,
                                    PB_FILTER_ROW);
    S_GRAYSCALE_vCategorize(u8PbZoomBuffer, PbColorZoomColumn, (U32)ZH, Z.pGrayScaleTable, (U32)ZH,
                            s_sBeamInfo[DISPLAY_BEAM_PLUMBSCAN].s8Gain);
    // The depth lines go in after colouring, because they are palette colours and not echo
    // strengths. Each column paints its own pixel of them.
    if (u32Lines != 0)
      for (S32 r : marks)
        if (r >= 0 && r < ZH) PbColorZoomColumn[r] = colorOf(markEntry);
    // Row 0 of the column is the shallowest sample but bitmap y grows upwards, so the column is
    // written in reverse.
    for (S32 k = 0; k < ZH; k++) G_PIXEL_vPut(Z.pBitmap, j, k, PbColorZoomColumn[ZH - 1 - k]);
  }
  Z.bActive = TRUE;
  return TRUE;
}

// ---- Flankscan ----------------------------------------------------------------------------

void T_N_HISTORY_vBuildFkZoomRow(U32 u32Index, U8* u8ZoomRow, S32 s32LCPixel, S32 s32RCPixel, S32 s32WindowWidth,
                                 S32 s32MinDepthL, S32 s32MaxDepthL, S32 s32MinDepthR, S32 s32MaxDepthR,
                                 BOOLEAN bLeftBeamActive, BOOLEAN bRightBeamActive) {
  // Turns one stored ping into one row of the side picture. The left beam ends at s32LCPixel with
  // its nearest sample innermost, and the right beam runs outwards from s32RCPixel. A side that is
  // inactive or has no usable data stays 0. The depth bounds are in ping samples.
  if (!u8ZoomRow) return;
  const S32 W = std::clamp<S32>(s32WindowWidth, 0, (S32)ZOOM_COLUMN);
  if (sbFilterNeedsInit) {
    memset(su8FilterLeft, 0, sizeof su8FilterLeft);
    memset(su8FilterRight, 0, sizeof su8FilterRight);
    sbFilterNeedsInit = FALSE;
  }
  memset(u8ZoomRow, 0, (size_t)W);
  if (W == 0) return;
  const FILTER_TYPE filter = (FILTER_TYPE)g_sHistorySettings.u32SideScanFilter;
  // The first stored sample of a side: the near bound, and never above the
  // bottom in terrain mode.
  auto offset = [](const TSU_STORE_COLUMN& t, S32 s32Min, S32 f) {
    S32 o = s32Min / f;
    if (g_sHistorySettings.bTerrainMode) {
      const U32 c = g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463;
      // Depth becomes two-way travel time in microseconds, then a sample index by a rounded
      // division by 26. For 10 m at 1463 m/s that is 13670, then 13683 / 26 = 526, and with f = 2
      // stored index 263.
      const S32 bottom = (S32)((((U32)(t.fDepthMetres * 2000000.0f / (float)c)) + 13) / 26) / f;
      o = std::max(o, bottom);
    }
    return std::max<S32>(o, 0);
  };
  auto slot = [&](BEAM b, BOOLEAN bActive) -> const TSU_STORE_COLUMN* {
    const FULL_SCREEN_TSU* p = pStore(b);
    if (!p || !bActive) return nullptr;
    const TSU_STORE_COLUMN* t = &p->aTsuStore[u32Index % TSU_COLUMNS];
    // A slot with sample factor 0 is refused here, which also protects the divisions by f below.
    return (t->u8SampleFactor != 0 && t->au8Data) ? t : nullptr;
  };
  auto available = [](const TSU_STORE_COLUMN& t, S32 o) {
    const S32 n = std::min<S32>((S32)t.u32SamplesInStore, (S32)t.u32TSUDataLength);
    return (U32)(o < n ? n - o : 0);
  };
  const TSU_STORE_COLUMN* pL = slot(2, bLeftBeamActive);
  // The far bound is 0 or less when the box lies wholly beyond this side's inner edge, or when the
  // side has no window. There is then nothing of this beam to show.
  if (pL && s32MaxDepthL > 0 && s32MaxDepthL - s32MinDepthL > 0) {
    const S32 f = pL->u8SampleFactor;
    const S32 o = std::min<S32>(offset(*pL, s32MinDepthL, f), (S32)pL->u32TSUDataLength);
    const S32 n = std::min(W, s32LCPixel - 1);
    if (n > 0) {
      S_FRESAMPLE_vFastResample(pL->au8Data + o, (U32)((s32MaxDepthL - s32MinDepthL) / f), available(*pL, o), u8ZoomRow,
                                (U32)n);
      // Filtering comes before the reversal, so the left filter rows are ordered outwards from the
      // centre like the right ones. Each side has its own rows and line counter, as their contents
      // must not mix.
      if (filter != NO_FILTER)
        S_FILTER_v2D_Flankscan_Filter((U32)n, u8ZoomRow, u8ZoomRow, filter, &s32LineLeft, su8FilterLeft, FK_FILTER_ROW);
      // Reversing n + 1 pixels puts the nearest sample against the centre. With W = 389 and
      // s32LCPixel = 200, n is 199: the nearest sample moves to pixel 199, the farthest to pixel
      // 1, and pixel 0 gets the untouched 0.
      std::reverse(u8ZoomRow, u8ZoomRow + std::min(n + 1, W));
    }
  }
  const TSU_STORE_COLUMN* pR = slot(3, bRightBeamActive);
  if (pR && s32MaxDepthR > 0 && s32MaxDepthR - s32MinDepthR > 0) {
    const S32 f = pR->u8SampleFactor;
    const S32 o = std::min<S32>(offset(*pR, s32MinDepthR, f), (S32)pR->u32TSUDataLength);
    const S32 x = std::max<S32>(s32RCPixel, 0);
    // The right part stops one pixel short of the row end: W = 389 and x = 210 give 178 pixels,
    // 210 to 387, and pixel 388 keeps its 0.
    const S32 n = W - 1 - x;
    if (n > 0) {
      S_FRESAMPLE_vFastResample(pR->au8Data + o, (U32)((s32MaxDepthR - s32MinDepthR) / f), available(*pR, o),
                                u8ZoomRow + x, (U32)n);
      if (filter != NO_FILTER)
        S_FILTER_v2D_Flankscan_Filter((U32)n, u8ZoomRow + x, u8ZoomRow + x, filter, &s32LineRight, su8FilterRight,
                                      FK_FILTER_ROW);
    }
  }
}

namespace {

// The magnified side picture (the box's geometry set).
void vFillFkZoomBitmap(FK_ZOOM_WINDOW_TYPE& Z, U32 u32Sides, BOOLEAN bLines, U32 u32LineEntry) {
  // Each bitmap row is a moment in time and each column a distance from the boat's track. Rows are
  // blended from two neighbouring pings, as the Plumbscan box does with columns. Returning early
  // leaves the cleared bitmap.
  const SONAR_WINDOW* pWL = s_sBeamInfo[2].pMain;
  const SONAR_WINDOW* pWR = s_sBeamInfo[3].pMain;
  const FULL_SCREEN_TSU* pIndex = pStore(2) ? pStore(2) : pStore(3);
  if ((!pWL && !pWR) || !pIndex) return;
  const BOOLEAN bL = (u32Sides == SIDE_BEAM_BOTH || u32Sides == SIDE_BEAM_LEFT) ? TRUE : FALSE;
  const BOOLEAN bR = (u32Sides == SIDE_BEAM_BOTH || u32Sides == SIDE_BEAM_RIGHT) ? TRUE : FALSE;
  if (!bL && !bR) return;
  const S32 W = Z.s32Width, LE = Z.s32LeftEdge, RE = Z.s32RightEdge, z = Z.s32ZoomFactor;
  const S32 CX = Z.ptCursor.x, CY = Z.ptCursor.y, PX = Z.ptWindow.x, PY = Z.ptWindow.y, ZW = Z.s32ZoomWidth;
  // Converts a display x to a bitmap x, keeping the cursor's column fixed. With CX = 300, PX = 105
  // and z = 4, display column 302 becomes 195 + 8 = 203. Results may lie outside the bitmap, so
  // users must clip them.
  auto zx = [&](S32 x) { return (CX - PX) + z * (x - CX); };
  // nL and nR are the display columns where each side's range begins. A single side uses the full
  // pane, the left one starting at the right edge. Two sides leave a gap in the middle: 397 and
  // 402 for W = 799 and LE = 0.
  S32 nL = RE, nR = LE;
  if (bL && bR) {
    nL = LE + (W - 5) / 2;
    nR = LE + (W + 5) / 2;
  }
  // Samples per display column. A side without a window gets 0, which makes its far bound 0 and so
  // has T_N_HISTORY_vBuildFkZoomRow skip it.
  const double sL = (pWL && nL > LE) ? ((double)pWL->u32LowerSample - pWL->u32UpperSample) / (nL - LE) : 0.0;
  const double sR = (pWR && RE > nR) ? ((double)pWR->u32LowerSample - pWR->u32UpperSample) / (RE - nR) : 0.0;
  // The display columns at the box's left and right edges. CX = 300, PX = 105, ZW = 389 and z = 4
  // give 251.25 and 348.5.
  const double xa = CX - (double)(CX - PX) / z, xb = CX + (double)(PX + ZW - CX) / z;
  const S32 minL = (S32)std::max(0.0, sL * (nL - xb)), maxL = (S32)(sL * (nL - xa));
  const S32 minR = (S32)std::max(0.0, sR * (xa - nR)), maxR = (S32)(sR * (xb - nR));
  const S32 n = (S32)u32NewestSlotIndex(pIndex) - 1;
  const S32 lc = bL && bR ? zx(nL) : (bL ? ZW : 0);
  const S32 rc = bL && bR ? zx(nR) : 0;
  const S8 gain = s_sBeamInfo[bL ? 2 : 3].s8Gain;
  S32 olderPrev = -1;
  for (S32 y = 0; y < Z.s32ZoomHeight; y++) {
    const double fRow = CY + (double)(PY + y - CY) / z;
    // Counts pings back from the top of the picture, where the newest stands. With f = 10.25 the
    // row lies between slots n - 11 and n - 10, and the newer one gets weight 0.75.
    const double f = Z.s32Height - fRow;
    const U32 older = u32Slot(n - (S32)std::floor(f + 1));
    const U32 newer = (older + 1) % TSU_COLUMNS;
    auto build = [&](U32 k, U8* p) {
      T_N_HISTORY_vBuildFkZoomRow(k, p, lc, rc, ZW, minL, maxL, minR, maxR, bL, bR);
    };
    if (y == 0) {
      build(older, s_au8FkOlder);
      build(newer, s_au8FkNewer);
    } else if ((S32)older != olderPrev) {
      // Going up one row moves at most half a ping, so the newer row can serve as the next older
      // one and just one ping has to be resampled.
      memcpy(s_au8FkOlder, s_au8FkNewer, (size_t)ZW);
      build(newer, s_au8FkNewer);
    }
    olderPrev = (S32)older;
    const double w = std::floor(f + 1) - f;
    for (S32 i = 0; i < ZW; i++) s_au8FkRow[i] = (U8)(s_au8FkOlder[i] + w * (s_au8FkNewer[i] - s_au8FkOlder[i]));
    S_GRAYSCALE_vCategorize(s_au8FkRow, s_acolorFkRow, (U32)ZW, Z.pGrayScaleTable, (U32)ZW, gain);
    if (bL && bR && !g_sHistorySettings.bTerrainMode) {
      const S32 g0 = std::max(zx(nL), 0), g1 = std::min(zx(nR) - 1, ZW);
      const S32 c0 = zx(LE + (W - 3) / 2), c1 = zx(LE + (W + 3) / 2) - 1;
      for (S32 i = g0; i < g1; i++) s_acolorFkRow[i] = (i >= c0 && i < c1) ? colorOf(COLOR_INFO_TEXT) : BackGroundColor;
    }
    if (bLines)
      for (S32 k = 1; k <= 7; k++) {
        // With both sides shown the middle line would fall on the centre gap, so it is left out.
        if (k == 4 && bL && bR) continue;
        const S32 x0 = zx(LE + k * (W / 8));
        for (S32 i = std::max(x0, 0); i < std::min(x0 + z, ZW); i++) s_acolorFkRow[i] = colorOf(u32LineEntry);
      }
    for (S32 i = 0; i < ZW; i++) G_PIXEL_vPut(Z.pBitmap, i, y, s_acolorFkRow[i]);
  }
}

}  // namespace

BOOLEAN T_N_HISTORY_bUpdateFkZoomWindow(WINDOW_SPECIFICATION_POINTER spec, S32 i) {
  // Works like the Plumbscan update, but time runs vertically here and i gives the rows taken at
  // the top of the pane.
  FK_ZOOM_WINDOW_TYPE& Z = FkZoomWin;
  LAYER_ID view;
  const ZOOM_STEP step = eZoomStep(Z, spec, T_N_HISTORY_bIsFlankscanZoomView, "IFKZ", s_u8FkZoomTable, &view);
  if (step != ZOOM_STEP::BUILD) return step == ZOOM_STEP::KEEP ? TRUE : FALSE;
  const POINT c = Z.ptCursor;
  U32 t = 0;
  H_DATABASE_bFetchU32(FCID("YST3"), &t, nullptr, nullptr);
  Z.pGrayScaleTable = (t == 5 || t == 9 || t == 10 || t == 16) ? &SidescanGrayScaleTable : &StandardBeamGrayScaleTable;

  const WINDOW_LOCATION dw = spec ? spec->drawWindow : WINDOW_LOCATION{0, 599, 799, 0};
  const S32 L = dw.s32ClipLeft, T = dw.s32ClipTop, R = dw.s32ClipRight, B = dw.s32ClipBottom;
  Z.s32TopOffset = i + 2;
  Z.s32LeftEdge = std::max(L, 0);
  Z.s32RightEdge = R;
  // The box keeps at least 48 rows away from the top, while s32Height below uses just i + 2,
  // because the picture itself reaches higher. With i = 20 the box limit is T - 48 and the picture
  // starts at T - 22.
  Z.s32TopEdge = T - std::max(i + 2, 48);
  Z.s32BottomEdge = B;
  Z.s32Width = R - Z.s32LeftEdge;
  Z.s32Height = T - (i + 2) - B;
  Z.s32ZoomWidth = Z.s32Width / 2 - 10;
  const S32 h = (Z.s32TopEdge - B - 14) / 2;
  Z.s32ZoomHeight = h - 10;
  S32 x, y;
  if (c.x - Z.s32LeftEdge < Z.s32Width / 4) x = Z.s32LeftEdge;
  else if (R - c.x < Z.s32Width / 4) x = R - Z.s32Width / 2;
  else x = c.x - Z.s32Width / 4;
  if (c.y - B < h / 2) y = B;
  else if (c.y >= Z.s32TopEdge || Z.s32TopEdge - c.y < h / 2) y = Z.s32TopEdge - h;
  else y = c.y - h / 2;
  Z.ptWindow = {x + 5, y + 5};
  vPrepareBitmap(&Z, &s_FkZoomHeader, s_u32FkZoomBuffer);
  U32 u32Sides = SIDE_BEAM_BOTH, u32Palette = 0;
  H_DATABASE_bFetchU32(FCID("SSWV"), &u32Sides, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SSSC"), &u32Palette, nullptr, nullptr);
  BOOLEAN bLines = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SSVL"), &bLines, nullptr, nullptr);
  if (Z.s32ZoomWidth > 0 && Z.s32ZoomHeight > 0)
    vFillFkZoomBitmap(Z, u32Sides, bLines, u32Palette == 2 ? COLOR_BLACK : COLOR_WHITE);
  Z.bActive = TRUE;
  return TRUE;
}

// ---- Drawing ------------------------------------------------------------------------------

namespace {

BOOLEAN bDrawZoomWindow(BITMAP* p, const FK_ZOOM_WINDOW_TYPE& Z, BOOLEAN bPlumbscan, S32* ps32Factor,
                        S32* ps32TopOffset) {
  const S32 x = Z.ptWindow.x, y = Z.ptWindow.y, w = Z.s32ZoomWidth, h = Z.s32ZoomHeight;
  // The layers go from the outside in: a white box 5 pixels larger than the picture, red 3 pixels
  // out, then the picture on top. The margin matches the 5 added to ptWindow, so changing one
  // requires changing the other.
  vBox(p, COLOR_WHITE, x - 5, y - 5, w + 10, h + 10);
  const POINT at = {x - 3, y - 3};
  if (bPlumbscan) G_BOX_vDraw(p, colorOf(COLOR_RED), &at, (U32)(w + 6), (U32)(h + 6));
  else vBox(p, COLOR_RED, x - 3, y - 3, w + 6, h + 6);
  if (Z.pBitmap)
    for (S32 r = 0; r < h; r++)
      for (S32 c = 0; c < w; c++) G_PIXEL_vPut(p, x + c, y + r, G_PIXEL_colorGetLogicalPixel(Z.pBitmap, c, r));
  // Cross-hair marks pointing at the cursor's column and row.
  const S32 cx = std::clamp(Z.ptCursor.x - 1, Z.s32LeftEdge + 2, Z.s32RightEdge - 5);
  S32 cy = std::clamp(Z.ptCursor.y - 1, 2, Z.s32TopEdge - 5);
  if (bPlumbscan && cy <= Z.s32BottomEdge + 1) cy = Z.s32BottomEdge + 2;
  // Each mark is 36 pixels long, 24 outside the picture edge and 12 over it, so it has to be drawn
  // after the picture.
  vBox(p, COLOR_RED, cx, y - 24, 3, 36);
  vBox(p, COLOR_RED, cx, y + h - 12, 3, 36);
  vBox(p, COLOR_RED, x - 24, cy, 36, 3);
  vBox(p, COLOR_RED, x + w - 12, cy, 36, 3);
  if (ps32Factor) *ps32Factor = Z.s32ZoomFactor;
  if (ps32TopOffset) *ps32TopOffset = Z.s32TopOffset;
  return TRUE;
}

BOOLEAN bNotDrawn(S32* ps32Factor, S32* ps32TopOffset) {
  // A factor of 0 tells the caller that no box is on screen; either pointer may be null.
  if (ps32Factor) *ps32Factor = 0;
  if (ps32TopOffset) *ps32TopOffset = 0;
  return FALSE;
}

}  // namespace

BOOLEAN T_N_HISTORY_bDrawPbZoomWindow(BITMAP* p, WINDOW_SPECIFICATION_POINTER spec, S32* ps32Factor,
                                      S32* ps32TopOffset) {
  if (!p) return bNotDrawn(ps32Factor, ps32TopOffset);
  S32 x = 0, y = 0;
  // In the three-pane view the cursor icon is drawn here even when no zoom box follows, so this
  // has to stay ahead of the bActive test. It is shifted down by half the rows below the 600-row
  // top: a bar origin of 105 gives 247.
  if (U_VIEW_eCurrentView() == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY &&
      U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW && H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) &&
      H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr)) {
    const S32 bar = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_LEFT_WINDOW);
    const POINT at = {x - (S32)G_ICON_u32GetWidth(&Cursor_icon) / 2 + 1,
                      y - (S32)G_ICON_u32GetHeight(&Cursor_icon) / 2 - (600 - bar) / 2};
    G_ICON_vPut(p, &Cursor_icon, &at);
  }
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  vResolve(spec, &view, &split);
  // bActive only reflects the last update, so the view and split are tested again to keep the box
  // out of a pane that does not show this picture.
  if (!PbZoomWin.bActive || !T_N_HISTORY_bIsPlumbscanZoomView(view, split)) return bNotDrawn(ps32Factor, ps32TopOffset);
  return bDrawZoomWindow(p, PbZoomWin, TRUE, ps32Factor, ps32TopOffset);
}

BOOLEAN T_N_HISTORY_bDrawFkZoomWindow(BITMAP* p, WINDOW_SPECIFICATION_POINTER spec, S32* ps32Factor,
                                      S32* ps32TopOffset) {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  vResolve(spec, &view, &split);
  if (!p || !FkZoomWin.bActive || !T_N_HISTORY_bIsFlankscanZoomView(view, split))
    return bNotDrawn(ps32Factor, ps32TopOffset);
  return bDrawZoomWindow(p, FkZoomWin, FALSE, ps32Factor, ps32TopOffset);
}

// The readout layer's names of the two boxes: Si the side-looking, Di the
// down-looking one.
BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP* p, WINDOW_SPECIFICATION_POINTER spec, S32* ps32Factor,
                                      S32* ps32TopOffset) {
  return T_N_HISTORY_bDrawFkZoomWindow(p, spec, ps32Factor, ps32TopOffset);
}

BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP* p, WINDOW_SPECIFICATION_POINTER spec, S32* ps32Factor,
                                      S32* ps32TopOffset) {
  return T_N_HISTORY_bDrawPbZoomWindow(p, spec, ps32Factor, ps32TopOffset);
}
