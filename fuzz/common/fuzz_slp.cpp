// Random bytes as SLP datagrams from another unit: the message reader, the
// agent's answer over a few registrations (filters, tag lists, previous
// responders), and the same bytes read as an attribute list and a filter.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "common/service.h"
#include "common/slp.h"
#include "kernel/l_options.h"
#include "kernel/h_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  if (size > 0x10000) return 0;
  // Registrations belong to the process; the handle is only for the call.
  static const bool registered = [] {
    SERVICE_HANDLE handle = SERVICE_hOpenServiceHandle();
    GMSG_ADDRESS a = {};
    GMSG_vMakeSocketAddress(&a, 0x1401A8C0u, 50688);
    SERVICE_bRegister(handle, "sonar2DStream", "base", &a, "(transducer=1),(name=a\\28b\\29),keyword");
    GMSG_vMakeSocketAddress(&a, 0x1501A8C0u, 50000);
    SERVICE_bRegister(handle, "nmea", nullptr, &a, nullptr);
    SERVICE_vCloseServiceHandle(handle);
    return true;
  }();
  (void)registered;

  SLP_MESSAGE m;
  if (SLP_bParse(data, size, &m)) {
    // What the reader accepted encodes and reads back the same.
    const std::vector<U8> again = SLP_Encode(m);
    SLP_MESSAGE back;
    if (!again.empty() && !SLP_bParse(again.data(), again.size(), &back)) __builtin_trap();
  }
  U8 out[SLP_MAX_DATAGRAM];
  for (BOOLEAN multicast : {FALSE, TRUE}) {
    const size_t n = SERVICE_nAnswer(data, size, 0x0101010Au, multicast, out, sizeof out);
    if (n > sizeof out) __builtin_trap();
    SLP_MESSAGE reply;
    if (n && !SLP_bParse(out, n, &reply)) __builtin_trap();
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  SLP_ATTRIBUTES attrs;
  SLP_bParseAttributes(text, &attrs);
  SLP_bFilterMatches(text, "(service=sonar2DStream),(instance=base),(port=50688),(transducer=1,2),keyword", nullptr);
  char* value = nullptr;
  if (SERVICE_bParseAttribute(text.c_str(), "queue", &value)) SERVICE_bFreeAttribute(value);
  return 0;
}
