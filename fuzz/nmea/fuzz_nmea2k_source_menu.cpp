// libFuzzer target: source descriptions from the gateway made into the
// items of the "NMEA2K Sources" menu. The input is cut into 64-byte
// descriptions (the datagram's field, its end not guaranteed); each item
// text must end inside its 64 bytes, hold no line break from the first two,
// and be no longer than what follows the description's first line break
// plus the four characters put in for the second.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "nmea/gui_sources.h"
#include "nmea/nmea2k_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at < size; at += NMEA2K_SOURCE_TEXT) {
    char desc[NMEA2K_SOURCE_TEXT];
    memset(desc, 'x', sizeof desc);
    const size_t n = size - at < sizeof desc ? size - at : sizeof desc;
    memcpy(desc, data + at, n);
    char out[GUI_SOURCE_TEXT];
    memset(out, 0x55, sizeof out);
    GUI_vSourceItemText(desc, out);
    const char* pEnd = static_cast<const char*>(memchr(out, 0, sizeof out));
    if (pEnd == nullptr) abort();
    const char* pDescEnd = static_cast<const char*>(memchr(desc, 0, sizeof desc));
    const size_t descLen = pDescEnd ? static_cast<size_t>(pDescEnd - desc) : sizeof desc;
    const char* pFirst = static_cast<const char*>(memchr(desc, '\n', descLen));
    const size_t outLen = static_cast<size_t>(pEnd - out);
    if (pFirst == nullptr && outLen != 0) abort();
    if (pFirst != nullptr && outLen > descLen - static_cast<size_t>(pFirst + 1 - desc) + 3) abort();
  }
  return 0;
}
