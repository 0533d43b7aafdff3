// Navigation data over the PC link: the download is the record stream of
// the card files handed out in 1,024-byte blocks (t_nav_card.h:
// T_NAV_DATA_vFillBufferInit, T_NAV_DATA_u32FillBufferSegment and the plain
// T_NAV_DATA_u32FillNoGroupBufferSegment); the upload reassembles records
// across blocks into a staging set that replaces the unit's data only when
// the transfer is complete.
//
// Calling order of an upload: T_NAV_DATA_vSaveBufferInit, then
// T_NAV_DATA_vSaveBufferSegment for each block received, then, when the
// transfer ended well, T_NAV_DATA_vSaveBufferComplete; and in every case
// T_NAV_DATA_vSaveBufferFree. A transfer broken off (no Complete) leaves the
// unit's data as they were.
#pragma once

#include "navdata/t_nav_card.h"

constexpr U32 NAV_PC_SAVE_BUFFER_SIZE = NAV_CARD_TRACK_SIZE;  // 131,080

void T_NAV_DATA_vSaveBufferInit(void);
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, const U8* pBlock);
// Replaces every track, waypoint, group and route of the unit with the
// records received (all paths of the unit are deleted too); items that no
// uploaded group reaches are linked into the root. FALSE without an upload.
BOOLEAN T_NAV_DATA_vSaveBufferComplete(void);
void T_NAV_DATA_vSaveBufferFree(void);

// For the tests: the records staged so far, and TRUE while a record is open.
U32 T_NAV_DATA_u32SavedRecords(void);
BOOLEAN T_NAV_DATA_bSaveRecordOpen(void);
