// Random bytes as what a unit sends to the navigation data service: the
// first byte picks the sender (a peer, this unit itself, a stranger), the
// rest is a stream of messages, each 72-byte header checked by the gmsg
// decoder and its body read with the descriptor of the navigation task's map
// (request, waypoint slice, status) before its handler takes it. Nothing may
// read or write past a message or a table, and this unit's own waypoints
// must come through unchanged.
#include <arpa/inet.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/gmsg.h"
#include "fuzz_base.h"
#include "common/u_networkdest.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "nav/t_nav_network.h"
#include "navdata/t_nav_store.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

std::string s_base;

BOOLEAN bSend(const GMSG_ADDRESS*, U32, const G_DATA_TYPE*, void*) { return TRUE; }
BOOLEAN bRequest(const GMSG_ADDRESS*, U32, const G_DATA_TYPE*, void*, U64) { return TRUE; }
BOOLEAN bReply(GMSG_INFO*, U32) { return TRUE; }
BOOLEAN bDisconnect(const GMSG_ADDRESS*) { return TRUE; }
NAV_NETWORK_TRANSPORT s_transport = {bSend, bRequest, bReply, bDisconnect, nullptr};

WAYPOINT s_aOwn[2];

void vSetUp(void) {
  if (!s_base.empty()) return;
  s_base = FUZZ_sBaseFolder("navnet");
  unsetenv("PELVAR_NETIF");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, 2);
  T_NAV_vInitTracksWaypointsRoutes();
  s_transport.pvDestinations = U_NETWORKDEST_pvNew();
  T_NAV_NETWORK_vSetTransport(&s_transport);
  T_NAV_NETWORK_bInit(T_NAV_vWaypointCallback);
  for (int i = 0; i < 2; i++) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.pt = POINT{i * 1000, 5000};
    snprintf(w.sName, sizeof w.sName, "OWN%d", i);
    T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  }
  memcpy(s_aOwn, s_Waypoint[0], sizeof s_aOwn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  if (size < 1) return 0;
  static const U32 senders[] = {htonl(0x7F000002), htonl(0x7F000001), htonl(0x7F000009)};
  const U32 from = senders[data[0] % 3];
  if (T_NAV_NETWORK_nGetPeer(htonl(0x7F000002)) != 1) T_NAV_NETWORK_nAddPeer(htonl(0x7F000002));
  size_t at = 1;
  for (int n = 0; n < 8 && size - at >= (size_t)GMSG_HEADER_SIZE; n++) {
    GMSG_HEADER header;
    if (!GMSG_bDecodeHeader(data + at, &header) || header.u32MsgSize > GMSG_MAX_BODY_SIZE ||
        header.u32MsgSize > size - at - GMSG_HEADER_SIZE)
      break;
    auto* block = static_cast<U8*>(H_MEMORY_pvMallocNoWait(GMSG_HEADER_SIZE + header.u32MsgSize));
    if (block == nullptr) break;
    memcpy(block, &header, sizeof header);
    memcpy(block + GMSG_HEADER_SIZE, data + at + GMSG_HEADER_SIZE, header.u32MsgSize);
    at += GMSG_HEADER_SIZE + header.u32MsgSize;
    GMSG_INFO info{};
    info.pMsgHeader = reinterpret_cast<GMSG_HEADER*>(block);
    info.pRawMsg = header.u32MsgSize ? block + GMSG_HEADER_SIZE : nullptr;
    info.bReceived = TRUE;
    info.u32PeerAddress = from;
    info.u64Connection = 1;
    GMSG_MAILBOX mailbox{};
    mailbox.RtxcMailbox = M_NAV;
    mailbox.pMsgMapInfoArray = s_NAV_MsgMapInfo;
    GMSG_bHandleMsg(&mailbox, &info);
    GMSG_bFree(&info);
  }
  // What the handlers sent goes out before the next input.
  if (!T_NAV_NETWORK_bOutboxIdle(60000)) abort();
  // This unit's own space is never written from the network.
  if (memcmp(s_aOwn, s_Waypoint[0], sizeof s_aOwn) != 0) abort();
  return 0;
}
