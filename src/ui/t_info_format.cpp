// Readout formatting. Values are converted from the internal unit of their
// kind into the unit the user chose for it (the unit library of
// system/u_convert), printed with the decimals the kind and the digits
// format allow, and measured in the fonts of the box.
//
// Unit settings may come from stored files or other units: a unit outside
// the table, or one the conversion table knows no factor for, shows the
// internal value without a label rather than a wrong number.
#include "ui/t_info_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/g_string.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info.h"
#include "ui/t_info_sources.h"
#include "ui/u_nav_position.h"

namespace {

constexpr U32 NO_WAYPOINT = 0xFFFF;
constexpr const char* DASHES = "---";

// printf into a text of the given room (cut when longer).
__attribute__((format(printf, 3, 4))) void vPrintN(char* s, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(s, size, fmt, ap);
  va_end(ap);
}
#define vPrint(s, ...) vPrintN(s, INFO_VALUE_TEXT_SIZE, __VA_ARGS__)

// Values reach the database as floats and come back through a unit
// conversion, so a value set at a threshold (99.95 ft) may arrive a few
// millionths short of it; such a value counts as reaching the threshold.
bool bReaches(double d, double dThreshold) { return d >= dThreshold - std::fabs(dThreshold) * 1e-6; }

bool bUnitInTable(UNIT_TYPE u) { return (S32)u >= 0 && (S32)u < NUMBER_OF_UNIT_TYPES; }

// The label of a unit; empty for one the unit texts do not cover.
const char* pcLabel(UNIT_TYPE u, U32 nLang) {
  if (!bUnitInTable(u) || u == U_MINUTES) return "";
  return H_DATABASE_pcUnitsString(u, nLang);
}

// The unit chosen for a kind, U_NONE (the internal value, no label) when the
// setting holds no unit the conversion table can convert to.
UNIT_TYPE eUnitsOf(DATA_TYPE eKind) {
  const UNIT_TYPE u = H_DATABASE_CurrentUnits(eKind);
  if (!bUnitInTable(u) || U_CONVERT_Factor(u).fMultiplier == 0.0f) return U_NONE;
  return u;
}

// A value read as a number by the storage form of its kind. Kinds the
// database keeps no storage form for are read as whole numbers (the fixed
// point ones signed).
double dNumber(const DB_DATA_TYPE& v, DATA_TYPE eKind) {
  DATA_FORMAT eForm = DF_UNSIGNED32;
  if (eKind == D_FIXED_POINT)
    eForm = DF_SIGNED32;
  else if ((S32)eKind >= 0 && (S32)eKind < NUMBER_OF_DATA_TYPES && eKind != D_POSITION && eKind != D_WAYPOINT)
    eForm = H_DATABASE_DataType(eKind);
  if (eForm == DF_FLOAT) return (double)v.fVal;
  if (eForm == DF_SIGNED32) return (double)v.s32Val;
  return (double)v.u32Val;
}

// An item's value as a number; FALSE when it cannot be read.
bool bFetchNumber(FOURCHARID fcid, double* pd) {
  DB_DATA_TYPE v{};
  DB_ATTRIBUTES a{};
  if (!H_DATABASE_bFetch(fcid, &v, nullptr, &a)) return false;
  *pd = dNumber(v, a.DataType);
  return true;
}

bool bFetchS32(FOURCHARID fcid, S32* p) { return H_DATABASE_bFetchS32(fcid, p, nullptr, nullptr) != FALSE; }

// Headings in degrees: magnetic ones corrected by the variation "IMGV"
// (dashes without it), brought into 0..360 and rounded so that 359.5 and
// more read 000.
void vFormatHeading(double dDegrees, UNIT_TYPE units, char* sValue, const char** ppcLabel, U32 nLang) {
  if (units == U_DEG_MAGNETIC) {
    double dVariation = 0;
    if (!bFetchNumber(FCID("IMGV"), &dVariation)) {
      vPrint(sValue, "%s", DASHES);
      *ppcLabel = "";
      return;
    }
    dDegrees = dDegrees + 360.0 - dVariation;
  }
  dDegrees = std::fmod(dDegrees, 360.0);
  if (dDegrees < 0) dDegrees += 360.0;
  if (dDegrees >= 359.5) dDegrees = 0;
  vPrint(sValue, "%03.0f", dDegrees);
  *ppcLabel = pcLabel(units, nLang);
}

// A waypoint's name, cut before the first character at which the widths of
// the characters so far exceed nMinWidth.
void vFormatWaypoint(U32 u32Index, S32 nMinWidth, S32 nValueStringSize, const FONT_DEF* pFont, char* sValue) {
  sValue[0] = 0;
  if (u32Index == NO_WAYPOINT || nMinWidth < 0 || nValueStringSize <= 0) return;
  const U32 u32Limit = (U32)(nValueStringSize < INFO_VALUE_TEXT_SIZE - 1 ? nValueStringSize + 1 : INFO_VALUE_TEXT_SIZE);
  T_INFO_pSources()->pfnCopyWaypointName(u32Index, sValue, u32Limit);
  sValue[INFO_VALUE_TEXT_SIZE - 1] = 0;
  S32 nSum = 0;
  for (char* p = sValue; *p != 0; p++) {
    nSum += (S32)G_FONTS_u32GetWidth(pFont, (BYTE)*p);
    if (nSum > nMinWidth) {
      *p = 0;
      break;
    }
  }
}

// The value text and label of one item by its kind.
void vFormatValue(const DB_DATA_TYPE& v, DATA_TYPE eKind, DIGITS_FORMAT eFormat, S32 nMinWidth,
                  S32 nValueStringSize, const FONT_DEF* pValueFont, U32 nLang, char* sValue, const char** ppcLabel) {
  const bool bNoTenths = eFormat == NO_TENTHS;
  *ppcLabel = "";
  switch (eKind) {
    case D_UNKNOWN:
      vPrint(sValue, "%u", (unsigned)v.u32Val);
      break;
    case D_TEMPERATURE: {
      const UNIT_TYPE u = eUnitsOf(eKind);
      vPrint(sValue, bNoTenths ? "%.0f" : "%.1f", dConvertFromInternal(v.fVal, eKind, u));
      *ppcLabel = pcLabel(u, nLang);
      break;
    }
    case D_SPEED: {
      const UNIT_TYPE u = eUnitsOf(eKind);
      const double d = dConvertFromInternal(v.fVal, eKind, u);
      const double dWhole = u == U_MPH ? 99.95 : 9.95;
      vPrint(sValue, (bNoTenths || bReaches(std::fabs(d), dWhole)) ? "%.0f" : "%.1f", d);
      *ppcLabel = pcLabel(u, nLang);
      break;
    }
    case D_DISTANCE: {
      UNIT_TYPE u = eUnitsOf(eKind);
      T_INFO_vFormatDistance(v.fVal, &u, sValue);
      *ppcLabel = pcLabel(u, nLang);
      break;
    }
    case D_HEADING: {
      const UNIT_TYPE u = H_DATABASE_CurrentUnits(eKind);
      vFormatHeading(v.fVal, u == U_DEG_MAGNETIC ? u : eUnitsOf(eKind), sValue, ppcLabel, nLang);
      break;
    }
    case D_DEPTH: {
      const UNIT_TYPE u = eUnitsOf(eKind);
      T_INFO_vFormatDepth(v.fVal, u, sValue, bNoTenths ? TRUE : FALSE);
      *ppcLabel = pcLabel(u, nLang);
      break;
    }
    case D_DATETIME:
      sValue[0] = 0;
      if (v.u32Val != 0) {
        char acTime[INFO_TIME_TEXT_SIZE];
        T_INFO_vFormatTime((time_t)v.u32Val, FALSE, FALSE, acTime, nullptr, nullptr);
        vPrint(sValue, "%s", acTime);
      }
      break;
    case D_TIME:
      if (v.s32Val < 0)
        vPrint(sValue, "%s", DASHES);
      else if (v.s32Val < 3600)
        vPrint(sValue, "%d:%02d", (int)(v.s32Val / 60), (int)(v.s32Val % 60));
      else
        vPrint(sValue, "%d:%02d", (int)(v.s32Val / 3600), (int)(v.s32Val / 60 % 60));
      break;
    case D_LONG_TIME:
      if (v.s32Val < 0)
        vPrint(sValue, "%s", DASHES);
      else
        vPrint(sValue, "%02d:%02d:%02d", (int)(v.s32Val / 3600), (int)(v.s32Val / 60 % 60), (int)(v.s32Val % 60));
      break;
    case D_PRESSURE: {
      const UNIT_TYPE u = eUnitsOf(eKind);
      vPrint(sValue, (u == U_INCHESHG && !bNoTenths) ? "%.1f" : "%.0f", dConvertFromInternal(v.fVal, eKind, u));
      *ppcLabel = pcLabel(u, nLang);
      break;
    }
    case D_VOLTAGE:
      vPrint(sValue, bNoTenths ? "%.0f" : "%.1f", (double)v.fVal);
      *ppcLabel = pcLabel(U_VOLTS, nLang);
      break;
    case D_POSITION_LAT:
    case D_POSITION_LON: {
      S32 s32Format = 0;
      if (!bFetchS32(FCID("SIPF"), &s32Format)) {
        vPrint(sValue, "%s", DASHES);
        break;
      }
      char acPosition[U_NAV_POSITION_TEXT_SIZE];
      U_NAV_vFormatPosition(eKind, v.fVal, acPosition, (NAV_FORMAT_ENUM)s32Format, nLang, IPS_SPACE);
      vPrint(sValue, "%s", acPosition);
      break;
    }
    case D_WAYPOINT:
      vFormatWaypoint(v.u32Val, nMinWidth, nValueStringSize, pValueFont, sValue);
      break;
    case D_FLOAT:
      vPrint(sValue, "%.2f", (double)v.fVal);
      break;
    case D_SIGNED32:
      vPrint(sValue, "%d", (int)v.s32Val);
      break;
    case D_FIXED_POINT:
      vPrint(sValue, "%.2f", (double)v.s32Val / 65536.0);
      break;
    case D_ELEVATION_ANGLE:
      vPrint(sValue, "%d", (int)v.s32Val);
      *ppcLabel = pcLabel(U_DEG_GEOMETRIC, nLang);
      break;
    default:
      vPrint(sValue, "%08x", (unsigned)v.RawData);
      break;
  }
}

}  // namespace

S32 T_INFO_nValueWidth(const char* sValue, const FONT_DEF* pValueFont, const FONT_DEF* pTenthsFont,
                       DIGITS_FORMAT eDigitsFormat) {
  if (sValue == nullptr) return 0;
  const char* pDot = strchr(sValue, '.');
  if (eDigitsFormat != SMALL_TENTHS || pTenthsFont == pValueFont || pDot == nullptr)
    return (S32)G_STRING_u32GetWidth(pValueFont, sValue);
  S32 nWidth = 0;
  for (const char* p = sValue; p <= pDot; p++) nWidth += (S32)G_FONTS_u32GetWidth(pValueFont, (BYTE)*p);
  return nWidth + (S32)G_STRING_u32GetWidth(pTenthsFont, pDot + 1);
}

S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                        DIGITS_FORMAT eDigitsFormat, U32 nLang, S32 nValueStringSize, S32* pnValueWidth,
                        S32* pnUnitsWidth) {
  DB_DATA_TYPE v{};
  DB_ATTRIBUTES a{};
  BOOLEAN bValid = FALSE;
  if (sValue == nullptr || !H_DATABASE_bFetch(fcid, &v, &bValid, &a)) return 0;
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;

  const char* pcLabelText = "";
  vFormatValue(v, a.DataType, eDigitsFormat, nMinWidth, nValueStringSize, pValueFont, nLang, sValue, &pcLabelText);
  if (fcid == FCID("IDWP")) {
    char acTarget[INFO_TARGET_TEXT_SIZE] = {};
    U8 u8Icon = 0;
    T_INFO_pSources()->pfnNavigationTarget(acTarget, &u8Icon, FALSE);
    acTarget[sizeof acTarget - 1] = 0;
    vPrint(sValue, "%s", acTarget);
    pcLabelText = "";
  }

  if (psUnits != nullptr) *psUnits = pcLabelText;
  if (pbDataValid != nullptr) *pbDataValid = bValid;
  const S32 nValueWidth = T_INFO_nValueWidth(sValue, pValueFont, pTenthsFont, eDigitsFormat);
  const S32 nUnitsWidth = (S32)G_STRING_u32GetWidth(pUnitsFont, pcLabelText);
  if (pnValueWidth != nullptr) *pnValueWidth = nValueWidth;
  if (pnUnitsWidth != nullptr) *pnUnitsWidth = nUnitsWidth;
  return nValueWidth + nUnitsWidth;
}

void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue) {
  if (punits == nullptr || sValue == nullptr) return;
  const double d = std::fabs(dConvertFromInternal(dDistance, D_DISTANCE, *punits));
  vPrint(sValue, bReaches(d, 99.95) ? "%.0f" : bReaches(d, 9.995) ? "%.1f" : "%.2f", d);
  switch (*punits) {
    case U_NAUT_MILES_FT:
      if (!bReaches(d, 0.1)) {
        vPrint(sValue, "%.0f", d * 6076.1);
        *punits = U_FEET;
      }
      break;
    case U_NAUT_MILES_M:
      if (!bReaches(d, 0.1)) {
        vPrint(sValue, "%.0f", d * 1852.0);
        *punits = U_METRES;
      }
      break;
    case U_KM:
      // Whole metres, as the other units' short distances: hundredths of a
      // metre made "150.00", wider than a readout's box.
      if (!bReaches(d, 1.0)) {
        vPrint(sValue, "%.0f", d * 1000.0);
        *punits = U_METRES;
      }
      break;
    case U_STAT_MILES:
      if (!bReaches(d, 0.1)) {
        vPrint(sValue, "%.0f", d * 5280.0);
        *punits = U_FEET;
      }
      break;
    default:
      // Any other unit keeps its own value: feet per statute mile would
      // misstate it.
      break;
  }
}

void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths) {
  if (sValue == nullptr) return;
  const double d = dConvertFromInternal(dDistance, D_DEPTH, units);
  const bool bTenthsUnit = units == U_METRES || units == U_FEET || units == U_FATHOMS;
  vPrint(sValue, (bTenthsUnit && !bNoTenths && !bReaches(d, 99.95)) ? "%.1f" : "%.0f", d);
}

void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime,
                             char* sDate, BOOLEAN* pbBlinkStateOn, BOOLEAN bForceUnicode) {
  (void)bForceUnicode;
  if (pbBlinkStateOn != nullptr) *pbBlinkStateOn = T_INFO_bBlinkState();
  if (sTime != nullptr) sTime[0] = 0;
  if (sDate != nullptr) sDate[0] = 0;
  if (nTime == 0) return;

  S32 s32Zone = 0, s32Saving = 0;
  if (bFetchS32(FCID("SLTZ"), &s32Zone) && bFetchS32(FCID("SDST"), &s32Saving)) {
    nTime += (time_t)s32Zone * 60;
    if (s32Saving != 0) nTime += 3600;
  }
  // The unit's clock runs on UTC and the zone is the user's setting, so the
  // broken-down time is taken without the host's own zone.
  struct tm t {};
  if (gmtime_r(&nTime, &t) == nullptr) return;

  if (sTime != nullptr) {
    S32 s32Format = 0;
    if (!bFetchS32(FCID("SITF"), &s32Format)) {
      vPrintN(sTime, INFO_TIME_TEXT_SIZE, "%s", DASHES);
    } else if (s32Format == F_24HOUR) {
      if (bIncludeSeconds)
        vPrintN(sTime, INFO_TIME_TEXT_SIZE, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
      else
        vPrintN(sTime, INFO_TIME_TEXT_SIZE, "%02d:%02d", t.tm_hour, t.tm_min);
    } else {
      const int nHour = t.tm_hour == 0 ? 12 : t.tm_hour > 12 ? t.tm_hour - 12 : t.tm_hour;
      const char* pcSuffix = !bIncludeAMPM ? "" : t.tm_hour < 12 ? " AM" : " PM";
      if (bIncludeSeconds)
        vPrintN(sTime, INFO_TIME_TEXT_SIZE, "%d:%02d:%02d%s", nHour, t.tm_min, t.tm_sec, pcSuffix);
      else
        vPrintN(sTime, INFO_TIME_TEXT_SIZE, "%d:%02d%s", nHour, t.tm_min, pcSuffix);
    }
  }
  if (sDate != nullptr) {
    S32 s32Format = 0;
    const int nYear = t.tm_year % 100, nMonth = t.tm_mon + 1;
    if (!bFetchS32(FCID("SIDF"), &s32Format))
      vPrintN(sDate, INFO_TIME_TEXT_SIZE, "%s", DASHES);
    else if (s32Format == F_DDMMYY)
      vPrintN(sDate, INFO_TIME_TEXT_SIZE, "%02d.%02d.%02d", t.tm_mday, nMonth, nYear);
    else if (s32Format == F_YYMMDD)
      vPrintN(sDate, INFO_TIME_TEXT_SIZE, "%02d.%02d.%02d", nYear, nMonth, t.tm_mday);
    else
      vPrintN(sDate, INFO_TIME_TEXT_SIZE, "%02d/%02d/%02d", nMonth, t.tm_mday, nYear);
  }
}

void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                        BOOLEAN* pbBlinkStateOn) {
  T_INFO_vFormatTimeAscii(nTime, bIncludeSeconds, bIncludeAMPM, sTime, sDate, pbBlinkStateOn, FALSE);
}

BOOLEAN T_INFO_pSplitTenths(const char* pSource, char* pInteger, const char** ppTenths, BOOLEAN bKeepDecimal) {
  if (ppTenths != nullptr) *ppTenths = nullptr;
  if (pSource == nullptr || pInteger == nullptr || ppTenths == nullptr) return FALSE;
  strcpy(pInteger, pSource);
  const char* pDot = strchr(pSource, '.');
  if (pDot == nullptr) return FALSE;
  *ppTenths = pDot + 1;
  pInteger[(pDot - pSource) + (bKeepDecimal ? 1 : 0)] = 0;
  return TRUE;
}

void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits,
                     const FONT_DEF* pValueFont, const FONT_DEF* pUnitFont, U32 nLang) {
  // The label pointer is set only for an item that exists.
  const char* pcUnits = nullptr;
  T_INFO_nInfoStrings(psValue, &pcUnits, pbDataValid, 1, fcid, pValueFont, pUnitFont, pValueFont, DONT_FORCE, nLang,
                      4, nullptr, nullptr);
  if (psUnits != nullptr) snprintf(psUnits, INFO_UNITS_TEXT_SIZE, "%.20s", pcUnits == nullptr ? "  " : pcUnits);
}
