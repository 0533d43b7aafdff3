// libFuzzer target: attribute lists of other units' services as the
// service-location client reads them from its directory. The input, cut at
// each newline, is the directory's entries: every lookup runs against them
// (each value read is checked before use), the whole-attribute filters
// match them, and a multicast join request made from them names only a
// group of 239.0.0.0/8. A value read and escaped again reads back the same.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "common/service.h"
#include "common/slp.h"
#include "common/u_service_directory.h"
#include "common/u_utils.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "network/t_slp_client.h"
#include "network/t_sudp_in.h"
#include "kernel/h_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  if (size > 0x4000) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  ServiceDirectoryType* dir = U_SERVICE_DIRECTORY_pNew();
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string entry = input.substr(start, end - start);
    if (entry.find('\0') == std::string::npos) U_SERVICE_DIRECTORY_bAddElement(dir, U_UTILS_strdup(entry.c_str()));
    start = end + 1;
  }
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(dir);

  // Every entry's values: a value escaped and read again is the same.
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(dir); ++i) {
    const char* e = U_SERVICE_DIRECTORY_u32GetItem(dir, i);
    for (const char* tag : {"service", "instance", "address", "port", "unitname", "macaddress", "multicastaddress"}) {
      char* v = nullptr;
      if (!SERVICE_bParseAttribute(e, tag, &v)) continue;
      const std::string list = std::string("(") + tag + "=" + SLP_Escape(v, FALSE) + ")";
      char* again = nullptr;
      if (!SERVICE_bParseAttribute(list.c_str(), tag, &again) || std::string(again) != v) __builtin_trap();
      if (!T_SLP_CLIENT_bEntryMatches(list.c_str(), list.c_str())) __builtin_trap();
      SERVICE_bFreeAttribute(again);
      SERVICE_bFreeAttribute(v);
    }
    U32 ip = 0, port = 0;
    if (T_SLP_CLIENT_bGetServerFromMACFromItem(e, 0, &ip, &port) && (port == 0 || port > 65535)) __builtin_trap();
  }

  const U32 mac = 0x000005;
  U32 ip = 0, port = 0, state = 0;
  char server[16], group[16];
  T_SLP_CLIENT_u32GetMACFromAddress(0x0501A8C0u);
  if (T_SLP_CLIENT_bGetServerFromMAC("(service=sonar2DStream)", mac, &ip, &port) && (port == 0 || port > 65535))
    __builtin_trap();
  T_SLP_CLIENT_bGetServerFromMACAndInstance("(service=gpsStream)", mac, "aux", &ip, &port);
  T_SLP_CLIENT_bFindRadarMasterService(server, group, &state);
  if (state != 0 && state != 3 && state != 4) __builtin_trap();
  T_SLP_CLIENT_u32GetTransducerFromServerIP(0x0501A8C0u, 50688, 0);
  T_SLP_CLIENT_u32GetSupportedBeams(0x0501A8C0u, 50688, 3);
  T_SLP_CLIENT_vRegisterForMulticast(FCID("SN2D"), "(service=sonar2DStream)", mac, TRUE);
  while (RTXCMSG* m = L_MBOX_Receive(M_SUDPIN)) {
    const auto* r = reinterpret_cast<const MSG_SUDP_IN_REGISTER*>(m);
    if (r->mcastAddress[15] != 0 || std::string(r->mcastAddress).compare(0, 4, "239.") != 0) __builtin_trap();
    H_MEMORY_vDumpMail(m);
  }
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  return 0;
}
