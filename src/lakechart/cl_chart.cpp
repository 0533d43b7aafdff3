// The lake chart instance and its rendering interface (see cl_chart.h).
//
// The instance record, its square bitmap and its lake list come from the
// library heap; the opened set (grid definitions, tuning values, symbol
// table, read cache) is library-wide (cl_files.h). A render computes the
// grid convergence and the UTM scale of the view, keeps an instance bitmap
// as large as the view's diagonal (refused when the heap could not keep
// 259,072 bytes besides it) and draws the view; the last successful render
// leaves its centre, scale and rotation for ClCalcPixelCoord.
//
// Least form until the depth tiles are read: the picture and the object
// texts come from the set's stand-in grid "depths.bin" (cl_chart.h).
#include "lakechart/cl_chart.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "kernel/l_log.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_utm.h"

namespace cl_chart {

struct GridText {
  double dLat, dLon;
  const char* pc;
  U16 u16Len;
};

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
  // The stand-in grid.
  U8* pGridFile;
  S16* ps16Depths;
  GridText* pTexts;
  U32 u32Texts;
  ClPalette gridPalette;
  bool bMetric;
  double dWest, dSouth, dEast, dNorth;
  U32 u32Cols, u32Rows;
  S32 s32BandStep;
};

struct TextEnum {
  LakeChartInstance* h;
  U32 au32Found[64];
  U32 u32Count, u32Next;
};

int s_nLayerType = 0;
int s_bOverlay = 0;
TextEnum s_Enum;
LakeChartInstance* s_pOpen = nullptr;  // the instance whose set is open

constexpr double METRES_PER_DEGREE = 111320.0;
constexpr double CONVERGENCE_DEG_PER_RAD = 57.29564553093965;  // pi taken as 3.1416
constexpr int BITMAP_HEADROOM = 259072;

LakeChartInstance* pInst(ClInstanceHandle h) { return static_cast<LakeChartInstance*>(h); }

U32 u32At(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }
double dAt(const U8* p) {
  U64 v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
  double d;
  memcpy(&d, &v, sizeof d);
  return d;
}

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

void vFreeGrid(LakeChartInstance* h) {
  cl_free_if(h->pTexts);
  cl_free_if(h->ps16Depths);
  cl_free_if(h->pGridFile);
  h->pTexts = nullptr;
  h->ps16Depths = nullptr;
  h->pGridFile = nullptr;
  h->u32Texts = 0;
}

bool bLoadGrid(LakeChartInstance* h) {
  vFreeGrid(h);
  char path[CL_PATH_BYTES];
  size_t n = 0;
  if (snprintf(path, sizeof path, "%sdepths.bin", h->acFolder) >= (int)sizeof path) return false;
  U8* p = pReadWhole(path, &n);
  h->pGridFile = p;
  if (p == nullptr || n < CL_GRID_HEADER_BYTES || memcmp(p, "PLDG", 4) != 0 || u32At(p + 4) != 1) return false;
  h->bMetric = (u32At(p + 8) & 1) != 0;
  h->dWest = dAt(p + 12), h->dSouth = dAt(p + 20), h->dEast = dAt(p + 28), h->dNorth = dAt(p + 36);
  h->u32Cols = u32At(p + 44), h->u32Rows = u32At(p + 48);
  h->s32BandStep = (S32)u32At(p + 52);
  const U32 nColours = u32At(p + 56);
  if (!(h->dEast > h->dWest) || !(h->dNorth > h->dSouth) || h->u32Cols < 2 || h->u32Rows < 2 ||
      h->u32Cols > CL_GRID_MAX_SIDE || h->u32Rows > CL_GRID_MAX_SIDE || h->s32BandStep <= 0 || nColours > 256)
    return false;
  ClPalette& pal = h->gridPalette;
  pal.nColorCount = (int)nColours;
  for (U32 i = 0; i < 256; i++) pal.colors[i] = {p[60 + 3 * i], p[61 + 3 * i], p[62 + 3 * i]};
  pal.colors[CL_INDEX_OVERLAY_CLEAR] = {255, 0, 255};
  const size_t cells = (size_t)h->u32Cols * h->u32Rows;
  size_t at = CL_GRID_HEADER_BYTES;
  if (n - at < cells * 2 + 4) return false;
  S16* ps = static_cast<S16*>(cl_malloc((U32)(cells * sizeof(S16))));
  if (ps == nullptr) return false;
  for (size_t i = 0; i < cells; i++) ps[i] = (S16)(p[at + 2 * i] | (p[at + 2 * i + 1] << 8));
  h->ps16Depths = ps;
  at += cells * 2;
  const U32 nTexts = u32At(p + at);
  at += 4;
  if (nTexts > CL_GRID_MAX_TEXTS) return false;
  h->pTexts = static_cast<GridText*>(cl_malloc((U32)(sizeof(GridText) * (nTexts + 1))));
  if (h->pTexts == nullptr) return false;
  for (U32 i = 0; i < nTexts; i++) {
    if (n - at < 18) return false;
    const U16 len = (U16)(p[at + 16] | (p[at + 17] << 8));
    if (len > CL_GRID_MAX_TEXT_BYTES || n - at - 18 < len) return false;
    h->pTexts[i] = {dAt(p + at), dAt(p + at + 8), reinterpret_cast<const char*>(p + at + 18), len};
    at += 18 + (size_t)len;
  }
  h->u32Texts = nTexts;
  return true;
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
  if (s_Enum.h == h) s_Enum = TextEnum{};
  h->nZone = h->acFolder[0] != 0 ? TARQToVDInit(h->acFolder) : 0;
  if (h->nZone == 0) return false;
  s_pOpen = h;
  if (!bLoadGrid(h)) return false;
  return true;
}

void vFree(LakeChartInstance* h) {
  TARQToVDClose();
  vFreeGrid(h);
  vFreeLakeList(h);
  BmDestroy(&h->bitmap);
  if (s_pOpen == h) s_pOpen = nullptr;
  if (s_Enum.h == h) s_Enum = TextEnum{};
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

// The stand-in picture of the grid, drawn straight into the caller's
// bitmap; false when the callback asked to stop.
bool bDrawGrid(LakeChartInstance* h, const ClRenderChartParams* p, double dTrueScale, ClBitmap* b,
               ClAbortCallback pfnAbort, int nUserArg) {
  const int W = b->iWidth, H = b->iHeight;
  const double rot = p->bIsNorthUp ? 0.0 : p->iHeadingRotation * M_PI / 180.0;
  const double cr = cos(rot), sr = sin(rot);
  const double cosLat = std::max(0.01, cos(p->dblLatitude * M_PI / 180.0));
  const double degPerPixelY = dTrueScale / METRES_PER_DEGREE;
  const double degPerPixelX = degPerPixelY / cosLat;
  const double colsPerDeg = (h->u32Cols - 1) / (h->dEast - h->dWest);
  const double rowsPerDeg = (h->u32Rows - 1) / (h->dNorth - h->dSouth);
  static int s_anPrevBand[CL_GRID_MAX_SIDE];
  for (int x = 0; x < W; x++) s_anPrevBand[x] = -1;
  for (int y = 0; y < H; y++) {
    if (pfnAbort != nullptr && pfnAbort(h, nUserArg)) return false;
    U8* row = b->pData + (size_t)y * W;
    int nLeft = -1;
    for (int x = 0; x < W; x++) {
      // Screen offsets turned back by the heading: north-up chart space.
      const double sx = x - W / 2.0, sy = y - H / 2.0;
      const double ex = sx * cr - sy * sr, ny = sx * sr + sy * cr;
      const double lon = p->dblLongitude + ex * degPerPixelX, lat = p->dblLatitude - ny * degPerPixelY;
      const double gc = (lon - h->dWest) * colsPerDeg, gr = (h->dNorth - lat) * rowsPerDeg;
      int band = -1;
      U8 idx = s_bOverlay ? CL_INDEX_OVERLAY_CLEAR : CL_INDEX_LAND;
      if (gc >= 0 && gr >= 0 && gc <= h->u32Cols - 1 && gr <= h->u32Rows - 1) {
        const S16 d0 = h->ps16Depths[(size_t)(gr + 0.5) * h->u32Cols + (size_t)(gc + 0.5)];
        if (d0 != CL_GRID_LAND) {
          const int d = d0 + p->iLakeLevelOffset;
          band = std::clamp(d / h->s32BandStep, 0, CL_BANDS - 1);
          idx = p->iWantDepthColors != 0 ? (U8)(CL_INDEX_WATER + band) : CL_INDEX_WATER;
          if (p->bShowSafetyDepths && d < p->iSafetyDepth) idx = CL_INDEX_SAFETY;
          if (p->iHighlightDepth != 0 && std::abs(d - p->iHighlightDepth) <= p->iHighlightDepthRange)
            idx = CL_INDEX_HIGHLIGHT;
        }
      }
      if (p->iWantContourLines && ((nLeft != band && x > 0) || (s_anPrevBand[x] != band && y > 0)) && band >= 0)
        idx = CL_INDEX_CONTOUR;
      nLeft = band;
      s_anPrevBand[x] = band;
      row[x] = idx;
    }
  }
  return true;
}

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

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle hh, double dLat, double dLon, double dRange, double,
                               ClEnumTextHandle* pOut) {
  if (pOut != nullptr) *pOut = nullptr;
  LakeChartInstance* h = pInst(hh);
  if (h == nullptr || pOut == nullptr || h->pTexts == nullptr || !isfinite(dRange)) return 0;
  s_Enum = TextEnum{};
  s_Enum.h = h;
  const double c = cos(dLat * M_PI / 180.0);
  for (U32 i = 0; i < h->u32Texts && s_Enum.u32Count < 64; i++) {
    const double dy = (h->pTexts[i].dLat - dLat) * METRES_PER_DEGREE;
    const double dx = (h->pTexts[i].dLon - dLon) * METRES_PER_DEGREE * c;
    if (dx * dx + dy * dy <= dRange * dRange) s_Enum.au32Found[s_Enum.u32Count++] = i;
  }
  if (s_Enum.u32Count == 0) return 0;
  *pOut = &s_Enum;
  return 1;
}

CL_BOOL ClEnumNextObjectText(ClEnumTextHandle ee, char* pcText, int nSize) {
  TextEnum* e = static_cast<TextEnum*>(ee);
  if (e == nullptr || e->h == nullptr || pcText == nullptr || nSize <= 0 || e->u32Next >= e->u32Count) return 0;
  const GridText& t = e->h->pTexts[e->au32Found[e->u32Next++]];
  const size_t n = std::min<size_t>(t.u16Len, (size_t)nSize - 1);
  memcpy(pcText, t.pc, n);
  pcText[n] = 0;
  return 1;
}

void ClEndEnumObjectsText(ClEnumTextHandle e) {
  if (e != nullptr) *static_cast<TextEnum*>(e) = TextEnum{};
}

struct tag_TARQ_CONTOUR* ClTARQPilotInit(ClInstanceHandle, double, double, double, int, int, double, char* pcPickText,
                                         int* pnPickDepth, int anAzimuthFromStart[2], int anDeeperFlag[2],
                                         int anUserPicked[2]) {
  // Least form until contours are traced: nothing to follow.
  if (pcPickText != nullptr) pcPickText[0] = 0;
  if (pnPickDepth != nullptr) *pnPickDepth = 0;
  for (int i = 0; i < 2; i++) {
    if (anAzimuthFromStart != nullptr) anAzimuthFromStart[i] = 0;
    if (anDeeperFlag != nullptr) anDeeperFlag[i] = 0;
    if (anUserPicked != nullptr) anUserPicked[i] = 0;
  }
  return nullptr;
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
  const double trueScale = p->dblScale;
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
  h->bitmap.palette = h->gridPalette;
  if (!bDrawGrid(h, p, trueScale, b, pfnAbort, nUserArg)) {
    h->bRenderValid = 0;
    h->bitmap.palette = saved;
    return clError_ChartRenderAbort;
  }
  h->bRenderValid = 1;
  const int half = (int)(((S64)(D / 2) * (S64)(scale * 256) + 128) >> 8);
  h->s32OriginE = cx - half;
  h->s32OriginN = cy - half;
  h->params = *p;
  h->params.iHeadingRotation = rotation;
  h->dScale = scale;
  return clError_Success;
}

double ClAdjustToClosestScale(double d) {
  if (!(d > 0.0) || !isfinite(d)) return 1.0;
  return exp2(round(log2(d)));
}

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

void ClSetLayerType(int nLayerType) { s_nLayerType = nLayerType; }

void SetOverlayInProgressTG(int bOverlay) { s_bOverlay = bOverlay; }

BOOLEAN IsDepthweaveMetric(void) { return isMetricEncoded ? TRUE : FALSE; }

BOOLEAN IsFTCCompatible(void) { return isFTCChip ? TRUE : FALSE; }
