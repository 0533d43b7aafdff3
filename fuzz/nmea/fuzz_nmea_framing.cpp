// libFuzzer target: bytes as they come off a serial port, through the
// framer of a receive-only port. The first byte chooses the unit's state
// (normal, shop, simulation), whether every 61st element carries a
// receive-error flag, and the size of the wake-ups; the rest is the byte
// stream. Every sentence that reaches the parser must be one the
// framing rules allow: at most 149 printable characters, no start
// character inside, and a matching checksum where "*hh" ends it.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "kernel/l_cmdid.h"
#include "kernel/l_options.h"
#include "nmea/t_nmea.h"
#include "system/h_database.h"
#include "fuzz_nmea.h"

namespace {

int nHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void vCheck(const char* s, NMEA_PORT_INFO*) {
  const size_t n = strnlen(s, NMEA_FRAME_SIZE);
  if (n >= static_cast<size_t>(NMEA_FRAME_SIZE)) abort();
  unsigned x = 0;
  const char* star = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c > 0x7E || c == '$' || c == '!') abort();
    if (c == '*' && star == nullptr) star = s + i;
    if (star == nullptr) x ^= c;
  }
  if (star != nullptr) {
    if (star + 3 != s + n) abort();
    if (nHex(star[1]) * 16 + nHex(star[2]) != static_cast<int>(x)) abort();
  }
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool bReady = false;
  if (!bReady) {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    T_NMEA_vSetSentenceTap(vCheck);
    bReady = true;
  }
  if (size < 1) return 0;
  static const S32 aStates[] = {STATE_NORMAL_RUN, STATE_POINT_OF_SALE, STATE_SIMULATION};
  FUZZ_vNmeaState(aStates[data[0] % 3]);
  const bool bErrors = (data[0] & 0x80) != 0;
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  if (port == nullptr || port->pRxParseInfo == nullptr) abort();
  std::vector<U16> elements(data + 1, data + size);
  for (size_t i = 0; bErrors && i < elements.size(); i += 61) elements[i] |= 0x0200;
  // Wake-ups of 1 to 64 elements, the odd ones a byte at a time.
  const size_t step = 1 + (data[0] >> 1) % 64;
  for (size_t at = 0, k = 0; at < elements.size(); at += step, ++k) {
    const size_t n = std::min(step, elements.size() - at);
    if (k % 2)
      for (size_t i = 0; i < n; ++i) T_NMEA_vFrameElement(port, elements[at + i]);
    else
      T_NMEA_vFrameElements(port, elements.data() + at, n);
    if (port->pRxParseInfo->nCharCount < 0 || port->pRxParseInfo->nCharCount > NMEA_FRAME_SIZE) abort();
  }
  return 0;
}
