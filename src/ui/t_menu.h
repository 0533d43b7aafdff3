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

// What the menu task asks of the navigation, wired at start by the program.
// Until it is set no GPS has been seen, there is nothing to close or start,
// and the navigation rows name nothing.
typedef enum : U32 { MENU_NAV_ROUTE = 0, MENU_NAV_WAYPOINT = 1, MENU_NAV_TREKLA = 2 } MENU_NAV_OBJECT;
typedef struct {
  // TRUE once the navigation has seen a GPS receiver.
  BOOLEAN (*pfnbGPSDetected)(void);
  // The menus were cleared: the navigation data manager's windows go too.
  void (*pfnvCloseNavManager)(void);
  // GOTO on a go-to row of the cursor's info menu.
  void (*pfnvGoToInfoMenuTarget)(void);
  // The name an action-list row shows after its title: the stored name of
  // the route, waypoint or Trekla path u32Number (a route number the store
  // cannot hold names nothing) as a terminated text of at most u32Size - 1
  // characters, empty for none; a waypoint's large icon in *ppIcon (left
  // null when the waypoint has none).
  void (*pfnvObjectName)(MENU_NAV_OBJECT eKind, U32 u32Number, char* pcName, U32 u32Size, const ICON** ppIcon);
} T_MENU_NAV_SERVICES;
// Taken once at start, before the tasks run; members left null keep their
// defaults.
void T_MENU_vSetNavServices(const T_MENU_NAV_SERVICES* pServices);
const T_MENU_NAV_SERVICES* T_MENU_pNavServices(void);

// Asked as a sub-menu opens, with its title: FALSE keeps it shut (the asker
// has told the user why) and may prepare what the sub-menu shows. The radar
// answers for its own sub-menus; until it is set every sub-menu opens.
typedef BOOLEAN (*T_MENU_SUB_MENU_CONSENT)(LANG_TEXT pSubMenuName);
void T_MENU_vSetSubMenuConsent(T_MENU_SUB_MENU_CONSENT pfnConsent);
BOOLEAN T_MENU_bSubMenuMayOpen(LANG_TEXT pSubMenuName);
