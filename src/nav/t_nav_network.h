// The navigation data service between the units of a boat: its messages,
// the table of peer units and the handlers of the navigation task's network
// mailbox.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_types.h"
#include "network/t_slp_client.h"

// The body of GMSG_ID_NAV_REQUEST_DATA: registerFlag 1 asks a unit for its
// waypoints (and for their updates), 0 withdraws; source is a user word kept
// with the registration.
typedef struct {
  U32 registerFlag;
  S32 source;
} NAVRequestDataType;
static_assert(sizeof(NAVRequestDataType) == 8);

extern const G_DATA_TYPE DT_NAV_REQUEST_DATA;

// Status values of the answers to a request.
constexpr U32 NAV_STATUS_ACCEPTED = 0x1A0000;
constexpr U32 NAV_STATUS_REFUSED = 0x1A0001;

// The navigation task's message map.
extern const GMSG_MAP_INFO s_NAV_MsgMapInfo[];

// The routine that sends waypoint updates to the peers.
typedef void (*NAV_WAYPOINT_CALLBACK)(U32 u32Address, U16 u16Slot, U16 u16Count, const void* pRecords, S32 eOp);

// Reads this unit's own address into the peer table; TRUE (and the routine
// kept) when the unit has one.
BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfWaypointCallback);
// The waypoint space of a unit's address (0 for this unit), -1 for a unit
// that is not a peer.
int T_NAV_NETWORK_nGetPeer(U32 u32Address);
// Drops a peer: its space, or -1 for this unit and units that are no peers.
int T_NAV_NETWORK_nDeletePeer(U32 u32Address);

// Message handlers (the navigation task's thread). Until waypoints are
// shared, a request is refused (status NAV_STATUS_REFUSED), a slice dropped
// and a status ignored, and no body is decoded.
BOOLEAN T_NAV_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// ---- The navigation task's side (t_nav) ---------------------------------------------------
// The navigation data port: 49152 + 64 x 26.
constexpr U16 NAV_SERVICE_PORT = 50816;
// Registers mailbox 16 with the message service on the navigation data port
// once the unit has its address and the message service runs; nothing once
// registered. Tried before every wait and on every change of "IERD".
void T_NAV_SetupNetworkInterface(void);
// TRUE once the service is registered.
BOOLEAN T_NAV_bNetworkRegistered(void);
// CMD_ID_NETWORK_REGISTER_4DATA: a unit with navigation data appeared
// (request its data while "SEND" is on) or went away (withdraw the request;
// address 0: from every peer).
BOOLEAN T_NAV_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
// Withdraws the request from every destination that is a peer, drops the
// peers and starts an empty destination list (shutdown and server loss).
void T_NAV_vUnregisterForAllNetworkData(void);
// The destination list of the service (null before registration).
void* T_NAV_pvNetworkDestinations(void);

