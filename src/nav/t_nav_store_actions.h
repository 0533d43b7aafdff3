// Whole-store actions of the navigation task: writing all (or the selected)
// navigation data to the card, deleting all saved tracks, waypoints and
// routes, and formatting the navigation folders of the internal store. Each
// asks through the confirmation queue first.
#pragma once

#include "common/datadict.h"

void T_NAV_vExportAllNavData(void);
void T_NAV_vDoExportAllNavData(void);
void T_NAV_vExportSelectNavData(void);
void T_NAV_vDeleteAllNavData(void);
void T_NAV_vDoDeleteAllNavData(void);
// T_NAV_vWipeNav (the Setup tab's "Format Nav Directories"): nav/t_nav_actions.h.
// Ends the program with exit status 5 once the store is erased and made again.
BOOLEAN T_NAV_bWipeFlash(void);

// The texts, for the tests (the queue names a question by its text's address).
extern const char* const Chartplotter_save[];
extern const char* const Delete_All_TW[];
extern const char* const Delete_Canceled_By_Nav[];
extern const char* const Continue_Nav_Confirm[];
