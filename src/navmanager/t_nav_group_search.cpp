// Searching the navigation data (see t_nav_group_search.h): the five
// dialogs on the edit-window engine, the walk of the tree, the matching,
// the path of the highlighted result, and the result menu ("Jump To",
// "Delete").
//
// The walk lists results in depth-first link order, a container before its
// content, once per link (a waypoint in a group and in a route is found
// twice), and stops at 3150 results. Groups come from other units and cards:
// a group is walked once per search (visited mark) and no deeper than the
// bound, every body chain is bounded, names are read within their rooms.
#include "navmanager/t_nav_group_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group_icon.h"
#include "navmanager/t_nav_group_sort.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"

// The criteria that candidates are compared with. T_NAV_GROUP_vSearchData copies in the member
// that belongs to the chosen mode and leaves the others as they were, so a comparison may read
// just its own mode's member.
SEARCHBYMODE s_pSearchByMode;
// The mode of the dialog opened last. T_NAV_GROUP_bUpdateSearchDate uses it to tell which fields
// it is reading, so it has to match the window.
int s_SearchbyFlag = 0;
U8 s_SearchbyIconCategoryFlag = 0;
// Runs parallel to s_u16ListIDs: entry l is the group or route through which result l was found.
// The ids, parents and grandparents have to be filled, shifted and cleared together.
U16 s_u16CurrentParentID[NAV_GROUP_LIST_MAX];
// The container of the parent. For a waypoint found in a route, the parent is the route and this
// is the group that links the route; for a direct child of the root it is NAV_NO_ITEM.
U16 s_u16CurrentGrandParentID[NAV_GROUP_LIST_MAX];
U16 s_u16ShowCurrentParentID[NAV_GROUP_SHOW_MAX];
U16 s_u16SearchResultListCount = 0;
// An index into the whole result list, not a row of the page; the path shown is built from it.
U16 s_u16HighLightSearchResultListIndex = 0;

namespace {

const char* const Search_By_Name[NUM_LANGUAGES] = UI_TEXT(Search_By_Name);
const char* const Search_By_Date[NUM_LANGUAGES] = UI_TEXT(Search_By_Date);
const char* const Search_By_Distance[NUM_LANGUAGES] = UI_TEXT(Search_By_Distance);
const char* const Search_By_Icon[NUM_LANGUAGES] = UI_TEXT(Search_By_Icon);
const char* const Search_By_Icon_Category[NUM_LANGUAGES] = UI_TEXT(Search_By_Icon_Category);
const char* const Enter[NUM_LANGUAGES] = UI_TEXT(Enter);
const char* const Search_Result[NUM_LANGUAGES] = UI_TEXT(Search_Result);
const char* const Jump_To[NUM_LANGUAGES] = UI_TEXT(Jump_To);
const char* const Dist_Min_SM[NUM_LANGUAGES] = UI_TEXT(Dist_Min_SM);
const char* const Dist_Max_SM[NUM_LANGUAGES] = UI_TEXT(Dist_Max_SM);
const char* const Dist_Min_KM[NUM_LANGUAGES] = UI_TEXT(Dist_Min_KM);
const char* const Dist_Max_KM[NUM_LANGUAGES] = UI_TEXT(Dist_Max_KM);
const char* const Dist_Min_NM[NUM_LANGUAGES] = UI_TEXT(Dist_Min_NM);
const char* const Dist_Max_NM[NUM_LANGUAGES] = UI_TEXT(Dist_Max_NM);
const char* const Category[NUM_LANGUAGES] = UI_TEXT(Category);
const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Mgr_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon);
const char* const Mid_Date[NUM_LANGUAGES] = UI_TEXT(Mid_Date);
const char* const Mid_mmddyy[NUM_LANGUAGES] = UI_TEXT(Mid_mmddyy);
const char* const Mid_ddmmyy[NUM_LANGUAGES] = UI_TEXT(Mid_ddmmyy);
const char* const Mid_yymmdd[NUM_LANGUAGES] = UI_TEXT(Mid_yymmdd);
const char* const Done[NUM_LANGUAGES] = UI_TEXT(Done);
const char* const Delete[NUM_LANGUAGES] = UI_TEXT(Delete);
const char* const Are_you_sure_to_delete[NUM_LANGUAGES] = UI_TEXT(Are_you_sure_to_delete);
const char* const Cannot_delete_used_waypoint[NUM_LANGUAGES] = UI_TEXT(Cannot_delete_used_waypoint);

// Deeper than any tree the window can show (16 path rows): a loop.
constexpr int SEARCH_DEPTH_MAX = 64;
// Has to equal the number of C's in the name dialog's mask.
constexpr int SEARCH_NAME_LEN = 11;
constexpr int SEARCH_DISTANCE_LEN = 8;

const char* pcSearchText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vSearchTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// ---- The dialogs -------------------------------------------------------------------------

char strSearchName[SEARCH_NAME_LEN + 1];
char strSearchDate[12];
char strSearchDistanceMin[32], strSearchDistanceMax[32];
// One byte holding a number, then a terminator. The number can be 0, so it is read back as a byte
// and not as a string.
char u8GroupIcon[2], u8GroupIconCategory[2];
// Each dialog's typed values wait here until the search copies them to s_pSearchByMode. The icon
// and icon category dialogs share icondata but use different members of it.
SEARCHBYMODE namedata, datedata, distancedata, icondata;
// Keeps its last value when the date style cannot be read or is none of 0, 1 and 2.
LANG_TEXT s_DateLabel = Mid_Date;

// Each array has one entry more than its rows, left empty after the Enter row.
EDIT_FIELD s_SearchByName[3], s_SearchByDate[3], s_SearchByDistance[4], s_SearchByIcon[3], s_SearchByIconCategory[3];
POPUP_EDIT_WINDOW EditWinSearchByName, EditWinSearchByDate, EditWinSearchByDistance, EditWinSearchByIcon,
    EditWinSearchByIconCategory;

EDIT_FIELD stEnterRow() {
  return EDIT_FIELD{Enter, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
}

EDIT_FIELD stField(LANG_TEXT name, S16 highlight, GROUP_MGR_EDIT_TYPE type, U16 len, char* value, const char* mask,
                   S16 leftPercent) {
  return EDIT_FIELD{name, highlight, type, len, value, mask, leftPercent, FALSE, nullptr, nullptr, 0, FALSE};
}

S32 s32SearchLineHeight() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }

void vOpenSearchWindow(POPUP_EDIT_WINDOW* w, LANG_TEXT title, EDIT_FIELD* pFields, S32 s32Height, void* pData,
                       SEARCHBY_MENU_MODE mode) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The mode travels two ways: in this flag for reading the fields, and as the window's index,
  // which T_NAV_GROUP_vSearchData turns back into the mode.
  s_SearchbyFlag = mode;
  T_NAV_GROUP_vOpenEditWindow(w, pFields, title, s32Height, pData, T_NAV_GROUP_bUpdateSearchDate,
                              T_NAV_GROUP_vSearchData, (U16)mode, nullptr, nullptr);
}

// The first named category (in menu order) holding the icon, else "All".
U8 u8CategoryOfIcon(U32 u32Icon) {
  for (U32 c = ICONCATEGORY_ENVIRONMENT; c <= ICONCATEGORY_GEOMETRY; c++) {
    U16 n = 0;
    const U16* p = T_NAV_GROUP_pIconCategoryArray(c, &n);
    if (p != nullptr && std::find(p, p + n, (U16)u32Icon) != p + n) return (U8)c;
  }
  return ICONCATEGORY_DEFAULT;
}

// Digits up to the first blank (or the end); anything else ends it too.
float fReadDistance(const char* pc) {
  double v = 0.0;
  // "12      " gives 12, and a text that starts with a blank gives 0. The length limit also ends
  // the reading when all eight places hold digits.
  for (int i = 0; i < SEARCH_DISTANCE_LEN && pc[i] >= '0' && pc[i] <= '9'; i++) v = v * 10.0 + (pc[i] - '0');
  return (float)v;
}

// ---- The walk -------------------------------------------------------------------------

U8 s_aSearchVisited[0x4000 / 8];

bool bFull() { return s_u16ListCount >= NAV_GROUP_LIST_MAX; }

// The one place where results are added, which keeps the three arrays and both counts in step. A
// result beyond the list's room is dropped silently.
void vAppend(U16 id, U16 parent, U16 grandparent) {
  if (bFull()) return;
  s_u16ListIDs[s_u16ListCount] = id;
  s_u16CurrentParentID[s_u16ListCount] = parent;
  s_u16CurrentGrandParentID[s_u16ListCount] = grandparent;
  s_u16ListCount++;
  s_u16SearchResultListCount++;
}

void vCopyBounded(char* pDest, size_t nDest, const char* pSrc, size_t nSrc) {
  // nDest has to be at least 1, or nDest - 1 wraps. The source needs no terminator within nSrc,
  // and a longer text is cut: a room of 12 takes 11 characters.
  const size_t n = std::min(nDest - 1, strnlen(pSrc, nSrc));
  memcpy(pDest, pSrc, n);
  pDest[n] = '\0';
}

// A candidate with the record's name, icon key and date text.
SEARCHBYMODE stCandidate(const char* pName, size_t nRoom, U8 u8Key, U32 u32Time) {
  // Starts zeroed, so the members not set here, such as the distance, are 0. Dates are matched as
  // text, so this layout has to agree with the one typed in the dialog.
  SEARCHBYMODE c{};
  vCopyBounded(c.sName, sizeof c.sName, pName, nRoom);
  c.u8Icon = u8Key;
  char sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)u32Time, FALSE, FALSE, nullptr, sDate, nullptr);
  vCopyBounded(c.sDateTime, sizeof c.sDateTime, sDate, sizeof sDate);
  return c;
}

bool bWaypointMatches(U16 id, SEARCHBY_MENU_MODE mode) {
  // The id's kind and validity are checked before the record is fetched, so a stale link in a
  // route or group simply does not match.
  const WAYPOINT* w = T_NAV_GROUP_bIsWaypoint(id) && T_NAV_GROUP_DATA_bIsValidGroupNavData(id)
                          ? T_NAV_pGetWaypoint(id)
                          : nullptr;
  if (w == nullptr) return false;
  SEARCHBYMODE c{};
  // A distance search needs just the position, so the name and date texts are built for the other
  // modes alone.
  if (mode == SEARCHBY_DISTANCE) {
    double d = 0.0;
    T_NAV_GROUP_vCalDistance(w->pt, &d);
    c.uDsitance = (float)d;
  } else {
    c = stCandidate(w->sName, sizeof w->sName, w->u8Icon, w->u32DateTime);
  }
  return T_NAV_GROUP_vComparionData(&c, mode) != 0;
}

// The modes in which routes, tracks and Trekla paths are candidates themselves. By icon or
// distance they are not, although a route's waypoints are still tested; groups are left out by
// distance only.
bool bNamedModes(SEARCHBY_MENU_MODE mode) {
  return mode == SEARCHBY_NAME || mode == SEARCHBY_DATE || mode == SEARCHBY_ICON_CATEGORY;
}

// Calls itself for each group linked in indexGroup. u16Parent is the container of indexGroup and
// is recorded as the grandparent of what is found directly in it. The caller has to clear the
// visited marks first, and the results are added to those already listed.
void vWalk(U16 indexGroup, U16 u16Parent, SEARCHBY_MENU_MODE mode, int depth) {
  const GROUP_SLOT* hs = T_NAV_GROUP_bIsGroup(indexGroup) ? T_NAV_pGetGroupSlot(indexGroup) : nullptr;
  if (hs == nullptr || hs->header.u8Status != WPT_STATUS_GROUP_HEADER ||
      hs->header.u16FirstBodyIndex == NAV_NO_ITEM)
    return;
  // The root is depth 0, so groups down to depth 64 are read. This test comes before the marking,
  // so a group refused here can still be walked when a shorter way leads to it.
  if (depth > SEARCH_DEPTH_MAX) {
    log_me("navigation data manager: search stops at groups nested deeper than %d", SEARCH_DEPTH_MAX);
    return;
  }
  const U16 slot = (U16)(indexGroup & 0x3FFF);
  // A group linked twice is tested as a result at each link, before this call, but its content is
  // listed just once. A group that contains itself ends here too.
  if (s_aSearchVisited[slot >> 3] & (1u << (slot & 7))) return;
  s_aSearchVisited[slot >> 3] |= (U8)(1u << (slot & 7));
  U16 body = hs->header.u16FirstBodyIndex;
  // The guard ends a chain of bodies that loops back on itself, and a slot that is not a body ends
  // the chain as well.
  for (int guard = 0; body != NAV_NO_ITEM && guard < MAX_WAYPOINTS && !bFull(); guard++) {
    const GROUP_SLOT* s = T_NAV_GROUP_bIsGroup(body) ? T_NAV_pGetGroupSlot(body) : nullptr;
    if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
    // An entry that is none of the kinds tested below is passed over.
    for (U16 link : s->body.u16Item) {
      if (bFull()) return;
      if (T_NAV_GROUP_bIsGroup(link)) {
        const GROUP_SLOT* g = T_NAV_pGetGroupSlot(link);
        if (g == nullptr || g->header.u8Status != WPT_STATUS_GROUP_HEADER) continue;
        if (mode != SEARCHBY_DISTANCE) {
          const SEARCHBYMODE c =
              stCandidate(g->header.sName, sizeof g->header.sName, NAV_SORT_KEY_GROUP, g->header.u32DateTime);
          if (T_NAV_GROUP_vComparionData(&c, mode)) vAppend(link, indexGroup, u16Parent);
        }
        // The group's content is walked whether or not the group itself matched. Its entries get
        // link as parent and indexGroup as grandparent.
        vWalk(link, indexGroup, mode, depth + 1);
      } else if (T_NAV_GROUP_bIsRoute(link)) {
        // An invalid route is skipped together with its waypoints.
        if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(link)) continue;
        const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(link));
        if (r == nullptr) continue;
        if (bNamedModes(mode)) {
          const SEARCHBYMODE c = stCandidate(r->sName, sizeof r->sName, NAV_SORT_KEY_ROUTE, r->u32DateTime);
          if (T_NAV_GROUP_vComparionData(&c, mode)) vAppend(link, indexGroup, u16Parent);
        }
        // The stored count is capped to the array's size. The waypoints are tested in every mode,
        // and one that occurs twice in the route gives two results.
        const U32 n = std::min<U32>(r->nCount, MAX_ROUTE_POINTS);
        for (U32 i = 0; i < n; i++)
          if (bWaypointMatches(r->anWaypoint[i], mode)) vAppend(r->anWaypoint[i], link, indexGroup);
      } else if (T_NAV_GROUP_bIsOwnTrack(link)) {
        if (!bNamedModes(mode) || !T_NAV_GROUP_DATA_bIsValidGroupNavData(link)) continue;
        const TRACK_HEADER& t = s_TrackHeader[T_NAV_DATA_u32TrackIndex(link)];
        const SEARCHBYMODE c = stCandidate(t.sName, sizeof t.sName, NAV_SORT_KEY_TRACK, t.u32DateTime);
        if (T_NAV_GROUP_vComparionData(&c, mode)) vAppend(link, indexGroup, u16Parent);
      } else if (T_NAV_GROUP_bIsTrekla(link)) {
        if (!bNamedModes(mode) || !T_NAV_GROUP_DATA_bIsValidGroupNavData(link)) continue;
        const TREKLA* p = T_NAV_pGetTrekla(T_NAV_DATA_u32TreklaIndex(link));
        if (p == nullptr) continue;
        const SEARCHBYMODE c =
            stCandidate(p->tHeader.sName, sizeof p->tHeader.sName, NAV_SORT_KEY_TREKLA, p->tHeader.u32DateTime);
        if (T_NAV_GROUP_vComparionData(&c, mode)) vAppend(link, indexGroup, u16Parent);
      } else if (T_NAV_GROUP_bIsWaypoint(link)) {
        if (bWaypointMatches(link, mode)) vAppend(link, indexGroup, u16Parent);
      }
    }
    body = s->body.u16NextIndex;
  }
}

// The first page of the results, row 0 highlighted.
void vFirstPage() {
  s_u16FirstShowItemIndexInList = 0;
  s_u16HighlightIndex = 0;
  T_NAV_GROUP_vFillPage();
  if (s_u16ShowItemsCount == 0) s_u16HighlightIndex = 0;
  s_u16HighLightSearchResultListIndex = 0;
}

// The list index of the highlighted row, when it is a result.
bool bHighlightedResult(U16* pIndex) {
  if (s_u16HighlightIndex >= s_u16ShowItemsCount || s_u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return false;
  // With the page starting at entry 20, row 3 is entry 23. The sum is kept in 32 bits and checked
  // against the list before it is narrowed; on failure *pIndex stays untouched.
  const U32 l = (U32)s_u16FirstShowItemIndexInList + s_u16HighlightIndex;
  if (l >= s_u16ListCount || l >= (U32)NAV_GROUP_LIST_MAX) return false;
  *pIndex = (U16)l;
  return true;
}

// ---- The path of a result ---------------------------------------------------------------

const GROUP_HEADER* pSearchHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  // Headers and bodies share the slot array, so the status tells whether the header's members may
  // be read.
  return s != nullptr && s->header.u8Status == WPT_STATUS_GROUP_HEADER ? &s->header : nullptr;
}

// Names from u16Group up to (not with) the root, nearest first, after the
// rows already gathered.
void vGatherAncestors(U16 u16Group, const char** pNames, size_t* pnRooms, int* pn, int nMax) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  U16 cur = u16Group;
  // A parent chain that loops ends at nMax, since each turn adds a name. When the path is longer
  // than the rows, the nearest names are kept and the upper ones are lost.
  for (int guard = 0; cur != NAV_NO_ITEM && cur != root && *pn < nMax && guard < MAX_WAYPOINTS; guard++) {
    const GROUP_HEADER* h = pSearchHeader(cur);
    if (h == nullptr) break;
    // Pointers into the records, not copies: the caller has to hold the data lock until the names
    // are copied.
    pNames[*pn] = h->sName;
    pnRooms[*pn] = sizeof h->sName;
    (*pn)++;
    cur = h->u16ParentIndex;
  }
}

// ---- The result menu ------------------------------------------------------------------

GROUP_MGR_MENU_ITEM s_GroupSearchJumpTo, s_GroupSearchDelete;
POPUP_MENU_WINDOW s_SearchResultMenuPopup;

// The two entries point at each other, "Jump To" first, so the menu is opened through
// s_GroupSearchJumpTo.
bool bBuildSearchMenu() {
  s_GroupSearchJumpTo =
      GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, Jump_To, nullptr, nullptr, T_NAV_GROUP_vSearchJumpTo,
                          nullptr, &s_GroupSearchDelete};
  s_GroupSearchDelete =
      GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, Delete, nullptr, nullptr, T_NAV_GROUP_vSearchDeleteEX,
                          &s_GroupSearchJumpTo, nullptr};
  return true;
}
// The initialiser is run for its effect: it links the menu entries during static initialisation.
const bool s_bSearchMenuBuilt = bBuildSearchMenu();

// Drops list entry l (and its containers) and shows the first page again.
void vDropResult(U16 l) {
  const U16 n = std::min<U16>(s_u16ListCount, NAV_GROUP_LIST_MAX);
  if (l < n) {
    // Dropping entry 1 of A, B, C leaves A, C and NAV_NO_ITEM. The parents and grandparents shift
    // by the same step, or the results after l would get the wrong containers.
    std::copy(s_u16ListIDs + l + 1, s_u16ListIDs + n, s_u16ListIDs + l);
    std::copy(s_u16CurrentParentID + l + 1, s_u16CurrentParentID + n, s_u16CurrentParentID + l);
    std::copy(s_u16CurrentGrandParentID + l + 1, s_u16CurrentGrandParentID + n, s_u16CurrentGrandParentID + l);
    s_u16ListIDs[n - 1] = NAV_NO_ITEM;
    s_u16CurrentParentID[n - 1] = NAV_NO_ITEM;
    s_u16CurrentGrandParentID[n - 1] = NAV_NO_ITEM;
    s_u16ListCount = (U16)(n - 1);
    if (s_u16SearchResultListCount > 0) s_u16SearchResultListCount--;
  }
  vFirstPage();
  // With no results left, the ids of the page are blanked too, so no row keeps the id of a dropped
  // result.
  if (s_u16ListCount == 0) std::fill(std::begin(s_u16ShowItemIDs), std::end(s_u16ShowItemIDs), NAV_NO_ITEM);
}

// Removes one link and collects from the root, telling the Glidra motor of
// what went (paths and waypoints).
void vRemoveWithCollection(U16 container, U16 id) {
  // The order matters: the delete data is reset first, then the link is removed, then the
  // collection runs, and the report is sent last so that it covers what the collection took. A
  // link that was not there is logged and the collection still runs.
  T_NAV_GROUP_vInitGlidraDeleteData();
  if (!T_NAV_GROUP_DATA_bRemoveLink(container, id))
    log_me("navigation data manager: %04X was not linked in %04X", (unsigned)id, (unsigned)container);
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra();
  vSearchTone(true);
}

}  // namespace

// ---- Dialog openers -----------------------------------------------------------------------

void T_NAV_GROUP_vSearchByName(U32) {
  // Each opening starts with an empty name.
  strSearchName[0] = '\0';
  s_SearchByName[0] = stField(Mgr_Name, 0, EDIT_TYPE_CHAR, SEARCH_NAME_LEN, strSearchName, "CCCCCCCCCCC", 0);
  s_SearchByName[1] = stEnterRow();
  s_SearchByName[2] = EDIT_FIELD{};
  // Each dialog is as high as its rows and one more, each a text line plus 15 pixels: with a font
  // height of 14, 3 x 29 = 87 here and 4 x 29 = 116 for the distance dialog.
  vOpenSearchWindow(&EditWinSearchByName, Search_By_Name, s_SearchByName, 3 * s32SearchLineHeight() + 45, &namedata,
                    SEARCHBY_NAME);
}

void T_NAV_GROUP_vSearchByDate(U32) {
  S32 s32Style = -1;
  if (H_DATABASE_bFetchS32(FCID("SIDF"), &s32Style, nullptr, nullptr)) {
    if (s32Style == 0) s_DateLabel = Mid_mmddyy;
    if (s32Style == 1) s_DateLabel = Mid_ddmmyy;
    if (s32Style == 2) s_DateLabel = Mid_yymmdd;
  }
  // The field starts with the present time's date; if the clock cannot be read, the date of time 0
  // stands there.
  U32 u32Now = 0;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr)) u32Now = 0;
  char sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTimeAscii((time_t)u32Now, FALSE, FALSE, nullptr, sDate, nullptr, FALSE);
  vCopyBounded(strSearchDate, sizeof strSearchDate, sDate, sizeof sDate);
  // The field is as long as the date text. The mask's blanks fall on places 2 and 5, where a date
  // of three two-digit parts has its separators.
  s_SearchByDate[0] =
      stField(s_DateLabel, 0, EDIT_TYPE_CHAR, (U16)strlen(strSearchDate), strSearchDate, "99 99 99", 0);
  s_SearchByDate[1] = stEnterRow();
  s_SearchByDate[2] = EDIT_FIELD{};
  vOpenSearchWindow(&EditWinSearchByDate, Search_By_Date, s_SearchByDate, 3 * s32SearchLineHeight() + 45, &datedata,
                    SEARCHBY_DATE);
}

void T_NAV_GROUP_vSearchByDistance(U32) {
  U32 u32Unit = 0;
  if (!H_DATABASE_bFetchU32(FCID("SUDS"), &u32Unit, nullptr, nullptr)) u32Unit = 0;
  // The unit chooses the labels alone. The typed numbers are not converted, so the distance from
  // T_NAV_GROUP_vCalDistance is compared with them as they stand.
  LANG_TEXT min = u32Unit == 2 ? Dist_Min_SM : u32Unit == 4 ? Dist_Min_KM : Dist_Min_NM;
  LANG_TEXT max = u32Unit == 2 ? Dist_Max_SM : u32Unit == 4 ? Dist_Max_KM : Dist_Max_NM;
  // A zero and seven blanks fill the eight places of the mask. Left unchanged, both limits read as
  // 0, and the comparison then accepts each distance from 0 up.
  snprintf(strSearchDistanceMin, sizeof strSearchDistanceMin, "0       ");
  snprintf(strSearchDistanceMax, sizeof strSearchDistanceMax, "0       ");
  s_SearchByDistance[0] =
      stField(min, 0, EDIT_TYPE_CHAR, SEARCH_DISTANCE_LEN, strSearchDistanceMin, "00000000", 55);
  s_SearchByDistance[1] =
      stField(max, -1, EDIT_TYPE_CHAR, SEARCH_DISTANCE_LEN, strSearchDistanceMax, "00000000", 55);
  s_SearchByDistance[2] = stEnterRow();
  s_SearchByDistance[3] = EDIT_FIELD{};
  vOpenSearchWindow(&EditWinSearchByDistance, Search_By_Distance, s_SearchByDistance,
                    4 * s32SearchLineHeight() + 60, &distancedata, SEARCHBY_DISTANCE);
}

void T_NAV_GROUP_vSearchByIcon(U32) {
  U32 u32Icon = 0;
  // A number outside the icon table falls back to icon 0, as does a failed read.
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &u32Icon, nullptr, nullptr) || u32Icon >= NAV_NUM_WAYPOINT_ICONS)
    u32Icon = 0;
  u8GroupIcon[0] = (char)u32Icon;
  u8GroupIcon[1] = '\0';
  s_SearchByIcon[0] = stField(Mgr_Icon, 0, EDIT_TYPE_ICON, 1, u8GroupIcon, "I", 0);
  s_SearchByIcon[1] = stEnterRow();
  s_SearchByIcon[2] = EDIT_FIELD{};
  vOpenSearchWindow(&EditWinSearchByIcon, Search_By_Icon, s_SearchByIcon, 3 * s32SearchLineHeight() + 45, &icondata,
                    SEARCHBY_ICON);
}

void T_NAV_GROUP_vSearchByIconCategory(U32) {
  U32 u32Icon = 0;
  // When the default icon cannot be read, the category chosen last stays in the field.
  if (H_DATABASE_bFetchU32(FCID("SWDI"), &u32Icon, nullptr, nullptr)) u8GroupIconCategory[0] = (char)u8CategoryOfIcon(u32Icon);
  u8GroupIconCategory[1] = '\0';
  // The field's byte is an index into s_StringListIconCategory, which has ICONCATEGORY_COUNT
  // entries.
  s_SearchByIconCategory[0] = EDIT_FIELD{Category, 0, EDIT_TYPE_STRING_LIST, 1, u8GroupIconCategory, "L", 0, FALSE,
                                         nullptr, s_StringListIconCategory, ICONCATEGORY_COUNT, FALSE};
  s_SearchByIconCategory[1] = stEnterRow();
  s_SearchByIconCategory[2] = EDIT_FIELD{};
  vOpenSearchWindow(&EditWinSearchByIconCategory, Search_By_Icon_Category, s_SearchByIconCategory,
                    3 * s32SearchLineHeight() + 45, &icondata, SEARCHBY_ICON_CATEGORY);
}

POPUP_EDIT_WINDOW* T_NAV_GROUP_pSearchWindow(SEARCHBY_MENU_MODE mode) {
  switch (mode) {
    case SEARCHBY_NAME: return &EditWinSearchByName;
    case SEARCHBY_DATE: return &EditWinSearchByDate;
    case SEARCHBY_DISTANCE: return &EditWinSearchByDistance;
    case SEARCHBY_ICON: return &EditWinSearchByIcon;
    case SEARCHBY_ICON_CATEGORY: return &EditWinSearchByIconCategory;
    default: return nullptr;
  }
}

// ---- Reading the dialog, running the search --------------------------------------------------

BOOLEAN T_NAV_GROUP_bValidMonthFirstDate(const char* pcText) {
  int month = 0, day = 0, year = 0;
  // Fewer than three numbers separated by slashes is refused; text after the third number is not
  // looked at.
  if (pcText == nullptr || sscanf(pcText, "%d/%d/%d", &month, &day, &year) != 3) return FALSE;
  if (month < 1 || month > 12 || year < 0) return FALSE;
  static const int s_anDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The year counts from 2000: for 2/29/24, y is 2024, a leap year with 29 days, so it passes,
  // while 2/29/23 fails. Year 100 is 2100, which is not a leap year.
  const int y = year + 2000;
  const bool bLeap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int nDays = month == 2 && bLeap ? 29 : s_anDays[month - 1];
  return day >= 1 && day <= nDays ? TRUE : FALSE;
}

// Turns the field texts of the open dialog into the members of its data block, which
// T_NAV_GROUP_vSearchData later receives as pData. The result is TRUE on each path, bad dates
// included.
BOOLEAN T_NAV_GROUP_bUpdateSearchDate(POPUP_EDIT_WINDOW* pEditWin) {
  if (pEditWin == nullptr || pEditWin->pEditFields == nullptr) return TRUE;
  EDIT_FIELD* f = pEditWin->pEditFields;
  switch (s_SearchbyFlag) {
    case SEARCHBY_NAME: {
      char ac[SEARCH_NAME_LEN + 1];
      vCopyBounded(ac, sizeof ac, f[0].value_string, SEARCH_NAME_LEN);
      // Trailing blanks are cut down to nothing, so a name of blanks becomes the empty text, which
      // matches each name in stristr.
      size_t n = strlen(ac);
      while (n > 0 && ac[n - 1] == ' ') ac[--n] = '\0';
      vCopyBounded(namedata.sName, sizeof namedata.sName, ac, sizeof ac);
      break;
    }
    case SEARCHBY_DATE: {
      vCopyBounded(datedata.sDateTime, sizeof datedata.sDateTime, f[0].value_string, sizeof strSearchDate);
      S32 s32Style = -1;
      // The check covers the month-first style alone and does no more than sound the bad tone: the
      // text is kept as typed.
      if (H_DATABASE_bFetchS32(FCID("SIDF"), &s32Style, nullptr, nullptr) && s32Style == 0 &&
          !T_NAV_GROUP_bValidMonthFirstDate(datedata.sDateTime))
        vSearchTone(false);
      break;
    }
    case SEARCHBY_DISTANCE:
      // Field 0 is the minimum and field 1 the maximum, in the order in which the dialog's opener
      // sets them up.
      distancedata.uDsitanceMin = fReadDistance(f[0].value_string);
      distancedata.uDsitanceMax = fReadDistance(f[1].value_string);
      break;
    case SEARCHBY_ICON: icondata.u8Icon = (U8)f[0].value_string[0]; break;
    case SEARCHBY_ICON_CATEGORY:
      icondata.u8IconCategory = (U8)f[0].value_string[0];
      s_SearchbyIconCategoryFlag = icondata.u8IconCategory;
      break;
    default: break;
  }
  return TRUE;
}

// Copies the criteria, empties the result list, walks the tree from the root and shows the first
// page with its path. The lock is held throughout, and the functions called here take it again, so
// it has to allow repeated taking by one task.
void T_NAV_GROUP_vSearchData(void* pData, U16 nIndex) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const auto* d = static_cast<const SEARCHBYMODE*>(pData);
  const SEARCHBY_MENU_MODE mode = (SEARCHBY_MENU_MODE)nIndex;
  // Without data, the search runs with the criteria of the previous one.
  if (d != nullptr) {
    switch (mode) {
      case SEARCHBY_NAME: memcpy(s_pSearchByMode.sName, d->sName, sizeof s_pSearchByMode.sName); break;
      case SEARCHBY_DATE: memcpy(s_pSearchByMode.sDateTime, d->sDateTime, sizeof s_pSearchByMode.sDateTime); break;
      case SEARCHBY_DISTANCE:
        s_pSearchByMode.uDsitanceMin = d->uDsitanceMin;
        s_pSearchByMode.uDsitanceMax = d->uDsitanceMax;
        break;
      case SEARCHBY_ICON: s_pSearchByMode.u8Icon = d->u8Icon; break;
      case SEARCHBY_ICON_CATEGORY: s_pSearchByMode.u8IconCategory = d->u8IconCategory; break;
      default: break;
    }
  }
  // The root, which never goes, stands as the shown directory meanwhile.
  s_u16CurrentGroupID = T_NAV_GROUP_DATA_nGetRootGroup();
  // The counts go back to 0 before the walk, because vAppend writes at s_u16ListCount.
  s_u16ListCount = 0;
  s_u16SearchResultListCount = 0;
  std::fill(std::begin(s_u16ListIDs), std::end(s_u16ListIDs), NAV_NO_ITEM);
  std::fill(std::begin(s_u16CurrentParentID), std::end(s_u16CurrentParentID), NAV_NO_ITEM);
  std::fill(std::begin(s_u16CurrentGrandParentID), std::end(s_u16CurrentGrandParentID), NAV_NO_ITEM);
  std::fill(std::begin(s_u16ShowItemIDs), std::end(s_u16ShowItemIDs), NAV_NO_ITEM);
  // Another mode number leaves the list empty, and the empty result is still shown.
  if (mode >= SEARCHBY_NAME && mode <= SEARCHBY_ICON_CATEGORY)
    T_NAV_GROUP_vRecursionGetData(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_ITEM, mode);
  s_GroupMgrMode = MODE_SEARCH;
  vFirstPage();
  snprintf(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, "%s", pcSearchText(Done));
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s", pcSearchText(Search_Result));
  s_GroupMgrMode = MODE_SEARCH;
  s_InputState = STATE_ITEM_LIST;
  // Comes after the first page is set up, because the path is built for the result index that
  // vFirstPage resets.
  T_NAV_GROUP_vGetRootPath();
  log_me("navigation data manager: search %d found %u", (int)mode, (unsigned)s_u16SearchResultListCount);
}

void T_NAV_GROUP_vRecursionGetData(U16 indexGroup, U16 u16Parentindex, SEARCHBY_MENU_MODE mode) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Clearing the marks here, outside the recursion, makes each call a search of its own. The
  // result list is not cleared, so the caller has to do that.
  std::memset(s_aSearchVisited, 0, sizeof s_aSearchVisited);
  vWalk(indexGroup, u16Parentindex, mode, 0);
}

const char* stristr(const char* pstrSource, const char* pStrTofind) {
  if (pstrSource == nullptr || pStrTofind == nullptr) return nullptr;
  // An empty search text gives the end of the source, which is not null and so counts as found,
  // even in an empty source.
  if (*pStrTofind == '\0') return pstrSource + strlen(pstrSource);
  const U8 first = (U8)pStrTofind[0];
  // Both cases of the first character are prepared once; a character that is not an ASCII letter
  // has to match exactly.
  const U8 lower = (U8)(first >= 'A' && first <= 'Z' ? first + 32 : first);
  const U8 upper = (U8)(first >= 'a' && first <= 'z' ? first - 32 : first);
  for (const char* p = pstrSource; *p != '\0'; p++) {
    if ((U8)*p != lower && (U8)*p != upper) continue;
    // The characters after the first are compared with bit 0x20 ignored: 'a' is 0x61 and 'A' is
    // 0x41, so they agree. Pairs such as '[' and '{' agree as well. If the source ends first, the
    // search text is not used up and this start fails.
    size_t i = 1;
    while (pStrTofind[i] != '\0' && p[i] != '\0' && (((U8)p[i] ^ (U8)pStrTofind[i]) & ~0x20u) == 0) i++;
    if (pStrTofind[i] == '\0') return p;
  }
  return nullptr;
}

// Returns 1 for a match and 0 otherwise. The candidate needs just the member of the given mode;
// the criteria come from s_pSearchByMode, which has to be filled beforehand.
int T_NAV_GROUP_vComparionData(const SEARCHBYMODE* pCandidate, SEARCHBY_MENU_MODE mode) {
  if (pCandidate == nullptr) return 0;
  const SEARCHBYMODE& c = s_pSearchByMode;
  switch (mode) {
    case SEARCHBY_NAME: {
      // One byte more than the members, so that a text filling its whole room still gets a
      // terminator.
      char acFind[sizeof c.sName + 1], acName[sizeof pCandidate->sName + 1];
      vCopyBounded(acFind, sizeof acFind, c.sName, sizeof c.sName);
      vCopyBounded(acName, sizeof acName, pCandidate->sName, sizeof pCandidate->sName);
      return stristr(acName, acFind) != nullptr ? 1 : 0;
    }
    case SEARCHBY_DATE:
      // The whole date text has to be equal; a part of a date does not match.
      return strncmp(pCandidate->sDateTime, c.sDateTime, sizeof c.sDateTime) == 0 ? 1 : 0;
    case SEARCHBY_DISTANCE: {
      const float d = pCandidate->uDsitance;
      // Both limits belong to the range. A maximum that is not above the minimum means no upper
      // limit: 5 and 0 accept everything from 5 up.
      if (c.uDsitanceMax > c.uDsitanceMin) return d >= c.uDsitanceMin && d <= c.uDsitanceMax ? 1 : 0;
      return d >= c.uDsitanceMin ? 1 : 0;
    }
    case SEARCHBY_ICON: return pCandidate->u8Icon == c.u8Icon ? 1 : 0;
    case SEARCHBY_ICON_CATEGORY: {
      // The default category accepts each candidate, including groups, routes, tracks and paths.
      if (c.u8IconCategory == ICONCATEGORY_DEFAULT) return 1;
      U16 n = 0;
      const U16* p = T_NAV_GROUP_pIconCategoryArray(c.u8IconCategory, &n);
      // Groups, routes and the like carry their sort key as the icon, so they match where a
      // category's array holds that key.
      return p != nullptr && std::find(p, p + n, (U16)pCandidate->u8Icon) != p + n ? 1 : 0;
    }
    default: return 0;
  }
}

// ---- Path, keys and the result menu ------------------------------------------------------------

void T_NAV_GROUP_vGetRootPath(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 l = s_u16HighLightSearchResultListIndex;
  // With no result to describe, the path is cut back to its first row.
  if (l >= s_u16ListCount || l >= NAV_GROUP_LIST_MAX) {
    s_u16CurrentGroupPathDepth = 1;
    return;
  }
  const U16 id = s_u16ListIDs[l];
  // Nearest first; written top first below.
  const char* apNames[NAV_GROUP_PATH_ROWS - 1] = {};
  size_t anRooms[NAV_GROUP_PATH_ROWS - 1] = {};
  int n = 0;
  // Row 0 of the path is not written here, which leaves one row fewer for names.
  const int nMax = NAV_GROUP_PATH_ROWS - 1;
  const U16 parent = s_u16CurrentParentID[l];
  if (T_NAV_GROUP_bIsGroup(id)) {
    const GROUP_HEADER* h = pSearchHeader(id);
    // A group's path follows the parent in its own header; the container it was found in serves
    // when the header cannot be read.
    vGatherAncestors(h != nullptr ? h->u16ParentIndex : parent, apNames, anRooms, &n, nMax);
  } else if (T_NAV_GROUP_bIsWaypoint(id)) {
    if (T_NAV_pGetWaypoint(id) == nullptr) {
      s_u16CurrentGroupPathDepth = 0;
      return;
    }
    // A waypoint in a route gets the route's name as the nearest row, and the groups above
    // continue from the grandparent, because a route is not a group header and vGatherAncestors
    // would stop at it.
    if (T_NAV_GROUP_bIsRoute(parent)) {
      if (const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(parent))) {
        apNames[n] = r->sName;
        anRooms[n] = sizeof r->sName;
        n++;
      }
      vGatherAncestors(s_u16CurrentGrandParentID[l], apNames, anRooms, &n, nMax);
    } else {
      vGatherAncestors(parent, apNames, anRooms, &n, nMax);
    }
  } else {
    vGatherAncestors(parent, apNames, anRooms, &n, nMax);
  }
  // The order is reversed: a route R in group B in group A was gathered as R, B, A and is written
  // as A, B, R in rows 1 to 3, which with the first row makes a depth of 4.
  for (int i = 0; i < n; i++)
    vCopyBounded(s_strGroupPath[1 + i], NAV_GROUP_PATH_NAME, apNames[n - 1 - i], anRooms[n - 1 - i]);
  s_u16CurrentGroupPathDepth = (U16)(n + 1);
}

void T_NAV_GROUP_vSearchHighlightMoved(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (s_GroupMgrMode != MODE_SEARCH) return;
  U16 l = 0;
  if (!bHighlightedResult(&l)) return;
  // Stored before the path is rebuilt, because T_NAV_GROUP_vGetRootPath reads it. When the
  // highlight is on no result, the old path stays.
  s_u16HighLightSearchResultListIndex = l;
  T_NAV_GROUP_vGetRootPath();
}

BOOLEAN T_NAV_GROUP_bOpenSearchResultMenu(U16 id) {
  (void)s_bSearchMenuBuilt;
  // An id of no known kind opens no menu, which the caller learns from FALSE.
  if (!T_NAV_GROUP_bIsGroup(id) && !T_NAV_GROUP_bIsWaypoint(id) && !T_NAV_GROUP_bIsRoute(id) &&
      !T_NAV_GROUP_bIsOwnTrack(id) && !T_NAV_GROUP_bIsTrekla(id))
    return FALSE;
  // The entries are shared by each opening, so their states are set back to idle first.
  s_GroupSearchJumpTo.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  s_GroupSearchDelete.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  s_SearchResultMenuPopup.pMenu = &s_GroupSearchJumpTo;
  s_SearchResultMenuPopup.bVeticalCentered = TRUE;
  s_SearchResultMenuPopup.parent.ptAnchor = s_PtItemListRightClickMenu;
  T_NAV_GROUP_vGeneralInitPopupMenu(&s_SearchResultMenuPopup);
  return TRUE;
}

void T_NAV_GROUP_vSearchJumpTo(U32) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U16 l = 0;
  if (bHighlightedResult(&l)) {
    const U16 id = s_u16ListIDs[l];
    // The containers are read before the switch to browsing, since the arrays are cleared below.
    const U16 container = s_u16CurrentParentID[l];
    s_u16CurrentGroupID = s_u16CurrentGrandParentID[l];
    if (T_NAV_GROUP_DATA_bIsValidGroupNavData(id)) {
      // The container is either a group or, for a waypoint found in a route, that route, as the
      // walk recorded it. A result that has gone meanwhile is not entered.
      if (T_NAV_GROUP_bIsGroup(container))
        T_NAV_GROUP_bEnterGroup(container, id);
      else if (T_NAV_GROUP_bIsRoute(container))
        T_NAV_GROUP_bEnterRoute(container, id);
    }
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_InputState = STATE_ITEM_LIST;
  // Uses the count to know how much to clear, so it has to come before the count is set to 0.
  std::fill(s_u16CurrentParentID, s_u16CurrentParentID + std::min<U16>(s_u16SearchResultListCount, NAV_GROUP_LIST_MAX),
            NAV_NO_ITEM);
  s_u16SearchResultListCount = 0;
  s_u16HighLightSearchResultListIndex = 0;
  // Browsing shows the container as it stands now, even when the result
  // was gone.
  if (!T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID) && !T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID)) {
    // For instance, a direct child of the root has NAV_NO_ITEM as grandparent; if it has gone, no
    // container was entered and the root is shown instead.
    s_u16CurrentGroupID = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, NAV_NO_ITEM);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vSearchDeleteEX(U32) {
  // The deletion is passed on as a callback, so it finds the highlighted result anew when it runs
  // instead of using an index kept from here.
  T_NAV_GROUP_vAskConfirmation(pcSearchText(Are_you_sure_to_delete), T_NAV_GROUP_vSearchDelete, nullptr);
}

void T_NAV_GROUP_vSearchDelete(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U16 l = 0;
  if (s_GroupMgrMode != MODE_SEARCH || !bHighlightedResult(&l)) return;
  const U16 id = s_u16ListIDs[l];
  const U16 container = s_u16CurrentParentID[l];
  // A record that no longer exists skips the removal, but its row is still dropped below. This
  // covers an item listed twice, whose other row stays when the first is deleted.
  const bool bExists = T_NAV_GROUP_DATA_bIsValidGroupNavData(id) != FALSE;
  if (T_NAV_GROUP_bIsGroup(id) || T_NAV_GROUP_bIsRoute(id) || T_NAV_GROUP_bIsOwnTrack(id)) {
    if (bExists) {
      // For these kinds just the link is removed here; Trekla paths and waypoints also go through
      // the collection and the report to the motor.
      T_NAV_GROUP_DATA_bRemoveLink(container, id);
      vSearchTone(true);
    }
  } else if (T_NAV_GROUP_bIsTrekla(id)) {
    if (bExists) vRemoveWithCollection(container, id);
  } else if (T_NAV_GROUP_bIsWaypoint(id)) {
    ROUTE* nav = T_NAV_pGetCurrentRoute();
    // A waypoint of the current route may not be deleted from a group. Found in a route, it may be
    // taken out of that route, so the test does not apply. The refusal returns before the row is
    // dropped.
    if (!T_NAV_GROUP_bIsRoute(container) && nav != nullptr && T_NAV_bWaypointUsedInRoute(id, nav)) {
      T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
      vSearchTone(false);
      return;
    }
    if (bExists) vRemoveWithCollection(container, id);
  }
  vDropResult(l);
  // The drop has moved the highlight to the first result, so the path has to be built again after
  // it.
  T_NAV_GROUP_vGetRootPath();
  T_NAV_vActivateUpdateHideStatus();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vExitSearch(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_GROUP_vSwitchToBrowseMode();
  // Row 0 is kept, which agrees with the depth of 1 set below.
  for (int i = 1; i < NAV_GROUP_PATH_ROWS; i++) s_strGroupPath[i][0] = '\0';
  s_InputState = STATE_ITEM_LIST;
  std::fill(s_u16CurrentParentID, s_u16CurrentParentID + std::min<U16>(s_u16ListCount, NAV_GROUP_LIST_MAX),
            NAV_NO_ITEM);
  s_u16SearchResultListCount = 0;
  s_u16CurrentGroupPathDepth = 1;
  s_u16HighLightSearchResultListIndex = 0;
  // Leaving the search goes back to the root, whereas "Jump To" goes to the result's container.
  T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_ITEM);
  s_SearchbyFlag = 0;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
