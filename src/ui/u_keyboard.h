// The client side of the keyboard task: key masks, usage classes, the
// registration messages, the key event every registrant receives and the
// shutdown request. Registration is asynchronous: the client functions post
// a message to the keyboard task's mailbox (found under "TKBD") and return.
#pragma once

#include "kernel/l_mbox.h"
#include "system/h_keyboard.h"

// Key masks: one bit per logical key, used in registrations and as the key
// of every key event (bit 0x400 belongs to no key). The power key can only
// be registered alone (a mask of exactly KEY_MASK_POWER); in any other
// registration mask its bit is ignored. Unregistration honours it in any mask.
constexpr U32 KEY_MASK_POWER = 0x1;
constexpr U32 KEY_MASK_VIEW = 0x2;
constexpr U32 KEY_MASK_MENU = 0x4;
constexpr U32 KEY_MASK_EXIT = 0x8;
constexpr U32 KEY_MASK_CURSOR = 0x10;
constexpr U32 KEY_MASK_ZOOM_IN = 0x20;
constexpr U32 KEY_MASK_ZOOM_OUT = 0x40;
constexpr U32 KEY_MASK_MARK = 0x80;
constexpr U32 KEY_MASK_GOTO = 0x100;
constexpr U32 KEY_MASK_INFO = 0x200;
constexpr U32 KEY_MASK_SOFT_KEY_1 = 0x800;
constexpr U32 KEY_MASK_SOFT_KEY_2 = 0x1000;
constexpr U32 KEY_MASK_SOFT_KEY_3 = 0x2000;
// Every key but power.
constexpr U32 KEY_MASK_ALL_BUT_POWER = 0xfffe;

// The usage class of a registration: a key goes to the head of its list
// only, and the list is ordered by class, higher first (newest first within
// a class), so a higher class takes the key from every lower one while its
// registration stands.
typedef enum : S32 {
  REGISTER_BASIC = 1,
  REGISTER_EXCLUSIVE = 2,
  REGISTER_VIEW = 3,
  REGISTER_POP_UP = 4,
  REGISTER_MENU = 5,
  REGISTER_DIALOG_BOX = 6,
  REGISTER_POS_TUTORIAL = 7,
  REGISTER_SYSTEM_STATUS = 8,
  REGISTER_PC_CONNECT = 9,
  REGISTER_ALARM = 10,
  REGISTER_CONTRAST = 11,
  REGISTER_SCREEN_CAPTURE = 12,
  REGISTER_STARTUP = 13,
  REGISTER_REFLASH = 14,
  REGISTER_DIAGNOSTIC = 15
} KEY_USAGE;

// CMD_ID_REGISTER_FOR_KEYS.
typedef struct {
  GENERIC_MESSAGE header;
  U32 keys;                 // the key mask
  U32 flag;                 // user word, copied into every key event
  MBOX mailbox;             // where the events go; the registrant's identity
  KEY_STATE state;          // KEY_DOWN presses and repeats, KEY_UP releases, KEY_CHANGE both
  KEY_USAGE usage;
  CURSOR_MODE cursor_mode;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  BOOLEAN pass;             // set by the keyboard task once an entry was inserted
} MSG_REGISTER_FOR_KEYS;

// CMD_ID_UNREGISTER_FOR_KEYS: removes one entry of the mailbox per key of the mask.
typedef struct {
  GENERIC_MESSAGE header;
  U32 keys;
  MBOX mailbox;
} MSG_UNREGISTER_FOR_KEYS;

// CMD_ID_KEY_CHANGE: one key event, sent to a registrant with mailbox
// priority 1 so that it overtakes ordinary mail.
typedef struct {
  GENERIC_MESSAGE header;
  U32 key;                  // the mask bit of the key
  KEY_STATE state;          // KEY_DOWN for a press or a repeat, KEY_UP for a release
  U32 count;                // 0 without repeat, 1 at the press of a repeating key, rising with acceleration
  CURSOR_POSITION cursor;   // the cursor key's direction; CURSOR_UP for the other keys
  U32 flag;                 // the registration's user word
  U32 u32PressedMs;         // when the key thread read the press or release (L_CLOCK ms, cut to 32 bits); 0 unknown
} MSG_KEY_CHANGE;

// CMD_ID_PASS_ON_KEY, sent to the keyboard task: a key event its registrant
// did not use, for the next registration of the key (the menu's alone when
// bMenuOnly), as if it had been the head.
typedef struct {
  GENERIC_MESSAGE header;
  MBOX from;                // the registrant passing it on
  U32 key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
  BOOLEAN bMenuOnly;
} MSG_PASS_ON_KEY;

// CMD_ID_INITIATE_SHUTDOWN, sent to the keyboard task: power-off alone
// starts the power-down, reset alone a reset; both or neither is ignored.
typedef struct {
  GENERIC_MESSAGE header;
  BOOLEAN bReset;
  BOOLEAN bPowerOff;
} MSG_INITIATE_SHUTDOWN;

// Message priority of key events.
constexpr PRIORITY EXTREMELY_HIGH_PRIORITY = 1;
// Message priority of ordinary mail.
constexpr PRIORITY NORMAL_PRIORITY = 3;

// Asks for the keys of the mask (flag 0). FALSE and nothing sent when the
// keyboard task's mailbox ("TKBD") cannot be read or is not valid.
BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                 BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
// Gives back the keys of the mask registered for the mailbox.
BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys);
// Hands a key event the mailbox received but did not use to the next
// registration of the key (only when that is the menu's, with bMenuOnly).
BOOLEAN U_KEYBOARD_bPassOnKey(MBOX mboxFrom, const MSG_KEY_CHANGE* pKey, BOOLEAN bMenuOnly);
