// Vector geometry: a feature's vector block lists coordinate strings (a
// start point in chart-file units, then step codes up to a 0 byte);
// ch2_GetVector decodes them into view pixels, a bufferful at a time,
// keeping the sub-pixel remainders so the decoded line does not drift.
#pragma once

#include "chartkit/ch2_layer.h"

constexpr SINT MAPDATA2_VALUES = 128;

typedef struct {
  SINT iAbsoluteX;
  SINT iAbsoluteY;
  SINT iRemdX;
  SINT iRemdY;
  U32 uiCurrentMemoryLocation;
  U32 ulAddressOfNextCOORDS;
  U32 ulNumberOfPointerInTheCOORDS;
  U32 ulCOORDSPointerCounter;
  U32 ulCurrentAddressOfSpatialData;
  BOOLEAN bIsHiddenLine;
} VECTORCONTEXT2;

// x, y pairs in view pixels, at most 64 points.
typedef struct {
  SINT iCount;
  SINT iBuf[MAPDATA2_VALUES];
} MAPDATA2;

// 0x10008103 buffer full (the string goes on), 0x10008112 the string ended
// and the next continues the contour, 0x80000000 the contour ended (layer
// state 3 when no entries remain).
ERRORCODE ch2_GetVector(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature, VECTORCONTEXT2* pVector,
                        MAPDATA2* pOut);
// The step tables of scales 0 .. 6: for code byte b at scale s,
// glShortTab[s][b] = x pixels, y pixels, x remainder, y remainder of its
// two short steps; glMediumTab[s][b] = pixels and remainder of b as a
// signed step. Larger scalings split steps by the same rule directly.
constexpr SINT CH2_STEP_SCALES = 7;
extern const S8 (&glShortTab)[CH2_STEP_SCALES][256][4];
extern const S8 (&glMediumTab)[CH2_STEP_SCALES][256][2];

// The second vector block of an area feature (its first is skipped).
ERRORCODE ch2_GetVectorForBridge(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                                 VECTORCONTEXT2* pVector, MAPDATA2* pOut);
// A nibble as a short step: 0..8 as is, 9..15 as n - 16.
SINT ch2_nShortStep(U32 nibble);
