// The NMEA task's dealings with the devices on its ports: the sentence
// parser (t_nmea_parse.cpp), the port states and baud scan
// (t_nmea_baud.cpp), receiver identification and set-up (t_nmea_gps.cpp),
// and the compass and remote-dongle commands (t_nmea_compass.cpp).
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "graphics/nv_mercator.h"
#include "network/t_slp_client.h"
#include "nmea/t_nmea.h"

// ---- Sentence input -------------------------------------------------------------

// Four fields from *ppSentence (ddmm.mmmm, N/S, dddmm.mmmm, E/W), advanced
// past them; on success the position items are written. Either output may
// be null.
BOOLEAN T_NMEA_bParseLatLon(char** ppSentence, ITEM_PRIORITY GPSSourceWritePriority, double* pf_ParsedLat,
                            double* pf_ParsedLon);
// A WGS 84 position to "ILAT"/"ILON", "IMGV", "ILTD"/"ILND" and "IPOS";
// FALSE when it has no Mercator-metre form.
BOOLEAN T_NMEA_bUpdateLatLon(POSITION* NewPos, U32 TimeOfPos, ITEM_PRIORITY DBWritePriority);
LANG_TEXT T_NMEA_pFixType(void);
LANG_TEXT T_NMEA_pFixTypeFromEnum(GPSFixType fixEnum);
// The speed (m/s) the last RMC sentence carried, before any smoothing.
float T_NMEA_fLastRmcSpeed(void);
// The satellite-view slot item of index 0..19 ("ISA1".."ISA9", "ISAA".."ISAK").
FOURCHARID T_NMEA_fcidSatelliteSlot(int nIndex);
// The parser's state back to a fresh start (tests and benchmarks).
void T_NMEA_vResetParserForTest(void);

// ---- Port states and baud rates ---------------------------------------------------
// One 500 ms tick of every port (semaphore 82); may edit the wait list.
void T_NMEA_vHandleTimer(SEMA* waitList);
void T_NMEA_vHandleScanBaudRate(NMEA_SERIAL_INFO* pSerialInfo, int nMinShift, int nMaxShift);
void T_NMEA_vHandlePortStateMachine(PORT_INDEX ePortIndex);
void T_NMEA_vLockBaud(const NMEA_PORT_INFO* pPort);
// The probe an AIS receiver answers with its version.
constexpr const char* T_NMEA_cPollAIS = "$PSMT,0,0,0,2,appver,0*28";
// The start-up acquisition period, in ticks still to run (negative: over).
S8 T_NMEA_s8AcquisitionPeriod(void);
void T_NMEA_vSetAcquisitionPeriod(S8 s8Ticks);
// The task state the states share with the task body.
BOOLEAN T_NMEA_bNmeaOutOn(void);
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore);
void T_NMEA_vResetStatesForTest(void);
// Slot nIndex of the port table (null when empty or out of range).
NMEA_PORT_INFO* T_NMEA_pPortAt(int nIndex);
// Semaphore 111, once: positions will come (the navigation task's menus).
void T_NMEA_vReportGpsToNavigation(void);
BOOLEAN T_NMEA_bCompassIdentified(void);
void T_NMEA_vSetCompassIdentified(void);
// The compass as never heard: its next sentence identifies it again.
void T_NMEA_vForgetCompass(void);

// ---- Waits and the clock ------------------------------------------------------------
// Every wait of the NMEA modules goes through here, so that tests run the
// states on a clock of their own.
typedef void (*NMEA_SLEEP_FN)(TICKS sTicks);
typedef U32 (*NMEA_MILLIS_FN)(void);
void T_NMEA_vSleep(TICKS sTicks);
U32 T_NMEA_u32Millis(void);
void T_NMEA_vSetClock(NMEA_SLEEP_FN pfnSleep, NMEA_MILLIS_FN pfnMillis);
// Until the port's transmit queue is empty (polled every 100 ms), then
// 100 ms more.
void T_NMEA_vWaitTransmitted(const NMEA_SERIAL_INFO* pSerialInfo);
// Everything the NMEA modules send on a UART goes to the tap instead while
// one is set (tests, benchmarks).
typedef void (*NMEA_TRANSMIT_TAP)(U8 u8Port, const U8* pData, S32 nLength);
void T_NMEA_vSetTransmitTap(NMEA_TRANSMIT_TAP tap);
// The output passes made (once a second after the acquisition period).
U32 T_NMEA_u32TransmitPasses(void);

// ---- Receiver identification and set-up ------------------------------------------
enum UBLOX_ACQUISITION_MODE : U32 { NORMAL_MODE = 0, FAST_MODE = 1, HIGH_SENSITIVITY = 2, AUTO_MODE = 3 };
constexpr U32 UBLOX_INTERNAL_GPS_10HZ = 1;  // "SGPO"

void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pPort);
// The u-blox output configuration, then "$PUBX,04".
void T_NMEA_vIdentifyUBloxGPS(NMEA_PORT_INFO* pPort);
void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID);
void T_NMEA_vConfigureGPS(S32 eViewId);
void T_NMEA_vResetGPS(NMEA_RESET eNMEAReset, GPS_SOURCE_ID eSourceID);
void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, S32 eView);
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pPort);
void T_NMEA_vSetupNavmanSentences(NMEA_SENTENCE_RATE eSentenceRate, NMEA_PORT_INFO* pPort);
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vNavmanSwitchToBinary(NMEA_PORT_INFO* pPort);
void T_NMEA_vNavmanEnableSBAS(NMEA_PORT_INFO* pPort);
void T_NMEA_vTransmitAcquisitionMode(U32 u32AcquisitionMode, BOOLEAN bStartUp, U8 u8Port);
void T_NMEA_vTransmitCompassInitialization(void);
// The one-time registrations of the first detected receiver (the GPS
// diagnostic view, the "Nav" tab, semaphore 111).
void T_NMEA_vFirstGPSDetected(void);
BOOLEAN T_NMEA_bGPSDetectedOnce(void);
// The u-blox rate ("SGPO": 0 5 Hz, 1 10 Hz) and the start-up acquisition flags.
U32 T_NMEA_u32UbloxGPSFreq(void);
void T_NMEA_vSetUbloxGPSFreq(U32 u32Freq);
void T_NMEA_vSetStartupAutoModeFix(BOOLEAN b, U32 u32AcquisitionTimeOut);
BOOLEAN T_NMEA_bStartupAutoModeFix(void);
// The internal receiver's acquisition-mode watch (each tick while online).
void T_NMEA_vWatchAcquisitionMode(NMEA_PORT_INFO* pPort);
// The external port proved alive: noted and its channel locked.
void T_NMEA_vMarkExternalConnected(NMEA_PORT_INFO* pPort);
void T_NMEA_vResetGpsForTest(void);
extern const char* const GPS_Diagnostic_View[NUM_LANGUAGES];
// Draw function of the GPS diagnostic view.
void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// ---- Compass and remote dongle ------------------------------------------------------
enum COMPASS_MODE : S32 {
  COMPASS_TEST_MODE = 1,
  COMPASS_NORMAL_MODE = 2,
  COMPASS_DIAG_MODE = 3,
  COMPASS_ALL_MSG_MODE = 4
};
enum COMPASS_TEST : S32 {
  TEST_SEND_VERSION = 1,
  TEST_RUN_ZERO_TILT_CAL = 2,
  TEST_RUN_HARD_IRON_CAL = 3,
  TEST_STOP_HARD_IRON_CAL = 4,
  TEST_SEND_CAL_DATA = 5
};
enum COMPASS_MSG_TYPE : S32 { HDG_MSG = 1, PNR_MSG = 2 };
typedef struct {
  GENERIC_MESSAGE Header;
  S32 s32CompassCmd;
} COMPASS_MSG;

void T_NMEA_vSetCompassMode(COMPASS_MODE eMode);
void T_NMEA_vSetCompassBaudRate(S32 s32Baud);
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S32 s32RateInHz);
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest);
void T_NMEA_vSetQuorHDGRate(S8 s8HdgRate);
void T_NMEA_vSetQuorPnRRate(S8 s8PnrRate);
void T_NMEA_vSendQuorTestCmd(S8 s8Test);
BOOLEAN T_NMEA_bSetQuorCompassMode(S8 s8Mode);
void T_NMEA_vSetQuorBaudRate(S32 s32Baud);
void T_NMEA_vHandleBluetoothRemoteTxMessage(S32 eType, U8 u8Value);
// The compass's menu actions.
void T_NMEA_vCompassCalibrationStart(void);
void T_NMEA_vCompassCalibrationStop(void);
// TRUE while "Compass Calibration Stop" is the item in the tab.
BOOLEAN T_NMEA_bCompassCalibrating(void);
// The compass's menus, registered once when it is first heard.
void T_NMEA_vSetupCompassMenus(void);
// "Heading Offset" and "Heading Line" in the Nav tab, added (TRUE) or removed.
void T_NMEA_vSetupNavCompassMenus(BOOLEAN bAdd);
// The UART channel of the external port (3 unless the table says otherwise).
U8 T_NMEA_u8ExternalUart(void);
// Message-level checksum of "$...*": XOR between "$" and "*".
U8 T_NMEA_u8Checksum(const char* s);
