// The navigation data service between the units of a boat: its messages,
// the table of peer units and the handlers of the navigation task's network
// mailbox.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_types.h"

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
