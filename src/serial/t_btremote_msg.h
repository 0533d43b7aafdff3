// The messages between the NMEA task, which owns the remote's dongle on the
// external serial port, and the remote task (mailbox 71).
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

enum REMOTE_MSG_TYPE : S32 {
  BLUETOOTH_TYPE_NONE = 0,
  BLUETOOTH_TYPE_BUTTON = 1,
  BLUETOOTH_TYPE_STATUS = 2,
  BLUETOOTH_TYPE_ACK = 3,
  BLUETOOTH_TYPE_HB = 4,
  BLUETOOTH_TYPE_HELLO = 5,
  BLUETOOTH_TYPE_SET_MODE = 6,
  BLUETOOTH_TYPE_BAUDRATE = 7,
  BLUETOOTH_TYPE_POLLINGRATE = 8,
  BLUETOOTH_TYPE_CHECKSUM = 9
};

enum REMOTE_KEY : S32 {
  REMOTE_KEY_NONE = -2,
  REMOTE_KEY_WAITING_FOR_RELEASE = -1,
  REMOTE_KEY_MARK = 0,
  REMOTE_KEY_MINUS = 1,
  REMOTE_KEY_PLUS = 2,
  REMOTE_KEY_MENU = 3,
  REMOTE_KEY_DATA_BOX = 4,
  REMOTE_KEY_VIEW1 = 5,
  REMOTE_KEY_VIEW2 = 6,
  REMOTE_KEY_COUNT = 7
};

enum REMOTE_KEY_STATE : S32 { REMOTE_KEY_RELEASE = 0, REMOTE_KEY_PRESS = 1 };

// Command 138 towards the remote task, 139 towards the NMEA task.
typedef struct {
  GENERIC_MESSAGE Header;
  REMOTE_MSG_TYPE eMsgtype;
  U8 u8Value;
} MSG_BLUETOOTH_REMOTE_GENERIC;

typedef struct {
  GENERIC_MESSAGE Header;
  REMOTE_MSG_TYPE eMsgtype;  // BLUETOOTH_TYPE_BUTTON
  S32 eRemoteKey;            // the dongle's key code less 0x39, modulo 256
  S32 eRemoteKeyState;       // REMOTE_KEY_STATE
  U32 u32Timestamp;          // millisecond timer when the sentence was parsed
} MSG_BLUETOOTH_REMOTE_BUTTON;

typedef struct {
  GENERIC_MESSAGE Header;
  REMOTE_MSG_TYPE eMsgtype;  // BLUETOOTH_TYPE_STATUS
  S32 eStatusType;
  U8 au8Status[8];  // not terminated when all 8 are used
} MSG_BLUETOOTH_REMOTE_STATUS;
