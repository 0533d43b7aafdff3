// Task body of NMEATASK, its port table and the helpers every NMEA module
// shares (checksums, transmit, position text).
#pragma once

#include <cstddef>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "kernel/l_types.h"
#include "graphics/nv_mercator.h"

// The sources of position and AIS data, shared with navigation and
// networking; "SGPP" (the user's choice) and "CGPS" (in use) hold them.
enum GPS_SOURCE_ID : S32 {
  ID_INVALID = 0,
  ID_NETWORK_GPS = 4,
  ID_GATEWAY_ATTACHED_GPS = 5,
  ID_EXTERNAL_GPS = 6,
  ID_INTERNAL_GPS = 7,
  ID_REMOTE_EXTERNAL_GPS = 8,
  ID_REMOTE_INTERNAL_GPS = 9,
  ID_NMEA2K_GPS = 10,
  ID_EXTERNAL_AIS = 11,
  ID_EXTERNAL_AIS2 = 12,
  ID_AUTO_SELECT = 13
};

enum PORT_INDEX : S32 {
  PORT_INDEX_INVALID = -1,
  PORT_INDEX_NETWORK_GPS = 0,
  PORT_INDEX_GATEWAY_GPS = 1,
  PORT_INDEX_EXTERNAL_GPS = 2,
  PORT_INDEX_INTERNAL_GPS = 3,
  PORT_INDEX_REMOTE_EXTERNAL_GPS = 4,
  PORT_INDEX_REMOTE_INTERNAL_GPS = 5,
  PORT_INDEX_EXTERNAL_AIS = 6,
  PORT_INDEX_EXTERNAL_AIS2 = 7,
  PORT_INDEX_NMEA2K_GPS = 8,
  PORT_INDEX_MAX = 9
};

enum NMEA_PORT_TYPE : S32 {
  NMEA_PORT_TYPE_SERIAL = 0,
  NMEA_PORT_TYPE_NETWORK = 1,
  NMEA_PORT_TYPE_GATEWAY = 2,
  NMEA_PORT_TYPE_NMEA2K = 3
};

enum NMEA_STATE : S32 {
  NMEA_STATE_OFFLINE = 0,
  NMEA_STATE_SCAN = 1,
  NMEA_STATE_DETECT = 2,
  NMEA_STATE_IDENT = 3,
  NMEA_STATE_INIT = 4,
  NMEA_STATE_RESET = 5,
  NMEA_STATE_BAUDRATE = 6,
  NMEA_STATE_NAVMAN_SBAS_1 = 7,
  NMEA_STATE_NAVMAN_SBAS_2 = 8,
  NMEA_STATE_NAVMAN_SBAS_3 = 9,
  NMEA_STATE_ONLINE = 10
};

enum GPS_TYPE : S32 {
  GPS_TYPE_DISCONNECTED = 0,
  GPS_TYPE_LEGACY = 1,
  GPS_TYPE_UBLOX = 2,
  GPS_TYPE_NAVMAN = 3,
  GPS_TYPE_TESEOII = 4,
  GPS_TYPE_COMPASS = 5
};

enum NMEA_SENTENCE_RATE : S32 {
  NMEA_SENTENCE_RATE_UNKNOWN = 0,
  NMEA_SENTENCE_RATE_DIAG = 1,
  NMEA_SENTENCE_RATE_TEST = 2,
  NMEA_SENTENCE_RATE_CHART = 3
};

enum NMEA_RESET : S32 { NMEA_RESET_NONE = 0, NMEA_RESET_COLD = 1, NMEA_RESET_HOT = 2, NMEA_RESET_FACTORY = 3 };

enum NMEA_RECEIVE_STATE : S32 {
  WAITING_DOLLAR = 0,
  WAITING_STAR = 1,
  WAITING_CHECKSUM1 = 2,
  WAITING_CHECKSUM2 = 3,
  WAITING_SCHAR2 = 4,
  WAITING_CLASS = 5,
  WAITING_ID = 6,
  WAITING_LENGTH1 = 7,
  WAITING_LENGTH2 = 8,
  WAITING_PAYLOAD = 9,
  WAITING_CHECKSUMA = 10,
  WAITING_CHECKSUMB = 11,
  WAITING_NM_SCHAR2 = 12,
  WAITING_NM_LENGTH1 = 13,
  WAITING_NM_LENGTH2 = 14,
  WAITING_NM_PAYLOAD = 15,
  WAITING_NM_CHECKSUM1 = 16,
  WAITING_NM_CHECKSUM2 = 17
};

constexpr int NMEA_FRAME_SIZE = 150;

// The framer's state of one serial port; a frame may span many wake-ups.
typedef struct {
  NMEA_RECEIVE_STATE eReceiveState;
  int nCharCount;  // bytes in sSentence
  // A sentence: the text after "$" or "!"; a binary frame: every byte from
  // its first sync byte on.
  char sSentence[NMEA_FRAME_SIZE];
  U8 cGivenChecksum;
  U8 cRunningChecksum;
  U32 u32LengthLSW;
  U32 u32Length;  // UBX payload length
  U8 cGivenChecksumA;
  U8 cRunningChecksumA;
  U8 cGivenChecksumB;
  U8 cRunningChecksumB;
  U16 u16Length;  // SiRF payload length
  U16 u16RunningChecksum;
  U16 u16GivenChecksum;
} RX_PARSE_INFO;

typedef struct {
  U8 u8Port;  // UART channel 0..3
  U8 u8BaudRateIndex;
  U8 u8BaudShiftCounter;
  int nBaudRate;
  int nNewBaudRate;
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;  // 0: the port sends nothing
} NMEA_SERIAL_INFO;

typedef struct {
  NMEA_STATE eState;
  GPS_TYPE eGPSType;
  NMEA_PORT_TYPE ePortType;
  NMEA_SENTENCE_RATE eSentenceRate;
  GPS_SOURCE_ID eSourceID;
  ITEM_PRIORITY GPSWritePriority;
  BOOLEAN bDataReceived;
  BOOLEAN bSentenceReceived;
  BOOLEAN bBinaryMsgReceived;
  BOOLEAN bConfiguredNavmanSBAS;
  BOOLEAN bChannelIsAIS;
  BOOLEAN bCalculateCOG;
  BOOLEAN bReceivedVELNED;
  float fLastCOG;  // degrees
  FOURCHARID fcidGPSStatus;  // 0: none
  int nDataTimeout;
  int nStateTimeout;
  int nWarmStarts;
  U32 u32PFI;
  float fPositionError;  // metres
  int* pnSatsInUse;
  NMEA_SERIAL_INFO* pSerialInfo;  // serial ports only
  RX_PARSE_INFO* pRxParseInfo;    // serial ports only
  double RMC_Lat, RMC_Lon, RMC_pre_Lat, RMC_pre_Lon;
} NMEA_PORT_INFO;

typedef struct {
  BOOLEAN bLocked;  // the baud scan leaves this channel's rate alone
  BOOLEAN bTimedOutLock;
} PORT_SCAN_STATUS;

// ---- Messages of mailbox 19 -------------------------------------------------
typedef struct {
  GENERIC_MESSAGE Header;
  GPS_SOURCE_ID eSourceID;
} GPS_DETECT_MSG;

typedef struct {
  GENERIC_MESSAGE Header;
  S32 eView;  // LAYER_ID; -3: the view shown when handled
} GPS_RATE_MSG;

typedef struct {
  GENERIC_MESSAGE Header;
  GPS_SOURCE_ID eSourceID;
  NMEA_RESET eNMEAReset;
} GPS_RESET_MSG;

typedef struct {
  GENERIC_MESSAGE Header;
  char* cpMessage;  // heap string; the task frees it
} NMEA_NETWORK_MESSAGE;

typedef struct {
  GENERIC_MESSAGE Header;
  FOURCHARID fcid;
  DB_DATA_TYPE dbdata;
  DATA_TYPE dtype;
} NMEA2K_MESSAGE;

// ---- The task -----------------------------------------------------------------
void T_NMEA_vMain(void);
// Start-up up to the timer: "TNME", defaults, subscriptions, the port table
// and the channel requests.
void T_NMEA_vInit(void);
// One message of mailbox 19 (the caller releases it).
void T_NMEA_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The action of one semaphore of the wait list (which it may edit; 9 slots
// and the terminating 0).
void T_NMEA_vHandleSemaphore(SEMA sema, SEMA* pWaitList);
void T_NMEA_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);

// ---- Port table ---------------------------------------------------------------
PORT_INDEX T_NMEA_eGetPortIndex(GPS_SOURCE_ID eSourceID);
// The port of a source, or null for an id of no port or an empty slot.
NMEA_PORT_INFO* T_NMEA_pGetPortInfo(GPS_SOURCE_ID eSourceID);
// The row of the initialisation table for a source; -1 for none.
int T_NMEA_nFindInitializationDataIndex(GPS_SOURCE_ID eID);
// (Re)initialises a port and returns it; null for a source without one.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID);
// Scan bookkeeping of UART channel 0..3 (null outside).
PORT_SCAN_STATUS* T_NMEA_pPortStatus(U8 u8Channel);
// The cached system state "CCST" and the pass-through flag.
U32 T_NMEA_u32SystemState(void);
BOOLEAN T_NMEA_bEchoReceivedData(void);
// Forgets the port table and task state (tests: a fresh task).
void T_NMEA_vResetForTest(void);

// ---- Helpers shared by the NMEA modules ---------------------------------------
// From the first "$": the XOR of the text up to the first "*" written after
// that "*" as two upper-case hexadecimal digits, CR, LF and NUL. The buffer
// must have room for five bytes after the "*".
void T_NMEA_vAppendChecksum(char* s);
// CK_A, CK_B of a UBX frame (sync, class, id, little-endian length,
// payload) stored after the payload.
void T_NMEA_vAppendUBloxChecksum(U8* pData);
// The 15-bit sum of a SiRF frame's payload (big-endian length at bytes 2
// and 3) stored big-endian after the payload.
void T_NMEA_vAppendNavmanChecksum(U8* pData);
void T_NMEA_vTransmitConfigString(const char* s, U8 u8Port);
void T_NMEA_vTransmitConfigBinary(const U8* s, S32 nLength, U8 u8Port);
// On UART channel 3.
void T_NMEA_vTransmitString(const char* s);
// "ddmm.mmmm,N,dddmm.mmmm,E," (27 characters and a NUL at most).
void T_NMEA_vPrintPosition(POSITION pos, char* string);
// A sentence that did not come through the framer (network) meets its
// rules: at most 149 printable characters and, when it ends in "*hh", a
// checksum that matches. The text is the one after "$" or "!".
BOOLEAN T_NMEA_bSentenceIsSound(const char* pcText);

// ---- Reception and framing ---------------------------------------------------
// The most elements the task takes from a receive queue for one call of the
// framer: the depth of the internal receiver's queue, so that a wake-up
// finding it full frames it in one go (the others are of about that depth
// or less).
constexpr int NMEA_RX_BLOCK = 1024;
// Empties the receive queue of a serial port through the framer.
void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pNMEAPortInfo);
// One 16-bit receive-queue element through the port's framer (the port has
// its RX_PARSE_INFO).
void T_NMEA_vFrameElement(NMEA_PORT_INFO* pPort, U16 u16Element);
// The same for n elements in a row.
void T_NMEA_vFrameElements(NMEA_PORT_INFO* pPort, const U16* pElements, size_t n);
// The course filter of u-blox velocity: the depth N of the low-pass filter
// (1: take the course as it is).
int T_NMEA_nGetLowPassFilterTimeConstant(float fHeadingAccuracy, float fVelSquared);
// One velocity into the filtered course fLastCOG of the port; returns the
// heading to write ("IHDG"), or NAN to write "IHDG" again as it stands.
float T_NMEA_fFilterCourse(NMEA_PORT_INFO* pPort, float fVelN, float fVelE, float fHeadingAccuracy);
// The texts of the two u-blox configuration answers (factory test).
const char* T_NMEA_pcEfuseOtpString(void);
const char* T_NMEA_pcEfuseLlcString(void);
void T_NMEA_vClearEfuse(void);
// Every sentence on its way to the parser, from the framer, the network
// port and the NMEA 2000 GPS; the tap sees each first (tests, benchmarks).
void T_NMEA_vDeliverSentence(char* pcSentence, NMEA_PORT_INFO* pPort);
typedef void (*NMEA_SENTENCE_TAP)(const char* pcSentence, NMEA_PORT_INFO* pPort);
void T_NMEA_vSetSentenceTap(NMEA_SENTENCE_TAP tap);

// ---- Calls into the later modules (their contracts already hold) --------------
// Hands a framed sentence to the sentence parser.
void T_NMEA_vParseSentence(char* sentence, NMEA_PORT_INFO* pPort);
// Whether a framed sentence (the text after its start character) is an AIS
// receiver's: "VDM", "VDO", "BBM" or "ABM" formatters, or a "PSMT" one.
BOOLEAN T_NMEA_bIsAisSentence(const char* pSentence);
// A receiver proved alive: fix indicator and "CGPS" refreshed with the
// port's priority, its type at least legacy, its status item written.
void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pPort);
// The same in two steps, for a caller that writes a message's items in one
// database batch: the records inside it; after it, the first detection's
// registrations and the vessels' closest approaches. Those take other
// locks (the AIS targets' among them) that their holders keep while they
// read the database, so they must never be taken while a batch holds it.
void T_NMEA_vGPSDetectedRecords(NMEA_PORT_INFO* pPort);
void T_NMEA_vGPSDetectedAfterRecords(void);
// Sends the SiRF set-NMEA message on the port and waits for it to leave.
void T_NMEA_vNavmanSwitchToNMEA(NMEA_PORT_INFO* pPort);
// Commands the device on a serial port to a rate and follows with the UART.
void T_NMEA_vChangeBaudRate(int nBaudRate, GPS_TYPE* peGPSType, NMEA_SERIAL_INFO* pSerialInfo);
// Shares a sentence (text after "$") with the network's clients.
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID);
// Whether any client takes this unit's sentences: a sentence made only for
// them need not be made while none does.
BOOLEAN T_NMEA_bAnyNetworkDestination(void);
// The SiRF set-NMEA-protocol message (32 bytes, checksum filled in).
const U8* T_NMEA_pu8NavmanSetNmeaMessage(void);
constexpr int NAVMAN_SET_NMEA_SIZE = 32;
