// What navigation asks of the card task: a card folder to write into, and
// the snapshot taken at a waypoint.
#pragma once

#include "storage/t_mmc.h"

// Chooses a card to write on and the folder there. pcDirList is a
// null-terminated list of folder names (plain names, no "/" or ".."),
// pu32SizeList null or a 0-terminated list of the sizes in bytes of what
// will be written: a card without room for them (each rounded up to whole
// blocks, and one block more) is passed over. The first listed folder that
// exists on a usable card (slot 0 before slot 1), else the first folder
// made (mode 0777) on a usable card; its path as a heap string the caller
// frees with H_MEMORY_vFree, or null when no card can take it. A usable card
// is mounted and writable.
char* T_MMC_pcDeviceMakeDirectory(char** pcDirList, U32* pu32SizeList);

// The first snapshot on the cards taken exactly at the waypoint's position,
// loaded into the one preview buffer (each call overwrites it) with its
// full name in sName; null when the waypoint does not exist or no snapshot
// was taken there.
THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointId);
