// The point-of-sale demonstration hosted by the keyboard task: its timer
// step, its key hook, its key messages, its database notices and its part of
// run-system. All run on the keyboard task's thread.
#pragma once

#include "common/db_msg.h"
#include "ui/u_keyboard.h"

// Clears the demonstration state at task start (default cycle off).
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
