// The point pickers: one sorted list chosen from with the cursor key and
// handed to the caller's action. The first row of every list is "Sort By",
// where east and west change the order (the waypoint and point pickers keep
// it in "SNWS") or the lake list's letter group.
//
// The lists live in two static buffers of NAV_PICK_LIST_MAX entries (the
// point list has room for two entries per route and path beyond that, so a
// full waypoint store cannot overrun it). The lake list comes from a chart
// card: its count is bounded by the buffer (cut with a log line) and by the
// 16-bit entries, and its names are copied bounded before they are shown.
//
// Resource 10 is held around every key and drawing (by the frame); resource
// 9 inside it while a lake list is built and while rows are drawn. The
// waypoint and point lists are built by the store, which takes 9 itself.
#include "navmanager/t_nav_edit_pick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chart/u_chart_generic.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_conf.h"
#include "common/u_datum.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_draw.h"
#include "navmanager/t_nav_edit.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"
#include "ui/u_menu.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const Sort_By[NUM_LANGUAGES] = UI_TEXT(Sort_By);
const char* const Pick_Name[NUM_LANGUAGES] = UI_TEXT(Pick_Name);
const char* const Pick_Time[NUM_LANGUAGES] = UI_TEXT(Pick_Time);
const char* const Pick_Distance[NUM_LANGUAGES] = UI_TEXT(Pick_Distance);
const char* const Pick_Waypoints[NUM_LANGUAGES] = UI_TEXT(Pick_Waypoints);
const char* const Pinholds_[NUM_LANGUAGES] = UI_TEXT(Pinholds_);
const char* const Pick_Routes[NUM_LANGUAGES] = UI_TEXT(Pick_Routes);
const char* const Treklas[NUM_LANGUAGES] = UI_TEXT(Treklas);
const char* const Choices_A_F[NUM_LANGUAGES] = UI_TEXT(Choices_A_F);
const char* const Choices_G_L[NUM_LANGUAGES] = UI_TEXT(Choices_G_L);
const char* const Choices_M_R[NUM_LANGUAGES] = UI_TEXT(Choices_M_R);
const char* const Choices_S_Z[NUM_LANGUAGES] = UI_TEXT(Choices_S_Z);
const char* const Choices_Hi_Def[NUM_LANGUAGES] = UI_TEXT(Choices_Hi_Def);
const char* const Pick_Created[NUM_LANGUAGES] = UI_TEXT(Pick_Created);

// Indexed by the value of NAV_WPT_SORT_ORDER, since the drawing passes the order itself as the
// current selection; the entries must keep the enum's order. The waypoint picker shows the first
// 3, the point picker the first 6, or all 7 with a Glidra.
const LANG_TEXT aSortByChoices[7] = {Pick_Name,      Pick_Time,   Pick_Distance, Pick_Waypoints,
                                     Pinholds_,  Pick_Routes, Treklas};
const U32 aSortByValues[7] = {0, 1, 2, 3, 4, 5, 6};
// Indexed by NAV_LAKELIST_SORT_ORDER in the same way. The first four groups also match the letter
// ranges in T_NAV_EDIT_u32FilterLakes, so a change here needs one there.
const LANG_TEXT aSortByChoicesLakeList[5] = {Choices_A_F, Choices_G_L, Choices_M_R, Choices_S_Z, Choices_Hi_Def};
const U32 aSortByValuesLakeList[5] = {0, 1, 2, 3, 4};

// Room beyond the waypoints for the ends of every route and path.
constexpr U32 kPickPointRoom = NAV_PICK_LIST_MAX + 2u * (U32)(MAX_ROUTES + MAX_TREKLAS);

// Shared by the waypoint picker and the lake list: an entry is a waypoint index or a lake record
// number, and only s_bLakeListMode tells which.
U16 s_au16SortedIndexes[NAV_PICK_LIST_MAX];
ST_POINT_TYPE_INDEX s_aRerservedBuffer2[kPickPointRoom];
// Says how s_WptSel is to be read. Each opener sets it under resource 10; key handling and drawing
// branch on it.
BOOLEAN s_bLakeListMode = FALSE;

// State of the waypoint picker and of the lake list, which use it in turn. nPosition is the
// focused row and nTop the first of the nine rows shown; both count entries from 0, with -1 for
// the sort row. nTop <= nPosition <= nTop + 8 holds after every move.
struct WPT_SEL {
  S32 nPosition = -1;
  S32 nTop = -1;
  U16* au16SortedIndexes = s_au16SortedIndexes;
  U32 nCount = 0;
  NAV_WPT_SORT_ORDER eSortBy = NAV_WPT_SORT_BY_NAME;
  NAV_LAKELIST_SORT_ORDER eSortByLakeList = NAV_LAKELIST_SORT_BY_A_F;
  NAV_FORMAT_ENUM ePosFormat = F_DD_MM_MMM;
  U32 nLang = 0;
  NAV_PICK_WAYPOINT_FP pSelectWaypoint = nullptr;  // the waypoint picker's action
  NAV_PICK_INDEX_FP pSelectLake = nullptr;         // the lake list's action
  LANG_TEXT pConfirmation = nullptr;
};

// State of the point picker, with the same row numbering as WPT_SEL. It has its own buffer because
// its entries carry a type as well as an index.
struct TWR_POINT_SEL {
  S32 nPosition = -1;
  S32 nTop = -1;
  ST_POINT_TYPE_INDEX* atSortedList = s_aRerservedBuffer2;
  U32 nCount = 0;
  NAV_WPT_SORT_ORDER eSortBy = NAV_WPT_SORT_BY_NAME;
  NAV_FORMAT_ENUM ePosFormat = F_DD_MM_MMM;
  U32 nLang = 0;
  NAV_PICK_POINT_FP pSelect = nullptr;
  LANG_TEXT pConfirmation = nullptr;
  BOOLEAN bGlidraConnected = FALSE;
  BOOLEAN bInclTrkqStartEnd = FALSE;
};

WPT_SEL s_WptSel;
TWR_POINT_SEL s_TwrPointSel;

void vPickTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The display format for positions, read once when a picker opens; a change of the setting shows
// at the next opening.
NAV_FORMAT_ENUM ePickPosFormat(void) {
  U32 u = 0;
  if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u, nullptr, nullptr)) return F_DD_MM_MMM;
  return (NAV_FORMAT_ENUM)u;
}

// The stored order, bounded to the highest the enum knows so that a larger number in the database
// cannot become an order without a title. The openers may lower it further for their own list.
NAV_WPT_SORT_ORDER ePickStoredOrder(void) {
  U32 u = 0;
  if (!H_DATABASE_bFetchU32(FCID("SNWS"), &u, nullptr, nullptr)) return NAV_WPT_SORT_BY_NAME;
  return (NAV_WPT_SORT_ORDER)std::min<U32>(u, NAV_WPT_SORT_BY_TREKLAS);
}

// Both pickers write this one value, so an order chosen in one is the starting order of the other.
void vPickStoreOrder(NAV_WPT_SORT_ORDER e) { H_DATABASE_bUpdateValueU32(FCID("SNWS"), (U32)e, P_NORMAL); }

// The openers take a pointer to a text table, not the table itself; null means that the choice is
// taken without a question.
LANG_TEXT pPickConfirmation(LANG_TEXT* pConfirmTitles) {
  return pConfirmTitles != nullptr ? *pConfirmTitles : nullptr;
}

// Moves shared by the pickers: one row up or down, scrolling at the edges.
void vPickUp(S32& nPosition, S32& nTop) {
  // With nTop 3 and the focus on 3, the focus goes to 2 and nTop follows to 2. No lower bound is
  // checked here: vPickMove calls this only when the focus is not on the sort row.
  nPosition--;
  if (nPosition < nTop) nTop--;
}
void vPickDown(S32& nPosition, S32& nTop) {
  // With nTop -1 the rows -1 to 7 are visible; moving from 7 to 8 gives 8 > 7, so nTop becomes 0
  // and the rows 0 to 8 are shown. vPickMove has already ruled out the last entry.
  nPosition++;
  if (nPosition > nTop + 8) nTop++;
}

// Refills the entries and, through T_NAV_EDIT_vGetSortedLakeLists, also s_WptSel.nCount. Called
// with 10 held, so 9 is taken in the right order.
void vPickRebuildLakes(void) {
  L_MUTEX_Hold nav(RES_NAV_DATA);
  T_NAV_EDIT_vGetSortedLakeLists(s_WptSel.eSortByLakeList, s_WptSel.au16SortedIndexes);
}

// Compares the state first, so that a different screen opened in the meantime stays open.
void vPickCloseIfOpen(NAV_EDIT_STATE eState) {
  if (T_NAV_EDIT_eState() == eState) T_NAV_EDIT_vCloseScreen();
}

// ---- Keys -------------------------------------------------------------------------------------

// One row up (bNorth) or down, refused at the list's end unless the list
// wraps there to its other end (the sort row is -1); a repeat moves
// silently.
void vPickMove(S32& nPosition, S32& nTop, U32 nCount, bool bNorth, bool bWrap, bool bFirst) {
  // An empty list gives -1, the sort row itself, so that both directions count as being at the
  // end.
  const S32 nLast = (S32)nCount - 1;
  if (bNorth ? nPosition == -1 : nPosition >= nLast) {
    if (!bWrap) {
      // The refusal sounds on key repeats too; only the good tone is limited to the first press.
      vPickTone(false);
      return;
    }
    if (bNorth) {
      nPosition = nLast;
      // Places the last entry on the bottom row: 20 entries give nTop 11 and show 11 to 19. With 8
      // or fewer the bound of -1 keeps the sort row on top, and everything fits below it.
      nTop = std::max<S32>((S32)nCount - 9, -1);
    } else {
      nPosition = nTop = -1;
    }
  } else if (bNorth) {
    vPickUp(nPosition, nTop);
  } else {
    vPickDown(nPosition, nTop);
  }
  if (bFirst) vPickTone(true);
}

// A sort choice stepped to eNext, or refused at its end; true when stepped.
template <typename E>
bool bPickSortTo(E& e, bool bAtEnd, E eNext) {
  // The caller works out eNext before this test, so at an end it may lie outside the enum; it is
  // dropped here and e keeps its value.
  if (bAtEnd) {
    vPickTone(false);
    return false;
  }
  e = eNext;
  return true;
}

// The waypoint picker's sort row: the lake lists A-F ... Hi-Def, or
// Name, Time, Distance.
void vWaypointSortStep(bool bUp) {
  // Reached only from the sort row, where nPosition and nTop are both -1, so a rebuilt list that
  // is shorter cannot leave the focus past its end.
  WPT_SEL& s = s_WptSel;
  if (s_bLakeListMode) {
    // A copy, because bPickSortTo writes to the field through its reference.
    const NAV_LAKELIST_SORT_ORDER e = s.eSortByLakeList;
    if (!bPickSortTo(s.eSortByLakeList, bUp ? e >= NAV_LAKELIST_SORT_BY_HI_DEF : e <= NAV_LAKELIST_SORT_BY_A_F,
                     (NAV_LAKELIST_SORT_ORDER)(e + (bUp ? 1 : -1))))
      return;
    // The new group may be empty; the picker then shows the sort row alone, from which the next
    // group can still be reached. The letter group is not stored in the database.
    vPickRebuildLakes();
  } else {
    // Three orders need only the end in the direction of travel: from Name, up goes to Time; from
    // Time, up goes to eEnd, which is Distance; from Distance, up is refused. Down runs the same
    // way towards Name.
    const NAV_WPT_SORT_ORDER eEnd = bUp ? NAV_WPT_SORT_BY_DISTANCE : NAV_WPT_SORT_BY_NAME;
    if (!bPickSortTo(s.eSortBy, s.eSortBy == eEnd, s.eSortBy == NAV_WPT_SORT_BY_TIME ? eEnd : NAV_WPT_SORT_BY_TIME))
      return;
    vPickStoreOrder(s.eSortBy);
    T_NAV_vGetSortedWaypoints(s.eSortBy, &s.nCount, s.au16SortedIndexes, TRUE, TRUE);
  }
  vPickTone(true);
}

// The point picker's sort row: Name up to Routes, or Treklas with a Glidra.
void vPointSortStep(bool bUp) {
  TWR_POINT_SEL& s = s_TwrPointSel;
  // Must agree with the number of choices T_NAV_vSelectTWRPointRender draws (7 with a Glidra, else
  // 6), or the order could step to one that has no title in the box.
  const NAV_WPT_SORT_ORDER eHighest = s.bGlidraConnected ? NAV_WPT_SORT_BY_TREKLAS : NAV_WPT_SORT_BY_ROUTES;
  if (!bPickSortTo(s.eSortBy, bUp ? s.eSortBy >= eHighest : s.eSortBy == NAV_WPT_SORT_BY_NAME,
                   (NAV_WPT_SORT_ORDER)(s.eSortBy + (bUp ? 1 : -1))))
    return;
  vPickStoreOrder(s.eSortBy);
  T_NAV_vGetSortedPointsList(s.eSortBy, &s.nCount, s.atSortedList, TRUE, TRUE, s.bGlidraConnected,
                             s.bInclTrkqStartEnd);
  vPickTone(true);
}

// The rows and actions of one picker, for the cursor keys they share.
struct PICK_KEYS {
  // References into the picker's own record, so that vPickMove changes it directly. nCount is a
  // copy for one key press; a sort step changes the record's count, not this one, which is not
  // read again afterwards.
  S32& nPosition;
  S32& nTop;
  U32 nCount;
  bool bWrap;  // north of the sort row and south of the last row wrap
  // True for east (next order), false for west.
  void (*pfnSortStep)(bool bUp);
  LANG_TEXT pConfirmation;  // asked before the choice is taken, when set
  // Takes no argument: it finds the chosen row in the picker's record, which lets it serve both as
  // a direct call and as the yes answer of the question.
  CONF_FUNCTION pfnSelect;
};

// Up and down move; on the sort row east and west step the order, on a
// row east chooses it and west is refused.
void vPickerCursor(const MSG_KEY_CHANGE* pKey, const PICK_KEYS& k) {
  switch (pKey->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH:
      vPickMove(k.nPosition, k.nTop, k.nCount, pKey->cursor == CURSOR_NORTH, k.bWrap, pKey->count == 1);
      return;
    case CURSOR_EAST:
      if (k.nPosition == -1) {
        // nPosition is left as it is while the question is open, because pfnSelect reads the row
        // only when the answer comes.
        k.pfnSortStep(true);
      } else if (k.pConfirmation != nullptr) {
        T_NAV_CONF_vSetup(T_NAV_EDIT_pcText(k.pConfirmation, (U32)nCurrentLanguage()), k.pfnSelect,
                          T_NAV_vSWCancel);
        vPickTone(true);
      } else {
        // No tone here: the select function either hands over to the caller's action or sounds the
        // tone itself.
        k.pfnSelect();
      }
      return;
    case CURSOR_WEST:
      if (k.nPosition != -1)
        vPickTone(false);
      else
        k.pfnSortStep(false);
      return;
    default: return;
  }
}

// ---- Drawing ----------------------------------------------------------------------------------

struct PICK_PANEL {
  // Left edge and width in pixels; the panel's height and vertical place are fixed in vPickFrame.
  S32 x, w;
};

// The panel grows with the translated "Sort By" and stays centred on x 400: a title of 100 pixels
// gives x 255 and width 290, so the middle is 255 + 145.
PICK_PANEL PickPanel(U32 nLang) {
  const S32 t = (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, T_NAV_EDIT_pcText(Sort_By, nLang));
  // From a title of 602 pixels on, the panel stops growing and takes the fixed 792 pixels, still
  // centred on 400. Without this limit the left edge would go below 0 for longer titles.
  if (t + 188 > 789) return {4, 792};
  return {(612 - t) / 2 - 1, t + 190};
}

// Draws the panel from the outside in: three outlines, each a pixel inside the one before, then
// the filled ground. It must come before the rows, which are painted on that ground.
void vPickFrame(BITMAP* pBitmap, const PICK_PANEL& p, S32 nTop, U32 nCount) {
  // Each inset moves the corner in by that much and takes twice as much off both sizes: inset 3
  // starts at y 112 and is 290 high.
  const auto box = [&](int inset, U32 colour, U32 radius, bool bFilled) {
    const POINT a{p.x + inset, 109 + inset};
    const U32 w = (U32)(p.w - 2 * inset), h = (U32)(296 - 2 * inset);
    if (bFilled)
      G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[colour], &a, w, h, radius);
    else
      G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[colour], &a, w, h, radius);
  };
  box(0, 128, 4, false);
  box(1, 131, 4, false);
  box(2, 131, 2, false);
  box(3, 129, 2, true);
  // The title is shared by both pickers, so its language comes from the record of whichever screen
  // is open.
  T_NAV_vDrawTitleBoxString(pBitmap, T_NAV_EDIT_pcText(T_NAV_EDIT_pTitle(), T_NAV_EDIT_eState() ==
                                                                                   NAV_EDIT_SELECT_TWR_POINT
                                                                               ? s_TwrPointSel.nLang
                                                                               : s_WptSel.nLang));
  POINT tab{p.x + p.w - 2, 110};
  // Up is offered once the sort row has scrolled away, down while entries lie below the ninth row.
  // With nTop -1, 8 entries give 8 < 8, no arrow down; 9 entries give 8 < 9, one more row to
  // reach.
  T_NAV_vDrawScrollTab(pBitmap, &tab, nTop != -1 ? TRUE : FALSE, nTop + 9 < (S32)nCount ? TRUE : FALSE);
}

// Text baseline of visible row r. y grows upwards, so lower rows have smaller values: row 0 is at
// 372 and row 8 at 116, just above the panel's lower edge at 109.
S32 PickBaseline(S32 r) { return 372 - 32 * r; }

// Filled, so it has to be drawn before the row's text. The frame lies one pixel outside the fill
// on every side.
void vPickFocus(BITMAP* pBitmap, const PICK_PANEL& p, S32 y) {
  const POINT o{p.x + 6, y - 6}, f{p.x + 7, y - 5};
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &o, (U32)(p.w - 12), 23, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &f, (U32)(p.w - 14), 21, 2);
  U_MENU_vDrawArrowRight(pBitmap, POINT{p.x + p.w - 24, y - 3}, 17, gCOLOR_pcolColorTable[131]);
}

void vPickText(BITMAP* pBitmap, S32 x, S32 y, const char* pc, const FONT_DEF* font = std_16x17_font_def_ptr) {
  POINT a{x, y};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &a, font, pc);
}

// choices and values must both hold nChoices entries, and nChoices must be at least 1, since
// nChoices - 1 is unsigned and would wrap.
void vPickSortRow(BITMAP* pBitmap, const PICK_PANEL& p, S32 y, U32 nLang, const LANG_TEXT* choices, const U32* values,
                  U32 nChoices, U32 nCurrent, bool bFocused) {
  if (bFocused) vPickFocus(pBitmap, p, y);
  vPickText(pBitmap, p.x + 12, y, T_NAV_EDIT_pcText(Sort_By, nLang));
  S32 cw = 0;
  // Wide enough for every choice (not only the first three: a later one
  // would run out of the box), within the room "Sort By" leaves.
  for (U32 i = 0; i < nChoices; i++)
    cw = std::max(cw, (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, T_NAV_EDIT_pcText(choices[i], nLang)));
  // Four pixels of margin, then held between 120 and 144: a widest choice of 100 gives 104 and so
  // 120, one of 150 gives 154 and so 144.
  cw = std::min(std::max(cw + 4, 120), 144);
  M_SELECTION_BOX_PARAMETERS sel{};
  sel.pSelectionList = choices;
  sel.pSelectionValueArray = values;
  // An order beyond the choices shown selects the last of them instead of reading past the arrays.
  sel.CurSelection = (U8)std::min(nCurrent, nChoices - 1);
  sel.numberSelections = nChoices;
  const S32 innerRight = p.x + p.w - 4;
  // Placed from the right: the box's left edge moves with cw while its right side stays where it
  // is, 28 pixels kept beyond the choice's width.
  U_MENU_vDrawControlSelectionBox(pBitmap, POINT{innerRight - 28 - cw, y - 2}, sel.CurSelection, &sel, (U32)cw, 26,
                                  gCOLOR_pcolColorTable[bFocused ? 128 : 129]);
}

// The box under the list for the focused entry. It spans y 7 to 85, clear of the panel that starts
// at 109, and the text lines at 52 and 22 lie inside it.
void vPickDetailBox(BITMAP* pBitmap) {
  const POINT a0{209, 7}, a1{210, 8}, a2{211, 9};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &a0, 382, 78, 6);
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[131], &a1, 380, 76, 5);
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[131], &a2, 378, 74, 3);
}

// A line of the detail box: the left text from x 226, the right one ending
// at x 574, at least a blank apart, in the large font where both fit and
// the small one otherwise (a long date or a position of three-digit
// degrees in the large font runs past the middle and out of the box).
bool bPickLineFits(const FONT_DEF* font, const char* pcLeft, const char* pcRight) {
  const S32 wl = (S32)G_STRING_u32GetWidth(font, pcLeft), wr = (S32)G_STRING_u32GetWidth(font, pcRight);
  // With a blank of 10 pixels, texts of 180 and 150 end at 566 and fit; 180 and 160 end at 576 and
  // do not.
  return 226 + wl + (S32)G_STRING_u32GetWidth(font, " ") + wr <= 574;
}

// The right text is set to end at 574, but starts no nearer than a blank after the left one. A
// line too long even for the small font therefore runs on past 574 instead of overprinting the
// left text.
void vPickLine(BITMAP* pBitmap, S32 y, const char* pcLeft, const char* pcRight, const FONT_DEF* font) {
  const S32 wl = (S32)G_STRING_u32GetWidth(font, pcLeft), wr = (S32)G_STRING_u32GetWidth(font, pcRight);
  vPickText(pBitmap, 226, y, pcLeft, font);
  vPickText(pBitmap, std::max(574 - wr, 226 + wl + (S32)G_STRING_u32GetWidth(font, " ")), y, pcRight, font);
}

// The upper line: a position in chart metres in the picker's format and datum.
void vPickPosition(BITMAP* pBitmap, const POINT& mm, NAV_FORMAT_ENUM eFormat, U32 nLang) {
  POSITION pos{};
  // A point that cannot be converted leaves the upper line empty; the rest of the box is still
  // drawn.
  if (nv_MeterToDegr(&mm, &pos) != NV_SUCCESS) return;
  U32 u32Datum = 0;
  // Without a stored datum the position is shown in WGS84, as the conversion gave it.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr))
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, u32Datum);
  char sLat[U_NAV_POSITION_TEXT_SIZE], sLon[U_NAV_POSITION_TEXT_SIZE];
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, sLat, eFormat, nLang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, sLon, eFormat, nLang, IPS_SPACE);
  // One font for both halves, so that latitude and longitude match in size.
  const FONT_DEF* font = bPickLineFits(std_16x17_font_def_ptr, sLat, sLon) ? std_16x17_font_def_ptr
                                                                            : std_11x14_font_def_ptr;
  vPickLine(pBitmap, 52, sLat, sLon, font);
}

// The lower line: "Created: " + time, and the date ending at x 574; the
// seconds go first, then the large font, when the line does not fit.
void vPickCreated(BITMAP* pBitmap, U32 u32DateTime, U32 nLang) {
  char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "", line[80];
  const FONT_DEF* font = std_16x17_font_def_ptr;
  // Step 0 is the large font with seconds, step 1 the large font without, step 2 the small font
  // without. If none fits, the loop ends with the texts and font of step 2, the shortest form, and
  // these are drawn.
  for (int step = 0; step < 3; step++) {
    if (step == 2) font = std_11x14_font_def_ptr;
    T_INFO_vFormatTime((time_t)u32DateTime, step == 0 ? TRUE : FALSE, TRUE, sTime, sDate, nullptr);
    std::snprintf(line, sizeof line, "%s: %s", T_NAV_EDIT_pcText(Pick_Created, nLang), sTime);
    if (bPickLineFits(font, line, sDate)) break;
  }
  vPickLine(pBitmap, 22, line, sDate, font);
}

// Copies at most n bytes of a name the store or a card gave, terminated.
void vPickCopyName(char* pcOut, size_t nOut, const char* pc, size_t n) {
  // Stops at n bytes, at the end of the output or at the terminator, whichever comes first, so a
  // name filling its whole field without a terminator is not read beyond it. Null gives an empty
  // text. nOut must be at least 1 for the terminator.
  size_t i = 0;
  for (; pc != nullptr && i < n && i + 1 < nOut && pc[i] != '\0'; i++) pcOut[i] = pc[i];
  pcOut[i] = '\0';
}

}  // namespace

// ---- Openers ----------------------------------------------------------------------------------

BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_PICK_WAYPOINT_FP pfPicked, LANG_TEXT* pConfirmTitles,
                                        LANG_TEXT* pTitles, BOOLEAN bNetworked) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  s_bLakeListMode = FALSE;
  WPT_SEL& s = s_WptSel;
  s.eSortBy = std::min(ePickStoredOrder(), NAV_WPT_SORT_BY_WAYPOINTS);
  s.nCount = 0;
  T_NAV_vGetSortedWaypoints(s.eSortBy, &s.nCount, s.au16SortedIndexes, TRUE, bNetworked);
  // With no waypoint the screen is not opened, and FALSE lets the caller react.
  if (s.nCount == 0) return FALSE;
  s.nPosition = s.nTop = -1;
  s.ePosFormat = ePickPosFormat();
  s.nLang = (U32)nCurrentLanguage();
  // Exactly one of the two actions may be set: T_NAV_vSWSelect tries the lake action first, so one
  // left over from an earlier lake list would receive the waypoint.
  s.pSelectWaypoint = pfPicked;
  s.pSelectLake = nullptr;
  s.pConfirmation = pPickConfirmation(pConfirmTitles);
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_SELECT_WAYPOINT, pTitles != nullptr ? *pTitles : nullptr, T_NAV_EDIT_vRender);
  return TRUE;
}

BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(NAV_PICK_INDEX_FP pfPicked, LANG_TEXT* pConfirmTitles, LANG_TEXT* pTitles) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  s_bLakeListMode = TRUE;
  WPT_SEL& s = s_WptSel;
  // The list opens on A - F; when that group is empty, on the first group
  // that has lakes, so a chart whose lakes all begin further on still opens.
  s.eSortByLakeList = NAV_LAKELIST_SORT_BY_A_F;
  vPickRebuildLakes();
  // Each rebuild renews s.nCount, which ends the loop. With lakes only under S, the groups A-F,
  // G-L and M-R come up empty and the list opens on S-Z; Hi-Def is the last one tried.
  while (s.nCount == 0 && s.eSortByLakeList < NAV_LAKELIST_SORT_BY_HI_DEF) {
    s.eSortByLakeList = (NAV_LAKELIST_SORT_ORDER)(s.eSortByLakeList + 1);
    vPickRebuildLakes();
  }
  if (s.nCount == 0) {
    // Back to waypoint mode, as no lake list is open.
    s_bLakeListMode = FALSE;
    return FALSE;
  }
  s.nPosition = s.nTop = -1;
  s.ePosFormat = ePickPosFormat();
  s.nLang = (U32)nCurrentLanguage();
  s.pSelectWaypoint = nullptr;
  s.pSelectLake = pfPicked;
  s.pConfirmation = pPickConfirmation(pConfirmTitles);
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_SELECT_WAYPOINT, pTitles != nullptr ? *pTitles : nullptr, T_NAV_EDIT_vRender);
  return TRUE;
}

BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_PICK_POINT_FP pfPicked, LANG_TEXT* pConfirmTitles, LANG_TEXT* pTitles,
                                        BOOLEAN bNetworked, BOOLEAN bTreklaEnds) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  TWR_POINT_SEL& s = s_TwrPointSel;
  BOOLEAN bGlidra = FALSE;
  // A failed read counts as no Glidra, which also hides the Treklas order.
  if (!H_DATABASE_bFetchBoolean(FCID("GLNE"), &bGlidra, nullptr, nullptr)) bGlidra = FALSE;
  s.bGlidraConnected = bGlidra ? TRUE : FALSE;
  s_bLakeListMode = FALSE;
  s.bInclTrkqStartEnd = bTreklaEnds;
  s.eSortBy = ePickStoredOrder();
  // Has to come before the list is built. Without a Glidra a stored Treklas order is replaced by
  // Routes in this record only; the database keeps its value until the user changes the order.
  if (s.bGlidraConnected)
    T_NAV_vSetAllTreklaClosest();
  else if (s.eSortBy == NAV_WPT_SORT_BY_TREKLAS)
    s.eSortBy = NAV_WPT_SORT_BY_ROUTES;
  s.nCount = 0;
  T_NAV_vGetSortedPointsList(s.eSortBy, &s.nCount, s.atSortedList, TRUE, bNetworked, s.bGlidraConnected,
                             s.bInclTrkqStartEnd);
  s.nPosition = s.nTop = -1;
  s.ePosFormat = ePickPosFormat();
  s.nLang = (U32)nCurrentLanguage();
  s.pSelect = pfPicked;
  s.pConfirmation = pPickConfirmation(pConfirmTitles);
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_SELECT_TWR_POINT, pTitles != nullptr ? *pTitles : nullptr, T_NAV_EDIT_vRender);
  // Unlike the waypoint opener, this one has opened the screen even when the list is empty; the
  // result only tells whether there is a point to choose.
  return s.nCount != 0 ? TRUE : FALSE;
}

// ---- The lake list ----------------------------------------------------------------------------

int T_NAV_EDIT_nStrcmpIgnoreCase(const char* s1, const char* s2) {
  // Folds only the ASCII capitals. Other bytes are compared as unsigned values, so letters outside
  // ASCII sort after z whatever the language. Null counts as an empty text.
  const auto fold = [](unsigned char c) -> unsigned { return c >= 0x41 && c <= 0x5A ? c + 0x20u : c; };
  if (s1 == nullptr) s1 = "";
  if (s2 == nullptr) s2 = "";
  for (;; s1++, s2++) {
    const unsigned a = fold((unsigned char)*s1), b = fold((unsigned char)*s2);
    // A text that is the start of another sorts first: "Lake" against "lakes" are equal for four
    // letters, then 0 is less than 's', giving -1.
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

// In the form qsort expects: the arguments point to 16-bit record numbers, not to names.
int T_NAV_EDIT_nCompareLakeListItemsByName(const void* p1, const void* p2) {
  const U16 a = *static_cast<const U16*>(p1), b = *static_cast<const U16*>(p2);
  return T_NAV_EDIT_nStrcmpIgnoreCase(U_CHART_GENERIC_pcLakeListGetName(a), U_CHART_GENERIC_pcLakeListGetName(b));
}

// Collects the records of one group and sorts them by name, returning their count. pu16Indexes
// needs room for NAV_PICK_LIST_MAX entries. The source is a set of functions, so the filter does
// not depend on a chart card.
U32 T_NAV_EDIT_u32FilterLakes(const NAV_LAKE_SOURCE* pSource, NAV_LAKELIST_SORT_ORDER eSortBy, U16* pu16Indexes) {
  // First and last letter of the groups A-F, G-L, M-R and S-Z, indexed by the sort order's value;
  // they are lower case because the first letter is folded before the comparison.
  static const char kFirst[4] = {'a', 'g', 'm', 's'}, kLast[4] = {'f', 'l', 'r', 'z'};
  U32 n = 0;
  for (S32 i = 0; i < pSource->pfCount(); i++) {
    const char* pc = pSource->pfName(i);
    // Records without a name are left out of every group, Hi-Def included.
    if (pc == nullptr || pc[0] == '\0') continue;
    bool bKeep;
    if (eSortBy == NAV_LAKELIST_SORT_BY_HI_DEF) {
      bKeep = pSource->pfHiDef(i) != FALSE;
    } else {
      unsigned char c = (unsigned char)pc[0];
      if (c >= 'A' && c <= 'Z') c = (unsigned char)(c + 0x20);
      const int g = (int)eSortBy;
      // "Lake" folds to 'l' and falls in g to l. A name starting with a digit or a letter outside
      // ASCII is in no letter group and appears only under Hi-Def, if it is marked so.
      bKeep = g >= 0 && g < 4 && c >= kFirst[g] && c <= kLast[g];
    }
    if (!bKeep) continue;
    // Tested before the write, so n stays within the buffer and i within 16 bits. The cut comes
    // before sorting: the lakes kept are the first by record number, not by name.
    if (n >= NAV_PICK_LIST_MAX || i > 0xFFFF) {
      log_me("lake list: more lakes in one group than the list holds; it stops at %u lakes", (unsigned)n);
      break;
    }
    pu16Indexes[n++] = (U16)i;
  }
  // Two names are compared at once, so the source must keep the first readable while it gives the
  // second. Lakes of equal name come in no fixed order.
  std::sort(pu16Indexes, pu16Indexes + n, [pSource](U16 a, U16 b) {
    return T_NAV_EDIT_nStrcmpIgnoreCase(pSource->pfName(a), pSource->pfName(b)) < 0;
  });
  return n;
}

// The count goes into s_WptSel whichever buffer is passed, so the caller should pass that record's
// own buffer and hold 10 and 9.
void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U16* pu16Indexes) {
  static const NAV_LAKE_SOURCE kChart = {U_CHART_GENERIC_nLakeListGetNumberOfRecords,
                                         U_CHART_GENERIC_pcLakeListGetName, U_CHART_GENERIC_bLakeListIsHiDef};
  s_WptSel.nCount = T_NAV_EDIT_u32FilterLakes(&kChart, eSortBy, pu16Indexes);
}

// pcOut must have room for 64 characters. The name alone is written first and stays as the result
// whenever the code is not added.
void T_NAV_EDIT_vLakeRowText(S32 nLake, BOOLEAN bHiDefGroup, char* pcOut) {
  char name[41];
  vPickCopyName(name, sizeof name, U_CHART_GENERIC_pcLakeListGetName(nLake), 40);
  std::snprintf(pcOut, 64, "%s", name);
  // In the Hi-Def group every lake has the mark, so the code would say nothing there.
  if (bHiDefGroup || !U_CHART_GENERIC_bLakeListIsHiDef(nLake)) return;
  char code[16];
  vPickCopyName(code, sizeof code, U_CHART_GENERIC_pcLakeListGetHiDefCode(), 15);
  // The 3 is the blank and the two brackets. A name of 30 with a code of 6 makes 39 and is shown
  // whole; a name of 31 makes 40 and stands without its code.
  if (code[0] == '\0' || std::strlen(name) + 3 + std::strlen(code) > 39) return;
  std::snprintf(pcOut, 64, "%s (%s)", name, code);
}

void T_NAV_vCopyLakeListPoint(U32 u32Entry, POINT* pPoint, S32* ps32Scale) {
  // Entries above the largest S32 would turn negative in the cast below. On every early return
  // both outputs are left untouched, so the caller has to give them a value beforehand.
  if (pPoint == nullptr || ps32Scale == nullptr || u32Entry > 0x7FFFFFFFu) return;
  const S32 n = (S32)u32Entry;
  if (!U_CHART_GENERIC_bLakeListIsRecordValid(n)) return;
  L_MUTEX_Hold nav(RES_NAV_DATA);
  const POSITION pos{U_CHART_GENERIC_fLakeListGetLatitude(n), U_CHART_GENERIC_fLakeListGetLongitude(n)};
  POINT mm{};
  if (nv_DegrToMeter(&pos, &mm) != NV_SUCCESS) return;
  *pPoint = mm;
  *ps32Scale = (S32)U_CHART_GENERIC_fLakeListGetChartScale(n);
}

// ---- Actions ----------------------------------------------------------------------------------

void T_NAV_vSWSelect(void) {
  // Everything the action needs is copied out under 10, the screen is closed, and the action runs
  // after this function's hold has ended. Since the close comes first, a screen opened by the
  // action stays open.
  NAV_PICK_WAYPOINT_FP pWaypoint = nullptr;
  NAV_PICK_INDEX_FP pLake = nullptr;
  // 0xFFFF stands for no entry; it remains when the focus is on the sort row or beyond the list,
  // and then only the tone sounds.
  U16 u16Entry = 0xFFFF;
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    const WPT_SEL& s = s_WptSel;
    if (s.nPosition >= 0 && (U32)s.nPosition < s.nCount) u16Entry = s.au16SortedIndexes[s.nPosition];
    pWaypoint = s.pSelectWaypoint;
    pLake = s.pSelectLake;
    vPickCloseIfOpen(NAV_EDIT_SELECT_WAYPOINT);
  }
  if (u16Entry != 0xFFFF && pLake != nullptr)
    pLake(u16Entry);
  else if (u16Entry != 0xFFFF && pWaypoint != nullptr)
    pWaypoint(u16Entry);
  else
    vPickTone(true);
}

void T_NAV_vSelectTWRPoint(void) {
  // Differs from T_NAV_vSWSelect: the action runs with 10 held and before the picker is closed, so
  // it must not wait for a task that needs 10.
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  const TWR_POINT_SEL& s = s_TwrPointSel;
  if (s.pSelect != nullptr && s.nPosition >= 0 && (U32)s.nPosition < s.nCount) {
    // The action gets a copy, so it may rebuild the list without changing its own argument. The
    // pointer is valid only during the call.
    ST_POINT_TYPE_INDEX chosen = s.atSortedList[s.nPosition];
    s.pSelect(&chosen);
  } else {
    vPickTone(true);
  }
  // Closes only if the point picker is still the open screen; another one opened by the action is
  // left in place.
  vPickCloseIfOpen(NAV_EDIT_SELECT_TWR_POINT);
}

// The no answer for both pickers. Nothing but the screen is closed: an order already changed on
// the sort row stays stored.
void T_NAV_vSWCancel(void) {
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    const NAV_EDIT_STATE e = T_NAV_EDIT_eState();
    if (e == NAV_EDIT_SELECT_WAYPOINT || e == NAV_EDIT_SELECT_TWR_POINT) T_NAV_EDIT_vCloseScreen();
  }
  vPickTone(true);
}

// ---- The frame's share ------------------------------------------------------------------------

void T_NAV_EDIT_vPickerKeys(const MSG_KEY_CHANGE* pKey) {
  // Leaves at once without asking, as a picker holds no unsaved input.
  if (pKey->key == KEY_MASK_EXIT) {
    T_NAV_EDIT_vCloseScreen();
    vPickTone(true);
    return;
  }
  // The open screen decides which record the keys work on. The record's position and top are
  // passed by reference, so the moves take effect in it.
  if (T_NAV_EDIT_eState() == NAV_EDIT_SELECT_TWR_POINT) {
    TWR_POINT_SEL& s = s_TwrPointSel;
    vPickerCursor(pKey, {s.nPosition, s.nTop, s.nCount, false, vPointSortStep, s.pConfirmation, T_NAV_vSelectTWRPoint});
  } else {
    WPT_SEL& s = s_WptSel;
    // Of the three lists only the lake list wraps at its ends.
    vPickerCursor(pKey, {s.nPosition, s.nTop, s.nCount, s_bLakeListMode != FALSE, vWaypointSortStep, s.pConfirmation,
                         T_NAV_vSWSelect});
  }
}

// Called with 10 held, which keeps s_WptSel steady; 9 is added for the rows because names and
// waypoint pointers are read from the store and the chart while drawing.
void T_NAV_vSelectWaypointRender(BITMAP* pBitmap) {
  const WPT_SEL& s = s_WptSel;
  const bool bLake = s_bLakeListMode != FALSE;
  const PICK_PANEL p = PickPanel(s.nLang);
  vPickFrame(pBitmap, p, s.nTop, s.nCount);
  L_MUTEX_Hold nav(RES_NAV_DATA);
  for (S32 r = 0; r < 9; r++) {
    // e is the entry on visible row r. The sort row scrolls with the list: it appears on row 0
    // only while nTop is -1.
    const S32 e = s.nTop + r, y = PickBaseline(r);
    if (e < -1 || e >= (S32)s.nCount) continue;
    if (e == -1) {
      if (bLake)
        vPickSortRow(pBitmap, p, y, s.nLang, aSortByChoicesLakeList, aSortByValuesLakeList, 5,
                     (U32)s.eSortByLakeList, s.nPosition == -1);
      else
        vPickSortRow(pBitmap, p, y, s.nLang, aSortByChoices, aSortByValues, 3, (U32)s.eSortBy, s.nPosition == -1);
      continue;
    }
    if (e == s.nPosition) vPickFocus(pBitmap, p, y);
    char text[64] = "";
    const U16 id = s.au16SortedIndexes[e];
    if (bLake) {
      T_NAV_EDIT_vLakeRowText(id, s.eSortByLakeList == NAV_LAKELIST_SORT_BY_HI_DEF ? TRUE : FALSE, text);
    } else if (const WAYPOINT* w = T_NAV_pGetWaypoint(id)) {
      // A waypoint the store no longer has gives a null pointer and an empty row, so the other
      // rows keep their places.
      vPickCopyName(text, sizeof text, w->sName, sizeof w->sName);
    }
    vPickText(pBitmap, p.x + 12, y, text);
  }
  // On the sort row, or with a position the list does not reach, there is no entry to describe and
  // no detail box.
  if (s.nPosition < 0 || (U32)s.nPosition >= s.nCount) return;
  vPickDetailBox(pBitmap);
  const U16 id = s.au16SortedIndexes[s.nPosition];
  if (bLake) {
    char info[64];
    vPickCopyName(info, sizeof info, U_CHART_GENERIC_pcLakeListGetInfo1(id), 63);
    // The chart's own first line takes precedence; the position is shown only where that line is
    // empty.
    if (info[0] != '\0') {
      vPickText(pBitmap, 226, 52, info);
    } else {
      const POSITION pos{U_CHART_GENERIC_fLakeListGetLatitude(id), U_CHART_GENERIC_fLakeListGetLongitude(id)};
      POINT mm{};
      // Goes through chart metres because vPickPosition takes them, so that lakes get the same
      // datum and format as waypoints.
      if (nv_DegrToMeter(&pos, &mm) == NV_SUCCESS) vPickPosition(pBitmap, mm, s.ePosFormat, s.nLang);
    }
    vPickCopyName(info, sizeof info, U_CHART_GENERIC_pcLakeListGetInfo2(id), 63);
    vPickText(pBitmap, 226, 22, info);
  } else if (const WAYPOINT* w = T_NAV_pGetWaypoint(id)) {
    vPickPosition(pBitmap, w->pt, s.ePosFormat, s.nLang);
    vPickCreated(pBitmap, w->u32DateTime, s.nLang);
  }
}

// The counterpart of T_NAV_vSelectWaypointRender for points, under the same locks; names, dates
// and positions come from the store by the entry's type and index.
void T_NAV_vSelectTWRPointRender(BITMAP* pBitmap) {
  const TWR_POINT_SEL& s = s_TwrPointSel;
  const PICK_PANEL p = PickPanel(s.nLang);
  vPickFrame(pBitmap, p, s.nTop, s.nCount);
  L_MUTEX_Hold nav(RES_NAV_DATA);
  for (S32 r = 0; r < 9; r++) {
    const S32 e = s.nTop + r, y = PickBaseline(r);
    if (e < -1 || e >= (S32)s.nCount) continue;
    if (e == -1) {
      vPickSortRow(pBitmap, p, y, s.nLang, aSortByChoices, aSortByValues, s.bGlidraConnected ? 7 : 6,
                   (U32)s.eSortBy, s.nPosition == -1);
      continue;
    }
    if (e == s.nPosition) vPickFocus(pBitmap, p, y);
    char text[64] = "";
    T_NAV_vGetTwrPointName(&s.atSortedList[e], text, (int)sizeof text, TRUE);
    // Ends the text whatever the store wrote, so that drawing cannot read past the buffer.
    text[sizeof text - 1] = '\0';
    vPickText(pBitmap, p.x + 12, y, text);
  }
  if (s.nPosition < 0 || (U32)s.nPosition >= s.nCount) return;
  vPickDetailBox(pBitmap);
  // Preset, so that the lines below draw from defined values even if the store does not fill them
  // in.
  U32 u32DateTime = 0;
  POINT pt{};
  T_NAV_vGetTwrPointDateTime(&s.atSortedList[s.nPosition], &u32DateTime, &pt);
  vPickPosition(pBitmap, pt, s.ePosFormat, s.nLang);
  vPickCreated(pBitmap, u32DateTime, s.nLang);
}

// ---- Tests' view ------------------------------------------------------------------------------

NAV_PICK_VIEW T_NAV_EDIT_PickView(BOOLEAN bPoint) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  NAV_PICK_VIEW v{};
  if (bPoint) {
    const TWR_POINT_SEL& s = s_TwrPointSel;
    // Filled by position, so the values must follow the order of NAV_PICK_VIEW's fields. The point
    // picker has no lake group; A-F only fills the place.
    v = {s.nPosition, s.nTop, s.nCount, s.eSortBy, NAV_LAKELIST_SORT_BY_A_F, s.ePosFormat, s_bLakeListMode,
         s.bGlidraConnected, s.bInclTrkqStartEnd};
  } else {
    const WPT_SEL& s = s_WptSel;
    v = {s.nPosition, s.nTop, s.nCount, s.eSortBy, s.eSortByLakeList, s.ePosFormat, s_bLakeListMode, FALSE, FALSE};
  }
  return v;
}

U16 T_NAV_EDIT_u16PickEntry(U32 n) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  // Past the end the result is 0xFFFF, the same mark for no entry that T_NAV_vSWSelect uses.
  return n < s_WptSel.nCount ? s_WptSel.au16SortedIndexes[n] : (U16)0xFFFF;
}

ST_POINT_TYPE_INDEX T_NAV_EDIT_PickPoint(U32 n) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  // Past the end the result is a zeroed entry, which cannot be told from a real one of the same
  // values; compare n with the view's count first.
  return n < s_TwrPointSel.nCount ? s_TwrPointSel.atSortedList[n] : ST_POINT_TYPE_INDEX{};
}
