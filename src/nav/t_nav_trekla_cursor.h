// The Trekla path at the chart cursor: its express list ("Trekla": Edit,
// Delete, Navigate to Start and End, Move, Copy), the path near the cursor,
// and the move and copy floating menus with their preview. The cursored
// path is "ICIT" (0xFFFF none), set by T_NAV_vUpdateCursorTrekla
// (nav/t_nav_actions.h).
#pragma once

#include "common/datadict.h"
#include "nav/t_nav_actions.h"

extern const char* const Trekla_[NUM_LANGUAGES];
extern const char* const Navigate_To_Start[NUM_LANGUAGES];
extern const char* const Navigate_To_End[NUM_LANGUAGES];
extern const char* const Move_Trekla[NUM_LANGUAGES];
extern const char* const Copy_Trekla[NUM_LANGUAGES];

// "ICIT", 0xFFFF when unreadable.
U32 T_NAV_nCursorTrekla(void);
// The half-width (Mercator metres) of the nearby-path search at chart
// scale "ICPM": 10485760 / scale, at least 5; an unreadable or 0 scale
// counts as 65535.
S32 T_NAV_s32NearbyTreklaHalfWidth(void);

// The express entries.
void T_NAV_vEditCursorTrekla(void);
void T_NAV_vDeleteCursorTrekla(void);
void T_NAV_vNavigateToStartCursorTrekla(void);
void T_NAV_vNavigateToEndCursorTrekla(void);
// The same from the cursor's floating menu (the menus are cleared first).
void T_NAV_vGoToCursorTrekla_NavToStart(void);
void T_NAV_vGoToCursorTrekla_NavToEnd(void);
void T_NAV_vShowMoveCursorTreklaMenu(void);
void T_NAV_vShowCopyCursorTreklaMenu(void);
// The floating menus' action items and exit routine. A move stores the
// moved path in its own slot (one durable write), so its group links stay
// valid; a copy is a new path "TK%04d" (from "SIID") with a new identity.
void T_NAV_vMoveCursorTrekla(void);
void T_NAV_vCopyCursorTrekla(void);
void T_NAV_vResetMoveCopyTrekla(void);

// The slot being moved or copied (0xFFFF none).
U32 T_NAV_u32MoveCopyTrekla(void);
