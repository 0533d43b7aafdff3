// RADARSERVERTASK, its other units and its demonstration: the radar
// clients registered with the master (a network destination list of at
// most 20, each entry's user word the client's identity), the settings sent
// to them as they change and whole at registration, the settings they send
// back, the scanner's datagrams passed on to them by multicast, and the
// playback of the demonstration recording in simulation and the shop
// demonstration. Everything runs on the master's task.
//
// Port 50112 takes messages from any host: a registration counts for the
// connection's true peer address, never for an address the message names;
// a setting is taken only from a registered client and only for the
// radar's own settings within their ranges. Playback records are checked
// before a mail is made of them.
#include <bit>
#include <cstring>

#include "common/gmsg_ids.h"
#include "common/u_gmsg.h"
#include "common/u_networkdest.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "radar/t_radar.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_server.h"
#include "radar/t_radar_server_state.h"
#include "radar/u_radar_server.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

constexpr U32 RADAR_CLIENT_PORT = 50113;
constexpr U32 RADAR_MULTICAST_PORT = 50881;
constexpr U32 CLIENT_PRIO = 2;

MasterState& m = s_RadarMaster;
RADAR_CLIENT_SINK s_pfSettingsSink = nullptr;
RADAR_MULTICAST_SINK s_pfMulticastSink = nullptr;

FOURCHARID fcTable(char cKind, U32 u32Index) {
  const char id[5] = {'S', cKind, static_cast<char>('0' + u32Index / 10), static_cast<char>('0' + u32Index % 10), 0};
  return FCID(id);
}

const char* pcDotted(U32 u32Address, char (&buf)[32]) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, u32Address, 0);
  return GMSG_pcAddressText(&a, buf);
}

// The settings a client may change, with their ranges.
bool bClientSettingFits(FOURCHARID id, U32 v) {
  const float f = std::bit_cast<float>(v);
  if (id == FCID("CRRG")) return U_RADAR_SERVER_u32ConvertRangeToIdx(f) < RADAR_NUM_RANGES;
  if (id == FCID("SRPP")) return f >= 0.0f && f <= 360.0f;
  if (id == FCID("SRFC")) return v <= 8;
  if (id == FCID("SRHA") || id == FCID("SRSB") || id == FCID("SRSE")) return v <= 1024;
  static const FOURCHARID plain[] = {FCID("CRXM"), FCID("CRXT"), FCID("CRAT"), FCID("CRMT"), FCID("SRMC"),
                                     FCID("SRIR"), FCID("CRSC"), FCID("SRRI"), FCID("SRCT"), FCID("SRFT"),
                                     FCID("SRTR"), FCID("SRTP"), FCID("SRTD"), FCID("SRMB"), FCID("CRGN"),
                                     FCID("CRSE")};
  for (FOURCHARID p : plain)
    if (id == p) return true;
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++)
    if (id == fcTable('G', i) || id == fcTable('S', i)) return true;
  return false;
}

// The whole set of settings to one client, from the master's own state.
void vSynchronise(const GMSG_ADDRESS* a) {
  auto send = [&](const char (&id)[5], U32 bits) { T_RADAR_SERVER_vSendSettingsToNetworkDestination(a, FCID(id), bits); };
  send("CRSE", m.eRadarState);
  send("SRMC", m.u32ModelCode);
  send("CRXM", m.bTransmissionOn);
  send("CRXT", m.bTimedTransmissionOn);
  send("SRIR", m.u32IR);
  send("SRHA", m.u32HeadingLineAdjustment);
  send("SRPP", std::bit_cast<U32>(m.fParkDegree));
  send("CRSC", m.u32STC);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++)
    T_RADAR_SERVER_vSendSettingsToNetworkDestination(a, fcTable('S', i), m.STCTable.Data[i]);
  send("SRFC", m.u32FTC);
  send("CRRG", std::bit_cast<U32>(m.fRangeInNM));
  send("SRRI", m.u32RangeIdx);
  send("SRCT", m.u32CoarseTune);
  send("SRFT", m.u32FineTune);
  send("SRSB", m.u32SectorStart);
  send("SRSE", m.u32SectorEnd);
  send("SRTR", m.u32TimedTransmissionOn);
  send("SRTP", m.u32TimedTransmissionPause);
  send("SRTD", m.u32TriggerDelay);
  send("SRMB", m.u32MainBangSuppression);
  send("CRGN", m.u32Gain);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++)
    T_RADAR_SERVER_vSendSettingsToNetworkDestination(a, fcTable('G', i), m.GainTable.Data[i]);
}

U32 u32Le(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

// The end of the file rewinds it; a read error ends the playback for the
// run and switches transmission off. Whether the read was whole.
bool bReadWhole(void* p, size_t n) {
  if (fread(p, 1, n, m.pRadarPlaybackFile) == n) return true;
  if (feof(m.pRadarPlaybackFile) && !ferror(m.pRadarPlaybackFile)) {
    rewind(m.pRadarPlaybackFile);
    return false;
  }
  log_me("T_RADAR_SERVER_vSimulateRadar: playback read error, playback ended");
  T_RADAR_vToggleStopTransmission();
  fclose(m.pRadarPlaybackFile);
  m.pRadarPlaybackFile = nullptr;
  return false;
}

}  // namespace

BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(void* pList, const GMSG_ADDRESS* pAddress, BOOLEAN bRegister,
                                                   U32 u32MacAddress) {
  if (!pList) return TRUE;
  // An identity of 0 (a unit without a valid "SMAC") is none: such an
  // entry is found by its address alone. Leaving goes by address too.
  const bool bByIdentity = bRegister && u32MacAddress != 0;
  U32 index = 0, user = 0;
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(pList, &index, &user)) {
    if (GMSG_bAddressEqual(a, pAddress) || (bByIdentity && user == u32MacAddress)) {
      const GMSG_ADDRESS gone = *a;
      U_NETWORKDEST_bRegisterNetworkDestination(pList, &gone, FALSE, user);
      break;
    }
  }
  if (bRegister && !U_NETWORKDEST_bRegisterNetworkDestination(pList, pAddress, TRUE, u32MacAddress))
    log_me("T_RADAR_SERVER_bRegisterNetworkDestination: the list of clients is full");
  return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* r = pMsgInfo && pMsgInfo->pDataType == &DT_RADAR_REQUEST_DATA
                      ? static_cast<const radarRequestDataType*>(pMsgInfo->pStructMsg)
                      : nullptr;
  if (!r || pMsgInfo->u32PeerAddress == 0) return TRUE;
  // The client is known by the connection's true peer; its settings go to
  // the radar client's port there.
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, pMsgInfo->u32PeerAddress, RADAR_CLIENT_PORT);
  char buf[32];
  if (r->registerFlag == 0) {
    log_me("radar: client %s unregisters", pcDotted(a.u.Socket.u32Address, buf));
    T_RADAR_SERVER_bRegisterNetworkDestination(m.pNetworkDestinations, &a, FALSE, U_NETWORKDEST_ANY_USER_DATA);
    return TRUE;
  }
  log_me("radar: client %s (identity %08X) registers", pcDotted(a.u.Socket.u32Address, buf),
         (unsigned)r->u32MacAddress);
  T_RADAR_SERVER_bRegisterNetworkDestination(m.pNetworkDestinations, &a, TRUE, r->u32MacAddress);
  vSynchronise(&a);
  return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* c = pMsgInfo && pMsgInfo->pDataType == &DT_RADAR_SETTING_CHANGE
                      ? static_cast<const RADAR_SETTING_CHANGE*>(pMsgInfo->pStructMsg)
                      : nullptr;
  if (!c) return TRUE;
  char buf[32], id[5];
  if (!m.pNetworkDestinations || !U_NETWORKDEST_bHasAddress(m.pNetworkDestinations, pMsgInfo->u32PeerAddress)) {
    log_me("radar: setting %s from %s, no registered client, dropped", FCID_pcText(c->FourCharId, id),
           pcDotted(pMsgInfo->u32PeerAddress, buf));
    return TRUE;
  }
  if (!bClientSettingFits(c->FourCharId, c->dbValue)) {
    log_me("radar: setting %s = %08X from %s is no radar setting in its range, dropped",
           FCID_pcText(c->FourCharId, id), (unsigned)c->dbValue, pcDotted(pMsgInfo->u32PeerAddress, buf));
    return TRUE;
  }
  const FOURCHARID f = c->FourCharId;
  if (f == FCID("SRPP") || f == FCID("CRRG")) {
    H_DATABASE_bUpdateValueFloat(f, std::bit_cast<float>(c->dbValue), CLIENT_PRIO);
  } else if (f == FCID("CRXM")) {
    if (c->dbValue == 1)
      T_RADAR_vToggleStartTransmission();
    else
      T_RADAR_vToggleStopTransmission();
  } else if (f == FCID("CRXT")) {
    if (c->dbValue == 1) T_RADAR_vToggleTimedTransmission();
  } else {
    H_DATABASE_bUpdateValueU32(f, c->dbValue, CLIENT_PRIO);
  }
  return TRUE;
}

void T_RADAR_SERVER_vSendSettingsToNetworkDestination(const GMSG_ADDRESS* pAddress, FOURCHARID FourCharId,
                                                     U32 u32Bits) {
  RADAR_SETTING_CHANGE c = {};
  c.Cmd = CMD_ID_RADAR_SETTING_CHANGE;
  c.FourCharId = FourCharId;
  // The transmission flags travel as one byte.
  c.dbValue = FourCharId == FCID("CRXM") || FourCharId == FCID("CRXT") ? (u32Bits & 0xFF) : u32Bits;
  c.bValid = TRUE;
  GMSG_ADDRESS a = *pAddress;
  a.u.Socket.u32Port = RADAR_CLIENT_PORT;
  if (s_pfSettingsSink) {
    s_pfSettingsSink(&a, &c);
    return;
  }
  U_GMSG_bSendMsgNoWait(M_RADAR_SERVER_TCP, &a, GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE, &c, 0, 0);
}

void T_RADAR_SERVER_vSendSettingToClients(FOURCHARID FourCharId, U32 u32Bits) {
  if (!m.pNetworkDestinations) return;
  U32 index = 0, user = 0;
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(m.pNetworkDestinations, &index, &user))
    T_RADAR_SERVER_vSendSettingsToNetworkDestination(a, FourCharId, u32Bits);
}

U32 T_RADAR_SERVER_u32Clients(void) {
  if (!m.pNetworkDestinations) return 0;
  U32 index = 0, user = 0, n = 0;
  while (U_NETWORKDEST_gapNext(m.pNetworkDestinations, &index, &user)) n++;
  return n;
}

void T_RADAR_SERVER_vSendRadarMessageMulticast(const U8* pau8Bytes, U32 u32Length) {
  if (T_RADAR_SERVER_u32Clients() == 0 || u32Length == 0) return;
  if (s_pfMulticastSink) {
    s_pfMulticastSink(pau8Bytes, u32Length);
    return;
  }
  GMSG_ADDRESS group;
  GMSG_vMakeSocketAddress(&group, m.u32RadarMulticastIpAddress, RADAR_MULTICAST_PORT);
  // The transport takes its own copy, from the heap without waiting.
  const GMSG_ALT_TRANSPORT alt = {TRUE, u32Length, 1};
  if (!U_GMSG_bSendMsgNoReplyAlt(M_RADAR_SERVER, &group, 0, nullptr, const_cast<U8*>(pau8Bytes), 0, &alt))
    log_me("T_RADAR_SERVER_vSendRadarMessageMulticast no mem");
}

void T_RADAR_SERVER_vOpenPlaybackFile(void) {
  if (m.pRadarPlaybackFile) return;
  m.pRadarPlaybackFile = fopen("RadarRecording", "r");
  if (!m.pRadarPlaybackFile) log_me("radar: no demonstration recording \"RadarRecording\" to play");
}

void T_RADAR_SERVER_vSimulateRadar(void) {
  if (!m.bSimulateRadarData || !m.bTransmissionOn || !m.pRadarPlaybackFile) return;
  U8 magic[4];
  if (!bReadWhole(magic, sizeof magic)) return;
  if (std::memcmp(magic, "CRDR", 4) != 0) return;
  static U8 body[RADAR_RECORD_BYTES - 4];
  if (!bReadWhole(body, sizeof body)) return;
  // The record after "CRDR": the link header (16), the command, then the
  // seven numbers and the packet.
  const U8* f = body + 20;
  const U32 step = u32Le(f), position = u32Le(f + 4), len = u32Le(f + 8), turn = u32Le(f + 12),
            sweeps = u32Le(f + 16), rangeIdx = u32Le(f + 20), gain = u32Le(f + 24);
  const U8* data = body + 48;
  if (len < RADAR_PACKET_HEADER || len > RADAR_DATA_BYTES || rangeIdx >= RADAR_NUM_RANGES) {
    log_me("T_RADAR_SERVER_vSimulateRadar: record of %u bytes at range %u skipped", (unsigned)len,
           (unsigned)rangeIdx);
    return;
  }
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), U_RADAR_fConvertIdxToRange(rangeIdx), CLIENT_PRIO);
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), gain, CLIENT_PRIO);
  T_RADAR_SERVER_vSendRadarMessageMulticast(data, len);
  U_RADAR_vMailSweeps(data, len, step, position, turn, sweeps, m.u32RangeIdx, m.u32Gain);
}

void T_RADAR_SERVER_vSetClientSinks(RADAR_CLIENT_SINK pfSettings, RADAR_MULTICAST_SINK pfMulticast) {
  s_pfSettingsSink = pfSettings;
  s_pfMulticastSink = pfMulticast;
}

void T_RADAR_SERVER_vSetPlaybackForTest(BOOLEAN bOn) { m.bSimulateRadarData = bOn; }
