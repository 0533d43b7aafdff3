// The manager window's right-hand column: the chart preview of the
// highlighted row (its contents and zoom chosen on the navigation task
// whenever the highlight moves, drawn on the view task) and the panel of the
// item's facts below it. Records previewed may come from other units or
// cards, so every count is checked against its table before it bounds a
// loop; a record out of bounds previews nothing and leaves the zoom alone.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/t_chart_popup.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"

// The collected list: T_NAV_GROUP_vComputeChartScale clears and refills it for a highlighted route
// or group, and bListBox and the group branch of the chart drawing read it afterwards. Only the
// first s_u16ShowGroupListCount entries are meaningful; the clearing sets the whole array to
// NAV_NO_ITEM first.
U16 s_u16ShowGroupListIDs[NAV_GROUP_LIST_MAX];
U16 s_u16ShowGroupListCount = 0;
// Working copy that bListBox measures; the slots past the copied entries are set to NAV_NO_ITEM.
U16 s_u16ShowGroupTempListIDs[NAV_GROUP_LIST_MAX];
// One entry longer than the collected list, so that a full list still has room for the NAV_NO_ITEM
// that ends it.
U16 s_u16ItemsToDisplayOnChart[NAV_GROUP_LIST_MAX + 1];
POINT positionChartCenter{0, 0};
// Links met by T_NAV_GROUP_bIsValidGroupLinks since its last restart, the group's own id first.
// Unused slots hold 0, which is why a link of 0 counts as already met.
U16 s_u16GroupEntityArray[NAV_GROUP_GUARD_RING];
// The ring slot last used rather than a number of links; it returns to 0 once the ring is full.
int iCurrentGroupLength = 0;

namespace {

const char* const Mgr_Select_An_Item_To[NUM_LANGUAGES] = UI_TEXT(Mgr_Select_An_Item_To);
const char* const Mgr_View_Information[NUM_LANGUAGES] = UI_TEXT(Mgr_View_Information);
const char* const Mgr_Created[NUM_LANGUAGES] = UI_TEXT(Mgr_Created);
const char* const Mgr_Long[NUM_LANGUAGES] = UI_TEXT(Mgr_Long);
const char* const Mgr_Lat[NUM_LANGUAGES] = UI_TEXT(Mgr_Lat);
const char* const Mgr_Icon_Cat[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon_Cat);
const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Detail_All[NUM_LANGUAGES] = UI_TEXT(Detail_All);
const char* const Environment_Readout[NUM_LANGUAGES] = UI_TEXT(Environment_Readout);
const char* const Icon_Cat_Fish[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Fish);
const char* const Icon_Cat_Recreation[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Recreation);
const char* const Detail_Navigation[NUM_LANGUAGES] = UI_TEXT(Detail_Navigation);
const char* const Icon_Cat_Supplies[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Supplies);
const char* const Icon_Cat_Alerts[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Alerts);
const char* const Icon_Cat_Geometry[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Geometry);

// The named icon categories in the order they are searched (category 0,
// "All", holds every icon and answers when none of these does).
struct IconCategory {
  LANG_TEXT label;
  // The list only refers to its array. That array lives as long as the table because the table is
  // initialised directly with nested braces; entries built in a function or constructor would be
  // left pointing at dead storage.
  std::initializer_list<U8> icons;
};
// The order decides the answer where an icon is listed twice: 11 stands under both
// Environment_Readout and Icon_Cat_Alerts, and the search stops at Environment_Readout.
const IconCategory s_aCategories[] = {
    {Environment_Readout, {4, 27, 12, 13, 64, 39, 57, 41, 62, 11, 44, 61, 68, 45, 50, 43}},
    {Icon_Cat_Fish, {3, 32, 53, 67, 63, 56, 60, 49, 48}},
    {Icon_Cat_Recreation, {8, 15, 55, 33, 69, 65, 54}},
    {Detail_Navigation, {6, 7, 20, 70, 5, 1, 17, 18, 19, 36, 35, 38, 47, 34, 29, 28, 71}},
    {Icon_Cat_Supplies, {16, 10, 14, 25, 26}},
    {Icon_Cat_Alerts, {9, 11, 51, 52, 30, 58}},
    {Icon_Cat_Geometry, {0, 21, 2, 40, 22, 23, 24}},
};

// Limits of the records' own tables: a larger count comes from a damaged
// or hostile record and previews nothing.
constexpr U32 TRACK_POINTS_MAX = MAX_TRACK_DELTAS + 1;
constexpr U32 TREKLA_POINTS_MAX = MAX_TREKLA_POINTS;
// Subgroups nested deeper than this (or met again while one of them is
// being collected) are not entered: a damaged tree cannot recurse without end.
constexpr int GROUP_NESTING_MAX = 32;

const char* pcText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  // A language number outside the table falls back to entry 0, so the index stays within the
  // NUM_LANGUAGES texts.
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

U16 u16Highlighted() {
  // Two bounds are needed: the count rejects an index left over from a longer list, and
  // NAV_GROUP_SHOW_MAX protects the array should the count itself be too large.
  return s_u16HighlightIndex < s_u16ShowItemsCount && s_u16HighlightIndex < NAV_GROUP_SHOW_MAX
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

const WAYPOINT* pWaypoint(U16 id) {
  const WAYPOINT* w = T_NAV_GROUP_bIsWaypoint(id) ? T_NAV_pGetWaypoint(id) : nullptr;
  // Waypoints and group records are told apart by status, so this relies on the statuses of
  // ordinary waypoints lying below WPT_STATUS_GROUP_HEADER.
  return w != nullptr && w->u8Status != WPT_STATUS_FREE && w->u8Status < WPT_STATUS_GROUP_HEADER ? w : nullptr;
}

const ROUTE* pRoute(U16 id) {
  const ROUTE* r = T_NAV_GROUP_bIsRoute(id) ? T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id)) : nullptr;
  // No waypoints and no time together mean a free slot; a route that is empty but has a time is
  // real. The count is not bounded here, so callers must do that before looping over anWaypoint.
  return r != nullptr && (r->nCount != 0 || r->u32DateTime != 0) ? r : nullptr;
}

const TRACK_HEADER* pTrack(U16 id) {
  if (!T_NAV_GROUP_bIsOwnTrack(id)) return nullptr;
  const U32 i = T_NAV_DATA_u32TrackIndex(id);
  // The index comes from the id alone, so it is checked before s_TrackHeader is addressed.
  if (i >= (U32)MAX_TRACKS) return nullptr;
  const TRACK_HEADER* t = &s_TrackHeader[i];
  return t->u16Count != 0 || t->u32DateTime != 0 ? t : nullptr;
}

const TREKLA_HEADER* pTrekla(U16 id) {
  if (!T_NAV_GROUP_bIsTrekla(id)) return nullptr;
  // The low six bits of the id select the path, so 0x4C05 gives 5. A path without points is still
  // returned; code that needs points tests nCount itself.
  const TREKLA* t = T_NAV_pGetTrekla(id & 0x3F);
  return t != nullptr ? &t->tHeader : nullptr;
}

const GROUP_HEADER* pGroup(U16 id) {
  const GROUP_SLOT* s = T_NAV_GROUP_bIsGroup(id) ? T_NAV_pGetGroupSlot(id) : nullptr;
  // A group slot holds either a header or a body, and only the status tells which; reading a body
  // as a header would give a meaningless name and first link.
  return s != nullptr && s->header.u8Status == WPT_STATUS_GROUP_HEADER ? &s->header : nullptr;
}

// The route's waypoint entries, in route order, while the route is sound.
bool bRouteEntries(const ROUTE* r, U16* pCount, U16* pList) {
  if (r == nullptr || r->nCount < 1 || r->nCount > MAX_ROUTE_POINTS) return false;
  // Entries are appended after those already counted in *pCount, so the caller sets it to 0 for a
  // fresh list. A full list ends the loop without an error.
  for (U32 i = 0; i < r->nCount && *pCount < NAV_GROUP_LIST_MAX; i++) {
    const U16 w = r->anWaypoint[i];
    // Only the form of the id is tested: 0x0BB7 (2999) passes, 0x0BB8 (3000) and 0x4001 do not. A
    // deleted waypoint can therefore be listed; vAddToBox skips it later through pWaypoint.
    if (w < 0x4000 && (w & 0x0FFF) < 3000) pList[(*pCount)++] = w;
  }
  return true;
}

// Smallest rectangle around the points added so far; min and max mean nothing until bAny is set.
struct Box {
  POINT min{}, max{};
  bool bAny = false;
  void Add(const POINT& p) {
    // The first point becomes both corners. Comparing it with the initial zeros instead would
    // stretch the box to the point (0, 0).
    if (!bAny) {
      min = max = p;
      bAny = true;
      return;
    }
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
  }
};

// One collected entry's part of the box: a waypoint its point; a route its
// waypoints; an own track and a Trekla path their stored boxes. Entries of
// another kind, gone, or with counts beyond their tables add nothing.
void vAddToBox(U16 id, Box* pBox) {
  if (const WAYPOINT* w = pWaypoint(id)) {
    pBox->Add(w->pt);
  } else if (const ROUTE* r = pRoute(id)) {
    if (r->nCount < 1 || r->nCount > MAX_ROUTE_POINTS) return;
    // A waypoint of the route that no longer exists is passed over, and the others still count.
    for (U32 i = 0; i < r->nCount; i++)
      if (const WAYPOINT* rw = pWaypoint(r->anWaypoint[i])) pBox->Add(rw->pt);
  } else if (const TRACK_HEADER* t = pTrack(id)) {
    if (t->u16Count < 1 || t->u16Count > TRACK_POINTS_MAX) return;
    // Two opposite corners are enough to include the whole track, because Add compares each axis
    // separately.
    pBox->Add(t->ptLowerLeft);
    pBox->Add(t->ptUpperRight);
  } else if (const TREKLA_HEADER* k = pTrekla(id)) {
    if (k->nCount < 1 || k->nCount > TREKLA_POINTS_MAX) return;
    pBox->Add(k->ptLowerLeft);
    pBox->Add(k->ptUpperRight);
  }
}

// The box of the collected list; false when no entry has a position.
bool bListBox(POINT* pMin, POINT* pMax) {
  // The count is cut to the array size before it bounds the copy and the loop.
  const U16 n = std::min<U16>(s_u16ShowGroupListCount, NAV_GROUP_LIST_MAX);
  if (n == 0) return false;
  std::copy(s_u16ShowGroupListIDs, s_u16ShowGroupListIDs + n, s_u16ShowGroupTempListIDs);
  std::fill(s_u16ShowGroupTempListIDs + n, s_u16ShowGroupTempListIDs + NAV_GROUP_LIST_MAX, NAV_NO_ITEM);
  Box box;
  for (U16 i = 0; i < n; i++) vAddToBox(s_u16ShowGroupTempListIDs[i], &box);
  // On this path *pMin and *pMax are left as they were, so callers must test the result before
  // using them.
  if (!box.bAny) return false;
  *pMin = box.min;
  *pMax = box.max;
  return true;
}

POINT ptHalfway(const POINT& a, const POINT& b) {
  // The sum is made in 64 bits because two S32 coordinates can exceed 32: 2000000000 and
  // 1000000000 add up to 3000000000, while the half, 1500000000, fits again.
  return POINT{(S32)(((S64)a.x + b.x) / 2), (S32)(((S64)a.y + b.y) / 2)};
}

// Whole part of the base-2 logarithm: 6 is halved to 3 and then 1, giving 2. Both 0 and 1 give 0,
// so a zero quotient needs no special case.
U32 u32Log2(U32 q) {
  U32 l = 0;
  while (q > 1) {
    q >>= 1;
    l++;
  }
  return l;
}

// Groups being collected, outermost first.
U16 s_au16Collecting[GROUP_NESTING_MAX];
// Number of groups in s_au16Collecting. T_NAV_GROUP_vShowGroupList pushes on entry and pops at its
// end; T_NAV_GROUP_vComputeChartScale sets it to 0 before the outermost call.
int s_nCollecting = 0;

bool bCollectionFull() { return s_u16ShowGroupListCount > NAV_GROUP_LIST_MAX - 1; }

void vAppend(U16 id) {
  // Once the list is full, further ids are dropped silently. Duplicates are kept, so an item
  // linked from two subgroups appears twice.
  if (s_u16ShowGroupListCount < NAV_GROUP_LIST_MAX) s_u16ShowGroupListIDs[s_u16ShowGroupListCount++] = id;
}

// ---- Drawing helpers -------------------------------------------------------------------

const FONT_DEF* Font() { return std_11x14_font_def_ptr; }
COLOR Colour(U32 n) { return gCOLOR_pcolColorTable[n]; }

void vOutline(BITMAP* b, S32 x, S32 y, U32 w, U32 h, U32 radius) {
  POINT a{x, y};
  G_BOX_vDrawRounded(b, Colour(130), &a, w, h, radius);
  // The second outline, one pixel further in, makes the frame two pixels thick. The test keeps the
  // unsigned w - 2 and h - 2 from reaching 0 or wrapping to a huge size.
  if (w > 2 && h > 2) {
    POINT i{x + 1, y + 1};
    G_BOX_vDrawRounded(b, Colour(130), &i, w - 2, h - 2, radius);
  }
}

void vText(BITMAP* b, S32 x, S32 y, const char* s) {
  POINT p{x, y};
  G_STRING_vPut(b, Colour(32), &p, Font(), s);
}

void vCopyName(char* pDest, size_t nDest, const char* pSrc, size_t nSrc) {
  // The source is read for at most nSrc characters, so a name filling its whole field without a
  // terminator is handled. nDest must be at least 1, or nDest - 1 wraps.
  const size_t n = std::min(nDest - 1, strnlen(pSrc, nSrc));
  memcpy(pDest, pSrc, n);
  pDest[n] = '\0';
}

// A labelled value row: label, boxed value.
void vRow(BITMAP* b, S32 X, S32 row, S32 h, LANG_TEXT label, const char* pcValue, U32 u32BoxWidth = 264) {
  vText(b, X + 8, row + 8, pcText(label));
  // The box is h + 6 high and starts at row, which is the spacing the row arithmetic in
  // T_NAV_GROUP_vDrawItemInfo counts on.
  vOutline(b, X + 126, row, u32BoxWidth, (U32)h + 6, 3);
  vText(b, X + 132, row + 8, pcValue);
}

void vSquare(BITMAP* b, S32 x, S32 y, S32 S, const ICON* pIcon, bool bKind) {
  vOutline(b, x, y, (U32)S, (U32)S, 3);
  if (pIcon == nullptr) return;
  // With bKind the icon is centred as if it were 22 by 22, whatever its real size; in a square of
  // 30 it starts 4 pixels in.
  const S32 w = bKind ? 22 : (S32)pIcon->nWidth, hh = bKind ? 22 : (S32)pIcon->nHeight;
  POINT p{x + (S - w) / 2, y + (S - hh) / 2};
  G_ICON_vPut(b, pIcon, &p);
}

void vCreated(const U32 u32Time, char* ac, size_t n) {
  char acTime[INFO_TIME_TEXT_SIZE] = "", acDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)u32Time, TRUE, TRUE, acTime, acDate, nullptr);
  snprintf(ac, n, "%s %s", acTime, acDate);
}

}  // namespace

// ---- Preview contents and zoom ---------------------------------------------------------------

BOOLEAN T_NAV_GROUP_bIsValidGroupLinks(U16 indexGroup, BOOLEAN bNewGroupBegin) {
  // A restart empties the ring, puts the group's id in slot 0 and always succeeds. It must come
  // before the links of a group are tested, or links of an earlier group would count as met.
  if (bNewGroupBegin) {
    std::fill(s_u16GroupEntityArray, s_u16GroupEntityArray + NAV_GROUP_GUARD_RING, 0);
    s_u16GroupEntityArray[0] = indexGroup;
    iCurrentGroupLength = 0;
    return TRUE;
  }
  // The position advances even when the link is then refused; the skipped slot keeps its old
  // value.
  iCurrentGroupLength++;
  for (U16 u16Met : s_u16GroupEntityArray)
    if (u16Met == indexGroup) return FALSE;
  // After the last slot the ring starts again at 0 and overwrites the oldest links, so a loop
  // longer than NAV_GROUP_GUARD_RING is not noticed here.
  if (iCurrentGroupLength >= NAV_GROUP_GUARD_RING || iCurrentGroupLength < 0) iCurrentGroupLength = 0;
  s_u16GroupEntityArray[iCurrentGroupLength] = indexGroup;
  return TRUE;
}

void T_NAV_GROUP_vShowGroupList(U16 indexGroup) {
  // T_NAV_GROUP_vComputeChartScale already holds this resource, and the call for a subgroup takes
  // it again, so it must be one that the same task may hold more than once.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const GROUP_HEADER* g = pGroup(indexGroup);
  if (g == nullptr || bCollectionFull()) return;
  // Stops a group that contains itself at some depth: with A holding B and B holding A, the second
  // A returns here. These early returns come before the push, so they need no pop.
  for (int i = 0; i < s_nCollecting; i++)
    if (s_au16Collecting[i] == indexGroup) return;
  if (s_nCollecting >= GROUP_NESTING_MAX) return;
  s_au16Collecting[s_nCollecting++] = indexGroup;
  // The call for a subgroup restarts the same ring. That does no harm, because the ring is used
  // only for the tests before the walk and not during it.
  T_NAV_GROUP_bIsValidGroupLinks(indexGroup, TRUE);
  U16 indexBody = g->u16FirstBodyIndex;
  // Called to record the link, with the result unused. For group G and first body B the ring now
  // holds G and B, so a next link of G, B or 0 is refused below.
  T_NAV_GROUP_bIsValidGroupLinks(indexBody, FALSE);
  GROUP_SLOT* s = T_NAV_GROUP_bIsGroup(indexBody) ? T_NAV_pGetGroupSlot(indexBody) : nullptr;
  if (s != nullptr && s->body.u8Status == WPT_STATUS_GROUP_BODY &&
      !T_NAV_GROUP_bIsValidGroupLinks(s->body.u16NextIndex, FALSE)) {
    // A first body whose next link points back into the group (or is 0)
    // would loop; the store is mended by cutting that link.
    GROUP_SLOT mended = *s;
    mended.body.u16NextIndex = NAV_NO_ITEM;
    T_NAV_bSetGroupSlot(indexBody, &mended);
    // With no slot to walk, the loop below is skipped and this group adds nothing during this
    // call.
    s = nullptr;
  }
  // Every body of the chain, each met once: a chain longer than the slots
  // there are, or one that returns to a body already walked, ends there.
  static U16 s_au16Walked[MAX_WAYPOINTS];
  U32 nWalked = 0;
  for (; s != nullptr && s->body.u8Status == WPT_STATUS_GROUP_BODY && nWalked < (U32)MAX_WAYPOINTS;) {
    if (std::find(s_au16Walked, s_au16Walked + nWalked, indexBody) != s_au16Walked + nWalked) break;
    s_au16Walked[nWalked++] = indexBody;
    // Copied because collecting a subgroup below may write to the store; the item links and the
    // next link stay as they were read.
    const GROUP_BODY body = s->body;
    // A subgroup's items go in where its link stands, so the list follows the order of the tree.
    // Links of no known kind are skipped without ending the loop.
    for (U16 link : body.u16Item) {
      if (T_NAV_GROUP_bIsGroup(link)) {
        T_NAV_GROUP_vShowGroupList(link);
      } else if (T_NAV_GROUP_bIsWaypoint(link) || T_NAV_GROUP_bIsRoute(link) || T_NAV_GROUP_bIsOwnTrack(link) ||
                 T_NAV_GROUP_bIsTrekla(link)) {
        vAppend(link);
      }
      if (bCollectionFull()) break;
    }
    // The break above leaves only the item loop; this one ends the walk along the chain.
    if (bCollectionFull()) break;
    indexBody = body.u16NextIndex;
    // The chain ends at the separator as the listing's does.
    s = T_NAV_GROUP_bIsGroup(indexBody) ? T_NAV_pGetGroupSlot(indexBody) : nullptr;
  }
  // Each path after the push reaches this line. A return added in between would leave the group
  // marked as being collected.
  s_nCollecting--;
}

void T_NAV_GROUP_vComputeCenterPosition(POINT* pPosition, POINT* pPositionMin, POINT* pPositionMax) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  POINT min{}, max{};
  // With no position in the list the outputs keep their values, so the preview stays centred where
  // it was.
  if (!bListBox(&min, &max)) return;
  if (pPosition != nullptr) *pPosition = ptHalfway(min, max);
  if (pPositionMin != nullptr) *pPositionMin = min;
  if (pPositionMax != nullptr) *pPositionMax = max;
}

// Picks the zoom number, which grows with the area shown. For dx = dy = 0x00100000 and h = 14, the
// width gives 0x18700000 / dx = 391, log 8, zoom 24; the height gives 0x0D800000 / dy = 216, log
// 7, zoom 25. The result is 25.
S32 T_NAV_GROUP_s32ScaleForBox(const POINT* pMin, const POINT* pMax) {
  const U32 h = G_STRING_u32GetHeight(Font());
  // The differences are taken in 64 bits, since corners far apart can exceed S32; the result fits
  // U32 as long as pMax is not below pMin.
  U32 dx = (U32)((S64)pMax->x - pMin->x), dy = (U32)((S64)pMax->y - pMin->y);
  // A single point or a straight line has no extent on an axis; 1 avoids the division by zero.
  if (dx == 0) dx = 1;
  if (dy == 0) dy = 1;
  // The text height reduces the usable height. From h = 230 on nothing is left, and 0 replaces a
  // difference that would wrap.
  const U32 u32Tall = 0x0E600000u > (h << 20) ? 0x0E600000u - (h << 20) : 0;
  const S32 zx = 32 - (S32)u32Log2(0x18700000u / dx);
  const S32 zy = 32 - (S32)u32Log2(u32Tall / dy);
  // The larger number wins because the box must fit on both axes; the clamp keeps it within 8 to
  // 25.
  return std::clamp<S32>(std::max(zx, zy), 8, 25);
}

void T_NAV_GROUP_vComputeChartScale(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Cleared before anything is chosen, so the items of the previous highlight cannot be measured
  // or drawn for this one.
  std::fill(s_u16ShowGroupListIDs, s_u16ShowGroupListIDs + NAV_GROUP_LIST_MAX, NAV_NO_ITEM);
  s_u16ShowGroupListCount = 0;
  const U16 id = u16Highlighted();
  if (id == NAV_NO_ITEM) return;
  POINT min{}, max{};
  bool bBox = false;
  if (T_NAV_GROUP_bIsRoute(id) && (id & 0x07FF) < MAX_ROUTE_POINTS) {
    bRouteEntries(pRoute(id), &s_u16ShowGroupListCount, s_u16ShowGroupListIDs);
  } else if ((id & 0xC000) == 0xC000 && (id & 0x0FFF) < 3000) {
    // Starts the nesting afresh, since this is the outermost group.
    s_nCollecting = 0;
    T_NAV_GROUP_vShowGroupList(id);
  } else if (pWaypoint(id) != nullptr) {
    // A single point has no box to fit: T_NAV_GROUP_s32ScaleForBox would end at its lower limit of
    // 8, so a fixed 16 is stored instead.
    H_DATABASE_bUpdateValueS32(FCID("INCN"), 16, 2);
    return;
  } else if (const TRACK_HEADER* t = pTrack(id)) {
    if (t->u16Count > TRACK_POINTS_MAX) return;
    // A track gets 15 whatever its extent; its stored box is not consulted here.
    H_DATABASE_bUpdateValueS32(FCID("INCN"), 15, 2);
    return;
  } else if ((id & 0xCE00) == 0x4C00 && (id & 0x01FF) < 50) {
    const TREKLA_HEADER* k = pTrekla(id);
    if (k == nullptr || k->nCount < 1 || k->nCount > TREKLA_POINTS_MAX) return;
    const S32 half = treklaStart_icon.nWidth / 2;
    min = POINT{k->ptLowerLeft.x - half, k->ptLowerLeft.y - half};
    max = POINT{k->ptUpperRight.x + half, k->ptUpperRight.y + half};
    // The path's own box is ready, so the collected list, empty in this case, is not asked for
    // one.
    bBox = true;
  }
  if (!bBox) {
    // Ids that matched no branch, and routes or groups without a usable position, leave here
    // before the zoom is written.
    if (s_u16ShowGroupListCount == 0 || !bListBox(&min, &max)) return;
  }
  H_DATABASE_bUpdateValueS32(FCID("INCN"), T_NAV_GROUP_s32ScaleForBox(&min, &max), 2);
}

// ---- The preview -----------------------------------------------------------------------------

void T_NAV_GROUP_vDrawEmbeddedChart(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                    POINT* pScreenStartPoint, U32 nChartSizeX, U32 nChartSizeY,
                                    POINT* pChartCenterPosition) {
  if (pBitmap == nullptr || pScreenStartPoint == nullptr || pChartCenterPosition == nullptr) return;
  const U16 id = u16Highlighted();
  // The centre is both input and output: it is replaced only when the item supplies a position,
  // and otherwise the chart stays at the caller's place.
  if (const WAYPOINT* w = pWaypoint(id)) *pChartCenterPosition = w->pt;
  const S32 x = pScreenStartPoint->x, y = pScreenStartPoint->y;
  vOutline(pBitmap, x, y, nChartSizeX, nChartSizeY, 2);
  WINDOW_SPECIFICATION windowSpecCopy{};
  // The layer and clipping are changed in a copy, so the caller's specification stays as it was.
  if (psWindowSpec != nullptr) windowSpecCopy = *psWindowSpec;
  windowSpecCopy.currentLayer = NAV_GROUP_MAIN_LAYER;
  // The clip lies 3 pixels inside the frame, clear of its two-pixel line: x = 100 and a width of
  // 200 give 103 to 297.
  windowSpecCopy.drawWindow.s32ClipLeft = x + 3;
  windowSpecCopy.drawWindow.s32ClipRight = x + (S32)nChartSizeX - 3;
  windowSpecCopy.drawWindow.s32ClipBottom = y + 3;
  windowSpecCopy.drawWindow.s32ClipTop = y + (S32)nChartSizeY - 3;
  U16* const items = s_u16ItemsToDisplayOnChart;
  items[0] = NAV_NO_ITEM;
  if (id == NAV_NO_ITEM) {
    // The bars have the focus: the last place, no items.
  } else if (pWaypoint(id) != nullptr) {
    items[0] = id;
    items[1] = NAV_NO_ITEM;
  } else if (T_NAV_GROUP_bIsRoute(id) || T_NAV_GROUP_bIsGroup(id)) {
    if (T_NAV_GROUP_bIsRoute(id)) {
      // A route is passed as one item, its own id; its collected waypoints serve only to find the
      // centre.
      items[0] = id;
      items[1] = NAV_NO_ITEM;
    } else {
      const U16 n = std::min<U16>(s_u16ShowGroupListCount, NAV_GROUP_LIST_MAX);
      std::copy(s_u16ShowGroupListIDs, s_u16ShowGroupListIDs + n, items);
      // With n at its largest, NAV_GROUP_LIST_MAX, this is the extra last entry of the array.
      items[n] = NAV_NO_ITEM;
    }
    // Reads the collected list, so T_NAV_GROUP_vComputeChartScale must have run for this highlight
    // first.
    T_NAV_GROUP_vComputeCenterPosition(pChartCenterPosition, nullptr, nullptr);
  } else if (const TRACK_HEADER* t = pTrack(id)) {
    items[0] = id;
    items[1] = NAV_NO_ITEM;
    *pChartCenterPosition = t->ptFirst;
  } else if (const TREKLA_HEADER* k = pTrekla(id)) {
    items[0] = id;
    items[1] = NAV_NO_ITEM;
    *pChartCenterPosition = ptHalfway(k->ptLowerLeft, k->ptUpperRight);
  } else {
    // An id whose record is gone leaves the empty frame without a chart.
    return;
  }
  T_CHART_vDrawChartInPopupWindow(pBitmap, &windowSpecCopy, pChartCenterPosition, items);
}

// ---- The info panel --------------------------------------------------------------------------

LANG_TEXT T_NAV_GROUP_pIconCategoryOf(U8 u8Icon) {
  for (const IconCategory& c : s_aCategories)
    if (std::find(c.icons.begin(), c.icons.end(), u8Icon) != c.icons.end()) return c.label;
  // Reached by icons in none of the lists, such as 31.
  return Detail_All;
}

void T_NAV_GROUP_vDrawItemInfo(BITMAP* pBitmap, POINT* pptAnchor, U32 nHeight) {
  if (pBitmap == nullptr || pptAnchor == nullptr) return;
  // The anchor is the lower left corner and y grows upwards, so the first prompt line below gets
  // the larger y.
  const S32 X = pptAnchor->x, Y = pptAnchor->y, H = (S32)nHeight;
  const S32 h = (S32)G_STRING_u32GetHeight(Font());
  if (s_InputState != STATE_ITEM_LIST) {
    vOutline(pBitmap, X, Y, 395, (U32)H, 3);
    const char* a = pcText(Mgr_Select_An_Item_To);
    const char* b = pcText(Mgr_View_Information);
    vText(pBitmap, X + (395 - (S32)G_STRING_u32GetWidth(Font(), a)) / 2, Y + H / 2 + 9, a);
    vText(pBitmap, X + (395 - (S32)G_STRING_u32GetWidth(Font(), b)) / 2, Y + H / 2 - h, b);
    return;
  }
  const U16 id = u16Highlighted();
  // At most one of the five pointers is set. The final else branches below depend on this when
  // they use k or r without a test.
  const WAYPOINT* w = pWaypoint(id);
  const GROUP_HEADER* g = w == nullptr ? pGroup(id) : nullptr;
  const ROUTE* r = w == nullptr && g == nullptr ? pRoute(id) : nullptr;
  const TRACK_HEADER* t = w == nullptr && g == nullptr && r == nullptr ? pTrack(id) : nullptr;
  const TREKLA_HEADER* k = w == nullptr && g == nullptr && r == nullptr && t == nullptr ? pTrekla(id) : nullptr;
  if (w == nullptr && g == nullptr && r == nullptr && t == nullptr && k == nullptr) return;
  vOutline(pBitmap, X, Y, 395, (U32)H, 3);
  // Six rows of h + 6 must fit inside the border; a lower panel keeps just its frame, and the
  // space shared out below cannot become negative.
  if (H - 4 < 6 * h + 36) return;
  // The spare height makes seven equal gaps, and the remainder goes to the row of squares. With H
  // = 200 and h = 14: 76 spare, g7 = 10, rem = 6, so P = 30, S = 26 and B = Y + 12.
  const S32 g7 = (H - 4 - (6 * h + 36)) / 7, rem = (H - 4 - (6 * h + 36)) % 7;
  const S32 P = h + 6 + g7, S = h + 6 + rem, B = Y + g7 + 2;
  char acValue[64], acName[WAYPOINT_NAME_SIZE + 1] = "";
  U32 u32Time = 0;
  if (w != nullptr) {
    u32Time = w->u32DateTime;
    vCopyName(acName, sizeof acName, w->sName, sizeof w->sName);
  } else if (g != nullptr) {
    u32Time = g->u32DateTime;
    vCopyName(acName, sizeof acName, g->sName, sizeof g->sName);
  } else if (r != nullptr) {
    u32Time = r->u32DateTime;
    vCopyName(acName, sizeof acName, r->sName, sizeof r->sName);
  } else if (t != nullptr) {
    u32Time = t->u32DateTime;
    vCopyName(acName, sizeof acName, t->sName, sizeof t->sName);
  } else {
    u32Time = k->u32DateTime;
    vCopyName(acName, sizeof acName, k->sName, sizeof k->sName);
  }
  vCreated(u32Time, acValue, sizeof acValue);
  const bool bTrackLike = t != nullptr || k != nullptr;
  // Only a waypoint has rows for its position, so its time moves to the bottom. With the numbers
  // above: Y + 12 for a waypoint, Y + 138 for a track or path, Y + 102 for a group or route.
  const S32 yCreated = w != nullptr ? B : bTrackLike ? B + 3 * P + S + g7 : B + 3 * P;
  vRow(pBitmap, X, yCreated, h, Mgr_Created, acValue, 266);
  const S32 yName = B + 4 * P + S + g7;
  vRow(pBitmap, X, yName, h, Mgr_Name, acName);
  if (w != nullptr) {
    POSITION pos{};
    nv_MeterToDegr(&w->pt, &pos);
    U32 u32Format = F_DD_MM_MMM;
    // The default is set again after a failed fetch, so the format does not depend on what the
    // call left in the variable.
    if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u32Format, nullptr, nullptr)) u32Format = F_DD_MM_MMM;
    const int nLang = nCurrentLanguage();
    const U32 u32Lang = nLang >= 0 && nLang < NUM_LANGUAGES ? (U32)nLang : 0;
    char acPos[U_NAV_POSITION_TEXT_SIZE];
    // acPos is used again for the latitude, so the longitude row has to be drawn before the second
    // call.
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, acPos, (NAV_FORMAT_ENUM)u32Format, u32Lang, IPS_SPACE);
    vRow(pBitmap, X, B + P, h, Mgr_Long, acPos);
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, acPos, (NAV_FORMAT_ENUM)u32Format, u32Lang, IPS_SPACE);
    vRow(pBitmap, X, B + 2 * P, h, Mgr_Lat, acPos);
    vRow(pBitmap, X, B + 3 * P + S + g7, h, Mgr_Icon_Cat, pcText(T_NAV_GROUP_pIconCategoryOf(w->u8Icon)));
  }
  // The outer squares line up with X + 126 and X + 388, and the middle one is centred on X + 257,
  // halfway between them.
  const S32 x1 = X + 126, x2 = X + 257 - S / 2, x3 = X + 388 - S;
  if (bTrackLike) {
    const bool bVisible = t != nullptr ? T_NAV_bGetTrackVisibility(T_NAV_DATA_u32TrackIndex(id)) != FALSE
                                       : k->u32Visible != 0;
    vSquare(pBitmap, x1, B + 2 * P + S, S, bVisible ? &wpt_mngmnt_visible_icon : &wpt_mngmnt_not_visible_icon,
            false);
    return;
  }
  const S32 ySquares = w != nullptr ? B + 3 * P : B + 4 * P;
  // Tracks and paths have returned, so r is set whenever w and g are null.
  const bool bLocked = w != nullptr ? w->bWpNotShared : g != nullptr ? g->bWpNotShared : r->bRtNotShared;
  const bool bHidden = w != nullptr ? w->bHide : g != nullptr ? g->bHide : r->bHide;
  // An icon number beyond the table gives a null icon, which vSquare draws as an empty frame.
  const ICON* pKind = w != nullptr ? (w->u8Icon < NAV_NUM_WAYPOINT_ICONS ? g_NAV_Icons_Large[w->u8Icon] : nullptr)
                      : g != nullptr ? &wpt_mngmnt_group_icon
                                     : &wpt_mngmnt_route_icon;
  vSquare(pBitmap, x1, ySquares, S, pKind, w == nullptr);
  vSquare(pBitmap, x2, ySquares, S, bLocked ? &wpt_mngmnt_lock_icon : &wpt_mngmnt_check, false);
  vSquare(pBitmap, x3, ySquares, S, bHidden ? &wpt_mngmnt_not_visible_icon : &wpt_mngmnt_visible_icon, false);
}
