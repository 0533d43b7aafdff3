// The point-of-sale demonstration hosted by the keyboard task: while the
// system state "CCST" is 6 the unit shows itself on a shop shelf, either as
// a script tutorial ("POSDemo.txt" on a card, else the built-in script of the
// language, ui/t_keyboard_script.h) or, without any script, as the default
// cycle of two views. EXIT (tutorial) or any key (default cycle) hands the
// unit to the customer; three minutes without key activity start the
// demonstration again from factory settings. All of it runs on the keyboard
// task's thread; the overlay is drawn by the view task.
#pragma once

#include <string>

#include "common/db_msg.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_gen.h"
#include "ui/u_keyboard.h"

// The card script's name in each card folder.
constexpr const char* POS_SCRIPT_NAME = "POSDemo.txt";
// Key activity this long after a hand-over restarts the demonstration.
constexpr TICKS POS_IDLE_RESTART_MS = 180000;

// Clears the demonstration state at task start.
void T_KEYBOARD_vPOSInit(void);
// The demonstration timer fired (semaphore SEMA_TIMER_POS).
void T_KEYBOARD_vPOSTimerStep(void);
// A poll found key activity.
void T_KEYBOARD_vPOSKeyHook(void);
// A key event for the demonstration's own registration (mailbox 10).
void T_KEYBOARD_vHandleKeys(MSG_KEY_CHANGE* pMsg);
// Notices of "CCST", "SDBV", "CSD0" and "CSD1"; FALSE for other items.
BOOLEAN T_KEYBOARD_bPOSHandleNewData(const MESSAGE_NEW_DATA* pMsg);
// Run-system found the point-of-sale state ("CCST" 6).
void T_KEYBOARD_vPOSRunSystem(void);
// Puts the tutorial back to its state before the start step (EXIT, a card
// with a script).
void T_KEYBOARD_vRestartTutorial(void);

// ---- For the interpreter -------------------------------------------------------------

// (Re)starts the demonstration timer, one shot, after ms (at least 1).
void T_KEYBOARD_vStartPOSTimer(TICKS ms);
// Waits at most ms for sema (a picture the card task loads), with the
// tutorial's lock let go and the keys polled meanwhile, so that the power key
// keeps working; whether sema came.
BOOLEAN T_KEYBOARD_bWaitForPicture(SEMA sema, TICKS ms);
// The default cycle's part of the overlay: TRUE when the default cycle runs
// (it then drew what it has).
BOOLEAN T_KEYBOARD_bDrawDefaultPOS(BITMAP* pBitmap);

// ---- The built-in script ----------------------------------------------------------------

// The built-in tutorial of a language, composed for the views this unit has
// (empty when the built-in scripts are switched off).
std::string T_KEYBOARD_sBuiltInScript(int nLanguage);
// Tests switch the built-in scripts off to see the default cycle.
void T_KEYBOARD_vUseBuiltInScripts(BOOLEAN bUse);

// ---- State, for the tests ------------------------------------------------------------------

BOOLEAN T_KEYBOARD_bPOSMode(void);
BOOLEAN T_KEYBOARD_bInTutorial(void);
BOOLEAN T_KEYBOARD_bUsingDefaultPOS(void);
BOOLEAN T_KEYBOARD_bUsingCardScript(void);
U32 T_KEYBOARD_u32POSScriptIndex(void);
// The time left on the demonstration timer (0 when there is none).
TICKS T_KEYBOARD_tPOSTimerRemaining(void);
