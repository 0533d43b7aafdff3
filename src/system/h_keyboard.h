// Logical keys from the raw keypad state: thirteen keys (the four cursor
// keys merged into one eight-direction key), with auto-repeat, an
// acceleration count and hold detection. The keyboard task polls every
// 40 ms and drains the events.
#pragma once

#include "kernel/l_types.h"

enum HKEY_ID : S32 {
  HKEY_POWER = 0,
  HKEY_MENU = 1,
  HKEY_EXIT = 2,
  HKEY_VIEW = 3,
  HKEY_CURSOR = 4,
  HKEY_ZOOM_IN = 5,
  HKEY_ZOOM_OUT = 6,
  HKEY_MARK = 7,
  HKEY_GOTO = 8,
  HKEY_INFO = 9,
  HKEY_SOFT_KEY_1 = 10,
  HKEY_SOFT_KEY_2 = 11,
  HKEY_SOFT_KEY_3 = 12,
  HKEY_NUM_KEYS = 13
};

enum KEY_STATE : S32 { KEY_UP = 1, KEY_DOWN = 2, KEY_CHANGE = 3 };

enum CURSOR_POSITION : S32 {
  CURSOR_NORTH = 1,
  CURSOR_NORTH_EAST = 2,
  CURSOR_EAST = 3,
  CURSOR_SOUTH_EAST = 4,
  CURSOR_SOUTH = 5,
  CURSOR_SOUTH_WEST = 6,
  CURSOR_WEST = 7,
  CURSOR_NORTH_WEST = 8,
  CURSOR_UP = 9,  // no cursor key pressed
  CURSOR_ILLEGAL = 10
};

enum CURSOR_MODE : S32 { CURSOR_4 = 1, CURSOR_8 = 2, NOT_CURSOR_KEY = 3 };

// The state of one logical key.
typedef struct {
  KEY_STATE state;             // last state reported; 0 before the first poll
  CURSOR_POSITION cursor;      // HKEY_CURSOR only; CURSOR_UP for the others
  CURSOR_MODE c_mode;
  BOOLEAN changed;             // an event waits to be fetched
  BOOLEAN repeat;              // auto-repeat on
  BOOLEAN accelerate;          // repeats are counted
  S32 count_down;              // ms to the next repeat; 0: no repeat
  U32 acceleration_count;      // reported with every event
  TICKS elapsed;               // time stamp of the repeat count-down
} H_KEY_STATE;

// Starts the key thread and takes the present key states without events.
void H_KEYBOARD_vInit(void);
// One poll: TRUE when at least one key gave an event. A poll takes one step
// through the presses and releases read since the last (a key changes at
// most once a step), so a tap shorter than the poll's period is not lost.
BOOLEAN H_KEYBOARD_bProcessKeys(void);
// Presses or releases wait for further polls (the last one stopped at a
// second edge of a key).
BOOLEAN H_KEYBOARD_bKeysWaiting(void);
// When the person last pressed or let go the key (L_CLOCK milliseconds cut
// to 32 bits, as the key thread read it; 0 not known): a repeat carries the
// moment of the press it repeats.
U32 H_KEYBOARD_u32EdgeMs(HKEY_ID hKey);
// The pending event of the lowest-numbered key that has one; FALSE when none.
BOOLEAN H_KEYBOARD_bFetchKeyEvent(HKEY_ID* phKey, KEY_STATE* pState, U32* pu32RepeatCount,
                                  CURSOR_POSITION* pCursor);
// Repeat behaviour of a key (discards its unfetched event).
void H_KEYBOARD_vSetupKey(HKEY_ID key, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE cursor_mode);
// TRUE while the next poll can give an event without a key changing: a key
// is down (repeats, holds), presses and releases wait to be stepped through,
// or the fake_key test key toggles on its own.
// While FALSE a poll only repeats the last one, and the change hook tells
// when to poll again.
BOOLEAN H_KEYBOARD_bPollNeeded(void);
// Called on the key thread after every change of a raw key state (null for
// none); it must not block.
void H_KEYBOARD_vSetChangeHook(void (*pfnChanged)(void));
// The key's last processed state is KEY_DOWN.
BOOLEAN H_KEYBOARD_bIsDown(HKEY_ID hKey);
// The power key's raw state, read afresh.
BOOLEAN H_KEYBOARD_bIsPowerPressed(void);
