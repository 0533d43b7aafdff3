// NETPINGRECEIVETASK: the multicast pings of the servers this unit takes
// sonar from, and the readers that check them.
#include "sonar/t_net_ping_receive.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "network/t_ethernet.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/u_le.h"
#include "sonarview/t_n_history_mss.h"
#include "system/h_database.h"
#include "system/h_memory.h"
#include "system/h_tick.h"

// ---- Received pings ------------------------------------------------------------------

BOOLEAN T_NET_PING_RECEIVE_bCheckReceivedPing(PING_DESCRIPTOR* p) {
  if (p->Beam >= PING_NUM_BEAMS) {
    log_me("t_net_ping_receive: ping of beam %u refused", p->Beam);
    return FALSE;
  }
  if (p->u32SamplePeriodMicroSeconds < NET_PING_MIN_SAMPLE_PERIOD_US ||
      p->u32SamplePeriodMicroSeconds > NET_PING_MAX_SAMPLE_PERIOD_US) {
    log_me("t_net_ping_receive: ping of sample period %u us refused", p->u32SamplePeriodMicroSeconds);
    return FALSE;
  }
  const U32 word = p->u32PPIPositionInfo;
  S32 position = static_cast<S16>(word >> 16);
  position %= NET_PING_PPI_STEPS;
  if (position < 0) position += NET_PING_PPI_STEPS;
  p->u32PPIPositionInfo = (static_cast<U32>(position) << 16) | (word & 0xFFFFu);
  return TRUE;
}

BOOLEAN T_NET_PING_RECEIVE_bReadPingImage(const U8* pau8Image, U32 u32Length, PING_DESCRIPTOR* pPoolDescriptor) {
  if (!pau8Image || u32Length < PING_IMAGE_HEADER_BYTES) {
    log_me("t_net_ping_receive: ping image of %u bytes refused", u32Length);
    return FALSE;
  }
  const U8* i = pau8Image;
  PING_DESCRIPTOR d = {};
  d.Beam = i[0];
  d.u8AdcChannel = i[1];
  d.u8TransmitCycles = i[2];
  d.u8TransmitPower = i[3];
  U32 n = U_LE_u32Get(i + 4);
  if (n > PING_MAX_SAMPLES) n = PING_MAX_SAMPLES;
  if (n > u32Length - PING_IMAGE_HEADER_BYTES) n = u32Length - PING_IMAGE_HEADER_BYTES;
  d.u32NumberOfSamples = n;
  d.bSimulated = i[16] ? TRUE : FALSE;
  d.u32SamplePeriodMicroSeconds = U_LE_u32Get(i + 20);
  d.u16MilliSecondsBetweenPings = U_LE_u16Get(i + 24);
  d.u16MilliSecondsBeforeNextPing = U_LE_u16Get(i + 26);
  d.Location.bPositionValid = i[224] ? TRUE : FALSE;
  d.Location.s32LongitudeMM = static_cast<S32>(U_LE_u32Get(i + 228));
  d.Location.s32LatitudeMM = static_cast<S32>(U_LE_u32Get(i + 232));
  U32 bits = U_LE_u32Get(i + 236);
  memcpy(&d.fDepthMetres, &bits, 4);
  bits = U_LE_u32Get(i + 240);
  memcpy(&d.fDepthOffsetFeet, &bits, 4);
  d.u8NoiseLevel = i[244];
  d.u8PeakNoiseLevel = i[245];
  d.u8Transducer = i[246];
  d.u32TransmitFrequencyHertz = U_LE_u32Get(i + 248);
  d.u32TimeStampMilliSeconds = U_LE_u32Get(i + 252);
  d.u8BandwidthControl = i[256];
  d.u32PingIndex = U_LE_u32Get(i + 260);
  d.bReversePing = i[264] ? TRUE : FALSE;
  d.u32PPIPositionInfo = U_LE_u32Get(i + 268);
  if (!T_NET_PING_RECEIVE_bCheckReceivedPing(&d)) return FALSE;
  // The fish list of a received image is not taken: a ping from another
  // unit is searched for fish here like any other.
  d.bSimulated = FALSE;
  d.pu8RawSonarData = pPoolDescriptor->pu8RawSonarData;
  d.pu8TvgdData = pPoolDescriptor->pu8TvgdData;
  if (n) memcpy(d.pu8RawSonarData, i + PING_IMAGE_HEADER_BYTES, n);
  *pPoolDescriptor = d;
  return TRUE;
}

// ---- Segmented datagrams -------------------------------------------------------------

void T_NET_PING_RECEIVE_vResetReassembly(SUDP_REASSEMBLY* r) {
  r->u32Sequence = 0;
  r->u32NextPart = 0;
  r->u32PartCount = 0;
  r->u32TotalBytes = 0;
}

BOOLEAN T_NET_PING_RECEIVE_bAddDatagram(SUDP_REASSEMBLY* r, const U8* pau8Datagram, U32 u32Length,
                                        U32* pu32Length) {
  if (!pau8Datagram || u32Length != SUDP_DATAGRAM_BYTES) return FALSE;
  const U32 sequence = U_LE_u32Get(pau8Datagram);
  const U32 part = U_LE_u32Get(pau8Datagram + 4);
  const U32 count = U_LE_u32Get(pau8Datagram + 8);
  const U32 total = U_LE_u32Get(pau8Datagram + 12);
  if (total == 0 || total > SUDP_MAX_MESSAGE_BYTES || count != T_SUDP_OUT_u32PartsOf(total) || part >= count) return FALSE;
  if (part == 0) {
    r->u32Sequence = sequence;
    r->u32PartCount = count;
    r->u32TotalBytes = total;
  } else if (r->u32NextPart != part || r->u32Sequence != sequence || r->u32PartCount != count ||
             r->u32TotalBytes != total) {
    T_NET_PING_RECEIVE_vResetReassembly(r);  // a part missed: wait for the next message
    return FALSE;
  }
  const U32 offset = part * SUDP_PAYLOAD_BYTES;
  const U32 bytes = total - offset < SUDP_PAYLOAD_BYTES ? total - offset : SUDP_PAYLOAD_BYTES;
  memcpy(r->au8Message + offset, pau8Datagram + SUDP_HEADER_BYTES, bytes);
  if (part + 1 < count) {
    r->u32NextPart = part + 1;
    return FALSE;
  }
  r->u32NextPart = 0;
  *pu32Length = total;
  return TRUE;
}

// ---- Client side -----------------------------------------------------------------------

namespace {

constexpr U32 NO_SOURCE = 4;
constexpr U32 NO_IMAGING_SOURCE = 8;
constexpr U32 DEPTH_REPORT_EVERY = 12;
std::atomic<U32> s_eNetSourceType{NO_IMAGING_SOURCE};
std::atomic<U32> s_u32LastUpdateTick[NUM_SONAR_SOURCES] = {};
U32 s_u32PingsSinceReport = 0;

U32 u32SourceOfSelectionItem(U32 u32Item) {
  switch (u32Item) {
    case FCID("SN2D"): return SONAR_SOURCE_2D;
    case FCID("SNPB"): return SONAR_SOURCE_PB;
    case FCID("SNFK"): return SONAR_SOURCE_FK;
    case FCID("S360"): return SONAR_SOURCE_360;
    default: return NO_SOURCE;
  }
}

FOURCHARID FCID_Of(const char* pcId) {
  const char code[5] = {pcId[0], pcId[1], pcId[2], pcId[3], 0};
  return FCID(code);
}

U32 u32StoredServer(U32 u32Source) {
  GMSG_ADDRESS a = {};
  U_PING_vGetServerAddress(&a, static_cast<U16>(u32Source));
  return a.u.Socket.u32Address;
}

}  // namespace

U32 T_NET_PING_RECEIVE_u32SourceOfGroup(U32 u32Group) {
  const U8* g = reinterpret_cast<const U8*>(&u32Group);
  if (g[0] != 239) return NO_SOURCE;
  switch (g[1]) {
    case 0: return SONAR_SOURCE_2D;
    case 2: {
      const U32 imaging = s_eNetSourceType.load();
      return imaging == SONAR_SOURCE_PB || imaging == SONAR_SOURCE_FK ? imaging : NO_SOURCE;
    }
    case 4: return SONAR_SOURCE_360;
    default: return NO_SOURCE;
  }
}

BOOLEAN T_NET_PING_RECEIVE_bModelShowsPing(U32 u32Source, U32 u32FrequencyHertz, U32 u32ModelBeams) {
  static const struct {
    U32 u32Source, u32Hertz, u32Beam;
  } aNeeds[] = {{SONAR_SOURCE_2D, 83000, 0x2},     {SONAR_SOURCE_2D, 50000, 0x4},
                {SONAR_SOURCE_2D, 455000, 0x8},    {SONAR_SOURCE_FK, 800000, 0x800},
                {SONAR_SOURCE_FK, 262000, 0x1000}};
  for (const auto& n : aNeeds)
    if (n.u32Source == u32Source && n.u32Hertz == u32FrequencyHertz) return (u32ModelBeams & n.u32Beam) ? TRUE : FALSE;
  return TRUE;
}

U32 T_NET_PING_RECEIVE_u32LastUpdateTick(U32 u32Source) {
  return u32Source < NUM_SONAR_SOURCES ? s_u32LastUpdateTick[u32Source].load() : 0;
}

BOOLEAN T_NET_PING_RECEIVE_bRegisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData) {
  const U32 source = u32SourceOfSelectionItem(u32UserData);
  if (source == NO_SOURCE) return FALSE;
  const U32 stored = u32StoredServer(source);
  if (stored) T_NET_PING_RECEIVE_vUnregisterForNetworkData(stored, u32ServerPort, u32UserData);
  GMSG_ADDRESS server = {};
  server.MsgAddressType = GMSG_ADDRESS_SOCKET;
  server.u.Socket.u32Address = u32ServerIP;
  server.u.Socket.u32Port = u32ServerPort;
  // A server switched off is asked again and again: one episode in the log.
  char key[64];
  snprintf(key, sizeof key, "T_NET_PING_RECEIVE_bRegisterForNetworkData: server %08X", (unsigned)u32ServerIP);
  if (!T_N_PING_bSendSonarRequest(u32ServerIP, u32ServerPort, TRUE, source)) {
    T_SLP_CLIENT_vReportLost(DIA_SONAR_2D_SOURCE_LOST + source, &server, CONNECTION_LOST_REG_FAILED);
    L_LOG_bFailure(key, "%s: U_GMSG_bSendMsgNoReply failed!", key);
    return FALSE;
  }
  L_LOG_vRecovered(key);
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    U_PING_vSetServerAddress(server, static_cast<U16>(source));
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_REGISTER, static_cast<U16>(source));
  }
  T_SLP_CLIENT_vReportSuccess(static_cast<SERVICE_SEL>(source), &server);
  return TRUE;
}

void T_NET_PING_RECEIVE_vUnregisterForNetworkData(U32 u32ServerIP, U32 u32ServerPort, U32 u32UserData) {
  const U32 source = u32SourceOfSelectionItem(u32UserData);
  if (source == NO_SOURCE || u32ServerIP == 0) return;
  if (!T_N_PING_bSendSonarRequest(u32ServerIP, u32ServerPort, FALSE, source)) return;
  T_N_PING_vForgetServer(u32ServerIP, source);
}

BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  const U32 source = u32SourceOfSelectionItem(pMsg->userData);
  if (source == NO_SOURCE || pMsg->ip == 0) return FALSE;
  // The rotating unit that is also the side-looking source ("YST3" 16)
  // serves both from one address.
  U32 yst3 = 0;
  const BOOLEAN bAlsoImaging = source == SONAR_SOURCE_360 && H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr) &&
                               yst3 == 16;
  if (!pMsg->bRegister) {
    T_NET_PING_RECEIVE_vUnregisterForNetworkData(pMsg->ip, pMsg->port, pMsg->userData);
    if (u32StoredServer(source) == 0) T_N_PING_vSetNetworkSource(source, FALSE);
    if (bAlsoImaging) {
      // Its sweep and isolation settings go back to a full sweep, nothing
      // deployed, before the imaging source is given up too.
      for (const char* id : {"YISR", "YISS", "YASS", "YQSO"}) H_DATABASE_bUpdateValueU32(FCID_Of(id), 0, P_NORMAL);
      for (const char* id : {"YQSS", "YQSR"}) H_DATABASE_bUpdateValueS32(FCID_Of(id), -1, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("YSPL"), 1, P_NORMAL);
      H_DATABASE_bUpdateValueBoolean(FCID("YMDR"), FALSE, P_NORMAL);
      T_NET_PING_RECEIVE_vUnregisterForNetworkData(pMsg->ip, pMsg->port, FCID("SNFK"));
      if (u32StoredServer(SONAR_SOURCE_FK) == 0) T_N_PING_vSetNetworkSource(SONAR_SOURCE_FK, FALSE);
    }
    T_N_PING_vSetSonarViewEnable();
    return TRUE;
  }
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), T_N_PING_u32LocalPingMask() & ~(1u << source), P_NORMAL);
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    if (U_PING_eGetNetworkClientState(static_cast<U16>(source)) != NETWORK_CLIENT_STATE_REGISTER)
      U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, static_cast<U16>(source));
  }
  if (!T_NET_PING_RECEIVE_bRegisterForNetworkData(pMsg->ip, pMsg->port, pMsg->userData)) return FALSE;
  if (bAlsoImaging) T_NET_PING_RECEIVE_bRegisterForNetworkData(pMsg->ip, pMsg->port, FCID("SNFK"));
  return TRUE;
}

BOOLEAN T_NET_PING_RECEIVE_bTakeMulticastPing(const U8* pau8Image, U32 u32Length, U32 u32Group, U32 u32Sender) {
  const U32 source = T_NET_PING_RECEIVE_u32SourceOfGroup(u32Group);
  if (source == NO_SOURCE) return FALSE;
  const U32 server = u32StoredServer(source);
  if (server == 0 || server != u32Sender) return FALSE;  // only the server this unit registered with
  const NETWORK_CLIENT_STATE state = U_PING_eGetNetworkClientState(static_cast<U16>(source));
  if (state == NETWORK_CLIENT_STATE_REGISTER) {
    T_N_PING_vSetConnected(source);  // the server's first ping completes the connection
    return FALSE;
  }
  if (state != NETWORK_CLIENT_STATE_CONNECTED) return FALSE;
  T_N_PING_vServerHeard(source);
  // The rotating unit serving the side-looking sonar too: its pings of
  // either kind keep both sources.
  U32 yst3 = 0;
  if ((source == SONAR_SOURCE_FK || source == SONAR_SOURCE_360) &&
      H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr) && yst3 == 16)
    T_N_PING_vServerHeard(source == SONAR_SOURCE_FK ? SONAR_SOURCE_360 : SONAR_SOURCE_FK);
  s_u32LastUpdateTick[source] = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (source == SONAR_SOURCE_2D && ++s_u32PingsSinceReport >= DEPTH_REPORT_EVERY) {
    s_u32PingsSinceReport = 0;
    T_N_PING_vSendDepthReport(source);
  }
  if (source == SONAR_SOURCE_360 && !U_PING_bGetMSSDeployState()) return FALSE;
  if (U_PING_bGetPlayback()) return FALSE;
  // The rotating sonar's pings only feed the sweeping views, and the imaging
  // beams are not drawn while one is up: neither is worth a descriptor then.
  const BOOLEAN bSweepingView = T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView());
  if (source == SONAR_SOURCE_360 && !bSweepingView) return FALSE;
  if ((source == SONAR_SOURCE_PB || source == SONAR_SOURCE_FK) && bSweepingView) return FALSE;
  PING_DESCRIPTOR* p = nullptr;
  for (int wait = 0; wait < 20 && !(p = U_PING_pGetDescriptorNoWait()); wait++) L_CLOCK_Sleep(1);
  if (!p) {
    log_me("t_net_ping_receive: no free ping buffer, network ping dropped");
    return FALSE;
  }
  if (!T_NET_PING_RECEIVE_bReadPingImage(pau8Image, u32Length, p)) {
    U_PING_vReturnDescriptor(p);
    return FALSE;
  }
  if (!T_NET_PING_RECEIVE_bModelShowsPing(source, p->u32TransmitFrequencyHertz, S_TRANSDUCER_u32GetBeamsSupportedByModel())) {
    U_PING_vReturnDescriptor(p);
    return FALSE;
  }
  // This unit has no service directory to ask for the server's transducer:
  // its pings name it, and the source's views follow it.
  if (p->u8Transducer >= 1 && p->u8Transducer < NUM_TRANSDUCERS)
    T_N_PING_vSetServerTransducer(source, p->u8Transducer);
  static std::atomic<U32> s_u32Taken{0};
  if (s_u32Taken.fetch_add(1) % 100 == 0)
    log_me("t_net_ping_receive: network ping of source %u beam %u, %u samples", source, p->Beam,
           p->u32NumberOfSamples);
  U_PING_vSendToProcessing(p);
  return TRUE;
}

// ---- The task ------------------------------------------------------------------------------

namespace {

constexpr U16 aPorts[] = {50880, 50882, 50883};
constexpr U8 aGroupKind[] = {0, 2, 4};

struct RECEIVE_PORT {
  int nSocket = -1;
  U32 u32Joined = 0;  // the group joined, network order
  SUDP_REASSEMBLY* pReassembly = nullptr;
};

U32 u32GroupOf(U8 u8Kind, U32 u32Server) {
  const U8* s = reinterpret_cast<const U8*>(&u32Server);
  U32 group = 0;
  U8* g = reinterpret_cast<U8*>(&group);
  g[0] = 239;
  g[1] = u8Kind;
  g[2] = s[2];
  g[3] = s[3];
  return group;
}

void vMembership(int nSocket, U32 u32Group, BOOLEAN bJoin) {
  U32 local = 0;
  T_ETHERNET_bGetLocalAddress(&local);
  ip_mreq m = {};
  m.imr_multiaddr.s_addr = u32Group;
  m.imr_interface.s_addr = local;
  setsockopt(nSocket, IPPROTO_IP, bJoin ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &m, sizeof m);
}

int nOpenPort(U16 u16Port) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return -1;
  const int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(u16Port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// The server of the port's group: source 0, the current imaging source, 3.
U32 u32ServerOfPort(int nPort) {
  if (nPort == 0) return u32StoredServer(SONAR_SOURCE_2D);
  if (nPort == 2) return u32StoredServer(SONAR_SOURCE_360);
  const U32 imaging = s_eNetSourceType.load();
  return imaging == SONAR_SOURCE_PB || imaging == SONAR_SOURCE_FK ? u32StoredServer(imaging) : 0;
}

BOOLEAN bAnyServerStored(void) {
  for (U32 source = 0; source < NUM_SONAR_SOURCES; source++)
    if (u32StoredServer(source)) return TRUE;
  return FALSE;
}

void vHandleMail(void) {
  while (RTXCMSG* msg = L_MBOX_Receive(M_NETPING)) {
    const auto* m = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (m->Cmd == CMD_ID_NEW_DATA) {
      const auto* d = reinterpret_cast<const MESSAGE_NEW_DATA*>(msg);
      const U32 source = d->FourCharId == FCID("YST2") ? SONAR_SOURCE_PB : SONAR_SOURCE_FK;
      if (d->bValid && d->dbValue.u32Val)
        s_eNetSourceType = source;
      else if (s_eNetSourceType.load() == source)
        s_eNetSourceType = NO_IMAGING_SOURCE;
    }
    H_MEMORY_vDumpMail(msg);
  }
}

}  // namespace

void T_NET_PING_RECEIVE_vMain(void) {
  H_DATABASE_bRegisterForDataWithConditions(FCID("YST2"), M_NETPING, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("YST3"), M_NETPING, TRUE, FALSE, FALSE);
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    U_PING_vInitServerAddress();
  }
  H_DATABASE_vSendMailboxAllRegisteredItems(M_NETPING);
  while (!T_ETHERNET_bIsAddressReady()) {
    vHandleMail();
    L_CLOCK_Sleep(500);
  }
  RECEIVE_PORT ports[3];
  for (int i = 0; i < 3; i++) {
    ports[i].nSocket = nOpenPort(aPorts[i]);
    ports[i].pReassembly = static_cast<SUDP_REASSEMBLY*>(H_MEMORY_pvMalloc(sizeof(SUDP_REASSEMBLY)));
    T_NET_PING_RECEIVE_vResetReassembly(ports[i].pReassembly);
    if (ports[i].nSocket < 0) log_me("t_net_ping_receive: port %u not opened", aPorts[i]);
  }
  static U8 datagram[SUDP_DATAGRAM_BYTES + 1];
  const int nServerChange = U_PING_nServerChangeFd();
  for (;;) {
    vHandleMail();
    pollfd fds[4];
    for (int i = 0; i < 3; i++) {
      const U32 server = u32ServerOfPort(i);
      const U32 group = server ? u32GroupOf(aGroupKind[i], server) : 0;
      if (ports[i].nSocket >= 0 && group != ports[i].u32Joined) {
        if (ports[i].u32Joined) vMembership(ports[i].nSocket, ports[i].u32Joined, FALSE);
        if (group) vMembership(ports[i].nSocket, group, TRUE);
        ports[i].u32Joined = group;
        T_NET_PING_RECEIVE_vResetReassembly(ports[i].pReassembly);
      }
      fds[i] = {ports[i].nSocket, POLLIN, 0};
    }
    // Mail only changes which imaging server port 1 follows, and matters
    // once a server is stored: until then the task sleeps until a datagram
    // comes or a server is stored, looking at its mail (and at its own
    // termination) once a second instead of 10 times.
    fds[3] = {nServerChange, POLLIN, 0};
    const int nReady = poll(fds, 4, bAnyServerStored() || nServerChange < 0 ? 100 : 1000);
    if (fds[3].revents & POLLIN) {
      uint64_t changes = 0;
      if (read(nServerChange, &changes, sizeof changes) < 0) changes = 0;
    }
    if (nReady <= 0) continue;
    for (int i = 0; i < 3; i++) {
      if (!(fds[i].revents & POLLIN)) continue;
      sockaddr_in from = {};
      socklen_t fromLength = sizeof from;
      const ssize_t got = recvfrom(ports[i].nSocket, datagram, sizeof datagram, 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (got <= 0) continue;
      // Only the stored server's datagrams reach the reassembly: another
      // sender on the group can neither add pings nor break a message.
      const U32 server = u32ServerOfPort(i);
      if (!server || from.sin_addr.s_addr != server) {
        static U32 s_u32Ignored = 0;
        if (s_u32Ignored++ % 100 == 0) {
          const U8* ip = reinterpret_cast<const U8*>(&from.sin_addr.s_addr);
          log_me("t_net_ping_receive: datagram from %u.%u.%u.%u on port %u, not the server: ignored", ip[0], ip[1],
                 ip[2], ip[3], aPorts[i]);
        }
        continue;
      }
      U32 length = 0;
      if (T_NET_PING_RECEIVE_bAddDatagram(ports[i].pReassembly, datagram, static_cast<U32>(got), &length))
        T_NET_PING_RECEIVE_bTakeMulticastPing(ports[i].pReassembly->au8Message, length,
                                              u32GroupOf(aGroupKind[i], server), from.sin_addr.s_addr);
    }
  }
}
