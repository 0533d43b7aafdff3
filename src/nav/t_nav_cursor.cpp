// Cursor positioning and chart actions.
//
// Everything here runs on the navigation task's thread as menu actions,
// picker answers and key actions, except the closing of the snapshot
// preview, which the view-key task also does on a view change. The
// preview's flag, image and buffers are therefore kept under one mutex of
// this module: the first of the two closers takes them and releases the
// display buffer and bitmap header, the second finds nothing left, so the
// buffer goes back to the display exactly once.
#include "nav/t_nav_cursor.h"

#include <cmath>
#include <mutex>

#include "chart/t_chart.h"
#include "chart/t_chart_info.h"
#include "common/ui_text.h"
#include "graphics/g_buffers.h"
#include "ui/t_view_capture.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_db.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_views.h"
#include "common/u_datum.h"
#include "navdata/t_nav_waypoint.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "ui/u_menu.h"

const char* const Select_Waypoint_To_Move_Cursor_To[NUM_LANGUAGES] = UI_TEXT(Select_Waypoint_To_Move_Cursor_To);
const char* const Select_Point_To_Move_Cursor_To[NUM_LANGUAGES] = UI_TEXT(Select_Point_To_Move_Cursor_To);
const char* const Select_Chart_Location_To_Move_Cursor_To[NUM_LANGUAGES] =
    UI_TEXT(Select_Chart_Location_To_Move_Cursor_To);
const char* const No_Saved_Chart_Locations[NUM_LANGUAGES] = UI_TEXT(No_Saved_Chart_Locations);
const char* const Position_Cursor_First_Map_Offset[NUM_LANGUAGES] = UI_TEXT(Position_Cursor_First_Map_Offset);

namespace {

std::mutex s_previewLock;
// Set and cleared together with the image pointer below, under the lock.
BOOLEAN s_bSnapshotPreviewImage = FALSE;
BITMAP* s_pSnapshotPreviewImage = nullptr;
// This module only points at the thumbnail; dropping it clears the pointer and frees nothing.
THUMBNAIL_HEADER_TYPE* s_pSnapshotThumbnailPreview = nullptr;

using t_nav_db::bReadFloat;
using t_nav_db::bReadS32;
using t_nav_db::bReadTrue;
using t_nav_db::bReadU32;
using t_nav_db::vPutFloat;
using t_nav_db::vPutS32;
void vClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Longitude goes to x and latitude to y. The caller's point is written only when both could be
// read.
bool bValidFix(POINT* p) {
  S32 x = 0, y = 0;
  if (!bReadS32("ILAT", &y) || !bReadS32("ILON", &x)) return false;
  *p = POINT{x, y};
  return true;
}

struct BOAT {
  POINT pt;
  float fHeading;
};
// Needs a fix and "IHDG"; where "IHDC" can also be read, its value replaces the heading. On
// failure the caller's structure is untouched.
bool bReadBoat(BOAT* b) {
  POINT pt{};
  float h = 0.0f, hc = 0.0f;
  if (!bValidFix(&pt) || !bReadFloat("IHDG", &h)) return false;
  if (bReadFloat("IHDC", &hc)) h = hc;
  *b = BOAT{pt, h};
  return true;
}

void vDropThumbnail(void) {
  std::lock_guard<std::mutex> hold(s_previewLock);
  // With no thumbnail set there is no layer to take down, so the call does nothing.
  if (s_pSnapshotThumbnailPreview == nullptr) return;
  U_VIEW_bUnRegisterLayer(SNAPSHOT_THUMBNAIL_LAYER);
  s_pSnapshotThumbnailPreview = nullptr;
}

// Stores the cursor's position with the boat's heading, then the degrees and the distance and
// bearing derived from it. The view update is signalled last, so a redraw finds the whole set
// written.
void vPublish(const BOAT& boat, const POINT& pt) {
  vPutS32("ICLT", pt.y, D_POSITION_LAT_MM);
  vPutS32("ICLN", pt.x, D_POSITION_LON_MM);
  vPutFloat("ICHD", boat.fHeading, D_HEADING);
  T_NAV_vPublishCursorDegrees(pt);
  T_NAV_vUpdateCursorDistAndBearing(&boat.pt, &pt);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  vClick(true);
}

// The map offset east, brought back into the world's width once.
S32 s32WrapEast(S64 x) {
  if (x > NAV_MM_HALF_WORLD_X) x -= NAV_MM_WORLD_X;
  if (x < -NAV_MM_HALF_WORLD_X) x += NAV_MM_WORLD_X;
  return (S32)x;
}

// A pick of the "Cursor To" pickers ends the express menu that opened them,
// as the chart locations' picker does: the cursor bar's position and
// distance under it are what the person asked for.
void vPickedWaypoint(U16 u16Waypoint) {
  U_MENU_vClearMenus();
  T_NAV_vCursorToWaypoint(u16Waypoint);
}

// Called after "SCOT" and "SCON" are written, so that the menu item and the redrawn chart are
// brought up to date with the new offset.
void vAfterMapOffset(void) {
  T_NAV_vRegisterSetOrClearMapOffsetMenuItem();
  T_CHART_vReRenderAll();
  vClick(true);
}

}  // namespace

// ---- Cursor To --------------------------------------------------------------------------------

void T_NAV_vPublishCursorDegrees(const POINT& ptMM) {
  POSITION pos{};
  nv_MeterToDegr(&ptMM, &pos);
  U32 u32Datum = 0;
  // Without a readable datum the degrees go out just as nv_MeterToDegr gave them.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, u32Datum);
  vPutFloat("ICTD", (float)pos.lat, D_POSITION_LAT);
  vPutFloat("ICND", (float)pos.lon, D_POSITION_LON);
}

void T_NAV_vSelectWaypointToCursorTo(void) {
  // The picker is handed the address of this variable, so it is static and remains valid after the
  // return.
  static LANG_TEXT title = Select_Waypoint_To_Move_Cursor_To;
  if (!T_NAV_EDIT_bSelectWaypointSetup(vPickedWaypoint, nullptr, &title, TRUE)) {
    T_NAV_vSetNavUIError(No_Saved_Waypoints);
    vClick(false);
    return;
  }
  vClick(true);
}

void T_NAV_vSelectTWRPointToCursorTo(void) {
  static LANG_TEXT title = Select_Point_To_Move_Cursor_To;
  T_NAV_EDIT_bSelectTWRPointSetup(T_NAV_vCursorToTWRPoint, nullptr, &title, TRUE, FALSE);
  vClick(true);
}

void T_NAV_vSelectLakeListToCursorTo(void) {
  static LANG_TEXT title = Select_Chart_Location_To_Move_Cursor_To;
  if (!T_NAV_EDIT_bSelectLakeListSetup(T_NAV_vCursorToLakeList, nullptr, &title)) {
    T_NAV_vSetNavUIError(No_Saved_Chart_Locations);
    vClick(false);
    return;
  }
  vClick(true);
}

void T_NAV_vMoveCursorToWaypoint(POINT* ptMM) {
  BOAT boat{};
  // The boat is read before anything changes, so a missing fix or heading refuses the move and
  // leaves thumbnail and cursor as they were.
  if (ptMM == nullptr || !bReadBoat(&boat)) {
    vClick(false);
    return;
  }
  vDropThumbnail();
  T_NAV_vMakeCursorActive();
  vPublish(boat, *ptMM);
}

void T_NAV_vCursorToWaypoint(U32 nIndex) {
  POINT pt{};
  T_NAV_vCopyWaypointPoint(nIndex, &pt);
  T_NAV_vMoveCursorToWaypoint(&pt);
  T_NAV_vUpdateCursorWaypoint(nIndex);
}

// Type 0 is a waypoint and type 1 a trekla, whose start point is used. These two cases give no
// click of their own after a move, because T_NAV_vMoveCursorToWaypoint already signals good or
// bad.
void T_NAV_vCursorToTWRPoint(ST_POINT_TYPE_INDEX* p) {
  U_MENU_vClearMenus();
  if (p == nullptr) {
    vClick(false);
    return;
  }
  POINT pt{};
  switch (p->nType) {
    case 0:
      T_NAV_vCopyWaypointPoint(p->nIndex, &pt);
      T_NAV_vUpdateCursorWaypoint(p->nIndex);
      T_NAV_vMoveCursorToWaypoint(&pt);
      break;
    case 1:
      if (!T_NAV_bTreklaStartPoint(p->nIndex, &pt)) {
        vClick(false);
        return;
      }
      T_NAV_vUpdateCursorTrekla(p->nIndex);
      T_NAV_vMoveCursorToWaypoint(&pt);
      break;
    default: vClick(false); break;
  }
}

// Moves the cursor to a stored chart location, less the map offset, and applies the location's
// zoom when it has one.
void T_NAV_vCursorToLakeList(U32 nIndex) {
  U_MENU_vClearMenus();
  BOAT boat{};
  if (!bReadBoat(&boat)) {
    vClick(false);
    return;
  }
  vDropThumbnail();
  T_NAV_vMakeCursorActive();
  POINT pt{};
  S32 s32Zoom = 0;
  T_NAV_vCopyLakeListPoint(nIndex, &pt, &s32Zoom);
  S32 east = 0, north = 0;
  BOOLEAN bValid = FALSE;
  // The offset is taken off because T_NAV_vSetMapOffset stores cursor minus boat: a location at x
  // 1000 with an east offset of 200 puts the cursor at 800. Without a valid "SCON" neither axis is
  // shifted; an unreadable "SCOT" counts as 0.
  if (H_DATABASE_bFetchS32(FCID("SCON"), &east, &bValid, nullptr) && bValid) {
    if (!H_DATABASE_bFetchS32(FCID("SCOT"), &north, nullptr, nullptr)) north = 0;
    pt.x = s32WrapEast((S64)pt.x - east);
    pt.y -= north;
  }
  // A zoom below 1 leaves the current one alone. Which of the two settings is written depends on
  // whether the view is the chart-plus-chart one with the chart on the left.
  if (s32Zoom >= 1) {
    const bool bLeft = T_NAV_bIsMyChartPlusChartLeftView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE;
    H_DATABASE_bUpdateValueS32(bLeft ? FCID("SNCL") : FCID("SNCS"), s32Zoom, P_NORMAL);
  }
  vPublish(boat, pt);
}

// ---- Map offset ---------------------------------------------------------------------------------

void T_NAV_vSetMapOffset(void) {
  if (!bReadTrue("ICAC")) {
    T_NAV_vSetNavUINote(Position_Cursor_First_Map_Offset, nullptr, FALSE);
    vClick(false);
    return;
  }
  S32 cx = 0, cy = 0;
  if (!bReadS32("ICLT", &cy) || !bReadS32("ICLN", &cx)) {
    // A cursor shown without a position to read names no place to offset
    // to: the request is refused and the unit keeps running.
    log_me("navigation: map offset refused, cursor position unknown");
    vClick(false);
    return;
  }
  POINT boat{};
  if (!bValidFix(&boat)) {
    T_NAV_vSetNavUIError(Fix_Required);
    vClick(false);
    return;
  }
  H_DATABASE_bUpdateValueS32(FCID("SCOT"), cy - boat.y, P_NORMAL);
  // With the cursor at y 500 and the boat at y 300, "SCOT" became 200 above. Only the east part is
  // wrapped, since longitude runs round the world and latitude does not.
  H_DATABASE_bUpdateValueS32(FCID("SCON"), s32WrapEast((S64)cx - boat.x), P_NORMAL);
  T_NAV_vMakeCursorInactive();
  vAfterMapOffset();
}

// No offset is stored as two zeros, so readers that subtract it, such as T_NAV_vCursorToLakeList,
// need no special case.
void T_NAV_vClearMapOffset(void) {
  H_DATABASE_bUpdateValueS32(FCID("SCOT"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SCON"), 0, P_NORMAL);
  vAfterMapOffset();
}

// ---- INFO ---------------------------------------------------------------------------------------

void T_NAV_vHandleInfo(void) {
  if (!bReadTrue("ICAC")) {
    POINT boat{};
    if (!bValidFix(&boat)) {
      T_NAV_vSetNavUIError(Fix_Required);
      vClick(false);
      return;
    }
    // "Nearest Target Vessel" joins the list with the AIS menus.
    static const LANG_TEXT items[] = {Nearest_Port, Nearest_Tide_Station, Nearest_Current_Station,
                                      Nearest_Target_Vessel};
    // A count of 3 cuts off the last entry, so the target vessel must stay at the end of the
    // array.
    U_MENU_ActivateInfoMenu(Chart_Info, items, T_CHART_INFO_bNearestTargetVesselAdded() ? 4 : 3);
    vClick(true);
    return;
  }
  S32 cx = 0, cy = 0;
  float lat = 0.0f, lon = 0.0f;
  if (!bReadS32("ICLT", &cy) || !bReadS32("ICLN", &cx) || !bReadFloat("ICTD", &lat) || !bReadFloat("ICND", &lon)) {
    vClick(false);
    return;
  }
  // A trekla near the cursor comes first; the port information is asked for only when there is
  // none.
  const U32 u32Path = T_NAV_nNearByCursorTrekla();
  if (u32Path != NAV_NO_ITEM) {
    T_NAV_GROUP_vSelectedTreklaInfo(u32Path, FALSE);
    vClick(true);
    return;
  }
  vClick(true);
  POINT pt{cx, cy};
  POSITION pos{lat, lon};
  T_CHART_INFO_vHandlePortInfoMenu(&pt, &pos);
}

// ---- Snapshot preview ---------------------------------------------------------------------------

void T_NAV_vSetSnapshotThumbnailPreview(THUMBNAIL_HEADER_TYPE* pThumbnail) {
  {
    std::lock_guard<std::mutex> hold(s_previewLock);
    s_pSnapshotThumbnailPreview = pThumbnail;
  }
  // The layer is requested after the lock is released, because std::mutex is not recursive and
  // drawing needs the same lock to reach the thumbnail. A null thumbnail only clears the pointer.
  if (pThumbnail != nullptr) T_NAV_vRequestThumbnailLayer();
}

// The routine runs under the lock, so the pointer cannot be exchanged while it is in use. It gets
// null when there is none, must not keep the pointer, and must not call the preview functions
// here, which would lock the same mutex again.
void T_NAV_vWithSnapshotThumbnailPreview(void (*pfn)(const THUMBNAIL_HEADER_TYPE*, void*), void* pv) {
  if (pfn == nullptr) return;
  std::lock_guard<std::mutex> hold(s_previewLock);
  pfn(s_pSnapshotThumbnailPreview, pv);
}

// Works under the same terms as the thumbnail access above. Closing has to take the lock first, so
// the image is not freed while the routine draws from it.
void T_NAV_vWithSnapshotPreviewImage(void (*pfn)(BITMAP*, void*), void* pv) {
  if (pfn == nullptr) return;
  std::lock_guard<std::mutex> hold(s_previewLock);
  pfn(s_bSnapshotPreviewImage ? s_pSnapshotPreviewImage : nullptr, pv);
}

BOOLEAN T_NAV_bSnapshotThumbnailPreviewed(void) {
  std::lock_guard<std::mutex> hold(s_previewLock);
  return s_pSnapshotThumbnailPreview != nullptr ? TRUE : FALSE;
}

BOOLEAN T_NAV_bSnapshotPreviewShown(void) {
  std::lock_guard<std::mutex> hold(s_previewLock);
  return s_bSnapshotPreviewImage;
}

void T_NAV_vViewSnapshot(void) {
  // Held from the check until the image is recorded, so two requests cannot both find no preview
  // and each fetch an image.
  std::unique_lock<std::mutex> hold(s_previewLock);
  const THUMBNAIL_HEADER_TYPE* pThumb = s_pSnapshotThumbnailPreview;
  if (pThumb == nullptr || pThumb->bWrongSizeThumbnail || s_bSnapshotPreviewImage) {
    hold.unlock();
    vClick(false);
    return;
  }
  char acName[THUMBNAIL_NAME_SIZE];
  // The precision limits the read to the size of sName, so a name that fills the field without a
  // terminator is still copied correctly.
  std::snprintf(acName, sizeof acName, "%.*s", (int)sizeof pThumb->sName, pThumb->sName);
  BITMAP* pImage = nullptr;
  if (!T_VIEW_bRequestSnapshotImage(&pImage, acName, 0) || pImage == nullptr) {
    hold.unlock();
    vClick(false);
    return;
  }
  s_pSnapshotPreviewImage = pImage;
  s_bSnapshotPreviewImage = TRUE;
  // Flag and image are in place before the layer is registered, so its first drawing can find
  // them; the registration itself is done without the lock.
  hold.unlock();
  U_VIEW_bRegisterLayer(T_NAV_vRenderViewSnapshot, SNAPSHOT_PREVIEW_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  vClick(true);
}

// TRUE goes only to the caller that really closed the preview.
BOOLEAN T_NAV_bCloseSnapshotPreview(void) {
  BITMAP* pImage = nullptr;
  {
    std::lock_guard<std::mutex> hold(s_previewLock);
    if (!s_bSnapshotPreviewImage) return FALSE;
    s_bSnapshotPreviewImage = FALSE;
    pImage = s_pSnapshotPreviewImage;
    s_pSnapshotPreviewImage = nullptr;
  }
  // The layer goes before the memory. Anyone who still asks for the image gets null, because the
  // flag was cleared under the lock.
  U_VIEW_bUnRegisterLayer(SNAPSHOT_PREVIEW_LAYER);
  if (pImage != nullptr) {
    // The buffer is freed first, as its address is read from the header released next.
    H_DISPLAY_vFreeDisplayBuffer(pImage->pBuffer);
    G_BUFFERS_vFreeFullScreenBitmapHeader(pImage);
  }
  return TRUE;
}

void T_NAV_vUnRegisterSnapshotPreviewLayer(void) { T_NAV_bCloseSnapshotPreview(); }
