// The client side of the trolling-motor link: the motor's deploy states and
// models as the link publishes them, the command message the link task takes
// from its mailbox and the motor actions other tasks ask for.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_mbox.h"

// "GLMS": the motor's stow/deploy state as last reported (no 6).
typedef enum : S32 {
  NG_UNKNOWN = 0,
  NG_STOWED = 1,
  NG_DEPLOYING = 2,
  NG_DEPLOYED = 3,
  NG_STOWING = 4,
  NG_PAUSED = 5,
  NG_ERROR = 7
} GLIDRA_NG_STATE;

// "GLMT": the motor model the link learnt from the motor's start-up report.
typedef enum : S32 {
  GL_MT_UNKNOWN = 0,
  GL_MT_V2 = 1,
  GL_MT_KOBRIND = 2,
  GL_MT_VESTREL = 3,
  GL_MT_FANDRO = 4,
  GL_MT_V3 = 5,
  GL_MT_KOBRIND2 = 6,
  GL_MT_LAST_MOTORTYPE = 7
} GLIDRA_MOTOR_TYPE;

// The commands of the link task's mailbox (those posted so far).
typedef enum : S32 {
  GL_CMD_NO_CMD_ID = 0,
  GL_CMD_GOTO_WAYPOINT = 1,
  GL_CMD_FOLLOW_TREKLA = 2,
  GL_CMD_FOLLOW_ROUTE = 4,
  GL_CMD_SKIP_NEXT_ROUTE_PT = 6,
  GL_CMD_FOLLOW_CONTOUR = 7,
  GL_CMD_EXTEND_FTC = 8,
  GL_CMD_OFFSET_FTC = 9,
  GL_CMD_FOLLOW_BACKTRACK = 10,
  GL_CMD_REVERSE = 11,
  GL_CMD_STOP_GOTO = 12,
  GL_CMD_START_RECORD = 13,
  GL_CMD_SET_PROP = 24,
  GL_CMD_ADJUST_AUTOPILOT = 25,
  GL_CMD_PRESET_DATA = 26,
  GL_CMD_DELETE_ALL_TWR = 27,
  GL_CMD_DELETE_WAYPOINT = 31,
  GL_CMD_DELETE_TREKLA = 32,
  GL_CMD_DELETE_DATA = 35,
  GL_CMD_SYNC_NAVIGATION = 36,
  GL_CMD_UPDATE_SW = 37,
  GL_CMD_QUERY_SW = 38,
  GL_CMD_SET_THRUST = 41,
  GL_CMD_CLR_ROUTE_CONFIRM = 45,
  GL_CMD_ONE_PARAM = 54,
  GL_CMD_STOW_MOTOR = 56,
  GL_CMD_DEPLOY_MOTOR = 57,
  GL_CMD_PAUSE_MOTOR = 58
} GLIDRA_CMD;

// CMD_ID_GLIDRA: one command for the link task.
typedef struct tag_GLIDRA_DATA_MSG {
  GENERIC_MESSAGE msg;
  GLIDRA_CMD eGlidraCmd;
  U32 u32flags;      // command flags or a small parameter
  U32 u32ItemIndex;  // the waypoint, path or route concerned, or a parameter
  U32 u32SubIndex;   // a second index (route point)
  void* pMsgData;    // a heap block that belongs to the message, or null
} GLIDRA_DATA_MSG;

// The lists of waypoint slots and path indices to delete on the controller
// (GL_CMD_DELETE_DATA); the receiver owns the record and both lists.
typedef struct {
  U16 nWayptCount;
  U16 nWayptSent;
  U16* paWayptList;
  U16 nTrkqCount;
  U16 nTrkqSent;
  U16* paTrkqList;
} GL_MULTIPOINT_DATA;

// The size of a waypoint record as the controller takes it.
constexpr U32 GLIDRA_WAYPOINT_RECORD_SIZE = 28;

// Each posts its command to the link task's mailbox (priority 3, no
// acknowledge); nothing is sent when no memory is free.
void U_GLIDRA_vStowMotor(void);
void U_GLIDRA_vDeployMotor(void);
// Halts a stow or deploy in progress.
void U_GLIDRA_vPauseMotor(void);

// Navigation's commands to the motor. Each posts a zeroed command message
// (priority 3, no acknowledge); a data block goes with it and belongs to the
// receiver. Nothing is sent when memory is short.
void U_GLIDRA_vStopGoto(void);
void U_GLIDRA_vGotoWaypoint(U32 u32WaypointId, BOOLEAN bHold);
void U_GLIDRA_vFollowRoute(U32 u32Route, BOOLEAN bTowardStart);
void U_GLIDRA_vFollowRouteFromPt(U32 u32Route, U32 u32Point, BOOLEAN bTowardStart);
void U_GLIDRA_vSkipNextRoutePt(void);
void U_GLIDRA_vReverseRoute(void);
// A copy of the 28-byte waypoint record goes with the command.
void U_GLIDRA_vDeleteWaypoint(const void* pWaypoint);
void U_GLIDRA_vSendCommandOneParam(U32 u32Command, U32 u32Parameter);
// TRUE when the command was posted (FALSE when no message block was had).
BOOLEAN U_GLIDRA_vFollowTrekla(U32 u32Slot, BOOLEAN bToStart);
// A copy of the 3072-byte path record goes with the command.
void U_GLIDRA_vDeleteTrekla(const void* pTrekla);
// A zeroed path record with the count, at most 12 characters of the name and
// the points (at most 352 are taken).
void U_GLIDRA_vFollowContour(const POINT* paFTCpoints, U32 u32NumberPts, const char* pacName);
void U_GLIDRA_vExtendFTContour(const POINT* paFTCpoints, U32 u32NumberPts);
void U_GLIDRA_vOffsetFTContour(const POINT* paFTCpoints, U32 u32NumberPts);
BOOLEAN U_GLIDRA_vAdjustAutoPilot(U32 u32NewHeading);
void U_GLIDRA_vFollowBackTrack(U32 u32Slot);
void U_GLIDRA_vDeleteAllTWR(void);
// Both lists stay the caller's when nothing could be sent.
void U_GLIDRA_vDeleteWptsTrkqs(U32 nNumberWaypoints, U16* paWayptIndexList, U32 nNumberTreklas,
                               U16* paTreklaIndexList);
// The preset-data command: both lists (waypoint ids, Trekla indices) pass to
// the link task with a new list record; they stay the caller's when nothing
// could be sent (FALSE).
BOOLEAN U_GLIDRA_vExportToGlidra(U16 nNumberWaypoints, U16* paWayptIndexList, U16 nNumberTreklas,
                                 U16* paTreklaIndexList);
// Starts (TRUE) or stops a Trekla recording of the motor.
void U_GLIDRA_vRecord(BOOLEAN bStart);
// Asks the controller (346) or the remote (347) to fetch a software update
// from this unit's TCP port; FALSE when nothing was posted.
BOOLEAN U_GLIDRA_bRequestSwUpdate(U32 u32Model, U16 u16Port);
// Asks the controller (bit 0) and the remote (bit 1) for their versions.
void U_GLIDRA_vQuerySoftwareVersions(BOOLEAN bCtlr, BOOLEAN bRmt);
// Hands the text to the link task as the name of the path being followed.
void U_GLIDRA_vUpdateContourStr(const char* pacStr);
