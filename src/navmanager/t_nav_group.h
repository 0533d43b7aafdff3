// The waypoints, routes and tracks manager window, as far as the menu task
// needs it: the menu task closes the window when every menu is cleared.
#pragma once

#include "kernel/l_types.h"

// Marks the manager window open (it then owns the keys of mailbox 16 and
// its layer). Called by the manager when it opens its window.
void T_NAV_GROUP_vSetWindowOpen(BOOLEAN bOpen);
// TRUE while the manager window is open.
BOOLEAN T_NAV_GROUP_bWindowOpen(void);
// When the window is open: marks it closed, releases every key of mailbox 16
// and unregisters its layer; otherwise nothing.
void T_NAV_GROUP_vShutdown(void);
