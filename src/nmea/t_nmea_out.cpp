// NMEA 0183 output: once a second after the start-up acquisition period the
// port states call T_NMEA_vHandleTransmit, which gathers the unit's data
// afresh and writes sentences with the talker "IN" on UART channel 3.
//
// DPT, HDG and HDT go every pass; the rest by a four-step cycle (APB, BWR,
// GLL, VTG, MTW | RMB, RMC | APB, BWR, GGA, ZDA, MTW | RMB, RMC), so the
// whole set leaves in four seconds. A sentence that is switched on always
// goes: without valid data it takes its fixed empty form, so a listener
// sees the data stop rather than the sentence.
//
// Times and dates are UTC, whatever the process's time zone: NMEA carries
// UTC and ZDA adds the user's zone as separate fields. Waypoint names are
// user text and are cleaned before they enter a field, so no name can end,
// split or shift a sentence. Everything runs on the NMEA task's thread.
#include "nmea/t_nmea_out.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "graphics/nv_mercator.h"
#include "common/u_datum.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_waypoint.h"
#include "nmea/t_nmea.h"
#include "system/h_database.h"

namespace {

constexpr double METRES_PER_NM = 1852.0;
// One metre a second is 3600 metres an hour, so dividing by 1852 gives about 1.944 knots.
constexpr double KNOTS_PER_MPS = 3600.0 / 1852.0;
constexpr double KPH_PER_MPS = 3.6;
constexpr size_t SENTENCE_SIZE = 128;  // the longest (RMB, BWR) stays below 100

// Step 0..3 of the output cycle. T_NMEA_vHandleTransmit uses it as it stands and moves it on at
// the end of the pass. Steps 0 and 2 share a branch, as do 1 and 3.
int s_nState = 0;

// Writes *pb only on success, so a caller's default survives a failed fetch. Callers that reuse
// one variable must therefore test the return value before the variable, as T_NMEA_vFetchData
// does.
BOOLEAN bBool(const char (&id)[5], BOOLEAN* pb) {
  BOOLEAN v = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID(id), &v, nullptr, nullptr)) return FALSE;
  *pb = v;
  return TRUE;
}

// Readable and, when bNeedValid, valid.
BOOLEAN bFloat(const char (&id)[5], float* pf, bool bNeedValid) {
  BOOLEAN bValid = FALSE;
  float v = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID(id), &v, &bValid, nullptr) || (bNeedValid && !bValid)) return FALSE;
  *pf = v;
  return TRUE;
}

// Same contract as bFloat: *pu is untouched on failure, and with bNeedValid false a readable value
// passes even when it is marked invalid.
BOOLEAN bU32(const char (&id)[5], U32* pu, bool bNeedValid) {
  BOOLEAN bValid = FALSE;
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || (bNeedValid && !bValid)) return FALSE;
  *pu = v;
  return TRUE;
}

BOOLEAN bS32(const char (&id)[5], S32* ps, bool bNeedValid) {
  BOOLEAN bValid = FALSE;
  S32 v = 0;
  if (!H_DATABASE_bFetchS32(FCID(id), &v, &bValid, nullptr) || (bNeedValid && !bValid)) return FALSE;
  *ps = v;
  return TRUE;
}

double dAbs(float f) { return std::fabs(static_cast<double>(f)); }
// Easterly variation is positive and is subtracted. The 360 is added before fmod because fmod
// keeps the sign of its first operand: true 5 with variation 10 gives -5 + 360 = 355, not -5.
double dMagnetic(float fTrue, float fVariation) {
  return std::fmod(static_cast<double>(fTrue) - static_cast<double>(fVariation) + 360.0, 360.0);
}
char cEastWest(float fVariation) { return fVariation < 0.0f ? 'W' : 'E'; }
// The side to steer towards, not the side the boat is on: a negative cross-track error says right,
// zero or positive says left.
char cSteer(float fXTE) { return fXTE < 0.0f ? 'R' : 'L'; }

// The boat's position in degrees: the parser's double record while the
// user's datum is WGS 84 (it is then the receiver's own position), else
// the stored Mercator metres, which are WGS 84 whatever the datum.
BOOLEAN bBoatPosition(POSITION* pPos) {
  S32 s32Lat = 0, s32Lon = 0;
  // Both coordinates must be valid. The metres are needed even when the double record is used in
  // the end, because they are the check on it.
  if (!bS32("ILAT", &s32Lat, true) || !bS32("ILON", &s32Lon, true)) return FALSE;
  // POINT takes the longitude first, as x, and the latitude as y.
  POINT mm{s32Lon, s32Lat};
  if (!NV_bGood(nv_MeterToDegr(&mm, pPos))) return FALSE;
  // Starts as WGS 84, so a fetch that leaves it unwritten still allows the double record below.
  U32 u32Datum = DATUM_WGS_84;
  H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr);
  void* pv = nullptr;
  BOOLEAN bValid = FALSE;
  if (u32Datum == DATUM_WGS_84 && H_DATABASE_bFetchVoidPointer(FCID("IPOS"), &pv, &bValid, nullptr) && bValid &&
      pv != nullptr) {
    // The limit of 1e-3 degrees is about 111 m in latitude. Within it the record replaces the
    // converted metres; beyond it the converted metres stay.
    const POSITION* p = static_cast<const POSITION*>(pv);
    // The record and the metres are written together; one that strayed
    // further than the metres' rounding belongs to another fix.
    if (std::fabs(p->lat - pPos->lat) < 1e-3 && std::fabs(p->lon - pPos->lon) < 1e-3) *pPos = *p;
  }
  return TRUE;
}

// Expects a writable buffer whose text runs from "$" to "*", with room left behind the "*" for the
// checksum added in place.
void vSend(char* s) {
  T_NMEA_vAppendChecksum(s);
  T_NMEA_vTransmitString(s);
}

}  // namespace

// Replaces characters one for one and in place, so the length never changes: "Bay,2*" becomes "Bay
// 2 ". Control characters, bytes above 0x7E and the characters NMEA reserves turn into spaces; a
// multi-byte character gives one space for each of its bytes.
void T_NMEA_vCleanFieldText(char* s) {
  for (; *s != '\0'; ++s) {
    // Unsigned, so that bytes of 0x80 and above compare as large values whether or not plain char
    // is signed.
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c < 0x20 || c > 0x7E || std::strchr("$!*,\\^~", c) != nullptr) *s = ' ';
  }
}

int T_NMEA_nOutputStep(void) { return s_nState; }
// The mask keeps every int within the cycle: 5 becomes 1 and -1 becomes 3.
void T_NMEA_vSetOutputStep(int nStep) { s_nState = nStep & 3; }

// Fills d from scratch, so nothing of the previous pass survives. The enable flags say which
// sentences go out, the valid flags whether they carry data or the empty form. The GPS block must
// run before the navigation block, which depends on bGPSValid.
void T_NMEA_vFetchData(NMEA_OUT_DATA* d) {
  *d = NMEA_OUT_DATA{};
  std::strcpy(d->sPosition, ",");
  std::strcpy(d->sTime, ",");
  std::strcpy(d->sDate, ",");
  std::strcpy(d->sDestPosition, ",");
  BOOLEAN b = FALSE;
  // With the master switch off or unreadable all enable flags stay FALSE, so the pass sends
  // nothing.
  if (!bBool("SNOE", &b) || !b) return;
  d->bNMEAOutEnabled = TRUE;
  d->bGPSOutEnabled = bBool("SNGE", &b) && b;
  bFloat("IMGV", &d->fMagneticVariation, false);
  bFloat("IHDC", &d->fHeadingTrue, false);
  bFloat("IHDM", &d->fMagneticSensorHeading, false);

  if (d->bGPSOutEnabled) {
    BOOLEAN bDst = FALSE;
    S32 s32Zone = 0;
    U32 u32Time = 0;
    POSITION pos{};
    // The chain stops at the first item that fails, leaving later members at their zero defaults.
    // Hence d's GPS members mean something only when bGPSValid is set; the fix indicator, for one,
    // may be filled although a later item failed.
    const bool bValid = bBool("SDST", &bDst) && bS32("SLTZ", &s32Zone, false) &&
                        bU32("IPFI", &d->nFixIndicator, true) && d->nFixIndicator != 0 && bBoatPosition(&pos) &&
                        bU32("IDTM", &u32Time, true) && bFloat("IHDG", &d->fHeading, true) &&
                        bFloat("ISPD", &d->fSpeed, true);
    const time_t t = static_cast<time_t>(u32Time);
    struct tm tmUtc {};
    if (bValid && gmtime_r(&t, &tmUtc) != nullptr) {
      d->bGPSValid = TRUE;
      // Keeps each number at two digits, even for a negative input. tm_year counts from 1900, so
      // 2024 arrives as 124 and prints as "24".
      auto two = [](int v) { return static_cast<unsigned>(((v % 100) + 100) % 100); };
      // The trailing comma is part of the text. The transmit functions rely on it and put no comma
      // of their own after sTime, sDate or the positions.
      std::snprintf(d->sTime, sizeof d->sTime, "%02u%02u%02u,", two(tmUtc.tm_hour), two(tmUtc.tm_min),
                    two(tmUtc.tm_sec));
      std::snprintf(d->sDate, sizeof d->sDate, "%02u%02u%02u,", two(tmUtc.tm_mday), two(tmUtc.tm_mon + 1),
                    two(tmUtc.tm_year));
      T_NMEA_vPrintPosition(pos, d->sPosition);
      // Zones lie within -12..+14 hours; anything else is a damaged setting.
      if (s32Zone < -14 * 60 || s32Zone > 14 * 60) s32Zone = 0;
      // Minutes. Summer time is added after the range check, so the total can reach 900, which is
      // 15 hours.
      d->nLocalTimeZone = s32Zone + (bDst ? 60 : 0);
    }
  }

  U32 u32Inip = 0;
  // Navigation output needs both the user's switch and a non-zero "INIP"; without them APB, BWR
  // and RMB are not sent at all, not even empty.
  d->bNavOutEnabled = bBool("SNNE", &b) && b && bU32("INIP", &u32Inip, false) && u32Inip != 0;
  U32 u32Orig = 0, u32Dest = 0;
  // Navigation data count as valid only on top of a valid GPS fix, so sentences guarded by
  // bNavValid may use sTime too. The items need only be readable here; their own valid marks are
  // not asked for.
  if (d->bNavOutEnabled && d->bGPSValid && bU32("IOWP", &u32Orig, false) && bU32("IDWP", &u32Dest, false) &&
      bFloat("TRKQ", &d->fTRK, false) && bFloat("IXTE", &d->fXTE, false) && bFloat("IBRG", &d->fBRG, false) &&
      bFloat("IDTG", &d->fDTG, false) && bFloat("IDCV", &d->fDCV, false) && bBool("IACE", &d->bACE) &&
      bBool("IPPD", &d->bPPD)) {
    d->bNavValid = TRUE;
    T_NAV_vCopyWaypointName(u32Orig, d->sOrigName, sizeof d->sOrigName);
    T_NAV_vCopyWaypointName(u32Dest, d->sDestName, sizeof d->sDestName);
    // The terminator is forced before the cleaning, which runs until it meets one.
    d->sOrigName[sizeof d->sOrigName - 1] = '\0';
    d->sDestName[sizeof d->sDestName - 1] = '\0';
    T_NMEA_vCleanFieldText(d->sOrigName);
    T_NMEA_vCleanFieldText(d->sDestName);
    POINT pt{};
    POSITION pos{};
    T_NAV_vCopyWaypointPoint(u32Dest, &pt);
    // A destination that does not convert leaves four empty fields (latitude, N/S, longitude,
    // E/W), so the fields behind it keep their places.
    if (NV_bGood(nv_MeterToDegr(&pt, &pos)))
      T_NMEA_vPrintPosition(pos, d->sDestPosition);
    else
      std::strcpy(d->sDestPosition, ",,,,");
  }

  // Depth and temperature do not depend on the GPS or navigation blocks.
  d->bDepthValid = bFloat("IDEP", &d->fDepth, true) && bFloat("YDPO", &d->fDepthOffset, false);
  d->bTempValid = bFloat("ITMP", &d->fTemp, true);
}

// Sends the depth less the offset, then the offset, so a listener adding the two gets the stored
// depth back: depth 5.0 with offset 0.5 goes out as "4.5,0.5".
void T_NMEA_vTransmitDPT(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bDepthValid)
    std::snprintf(s, sizeof s, "$INDPT,%3.1f,%3.1f*", static_cast<double>(d->fDepth - d->fDepthOffset),
                  static_cast<double>(d->fDepthOffset));
  else
    std::snprintf(s, sizeof s, "$INDPT,,*");
  vSend(s);
}

// Takes the magnetic sensor's heading, with deviation and variation as separate fields. Variation
// goes as magnitude and letter: -3.2 is sent as "3.2,W".
void T_NMEA_vTransmitHDG(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bGPSValid) {
    float fDeviation = 0.0f;
    char cDirection = 'E';
    T_NMEA_vGetMagDeviation(&fDeviation, &cDirection);
    std::snprintf(s, sizeof s, "$INHDG,%3.1f,%3.1f,%c,%3.1f,%c*", static_cast<double>(d->fMagneticSensorHeading),
                  static_cast<double>(fDeviation), cDirection, dAbs(d->fMagneticVariation),
                  cEastWest(d->fMagneticVariation));
  } else {
    std::snprintf(s, sizeof s, "$INHDG,,,V,,V*");
  }
  vSend(s);
}

void T_NMEA_vTransmitHDT(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bGPSValid)
    std::snprintf(s, sizeof s, "$INHDT,%3.1f,T*", static_cast<double>(d->fHeadingTrue));
  else
    std::snprintf(s, sizeof s, "$INHDT,,T*");
  vSend(s);
}

// Cross-track error is held in metres and sent in nautical miles, so 92.6 m prints as 0.050. The
// bearing to the destination is sent twice, the second time as the heading to steer.
void T_NMEA_vTransmitAPB(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bNavValid)
    std::snprintf(s, sizeof s, "$INAPB,A,A,%5.3f,%c,N,%c,%c,%3.1f,T,%s,%3.1f,T,%3.1f,T*", dAbs(d->fXTE) / METRES_PER_NM,
                  cSteer(d->fXTE), d->bACE ? 'A' : 'V', d->bPPD ? 'A' : 'V', static_cast<double>(d->fTRK),
                  d->sDestName, static_cast<double>(d->fBRG), static_cast<double>(d->fBRG));
  else
    std::snprintf(s, sizeof s, "$INAPB,A,V,,,,V,V,,,,,,,*");
  vSend(s);
}

// The time and the destination position bring their own trailing commas, which is why the format
// runs "%s%s%3.1f" without separators.
void T_NMEA_vTransmitBWR(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bNavValid)
    std::snprintf(s, sizeof s, "$INBWR,%s%s%3.1f,T,%3.1f,M,%5.3f,N,%s*", d->sTime, d->sDestPosition,
                  static_cast<double>(d->fBRG), dMagnetic(d->fBRG, d->fMagneticVariation),
                  static_cast<double>(d->fDTG) / METRES_PER_NM, d->sDestName);
  else
    std::snprintf(s, sizeof s, "$INBWR,,,,,,,,,,,,*");
  vSend(s);
}

void T_NMEA_vTransmitGLL(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bGPSValid)
    std::snprintf(s, sizeof s, "$INGLL,%s%sA*", d->sPosition, d->sTime);
  else
    std::snprintf(s, sizeof s, "$INGLL,,,,,,V*");
  vSend(s);
}

// The stored speed is in metres a second: 5.0 goes out as 9.7 knots and 18.0 km/h.
void T_NMEA_vTransmitVTG(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bGPSValid)
    std::snprintf(s, sizeof s, "$INVTG,%3.1f,T,%3.1f,M,%3.1f,N,%3.1f,K*", static_cast<double>(d->fHeading),
                  dMagnetic(d->fHeading, d->fMagneticVariation), static_cast<double>(d->fSpeed) * KNOTS_PER_MPS,
                  static_cast<double>(d->fSpeed) * KPH_PER_MPS);
  else
    std::snprintf(s, sizeof s, "$INVTG,,T,,M,,N,,K*");
  vSend(s);
}

void T_NMEA_vTransmitMTW(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bTempValid)
    std::snprintf(s, sizeof s, "$INMTW,%3.1f,C*", static_cast<double>(d->fTemp));
  else
    std::snprintf(s, sizeof s, "$INMTW,,*");
  vSend(s);
}

void T_NMEA_vTransmitRMC(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bGPSValid)
    std::snprintf(s, sizeof s, "$INRMC,%sA,%s%3.1f,%3.1f,%s%3.1f,%c*", d->sTime, d->sPosition,
                  static_cast<double>(d->fSpeed) * KNOTS_PER_MPS, static_cast<double>(d->fHeading), d->sDate,
                  dAbs(d->fMagneticVariation), cEastWest(d->fMagneticVariation));
  else
    std::snprintf(s, sizeof s, "$INRMC,,V,,,,,,,,,*");
  vSend(s);
}

void T_NMEA_vTransmitGGA(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (!d->bGPSValid) {
    std::snprintf(s, sizeof s, "$INGGA,,,,,,0,,,,,,,,*");
    vSend(s);
    return;
  }
  // These start empty, so an item that is missing or out of range leaves an empty field and the
  // fields after it do not shift.
  char sSats[16] = "", sHdop[24] = "", sAlt[24] = "", sAge[24] = "", sStation[16] = "";
  U32 u32 = 0;
  float f = 0.0f;
  if (bU32("ISAN", &u32, true)) std::snprintf(sSats, sizeof sSats, "%02u", u32 % 100);
  // The finite and size checks keep "nan" and "inf" out of the sentence and the printed number
  // well inside its 24-byte buffer.
  if (bFloat("IHDP", &f, true) && std::isfinite(f) && dAbs(f) < 1e6)
    std::snprintf(sHdop, sizeof sHdop, "%3.1f", static_cast<double>(f));
  if (bFloat("IALT", &f, true) && std::isfinite(f) && dAbs(f) < 1e7)
    std::snprintf(sAlt, sizeof sAlt, "%3.1f", static_cast<double>(f));
  // Indicator 2 is a differential fix in GGA; the age and station of the corrections are sent only
  // then.
  if (d->nFixIndicator == 2) {
    if (bFloat("IDGA", &f, true) && std::isfinite(f) && dAbs(f) < 1e6)
      std::snprintf(sAge, sizeof sAge, "%3.1f", static_cast<double>(f));
    if (bU32("IDGS", &u32, true)) std::snprintf(sStation, sizeof sStation, "%04u", u32 % 10000);
  }
  // The "," argument stands between two commas of the format and so produces two empty fields, the
  // geoid separation and its unit.
  std::snprintf(s, sizeof s, "$INGGA,%s%s%u,%s,%s,%s,M,%s,%s,%s*", d->sTime, d->sPosition, d->nFixIndicator % 10,
                sSats, sHdop, sAlt, ",", sAge, sStation);
  vSend(s);
}

void T_NMEA_vTransmitZDA(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bGPSValid) {
    const S32 nZone = d->nLocalTimeZone;
    const S32 nAbs = nZone < 0 ? -nZone : nZone;
    // Takes the day, month and year apart from "ddmmyy,", so "150324," gives 15,03,2024. This
    // relies on bGPSValid, since otherwise sDate holds a lone comma. The sign is printed
    // separately because -30 / 60 is 0 and would lose it: -30 minutes goes out as "-00,30".
    std::snprintf(s, sizeof s, "$INZDA,%s%c%c,%c%c,20%c%c,%s%02d,%02d*", d->sTime, d->sDate[0], d->sDate[1],
                  d->sDate[2], d->sDate[3], d->sDate[4], d->sDate[5], nZone < 0 ? "-" : "", nAbs / 60, nAbs % 60);
  } else {
    std::snprintf(s, sizeof s, "$INZDA,,,,,,*");
  }
  vSend(s);
}

void T_NMEA_vTransmitRMB(const NMEA_OUT_DATA* d) {
  char s[SENTENCE_SIZE];
  if (d->bNavValid) {
    double dXte = dAbs(d->fXTE) / METRES_PER_NM;
    // Written as a negated comparison so that NaN, for which every comparison is false, is capped
    // as well. The distance below is treated the same way.
    if (!(dXte <= 9.99)) dXte = 9.99;
    double dDtg = static_cast<double>(d->fDTG) / METRES_PER_NM;
    if (!(dDtg <= 999.9)) dDtg = 999.9;
    if (dDtg < 0.0) dDtg = 0.0;
    // The last field says arrived when either the arrival circle or the perpendicular flag is set;
    // APB sends the two separately.
    std::snprintf(s, sizeof s, "$INRMB,A,%5.3f,%c,%s,%s,%s%5.3f,%3.1f,%3.1f,%c*", dXte, cSteer(d->fXTE), d->sOrigName,
                  d->sDestName, d->sDestPosition, dDtg, static_cast<double>(d->fBRG),
                  static_cast<double>(d->fDCV) * KNOTS_PER_MPS, d->bACE || d->bPPD ? 'A' : 'V');
  } else {
    std::snprintf(s, sizeof s, "$INRMB,V,,,,,,,,,,,,V*");
  }
  vSend(s);
}

void T_NMEA_vHandleTransmit(void) {
  NMEA_OUT_DATA d;
  T_NMEA_vFetchData(&d);
  // Only the enable flags are tested here. Whether a sentence carries data or its empty form is
  // decided inside each transmit function.
  if (d.bNMEAOutEnabled) T_NMEA_vTransmitDPT(&d);
  if (d.bGPSOutEnabled) {
    T_NMEA_vTransmitHDG(&d);
    T_NMEA_vTransmitHDT(&d);
  }
  switch (s_nState) {
    case 0:
    case 2:
      if (d.bNavOutEnabled) {
        T_NMEA_vTransmitAPB(&d);
        T_NMEA_vTransmitBWR(&d);
      }
      if (d.bGPSOutEnabled) {
        if (s_nState == 0) {
          T_NMEA_vTransmitGLL(&d);
          T_NMEA_vTransmitVTG(&d);
        } else {
          T_NMEA_vTransmitGGA(&d);
          T_NMEA_vTransmitZDA(&d);
        }
      }
      if (d.bNMEAOutEnabled) T_NMEA_vTransmitMTW(&d);
      break;
    default:
      if (d.bNavOutEnabled) T_NMEA_vTransmitRMB(&d);
      if (d.bGPSOutEnabled) T_NMEA_vTransmitRMC(&d);
      break;
  }
  // Advances even when output is switched off, so the cycle may resume at any step when it is
  // switched on again.
  s_nState = (s_nState + 1) % 4;
}
