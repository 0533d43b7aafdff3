// NMEATASK: owns every source of GPS, compass and AIS data that is not an
// NMEA 2000 instrument value. It keeps one port record per source (the
// port table), claims its serial channels from the UART task, frames their
// bytes (t_nmea_rx.cpp) and hands sentences to the parser.
//
// Everything here runs on the task's thread; other tasks read single fields
// of the port table without a lock. A port record, once made, lives for the
// life of the process: re-initialising a port resets its fields, never its
// buffers. Before CMD_ID_RUN_SYSTEM no timer runs, nothing is sent, and
// received bytes are dropped (outside simulation).
#include "nmea/t_nmea.h"

#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_share.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "common/menu_priority.h"
#include "common/u_gmsg.h"
#include "common/u_networkdest.h"
#include "common/u_server_monitor.h"
#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "nmea/t_ethbcast.h"
#include "network/t_ethernet.h"
#include "serial/t_btremote_msg.h"
#include "nav/t_nmea_ais.h"
#include "serial/u_uart.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

const char* const NMEA_0183_Output[NUM_LANGUAGES] = UI_TEXT(NMEA_0183_Output);
const char* const GPS_Output[NUM_LANGUAGES] = UI_TEXT(GPS_Output);

namespace {

const char* const NMEA_Off[NUM_LANGUAGES] = UI_TEXT(NMEA_Off);
const char* const NMEA_On[NUM_LANGUAGES] = UI_TEXT(NMEA_On);
const char* const GPS_5_Hz[NUM_LANGUAGES] = UI_TEXT(GPS_5_Hz);
const char* const GPS_10_Hz[NUM_LANGUAGES] = UI_TEXT(GPS_10_Hz);

constexpr U32 TIMER_MS = 500;
// Counted in timer ticks: 40 ticks of 500 ms are 20 s.
constexpr S8 ACQUISITION_TICKS = 40;
// Timeout given with the "CGPS" and "IPFI" records, where settings use DB_TIMEOUT_NEVER. A
// detection renews them, so the claim of a receiver that has fallen silent lapses after 4 s.
constexpr U32 SOURCE_TIMEOUT_S = 4;
// The wait list is declared one entry longer than this, because a 0 ends it.
constexpr int WAIT_SLOTS = 9;
// The four bits of u32Ready together: 0x1000 speed, 0x100 heading, 0x10 position, 0x1 time and
// date.
constexpr U32 N2K_READY = 0x1111;

// Fixed properties of a source, copied into its port record by T_NMEA_pInitPortInfo. Port number,
// baud rate and queues matter for serial sources; the others leave them 0. A status id of 0 means
// that no status record is written for the source.
struct NMEA_PORT_INITIALIZATION_DATA {
  GPS_SOURCE_ID eSourceID;
  NMEA_PORT_TYPE ePortType;
  U8 u8PortNumber;
  int nBaudRate;
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;
  ITEM_PRIORITY GPSWritePriority;
  FOURCHARID fcidGPSStatus;
};

// Rows are found by eSourceID, so their order is free and need not follow PORT_INDEX. In the last
// row port number 0 is a real UART channel, as its type is serial; in the non-serial rows it is a
// mere filler.
const NMEA_PORT_INITIALIZATION_DATA s_aInitializationData[PORT_INDEX_MAX] = {
    {ID_NMEA2K_GPS, NMEA_PORT_TYPE_NMEA2K, 0, 0, 0, 0, P_NMEA2K_GPS, 0},
    {ID_INTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 1, 38400, Q_RECEIVE_UART1, Q_TRANSMIT_UART1, P_INTERNAL_GPS,
     FCID("GPSI")},
    {ID_EXTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 3, 38400, Q_RECEIVE_UART3, Q_TRANSMIT_UART3, P_EXTERNAL_GPS,
     FCID("GPSE")},
    {ID_NETWORK_GPS, NMEA_PORT_TYPE_NETWORK, 0, 0, 0, 0, P_NETWORK_GPS, 0},
    {ID_GATEWAY_ATTACHED_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_GATEWAY_ATTACHED_GPS, FCID("GPSG")},
    {ID_REMOTE_EXTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_EXTERNAL_GPS, FCID("GPSX")},
    {ID_REMOTE_INTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_INTERNAL_GPS, FCID("GPSR")},
    {ID_EXTERNAL_AIS, NMEA_PORT_TYPE_SERIAL, 2, 4800, Q_RECEIVE_UART2, 0, P_HIGHEST, 0},
    {ID_EXTERNAL_AIS2, NMEA_PORT_TYPE_SERIAL, 0, 4800, Q_RECEIVE_UART0, 0, P_HIGHEST, 0},
};

// The records themselves: a slot of the table points at its record from the
// port's first initialisation on.
NMEA_PORT_INFO* s_NMEAPortInfo[PORT_INDEX_MAX];
// Static storage, so a pointer handed out by T_NMEA_pGetPortInfo stays valid. The serial and parse
// records below use the same index.
NMEA_PORT_INFO s_aPortRecords[PORT_INDEX_MAX];
NMEA_SERIAL_INFO s_aSerialRecords[PORT_INDEX_MAX];
RX_PARSE_INFO s_aRxRecords[PORT_INDEX_MAX];
// Indexed by UART channel, unlike the records above.
PORT_SCAN_STATUS s_aPortStatusArray[UART_NUM_CHANNELS];

// Last known value of "CCST", taken at start, at run-system and when a change is reported.
U32 s_u32SystemState = STATE_STARTUP;
// Handed to the receive code by vReceiveOn together with the port. vRunSystem clears it, except in
// the simulation and shop states.
BOOLEAN s_bIgnoreInput = TRUE;
BOOLEAN s_sbNmeaOutOn = FALSE;
// Pass-through mode: bytes from UART 3 go to UART 1 instead of the parser. An "=" line sets it,
// and it then holds for the rest of the run, as nothing but T_NMEA_vResetForTest clears it.
BOOLEAN s_bEchoReceivedData = FALSE;
S8 s_s8AcquisitionPeriod = 0;
TIMER_INFO* s_pNMEATimer = nullptr;
// TRUE while no compass is announced as connected in "GPSC". It lets the connected value 5 and the
// disconnected value 0 be written once per change and not with every sentence.
BOOLEAN s_balready_disconnected = TRUE;
BOOLEAN s_bcompassIdentified = FALSE;
U32 s_u32SGPP = ID_AUTO_SELECT;
BOOLEAN bDiagnosticMode = FALSE;
// The "SVGD" value from before diagnostic mode forced it on, put back at shutdown.
BOOLEAN bInitialState = FALSE;
bool s_bGpsReported = false;  // semaphore 111 is given once

// Network sharing: the task's gmsg mailbox on the port of its service
// class (t_nmea_share.cpp holds the handlers and the client table).
BOOLEAN bRegistered = FALSE;
SERVER_MOINITOR_HANDLE_TYPE s_s32ServerMonitorHandle = -1;

// Values and ready-made texts for the two sentences. The format strings put no comma after the
// texts, so each must bring its own. Time and date are six digits, a comma and the terminating
// zero, exactly 8 bytes.
struct NMEA_OUT_DATA {
  char sPosition[28];
  char sTime[8];
  char sDate[8];
  int nFixIndicator;
  float fHeading;
  float fSpeed;
};
NMEA_OUT_DATA NMEA2kData;
U32 u32Ready = 0;
float fAlt = 0.0f;
float fHDOP = 0.0f;

constexpr FOURCHARID FCID_CCST = FCID("CCST");

struct DEFAULT_ROW {
  FOURCHARID id;
  DATA_TYPE type;
  U32 value;
};
// "SNOE" to "SGPO", written at start and on a reset of the settings.
const DEFAULT_ROW s_aDefaults[] = {
    {FCID("SNOE"), D_UNKNOWN, FALSE}, {FCID("SNGE"), D_UNKNOWN, TRUE},  {FCID("SNNE"), D_UNKNOWN, TRUE},
    {FCID("SVGD"), D_UNKNOWN, FALSE}, {FCID("SGPP"), D_UNSIGNED32, ID_AUTO_SELECT},
    {FCID("SNAM"), D_UNSIGNED32, 3},  {FCID("SLBL"), D_UNKNOWN, TRUE},  {FCID("SAIS"), D_UNKNOWN, FALSE},
    {FCID("STCL"), D_TIME, 300},      {FCID("SCHO"), D_SIGNED32, 0},    {FCID("SNHL"), D_UNKNOWN, FALSE},
    {FCID("GPSC"), D_UNSIGNED32, 6},  {FCID("SGPO"), D_UNSIGNED32, 0},
};

// The noreturn mark relies on U_RESET_vReset not coming back.
[[noreturn]] void vFatal(int line, const char* text) {
  ERROR_error("./Working/SOURCE/t_nmea", static_cast<U32>(line), text);
  U_RESET_vReset(FALSE, FALSE);
}

// The array type takes a literal of exactly four characters plus its zero, so an id of the wrong
// length does not compile. The flags select what sends a message to M_NMEA: a change, a loss of
// validity, or a rewrite of the same value.
void vSubscribe(const char (&id)[5], BOOLEAN bChanged, BOOLEAN bInvalid, BOOLEAN bUpdated) {
  H_DATABASE_bRegisterForDataWithConditions(FCID(id), M_NMEA, bChanged, bInvalid, bUpdated);
}

// Opens the task's network mailbox once. The early returns for a missing address or message
// service leave bRegistered FALSE, so the next change of "IERD" tries again through
// vHandleNewData.
void vSetupNetworkInterface(void) {
  if (bRegistered || !T_ETHERNET_bIsAddressReady()) return;
  // The message service answers registrations only once its task runs.
  if (!H_DATABASE_bFetch(FCID("TMSG"), nullptr, nullptr, nullptr)) return;
  const U16 u16Port = T_NMEA_u16OwnPort();
  if (!U_GMSG_bRegisterMailbox(M_NMEA, RES_NMEA, SEMA_GMSG_NMEA, s_NMEA_MsgMapInfo, u16Port))
    log_me("T_NMEA: NMEA port %u did not open", static_cast<unsigned>(u16Port));
  // The monitor gets its name, mailbox and interval before T_NMEA_vShareSetup receives the handle.
  s_s32ServerMonitorHandle = U_SERVER_MONITOR_u32Allocate();
  U_SERVER_MONITOR_vSetUserName(s_s32ServerMonitorHandle, "T_NMEA");
  U_SERVER_MONITOR_vSetMailbox(s_s32ServerMonitorHandle, M_NMEA);
  U_SERVER_MONITOR_vSetTimeoutInterval(s_s32ServerMonitorHandle, NMEA_SERVER_MONITOR_MS);
  T_NMEA_vShareSetup(s_s32ServerMonitorHandle);
  bRegistered = TRUE;
}

}  // namespace

void T_NMEA_vReportGpsToNavigation(void) {
  if (s_bGpsReported) return;
  s_bGpsReported = true;
  L_SEMA_Signal(SEMA_GPS_DETECTED);
}

namespace {

void vReportGpsToNavigation(void) { T_NMEA_vFirstGPSDetected(); }

// Queues a rate change to the task's own mailbox, so it is carried out after the current message
// is done. Once sent, the message belongs to the mailbox loop, which disposes of it; when sending
// fails it is freed here. Without memory the request is dropped.
void vPostRate(S32 eView) {
  auto* m = static_cast<GPS_RATE_MSG*>(H_MEMORY_pvMalloc(sizeof(GPS_RATE_MSG)));
  if (m == nullptr) return;
  *m = GPS_RATE_MSG{};
  m->Header.Cmd = CMD_ID_NMEA_GPS_RATE;
  m->eView = eView;
  if (L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Guard for code that touches pSerialInfo: network, gateway and NMEA 2000 ports have none, and a
// source not yet initialised gives a null port.
bool bIsSerial(const NMEA_PORT_INFO* p) {
  return p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr;
}

// The channel is set to 38400 baud for the switch to NMEA, and then the port goes to the rate in
// its record. The shop and burn-in states skip the switch but still set the rate.
void vFixBaudRate(NMEA_PORT_INFO* p) {
  if (!bIsSerial(p)) return;
  if (s_u32SystemState != STATE_POINT_OF_SALE && s_u32SystemState != STATE_BURN_IN) {
    U_UART_bChangeBaudRateWait(p->pSerialInfo->u8Port, 38400);
    T_NMEA_vNavmanSwitchToNMEA(p);
  }
  T_NMEA_vChangeBaudRate(p->pSerialInfo->nBaudRate, &p->eGPSType, p->pSerialInfo);
}

// The option arrays are static so that pointers to them outlive the call. Labels and values pair
// by position: GPS_10_Hz stands for 1 in "SGPO".
void vCreateMenus(void) {
  static const LANG_TEXT aOnOff[] = {NMEA_Off, NMEA_On};
  static const U32 aOnOffValues[] = {0, 1};
  static const LANG_TEXT aRates[] = {GPS_5_Hz, GPS_10_Hz};
  static const U32 aRateValues[] = {0, 1};
  U_MENU_bRegisterMainSelectorMenu(NMEA_0183_Output, Setup, MENU_NMEA_OUTPUT, FCID("SNOE"), 2, aOnOff, aOnOffValues,
                                   M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(GPS_Output, Setup, MENU_GPS_OUTPUT, FCID("SGPO"), 2, aRates, aRateValues,
                                   M_BASIC);
}

// Diagnostic mode forces "SVGD" on for the session. The start call saves the old value first; the
// shutdown call writes it back, and does nothing if the mode was not entered.
void vCheckDiagnosticMode(bool bStartup) {
  if (bStartup) {
    if (s_u32SystemState != STATE_DIAGNOSTIC) return;
    bDiagnosticMode = TRUE;
    BOOLEAN b = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SVGD"), &b, nullptr, nullptr);
    bInitialState = b;
    H_DATABASE_bUpdateValueBoolean(FCID("SVGD"), TRUE, P_NORMAL);
  } else if (bDiagnosticMode) {
    H_DATABASE_bUpdateValueBoolean(FCID("SVGD"), bInitialState, P_NORMAL);
  }
}

// Brings the ports to life on CMD_ID_RUN_SYSTEM. The state is read first because the baud rates,
// the external port and the acceptance of input depend on it; a failed read keeps the last known
// state.
void vRunSystem(void) {
  S32 s32State = 0;
  if (H_DATABASE_bFetchS32(FCID_CCST, &s32State, nullptr, nullptr)) s_u32SystemState = static_cast<U32>(s32State);
  const U32 st = s_u32SystemState;
  vFixBaudRate(T_NMEA_pGetPortInfo(ID_INTERNAL_GPS));
  if (st != STATE_POINT_OF_SALE && st != STATE_PC_CONNECT && st != STATE_INLINE_TEST) {
    U_UART_bRegisterForChannel(3, 0, -1);
    // Has the effect of a "$" line: T_NMEA_vHandleSemaphore then adds the queues of UART 3, 2 and
    // 0 to the wait list.
    L_SEMA_Signal(SEMA_NMEA_DETECTED);
    vFixBaudRate(T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS));
  }
  // The periodic tick begins here and not where the timer is allocated, so T_NMEA_vHandleTimer
  // does not run before the system does.
  if (s_pNMEATimer != nullptr) L_TIMER_Start(s_pNMEATimer, TIMER_MS, TIMER_MS, SEMA_TIMER_NMEA);
  s_s8AcquisitionPeriod = ACQUISITION_TICKS;
  // Burn-in and shop override the rates set above: all UART channels go to 4800 baud and are
  // marked locked.
  if (st == STATE_BURN_IN || st == STATE_POINT_OF_SALE) {
    for (U8 n = 0; n < UART_NUM_CHANNELS; ++n) {
      log_me("NMEA: UART %d fixed at 4800 baud", n);
      U_UART_bChangeBaudRate(n, 4800);
      s_aPortStatusArray[n].bLocked = TRUE;
    }
  }
  vCreateMenus();
  // In these two states no receiver has to be waited for, so navigation is told at once and
  // s_bIgnoreInput keeps its value. In the others, received bytes count from here on.
  if (st == STATE_SIMULATION || st == STATE_POINT_OF_SALE)
    vReportGpsToNavigation();
  else
    s_bIgnoreInput = FALSE;
  vCheckDiagnosticMode(true);
}

// Applies the chosen GPS source. The table priorities of the four sources listed are put back
// first, so that an earlier choice among them loses its raised priority before the new one is
// raised.
void vHandleSGPP(U32 u32Value) {
  s_u32SGPP = u32Value;
  static const struct {
    GPS_SOURCE_ID id;
    ITEM_PRIORITY p;
  } aReset[] = {{ID_NMEA2K_GPS, P_NMEA2K_GPS},
                {ID_NETWORK_GPS, P_NETWORK_GPS},
                {ID_EXTERNAL_GPS, P_EXTERNAL_GPS},
                {ID_INTERNAL_GPS, P_INTERNAL_GPS}};
  for (const auto& r : aReset)
    if (NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(r.id)) p->GPSWritePriority = r.p;
  NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(static_cast<GPS_SOURCE_ID>(u32Value));
  // ID_AUTO_SELECT ends here, since it has no port record; the priorities just restored are then
  // the whole effect.
  if (u32Value < ID_NETWORK_GPS || u32Value > ID_EXTERNAL_AIS2 || p == nullptr) return;
  p->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
  // Claims "CGPS" for the chosen source at once, without waiting for its next sentence.
  H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), static_cast<U32>(p->eSourceID), P_SELECTED_GPS_OVERRIDE,
                                  D_UNSIGNED32, nullptr, SOURCE_TIMEOUT_S);
}

// Switches the external port between NMEA output at 4800 baud and normal use at 38400. vPostRate
// merely queues, so in both branches the baud rate change is requested before vHandleGPSRate runs.
// A compass, or a port that is not on channel 3, is left alone.
void vHandleSNOE(BOOLEAN bOn) {
  s_sbNmeaOutOn = bOn;
  if (s_u32SystemState == STATE_INLINE_TEST) return;
  NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  if (!bIsSerial(p) || p->pSerialInfo->u8Port != 3 || p->eGPSType == GPS_TYPE_COMPASS) return;
  if (bOn) {
    vPostRate(-3);
    T_NMEA_vChangeBaudRate(4800, &p->eGPSType, p->pSerialInfo);
  } else {
    T_NMEA_vChangeBaudRate(38400, &p->eGPSType, p->pSerialInfo);
    p->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
    vPostRate(-3);
  }
}

// Slots of sources not yet initialised are null, which bIsSerial turns down; disconnected
// receivers are passed over.
void vHandleGPSRate(S32 eView) {
  for (NMEA_PORT_INFO* p : s_NMEAPortInfo)
    if (bIsSerial(p) && p->eGPSType != GPS_TYPE_DISCONNECTED) T_NMEA_vSetupSentences(p, eView);
}

// The new frequency is set before the receiver is initialised again, and the hot reset is followed
// by a fresh identification. Without an internal serial port the frequency is still set.
void vHandleSGPO(U32 u32Value) {
  T_NMEA_vSetUbloxGPSFreq(u32Value);
  NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_INTERNAL_GPS);
  if (!bIsSerial(p)) return;
  T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_HOT, p);
  T_NMEA_vIdentifyUBloxGPS(p);
}

// Commands are narrowed to S8 except the baud rate, which needs the full 32-bit value: 38400 is
// 0x9600, and its low eight bits alone would be 0.
void vHandleCompass(const COMPASS_MSG* m) {
  const S8 s8Value = static_cast<S8>(m->s32CompassCmd);
  switch (m->Header.Cmd) {
    case CMD_ID_COMPASS_HDG_RATE: T_NMEA_vSetQuorHDGRate(s8Value); break;
    case CMD_ID_COMPASS_PNR_RATE: T_NMEA_vSetQuorPnRRate(s8Value); break;
    case CMD_ID_COMPASS_TEST_CMD: T_NMEA_vSendQuorTestCmd(s8Value); break;
    case CMD_ID_COMPASS_MODE_CMD: T_NMEA_bSetQuorCompassMode(s8Value); break;
    case CMD_ID_COMPASS_BAUD_RATE: T_NMEA_vSetQuorBaudRate(m->s32CompassCmd); break;
    default: break;
  }
}

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  if (id == FCID("SNOE")) {
    vHandleSNOE(m->dbValue.u32Val != 0 ? TRUE : FALSE);
  } else if (id == FCID("SGPO")) {
    vHandleSGPO(m->dbValue.u32Val);
  } else if (id == FCID("CHDR")) {
    // Out of range (1..10) sends nothing.
    T_NMEA_vSetQuorHDGRate(m->dbValue.s32Val >= 1 && m->dbValue.s32Val <= 10 ? static_cast<S8>(m->dbValue.s32Val) : 0);
  } else if (id == FCID("SGPP")) {
    vHandleSGPP(m->dbValue.u32Val);
  } else if (id == FCID_CCST) {
    s_u32SystemState = static_cast<U32>(m->dbValue.s32Val);
    if (m->bValid && (m->dbValue.s32Val == STATE_SIMULATION || m->dbValue.s32Val == STATE_POINT_OF_SALE))
      vReportGpsToNavigation();
    if (m->dbValue.s32Val == STATE_INLINE_TEST) {
      NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_INTERNAL_GPS);
      if (bIsSerial(p)) T_NMEA_vInitializeGPS(NMEA_RESET_FACTORY, p);
    }
  } else if (id == FCID("IERD")) {
    // A change of address is another chance to open the mailbox if that was not possible at start.
    vSetupNetworkInterface();
    if (T_NMEA_bGPSDetectedOnce()) T_NMEA_vRegenerateGPSSourcePriorityMenu();
  } else if (id == FCID("GPSI") || id == FCID("GPSE") || id == FCID("SFEF")) {
    if (T_NMEA_bGPSDetectedOnce()) T_NMEA_vRegenerateGPSSourcePriorityMenu();
  } else if (id == FCID("SCCG")) {
    vPostRate(-3);
  } else if (id == FCID("CVEW")) {
    log_me("nmea: view %d shown", static_cast<int>(m->dbValue.s32Val));
    vPostRate(m->dbValue.s32Val);
    T_NMEA_vViewChanged(m->dbValue.s32Val);
  }
}

// The NMEA 2000 GPS: the four values are gathered, then every message
// makes a GGA and an RMC of the NMEA 2000 port.
void vHandleNmea2k(const NMEA2K_MESSAGE* m) {
  const FOURCHARID id = m->fcid;
  if (id == FCID("ISOG")) {
    NMEA2kData.fSpeed = m->dbdata.fVal;
    u32Ready |= 0x1000;
  } else if (id == FCID("IHDG")) {
    NMEA2kData.fHeading = m->dbdata.fVal;
    u32Ready |= 0x100;
  } else if (id == FCID("ILTD")) {
    float fLat = 0.0f, fLon = 0.0f;
    // The message is just a trigger: latitude and longitude are fetched together, because one
    // message carries one number. Without a position the ready bit stays as it was and no sentence
    // is made.
    if (!T_ETHBCAST_bFetctNMEA2kPosition(&fLat, &fLon)) return;
    T_NMEA_vPrintPosition(POSITION{fLat, fLon}, NMEA2kData.sPosition);
    u32Ready |= 0x10;
  } else if (id == FCID("IDTM")) {
    const time_t t = static_cast<time_t>(m->dbdata.u32Val);
    struct tm tmUtc {};
    if (gmtime_r(&t, &tmUtc) == nullptr) return;
    // Limits each part to two digits, so "%02u" cannot outgrow the 8-byte fields. 09:05:07 gives
    // "090507,".
    const auto two = [](int v) { return static_cast<unsigned>(v) % 100u; };
    std::snprintf(NMEA2kData.sTime, sizeof NMEA2kData.sTime, "%02u%02u%02u,", two(tmUtc.tm_hour), two(tmUtc.tm_min),
                  two(tmUtc.tm_sec));
    // The year's constants cancel out, so a tm_year of 125 gives 125 % 100 = 25. tm_mon counts
    // from 0, hence the + 1.
    std::snprintf(NMEA2kData.sDate, sizeof NMEA2kData.sDate, "%02u%02u%02u,", two(tmUtc.tm_mday),
                  two(tmUtc.tm_mon + 1), two(tmUtc.tm_year + 1900 - 2000 + 100));
    u32Ready |= 0x1;
  } else if (id == FCID("IHDP")) {
    // Dilution and altitude set no ready bit: sentences go out without them, with 0 in their
    // fields. The fix indicator turns from 0 to 2 with the first dilution value.
    fHDOP = m->dbdata.fVal;
    NMEA2kData.nFixIndicator = 2;
  } else if (id == FCID("IALT")) {
    fAlt = m->dbdata.fVal;
  } else {
    return;
  }
  NMEA_PORT_INFO* port = T_NMEA_pGetPortInfo(ID_NMEA2K_GPS);
  // The ready bits are not cleared after sending, so once all four have been set, a further
  // message of the kinds above makes a new pair from the latest value of each.
  if (u32Ready != N2K_READY || port == nullptr) return;
  char s[160];
  std::snprintf(s, sizeof s, "NMGGA,%s%s%d,%s,%3.1f,%3.1f,M,%s,0,%s*55", NMEA2kData.sTime, NMEA2kData.sPosition,
                NMEA2kData.nFixIndicator, "00", static_cast<double>(fHDOP), static_cast<double>(fAlt), ",",
                "0000");
  T_NMEA_vDeliverSentence(s, port);
  // From metres per second to knots, 1852 m being a nautical mile: 10 m/s gives 19.4.
  const double dKnots = static_cast<double>(NMEA2kData.fSpeed) * 3600.0 / 1852.0;
  std::snprintf(s, sizeof s, "NMRMC,%sA,%s%3.1f,%3.1f,%s,*55", NMEA2kData.sTime, NMEA2kData.sPosition, dKnots,
                static_cast<double>(NMEA2kData.fHeading), NMEA2kData.sDate);
  T_NMEA_vDeliverSentence(s, port);
}

// Takes the text out of the message, so the mail holds no pointer to it when the mailbox loop
// disposes of it. From there on this function owns the text, and each path after the null test
// reaches the free at the end.
void vHandleNetworkSentence(NMEA_NETWORK_MESSAGE* m) {
  char* s = m->cpMessage;
  m->cpMessage = nullptr;
  if (s == nullptr) return;
  NMEA_PORT_INFO* port = T_NMEA_pGetPortInfo(ID_NETWORK_GPS);
  if (port != nullptr && T_NMEA_bSentenceIsSound(s)) {
    // Strips a trailing CR LF in place, after the soundness check has seen the text as it came.
    // The test of n stops the loop at the start of the text.
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = '\0';
    T_NMEA_vDeliverSentence(s, port);
  } else if (port != nullptr) {
    log_me("NMEA: network sentence dropped (not a sound sentence)");
  }
  H_MEMORY_vFree(s);
}

void vReceiveOn(GPS_SOURCE_ID id) {
  if (NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(id)) T_NMEA_vHandleReceive(s_bIgnoreInput, p);
}

}  // namespace

// ---- Port table -----------------------------------------------------------------

PORT_INDEX T_NMEA_eGetPortIndex(GPS_SOURCE_ID eSourceID) {
  // Turns a source id into its slot. Ids without a port, among them ID_AUTO_SELECT, give
  // PORT_INDEX_INVALID, which T_NMEA_pGetPortInfo turns into a null pointer.
  switch (eSourceID) {
    case ID_NETWORK_GPS: return PORT_INDEX_NETWORK_GPS;
    case ID_GATEWAY_ATTACHED_GPS: return PORT_INDEX_GATEWAY_GPS;
    case ID_EXTERNAL_GPS: return PORT_INDEX_EXTERNAL_GPS;
    case ID_INTERNAL_GPS: return PORT_INDEX_INTERNAL_GPS;
    case ID_REMOTE_EXTERNAL_GPS: return PORT_INDEX_REMOTE_EXTERNAL_GPS;
    case ID_REMOTE_INTERNAL_GPS: return PORT_INDEX_REMOTE_INTERNAL_GPS;
    case ID_NMEA2K_GPS: return PORT_INDEX_NMEA2K_GPS;
    case ID_EXTERNAL_AIS: return PORT_INDEX_EXTERNAL_AIS;
    case ID_EXTERNAL_AIS2: return PORT_INDEX_EXTERNAL_AIS2;
    default: return PORT_INDEX_INVALID;
  }
}

// Null has two meanings: the id has no slot, or its source has not been initialised yet.
// T_NMEA_vInit sets up no gateway or remote source, so callers have to test.
NMEA_PORT_INFO* T_NMEA_pGetPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX i = T_NMEA_eGetPortIndex(eSourceID);
  return i == PORT_INDEX_INVALID ? nullptr : s_NMEAPortInfo[i];
}

int T_NMEA_nFindInitializationDataIndex(GPS_SOURCE_ID eID) {
  for (int i = 0; i < PORT_INDEX_MAX; ++i)
    if (s_aInitializationData[i].eSourceID == eID) return i;
  return -1;
}

// Puts a source's port into its starting state and may be called again for a port in use. Slot,
// serial record and parse record are attached on the first call and kept afterwards, while the
// fields go back to the table's values. Null comes back for an id without a slot or a table row.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX i = T_NMEA_eGetPortIndex(eSourceID);
  const int row = T_NMEA_nFindInitializationDataIndex(eSourceID);
  if (i == PORT_INDEX_INVALID || row < 0) return nullptr;
  const NMEA_PORT_INITIALIZATION_DATA& d = s_aInitializationData[row];
  BOOLEAN bCog = TRUE;
  BOOLEAN bValid = FALSE;
  // A missing or invalid "SCCG" counts as TRUE. The fetch may have changed bCog, hence the second
  // assignment.
  if (!H_DATABASE_bFetchBoolean(FCID("SCCG"), &bCog, &bValid, nullptr) || !bValid) bCog = TRUE;
  if (s_NMEAPortInfo[i] == nullptr) {
    s_aPortRecords[i] = NMEA_PORT_INFO{};
    s_NMEAPortInfo[i] = &s_aPortRecords[i];
  }
  NMEA_PORT_INFO* p = s_NMEAPortInfo[i];
  if (d.ePortType == NMEA_PORT_TYPE_SERIAL) {
    if (p->pSerialInfo == nullptr) {
      s_aSerialRecords[i] = NMEA_SERIAL_INFO{};
      p->pSerialInfo = &s_aSerialRecords[i];
    }
    if (p->pRxParseInfo == nullptr) {
      std::memset(&s_aRxRecords[i], 0, sizeof s_aRxRecords[i]);
      p->pRxParseInfo = &s_aRxRecords[i];
    }
  }
  p->eState = NMEA_STATE_OFFLINE;
  p->eGPSType = GPS_TYPE_DISCONNECTED;
  p->ePortType = d.ePortType;
  p->eSourceID = d.eSourceID;
  p->GPSWritePriority = d.GPSWritePriority;
  p->fcidGPSStatus = d.fcidGPSStatus;
  p->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
  p->bDataReceived = p->bSentenceReceived = p->bBinaryMsgReceived = FALSE;
  p->bConfiguredNavmanSBAS = p->bChannelIsAIS = p->bReceivedVELNED = FALSE;
  p->bCalculateCOG = bCog;
  p->fLastCOG = 0.0f;
  p->nDataTimeout = p->nStateTimeout = p->nWarmStarts = 0;
  p->u32PFI = 0;
  p->fPositionError = 0.0f;
  p->pnSatsInUse = nullptr;
  p->RMC_Lat = p->RMC_Lon = p->RMC_pre_Lat = p->RMC_pre_Lon = 0.0;
  if (d.ePortType == NMEA_PORT_TYPE_SERIAL) {
    NMEA_SERIAL_INFO* s = p->pSerialInfo;
    s->u8Port = d.u8PortNumber;
    // The channel's scan status is cleared along with the port; the range test guards the array,
    // which has one entry per UART channel.
    if (d.u8PortNumber < UART_NUM_CHANNELS) s_aPortStatusArray[d.u8PortNumber] = PORT_SCAN_STATUS{};
    s->nBaudRate = s->nNewBaudRate = d.nBaudRate;
    s->RxDataQueue = d.RxDataQueue;
    s->TxDataQueue = d.TxDataQueue;
    s->u8BaudRateIndex = s->u8BaudShiftCounter = 0;
    // Framing starts over, and a half-received sentence is abandoned.
    p->pRxParseInfo->eReceiveState = WAITING_DOLLAR;
  }
  return p;
}

PORT_SCAN_STATUS* T_NMEA_pPortStatus(U8 u8Channel) {
  return u8Channel < UART_NUM_CHANNELS ? &s_aPortStatusArray[u8Channel] : nullptr;
}

U32 T_NMEA_u32SystemState(void) { return s_u32SystemState; }
BOOLEAN T_NMEA_bEchoReceivedData(void) { return s_bEchoReceivedData; }

// Null slots make the next T_NMEA_pInitPortInfo build its record from scratch. bRegistered and the
// monitor handle are not touched, so a network mailbox already set up is not registered a second
// time.
void T_NMEA_vResetForTest(void) {
  for (auto& p : s_NMEAPortInfo) p = nullptr;
  for (auto& s : s_aPortStatusArray) s = PORT_SCAN_STATUS{};
  s_u32SystemState = STATE_STARTUP;
  s_bIgnoreInput = TRUE;
  s_bEchoReceivedData = FALSE;
  s_u32SGPP = ID_AUTO_SELECT;
  u32Ready = 0;
  NMEA2kData = NMEA_OUT_DATA{};
  s_bGpsReported = false;
  bDiagnosticMode = FALSE;
  s_s8AcquisitionPeriod = 0;
  s_sbNmeaOutOn = FALSE;
  s_bcompassIdentified = FALSE;
  s_balready_disconnected = TRUE;
  T_NMEA_vResetParserForTest();
  T_NMEA_vResetStatesForTest();
  T_NMEA_vResetGpsForTest();
  T_NMEA_vResetShareForTest();
}

// ---- Task state shared with the port states -------------------------------------

NMEA_PORT_INFO* T_NMEA_pPortAt(int nIndex) {
  // Null for an index out of range and for a source not yet initialised, so a loop over the ports
  // has to test the result.
  return nIndex >= 0 && nIndex < PORT_INDEX_MAX ? s_NMEAPortInfo[nIndex] : nullptr;
}
S8 T_NMEA_s8AcquisitionPeriod(void) { return s_s8AcquisitionPeriod; }
void T_NMEA_vSetAcquisitionPeriod(S8 s8Ticks) { s_s8AcquisitionPeriod = s8Ticks; }
BOOLEAN T_NMEA_bNmeaOutOn(void) { return s_sbNmeaOutOn; }
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore) { s_bIgnoreInput = bIgnore; }
BOOLEAN T_NMEA_bCompassIdentified(void) { return s_bcompassIdentified; }
void T_NMEA_vSetCompassIdentified(void) { s_bcompassIdentified = TRUE; }
// Drops the compass state without writing "GPSC"; T_NMEA_vTransmitCompassInitialization also tells
// the database.
void T_NMEA_vForgetCompass(void) {
  s_balready_disconnected = TRUE;
  s_bcompassIdentified = FALSE;
}

void T_NMEA_vTransmitCompassInitialization(void) {
  // The flag lets the 0 in "GPSC" be written once; further calls do nothing until
  // T_NMEA_vGPSDetectedRecords has announced a compass again.
  if (s_balready_disconnected) return;
  H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  s_bcompassIdentified = FALSE;
  s_balready_disconnected = TRUE;
}

// ---- Receiver proved alive ----------------------------------------------------

void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pPort) {
  // The work is in two halves, so that the records of a detection can also be written apart from
  // the notice to navigation.
  if (pPort == nullptr) return;
  T_NMEA_vGPSDetectedRecords(pPort);
  T_NMEA_vGPSDetectedAfterRecords();
}

// Notes that a receiver is alive: renews its claim as the source, zeroes the port's timeout and
// warm start counts, and writes its status.
void T_NMEA_vGPSDetectedRecords(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr) return;
  U32 u32Sgpp = 0;
  BOOLEAN bValid = FALSE;
  // Rewrites a "SGPP" value that the task has not applied yet. The subscription includes rewrites
  // of the same value, so the write comes back as a message and vHandleSGPP applies it.
  if (H_DATABASE_bFetchU32(FCID("SGPP"), &u32Sgpp, &bValid, nullptr) && bValid && u32Sgpp != s_u32SGPP)
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), u32Sgpp, P_NORMAL);
  U32 u32Pfi = 0;
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &u32Pfi, nullptr, nullptr)) u32Pfi = 0;
  // The value stays as read, or 0 if there was none; the write gives it a new timeout and this
  // source's priority.
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), u32Pfi, pPort->GPSWritePriority, D_UNKNOWN, nullptr,
                                  SOURCE_TIMEOUT_S);
  H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), static_cast<U32>(pPort->eSourceID), pPort->GPSWritePriority,
                                  D_UNSIGNED32, nullptr, SOURCE_TIMEOUT_S);
  // A compass is announced once, and not before "IPFI" holds a non-zero value.
  if (pPort->eGPSType == GPS_TYPE_COMPASS && u32Pfi != 0 && s_balready_disconnected) {
    H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 5, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    s_balready_disconnected = FALSE;
  }
  pPort->nDataTimeout = 0;
  pPort->nWarmStarts = 0;
  // A receiver that talks but has not been identified counts as legacy. This comes before the
  // status write, which would otherwise report a live receiver as disconnected.
  if (pPort->eGPSType == GPS_TYPE_DISCONNECTED) pPort->eGPSType = GPS_TYPE_LEGACY;
  if (pPort->fcidGPSStatus != 0)
    H_DATABASE_bUpdateEverythingU32(pPort->fcidGPSStatus, static_cast<U32>(pPort->eGPSType), P_NORMAL,
                                    D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  if (pPort->eSourceID == ID_EXTERNAL_GPS) T_NMEA_vMarkExternalConnected(pPort);
}

void T_NMEA_vGPSDetectedAfterRecords(void) {
  // A new own position moves every vessel's closest approach; those are
  // worked out where they are read (navigation's tick), not per sentence.
  T_NMEA_vFirstGPSDetected();
}

// ---- The task ---------------------------------------------------------------------

void T_NMEA_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  // At start the defaults go in at P_DEFAULT_SETTING, on a reset at P_NORMAL, the priority used
  // here for ordinary writes.
  const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  // "SVGD" carries the view's name: the Views tab lists it by it.
  for (const DEFAULT_ROW& r : s_aDefaults)
    H_DATABASE_bUpdateEverythingU32(r.id, r.value, p, r.type, r.id == FCID("SVGD") ? GPS_Diagnostic_View : nullptr,
                                    DB_TIMEOUT_NEVER);
  BOOLEAN b = FALSE;
  // Read back and not taken from the table, since the database may hold another value than the
  // default just offered.
  H_DATABASE_bFetchBoolean(FCID("SNOE"), &b, nullptr, nullptr);
  s_sbNmeaOutOn = b;
  s_balready_disconnected = TRUE;
  s_bcompassIdentified = FALSE;
}

void T_NMEA_vInit(void) {
  // "TNME" publishes the task's mailbox number. A refused write is accepted when the record
  // already holds M_NMEA; otherwise the unit is reset.
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(FCID("TNME"), &v, nullptr, nullptr) || v != M_NMEA)
      vFatal(3000, "Somebody else registered the NMEA Task Mailbox");
  }
  T_NMEA_vSetDefaultSettings(FALSE);
  // "SGPP" and "SNOE" also ask for rewrites of an unchanged value, which
  // T_NMEA_vGPSDetectedRecords relies on for "SGPP".
  vSubscribe("SGPP", TRUE, FALSE, TRUE);
  vSubscribe("SNOE", TRUE, FALSE, TRUE);
  vSubscribe("CCST", TRUE, FALSE, FALSE);
  vSubscribe("SFEF", TRUE, FALSE, FALSE);
  // Asking for the address writes "IERD": subscribed after, only a later
  // change of it is news.
  vSetupNetworkInterface();
  vSubscribe("IERD", TRUE, FALSE, FALSE);
  vSubscribe("CVEW", TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingU32(FCID("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  vSubscribe("SCCG", TRUE, FALSE, FALSE);

  T_NMEA_pInitPortInfo(ID_NMEA2K_GPS);
  T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  // The status is written as 0 before the task subscribes to it, so this first write is not news
  // to the task. "GPSE" follows the same order.
  H_DATABASE_bUpdateEverythingU32(FCID("GPSI"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  U_UART_bAllocateChannel(1);
  // On channel 3 a start character chooses the semaphore: "=" asks for pass-through, "$" or "!"
  // for normal reception.
  U_UART_bRegisterForChannel(3, '=', SEMA_OPEN_GPS_CHANNEL);
  vSubscribe("GPSI", TRUE, TRUE, FALSE);
  T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  H_DATABASE_bUpdateEverythingU32(FCID("GPSE"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  U_UART_bRegisterForChannel(3, '$', SEMA_NMEA_DETECTED);
  vSubscribe("GPSE", TRUE, TRUE, FALSE);
  T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS2);
  H_DATABASE_bUpdateEverythingU32(FCID("SITP"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  for (U8 ch : {U8{3}, U8{2}, U8{0}}) U_UART_bRegisterForChannel(ch, '!', SEMA_NMEA_DETECTED);

  T_NMEA_vAisClear();
  for (auto& s : s_aPortStatusArray) s = PORT_SCAN_STATUS{};
  vSubscribe("GPSC", TRUE, TRUE, FALSE);
  U32 u32Freq = 0;
  BOOLEAN bValid = FALSE;
  // A frequency already in the database is applied here directly, ahead of the subscription that
  // reports later ones.
  if (H_DATABASE_bFetchU32(FCID("SGPO"), &u32Freq, &bValid, nullptr) && bValid) T_NMEA_vSetUbloxGPSFreq(u32Freq);
  vSubscribe("SGPO", TRUE, FALSE, TRUE);
  T_NMEA_vClearEfuse();

  // A unit started straight into a simulation state has no run-system to
  // wait for before navigation may count on positions.
  S32 s32State = 0;
  if (H_DATABASE_bFetchS32(FCID_CCST, &s32State, &bValid, nullptr) && bValid) {
    s_u32SystemState = static_cast<U32>(s32State);
    if (s32State == STATE_SIMULATION || s32State == STATE_POINT_OF_SALE) T_NMEA_vReportGpsToNavigation();
  }
}

// Runs one message on the task's thread. The message stays the caller's, which disposes of it
// afterwards, so a handler that needs part of it for longer must take that out, as
// vHandleNetworkSentence does.
void T_NMEA_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      vCheckDiagnosticMode(false);
      break;
    case CMD_ID_NEW_DATA:
      vHandleNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      T_NMEA_vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    case CMD_ID_NETWORK_NMEA_MESSAGE:
      vHandleNetworkSentence(reinterpret_cast<NMEA_NETWORK_MESSAGE*>(pMsg));
      break;
    case CMD_ID_NMEA2K_MESSAGE:
      vHandleNmea2k(reinterpret_cast<const NMEA2K_MESSAGE*>(pMsg));
      break;
    case CMD_ID_NMEA_GPS_DETECT: {
      NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(reinterpret_cast<const GPS_DETECT_MSG*>(pMsg)->eSourceID);
      if (p != nullptr) {
        // A detect message stands in for a received sentence, so the port counts as alive though
        // no byte came through its queue.
        p->bSentenceReceived = TRUE;
        T_NMEA_vGPSDetected(p);
      }
      break;
    }
    case CMD_ID_NMEA_GPS_RESET: {
      const auto* m = reinterpret_cast<const GPS_RESET_MSG*>(pMsg);
      NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(m->eSourceID);
      if (bIsSerial(p)) T_NMEA_vInitializeGPS(m->eNMEAReset, p);
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(pMsg));
      break;
    case CMD_ID_NMEA_GPS_RATE:
      vHandleGPSRate(reinterpret_cast<const GPS_RATE_MSG*>(pMsg)->eView);
      break;
    case CMD_ID_COMPASS_HDG_RATE:
    case CMD_ID_COMPASS_BAUD_RATE:
    case CMD_ID_COMPASS_PNR_RATE:
    case CMD_ID_COMPASS_TEST_CMD:
    case CMD_ID_COMPASS_MODE_CMD:
      vHandleCompass(reinterpret_cast<const COMPASS_MSG*>(pMsg));
      break;
    case CMD_ID_BLUETOOTH_REMOTE_TX: {
      const auto* m = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(pMsg);
      T_NMEA_vHandleBluetoothRemoteTxMessage(m->eMsgtype, m->u8Value);
      break;
    }
    case CMD_ID_NETWORK_REGISTER_4DATA:
      T_NMEA_bHandleServerConnection(reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMsg));
      break;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
      T_NMEA_bHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg), FALSE);
      break;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      // Read with the same layout as a disconnect; TRUE marks the server monitor's timeout, FALSE
      // a disconnect or a client monitor's timeout.
      T_NMEA_bHandlePeerDisconnect(reinterpret_cast<const MSG_GMSG_DISCONNECT*>(pMsg), TRUE);
      break;
    default:
      break;
  }
}

// Acts on one signalled semaphore. pWaitList is the caller's own list, so slots written here count
// from its next wait.
void T_NMEA_vHandleSemaphore(SEMA sema, SEMA* pWaitList) {
  switch (sema) {
    case SEMA_MBOX_NMEA:
      // Read until empty, as several messages may be waiting behind one signal. Each is disposed
      // of after its handler has returned.
      while (RTXCMSG* p = L_MBOX_Receive(M_NMEA)) {
        T_NMEA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
        H_MEMORY_vDumpMail(p);
      }
      break;
    case SEMA_TIMER_NMEA:
      T_NMEA_vHandleTimer(pWaitList);
      break;
    case SEMA_QUEUE_RX1:
      vReceiveOn(ID_INTERNAL_GPS);
      break;
    case SEMA_QUEUE_RX3:
      if (s_bEchoReceivedData) {
        U16 e = 0;
        while (L_QUEUE_Get(Q_RECEIVE_UART3, &e) == lsSUCCESS) {
          // Queue entries are 16 bits wide; the cast keeps the low eight, the byte to pass on.
          const U8 b = static_cast<U8>(e);
          L_QUEUE_Put(Q_TRANSMIT_UART1, &b);
        }
      } else {
        vReceiveOn(ID_EXTERNAL_GPS);
      }
      break;
    case SEMA_QUEUE_RX2:
      vReceiveOn(ID_EXTERNAL_AIS);
      break;
    case SEMA_QUEUE_RX0:
      vReceiveOn(ID_EXTERNAL_AIS2);
      break;
    case SEMA_NMEA_DETECTED:
      // The three slots are filled together, which leaves no 0 between used ones; a gap would end
      // the list early.
      pWaitList[5] = SEMA_QUEUE_RX3;
      pWaitList[6] = SEMA_QUEUE_RX2;
      pWaitList[7] = SEMA_QUEUE_RX0;
      break;
    case SEMA_OPEN_GPS_CHANNEL: {
      U16 e = 0;
      L_QUEUE_Get(Q_RECEIVE_UART3, &e);  // the "=" itself
      s_bEchoReceivedData = TRUE;
      // Slot 7 lies past the list's end while no "$" or "!" line opened the
      // other slots (the shop state): then the external queue takes the
      // first free slot, or pass-through would never run.
      if (pWaitList[5] == 0) {
        bool bListed = false;
        // The scan stops at the first 0, here slot 5 at the latest.
        for (int i = 0; pWaitList[i] != 0; ++i) bListed = bListed || pWaitList[i] == SEMA_QUEUE_RX3;
        if (!bListed) pWaitList[5] = SEMA_QUEUE_RX3;
      } else {
        pWaitList[7] = SEMA_QUEUE_RX3;
      }
      log_me("NMEA: pass-through from the external port to the internal GPS");
      // Bytes that came with the "=" line are already waiting.
      L_SEMA_Signal(SEMA_QUEUE_RX3);
      break;
    }
    default:
      break;
  }
}

// T_NMEA_vInit runs before the first wait, so ports and subscriptions exist when the first message
// is handled. The timer is allocated here but started by vRunSystem.
void T_NMEA_vMain(void) {
  T_NMEA_vInit();
  s_pNMEATimer = L_TIMER_Allocate();
  if (s_pNMEATimer == nullptr) vFatal(1792, "NO TIMER");
  // Five semaphores are waited on from the start; the zeros end the list and leave room for the
  // queues that T_NMEA_vHandleSemaphore adds.
  SEMA aWait[WAIT_SLOTS + 1] = {SEMA_MBOX_NMEA, SEMA_OPEN_GPS_CHANNEL, SEMA_TIMER_NMEA, SEMA_QUEUE_RX1,
                                SEMA_NMEA_DETECTED, 0, 0, 0, 0, 0};
  for (;;) {
    const ERC s = L_SEMA_WaitMultiple(aWait);
    // A result of 0 or less names no semaphore, and the loop waits again.
    if (s > 0) T_NMEA_vHandleSemaphore(static_cast<SEMA>(s), aWait);
  }
}
