// The NMEA 2000 GPS adaptor and the gauge range table.
//
// The satellite table is written by the broadcast task and read by the NMEA
// task without a lock (a sentence may mix two updates); its fields are
// single bytes and words, so a reader never sees a torn number. A satellite
// carries its own number in the sentences: entries 0 to 31 are GNSS PRN 1 to
// 32, entries 32 to 63 the augmentation satellites, numbered 33 to 64.
#include "nmea/u_nmea_adaptor.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "nmea/datadict_ids.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_nmea.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"

namespace {

// One slot per satellite, each field atomic by itself. bSearched decides whether the slot counts
// at all; while it is false the other fields may hold old values.
struct SATELLITE_INFO {
  std::atomic<U8> u8Azumith;
  std::atomic<U8> u8SNR;
  std::atomic<U8> u8Elevation;
  std::atomic<U8> u8SatNo;
  std::atomic<bool> bUsed;
  std::atomic<bool> bSearched;
  std::atomic<U32> u32LastUpdate;
};

std::atomic<bool> s_bNMEA2kGPSActive{false};
SATELLITE_INFO s_satellite[NMEA2K_SATELLITES];
std::atomic<U8> s_u8FixType{1};
std::atomic<float> s_fHDOP{0.0f};
std::atomic<U32> s_u32LastComposed{0};
// Tells a first composition from a later one, since any value of s_u32LastComposed, 0 included,
// could be a real time.
std::atomic<bool> s_bComposed{false};

// Twenty satellites at four to a sentence make five GSV texts, which with the GSA text fill the
// six entries of U_NMEA_Adaptor_bFetchSatellites. Raising this limit alone would write past that
// array.
constexpr U32 MAX_IN_VIEW = 20;
// A GSA sentence has twelve satellite fields.
constexpr U32 MAX_USED = 12;

// A row is found by dataId and unit together, so one quantity has a row for each unit it can be
// shown in.
struct T_GAUGE_RANGE {
  float minV;
  float maxV;
  UNIT_TYPE unit;
  U32 dataId;
};

constexpr T_GAUGE_RANGE sGaugeRange[] = {
    {0, 200, U_KPH, DI_SPEED_OVER_GROUND_AVERAGE},     {0, 120, U_MPH, DI_SPEED_OVER_GROUND_AVERAGE},
    {0, 100, U_KNOTS, DI_SPEED_OVER_GROUND_AVERAGE},   {0, 200, U_KPH, DI_SPEED_OVER_GROUND_GPS_SPEED},
    {0, 120, U_MPH, DI_SPEED_OVER_GROUND_GPS_SPEED},   {0, 100, U_KNOTS, DI_SPEED_OVER_GROUND_GPS_SPEED},
    {0, 200, U_KPH, DI_SPEED_THROUGH_WATER},           {0, 120, U_MPH, DI_SPEED_THROUGH_WATER},
    {0, 100, U_KNOTS, DI_SPEED_THROUGH_WATER},         {0, 200, U_KPH, DI_SPEED_THROUGH_WATER_AVERAGE},
    {0, 120, U_MPH, DI_SPEED_THROUGH_WATER_AVERAGE},   {0, 100, U_KNOTS, DI_SPEED_THROUGH_WATER_AVERAGE},
    {0, 200, U_KPH, DI_APPARENT_WIND_SPEED},           {0, 120, U_MPH, DI_APPARENT_WIND_SPEED},
    {0, 100, U_KNOTS, DI_APPARENT_WIND_SPEED},         {0, 100, U_KPH, DI_TRUE_WIND_SPEED},
    {0, 60, U_MPH, DI_TRUE_WIND_SPEED},                {0, 60, U_KNOTS, DI_TRUE_WIND_SPEED},
    {0, 40, U_CELSIUS, DI_SEA_TEMPERATURE},            {30, 110, U_FAHRENHEIT, DI_SEA_TEMPERATURE},
    {-30, 50, U_CELSIUS, DI_AIR_TEMPERATURE_OUTSIDE},  {-20, 120, U_FAHRENHEIT, DI_AIR_TEMPERATURE_OUTSIDE},
    {0, 120, U_CELSIUS, DI_ENGINE0_OIL_TEMPERATURE},   {50, 250, U_FAHRENHEIT, DI_ENGINE0_OIL_TEMPERATURE},
    {0, 120, U_CELSIUS, DI_ENGINE1_OIL_TEMPERATURE},   {50, 250, U_FAHRENHEIT, DI_ENGINE1_OIL_TEMPERATURE},
    {0, 120, U_CELSIUS, DI_ENGINE0_TEMPERATURE},       {50, 250, U_FAHRENHEIT, DI_ENGINE0_TEMPERATURE},
    {0, 120, U_CELSIUS, DI_ENGINE1_TEMPERATURE},       {50, 250, U_FAHRENHEIT, DI_ENGINE1_TEMPERATURE},
    {950, 1050, U_KPA, DI_BAROMETRIC_PRESSURE},        {28, 32, U_PSI, DI_BAROMETRIC_PRESSURE},
    {0, 200, U_KPA, DI_COOLANT_PRESSURE},              {0, 40, U_PSI, DI_COOLANT_PRESSURE},
    {0, 200, U_KPA, DI_COOLANT_PRESSURE1},             {0, 40, U_PSI, DI_COOLANT_PRESSURE1},
    {0, 200, U_KPA, DI_BOOST_PRESSURE},                {0, 40, U_PSI, DI_BOOST_PRESSURE},
    {0, 200, U_KPA, DI_BOOST_PRESSURE1},               {0, 40, U_PSI, DI_BOOST_PRESSURE1},
    {0, 500, U_KPA, DI_ENGINE0_OIL_PRESSURE},          {0, 80, U_PSI, DI_ENGINE0_OIL_PRESSURE},
    {0, 500, U_KPA, DI_ENGINE1_OIL_PRESSURE},          {0, 80, U_PSI, DI_ENGINE1_OIL_PRESSURE},
    {0, 80, U_LITRES, DI_FUEL_RATE_GAL_PER_HR},        {0, 20, U_USGALLONS, DI_FUEL_RATE_GAL_PER_HR},
    {0, 80, U_LITRES, DI_FUEL_RATE_GAL_PER_HR1},       {0, 20, U_USGALLONS, DI_FUEL_RATE_GAL_PER_HR2},
};
// Adding or removing a row means changing this number too.
static_assert(sizeof sGaugeRange / sizeof sGaugeRange[0] == 48);

void vSend(FOURCHARID fcid, DB_DATA_TYPE v, DATA_TYPE eType) {
  auto* m = static_cast<NMEA2K_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NMEA2K_MESSAGE)));
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NMEA2K_MESSAGE;
  m->fcid = fcid;
  m->dbdata = v;
  m->dtype = eType;
  U_CLIENT_bPost(M_NMEA, m, 3);
}

// Turns a table index into the number printed in the sentences: index 0 is satellite 1 and index
// 32 is satellite 33.
U32 u32SatNo(U32 k) { return k + 1; }

}  // namespace

// Values on their way to the display are ignored. The rest go on to the NMEA task as messages, or
// are kept in the satellite table until U_NMEA_Adaptor_bFetchSatellites composes sentences from
// it.
void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToGui, U32 u32DataId, FOURCHARID fcidTarget, const void* pValue) {
  (void)fcidTarget;
  if (bToGui || pValue == nullptr) return;
  DB_DATA_TYPE v{};
  // Four bytes are copied whatever the value's type, so pValue must point to at least four. The
  // copy also avoids any demand on its alignment.
  std::memcpy(&v.RawData, pValue, 4);
  switch (u32DataId) {
    case DI_SPEED_OVER_GROUND_GPS_SPEED:
      // The factor is 1 / 3.6, which takes km/h to m/s: 36 is sent on as 10.
      vSend(FCID("ISOG"), DB_VALUE_FLOAT(static_cast<float>(v.fVal * 0.2777777777777778)), D_FLOAT);
      return;
    case DI_COURSE_OVER_GROUND_TRUE: vSend(FCID("IHDG"), v, D_FLOAT); return;
    case DI_POSITION_1: vSend(FCID("ILTD"), v, D_POINTER); return;
    case DI_POSITION_2: vSend(FCID("ILND"), v, D_POINTER); return;
    case DI_ALTITUDE: vSend(FCID("IALT"), v, D_FLOAT); return;
    case DI_GPS_FIX_TYPE: {
      const U32 t = v.u32Val;
      // Types 1 to 8 and 18 to 20 count as a fix and give 3; everything else, such as 0 or 12,
      // gives 1. The result is kept for the GSA sentence as well as sent.
      const U8 fix = ((t >= 1 && t <= 8) || (t >= 18 && t <= 20)) ? 3 : 1;
      s_u8FixType = fix;
      vSend(FCID("IGSM"), DB_VALUE_U32(fix), D_UNSIGNED32);
      return;
    }
    case DI_HORIZONTAL_DILUTION_OF_PRECISION:
      s_fHDOP = v.fVal;
      vSend(FCID("IHDP"), v, D_FLOAT);
      return;
    case DI_CURRENT_LOCAL_TIME: vSend(FCID("ITME"), v, D_UNSIGNED32); return;
    case DI_CURRENT_LOCAL_DATE: vSend(FCID("IDTM"), v, D_UNSIGNED32); return;
    default: break;
  }
  // The index is the distance from the first id, so this relies on the GNSS status ids and the
  // augmentation ones after them forming one unbroken run in the order of the table. The SNR
  // branch relies on the same for its ids.
  if (u32DataId >= DI_GNSS_PRN_1_STATUS && u32DataId <= DI_WASS_PRN_32_STATUS) {
    SATELLITE_INFO& s = s_satellite[u32DataId - DI_GNSS_PRN_1_STATUS];
    // The status word is packed: bit 31 tells whether the satellite is used and bits 8 to 15 hold
    // the elevation. 0x80001E00 means used, at 30 degrees.
    s.bUsed = (v.u32Val >> 31) != 0;
    s.u8Azumith = static_cast<U8>(v.u32Val >> 16);
    s.u8Elevation = static_cast<U8>(v.u32Val >> 8);
    s.u8SatNo = static_cast<U8>(u32SatNo(u32DataId - DI_GNSS_PRN_1_STATUS));
    s.u32LastUpdate = NMEA2kSource_u32Now();
    // Set last, after the time stamp, so a reader that sees a new satellite does not find the
    // stamp of an earlier sighting and discard it as stale.
    s.bSearched = true;
  } else if (u32DataId >= DI_GNSS_SNR_1 && u32DataId <= DI_WASS_SNR_32) {
    // An SNR alone does not bring a satellite into view, as that takes a status word. Fractions
    // are cut off, so 42.9 is stored as 42.
    const float f = v.fVal;
    // An SNR is 0 to 99 dB; anything else from the gateway is not a number we can print in two digits.
    s_satellite[u32DataId - DI_GNSS_SNR_1].u8SNR = (std::isfinite(f) && f >= 0.0f && f <= 99.0f) ? static_cast<U8>(f) : 0;
  }
}

BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void) { return s_bNMEA2kGPSActive ? TRUE : FALSE; }

void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32 u32Device, U32 u32SourceKind) {
  (void)u32Device;
  (void)u32SourceKind;
  s_bNMEA2kGPSActive = false;
}

void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32 u32Device) {
  (void)u32Device;
  s_bNMEA2kGPSActive = true;
  for (U32 k = 0; k < 32; ++k) {
    s_satellite[k].bSearched = false;
    s_satellite[k].bUsed = false;
    s_satellite[k].u8SNR = 0;
  }
}

// Azimuth and elevation can stay, because a slot with bSearched false is not read for the
// sentences. Clearing s_bComposed lets the next fetch compose at once.
void U_NMEA_Adaptor_vReset(void) {
  for (SATELLITE_INFO& s : s_satellite) {
    s.bSearched = false;
    s.bUsed = false;
    s.u8SNR = 0;
    s.u32LastUpdate = 0;
  }
  s_bComposed = false;
  s_bNMEA2kGPSActive = false;
  s_u8FixType = 1;
  s_fHDOP = 0.0f;
}

// ppText[0] receives the GSA text and the entries from 1 on the GSV texts, each needing room for
// NMEA2K_SAT_TEXT bytes; a null entry is skipped. FALSE means that nothing was written, and
// entries beyond the last sentence are left untouched.
BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char* ppText[6]) {
  const U32 now = NMEA2kSource_u32Now();
  // The difference is unsigned, so the period is still measured correctly when the millisecond
  // counter wraps round.
  if (s_bComposed && now - s_u32LastComposed.load() < NMEA2K_SAT_PERIOD_MS) return FALSE;
  // Noted before it is known whether any satellite is in view, so a call that finds none also
  // starts a new period.
  s_bComposed = true;
  s_u32LastComposed = now;
  U32 inView[MAX_IN_VIEW], used[MAX_USED];
  U32 nView = 0, nUsed = 0;
  for (U32 k = 0; k < NMEA2K_SATELLITES && nView < MAX_IN_VIEW; ++k) {
    SATELLITE_INFO& s = s_satellite[k];
    if (!s.bSearched) continue;
    if (now - s.u32LastUpdate.load() > NMEA2K_SAT_STALE_MS) {
      // A satellite gone silent is taken out of the table here and comes back with its next status
      // word.
      s.bSearched = false;
      continue;
    }
    // Table indexes are collected, not satellite numbers. The walk stops at twenty, so a used
    // satellite beyond those is missing from the GSA list too.
    inView[nView++] = k;
    if (s.bUsed && nUsed < MAX_USED) used[nUsed++] = k;
  }
  if (nView == 0) return FALSE;
  // Rounds up to whole sentences: 8 satellites take 2 and 9 take 3.
  const U32 nSentences = (nView + 3) / 4;
  for (U32 i = 0; i < nSentences; ++i) {
    char text[NMEA2K_SAT_TEXT];
    int len = std::snprintf(text, sizeof text, "NMGSV,%u,%u,%u,", static_cast<unsigned>(nSentences),
                            static_cast<unsigned>(i + 1), static_cast<unsigned>(nView));
    // The last sentence may be short. With 9 satellites the third one runs from index 8 up to, but
    // not including, 9.
    const U32 last = (i + 1) * 4 < nView ? (i + 1) * 4 : nView;
    for (U32 j = i * 4; j < last; ++j) {
      const SATELLITE_INFO& s = s_satellite[inView[j]];
      len += std::snprintf(text + len, sizeof text - static_cast<size_t>(len), "%02u,%02u,%03u,%02u,",
                           static_cast<unsigned>(u32SatNo(inView[j])), static_cast<unsigned>(s.u8Elevation.load()),
                           static_cast<unsigned>(s.u8Azumith.load()), static_cast<unsigned>(s.u8SNR.load()));
    }
    if (last - i * 4 < 4) std::snprintf(text + len, sizeof text - static_cast<size_t>(len), "*55");
    if (ppText != nullptr && ppText[i + 1] != nullptr) std::snprintf(ppText[i + 1], NMEA2K_SAT_TEXT, "%s", text);
  }
  char list[64] = "";
  int len = 0;
  // All twelve fields are written, empty ones as a bare comma, so that the values after them keep
  // their places. Satellites 5, 12 and 33 give "05,12,33," and nine more commas.
  for (U32 j = 0; j < MAX_USED; ++j) {
    if (j < nUsed) {
      len += std::snprintf(list + len, sizeof list - static_cast<size_t>(len), u32SatNo(used[j]) < 10 ? "%02u," : "%u,",
                           static_cast<unsigned>(u32SatNo(used[j])));
    } else {
      len += std::snprintf(list + len, sizeof list - static_cast<size_t>(len), ",");
    }
  }
  // The list already ends in a comma, so the format puts none between it and the first of the
  // three dilution values. Only the middle one, the horizontal, is known here; the other two are
  // sent as 0.0.
  if (ppText != nullptr && ppText[0] != nullptr)
    std::snprintf(ppText[0], NMEA2K_SAT_TEXT, "NMGSA,A,%u,%s%.1f,%.1f,%.1f*55", static_cast<unsigned>(s_u8FixType.load()),
                  list, 0.0, static_cast<double>(s_fHDOP.load()), 0.0);
  return TRUE;
}

// The unit must match exactly, as nothing is converted: sea temperature gives 0 to 40 in Celsius
// and 30 to 110 in Fahrenheit. Either pointer may be null, and without a matching row both outputs
// keep their values, so the caller must look at the result.
BOOLEAN bGetRange(U32 u32DataId, U32 u32Unit, S32* ps32Min, S32* ps32Max) {
  for (const T_GAUGE_RANGE& r : sGaugeRange) {
    if (r.dataId != u32DataId || static_cast<U32>(r.unit) != u32Unit) continue;
    if (ps32Min) *ps32Min = static_cast<S32>(r.minV);
    if (ps32Max) *ps32Max = static_cast<S32>(r.maxV);
    return TRUE;
  }
  return FALSE;
}
