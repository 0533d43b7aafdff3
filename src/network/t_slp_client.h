// Task body of SLPCLIENTTASK (mailbox 55, "TSLC"), the service-location
// client. Once a second (timer on semaphore 208) it advertises this unit's
// services through the SLP wrapper (common/service.h), searches one service
// type of the network into the global service directory (a full refresh
// takes ten polls), watches the network address, the other units' client
// presence (silent for 40 s: disconnect messages to the ping, water
// temperature and NMEA tasks) and the radar master alias, and checks the
// server monitors. It connects the consuming tasks to the servers the user
// chose (one row per selection item) and takes their reports on those
// connections, raising the source dialogs when a server is lost. After CMD_ID_SHUTDOWN every service is withdrawn and later mail is
// discarded.
//
// The lookups into the directory (any task) are in t_slp_client_lookup.cpp.
// Every directory value came from another unit: addresses, ports, groups,
// MAC texts and numbers are checked before use, and filters match whole
// attributes ("(instance=aux)"), never a part of another attribute's value.
#pragma once

#include "common/datadict.h"
#include "common/gmsg.h"
#include "common/u_service_directory.h"
#include "kernel/l_mbox.h"
#include "sonar/s_transducer.h"
#include "system/t_slp_client_msg.h"

void T_SLP_CLIENT_vMain(void);

// The messages between the source selection and the consuming tasks, and
// the consuming tasks' reports, are in system/t_slp_client_msg.h.

// ---- Rows of the source selection ----------------------------------------------------

// The last report taken for each row (a record for the logs and tests; the
// connections themselves follow the selector map below).
enum SOURCE_ROW_STATE : U32 {
  SOURCE_ROW_IDLE = 0,        // no report yet
  SOURCE_ROW_REGISTER = 1,    // register request sent
  SOURCE_ROW_CONNECTED = 2,   // the server answered
  SOURCE_ROW_TIMEOUT = 3,     // registration failed or the connection broke
  SOURCE_ROW_DISCONNECTED = 4 // not found, or silent for 60 s
};
constexpr U32 NUM_SOURCE_ROWS = 9;

// Takes one message of mailbox 55 (the task's loop; tests); FALSE when it is
// none of the three reports or names no row (then only logged). A report
// about another server than the row's current one is logged and changes
// nothing.
BOOLEAN T_SLP_CLIENT_bHandleReport(const GENERIC_MESSAGE* pMsg);
// The last report of a row and its server's address (network order, 0
// none); IDLE for a row out of range.
SOURCE_ROW_STATE T_SLP_CLIENT_eRowState(U32 u32Row, U32* pu32Server);

// ---- Connections to the chosen servers ------------------------------------------------
//
// One row per selection item ("SN2D", "SNPB", "SNFK", "S360" to the ping
// task, "SNGP" to the NMEA task, "SNT1".."SNT4" to the water temperature
// task): the row registers the consuming task with the chosen unit's server
// found in the directory, falls back when the server does not answer within
// 5 s, waits a minute after a time-out, and raises the source dialogs.
// Everything runs on the service location client task.

enum CLIENT_STATE_TYPE : U32 {
  CLIENT_STATE_UNSELECTED = 0,
  CLIENT_STATE_LOCAL = 1,
  CLIENT_STATE_REMOTE_DISCONNECTED = 2,
  CLIENT_STATE_REMOTE_REGISTER = 3,
  CLIENT_STATE_REMOTE_CONNECTED = 4,
  CLIENT_STATE_REMOTE_TIMEOUT = 5,
  CLIENT_STATE_REMOTE_TIMEOUT_REGISTER = 6
};

typedef struct {
  FOURCHARID u32Fcid;         // the selection item
  MBOX u32Mailbox;            // the consuming task
  const char* serviceString;  // directory filter
  U32 u32ServerMac;           // the selection in force
  U32 u32UserData;            // its top byte in force
  U32 u32UserDataPattern;     // the initial user data
  CLIENT_STATE_TYPE eClientState;
  BOOLEAN bLocalSourceIsAvailable;
  U32 u32RegistrationTime;    // ms
  U32 u32ConnectionLostTime;  // ms
  DIALOG_TYPE_ENUM eDialogEnumNotFound;
  DIALOG_TYPE_ENUM eDialogEnumLost;
  U32 u32ServerIp;            // the server registered with (network order); 0 none
} selectorServiceMapType;

constexpr U32 SLP_CLIENT_REGISTER_WAIT_MS = 5000;
constexpr U32 SLP_CLIENT_TIMEOUT_WAIT_MS = 60000;

// Every row from its selection item (start, "SMAC", CMD_ID_RESET_POS).
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void);
// One step of one row at the task's time (see T_SLP_CLIENT_vSetTime): TRUE
// when the row is settled or served, FALSE when its item cannot be read or
// its server is not (yet) in the directory.
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(int mapIndex);
BOOLEAN T_SLP_CLIENT_bFindService(U32 u32MapIndex, U32 u32ServerMAC, U32 u32UserData);
// A consuming task has connected to the server of row eService.
void T_SLP_CLIENT_vServerConnect(SERVICE_SEL eService, const GMSG_ADDRESS* pServerAddress);
// A consuming task has lost its server (dialog value 1-18 names the row).
void T_SLP_CLIENT_vServerConnectionLostUI(U32 u32SourceEnum, const GMSG_ADDRESS* pFaultServerAddress,
                                          CONNECTION_LOST_REASON eConnectionLostReason);
// A row (null out of range) for reading; the task's millisecond time and
// whether the network is up, as the poll sets them (tests step them); the
// GPS row's local source (the poll keeps it from the NMEA input).
const selectorServiceMapType* T_SLP_CLIENT_pGetSelectorRow(int mapIndex);
void T_SLP_CLIENT_vSetTime(U32 u32NowMs);
void T_SLP_CLIENT_vSetNetworkUp(BOOLEAN bUp);
void T_SLP_CLIENT_vSetLocalSourceAvailable(int mapIndex, BOOLEAN bAvailable);

// ---- Services advertised and searched ------------------------------------------------

enum MyServiceTypes : U32 {
  SERVICE_SONAR_2D = 0,
  SERVICE_SONAR_PB = 1,
  SERVICE_SONAR_FK = 2,
  SERVICE_SONAR_360 = 3,
  SERVICE_GPS = 4,
  SERVICE_TEMPERATURE = 5,
  SERVICE_NAVIGATION = 6,
  SERVICE_CLIENT = 7,
  SERVICE_RADAR_MASTER = 8,
  NUM_SERVICE_TYPES = 9
};
extern const char* const serviceNames[NUM_SERVICE_TYPES];      // "sonar2DStream" ..
extern const char* const serviceNamesFull[NUM_SERVICE_TYPES];  // "service:sonar2DStream" ..
extern const U32 servicePorts[NUM_SERVICE_TYPES];              // 49152 + 64 x class

// The fix types a GPS source is listed and announced with.
enum GPSFixType : S32 {
  GPS_FIXTYPE_UNKNOWN = 0,
  GPS_FIXTYPE_NONE = 1,
  GPS_FIXTYPE_2D = 2,
  GPS_FIXTYPE_3D = 3,
  GPS_FIXTYPE_ENHANCED = 4,
  GPS_FIXTYPE_FIX = 5
};
// A receiver's fix quality as announced, a GPSFixType:
// 0 -> GPS_FIXTYPE_NONE 1, 1 -> GPS_FIXTYPE_FIX 5, 2+ -> GPS_FIXTYPE_ENHANCED 4.
U32 getGPSFixType(U32 u32Quality);

// Registrations (TRUE as each is counted by T_SLP_CLIENT_registerAllServices).
BOOLEAN T_SLP_CLIENT_registerSonar2DService(const char* pcMac, const char* pcName, const char* pcGroup);
BOOLEAN T_SLP_CLIENT_registerSonarPBService(const char* pcMac, const char* pcName, const char* pcGroup);
BOOLEAN T_SLP_CLIENT_registerSonarFKService(const char* pcMac, const char* pcName, const char* pcGroup);
BOOLEAN T_SLP_CLIENT_registerSonar360Service(const char* pcMac, const char* pcName, const char* pcGroup);
BOOLEAN T_SLP_CLIENT_registerGPSService(const char* pcMac, const char* pcName);
BOOLEAN T_SLP_CLIENT_registerTemperatureService(const char* pcMac, const char* pcName);
BOOLEAN T_SLP_CLIENT_registerNavigationService(const char* pcMac, const char* pcName);
BOOLEAN T_SLP_CLIENT_registerClientService(const char* pcMac, const char* pcName);
BOOLEAN T_SLP_CLIENT_registerRadarService(const char* pcGroup);
// All of them; TRUE when the 360, GPS, temperature, navigation and client
// registrations (and the radar master's, when tried) were.
BOOLEAN T_SLP_CLIENT_registerAllServices(void);
void T_SLP_CLIENT_unregisterAllServices(void);

// The once-a-second registration work; one step of directory discovery
// (bReset: back to a fresh directory); the menus' share of a directory
// change: the source lists, then navigation sharing.
void T_SLP_CLIENT_vNetworkUpFunctions(void);
void T_SLP_CLIENT_updateServicesFSM(BOOLEAN bReset);
void T_SLP_CLIENT_vUpdateMenus(const ServiceDirectoryType* pDirectory, BOOLEAN bAdd);
// The source lists' share of a directory change: each entry of a service
// and instance added to (or greyed in) the network source lists, with its
// unit's name, model, MAC (the instance code in the top byte) and the two
// column values its getters read (decimal attributes; 0 and a log line
// when missing).
typedef U32 (*ATTR_GET_FUNCTION)(const char* pcEntry);
U32 T_SLP_CLIENT_vGetSonarTransducerId(const char* pcEntry);
U32 T_SLP_CLIENT_vGetSonarTransducerFrequencies(const char* pcEntry);  // beams both units have
U32 T_SLP_CLIENT_vGetGPSType(const char* pcEntry);
U32 T_SLP_CLIENT_vGetGPSFix(const char* pcEntry);
U32 T_SLP_CLIENT_vGetTemperatureSource(const char* pcEntry);
U32 T_SLP_CLIENT_vGetZero(const char* pcEntry);
// Other units' navigation services ("(service=navigation)", instance base)
// to the navigation task (mailbox 16) while sharing ("SEND") is on: a
// registration only while the network is up, an unregistration always;
// never this unit's own.
void T_SLP_CLIENT_vUpdateNavigationSharing(const ServiceDirectoryType* pDirectory, BOOLEAN bAddItems);
void T_SLP_CLIENT_vUpdateGenericMenu(NET_SOURCE_TYPE sourceType, const ServiceDirectoryType* pDirectory,
                                     BOOLEAN bAddItems, const char* serviceValue, const char* instanceValue,
                                     U32 packedMacValue, ATTR_GET_FUNCTION fpGetColumn3Value,
                                     ATTR_GET_FUNCTION fpGetColumn4Value);

// The task's start-up (subscriptions, fresh state) and one poll at the
// millisecond time u32NowMs; the task runs them, tests step them.
void T_SLP_CLIENT_vStartUp(void);
void T_SLP_CLIENT_vPoll(U32 u32NowMs);
// One message of mailbox 55 as the task takes it (the caller frees it).
void T_SLP_CLIENT_vHandleMessage(GENERIC_MESSAGE* pMsg);

// ---- Client monitoring ------------------------------------------------------------------

constexpr U32 SLP_CLIENT_MONITOR_SLOTS = 10;
constexpr U32 SLP_CLIENT_MONITOR_USED = 9;
constexpr U32 SLP_CLIENT_TIMEOUT_MS = 40000;
typedef struct {
  GMSG_ADDRESS gaClientAddress;
  BOOLEAN bActive;
  U32 u32LastUpdatedTime;
  U32 u32Sent;  // disconnect messages of the current time-out already sent (0..3)
} CLIENT_MONITOR_TYPE;
// The directory's clients read, refreshed and checked at u32NowMs.
void T_SLP_CLIENT_vUpdateClients(U32 u32NowMs);
// Entry n of the client list (tests); null past the end.
const CLIENT_MONITOR_TYPE* T_SLP_CLIENT_pGetClient(U32 n);

// ---- Lookups (any task) ---------------------------------------------------------------------

// The selector rows' items and directory filters.
extern const FOURCHARID selectorItems[NUM_SOURCE_ROWS];
extern const char* const selectorFilters[NUM_SOURCE_ROWS];

// MAC text "xx:xx:xx:xx:xx:xx" of the low 24 bits (buffer of 18); the low
// 24 bits of a MAC text (FALSE unless exactly six hex pairs).
void mac2string(U32 u32Mac, char* pcText);
BOOLEAN string2mac(const char* pcText, U32* pu32Mac);
// "%d.%d.%d.%d" of a network-order address (buffer of 16); a dotted text
// read back (FALSE for anything inet_pton refuses).
void T_SLP_CLIENT_vIpText(U32 u32Ip, char* pcText);
BOOLEAN makeIPAddress(const char* pcText, U32* pu32Ip);
// Whether a directory entry holds every attribute of the filter list
// ("(service=gpsStream),(instance=aux)") with equal values: whole
// attributes, tags without case, values as written once unescaped.
BOOLEAN T_SLP_CLIENT_bEntryMatches(const char* pcEntry, const char* pcFilter);

U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32IpAddress);
BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* serviceString, U32 mac, U32* u32ServerIP, U32* u32ServerPort);
// The same for one instance ("base", "aux") matched as the whole attribute.
BOOLEAN T_SLP_CLIENT_bGetServerFromMACAndInstance(const char* serviceString, U32 mac, const char* pcInstance,
                                                  U32* u32ServerIP, U32* u32ServerPort);
BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* item, U32 mac, U32* u32ServerIP, U32* u32ServerPort);
// Whether the sonar row's service of the unit at u32Server is listed, under
// a MAC no other unit's service of that row shares; its MAC in *pu32Mac.
BOOLEAN T_SLP_CLIENT_bSonarServerListed(U32 u32Row, U32 u32Server, U32* pu32Mac);
BOOLEAN T_SLP_CLIENT_bGetMulticastAddressFromMAC(const char* pcServiceString, U32 u32Mac, char* pcGroup);
void T_SLP_CLIENT_vRegisterForMulticast(U32 u32Fcid, const char* pcServiceString, U32 u32Mac, BOOLEAN bRegister);
// The ping task's stream of a sonar row (0-3) from the unit at u32Server
// (network order), when the directory lists that server with a group:
// registered for (or left) on the announced group, TRUE; FALSE when it is
// not listed (the ping task's announced-stream hook).
BOOLEAN T_SLP_CLIENT_bRegisterForSonarStream(U32 u32Row, U32 u32Server, BOOLEAN bRegister);
BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(const char* pMulticastAddress, U32 u32Port, BOOLEAN bRegister);
BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char* pServerIp, char* pMulticastIp, U32* u32RadarMasterState);
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(U32* pu32IPAddress);
U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex);
U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 u32ServerIP, U32 u32ServerPort, U32 u32MapIndex);
U32 T_SLP_CLIENT_u32GetSweepingMac(void);
void T_SLP_CLIENT_vSetSweepingMac(U32 u32Mac);
BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID fcid);
// This unit's model as it announces it (a NETWORK_DEVICE_NAME_ENUM value,
// from the model setting "SMDL").
U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void);
// The peer check: once, at the first call after 74,999 ms of uptime; the
// no-argument form reads the tick. TRUE when this call ran it.
BOOLEAN T_SLP_CLIENT_bCheckForPeersAndWarnAt(U32 u32NowMs);
void T_SLP_CLIENT_vCheckForPeersAndWarn(void);
// Forgets the peer check and the rotating module's id; forgets them, the
// client list and the task's state (tests).
void T_SLP_CLIENT_vResetPeerCheck(void);
void T_SLP_CLIENT_vResetForTest(void);
