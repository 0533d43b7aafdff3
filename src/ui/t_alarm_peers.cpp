/*
 * Shares alarm clears with other units over gmsg. Requests to add or drop a peer may be posted
 * from elsewhere, but the list itself changes on the alarm task's thread, so it needs no lock
 * here. Outgoing clears walk that list, and incoming ones are checked against it before they touch
 * the alarm list. Until the network set-up has run, the list pointer is null.
 */
#include "ui/t_alarm_peers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/u_networkdest.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/h_memory.h"
#include "ui/t_alarm.h"

// One entry per field of NETWORK_ALARM_MESSAGE, in the struct's order; a field added there needs
// its entry here, before the closing null.
const G_DATA_TYPE* const DT_NETWORK_ALARM_MESSAGE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_NETWORK_ALARM_MESSAGE =
    DATATYPE_STRUCT("DT_NETWORK_ALARM_MESSAGE", NETWORK_ALARM_MESSAGE, DT_NETWORK_ALARM_MESSAGE_MEMBER_LIST);

// Registered without a count, so the zero row must stay last.
const GMSG_MAP_INFO s_ALARM_MsgMapInfo[] = {
    {GMSG_ID_ALARM_RECEIVE_DATA, T_ALARM_bHandleDataRecieve, &DT_NETWORK_ALARM_MESSAGE, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

namespace {

void* networkDestinations = nullptr;  // the alarm task's thread only
BOOLEAN s_bNetworkSetUp = FALSE;
T_ALARM_ADDRESS_READY s_pfnAddressReady = nullptr;  // set at start

// The address is copied into the message, so the caller's need not outlive the call.
BOOLEAN bPostPeer(const GMSG_ADDRESS* pAddress, BOOLEAN bAdd) {
  if (!pAddress) return FALSE;
  auto* m = static_cast<ALARM_NETWORK_PEER_ADD_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(ALARM_NETWORK_PEER_ADD_MSG)));
  if (!m) return FALSE;
  memset(static_cast<void*>(m), 0, sizeof *m);
  m->header.Cmd = CMD_ID_ALARM_ADD_PEER;
  m->bAdd = bAdd;
  memcpy(&m->gmsgAddress, pAddress, sizeof m->gmsgAddress);
  // A block that was sent belongs to the alarm task; only a refused one is still ours to free.
  if (L_MBOX_Send(M_ALARM, m, 3, 0) != 0) {
    H_MEMORY_vFree(m);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

U16 T_ALARM_u16OwnPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_ALARM_PORT", ALARM_SERVICE_PORT, TRUE); }
// Falls back to the own port: with only PELVAR_ALARM_PORT set to 50800, both ports are 50800.
U16 T_ALARM_u16PeerPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_ALARM_PEER_PORT", T_ALARM_u16OwnPort(), TRUE); }
void* T_ALARM_pvPeers(void) { return networkDestinations; }

BOOLEAN U_ALARM_bAddPeer(const GMSG_ADDRESS* pAddress) { return bPostPeer(pAddress, TRUE); }
BOOLEAN U_ALARM_bRemovePeer(const GMSG_ADDRESS* pAddress) { return bPostPeer(pAddress, FALSE); }

void T_ALARM_vSetAddressReady(T_ALARM_ADDRESS_READY pfnReady) { s_pfnAddressReady = pfnReady; }

void T_ALARM_SetupNetworkInterface(void) {
  // Returns early until the address is ready, so repeated calls are harmless, and after success
  // the flag prevents a second registration or a new list that would lose the peers.
  if (s_bNetworkSetUp || s_pfnAddressReady == nullptr || !s_pfnAddressReady()) return;
  U_GMSG_bRegisterMailbox(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, s_ALARM_MsgMapInfo, T_ALARM_u16OwnPort());
  networkDestinations = U_NETWORKDEST_pvNew();
  s_bNetworkSetUp = TRUE;
}

void T_ALARM_vAddPeer(const ALARM_NETWORK_PEER_ADD_MSG* pMsg) {
  // The message is const, so the port is replaced in a copy.
  GMSG_ADDRESS address = pMsg->gmsgAddress;
  address.u.Socket.u32Port = T_ALARM_u16PeerPort();
  U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &address, pMsg->bAdd, 0);
}

BOOLEAN T_ALARM_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg) {
  return U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &pMsg->Address, FALSE, 0);
}

BOOLEAN T_ALARM_bSendToNetworkDestinations(BOOLEAN bActivate, U32 u32Priority) {
  // NO_ALARM (-1) travels as 0xFFFFFFFF, which the receiver's range check drops.
  NETWORK_ALARM_MESSAGE message = {bActivate ? 1u : 0u, u32Priority};
  U32 index = 0, user = 0;
  while (const GMSG_ADDRESS* pAddress = U_NETWORKDEST_gapNext(networkDestinations, &index, &user)) {
    char text[32];
    char key[64];
    // The key holds the peer's address, so failure and recovery are logged for each peer
    // separately.
    snprintf(key, sizeof key, "T_ALARM_bSendToNetworkDestinations: %s", GMSG_pcAddressText(pAddress, text));
    // A failed send does not end the walk: the remaining peers are still told, and the result
    // stays TRUE.
    if (!U_GMSG_bSendMsgNoReply(M_ALARM, pAddress, GMSG_ID_ALARM_RECEIVE_DATA, &DT_NETWORK_ALARM_MESSAGE, &message, 0))
      L_LOG_bFailure(key, "%s: alarm %d not sent", key, (int)u32Priority);
    else
      L_LOG_vRecovered(key);
  }
  return TRUE;
}

BOOLEAN T_ALARM_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2) {
  (void)Mailbox;
  (void)pvParam1;
  (void)pvParam2;
  const auto* body = pMsgInfo ? static_cast<const NETWORK_ALARM_MESSAGE*>(pMsgInfo->pStructMsg) : nullptr;
  if (!body) return TRUE;
  const U32 peer = pMsgInfo->u32PeerAddress;
  if (!U_NETWORKDEST_bHasAddress(networkDestinations, peer)) {
    // The bytes print in memory order, which reads correctly for an address kept in network order.
    const U8* ip = reinterpret_cast<const U8*>(&peer);
    log_me("T_ALARM_bHandleDataRecieve: alarm clear from %u.%u.%u.%u, not a peer: ignored", ip[0], ip[1], ip[2], ip[3]);
    return TRUE;
  }
  // The comparison is unsigned, so 79 is the highest kind that passes and the cast below stays
  // within the enum.
  if (body->activate != 0 || body->priority >= NUMBER_OF_SUPPORTED_ALARMS) return TRUE;
  if (T_ALARM_bClearFromPeer(static_cast<ALARM_PRIORITY>(body->priority))) {
    const U8* ip = reinterpret_cast<const U8*>(&peer);
    log_me("T_ALARM_bHandleDataRecieve: alarm %u cleared by peer %u.%u.%u.%u", body->priority, ip[0], ip[1], ip[2], ip[3]);
  }
  return TRUE;
}
