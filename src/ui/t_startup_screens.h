// The start-up task's screens, drawn by the view task on its own thread: the
// splash, the start-up options, the chart disclaimer, the system status view
// and the "Transducer not connected" box. They only read the start-up task's
// state and the settings database.
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "ui/t_startup.h"

void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

// ---- The screens drawn from a given state ------------------------------------
// What the screens read of the start-up task. The draw functions above take
// it from the task's readers once per frame and draw with the functions below.
typedef struct {
  SYSTEM_STATE eState;
  S32 s32MenuLine;               // the selected start-up option (0 to 2)
  DISCLAIMER eDisclaimerState;
  BOOLEAN bSystemStarted;
  BOOLEAN bTransducerConnected;
  const char* pcPersonalString;  // owner text, fields separated by 0x03; may be null
  // The start-up task has not yet taken the keys: the splash does not yet
  // invite a key press it would lose.
  BOOLEAN bKeysPending;
} T_STARTUP_SCREEN_STATE;

void T_STARTUP_vReadScreenState(T_STARTUP_SCREEN_STATE* pState);
void T_STARTUP_vDrawSplashScreenFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState);
void T_STARTUP_vDrawStartupMenuFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState);
void T_STARTUP_vDrawDisclaimerFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState);
void T_STARTUP_vDrawTransducerNotDetectedFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState);

// ---- Texts of the screens ------------------------------------------------------
// The owner text of the splash as lines: at most T_STARTUP_OWNER_LINES, split
// at the byte 0x03. A field that begins with 0x03 is an empty line; other
// fields run to the next 0x03, and an empty one (the end of the text) is not
// counted. Each line is cut to T_STARTUP_OWNER_LINE_CHARS characters.
// Returns the number of lines (0 for a null or empty text).
constexpr U32 T_STARTUP_OWNER_LINES = 4;
constexpr U32 T_STARTUP_OWNER_LINE_CHARS = 120;
U32 T_STARTUP_u32SplitOwnerText(const char* pcText,
                                char aacLines[T_STARTUP_OWNER_LINES][T_STARTUP_OWNER_LINE_CHARS + 1]);

// The unit ("SEDU" "SEIU" "SENU" as "%d%02d%04d") and circuit-board ("SEIB"
// "SEDB" "SETB" as "%02d%05d%04d") serial numbers of the system status view;
// "-----" when one of the three items is missing or still holds the unset
// value 0xFFFFFFFF. Each buffer holds T_STARTUP_SERIAL_TEXT_SIZE bytes.
constexpr U32 T_STARTUP_SERIAL_TEXT_SIZE = 40;
void T_STARTUP_vFormatSerialNumbers(char* pcUnit, char* pcBoard);
