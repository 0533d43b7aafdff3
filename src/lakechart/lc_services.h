// What the navigation engine asks of the lake chart library: contour
// following (the trolling motor steering along a depth contour) and its
// depths. No lake chart database is opened yet: no contour, no depths.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

// A contour object of the library (contour selection, highlight, or a
// track along a contour); opaque to its callers.
typedef struct tag_TARQ_CONTOUR TARQ_CONTOUR;

// The contour track's depths (the library's depth unit, never below 0);
// *pnCount the number of points, 0 and null without a record.
S32* GetFTCTrackDepths(TARQ_CONTOUR* pRecord, int* pnCount);
// Whether the open lake chart supports contour following.
BOOLEAN IsFTCCompatible(void);
BOOLEAN TARQGlidraEnableSelectionImage(TARQ_CONTOUR* pObject, const U32* pau32Colours, U32 u32A, U32 u32B);
TARQ_CONTOUR* TARQGlidraEnableSelectedContourHighlight(TARQ_CONTOUR* pObject, U32 u32Colour, U32 u32Value);
// A track along the contour at an offset (metres); null for no object, an
// option outside 1..7 or a contour that gives no track.
TARQ_CONTOUR* TARQGlidraRequestTrack(TARQ_CONTOUR* pObject, U32 u32Option, double dStartLon, double dStartLat,
                                     double d1, double d2, double dOffsetMetres, int nWidth, int n1, int n2);
// Releases an object received from the library; null is allowed.
TARQ_CONTOUR* TARQGlidraClear(TARQ_CONTOUR* pObject);
// The track's points (micro-degrees, x longitude); *pnCount 0 and null
// without an object.
POINT* GetFTCTrack(TARQ_CONTOUR* pObject, int* pnCount);
