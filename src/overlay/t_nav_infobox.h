// What the readouts ask of the navigation data boxes.
#pragma once

#include "common/datadict.h"

// Room the navigation target text needs, terminator included.
constexpr int NAV_INFOBOX_TARGET_TEXT_SIZE = 17;

// The text of the current navigation target (at most 16 characters and a
// terminator) into pacStr and its waypoint icon number into *pu8WayPtIcon:
// the name of the destination waypoint "IDWP" while navigation is in
// progress ("INIP"), else an empty text and icon 0.
void T_NAV_INFOBOX_vGetGlidraActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal);
