// What the trolling-motor link tells navigation (command 90 of the
// navigation mailbox): the Trekla path the motor follows or records, the
// contour it follows and the heading-adjust menu; and the queries and the
// leg-origin update the link calls in return.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_mbox.h"
#include "navdata/t_nav_data.h"

typedef enum : S32 {
  NAV_GLIDRA_FTC = 1,   // contour following (nav/t_nav_glidra_ftc.h)
  NAV_GLIDRA_TRKQ = 2,  // recorded paths
  NAV_GLIDRA_MENU = 3   // the autopilot heading menu
} NAV_GLIDRA_CMD;

typedef enum : S32 {
  NAV_GL_TRKQ_NAV_STARTED = 0,
  NAV_GL_TRKQ_NAV_REVERSED = 1,
  NAV_GL_TRKQ_NAV_ENDED = 2,
  NAV_GL_TRKQ_REC_STARTED = 3,
  NAV_GL_TRKQ_REC_ADD_POINT = 4,
  NAV_GL_TRKQ_REC_ENDED = 5,
  NAV_GL_TRKQ_REC_SYNC = 6
} NAV_GL_TRKQ_CMD;

constexpr S32 NAV_GL_MENU_SHOW_AP_OFFSET = 0;

typedef enum : S32 {
  TREKLA_TYPE_NONE = 0,
  TREKLA_TYPE_REGULAR = 1,
  TREKLA_TYPE_BACKTRACK = 2,
  TREKLA_TYPE_FTC = 3,  // a followed contour
  TREKLA_TYPE_RECORDING = 4
} TREKLA_TYPE;

// The title of the floating menus over a Trekla path ("Navigate Trekla").
extern const char* const Navigate_Trekla[NUM_LANGUAGES];

// Path colours navigation gives the motor's path (style: wide line).
constexpr U32 GLIDRA_PATH_COLOR = 17;
constexpr U32 GLIDRA_CONTOUR_COLOR = 19;

// CMD_ID_NAV_GLIDRA (90): sent by the link at message priority 3 without
// acknowledge; navigation frees pData (and what it hands over) after
// execution.
typedef struct tag_NAV_GLIDRA_DATA_MSG {
  GENERIC_MESSAGE msg;
  NAV_GLIDRA_CMD eGlCmd;
  S32 eGlSubCmd;
  void* pData;  // the sub-command's heap block, or null
} NAV_GLIDRA_DATA_MSG;

// The data of NAV_STARTED, NAV_REVERSED (no path) and REC_SYNC.
typedef struct tag_TRKQ_NAV_START_MSG {
  TREKLA* pTrekla;  // a heap block handed over to navigation, or null
  BOOLEAN bToStart;
  U16 nClosestTP;
  TREKLA_TYPE eTrkqType;
} TRKQ_NAV_START_MSG;

// The path the motor works on. Guarded by RES_NAV_DATA; the link's queries
// read it without.
typedef struct tag_ST_NAV_TREKLA_DATA {
  TREKLA* pTrekla;  // navigation's own heap copy, or null
  BOOLEAN bToStart;
  U16 u16wpt;          // the leg's origin waypoint, 0xFFFF none
  U32 u32ClosestTP;    // 0xFFFF none
  TREKLA_TYPE eTrkqType;
  BOOLEAN bValidBoatPos;
  POINT ptBoatAtFTCSegStart;
} ST_NAV_TREKLA_DATA;

// Runs one command; the caller frees the message itself. Commands other
// than 1 to 3 and sub-commands not listed do nothing (their data is freed).
// Paths from the link are checked before use: a count above 352, a start
// index beyond the count or a name without its end is refused with a log
// line.
void T_NAV_GLIDRA_vExecuteGlidraCmd(const GENERIC_MESSAGE* pMsg);

// The path held (null none); read without lock by the link.
TREKLA* T_NAV_GLIDRA_vGetRecordedTrkq(void);
// TRUE when the motor follows a regular path equal to stored path u32Index
// (count, 12-character name, points).
BOOLEAN T_NAV_GLIDRA_bIsTreklaUnderNavigation(U32 u32Index);
// An own waypoint exactly at ptPos, else a new temporary one there (status
// 2, depth "IDEP", shared, no name); 0xFFFF when the store is full.
U16 T_NAV_GLIDRA_u16GetOrCreateWaypointIdAtPos(POINT ptPos);
// The same at the boat; without a fix the error "GPS Fix required for this
// operation" and 0xFFFF.
U16 T_NAV_GLIDRA_u16GetOrCreateWaypointIdAtBoat(void);
// The link reports a new leg origin ("IDTM" is its time; with
// bInitStartTime also the navigation start time).
void T_NAV_vUpdateGlidraOWT(POINT ptNewOWT, BOOLEAN bInitStartTime);
POINT T_NAV_GLIDRA_ptOWT(void);
U32 T_NAV_GLIDRA_u32TimeOWT(void);
// The heading menu's routines, and whether it is open (the overlay draws
// the proposed heading line meanwhile).
void T_NAV_GLIDRA_vOnSetNewAPHeading(void);
void T_NAV_GLIDRA_vOnNewAPHeadingMenuExit(void);
BOOLEAN T_NAV_GLIDRA_bDisplayAPNewHeadingLine(void);

// For the contour module (caller holds RES_NAV_DATA): the held state,
// releasing the path (and a temporary origin nobody kept), and taking a
// path record as the held one.
ST_NAV_TREKLA_DATA* T_NAV_GLIDRA_pTrkqData(void);
void T_NAV_GLIDRA_vClearNavTreklaInfo(void);
void T_NAV_GLIDRA_vHoldPath(TREKLA* pTrekla, TREKLA_TYPE eType);

// Releases the held path and resets the state (the task's start, tests).
void T_NAV_GLIDRA_vReset(void);
