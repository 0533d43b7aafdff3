// The route's "Info" window: one row a leg (its start waypoint, length and
// bearing) under "Current Position", a scroll bar, the creation time and the
// waypoint count. The legs are computed when the window opens (resource 10)
// and again at each drawing while the boat's position is known; a leg
// whose end waypoint is missing keeps its last values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "navdata/t_nav_route.h"
#include "navmanager/t_nav_group_route.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info_format.h"

// The opening stores the route's id here, and each drawing looks the record up again by it, so a
// route that has gone meanwhile leaves the window undrawn instead of being read through an old
// pointer. The key handler works on the counts and indexes below and not on the record. The
// highlight is a row of the page: the leg it stands for is the first shown index plus that row.
U16 s_u16CurrentGroupIDForRouteInfo = NAV_NO_ITEM;
U16 s_u16ListCountForRouteInfo = 0;
U16 s_u16HighlightIndexForRouteInfo = 0;
U16 s_u16FirstShowItemIndexInListForRouteInfo = 0;
U16 s_u16ShowItemsCountForRouteInfo = 0;
// Leg rows that fit in the list. The 8 serves until the first drawing, which replaces it with the
// number it finds room for.
U16 s_u16MaxShowItemsForRouteInfo = 8;
// Entry i belongs to the leg from waypoint i to waypoint i + 1, so a route of n waypoints uses the
// first n - 1 entries.
double s_fBRGArray[NAV_ROUTE_INFO_LEGS];
double s_fDTGArray[NAV_ROUTE_INFO_LEGS];

namespace {

const char* const Show_Route_Information[NUM_LANGUAGES] = UI_TEXT(Show_Route_Information);
const char* const Route_Info[NUM_LANGUAGES] = UI_TEXT(Route_Info);
const char* const Current_Position[NUM_LANGUAGES] = UI_TEXT(Current_Position);
const char* const Created[NUM_LANGUAGES] = UI_TEXT(Created);
const char* const Waypoints[NUM_LANGUAGES] = UI_TEXT(Waypoints);

const char* pcRiText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vRiTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

U16 s_u16ListIDsForRouteInfo[NAV_GROUP_LIST_MAX];
POPUP_EDIT_WINDOW s_RouteInfoWindow;

COLOR RiC(U32 n) { return gCOLOR_pcolColorTable[n]; }
const FONT_DEF* RiFont() { return std_11x14_font_def_ptr; }
S32 RiWidth(const char* s) { return (S32)G_STRING_u32GetWidth(RiFont(), s); }

void vRiText(BITMAP* b, U32 color, S32 x, S32 y, const char* s) {
  POINT p{x, y};
  G_STRING_vPut(b, RiC(color), &p, RiFont(), s);
}

// An outline, a second one inside it and the filled inside, rounded.
void vRiBox(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 outline, U32 fill) {
  // The inside is w - 4 by h - 4, which would be empty at 4 and wrap below that once made
  // unsigned. The scroll bar's thumb depends on this check: in a very long list its height can
  // fall below 5, and it is then left out.
  if (w < 5 || h < 5) return;
  POINT a{x, y};
  G_BOX_vDrawRounded(b, RiC(outline), &a, (U32)w, (U32)h, 2);
  POINT a1{x + 1, y + 1};
  G_BOX_vDrawRounded(b, RiC(outline), &a1, (U32)(w - 2), (U32)(h - 2), 2);
  POINT a2{x + 2, y + 2};
  G_BOX_vDrawRoundedFilled(b, RiC(fill), &a2, (U32)(w - 4), (U32)(h - 4), 2);
}

const ROUTE* pRiRoute(U16 id) {
  if (!T_NAV_GROUP_bIsRoute(id)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id));
  // A record with neither waypoints nor a creation time counts as absent; a route that has a time
  // but no waypoints yet is still shown.
  return r != nullptr && (r->nCount != 0 || r->u32DateTime != 0) ? r : nullptr;
}

U32 u32RiCount(const ROUTE* r) { return std::min<U32>(r->nCount, MAX_ROUTE_POINTS); }

// Clamped at 0 before the cast, since -1 would otherwise become 65535 rows.
U16 u16RiMin(S32 a, S32 b) { return (U16)std::max(0, std::min(a, b)); }

bool bRiBoatKnown() {
  S32 s = 0;
  float f = 0;
  BOOLEAN b1 = FALSE, b2 = FALSE, b3 = FALSE, b4 = FALSE;
  // The values themselves are dropped; what counts is that each of the four can be read and is
  // flagged valid.
  return H_DATABASE_bFetchS32(FCID("ILAT"), &s, &b1, nullptr) && b1 &&
         H_DATABASE_bFetchS32(FCID("ILON"), &s, &b2, nullptr) && b2 &&
         H_DATABASE_bFetchFloat(FCID("ILTD"), &f, &b3, nullptr) && b3 &&
         H_DATABASE_bFetchFloat(FCID("ILND"), &f, &b4, nullptr) && b4;
}

}  // namespace

double T_NAV_GROUP_dShownBearing(double dTrue) {
  if (H_DATABASE_CurrentUnits(D_HEADING) != U_DEG_MAGNETIC) return dTrue;
  float fVar = 0;
  if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &fVar, nullptr, nullptr)) return dTrue;
  // Adding 360 keeps the dividend positive, because fmod keeps its sign: true 5 with variation 10
  // gives fmod(355, 360) = 355, and true 90 with variation -10 gives fmod(460, 360) = 100.
  return (double)(float)std::fmod(dTrue + 360.0 - (double)fVar, 360.0);
}

void T_NAV_GROUP_vComputeRouteLegs(const ROUTE* pRoute) {
  if (pRoute == nullptr) return;
  const U32 n = u32RiCount(pRoute);
  for (U32 i = 1; i < n; i++) {
    const WAYPOINT* a = T_NAV_pGetWaypoint(pRoute->anWaypoint[i - 1]);
    const WAYPOINT* b = T_NAV_pGetWaypoint(pRoute->anWaypoint[i]);
    if (a == nullptr || b == nullptr) continue;
    double dBrg = 0.0, dNm = 0.0;
    // The distance call below takes the true bearing, so the angle is worked out first and turned
    // into the shown bearing only when it is stored.
    nv_RouteAngle(&a->pt, &b->pt, &dBrg);
    POSITION pa{}, pb{};
    nv_MeterToDegr(&a->pt, &pa);
    nv_MeterToDegr(&b->pt, &pb);
    nv_CalcDistance(&pa, &pb, dBrg, &dNm);
    s_fBRGArray[i - 1] = T_NAV_GROUP_dShownBearing(dBrg);
    s_fDTGArray[i - 1] = dConvertToInternal(dNm, D_DISTANCE, U_NAUT_MILES);
  }
}

POPUP_EDIT_WINDOW* T_NAV_GROUP_pRouteInfoWindow(void) { return &s_RouteInfoWindow; }

void T_NAV_GROUP_vRouteInfo(U32) {
  // The row is checked against the array's room and against the rows in use before it is read.
  const U16 id = s_u16HighlightIndex < NAV_GROUP_SHOW_MAX && s_u16HighlightIndex < s_u16ShowItemsCount
                     ? s_u16ShowItemIDs[s_u16HighlightIndex]
                     : NAV_NO_ITEM;
  if (const ROUTE* r = pRiRoute(id)) {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    const U32 n = u32RiCount(r);
    s_u16CurrentGroupIDForRouteInfo = id;
    for (U32 i = 0; i < n; i++) s_u16ListIDsForRouteInfo[i] = r->anWaypoint[i];
    s_u16ListCountForRouteInfo = (U16)n;
    s_u16HighlightIndexForRouteInfo = 0;
    s_u16FirstShowItemIndexInListForRouteInfo = 0;
    // n waypoints make n - 1 legs: with room for 8 rows, 5 waypoints show 4 legs and 12 waypoints
    // show 8.
    s_u16ShowItemsCountForRouteInfo = n == 0 ? 0 : u16RiMin((S32)n - 1, s_u16MaxShowItemsForRouteInfo);
    T_NAV_GROUP_vComputeRouteLegs(r);
    log_me("navigation data manager: route info of \"%.20s\", %u legs", r->sName, n > 0 ? (unsigned)(n - 1) : 0u);
  }
  POPUP_EDIT_WINDOW* w = &s_RouteInfoWindow;
  const S32 F = (S32)G_STRING_u32GetHeight(RiFont());
  // The drawing uses lines of F + 6, so the font height cancels out there: the list box gets 5F +
  // 277 - F - 6 - 4(F + 6) = 247 pixels and the scroll track 197, whatever the font. A change to
  // this sum changes both.
  const S32 H = 5 * F + 277;
  w->parent.strTitle = Show_Route_Information;
  w->parent.ptAnchor = POINT{160, T_NAV_GROUP_s32EditWindowAnchorY(H)};
  w->parent.nWidth = 480;
  w->parent.nHeight = H;
  w->parent.ppStrFooter = nullptr;
  w->parent.pDrawFunc = T_NAV_GROUP_vRouteInfoWindowDraw;
  w->parent.pKeyHandleFunc = T_NAV_GROUP_vRouteInfoHandleKeys;
  w->parent.pDestoryFunc = nullptr;
  w->parent.pData = nullptr;
  w->pEditFields = nullptr;
  w->bDirty = FALSE;
  w->pUpdateDataFunc = nullptr;
  w->pSaveFunc = nullptr;
  w->pCancelFunc = nullptr;
  w->pData = nullptr;
  w->u32Index = NAV_NO_ITEM;
  w->bOutside = FALSE;
  w->parent.bActive = TRUE;
  // Published after the fields are filled, because the view task reaches the window through this
  // pointer.
  s_pPopupWindow = &w->parent;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWin, BITMAP* b) {
  if (pWin == nullptr || b == nullptr) return;
  const ROUTE* r = pRiRoute(s_u16CurrentGroupIDForRouteInfo);
  if (r == nullptr) return;
  const S32 X = pWin->ptAnchor.x, Y = pWin->ptAnchor.y, W = pWin->nWidth, H = pWin->nHeight;
  const S32 F = (S32)G_STRING_u32GetHeight(RiFont()), L = F + 6;
  const U32 count = u32RiCount(r);
  // Title.
  const S32 yTitle = Y + H - 6 - F;
  vRiBox(b, X, yTitle, W, F + 7, 32, 35);
  char acName[ROUTE_NAME_SIZE + 1];
  // The stored name may fill its room without a terminator, so its length is bounded and the copy
  // has one byte more.
  const size_t k = strnlen(r->sName, sizeof r->sName);
  std::memcpy(acName, r->sName, k);
  acName[k] = '\0';
  char acTitle[96];
  snprintf(acTitle, sizeof acTitle, "%s: %s", pcRiText(Route_Info), acName);
  vRiText(b, 32, X + (W - RiWidth(acTitle)) / 2, yTitle + 9, acTitle);
  // List box and scroll bar.
  const S32 HL = H - F - 6 - 4 * L, T = H - F - 56 - 4 * L, yList = Y + 3 * L;
  vRiBox(b, X, yList, W, HL, 32, 129);
  POINT pDown{X + 6, yList + 4};
  G_ICON_vPut(b, &scroll_down_arrow_icon, &pDown);
  if (T > 0) {
    POINT pTrack{X + 6, yList + 17};
    G_BOX_vDrawFilled(b, RiC(33), &pTrack, 21, (U32)T);
  }
  POINT pUp{X + 6, yList + 29 + T};
  G_ICON_vPut(b, &scroll_up_arrow_icon, &pUp);
  const U32 first = s_u16FirstShowItemIndexInListForRouteInfo, shown = s_u16ShowItemsCountForRouteInfo;
  if (shown > 0 && count > 1 && T > 0) {
    const U32 n = count - 1;
    // Legs below the page. The comparison avoids an unsigned wrap when the route has become
    // shorter than the page position.
    const U32 rest = n >= first + shown ? n - first - shown : 0;
    // The more legs lie below, the higher the thumb sits. With T = 197, 20 legs and 8 shown from
    // the first, rest is 12, so it starts at yList + 25 + 118 and is 78 - 2 = 76 high; scrolled to
    // the end, rest is 0 and it starts at yList + 25.
    const S32 yThumb = yList + 25 + (S32)((rest * (U32)T) / n);
    const S32 hThumb = (S32)((shown * (U32)T) / n) - 2;
    vRiBox(b, X + 6, yThumb, 21, hThumb, 35, 155);
  }
  // Rows.
  const S32 R = L > 0 ? HL / L : 0;
  // One of the R rows is "Current Position", the others are legs. With a font height of 14, L is
  // 20, R is 247 / 20 = 12 and 11 legs fit; the key handler and the next opening use this number.
  s_u16MaxShowItemsForRouteInfo = (U16)std::max(0, R - 1);
  // The pixels left over are split between bottom and top: 247 - 240 = 7 gives 3 below the last
  // row.
  const S32 B = yList + (HL - R * L) / 2;
  auto yRow = [&](S32 row) { return B + 9 + (R - 1 - row) * L; };
  // The count is tested first because count - 1 would wrap for an empty route.
  if (count >= 2 && first < count - 1) {
    vRiText(b, 131, X + 40, yRow(0), pcRiText(Current_Position));
    for (S32 j = 0; j < R - 1 && first + (U32)j < count - 1; j++) {
      const U32 leg = first + (U32)j;
      if (j == (S32)s_u16HighlightIndexForRouteInfo) {
        // The lower edge of text row 1 + j, whose text sits 9 pixels above it; the extra row is
        // "Current Position".
        const S32 yBox = B + (R - 2 - j) * L;
        POINT a{X + 34, yBox};
        G_BOX_vDrawRounded(b, RiC(32), &a, (U32)(W - 40), (U32)(F + 6), 3);
        POINT a2{X + 35, yBox + 1};
        G_BOX_vDrawRoundedFilled(b, RiC(35), &a2, (U32)(W - 42), (U32)(F + 4), 3);
      }
      const bool bValues = j != 0 || bRiBoatKnown();
      // The top leg row comes first in the loop, so the legs are recomputed once a drawing, before
      // a value is printed. Without a position that row shows its name alone, while the rows below
      // print the values computed last.
      if (j == 0 && bValues) T_NAV_GROUP_vComputeRouteLegs(r);
      const WAYPOINT* wp = T_NAV_pGetWaypoint(r->anWaypoint[leg]);
      char acWp[WAYPOINT_NAME_SIZE + 1] = "";
      if (wp != nullptr) {
        const size_t m = strnlen(wp->sName, sizeof wp->sName);
        std::memcpy(acWp, wp->sName, m);
        acWp[m] = '\0';
      }
      const S32 y = yRow(1 + j);
      vRiText(b, 131, X + 40, y, acWp);
      if (!bValues) continue;
      UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DISTANCE);
      char acLen[INFO_VALUE_TEXT_SIZE + 2] = "", acLine[64];
      // The bearing's column is as wide as its widest text in the
      // language's unit ("°rw", "°ист" are wider than "°t"); the distance
      // ends a blank left of it.
      const char* pcDeg = H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_HEADING), (U32)nCurrentLanguage());
      snprintf(acLine, sizeof acLine, "888%s", pcDeg);
      // The distance ends at least 82 pixels from the right edge. If "888" with its unit is 55
      // wide and a blank 11, the sum gives X + 402 for W = 480, and the fixed limit X + 398 wins.
      const S32 xDistEnd = std::min(X + W - 82, X + W - 12 - RiWidth(acLine) - RiWidth(" "));
      // The formatter gets the unit by address, so the unit's text is looked up after the call and
      // follows what it leaves in u.
      T_INFO_vFormatDistance(s_fDTGArray[leg], &u, acLen);
      snprintf(acLine, sizeof acLine, "%s%s", acLen, H_DATABASE_pcUnitsString(u, (U32)nCurrentLanguage()));
      vRiText(b, 131, xDistEnd - RiWidth(acLine), y, acLine);
      // Three digits with leading zeros: 7.4 prints as 007.
      snprintf(acLine, sizeof acLine, "%03.0f%s", s_fBRGArray[leg], pcDeg);
      vRiText(b, 131, X + W - 12 - RiWidth(acLine), y, acLine);
    }
  }
  // Footer: two lines, each clear of the frame's double outline.
  vRiBox(b, X, Y, W, 2 * F + 24, 32, 35);
  char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "", acLine[96];
  T_INFO_vFormatTime((time_t)r->u32DateTime, TRUE, TRUE, sTime, sDate, nullptr);
  snprintf(acLine, sizeof acLine, "%s: %s %s", pcRiText(Created), sTime, sDate);
  vRiText(b, 131, X + 8, Y + 8, acLine);
  // This counts waypoints, so it is one more than the legs that can be scrolled through.
  snprintf(acLine, sizeof acLine, "%u %s", (unsigned)count, pcRiText(Waypoints));
  vRiText(b, 131, X + 8, Y + F + 15, acLine);
}

BOOLEAN T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg) {
  if (pWin == nullptr || pMsg == nullptr) return TRUE;
  // Legs as counted when the window opened, which keeps the scrolling limits fixed while it is
  // open.
  const S32 n = s_u16ListCountForRouteInfo > 0 ? (S32)s_u16ListCountForRouteInfo - 1 : 0;
  const S32 M = s_u16MaxShowItemsForRouteInfo;
  U16& hi = s_u16HighlightIndexForRouteInfo;
  U16& first = s_u16FirstShowItemIndexInListForRouteInfo;
  U16& shown = s_u16ShowItemsCountForRouteInfo;
  // The rows counted at the opening may be more than the drawing found
  // room for: the highlight never goes below the last row drawn.
  if (shown > M) shown = (U16)M;
  if (shown > 0 && hi >= shown) hi = (U16)(shown - 1);
  if (pMsg->key == KEY_MASK_EXIT) {
    s_InputState = STATE_ITEM_LIST;
    pWin->bActive = FALSE;
    s_pPopupWindow = nullptr;
    vRiTone(true);
    return TRUE;
  }
  if (pMsg->key != KEY_MASK_CURSOR) {
    vRiTone(false);
    return TRUE;
  }
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      // The highlight moves within the page first; the page scrolls once the highlight is on its
      // top row, and the highlight then stays there.
      if (hi > 0) {
        hi--;
      } else if (first > 0) {
        first--;
        shown = u16RiMin(n - first, M);
      } else {
        vRiTone(false);
        return TRUE;
      }
      vRiTone(true);
      return TRUE;
    case CURSOR_SOUTH:
      // With 12 legs and 8 rows, the highlight goes down to row 7, then the page scrolls with the
      // highlight staying on row 7 until first is 4; 4 + 8 is no longer below 12, so the next
      // press gets the bad tone.
      if (hi + 1 < shown) {
        hi++;
      } else if (first + shown < n) {
        first++;
        shown = u16RiMin(n - first, M);
      } else {
        vRiTone(false);
        return TRUE;
      }
      vRiTone(true);
      return TRUE;
    case CURSOR_EAST:
    case CURSOR_WEST: vRiTone(false); return TRUE;
    default: return TRUE;
  }
}
