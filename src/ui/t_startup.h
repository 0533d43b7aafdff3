// The start-up task (STARTTASK, mailbox M_STARTUP, directory item "TTAR"):
// starts the display, view, analogue-input, view-key, NVRAM, keyboard and
// menu tasks one at a time, creates the unit-identity items, registers the
// start-up screens and the first menus and decides the operating state
// ("CCST"). Then it runs the start-up dialogue (splash, start-up options,
// chart disclaimer), sends CMD_ID_RUN_SYSTEM to its 36 task mailboxes, and
// from then on sweeps the database for timed-out items every 2 s and counts
// the operating time ("SAGE").
#pragma once

#include "common/datadict.h"
#include "kernel/l_mbox.h"
#include "ui/u_keyboard.h"

typedef enum : S32 { DISCLAIMER_INACTIVE = 0, DISCLAIMER_ACTIVE = 1, DISCLAIMER_FINISHED = 2 } DISCLAIMER;
typedef enum : S32 { PHASE_STARTUP = 1, PHASE_SHUTDOWN = 2 } PHASE;

// The 36 mailboxes told CMD_ID_RUN_SYSTEM, in this order.
constexpr int T_STARTUP_NUM_RUN_MAILBOXES = 36;
extern const MBOX mboxTaskMailboxes[T_STARTUP_NUM_RUN_MAILBOXES];

void T_STARTUP_vMain(void);

// Whether a sonar transducer answered at start (or the demonstration is off).
BOOLEAN T_STARTUP_bIsSonarTransducerDetected(void);
// The user left the quick configuration: its keys, layer and menu items go.
void T_STARTUP_vRemoveQuickConfigMenu(void);

// ---- What the start-up screens read (written by the task thread) ----------
SYSTEM_STATE T_STARTUP_eState(void);
S32 T_STARTUP_s32MenuLine(void);
DISCLAIMER T_STARTUP_eDisclaimerState(void);
BOOLEAN T_STARTUP_bSystemStarted(void);
// The owner's personalisation text: fields separated by the byte 0x03.
const char* T_STARTUP_pcPersonalString(void);
// Whether the task has taken the keys of the start-up dialogue.
BOOLEAN T_STARTUP_bKeysTaken(void);
// Told by the view task after it drew the splash with its invitation
// (bOptions FALSE) or the start-up options (TRUE): the dialogue's time-outs
// count from the first drawing of what the user now sees.
void T_STARTUP_vDialogueDrawn(BOOLEAN bOptions);

// ---- The task's own steps (also run by tests on their thread) -------------
void T_STARTUP_vInit(void);
// Handles one mailbox message (the caller disposes of it).
void T_STARTUP_vHandleMessage(GENERIC_MESSAGE* pMsg);
void T_STARTUP_vHandleKey(const MSG_KEY_CHANGE* pKey);
void T_STARTUP_vStartSystem(void);
// The start timer ran out: starts the system once the dialogue's screen has
// been shown for its time, else runs the timer again.
void T_STARTUP_vHandleStartTimer(void);
// The 2-second poll: time-out sweep, operating time, transducer notice.
void T_STARTUP_vHandleDBPOLLTimer(void);
// Decides the operating state from the transducer and the settings
// (init step: "ITXD", the transducer notice, burn-in or point of sale).
void T_STARTUP_vDecideState(BOOLEAN bTransducerDetected);
// What the start-up asks of the sonar and the card store, floors above it,
// wired at start by the program: whether a transducer answers, and the text
// of the internal flash's state (on the burn-in notice). Until they are set
// no transducer answers and the state's text is empty.
typedef BOOLEAN (*T_STARTUP_TRANSDUCER_PROBE)(void);
typedef const char* (*T_STARTUP_FLASH_STATE_TEXT)(void);
void T_STARTUP_vSetProbes(T_STARTUP_TRANSDUCER_PROBE pfnTransducer, T_STARTUP_FLASH_STATE_TEXT pfnFlashState);
const char* T_STARTUP_pcFlashStateText(void);
// Creates the missing unit-identity items with their defaults (and tells the
// NVRAM task); a model code ("SMDL") stored as 0 becomes 414.
void T_STARTUP_vNVRVirginSetup(void);
// The transducer notice's remaining time in ms (negative: none running).
S32 T_STARTUP_s32TransducerTimer(void);
