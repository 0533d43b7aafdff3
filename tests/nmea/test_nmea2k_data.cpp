// The instrument data dictionary: rows, slot masks, value and unit-text
// handlers and unit changes.
#include <gtest/gtest.h>

#include <string>

#include "nav/u_nav.h"
#include "nmea/nmea2k_data.h"
#include "pelvar_task_test.h"

namespace {

// Each test starts from vInitiaze, because the units in use sit in the static m_CurrentUnit array
// and would otherwise carry over from one test to the next.
class Nmea2kData : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    d = CNMEA2kData::pGetInstance();
    d->vInitiaze();
  }
  static void SetU32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void SetFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  // The parameter doubles as the in-out buffer: bGetValue converts it in place. A failure is only
  // recorded, so the caller's comparison still runs on whatever v then holds.
  float Value(U32 id, float v) {
    EXPECT_TRUE(d->bGetValue(id, &v)) << id;
    return v;
  }
  // The text starts empty and bGetUnit's result is ignored, so a unit that isn't written shows up
  // as "" in the comparison.
  std::string Unit(U32 id) {
    char t[NMEA2K_UNIT_TEXT] = "";
    d->bGetUnit(id, t);
    return t;
  }
  CNMEA2kData* d = nullptr;
};

}  // namespace

TEST_F(Nmea2kData, RowsMasksAndShifts) {
  const DATA_SOURCE_PROPERTY* rows = NMEA2kData_pRows();
  EXPECT_EQ(rows[0].DataId, DI_SEA_TEMPERATURE);
  EXPECT_EQ(rows[44].DataId, DI_UTC_TIME);
  char name[NMEA2K_UNIT_TEXT];
  for (U32 i = 0; i < NMEA2K_DICTIONARY_ROWS; ++i) {
    const U64 m = rows[i].u64CthaleTemplateViewMask;
    EXPECT_TRUE(m == NMEA2K_SLOTS_ANY || m == NMEA2K_SLOTS_ANGLE || m == NMEA2K_SLOTS_TEXT) << i;
    EXPECT_TRUE(d->bGetName(rows[i].DataId, name)) << i;
    EXPECT_NE(name[0], '\0') << i;
  }
  // The data view takes every value in all 16 slots; the dial gauge's slots 6
  // and 7 only angles and headings.
  U32 shift = 99, mask = 0;
  struct View {
    U32 layer, mask, shift;
  };
  // The four fields stack without gaps in one mask: bits 0-12 (layer 68), 13-19 (69), 20-26 (70)
  // and 27-42 (67). That makes 43 bits, which is why the masks are U64.
  for (const View v : {View{67, 0xFFFF, 27}, View{68, 0x1FFF, 0}, View{69, 0x7F, 13}, View{70, 0x7F, 20}}) {
    // bGetViewMask answers FALSE even though it fills in the mask, so its result can't serve as a
    // success flag the way bGetViewShift's can.
    EXPECT_FALSE(d->bGetViewMask(v.layer, mask));
    EXPECT_EQ(mask, v.mask);
    EXPECT_TRUE(d->bGetViewShift(v.layer, shift));
    EXPECT_EQ(shift, v.shift);
    EXPECT_EQ(((NMEA2K_SLOTS_ANY | NMEA2K_SLOTS_ANGLE | NMEA2K_SLOTS_TEXT) >> v.shift) & v.mask, v.mask & (v.layer == 68 ? 0x1FFFu : ~0u))
        << v.layer;
  }
  EXPECT_EQ((NMEA2K_SLOTS_ANY >> 0) & 0xC0, 0u) << "dial slots 6 and 7: no plain values";
  EXPECT_EQ((NMEA2K_SLOTS_ANGLE >> 0) & 0xC0, 0xC0u);
  shift = 99;
  EXPECT_FALSE(d->bGetViewShift(66, shift));
  EXPECT_EQ(shift, 99u) << "nothing written";
  U64 vm = 0;
  EXPECT_TRUE(d->bGetViewMaskValue(DI_PITCH, &vm));
  EXPECT_EQ(vm, NMEA2K_SLOTS_ANGLE);
  EXPECT_FALSE(d->bGetName(DI_NAV_DATA, name));
}

TEST_F(Nmea2kData, PressureValuesAndTexts) {
  struct Case {
    const char* what;
    bool bSetSupn;
    U32 supn;
    U32 id;
    float in, out;
    const char* unit;
  };
  // One setting, "SUPN", drives both pressures, but each has its own unit pair. PSI turns the
  // barometer to inches of mercury (1013 hPa is about 29.91) and oil to PSI (300 kPa * 0.145 =
  // 43.5).
  const Case cases[] = {
      {"barometer, PSI setting", true, U_PSI, DI_BAROMETRIC_PRESSURE, 1013.0f, 29.91f, "In.Hg"},
      {"barometer, no setting", false, 0, DI_BAROMETRIC_PRESSURE, 1013.0f, 1013.0f, "hPa"},
      {"barometer, kPa setting", true, U_KPA, DI_BAROMETRIC_PRESSURE, 1013.0f, 1013.0f, "hPa"},
      {"oil, PSI setting", true, U_PSI, DI_ENGINE0_OIL_PRESSURE, 300.0f, 43.5f, "PSI"},
      {"oil, no setting", false, 0, DI_ENGINE0_OIL_PRESSURE, 300.0f, 300.0f, "kpa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this delete, the "no setting" cases would inherit the unit of the case before.
    H_DATABASE_vDeleteEntry(FCID("SUPN"));
    if (c.bSetSupn) SetU32("SUPN", c.supn);
    EXPECT_NEAR(Value(c.id, c.in), c.out, 0.005f);
    EXPECT_EQ(Unit(c.id), c.unit);
  }
  // Reflects the last case: with no setting, oil pressure falls back to kPa.
  EXPECT_EQ(CNMEA2kData::m_CurrentUnit[DI_ENGINE0_OIL_PRESSURE], U_KPA);
}

TEST_F(Nmea2kData, PercentHeadingTemperatureAndNoValue) {
  // Tank levels arrive as a fraction and read as percent, held at 100.
  EXPECT_FLOAT_EQ(Value(DI_TANK_FUEL0_LEVEL, 1.2f), 100.0f);
  EXPECT_FLOAT_EQ(Value(DI_TANK_FUEL0_LEVEL, 0.5f), 50.0f);
  SetU32("SUHD", U_DEG_MAGNETIC);
  struct Case {
    float var, in, out;
  };
  // The variation in "IMGV" is subtracted and the result wrapped: 10 - 15 = -5 gives 355, and 350
  // + 20 = 370 gives 10. A variation of 400 is ignored, and 359.95 reads 0 rather than 360.
  for (const Case c : {Case{15, 10, 355}, Case{400, 10, 10}, Case{0, 359.95f, 0}, Case{-20, 350, 10}}) {
    SetFloat("IMGV", c.var);
    EXPECT_NEAR(Value(DI_HEADING_MAGNETIC, c.in), c.out, 0.01f) << c.var << " " << c.in;
  }
  EXPECT_EQ(Unit(DI_HEADING_MAGNETIC), "\xBAm") << "the degree sign in the font's code";
  SetU32("SUHD", U_DEG_TRUE);
  // "IMGV" is still -20 from the loop, so an unchanged 10 shows that no variation is applied to
  // true headings.
  EXPECT_FLOAT_EQ(Value(DI_HEADING_TRUE, 10.0f), 10.0f);
  EXPECT_EQ(Unit(DI_HEADING_TRUE), "\xBAt");
  // A temperature shown in neither Celsius nor Fahrenheit reads 0.
  d->vHandleUnitChanged(D_TEMPERATURE, U_FAHRENHEIT);
  EXPECT_NEAR(Value(DI_SEA_TEMPERATURE, 20.0f), 68.0f, 0.001f);
  // The literal is split because F is a hex digit and would be taken into the \xBA escape.
  EXPECT_EQ(Unit(DI_SEA_TEMPERATURE), "\xBA" "F");
  d->vHandleUnitChanged(D_TEMPERATURE, U_KPH);
  EXPECT_FLOAT_EQ(Value(DI_SEA_TEMPERATURE, 20.0f), 0.0f);
  DB_DATA_TYPE none{};
  // All bits set is the mark for "no value"; both overloads must refuse it.
  none.RawData = 0xFFFFFFFFu;
  float f = 1.0f;
  EXPECT_FALSE(d->bGetValue(DI_SEA_TEMPERATURE, none, &f));
  EXPECT_FALSE(d->bGetValue(DI_SEA_TEMPERATURE, &none));
  DB_DATA_TYPE ok = DB_VALUE_FLOAT(0.25f);
  EXPECT_TRUE(d->bGetValue(DI_TANK_FUEL1_LEVEL, &ok));
  EXPECT_FLOAT_EQ(ok.fVal, 25.0f);
  EXPECT_FALSE(d->bGetValue(DI_NAV_DATA, &ok));
}

TEST_F(Nmea2kData, UnitChangeTakesTheGaugeRange) {
  S32 lo = 0, hi = 0;
  d->vHandleUnitChanged(D_SPEED, U_KNOTS);
  ASSERT_TRUE(d->bGetMax(DI_SPEED_THROUGH_WATER, &hi));
  ASSERT_TRUE(d->bGetMin(DI_SPEED_THROUGH_WATER, &lo));
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(lo, 0);
  EXPECT_NEAR(Value(DI_SPEED_THROUGH_WATER, 10.0f), 5.4f, 0.001f);
  EXPECT_EQ(Unit(DI_SPEED_THROUGH_WATER), "kts");
  // No row for fuel rate 2 in gallons: its range stays.
  d->vHandleUnitChanged(D_VOLUME, U_USGALLONS);
  // hi still holds 100 from the speed check, so 800 can only come from this call.
  d->bGetMax(DI_FUEL_RATE_GAL_PER_HR1, &hi);
  EXPECT_EQ(hi, 800);
  d->bGetMax(DI_FUEL_RATE_GAL_PER_HR, &hi);
  EXPECT_EQ(hi, 20);
}

TEST_F(Nmea2kData, TimeTexts) {
  SetU32("SITF", F_12HOUR);
  EXPECT_EQ(Unit(DI_CURRENT_LOCAL_TIME), "AM/PM") << "no clock";
  struct Case {
    U32 t;
    const char* text;
  };
  H_DATABASE_bUpdateEverythingS32(FCID("SLTZ"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // With a zone offset of 0, whole days drop out: 43199 is 11:59:59, the last second of AM, and
  // 43200 is noon.
  for (const Case c : {Case{86400 * 3 + 43199, "AM"}, Case{86400 * 3 + 43200, "PM"}}) {
    SetU32("IDTM", c.t);
    EXPECT_EQ(Unit(DI_CURRENT_LOCAL_TIME), c.text) << c.t;
  }
  SetU32("SITF", F_24HOUR);
  EXPECT_EQ(Unit(DI_UTC_TIME), "24 hr");
  EXPECT_EQ(Unit(DI_ENGINE_HOURS), "hr:min");
}
