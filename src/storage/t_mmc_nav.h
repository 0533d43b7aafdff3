// The card task and the navigation: what navigation asks of the card task
// (a card folder to write into, the snapshot taken at a waypoint), and what
// the card task asks of the navigation (marks for pictures and recordings,
// its notes, a card's navigation files, a waypoint's place). The
// navigation's calls are handed in once at start (T_MMC_vSetNavigation),
// before any task runs; until then the card task works without one: nothing
// is marked, no note is up, no card holds navigation data, no waypoint is
// found.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "storage/t_mmc.h"

// The folder chooser T_MMC_pcDeviceMakeDirectory is in t_mmc.h.


// The first snapshot on the cards taken exactly at the waypoint's position,
// loaded into the one preview buffer (each call overwrites it) with its
// full name in sName; null when the waypoint does not exist or no snapshot
// was taken there.
THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointId);

// ---- The navigation's part ----------------------------------------------------------

typedef struct {
  // MARK: a saved waypoint at the cursor or, with none shown, at the boat,
  // with the icon of "SWDI" (T_NAV_vHandleMark). A snapshot no card can take
  // is marked so.
  void (*pfnMark)(void);
  // A mark with a name and an icon; the marked position into *pptMark and
  // *pbMarkValid TRUE once a position was found (T_NAV_vHandleNamedMarkWithIcon).
  void (*pfnMarkNamed)(const char* pcName, U8 u8Icon, POINT* pptMark, BOOLEAN* pbMarkValid);
  // TRUE while a navigation error or note is up (T_NAV_bUIMessageUp): the
  // card's message waits for it.
  BOOLEAN (*pfnNoteUp)(void);
  // A formatted note through the navigation's pop-up (T_NAV_ALARM_vSetNavUIRawNote).
  void (*pfnNote)(const char* pcText);
  // TRUE when the slot's card folder holds navigation files (T_NAV_DATA_bCardHasNavData).
  BOOLEAN (*pfnCardHasNavData)(int nSlot);
  // Asks the user whether to import the slot's card (T_NAV_DATA_vImportFromMMC).
  void (*pfnImportCard)(int nSlot);
  // CMD_ID_EXPORT_NAV_DATA / CMD_ID_EXPORT_SELECTED_NAV_DATA.
  void (*pfnExportAll)(void);
  void (*pfnExportSelected)(void);
  // The position of a waypoint in use; FALSE for a free slot or no waypoint.
  BOOLEAN (*pfnWaypointPosition)(U32 u32WaypointId, POINT* pptWaypoint);
} T_MMC_NAVIGATION;

// Hands in the navigation's calls (kept by address; null: none).
void T_MMC_vSetNavigation(const T_MMC_NAVIGATION* pNavigation);
// The calls handed in, or the card task's stand-ins (every member set).
const T_MMC_NAVIGATION* T_MMC_pNavigation(void);
