// What navigation asks of the card task: a card folder to write into, and
// the snapshot taken at a waypoint.
#pragma once

#include "storage/t_mmc.h"

// The folder chooser T_MMC_pcDeviceMakeDirectory is in t_mmc.h.


// The first snapshot on the cards taken exactly at the waypoint's position,
// loaded into the one preview buffer (each call overwrites it) with its
// full name in sName; null when the waypoint does not exist or no snapshot
// was taken there.
THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointId);
