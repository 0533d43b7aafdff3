// The waypoint record, 28 bytes: as the navigation data store keeps every
// waypoint (navdata/t_nav_data.h, where its slot statuses and icons are) and
// as a snapshot's thumbnail and a sonar recording's header on the card carry
// the place they were taken, which the review view reads.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

constexpr int WAYPOINT_NAME_SIZE = 12;  // 11 characters and the terminator

typedef struct {
  U8 u8Status : 6;
  U8 bHide : 1;
  U8 bWpNotShared : 1;  // locked: kept on this unit
  U8 u8Icon;
  U16 u16Depth;  // centimetres, 0 none
  U32 u32DateTime;  // in the form of "IDTM"
  POINT pt;  // Mercator metres
  char sName[WAYPOINT_NAME_SIZE];
} WAYPOINT_V1;
static_assert(sizeof(WAYPOINT_V1) == 28);
