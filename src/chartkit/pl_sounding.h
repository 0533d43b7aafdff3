// Spot soundings: a depth converted from the chart's unit to the display
// unit, split into whole units and tenths, and printed as a centred number
// with the tenths as a small digit at its lower right; a drying height is
// underlined.
#pragma once

#include "chartkit/pltr_draw.h"

// Unit indexes: 0 metres, 1 feet, 2 fathoms.
constexpr SINT PL_UNIT_METRES = 0;
constexpr SINT PL_UNIT_FEET = 1;
constexpr SINT PL_UNIT_FATHOMS = 2;
// Result flags: no tenths to print; a drying height.
constexpr UCHAR PL_SOUNDING_NO_TENTHS = 0x01;
constexpr UCHAR PL_SOUNDING_DRYING = 0x02;
// The font of the whole units and of the tenths.
constexpr SINT PL_SOUNDING_FONT = 1;
constexpr SINT PL_TENTHS_FONT = 0;

// The unit index of a layer's unit of measure (3 feet, 4 fathoms) and of
// the display depth unit.
SINT pl_nChartUnitIndex(UCHAR ucUnitOfMeasure);
SINT pl_nDisplayUnitIndex(PL_DEPTHUNIT eUnit);
// Always 0x80000000. A depth that is not a number, or too deep for the
// unit to hold, prints as 0 without tenths.
ERRORCODE ConvertSpotSoundings(DOUBLE dDepth, SINT nChartUnit, SINT nDisplayUnit, U32* puWhole, SINT* pnTenths,
                               UCHAR* pucFlags);
// Prints at (x, y) in the GC's colour; nTenths -1 prints none. Stops at the
// first drawing call that fails.
void PrintSpotSoundings(PLTK_WINDOWINFO* pWin, SINT x, SINT y, SINT bDrying, U32 uWhole, SINT nTenths);
