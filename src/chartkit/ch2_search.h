// Chart objects at or near a point: the areas that contain it, the nearest
// lines and points, and the point object of a unique id.
//
// The search walks the layers and features of a map context and keeps the
// ten nearest candidates in a caller-owned search context, nearest first
// (equal distances in the order the walk met them). The caller takes them
// one per call; when ten were handed out the next call walks the map again
// and passes over the candidates earlier tens handed out. Points are
// measured in nautical miles between Mercator-metre positions, lines and
// areas in view pixels of the map context.
#pragma once

#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_layer.h"
#include "chartkit/ch2_map.h"

constexpr SINT CH2_NEAREST_COUNT = 10;

typedef struct {
  U8 ucS57Type;        // wanted object class, 0 any
  U32 ulUNIQID;        // wanted uniqid, 0 any
  U16 usVALFLAG;       // 0 no soundings (records 44, 45), 1 no points 40-42, other: all
  SLONG lLatitudeCoordinates;   // northing, metres
  SLONG lLongitudeCoordinates;  // easting, metres
  double fMaxDistance;  // 0 no limit; points nautical miles, lines view pixels
} SEARCHCRITERIA2;

typedef struct {
  char ucValidString[6];  // "VALID" once a search was started
  SEARCHCRITERIA2 sCriteria;
  FEATURECONTEXT2 sNearestTable[CH2_NEAREST_COUNT];
  double fDistanceTable[CH2_NEAREST_COUNT];
  double fMaxDist;     // distance of the tenth of the previous ten
  S32 iNearestCount;   // candidates kept
  S32 iNearestIdx;     // next candidate handed out
  S32 iSameDistNum;    // candidates earlier tens handed out
  S32 iSameDistIdx;    // of those, how many this walk passed over
} SEARCHCONTEXT2;

// At most 10 point objects of several ids.
constexpr SINT CH2_ID_RESULT_SLOTS = 10;
typedef struct {
  U16 usCount;
  MAPCONTEXT2 sMapContext[CH2_ID_RESULT_SLOTS];
  FEATURECONTEXT2 sFeatureContext[CH2_ID_RESULT_SLOTS];
} CH2_ID_RESULTS;

// Each hands out one object: bNew 1 walks the map afresh, 0 the next kept
// candidate (or the next ten). 0x80000000 with the object in *pFeature;
// 0x10008111 when no more; 0x8104 for bNew 0 on a context never started;
// a reader error as it came. nLayerCode 0 takes every layer of the
// geometry; bFilters runs the view and zoom filters; bAllLayers 0 keeps to
// the layers switched on. FindLine and FindArea clear usVALFLAG on a new
// search. FindLine mode 0 asks the point to lie in the line's box and
// measures to perpendicular feet too, mode 1 to vertices only. FindArea
// mode 1 takes the first area by its box, any other mode the areas
// holding the point.
ERRORCODE ch2_FindPoint(MAPCONTEXT2* pMap, SINT nLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                        SINT bNew, SINT bFilters, SINT bAllLayers);
ERRORCODE ch2_FindLine(MAPCONTEXT2* pMap, SINT nLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       SINT bNew, SINT bFilters, SINT bAllLayers, SINT nMode);
ERRORCODE ch2_FindArea(MAPCONTEXT2* pMap, SINT nLayerCode, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch,
                       SINT bNew, SINT bFilters, SINT bAllLayers, SINT nMode);

// The point object whose uniqid is ulId in any map of the chart: the map
// context is left on that map (zoom and view cleared), the feature holds the
// object; 0x80000000, else 0x1000812B.
ERRORCODE ch2_FindPointByID(SINT nChartId, const MAPDIRECTORY2* pDirectory, U32 ulId, MAPCONTEXT2* pMap,
                            FEATURECONTEXT2* pFeature);
// The same over the maps that meet the box, with the box as the view.
ERRORCODE ch2_FindPointByIDInArea(SINT nChartId, SLONG slLeft, SLONG slBottom, SLONG slRight, SLONG slTop,
                                  const MAPDIRECTORY2* pDirectory, U32 ulId, MAPCONTEXT2* pMap,
                                  FEATURECONTEXT2* pFeature);
// The objects of several ids into the result slots from usCount on (those
// slots cleared first); 0x80000000 when any slot is filled, else 0x1000812B.
ERRORCODE ch2_FindPointByMultipeIDsInArea(SINT nChartId, const SLONG (&box)[4], const MAPDIRECTORY2* pDirectory,
                                          const U32* pIds, SINT nIds, CH2_ID_RESULTS* pResults);

// Helpers of the searches.
ERRORCODE ch2_InitNearest(SEARCHCONTEXT2* pSearch, SINT bFirst);
ERRORCODE ch2_AddNewNearest(SEARCHCONTEXT2* pSearch, SINT bFirst, double dDistance, const FEATURECONTEXT2* pFeature);
SINT ch2_LayerMatching(const MAPCONTEXT2* pMap, SINT nLayerCode, SINT nWantedCode, SINT bAllLayers);
SINT ch2_FeatureMatching(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const SEARCHCRITERIA2* pCriteria);
// Distance 0.0 when the view point lies inside the area (outside its holes),
// -1.0 otherwise.
ERRORCODE ch2_PointInsidePolygon(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                                 const POINT* pViewPoint, double* pDistance);
// Box 1 against box 2 (left, bottom, right, top, metres): 2 inside, 1
// meeting, 0 apart.
SINT ch2_CheckBoundingBoxesInMeters(const SLONG (&box1)[4], const SLONG (&box2)[4]);
ERRORCODE ch_ResetFeatureContext(FEATURECONTEXT2* pFeature);
