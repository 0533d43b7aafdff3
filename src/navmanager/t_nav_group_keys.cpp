// The keys of the manager window, handed over by the navigation task: the
// focus moves between the list, the low bar (options) and the high bar (sort
// order, or "Reverse" in a route); the list pages one row at a time; the
// right key opens, adds to the group or route being edited, or marks for a
// bulk operation. Every key taken gives the accept (102) or refusal (103)
// tone and asks for a redraw (106).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "system/h_database.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "system/h_keyboard.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_bulk.h"
#include "navmanager/t_nav_group_copy.h"
#include "navmanager/t_nav_group_icon.h"
#include "navmanager/t_nav_group_route.h"
#include "navmanager/t_nav_group_search.h"
#include "navmanager/t_nav_group_sort.h"
#include "system/h_database.h"
#include "ui/u_keyboard.h"

// Turns one key message into a change of focus, highlight, directory or mode.
// T_NAV_GROUP_bHandleKeys is the entry: it takes away a showing note, lets an active popup have
// the key first, treats exit, zoom, mark and goto itself, and sends the rest by s_InputState to
// the list, the low bar or the high bar. These handlers share the page state (first index,
// highlighted row, shown ids) and s_GroupMgrMode, which decides what the right key means. The page
// state is changed under RES_NAV_DATA, usually taken by the entry before it calls a handler, while
// a confirmed multi-selection starts without it.
S16 s_s16SortByMenuSelection = 0;
GROUP_MGR_MULTI_SELECT_MODE s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
// Run with 0 when a multi-selection is confirmed on the low bar, and cleared right after; while it
// is null, confirming runs no operation.
void (*s_FuncPtr_MultiSelectDone)(U32) = nullptr;
// Compared with the directory on show to tell the edit target itself from a place to add from.
U16 s_u16CurrentEditGroupID = NAV_NO_ITEM;

namespace {

const char* const Mgr_Open[NUM_LANGUAGES] = UI_TEXT(Mgr_Open);
const char* const Mgr_Select[NUM_LANGUAGES] = UI_TEXT(Mgr_Select);
const char* const Mgr_Deselect[NUM_LANGUAGES] = UI_TEXT(Mgr_Deselect);
const char* const Waypoint_Title[NUM_LANGUAGES] = UI_TEXT(Waypoint_Title);
const char* const Route_Title[NUM_LANGUAGES] = UI_TEXT(Route_Title);
const char* const Mgr_Track[NUM_LANGUAGES] = UI_TEXT(Mgr_Track);
const char* const Trekla_[NUM_LANGUAGES] = UI_TEXT(Trekla_);
const char* const Mgr_Added_To_Group[NUM_LANGUAGES] = UI_TEXT(Mgr_Added_To_Group);
const char* const Mgr_Already_In_Group[NUM_LANGUAGES] = UI_TEXT(Mgr_Already_In_Group);
const char* const Mgr_Added_To_Route[NUM_LANGUAGES] = UI_TEXT(Mgr_Added_To_Route);
const char* const Mgr_Last_Added[NUM_LANGUAGES] = UI_TEXT(Mgr_Last_Added);
const char* const Edit_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Edit_Canceled_By_Nav);

// Applies to waypoints and treklas separately, so an export can hold 16 of each.
constexpr int GLIDRA_EXPORT_MAX = 16;

// A language index out of range falls back to entry 0 instead of reading past the table.
const char* pcText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Turns the highlighted row into an item id. The row is checked against both the filled rows and
// the array size, so a missing highlight or an empty page gives NAV_NO_ITEM.
U16 u16Highlighted() {
  return s_u16HighlightIndex < s_u16ShowItemsCount && s_u16HighlightIndex < NAV_GROUP_SHOW_MAX
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

// Stored names may fill their field without a terminator, so the source length is bounded by nSrc
// and the end is always written here. nDest must be at least 1, because nDest - 1 would wrap at 0.
// With nDest 4, "ABCDEF" becomes "ABC".
void vCopyName(char* pDest, size_t nDest, const char* pSrc, size_t nSrc) {
  const size_t n = std::min(nDest - 1, strnlen(pSrc, nSrc));
  memcpy(pDest, pSrc, n);
  pDest[n] = '\0';
}

// The name of an item of any kind ("" when its record is gone).
void vItemName(U16 id, char* ac, size_t n) {
  // Set first, so each lookup that fails below leaves an empty string rather than stack contents.
  ac[0] = '\0';
  if (T_NAV_GROUP_bIsWaypoint(id)) {
    if (const WAYPOINT* w = T_NAV_pGetWaypoint(id)) vCopyName(ac, n, w->sName, sizeof w->sName);
  } else if (T_NAV_GROUP_bIsGroup(id)) {
    if (const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id)) vCopyName(ac, n, s->header.sName, sizeof s->header.sName);
  } else if (T_NAV_GROUP_bIsRoute(id)) {
    if (const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id))) vCopyName(ac, n, r->sName, sizeof r->sName);
  } else if (T_NAV_GROUP_bIsOwnTrack(id)) {
    const U32 i = T_NAV_DATA_u32TrackIndex(id);
    // Track headers are read straight from the array, with no lookup that could return null, so
    // the index is checked here.
    if (i < (U32)MAX_TRACKS) vCopyName(ac, n, s_TrackHeader[i].sName, sizeof s_TrackHeader[i].sName);
  } else if (T_NAV_GROUP_bIsTrekla(id)) {
    if (const TREKLA* t = T_NAV_pGetTrekla(T_NAV_DATA_u32TreklaIndex(id)))
      vCopyName(ac, n, t->tHeader.sName, sizeof t->tHeader.sName);
  }
}

// False for other kinds of item and for a waypoint whose record can't be found.
bool bIsMob(U16 id) {
  const WAYPOINT* w = T_NAV_GROUP_bIsWaypoint(id) ? T_NAV_pGetWaypoint(id) : nullptr;
  return w != nullptr && w->u8Status == WPT_STATUS_MOB;
}

// The kind is tested first, so the second test is asked about waypoint ids alone. A false result
// therefore also covers tracks, routes and groups; callers that mean "a waypoint that isn't local"
// must test the kind too.
bool bIsLocal(U16 id) { return T_NAV_GROUP_bIsWaypoint(id) && T_NAV_TWR_bIsLocalWaypoint(id); }

// ---- The menus of a multi-selection ---------------------------------------------------------

GROUP_MGR_MENU_ITEM s_MenuMSBOpen, s_MenuMSBSelect, s_MenuMSBDeSelect, s_MenuMSBOpenForDuplicate,
    s_MenuMSBSelectForShareOrLock, s_MenuMSBDeselectForShareOrLock;
POPUP_MENU_WINDOW s_MultiSelectMenuPopup;

// Assigning the whole node also clears its links, so a chain has to be linked after its nodes are
// filled.
void vMenuNode(GROUP_MGR_MENU_ITEM* p, LANG_TEXT t, void (*f)(U32)) {
  *p = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, f, nullptr, nullptr};
}

// Only Open and Select are chained. The share/lock nodes and the Open for duplicating stay
// single-entry menus, and the latter is a node of its own because the link behind s_MenuMSBOpen
// changes while the program runs.
bool bBuildMultiSelectMenus() {
  vMenuNode(&s_MenuMSBOpen, Mgr_Open, T_NAV_GROUP_vOpenDirectory);
  vMenuNode(&s_MenuMSBSelect, Mgr_Select, T_NAV_GROUP_vSelectItem);
  vMenuNode(&s_MenuMSBDeSelect, Mgr_Deselect, T_NAV_GROUP_vSelectItem);
  vMenuNode(&s_MenuMSBOpenForDuplicate, Mgr_Open, T_NAV_GROUP_vOpenDirectory);
  vMenuNode(&s_MenuMSBSelectForShareOrLock, Mgr_Select, T_NAV_GROUP_vSelectItem);
  vMenuNode(&s_MenuMSBDeselectForShareOrLock, Mgr_Deselect, T_NAV_GROUP_vSelectItem);
  s_MenuMSBOpen.next = &s_MenuMSBSelect;
  s_MenuMSBSelect.last = &s_MenuMSBOpen;
  return true;
}
// Its initialiser is what runs the builder, so the nodes are filled without a call from the
// window's code.
const bool s_bMenusBuilt = bBuildMultiSelectMenus();

void vOpenItemMenu(GROUP_MGR_MENU_ITEM* pMenu) {
  (void)s_bMenusBuilt;
  // The nodes are reused at each opening, so a state left from the last time is reset. The walk
  // follows next until null, so a chain must be ended properly before it comes here.
  for (GROUP_MGR_MENU_ITEM* p = pMenu; p != nullptr; p = p->next) p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  s_MultiSelectMenuPopup.pMenu = pMenu;
  s_MultiSelectMenuPopup.bVeticalCentered = TRUE;
  s_MultiSelectMenuPopup.parent.ptAnchor = s_PtItemListRightClickMenu;
  T_NAV_GROUP_vGeneralInitPopupMenu(&s_MultiSelectMenuPopup);
}

// ---- Moving in the tree -----------------------------------------------------------------------

// Opens a group or route of the list one level down, row 0 highlighted.
void vEnterHighlighted(U16 id) {
  // The depth stops at NAV_GROUP_PATH_ROWS, but the directory is still entered.
  if (s_u16CurrentGroupPathDepth < NAV_GROUP_PATH_ROWS) s_u16CurrentGroupPathDepth++;
  T_NAV_GROUP_bEnterDirectory(id, NAV_NO_ITEM);
  // An empty directory has no row 0, so the highlight stays as the entering call left it.
  if (s_u16ShowItemsCount > 0) s_u16HighlightIndex = 0;
}

// Up to the parent directory with the one left highlighted; false at the
// root (nothing above it).
bool bToParent() {
  // Kept before the switch, since the directory being left is passed on as the item to highlight
  // in its parent.
  const U16 u16Left = s_u16CurrentGroupID;
  const bool bGroupAbove = T_NAV_GROUP_bIsGroup(s_u16ParentGroupID);
  // A route may be left even when the recorded parent isn't a group; a group needs a group above
  // it.
  if (!bGroupAbove && !T_NAV_GROUP_bIsRoute(u16Left)) return false;
  if (s_u16CurrentGroupPathDepth > 1) s_u16CurrentGroupPathDepth--;
  T_NAV_GROUP_bEnterDirectory(s_u16ParentGroupID, u16Left);
  return true;
}

// ---- Adding to the group or route being edited -------------------------------------------------

void vAddToEditedGroup(U16 id) {
  // Waypoints that aren't local and MOB waypoints are refused. Tracks, treklas and routes pass, as
  // both tests are false for them.
  if ((T_NAV_GROUP_bIsWaypoint(id) && !bIsLocal(id)) || bIsMob(id)) {
    vTone(false);
    return;
  }
  // Each result keeps its own text, which stays valid while its note shows.
  static char s_acAdded[128], s_acAlready[128];
  const BOOLEAN bAdded = T_NAV_GROUP_DATA_bAddLink(s_u16CurrentEditGroupID, id);
  LANG_TEXT kind = T_NAV_GROUP_bIsRoute(id)      ? Route_Title
                   : T_NAV_GROUP_bIsOwnTrack(id) ? Mgr_Track
                   : T_NAV_GROUP_bIsTrekla(id)   ? Trekla_
                                                 : Waypoint_Title;
  char acItem[WAYPOINT_NAME_SIZE + 1], acGroup[WAYPOINT_NAME_SIZE + 1];
  vItemName(id, acItem, sizeof acItem);
  vItemName(s_u16CurrentEditGroupID, acGroup, sizeof acGroup);
  char* pNote = bAdded ? s_acAdded : s_acAlready;
  // The size is taken from s_acAdded for both buffers, so the two must keep the same length.
  snprintf(pNote, sizeof s_acAdded, "%s %s %s %s", pcText(kind), acItem,
           pcText(bAdded ? Mgr_Added_To_Group : Mgr_Already_In_Group), acGroup);
  // The note keeps this pointer, so the text must outlive the call. The 2 counts timer ticks: the
  // first tick after showing sets the count to 0, the second makes it 1, and the third reaches 2
  // and removes the note.
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(pNote, 2);
  vTone(true);
}

// Links a local copy of the waypoint into the route, not the id that was highlighted. The caller
// passes waypoint ids only.
void vAddToEditedRoute(U16 id) {
  const U16 u16Route = s_u16CurrentEditGroupID;
  ROUTE* r = T_NAV_GROUP_bIsRoute(u16Route) ? T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(u16Route)) : nullptr;
  // The route needs room for one more point: a count of MAX_ROUTE_POINTS - 1 is still accepted,
  // MAX_ROUTE_POINTS is refused.
  if (r == nullptr || r->nCount > MAX_ROUTE_POINTS - 1 || bIsMob(id)) {
    vTone(false);
    return;
  }
  static char s_acRouteNote[128];
  char acRoute[ROUTE_NAME_SIZE + 1];
  // The name is taken before the copy and link calls, so r isn't read again after the store has
  // been changed.
  vCopyName(acRoute, sizeof acRoute, r->sName, sizeof r->sName);
  const U16 u16Copy = T_NAV_TWR_u16CopyLocal(id);
  // The link is tried only when a copy was made, so NAV_NO_ITEM never gets into the route.
  const BOOLEAN bAdded = u16Copy != NAV_NO_ITEM && T_NAV_GROUP_DATA_bRouteAddLink(u16Route, u16Copy);
  char acName[WAYPOINT_NAME_SIZE + 1];
  std::memset(s_acRouteNote, 0, sizeof s_acRouteNote);
  if (bAdded) {
    vItemName(u16Copy, acName, sizeof acName);
    snprintf(s_acRouteNote, sizeof s_acRouteNote, "%s %s %s %s", pcText(Waypoint_Title), acName,
             pcText(Mgr_Added_To_Route), acRoute);
  } else {
    // Named from the original id, because on this path there may be no copy to ask.
    vItemName(id, acName, sizeof acName);
    snprintf(s_acRouteNote, sizeof s_acRouteNote, "%s %s %s ", pcText(Waypoint_Title), acName, pcText(Mgr_Last_Added));
  }
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_acRouteNote, 2);
  vTone(bAdded != FALSE);
}

// ---- Marking in a multi-selection ---------------------------------------------------------------

// Marked directly in the shown directory (not through a marked ancestor).
bool bMarkedHere(U16 id) {
  // The two arrays run in parallel: an id counts as marked here only if the parent at the same
  // position is the directory on show. The same item marked under another group doesn't match.
  for (U16 i = 0; i < s_u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++)
    if (s_u16SelectedIDs[i] == id && s_u16SelectedIDParents[i] == s_u16CurrentGroupID) return true;
  return false;
}

// Groups and routes get a menu or are entered, depending on the mode; other items are checked
// against the mode's limits and then passed to T_NAV_GROUP_vSelectItem. The menu paths give no
// tone here.
void vMultiSelectRight(U16 id) {
  if (T_NAV_GROUP_bIsGroup(id) || T_NAV_GROUP_bIsRoute(id)) {
    const bool bSelected = T_NAV_GROUP_bItemSelected(id) != FALSE;
    switch (s_GroupMultiSelectMode) {
      case GROUP_MULTI_SELECT_SHARE:
      case GROUP_MULTI_SELECT_LOCK:
        vOpenItemMenu(bSelected ? &s_MenuMSBDeselectForShareOrLock : &s_MenuMSBSelectForShareOrLock);
        return;
      case GROUP_MULTI_SELECT_DUPLICATE:
        // A group is copied whole, so it is only opened; a route keeps
        // the entry last linked after "Open".
        vOpenItemMenu(T_NAV_GROUP_bIsGroup(id) ? &s_MenuMSBOpenForDuplicate : &s_MenuMSBOpen);
        return;
      case GROUP_MULTI_SELECT_SETWAYPOINTICON:
      // In these two modes a directory is only a way to its contents, so it is entered at once
      // without a menu.
      case GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA:
        vEnterHighlighted(id);
        vTone(true);
        return;
      default: {
        // The second entry is relinked at each opening to offer Select or Deselect as the item
        // stands. Its next is set to null so that the walk in vOpenItemMenu ends there.
        GROUP_MGR_MENU_ITEM* pSecond = bSelected ? &s_MenuMSBDeSelect : &s_MenuMSBSelect;
        s_MenuMSBOpen.next = pSecond;
        pSecond->last = &s_MenuMSBOpen;
        pSecond->next = nullptr;
        vOpenItemMenu(&s_MenuMSBOpen);
        return;
      }
    }
  }
  const GROUP_MGR_MULTI_SELECT_MODE m = s_GroupMultiSelectMode;
  // The glidra export isn't in this list, so a MOB waypoint can be marked for it.
  const bool bMobRefused = m == GROUP_MULTI_SELECT_DUPLICATE || m == GROUP_MULTI_SELECT_MOVE ||
                           m == GROUP_MULTI_SELECT_SHARE || m == GROUP_MULTI_SELECT_LOCK ||
                           m == GROUP_MULTI_SELECT_SHOW || m == GROUP_MULTI_SELECT_HIDE ||
                           m == GROUP_MULTI_SELECT_SETWAYPOINTICON;
  // Some refusals hold in every mode: an empty row and a waypoint that isn't local. The others
  // depend on the mode: setting an icon takes neither own tracks nor treklas, and sharing or
  // locking takes no treklas.
  if ((m == GROUP_MULTI_SELECT_SETWAYPOINTICON && (T_NAV_GROUP_bIsOwnTrack(id) || T_NAV_GROUP_bIsTrekla(id))) ||
      (T_NAV_GROUP_bIsWaypoint(id) && !bIsLocal(id)) || (bMobRefused && bIsMob(id)) ||
      ((m == GROUP_MULTI_SELECT_SHARE || m == GROUP_MULTI_SELECT_LOCK) && T_NAV_GROUP_bIsTrekla(id)) ||
      id == NAV_NO_ITEM) {
    vTone(false);
    return;
  }
  if (m == GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA) {
    // A kind without a counter, such as an own track, can't be exported and is refused.
    S32* pnCount = T_NAV_GROUP_bIsWaypoint(id) ? &s_nWaypointsSelected
                   : T_NAV_GROUP_bIsTrekla(id) ? &s_nTreklasSelected
                                               : nullptr;
    if (pnCount == nullptr) {
      vTone(false);
      return;
    }
    // Must be asked before T_NAV_GROUP_vSelectItem changes the marks, or the count would go the
    // wrong way. With 16 waypoints marked, another is refused, but a marked one can still be
    // released, which brings the count to 15; treklas have their own count.
    if (bMarkedHere(id)) {
      if (*pnCount > 0) (*pnCount)--;
    } else if (*pnCount >= GLIDRA_EXPORT_MAX) {
      vTone(false);
      return;
    } else {
      (*pnCount)++;
    }
  }
  T_NAV_GROUP_vSelectItem(0);
  vTone(true);
}

// ---- The list, the high bar ----------------------------------------------------------------------

void vListKey(CURSOR_POSITION c) {
  const U16 id = u16Highlighted();
  switch (c) {
    case CURSOR_NORTH:
      // The reorder call takes a position in the whole list, so first index 5 and row 2 give 7. It
      // has to come before the highlight moves, or it would act on the neighbour.
      if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE && s_u16HighlightIndex != NAV_NO_ITEM)
        T_NAV_GROUP_vRouteEditChangeWaypointOrder(s_u16FirstShowItemIndexInList + s_u16HighlightIndex, TRUE);
      // The highlight moves first, then the page, then the focus. At row 0 with first index 3, the
      // first index becomes 2 and the row stays 0; at the very top the focus goes to the low bar,
      // except while reordering, where it stays with the moved waypoint.
      if (s_u16HighlightIndex != NAV_NO_ITEM && s_u16HighlightIndex > 0) {
        s_u16HighlightIndex--;
      } else if (s_u16FirstShowItemIndexInList > 0) {
        s_u16FirstShowItemIndexInList--;
        T_NAV_GROUP_vFillPage();
      } else if (s_GroupMgrMode != MODE_REORDER_WAYPOINT_IN_ROUTE) {
        s_u16HighlightIndex = NAV_NO_ITEM;
        s_InputState = STATE_OPTIONS_MENU;
      }
      T_NAV_GROUP_vSearchHighlightMoved();
      vTone(true);
      return;
    case CURSOR_SOUTH:
      if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE && s_u16HighlightIndex != NAV_NO_ITEM)
        T_NAV_GROUP_vRouteEditChangeWaypointOrder(s_u16FirstShowItemIndexInList + s_u16HighlightIndex, FALSE);
      // With 12 items and 8 rows, row 7 can't go further, but 0 + 8 < 12, so the first index
      // becomes 1. At first index 4 the sum is 12 and the key is refused.
      if (s_u16HighlightIndex != NAV_NO_ITEM && s_u16HighlightIndex + 1 < s_u16ShowItemsCount) {
        s_u16HighlightIndex++;
      } else if (s_u16FirstShowItemIndexInList + s_u16ShowItemsCount < s_u16ListCount) {
        s_u16FirstShowItemIndexInList++;
        T_NAV_GROUP_vFillPage();
      } else {
        vTone(false);
        return;
      }
      T_NAV_GROUP_vSearchHighlightMoved();
      vTone(true);
      return;
    case CURSOR_WEST:
      // bToParent comes last because it changes the directory; the modes tested before it must
      // stop it from running.
      if (s_GroupMgrMode == MODE_SEARCH || s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || !bToParent()) {
        vTone(false);
        return;
      }
      vTone(true);
      return;
    case CURSOR_EAST: break;
    default: vTone(false); return;
  }
  const bool bDirectory = T_NAV_GROUP_bIsGroup(id) || T_NAV_GROUP_bIsRoute(id);
  switch (s_GroupMgrMode) {
    case MODE_BROWSE:
      // Every item offers its menu.
      if (T_NAV_GROUP_bIsGroup(id)) {
        T_NAV_GROUP_bOpenGroupMenu(id);
      } else if (!T_NAV_GROUP_bOpenItemMenu(id)) {
        vTone(false);
      }
      return;
    case MODE_EDIT_GROUP:
      // Groups are opened and never linked. Other items, routes included, are added, unless the
      // directory on show is the edited group itself, where the key asks about removal.
      if (T_NAV_GROUP_bIsGroup(id)) {
        T_NAV_GROUP_vOpenDirectory(0);
        vTone(true);
      } else if (id == NAV_NO_ITEM) {
        vTone(false);
      } else if (s_u16CurrentGroupID == s_u16CurrentEditGroupID) {
        T_NAV_GROUP_vAskRemoveFromEditedGroup(id);
      } else {
        vAddToEditedGroup(id);
      }
      return;
    case MODE_EDIT_ROUTE:
      // Other routes can be entered too, so their waypoints can be added to the edited one. Inside
      // the edited route the key opens the edit menu instead.
      if (bDirectory) {
        vEnterHighlighted(id);
        vTone(true);
      } else if (T_NAV_GROUP_bIsWaypoint(id) && s_u16CurrentGroupID != s_u16CurrentEditGroupID) {
        vAddToEditedRoute(id);
      } else if (T_NAV_GROUP_bIsWaypoint(id)) {
        T_NAV_GROUP_vOpenRouteEditMenu();
      } else {
        vTone(false);
      }
      return;
    case MODE_MULTI_SELECT: vMultiSelectRight(id); return;
    case MODE_SEARCH:
      // Opening the menu gives its own tone.
      if (!T_NAV_GROUP_bOpenSearchResultMenu(id)) vTone(false);
      return;
    case MODE_PASTE:
      // The first selected item can't be entered when it is a group, so the paste can't be aimed
      // inside it by this key.
      if ((T_NAV_GROUP_bIsGroup(id) && !(s_u16SelectedCount > 0 && s_u16SelectedIDs[0] == id)) ||
          T_NAV_GROUP_bIsRoute(id)) {
        vEnterHighlighted(id);
        vTone(true);
      } else {
        vTone(false);
      }
      return;
    case MODE_REORDER_WAYPOINT_IN_ROUTE:
      // The right key ends the reordering and goes back to editing the route. If the route's
      // record is gone, nothing changes and no tone sounds.
      if (T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID) &&
          T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(s_u16CurrentGroupID)) != nullptr) {
        s_GroupMgrMode = MODE_EDIT_ROUTE;
        T_NAV_GROUP_vSetRouteEditTexts(s_u16CurrentGroupID);
        vTone(true);
      }
      return;
    case MODE_WAYPOINTSETTINGS: T_NAV_GROUP_vEditWaypointSettingsDiag(); return;
    case MODE_INVALID:
    case MODE_TREKLA_SETTINGS: return;
    default: vTone(false); return;
  }
}

// In a route the right key reverses it; in a group, left and right step through the sort orders.
// In search mode both are refused.
void vHighBarKey(const MSG_KEY_CHANGE* k) {
  if (k->key != KEY_MASK_CURSOR) {
    vTone(false);
    return;
  }
  const bool bRoute = T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID);
  const bool bSearch = s_GroupMgrMode == MODE_SEARCH;
  switch (k->cursor) {
    case CURSOR_NORTH: vTone(false); return;
    case CURSOR_SOUTH:
      s_InputState = STATE_OPTIONS_MENU;
      vTone(true);
      return;
    case CURSOR_EAST:
      if (bRoute) {
        if (bSearch) {
          vTone(false);
          return;
        }
        // Gives its own tones and takes RES_NAV_DATA again although the caller already holds it,
        // so the hold must allow nesting in one task.
        T_NAV_GROUP_vReverseRoute();
        return;
      }
      // The selection runs from 0 to 5: right at 4 gives 5, and right at 5 is refused.
      if (s_s16SortByMenuSelection >= 5 || bSearch) {
        vTone(false);
        return;
      }
      s_s16SortByMenuSelection++;
      T_NAV_GROUP_vShowItemListSortByOrder();
      vTone(true);
      return;
    case CURSOR_WEST:
      if (bRoute || s_s16SortByMenuSelection <= 0 || bSearch) {
        vTone(false);
        return;
      }
      s_s16SortByMenuSelection--;
      T_NAV_GROUP_vShowItemListSortByOrder();
      vTone(true);
      return;
    default: return;
  }
}

}  // namespace

void T_NAV_GROUP_vShowItemListSortByOrder(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The selection is a global that other code can set, so it is brought into range before it is
  // cast to the enum.
  s_s16SortByMenuSelection = std::clamp<S16>(s_s16SortByMenuSelection, 0, 5);
  s_SortByOrder = (SORTBY_ORDER)s_s16SortByMenuSelection;
  // A route keeps its order.
  if (T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID)) T_NAV_GROUP_vSortByOrder(s_SortByOrder);
  // The old position means nothing in the new order, so the page restarts at the top without a
  // highlight.
  s_u16FirstShowItemIndexInList = 0;
  s_u16HighlightIndex = NAV_NO_ITEM;
  T_NAV_GROUP_vFillPage();
  // Keeps the first slot from holding an id of the previous page when there is nothing to show.
  if (s_u16ShowItemsCount == 0) s_u16ShowItemIDs[0] = NAV_NO_ITEM;
}

// Reverses the list on show and stores that order as the route, so s_u16ListIDs must hold the
// route's points when this is called. Gives its own tone on each path.
void T_NAV_GROUP_vReverseRoute(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = s_u16CurrentGroupID;
  const U32 u32Index = T_NAV_DATA_u32RouteIndex(id);
  ROUTE* r = T_NAV_GROUP_bIsRoute(id) ? T_NAV_pGetRoute(u32Index) : nullptr;
  if (r == nullptr) {
    vTone(false);
    return;
  }
  // The route being navigated isn't changed; a note tells the user why.
  if (T_NAV_bIsRouteActive(u32Index)) {
    T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
    vTone(false);
    return;
  }
  // Bounds both the reversal and the copy into the route's point array.
  const U16 n = std::min<U16>(s_u16ListCount, MAX_ROUTE_POINTS);
  std::reverse(s_u16ListIDs, s_u16ListIDs + n);
  T_NAV_GROUP_vFillPage();
  if (s_u16ShowItemsCount == 0) s_u16ShowItemIDs[0] = NAV_NO_ITEM;
  // The new order goes into a copy, so the stored record is left to T_NAV_bSaveRoute and is not
  // altered halfway here.
  ROUTE copy = *r;
  std::copy(s_u16ListIDs, s_u16ListIDs + n, copy.anWaypoint);
  copy.nCount = n;
  T_NAV_bSaveRoute(u32Index, &copy, FALSE);
  vTone(true);
}

// Returns TRUE on each path, as the bar takes the key even when it refuses it. Up and down move
// the focus, left goes to the parent, and right carries out or finishes what the current mode is
// for.
BOOLEAN T_NAV_GROUP_bLowSelectionBarHandleKeys(U32 u32Key, const CURSOR_POSITION* pCursor) {
  if (u32Key != KEY_MASK_CURSOR || pCursor == nullptr) {
    vTone(false);
    return TRUE;
  }
  switch (*pCursor) {
    case CURSOR_NORTH:
      s_InputState = STATE_SORTBY_MENU;
      vTone(true);
      return TRUE;
    case CURSOR_SOUTH:
      if (s_u16ShowItemsCount == 0) {
        vTone(false);
        return TRUE;
      }
      // Row 0 of the page on show, which is the first item of the list only when the page isn't
      // scrolled.
      s_u16HighlightIndex = 0;
      s_InputState = STATE_ITEM_LIST;
      vTone(true);
      return TRUE;
    case CURSOR_WEST:
      if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE || !bToParent()) {
        vTone(false);
        return TRUE;
      }
      // An empty directory keeps the focus on the bar.
      s_InputState = s_u16ShowItemsCount > 0 ? STATE_ITEM_LIST : STATE_OPTIONS_MENU;
      vTone(true);
      return TRUE;
    case CURSOR_EAST: break;
    default: return TRUE;
  }
  switch (s_GroupMgrMode) {
    case MODE_BROWSE: T_NAV_GROUP_vOpenOptionsMenu(); return TRUE;
    case MODE_EDIT_GROUP:
      T_NAV_GROUP_vSwitchToBrowseMode();
      vTone(true);
      return TRUE;
    case MODE_EDIT_ROUTE:
    case MODE_REORDER_WAYPOINT_IN_ROUTE: {
      const U16 id = s_u16CurrentEditGroupID;
      if (T_NAV_GROUP_bIsRoute(id)) {
        const U32 u32Index = T_NAV_DATA_u32RouteIndex(id);
        if (ROUTE* r = T_NAV_pGetRoute(u32Index)) T_NAV_bSaveRoute(u32Index, r, FALSE);
      }
      T_NAV_GROUP_vSwitchToBrowseMode();
      // Cleared last: the id was needed above to find the route to save.
      s_u16CurrentEditGroupID = NAV_NO_ITEM;
      vTone(true);
      return TRUE;
    }
    case MODE_MULTI_SELECT:
      // Runs before the count is tested and the operation starts, so both work on what remains of
      // the selection.
      T_NAV_GROUP_vDropDeadSelections();
      if (s_FuncPtr_MultiSelectDone != nullptr) {
        // Setting an icon with nothing marked goes back to browsing instead of starting the
        // operation.
        if (s_GroupMultiSelectMode == GROUP_MULTI_SELECT_SETWAYPOINTICON && s_u16SelectedCount == 0)
          T_NAV_GROUP_vReturnToBrowseState();
        else
          s_FuncPtr_MultiSelectDone(0);
        // A duplicate or move goes where the user stands now.
        if (s_GroupMultiSelectMode == GROUP_MULTI_SELECT_DUPLICATE || s_GroupMultiSelectMode == GROUP_MULTI_SELECT_MOVE)
          T_NAV_GROUP_vPasteSelectedItems();
      }
      // Reset only after the operation and the paste check, which still read the mode. Anything
      // the operation itself puts in these two is overwritten.
      s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
      s_FuncPtr_MultiSelectDone = nullptr;
      vTone(true);
      return TRUE;
    case MODE_SEARCH:
      T_NAV_GROUP_vExitSearch();
      vTone(true);
      return TRUE;
    case MODE_PASTE:
      T_NAV_GROUP_vPasteSelectedItems();
      vTone(true);
      return TRUE;
    default: return TRUE;
  }
}

// Returns FALSE for a null message, while asleep, or when an active popup declines the key;
// otherwise the key counts as taken.
BOOLEAN T_NAV_GROUP_bHandleKeys(const void* pvKey) {
  const auto* k = static_cast<const MSG_KEY_CHANGE*>(pvKey);
  if (k == nullptr) return FALSE;
  // The shared pointer is read once, so the tests and the call use the same note. Taking the note
  // away doesn't use up the key, which is still handled below; a release takes it away as well.
  POPUP_ALARMWINDOW* pNote = s_pPopupAlarmWindow;
  if (pNote != nullptr && pNote->parent.bActive && pNote->pExitHandleFunc != nullptr && s_InputState != STATE_SLEEP)
    pNote->pExitHandleFunc();
  if (s_InputState == STATE_SLEEP) return FALSE;
  // The preview follows the highlight, whichever way the key moved it.
  struct Rescale {
    // Holds the item id, not the row: when the list scrolls under a highlight that stays on row 0,
    // the item differs and the scale is computed again.
    U16 u16Before;
    // Runs on each return below this point, the popup's included. The mutex holds live in inner
    // blocks, so they are released before it runs.
    ~Rescale() {
      if (s_InputState != STATE_SLEEP && u16Highlighted() != u16Before) T_NAV_GROUP_vComputeChartScale();
    }
  } rescale{u16Highlighted()};
  // Releases of keys the chart registered for both edges: taken, no action.
  if (k->state != KEY_DOWN) return TRUE;
  POPUP_WINDOW* pPopup = s_pPopupWindow;
  // An active popup gets the key alone: the window behind it doesn't see the key even if the popup
  // declines it. A redraw is asked for only when it was taken.
  if (pPopup != nullptr && pPopup->bActive && pPopup->pKeyHandleFunc != nullptr) {
    const BOOLEAN b = pPopup->pKeyHandleFunc(pPopup, k);
    if (b) L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return b;
  }
  switch (k->key) {
    case KEY_MASK_EXIT:
      // From the list, exit only moves the focus to the low bar; a second press then leaves or
      // cancels according to the mode.
      if (s_InputState == STATE_ITEM_LIST) {
        L_MUTEX_Hold hold(RES_NAV_DATA);
        if (s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) T_NAV_GROUP_vSetRouteEditTexts(s_u16CurrentGroupID);
        s_u16HighlightIndex = NAV_NO_ITEM;
        s_InputState = STATE_OPTIONS_MENU;
        vTone(true);
      } else if (s_GroupMgrMode == MODE_BROWSE) {
        vTone(true);
        T_NAV_GROUP_vExitMainWindow();
      } else if (s_GroupMgrMode == MODE_SEARCH) {
        T_NAV_GROUP_vExitSearch();
        vTone(true);
      } else if (s_GroupMgrMode == MODE_EDIT_GROUP || s_GroupMgrMode == MODE_EDIT_ROUTE ||
                 s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
        T_NAV_GROUP_vAskExitAndDiscard();
        vTone(true);
      } else {
        T_NAV_GROUP_vReturnToBrowseState();
        vTone(true);
      }
      break;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT: {
      S32 s32Scale = 0;
      const bool bIn = k->key == KEY_MASK_ZOOM_IN;
      // The two limits differ: zooming in works down to 8 (9 gives 8), zooming out up to 25 (24
      // gives 25). A failed fetch is refused like a limit.
      if (H_DATABASE_bFetchS32(FCID("INCN"), &s32Scale, nullptr, nullptr) && (bIn ? s32Scale > 8 : s32Scale <= 24)) {
        H_DATABASE_bUpdateValueS32(FCID("INCN"), s32Scale + (bIn ? -1 : 1), 2);
        vTone(true);
      } else {
        vTone(false);
      }
      break;
    }
    case KEY_MASK_MARK: {
      if (s_GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vExitSearch();
      BOOLEAN bCursor = FALSE;
      if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, nullptr, nullptr) && bCursor)
        H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
      // Runs before RES_NAV_DATA is taken here. The directory is then entered again with
      // s_u16NewMarkedWpUid as the item to highlight.
      T_NAV_vHandleMark();
      L_MUTEX_Hold hold(RES_NAV_DATA);
      s_InputState = STATE_ITEM_LIST;
      T_NAV_GROUP_bEnterDirectory(s_u16CurrentGroupID, s_u16NewMarkedWpUid);
      // The list can't hold the focus without rows, so it falls back to the low bar.
      if (s_u16ShowItemsCount == 0) s_InputState = STATE_OPTIONS_MENU;
      break;
    }
    case KEY_MASK_GOTO: {
      U16 id = NAV_NO_ITEM;
      {
        // Held only while the id is read, so starting the navigation and closing the window below
        // run without this hold.
        L_MUTEX_Hold hold(RES_NAV_DATA);
        id = u16Highlighted();
      }
      if ((s_GroupMgrMode == MODE_BROWSE || s_GroupMgrMode == MODE_SEARCH) && T_NAV_GROUP_bIsWaypoint(id) &&
          s_InputState == STATE_ITEM_LIST) {
        T_NAV_vGoToWaypoint(id);
        T_NAV_GROUP_vExitMainWindow();
        vTone(true);
      } else if (s_InputState == STATE_OPTIONS_MENU) {
        L_MUTEX_Hold hold(RES_NAV_DATA);
        // The bar accepts cursor keys only, so the goto key ends in its refusal tone.
        T_NAV_GROUP_bLowSelectionBarHandleKeys(k->key, &k->cursor);
      } else {
        vTone(false);
      }
      break;
    }
    default: {
      // A confirmed selection starts its operation without resource 9: the
      // operation takes it as it needs and may let the drawing show a busy
      // note meanwhile.
      if (s_InputState == STATE_OPTIONS_MENU && s_GroupMgrMode == MODE_MULTI_SELECT && k->key == KEY_MASK_CURSOR &&
          k->cursor == CURSOR_EAST) {
        T_NAV_GROUP_bLowSelectionBarHandleKeys(k->key, &k->cursor);
        break;
      }
      // The lists the drawing reads change under resource 9, so a frame
      // never shows half a page.
      L_MUTEX_Hold hold(RES_NAV_DATA);
      if (s_InputState == STATE_ITEM_LIST) {
        if (k->key == KEY_MASK_CURSOR)
          vListKey(k->cursor);
        else
          vTone(false);
      } else if (s_InputState == STATE_OPTIONS_MENU) {
        T_NAV_GROUP_bLowSelectionBarHandleKeys(k->key, &k->cursor);
      } else {
        vHighBarKey(k);
      }
      break;
    }
  }
  // Reached by each key handled in the switch, refused ones included; releases return earlier
  // without a redraw.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}
