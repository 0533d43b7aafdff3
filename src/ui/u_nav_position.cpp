// Position texts: no state, no lock, no allocation, callable from every task.
#include "ui/u_nav_position.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ui_text.h"

// Turns a signed coordinate into a hemisphere letter and an unsigned number, and reads such a text
// back. Both directions take the letters from these tables by axis and language, so a text should
// be read in the language it was written in. The reader needs a one-byte letter and a blank after
// it, which the writer adds only with IPS_SPACE.
const char* const Direction_N[NUM_LANGUAGES] = UI_TEXT(Direction_N);
const char* const Direction_S[NUM_LANGUAGES] = UI_TEXT(Direction_S);
const char* const Direction_E[NUM_LANGUAGES] = UI_TEXT(Direction_E);
const char* const Direction_W[NUM_LANGUAGES] = UI_TEXT(Direction_W);

// The sign moves into the letter and the number is printed from the absolute value; zero counts as
// north or east.
void U_NAV_vFormatPosition(DATA_TYPE eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat, U32 nLang,
                           INFO_POSITION_SPACING ePositionHasSpace) {
  if (sValue == nullptr) return;
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  const bool bLatitude = eType == D_POSITION_LAT;
  LANG_TEXT pLetter = bLatitude ? (dValue < 0 ? Direction_S : Direction_N) : (dValue < 0 ? Direction_W : Direction_E);
  // At most 2 bytes of letter, a blank, 30 bytes of number and the terminator: together the 34
  // bytes a caller must provide.
  size_t n = strnlen(pLetter[nLang], 2);
  memcpy(sValue, pLetter[nLang], n);
  if (ePositionHasSpace == IPS_SPACE) sValue[n++] = ' ';
  sValue[n] = 0;

  const double v = std::fabs(dValue);
  char acNumber[U_NAV_POSITION_TEXT_SIZE];
  if (eFormat == F_DD_DDDDD) {
    snprintf(acNumber, sizeof acNumber, bLatitude ? "%08.5f\xBA" : "%09.5f\xBA", v);
  } else if (eFormat == F_DD_MM_SS) {
    double degrees = std::floor(v);
    const double m = (v - degrees) * 60.0;
    double minutes = std::floor(m);
    // Rounding can give 60 seconds, hence the two carries: 12.99999 is 59 minutes and 60 seconds,
    // then 60 minutes, and ends as 13 degrees 00'00".
    double seconds = std::floor(0.5 + (m - minutes) * 60.0);
    if (seconds >= 59.5) {
      seconds = 0;
      minutes += 1;
    }
    if (minutes >= 59.5) {
      minutes = 0;
      degrees += 1;
    }
    snprintf(acNumber, sizeof acNumber, bLatitude ? "%02.0f\xBA%02.0f'%02.0f\"" : "%03.0f\xBA%02.0f'%02.0f\"", degrees,
             minutes, seconds);
  } else {
    double degrees = std::floor(v);
    double minutes = (v - degrees) * 60.0;
    // From 59.9995 on, three decimals would print as 60.000: 12.999995 has 59.9997 minutes and
    // becomes 13 degrees 00.000'.
    if (minutes >= 59.9995) {
      minutes = 0;
      degrees += 1;
    }
    snprintf(acNumber, sizeof acNumber, bLatitude ? "%02.0f\xBA%06.3f'" : "%03.0f\xBA%06.3f'", degrees, minutes);
  }
  const size_t m = strnlen(acNumber, 30);
  memcpy(sValue + n, acNumber, m);
  sValue[n + m] = 0;
}

BOOLEAN U_NAV_bParsePosition(DATA_TYPE eType, char* sValue, double* pdValue, NAV_FORMAT_ENUM /*eFormat*/, U32 nLang) {
  if (sValue == nullptr || pdValue == nullptr || sValue[0] == 0 || sValue[1] != ' ') return FALSE;
  if (nLang >= (U32)NUM_LANGUAGES) nLang = 0;
  char acText[21];
  snprintf(acText, sizeof acText, "%s", sValue + 2);
  double value = 0.0;
  char* pDegree = strchr(acText, '\xBA');
  // The marks found decide how much is read, so no format is needed. Each is overwritten with a
  // terminator to bound the number before it: 12, 30 and 36 give 12 + 0.5 + 0.01 = 12.51.
  if (pDegree != nullptr) {
    *pDegree = 0;
    value = strtod(acText, nullptr);
    char* pMinute = strchr(pDegree + 1, '\'');
    if (pMinute != nullptr) {
      *pMinute = 0;
      value += strtod(pDegree + 1, nullptr) / 60.0;
      char* pSecond = strchr(pMinute + 1, '"');
      if (pSecond != nullptr) {
        *pSecond = 0;
        value += strtod(pMinute + 1, nullptr) * 0.0002777777777777778;
      }
    }
  }
  const bool bLatitude = eType == D_POSITION_LAT;
  LANG_TEXT pNegative = bLatitude ? Direction_S : Direction_W;
  LANG_TEXT pPositive = bLatitude ? Direction_N : Direction_E;
  BOOLEAN bOk = FALSE;
  if (sValue[0] == pNegative[nLang][0]) {
    value = -value;
    bOk = TRUE;
  } else if (sValue[0] == pPositive[nLang][0]) {
    bOk = TRUE;
  }
  *pdValue = value;
  return bOk;
}
