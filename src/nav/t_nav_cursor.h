// Cursor positioning and the chart actions at the cursor: "Cursor To" a
// waypoint, a point or a lake, "Set Map Offset" and "Clear Map Offset",
// INFO for the cursor or the boat, and the full-screen preview of the
// snapshot a waypoint marks.
#pragma once

#include "common/datadict.h"
#include "navmanager/t_nav_group.h"
#include "storage/t_mmc.h"

extern const char* const Select_Waypoint_To_Move_Cursor_To[NUM_LANGUAGES];
extern const char* const Select_Point_To_Move_Cursor_To[NUM_LANGUAGES];
extern const char* const Select_Chart_Location_To_Move_Cursor_To[NUM_LANGUAGES];
extern const char* const No_Saved_Chart_Locations[NUM_LANGUAGES];
extern const char* const Position_Cursor_First_Map_Offset[NUM_LANGUAGES];

// Pickers of the express and chart menus; the picked item moves the cursor
// and closes the menus (T_NAV_vCursorToWaypoint alone, for the manager's
// "Cursor To", leaves them).
void T_NAV_vSelectWaypointToCursorTo(void);
void T_NAV_vSelectTWRPointToCursorTo(void);
// T_NAV_vSelectLakeListToCursorTo: nav/t_nav_actions.h.
void T_NAV_vCursorToWaypoint(U32 nIndex);
void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX* p);
void T_NAV_vCursorToLakeList(U32 nIndex);
// The cursor on a point (Mercator metres), headed as the boat; refused
// without a boat position and heading.
void T_NAV_vMoveCursorToWaypoint(POINT* ptMM);
// "ICTD" and "ICND": the point in degrees of the map datum "SDTM".
void T_NAV_vPublishCursorDegrees(const POINT& ptMM);
// T_NAV_vSetMapOffset, T_NAV_vClearMapOffset, T_NAV_vHandleInfo and
// T_NAV_vViewSnapshot: nav/t_nav_actions.h.

// The snapshot thumbnail under the cursor (set by the cursored items'
// menus; null for none) and whether one is set.
// Setting one asks the chart overlay for the thumbnail layer.
void T_NAV_vSetSnapshotThumbnailPreview(THUMBNAIL_HEADER_TYPE* pThumbnail);
BOOLEAN T_NAV_bSnapshotThumbnailPreviewed(void);
// Run pfn with the thumbnail previewed / the loaded snapshot image (null
// for none) while the preview cannot change or close: the image's buffer
// is not released before pfn returns. pfn must not set or close the
// preview. The view task's draw routines read them this way.
void T_NAV_vWithSnapshotThumbnailPreview(void (*pfn)(const THUMBNAIL_HEADER_TYPE* pThumbnail, void* pv), void* pv);
void T_NAV_vWithSnapshotPreviewImage(void (*pfn)(BITMAP* pImage, void* pv), void* pv);
// Whether the full-screen preview shows; closing it releases its buffers
// once, whichever task (navigation or view key) closes it first: TRUE for
// the one that did.
BOOLEAN T_NAV_bSnapshotPreviewShown(void);
BOOLEAN T_NAV_bCloseSnapshotPreview(void);
