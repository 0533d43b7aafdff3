// Unit conversion: one float multiplier and offset per unit, one internal
// unit per kind of value. The tables are filled once at process start and
// only read afterwards, without locks.

#include "system/u_convert.h"

namespace {

// Indexed directly by unit and by kind of value. The setters below do no range check, while the
// read helpers do.
CONVERT_FACTOR s_ConvertFactors[NUMBER_OF_UNIT_TYPES];
UNIT_TYPE s_InternalUnits[NUMBER_OF_DATA_TYPES];

void vSetInternalUnits(DATA_TYPE DataIndex, UNIT_TYPE InternalUnitsType) {
  s_InternalUnits[DataIndex] = InternalUnitsType;
}

void vSetConversionToInternalUnits(UNIT_TYPE UnitIndex, float fMultiplier, float fOffset) {
  s_ConvertFactors[UnitIndex].fMultiplier = fMultiplier;
  s_ConvertFactors[UnitIndex].fOffset = fOffset;
}

// A kind out of range counts as U_NONE, whose factor is 1 with offset 0, so the formulas below
// still have a usable divisor.
inline UNIT_TYPE eInternal(DATA_TYPE t) {
  return ((S32)t >= 0 && (S32)t < NUMBER_OF_DATA_TYPES) ? s_InternalUnits[t] : U_NONE;
}
// Widened to double so that the arithmetic adds no float rounding; the factors themselves keep
// float precision, about seven digits.
inline double dMul(UNIT_TYPE u) {
  return ((S32)u >= 0 && (S32)u < NUMBER_OF_UNIT_TYPES) ? (double)s_ConvertFactors[u].fMultiplier : 0.0;
}
inline double dOff(UNIT_TYPE u) {
  return ((S32)u >= 0 && (S32)u < NUMBER_OF_UNIT_TYPES) ? (double)s_ConvertFactors[u].fOffset : 0.0;
}

}  // namespace

void U_CONVERT_vInitialiseConversionUtility(void) {
  // The reset has to come first, because the lines after it overwrite single entries. A kind not
  // listed below keeps U_NONE.
  for (S32 i = 0; i < NUMBER_OF_DATA_TYPES; i++) vSetInternalUnits((DATA_TYPE)i, U_NONE);
  vSetInternalUnits(D_TEMPERATURE, U_CELSIUS);
  vSetInternalUnits(D_SPEED, U_MPS);
  vSetInternalUnits(D_DISTANCE, U_METRES);
  vSetInternalUnits(D_HEADING, U_DEG_TRUE);
  vSetInternalUnits(D_DEPTH, U_METRES);
  vSetInternalUnits(D_PRESSURE, U_HECTOPASCALS);
  vSetInternalUnits(D_VOLUME, U_M3);
  vSetInternalUnits(D_VOLTAGE, U_VOLTS);
  vSetInternalUnits(D_CURRENT, U_AMPERES);
  vSetInternalUnits(D_ALTITUDE, U_METRES);
  vSetInternalUnits(D_ELEVATION_ANGLE, U_DEG_GEOMETRIC);

  // A unit without a line of its own below keeps a zero multiplier, which marks it as having no
  // conversion.
  for (S32 i = 0; i < NUMBER_OF_UNIT_TYPES; i++) vSetConversionToInternalUnits((UNIT_TYPE)i, 0.0f, 0.0f);
  vSetConversionToInternalUnits(U_NONE, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_MPS, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_STAT_MILES, 1609.3472f, 0.0f);
  vSetConversionToInternalUnits(U_NAUT_MILES, 1852.0f, 0.0f);
  vSetConversionToInternalUnits(U_KM, 1000.0f, 0.0f);
  vSetConversionToInternalUnits(U_KNOTS, 0.5144456f, 0.0f);
  vSetConversionToInternalUnits(U_MPH, 0.44704f, 0.0f);
  vSetConversionToInternalUnits(U_KPH, 0.2777778f, 0.0f);
  vSetConversionToInternalUnits(U_METRES, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_FEET, 0.3048f, 0.0f);
  vSetConversionToInternalUnits(U_FATHOMS, 1.8288037f, 0.0f);
  vSetConversionToInternalUnits(U_INCHESHG, 33.8639f, 0.0f);
  vSetConversionToInternalUnits(U_MMHG, 1.33322f, 0.0f);
  vSetConversionToInternalUnits(U_MILLIBAR, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_HECTOPASCALS, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_USGALLONS, 0.0037854118f, 0.0f);
  vSetConversionToInternalUnits(U_UKGALLONS, 0.004546092f, 0.0f);
  vSetConversionToInternalUnits(U_LITRES, 0.001f, 0.0f);
  vSetConversionToInternalUnits(U_M3, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_VOLTS, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_AMPERES, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_MILLIAMPERES, 0.001f, 0.0f);
  vSetConversionToInternalUnits(U_CELSIUS, 1.0f, 0.0f);
  // Among the units set here only this one has an offset: 212 F * 0.5555556 - 17.777779 gives 100
  // C.
  vSetConversionToInternalUnits(U_FAHRENHEIT, 0.5555556f, -17.777779f);
  vSetConversionToInternalUnits(U_DEG_TRUE, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_NAUT_MILES_FT, 1852.0f, 0.0f);
  vSetConversionToInternalUnits(U_NAUT_MILES_M, 1852.0f, 0.0f);
  vSetConversionToInternalUnits(U_DEG_GEOMETRIC, 1.0f, 0.0f);
  vSetConversionToInternalUnits(U_PSI, 68.94757f, 0.0f);
  // Pressures are all expressed in hectopascals, so 1 kPa is 10.
  vSetConversionToInternalUnits(U_KPA, 10.0f, 0.0f);
}

double dConvertToInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE FromUnits) {
  const UNIT_TYPE I = eInternal(DataType);
  // Returns the value unchanged, free of rounding, and also covers an internal unit that has no
  // factor.
  if (FromUnits == I) return dValue;
  // Goes to the common unit with the source's factor, then to the target by taking off its offset
  // and dividing by its multiplier. For a kind whose internal unit is U_NONE the result is simply
  // in the common unit: 10 knots gives 5.144456.
  return (dOff(FromUnits) - dOff(I) + dValue * dMul(FromUnits)) / dMul(I);
}

double dConvertFromInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE ToUnits) {
  const UNIT_TYPE I = eInternal(DataType);
  if (ToUnits == I) return dValue;
  // The same formula with the roles swapped: 100 C to Fahrenheit is (0 + 17.777779 + 100) /
  // 0.5555556 = 212. ToUnits must have a non-zero multiplier, as it is the divisor.
  return (dOff(I) - dOff(ToUnits) + dValue * dMul(I)) / dMul(ToUnits);
}

// Takes no kind of value, so the caller must pass two units of the same quantity; nothing here
// checks it. 10 knots to km/h is 10 * 0.5144456 / 0.2777778, about 18.52. To needs a non-zero
// multiplier.
double dGenericConvert(double dValue, UNIT_TYPE From, UNIT_TYPE To) {
  return (dOff(From) - dOff(To) + dValue * dMul(From)) / dMul(To);
}

UNIT_TYPE U_CONVERT_eInternalUnits(DATA_TYPE DataType) { return eInternal(DataType); }

// Returns a copy, so callers cannot change the table. A zero multiplier means the unit is out of
// range or has no conversion.
CONVERT_FACTOR U_CONVERT_Factor(UNIT_TYPE Unit) {
  CONVERT_FACTOR f = {0.0f, 0.0f};
  if ((S32)Unit >= 0 && (S32)Unit < NUMBER_OF_UNIT_TYPES) f = s_ConvertFactors[Unit];
  return f;
}
