// The render's layer callbacks. The chart engine calls the window's
// callback with each layer code before it draws that layer; each state
// acts once at its depth and hands over to the next: photos (after the
// areas they lie over), the fill of uncharted pixels, the grid, and the
// release that sets the image's scale so that lookups find it. They run on
// the chart task inside the detailed render; resource 21 guards the image
// fields they set and resource 44 the image toolkit.
//
// Photos come from the card: a name is composed only inside the card's
// photo folder, and every rectangle handed to the toolkit is checked
// against its buffer first. A photo that cannot be read is skipped.
#include "chart/t_chart_layercb.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_choose.h"
#include "chart/u_chart_cache.h"
#include "chartkit/ap_photo.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "common/u_datum.h"
#include "nav/u_nav.h"
#include "platform/dd_board.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "terrain/iit_image.h"

namespace {

constexpr double ARC_SECOND = 1.0 / 3600.0, ARC_MINUTE = 1.0 / 60.0;
constexpr double HALF_SECOND = 1.0 / 7200.0;

// Indexed by chart scale - 8.
const double adLatLonLineSpacingCartography[18] = {
    1 * ARC_SECOND, 2 * ARC_SECOND, 3 * ARC_SECOND, 6 * ARC_SECOND, 15 * ARC_SECOND, 30 * ARC_SECOND,
    1 * ARC_MINUTE, 2 * ARC_MINUTE, 3 * ARC_MINUTE, 6 * ARC_MINUTE, 15 * ARC_MINUTE, 30 * ARC_MINUTE,
    1,              2,              3,              6,              15,             30};
const double adLatLonLineSpacing[18] = {
    0.5 * ARC_SECOND, 1 * ARC_SECOND,  1 * ARC_SECOND,  2 * ARC_SECOND,  5 * ARC_SECOND, 10 * ARC_SECOND,
    15 * ARC_SECOND,  30 * ARC_SECOND, 1 * ARC_MINUTE,  2 * ARC_MINUTE,  5 * ARC_MINUTE, 10 * ARC_MINUTE,
    15 * ARC_MINUTE,  30 * ARC_MINUTE, 1,               2,               5,              10};

constexpr S32 PHOTO_W = 1024, PHOTO_H = 768, ROTATE_SIDE = 1280;
U16 s_aPhotoFinalBuffer[PHOTO_W * PHOTO_H];
U16* s_aPhotoRotateBuffer = nullptr;  // 1280 x 1280, taken at the first rotated photo
AP_TOPDOWN_INFO_PHOTOS s_ApTopDownInfo;
U32 s_u32PhotosDrawn = 0;
char s_acPhotoPath[512];
// Photos over land: the inverse mask as the first land layer found it (what
// the areas before the land left uncovered), and whether the land came.
constexpr S32 MASK_WORDS = (S32)gr_u32PolyFillMaskWords(PHOTO_W, PHOTO_H);
U32 s_au32MaskBeforeLand[MASK_WORDS];
bool s_bLandDrawn = false;

bool bIsArea(UCHAR code) { return ch2_GetLayerTypeFromLayerCode(code) == 2; }

PLTK_WINDOWINFO* pWin(void* p) { return static_cast<PLTK_WINDOWINFO*>(p); }

void vNext(void* p, UCHAR code, PL_LAYERCODE_CALLBACK next) {
  pWin(p)->LayerCodeCallback = next;
  next(p, code);
}

U16* pu16Pixels(const BITMAP* b) { return reinterpret_cast<U16*>(b->pBuffer); }

// Draws the photos the directory lists for the area around the view.
bool bDrawPhotos(S32 nPhotoChart, const AP_CHARTCONFIG& config, const POINT& lb, const POINT& rt, bool bNorthUp,
                 ItlImage* pTarget, NAV_VIEW_INFO* pNVI) {
  const double fRange = T_CHART_pRenderImage()->MapContext.sMapView.fRange;
  const double afFactor[] = {1.0, 0.5, 2.0, 0.25, 4.0, 0.125, 8.0};
  bool bDrawn = false;
  for (double f : afFactor) {
    AP_SECTIONCONTEXT section{};
    BOOLEAN bFirst = TRUE;
    bool bFoundInRange = false;
    for (S32 calls = 0; calls < 1000; calls++) {
      const ERRORCODE e = ap_GetBestTopdownPhotosInfoInViewInDevice(nPhotoChart, &config, bFirst, fRange * f, lb.x,
                                                                    lb.y, rt.x, rt.y, &section, &s_ApTopDownInfo);
      bFirst = FALSE;
      if (e != ERR_SUCCESS && e != ERR_AP_NO_PHOTO && e != ERR_AP_PHOTOS_FOLLOW) return bDrawn;
      const U32 n = std::min<U32>(s_ApTopDownInfo.iNoOfPhotos, AP_MAX_PHOTOS);
      if (e == ERR_AP_NO_PHOTO || n == 0) break;
      bFoundInRange = true;
      for (U32 k = 0; k < n; k++) {
        AP_TOPDOWN_INFO& info = s_ApTopDownInfo.sAp_TopDown_Info[k];
        info.ucFilePath[sizeof info.ucFilePath - 1] = 0;
        const AP_VIEW_CORNERS& a = info.sAreaCovered;
        const S64 al = a.sLowerLeft.ilongitude, ab = a.sLowerLeft.ilatitude;
        const S64 ar = a.sUpperRight.ilongitude, at = a.sUpperRight.ilatitude;
        const S64 cl = std::max<S64>(al, lb.x), cb = std::max<S64>(ab, lb.y);
        const S64 cr = std::min<S64>(ar, rt.x), ct = std::min<S64>(at, rt.y);
        if (cl >= cr || cb >= ct) continue;
        POINT ll = {T_CHART_nWrapEasting(cl - pNVI->ptOffsetCenterMM.x), (S32)(cb - pNVI->ptOffsetCenterMM.y)};
        POINT ur = {T_CHART_nWrapEasting(cr - pNVI->ptOffsetCenterMM.x), (S32)(ct - pNVI->ptOffsetCenterMM.y)};
        POINT centre = bNorthUp ? pNVI->CenterOffset : POINT{ROTATE_SIDE / 2, ROTATE_SIDE / 2};
        U_NAV_vConvertMMToPixelNoRotation(&ll, &centre, pNVI->nPixelsPerMMM);
        U_NAV_vConvertMMToPixelNoRotation(&ur, &centre, pNVI->nPixelsPerMMM);
        const S32 bufH = bNorthUp ? PHOTO_H : ROTATE_SIDE;
        ItlRect dst = {ll.x, bufH - ur.y, ur.x - ll.x, ur.y - ll.y};
        const S64 aw = ar - al, ah = at - ab;
        ItlRect src = {-1, -1, -1, -1};
        if (aw > 0 && ah > 0) {
          src.left = (S32)((S64)info.usXResolution * (cl - al) / aw);
          src.top = (S32)((S64)info.usYResolution * (at - ct) / ah);
          src.width = (S32)((S64)info.usXResolution * (cr - cl) / aw);
          src.height = (S32)((S64)info.usYResolution * (ct - cb) / ah);
        }
        char* pcName = U_CHART_CACHE_pComposeAerialPhotoName(nPhotoChart, info.ucFilePath);
        if (pcName == nullptr) {
          log_me("chart: photo %.64s skipped (not in the photo folder)", info.ucFilePath);
          continue;
        }
        // The card's path on this board; no chart read happens while the
        // text is alive.
        {
          const std::string host = DD_BOARD_sPath(pcName);
          snprintf(s_acPhotoPath, sizeof s_acPhotoPath, "%s", host.c_str());
        }
        L_MUTEX_LockWait(RES_IIT);
        const S32 r = iitReadImage(s_acPhotoPath, pTarget, &src, &dst);
        L_MUTEX_Unlock(RES_IIT);
        if (r != 0) {
          log_me("chart: photo %.64s could not be read (%d)", info.ucFilePath, (int)r);
        } else {
          bDrawn = true;
          s_u32PhotosDrawn++;
        }
        H_MEMORY_vFree(pcName);
      }
      if (e != ERR_AP_PHOTOS_FOLLOW) break;
    }
    if (bFoundInRange) break;
  }
  return bDrawn;
}

}  // namespace

SINT T_CHART_nGridColour(double v) {
  const double d = fmod(fabs(v), 1.0);
  if (d < HALF_SECOND || d > 1.0 - HALF_SECOND) return CHART_GRID_DEGREE_COLOUR;
  const double m = fmod(fabs(v), ARC_MINUTE);
  if (m < HALF_SECOND || m > ARC_MINUTE - HALF_SECOND) return CHART_GRID_MINUTE_COLOUR;
  return CHART_GRID_OTHER_COLOUR;
}

double T_CHART_dGridSpacing(S32 nChartScale, BOOLEAN bHasCartography) {
  if (nChartScale < CHART_GRID_FIRST_SCALE || nChartScale > CHART_GRID_LAST_SCALE) return 0.0;
  const S32 i = nChartScale - CHART_GRID_FIRST_SCALE;
  return bHasCartography ? adLatLonLineSpacingCartography[i] : adLatLonLineSpacing[i];
}

// Both passes run over a whole image each render. Per channel,
// (a x + (256 - a) y) >> 8 is y + ((a (x - y)) >> 8) with an arithmetic
// shift (256 y is a whole multiple of 256), and a (x - y) lies within
// +-256 x 63, so the loops keep to 16-bit lanes with no branch and the
// compiler turns them into vector code; on PCs with AVX2 a second copy of
// each loop runs twice as many lanes.
namespace {

inline U16 u16Mix16(S16 a, U16 x, U16 y) {
  const S16 dr = (S16)((x >> 11) - (y >> 11));
  const S16 dg = (S16)(((x >> 5) & 0x3F) - ((y >> 5) & 0x3F));
  const S16 db = (S16)((x & 0x1F) - (y & 0x1F));
  const U16 r = (U16)((S16)(a * dr) >> 8), g = (U16)((S16)(a * dg) >> 8), b = (U16)((S16)(a * db) >> 8);
  return (U16)(y + (U16)(r << 11) + (U16)(g << 5) + b);
}

inline void vComposite(const U16* __restrict pOverlay, const U16* __restrict pBase, U16* __restrict pOut, U32 n,
                       S16 a) {
  for (U32 i = 0; i < n; i++) {
    const U16 o = pOverlay[i], b = pBase[i];
    const U16 m = u16Mix16(a, o, b);
    pOut[i] = o == CHART_COMPOSITE_KEY ? b : m;
  }
}

inline void vBlend(U16* __restrict pChart, const U16* __restrict pPhoto, U32 n, S16 a) {
  for (U32 i = 0; i < n; i++) pChart[i] = u16Mix16(a, pChart[i], pPhoto[i]);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void vCompositeAvx2(const U16* __restrict pOverlay, const U16* __restrict pBase,
                                                    U16* __restrict pOut, U32 n, S16 a) {
  vComposite(pOverlay, pBase, pOut, n, a);
}
__attribute__((target("avx2"))) void vBlendAvx2(U16* __restrict pChart, const U16* __restrict pPhoto, U32 n, S16 a) {
  vBlend(pChart, pPhoto, n, a);
}
bool bAvx2(void) {
  static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
  return s_bAvx2;
}
#endif

}  // namespace

void T_CHART_vCompositePixels(const U16* __restrict pOverlay, const U16* __restrict pBase, U16* __restrict pOut, U32 n,
                              U32 u32Alpha) {
  const S16 a = (S16)std::min<U32>(u32Alpha, 256);
#if defined(__x86_64__)
  if (bAvx2()) return vCompositeAvx2(pOverlay, pBase, pOut, n, a);
#endif
  vComposite(pOverlay, pBase, pOut, n, a);
}

void T_CHART_vBlendPhotoPixels(U16* __restrict pChart, const U16* __restrict pPhoto, U32 n, U32 u32Alpha) {
  const S16 a = (S16)std::min<U32>(u32Alpha, 256);
  if (a == 0) {
    memcpy(pChart, pPhoto, (size_t)n * sizeof(U16));
    return;
  }
  // a is the chart's share, 256 - a the photo's.
#if defined(__x86_64__)
  if (bAvx2()) return vBlendAvx2(pChart, pPhoto, n, a);
#endif
  vBlend(pChart, pPhoto, n, a);
}

U32 T_CHART_u32PhotoAlpha(S32 s32Spot) { return (U32)(std::clamp(s32Spot, 0, 100) * 255 / 100); }

U32 T_CHART_u32PhotosDrawn(void) { return s_u32PhotosDrawn; }

void T_CHART_vAerialPhotosStart(void) { s_bLandDrawn = false; }

namespace {

// The render's inverse mask when it is one of the image's size.
U32* pu32ImageMask(void) {
  GL_POLYFILL* f = T_CHART_pRenderPolyFill();
  if (f == nullptr || f->inversefillmask == nullptr || f->polyctx.pixdim.pw != PHOTO_W ||
      f->polyctx.pixdim.ph != PHOTO_H || f->polyctx.scrdim.rowsize != PHOTO_W / 32)
    return nullptr;
  return f->inversefillmask;
}

// Where the mask says no land lies (its bit set: no land polygon covered the
// pixel), the photo takes the chart's pixel, which the blend then keeps.
void vPhotoOnLandOnly(const U16* pChart, U16* pPhoto, const U32* pMask) {
  for (S32 w = 0; w < MASK_WORDS; w++) {
    const U32 bits = pMask[w];
    if (bits == 0) continue;
    const size_t first = (size_t)w * 32;
    for (S32 b = 0; b < 32; b++)
      if ((bits >> b) & 1u) pPhoto[first + (size_t)b] = pChart[first + (size_t)b];
  }
}

}  // namespace

void T_CHART_vLayerCodeCallbackDrawAerialPhotos(void* p, UCHAR code) {
  const S32 style = T_CHART_eOverlayStyle();
  U32* pMask = nullptr;
  if (style == SUMMIT_OVERLAY_LAND) {
    pMask = pu32ImageMask();
    if (code == 62) {
      // From here the mask gathers the land alone.
      if (!s_bLandDrawn && pMask != nullptr) {
        memcpy(s_au32MaskBeforeLand, pMask, sizeof s_au32MaskBeforeLand);
        std::fill_n(pMask, MASK_WORDS, ~0u);
      }
      s_bLandDrawn = true;
      return;
    }
    if (!s_bLandDrawn && bIsArea(code)) return;
  } else if (style == SUMMIT_OVERLAY_LAND_AND_WATER) {
    if (bIsArea(code)) return;
  } else {
    return;
  }
  CHART_IMAGE* pImage = T_CHART_pRenderImage();
  NAV_VIEW_INFO* pNVI = T_CHART_pRenderNVI();
  const S32 nPhotoChart = U_CHART_CACHE_s32GetAPChartId(pImage->MapContext.sMapHeader.iChartDeviceId);
  // Over land with no land drawn there is nothing to lay a photo on.
  const bool bOnLandOnly = style == SUMMIT_OVERLAY_LAND;
  if (nPhotoChart != -1 && (!bOnLandOnly || s_bLandDrawn)) {
    AP_CHARTCONFIG config = {nPhotoChart};
    S32 s32Orientation = 0;
    H_DATABASE_bFetchS32(FCID("SCOR"), &s32Orientation, nullptr, nullptr);
    const bool bNorthUp = s32Orientation == 0;
    const MAPVIEW2& v = pImage->MapContext.sMapView;
    POINT lb = v.sLeftBottomInMM, rt = v.sRightTopInMM;
    ItlImage target{};
    if (bNorthUp) {
      memcpy(s_aPhotoFinalBuffer, pImage->pBitmap->pBuffer, sizeof s_aPhotoFinalBuffer);
      target = {reinterpret_cast<U8*>(s_aPhotoFinalBuffer), PHOTO_W, PHOTO_H, 2, sizeof s_aPhotoFinalBuffer};
    } else {
      if (s_aPhotoRotateBuffer == nullptr) s_aPhotoRotateBuffer = new U16[ROTATE_SIDE * ROTATE_SIDE];
      const double w = (double)T_CHART_nWrapEasting((S64)rt.x - lb.x), h = (double)rt.y - lb.y;
      const double half = 0.5 + sqrt(w * w + h * h) * 0.5;
      const POINT mid = {T_CHART_nWrapEasting((S64)lb.x + (S64)(w / 2)), (S32)((lb.y + (S64)rt.y) / 2)};
      lb = {T_CHART_nWrapEasting(mid.x - (S64)half), (S32)(mid.y - (S64)half)};
      rt = {T_CHART_nWrapEasting(mid.x + (S64)half), (S32)(mid.y + (S64)half)};
      const U16 fill = gCOLOR_pcolColorTable[151];
      std::fill_n(s_aPhotoRotateBuffer, ROTATE_SIDE * ROTATE_SIDE, fill);
      std::fill_n(s_aPhotoFinalBuffer, PHOTO_W * PHOTO_H, fill);
      target = {reinterpret_cast<U8*>(s_aPhotoRotateBuffer), ROTATE_SIDE, ROTATE_SIDE, 2,
                (U32)(ROTATE_SIDE * ROTATE_SIDE * 2)};
    }
    if (bDrawPhotos(nPhotoChart, config, lb, rt, bNorthUp, &target, pNVI)) {
      if (!bNorthUp) {
        ItlImage final = {reinterpret_cast<U8*>(s_aPhotoFinalBuffer), PHOTO_W, PHOTO_H, 2, sizeof s_aPhotoFinalBuffer};
        L_MUTEX_LockWait(RES_IIT);
        itlRotateImage(&target, &final, ROTATE_SIDE / 2, ROTATE_SIDE / 2, PHOTO_W / 2, PHOTO_H / 2,
                       (float)pNVI->nChartRotation, 0);
        L_MUTEX_Unlock(RES_IIT);
      }
      S32 s32Spot = CHART_PHOTO_DEFAULT_SPOT;
      H_DATABASE_bFetchS32(FCID("SPOT"), &s32Spot, nullptr, nullptr);
      BITMAP* b = pImage->pBitmap;
      // Within the bitmap's clip, rows counted the same in both buffers.
      const S32 x0 = std::clamp<S32>(b->s32ClipLeft, 0, PHOTO_W), y0 = std::clamp<S32>(b->s32ClipBottom, 0, PHOTO_H);
      const S32 x1 = std::clamp<S32>(b->pixels_wide - b->s32ClipLeft, 0, PHOTO_W);
      const S32 y1 = std::clamp<S32>(b->pixels_high - b->s32ClipBottom, 0, PHOTO_H);
      const U32 a = T_CHART_u32PhotoAlpha(s32Spot);
      if (bOnLandOnly && pMask != nullptr) vPhotoOnLandOnly(pu16Pixels(b), s_aPhotoFinalBuffer, pMask);
      for (S32 y = y0; y < y1 && x0 < x1; y++)
        T_CHART_vBlendPhotoPixels(pu16Pixels(b) + (size_t)y * PHOTO_W + x0, s_aPhotoFinalBuffer + (size_t)y * PHOTO_W + x0,
                                  (U32)(x1 - x0), a);
    }
  }
  // What no area covered: neither the land nor the areas before it.
  if (bOnLandOnly && s_bLandDrawn && pMask != nullptr)
    for (S32 w = 0; w < MASK_WORDS; w++) pMask[w] &= s_au32MaskBeforeLand[w];
  vNext(p, code,
        style == SUMMIT_OVERLAY_LAND ? T_CHART_vLayerCodeCallbackFillUnfilledAreas : T_CHART_vLayerCodeCallbackLatLonLines);
}

void T_CHART_vLayerCodeCallbackFillUnfilledAreas(void* p, UCHAR code) {
  if (code == 38 || code == 62) return;
  GL_POLYFILL* f = T_CHART_pRenderPolyFill();
  gr_PolyFillDrawInverseMask(f, &T_CHART_pRenderNVI()->GrContext, 15, nullptr);
  f->inversefillmask = nullptr;
  vNext(p, code, T_CHART_vLayerCodeCallbackLatLonLines);
}

void T_CHART_vLayerCodeCallbackLatLonLines(void* p, UCHAR code) {
  if (bIsArea(code)) return;
  BOOLEAN bGrid = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SCLG"), &bGrid, nullptr, nullptr) && bGrid)
    T_CHART_vRenderLatLonLines(T_CHART_pRenderNVI(), TRUE);
  vNext(p, code, T_CHART_vLayerCodeCallbackHidden);
}

void T_CHART_vLayerCodeCallbackHidden(void* p, UCHAR code) {
  if (bIsArea(code) || code == 61) return;
  CHART_IMAGE* pImage = T_CHART_pRenderImage();
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  pImage->nChartScale = T_CHART_pRenderNVI()->nChartScale;
  const BOOLEAN bChartView = pImage->bChartView;
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  if (bChartView) {
    T_CHART_pBitmapState(FALSE)->bBitmapUpdateAvailable = TRUE;
    T_CHART_pBitmapState(TRUE)->bBitmapUpdateAvailable = TRUE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  pWin(p)->LayerCodeCallback = nullptr;
}

void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const double s = T_CHART_dGridSpacing(pNVI->nChartScale, bHasCartography);
  // The tables end at scale 25: a wider scale has no grid.
  if (s <= 0.0) return;
  const S64 side = std::max(pNVI->pBitmap != nullptr ? pNVI->pBitmap->pixels_wide : 1024,
                            pNVI->pBitmap != nullptr ? pNVI->pBitmap->pixels_high : 768);
  const S32 L = (S32)std::min<S64>((side << 20) / pNVI->nPixelsPerMMM, INT32_MAX);
  POSITION c{};
  if (nv_MeterToDegr(&pNVI->ptCenterMM, &c) != NV_SUCCESS) return;
  S32 s32Datum = 0;
  U32 datum = 0;
  if (H_DATABASE_bFetchS32(FCID("SDTM"), &s32Datum, nullptr, nullptr)) {
    datum = (U32)s32Datum;
    WGS84_2_Datum(c.lat, c.lon, &c.lat, &c.lon, datum);
  }
  const double lat0 = c.lat - fmod(c.lat, s);
  double lon0 = c.lon - fmod(c.lon, s);
  while (lon0 <= -180) lon0 += 360;
  // Bounded: a pair draws nothing once both lines leave the limit.
  for (S32 k = 0; k < 100000; k++) {
    double lon = lon0 + k * s;
    while (lon > 180) lon -= 360;
    if (!T_CHART_bRenderLatLonPair(pNVI, L, datum, lat0 + k * s, lon)) break;
  }
  for (S32 k = 1; k < 100000; k++) {
    double lon = lon0 - k * s;
    while (lon < -180) lon += 360;
    if (!T_CHART_bRenderLatLonPair(pNVI, L, datum, lat0 - k * s, lon)) break;
  }
}

BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, S32 L, U32 Datum, double lat, double lon) {
  POSITION w{};
  Datum_2_WGS84(Datum, lat, lon, &w.lat, &w.lon);
  POINT mm{};
  if (w.lat > 85.0 || w.lat < -85.0 || nv_DegrToMeter(&w, &mm) != NV_SUCCESS) return FALSE;
  GR_CONTEXT* gc = &pNVI->GrContext;
  auto line = [&](POINT a, POINT b) {
    U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    gr_SetAbsPenPos(gc, a.x, a.y);
    gr_DrawAbsLine(gc, b.x, b.y);
  };
  BOOLEAN bLat = FALSE;
  const S64 dy = (S64)mm.y - pNVI->ptCenterMM.y;
  if (dy >= -L && dy <= L) {
    gr_SetColor(gc, T_CHART_nGridColour(lat));
    line({L, (S32)dy}, {-L, (S32)dy});
    bLat = TRUE;
  }
  const S64 dx = T_CHART_nWrapEasting((S64)mm.x - pNVI->ptCenterMM.x);
  if (dx >= -L && dx <= L) {
    gr_SetColor(gc, T_CHART_nGridColour(lon));
    line({(S32)dx, L}, {(S32)dx, -L});
    return TRUE;
  }
  return bLat;
}
