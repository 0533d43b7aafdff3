// String and number helpers of the chart engine. Pure functions; the
// number formatter takes its digits from the double in groups of four
// (at most 100 groups) so that an infinite value ends instead of looping.
#include "chartkit/ut_string.h"

#include <cmath>

char* ut_strcat(char* pcDest, const char* pcSrc) {
  char* p = pcDest;
  while (*p != 0) p++;
  while ((*p++ = *pcSrc++) != 0) {
  }
  return pcDest;
}

char* ut_strncat(char* pcDest, const char* pcSrc, S32 n) {
  if (n < 1) return pcDest;
  char* p = pcDest;
  while (*p != 0) p++;
  while (n-- > 0 && *pcSrc != 0) *p++ = *pcSrc++;
  *p = 0;
  return pcDest;
}

S32 ut_strcmp(const char* pcA, const char* pcB) {
  for (;; pcA++, pcB++) {
    const S32 a = (S8)*pcA, b = (S8)*pcB;
    if (a != b) return a - b;
    if (a == 0) return 0;
  }
}

namespace {

S32 nFold(char c) {
  const S32 v = (S8)c;
  return v >= 'A' && v <= 'Z' ? v + ('a' - 'A') : v;
}

}  // namespace

S32 ut_stricmp(const char* pcA, const char* pcB) {
  for (;; pcA++, pcB++) {
    const S32 a = nFold(*pcA), b = nFold(*pcB);
    if (a != b) return a - b;
    if (a == 0) return 0;
  }
}

S32 ut_strnicmp(const char* pcA, const char* pcB, S32 n) {
  for (; n > 0; n--, pcA++, pcB++) {
    const S32 a = nFold(*pcA), b = nFold(*pcB);
    if (a != b) return a - b;
    if (a == 0) return 0;
  }
  return 0;
}

char* ut_strcpy(char* pcDest, const char* pcSrc) {
  char* p = pcDest;
  while ((*p++ = *pcSrc++) != 0) {
  }
  return pcDest;
}

char* ut_strncpy(char* pcDest, const char* pcSrc, S32 n) {
  if (n < 1) return pcDest;
  char* p = pcDest;
  while (n-- > 0 && *pcSrc != 0) *p++ = *pcSrc++;
  *p = 0;
  return pcDest;
}

S32 ut_strlen(const char* pcText) {
  S32 n = 0;
  while (pcText[n] != 0) n++;
  return n;
}

char* ut_itoa(S32 lValue, char* pcBuffer, S32 nRadix) {
  if (nRadix != 10 && nRadix != 2 && nRadix != 16) return nullptr;
  char* p = pcBuffer;
  U32 u = (U32)lValue;
  if (nRadix == 10 && lValue < 0) {
    *p++ = '-';
    u = 0u - u;
  }
  char* first = p;
  do {
    const U32 d = u % (U32)nRadix;
    *p++ = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    u /= (U32)nRadix;
  } while (u != 0);
  *p = 0;
  for (char* q = p - 1; first < q; first++, q--) {
    const char t = *first;
    *first = *q;
    *q = t;
  }
  return pcBuffer;
}

S32 ut_sprintf(char* pcBuffer, const char* pcFormat, double dValue) {
  S32 n = 0;
  while (*pcFormat != 0 && *pcFormat != '%') pcBuffer[n++] = *pcFormat++;
  if (*pcFormat != '%') return 0;
  pcFormat++;
  // Fill, width, point, decimals: each read only while the format lasts.
  char spec[4];
  for (int i = 0; i < 4; i++) {
    spec[i] = *pcFormat;
    if (*pcFormat != 0) pcFormat++;
  }
  const char fill = spec[0];
  const S32 width = spec[1] >= '0' && spec[1] <= '9' ? spec[1] - '0' : 0;
  if (spec[2] != '.' || spec[3] < '0' || spec[3] > '9') return 0;
  const S32 decimals = spec[3] - '0';
  double v = dValue;
  for (S32 i = 0; i < decimals; i++) v *= 10.0;
  char* number = pcBuffer + n;
  S32 len = 0;
  if (v < 0) {
    number[len++] = '-';
    v = -v;
  }
  // Groups of four digits, least significant first, from the whole part;
  // the fraction decides the rounding, and its carry runs through them. A
  // value that is not a number has no digits and is refused like infinity.
  if (v != v) return 0;
  U32 groups[100];
  S32 nGroups = 0;
  double rest = std::floor(v);
  const double frac = v - rest;
  do {
    if (nGroups == 100 || std::isinf(rest)) return 0;
    const double r = std::fmod(rest, 10000.0);
    groups[nGroups++] = (U32)r;
    rest = std::floor((rest - r) * 0.0001 + 0.5);
  } while (rest > 0);
  if (frac >= 0.5) {
    for (S32 i = 0;; i++) {
      if (i == nGroups) {
        if (nGroups == 100) return 0;
        groups[nGroups++] = 1;
        break;
      }
      if (++groups[i] < 10000) break;
      groups[i] = 0;
    }
  }
  // Digits, least significant first.
  char digits[401];
  S32 nd = 0;
  for (S32 i = 0; i < nGroups; i++) {
    U32 g = groups[i];
    for (int k = 0; k < 4; k++) {
      digits[nd++] = (char)('0' + g % 10);
      g /= 10;
    }
  }
  while (nd > 1 && digits[nd - 1] == '0') nd--;
  while (nd < decimals + 1) digits[nd++] = '0';
  for (S32 i = nd - 1; i >= 0; i--) {
    if (i == decimals - 1) number[len++] = '.';
    number[len++] = digits[i];
  }
  number[len] = 0;
  if (len < width) {
    const S32 pad = width - len;
    for (S32 i = len; i >= 0; i--) number[i + pad] = number[i];
    for (S32 i = 0; i < pad; i++) number[i] = fill;
    len = width;
  }
  return n + len;
}
