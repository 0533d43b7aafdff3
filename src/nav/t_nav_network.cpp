// Least form of the waypoint sharing between units: the peer table holds only
// this unit's own address, every request is refused and nothing received is
// decoded past its header, until the sharing itself is built.
#include "nav/t_nav_network.h"

#include <arpa/inet.h>

#include <cstdio>

#include "common/u_gmsg.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "network/t_ethernet.h"

const G_DATA_TYPE* const DT_NAV_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_SIGNED32, nullptr};
const G_DATA_TYPE DT_NAV_REQUEST_DATA =
    DATATYPE_STRUCT("DT_NAV_REQUEST_DATA", NAVRequestDataType, DT_NAV_REQUEST_DATA_MEMBER_LIST);

// No row names a body descriptor yet, so no body is deserialised.
const GMSG_MAP_INFO s_NAV_MsgMapInfo[] = {
    {GMSG_ID_NAV_REQUEST_DATA, T_NAV_bHandleNewDataRequest, nullptr, nullptr, nullptr},
    {GMSG_ID_NAV_RECEIVE_DATA, T_NAV_bHandleRecieveWaypointArraySlice, nullptr, nullptr, nullptr},
    {GMSG_ID_STATUS, T_NAV_bHandleStatus, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

namespace {

constexpr U32 LOOPBACK = 0x7F000001u;
U32 s_NavPeers[4];  // under resource 9; entry 0 this unit
NAV_WAYPOINT_CALLBACK s_pfWaypointCallback = nullptr;

const char* pcIp(U32 u32Address, char (&text)[16]) {
  const U8* ip = reinterpret_cast<const U8*>(&u32Address);
  snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return text;
}

}  // namespace

BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfWaypointCallback) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 u32Own = 0;
  if (!T_ETHERNET_bGetLocalAddress(&u32Own)) return FALSE;
  s_NavPeers[0] = u32Own;
  s_pfWaypointCallback = pfWaypointCallback;
  return TRUE;
}

int T_NAV_NETWORK_nGetPeer(U32 u32Address) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (u32Address == 0 || u32Address == htonl(LOOPBACK) || u32Address == s_NavPeers[0]) return 0;
  for (int i = 1; i < 4; i++)
    if (s_NavPeers[i] == u32Address) return i;
  return -1;
}

int T_NAV_NETWORK_nDeletePeer(U32 u32Address) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nSpace = T_NAV_NETWORK_nGetPeer(u32Address);
  if (nSpace <= 0) return -1;
  s_NavPeers[nSpace] = 0;
  return nSpace;
}

// The sender is named by the connection's real peer address, never by the
// address its header claims.
BOOLEAN T_NAV_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  char text[16];
  log_me("navigation: data request from %s refused, waypoints are not shared yet",
         pcIp(pMsgInfo->u32PeerAddress, text));
  U_GMSG_bReplyWithStatus(Mailbox, pMsgInfo, NAV_STATUS_REFUSED);
  return TRUE;
}

BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  char text[16];
  log_me("navigation: waypoint slice from %s dropped", pcIp(pMsgInfo->u32PeerAddress, text));
  return TRUE;
}

BOOLEAN T_NAV_bHandleStatus(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }
