// Unit conversion with the single-precision factors, and the fixed-point
// sine, square root, vector length and cross product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "system/u_convert.h"
#include "system/u_fixed_point.h"

namespace {

// Pins the numeric results of the unit conversion and the 16.16 fixed-point routines, often to the
// last bit. The conversion tests go through a fixture that fills the factor tables first, except
// the opening one, which looks at the tables before that call. Exact checks compare bit patterns
// or repeat the single-precision factor widened to double, while the near checks tie the same
// results to everyday figures. The fixed-point tests need no set-up and cover table entries,
// rounding, extremes and zero-length input.
U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

class Convert : public ::testing::Test {
 protected:
  void SetUp() override { U_CONVERT_vInitialiseConversionUtility(); }
};

// It relies on running before the first fixture test in this process, because no test clears the
// tables again. Keep it ahead of them.
TEST(ConvertBeforeInit, TablesReadZero) {
  EXPECT_EQ(U_CONVERT_eInternalUnits(D_SPEED), U_NONE);
  EXPECT_EQ(U_CONVERT_Factor(U_KNOTS).fMultiplier, 0.0f);
}

TEST_F(Convert, FactorsHaveTheirExactBitPatterns) {
  const struct {
    UNIT_TYPE u;
    U32 mul;
  } cases[] = {
      {U_NONE, 0x3F800000},        {U_STAT_MILES, 0x44C92B1C}, {U_NAUT_MILES, 0x44E78000},
      {U_KM, 0x447A0000},          {U_KNOTS, 0x3F03B2B5},      {U_MPH, 0x3EE4E26D},
      {U_KPH, 0x3E8E38E4},         {U_FEET, 0x3E9C0EBF},       {U_FATHOMS, 0x3FEA163D},
      {U_INCHESHG, 0x420774A2},    {U_MMHG, 0x3FAAA6F4},       {U_USGALLONS, 0x3B7814AC},
      {U_UKGALLONS, 0x3B94F762},   {U_LITRES, 0x3A83126F},     {U_MILLIAMPERES, 0x3A83126F},
      {U_FAHRENHEIT, 0x3F0E38E4},  {U_NAUT_MILES_FT, 0x44E78000}, {U_NAUT_MILES_M, 0x44E78000},
      {U_PSI, 0x4289E528},         {U_KPA, 0x41200000},        {U_LATLON, 0},
      {U_MINUTES, 0},              {U_DEG_MAGNETIC, 0},
  };
  // Bits are compared so that a factor one step off in the last place fails. For example
  // 0x44E78000 is 1852.0 and 0x447A0000 is 1000.0.
  for (auto c : cases) EXPECT_EQ(Bits(U_CONVERT_Factor(c.u).fMultiplier), c.mul) << c.u;
  EXPECT_EQ(Bits(U_CONVERT_Factor(U_FAHRENHEIT).fOffset), 0xC18E38E4u);
  EXPECT_EQ(U_CONVERT_eInternalUnits(D_PRESSURE), U_HECTOPASCALS);
  EXPECT_EQ(U_CONVERT_eInternalUnits(D_ELEVATION_ANGLE), U_DEG_GEOMETRIC);
  EXPECT_EQ(U_CONVERT_eInternalUnits(D_TEMPERATURE_OFFSET), U_NONE);
}

TEST_F(Convert, ToAndFromInternal) {
  EXPECT_EQ(dConvertToInternal(20.0, D_SPEED, U_MPS), 20.0);
  // The f suffix matters: the factor is a float widened to double, which differs from the double
  // 0.5144456.
  EXPECT_EQ(dConvertToInternal(1.0, D_SPEED, U_KNOTS), (double)0.5144456f);
  EXPECT_NEAR(dConvertToInternal(1.0, D_SPEED, U_KNOTS), 0.5144456, 1e-7);
  // 212 x 0.5555556 is about 117.777784, and adding the offset of -17.777779 leaves about
  // 100.000005.
  const double c = dConvertToInternal(212.0, D_TEMPERATURE, U_FAHRENHEIT);
  EXPECT_EQ(c, (double)-17.777779f + 212.0 * (double)0.5555556f);
  EXPECT_NEAR(c, 100.000005, 1e-6);
  EXPECT_NEAR(dConvertFromInternal(100.0, D_TEMPERATURE, U_FAHRENHEIT), 212.0, 1e-4);
  EXPECT_NEAR(dConvertFromInternal(1852.0, D_DISTANCE, U_NAUT_MILES), 1.0, 1e-12);
  EXPECT_NEAR(dConvertToInternal(1.0, D_DISTANCE, U_STAT_MILES), 1609.3472, 1e-3);
  EXPECT_EQ(dConvertFromInternal(7.5, D_DEPTH, U_METRES), 7.5);
  // Kinds without an internal unit of their own.
  EXPECT_EQ(dConvertToInternal(3.0, D_TEMPERATURE_OFFSET, U_NONE), 3.0);
  // The offset of the given unit still applies here, so 0 becomes -17.777779.
  EXPECT_NEAR(dConvertToInternal(0.0, D_TEMPERATURE_OFFSET, U_FAHRENHEIT), -17.777779, 1e-5);
}

TEST_F(Convert, GenericConvertHasNoShortcut) {
  const double v = 0.1;
  EXPECT_EQ(dGenericConvert(v, U_FEET, U_FEET), (v * (double)0.3048f) / (double)0.3048f);
  // 10 knots are 5.144456 m/s, and dividing by the km/h factor 0.2777778 gives 18.52.
  EXPECT_NEAR(dGenericConvert(10.0, U_KNOTS, U_KPH), 18.52, 1e-3);
  // Into a unit without factors: a division by zero, never a crash.
  EXPECT_TRUE(std::isinf(dGenericConvert(1.0, U_FEET, U_LATLON)));
  EXPECT_EQ(dConvertToInternal(5.0, D_DEPTH, U_LATLON), 0.0);
}

constexpr FIXED_POINT FP(double d) { return (FIXED_POINT)(d * 65536.0); }
constexpr FIXED_POINT DEG(double d) { return FP(d); }

TEST(FixedPoint, SineTableAndAngles) {
  EXPECT_EQ(fpnSinLookupTable[0], 0);
  EXPECT_EQ(fpnSinLookupTable[1440], 65536);
  // 1440 steps span 90 degrees, so there are 16 entries per degree and 30 degrees is entry 480.
  EXPECT_EQ(fpnSinLookupTable[480], 32768);  // sin 30
  const struct {
    FIXED_POINT angle;
    FIXED_POINT sin;
  } cases[] = {
      {DEG(0), 0},       {DEG(90), 65536},   {DEG(-90), -65536}, {DEG(360), 0},
      {DEG(720), 0},     {DEG(180), 0},      {DEG(270), -65536}, {DEG(30), 32768},
      {DEG(150), 32768}, {DEG(210), -32768}, {DEG(-30), -32768}, {DEG(390), 32768},
      {DEG(90) - 0x7FF, 65536},  // rounds up to the last entry
  };
  // One table step is 4096 raw units. 0x7FF is 2047, just under half a step, so that angle still
  // rounds to entry 1440.
  for (auto c : cases) EXPECT_EQ(U_FIXED_POINT_fpnSin(c.angle), c.sin) << c.angle;
  EXPECT_EQ(U_FIXED_POINT_fpnCos(DEG(0)), 65536);
  EXPECT_EQ(U_FIXED_POINT_fpnCos(DEG(90)), 0);
  EXPECT_EQ(U_FIXED_POINT_fpnCos(DEG(60)), 32768);
  // Extremes stay inside the table.
  EXPECT_EQ(U_FIXED_POINT_fpnSin((FIXED_POINT)0x80000000), 0);
  EXPECT_LE(std::abs(U_FIXED_POINT_fpnSin(0x7FFFFFFF)), 65536);
  EXPECT_LE(std::abs(U_FIXED_POINT_fpnCos(0x7FFFFFFF)), 65536);
}

TEST(FixedPoint, SquareRootAndLength) {
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(FP(4.0)), FP(2.0));
  // The raw value of 2.0 is 131072, whose whole root is 362; 362 x 256 is 92672, or 1.4140625.
  // Hence the low eight bits are zero.
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(FP(2.0)), FP(1.4140625));
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(FP(2.0)) & 0xFF, 0);
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(0), 0);
  EXPECT_EQ(U_FIXED_POINT_fpnSqrt(-FP(4.0)), 0);
  VECTOR_3D v = {FP(3.0), FP(4.0), 0};
  EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&v), FP(5.0));
  VECTOR_3D w = {-FP(2.0), FP(3.0), FP(6.0)};
  EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&w), FP(7.0));
}

TEST(FixedPoint, NormalisedCrossProduct) {
  VECTOR_3D x = {FP(1), 0, 0}, y = {0, FP(1), 0}, r;
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &x, &y);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.z, FP(1));
  VECTOR_3D a = {FP(2), FP(2), 0}, b = {FP(1), FP(1), 0};
  // Parallel vectors have a zero cross product, and the expected result is the zero vector rather
  // than a division by its length.
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &a, &b);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.z, 0);
  // The result may be one of the inputs.
  VECTOR_3D p = {0, FP(3), 0}, q = {0, 0, FP(5)};
  // The raw product is (15, 0, 0). Storing x in p before y is worked out would give y = 0 x 0 - 15
  // x 5 = -75.
  U_FIXED_POINT_vNormalizedCrossProduct(&p, &p, &q);
  EXPECT_EQ(p.x, FP(1));
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, 0);
}

}  // namespace
