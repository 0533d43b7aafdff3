// The keyboard task: owns the keys. It keeps one registration list per
// logical key, polls the key input every 40 ms, sends each key event to the
// head of that key's list, and watches three keys for long holds: holding
// POWER counts down to power-off, holding VIEW opens the view selection
// menu, holding GO-TO signals the navigation task's man-overboard semaphore.
// It also carries out shutdown and reset for the whole process, restores
// factory defaults and makes every task reset itself when the model changes.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "ui/u_keyboard.h"

typedef enum : S32 { POWER_DOWN = 1, RESET = 2 } SHUTDOWN_TYPE;

typedef enum : S32 {
  FIRST_SHUTDOWN_MESSAGE = 1,   // "Shutdown in 2 seconds"
  SECOND_SHUTDOWN_MESSAGE = 2,  // "Shutdown in 1 seconds"
  LAST_SHUTDOWN_MESSAGE = 3     // "Shutting Down..."
} SHUTDOWN_MESSAGE;

// One registration (a heap block owned by the keyboard task).
typedef struct tag_KEY_USER {
  U32 key_ID;  // the key's mask bit
  KEY_USAGE usage;
  KEY_STATE state;  // the edges wanted
  CURSOR_MODE cursor_mode;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  MBOX mailbox;  // where the events go
  U32 flag;      // the registration's user word
  struct tag_KEY_USER* next;
} KEY_USER;

// A logical key's mask and registration list.
typedef struct {
  HKEY_ID hKey;
  U32 KeyName;  // the mask bit
  KEY_USER** pListHead;
} KEY_CROSS_REFERENCE;

// Task entry; never returns.
void T_KEYBOARD_vMain(void);

// The shutdown sequence: every task is asked to stop (the NVRAM task saves
// the settings last), then the unit resets or powers off. Never returns.
[[noreturn]] void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE shutdownType);

// Restores the factory defaults of every task ("Restore Defaults"); may be
// called from any task.
void T_KEYBOARD_vRestoreFactoryDefaults(void);

// Configures the repeat behaviour of each key from the head of its list.
void T_KEYBOARD_vReConfigure(void);

// A simulated press of the point-of-sale script: one KEY_DOWN (count 1, the
// cursor given) to the first registration of the key whose mailbox is not
// this task's own; FALSE when there is none (nothing is sent).
BOOLEAN T_KEYBOARD_bSendPOSKey(U32 u32Mask, CURSOR_POSITION cursor);

// One poll of the key input: events routed, holds watched.
void T_KEYBOARD_vPollKeys(void);
// TRUE while a key a person pressed or let go has not reached the mailbox
// of the task it goes to: still at the keypad's device or the key thread,
// not yet stepped through, or being routed. Once FALSE, every key pressed
// before the call waits in its task's mailbox (any thread may ask).
BOOLEAN T_KEYBOARD_bKeysInFlight(void);

// Handles one message of the task's mailbox (the caller disposes of it);
// also run by tests on their thread.
void T_KEYBOARD_vHandleMessage(GENERIC_MESSAGE* msg);

// Sends CMD_ID_RESET_POS to every task in the task directory but this one.
void T_KEYBOARD_vSendResetMessages(void);

// Draw function of the SHUTDOWN_LAYER overlay (view task's thread).
void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The text the shutdown overlay shows for a stage, in the current language
// (at most 98 characters).
void T_KEYBOARD_vShutdownText(SHUTDOWN_MESSAGE eMessage, char* pcBuffer, U32 u32Size);

// The poll period and the hold thresholds (milliseconds).
constexpr TICKS T_KEYBOARD_POLL_MS = 40;
constexpr int T_KEYBOARD_STEPS_PER_POLL = 16;
constexpr TICKS T_KEYBOARD_VIEW_HOLD_MS = 1000;
constexpr TICKS T_KEYBOARD_GOTO_HOLD_MS = 1499;
