// Polylines and tracks over the chart-like views.
#include "overlay/t_nav_tracks.h"

#include <algorithm>
#include <cstdlib>

#include "chart/u_chart_generic.h"
#include "chartkit/gr_icon.h"
#include "chartkit/gr_line.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_tracks.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"

namespace {

constexpr S32 TRACK_DASH_PATTERN = 49;

// An offset inside the square (or on its border) to its pixel, in place.
void vProject(NAV_VIEW_INFO* pNVI, POINT* pPt, BOOLEAN bRadar) {
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(pPt, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->fPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(pPt, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
}

POINT ptProject(NAV_VIEW_INFO* pNVI, POINT pt, BOOLEAN bRadar) {
  vProject(pNVI, &pt, bRadar);
  return pt;
}

bool bInside(POINT p, S32 m) { return p.x > -m && p.x < m && p.y > -m && p.y < m; }

// Both beyond the same edge: the segment cannot cross the square.
bool bSameSideOut(POINT p, POINT q, S32 m) {
  return (p.x < -m && q.x < -m) || (p.x > m && q.x > m) || (p.y < -m && q.y < -m) || (p.y > m && q.y > m);
}

// The track's square: the window's larger side in MM.
S32 s32TrackLimit(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  const S32 w = pNVI->pBitmap != nullptr ? std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high)
                                         : std::max(pNVI->nWindowWidth, pNVI->nWindowHeight);
  if (w <= 0) return 0;
  if (bRadar) {
    if (!(pNVI->fPixelsPerMM > 0.0f)) return 0;
    const double t = (double)w / (double)pNVI->fPixelsPerMM;
    return t >= (double)INT32_MAX ? INT32_MAX : (S32)t;
  }
  if (pNVI->nPixelsPerMMM <= 0) return 0;
  const S64 t = ((S64)w << 20) / pNVI->nPixelsPerMMM;
  return (S32)std::min<S64>(t, INT32_MAX);
}

// "Contour following" of the trolling motor: the current track does not
// reach to the boat meanwhile (the tick adds no points then either).
bool bFollowingContour(void) {
  U32 glmd = 0;
  return H_DATABASE_bFetchU32(FCID("GLMD"), &glmd, nullptr, nullptr) && glmd == 9;
}

}  // namespace

void T_NAV_vRenderPolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pptBuffer == nullptr || pNVI == nullptr || nPointCount <= 0) return;
  const S32 m = bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
  if (m <= 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  bool bLastVisible = bInside(pptBuffer[0], m);
  if (bLastVisible) {
    const POINT p = ptProject(pNVI, pptBuffer[0], bRadar);
    gr_SetAbsPenPos(gc, p.x, p.y);
  }
  for (S32 i = 1; i < nPointCount; i++) {
    const POINT q = pptBuffer[i - 1], p = pptBuffer[i];
    if (bLastVisible && bInside(p, m)) {
      const POINT px = ptProject(pNVI, p, bRadar);
      gr_DrawAbsLine(gc, px.x, px.y);
      continue;
    }
    if (!bLastVisible && bSameSideOut(p, q, m)) continue;
    POINT a = q, b = p;
    U_NAV_vClipLineToBox(&a, &b, -m, m);
    const POINT pa = ptProject(pNVI, a, bRadar), pb = ptProject(pNVI, b, bRadar);
    gr_SetAbsPenPos(gc, pa.x, pa.y);
    gr_DrawAbsLine(gc, pb.x, pb.y);
    bLastVisible = b.x == p.x && b.y == p.y;
  }
}

void T_NAV_vRenderTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style, U32 u32Color,
                        BOOLEAN bRadar) {
  if (pTrack == nullptr || pNVI == nullptr) return;
  // 1.
  BOOLEAN bVisible = TRUE;
  if (bCurrentTrack && H_DATABASE_bFetchBoolean(FCID("SCTV"), &bVisible, nullptr, nullptr) && !bVisible) return;
  // 2.
  const S32 t = s32TrackLimit(pNVI, bRadar);
  if (t <= 0) return;
  // 3.
  U32 spal = 0;
  H_DATABASE_bFetchU32(FCID("SPAL"), &spal, nullptr, nullptr);
  if (u32Color == 15 && spal == 1)
    u32Color = 0;
  else if (u32Color == 12 && spal == 2)
    u32Color = 15;
  else if (u32Color == 0 && spal == 3)
    u32Color = 15;
  // 4.
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const bool bCrumbs = u32Style == TRACK_STYLE_BREADCRUMBS;
  // 5.
  gr_SetColor(gc, (SINT)u32Color);
  if (!bCrumbs) {
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPixelSize(gc, 1);
    if (u32Style == TRACK_STYLE_SHORT_DASHED_LINE) {
      gr_SetPatternType(gc, TRACK_DASH_PATTERN);
      gr_SetPatternIndex(gc, 0);
      gr_ResetPattern(gc);
      gr_SetPatternStatus(gc, TRUE);
    } else if (u32Style == TRACK_STYLE_WIDE_LINE) {
      gr_SetDrawingTool(gc, BRUSH);
      gr_SetPixelSize(gc, 2);
    }
  }
  // 6.
  const SINT nSlot = bCurrentTrack ? NAV_BREADCRUMB_SLOT_CURRENT : NAV_BREADCRUMB_SLOT_SAVED;
  POINT crumb = {-1000, -1000};
  bool bLastVisible = false;
  // The points of the line being drawn, handed to the raster library as one
  // connected line when the line breaks, the buffer is full or the track
  // ends. Each point is transformed and projected in place in the buffer's
  // next slot, and the points on the pixel before them are taken out only
  // when the buffer is handed on: so no point waits for the one before it,
  // and none is read back whole right after a call wrote its halves.
  constexpr SINT RUN = 256;
  POINT run[RUN];
  SINT nRun = 0;
  POINT last = {INT32_MIN, INT32_MIN};  // the point before the buffer's first
  const auto flush = [&] {
    if (nRun == 0) return;
    // A line to the pixel the pen is on draws nothing (a line never draws
    // its own end point): most points of a track zoomed out are such.
    SINT n = 0;
    for (SINT i = 0; i < nRun; i++) {
      const S32 x = run[i].x, y = run[i].y;
      run[n].x = x;
      run[n].y = y;
      n += (x != last.x) | (y != last.y);
      last.x = x;
      last.y = y;
    }
    if (n != 0) gr_DrawAbsPolyLine(gc, run, n);
    nRun = 0;
  };
  U16 it = 0, depth = 0;
  POINT pt{};
  for (;;) {
    const TRACKPOINT_TYPE e = U_NAV_eScanTrack(pTrack, &it, &pt, &depth);
    if (e == TRACKPOINT_INVALID) break;
    POINT* const slot = &run[nRun];
    *slot = pt;
    T_NAV_vTransformPoint(pNVI, slot);
    if (slot->x <= -t || slot->x >= t || slot->y <= -t || slot->y >= t) {
      bLastVisible = false;
      continue;
    }
    vProject(pNVI, slot, bRadar);
    const bool bNormal = e == TRACKPOINT_NORMAL;
    if (bCrumbs) {
      const S32 x = slot->x, y = slot->y;
      if (std::abs(x - crumb.x) > 3 || std::abs(y - crumb.y) > 3) {
        gr_SetAbsPenPos(gc, x - 1, y - 1);
        if (bNormal) gr_PrintBitmapWithType(gc, nSlot, 0);
        crumb = {x, y};
      }
    } else if (bLastVisible && bNormal) {
      if (++nRun == RUN) flush();
    } else {
      // The first point after a gap starts the next line: it never joins
      // the point before, but the point after it joins it.
      flush();
      last.x = slot->x;
      last.y = slot->y;
      gr_SetAbsPenPos(gc, last.x, last.y);
    }
    bLastVisible = true;
  }
  if (bCrumbs) return;
  flush();
  // 7.
  if (bCurrentTrack && bLastVisible && !bFollowingContour()) {
    POINT boat = pNVI->ptBoatMM;
    T_NAV_vTransformPoint(pNVI, &boat);
    if (boat.x > -t && boat.x < t && boat.y > -t && boat.y < t) {
      const POINT px = ptProject(pNVI, boat, bRadar);
      gr_DrawAbsLine(gc, px.x, px.y);
    }
  }
  // 8.
  gr_SetPatternStatus(gc, FALSE);
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
}

void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || U_CHART_GENERIC_bIsPOSMode()) return;
  const S32 m = bRadar ? T_NAV_s32RadarClipLimitMM(pNVI) : T_NAV_s32ChartClipLimitMM(pNVI);
  if (m <= 0) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  S32 index = -1;
  TRACK_HEADER* pHeader = nullptr;
  while (T_NAV_bScanVisibleTracks(pNVI->ptCenterMM, m, &index, &pHeader)) {
    if (index < 0 || pHeader == nullptr || pHeader->u16Count == 0) continue;
    TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(index);
    if (pTrack != nullptr && pTrack->sHeader.u16Count != 0)
      T_NAV_vRenderTrack(pTrack, pNVI, FALSE, T_NAV_nGetTrackStyle((U32)index), T_NAV_nGetTrackColor((U32)index),
                         bRadar);
    T_NAV_NVRAM_vReleaseTrack();
  }
}
