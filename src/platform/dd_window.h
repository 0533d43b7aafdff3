// The PC's window onto the unit's screen: shows the screen on display,
// scaled up, and turns the PC keyboard into the unit's keys by writing
// key records into the keypad stand-in ("/dev/input/event6"). It opens only
// where a display is available ($DISPLAY or $WAYLAND_DISPLAY set, SDL
// starts) and PELVAR_HEADLESS is not 1; otherwise the unit runs headless.
// Closing the window ends the program as SIGTERM does.
//
// PC keys (the unit's key in brackets):
//   P [POWER]  M [MENU]  Esc or Backspace [EXIT]  V [VIEW]
//   + = or PageUp [ZOOM IN]  - or PageDown [ZOOM OUT]  Space [MARK]
//   G [GO TO]  I [INFO]  arrow keys [CURSOR]  F1 F2 F3 [soft keys 1 2 3]
#pragma once

#include "kernel/l_types.h"

// Starts the window's thread when a display is available; logs and does
// nothing otherwise or when called again.
void DD_WINDOW_vStart(void);
// TRUE while the window is open.
BOOLEAN DD_WINDOW_bOpen(void);
// The bridge to the keypad: writes one key record (type EV_KEY, the keypad's
// Linux code, value 1 pressed or 0 released, then a report marker) into the
// keypad stand-in. FALSE when nobody reads the stand-in or it is missing.
BOOLEAN DD_WINDOW_bSendKey(U16 u16Code, BOOLEAN bPressed);
