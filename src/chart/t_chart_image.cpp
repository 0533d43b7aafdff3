// Chart image cache and chart memory arena.
//
// Invariants (under resource 21): every image of the first
// s_nChartImageCount slots is in exactly one of the unused list (singly
// linked through pOlder) or the age list (doubly linked, pOlder towards
// the oldest); images beyond the count lie under chart data and are in
// neither. An image being drawn is in the age list with scale 7 and
// rotation -5, which no lookup asks for, until the drawing sets its real
// scale.
//
// The arena's allocation position moves only on the chart task while charts
// are reloaded, and only then are its pages given back (no image is drawn
// or shown meanwhile: the lists are empty, and the pages read as zeros when
// next touched). Chart data is handed out 8-byte aligned (it holds doubles);
// sizes that come from cards go through T_CHART_pvMallocFromCard, which
// answers "no room" instead of resetting the unit and always leaves one
// image to draw into.
#include "chart/t_chart_image.h"

#include <atomic>

#include <stdint.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <mutex>

#include "chart/t_chart.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/u_nav.h"
#include "platform/error.h"
#include "platform/u_reset.h"

namespace {

constexpr U32 SLOT_WORDS = CHART_IMAGE_SLOT_BYTES / 4;
constexpr S32 WORLD_WIDTH_MM = 40076600;
constexpr int BACKGROUND_COLOUR = 100;
constexpr S64 FAR_PIXELS = 1 << 20;

alignas(4096) U32 s_au32Arena[CHART_ARENA_SLOTS][SLOT_WORDS];
CHART_IMAGE s_aImages[CHART_IMAGE_COUNT];
BITMAP s_aBitmaps[CHART_IMAGE_COUNT];
CHART_IMAGE* s_pUnused = nullptr;
CHART_IMAGE* s_pNewest = nullptr;
CHART_IMAGE* s_pOldest = nullptr;
S32 s_nChartImageCount = CHART_IMAGE_COUNT;
// Bytes below the lowest chart data: the arena's size when none is allocated.
U32 s_u32MallocOffset = CHART_ARENA_BYTES;
S32 s_nBorderPixelsLeft = 0, s_nBorderPixelsRight = 0, s_nBorderPixelsBottom = 0, s_nBorderPixelsTop = 0;
std::once_flag s_once;

U8* pu8Base(void) { return reinterpret_cast<U8*>(&s_au32Arena[0][0]); }

// The bitmaps over the arena slots exist from the first use on; all images
// start unused.
void vEnsure(void) {
  std::call_once(s_once, [] {
    for (S32 i = 0; i < CHART_IMAGE_COUNT; i++) {
      G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &s_aBitmaps[i], s_au32Arena[i]);
      s_aImages[i].pBitmap = &s_aBitmaps[i];
      s_aImages[i].nChartScale = CHART_IMAGE_SCALE_IN_PROGRESS;
      s_aImages[i].nChartRotation = CHART_IMAGE_ROTATION_IN_PROGRESS;
    }
    L_MUTEX_LockWait(RES_CHART_IMAGES);
    T_CHART_vInvalidateChartImages();
    L_MUTEX_Unlock(RES_CHART_IMAGES);
  });
}

void vUnlinkFromAgeList(CHART_IMAGE* p) {
  if (p->pOlder != nullptr)
    p->pOlder->pNewer = p->pNewer;
  else
    s_pOldest = p->pNewer;
  if (p->pNewer != nullptr)
    p->pNewer->pOlder = p->pOlder;
  else
    s_pNewest = p->pOlder;
  p->pOlder = p->pNewer = nullptr;
}

void vMakeNewest(CHART_IMAGE* p) {
  p->pNewer = nullptr;
  p->pOlder = s_pNewest;
  if (s_pNewest != nullptr)
    s_pNewest->pNewer = p;
  else
    s_pOldest = p;
  s_pNewest = p;
}

// A map header comes from a card and may hold any values: the sums and
// products below are taken in 128 bits (32-bit inputs cannot overflow
// them) and a pixel beyond the 32-bit plane saturates, so that such an
// image is skipped as lying far away rather than found at a wrapped pixel.
S32 nSaturate(__int128 v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (S32)v; }

S32 nShift(__int128 q, S32 nScaling) {
  if (nScaling > 0) {
    if (nScaling > 62) return q < 0 ? -1 : 0;
    return nSaturate((q + ((__int128)1 << (nScaling - 1))) >> nScaling);
  }
  // Beyond 2^32 times any non-zero value is beyond the plane anyway.
  if (nScaling < 0) return nSaturate(q * ((__int128)1 << (nScaling < -32 ? 32 : -nScaling)));
  return nSaturate(q);
}

// The pixel of a point (Mercator metres) in the raster of the image's map,
// with the map's bounds, resolutions, view and zoom.
POINT ptMapPixel(const MAPCONTEXT2& m, const POINT& ptMM) {
  const MAPHEADER2& h = m.sMapHeader;
  __int128 dx = (__int128)ptMM.x - m.sMapView.sLeftBottomInMM.x;
  if (dx < 0) dx += WORLD_WIDTH_MM;
  __int128 w = (__int128)h.slRightInMercatorMeters - h.slLeftInMercatorMeters;
  if (w < 0) w += WORLD_WIDTH_MM;
  const __int128 qx = w != 0 ? dx * h.slResolutionX / w : 0;
  const __int128 height = (__int128)h.slTopInMercatorMeters - h.slBottomInMercatorMeters;
  const __int128 qy = height != 0 ? ((__int128)ptMM.y - m.sMapView.sLeftBottomInMM.y) * h.slResolutionY / height : 0;
  POINT pt;
  pt.x = nShift(qx, m.sMapZoom.iScaling);
  pt.y = nShift(qy, m.sMapZoom.iScaling);
  return pt;
}

bool bSamePath(const char* pcImage, const char* pcWanted) {
  return pcWanted != nullptr && strlen(pcWanted) < sizeof(CHART_IMAGE::PathID) && strcmp(pcImage, pcWanted) == 0;
}

// Images in the slots below chart data that starts at byte u32Offset.
void vDropCount(U32 u32Offset) {
  const S32 n = std::min<S32>(static_cast<S32>(u32Offset / CHART_IMAGE_SLOT_BYTES), CHART_IMAGE_COUNT);
  if (n >= s_nChartImageCount) return;
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  s_nChartImageCount = n;
  T_CHART_vInvalidateChartImages();
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

}  // namespace

S32 T_CHART_nAbsRotationDiff(S32 a, S32 b) {
  S32 d = (a - b) % 360;
  if (d < 0) d += 360;
  return d <= 180 ? d : 360 - d;
}

void T_CHART_vInvalidateChartImages(void) {
  const S32 n = s_nChartImageCount;
  for (S32 i = 0; i < n; i++) {
    s_aImages[i].pOlder = i + 1 < n ? &s_aImages[i + 1] : nullptr;
    s_aImages[i].pNewer = nullptr;
  }
  s_pUnused = n > 0 ? &s_aImages[0] : nullptr;
  s_pNewest = s_pOldest = nullptr;
}

void T_CHART_vFreeAll(void) {
  vEnsure();
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  s_u32MallocOffset = CHART_ARENA_BYTES;
  s_nChartImageCount = CHART_IMAGE_COUNT;
  // The slots that chart data held join the lists again.
  T_CHART_vInvalidateChartImages();
  // Nothing in the arena is wanted any more: its pages are the system's
  // until drawn or carved again, so that a card taken out gives back what
  // its charts and images held.
  madvise(pu8Base(), CHART_ARENA_BYTES, MADV_DONTNEED);
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

S32 T_CHART_nChartImageCount(void) {
  vEnsure();
  return s_nChartImageCount;
}

void T_CHART_vSetBorderPixels(S32 nLeft, S32 nRight, S32 nBottom, S32 nTop) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  s_nBorderPixelsLeft = nLeft;
  s_nBorderPixelsRight = nRight;
  s_nBorderPixelsBottom = nBottom;
  s_nBorderPixelsTop = nTop;
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

void T_CHART_vGetBorderPixels(S32* pnLeft, S32* pnRight, S32* pnBottom, S32* pnTop) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  *pnLeft = s_nBorderPixelsLeft;
  *pnRight = s_nBorderPixelsRight;
  *pnBottom = s_nBorderPixelsBottom;
  *pnTop = s_nBorderPixelsTop;
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

namespace {
std::atomic<U32> s_au32Changes[CHART_IMAGE_COUNT];
}  // namespace

CHART_IMAGE* T_CHART_pChartImageAt(S32 n) {
  if (n < 0 || n >= CHART_IMAGE_COUNT) return nullptr;
  vEnsure();
  return &s_aImages[n];
}

void T_CHART_vImageChanged(const CHART_IMAGE* pImage) {
  const ptrdiff_t n = pImage - s_aImages;
  if (n >= 0 && n < CHART_IMAGE_COUNT) s_au32Changes[n]++;
}

U32 T_CHART_u32ImageChanges(S32 n) { return n >= 0 && n < CHART_IMAGE_COUNT ? s_au32Changes[n].load() : 0; }

CHART_IMAGE* T_CHART_pGetUnusedChartImage(void) {
  vEnsure();
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  CHART_IMAGE* p = s_pUnused;
  if (p != nullptr) {
    s_pUnused = p->pOlder;
    vMakeNewest(p);
  } else if (s_pOldest != nullptr) {
    p = s_pOldest;
    if (p != s_pNewest) {
      vUnlinkFromAgeList(p);
      vMakeNewest(p);
    }
  }
  if (p != nullptr) {
    p->nChartScale = CHART_IMAGE_SCALE_IN_PROGRESS;
    p->nChartRotation = CHART_IMAGE_ROTATION_IN_PROGRESS;
  }
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return p;
}

void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* pImage) {
  if (pImage == nullptr) return;
  vEnsure();
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  // Only an image of the age list can be returned; anything else would
  // corrupt the lists.
  bool bInList = false;
  for (CHART_IMAGE* p = s_pNewest; p != nullptr && !bInList; p = p->pOlder) bInList = p == pImage;
  if (bInList) {
    vUnlinkFromAgeList(pImage);
    pImage->pOlder = s_pUnused;
    pImage->pNewer = nullptr;
    s_pUnused = pImage;
  }
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

CHART_IMAGE* T_CHART_pGetChartImage(POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale, POINT* pptCenterRel,
                                    BOOLEAN* pbCovered, BOOLEAN bHasOffset, const char* ChartPathString,
                                    U8 ChartTransparency, U8 Chart_Type) {
  vEnsure();
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  if (s_pNewest == nullptr) {
    if (pbCovered != nullptr) *pbCovered = TRUE;
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    return nullptr;
  }
  CHART_IMAGE* pCovering = nullptr;
  POINT ptCovering{0, 0};
  CHART_IMAGE* pFallback = nullptr;
  POINT ptFallback{0, 0};
  S32 nBestMeasure = CHART_IMAGE_FALLBACK_BOUND;
  const double fLake = U_CHART_GENERIC_fScaleAdjustment(nullptr);
  for (CHART_IMAGE* p = s_pNewest; p != nullptr; p = p->pOlder) {
    const S32 nDiff = T_CHART_nAbsRotationDiff(p->nChartRotation, nChartRotation);
    if (bHasOffset && nDiff > CHART_IMAGE_OFFSET_ROTATION_LIMIT) continue;
    if (p->nChartScale != nChartScale || p->bChartView != 1 || !bSamePath(p->PathID, ChartPathString) ||
        p->DepthweaveTransparency != ChartTransparency || p->Chart_Type != Chart_Type)
      continue;
    if (pCovering != nullptr &&
        !(p->bRenderComplete &&
          (p->nSuitability > pCovering->nSuitability ||
           T_CHART_nAbsRotationDiff(p->nChartRotation, nChartRotation) <
               T_CHART_nAbsRotationDiff(pCovering->nChartRotation, nChartRotation))))
      continue;
    const POINT ptMap = ptMapPixel(p->MapContext, *pptCenterMM);
    S64 dx = (S64)ptMap.x - p->ptCenterRel.x, dy = (S64)ptMap.y - p->ptCenterRel.y;
    // A lake chart draws at a scale of its own.
    if (fLake != 1.0) {
      dx = (S64)((double)dx * fLake);
      dy = (S64)((double)dy * fLake);
    }
    // Farther from the image's centre than any turn brings into a bitmap.
    if (dx < -FAR_PIXELS || dx > FAR_PIXELS || dy < -FAR_PIXELS || dy > FAR_PIXELS) continue;
    POINT ptRel{(S32)dx, (S32)dy};
    POINT pt;
    U_NAV_vRotatePoint(&p->RotContext, &ptRel, &pt);
    const S32 w = p->pBitmap->pixels_wide, h = p->pBitmap->pixels_high;
    pt.x += w / 2;
    pt.y += h / 2;
    if (pt.x < 1 || pt.x > w - 1 || pt.y < 1 || pt.y > h - 1) continue;
    if (pt.x > s_nBorderPixelsLeft && pt.x < w - s_nBorderPixelsRight && pt.y > s_nBorderPixelsBottom &&
        pt.y < h - s_nBorderPixelsTop) {
      pCovering = p;
      ptCovering = pt;
      continue;
    }
    // How deep the point lies in the margins it is in.
    S32 nMeasure = 0;
    if (pt.x <= s_nBorderPixelsLeft) nMeasure += s_nBorderPixelsLeft - pt.x;
    if (pt.x >= w - s_nBorderPixelsRight) nMeasure += pt.x - (w - s_nBorderPixelsRight);
    if (pt.y <= s_nBorderPixelsBottom) nMeasure += s_nBorderPixelsBottom - pt.y;
    if (pt.y >= h - s_nBorderPixelsTop) nMeasure += pt.y - (h - s_nBorderPixelsTop);
    if (nMeasure < nBestMeasure) {
      nBestMeasure = nMeasure;
      pFallback = p;
      ptFallback = pt;
    }
  }
  CHART_IMAGE* pResult = pCovering != nullptr ? pCovering : pFallback;
  if (pbCovered != nullptr) *pbCovered = pCovering != nullptr ? TRUE : FALSE;
  if (pResult != nullptr) {
    if (pptCenterRel != nullptr) *pptCenterRel = pCovering != nullptr ? ptCovering : ptFallback;
    if (pResult != s_pNewest) {
      vUnlinkFromAgeList(pResult);
      vMakeNewest(pResult);
    }
  }
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return pResult;
}

void T_CHART_vPlaceChartImage(BITMAP* pView, POINT ptDest, const CHART_IMAGE* pImage, POINT ptSrc, U32 u32Width,
                              U32 u32Height) {
  if (pView == nullptr || pImage == nullptr || u32Width == 0 || u32Height == 0) return;
  const COLOR background = gCOLOR_pcolColorTable[BACKGROUND_COLOUR];
  const S64 sx0 = ptSrc.x, sy0 = ptSrc.y, sx1 = sx0 + u32Width, sy1 = sy0 + u32Height;
  const S64 cx0 = sx0 > 0 ? sx0 : 0, cy0 = sy0 > 0 ? sy0 : 0;
  const S64 cx1 = sx1 < pImage->pBitmap->pixels_wide ? sx1 : pImage->pBitmap->pixels_wide;
  const S64 cy1 = sy1 < pImage->pBitmap->pixels_high ? sy1 : pImage->pBitmap->pixels_high;
  auto fill = [&](S64 x, S64 y, S64 w, S64 h) {
    if (w <= 0 || h <= 0) return;
    const POINT anchor{(S32)(ptDest.x + x), (S32)(ptDest.y + y)};
    G_BOX_vDrawFilled(pView, background, &anchor, (U32)w, (U32)h);
  };
  if (cx0 >= cx1 || cy0 >= cy1) {
    fill(0, 0, u32Width, u32Height);
    return;
  }
  // Strips beyond the image: left and right over the whole height, bottom
  // and top between them.
  fill(0, 0, cx0 - sx0, u32Height);
  fill(cx1 - sx0, 0, sx1 - cx1, u32Height);
  fill(cx0 - sx0, 0, cx1 - cx0, cy0 - sy0);
  fill(cx0 - sx0, cy1 - sy0, cx1 - cx0, sy1 - cy1);
  const POINT dest{(S32)(ptDest.x + (cx0 - sx0)), (S32)(ptDest.y + (cy0 - sy0))};
  const POINT src{(S32)cx0, (S32)cy0};
  G_BMP_vPlaceLogicalOnLogical(pView, &dest, pImage->pBitmap, &src, (U32)(cx1 - cx0), (U32)(cy1 - cy0));
}

BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset,
                                    BOOLEAN nLeftPane) {
  return T_CHART_bRenderingAvailableOfType(pNVI, nClipLeft, nClipBottom, pbOverzoom, pbCovered, pbComplete, bHasOffset,
                                           nLeftPane, nLeftPane ? CHART_TYPE_LEFT : CHART_TYPE_MAIN);
}

BOOLEAN T_CHART_bRenderingAvailableOfType(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                          BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset,
                                          BOOLEAN nLeftPane, U8 u8ChartType) {
  if (pNVI == nullptr || !T_CHART_bChartsAreLoaded()) return FALSE;
  char path[24];
  U8 u8Transparency = 0;
  T_CHART_vImagePathForPane(nLeftPane, path, sizeof path, &u8Transparency);
  BOOLEAN bCovered = FALSE;
  const CHART_IMAGE* p =
      T_CHART_pGetChartImage(&pNVI->ptOffsetCenterMM, pNVI->nChartRotation, pNVI->nChartScale, &pNVI->ptCenterRel,
                             &bCovered, bHasOffset, path, u8Transparency, u8ChartType);
  if (pbCovered != nullptr) *pbCovered = bCovered;
  if (p == nullptr) return FALSE;
  pNVI->nChartRotation = p->nChartRotation;
  pNVI->RotContext = p->RotContext;
  pNVI->nPixelsPerMMM = p->nPixelsPerMMM;
  if (pNVI->nWindowWidth > 0 && pNVI->nWindowHeight > 0) {
    const S64 sx = (S64)nClipLeft + pNVI->ptCenterRel.x - pNVI->CenterOffset.x;
    const S64 sy = (S64)nClipBottom + pNVI->ptCenterRel.y - pNVI->CenterOffset.y;
    // A source corner beyond any image is no more than background.
    const POINT src{(S32)std::clamp<S64>(sx, -FAR_PIXELS, FAR_PIXELS), (S32)std::clamp<S64>(sy, -FAR_PIXELS, FAR_PIXELS)};
    T_CHART_vPlaceChartImage(pNVI->pBitmap, POINT{nClipLeft, nClipBottom}, p, src, (U32)pNVI->nWindowWidth,
                             (U32)pNVI->nWindowHeight);
  }
  if (pbOverzoom != nullptr) *pbOverzoom = p->MapContext.sChartView.iScaling < 0 ? TRUE : FALSE;
  if (pbComplete != nullptr) *pbComplete = p->bRenderComplete;
  return TRUE;
}

U8* T_CHART_pvMalloc(U32 nBytes) {
  vEnsure();
  // Rounded down to 8 bytes: the chart data holds doubles.
  const U32 u32New = nBytes < s_u32MallocOffset ? (s_u32MallocOffset - nBytes) & ~7u : 0;
  if (u32New == 0) {
    ERROR_error(__FILE__, __LINE__, "T_CHART_pvMalloc failed.");
    U_RESET_vReset(FALSE, FALSE);
  }
  s_u32MallocOffset = u32New;
  vDropCount(u32New);
  return pu8Base() + u32New;
}

U8* T_CHART_pvMallocFromCard(U32 nBytes) {
  vEnsure();
  const U32 u32New = nBytes < s_u32MallocOffset ? (s_u32MallocOffset - nBytes) & ~7u : 0;
  if (u32New < CHART_IMAGE_SLOT_BYTES) {
    log_me("chart arena: no room for %u bytes of chart data", nBytes);
    return nullptr;
  }
  s_u32MallocOffset = u32New;
  vDropCount(u32New);
  return pu8Base() + u32New;
}

U32* T_CHART_vpAlloc(void) { return &s_au32Arena[0][0]; }
