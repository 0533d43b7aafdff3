// Unit conversion: values move between the unit the user sees and the
// internal unit of their kind (speed m/s, distance and depth metres,
// temperature degrees C, pressure hPa, volume m3, heading degrees true).
#pragma once

#include "common/datadict.h"

// A value v in a unit is v * fMultiplier + fOffset in the common unit of its quantity.
typedef struct {
  float fMultiplier;
  float fOffset;
} CONVERT_FACTOR;

// Fills the tables; called once at process start before any conversion.
void U_CONVERT_vInitialiseConversionUtility(void);

double dConvertToInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE FromUnits);
double dConvertFromInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE ToUnits);
double dGenericConvert(double dValue, UNIT_TYPE From, UNIT_TYPE To);

// Read access to the tables (for readouts and tests); a kind or unit out of
// range gives U_NONE or a zero factor.
UNIT_TYPE U_CONVERT_eInternalUnits(DATA_TYPE DataType);
CONVERT_FACTOR U_CONVERT_Factor(UNIT_TYPE Unit);
