// The message bodies of the trolling-motor link and their descriptors. Every
// body travels by the standard serialiser, member by member in the order
// given (little-endian, no gaps); the command record and the path payload
// travel enciphered (u_glcrypt). Positions are S32 in 1/6,000,000 degree,
// names UTF-16 (12 units, 20 for routes).
#pragma once

#include <cstddef>

#include "common/datadict.h"
#include "common/datatype.h"
#include "kernel/l_types.h"

constexpr U16 GLIDRA_GMSG_PORT = 50944;  // 49152 + 64 x service class 28
constexpr int GLIDRA_NAME_UNITS = 12;
constexpr int GLIDRA_ROUTE_NAME_UNITS = 20;

// GMSG_ID_GLIDRA_REGISTER: the controller's link version and its port.
typedef struct {
  U32 u32version;
  U32 u32tcpPort;
} GMSG_GLIDRA_REGISTER;
static_assert(sizeof(GMSG_GLIDRA_REGISTER) == 8);

// One setting with its time stamp.
typedef struct {
  U32 u32TimeStamp;
  FOURCHARID tConfigId;
  U32 u32ConfigValu;
} GMSG_GLIDRA_CFGITEM;
static_assert(sizeof(GMSG_GLIDRA_CFGITEM) == 12);

typedef struct {
  FOURCHARID tConfigId;
  U32 u32ConfigValu;
} GMSG_GLIDRA_DBCONFIG;
static_assert(sizeof(GMSG_GLIDRA_DBCONFIG) == 8);

// A list of settings (also the motor's start-up values and the extended
// status, with numbers for ids). nMembers of the array is what was received;
// nNumberConfig is the sender's count.
typedef struct {
  U32 u32TimeStamp;
  U32 nNumberConfig;
  DYNAMIC_ARRAY daConfigItems;  // of GMSG_GLIDRA_DBCONFIG
} GMSG_GLIDRA_CFGLIST;
static_assert(offsetof(GMSG_GLIDRA_CFGLIST, daConfigItems) == 8);

// The periodic status report of the controller.
typedef struct {
  U8 u8CurentMode;
  U8 u8CcFlags;
  U8 u8ApFlags;
  U8 u8PropStatus;
  U8 u8PropThrust;  // steps of 0.5
  U16 u16MotorHeading;
} GMSG_GLIDRA_STATUS;
static_assert(sizeof(GMSG_GLIDRA_STATUS) == 8 && offsetof(GMSG_GLIDRA_STATUS, u16MotorHeading) == 6);

// An operating-status update while the motor navigates, records or steers.
typedef struct {
  U32 u32Command;
  S32 s32Lat;
  S32 s32Lon;
  U32 bNewTarget;
  U32 u32Distance1;  // tenths of a foot travelled
  U32 u32Distance2;  // tenths of a foot remaining
  U32 u32Bearing;    // tenths of a degree
} GMSG_GLIDRA_OPSTATUS;
static_assert(sizeof(GMSG_GLIDRA_OPSTATUS) == 28);

// A piece of a screenshot the controller uploads.
typedef struct {
  U32 u32SubCmd;  // 0 start, 1 data, 2 end
  U32 u32Offset;  // start: the file's length; data: this piece's offset
  DYNAMIC_ARRAY daData;  // of U8
} GMSG_GLIDRA_SCREENSHOT;
static_assert(offsetof(GMSG_GLIDRA_SCREENSHOT, daData) == 8);

// The software-update record.
enum GLIDRA_SWUPD_CMD : U8 {
  GLIDRA_SWUPD_HAVE_VERSION = 0,
  GLIDRA_SWUPD_LOAD_FILE = 1,
  GLIDRA_SWUPD_ACK = 2,
  GLIDRA_SWUPD_NAK = 3,
  GLIDRA_SWUPD_ERROR = 4,
};
typedef struct tag_MSG_GLIDRA_SWUPD {
  U8 u8SubCmd;
  U8 u8FileId;  // 'C' the controller, 'R' the remote
  U16 u16Version;
} GMSG_GLIDRA_SWUPD;
static_assert(sizeof(GMSG_GLIDRA_SWUPD) == 4);

// A query for waypoints or paths round a centre.
typedef struct {
  U16 u16range;  // metres
  U8 u8SortOrder;
  U8 u8typeMask;
  S32 s32coordX;
  S32 s32coordY;
} GMSG_GLIDRA_QUERY;
static_assert(sizeof(GMSG_GLIDRA_QUERY) == 12 && offsetof(GMSG_GLIDRA_QUERY, s32coordX) == 4);

// The waypoint payload (60 bytes).
typedef struct {
  U32 u32commFlags;
  U16 uName[GLIDRA_NAME_UNITS];
  U32 u32DateTime;
  U16 u16depth;  // centimetres
  U8 u8icon;
  U8 u8status;
  S32 s32coordX;
  S32 s32coordY;
  U32 u32UID_H;
  U32 u32UID_L;
  S32 s32OriginPtX;
  S32 s32OriginPtY;
} GMSG_GLDA_U_WAYPOINT;
static_assert(sizeof(GMSG_GLDA_U_WAYPOINT) == 60 && offsetof(GMSG_GLDA_U_WAYPOINT, u16depth) == 32 &&
              offsetof(GMSG_GLDA_U_WAYPOINT, s32coordX) == 36 && offsetof(GMSG_GLDA_U_WAYPOINT, s32OriginPtY) == 56);

// The path payload: 84 bytes of fields, then the coordinate list (pairs of
// longitude and latitude).
typedef struct {
  U32 u32commFlags;
  U16 uName[GLIDRA_NAME_UNITS];
  U32 u32UID_L;
  U32 u32UID_H;
  U32 u32DateTime;
  U16 u16Segment;
  U8 u8Type;
  U8 u8Status;
  U16 u16distance;
  U16 u16bearing;
  U32 u32TotalLength;
  U32 u32LastUsed;
  U32 u32Style;
  U32 u32Color;
  U32 u32ClosestPt;
  S32 s32OriginPtX;
  S32 s32OriginPtY;
  DYNAMIC_ARRAY daPoints;  // of S32
} GMSG_GLDA_U_TREKLA;
static_assert(offsetof(GMSG_GLDA_U_TREKLA, u32UID_L) == 28 && offsetof(GMSG_GLDA_U_TREKLA, u16distance) == 44 &&
              offsetof(GMSG_GLDA_U_TREKLA, s32OriginPtY) == 72);

// The header of a path the motor starts recording (48 bytes).
typedef struct {
  U32 u32commFlags;
  U16 uName[GLIDRA_NAME_UNITS];
  U32 u32DateTime;
  U32 u32TotalLength;
  U32 u32LastUsed;
  S32 s32Lat;
  S32 s32Lon;
} GMSG_GLDA_U_TREKLA_HDR;
static_assert(sizeof(GMSG_GLDA_U_TREKLA_HDR) == 48 && offsetof(GMSG_GLDA_U_TREKLA_HDR, s32Lat) == 40);

// The route payload: 88 bytes of fields, then its waypoint payloads.
typedef struct {
  U32 u32commFlags;
  U16 uName[GLIDRA_ROUTE_NAME_UNITS];
  U32 u32Count;
  U32 u32DateTime;
  U32 u32TargetPt;
  U32 u32TotalLengthFt;
  U32 u32LastUsed;
  S32 s32OriginPtX;
  S32 s32OriginPtY;
  U32 u32UID_L;
  U32 u32UID_H;
  DYNAMIC_ARRAY daWaypts;  // of GMSG_GLDA_U_WAYPOINT
} GMSG_GLDA_U_ROUTE;
static_assert(offsetof(GMSG_GLDA_U_ROUTE, u32Count) == 44 && offsetof(GMSG_GLDA_U_ROUTE, u32UID_H) == 76);

// The name of the item the motor works with (32 bytes).
typedef struct tag_GMSG_GLDA_U_NAME_CHANGE {
  U32 u32commFlags;
  U32 u32Command;
  U16 uName[GLIDRA_NAME_UNITS];
} GMSG_GLDA_U_NAME_CHANGE;
static_assert(sizeof(GMSG_GLDA_U_NAME_CHANGE) == 32);

// One entry of a query's result list (48 bytes).
typedef struct {
  U16 uName[GLIDRA_NAME_UNITS];
  U32 u32UID_L;
  U32 u32UID_H;
  U32 u32CreationTime;
  U32 u32LastUsed;
  U16 u16Distance;  // feet from the query centre
  U16 u16Bearing;   // whole degrees from the query centre
  U16 u16Index;
  U8 u8Data1;
  U8 u8Data2;
} QUERY_LIST_DATA;
static_assert(sizeof(QUERY_LIST_DATA) == 48 && offsetof(QUERY_LIST_DATA, u16Distance) == 40);

// The statuses of the link's answers.
enum GLIDRA_ACK_STATUS : U32 { GL_STATUS_ACK_NONE = 0, GL_STATUS_SUCCESS = 1, GL_STATUS_FAIL = 2 };

// The command record (12 bytes), enciphered on the wire.
typedef struct {
  U32 u32Command;  // GLIDRA_CMD
  U32 u32CmdParam1;
  U32 u32CmdParam2;
} GMSG_GLIDRA_CMD;
static_assert(sizeof(GMSG_GLIDRA_CMD) == 12);

extern const G_DATA_TYPE DT_GLIDRA_REGISTER;
extern const G_DATA_TYPE DT_GLIDRA_CFGITEM;
extern const G_DATA_TYPE DT_GLIDRA_DBCONFIG;
extern const G_DATA_TYPE DT_GLIDRA_CONFIG_ITEMLIST;
extern const G_DATA_TYPE DT_GLIDRA_CFGLIST;
extern const G_DATA_TYPE DT_GLIDRA_STATUS;
extern const G_DATA_TYPE DT_GLIDRA_OPSTATUS;
extern const G_DATA_TYPE DT_GLIDRA_SCREENSHOT;
extern const G_DATA_TYPE DT_GLIDRA_SWUPD;
extern const G_DATA_TYPE DT_GLIDRA_QUERY;
extern const G_DATA_TYPE DT_GLDA_U_WAYPOINT;
extern const G_DATA_TYPE DT_GLDA_U_TREKLA_HDR;
extern const G_DATA_TYPE DT_GLDA_U_ROUTE;
extern const G_DATA_TYPE DT_GLDA_U_NAME_CHANGE;
extern const G_DATA_TYPE DT_GLIDRA_AUTH;
extern const G_DATA_TYPE DT_GLDA_U_QUERY_DATA;
extern const G_DATA_TYPE DT_GLDA_U_QUERY_LIST;  // a dynamic array of QUERY_LIST_DATA
// The plain forms of the two enciphered bodies (the enciphered descriptors
// DT_GLIDRA_COMMAND and DT_GLDA_U_TREKLA are u_glcrypt's).
extern const G_DATA_TYPE uDT_GLIDRA_COMMAND;
extern const G_DATA_TYPE uDT_GLDA_U_TREKLA;
