// libFuzzer target: sentence texts straight into the parser, as the framer
// and the network hand them over (the text after "$" or "!", at most 149
// characters). The first byte chooses the port (external and internal
// serial, network, NMEA 2000) and the unit's state; the rest is cut into
// sentences at its line ends. Whatever the text, the parser must stay within
// its fields, its 12 used satellites and 20 satellite slots, and send
// nothing but bounded command sentences.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "nmea/t_nmea_gps.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"
#include "fuzz_nmea.h"

namespace {

U32 s_u32Millis = 0;
void vSleep(TICKS t) { s_u32Millis += static_cast<U32>(t); }
U32 u32Now(void) { return s_u32Millis; }

void vSent(U8 u8Port, const U8* p, S32 n) {
  if (u8Port > 3 || p == nullptr || n < 0 || n > 400) abort();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool bReady = false;
  if (!bReady) {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_NMEA_vSetClock(vSleep, u32Now);
    T_NMEA_vSetTransmitTap(vSent);
    bReady = true;
  }
  if (size < 1) return 0;
  static const S32 aStates[] = {STATE_NORMAL_RUN, STATE_INLINE_TEST, STATE_SIMULATION, STATE_NORMAL_RUN};
  static const GPS_SOURCE_ID aPorts[] = {ID_EXTERNAL_GPS, ID_INTERNAL_GPS, ID_NETWORK_GPS, ID_NMEA2K_GPS};
  FUZZ_vNmeaState(aStates[(data[0] >> 2) % 4]);
  NMEA_PORT_INFO* port = T_NMEA_pGetPortInfo(aPorts[data[0] % 4]);
  if (port == nullptr) abort();
  // A port once marked as AIS stays so; start each input afresh.
  port->bChannelIsAIS = FALSE;
  char text[NMEA_FRAME_SIZE];
  size_t at = 1;
  while (at < size) {
    size_t n = 0;
    while (at < size && data[at] != '\n' && n < sizeof text - 1) text[n++] = static_cast<char>(data[at++]);
    if (at < size && data[at] == '\n') ++at;
    text[n] = '\0';
    s_u32Millis += 250;
    T_NMEA_vParseSentence(text, port);
    if (port->pnSatsInUse != nullptr)
      for (int i = 0; i < 12; ++i)
        if (port->pnSatsInUse[i] < -2147483647) abort();
  }
  while (RTXCMSG* p = L_MBOX_Receive(M_BT_REMOTE)) H_MEMORY_vDumpMail(p);
  while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(p);
  return 0;
}
