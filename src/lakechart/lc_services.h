// What the navigation engine asks of the lake chart library: contour
// following (the trolling motor steering along a depth contour) and its
// depths (the library's contour-following header; built in cl_ftc.cpp).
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
// The object painted by every render: both directions in the two colours
// (four bytes each, blue first), lines u32Width rings wide, the second
// dashed when asked; FALSE for no object.
BOOLEAN TARQGlidraEnableSelectionImage(TARQ_CONTOUR* pObject, const U32* pau32Colours, U32 u32Width, U32 u32Dash);
// The object's track painted by every render in the colour (null: none).
TARQ_CONTOUR* TARQGlidraEnableSelectedContourHighlight(TARQ_CONTOUR* pObject, U32 u32Colour, U32 u32Width);
// A new object carrying a track along the contour (option 1, 2 a
// direction; 3 extend; 4 reverse; 5 a new offset alone; 6, 7 from the
// track point nearest (lon, lat) on or back) at an offset (metres, right
// of travel positive), its knots removed within nKnotWindow points and
// smoothed at nSmoothLevel, with depths when asked; null for no object or
// an option outside 1..7. The given object stays as it was.
TARQ_CONTOUR* TARQGlidraRequestTrack(TARQ_CONTOUR* pObject, U32 u32Option, double dStartLon, double dStartLat,
                                     double d1, double d2, double dOffsetMetres, int nKnotWindow, int nSmoothLevel,
                                     int bWantDepths);
// Releases an object received from the library; null is allowed.
TARQ_CONTOUR* TARQGlidraClear(TARQ_CONTOUR* pObject);
// The track's points (micro-degrees, x longitude); *pnCount 0 and null
// without an object.
POINT* GetFTCTrack(TARQ_CONTOUR* pObject, int* pnCount);
