// Board driver of the keypad: a Linux input device ("/dev/input/event6")
// read by the key thread, which keeps the pressed/released state of the
// sixteen physical keys. On a PC the stand-in is a FIFO at that board path
// into which a test or a user writes struct input_event records (type 1,
// value 1 pressed, 0 released, with the key codes of dev_key_codes). Writers
// may come and go; what a writer leaves of an unfinished record when it
// closes is dropped.
#pragma once

#include "kernel/l_types.h"

// The physical keys: indexes into the raw state array.
enum {
  DKEY_POWER = 0,
  DKEY_MENU = 1,
  DKEY_EXIT = 2,
  DKEY_VIEW = 3,
  DKEY_ZOOM_IN = 4,
  DKEY_ZOOM_OUT = 5,
  DKEY_MARK = 6,
  DKEY_GOTO = 7,
  DKEY_INFO = 8,
  DKEY_CURSOR_UP = 9,
  DKEY_CURSOR_DOWN = 10,
  DKEY_CURSOR_LEFT = 11,
  DKEY_CURSOR_RIGHT = 12,
  DKEY_SOFT_KEY_1 = 13,
  DKEY_SOFT_KEY_2 = 14,
  DKEY_SOFT_KEY_3 = 15,
  DKEY_NUM_KEYS = 16
};

// The Linux key code the keypad driver reports for each physical key, in
// index order (the zoom keys arrive as KEY_RIGHT and KEY_UP, cursor up as
// KEY_LEFT: the codes are the driver's, not their Linux names').
extern const U8 dev_key_codes[DKEY_NUM_KEYS];

// Starts the key thread ("keyboard") unless it was started before.
void DD_KEYBOARD_vInit(void);
// The key thread: reads the input device until it fails.
void* DD_KEYBOARD_vThread(void* vptr);
// Copies the 16 raw states (1 pressed, 0 released) into pbList, after
// applying the test key of the fake_key option.
void DD_KEYBOARD_vGetState(BOOLEAN* pbList);
// The next step through the presses and releases the key thread read, in
// their order: the 16 states after it into pbList. A step takes at most
// one edge of each key, and cursor keys only all pressed or all let go, so
// a press and release read between two polls still show as two steps.
// TRUE while edges remain for further steps.
BOOLEAN DD_KEYBOARD_bNextState(BOOLEAN* pbList);
// When the key thread read the last press or release of the key that the
// steps took (L_CLOCK milliseconds, cut to 32 bits; 0 none yet): when the
// person pressed or let go.
U32 DD_KEYBOARD_u32KeyEdgeMs(int index);
// Forgets the edges not yet stepped through: the steps go on from the
// states of the moment.
void DD_KEYBOARD_vSkipRecord(void);
void DD_KEYBOARD_vPhasedScan(void);

// A function the key thread calls after each change it stores (null for
// none), so that a reader need not poll while every key is up. It runs on
// the key thread and must not block.
void DD_KEYBOARD_vSetChangeHook(void (*pfnChanged)(void));
// TRUE while the fake_key option's test key toggles on its own: its changes
// are seen only by reading the state.
BOOLEAN DD_KEYBOARD_bTestKeyActive(void);
// When the key thread last read a press or release of a key (milliseconds
// of L_CLOCK_qwGetTimeInMillis; 0 before the first): the moment a person
// last touched the keypad, however late the poll takes it in.
U64 DD_KEYBOARD_qwLastEdgeMs(void);

// TRUE while the key thread holds the device open and reads it.
BOOLEAN DD_KEYBOARD_bReading(void);
// TRUE while a press or release is on its way to the steps: bytes waiting
// at the device, a read the key thread is taking in, or edges recorded
// that no step took yet. Each stage is marked before the one before it is
// cleared, so an edge moving on while this looks is seen at one of them.
BOOLEAN DD_KEYBOARD_bEdgesWaiting(void);
