// Stand-ins for the board's devices on a PC. At platform set-up every device
// file the program opens is created under the board root when it is missing,
// so that a fresh board root runs; a test or a user may replace or rewrite
// any of them:
//   /dev/sonar0            regular file: the sonar coprocessor is played by a
//                          fake inside the program; its text selects how the
//                          fake behaves ("ok", "fail", "short").
//   /dev/ainput0..2        decimal text: the raw reading of the analogue input.
//   /dev/paddlewheel       decimal text: the running pulse count.
//   /dev/buzzer0           regular file: the buzzer; each tone and each
//                          silence is appended as a time-stamped text line.
//   /dev/input/event6      FIFO: the keypad; write struct input_event records.
//   /sys/class/backlight/lcd-bl/brightness, .../pwm-backlight/brightness
//                          the two backlight controls, written as text.
//   /sys/module/board_am335x_vantrel/parameters/system_id
//                          decimal text: the board revision bits.
//   /sbin/ifdown, /sbin/ifup
//                          shell scripts: each appends "ifdown <args>" or
//                          "ifup <args>" to /sbin/ifupdown.log beside it.
// Serial ports (/dev/ttyO1..4) get no stand-in: whatever sits at the path
// (a pseudo-terminal link, a real port) is used, and an absent port is
// reported and left closed.
#pragma once

#include <string>

#include "kernel/l_types.h"

// Creates every missing stand-in under the board root (folders included).
// Existing files are left as they are.
void DD_STANDIN_vPrepare(void);

// The text a stand-in holds when it is first created.
const char* DD_STANDIN_pcDefault(const char* pcBoardPath);

// TRUE when the descriptor is a regular file, that is a stand-in played by
// the program itself rather than a device.
BOOLEAN DD_STANDIN_bIsRegular(int fd);

// Opens a board device or its stand-in without ever waiting on it (the
// board path is mapped under the board root). Opened for reading (O_RDONLY,
// O_RDWR), a FIFO at the path is no device and no stand-in: it is
// logged ("<path> is a FIFO, not a device: taken as missing") and refused
// with -1 (errno ENODEV). Opened write-only, a FIFO is taken when someone
// reads it (else -1, errno ENXIO) and stays non-blocking, so that a write
// never waits on a stalled reader. A regular file or a device is returned
// with its usual blocking reads and writes. -1 with errno set on failure.
int DD_STANDIN_nOpen(const char* pcBoardPath, int nFlags);

// Reads the decimal number at the start of a regular file (leading blanks
// allowed, anything after the digits ignored). FALSE when the file holds no
// number or one above u32Max.
BOOLEAN DD_STANDIN_bReadNumber(int fd, U32 u32Max, U32* pu32Value);

// Reads the first word of a regular file into a lower-case string ("" when
// empty or unreadable).
std::string DD_STANDIN_sReadWord(int fd);

// Appends one line "<seconds>.<ms> <text>" to a regular file, the time being
// the log clock.
void DD_STANDIN_vAppendStamped(int fd, const char* pcText);
