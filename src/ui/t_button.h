// The button task (BUTTONTASK, mailbox M_BUTTON, directory item "TBUT"):
// the three soft keys are view shortcuts. A short press shows the view kept
// for the key ("SKY1" to "SKY3"); holding the key for 2 seconds keeps the
// view now on screen for it, confirmed by "Shortcut Saved" and a double
// beep. While a key is down a hint shows along the bottom of the screen.
#pragma once

#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "ui/t_tone.h"

// What the task's one timer is timing.
typedef enum : S32 {
  BUTTON_KEY_DOWN = 1,         // a key is down: 2 s to the hold
  BUTTON_HELPER_MESSAGE = 2,   // a short press: the hint stays a little
  BUTTON_SAVED_MESSAGE = 3,    // "Shortcut Saved" shows for 1 s
  BUTTON_TIMER_NOT_IN_USE = 4
} BUTTON_TIMER_USE;

// Held this long, a key keeps the current view.
constexpr TICKS BUTTON_HOLD_MS = 2000;

void T_BUTTON_vMain(void);

// ---- The task's own steps (also run by tests on their thread) -------------

// Start: "TBUT", the soft keys, the three shortcut settings, the timer.
void T_BUTTON_vInit(void);
// One mailbox message (the caller disposes of it).
void T_BUTTON_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The timer fired (SEMA_TIMER_BUTTON).
void T_BUTTON_vHandleTimer(void);
// Draw function of the overlay BUTTON_MESSAGE_LAYER (view task's thread).
void T_BUTTON_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// ---- State, for tests -----------------------------------------------------
BUTTON_TIMER_USE T_BUTTON_eTimerUse(void);
// The view kept for soft key 0 to 2 (UNKNOWN_VIEW for another index).
LAYER_ID T_BUTTON_eShortcut(S32 s32Key);
// The time left on the timer in ms (0 when it is not running).
TICKS T_BUTTON_ticksRemaining(void);
// The double beep of a saved shortcut.
const TONE_BURST* T_BUTTON_pSavedTone(void);
