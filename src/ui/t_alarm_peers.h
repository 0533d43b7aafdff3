// Alarm peers: the units that share this unit's alarm clears. When a kind
// is cleared here (by its source or by the user), the alarm task sends a
// network alarm message (GMSG_ID_ALARM_RECEIVE_DATA) to every peer; a peer
// that lists the kind drops it without telling anybody else. A clear is taken
// only from a unit on the peer list, judged by the connection's real peer
// address; from anyone else it is logged and ignored.
#pragma once

#include "common/gmsg.h"
#include "common/u_gmsg.h"

// CMD_ID_ALARM_ADD_PEER to the alarm task.
typedef struct {
  GENERIC_MESSAGE header;
  BOOLEAN bAdd;              // TRUE add, FALSE drop
  GMSG_ADDRESS gmsgAddress;  // the alarm task puts its own service port on it
} ALARM_NETWORK_PEER_ADD_MSG;

// The gmsg body: activate 0 = the kind was cleared (nothing else is ever
// sent or acted on); priority the ALARM_PRIORITY, or 0xFFFFFFFF for none.
typedef struct {
  U32 activate;
  U32 priority;
} NETWORK_ALARM_MESSAGE;
static_assert(sizeof(NETWORK_ALARM_MESSAGE) == 8);

extern const G_DATA_TYPE DT_NETWORK_ALARM_MESSAGE;
extern const GMSG_MAP_INFO s_ALARM_MsgMapInfo[];

// The port of the alarm service (49152 + 64 x 25).
constexpr U16 ALARM_SERVICE_PORT = U_GMSG_u16ServicePort(SERVICE_CLASS_VD_ALARM);

// Post to the alarm task (mailbox M_ALARM, priority 3, no acknowledge); FALSE
// and nothing sent when the heap has no block.
BOOLEAN U_ALARM_bAddPeer(const GMSG_ADDRESS* pAddress);
BOOLEAN U_ALARM_bRemovePeer(const GMSG_ADDRESS* pAddress);

// Whether the unit's network address is ready (the network task's answer),
// wired at start by the program; until it is set the address is never
// ready and the alarms stay on this unit.
typedef BOOLEAN (*T_ALARM_ADDRESS_READY)(void);
void T_ALARM_vSetAddressReady(T_ALARM_ADDRESS_READY pfnReady);

// ---- The alarm task's side ----------------------------------------------------
// Before each wait: once the unit's address is ready, registers the alarm
// mailbox for gmsg and creates the peer list (once; never undone).
void T_ALARM_SetupNetworkInterface(void);
void T_ALARM_vAddPeer(const ALARM_NETWORK_PEER_ADD_MSG* pMsg);
BOOLEAN T_ALARM_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg);
// One network alarm message to every peer (bActivate is always FALSE).
BOOLEAN T_ALARM_bSendToNetworkDestinations(BOOLEAN bActivate, U32 u32Priority);
BOOLEAN T_ALARM_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// The alarm port this unit listens on and puts on its peers' addresses:
// 50752 unless the environment sets PELVAR_ALARM_PORT / PELVAR_ALARM_PEER_PORT
// (two units side by side on one loopback address).
U16 T_ALARM_u16OwnPort(void);
U16 T_ALARM_u16PeerPort(void);
// The peer list (null until the network side is set up); for tests.
void* T_ALARM_pvPeers(void);
