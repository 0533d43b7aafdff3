// BTREMOTETASK: the wireless remote. Its dongle sits on the external NMEA
// port; the NMEA task turns the dongle's sentences into messages of
// mailbox 71 and the task's commands into sentences. The task keeps the
// link (dongle present "IBTD", remote connected "IBTR"), acknowledges and
// resends commands, watches the heartbeat, and turns the remote's buttons
// into presses, holds and releases, which step settings, zoom, mark or
// switch views by the view on screen (t_btremote_keys.cpp); the user
// chooses what each key does in the "Wireless Remote" menu
// (t_btremote_menu.cpp).
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "serial/t_btremote_msg.h"

void T_BTREMOTE_vMain(void);
// The remote's man-overboard command: signals the navigation task's
// man-overboard semaphore (101), as a long press of GOTO does.
void T_BTREMOTE_vMOB(void);

// Start of the task: "TBTR" = 71 (a second owner is fatal), the
// subscriptions, the defaults at the low writer rank.
void T_BTREMOTE_vInit(void);
// One message of mailbox 71 (the caller frees it).
void T_BTREMOTE_vHandleMessage(GENERIC_MESSAGE* pMsg);
// A timer of the task expired: 277 acknowledge, 278 heartbeat, 279
// confirmation, 280 button.
void T_BTREMOTE_vHandleTimer(SEMA sema);
// The "Sync New Remote" action: pairing (called by the menu task).
void T_BTREMOTE_vSyncNewRemote(void);

// Two hexadecimal digits as the dongle writes them (a character up to '9'
// counts its value less 0x30, any other its value less 0x37).
U8 T_BTREMOTE_u8StringToInt(const U8* pStr);

// The link's state, for the accessory list and the tests.
enum REMOTE_DONGLE_OP_MODE : S32 {
  DONGLE_OP_MODE_NOT_PRESENT = -1,
  DONGLE_OP_MODE_FACTORY = 0,
  DONGLE_OP_MODE_DEBUG = 1,
  DONGLE_OP_MODE_PAIRING = 2,
  DONGLE_OP_MODE_NOT_PAIRED = 3,
  DONGLE_OP_MODE_SCANNING = 4,
  DONGLE_OP_MODE_NORMAL = 5,
  DONGLE_OP_MODE_IDLE = 6
};
REMOTE_DONGLE_OP_MODE T_BTREMOTE_eDongleOpMode(void);
// The key now held (REMOTE_KEY_NONE, a key, or REMOTE_KEY_WAITING_FOR_RELEASE).
REMOTE_KEY T_BTREMOTE_eHeldKey(void);
// TRUE while the timer of the semaphore (277 to 280) is held.
BOOLEAN T_BTREMOTE_bTimerHeld(SEMA sema);
// The checksum of the command waiting for its acknowledge (0: none).
U8 T_BTREMOTE_u8OutstandingChecksum(void);
// The remote's last battery report in percent (0: none).
U32 T_BTREMOTE_u32Battery(void);

// Test aid: the millisecond tick the heartbeat is measured on (null: the
// unit's free-running timer).
void T_BTREMOTE_vTestClock(U32 (*pfnNowMs)(void));
// Test aid: the task's state as at start (link not present, no key, no
// timer, defaults not written).
void T_BTREMOTE_vTestReset(void);
