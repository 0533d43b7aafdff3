// RADARSERVERTASK: the radar master. Everything here runs on the task's own
// thread: the command buffer of u_radar_server.cpp, the state below and the
// timers are touched nowhere else. Other tasks reach the master only
// through settings items (their change notices arrive in mailbox 61), gmsg
// messages (mailbox 63) and the scanner's datagrams (mailbox 61, UDP 10001).
//
// The road of the scanner: the warm-up timer (5 s after the unit first
// serves) asks for its status; a status with the standby bit, a heartbeat
// answer or a warm-up-complete report while the radar is not present runs
// the post-warm-up commands and the set-up, which end in READY. "CRXM" sets
// the scanner transmitting; its sweeps become ACTIVE and sweep mails to the
// image data task while a radar view is shown. A scanner silent for 30 s
// (heartbeats every 10 s) falls back to NOT_PRESENT.
//
// Port 10001 hears any host: the first reply that passes its checks pins
// its sender as the scanner, and datagrams from any other address are
// dropped until the pin is released, when the scanner fell silent (a
// replaced scanner is then found again) or the program restarts. Every reply
// is length-checked before a byte of it is read, and an image packet whose
// counts or used length do not fit is dropped.
#include "radar/t_radar_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "common/datadict.h"
#include "common/gmsg_ids.h"
#include "common/u_gmsg.h"
#include "common/u_networkdest.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "platform/dd_board.h"
#include "radar/t_radar.h"
#include "radar/t_radar_server_state.h"
#include "radar/u_radar_server.h"
#include "sonar/s_transducer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"

// One map serves both mailboxes, so T_RADAR_SERVER_bHandleDataRecieve must itself tell the
// scanner's mailbox from the client service's. The entry with id 0 ends the list.
const GMSG_MAP_INFO s_RADAR_SERVER_MsgMapInfo[] = {
    {GMSG_ID_RADAR_RECEIVE_DATA, T_RADAR_SERVER_bHandleDataRecieve, nullptr, nullptr, nullptr},
    {GMSG_ID_RADAR_SETTING_CHANGE, T_RADAR_SERVER_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE, nullptr, nullptr},
    {GMSG_ID_RADAR_REQUEST_DATA, T_RADAR_SERVER_bHandleNewRegisterRequest, &DT_RADAR_REQUEST_DATA, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// T_RADAR_SERVER_vResetForTest replaces the whole object by assignment, so it has to free what its
// pointers own first. The timers live outside it.
MasterState s_RadarMaster;

namespace {

constexpr U32 PRIO_TASK = 2;
// The priority handed over with the defaults at program start; a factory reset uses PRIO_TASK for
// the same items.
constexpr U32 PRIO_START = 14;
constexpr U16 RADAR_CLIENT_SERVICE_PORT = 50112;
// Compared with "greater than" and looked at only when the 10 s heartbeat timer fires. With a last
// reply at 100, a tick at 130 does nothing and the one at 140 gives the scanner up.
constexpr U32 SILENCE_SECONDS = 30;
// Tested both by the heartbeat timer and by a heartbeat answer, so a tuning without result fails
// at the first of these after more than 20 s.
constexpr U32 TUNE_SECONDS = 20;
// Values of "CVEW". Sweeps are mailed to this unit's image only in these two views; forwarding to
// the clients does not depend on them.
constexpr U32 RADAR_VIEW = 65;
constexpr U32 RADAR_PLUS_CHART_VIEW = 66;
// 1024 steps / 360 degrees: 90 degrees give position 256.
constexpr float PARK_STEPS_PER_DEGREE = 2.8444445f;

// Image packet header fields (little-endian 16-bit values).
constexpr U32 PACKET_HEADER_BYTES = 44;
// This offset and PACKET_SWEEPS name single bytes; the other three are read as two bytes with
// u32Le16.
constexpr U32 PACKET_ERRORS = 15;
constexpr U32 PACKET_SWEEPS = 37;
constexpr U32 PACKET_SAMPLES = 38;
constexpr U32 PACKET_SWEEPS_PER_TURN = 40;
constexpr U32 PACKET_SWEEP_NUMBER = 42;
// The status record is read up to its antenna park position, bytes 65-66.
constexpr U32 STATUS_RECORD_BYTES = 67;


// One entry for each range index, the same order as the items "SG00" to "SG16". vOnModelCode takes
// the MDS9 tables for any model code but 10.
const RADAR_DEFAULT_TABLE s_GainTableDefaults_MDS9 = {
    {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128}};
const RADAR_DEFAULT_TABLE s_STCTableDefaults_MDS9 = {
    {170, 170, 160, 155, 155, 170, 170, 170, 175, 175, 175, 175, 175, 175, 175, 175, 175}};
const RADAR_DEFAULT_TABLE s_GainTableDefaults_MDS10 = {
    {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}};
// Copied from the table above, which therefore has to stay defined before it in this file.
const RADAR_DEFAULT_TABLE s_STCTableDefaults_MDS10 = s_STCTableDefaults_MDS9;

// Indexed by RADAR_STATE, so the order must follow that enumeration. A new state needs its name
// here at the same place.
const char* const s_apcStateNames[RADAR_NUM_STATES] = {
    "Not Present", "Warming Up", "Standby", "Ready", "Auto Tuning Start", "Auto Tune",
    "Manual Tuning Start", "Manual Tune", "Tuning Done", "Active", "Tune Fail"};

// These are compile-time constants because T_RADAR_SERVER_vHandleNewData uses them as case labels.
constexpr FOURCHARID FCID_CRXM = FCID("CRXM"), FCID_CRXT = FCID("CRXT"), FCID_SRTR = FCID("SRTR"),
                     FCID_SRTP = FCID("SRTP"), FCID_SRTD = FCID("SRTD"), FCID_SRMB = FCID("SRMB"),
                     FCID_CRGN = FCID("CRGN"), FCID_SRHA = FCID("SRHA"), FCID_CRAT = FCID("CRAT"),
                     FCID_CRMT = FCID("CRMT"), FCID_SRCT = FCID("SRCT"), FCID_SRFT = FCID("SRFT"),
                     FCID_SRSB = FCID("SRSB"), FCID_SRSE = FCID("SRSE"), FCID_SRPP = FCID("SRPP"),
                     FCID_SRIR = FCID("SRIR"), FCID_CRSC = FCID("CRSC"), FCID_SRFC = FCID("SRFC"),
                     FCID_CRRG = FCID("CRRG"), FCID_SRRI = FCID("SRRI"), FCID_SRMC = FCID("SRMC"),
                     FCID_IRDR = FCID("IRDR"), FCID_CRSE = FCID("CRSE"), FCID_CVEW = FCID("CVEW"),
                     FCID_CCST = FCID("CCST"), FCID_TRDS = FCID("TRDS"), FCID_TRDT = FCID("TRDT");

// The settings whose changes reach mailbox 61, in the order of subscription.
const FOURCHARID s_aSubscribed[] = {FCID_CRXM, FCID_CRXT, FCID_SRTR, FCID_SRTP, FCID_SRTD, FCID_SRMB, FCID_CRGN,
                                    FCID_SRHA, FCID_CRAT, FCID_CRMT, FCID_SRCT, FCID_SRFT, FCID_SRSB, FCID_SRSE,
                                    FCID_SRPP, FCID_SRIR, FCID_CRSC, FCID_SRFC, FCID_CRRG};

// The task's state (its thread only).
MasterState& s = s_RadarMaster;

// The timers by semaphore: 227 timed transmission, 228 warm-up, 229
// heartbeat, 230 playback, 240 server network.
TIMER_INFO* s_pTimedTransmissionTimer = nullptr;
// A null pointer means that no timer is held. T_RADAR_SERVER_vCancelTimer sets it back to null,
// and vOnTimedTransmissionTimer relies on that to recognise an event that comes after the cancel.
TIMER_INFO* s_pWarmupTimer = nullptr;
TIMER_INFO* s_pHeartBeatTimer = nullptr;
TIMER_INFO* s_pPlaybackTimer = nullptr;
TIMER_INFO* s_pServerNetworkTimer = nullptr;

// The monotonic clock does not jump when the time of day is set, so the silence and tuning limits
// hold across a clock change.
U32 u32SystemSeconds(void) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 0 stands for "none": the clock starts at 1.
  return static_cast<U32>(ts.tv_sec) + 1;
}

// Atomic, so that T_RADAR_SERVER_vSetClock may exchange the function from another thread while the
// task reads it. A replacement should not return 0, which the time fields use for "none".
std::atomic<U32 (*)(void)> s_pfnSeconds{u32SystemSeconds};

U32 u32Now(void) { return s_pfnSeconds.load()(); }

// Gives the address of the pointer, not the timer, so that starting and cancelling can fill and
// clear it. A semaphore without a timer here gives null, and the callers then do nothing.
TIMER_INFO** ppTimer(SEMA Sema) {
  switch (Sema) {
    case SEMA_TIMER_RADAR_XMIT:
      return &s_pTimedTransmissionTimer;
    case SEMA_TIMER_RADAR_WARMUP:
      return &s_pWarmupTimer;
    case SEMA_TIMER_RADAR_HEARTBEAT:
      return &s_pHeartBeatTimer;
    case SEMA_TIMER_RADAR_PLAYBACK:
      return &s_pPlaybackTimer;
    case SEMA_TIMER_RADAR_SERVER_HB:
      return &s_pServerNetworkTimer;
    default:
      return nullptr;
  }
}

// The default text belongs to the timed transmission timer, the one semaphore of ppTimer without a
// case of its own here.
const char* pcOutOfTimers(SEMA Sema) {
  switch (Sema) {
    case SEMA_TIMER_RADAR_WARMUP:
      return "T_RADAR_SERVER_vStart Timer Warmup Timer- Out of timers";
    case SEMA_TIMER_RADAR_HEARTBEAT:
      return "T_RADAR_SERVER_vStartTimer Heartbeat TImer - Out of timers";
    case SEMA_TIMER_RADAR_PLAYBACK:
      return "T_RADAR_SERVER_vStart Timer Playback Timer- Out of timers";
    case SEMA_TIMER_RADAR_SERVER_HB:
      return "T_RADAR_SERVER_vStart Server network Timer- Out of timers";
    default:
      return "T_RADAR_SERVER TImed Transmission - Out of timers";
  }
}

// Callers carry on as if the timer or registration had succeeded, so this must not return.
[[noreturn]] void vFatal(const char* pcText) {
  ERROR_error(__FILE__, __LINE__, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

bool bNormalRun(void) { return s.u32SystemState == STATE_NORMAL_RUN; }
// A system state that is neither this nor the normal run gets no warm-up or heartbeat timer and no
// playback from T_RADAR_SERVER_bHandleRunSystem.
bool bDemonstration(void) {
  return s.u32SystemState == STATE_SIMULATION || s.u32SystemState == STATE_POINT_OF_SALE;
}

// The address is in network byte order, as s_addr expects it. bOwnEcho relies on the same order
// when it looks at the first byte.
std::string sAddress(U32 u32Address) {
  char buf[INET_ADDRSTRLEN] = "?";
  in_addr a;
  a.s_addr = u32Address;
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

void vDropped(U32 u32From, const char* pcWhy) {
  // Logs the first drop and then one in a thousand (counts 1, 1001, 2001), so that a noisy host on
  // the port cannot flood the log.
  if (s.u32Dropped++ % 1000 == 0)
    log_me("radar: datagram from %s dropped (%u so far): %s", sAddress(u32From).c_str(), (unsigned)s.u32Dropped,
           pcWhy);
}

// ---- Settings items ---------------------------------------------------------------------------

U32 u32Fetch(FOURCHARID id, U32 u32Else) {
  // The fallback is placed in v beforehand and is what comes back if the fetch stores nothing.
  U32 v = u32Else;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

float fFetch(FOURCHARID id, float fElse) {
  float v = fElse;
  H_DATABASE_bFetchFloat(id, &v, nullptr, nullptr);
  return v;
}

void vWriteU32(FOURCHARID id, U32 v) { H_DATABASE_bUpdateValueU32(id, v, PRIO_TASK); }
void vWriteFloat(FOURCHARID id, float v) { H_DATABASE_bUpdateValueFloat(id, v, PRIO_TASK); }

// "SG00".."SG16" or "SS00".."SS16".
FOURCHARID fcTableItem(char cKind, U32 u32Index) {
  // Two decimal digits: kind 'G' with index 7 gives "SG07", index 16 gives "SG16". The index must
  // stay below 100.
  const char id[5] = {'S', cKind, static_cast<char>('0' + u32Index / 10), static_cast<char>('0' + u32Index % 10), 0};
  return FCID(id);
}

// A gain or STC set: the current range's entry of its table ('G' or 'S')
// takes it too, stored, and both go to the clients.
void vRangeTableSetting(FOURCHARID id, U32 v, char cKind, RADAR_DEFAULT_TABLE* pTable) {
  // s.u32RangeIdx is not checked here: T_RADAR_SERVER_vResetLocalItems and vOnRange have to leave
  // a valid table index. A gain of 140 at index 5 goes into Data[5] and "SG05", and the clients
  // get it as both "CRGN" and "SG05".
  pTable->Data[s.u32RangeIdx] = v;
  vWriteU32(fcTableItem(cKind, s.u32RangeIdx), v);
  T_RADAR_SERVER_vSendSettingToClients(id, v);
  T_RADAR_SERVER_vSendSettingToClients(fcTableItem(cKind, s.u32RangeIdx), v);
}

// The park position of an angle in degrees: 1/1024 turn, truncated; 360.0
// is position 0. Negative (and not-a-number) gives 0, beyond the largest
// U32 the largest.
U32 u32ParkPosition(float fDegrees) {
  const float p = fDegrees * PARK_STEPS_PER_DEGREE;
  // Written as a negated comparison because every comparison with not-a-number is false.
  // Converting such a value or a negative one to U32 would be undefined.
  if (!(p > 0.0f)) return 0;
  // As a float this constant rounds to 2 to the power of 32, so the test catches the first value
  // that does not fit into a U32.
  if (p >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<U32>(p);
}

// A full turn is 1024 steps: a heading line adjustment of 100 gives 924, and 0 gives 1024. It goes
// along with every sector command, so a changed adjustment means sending the sector again.
U32 u32SectorOffset(void) { return 1024 - s.u32HeadingLineAdjustment; }

// ---- Mails to the image data task ----------------------------------------------------------------

// ---- Tuning and transmission ----------------------------------------------------------------------

void vStartAutoTuning(void) {
  // Noting the start time arms the 20 s limit. A start that is refused goes back to READY and
  // leaves the limit as it was.
  if (U_RADAR_SERVER_bAutoTuneStart()) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNE);
    s.u32AutoTuneStartTime = u32Now();
  } else {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
  }
}

void vStartTimedTimer(U32 u32Ms) {
  // Unlike T_RADAR_SERVER_vStartTimer, this restarts a timer that is already running, because the
  // on phase and the pause differ in length. The period is 0: vOnTimedTransmissionTimer arms the
  // next phase itself.
  if (s_pTimedTransmissionTimer) {
    L_TIMER_Stop(s_pTimedTransmissionTimer);
    if (!L_TIMER_Start(s_pTimedTransmissionTimer, u32Ms, 0, SEMA_TIMER_RADAR_XMIT))
      vFatal("T_RADAR_SERVER Timed Transmission - Out of timers");
    return;
  }
  s_pTimedTransmissionTimer = L_TIMER_Allocate();
  if (!s_pTimedTransmissionTimer || !L_TIMER_Start(s_pTimedTransmissionTimer, u32Ms, 0, SEMA_TIMER_RADAR_XMIT))
    vFatal("T_RADAR_SERVER TImed Transmission - Out of timers");
}

// Any value but 1 counts as off. In the normal run the state is not set to ACTIVE here; that
// follows from the scanner's 't' report or its first image packet. Without a scanner to report,
// the other system states set it directly.
void vOnTransmission(U32 v) {
  if (v == 1) {
    // Sends the whole set-up again before each start and ends in READY, so the start command and a
    // change to ACTIVE must come after it.
    T_RADAR_SERVER_vSetupForTransmission();
    s.bTransmissionOn = TRUE;
    if (bNormalRun()) {
      U_RADAR_SERVER_vOnStartTransmission();
    } else {
      // Every 20 ms this timer calls T_RADAR_SERVER_vSimulateRadar in place of the scanner's
      // datagrams.
      T_RADAR_SERVER_vStartTimer(20, 20, SEMA_TIMER_RADAR_PLAYBACK);
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
    }
  } else {
    if (bNormalRun()) {
      U_RADAR_SERVER_bStopTransmission();
    } else {
      T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    }
    // Switching off also ends the timed mode, or the flag would still claim an on phase.
    s.bTimedTransmissionOn = FALSE;
    s.bTransmissionOn = FALSE;
    T_RADAR_vLoadStandbyMessageLayer(FALSE);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  // The clients get the state that was reached, not the value asked for: a value of 2 is answered
  // with 0.
  T_RADAR_SERVER_vSendSettingToClients(FCID_CRXM, s.bTransmissionOn);
}

void vOnTimedTransmission(U32 v) {
  if (v == 1) {
    T_RADAR_SERVER_vSetupForTransmission();
    // Without a pause there is nothing to alternate, so the transmission simply starts and no
    // timer is armed. With a pause, an on time of 30 s arms the timer with 30000 ms.
    if (s.u32TimedTransmissionPause == 0) {
      T_RADAR_vToggleStartTransmission();
    } else {
      vStartTimedTimer(s.u32TimedTransmissionOn * 1000);
      s.bTimedTransmissionOn = TRUE;
      T_RADAR_vToggleStartTransmission();
    }
  } else {
    // Ends only the alternation; no stop command is given here.
    s.bTimedTransmissionOn = FALSE;
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_XMIT);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  T_RADAR_SERVER_vSendSettingToClients(FCID_CRXT, s.bTimedTransmissionOn);
}

void vOnTimedTransmissionTimer(void) {
  // The semaphore may still be signalled after the timer was cancelled. Without this check such a
  // late event would start a new phase.
  if (!s_pTimedTransmissionTimer) return;
  // Tells which phase has just ended; the commands, the next length and both flags follow from it.
  // With 30 s on and 60 s pause, the end of an on phase stops the scanner, arms 60000 ms and
  // clears the flags; the next event starts it, arms 30000 ms and sets them.
  const BOOLEAN bWasOn = s.bTimedTransmissionOn;
  if (bNormalRun()) {
    if (!bWasOn) {
      U_RADAR_SERVER_vOnStartTransmission();
      T_RADAR_vLoadStandbyMessageLayer(FALSE);
    } else {
      U_RADAR_SERVER_bStopTransmission();
      T_RADAR_vLoadStandbyMessageLayer(TRUE);
    }
  }
  vStartTimedTimer((bWasOn ? s.u32TimedTransmissionPause : s.u32TimedTransmissionOn) * 1000);
  s.bTransmissionOn = bWasOn ? FALSE : TRUE;
  s.bTimedTransmissionOn = bWasOn ? FALSE : TRUE;
}

void vOnWarmupTimer(void) {
  // The timer is started with a period, but its work is wanted once, so the first event cancels
  // it.
  T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
  if (bNormalRun()) {
    // If the scanner has already reported by itself, the set-up has run or the state is known, and
    // the status need not be asked for. If it stays silent, a later heartbeat answer can still
    // bring it up.
    if (s.eRadarState == RADAR_STATE_NOT_PRESENT) {
      U_RADAR_SERVER_vSendReadStatusMessage();
      U_RADAR_SERVER_vPresetValuesRequest();
    }
  } else if (bDemonstration()) {
    T_RADAR_vToggleStartTransmission();
  }
}

void vOnHeartbeatTimer(void) {
  // Sent in every radar state, also while no scanner is known, because the answer is one of the
  // ways in which a scanner is found.
  U_RADAR_SERVER_vSendHeartBeat();
  const U32 now = u32Now();
  // 0 means that nothing was heard since the start or since the last fall-back, so one silence is
  // handled once and not again at each tick.
  if (s.u32RadarLastResponse != 0 && now - s.u32RadarLastResponse > SILENCE_SECONDS) {
    if (s.bTransmissionOn) {
      T_RADAR_vToggleStopTransmission();
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    }
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_NOT_PRESENT);
    s.u32RadarLastResponse = 0;
    if (s.u32ScannerAddress != 0) {
      log_me("radar: the scanner at %s fell silent; any scanner is heard again",
             sAddress(s.u32ScannerAddress).c_str());
      s.u32ScannerAddress = 0;
    }
  }
  // Covers a scanner that answers no heartbeats during the tuning; vOnHeartbeatAnswer makes the
  // same test when answers do come.
  if (s.u32AutoTuneStartTime != 0 && s.eRadarState == RADAR_STATE_AUTO_TUNE &&
      now - s.u32AutoTuneStartTime > TUNE_SECONDS) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNE_FAIL);
    s.u32AutoTuneStartTime = 0;
  }
}

// ---- Settings reactions ---------------------------------------------------------------------------

void vSectorEnd(void) {
  // Waits until both edges have arrived, so that the scanner does not get a new start with an old
  // end. "SRSB" = 100 alone is only stored; the following "SRSE" = 200 sends the pair and clears
  // both flags for the next one.
  if (!(s.bSectorStartSet && s.bSectorEndSet)) return;
  U_RADAR_SERVER_vOnSectorTransmissionOff(s.u32SectorStart, s.u32SectorEnd, u32SectorOffset());
  s.bSectorStartSet = FALSE;
  s.bSectorEndSet = FALSE;
  U_RADAR_vMailSectorBlank(s.u32SectorStart, s.u32SectorEnd);
}

void vOnRange(float fRange) {
  s.fRangeInNM = fRange;
  // The client message carries a U32, so the float travels as its bit pattern and not as a rounded
  // number.
  T_RADAR_SERVER_vSendSettingToClients(FCID_CRRG, std::bit_cast<U32>(fRange));
  U32 idx = U_RADAR_SERVER_u32ConvertRangeToIdx(fRange);
  // The model decides the largest range: with a limit of index 12, a request that converts to 14
  // is carried out as 12.
  if (idx > s.u32MaxOperationRange) idx = s.u32MaxOperationRange;
  // Must be set before the gain and STC items are written below. Their change notices file the
  // value under the current index, and with the old one they would overwrite the previous range's
  // entry.
  s.u32RangeIdx = idx;
  U_RADAR_SERVER_vOnSetOpRange(idx);
  vWriteU32(FCID_SRRI, idx);
  T_RADAR_SERVER_vSendSettingToClients(FCID_SRRI, idx);
  // Neither s.u32Gain nor the scanner is touched here. The subscribed items come back as change
  // notices, and T_RADAR_SERVER_vHandleNewData passes the new range's gain and STC on.
  vWriteU32(FCID_CRGN, s.GainTable.Data[idx]);
  vWriteU32(FCID_CRSC, s.STCTable.Data[idx]);
}

void vOnTuning(const char* pcWhich, U32 v, bool bCoarse) {
  (void)pcWhich;
  // The tune value is sent between this start command and the end command below. The state stays
  // TUNING_DONE until the scanner's 'A' reply with 0x22 brings it to READY.
  U_RADAR_SERVER_vManualTuneStart();
  if (bCoarse) {
    s.u32CoarseTune = v;
    U_RADAR_SERVER_vOnCoarseTuneSet(v);
  } else {
    s.u32FineTune = v;
    U_RADAR_SERVER_vOnFineTuneSet(v);
  }
  T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNING_DONE);
  U_RADAR_SERVER_vOnManualTuneEnd();
}

// ---- Replies --------------------------------------------------------------------------------------

// The model code answer: the tables of a new model, its largest range.
void vOnModelCode(U32 m) {
  log_me("radar: scanner model code %u (was %u)", (unsigned)m, (unsigned)s.u32ModelCode);
  const U32 old = s.u32ModelCode;
  s.u32ModelCode = m;
  vWriteU32(FCID_SRMC, m);
  s.u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(m);
  // The same model keeps its tables, which hold the user's adjustments. Only a changed code, for
  // instance from 0 to 10, replaces them with the model's defaults.
  if (m == old) return;
  s.GainTable = m == 10 ? s_GainTableDefaults_MDS10 : s_GainTableDefaults_MDS9;
  s.STCTable = m == 10 ? s_STCTableDefaults_MDS10 : s_STCTableDefaults_MDS9;
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) vWriteU32(fcTableItem('G', i), s.GainTable.Data[i]);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) vWriteU32(fcTableItem('S', i), s.STCTable.Data[i]);
  // The current range's entry must also reach the live gain and STC items, or the scanner would
  // keep working with the old model's values until the next range change.
  vWriteU32(FCID_CRGN, s.GainTable.Data[s.u32RangeIdx]);
  vWriteU32(FCID_CRSC, s.STCTable.Data[s.u32RangeIdx]);
}

// 0x11 means sending, 0x00 stopped; other values are ignored. A tuning asked for during ACTIVE
// waits in its start state, and the stopped report is what lets it begin.
void vOnTransmissionReport(U8 v) {
  if (v == 0x11) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
  } else if (v == 0x00) {
    if (s.eRadarState == RADAR_STATE_AUTO_TUNING_START)
      vStartAutoTuning();
    else if (s.eRadarState == RADAR_STATE_MANUAL_TUNING_START)
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
    else
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
  }
}

void vOnHeartbeatAnswer(void) {
  // The set-up called here ends in READY, so the tests below already see that state and not
  // NOT_PRESENT.
  if (s.eRadarState == RADAR_STATE_NOT_PRESENT) T_RADAR_SERVER_vPostWarmupProcessing();
  // An answer while ACTIVE is taken as a sign that the transmission has ended, so it is stopped
  // here too. The timed mode is excepted, because its pauses are part of the plan; a "CRXT" that
  // cannot be read or is not valid counts as off.
  if (s.eRadarState == RADAR_STATE_ACTIVE) {
    BOOLEAN bTimed = FALSE, bValid = FALSE;
    const BOOLEAN bRead = H_DATABASE_bFetchBoolean(FCID_CRXT, &bTimed, &bValid, nullptr);
    if (!(bRead && bValid && bTimed)) {
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
      T_RADAR_vToggleStopTransmission();
    }
  } else if (s.u32AutoTuneStartTime != 0) {
    if (s.eRadarState == RADAR_STATE_AUTO_TUNE && u32Now() - s.u32AutoTuneStartTime > TUNE_SECONDS) {
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNE_FAIL);
      s.u32AutoTuneStartTime = 0;
    }
  } else if (s.eRadarState == RADAR_STATE_AUTO_TUNING_START) {
    vStartAutoTuning();
  } else if (s.eRadarState == RADAR_STATE_MANUAL_TUNING_START) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
  }
}

// Image packets hold the low byte first, '#' records the high byte first: the bytes 01 02 read as
// 0x0201 here and as 0x0102 in u32Be16.
U32 u32Le16(const U8* p) { return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8; }
U32 u32Be16(const U8* p) { return static_cast<U32>(p[0]) << 8 | static_cast<U32>(p[1]); }

// What a datagram is once its length and fields are checked.
enum ReplyKind {
  REPLY_IGNORED,  // another first byte or sub-code: not a reply of ours
  REPLY_DROPPED,  // one of ours, cut short or not fitting: logged
  REPLY_HASH,     // '#' (a sign of life)
  REPLY_DOLLAR,   // '$' or '&'
  REPLY_PACKET,   // '{' image packet (a sign of life)
};

// Filled by eCheck for image packets: n sweeps of s samples each, R sweeps per turn, the number of
// the sweep within the turn, and the bytes in use, header included. The other kinds of reply leave
// it at zero.
struct Packet {
  U32 n, s, R, sweep, used;
};

// Only classifies: it changes no state, so a datagram that fails here cannot pin a scanner or
// count as a sign of life. The handlers called afterwards read their bytes without checking the
// length again, so a handler that reads further needs a larger minimum here.
ReplyKind eCheck(const U8* p, U32 len, Packet* pk, const char** ppcWhy) {
  *ppcWhy = "";
  if (len < 1) return REPLY_IGNORED;
  if (p[0] == '{') {
    if (len < PACKET_HEADER_BYTES) {
      *ppcWhy = "image packet shorter than its header";
      return REPLY_DROPPED;
    }
    pk->n = p[PACKET_SWEEPS];
    pk->s = u32Le16(p + PACKET_SAMPLES);
    pk->R = u32Le16(p + PACKET_SWEEPS_PER_TURN);
    pk->sweep = u32Le16(p + PACKET_SWEEP_NUMBER);
    // Two samples share a byte: 4 sweeps of 512 samples need 44 + 4 * 256 = 1068 bytes. The
    // largest counts, 255 sweeps of 65535 samples, give about 8.4 million, so the sum cannot
    // overflow.
    pk->used = PACKET_HEADER_BYTES + pk->n * (pk->s >> 1);
    // R is also a divisor in vOnPacket, so zero must not get through.
    if (pk->n == 0 || pk->s == 0 || pk->R == 0) {
      *ppcWhy = "image packet without sweeps, samples or sweeps per turn";
      return REPLY_DROPPED;
    }
    if (pk->sweep >= pk->R) {
      *ppcWhy = "image packet's sweep number beyond the turn";
      return REPLY_DROPPED;
    }
    // The first test keeps reads inside the datagram, the second inside a mail. Bytes beyond the
    // used length are accepted, but not mailed.
    if (pk->used > len || pk->used > RADAR_DATA_BYTES) {
      *ppcWhy = "image packet longer than received or than a sweep mail";
      return REPLY_DROPPED;
    }
    return REPLY_PACKET;
  }
  if (p[0] != '#' && p[0] != '$' && p[0] != '&') return REPLY_IGNORED;
  if (len < 2) {
    *ppcWhy = "reply without its code";
    return REPLY_DROPPED;
  }
  // The minimum is the highest byte the handler reads plus one: 'r' uses p[2] and needs 3, 0x9C
  // uses p[2] to p[5] and needs 6.
  U32 need = 0;
  if (p[0] == '#') {
    switch (p[1]) {
      case 'A':
      case 'r':
      case 't':
        need = 3;
        break;
      case 0x9A:
        need = STATUS_RECORD_BYTES;
        break;
      case 0x9C:
      case 0xA9:
      case 0xFD:
        need = 6;
        break;
      case 0xAB:
        need = 2;
        break;
      default:
        return REPLY_IGNORED;
    }
  } else {
    if (p[1] != 'a' && p[1] != 'e' && p[1] != 'A') return REPLY_IGNORED;
    need = 3;
  }
  if (len < need) {
    *ppcWhy = "reply shorter than its record";
    return REPLY_DROPPED;
  }
  return p[0] == '#' ? REPLY_HASH : REPLY_DOLLAR;
}

void vOnHashReply(const U8* p, U32 len) {
  switch (p[1]) {
    case 'A':
      // Completes the manual tuning that vOnTuning left in TUNING_DONE; in another state the reply
      // has no effect.
      if (p[2] == 0x22 && s.eRadarState == RADAR_STATE_TUNING_DONE) T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
      break;
    case 'r':
      vOnModelCode(p[2]);
      break;
    case 't':
      vOnTransmissionReport(p[2]);
      break;
    case 0x9A:
      // Bit 0 is the standby bit. A scanner that is already known is not set up again by a later
      // status.
      if ((p[2] & 1) && s.eRadarState == RADAR_STATE_NOT_PRESENT) T_RADAR_SERVER_vPostWarmupProcessing();
      T_RADAR_SERVER_vParseStatusReadMessage(p);
      break;
    case 0x9C: {
      // The edges come as scanner positions and are turned back with the heading line adjustment
      // before they are mailed; the clients get the record as it was received.
      const U32 start = U_RADAR_SERVER_u32SectorFromScanner(u32Be16(p + 2), s.u32HeadingLineAdjustment);
      const U32 end = U_RADAR_SERVER_u32SectorFromScanner(u32Be16(p + 4), s.u32HeadingLineAdjustment);
      U_RADAR_vMailSectorBlank(start, end);
      T_RADAR_SERVER_vSendRadarMessageMulticast(p, len);
      break;
    }
    case 0xA9:
      log_me("radar: scanner address %u.%u.%u.%u", p[2], p[3], p[4], p[5]);
      break;
    case 0xFD:
      log_me("radar: scanner subnet mask %u.%u.%u.%u", p[2], p[3], p[4], p[5]);
      break;
    case 0xAB:
      vOnHeartbeatAnswer();
      break;
    default:
      break;
  }
}

void vOnDollarReply(const U8* p) {
  switch (p[1]) {
    case 'a':
      // 0x11 reports the end of the warm-up: it is acknowledged first and then the set-up runs.
      // 0xA5 changes nothing, and any other value is taken as still warming up.
      if (p[2] == 0x11) {
        U_RADAR_SERVER_vWarmupACK();
        T_RADAR_SERVER_vPostWarmupProcessing();
      } else if (p[2] != 0xA5) {
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_WARMING_UP);
      }
      break;
    case 'e':
      // strchr also finds the terminating zero of its string, so a zero byte must be excluded
      // separately.
      if (std::strchr("rRDASTs", p[2]) && p[2] != 0) {
        s.cLastErrorLetter = static_cast<char>(p[2]);
        log_me("radar: scanner error '%c'", p[2]);
      }
      break;
    case 'A':
      // Clearing the start time disarms the 20 s limit before the state moves on. TUNING_DONE is
      // set and announced before READY; another result code is ignored and left to the time limit.
      if (p[2] == '3') {
        s.u32AutoTuneStartTime = 0;
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNING_DONE);
        U_RADAR_SERVER_vAutoTuneDone(p[2]);
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
      }
      break;
    default:
      break;
  }
}

void vOnPacket(const U8* p, U32 len, const Packet& pk) {
  // An image is proof that the scanner is sending, so the states up to READY become ACTIVE. The
  // tuning states come after READY and are kept.
  if (s.eRadarState <= RADAR_STATE_READY) T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
  // Images during an automatic tuning disarm its time limit, so TUNE_FAIL no longer follows from
  // it.
  if (s.eRadarState == RADAR_STATE_AUTO_TUNE) s.u32AutoTuneStartTime = 0;
  T_RADAR_SERVER_vSendRadarMessageMulticast(p, len);
  // The clients have had the packet by now, as their views are their own affair. Only the mail to
  // this unit's image depends on the view.
  if (s.u32CurrentView != RADAR_VIEW && s.u32CurrentView != RADAR_PLUS_CHART_VIEW) return;
  s.u8LastImageErrors = p[PACKET_ERRORS];
  // A packet that repeats the last sweep number is not mailed a second time.
  if (pk.sweep == s.u32LastSweep) return;
  s.u32LastSweep = pk.sweep;
  // 4096 / R is the width of a sweep when a turn has 4096 steps: 1024 sweeps per turn give 4, 2048
  // give 2. eCheck has ruled out R = 0.
  U_RADAR_vMailSweeps(p, pk.used, 4096 / pk.R, pk.sweep, pk.R, pk.n, s.u32RangeIdx, s.u32Gain);
}

// A datagram of this unit's own (its commands go to the broadcast address
// and come back to its own port): never a reply.
bool bOwnEcho(U32 u32From, U32 u32Port) {
  // This unit's commands leave from the scanner port, so a datagram with another source port
  // cannot be an echo.
  if (u32Port != RADAR_SCANNER_PORT) return false;
  // In network byte order on a little-endian processor the low byte is the address's first number,
  // so this matches all of 127.x.x.x.
  if ((u32From & 0xFF) == 127) return true;
  U32 a = 0;
  if (T_ETHERNET_bGetLocalAddress(&a) && a == u32From) return true;
  return T_SLP_CLIENT_bIsRadarMaster(&a) && a == u32From;
}

// ---- Mailboxes ------------------------------------------------------------------------------------

void vDisposeUnread(GENERIC_MESSAGE* pMsg) {
  // A gmsg mail stands for a message that has still to be taken in, so it must be skipped
  // explicitly; just freeing the mail would leave it unread.
  if (pMsg->Cmd == CMD_ID_GMSG_RECEIVE) U_GMSG_bSkipReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg));
}

void vHandleClientMail(GENERIC_MESSAGE* pMsg) {
  if (pMsg->Cmd != CMD_ID_GMSG_RECEIVE) return;
  auto* r = reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg);
  // A unit that is not the master still has to take the message off, but does not act on it.
  if (s.bRadarMaster)
    U_GMSG_bHandleReceive(r);
  else
    U_GMSG_bSkipReceive(r);
}

void vDrain(MBOX Mailbox, void (*pfnHandle)(GENERIC_MESSAGE*)) {
  // Empties the mailbox at each event, however many mails one signal stands for. Each mail is
  // freed after its handler, so a handler must not keep a pointer into it.
  while (RTXCMSG* raw = L_MBOX_Receive(Mailbox)) {
    pfnHandle(reinterpret_cast<GENERIC_MESSAGE*>(raw));
    H_MEMORY_vDumpMail(raw);
  }
}

}  // namespace

// ---- Defaults and state ---------------------------------------------------------------------------

void T_RADAR_SERVER_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  const U32 prio = bSetFactoryDefaults ? PRIO_TASK : PRIO_START;
  auto u32 = [&](FOURCHARID id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(id, v, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  };
  auto flt = [&](FOURCHARID id, float v) {
    H_DATABASE_bUpdateEverythingFloat(id, v, prio, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
  };
  // Both transmission items begin as off, so neither a start nor a factory reset leaves a request
  // to transmit behind.
  H_DATABASE_bUpdateEverythingBoolean(FCID_CRXM, FALSE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID_CRXT, FALSE, prio, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  u32(FCID_SRTR, 30);
  u32(FCID_SRTP, 30);
  u32(FCID_SRTD, 166);
  u32(FCID_SRMB, 221);
  u32(FCID_CRGN, 128);
  u32(FCID_SRHA, 0);
  u32(FCID_CRAT, 0);
  u32(FCID_CRMT, 0);
  u32(FCID_SRCT, 0);
  u32(FCID_SRFT, 0);
  u32(FCID_SRSB, 0);
  u32(FCID_SRSE, 0);
  flt(FCID_SRPP, 0.0f);
  u32(FCID_SRIR, 0);
  u32(FCID_CRSC, 128);
  u32(FCID_SRFC, 0);
  flt(FCID_CRRG, 0.125f);
  u32(FCID_SRRI, 0);
  // With the model at 0, the next answer with another code counts as a new model, and vOnModelCode
  // then loads that model's default tables.
  u32(FCID_SRMC, 0);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) u32(fcTableItem('G', i), s.GainTable.Data[i]);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) u32(fcTableItem('S', i), s.STCTable.Data[i]);
  u32(FCID_IRDR, 0);
  // Reads the items back instead of assuming the values above, so the state follows what the
  // database really holds.
  T_RADAR_SERVER_vResetLocalItems();
}

void T_RADAR_SERVER_vResetLocalItems(void) {
  s.u32RangeIdx = u32Fetch(FCID_SRRI, 0);
  // The index comes from stored data and is used for both tables below, so it must be checked
  // before them.
  if (s.u32RangeIdx >= RADAR_NUM_RANGES) {
    log_me("radar: range index %u out of the table, 0 taken", (unsigned)s.u32RangeIdx);
    s.u32RangeIdx = 0;
  }
  s.u32ModelCode = u32Fetch(FCID_SRMC, 0);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) s.GainTable.Data[i] = u32Fetch(fcTableItem('G', i), 0);
  for (U32 i = 0; i < RADAR_NUM_RANGES; i++) s.STCTable.Data[i] = u32Fetch(fcTableItem('S', i), 0);
  s.u32TimedTransmissionOn = u32Fetch(FCID_SRTR, 30);
  s.u32TimedTransmissionPause = u32Fetch(FCID_SRTP, 30);
  s.u32TriggerDelay = u32Fetch(FCID_SRTD, 166);
  s.u32MainBangSuppression = u32Fetch(FCID_SRMB, 221);
  s.u32HeadingLineAdjustment = u32Fetch(FCID_SRHA, 0);
  s.u32CoarseTune = u32Fetch(FCID_SRCT, 0);
  s.u32FineTune = u32Fetch(FCID_SRFT, 0);
  s.u32SectorStart = u32Fetch(FCID_SRSB, 0);
  s.u32SectorEnd = u32Fetch(FCID_SRSE, 0);
  s.fParkDegree = fFetch(FCID_SRPP, 0.0f);
  s.u32IR = u32Fetch(FCID_SRIR, 0);
  s.u32FTC = u32Fetch(FCID_SRFC, 0);
  // The index leads and the range in miles is derived from it, then written back so that "CRRG"
  // and "SRRI" agree.
  s.fRangeInNM = U_RADAR_fConvertIdxToRange(s.u32RangeIdx);
  vWriteFloat(FCID_CRRG, s.fRangeInNM);
  // Needs the index and the tables loaded above. The live gain and STC are taken from the table
  // entry, and their stored items are overwritten with it.
  s.u32Gain = s.GainTable.Data[s.u32RangeIdx];
  s.u32STC = s.STCTable.Data[s.u32RangeIdx];
  vWriteU32(FCID_CRGN, s.u32Gain);
  vWriteU32(FCID_CRSC, s.u32STC);
  s.u32ParkPosition = u32ParkPosition(s.fParkDegree);
  s.u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(s.u32ModelCode);
  // The stored number is checked before the cast, since a value outside the enumeration would
  // later index past s_apcStateNames.
  const U32 state = u32Fetch(FCID_CRSE, RADAR_STATE_NOT_PRESENT);
  s.eRadarState = state < RADAR_NUM_STATES ? static_cast<RADAR_STATE>(state) : RADAR_STATE_NOT_PRESENT;
}

void T_RADAR_SERVER_vSetRadarState(RADAR_STATE eState) {
  // Only a change is logged, and the bounds protect the name table. The items and the clients are
  // updated at each call, also when the state stays the same.
  if (eState != s.eRadarState && eState < RADAR_NUM_STATES && s.eRadarState < RADAR_NUM_STATES)
    log_me("radar: state %s -> %s", s_apcStateNames[s.eRadarState], s_apcStateNames[eState]);
  s.eRadarState = eState;
  vWriteU32(FCID_CRSE, eState);
  T_RADAR_SERVER_vSendSettingToClients(FCID_CRSE, eState);
  vWriteU32(FCID_IRDR, eState);
}

RADAR_STATE T_RADAR_SERVER_eRadarState(void) { return s.eRadarState; }

void T_RADAR_SERVER_vSetupForTransmission(void) {
  // The commands mix fixed presets with the user's values from the state, so the state must be
  // loaded before this runs. It serves both the first set-up and each start of transmission.
  U_RADAR_SERVER_vOnAutoGainPreset(11);
  U_RADAR_SERVER_vOnManualGainPreset(11);
  U_RADAR_SERVER_vOnAutoSTCPreset(0);
  U_RADAR_SERVER_vOnManualSTCPreset(0);
  U_RADAR_SERVER_vOnHarborSTCPreset(0);
  U_RADAR_SERVER_vOnSTCCurvePreset(4);
  U_RADAR_SERVER_vOnMainBangSuppression(s.u32MainBangSuppression);
  U_RADAR_SERVER_vOnUnknown1(6);
  U_RADAR_SERVER_vOnRadarData(512, 1024, 4, 4);
  U_RADAR_SERVER_vOnSetTransferMode(0x22);
  U_RADAR_SERVER_vOnSetImageSize(480);
  U_RADAR_SERVER_vOnSetPulseWidth(0);
  U_RADAR_SERVER_vOnSetOpRange(s.u32RangeIdx);
  U_RADAR_SERVER_vOnManualTuneEnd();
  U_RADAR_SERVER_vOnSetIR(s.u32IR);
  U_RADAR_SERVER_vOnEXPOnOff(FALSE);
  U_RADAR_SERVER_vOnDirectionMode(0x48);
  U_RADAR_SERVER_vOnBearing(0);
  U_RADAR_SERVER_vOnTrailSetting(0);
  U_RADAR_SERVER_vOnBroadcastSetting(FALSE);
  U_RADAR_SERVER_vOnAutoGain(FALSE);
  U_RADAR_SERVER_vOnAutoSTC_FTC(FALSE);
  U_RADAR_SERVER_vOnSetGain(s.u32Gain);
  U_RADAR_SERVER_vOnSetSTC(s.u32STC);
  U_RADAR_SERVER_vOnSetFTC(s.u32FTC);
  U_RADAR_SERVER_vOnTriggerDelay(s.u32TriggerDelay);
  U_RADAR_SERVER_vOnHeadingLineAdjustment(s.u32HeadingLineAdjustment);
  // Every caller finds READY afterwards, whatever the state was before. To end in another state, a
  // caller must set it after this call.
  T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
  U_RADAR_SERVER_vOnSectorTransmissionOff(s.u32SectorStart, s.u32SectorEnd, u32SectorOffset());
}

void T_RADAR_SERVER_vPostWarmupProcessing(void) {
  // STANDBY lasts only while the commands below are issued; T_RADAR_SERVER_vSetupForTransmission
  // ends in READY. A caller that tests the state afterwards sees READY.
  T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
  U_RADAR_SERVER_vOnRadarData(512, 1024, 4, 4);
  U_RADAR_SERVER_vOnSetTransferMode(0x22);
  U_RADAR_SERVER_vOnSetImageSize(480);
  U_RADAR_SERVER_vOnDefaultUnknown_62(0);
  U_RADAR_SERVER_vOnAntennaRotationSpeed(0);
  U_RADAR_SERVER_vOnDemoMode(0);
  U_RADAR_SERVER_vOnBroadcastSetting(FALSE);
  U_RADAR_SERVER_vOnDefaultUnknown_9b(0);
  U_RADAR_SERVER_vOnDefaultUnknown_fb();
  U_RADAR_SERVER_vOnDefaultUnknown_fc();
  U_RADAR_SERVER_vPresetValuesRequest();
  T_RADAR_SERVER_vSetupForTransmission();
}

// ---- Timers ---------------------------------------------------------------------------------------

void T_RADAR_SERVER_vStartTimer(U32 u32FirstMs, U32 u32PeriodMs, SEMA Sema) {
  TIMER_INFO** pp = ppTimer(Sema);
  if (!pp) return;
  // A running timer keeps its rhythm, so a repeated start is harmless. A timer that is held but
  // idle is used again instead of allocating another.
  if (*pp && (*pp)->u8TimerState != TIMER_IDLE) return;
  if (!*pp) *pp = L_TIMER_Allocate();
  if (!*pp || !L_TIMER_Start(*pp, u32FirstMs, u32PeriodMs, Sema)) vFatal(pcOutOfTimers(Sema));
}

void T_RADAR_SERVER_vCancelTimer(SEMA Sema) {
  TIMER_INFO** pp = ppTimer(Sema);
  // Cancelling a timer that was never started does nothing, so shutdown and reset can go through
  // the whole list.
  if (!pp || !*pp) return;
  L_TIMER_Stop(*pp);
  L_TIMER_Release(*pp);
  *pp = nullptr;
}

// ---- Network set-up -------------------------------------------------------------------------------

BOOLEAN T_RADAR_SERVER_bHandleRunSystem(void) {
  BOOLEAN bServing = T_SLP_CLIENT_bIsRadarMaster(nullptr);
  // Entered until the port has been opened once. As this method runs again every 10 s, an address
  // that comes late or a failed registration is tried again.
  if (!s.bRegistered && T_ETHERNET_bIsAddressReady() && bServing) {
    if (U_GMSG_bRegisterMailboxAll(M_RADAR_SERVER, RES_RADAR_SERVER, SEMA_GMSG_RADAR_SERVER,
                                   s_RADAR_SERVER_MsgMapInfo, RADAR_SCANNER_PORT, TRUE)) {
      T_ETHERNET_vGetMulticastIpAddress(RADAR_SOURCE, &s.u32RadarMulticastIpAddress);
      s.bRegistered = TRUE;
      if (!s.pNetworkDestinations) s.pNetworkDestinations = U_NETWORKDEST_pvNew();
      // A failure here is only logged: the unit can still serve its scanner without the client
      // service.
      if (!U_GMSG_bRegisterMailbox(M_RADAR_SERVER_TCP, RES_RADAR_SERVER_TCP, SEMA_GMSG_RADAR_SERVER_TCP,
                                   s_RADAR_SERVER_MsgMapInfo, RADAR_CLIENT_SERVICE_PORT))
        log_me("radar: the client service on port %u did not open", RADAR_CLIENT_SERVICE_PORT);
      // Changes of the view are subscribed to, but the current one has to be fetched once, or
      // sweeps would not be mailed until the user changes the view.
      s.u32CurrentView = u32Fetch(FCID_CVEW, s.u32CurrentView);
      log_me("radar: master on port %u", RADAR_SCANNER_PORT);
    } else {
      log_me("radar: the scanner port %u did not open", RADAR_SCANNER_PORT);
    }
  }
  // A unit whose scanner port is not open cannot talk to a scanner.
  bServing = bServing && s.bRegistered;
  if (!bServing) {
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_HEARTBEAT);
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
    // When the unit serves again, the whole set-up runs anew. That also reloads the settings,
    // whose change notices were thrown away meanwhile.
    s.bFirstTime = TRUE;
    return FALSE;
  }
  // The regular 10 s checks end here; what follows runs once for each time the unit begins to
  // serve.
  if (!s.bFirstTime) return TRUE;
  T_RADAR_SERVER_vResetLocalItems();
  if (bNormalRun()) {
    T_RADAR_SERVER_vStartTimer(10000, 10000, SEMA_TIMER_RADAR_HEARTBEAT);
    T_RADAR_SERVER_vStartTimer(5000, 5000, SEMA_TIMER_RADAR_WARMUP);
  } else if (bDemonstration()) {
    // No scanner is there to report in a demonstration, so the states are walked through here. The
    // warm-up timer then starts the transmission after 5 s.
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
    s.bSimulateRadarData = TRUE;
    T_RADAR_SERVER_vOpenPlaybackFile();
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    vWriteU32(FCID_SRMC, 6);
    T_RADAR_SERVER_vStartTimer(5000, 5000, SEMA_TIMER_RADAR_WARMUP);
  }
  s.bFirstTime = FALSE;
  return TRUE;
}

// ---- Mail and events ------------------------------------------------------------------------------

void T_RADAR_SERVER_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID id = pMsg->FourCharId;
  const U32 v = pMsg->dbValue.u32Val;
  const float f = pMsg->dbValue.fVal;
  // A case that ends in break has its value sent to the clients at the bottom. A case that returns
  // has sent its own, perhaps changed, value or has nothing for them.
  switch (id) {
    case FCID_CRGN:
      s.u32Gain = v;
      U_RADAR_SERVER_vOnSetGain(v);
      vRangeTableSetting(id, v, 'G', &s.GainTable);
      return;
    case FCID_CRSC:
      s.u32STC = v;
      U_RADAR_SERVER_vOnSetSTC(v);
      vRangeTableSetting(id, v, 'S', &s.STCTable);
      return;
    case FCID_SRMB:
      s.u32MainBangSuppression = v;
      U_RADAR_SERVER_vOnMainBangSuppression(v);
      break;
    case FCID_SRHA:
      s.u32HeadingLineAdjustment = v;
      U_RADAR_SERVER_vOnHeadingLineAdjustment(v);
      // The sector offset contains the adjustment, so the sector has to be sent again: an
      // adjustment of 10 moves the offset from 1024 to 1014.
      U_RADAR_SERVER_vOnSectorTransmissionOff(s.u32SectorStart, s.u32SectorEnd, u32SectorOffset());
      break;
    case FCID_SRSB:
      s.u32SectorStart = v;
      s.bSectorStartSet = TRUE;
      vSectorEnd();
      break;
    case FCID_SRSE:
      s.u32SectorEnd = v;
      s.bSectorEndSet = TRUE;
      vSectorEnd();
      break;
    case FCID_SRFC:
      s.u32FTC = v;
      U_RADAR_SERVER_vOnSetFTC(v);
      break;
    case FCID_SRTD:
      s.u32TriggerDelay = v;
      U_RADAR_SERVER_vOnTriggerDelay(v);
      break;
    case FCID_CRRG:
      vOnRange(f);
      return;
    case FCID_CRXM:
      // "CRXM" and "CRXT" are boolean items, so only the low byte of the value is looked at.
      vOnTransmission(v & 0xFF);
      return;
    case FCID_CRXT:
      vOnTimedTransmission(v & 0xFF);
      return;
    case FCID_CRAT:
      if (v == 1) {
        // A sending scanner must stop first: the state waits in AUTO_TUNING_START until the
        // stopped report or a heartbeat answer starts the tuning. Below that state it starts at
        // once; in the remaining states the request is ignored.
        if (s.eRadarState == RADAR_STATE_ACTIVE) {
          T_RADAR_vToggleStopTransmission();
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNING_START);
        } else if (s.eRadarState < RADAR_STATE_AUTO_TUNING_START) {
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNING_START);
          vStartAutoTuning();
        }
      }
      break;
    case FCID_CRMT:
      if (v == 1) {
        // As with the automatic tuning, a transmission is stopped first and the scanner's report
        // leads on to MANUAL_TUNE. In any other state MANUAL_TUNE is entered directly.
        if (s.eRadarState == RADAR_STATE_ACTIVE) {
          T_RADAR_vToggleStopTransmission();
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNING_START);
        } else {
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
        }
      }
      break;
    case FCID_SRCT:
      vOnTuning("coarse", v, true);
      break;
    case FCID_SRFT:
      vOnTuning("fine", v, false);
      break;
    case FCID_SRPP:
      // A full turn is the same position as 0. Without this case the product would be 1024, one
      // beyond the last step, 1023.
      if (f == 360.0f) {
        s.u32ParkPosition = 0;
        s.fParkDegree = 0.0f;
      } else {
        s.fParkDegree = f;
        s.u32ParkPosition = u32ParkPosition(f);
      }
      U_RADAR_SERVER_vOnParkPosition(s.u32ParkPosition);
      T_RADAR_SERVER_vSendSettingToClients(id, std::bit_cast<U32>(s.fParkDegree));
      return;
    case FCID_SRIR:
      s.u32IR = v;
      U_RADAR_SERVER_vOnSetIR(v);
      break;
    case FCID_SRTR:
      s.u32TimedTransmissionOn = v;
      break;
    case FCID_SRTP:
      s.u32TimedTransmissionPause = v;
      break;
    case FCID_CVEW:
      s.u32CurrentView = v;
      return;
    default:
      return;
  }
  T_RADAR_SERVER_vSendSettingToClients(id, v);
}

void T_RADAR_SERVER_vHandleScannerMail(GENERIC_MESSAGE* pMsg) {
  // This also drops settings changes and scanner data. The server network timer sets the role
  // without a mail, so it can bring this unit back.
  if (!s.bRadarMaster) {
    vDisposeUnread(pMsg);
    return;
  }
  switch (pMsg->Cmd) {
    case CMD_ID_RUN_SYSTEM: {
      U32 state = 0;
      if (H_DATABASE_bFetchU32(FCID_CCST, &state, nullptr, nullptr)) {
        // Must be stored before the call below, which uses it to choose between the scanner's
        // timers and the demonstration.
        s.u32SystemState = state;
        s.bRadarMaster = T_RADAR_SERVER_bHandleRunSystem();
        // Runs whether or not the unit is the master, so that gaining or losing the role is
        // noticed within 10 s.
        T_RADAR_SERVER_vStartTimer(10000, 10000, SEMA_TIMER_RADAR_SERVER_HB);
      }
      break;
    }
    case CMD_ID_SHUTDOWN:
      // The stop command goes out first, while everything still runs, so that the scanner is not
      // left sending.
      U_RADAR_SERVER_bStopTransmission();
      for (SEMA t : {SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_WARMUP, SEMA_TIMER_RADAR_PLAYBACK,
                     SEMA_TIMER_RADAR_XMIT, SEMA_TIMER_RADAR_SERVER_HB})
        T_RADAR_SERVER_vCancelTimer(t);
      break;
    case CMD_ID_RESET_POS:
      T_RADAR_SERVER_vSetDefaults(TRUE);
      // The defaults have switched the transmission off. The demonstration starts it again through
      // the warm-up timer; a real scanner is asked for its preset values instead.
      if (bDemonstration())
        T_RADAR_SERVER_vStartTimer(5000, 5000, SEMA_TIMER_RADAR_WARMUP);
      else
        U_RADAR_SERVER_vPresetValuesRequest();
      break;
    case CMD_ID_NEW_DATA:
      T_RADAR_SERVER_vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_GMSG_RECEIVE: {
      auto* r = reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg);
      // In simulation and the shop demonstration the scanner is not listened to.
      if (bNormalRun())
        U_GMSG_bHandleReceive(r);
      else
        U_GMSG_bSkipReceive(r);
      break;
    }
    default:
      break;
  }
}

void T_RADAR_SERVER_vHandleEvent(SEMA Sema) {
  switch (Sema) {
    case SEMA_MBOX_RADAR_SERVER:
      vDrain(M_RADAR_SERVER, T_RADAR_SERVER_vHandleScannerMail);
      break;
    case SEMA_MBOX_RADAR_SERVER_TCP:
      vDrain(M_RADAR_SERVER_TCP, vHandleClientMail);
      break;
    case SEMA_TIMER_RADAR_WARMUP:
      vOnWarmupTimer();
      break;
    case SEMA_TIMER_RADAR_HEARTBEAT:
      vOnHeartbeatTimer();
      break;
    case SEMA_TIMER_RADAR_PLAYBACK:
      T_RADAR_SERVER_vSimulateRadar();
      break;
    case SEMA_TIMER_RADAR_XMIT:
      vOnTimedTransmissionTimer();
      break;
    case SEMA_TIMER_RADAR_SERVER_HB:
      s.bRadarMaster = T_RADAR_SERVER_bHandleRunSystem();
      break;
    default:
      break;
  }
}

void T_RADAR_SERVER_vInit(void) {
  // A TRUE result is taken to mean that the item already existed, so another task holds the name,
  // and the program cannot go on.
  if (H_DATABASE_bUpdateEverythingU32(FCID_TRDS, M_RADAR_SERVER, PRIO_TASK, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal("Somebody else registered the RadarServer Task Maibox");
  if (H_DATABASE_bUpdateEverythingU32(FCID_TRDT, M_RADAR_SERVER_TCP, PRIO_TASK, D_MAILBOX, nullptr,
                                      DB_TIMEOUT_NEVER))
    vFatal("Somebody else registered the RadarServer TCP Task Maibox");
  T_RADAR_SERVER_vSetDefaults(FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID_CVEW, M_RADAR_SERVER, TRUE, FALSE, FALSE);
  for (FOURCHARID id : s_aSubscribed) {
    // vSectorEnd waits for both edges. If the user moves only one of them, the unchanged edge must
    // be reported too, or the pair would never be complete.
    const BOOLEAN bEveryUpdate = id == FCID_SRSB || id == FCID_SRSE;
    H_DATABASE_bRegisterForDataWithConditions(id, M_RADAR_SERVER, TRUE, FALSE, bEveryUpdate);
  }
}

void T_RADAR_SERVER_vMain(void) {
  // Must come before the loop: it publishes the mailboxes, sets the defaults and subscribes to the
  // settings. The list of semaphores below ends with 0.
  T_RADAR_SERVER_vInit();
  T_RADAR_SERVER_vStartTestSettings();
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_SERVER,     SEMA_MBOX_RADAR_SERVER_TCP, SEMA_TIMER_RADAR_WARMUP,
                                  SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_PLAYBACK,  SEMA_TIMER_RADAR_XMIT,
                                  SEMA_TIMER_RADAR_SERVER_HB, 0};
  for (;;) T_RADAR_SERVER_vHandleEvent(L_SEMA_WaitMultiple(waitList));
}

// ---- Replies --------------------------------------------------------------------------------------

BOOLEAN T_RADAR_SERVER_bHandleDataRecieve(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  if (!pMsgInfo || !pMsgInfo->pMsgHeader || !pMsgInfo->pRawMsg) return TRUE;
  const U32 from = pMsgInfo->u32PeerAddress;
  if (Mailbox != M_RADAR_SERVER) {
    // The client service's port is no scanner's.
    vDropped(from, "scanner data on the client service's port");
    return TRUE;
  }
  const U8* p = static_cast<const U8*>(pMsgInfo->pRawMsg);
  const U32 len = pMsgInfo->pMsgHeader->u32MsgSize;
  // Tested before the pin, or this unit could take its own broadcast command for the scanner's
  // reply and pin itself.
  if (bOwnEcho(from, pMsgInfo->pMsgHeader->SrcAddress.u.Socket.u32Port)) return TRUE;
  if (s.u32ScannerAddress != 0 && from != s.u32ScannerAddress) {
    vDropped(from, "not the scanner");
    return TRUE;
  }
  Packet pk = {};
  const char* why = "";
  const ReplyKind kind = eCheck(p, len, &pk, &why);
  if (kind == REPLY_IGNORED) return TRUE;
  if (kind == REPLY_DROPPED) {
    vDropped(from, why);
    return TRUE;
  }
  // Reached only by a datagram that eCheck accepted, so noise on the port cannot occupy the pin.
  if (s.u32ScannerAddress == 0) {
    s.u32ScannerAddress = from;
    log_me("radar: scanner at %s", sAddress(from).c_str());
  }
  // A '$' or '&' reply can pin a scanner, but does not postpone the silence limit.
  if (kind == REPLY_HASH || kind == REPLY_PACKET) s.u32RadarLastResponse = u32Now();
  if (kind == REPLY_HASH)
    vOnHashReply(p, len);
  else if (kind == REPLY_DOLLAR)
    vOnDollarReply(p);
  else
    vOnPacket(p, len, pk);
  return TRUE;
}

void T_RADAR_SERVER_vParseStatusReadMessage(const U8* p) {
  // Only logs; no field is taken into the state. The highest byte read is p[66], which is why
  // eCheck asks for 67 bytes.
  log_me("radar: status %s%s, errors %02X %02X, tune %s, trigger delay %u, heading line %u", (p[2] & 1) ? "standby" : "warming up",
         (p[2] & 2) ? " sending" : "", p[3], p[4], (p[5] & 1) ? "manual" : "auto", p[6], (unsigned)u32Be16(p + 7));
  log_me("radar: status ranges %u %u, gain %u %u, FTC %u %u, STC %u %u, IR %u, EXP %u, mode %u, park %u", p[14],
         p[15], p[19], p[20], p[22], p[23], p[25], p[26], p[27], p[28], p[29], (unsigned)u32Be16(p + 65));
}

// ---- Tests ----------------------------------------------------------------------------------------

U32 T_RADAR_SERVER_u32ScannerAddress(void) { return s.u32ScannerAddress; }

BOOLEAN T_RADAR_SERVER_bTimerExists(SEMA Sema) {
  TIMER_INFO** pp = ppTimer(Sema);
  return pp && *pp ? TRUE : FALSE;
}

// A null pointer brings the system clock back. T_RADAR_SERVER_vResetForTest does not do this, so a
// test has to restore the clock itself.
void T_RADAR_SERVER_vSetClock(U32 (*pfnSeconds)(void)) { s_pfnSeconds = pfnSeconds ? pfnSeconds : u32SystemSeconds; }

void T_RADAR_SERVER_vResetForTest(void) {
  for (SEMA t : {SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_WARMUP, SEMA_TIMER_RADAR_PLAYBACK, SEMA_TIMER_RADAR_XMIT,
                 SEMA_TIMER_RADAR_SERVER_HB})
    T_RADAR_SERVER_vCancelTimer(t);
  // The list and the playback file belong to the state and must be released before the assignment
  // below overwrites their pointers.
  if (s.pNetworkDestinations) U_NETWORKDEST_pvFree(s.pNetworkDestinations);
  if (s.pRadarPlaybackFile) fclose(s.pRadarPlaybackFile);
  s = MasterState();
}

void T_RADAR_SERVER_vSetSystemStateForTest(U32 u32SystemState, BOOLEAN bMaster) {
  s.u32SystemState = u32SystemState;
  s.bRadarMaster = bMaster;
  if (!s.pNetworkDestinations) s.pNetworkDestinations = U_NETWORKDEST_pvNew();
}

// ---- The settings test aid -------------------------------------------------------------------------

namespace {

void vTakeTestLine(const std::string& line) {
  const size_t eq = line.find('=');
  const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  bool known = false;
  FOURCHARID id = 0;
  // The name must be exactly four characters, as in "CRGN=140", and must be a setting the task
  // subscribes to; other items cannot be set this way.
  if (eq == 4) {
    const char text[5] = {line[0], line[1], line[2], line[3], 0};
    id = FCID(text);
    for (FOURCHARID r : s_aSubscribed) known = known || r == id;
  }
  char* end = nullptr;
  // strtod and strtoll set errno on overflow but do not clear it, so an old error would otherwise
  // reject a good line.
  errno = 0;
  const bool bFloat = id == FCID_CRRG || id == FCID_SRPP;
  const double d = bFloat ? std::strtod(value.c_str(), &end) : 0.0;
  const long long v = bFloat ? 0 : std::strtoll(value.c_str(), &end, 10);
  // The number must fill the whole value: "CRGN=140x" is skipped, as are negative or too large
  // integers and an infinite range.
  if (!known || value.empty() || *end != 0 || errno != 0 || (!bFloat && (v < 0 || v > 4294967295LL)) ||
      (bFloat && !std::isfinite(d))) {
    log_me("radar test: line \"%.32s\" skipped", line.c_str());
    return;
  }
  log_me("radar test: %.4s=%s", line.c_str(), value.c_str());
  // Runs on the reader's thread, so it must not touch the task's state. Written to the database,
  // the value reaches the task as an ordinary change notice.
  if (bFloat)
    H_DATABASE_bUpdateValueFloat(id, static_cast<float>(d), P_NORMAL);
  else if (id == FCID_CRXM || id == FCID_CRXT)
    H_DATABASE_bUpdateValueBoolean(id, v != 0, P_NORMAL);
  else
    H_DATABASE_bUpdateValueU32(id, static_cast<U32>(v), P_NORMAL);
}

void vRunTestSettings(void) {
  const std::string path = DD_BOARD_sPath("/tmp/radar");
  // The result is not looked at, since the pipe may remain from an earlier run; the open below
  // decides.
  mkfifo(path.c_str(), 0600);
  // Without O_NONBLOCK the open would wait until somebody opens the pipe for writing.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    log_me("radar test: cannot open %s", path.c_str());
    return;
  }
  log_me("radar test: reading %s", path.c_str());
  std::string line;
  for (;;) {
    char buf[64];
    const ssize_t n = read(fd, buf, sizeof buf);
    for (ssize_t i = 0; i < n; i++) {
      if (buf[i] == '\n') {
        vTakeTestLine(line);
        line.clear();
      } else if (line.size() < 32) {
        // Characters beyond the 32nd are dropped up to the end of the line, so input without line
        // ends cannot grow the buffer.
        line += buf[i];
      }
    }
    // Without a writer read gives 0, and with a silent one an error, both at once; the sleep keeps
    // the loop from spinning.
    if (n <= 0) L_CLOCK_Sleep(50);
  }
}

}  // namespace

void T_RADAR_SERVER_vStartTestSettings(void) {
  const char* env = getenv("PELVAR_RADAR_TEST");
  // The reader exists only if the variable is exactly "1". Its loop does not end once the pipe is
  // open, so the thread is detached and not joined.
  if (!env || std::strcmp(env, "1") != 0) return;
  std::thread(vRunTestSettings).detach();
}
