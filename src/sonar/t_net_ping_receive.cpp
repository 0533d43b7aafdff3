// NETPINGRECEIVETASK: the multicast pings of the servers this unit takes
// sonar from, and the readers that check them.
#include "sonar/t_net_ping_receive.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "common/sudp_msg.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_ethernet_groups.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/u_le.h"
#include "sonarview/t_n_history_mss.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"

// ---- Received pings ------------------------------------------------------------------

BOOLEAN T_NET_PING_RECEIVE_bCheckReceivedPing(PING_DESCRIPTOR* p) {
  // Both checks come before anything is written, so a refused ping keeps its fields as they were.
  // Only a ping that passes has its position word rewritten below.
  if (p->Beam >= PING_NUM_BEAMS) {
    log_me("t_net_ping_receive: ping of beam %u refused", p->Beam);
    return FALSE;
  }
  // Both limits are inclusive: a period equal to the minimum or the maximum passes.
  if (p->u32SamplePeriodMicroSeconds < NET_PING_MIN_SAMPLE_PERIOD_US ||
      p->u32SamplePeriodMicroSeconds > NET_PING_MAX_SAMPLE_PERIOD_US) {
    log_me("t_net_ping_receive: ping of sample period %u us refused", p->u32SamplePeriodMicroSeconds);
    return FALSE;
  }
  const U32 word = p->u32PPIPositionInfo;
  // The high half of the word is a signed position: 0xFFFF reads as -1. C++ `%` keeps the sign of
  // the dividend, so -1 stays -1 and the next step turns it into NET_PING_PPI_STEPS - 1. The
  // stored position therefore lies in 0..NET_PING_PPI_STEPS - 1, and the low 16 bits pass through
  // unchanged.
  S32 position = static_cast<S16>(word >> 16);
  position %= NET_PING_PPI_STEPS;
  if (position < 0) position += NET_PING_PPI_STEPS;
  p->u32PPIPositionInfo = (static_cast<U32>(position) << 16) | (word & 0xFFFFu);
  return TRUE;
}

BOOLEAN T_NET_PING_RECEIVE_bReadPingImage(const U8* pau8Image, U32 u32Length, PING_DESCRIPTOR* pPoolDescriptor) {
  // The length check also protects the subtraction in the sample clamp below, which is unsigned
  // and would wrap for an image shorter than its header.
  if (!pau8Image || u32Length < PING_IMAGE_HEADER_BYTES) {
    log_me("t_net_ping_receive: ping image of %u bytes refused", u32Length);
    return FALSE;
  }
  const U8* i = pau8Image;
  // The image is decoded into a local descriptor and copied out only at the end, so a refused
  // image leaves the pool descriptor as it was.
  PING_DESCRIPTOR d = {};
  // Fields are taken one by one from fixed offsets instead of copying a struct, so the layout of
  // PING_DESCRIPTOR may change without changing the image format.
  d.Beam = i[0];
  d.u8AdcChannel = i[1];
  d.u8TransmitCycles = i[2];
  d.u8TransmitPower = i[3];
  U32 n = U_LE_u32Get(i + 4);
  if (n > PING_MAX_SAMPLES) n = PING_MAX_SAMPLES;
  // The count in the header is not relied on: with a count of 500 and only 300 bytes behind the
  // header, n becomes 300. A short image is thus accepted with fewer samples, even with none.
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
  // The four bytes are the bit pattern of a float. Assigning the integer directly would convert
  // its numeric value instead.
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
  // The buffers belong to the pool descriptor. Their pointers must be carried over before the
  // struct assignment below, which would otherwise replace them with null. Only the raw buffer is
  // filled here.
  d.pu8RawSonarData = pPoolDescriptor->pu8RawSonarData;
  d.pu8TvgdData = pPoolDescriptor->pu8TvgdData;
  if (n) memcpy(d.pu8RawSonarData, i + PING_IMAGE_HEADER_BYTES, n);
  *pPoolDescriptor = d;
  return TRUE;
}

// ---- Client side -----------------------------------------------------------------------

namespace {

// One past the last source index, 3, so it can never be mistaken for a real source.
constexpr U32 NO_SOURCE = 4;
constexpr U32 NO_IMAGING_SOURCE = 8;
constexpr U32 DEPTH_REPORT_EVERY = 12;
// Which of the two imaging sources currently owns the shared 239.2 groups. Set from database
// changes in vHandleMessage and read in u32SourceOfGroup.
std::atomic<U32> s_eNetSourceType{NO_IMAGING_SOURCE};
std::atomic<U32> s_u32LastUpdateTick[NUM_SONAR_SOURCES] = {};
// Counts 2D pings only and is touched only by bTakeMulticastPing, hence not atomic like its
// neighbours.
U32 s_u32PingsSinceReport = 0;
// The service directory's way to a listed server's stream (set once at start).
NET_PING_ANNOUNCED_STREAM_HOOK s_pfnAnnouncedStream = nullptr;

U32 u32SourceOfSelectionItem(U32 u32Item) {
  switch (u32Item) {
    case FCID("SN2D"): return SONAR_SOURCE_2D;
    case FCID("SNPB"): return SONAR_SOURCE_PB;
    case FCID("SNFK"): return SONAR_SOURCE_FK;
    case FCID("S360"): return SONAR_SOURCE_360;
    default: return NO_SOURCE;
  }
}

// Builds the terminated four-character code from a pointer, so that loops over item names can use
// FCID. The string must hold at least four characters.
FOURCHARID FCID_Of(const char* pcId) {
  const char code[5] = {pcId[0], pcId[1], pcId[2], pcId[3], 0};
  return FCID(code);
}

// The result is in network order; the callers take 0 to mean that no server is stored.
U32 u32StoredServer(U32 u32Source) {
  GMSG_ADDRESS a = {};
  U_PING_vGetServerAddress(&a, static_cast<U16>(u32Source));
  return a.u.Socket.u32Address;
}

}  // namespace

void T_NET_PING_RECEIVE_vSetAnnouncedStreamHook(NET_PING_ANNOUNCED_STREAM_HOOK pfnHook) {
  s_pfnAnnouncedStream = pfnHook;
}

// The group is in network order, so its first byte in memory is the first octet on any host. The
// second octet picks the source, except that 239.2 serves both imaging sources: there
// s_eNetSourceType decides, and with neither selected the group belongs to no source.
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

// Only the listed pairs of source and exact frequency depend on the model. An FK ping at 800000 Hz
// needs bit 0x800 in the beam mask; a pair not in the table, such as 2D at 200000 Hz, is shown on
// every model.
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
  // A stored server is signed off first, even when it is the one being registered again. Its
  // stream is dropped only when the server changes, since the same stream is requested again just
  // below.
  if (stored) T_NET_PING_RECEIVE_vUnregisterForNetworkData(stored, u32ServerPort, u32UserData);
  if (stored && stored != u32ServerIP) T_NET_PING_RECEIVE_bRequestStream(source, stored, FALSE);
  // The server's pings are received before it is asked for them: its first
  // one completes the connection. (The choice of a server stands in for the
  // service location client's registration of the stream; a second
  // registration of a group held changes nothing.)
  if (!T_NET_PING_RECEIVE_bRequestStream(source, u32ServerIP, TRUE))
    log_me("t_net_ping_receive: stream of source %u not registered", source);
  GMSG_ADDRESS server = {};
  server.MsgAddressType = GMSG_ADDRESS_SOCKET;
  server.u.Socket.u32Address = u32ServerIP;
  server.u.Socket.u32Port = u32ServerPort;
  // A server switched off is asked again and again: one episode in the log.
  char key[64];
  // The server address is part of the key, so failures of different servers are logged as separate
  // episodes. vRecovered must be given the same key to end one.
  snprintf(key, sizeof key, "T_NET_PING_RECEIVE_bRegisterForNetworkData: server %08X", (unsigned)u32ServerIP);
  if (!T_N_PING_bSendSonarRequest(u32ServerIP, u32ServerPort, TRUE, source)) {
    // Adding the source relies on the dialog ids of the lost sources being consecutive and in
    // source order.
    T_SLP_CLIENT_vReportLost(DIA_SONAR_2D_SOURCE_LOST + source, &server, CONNECTION_LOST_REG_FAILED);
    L_LOG_bFailure(key, "%s: U_GMSG_bSendMsgNoReply failed!", key);
    return FALSE;
  }
  L_LOG_vRecovered(key);
  {
    // Address and state change under one lock, so a reader holding RES_SONAR_SHARE never sees the
    // new server with the old state. REGISTER means the request went out and the first ping is
    // awaited.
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
  // When the request cannot be sent, the server stays stored. bHandleServerConnection relies on
  // this: it reads the stored address afterwards to learn whether the source was really given up.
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
    T_NET_PING_RECEIVE_bRequestStream(source, pMsg->ip, FALSE);
    if (bAlsoImaging) T_NET_PING_RECEIVE_bRequestStream(SONAR_SOURCE_FK, pMsg->ip, FALSE);
    T_NET_PING_RECEIVE_vUnregisterForNetworkData(pMsg->ip, pMsg->port, pMsg->userData);
    // The source leaves the network only when no server is stored any more. After a failed
    // sign-off, or when another server is stored, it stays a network source.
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
  // Takes the source out of the local ping mask before the server is asked: mask 0xF with source 2
  // gives 0xF & ~0x4 = 0xB.
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), T_N_PING_u32LocalPingMask() & ~(1u << source), P_NORMAL);
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    // A source already waiting for its first ping keeps that state; any other state is reset to
    // DISCONNECTED until the registration below succeeds.
    if (U_PING_eGetNetworkClientState(static_cast<U16>(source)) != NETWORK_CLIENT_STATE_REGISTER)
      U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, static_cast<U16>(source));
  }
  if (!T_NET_PING_RECEIVE_bRegisterForNetworkData(pMsg->ip, pMsg->port, pMsg->userData)) return FALSE;
  // The result for the imaging source is not passed on: the return value speaks for the requested
  // source only.
  if (bAlsoImaging) T_NET_PING_RECEIVE_bRegisterForNetworkData(pMsg->ip, pMsg->port, FCID("SNFK"));
  return TRUE;
}

// Returns TRUE only when the ping went on to processing. FALSE does not mean it had no effect: it
// may have completed the connection, or kept it alive although no view needs the ping.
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
  // Done before the display filters below, so a server whose pings are dropped during playback or
  // for the current view still counts as heard.
  T_N_PING_vServerHeard(source);
  // The rotating unit serving the side-looking sonar too: its pings of
  // either kind keep both sources.
  U32 yst3 = 0;
  if ((source == SONAR_SOURCE_FK || source == SONAR_SOURCE_360) &&
      H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr) && yst3 == 16)
    T_N_PING_vServerHeard(source == SONAR_SOURCE_FK ? SONAR_SOURCE_360 : SONAR_SOURCE_FK);
  s_u32LastUpdateTick[source] = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // Every twelfth 2D ping from the server triggers a depth report, whether or not that ping is
  // shown afterwards.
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
  // At most twenty tries with a short sleep after each failed one: a brief shortage is ridden out,
  // a lasting one costs this ping instead of blocking the task.
  for (int wait = 0; wait < 20 && !(p = U_PING_pGetDescriptorNoWait()); wait++) L_CLOCK_Sleep(1);
  if (!p) {
    log_me("t_net_ping_receive: no free ping buffer, network ping dropped");
    return FALSE;
  }
  // From here on this function owns the descriptor, and each early exit has to return it to the
  // pool, or the pool would slowly run dry.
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
  // Logs the first ping taken and then every hundredth. It reads the descriptor, so it must stay
  // ahead of the hand-over to processing.
  if (s_u32Taken.fetch_add(1) % 100 == 0)
    log_me("t_net_ping_receive: network ping of source %u beam %u, %u samples", source, p->Beam,
           p->u32NumberOfSamples);
  U_PING_vSendToProcessing(p);
  return TRUE;
}

// ---- The task ------------------------------------------------------------------------------

BOOLEAN T_NET_PING_RECEIVE_bStreamOf(U32 u32Source, U32 u32Server, U16* pu16Port, U32* pu32Group) {
  U16 port = 0;
  switch (u32Source) {
    case SONAR_SOURCE_2D: port = 50880; break;
    case SONAR_SOURCE_PB:
    case SONAR_SOURCE_FK: port = 50882; break;
    case SONAR_SOURCE_360: port = 50883; break;
    default: return FALSE;
  }
  // Either output pointer may be null when the caller wants only the other value. For an unknown
  // source neither is written.
  if (pu16Port) *pu16Port = port;
  if (pu32Group) *pu32Group = T_ETHERNET_u32MulticastGroup(static_cast<NET_SOURCE_TYPE>(u32Source), u32Server);
  return TRUE;
}

BOOLEAN T_NET_PING_RECEIVE_bRequestStream(U32 u32Source, U32 u32Server, BOOLEAN bRegister) {
  U16 port = 0;
  U32 group = 0;
  if (!u32Server || !T_NET_PING_RECEIVE_bStreamOf(u32Source, u32Server, &port, &group)) return FALSE;
  // The group the server announces in the service directory, when it is
  // listed there; else the one its address gives.
  if (s_pfnAnnouncedStream && s_pfnAnnouncedStream(u32Source, u32Server, bRegister)) return TRUE;
  return T_SUDP_IN_bRequest(bRegister, port, M_NETPING, TRUE, TRUE, group, u32Server);
}

void T_NET_PING_RECEIVE_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  if (!pMsg) return;
  if (pMsg->Cmd == CMD_ID_NEW_DATA) {
    const auto* d = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
    const U32 source = d->FourCharId == FCID("YST2") ? SONAR_SOURCE_PB : SONAR_SOURCE_FK;
    // A valid non-zero value makes its source the imaging one, so the latest such change wins. A
    // zero or invalid value clears the choice only if that source holds it: YST2 going to 0 while
    // FK is selected leaves FK in place.
    if (d->bValid && d->dbValue.u32Val)
      s_eNetSourceType = source;
    else if (s_eNetSourceType.load() == source)
      s_eNetSourceType = NO_IMAGING_SOURCE;
    return;
  }
  if (pMsg->Cmd != CMD_ID_SUDP_IN_RECEIVE) return;
  auto* m = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(pMsg);
  // One byte longer than the 16 copied, so the text is terminated even if the address field is
  // completely filled.
  char text[17] = {};
  memcpy(text, m->mcastAddress, 16);
  in_addr group = {};
  if (m->cpMessageBody && inet_pton(AF_INET, text, &group) == 1)
    T_NET_PING_RECEIVE_bTakeMulticastPing(m->cpMessageBody, m->u32MessageLength, group.s_addr, m->u32Server);
  // The body is freed whether or not the ping was taken, which is possible because bReadPingImage
  // copies the samples out. Clearing the pointer keeps the message from referring to freed memory.
  H_MEMORY_vFree(m->cpMessageBody);
  m->cpMessageBody = nullptr;
}

void T_NET_PING_RECEIVE_vMain(void) {
  H_DATABASE_bRegisterForDataWithConditions(FCID("YST2"), M_NETPING, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("YST3"), M_NETPING, TRUE, FALSE, FALSE);
  {
    L_MUTEX_Hold hold(RES_SONAR_SHARE);
    U_PING_vInitServerAddress();
  }
  // Comes after the registrations, since it concerns the items registered for this mailbox; their
  // values reach s_eNetSourceType through vHandleMessage.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_NETPING);
  for (;;) {
    RTXCMSG* p = L_MBOX_ReceiveWait(M_NETPING);
    if (!p) {
      // Without this pause a receive that keeps returning null would turn the loop into a busy
      // spin.
      L_CLOCK_Sleep(1000);
      continue;
    }
    T_NET_PING_RECEIVE_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
    // The mail is released right after handling, so the handler must not keep a pointer into it.
    H_MEMORY_vDumpMail(p);
  }
}
