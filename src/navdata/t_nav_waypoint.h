// The waypoint table of this unit: start-up of every navigation table,
// adding, saving, deleting, temporary and permanent waypoints, local copies
// of networked units' waypoints, the default-name counter "SWID" and the
// import of card records. Every operation holds RES_NAV_DATA unless it says
// otherwise.
#pragma once

#include "navdata/t_nav_data.h"

void T_NAV_vInitTracksWaypointsRoutes(void);

// Adds a copy; its id, or 0xFFFF when the status is not 1, 2 or 3 or no slot
// is free. Without bImport an empty name becomes the next default name; a
// time of 0 becomes "IDTM".
U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromGateway);
U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport);
U16 T_NAV_u16SaveWaypointFromGlidra(WAYPOINT* pWaypoint);
U16 T_NAV_TWR_u16CopyLocal(U16 u16CurrentWaypoint);
U16 T_NAV_TWR_u16MakeLocal(U16 u16CurrentWaypoint);

void T_NAV_vSaveWaypoint(U32 nIndex, WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
// Does not unlink the waypoint from groups or routes: callers unlink first.
BOOLEAN T_NAV_bDeleteWaypoint(U32 nIndex, BOOLEAN bOverridePointOfSale);
void T_NAV_vProcessWaypointDeletion(U32 nIndex, BOOLEAN bUnLock);
BOOLEAN T_NAV_bClearTemporaryWaypoint(U32 nIndex);
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U32 nIndex);
void T_NAV_vMakeWaypointPermanent(U32 nIndex);

void T_NAV_vCopyWaypoint(U32 nIndex, WAYPOINT* pWaypoint);
void T_NAV_vCopyWaypointPoint(U32 nIndex, POINT* ppt);
int T_NAV_TWR_nGetWaypointCount(void);
U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void);
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 s32Index);
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void);

S32 T_NAV_s32GetMaxWayPointCounter(void);
void T_NAV_vUpdateWaypointCounter(U32 nIndex);
void T_NAV_vCancelWaypointCounterIncrease(void);
// The number a default-style name counts for the counter, or 0 when the
// name does not qualify.
S32 T_NAV_s32WaypointNameNumber(const char* sName);
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable);
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN bDisable);
// Publishes a saved or man-overboard slot as the last waypoint created when
// the flag above is set.
void T_NAV_vPublishLastWaypoint(U32 nSlot);

// Card record header of the navigation data stream.
typedef struct {
  U8 u8Type;  // 1 track, 2 waypoint or group slot, 3 route, 4 Trekla path; 0 rejected
  U8 u8Version;
  U16 u16Size;  // header and record; 0 for a track (131,080 bytes)
  U16 u16Index;
  U16 u16Reserved;
} NAV_DATA_STRUCTURE_HEADER;
