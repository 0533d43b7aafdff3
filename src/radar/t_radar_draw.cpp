// The radar picture: each frame of a radar view (T_RADAR_vDrawView) is the
// pre-drawn layer (range rings, heading marker, bearing scale) copied in,
// the echoes of the view's copy of the radar picture written over it through
// the palette, then the blanked sector's limits, the line to the cursor, the
// navigation objects, the AIS targets and the EBL/VRM markers. The overlay
// layer of the edit modes draws the heading line, the marker or the sector
// being edited; the sector fill blends an annulus by a one-octant scan.
// The echoes go by squares of 16 x 16 picture bytes turned into screen rows
// in registers (SSSE3 or AVX2 chosen when the program runs, NEON on ARM),
// one pixel at a time elsewhere; the full view draws them straight over the
// pre-drawn layer in the pass that copies it.
//
// Invariants: the pre-drawn layer is rebuilt on the radar task (a range or
// setting change) and on the view task (a view or window change), and each
// frame copies it on the view task: the rebuild and the copy (or the echoes'
// pass that reads it) both hold s_DrawLock, so a frame never copies a
// half-built layer. The frame keeps copies of the window values it rebuilt
// for, never the caller's pointer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "chartkit/gr_context.h"
#include "chartkit/gr_line.h"
#include "graphics/g_arc.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "kernel/l_log.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "overlay/t_nav_ais_targets.h"
#include "overlay/t_nav_radar.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_readout.h"
#include "radar/t_radar_state.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_layer.h"

namespace {

RadarViewState& rd = s_RadarView;

constexpr S32 PRE_W = 800, PRE_H = 600;
constexpr double PI = 3.14159265358979323846;
constexpr S32 LINE_LENGTH = 500;
constexpr COLOR RING_COLOR = 0x8618;
constexpr COLOR HEADING_MARKER_COLOR = 0x0700;
constexpr COLOR HEADING_LINE_COLOR = 0xB596;
constexpr COLOR WHITE = 0xFFFF;

const COLOR s_aRadarColorPalette[4][9] = {
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0xC618},
    {0x0000, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0x4F2B, 0xC618},
    {0x0000, 0x23E5, 0x23E5, 0x23E5, 0x6705, 0x6705, 0x6705, 0xFFE5, 0xC618},
    {0x0000, 0x43A2, 0x45E2, 0x4765, 0xFF05, 0xFFE5, 0xC005, 0xF800, 0xC618},
};
const COLOR s_u32EblVrmColor[2] = {0x6E7E, 0x6418};
const float s_fEblVrmDashLength[2] = {14.0f, 5.0f};
const float s_fEblVrmDashPlusSpaceLength[2] = {18.0f, 10.0f};

NAV_VIEW_INFO s_NVI;
U32 s_PreDrawnBuffer[PRE_W * PRE_H / 2];
BITMAP s_PreDrawnBitmap;
BOOLEAN s_bBitmapInit = FALSE;
BOOLEAN s_bPreDrawViewReady = FALSE;
std::mutex s_DrawLock;
// What the pre-drawn layer was built for: the view, the window's left edge
// and top, and the centre.
S32 s_eLastView = NO_VIEW_PRIORITY;
S32 s_s32LeftEdge = -1;
S32 s_s32ClipTop = PRE_H - 1;
POINT s_PreDrawCenter = {PRE_W / 2, PRE_H / 2};
WINDOW_LOCATION s_CursorWindow = {0, PRE_H - 1, PRE_W - 1, 0};
READOUT_DRAW_STATE s_ReadoutBoxDraw = READOUTBOX_NOT_DRAWING;

// The end of a line of length r from c in the direction t (radians,
// clockwise from the top), truncated.
POINT ptAlong(POINT c, double r, double t) {
  return POINT{(S32)((double)c.x + r * std::sin(t)), (S32)((double)c.y + r * std::cos(t))};
}

double dTurn(U32 u32Turn1024) { return (double)u32Turn1024 * 2.0 * PI / 1024.0; }
double dDegrees(double d) { return d * PI / 180.0; }

// A line and its twin one pixel up (horizontal) or right (any other).
void vDoubleLine(BITMAP* pB, COLOR c, POINT a, POINT b) {
  G_LINE_vDraw(pB, c, &a, &b);
  if (a.y == b.y) {
    a.y++;
    b.y++;
  } else {
    a.x++;
    b.x++;
  }
  G_LINE_vDraw(pB, c, &a, &b);
}

void vHeadingMarker(BITMAP* pB, POINT c, S32 s32Top) {
  for (S32 x : {c.x - 1, c.x}) {
    POINT a = {x, c.y}, b = {x, s32Top};
    G_LINE_vDraw(pB, HEADING_MARKER_COLOR, &a, &b);
  }
}

U32 u32Palette(void) { return rd.eRadarColorPalette <= 3 ? rd.eRadarColorPalette : 1; }

// The pre-drawn layer, s_DrawLock held.
void vPreDrawLocked(void) {
  s_bPreDrawViewReady = FALSE;
  if (!s_bBitmapInit) {
    s_bPreDrawViewReady = TRUE;
    return;
  }
  G_BMP_vSet(&s_PreDrawnBitmap, 0x0000);
  const POINT c = s_PreDrawCenter;
  if (rd.bRangeRingOverlayOn && rd.u8NumberOfRangeRings > 0) {
    const U32 n = rd.u8NumberOfRangeRings;
    for (U32 k = 0; k < n; k++) {
      const U32 d = (480 / n) * (k + 1);
      G_CIRCLE_vDraw(&s_PreDrawnBitmap, RING_COLOR, &c, d - 1);
      G_CIRCLE_vDraw(&s_PreDrawnBitmap, RING_COLOR, &c, d);
    }
  }
  if (rd.bBearingScaleOn) {
    vHeadingMarker(&s_PreDrawnBitmap, c, s_s32ClipTop);
    const POINT centre = {(S32)(G_ICON_u32GetWidth(&Bearing_Scale_NUP) >> 1),
                          (S32)(G_ICON_u32GetHeight(&Bearing_Scale_NUP) >> 1)};
    G_ICON_vPutRotatedAngle(&s_PreDrawnBitmap, &Bearing_Scale_NUP, &c, &centre, 0.0);
  }
  s_bPreDrawViewReady = TRUE;
}

BOOLEAN bFetchValidS32(FOURCHARID id, S32* p) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(id, p, &bValid, nullptr) && bValid ? TRUE : FALSE;
}

BOOLEAN bFetchValidFloat(FOURCHARID id, float* p) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(id, p, &bValid, nullptr) && bValid ? TRUE : FALSE;
}

// s_NVI for this frame; whether the boat's position and heading are valid.
BOOLEAN bSetupNVI(BITMAP* pB, const WINDOW_LOCATION& w) {
  NAV_VIEW_INFO& n = s_NVI;
  n = NAV_VIEW_INFO{};
  n.pBitmap = pB;
  n.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  n.nWindowHeight = w.s32ClipTop - w.s32ClipBottom + 1;
  const S32 Y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  n.CenterOffset = POINT{w.s32ClipLeft + n.nWindowWidth / 2, w.s32ClipBottom + n.nWindowHeight / 2 + Y / 2};
  n.nPixelsPerMMM = 0;
  n.fPixelsPerMM = rd.fPixelsPerMM;
  gr_ResetRotationContext(&n.RotContext);
  gr_InitGC(&n.GrContext, (SINT)pB->__u32PixelWidthOfBuffer, (SINT)pB->pixels_high_full_screen, pB->pBuffer);
  gr_SetPatternStatus(&n.GrContext, FALSE);
  gr_SetBitmapZoom(&n.GrContext, 1, 1);
  gr_SetBitmapDirection(&n.GrContext, 0);
  gr_SetTranspAttr(&n.GrContext, 0, 15);
  S32 x = 0, y = 0;
  float fHeading = 0.0f;
  if (bFetchValidS32(FCID("ILAT"), &y) && bFetchValidS32(FCID("ILON"), &x) && bFetchValidFloat(FCID("IHDG"), &fHeading)) {
    float fCompass = 0.0f;
    if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fCompass, nullptr, nullptr)) fHeading = fCompass;
    n.ptCenterMM = n.ptBoatMM = POINT{x, y};
    n.fHeading = n.fBoatHeading = fHeading;
    gr_SetRotationAngle(&n.RotContext, fHeading);
    return TRUE;
  }
  gr_SetRotationAngle(&n.RotContext, 0.0);
  return FALSE;
}

// The pre-drawn layer into the frame: one block when the window spans the
// whole bitmap of the layer's size, else the window's columns.
// The window spans the whole bitmap of the layer's size: the layer is one
// block that covers the frame.
BOOLEAN bBlockCopy(const BITMAP* pB, const WINDOW_LOCATION& w) {
  return w.s32ClipLeft == 0 && w.s32ClipRight == pB->pixels_wide - 1 && pB->__u32PixelWidthOfBuffer == (U32)PRE_W &&
                 pB->pixels_high_full_screen == PRE_H
             ? TRUE
             : FALSE;
}

void vCopyBitmap(BITMAP* pB, const WINDOW_LOCATION& w) {
  if (bBlockCopy(pB, w)) {
    std::memcpy(pB->pBuffer, s_PreDrawnBuffer, sizeof s_PreDrawnBuffer);
    return;
  }
  if (pB->pixels_high_full_screen != PRE_H || w.s32ClipLeft < 0 || w.s32ClipRight >= PRE_W ||
      w.s32ClipRight < w.s32ClipLeft || (U32)w.s32ClipRight >= pB->__u32PixelWidthOfBuffer)
    return;
  G_BMP_vCopyRegion(&s_PreDrawnBitmap, pB, w.s32ClipLeft, w.s32ClipLeft, (U32)(w.s32ClipRight - w.s32ClipLeft + 1));
}

void vSectorLines(BITMAP* pB, POINT c) {
  if (rd.u32SectorBlankingStart == rd.u32SectorBlankingEnd || rd.eRadarState <= RADAR_STATE_READY ||
      rd.bSectorBlankingInProgress)
    return;
  const COLOR col = gCOLOR_pcolColorTable[36];
  for (U32 a : {rd.u32SectorBlankingStart, rd.u32SectorBlankingEnd}) {
    POINT e = ptAlong(c, LINE_LENGTH, dTurn(a));
    G_LINE_vDraw(pB, col, &c, &e);
  }
}

void vCursorLine(void) {
  BOOLEAN bActive = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr) || !bActive) return;
  if (!T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
    return;
  gr_SetColor(&s_NVI.GrContext, 21);
  gr_SetAbsPenPos(&s_NVI.GrContext, s_NVI.CenterOffset.x, s_NVI.CenterOffset.y);
  gr_DrawAbsLine(&s_NVI.GrContext, x, y);
}

void vEblVrm(BITMAP* pB, POINT c) {
  for (U32 i = 0; i < 2; i++) {
    if (rd.bEblVrmInProgress && rd.u8EblVrm == i + 1) continue;
    const COLOR col = s_u32EblVrmColor[i];
    if (rd.fEbl[i] != RADAR_MARKER_NOT_PLACED)
      vDoubleLine(pB, col, c, ptAlong(c, LINE_LENGTH, dDegrees(rd.fEbl[i])));
    const float v = rd.fVrm[i];
    if (v != 0.0f && v != RADAR_MARKER_NOT_PLACED && rd.fRadarRangeInNM > 0.0f) {
      const U32 d = (U32)(v * 480.0f / rd.fRadarRangeInNM);
      G_CIRCLE_vDraw(pB, col, &c, d);
      G_CIRCLE_vDraw(pB, col, &c, d + 2);
    }
  }
}

BOOLEAN bEditInProgress(void) {
  return rd.bHeadingLineAdjustmentInProgress || rd.bEblVrmInProgress || rd.bSectorBlankingInProgress ? TRUE : FALSE;
}

void vReadoutBoxes(BITMAP* pB, S32 s32Left, BOOLEAN bForEdit) {
  if (s_ReadoutBoxDraw == READOUTBOX_DRAW_IN_WAYPOINTBOX) {
    s_ReadoutBoxDraw = READOUTBOX_NOT_DRAWING;
    return;
  }
  if (bEditInProgress() == bForEdit) T_RADAR_vDrawReadoutInfoBox(pB, s32Left, -1);
}

BOOLEAN bInside(const BITMAP* pB, POINT p) {
  return p.x > pB->s32ClipLeft && p.x < pB->s32ClipRight && p.y > pB->s32ClipBottom && p.y < pB->s32ClipTop ? TRUE
                                                                                                              : FALSE;
}

void vDrawHeadingLineAdjustment(BITMAP* pB, POINT c, S32 s32Top) {
  T_RADAR_vDrawOverlayCursorActionBox(pB, pB->s32ClipLeft);
  vHeadingMarker(pB, c, s32Top);
  if (rd.u32HeadingLineAdjustment == rd.u32SavedHeadingLineAdjustment) return;
  const double t = -((double)rd.u32HeadingLineAdjustment - (double)rd.u32SavedHeadingLineAdjustment) * 2.0 * PI / 1024.0;
  POINT e = ptAlong(c, LINE_LENGTH, t);
  G_LINE_vDraw(pB, HEADING_LINE_COLOR, &c, &e);
}

void vDrawCreateEblVrm(BITMAP* pB, POINT c) {
  if (rd.u8EblVrm != 1 && rd.u8EblVrm != 2) return;
  const U32 m = rd.u8EblVrm - 1u;
  const float L = s_fEblVrmDashLength[m], P = s_fEblVrmDashPlusSpaceLength[m];
  const COLOR col = s_u32EblVrmColor[m];
  const float v = rd.fVrm[m], e = rd.fEbl[m];
  const float fRange = rd.fRadarRangeInNM > 0.0f ? rd.fRadarRangeInNM : 0.125f;
  const U32 r = (U32)(v * 480.0f / fRange * 0.5f);
  const float circ = (float)r * 2.0f * (float)PI;
  T_RADAR_vDrawOverlayEblVrmCursorActionBox(pB, pB->s32ClipLeft);
  if (e != RADAR_MARKER_NOT_PLACED) {
    const double t = dDegrees(e);
    for (U32 a = 0;; a += (U32)P) {
      vDoubleLine(pB, col, ptAlong(c, a, t), ptAlong(c, a + (U32)L, t));
      if (!bInside(pB, ptAlong(c, a + (U32)P, t))) break;
    }
  }
  if (v != RADAR_MARKER_NOT_PLACED && circ > 0.0f && P <= (float)r) {
    const float fDash = L / circ * 360.0f, fStep = P / circ * 360.0f;
    for (float s = 0.0f; s < 360.0f; s += fStep) {
      G_ARC_vDraw(pB, col, &c, r, s, s + fDash);
      G_ARC_vDraw(pB, col, &c, r + 1, s, s + fDash);
    }
  }
}

void vDrawSectorBlanking(BITMAP* pB, POINT c) {
  T_RADAR_vDrawOverlayCursorActionBox(pB, pB->s32ClipLeft);
  POINT e = ptAlong(c, LINE_LENGTH, dTurn(rd.u32SectorBlankingStart));
  G_LINE_vDraw(pB, WHITE, &c, &e);
  if (rd.s8SectorFillDirection == 0) return;
  const U32 u32Second = rd.eSectorBlankingState == SECTOR_BLANKING_STATE_END ? rd.u32SectorBlankingEnd : 0;
  e = ptAlong(c, LINE_LENGTH, dTurn(u32Second));
  G_LINE_vDraw(pB, WHITE, &c, &e);
  T_RADAR_vFillArc(pB, c, rd.u32SectorBlankingStart, rd.u32SectorBlankingEnd, rd.s8SectorFillDirection);
}

// The echoes' geometry for one frame: window pixel (i, j) (column i from the
// window's left edge, row j from the bottom) shows picture byte
// [column0 + i][row0 + j] where it is not 0, else the pixel below: the
// frame's own, or the pre-drawn layer's when the layer is not copied first.
struct EchoFrame {
  U16* pOrigin;  // window pixel (0, 0) in the buffer
  const U16* pBelow;  // the same pixel in the layer below (pOrigin: the frame itself)
  std::ptrdiff_t pitch;  // of both
  const RADAR_IMAGE_DATA_STRUCT* pImage;
  S32 column0, row0;
  COLOR aColour[16];  // the colour of each byte's low four bits
};

inline std::ptrdiff_t tEchoOffset(const EchoFrame& f, S32 i, S32 j) { return i - (std::ptrdiff_t)j * f.pitch; }
inline const U8* pEchoByte(const EchoFrame& f, S32 i, S32 j) {
  return &f.pImage->u8ImageLayout[f.column0 + i][f.row0 + j];
}

// Columns i0..i1-1 and rows j0..j1-1 one pixel at a time. The picture is kept
// by columns and the screen by rows: blocks of 64 x 64 keep both in the cache,
// each column read in one run.
void vEchoesByPixel(const EchoFrame& f, S32 i0, S32 i1, S32 j0, S32 j1) {
  constexpr S32 BLOCK = 64;
  const bool bApart = f.pBelow != f.pOrigin;
  for (S32 jb = j0; jb < j1; jb += BLOCK) {
    const S32 je = std::min(jb + BLOCK, j1);
    for (S32 ib = i0; ib < i1; ib += BLOCK) {
      const S32 ie = std::min(ib + BLOCK, i1);
      for (S32 i = ib; i < ie; i++) {
        const U8* __restrict pIn = f.pImage->u8ImageLayout[f.column0 + i];
        U16* __restrict pOut = f.pOrigin + i;
        const U16* pBelow = f.pBelow + i;
        for (S32 j = jb; j < je; j++) {
          const U8 v = pIn[f.row0 + j];
          const std::ptrdiff_t o = -(std::ptrdiff_t)j * f.pitch;
          if (v != 0)
            pOut[o] = f.aColour[v & 15];
          else if (bApart)
            pOut[o] = pBelow[o];
        }
      }
    }
  }
}

// The tiled passes below turn squares of 16 x 16 picture bytes (16 columns
// of 16 bytes) into 16 screen rows of 16 bytes with four rounds of byte,
// 16-, 32- and 64-bit interleaves of neighbouring registers (2k with
// 2k + 1 into k and k + 8). Each round moves one bit of the row number from
// the byte's place into the register's number, reversed: register k of the
// last round holds row kBitReversed[k]. The rows are drawn as the last round
// makes them.
constexpr int kBitReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
// Each pass walks bands of 64 rows, in each the squares column by column:
// a square's 16 picture columns stay in the cache for the band's four.
constexpr S32 TILE = 16, TILE_BAND = 64;
constexpr std::ptrdiff_t COLUMN = RADAR_IMAGE_SIZE;  // from one picture column to the next
// The widest pass the echoes may take (tests): 0 one pixel at a time, 1
// squares of 16, 2 any the processor has.
U32 s_u32WidestEchoPass = 2;

// The palette's low and high bytes, for the look-ups of 16 bytes at a time.
struct EchoTables {
  alignas(16) U8 au8Lo[16];
  alignas(16) U8 au8Hi[16];
  explicit EchoTables(const EchoFrame& f) {
    for (int v = 0; v < 16; v++) {
      au8Lo[v] = (U8)(f.aColour[v] & 0xFF);
      au8Hi[v] = (U8)(f.aColour[v] >> 8);
    }
  }
};

#if defined(__x86_64__) || defined(__i386__)
#define ECHO_SSSE3 __attribute__((target("ssse3")))
#define ECHO_AVX2 __attribute__((target("avx2")))

// One row of 16 bytes (v) to 16 pixels: each byte's low four bits looked up
// in the low and high byte tables by a byte shuffle, the two interleaved;
// where the byte is 0 the pixel below stays.
ECHO_SSSE3 inline __attribute__((always_inline)) void vEchoRowSsse3(__m128i v, __m128i lo, __m128i hi, U16* pRow,
                                                                  const U16* pBelow) {
  const __m128i keep = _mm_cmpeq_epi8(v, _mm_setzero_si128());
  const __m128i idx = _mm_and_si128(v, _mm_set1_epi8(15));
  const __m128i l = _mm_shuffle_epi8(lo, idx), h = _mm_shuffle_epi8(hi, idx);
  __m128i c0 = _mm_unpacklo_epi8(l, h), c1 = _mm_unpackhi_epi8(l, h);
  if (_mm_movemask_epi8(keep) != 0) {
    const __m128i* b = reinterpret_cast<const __m128i*>(pBelow);
    const __m128i k0 = _mm_unpacklo_epi8(keep, keep), k1 = _mm_unpackhi_epi8(keep, keep);
    c0 = _mm_or_si128(_mm_and_si128(k0, _mm_loadu_si128(b)), _mm_andnot_si128(k0, c0));
    c1 = _mm_or_si128(_mm_and_si128(k1, _mm_loadu_si128(b + 1)), _mm_andnot_si128(k1, c1));
  }
  __m128i* p = reinterpret_cast<__m128i*>(pRow);
  _mm_storeu_si128(p, c0);
  _mm_storeu_si128(p + 1, c1);
}

// Squares of columns i0.. and rows j0.. (ni x nj of them) on processors with
// SSSE3.
ECHO_SSSE3 void vEchoSquaresSsse3(const EchoFrame& f, S32 i0, S32 ni, S32 j0, S32 nj) {
  const EchoTables tables(f);
  const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.au8Lo));
  const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.au8Hi));
  for (S32 jb = 0; jb < nj; jb += TILE_BAND / TILE) {
    const S32 je = std::min(jb + TILE_BAND / TILE, nj);
    for (S32 ti = 0; ti < ni; ti++) {
      const S32 i = i0 + ti * TILE;
      for (S32 tj = jb; tj < je; tj++) {
        const S32 j = j0 + tj * TILE;
        const U8* pIn = pEchoByte(f, i, j);
        __m128i a[16], b[16];
        for (int q = 0; q < 16; q++) a[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + q * COLUMN));
        for (int k = 0; k < 8; k++) {
          b[k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
          b[k + 8] = _mm_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
        }
        for (int k = 0; k < 8; k++) {
          a[k] = _mm_unpacklo_epi16(b[2 * k], b[2 * k + 1]);
          a[k + 8] = _mm_unpackhi_epi16(b[2 * k], b[2 * k + 1]);
        }
        for (int k = 0; k < 8; k++) {
          b[k] = _mm_unpacklo_epi32(a[2 * k], a[2 * k + 1]);
          b[k + 8] = _mm_unpackhi_epi32(a[2 * k], a[2 * k + 1]);
        }
        const std::ptrdiff_t o = tEchoOffset(f, i, j);
        for (int k = 0; k < 8; k++) {
          const std::ptrdiff_t r0 = o - kBitReversed[k] * f.pitch, r1 = o - kBitReversed[k + 8] * f.pitch;
          vEchoRowSsse3(_mm_unpacklo_epi64(b[2 * k], b[2 * k + 1]), lo, hi, f.pOrigin + r0, f.pBelow + r0);
          vEchoRowSsse3(_mm_unpackhi_epi64(b[2 * k], b[2 * k + 1]), lo, hi, f.pOrigin + r1, f.pBelow + r1);
        }
      }
    }
  }
}

// As vEchoRowSsse3 for a row of 32 bytes, whose quarters the squares' pass
// left in the order 0, 2, 1, 3: the 128-bit halves' interleaves then give
// pixels 0..15 and 16..31.
ECHO_AVX2 inline __attribute__((always_inline)) void vEchoRowAvx2(__m256i v, __m256i lo, __m256i hi, U16* pRow,
                                                                const U16* pBelow) {
  const __m256i keep = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
  const __m256i idx = _mm256_and_si256(v, _mm256_set1_epi8(15));
  const __m256i l = _mm256_shuffle_epi8(lo, idx), h = _mm256_shuffle_epi8(hi, idx);
  __m256i c0 = _mm256_unpacklo_epi8(l, h), c1 = _mm256_unpackhi_epi8(l, h);
  if (_mm256_movemask_epi8(keep) != 0) {
    const __m256i* b = reinterpret_cast<const __m256i*>(pBelow);
    c0 = _mm256_blendv_epi8(c0, _mm256_loadu_si256(b), _mm256_unpacklo_epi8(keep, keep));
    c1 = _mm256_blendv_epi8(c1, _mm256_loadu_si256(b + 1), _mm256_unpackhi_epi8(keep, keep));
  }
  __m256i* p = reinterpret_cast<__m256i*>(pRow);
  _mm256_storeu_si256(p, c0);
  _mm256_storeu_si256(p + 1, c1);
}

// Pairs of squares side by side (columns i0.., npairs of them) on processors
// with AVX2: the pair is turned as two squares at once, one in each 128-bit
// half, so each register ends as one row of 32 bytes.
ECHO_AVX2 void vEchoSquarePairsAvx2(const EchoFrame& f, S32 i0, S32 npairs, S32 j0, S32 nj) {
  const EchoTables tables(f);
  const __m256i lo = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.au8Lo)));
  const __m256i hi = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.au8Hi)));
  for (S32 jb = 0; jb < nj; jb += TILE_BAND / TILE) {
    const S32 je = std::min(jb + TILE_BAND / TILE, nj);
    for (S32 tp = 0; tp < npairs; tp++) {
      const S32 i = i0 + tp * 2 * TILE;
      for (S32 tj = jb; tj < je; tj++) {
        const S32 j = j0 + tj * TILE;
        const U8* pIn = pEchoByte(f, i, j);
        __m256i a[16], b[16];
        for (int q = 0; q < 16; q++) {
          const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + q * COLUMN));
          const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pIn + (TILE + q) * COLUMN));
          a[q] = _mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1);
        }
        for (int k = 0; k < 8; k++) {
          b[k] = _mm256_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
          b[k + 8] = _mm256_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
        }
        for (int k = 0; k < 8; k++) {
          a[k] = _mm256_unpacklo_epi16(b[2 * k], b[2 * k + 1]);
          a[k + 8] = _mm256_unpackhi_epi16(b[2 * k], b[2 * k + 1]);
        }
        for (int k = 0; k < 8; k++) {
          b[k] = _mm256_unpacklo_epi32(a[2 * k], a[2 * k + 1]);
          b[k + 8] = _mm256_unpackhi_epi32(a[2 * k], a[2 * k + 1]);
        }
        const std::ptrdiff_t o = tEchoOffset(f, i, j);
        for (int k = 0; k < 8; k++) {
          const std::ptrdiff_t r0 = o - kBitReversed[k] * f.pitch, r1 = o - kBitReversed[k + 8] * f.pitch;
          const __m256i x = _mm256_unpacklo_epi64(b[2 * k], b[2 * k + 1]);
          const __m256i y = _mm256_unpackhi_epi64(b[2 * k], b[2 * k + 1]);
          vEchoRowAvx2(_mm256_permute4x64_epi64(x, 0xD8), lo, hi, f.pOrigin + r0, f.pBelow + r0);
          vEchoRowAvx2(_mm256_permute4x64_epi64(y, 0xD8), lo, hi, f.pOrigin + r1, f.pBelow + r1);
        }
      }
    }
  }
}

BOOLEAN bEchoSquares(void) {
  static const bool s_bSsse3 = __builtin_cpu_supports("ssse3");
  return s_bSsse3 ? TRUE : FALSE;
}

void vEchoSquares(const EchoFrame& f, S32 i0, S32 ni, S32 j0, S32 nj) {
  static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
  S32 done = 0;
  if (s_bAvx2 && s_u32WidestEchoPass >= 2) {
    vEchoSquarePairsAvx2(f, i0, ni / 2, j0, nj);
    done = ni / 2 * 2;
  }
  if (done < ni) vEchoSquaresSsse3(f, i0 + done * TILE, ni - done, j0, nj);
}

#elif defined(__ARM_NEON) && defined(__aarch64__)
// As the SSSE3 pass: the table look-up of 16 bytes, the interleaves by zips.
inline void vEchoRowNeon(uint8x16_t v, uint8x16_t lo, uint8x16_t hi, U16* pRow, const U16* pBelow) {
  const uint8x16_t keep = vceqzq_u8(v);
  const uint8x16_t idx = vandq_u8(v, vdupq_n_u8(15));
  const uint8x16_t l = vqtbl1q_u8(lo, idx), h = vqtbl1q_u8(hi, idx);
  uint16x8_t c0 = vreinterpretq_u16_u8(vzip1q_u8(l, h)), c1 = vreinterpretq_u16_u8(vzip2q_u8(l, h));
  if (vmaxvq_u8(keep) != 0) {
    c0 = vbslq_u16(vreinterpretq_u16_u8(vzip1q_u8(keep, keep)), vld1q_u16(pBelow), c0);
    c1 = vbslq_u16(vreinterpretq_u16_u8(vzip2q_u8(keep, keep)), vld1q_u16(pBelow + 8), c1);
  }
  vst1q_u16(pRow, c0);
  vst1q_u16(pRow + 8, c1);
}

BOOLEAN bEchoSquares(void) { return TRUE; }

void vEchoSquares(const EchoFrame& f, S32 i0, S32 ni, S32 j0, S32 nj) {
  const EchoTables tables(f);
  const uint8x16_t lo = vld1q_u8(tables.au8Lo), hi = vld1q_u8(tables.au8Hi);
  for (S32 jb = 0; jb < nj; jb += TILE_BAND / TILE) {
    const S32 je = std::min(jb + TILE_BAND / TILE, nj);
    for (S32 ti = 0; ti < ni; ti++) {
      const S32 i = i0 + ti * TILE;
      for (S32 tj = jb; tj < je; tj++) {
        const S32 j = j0 + tj * TILE;
        const U8* pIn = pEchoByte(f, i, j);
        uint8x16_t a[16], b[16];
        for (int q = 0; q < 16; q++) a[q] = vld1q_u8(pIn + q * COLUMN);
        for (int k = 0; k < 8; k++) {
          b[k] = vzip1q_u8(a[2 * k], a[2 * k + 1]);
          b[k + 8] = vzip2q_u8(a[2 * k], a[2 * k + 1]);
        }
        for (int k = 0; k < 8; k++) {
          const uint16x8_t x = vreinterpretq_u16_u8(b[2 * k]), y = vreinterpretq_u16_u8(b[2 * k + 1]);
          a[k] = vreinterpretq_u8_u16(vzip1q_u16(x, y));
          a[k + 8] = vreinterpretq_u8_u16(vzip2q_u16(x, y));
        }
        for (int k = 0; k < 8; k++) {
          const uint32x4_t x = vreinterpretq_u32_u8(a[2 * k]), y = vreinterpretq_u32_u8(a[2 * k + 1]);
          b[k] = vreinterpretq_u8_u32(vzip1q_u32(x, y));
          b[k + 8] = vreinterpretq_u8_u32(vzip2q_u32(x, y));
        }
        const std::ptrdiff_t o = tEchoOffset(f, i, j);
        for (int k = 0; k < 8; k++) {
          const std::ptrdiff_t r0 = o - kBitReversed[k] * f.pitch, r1 = o - kBitReversed[k + 8] * f.pitch;
          const uint64x2_t x = vreinterpretq_u64_u8(b[2 * k]), y = vreinterpretq_u64_u8(b[2 * k + 1]);
          vEchoRowNeon(vreinterpretq_u8_u64(vzip1q_u64(x, y)), lo, hi, f.pOrigin + r0, f.pBelow + r0);
          vEchoRowNeon(vreinterpretq_u8_u64(vzip2q_u64(x, y)), lo, hi, f.pOrigin + r1, f.pBelow + r1);
        }
      }
    }
  }
}

#else
BOOLEAN bEchoSquares(void) { return FALSE; }
void vEchoSquares(const EchoFrame&, S32, S32, S32, S32) {}
#endif
#undef ECHO_SSSE3
#undef ECHO_AVX2


// The window's pixels that show the picture (columns i0..i1-1, rows
// j0..j1-1: within both the picture and the buffer) and their frame, the
// frame itself below; FALSE when there are none.
struct EchoArea {
  S32 i0, i1, j0, j1;
};
BOOLEAN bEchoFrame(BITMAP* pB, const WINDOW_LOCATION& w, const RADAR_IMAGE_DATA_STRUCT* pImage, EchoFrame& f,
                   EchoArea& a) {
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
  if (width <= 0 || height <= 0) return FALSE;
  const S32 Y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  f.column0 = 511 - (width >> 1);
  f.row0 = 511 - ((height - Y) >> 1) - Y;
  f.pImage = pImage;
  // The palette for every sample value: the echoes above 8 (samples hold
  // 0..15, the table 9 entries) take the strongest echo's colour.
  const COLOR* pRow = s_aRadarColorPalette[u32Palette()];
  for (U32 v = 0; v < 16; v++) f.aColour[v] = pRow[v <= 8 ? v : 7];
  const S32 pitch = (S32)pB->__u32PixelWidthOfBuffer;
  a.i0 = std::max(0, std::max(-f.column0, -w.s32ClipLeft));
  a.i1 = std::min(width, std::min((S32)RADAR_IMAGE_SIZE - f.column0, pitch - w.s32ClipLeft));
  a.j0 = std::max(0, -f.row0);
  a.j1 = std::min(height, std::min((S32)RADAR_IMAGE_SIZE - f.row0, pB->pixels_high_full_screen));
  if (a.i1 <= a.i0 || a.j1 <= a.j0) return FALSE;
  f.pitch = pitch;
  f.pOrigin = reinterpret_cast<U16*>(pB->pBuffer) + (std::ptrdiff_t)(pB->pixels_high_full_screen - 1) * pitch +
              w.s32ClipLeft;
  f.pBelow = f.pOrigin;
  return TRUE;
}

void vEchoes(const EchoFrame& f, const EchoArea& a) {
  const S32 w = a.i1 - a.i0, h = a.j1 - a.j0;
  if (w < TILE || h < TILE || s_u32WidestEchoPass == 0 || !bEchoSquares()) {
    vEchoesByPixel(f, a.i0, a.i1, a.j0, a.j1);
    return;
  }
  // Whole squares of 16 x 16; what is left at the right and the top by one
  // more column or row of squares flush with the edge. These overlap the
  // squares drawn before, which is harmless: a pixel drawn again takes the
  // same colour, or keeps the same pixel below.
  const S32 ni = w / TILE, nj = h / TILE;
  vEchoSquares(f, a.i0, ni, a.j0, nj);
  if (w % TILE != 0) vEchoSquares(f, a.i1 - TILE, 1, a.j0, nj);
  if (h % TILE != 0) vEchoSquares(f, a.i0, ni, a.j1 - TILE, 1);
  if (w % TILE != 0 && h % TILE != 0) vEchoSquares(f, a.i1 - TILE, 1, a.j1 - TILE, 1);
}

// The frame of a window that spans the whole bitmap (see bBlockCopy) with
// the picture on every pixel: the echoes over the pre-drawn layer in one
// pass, read from the layer where a byte is 0, instead of the layer copied
// first and drawn over. FALSE (nothing drawn) for any other window.
// s_DrawLock held.
BOOLEAN bEchoesOverPreDrawnLocked(BITMAP* pB, const WINDOW_LOCATION& w, const RADAR_IMAGE_DATA_STRUCT* pImage) {
  EchoFrame f;
  EchoArea a;
  if (!bBlockCopy(pB, w) || !bEchoFrame(pB, w, pImage, f, a)) return FALSE;
  if (a.i0 != 0 || a.i1 != PRE_W || a.j0 != 0 || a.j1 != PRE_H) return FALSE;
  f.pBelow = reinterpret_cast<const U16*>(s_PreDrawnBuffer) + (std::ptrdiff_t)(PRE_H - 1) * PRE_W;
  vEchoes(f, a);
  return TRUE;
}

}  // namespace

void T_RADAR_vColorBitmap(BITMAP* pB, const WINDOW_LOCATION& w, const RADAR_IMAGE_DATA_STRUCT* pImage) {
  EchoFrame f;
  EchoArea a;
  if (bEchoFrame(pB, w, pImage, f, a)) vEchoes(f, a);
}

BOOLEAN T_RADAR_bSectorInRange(U32 u32Segment, U32 u32Lo, U32 u32Hi) {
  const U32 s = u32Segment < u32Lo ? u32Segment + 1024 : u32Segment;
  return u32Lo <= s && s <= u32Hi ? TRUE : FALSE;
}

void T_RADAR_vFillArc(BITMAP* pB, POINT c, U32 u32Start, U32 u32End, S8 s8Direction) {
  U32 lo = s8Direction == -1 ? u32End : u32Start;
  U32 hi = s8Direction == -1 ? u32Start : u32End;
  if (hi < lo) hi += 1024;
  const U8 u8Alpha = T_INFO_u8ConvertAlphaVector(86u | (140u << 8) | (140u << 16));
  const auto put = [&](S32 x, S32 y, S32 seg) {
    if (T_RADAR_bSectorInRange((U32)(seg & 1023), lo, hi)) G_PIXEL_vPutAlpha(pB, x, y, WHITE, u8Alpha);
  };
  // From row 240: the four pixels at the range on the axes belong to the
  // annulus too.
  for (S32 y = 240; y >= 1; y--) {
    S32 seg = 0;
    for (S32 x = 0; x <= y; x++) {
      const S32 q = x * x + y * y;
      if (q > 57600) break;
      if (q <= 3) continue;
      if (x == 0) {
        put(c.x, c.y + y, 0);
        put(c.x, c.y - y, 512);
        put(c.x + y, c.y, 256);
        put(c.x - y, c.y, 768);
        continue;
      }
      const float S = (float)((y << 16) / x);
      while (seg <= 126 && S <= fpTangentTable4096[4 * (seg + 1)]) seg++;
      put(c.x + x, c.y + y, seg);
      put(c.x - x, c.y + y, 1023 - seg);
      // Segment s is bearings s to s + 1 of the first octant: mirrored, the
      // octants that run clockwise from 256, 512 and 768 start at those.
      put(c.x - x, c.y - y, 512 + seg);
      put(c.x + x, c.y - y, 511 - seg);
      if (x != y) {
        put(c.x + y, c.y + x, 255 - seg);
        put(c.x - y, c.y + x, 768 + seg);
        put(c.x - y, c.y - x, 767 - seg);
        put(c.x + y, c.y - x, 256 + seg);
      }
    }
  }
}

void T_RADAR_vDrawView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  const WINDOW_LOCATION w = pWindowSpec->drawWindow;
  s_CursorWindow = w;
  BOOLEAN bTimed = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("CRXT"), &bTimed, nullptr, nullptr)) bTimed = FALSE;
  const BOOLEAN bPositionValid = bSetupNVI(pBitmap, w);
  const POINT c = s_NVI.CenterOffset;
  // The echoes, unless drawn with the pre-drawn layer's copy.
  BOOLEAN bEchoes = rd.eRadarState > RADAR_STATE_READY || bTimed ? TRUE : FALSE;
  {
    std::lock_guard<std::mutex> hold(s_DrawLock);
    if (!s_bBitmapInit) {
      G_BUFFERS_pCreateBitmap(PRE_W, PRE_H, &s_PreDrawnBitmap, s_PreDrawnBuffer);
      G_BMP_vSet(&s_PreDrawnBitmap, 0x0000);
      s_bBitmapInit = TRUE;
    }
    if (rd.eCurrentView != s_eLastView || w.s32ClipLeft != s_s32LeftEdge || c.x != s_PreDrawCenter.x ||
        c.y != s_PreDrawCenter.y) {
      s_eLastView = rd.eCurrentView;
      s_s32LeftEdge = w.s32ClipLeft;
      s_s32ClipTop = w.s32ClipTop;
      s_PreDrawCenter = c;
      vPreDrawLocked();
      log_me("radar view: picture centred at %d, %d", (int)c.x, (int)c.y);
    }
    if (!s_bPreDrawViewReady) return;
    if (bEchoes && bEchoesOverPreDrawnLocked(pBitmap, w, &s_RadarImageData)) {
      bEchoes = FALSE;
    } else {
      if (!bBlockCopy(pBitmap, w)) G_BMP_vSet(pBitmap, 0x0000);
      vCopyBitmap(pBitmap, w);
    }
  }
  if (bEchoes) T_RADAR_vColorBitmap(pBitmap, w, &s_RadarImageData);
  vSectorLines(pBitmap, c);
  vCursorLine();
  if (rd.bNavigationOverlayOn) T_NAV_vDrawRadarOverlay(&s_NVI, FALSE, FALSE);
  if (rd.bAisOverlayOn && bPositionValid) T_NAV_vDrawRadarAisOverlay(&s_NVI);
  vEblVrm(pBitmap, c);
  vReadoutBoxes(pBitmap, w.s32ClipLeft, FALSE);
}

void T_RADAR_vPreDrawView(void) {
  std::lock_guard<std::mutex> hold(s_DrawLock);
  vPreDrawLocked();
}

void T_RADAR_vDrawRadarOverlayLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  const WINDOW_LOCATION w = pWindowSpec->drawWindow;
  const S32 Y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const PIXEL savedLeft = pBitmap->s32ClipLeft, savedBottom = pBitmap->s32ClipBottom;
  pBitmap->s32ClipLeft = w.s32ClipLeft;
  pBitmap->s32ClipBottom = Y;
  const POINT c = s_NVI.CenterOffset;
  if (rd.bHeadingLineAdjustmentInProgress)
    vDrawHeadingLineAdjustment(pBitmap, c, w.s32ClipTop);
  else if (rd.bEblVrmInProgress)
    vDrawCreateEblVrm(pBitmap, c);
  else if (rd.bSectorBlankingInProgress)
    vDrawSectorBlanking(pBitmap, c);
  vReadoutBoxes(pBitmap, w.s32ClipLeft, TRUE);
  pBitmap->s32ClipLeft = savedLeft;
  pBitmap->s32ClipBottom = savedBottom;
}

void T_RADAR_vDrawRadarInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, pWindowSpec);
  if (T_INFO_bFCIDNonZero(FCID("ICAC")) && T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT))
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, pWindowSpec, POINT{0, 0});
}

float T_RADAR_fCalcPixelsPerMM(void) {
  POSITION pos = {0.0, 0.0};
  float fLat = 0.0f, fLon = 0.0f;
  if (bFetchValidFloat(FCID("ILTD"), &fLat) && bFetchValidFloat(FCID("ILND"), &fLon)) {
    pos.lat = fLat;
    pos.lon = fLon;
  }
  POINT b = {0, 0}, r = {0, 0};
  nv_DegrToMeter(&pos, &b);
  float fRange = rd.fRadarRangeInNM;
  if (H_DATABASE_bFetchFloat(FCID("CRRG"), &fRange, nullptr, nullptr)) rd.fRadarRangeInNM = fRange;
  pos.lat += (double)(float)((double)rd.fRadarRangeInNM / 60.0);
  nv_DegrToMeter(&pos, &r);
  const float d = (float)(b.y - r.y);
  if (d == 0.0f) return 0.0f;
  return std::fabs(240.0f / d);
}

void T_RADAR_vSetReadoutBoxDrawing(void) { s_ReadoutBoxDraw = READOUTBOX_DRAW_IN_WAYPOINTBOX; }

WINDOW_LOCATION T_RADAR_tCursorWindow(void) { return s_CursorWindow; }

const NAV_VIEW_INFO* T_RADAR_pViewInfo(void) { return &s_NVI; }

void T_RADAR_vSetWidestEchoPassForTest(U32 u32Widest) { s_u32WidestEchoPass = u32Widest; }

void T_RADAR_vResetDrawingForTest(void) {
  std::lock_guard<std::mutex> hold(s_DrawLock);
  s_bBitmapInit = FALSE;
  s_bPreDrawViewReady = FALSE;
  s_eLastView = NO_VIEW_PRIORITY;
  s_s32LeftEdge = -1;
  s_ReadoutBoxDraw = READOUTBOX_NOT_DRAWING;
}
