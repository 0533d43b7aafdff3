// The broadcast receiver's simulation: in the simulation and shop states the
// NMEA 2000 values come from the table below, each moving between its start
// and end by its step every `interval` ticks of 100 ms, and are registered
// and stored exactly as received ones. The table's devices are those of a
// boat off Great Abaco: one speed and one depth sensor, two engines, two
// tanks, a vessel sensor, a GPS, a weather station and a wind sensor.
#include <cmath>
#include <cstring>
#include <ctime>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "kernel/l_log.h"
#include "nmea/datadict_ids.h"
#include "nmea/datamgr.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

// One simulated value that swings between start and end by step. A step of 0 holds it at start,
// and an interval of 0 keeps the row from being sent. In u32Raw, datatype decides how the float
// becomes the 32-bit word that T_ETHBCAST_bHandleValue takes.
struct DATAID_TABLE {
  U32 dataid;
  float step;
  float start;
  float end;
  DATA_TYPE datatype;
  // Rows of one device share the same text. It is also what tells the two engines and the two
  // tanks apart, since their rows use the same data ids.
  const char* name;
  // Counted in steps of 100 ms: 1 sends ten times a second, 10 once a second, 600 once a minute.
  U16 interval;
};

constexpr const char SPD[] = "SIMUDATA\nBRW,SPD2000,Instance 0\n1011020060";
constexpr const char DEP[] = "SIMUDATA\nBRW,DEP2000,Instance 0\n1011020066";
constexpr const char ENG0[] = "SIMUDATA\nBRW,ENG2000,Instance 0\n1011020060";
constexpr const char ENG1[] = "SIMUDATA\nBRW,ENG2000,Instance 1\n1011020060";
constexpr const char TAN0[] = "SIMUDATA\nBRW,TAN2000,Instance 0\n1011020066";
constexpr const char TAN1[] = "SIMUDATA\nBRW,TAN3000,Instance 1\n1011020067";
constexpr const char VES[] = "SIMUDATA\nBRW,VES2000,Instance 0\n1011020067";
constexpr const char GPS[] = "SIMUDATA\nBRW,GPS2000,Instance 0\n1011020060";
constexpr const char ENV[] = "SIMUDATA\nBRW,ENV2000,Instance 0\n1011020066";
constexpr const char WIN[] = "SIMUDATA\nBRW,WIN2000,Instance 0\n1011020067";
constexpr const char SIM[] = "SIMUDATA\nSimulation Data";

// Start of the latitude row and also the latitude stored at tick 0, before a row has been sent;
// the longitude below is used the same way.
constexpr float SIM_LATITUDE = 26.30124f;
constexpr float SIM_LONGITUDE = -78.47445f;

// Satellite status words (bit 31 used, azimuth bits 16-23, elevation 8-15).
constexpr float SatStatus(U32 azimuth, U32 elevation) { return static_cast<float>((azimuth << 16) | (elevation << 8)); }

// Row order matters in one place: DI_POSITION_2 must directly follow DI_POSITION_1, because the
// step function reads the longitude from the next row's state. The satellite words pass through a
// float unchanged because their low eight bits are zero: SatStatus(40, 60) is 40 * 65536 + 60 *
// 256 = 2636800, which a float holds exactly.
constexpr DATAID_TABLE data_id_setting[] = {
    {DI_SPEED_THROUGH_WATER, 0.1f, 10.0f, 30.0f, D_FLOAT, SPD, 1},
    {DI_DEPTH, 0.05f, 5.0f, 25.0f, D_FLOAT, DEP, 1},
    {DI_DEPTH_BELOW_TRANSDUCER, 0.05f, 4.5f, 24.5f, D_FLOAT, DEP, 1},
    // Engine 1, then engine 2 (its values under the engine-0 ids, from instance 1).
    {DI_ENGINE0_RPM, 10.0f, 2500.0f, 4500.0f, D_FLOAT, ENG0, 1},
    {DI_ENGINE0_OIL_PRESSURE, 1.0f, 250.0f, 350.0f, D_FLOAT, ENG0, 1},
    {DI_ENGINE0_OIL_TEMPERATURE, 0.2f, 80.0f, 110.0f, D_FLOAT, ENG0, 1},
    {DI_COOLANT_TEMPERATURE, 0.2f, 70.0f, 90.0f, D_FLOAT, ENG0, 1},
    {DI_COOLANT_PRESSURE, 0.5f, 80.0f, 120.0f, D_FLOAT, ENG0, 1},
    {DI_BOOST_PRESSURE, 1.0f, 50.0f, 150.0f, D_FLOAT, ENG0, 1},
    {DI_ENGINE0_TEMPERATURE, 0.2f, 75.0f, 95.0f, D_FLOAT, ENG0, 1},
    {DI_ENGINE_TRIM_ANGLE, 0.01f, 0.2f, 0.8f, D_FLOAT, ENG0, 1},
    {DI_FUEL_RATE_GAL_PER_HR, 0.2f, 20.0f, 60.0f, D_FLOAT, ENG0, 1},
    {DI_ENGINE_HOURS, 1.0f, 600.0f, 100000.0f, D_FLOAT, ENG0, 600},
    {DI_CHECK_ENGINE, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, ENG0, 10},
    {DI_ENGINE_OVER_TEMPERATORE, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, ENG0, 10},
    {DI_ENGINE_LOW_OIL_PRESSURE, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, ENG0, 10},
    {DI_ENGINE0_RPM, 10.0f, 2600.0f, 4400.0f, D_FLOAT, ENG1, 1},
    {DI_ENGINE0_OIL_PRESSURE, 1.0f, 260.0f, 340.0f, D_FLOAT, ENG1, 1},
    {DI_ENGINE0_OIL_TEMPERATURE, 0.2f, 82.0f, 108.0f, D_FLOAT, ENG1, 1},
    {DI_COOLANT_TEMPERATURE, 0.2f, 72.0f, 88.0f, D_FLOAT, ENG1, 1},
    {DI_COOLANT_PRESSURE, 0.5f, 85.0f, 115.0f, D_FLOAT, ENG1, 1},
    {DI_BOOST_PRESSURE, 1.0f, 55.0f, 145.0f, D_FLOAT, ENG1, 1},
    {DI_ENGINE0_TEMPERATURE, 0.2f, 76.0f, 94.0f, D_FLOAT, ENG1, 1},
    {DI_ENGINE_TRIM_ANGLE, 0.01f, 0.3f, 0.7f, D_FLOAT, ENG1, 1},
    {DI_FUEL_RATE_GAL_PER_HR, 0.2f, 22.0f, 58.0f, D_FLOAT, ENG1, 1},
    {DI_ENGINE_HOURS, 1.0f, 580.0f, 100000.0f, D_FLOAT, ENG1, 600},
    {DI_TANK_FUEL0_LEVEL, 0.001f, 0.3f, 0.9f, D_FLOAT, TAN0, 1},
    {DI_TOTAL_FUEL_LEVEL, 0.001f, 0.35f, 0.85f, D_FLOAT, TAN0, 1},
    {DI_TOTAL_FUEL_CAPACITY, 0.0f, 400.0f, 400.0f, D_FLOAT, TAN0, 10},
    {DI_OIL_TANK_LEVEL, 0.001f, 0.5f, 0.9f, D_FLOAT, TAN0, 1},
    {DI_TANK_FUEL0_LEVEL, 0.001f, 0.4f, 0.8f, D_FLOAT, TAN1, 1},
    {DI_TOTAL_FUEL_LEVEL, 0.001f, 0.35f, 0.85f, D_FLOAT, TAN1, 1},
    {DI_TOTAL_FUEL_CAPACITY, 0.0f, 300.0f, 300.0f, D_FLOAT, TAN1, 10},
    {DI_OIL_TANK_LEVEL, 0.001f, 0.6f, 0.95f, D_FLOAT, TAN1, 1},
    {DI_PITCH, 0.1f, -5.0f, 5.0f, D_FLOAT, VES, 1},
    {DI_ROLL, 0.2f, -10.0f, 10.0f, D_FLOAT, VES, 1},
    {DI_HEADING_TRUE, 0.5f, 0.0f, 359.0f, D_FLOAT, VES, 1},
    {DI_HEADING_MAGNETIC, 0.5f, 5.0f, 355.0f, D_FLOAT, VES, 1},
    {DI_RATE_OF_TURN, 0.1f, -3.0f, 3.0f, D_FLOAT, VES, 1},
    {DI_SEA_TEMPERATURE, 0.05f, 18.0f, 24.0f, D_FLOAT, ENV, 1},
    {DI_AIR_TEMPERATURE_OUTSIDE, 0.05f, 20.0f, 30.0f, D_FLOAT, ENV, 1},
    {DI_DEW_POINT, 0.05f, 10.0f, 15.0f, D_FLOAT, ENV, 1},
    {DI_HUMIDITY_OUTSIDE, 0.001f, 0.4f, 0.8f, D_FLOAT, ENV, 1},
    {DI_BAROMETRIC_PRESSURE, 0.1f, 1005.0f, 1020.0f, D_FLOAT, ENV, 1},
    {DI_APPARENT_WIND_SPEED, 0.1f, 5.0f, 15.0f, D_FLOAT, WIN, 1},
    {DI_APPARENT_WIND_ANGLE, 1.0f, 20.0f, 160.0f, D_FLOAT, WIN, 1},
    {DI_TRUE_WIND_SPEED, 0.1f, 4.0f, 12.0f, D_FLOAT, WIN, 1},
    {DI_TRUE_WIND_ANGLE, 1.0f, 30.0f, 170.0f, D_FLOAT, WIN, 1},
    {DI_GROUND_WIND_DIRECTION, 1.0f, 0.0f, 359.0f, D_FLOAT, WIN, 1},
    {DI_CLOSE_HAULED_APPARENT, 0.0f, 30.0f, 30.0f, D_FLOAT, WIN, 10},
    {DI_CLOSE_HAULED_WIND, 0.0f, 40.0f, 40.0f, D_FLOAT, WIN, 10},
    {DI_MINIMUM_APPARENT_WIND_ANGLE, 0.0f, 20.0f, 20.0f, D_FLOAT, WIN, 10},
    {DI_MAXIMUM_APPARENT_WIND_ANGLE, 0.0f, 160.0f, 160.0f, D_FLOAT, WIN, 10},
    {DI_MINIMUM_APPARENT_WIND_SPEED, 0.0f, 5.0f, 5.0f, D_FLOAT, WIN, 10},
    {DI_MAXIMUM_APPARENT_WIND_SPEED, 0.0f, 15.0f, 15.0f, D_FLOAT, WIN, 10},
    {DI_MINIMUM_TRUE_WIND_SPEED, 0.0f, 4.0f, 4.0f, D_FLOAT, WIN, 10},
    {DI_MAXIMUM_TRUE_WIND_SPEED, 0.0f, 12.0f, 12.0f, D_FLOAT, WIN, 10},
    {DI_SPEED_OVER_GROUND_GPS_SPEED, 0.1f, 20.0f, 40.0f, D_FLOAT, GPS, 1},
    {DI_COURSE_OVER_GROUND_TRUE, 0.2f, 80.0f, 100.0f, D_FLOAT, GPS, 1},
    {DI_POSITION_1, 0.00002f, SIM_LATITUDE, SIM_LATITUDE + 0.02f, D_FLOAT, GPS, 1},
    {DI_POSITION_2, 0.00002f, SIM_LONGITUDE, SIM_LONGITUDE + 0.02f, D_FLOAT, GPS, 1},
    {DI_ALTITUDE, 0.0f, 1.0f, 1.0f, D_FLOAT, GPS, 10},
    {DI_GPS_FIX_TYPE, 0.0f, 3.0f, 3.0f, D_UNSIGNED32, GPS, 10},
    {DI_HORIZONTAL_DILUTION_OF_PRECISION, 0.1f, 0.8f, 1.4f, D_FLOAT, GPS, 10},
    {DI_CURRENT_LOCAL_TIME, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, GPS, 10},
    {DI_CURRENT_LOCAL_DATE, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, GPS, 10},
    {DI_UTC_TIME, 0.0f, 0.0f, 0.0f, D_UNSIGNED32, GPS, 10},
    {DI_GNSS_NUMBER_OF_SVS, 0.0f, 16.0f, 16.0f, D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_1_STATUS, 0.0f, SatStatus(40, 60), SatStatus(40, 60), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_2_STATUS, 0.0f, SatStatus(95, 35), SatStatus(95, 35), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_3_STATUS, 0.0f, SatStatus(150, 20), SatStatus(150, 20), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_4_STATUS, 0.0f, SatStatus(210, 45), SatStatus(210, 45), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_5_STATUS, 0.0f, SatStatus(270, 70), SatStatus(270, 70), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_6_STATUS, 0.0f, SatStatus(320, 15), SatStatus(320, 15), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_7_STATUS, 0.0f, SatStatus(10, 25), SatStatus(10, 25), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_8_STATUS, 0.0f, SatStatus(120, 50), SatStatus(120, 50), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_9_STATUS, 0.0f, SatStatus(180, 10), SatStatus(180, 10), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_10_STATUS, 0.0f, SatStatus(240, 30), SatStatus(240, 30), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_11_STATUS, 0.0f, SatStatus(300, 55), SatStatus(300, 55), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_12_STATUS, 0.0f, SatStatus(60, 40), SatStatus(60, 40), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_13_STATUS, 0.0f, SatStatus(75, 65), SatStatus(75, 65), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_14_STATUS, 0.0f, SatStatus(135, 5), SatStatus(135, 5), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_15_STATUS, 0.0f, SatStatus(195, 80), SatStatus(195, 80), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_PRN_16_STATUS, 0.0f, SatStatus(255, 12), SatStatus(255, 12), D_UNSIGNED32, GPS, 10},
    {DI_GNSS_SNR_1, 0.5f, 38.0f, 46.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_2, 0.5f, 33.0f, 41.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_3, 0.5f, 28.0f, 36.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_4, 0.5f, 35.0f, 43.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_5, 0.5f, 40.0f, 48.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_6, 0.5f, 25.0f, 33.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_7, 0.5f, 30.0f, 38.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_8, 0.5f, 36.0f, 44.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_9, 0.5f, 24.0f, 32.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_10, 0.5f, 31.0f, 39.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_11, 0.5f, 39.0f, 47.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_12, 0.5f, 34.0f, 42.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_13, 0.5f, 41.0f, 49.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_14, 0.5f, 22.0f, 30.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_15, 0.5f, 42.0f, 50.0f, D_FLOAT, GPS, 10},
    {DI_GNSS_SNR_16, 0.5f, 26.0f, 34.0f, D_FLOAT, GPS, 10},
    // Derived from the values above (step 0: filled in by each tick).
    {DI_SPEED_OVER_GROUND_AVERAGE, 0.0f, 0.0f, 0.0f, D_FLOAT, SIM, 10},
    {DI_SPEED_OVER_GROUND_MAX, 0.0f, 0.0f, 0.0f, D_FLOAT, SIM, 10},
    {DI_SPEED_THROUGH_WATER_AVERAGE, 0.0f, 0.0f, 0.0f, D_FLOAT, SIM, 10},
    {DI_SPEED_THROUGH_WATER_MAX, 0.0f, 0.0f, 0.0f, D_FLOAT, SIM, 10},
    {DI_MAX, 0.0f, 0.0f, 0.0f, D_UNKNOWN, SIM, 0},
};
// Counts the closing DI_MAX row too. Adding or removing a row means changing this 105 and SIM_ROWS
// together, or the loops would miss rows or run onto the closing one.
static_assert(sizeof data_id_setting / sizeof data_id_setting[0] == 105);
constexpr size_t SIM_ROWS = 104;

// The moving part of a table row, kept apart because the table is constant. min and max are start
// and end in ascending order, value stays between them, and direction is 1 or -1.
struct DATAID_FCID_MAP {
  float step;
  float direction;
  float min;
  float max;
  float value;
};

// Indexed like data_id_setting. Tick 0 fills it, so a run has to begin with that tick; before it
// every step and value is 0.
DATAID_FCID_MAP s_ID_MAP[SIM_ROWS];
bool s_bGpsChosen = false;
// Running totals and peaks of speed over ground and speed through water since tick 0, in double so
// that a long run of small additions loses little precision.
double s_dSogSum = 0, s_dStwSum = 0, s_dSogMax = 0, s_dStwMax = 0;
U32 s_u32Samples = 0;

// Makes the 32-bit word of a value. For D_UNSIGNED32 the number is cut to a whole one, and zero or
// less gives 0, because converting a negative float to an unsigned type can be undefined in C++.
// Other types keep the float's bit pattern: 10.0f becomes 0x41200000.
U32 u32Raw(float f, DATA_TYPE t) {
  U32 r = 0;
  if (t == D_UNSIGNED32) return f <= 0.0f ? 0 : static_cast<U32>(f);
  std::memcpy(&r, &f, 4);
  return r;
}

}  // namespace

// One pass over the table: moves the rows that are due, sends them through
// T_ETHBCAST_bHandleValue, then adds this tick's two speeds to the totals. The totals come last,
// so the averages and peaks sent in a tick cover the ticks before it.
void T_ETHBCAST_vSimulationStep(U32 u32Tick) {
  if (u32Tick == 0) {
    for (size_t i = 0; i < SIM_ROWS; ++i) {
      const DATAID_TABLE& r = data_id_setting[i];
      DATAID_FCID_MAP& m = s_ID_MAP[i];
      m.step = r.step;
      m.direction = 1.0f;
      // Ordered here so that a row may also be written with start above end; the swing below
      // relies on min not exceeding max.
      m.min = r.start < r.end ? r.start : r.end;
      m.max = r.start < r.end ? r.end : r.start;
      m.value = r.start;
    }
    T_ETHBCAST_vStoreNMEA2kPosition(TRUE, SIM_LATITUDE, SIM_LONGITUDE);
    s_dSogSum = s_dStwSum = s_dSogMax = s_dStwMax = 0;
    s_u32Samples = 0;
    // A fresh run selects its GPS again at the first speed over ground.
    s_bGpsChosen = false;
  }
  // -1 means not sent in this tick; the simulated speeds are positive, so it cannot be mistaken
  // for one.
  float fSog = -1.0f, fStw = -1.0f;
  // The gateway's clock agrees with the unit's own ("IDTM": in the
  // simulator the recording's time), as a real gateway's agrees with GPS
  // time; the machine's clock only while the unit has none.
  U32 u32Now = static_cast<U32>(time(nullptr));
  U32 u32UnitClock = 0;
  BOOLEAN bClockValid = FALSE;
  // The record must be readable, marked valid and not 0. Otherwise the system time fetched above
  // stands.
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &u32UnitClock, &bClockValid, nullptr) && bClockValid && u32UnitClock != 0)
    u32Now = u32UnitClock;
  for (size_t i = 0; i < SIM_ROWS; ++i) {
    const DATAID_TABLE& r = data_id_setting[i];
    DATAID_FCID_MAP& m = s_ID_MAP[i];
    // At tick 0 the remainder is 0 for any interval, so the whole table is sent at once. The test
    // for an interval of 0 has to come first, since a remainder by 0 is undefined.
    if (r.interval == 0 || u32Tick % r.interval != 0) continue;
    // Tick 0 sends the start values unmoved. Later, a value that overshoots a limit is set to the
    // limit and turns round: engine 1 climbs from 2500 to 4500 rpm in 200 steps, at tick 201
    // reaches 4510 and is put back to 4500, and at tick 202 goes down to 4490.
    if (m.step != 0.0f && u32Tick != 0) {
      m.value += m.step * m.direction;
      if (m.value > m.max) {
        m.value = m.max;
        m.direction = -1.0f;
      } else if (m.value < m.min) {
        m.value = m.min;
        m.direction = 1.0f;
      }
    }
    // A copy, so that the derived values can take its place without disturbing the row's own
    // state.
    float v = m.value;
    switch (r.dataid) {
      case DI_SPEED_OVER_GROUND_GPS_SPEED: fSog = v; break;
      case DI_SPEED_THROUGH_WATER: fStw = v; break;
      // At tick 0 there are no samples yet, and 0 is sent instead of dividing by zero. At tick 10
      // the sum holds ticks 0 to 9, speeds of 20.0 to 20.9, which makes about 20.45.
      case DI_SPEED_OVER_GROUND_AVERAGE: v = s_u32Samples ? static_cast<float>(s_dSogSum / s_u32Samples) : 0.0f; break;
      case DI_SPEED_OVER_GROUND_MAX: v = static_cast<float>(s_dSogMax); break;
      case DI_SPEED_THROUGH_WATER_AVERAGE: v = s_u32Samples ? static_cast<float>(s_dStwSum / s_u32Samples) : 0.0f; break;
      case DI_SPEED_THROUGH_WATER_MAX: v = static_cast<float>(s_dStwMax); break;
      default: break;
    }
    U32 raw = u32Raw(v, r.datatype);
    // The clock values are the unit's own: a float cannot count seconds.
    if (r.dataid == DI_CURRENT_LOCAL_DATE) raw = u32Now;
    // Seconds since midnight: 90061 % 86400 leaves 3661, which is 01:01:01. Local time and UTC get
    // the same value.
    if (r.dataid == DI_CURRENT_LOCAL_TIME || r.dataid == DI_UTC_TIME) raw = u32Now % 86400u;
    T_ETHBCAST_bHandleValue(r.dataid, r.datatype, raw, r.name);
    // Stored as a pair, with the longitude taken from the following row. i + 1 stays inside the
    // array because other rows come after the position rows.
    if (r.dataid == DI_POSITION_1) T_ETHBCAST_vStoreNMEA2kPosition(TRUE, v, s_ID_MAP[i + 1].value);
    // Selects the simulated GPS once per run, after its first speed has gone through
    // T_ETHBCAST_bHandleValue. The key is built from the same source text the value was sent
    // under, so both name the same device.
    if (r.dataid == DI_SPEED_OVER_GROUND_GPS_SPEED && !s_bGpsChosen) {
      char key[NMEA2K_SOURCE_TEXT];
      NMEA2kSource_vKeyText(e_NMEA2kSourceGPS, r.name, key);
      NMEA2kSource_vSelectNMEA2kGPS(key, TRUE);
      s_bGpsChosen = true;
    }
  }
  // Both speeds are needed, because one sample count serves both averages.
  if (fSog >= 0.0f && fStw >= 0.0f) {
    ++s_u32Samples;
    s_dSogSum += fSog;
    s_dStwSum += fStw;
    if (fSog > s_dSogMax) s_dSogMax = fSog;
    if (fStw > s_dStwMax) s_dStwMax = fStw;
  }
}

// Runs the steps without end, about 100 ms apart. Ticks start at 0, which sets up the state the
// later steps build on.
void T_ETHBCAST_vSimulate(void) {
  TIMER_INFO* pTimer = L_TIMER_Allocate();
  // Without a timer the loop falls back to sleeping 100 ms after a step, so a round then takes
  // that long plus the step's own working time.
  if (pTimer != nullptr) L_TIMER_Start(pTimer, 100, 100, SEMA_SIMULATION_TIMER);
  bool bReported = false;
  for (U32 u32Tick = 0;; ++u32Tick) {
    T_ETHBCAST_vSimulationStep(u32Tick);
    // Logs one line per run, no sooner than tick 10, a second after the start.
    if (!bReported && u32Tick >= 10) {
      // Read back through the store, as the gauges read it, once both
      // values have reached it (a busy unit stores them later); after a
      // minute without them, what there is.
      DB_DATA_TYPE depth{}, rpm{};
      const bool bDepth = DataMgr_bGetData(DI_DEPTH, &depth, nullptr) && !std::isnan(depth.fVal);
      // No table row carries DI_ENGINE1_RPM: engine 2's speed goes out as DI_ENGINE0_RPM from
      // instance 1. A value found here therefore depends on the instance being turned into the
      // second engine's id on the way to the store.
      const bool bRpm = DataMgr_bGetData(DI_ENGINE1_RPM, &rpm, nullptr) && !std::isnan(rpm.fVal);
      if ((bDepth && bRpm) || u32Tick >= 600) {
        log_me("NMEA 2000 simulation: SIMUDATA depth %.2f m, engine 2 at %.0f rpm", static_cast<double>(depth.fVal),
               static_cast<double>(rpm.fVal));
        bReported = true;
      }
    }
    // Released between steps: the kernel's mailbox 65 has no reader otherwise.
    while (RTXCMSG* p = L_MBOX_Receive(M_ETHBCAST)) H_MEMORY_vDumpMail(p);
    if (pTimer != nullptr)
      L_SEMA_Wait(SEMA_SIMULATION_TIMER);
    else
      L_CLOCK_Sleep(100);
  }
}
