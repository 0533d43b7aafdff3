// Object search near a point.
//
// A search context holds at most ten candidates, nearest first; equal
// distances stay in the order the layer walk met them. A next search walks
// the same layers again: the candidates at or below the tenth distance of
// the previous ten were handed out already and are only counted, so the
// caller sees every object once however many tens it asks for. Nothing is
// kept between calls but the context: a card taken out mid-walk ends the
// caller's read through the chart cache's jump buffer, never here.
//
// Every walk is bounded: the layer and feature walks by the reader's own
// record limits, the vectors of one feature by a buffer count no sound
// feature reaches.
#include "chartkit/ch2_search.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "chartkit/ch2_vector.h"
#include "chartkit/ut_string.h"
#include "graphics/nv_mercator.h"

namespace {

constexpr double SAME_DISTANCE = 1e-4;
constexpr SLONG WORLD_HALF = 20038300, NORTHING_LIMIT = 15433198;
// More vector buffers than any feature of a card can give (a record holds
// at most 64 kB of attribute and vector data in its 2-byte forms).
constexpr U32 MAX_VECTOR_BUFFERS = 1u << 16;

enum class Geometry : SINT { Point = 0, Line = 1, Area = 2 };

SINT nFlagsOf(SINT bFilters) { return bFilters == 1 ? (CH2_FILTER_VIEW | CH2_FILTER_ZOOM) : 0; }

// The search point in view pixels of the map context.
POINT ptViewOf(const MAPCONTEXT2* pMap, const SEARCHCRITERIA2& c) {
  const POINT mm = {c.lLongitudeCoordinates, c.lLatitudeCoordinates};
  POINT abs = {0, 0}, rel = {0, 0};
  ch2_MeterToPixel(pMap, &mm, &abs);
  ch2_RelativePixels(pMap, &abs, &rel);
  return rel;
}

SINT nBufferPoints(const MAPDATA2& buf, POINT* pts) {
  const SINT count = std::clamp<SINT>(buf.iCount, 0, MAPDATA2_VALUES);
  const SINT n = count / 2;
  for (SINT i = 0; i < n; i++) pts[i] = {buf.iBuf[2 * i], buf.iBuf[2 * i + 1]};
  return n;
}

double dHypot(double dx, double dy) { return sqrt(dx * dx + dy * dy); }

// Walks the buffers of one contour of a feature, each handed to fn (points,
// count). The layer state must be set for the feature's first contour
// before the first call; later contours go on from where the last one
// ended. *pbLast is set when no contour follows. A reader error ends it.
template <typename Fn>
ERRORCODE eEachContourBuffer(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                             VECTORCONTEXT2* pVector, bool* pbLast, Fn fn) {
  MAPDATA2 buf;
  POINT pts[MAPDATA2_VALUES / 2];
  *pbLast = true;
  for (U32 n = 0; n < MAX_VECTOR_BUFFERS; n++) {
    buf.iCount = 0;
    const ERRORCODE e = ch2_GetVector(pMap, pLayer, pFeature, pVector, &buf);
    if (!ch2_bOk(e)) return e;
    const SINT k = nBufferPoints(buf, pts);
    if (k > 0) fn(pts, k);
    if (e == ERR_SUCCESS) {
      *pbLast = pLayer->usCurrentState == LAYERSTATE_ENDOF_RECORD2;
      return ERR_SUCCESS;
    }
    if (e != ERR_CH2_BUFFER_FULL && e != ERR_CH2_CONTOUR_CONTINUES) return ERR_SUCCESS;
  }
  return ERR_SUCCESS;
}

// Distance of a line feature's first contour to the view point; false when
// no vector was read.
ERRORCODE eLineDistance(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature, const POINT& p,
                        SINT nMode, bool* pbAny, double* pDistance, POINT* pNearest) {
  *pbAny = false;
  double best = 0;
  POINT nearest = {0, 0};
  auto consider = [&](double d, POINT at) {
    if (!*pbAny || d < best) {
      best = d;
      nearest = at;
      *pbAny = true;
    }
  };
  pLayer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  VECTORCONTEXT2 v{};
  bool bLast = true;
  const ERRORCODE e = eEachContourBuffer(pMap, pLayer, pFeature, &v, &bLast, [&](const POINT* pts, SINT n) {
    // A buffer of a single point carries no line of its own.
    if (n < 2) return;
    for (SINT i = 0; i < n; i++) consider(dHypot((double)pts[i].x - p.x, (double)pts[i].y - p.y), pts[i]);
    if (nMode != 0) return;
    for (SINT i = 0; i + 1 < n; i++) {
      const POINT a = pts[i], b = pts[i + 1];
      const double dx = (double)b.x - a.x, dy = (double)b.y - a.y;
      const double len2 = dx * dx + dy * dy;
      if (len2 == 0) continue;
      const double t = (((double)p.x - a.x) * dx + ((double)p.y - a.y) * dy) / len2;
      const double fx = round(a.x + t * dx), fy = round(a.y + t * dy);
      if (fx < std::min(a.x, b.x) || fx > std::max(a.x, b.x) || fy < std::min(a.y, b.y) || fy > std::max(a.y, b.y))
        continue;
      consider(dHypot(fx - p.x, fy - p.y), POINT{(S32)fx, (S32)fy});
    }
  });
  if (!ch2_bOk(e)) return e;
  *pDistance = best;
  *pNearest = nearest;
  return ERR_SUCCESS;
}

bool bInsideBox(const FEATURECONTEXT2& f, const POINT& p) {
  const SINT l = std::min(f.iLowerLeftLonInPixels, f.iUpperRightLonInPixels);
  const SINT r = std::max(f.iLowerLeftLonInPixels, f.iUpperRightLonInPixels);
  const SINT b = std::min(f.iLowerLeftLatInPixels, f.iUpperRightLatInPixels);
  const SINT t = std::max(f.iLowerLeftLatInPixels, f.iUpperRightLatInPixels);
  return p.x >= l && p.x <= r && p.y >= b && p.y <= t;
}

// The point of the feature's pixel box nearest to p.
POINT ptNearestOnBox(const FEATURECONTEXT2& f, const POINT& p) {
  const SINT l = std::min(f.iLowerLeftLonInPixels, f.iUpperRightLonInPixels);
  const SINT r = std::max(f.iLowerLeftLonInPixels, f.iUpperRightLonInPixels);
  const SINT b = std::min(f.iLowerLeftLatInPixels, f.iUpperRightLatInPixels);
  const SINT t = std::max(f.iLowerLeftLatInPixels, f.iUpperRightLatInPixels);
  return POINT{std::clamp(p.x, l, r), std::clamp(p.y, b, t)};
}

bool bRecordAllowed(U16 usVALFLAG, U16 usRecordType) {
  if (usVALFLAG == 0) return usRecordType != 44 && usRecordType != 45;
  if (usVALFLAG == 1) return usRecordType < 40 || usRecordType > 42;
  return true;
}

// One walk of the map for the geometry: every matching feature measured and
// offered to the table. Area mode 1 ends at its first feature.
ERRORCODE eSearch(MAPCONTEXT2* pMap, SINT nLayerCode, SEARCHCONTEXT2* s, SINT bFirst, SINT bFilters,
                  SINT bAllLayers, Geometry g, SINT nMode) {
  ch2_InitNearest(s, bFirst);
  const SEARCHCRITERIA2 c = s->sCriteria;
  const POINT view = ptViewOf(pMap, c);
  const POINT mm = {c.lLongitudeCoordinates, c.lLatitudeCoordinates};
  const SINT nFlags = nFlagsOf(bFilters);
  LAYERCONTEXT2 layer{};
  FEATURECONTEXT2 f{};
  for (ERRORCODE el = ch2_GetLayer(pMap, &layer, TRUE);; el = ch2_GetLayer(pMap, &layer, FALSE)) {
    if (!ch2_bOk(el)) return el;
    if (el != ERR_SUCCESS) return ERR_SUCCESS;
    const SINT code = layer.sLayerInformation.ucLayerCode;
    if (ch2_GetLayerTypeFromLayerCode(code) != (SINT)g || !ch2_LayerMatching(pMap, code, nLayerCode, bAllLayers))
      continue;
    ch_ResetFeatureContext(&f);
    for (;;) {
      const ERRORCODE ef = ch2_GetFeature(pMap, &layer, &f, nFlags);
      if (!ch2_bOk(ef)) return ef;
      if (ef != ERR_SUCCESS) break;
      if (!ch2_FeatureMatching(pMap, &f, &c)) continue;
      const U32 next = layer.ulAddressOfNextFeature;
      const PROCESSSTATE2 state = layer.usCurrentState;
      double d = 0;
      bool keep = false;
      switch (g) {
        case Geometry::Point: {
          const POINT at = {f.sFeatureRecordInfo.lLongitudeCoordinates, f.sFeatureRecordInfo.lLatitudeCoordinates};
          if (!ch2_bOk(ch2_LinearDistance(pMap, &at, &mm, TRUE, &d))) break;
          keep = c.fMaxDistance == 0 || d <= c.fMaxDistance;
          break;
        }
        case Geometry::Line: {
          if (nMode == 0 && !bInsideBox(f, view)) break;
          bool bAny = false;
          POINT nearest{};
          const ERRORCODE e = eLineDistance(pMap, &layer, &f, view, nMode, &bAny, &d, &nearest);
          if (!ch2_bOk(e)) return e;
          if (!bAny) break;
          f.sFeatureRecordInfo.lxViewCoordinates = nearest.x;
          f.sFeatureRecordInfo.lyViewCoordinates = nearest.y;
          keep = c.fMaxDistance == 0 || d <= c.fMaxDistance;
          break;
        }
        case Geometry::Area: {
          if (nMode == 1) {
            const POINT onBox = ptNearestOnBox(f, view);
            POINT abs{}, at{};
            if (!ch2_bOk(ch2_AbsolutePixels(pMap, &onBox, &abs)) || !ch2_bOk(ch2_PixelToMeter(pMap, &abs, &at)) ||
                !ch2_bOk(ch2_LinearDistance(pMap, &at, &mm, TRUE, &d)))
              break;
            ch2_AddNewNearest(s, bFirst, d, &f);
            return ERR_SUCCESS;
          }
          const ERRORCODE e = ch2_PointInsidePolygon(pMap, &layer, &f, &view, &d);
          if (!ch2_bOk(e)) return e;
          keep = d == 0.0;
          break;
        }
      }
      // The vector walk moved the layer's read state; the feature walk goes
      // on where it was.
      layer.ulAddressOfNextFeature = next;
      layer.usCurrentState = state;
      if (keep) ch2_AddNewNearest(s, bFirst, d, &f);
    }
  }
}

ERRORCODE eFind(MAPCONTEXT2* pMap, SINT nLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* s, SINT bNew,
                SINT bFilters, SINT bAllLayers, Geometry g, SINT nMode) {
  if (pMap == nullptr || pFeature == nullptr || s == nullptr) return ERR_CH2_SEARCH_CONTEXT;
  SINT bFirst = TRUE;
  if (bNew == 1) {
    ut_strcpy(s->ucValidString, "VALID");
    if (g != Geometry::Point) s->sCriteria.usVALFLAG = 0;
  } else {
    s->ucValidString[sizeof s->ucValidString - 1] = '\0';
    if (ut_strcmp(s->ucValidString, "VALID") != 0) return ERR_CH2_SEARCH_CONTEXT;
    const S32 count = std::clamp<S32>(s->iNearestCount, 0, CH2_NEAREST_COUNT);
    if (s->iNearestIdx >= 0 && s->iNearestIdx < count) {
      *pFeature = s->sNearestTable[s->iNearestIdx++];
      return ERR_SUCCESS;
    }
    if (count < CH2_NEAREST_COUNT) return ERR_CH2_NO_MORE_FEATURES;
    bFirst = FALSE;
  }
  const ERRORCODE e = eSearch(pMap, nLayerCode, s, bFirst, bFilters, bAllLayers, g, nMode);
  if (!ch2_bOk(e)) return e;
  if (s->iNearestCount <= 0) return ERR_CH2_NO_MORE_FEATURES;
  *pFeature = s->sNearestTable[0];
  s->iNearestIdx = 1;
  return e;
}

bool bReadUniqid(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, U32* pId) {
  ATTRIBUTEINFO2 a;
  if (ch2_GetSpecificAttribute(pMap, pFeature, &a, ATTR_UNIQID) != ERR_SUCCESS) return false;
  switch (a.ucAttributeType) {
    case 5: *pId = (U32)a.uAttributeValue.slSignedInteger; return true;
    case 3:
    case 6: *pId = a.uAttributeValue.ulUnsignedInteger; return true;
    case 8: *pId = a.uAttributeValue.ulResourceId; return true;
    case 4: *pId = (U32)llround(a.uAttributeValue.fFloat); return true;
    default: return false;
  }
}

// The maps of the chart (meeting the box when given), each set up and
// walked, every feature with a readable uniqid handed to fn (map, feature,
// id), which returns true to stop.
template <typename Fn>
bool bEachIdFeature(SINT nChartId, const MAPDIRECTORY2* pDir, const SLONG* pBox, MAPCONTEXT2* pMap, Fn fn) {
  if (pDir == nullptr || pDir->sMapHeader == nullptr || pMap == nullptr) return false;
  const SINT n = std::clamp<SINT>(pDir->iNumOfMaps, 0, pDir->iMaxMaps);
  for (SINT i = 0; i < n; i++) {
    const MAPHEADER2& h = pDir->sMapHeader[i];
    if (h.iChartDeviceId != nChartId) continue;
    SINT nFlags = 0;
    if (pBox != nullptr) {
      const SLONG search[4] = {pBox[0], pBox[1], pBox[2], pBox[3]};
      const SLONG map[4] = {h.slLeftInMercatorMeters, h.slBottomInMercatorMeters, h.slRightInMercatorMeters,
                            h.slTopInMercatorMeters};
      if (ch2_CheckBoundingBoxesInMeters(search, map) == 0 && ch2_CheckBoundingBoxesInMeters(map, search) == 0)
        continue;
      nFlags = CH2_FILTER_VIEW;
    }
    ch2_ClearMapHeader(pMap);
    ch2_ClearMapZoom(pMap);
    ch2_ClearMapView(pMap);
    ch2_ClearChartView(pMap);
    ch2_SetMapHeader(pMap, &h);
    // The layer walk passes over spatial blocks outside the view's metre
    // box: without a search box the view is the whole world.
    pMap->sMapView.sLeftBottomInMM = pBox != nullptr ? POINT{pBox[0], pBox[1]} : POINT{-WORLD_HALF, -NORTHING_LIMIT};
    pMap->sMapView.sRightTopInMM = pBox != nullptr ? POINT{pBox[2], pBox[3]} : POINT{WORLD_HALF, NORTHING_LIMIT};
    LAYERCONTEXT2 layer{};
    FEATURECONTEXT2 f{};
    for (ERRORCODE el = ch2_GetLayer(pMap, &layer, TRUE); el == ERR_SUCCESS; el = ch2_GetLayer(pMap, &layer, FALSE)) {
      ch_ResetFeatureContext(&f);
      while (ch2_GetFeature(pMap, &layer, &f, nFlags) == ERR_SUCCESS) {
        U32 id = 0;
        if (bReadUniqid(pMap, &f, &id) && fn(*pMap, f, id)) return true;
      }
    }
  }
  return false;
}

SINT nOutcode(SLONG x, SLONG y, const SLONG (&b)[4]) { return ch2_CheckPointAgainstRect(x, y, b[0], b[1], b[2], b[3]); }

}  // namespace

ERRORCODE ch_ResetFeatureContext(FEATURECONTEXT2* pFeature) {
  FEATUREINFO2& f = pFeature->sFeatureRecordInfo;
  f.cMinZoomLevel = 0;
  f.cMaxZoomLevel = 0;
  f.ucS57Type = 0;
  f.lLatitudeCoordinates = 0;
  f.lLongitudeCoordinates = 0;
  f.lxViewCoordinates = 0;
  f.lyViewCoordinates = 0;
  f.fValue = 0;
  pFeature->usRecordTypeOfFeature = 0;
  pFeature->usLengthOfAttributeData = 0;
  pFeature->ulAddressOfStartOfAttributes = 0;
  pFeature->ulVectorOrRelationDataAddress = 0;
  return ERR_SUCCESS;
}

ERRORCODE ch2_InitNearest(SEARCHCONTEXT2* s, SINT bFirst) {
  s->iNearestCount = 0;
  s->iNearestIdx = 0;
  s->iSameDistIdx = 0;
  if (bFirst) {
    s->iSameDistNum = 0;
    s->fMaxDist = 0;
  } else {
    s->iSameDistNum += CH2_NEAREST_COUNT;
    s->fMaxDist = s->fDistanceTable[CH2_NEAREST_COUNT - 1];
  }
  return ERR_SUCCESS;
}

ERRORCODE ch2_AddNewNearest(SEARCHCONTEXT2* s, SINT bFirst, double d, const FEATURECONTEXT2* pFeature) {
  if (!bFirst && s->iSameDistIdx < s->iSameDistNum &&
      (d < s->fMaxDist || fabs(d - s->fMaxDist) <= SAME_DISTANCE)) {
    s->iSameDistIdx++;
    return ERR_SUCCESS;
  }
  const S32 count = std::clamp<S32>(s->iNearestCount, 0, CH2_NEAREST_COUNT);
  S32 at = 0;
  while (at < count && s->fDistanceTable[at] <= d) at++;
  if (at >= CH2_NEAREST_COUNT) return ERR_SUCCESS;
  const S32 last = std::min<S32>(count, CH2_NEAREST_COUNT - 1);
  for (S32 i = last; i > at; i--) {
    s->sNearestTable[i] = s->sNearestTable[i - 1];
    s->fDistanceTable[i] = s->fDistanceTable[i - 1];
  }
  s->sNearestTable[at] = *pFeature;
  s->fDistanceTable[at] = d;
  s->iNearestCount = std::min<S32>(count + 1, CH2_NEAREST_COUNT);
  return ERR_SUCCESS;
}

SINT ch2_LayerMatching(const MAPCONTEXT2* pMap, SINT nLayerCode, SINT nWantedCode, SINT bAllLayers) {
  if (nWantedCode != 0 && nWantedCode != nLayerCode) return 0;
  return (bAllLayers || ch2_IsLayerOn(pMap, nLayerCode)) ? 1 : 0;
}

SINT ch2_FeatureMatching(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const SEARCHCRITERIA2* c) {
  if (c->ucS57Type != 0 && c->ucS57Type != pFeature->sFeatureRecordInfo.ucS57Type) return 0;
  if (c->ulUNIQID != 0) {
    U32 id = 0;
    if (!bReadUniqid(pMap, pFeature, &id) || id != c->ulUNIQID) return 0;
  }
  return bRecordAllowed(c->usVALFLAG, pFeature->usRecordTypeOfFeature) ? 1 : 0;
}

ERRORCODE ch2_PointInsidePolygon(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                                 const POINT* pViewPoint, double* pDistance) {
  const double px = pViewPoint->x, py = pViewPoint->y;
  pLayer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  VECTORCONTEXT2 v{};
  bool inside = false;
  // Bounded like the buffers: a contour count no sound feature reaches.
  for (U32 contour = 0; contour < MAX_VECTOR_BUFFERS; contour++) {
    bool odd = false, bLast = true;
    const ERRORCODE e = eEachContourBuffer(pMap, pLayer, pFeature, &v, &bLast, [&](const POINT* pts, SINT n) {
      for (SINT i = 0; i + 1 < n; i++) {
        const double x1 = pts[i].x, y1 = pts[i].y, x2 = pts[i + 1].x, y2 = pts[i + 1].y;
        if (((y1 < py && py <= y2) || (y2 < py && py <= y1)) && px > x1 + (py - y1) * (x2 - x1) / (y2 - y1))
          odd = !odd;
      }
    });
    if (!ch2_bOk(e)) return e;
    if (contour == 0)
      inside = odd;
    else if (odd)
      inside = false;
    if (!inside || bLast) break;
  }
  *pDistance = inside ? 0.0 : -1.0;
  return ERR_SUCCESS;
}

SINT ch2_CheckBoundingBoxesInMeters(const SLONG (&box1)[4], const SLONG (&box2)[4]) {
  SLONG a[4] = {box1[0], box1[1], box1[2], box1[3]};
  SLONG b[4] = {box2[0], box2[1], box2[2], box2[3]};
  if (b[2] < b[0]) {
    // Box 2 crosses the 180th meridian: both measured round the world.
    for (SLONG* x : {&a[0], &a[2], &b[0], &b[2]}) *x = nv_AllAround(*x);
  }
  const SINT k0 = nOutcode(a[0], a[1], b), k1 = nOutcode(a[2], a[3], b);
  if ((k0 | k1) == 0) return 2;
  if ((k0 & k1) == 0) return 1;
  return box1[2] < box1[0] ? 1 : 0;
}

ERRORCODE ch2_FindPoint(MAPCONTEXT2* pMap, SINT nLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                        SINT bNew, SINT bFilters, SINT bAllLayers) {
  return eFind(pMap, nLayerCode, pFeature, pSearch, bNew, bFilters, bAllLayers, Geometry::Point, 0);
}

ERRORCODE ch2_FindLine(MAPCONTEXT2* pMap, SINT nLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       SINT bNew, SINT bFilters, SINT bAllLayers, SINT nMode) {
  return eFind(pMap, nLayerCode, pFeature, pSearch, bNew, bFilters, bAllLayers, Geometry::Line, nMode);
}

ERRORCODE ch2_FindArea(MAPCONTEXT2* pMap, SINT nLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       SINT bNew, SINT bFilters, SINT bAllLayers, SINT nMode) {
  return eFind(pMap, nLayerCode, pFeature, pSearch, bNew, bFilters, bAllLayers, Geometry::Area, nMode);
}

ERRORCODE ch2_FindPointByID(SINT nChartId, const MAPDIRECTORY2* pDirectory, U32 ulId, MAPCONTEXT2* pMap,
                            FEATURECONTEXT2* pFeature) {
  if (pFeature == nullptr) return ERR_CH2_NO_POINT_ID;
  const bool found = bEachIdFeature(nChartId, pDirectory, nullptr, pMap, [&](MAPCONTEXT2&, const FEATURECONTEXT2& f, U32 id) {
    if (id != ulId) return false;
    *pFeature = f;
    return true;
  });
  return found ? ERR_SUCCESS : ERR_CH2_NO_POINT_ID;
}

ERRORCODE ch2_FindPointByIDInArea(SINT nChartId, SLONG slLeft, SLONG slBottom, SLONG slRight, SLONG slTop,
                                  const MAPDIRECTORY2* pDirectory, U32 ulId, MAPCONTEXT2* pMap,
                                  FEATURECONTEXT2* pFeature) {
  if (pFeature == nullptr) return ERR_CH2_NO_POINT_ID;
  const SLONG box[4] = {slLeft, slBottom, slRight, slTop};
  const bool found = bEachIdFeature(nChartId, pDirectory, box, pMap, [&](MAPCONTEXT2&, const FEATURECONTEXT2& f, U32 id) {
    if (id != ulId) return false;
    *pFeature = f;
    return true;
  });
  return found ? ERR_SUCCESS : ERR_CH2_NO_POINT_ID;
}

ERRORCODE ch2_FindPointByMultipeIDsInArea(SINT nChartId, const SLONG (&box)[4], const MAPDIRECTORY2* pDirectory,
                                          const U32* pIds, SINT nIds, CH2_ID_RESULTS* pResults) {
  if (pResults == nullptr) return ERR_CH2_NO_POINT_ID;
  if (pResults->usCount > CH2_ID_RESULT_SLOTS) pResults->usCount = CH2_ID_RESULT_SLOTS;
  for (SINT i = pResults->usCount; i < CH2_ID_RESULT_SLOTS; i++) {
    memset(static_cast<void*>(&pResults->sMapContext[i]), 0, sizeof pResults->sMapContext[i]);
    memset(static_cast<void*>(&pResults->sFeatureContext[i]), 0, sizeof pResults->sFeatureContext[i]);
  }
  if (pIds == nullptr || nIds <= 0) return pResults->usCount != 0 ? ERR_SUCCESS : ERR_CH2_NO_POINT_ID;
  // On the stack: a card taken out mid-walk leaves nothing behind.
  MAPCONTEXT2 map{};
  SINT filled = 0;
  bEachIdFeature(nChartId, pDirectory, box, &map, [&](MAPCONTEXT2& m, const FEATURECONTEXT2& f, U32 id) {
    for (SINT i = 0; i < nIds; i++) {
      if (pIds[i] != id) continue;
      if (pResults->usCount >= CH2_ID_RESULT_SLOTS) return true;
      pResults->sMapContext[pResults->usCount] = m;
      pResults->sFeatureContext[pResults->usCount] = f;
      pResults->usCount++;
      filled++;
    }
    return filled >= nIds || pResults->usCount >= CH2_ID_RESULT_SLOTS;
  });
  return pResults->usCount != 0 ? ERR_SUCCESS : ERR_CH2_NO_POINT_ID;
}
