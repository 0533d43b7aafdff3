// Group slots: the group headers (status 16) and bodies (status 17) of the
// group tree live in slots of this unit's waypoint table and in its flash
// files; this is the layer that hands those slots out, reads, writes and
// frees them, in the live table, in a data space and in the card import
// buffer. Only the writer takes RES_NAV_DATA; the allocation, freeing and
// accessors are called with it held.
#pragma once

#include "navdata/t_nav_data.h"

constexpr U16 NAV_GROUP_ID_BASE = 0xC000;
constexpr int NAV_GROUP_SEPARATOR_SLOT = MAX_WAYPOINTS - 1;

// TRUE for 0xC000 + slot with slot 0..2999 (the separator 0xCFFF is not one).
inline BOOLEAN T_NAV_bIsGroupId(U32 nId) {
  return (nId & 0xC000) == 0xC000 && (nId & 0x0FFF) <= 2999 && (nId & 0x3FFF) <= 3000 && nId <= 0xFFFF ? TRUE
                                                                                                        : FALSE;
}
// The slot a group id or the separator names, -1 for anything else.
inline int T_NAV_nGroupSlotOf(U32 nId) {
  if (nId == NAV_GROUP_SEPARATOR_ID) return NAV_GROUP_SEPARATOR_SLOT;
  return T_NAV_bIsGroupId(nId) ? (int)(nId & 0x0FFF) : -1;
}
inline BOOLEAN T_NAV_bIsGroupStatus(U8 u8Status) {
  return u8Status == WPT_STATUS_GROUP_HEADER || u8Status == WPT_STATUS_GROUP_BODY ||
                 u8Status == WPT_STATUS_GROUP_RESERVED
             ? TRUE
             : FALSE;
}

// A new group id whose slot is cleared and reserved (status 63), on the
// locked side for bNotShared; 0xFFFF when none is free.
U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared);
U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared);
// Clears a slot of status 16, 17 or 63 and removes its flash file.
void T_NAV_vFreeGroupSlot(U16 slotIndex);
void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex);
// The record of a group id (or 0xCFFF) of status 16, 17 or 63, else null.
GROUP_SLOT* T_NAV_pGetGroupSlot(U16 slotIndex);
GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex);
GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 slotIndex);
// Locks; stores a header or body and writes its flash file. Refused: an
// invalid id (with a note), a record of another status, a body naming itself
// as its next (with a note).
BOOLEAN T_NAV_bSetGroupSlot(U16 slotIndex, GROUP_SLOT* pGroupSlot);
BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex, GROUP_SLOT* pGroupSlot);

// The root group of the card import buffer or of a data space: the first
// header whose parent is 0xFFFF, whatever its name.
GROUP_SLOT* T_NAV_pGetRootSlotFromMMC(void);
GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData);
U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pData);

// A card file's group records into the import buffer.
U16 T_NAV_nReplaceRootGroup(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_nAddGroupFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16ReplaceRootGroup(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16GroupAddFromMMC(WAYPOINT* pGroup, BOOLEAN bImport);

// Locks; the number of group headers, and of headers and bodies.
int T_NAV_TWR_nGetGroupVisibleCount(void);
int T_NAV_TWR_nGetGroupTotalCount(void);

// The card import buffer (3000 records), set by the card import while it
// reads a file; null otherwise.
extern WAYPOINT* s_pWaypoint_MMC;
