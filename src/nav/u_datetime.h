// The date and time dialog: hours, minutes and seconds, month, day and year
// in boxes, the buttons Time, Date and Save, and a "Save Changes?" box; a
// save sets the system clock from the local time entered. Nothing opens it
// in this build: it is complete by itself for the task that will.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "ui/u_keyboard.h"

typedef enum : S32 {
  EDIT_SAVE = 0,
  EDIT_DATE = 1,
  EDIT_TIME = 2,
  EDIT_HOURS = 3,
  EDIT_MINUTES = 4,
  EDIT_SECONDS = 5,
  EDIT_MONTH = 6,
  EDIT_DAY = 7,
  EDIT_YEAR = 8
} DATE_TIME_MENU_STATE;

typedef struct {
  DATE_TIME_MENU_STATE eMenuState;
  BOOLEAN bConfirm;
  BOOLEAN bDateTimeChanged;
} DATE_TIME_MENU_CTRL;

// The mailbox the dialog's keys go to (the task that opens it reads them
// there and hands them to U_DATETIME_bHandleKeys).
constexpr MBOX DATETIME_KEY_MAILBOX = M_SYSTIME_EDIT;
// The dialog's anchor corner on the screen (x right, y up).
constexpr S32 DATETIME_X = 160;
constexpr S32 DATETIME_Y = 239;

// Opens the dialog at the current local time (nothing marked changed).
void U_DATETIME_vDateTimeSetup(void);
void U_DATETIME_bHandleKeys(const MSG_KEY_CHANGE* pKey);
void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// The state and the six values (hours, minutes, seconds, month, day, year
// 0..38 for 2000..2038), for the tests.
const DATE_TIME_MENU_CTRL* U_DATETIME_pCtrl(void);
void U_DATETIME_vValues(U32 au32Values[6]);
