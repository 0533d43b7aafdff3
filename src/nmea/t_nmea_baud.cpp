// Port states, baud rates and output pacing. Every 500 ms tick each port of
// the table takes one step OFFLINE -> (SCAN ->) IDENT -> ONLINE, a SiRF
// receiver found in binary mode OFFLINE -> NAVMAN_SBAS_1..3 -> ONLINE, a
// rate change ONLINE -> BAUDRATE -> ONLINE. An unknown device is looked for
// at 38400, 9600 and 4800 baud, each held 3 to 12 ticks; a channel is locked
// (the scan leaves it alone for good) once a sentence arrives on it, and
// all four are locked when the 20 s start-up acquisition period ends.
//
// Everything here runs on the NMEA task's thread. The rate changes and the
// waits for a transmit queue to empty block the task; every wait is bounded
// and goes through T_NMEA_vSleep, so tests run the states on their own
// clock.
#include <cstdio>
#include <cstring>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_out.h"
#include "serial/t_uart.h"
#include "serial/u_uart.h"
#include "system/h_database.h"
#include "platform/h_tick.h"

namespace {

// The waits are tested with "> STATE_TICKS", and a counter is raised before its state runs, so a
// wait ends on the 11th tick after it was zeroed: about 5.5 s at 500 ms a tick.
constexpr int STATE_TICKS = 10;
// timerCtr starts at 1 and reaches 40 after 39 ticks, so the release test runs on the 40th tick,
// 20 s after the start. It then steps to 41, where neither branch matches, which makes the test a
// single event.
constexpr U32 TIMER_TICKS_TO_RELEASE = 40;
// Bounds T_NMEA_vWaitTransmitted: 50 polls of 100 ticks and a closing 100, so 5100 ticks at most
// for one wait.
constexpr U32 TRANSMIT_POLLS = 50;
const int s_BaudRates[3] = {38400, 9600, 4800};

U32 timerCtr = 1;
int s_nTimeDivider = 2;
// The seed is fixed, so the hold times of the scan follow the same series after each start and
// after T_NMEA_vResetStatesForTest.
U32 s_u32Random = 12345;
U32 s_u32TransmitPasses = 0;

void vRealSleep(TICKS t) { L_CLOCK_Sleep(t); }
U32 u32RealMillis(void) { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }
NMEA_SLEEP_FN s_pfnSleep = vRealSleep;
NMEA_MILLIS_FN s_pfnMillis = u32RealMillis;

// Leave binary mode, NMEA at 38400 baud (0x9600); the checksum is computed.
const U8* pu8BuildSetNmea(void) {
  static U8 msg[NAVMAN_SET_NMEA_SIZE] = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01,
                                         0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                                         0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00, 0xB0, 0xB3};
  static bool bDone = false;
  // The checksum is filled in on the first call. The buffer is static, so the pointer stays valid
  // after the return and later calls hand out the same bytes. The flag needs no lock while one
  // thread uses it.
  if (!bDone) {
    T_NMEA_vAppendNavmanChecksum(msg);
    bDone = true;
  }
  return msg;
}

// SBAS as the differential source.
const U8* pu8BuildDgpsSource(void) {
  static U8 msg[15] = {0xA0, 0xA2, 0x00, 0x07, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0xB3};
  static bool bDone = false;
  if (!bDone) {
    T_NMEA_vAppendNavmanChecksum(msg);
    bDone = true;
  }
  return msg;
}

// The rate the device listens at is not known, so the command goes out at 4800, 9600 and 38400
// baud in turn and is readable in the pass that matches. The UART is then left at nTarget, the
// rate the command asks for.
void vSendAtEveryRate(const char* pcCommand, const NMEA_SERIAL_INFO* s, int nTarget) {
  static const U32 aRates[] = {4800, 9600, 38400};
  for (U32 r : aRates) {
    U_UART_bChangeBaudRateWait(s->u8Port, r);
    T_NMEA_vTransmitConfigString(pcCommand, s->u8Port);
    // The queue must drain before the next rate change, or the rest of the command would leave at
    // the wrong rate.
    T_NMEA_vWaitTransmitted(s);
  }
  U_UART_bChangeBaudRateWait(s->u8Port, static_cast<U32>(nTarget));
  T_NMEA_vSleep(100);
  // What came in while the UART stood at a foreign rate is garbage, so both queues are emptied
  // before the port listens at the target rate.
  L_QUEUE_Purge(s->TxDataQueue);
  L_QUEUE_Purge(s->RxDataQueue);
}

bool bSerial(const NMEA_PORT_INFO* p) { return p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr; }

// In these three system states the rate scan, the countdown of the acquisition period and the
// sentence output stand still. The port states themselves still take their steps.
bool bScanFrozen(void) {
  const U32 st = T_NMEA_u32SystemState();
  return st == STATE_POINT_OF_SALE || st == STATE_PC_CONNECT || st == STATE_INLINE_TEST;
}

// A linear congruential generator that relies on unsigned wrap-around. The upper half is returned
// because the low bits of such a generator repeat after very few steps.
U32 u32Random(void) {
  s_u32Random = s_u32Random * 1103515245u + 12345u;
  return s_u32Random >> 16;
}

// The state timer restarts on a real change of state. Setting the state a port already has keeps
// its count, so a state that retries must zero nStateTimeout itself.
void vSetState(NMEA_PORT_INFO* p, NMEA_STATE e) {
  if (p->eState != e) p->nStateTimeout = 0;
  p->eState = e;
}

void vPurge(const NMEA_SERIAL_INFO* s) {
  L_QUEUE_Purge(s->RxDataQueue);
  L_QUEUE_Purge(s->TxDataQueue);
}

void vSendProbe(const NMEA_PORT_INFO* p) {
  if (p->pSerialInfo->TxDataQueue == 0) return;
  // A port fixed for the unit's own NMEA output carries its sentences only:
  // the probe, which has no line end, would run into the next sentence and
  // spoil it for the listener.
  const PORT_SCAN_STATUS* pStatus = T_NMEA_pPortStatus(p->pSerialInfo->u8Port);
  if (T_NMEA_bNmeaOutOn() && pStatus != nullptr && pStatus->bLocked) return;
  // A port another task holds (the PC link, the factory test) is not the
  // NMEA task's to probe: the probe would land in that task's exchange.
  const TASK owner = T_UART_taskOwner(p->pSerialInfo->u8Port);
  // Owner 0 passes as well as the NMEA task itself; another task's number stops the probe.
  if (owner != 0 && owner != NMEATASK) return;
  T_NMEA_vTransmitConfigString(T_NMEA_cPollAIS, p->pSerialInfo->u8Port);
}

// Three recoveries without data: the port starts over with its type unknown.
bool bColdStart(NMEA_PORT_INFO* p) {
  if (!bSerial(p)) return false;
  // Counts 1 and 2 return FALSE and leave the caller to try a warm recovery; count 3 starts over.
  // After a true result the port has been initialised anew, so callers must not go on with their
  // own retry. Calling this has a side effect: it counts.
  if (++p->nWarmStarts <= 2) return false;
  log_me("NMEA: source %d silent, its port starts over", p->eSourceID);
  T_NMEA_vSetStartupAutoModeFix(FALSE, 40);
  T_NMEA_pInitPortInfo(p->eSourceID);
  return true;
}

void vHotInitialization(NMEA_PORT_INFO* p) {
  switch (p->eGPSType) {
    case GPS_TYPE_UBLOX: T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_HOT, p); break;
    case GPS_TYPE_COMPASS: T_NMEA_vTransmitCompassInitialization(); break;
    default: T_NMEA_vTransmitNavmanInitialization(NMEA_RESET_HOT, p); break;
  }
}

bool bIsAisPort(const NMEA_PORT_INFO* p) {
  return p->eSourceID == ID_EXTERNAL_AIS || p->eSourceID == ID_EXTERNAL_AIS2;
}

// A SiRF receiver heard in binary mode on the external port: its rate is
// kept and it is given SBAS and switched to NMEA. The message may come in
// either the OFFLINE step or a SCAN step (the scan locks the rate as soon as
// the receiver is detected), so both look for it.
bool bBinaryReceiverFound(NMEA_PORT_INFO* p) {
  if (p->eSourceID != ID_EXTERNAL_GPS || !p->bBinaryMsgReceived) return false;
  p->eGPSType = GPS_TYPE_NAVMAN;
  p->nWarmStarts = 0;
  T_NMEA_vLockBaud(p);
  vSetState(p, NMEA_STATE_NAVMAN_SBAS_1);
  return true;
}

// What has been heard is looked at first, and the scan comes last. AIS channels and the compass
// are already known by their sentences and skip IDENT; other serial devices are asked who they
// are. A port without serial data has no rate to find and goes ONLINE with its first sentence.
void vOffline(NMEA_PORT_INFO* p) {
  if (!bSerial(p)) {
    if (p->bSentenceReceived) vSetState(p, NMEA_STATE_ONLINE);
    return;
  }
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  if (p->bSentenceReceived) {
    p->nWarmStarts = 0;
    if (p->bChannelIsAIS || p->eGPSType == GPS_TYPE_COMPASS) {
      vSetState(p, NMEA_STATE_ONLINE);
    } else {
      T_NMEA_vIdentifyGPS(p);
      vSetState(p, NMEA_STATE_IDENT);
    }
    return;
  }
  if (bBinaryReceiverFound(p)) return;
  if (p->eSourceID == ID_EXTERNAL_GPS) {
    T_NMEA_vHandleScanBaudRate(s, 3, 13);
    p->nWarmStarts = 0;
    vSetState(p, NMEA_STATE_SCAN);
    if (!p->bSentenceReceived) vSendProbe(p);
  } else if (bIsAisPort(p)) {
    T_NMEA_vHandleScanBaudRate(s, 3, 13);
    p->nWarmStarts = 0;
    vSetState(p, NMEA_STATE_SCAN);
    if (T_NMEA_s8AcquisitionPeriod() > 0 && !p->bSentenceReceived) vSendProbe(p);
  } else if (p->eSourceID == ID_INTERNAL_GPS) {
    // With 1 and 1 the spread is 0, so a rate is held for one tick. If the following SCAN step
    // still finds no sentence, the internal port is initialised again.
    T_NMEA_vHandleScanBaudRate(s, 1, 1);
    p->nWarmStarts = 0;
    vSetState(p, NMEA_STATE_SCAN);
  }
}

void vScan(NMEA_PORT_INFO* p) {
  if (!bSerial(p)) return;
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  if (p->bSentenceReceived) {
    p->nWarmStarts = 0;
    if (p->bChannelIsAIS) {
      vSetState(p, NMEA_STATE_ONLINE);
    } else if (p->eGPSType == GPS_TYPE_COMPASS) {
      L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
      vSetState(p, NMEA_STATE_ONLINE);
    } else {
      T_NMEA_vIdentifyGPS(p);
      vSetState(p, NMEA_STATE_IDENT);
    }
    // The rate that brought a sentence is locked whichever state follows, so later calls of
    // T_NMEA_vHandleScanBaudRate leave the UART alone.
    T_NMEA_vLockBaud(p);
    return;
  }
  if (bBinaryReceiverFound(p)) return;
  if (p->eSourceID == ID_EXTERNAL_GPS || bIsAisPort(p)) {
    // Once the acquisition period is over and NMEA output is on, a silent port other than UART 1
    // stops scanning and serves the output at 4800 baud. It then alternates between OFFLINE and
    // SCAN, so a sentence arriving later is still noticed, while the lock keeps vSendProbe quiet.
    if (T_NMEA_s8AcquisitionPeriod() <= 0 && T_NMEA_bNmeaOutOn() && s->u8Port != 1) {
      if (s->nBaudRate != 4800) {
        log_me("NMEA: UART %d fixed at 4800 baud for NMEA output", s->u8Port);
        // Both fields change together; a difference between them is what vOnline takes as a
        // request for a rate change.
        s->nBaudRate = s->nNewBaudRate = 4800;
        U_UART_bChangeBaudRate(s->u8Port, 4800);
        p->nWarmStarts = 0;
        vPurge(s);
      }
      vSetState(p, NMEA_STATE_OFFLINE);
      T_NMEA_vLockBaud(p);
      return;
    }
    p->nWarmStarts = 0;
    T_NMEA_vHandleScanBaudRate(s, 3, 13);
    if (T_NMEA_s8AcquisitionPeriod() > 0 && !p->bSentenceReceived) vSendProbe(p);
  } else if (p->eSourceID == ID_INTERNAL_GPS) {
    T_NMEA_vSetStartupAutoModeFix(FALSE, 40);
    T_NMEA_pInitPortInfo(p->eSourceID);
  }
}

// While the type is unknown the question is repeated on every 11th tick, with no limit on the
// tries. Once the type is known, a serial device gets the initialisation for its type and the port
// goes ONLINE in the same step.
void vIdent(NMEA_PORT_INFO* p) {
  if (p->eGPSType == GPS_TYPE_DISCONNECTED || p->eGPSType == GPS_TYPE_LEGACY) {
    if (p->nStateTimeout > STATE_TICKS) {
      T_NMEA_vIdentifyGPS(p);
      p->nStateTimeout = 0;
    }
    return;
  }
  p->nWarmStarts = 0;
  if (bSerial(p)) {
    switch (p->eGPSType) {
      case GPS_TYPE_COMPASS: T_NMEA_vTransmitCompassInitialization(); break;
      case GPS_TYPE_UBLOX: T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_HOT, p); break;
      default: T_NMEA_vTransmitNavmanInitialization(NMEA_RESET_HOT, p); break;
    }
  }
  vSetState(p, NMEA_STATE_ONLINE);
}

void vBaudRate(NMEA_PORT_INFO* p) {
  if (!bSerial(p)) return;
  if (p->bSentenceReceived) {
    BOOLEAN bInTest = FALSE;
    // Input stays ignored when "SITP" is TRUE and also when it cannot be fetched.
    if (H_DATABASE_bFetchBoolean(FCID("SITP"), &bInTest, nullptr, nullptr) && !bInTest)
      T_NMEA_vSetIgnoreInput(FALSE);
    // Making the two rates equal closes the request; otherwise vOnline would start the same change
    // again on the next tick.
    p->pSerialInfo->nBaudRate = p->pSerialInfo->nNewBaudRate;
    vSetState(p, NMEA_STATE_ONLINE);
  } else if (p->nStateTimeout > STATE_TICKS) {
    T_NMEA_vChangeBaudRate(p->pSerialInfo->nNewBaudRate, &p->eGPSType, p->pSerialInfo);
    p->bSentenceReceived = FALSE;
    p->nStateTimeout = 0;
  }
}

// A receiver found by bBinaryReceiverFound arrives with bBinaryMsgReceived set and moves on at
// once. From vOnline the flag was cleared after the switch command, so a fresh binary message is
// needed, and the command is repeated after 11 ticks without one.
void vSbas1(NMEA_PORT_INFO* p) {
  if (p->bBinaryMsgReceived) {
    p->nWarmStarts = 0;
    T_NMEA_vNavmanEnableSBAS(p);
    vSetState(p, NMEA_STATE_NAVMAN_SBAS_2);
  } else if (p->nStateTimeout > STATE_TICKS) {
    T_NMEA_vNavmanSwitchToBinary(p);
    p->bBinaryMsgReceived = FALSE;
    p->nStateTimeout = 0;
  }
  // The state is tested again because the branch above may have moved the port on. bColdStart must
  // stay last in the condition, since it counts a recovery each time it is called.
  if (p->eState == NMEA_STATE_NAVMAN_SBAS_1 && p->eGPSType == GPS_TYPE_COMPASS && p->nDataTimeout > STATE_TICKS &&
      !bColdStart(p))
    T_NMEA_vInitializeGPS(NMEA_RESET_HOT, p);
}

void vSbas3(NMEA_PORT_INFO* p) {
  if (p->bSentenceReceived) {
    p->nWarmStarts = 0;
    T_NMEA_vSetupNavmanSentences(p->eSentenceRate, p);
    // Without this flag vOnline would send a Navman receiver back to binary mode and round the
    // SBAS states again.
    p->bConfiguredNavmanSBAS = TRUE;
    vSetState(p, NMEA_STATE_ONLINE);
    if (T_NMEA_bNmeaOutOn())
      H_DATABASE_bUpdateEverythingU32(FCID("SNOE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  } else if (p->nStateTimeout > STATE_TICKS && !bColdStart(p)) {
    T_NMEA_vNavmanSwitchToNMEA(p);
    p->bSentenceReceived = FALSE;
    p->nStateTimeout = 0;
  }
}

// One action per tick, in order of precedence: a requested rate change, the outstanding SBAS
// set-up, recovery from silence, and last the acquisition watch of the internal receiver. The
// first two leave ONLINE, and the flag they clear makes the next state wait for something newly
// received.
void vOnline(NMEA_PORT_INFO* p, PORT_INDEX ePortIndex) {
  if (!bSerial(p)) return;
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  if (s->nNewBaudRate != s->nBaudRate) {
    T_NMEA_vChangeBaudRate(s->nNewBaudRate, &p->eGPSType, s);
    p->bSentenceReceived = FALSE;
    vSetState(p, NMEA_STATE_BAUDRATE);
  } else if (p->eGPSType == GPS_TYPE_NAVMAN && !p->bConfiguredNavmanSBAS) {
    T_NMEA_vNavmanSwitchToBinary(p);
    p->bBinaryMsgReceived = FALSE;
    vSetState(p, NMEA_STATE_NAVMAN_SBAS_1);
  } else if (p->nDataTimeout > STATE_TICKS) {
    if (!bColdStart(p)) vHotInitialization(p);
  } else if (ePortIndex == PORT_INDEX_INTERNAL_GPS) {
    T_NMEA_vWatchAcquisitionMode(p);
  }
}

}  // namespace

// ---- Clock and waits -------------------------------------------------------------------------

void T_NMEA_vSleep(TICKS sTicks) { s_pfnSleep(sTicks); }
U32 T_NMEA_u32Millis(void) { return s_pfnMillis(); }

// A null pointer puts the real clock function back, so a test can restore both with two nulls.
void T_NMEA_vSetClock(NMEA_SLEEP_FN pfnSleep, NMEA_MILLIS_FN pfnMillis) {
  s_pfnSleep = pfnSleep != nullptr ? pfnSleep : vRealSleep;
  s_pfnMillis = pfnMillis != nullptr ? pfnMillis : u32RealMillis;
}

void T_NMEA_vWaitTransmitted(const NMEA_SERIAL_INFO* s) {
  if (s == nullptr || s->TxDataQueue == 0) return;
  for (U32 i = 0; i < TRANSMIT_POLLS && L_QUEUE_Inquire(s->TxDataQueue) > 0; ++i) T_NMEA_vSleep(100);
  // An empty queue does not mean the last characters have left the UART, so one more wait follows
  // before the caller may change the rate.
  T_NMEA_vSleep(100);
}

// ---- Binary messages and rate changes ---------------------------------------------------------

const U8* T_NMEA_pu8NavmanSetNmeaMessage(void) { return pu8BuildSetNmea(); }

void T_NMEA_vNavmanSwitchToNMEA(NMEA_PORT_INFO* pPort) {
  // A listen-only port (the AIS receivers) has no transmit queue.
  if (pPort == nullptr || pPort->pSerialInfo == nullptr || pPort->pSerialInfo->TxDataQueue == 0) return;
  T_NMEA_vTransmitConfigBinary(pu8BuildSetNmea(), NAVMAN_SET_NMEA_SIZE, pPort->pSerialInfo->u8Port);
  T_NMEA_vWaitTransmitted(pPort->pSerialInfo);
}

void T_NMEA_vNavmanEnableSBAS(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr || pPort->pSerialInfo->TxDataQueue == 0) return;
  T_NMEA_vTransmitConfigBinary(pu8BuildDgpsSource(), 15, pPort->pSerialInfo->u8Port);
  T_NMEA_vWaitTransmitted(pPort->pSerialInfo);
}

void T_NMEA_vChangeBaudRate(int nBaudRate, GPS_TYPE* peGPSType, NMEA_SERIAL_INFO* pSerialInfo) {
  if (pSerialInfo == nullptr || peGPSType == nullptr) return;
  log_me("NMEA: %d baud on UART %d", nBaudRate, pSerialInfo->u8Port);
  const U32 st = T_NMEA_u32SystemState();
  // In burn-in and at the point of sale the device and the UART go to 4800 baud whatever rate was
  // asked for.
  const int nTarget = (st == STATE_BURN_IN || st == STATE_POINT_OF_SALE) ? 4800 : nBaudRate;
  char ublox[64], sirf[64];
  // Five bytes are held back for what T_NMEA_vAppendChecksum adds to the text.
  std::snprintf(ublox, sizeof ublox - 5, "$PUBX,41,1,0007,0003,%d,0*", nTarget);
  std::snprintf(sirf, sizeof sirf - 5, "$PSRF100,1,%d,8,1,0*", nTarget);
  T_NMEA_vAppendChecksum(ublox);
  T_NMEA_vAppendChecksum(sirf);
  // A known type gets its own command. For a type that is neither of the two, both conditions hold
  // and both commands go out, three rates each, so the task is blocked about twice as long.
  if (*peGPSType != GPS_TYPE_NAVMAN) vSendAtEveryRate(ublox, pSerialInfo, nTarget);
  if (*peGPSType != GPS_TYPE_UBLOX) vSendAtEveryRate(sirf, pSerialInfo, nTarget);
}

// ---- The scan and the states ------------------------------------------------------------------

void T_NMEA_vLockBaud(const NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  if (PORT_SCAN_STATUS* s = T_NMEA_pPortStatus(pPort->pSerialInfo->u8Port)) s->bLocked = TRUE;
}

// Called once a tick while a port searches. A non-zero counter means the present rate is still
// being held. With limits 3 and 13 the hold is 3 to 12 ticks; a draw of 3 sets the rate, leaves
// the counter at 2, and the fourth call picks the next rate.
void T_NMEA_vHandleScanBaudRate(NMEA_SERIAL_INFO* pSerialInfo, int nMinShift, int nMaxShift) {
  if (pSerialInfo == nullptr || bScanFrozen()) return;
  const PORT_SCAN_STATUS* st = T_NMEA_pPortStatus(pSerialInfo->u8Port);
  if (st != nullptr && st->bLocked) return;
  if (pSerialInfo->u8BaudShiftCounter != 0) {
    pSerialInfo->u8BaudShiftCounter--;
    return;
  }
  pSerialInfo->nNewBaudRate = s_BaudRates[pSerialInfo->u8BaudRateIndex % 3];
  pSerialInfo->u8BaudRateIndex = static_cast<U8>((pSerialInfo->u8BaudRateIndex + 1) % 3);
  const int nSpread = nMaxShift - nMinShift;
  pSerialInfo->u8BaudShiftCounter =
      static_cast<U8>(nMinShift + (nSpread > 0 ? static_cast<int>(u32Random() % static_cast<U32>(nSpread)) : 0));
  if (pSerialInfo->nNewBaudRate != pSerialInfo->nBaudRate) {
    pSerialInfo->nBaudRate = pSerialInfo->nNewBaudRate;
    U_UART_bChangeBaudRate(pSerialInfo->u8Port, static_cast<U32>(pSerialInfo->nBaudRate));
    vPurge(pSerialInfo);
  }
  // The call that sets the rate counts as the first tick of the hold.
  pSerialInfo->u8BaudShiftCounter--;
}

void T_NMEA_vHandlePortStateMachine(PORT_INDEX ePortIndex) {
  NMEA_PORT_INFO* p = T_NMEA_pPortAt(ePortIndex);
  if (p == nullptr) return;
  switch (p->eState) {
    case NMEA_STATE_OFFLINE: vOffline(p); break;
    case NMEA_STATE_SCAN: vScan(p); break;
    case NMEA_STATE_IDENT: vIdent(p); break;
    case NMEA_STATE_BAUDRATE: vBaudRate(p); break;
    case NMEA_STATE_NAVMAN_SBAS_1: vSbas1(p); break;
    case NMEA_STATE_NAVMAN_SBAS_2:
      T_NMEA_vNavmanSwitchToNMEA(p);
      // Cleared after the switch, so that SBAS_3 accepts a sentence received after it and not one
      // left from before.
      p->bSentenceReceived = FALSE;
      vSetState(p, NMEA_STATE_NAVMAN_SBAS_3);
      break;
    case NMEA_STATE_NAVMAN_SBAS_3: vSbas3(p); break;
    case NMEA_STATE_ONLINE: vOnline(p, ePortIndex); break;
    default: break;
  }
}

// The ports step before the acquisition countdown, so a sentence found in this tick is handled
// before the channels are locked. In the frozen system states the function ends after the port
// steps.
void T_NMEA_vHandleTimer(SEMA* waitList) {
  if (timerCtr < TIMER_TICKS_TO_RELEASE) {
    timerCtr++;
  } else if (timerCtr == TIMER_TICKS_TO_RELEASE) {
    timerCtr++;
    const NMEA_PORT_INFO* ext = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
    if (ext != nullptr && ext->pSerialInfo != nullptr && !ext->bSentenceReceived && !ext->bBinaryMsgReceived) {
      log_me("NMEA: nothing on UART %d, handed back", ext->pSerialInfo->u8Port);
      U_UART_bReleaseChannel(ext->pSerialInfo->u8Port, TRUE);
      if (waitList != nullptr) {
        int w = 0;
        // The list ends with a 0. Entries for the released UART are squeezed out in place and the
        // freed tail is zeroed: {A, RX3, B, 0} becomes {A, B, 0, 0}. The task then no longer waits
        // on that queue.
        for (int r = 0; waitList[r] != 0; ++r)
          if (waitList[r] != SEMA_QUEUE_RX3) waitList[w++] = waitList[r];
        for (int r = w; r < 10 && waitList[r] != 0; ++r) waitList[r] = 0;
      }
    }
  }
  for (int i = 0; i < PORT_INDEX_MAX; ++i) {
    NMEA_PORT_INFO* p = T_NMEA_pPortAt(i);
    if (p == nullptr) continue;
    p->nStateTimeout++;
    p->nDataTimeout++;
    T_NMEA_vHandlePortStateMachine(static_cast<PORT_INDEX>(i));
  }
  if (bScanFrozen()) return;
  const S8 s8Period = T_NMEA_s8AcquisitionPeriod();
  if (s8Period >= 0) {
    T_NMEA_vSetAcquisitionPeriod(static_cast<S8>(s8Period - 1));
    // Reached once, when the period goes from 1 to 0. The next tick takes it to -1, where it
    // stays, and that negative value is what starts the output below.
    if (s8Period - 1 == 0) {
      if (T_NMEA_bNmeaOutOn())
        H_DATABASE_bUpdateEverythingU32(FCID("SNOE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      for (U8 n = 0; n < UART_NUM_CHANNELS; ++n) {
        PORT_SCAN_STATUS* st = T_NMEA_pPortStatus(n);
        st->bLocked = TRUE;
        // Marks a lock made by the end of the period; T_NMEA_vLockBaud sets bLocked alone.
        st->bTimedOutLock = TRUE;
      }
    }
  }
  // The divider is not touched until the period is negative. After that it lets every second tick
  // through, so the first output pass comes two ticks after the channels are locked.
  if (T_NMEA_s8AcquisitionPeriod() < 0 && --s_nTimeDivider <= 0) {
    s_u32TransmitPasses++;
    T_NMEA_vHandleTransmit();
    s_nTimeDivider = 2;
  }
}

U32 T_NMEA_u32TransmitPasses(void) { return s_u32TransmitPasses; }

// Resets the counters of this unit and the output step. The clock functions, the port table and
// the acquisition period keep their values.
void T_NMEA_vResetStatesForTest(void) {
  timerCtr = 1;
  s_nTimeDivider = 2;
  s_u32Random = 12345;
  s_u32TransmitPasses = 0;
  T_NMEA_vSetOutputStep(0);
}
