// The navigation data service between the units of a boat: its messages,
// the table of peer units and the handlers of the navigation task's network
// mailbox.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_types.h"
#include "navdata/t_nav_data.h"
#include "system/t_slp_client_msg.h"

// The body of GMSG_ID_NAV_REQUEST_DATA: registerFlag 1 asks a unit for its
// waypoints (and for their updates), 0 withdraws; source is a user word kept
// with the registration.
typedef struct {
  U32 registerFlag;
  S32 source;
} NAVRequestDataType;
static_assert(sizeof(NAVRequestDataType) == 8);

extern const G_DATA_TYPE DT_NAV_REQUEST_DATA;

// Status values of the answers to a request; a request that got no answer
// in time comes back from the message layer as GMSG_STATUS_TIMEOUT.
constexpr U32 NAV_STATUS_ACCEPTED = 0x1A0000;
constexpr U32 NAV_STATUS_REFUSED = 0x1A0001;

// What a waypoint slice does with the slots it covers.
typedef enum : S32 { NAV_NETWORK_OP_ADD = 0, NAV_NETWORK_OP_EDIT = 1, NAV_NETWORK_OP_DELETE = 2 } NAV_NETWORK_OP;

// One waypoint record as it travels: the 28-byte little-endian image of the
// flash files (T_NAV_DATA_vEncodeWaypoint).
typedef struct {
  U8 au8Image[28];
} NAV_WAYPOINT_IMAGE;
static_assert(sizeof(NAV_WAYPOINT_IMAGE) == 28);
extern const G_DATA_TYPE DT_WAYPOINT_TYPE;

// The body of GMSG_ID_NAV_RECEIVE_DATA: s32Count slots from s32StartIndex
// on, and the records carried (NAV_WAYPOINT_IMAGE; none for a delete).
typedef struct {
  S32 s32NetworkOperation;  // NAV_NETWORK_OP
  S32 s32StartIndex;
  S32 s32Count;
  DYNAMIC_ARRAY dwtDynamicArray;
} DynamicWaypointArraySlice;
extern const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_SLICE;

// The navigation task's message map.
extern const GMSG_MAP_INFO s_NAV_MsgMapInfo[];

// The routine that sends waypoint updates to the peers: address 0 for every
// unit that asked for this unit's waypoints, else that peer alone.
typedef void (*NAV_WAYPOINT_CALLBACK)(U32 u32Address, U16 u16Slot, U16 u16Count, const void* pRecords, S32 eOp);
// The navigation task's routine (pRecords: WAYPOINT records, or null).
void T_NAV_vWaypointCallback(U32 u32Address, U16 u16Slot, U16 u16Count, const void* pRecords, S32 eOp);

// Reads this unit's own address into the peer table; TRUE (and the routine
// kept) when the unit has one.
BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfWaypointCallback);
// The waypoint space of a unit's address (0 for this unit), -1 for a unit
// that is not a peer.
int T_NAV_NETWORK_nGetPeer(U32 u32Address);
// Takes a peer: 0 for this unit, the space of a known peer, else the first
// free entry of 1..3 (its space emptied first); -1 when all are taken.
int T_NAV_NETWORK_nAddPeer(U32 u32Address);
// Drops a peer and empties its space: the space, or -1 for this unit and
// units that are no peers.
int T_NAV_NETWORK_nDeletePeer(U32 u32Address);
// The used-slot count of the address's space, -1 when it is no peer.
int T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32Address);
// Copies u16Count records of the address's space from u16Slot on (a slot
// past the table reads as free); FALSE when the address is no peer.
BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32Address, U16 u16Slot, U16 u16Count, WAYPOINT* pRecords);
// Applies a received slice to the space of the peer at the address; FALSE
// for an address of no peer's space (this unit's space is never written
// from the network) and an unknown operation.
BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32Address, U16 u16Slot, U16 u16Count, const WAYPOINT* pRecords,
                                       NAV_NETWORK_OP eOp);
// Asks the unit at the address (network order) for its waypoints (1) or
// withdraws (0), remembered so that only its own answer makes it a peer.
// The request goes out through the outbox (below): TRUE once it is there.
BOOLEAN T_NAV_NETWORK_bRequestWaypoints(U32 u32Address, U32 u32Port, U32 u32RegisterFlag);
// Tells the unit at the address that this one no longer asks for its
// waypoints (a message that wants no answer), through the outbox.
void T_NAV_NETWORK_vWithdraw(U32 u32Address, U32 u32Port);
// Everything the sharing sends (slices, requests, the answers to requests)
// goes out through the outbox: copied under RES_NAV_DATA, sent by one
// thread of its own in the order posted, holding no lock of the store, so
// that a unit that no longer answers holds up nothing but later sends.
// Waits at most nWaitMs until the outbox is empty and nothing is being
// sent; TRUE when it is.
BOOLEAN T_NAV_NETWORK_bOutboxIdle(S32 nWaitMs);
// A stand-in for the service location of other units' navigation data until
// it is built: PELVAR_NAV_PEER names a unit's address, asked every few
// seconds while it is no peer and sharing is on.
void T_NAV_NETWORK_vStandInPeer(void);

// The ways out of the sharing; the tests put their own in. pvDestinations
// stands in for the navigation task's destination list when not null.
typedef struct {
  BOOLEAN (*pfSend)(const GMSG_ADDRESS* pAddress, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData);
  BOOLEAN (*pfRequest)(const GMSG_ADDRESS* pAddress, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData,
                       U64 u64Token);
  BOOLEAN (*pfReplyWithStatus)(GMSG_INFO* pMsgInfo, U32 u32Status);
  BOOLEAN (*pfDisconnect)(const GMSG_ADDRESS* pAddress);
  void* pvDestinations;
} NAV_NETWORK_TRANSPORT;
// null: gmsg from mailbox 16 and the task's list again. What the outbox
// holds goes out by the old way first.
void T_NAV_NETWORK_vSetTransport(const NAV_NETWORK_TRANSPORT* pTransport);

// Message handlers (the navigation task's thread); each returns TRUE. The
// sender is the connection's real peer, whatever the header claims.
BOOLEAN T_NAV_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NAV_bHandleStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);

// ---- The navigation task's side (t_nav) ---------------------------------------------------
// The navigation data port: 49152 + 64 x 26.
constexpr U16 NAV_SERVICE_PORT = 50816;
// This unit's own navigation data port: NAV_SERVICE_PORT, or PELVAR_NAV_PORT
// (units side by side on one machine); peers are always asked on theirs.
U16 T_NAV_u16OwnPort(void);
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

