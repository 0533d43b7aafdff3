// Contour following on a lake chart (the trolling motor steers along a
// depth contour at an offset) and the two position-hold actions.
#pragma once

#include "common/datadict.h"
#include "lakechart/lc_services.h"
#include "navdata/t_nav_data.h"

typedef enum : S32 {
  NAV_GL_FTC_START_1 = 1,  // from the contour menu, towards the start
  NAV_GL_FTC_START_2 = 2,  // towards the end
  NAV_GL_FTC_EXTEND = 3,
  NAV_GL_FTC_REVERSE = 4,
  NAV_GL_FTC_OFFSET = 5,  // not executed
  NAV_GL_FTC_END = 6,
  NAV_GL_FTC_NOTIFY_START = 7,  // these four carry the contour path (handed over)
  NAV_GL_FTC_NOTIFY_EXTEND = 8,
  NAV_GL_FTC_NOTIFY_NEW_OFFSET = 9,
  NAV_GL_FTC_NOTIFY_REVERSE = 10,
  NAV_GL_FTC_NOTIFY_END = 11
} NAV_GL_FTC_CMD;

// The depth (the library's tenths of its unit) below which a followed
// contour raises the shallow-contour alarm.
constexpr S32 FTC_MIN_DEPTH_TENTHS = 50;

// The lake chart library's contour calls navigation uses; the library's
// own unless a test hands in others (null: the library's again).
typedef struct {
  TARQ_CONTOUR* (*pfnRequestTrack)(TARQ_CONTOUR* pObject, U32 u32Option, double dStartLon, double dStartLat,
                                   double d1, double d2, double dOffsetMetres, int nWidth, int n1, int n2);
  POINT* (*pfnGetTrack)(TARQ_CONTOUR* pObject, int* pnCount);
  S32* (*pfnGetDepths)(TARQ_CONTOUR* pObject, int* pnCount);
  TARQ_CONTOUR* (*pfnClear)(TARQ_CONTOUR* pObject);
  TARQ_CONTOUR* (*pfnHighlight)(TARQ_CONTOUR* pObject, U32 u32Colour, U32 u32Value);
  BOOLEAN (*pfnSelectionImage)(TARQ_CONTOUR* pObject, const U32* pau32Colours, U32 u32A, U32 u32B);
} T_NAV_CONTOUR_LIBRARY;
void T_NAV_GLIDRA_vSetContourLibrary(const T_NAV_CONTOUR_LIBRARY* pLibrary);
// Where the motor's target point index is read (the link's own by default;
// null: the link's again).
void T_NAV_GLIDRA_vSetTargetIndexSource(U16 (*pfnTargetIndex)(void));

// The contour the go-to key picked at the cursor: its handle, label, depth,
// the deeper-water side and azimuth per direction (start, end) and the
// chart data set (at most 7 characters) it was picked on.
void T_NAV_GLIDRA_vSetContourPick(TARQ_CONTOUR* pContour, const char* pcText, S32 nDepth, const S32 anDeeperFlag[2],
                                  const S32 anAzimuth[2], const char* pcDataSet);

// Opens the "Follow the Contour" menu for the picked contour (refused tone
// without one); its exit routine drops the pick.
void T_NAV_vHandleGoTo_ShowFollowContour(void);
// Drops the contour the go-to key picked last (its handle freed).
void T_NAV_GLIDRA_vDropContourPick(void);
void T_NAV_vClearContour(void);
// Requests a track along the contour (option 1 to 6, signed offset in
// metres) and makes it the followed contour. Tracks longer than 352 points
// are cut at 352. Caller holds RES_TARQ_VDIMAGE.
BOOLEAN T_NAV_GLIDRA_bFollowContour(TARQ_CONTOUR* pContour, int nOption, float fOffsetMetres);
// The contour part of command 90; frees pData (and a path it carries).
void T_NAV_GLIDRA_vExecuteFTCCmd(S32 eSubCmd, void* pData);
void T_NAV_GLIDRA_vPlayWaterDepthAlarmSound(BOOLEAN bAlarmOn);
void T_NAV_GLIDRA_vContinueFTCNavReqFromUser(void);
void T_NAV_GLIDRA_vCancelFTCNavReqFromUser(void);
// "GLMD" is 9 or a contour is picked.
BOOLEAN T_NAV_GLIDRA_bIsTarnwrightFTCActive(void);
// A lake chart card was opened (chart task's thread).
void T_NAV_GLIDRA_vOnTarnwrightCardOpen(void);

// Position hold at the cursor's waypoint ("ICWP") and at the last created
// one ("CLWC"; hold flag only for the Pinhold icon 71).
void T_NAV_vPinholdCursorWaypoint(void);
void T_NAV_vPinholdLastWaypoint(void);

// The followed contour as a path for drawing (Mercator metres), the points
// sent to the motor (micro-degrees) and their count, the signed offset.
const TREKLA* T_NAV_GLIDRA_pContourTrekla(void);
const POINT* T_NAV_GLIDRA_pContourPoints(U32* pu32Count);
BOOLEAN T_NAV_GLIDRA_bContourFollowed(void);
BOOLEAN T_NAV_GLIDRA_bContourReversed(void);
S32 T_NAV_GLIDRA_s32OffsetSign(void);

// Back to no pick and no contour (the task's start, tests).
void T_NAV_GLIDRA_vResetContour(void);
