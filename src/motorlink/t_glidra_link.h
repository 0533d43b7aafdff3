// The link task's own state and helpers, shared by the files of the link
// task (t_glidra*.cpp). Everything here is touched by the link task's thread
// only, unless a comment says otherwise.
#pragma once

#include <arpa/inet.h>

#include <atomic>

#include "common/datadict.h"
#include "common/gmsg.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_timer.h"
#include "kernel/l_types.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/u_glidra.h"
#include "navdata/t_nav_data.h"
#include "system/h_database.h"

// What to do once the save question of a recording is answered.
typedef enum : S32 {
  POSTREC_JUST_CONFIRM = 0,
  POSTREC_START_BACKTRACK = 1,
  POSTREC_GOTO_WAYPOINT = 2,
  POSTREC_GOTO_TREKLA = 3,
  POSTREC_TRAVEL_ROUTE = 4,
  POSTREC_START_FTC = 5,
} RECORD_CONFIRM_OPTIONS;

namespace glidra_link {

constexpr U32 P_LINK = 2;  // the link's writer priority
// Status changes the link raises itself.
constexpr U32 STATUS_DISCONNECTED = 27;
constexpr U32 STATUS_NAVIGATION_CANCELLED = 32;
// Flags of the records the link sends.
constexpr U32 GOTO_FLAG_SENT = 0x8000;     // on every go-to waypoint
constexpr U32 TREKLA_FLAG_BACKTRACK = 0x8;
constexpr U32 ROUTE_END_DELETE = 0x20000;  // the motor's route-end answer
constexpr U32 ROUTE_END_SAVE = 0x80000;
constexpr U32 ROUTE_END_SAVE_ANOTHER = 0xA0000;

extern TIMER_INFO* s_pGlidraTimer;
extern std::atomic<bool> s_bUnitFound;  // read by other tasks
extern BOOLEAN s_bRegistered;
extern std::atomic<U32> s_u32TimeoutCounter;
extern GMSG_ADDRESS s_sGlidraAddress;
extern U32 s_u32SystemState;
extern BOOLEAN s_bNavEnabled;
extern std::atomic<bool> s_bNavAllowed;  // read by other tasks
extern BOOLEAN s_bStartUp;
extern BOOLEAN s_bPreviouslyFound;
extern BOOLEAN s_bFirstTimeFound;
extern BOOLEAN s_bNavSyncRequested;
extern BOOLEAN s_bInCmdLockout;
extern BOOLEAN s_bInPropLockout;
extern U32 s_eMotorType;
extern std::atomic<bool> s_bRecordActive;
extern BOOLEAN s_bFFrecord;
extern std::atomic<U32> s_u32TreklaRecordCount;
extern POINT s_tTreklaLastPt;
extern POINT s_tTreklaCurrentPt;
extern U32 s_u32DistTraveled;
extern U32 s_u32ActiveStartTime;
extern BOOLEAN s_bPinholdActive;
extern BOOLEAN s_bFTContourActive;
extern RECORD_CONFIRM_OPTIONS s_eRecordConfirmation;
// The command deferred until the save question is answered.
extern U32 s_u32ConfirmFlags;
extern U32 s_u32ConfirmIndex;
extern U32 s_u32ConfirmSubIndex;
extern void* s_pConfirmContour;  // a contour record, owned here until used
// The list of an export, a deletion or an upload, owned here.
extern GL_MULTIPOINT_DATA* s_ptMultiPtData;
extern BOOLEAN s_bPreloadActive;
extern BOOLEAN s_bMultiDeleteActive;
extern BOOLEAN s_bExtendInProgress;
extern BOOLEAN s_bUploadActive;
extern U32 s_PinholdStatusRestore;
extern U16 s_u16TempWaypt;
extern BOOLEAN s_bRouteIsTemporary;
extern BOOLEAN s_bRouteFromUnified;
extern U16 s_u16ActiveRouteNdx;
// The motor's navigation as its status reports tell it (16.121).
extern BOOLEAN s_bNavigationActive;
extern std::atomic<bool> s_bNavigationPaused;  // read by other tasks
extern BOOLEAN s_bRouteActive;
extern BOOLEAN s_bPlayBackActive;
extern BOOLEAN s_bFTCinitiator;
extern BOOLEAN s_bAutoPilotActive;
extern BOOLEAN s_bCruiseControlActive;
extern std::atomic<U16> s_u16LastSavedWaypt;  // read by other tasks
extern U8 s_PinholdIconRestore;
extern U32 s_u32ResumeHeading;
extern U16 s_u16StatusParam;
extern U8 s_u8TrimLockoutPercent;
extern std::atomic<S32> s_eMotorState;
// The path's ends as the path exchange learns them (the recorder's own
// points are s_tTreklaLastPt and s_tTreklaCurrentPt).
extern POINT s_tPathFirstPt;
extern POINT s_tPathLastPt;

inline U32 u32FetchU32(FOURCHARID id, U32 u32Default) {
  U32 v = u32Default;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

inline const char* pcIp(U32 u32Address, char* buf) {
  in_addr a{};
  a.s_addr = u32Address;
  return inet_ntop(AF_INET, &a, buf, INET_ADDRSTRLEN) != nullptr ? buf : "?";
}

// Frees a list record with both its lists.
void vFreeLists(GL_MULTIPOINT_DATA* p);
// Puts a new list record (or none) in the place of the one held, which goes
// with its lists; the deletion, export or upload it belonged to ends there.
void vReplaceLists(GL_MULTIPOINT_DATA* p);

}  // namespace glidra_link

// The status part of the link (16.121, 16.103).
void T_GLIDRA_vStatusChange(U32 u32Status, U32 u32Param);
void T_GLIDRA_vCancelNavigationPause(void);
void T_GLIDRA_vGlidraConfigSync(void);
void T_GLIDRA_vSetConfigItem(FOURCHARID tFcid, U32 u32NewValu);
BOOLEAN T_GLIDRA_bRegisterConfigDB(FOURCHARID tItem, BOOLEAN bRegItem);
// The link's menus. The set that follows the permission and a motor met
// before (sub-menu settings, hold, back-track and autopilot items, the
// recording item; the items of a running navigation taken away).
void T_GLIDRA_vSetupDynamicMenuItems(void);
typedef enum : S32 {
  GL_MENU_CANCEL_NAV,  // "Cancel Glidra Navigation" (every view, confirmed)
  GL_MENU_RESUME_NAV,
  GL_MENU_REVERSE_NAV,
  GL_MENU_PINHOLD_AT_VESSEL,
  GL_MENU_SAVE_PINHOLD,
  GL_MENU_BACKTRACK,
  GL_MENU_STOP_RECORD_XPRESS,  // the express "Stop Recording Trekla" (every view)
  GL_MENU_CONTOUR,             // the contour following's items
} GLIDRA_MENU_ITEM;
// An express item added or taken away (nothing when it already is so).
void T_GLIDRA_vMenuItem(GLIDRA_MENU_ITEM eItem, BOOLEAN bAdd);
void T_GLIDRA_vRegister_AutoPilot_Xpress(BOOLEAN bRemove, BOOLEAN bActive);
void T_GLIDRA_vRegister_FTContour_Xpress(BOOLEAN bRemove, BOOLEAN bActive);
// The main-menu recording item: both away, "Record Trekla", or "Stop Recording Trekla".
void T_GLIDRA_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop);
// The shared settings (17 ids) and the synced ones (the first 8 of them in
// another order), as the controller and the unit exchange them.
BOOLEAN T_GLIDRA_bIsSharedSetting(FOURCHARID tItem);
// The points the motor's navigation uses, under their own small lock.
void T_GLIDRA_vSetNavPoint(POINT* pWhere, const POINT* pPt);
void T_GLIDRA_vStartAutoUpload(void);
// The export, one item an acknowledgement (the transfers part of the link).
void T_GLIDRA_vPresetData(void);
// The name of the item the motor works on, kept without telling the motor.
void T_GLIDRA_vSetActiveName(const char* pcName);
// The motor's path or contour navigation as it starts: origin, the path's
// ends, the leg's start (also the current point), the target point and its
// index, the feet to go.
void T_GLIDRA_vSetPathNavigation(POINT tOrigin, POINT tFirst, POINT tLast, POINT tStart, U16 u16Target,
                                 POINT tTarget, U32 u32RemainFt);
// The origin of the motor's route and the route's length in feet.
void T_GLIDRA_vSetNavOrigin(POINT tOrigin, U32 u32TotalFt);
// The bearing to steer ("IBRG" and the track "TRKQ", degrees true) with no
// cross-track error yet.
void T_GLIDRA_vSetNavBearing(float fDegrees);
// Grows a list of an upload so that it holds one more entry (doubling from
// 16); FALSE when it cannot.
BOOLEAN T_GLIDRA_bListRoomForOneMore(U16** ppList, U16* pRoom, U16 nUsed);

// Recording on the display or the motor (the recording part).
void T_GLIDRA_vRecord(BOOLEAN bStart);
void T_GLIDRA_vRecordConfirmation(RECORD_CONFIRM_OPTIONS ePostConfirm, BOOLEAN bStopRecord);
void T_GLIDRA_vSaveRecording(void);
void T_GLIDRA_vDiscardRecording(void);
// Opens "Save Current Trekla?" (an open one is taken away first: never two).
void T_GLIDRA_vAskToSaveRecording(void);
// The question is open (a display recording then takes no more points).
BOOLEAN T_GLIDRA_bSaveAsked(void);

// Commands to the motor.
void T_GLIDRA_vEraseGlidraData(void);
void T_GLIDRA_vGotoWaypointIndex(U32 u32WayptIndex, U32 u32Flags);
void T_GLIDRA_vGotoTreklaIndex(U32 u32TreklaIndex, U32 u32Flags);
void T_GLIDRA_vRunRoute(const ROUTE* pRoute, U32 u32StartPt, U32 u32Flags);
void T_GLIDRA_vStartFollowContourData(void* pContour);
void T_GLIDRA_vUpdateFollowContour(void* pContour, U32 u32Flag);
void T_GLIDRA_vMarkMultiple(void);

// Conversions between the store's records and the link's payloads.
// Record to waypoint payload (position in 1/6,000,000 degree); FALSE when
// the position does not convert.
BOOLEAN T_GLIDRA_bWayptToGmsg(GMSG_GLDA_U_WAYPOINT* pOut, const WAYPOINT* pWaypt);
// Waypoint payload to record (zeroed first); FALSE when the position does
// not convert.
BOOLEAN T_GLIDRA_bGmsgToWaypt(WAYPOINT* pOut, const GMSG_GLDA_U_WAYPOINT* pIn);
// Stores a waypoint the motor sends (its depth the unit's own when new); a
// waypoint already at the very position counts as stored.
BOOLEAN T_GLIDRA_bSaveGmsgWaypoint(const GMSG_GLDA_U_WAYPOINT* pIn, BOOLEAN bNewWaypt);
void T_GLIDRA_vMarkPinhold(void);
// Stored path to path payload (zeroed by the caller); with bConvertFromMM
// the points go from Mercator metres to 1/6,000,000 degree, else as they
// are. The caller frees daPoints.pData (also after FALSE).
BOOLEAN T_GLIDRA_bTreklaToGmsg(GMSG_GLDA_U_TREKLA* pOut, const TREKLA* pTrekla, BOOLEAN bConvertFromMM);
// Path payload to record (zeroed first): the identifier from its two words,
// the points hash over the wire's words, the points in Mercator metres and
// their box. FALSE for more than 704 words (352 points, the record's room)
// or a point that is no position; an odd word count drops its last word.
BOOLEAN T_GLIDRA_bGmsgToTrekla(const GMSG_GLDA_U_TREKLA* pIn, TREKLA* pOut);
// Stores a path the motor sends (wide, colour 17; the same points stored
// before count as stored); during an automatic upload it is listed.
BOOLEAN T_GLIDRA_bSaveGmsgTrekla(const GMSG_GLDA_U_TREKLA* pIn);
// Route record to route payload (zeroed by the caller), its waypoint list
// allocated; FALSE (list freed, nothing to send) for no points, no memory
// or a point that does not convert.
BOOLEAN T_GLIDRA_bRouteToGmsg(GMSG_GLDA_U_ROUTE* pOut, const ROUTE* pRoute, U32 u32StartPt, U32 u32Flags);
