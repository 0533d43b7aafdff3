// The instrumentation row, the bars above it, the cursor bars and the room
// the row takes. Everything is read from the database at each frame; the
// functions run on the view task's thread.
#include "ui/t_info_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "ui/t_view.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_draw.h"
#include "ui/t_info_sources.h"
#include "ui/t_info_texts.h"

// Each id is a slot: a database item whose value is the id of a readout definition, which
// readoutOf follows. The order is the order on screen, so index k is the box that starts at x =
// 160 * k.
const FOURCHARID fcidSelectionNavigation[INFO_NUM_BOXES] = {FCID("SC50"), FCID("SC51"), FCID("SC52"), FCID("SC53"),
                                                            FCID("SC54")};
const FOURCHARID fcidSelectionSonar[INFO_NUM_BOXES] = {FCID("SC55"), FCID("SC56"), FCID("SC57"), FCID("SC58"),
                                                       FCID("SC59")};
// Holds the same five ids as the sonar table. pSlots, and with it the room and width functions,
// consults the sonar table and not this one, so the two must stay equal for the chart's row to
// match the room kept for it.
const FOURCHARID fcidSelectionTrackChart[INFO_NUM_BOXES] = {FCID("SC55"), FCID("SC56"), FCID("SC57"), FCID("SC58"),
                                                            FCID("SC59")};

using namespace t_info_draw;

namespace {

// Row geometry.
constexpr S32 BOX_PITCH = 160;
// Two pixels less than the pitch: the gap at the right of a box, columns 158 and 159 of its band,
// takes the separator drawn with the next box. Five pitches of 160 fill the 800 pixels of the
// screen.
constexpr S32 BOX_WIDTH = 158;
// The 3 pixel line on top of a box occupies rows 101 to 103, so box and line together are 104
// high. The heights 97, 104 and 208 written out further down follow from this and must change with
// it.
constexpr S32 BOX_HEIGHT = 101;
constexpr S32 SCREEN_WIDTH = 800;
constexpr S32 SPLIT_SLOT_WIDTH = 160;
// The widest a single box reaches: its 160 pixel pitch plus two columns of the closing edge when
// the next box is absent. For box 0 that edge covers columns 158 to 160 and the ground line beside
// it column 161.
constexpr S32 BOX_BAND_WIDTH = 162;

// The cursor bar along the top edge.
constexpr S32 CURSOR_BAR_Y = 554;
// 554 + 46 = 600, the top of the screen, as y grows upwards. The 3 pixel line at 551 touches the
// bar's lower edge, and the icon centre 577 is 554 plus half of 46.
constexpr S32 CURSOR_BAR_HEIGHT = 46;
constexpr S32 CURSOR_LINE_Y = 551;
constexpr S32 CURSOR_ICON_CENTRE_Y = 577;
constexpr S32 CURSOR_LABEL_TOP = 598;
constexpr S32 POSITION_BOX_HEIGHT = 23;

// The man-overboard bar's sections: a label stands this far in, its values
// at least this far after it, and end this far before the next red line.
constexpr S32 MOB_BAR_INDENT = 8;
constexpr S32 MOB_BAR_GAP = 6;
constexpr S32 MOB_BAR_END = 4;

// Marks "no waypoint" in the index items. It is also passed as the default when such an item is
// read, so a missing item and an empty one take the same path.
constexpr U32 NO_INDEX = 0xFFFF;
constexpr S32 GLIDRA_MODE_RECORDING = 4;
constexpr S32 GLIDRA_MODE_REVERSE = 1;
constexpr S32 GLIDRA_MODE_FORWARD = 2;
constexpr size_t WAYPOINT_NAME_LIMIT = 12;  // 11 characters and the terminator

// The window being drawn (the view task's thread only).
SPLIT_WINDOW_TYPE s_eDrawnWindow = SPLIT_FULL_WINDOW;

void vIcon(BITMAP* p, const ICON* pIcon, S32 x, S32 y) {
  const POINT at = {x, y};
  G_ICON_vPut(p, pIcon, &at);
}

void vIconCentred(BITMAP* p, const ICON* pIcon, S32 x, S32 y) {
  vIcon(p, pIcon, x - (S32)G_ICON_u32GetWidth(pIcon) / 2, y - (S32)G_ICON_u32GetHeight(pIcon) / 2);
}

S32 nWidth(const FONT_DEF* pFont, const char* pc) { return (S32)G_STRING_u32GetWidth(pFont, pc); }

bool bNavigating(void) { return bTrue(FCID("INIP"), true); }

// The readout a slot names.
struct READOUT {
  enum { NONE, DATA, DRAW, OTHER } kind = NONE;
  FOURCHARID fcidData = 0;
  bool bDataExists = false;
  INFO_READOUT_DRAW_FUNCTION* pfnDraw = nullptr;
};

// Takes two steps: the slot must hold a nonzero id, and the item with that id is the definition,
// whose own data type decides the kind. A pointer is a draw function and another id is a data
// item. If either fetch fails, or the slot has another type, the result stays NONE.
READOUT readoutOf(FOURCHARID fcidSlot) {
  READOUT r;
  DB_DATA_TYPE v{}, d{};
  DB_ATTRIBUTES a{}, da{};
  if (!H_DATABASE_bFetch(fcidSlot, &v, nullptr, &a) || a.DataType != D_FCID || v.u32Val == 0) return r;
  if (!H_DATABASE_bFetch(v.u32Val, &d, nullptr, &da)) return r;
  if (da.DataType == D_POINTER) {
    r.kind = READOUT::DRAW;
    // The database stores an untyped pointer, so nothing checks the signature here. Whoever stores
    // a D_POINTER definition must store a function of exactly the INFO_READOUT_DRAW_FUNCTION type,
    // since the row calls it through this cast.
    r.pfnDraw = reinterpret_cast<INFO_READOUT_DRAW_FUNCTION*>(d.vpPointer);
  } else if (da.DataType == D_FCID) {
    r.kind = READOUT::DATA;
    r.fcidData = d.u32Val;
    r.bDataExists = H_DATABASE_bFetch(d.u32Val, nullptr, nullptr, nullptr) != FALSE;
  } else {
    // A definition of another type still counts as showing, so the room functions keep space for
    // it, although the row draws nothing in its box. bDrawable is the stricter test and rejects
    // it.
    r.kind = READOUT::OTHER;
  }
  return r;
}

// The slot names a readout definition that exists.
bool bShows(FOURCHARID fcidSlot) { return readoutOf(fcidSlot).kind != READOUT::NONE; }

// The slot's readout can be drawn: a draw function, or a data item that exists.
bool bDrawable(FOURCHARID fcidSlot) {
  const READOUT r = readoutOf(fcidSlot);
  return r.kind == READOUT::DRAW || (r.kind == READOUT::DATA && r.bDataExists);
}

// The slots of the rows: the navigation boxes while navigating.
const FOURCHARID* pSlots(void) { return bNavigating() ? fcidSelectionNavigation : fcidSelectionSonar; }

// An index outside the row is simply "not shown". Callers depend on this, because a split at the
// right screen edge gives 800 / 160 = 5, one past the last slot.
bool bSlotShows(const FOURCHARID* pSlots, S32 i) { return i >= 0 && i < INFO_NUM_BOXES && bShows(pSlots[i]); }

// Whether any (bAll FALSE) or every (bAll TRUE) slot from first to last shows.
bool bSlotsShow(const FOURCHARID* pSlots, S32 first, S32 last, bool bAll) {
  first = std::max(first, 0);
  last = std::min(last, INFO_NUM_BOXES - 1);
  // An empty range answers like an empty set: TRUE for "every slot", FALSE for "any slot". The
  // clamping above can produce one, for example first = 5 with last cut to 4.
  if (first > last) return bAll;
  // The first slot that differs from bAll settles the answer. With bAll TRUE a single hidden slot
  // gives false; with bAll FALSE a single shown slot gives true.
  for (S32 i = first; i <= last; i++)
    if (bSlotShows(pSlots, i) != bAll) return !bAll;
  return bAll;
}

// The box under the split of the view whose percentage is fcidPercent.
S32 nSplitSlot(FOURCHARID fcidPercent) {
  // A left pane 400 pixels wide gives 400 / 160 = 2, the box covering x = 320 to 479, which is the
  // one the split line runs through. A missing percentage is read as 0. The result can be 5 and
  // must be range-checked by the user of it.
  return T_VIEW_s32SplitViewLeftWidth(SCREEN_WIDTH, s32Or(fcidPercent, 0)) / SPLIT_SLOT_WIDTH;
}

// Tenths in the smaller digits for the values that have them.
const FONT_DEF* pTenthsFontOf(FOURCHARID fcid) {
  // Readouts not listed get the large value font for their decimals too, which makes the decimals
  // look like the rest of the number. A new readout that needs small tenths in the row has to be
  // added here.
  static const FOURCHARID small[] = {FCID("ISPD"), FCID("ISOG"), FCID("ISTW"), FCID("ITMP"),
                                     FCID("ITMS"), FCID("ITMT"), FCID("IVLT"), FCID("IDEP"),
                                     FCID("IVMG"), FCID("IRTP"), FCID("IRTS")};
  return std::find(std::begin(small), std::end(small), fcid) != std::end(small) ? f18x32_font_def_ptr
                                                                                 : f34x62_font_def_ptr;
}

bool bDarkColours(void) { return T_INFO_bIsRadarInfoView() || T_INFO_bIsMssView(); }

// The window's own layer takes precedence over the current view, because a window may be drawn for
// a layer other than the one the view reports.
LAYER_ID eLayerOf(WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  return pWindowSpec != nullptr ? pWindowSpec->currentLayer : T_INFO_eCurrentView();
}

// ---- The cursor bars --------------------------------------------------------------

// One column of a cursor bar, laid out from the bar's right end leftwards.
struct COLUMN {
  // The kind decides which members count: DIGITS reads fcid, the two zoom kinds read s32Zoom, and
  // POSITION reads neither, as its two items are fixed in vDrawColumn. A null pLabel means that no
  // label is put in the top right corner.
  enum { DIGITS, POSITION, ZOOM, BEARING_AND_ZOOM } kind;
  LANG_TEXT pLabel;
  FOURCHARID fcid;
  S32 s32Zoom;
};

// The bar always starts at the left screen edge. Ink and box style are separate on purpose of
// layout: the radar bar has white ink with bDarkBoxes false, and the MSS bar has both.
struct CURSOR_BAR {
  S32 s32Width;      // the bar from x = 0
  S32 s32Column;     // width of each column; the first takes what the bar has over
  U32 u32Ink;        // labels and separators
  bool bDarkBoxes;   // the boxes of the dark views
};

// Draws one column whose left edge is x and whose width is w. The label is right-aligned against x
// + w and hangs from row 598, so its y is that row less the font's core height; the content is
// then drawn from the left edge.
void vDrawColumn(BITMAP* p, const CURSOR_BAR& bar, const COLUMN& c, S32 x, S32 w, U32 nLang) {
  const FONT_DEF* pLabelFont = std_11x14_font_def_ptr;
  const S32 uh = (S32)G_FONTS_u32GetCoreHeight(pLabelFont);
  const S32 y = CURSOR_BAR_Y;
  if (c.pLabel != nullptr) {
    const char* pc = pcText(c.pLabel, nLang);
    vPutText(p, bar.u32Ink, x + w - nWidth(pLabelFont, pc), CURSOR_LABEL_TOP - uh, pLabelFont, pc);
  }
  switch (c.kind) {
    case COLUMN::DIGITS:
      if (bar.bDarkBoxes)
        T_INFO_nDrawBlackDigitsInfoBox(p, w, CURSOR_BAR_HEIGHT, x, y, c.fcid, f18x32_font_def_ptr, pLabelFont,
                                       f18x32_font_def_ptr, DONT_FORCE, IBS_NONE, JUSTIFY_LEFT, nLang);
      else
        T_INFO_nDrawDigitsInfoBox(p, w, CURSOR_BAR_HEIGHT, x, y, c.fcid, f18x32_font_def_ptr, pLabelFont,
                                  f18x32_font_def_ptr, DONT_FORCE, IBS_NONE, JUSTIFY_LEFT, nLang);
      break;
    case COLUMN::POSITION: {
      // Latitude above longitude, each box as wide as its text, centred.
      const FONT_DEF* pFont = std_16x17_font_def_ptr;
      const FOURCHARID ids[2] = {FCID("ICTD"), FCID("ICND")};
      for (int i = 0; i < 2; i++) {
        char acValue[INFO_VALUE_TEXT_SIZE];
        S32 vw = 0;
        // The text is measured first because the box is to be exactly as wide as it. A result of 0
        // means the item does not exist, and that half of the position is skipped while the other
        // is still drawn. The limit of 16 characters leaves the buffer's last byte for the
        // terminator.
        if (T_INFO_nInfoStrings(acValue, nullptr, nullptr, 0, ids[i], pFont, pFont, pFont, DONT_FORCE, nLang,
                                INFO_VALUE_TEXT_SIZE - 1, &vw, nullptr) == 0)
          continue;
        T_INFO_nDrawDigitsInfoBox(p, vw, POSITION_BOX_HEIGHT, x + (w - vw) / 2, i == 0 ? y + 21 : y, ids[i], pFont,
                                  pFont, pFont, DONT_FORCE, IBS_NONE, INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
      }
      break;
    }
    case COLUMN::ZOOM: {
      // Twelve bytes hold the longest 32-bit number, "-2147483648", with its terminator.
      char acZoom[12];
      snprintf(acZoom, sizeof acZoom, "%d", (int)c.s32Zoom);
      POINT at = {x + 4, y + 4};
      G_STRING_vPut(p, colorOf(bar.u32Ink), &at, f18x32_font_def_ptr, acZoom);
      // The point was handed to G_STRING_vPut by address and its x is read again here, so this
      // text must come after the factor and cannot be moved above it.
      vPutText(p, bar.u32Ink, at.x + 2, y + 6, pLabelFont, pcText(Info_Zoom_x, nLang));
      break;
    }
    case COLUMN::BEARING_AND_ZOOM: {
      // Bearing in the upper half, the zoom factor centred in the lower.
      const S32 half = CURSOR_BAR_HEIGHT / 2;
      const char* pcBrg = pcText(Info_BRG, nLang);
      vPutText(p, bar.u32Ink, x + 4, y + half + 6, pLabelFont, pcBrg);
      T_INFO_nDrawDigitsInfoBox(p, 0, half, x + 8 + nWidth(pLabelFont, pcBrg), y + half, FCID("ICBH"), pLabelFont,
                                pLabelFont, pLabelFont, DONT_FORCE, IBS_NONE, JUSTIFY_LEFT, nLang);
      vFill(p, bar.u32Ink, x, y + half - 1, w, 2);
      char acZoom[40];
      snprintf(acZoom, sizeof acZoom, "%s %dx", pcText(Info_Zoom, nLang), (int)c.s32Zoom);
      vPutText(p, bar.u32Ink, x + (w - nWidth(pLabelFont, acZoom)) / 2, y + 6, pLabelFont, acZoom);
      break;
    }
  }
}

// The columns from the right end of the bar, each with a separator on its
// left, then the cursor icon left of the last one.
void vDrawColumns(BITMAP* p, const CURSOR_BAR& bar, const COLUMN* pColumns, size_t n, const ICON* pIcon, U32 nLang) {
  const S32 cw = (S32)G_ICON_u32GetWidth(&Cursor_icon);
  // What remains after n columns with their 2 pixel separators, the cursor icon and 8 pixels
  // around it. For the chart bar this is the remainder of (786 - cw) / 3, so 0 to 2 pixels; for
  // the short sonar bar it can be a whole column when the depth is left out. It turns negative
  // when there are more columns than the width was computed for.
  const S32 s32Spare = bar.s32Width - (S32)n * (bar.s32Column + 2) - cw - 8;
  S32 e = bar.s32Width;
  for (size_t i = 0; i < n; i++) {
    // Just the rightmost column is widened, and never narrowed: a negative spare counts as 0, and
    // the columns then reach further to the left instead.
    const S32 w = bar.s32Column + (i == 0 ? std::max(s32Spare, 0) : 0);
    vDrawColumn(p, bar, pColumns[i], e - w, w, nLang);
    // e is the left end of what is already drawn. It moves past the column and its separator, so
    // after the loop it marks the last separator, and the icon is placed 4 pixels to the left of
    // that.
    e -= w + 2;
    vFill(p, bar.u32Ink, e, CURSOR_BAR_Y, 2, CURSOR_BAR_HEIGHT);
  }
  // The place is computed with the width of Cursor_icon whichever icon is passed, so the bar's
  // layout does not depend on the icon. A null icon leaves the space empty.
  if (pIcon != nullptr) vIcon(p, pIcon, e - 4 - cw, CURSOR_ICON_CENTRE_Y - (S32)G_ICON_u32GetHeight(pIcon) / 2);
}

// Draws the zoom windows first, because their results decide how many columns the bar has and
// whether a cursor is drawn. It then paints the bar, fills the columns from right to left and puts
// the cursor on the picture.
void vSonarCursorBar(BITMAP* p, WINDOW_SPECIFICATION_POINTER pWindowSpec, U32 nLang) {
  const S32 cw = (S32)G_ICON_u32GetWidth(&Cursor_icon);
  const S32 q = (780 - cw) / 4;
  S32 s32SiZoom = 0, s32DiZoom = 0, s32Offset = 0;
  const bool bSi = T_INFO_pSources()->pfnDrawSiZoomWindow(p, pWindowSpec, &s32SiZoom, &s32Offset) != FALSE;
  const bool bDi = T_INFO_pSources()->pfnDrawDiZoomWindow(p, pWindowSpec, &s32DiZoom, &s32Offset) != FALSE;
  const bool bZoom = bSi || bDi;
  COLUMN columns[5];
  size_t n = 0;
  CURSOR_BAR bar = {0, q, COLOR_INFO_TEXT, false};
  if (!bTrue(FCID("ICLV"))) {
    // Sized for cursor depth and bottom depth, plus one column when a zoom window is open. If the
    // bottom depth is absent, vDrawColumns gives its q + 2 pixels to the first column, so the bar
    // keeps its width while the depth comes and goes.
    bar.s32Width = (q + 2) * (bZoom ? 3 : 2) + cw + 8;
    T_INFO_vDrawInfoBar(p, bar.s32Width, CURSOR_BAR_HEIGHT, 0, CURSOR_BAR_Y, IBS_WHITE_BAR);
    vFill(p, COLOR_INFO_TEXT, 0, CURSOR_LINE_Y, bar.s32Width, 3, true);
    vFill(p, COLOR_INFO_TEXT, bar.s32Width, CURSOR_LINE_Y, 3, 49, true);
    if (bSi) columns[n++] = {COLUMN::ZOOM, Info_Zoom, 0, s32SiZoom};
    if (bDi) columns[n++] = {COLUMN::ZOOM, Info_Zoom, 0, s32DiZoom};
    BOOLEAN bValid = FALSE;
    U32 u32Depth = 0;
    // The depth gets a column when it can be read, is fresh and is not zero; otherwise the column
    // is left out rather than shown empty.
    if (H_DATABASE_bFetchU32(FCID("ICDP"), &u32Depth, &bValid, nullptr) && bValid && u32Depth != 0)
      columns[n++] = {COLUMN::DIGITS, Info_Depth, FCID("ICDP"), 0};
    columns[n++] = {COLUMN::DIGITS, Info_Cursor, FCID("ICCD"), 0};
  } else {
    // The sum is always 800: cw + 20 + (780 - cw), with the division's remainder added back. With
    // an icon 24 wide, q is 189 and the width 24 + 20 + 756 + 0 = 800.
    bar.s32Width = cw + 20 + 4 * q + (780 - cw) % 4;
    T_INFO_vDrawInfoBar(p, bar.s32Width, CURSOR_BAR_HEIGHT, 0, CURSOR_BAR_Y, IBS_WHITE_BAR);
    vFill(p, COLOR_INFO_TEXT, 0, CURSOR_LINE_Y, bar.s32Width, 3);
    // Bearing and zoom share one column, so this bar has four columns with or without zoom. When
    // both zoom windows are open, the Si factor is the one shown.
    if (bZoom)
      columns[n++] = {COLUMN::BEARING_AND_ZOOM, nullptr, FCID("ICBH"), bSi ? s32SiZoom : s32DiZoom};
    else
      columns[n++] = {COLUMN::DIGITS, Info_Bearing, FCID("ICBH"), 0};
    columns[n++] = {COLUMN::DIGITS, Info_Distance, FCID("ICBD"), 0};
    columns[n++] = {COLUMN::DIGITS, Info_Depth, FCID("ICDP"), 0};
    columns[n++] = {COLUMN::DIGITS, Info_Cursor, FCID("ICCD"), 0};
  }
  vDrawColumns(p, bar, columns, n, &Cursor_icon, nLang);
  if (!bZoom) T_INFO_vDrawCursor(p, nLang, FALSE);
  // Called a second time after the bar and the cursor, so that whatever it paints ends up above
  // them. The first call was needed earlier for its result.
  T_INFO_pSources()->pfnDrawDiZoomWindow(p, pWindowSpec, &s32DiZoom, &s32Offset);
}

void vChartCursorBar(BITMAP* p, U32 nLang) {
  const bool bRadar = T_INFO_bIsRadarInfoView() != FALSE;
  const bool bDark = bRadar || T_INFO_bIsMssView();
  const S32 cw = (S32)G_ICON_u32GetWidth(&Cursor_icon);
  const S32 q = (786 - cw) / 3;
  // Adds up to 800 for any icon width up to 786: cw + 14 + (786 - cw). The remainder of the
  // division, at most 2, goes to the bearing column as its spare.
  const CURSOR_BAR bar = {cw + 14 + 3 * q + (786 - cw) % 3, q, bDark ? COLOR_WHITE : COLOR_INFO_TEXT, false};
  T_INFO_vDrawInfoBar(p, bar.s32Width, CURSOR_BAR_HEIGHT, 0, CURSOR_BAR_Y, bDark ? IBS_ALWAYS_BLACK_BAR : IBS_WHITE_BAR);
  vFill(p, bar.u32Ink, 0, CURSOR_LINE_Y, bar.s32Width, 3);
  const COLUMN columns[] = {{COLUMN::DIGITS, Info_Bearing, FCID("ICBH"), 0},
                            {COLUMN::DIGITS, Info_Distance, FCID("ICBD"), 0},
                            {COLUMN::POSITION, nullptr, 0, 0}};
  vDrawColumns(p, bar, columns, std::size(columns), bRadar ? &RadarCursor_icon : &Cursor_icon, nLang);
  // Outside the radar view the shared cursor function does the drawing, with the waypoint cursor
  // allowed. The radar view draws its own below, since its plain cursor is a different icon.
  if (!bRadar) {
    T_INFO_vDrawCursor(p, nLang, TRUE);
    return;
  }
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) || !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
    return;
  // A missing ICTI is read as NO_INDEX and gives the plain radar cursor; any other index gives the
  // waypoint cursor.
  vIconCentred(p, (U32)s32Or(FCID("ICTI"), NO_INDEX) != NO_INDEX ? &Waypointcursor_icon : &RadarCursor_icon, x, y);
}

// ---- Navigation marks ---------------------------------------------------------------

// The name (at most 11 characters) and icon of a stored waypoint.
void vWaypoint(U32 u32Index, char* pcName, const ICON** ppIcon) {
  T_INFO_pSources()->pfnCopyWaypointName(u32Index, pcName, WAYPOINT_NAME_LIMIT);
  // Ends the name whatever the callback wrote. Since this stores to byte 11, pcName must have room
  // for at least 12 bytes.
  pcName[WAYPOINT_NAME_LIMIT - 1] = 0;
  *ppIcon = T_INFO_pSources()->pfnWaypointIcon(u32Index);
}

// The icon of the destination waypoint centred in the bar's 48 x 51 square.
void vDestinationIcon(BITMAP* p, S32 x, S32 y) {
  U32 u32Index = NO_INDEX;
  if (!H_DATABASE_bFetchU32(FCID("IDWP"), &u32Index, nullptr, nullptr) || u32Index == NO_INDEX) return;
  const ICON* pIcon = T_INFO_pSources()->pfnWaypointIcon(u32Index);
  if (pIcon == nullptr) return;
  // The square runs from x + 3 to x + 50, just before the red line at x + 51. A 32 x 32 icon lands
  // at x + 3 + 8 and y + 9, the odd pixel being dropped by the division.
  vIcon(p, pIcon, x + 3 + (48 - (S32)G_ICON_u32GetWidth(pIcon)) / 2, y + (51 - (S32)G_ICON_u32GetHeight(pIcon)) / 2);
}

// With an anchor given, the next bar is stacked above the box: a box 40 high moves an anchor from
// y = 104 to 148. A null anchor leaves the bar's place alone, for boxes that stand elsewhere.
void vDrawRadarBox(BITMAP* p, S32 x, S32 y, POINT* pAnchorToRaise) {
  const U32 u32Height = T_INFO_pSources()->pfnDrawRadarReadoutBox(p, x, y);
  if (pAnchorToRaise != nullptr) pAnchorToRaise->y += (S32)u32Height + 4;
}

// Draws what stands directly above the row: the radar box, then the waypoint bar or the
// man-overboard bar. pbDrawn must hold INFO_NUM_BOXES flags telling which boxes were really drawn,
// as the height of these marks depends on them.
void vNavigationMarks(BITMAP* p, WINDOW_SPECIFICATION_POINTER pWindowSpec, const bool* pbDrawn) {
  const bool bHolding = T_INFO_pSources()->pfnGlidraPinholdActive() != FALSE || bTrue(FCID("GLNO"));
  const bool bNav = bNavigating();
  const LAYER_ID eLayer = eLayerOf(pWindowSpec);
  const bool bMob = T_INFO_pSources()->pfnManOverboard() != FALSE;
  bool bAny = false;
  for (S32 k = 0; k < INFO_NUM_BOXES; k++) bAny = bAny || pbDrawn[k];
  // An x of 3 leaves space for the 3 pixel line both bars draw at x - 3. The height is 208, two
  // rows of 104, in the instrument views. The man-overboard bar spans the screen, so any drawn box
  // lifts it; the waypoint bar starts at the left and looks at the first two boxes.
  POINT anchor = {3, 0};
  if (eLayer == CHART_INSTRUMENT_VIEW_PRIORITY || eLayer == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY)
    anchor.y = 208;
  else if (bMob)
    anchor.y = bAny ? 3 + 104 : 3;
  else
    anchor.y = (pbDrawn[0] || pbDrawn[1]) ? 104 : 0;

  if (!bNav && !bHolding) {
    if (bTrue(FCID("GLUF")) && s32Or(FCID("GLMD"), 0) != GLIDRA_MODE_RECORDING && s32Or(FCID("GLAH"), 0) != 0) {
      S32 s32Kind = 0;
      // The legacy icon needs SATO to be readable and 0. A missing item therefore gives the other
      // icon, not the legacy one.
      const bool bLegacy = H_DATABASE_bFetchS32(FCID("SATO"), &s32Kind, nullptr, nullptr) && s32Kind == 0;
      vIcon(p, bLegacy ? &Glidra_autopilot_legacy_icon : &Glidra_Autopilot_icon, anchor.x, anchor.y);
    }
    return;
  }
  const bool bRadarView = eLayer == RADAR_VIEW_PRIORITY;
  const bool bRadarSplit = T_INFO_pSources()->pfnIsRadarSplitView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE;
  const S32 s32Left = pWindowSpec != nullptr ? pWindowSpec->drawWindow.s32ClipLeft : 0;
  const S32 s32SplitX = T_VIEW_s32CalculateSplitPosition(SCREEN_WIDTH, s32Or(FCID("SZRC"), 0)) + 2;
  if (!bMob) {
    if (bRadarView)
      vDrawRadarBox(p, s32Left, anchor.y, &anchor);
    else if (bRadarSplit)
      vDrawRadarBox(p, s32SplitX, anchor.y, nullptr);
    T_INFO_vDrawInfoLayer_WaypointIndicatorBar(p, &anchor);
  } else {
    if (bRadarView || bRadarSplit) vDrawRadarBox(p, bRadarView ? s32Left : s32SplitX, anchor.y, nullptr);
    T_INFO_vDrawInfoLayer_ManOverboardBar(p, &anchor);
  }
}

// The overlays' common entry.
void vInstrumentationLayer(BITMAP* p, WINDOW_SPECIFICATION_POINTER pWindowSpec, const FOURCHARID* pViewSlots,
                           bool bPinholdCounts, bool bOpaqueAboveRow) {
  const bool bGlidraNav = bTrue(FCID("GLNO")) || (bPinholdCounts && T_INFO_pSources()->pfnGlidraPinholdActive());
  U32 u32Alpha = pWindowSpec != nullptr ? pWindowSpec->u32User : 0;
  // When the row has a room of its own, no picture lies under it, and the window's alpha is
  // replaced by 0. The call also reports the room to the sonar window through pfnSonarWindowRoom,
  // so it is more than a query.
  if (bOpaqueAboveRow && T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_LEFT_WINDOW) != 0) u32Alpha = 0;
  T_INFO_vSetAlpha(u32Alpha);
  T_INFO_vDrawInfoLayer_Instrumentation_Common(p, pWindowSpec,
                                               (bNavigating() || bGlidraNav) ? fcidSelectionNavigation : pViewSlots,
                                               INFO_NUM_BOXES);
}

S32 nBoxWidth(S32 nMinY, S32 nMaxY) {
  const FOURCHARID* pSlotIds = pSlots();
  for (S32 k = 0; k < INFO_NUM_BOXES; k++) {
    // Slot k covers a band of rows, each 103 lower than the one before, and neighbouring bands
    // overlap a little: -3 to 104 for slot 0, -106 to 1 for slot 1. A query for rows 10 to 50
    // meets slot 0 alone, and one for -50 to -20 slot 1. The first drawable slot met gives the
    // full width.
    const S32 lo = -3 - 103 * k, hi = 104 - 103 * k;
    if (lo <= nMaxY && nMinY <= hi && bDrawable(pSlotIds[k])) return BOX_BAND_WIDTH;
  }
  return 0;
}

}  // namespace

// ---- The overlays ---------------------------------------------------------------------

void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  vInstrumentationLayer(pBitmap, pWindowSpec, fcidSelectionSonar, false, true);
}

// Uses the chart's slots and lets an active pinhold switch the row to the navigation slots, which
// the other two overlays do not.
void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  vInstrumentationLayer(pBitmap, pWindowSpec, fcidSelectionTrackChart, true, false);
}

void T_INFO_vDrawInfoLayer_Instrumentation_BirdsEyeView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  vInstrumentationLayer(pBitmap, pWindowSpec, fcidSelectionSonar, false, false);
}

// Paints from back to front: the ground, the boxes with the lines between them, the cursor, then
// the navigation marks. Each box is finished before the next, because the line at a box's left
// edge depends on whether its left neighbour was drawn.
void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec,
                                                  const FOURCHARID* fcidSelection, S32 number_of_infoboxes) {
  if (pBitmap == nullptr || fcidSelection == nullptr) return;
  // Must be set before the cursor is drawn, as T_INFO_vDrawCursor reads it to decide whether the
  // second cursor of the three-part view is wanted.
  s_eDrawnWindow = pWindowSpec != nullptr ? pWindowSpec->drawWindowType : SPLIT_FULL_WINDOW;
  // Keeps the loop inside abDrawn. Boxes beyond a smaller count stay marked as not drawn, which
  // vNavigationMarks relies on when it reads all INFO_NUM_BOXES flags.
  const S32 nBoxes = std::clamp(number_of_infoboxes, 0, INFO_NUM_BOXES);
  const bool bDark = bDarkColours();
  const U32 colorForeGround = bDark ? COLOR_WHITE : COLOR_INFO_TEXT;
  const U32 colorBackGround = bDark ? COLOR_BLACK : COLOR_INFO_BACKGROUND;
  const U32 colorSeparator = bDark ? COLOR_GREY : COLOR_INFO_LIGHT;

  // The ground under the bird's-eye picture.
  switch (eLayerOf(pWindowSpec)) {
    case CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY:
      vFill(pBitmap, colorBackGround, 0, 0, T_VIEW_s32SplitViewLeftWidth(SCREEN_WIDTH, s32Or(FCID("SZI2"), 0)),
            bNavigating() ? 2 * INFO_ROW_HEIGHT : INFO_ROW_HEIGHT);
      break;
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
      vFill(pBitmap, colorBackGround, 0, 0, T_VIEW_s32SplitViewLeftWidth(SCREEN_WIDTH, s32Or(FCID("SZCB"), 0)),
            (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW));
      break;
    case BIRDS_EYE_VIEW_PRIORITY:
      vFill(pBitmap, colorBackGround, 0, 0, 799,
            (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW));
      break;
    default:
      break;
  }

  const U32 nLang = (U32)nCurrentLanguage();
  const INFO_BOX_STYLE eStyle = bDark ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR;
  bool abDrawn[INFO_NUM_BOXES] = {};
  for (S32 k = 0; k < nBoxes; k++) {
    const S32 x = BOX_PITCH * k;
    const READOUT r = readoutOf(fcidSelection[k]);
    if (r.kind == READOUT::DATA && r.bDataExists) {
      // A width of 0 means the readout drew nothing, and the box is then treated as a gap: no top
      // line, and its neighbours get closing edges.
      abDrawn[k] = T_INFO_nDrawDigitsInfoBox(pBitmap, BOX_WIDTH, BOX_HEIGHT, x, 0, r.fcidData, f34x62_font_def_ptr,
                                             std_16x17_font_def_ptr, pTenthsFontOf(r.fcidData), DONT_FORCE, eStyle,
                                             INSTRUMENTATION_JUSTIFY_RIGHT, nLang) != 0;
    } else if (r.kind == READOUT::DRAW) {
      POINT corner = {x, 0};
      if (r.pfnDraw != nullptr) r.pfnDraw(pBitmap, &corner, 0, nLang);
      abDrawn[k] = true;
    }
    if (abDrawn[k]) {
      vFill(pBitmap, colorForeGround, x, BOX_HEIGHT, BOX_PITCH, 3);
      vFill(pBitmap, colorBackGround, x, BOX_HEIGHT + 3, BOX_PITCH, 1);
      if (k == 0) vFill(pBitmap, colorBackGround, 0, 0, 1, BOX_HEIGHT, true);
    }
    if (k == 0) continue;
    // Two adjacent boxes share a thin separator in the 2 pixel gap, its lowest 4 rows in the
    // ground colour and the other 97 in the separator colour, together the box height of 101.
    if (abDrawn[k - 1] && abDrawn[k]) {
      vFill(pBitmap, colorBackGround, x - 2, 0, 2, 4, true);
      vFill(pBitmap, colorSeparator, x - 2, 4, 2, 97);
    } else if (abDrawn[k - 1]) {
      // The row ends here: the left box gets a 3 pixel closing edge, with a ground-coloured
      // outline beside it and above it. For k = 1 the edge covers columns 158 to 160 and the
      // outline column 161.
      vFill(pBitmap, colorForeGround, x - 2, 0, 3, 104);
      vFill(pBitmap, colorBackGround, x + 1, 0, 1, 104);
      vFill(pBitmap, colorBackGround, x - 2, 104, 4, 1);
    } else if (abDrawn[k]) {
      // The mirror case, a box after a gap: the outline lies to the left, at x - 3, and the edge
      // ends at x, over the first column of the box just drawn.
      vFill(pBitmap, colorForeGround, x - 2, 0, 3, 104);
      vFill(pBitmap, colorBackGround, x - 3, 0, 1, 104);
      vFill(pBitmap, colorBackGround, x - 3, 104, 4, 1);
    }
  }
  // The last box has no successor to fill its gap. It starts at 640 and is 158 wide, so columns
  // 798 and 799 are still open.
  if (nBoxes == INFO_NUM_BOXES && abDrawn[INFO_NUM_BOXES - 1]) vFill(pBitmap, colorBackGround, 798, 0, 2, BOX_HEIGHT, true);

  // With ICAC off the MSS view falls through to T_INFO_vDrawInfoLayer_ActiveCursor, which tests
  // the same item and returns, so no cursor is drawn in either case.
  if (T_INFO_bIsMssView() && bTrue(FCID("ICAC"), true))
    T_INFO_vDrawInfoLayer_MssCursor(pBitmap, pWindowSpec);
  else
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, pWindowSpec, POINT{0, 0});
  vNavigationMarks(pBitmap, pWindowSpec, abDrawn);
}

// ---- Cursor -------------------------------------------------------------------------------

void T_INFO_vDrawInfoLayer_ActiveCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec, POINT pt) {
  (void)pt;
  if (pBitmap == nullptr || !bTrue(FCID("ICAC"), true)) return;
  const U32 nLang = (U32)nCurrentLanguage();
  const LAYER_ID eView = pWindowSpec != nullptr ? pWindowSpec->currentLayer : U_VIEW_eCurrentView();
  SPLIT_WINDOW_TYPE eSplit = pWindowSpec != nullptr ? pWindowSpec->drawWindowType : U_VIEW_eCurrentSplit();
  // The readout layer spans the whole screen over a split view: the cursor
  // is the one of the side the keys move (the chart pane of Chart/Sonar,
  // say), which the chart and sonar panes follow too.
  if (pWindowSpec != nullptr && eSplit == SPLIT_FULL_WINDOW) eSplit = pWindowSpec->activeWindow;
  // The sonar test comes first, so a view that passes both tests gets the sonar bar. The radar and
  // MSS views get the chart bar without being asked for by the chart test.
  if (T_INFO_pSources()->pfnIsSonarCursorView(eView, eSplit))
    vSonarCursorBar(pBitmap, pWindowSpec, nLang);
  else if (T_INFO_pSources()->pfnIsChartCursorView(eView, eSplit) || T_INFO_bIsRadarInfoView() || T_INFO_bIsMssView())
    vChartCursorBar(pBitmap, nLang);
}

void T_INFO_vDrawInfoLayer_MssCursor(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  const U32 nLang = (U32)nCurrentLanguage();
  const S32 cw = (S32)G_ICON_u32GetWidth(&Cursor_icon);
  const S32 q = (780 - cw) / 4;
  // Two columns leave a spare of exactly cw + 12 + 2q - 2(q + 2) - cw - 8 = 0, so both are q wide.
  // The bar ends short of the right edge, which is why a vertical line closes it.
  const CURSOR_BAR bar = {cw + 12 + 2 * q, q, COLOR_WHITE, true};
  T_INFO_vDrawInfoBar(pBitmap, bar.s32Width - 1, CURSOR_BAR_HEIGHT, 1, CURSOR_BAR_Y, IBS_BLACK_BAR);
  vFill(pBitmap, COLOR_WHITE, 0, CURSOR_LINE_Y, bar.s32Width, 3);
  vFill(pBitmap, COLOR_WHITE, bar.s32Width, CURSOR_LINE_Y, 3, 49);
  const COLUMN columns[] = {{COLUMN::DIGITS, Info_Bearing, FCID("ICMB"), 0},
                            {COLUMN::DIGITS, Info_Distance, FCID("ICMD"), 0}};
  // Over a waypoint the icon is left out of the bar, and T_INFO_vDrawCursor leaves it off the
  // picture by the same test. The two must agree.
  vDrawColumns(pBitmap, bar, columns, std::size(columns),
               T_INFO_pSources()->pfnCursoredWaypointInMss() ? nullptr : &Cursor_icon, nLang);
  T_INFO_vDrawCursor(pBitmap, nLang, FALSE);
}

void T_INFO_vDrawCursor(BITMAP* pBitmap, U32 nLang, BOOLEAN bWaypointCursorEnabled) {
  (void)nLang;
  S32 x = 0, y = 0;
  if (pBitmap == nullptr || !H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
    return;
  if (T_INFO_bIsMssView()) {
    // This is the icon's lower left corner, not its centre. pfnMssCursorOffset receives it by
    // address and can shift it before the icon is put.
    POINT at = {x + 1 - (S32)G_ICON_u32GetWidth(&Cursor_icon) / 2, y - (S32)G_ICON_u32GetHeight(&Cursor_icon) / 2};
    T_INFO_pSources()->pfnMssCursorOffset(&at);
    if (!T_INFO_pSources()->pfnCursoredWaypointInMss()) G_ICON_vPut(pBitmap, &Cursor_icon, &at);
    return;
  }
  // ICWP counts if the caller allows waypoint cursors, while ICTI is tested regardless. Missing
  // items read as NO_INDEX and so give the plain cursor.
  const bool bOnWaypoint = bWaypointCursorEnabled && (U32)s32Or(FCID("ICWP"), NO_INDEX) != NO_INDEX;
  if (bOnWaypoint || (U32)s32Or(FCID("ICTI"), NO_INDEX) != NO_INDEX) {
    vIconCentred(pBitmap, &Waypointcursor_icon, x, y);
    return;
  }
  vIconCentred(pBitmap, &Cursor_icon, x, y);
  // The left side of this view holds two pictures, one above the other, and the cursor is repeated
  // in the lower one. The distance is half of the height above the row: with a room of 104 it is
  // (600 - 104) / 2 = 248 rows down.
  if (T_INFO_eCurrentView() == PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY && s_eDrawnWindow == SPLIT_LEFT_WINDOW)
    vIconCentred(pBitmap, &Cursor_icon, x,
                 y - (600 - (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_LEFT_WINDOW)) / 2);
}

// ---- The bars above the row ---------------------------------------------------------

void T_INFO_vDrawInfoLayer_WaypointIndicatorBar(BITMAP* pBitmap, POINT* pt) {
  if (pBitmap == nullptr || pt == nullptr) return;
  const S32 x = pt->x, y = pt->y;
  const S32 s32Mode = s32Or(FCID("GLMD"), 0);
  const bool bPinhold = T_INFO_pSources()->pfnGlidraPinholdActive() != FALSE;
  const bool bGlidraNav = bTrue(FCID("GLNO"));
  // s is the width set aside at the left for the GLIDRA icon, 4 pixels of margin included. While
  // recording without pinhold it starts at 0 and is replaced below by the autopilot icon's width
  // if there is a heading.
  S32 s = (bPinhold || (bGlidraNav && s32Mode != GLIDRA_MODE_RECORDING))
              ? (S32)G_ICON_u32GetWidth(&GlidraNav_icon) + 4
              : 0;
  BOOLEAN bHeadingValid = FALSE;
  U32 u32Heading = 0;
  const bool bHeading =
      H_DATABASE_bFetchU32(FCID("GLAH"), &u32Heading, &bHeadingValid, nullptr) && bHeadingValid && u32Heading != 0;

  char acName[WAYPOINT_NAME_LIMIT + 1] = {};
  const ICON* pIcon = nullptr;
  S32 h = 0;
  if (bNavigating() || bPinhold) {
    U32 u32Index = NO_INDEX;
    if (bNavigating())
      H_DATABASE_bFetchU32(FCID("IDWP"), &u32Index, nullptr, nullptr);
    else
      u32Index = T_INFO_pSources()->pfnGlidraPinholdIndex();
    if (u32Index != NO_INDEX) vWaypoint(u32Index, acName, &pIcon);
    h = (S32)G_ICON_u32GetHeight(pIcon);
  } else {
    T_INFO_pSources()->pfnGlidraActiveName(acName);
    // The callback gets no buffer size, so the name is cut here to 11 characters, the same limit
    // vWaypoint keeps.
    acName[WAYPOINT_NAME_LIMIT - 1] = 0;
    if (s32Mode == GLIDRA_MODE_REVERSE) pIcon = &treklaStart_icon;
    if (s32Mode == GLIDRA_MODE_FORWARD) pIcon = &treklaEnd_icon;
    if (s32Mode == GLIDRA_MODE_RECORDING) {
      pIcon = &rec_active_icon;
      if (bHeading) s = (S32)G_ICON_u32GetWidth(&Glidra_Autopilot_icon);
    }
    h = std::max((S32)G_ICON_u32GetHeight(pIcon), (S32)G_ICON_u32GetHeight(&GlidraNav_icon));
  }
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  // Without an icon the bar is as high as its text.
  if (h == 0) h = (S32)G_FONTS_u32GetHeight(pFont);
  const S32 tw = nWidth(pFont, acName), iw = (S32)G_ICON_u32GetWidth(pIcon);
  // The 16 is 4 before the icon, 8 between icon and name and 4 after the name. With s = 0, an icon
  // 32 wide and a name 100 wide, B is 148; the icon stands at x + 4 and the name at x + 44.
  const S32 B = iw + s + 16 + tw;

  T_INFO_vDrawInfoBar(pBitmap, B, h + 8, x, y, IBS_SEMITRANSPARENT_WHITE_BAR);
  vFill(pBitmap, COLOR_INFO_TEXT, x, y + h + 8, B, 3);
  vFill(pBitmap, COLOR_INFO_TEXT, x + B, y, 3, h + 11);
  vPutText(pBitmap, COLOR_INFO_TEXT, x + B - 4 - tw, y - 10 + (h + 8) / 2, pFont, acName);
  if (pIcon != nullptr) vIcon(pBitmap, pIcon, x + s + 4, y + 4);
  if (bGlidraNav || bPinhold || s32Mode == GLIDRA_MODE_RECORDING) {
    // Recording shows the autopilot icon, and just when a heading is valid, matching the width
    // reserved in s. A pinhold takes precedence over recording and shows the navigation icon or
    // its paused form.
    if (s32Mode == GLIDRA_MODE_RECORDING && !bPinhold) {
      if (bHeading) vIcon(pBitmap, &Glidra_Autopilot_icon, x, y);
    } else {
      const bool bPaused = T_INFO_pSources()->pfnGlidraNavigationPaused() != FALSE;
      vIcon(pBitmap, bPaused ? &GlidraNavPaused_icon : &GlidraNav_icon, x + 4, y + 4);
    }
  }
  vFill(pBitmap, COLOR_INFO_TEXT, x - 3, y, 3, h + 11);
  // The length is B + 6: the bar plus the 3 pixel lines on both sides, so that the lower corners
  // are closed. A change to the 16 in B must be made here as well.
  vFill(pBitmap, COLOR_INFO_TEXT, x - 3, y - 3, s + 22 + iw + tw, 3);
}

// Computes where the sections of the man-overboard bar begin, from the texts in the given language
// and the present values. Nothing is drawn, and the bar calls this with its own x on each drawing,
// so the lines follow the values' widths.
MOB_BAR_LAYOUT T_INFO_stManOverboardBarLayout(S32 x, U32 nLang) {
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  const FONT_DEF* pLabel = std_11x14_font_def_ptr;
  auto value = [&](FOURCHARID fcid, const FONT_DEF* f) {
    return T_INFO_nMeasureDigitsInfoBox(0, fcid, f, f, f, DONT_FORCE, IBS_NONE, nLang);
  };
  const S32 wAt = nWidth(pLabel, pcText(MOB_At, nLang));
  const S32 wWay = std::max(nWidth(pLabel, pcText(Info_Bearing, nLang)), nWidth(pLabel, pcText(Info_Distance, nLang)));
  const S32 wTime = nWidth(pLabel, pcText(Elapsed_Time, nLang));
  MOB_BAR_LAYOUT l{};
  // The icon's square takes 51 pixels and the red line after it 2, hence 53.
  l.s32Place = x + 53;
  const S32 wPlace = std::max(value(FCID("MOBX"), pFont), value(FCID("MOBY"), pFont));
  const S32 wWayValue = std::max(value(FCID("IBRG"), pFont), value(FCID("IDTG"), pFont));
  l.s32PlaceNeed = MOB_BAR_INDENT + wAt + MOB_BAR_GAP + wPlace + MOB_BAR_END;
  l.s32WayNeed = MOB_BAR_INDENT + wWay + MOB_BAR_GAP + wWayValue + MOB_BAR_END;
  // In this section the label and the value stand one above the other, so the wider of them
  // counts; in the other two they stand side by side and their widths are added.
  l.s32TimeNeed = MOB_BAR_INDENT + std::max(wTime, value(FCID("MOBT"), f15x21_font_def_ptr));
  // What the sections leave of the bar is shared out between them.
  const S32 spare = std::max<S32>(0, MOB_BAR_RIGHT - l.s32Place - 4 - l.s32PlaceNeed - l.s32WayNeed - l.s32TimeNeed);
  // Two sections get a third of the spare each, and the last takes the rest because its right end
  // is fixed. A spare of 100 is split into 33, 33 and 34. The 2 is the red line before each
  // section; with no spare, the sections have just their needs.
  l.s32Way = l.s32Place + l.s32PlaceNeed + spare / 3 + 2;
  l.s32Time = l.s32Way + l.s32WayNeed + spare / 3 + 2;
  return l;
}

void T_INFO_vDrawInfoLayer_ManOverboardBar(BITMAP* pBitmap, POINT* pt) {
  if (pBitmap == nullptr || pt == nullptr) return;
  const S32 x = pt->x, y = pt->y;
  // The bar begins at x - 3, so this width brings its right end to 800 for any x.
  const S32 W = 803 - x;
  const U32 nLang = (U32)nCurrentLanguage();
  const MOB_BAR_LAYOUT l = T_INFO_stManOverboardBarLayout(x, nLang);
  vFill(pBitmap, COLOR_WHITE, x - 3, y + 54, W, 1);
  vFill(pBitmap, COLOR_RED, x - 3, y - 3, W, 3);
  vFill(pBitmap, COLOR_RED, x - 3, y + 51, W, 3);
  T_INFO_vDrawInfoBar(pBitmap, W, 51, x - 3, y, IBS_SEMITRANSPARENT_WHITE_BAR);
  vFill(pBitmap, COLOR_RED, x - 3, y, 3, 51);
  vFill(pBitmap, COLOR_RED, x + 51, y, 2, 51);
  vFill(pBitmap, COLOR_RED, l.s32Way - 2, y, 2, 51);
  vFill(pBitmap, COLOR_RED, l.s32Time - 2, y, 2, 51);

  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  const FONT_DEF* pLabel = std_11x14_font_def_ptr;
  // Where it happened: "MOB at:" and the latitude over the longitude.
  const char* pcMob = pcText(MOB_At, nLang);
  vPutText(pBitmap, COLOR_INFO_TEXT, l.s32Place + MOB_BAR_INDENT, y + 30, pLabel, pcMob);
  const S32 a = l.s32Place + MOB_BAR_INDENT + nWidth(pLabel, pcMob) + MOB_BAR_GAP;
  // The space from the end of the label to 4 pixels before the next red line. It uses the same
  // indent, gap and end as the layout's needs; if one side changed alone, the values would no
  // longer fit their section.
  const S32 aw = l.s32Way - 2 - MOB_BAR_END - a;
  T_INFO_nDrawDigitsInfoBox(pBitmap, aw, 25, a, y + 25, FCID("MOBX"), pFont, pFont, pFont, DONT_FORCE, IBS_NONE,
                            JUSTIFY_RIGHT, nLang);
  T_INFO_nDrawDigitsInfoBox(pBitmap, aw, 25, a, y, FCID("MOBY"), pFont, pFont, pFont, DONT_FORCE, IBS_NONE,
                            JUSTIFY_RIGHT, nLang);
  // The way back to it: the bearing over the distance, as the cursor bar
  // names them.
  const char* pcBearing = pcText(Info_Bearing, nLang);
  const char* pcDistance = pcText(Info_Distance, nLang);
  vPutText(pBitmap, COLOR_INFO_TEXT, l.s32Way + MOB_BAR_INDENT, y + 30, pLabel, pcBearing);
  vPutText(pBitmap, COLOR_INFO_TEXT, l.s32Way + MOB_BAR_INDENT, y + 5, pLabel, pcDistance);
  const S32 b =
      l.s32Way + MOB_BAR_INDENT + std::max(nWidth(pLabel, pcBearing), nWidth(pLabel, pcDistance)) + MOB_BAR_GAP;
  const S32 bw = l.s32Time - 2 - MOB_BAR_END - b;
  // (Values with their units after them and without the readouts' own
  // titles, in the rows of the latitude and the longitude.)
  T_INFO_nDrawDigitsInfoBox(pBitmap, bw, 21, b, y + 29, FCID("IBRG"), pFont, pFont, pFont, DONT_FORCE,
                            IBS_NONE, CHARTPLOTTER_JUSTIFY_RIGHT, nLang);
  T_INFO_nDrawDigitsInfoBox(pBitmap, bw, 21, b, y + 4, FCID("IDTG"), pFont, pFont, pFont, DONT_FORCE,
                            IBS_NONE, CHARTPLOTTER_JUSTIFY_RIGHT, nLang);
  // How long ago.
  vPutText(pBitmap, COLOR_INFO_TEXT, l.s32Time + MOB_BAR_INDENT, y + 30, pLabel, pcText(Elapsed_Time, nLang));
  T_INFO_nDrawDigitsInfoBox(pBitmap, MOB_BAR_RIGHT - (l.s32Time + MOB_BAR_INDENT), 25, l.s32Time + MOB_BAR_INDENT, y,
                            FCID("MOBT"), f15x21_font_def_ptr, f15x21_font_def_ptr, f15x21_font_def_ptr, DONT_FORCE,
                            IBS_NONE, JUSTIFY_RIGHT, nLang);
  vDestinationIcon(pBitmap, x, y);
}

// ---- Room under the windows -------------------------------------------------------------

U32 T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_WINDOW_TYPE eSplit) {
  // The answer is the whole row height or 0, decided by which boxes lie under the given window of
  // the current view. Views not listed below keep the room whatever the slots hold.
  const LAYER_ID eView = T_INFO_eCurrentView();
  const FOURCHARID* p = pSlots();
  bool bRoom = true;
  switch (eView) {
    case USED_BY_NONE:
    case BIRDS_EYE_VIEW_PRIORITY:
    case SONAR_SIDEVIEW_AND_DOWN:
    case SONAR_2D_PLUS_FK_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_VIEW_PRIORITY:
    case RADAR_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY:
    case XMWEATHER_VIEW_PRIORITY:
    case CHART_PLUS_XMWEATHER_VIEW_PRIORITY:
      bRoom = bSlotsShow(p, 0, INFO_NUM_BOXES - 1, false);
      break;
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
      // The bird's-eye view measures the right pane's width, where the other chart splits use the
      // left one through nSplitSlot.
      bRoom = bSlotShows(p, T_VIEW_s32SplitViewRightWidth(SCREEN_WIDTH, s32Or(FCID("SZCB"), 0)) / SPLIT_SLOT_WIDTH);
      break;
    case CHART_PLUS_CHART_VIEW_PRIORITY:
      bRoom = bSlotShows(p, nSplitSlot(FCID("SZCC")));
      break;
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
      bRoom = bSlotShows(p, nSplitSlot(FCID("SZCH")));
      break;
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
      bRoom = bSlotShows(p, nSplitSlot(FCID("SZCD")));
      break;
    case CHART_PLUS_2D_VIEW_PRIORITY:
      bRoom = bSlotShows(p, nSplitSlot(FCID("SZCO")));
      break;
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
      bRoom = bSlotShows(p, nSplitSlot(FCID("SZCS")));
      break;
    case PLUMBSCAN_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY:
      bRoom = bSlotShows(p, INFO_NUM_BOXES - 1);
      break;
    case PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY: {
      const S32 i = nSplitSlot(eView == PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY ? FCID("SZDS") : FCID("SZS2"));
      // The left window looks at the box under the split alone, the right one at any box from
      // there to the last. With the split in box 2, the right window has room if box 2, 3 or 4
      // shows.
      bRoom = eSplit == SPLIT_LEFT_WINDOW ? bSlotShows(p, i) : (i <= 4 && bSlotsShow(p, i, 4, false));
      break;
    }
    case PLUMBSCAN_PLUS_2D_VIEW_PRIORITY: {
      const S32 i = nSplitSlot(FCID("SZD2"));
      bRoom = bSlotShows(p, i) || bSlotShows(p, 4);
      break;
    }
    case PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY: {
      const S32 i = nSplitSlot(FCID("SZDZ"));
      bRoom = eSplit == SPLIT_LEFT_WINDOW ? (i >= 0 && bSlotsShow(p, 0, i, false))
                                          : (i <= 4 && bSlotsShow(p, i, 4, false));
      break;
    }
    case SONAR_SIDEVIEW: {
      S32 n = 0;
      for (S32 k = 0; k < INFO_NUM_BOXES; k++) n += bSlotShows(p, k) ? 1 : 0;
      // This view needs at least three of the five boxes, wherever they stand, before it gives up
      // the height.
      bRoom = n >= 3;
      break;
    }
    default:
      break;
  }
  const U32 u32Room = bRoom ? (U32)INFO_ROW_HEIGHT : 0;
  // Runs on every call, also with a room of 0, so asking for the origin updates the sonar window
  // too.
  T_INFO_pSources()->pfnSonarWindowRoom(eView, eSplit, u32Room);
  return u32Room;
}

S32 T_INFO_s32Instrumentation2_Chart_YOrigin(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  FOURCHARID fcidPercent = 0;
  switch (eView) {
    case CHART_VIEW_PRIORITY:
      // The full chart gives way when all five boxes show, since a gap would let the chart be seen
      // in the row. The sonar slots are also accepted while navigating.
      return ((bNavigating() && bSlotsShow(fcidSelectionNavigation, 0, 4, true)) ||
              bSlotsShow(fcidSelectionSonar, 0, 4, true))
                 ? INFO_ROW_HEIGHT
                 : 0;
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY: fcidPercent = FCID("SZCB"); break;
    case CHART_PLUS_CHART_VIEW_PRIORITY: fcidPercent = FCID("SZCC"); break;
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY: fcidPercent = FCID("SZCH"); break;
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY: fcidPercent = FCID("SZCD"); break;
    case CHART_PLUS_3D_VIEW_PRIORITY: fcidPercent = FCID("SZCT"); break;
    case CHART_PLUS_2D_VIEW_PRIORITY: fcidPercent = FCID("SZCO"); break;
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY: fcidPercent = FCID("SZCS"); break;
    default:
      return 0;
  }
  const FOURCHARID* p = pSlots();
  const S32 i = nSplitSlot(fcidPercent);
  bool bRoom = true;
  // Here every box of the window's side must show, unlike the sonar room, where one is often
  // enough. With the split in box 2 the left window needs boxes 0 to 2 and the right one 2 to 4;
  // box 2 counts for both. A side without boxes keeps the room.
  if (eSplit == SPLIT_RIGHT_WINDOW)
    bRoom = i > 4 || bSlotsShow(p, i, 4, true);
  else if (eSplit == SPLIT_LEFT_WINDOW)
    bRoom = i >= 0 && bSlotsShow(p, 0, i, true);
  return bRoom ? INFO_ROW_HEIGHT : 0;
}

S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY) { return nBoxWidth(nMinY, nMaxY); }

S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY) { return nBoxWidth(nMinY, nMaxY); }

// ---- Test boxes -------------------------------------------------------------------------------

void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustification, U32 nLang) {
  static const FOURCHARID ids[] = {FCID("DDB1"), FCID("DDB2"), FCID("DDB3"), FCID("DDB4"), FCID("DDB5"), FCID("DDB6")};
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  S32 y = 0;
  for (FOURCHARID fcid : ids) {
    // Lowered before drawing, so the first box lies at -24 and the sixth at -144, all below y = 0.
    y -= 24;
    T_INFO_nDrawDigitsInfoBox(pBitmap, 20, 24, 0, y, fcid, pFont, pFont, pFont, DONT_FORCE, IBS_WHITE_BAR,
                              eJustification, nLang);
  }
}
