// The radar picture: each frame of a radar view (T_RADAR_vDrawView) is the
// pre-drawn layer (range rings, heading marker, bearing scale) copied in,
// the echoes of the view's copy of the radar picture written over it through
// the palette, then the blanked sector's limits, the line to the cursor, the
// navigation objects, the AIS targets and the EBL/VRM markers. The overlay
// layer of the edit modes draws the heading line, the marker or the sector
// being edited; the sector fill blends an annulus by a one-octant scan.
//
// Invariants: the pre-drawn layer is rebuilt on the radar task (a range or
// setting change) and on the view task (a view or window change), and each
// frame copies it on the view task: the rebuild and the copy both hold
// s_DrawLock, so a frame never copies a half-built layer. The frame keeps
// copies of the window values it rebuilt for, never the caller's pointer.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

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
#include "nav/nv_mercator.h"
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

}  // namespace

void T_RADAR_vColorBitmap(BITMAP* pB, const WINDOW_LOCATION& w, const RADAR_IMAGE_DATA_STRUCT* pImage) {
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
  if (width <= 0 || height <= 0) return;
  const S32 Y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const S32 column0 = 511 - (width >> 1);
  const S32 row0 = 511 - ((height - Y) >> 1) - Y;
  // The palette for every sample value: the echoes above 8 (samples hold
  // 0..15, the table 9 entries) take the strongest echo's colour.
  const COLOR* pRow = s_aRadarColorPalette[u32Palette()];
  COLOR aColour[16];
  for (U32 v = 0; v < 16; v++) aColour[v] = pRow[v <= 8 ? v : 7];
  U16* pPixels = reinterpret_cast<U16*>(pB->pBuffer);
  const S32 pitch = (S32)pB->__u32PixelWidthOfBuffer;
  // Only columns and rows within both the picture and the buffer.
  const S32 i0 = std::max(0, std::max(-column0, -w.s32ClipLeft));
  const S32 i1 = std::min(width, std::min((S32)RADAR_IMAGE_SIZE - column0, pitch - w.s32ClipLeft));
  const S32 j0 = std::max(0, -row0);
  const S32 j1 = std::min(height, std::min((S32)RADAR_IMAGE_SIZE - row0, pB->pixels_high_full_screen));
  // The picture is kept by columns and the screen by rows: blocks of 64 x 64
  // keep both in the cache, each column read in one run.
  constexpr S32 BLOCK = 64;
  for (S32 jb = j0; jb < j1; jb += BLOCK) {
    const S32 je = std::min(jb + BLOCK, j1);
    for (S32 ib = i0; ib < i1; ib += BLOCK) {
      const S32 ie = std::min(ib + BLOCK, i1);
      for (S32 i = ib; i < ie; i++) {
        const U8* __restrict pIn = pImage->u8ImageLayout[column0 + i];
        U16* __restrict pOut = pPixels + (size_t)(pB->pixels_high_full_screen - 1) * (size_t)pitch + w.s32ClipLeft + i;
        for (S32 j = jb; j < je; j++) {
          const U8 v = pIn[row0 + j];
          if (v != 0) pOut[-(ptrdiff_t)j * pitch] = aColour[v & 15];
        }
      }
    }
  }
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
    if (!bBlockCopy(pBitmap, w)) G_BMP_vSet(pBitmap, 0x0000);
    vCopyBitmap(pBitmap, w);
  }
  if (rd.eRadarState > RADAR_STATE_READY || bTimed) T_RADAR_vColorBitmap(pBitmap, w, &s_RadarImageData);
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

void T_RADAR_vResetDrawingForTest(void) {
  std::lock_guard<std::mutex> hold(s_DrawLock);
  s_bBitmapInit = FALSE;
  s_bPreDrawViewReady = FALSE;
  s_eLastView = NO_VIEW_PRIORITY;
  s_s32LeftEdge = -1;
  s_ReadoutBoxDraw = READOUTBOX_NOT_DRAWING;
}
