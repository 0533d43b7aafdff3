// RADARCLIENTTASK: the radar of another unit. The task alone touches its
// state: the copies of the mirrored settings (a local change notice that
// differs from its copy goes to the master; the copy follows when the
// master echoes it), the link to the master and the timed-transmission
// cycle of the "Radar Standby" banner.
//
// What arrives is checked: settings are taken only from the master's own
// address as the connection reports it, multicast datagrams only from the
// master (the receive slot filters by the sender the system reports), and
// an image packet only when its counts are not zero, its sweep number lies
// within the turn and its sweeps lie within the datagram and a sweep mail.
#include "radar/t_radar_client.h"

#include <arpa/inet.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/datadict.h"
#include "common/u_gmsg.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "network/t_sudp_in.h"
#include "radar/t_radar.h"
#include "radar/t_radar_server_state.h"
#include "radar/u_radar.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"

// Keeps this unit's radar settings and picture in step with a radar master elsewhere on the
// network. One loop waits on three semaphores: the mailbox, the timed-transmission timer and a
// 10-second network timer. Local database notices leave through vOnLocalChange and bToMaster; the
// master's settings return through this table into T_RADAR_CLIENT_bHandleSettingChange, which
// updates the copy and the database; its datagrams go through vOnDatagram to the radar drawing
// mails. The network timer drives T_RADAR_CLIENT_vSetupNetworkInterface, which finds, joins,
// registers with and watches the master. All of them share the state in c, which
// T_RADAR_CLIENT_vInit must fill first.
const GMSG_MAP_INFO s_RADAR_CLIENT_MsgMapInfo[] = {
    {GMSG_ID_RADAR_SETTING_CHANGE, T_RADAR_CLIENT_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

namespace {

// Writer priority for values taken from the master and for a factory reset; the start-up defaults
// are written with CL_PRIO_START instead.
constexpr U32 CL_PRIO = 2;
constexpr U32 CL_PRIO_START = 14;
constexpr U16 CL_PORT = 50113;
constexpr U32 CL_MASTER_PORT = 50112;
constexpr U32 CL_MULTICAST_PORT = 50881;
constexpr U32 CL_SILENCE_MS = 30000;
// Park steps per degree, 1024 / 360: a full turn has 1024 steps.
constexpr float CL_PARK_STEPS = 2.8444445f;

// Indexed by the radar state, so the order must follow the RADAR_STATE values; an index of
// RADAR_NUM_STATES or more has no name here.
const char* const s_apcClientStateNames[RADAR_NUM_STATES] = {
    "Not Present", "WarmingUp", "Standby", "Ready", "Auto Tuning Start", "Auto Tune",
    "Manual Tuning Start", "Manual Tune", "Tuning Done", "Active", "Tune Fail"};

// The settings in the first lines are start values that T_RADAR_CLIENT_vSetDefaults mostly
// replaces with what the database holds. The rest tracks the link to the master and has no
// counterpart in the database.
struct ClientState {
  U32 u32TimedTransmissionOn = 30, u32TimedTransmissionPause = 30;
  float fRangeInNM = 0.125f;
  U32 u32Gain = 50, u32TriggerDelay = 0, u32MainBangSuppression = 0, u32HeadingLineAdjustment = 0;
  U32 u32CoarseTune = 0, u32FineTune = 0, u32SectorStart = 0, u32SectorEnd = 0;
  float fParkDegree = 0.0f;
  U32 u32IR = 0, u32FTC = 0, u32STC = 0, u32AutoTune = 0, u32ManualTune = 0;
  BOOLEAN bTransmissionOn = FALSE, bTimedTransmissionOn = FALSE;
  RADAR_DEFAULT_TABLE GainTable = {}, STCTable = {};
  U32 u32RangeIdx = 0, u32ModelCode = 0, u32MaxOperationRange = 13, u32ParkPosition = 0;
  U32 eRadarState = RADAR_STATE_NOT_PRESENT, u32CurrentView = 0, u32SystemState = 0;
  // In network byte order, as inet_pton gives it; 0 means that no master has been found yet, and
  // then nothing is sent or accepted.
  U32 u32RadarServerIp = 0;
  GMSG_ADDRESS RadarServerAddress = {};
  // TRUE once a registration has gone out to the master, so that leaving or shutting down knows
  // whether there is one to withdraw.
  BOOLEAN bServerAddressKnown = FALSE;
  char sMulticastIpAddress[16] = {};
  U32 u32RadarMasterState = 0;
  // bJoined covers the multicast group, bRadarSync the registration step with the master.
  // bRestartMessage is set on leaving a master and makes the next successful search signal the
  // transmission restart.
  BOOLEAN bJoined = FALSE, bMailboxRegistered = FALSE, bRadarSync = FALSE, bRestartMessage = FALSE;
  BOOLEAN bSectorStartSet = FALSE, bSectorEndSet = FALSE;
  // Time of the last image packet or of the transmission start; 0 switches the silence check off.
  U64 u64TransmissionReceived = 0;
  TIMER_INFO* pTimedTimer = nullptr;
  TIMER_INFO* pNetworkTimer = nullptr;
  U32 u32LastSweep = RADAR_NO_SWEEP;
  BOOLEAN bRunning = FALSE;
};

ClientState c;
std::atomic<U32 (*)(void)> s_pfnMillis{nullptr};
RADAR_TO_MASTER_SINK s_pfToMaster = nullptr;

// The real clock is moved on by 1 ms so that a time stamp cannot be 0, which
// u64TransmissionReceived uses for "not watching". A test clock is taken as it is.
U64 u64NowMs(void) {
  U32 (*f)(void) = s_pfnMillis.load();
  return f ? f() : L_CLOCK_qwGetTimeInMillis() + 1;
}

[[noreturn]] void vClientFatal(const char* pcText) {
  ERROR_error(__FILE__, __LINE__, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

// Builds a table item's name from the kind and two digits: 'G' with 7 gives "SG07", 'S' with 12
// gives "SS12". The index must stay below 100.
FOURCHARID fcClientTable(char cKind, U32 i) {
  const char id[5] = {'S', cKind, static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
  return FCID(id);
}

// The fetch result is not checked: v already holds u32Else, which stands whenever the fetch writes
// nothing.
U32 u32ClientFetch(FOURCHARID id, U32 u32Else) {
  U32 v = u32Else;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Degrees to park steps, rounded down: 90 gives 256, 180 gives 512.
U32 u32Park(float d) {
  const float p = d * CL_PARK_STEPS;
  // Written as a negated comparison so that NaN gives 0 too, as do zero and negative angles.
  if (!(p > 0.0f)) return 0;
  // Converting a float beyond the U32 range is undefined in C++, so such values are capped before
  // the cast.
  if (p >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<U32>(p);
}

bool bInRadarView(void) { return c.u32CurrentView == 65 || c.u32CurrentView == 66; }

// Every message to the master passes here. A test sink, when set, takes the message in place of
// the network and counts as a success.
BOOLEAN bToMaster(U32 u32MsgId, const G_DATA_TYPE* pType, void* pBody) {
  if (s_pfToMaster) {
    s_pfToMaster(u32MsgId, pBody);
    return TRUE;
  }
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, c.u32RadarServerIp, CL_MASTER_PORT);
  return U_GMSG_bSendMsgNoReply(M_RADAR_CLIENT, &a, u32MsgId, pType, pBody, 0);
}

// The leading 0 withdraws the registration; the same message with 1 in
// T_RADAR_CLIENT_vSetupNetworkInterface makes it. "SMAC" identifies this unit in both.
void vUnregister(void) {
  radarRequestDataType r = {0, u32ClientFetch(FCID("SMAC"), 0)};
  log_me(bToMaster(GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA, &r)
             ? "T_RADAR_CLIENT_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply OK!\n"
             : "T_RADAR_CLIENT_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
}

// Requests or gives up the receive slot. Both calls must see the same group and master address, so
// those fields may change only while the group is not joined.
void vJoin(BOOLEAN bJoin) {
  in_addr g = {};
  if (inet_pton(AF_INET, c.sMulticastIpAddress, &g) != 1) g.s_addr = 0;
  // The slot takes only the master's own datagrams.
  T_SUDP_IN_bRequest(bJoin, CL_MULTICAST_PORT, M_RADAR_CLIENT, TRUE, TRUE, g.s_addr, c.u32RadarServerIp);
}

// Takes the pointer by reference and clears it, so a second call does nothing and a null pointer
// means "no timer" to the rest of the code.
void vStopTimer(TIMER_INFO*& t) {
  if (!t) return;
  L_TIMER_Stop(t);
  L_TIMER_Release(t);
  t = nullptr;
}

void vWriteState(U32 state) {
  // Both states are checked before they index the name table, and an unchanged state is not logged
  // again.
  if (state < RADAR_NUM_STATES && c.eRadarState < RADAR_NUM_STATES && state != c.eRadarState)
    log_me("T_RADAR_T_RADAR_CLIENT_vSetRadarState radar state %s -> %s", s_apcClientStateNames[c.eRadarState],
           s_apcClientStateNames[state]);
  c.eRadarState = state;
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), state, CL_PRIO);
  H_DATABASE_bUpdateValueU32(FCID("IRDR"), state, CL_PRIO);
}

// Undoes the join so that a later pass of T_RADAR_CLIENT_vSetupNetworkInterface starts from the
// search again.
void vLeave(void) {
  log_me("T_RADAR_CLIENT_vSetupNetworkInterface  unregistering multicast from %s", c.sMulticastIpAddress);
  // The withdrawal is sent first, while this task's mailbox is still registered with the message
  // service and the master's address still counts as known.
  if (c.bServerAddressKnown) vUnregister();
  U_GMSG_bUnregisterMailbox(M_RADAR_CLIENT);
  vJoin(FALSE);
  c.bRestartMessage = TRUE;
  c.bMailboxRegistered = FALSE;
  c.bJoined = FALSE;
  c.bRadarSync = FALSE;
  c.bServerAddressKnown = FALSE;
}

// The mirrored copy of an item, for the items that have one.
U32* pCopy(FOURCHARID id) {
  struct Row {
    FOURCHARID id;
    U32* p;
  } rows[] = {{FCID("SRTR"), &c.u32TimedTransmissionOn}, {FCID("SRTP"), &c.u32TimedTransmissionPause},
              {FCID("SRTD"), &c.u32TriggerDelay},        {FCID("SRMB"), &c.u32MainBangSuppression},
              {FCID("CRGN"), &c.u32Gain},                {FCID("SRHA"), &c.u32HeadingLineAdjustment},
              {FCID("CRAT"), &c.u32AutoTune},            {FCID("CRMT"), &c.u32ManualTune},
              {FCID("SRCT"), &c.u32CoarseTune},          {FCID("SRFT"), &c.u32FineTune},
              {FCID("SRSB"), &c.u32SectorStart},         {FCID("SRSE"), &c.u32SectorEnd},
              {FCID("SRIR"), &c.u32IR},                  {FCID("CRSC"), &c.u32STC},
              {FCID("SRFC"), &c.u32FTC},                 {FCID("SRRI"), &c.u32RangeIdx}};
  for (const Row& r : rows)
    if (r.id == id) return r.p;
  return nullptr;
}

// Sends a local change on without touching the copy. With a gain copy of 50, a local 60 differs
// and is sent; when the master returns 60, the copy becomes 60 first, so the notice from that
// database write matches and is not sent again. Without the comparison the two units would echo
// each other.
void vOnLocalChange(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  const U32 v = m->dbValue.u32Val;
  if (id == FCID("CVEW")) {
    c.u32CurrentView = v;
    return;
  }
  bool differs = false;
  if (id == FCID("CRXM") || id == FCID("CRXT")) {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    // A Boolean item fills just the low byte of the value, so the rest is masked off before
    // comparing and before sending.
    differs = (v & 0xFF) != (id == FCID("CRXM") ? c.bTransmissionOn : c.bTimedTransmissionOn);
  } else if (id == FCID("CRRG")) {
    differs = m->dbValue.fVal != c.fRangeInNM;
  } else if (id == FCID("SRPP")) {
    differs = m->dbValue.fVal != c.fParkDegree;
  } else if (U32* p = pCopy(id)) {
    differs = v != *p;
  }
  if (!differs || c.u32RadarServerIp == 0) return;
  // Float items go out as their raw 32 bits in v; the receiving side turns them back with a bit
  // cast, as T_RADAR_CLIENT_bHandleSettingChange does.
  RADAR_SETTING_CHANGE s = {CMD_ID_RADAR_SETTING_CHANGE, id, (id == FCID("CRXM") || id == FCID("CRXT")) ? (v & 0xFF) : v,
                            m->bValid};
  if (!bToMaster(GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE, &s)) return;
  char t[5];
  if (id == FCID("SRPP") || id == FCID("CRRG"))
    log_me("T_RADAR_CLIENT_vSendSettingToRadarServer %s %f", FCID_pcText(id, t), (double)m->dbValue.fVal);
  else
    log_me("T_RADAR_CLIENT_vSendSettingToRadarServer %s %d", FCID_pcText(id, t), (int)v);
}

U32 u32Le16(const U8* p) { return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8; }

// The first byte selects the kind: '{' is an image packet, '#' a blank sector, '&' is ignored
// silently and anything else is logged. The body stays with the caller, which frees it.
void vOnDatagram(const MSG_SUDP_IN_RECEIVE* r) {
  const U8* p = static_cast<const U8*>(r->cpMessageBody);
  const U32 len = r->u32MessageLength;
  if (!p || len == 0) return;
  if (r->u32Server != c.u32RadarServerIp || c.u32RadarServerIp == 0) {
    log_me("T_RADAR_CLIENT_bHandleReceiveSUDP: datagram not from the radar master, dropped");
    return;
  }
  if (p[0] == '{') {
    // Stamped before the view check, so packets that arrive while another view shows still count
    // as a sign of life for the silence check.
    c.u64TransmissionReceived = u64NowMs();
    if (!bInRadarView() || len < 44) return;
    // n is the number of sweeps, s the samples in each, R the sweeps in a full turn and sweep the
    // number of the first one; the two-byte fields are low byte first.
    const U32 n = p[37], s = u32Le16(p + 38), R = u32Le16(p + 40), sweep = u32Le16(p + 42);
    // Two samples share a byte behind a 44-byte header: 4 sweeps of 512 samples need 4 * 256 + 44
    // = 1068 bytes. The largest possible product stays far below the U32 limit.
    const U32 used = n * (s / 2) + 44;
    if (n == 0 || s == 0 || R == 0 || used > len || used > RADAR_DATA_BYTES) {
      log_me("T_RADAR_CLIENT_bHandleReceiveSUDP: image packet of %u bytes that does not fit, dropped", (unsigned)len);
      return;
    }
    // A packet with the same sweep number as the one before is a repeat and is not drawn again.
    // This check follows the test for R == 0, as the division by R below must.
    if (sweep >= R || sweep == c.u32LastSweep) return;
    c.u32LastSweep = sweep;
    U_RADAR_vMailSweeps(p, used, 4096 / R, sweep, R, n, c.u32RangeIdx, c.u32Gain);
  } else if (p[0] == '#') {
    if (len < 6 || p[1] != 0x9C) return;
    // Here the high byte comes first, unlike in the image packet. The mask keeps the angle within
    // 0 to 1023 and also absorbs an unsigned wrap: bytes 1 and 0 with an adjustment of 10 give 256
    // + 20 - 2048, which masks to 276.
    const U32 start = (p[2] * 256u + p[3] + 2 * c.u32HeadingLineAdjustment - 2048) & 0x3FF;
    const U32 end = (p[4] * 256u + p[5] + 2 * c.u32HeadingLineAdjustment - 2048) & 0x3FF;
    log_me("T_RADAR_CLIENT_vParseSectorBlank start %d  end %d offset %d", (int)start, (int)end,
           (int)c.u32HeadingLineAdjustment);
    U_RADAR_vMailSectorBlank(start, end);
  } else if (p[0] != '&') {
    log_me("T_RADAR_CLIENT_bHandleReceiveSUDP message type not handled 0x%02x", p[0]);
  }
}

// Ends one phase of the timed cycle and starts the other. The flag is read before it is flipped,
// so it names the phase just over: with 30 s on and 20 s pause, the first expiry finds TRUE, shows
// the standby banner and waits 20 s; the next finds FALSE, removes the banner and waits 30 s.
void vOnTimedStep(void) {
  // The cycle may have been cancelled after the timer had already signalled; without a timer there
  // is nothing to continue.
  if (!c.pTimedTimer) return;
  T_RADAR_vLoadStandbyMessageLayer(c.bTimedTransmissionOn);
  const U32 s = c.bTimedTransmissionOn ? u32ClientFetch(FCID("SRTP"), c.u32TimedTransmissionPause)
                                       : u32ClientFetch(FCID("SRTR"), c.u32TimedTransmissionOn);
  L_TIMER_Stop(c.pTimedTimer);
  if (!L_TIMER_Start(c.pTimedTimer, s * 1000, 0, SEMA_TIMER_RADAR_CLIENT_XMIT))
    vClientFatal("T_RADAR_CLIENT Timed Transmission - Out of timers");
  c.bTimedTransmissionOn = c.bTimedTransmissionOn ? FALSE : TRUE;
  // Following the phase here also suspends the silence check during a pause, when no images are
  // due.
  c.bTransmissionOn = c.bTimedTransmissionOn;
}

}  // namespace

// Frees a mail together with the datagram body it may carry. A body already released by
// T_RADAR_CLIENT_vHandleMail is null by then and is not freed twice.
void T_RADAR_CLIENT_vDispose(RTXCMSG* pMsg) {
  if (!pMsg) return;
  auto* m = reinterpret_cast<GENERIC_MESSAGE*>(pMsg);
  if (m->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
    auto* r = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(pMsg);
    if (r->cpMessageBody) H_MEMORY_vFree(r->cpMessageBody);
    r->cpMessageBody = nullptr;
  }
  H_MEMORY_vDumpMail(pMsg);
}

// Works in two passes: it writes the defaults, then reads the items back, so that the copies
// follow what the database really holds and not what was offered to it.
void T_RADAR_CLIENT_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  const U32 prio = bSetFactoryDefaults ? CL_PRIO : CL_PRIO_START;
  auto u32 = [&](const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  };
  H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), FALSE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), FALSE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  u32("SRTR", 30);
  u32("SRTP", 30);
  u32("SRTD", 166);
  u32("SRMB", 221);
  u32("CRGN", 128);
  u32("SRHA", 0);
  u32("CRAT", 0);
  u32("CRMT", 0);
  u32("SRCT", 0);
  u32("SRFT", 0);
  u32("SRSB", 0);
  u32("SRSE", 0);
  H_DATABASE_bUpdateEverythingFloat(FCID("SRPP"), 0.0f, prio, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
  u32("SRIR", 0);
  u32("CRSC", 128);
  u32("SRFC", 0);
  H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), 0.125f, prio, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
  u32("SRRI", 0);
  u32("SRMC", 0);
  // The gain and STC tables are offered from the present copies, which are all zero at program
  // start.
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++)
    H_DATABASE_bUpdateEverythingU32(fcClientTable('G', i), c.GainTable.Data[i], prio, D_UNKNOWN, nullptr,
                                    DB_TIMEOUT_NEVER);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++)
    H_DATABASE_bUpdateEverythingU32(fcClientTable('S', i), c.STCTable.Data[i], prio, D_UNKNOWN, nullptr,
                                    DB_TIMEOUT_NEVER);
  u32("IRDR", 0);
  c.u32RangeIdx = u32ClientFetch(FCID("SRRI"), 0);
  // The index selects a table entry below, so a stored value outside the table falls back to the
  // first range.
  if (c.u32RangeIdx >= RADAR_NUM_RANGES) c.u32RangeIdx = 0;
  c.u32ModelCode = u32ClientFetch(FCID("SRMC"), 0);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) c.GainTable.Data[i] = u32ClientFetch(fcClientTable('G', i), 0);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) c.STCTable.Data[i] = u32ClientFetch(fcClientTable('S', i), 0);
  c.u32TimedTransmissionOn = u32ClientFetch(FCID("SRTR"), 30);
  c.u32TimedTransmissionPause = u32ClientFetch(FCID("SRTP"), 30);
  c.u32TriggerDelay = u32ClientFetch(FCID("SRTD"), 166);
  c.u32MainBangSuppression = u32ClientFetch(FCID("SRMB"), 221);
  c.u32HeadingLineAdjustment = u32ClientFetch(FCID("SRHA"), 0);
  c.u32CoarseTune = u32ClientFetch(FCID("SRCT"), 0);
  c.u32FineTune = u32ClientFetch(FCID("SRFT"), 0);
  c.u32SectorStart = u32ClientFetch(FCID("SRSB"), 0);
  c.u32SectorEnd = u32ClientFetch(FCID("SRSE"), 0);
  float park = 0.0f;
  H_DATABASE_bFetchFloat(FCID("SRPP"), &park, nullptr, nullptr);
  c.fParkDegree = park;
  c.u32IR = u32ClientFetch(FCID("SRIR"), 0);
  c.u32FTC = u32ClientFetch(FCID("SRFC"), 0);
  // The range in miles, the gain and the STC are derived from the range index and replace the
  // fixed values written above, so that the four items agree with each other.
  c.fRangeInNM = U_RADAR_fConvertIdxToRange(c.u32RangeIdx);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), c.fRangeInNM, CL_PRIO);
  c.u32Gain = c.GainTable.Data[c.u32RangeIdx];
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), c.u32Gain, CL_PRIO);
  c.u32STC = c.STCTable.Data[c.u32RangeIdx];
  H_DATABASE_bUpdateValueU32(FCID("CRSC"), c.u32STC, CL_PRIO);
  c.u32ParkPosition = u32Park(c.fParkDegree);
  c.u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(c.u32ModelCode);
}

// Applies one setting from the master. The copy is stored in the same step as the database write,
// so the resulting notice finds no difference and stays local. Every path returns TRUE, also for
// dropped messages.
BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* s = pMsgInfo && pMsgInfo->pDataType == &DT_RADAR_SETTING_CHANGE
                      ? static_cast<const RADAR_SETTING_CHANGE*>(pMsgInfo->pStructMsg)
                      : nullptr;
  if (!s) return TRUE;
  if (c.u32RadarServerIp == 0 || pMsgInfo->u32PeerAddress != c.u32RadarServerIp) {
    log_me("T_RADAR_CLIENT_bHandleSettingChange: setting not from the radar master, dropped");
    return TRUE;
  }
  const FOURCHARID id = s->FourCharId;
  const U32 v = s->dbValue;
  // A table entry is just stored; the gain and STC in use come as "CRGN" and "CRSC".
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) {
    if (id == fcClientTable('G', i) || id == fcClientTable('S', i)) {
      (id == fcClientTable('G', i) ? c.GainTable : c.STCTable).Data[i] = v;
      H_DATABASE_bUpdateValueU32(id, v, CL_PRIO);
      return TRUE;
    }
  }
  // The index must be rejected before pCopy stores it below.
  if (id == FCID("SRRI") && v >= RADAR_NUM_RANGES) {
    log_me("T_RADAR_CLIENT_bHandleSettingChange: range index %u out of the table, dropped", (unsigned)v);
    return TRUE;
  }
  // Both items are also in pCopy's table, so this branch must come first or the pairing would be
  // skipped.
  if (id == FCID("SRSB") || id == FCID("SRSE")) {
    (id == FCID("SRSB") ? c.u32SectorStart : c.u32SectorEnd) = v;
    (id == FCID("SRSB") ? c.bSectorStartSet : c.bSectorEndSet) = TRUE;
    H_DATABASE_bUpdateValueU32(id, v, CL_PRIO);
    // The sector is mailed once both ends have arrived, in either order, so a new start is not
    // drawn with an old end: 100 and then 200 give a single mail with 100 and 200.
    if (c.bSectorStartSet && c.bSectorEndSet) {
      U_RADAR_vMailSectorBlank(c.u32SectorStart, c.u32SectorEnd);
      c.bSectorStartSet = FALSE;
      c.bSectorEndSet = FALSE;
    }
    return TRUE;
  }
  if (U32* p = pCopy(id)) {
    *p = v;
    H_DATABASE_bUpdateValueU32(id, v, CL_PRIO);
    return TRUE;
  }
  if (id == FCID("CRRG")) {
    c.fRangeInNM = std::bit_cast<float>(v);
    H_DATABASE_bUpdateValueFloat(id, c.fRangeInNM, CL_PRIO);
  } else if (id == FCID("SRMC")) {
    c.u32ModelCode = v;
    H_DATABASE_bUpdateValueU32(id, v, CL_PRIO);
    c.u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(v);
  } else if (id == FCID("SRPP")) {
    float d = std::bit_cast<float>(v);
    // 360 degrees is the same direction as 0 but would give step 1024, one past the last step of
    // the turn.
    if (d == 360.0f) d = 0.0f;
    c.u32ParkPosition = u32Park(d);
    c.fParkDegree = d;
    H_DATABASE_bUpdateValueFloat(id, d, CL_PRIO);
  } else if (id == FCID("CRSE")) {
    // The state later indexes the name table, so an unknown one is refused and the old state
    // stays.
    if (v >= RADAR_NUM_STATES) {
      log_me("T_RADAR_CLIENT_bHandleSettingChange: radar state %u unknown, dropped", (unsigned)v);
      return TRUE;
    }
    vWriteState(v);
  } else if (id == FCID("CRXM")) {
    log_me("T_RADAR_CLIENT_bHandleSettingChange Transmisison on/off %d", (int)v);
    // Kept so that the key click sounds on a real change and not when the master repeats the
    // current state.
    const BOOLEAN before = c.bTransmissionOn;
    if (v == 1) {
      log_me("T_RADAR_CLIENT_bHandleSettingChange starting transmission");
      // T_RADAR_vToggleStartTransmission writes "CRXM" itself; with the copy already TRUE, that
      // notice is not returned to the master as a local change.
      c.bTransmissionOn = TRUE;
      T_RADAR_vToggleStartTransmission();
      if (c.u32RadarMasterState == 4 && c.u32SystemState == STATE_NORMAL_RUN) T_RADAR_vLoadSimMessageLayer(TRUE);
      // Starts the silence check from now, so a transmission that delivers no image at all is
      // noticed too.
      c.u64TransmissionReceived = u64NowMs();
    } else {
      log_me("T_RADAR_CLIENT_bHandleSettingChange ending transmission");
      c.u64TransmissionReceived = 0;
      c.bTimedTransmissionOn = FALSE;
      c.bTransmissionOn = FALSE;
      T_RADAR_vToggleStopTransmission();
      T_RADAR_vLoadStandbyMessageLayer(FALSE);
      T_RADAR_vLoadSimMessageLayer(FALSE);
    }
    if (before != (v == 1)) L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), c.bTransmissionOn, CL_PRIO);
  } else if (id == FCID("CRXT")) {
    log_me("T_RADAR_CLIENT_bHandleSettingChange CRXT %d", (int)v);
    if (v == 1) {
      c.bTimedTransmissionOn = TRUE;
      c.bTransmissionOn = TRUE;
      log_me("T_RADAR_CLIENT_vOnStartTimedTransmission");
      // With a pause of 0 there is no second phase, so transmission simply stays on and no timer
      // is needed.
      if (c.u32TimedTransmissionPause != 0) {
        if (!c.pTimedTimer) c.pTimedTimer = L_TIMER_Allocate();
        // Stopping first lets a repeated "CRXT" begin the cycle again with a full on-phase.
        if (c.pTimedTimer) L_TIMER_Stop(c.pTimedTimer);
        if (!c.pTimedTimer ||
            !L_TIMER_Start(c.pTimedTimer, c.u32TimedTransmissionOn * 1000, 0, SEMA_TIMER_RADAR_CLIENT_XMIT))
          vClientFatal("T_RADAR_CLIENT_vStart Timed Transmission Timer- Out of timers");
      }
      T_RADAR_vToggleStartTransmission();
    } else {
      c.bTimedTransmissionOn = FALSE;
      vStopTimer(c.pTimedTimer);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), c.bTimedTransmissionOn, CL_PRIO);
    if (c.bTimedTransmissionOn != (v == 1)) L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  }
  return TRUE;
}

// Runs on CMD_ID_RUN_SYSTEM and then on every network timer tick. Each early return leaves the
// flags as they are, so the next tick resumes at the same stage: join, register, then check that
// the master is still the one joined.
void T_RADAR_CLIENT_vSetupNetworkInterface(void) {
  if (!c.bJoined) {
    c.bServerAddressKnown = FALSE;
    if (!T_ETHERNET_bIsAddressReady()) {
      // Without a network address no image can arrive, so a running transmission is shown as
      // stopped and the radar as not present.
      if (c.u32SystemState == STATE_NORMAL_RUN && c.bTransmissionOn) {
        T_RADAR_vToggleStopTransmission();
        vWriteState(RADAR_STATE_NOT_PRESENT);
      }
      return;
    }
    // A unit that is the radar master itself needs no client link, so the search ends here.
    if (T_SLP_CLIENT_bIsRadarMaster(nullptr)) {
      if (c.bRestartMessage) L_SEMA_Signal(SEMA_RADAR_RESTART_TRANSMIT);
      c.bRestartMessage = FALSE;
      return;
    }
    char server[16] = {}, group[16] = {};
    U32 state = 0;
    if (!T_SLP_CLIENT_bFindRadarMasterService(server, group, &state)) return;
    char own[16] = {};
    T_ETHERNET_vGetIPAddress(own);
    // The service found may be this unit's own; joining it would make the unit its own client.
    if (std::strncmp(server, own, sizeof server) == 0) return;
    if (c.bRestartMessage) L_SEMA_Signal(SEMA_RADAR_RESTART_TRANSMIT);
    c.bRestartMessage = FALSE;
    if (!c.bMailboxRegistered) {
      c.bMailboxRegistered = U_GMSG_bRegisterMailboxAll(M_RADAR_CLIENT, RES_RADAR_CLIENT, SEMA_GMSG_RADAR_CLIENT,
                                                        s_RADAR_CLIENT_MsgMapInfo, CL_PORT, FALSE);
      log_me(c.bMailboxRegistered ? "T_RADAR_CLIENT_vSetupNetworkInterface network interface setup"
                                  : "T_RADAR_CLIENT_vSetupNetworkInterface ethernet ready, network interfce not set up");
    }
    in_addr a = {};
    if (inet_pton(AF_INET, server, &a) != 1) return;
    c.u32RadarServerIp = a.s_addr;
    std::memcpy(c.sMulticastIpAddress, group, sizeof c.sMulticastIpAddress);
    // Ends the copied group address, whatever the service returned, because it is used as a string
    // from here on.
    c.sMulticastIpAddress[15] = 0;
    c.u32RadarMasterState = state;
    log_me("T_RADAR_CLIENT_vSetupNetworkInterface found radar service serverip %s", server);
    vJoin(TRUE);
    c.bJoined = TRUE;
    log_me("T_RADAR_CLIENT_vSetupNetworkInterface added multicast from radar master");
  }
  if (!c.bRadarSync) {
    log_me("T_RADAR_CLIENT_bRegisterForNetworkData");
    // An earlier registration is withdrawn before a new one is made.
    if (c.bServerAddressKnown) vUnregister();
    radarRequestDataType r = {1, u32ClientFetch(FCID("SMAC"), 0)};
    log_me("T_RADAR_CLIENT_bRegisterForNetworkData dest address 0x%x:%d", (unsigned)c.u32RadarServerIp,
           (int)CL_MASTER_PORT);
    if (bToMaster(GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA, &r)) {
      log_me("T_RADAR_CLIENT_bRegisterForNetworkData register with master");
      GMSG_vMakeSocketAddress(&c.RadarServerAddress, c.u32RadarServerIp, CL_MASTER_PORT);
      c.bServerAddressKnown = TRUE;
    }
    c.bRadarSync = TRUE;
  }
  // These checks also run in the pass that has just joined. vLeave clears bJoined, so the next
  // tick searches for a master afresh.
  if (T_SLP_CLIENT_bIsRadarMaster(nullptr)) {
    vLeave();
    return;
  }
  char server[16] = {}, group[16] = {};
  U32 state = 0;
  if (!T_SLP_CLIENT_bFindRadarMasterService(server, group, &state) ||
      std::strncmp(group, c.sMulticastIpAddress, sizeof group) != 0) {
    vLeave();
    return;
  }
  const U64 now = u64NowMs();
  // Transmission is on and a radar view shows, yet no image has come for more than 30 s: the group
  // is left and joined again to renew the membership.
  if (c.bTransmissionOn && c.u64TransmissionReceived != 0 && now - c.u64TransmissionReceived > CL_SILENCE_MS &&
      bInRadarView()) {
    vJoin(FALSE);
    vJoin(TRUE);
    // Restarts the count, so the next attempt waits another 30 s and does not follow on the very
    // next tick.
    c.u64TransmissionReceived = now;
  }
}

// Handles one mail but leaves the mail itself to the caller; a datagram body is the exception and
// is freed here.
void T_RADAR_CLIENT_vHandleMail(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      // The master is told before the group is left and before the timers go.
      if (c.bServerAddressKnown) vUnregister();
      if (c.bJoined) vJoin(FALSE);
      vStopTimer(c.pTimedTimer);
      vStopTimer(c.pNetworkTimer);
      break;
    case CMD_ID_RESET_POS:
      T_RADAR_CLIENT_vSetDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM: {
      c.u32SystemState = u32ClientFetch(FCID("CCST"), 0);
      if (c.u32SystemState == STATE_NORMAL_RUN || c.u32SystemState == STATE_SIMULATION ||
          c.u32SystemState == STATE_POINT_OF_SALE) {
        // The first attempt is made at once; the timer then repeats it every 10 s.
        T_RADAR_CLIENT_vSetupNetworkInterface();
        if (!c.pNetworkTimer) c.pNetworkTimer = L_TIMER_Allocate();
        if (!c.pNetworkTimer || !L_TIMER_Start(c.pNetworkTimer, 10000, 10000, SEMA_TIMER_RADAR_CLIENT_HB))
          vClientFatal("T_RADAR_CLIENT_vStart Timer Client Network Timer- Out of timers");
      }
      break;
    }
    case CMD_ID_GMSG_RECEIVE: {
      auto* r = reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg);
      // Before initialisation is complete the message is skipped instead of dispatched, as the
      // copies are not yet filled.
      if (c.bRunning)
        U_GMSG_bHandleReceive(r);
      else
        U_GMSG_bSkipReceive(r);
      break;
    }
    case CMD_ID_SUDP_IN_RECEIVE: {
      auto* r = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(pMsg);
      if (c.bRunning) vOnDatagram(r);
      if (r->cpMessageBody) H_MEMORY_vFree(r->cpMessageBody);
      // Cleared so that a later T_RADAR_CLIENT_vDispose of the same mail finds nothing left to
      // free.
      r->cpMessageBody = nullptr;
      break;
    }
    case CMD_ID_NEW_DATA:
      vOnLocalChange(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    default:
      break;
  }
}

void T_RADAR_CLIENT_vHandleEvent(SEMA Sema) {
  if (Sema == SEMA_MBOX_RADAR_CLIENT) {
    // Empties the mailbox on each wake-up, so mails that share one signal are all handled. Each is
    // freed right after its handler, which must therefore keep no pointer into it.
    while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR_CLIENT)) {
      T_RADAR_CLIENT_vHandleMail(reinterpret_cast<GENERIC_MESSAGE*>(raw));
      H_MEMORY_vDumpMail(raw);
    }
  } else if (Sema == SEMA_TIMER_RADAR_CLIENT_XMIT) {
    vOnTimedStep();
  } else if (Sema == SEMA_TIMER_RADAR_CLIENT_HB) {
    T_RADAR_CLIENT_vSetupNetworkInterface();
  }
}

void T_RADAR_CLIENT_vInit(void) {
  // A TRUE result means that the item already existed, so another task has claimed this name,
  // which is fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TRDC"), M_RADAR_CLIENT, CL_PRIO, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vClientFatal("Somebody else registered the RadarClient Task Maibox");
  // Fills the copies before any subscription exists, so that the first notices are compared with
  // real values.
  T_RADAR_CLIENT_vSetDefaults(FALSE);
  // "SRRI" is not subscribed: its copy changes through the defaults and the master's messages.
  static const char* const items[] = {"CVEW", "CRXM", "CRXT", "SRTR", "SRTP", "SRTD", "SRMB", "CRGN", "SRHA",
                                      "CRAT", "CRMT", "SRCT", "SRFT", "SRPP", "SRIR", "CRSC", "SRFC", "CRRG"};
  for (const char* i : items) {
    const char id[5] = {i[0], i[1], i[2], i[3], 0};
    H_DATABASE_bRegisterForDataWithConditions(FCID(id), M_RADAR_CLIENT, TRUE, FALSE, FALSE);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("SRSB"), M_RADAR_CLIENT, TRUE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SRSE"), M_RADAR_CLIENT, TRUE, FALSE, TRUE);
  // Set last: from here on, messages and datagrams are processed and no longer discarded.
  c.bRunning = TRUE;
}

void T_RADAR_CLIENT_vMain(void) {
  T_RADAR_CLIENT_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_CLIENT, SEMA_TIMER_RADAR_CLIENT_XMIT, SEMA_TIMER_RADAR_CLIENT_HB,
                                  0};
  for (;;) T_RADAR_CLIENT_vHandleEvent(L_SEMA_WaitMultiple(waitList));
}

void T_RADAR_CLIENT_vResetForTest(void) {
  // The timers must be given back first, since overwriting the state would lose their pointers.
  // The test clock and the message sink lie outside it and stay set.
  vStopTimer(c.pTimedTimer);
  vStopTimer(c.pNetworkTimer);
  c = ClientState();
}

// Puts the link in the joined and registered state, so that T_RADAR_CLIENT_vSetupNetworkInterface
// goes straight to its checks. The address is in network byte order.
void T_RADAR_CLIENT_vSetMasterForTest(U32 u32ServerIp, const char* pcGroup) {
  c.u32RadarServerIp = u32ServerIp;
  std::snprintf(c.sMulticastIpAddress, sizeof c.sMulticastIpAddress, "%s", pcGroup ? pcGroup : "");
  c.bJoined = TRUE;
  c.bRadarSync = TRUE;
  c.bServerAddressKnown = TRUE;
  c.bRunning = TRUE;
}

// A null pointer brings back the system clock.
void T_RADAR_CLIENT_vSetClock(U32 (*pfnMillis)(void)) { s_pfnMillis = pfnMillis; }

void T_RADAR_CLIENT_vSetMasterSink(RADAR_TO_MASTER_SINK pfSink) { s_pfToMaster = pfSink; }

BOOLEAN T_RADAR_CLIENT_bTimedTimerExists(void) { return c.pTimedTimer ? TRUE : FALSE; }
