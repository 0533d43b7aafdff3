// Opening and closing the menus of the menu task, and the functions other
// tasks call directly (each takes RES_MENU for its whole work).
#pragma once

#include "ui/t_menu_store.h"

// Key registrations of an open menu (owner mailbox 15).
constexpr U32 MENU_KEYS_MASK = 0xFB8A;       // VIEW, EXIT, MARK, GOTO, INFO, soft keys
constexpr U32 MENU_QUICK_KEYS_MASK = 0xFFEE;  // every key but POWER and the cursor
constexpr U32 MENU_RELEASE_MASK = 0xFB92;     // the menu keys and the cursor, without EXIT
constexpr U32 MENU_SINGLE_RELEASE_MASK = 0xFB9A;

void T_MENU_vRegisterMenuKeys(void);

// Menu task thread, RES_MENU held.
void T_MENU_vActivateHotMenu(void);
void T_MENU_vActivateMainMenu(void);
void T_MENU_vActivateSubMenu(S32 subMenuID);
void T_MENU_vActiveSubMenuByMenuName(LANG_TEXT pName);
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu);
void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMsg);
void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMsg);
void T_MENU_vRegisterSingleCenteredItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMsg);
void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMsg);
