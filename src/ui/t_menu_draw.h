// The menu task's layers: the main menu, the sub-menu style menus (sub-menus,
// info, floating and single-centred menus), the express menu, the quick
// setup menu and the confirm panel. They run on the view task's thread and
// hold RES_MENU for the whole draw.
#pragma once

#include "graphics/u_view.h"
#include "ui/t_menu_store.h"

void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);

// The row width of the shown list (also kept for the layers).
U32 T_MENU_u32FindMinMenuWidths(S16 numMenuItems);
// Refreshes the copy of the navigation object whose name an action-list row
// shows; an action list bound to any other item is a programming error and
// fatal.
void T_MENU_vRefreshNavCopy(MENU_ITEM* pItem);
// The width of a numeric entry box.
U32 T_MENU_u32FindNumericEntryBoxWidth(M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat);
// The selected row with its control, at the corner noted by the last draw.
void T_MENU_vDrawMenuActiveItem(BITMAP* pBitmap);
// The "more" tab that tells the list continues (also drawn by the network
// source screen, with bNetworkSetup).
void T_MENU_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, U32 width, BOOLEAN bUp, BOOLEAN bDown, BOOLEAN bHotMenu,
                             BOOLEAN bNetworkSetup);
