// The display backlight: the level 0 to 10 kept in the setting "CBAK" drives
// the analogue and the digital brightness control through one of two tables,
// chosen by the board revision bits.
#pragma once

#include "kernel/l_types.h"

enum DISPLAY_BACKLIGHT : S32 {
  DISPLAY_BACKLIGHT_OFF = 0,
  DISPLAY_BACKLIGHT_LOW = 3,
  DISPLAY_BACKLIGHT_MEDIUM = 6,
  DISPLAY_BACKLIGHT_HIGH = 9,
  DISPLAY_BACKLIGHT_MAX = 10,
  DISPLAY_BACKLIGHT_DEFAULT = 10
};

struct BACKLIGHT_LEVELS {
  int analog;
  int digital;
};

// Reads the revision bits, creates "CBAK" = 10 (named "Light"), subscribes
// the mailbox to its changes and applies the level ("CBAK" when valid, else 10).
void H_BACKLIGHT_vSetup(MBOX mailbox);
// Writes the level's analogue and digital values; levels above 10 are ignored.
void H_BACKLIGHT_vChangeIntensity(DISPLAY_BACKLIGHT level);
// Steps "CBAK" by the amount, kept within 0 to 10; FALSE when nothing moves.
BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount);
// Remembers the valid "CBAK" level / writes the remembered level back.
void H_BACKLIGHT_vSave(void);
void H_BACKLIGHT_vRestore(void);
void H_BACKLIGHT_vProcessRevisionBits(U32 u32Bits);

// The revision bits read by H_BACKLIGHT_vSetup (0 when unreadable).
int H_BACKLIGHT_nRevisionBits(void);
// The table entry the level gets on this board (level 0 to 10).
BACKLIGHT_LEVELS H_BACKLIGHT_Levels(DISPLAY_BACKLIGHT level);
