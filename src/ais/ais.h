// AIS decoding: a VDM sentence of a receiver becomes the record of one vessel
// in the AIS target table. The table itself (its queries, CPA and the alarm)
// is the navigation's (nav/t_nmea_ais.h); this module only fills it.
#pragma once

#include "kernel/l_types.h"

typedef U32 ERRORCODE;
// Seconds of the database item "IDTM".
typedef U32 UT_TIMEOFS;

constexpr ERRORCODE AIS_SUCCESS = 0x80000000u;
constexpr ERRORCODE AIS_ERR_BAD_FIELD = 0x10000830u;   // a field of the sentence is wrong
constexpr ERRORCODE AIS_ERR_NOT_HANDLED = 0x10000804u; // message type not decoded
constexpr ERRORCODE AIS_ERR_NOT_MERGED = 0x10000801u;  // nothing taken over or stored

constexpr int AIS_MAX_TARGETS = 150;
// A target not heard from for this many seconds is dropped.
constexpr U32 AIS_TARGET_TIMEOUT_S = 960;
// Payload characters one message may collect over its sentences.
constexpr int AIS_REASSEMBLY_SIZE = 128;
// Characters of one sentence field.
constexpr int AIS_MAX_FIELD = 63;

typedef enum : S32 {
  UNDER_WAY_USING_ENGINE = 0,
  AT_ANCHOR = 1,
  NOT_UNDER_COMMAND = 2,
  RESTRICTED_MAN = 3,
  CONSTRAINED_BY_DRAUGHT = 4,
  MOORED = 5,
  AGROUND = 6,
  ENGAGED_IN_FISHING = 7,
  UNDER_WAY_SAILING = 8,
  FOR_FUTURE_HSC = 9,
  FOR_FUTURE_WIG = 10,
  FOR_FUTURE_11 = 11,
  FOR_FUTURE_12 = 12,
  FOR_FUTURE_13 = 13,
  FOR_FUTURE_14 = 14,
  NAV_STATUS_NOT_DEFINED = 15
} enNavStatus;

typedef enum : S32 { GREATER_TEN_METERS = 0, LOWER_TEN_METERS = 1 } enPosAccuracy;

typedef enum : S32 {
  MMSI_FLAG_INDEX = 0,
  LASTMSG_FLAG_INDEX,
  NAVSTATUS_FLAG_INDEX,
  ROT_FLAG_INDEX,
  SOG_FLAG_INDEX,
  COG_FLAG_INDEX,
  POSACC_FLAG_INDEX,
  SHIPPOS_FLAG_INDEX,
  SHIPTYPE_FLAG_INDEX,
  SHIPDIM_FLAG_INDEX,
  TRUEHEAD_FLAG_INDEX,
  UTCSEC_FLAG_INDEX,
  ALTITUDE_FLAG_INDEX,
  NAME_FLAG_INDEX,
  IMO_FLAG_INDEX,
  DEST_FLAG_INDEX,
  ETA_FLAG_INDEX,
  CALLSIGN_FLAG_INDEX,
  DRAUGHT_FLAG_INDEX,
  LAST_VALFLAG_INDEX
} enValFlagIndex;

// Rate of turn: degrees per minute, and whether to starboard.
typedef struct {
  double Value;
  BOOLEAN Right;
} strRot;

// Metres from the position reference point.
typedef struct {
  U32 DimBow_A;
  U32 DimStern_B;
  U32 DimPort_C;
  U32 DimStarboard_D;
} strDimRefPos;

// Date day x 10000 + month x 100; time hour x 10000 + minute x 100.
typedef struct {
  U32 Date;
  U32 Time;
} UT_DATETIME;

// One decoded vessel; a field means something only while its group's flag in
// validityFlag is set.
typedef struct {
  BOOLEAN validTarget;
  U32 MMSI;
  U8 LastMsg;
  enNavStatus NavStatus;
  strRot Rot;
  double Sog;  // knots
  enPosAccuracy PosAccuracy;
  double Latitude;   // degrees, north positive
  double Longitude;  // degrees, east positive
  double Cog;        // degrees true
  U32 TrueHeading;
  U8 TimeStamp_UTCsec;
  U32 Altitude;  // metres
  char Name[21];
  U8 ShipType;
  strDimRefPos ShipDimension;
  U32 IMO;
  char CallSign[8];
  UT_DATETIME Eta;
  char Destination[21];
  double Draught;  // metres
  double CPA;      // nautical miles
  double TCPA;     // minutes; 0: passed, or not closing
  BOOLEAN validityFlag[LAST_VALFLAG_INDEX];
} aisTargetINFO;

typedef struct {
  aisTargetINFO aisInfo;
  UT_TIMEOFS ReceiveLastTime;  // "IDTM" of the last report
  // Navigation's AIS alarm; created zeroed with the target.
  BOOLEAN bAisAlarmActive;
  BOOLEAN bAisAlarmCleared;
  char sAlarmString[21];
} ais_DeviceInfo;

// Slots 0 .. NumOfTargets - 1 in use, by ascending MMSI, no MMSI twice.
typedef struct {
  ais_DeviceInfo TargetStruct[AIS_MAX_TARGETS];
  U32 NumOfTargets;
} AISPOOL;

// ---- Decoding ------------------------------------------------------------------------------

// Decodes one VDM sentence (the text after "!", "AIVDM,..."), received on
// port nPort, into pool: a complete message of type 1, 2, 3, 5, 9, 18, 19 or
// 24 inserts its vessel or merges into the vessel's record, stamped with
// time. *pu32Num and *pu32Total receive the sentence's number and its
// message's count of sentences; *pu32Mmsi (when given) the MMSI of the
// vessel whose record a completed message inserted or changed, else 0.
// AIS_SUCCESS also for one part of an unfinished message. Parts are joined
// only with earlier parts of the same port, channel and sequential id, in
// order. Resource 68 held.
ERRORCODE ais_DecodeVDM(AISPOOL* pool, U32* pu32Num, U32* pu32Total, const char* pcSentence, UT_TIMEOFS time,
                        int nPort = 0, U32* pu32Mmsi = nullptr);
// Forgets every part collected so far (tests; a port's restart).
void ais_ResetReassembly(void);

// ---- The table ------------------------------------------------------------------------------

// Empties the table; every slot reset. AIS_SUCCESS.
ERRORCODE ais_InitStruct(AISPOOL* pool);
// A new MMSI in its place by MMSI, time of last report `time`, alarms clear.
// AIS_ERR_NOT_MERGED, the table unchanged, when all its slots are in use.
ERRORCODE ais_InsertTarget(AISPOOL* pool, const aisTargetINFO* target, unsigned long time);
// The whole record when the source holds a target; else only marks the
// destination as holding none.
void ais_CopyTarget(aisTargetINFO* dst, const aisTargetINFO* src);
// Removes slot index, the later slots moving up.
void ais_RemoveTarget(AISPOOL* pool, U32 index);

// ---- Raw messages, as the air carried them (tests and the benchmark) --------------------------

// The fields of one message in the units of the message itself. present_bits
// is how many bits the payload held: a field reaching past it was absent and
// reads 0 here.
typedef struct {
  U32 type, repeat, mmsi, part;
  U32 status, turn, speed, accuracy, course, heading, second;
  S32 lon, lat;  // 1/10000 minute
  U32 altitude;
  U32 ais_version, imo, shiptype, to_bow, to_stern, to_port, to_starboard, epfd;
  U32 eta_month, eta_day, eta_hour, eta_minute, draught, dte, raim, regional, radio, maneuver, reserved;
  char callsign[8], shipname[21], destination[21];
  U32 present_bits;
} AIS_RAW_MESSAGE;

// The first steps of ais_DecodeVDM alone: the sentence's fields and the
// joining of parts. *pbComplete TRUE with the message in *pMsg when this
// sentence completed one of a handled type.
ERRORCODE ais_DecodeVDMMessage(const char* pcSentence, int nPort, AIS_RAW_MESSAGE* pMsg, BOOLEAN* pbComplete);
// Decodes a payload (armoured characters, fill bits at its end) into *pMsg:
// FALSE for a character outside the armouring, a payload too short for type
// and MMSI, or a type not handled.
BOOLEAN ais_ReadRawMessage(const char* pcPayload, int nChars, int nFillBits, AIS_RAW_MESSAGE* pMsg);
// The baseline of the decoder's speed: the same payload into its bits only;
// the number of bits, or -1 for a character outside the armouring.
int ais_Dearmour(const char* pcPayload, int nChars, U8* pBits, int nRoomBytes);

// ---- Countries ------------------------------------------------------------------------------

// The country of an MMSI's first three digits, "UnKnown" when none.
const char* GetRegInfoFromMMSI(S32 mmsi);
// value as text in radix 10, 2 or 16 into buffer (room for 34 bytes);
// nullptr, nothing written, for another radix.
char* ut_ltoa(S32 value, char* buffer, int radix);
// An optional "-", an optional "+", then decimal digits up to the first
// other character; 0 without digits.
S32 ut_atoi(const char* text);
