// Least form of the lake chart library until the maker's library is built:
// chart sets of the simple layout in cl_chart.h, drawn as depth colours and
// contours.
//
// Memory: everything an instance holds (the record, the set's files) is
// taken from the heap given by ClSetHeap, from its bottom up; an instance
// gives back all it took when it is destroyed or re-pointed, so a heap
// holds one instance at a time and nothing is lost when a card is pulled.
// A set that does not fit the heap is not opened. The library is not
// thread-safe: its callers serialise it (the adaptor's resources).
#include "lakechart/cl_chart.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

struct tag_ClInstance {
  size_t uMark;  // heap use before the instance
  size_t uFilesMark;  // heap use before its files
  char acFolder[CL_PATH_BYTES];
  ClPalette palette;
  bool bMetric;
  double dWest, dSouth, dEast, dNorth;
  U32 u32Cols, u32Rows;
  S32 s32BandStep;
  const S16* ps16Depths;  // unaligned data copied aligned
  U32 u32Texts;
  struct Text {
    double dLat, dLon;
    const char* pc;
    U16 u16Len;
  }* pTexts;
  struct Lake {
    const char* pcName;
    const char* pcCounty;
    double dLat, dLon;
    int nWidth, nHeight, nAcres, bHiDef;
  }* pLakes;
  int nLakes;
};

struct tag_ClEnum {
  ClInstanceHandle h;
  U32 au32Found[64];
  U32 u32Count, u32Next;
};

namespace {

U8* s_pHeap = nullptr;
size_t s_uHeapSize = 0, s_uHeapUsed = 0;
ClInstanceHandle s_hLast = nullptr;
U32 s_u32LayerType = 0;
bool s_bOverlay = false;
tag_ClEnum s_Enum;

void* pTake(size_t n) {
  const size_t start = (s_uHeapUsed + 7) & ~(size_t)7;
  if (s_pHeap == nullptr || start > s_uHeapSize || n > s_uHeapSize - start) return nullptr;
  s_uHeapUsed = start + n;
  return s_pHeap + start;
}

U32 u32At(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }
double dAt(const U8* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
  double d;
  memcpy(&d, &v, sizeof d);
  return d;
}

// Reads a whole file into the heap; null when missing, empty, bigger than
// uMax or than the heap's room.
U8* pReadFile(const char* pcPath, size_t uMax, size_t* puSize) {
  FILE* f = fopen(pcPath, "rb");
  if (f == nullptr) return nullptr;
  U8* p = nullptr;
  if (fseek(f, 0, SEEK_END) == 0) {
    const long n = ftell(f);
    if (n > 0 && (unsigned long)n <= uMax && fseek(f, 0, SEEK_SET) == 0) {
      p = static_cast<U8*>(pTake((size_t)n + 1));
      if (p != nullptr && fread(p, 1, (size_t)n, f) == (size_t)n) {
        p[n] = 0;
        *puSize = (size_t)n;
      } else {
        p = nullptr;
      }
    }
  }
  fclose(f);
  return p;
}

bool bPath(char* pcOut, const char* pcFolder, const char* pcFile) {
  const int n = snprintf(pcOut, CL_PATH_BYTES, "%sTarnwright/%s", pcFolder, pcFile);
  return n > 0 && (size_t)n < CL_PATH_BYTES;
}

bool bReadSetup(const char* pcFolder, U8 au8Setup[24]) {
  char path[CL_PATH_BYTES];
  if (!bPath(path, pcFolder, "setup.bin")) return false;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  const bool ok = fread(au8Setup, 1, 24, f) == 24;
  fclose(f);
  return ok;
}

// The depth grid: every count checked against the file's size.
bool bLoadGrid(ClInstanceHandle h) {
  char path[CL_PATH_BYTES];
  size_t n = 0;
  if (!bPath(path, h->acFolder, "depths.bin")) return false;
  const U8* p = pReadFile(path, s_uHeapSize, &n);
  if (p == nullptr || n < CL_GRID_HEADER_BYTES || memcmp(p, "PLDG", 4) != 0 || u32At(p + 4) != 1) return false;
  h->bMetric = (u32At(p + 8) & 1) != 0;
  h->dWest = dAt(p + 12), h->dSouth = dAt(p + 20), h->dEast = dAt(p + 28), h->dNorth = dAt(p + 36);
  h->u32Cols = u32At(p + 44), h->u32Rows = u32At(p + 48);
  h->s32BandStep = (S32)u32At(p + 52);
  const U32 nColours = u32At(p + 56);
  if (!(h->dEast > h->dWest) || !(h->dNorth > h->dSouth) || h->u32Cols < 2 || h->u32Rows < 2 ||
      h->u32Cols > CL_GRID_MAX_SIDE || h->u32Rows > CL_GRID_MAX_SIDE || h->s32BandStep <= 0 || nColours > 256)
    return false;
  h->palette.nColorCount = (int)nColours;
  for (U32 i = 0; i < 256; i++) h->palette.colors[i] = {p[60 + 3 * i], p[61 + 3 * i], p[62 + 3 * i]};
  h->palette.colors[CL_INDEX_OVERLAY_CLEAR] = {255, 0, 255};
  const size_t cells = (size_t)h->u32Cols * h->u32Rows;
  size_t at = CL_GRID_HEADER_BYTES;
  if (n - at < cells * 2 + 4) return false;
  S16* ps = static_cast<S16*>(pTake(cells * sizeof(S16)));
  if (ps == nullptr) return false;
  for (size_t i = 0; i < cells; i++) ps[i] = (S16)(p[at + 2 * i] | (p[at + 2 * i + 1] << 8));
  h->ps16Depths = ps;
  at += cells * 2;
  const U32 nTexts = u32At(p + at);
  at += 4;
  if (nTexts > CL_GRID_MAX_TEXTS) return false;
  h->pTexts = static_cast<tag_ClInstance::Text*>(pTake(sizeof(tag_ClInstance::Text) * (nTexts + 1)));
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

// The lake list: a missing or unreadable file leaves the set open without
// one; a line without its eight fields is not a lake.
void vLoadLakes(ClInstanceHandle h) {
  h->nLakes = 0;
  h->pLakes = nullptr;
  char path[CL_PATH_BYTES];
  size_t n = 0;
  if (!bPath(path, h->acFolder, "lakelist.txt")) return;
  const size_t mark = s_uHeapUsed;
  char* text = reinterpret_cast<char*>(pReadFile(path, s_uHeapSize, &n));
  if (text == nullptr) return;
  size_t lines = 0;
  for (size_t i = 0; i < n; i++) lines += text[i] == '\n';
  lines = std::min<size_t>(lines + 1, CL_LAKES_MAX + 1);
  h->pLakes = static_cast<tag_ClInstance::Lake*>(pTake(sizeof(tag_ClInstance::Lake) * lines));
  if (h->pLakes == nullptr) {
    s_uHeapUsed = mark;
    return;
  }
  char* save = nullptr;
  bool bHeader = true;
  for (char* line = strtok_r(text, "\n", &save); line != nullptr && h->nLakes < (int)CL_LAKES_MAX;
       line = strtok_r(nullptr, "\n", &save)) {
    if (bHeader) {
      bHeader = false;
      continue;
    }
    char* f[8];
    int k = 0;
    char* s2 = nullptr;
    for (char* t = strtok_r(line, "\t\r", &s2); t != nullptr && k < 8; t = strtok_r(nullptr, "\t\r", &s2)) f[k++] = t;
    if (k < 8) continue;
    for (char* t : {f[0], f[1]})
      if (strlen(t) >= CL_LAKE_TEXT_BYTES) t[CL_LAKE_TEXT_BYTES - 1] = 0;
    bool bWordStart = true;
    for (char* c = f[0]; *c != 0; c++) {
      const unsigned char u = (unsigned char)*c;
      if (u < 128 && isalpha(u)) *c = (char)(bWordStart ? toupper(u) : tolower(u));
      bWordStart = u < 128 && isspace(u);
    }
    tag_ClInstance::Lake& l = h->pLakes[h->nLakes];
    l = {f[0], f[1], 0, 0, 0, 0, 0, strncmp(f[7], "XF", 2) == 0};
    if (sscanf(f[2], "%lf", &l.dLat) != 1 || sscanf(f[3], "%lf", &l.dLon) != 1 || sscanf(f[4], "%d", &l.nWidth) != 1 ||
        sscanf(f[5], "%d", &l.nHeight) != 1 || sscanf(f[6], "%d", &l.nAcres) != 1 || !std::isfinite(l.dLat) ||
        !std::isfinite(l.dLon))
      continue;
    h->nLakes++;
  }
}

bool bOpen(ClInstanceHandle h, const char* pcFolder) {
  U8 setup[24];
  if (pcFolder == nullptr || strlen(pcFolder) >= CL_PATH_BYTES || !bReadSetup(pcFolder, setup)) return false;
  snprintf(h->acFolder, sizeof h->acFolder, "%s", pcFolder);
  h->uFilesMark = s_uHeapUsed;
  if (!bLoadGrid(h)) return false;
  vLoadLakes(h);
  s_hLast = h;
  return true;
}

const tag_ClInstance::Lake* pLake(ClInstanceHandle h, int i) {
  return h != nullptr && h->pLakes != nullptr && i >= 0 && i < h->nLakes ? &h->pLakes[i] : nullptr;
}

constexpr double METRES_PER_DEGREE = 111320.0;

}  // namespace

CL_BOOL ClSetHeap(void* pMemory, U32 u32Size) {
  if (pMemory == nullptr || u32Size <= 15 || s_pHeap != nullptr) return 0;
  s_pHeap = static_cast<U8*>(pMemory);
  s_uHeapSize = u32Size;
  s_uHeapUsed = 0;
  return 1;
}

CL_BOOL ClReleaseHeap(void** ppMemory) {
  if (ppMemory != nullptr) *ppMemory = s_pHeap;
  s_pHeap = nullptr;
  s_uHeapSize = s_uHeapUsed = 0;
  s_hLast = nullptr;
  return 1;
}

ClInstanceHandle ClCreateInstance(const char* pcFolder) {
  const size_t mark = s_uHeapUsed;
  ClInstanceHandle h = static_cast<ClInstanceHandle>(pTake(sizeof(tag_ClInstance)));
  if (h == nullptr) return nullptr;
  memset(h, 0, sizeof *h);
  h->uMark = mark;
  if (!bOpen(h, pcFolder)) {
    s_uHeapUsed = mark;
    return nullptr;
  }
  return h;
}

CL_BOOL ClCreatePath(ClInstanceHandle h, const char* pcFolder) {
  if (h == nullptr) return 0;
  s_uHeapUsed = h->uFilesMark;
  const size_t mark = h->uMark;
  const size_t files = h->uFilesMark;
  memset(h, 0, sizeof *h);
  h->uMark = mark;
  s_uHeapUsed = files;
  if (!bOpen(h, pcFolder)) {
    // The set cannot be opened: the instance is given up.
    ClDestroyInstance(h);
    return 0;
  }
  return 1;
}

void ClDestroyInstance(ClInstanceHandle h) {
  if (h == nullptr) return;
  if (s_hLast == h) s_hLast = nullptr;
  if (s_Enum.h == h) s_Enum.h = nullptr;
  s_uHeapUsed = std::min(s_uHeapUsed, h->uMark);
  memset(h, 0, sizeof *h);
}

CL_BOOL ClChartCardName(const char* pcRoot, char* pcBuffer, int nLength) {
  if (pcBuffer == nullptr || nLength <= 0) return 0;
  pcBuffer[0] = 0;
  U8 setup[24];
  if (!bReadSetup(pcRoot != nullptr ? pcRoot : "", setup)) return 0;
  const size_t n = std::min<size_t>((size_t)nLength - 1, CL_CARD_NAME_BYTES);
  size_t i = 0;
  for (; i < n && setup[12 + i] != 0; i++) pcBuffer[i] = (char)setup[12 + i];
  pcBuffer[i] = 0;
  return 1;
}

int ClGetChartPalette(ClInstanceHandle h, ClPalette* pPalette) {
  if (h == nullptr || pPalette == nullptr) return clError_BadArgument;
  *pPalette = h->palette;
  return 0;
}

int ClLakeListGetNumberOfRecords(ClInstanceHandle h) { return h != nullptr ? h->nLakes : 0; }
CL_BOOL ClLakeListIsRecordValid(ClInstanceHandle h, int i) { return pLake(h, i) != nullptr; }
const char* ClLakeListGetLakeName(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->pcName : nullptr; }
const char* ClLakeListGetCountyName(ClInstanceHandle h, int i) {
  return pLake(h, i) ? pLake(h, i)->pcCounty : nullptr;
}
CL_BOOL ClLakeListIsHiDef(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->bHiDef : 0; }
const char* ClLakeListGetHiDefCode(void) { return "XF"; }
const char* ClLakeListGetType(ClInstanceHandle h, int i) {
  return pLake(h, i) == nullptr ? nullptr : pLake(h, i)->bHiDef ? "HD" : "";
}
double ClLakeListGetLatitude(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->dLat : 0.0; }
double ClLakeListGetLongitude(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->dLon : 0.0; }
double ClLakeListGetWidthInMeters(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->nWidth : 0.0; }
double ClLakeListGetHeightInMeters(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->nHeight : 0.0; }
double ClLakeListGetAcres(ClInstanceHandle h, int i) { return pLake(h, i) ? pLake(h, i)->nAcres : 0.0; }

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle h, double dLat, double dLon, double dRange, double,
                               ClEnumHandle* pEnum) {
  if (pEnum != nullptr) *pEnum = nullptr;
  if (h == nullptr || pEnum == nullptr || !std::isfinite(dRange)) return 0;
  s_Enum = tag_ClEnum{};
  s_Enum.h = h;
  const double c = cos(dLat * M_PI / 180.0);
  for (U32 i = 0; i < h->u32Texts && s_Enum.u32Count < 64; i++) {
    const double dy = (h->pTexts[i].dLat - dLat) * METRES_PER_DEGREE;
    const double dx = (h->pTexts[i].dLon - dLon) * METRES_PER_DEGREE * c;
    if (dx * dx + dy * dy <= dRange * dRange) s_Enum.au32Found[s_Enum.u32Count++] = i;
  }
  if (s_Enum.u32Count == 0) return 0;
  *pEnum = &s_Enum;
  return 1;
}

CL_BOOL ClEnumNextObjectText(ClEnumHandle e, char* pcBuffer, int nSize) {
  if (e == nullptr || e->h == nullptr || pcBuffer == nullptr || nSize <= 0 || e->u32Next >= e->u32Count) return 0;
  const auto& t = e->h->pTexts[e->au32Found[e->u32Next++]];
  const size_t n = std::min<size_t>(t.u16Len, (size_t)nSize - 1);
  memcpy(pcBuffer, t.pc, n);
  pcBuffer[n] = 0;
  return 1;
}

void ClEndEnumObjectsText(ClEnumHandle e) {
  if (e != nullptr) *e = tag_ClEnum{};
}

struct tag_TARQ_CONTOUR* ClTARQPilotInit(ClInstanceHandle, double, double, int, double, double, const char*,
                                         int* pnDepth, double* pdAzimuth, CL_BOOL* pbDeeper, CL_BOOL* pbUserPicked) {
  // No contour tracing in this form: nothing to follow.
  if (pnDepth != nullptr) *pnDepth = 0;
  if (pdAzimuth != nullptr) *pdAzimuth = 0.0;
  if (pbDeeper != nullptr) *pbDeeper = 0;
  if (pbUserPicked != nullptr) *pbUserPicked = 0;
  return nullptr;
}

int ClRenderChart(ClInstanceHandle h, ClRenderChartParams* p, ClBitmap* b, ClAbortCallback pfnAbort, int) {
  if (h == nullptr || p == nullptr || b == nullptr || b->pData == nullptr || b->iWidth <= 0 || b->iHeight <= 0 ||
      b->iWidth > (int)CL_GRID_MAX_SIDE || !(p->dblScale > 0.0) || !std::isfinite(p->dblScale))
    return clError_BadArgument;
  if (h->ps16Depths == nullptr) return clError_NoChart;
  const int W = b->iWidth, H = b->iHeight;
  const double rot = p->bIsNorthUp ? 0.0 : p->iHeadingRotation * M_PI / 180.0;
  const double cr = cos(rot), sr = sin(rot);
  const double cosLat = std::max(0.01, cos(p->dblLatitude * M_PI / 180.0));
  const double degPerPixelY = p->dblScale / METRES_PER_DEGREE;
  const double degPerPixelX = degPerPixelY / cosLat;
  const double colsPerDeg = (h->u32Cols - 1) / (h->dEast - h->dWest);
  const double rowsPerDeg = (h->u32Rows - 1) / (h->dNorth - h->dSouth);
  static int s_anPrevBand[CL_GRID_MAX_SIDE];
  for (int x = 0; x < W; x++) s_anPrevBand[x] = -1;
  for (int y = 0; y < H; y++) {
    if (pfnAbort != nullptr && pfnAbort()) return clError_ChartRenderAbort;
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
      if (p->iWantContourLines && ((nLeft != band && x > 0) || (s_anPrevBand[x] != band && y > 0)) &&
          band >= 0)
        idx = CL_INDEX_CONTOUR;
      nLeft = band;
      s_anPrevBand[x] = band;
      row[x] = idx;
    }
  }
  return 0;
}

double ClAdjustToClosestScale(double d) {
  if (!(d > 0.0) || !std::isfinite(d)) return 1.0;
  return exp2(round(log2(d)));
}

void ClSetLayerType(U32 u32Satellite) { s_u32LayerType = u32Satellite <= 2 ? u32Satellite : 0; }

void SetOverlayInProgressTG(BOOLEAN bOverlay) { s_bOverlay = bOverlay != FALSE; }

BOOLEAN IsDepthweaveMetric(void) { return s_hLast != nullptr && s_hLast->bMetric ? TRUE : FALSE; }
