// The network sonar on the ping task: serving sonar to other units and the
// ping task's part of taking it from one.
#include "sonar/t_n_sonar_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "common/datadict.h"
#include "common/gmsg_ids.h"
#include "common/gsocket.h"
#include "common/u_gmsg.h"
#include "common/u_server_monitor.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_net_ping_receive.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "system/model.h"
#include "system/t_slp_client_msg.h"
#include "ui/t_alarm_peers.h"

namespace {
// Each list names the member types of a message body in order and ends with nullptr. Request and
// control change bodies are both three U32 values, so they share the first list.
const G_DATA_TYPE* const DT_U32_3[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const DT_U32_2[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const DT_FLOAT_2[] = {&DT_FLOAT, &DT_FLOAT, nullptr};
}  // namespace

// Senders pass these same descriptors along with the body and the map below uses them for
// reception, so a changed struct needs its member list changed with it, and both units need the
// same layout.
const G_DATA_TYPE DT_SONAR_REQUEST_DATA = DATATYPE_STRUCT("DT_SONAR_REQUEST_DATA", sonarRequestDataType, DT_U32_3);
const G_DATA_TYPE DT_CONTROL_CHANGE = DATATYPE_STRUCT("DT_CONTROL_CHANGE", controlChangeType, DT_U32_3);
const G_DATA_TYPE DT_SONAR_PING_DEPTH = DATATYPE_STRUCT("DT_SONAR_PING_DEPTH", sonarPingDepthType, DT_FLOAT_2);
const G_DATA_TYPE DT_SONAR_TRANSDUCER_CHANGE =
    DATATYPE_STRUCT("DT_SONAR_TRANSDUCER_CHANGE", sonarTransducerChangeType, DT_U32_2);

// A row joins a message id to its handler and to the type its body is decoded as. The row of zeros
// ends the table and has to stay last.
const GMSG_MAP_INFO s_PING_MsgMapInfo[] = {
    {GMSG_ID_SONAR_REQUEST_DATA, T_N_PING_bHandleNewDataRequest, &DT_SONAR_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_SONAR_RECEIVE_DATA, T_N_PING_bHandleDataRecieve, &DT_PING_DESCRIPTOR, nullptr, nullptr},
    {GMSG_ID_SONAR_CONTROL_CHANGE, T_N_PING_bHandleControlChangeRecieve, &DT_CONTROL_CHANGE, nullptr, nullptr},
    {GMSG_ID_SONAR_PING_DEPTH_DATA, T_N_PING_bHandleReceivePingDepth, &DT_SONAR_PING_DEPTH, nullptr, nullptr},
    {GMSG_ID_SONAR_TRANSDUCER_CHANGE, T_N_PING_bHandleTransducerChange, &DT_SONAR_TRANSDUCER_CHANGE, nullptr,
     nullptr},
    {GMSG_ID_STATUS, T_N_PING_bHandleNiceMessageAboutSomethingInThePast, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

namespace {

// Default port only: PELVAR_SONAR_PORT replaces it for this unit, and PELVAR_SONAR_PEER_PORT for
// the units it talks to.
constexpr U16 SONAR_SERVICE_PORT = 50688;
// Indexed by source, like the group kinds below. Sources 1 and 2 have the same port and the same
// kind, so their pings go out to one common multicast group.
constexpr U16 aMulticastPorts[NUM_SONAR_SOURCES] = {50880, 50882, 50882, 50883};
constexpr U8 aGroupKind[NUM_SONAR_SOURCES] = {0, 2, 2, 4};
// Floor for the depths a client reports, used as well in place of a report that cannot be taken as
// a number.
constexpr float MIN_NETWORK_DEPTH_METRES = 10.0f;
constexpr U32 ALL_ONES_UNIT = 0xFFFFFFFFu;
// Counted over the pings of all sources together, not per source.
constexpr U32 DEPTH_REPORT_EVERY = 12;  // pings taken between two depth reports
// The transducer of each source's unit.
const FOURCHARID aTransducerItem[NUM_SONAR_SOURCES] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};

// One registered client address and what it asked for. Guarded by
// RES_SONAR_SHARE, as are the lists.
struct CLIENT_RECORD {
  // Zero marks a free slot, so an address of 0 must never be looked up as if it were a client.
  U32 u32Address;  // 0: free
  // Most samples this client wants per ping; T_N_PING_vRegisterClient caps it at PING_MAX_SAMPLES
  // before it is stored.
  U32 u32MaximumSampleCount;
  // Failures in a row: one successful send to the client sets it back to 0.
  U32 u32SendConsecutiveErrorCount;
};
// One record per address, whatever number of sources the client takes, so SONAR_MAX_CLIENTS limits
// units and not registrations.
CLIENT_RECORD s_aDestinations[SONAR_MAX_CLIENTS] = {};
// Clients by source. The two imaging lists are filled together, and a client of the 360 source
// gets a record but no list entry.
SONAR_CLIENT_NODE* sonarSourcesArray[NUM_SONAR_SOURCES] = {};
// While set, the next removal from s_aDestinations scans the whole table instead of stopping at
// its first match; that removal clears it again.
BOOLEAN s_LostClient = FALSE;
// Raised by a client's side range change and kept until it is reset explicitly. It is atomic
// because its readers do not take RES_SONAR_SHARE.
std::atomic<BOOLEAN> s_bForLocalFKTransducer{FALSE};
U32 s_u32GmsgPingsSinceReport = 0;
// Last depths reported by a client, in metres: 0 until a report arrives, and at least
// MIN_NETWORK_DEPTH_METRES after that.
float s_fNetworkActualDepthToListen = 0.0f;
float s_fNetworkActualDepthToPing = 0.0f;
BOOLEAN s_bNetworkSetUp = FALSE;
// Null means the real message transport. When a send function is set, the alarm peer list and the
// message connections are left alone too.
T_N_PING_SEND_FN s_pfnSend = nullptr;
T_N_PING_MULTICAST_FN s_pfnMulticast = nullptr;

BOOLEAN bGmsgSend(U32 u32Address, U16 u16Port, U32 u32MsgId, const G_DATA_TYPE* pType, void* pData) {
  GMSG_ADDRESS a = {};
  a.MsgAddressType = GMSG_ADDRESS_SOCKET;
  a.u.Socket.u32Address = u32Address;
  a.u.Socket.u32Port = u16Port;
  return U_GMSG_bSendMsgNoWait(M_PING, &a, u32MsgId, pType, pData, GMSG_NO_TOKEN, 500);
}

// The data is a finished byte image, so no type descriptor goes with it and its length is passed
// in the alternative transport instead.
BOOLEAN bGmsgMulticast(U32 u32Group, U16 u16Port, const U8* pau8Image, U32 u32Length) {
  GMSG_ADDRESS a = {};
  a.MsgAddressType = GMSG_ADDRESS_SOCKET;
  a.u.Socket.u32Address = u32Group;
  a.u.Socket.u32Port = u16Port;
  GMSG_ALT_TRANSPORT alt = {TRUE, u32Length, 1};
  return U_GMSG_bSendMsgNoReplyAlt(M_PING, &a, GMSG_ID_SONAR_RECEIVE_DATA, nullptr, const_cast<U8*>(pau8Image),
                                   GMSG_NO_TOKEN, &alt);
}

BOOLEAN bSend(U32 u32Address, U16 u16Port, U32 u32MsgId, const G_DATA_TYPE* pType, void* pData) {
  return (s_pfnSend ? s_pfnSend : bGmsgSend)(u32Address, u16Port, u32MsgId, pType, pData);
}

// Call with RES_SONAR_SHARE held and use the pointer only while holding it, since a removal clears
// the record. Address 0 gives nullptr; without that test it would match the first free slot.
CLIENT_RECORD* pRecord(U32 u32Address) {
  for (CLIENT_RECORD& r : s_aDestinations)
    if (r.u32Address == u32Address && u32Address) return &r;
  return nullptr;
}

// The caller holds RES_SONAR_SHARE and has checked that the source is below NUM_SONAR_SOURCES.
BOOLEAN bInList(U32 u32Source, U32 u32Address) {
  for (const SONAR_CLIENT_NODE* n = sonarSourcesArray[u32Source]; n; n = n->next)
    if (n->u32ClientAddress == u32Address) return TRUE;
  return FALSE;
}

// Bit n of "ECPM" says that source n has registered clients. The value starts at 0, so an item
// that yields nothing reads as no clients.
U32 u32ClientMask(void) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("ECPM"), &v, nullptr, nullptr);
  return v;
}

void vWriteClientMask(U32 u32Mask) { H_DATABASE_bUpdateValueU32(FCID("ECPM"), u32Mask, P_NORMAL); }

// The list check after a removal.
void vHandleClients(U32 u32Source) {
  // The bit of a source is cleared only once its list is empty: with mask 5 and the last client of
  // source 2 gone, 5 & ~4 leaves 1. While clients remain they are just logged. A bit that is
  // already clear causes no database write.
  if (sonarSourcesArray[u32Source]) {
    for (const SONAR_CLIENT_NODE* n = sonarSourcesArray[u32Source]; n; n = n->next)
      log_me("t_n_ping: client %08X still registered for source %u", n->u32ClientAddress, u32Source);
  } else if (u32ClientMask() & (1u << u32Source)) {
    vWriteClientMask(u32ClientMask() & ~(1u << u32Source));
  }
}

// Needs RES_SONAR_SHARE held. A list that is already empty is left without a check of the mask.
void vRemoveFromList(U32 u32Source, U32 u32Address) {
  if (!sonarSourcesArray[u32Source]) return;
  U_PING_vDeleteClientNode(&sonarSourcesArray[u32Source], u32Address);
  vHandleClients(u32Source);
}

GMSG_ADDRESS sPeer(U32 u32Address) {
  GMSG_ADDRESS a = {};
  a.MsgAddressType = GMSG_ADDRESS_SOCKET;
  a.u.Socket.u32Address = u32Address;
  a.u.Socket.u32Port = T_N_PING_u16PeerPort();
  return a;
}

// A send to a client, counted: the 12th failure in a row drops it. A
// server is sent to at its own port.
struct PENDING_SEND {
  // One queued message, so that recipients can be gathered under the lock and served after it is
  // released.
  U32 u32Address;
  controlChangeType change;
  // Read only for sends to servers; vSendCounted uses the peer port for every client.
  U16 u16Port = 0;
};

// Must be called without RES_SONAR_SHARE: it takes the lock after each send to update the count,
// and a drop goes through T_N_PING_bHandlePeerDisconnect, which takes it again.
void vSendCounted(const std::vector<PENDING_SEND>& sends, U32 u32MsgId, const G_DATA_TYPE* pType) {
  for (const PENDING_SEND& s : sends) {
    // The entries are const while the send takes a writable pointer, hence a copy per message.
    controlChangeType body = s.change;
    const BOOLEAN bSent = bSend(s.u32Address, T_N_PING_u16PeerPort(), u32MsgId, pType, &body);
    BOOLEAN bDrop = FALSE;
    {
      L_MUTEX_Hold hold(RES_SONAR_SHARE);
      CLIENT_RECORD* r = pRecord(s.u32Address);
      // The client may have been removed while the send ran, and then there is nothing left to
      // count.
      if (!r) continue;
      if (bSent) {
        r->u32SendConsecutiveErrorCount = 0;
      } else if (++r->u32SendConsecutiveErrorCount >= SONAR_CLIENT_MAX_SEND_ERRORS) {
        bDrop = TRUE;
      }
    }
    // Acted on only here, after the hold has ended, because the disconnect handler locks for
    // itself.
    if (bDrop) {
      log_me("t_n_ping: client %08X dropped after %u failed sends", s.u32Address, SONAR_CLIENT_MAX_SEND_ERRORS);
      if (!s_pfnSend) {
        const GMSG_ADDRESS a = sPeer(s.u32Address);
        U_GMSG_bDisconnect(M_PING, &a);
      }
      T_N_PING_bHandlePeerDisconnect(s.u32Address, FALSE);
    }
  }
}

// The row of an id, either column; -1 for none.
int nFindRow(U32 fcid, FOURCHARID* pControl, FOURCHARID* pSetting, U32* pSources) {
  // The table ends where T_N_PING_bTranslateRow returns false. On a match the three outputs hold
  // the matching row; after -1 they must not be used.
  for (U32 i = 0; T_N_PING_bTranslateRow(i, pControl, pSetting, pSources); i++)
    if (*pControl == fcid || *pSetting == fcid) return static_cast<int>(i);
  return -1;
}

// Writes the twin at rank 2 for everybody but the ping task, which reacts
// to it at once.
void vApply(FOURCHARID twin, U32 value) {
  H_DATABASE_bUpdateValueU32Except(twin, value, P_NORMAL, M_PING);
  T_N_PING_vReactToNewData(twin, value);
}

// Yields 0 for a source without a server, so callers have to rule out 0 before they take two equal
// addresses for a match.
U32 u32ServerOf(U32 u32Source) {
  GMSG_ADDRESS a = {};
  U_PING_vGetServerAddress(&a, static_cast<U16>(u32Source));
  return a.u.Socket.u32Address;
}

// The port of the source's server as it was registered at (its service's
// announced port); the peer port when none is known.
U16 u16ServerPortOf(U32 u32Source) {
  GMSG_ADDRESS a = {};
  U_PING_vGetServerAddress(&a, static_cast<U16>(u32Source));
  const U32 port = a.u.Socket.u32Port;
  // A port of 0 or one that does not fit 16 bits falls back to the peer port; the cast alone would
  // turn 65537 into 1.
  return port > 0 && port < 65536 ? static_cast<U16>(port) : T_N_PING_u16PeerPort();
}

// A stand-in for a menu change on a connected source:
// PELVAR_SONAR_TEST_CONTROL="YSNF=37" writes that control once, when the
// first source it belongs to connects.
void vTestControl(U32 u32Source) {
  static BOOLEAN s_bDone = FALSE;
  const char* control = getenv("PELVAR_SONAR_TEST_CONTROL");
  // Something has to follow the equals sign: "YSNF=37" has 7 characters and passes, "YSNF=" has 5
  // and is ignored.
  if (s_bDone || !control || strlen(control) <= 5 || control[4] != '=') return;
  const char code[5] = {control[0], control[1], control[2], control[3], 0};
  FOURCHARID row = 0, setting = 0;
  U32 sources = 0;
  // Leaves before the done flag is set, so a control that belongs to another source still waits
  // for that source to connect.
  if (nFindRow(FCID(code), &row, &setting, &sources) < 0 || !(sources & (1u << u32Source))) return;
  s_bDone = TRUE;
  const U32 value = static_cast<U32>(strtoul(control + 5, nullptr, 10));
  log_me("sonar test: %s set to %u", code, value);
  H_DATABASE_bUpdateValueU32(FCID(code), value, P_NORMAL);
}

}  // namespace

U16 T_N_PING_u16OwnPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_SONAR_PORT", SONAR_SERVICE_PORT); }
// Falls back to this unit's own port, so setting PELVAR_SONAR_PORT alone moves both ends together.
U16 T_N_PING_u16PeerPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_SONAR_PEER_PORT", T_N_PING_u16OwnPort()); }

// Meant to be called again and again: it returns at once when the mailbox is registered, and
// otherwise until the message task runs and the unit has its address.
void T_N_PING_vSetupNetwork(void) {
  // The registration waits for the gmsg task: never ask one that is not there.
  if (s_bNetworkSetUp || !L_TASK_bIsRunning(GMSGTASK) || !GSOCKET_bUnitAddressReady()) return;
  s_bNetworkSetUp = U_GMSG_bRegisterMailbox(M_PING, RES_PING, SEMA_GMSG_PING, s_PING_MsgMapInfo,
                                            T_N_PING_u16OwnPort());
  // Tried again on every pass until the port is free; said once.
  static bool s_bReported = false;
  // s_bReported remembers that the failure was logged, so a long wait gives one line and the later
  // success one more. A first try that succeeds logs nothing.
  if (!s_bNetworkSetUp && !s_bReported)
    log_me("t_n_ping: sonar service port %u not opened (tried again until it is free)", T_N_PING_u16OwnPort());
  else if (s_bNetworkSetUp && s_bReported)
    log_me("t_n_ping: sonar service port %u opened", T_N_PING_u16OwnPort());
  s_bReported = !s_bNetworkSetUp;
}

// Replaces the transport for both directions of traffic; passing nullptr restores the real one.
void T_N_PING_vSetSenders(T_N_PING_SEND_FN pfnSend, T_N_PING_MULTICAST_FN pfnMulticast) {
  s_pfnSend = pfnSend;
  s_pfnMulticast = pfnMulticast;
}

// ---- Server ---------------------------------------------------------------------------------

BOOLEAN T_N_PING_bRequestAcceptable(const sonarRequestDataType* pRequest, U32 u32Peer, U32 u32Local,
                                    U32 u32Netmask) {
  // The address is held in network byte order, so its bytes in memory are the dotted parts from
  // left to right.
  const U8* ip = reinterpret_cast<const U8*>(&u32Peer);
  // The source has to be checked before anything else uses it, because it becomes an array index
  // and a shift count later on. A null request is refused here as well.
  if (!pRequest || pRequest->registerFlag > 1 || pRequest->u32SonarSource >= NUM_SONAR_SOURCES) {
    log_me("t_n_ping: malformed sonar request from %u.%u.%u.%u ignored", ip[0], ip[1], ip[2], ip[3]);
    return FALSE;
  }
  if (!GSOCKET_bSameSubnet(u32Peer, u32Local, u32Netmask)) {
    log_me("t_n_ping: sonar request from %u.%u.%u.%u, not on the local subnet: ignored", ip[0], ip[1], ip[2],
           ip[3]);
    return FALSE;
  }
  return TRUE;
}

// Call with RES_SONAR_SHARE held. Records belong to addresses, so the list number plays no part.
// The result is FALSE when no slot is free on registration, or when no record matched on removal.
BOOLEAN T_N_PING_bRegisterNetworkDestination(U32 u32List, U32 u32Address, BOOLEAN bRegister,
                                             U32 u32MaximumSampleCount) {
  (void)u32List;
  if (bRegister) {
    if (CLIENT_RECORD* r = pRecord(u32Address)) {
      // A client that registers again only changes its limit; its count of failed sends carries
      // on.
      r->u32MaximumSampleCount = u32MaximumSampleCount;
      return TRUE;
    }
    for (CLIENT_RECORD& r : s_aDestinations) {
      if (r.u32Address) continue;
      r = {u32Address, u32MaximumSampleCount, 0};
      return TRUE;
    }
    return FALSE;
  }
  BOOLEAN bFound = FALSE;
  for (CLIENT_RECORD& r : s_aDestinations) {
    // The test for 0 keeps a removal of address 0 from counting free slots as found.
    if (r.u32Address != u32Address || !u32Address) continue;
    r = {};
    bFound = TRUE;
    if (!s_LostClient) break;
  }
  s_LostClient = FALSE;
  return bFound;
}

// Copies the values out under the lock, so the caller never holds a pointer into the table. Either
// output may be null.
BOOLEAN T_N_PING_bClientRecord(U32 u32Address, U32* pu32Limit, U32* pu32Errors) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  const CLIENT_RECORD* r = pRecord(u32Address);
  if (!r) return FALSE;
  if (pu32Limit) *pu32Limit = r->u32MaximumSampleCount;
  if (pu32Errors) *pu32Errors = r->u32SendConsecutiveErrorCount;
  return TRUE;
}

// A client first gets its record, then the current settings, and only then its place in the lists.
// The settings go out between two holds of the lock because vSendCounted locks for itself. When
// the table is full nothing else happens.
void T_N_PING_vRegisterClient(U32 u32Client, U32 u32Source, U32 u32SampleLimit) {
  if (u32Source >= NUM_SONAR_SOURCES) return;
  // The limit comes from the network, so it is capped here: a request for more than
  // PING_MAX_SAMPLES is stored as PING_MAX_SAMPLES.
  const U32 limit = std::min(u32SampleLimit, PING_MAX_SAMPLES);
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    if (!T_N_PING_bRegisterNetworkDestination(u32Source, u32Client, TRUE, limit)) {
      log_me("t_n_ping: no room for sonar client %08X", u32Client);
      return;
    }
  }
  const GMSG_ADDRESS peer = sPeer(u32Client);
  if (!s_pfnSend) U_ALARM_bAddPeer(&peer);
  // The 360 source has no controls to send here, no list and no mask bit: the record alone makes
  // its pings go out.
  if (u32Source == SONAR_SOURCE_360) return;
  T_N_PING_bSynchronizeNewClientControls(u32Client, u32Source);
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  if (u32Source == SONAR_SOURCE_2D) {
    U_PING_vAddClientNode(&sonarSourcesArray[0], u32Client);
  } else {
    // A client of either imaging source joins both lists, since pings of both are sent by the FK
    // list.
    U_PING_vAddClientNode(&sonarSourcesArray[SONAR_SOURCE_FK], u32Client);
    U_PING_vAddClientNode(&sonarSourcesArray[SONAR_SOURCE_PB], u32Client);
  }
  const U32 mask = u32ClientMask();
  // Only the bit of the requested source is set, and only if it is clear, so repeated
  // registrations do not write the item again.
  if (!(mask & (1u << u32Source))) vWriteClientMask(mask | (1u << u32Source));
  log_me("t_n_ping: client %08X registered for source %u, %u samples", u32Client, u32Source, limit);
}

void T_N_PING_vUnregisterClient(U32 u32Client, U32 u32Source) {
  if (u32Source >= NUM_SONAR_SOURCES) return;
  BOOLEAN bFound = FALSE;
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    bFound = T_N_PING_bRegisterNetworkDestination(u32Source, u32Client, FALSE, 0);
    if (u32Source == SONAR_SOURCE_2D) {
      // Removal mirrors registration: one list for the 2D source, both lists for an imaging source
      // and none for the 360 source.
      vRemoveFromList(0, u32Client);
    } else if (u32Source != SONAR_SOURCE_360) {
      vRemoveFromList(SONAR_SOURCE_FK, u32Client);
      vRemoveFromList(SONAR_SOURCE_PB, u32Client);
    }
  }
  const GMSG_ADDRESS peer = sPeer(u32Client);
  // Only an address that really had a record is taken off the alarm peers, so a repeated
  // unregistration has no effect there.
  if (bFound && !s_pfnSend) U_ALARM_bRemovePeer(&peer);
}

BOOLEAN T_N_PING_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2) {
  (void)Mailbox;
  (void)pvParam1;
  (void)pvParam2;
  // A missing message or body counts as handled, and so does a refused request: the handler
  // returns TRUE in every case.
  const auto* body = pMsgInfo ? static_cast<const sonarRequestDataType*>(pMsgInfo->pStructMsg) : nullptr;
  if (!body) return TRUE;
  // Address 0 with a full mask is the starting point, so that a subnet that could not be read does
  // not open the service to other peers.
  U32 local = 0, mask = 0xFFFFFFFFu;
  GSOCKET_bGetUnitSubnet(&local, &mask);
  if (!T_N_PING_bRequestAcceptable(body, pMsgInfo->u32PeerAddress, local, mask)) return TRUE;
  if (body->registerFlag)
    T_N_PING_vRegisterClient(pMsgInfo->u32PeerAddress, body->u32SonarSource, body->pingArrayLimit);
  else
    T_N_PING_vUnregisterClient(pMsgInfo->u32PeerAddress, body->u32SonarSource);
  return TRUE;
}

// Walks the control table and sends the client the present value of each setting that belongs to
// the source. Failed sends count against the client as usual, so a dead client can be dropped here
// already.
BOOLEAN T_N_PING_bSynchronizeNewClientControls(U32 u32Address, U32 u32SonarSource) {
  std::vector<PENDING_SEND> sends;
  FOURCHARID control = 0, setting = 0;
  U32 sources = 0;
  for (U32 i = 0; T_N_PING_bTranslateRow(i, &control, &setting, &sources); i++) {
    // For a row with sources 6 and source 2, 6 & 4 is not 0 and the setting is sent; for source 0,
    // 6 & 1 is 0 and the row is skipped.
    if (u32SonarSource >= NUM_SONAR_SOURCES || !(sources & (1u << u32SonarSource))) continue;
    DB_DATA_TYPE v{};
    BOOLEAN bValid = FALSE;
    // A setting without a valid value is left out, so the client does not take over a meaningless
    // one.
    if (!H_DATABASE_bFetch(setting, &v, &bValid, nullptr) || !bValid) continue;
    // The final 1 is the advise flag: a receiver running this code applies the value but does not
    // pass it on.
    sends.push_back({u32Address, {setting, v.u32Val, 1}});
  }
  vSendCounted(sends, GMSG_ID_SONAR_CONTROL_CHANGE, &DT_CONTROL_CHANGE);
  return TRUE;
}

BOOLEAN T_N_PING_bCheckActiveClientList(U32 u32SonarSource) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  // The range test comes first and guards the array access.
  return u32SonarSource < NUM_SONAR_SOURCES && sonarSourcesArray[u32SonarSource] ? TRUE : FALSE;
}

BOOLEAN T_N_PING_bIsClientOf(U32 u32Address, U32 u32SonarSource) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  return u32SonarSource < NUM_SONAR_SOURCES && bInList(u32SonarSource, u32Address);
}

// Goes by the lists alone, so a unit registered only for the 360 source does not count.
BOOLEAN T_N_PING_bActiveClients(void) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  for (const SONAR_CLIENT_NODE* list : sonarSourcesArray)
    if (list) return TRUE;
  return FALSE;
}

void T_N_PING_vSetClientLost(BOOLEAN bSet) { s_LostClient = bSet; }

// Empties the two imaging lists only; the client records and the "ECPM" mask stay as they are.
void T_N_PING_vReset2DAdvClients(void) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  U_PING_vAllDeleteClientNodes(&sonarSourcesArray[SONAR_SOURCE_PB]);
  U_PING_vAllDeleteClientNodes(&sonarSourcesArray[SONAR_SOURCE_FK]);
}

void T_N_PING_vDropAllClients(void) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  // Taken by reference so that the list heads themselves are emptied and not copies of them.
  for (SONAR_CLIENT_NODE*& list : sonarSourcesArray) U_PING_vAllDeleteClientNodes(&list);
  for (CLIENT_RECORD& r : s_aDestinations) r = {};
  s_fNetworkActualDepthToListen = s_fNetworkActualDepthToPing = 0.0f;
}

// Spreads one change of a control or setting. Recipients are gathered under the lock; the local
// twin is written and the messages are sent after it is released. With advise set only the local
// part is done. pu32Origin names the unit the change came from, which gets no echo. FALSE means
// only that the id is not in the table.
BOOLEAN T_N_PING_bControlChangeSend(U32 fcid, U32 value, U32 advise, const U32* pu32Origin) {
  FOURCHARID control = 0, setting = 0;
  U32 sources = 0;
  if (nFindRow(fcid, &control, &setting, &sources) < 0) return FALSE;
  // Each row pairs a control with its setting, and the twin is whichever of the two was not passed
  // in.
  const FOURCHARID twin = fcid == control ? setting : control;
  std::vector<PENDING_SEND> toClients;
  std::vector<PENDING_SEND> toServers;
  BOOLEAN bApply = FALSE;
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    const U32 local = T_N_PING_u32LocalPingMask(), clients = u32ClientMask(), network = T_N_PING_u32NetworkPingMask();
    for (U32 n = 0; n < NUM_SONAR_SOURCES; n++) {
      if (!(sources & (1u << n))) continue;
      // Tested ahead of advise on purpose: an advised change still reaches a transducer of this
      // unit.
      if (local & (1u << n)) bApply = TRUE;
      if (advise) continue;
      if (clients & (1u << n)) {
        for (const SONAR_CLIENT_NODE* c = sonarSourcesArray[n]; c; c = c->next) {
          if (pu32Origin && c->u32ClientAddress == *pu32Origin) continue;
          // A client in both imaging lists would otherwise get the message twice for a row with
          // sources 6, once for source 1 and once for source 2.
          const bool bQueued = std::any_of(toClients.begin(), toClients.end(), [&](const PENDING_SEND& s) {
            return s.u32Address == c->u32ClientAddress;
          });
          // Clients get the setting id even when the control was what changed, because a client
          // accepts only settings from its server.
          if (!bQueued) toClients.push_back({c->u32ClientAddress, {setting, value, 1}});
        }
      }
      // Only controls travel up to a connected server. A setting is what a server reports back, so
      // it is not returned to it.
      if ((network & (1u << n)) && fcid == control &&
          U_PING_eGetNetworkClientState(static_cast<U16>(n)) == NETWORK_CLIENT_STATE_CONNECTED) {
        const U32 server = u32ServerOf(n);
        if (server && (!pu32Origin || *pu32Origin != server)) {
          toServers.push_back({server, {fcid, value, 0}, u16ServerPortOf(n)});
          log_me("[%d]: t_n_ping send data for index %d to 0x%X", __LINE__, n, server);
        }
      }
    }
  }
  if (bApply) vApply(twin, value);  // once, outside the lock: the reaction takes it
  // Failures here count towards dropping a client. The server sends below are not counted, since a
  // silent server is found by its monitor.
  vSendCounted(toClients, GMSG_ID_SONAR_CONTROL_CHANGE, &DT_CONTROL_CHANGE);
  for (PENDING_SEND& s : toServers)
    bSend(s.u32Address, s.u16Port, GMSG_ID_SONAR_CONTROL_CHANGE, &DT_CONTROL_CHANGE, &s.change);
  return TRUE;
}

// Decides by role what a peer may change. A server may send settings and a client controls; the
// matching twin is applied here and then passed on. An unknown id is ignored silently, an unknown
// peer with a log line.
void T_N_PING_vControlChangeFrom(U32 u32Peer, const controlChangeType* pChange) {
  FOURCHARID control = 0, setting = 0;
  U32 sources = 0;
  if (!pChange || nFindRow(pChange->fcid, &control, &setting, &sources) < 0) return;
  BOOLEAN bFromServer = FALSE, bFromClient = FALSE;
  for (int n = NUM_SONAR_SOURCES - 1; n >= 0; n--) {
    if (!(sources & (1u << n)) || u32ServerOf(static_cast<U32>(n)) != u32Peer) continue;
    // Any known change from a server that was asked for data shows that it took the registration.
    // The state is read again further down because this call may have moved it to connected.
    if (U_PING_eGetNetworkClientState(static_cast<U16>(n)) == NETWORK_CLIENT_STATE_REGISTER)
      T_N_PING_vSetConnected(static_cast<U32>(n));
    U32 yst3 = 0;
    DB_DATA_TYPE range{};
    BOOLEAN bRange = FALSE;
    // The rotating unit as the side-looking sonar: its range is the side range.
    if (n == SONAR_SOURCE_FK && H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr) && yst3 == 16 &&
        H_DATABASE_bFetch(FCID("SASR"), &range, &bRange, nullptr) && bRange)
      H_DATABASE_bUpdateValue(FCID("YSSR"), range, P_NORMAL);
    if (U_PING_eGetNetworkClientState(static_cast<U16>(n)) == NETWORK_CLIENT_STATE_CONNECTED) {
      bFromServer = TRUE;
      T_N_PING_vServerHeard(static_cast<U32>(n));  // a heartbeat, or any change, keeps the server
    }
  }
  // The server role wins: a peer accepted as a server is not looked up as a client.
  if (!bFromServer) {
    // A client may change only the controls of a source it registered for.
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    const U32 clients = u32ClientMask();
    // Three conditions meet here: the control belongs to source n, n has clients, and this peer is
    // in its list.
    for (U32 n = 0; n < NUM_SONAR_SOURCES; n++)
      if ((sources & clients & (1u << n)) && bInList(n, u32Peer)) bFromClient = TRUE;
  }
  if (!bFromServer && !bFromClient) {
    const U8* ip = reinterpret_cast<const U8*>(&u32Peer);
    log_me("t_n_ping: control change from %u.%u.%u.%u, neither server nor client: ignored", ip[0], ip[1], ip[2],
           ip[3]);
    return;
  }
  if (bFromClient && (pChange->fcid == FCID("SSSR") || pChange->fcid == FCID("YSSR"))) {
    s_bForLocalFKTransducer = TRUE;
    log_me("[%d]: t_n_ping - sidescan range update for local transudcer, do not sync to MSS", __LINE__);
  }
  const BOOLEAN bSetting = pChange->fcid == setting;
  // A change in the wrong direction, such as a setting sent by a client, ends here without a
  // message.
  if ((bFromServer && bSetting) || (bFromClient && !bSetting)) {
    const FOURCHARID twin = bSetting ? control : setting;
    U32 value = pChange->value;
    // A domestic unit shows depths in feet only.
    if ((twin == FCID("SUDP") || twin == FCID("YUDP")) && value == U_METRES && MODEL_bDomesticModel()) value = U_FEET;
    // Four characters and the terminator.
    char name[5];
    const U8* ip = reinterpret_cast<const U8*>(&u32Peer);
    log_me("t_n_ping: %s = %u from %u.%u.%u.%u", FCID_pcText(twin, name), value, ip[0], ip[1], ip[2], ip[3]);
    // Suppose a client sends control C = 3. Setting S becomes 3 here. The call below then finds
    // the same row by S, writes C = 3 if the source is local, and sends S to the other clients.
    // Servers get nothing, as S is not the control.
    vApply(twin, value);
    const U32 origin = u32Peer;
    // The peer's advise flag is handed through, so the settings a server sends to a new client are
    // not forwarded again.
    T_N_PING_bControlChangeSend(twin, value, pChange->advise, &origin);
  }
}

BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2) {
  (void)Mailbox;
  (void)pvParam1;
  (void)pvParam2;
  const auto* body = pMsgInfo ? static_cast<const controlChangeType*>(pMsgInfo->pStructMsg) : nullptr;
  if (body) T_N_PING_vControlChangeFrom(pMsgInfo->u32PeerAddress, body);
  return TRUE;
}

BOOLEAN T_N_PING_bHandleReceivePingDepth(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2) {
  (void)Mailbox;
  (void)pvParam1;
  (void)pvParam2;
  const auto* body = pMsgInfo ? static_cast<const sonarPingDepthType*>(pMsgInfo->pStructMsg) : nullptr;
  if (!body) return TRUE;
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  const U32 clients = u32ClientMask();
  BOOLEAN bClient = FALSE;
  // A report counts only from a unit in the list of a source whose mask bit is set, so a stranger
  // cannot change the depths.
  for (U32 n = 0; n < NUM_SONAR_SOURCES; n++)
    if ((clients & (1u << n)) && bInList(n, pMsgInfo->u32PeerAddress)) bClient = TRUE;
  // A depth that is no number is taken as none given.
  auto sane = [](float f) { return f == f && f < 1.0e6f ? std::max(f, MIN_NETWORK_DEPTH_METRES) : MIN_NETWORK_DEPTH_METRES; };
  // Through sane, 3 becomes 10 and 42 stays 42, while NaN (unequal to itself) and anything from a
  // million up become 10. The newest report replaces the earlier one, whichever client sent it.
  if (bClient) {
    s_fNetworkActualDepthToListen = sane(body->fActualDepthToListen);
    s_fNetworkActualDepthToPing = sane(body->fActualDepthToPing);
  }
  return TRUE;
}

// Reading does not clear the flag; T_N_PING_vResetLocalSideScanRangeCondVar does that.
BOOLEAN T_N_PING_bSyncLocalSideScanRange(void) { return s_bForLocalFKTransducer.load(); }

void T_N_PING_vResetLocalSideScanRangeCondVar(void) { s_bForLocalFKTransducer = FALSE; }

void T_N_PING_vSetLocalSideScanRangeCondVar(void) { s_bForLocalFKTransducer = TRUE; }

// Both depths are read in one hold, so they come from the same report. Either pointer may be null.
void T_N_PING_vGetNetworkDepths(float* pfDepthToListen, float* pfDepthToPing) {
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  if (pfDepthToListen) *pfDepthToListen = s_fNetworkActualDepthToListen;
  if (pfDepthToPing) *pfDepthToPing = s_fNetworkActualDepthToPing;
}

// Takes a ping only from the server of its source, keeps that connection alive, and then hands a
// copy to processing. The message body is never passed on itself.
BOOLEAN T_N_PING_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2) {
  (void)Mailbox;
  (void)pvParam1;
  (void)pvParam2;
  const auto* body = pMsgInfo ? static_cast<const PING_DESCRIPTOR*>(pMsgInfo->pStructMsg) : nullptr;
  if (!body) return TRUE;
  const U32 source = U_PING_u32SourceOfBeam(body->Beam);
  // The test for 0 drops pings of a source that is not taken from the network, whatever their
  // sender.
  if (u32ServerOf(source) == 0 || u32ServerOf(source) != pMsgInfo->u32PeerAddress) return TRUE;
  const NETWORK_CLIENT_STATE state = U_PING_eGetNetworkClientState(static_cast<U16>(source));
  // A first ping proves the registration as well as an answer would. The state is then read again,
  // and only a connected source goes on.
  if (state == NETWORK_CLIENT_STATE_REGISTER) T_N_PING_vSetConnected(source);
  if (U_PING_eGetNetworkClientState(static_cast<U16>(source)) != NETWORK_CLIENT_STATE_CONNECTED) return TRUE;
  T_N_PING_vServerHeard(source);
  // On the 12th accepted ping the count returns to 0 and a report is tried for every source; those
  // without a server are skipped in T_N_PING_vSendDepthReport.
  if (++s_u32GmsgPingsSinceReport >= DEPTH_REPORT_EVERY) {
    s_u32GmsgPingsSinceReport = 0;
    for (U32 n = 0; n < NUM_SONAR_SOURCES; n++) T_N_PING_vSendDepthReport(n);
  }
  // Placed after the monitor and the depth report, so the server stays connected during playback
  // although its pings are not shown.
  if (U_PING_bGetPlayback()) return TRUE;
  // Does not wait for a free buffer: when none is left this ping is lost and the ping task goes
  // on.
  PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
  if (!p) {
    log_me("T_N_PING_bHandleDataRecieve: Failed to get ping buffer!");
    return TRUE;
  }
  // From here the descriptor is ours, so it has to be returned on every failure. After it is sent
  // to processing it must not be touched again.
  if (!U_PING_bCopyReceivedPing(p, body) || !T_NET_PING_RECEIVE_bCheckReceivedPing(p)) {
    U_PING_vReturnDescriptor(p);
    return TRUE;
  }
  U_PING_vSendToProcessing(p);
  return TRUE;
}

BOOLEAN T_N_PING_bHandleTransducerChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2) {
  (void)Mailbox;
  (void)pvParam1;
  (void)pvParam2;
  const auto* body = pMsgInfo ? static_cast<const sonarTransducerChangeType*>(pMsgInfo->pStructMsg) : nullptr;
  if (!body) return TRUE;
  const U32 network = T_N_PING_u32NetworkPingMask();
  for (U32 n = 0; n < NUM_SONAR_SOURCES; n++) {
    // One server can serve several sources, so the loop goes on and each source taken from this
    // peer gets the id.
    if (!(network & (1u << n)) || u32ServerOf(n) != pMsgInfo->u32PeerAddress) continue;
    if (U_PING_eGetNetworkClientState(static_cast<U16>(n)) == NETWORK_CLIENT_STATE_REGISTER)
      T_N_PING_vSetConnected(n);
    if (body->u32TransducerId <= 255) T_N_PING_vSetServerTransducer(n, body->u32TransducerId);
  }
  return TRUE;
}

// Ids above 255 are refused. An unchanged valid value is not written again, which spares the other
// tasks a needless update.
void T_N_PING_vSetServerTransducer(U32 u32Source, U32 u32Transducer) {
  if (u32Source >= NUM_SONAR_SOURCES || u32Transducer > 255) return;
  U32 now = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(aTransducerItem[u32Source], &now, &bValid, nullptr) && bValid && now == u32Transducer)
    return;
  H_DATABASE_bUpdateValueU32(aTransducerItem[u32Source], u32Transducer, P_NORMAL);
}

BOOLEAN T_N_PING_bHandleNiceMessageAboutSomethingInThePast(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1,
                                                           void* pvParam2) {
  (void)Mailbox;
  (void)pvParam1;
  (void)pvParam2;
  const auto* body = pMsgInfo ? static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg) : nullptr;
  if (body) log_me("t_n_ping: status %u for message %08X", body->u32MsgStatus, body->u32MsgId);
  return TRUE;
}

// The address is treated first as a server of this unit and then as a client. A timeout concerns
// servers only and always returns TRUE; otherwise the result says whether the address was a known
// client.
BOOLEAN T_N_PING_bHandlePeerDisconnect(U32 u32Address, BOOLEAN bCauseServerMonitorTimeout) {
  // This unit as a client: a lost server.
  BOOLEAN bLostSource = FALSE;
  for (U32 n = 0; n < NUM_SONAR_SOURCES; n++) {
    // Sources without a server also read as 0, so address 0 must not count as a match.
    if (u32ServerOf(n) != u32Address || !u32Address) continue;
    const NETWORK_CLIENT_STATE state = U_PING_eGetNetworkClientState(static_cast<U16>(n));
    if (state != NETWORK_CLIENT_STATE_CONNECTED && state != NETWORK_CLIENT_STATE_REGISTER) continue;
    log_me("t_n_ping: server %08X of source %u lost (%s)", u32Address, n,
           bCauseServerMonitorTimeout ? "CONNECTION_LOST_TIMEOUT" : "CONNECTION_LOST_DISCONNECT");
    const GMSG_ADDRESS server = sPeer(u32Address);
    // The source number is added to the first text id, so the texts for lost sources have to
    // follow each other in source order.
    T_SLP_CLIENT_vReportLost(DIA_SONAR_2D_SOURCE_LOST + n, &server,
                             bCauseServerMonitorTimeout ? CONNECTION_LOST_TIMEOUT : CONNECTION_LOST_DISCONNECT);
    if (n == SONAR_SOURCE_360) {
      log_me("[%d]: t_n_ping - lost 360 connection, remove sweeping sonar menu", __LINE__);
      H_DATABASE_bUpdateValueU32(FCID("IMSS"), 0, P_NORMAL);
    }
    bLostSource = TRUE;
    // Given up at the server too: its address forgotten, so the receive
    // task leaves its group; the source is no longer taken from anybody.
    T_N_PING_vUnregisterForNetworkData(u32Address, 0, n);
    {
      L_MUTEX_Hold hold(RES_SONAR_SHARE);
      U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, static_cast<U16>(n));
      T_N_PING_vUpdateSonarSource(ALL_ONES_UNIT, static_cast<U16>(n));
    }
    T_N_PING_vSetNetworkSource(n, FALSE);
    H_DATABASE_bUpdateValueU32(aTransducerItem[n], 0, P_NORMAL);
    T_N_PING_vSetSonarViewEnable();
  }
  if (bCauseServerMonitorTimeout) {
    // Closed once after the loop, since the same connection may have carried several sources.
    if (bLostSource && !s_pfnSend) {
      const GMSG_ADDRESS a = sPeer(u32Address);
      U_GMSG_bDisconnect(M_PING, &a);
    }
    return TRUE;
  }
  BOOLEAN bFound = FALSE;
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    const U32 clients = u32ClientMask();
    for (U32 n = 0; n < NUM_SONAR_SOURCES; n++)
      if ((clients & (1u << n)) && bInList(n, u32Address)) bFound = TRUE;
    // Either a list entry or a record is enough. A client of the 360 source is known by its record
    // alone.
    if (!bFound && !pRecord(u32Address)) return FALSE;
    log_me("T_N_PING_bHandlePeerDisconnect: Client %x connection lost! ", u32Address);
    // The 360 source is absent because it has no list. Each removal that empties a list also
    // clears its bit in "ECPM".
    for (int n : {2, 1, 0}) {
      if (bInList(static_cast<U32>(n), u32Address)) vRemoveFromList(static_cast<U32>(n), u32Address);
    }
    // Set just before the removal, so that the whole table is searched for the address.
    s_LostClient = TRUE;
    T_N_PING_bRegisterNetworkDestination(0, u32Address, FALSE, 0);
  }
  const GMSG_ADDRESS peer = sPeer(u32Address);
  if (!s_pfnSend) U_ALARM_bRemovePeer(&peer);
  return TRUE;
}

// Sends one multicast image that serves all clients of the source, instead of one message per
// client.
void T_N_PING_vSendToNetworkDestinations(const PING_DESCRIPTOR* p, U32 u32Source) {
  if (u32Source >= NUM_SONAR_SOURCES) return;
  // Side and down imaging share the FK list, which registration fills for both.
  const U32 list = u32Source == SONAR_SOURCE_PB ? SONAR_SOURCE_FK : u32Source;
  U32 limit = PING_MAX_SAMPLES;
  U32 first = 0;
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    // No clients means no work. The 360 source cannot be tested by its list and relies on the
    // records below.
    if (list != SONAR_SOURCE_360 && !sonarSourcesArray[list]) return;
    for (const CLIENT_RECORD& r : s_aDestinations) {
      if (!r.u32Address) continue;
      // Kept as an address and not as a pointer, because the record may be gone when the send is
      // over.
      first = r.u32Address;
      limit = r.u32MaximumSampleCount;
      break;
    }
  }
  if (!first) return;
  // The first client's limit shortens only the copy on the network; the
  // descriptor keeps every sample for this unit's own picture and depth.
  PING_DESCRIPTOR copy = *p;
  // With a limit of 600, a ping of 1000 samples leaves with 600 and one of 400 leaves whole.
  if (copy.u32NumberOfSamples > limit) copy.u32NumberOfSamples = limit;
  if (copy.u32NumberOfSamples > PING_MAX_SAMPLES) return;
  // One byte per sample after the fixed header.
  const U32 bytes = PING_IMAGE_HEADER_BYTES + copy.u32NumberOfSamples;
  // Short of memory, the network copy is skipped rather than holding up the ping task.
  U8* image = static_cast<U8*>(H_MEMORY_pvMallocNoWait(bytes));
  if (!image) {
    log_me("T_N_PING_myPDSerializer malloc failed!! %d bytes", static_cast<int>(bytes));
    return;
  }
  const U32 length = U_PING_u32MakeMulticastImage(&copy, image, bytes);
  U32 own = 0;
  GSOCKET_bGetUnitAddress(&own);
  const U8* o = reinterpret_cast<const U8*>(&own);
  U32 group = 0;
  U8* g = reinterpret_cast<U8*>(&group);
  // The group is 239, the kind of the source and the last two bytes of this unit's address, so it
  // follows from the unit and the source alone and needs no agreement.
  g[0] = 239;
  g[1] = aGroupKind[u32Source];
  g[2] = o[2];
  g[3] = o[3];
  const BOOLEAN bSent = (s_pfnMulticast ? s_pfnMulticast : bGmsgMulticast)(group, aMulticastPorts[u32Source], image,
                                                                           length);
  // Freed straight after the call, so a multicast function must not keep the pointer.
  H_MEMORY_vFree(image);
  L_MUTEX_Hold hold(RES_SONAR_SHARE);
  // Looked up again, as the lock was free during the send. Success clears the count, but a failed
  // multicast is only logged and does not bring the client nearer to being dropped.
  if (CLIENT_RECORD* r = pRecord(first)) {
    if (bSent)
      r->u32SendConsecutiveErrorCount = 0;
    else
      log_me("T_N_PING_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReplyAlt failed!!!");
  }
}

// ---- Client side on the ping task -----------------------------------------------------

BOOLEAN T_N_PING_bSendSonarRequest(U32 u32ServerIP, U32 u32ServerPort, BOOLEAN bRegister, U32 u32Source) {
  // A registration asks for full-length pings; an unregistration carries a limit of 0.
  sonarRequestDataType body = {bRegister ? 1u : 0u, bRegister ? PING_MAX_SAMPLES : 0u, u32Source};
  const U16 port = u32ServerPort && u32ServerPort < 65536 ? static_cast<U16>(u32ServerPort) : T_N_PING_u16PeerPort();
  return bSend(u32ServerIP, port, GMSG_ID_SONAR_REQUEST_DATA, &DT_SONAR_REQUEST_DATA, &body);
}

void T_N_PING_vForgetServer(U32 u32ServerIP, U32 u32Source) {
  if (u32Source >= NUM_SONAR_SOURCES || !u32ServerIP) return;
  const U16 n = static_cast<U16>(u32Source);
  BOOLEAN bStillServer = FALSE;
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    // Nothing is changed when the source has meanwhile gone to another server.
    if (u32ServerOf(u32Source) != u32ServerIP) return;
    U_SERVER_MONITOR_vSetActive(U_PING_s32GetServerMonitorHandle(n), FALSE);
    // Has to come before the loop below, which would otherwise find this very source and always
    // report the server as still in use.
    U_PING_vSetServerAddress(GMSG_ADDRESS{}, n);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, n);
    for (U32 m = 0; m < NUM_SONAR_SOURCES; m++)
      if (u32ServerOf(m) == u32ServerIP) bStillServer = TRUE;
  }
  // The rotating unit serving the side-looking sonar too stays a peer
  // while one of its sources is kept.
  const GMSG_ADDRESS peer = sPeer(u32ServerIP);
  if (!bStillServer && !s_pfnSend) U_ALARM_bRemovePeer(&peer);
}

void T_N_PING_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32Source) {
  if (!u32ServerIP || u32Source >= NUM_SONAR_SOURCES) return;
  // Given up whether or not the server hears it.
  if (!T_N_PING_bSendSonarRequest(u32ServerIP, u32ServerPort, FALSE, u32Source))
    log_me("t_n_ping: unregistration of source %u at %08X not sent", u32Source, u32ServerIP);
  T_N_PING_vForgetServer(u32ServerIP, u32Source);
}

void T_N_PING_vUnregisterFromAllServers(void) {
  for (U32 n = 0; n < NUM_SONAR_SOURCES; n++) {
    // The address and port are copied first because the unregistration clears them.
    GMSG_ADDRESS a = {};
    U_PING_vGetServerAddress(&a, static_cast<U16>(n));
    if (!a.u.Socket.u32Address) continue;
    T_N_PING_vUnregisterForNetworkData(a.u.Socket.u32Address, a.u.Socket.u32Port, n);
    T_N_PING_vSetNetworkSource(n, FALSE);
    T_N_PING_vSetSonarViewEnable();
  }
}

// Completes a registration once the server has been heard. Checking and changing the state in one
// hold lets a second caller return early, so the steps after it run once per registration.
void T_N_PING_vSetConnected(U32 u32Source) {
  if (u32Source >= NUM_SONAR_SOURCES) return;
  const U16 n = static_cast<U16>(u32Source);
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    if (U_PING_eGetNetworkClientState(n) != NETWORK_CLIENT_STATE_REGISTER) return;
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, n);
  }
  if (u32Source == SONAR_SOURCE_PB || u32Source == SONAR_SOURCE_FK) {
    // One imaging source at a time: the other one is given up, here and
    // on the network.
    const U32 other = SONAR_SOURCE_PB + SONAR_SOURCE_FK - u32Source;
    H_DATABASE_bUpdateValueU32(aTransducerItem[other], 0, P_NORMAL);
    // The other imaging source is also taken out of the local pings: with the other one at 1, a
    // mask of 7 becomes 5.
    H_DATABASE_bUpdateValueU32(FCID("ELPM"), T_N_PING_u32LocalPingMask() & ~(1u << other), P_NORMAL);
    {
      L_MUTEX_Hold hold(RES_SONAR_SHARE);
      U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, static_cast<U16>(other));
    }
    T_N_PING_vSetNetworkSource(other, FALSE);
  }
  const U32 server = u32ServerOf(u32Source);
  S32 monitor = U_PING_s32GetServerMonitorHandle(n);
  if (monitor < 0) {
    // One monitor per source, for the life of the process: a server
    // silent for 60 seconds is lost (CONNECTION_LOST_TIMEOUT).
    static const char* const aName[NUM_SONAR_SOURCES] = {"sonar 2D", "sonar down imaging", "sonar side imaging",
                                                         "sonar 360"};
    monitor = U_SERVER_MONITOR_u32Allocate();
    // Without a free monitor the source still connects, but its silence is not noticed.
    if (monitor >= 0) {
      U_SERVER_MONITOR_vSetMailbox(monitor, M_PING);
      U_SERVER_MONITOR_vSetTimeoutInterval(monitor, U_SERVER_MONITOR_DEFAULT_TIMEOUT_MS);
      U_SERVER_MONITOR_vSetUserName(monitor, aName[n]);
      U_PING_vSetServerMonitorHandle(monitor, n);
    }
  }
  // The monitor outlives a lost server, so a kept one has to be pointed at the new address and
  // switched on again.
  if (monitor >= 0) {
    GMSG_ADDRESS a = sPeer(server);
    U_SERVER_MONITOR_vSetServerAddress(monitor, &a);
    U_SERVER_MONITOR_vSetActive(monitor, TRUE);
  }
  const GMSG_ADDRESS peer = sPeer(server);
  T_SLP_CLIENT_vReportConnect(static_cast<SERVICE_SEL>(u32Source), &peer);
  if (!s_pfnSend) U_ALARM_bAddPeer(&peer);
  T_N_PING_vSetNetworkSource(u32Source, TRUE);
  T_N_PING_vSetSonarViewEnable();  // the server's pictures may be shown
  const U8* ip = reinterpret_cast<const U8*>(&server);
  log_me("t_n_ping: source %u connected to server %u.%u.%u.%u", u32Source, ip[0], ip[1], ip[2], ip[3]);
  // The rotating unit is transducer 16 of its source.
  if (u32Source == SONAR_SOURCE_360) T_N_PING_vSetServerTransducer(u32Source, 16);
  vTestControl(u32Source);
}

void T_N_PING_vServerHeard(U32 u32Source) {
  if (u32Source >= NUM_SONAR_SOURCES) return;
  // A negative handle means the source has no monitor yet.
  const S32 monitor = U_PING_s32GetServerMonitorHandle(static_cast<U16>(u32Source));
  if (monitor >= 0) U_SERVER_MONITOR_vReceivedMessage(monitor);
}

void T_N_PING_vSendDepthReport(U32 u32Source) {
  const U32 server = u32ServerOf(u32Source);
  if (!server) return;
  const float depth = U_PING_fGetCurrentDepth();
  // Asks for listening half as far again as the depth and pinging a quarter further: 20 m gives 30
  // and 25. At 4 m the values are 6 and 5, which a server running this code raises to 10.
  sonarPingDepthType body = {depth * 1.5f, depth * 1.25f};
  // The result is not checked, as the next report replaces this one.
  bSend(server, u16ServerPortOf(u32Source), GMSG_ID_SONAR_PING_DEPTH_DATA, &DT_SONAR_PING_DEPTH, &body);
}

// Addresses are gathered under the lock and served after it. A client in both imaging lists is
// told once; one with only a record, as for the 360 source, is not told.
void T_N_PING_vSendTransducerChange(U32 u32Transducer) {
  std::vector<U32> clients;
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    for (const SONAR_CLIENT_NODE* list : sonarSourcesArray)
      for (const SONAR_CLIENT_NODE* n = list; n; n = n->next)
        if (std::find(clients.begin(), clients.end(), n->u32ClientAddress) == clients.end())
          clients.push_back(n->u32ClientAddress);
  }
  const U8 id = static_cast<U8>(u32Transducer);
  for (U32 c : clients) {
    sonarTransducerChangeType body = {S_TRANSDUCER_u32GetBeamsForTransducer(id), u32Transducer};
    bSend(c, T_N_PING_u16PeerPort(), GMSG_ID_SONAR_TRANSDUCER_CHANGE, &DT_SONAR_TRANSDUCER_CHANGE, &body);
  }
}
