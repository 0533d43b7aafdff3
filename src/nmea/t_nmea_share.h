// GPS sharing between units: a unit with a receiver serves its sentences
// to the units that register with its NMEA task; a unit without one takes
// them from one server as its network GPS port. Also the menu with which a
// unit that is not networked overrides the automatic choice of receiver.
#pragma once

#include "common/gmsg.h"
#include "common/u_gmsg.h"
#include "common/u_server_monitor.h"
#include "kernel/l_types.h"
#include "network/t_slp_client.h"
#include "nmea/t_nmea.h"

// The body of GMSG_ID_NMEA_REQUEST_DATA.
typedef struct {
  U32 registerFlag;  // 1 register, 0 unregister
  U32 source;        // GPS_SOURCE_ID of the server: 6 external, 7 internal
} NMEA_REQUEST_DATA_TYPE;
static_assert(sizeof(NMEA_REQUEST_DATA_TYPE) == 8);
extern const G_DATA_TYPE DT_NMEA_REQUEST_DATA;
// A NUL-terminated text: the sentences, and (empty) the detail requests.
extern const G_DATA_TYPE& DT_DATASTR;

// The task's message map (gmsg service class 22).
extern const GMSG_MAP_INFO s_NMEA_MsgMapInfo[];

constexpr int NMEA_MAX_CLIENTS = 16;
constexpr U32 NMEA_CLIENT_MAX_SEND_ERRORS = 12;  // consecutive, per client
constexpr U32 NMEA_SEND_TIME_LIMIT = 250;
constexpr U32 NMEA_SERVER_MONITOR_MS = 10000;

// The task's own gmsg port (PELVAR_NMEA_PORT, else 50560) and the port of
// its peers (PELVAR_NMEA_PEER_PORT, else its own): two units on one
// loopback address.
U16 T_NMEA_u16OwnPort(void);
U16 T_NMEA_u16PeerPort(void);

// ---- Server ------------------------------------------------------------------
BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleChartGPSData(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
// A request from u32Peer (network order) that the server may act on: from
// its interface's subnet, and a registration well formed.
BOOLEAN T_NMEA_bRequestAcceptable(const NMEA_REQUEST_DATA_TYPE* pRequest, U32 u32Peer, U32 u32Local,
                                  U32 u32Netmask);
// The client bookkeeping (tests): a second registration from one address
// replaces the first; FALSE when 16 other clients are kept.
BOOLEAN T_NMEA_bRegisterClient(U32 u32Address, GPS_SOURCE_ID eSource);
BOOLEAN T_NMEA_bUnregisterClient(U32 u32Address);
int T_NMEA_nClientCount(void);
// A client's record: FALSE when the address is none.
BOOLEAN T_NMEA_bClientRecord(U32 u32Address, GPS_SOURCE_ID* peSource, BOOLEAN* pbDiagMode, U32* pu32Errors);
BOOLEAN T_NMEA_bClientWantsDiagGPSMode(GPS_SOURCE_ID eSourceID);

// ---- Client ------------------------------------------------------------------
BOOLEAN T_NMEA_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
void T_NMEA_vUnregisterForNetworkData(void);
void T_NMEA_vRequestGPSMessageDetail(BOOLEAN bDiagMode);
BOOLEAN T_NMEA_bUsingNetworkServer(void);
U32 T_NMEA_u32ServerAddress(void);  // network order, 0 none
// The view changed ("CVEW"): a client asks its server for the sentence set
// the view needs.
void T_NMEA_vViewChanged(S32 eView);

// ---- Both --------------------------------------------------------------------
BOOLEAN T_NMEA_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout);

// ---- The GPS source menu -------------------------------------------------------
extern const char* const GPS_Receiver_Override[NUM_LANGUAGES];
extern const char* const GPS_Source_Auto[NUM_LANGUAGES];
extern const char* const External_GPS[NUM_LANGUAGES];
extern const char* const Internal_GPS[NUM_LANGUAGES];
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void);
BOOLEAN T_NMEA_bGPSSourceMenuShown(void);

// ---- Set-up and tests --------------------------------------------------------
// The network side came up: the server monitor for the client role.
void T_NMEA_vShareSetup(SERVER_MOINITOR_HANDLE_TYPE hMonitor);
// Sends go to the hook instead of gmsg while one is set (tests, benchmarks).
typedef BOOLEAN (*NMEA_SHARE_SEND_FN)(const GMSG_ADDRESS* pAddress, U32 u32MsgId, const G_DATA_TYPE* pType,
                                      void* pData);
void T_NMEA_vSetShareSender(NMEA_SHARE_SEND_FN pfnSend);
void T_NMEA_vResetShareForTest(void);
