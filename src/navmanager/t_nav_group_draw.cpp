// The drawing of the manager window (layer 276), on the view task: frame,
// title, the two selection bars, the item list with its path row and scroll
// bar, the instruction area, then the note and the popup. Every position
// follows from the height h of the 11x14 font, so another font set keeps the
// layout. Resource 9 is held for the whole frame, so the list, the store and
// the marks stay still while one frame is drawn.
#include <algorithm>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "system/h_database.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"

// Renders the manager window from shared state: T_NAV_GROUP_vRender takes the lock, has the shown
// directory checked, then draws the main frame and the popups over it. The main frame turns the
// font height h into anchors for one function per area. Drawing also writes state: the item list
// refills the page when the box holds another number of rows, and stores in the point below where
// the lit row's box ends. The path row is laid out as pieces before it is drawn.
POINT s_PtItemListRightClickMenu{0, 0};

namespace {

const char* const Waypoints_Routes_Tracks[NUM_LANGUAGES] = UI_TEXT(Waypoints_Routes_Tracks);
const char* const Mgr_A_To_Z[NUM_LANGUAGES] = UI_TEXT(Mgr_A_To_Z);
const char* const Mgr_Z_To_A[NUM_LANGUAGES] = UI_TEXT(Mgr_Z_To_A);
const char* const Mgr_Newest[NUM_LANGUAGES] = UI_TEXT(Mgr_Newest);
const char* const Mgr_Oldest[NUM_LANGUAGES] = UI_TEXT(Mgr_Oldest);
const char* const Info_Distance[NUM_LANGUAGES] = UI_TEXT(Info_Distance);
const char* const Mgr_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon);
const char* const Mgr_Sort_By[NUM_LANGUAGES] = UI_TEXT(Mgr_Sort_By);
const char* const Reverse[NUM_LANGUAGES] = UI_TEXT(Reverse);
const char* const Mgr_Empty_Group[NUM_LANGUAGES] = UI_TEXT(Mgr_Empty_Group);
const char* const Mgr_Empty_Route[NUM_LANGUAGES] = UI_TEXT(Mgr_Empty_Route);

const char* const* const s_apSortChoices[6] = {Mgr_A_To_Z, Mgr_Z_To_A, Mgr_Newest,
                                               Mgr_Oldest, Info_Distance, Mgr_Icon};

const char* pcText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  // A language number outside the table falls back to entry 0, so no read passes the array.
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

const FONT_DEF* Font() { return std_11x14_font_def_ptr; }
S32 Width(const char* s) { return (S32)G_STRING_u32GetWidth(Font(), s); }
COLOR Colour(U32 n) { return gCOLOR_pcolColorTable[n]; }

void vText(BITMAP* b, S32 x, S32 y, const char* s, U32 colour = 32, const FONT_DEF* f = nullptr) {
  POINT p{x, y};
  G_STRING_vPut(b, Colour(colour), &p, f != nullptr ? f : Font(), s);
}

void vIcon(BITMAP* b, const ICON* pIcon, S32 x, S32 y) {
  if (pIcon == nullptr) return;
  POINT p{x, y};
  G_ICON_vPut(b, pIcon, &p);
}

// Nested rounded outlines, the k-th inset by k; then, with a fill colour,
// a rounded fill inside them.
void T_NAV_GROUP_vDrawRoundedBoldBox(BITMAP* pDest, U32 color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                                     U32 u32Radius, U32 u32LineWidth) {
  // Stops before the insets use up the box: the sizes are unsigned and would wrap past zero. A
  // width of 5 allows the insets 0, 1 and 2, giving outlines 5, 3 and 1 wide.
  for (U32 k = 0; k < u32LineWidth && 2 * k < u32Width && 2 * k < u32Height; k++) {
    POINT p{pAnchor->x + (S32)k, pAnchor->y + (S32)k};
    G_BOX_vDrawRounded(pDest, Colour(color), &p, u32Width - 2 * k, u32Height - 2 * k, u32Radius);
  }
}

void T_NAV_GROUP_vDrawRoundedBoldFilledBox(BITMAP* pDest, U32 color, U32 colorFill, const POINT* pAnchor,
                                           U32 u32Width, U32 u32Height, U32 u32Radius, U32 u32LineWidth) {
  T_NAV_GROUP_vDrawRoundedBoldBox(pDest, color, pAnchor, u32Width, u32Height, u32Radius, u32LineWidth);
  if (2 * u32LineWidth >= u32Width || 2 * u32LineWidth >= u32Height) return;
  POINT p{pAnchor->x + (S32)u32LineWidth, pAnchor->y + (S32)u32LineWidth};
  G_BOX_vDrawRoundedFilled(pDest, Colour(colorFill), &p, u32Width - 2 * u32LineWidth, u32Height - 2 * u32LineWidth,
                           u32Radius);
}

// h/4 vertical strokes from a one-point tip, each a pixel further back and
// two longer at each end; bRight points the tip right.
void vTriangle(BITMAP* b, S32 x, S32 y, S32 h, bool bRight) {
  // With h = 14 this gives 3 strokes, reaching 0, 2 and 4 pixels above and below y.
  for (S32 k = 0; k < h / 4; k++) {
    const S32 xs = bRight ? x - k : x + k;
    POINT s0{xs, y - 2 * k}, s1{xs, y + 2 * k};
    G_LINE_vDraw(b, Colour(32), &s0, &s1);
  }
}

// A stored name copied bounded and terminated: names from other units and
// cards need not be terminated in their field.
void vCopyName(char* pDest, size_t nDest, const char* pSrc, size_t nSrc) {
  // strnlen stays inside the source field, and nDest - 1 keeps room for the terminator, so nDest
  // must be at least 1. Longer names are cut.
  const size_t n = std::min(nDest - 1, strnlen(pSrc, nSrc));
  memcpy(pDest, pSrc, n);
  pDest[n] = '\0';
}

// The icon and name of a row; false when the row draws nothing (record
// gone, a track of another unit, no kind).
bool bRowContent(U16 id, const ICON** ppIcon, char* acName, size_t n, bool* pbRoute) {
  *ppIcon = nullptr;
  *pbRoute = false;
  if (T_NAV_GROUP_bIsWaypoint(id)) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    // Free slots and records with status GROUP_HEADER or higher are not waypoints to draw, so a
    // stale id leaves its row blank.
    if (w == nullptr || w->u8Status == WPT_STATUS_FREE || w->u8Status >= WPT_STATUS_GROUP_HEADER) return false;
    // Waypoints of other units have no icon set of their own yet; both
    // draw the large set.
    *ppIcon = w->u8Icon < NAV_NUM_WAYPOINT_ICONS ? g_NAV_Icons_Large[w->u8Icon] : nullptr;
    vCopyName(acName, n, w->sName, sizeof w->sName);
    return true;
  }
  if (T_NAV_GROUP_bIsGroup(id)) {
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
    if (s == nullptr || s->header.u8Status != WPT_STATUS_GROUP_HEADER) return false;
    *ppIcon = &wpt_mngmnt_group_icon;
    vCopyName(acName, n, s->header.sName, sizeof s->header.sName);
    return true;
  }
  if (T_NAV_GROUP_bIsRoute(id)) {
    const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id));
    if (r == nullptr) return false;
    *ppIcon = &wpt_mngmnt_route_icon;
    *pbRoute = true;
    vCopyName(acName, n, r->sName, sizeof r->sName);
    return true;
  }
  if (T_NAV_GROUP_bIsOwnTrack(id)) {
    const U32 i = T_NAV_DATA_u32TrackIndex(id);
    // Checked here because the index goes straight into s_TrackHeader; the other kinds get null
    // from their lookup functions instead.
    if (i >= (U32)MAX_TRACKS) return false;
    *ppIcon = &wpt_mngmnt_track_icon;
    vCopyName(acName, n, s_TrackHeader[i].sName, sizeof s_TrackHeader[i].sName);
    return true;
  }
  if (T_NAV_GROUP_bIsTrekla(id)) {
    const TREKLA* t = T_NAV_pGetTrekla(T_NAV_DATA_u32TreklaIndex(id));
    if (t == nullptr) return false;
    *ppIcon = &Glidra_Trekla_icon;
    vCopyName(acName, n, t->tHeader.sName, sizeof t->tHeader.sName);
    return true;
  }
  return false;
}

void T_NAV_GROUP_vDrawTitleBar(BITMAP* b, S32 h) {
  const POINT a{3, 591 - h};
  T_NAV_GROUP_vDrawRoundedBoldFilledBox(b, 130, 35, &a, 794, (U32)h + 6, 3, 3);
  const char* pcTitle = pcText(Waypoints_Routes_Tracks);
  const S32 tw = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, pcTitle);
  vText(b, 3 + (794 - tw) / 2, 598 - h, pcTitle, 32, std_16x17_font_def_ptr);
}

// Only the box follows the anchor a; text, choice box and triangles have their own x values and a
// y worked out from h. Moving the bar in T_NAV_GROUP_vDrawMainFrame therefore means changing them
// here too.
void T_NAV_GROUP_vDrawHighSelectionBar(BITMAP* b, const POINT* a, S32 w, S32 hgt, S32 h) {
  if (s_InputState == STATE_SORTBY_MENU)
    T_NAV_GROUP_vDrawRoundedBoldFilledBox(b, 130, 35, a, (U32)w, (U32)hgt, 3, 2);
  else
    T_NAV_GROUP_vDrawRoundedBoldBox(b, 130, a, (U32)w, (U32)hgt, 3, 2);
  vText(b, 9, 591 - 2 * h, s_strHighSelectionBarText);
  const S32 yTip = 582 - 2 * h + (h + 6) / 2;
  // The label decides what else the bar shows, by comparing it with text in the current language.
  // A label left over from another language may match neither case and then stands alone.
  if (strcmp(s_strHighSelectionBarText, pcText(Mgr_Sort_By)) == 0) {
    if (s_GroupMgrMode == MODE_SEARCH) return;
    const S32 sel = std::clamp<S32>(s_s16SortByMenuSelection, 0, 5);
    const char* pcChoice = pcText(s_apSortChoices[sel]);
    const S32 cw = Width(pcChoice);
    const POINT box{200, 584 - 2 * h};
    G_BOX_vDrawRounded(b, Colour(130), &box, (U32)(cw + 6), (U32)h + 2, 2);
    vText(b, 203, 591 - 2 * h, pcChoice);
    if (s_InputState == STATE_SORTBY_MENU) {
      // The choices do not wrap: at 0 only the right triangle shows, at 5 only the left.
      if (sel <= 4) vTriangle(b, 215 + cw, yTip, h, true);
      if (sel >= 1) vTriangle(b, 191, yTip, h, false);
    }
  } else if (strcmp(s_strHighSelectionBarText, pcText(Reverse)) == 0) {
    vTriangle(b, 11 + h / 4 + Width(s_strHighSelectionBarText), yTip, h, true);
  }
}

void T_NAV_GROUP_vDrawLowSelectionBar(BITMAP* b, const POINT* a, S32 w, S32 hgt, S32 h) {
  const bool bFocus = s_InputState == STATE_OPTIONS_MENU;
  if (bFocus)
    T_NAV_GROUP_vDrawRoundedBoldFilledBox(b, 130, 35, a, (U32)w, (U32)hgt, 3, 2);
  else
    T_NAV_GROUP_vDrawRoundedBoldBox(b, 130, a, (U32)w, (U32)hgt, 3, 2);
  vText(b, 9, 582 - 3 * h, s_strLowSelectionBarText);
  if (bFocus) vTriangle(b, 11 + h / 4 + Width(s_strLowSelectionBarText), 573 - 3 * h + (h + 6) / 2, h, true);
}

void vDrawPath(BITMAP* b, S32 L, S32 h) {
  NAV_GROUP_PATH_PIECE a[NAV_GROUP_PATH_PIECES];
  const U32 n = T_NAV_GROUP_u32PathLayout(a, NAV_GROUP_PATH_PIECES);
  for (U32 i = 0; i < n; i++) {
    switch (a[i].eKind) {
      case NAV_PATH_NAME: {
        char acName[NAV_GROUP_PATH_NAME];
        vCopyName(acName, sizeof acName, s_strGroupPath[a[i].s32Row], NAV_GROUP_PATH_NAME);
        vText(b, a[i].s32X, L + 6, acName);
        break;
      }
      case NAV_PATH_HOLLOW_ARROW:
        vIcon(b, &wpt_mngmnt_Hollow_Address_Bar_Arrow_icon, a[i].s32X,
              L + (h + 6 - wpt_mngmnt_Hollow_Address_Bar_Arrow_icon.nHeight) / 2 - 1);
        break;
      case NAV_PATH_SOLID_ARROW: vIcon(b, &wpt_mngmnt_Solid_Address_Bar_Arrow_icon, a[i].s32X, L + (h - 17) / 2 - 1); break;
    }
  }
}

void T_NAV_GROUP_vDrawItemList(BITMAP* b, const POINT* a, S32 w, S32 HL, S32 h) {
  const S32 L = a->y;
  T_NAV_GROUP_vDrawRoundedBoldBox(b, 130, a, (U32)w, (U32)HL, 3, 2);
  const POINT sep{9, L + h + 2};
  // The empty message shows only while the input is outside the list. With the input inside, an
  // empty list still gets its scroll bar, but no thumb.
  const bool bEmptyAside = s_InputState != STATE_ITEM_LIST && s_u16ShowItemsCount == 0;
  if (bEmptyAside) {
    const char* pcEmpty = pcText(T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID) ? Mgr_Empty_Route : Mgr_Empty_Group);
    vText(b, 3 + (395 - Width(pcEmpty)) / 2, L + HL / 2 + 9, pcEmpty);
  }
  vDrawPath(b, L, h);
  G_BOX_vDrawFilled(b, Colour(32), &sep, 383, 3);
  if (bEmptyAside) return;
  // Rows are h + 9 apart. With h = 14 the box is 397 high, so (397 - 23) / 23 = 16 rows fit before
  // the limit of NAV_GROUP_SHOW_MAX; one row is kept even in a box too small for it.
  const S32 n = std::clamp<S32>((HL - h - 9) / (h + 9), 1, NAV_GROUP_SHOW_MAX);
  if (s_u16MaxShowItems != n) {
    // The page is filled again before the counts below are read, since the shown ids and their
    // count belong to the old page size. The hold taken in T_NAV_GROUP_vRender covers this change.
    s_u16MaxShowItems = (U16)n;
    T_NAV_GROUP_vFillPage();
  }
  // The scroll bar: y counts upward, so the first page puts the thumb at
  // the top of the track.
  vIcon(b, &scroll_down_arrow_icon, 9, L + h + 6);
  const S32 T = HL - h - 52, yTrack = L + h + 26;
  const POINT track{9, yTrack};
  if (T > 0) G_BOX_vDrawFilled(b, Colour(130), &track, 21, (U32)T);
  const S32 count = s_u16ListCount, first = s_u16FirstShowItemIndexInList, shown = s_u16ShowItemsCount;
  // If first + shown passed count, the offset would turn negative and put the thumb below the
  // track, so none is drawn.
  if (T > 0 && shown > 0 && count > 0 && first + shown <= count) {
    // With T = 331, 40 items and the first 16 shown, the thumb starts 24 * 331 / 40 = 198 above
    // the track's foot and is 132 high, ending one pixel below the top through rounding. On the
    // last page it sits at the foot.
    const POINT thumb{10, yTrack + (count - first - shown) * T / count};
    const S32 th = shown * T / count;
    if (th > 0) T_NAV_GROUP_vDrawRoundedBoldFilledBox(b, 35, 155, &thumb, 19, (U32)th, 2, 1);
  }
  vIcon(b, &scroll_up_arrow_icon, 9, yTrack + T + 3);
  // The rows, centred between the separator and the top of the box.
  const S32 R0 = L + h + 6 + (HL - h - (h + 9) * n - 6) / 2;
  const bool bMarking = s_GroupMgrMode == MODE_MULTI_SELECT || s_GroupMgrMode == MODE_PASTE;
  for (S32 i = 0; i < n && i < s_u16ShowItemsCount && i < NAV_GROUP_SHOW_MAX; i++) {
    const U16 id = s_u16ShowItemIDs[i];
    // NAV_NO_ITEM ends the page, while a row that bRowContent refuses only leaves its place blank:
    // y comes from i, so the other rows do not move up.
    if (id == NAV_NO_ITEM) break;
    const S32 y = R0 + (n - 1 - i) * (h + 9);
    const ICON* pIcon = nullptr;
    char acName[NAV_GROUP_PATH_NAME + 1];
    bool bRoute = false;
    if (!bRowContent(id, &pIcon, acName, sizeof acName, &bRoute)) continue;
    if (pIcon != nullptr) {
      // An icon wider than 34 is set to end at 71, where the name begins, so a 40 wide one starts
      // at 31. Routes are exempt.
      const S32 x = bRoute || pIcon->nWidth <= 34 ? 37 : 71 - pIcon->nWidth;
      vIcon(b, pIcon, x, y + (h - pIcon->nHeight + 6) / 2);
    }
    const bool bLit = i == s_u16HighlightIndex;
    const bool bSelected = bMarking && T_NAV_GROUP_bItemSelected(id);
    const S32 tw = Width(acName);
    if (bLit || bSelected) {
      const POINT box{65, y};
      // The outline is 32 when lit and 40 when only selected; the fill is 40 when selected and 35
      // when only lit. Both states thus stay visible on one row.
      T_NAV_GROUP_vDrawRoundedBoldFilledBox(b, bLit ? 32 : 40, bSelected ? 40 : 35, &box, (U32)(tw + 12),
                                            (U32)h + 6, 3, 2);
    }
    if (bLit) {
      // The right end of the lit box, 65 + tw + 12. It is written only when a lit row is drawn, so
      // otherwise the point keeps its last value.
      s_PtItemListRightClickMenu = POINT{77 + tw, y};
      vTriangle(b, 86 + tw, y + (h + 6) / 2, h, true);
    }
    vText(b, 71, y + 7, acName, bSelected && !bLit ? 35 : 32);
  }
}

void T_NAV_GROUP_vDrawInstructionArea(BITMAP* b, const POINT* a, S32 w, S32 hgt) {
  T_NAV_GROUP_vDrawRoundedBoldFilledBox(b, 130, 35, a, (U32)w, (U32)hgt, 3, 3);
  vText(b, 9, 117, s_strInstructionText);
}

void T_NAV_GROUP_vDrawMainFrame(BITMAP* b, WINDOW_SPECIFICATION_POINTER ws) {
  const S32 h = (S32)G_STRING_u32GetHeight(Font());
  const POINT win{0, 105};
  T_NAV_GROUP_vDrawRoundedBoldFilledBox(b, 130, 65, &win, 800, 495, 2, 1);
  T_NAV_GROUP_vDrawTitleBar(b, h);
  // The areas stack with gaps of 3 pixels. With h = 14 the list spans 131 to 528, the low bar 531
  // to 551, the high bar 554 to 574, and the title starts at 577. A height changed in one moves
  // all anchors above it.
  const POINT high{3, 582 - 2 * h}, low{3, 573 - 3 * h}, list{3, h + 117}, area{3, 108};
  T_NAV_GROUP_vDrawHighSelectionBar(b, &high, 395, h + 6, h);
  T_NAV_GROUP_vDrawLowSelectionBar(b, &low, 395, h + 6, h);
  T_NAV_GROUP_vDrawItemList(b, &list, 395, 453 - 4 * h, h);
  POINT chart{401, 354}, info{401, h + 117};
  T_NAV_GROUP_vDrawEmbeddedChart(b, ws, &chart, 395, (U32)(234 - h), &positionChartCenter);
  T_NAV_GROUP_vDrawItemInfo(b, &info, (U32)(234 - h));
  T_NAV_GROUP_vDrawInstructionArea(b, &area, 794, h + 6);
}

// The note, then the popup over it; each pointer is read once.
void T_NAV_GROUP_vDrawPopup(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  // With a local copy, the tests and the call work on the same window even if the shared pointer
  // changes in between.
  POPUP_ALARMWINDOW* pNote = s_pPopupAlarmWindow;
  if (pNote != nullptr && pNote->parent.bActive && pNote->parent.pDrawFunc != nullptr)
    pNote->parent.pDrawFunc(&pNote->parent, b);
  POPUP_WINDOW* pPopup = s_pPopupWindow;
  if (pPopup != nullptr && pPopup->bActive && pPopup->pDrawFunc != nullptr) pPopup->pDrawFunc(pPopup, b);
}

}  // namespace

// Names from the root down, fitted into 383 pixels from the right: names
// dropped at the root side leave a leading hollow arrow, and the shown
// directory always comes last, after the solid arrow.
U32 T_NAV_GROUP_u32PathLayout(NAV_GROUP_PATH_PIECE* pPieces, U32 u32Max) {
  const S32 d = std::min<S32>(s_u16CurrentGroupPathDepth, NAV_GROUP_PATH_ROWS);
  if (d <= 0 || pPieces == nullptr) return 0;
  S32 aw[NAV_GROUP_PATH_ROWS];
  for (S32 k = 0; k < d; k++) {
    char acName[NAV_GROUP_PATH_NAME];
    vCopyName(acName, sizeof acName, s_strGroupPath[k], NAV_GROUP_PATH_NAME);
    aw[k] = Width(acName);
  }
  const S32 arrow = wpt_mngmnt_Hollow_Address_Bar_Arrow_icon.nWidth;
  S32 cut = -1, remaining = 383;
  // Widths are charged from the shown directory back to the root, each name with an arrow and 6
  // pixels of space. With an arrow of 10 and names of 100, 150 and 200, 383 falls to 167, then 1,
  // then below 0, so cut = 0 and only the root name goes.
  for (S32 k = d - 1; k >= 0; k--) {
    remaining -= aw[k] + arrow + 6;
    if (remaining <= 0) {
      cut = k;
      break;
    }
  }
  U32 n = 0;
  auto add = [&](NAV_PATH_PIECE_KIND e, S32 row, S32 x) {
    // Pieces past u32Max are dropped without a sign, so the caller must give enough room.
    if (n < u32Max) pPieces[n++] = NAV_GROUP_PATH_PIECE{e, row, x};
  };
  S32 x = 9, wPrev = 0;
  if (cut < 0) {
    add(NAV_PATH_NAME, 0, x);
    wPrev = aw[0];
  }
  // In the same example the hollow arrow stands at 12, the second name at 25, the solid arrow at
  // 178 and the last name at 195. With no cut, row 0 is already placed.
  for (S32 k = cut < 0 ? 1 : cut + 1; k <= d - 2; k++) {
    const S32 ax = x + wPrev + 3;
    add(NAV_PATH_HOLLOW_ARROW, -1, ax);
    x = ax + arrow + 3;
    add(NAV_PATH_NAME, k, x);
    wPrev = aw[k];
  }
  if (d > 1) {
    const S32 ax = x + wPrev + 3;
    add(NAV_PATH_SOLID_ARROW, -1, ax);
    add(NAV_PATH_NAME, d - 1, ax + 17);
  }
  return n;
}

void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  if (s_InputState == STATE_SLEEP || pBitmap == nullptr) return;
  // Held until return, so the directory check, the page refill and the popups' draw functions all
  // run under it. A draw function must not wait for a task that needs this resource.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_GROUP_vCheckShownDirectory();
  T_NAV_GROUP_vDrawMainFrame(pBitmap, psWindowSpec);
  T_NAV_GROUP_vDrawPopup(pBitmap, psWindowSpec);
}
