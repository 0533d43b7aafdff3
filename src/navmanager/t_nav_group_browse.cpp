// What the manager window shows of the group tree: the list of one
// directory (a group or a route), its visible page, the path of names from
// the top of the tree and the texts of the bars in browse mode.
//
// Group bodies and routes may come from other units and cards: every id is
// checked before it is listed, names are copied bounded, and every walk of
// a chain or of parents is bounded, so a damaged tree or a cycle ends it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_search.h"
#include "navmanager/t_nav_group_sort.h"
#include "system/h_database.h"

// Turns a group or route id into the rows the window shows. Entering a directory checks the
// record, fills the id list, sorts it for a group, finds the page holding the wanted child and
// copies that page out for the drawing. Opening, refreshing and repairing a directory all end in
// these same entering functions and differ in the id they choose and in what they do with the
// highlight. The variables here are their shared state, changed while holding RES_NAV_DATA. The
// mode, the input state and the path depth are read while entering, so callers set those first.
U16 s_u16CurrentGroupID = NAV_NO_ITEM;
U16 s_u16ParentGroupID = NAV_NO_ITEM;
char s_strGroupPath[NAV_GROUP_PATH_ROWS][NAV_GROUP_PATH_NAME];
// Number of valid rows in the path; the shown directory's own name is in row depth - 1, and 0
// means no path.
U16 s_u16CurrentGroupPathDepth = 0;
U16 s_u16ListIDs[NAV_GROUP_LIST_MAX];
U16 s_u16ListCount = 0;
U16 s_u16MaxShowItems = 12;
U16 s_u16FirstShowItemIndexInList = 0;
U16 s_u16ShowItemsCount = 0;
U16 s_u16ShowItemIDs[NAV_GROUP_SHOW_MAX];
// A row of the visible page, not an index into the list: with the first shown index at 12,
// highlight 2 means list entry 14. 0xFFFF means no row is highlighted.
U16 s_u16HighlightIndex = NAV_NO_ITEM;
char s_strHighSelectionBarText[64];
char s_strLowSelectionBarText[64];
char s_strInstructionText[256];

namespace {

const char* const Mgr_Sort_By[NUM_LANGUAGES] = UI_TEXT(Mgr_Sort_By);
const char* const Reverse[NUM_LANGUAGES] = UI_TEXT(Reverse);
const char* const Mgr_Options[NUM_LANGUAGES] = UI_TEXT(Mgr_Options);
const char* const Mgr_Default_Group[NUM_LANGUAGES] = UI_TEXT(Mgr_Default_Group);
const char* const Mgr_Only_Groups_Default[NUM_LANGUAGES] = UI_TEXT(Mgr_Only_Groups_Default);
const char* const Mgr_Default_Reset[NUM_LANGUAGES] = UI_TEXT(Mgr_Default_Reset);

const char* pcLang(LANG_TEXT t) {
  // A language number outside the table falls back to entry 0 instead of reading past it.
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

// More parents than the tree has groups: a cycle.
constexpr int PARENT_WALK_MAX = MAX_WAYPOINTS;

// A stored name copied bounded and terminated (it may fill its field).
void vCopyName(char* pDest, size_t nDest, const char* pSrc, size_t nSrc) {
  // One byte is kept for the terminator, so a path row of 20 takes at most 19 characters; strnlen
  // stops at the field's end when the stored name has no terminator.
  const size_t n = std::min(nDest - 1, strnlen(pSrc, nSrc));
  memcpy(pDest, pSrc, n);
  pDest[n] = '\0';
}

// Gives the header only when the slot really holds one, since the same slot type also serves as a
// group body. The pointer leads into the store, so callers use it while they hold RES_NAV_DATA.
const GROUP_HEADER* pHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  return p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER ? &p->header : nullptr;
}

const ROUTE* pRouteOf(U16 id) {
  if (!T_NAV_GROUP_bIsRoute(id)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id));
  // A route without points still counts as existing when it has a date, so an empty route can be
  // opened; with neither, the slot is treated as free.
  return r != nullptr && (r->nCount > 0 || r->u32DateTime != 0) ? r : nullptr;
}

void vSetPathRow(U16 row, const char* pName, size_t nName) {
  if (row >= NAV_GROUP_PATH_ROWS) return;
  vCopyName(s_strGroupPath[row], NAV_GROUP_PATH_NAME, pName, nName);
}

// Highlight and page for the child (0xFFFF none), then the empty case.
void vPlaceChild(U16 u16Child) {
  // At least 1, because the row count is a divisor below, and at most the size of the shown-row
  // array.
  const U16 rows = std::max<U16>(1, std::min<U16>(s_u16MaxShowItems, NAV_GROUP_SHOW_MAX));
  s_u16HighlightIndex = 0;
  s_u16FirstShowItemIndexInList = 0;
  if (u16Child != NAV_NO_ITEM)
    for (U16 i = 0; i < s_u16ListCount; i++)
      if (s_u16ListIDs[i] == u16Child) {
        // With 12 rows and the child at list index 30, the highlight is row 6 and the page starts
        // at 24. A child that is not found leaves the first row of the first page.
        s_u16HighlightIndex = i % rows;
        s_u16FirstShowItemIndexInList = (U16)(i - i % rows);
        break;
      }
  T_NAV_GROUP_vFillPage();
  // With no row to highlight, the focus moves to the low bar. A closed window stays asleep, as any
  // other state would count as open.
  if (s_u16ShowItemsCount == 0) {
    s_u16ShowItemIDs[0] = NAV_NO_ITEM;
    s_u16HighlightIndex = NAV_NO_ITEM;
    if (s_InputState != STATE_SLEEP) s_InputState = STATE_OPTIONS_MENU;
  }
}

void vSetText(char* pDest, size_t n, const char* pText) { snprintf(pDest, n, "%s", pText); }

}  // namespace

// Copies one page of the list into the shown rows and sets the unused rows to 0xFFFF. It leaves
// the first index alone unless that lies past the list's end, so paging code sets the index and
// then calls this.
void T_NAV_GROUP_vFillPage(void) {
  const U16 rows = std::max<U16>(1, std::min<U16>(s_u16MaxShowItems, NAV_GROUP_SHOW_MAX));
  if (s_u16FirstShowItemIndexInList > s_u16ListCount) s_u16FirstShowItemIndexInList = 0;
  // The check above keeps this subtraction from wrapping. A list of 30 with its page at 24 and 12
  // rows gives 6 shown rows.
  s_u16ShowItemsCount = std::min<U16>((U16)(s_u16ListCount - s_u16FirstShowItemIndexInList), rows);
  for (U16 i = 0; i < NAV_GROUP_SHOW_MAX; i++) {
    s_u16ShowItemIDs[i] = i < s_u16ShowItemsCount ? s_u16ListIDs[s_u16FirstShowItemIndexInList + i] : NAV_NO_ITEM;
    // A search result's row keeps the container it was found under.
    s_u16ShowCurrentParentID[i] = i < s_u16ShowItemsCount && s_GroupMgrMode == MODE_SEARCH
                                      ? s_u16CurrentParentID[s_u16FirstShowItemIndexInList + i]
                                      : NAV_NO_ITEM;
  }
  // After the page has shrunk, the highlight moves to the last row left: row 8 of a page that now
  // has 6 rows becomes row 5. No highlight stays no highlight.
  if (s_u16HighlightIndex != NAV_NO_ITEM && s_u16HighlightIndex >= s_u16ShowItemsCount)
    s_u16HighlightIndex = s_u16ShowItemsCount > 0 ? (U16)(s_u16ShowItemsCount - 1) : NAV_NO_ITEM;
}

// Lists the group's links in body order without duplicates, then sorts them. An id without a valid
// group header leaves the present listing in place, and the result is TRUE in that case too, so it
// does not tell whether the directory changed.
BOOLEAN T_NAV_GROUP_bEnterGroup(U16 u16Group, U16 u16Child) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Asked once before the walk, so one answer decides for every Trekla path in this listing.
  const BOOLEAN bGlidra = U_NAV_GLIDRA_bIsGlidraConnectedBefore();
  const GROUP_HEADER* h = pHeader(u16Group);
  if (h == nullptr) {
    if (s_u16ShowItemsCount == 0) vPlaceChild(NAV_NO_ITEM);
  } else {
    s_u16ParentGroupID = h->u16ParentIndex;
    s_u16CurrentGroupID = u16Group;
    if (s_u16CurrentGroupPathDepth > 0) vSetPathRow(s_u16CurrentGroupPathDepth - 1, h->sName, sizeof h->sName);
    std::fill(std::begin(s_u16ListIDs), std::end(s_u16ListIDs), NAV_NO_ITEM);
    s_u16ListCount = 0;
    U16 u16Body = h->u16FirstBodyIndex;
    // A chain longer than the tree's group slots loops.
    for (int guard = 0; u16Body != NAV_NO_ITEM && guard < MAX_WAYPOINTS && s_u16ListCount < NAV_GROUP_LIST_MAX;
         guard++) {
      GROUP_SLOT* s = T_NAV_GROUP_bIsGroup(u16Body) ? T_NAV_pGetGroupSlot(u16Body) : nullptr;
      if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
      // A body that names itself as its successor ends the walk before its items are read.
      if (s->body.u16NextIndex == u16Body) break;
      for (U16 link : s->body.u16Item) {
        if (link == NAV_NO_ITEM) continue;
        // The first occurrence keeps its place; later links to the same id are skipped.
        if (std::find(s_u16ListIDs, s_u16ListIDs + s_u16ListCount, link) != s_u16ListIDs + s_u16ListCount) continue;
        if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(link)) continue;
        bool bList = T_NAV_GROUP_bIsGroup(link) || T_NAV_GROUP_bIsWaypoint(link);
        // Ids from 0x4000 to 0xBFFF get their own test, which replaces the answer above: routes,
        // own tracks and, subject to the motor check, Trekla paths.
        if (link >= 0x4000 && link <= 0xBFFF)
          bList = T_NAV_GROUP_bIsRoute(link) || T_NAV_GROUP_bIsOwnTrack(link) ||
                  (T_NAV_GROUP_bIsTrekla(link) && bGlidra);
        if (!bList) continue;
        s_u16ListIDs[s_u16ListCount++] = link;
        // This leaves only the loop over one body; the same limit in the outer loop's condition
        // then ends the walk.
        if (s_u16ListCount >= NAV_GROUP_LIST_MAX) break;
      }
      u16Body = s->body.u16NextIndex;
    }
    if (u16Group == T_NAV_GROUP_DATA_nGetRootGroup()) {
      // A root still being built (the table had no room to link every
      // item) lists this unit's shared waypoints it does not link too, so
      // that each can be found and deleted to make room (the locked ones,
      // as those it links, lie past the separator, which the listing stops
      // at).
      if (!T_NAV_GROUP_DATA_bRootFinished())
        for (int i = 0; i < MAX_WAYPOINTS && s_u16ListCount < NAV_GROUP_LIST_MAX; i++) {
          const WAYPOINT& w = s_Waypoint[0][i];
          if (w.u8Status < WPT_STATUS_SAVED || w.u8Status > WPT_STATUS_MOB || w.bWpNotShared) continue;
          if (std::find(s_u16ListIDs, s_u16ListIDs + s_u16ListCount, (U16)i) == s_u16ListIDs + s_u16ListCount)
            s_u16ListIDs[s_u16ListCount++] = (U16)i;
        }
      // The root also takes in waypoints that no body links. The scan keeps its place in index,
      // which starts before the first entry and doubles as the item's id.
      S32 index = -1;
      WAYPOINT* w = nullptr;
      for (int guard = 0; s_u16ListCount < NAV_GROUP_LIST_MAX && guard < NAV_DATA_SPACES * MAX_WAYPOINTS &&
                          T_NAV_bScanWaypoints(&index, &w, TRUE);
           guard++) {
        // Group records of a peer's space are no waypoints.
        if (w == nullptr || w->u8Status == WPT_STATUS_FREE || w->u8Status == WPT_STATUS_TEMPORARY ||
            w->u8Status >= WPT_STATUS_GROUP_HEADER)
          continue;
        const U16 id = (U16)index;
        if (std::find(s_u16ListIDs, s_u16ListIDs + s_u16ListCount, id) == s_u16ListIDs + s_u16ListCount)
          s_u16ListIDs[s_u16ListCount++] = id;
      }
    }
    // Sorting has to come before the child is placed: page and highlight are worked out from list
    // positions, and a later sort would leave them on another item.
    T_NAV_GROUP_vSortByOrder(s_SortByOrder);
    vPlaceChild(u16Child);
  }
  vSetText(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText, pcLang(Mgr_Sort_By));
  T_NAV_GROUP_vGenerateGroupPath(s_u16CurrentGroupID);
  return TRUE;
}

// Lists the route's points in travel order: nothing is sorted and repeated waypoints stay. A route
// 5, 9, 5 gives three rows, and asking for child 5 highlights the first of them.
BOOLEAN T_NAV_GROUP_bEnterRoute(U16 u16Route, U16 u16Child) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const ROUTE* r = pRouteOf(u16Route);
  if (r == nullptr) {
    if (s_u16ShowItemsCount == 0) vPlaceChild(NAV_NO_ITEM);
  } else {
    // Only a directory that is not a route becomes the parent, so entering the shown route again,
    // as a refresh does, does not make it its own parent.
    if (!T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID)) s_u16ParentGroupID = s_u16CurrentGroupID;
    s_u16CurrentGroupID = u16Route;
    // The name goes into the path's last row, so the depth must already count the route; otherwise
    // its group's name would be overwritten.
    if (s_u16CurrentGroupPathDepth > 0) vSetPathRow(s_u16CurrentGroupPathDepth - 1, r->sName, sizeof r->sName);
    std::fill(std::begin(s_u16ListIDs), std::end(s_u16ListIDs), NAV_NO_ITEM);
    const U32 n = std::min<U32>(r->nCount, MAX_ROUTE_POINTS);
    s_u16ListCount = 0;
    for (U32 i = 0; i < n; i++) s_u16ListIDs[s_u16ListCount++] = r->anWaypoint[i];
    vPlaceChild(u16Child);
  }
  vSetText(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText, pcLang(Reverse));
  return TRUE;
}

// FALSE means the id is neither a group nor a route, and nothing was touched.
BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 u16Id, U16 u16Child) {
  if (T_NAV_GROUP_bIsGroup(u16Id)) return T_NAV_GROUP_bEnterGroup(u16Id, u16Child);
  if (T_NAV_GROUP_bIsRoute(u16Id)) return T_NAV_GROUP_bEnterRoute(u16Id, u16Child);
  return FALSE;
}

// Rebuilds the path from the parent links. 0xFFFF empties it; a route's id leaves it unchanged,
// since routes add their name when they are entered.
void T_NAV_GROUP_vGenerateGroupPath(U16 u16Id) {
  if (u16Id == NAV_NO_ITEM) {
    s_u16CurrentGroupPathDepth = 0;
    return;
  }
  if (!T_NAV_GROUP_bIsGroup(u16Id)) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  char acRows[NAV_GROUP_PATH_ROWS][NAV_GROUP_PATH_NAME];
  int n = 0;
  U16 cur = u16Id;
  for (int guard = 0; cur != NAV_NO_ITEM && n < NAV_GROUP_PATH_ROWS && guard < PARENT_WALK_MAX; guard++) {
    const GROUP_HEADER* h = pHeader(cur);
    if (h == nullptr) break;
    // The walk runs from the group upwards, so rows are filled from the back: three levels take
    // rows 15, 14 and 13 and are then moved to 0 to 2, topmost first. Beyond 16 levels the topmost
    // names are left out.
    vCopyName(acRows[NAV_GROUP_PATH_ROWS - 1 - n], NAV_GROUP_PATH_NAME, h->sName, sizeof h->sName);
    n++;
    cur = h->u16ParentIndex;
  }
  for (int i = 0; i < n; i++) memcpy(s_strGroupPath[i], acRows[NAV_GROUP_PATH_ROWS - n + i], NAV_GROUP_PATH_NAME);
  s_u16CurrentGroupPathDepth = (U16)n;
}

void T_NAV_GROUP_vOpenDirectory(U32) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // This also catches the 0xFFFF of no highlight, as the shown count never exceeds 32.
  if (s_u16HighlightIndex >= s_u16ShowItemsCount) return;
  const U16 id = s_u16ShowItemIDs[s_u16HighlightIndex];
  if (!T_NAV_GROUP_bIsGroup(id) && !T_NAV_GROUP_bIsRoute(id)) return;
  // Raised before entering because a route writes its name at depth - 1: from depth 2 it lands in
  // row 2. For a group the path is rebuilt from its parents anyway.
  if (s_u16CurrentGroupPathDepth < NAV_GROUP_PATH_ROWS) s_u16CurrentGroupPathDepth++;
  T_NAV_GROUP_bEnterDirectory(id, NAV_NO_ITEM);
  if (s_u16ShowItemsCount > 0) s_u16HighlightIndex = 0;
}

// Sets the mode and the bar texts only; the list is not refilled, so callers that need a new
// listing enter the directory themselves.
void T_NAV_GROUP_vSwitchToBrowseMode(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The default group's path, top first, joined with "/"; a name that would
  // make it longer than 127 characters ends the walk.
  const char* apcNames[NAV_GROUP_PATH_ROWS * 8];
  size_t anLen[NAV_GROUP_PATH_ROWS * 8];
  int n = 0;
  size_t total = 0;
  U16 cur = T_NAV_GROUP_DATA_nGetDefaultGroup();
  for (int guard = 0; cur != NAV_NO_ITEM && n < (int)std::size(apcNames) && guard < PARENT_WALK_MAX; guard++) {
    const GROUP_HEADER* h = pHeader(cur);
    if (h == nullptr) break;
    const size_t len = strnlen(h->sName, sizeof h->sName);
    // Each name after the first costs one more for its "/": lengths 5, 7 and 4 make 18. The limit
    // of 127 leaves room for the terminator in the 128-byte buffer, and the names dropped are
    // those nearest the top.
    if (total + len + (n > 0 ? 1 : 0) > 127) break;
    total += len + (n > 0 ? 1 : 0);
    apcNames[n] = h->sName;
    anLen[n] = len;
    n++;
    cur = h->u16ParentIndex;
  }
  char acPath[128] = "";
  size_t at = 0;
  // Names were collected from the group upwards, so they are written out backwards.
  for (int i = n - 1; i >= 0; i--) {
    if (i != n - 1) acPath[at++] = '/';
    memcpy(acPath + at, apcNames[i], anLen[i]);
    at += anLen[i];
  }
  acPath[at] = '\0';
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s: %s", pcLang(Mgr_Default_Group), acPath);
  vSetText(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText,
           pcLang(T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID) ? Reverse : Mgr_Sort_By));
  vSetText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, pcLang(Mgr_Options));
  s_GroupMgrMode = MODE_BROWSE;
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vReturnToBrowseState(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The mode must be browsing before the directory is entered, because filling the page gives each
  // row a search container while the mode is still searching.
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16SelectedCount = 0;
  s_u16HighlightIndex = 0;
  // Set before entering, since an empty directory moves the focus on to the low bar and setting it
  // afterwards would undo that.
  if (s_InputState != STATE_SLEEP) s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterDirectory(s_u16CurrentGroupID, NAV_NO_ITEM);
}

// TRUE only when the parent links lead through valid headers to the root. A missing header, a top
// group other than the root, or a cycle that uses up the bound gives FALSE.
BOOLEAN T_NAV_GROUP_bIsValidAllParentGroup(U16 u16Group) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  U16 cur = u16Group;
  for (int guard = 0; guard < PARENT_WALK_MAX; guard++) {
    const GROUP_HEADER* h = pHeader(cur);
    if (h == nullptr) return FALSE;
    // (A root still being built has no parent of 0xFFFF yet.)
    if (cur == root) return TRUE;
    if (h->u16ParentIndex == NAV_NO_ITEM) return FALSE;
    cur = h->u16ParentIndex;
  }
  return FALSE;
}

void T_NAV_GROUP_vRefreshDirectory(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // Search results stay listed (with the containers they were found
    // under); each is checked again when it is jumped to or deleted.
    if (s_GroupMgrMode == MODE_SEARCH) {
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      return;
    }
    if (s_InputState != STATE_SLEEP) s_InputState = STATE_ITEM_LIST;
    const U16 cur = s_u16CurrentGroupID;
    if (pHeader(cur) != nullptr || pRouteOf(cur) != nullptr) {
      // The item is remembered rather than its row, so the highlight follows it when the list has
      // been sorted anew or has grown; if it is gone, the first row is highlighted.
      const U16 child =
          s_u16HighlightIndex < s_u16ShowItemsCount ? s_u16ShowItemIDs[s_u16HighlightIndex] : NAV_NO_ITEM;
      T_NAV_GROUP_bEnterDirectory(cur, child);
    } else {
      // The shown directory no longer exists, so the default group takes its place, or the root
      // when the default is not usable.
      const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
      T_NAV_GROUP_bEnterDirectory(T_NAV_GROUP_bIsGroup(def) || T_NAV_GROUP_bIsRoute(def)
                                      ? def
                                      : T_NAV_GROUP_DATA_nGetRootGroup(),
                                  NAV_NO_ITEM);
      T_NAV_GROUP_vGenerateGroupPath(s_u16CurrentGroupID);
      if (s_InputState != STATE_ITEM_LIST) s_u16HighlightIndex = NAV_NO_ITEM;
    }
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vRefreshData(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Everything was deleted: no result of a search is left.
  if (s_GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vExitSearch();
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  T_NAV_GROUP_bEnterGroup(def, NAV_NO_ITEM);
  T_NAV_GROUP_vGenerateGroupPath(def);
  const GROUP_HEADER* h = pHeader(def);
  char acName[WAYPOINT_NAME_SIZE + 1] = "";
  if (h != nullptr) vCopyName(acName, sizeof acName, h->sName, sizeof h->sName);
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s: %s", pcLang(Mgr_Default_Group), acName);
  // Cleared even when the group has rows, so no item is highlighted afterwards.
  s_u16HighlightIndex = NAV_NO_ITEM;
}

void T_NAV_GROUP_vSetDirectoryForRender(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  T_NAV_GROUP_bEnterDirectory(def, NAV_NO_ITEM);
  T_NAV_GROUP_vGenerateGroupPath(def);
  if (s_InputState != STATE_ITEM_LIST) s_u16HighlightIndex = NAV_NO_ITEM;
}

void T_NAV_GROUP_vCheckShownDirectory(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 cur = s_u16CurrentGroupID;
  bool bRepair = false;
  // A group must have its header and still hang from the root, while a route is checked only for
  // its own record. Any other id, such as 0xFFFF, needs no repair.
  if (T_NAV_GROUP_bIsGroup(cur))
    bRepair = pHeader(cur) == nullptr || !T_NAV_GROUP_bIsValidAllParentGroup(cur);
  else if (T_NAV_GROUP_bIsRoute(cur))
    bRepair = pRouteOf(cur) == nullptr;
  if (!bRepair) return;
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  log_me("navigation data manager: the shown directory %04X is gone", (unsigned)cur);
  // The default group may have vanished along with the shown one, so it passes the same test
  // before it is used.
  if (pHeader(def) != nullptr && T_NAV_GROUP_bIsValidAllParentGroup(def)) {
    T_NAV_GROUP_bEnterGroup(def, NAV_NO_ITEM);
    T_NAV_GROUP_vGenerateGroupPath(def);
  } else {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
    T_NAV_GROUP_vGenerateGroupPath(root);
    T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  }
  if (s_InputState != STATE_ITEM_LIST) s_u16HighlightIndex = NAV_NO_ITEM;
}

void T_NAV_GROUP_vUpdateDefaultGroup(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (T_NAV_GROUP_bIsValidAllParentGroup(T_NAV_GROUP_DATA_nGetDefaultGroup())) return;
  T_NAV_vSetNavUINoteWithTimeout(Mgr_Default_Reset, nullptr, 2, FALSE);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // Changed before the refresh below, which reads the default group again to decide what to list.
  T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  // The value is read back rather than taken from root, so the stored setting matches the default
  // actually in effect.
  H_DATABASE_bUpdateValueU32(FCID("SNDG"), T_NAV_GROUP_DATA_nGetDefaultGroup(), 2);
  T_NAV_GROUP_vGenerateGroupPath(root);
  T_NAV_GROUP_vRefreshData();
}

void T_NAV_GROUP_vSetAsDefaultGroup(U32) {
  // Static because the note keeps using the caller's text for as long as it shows.
  static char s_acOnlyGroups[64];
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The directory being shown becomes the default, not the highlighted row; switching to browse
  // mode then rewrites the instruction text with the new path.
  if (T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID)) {
    T_NAV_GROUP_DATA_bSetDefaultGroup(s_u16CurrentGroupID);
    T_NAV_GROUP_vSwitchToBrowseMode();
    return;
  }
  snprintf(s_acOnlyGroups, sizeof s_acOnlyGroups, "%s", pcLang(Mgr_Only_Groups_Default));
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_acOnlyGroups, 2);
  // The note is on screen by itself; the tone needs no pause before it.
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
