// The power-key quick menu of the display task: a short POWER press opens a
// small menu at the top of the screen (trolling-motor propeller and speed,
// the stow, deploy and pause actions of a Vestrel motor, sonar on or off,
// backlight level, background colour and the rotating sonar's pings); POWER
// or EXIT closes it. Its keys and the trolling-motor notices reach it through
// the display task's mailbox; its picture is the overlay CONTRAST_LAYER,
// drawn on the view task's thread.
#pragma once

#include "common/db_msg.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "ui/u_keyboard.h"

// The rows, top to bottom.
typedef enum : S32 {
  PwrMnu_Prop_Control = 0,
  PwrMnu_Prop_Thrust = 1,
  PwrMnu_Motor_Stow = 2,
  PwrMnu_Motor_Deploy = 3,
  PwrMnu_Motor_Pause = 4,
  PwrMnu_Sonar_Control = 5,
  PwrMnu_Backlight_Adj = 6,
  PwrMnu_Contrast_Adj = 7,
  PwrMnu_BowMounted_Adj = 8,
  PwrMnu_Last_Item = 9
} POWER_KEY_MENU_ITEMS;

// Each row is this many pixels high.
constexpr S32 T_DISPLAY_MENU_ROW_HEIGHT = 62;

// The draw function of CONTRAST_LAYER (view task's thread).
void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// A key event for the display task: POWER opens the menu (once the start-up
// quick setup is done, "SQCD"); while it is open POWER and EXIT close it and
// the cursor works the rows.
void T_DISPLAY_vHandleMenuKey(const MSG_KEY_CHANGE* pKey);
// Closes an open menu (point-of-sale reset); the backlight stays as it is.
void T_DISPLAY_vCloseMenu(void);
// At the first system run: reads "GLPT", "GLNE", "GLPL", "GLMS" and "GLMT"
// (creating those that cannot be read with 0) and subscribes to the last four.
void T_DISPLAY_vSetupMotorRows(void);
// A trolling-motor notice ("GLNE", "GLPL", "GLMS", "GLMT"); FALSE for any
// other item.
BOOLEAN T_DISPLAY_bHandleMotorNotice(const MESSAGE_NEW_DATA* pMsg);

// ---- State, for the display task's tests ------------------------------------
BOOLEAN T_DISPLAY_bMenuOpen(void);
POWER_KEY_MENU_ITEMS T_DISPLAY_eSelectedRow(void);
// Bit n set: row n is shown now.
U32 T_DISPLAY_u32ShownRows(void);
// The menu's outline on a screen of the given size: lower-left corner, width
// and height of the rows (without the frame).
void T_DISPLAY_vMenuPlace(S32 s32ScreenWidth, S32 s32ScreenHeight, POINT* pLowerLeft, S32* ps32Width,
                          S32* ps32Height);
