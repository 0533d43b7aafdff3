// The manager's route, track and Trekla path dialogs and the route and
// Trekla path info windows.
//
// t_nav_group_route.cpp: "New Route", "Edit Route" (also over the chart),
// "Save as Route", Add/Remove, Reorder and the removal of a waypoint from
// the route shown;
// t_nav_group_route_info.cpp: the route's legs and the "Route Info" window;
// t_nav_group_track.cpp: "Edit Track" and "Save as Track";
// t_nav_group_trekla.cpp: "Edit Trekla" (also over the chart) and the
// "Trekla Info" window.
//
// Openers and keys run on the navigation task; the engine calls the update
// and save functions with resource 9 held; the windows are drawn on the
// view task.
#pragma once

#include "navmanager/t_nav_group_edit.h"

// ---- Routes ------------------------------------------------------------------------------
void T_NAV_GROUP_vNewRoute(U32);
void T_NAV_GROUP_vEditRoute(U32);
void T_NAV_GROUP_vSaveAsRoute(U32);
void T_NAV_GROUP_vAddRemoveRoute(U32);
void T_NAV_GROUP_vRouteEditReorder(U32);
// Swaps the waypoint at s32Index of the route shown with the one above
// (bIsUp) or below, in the store's record, and lists the route again
// without moving the page.
void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 s32Index, BOOLEAN bIsUp);
void T_NAV_GROUP_vRouteEditDelete(U32);
BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveRouteHeader(void* pData, U16 nIndex);
BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveAsRouteHeader(void* pData, U16 nIndex);
// The dialogs' windows (for tests).
POPUP_EDIT_WINDOW* T_NAV_GROUP_pRouteEditWindow(void);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pRouteSaveAsWindow(void);
// The menu of a waypoint of the route being edited ("Reorder", "Delete");
// opened by the list's right key.
void T_NAV_GROUP_vOpenRouteEditMenu(void);
// "Edit Route: NAME, then select Save" and the low bar "Save NAME" of the
// route (nothing for a route that does not exist).
void T_NAV_GROUP_vSetRouteEditTexts(U16 u16Route);
// The first node of the "Reorder" entry that leads the menu of a waypoint
// shown in a route; its next is set by the caller.
GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pReorderInRouteMenu(void);

// The name stored from a dialog's name text: at most nSize - 1 characters,
// trailing blanks cut while two or more characters remain (a name of
// blanks becomes one blank). pDst gets nSize bytes, zero-filled.
void T_NAV_GROUP_vNameFromField(char* pDst, size_t nSize, const char* pcField);

// ---- Route info --------------------------------------------------------------------------
constexpr int NAV_ROUTE_INFO_LEGS = MAX_ROUTE_POINTS;
extern U16 s_u16CurrentGroupIDForRouteInfo;
extern U16 s_u16ListCountForRouteInfo;
extern U16 s_u16HighlightIndexForRouteInfo;
extern U16 s_u16FirstShowItemIndexInListForRouteInfo;
extern U16 s_u16ShowItemsCountForRouteInfo;
extern U16 s_u16MaxShowItemsForRouteInfo;
extern double s_fBRGArray[NAV_ROUTE_INFO_LEGS];
extern double s_fDTGArray[NAV_ROUTE_INFO_LEGS];
// Bearing (degrees, true or magnetic by the heading unit) and length
// (metres) of every leg of the route with that record.
void T_NAV_GROUP_vComputeRouteLegs(const ROUTE* pRoute);
void T_NAV_GROUP_vRouteInfo(U32);
void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWin, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pRouteInfoWindow(void);
// A true bearing as the user's heading unit shows it: with U_DEG_MAGNETIC
// and a readable "IMGV", fmod(b + 360 - variation, 360).
double T_NAV_GROUP_dShownBearing(double dTrue);

// ---- Tracks ------------------------------------------------------------------------------
typedef struct {
  TRACK_HEADER_V3 trackHeader;
  U8 u8TrackVisible;
  U8 u8TrackStyle;
  U8 u8TrackColor;
} TRACK_INFO;
void T_NAV_GROUP_vEditTrack(U32);
BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveTrack(void* pData, U16 nIndex);
void T_NAV_GROUP_vEditTrackStyleChange(void* pEditWin);
void T_NAV_GROUP_vSaveAsTrack(U32);
BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vDoSaveAsTrack(void* pData, U16 nIndex);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pTrackEditWindow(void);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pTrackSaveAsWindow(void);

// ---- Trekla paths ------------------------------------------------------------------------
typedef struct {
  TREKLA_HEADER_V1 TreklaHeader;
  U8 u8TreklaVisible;
  U8 u8TreklaStyle;
  U8 u8TreklaColor;
} TREKLA_INFO;
void T_NAV_GROUP_vEditTrekla(U32);
BOOLEAN T_NAV_GROUP_bUpdateEditDataTrekla(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveTrekla(void* pData, U16 nIndex);
void T_NAV_GROUP_vEditTreklaStyleChange(void* pEditWin);
void T_NAV_GROUP_vTreklaSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pTreklaEditWindow(void);
void T_NAV_GROUP_vTreklaInfo(U32);
void T_NAV_GROUP_vTreklaInfoWindowDraw(POPUP_WINDOW* pWin, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_vTreklaInfoHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg);
void T_NAV_GROUP_vTreklaInfoSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pTreklaInfoWindow(void);
// The closest point shown by the info window: the path's u32ClosestTP when
// it is below its point count and 352, else -1 (none shown).
S32 T_NAV_GROUP_s32TreklaClosestShown(const TREKLA* pTrekla);
