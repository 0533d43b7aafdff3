// The rotating 360 unit's questions ("Deploy 360 Sonar?") and statements
// ("360 sonar unit is retracting"): a queue of boxes drawn in the middle of
// the screen, or of the 360 pane of a split view. The head of the queue is
// the box shown; it is answered with the cursor key (east yes, west no),
// closed by any key when it is a statement, or closes itself after its
// self-close time through a cursor-west key sent to the history task.
//
// Callers and keys run on the history task's thread (the Bluetooth remote
// and the speed alarm on theirs), the drawing on the view task's; resource
// RES_HISTORY_CONF (99) guards the queue.
#pragma once

#include "graphics/g_bitmap.h"
#include "ui/u_dialog.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "ui/u_keyboard.h"

typedef void (*CONF_ACTION)(void);

// The most lines a statement is divided into; the rest is not shown.
constexpr int CONF_MAX_LINES = 10;
// The most characters of one line drawn.
constexpr U32 CONF_MAX_LINE_CHARS = 100;

// The modes of a box: a statement that any key closes; a question with only
// a yes answer (the no answer keeps it); a question with both answers.
constexpr U8 CONF_MODE_STATEMENT = 0;
constexpr U8 CONF_MODE_YES = 1;
constexpr U8 CONF_MODE_YES_NO = 2;

typedef struct CONF_INFO_TAG {
  CONF_INFO_TAG* pNext;
  const char* pStatement;  // the caller's constant text, not copied
  U32 nLang;               // the language when the box was made: its "Yes" and "No"
  int nLines;
  LINEOFTEXT lines[CONF_MAX_LINES];
  CONF_ACTION pYes;  // or null
  CONF_ACTION pNo;   // or null
} CONF_INFO_NODE;

// Queues a box; selfclose in seconds, 0 for never. Dropped (with a log line)
// while a box is up.
void T_N_HISTORY_CONF_vSetup(const char* pStatement, CONF_ACTION pYes, CONF_ACTION pNo, U8 mode, U32 selfclose);
// Closes every box (the argument is not consulted).
void T_N_HISTORY_CONF_vReset(U32 u32Priority);
// Offered every key of the history task first; TRUE when the box took it.
BOOLEAN T_N_HISTORY_CONF_bHandleKeys(const MSG_KEY_CHANGE* pMsg);
// The layer SWEEP_NOTE_LAYER (view task's thread).
void T_N_HISTORY_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Divides the statement into lines as wide as the current view allows.
void T_N_HISTORY_CONF_vDivideStatement(CONF_INFO_NODE* p);
// Removes every queued box of that statement (the same pointer); the keys
// and the layer go when the queue becomes empty.
void T_N_HISTORY_CONF_vRemoveAllMatching(const char* pStatement);

// ---- What callers and tests read --------------------------------------------------
// The statement of the box shown, null when none.
const char* T_N_HISTORY_CONF_pcShown(void);
// The number of boxes queued.
U32 T_N_HISTORY_CONF_u32Queued(void);
// The line width the last division used, and whether the box goes into the
// 360 pane of a split view.
U32 T_N_HISTORY_CONF_u32LineWidth(void);
BOOLEAN T_N_HISTORY_CONF_bOnSplit(void);
// The lines of the box shown (0 when none).
int T_N_HISTORY_CONF_nShownLines(void);
// The millisecond clock of the self-close times; tests hand in their own,
// null restores the free-running counter.
void T_N_HISTORY_CONF_vSetClock(U32 (*pfnNow)(void));
