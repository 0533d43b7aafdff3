// The sonar history task.
#pragma once

#include "common/db_msg.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

void T_N_HISTORY_vMain(void);

// The task's start-up before its loop: settings, timers, the display state;
// then TRUE in gbSonarWindowsSetup and semaphore 220 for the processing task.
void T_N_HISTORY_vInitialise(void);
// The semaphores the loop waits on now (zero-terminated): the mailbox alone
// while the sonar is off and no network sonar is taken; the real-time strip's
// semaphore 128 only while a strip can be updated.
const SEMA* T_N_HISTORY_pWaitList(void);
// One wake-up of the loop by a semaphore other than the mailbox's.
void T_N_HISTORY_vHandleSemaphore(SEMA sema);
// One mailbox message (not disposed of). FALSE once the task has shut down.
BOOLEAN T_N_HISTORY_bHandleMessage(GENERIC_MESSAGE* pMsg);
// One settings notice, under RES_S_INFO: the task's copy and its effect.
void T_N_HISTORY_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
// (Re)starts the 2 s delay after which the transducer selection is applied,
// so that a burst of selection changes is applied once.
void T_N_HISTORY_vUpdateAllViews(void);
// The grey-scale tables of the 2D, side and Plumbscan pictures from the
// task's settings.
void T_N_HISTORY_vRebuildGreyTables(void);
// Switches the transducer views off and on again for the selected sources,
// and the beams' gains.
void T_N_HISTORY_vApplyTransducerSelection(void);

// The column pipeline (processing task's thread): adds u32NumColumns columns
// of beam Beam (0 to 3) to its column store and to the history images of
// every window that shows it or a picture it is blended into. u8Transducer
// is not used. While the sonar cursor is active it only empties the
// accumulators.
void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8 u8Transducer);
// The two Plumbscan element columns combined by the beam width "SDBW" (0
// min, 1 (90 max + 166 min) >> 8, 2 or not valid: max), over the height of
// the Plumbscan window; nothing without that window.
void vCombinePlumbscanBeams(const U8* u8LeftColumn, const U8* u8RightColumn, U8* u8OutputColumn);
// The same over the first u32Length entries (a zoom column).
void vCombinePlumbscanBeamsOver(const U8* u8LeftColumn, const U8* u8RightColumn, U8* u8OutputColumn, U32 u32Length);
// TRUE once the start-up has built the windows.
extern BOOLEAN gbSonarWindowsSetup;
// The sonar cursor inspects the picture: no column is added.
extern BOOLEAN s_bCursorActive;
// Playback fills the history backwards from the end of a recording, and
// that end fill is complete.
extern BOOLEAN s_bEndFill;
extern BOOLEAN s_bWaitEndFillDone;
// The water temperature of every screen column, newest first (-300: none),
// with the range the temperature chart shows.
extern float fTemperatureReading[800];
extern float fMinTemperatureReading, fMaxTemperatureReading;
extern U32 u32TemperatureRange;
// Told TRUE when the buzzer has gone quiet, FALSE when a tone pulse starts.
void T_N_HISTORY_vUpdateToneState(BOOLEAN bQuiet);
// The last state told (TRUE: quiet).
BOOLEAN T_N_HISTORY_bToneQuiet(void);

// What the cursor readouts ask of the sonar views.

// TRUE when that view and window show the sonar cursor.
BOOLEAN T_N_HISTORY_bIsMyCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// Draws the Flankscan (Si) or Plumbscan (Di) zoom window when one is shown in
// the current view and returns TRUE with its zoom factor and top offset;
// FALSE when none is shown (sonarview/t_n_history_zoomwin.h).
BOOLEAN T_N_HISTORY_bDrawSiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                      S32* ps32SiZoomFactor, S32* ps32TopOffset);
BOOLEAN T_N_HISTORY_bDrawDiZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                      S32* ps32DiZoomFactor, S32* ps32TopOffset);
// Moves the point by the offset of the rotating-sonar cursor; FALSE when
// there is none.
BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT* pPoint);
// TRUE when a waypoint lies under the rotating-sonar cursor.
BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void);
// Told the room (0 or 105 pixels) the instrumentation row takes under the
// sonar window of that view and side.
void T_N_HISTORY_vReVerifyAndUpdateActiveSonarWindowSettings(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit,
                                                             U32 u32YOffset);

// The task's 2 s delays before the side position is confirmed (semaphore
// 254) and before the sweep status is sent again (267).
struct TIMER_INFO;
TIMER_INFO* T_N_HISTORY_pSidePositionLockDelay(void);
TIMER_INFO* T_N_HISTORY_pStartSweepingDelay(void);
// The task's timer bound to that semaphore of the 360 unit's delays (254 to
// 256, 265 to 267, 269, 270); null for any other semaphore.
TIMER_INFO* T_N_HISTORY_pMSSTimer(SEMA sema);

// Starts retracting the rotating imaging sonar (the yes answer of its speed
// alarm; t_n_history_mss_deploy.cpp).
void T_N_HISTORY_vRetractAction(void);
