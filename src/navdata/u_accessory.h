// Byte helpers for records that arrive big-endian (from the network
// accessory, the card files and the PC link): the one place where a
// big-endian U16 or U32 is read out of bytes, and the in-place reversal of
// the three 28-byte slot layouts.
#pragma once

#include "navdata/t_nav_data.h"

inline U16 U_ACCESSORY_vExtractBigendianU16(const U8* pu8Buffer) {
  return (U16)((pu8Buffer[0] << 8) | pu8Buffer[1]);
}
inline U32 U_ACCESSORY_vExtractBigendianU32(const U8* pu8Buffer) {
  return ((U32)pu8Buffer[0] << 24) | ((U32)pu8Buffer[1] << 16) | ((U32)pu8Buffer[2] << 8) | pu8Buffer[3];
}

// Big-endian slot to host order, in place; byte 0 (status and flags), byte
// 1 (icon) and the name stay as they are.
void U_ACCESSORY_vReverseGroupWaypoint(WAYPOINT_V1* pWaypointDest);
void U_ACCESSORY_vReverseGroupHeader(GROUP_HEADER_V1* pGroupDest);
void U_ACCESSORY_vReverseGroupBody(GROUP_BODY_V1* pGroupDest);
