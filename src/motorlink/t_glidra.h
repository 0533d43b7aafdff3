// GLIDRATASK: the link to a networked Glidra trolling-motor controller.
//
// The task owns the link's gmsg endpoint (port 50944), announces it by
// service location once the unit has an address, dispatches every message
// of the controller through its handler table, runs the link commands other
// tasks post to mailbox 70, forwards the settings the controller shares and,
// once a second, watches the controller for silence (lost on the 20th
// second without a status report) and samples a display-side recording.
//
// The controller is judged by the real socket address of the connection a
// message came over, never by the address its header names: before a
// controller registered only its registration, the authentication and the
// status and acknowledgement messages are taken; afterwards messages from
// any other address are logged and dropped.
#pragma once

#include "common/gmsg.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "motorlink/u_glidra.h"

void T_GLIDRA_vMain(void);

// The message map of the endpoint (44 rows, then a row of zeros).
extern const GMSG_MAP_INFO s_GLIDRA_MsgMapInfo[];
constexpr int GLIDRA_MAP_ROWS = 44;

// Start-up: the wait list, the task directory item "TGL2" (a clash is
// fatal), the link's items, defaults and subscriptions, the keys.
void T_GLIDRA_vInit(void);
// One message of mailbox 70 (the task's loop disposes of it afterwards).
void T_GLIDRA_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The one-second tick.
void T_GLIDRA_vHandleTimer(void);
// Defaults of the link's settings: writer priority 14 at start, 2 on a reset.
void T_GLIDRA_vSetDefaults(BOOLEAN bForceFactoryDefaults);
// Whether a received message of that id from that real address (network
// order) is taken: see above.
BOOLEAN T_GLIDRA_bPeerAccepted(U32 u32MsgId, U32 u32PeerAddress);

// Sends to the registered controller from mailbox 70, token 0, no reply awaited.
void T_GLIDRA_vSendGmsgRequest(U32 eMsgID, const G_DATA_TYPE* pDataType, void* pMsg);
// Answers a received message: to its real sender at the port its header
// names, with the received token.
void T_GLIDRA_vGmsgReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData);
// The command record {eCmd, u32OneParam, 0}, enciphered, to the controller.
void T_GLIDRA_vSendGmsgCmdOneParam(GLIDRA_CMD eCmd, U32 u32OneParam);
// Declares the controller connected or lost.
void T_GLIDRA_vHandleUnitFound(BOOLEAN bFound);
// Whether navigation through the controller is allowed (found and enabled);
// TRUE when that changed.
BOOLEAN T_GLIDRA_bCheckNavAllowed(void);

// How the link's sends leave (tests put a recorder here; null: gmsg).
typedef BOOLEAN (*T_GLIDRA_SEND_FP)(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, U32 eMsgId,
                                    const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken);
void T_GLIDRA_vSetSender(T_GLIDRA_SEND_FP pfSend);
// Whether the tick announces the link and opens its endpoint (tests that run
// the tick without the message task turn it off).
void T_GLIDRA_vSetAnnouncement(BOOLEAN bOn);

// The link's state as tests look at it.
BOOLEAN T_GLIDRA_bUnitFound(void);
U32 T_GLIDRA_u32TimeoutCounter(void);
BOOLEAN T_GLIDRA_bServiceRegistered(void);
BOOLEAN T_GLIDRA_bNavAllowed(void);
// The display-side recording as the tick samples it (tests and the recording).
void T_GLIDRA_vSetDisplayRecording(BOOLEAN bActive, U32 u32Count);
U32 T_GLIDRA_u32DisplayRecordCount(void);

// Handlers of the map.
BOOLEAN T_GLIDRA_bGmsgStatus(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgAck(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgFollowTreklaAck(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgSwUpdate(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgAuthenticate(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgGlidraRegister(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgStatusReport(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgExtStatus(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
// The answer word to a status report: bit 31, the depth in feet (bits 0-11)
// and the water temperature in degrees Fahrenheit (bits 16-22).
U32 T_GLIDRA_u32StatusAnswer(void);
// The motor's command records: acted on, each answered with one ACK of 1.
BOOLEAN T_GLIDRA_bGmsgCommand(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
// One command another task posted (the task frees the message afterwards,
// this frees its data unless the link took it over).
void T_GLIDRA_vHandleGLIDRAcmd(GLIDRA_DATA_MSG* pMsg);
BOOLEAN T_GLIDRA_bGmsgStoreTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgPresetData(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgQueryTreklas(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgGetTreklaData(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgFollowTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgRecordTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgUploadTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgDeleteTrekla(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgMarkMultiple(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgStoreWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgGoToWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgQueryWaypoints(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgGetWaypoints(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgStartPinhold(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgGoToPinhold(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgUploadWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgGetWaypointData(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgDeleteWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgUpdateWaypoint(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgFollowRoute(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgUpdateRoute(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgRouteAdd(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgFollowContour(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgUpdateContour(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgStatusChange(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgOpStatus(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgConfigItem(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgConfigList(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgStartupConfigAck(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgStartupMotorInit(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgNameChange(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);
BOOLEAN T_GLIDRA_bGmsgScreenshot(MBOX Mbox, GMSG_INFO* pMsgInfo, void* pvP1, void* pvP2);


// The controller's state as the readouts ask for it (no lock: single
// words; points are copied under the link's own small lock).
BOOLEAN T_GLIDRA_bIsNavigationPaused(void);
BOOLEAN T_GLIDRA_bIsPinholdActive(void);
// The waypoint index of the position-hold point, 0xFFFF for none.
U16 T_GLIDRA_u16GetPinholdIndex(void);
// The name of the item the motor works with (path followed or recorded,
// contour) into pacDestStr: at most 12 characters, zero-padded when shorter
// and not terminated when 12 or longer.
void T_GLIDRA_vGetActiveStr(char* pacDestStr);
// The motor's navigation as last reported: its origin, current and target
// points (Mercator metres), the remaining distance in feet, the bearing in
// degrees and the index of the path point it steers to. Nothing reported
// yet: points (0, 0), 0 feet, 0 degrees, point 0.
void T_GLIDRA_vGetTreklaOriginPt(POINT* pPt);
void T_GLIDRA_vGetTreklaCurrentPt(POINT* pPt);
void T_GLIDRA_vGetTreklaTargetPt(POINT* pPt);
// The end of the Trekla path the motor follows: the path navigation holds,
// its first point when it runs to the start, else its last; (0, 0) while
// no path is held. The caller holds RES_NAV_DATA.
void T_GLIDRA_vGetTreklaEndPt(POINT* pPt);
U32 T_GLIDRA_u32GetGlidraRemainDistFt(void);
U32 T_GLIDRA_u32GetGlidraBearingDeg(void);
U16 T_GLIDRA_vGetTreklaTargetIndex(void);
// The motor navigates (any kind).
BOOLEAN T_GLIDRA_bIsGlidraNavigating(void);
void T_GLIDRA_vGetTreklaStartPt(POINT* pPt);
U32 T_GLIDRA_u32GetTreklaTotalDistFt(void);
U32 T_GLIDRA_u32GetTreklaTravelDistFt(void);
// Express and key actions: back-track, save the hold point, the wireless
// remote's hold toggle.
void T_GLIDRA_vStartBackTrack(void);
void T_GLIDRA_vSavePinhold(void);
void T_GLIDRA_vBluetoothRemotePinhold(void);
// Express actions that command the motor (each ends with the good key
// click): autopilot on ({21, cursor bearing} with an active chart cursor,
// which goes off, else {20}), autopilot off, hold at the boat, resume,
// reverse, cancel ({18} while holding, else {12}); hold at the cursor's
// waypoint, or at a new "PN%03d" hold mark there (the bad click without one).
void T_GLIDRA_vStartAutoPilot(void);
void T_GLIDRA_vCancelAutoPilot(void);
void T_GLIDRA_vStartPinhold(void);
void T_GLIDRA_vResumeNavigation(void);
void T_GLIDRA_vReverseNavigation(void);
void T_GLIDRA_vCancelNavigation(void);
void T_GLIDRA_vPinholdHere(void);
// "Record Trekla" and "Stop Recording Trekla": the recording started or
// stopped on the link's task, then the good key click.
void T_GLIDRA_vStartRecord(void);
void T_GLIDRA_vStopRecord(void);
// TRUE while a Trekla path is recorded (by the motor or the unit).
BOOLEAN T_GLIDRA_bIsTreklaRecordActive(void);
// Set by the link as a recording starts and ends.
void T_GLIDRA_vSetTreklaRecordActive(BOOLEAN bActive);
// The software versions the controller and its remote reported: 0, none.
U16 T_GLIDRA_u16GetVersion(void);
U16 T_GLIDRA_u16GetRemoteSwVersion(void);
// Kept by the link as the parts report their versions (tests set them).
void T_GLIDRA_vSetSoftwareVersions(U16 u16Controller, U16 u16Remote);
// The controller's network address (network order) as the link knows it,
// 0 while no controller is linked; set by the link as it connects (tests
// set it). Only that address may fetch the motor's software from this unit.
U32 T_GLIDRA_u32GetControllerAddress(void);
void T_GLIDRA_vSetControllerAddress(U32 u32Address);
// The name of the path the motor follows (at most 12 characters kept).
void T_GLIDRA_vSetActiveStr(const char* pacStr);
