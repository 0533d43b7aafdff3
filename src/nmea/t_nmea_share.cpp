// GPS sharing between units, and the GPS source menu.
//
// Server: a unit registers with this task (GMSG_ID_NMEA_REQUEST_DATA) for
// the sentences of one of its receivers; every sentence of that receiver
// then goes to it as GMSG_ID_NMEA_RECEIVE_DATA, sent without waiting. The
// client table keeps at most 16 clients, one per address (a second
// registration replaces the first), each with its own count of failed
// sends: a client is dropped at its own twelfth failure in a row, whatever
// the others' sends do. Requests are taken only from the interface's
// subnet.
//
// Client: the network source choice (CMD_ID_NETWORK_REGISTER_4DATA)
// registers with one server; its sentences are taken only while that
// server is in use and only when the connection's real peer is that
// server, and they then meet the framer's rules before the parser sees
// them. The server monitor reports a server silent for 10 s.
//
// Everything runs on the NMEA task's thread (gmsg messages are dispatched
// from its mailbox); the tables need no lock.
#include "nmea/t_nmea_share.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_options.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "network/t_ethernet.h"
#include "nmea/t_nmea_gps.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "ui/t_alarm_peers.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {
// The member types of the request body in the order of its fields, closed by nullptr. The list has
// to change together with NMEA_REQUEST_DATA_TYPE, since it describes that struct field by field.
const G_DATA_TYPE* const DT_NMEA_REQUEST_DATA_MEMBERS[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
}  // namespace

const G_DATA_TYPE DT_NMEA_REQUEST_DATA =
    DATATYPE_STRUCT("DT_NMEA_REQUEST_DATA", NMEA_REQUEST_DATA_TYPE, DT_NMEA_REQUEST_DATA_MEMBERS);
const G_DATA_TYPE& DT_DATASTR = DT_STRING;

// Each row ties a message id to its handler and to the type of its body, and a row of zeros ends
// the table. The handlers cast pStructMsg without a check of their own, so the type in a row must
// be the one its handler casts to.
const GMSG_MAP_INFO s_NMEA_MsgMapInfo[] = {
    {GMSG_ID_NMEA_REQUEST_DATA, T_NMEA_bHandleNewDataRequest, &DT_NMEA_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_NMEA_RECEIVE_DATA, T_NMEA_bHandleDataRecieve, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_STATUS, T_NMEA_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_DIAG_GPS_DATA, T_NMEA_bHandleDiagGPSData, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_CHART_GPS_DATA, T_NMEA_bHandleChartGPSData, &DT_STRING, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

const char* const GPS_Receiver_Override[NUM_LANGUAGES] = UI_TEXT(GPS_Receiver_Override);
const char* const External_GPS[NUM_LANGUAGES] = UI_TEXT(External_GPS);
const char* const Internal_GPS[NUM_LANGUAGES] = UI_TEXT(Internal_GPS);

const char* const GPS_Source_Auto[NUM_LANGUAGES] = UI_TEXT(GPS_Source_Auto);

namespace {

// A record is in use exactly when u32Address is not 0, so clearing the whole record is what frees
// its slot.
struct CLIENT_RECORD {
  U32 u32Address;  // network order; 0: free
  GPS_SOURCE_ID gpsSourceID;
  BOOLEAN bDiagMode;
  U32 u32SendConsecutiveErrorCount;
};
CLIENT_RECORD s_aClients[NMEA_MAX_CLIENTS] = {};
// The records in use: every received sentence asks whether any client
// takes it, so the answer is kept rather than walked for.
int s_nClients = 0;

// Every change of a record goes through here.
void vPutClient(CLIENT_RECORD* r, const CLIENT_RECORD& v) {
  *r = v;
  // The count is taken afresh from the table rather than stepped up or down, so replacing a record
  // or clearing one already free cannot make it drift. It depends on u32Address alone, which is
  // why bDiagMode and the failure count can be written in place without passing here.
  int n = 0;
  for (const CLIENT_RECORD& c : s_aClients) n += c.u32Address != 0 ? 1 : 0;
  s_nClients = n;
}

// This flag, not the address, decides whether a server is in use: after a lost server or a failed
// registration s_sServerAddress still holds the old address.
BOOLEAN s_bUsingNetworkServer = FALSE;
GMSG_ADDRESS s_sServerAddress = {};
// -1 until T_NMEA_vShareSetup hands over the real handle.
SERVER_MOINITOR_HANDLE_TYPE s_s32ServerMonitorHandle = -1;
// While set, this hook takes the place of gmsg in bSend, and the code that touches alarm peers or
// drops connections is skipped as well.
NMEA_SHARE_SEND_FN s_pfnSend = nullptr;
BOOLEAN s_bMenuShown = FALSE;

GMSG_ADDRESS sPeer(U32 u32Address, U16 u16Port) {
  GMSG_ADDRESS a = {};
  GMSG_vMakeSocketAddress(&a, u32Address, u16Port);
  return a;
}

const char* pcIp(U32 u32Address, char (&buf)[16]) {
  const U8* ip = reinterpret_cast<const U8*>(&u32Address);
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return buf;
}

// Both roles send through here, so a hook sees registrations, detail requests and sentences alike.
BOOLEAN bSend(const GMSG_ADDRESS* pAddress, U32 u32MsgId, const G_DATA_TYPE* pType, void* pData) {
  if (s_pfnSend != nullptr) return s_pfnSend(pAddress, u32MsgId, pType, pData);
  return U_GMSG_bSendMsgNoWait(M_NMEA, pAddress, u32MsgId, pType, pData, GMSG_NO_TOKEN, NMEA_SEND_TIME_LIMIT);
}

// Address 0 is refused first because it marks a free slot: searched for, it would match the first
// empty record and pass it off as a client.
CLIENT_RECORD* pClient(U32 u32Address) {
  if (u32Address == 0) return nullptr;
  for (CLIENT_RECORD& r : s_aClients)
    if (r.u32Address == u32Address) return &r;
  return nullptr;
}

// The address is logged and copied into a before the record is cleared, as clearing sets it to 0.
// Only this one slot is emptied and the others stay where they are, so a loop over s_aClients may
// call this for the record it stands on.
void vDropClient(CLIENT_RECORD* r, const char* why) {
  char ip[16];
  log_me("T_NMEA: GPS client %s dropped (%s)", pcIp(r->u32Address, ip), why);
  const GMSG_ADDRESS a = sPeer(r->u32Address, T_NMEA_u16PeerPort());
  if (s_pfnSend == nullptr) {
    U_GMSG_bDisconnect(M_NMEA, &a);
    U_ALARM_bRemovePeer(&a);
  }
  vPutClient(r, CLIENT_RECORD{});
}

// A peer without a record is ignored, so a unit has to register before its choice of detail
// counts. The sentence set-up is redone only for a serial port with its serial data present; the
// mode itself is stored whatever the port is.
void vDetailRequest(U32 u32Peer, BOOLEAN bDiag) {
  CLIENT_RECORD* r = pClient(u32Peer);
  if (r == nullptr) return;
  r->bDiagMode = bDiag;
  NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(r->gpsSourceID);
  if (p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr)
    T_NMEA_vSetupSentences(p, -3);
}

void vWriteSGPP(U32 u32Value) {
  H_DATABASE_bUpdateEverythingU32(FCID("SGPP"), u32Value, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

// Used after every attempt to change the network source, successful or not, so that nothing learnt
// from the earlier source stays on show. The network port goes back to disconnected here.
void vResetCompassAndMenu(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  if (NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_NETWORK_GPS)) p->eGPSType = GPS_TYPE_DISCONNECTED;
  // The compass's items belong to the source given up: a compass heard
  // again (its next "$PQDV") brings them back.
  T_NMEA_vForgetCompass();
  T_NMEA_vSetupNavCompassMenus(FALSE);
}

// Any server in use is told first, while s_sServerAddress still names it; overwriting the address
// earlier would send the farewell to the new server. The result tells only whether the request
// could be sent, as no answer is awaited.
BOOLEAN bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 userData) {
  // A userData other than 0 asks for the server's internal receiver, and 0 for its external one.
  NMEA_REQUEST_DATA_TYPE body = {1, static_cast<U32>(userData != 0 ? ID_INTERNAL_GPS : ID_EXTERNAL_GPS)};
  if (s_bUsingNetworkServer) T_NMEA_vUnregisterForNetworkData();
  // A port outside 1 to 65535 falls back to the peer port: 0 and 70000 both do, while 50000 is
  // used as given.
  const U16 port = u32ServerPort > 0 && u32ServerPort < 65536 ? static_cast<U16>(u32ServerPort) : T_NMEA_u16PeerPort();
  s_sServerAddress = sPeer(u32ServerIP, port);
  if (bSend(&s_sServerAddress, GMSG_ID_NMEA_REQUEST_DATA, &DT_NMEA_REQUEST_DATA, &body)) {
    s_bUsingNetworkServer = TRUE;
    U_SERVER_MONITOR_vSetServerAddress(s_s32ServerMonitorHandle, &s_sServerAddress);
    // The registration counts as a message heard before the monitor is switched on, so the new
    // server is not judged by the silence of the time before it.
    U_SERVER_MONITOR_vReceivedMessage(s_s32ServerMonitorHandle);
    U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle, TRUE);
    T_SLP_CLIENT_vReportConnect(SERVICE_SEL_GPS, &s_sServerAddress);
    log_me("T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply OK!\n");
  } else {
    log_me("T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
    s_bUsingNetworkServer = FALSE;
    U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle, FALSE);
    // The address is still the one just tried, so the report names the server that could not be
    // reached.
    T_SLP_CLIENT_vReportLost(DIA_GPS_SOURCE_LOST, &s_sServerAddress, CONNECTION_LOST_REG_FAILED);
  }
  return s_bUsingNetworkServer;
}

}  // namespace

U16 T_NMEA_u16OwnPort(void) {
  return L_OPTIONS_u16PortFromEnv("PELVAR_NMEA_PORT", U_GMSG_u16ServicePort(SERVICE_CLASS_VD_NMEA));
}
// Without its own variable the peer port follows T_NMEA_u16OwnPort, including any override made
// there.
U16 T_NMEA_u16PeerPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_NMEA_PEER_PORT", T_NMEA_u16OwnPort()); }

// ---- Server --------------------------------------------------------------------

BOOLEAN T_NMEA_bRequestAcceptable(const NMEA_REQUEST_DATA_TYPE* pRequest, U32 u32Peer, U32 u32Local,
                                  U32 u32Netmask) {
  char ip[16];
  // The subnet test comes before the body is looked at and applies to every request, detail
  // requests included.
  if (!T_ETHERNET_bSameSubnet(u32Peer, u32Local, u32Netmask)) {
    log_me("T_NMEA: GPS request from %s, not on the local subnet: ignored", pcIp(u32Peer, ip));
    return FALSE;
  }
  // A null body skips this test, which is how the detail requests use the function. The source
  // matters only when registering: the {0, 0} that T_NMEA_vUnregisterForNetworkData sends passes
  // although 0 names no receiver.
  if (pRequest != nullptr && (pRequest->registerFlag > 1 ||
                              (pRequest->registerFlag == 1 && pRequest->source != ID_EXTERNAL_GPS &&
                               pRequest->source != ID_INTERNAL_GPS))) {
    log_me("T_NMEA: malformed GPS request from %s ignored", pcIp(u32Peer, ip));
    return FALSE;
  }
  return TRUE;
}

BOOLEAN T_NMEA_bRegisterClient(U32 u32Address, GPS_SOURCE_ID eSource) {
  if (u32Address == 0) return FALSE;
  // The existing record is looked for before a free slot; the other way round, a unit registering
  // twice would hold two slots and get each sentence twice.
  CLIENT_RECORD* r = pClient(u32Address);
  if (r == nullptr) {
    for (CLIENT_RECORD& f : s_aClients)
      if (f.u32Address == 0) {
        r = &f;
        break;
      }
  }
  char ip[16];
  if (r == nullptr) {
    log_me("T_NMEA: no room for GPS client %s (%d kept)", pcIp(u32Address, ip), NMEA_MAX_CLIENTS);
    return FALSE;
  }
  // The whole record is replaced, so registering again also ends diagnostic mode and sets the
  // failure count back to 0.
  vPutClient(r, CLIENT_RECORD{u32Address, eSource, FALSE, 0});
  log_me("T_NMEA: GPS client %s registered for source %d", pcIp(u32Address, ip), static_cast<int>(eSource));
  return TRUE;
}

BOOLEAN T_NMEA_bUnregisterClient(U32 u32Address) {
  CLIENT_RECORD* r = pClient(u32Address);
  if (r == nullptr) return FALSE;
  vPutClient(r, CLIENT_RECORD{});
  return TRUE;
}

int T_NMEA_nClientCount(void) { return s_nClients; }

// Each out pointer may be null when the caller does not need that value. For an unknown address
// none of them is written.
BOOLEAN T_NMEA_bClientRecord(U32 u32Address, GPS_SOURCE_ID* peSource, BOOLEAN* pbDiagMode, U32* pu32Errors) {
  const CLIENT_RECORD* r = pClient(u32Address);
  if (r == nullptr) return FALSE;
  if (peSource) *peSource = r->gpsSourceID;
  if (pbDiagMode) *pbDiagMode = r->bDiagMode;
  if (pu32Errors) *pu32Errors = r->u32SendConsecutiveErrorCount;
  return TRUE;
}

// One client in diagnostic mode is enough for its source; clients of the other receiver have no
// say in it.
BOOLEAN T_NMEA_bClientWantsDiagGPSMode(GPS_SOURCE_ID eSourceID) {
  for (const CLIENT_RECORD& r : s_aClients)
    if (r.u32Address != 0 && r.gpsSourceID == eSourceID && r.bDiagMode) return TRUE;
  return FALSE;
}

// The client is identified by the address of the connection, not by anything in the body, so a
// unit can register or remove only itself. TRUE comes back for refused requests too.
BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = pMsgInfo ? static_cast<const NMEA_REQUEST_DATA_TYPE*>(pMsgInfo->pStructMsg) : nullptr;
  if (body == nullptr) return TRUE;
  log_me("T_NMEA_bHandleNewDataRequest: nmeaRequest->registerFlag = %d nmeaRequest->source = %d\n",
         static_cast<int>(body->registerFlag), static_cast<int>(body->source));
  // The starting values are the narrowest pair, a mask of all 32 bits with local address 0, and
  // stand unless T_ETHERNET_bGetSubnet fills in others.
  U32 local = 0, mask = 0xFFFFFFFFu;
  T_ETHERNET_bGetSubnet(&local, &mask);
  if (!T_NMEA_bRequestAcceptable(body, pMsgInfo->u32PeerAddress, local, mask)) return TRUE;
  if (body->registerFlag != 0) {
    // The alarm peer is added only once the client has a slot, so a unit turned away from a full
    // table does not become one.
    if (T_NMEA_bRegisterClient(pMsgInfo->u32PeerAddress, static_cast<GPS_SOURCE_ID>(body->source)) &&
        s_pfnSend == nullptr) {
      const GMSG_ADDRESS a = sPeer(pMsgInfo->u32PeerAddress, T_NMEA_u16PeerPort());
      U_ALARM_bAddPeer(&a);
    }
  } else {
    T_NMEA_bUnregisterClient(pMsgInfo->u32PeerAddress);
  }
  return TRUE;
}

// The message id alone carries the request, so the body is not read. T_NMEA_bHandleChartGPSData is
// the same path with the mode switched off.
BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr) return TRUE;
  U32 local = 0, mask = 0xFFFFFFFFu;
  T_ETHERNET_bGetSubnet(&local, &mask);
  if (T_NMEA_bRequestAcceptable(nullptr, pMsgInfo->u32PeerAddress, local, mask))
    vDetailRequest(pMsgInfo->u32PeerAddress, TRUE);
  return TRUE;
}

BOOLEAN T_NMEA_bHandleChartGPSData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr) return TRUE;
  U32 local = 0, mask = 0xFFFFFFFFu;
  T_ETHERNET_bGetSubnet(&local, &mask);
  if (T_NMEA_bRequestAcceptable(nullptr, pMsgInfo->u32PeerAddress, local, mask))
    vDetailRequest(pMsgInfo->u32PeerAddress, FALSE);
  return TRUE;
}

// Status messages are accepted and nothing is done with them.
BOOLEAN T_NMEA_bHandleStatus(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }

BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID) {
  // The kept count lets a unit without clients leave at once, without walking the table for each
  // sentence.
  if (pcSentence == nullptr || s_nClients == 0) return FALSE;
  BOOLEAN bAny = FALSE;
  for (CLIENT_RECORD& r : s_aClients) {
    if (r.u32Address == 0 || r.gpsSourceID != eSourceID) continue;
    // Set before the send, so the result says that a client takes this source, not that a sentence
    // got through.
    bAny = TRUE;
    GMSG_ADDRESS a = sPeer(r.u32Address, T_NMEA_u16PeerPort());
    if (bSend(&a, GMSG_ID_NMEA_RECEIVE_DATA, &DT_STRING, const_cast<char*>(pcSentence))) {
      // One success wipes the count: eleven failures, a success and eleven more failures leave the
      // client registered, while twelve failures without a break drop it.
      r.u32SendConsecutiveErrorCount = 0;
    } else if (++r.u32SendConsecutiveErrorCount >= NMEA_CLIENT_MAX_SEND_ERRORS) {
      log_me("T_NMEA_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReply failed\n");
      vDropClient(&r, "12 failed sends in a row");
    }
  }
  return bAny;
}

BOOLEAN T_NMEA_bAnyNetworkDestination(void) { return T_NMEA_nClientCount() > 0 ? TRUE : FALSE; }

// ---- Client --------------------------------------------------------------------

BOOLEAN T_NMEA_bUsingNetworkServer(void) { return s_bUsingNetworkServer; }
// Gives 0 once the server is no longer in use, even where the stored address has not been cleared.
U32 T_NMEA_u32ServerAddress(void) { return s_bUsingNetworkServer ? s_sServerAddress.u.Socket.u32Address : 0; }

// The sentence is copied and posted to the task's own mailbox, not parsed here. The message body
// belongs to the caller, hence the copy.
BOOLEAN T_NMEA_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr) return TRUE;
  char ip[16];
  // Peer address 0 is refused by name because a cleared server address is 0 too, and the two would
  // otherwise compare equal.
  if (!s_bUsingNetworkServer || pMsgInfo->u32PeerAddress == 0 ||
      pMsgInfo->u32PeerAddress != s_sServerAddress.u.Socket.u32Address) {
    static U32 s_u32Ignored = 0;
    // One line for the first and then every 100th: a flood must not flood
    // the log too.
    if (s_u32Ignored++ % 100 == 0)
      log_me("T_NMEA: GPS sentence from %s, not the server in use: ignored", pcIp(pMsgInfo->u32PeerAddress, ip));
    return TRUE;
  }
  // Whatever the server sends counts as a sign of life, including a sentence dropped below for its
  // length.
  U_SERVER_MONITOR_vReceivedMessage(s_s32ServerMonitorHandle);
  const char* text = static_cast<const char*>(pMsgInfo->pStructMsg);
  // The start character is taken off because the checks that follow, T_NMEA_bSentenceIsSound among
  // them, expect the text without it and refuse one found inside.
  if (*text == '$' || *text == '!') ++text;
  // The search for the end stops at NMEA_FRAME_SIZE, so a result equal to it means the text is too
  // long. The longest text accepted is NMEA_FRAME_SIZE - 1 characters.
  const size_t n = strnlen(text, NMEA_FRAME_SIZE);
  if (n == 0 || n >= NMEA_FRAME_SIZE) {
    log_me("T_NMEA: GPS sentence from %s of no or too great a length: dropped", pcIp(pMsgInfo->u32PeerAddress, ip));
    return TRUE;
  }
  auto* m = static_cast<NMEA_NETWORK_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NMEA_NETWORK_MESSAGE)));
  char* copy = static_cast<char*>(H_MEMORY_pvMalloc(n + 1));
  // Either allocation may have failed alone, so whichever succeeded is given back and the sentence
  // is lost without an error to the caller.
  if (m == nullptr || copy == nullptr) {
    if (m) H_MEMORY_vFree(m);
    if (copy) H_MEMORY_vFree(copy);
    return TRUE;
  }
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  *m = NMEA_NETWORK_MESSAGE{};
  m->Header.Cmd = CMD_ID_NETWORK_NMEA_MESSAGE;
  m->cpMessage = copy;
  // Once the send succeeds both blocks belong to the receiver of the message. Only after a failed
  // send are they still ours to free.
  if (L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(copy);
    H_MEMORY_vFree(m);
  }
  return TRUE;
}

void T_NMEA_vUnregisterForNetworkData(void) {
  NMEA_REQUEST_DATA_TYPE body = {0, 0};
  if (bSend(&s_sServerAddress, GMSG_ID_NMEA_REQUEST_DATA, &DT_NMEA_REQUEST_DATA, &body))
    s_bUsingNetworkServer = FALSE;
  else
    log_me("T_NMEA_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
  // A server that cannot be told is not used either: its sentences would
  // otherwise still be taken.
  s_bUsingNetworkServer = FALSE;
  // The monitor is stopped and the address cleared only after the send above, which still needs
  // the address.
  U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle, FALSE);
  s_sServerAddress.u.Socket.u32Address = 0;
  s_sServerAddress.u.Socket.u32Port = 0;
}

void T_NMEA_vRequestGPSMessageDetail(BOOLEAN bDiagMode) {
  if (!s_bUsingNetworkServer) return;
  // The request has no content, but its type is a string, so an empty one is sent and the message
  // id tells diagnostic from chart.
  char empty[1] = {0};
  if (bSend(&s_sServerAddress, bDiagMode ? GMSG_ID_NMEA_SEND_DIAG_GPS_DATA : GMSG_ID_NMEA_SEND_CHART_GPS_DATA,
            &DT_STRING, empty))
    log_me("T_NMEA_vRequestGPSMessageDetail: U_GMSG_bSendMsgNoReply ok!\n");
  else
    log_me("T_NMEA_vRequestGPSMessageDetail: U_GMSG_bSendMsgNoReply failed\n");
}

void T_NMEA_vViewChanged(S32 eView) {
  // Two views need the diagnostic set and any other view goes back to the chart set. Without a
  // server in use the request ends at once.
  T_NMEA_vRequestGPSMessageDetail(eView == DIAGNOSTIC_GPS_CARTOGRAPHY || eView == IN_LINE_TEST_LAYER ? TRUE : FALSE);
}

// TRUE only when a registration was sent. Giving up the server, or failing to register, takes the
// lower path, which returns the choice to a local receiver and yields FALSE.
BOOLEAN T_NMEA_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  if (pMsg->bRegister) {
    if (bRegisterForNetworkData(pMsg->ip, pMsg->port, pMsg->userData)) {
      T_NMEA_vRequestGPSMessageDetail(FALSE);
      vWriteSGPP(ID_AUTO_SELECT);
      vResetCompassAndMenu();
      return TRUE;
    }
    log_me("T_NMEA_bHandleServerConnection GPS Registration failed");
  } else if (s_bUsingNetworkServer) {
    T_NMEA_vUnregisterForNetworkData();
  }
  vWriteSGPP(ID_AUTO_SELECT);
  // A userDataLocal of 0 or 255 selects the external receiver, and any other value the internal
  // one: 1 gives ID_INTERNAL_GPS.
  vWriteSGPP(pMsg->userDataLocal != 0 && pMsg->userDataLocal != 255 ? ID_INTERNAL_GPS : ID_EXTERNAL_GPS);
  vResetCompassAndMenu();
  return FALSE;
}

// ---- Both ----------------------------------------------------------------------

BOOLEAN T_NMEA_bHandlePeerDisconnect(const MSG_GMSG_DISCONNECT* pMsg, BOOLEAN bCauseServerMonitorTimeout) {
  if (pMsg == nullptr) return FALSE;
  const U32 u32Peer = pMsg->Address.u.Socket.u32Address;
  char ip[16];
  // The same unit can be our server and our client at once. A plain disconnect ends both roles, so
  // that case goes on to the client table below, while a monitor timeout concerns the server role
  // only and returns early.
  if (s_bUsingNetworkServer && u32Peer != 0 && u32Peer == s_sServerAddress.u.Socket.u32Address) {
    s_bUsingNetworkServer = FALSE;
    U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle, FALSE);
    log_me("T_NMEA: GPS server %s lost (%s)", pcIp(u32Peer, ip),
           bCauseServerMonitorTimeout ? "CONNECTION_LOST_TIMEOUT" : "CONNECTION_LOST_DISCONNECT");
    T_SLP_CLIENT_vReportLost(DIA_GPS_SOURCE_LOST, &s_sServerAddress,
                             bCauseServerMonitorTimeout ? CONNECTION_LOST_TIMEOUT : CONNECTION_LOST_DISCONNECT);
    if (bCauseServerMonitorTimeout) {
      if (s_pfnSend == nullptr) U_GMSG_bDisconnect(M_NMEA, &s_sServerAddress);
      return TRUE;
    }
  } else if (bCauseServerMonitorTimeout) {
    // A timeout for a peer that is not the server in use is out of date, for instance after a
    // change of server, and must not remove a client with that address.
    return FALSE;
  }
  CLIENT_RECORD* r = pClient(u32Peer);
  if (r == nullptr) return FALSE;
  log_me("T_NMEA_bHandlePeerDisconnect: Client connection lost!\n");
  vPutClient(r, CLIENT_RECORD{});
  if (s_pfnSend == nullptr) {
    const GMSG_ADDRESS a = sPeer(u32Peer, T_NMEA_u16PeerPort());
    U_ALARM_bRemovePeer(&a);
  }
  return TRUE;
}

// ---- The GPS source menu ---------------------------------------------------------

void T_NMEA_vRegenerateGPSSourcePriorityMenu(void) {
  // Static, so the arrays outlive the call; they are refilled in place on every regeneration.
  static LANG_TEXT aTexts[3];
  static U32 aValues[3];
  U32 n = 0;
  aTexts[n] = GPS_Source_Auto;
  aValues[n++] = ID_AUTO_SELECT;
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  // A receiver is offered only if its entry can be fetched, is valid and is not 0. The automatic
  // choice is there regardless, so n ends between 1 and 3.
  if (H_DATABASE_bFetchU32(FCID("GPSE"), &v, &bValid, nullptr) && bValid && v != 0) {
    aTexts[n] = External_GPS;
    aValues[n++] = ID_EXTERNAL_GPS;
  }
  if (H_DATABASE_bFetchU32(FCID("GPSI"), &v, &bValid, nullptr) && bValid && v != 0) {
    aTexts[n] = Internal_GPS;
    aValues[n++] = ID_INTERNAL_GPS;
  }
  // The old item is removed before the tests below, so a unit that has become networked loses its
  // menu and one that is not gets a single fresh copy.
  U_MENU_bUnregisterMainMenuItem(GPS_Receiver_Override, Nav_Tab);
  s_bMenuShown = FALSE;
  BOOLEAN bNetworked = FALSE;
  bValid = FALSE;
  const BOOLEAN bSfef = H_DATABASE_bFetchBoolean(FCID("SFEF"), &bNetworked, &bValid, nullptr) && bValid && bNetworked;
  if (bSfef || T_ETHERNET_bIsAddressReady()) return;
  s_bMenuShown = U_MENU_bRegisterMainSelectorMenu(GPS_Receiver_Override, Nav_Tab, MENU_GPS_RECEIVER_OVERRIDE,
                                                  FCID("SGPP"), n, aTexts, aValues, M_ADVANCED);
}

BOOLEAN T_NMEA_bGPSSourceMenuShown(void) { return s_bMenuShown; }

// ---- Set-up and tests ------------------------------------------------------------

void T_NMEA_vShareSetup(SERVER_MOINITOR_HANDLE_TYPE hMonitor) { s_s32ServerMonitorHandle = hMonitor; }
void T_NMEA_vSetShareSender(NMEA_SHARE_SEND_FN pfnSend) { s_pfnSend = pfnSend; }

// The send hook and the monitor handle are left as they are, so a test can reset the tables and
// keep its hook.
void T_NMEA_vResetShareForTest(void) {
  for (CLIENT_RECORD& r : s_aClients) vPutClient(&r, CLIENT_RECORD{});
  s_bUsingNetworkServer = FALSE;
  s_sServerAddress = GMSG_ADDRESS{};
  s_bMenuShown = FALSE;
}
