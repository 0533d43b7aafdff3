// The network sonar on the ping task: the serving side (client lists,
// registration, control synchronisation and control changes in both
// directions, ping depths, lost clients, the multicast copy of each ping)
// and the ping task's part of the client side (connection, depth report).
// Messages are gmsg messages of service class 24 on the ping task's port.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_types.h"
#include "sonar/u_ping.h"

// ---- Message bodies ----------------------------------------------------------------------

typedef struct {
  U32 registerFlag;    // 1 register, 0 unregister
  U32 pingArrayLimit;  // the largest sample count the client takes
  U32 u32SonarSource;  // 0..3
} sonarRequestDataType;

typedef struct {
  U32 fcid;
  U32 value;   // the item's four raw bytes
  U32 advise;  // 0 a change to pass on, 1 a change only applied
} controlChangeType;

typedef struct {
  float fActualDepthToListen;
  float fActualDepthToPing;
} sonarPingDepthType;

typedef struct {
  U32 u32SupportedBeams;
  U32 u32TransducerId;
} sonarTransducerChangeType;

extern const G_DATA_TYPE DT_SONAR_REQUEST_DATA;
extern const G_DATA_TYPE DT_CONTROL_CHANGE;
extern const G_DATA_TYPE DT_SONAR_PING_DEPTH;
extern const G_DATA_TYPE DT_SONAR_TRANSDUCER_CHANGE;
extern const GMSG_MAP_INFO s_PING_MsgMapInfo[];

// Destinations a server keeps, and the failed sends after which a client
// is dropped.
constexpr U32 SONAR_MAX_CLIENTS = 20;
constexpr U32 SONAR_CLIENT_MAX_SEND_ERRORS = 12;

// The ping task's gmsg port: 50688, or PELVAR_SONAR_PORT; the port of the
// other units: PELVAR_SONAR_PEER_PORT, else the own one.
U16 T_N_PING_u16OwnPort(void);
U16 T_N_PING_u16PeerPort(void);
// Registers the ping task's gmsg mailbox once the unit has an address.
void T_N_PING_vSetupNetwork(void);

// ---- Server ---------------------------------------------------------------------------------

// TRUE when a request may be taken from the peer: a flag of 0 or 1, a
// source 0..3, and a peer on the local subnet of the unit's interface
// (u32Local, u32Netmask, all network order). Otherwise a log line.
BOOLEAN T_N_PING_bRequestAcceptable(const sonarRequestDataType* pRequest, U32 u32Peer, U32 u32Local,
                                    U32 u32Netmask);
BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_N_PING_bHandleTransducerChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_N_PING_bHandleNiceMessageAboutSomethingInThePast(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                                           void* pvParam2);

// The registration of one client (address network order) for a source, as
// the request handler does it; the peer is not checked here.
void T_N_PING_vRegisterClient(U32 u32Client, U32 u32Source, U32 u32SampleLimit);
void T_N_PING_vUnregisterClient(U32 u32Client, U32 u32Source);
BOOLEAN T_N_PING_bRegisterNetworkDestination(U32 u32List, U32 u32Address, BOOLEAN bRegister,
                                             U32 u32MaximumSampleCount);
BOOLEAN T_N_PING_bSynchronizeNewClientControls(U32 u32Address, U32 u32SonarSource);
BOOLEAN T_N_PING_bCheckActiveClientList(U32 u32SonarSource);
BOOLEAN T_N_PING_bIsClientOf(U32 u32Address, U32 u32SonarSource);
BOOLEAN T_N_PING_bActiveClients(void);
void T_N_PING_vSetClientLost(BOOLEAN bSet);
void T_N_PING_vReset2DAdvClients(void);
// Forgets every client (shutdown, factory reset).
void T_N_PING_vDropAllClients(void);
// The sample limit and failed sends of a destination; FALSE when none.
BOOLEAN T_N_PING_bClientRecord(U32 u32Address, U32* pu32Limit, U32* pu32Errors);

// A change of a control or setting: applied to the twin where this unit
// shows the source, passed to the clients (never back to the origin, not at
// all when advise is set) and, for a control of a source taken from a
// server, to that server. pu32Origin: the address it came from, or null.
BOOLEAN T_N_PING_bControlChangeSend(U32 fcid, U32 value, U32 advise, const U32* pu32Origin);
// The same reaction on a received change from a peer (network order).
void T_N_PING_vControlChangeFrom(U32 u32Peer, const controlChangeType* pChange);
// Set when a client changed the side-looking range of this unit's own
// transducer: the history task then leaves the 360 range as it is.
BOOLEAN T_N_PING_bSyncLocalSideScanRange(void);
void T_N_PING_vResetLocalSideScanRangeCondVar(void);
// A client's depths to listen and to ping (metres, at least 10); 0 while none.
void T_N_PING_vGetNetworkDepths(float* pfDepthToListen, float* pfDepthToPing);
// A gmsg connection closed or a monitor timed out.
BOOLEAN T_N_PING_bHandlePeerDisconnect(U32 u32Address, BOOLEAN bCauseServerMonitorTimeout);

// GMSG_ID_SONAR_TRANSDUCER_CHANGE {beam bits, id} to every client.
void T_N_PING_vSendTransducerChange(U32 u32Transducer);

// The multicast copy of a live ping for the clients of its source. A
// client's sample limit cuts only its copy, never the descriptor.
void T_N_PING_vSendToNetworkDestinations(const PING_DESCRIPTOR* p, U32 u32Source);

// ---- Client side on the ping task -----------------------------------------------------

// GMSG_ID_SONAR_REQUEST_DATA {register ? 1 : 0, 55,000 or 0, source}.
BOOLEAN T_N_PING_bSendSonarRequest(U32 u32ServerIP, U32 u32ServerPort, BOOLEAN bRegister, U32 u32Source);
// Gives the source up at the server: GMSG_ID_SONAR_REQUEST_DATA {0, 0,
// source}, and, whether or not that was sent, when the server is the one
// stored for the source: its monitor stopped, its address cleared, the
// source DISCONNECTED, no longer an alarm peer. Nothing for address 0.
void T_N_PING_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32Source);
// The bookkeeping of that, without the request.
void T_N_PING_vForgetServer(U32 u32ServerIP, U32 u32Source);
// Every source taken from a server is given up there and no longer taken
// from the network (factory reset, shutdown).
void T_N_PING_vUnregisterFromAllServers(void);
// The server answered: the source becomes CONNECTED and its pings are used.
void T_N_PING_vSetConnected(U32 u32Source);
void T_N_PING_vServerHeard(U32 u32Source);
void T_N_PING_vSendDepthReport(U32 u32Source);
// The transducer of the server of a source (a transducer change, or what
// its pings name): written to the source's "YST1".."YST4" when it differs.
void T_N_PING_vSetServerTransducer(U32 u32Source, U32 u32Transducer);

// ---- Tests ----------------------------------------------------------------------------------

// The sends to peers and groups; null restores the gmsg ones.
typedef BOOLEAN (*T_N_PING_SEND_FN)(U32 u32Address, U16 u16Port, U32 u32MsgId, const G_DATA_TYPE* pType,
                                    void* pData);
typedef BOOLEAN (*T_N_PING_MULTICAST_FN)(U32 u32Group, U16 u16Port, const U8* pau8Image, U32 u32Length);
void T_N_PING_vSetSenders(T_N_PING_SEND_FN pfnSend, T_N_PING_MULTICAST_FN pfnMulticast);
// As a client's change of this unit's side-looking range would leave it.
void T_N_PING_vSetLocalSideScanRangeCondVar(void);
