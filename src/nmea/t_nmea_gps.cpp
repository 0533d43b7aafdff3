// GPS receiver identification and set-up: a receiver on a serial port is
// asked who it is (u-blox "$PUBX,04", then the SiRF hot start), initialised
// and reset by its family, and given the sentence set of the view on
// screen (chart, GPS diagnostic view, factory test). The sentence parser
// refines the port's type from the answers; nothing here waits for one, the
// state machine's retries and every later view change repeat what is lost.
//
// The binary messages are sent byte for byte as the receivers document
// them; the UBX checksums of the two that change with their settings are
// computed, the others are constant.
#include <cstdio>
#include <cstring>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_icons.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_share.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_info_layer.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

// Builds and sends the configuration messages of the GPS receivers. The posting functions allocate
// a message and hand it to the NMEA mailbox; the remaining work sends text and binary messages
// through the port's transmit queue, with pauses between them. T_NMEA_vInitializeGPS and
// T_NMEA_vSetupSentences choose the sequence by the receiver type stored in the port, which also
// remembers the current sentence set. The static variables hold what outlasts a call: the first
// detection, the u-blox measurement frequency, and the latch and countdown that decide when
// automatic acquisition mode may send.
const char* const GPS_Diagnostic_View[NUM_LANGUAGES] = UI_TEXT(GPS_Diagnostic_View);

namespace {

// These messages are complete, so changing a byte before the final two also means changing the
// checksum that those two hold.
const U8 UBX_ColdStart_Initialization[12] = {0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x61};
const U8 UBX_SBAS_Initialization[16] = {0xB5, 0x62, 0x06, 0x16, 0x08, 0x00, 0x03, 0x03,
                                        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2B, 0xBD};
const U8 UBX_DisableWarnings[16] = {0xB5, 0x62, 0x06, 0x02, 0x08, 0x00, 0x01, 0x00,
                                    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x15, 0xC2};
const U8 UBX_POSLLH_Initialization[14] = {0xB5, 0x62, 0x06, 0x01, 0x06, 0x00, 0x01,
                                          0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x85};
const U8 UBX_EFUSE_readOtp[8] = {0xB5, 0x62, 0x06, 0x41, 0x00, 0x00, 0x47, 0xDB};
const U8 UBX_EFUSE_readLlc[8] = {0xB5, 0x62, 0x0A, 0x0D, 0x00, 0x00, 0x17, 0x4F};
const U8 UBX_CFSRXM_NORM_Initialization[10] = {0xB5, 0x62, 0x06, 0x11, 0x02, 0x00, 0x00, 0x00, 0x19, 0x81};
const U8 UBX_CFSRXM_FAST_Initialization[10] = {0xB5, 0x62, 0x06, 0x11, 0x02, 0x00, 0x01, 0x00, 0x1A, 0x83};
const U8 UBX_CFSRXM_HIGH_Initialization[10] = {0xB5, 0x62, 0x06, 0x11, 0x02, 0x00, 0x02, 0x00, 0x1B, 0x85};

// CFG-RATE with the measurement period (ms) and CFG-MSG of NAV-VELNED with
// its rate on the current port.
void vBuildMeasurementRate(U8 (&m)[14], U16 u16Ms) {
  const U8 t[14] = {0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0, 0, 0x01, 0x00, 0x00, 0x00, 0, 0};
  std::memcpy(m, t, sizeof m);
  // The period goes in low byte first: 200 ms is C8 00, 100 ms is 64 00. The checksum covers these
  // bytes and so has to be appended last.
  m[6] = static_cast<U8>(u16Ms & 0xFF);
  m[7] = static_cast<U8>(u16Ms >> 8);
  T_NMEA_vAppendUBloxChecksum(m);
}

void vBuildVelned(U8 (&m)[14], U8 rr) {
  const U8 t[14] = {0xB5, 0x62, 0x06, 0x01, 0x06, 0x00, 0x01, 0x12, 0x00, 0, 0x00, 0x00, 0, 0};
  std::memcpy(m, t, sizeof m);
  m[9] = rr;
  T_NMEA_vAppendUBloxChecksum(m);
}

// The order is shared with the columns of cUbloxRates; a name moved here needs its column moved
// too.
const char* const cRateInitNames[6] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
// [10 Hz][rate set: DIAG, TEST, CHART]
const int cUbloxRates[2][3][6] = {
    {{5, 5, 10, 10, 0, 0}, {5, 5, 5, 10, 0, 0}, {1, 5, 0, 0, 0, 0}},
    {{5, 10, 5, 20, 0, 0}, {5, 10, 5, 20, 0, 0}, {1, 10, 0, 0, 0, 0}},
};
// Paired by index with the four cNavmanRates tables. The first six are the SiRF numbers of the
// sentences in cRateInitNames, in the same order.
const int cRateInitMsgNumber[7] = {4, 0, 3, 2, 5, 1, 7};
const int cNavmanRatesDiag[7] = {5, 5, 10, 10, 0, 0, 5};
const int cNavmanRatesDiagNoFix[7] = {1, 1, 2, 2, 0, 0, 1};
const int cNavmanRatesTest[7] = {5, 5, 5, 10, 0, 0, 5};
const int cNavmanRatesChart[7] = {1, 5, 0, 0, 0, 0, 0};

constexpr const char* cNavmanHotStart = "$PSRF101,0,0,0,0,0,0,12,1*";

BOOLEAN s_bGPSDetected = FALSE;
BOOLEAN s_bExtGPSConnected = FALSE;
// While TRUE, automatic mode sends nothing. It is set by a u-blox cold start and after the switch
// to high sensitivity, and cleared when one of the fixed modes is sent.
BOOLEAN s_bStartupAutoModeFix = FALSE;
// Calls of T_NMEA_vWatchAcquisitionMode still to go before the switch. At 0 the watch rests until
// the fix is lost and 40 is loaded again.
U32 s_u32AcquisitionTimeOut = 40;
U32 s_U32UbloxGPSFreq = 0;

bool bSerial(const NMEA_PORT_INFO* p) {
  return p != nullptr && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr;
}

// The gate of the sending functions: a serial port whose transmit queue exists. After it
// pSerialInfo may be used without another check.
bool bCanSend(const NMEA_PORT_INFO* p) { return bSerial(p) && p->pSerialInfo->TxDataQueue != 0; }

// Takes a sentence ending in '*' and completes it. The text is limited to 90 characters, which
// keeps 5 bytes of the buffer free for the checksum and line end that are appended in place.
void vSendText(const char* pcFormatted, U8 u8Port) {
  char s[96];
  std::snprintf(s, sizeof s - 5, "%s", pcFormatted);
  T_NMEA_vAppendChecksum(s);
  T_NMEA_vTransmitConfigString(s, u8Port);
}

void vSendBinary(const U8* p, S32 n, U8 u8Port) { T_NMEA_vTransmitConfigBinary(p, n, u8Port); }

// Succeeds only if the item could be read and is also marked valid.
bool bReadValid(FOURCHARID id, U32* pv) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, pv, &bValid, nullptr) && bValid;
}

// Stricter than looking at "IPFI" alone: both items must be valid, "IGSM" above 1 and "IPFI"
// nonzero.
bool bHasFix(void) {
  U32 u32Gsm = 0, u32Pfi = 0;
  return bReadValid(FCID("IGSM"), &u32Gsm) && u32Gsm > 1 && bReadValid(FCID("IPFI"), &u32Pfi) && u32Pfi != 0;
}

// Reads pSerialInfo without a test, so callers check bSerial or bCanSend first.
bool bNmeaOutOnPort3(const NMEA_PORT_INFO* p) {
  BOOLEAN b = FALSE;
  return p->pSerialInfo->u8Port == 3 && H_DATABASE_bFetchBoolean(FCID("SNOE"), &b, nullptr, nullptr) && b;
}

// Returns a zeroed message with its command set, or null when memory is short. The caller owns it
// until vPost.
template <typename T>
T* pNewMessage(U32 u32Cmd) {
  auto* m = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  if (m == nullptr) return nullptr;
  std::memset(static_cast<void*>(m), 0, sizeof(T));
  m->Header.Cmd = static_cast<CMD_ID>(u32Cmd);
  return m;
}

// A successful send hands the message over, and it must not be touched afterwards. If the mailbox
// refuses it, it is freed here, so the request is dropped without a leak and without a report.
template <typename T>
void vPost(T* m) {
  if (m != nullptr && L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

}  // namespace

// ---- Posting functions (any task) -------------------------------------------------------

void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID) {
  auto* m = pNewMessage<GPS_DETECT_MSG>(CMD_ID_NMEA_GPS_DETECT);
  if (m == nullptr) return;
  m->eSourceID = eSourceID;
  vPost(m);
}

// The view id is copied into the message unchanged. As with the other two posting functions, the
// caller is not told when no memory was left for it.
void T_NMEA_vConfigureGPS(S32 eViewId) {
  auto* m = pNewMessage<GPS_RATE_MSG>(CMD_ID_NMEA_GPS_RATE);
  if (m == nullptr) return;
  m->eView = eViewId;
  vPost(m);
}

void T_NMEA_vResetGPS(NMEA_RESET eNMEAReset, GPS_SOURCE_ID eSourceID) {
  auto* m = pNewMessage<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET);
  if (m == nullptr) return;
  m->eSourceID = eSourceID;
  m->eNMEAReset = eNMEAReset;
  vPost(m);
}

// ---- On the NMEA task ---------------------------------------------------------------------

void T_NMEA_vIdentifyUBloxGPS(NMEA_PORT_INFO* pPort) {
  if (!bCanSend(pPort)) return;
  // Called directly, not through T_NMEA_vSetupSentences, which sends nothing while the port's type
  // is below GPS_TYPE_UBLOX or its sentence set is unchanged. During identification the type may
  // still be open.
  T_NMEA_vSetupUBloxSentences(pPort);
  vSendText("$PUBX,04*", pPort->pSerialInfo->u8Port);
  T_NMEA_vSleep(100);
}

// Tries both families one after the other on the same port, with a pause after each question.
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pPort) {
  if (!bCanSend(pPort)) return;
  T_NMEA_vIdentifyUBloxGPS(pPort);
  vSendText(cNavmanHotStart, pPort->pSerialInfo->u8Port);
  T_NMEA_vSleep(100);
}

// Makes the GPS parts of the user interface appear once a receiver has been found. The flag is set
// before the registrations, so further detections return at once and nothing is registered twice.
void T_NMEA_vFirstGPSDetected(void) {
  if (s_bGPSDetected) return;
  s_bGPSDetected = TRUE;
  U_VIEW_bRegisterLayer(T_NMEA_vDrawDiagnosticView, DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, 0, FCID("SVGD"), FALSE,
                        nullptr, nullptr, nullptr);
  // This layer refers to the diagnostic view, which is registered just before it.
  U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_GPS_DIAGNOSTIC_LAYER,
                        DIAGNOSTIC_GPS_CARTOGRAPHY, 0, 0, TRUE, nullptr, nullptr, nullptr);
  U_MENU_bRegisterTab(Nav_Tab, NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
  T_NMEA_vRegenerateGPSSourcePriorityMenu();
  T_NMEA_vReportGpsToNavigation();
}

BOOLEAN T_NMEA_bGPSDetectedOnce(void) { return s_bGPSDetected; }

// Types other than u-blox and compass, including one not yet identified, get the SiRF sequence.
// The compass call takes no port, and the reset kind does not reach it.
void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort) {
  if (!bSerial(pPort)) return;
  switch (pPort->eGPSType) {
    case GPS_TYPE_UBLOX: T_NMEA_vTransmitUBloxInitialization(eNMEAReset, pPort); break;
    case GPS_TYPE_COMPASS: T_NMEA_vTransmitCompassInitialization(); break;
    default: T_NMEA_vTransmitNavmanInitialization(eNMEAReset, pPort); break;
  }
}

// Chooses the sentence set for a view and sends it when it differs from the one stored in the
// port. An eView of -3 stands for the view now on screen, and views other than the diagnostic and
// test ones get the chart set.
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, S32 eView) {
  if (pPort == nullptr || pPort->eGPSType < GPS_TYPE_UBLOX) return;
  if (eView == -3) eView = U_VIEW_eCurrentView();
  NMEA_SENTENCE_RATE eRate = NMEA_SENTENCE_RATE_CHART;
  COMPASS_MODE eCompass = COMPASS_NORMAL_MODE;
  if (eView == DIAGNOSTIC_GPS_CARTOGRAPHY) {
    eRate = NMEA_SENTENCE_RATE_DIAG;
    eCompass = COMPASS_DIAG_MODE;
  } else if (eView == IN_LINE_TEST_LAYER) {
    eRate = NMEA_SENTENCE_RATE_TEST;
  }
  // With NMEA output enabled on port 3 the diagnostic set is used whatever the view, though the
  // compass mode still follows the view.
  if (bSerial(pPort) && bNmeaOutOnPort3(pPort)) eRate = NMEA_SENTENCE_RATE_DIAG;
  // An unchanged set is not sent again, with one exception: an internal receiver that is to supply
  // the course but has not yet delivered a VELNED message. Its set-up is repeated until one
  // arrives.
  if (eRate == pPort->eSentenceRate &&
      !(pPort->eSourceID == ID_INTERNAL_GPS && pPort->bCalculateCOG && !pPort->bReceivedVELNED))
    return;
  // Stored before sending because T_NMEA_vSetupUBloxSentences reads the set from the port, not
  // from an argument.
  pPort->eSentenceRate = eRate;
  switch (pPort->eGPSType) {
    case GPS_TYPE_NAVMAN: T_NMEA_vSetupNavmanSentences(eRate, pPort); break;
    case GPS_TYPE_COMPASS: T_NMEA_vSetCompassMode(eCompass); break;
    case GPS_TYPE_UBLOX: T_NMEA_vSetupUBloxSentences(pPort); break;
    default: break;
  }
}

// Sends the two eFuse queries, six sentence rates, POSLLH and finally VELNED. The pauses between
// them hold up the calling task for the whole sequence.
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pPort) {
  if (!bCanSend(pPort)) return;
  const U8 u8Port = pPort->pSerialInfo->u8Port;
  vSendBinary(UBX_EFUSE_readOtp, sizeof UBX_EFUSE_readOtp, u8Port);
  T_NMEA_vSleep(30);
  vSendBinary(UBX_EFUSE_readLlc, sizeof UBX_EFUSE_readLlc, u8Port);
  T_NMEA_vSleep(10);
  const int set = pPort->eSentenceRate == NMEA_SENTENCE_RATE_DIAG   ? 0
                  : pPort->eSentenceRate == NMEA_SENTENCE_RATE_TEST ? 1
                                                                    : 2;
  // Rates count measurements, so the table has to match the measurement period. A diagnostic GGA
  // comes once a second either way: every 5th at 200 ms, every 10th at 100 ms.
  const int hz = s_U32UbloxGPSFreq == UBLOX_INTERNAL_GPS_10HZ ? 1 : 0;
  for (int i = 0; i < 6; ++i) {
    char s[64];
    // With the 10 Hz diagnostic set, i = 1 gives "$PUBX,40,GGA,0,10,0,0*"; a rate of 0 turns the
    // sentence off.
    std::snprintf(s, sizeof s, "$PUBX,40,%s,0,%d,0,0*", cRateInitNames[i], cUbloxRates[hz][set][i]);
    vSendText(s, u8Port);
    T_NMEA_vSleep(10);
  }
  vSendBinary(UBX_POSLLH_Initialization, sizeof UBX_POSLLH_Initialization, u8Port);
  T_NMEA_vSleep(10);
  // VELNED stays off unless the internal receiver is to supply the course; then it comes with
  // every measurement on the chart and every fifth elsewhere.
  U8 rr = 0;
  if (pPort->eSourceID == ID_INTERNAL_GPS && pPort->bCalculateCOG)
    rr = pPort->eSentenceRate == NMEA_SENTENCE_RATE_CHART ? 1 : 5;
  U8 velned[14];
  vBuildVelned(velned, rr);
  vSendBinary(velned, sizeof velned, u8Port);
  T_NMEA_vSleep(10);
}

void T_NMEA_vSetupNavmanSentences(NMEA_SENTENCE_RATE eSentenceRate, NMEA_PORT_INFO* pPort) {
  if (!bCanSend(pPort)) return;
  // The choices below are in rising priority: the requested set, then the diagnostic set for NMEA
  // output on port 3, then the test set while the system is in its inline test state.
  const int* rates = cNavmanRatesChart;
  if (eSentenceRate == NMEA_SENTENCE_RATE_DIAG)
    rates = bHasFix() ? cNavmanRatesDiag : cNavmanRatesDiagNoFix;
  else if (eSentenceRate == NMEA_SENTENCE_RATE_TEST)
    rates = cNavmanRatesTest;
  if (bNmeaOutOnPort3(pPort)) rates = cNavmanRatesDiag;
  if (T_NMEA_u32SystemState() == STATE_INLINE_TEST) rates = cNavmanRatesTest;
  for (int i = 0; i < 7; ++i) {
    char s[64];
    // For the diagnostic set with a fix, i = 0 gives "$PSRF103,04,00,05,01*": message 4 at an
    // interval of 5.
    std::snprintf(s, sizeof s, "$PSRF103,%02d,00,%02d,01*", cRateInitMsgNumber[i], rates[i]);
    vSendText(s, pPort->pSerialInfo->u8Port);
    T_NMEA_vSleep(10);
  }
}

// The optional cold start comes first so that the settings after it reach the restarted receiver.
// Reset kinds other than cold send no reset message here.
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort) {
  if (!bCanSend(pPort)) return;
  const U8 u8Port = pPort->pSerialInfo->u8Port;
  if (eNMEAReset == NMEA_RESET_COLD) {
    vSendBinary(UBX_ColdStart_Initialization, sizeof UBX_ColdStart_Initialization, u8Port);
    // Keeps the acquisition step at the end of this function from sending anything in automatic
    // mode after a cold start.
    s_bStartupAutoModeFix = TRUE;
    T_NMEA_vSleep(100);
  }
  T_NMEA_vSetupSentences(pPort, -3);
  U8 rate[14];
  // Has to agree with the table choice in T_NMEA_vSetupUBloxSentences, which tests the same
  // variable.
  vBuildMeasurementRate(rate, s_U32UbloxGPSFreq == UBLOX_INTERNAL_GPS_10HZ ? 100 : 200);
  vSendBinary(rate, sizeof rate, u8Port);
  T_NMEA_vSleep(100);
  vSendBinary(UBX_SBAS_Initialization, sizeof UBX_SBAS_Initialization, u8Port);
  T_NMEA_vSleep(100);
  vSendBinary(UBX_DisableWarnings, sizeof UBX_DisableWarnings, u8Port);
  T_NMEA_vSleep(10);
  U32 u32Mode = AUTO_MODE;
  if (!H_DATABASE_bFetchU32(FCID("SNAM"), &u32Mode, nullptr, nullptr)) u32Mode = AUTO_MODE;
  T_NMEA_vTransmitAcquisitionMode(u32Mode, TRUE, u8Port);
  T_NMEA_vSleep(10);
}

void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort) {
  if (!bCanSend(pPort)) return;
  const U8 u8Port = pPort->pSerialInfo->u8Port;
  // Both resets are the hot start sentence with a different last field: 4 for cold and 8 for
  // factory, against 1 for hot. Other reset kinds go straight to the sentence set-up.
  if (eNMEAReset == NMEA_RESET_COLD) {
    vSendText("$PSRF101,0,0,0,0,0,0,12,4*", u8Port);
    T_NMEA_vSleep(100);
  } else if (eNMEAReset == NMEA_RESET_FACTORY) {
    vSendText("$PSRF101,0,0,0,0,0,0,12,8*", u8Port);
    T_NMEA_vSleep(100);
  }
  T_NMEA_vSetupSentences(pPort, -3);
  vSendText("$PSRF103,00,6,00,0*", u8Port);
  T_NMEA_vSleep(100);
}

void T_NMEA_vNavmanSwitchToBinary(NMEA_PORT_INFO* pPort) {
  if (!bCanSend(pPort)) return;
  vSendText("$PSRF100,0,38400,8,1,0*", pPort->pSerialInfo->u8Port);
  // Waits for the queued sentence to go out before returning. It asks the receiver for 38400 baud,
  // and a port switched over too early would garble it.
  T_NMEA_vWaitTransmitted(pPort->pSerialInfo);
}

// Applies the acquisition setting to a u-blox receiver. The three fixed modes are sent at start-up
// only; automatic mode picks between normal and high sensitivity by whether there is a fix.
void T_NMEA_vTransmitAcquisitionMode(U32 u32AcquisitionMode, BOOLEAN bStartUp, U8 u8Port) {
  const U8* msg = nullptr;
  switch (u32AcquisitionMode) {
    case NORMAL_MODE:
    case FAST_MODE:
    case HIGH_SENSITIVITY:
      if (!bStartUp) return;
      msg = u32AcquisitionMode == NORMAL_MODE ? UBX_CFSRXM_NORM_Initialization
            : u32AcquisitionMode == FAST_MODE ? UBX_CFSRXM_FAST_Initialization
                                              : UBX_CFSRXM_HIGH_Initialization;
      vSendBinary(msg, 10, u8Port);
      // A fixed mode clears the latch, so a later change to automatic mode can send again.
      s_bStartupAutoModeFix = FALSE;
      return;
    case AUTO_MODE:
      // Without a fix the receiver is put in normal mode, unless the latch holds it back.
      if (!bHasFix()) {
        if (!s_bStartupAutoModeFix) vSendBinary(UBX_CFSRXM_NORM_Initialization, 10, u8Port);
      } else if (!bStartUp && !s_bStartupAutoModeFix) {
        // Sent once per latch: with a fix and outside start-up the receiver goes to high
        // sensitivity, and the flag then blocks repeats.
        vSendBinary(UBX_CFSRXM_HIGH_Initialization, 10, u8Port);
        s_bStartupAutoModeFix = TRUE;
      }
      return;
    default:
      return;
  }
}

U32 T_NMEA_u32UbloxGPSFreq(void) { return s_U32UbloxGPSFreq; }
void T_NMEA_vSetUbloxGPSFreq(U32 u32Freq) { s_U32UbloxGPSFreq = u32Freq; }

// Sets the latch and the countdown together. A countdown of 0 keeps the watch idle until a lost
// fix loads 40 again.
void T_NMEA_vSetStartupAutoModeFix(BOOLEAN b, U32 u32AcquisitionTimeOut) {
  s_bStartupAutoModeFix = b;
  s_u32AcquisitionTimeOut = u32AcquisitionTimeOut;
}
BOOLEAN T_NMEA_bStartupAutoModeFix(void) { return s_bStartupAutoModeFix; }

// The acquisition-mode watch of the internal receiver: 20 s of fix switch
// it to high sensitivity. A missing "IPFI" counts as no fix.
void T_NMEA_vWatchAcquisitionMode(NMEA_PORT_INFO* pPort) {
  // Counts down one step per call while there is a fix. Any call without one loads 40 again, so
  // the calls with a fix have to be consecutive.
  U32 u32Pfi = 0;
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &u32Pfi, nullptr, nullptr) || u32Pfi == 0) {
    s_u32AcquisitionTimeOut = 40;
    return;
  }
  U32 u32Mode = AUTO_MODE;
  if (!H_DATABASE_bFetchU32(FCID("SNAM"), &u32Mode, nullptr, nullptr)) return;
  // A fixed mode, a set latch or a finished countdown ends the call without counting.
  if (u32Mode != AUTO_MODE || s_bStartupAutoModeFix || s_u32AcquisitionTimeOut == 0) return;
  // Going from 1 to 0 triggers the message, so it is tried once per countdown.
  // T_NMEA_vTransmitAcquisitionMode then applies the stricter bHasFix, and with "IGSM" at 1 or
  // below it chooses normal mode instead of high sensitivity.
  if (--s_u32AcquisitionTimeOut == 0 && bSerial(pPort))
    T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, pPort->pSerialInfo->u8Port);
}

void T_NMEA_vMarkExternalConnected(NMEA_PORT_INFO* pPort) {
  s_bExtGPSConnected = TRUE;
  T_NMEA_vLockBaud(pPort);
}

// Restores the starting values of the statics, so that T_NMEA_vFirstGPSDetected registers its
// layers and tab anew.
void T_NMEA_vResetGpsForTest(void) {
  s_bGPSDetected = s_bExtGPSConnected = s_bStartupAutoModeFix = FALSE;
  s_u32AcquisitionTimeOut = 40;
  s_U32UbloxGPSFreq = 0;
}
