// Showing and hiding items, the Shared preset of the item dialogs, and a new
// icon for every waypoint of a selection.
//
// Visibility is the item's own flag: hiding a group sets that group's flag
// only (its content disappears from the chart through the hidden group), so
// showing it again gives back exactly what was shown before. The share class
// is never changed here: a new or edited item takes the class of the
// directory it is made in. Man-overboard waypoints keep their visibility
// and their icon whatever the user selects.
//
// Threads: all on the navigation task. The multi-selection operations run
// from the done step without resource 9 (each store call takes it); "Select
// All and. . ." and the picker's save run holding it.
#include "navmanager/t_nav_group_copy.h"

#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group_bulk.h"
#include "system/h_database.h"
#include "navmanager/t_nav_group_icon.h"

namespace {

const char* const Mgr_Icon_Category[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon_Category);
const char* const Mgr_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const New_Waypoint_Icon[NUM_LANGUAGES] = UI_TEXT(New_Waypoint_Icon);

// Bodies of one group walked by a whole-group change.
constexpr int SHARE_BODY_WALK_MAX = MAX_WAYPOINTS;

// Group headers and group bodies share one slot pool and one id range, so the status decides: the
// id of a body slot gives null. The pointer leads into the store itself, so it is good only while
// resource 9 is held.
GROUP_HEADER* pShareHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  return s != nullptr && s->header.u8Status == WPT_STATUS_GROUP_HEADER ? &s->header : nullptr;
}

// Statuses outside the range from saved to man-overboard count as no waypoint. Man-overboard
// records do pass, because the whole-group walk must get the record to recognise and skip it.
WAYPOINT* pShareWaypoint(U16 id) {
  if (!T_NAV_GROUP_bIsWaypoint(id)) return nullptr;
  WAYPOINT* w = T_NAV_pGetWaypoint(id);
  return w != nullptr && w->u8Status >= WPT_STATUS_SAVED && w->u8Status <= WPT_STATUS_MOB ? w : nullptr;
}

// One item's visibility; bNotify: the chart hears of it at once.
void vSetVisibility(U16 id, bool bHide, bool bNotify) {
  if (id == NAV_NO_ITEM) return;
  // The whole-group walk calls this while it already holds the resource, so the code relies on
  // nested holds by one task.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (T_NAV_GROUP_bIsGroup(id)) {
    if (GROUP_HEADER* h = pShareHeader(id)) {
      // The flag is changed in a local copy of the whole record and handed to the store call, so
      // every other field goes back with its stored value. Waypoints and routes below follow the
      // same pattern.
      GROUP_HEADER c = *h;
      c.bHide = bHide ? 1 : 0;
      T_NAV_GROUP_DATA_bModifyGroup(id, &c);
    }
  } else if (T_NAV_GROUP_bIsWaypoint(id)) {
    if (const WAYPOINT* w = pShareWaypoint(id)) {
      WAYPOINT c = *w;
      c.bHide = bHide ? 1 : 0;
      T_NAV_vSaveWaypoint(id, &c, FALSE, FALSE);
    }
  } else if (T_NAV_GROUP_bIsRoute(id)) {
    const U32 n = T_NAV_DATA_u32RouteIndex(id);
    if (T_NAV_GROUP_DATA_bIsValidGroupNavData(id)) {
      ROUTE c = *T_NAV_pGetRoute(n);
      c.bHide = bHide ? 1 : 0;
      T_NAV_bSaveRoute(n, &c, FALSE);
    }
  } else if (T_NAV_GROUP_bIsOwnTrack(id)) {
    const U32 n = T_NAV_DATA_u32TrackIndex(id);
    // Tracks store "visible", the opposite of bHide, so the two being equal means the state must
    // change. A visible track (true) with bHide true is set to FALSE; a hidden one (false) with
    // bHide true differs and is left alone. Trekla paths use the same test.
    if (T_NAV_pGetTrackHeader(n) != nullptr && (T_NAV_bGetTrackVisibility(n) ? true : false) == bHide)
      T_NAV_vSetTrackVisibility(n, bHide ? FALSE : TRUE);
  } else if (T_NAV_GROUP_bIsTrekla(id)) {
    const U32 n = id & 0x3F;
    if (T_NAV_pGetTreklaHeader(n) != nullptr && (T_NAV_bGetTreklaVisibility(n) ? true : false) == bHide)
      T_NAV_vSetTreklaVisibility(n, bHide ? FALSE : TRUE);
  }
  // This runs even when the item already had the wanted state or could not be read; only
  // NAV_NO_ITEM returns before it.
  if (bNotify) T_NAV_vActivateUpdateHideStatus();
}

// Each item is changed without its own chart update; one update after the loop covers them all.
// The resource is not held across the loop, so the store may change between two items, and each
// record is looked up afresh.
void vChangeSelection(bool bHide) {
  T_NAV_GROUP_vStartBusyNotice();
  U32 n = 0;
  for (U16 i = 0; i < s_u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++) {
    // An entry with no id or no parent is an empty place in the selection. The number logged at
    // the end counts the entries passed on, not the records that really changed.
    if (s_u16SelectedIDs[i] == NAV_NO_ITEM || s_u16SelectedIDParents[i] == NAV_NO_ITEM) continue;
    vSetVisibility(s_u16SelectedIDs[i], bHide, false);
    n++;
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  // Clearing the count drops the selection, so it must come after the loop that reads the ids.
  s_u16SelectedCount = 0;
  T_NAV_GROUP_vStopBusyNotice();
  T_NAV_vActivateUpdateHideStatus();
  log_me("navigation data manager: %u selected items %s", (unsigned)n, bHide ? "hidden" : "shown");
}

void vSelectAll(CHANGE_ITEM_MODE eMode) {
  T_NAV_GROUP_vStartBusyNotice();
  // Only the items linked directly in the root group are changed. A subgroup gets its own flag and
  // its content is not walked.
  T_NAV_GROUP_s32ChangeAllItemShareOrHide(T_NAV_GROUP_DATA_nGetRootGroup(), eMode);
  T_NAV_GROUP_vStopBusyNotice();
  T_NAV_GROUP_vSwitchToBrowseMode();
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
}

// ---- The picker of "Set Waypoint Icon" -------------------------------------------------
WAYPOINT_ICON waypointIcon;
// The edit fields keep pointers to these buffers and the window gets one to waypointIcon, so they
// need static storage: the picker is still open after the function that sets it up has returned.
char s_u8GroupIconCategory[1], s_acSelIcon[1];
// I_END is the place of the empty field that closes the list, hence the I_END + 1 = 4 entries of
// the array.
enum { I_CATEGORY, I_ICON, I_SAVE, I_END };
EDIT_FIELD s_EditFiledsNewWaypoint[I_END + 1];
POPUP_EDIT_WINDOW EditWinWaypointIcon;

}  // namespace

void T_NAV_GROUP_vOperateShareProperty(BOOLEAN* pbDisabled, U8* u8Shared) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 cur = s_u16CurrentGroupID;
  // Shared is the default when the current directory is neither a readable group nor a valid
  // route. The stored flags say "not shared", so they are inverted here.
  U8 u8 = 1;
  if (const GROUP_HEADER* h = pShareHeader(cur)) {
    u8 = h->bWpNotShared ? 0 : 1;
  } else if (T_NAV_GROUP_bIsRoute(cur) && T_NAV_GROUP_DATA_bIsValidGroupNavData(cur)) {
    u8 = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(cur))->bRtNotShared ? 0 : 1;
  }
  if (u8Shared != nullptr) *u8Shared = u8;
  // The choice is open only in the root group; in any other directory it is disabled and the
  // preset shows that directory's class. Either output pointer may be null.
  if (pbDisabled != nullptr) *pbDisabled = cur == T_NAV_GROUP_DATA_nGetRootGroup() ? FALSE : TRUE;
}

// The result is 1 on every path, also for an unknown mode or an unreadable group, so it tells the
// caller nothing about success.
S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode) {
  if (changeMode != CHANGE_ITEM_TO_HIDE && changeMode != CHANGE_ITEM_TO_SHOW) return 1;
  const bool bHide = changeMode == CHANGE_ITEM_TO_HIDE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const GROUP_HEADER* h = pShareHeader(indexGroup);
  if (h == nullptr) return 1;
  U16 body = h->u16FirstBodyIndex;
  // The guard ends the walk when a damaged chain of bodies links back to itself; a slot that is no
  // body ends it as well.
  for (int guard = 0; body != NAV_NO_ITEM && guard < SHARE_BODY_WALK_MAX; guard++) {
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(body);
    if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
    // The 12 links and the next index are copied before any item is changed, because the calls
    // below write to the store that s points into.
    U16 au16Links[12];
    for (int k = 0; k < 12; k++) au16Links[k] = s->body.u16Item[k];
    const U16 next = s->body.u16NextIndex;
    for (U16 id : au16Links) {
      if (id == NAV_NO_ITEM) continue;
      const WAYPOINT* w = pShareWaypoint(id);
      // A man-overboard waypoint is refused with the bad key click, once for each one met, and the
      // walk goes on. For ids of other kinds w is null and this test does not apply.
      if (w != nullptr && w->u8Status == WPT_STATUS_MOB) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        continue;
      }
      if (T_NAV_GROUP_bIsGroup(id) || T_NAV_GROUP_bIsWaypoint(id) || T_NAV_GROUP_bIsRoute(id) ||
          T_NAV_GROUP_bIsOwnTrack(id)) {
        vSetVisibility(id, bHide, true);
      } else if (T_NAV_GROUP_bIsTrekla(id)) {
        vSetVisibility(id, bHide, true);
        const U16 n = (U16)(id & 0x3F);
        // The path's record is saved here after the setter, whether or not the setter found
        // anything to change.
        if (const TREKLA* t = T_NAV_pGetTrekla(n)) T_NAV_NVRAM_vSaveTrekla(t, n, FALSE);
      }
    }
    body = next;
  }
  return 1;
}

void T_NAV_GROUP_vSelectAllAndShow(U32) { vSelectAll(CHANGE_ITEM_TO_SHOW); }
void T_NAV_GROUP_vSelectAllAndHide(U32) { vSelectAll(CHANGE_ITEM_TO_HIDE); }
void T_NAV_GROUP_vShowSelectedItems(U32) { vChangeSelection(false); }
void T_NAV_GROUP_vHideSelectedItems(U32) { vChangeSelection(true); }
void T_NAV_GROUP_vShowOneItem(U16 slotIndex) { vSetVisibility(slotIndex, false, true); }
void T_NAV_GROUP_vHideOneItem(U16 slotIndex) { vSetVisibility(slotIndex, true, true); }

// ---- New icon for selected waypoints -----------------------------------------------------

POPUP_EDIT_WINDOW* T_NAV_GROUP_pSelectedIconWindow(void) { return &EditWinWaypointIcon; }

void T_NAV_GROUP_vSetWaypointIconForSelectedItems(U32) {
  // Every opening starts from the default category and icon 0; nothing is taken over from the
  // selected waypoints, whose icons may differ.
  s_u8GroupIconCategory[0] = ICONCATEGORY_DEFAULT;
  s_acSelIcon[0] = 0;
  waypointIcon = WAYPOINT_ICON{0};
  const auto* pAll = reinterpret_cast<const void* const*>(ICONCATEGORY_DEFAULT_ARRAY);
  s_EditFiledsNewWaypoint[I_CATEGORY] =
      EDIT_FIELD{Mgr_Icon_Category, 0,     EDIT_TYPE_STRING_LIST, 1, s_u8GroupIconCategory, "L", 60, FALSE,
                 T_NAV_GROUP_vEditIconCategoryChange, s_StringListIconCategory, ICONCATEGORY_COUNT, FALSE};
  s_EditFiledsNewWaypoint[I_ICON] = EDIT_FIELD{
      Mgr_Icon, -1, EDIT_TYPE_ICON_ARRAY, 1, s_acSelIcon, "A", 60, FALSE, nullptr, pAll, NAV_NUM_WAYPOINT_ICONS, FALSE};
  s_EditFiledsNewWaypoint[I_SAVE] =
      EDIT_FIELD{Nav_Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_EditFiledsNewWaypoint[I_END] = EDIT_FIELD{};
  POPUP_EDIT_WINDOW& w = EditWinWaypointIcon;
  // Room for four rows, each the font height plus 15: a font height of 14 would give 4 * 29 = 116.
  const S32 h = 4 * ((S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr) + 15);
  T_NAV_GROUP_vOpenEditWindow(&w, s_EditFiledsNewWaypoint, New_Waypoint_Icon, h, &waypointIcon,
                              T_NAV_GROUP_vUpdateEditWaypointIcon, T_NAV_GROUP_vSaveWaypointIconForMultiSelect,
                              NAV_NO_ITEM, nullptr, nullptr);
  // A cancel on the picker goes back to the selection.
  w.pCancelFunc = [](U16) { T_NAV_GROUP_vCancelWaypointIconForMultiSelect(); };
}

// pData is the waypointIcon given when the window was opened. The item id is ignored, since the
// ids come from the selection, which must therefore stay intact while the picker is open.
void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pData, U16) {
  const U8 u8Icon = static_cast<const WAYPOINT_ICON*>(pData)->u8WaypointIconUsed;
  U32 n = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    for (U16 i = 0; i < s_u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++) {
      const U16 id = s_u16SelectedIDs[i];
      // The selection may hold items of any kind. Ids above 0x3FFF are passed over, and the low 12
      // bits must be a valid waypoint index: 0x4001 is refused, 0x1005 is tried as index 5.
      if (id == NAV_NO_ITEM || id > 0x3FFF || (id & 0x0FFF) >= MAX_WAYPOINTS) continue;
      const WAYPOINT* w = pShareWaypoint(id);
      // Man-overboard waypoints are recognised by their icon here, not by their status, and keep
      // it.
      if (w == nullptr || w->u8Icon == MOB_ICON) continue;
      WAYPOINT c = *w;
      c.u8Icon = u8Icon;
      T_NAV_vSaveWaypoint(id, &c, FALSE, FALSE);
      n++;
    }
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // The list starts again at its first row with nothing selected, then the current group or
    // route is entered anew. A current id that is neither is not entered.
    s_u16HighlightIndex = 0;
    s_u16SelectedCount = 0;
    s_InputState = STATE_ITEM_LIST;
    const U16 cur = s_u16CurrentGroupID;
    if (T_NAV_GROUP_bIsGroup(cur))
      T_NAV_GROUP_bEnterGroup(cur, NAV_NO_ITEM);
    else if (T_NAV_GROUP_bIsRoute(cur))
      T_NAV_GROUP_bEnterRoute(cur, NAV_NO_ITEM);
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  log_me("navigation data manager: icon %u given to %u waypoints", (unsigned)u8Icon, (unsigned)n);
}
