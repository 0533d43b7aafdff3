// The confirmation queue: yes-or-no questions of any task, shown one at a
// time as a framed box over every view (layer NAV_CONF_LAYER) and answered
// with EXIT or the cursor keys through the navigation task's key handling.
#pragma once

#include "common/datadict.h"
#include "graphics/g_icon.h"
#include "ui/u_dialog.h"
#include "graphics/u_view.h"
#include "ui/u_keyboard.h"

typedef void (*CONF_FUNCTION)(void);

// The lines a statement is wrapped into at most (at 533 pixels).
constexpr int CONF_MAX_LINES = U_DIALOG_MAX_LINES;

typedef struct CONF_INFO_TAG {
  struct CONF_INFO_TAG* pNext;
  const char* pStatement;  // the caller's text, not copied; its address names the question
  S32 nLang;
  S32 nLines;
  LINEOFTEXT lines[CONF_MAX_LINES];
  CONF_FUNCTION pYes;  // right-hand choice
  CONF_FUNCTION pNo;   // left-hand choice and EXIT
  const char* pTitle;
  const ICON* pTitleIcon;
  const char* pLeftChoice;
  const char* pRightChoice;
} CONF_INFO_NODE;

// Queues a question titled "Confirm:" with the choices "No" and "Yes" in the
// current language. Either routine may be null.
void T_NAV_CONF_vSetup(const char* pStatement, CONF_FUNCTION pYes, CONF_FUNCTION pNo);
// Queues a question with the caller's title, icon and choice texts; the left
// action is the No routine, the right one the Yes routine.
void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, CONF_FUNCTION pfLeftAction,
                             CONF_FUNCTION pfRightAction);
// A key offered by the navigation task: TRUE when the queue took it. The
// answered question leaves the queue before its routine runs, and the
// routine runs without the queue's lock, so it may queue or remove
// questions and take the navigation data lock.
BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pKey);
// Draw function of NAV_CONF_LAYER (view task).
void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// Empties the queue without calling any routine.
void T_NAV_CONF_vReset(U32 u32Priority);
// Removes every queued question whose statement is this very string (the
// same address), without calling its routines.
void T_NAV_CONF_vRemoveAllMatching(const char* pStatement);

// The question on screen (null for none), and how many are queued (tests).
const char* T_NAV_CONF_pcShownStatement(void);
U32 T_NAV_CONF_u32Queued(void);
// The size of the box the head question takes, 0 x 0 for none.
void T_NAV_CONF_vBoxSize(U32* pu32Width, U32* pu32Height);
