// Opening and closing the menus of the menu task, and the functions other
// tasks call directly (each takes RES_MENU for its whole work).
#pragma once

#include "ui/t_menu_store.h"

// Key registrations of an open menu (owner mailbox 15).
constexpr U32 MENU_KEYS_MASK = 0xFB8A;       // VIEW, EXIT, MARK, GOTO, INFO, soft keys
constexpr U32 MENU_QUICK_KEYS_MASK = 0xFFEE;  // every key but POWER and the cursor
constexpr U32 MENU_RELEASE_MASK = 0xFB92;     // the menu keys and the cursor, without EXIT
constexpr U32 MENU_SINGLE_RELEASE_MASK = 0xFB9A;

// Registers the menu keys and the cursor unless they are registered already.
void T_MENU_vRegisterMenuKeys(void);

// Menu task thread, RES_MENU held.
void T_MENU_vActivateHotMenu(void);
// The open express menu after a change of view or side: the express menu
// of the view now shown (registered for its side or the whole window), in
// list mode on the row last used there; closed when the view has none.
void T_MENU_vFollowView(void);
// Opens the express menu registered for the view u32View in place of any
// open menu; without one (or with an empty one), or while the quick setup or
// the navigation data manager has the keys, nothing changes.
void T_MENU_vOpenSpecifiedHotMenu(U32 u32View);
// The view whose express menu another task asked for, taken (0: none).
U32 T_MENU_u32TakeHotMenuRequest(void);
void T_MENU_vActivateMainMenu(void);
void T_MENU_vActivateSubMenu(S32 subMenuID);
void T_MENU_vActiveSubMenuByMenuName(LANG_TEXT pName);
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu);
void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMsg);
void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMsg);
void T_MENU_vRegisterSingleCenteredItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMsg);
void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMsg);
