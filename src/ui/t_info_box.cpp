// Data boxes and digit boxes.
#include "ui/t_info_box.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_draw.h"
#include "ui/t_info_sources.h"
#include "ui/t_info_texts.h"

using namespace t_info_draw;

namespace {

constexpr U32 BAR_RADIUS = 10;
constexpr S32 TICK_MIN_BOX_WIDTH = 158;
// In the dark box the title stands beside the value, this far from the left edge, instead of above
// it.
constexpr S32 TITLE_DARK_X = 108;
constexpr S32 VALUE_TEXT_SIZE_LIMIT = 20;
// The trolling motor's automatic modes the boxes look at.
constexpr S32 GLIDRA_MODE_MANUAL = 0;
constexpr S32 GLIDRA_MODE_PINHOLD = 3;
constexpr S32 GLIDRA_MODE_CONTOUR = 9;

const char* const DASHES = "---";

// Negative coordinates count from the right or top edge: x = -100 on a bitmap 800 pixels wide
// becomes 700. Resolve before adding offsets, because a sum that has turned positive can no longer
// be told from a normal position.
void vResolve(const BITMAP* pBitmap, S32* px, S32* py) {
  if (*px < 0) *px += pBitmap->pixels_wide;
  if (*py < 0) *py += pBitmap->pixels_high;
}

// Shapes of a box; sizes that leave nothing draw nothing.
void vRoundedFill(BITMAP* p, U32 u32Color, S32 x, S32 y, S32 w, S32 h, U32 r, bool bAlpha) {
  if (w <= 0 || h <= 0) return;
  const POINT at = {x, y};
  if (bAlpha)
    G_BOX_vDrawRoundedFilledAlpha(p, colorOf(u32Color), &at, (U32)w, (U32)h, r, T_INFO_u8Alpha());
  else
    G_BOX_vDrawRoundedFilled(p, colorOf(u32Color), &at, (U32)w, (U32)h, r);
}

// The three rounded outlines of the bordered styles.
void vBorder(BITMAP* p, U32 u32Color, S32 x, S32 y, S32 w, S32 h) {
  // Each outline lies one pixel further in than the one before, so the fill of the bordered styles
  // starts at inset 3. A box of 100 by 40 gets outlines of 100 by 40, 98 by 38 and 96 by 36, and a
  // fill of 94 by 34.
  static const struct {
    S32 inset;
    U32 radius;
  } lines[] = {{0, 5}, {1, 3}, {2, 3}};
  for (const auto& l : lines) {
    const S32 lw = w - 2 * l.inset, lh = h - 2 * l.inset;
    if (lw <= 0 || lh <= 0) continue;
    const POINT at = {x + l.inset, y + l.inset};
    G_BOX_vDrawRounded(p, colorOf(u32Color), &at, (U32)lw, (U32)lh, l.radius);
  }
}

// The background at a position already resolved.
void vDrawBar(BITMAP* p, S32 w, S32 h, S32 x, S32 y, INFO_BOX_STYLE eStyle) {
  if (p == nullptr || w <= 0 || h <= 0) return;
  switch (eStyle) {
    case IBS_GRAY_ROUNDED_BORDER: {
      // Over the MSS view the box is inverted: lines in the background colour, fill in the text
      // colour.
      const bool bMss = T_INFO_bIsMssView();
      vBorder(p, bMss ? COLOR_INFO_BACKGROUND : COLOR_INFO_BORDER, x, y, w, h);
      vRoundedFill(p, bMss ? COLOR_INFO_TEXT : COLOR_INFO_BACKGROUND, x + 3, y + 3, w - 6, h - 6, 3, false);
      break;
    }
    case IBS_RED_ROUNDED_BORDER:
      vBorder(p, COLOR_RED, x, y, w, h);
      vRoundedFill(p, COLOR_INFO_BACKGROUND, x + 3, y + 3, w - 6, h - 6, 3, false);
      break;
    case IBS_BLACK_ROUNDED_BAR: vRoundedFill(p, COLOR_INFO_TEXT, x, y, w, h, BAR_RADIUS, false); break;
    // The ALWAYS styles use fixed black or white where their namesakes use the INFO colours.
    case IBS_ALWAYS_BLACK_ROUNDED_BAR: vRoundedFill(p, COLOR_BLACK, x, y, w, h, BAR_RADIUS, false); break;
    case IBS_DK_GRAY_ROUNDED_BAR: vRoundedFill(p, COLOR_INFO_BORDER, x, y, w, h, BAR_RADIUS, false); break;
    case IBS_LT_GRAY_ROUNDED_BAR: vRoundedFill(p, COLOR_INFO_LIGHT, x, y, w, h, BAR_RADIUS, false); break;
    case IBS_WHITE_ROUNDED_BAR: vRoundedFill(p, COLOR_INFO_BACKGROUND, x, y, w, h, BAR_RADIUS, false); break;
    case IBS_ALWAYS_WHITE_ROUNDED_BAR: vRoundedFill(p, COLOR_WHITE, x, y, w, h, BAR_RADIUS, false); break;
    case IBS_BLACK_BAR: vFill(p, COLOR_INFO_TEXT, x, y, w, h); break;
    case IBS_ALWAYS_BLACK_BAR: vFill(p, COLOR_BLACK, x, y, w, h); break;
    case IBS_DK_GRAY_BAR: vFill(p, COLOR_INFO_BORDER, x, y, w, h); break;
    case IBS_LT_GRAY_BAR: vFill(p, COLOR_INFO_LIGHT, x, y, w, h); break;
    case IBS_WHITE_BAR: vFill(p, COLOR_INFO_BACKGROUND, x, y, w, h); break;
    case IBS_ALWAYS_WHITE_BAR: vFill(p, COLOR_WHITE, x, y, w, h); break;
    case IBS_SEMITRANSPARENT_WHITE_BAR: vFill(p, COLOR_INFO_BACKGROUND, x, y, w, h, true); break;
    case IBS_SEMITRANSPARENT_WHITE_ROUNDED_BAR:
      vRoundedFill(p, COLOR_INFO_BACKGROUND, x, y, w, h, BAR_RADIUS, true);
      break;
    case IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER:
      vBorder(p, COLOR_INFO_BORDER, x, y, w, h);
      vRoundedFill(p, COLOR_INFO_BACKGROUND, x + 3, y + 3, w - 6, h - 6, 3, true);
      break;
    default:
      // IBS_NONE, the border without background, the red bar and unknown
      // styles draw nothing.
      break;
  }
}

// The digits format of a box: the forced one, else the setting "SFMT".
DIGITS_FORMAT eFormatOf(DIGITS_FORMAT eForceFormat) {
  if (eForceFormat != DONT_FORCE) return eForceFormat;
  // LARGE_TENTHS also stands in when "SFMT" cannot be read.
  return (DIGITS_FORMAT)s32Or(FCID("SFMT"), LARGE_TENTHS);
}

bool bIsOneOf(FOURCHARID fcid, std::initializer_list<FOURCHARID> ids) {
  return std::find(ids.begin(), ids.end(), fcid) != ids.end();
}

// The rules that show dashes instead of a navigation value: continuous
// navigation (cross-track error and VMG mean nothing), and with a trolling
// motor present its pause, position hold and contour following.
bool bDashed(FOURCHARID fcid, bool bGlidra, S32 s32Mode, bool bDarkBox) {
  // This rule comes first because it holds without a trolling motor and in the dark box too; the
  // rules below do not.
  if (bIsOneOf(fcid, {FCID("IXTE"), FCID("IVMG")}) && bTrue(FCID("SNCM")) && bTrue(FCID("CCNC")))
    return true;
  if (bDarkBox || !bGlidra) return false;
  const bool bPaused = T_INFO_pSources()->pfnGlidraNavigationPaused() != FALSE;
  if (fcid == FCID("IXTE") && bPaused) return true;
  // Contour following is exempt from this group even while paused: it then dashes just IXTE, by
  // the line above, and ITTG, by the line below. In manual mode a pause dashes all five readouts,
  // and position hold does so with or without a pause.
  if (s32Mode != GLIDRA_MODE_CONTOUR && (s32Mode == GLIDRA_MODE_PINHOLD || bPaused) &&
      bIsOneOf(fcid, {FCID("IDTG"), FCID("IXTE"), FCID("ITTG"), FCID("IDST"), FCID("IVMG")}))
    return true;
  return s32Mode == GLIDRA_MODE_CONTOUR && fcid == FCID("ITTG");
}

// Draws the value: up to and including the first '.' in the value font and
// the rest in the tenths font when the two differ. Returns where it ended.
S32 nDrawValue(BITMAP* p, U32 u32Color, S32 x, S32 y, const char* pcValue, const FONT_DEF* pValueFont,
               const FONT_DEF* pTenthsFont) {
  POINT at = {x, y};
  const char* pDot = strchr(pcValue, '.');
  // "12.5" is drawn as "12." in the value font and "5" in the tenths font. A value without a
  // point, or with one font for both parts, goes out in one piece.
  if (pTenthsFont != pValueFont && pTenthsFont != nullptr && pDot != nullptr) {
    for (const char* pc = pcValue; pc <= pDot; pc++) {
      G_FONTS_vPut(p, colorOf(u32Color), &at, pValueFont, (BYTE)*pc);
      at.x += (S32)G_FONTS_u32GetWidth(pValueFont, (BYTE)*pc);
    }
    G_STRING_vPut(p, colorOf(u32Color), &at, pTenthsFont, pDot + 1);
  } else {
    G_STRING_vPut(p, colorOf(u32Color), &at, pValueFont, pcValue);
  }
  return at.x;
}

// A title as wide as it is (no room to keep to).
constexpr S32 TITLE_ANY_WIDTH = 0x7FFFFFFF;

// Declared ahead because nDrawBox needs it, while its definition has to follow the table of
// titles.
void vDrawTitleWithin(BITMAP* p, POINT* pt, FOURCHARID fcid, const FONT_DEF* pFont, U32 nLang, S32 nRoom);

// The digit box and the box of the dark views (bDarkBox).
S32 nDrawBox(BITMAP* p, S32 nMinWidth, S32 nHeight, S32 x, S32 y, FOURCHARID fcid, const FONT_DEF* pValueFont,
             const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat,
             INFO_BOX_STYLE eStyle, INFO_JUSTIFICATION eJustification, U32 nLang, bool bDarkBox) {
  // Returns the width the box took, or 0 when nothing was drawn. The order matters: the texts
  // decide the width, the width decides the background, and value, units and title go on top.
  if (p == nullptr || pValueFont == nullptr) return 0;
  U32 u32Text = COLOR_INFO_TEXT, u32Tick = COLOR_INFO_LIGHT;
  // Stays false for the dark box, which therefore shows neither the motor's dashes nor its icons.
  bool bGlidra = false;
  S32 s32Mode = GLIDRA_MODE_MANUAL;
  if (bDarkBox) {
    u32Text = COLOR_WHITE;
  } else {
    bGlidra = bTrue(FCID("GLUF"));
    if (bGlidra) s32Mode = s32Or(FCID("GLMD"), GLIDRA_MODE_MANUAL);
    // The MOB readouts keep the normal text colours even over the dark views.
    if (!bIsOneOf(fcid, {FCID("MOBX"), FCID("MOBT"), FCID("MOBY")}) &&
        (T_INFO_bIsRadarInfoView() || T_INFO_bIsMssView())) {
      u32Text = COLOR_WHITE;
      u32Tick = COLOR_GREY;
    }
  }
  const DIGITS_FORMAT eFormat = eFormatOf(eForceFormat);
  // Equal fonts are the sign for a value in one size; the font change below and nDrawValue both
  // test for it.
  if (eFormat == LARGE_TENTHS || pTenthsFont == nullptr) pTenthsFont = pValueFont;

  char acValue[INFO_VALUE_TEXT_SIZE] = {};
  const char* pcUnits = "";
  // Starts as TRUE because "INVL" skips the fetch below: its dashes must not blink like an invalid
  // value.
  BOOLEAN bValid = TRUE;
  S32 vw = 0, uw = 0;
  bool bDashes = !bDarkBox && fcid == FCID("INVL");
  if (!bDashes) {
    // 0 means there is no text for this readout. Leaving here, before the background is drawn,
    // keeps an empty box off the screen.
    if (T_INFO_nInfoStrings(acValue, &pcUnits, &bValid, nMinWidth, fcid, pValueFont, pUnitsFont, pTenthsFont,
                            eFormat, nLang, VALUE_TEXT_SIZE_LIMIT, &vw, &uw) == 0)
      return 0;
    // Judged after the fetch, so a readout without any text is left out instead of showing dashes.
    // The validity from the fetch still counts, so dashes for an invalid value blink.
    bDashes = bDashed(fcid, bGlidra, s32Mode, bDarkBox);
  }
  if (bDashes) {
    strcpy(acValue, DASHES);
    pcUnits = "";
    // Zero width stands for "no units" from here on: it suppresses the units and the tick and
    // frees the title's room.
    uw = 0;
    vw = (S32)G_STRING_u32GetWidth(pValueFont, acValue);
  }

  // Units and value are not added up, because in most arrangements the units stand above the
  // value. With units of 30, a value of 90 and a minimum of 80 the box is 90 wide.
  S32 w = std::max({uw + 4, vw, nMinWidth});
  // Only the largest digits are stepped down and limited; with other fonts the box grows as wide
  // as its text.
  if (w > INFO_MAX_LARGE_BOX_WIDTH && pValueFont == f34x62_font_def_ptr) {
    // The value is drawn in the next smaller digits, its decimals with it
    // when they were in the value's font.
    if (pTenthsFont == pValueFont) pTenthsFont = f31x57_font_def_ptr;
    pValueFont = f31x57_font_def_ptr;
    // The smaller digits need a new width, since the right-justified positions below are counted
    // back from it.
    vw = T_INFO_nValueWidth(acValue, pValueFont, pTenthsFont, eFormat);
    w = INFO_MAX_LARGE_BOX_WIDTH;
  }

  // vDrawBar and everything below expect a resolved position, so this happens once, before any
  // offset is added.
  vResolve(p, &x, &y);
  vDrawBar(p, w, nHeight, x, y, eStyle);
  // In the dark half of the blink only the texts are left out. The background is drawn and the
  // same width returned, so neighbouring boxes do not jump.
  if (!bValid && !T_INFO_bBlinkState()) return w;

  const S32 uh = (S32)G_FONTS_u32GetCoreHeight(pUnitsFont);
  // y grows upwards, so this is the lower edge of units that end 2 pixels below the top of the
  // box: height 60 and units 13 high give y + 45.
  const POINT ptTopRightUnits = {x + w - 2 - uw, y + nHeight - 2 - uh};
  POINT ptValue, ptTitle = {x + 4, y + nHeight - 15};
  bool bUnitsAfterValue = false, bTitle = true, bTick = false;
  // The dark box has one arrangement and ignores the caller's choice.
  const INFO_JUSTIFICATION eArrangement = bDarkBox ? JUSTIFY_LEFT : eJustification;
  switch (eArrangement) {
    case INSTRUMENTATION_JUSTIFY_LEFT:
      // Here the value keeps clear of the units' column. With w 160, uw 30 and vw 90 it runs from
      // x + 36 to x + 126 and the units start at x + 128; without units it moves to the right
      // edge.
      ptValue = uw != 0 ? POINT{x + w - uw - vw - 4, y + 4} : POINT{x + w - vw, y + 4};
      break;
    case INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK:
      ptValue = {x + w - vw, y + 4};
      break;
    case CHARTPLOTTER_JUSTIFY_RIGHT:
      // Units follow the value on the same line, so room for both is taken from the right edge,
      // and the title is dropped.
      ptValue = {x + w - uw - vw, y};
      bUnitsAfterValue = true;
      bTitle = false;
      break;
    case JUSTIFY_LEFT:
      ptValue = {x + 4, y + 4};
      bUnitsAfterValue = true;
      ptTitle = {x + TITLE_DARK_X, y + nHeight - 2 - uh};
      break;
    default:
      ptValue = {x + w - vw, y + 4};
      // The tick separates title and units, so it needs units to stand next to and a box wide
      // enough for both.
      bTick = w >= TICK_MIN_BOX_WIDTH && uw != 0;
      break;
  }

  // Starts 6 pixels left of the units and reaches from their lower edge to the top of the box:
  // with w 160 and uw 30 it covers x + 122 and x + 123, the units beginning at x + 128.
  if (bTick) vFill(p, u32Tick, x + w - 8 - uw, y + nHeight - 2 - uh, 2, uh + 2);
  const S32 nValueEnd = nDrawValue(p, u32Text, ptValue.x, ptValue.y, acValue, pValueFont, pTenthsFont);
  if (uw != 0) {
    if (bUnitsAfterValue)
      vPutText(p, u32Text, nValueEnd + 2, ptValue.y + 2, pUnitsFont, pcUnits);
    else
      vPutText(p, u32Text, ptTopRightUnits.x, ptTopRightUnits.y, pUnitsFont, pcUnits);
  }
  if (bTitle) {
    // With the units at the top right, the title ends 3 pixels short of
    // the tick (or of the units without one): a title too long for the
    // room ("Velocidad" over "km/h") loses its last letters instead of
    // running into them.
    S32 nRoom = TITLE_ANY_WIDTH;
    // With w 160 and uw 30 the title starts at x + 4 and gets 122 - 3 - 4 = 115 pixels with a
    // tick, or 128 - 3 - 4 = 121 without one.
    if (uw != 0 && !bUnitsAfterValue) nRoom = (bTick ? x + w - 8 - uw : ptTopRightUnits.x) - 3 - ptTitle.x;
    vDrawTitleWithin(p, &ptTitle, fcid, std_9x13_font_def_ptr, nLang, nRoom);
    // Must follow the title, because the icons are placed from its position and ptTitle is moved
    // on the way.
    if (!bDarkBox && bGlidra && bIsOneOf(fcid, {FCID("ISPD"), FCID("ISOG")}))
      T_INFO_vDisplayGlidraSpeedBoxIcons(p, &ptTitle);
  }
  return w;
}

// The titles of the readouts; the numbered temperatures while another unit
// was found on the network ("SFEF").
struct TITLE {
  FOURCHARID fcid;
  LANG_TEXT pTitle;
  // Null for readouts whose title does not depend on "SFEF".
  LANG_TEXT pNumbered;
};
const TITLE s_aTitles[] = {
    {FCID("IDEP"), Info_Depth, nullptr},     {FCID("IDER"), Info_R_Depth, nullptr},
    {FCID("ITMP"), Info_Temp, Info_Temp_1},  {FCID("ITMT"), Info_Temp, Info_Temp_1},
    {FCID("ITMS"), Info_Aux_Temp, Info_Temp_2}, {FCID("IRTP"), Info_R_Temp, Info_Temp_3},
    {FCID("IRTS"), Info_R_A_Temp, Info_Temp_4}, {FCID("ISPD"), Info_Speed, nullptr},
    {FCID("ISOG"), Info_SOG, nullptr},       {FCID("ISTW"), Info_STW, nullptr},
    {FCID("IHDG"), Info_COG, nullptr},       {FCID("IHDC"), Info_Heading, nullptr},
    {FCID("IBRG"), Info_Bearing, nullptr},   {FCID("IDTG"), Info_DTG, nullptr},
    {FCID("ITTG"), Info_TTG, nullptr},       {FCID("IXTE"), Info_XTE, nullptr},
    {FCID("IVMG"), Info_VMG, nullptr},       {FCID("IVLT"), Info_VLT, nullptr},
    {FCID("IDST"), Info_DIST, nullptr},      {FCID("IPTH"), Info_Pitch, nullptr},
    {FCID("IROL"), Info_Roll, nullptr},      {FCID("ITMO"), Info_Time, nullptr},
    {FCID("ITAW"), Timer, nullptr},
};

// Indexed by the propeller frame 0 to 2, so the beat shows them in the order A, C, B.
const ICON* const s_apPropIcons[3] = {&prop_A, &prop_C, &prop_B};

// A title's text at (x, y) in the titles' ink (white over the dark views).
void vPutTitleText(BITMAP* p, S32 x, S32 y, const FONT_DEF* pFont, const char* pc) {
  vResolve(p, &x, &y);
  vPutText(p, (T_INFO_bIsRadarInfoView() || T_INFO_bIsMssView()) ? COLOR_WHITE : COLOR_INFO_TEXT, x, y, pFont, pc);
}

// The title as T_INFO_vDrawInfoBoxTitle draws it, as many of its letters
// as fit in nRoom pixels.
void vDrawTitleWithin(BITMAP* p, POINT* pt, FOURCHARID fcid, const FONT_DEF* pFont, U32 nLang, S32 nRoom) {
  if (p == nullptr || pt == nullptr) return;
  for (const TITLE& t : s_aTitles) {
    // A readout missing from the table gets no title, and pt stays where it was.
    if (t.fcid != fcid) continue;
    const LANG_TEXT pTitle = (t.pNumbered != nullptr && bTrue(FCID("SFEF"))) ? t.pNumbered : t.pTitle;
    // The larger title font sits 2 pixels further right and 1 higher. The caller's point itself is
    // moved, so whatever is placed from it afterwards shifts along.
    if (pFont == std_11x14_font_def_ptr) {
      pt->x += 2;
      pt->y += 1;
    }
    const char* pc = pcText(pTitle, nLang);
    if (pc == nullptr || pFont == nullptr) return;
    // Cut short, the title ends in a full stop, as the catalogs shorten
    // words ("Veloc." for "Velocidad").
    char acCut[64];
    // A title that fits is drawn untouched; with TITLE_ANY_WIDTH nothing is ever cut.
    if ((S32)G_STRING_u32GetWidth(pFont, pc) > nRoom) {
      const S32 nDot = (S32)G_FONTS_u32GetWidth(pFont, (BYTE)'.');
      size_t nKeep = 0;
      S32 nWidth = 0;
      // Leaves space for the full stop and the terminator: at most 62 letters, the stop at index
      // 62 and the end at 63.
      while (pc[nKeep] != '\0' && nKeep + 2 < sizeof acCut) {
        const S32 w = (S32)G_FONTS_u32GetWidth(pFont, (BYTE)pc[nKeep]);
        // The full stop's width is reserved from the start. With glyphs 9 pixels wide and room for
        // 60, five letters need 45 + 9 = 54 and a sixth would need 63, so "Velocidad" becomes
        // "Veloc.".
        if (nWidth + w + nDot > nRoom) break;
        nWidth += w;
        nKeep++;
      }
      while (nKeep > 0 && (pc[nKeep - 1] == ' ' || pc[nKeep - 1] == '.')) nKeep--;
      // Spaces and stops at the cut are gone by now, so "R. Temp" cut after its space ends as "R."
      // and not as "R. .".
      memcpy(acCut, pc, nKeep);
      acCut[nKeep] = '.';
      acCut[nKeep + 1] = '\0';
      // When not even one letter fits, the title is left empty rather than shown as a lone full
      // stop.
      if (nKeep == 0) acCut[0] = '\0';
      pc = acCut;
    }
    vPutTitleText(p, pt->x, pt->y, pFont, pc);
    return;
  }
}

}  // namespace

// ---- Views --------------------------------------------------------------------------

BOOLEAN T_INFO_bIsMssView(void) {
  S32 s32View = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) return FALSE;
  // The full-screen view counts whatever the split. The two combined views count except in the
  // left window, so the answer can differ between windows of one screen and has to be asked for
  // the window being drawn.
  if (s32View == SONAR_PPI_DISPLAY_VIEW_PRIORITY) return TRUE;
  return (s32View == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || s32View == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY) &&
                 U_VIEW_eCurrentSplit() != SPLIT_LEFT_WINDOW
             ? TRUE
             : FALSE;
}

BOOLEAN T_INFO_bIsMssSplit(void) {
  S32 s32View = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) return FALSE;
  // Unlike T_INFO_bIsMssView this ignores the window. The range test relies on the PPI views
  // having consecutive numbers.
  return s32View >= SONAR_PPI_DISPLAY_VIEW_PRIORITY && s32View <= SONAR_PPI_PLUS_CHART_VIEW_PRIORITY ? TRUE : FALSE;
}

// Goes by the view U_VIEW_eCurrentView reports, whereas the MSS tests above read "CVEW".
BOOLEAN T_INFO_bIsRadarInfoView(void) { return T_INFO_pSources()->pfnIsRadarInfoView(U_VIEW_eCurrentView()); }

// ---- Boxes --------------------------------------------------------------------------

void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                         INFO_BOX_STYLE eStyle) {
  if (pBitmap == nullptr) return;
  // vDrawBar does not resolve negative positions itself.
  vResolve(pBitmap, &nXPosition, &nYPosition);
  vDrawBar(pBitmap, nWidth, nHeight, nXPosition, nYPosition, eStyle);
}

S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang) {
  return nDrawBox(pBitmap, nMinWidth, nHeight, nXPosition, nYPosition, fcid, pValueFont, pUnitsFont, pTenthsFont,
                  eForceFormat, eStyle, eJustification, nLang, false);
}

S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                        FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                        INFO_BOX_STYLE eStyle, INFO_JUSTIFICATION eJustification, U32 nLang) {
  // The value font doubles as the tenths font, so decimals come out full size even under
  // SMALL_TENTHS; the format otherwise follows "SFMT".
  return T_INFO_nDrawDigitsInfoBox(pBitmap, nMinWidth, nHeight, nXPosition, nYPosition, fcid, pValueFont, pUnitsFont,
                                   pValueFont, DONT_FORCE, eStyle, eJustification, nLang);
}

S32 T_INFO_nDrawBlackDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                                   FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                                   const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eStyle,
                                   INFO_JUSTIFICATION eJustification, U32 nLang) {
  // The last argument selects the dark box, which puts the value at the left whatever
  // eJustification says.
  return nDrawBox(pBitmap, nMinWidth, nHeight, nXPosition, nYPosition, fcid, pValueFont, pUnitsFont, pTenthsFont,
                  eForceFormat, eStyle, eJustification, nLang, true);
}

S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                                 const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat,
                                 INFO_BOX_STYLE eStyle, U32 nLang) {
  const DIGITS_FORMAT eFormat = eFormatOf(eForceFormat);
  // The same font rule as in nDrawBox. Both have to change together, or the measured width no
  // longer belongs to the fonts that are drawn.
  if (eFormat == LARGE_TENTHS || pTenthsFont == nullptr) pTenthsFont = pValueFont;
  char acValue[INFO_VALUE_TEXT_SIZE];
  S32 n = T_INFO_nInfoStrings(acValue, nullptr, nullptr, nMinWidth, fcid, pValueFont, pUnitsFont, pTenthsFont, eFormat,
                              nLang, VALUE_TEXT_SIZE_LIMIT, nullptr, nullptr);
  // 0 is passed on as "nothing to draw" before the margin and the minimum width could turn it into
  // a real size.
  if (n == 0) return 0;
  // The bordered styles get more margin for their outlines: a text of 90 measures 103 with a
  // border and 91 without, before the minimum width is applied.
  n += (eStyle == IBS_GRAY_ROUNDED_BORDER || eStyle == IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER) ? 13 : 1;
  return std::max(n, nMinWidth);
}

S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                           INFO_BOX_STYLE eStyle, U32 nLang) {
  return T_INFO_nMeasureDigitsInfoBox(nMinWidth, fcid, pValueFont, pUnitsFont, pValueFont, DONT_FORCE, eStyle, nLang);
}

// ---- Titles and texts ---------------------------------------------------------------------

void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* pt, FOURCHARID fcid, const FONT_DEF* pFont, U32 nLang) {
  // No width limit here, so the title comes out in full. pt can come back moved, depending on the
  // font.
  vDrawTitleWithin(pBitmap, pt, fcid, pFont, nLang, TITLE_ANY_WIDTH);
}

void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 x, S32 y, LANG_TEXT pText, const FONT_DEF* pFont, U32 nLang) {
  if (pBitmap == nullptr) return;
  vPutTitleText(pBitmap, x, y, pFont, pcText(pText, nLang));
}

void T_INFO_vDrawText(BITMAP* pBitmap, S32 x, S32 y, LANG_TEXT pText, const FONT_DEF* pFont, U32 nLang) {
  if (pBitmap == nullptr) return;
  vResolve(pBitmap, &x, &y);
  // The radar view is asked first and takes black text, although titles are white there; over the
  // MSS view both are white.
  const U32 u32Color = T_INFO_bIsRadarInfoView() ? COLOR_BLACK : T_INFO_bIsMssView() ? COLOR_WHITE : COLOR_INFO_TEXT;
  vPutText(pBitmap, u32Color, x, y, pFont, pcText(pText, nLang));
}

void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 x, S32 y, LANG_TEXT pText, const FONT_DEF* pFont, U32 nLang) {
  const char* pc = pcText(pText, nLang);
  if (pBitmap == nullptr || pc == nullptr || pFont == nullptr) return;
  vResolve(pBitmap, &x, &y);
  // x is the right edge of the text. A text wider than the space to its left starts at 0 instead
  // of off the bitmap: x = 50 with a width of 70 gives 0, not -20.
  vPutText(pBitmap, COLOR_INFO_TEXT, std::max(x - (S32)G_STRING_u32GetWidth(pFont, pc), 0), y, pFont, pc);
}

void T_INFO_vDisplayGlidraSpeedBoxIcons(BITMAP* pBitmap, POINT* pt) {
  // pt is the title's position on entry and the propeller icon's on return; it stays unchanged
  // when motor navigation is not enabled.
  if (pBitmap == nullptr || pt == nullptr || !T_INFO_pSources()->pfnGlidraNavigationEnabled()) return;
  const S32 s32Mode = s32Or(FCID("GLMD"), GLIDRA_MODE_MANUAL);
  S32 nFrame = 0;
  bool bDraw = false;
  if (bTrue(FCID("GLRP"))) {
    // Preset to a value other than 0, so a speed that cannot be read counts as turning.
    float fSpeed = 1.0f;
    H_DATABASE_bFetchFloat(FCID("GLPT"), &fSpeed, nullptr, nullptr);
    // At zero speed each drawing sets the shared frame back to 0, which undoes the step of the
    // last beat and keeps the propeller still.
    if (fSpeed == 0.0f) T_INFO_vResetPropIconId();
    nFrame = T_INFO_nPropIconId();
    bDraw = true;
  } else if (s32Mode != GLIDRA_MODE_MANUAL || s32Or(FCID("GLAH"), 0) > 0 || s32Or(FCID("GLCA"), 0) != 0 ||
             bTrue(FCID("GLRA"))) {
    // The propeller does not turn but an automatic function is on: the first frame is shown
    // blinking. With none of them on, bDraw stays false and no propeller appears.
    T_INFO_vResetPropIconId();
    bDraw = T_INFO_bBlinkState() != FALSE;
  }
  // The frame indexes a table of three icons and comes from state shared with the info task, so it
  // is kept in range here.
  if (nFrame < 0 || nFrame > 2) nFrame = 0;
  const ICON* pIcon = s_apPropIcons[nFrame];
  // Moves down by the icon's height and 12 pixels even when the propeller is not drawn, so the
  // cruise icon keeps its place while the propeller blinks.
  pt->y -= (S32)G_ICON_u32GetHeight(pIcon) + 12;
  if (bDraw) G_ICON_vPut(pBitmap, pIcon, pt);
  if (bTrue(FCID("GLCA"))) {
    // The cruise icon stands 34 pixels right of the propeller's place and does not blink with it.
    const POINT ptCruise = {pt->x + 34, pt->y};
    G_ICON_vPut(pBitmap, &Glidra_Cruise_icon, &ptCruise);
  }
}
