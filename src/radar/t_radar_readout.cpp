// The radar's readout boxes (gain and orientation with EBL/VRM 1 at the
// lower left, range and rings with EBL/VRM 2 at the lower right), the key
// help of the edit modes, and the radar cursor, which moves over the
// picture, snaps to waypoints within 10 pixels and publishes its place
// through the cursor items ("ICLN", "ICLT", "ICPX"...).
//
// The boxes are drawn on the view task's thread; the cursor runs on the
// radar task. Neither locks: the database items carry the cursor's state
// between them, and the readouts read single words of the view's state.
#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chartkit/gr_context.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "common/u_datum.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_waypoint.h"
#include "overlay/t_nav_radar.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_readout.h"
#include "radar/t_radar_state.h"
#include "radar/t_radar_texts.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/u_keyboard.h"

namespace {

RadarViewState& ro = s_RadarView;

constexpr U32 MIN_BOX_WIDTH = 133;
// Indexed by READOUT_BOX_POSITION, so the left and right positions have to be 0 and 1.
constexpr COLOR BOX_FILL[2] = {0x6E7E, 0x6418};
// WRAP_X is one full turn of longitude in the map's metres and twice HALF_X, so a position
// normally lies within -HALF_X to HALF_X. MAX_Y bounds it to north and south.
constexpr S32 WRAP_X = 40076600, HALF_X = 20038300, MAX_Y = 15433198;

BOOLEAN s_bShowTopGrayBorder = FALSE;
// The cursor's screen position, its last snap point and the waypoint it is
// snapped to.
POINT s_ptCurrentCursorPosition = {400, 352};
// In map metres, unlike the cursor's position above, which is in screen pixels; the two must not
// be compared directly.
POINT s_ptLastSnap = {0, 0};
// 0xFFFF stands for no waypoint, here as in the waypoint search.
U32 s_u32CursorWaypoint = 0xFFFF;

const FONT_DEF* Font(void) { return std_11x14_font_def_ptr; }
// A language number out of range falls back to 0, so that Text never reads past the end of a
// text's table.
int nLang(void) {
  const int n = nCurrentLanguage();
  return n >= 0 && n < NUM_LANGUAGES ? n : 0;
}
const char* Text(LANG_TEXT p) { return p[nLang()]; }
U32 u32Width(const char* pc) { return G_STRING_u32GetWidth(Font(), pc); }
const char* pcNm(void) { return H_DATABASE_pcUnitsString(U_NAUT_MILES_M, (U32)nLang()); }
COLOR Colour(U32 n) { return gCOLOR_pcolColorTable[n]; }

void vBox(BITMAP* pB, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  // Empty and negative sizes are dropped before the casts: a width of -1 would otherwise become
  // more than four thousand million.
  if (w <= 0 || h <= 0) return;
  POINT at = {x, y};
  G_BOX_vDrawFilled(pB, c, &at, (U32)w, (U32)h);
}

void vPut(BITMAP* pB, S32 x, S32 y, const char* pc) {
  POINT at = {x, y};
  G_STRING_vPut(pB, Colour(32), &at, Font(), pc);
}

// A label with ":" after it at (x, y); the x after it.
S32 s32Label(BITMAP* pB, S32 x, S32 y, const char* pc) {
  vPut(pB, x, y, pc);
  x += (S32)u32Width(pc);
  vPut(pB, x, y, ":");
  return x + (S32)u32Width(":");
}

// A value and its units right-aligned at xRight.
void vValueRight(BITMAP* pB, S32 xRight, S32 y, const char* pcValue, const char* pcUnits) {
  // Laid out from the right: with xRight at 793, units 20 wide and a value 30 wide, the units
  // start at 773 and the value at 743. No gap is added between them.
  const S32 xu = xRight - (S32)u32Width(pcUnits);
  vPut(pB, xu, y, pcUnits);
  vPut(pB, xu - (S32)u32Width(pcValue), y, pcValue);
}

U32 u32AtLeast(U32 w) { return w <= MIN_BOX_WIDTH - 1 ? MIN_BOX_WIDTH : w; }

// An EBL or VRM another unit wrote outside its range is not placed.
BOOLEAN bVrmPlaced(U32 n) {
  // A NaN also counts as not placed, because both range comparisons fail for it. Only the distance
  // decides whether the box shows; the bearing is checked when it is drawn.
  const float v = ro.fVrm[n];
  return v != RADAR_MARKER_NOT_PLACED && v >= 0.0f && v <= 48.0f ? TRUE : FALSE;
}

// Says which of the four box contents have something to show. Gain needs both a successful fetch
// and the valid flag; range and rings need a ring interval other than 0.
void vCheckReadoutBoxActive(BOOLEAN* pG, BOOLEAN* pR, BOOLEAN* pE1, BOOLEAN* pE2) {
  U32 u32Gain = 0;
  BOOLEAN bValid = FALSE;
  *pG = H_DATABASE_bFetchU32(FCID("CRGN"), &u32Gain, &bValid, nullptr) && bValid ? TRUE : FALSE;
  *pR = ro.fRadarRangeInterval != 0.0f ? TRUE : FALSE;
  *pE1 = bVrmPlaced(0);
  *pE2 = bVrmPlaced(1);
}

// Screen y grows upward throughout this file, so subtracting half the height gives the icon's
// lower edge.
void vIconAt(BITMAP* pB, const ICON* pIcon, S32 x, S32 yCentre) {
  POINT at = {x, yCentre - (S32)(G_ICON_u32GetHeight(pIcon) / 2)};
  G_ICON_vPut(pB, pIcon, &at);
}

}  // namespace

// ---- Formats ------------------------------------------------------------------------------

// Above 10 the whole number, a half rounded up (10.5 reads 11, where printf
// would round it to the even 10).
void T_RADAR_vFormatVrm(float f, char* pc, size_t n) {
  // 10 itself still belongs to the fine format: 10.0 reads "10.000" and 10.4 reads "10".
  if (f <= 10.0f)
    snprintf(pc, n, "%.3f", (double)f);
  else
    snprintf(pc, n, "%.0f", std::round((double)f));
}

void T_RADAR_vFormatEbl(float f, char* pc, size_t n) {
  // The remainder keeps the sign of its input, so the line after it is needed below -360: -725
  // gives -365, then -5, and finally 355.
  double v = std::fmod((double)f + 360.0, 360.0);
  if (v < 0.0) v += 360.0;
  // 359.7 would be rounded up to 360 in print; it reads 0 instead.
  if (v > 359.5) v = 0.0;
  snprintf(pc, n, "%.0f\xBA", v);
}

void T_RADAR_vFormatRingInterval(float f, char* pc, size_t n) {
  // Only as many decimals as the interval needs: 0.25 reads "0.25", 0.5 "0.5" and 2 "2", while
  // 1.25 keeps the default and reads "1.250". The equality tests are reliable because these
  // fractions are exact in a float.
  const char* fmt = "%.3f";
  if (f <= 0.125f)
    fmt = "%.3f";
  else if (f == 0.25f || f == 0.75f)
    fmt = "%.2f";
  else if (f == 0.5f || f == 1.5f)
    fmt = "%.1f";
  else if (f == std::floor(f))
    fmt = "%.0f";
  snprintf(pc, n, fmt, (double)f);
}

void T_RADAR_vFormatRangeValue(float f, char* pc, size_t n) {
  // Unlike the ring format, the default here is the whole number, so a range with a fraction that
  // is not listed below loses it: 1.25 would read "1".
  const char* fmt = "%.0f";
  if (f == 0.125f)
    fmt = "%.3f";
  else if (f == 0.25f || f == 0.75f)
    fmt = "%.2f";
  else if (f == 0.5f || f == 1.5f)
    fmt = "%.1f";
  snprintf(pc, n, fmt, (double)f);
}

// ---- Widths -------------------------------------------------------------------------------

U32 T_RADAR_vComputeRadarRangeWidth(void) {
  // The value is formatted just as vContents draws it, so the width fits the text shown. Of the 18
  // pixels, 14 are the two margins of 7, which leaves at least 4 between label and value.
  char ac[32];
  T_RADAR_vFormatRangeValue(ro.fRadarRangeInNM, ac, sizeof ac);
  return u32AtLeast(u32Width(Text(Radar_Menu)) + u32Width(":") + 18 + u32Width(ac) + u32Width(pcNm()));
}

U32 T_RADAR_vComputeRingIntervalWidth(void) {
  char ac[32];
  T_RADAR_vFormatRingInterval(ro.fRadarRangeInterval, ac, sizeof ac);
  return u32AtLeast(u32Width(Text(Radar_Ring)) + u32Width(":") + 18 + u32Width(ac) + u32Width(pcNm()));
}

// The marker's digit counts too, as it is drawn between "VRM" and the colon.
U32 T_RADAR_vComputeVRMWidth(BOOLEAN bSecond) {
  char ac[32];
  T_RADAR_vFormatVrm(ro.fVrm[bSecond ? 1 : 0], ac, sizeof ac);
  return u32AtLeast(u32Width(Text(Radar_VRM)) + 18 + u32Width(Text(bSecond ? Radar_Two : Radar_One)) + u32Width(":") +
                    u32Width(ac) + u32Width(pcNm()));
}

// ---- Boxes --------------------------------------------------------------------------------

namespace {

// The contents of a box whose low line is at yLow and high line at yHigh.
void vContents(BITMAP* pB, S32 x, S32 w, S32 yLow, S32 yHigh, FOURCHARID fcid) {
  char ac[32];
  const S32 xRight = x + w - 7;
  if (fcid == FCID("CRGN")) {
    // Stays 0 if the fetch gives nothing. The space in the format below separates the number from
    // the colon.
    U32 u32Gain = 0;
    H_DATABASE_bFetchU32(FCID("CRGN"), &u32Gain, nullptr, nullptr);
    snprintf(ac, sizeof ac, " %u", (unsigned)u32Gain);
    vPut(pB, s32Label(pB, x + 7, yLow, Text(Radar_Gain)), yLow, ac);
    // The view's own orientation is the fallback; the database item, when it can be fetched, takes
    // its place.
    U32 u32Orientation = ro.eRadarOrientation;
    H_DATABASE_bFetchU32(FCID("SRRO"), &u32Orientation, nullptr, nullptr);
    S32 xUp = x + 7;
    LANG_TEXT pLetter = u32Orientation == RADAR_NORTHUP  ? Radar_North
                        : u32Orientation == RADAR_HEADUP ? Direction_H
                        : u32Orientation == RADAR_COURSEUP ? Direction_C
                                                           : nullptr;
    // An orientation that is none of the three leaves out the letter, and "Up" moves left to 5
    // pixels past the margin.
    if (pLetter != nullptr) {
      vPut(pB, x + 7, yHigh, Text(pLetter));
      xUp = x + 7 + (S32)u32Width(Text(pLetter)) + 5;
    } else {
      xUp = x + 7 + 5;
    }
    vPut(pB, xUp, yHigh, Text(Radar_Up));
  } else if (fcid == FCID("CRRG")) {
    s32Label(pB, x + 7, yLow, Text(Radar_Ring));
    T_RADAR_vFormatRingInterval(ro.fRadarRangeInterval, ac, sizeof ac);
    vValueRight(pB, xRight, yLow, ac, pcNm());
    s32Label(pB, x + 7, yHigh, Text(Radar_Menu));
    T_RADAR_vFormatRangeValue(ro.fRadarRangeInNM, ac, sizeof ac);
    vValueRight(pB, xRight, yHigh, ac, pcNm());
  } else if (fcid == FCID("CRV1") || fcid == FCID("CRV2")) {
    const U32 n = fcid == FCID("CRV1") ? 0 : 1;
    // "VRM1:" and "EBL1:", the value right-aligned (the 18 pixels of the
    // width lie between them).
    const S32 xv = x + 7 + (S32)u32Width(Text(Radar_VRM));
    vPut(pB, x + 7, yLow, Text(Radar_VRM));
    s32Label(pB, xv, yLow, Text(n == 0 ? Radar_One : Radar_Two));
    T_RADAR_vFormatVrm(ro.fVrm[n], ac, sizeof ac);
    vValueRight(pB, xRight, yLow, ac, pcNm());
    vPut(pB, x + 7, yHigh, Text(Radar_EBL));
    s32Label(pB, x + 7 + (S32)u32Width(Text(Radar_EBL)), yHigh, Text(n == 0 ? Radar_One : Radar_Two));
    const ICON* pIcon = n == 0 ? &EBL1_Icon : &EBL2_Icon;
    const S32 xIcon = xRight - (S32)G_ICON_u32GetWidth(pIcon);
    // Centred on the height of the text core, so that icon and bearing share one middle line
    // whatever the icon's height.
    vIconAt(pB, pIcon, xIcon, yHigh + (S32)G_FONTS_u32GetCoreHeight(Font()) / 2);
    const float e = ro.fEbl[n];
    // A bearing outside 0 to 360 leaves the label and the icon standing without a number. The
    // distance on the low line does not depend on it.
    if (e >= 0.0f && e <= 360.0f) {
      T_RADAR_vFormatEbl(e, ac, sizeof ac);
      vPut(pB, xIcon - (S32)u32Width(ac), yHigh, ac);
    }
  }
}

}  // namespace

// Draws the bottom box of a stack, 49 rows high. Joined, it has no upper border, and its sides and
// fill run up to the last row so that the box placed at y + 49 continues them. The parameter
// u32Width hides the helper of that name inside this function.
void T_RADAR_vDrawUnderReadoutBox(BITMAP* pB, POINT pt, BOOLEAN bJoined, FOURCHARID fcid, U32 u32Width,
                                  READOUT_BOX_POSITION eBox) {
  const S32 x = pt.x, y = pt.y, w = (S32)u32Width;
  vBox(pB, Colour(35), x, y, 1, 49);
  vBox(pB, Colour(32), x + 1, y + 1, w - 2, 3);
  vBox(pB, Colour(35), x, y, w, 1);
  vBox(pB, Colour(35), x + w - 1, y, 1, 49);
  if (!bJoined) {
    vBox(pB, Colour(32), x + 1, y + 1, 3, 47);
    vBox(pB, BOX_FILL[eBox], x + 4, y + 4, w - 8, 41);
    vBox(pB, Colour(32), x + 1, y + 45, w - 2, 3);
    vBox(pB, Colour(35), x, y + 48, w, 1);
    vBox(pB, Colour(32), x + w - 4, y + 1, 3, 47);
  } else {
    // The sides cover y + 1 to y + 48 and the fill y + 4 to y + 48; the two rows in colour 33 at
    // the top divide this box from the one above.
    vBox(pB, Colour(32), x + 1, y + 1, 3, 48);
    vBox(pB, BOX_FILL[eBox], x + 4, y + 4, w - 8, 45);
    vBox(pB, Colour(33), x + 6, y + 47, w - 12, 2);
    vBox(pB, Colour(32), x + w - 4, y + 1, 3, 48);
  }
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(Font());
  // The low line starts 7 pixels up and the high line ends at y + 42: with a core height of 14 it
  // would start at y + 28.
  vContents(pB, x, w, y + 7, y + 42 - core, fcid);
}

// Draws the box on top of a joined one. It has no bottom border of its own, and its 45 rows and
// the 49 below make the stack's 94. An open top ends in a divider instead of a border, for
// whatever is drawn above it.
void T_RADAR_vDrawUpperReadoutBox(BITMAP* pB, POINT pt, BOOLEAN bOpenTop, FOURCHARID fcid, U32 u32Width,
                                  READOUT_BOX_POSITION eBox) {
  const S32 x = pt.x, y = pt.y, w = (S32)u32Width;
  vBox(pB, Colour(35), x, y, 1, 45);
  vBox(pB, Colour(35), x + w - 1, y, 1, 45);
  if (!bOpenTop) {
    vBox(pB, BOX_FILL[eBox], x + 4, y, w - 8, 41);
    vBox(pB, Colour(32), x + 1, y, 3, 44);
    vBox(pB, Colour(32), x + 1, y + 41, w - 2, 3);
    vBox(pB, Colour(35), x, y + 44, w, 1);
    vBox(pB, Colour(32), x + w - 4, y, 3, 44);
  } else {
    vBox(pB, BOX_FILL[eBox], x + 4, y, w - 8, 45);
    vBox(pB, Colour(32), x + 1, y, 3, 45);
    vBox(pB, Colour(33), x + 6, y + 43, w - 12, 2);
    vBox(pB, Colour(32), x + w - 4, y, 3, 44);
  }
  // Only the EBL/VRM boxes have contents up here; any other identifier gives an empty frame.
  if (fcid != FCID("CRV1") && fcid != FCID("CRV2")) return;
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(Font());
  // The offsets are 4 less than in the lower box, as there is no bottom border to clear; the two
  // lines keep the same distance.
  vContents(pB, x, w, y + 3, y + 38 - core, fcid);
}

// Draws both stacks and returns the height of the left one only: 0, 49 or 94. The right stack does
// not count, so a return of 0 does not mean that nothing was drawn.
U32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos) {
  BOOLEAN G, R, E1, E2;
  vCheckReadoutBoxActive(&G, &R, &E1, &E2);
  // One width serves both boxes of a stack, so that their side borders meet.
  const U32 wLeft = E1 ? T_RADAR_vComputeVRMWidth(FALSE) : MIN_BOX_WIDTH;
  U32 wRight = MIN_BOX_WIDTH;
  if (R) {
    // The widest line decides: with 133 for the range, 140 for the rings and 150 for the VRM, both
    // right-hand boxes are 150 wide.
    wRight = std::max(T_RADAR_vComputeRadarRangeWidth(), T_RADAR_vComputeRingIntervalWidth());
    if (E2) wRight = std::max(wRight, T_RADAR_vComputeVRMWidth(TRUE));
  } else if (E2) {
    wRight = T_RADAR_vComputeVRMWidth(TRUE);
  }
  S32 y0 = s32YPos;
  // -1 asks for the default place, the origin of the info layer in the window the radar is shown
  // in.
  if (y0 == -1) {
    const BOOLEAN bSplit = U_VIEW_eCurrentView() == RADAR_PLUS_CHART_VIEW_PRIORITY &&
                           U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW;
    y0 = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(bSplit ? SPLIT_RIGHT_WINDOW : SPLIT_FULL_WINDOW);
  }
  U32 u32Height = 0;
  const POINT left = {s32XPos, y0}, leftUp = {s32XPos, y0 + 49};
  // With both active, gain lies below and the marker on top. A single one always takes the lower
  // box, and the top border flag goes to whichever box ends the stack.
  if (G && E1) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, left, TRUE, FCID("CRGN"), wLeft, LEFT_READOUTBOX);
    T_RADAR_vDrawUpperReadoutBox(pBitmap, leftUp, s_bShowTopGrayBorder, FCID("CRV1"), wLeft, LEFT_READOUTBOX);
    u32Height = 94;
  } else if (G || E1) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, left, s_bShowTopGrayBorder, G ? FCID("CRGN") : FCID("CRV1"), wLeft,
                                 LEFT_READOUTBOX);
    u32Height = 49;
  }
  // The right stack ends at the 800 pixel screen edge, so a width of 133 puts its left side at
  // 667.
  const POINT right = {800 - (S32)wRight, y0}, rightUp = {800 - (S32)wRight, y0 + 49};
  if (R && E2) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, right, TRUE, FCID("CRRG"), wRight, RIGHT_READOUTBOX);
    T_RADAR_vDrawUpperReadoutBox(pBitmap, rightUp, FALSE, FCID("CRV2"), wRight, RIGHT_READOUTBOX);
  } else if (R || E2) {
    T_RADAR_vDrawUnderReadoutBox(pBitmap, right, FALSE, R ? FCID("CRRG") : FCID("CRV2"), wRight, RIGHT_READOUTBOX);
  }
  return u32Height;
}

// Takes effect at the next drawing of the readouts and holds until cleared; only the left stack
// looks at it.
void T_RADAR_vSetShowTopGrayBorder(void) { s_bShowTopGrayBorder = TRUE; }
void T_RADAR_vClearShowTopGrayBorder(void) { s_bShowTopGrayBorder = FALSE; }

// ---- Key help -----------------------------------------------------------------------------

namespace {

void vIconCell(BITMAP* pB, const ICON* pIcon, S32 x, S32 y) {
  POINT at = {x, y};
  G_ICON_vPut(pB, pIcon, &at);
}

// The frame is 166 pixels wide where the texts fit; a language whose words
// are longer widens it by what they need, so that no text runs under the
// right-hand icon or past the border. Returns the added width.
S32 s32Extra(std::initializer_list<LANG_TEXT> turnRows, std::initializer_list<LANG_TEXT> plainRows) {
  const S32 xText = (S32)G_ICON_u32GetWidth(&Radar_Check_icon_B) + 10;
  // A turning row's text must end 2 pixels before the right-hand icon, which itself ends at 151; a
  // plain row has room up to 156. A text 130 wide in a room of 110 asks for 20 more pixels.
  const S32 turnRoom = 151 - (S32)G_ICON_u32GetWidth(&Radar_hdg_right_icon) - 2 - xText, plainRoom = 156 - xText;
  // Starting at 0 means that short texts never make the frame narrower than 166.
  S32 extra = 0;
  for (LANG_TEXT p : turnRows) extra = std::max(extra, (S32)u32Width(Text(p)) - turnRoom);
  for (LANG_TEXT p : plainRows) extra = std::max(extra, (S32)u32Width(Text(p)) - plainRoom);
  return extra;
}

void vFrame(BITMAP* pB, S32 L, S32 y, S32 h, S32 extra) {
  vBox(pB, Colour(35), L, y, 166 + extra, h);
  vBox(pB, Colour(32), L + 1, y + 1, 161 + extra, 3);
  vBox(pB, Colour(32), L + 1, y + 1, 3, h - 7);
  // A fixed row, unlike the others: both callers pass a y and h that add up to 606, so the side
  // bars also end at row 599. A frame with another sum would need this row changed.
  vBox(pB, Colour(32), L + 1, 597, 161 + extra, 3);
  vBox(pB, Colour(32), L + 161 + extra, y + 1, 3, h - 7);
}

// The check icon and "Set Angle" at the origin; the check's top.
S32 s32SetRow(BITMAP* pB, S32 x0, S32 y0) {
  const S32 wc = (S32)G_ICON_u32GetWidth(&Radar_Check_icon_B), hc = (S32)G_ICON_u32GetHeight(&Radar_Check_icon_B);
  vIconCell(pB, &Radar_Check_icon_B, x0, y0);
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(Font());
  vPut(pB, x0 + wc + 10, y0 + hc / 2 - core / 2, Text(To_Set_Angle));
  return y0 + hc;
}

// Left icon, text and right icon ending at x0 + 151 (and the frame's extra
// width), on a row whose bottom is y.
void vTurnRow(BITMAP* pB, S32 x0, S32 y, LANG_TEXT pText, S32 extra) {
  vIconCell(pB, &Radar_hdg_left_icon, x0, y);
  const S32 h = (S32)G_ICON_u32GetHeight(&Radar_hdg_left_icon);
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(Font());
  // Indented by the width of the check icon rather than the left icon, so that the text lines up
  // with "Set Angle" in the row below.
  vPut(pB, x0 + (S32)G_ICON_u32GetWidth(&Radar_Check_icon_B) + 10, y + h / 2 - core / 2, Text(pText));
  vIconCell(pB, &Radar_hdg_right_icon, x0 + 151 + extra - (S32)G_ICON_u32GetWidth(&Radar_hdg_right_icon), y);
}

}  // namespace

void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* pBitmap, S32 s32Left) {
  const S32 extra = s32Extra({Radar_Adjust_Angle}, {To_Set_Angle});
  vFrame(pBitmap, s32Left, 546, 60, extra);
  // The rows are stacked upward: each starts a few pixels above the top of the one before. The 4
  // pixels keep them clear of the frame's left border.
  const S32 x0 = s32Left + 4, top = s32SetRow(pBitmap, x0, 552);
  vTurnRow(pBitmap, x0, top + 5, Radar_Adjust_Angle, extra);
}

void T_RADAR_vDrawOverlayEblVrmCursorActionBox(BITMAP* pBitmap, S32 s32Left) {
  const S32 extra = s32Extra({Adjust_EBL}, {Adjust_VRM, To_Set_Angle});
  vFrame(pBitmap, s32Left, 519, 87, extra);
  const S32 x0 = s32Left + 4;
  const S32 top = s32SetRow(pBitmap, x0, 525);
  const S32 hd = (S32)G_ICON_u32GetHeight(&Radar_down_icon), hu = (S32)G_ICON_u32GetHeight(&Radar_up_icon);
  const S32 yDown = top + 7;
  vIconCell(pBitmap, &Radar_down_icon, x0, yDown);
  const S32 cDown = yDown + hd / 2;
  // The up icon's lower edge lies 7 pixels above the middle of the down icon. The pair shares one
  // text, which is centred 3 pixels above that middle.
  const S32 cUp = cDown + 7 + hu / 2;
  vIconCell(pBitmap, &Radar_up_icon, x0, cUp - hu / 2);
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(Font());
  vPut(pBitmap, x0 + (S32)G_ICON_u32GetWidth(&Radar_Check_icon_B) + 10, cDown + 3 - core / 2, Text(Adjust_VRM));
  vTurnRow(pBitmap, x0, cUp + hu / 2 + 1, Adjust_EBL, extra);
}

// ---- Cursor -------------------------------------------------------------------------------

namespace {

BOOLEAN bFetchS32(const char (&id)[5], S32* p) { return H_DATABASE_bFetchS32(FCID(id), p, nullptr, nullptr); }

U16 u16Direction(U32 eCursor) {
  // Indexed by the cursor code, which relies on the codes running clockwise from north as 1. A
  // code outside the eight directions gives 0, the same as north.
  static const U16 deg[] = {0, 0, 45, 90, 135, 180, 225, 270, 315};
  return eCursor >= CURSOR_NORTH && eCursor <= CURSOR_NORTH_WEST ? deg[eCursor] : 0;
}

// Turns the point in place about the origin, so callers pass an offset and not a position. The
// cursor uses the heading to go from screen to map and its negative to come back.
void vRotate(POINT* p, float fDegrees) {
  GP_ROTCONTEXT rc;
  gr_ResetRotationContext(&rc);
  gr_SetRotationAngle(&rc, fDegrees);
  SLONG x = p->x, y = p->y;
  gr_PutStraightPoint(&rc, p->x, p->y, &x, &y);
  p->x = x;
  p->y = y;
}

}  // namespace

void T_RADAR_vHandleCursor(U32 eCursor, U32 nCount, BOOLEAN bCursorMove) {
  // The radar task moves the cursor by key, the navigation task places it
  // again as the boat moves.
  static std::mutex s_cursorLock;
  std::lock_guard<std::mutex> hold(s_cursorLock);
  S32 bx = 0, by = 0;
  float fHeading = 0.0f;
  // Own position and a heading are needed to relate the screen to the map. The refusing click
  // sounds only for a key press; a placement caused by the boat's movement fails silently.
  if (!T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT) || !bFetchS32("ILAT", &by) || !bFetchS32("ILON", &bx) ||
      !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, nullptr, nullptr)) {
    if (bCursorMove) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const float ppm = ro.fPixelsPerMM;
  // No range height: a move would divide by zero.
  if (!(ppm > 0.0f) || !std::isfinite(ppm)) {
    if (bCursorMove) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  BOOLEAN bActive = FALSE;
  // Without this item a mere placement has no cursor to move, while a key press goes on and starts
  // one.
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr)) {
    if (!bCursorMove) return;
    bActive = FALSE;
  }
  if (eCursor == CURSOR_ILLEGAL) return;
  float fCompass = 0.0f;
  // The compass heading takes precedence over the other one whenever it can be fetched.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &fCompass, nullptr, nullptr)) fHeading = fCompass;
  const WINDOW_LOCATION w = T_RADAR_tCursorWindow();
  const S32 Y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  // The picture's centre, with the instrument bar left out of the height: a window of 0..799 by
  // 0..599 over a bar of 104 rows gives 400 and 104 + 496 / 2 = 352.
  const S32 cx = w.s32ClipLeft + (w.s32ClipRight - w.s32ClipLeft + 1) / 2;
  const S32 cy = Y + (w.s32ClipTop - w.s32ClipBottom + 1 - Y) / 2;
  const POINT boat = {bx, by};
  S32 lx = 0, ly = 0;
  float fCursorHeading = 0.0f;
  // An inactive cursor, or one whose stored items are incomplete, starts afresh at the centre. The
  // fetched place only proves that the items exist; the new one is worked out from the screen
  // position.
  if (!bActive || !bFetchS32("ICLT", &ly) || !bFetchS32("ICLN", &lx) ||
      !H_DATABASE_bFetchFloat(FCID("ICHD"), &fCursorHeading, nullptr, nullptr)) {
    // The heading at the start is stored, so that later key moves turn the picture by the same
    // angle. A placement without a key uses the present heading instead.
    H_DATABASE_bUpdateValueFloat(FCID("ICHD"), fHeading, RADAR_PRIO);
    fCursorHeading = fHeading;
    s_ptCurrentCursorPosition = POINT{cx, cy};
    U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_EXIT | KEY_MASK_INFO, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, RADAR_PRIO);
    s_u32CursorWaypoint = 0xFFFF;
  }
  S32 dx, dy;
  if (bCursorMove) {
    // A held key (a count of 2 or more) steps 6 pixels.
    const S32 step = nCount <= 1 ? 1 : 6;
    POINT& p = s_ptCurrentCursorPosition;
    // North adds to y because y grows upward. Diagonals step on both axes, so a held key moves
    // about 8.5 pixels there.
    switch (eCursor) {
      case CURSOR_NORTH: p.y += step; break;
      case CURSOR_NORTH_EAST: p.x += step; p.y += step; break;
      case CURSOR_EAST: p.x += step; break;
      case CURSOR_SOUTH_EAST: p.x += step; p.y -= step; break;
      case CURSOR_SOUTH: p.y -= step; break;
      case CURSOR_SOUTH_WEST: p.x -= step; p.y -= step; break;
      case CURSOR_WEST: p.x -= step; break;
      case CURSOR_NORTH_WEST: p.x -= step; p.y += step; break;
      default: break;
    }
    const S32 hw = (S32)(G_ICON_u32GetWidth(&RadarCursor_icon) / 2), hh = (S32)(G_ICON_u32GetHeight(&RadarCursor_icon) / 2);
    // Keeps the whole icon inside the window. The inner maximum matters when the window is smaller
    // than the icon: std::clamp is undefined if its upper bound is below the lower one.
    p.x = std::clamp(p.x, w.s32ClipLeft + hw, std::max(w.s32ClipLeft + hw, w.s32ClipRight - hw));
    p.y = std::clamp(p.y, Y + hh, std::max(Y + hh, w.s32ClipTop - hh));
  } else {
    fCursorHeading = fHeading;
  }
  dx = s_ptCurrentCursorPosition.x - cx;
  dy = s_ptCurrentCursorPosition.y - cy;
  // Pixels divided by pixels per map unit: 100 pixels at 0.5 are 200 units. The offset is turned
  // only if north is not up, and then added to the boat's place.
  POINT o = {(S32)((float)dx / ppm), (S32)((float)dy / ppm)};
  const BOOLEAN bNorthUp = ro.eRadarOrientation == RADAR_NORTHUP ? TRUE : FALSE;
  if (!bNorthUp) vRotate(&o, fCursorHeading);
  POINT P = {bx + o.x, by + o.y};
  // A cursor across the 180 degree line comes back in on the other side: 20038400 becomes
  // -20038200.
  for (int k = 0; k < 2 && P.x > HALF_X; k++) P.x -= WRAP_X;
  for (int k = 0; k < 2 && P.x < -HALF_X; k++) P.x += WRAP_X;
  P.y = std::clamp(P.y, -MAX_Y, MAX_Y);

  if (ro.bNavigationOverlayOn) {
    U16 d = u16Direction(eCursor);
    // The key's direction is relative to the screen; on a picture that is not north up the heading
    // turns it into a direction on the map for the search.
    if (!bNorthUp) d = U_NAV_nHeadingSum(d, (S16)lrintf(fCursorHeading));
    // A snapped waypoint is held until the cursor is more than 10 pixels from it. Without this
    // hold the first one-pixel step would find the same waypoint again and the cursor could not
    // leave it.
    if (s_u32CursorWaypoint != 0xFFFF && T_NAV_fRadarDistanceBetweenPoints(&s_ptLastSnap, &P) * ppm > 10.0f)
      s_u32CursorWaypoint = 0xFFFF;
    if (s_u32CursorWaypoint != 0xFFFF) {
      T_NAV_vUpdateCursorWaypoint(s_u32CursorWaypoint);
    } else {
      // The 10 pixel reach in map units, which grows as the picture zooms out: 20 at 0.5 pixels a
      // unit, 40 at 0.25.
      const S32 n = (S32)(10.0f / ppm);
      const U16 found = T_NAV_nFindNearbyWaypoint(P, n, n, d);
      T_NAV_vUpdateCursorWaypoint(found);
      if (found != 0xFFFF) {
        T_NAV_vCopyWaypointPoint(found, &P);
        s_u32CursorWaypoint = found;
        s_ptLastSnap = P;
        // The way back from map to screen, with the opposite turn, so that the drawn cursor jumps
        // onto the waypoint and the next key step starts from there.
        POINT s = {(S32)((float)(P.x - bx) * ppm), (S32)((float)(P.y - by) * ppm)};
        if (!bNorthUp) vRotate(&s, -fCursorHeading);
        s_ptCurrentCursorPosition = POINT{cx + s.x, cy + s.y};
      }
      T_NAV_vUpdateCursorWaypoint(s_u32CursorWaypoint);
    }
  }
  // Publish the cursor's place.
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), P.x, RADAR_PRIO);
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), P.y, RADAR_PRIO);
  // Read again because the boat may have moved since the start; distance and bearing are to be
  // taken from its latest place.
  bFetchS32("ILON", &bx);
  bFetchS32("ILAT", &by);
  POSITION pos = {0.0, 0.0};
  nv_MeterToDegr(&P, &pos);
  U32 u32Datum = 0;
  // The degrees are published in the datum the user has set, while the metres above are not
  // converted. Without the setting they stay as they are.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr)) {
    double lat = pos.lat, lon = pos.lon;
    WGS84_2_Datum(pos.lat, pos.lon, &lat, &lon, (DATUM_PLANE)u32Datum);
    pos.lat = lat;
    pos.lon = lon;
  }
  H_DATABASE_bUpdateValueFloat(FCID("ICTD"), (float)pos.lat, RADAR_PRIO);
  H_DATABASE_bUpdateValueFloat(FCID("ICND"), (float)pos.lon, RADAR_PRIO);
  H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), TRUE, RADAR_PRIO);
  const POINT boatNow = {bx, by};
  (void)boat;
  T_NAV_vUpdateCursorDistAndBearing(&boatNow, &P);
  T_NAV_vUpdateCursorWaypoint(0xFFFF);
  H_DATABASE_bUpdateValueS32(FCID("ICPX"), s_ptCurrentCursorPosition.x, RADAR_PRIO);
  H_DATABASE_bUpdateValueS32(FCID("ICPY"), s_ptCurrentCursorPosition.y, RADAR_PRIO);
  // Signalled after the items are written, so that the redraw finds the new place.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Only a count of exactly 1 clicks, so a held key does not click at every repeat.
  if (nCount == 1) L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

POINT T_RADAR_tCursorScreenPosition(void) { return s_ptCurrentCursorPosition; }

// Restores the values the variables start with. The database items are left alone, so a cursor
// marked active there stays active.
void T_RADAR_vResetCursorForTest(void) {
  s_ptCurrentCursorPosition = POINT{400, 352};
  s_ptLastSnap = POINT{0, 0};
  s_u32CursorWaypoint = 0xFFFF;
  s_bShowTopGrayBorder = FALSE;
}
