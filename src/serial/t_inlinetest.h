// INLINETESTTASK: the factory inline test on serial channel 3. A '?' at the
// start of a line on the free channel takes the unit into the test state
// (sonar, history, card and chart tasks shut down, the test layer shown,
// channels 0 and 2 taken) and from then on the station's framed one-letter
// commands are run: items read and written, wipes, the version, the GPS
// receiver's reset and one-time memory, messages, the chart files' check.
// Nothing received ever reaches a shell.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "common/nvr_msg.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "ui/u_keyboard.h"

void T_INLINETEST_vMain(void);
// Start of the task: status text, "TTST", the '?' lock on channel 3, the
// timer, "STTP".
void T_INLINETEST_vInit(void);
// Enters the test state (once; a second request changes nothing).
void T_INLINETEST_vEnterTestState(void);
// One request of mailbox 26 (the caller disposes of it).
void T_INLINETEST_vHandleMessage(GENERIC_MESSAGE* pMsg);
// Runs the frame receiver over what waits in channel 3's receive queue.
void T_INLINETEST_vHandleRX(void);
// Writes the text to channel 3.
void T_INLINETEST_vSendString(const char* pcText);
// Channel 3's receive queue in or out of the task's wait list.
void T_INLINETEST_vGrabRecieveQueue(void);
void T_INLINETEST_vReleaseRecieveQueue(void);
// TRUE once the test state was entered.
BOOLEAN T_INLINETEST_bInTest(void);
// The status text shown while no test runs.
const char* T_INLINETEST_pcStatus(void);
// The test screen's pieces: a status dialog; a keypad prompt with the last
// two key actions under it; the card test's line.
void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pcText);
void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pcPrompt, const char* pcLast, const char* pcPrev);
void T_INLINETEST_vDisplayMMC_TestResults(BITMAP* pBitmap);
// One of eight rows of the sonar test's lines (1 the top).
void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pcText, int nLine);
// Draw function of the layer IN_LINE_TEST_LAYER: the test in progress (its
// prompt, value and verdict) or the status text.
void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Test aid (the tests and the fuzz target): what 'x' (power-off) and 'e'
// (the settings and navigation stores wiped) do, instead of doing it; null
// restores the real actions.
void T_INLINETEST_vSetActions(void (*pfPowerOff)(void), void (*pfWipe)(void));
// Test aid: the test state's flag set without the entry's steps.
void T_INLINETEST_vMarkInTest(void);
// The test numbers of 't' (the test in progress).
enum TEST_TYPE : S32 {
  WAITING_FOR_TEST = 0,
  TESTING_KEYPAD = 1,
  TESTING_DISPLAY = 2,
  TESTING_CONTRAST = 3,
  TESTING_VCOM = 4,
  TESTING_BACK_LIGHT = 5,
  TESTING_BUZZER = 6,
  TESTING_SONAR = 7,
  TESTING_SPEED = 8,
  TESTING_TRANSDUCER_WATER_TEMPERATURE = 9,
  TESTING_SPEED_WATER_TEMPERATURE = 10,
  TESTING_ACCESSORY_PORT = 11,
  TESTING_BATTERY_VOLTAGE = 12,
  TESTING_NAND_MAP = 13,
  TESTING_NAND_SIM = 14,
  TESTING_INTERNAL_GPS = 15,
  TESTING_MMC = 16,
  TESTING_IF_MMC_CARD_PRESENT = 17,
  TESTING_EXTERNAL_NMEA = 18,
  TESTING_LCD_TEMP = 19,
  TESTING_ETHERNET = 20,
  TEST_SONAR_TUNING = 21,
  TEST_TRANSDUCER_ID = 22,
  TEST_EXT_ALARM = 23,
  TEST_GPS_POWER = 24,
  TEST_USB = 25,
  TEST_SONAR_VERSION = 26,
  RESERVED_7 = 27,
  RESERVED_8 = 28,
  RESERVED_9 = 29,
  RESERVED_10 = 30,
  TESTING_FINISHED_PASS = 31,
  TESTING_FINISHED_FAIL = 32,
  TESTING_MSS_POD_ROTATE = 33,
  TESTING_MSS_POD_FINDHOME = 34,
  TESTING_MSS_POD_SPEED = 35,
  TESTING_STM32_DEPLOY = 36,
  TESTING_STM32_RETRACT = 37,
  TESTING_STM32_FINDHOME = 38,
  TESTING_STM32_DEPLOY_BUTTON = 39,
  TESTING_STM32_RETRACT_BUTTON = 40,
  TESTING_STM32_INLINETEST_MODE = 41,
};

// The test parameter record (264 bytes, little-endian, the start of the
// 508-byte sonar data block "sonar.dat").
struct V3_BEAM_DATA {
  S16 s16TransmitFrequency, s16RecieverNumber, s16Bandwidth, s16MinSignalLevel, s16MaxSignalLevel, s16MinDepth,
      s16MaxDepth, s16NoiseFloor, as16Reserve[6];
};
struct V3_TEST_PARAMETERS {
  U32 u32Version_X10;  // 30 for this layout
  S16 s16MaxSpeed, s16MinSpeed, s16MaxTransducerTemp, s16MinTransducerTemp, s16MaxPaddleWheelTemp,
      s16MinPaddleWheelTemp, s16MaxVoltage, s16MinVoltage, s16SatelliteNo, s16MinCNOvalue, s16MaxCNOvalue;
  U8 u8NumberMMC_Slots, u8NumberSonarBeams;
  S16 as16Reserve[6];
  V3_BEAM_DATA aBeamData[8];
};
constexpr U32 V3_RECORD_SIZE = 264;
void U_INLINETEST_vEncodeRecord(const V3_TEST_PARAMETERS& r, U8* pu8Bytes);
void U_INLINETEST_vDecodeRecord(const U8* pu8Bytes, V3_TEST_PARAMETERS* pRecord);
// Fills the record from the stored sonar data block; a V1 (304 bytes) or
// V2 (476 bytes) record is converted, stored back as the current one and
// "STTP" set to the user sequence's tests (0x4002CBF7).
void U_INLINETEST_vLoadTestParametersUserTest(V3_TEST_PARAMETERS* pRecord);

// 't': runs the test the argument names (a number, then up to 16
// comma-separated fields) and leaves its reply in the buffer; a test it does
// not run answers the whole argument.
BOOLEAN T_INLINETEST_bRunTest(char* pBuffer);
// A key event of the test in progress (resource 37 held by the caller).
void T_INLINETEST_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// The test timer's event for the test in progress.
void T_INLINETEST_vHandleTimer(void);
// Test aid: the first period the test timer was last started with (ms).
U32 T_INLINETEST_u32TimerStartMs(void);
// The user-driven sequence from the test on: the test or the next one the
// factory run passed ("STTP"), with the stored record's limits.
void T_INLINETEST_vRunUserTest(S32 s32Test);
// The record and the passed-tests mask the user sequence runs with (what
// U_INLINETEST_vLoadTestParametersUserTest and "STTP" give).
void T_INLINETEST_vSetTestParameters(const V3_TEST_PARAMETERS& r, U32 u32Passed);
// A rotating-sonar pod test's result on channel 3 (5: "Encoder Count = n").
void T_INLINETEST_vMSSTestResults(S32 s32Result, S32 s32Position);
// Test aid (the fuzz target): the measuring tests poll at most this long.
void T_INLINETEST_vTestCapPolls(U32 u32Ms);
// The timer step of the sonar beam test: a test ping, its evaluation, and
// once the verdict is in its report "Sonar Test Pass|Fail,signal,depth,noise".
void T_INLINETEST_HandleTestSonarBeam(void);
// The test in progress (0 while none runs).
S32 T_INLINETEST_s32CurrentTest(void);
// Has the NVRAM task store the 508-byte sonar data block ("sonar.dat");
// FALSE without the task or its answer.
BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pBlock);
// The chart checksum list, under the base directory.
const char* T_INLINETEST_pcChecksumList(void);
