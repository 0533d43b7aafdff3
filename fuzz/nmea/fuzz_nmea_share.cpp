// libFuzzer target: the bodies of the GPS sharing messages another unit
// sends, taken as the NMEA task takes them. Each record of the input is a
// header byte (low three bits: the message of the task's map; next two:
// the sender: the server in use, a unit on the subnet, one off it, or
// address 0; top bit: whether sends to clients fail), a length byte and
// that many body bytes. The body is deserialised by the map's descriptor
// as the gmsg layer does and, when it holds a value, handed to the map's
// handler; sentences the client took go through the task to the parser.
// State carries over between records and inputs, as on a unit running for
// hours. After every record: at most 16 clients, each from the subnet;
// the server in use unchanged by any message.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <arpa/inet.h>

#include <vector>

#include "common/gmsg.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "network/t_ethernet.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_share.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"

namespace {

bool s_bFail = false;
BOOLEAN bSend(const GMSG_ADDRESS*, U32, const G_DATA_TYPE*, void*) { return s_bFail ? FALSE : TRUE; }
void vSent(U8 u8Port, const U8* p, S32 n) {
  if (u8Port > 3 || p == nullptr || n < 0 || n > 400) abort();
}
U32 s_u32Millis = 0;
void vSleep(TICKS t) { s_u32Millis += static_cast<U32>(t); }
U32 u32Now(void) { return s_u32Millis; }

U32 Ip(const char* s) {
  in_addr a{};
  inet_aton(s, &a);
  return a.s_addr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static U32 s_u32Server = 0;
  static bool bReady = false;
  if (!bReady) {
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vInit();
    T_NMEA_vSetClock(vSleep, u32Now);
    T_NMEA_vSetTransmitTap(vSent);
    T_NMEA_vSetShareSender(bSend);
    T_NMEA_vShareSetup(0);
    // Registered with a server on this unit's own subnet, whatever that is
    // here (the loopback address when the machine has no interface).
    U32 local = 0, mask = 0;
    if (!T_ETHERNET_bGetSubnet(&local, &mask)) local = Ip("127.0.0.1");
    NETWORK_REGISTER_4DATA_MESSAGE m{};
    m.bRegister = TRUE;
    m.ip = local;
    m.userData = 1;
    T_NMEA_bHandleServerConnection(&m);
    s_u32Server = T_NMEA_u32ServerAddress();
    if (s_u32Server == 0) abort();
    bReady = true;
  }
  U32 local = 0, mask = 0xFFFFFFFFu;
  T_ETHERNET_bGetSubnet(&local, &mask);
  const U32 aPeers[4] = {s_u32Server, (local & mask) | (~mask & Ip("0.0.0.77")), Ip("203.0.113.9"), 0};
  size_t at = 0;
  while (at + 2 <= size) {
    const U8 head = data[at];
    const size_t n = data[at + 1] <= size - at - 2 ? data[at + 1] : size - at - 2;
    std::vector<U8> body(data + at + 2, data + at + 2 + n);
    at += 2 + n;
    const GMSG_MAP_INFO& row = s_NMEA_MsgMapInfo[(head & 7) % 5];
    s_bFail = (head & 0x80) != 0;
    GMSG_HEADER header{};
    header.u32MsgSignature = GMSG_SIGNATURE;
    header.u32MsgSize = static_cast<U32>(body.size());
    GMSG_INFO info{};
    info.pMsgHeader = &header;
    info.pRawMsg = body.empty() ? nullptr : body.data();
    info.bReceived = TRUE;
    info.u32PeerAddress = aPeers[(head >> 3) & 3];
    if (GMSG_bParse(&info, row.pDataType) && info.pStructMsg != nullptr) {
      row.pfHandler(M_NMEA, &info, row.pvParam1, row.pvParam2);
      row.pDataType->pfDeallocate(info.pStructMsg, TRUE, row.pDataType);
    }
    // Sentences of the local receiver go out to the clients.
    T_NMEA_bSendToNetworkDestinations("GPGLL,4916.45,N,12311.12,W,225444,A*31", ID_INTERNAL_GPS);
    while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) {
      T_NMEA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
      H_MEMORY_vDumpMail(p);
    }
    if (T_NMEA_nClientCount() > NMEA_MAX_CLIENTS) abort();
    if (T_NMEA_bClientRecord(aPeers[2], nullptr, nullptr, nullptr)) abort();
    if (T_NMEA_u32ServerAddress() != s_u32Server) abort();
  }
  return 0;
}
