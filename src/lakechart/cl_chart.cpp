// The lake chart instance and its rendering interface (see cl_chart.h).
//
// The instance record, its square bitmap and its lake list come from the
// library heap; the opened set (grid definitions, tuning values, symbol
// table, read cache) is library-wide (cl_files.h). A render computes the
// grid convergence and the UTM scale of the view, keeps an instance bitmap
// as large as the view's diagonal (refused when the heap could not keep
// 259,072 bytes besides it) and draws the view; the last successful render
// leaves its centre, scale and rotation for ClCalcPixelCoord. The picture
// is drawn from the depth tiles (cl_render.h) into the instance bitmap,
// whose rows are kept bottom row first, then turned into the caller's
// bitmap (rows top to bottom) and given its texts (cl_labels.h).
#include "lakechart/cl_chart.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_contour.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_labels.h"
#include "lakechart/cl_objects.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_utm.h"

namespace cl_chart {

struct LakeChartInstance {
  char acFolder[CL_FOLDER_BYTES];
  LakeChartBitmap bitmap;
  S32 s32OriginE, s32OriginN;  // lower-left corner of the instance bitmap
  int nZone;
  int bRenderValid;
  double dScale;  // UTM metres per pixel of the last render
  ClRenderChartParams params;
  int bLakeListLoaded;
  int nLakes;
  char* pcLakeText;
  LakeListRecord* pLakes;
};

LakeChartInstance* s_pOpen = nullptr;  // the instance whose set is open

constexpr double CONVERGENCE_DEG_PER_RAD = 57.29564553093965;  // pi taken as 3.1416
constexpr int BITMAP_HEADROOM = 259072;

LakeChartInstance* pInst(ClInstanceHandle h) { return static_cast<LakeChartInstance*>(h); }

// A whole file into the library heap, terminated; null when missing,
// empty or without room.
U8* pReadWhole(const char* pcPath, size_t* puSize) {
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return nullptr;
  U8* p = nullptr;
  long n = -1;
  if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
  if (n > 0 && n < 0x7FFFFFF0L && fseek(f, 0, SEEK_SET) == 0) {
    p = static_cast<U8*>(cl_malloc((U32)n + 1));
    if (p == nullptr) {
      log_me("lake chart: no room for %s (%ld bytes)", pcPath, n);
    } else if (fread(p, 1, (size_t)n, f) != (size_t)n) {
      cl_free(p);
      p = nullptr;
    } else {
      p[n] = 0;
      *puSize = (size_t)n;
    }
  }
  fclose(f);
  return p;
}

void vFreeLakeList(LakeChartInstance* h) {
  cl_free_if(h->pLakes);
  cl_free_if(h->pcLakeText);
  h->pLakes = nullptr;
  h->pcLakeText = nullptr;
  h->nLakes = 0;
  h->bLakeListLoaded = 0;
}

bool bFolder(LakeChartInstance* h, const char* pcCardPath) {
  const int n = snprintf(h->acFolder, sizeof h->acFolder, "%s%s", pcCardPath != nullptr ? pcCardPath : "",
                         CL_SET_FOLDER);
  if (n < 0 || n >= (int)sizeof h->acFolder) {
    log_me("lake chart: the card path %s is too long for a chart folder", pcCardPath);
    h->acFolder[0] = 0;
    return false;
  }
  return true;
}

// Opens the instance's set; false when it cannot be opened.
bool bOpenSet(LakeChartInstance* h) {
  h->nZone = h->acFolder[0] != 0 ? TARQToVDInit(h->acFolder) : 0;
  if (h->nZone == 0) return false;
  s_pOpen = h;
  return true;
}

void vFree(LakeChartInstance* h) {
  TARQToVDClose();
  vFreeLakeList(h);
  BmDestroy(&h->bitmap);
  if (s_pOpen == h) s_pOpen = nullptr;
  cl_free(h);
}

const LakeListRecord* pLake(ClInstanceHandle hh, int i) {
  const LakeChartInstance* h = pInst(hh);
  return h != nullptr && h->bLakeListLoaded && i >= 0 && i < h->nLakes ? &h->pLakes[i] : nullptr;
}

void vUtm(double dLat, double dLon, int nZone, double* pdE, double* pdN) {
  LLtoUTM(CL_WGS84, dLat, dLon, pdN, pdE, nZone, nullptr, UtmHemisphere);
}

int nRoundAway(double d) { return d < 0 ? (int)(d - 0.5) : (int)(d + 0.5); }

}  // namespace cl_chart

using namespace cl_chart;

ClInstanceHandle ClCreateInstance(const char* pcCardPath) {
  LakeChartInstance* h = static_cast<LakeChartInstance*>(cl_malloc(sizeof(LakeChartInstance)));
  if (h == nullptr) return nullptr;
  memset(h, 0, sizeof *h);
  BmInit(&h->bitmap);
  if (!bFolder(h, pcCardPath) || !bOpenSet(h)) {
    vFree(h);
    return nullptr;
  }
  ClLakeListLoad(h);
  return h;
}

CL_BOOL ClCreatePath(ClInstanceHandle hh, const char* pcCardPath) {
  LakeChartInstance* h = pInst(hh);
  if (h == nullptr) return 0;
  h->bRenderValid = 0;
  vFreeLakeList(h);
  if (!bFolder(h, pcCardPath) || !bOpenSet(h)) {
    // The set cannot be opened: the instance is given up.
    vFree(h);
    return 0;
  }
  return ClLakeListLoad(h);
}

void ClDestroyInstance(ClInstanceHandle hh) {
  if (hh != nullptr) vFree(pInst(hh));
}

CL_BOOL ClChartCardName(const char* pcCardPath, char* pcDst, int nLen) {
  if (pcDst == nullptr || nLen <= 0) return 0;
  pcDst[0] = 0;
  char folder[CL_PATH_BYTES];
  const int n = snprintf(folder, sizeof folder, "%s%s", pcCardPath != nullptr ? pcCardPath : "", CL_SET_FOLDER);
  if (n < 0 || n >= (int)sizeof folder) return 0;
  return TARQGetCardName(folder, pcDst, nLen);
}

ClError ClGetChartPalette(ClInstanceHandle h, ClPalette** ppOut) {
  if (h != nullptr && ppOut != nullptr) *ppOut = &pInst(h)->bitmap.palette;
  return clError_Success;
}

CL_BOOL ClLakeListLoad(ClInstanceHandle hh) {
  LakeChartInstance* h = pInst(hh);
  if (h == nullptr) return 0;
  vFreeLakeList(h);
  char path[CL_PATH_BYTES];
  size_t n = 0;
  if (snprintf(path, sizeof path, "%slakelist.txt", h->acFolder) >= (int)sizeof path) return 0;
  char* text = reinterpret_cast<char*>(pReadWhole(path, &n));
  if (text == nullptr) return 0;
  const int lines = ClLakeListLines(text, n);
  LakeListRecord* r = nullptr;
  if (lines > 0) {
    r = static_cast<LakeListRecord*>(cl_malloc((U32)(sizeof(LakeListRecord) * (size_t)lines)));
    if (r == nullptr) {
      cl_free(text);
      return 0;
    }
  }
  h->pcLakeText = text;
  h->pLakes = r;
  h->nLakes = r != nullptr ? ClLakeListParse(text, n, r, lines) : 0;
  h->bLakeListLoaded = 1;
  return 1;
}

int ClLakeListGetNumberOfRecords(ClInstanceHandle h) {
  return h != nullptr && pInst(h)->bLakeListLoaded ? pInst(h)->nLakes : 0;
}
CL_BOOL ClLakeListIsRecordValid(ClInstanceHandle h, int i) { return pLake(h, i) != nullptr; }
const char* ClLakeListGetLakeName(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->pcName : nullptr; }
const char* ClLakeListGetCountyName(ClInstanceHandle h, int i) {
  return pLake(h, i) ? pLake(h, i)->pcCounty : nullptr;
}
CL_BOOL ClLakeListIsHiDef(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->bHiDef : 0; }
const char* ClLakeListGetHiDefCode(void) { return "HD"; }
const char* ClLakeListGetType(ClInstanceHandle h, int i) {
  return pLake(h, i) == nullptr ? nullptr : pLake(h, i)->bHiDef ? "Hi-Def Dexfal" : "";
}
double ClLakeListGetLatitude(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->dLat : 0.0; }
double ClLakeListGetLongitude(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->dLon : 0.0; }
double ClLakeListGetWidthInMeters(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->nWidth : 0.0; }
double ClLakeListGetHeightInMeters(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->nHeight : 0.0; }
double ClLakeListGetAcres(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->nAcres : 0.0; }

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle hh, double dLat, double dLon, double dRadius, double dMetresPerPixel,
                               ClEnumTextHandle* pOut) {
  if (pOut != nullptr) *pOut = nullptr;
  LakeChartInstance* h = pInst(hh);
  if (h == nullptr || pOut == nullptr || !isfinite(dLat) || !isfinite(dLon) || fabs(dLat) > 84.0 || fabs(dLon) > 180.0)
    return 0;
  if (s_pOpen != h && !bOpenSet(h)) return 0;
  int x = 0, y = 0;
  GeoToBitmapCoord(dLat, dLon, h->nZone, &x, &y);
  ObjectTextEnum* s = nullptr;
  if (!TARQBeginEnumObjectsText(x, y, dRadius, dMetresPerPixel, &s)) return 0;
  *pOut = s;
  return 1;
}

CL_BOOL ClEnumNextObjectText(ClEnumTextHandle e, char* pcText, int nSize) {
  if (e == nullptr || pcText == nullptr || nSize <= 0) return 0;
  pcText[0] = 0;
  return TARQEnumNextObjectText(static_cast<ObjectTextEnum*>(e), pcText, nSize - 1);
}

void ClEndEnumObjectsText(ClEnumTextHandle e) { TARQEndEnumObjectsText(static_cast<ObjectTextEnum*>(e)); }

struct tag_TARQ_CONTOUR* ClTARQPilotInit(ClInstanceHandle hh, double dLat, double dLon, double dMetresPerPixel,
                                         int nMaxTrackPoints, int nUnused, double dSpacing, char* pcPickText,
                                         int* pnPickDepth, int anAzimuthFromStart[2], int anDeeperFlag[2],
                                         int anUserPicked[2]) {
  if (pcPickText != nullptr) pcPickText[0] = 0;
  LakeChartInstance* h = pInst(hh);
  if (h == nullptr || !isfinite(dLat) || !isfinite(dLon) || fabs(dLat) > 84.0 || fabs(dLon) > 180.0) return nullptr;
  if (s_pOpen != h && !bOpenSet(h)) return nullptr;
  int x = 0, y = 0;
  GeoToBitmapCoord(dLat, dLon, h->nZone, &x, &y);
  return TARQGlidraInit(x, y, dMetresPerPixel, nMaxTrackPoints, nUnused, dSpacing, pcPickText, pnPickDepth,
                        anAzimuthFromStart, anDeeperFlag, anUserPicked);
}

ClError ClRenderChart(ClInstanceHandle hh, ClRenderChartParams* p, ClBitmap* b, ClAbortCallback pfnAbort,
                      int nUserArg) {
  LakeChartInstance* h = pInst(hh);
  if (h == nullptr || p == nullptr || !isfinite(p->dblLatitude) || !isfinite(p->dblLongitude) ||
      fabs(p->dblLatitude) > 84.0 || fabs(p->dblLongitude) > 180.0 || !(p->dblScale > 0.0) || !isfinite(p->dblScale))
    return clError_InvalidLatLon;
  if (b == nullptr || b->pData == nullptr || b->iWidth <= 0 || b->iHeight <= 0 || b->iWidth > 4095 ||
      b->iHeight > 4095 || (U32)b->iWidth * (U32)b->iWidth + (U32)b->iHeight * (U32)b->iHeight >= (1u << 24))
    return clError_ChartMemAlloc;
  if (s_pOpen != h) {
    // Another instance opened its set since: this one's comes back.
    if (!bOpenSet(h)) return clError_ChartDbAccess;
  }
  const int zone = h->nZone;
  // 1. The grid convergence at the centre, and the rotation of the picture.
  double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
  vUtm(p->dblLatitude, p->dblLongitude - 0.17, zone, &e1, &n1);
  vUtm(p->dblLatitude, p->dblLongitude + 0.17, zone, &e2, &n2);
  const int convergence = nRoundAway(atan((n2 - n1) / (e2 - e1)) * CONVERGENCE_DEG_PER_RAD);
  int rotation = (p->bIsNorthUp ? 0 : p->iHeadingRotation) - convergence;
  if (rotation > 360) rotation -= 360;
  if (rotation < 0) rotation += 360;
  // 2. The UTM metres per pixel: the diagonal of a 1/60 degree box.
  const double d = 1.0 / 120.0;
  const double dLon = d / cos(p->dblLatitude * 0.017453333333333335);
  vUtm(p->dblLatitude + d, p->dblLongitude + dLon, zone, &e1, &n1);
  vUtm(p->dblLatitude - d, p->dblLongitude - dLon, zone, &e2, &n2);
  p->dblScale = p->dblScale * 0.00038180711727135394 * hypot(e1 - e2, n1 - n2);
  const double scale = p->dblScale;
  // 3. The palette as it was, for a failure.
  ClPalette saved;
  if (BmIsValid(&h->bitmap)) {
    saved = h->bitmap.palette;
  } else {
    PaletteClear(&saved);
    saved.nColorCount = 1;
    saved.colors[0] = {64, 64, 64};
  }
  // 4. The instance bitmap: a square of the view's diagonal.
  const int D = (int)(FxSqrt(((U32)b->iWidth * b->iWidth + (U32)b->iHeight * b->iHeight) * 256u) / 256u);
  if (!BmIsValid(&h->bitmap) || h->bitmap.iWidth < D || h->bitmap.iHeight < D) {
    h->bRenderValid = 0;
    const ClPalette keep = h->bitmap.palette;
    BmDestroy(&h->bitmap);
    if ((S64)ClFreeMemorySize() - BITMAP_HEADROOM < (S64)D * D || !BmCreate(&h->bitmap, D, D, &keep)) {
      h->bitmap.palette = saved;
      return clError_ChartMemAlloc;
    }
  }
  // 5. The centre in whole metres.
  int cx = 0, cy = 0;
  GeoToBitmapCoord(p->dblLatitude, p->dblLongitude, zone, &cx, &cy);
  // 6. A grey picture through a fresh palette, then the tiles.
  LakeChartBitmap& bm = h->bitmap;
  bm.bTopDown = 0;
  PaletteClear(&bm.palette);
  int grey = 0;
  PaletteColorAdd(&bm.palette, CL_BACKGROUND, &grey);
  BmClear(&bm, (U8)grey);
  int failed = 0;
  double m = scale;
  const int drawn = TarnwrightToVeldrnImage(
      h, &bm, bm.iWidth, bm.iHeight, cx, cy, &m, p->iLakeLevelOffset, p->iHighLightTGLakes, p->iSeamless, rotation,
      p->iWantDepthColors, p->iWantContourLines, p->iHighlightDepth, p->iHighlightDepthRange,
      p->bShowSafetyDepths ? 1 : 0, p->iSafetyDepth, 0, pfnAbort, nUserArg, &failed);
  // 7. A failed or abandoned render leaves the palette as it was.
  if (failed || !drawn) {
    bm.palette = saved;
    h->bRenderValid = 0;
    return failed ? clError_ChartDbAccess : clError_ChartRenderAbort;
  }
  // 8. The render's origin, request and scale.
  h->bRenderValid = 1;
  const int half = (int)(((S64)(D / 2) * (S64)(scale * 256) + 128) >> 8);
  h->s32OriginE = cx - half;
  h->s32OriginN = cy - half;
  h->params = *p;
  h->params.iHeadingRotation = rotation;
  h->dScale = scale;
  // 9. The picture turned into the caller's bitmap.
  BmRotateCopy(&bm, D / 2, D / 2, rotation, b->pData, b->iWidth, b->iHeight);
  // 10. The texts and symbols, drawn over it; their colours join the
  // instance palette so that the caller's conversion knows them.
  ClRenderContext ctx{};
  ctx.out.iWidth = b->iWidth;
  ctx.out.iHeight = b->iHeight;
  ctx.out.pData = b->pData;
  ctx.out.bTopDown = 1;
  PaletteCopy(&ctx.out.palette, &bm.palette);
  ctx.E = cx;
  ctx.N = cy;
  ctx.m = scale;
  ctx.nRotation = rotation;
  ctx.nHighlightDepth = p->iHighlightDepth;
  ctx.nHighlightRange = p->iHighlightDepthRange;
  ctx.bShowSafetyDepths = p->bShowSafetyDepths;
  ctx.nSafetyDepth = p->iSafetyDepth;
  ctx.pfnAbort = pfnAbort;
  ctx.nUserArg = nUserArg;
  ctx.pcFolder = h->acFolder;
  const ClError eLoad = TextImagesInit(&ctx.text, h->acFolder, 18);
  ClError e = clError_Success;
  if (!TARQPostRotationProcessing(&ctx, b->iWidth, b->iHeight, b->iWidth / 2, b->iHeight / 2, scale, h, pfnAbort,
                                  nUserArg))
    e = clError_ChartRenderAbort;
  else if (eLoad != clError_Success)
    e = eLoad;
  else if (ctx.eText != clError_Success)
    e = ctx.eText;
  else if (ctx.eBitmap != clError_Success)
    e = ctx.eBitmap;
  ClLabelsEnd(&ctx);
  TextImagesDestroy(&ctx.text);
  PaletteCopy(&bm.palette, &ctx.out.palette);
  if (e != clError_Success) {
    h->bRenderValid = 0;
    if (eLoad != clError_Success) log_me("lake chart: the chart texts' fonts did not load (%d)", (int)eLoad);
  }
  return e;
}

double ClAdjustToClosestScale(double d) { return AdjustToClosestScale(d); }

CL_BOOL ClCalcPixelCoord(ClInstanceHandle hh, const ClRenderChartParams* v, const int anSize[2], int, double dLat,
                         double dLon, int* pnX, int* pnY) {
  LakeChartInstance* h = pInst(hh);
  if (pnX != nullptr) *pnX = 0;
  if (pnY != nullptr) *pnY = 0;
  if (h == nullptr || !h->bRenderValid || v == nullptr || anSize == nullptr || pnX == nullptr || pnY == nullptr ||
      !(h->dScale > 0))
    return 0;
  double ce = 0, cn = 0, pe = 0, pn = 0;
  vUtm(v->dblLatitude, v->dblLongitude, h->nZone, &ce, &cn);
  vUtm(dLat, dLon, h->nZone, &pe, &pn);
  // Offsets in pixels, y up; turned as the picture is (the rotate copy's
  // inverse), in 8.8.
  const double sx = (pe - ce) / h->dScale, sy = (pn - cn) / h->dScale;
  const S32 a = (S32)((S64)v->iHeadingRotation * 256 / 180 * 804 / 256);
  const S32 c = FxCos(a), s = FxSin(a);
  const double dx = (sx * c - sy * s) / 256.0, dy = (sx * s + sy * c) / 256.0;
  *pnX = (int)std::clamp(anSize[0] / 2 + dx, -65536.0, 65536.0);
  *pnY = (int)std::clamp(anSize[1] / 2 - dy, -65536.0, 65536.0);
  return 1;
}

ClError GeoToBitmapCoord(double dLat, double dLon, int nZone, int* pnEasting, int* pnNorthing) {
  double e = 0, n = 0;
  vUtm(dLat, dLon, nZone, &e, &n);
  if (pnEasting != nullptr) *pnEasting = (int)e;
  if (pnNorthing != nullptr) *pnNorthing = (int)n;
  return clError_Success;
}

const ClRenderChartParams* ClLastRender(ClInstanceHandle h) {
  return h != nullptr && pInst(h)->bRenderValid ? &pInst(h)->params : nullptr;
}

void ClSetLayerType(int nLayerType) { g_eLayerType = nLayerType; }

void SetOverlayInProgressTG(int bOverlay) { g_bRenderingOverlay = bOverlay; }

BOOLEAN IsDepthweaveMetric(void) { return isMetricEncoded ? TRUE : FALSE; }

BOOLEAN IsFTCCompatible(void) { return isFTCChip ? TRUE : FALSE; }
