// Map directory and header, zoom, view and coordinates of a map context.
// Directory reads test the chart's presence before and after their walk;
// a directory record's map count is bounded by its body, and each header
// address is checked like every record head.
#include "chartkit/ch2_map.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "chartkit/ch2_record.h"

namespace {

constexpr SLONG MAX_EASTING = 20038300;
constexpr SLONG MAX_NORTHING = 15433198;
constexpr double K_DEGREES = 8.982799339438e-06;

double dSingle(double v) { return (double)(float)v; }

// a * b / c rounded to the nearest integer, halves away from zero.
S64 lMulDivRound(S64 a, S64 b, S64 c) {
  if (c == 0) return 0;
  const S64 n = a * b;
  const S64 half = (c < 0 ? -c : c) / 2;
  const bool neg = (n < 0) != (c < 0);
  return neg ? (n - (n < 0 ? half : -half)) / c : (n + (n < 0 ? -half : half)) / c;
}

S64 lWidth(const MAPHEADER2& h) {
  if (h.slLeftInMercatorMeters > h.slRightInMercatorMeters)
    return (S64)nv_AllAround(h.slRightInMercatorMeters) - nv_AllAround(h.slLeftInMercatorMeters);
  return (S64)h.slRightInMercatorMeters - h.slLeftInMercatorMeters;
}

}  // namespace

ERRORCODE ch2_GetMapDirectoryCount(const CHARTCONFIG2* pConfig, SINT* pCount) {
  const ERRORCODE p = ch2_ChartPresence(pConfig->iChartId);
  if (p != ERR_SUCCESS) return p;
  RECORDCONTEXT2 r;
  SetRecordContext(&r, pConfig->iChartId, 0);
  if (FindRecord(&r, 4) != 4) return ERR_CH2_NO_MAP_DIRECTORY;
  *pCount = (SINT)(r.ulRecordLength / 4);
  return ERR_SUCCESS;
}

ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* pDirectory) {
  pDirectory->iNumOfMaps = 0;
  for (SINT i = 0; i < pDirectory->iMaxMaps && pDirectory->sMapHeader != nullptr; i++) {
    MAPHEADER2& h = pDirectory->sMapHeader[i];
    const U16 a = h.usMapCode, b = h.usMapTitle, c = h.usMapNotes, d = h.usIntendedUsage, e = h.usUsageLimitations;
    const S16 t = h.usMapType;
    memset(&h, 0, sizeof h);
    h.usMapCode = a;
    h.usMapTitle = b;
    h.usMapNotes = c;
    h.usIntendedUsage = d;
    h.usUsageLimitations = e;
    h.usMapType = t;
  }
  return ERR_SUCCESS;
}

ERRORCODE ch2_ReadMapHeader(CHARTCONTEXT2* pContext, SINT nMapIndex, MAPHEADER2* pHeader) {
  RECORDCONTEXT2 r;
  r.sChartContext = *pContext;
  r.sChartContext.ReadingType = 0;
  if (GetRecordTypeAndLength(&r) != 17 || r.ulRecordLength < 52) return ERR_CH2_NOT_MAP_HEADER;
  CHARTCONTEXT2* c = &r.sChartContext;
  MAPHEADER2& h = *pHeader;
  h.iChartDeviceId = c->ChartId;
  h.iMapId = nMapIndex;
  h.iMaxScale = 0;
  h.usMapCode = (U16)ch2_ReadWord(c);
  h.usMapType = (S16)ch2_ReadWord(c);
  h.slLeftInMercatorMeters = (SLONG)ch2_ReadLong(c);
  h.slBottomInMercatorMeters = (SLONG)ch2_ReadLong(c);
  h.slRightInMercatorMeters = (SLONG)ch2_ReadLong(c);
  h.slTopInMercatorMeters = (SLONG)ch2_ReadLong(c);
  h.usMapTitle = (U16)ch2_ReadWord(c);
  h.usMapNotes = (U16)ch2_ReadWord(c);
  h.slResolutionX = (SLONG)ch2_ReadLong(c);
  h.slResolutionY = (SLONG)ch2_ReadLong(c);
  h.usIntendedUsage = (U16)ch2_ReadWord(c);
  h.usUsageLimitations = (U16)ch2_ReadWord(c);
  h.slRangeUpper = (SLONG)ch2_ReadLong(c);
  h.slRangeLower = (SLONG)ch2_ReadLong(c);
  h.ulAddressOfSpatialDataRecordForMap = ch2_ReadLong(c);
  h.ulAddrOfTheFirstMapLayerRec = ch2_ReadLong(c);
  h.sEnvLim = {6, 14};
  h.fMaxField = 6.0;
  h.fMinField = -14.0;
  // The stored resolution is in chart-file units; in memory it is shifted
  // by the over-zoom. A resolution that would not survive the shift is
  // kept at 0, which every conversion refuses.
  const auto shifted = [](SLONG v) -> SLONG { return v > 0 && v < (1 << 17) ? v << 14 : 0; };
  h.slResolutionX = shifted(h.slResolutionX);
  h.slResolutionY = shifted(h.slResolutionY);
  if (std::abs((S64)h.slLeftInMercatorMeters) > MAX_EASTING || std::abs((S64)h.slRightInMercatorMeters) > MAX_EASTING ||
      std::abs((S64)h.slBottomInMercatorMeters) > MAX_NORTHING + 1 ||
      std::abs((S64)h.slTopInMercatorMeters) > MAX_NORTHING + 1)
    return ERR_SUCCESS;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return ERR_SUCCESS;
  h.iMaxScale = (SINT)floor(log((double)h.slResolutionY * pow(2.0, -9)) * 1.4426950420544162 + pow(2.0, -52));
  const S64 hgt = (S64)(((double)h.slTopInMercatorMeters - h.slBottomInMercatorMeters) /
                        ((double)h.slResolutionY / (double)h.slResolutionX));
  double f = 0;
  if (ch2_bOk(ch2_CalcField(h.slBottomInMercatorMeters, (SLONG)std::clamp<S64>(h.slBottomInMercatorMeters + hgt, -MAX_NORTHING - 1, MAX_NORTHING + 1),
                            h.iMaxScale, h.iMaxScale, &f))) {
    h.fMaxField = f;
    ch2_CalcField(h.slBottomInMercatorMeters, (SLONG)std::clamp<S64>(h.slBottomInMercatorMeters + hgt, -MAX_NORTHING - 1, MAX_NORTHING + 1),
                  h.iMaxScale, 0, &f);
    h.fMinField = f;
  } else {
    h.fMaxField = 0.0;
  }
  return ERR_SUCCESS;
}

ERRORCODE ch2_LoadMapDirectory(const CHARTCONFIG2* pConfig, MAPDIRECTORY2* pDirectory, SINT* pCount) {
  const SINT id = pConfig->iChartId;
  const ERRORCODE p = ch2_ChartPresence(id);
  if (p != ERR_SUCCESS) return p;
  RECORDCONTEXT2 r;
  SetRecordContext(&r, id, 0);
  if (FindRecord(&r, 4) != 4) return ERR_CH2_NO_MAP_DIRECTORY;
  const UINT32 n = r.ulRecordLength / 4;
  ERRORCODE result = ERR_SUCCESS;
  if (n > 0) {
    if (pDirectory->iNumOfMaps >= pDirectory->iMaxMaps) {
      result = ERR_CH2_DIRECTORY_FULL;
    } else {
      for (UINT32 i = 0; i < n; i++) {
        CHARTCONTEXT2 at = {id, ch2_ReadLong(&r.sChartContext), 0};
        const ERRORCODE e = ch2_ReadMapHeader(&at, (SINT)i, &pDirectory->sMapHeader[pDirectory->iNumOfMaps]);
        if (!ch2_bOk(e)) return e;
        pDirectory->iNumOfMaps++;
        if (i + 1 == n) break;
        if (pDirectory->iNumOfMaps == pDirectory->iMaxMaps) {
          result = ERR_CH2_DIRECTORY_FULL;
          break;
        }
      }
    }
  }
  if (pCount != nullptr) *pCount = pDirectory->iNumOfMaps;
  if (ch2_ChartPresence(id) == ERR_CH2_NOT_PRESENT) return ERR_CH2_NOT_PRESENT;
  return result;
}

ERRORCODE ch2_GetMapHeader(const MAPCONTEXT2* pMap, MAPHEADER2* pHeader) {
  *pHeader = pMap->sMapHeader;
  return ERR_SUCCESS;
}

ERRORCODE ch2_SetMapHeader(MAPCONTEXT2* pMap, const MAPHEADER2* pHeader) {
  pMap->sMapHeader = *pHeader;
  return ERR_SUCCESS;
}

ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* pMap) {
  pMap->usNumberOfLayers = pMap->usCurrentLayerNumber = 0;
  memset(&pMap->sMapHeader, 0, sizeof pMap->sMapHeader);
  pMap->sMapHeader.iChartDeviceId = -1;
  pMap->sMapHeader.iMapId = -1;
  return ERR_SUCCESS;
}

ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* pMap) {
  memset(&pMap->sMapZoom, 0, sizeof pMap->sMapZoom);
  pMap->sMapZoom.fEle = 1.0;
  return ERR_SUCCESS;
}

ERRORCODE ch2_ClearMapView(MAPCONTEXT2* pMap) {
  memset(&pMap->sMapView, 0, sizeof pMap->sMapView);
  return ERR_SUCCESS;
}

ERRORCODE ch2_ClearChartView(MAPCONTEXT2* pMap) {
  memset(&pMap->sChartView, 0, sizeof pMap->sChartView);
  return ERR_SUCCESS;
}

ERRORCODE ch2_LoadBluePagesDirectory(SINT nChartId, BLUEPAGESCONTEXT2* pBp) {
  const ERRORCODE p = ch2_ChartPresence(nChartId);
  if (p != ERR_SUCCESS) return p;
  pBp->ulNextAddress = 0xFFFFFFFFu;
  RECORDCONTEXT2 r;
  SetRecordContext(&r, nChartId, 0);
  if (FindRecord(&r, 6) != 6) {
    pBp->iChartId = -1;
    pBp->ulBeginAddress = pBp->ulEndAddress = pBp->ulNextAddress = 0xFFFFFFFFu;
    return ERR_CH2_NO_BLUE_PAGES;
  }
  pBp->iChartId = nChartId;
  pBp->ulBeginAddress = r.ulRecordAddress;
  // Only whole longs of the body are handed out.
  pBp->ulEndAddress = r.ulRecordAddress + (r.ulRecordLength & ~3u);
  return ch2_ChartPresence(nChartId);
}

ERRORCODE ch2_GetBluePagesAddress(BLUEPAGESCONTEXT2* pBp, UINT32* pAddress, SINT bFirst) {
  *pAddress = 0xFFFFFFFFu;
  if (pBp->iChartId == -1) return ERR_CH2_NO_BLUE_PAGES;
  if (!bFirst && pBp->ulNextAddress == pBp->ulEndAddress) return ERR_CH2_BLUE_PAGES_END;
  if (bFirst) pBp->ulNextAddress = pBp->ulBeginAddress;
  if (pBp->ulNextAddress >= pBp->ulEndAddress) return ERR_CH2_BLUE_PAGES_END;
  const ERRORCODE p = ch2_ChartPresence(pBp->iChartId);
  if (p != ERR_SUCCESS) return p;
  CHARTCONTEXT2 c = {pBp->iChartId, pBp->ulNextAddress, 0};
  *pAddress = ch2_ReadLong(&c);
  pBp->ulNextAddress += 4;
  return ch2_ChartPresence(pBp->iChartId);
}

ERRORCODE ch2_CalcField(SLONG a, SLONG b, SINT d, SINT e, double* pField) {
  if (std::abs((S64)a) > MAX_NORTHING || std::abs((S64)b) > MAX_NORTHING) {
    *pField = 0.0;
    return ERR_CH2_NORTHING_RANGE;
  }
  auto lat = [](SLONG n) { return atan(tan(2 * atan(exp(n * 1.5677942451917318e-07)) - 1.570796327) * 1.0067642927); };
  *pField = dSingle(fabs(lat(b) * 57.29577951308 - lat(a) * 57.29577951308) * 111136.2 / pow(2.0, d - e));
  return ERR_SUCCESS;
}

ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* pMap, SINT nLevel, SINT nWidth, SINT nHeight) {
  const MAPHEADER2& h = pMap->sMapHeader;
  MAPZOOM2& z = pMap->sMapZoom;
  if (nWidth == 0) nWidth = 512;
  if (nHeight == 0) nHeight = 512;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return ERR_CH2_DIVISION_BY_ZERO;
  const SINT M = h.iMaxScale;
  const SINT level = std::clamp(nLevel, 0, 30);
  if (nLevel < M) {
    z.iScaling = level;
    z.fEle = pow(2.0, level);
    z.slGCSizeX = (SLONG)std::min(z.fEle * nWidth, 2147483647.0);
    z.slGCSizeY = (SLONG)std::min(z.fEle * nHeight, 2147483647.0);
  } else {
    z.iScaling = M;
    z.fEle = pow(2.0, M);
    z.slGCSizeX = z.slGCSizeY = (SLONG)std::min(z.fEle * 512, 2147483647.0);
  }
  z.slMsize = 256 << h.sEnvLim.iMaxOvz;
  z.fMmPixX = dSingle((double)lWidth(h) / h.slResolutionX);
  z.fMmPixY = dSingle(((double)h.slTopInMercatorMeters - h.slBottomInMercatorMeters) / h.slResolutionY);
  z.fCve = dSingle(h.slLeftInMercatorMeters * K_DEGREES);
  z.fCvf = dSingle(z.fMmPixX * K_DEGREES);
  z.fCvd = dSingle(h.slRightInMercatorMeters * K_DEGREES);
  if (std::min(h.sEnvLim.iMaxScale + h.sEnvLim.iMaxOvz, M) < nLevel) return ERR_CH2_ZOOM_ABOVE_MAX;
  if (nLevel < 0) return ERR_CH2_ZOOM_BELOW_0;
  return ERR_SUCCESS;
}

ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut) {
  const MAPHEADER2& h = pMap->sMapHeader;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return ERR_CH2_DIVISION_BY_ZERO;
  S64 y = h.slBottomInMercatorMeters +
          lMulDivRound(pIn->y, (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters, h.slResolutionY);
  S64 x = h.slLeftInMercatorMeters + lMulDivRound(pIn->x, lWidth(h), h.slResolutionX);
  if (x > MAX_EASTING) x -= 40076600;
  if (x < -MAX_EASTING) x += 40076600;
  pOut->x = (S32)x;
  pOut->y = (S32)y;
  if (pIn->x < 0 || pIn->x > h.slResolutionX || pIn->y < 0 || pIn->y > h.slResolutionY) return ERR_CH2_OUTSIDE_MAP;
  return ERR_SUCCESS;
}

ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut) {
  const MAPHEADER2& h = pMap->sMapHeader;
  if (std::abs((S64)pIn->y) > MAX_NORTHING) {
    *pOut = {0, 0};
    return ERR_CH2_NORTHING_RANGE;
  }
  if (std::abs((S64)pIn->x) > MAX_EASTING) {
    *pOut = {0, 0};
    return ERR_CH2_EASTING_RANGE;
  }
  const S64 dy = (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters;
  const S64 dx = lWidth(h);
  if (dx == 0 || dy == 0) {
    *pOut = {0, 0};
    return ERR_CH2_DIVISION_BY_ZERO;
  }
  S64 e = pIn->x, l = h.slLeftInMercatorMeters;
  if (h.slRightInMercatorMeters < h.slLeftInMercatorMeters) {
    e = nv_AllAround(pIn->x);
    l = nv_AllAround(h.slLeftInMercatorMeters);
  }
  const S64 py = lMulDivRound((S64)pIn->y - h.slBottomInMercatorMeters, h.slResolutionY, dy);
  const S64 px = lMulDivRound(e - l, h.slResolutionX, dx);
  pOut->x = (S32)std::clamp<S64>(px, INT32_MIN, INT32_MAX);
  pOut->y = (S32)std::clamp<S64>(py, INT32_MIN, INT32_MAX);
  if (px < 0 || px > h.slResolutionX || py < 0 || py > h.slResolutionY) return ERR_CH2_OUTSIDE_MAP;
  return ERR_SUCCESS;
}

ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut) {
  const SINT s = pMap->sMapZoom.iScaling;
  pOut->x = (S32)(((S64)pIn->x << s) + pMap->sMapView.sPointScreenOrg.x);
  pOut->y = (S32)(((S64)pIn->y << s) + pMap->sMapView.sPointScreenOrg.y);
  return ERR_SUCCESS;
}

ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut) {
  const SINT s = pMap->sMapZoom.iScaling;
  pOut->x = (S32)(((S64)pIn->x - pMap->sMapView.sPointScreenOrg.x) >> s);
  pOut->y = (S32)(((S64)pIn->y - pMap->sMapView.sPointScreenOrg.y) >> s);
  return ERR_SUCCESS;
}

ERRORCODE ch2_CalcMapView(MAPCONTEXT2* pMap, const POINT* pCentre, SINT nMargin, BOOLEAN* pbCentred) {
  const MAPHEADER2& h = pMap->sMapHeader;
  const MAPZOOM2& z = pMap->sMapZoom;
  MAPVIEW2& v = pMap->sMapView;
  if (h.iMaxScale == z.iScaling) {
    v.sPointScreenOrg = {0, 0};
    *pbCentred = FALSE;
  } else {
    const S64 ox = (S64)pCentre->x - z.slGCSizeX / 2, oy = (S64)pCentre->y - z.slGCSizeY / 2;
    const S64 mx = std::max<S64>((S64)h.slResolutionX - z.slGCSizeX, 0);
    const S64 my = std::max<S64>((S64)h.slResolutionY - z.slGCSizeY, 0);
    v.sPointScreenOrg = {(S32)std::clamp<S64>(ox, 0, mx), (S32)std::clamp<S64>(oy, 0, my)};
    *pbCentred = v.sPointScreenOrg.x == ox && v.sPointScreenOrg.y == oy;
  }
  v.sPointMiddle = {v.sPointScreenOrg.x + z.slGCSizeX / 2, v.sPointScreenOrg.y + z.slGCSizeY / 2};
  v.fRange = dSingle(z.fEle * h.fMinField * 0.00026993904776301513);
  const S32 m = (S32)(nMargin * z.fEle);
  v.sPointLeftBottom = {v.sPointScreenOrg.x + m, v.sPointScreenOrg.y + m};
  v.sPointRightTop = {v.sPointScreenOrg.x + z.slGCSizeX - m, v.sPointScreenOrg.y + z.slGCSizeY - m};
  ERRORCODE e = ch2_PixelToMeter(pMap, &v.sPointLeftBottom, &v.sLeftBottomInMM);
  if (!ch2_bOk(e)) return e;
  e = ch2_PixelToMeter(pMap, &v.sPointRightTop, &v.sRightTopInMM);
  if (!ch2_bOk(e)) return e;
  return pCentre->x > h.slResolutionX || pCentre->y > h.slResolutionY ? ERR_CH2_OUTSIDE_MAP : ERR_SUCCESS;
}

ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap) {
  const SINT ovz = pMap->sMapHeader.sEnvLim.iMaxOvz;
  CHARTVIEW2& c = pMap->sChartView;
  const double r = pMap->sMapView.fRange;
  c.iZoomLevel = r > 0 ? (SINT)lround(log2(r)) + 3 : 0;
  c.iScaling = pMap->sMapZoom.iScaling - ovz;
  c.ulViewOrigX = (U32)(pMap->sMapView.sPointScreenOrg.x >> ovz);
  c.ulViewOrigY = (U32)(pMap->sMapView.sPointScreenOrg.y >> ovz);
  c.ulViewSizeX = (U32)(pMap->sMapZoom.slGCSizeX >> ovz);
  c.ulViewSizeY = (U32)(pMap->sMapZoom.slGCSizeY >> ovz);
  return ERR_SUCCESS;
}

ERRORCODE ch2_SetAllLayersOn(MAPCONTEXT2* pMap) {
  for (U32& w : pMap->ulLayerOnOffFlags) w = 0xFFFFFFFFu;
  return ERR_SUCCESS;
}

ERRORCODE ch2_SetAllLayersOff(MAPCONTEXT2* pMap) {
  for (U32& w : pMap->ulLayerOnOffFlags) w = 0;
  return ERR_SUCCESS;
}

ERRORCODE ch2_SetLayerOn(MAPCONTEXT2* pMap, SINT nCode) {
  pMap->ulLayerOnOffFlags[(nCode & 0xFF) / 32] |= 1u << (nCode % 32);
  return ERR_SUCCESS;
}

ERRORCODE ch2_SetLayerOff(MAPCONTEXT2* pMap, SINT nCode) {
  pMap->ulLayerOnOffFlags[(nCode & 0xFF) / 32] &= ~(1u << (nCode % 32));
  return ERR_SUCCESS;
}

BOOLEAN ch2_IsLayerOn(const MAPCONTEXT2* pMap, SINT nCode) {
  return (pMap->ulLayerOnOffFlags[(nCode & 0xFF) / 32] >> (nCode % 32)) & 1u;
}
