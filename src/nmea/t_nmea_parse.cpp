// NMEA 0183 sentence input: one framed sentence of one port turned into
// settings-database items (position, fix, satellites, speed and course,
// headings, date and time), the compass and the remote's dongle recognised
// by their proprietary sentences, AIS sentences handed on, and the port's
// detection bookkeeping run at the end.
//
// The text is outside input. It is cut in place into at most MAX_FIELDS
// fields once, at its commas and its "*"; every reader then asks for a field
// by number and gets null past the end, so nothing is ever read past a
// field or past the sentence. A field counts as "followed by a comma" when
// another field comes after it; a branch stops at the first field it needs
// that is not there, keeping what it wrote before.
//
// Fields read (numbered after the address field):
//   GGA  2-5 position, 6 fix, 7 satellites, 8 HDOP, 9 altitude m,
//        13 age of differential data, 14 station (up to "*")
//   RMC  1 hhmmss, 2 status, 3-6 position, 7 knots, 8 course, 9 ddmmyy
//   HDG  1 heading, 2/3 deviation, 4/5 variation (5 followed by "*")
//   HDT/HDM 1, ROT 1 and 2 ("A")
//   GSA  2 fix mode, 3-14 PRNs used (missing ones 0)
//   GSV  1 count, 2 number, then PRN, elevation, azimuth, SNR four times
//   PUBXEPE 1, PSRFEPE 2 ("A") and 4, PQDV151 1-8, PQDV160 1-2
//
// Only the NMEA task's thread runs this; its statics need no lock. Satellite
// slots stay within 20 and the used-satellite table within 12 whatever the
// sentence numbers say.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_ais.h"
#include "common/u_datum.h"
#include "nav/u_geomag.h"
#include "nav/t_nmea_ais.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_out.h"
#include "nmea/t_nmea_diag.h"
#include "serial/t_btremote_msg.h"
#include "serial/u_uart.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"

namespace {

// One string for each language. The fix type functions at the end return a whole table, so the
// choice of language is left to the caller.
const char* const Fix_Unknown[NUM_LANGUAGES] = UI_TEXT(Fix_Unknown);
const char* const No_Fix[NUM_LANGUAGES] = UI_TEXT(No_Fix);
const char* const Fix_2D[NUM_LANGUAGES] = UI_TEXT(Fix_2D);
const char* const Fix_3D[NUM_LANGUAGES] = UI_TEXT(Fix_3D);
const char* const Enhanced[NUM_LANGUAGES] = UI_TEXT(Enhanced);
const char* const Fix[NUM_LANGUAGES] = UI_TEXT(Fix);

// Handed to the database by the vWrite helpers and with "IPOS". The compass items and "SCCG" use
// DB_TIMEOUT_NEVER instead.
constexpr U32 ITEM_TIMEOUT_S = 4;
// Counts the address too, so a sentence yields at most 47 data fields.
constexpr int MAX_FIELDS = 48;
constexpr int SAT_SLOTS = 20;
constexpr int SATS_IN_USE = 12;
// vParseGSV turns a port away when its priority value is greater than prSat, so a lower number
// wins. This value must not be below the priority of a port that should be able to take a free
// view.
constexpr ITEM_PRIORITY NO_SAT_OWNER = static_cast<ITEM_PRIORITY>(14);
constexpr U32 SAT_CLAIM_MS = 3000;
constexpr U32 NMEA2K_ALIVE_MS = 3000;

// One sentence cut into its address and fields; a[0] is the address.
struct FIELDS {
  // These point into the sentence buffer, so they are good only while that text lives and stays
  // unchanged. Entries past n are never set, which is why readers go through pcField and
  // pcLastField.
  char* a[MAX_FIELDS];
  int n;            // fields after the address
  bool bStar;       // the text had a "*"
  const char* pcChecksum;  // the characters after "*", as received
};

// ---- Parser state ------------------------------------------------------------------------

struct SOG_RING {
  // Used as a ring: sample number u32Count goes to place u32Count % 10. vParseRMC also uses
  // whether u32Count is odd to thin out its speed writes.
  float afSamples[10];
  U32 u32Count;
  // The course of the previous sentence, used again while the position does not move.
  float fPreCourse;
};
// One ring for each source, so that receivers running side by side do not mix their speeds. pRing
// picks the ring.
SOG_RING s_SogInternal, s_SogExternal, s_SogNetwork;

// Samples are stored unwrapped: a value may lie outside 0..360 so that neighbours across north
// stay close together and can be averaged.
float TrueHeading_5_Samples[5];
U32 Sample_Index_5 = 0;
float fPreIncomingTrueHeading = 0.0f;
float s_fMagDeviation = 0.0f;
// Stays 0 until a compass sends a valid letter. T_NMEA_vGetMagDeviation turns everything but 'W'
// into 'E'.
char s_cMagDevDirection = 0;
// Kept between calls because T_NMEA_bUpdateLatLon recomputes it only for a new cell or a new day.
float s_fMagVar = 0.0f;

ITEM_PRIORITY prSat = NO_SAT_OWNER;
U32 u32SatLastUpdate = 0;
U32 nMsgSequence = 0;

// The last ten signal values of one satellite slot, collected for the inline test and averaged by
// T_NMEA_u32GetAvgCnoValues. nextSatIndex is the place the next value overwrites.
struct SAT_TEST_DATA {
  U8 satNum;
  U8 nextSatIndex;
  U8 satData[10];
};
SAT_TEST_DATA s_satelliteTestData[SAT_SLOTS];

BOOLEAN s_bAisMenuSetup = FALSE;
BOOLEAN s_bNMEA2kGPSAlive = FALSE;
U32 u32NMEA2kTimeOut = 0;
// Set before the standstill rule and the averaging in vParseRMC, so it can differ from the "ISOG"
// written for the same sentence.
float s_fLastRmcSpeed = 0.0f;

// The satellites used in the fix, one table per port of the table: a
// re-initialised port takes the same table again instead of a new block.
int s_aSatsInUse[PORT_INDEX_MAX + 1][SATS_IN_USE];

// "IPOS" holds a pointer to this object, so it must outlive every call. It carries the position in
// the chosen datum, not the one received.
POSITION s_CurrentPosition;

// ---- Small readers -------------------------------------------------------------------------

void vCut(char* s, FIELDS* f) {
  f->n = 0;
  f->bStar = false;
  f->pcChecksum = "";
  // The star is cut off first so that the checksum never ends up in the last field.
  // "GPHDT,12.5,T*5C" gives the address "GPHDT", n = 2, the fields "12.5" and "T", and pcChecksum
  // "5C".
  if (char* star = std::strchr(s, '*')) {
    *star = '\0';
    f->bStar = true;
    f->pcChecksum = star + 1;
  }
  f->a[0] = s;
  // The limit keeps n at 47 or less. Commas beyond that are left alone and stay inside the last
  // field.
  for (char* p = s; (p = std::strchr(p, ',')) != nullptr && f->n + 1 < MAX_FIELDS;) {
    *p++ = '\0';
    f->a[++f->n] = p;
  }
}

// Field k followed by a comma (another field after it), else null.
const char* pcField(const FIELDS& f, int k) { return k >= 1 && k < f.n ? f.a[k] : nullptr; }
// Field k up to the "*" or the end (the last one too), else null.
const char* pcLastField(const FIELDS& f, int k) { return k >= 1 && k <= f.n ? f.a[k] : nullptr; }

// Null, empty and non-numeric text all read as 0, so the result of pcField or pcLastField can be
// passed in unchecked where 0 is an acceptable value.
long nInt(const char* s) { return s == nullptr ? 0 : std::strtol(s, nullptr, 10); }
double dNum(const char* s) { return s == nullptr ? 0.0 : std::strtod(s, nullptr); }

// A whole field as a number: FALSE for an empty field or trailing text.
bool bNumber(const char* s, double* pd) {
  if (s == nullptr || *s == '\0') return false;
  char* end = nullptr;
  const double d = std::strtod(s, &end);
  // strtod also accepts "inf" and "nan" and returns infinity on overflow, hence the isfinite test.
  // On failure *pd keeps its old value.
  if (end == s || *end != '\0' || !std::isfinite(d)) return false;
  *pd = d;
  return true;
}

// Lower-case digits count as invalid, and so does the NUL, which lets bHexByte stop at the end of
// a short text.
int nHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two upper-case hexadecimal digits at the start of s.
bool bHexByte(const char* s, U8* pu8) {
  if (s == nullptr) return false;
  const int hi = nHex(s[0]);
  // The first digit is tested before s[1] is read, so an empty field is not read past its NUL.
  if (hi < 0) return false;
  const int lo = nHex(s[1]);
  if (lo < 0) return false;
  *pu8 = static_cast<U8>(hi * 16 + lo);
  return true;
}

// A NUL is not a digit, so a text shorter than n ends the loop with false before anything behind
// it is read.
bool bDigits(const char* s, int n) {
  for (int i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

void vWriteU32(FOURCHARID id, U32 v, ITEM_PRIORITY p, DATA_TYPE t) {
  H_DATABASE_bUpdateEverythingU32(id, v, p, t, nullptr, ITEM_TIMEOUT_S);
}
void vWriteS32(FOURCHARID id, S32 v, ITEM_PRIORITY p, DATA_TYPE t) {
  H_DATABASE_bUpdateEverythingS32(id, v, p, t, nullptr, ITEM_TIMEOUT_S);
}
void vWriteFloat(FOURCHARID id, double v, ITEM_PRIORITY p, DATA_TYPE t) {
  H_DATABASE_bUpdateEverythingFloat(id, static_cast<float>(v), p, t, nullptr, ITEM_TIMEOUT_S);
}

// True only if the fetch worked and the item is marked valid. Callers that need a default set it
// themselves after a false.
bool bReadU32(FOURCHARID id, U32* pv) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pv, &bValid, nullptr) && bValid;
}

// A true result also promises that pSerialInfo is not null; callers dereference it on that basis.
bool bIsSerialPort(const NMEA_PORT_INFO* p) {
  return p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr;
}

bool bSystemState(S32 s) { return static_cast<S32>(T_NMEA_u32SystemState()) == s; }

// s begins with the text of prefix. Compared character by character, so a
// shorter s ends the test at its NUL; every sentence meets several of these,
// where a library call cost more than the compare.
template <size_t N>
bool bStartsWith(const char* s, const char (&prefix)[N]) {
  // N includes the terminating NUL of the literal, so the loop stops one short of it and a longer
  // s still matches.
  for (size_t i = 0; i + 1 < N; ++i)
    if (s[i] != prefix[i]) return false;
  return true;
}

int* pnSatsInUse(NMEA_PORT_INFO* p) {
  // The table is assigned and cleared only while the port has none. Later calls return it with the
  // numbers the last GSA sentence left there.
  if (p->pnSatsInUse == nullptr) {
    const PORT_INDEX i = T_NMEA_eGetPortIndex(p->eSourceID);
    // A source without a port index uses the extra last row, so the index stays inside the array.
    int* t = s_aSatsInUse[i == PORT_INDEX_INVALID ? PORT_INDEX_MAX : i];
    std::memset(t, 0, sizeof s_aSatsInUse[0]);
    p->pnSatsInUse = t;
  }
  return p->pnSatsInUse;
}

// ---- Position ------------------------------------------------------------------------------

// ddmm.mmmm (nDeg 2) or dddmm.mmmm (nDeg 3). The degree digits must all be
// there and be digits; the minutes are read within the field only.
bool bCoordinate(const char* s, int nDeg, char cPos, char cNeg, const char* h, double* pd) {
  if (s == nullptr || h == nullptr) return false;
  // The length is checked before the degree digits, and it also makes s + nDeg below a valid start
  // for the minutes, which may be empty and then count as 0.
  if (std::strlen(s) < static_cast<size_t>(nDeg) || !bDigits(s, nDeg)) return false;
  double d = 0.0;
  for (int i = 0; i < nDeg; ++i) d = d * 10 + (s[i] - '0');
  // "4807.038" with "N" gives 48 + 7.038 / 60 = 48.1173 degrees. For a longitude, "01131.000"
  // gives 11 + 31 / 60 = 11.5167.
  d += std::strtod(s + nDeg, nullptr) / 60.0;
  // The hemisphere must be exactly one of the two letters. An empty or longer field fails, and *pd
  // is then left as it was.
  if (h[0] == cNeg && h[1] == '\0')
    d = -d;
  else if (h[0] != cPos || h[1] != '\0')
    return false;
  *pd = d;
  return true;
}

bool bLatLonFields(const char* lat, const char* ns, const char* lon, const char* ew, ITEM_PRIORITY p,
                   double* pLat, double* pLon) {
  // The time comes from the database, so it is that of an earlier sentence: vParseRMC stores its
  // own date only after its position. It ends up choosing the day for the magnetic variation, and
  // 0 stands in when no time is known.
  U32 u32Time = 0;
  if (!bReadU32(FCID("IDTM"), &u32Time)) u32Time = 0;
  double dLat = 0.0, dLon = 0.0;
  // Both coordinates must be good before anything is stored, so a bad longitude cannot leave a new
  // latitude behind.
  if (!bCoordinate(lat, 2, 'N', 'S', ns, &dLat) || !bCoordinate(lon, 3, 'E', 'W', ew, &dLon)) return false;
  if (pLat != nullptr) *pLat = dLat;
  if (pLon != nullptr) *pLon = dLon;
  POSITION pos{dLat, dLon};
  return T_NMEA_bUpdateLatLon(&pos, u32Time, p) != FALSE;
}

// ---- Sentences -------------------------------------------------------------------------------

void vParseGGA(const FIELDS& f, NMEA_PORT_INFO* port) {
  const ITEM_PRIORITY pr = port->GPSWritePriority;
  // A GGA without a usable position is reported as fix 0, whatever its own fix field says. The
  // other items of the sentence are then not written.
  if (!bLatLonFields(pcField(f, 2), pcField(f, 3), pcField(f, 4), pcField(f, 5), pr, nullptr, nullptr)) {
    port->u32PFI = 0;
    vWriteU32(FCID("IPFI"), 0, pr, D_UNKNOWN);
    return;
  }
  const char* s = pcField(f, 6);
  if (s == nullptr) return;
  const U32 u32Fix = static_cast<U32>(nInt(s));
  port->u32PFI = u32Fix;
  vWriteU32(FCID("IPFI"), u32Fix, pr, D_UNKNOWN);
  if ((s = pcField(f, 7)) == nullptr) return;
  const long nSats = nInt(s);
  // A receiver that reports a fix but 0 satellites gets 12 written instead. With fix 1, "00"
  // becomes 12; with fix 0 it stays 0.
  vWriteU32(FCID("ISAN"), nSats == 0 && u32Fix != 0 ? 12u : static_cast<U32>(nSats), pr, D_UNKNOWN);
  if ((s = pcField(f, 8)) == nullptr) return;
  const double dHdop = dNum(s);
  vWriteFloat(FCID("IHDP"), dHdop, pr, D_FLOAT);
  // For these receivers the position error is estimated from HDOP: 1.2 gives 1.2 * 5.3 = 6.36.
  // u-blox and SiRF receivers deliver theirs in sentences of their own, through vWriteEpe.
  if (port->eGPSType == GPS_TYPE_LEGACY || port->eSourceID == ID_NMEA2K_GPS) {
    const float fEpe = static_cast<float>(dHdop * 5.3);
    port->fPositionError = fEpe;
    vWriteFloat(FCID("IEPE"), fEpe, pr, D_DISTANCE);
  }
  if ((s = pcField(f, 9)) == nullptr) return;
  vWriteFloat(FCID("IALT"), dConvertToInternal(dNum(s), D_DEPTH, U_METRES), pr, D_DEPTH);
  // The values of these three fields are not used, but they must be present for field 13 to be
  // what it is taken for.
  if (pcField(f, 10) == nullptr || pcField(f, 11) == nullptr || pcField(f, 12) == nullptr) return;
  if ((s = pcField(f, 13)) == nullptr) return;
  vWriteFloat(FCID("IDGA"), dNum(s), pr, D_FLOAT);
  s = pcLastField(f, 14);
  // The station number may be the last field, so it is accepted only if a "*" closed it. A
  // sentence that broke off there writes 0 rather than part of a number.
  vWriteU32(FCID("IDGS"), s != nullptr && f.bStar ? static_cast<U32>(nInt(s)) : 0u, pr, D_UNKNOWN);
}

// Null for sources without a ring; vParseRMC then writes their speed unsmoothed.
SOG_RING* pRing(GPS_SOURCE_ID id) {
  switch (id) {
    case ID_INTERNAL_GPS: return &s_SogInternal;
    case ID_EXTERNAL_GPS: return &s_SogExternal;
    case ID_NETWORK_GPS: return &s_SogNetwork;
    default: return nullptr;
  }
}

void vUpdateHeadingRMC(const NMEA_PORT_INFO* port, bool bCourse, float fCog, float fSpeed) {
  // Below this speed a course taken from movement is mostly noise, so it is not used as the
  // heading. The external receiver is allowed a slightly lower limit.
  const float fThreshold = port->eSourceID == ID_EXTERNAL_GPS ? 0.09f : 0.12f;
  float fHeading = fCog;
  if (!bCourse || fSpeed < fThreshold) {
    float fNow = 0.0f;
    BOOLEAN bValid = FALSE;
    // The current heading is written back rather than left alone, which renews its timeout while
    // the unit stands still. If there is no valid one, fCog is used after all.
    if (H_DATABASE_bFetchFloat(FCID("IHDG"), &fNow, &bValid, nullptr) && bValid) fHeading = fNow;
  }
  vWriteFloat(FCID("IHDG"), fHeading, port->GPSWritePriority, D_HEADING);
}

void vParseRMC(const FIELDS& f, NMEA_PORT_INFO* port) {
  const ITEM_PRIORITY pr = port->GPSWritePriority;
  const char* t = pcField(f, 1);
  // Only the first six digits count; a fraction such as ".00" after them is ignored.
  if (t == nullptr || std::strlen(t) < 6 || !bDigits(t, 6)) return;
  const int hh = (t[0] - '0') * 10 + (t[1] - '0');
  const int mi = (t[2] - '0') * 10 + (t[3] - '0');
  const int ss = (t[4] - '0') * 10 + (t[5] - '0');
  const char* st = pcField(f, 2);
  // Any status but "A" ends the sentence before the first write, so a receiver without a fix
  // changes neither position, speed nor clock.
  if (st == nullptr || std::strcmp(st, "A") != 0) return;
  if (!bLatLonFields(pcField(f, 3), pcField(f, 4), pcField(f, 5), pcField(f, 6), pr, &port->RMC_Lat,
                     &port->RMC_Lon))
    return;
  const char* sp = pcField(f, 7);
  if (sp == nullptr) return;
  float fSpeed = static_cast<float>(dConvertToInternal(dNum(sp), D_SPEED, U_KNOTS));
  s_fLastRmcSpeed = fSpeed;
  const char* co = pcLastField(f, 8);
  float fCog = static_cast<float>(dNum(co));
  // An empty course field means that there is no course, while "0.0" is a real one, due north. The
  // text has to be looked at because both convert to 0.
  const bool bCourse = co != nullptr && (fCog > 0.0f || *co != '\0');
  const bool bUblox = port->eGPSType == GPS_TYPE_UBLOX;
  SOG_RING* ring = pRing(port->eSourceID);
  if (bCourse) {
    if (ring != nullptr && !bUblox) {
      // An unchanged position is taken as standing still: the previous course is held and a speed
      // up to 0.09 counts as 0. Comparing the doubles exactly works because the same text always
      // converts to the same value.
      if (port->RMC_Lat == port->RMC_pre_Lat && port->RMC_Lon == port->RMC_pre_Lon) {
        fCog = ring->fPreCourse;
        if (fSpeed <= 0.09f) fSpeed = 0.0f;
      }
      // From here on fSpeed is the mean of the ring, and that is the value the "ISOG" write
      // further down uses. The count goes up before the odd/even test there reads it.
      ring->afSamples[ring->u32Count % 10] = fSpeed;
      ring->u32Count++;
      float fSum = 0.0f;
      for (float v : ring->afSamples) fSum += v;
      fSpeed = fSum * 0.1f;
      port->RMC_pre_Lat = port->RMC_Lat;
      port->RMC_pre_Lon = port->RMC_Lon;
      ring->fPreCourse = fCog;
    } else {
      // Without a ring, or on a u-blox receiver, speed and heading are written at once, so they
      // arrive even when the block below is passed over.
      vWriteFloat(FCID("ISOG"), fSpeed, pr, D_SPEED);
      vUpdateHeadingRMC(port, bCourse, fCog, fSpeed);
    }
  } else {
    vWriteFloat(FCID("ISOG"), fSpeed, pr, D_SPEED);
    // The internal receiver is moving but sends no course, so the port is switched to a calculated
    // one. "SCCG" records this without a timeout.
    if (port->eSourceID == ID_INTERNAL_GPS && fSpeed > 0.25f) {
      port->bCalculateCOG = TRUE;
      H_DATABASE_bUpdateEverythingU32(FCID("SCCG"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    }
  }
  // Once the internal port calculates its course and has received VELNED, the RMC speed and
  // heading are no longer written here.
  if (!(port->eSourceID == ID_INTERNAL_GPS && port->bCalculateCOG && port->bReceivedVELNED)) {
    U32 u32Sgpp = ID_AUTO_SELECT, u32Cgps = 0;
    if (!bReadU32(FCID("SGPP"), &u32Sgpp)) u32Sgpp = ID_AUTO_SELECT;
    const bool bCgps = bReadU32(FCID("CGPS"), &u32Cgps);
    bool bSkip = false;
    // Halves the rate of speed writes while the ring of the source named in "CGPS" is running: at
    // count 1 the write is skipped, at count 2 it happens. u-blox receivers are exempt, as is
    // every port while "CGPS" names a source without a ring.
    if (!bUblox && bCgps) {
      const SOG_RING* named = pRing(static_cast<GPS_SOURCE_ID>(u32Cgps));
      bSkip = named != nullptr && (named->u32Count & 1) != 0;
      // With the internal receiver named and a fixed selection in "SGPP", ports whose priority
      // value is 4 or more write every time.
      if (u32Cgps == ID_INTERNAL_GPS && u32Sgpp != ID_AUTO_SELECT && pr >= 4) bSkip = false;
    }
    if (!bSkip) vWriteFloat(FCID("ISOG"), fSpeed, pr, D_SPEED);
    vUpdateHeadingRMC(port, bCourse, fCog, fSpeed);
  }
  // The date may be followed by more fields or be the last one, so both readers are tried.
  const char* d = pcField(f, 9);
  if (d == nullptr) d = pcLastField(f, 9);
  if (d == nullptr || std::strlen(d) < 6 || !bDigits(d, 6)) return;
  struct tm tmUtc {};
  tmUtc.tm_mday = (d[0] - '0') * 10 + (d[1] - '0');
  tmUtc.tm_mon = (d[2] - '0') * 10 + (d[3] - '0') - 1;
  // tm_year counts from 1900, so the two digits always mean 20yy: "24" gives 124, which is 2024.
  tmUtc.tm_year = 100 + (d[4] - '0') * 10 + (d[5] - '0');
  tmUtc.tm_hour = hh;
  tmUtc.tm_min = mi;
  tmUtc.tm_sec = ss;
  // Second 60 is let through for leap seconds; timegm turns 23:59:60 into 00:00:00 of the next
  // day.
  if (tmUtc.tm_mday < 1 || tmUtc.tm_mday > 31 || tmUtc.tm_mon < 0 || tmUtc.tm_mon > 11 || hh > 23 || mi > 59 ||
      ss > 60)
    return;
  // The receiver's date and time are UTC whatever the unit's time zone.
  const time_t tSeconds = timegm(&tmUtc);
  if (tSeconds < 0) return;
  const U32 u32Seconds = static_cast<U32>(tSeconds);
  vWriteU32(FCID("ITME"), u32Seconds, pr, D_DATETIME);
  vWriteU32(FCID("IDTM"), u32Seconds, pr, D_DATETIME);
  // Every RMC sentence that gets this far also sets the system date, so the checks above guard the
  // unit's clock as well.
  L_UTILS_vSetSysDate(u32Seconds);
  if (T_NAV_bIsMyChartView(static_cast<LAYER_ID>(-3)) || T_NAV_bIsMyBirdsEyeView(static_cast<LAYER_ID>(-3)))
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Corrects by one turn only, so the input must lie from -360 up to, but not including, 720. That
// holds for a heading plus an offset of at most one turn: 350 + 20 gives 10.
float fInto360(float v) {
  if (v >= 360.0f) return v - 360.0f;
  if (v < 0.0f) return v + 360.0f;
  return v;
}

float fMovingAvgHeading(float fHeading) {
  const U32 k = Sample_Index_5;
  float fAverage = fHeading;
  // The first five headings only fill the table and are returned as they came. Averaging starts
  // with the sixth, which replaces the oldest.
  if (k < 5) {
    TrueHeading_5_Samples[k] = fHeading;
  } else {
    const U32 s = k % 5;
    // The sample stored just before this one; ahead of place 0 that is place 4.
    const float p = TrueHeading_5_Samples[s == 0 ? 4 : s - 1];
    float v = fHeading;
    // North was crossed clockwise. After 350, a heading of 10 is stored as 370, so the two average
    // to 360 and not to 180.
    if (p - fHeading > 180.0f) {
      v = fHeading + 360.0f;
      // A second clockwise crossing would let the samples grow turn by turn. With p = 710, a
      // previous heading of 350 and a new one of 10, the table drops by 360: 710 becomes 350, and
      // the new 370 follows on from it.
      if (fPreIncomingTrueHeading > 270.0f && fHeading < 90.0f && p > 360.0f)
        for (float& x : TrueHeading_5_Samples) x -= 360.0f;
    } else if (p - fHeading < -180.0f) {
      // The same the other way round: after 10, a heading of 350 is stored as -10.
      v = fHeading - 360.0f;
      if (fPreIncomingTrueHeading < 90.0f && fHeading > 270.0f && p < -270.0f)
        for (float& x : TrueHeading_5_Samples) x += 360.0f;
    }
    TrueHeading_5_Samples[s] = v;
    float fSum = 0.0f;
    for (float x : TrueHeading_5_Samples) fSum += x;
    fAverage = fSum * 0.2f;
  }
  Sample_Index_5++;
  // The heading as received, not the unwrapped sample, since the crossing tests above compare it
  // with 90 and 270.
  fPreIncomingTrueHeading = fHeading;
  // The mean of unwrapped samples can lie outside the circle, so it is brought back: 365 becomes 5
  // and -5 becomes 355.
  if (fAverage >= 360.0f)
    fAverage = std::fmod(fAverage - 360.0f, 360.0f);
  else if (fAverage < 0.0f)
    fAverage = std::fmod(fAverage + 360.0f, 360.0f);
  return fAverage;
}

void vParseHDG(const FIELDS& f, NMEA_PORT_INFO* port) {
  const ITEM_PRIORITY pr = port->GPSWritePriority;
  const char* s = pcField(f, 1);
  if (s == nullptr) return;
  float fHeading = static_cast<float>(dNum(s));
  S32 s32Offset = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchS32(FCID("SCHO"), &s32Offset, &bValid, nullptr))
    fHeading = fInto360(fHeading + static_cast<float>(s32Offset));
  // Written before the deviation and variation are looked at, so a compass that sends only its
  // heading still supplies "IHDM".
  vWriteFloat(FCID("IHDM"), fHeading, pr, D_HEADING);
  if ((s = pcField(f, 2)) == nullptr) return;
  s_fMagDeviation = static_cast<float>(dNum(s));
  const char* l = pcField(f, 3);
  if (l == nullptr || (std::strcmp(l, "W") != 0 && std::strcmp(l, "E") != 0)) return;
  s_cMagDevDirection = l[0];
  if ((s = pcField(f, 4)) == nullptr) return;
  float fVariation = static_cast<float>(dNum(s));
  l = pcLastField(f, 5);
  // The true heading needs a complete sentence: exactly five fields, closed by a "*".
  if (l == nullptr || !f.bStar || f.n != 5) return;
  // West variation counts as negative: a magnetic heading of 100 with 10 W gives 90 degrees true.
  if (std::strcmp(l, "W") == 0)
    fVariation = -fVariation;
  else if (std::strcmp(l, "E") != 0)
    return;
  const float fAverage = fMovingAvgHeading(fInto360(fHeading + fVariation));
  // The index has already moved on, so the 1st, 3rd and 5th headings are written and the ones
  // between only feed the average.
  if ((Sample_Index_5 & 1) != 0) vWriteFloat(FCID("IHDC"), fAverage, pr, D_HEADING);
}

void vParseSingleHeading(const FIELDS& f, NMEA_PORT_INFO* port, FOURCHARID id) {
  if (const char* s = pcField(f, 1)) vWriteFloat(id, dNum(s), port->GPSWritePriority, D_HEADING);
}

void vParseROT(const FIELDS& f, NMEA_PORT_INFO* port) {
  const char* s = pcField(f, 1);
  const char* a = pcLastField(f, 2);
  if (s == nullptr || a == nullptr || std::strcmp(a, "A") != 0) return;
  vWriteFloat(FCID("IROT"), dNum(s), port->GPSWritePriority, D_FLOAT);
}

void vParseGSA(const FIELDS& f, NMEA_PORT_INFO* port) {
  if (pcField(f, 1) == nullptr) return;
  const char* s = pcField(f, 2);
  if (s == nullptr) return;
  vWriteU32(FCID("IGSM"), static_cast<U32>(nInt(s)), port->GPSWritePriority, D_UNKNOWN);
  int* used = pnSatsInUse(port);
  // All twelve places are rewritten each time, with 0 for missing fields, so satellites that
  // dropped out of the fix disappear. GSV sentences that follow compare against this table.
  for (int i = 0; i < SATS_IN_USE; ++i) used[i] = static_cast<int>(nInt(pcLastField(f, 3 + i)));
}

U32 u32PackSatellite(const NMEA_PORT_INFO* port, long prn, long el, long az, long snr) {
  // One value out of range empties the whole slot. The limits also keep each value inside its own
  // bits, so that it cannot spill into its neighbour.
  if (prn < 0 || prn > 99 || el < 0 || el > 90 || az < 0 || az >= 360 || snr < 0 || snr > 99) prn = 0;
  if (prn == 0) return 0;
  // Bits 0-7 hold the PRN, 8-14 the elevation, 15-23 the azimuth, 24-30 the SNR, and bit 31 marks
  // a satellite used in the fix. PRN 5, elevation 45, azimuth 90 and SNR 40 give 0x282D2D05, or
  // 0xA82D2D05 when in use.
  U32 v = static_cast<U32>(prn) | (static_cast<U32>(el) << 8) | (static_cast<U32>(az) << 15) |
          (static_cast<U32>(snr) << 24);
  if (port->pnSatsInUse != nullptr)
    for (int i = 0; i < SATS_IN_USE; ++i)
      if (port->pnSatsInUse[i] != 0 && port->pnSatsInUse[i] == prn) v |= 0x80000000u;
  return v;
}

void vParseGSV(const FIELDS& f, NMEA_PORT_INFO* port) {
  const U32 now = T_NMEA_u32Millis();
  // A claim not renewed for 3 s lapses; the sentence that finds it lapsed
  // takes it, so that one source at a time owns the satellite view.
  if (now - u32SatLastUpdate > SAT_CLAIM_MS) prSat = NO_SAT_OWNER;
  // A port with an equal or lower value passes, so a preferred source takes the view over at once
  // without waiting for the claim to lapse.
  if (port->GPSWritePriority > prSat) return;
  prSat = port->GPSWritePriority;
  u32SatLastUpdate = now;
  const char* s = pcField(f, 1);
  const char* m = pcField(f, 2);
  if (s == nullptr || m == nullptr) return;
  const long n = nInt(s);
  const long k = nInt(m);
  // Sentence numbers start at 1; a smaller one would make the slot index below negative.
  if (k < 1) return;
  nMsgSequence++;
  // Five sentences of four satellites fill the 20 slots: the last index is (5 - 1) * 4 + 3 = 19.
  if (k < 6) {
    // Called for its side effect: it makes sure the port has a table before u32PackSatellite looks
    // for used satellites in it.
    pnSatsInUse(port);
    for (int j = 0; j < 4; ++j) {
      // Each satellite takes four fields from field 4 on. In sentence 2 the second satellite
      // starts at field 8 and goes to slot 5.
      const int first = 4 + j * 4;
      if (pcLastField(f, first) == nullptr) break;
      const long prn = nInt(pcLastField(f, first));
      const long snr = nInt(pcLastField(f, first + 3));
      const U32 v = u32PackSatellite(port, prn, nInt(pcLastField(f, first + 1)), nInt(pcLastField(f, first + 2)), snr);
      const int i = static_cast<int>((k - 1) * 4 + j);
      vWriteU32(T_NMEA_fcidSatelliteSlot(i), v, static_cast<ITEM_PRIORITY>(port->eSourceID), D_SAT_DATA);
      if (port->eSourceID == ID_INTERNAL_GPS && bSystemState(STATE_INLINE_TEST)) {
        SAT_TEST_DATA& t = s_satelliteTestData[i];
        t.satData[t.nextSatIndex % 10] = static_cast<U8>(v == 0 ? 0 : snr);
        t.satNum = static_cast<U8>(v & 0xFF);
        // Wakes the user test each time a slot has gathered ten new values, enough for a complete
        // average.
        if (++t.nextSatIndex >= 10) {
          t.nextSatIndex = 0;
          L_SEMA_Signal(SEMA_USER_TEST);
        }
      }
    }
  }
  if (k == n) {
    // (A count past the slots, from any talker, clears none: n * 4 is
    // never formed for it.)
    for (long i = n < 0 ? 0 : n >= SAT_SLOTS / 4 ? SAT_SLOTS : n * 4; i < SAT_SLOTS; ++i)
      vWriteU32(T_NMEA_fcidSatelliteSlot(static_cast<int>(i)), 0, port->GPSWritePriority, D_SAT_DATA);
    nMsgSequence = 0;
  }
}

// An empty or malformed field leaves the last position error in place, both in the port and in the
// database.
void vWriteEpe(NMEA_PORT_INFO* port, const char* s) {
  double d = 0.0;
  if (!bNumber(s, &d)) return;
  port->fPositionError = static_cast<float>(d);
  vWriteFloat(FCID("IEPE"), d, port->GPSWritePriority, D_DISTANCE);
}

void vParseUblox(const FIELDS& f, NMEA_PORT_INFO* port) {
  port->eGPSType = GPS_TYPE_UBLOX;
  if (port->eSourceID == ID_INTERNAL_GPS && bIsSerialPort(port)) port->pSerialInfo->nNewBaudRate = 38400;
  if (std::strcmp(f.a[0] + 0, "PUBXEPE") == 0 && f.bStar) vWriteEpe(port, pcLastField(f, 1));
}

void vParseSirf(const FIELDS& f, NMEA_PORT_INFO* port) {
  // A port already online as a compass keeps that type even if a PSRF sentence turns up on it.
  if (!(port->eGPSType == GPS_TYPE_COMPASS && port->eState == NMEA_STATE_ONLINE)) port->eGPSType = GPS_TYPE_NAVMAN;
  if ((port->eSourceID == ID_INTERNAL_GPS || port->eSourceID == ID_EXTERNAL_GPS) && bIsSerialPort(port))
    port->pSerialInfo->nNewBaudRate = 38400;
  if (std::strcmp(f.a[0], "PSRFEPE") != 0) return;
  const char* a = pcField(f, 2);
  if (a == nullptr || std::strcmp(a, "A") != 0 || pcField(f, 3) == nullptr) return;
  // The error may be followed by more fields or be the last one.
  vWriteEpe(port, pcField(f, 4) != nullptr ? pcField(f, 4) : pcLastField(f, 4));
}

// The number after "PQDV", or -1.
long nQdvNumber(const char* address) {
  if (!bStartsWith(address, "PQDV")) return -1;
  const char* d = address + 4;
  // strtol would accept blanks or a sign here, so the first character must be a digit. "PQDV151"
  // gives 151.
  if (*d < '0' || *d > '9') return -1;
  return std::strtol(d, nullptr, 10);
}

// These items never time out, so they stay until the compass sends new ones. s must not be null
// for an unsigned item, as strtoul does not accept it; callers first check that the highest field
// they need exists.
void vCompassItem(const NMEA_PORT_INFO* port, const char (&id)[5], const char* s, DATA_TYPE t, bool bFloat,
                  bool bUnsigned) {
  if (bFloat)
    H_DATABASE_bUpdateEverythingFloat(FCID(id), static_cast<float>(dNum(s)), port->GPSWritePriority, t, nullptr,
                                      DB_TIMEOUT_NEVER);
  else if (bUnsigned)
    H_DATABASE_bUpdateEverythingU32(FCID(id), static_cast<U32>(std::strtoul(s, nullptr, 10)),
                                    port->GPSWritePriority, t, nullptr, DB_TIMEOUT_NEVER);
  else
    H_DATABASE_bUpdateEverythingS32(FCID(id), static_cast<S32>(nInt(s)), port->GPSWritePriority, t, nullptr,
                                    DB_TIMEOUT_NEVER);
}

// FALSE: a "PQDV" number that is none of the compass's (no detection).
bool bParseQuorProprietary(const FIELDS& f, NMEA_PORT_INFO* port) {
  const long nNumber = nQdvNumber(f.a[0]);
  // The false makes T_NMEA_vParseSentence return before T_NMEA_vGPSDetected, so the dongle's
  // numbers and unknown ones do not count as a detected device.
  if (nNumber != 151 && nNumber != 160) return false;
  port->eGPSType = GPS_TYPE_COMPASS;
  if (bIsSerialPort(port)) T_NMEA_vLockBaud(port);
  if (nNumber == 151) {
    const long nTest = nInt(pcLastField(f, 1));
    // If field 4 exists, so do 2 and 3, so one test covers them all. The calibration branch does
    // the same with field 8.
    if (nTest == TEST_SEND_VERSION && pcLastField(f, 4) != nullptr) {
      vCompassItem(port, "JCSV", pcLastField(f, 2), D_UNKNOWN, false, false);
      vCompassItem(port, "JCHV", pcLastField(f, 3), D_UNKNOWN, false, false);
      vCompassItem(port, "JCCB", pcLastField(f, 4), D_UNKNOWN, false, true);
    } else if (nTest == TEST_SEND_CAL_DATA && pcLastField(f, 8) != nullptr) {
      static const char ids[5][5] = {"JCZX", "JCZY", "JCZZ", "JCHX", "JCHY"};
      for (int i = 0; i < 5; ++i) vCompassItem(port, ids[i], pcLastField(f, 2 + i), D_UNKNOWN, false, false);
      vCompassItem(port, "JCSX", pcLastField(f, 7), D_UNKNOWN, true, false);
      vCompassItem(port, "JCSY", pcLastField(f, 8), D_UNKNOWN, true, false);
    }
  } else if (const char* p = pcField(f, 1)) {
    vWriteS32(FCID("IPTH"), static_cast<S32>(nInt(p)), port->GPSWritePriority, D_ELEVATION_ANGLE);
    if (const char* r = pcLastField(f, 2))
      vWriteS32(FCID("IROL"), static_cast<S32>(nInt(r)), port->GPSWritePriority, D_ELEVATION_ANGLE);
  }
  // Only the first recognised sentence builds the menus; later ones find the flag set.
  if (!T_NMEA_bCompassIdentified()) {
    T_NMEA_vSetCompassIdentified();
    T_NMEA_vSetupCompassMenus();
  }
  return true;
}

// ---- The remote's dongle --------------------------------------------------------------------

template <typename T>
T* pRemoteMessage() {
  auto* m = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  if (m == nullptr) return nullptr;
  // Cleared so that fields a sender does not fill in are 0. The status text relies on this for its
  // unused tail.
  std::memset(static_cast<void*>(m), 0, sizeof(T));
  m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  return m;
}

// Takes over the message: a successful send hands it to the mailbox, a failed one frees it here.
// The caller must not use m afterwards. Null is accepted and ignored.
template <typename T>
void vSendRemote(T* m) {
  if (m != nullptr && L_MBOX_Send(M_BT_REMOTE, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void vSendGeneric(REMOTE_MSG_TYPE e, U8 u8Value) {
  auto* m = pRemoteMessage<MSG_BLUETOOTH_REMOTE_GENERIC>();
  if (m == nullptr) return;
  m->eMsgtype = e;
  m->u8Value = u8Value;
  vSendRemote(m);
}

// Answers by sending back the two checksum characters of the sentence being acknowledged. Callers
// must first make sure both are there, since pcChecksum may be an empty string.
void vTxBluetoothAck(const FIELDS& f) {
  char ack[24];
  // The reduced size leaves at least five bytes free for what T_NMEA_vAppendChecksum adds to the
  // text.
  std::snprintf(ack, sizeof ack - 5, "$PQDV125,%c%c*", f.pcChecksum[0], f.pcChecksum[1]);
  T_NMEA_vAppendChecksum(ack);
  T_NMEA_vTransmitConfigString(ack, T_NMEA_u8ExternalUart());
}

void vParseBluetoothRemote(long nNumber, const FIELDS& f) {
  U8 a = 0, b = 0;
  switch (nNumber) {
    case 100: {
      if (pcField(f, 1) == nullptr || pcField(f, 2) == nullptr || pcLastField(f, 3) == nullptr || !f.bStar) return;
      if (!bHexByte(pcField(f, 1), &a) || !bHexByte(pcField(f, 2), &b)) return;
      auto* m = pRemoteMessage<MSG_BLUETOOTH_REMOTE_BUTTON>();
      if (m == nullptr) return;
      m->eMsgtype = BLUETOOTH_TYPE_BUTTON;
      // Key codes arrive shifted by 0x39: "3A" becomes key 1.
      m->eRemoteKey = static_cast<U8>(a - 0x39);
      m->eRemoteKeyState = b;
      m->u32Timestamp = T_NMEA_u32Millis();
      vSendRemote(m);
      return;
    }
    case 101: {
      const char* text = pcLastField(f, 2);
      if (pcField(f, 1) == nullptr || text == nullptr || !f.bStar || !bHexByte(pcField(f, 1), &a)) return;
      if (f.pcChecksum[0] == '\0' || f.pcChecksum[1] == '\0') return;
      // Acknowledged before the message is allocated, so the dongle gets its answer even if memory
      // has run out.
      vTxBluetoothAck(f);
      auto* m = pRemoteMessage<MSG_BLUETOOTH_REMOTE_STATUS>();
      if (m == nullptr) return;
      m->eMsgtype = BLUETOOTH_TYPE_STATUS;
      m->eStatusType = a;
      // Copies what fits. A text as long as the array has no NUL behind it, so the size of
      // au8Status must bound every read of it.
      for (size_t i = 0; i < sizeof m->au8Status && text[i] != '\0'; ++i) m->au8Status[i] = static_cast<U8>(text[i]);
      vSendRemote(m);
      return;
    }
    case 102:
      if (!f.bStar || f.pcChecksum[0] == '\0' || f.pcChecksum[1] == '\0') return;
      vTxBluetoothAck(f);
      vSendGeneric(BLUETOOTH_TYPE_HELLO, 0);
      return;
    case 103:
      // Heartbeats and acknowledgements are passed on without an answer. bHexByte takes a null
      // field as invalid, so a missing value drops the sentence.
      if (bHexByte(pcLastField(f, 1), &a)) vSendGeneric(BLUETOOTH_TYPE_HB, a);
      return;
    case 125:
      if (bHexByte(pcLastField(f, 1), &a)) vSendGeneric(BLUETOOTH_TYPE_ACK, a);
      return;
    default:
      return;
  }
}

// A dongle sentence: "PQDV" and 100..103 or 125 before the first comma.
long nBluetoothRemoteNumber(const char* s) {
  // Every sentence asks: the cheap test first.
  if (!bStartsWith(s, "PQDV")) return -1;
  const char* comma = std::strchr(s, ',');
  if (comma == nullptr || comma - s > 150) return -1;
  // The address is copied because the sentence must stay whole at this point: if it is not from
  // the dongle, it is still forwarded and parsed. A longer address is cut to 15 characters, and
  // the zero fill ends it.
  char address[16] = {};
  const size_t n = static_cast<size_t>(comma - s) < sizeof address - 1 ? static_cast<size_t>(comma - s)
                                                                       : sizeof address - 1;
  std::memcpy(address, s, n);
  const long v = nQdvNumber(address);
  return (v >= 100 && v <= 103) || v == 125 ? v : -1;
}

// At least five characters (without walking the whole sentence for its
// length), the third to fifth f3.
bool bFormatter(const char* s, const char* f3) {
  // The tests run from left to right and stop at the first NUL. The two talker characters are not
  // compared, so "GPGGA" and "GNGGA" both match "GGA".
  return s[0] != '\0' && s[1] != '\0' && s[2] == f3[0] && s[3] == f3[1] && s[4] == f3[2] && f3[2] != '\0';
}

bool bNmea2kGPSSelected(void) {
  U32 u32Sgpp = 0;
  return bReadU32(FCID("SGPP"), &u32Sgpp) && u32Sgpp == ID_NMEA2K_GPS;
}

}  // namespace

// ---- Interfaces ----------------------------------------------------------------------------------

FOURCHARID T_NMEA_fcidSatelliteSlot(int nIndex) {
  static const char ac[] = "123456789ABCDEFGHIJK";
  // Slot 0 is "ISA1", slot 9 "ISAA" and slot 19 "ISAK". An index outside the slots gives 0.
  if (nIndex < 0 || nIndex >= SAT_SLOTS) return 0;
  const char id[5] = {'I', 'S', 'A', ac[nIndex], '\0'};
  return FCID(id);
}

BOOLEAN T_NMEA_bUpdateLatLon(POSITION* NewPos, U32 TimeOfPos, ITEM_PRIORITY DBWritePriority) {
  if (NewPos == nullptr) return FALSE;
  POINT mm{};
  // A position that cannot be converted to metres is refused here, before the first item is
  // written.
  if (!NV_bGood(nv_DegrToMeter(NewPos, &mm))) return FALSE;
  vWriteS32(FCID("ILAT"), mm.y, DBWritePriority, D_POSITION_LAT_MM);
  vWriteS32(FCID("ILON"), mm.x, DBWritePriority, D_POSITION_LON_MM);
  // The model's field changes by far less than its 0.1 degree of accuracy
  // within 0.01 degrees and a day: a position in the same cell and day
  // reuses the last variation instead of summing the model again.
  static double s_dCellLat = 1000.0, s_dCellLon = 1000.0;
  // A day number from a 32-bit time is at most 49710, so this start value never matches and the
  // first call always computes the variation.
  static U32 s_u32Day = 0xFFFFFFFF;
  // floor rounds downwards on both sides of zero, so every cell has the same width: 48.1173 falls
  // in cell 4811, 0.005 in 0 and -0.005 in -1.
  const double dCellLat = std::floor(NewPos->lat * 100.0), dCellLon = std::floor(NewPos->lon * 100.0);
  if (dCellLat != s_dCellLat || dCellLon != s_dCellLon || TimeOfPos / 86400 != s_u32Day) {
    s_fMagVar = static_cast<float>(dMagneticVariation(0.0, NewPos->lat, NewPos->lon, TimeOfPos));
    s_dCellLat = dCellLat;
    s_dCellLon = dCellLon;
    s_u32Day = TimeOfPos / 86400;
  }
  // Written even when the cached value is used again, because the item has a timeout to renew.
  vWriteFloat(FCID("IMGV"), s_fMagVar, DBWritePriority, D_UNKNOWN);
  U32 u32Datum = 0;
  // Without the "SDTM" setting the datum items and "IPOS" are not refreshed, but the call still
  // succeeds.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr)) {
    double dLat = NewPos->lat, dLon = NewPos->lon;
    WGS84_2_Datum(NewPos->lat, NewPos->lon, &dLat, &dLon, u32Datum);
    vWriteFloat(FCID("ILTD"), dLat, DBWritePriority, D_POSITION_LAT);
    vWriteFloat(FCID("ILND"), dLon, DBWritePriority, D_POSITION_LON);
    s_CurrentPosition = POSITION{dLat, dLon};
    H_DATABASE_bUpdateEverythingVoidPointer(FCID("IPOS"), &s_CurrentPosition, DBWritePriority, D_POINTER, nullptr,
                                            ITEM_TIMEOUT_S);
  }
  return TRUE;
}

BOOLEAN T_NMEA_bParseLatLon(char** ppSentence, ITEM_PRIORITY GPSSourceWritePriority, double* pf_ParsedLat,
                            double* pf_ParsedLon) {
  if (ppSentence == nullptr || *ppSentence == nullptr) return FALSE;
  char* f[4];
  char* p = *ppSentence;
  for (char*& x : f) {
    // The text is cut in place. *ppSentence moves on only when all four commas are found, and it
    // does so even if the coordinates then turn out to be bad.
    char* comma = std::strchr(p, ',');
    if (comma == nullptr) return FALSE;
    *comma = '\0';
    x = p;
    p = comma + 1;
  }
  *ppSentence = p;
  return bLatLonFields(f[0], f[1], f[2], f[3], GPSSourceWritePriority, pf_ParsedLat, pf_ParsedLon) ? TRUE : FALSE;
}

BOOLEAN T_NMEA_bIsAisSentence(const char* pSentence) {
  if (pSentence == nullptr) return FALSE;
  return bFormatter(pSentence, "VDM") || bFormatter(pSentence, "VDO") || bFormatter(pSentence, "BBM") ||
                 bFormatter(pSentence, "ABM") || bStartsWith(pSentence, "PSMT")
             ? TRUE
             : FALSE;
}

// The text must start at the address, without the "$", since the tests count characters from its
// start. It must be writable, and it is cut up unless an earlier return ends the call.
void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo) {
  if (pSentence == nullptr || pNMEAPortInfo == nullptr) return;
  NMEA_PORT_INFO* port = pNMEAPortInfo;
  // Comes first so that the remote's keys are neither forwarded to the network nor held back by
  // the playback and simulation states.
  const long nRemote = nBluetoothRemoteNumber(pSentence);
  if (nRemote >= 0) {
    // Keys come only from the dongle on a serial port, never from a peer.
    if (!bIsSerialPort(port)) return;
    FIELDS f;
    vCut(pSentence, &f);
    vParseBluetoothRemote(nRemote, f);
    return;
  }
  // Must run before vCut, which puts NULs into the text. Sentences that came from the network or
  // from NMEA 2000 are not sent out again.
  if (port->ePortType != NMEA_PORT_TYPE_NETWORK && port->ePortType != NMEA_PORT_TYPE_NMEA2K)
    T_NMEA_bSendToNetworkDestinations(pSentence, port->eSourceID);
  // During playback, live sentences are still forwarded but change nothing in the database.
  if (bSystemState(STATE_PLAYBACK)) return;
  port->bSentenceReceived = TRUE;

  const bool bVdm = bFormatter(pSentence, "VDM");
  const bool bAis = bVdm || T_NMEA_bIsAisSentence(pSentence);
  // An AIS receiver's sentences never reach the GPS bookkeeping at the end
  // (they return before it), which is what resets a port's data timeout:
  // without this a receiver talking all along was taken for silent, warm
  // started twice and started over every dozen seconds.
  if (bAis || port->bChannelIsAIS) {
    port->nDataTimeout = 0;
    port->nWarmStarts = 0;
  }
  if (bAis) {
    if (!s_bAisMenuSetup) {
      log_me("NMEA: AIS receiver on source %d", port->eSourceID);
      T_NAV_vSetupAISMenuItems();
      port->bChannelIsAIS = TRUE;
      s_bAisMenuSetup = TRUE;
      if (!bVdm) return;
    }
    BOOLEAN bAisOn = FALSE;
    if (bVdm && H_DATABASE_bFetchBoolean(FCID("SAIS"), &bAisOn, nullptr, nullptr) && bAisOn) {
      U32 u32Now = 0;
      bReadU32(FCID("IDTM"), &u32Now);
      // Held until the end of this block, so the whole decode runs under the AIS lock.
      L_MUTEX_Hold hold(RES_AIS_DATA);
      // A decoded sentence has its vessel's closest approach worked out.
      T_NMEA_u32AisDecode(pSentence, u32Now, port->eSourceID);
      return;
    }
  } else if (bSystemState(STATE_SIMULATION)) {
    return;
  }
  // On a port known as an AIS receiver, everything that was not decoded above is dropped here.
  if (port->bChannelIsAIS) return;

  if (bNmea2kGPSSelected() || port->ePortType == NMEA_PORT_TYPE_NMEA2K) {
    const U32 now = T_NMEA_u32Millis();
    if (port->ePortType == NMEA_PORT_TYPE_NMEA2K && port->GPSWritePriority == P_SELECTED_GPS_OVERRIDE) {
      s_bNMEA2kGPSAlive = TRUE;
      u32NMEA2kTimeOut = now;
    } else if (port->ePortType != NMEA_PORT_TYPE_NMEA2K && now - u32NMEA2kTimeOut >= NMEA2K_ALIVE_MS) {
      s_bNMEA2kGPSAlive = FALSE;
    }
  }

  if (std::strchr(pSentence, ',') == nullptr) return;
  FIELDS f;
  vCut(pSentence, &f);
  const char* address = f.a[0];
  // GSV needs an address of exactly five characters, while the other formatters also match a
  // longer one.
  const bool bThree = std::strlen(address) == 5;
  const char* fmt = address + (std::strlen(address) >= 5 ? 2 : std::strlen(address));
  if (bFormatter(address, "GGA")) {
    vParseGGA(f, port);
  } else if (bFormatter(address, "RMC")) {
    vParseRMC(f, port);
  } else if (bFormatter(address, "HDG")) {
    vParseHDG(f, port);
  } else if (bFormatter(address, "HDT")) {
    vParseSingleHeading(f, port, FCID("IHDT"));
  } else if (bFormatter(address, "HDM")) {
    vParseSingleHeading(f, port, FCID("IHDM"));
  } else if (bFormatter(address, "ROT")) {
    vParseROT(f, port);
  } else if (bFormatter(address, "GSA")) {
    vParseGSA(f, port);
  } else if (bThree && std::strcmp(fmt, "GSV") == 0) {
    vParseGSV(f, port);
  } else if (bFormatter(address, "TXT") || std::strcmp(address, "PEMT") == 0) {
    // The content is not read: the arrival of such a sentence on a serial port is enough to start
    // a hot reset.
    if (bIsSerialPort(port)) T_NMEA_vInitializeGPS(NMEA_RESET_HOT, port);
  } else if (bStartsWith(address, "PUBX")) {
    vParseUblox(f, port);
  } else if (bStartsWith(address, "PSRF")) {
    vParseSirf(f, port);
  } else if (bStartsWith(address, "PQDV")) {
    if (!bParseQuorProprietary(f, port)) return;
  }
  // Reached by every sentence that has not returned earlier, including unknown ones and those
  // whose reader gave up halfway.
  T_NMEA_vGPSDetected(port);
}

float T_NMEA_fLastRmcSpeed(void) { return s_fLastRmcSpeed; }

LANG_TEXT T_NMEA_pFixTypeFromEnum(GPSFixType fixEnum) {
  switch (fixEnum) {
    case GPS_FIXTYPE_NONE: return No_Fix;
    case GPS_FIXTYPE_2D: return Fix_2D;
    case GPS_FIXTYPE_3D: return Fix_3D;
    case GPS_FIXTYPE_ENHANCED: return Enhanced;
    case GPS_FIXTYPE_FIX: return Fix;
    default: return Fix_Unknown;
  }
}

LANG_TEXT T_NMEA_pFixType(void) {
  U32 u32Gsm = 0, u32Pfi = 0, u32Cgps = 0;
  const bool bGsm = bReadU32(FCID("IGSM"), &u32Gsm);
  const bool bPfi = bReadU32(FCID("IPFI"), &u32Pfi);
  const bool bCgps = bReadU32(FCID("CGPS"), &u32Cgps);
  // A fix type needs "IPFI" together with at least one of the other two items. Fix 0 is no fix,
  // whatever "IGSM" says.
  if (!bPfi || (!bGsm && !bCgps) || u32Pfi == 0) return No_Fix;
  // Tested before 2D and 3D: fix 2 with mode 3 shows as Enhanced, not as 3D.
  if (u32Pfi != 1) return Enhanced;
  if (bGsm && u32Gsm == 2) return Fix_2D;
  if (bGsm && u32Gsm == 3) return Fix_3D;
  return Fix_Unknown;
}

void T_NMEA_vResetParserForTest(void) {
  s_SogInternal = s_SogExternal = s_SogNetwork = SOG_RING{};
  for (float& x : TrueHeading_5_Samples) x = 0.0f;
  Sample_Index_5 = 0;
  fPreIncomingTrueHeading = s_fMagDeviation = s_fMagVar = 0.0f;
  s_cMagDevDirection = 0;
  prSat = NO_SAT_OWNER;
  u32SatLastUpdate = 0;
  nMsgSequence = 0;
  std::memset(s_satelliteTestData, 0, sizeof s_satelliteTestData);
  s_bAisMenuSetup = s_bNMEA2kGPSAlive = FALSE;
  u32NMEA2kTimeOut = 0;
  s_fLastRmcSpeed = 0.0f;
}

void T_NMEA_vGetMagDeviation(float* pfDeviation, char* pcDirection) {
  *pfDeviation = s_fMagDeviation;
  *pcDirection = s_cMagDevDirection == 'W' ? 'W' : 'E';
}

// Returns the mean of a satellite's ten stored values, or a code of 996 and above that tells why
// there is none. The parser stores no value over 99, so its averages cannot be mistaken for a
// code.
U32 T_NMEA_u32GetAvgCnoValues(U32 satNum) {
  int nListed = 0, nLast = 0;
  for (const SAT_TEST_DATA& t : s_satelliteTestData) {
    if (t.satNum == 0) continue;
    if (t.satNum == satNum) {
      U32 sum = 0;
      for (U8 v : t.satData) sum += v;
      return sum / 10;
    }
    ++nListed;
    nLast = t.satNum;
  }
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_INTERNAL_GPS);
  // The codes go from the outside in: 998 no port or no data, 997 data but no sentence, 996
  // sentences but no satellite listed.
  if (p == nullptr || !p->bDataReceived) return 998;
  if (!p->bSentenceReceived) return 997;
  if (nListed == 0) return 996;
  // Other satellites were seen: three of them, the last with number 17, give 1000 + 300 + 17 =
  // 1317.
  return static_cast<U32>(1000 + 100 * nListed + nLast);
}

void T_NMEA_vSetSatelliteTestDataForTest(int nIndex, U8 u8SatNum, const U8* pau8Cno) {
  if (nIndex < 0 || nIndex >= SAT_SLOTS) return;
  s_satelliteTestData[nIndex].satNum = u8SatNum;
  // A null array stores ten zeros. The write position of the slot is left alone.
  for (int i = 0; i < 10; ++i) s_satelliteTestData[nIndex].satData[i] = pau8Cno != nullptr ? pau8Cno[i] : 0;
}
