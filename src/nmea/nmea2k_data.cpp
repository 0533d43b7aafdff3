// The instrument data dictionary.
//
// Filled once (vInitiaze) and afterwards changed only by a unit change (the
// shown unit and the dial range of the entries of a kind of value); the
// value handlers record in m_CurrentUnit the unit they applied, which the
// data view compares with its own copy. A missing "SUPN" counts as kPa for
// the value and its text alike, so the barometer never reads inches of
// mercury labelled "hPa".
#include "nmea/nmea2k_data.h"

#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "nav/u_nav.h"
#include "nmea/u_nmea_adaptor.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

// Texts of the dictionary and of its unit handlers.
const char* const Info_Temp[NUM_LANGUAGES] = UI_TEXT(Info_Temp);
// Each table has one text per language, and the dictionary stores pointers to the tables, not to
// single texts. vCopy picks the language on each call, so a change of language needs no refill of
// the dictionary.
const char* const Degrees_C[NUM_LANGUAGES] = UI_TEXT(Degrees_C);
const char* const Degrees_F[NUM_LANGUAGES] = UI_TEXT(Degrees_F);
const char* const Degrees_T[NUM_LANGUAGES] = UI_TEXT(Degrees_T);
const char* const Degrees_M[NUM_LANGUAGES] = UI_TEXT(Degrees_M);
const char* const Degrees[NUM_LANGUAGES] = UI_TEXT(Degrees);
const char* const Alarm_Percent[NUM_LANGUAGES] = UI_TEXT(Alarm_Percent);
const char* const kph_LC[NUM_LANGUAGES] = UI_TEXT(kph_LC);
const char* const kts_LC[NUM_LANGUAGES] = UI_TEXT(kts_LC);
const char* const mph_LC[NUM_LANGUAGES] = UI_TEXT(mph_LC);
const char* const Info_STW[NUM_LANGUAGES] = UI_TEXT(Info_STW);
const char* const Info_SOG[NUM_LANGUAGES] = UI_TEXT(Info_SOG);
const char* const Info_COG[NUM_LANGUAGES] = UI_TEXT(Info_COG);
const char* const Info_Pitch[NUM_LANGUAGES] = UI_TEXT(Info_Pitch);
const char* const Info_Roll[NUM_LANGUAGES] = UI_TEXT(Info_Roll);
const char* const Info_Time[NUM_LANGUAGES] = UI_TEXT(Info_Time);
const char* const NMEA2K_Depth[NUM_LANGUAGES] = UI_TEXT(NMEA2K_Depth);
const char* const m[NUM_LANGUAGES] = UI_TEXT(m);
const char* const ft[NUM_LANGUAGES] = UI_TEXT(ft);
const char* const Fathoms[NUM_LANGUAGES] = UI_TEXT(Fathoms);
const char* const km[NUM_LANGUAGES] = UI_TEXT(km);
const char* const nm[NUM_LANGUAGES] = UI_TEXT(nm);
const char* const Mid_kpa[NUM_LANGUAGES] = UI_TEXT(Mid_kpa);
const char* const InHg[NUM_LANGUAGES] = UI_TEXT(InHg);
const char* const PSI[NUM_LANGUAGES] = UI_TEXT(PSI);
const char* const hPa[NUM_LANGUAGES] = UI_TEXT(hPa);
const char* const Volume_Gallons[NUM_LANGUAGES] = UI_TEXT(Volume_Gallons);
const char* const Mid_Fuel_0[NUM_LANGUAGES] = UI_TEXT(Mid_Fuel_0);
const char* const Mid_Fuel_1[NUM_LANGUAGES] = UI_TEXT(Mid_Fuel_1);
const char* const Mid_AWS[NUM_LANGUAGES] = UI_TEXT(Mid_AWS);
const char* const Mid_AWA[NUM_LANGUAGES] = UI_TEXT(Mid_AWA);
const char* const Mid_Degree_R[NUM_LANGUAGES] = UI_TEXT(Mid_Degree_R);
const char* const Mid_Hdg[NUM_LANGUAGES] = UI_TEXT(Mid_Hdg);
const char* const Mid_Trim_Tab_P_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Trim_Tab_P_Abb);
const char* const Mid_Trim_Tab_Star_P_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Trim_Tab_Star_P_Abb);
const char* const ENGINE1_HOURS[NUM_LANGUAGES] = UI_TEXT(ENGINE1_HOURS);
const char* const ENGINE2_HOURS[NUM_LANGUAGES] = UI_TEXT(ENGINE2_HOURS);
const char* const NMEA2K_POS[NUM_LANGUAGES] = UI_TEXT(NMEA2K_POS);
const char* const Mid_ROT[NUM_LANGUAGES] = UI_TEXT(Mid_ROT);
const char* const Mid_Degree_sec[NUM_LANGUAGES] = UI_TEXT(Mid_Degree_sec);
const char* const Mid_Alt[NUM_LANGUAGES] = UI_TEXT(Mid_Alt);
const char* const Mid_Temp_Air_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Temp_Air_Abb);
const char* const Mid_Barometer_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Barometer_Abb);
const char* const Mid_mBar[NUM_LANGUAGES] = UI_TEXT(Mid_mBar);
const char* const Mid_Humidity_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Humidity_Abb);
const char* const Mid_TWS[NUM_LANGUAGES] = UI_TEXT(Mid_TWS);
const char* const Mid_TWA[NUM_LANGUAGES] = UI_TEXT(Mid_TWA);
const char* const Mid_Ground_Wind_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Ground_Wind_Abb);
const char* const Mid_Tach_0[NUM_LANGUAGES] = UI_TEXT(Mid_Tach_0);
const char* const Mid_Tach_1[NUM_LANGUAGES] = UI_TEXT(Mid_Tach_1);
const char* const RPM[NUM_LANGUAGES] = UI_TEXT(RPM);
const char* const Mid_Fuel_Rate_1[NUM_LANGUAGES] = UI_TEXT(Mid_Fuel_Rate_1);
const char* const Mid_Fuel_Rate_2[NUM_LANGUAGES] = UI_TEXT(Mid_Fuel_Rate_2);
const char* const Mid_L_hr[NUM_LANGUAGES] = UI_TEXT(Mid_L_hr);
const char* const Mid_Oil_P_0[NUM_LANGUAGES] = UI_TEXT(Mid_Oil_P_0);
const char* const Mid_Oil_P_1[NUM_LANGUAGES] = UI_TEXT(Mid_Oil_P_1);
const char* const Mid_Temp_Oil_0_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Temp_Oil_0_Abb);
const char* const Mid_Temp_Oil_1_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Temp_Oil_1_Abb);
const char* const Mid_Coolant_P_0_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Coolant_P_0_Abb);
const char* const Mid_Coolant_P_1_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Coolant_P_1_Abb);
const char* const Mid_Boost0[NUM_LANGUAGES] = UI_TEXT(Mid_Boost0);
const char* const Mid_Boost1[NUM_LANGUAGES] = UI_TEXT(Mid_Boost1);
const char* const Mid_Temp_Eng_0_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Temp_Eng_0_Abb);
const char* const Mid_Temp_Eng_1_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Temp_Eng_1_Abb);
const char* const Mid_Trim_Eng_0_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Trim_Eng_0_Abb);
const char* const Mid_Trim_Eng_1_Abb[NUM_LANGUAGES] = UI_TEXT(Mid_Trim_Eng_1_Abb);
const char* const Mid_AM_PM[NUM_LANGUAGES] = UI_TEXT(Mid_AM_PM);
const char* const Mid_Date[NUM_LANGUAGES] = UI_TEXT(Mid_Date);
const char* const Mid_mm_dd_yy[NUM_LANGUAGES] = UI_TEXT(Mid_mm_dd_yy);
const char* const Mid_UTC[NUM_LANGUAGES] = UI_TEXT(Mid_UTC);
const char* const Mid_mi[NUM_LANGUAGES] = UI_TEXT(Mid_mi);
const char* const Mid_mmddyy[NUM_LANGUAGES] = UI_TEXT(Mid_mmddyy);
const char* const Mid_ddmmyy[NUM_LANGUAGES] = UI_TEXT(Mid_ddmmyy);
const char* const Mid_yymmdd[NUM_LANGUAGES] = UI_TEXT(Mid_yymmdd);
const char* const Mid_min_sec[NUM_LANGUAGES] = UI_TEXT(Mid_min_sec);
const char* const Mid_hr_min[NUM_LANGUAGES] = UI_TEXT(Mid_hr_min);
const char* const Mid_d_hr_min[NUM_LANGUAGES] = UI_TEXT(Mid_d_hr_min);
const char* const Mid_AM[NUM_LANGUAGES] = UI_TEXT(Mid_AM);
const char* const Mid_PM[NUM_LANGUAGES] = UI_TEXT(Mid_PM);
const char* const Mid_24hr[NUM_LANGUAGES] = UI_TEXT(Mid_24hr);
const char* const Mid_Litres[NUM_LANGUAGES] = UI_TEXT(Mid_Litres);
const char* const Mid_Km_L[NUM_LANGUAGES] = UI_TEXT(Mid_Km_L);
const char* const Mid_mpg[NUM_LANGUAGES] = UI_TEXT(Mid_mpg);
const char* const Mid_Gal_hr[NUM_LANGUAGES] = UI_TEXT(Mid_Gal_hr);

constexpr U64 S1 = NMEA2K_SLOTS_ANY, S2 = NMEA2K_SLOTS_ANGLE, S3 = NMEA2K_SLOTS_TEXT;
// Stands in the arriving-unit column of the clock and date rows, which have no unit to convert
// from.
constexpr U32 NO_RATIO = NUMBER_OF_UNIT_TYPES;

// The columns are item, kind, name, unit text, maximum, minimum, major and minor marks, shown
// unit, arriving unit and view mask; note that the maximum comes before the minimum.
// NMEA2K_DICTIONARY_ROWS must equal the number of rows: a larger count would leave zeroed rows,
// which vInitiaze would enter under item 0.
const DATA_SOURCE_PROPERTY sNema2KDataProperty[NMEA2K_DICTIONARY_ROWS] = {
    {DI_SEA_TEMPERATURE, D_TEMPERATURE, Info_Temp, Degrees_C, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, S1},
    {DI_TANK_FUEL0_LEVEL, D_PERCENT, Mid_Fuel_0, Alarm_Percent, 100, 0, 5, 1, U_NONE, U_NONE, S1},
    {DI_TANK_FUEL1_LEVEL, D_PERCENT, Mid_Fuel_1, Alarm_Percent, 100, 0, 5, 1, U_NONE, U_NONE, S1},
    {DI_APPARENT_WIND_SPEED, D_SPEED, Mid_AWS, kph_LC, 160, 0, 9, 3, U_KPH, U_MPS, S1},
    {DI_APPARENT_WIND_ANGLE, D_ELEVATION_ANGLE, Mid_AWA, Mid_Degree_R, 360, 0, 7, 3, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, S2},
    {DI_SPEED_THROUGH_WATER, D_SPEED, Info_STW, kph_LC, 200, 0, 11, 2, U_KPH, U_MPS, S1},
    {DI_SPEED_OVER_GROUND_GPS_SPEED, D_SPEED, Info_SOG, kph_LC, 200, 0, 11, 2, U_KPH, U_MPS, S1},
    {DI_DEPTH, D_DEPTH, NMEA2K_Depth, m, 0, 0, 0, 0, U_METRES, U_METRES, S3},
    {DI_COURSE_OVER_GROUND_TRUE, D_HEADING, Info_COG, Degrees_T, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, S2},
    {DI_HEADING_TRUE, D_HEADING, Mid_Hdg, Degrees_T, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, S2},
    {DI_HEADING_MAGNETIC, D_HEADING, Mid_Hdg, Degrees_M, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, S2},
    {DI_TRIM_TABS_POSITION, D_PERCENT, Mid_Trim_Tab_P_Abb, Alarm_Percent, 100, 0, 11, 2, U_NONE, U_NONE, S1},
    {DI_TRIM_STARBOARD_TABS_POSITION, D_PERCENT, Mid_Trim_Tab_Star_P_Abb, Alarm_Percent, 100, 0, 11, 2, U_NONE, U_NONE, S1},
    {DI_ENGINE_HOURS, D_TIME, ENGINE1_HOURS, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, S3},
    {DI_ENGINE_HOURS1, D_TIME, ENGINE2_HOURS, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, S3},
    {DI_POSITION_1, D_POSITION_LAT, NMEA2K_POS, nullptr, 0, 0, 0, 0, U_LATLON, U_LATLON, S3},
    {DI_RATE_OF_TURN, D_ELEVATION_ANGLE, Mid_ROT, Mid_Degree_sec, 0, 0, 0, 0, U_NONE, U_NONE, S3},
    {DI_PITCH, D_ELEVATION_ANGLE, Info_Pitch, Degrees, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, S2},
    {DI_ROLL, D_ELEVATION_ANGLE, Info_Roll, Degrees, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, S2},
    {DI_ALTITUDE, D_DEPTH, Mid_Alt, m, 360, 0, 7, 5, U_METRES, U_METRES, S3},
    {DI_AIR_TEMPERATURE_OUTSIDE, D_TEMPERATURE, Mid_Temp_Air_Abb, Degrees_C, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, S1},
    {DI_BAROMETRIC_PRESSURE, D_PRESSURE, Mid_Barometer_Abb, Mid_mBar, 1050, 950, 6, 8, U_HECTOPASCALS, U_INCHESHG, S1},
    {DI_HUMIDITY_OUTSIDE, D_PERCENT, Mid_Humidity_Abb, Alarm_Percent, 100, 0, 11, 2, U_NONE, U_NONE, S3},
    {DI_TRUE_WIND_SPEED, D_SPEED, Mid_TWS, kph_LC, 160, 0, 9, 3, U_KPH, U_MPS, S1},
    {DI_TRUE_WIND_ANGLE, D_ELEVATION_ANGLE, Mid_TWA, Mid_Degree_R, 360, 0, 9, 3, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, S2},
    {DI_GROUND_WIND_DIRECTION, D_HEADING, Mid_Ground_Wind_Abb, Degrees_T, 360, 0, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, S2},
    {DI_ENGINE0_RPM, D_UNKNOWN, Mid_Tach_0, RPM, 7000, 0, 7, 2, U_NONE, U_NONE, S1},
    {DI_ENGINE1_RPM, D_UNKNOWN, Mid_Tach_1, RPM, 7000, 0, 7, 2, U_NONE, U_NONE, S1},
    {DI_FUEL_RATE_GAL_PER_HR, D_VOLUME, Mid_Fuel_Rate_1, Mid_L_hr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, S1},
    {DI_FUEL_RATE_GAL_PER_HR1, D_VOLUME, Mid_Fuel_Rate_2, Mid_L_hr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, S1},
    {DI_ENGINE0_OIL_PRESSURE, D_PRESSURE, Mid_Oil_P_0, Mid_kpa, 400, 0, 9, 4, U_KPA, U_PSI, S1},
    {DI_ENGINE1_OIL_PRESSURE, D_PRESSURE, Mid_Oil_P_1, Mid_kpa, 400, 0, 9, 4, U_KPA, U_PSI, S1},
    {DI_ENGINE0_OIL_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Oil_0_Abb, Degrees_C, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS, S1},
    {DI_ENGINE1_OIL_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Oil_1_Abb, Degrees_C, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS, S1},
    {DI_COOLANT_PRESSURE, D_PRESSURE, Mid_Coolant_P_0_Abb, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, S1},
    {DI_COOLANT_PRESSURE1, D_PRESSURE, Mid_Coolant_P_1_Abb, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, S1},
    {DI_BOOST_PRESSURE, D_PRESSURE, Mid_Boost0, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, S1},
    {DI_BOOST_PRESSURE1, D_PRESSURE, Mid_Boost1, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, S1},
    {DI_ENGINE0_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Eng_0_Abb, Degrees_C, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS, S1},
    {DI_ENGINE1_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Eng_1_Abb, Degrees_C, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS, S1},
    {DI_ENGINE_TRIM_ANGLE, D_PERCENT, Mid_Trim_Eng_0_Abb, Alarm_Percent, 100, 0, 11, 4, U_NONE, U_NONE, S1},
    {DI_ENGINE_TRIM_ANGLE1, D_PERCENT, Mid_Trim_Eng_1_Abb, Alarm_Percent, 100, 0, 11, 4, U_NONE, U_NONE, S1},
    {DI_CURRENT_LOCAL_TIME, D_TIME, Info_Time, Mid_AM_PM, 0, 0, 0, 0, U_NONE, NO_RATIO, S3},
    {DI_CURRENT_LOCAL_DATE, D_DATETIME, Mid_Date, Mid_mm_dd_yy, 0, 0, 0, 0, U_NONE, NO_RATIO, S3},
    {DI_UTC_TIME, D_TIME, Mid_UTC, Mid_AM_PM, 0, 0, 0, 0, U_NONE, NO_RATIO, S3},
};

// Writes the text of the current language, cut to fit NMEA2K_UNIT_TEXT bytes, which pText must
// have room for. A null table or a null entry gives an empty text.
void vCopy(char* pText, LANG_TEXT t) {
  const char* s = t ? t[nCurrentLanguage()] : "";
  std::snprintf(pText, NMEA2K_UNIT_TEXT, "%s", s ? s : "");
}

// The array reference makes the compiler accept only four-character ids. When the fetch fails the
// fallback is returned, so a value handler and its text handler must use the same fallback to
// agree on a missing setting.
U32 u32Setting(const char (&id)[5], U32 fallback) {
  U32 v = fallback;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return fallback;
  return v;
}

// Both ends belong to the range. The callers rely on the ids of one group being consecutive.
bool bIdIn(U32 id, U32 lo, U32 hi) { return id >= lo && id <= hi; }

// ---- Value handlers --------------------------------------------------------------

void vHandleTempFuncV(CNMEA2kData* d, U32 id, float* p) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  // The value arrives in Celsius: 100 becomes 212 in Fahrenheit. A shown unit that is neither of
  // the two gives 0.
  if (e->m_UnitType == U_FAHRENHEIT) *p = *p * 1.8000001f + 32.0f;
  else if (e->m_UnitType != U_CELSIUS) *p = 0.0f;
  // Recording the unit is what lets the data view notice a change: it compares this entry with its
  // own copy after drawing the value.
  CNMEA2kData::m_CurrentUnit[id] = static_cast<UNIT_TYPE>(e->m_UnitType);
}

// Takes the value as km/h, so 100 becomes about 62.15 mph or 54.0 knots. Any other unit gives 0.
void vHandleSpeedFuncV(CNMEA2kData* d, U32 id, float* p) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  if (e->m_UnitType == U_MPH) *p *= 0.62150407f;
  else if (e->m_UnitType == U_KNOTS) *p *= 0.5399568f;
  else if (e->m_UnitType != U_KPH) *p = 0.0f;
}

// Takes the value as metres: 10 m become about 32.81 ft or 5.47 fathoms. An unknown unit gives 0.
void vHandleDepthFuncV(CNMEA2kData* d, U32 id, float* p) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  if (e->m_UnitType == U_FEET) *p *= 3.2808332f;
  else if (e->m_UnitType == U_FATHOMS) *p *= 0.54680663f;
  else if (e->m_UnitType != U_METRES) *p = 0.0f;
  CNMEA2kData::m_CurrentUnit[id] = static_cast<UNIT_TYPE>(e->m_UnitType);
}

// Takes the value as kilometres and may switch to a smaller unit for short distances. The recorded
// unit is then the one really applied, not the entry's, and vHandleDistanceFuncU depends on it.
void vHandleDistanceFuncV(CNMEA2kData* d, U32 id, float* p) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  UNIT_TYPE& rec = CNMEA2kData::m_CurrentUnit[id];
  // The entry's unit is recorded first; the short-distance branches below overwrite it through the
  // reference.
  rec = static_cast<UNIT_TYPE>(e->m_UnitType);
  switch (e->m_UnitType) {
    case U_STAT_MILES:
    case U_NAUT_MILES_FT:
      // Kilometres times 3.28 are thousands of feet, so this asks for less than 1000 ft. 0.3 km
      // gives 0.98 and is shown as about 984 ft; 1 km gives 3.28 and is shown as 0.621 statute or
      // 0.539 nautical miles.
      if (*p * 3.2808333290409095 < 1.0) {
        *p *= 3280.8333f;
        rec = U_FEET;
      } else {
        *p *= e->m_UnitType == U_STAT_MILES ? 0.621f : 0.539f;
      }
      break;
    case U_NAUT_MILES_M:
    case U_KM:
      // Below 1 km the value is shown in metres, so 0.5 becomes 500. From 1 km up, U_KM leaves the
      // value as it is.
      if (*p < 1.0f) {
        *p *= 1000.0f;
        rec = U_METRES;
      } else if (e->m_UnitType == U_NAUT_MILES_M) {
        *p *= 0.539f;
      }
      break;
    default: *p = 0.0f; break;
  }
}

// The unit comes from the "SUHD" setting, not from the entry. The value arrives as a true heading
// and is changed only when magnetic is chosen.
void vHandleHeadingFuncV(CNMEA2kData* d, U32 id, float* p) {
  if (!d->pFind(id)) return;
  const U32 unit = u32Setting("SUHD", U_DEG_TRUE);
  if (unit == U_DEG_MAGNETIC) {
    float var = 0.0f;
    if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &var, nullptr, nullptr)) var = 0.0f;
    float v = *p;
    // The variation is subtracted: a true heading of 5 with a variation of 10 gives -5, which the
    // loops below bring to 355. A variation outside -360 to 360, or one that is not a number, is
    // ignored.
    if (var >= -360.0f && var <= 360.0f) v -= var;
    // A heading is within a few turns of the circle; anything else is no number.
    for (int i = 0; i < 8 && v >= 360.0f; ++i) v -= 360.0f;
    for (int i = 0; i < 8 && v < 0.0f; ++i) v += 360.0f;
    // Results above 359.9 are shown as 0, and so is whatever is still outside the circle after
    // eight turns. The loops are bounded so that a huge value cannot hold up the drawing.
    if (v > 359.9f || v < 0.0f || v >= 360.0f) v = 0.0f;
    *p = v;
  }
  CNMEA2kData::m_CurrentUnit[id] = static_cast<UNIT_TYPE>(unit);
}

// The value arrives as a fraction: 0.5 becomes 50, and anything above 1 is held at 100. There is
// no lower limit, so a negative fraction stays negative.
void vHandlePercentFuncV(CNMEA2kData* d, U32 id, float* p) {
  if (!d->pFind(id)) return;
  *p = *p > 1.0f ? 100.0f : *p * 100.0f;
}

// The barometer arrives in hectopascals and the other pressures in kPa, so they need different
// factors: 1013.25 hPa become about 29.92 inches of mercury, and 400 kPa become 58 psi. The unit
// is read from "SUPN", not from the entry.
void vHandlePresureFuncV(CNMEA2kData* d, U32 id, float* p) {
  if (!d->pFind(id)) return;
  const U32 unit = u32Setting("SUPN", U_KPA);
  const bool bBaro = id == DI_BAROMETRIC_PRESSURE;
  // With the metric setting the value needs no change, but the recorded unit still has to tell the
  // barometer from the other pressures.
  if (unit == U_KPA) {
    CNMEA2kData::m_CurrentUnit[id] = bBaro ? U_HECTOPASCALS : U_KPA;
  } else if (bBaro) {
    *p = static_cast<float>(*p * 0.02953);
    CNMEA2kData::m_CurrentUnit[id] = U_INCHESHG;
  } else {
    *p = static_cast<float>(*p * 0.145);
    CNMEA2kData::m_CurrentUnit[id] = U_PSI;
  }
}

void vHandleVolumeFuncV(CNMEA2kData* d, U32 id, float* p) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  // The entry's unit serves only as the fallback for a missing setting.
  const U32 unit = u32Setting("SUFR", e->m_UnitType);
  // The factor depends on what the item measures: a capacity of 100 litres becomes about 26.4
  // gallons, an economy of 10 km per litre 23.52 mpg, and a rate of 50 litres an hour 13.2 gallons
  // an hour. An item outside these groups keeps its number.
  if (unit == U_USGALLONS || unit == U_UKGALLONS) {
    if (id == DI_TOTAL_FUEL_CAPACITY) *p *= 0.26420078f;
    else if (bIdIn(id, DI_FUEL_ECONOMY_MPG, DI_FUEL_ECONOMY_MPG3)) *p *= 2.352f;
    else if (bIdIn(id, DI_FUEL_RATE_GAL_PER_HR, DI_FUEL_RATE_GAL_PER_HR3)) *p *= 0.264f;
    CNMEA2kData::m_CurrentUnit[id] = U_USGALLONS;
  } else if (unit == U_LITRES) {
    CNMEA2kData::m_CurrentUnit[id] = U_LITRES;
  } else if (unit == U_M3) {
    *p *= 0.001f;
  }
}

// The clock counts as known only when the fetch succeeds, the value is marked valid and it is not
// 0. pSeconds may be null when only the answer is wanted, and it is left alone on failure.
bool bClockKnown(U32* pSeconds) {
  U32 t = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &t, &bValid, nullptr) || !bValid || t == 0) return false;
  if (pSeconds) *pSeconds = t;
  return true;
}

void vHandleTimeFuncV(CNMEA2kData* d, U32 id, float* p) {
  (void)p;
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  // For the two clock items the unit field serves as a flag: U_NONE while the clock is known,
  // NUMBER_OF_UNIT_TYPES while it is not. When the clock becomes known the recorded unit changes,
  // and that makes the data view fetch its unit text again.
  if (id == DI_CURRENT_LOCAL_TIME || id == DI_UTC_TIME) e->m_UnitType = bClockKnown(nullptr) ? U_NONE : NUMBER_OF_UNIT_TYPES;
  CNMEA2kData::m_CurrentUnit[id] = static_cast<UNIT_TYPE>(e->m_UnitType);
}

// Not the same as having no handler: its presence makes bGetValue return at once, so dates and
// long times never reach the general conversion there.
void vHandleNothingFuncV(CNMEA2kData*, U32, float*) {}

// ---- Unit-text handlers ---------------------------------------------------------

void vHandleTempFuncU(CNMEA2kData* d, U32 id, char* t) {
  // A unit other than these two leaves the text as it was, so the caller should pass in an empty
  // buffer. The same goes for the speed, depth and date handlers below.
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  if (e->m_UnitType == U_FAHRENHEIT) vCopy(t, Degrees_F);
  else if (e->m_UnitType == U_CELSIUS) vCopy(t, Degrees_C);
}

void vHandleSpeedFuncU(CNMEA2kData* d, U32 id, char* t) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  if (e->m_UnitType == U_KNOTS) vCopy(t, kts_LC);
  else if (e->m_UnitType == U_MPH) vCopy(t, mph_LC);
  else if (e->m_UnitType == U_KPH) vCopy(t, kph_LC);
}

void vHandleDepthFuncU(CNMEA2kData* d, U32 id, char* t) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  if (e->m_UnitType == U_METRES) vCopy(t, m);
  else if (e->m_UnitType == U_FEET) vCopy(t, ft);
  else if (e->m_UnitType == U_FATHOMS) vCopy(t, Fathoms);
}

void vHandleDistanceFuncU(CNMEA2kData* d, U32 id, char* t) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  // Follows the unit the value handler recorded, so convert the value before asking for the text:
  // 0.5 km shown as 500 then gets metres, not kilometres. When no distance unit is recorded, the
  // entry's unit decides.
  U32 unit = CNMEA2kData::m_CurrentUnit[id];
  if (unit != U_KM && unit != U_NAUT_MILES_M && unit != U_STAT_MILES && unit != U_FEET && unit != U_METRES &&
      unit != U_NAUT_MILES_FT)
    unit = e->m_UnitType;
  if (unit == U_KM) vCopy(t, km);
  else if (unit == U_NAUT_MILES_M || unit == U_NAUT_MILES_FT) vCopy(t, nm);
  else if (unit == U_STAT_MILES) vCopy(t, Mid_mi);
  else if (unit == U_FEET) vCopy(t, ft);
  else vCopy(t, m);
}

void vHandleHeadingFuncU(CNMEA2kData*, U32, char* t) {
  // Reads the same setting with the same fallback as vHandleHeadingFuncV, so number and text agree
  // even when the setting is missing.
  vCopy(t, u32Setting("SUHD", U_DEG_TRUE) == U_DEG_MAGNETIC ? Degrees_M : Degrees_T);
}

void vHandleDateFuncU(CNMEA2kData*, U32, char* t) {
  U32 f = 0;
  // A missing setting or an unlisted format writes nothing.
  if (!H_DATABASE_bFetchU32(FCID("SIDF"), &f, nullptr, nullptr)) return;
  if (f == F_MMDDYY) vCopy(t, Mid_mmddyy);
  else if (f == F_DDMMYY) vCopy(t, Mid_ddmmyy);
  else if (f == F_YYMMDD) vCopy(t, Mid_yymmdd);
}

void vHandleTimeFuncU(CNMEA2kData* d, U32 id, char* t) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  // Durations are settled here by their unit: the engine hours, kept in minutes, get the hour and
  // minute text. The two clock items must skip this, as their unit field is only a flag.
  if (id != DI_CURRENT_LOCAL_TIME && id != DI_UTC_TIME) {
    if (e->m_UnitType == U_SECONDS) {
      vCopy(t, Mid_min_sec);
      return;
    }
    if (e->m_UnitType == U_MINUTES) {
      vCopy(t, Mid_hr_min);
      return;
    }
  }
  if (id == DI_TRIP_ELAPSED_TIME) {
    vCopy(t, Mid_d_hr_min);
    return;
  }
  U32 clock = 0;
  // While the clock is unknown there is no half of the day to name, so the combined text is used.
  if (!bClockKnown(&clock)) {
    vCopy(t, Mid_AM_PM);
    return;
  }
  // Signed 64-bit, because a zone west of UTC can take a small clock value below 0, which would
  // wrap in unsigned arithmetic.
  S64 s = clock;
  S32 zone = 0;
  // The zone is in minutes, and summer time adds one hour. UTC time skips both.
  if (id != DI_UTC_TIME && H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, nullptr, nullptr)) {
    s += static_cast<S64>(zone) * 60;
    BOOLEAN bDst = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("SDST"), &bDst, nullptr, nullptr) && bDst) s += 3600;
  }
  S64 day = s % 86400;
  // The remainder keeps the sign of s in C++. A clock of 1800 with a zone of -90 minutes gives
  // -3600, which becomes 82800, or 23:00 of the day before.
  if (day < 0) day += 86400;
  U32 f = 0;
  if (!H_DATABASE_bFetchU32(FCID("SITF"), &f, nullptr, nullptr)) return;
  // 43199 is 11:59:59, the last second of the morning; noon itself, 43200, is PM.
  if (f == F_12HOUR) vCopy(t, day <= 43199 ? Mid_AM : Mid_PM);
  else if (f == F_24HOUR) vCopy(t, Mid_24hr);
}

void vHandlePresureFuncU(CNMEA2kData* d, U32 id, char* t) {
  if (!d->pFind(id)) return;
  // Uses the same setting and fallback as the value handler. The barometer needs its own pair of
  // texts, since its metric and imperial units both differ from those of the other pressures.
  const U32 unit = u32Setting("SUPN", U_KPA);
  const bool bBaro = id == DI_BAROMETRIC_PRESSURE;
  if (unit == U_INCHESHG || unit == U_PSI) vCopy(t, bBaro ? InHg : PSI);
  else vCopy(t, bBaro ? hPa : Mid_kpa);
}

void vHandleVolumeFuncU(CNMEA2kData* d, U32 id, char* t) {
  CNMEA2kDataInfo* e = d->pFind(id);
  if (!e) return;
  const U32 unit = u32Setting("SUFR", e->m_UnitType);
  const bool bLitres = unit == U_LITRES || unit == U_M3;
  const bool bGallons = unit == U_USGALLONS || unit == U_UKGALLONS;
  // An unknown unit clears the text, so no old unit stays beside the number.
  if (!bLitres && !bGallons) {
    t[0] = '\0';
    return;
  }
  if (id == DI_TOTAL_FUEL_CAPACITY) vCopy(t, bLitres ? Mid_Litres : Volume_Gallons);
  else if (bIdIn(id, DI_FUEL_ECONOMY_MPG, DI_FUEL_ECONOMY_MPG3)) vCopy(t, bLitres ? Mid_Km_L : Mid_mpg);
  else if (bIdIn(id, DI_FUEL_RATE_GAL_PER_HR, DI_FUEL_RATE_GAL_PER_HR3)) vCopy(t, bLitres ? Mid_L_hr : Mid_Gal_hr);
  else std::printf(" Other units\n");
}

void vHandleNothingFuncU(CNMEA2kData*, U32, char*) {}

}  // namespace

CNMEA2kData* CNMEA2kData::m_pInstance = nullptr;
// Indexed by item and zero at the start. The value handlers write it during conversion; the
// distance text handler and the data view read it, so it is only as recent as the last converted
// value.
UNIT_TYPE CNMEA2kData::m_CurrentUnit[DI_MAX] = {};

// Gives no length; the table has NMEA2K_DICTIONARY_ROWS rows.
const DATA_SOURCE_PROPERTY* NMEA2kData_pRows(void) { return sNema2KDataProperty; }

// Creates the dictionary on the first call and gives the same object afterwards. No lock is taken,
// so the first call must not be made from two threads at once.
CNMEA2kData* CNMEA2kData::pGetInstance(void) {
  if (m_pInstance == nullptr) m_pInstance = new CNMEA2kData();
  return m_pInstance;
}

CNMEA2kData::~CNMEA2kData() {
  // The map holds plain pointers and the dictionary owns the entries, so they are deleted before
  // the map is cleared. The position of the walk is kept in the map itself, as next() takes no
  // argument; do not start a second walk inside one.
  for (auto* e = m_DataMap.begin(); e != nullptr; e = m_DataMap.next()) delete e->second;
  m_DataMap.clear();
  m_pUnitFuncV.clear();
  m_pUnitFuncU.clear();
}

// Can be called again: existing entries are overwritten in place, so pointers from pFind stay
// good, but units and ranges changed since go back to the table's defaults.
void CNMEA2kData::vInitiaze(void) {
  for (const DATA_SOURCE_PROPERTY& r : sNema2KDataProperty) {
    CNMEA2kDataInfo*& slot = m_DataMap[r.DataId];
    // Relies on the map giving a null pointer for a new key. The arriving unit is stored in the
    // float field m_fRatio, and bGetValue casts it back.
    if (slot == nullptr) slot = new CNMEA2kDataInfo{};
    *slot = CNMEA2kDataInfo{r.DataId, r.DataType, r.pName, r.pUnit, r.s32DefaultMax, r.s32DefaultMin,
                            r.u32MajorMark, r.u32MinorMark, r.UnitType, static_cast<float>(r.fRatio),
                            r.u64CthaleTemplateViewMask, 0};
  }
  // Kinds left out here, such as D_ELEVATION_ANGLE and D_UNKNOWN, take the general conversion in
  // bGetValue.
  m_pUnitFuncV[D_TEMPERATURE] = vHandleTempFuncV;
  m_pUnitFuncV[D_DEPTH] = vHandleDepthFuncV;
  m_pUnitFuncV[D_SPEED] = vHandleSpeedFuncV;
  m_pUnitFuncV[D_DISTANCE] = vHandleDistanceFuncV;
  m_pUnitFuncV[D_PRESSURE] = vHandlePresureFuncV;
  m_pUnitFuncV[D_VOLUME] = vHandleVolumeFuncV;
  m_pUnitFuncV[D_TIME] = vHandleTimeFuncV;
  m_pUnitFuncV[D_DATETIME] = vHandleNothingFuncV;
  m_pUnitFuncV[D_LONG_TIME] = vHandleNothingFuncV;
  m_pUnitFuncV[D_PERCENT] = vHandlePercentFuncV;
  m_pUnitFuncV[D_HEADING] = vHandleHeadingFuncV;
  // D_PERCENT has a value handler but no text handler, so its unit text comes from the table row.
  // D_LONG_TIME is the reverse in effect: its value stays untouched while its text is worked out
  // by the time handler.
  m_pUnitFuncU[D_TEMPERATURE] = vHandleTempFuncU;
  m_pUnitFuncU[D_DEPTH] = vHandleDepthFuncU;
  m_pUnitFuncU[D_SPEED] = vHandleSpeedFuncU;
  m_pUnitFuncU[D_DISTANCE] = vHandleDistanceFuncU;
  m_pUnitFuncU[D_PRESSURE] = vHandlePresureFuncU;
  m_pUnitFuncU[D_VOLUME] = vHandleVolumeFuncU;
  m_pUnitFuncU[D_TIME] = vHandleTimeFuncU;
  m_pUnitFuncU[D_DATETIME] = vHandleDateFuncU;
  m_pUnitFuncU[D_LONG_TIME] = vHandleTimeFuncU;
  m_pUnitFuncU[D_HEADING] = vHandleHeadingFuncU;
  (void)vHandleNothingFuncU;
}

// Looks up without creating and returns null for an unknown item. The dictionary keeps ownership;
// the pointer is good until bEraseData removes the item or the dictionary is destroyed.
CNMEA2kDataInfo* CNMEA2kData::pFind(U32 id) {
  auto* e = m_DataMap.find(id);
  return e ? e->second : nullptr;
}

// Creates a blank entry for an unknown id, which pFind and the getters will then find. To test
// whether an item exists, use pFind.
CNMEA2kDataInfo& CNMEA2kData::operator[](U32 id) {
  CNMEA2kDataInfo*& slot = m_DataMap[id];
  if (slot == nullptr) slot = new CNMEA2kDataInfo{};
  return *slot;
}

// On FALSE pText is left untouched, so callers empty it first. An entry without a name gives TRUE
// and an empty text.
BOOLEAN CNMEA2kData::bGetName(U32 id, char* pText) {
  CNMEA2kDataInfo* e = pFind(id);
  if (!e || !pText) return FALSE;
  vCopy(pText, e->m_pName);
  return TRUE;
}

BOOLEAN CNMEA2kData::bGetUnit(U32 id, char* pText) {
  CNMEA2kDataInfo* e = pFind(id);
  if (!e || !pText) return FALSE;
  // A text handler takes precedence over the row's own unit text. The result is TRUE even when the
  // handler wrote nothing.
  if (auto* f = m_pUnitFuncU.find(e->m_DataType)) {
    f->second(this, id, pText);
    return TRUE;
  }
  // Reached by kinds without a text handler whose row has no unit, such as the position: the text
  // is emptied and the result is FALSE.
  if (e->m_pUnit == nullptr) {
    pText[0] = '\0';
    return FALSE;
  }
  vCopy(pText, e->m_pUnit);
  return TRUE;
}

// All these getters behave alike: for an unknown item or a null pointer they return FALSE and
// leave the target as it was.
#define NMEA2K_GETTER(name, type, field)    \
  BOOLEAN CNMEA2kData::name(U32 id, type* p) { \
    CNMEA2kDataInfo* e = pFind(id);          \
    if (!e || !p) return FALSE;              \
    *p = static_cast<type>(e->field);        \
    return TRUE;                             \
  }
NMEA2K_GETTER(bGetMax, S32, m_s32DefaultMax)
NMEA2K_GETTER(bGetMin, S32, m_s32DefaultMin)
NMEA2K_GETTER(bGetDataType, U32, m_DataType)
NMEA2K_GETTER(bGetMajorMarkNum, U32, m_u32MajorMark)
NMEA2K_GETTER(bGetMinorMarkNum, U32, m_u32MinorMark)
NMEA2K_GETTER(bGetViewMaskValue, U64, m_u64TemplateViewMask)
#undef NMEA2K_GETTER

BOOLEAN CNMEA2kData::bGetValue(U32 id, float* pFloat) {
  // Converts in place, so *pFloat must hold the value as it arrived. Passing a converted value
  // again converts it twice: 100 degrees Celsius would become 212 and then 413.6.
  CNMEA2kDataInfo* e = pFind(id);
  if (!e || !pFloat) return FALSE;
  if (auto* f = m_pUnitFuncV.find(e->m_DataType)) {
    f->second(this, id, pFloat);
    return TRUE;
  }
  // Without a handler the value is converted only when a shown unit is set and differs from the
  // arriving one. In the table the two are equal for every kind without a handler, so this matters
  // only after vHandleUnitChanged has set another unit.
  const U32 arriving = static_cast<U32>(e->m_fRatio);
  if (e->m_UnitType != 0 && e->m_UnitType != arriving)
    *pFloat = static_cast<float>(dConvertFromInternal(*pFloat, e->m_DataType, static_cast<UNIT_TYPE>(e->m_UnitType)));
  return TRUE;
}

BOOLEAN CNMEA2kData::bGetValue(U32 id, DB_DATA_TYPE& data, float* pFloat) {
  // All bits set means no value. This has to be tested on the raw bits before they are read as a
  // float, where the pattern is not a number and would equal nothing.
  if (data.RawData == 0xFFFFFFFFu || !pFloat) return FALSE;
  if (!pFind(id)) {
    std::printf("====Time out ==Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, DB_DATA_TYPE& DataType,float* pFloat)=========\n");
    return FALSE;
  }
  // Copies the bits without converting the number: 0x42C80000 is read as 100.0.
  std::memcpy(pFloat, &data.RawData, 4);
  return bGetValue(id, pFloat);
}

BOOLEAN CNMEA2kData::bGetValue(U32 id, DB_DATA_TYPE* pData) {
  if (!pData || pData->RawData == 0xFFFFFFFFu) return FALSE;
  if (!pFind(id)) {
    std::printf("======Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, DB_DATA_TYPE* pData)=========\n");
    return FALSE;
  }
  // The converted number replaces the one in pData, so call this on a copy of the stored data and
  // only once for each copy.
  float f = pData->fVal;
  const BOOLEAN b = bGetValue(id, &f);
  pData->fVal = f;
  return b;
}

// One bit for each selectable slot, counted from bit 0: sixteen for layer 67, thirteen for 68 and
// seven for 69 and 70. For other layers the mask stays as the caller set it.
BOOLEAN CNMEA2kData::bGetViewMask(U32 layer, U32& mask) {
  switch (layer) {
    case 67: mask = 0xFFFF; break;
    case 68: mask = 0x1FFF; break;
    case 69:
    case 70: mask = 0x7F; break;
    default: break;
  }
  return FALSE;
}

// The place of each layer's bits in the 64-bit view mask. The fields follow one another without
// overlap: layer 68 has bits 0 to 12, 69 has 13 to 19, 70 has 20 to 26 and 67 has 27 to 42. A
// wider mask in bGetViewMask would need the later shifts moved as well.
BOOLEAN CNMEA2kData::bGetViewShift(U32 layer, U32& shift) {
  switch (layer) {
    case 67: shift = 27; return TRUE;
    case 68: shift = 0; return TRUE;
    case 69: shift = 13; return TRUE;
    case 70: shift = 20; return TRUE;
    default: return FALSE;
  }
}

// Sets the shown unit for every entry of one kind. m_CurrentUnit is left alone until the next
// value is converted, and the ranges held by the views are not touched here. Heading and pressure
// handlers read their own settings and do not look at m_UnitType.
void CNMEA2kData::vHandleUnitChanged(U32 dataType, U32 unitType) {
  for (auto* e = m_DataMap.begin(); e != nullptr; e = m_DataMap.next()) {
    CNMEA2kDataInfo* i = e->second;
    if (i == nullptr || static_cast<U32>(i->m_DataType) != dataType) continue;
    i->m_UnitType = unitType;
    S32 lo = 0, hi = 0;
    // When there is no range for this item and unit, the entry keeps the limits it had.
    if (bGetRange(i->m_DataId, unitType, &lo, &hi)) {
      i->m_s32DefaultMin = lo;
      i->m_s32DefaultMax = hi;
    }
  }
}

BOOLEAN CNMEA2kData::bEraseData(U32 id) {
  CNMEA2kDataInfo* e = pFind(id);
  if (!e) return FALSE;
  // The entry leaves the map before it is deleted, so the map never holds a dangling pointer.
  // Pointers obtained earlier from pFind for this item are no longer valid afterwards.
  m_DataMap.erase(id);
  delete e;
  return TRUE;
}
