// Helpers of every NMEA module: the three checksums (NMEA 0183, u-blox UBX,
// SiRF binary), transmit on a UART channel, and the position text of
// generated sentences.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "nmea/t_nmea_gps.h"
#include "serial/u_uart.h"

namespace {

// While set, the bytes go to this function and not to the UART.
NMEA_TRANSMIT_TAP s_transmitTap = nullptr;

int nHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One coordinate as whole degrees and minutes to four decimals. Rounded in
// integer ten-thousandths of a minute so that 59.99996' carries into the
// next degree instead of printing as 60.0000.
int nPrintCoordinate(char* out, size_t size, double dDegrees, int nDegreeDigits, char cPositive, char cNegative) {
  // The sign is read before fabs removes it. A value just below zero that rounds to nothing still
  // prints the negative letter.
  const char cHemisphere = dDegrees < 0.0 ? cNegative : cPositive;
  double a = std::fabs(dDegrees);
  if (!std::isfinite(a) || a > 360.0) a = 0.0;
  // 47.5 degrees become 28500000 units: 47 whole degrees with 300000 left over, printed as
  // "4730.0000,N,".
  const long long total = std::llround(a * 600000.0);  // ten-thousandths of a minute
  const int nDegrees = static_cast<int>(total / 600000);
  const int nRest = static_cast<int>(total % 600000);
  const int n = std::snprintf(out, size, "%0*d%02d.%04d,%c,", nDegreeDigits, nDegrees, nRest / 10000, nRest % 10000,
                              cHemisphere);
  // snprintf returns the length it wanted, not the length it wrote. Cutting it to size - 1 keeps
  // the caller's next write inside the buffer.
  return n < 0 ? 0 : (static_cast<size_t>(n) < size ? n : static_cast<int>(size) - 1);
}

}  // namespace

// The text must already end in '*', with room for five more bytes after it. "$A*" becomes "$A*41"
// with CR and LF; without '$' or '*' the text is left alone.
void T_NMEA_vAppendChecksum(char* s) {
  char* p = std::strchr(s, '$');
  if (p == nullptr) return;
  U8 x = 0;
  for (++p; *p != '\0' && *p != '*'; ++p) x ^= static_cast<U8>(*p);
  if (*p != '*') return;
  static const char hex[] = "0123456789ABCDEF";
  p[1] = hex[x >> 4];
  p[2] = hex[x & 15];
  p[3] = '\r';
  p[4] = '\n';
  p[5] = '\0';
}

// The length is read low byte first and the sums run from byte 2 to the end of the payload. For 0A
// 04 00 00 they give 0E and 34. The buffer needs 8 + len bytes.
void T_NMEA_vAppendUBloxChecksum(U8* pData) {
  const U32 len = pData[4] + pData[5] * 256u;
  U8 a = 0, b = 0;
  for (U32 i = 2; i < 6 + len; ++i) {
    a = static_cast<U8>(a + pData[i]);
    b = static_cast<U8>(b + a);
  }
  pData[6 + len] = a;
  pData[7 + len] = b;
}

// Here the length is high byte first and only the payload is summed, cut to 15 bits. The buffer
// needs 6 + len bytes.
void T_NMEA_vAppendNavmanChecksum(U8* pData) {
  const U32 len = pData[2] * 256u + pData[3];
  U32 sum = 0;
  for (U32 i = 4; i < 4 + len; ++i) sum += pData[i];
  sum &= 0x7FFF;
  pData[4 + len] = static_cast<U8>(sum >> 8);
  pData[5 + len] = static_cast<U8>(sum);
}

void T_NMEA_vTransmitConfigString(const char* s, U8 u8Port) {
  T_NMEA_vTransmitConfigBinary(reinterpret_cast<const U8*>(s), static_cast<S32>(std::strlen(s)), u8Port);
}

void T_NMEA_vTransmitConfigBinary(const U8* s, S32 nLength, U8 u8Port) {
  if (s_transmitTap != nullptr) {
    s_transmitTap(u8Port, s, nLength);
    return;
  }
  U_UART_bTransmitData(u8Port, reinterpret_cast<const char*>(s), nLength);
}

void T_NMEA_vSetTransmitTap(NMEA_TRANSMIT_TAP tap) { s_transmitTap = tap; }

void T_NMEA_vTransmitString(const char* s) { T_NMEA_vTransmitConfigString(s, 3); }

// The caller's buffer must hold 28 bytes; the longitude is written straight after the latitude's
// closing comma.
void T_NMEA_vPrintPosition(POSITION pos, char* string) {
  constexpr size_t SIZE = 28;
  const int n = nPrintCoordinate(string, SIZE, pos.lat, 2, 'N', 'S');
  nPrintCoordinate(string + n, SIZE - static_cast<size_t>(n), pos.lon, 3, 'E', 'W');
}

BOOLEAN T_NMEA_bSentenceIsSound(const char* pcText) {
  if (pcText == nullptr) return FALSE;
  size_t n = std::strlen(pcText);
  while (n > 0 && (pcText[n - 1] == '\r' || pcText[n - 1] == '\n')) --n;
  if (n == 0 || n > static_cast<size_t>(NMEA_FRAME_SIZE - 1)) return FALSE;
  const char* star = nullptr;
  U8 x = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(pcText[i]);
    // A start character inside the text means two sentences have run together.
    if (c < 0x20 || c > 0x7E || c == '$' || c == '!') return FALSE;
    if (c == '*') {
      star = pcText + i;
      break;
    }
    x ^= c;
  }
  // A sentence without a checksum is accepted; one that has a '*' must carry exactly two matching
  // hex digits after it.
  if (star == nullptr) return TRUE;
  if (star + 3 != pcText + n) return FALSE;
  const int hi = nHexDigit(star[1]), lo = nHexDigit(star[2]);
  return hi >= 0 && lo >= 0 && hi * 16 + lo == x ? TRUE : FALSE;
}
