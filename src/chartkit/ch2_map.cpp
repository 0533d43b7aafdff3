// Map directory and header, zoom, view and coordinates of a map context.
// Directory reads test the chart's presence before and after their walk;
// a directory record's map count is bounded by its body, and each header
// address is checked like every record head.
#include "chartkit/ch2_map.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "chartkit/ch2_record.h"
#include "nav/nv_calc.h"

namespace {

// This is half of 40076600, the full turn ch2_PixelToMeter adds or subtracts, so an easting
// brought back by one turn lands within plus or minus this limit.
constexpr SLONG MAX_EASTING = 20038300;
constexpr SLONG MAX_NORTHING = 15433198;
// Degrees of longitude per Mercator metre, close to 180 / MAX_EASTING.
constexpr double K_DEGREES = 8.982799339438e-06;
// Equal to 30 / 111136.2, with the metres per degree ch2_CalcField uses: a view's height in metres
// becomes half that height in minutes of latitude, which is the range. A height of 3704.54 m gives
// a range of 1.
constexpr double CH2_RANGE_PER_METRE = 0.00026993904776301513;

// Drops a double to float precision and back, so stored results carry single-precision rounding
// although their fields are doubles.
double dSingle(double v) { return (double)(float)v; }

// a * b / c rounded to the nearest integer, halves away from zero.
S64 lMulDivRound(S64 a, S64 b, S64 c) {
  // A zero divisor yields 0 instead of trapping; callers that must report it test their divisor
  // first.
  if (c == 0) return 0;
  const S64 n = a * b;
  const S64 half = (c < 0 ? -c : c) / 2;
  const bool neg = (n < 0) != (c < 0);
  // Half the divisor is added with the sign of the product, because integer division truncates
  // toward zero. 7 / 2 becomes (7 + 1) / 2 = 4, and -7 / 2 becomes (-7 - 1) / 2 = -4.
  return neg ? (n - (n < 0 ? half : -half)) / c : (n + (n < 0 ? -half : half)) / c;
}

// A left edge greater than the right one marks a map across the 180th meridian. Both edges then go
// through nv_AllAround before the subtraction; ch2_MeterToPixel maps its point and left edge the
// same way, so that offset and width are measured on the same scale.
S64 lWidth(const MAPHEADER2& h) {
  if (h.slLeftInMercatorMeters > h.slRightInMercatorMeters)
    return (S64)nv_AllAround(h.slRightInMercatorMeters) - nv_AllAround(h.slLeftInMercatorMeters);
  return (S64)h.slRightInMercatorMeters - h.slLeftInMercatorMeters;
}

}  // namespace

// The directory is the record of type 4, whose body is a list of 4-byte header addresses, so the
// count is its length divided by 4 and an incomplete last entry is dropped. On an error pCount is
// not written.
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
  // Runs over the capacity, not the number of loaded maps, so stale entries beyond iNumOfMaps are
  // wiped too. With no array the count alone is reset.
  for (SINT i = 0; i < pDirectory->iMaxMaps && pDirectory->sMapHeader != nullptr; i++) {
    MAPHEADER2& h = pDirectory->sMapHeader[i];
    // These six fields are carried across the memset and keep their old values in the cleared
    // entry; everything else becomes zero.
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

// Works on a copy of the context, so the caller's read position does not move. On
// ERR_CH2_NOT_MAP_HEADER pHeader is untouched; a header with unusable limits still returns
// success, with its raw fields filled in and the scale and fields left at their defaults.
ERRORCODE ch2_ReadMapHeader(CHARTCONTEXT2* pContext, SINT nMapIndex, MAPHEADER2* pHeader) {
  RECORDCONTEXT2 r;
  r.sChartContext = *pContext;
  r.sChartContext.ReadingType = 0;
  // The 52 bytes of the body are read whatever the record's length says,
  // as long as the file holds them.
  if (GetRecordTypeAndLength(&r) != 17 || !ch2_bFits(r.sChartContext.ChartId, r.sChartContext.Address, 52))
    return ERR_CH2_NOT_MAP_HEADER;
  // The body in one read: the fields decoded from it little-endian.
  UCHAR body[52];
  ch2_ReadBlock(body, (SINT)sizeof body, &r.sChartContext);
  const auto u16 = [&](int at) { return (U16)(body[at] | body[at + 1] << 8); };
  // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
  // 24 would overflow a signed int.
  const auto u32 = [&](int at) {
    return (U32)body[at] | (U32)body[at + 1] << 8 | (U32)body[at + 2] << 16 | (U32)body[at + 3] << 24;
  };
  MAPHEADER2& h = *pHeader;
  h.iChartDeviceId = r.sChartContext.ChartId;
  h.iMapId = nMapIndex;
  h.iMaxScale = 0;
  h.usMapCode = u16(0);
  h.usMapType = (S16)u16(2);
  h.slLeftInMercatorMeters = (SLONG)u32(4);
  h.slBottomInMercatorMeters = (SLONG)u32(8);
  h.slRightInMercatorMeters = (SLONG)u32(12);
  h.slTopInMercatorMeters = (SLONG)u32(16);
  h.usMapTitle = u16(20);
  h.usMapNotes = u16(22);
  const SLONG resX = (SLONG)u32(24);
  const SLONG resY = (SLONG)u32(28);
  h.usIntendedUsage = u16(32);
  h.usUsageLimitations = u16(34);
  h.slRangeUpper = (SLONG)u32(36);
  h.slRangeLower = (SLONG)u32(40);
  h.ulAddressOfSpatialDataRecordForMap = u32(44);
  h.ulAddrOfTheFirstMapLayerRec = u32(48);
  // The two limits add up to 20, the highest level ch2_CalcMapZoom and ch2_CalcScale accept on a
  // map of sufficient iMaxScale. The 14 must stay equal to the shift applied to the resolutions
  // below, since ch2_CalcChartView uses it to undo that shift.
  h.sEnvLim = {6, 14};
  h.fMaxField = 6.0;
  h.fMinField = -14.0;
  // In memory the resolution is in absolute pixels, the stored one shifted
  // by the over-zoom. A stored value the shift would not hold in 32 bits
  // (or not positive) is kept as 0, which every conversion refuses, and the
  // map keeps its defaults like one outside the Mercator limits.
  const auto bFitsShift = [](SLONG v) { return v >= CH2_MIN_STORED_RESOLUTION && v <= CH2_MAX_STORED_RESOLUTION; };
  // The largest accepted value, 131071, becomes 2147467264, just under the 32-bit signed limit.
  h.slResolutionX = bFitsShift(resX) ? resX << 14 : 0;
  h.slResolutionY = bFitsShift(resY) ? resY << 14 : 0;
  // The edges are widened to 64 bits so that neither the absolute value of the smallest 32-bit
  // number nor the height can overflow.
  const S64 left = h.slLeftInMercatorMeters, right = h.slRightInMercatorMeters;
  const S64 bottom = h.slBottomInMercatorMeters, top = h.slTopInMercatorMeters;
  if (std::abs(left) > MAX_EASTING || std::abs(right) > MAX_EASTING || std::abs(bottom) > MAX_NORTHING + 1 ||
      std::abs(top) > MAX_NORTHING + 1)
    return ERR_SUCCESS;
  // Edges out of order (a map of no height, or of no width) would divide by
  // zero in every conversion: such a map keeps its defaults too. A left
  // edge east of the right one is a map across the 180th meridian.
  if (h.slResolutionX == 0 || h.slResolutionY == 0 || bottom >= top || left == right) return ERR_SUCCESS;
  // This is the base-2 logarithm of slResolutionY / 512, rounded down: the level at which about
  // 512 view pixels span the map's height. A stored resolution of 512 is 8388608 after the shift,
  // 16384 after the division, and gives level 14. The multiplier lies slightly above 1 / ln 2,
  // which keeps exact powers of two from falling to the level below.
  h.iMaxScale = (SINT)floor(log((double)h.slResolutionY * 0x1p-9) * 1.4426950420544162 + 0x1p-52);
  // The map's height rescaled to the X resolution, the ratio in double.
  const double hgt = trunc((double)(top - bottom) / ((double)h.slResolutionY / (double)h.slResolutionX));
  // The scaled top is kept in double because a large X to Y ratio can push it beyond 32 bits; the
  // range is tested before the cast. A map 100000 m high with an X resolution half its Y
  // resolution gets a top 50000 m above its bottom.
  const double b2 = (double)bottom + hgt;
  double f = 0.0;
  const ERRORCODE e = b2 >= INT32_MIN && b2 <= INT32_MAX
                          ? ch2_CalcField(h.slBottomInMercatorMeters, (SLONG)b2, h.iMaxScale, h.iMaxScale, &f)
                          : ERR_CH2_NORTHING_RANGE;
  // With both levels equal the divisor was 2^0, so f is the field of the whole map. The second
  // call divides it by 2^iMaxScale to get the field at level 0, from which view ranges are later
  // scaled up. It takes the northings just accepted, so its status needs no test.
  if (ch2_bOk(e)) {
    h.fMaxField = f;
    ch2_CalcField(h.slBottomInMercatorMeters, (SLONG)b2, h.iMaxScale, 0, &f);
    h.fMinField = f;
  } else {
    // fMinField keeps its negative default here, which makes ch2_CalcScale refuse the map for any
    // positive range.
    h.fMaxField = 0.0;
  }
  return ERR_SUCCESS;
}

// Headers are appended after those already in the directory, so several charts can be loaded in
// turn; ch2_ClearMapDirectory starts afresh. A chart with an empty directory record succeeds even
// when the array is full.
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
        // The loop relies on each read moving r's position to the next address. The header gets a
        // context of its own, so reading it does not disturb that position.
        CHARTCONTEXT2 at = {id, ch2_ReadLong(&r.sChartContext), 0};
        // The index passed on is the map's place within this chart, not its slot in the directory,
        // and it becomes iMapId.
        const ERRORCODE e = ch2_ReadMapHeader(&at, (SINT)i, &pDirectory->sMapHeader[pDirectory->iNumOfMaps]);
        // Headers appended before the failing one stay in the directory, while pCount is left
        // unwritten. The count is raised after a successful read, so the failed slot is not part
        // of it.
        if (!ch2_bOk(e)) return e;
        pDirectory->iNumOfMaps++;
        // Leaving before the capacity test keeps an exact fit from being reported as full: 3 maps
        // into 3 free slots succeed, while a fourth gives ERR_CH2_DIRECTORY_FULL with 3 loaded.
        if (i + 1 == n) break;
        if (pDirectory->iNumOfMaps == pDirectory->iMaxMaps) {
          result = ERR_CH2_DIRECTORY_FULL;
          break;
        }
      }
    }
  }
  // The total held by the directory, including maps from earlier calls, not the number this chart
  // added.
  if (pCount != nullptr) *pCount = pDirectory->iNumOfMaps;
  // A chart withdrawn during the walk outweighs a full directory, as what was read may then be
  // unusable.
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

// The map id of -1 is the mark ctk2r_GetViewRange tests for a context without a map, and the
// zeroed resolutions make ch2_CalcMapZoom and ch2_PixelToMeter refuse to divide.
ERRORCODE ch2_ClearMapHeader(MAPCONTEXT2* pMap) {
  pMap->usNumberOfLayers = pMap->usCurrentLayerNumber = 0;
  memset(&pMap->sMapHeader, 0, sizeof pMap->sMapHeader);
  pMap->sMapHeader.iChartDeviceId = -1;
  pMap->sMapHeader.iMapId = -1;
  return ERR_SUCCESS;
}

ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* pMap) {
  memset(&pMap->sMapZoom, 0, sizeof pMap->sMapZoom);
  // Scaling 0 goes with the factor 2^0 = 1. A factor left at 0 would make ch2_SetScreenSize
  // produce an empty view.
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

// Finds the record of type 6 and keeps the bounds of its table for ch2_GetBluePagesAddress. If the
// first presence test fails, pBp keeps its former contents.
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
  // ulNextAddress stays at 0xFFFFFFFF, so the walk yields nothing until a call with bFirst set
  // moves it to the beginning.
  pBp->ulBeginAddress = r.ulRecordAddress;
  // Only whole longs of the body are handed out.
  pBp->ulEndAddress = r.ulRecordAddress + (r.ulRecordLength & ~3u);
  return ch2_ChartPresence(nChartId);
}

// Hands out one address per call. A non-zero bFirst rewinds to the start, later calls pass 0, and
// the walk finishes with ERR_CH2_BLUE_PAGES_END.
ERRORCODE ch2_GetBluePagesAddress(BLUEPAGESCONTEXT2* pBp, UINT32* pAddress, SINT bFirst) {
  *pAddress = 0xFFFFFFFFu;
  if (pBp->iChartId == -1) return ERR_CH2_NO_BLUE_PAGES;
  if (!bFirst && pBp->ulNextAddress == pBp->ulEndAddress) return ERR_CH2_BLUE_PAGES_END;
  if (bFirst) pBp->ulNextAddress = pBp->ulBeginAddress;
  // Catches an empty table, whose begin equals its end, and a walk that was not started with
  // bFirst.
  if (pBp->ulNextAddress >= pBp->ulEndAddress) return ERR_CH2_BLUE_PAGES_END;
  const ERRORCODE p = ch2_ChartPresence(pBp->iChartId);
  if (p != ERR_SUCCESS) return p;
  CHARTCONTEXT2 c = {pBp->iChartId, pBp->ulNextAddress, 0};
  *pAddress = ch2_ReadLong(&c);
  // The read used a temporary context, so the position is moved on by hand. It has moved even if
  // the presence test that follows fails.
  pBp->ulNextAddress += 4;
  return ch2_ChartPresence(pBp->iChartId);
}

// The inner part is the inverse Mercator projection, 2 * atan(exp(n / R)) - pi / 2 with R =
// 6378388 m. The tangent of that latitude is then scaled before conversion to degrees. The result
// is odd about the equator, where it is practically 0.
double ch2_dFieldLatitude(SLONG n) {
  return atan(tan(2 * atan(exp(n * 1.5677942451917318e-07)) - 1.570796327) * 1.0067642927) * 57.29577951308;
}

ERRORCODE ch2_CalcField(SLONG a, SLONG b, SINT d, SINT e, double* pField) {
  // The northings are widened first because the absolute value of the smallest 32-bit integer does
  // not fit in 32 bits.
  if (std::abs((S64)a) > MAX_NORTHING || std::abs((S64)b) > MAX_NORTHING) {
    *pField = 0.0;
    return ERR_CH2_NORTHING_RANGE;
  }
  *pField = dSingle(fabs(ch2_dFieldLatitude(b) - ch2_dFieldLatitude(a)) * 111136.2 / exp2((double)d - e));
  // One degree counts as 111136.2 m. Latitudes one degree apart with d = 3 and e = 0 give 111136.2
  // / 8 = 13892.025, and swapping a and b changes nothing.
  return ERR_SUCCESS;
}

// Needs the map header in place and must run before the view is calculated. Level errors are
// returned after the zoom is filled in for the nearest usable level, whereas a map without
// resolution leaves the zoom untouched.
ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* pMap, SINT nLevel, SINT nWidth, SINT nHeight) {
  const MAPHEADER2& h = pMap->sMapHeader;
  MAPZOOM2& z = pMap->sMapZoom;
  if (nWidth == 0) nWidth = 512;
  if (nHeight == 0) nHeight = 512;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return ERR_CH2_DIVISION_BY_ZERO;
  const SINT M = h.iMaxScale;
  const SINT level = std::clamp(nLevel, 0, 30);
  // Below the map's top level a view pixel covers 2^level absolute pixels, so a width of 800 at
  // level 3 spans 6400. The products are capped before the cast, since a double beyond 32 bits has
  // no defined conversion.
  if (nLevel < M) {
    z.iScaling = level;
    z.fEle = pow(2.0, level);
    z.slGCSizeX = (SLONG)std::min(z.fEle * nWidth, 2147483647.0);
    z.slGCSizeY = (SLONG)std::min(z.fEle * nHeight, 2147483647.0);
  } else {
    // From the top level up the view is a fixed square of 512 * 2^M absolute pixels and the
    // requested width and height are ignored. With M = 14 that is 8388608.
    z.iScaling = M;
    z.fEle = pow(2.0, M);
    z.slGCSizeX = z.slGCSizeY = (SLONG)std::min(z.fEle * 512, 2147483647.0);
  }
  z.slMsize = 256 << h.sEnvLim.iMaxOvz;
  // Metres per absolute pixel; the width goes through lWidth so that a map across the 180th
  // meridian does not give a negative step.
  z.fMmPixX = dSingle((double)lWidth(h) / h.slResolutionX);
  z.fMmPixY = dSingle(((double)h.slTopInMercatorMeters - h.slBottomInMercatorMeters) / h.slResolutionY);
  // The left edge in degrees, then the degrees per absolute pixel eastward, then the right edge in
  // degrees.
  z.fCve = dSingle(h.slLeftInMercatorMeters * K_DEGREES);
  z.fCvf = dSingle(z.fMmPixX * K_DEGREES);
  z.fCvd = dSingle(h.slRightInMercatorMeters * K_DEGREES);
  if (std::min(h.sEnvLim.iMaxScale + h.sEnvLim.iMaxOvz, M) < nLevel) return ERR_CH2_ZOOM_ABOVE_MAX;
  if (nLevel < 0) return ERR_CH2_ZOOM_BELOW_0;
  return ERR_SUCCESS;
}

// Absolute pixels count from the map's left and bottom edges, y growing northward. pIn is read
// again after pOut is written, so the two must not be the same object.
ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut) {
  const MAPHEADER2& h = pMap->sMapHeader;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return ERR_CH2_DIVISION_BY_ZERO;
  S64 y = h.slBottomInMercatorMeters +
          lMulDivRound(pIn->y, (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters, h.slResolutionY);
  S64 x = h.slLeftInMercatorMeters + lMulDivRound(pIn->x, lWidth(h), h.slResolutionX);
  // A map across the 180th meridian can run past the easting limit, so the result is brought back
  // by one full turn: 20100000 becomes -19976600.
  if (x > MAX_EASTING) x -= 40076600;
  if (x < -MAX_EASTING) x += 40076600;
  pOut->x = (S32)x;
  pOut->y = (S32)y;
  // The point has been converted by now, so pOut holds the extrapolated position along with this
  // status. The pixel equal to the resolution is the far edge and still counts as inside.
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
  // Across the 180th meridian the raw easting may be smaller than the left edge though the point
  // lies east of it, so both are mapped as in lWidth.
  if (h.slRightInMercatorMeters < h.slLeftInMercatorMeters) {
    e = nv_AllAround(pIn->x);
    l = nv_AllAround(h.slLeftInMercatorMeters);
  }
  const S64 py = lMulDivRound((S64)pIn->y - h.slBottomInMercatorMeters, h.slResolutionY, dy);
  const S64 px = lMulDivRound(e - l, h.slResolutionX, dx);
  // On a very narrow or low map a distant point can exceed 32 bits. The stored pixel is clamped,
  // while the inside test uses the unclamped values.
  pOut->x = (S32)std::clamp<S64>(px, INT32_MIN, INT32_MAX);
  pOut->y = (S32)std::clamp<S64>(py, INT32_MIN, INT32_MAX);
  if (px < 0 || px > h.slResolutionX || py < 0 || py > h.slResolutionY) return ERR_CH2_OUTSIDE_MAP;
  return ERR_SUCCESS;
}

ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut) {
  const SINT s = pMap->sMapZoom.iScaling;
  // With scaling 3 and an origin of 1000, view pixel 10 becomes 80 + 1000 = 1080.
  pOut->x = (S32)(((S64)pIn->x << s) + pMap->sMapView.sPointScreenOrg.x);
  pOut->y = (S32)(((S64)pIn->y << s) + pMap->sMapView.sPointScreenOrg.y);
  return ERR_SUCCESS;
}

ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, const POINT* pIn, POINT* pOut) {
  const SINT s = pMap->sMapZoom.iScaling;
  // The shift rounds downward, so a point one absolute pixel left of the origin gives -1 and not
  // 0. Absolute pixels 1080 to 1087 in the example of ch2_AbsolutePixels all return to view pixel
  // 10.
  pOut->x = (S32)(((S64)pIn->x - pMap->sMapView.sPointScreenOrg.x) >> s);
  pOut->y = (S32)(((S64)pIn->y - pMap->sMapView.sPointScreenOrg.y) >> s);
  return ERR_SUCCESS;
}

// Works from the zoom, so ch2_CalcMapZoom, and ch2_SetScreenSize if used, must come first.
// ch2_CalcChartView then depends on the origin and range set here.
ERRORCODE ch2_CalcMapView(MAPCONTEXT2* pMap, const POINT* pCentre, SINT nMargin, BOOLEAN* pbCentred) {
  const MAPHEADER2& h = pMap->sMapHeader;
  const MAPZOOM2& z = pMap->sMapZoom;
  MAPVIEW2& v = pMap->sMapView;
  // At the map's top level the view takes in the whole map, so it is pinned to the origin whatever
  // centre was asked for.
  if (h.iMaxScale == z.iScaling) {
    v.sPointScreenOrg = {0, 0};
    *pbCentred = FALSE;
  } else {
    const S64 ox = (S64)pCentre->x - z.slGCSizeX / 2, oy = (S64)pCentre->y - z.slGCSizeY / 2;
    // The largest origin that keeps the view within the map, or 0 when the map is smaller than the
    // view. A centre at x = 1000 with a view 6400 wide asks for origin -2200, is moved to 0, and
    // is reported as not centred.
    const S64 mx = std::max<S64>((S64)h.slResolutionX - z.slGCSizeX, 0);
    const S64 my = std::max<S64>((S64)h.slResolutionY - z.slGCSizeY, 0);
    v.sPointScreenOrg = {(S32)std::clamp<S64>(ox, 0, mx), (S32)std::clamp<S64>(oy, 0, my)};
    *pbCentred = v.sPointScreenOrg.x == ox && v.sPointScreenOrg.y == oy;
  }
  // The middle of the view as placed, which differs from pCentre when the origin was clamped.
  v.sPointMiddle = {(S32)((S64)v.sPointScreenOrg.x + z.slGCSizeX / 2), (S32)((S64)v.sPointScreenOrg.y + z.slGCSizeY / 2)};
  // fMinField is the field at level 0, so the factor fEle brings it to this zoom. A level 0 field
  // of 926.135 m at level 3 gives 7409.08 m, a range of 2.
  v.fRange = dSingle(z.fEle * h.fMinField * CH2_RANGE_PER_METRE);
  // The margin is given in view pixels and the box below is in absolute ones, hence the factor.
  const S64 m = (S64)std::clamp(nMargin * z.fEle, -2147483648.0, 2147483647.0);
  v.sPointLeftBottom = {(S32)(v.sPointScreenOrg.x + m), (S32)(v.sPointScreenOrg.y + m)};
  v.sPointRightTop = {(S32)((S64)v.sPointScreenOrg.x + z.slGCSizeX - m), (S32)((S64)v.sPointScreenOrg.y + z.slGCSizeY - m)};
  ERRORCODE e = ch2_PixelToMeter(pMap, &v.sPointLeftBottom, &v.sLeftBottomInMM);
  // On this return the pixel box and range are already new, while the grid fields still belong to
  // the previous view.
  if (!ch2_bOk(e)) return e;
  e = ch2_PixelToMeter(pMap, &v.sPointRightTop, &v.sRightTopInMM);
  if (!ch2_bOk(e)) return e;
  v.fGridStep = ch2_RoundGridStep(v.fRange);
  // The grid's middle: 0 across the equator, and the 180th meridian for a
  // view across it.
  const S32 l = v.sLeftBottomInMM.x, r = v.sRightTopInMM.x, b = v.sLeftBottomInMM.y, t = v.sRightTopInMM.y;
  POINT mid;
  // Edges on the same side of the equator give their mean; the sum is taken in 64 bits to avoid
  // overflow.
  mid.y = (b < 0) == (t < 0) ? (S32)(((S64)b + t) / 2) : 0;
  if ((l < 0) == (r < 0))
    mid.x = (S32)(((S64)l + r) / 2);
  else
    mid.x = l < 0 ? 0 : 20038299;
  const ERRORCODE g = nv_MeterToDegr(&mid, &v.sGridMiddle);
  if (!ch2_bOk(g)) return g;
  // Must come before the rounding below, which replaces the latitude in degrees with minutes.
  nv_DistCorrection(v.sGridMiddle.lat, &v.fGridKlat);
  // From here on the grid middle is in minutes, rounded down to a multiple of the step: 50.33
  // degrees is 3019.8 minutes and becomes 3015 with a step of 5. ch2_RoundGridStep returns at
  // least 0.1, so the division is defined.
  v.sGridMiddle.lat = floor(v.sGridMiddle.lat * 60 / v.fGridStep) * v.fGridStep;
  v.sGridMiddle.lon = floor(v.sGridMiddle.lon * 60 / v.fGridStep) * v.fGridStep;
  return pCentre->x > h.slResolutionX || pCentre->y > h.slResolutionY ? ERR_CH2_OUTSIDE_MAP : ERR_SUCCESS;
}

// Takes the absolute-pixel view back to the chart's stored pixels by undoing the over-zoom shift.
// It reads the zoom and view as they stand, so both must be current.
ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap) {
  const SINT ovz = pMap->sMapHeader.sEnvLim.iMaxOvz;
  CHARTVIEW2& c = pMap->sChartView;
  const double r = pMap->sMapView.fRange;
  // The nearest power of two of the range, offset by 3: a range of 0.125 is level 0 and a range of
  // 2 is level 4. The default negative fields give a negative range, which has no logarithm and
  // becomes level 0.
  c.iZoomLevel = r > 0 ? (SINT)lround(log2(r)) + 3 : 0;
  // Negative when a view pixel is finer than a stored one: level 3 gives 3 - 14 = -11.
  c.iScaling = pMap->sMapZoom.iScaling - ovz;
  c.ulViewOrigX = (U32)(pMap->sMapView.sPointScreenOrg.x >> ovz);
  c.ulViewOrigY = (U32)(pMap->sMapView.sPointScreenOrg.y >> ovz);
  c.ulViewSizeX = (U32)(pMap->sMapZoom.slGCSizeX >> ovz);
  c.ulViewSizeY = (U32)(pMap->sMapZoom.slGCSizeY >> ovz);
  return ERR_SUCCESS;
}

// Uses the scale factor of the current zoom and replaces the size ch2_CalcMapZoom chose, so it
// belongs after that call and before ch2_CalcMapView.
ERRORCODE ch2_SetScreenSize(MAPCONTEXT2* pMap, SINT nWidth, SINT nHeight) {
  MAPZOOM2& z = pMap->sMapZoom;
  z.slGCSizeX = (S32)std::min(std::max(nWidth, 512) * z.fEle, 2147483647.0);
  z.slGCSizeY = (S32)std::min(std::max(nHeight, 512) * z.fEle, 2147483647.0);
  return ERR_SUCCESS;
}

// Inverts the range formula of ch2_CalcMapView by solving range = 2^level * level 0 range. When
// the level 0 range is 0.25, a range of 2 gives q = 8 and level 3.
ERRORCODE ch2_CalcScale(const MAPCONTEXT2* pMap, double dRange, SINT* pLevel) {
  const MAPHEADER2& h = pMap->sMapHeader;
  const double q = dRange / (h.fMinField * CH2_RANGE_PER_METRE);
  // A map without a field (defaults kept) or a range not positive has no
  // level: nothing is divided by zero or taken the logarithm of.
  if (!(q > 0) || !std::isfinite(q)) {
    *pLevel = 0;
    return ERR_CH2_DIVISION_BY_ZERO;
  }
  // Rounds to the nearest level on the logarithmic scale, so q = 6, with logarithm 2.58, gives 3.
  // The clamp just keeps the cast in range; a level outside the map's limits is still handed back
  // with its status.
  const double level = floor(log2(q) + 0.5);
  *pLevel = (SINT)std::clamp(level, -1024.0, 1024.0);
  if (std::min(h.sEnvLim.iMaxScale + h.sEnvLim.iMaxOvz, h.iMaxScale) < *pLevel) return ERR_CH2_ZOOM_ABOVE_MAX;
  if (*pLevel < 0) return ERR_CH2_ZOOM_BELOW_0;
  return ERR_SUCCESS;
}

ERRORCODE ch2_CalcRatio(double dValue, SINT nDivisor, double* pOut) {
  if (nDivisor == 0) {
    *pOut = 0.0;
    return ERR_CH2_DIVISION_BY_ZERO;
  }
  *pOut = dSingle(dValue / fabs((double)nDivisor));
  return ERR_SUCCESS;
}

ERRORCODE ch2_GetMapView(const MAPCONTEXT2* pMap, MAPVIEW2* pView) {
  *pView = pMap->sMapView;
  return ERR_SUCCESS;
}

ERRORCODE ch2_SetMapView(MAPCONTEXT2* pMap, const MAPVIEW2* pView) {
  pMap->sMapView = *pView;
  return ERR_SUCCESS;
}

ERRORCODE ch2_GetMapZoom(const MAPCONTEXT2* pMap, MAPZOOM2* pZoom) {
  *pZoom = pMap->sMapZoom;
  return ERR_SUCCESS;
}

ERRORCODE ch2_SetMapZoom(MAPCONTEXT2* pMap, const MAPZOOM2* pZoom) {
  pMap->sMapZoom = *pZoom;
  return ERR_SUCCESS;
}

ERRORCODE ch2_DegrToPixel(const MAPCONTEXT2* pMap, const POSITION* pIn, POINT* pOut) {
  POINT mm;
  const ERRORCODE e = nv_DegrToMeter(pIn, &mm);
  if (!ch2_bOk(e)) return e;
  return ch2_MeterToPixel(pMap, &mm, pOut);
}

ERRORCODE ch2_PixelToDegr(const MAPCONTEXT2* pMap, const POINT* pIn, POSITION* pOut) {
  POINT mm;
  const ERRORCODE e = ch2_PixelToMeter(pMap, pIn, &mm);
  if (!ch2_bOk(e)) return e;
  return nv_MeterToDegr(&mm, pOut);
}

ERRORCODE ch2_GeographicToPixel(const MAPCONTEXT2* pMap, const DMS_POSITION* pIn, POINT* pOut) {
  POINT mm;
  const ERRORCODE e = nv_GeographicToMeters(&mm, pIn);
  if (!ch2_bOk(e)) return e;
  return ch2_MeterToPixel(pMap, &mm, pOut);
}

ERRORCODE ch2_PixelToGeographic(const MAPCONTEXT2* pMap, DMS_POSITION* pOut, const POINT* pIn) {
  POINT mm;
  const ERRORCODE e = ch2_PixelToMeter(pMap, pIn, &mm);
  if (!ch2_bOk(e)) return e;
  return nv_MetersToGeographic(&mm, pOut);
}

// The map is needed for pixel input alone; ch2_AutoRange passes a null map with metres.
ERRORCODE ch2_LinearDistance(const MAPCONTEXT2* pMap, const POINT* pA, const POINT* pB, BOOLEAN bInMetres,
                             double* pDistance) {
  *pDistance = 0.0;
  POINT a = *pA, b = *pB;
  ERRORCODE e;
  if (!bInMetres) {
    if (!ch2_bOk(e = ch2_PixelToMeter(pMap, pA, &a))) return e;
    if (!ch2_bOk(e = ch2_PixelToMeter(pMap, pB, &b))) return e;
  }
  double bearing = 0.0;
  // The bearing is taken on the Mercator plane, where a straight line is a rhumb line, and
  // nv_CalcDistance needs it together with the two positions in degrees.
  if (!ch2_bOk(e = nv_RouteAngle(&a, &b, &bearing))) return e;
  POSITION pa, pb;
  if (!ch2_bOk(e = nv_MeterToDegr(&a, &pa))) return e;
  if (!ch2_bOk(e = nv_MeterToDegr(&b, &pb))) return e;
  return nv_CalcDistance(&pa, &pb, bearing, pDistance);
}

ERRORCODE ch2_AutoRange(const POINT* pA, const POINT* pB, double dMinimum, SINT nPixels, double* pRange) {
  // These complete the rectangle spanned by the two points: d1 is its north-south side, d2 and d3
  // its east-west sides at the latitudes of B and A. Both are measured because the same easting
  // difference is a shorter distance nearer a pole.
  const POINT corner = {pA->x, pB->y}, across = {pB->x, pA->y};
  double d1, d2, d3;
  ERRORCODE e;
  if (!ch2_bOk(e = ch2_LinearDistance(nullptr, pA, &corner, TRUE, &d1))) return e;
  if (!ch2_bOk(e = ch2_LinearDistance(nullptr, &corner, pB, TRUE, &d2))) return e;
  if (!ch2_bOk(e = ch2_LinearDistance(nullptr, pA, &across, TRUE, &d3))) return e;
  const double m = std::max({d1, d2, d3});
  if (m <= 0x1p-52) {
    *pRange = dMinimum;
    return ERR_CH2_RANGE_UNCHANGED;
  }
  // The range is half of what the view spans, so half the longest side has to fit. A side of 10
  // gives 5, rounded up to the power of two 8.
  const double h = dSingle(m / 2);
  double range = std::max(exp2(ceil(log2(h))), dMinimum);
  // The range is defined for 512 pixels, so a smaller screen needs a larger one. With 256 pixels f
  // is 0.5, and as 5 / 8 exceeds it the range of 8 doubles to 16.
  const double f = dSingle(nPixels / 512.0);
  // A screen of no pixels would double the range for ever: the doubling
  // stops where no range of the world is larger.
  for (int n = 0; n < 64 && f < h / range; n++) range *= 2;
  *pRange = range;
  return ERR_SUCCESS;
}

ERRORCODE ch2_RoundRange(double dValue, double* pOut) {
  *pOut = dSingle(exp(ceil(log(dValue) * 1.4426950420544162) * 0.69314718));
  return ERR_SUCCESS;
}

ERRORCODE ch2_RoundToMileFrac(double dValue, double dStep, double* pOut) {
  // Written as a negated comparison so that a step that is not a number is refused as well.
  if (!(dStep > 0)) {
    *pOut = 0.0;
    return ERR_CH2_ROUNDING_STEP;
  }
  *pOut = dSingle(floor((dValue + dStep / 2) / dStep) * dStep);
  return ERR_SUCCESS;
}

namespace {

// Steps in minutes, indexed by the whole part of log2(range) plus 3. The 20 entries match the
// clamp from -3 to 16 in ch2_RoundGridStep, so table and limits must change together.
const double dglGridStepTable[20] = {0.1, 0.1, 0.2, 0.5, 1,    2,    2,    5,    10,   20,
                                     60,  60,  120, 300, 600, 1200, 1200, 2400, 2400, 2400};

}  // namespace

double ch2_RoundGridStep(double dRange) {
  // The sign is dropped because a map with default fields yields a negative range.
  const double a = fabs(dRange);
  int index = 0;
  // A range of 8 has logarithm 3 and index 6, a step of 2 minutes. A range of practically zero has
  // no usable logarithm and keeps index 0.
  if (a > 0x1p-52) index = (int)std::clamp(trunc(log2(a)), -3.0, 16.0) + 3;  // an infinite range: the last
  return dSingle(dglGridStepTable[index]);
}

ERRORCODE ctk2r_GetViewRange(const MAPCONTEXT2* pMap, double* pRange) {
  if (pMap->sMapHeader.iMapId == -1) return ERR_CH2_NO_MAP;
  const double r = pMap->sMapView.fRange;
  struct Snap {
    double to, within;
  };
  static const Snap snaps[] = {{0.03125, 0.015625}, {0.0625, 0.03125}, {0.125, 0.0625},
                               {0.25, 0.0625},      {0.5, 0.0625},     {1.0, 0.0625}};
  // The first match wins, so where two windows touch the smaller scale is taken: 0.1875 lies
  // 0.0625 from both 0.125 and 0.25 and snaps to 0.125.
  for (const Snap& s : snaps) {
    if (fabs(r - s.to) <= s.within) {
      *pRange = s.to;
      return ERR_SUCCESS;
    }
  }
  *pRange = floor(r + 0.5);
  return ERR_SUCCESS;
}

// The margin is in absolute pixels and comes on top of the one ch2_CalcMapView built into the box.
// The edges themselves count as inside.
ERRORCODE ch2_IsPointInsideView(const MAPCONTEXT2* pMap, const POINT* pPoint, SINT nMargin, BOOLEAN* pbInside) {
  const MAPVIEW2& v = pMap->sMapView;
  const S64 x = pPoint->x, y = pPoint->y;
  *pbInside = (S64)v.sPointLeftBottom.x + nMargin <= x && x <= (S64)v.sPointRightTop.x - nMargin &&
              (S64)v.sPointLeftBottom.y + nMargin <= y && y <= (S64)v.sPointRightTop.y - nMargin;
  return ERR_SUCCESS;
}

// A quick rejection test, not an exact one. With a view from 0 to 100 each way, the segment from
// (-10, 5) to (5, -10) misses the corner but is not reported as outside, because no single edge
// has both ends beyond it.
ERRORCODE ch2_IsSegmentOutsideView(const MAPCONTEXT2* pMap, const POINT* pP, const POINT* pQ, SINT nMargin,
                                   BOOLEAN* pbOutside) {
  const MAPVIEW2& v = pMap->sMapView;
  const S64 l = (S64)v.sPointLeftBottom.x + nMargin, r = (S64)v.sPointRightTop.x - nMargin;
  const S64 b = (S64)v.sPointLeftBottom.y + nMargin, t = (S64)v.sPointRightTop.y - nMargin;
  *pbOutside = (pP->x < l && pQ->x < l) || (pP->x > r && pQ->x > r) || (pP->y < b && pQ->y < b) ||
               (pP->y > t && pQ->y > t);
  return ERR_SUCCESS;
}

namespace {

// A crossing's coordinate as a whole pixel; a line nearly along an edge
// gives values no pixel holds, which stay at the ends of the range.
S32 nTrunc(double v) {
  // A value that is not a number fails the comparison with itself; the clamp would let it through
  // to a cast that is undefined for it.
  if (!(v == v)) return 0;
  return (S32)std::clamp(trunc(v), -2147483648.0, 2147483647.0);
}

}  // namespace

ERRORCODE ch2_ViewIntersection(const MAPCONTEXT2* pMap, double dSlope, double dIntercept, POINT* pFirst,
                               POINT* pSecond) {
  const MAPVIEW2& v = pMap->sMapView;
  const S32 left = v.sPointLeftBottom.x, bottom = v.sPointLeftBottom.y;
  const S32 right = v.sPointRightTop.x, top = v.sPointRightTop.y;
  POINT* out[2] = {pFirst, pSecond};
  int found = 0;
  // Steeper lines, beyond about 89.99 degrees, skip the left and right edges, since one pixel of x
  // there moves y by thousands and the crossing would be meaningless.
  if (fabs(dSlope) < 5729.577893) {
    for (const S32 x : {left, right}) {
      const S32 y = nTrunc(dIntercept + dSlope * x);
      // The y range is tested after truncation to a whole pixel, and found picks the output, so
      // the left crossing comes before the right one.
      if (bottom <= y && y <= top) *out[found++] = {x, y};
    }
    if (found == 2) return ERR_SUCCESS;
  }
  // A horizontal line meets the left and right edges or none, and dividing by its slope is
  // impossible. If it misses the view, both points keep what the caller put in them.
  if (dSlope == 0) return ERR_SUCCESS;
  const S32 x = nTrunc((bottom - dIntercept) / dSlope);
  if (left <= x && x <= right) {
    *out[found++] = {x, bottom};
    if (found == 2) return ERR_SUCCESS;
  }
  *pSecond = {nTrunc((top - dIntercept) / dSlope), top};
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
  // The upper part of the code selects one of 8 words and the lower part a bit in it: code 70 is
  // word 2, bit 6. The mask keeps the index within the array, so code 326 acts on the same switch
  // as 70.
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
