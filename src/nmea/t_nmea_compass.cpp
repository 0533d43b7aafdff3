// Commands to the two devices that may sit on the external port instead of
// a GPS: the electronic compass ("$PQDV150".."$PQDV154") and the remote's
// dongle ("$PQDV126".."$PQDV129"), the compass's menus, and its two-step
// hard-iron calibration driven from the "Accessories" tab.
//
// Values outside their ranges send nothing. The posting functions run on
// any task; the mailbox commands on the NMEA task; the calibration actions
// on the menu's thread, sharing only the external port's queues with the
// NMEA task. The calibration stop waits for the compass a bounded number of
// times: a compass that never answers leaves "Compass Calibration Stop" in
// place for another try rather than hold the menu.
#include <cstdio>
#include <cstring>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "nmea/t_nmea_gps.h"
#include "serial/t_btremote_msg.h"
#include "serial/u_uart.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

// The same text array is given when a menu item is registered and when it is removed, so both
// calls must name the same one.
const char* const Heading_Offset[NUM_LANGUAGES] = UI_TEXT(Heading_Offset);
const char* const Heading_Line[NUM_LANGUAGES] = UI_TEXT(Heading_Line);
const char* const Compass_Off[NUM_LANGUAGES] = UI_TEXT(Compass_Off);
const char* const Compass_On[NUM_LANGUAGES] = UI_TEXT(Compass_On);
const char* const HDG_Frequency[NUM_LANGUAGES] = UI_TEXT(HDG_Frequency);
const char* const Compass_Calibration_Start[NUM_LANGUAGES] = UI_TEXT(Compass_Calibration_Start);
const char* const Compass_Calibration_Stop[NUM_LANGUAGES] = UI_TEXT(Compass_Calibration_Stop);
const char* const Compass_Pitch[NUM_LANGUAGES] = UI_TEXT(Compass_Pitch);
const char* const Compass_Roll[NUM_LANGUAGES] = UI_TEXT(Compass_Roll);
const char* const Compass_Heading[NUM_LANGUAGES] = UI_TEXT(Compass_Heading);

// Together these bound the wait in T_NMEA_vCompassCalibrationStop: 10 tries of up to 10 ticks, so
// 100 ticks for a silent compass, besides the fixed sleep.
constexpr int STOP_TRIES = 10;
constexpr S32 ANSWER_TICKS = 10;

// Set when a calibration starts and cleared once the compass has answered the stop, so it stays
// true through failed attempts to stop.
bool s_bCalibrating = false;

// The format must take exactly one long and end in '*', where the checksum follows. A rate of 5
// with the HDG format gives "$PQDV153,5*" before the checksum. Five bytes of the buffer are held
// back for it.
void vSendCompass(const char* pcFormat, long v) {
  char s[40];
  std::snprintf(s, sizeof s - 5, pcFormat, v);
  T_NMEA_vAppendChecksum(s);
  T_NMEA_vTransmitConfigString(s, T_NMEA_u8ExternalUart());
}

void vPostCompass(U32 u32Cmd, S32 s32Value) {
  auto* m = static_cast<COMPASS_MSG*>(H_MEMORY_pvMalloc(sizeof(COMPASS_MSG)));
  if (m == nullptr) return;
  *m = COMPASS_MSG{};
  m->Header.Cmd = static_cast<CMD_ID>(u32Cmd);
  m->s32CompassCmd = s32Value;
  // On success the message belongs to the receiver of the mailbox; on failure it is still ours and
  // is freed here. A full mailbox or a failed allocation drops the command without telling the
  // caller.
  if (L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

QUEUE qExternalReceive(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  return p != nullptr && p->pSerialInfo != nullptr ? p->pSerialInfo->RxDataQueue : Q_RECEIVE_UART3;
}

}  // namespace

// Falls back to UART 3 while the external port has no serial data, matching the receive queue that
// qExternalReceive falls back to.
U8 T_NMEA_u8ExternalUart(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  return p != nullptr && p->pSerialInfo != nullptr ? p->pSerialInfo->u8Port : 3;
}

// XOR of the characters between '$' and '*', both left out: "$AB*" gives 0x41 ^ 0x42 = 0x03.
// Without a '*' it runs to the end of the text, and without a '$' the result is 0. Digits after
// the '*' do not count, so a finished sentence gives the same value.
U8 T_NMEA_u8Checksum(const char* s) {
  const char* p = std::strchr(s, '$');
  U8 x = 0;
  if (p == nullptr) return 0;
  for (++p; *p != '\0' && *p != '*'; ++p) x ^= static_cast<U8>(*p);
  return x;
}

// ---- Posting functions ------------------------------------------------------------------------

void T_NMEA_vSetCompassMode(COMPASS_MODE eMode) { vPostCompass(CMD_ID_COMPASS_MODE_CMD, eMode); }
void T_NMEA_vSetCompassBaudRate(S32 s32Baud) { vPostCompass(CMD_ID_COMPASS_BAUD_RATE, s32Baud); }
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest) { vPostCompass(CMD_ID_COMPASS_TEST_CMD, eTest); }

// A message type other than these two posts nothing.
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S32 s32RateInHz) {
  if (eMsg == HDG_MSG)
    vPostCompass(CMD_ID_COMPASS_HDG_RATE, s32RateInHz);
  else if (eMsg == PNR_MSG)
    vPostCompass(CMD_ID_COMPASS_PNR_RATE, s32RateInHz);
}

// ---- Commands -----------------------------------------------------------------------------------

void T_NMEA_vSetQuorHDGRate(S8 s8HdgRate) {
  if (s8HdgRate >= 1 && s8HdgRate <= 10) vSendCompass("$PQDV153,%ld*", s8HdgRate);
}

void T_NMEA_vSetQuorPnRRate(S8 s8PnrRate) {
  if (s8PnrRate >= 1 && s8PnrRate <= 10) vSendCompass("$PQDV154,%ld*", s8PnrRate);
}

void T_NMEA_vSendQuorTestCmd(S8 s8Test) {
  if (s8Test >= TEST_SEND_VERSION && s8Test <= TEST_SEND_CAL_DATA) vSendCompass("$PQDV151,%ld*", s8Test);
}

BOOLEAN T_NMEA_bSetQuorCompassMode(S8 s8Mode) {
  if (s8Mode < COMPASS_TEST_MODE || s8Mode > COMPASS_ALL_MSG_MODE) return FALSE;
  vSendCompass("$PQDV150,%1ld*", s8Mode);
  if (s8Mode == COMPASS_TEST_MODE) return TRUE;
  U16 u16Element = 0;
  // TRUE means that something arrived on the external port within ANSWER_TICKS. One element is
  // taken from the queue and dropped without a look at its value. Test mode returns earlier and
  // expects no answer.
  return L_QUEUE_GetWaitTicks(qExternalReceive(), &u16Element, ANSWER_TICKS) == lsSUCCESS ? TRUE : FALSE;
}

void T_NMEA_vSetQuorBaudRate(S32 s32Baud) {
  // These are the three rates the port scan tries, so a compass set here can be found again by the
  // scan.
  if (s32Baud != 4800 && s32Baud != 9600 && s32Baud != 38400) return;
  vSendCompass("$PQDV152,%ld*", s32Baud);
  NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  if (p == nullptr || p->pSerialInfo == nullptr) return;
  // Both rates are set, so the ONLINE state sees no difference and does not start a rate change of
  // its own.
  p->pSerialInfo->nBaudRate = p->pSerialInfo->nNewBaudRate = s32Baud;
  U_UART_bChangeBaudRate(p->pSerialInfo->u8Port, static_cast<U32>(s32Baud));
}

void T_NMEA_vHandleBluetoothRemoteTxMessage(S32 eType, U8 u8Value) {
  const NMEA_PORT_INFO* p = T_NMEA_pGetPortInfo(ID_EXTERNAL_GPS);
  if (p == nullptr || p->pSerialInfo == nullptr) return;
  int nNumber = 0;
  switch (eType) {
    case BLUETOOTH_TYPE_SET_MODE: nNumber = 126; break;
    case BLUETOOTH_TYPE_STATUS: nNumber = 127; break;
    case BLUETOOTH_TYPE_BAUDRATE: nNumber = 128; break;
    case BLUETOOTH_TYPE_POLLINGRATE: nNumber = 129; break;
    default: return;
  }
  char s[32];
  // The value goes out as at least two hex digits: a baud rate message with value 10 becomes
  // "$PQDV128,0a*". An unknown type has already returned, with nothing sent or posted.
  std::snprintf(s, sizeof s - 5, "$PQDV%d,%02x*", nNumber, u8Value);
  T_NMEA_vAppendChecksum(s);
  T_NMEA_vTransmitConfigString(s, p->pSerialInfo->u8Port);
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvMalloc(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  if (m == nullptr) return;
  *m = MSG_BLUETOOTH_REMOTE_GENERIC{};
  m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m->eMsgtype = BLUETOOTH_TYPE_CHECKSUM;
  // The remote's task is told the checksum of the sentence just sent. It is computed from the
  // finished text, which works because T_NMEA_u8Checksum stops at the '*'.
  m->u8Value = T_NMEA_u8Checksum(s);
  if (L_MBOX_Send(M_BT_REMOTE, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// ---- Calibration ----------------------------------------------------------------------------------

void T_NMEA_vCompassCalibrationStart(void) {
  // The compass is put into test mode before the calibration command, with a short pause between
  // the two. No answer is awaited, so the menu changes to the stop item even if no compass is
  // listening.
  T_NMEA_bSetQuorCompassMode(COMPASS_TEST_MODE);
  T_NMEA_vSleep(10);
  T_NMEA_vSendQuorTestCmd(TEST_RUN_HARD_IRON_CAL);
  U_MENU_bUnregisterMainMenuItem(Compass_Calibration_Start, Startup_Accessories);
  U_MENU_bRegisterMainActionMenu(Compass_Calibration_Stop, Startup_Accessories, MENU_COMPASS_CALIBRATION,
                                 T_NMEA_vCompassCalibrationStop, FALSE, M_ADVANCED);
  s_bCalibrating = true;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NMEA_vCompassCalibrationStop(void) {
  T_NMEA_vSendQuorTestCmd(TEST_STOP_HARD_IRON_CAL);
  T_NMEA_vSleep(500);
  bool bAnswered = false;
  // The return to normal mode is sent again on each try, and the loop ends with the first answer.
  for (int i = 0; i < STOP_TRIES && !bAnswered; ++i) bAnswered = T_NMEA_bSetQuorCompassMode(COMPASS_NORMAL_MODE);
  // The menu item and s_bCalibrating are left as they are, so choosing the stop item again repeats
  // the whole sequence from the stop command on.
  if (!bAnswered) {
    log_me("NMEA: the compass did not answer the end of its calibration (%d tries)", STOP_TRIES);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  U_MENU_bUnregisterMainMenuItem(Compass_Calibration_Stop, Startup_Accessories);
  U_MENU_bRegisterMainActionMenu(Compass_Calibration_Start, Startup_Accessories, MENU_COMPASS_CALIBRATION,
                                 T_NMEA_vCompassCalibrationStart, FALSE, M_ADVANCED);
  s_bCalibrating = false;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

BOOLEAN T_NMEA_bCompassCalibrating(void) { return s_bCalibrating ? TRUE : FALSE; }

void T_NMEA_vSetupNavCompassMenus(BOOLEAN bAdd) {
  // These tables are static because their addresses are handed to the menu and must remain valid
  // after this function returns. aOnOff and aOnOffValues are matched by index: off is 0, on is 1.
  static const MENU_LIMITS offsetLimits = {U_NONE, -30.0f, 30.0f, 1.0f};
  static const LANG_TEXT aOnOff[] = {Compass_Off, Compass_On};
  static const U32 aOnOffValues[] = {0, 1};
  if (!bAdd) {
    U_MENU_bUnregisterMainMenuItem(Heading_Offset, Nav_Tab);
    U_MENU_bUnregisterMainMenuItem(Heading_Line, Nav_Tab);
    return;
  }
  U_MENU_bRegisterMainSliderMenu(Heading_Offset, Nav_Tab, MENU_HEADING_OFFSET, FCID("SCHO"), &offsetLimits, nullptr,
                                 nullptr, nullptr, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Heading_Line, Nav_Tab, MENU_HEADING_LINE, FCID("SNHL"), 2, aOnOff, aOnOffValues,
                                   M_ADVANCED);
}

// The heading rate of 5 is sent to the compass whether or not the service menus are shown. The
// rate slider and the calibration item appear when "SMSU" is fetched and TRUE; a failed fetch
// leaves them out.
void T_NMEA_vSetupCompassMenus(void) {
  T_NMEA_vSetupNavCompassMenus(TRUE);
  T_NMEA_vSetQuorHDGRate(5);
  BOOLEAN bService = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SMSU"), &bService, nullptr, nullptr) && bService) {
    // The same 1 to 10 that T_NMEA_vSetQuorHDGRate accepts, so the slider cannot offer a rate that
    // would be refused.
    static const MENU_LIMITS rateLimits = {U_NONE, 1.0f, 10.0f, 1.0f};
    // Stores the rate just sent to the compass, so the slider starts from the value in use.
    H_DATABASE_bUpdateEverythingS32(FCID("CHDR"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bRegisterForDataWithConditions(FCID("CHDR"), M_NMEA, TRUE, FALSE, FALSE);
    U_MENU_bRegisterMainSliderMenu(HDG_Frequency, Setup, static_cast<MENU_PRIORITY>(-1), FCID("CHDR"), &rateLimits,
                                   nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterMainActionMenu(Compass_Calibration_Start, Startup_Accessories, MENU_COMPASS_CALIBRATION,
                                   T_NMEA_vCompassCalibrationStart, FALSE, M_ADVANCED);
  }
  // The value stored in these three entries is itself a field code, marked D_FCID, with the text
  // to show beside it. The semaphore is signalled after the last of them, when the whole set is in
  // place.
  H_DATABASE_bUpdateEverythingU32(FCID("BPTH"), FCID("IPTH"), P_NORMAL, D_FCID, Compass_Pitch, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("BROL"), FCID("IROL"), P_NORMAL, D_FCID, Compass_Roll, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("BHDI"), FCID("IHDC"), P_NORMAL, D_FCID, Compass_Heading, DB_TIMEOUT_NEVER);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}
