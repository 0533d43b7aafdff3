// The menu task (MENUTASK, mailbox 15): owns every menu of the unit. Features
// describe their settings and actions once as menu items (ui/u_menu.h); the
// task keeps them in order, shows them, lets the user change them with the
// keys and writes the new values to the items' database settings.
#pragma once

#include "ui/u_menu.h"

void T_MENU_vMain(void);

// One message of mailbox 15, handled with RES_MENU held (the caller frees it).
void T_MENU_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The task's start before its loop: the directory item "TMNU" (a second
// owner is fatal), "CMNU", the subscriptions and an empty store.
void T_MENU_vStart(void);
// TRUE once the task's loop runs (on the menu task's own thread).
BOOLEAN T_MENU_bLoopRunning(void);

// Functions other tasks call directly; each takes RES_MENU for its work.
void T_MENU_vActivateQuickMenu(void);
void T_MENU_vActivateSpecifiedHotMenu(U32 u32View);
void T_MENU_vRemoveMenus(void);
void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu);
// Copies the value text of the open single-centred item titled pMenuTitle
// (32 bytes with the terminator); otherwise pSelection is not written.
void T_MENU_vGetSelection(LANG_TEXT pMenuTitle, char* pSelection);
void T_MENU_vDoRemoveSingleCenteredMenu(void);
void T_MENU_vRemoveHotMenuListIfActive(LANG_TEXT pMenuTitle);
