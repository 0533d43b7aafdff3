// The navigation data boxes and the navigation target text. Each box reads
// the items it shows, picks them by the navigation and trolling-motor state
// and draws through the info task's readout primitives. Route and waypoint
// names come from the navigation store under RES_NAV_DATA; a route index or
// count from the store is checked before it indexes.
#include "overlay/t_nav_infobox.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "motorlink/t_glidra.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_views.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_store.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_overlay.h"
#include "system/h_database.h"
#include "ui/t_info.h"
#include "ui/t_info_box.h"
#include "ui/t_info_draw.h"
#include "ui/t_info_format.h"
#include "ui/t_info_texts.h"

namespace {

// Each table holds one string per language. pcLabel picks the entry for drawing and falls back to
// entry 0, which also serves as the language-independent name in the overlay notes.
const char* const Label_CMG[NUM_LANGUAGES] = UI_TEXT(Label_CMG);
const char* const Label_SMG[NUM_LANGUAGES] = UI_TEXT(Label_SMG);
const char* const Label_TRK[NUM_LANGUAGES] = UI_TEXT(Label_TRK);
const char* const Label_ETA[NUM_LANGUAGES] = UI_TEXT(Label_ETA);
const char* const Label_NEXT[NUM_LANGUAGES] = UI_TEXT(Label_NEXT);
const char* const Label_END[NUM_LANGUAGES] = UI_TEXT(Label_END);
// DIST, TTG and DTG are the readout titles' own texts.
const LANG_TEXT Label_DIST = Info_DIST;
const LANG_TEXT Label_TTG = Info_TTG;
const LANG_TEXT Label_DTG = Info_DTG;

constexpr U32 BOX_SEPARATOR = 129;
constexpr U32 BOX_TEXT = 131;
constexpr U32 BOX_TEXT_DARK = 35;
// Means "no waypoint" in every index lookup here. As it is the largest U16, fetched numbers are
// compared with it while still 32 bits wide, before they are narrowed.
constexpr U16 NO_TARGET = 0xFFFF;
// A name from the store beside a label keeps 5 characters; one from the
// target text 8.
constexpr size_t NAME_CHARS_LABELLED = 5;
constexpr size_t NAME_CHARS_TARGET = 8;
constexpr const char* NO_NAME = "---";
// Item passed to a readout when the current mode has no meaningful value for it; the row and its
// label are still drawn.
constexpr FOURCHARID INVL = FCID("INVL");

// The radar info view and the rotating-sonar info view draw on black.
bool bDarkView(void) { return T_NAV_bIsRadarInfoView(U_VIEW_eCurrentView()) || T_INFO_bIsMssView(); }

INFO_BOX_STYLE eBar(void) { return bDarkView() ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR; }

// Without a colour table every entry reads as 0, so drawing goes on instead of following a null
// pointer.
COLOR colTable(U32 u32Entry) {
  const COLOR* p = gCOLOR_pcolColorTable;
  return p != nullptr ? p[u32Entry] : 0;
}

COLOR colText(void) { return colTable(bDarkView() ? BOX_TEXT_DARK : BOX_TEXT); }

void vSeparator(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h) {
  const POINT at = {x, y};
  G_BOX_vDrawFilled(pBitmap, colTable(BOX_SEPARATOR), &at, (U32)w, (U32)h);
}

S32 nFontHeight(const FONT_DEF* pFont) { return pFont != nullptr ? (S32)pFont->u32Height : 0; }

// A null font or text measures 0, so the layout sums below work unchanged for a row without a
// label.
S32 nTextWidth(const FONT_DEF* pFont, const char* pc) {
  return pFont != nullptr && pc != nullptr ? (S32)G_STRING_u32GetWidth(pFont, pc) : 0;
}

void vPut(BITMAP* pBitmap, COLOR c, S32 x, S32 y, const FONT_DEF* pFont, const char* pc) {
  if (pFont == nullptr || pc == nullptr) return;
  POINT at = {x, y};
  G_STRING_vPut(pBitmap, c, &at, pFont, pc);
}

const char* pcLabel(LANG_TEXT p, U32 nLang) {
  if (p == nullptr) return nullptr;
  return p[nLang < (U32)NUM_LANGUAGES ? nLang : 0];
}

// A current language outside the table range becomes 0, so the result can index a label table
// directly.
U32 u32LabelLanguage(void) {
  const int n = nCurrentLanguage();
  return n >= 0 && n < NUM_LANGUAGES ? (U32)n : 0;
}

bool bNavigating(void) { return T_INFO_bFCIDNonZero(FCID("INIP")) != FALSE; }

bool bMotorNavigating(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("GLNO"), &b, nullptr, nullptr) && b;
}

// An unreadable mode counts as 0. That matches none of the four NAV_GLMD modes, so callers take
// their default branch, the same as for manual steering.
S32 s32MotorMode(void) {
  S32 n = 0;
  return H_DATABASE_bFetchS32(FCID("GLMD"), &n, nullptr, nullptr) ? n : 0;
}

bool bPaused(void) { return T_GLIDRA_bIsNavigationPaused() != FALSE; }

// The route's last waypoint, 0xFFFF for no route or a route without points.
// The caller holds RES_NAV_DATA.
U16 u16LastRouteWaypoint(void) {
  const ROUTE* p = T_NAV_pGetCurrentRoute();
  if (p == nullptr || p->nCount == 0) return NO_TARGET;
  // The count is limited to the array size before it is used as an index: a count of 3 reads entry
  // 2, and one above MAX_ROUTE_POINTS reads the last entry.
  return p->anWaypoint[std::min<U32>(p->nCount, MAX_ROUTE_POINTS) - 1];
}

U16 u16DestinationWaypoint(void) {
  U32 u = NO_TARGET;
  // Values above 0xFFFF are refused before the cast. Narrowing 0x10005 would otherwise silently
  // select waypoint 5.
  if (!H_DATABASE_bFetchU32(FCID("IDWP"), &u, nullptr, nullptr) || u > 0xFFFF) return NO_TARGET;
  return (U16)u;
}

// The name (kept to nChars) and icon of a store waypoint.
void vWaypointTarget(U16 u16Index, char* pacName, size_t nChars, U8* pu8Icon) {
  // Both outputs get defined values first, so the early return for a missing waypoint leaves an
  // empty name and icon 0.
  pacName[0] = 0;
  *pu8Icon = 0;
  if (u16Index == NO_TARGET) return;
  T_NAV_vCopyWaypointName(u16Index, pacName, NAV_INFOBOX_TARGET_TEXT_SIZE);
  // pacName must have room for NAV_INFOBOX_TARGET_TEXT_SIZE bytes. The terminator goes at nChars
  // but never past the last byte: with 5, a name "HARBOUR" becomes "HARBO".
  pacName[std::min<size_t>(nChars, NAV_INFOBOX_TARGET_TEXT_SIZE - 1)] = 0;
  *pu8Icon = T_NAV_u8GetWaypointIcon(u16Index);
}

void vCut(char* pacName, size_t nChars) {
  // The length is tested first so that a limit larger than a short text's buffer does not cause a
  // write beyond it.
  if (std::strlen(pacName) > nChars) pacName[nChars] = 0;
}

// The readouts of the three-row boxes: the target and the two values.
struct TARGET_ROWS {
  char acName[NAV_INFOBOX_TARGET_TEXT_SIZE] = {};
  U8 u8Icon = 0;
  // Both items start as INVL, so a branch that leaves them alone produces rows without values.
  FOURCHARID middle = INVL, bottom = INVL;
};

// "QDTG", "QETA" and "QDTF": by the navigation and motor state.
TARGET_ROWS tNextRows(bool bFinal, FOURCHARID middle, FOURCHARID bottom) {
  TARGET_ROWS t;
  const bool bNav = bNavigating(), bMotor = bMotorNavigating();
  // One hold spans finding the waypoint and copying its name and icon, so all come from the same
  // store state. T_NAV_INFOBOX_vGetGlidraActiveStr takes the same mutex again on this path, so
  // holds must be able to nest on one thread.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (bNav && !bMotor) {
    vWaypointTarget(bFinal ? u16LastRouteWaypoint() : u16DestinationWaypoint(), t.acName, NAME_CHARS_LABELLED,
                    &t.u8Icon);
    t.middle = middle, t.bottom = bottom;
  } else if (bMotor) {
    T_NAV_INFOBOX_vGetGlidraActiveStr(t.acName, &t.u8Icon, bFinal ? TRUE : FALSE);
    // Eight characters survive here, but the three-row renderer cuts to five again unless the mode
    // is a path or contour mode. A Pinhold name "HARBOUR1" therefore ends up as "HARBO", while a
    // path name keeps all eight.
    vCut(t.acName, NAME_CHARS_TARGET);
    const S32 mode = s32MotorMode();
    // Contour following, holding a point and a pause have no distance or time to a target to show,
    // so both rows stay INVL.
    if (mode != NAV_GLMD_CONTOUR && mode != NAV_GLMD_PINHOLD && !bPaused()) t.middle = middle, t.bottom = bottom;
  } else {
    std::strcpy(t.acName, NO_NAME);
    // The items are set although nothing is navigating; the renderer makes the same two checks and
    // draws dashes in place of these values.
    t.middle = middle, t.bottom = bottom;
  }
  return t;
}

// "QETF": the pause does not count.
TARGET_ROWS tFinalArrivalRows(void) {
  TARGET_ROWS t;
  const bool bNav = bNavigating(), bMotor = bMotorNavigating();
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The motor is tested first, so its target wins when both kinds of navigation are on, as in
  // tNextRows.
  if (bMotor) {
    T_NAV_INFOBOX_vGetGlidraActiveStr(t.acName, &t.u8Icon, TRUE);
    vCut(t.acName, NAME_CHARS_TARGET);
    const S32 mode = s32MotorMode();
    // Unlike tNextRows there is no bPaused test, so the arrival time and distance keep showing
    // during a pause.
    if (mode != NAV_GLMD_CONTOUR && mode != NAV_GLMD_PINHOLD) t.middle = FCID("IETF"), t.bottom = FCID("IDTF");
  } else if (bNav) {
    vWaypointTarget(u16LastRouteWaypoint(), t.acName, NAME_CHARS_LABELLED, &t.u8Icon);
    t.middle = FCID("IETF"), t.bottom = FCID("IDTF");
  } else {
    std::strcpy(t.acName, NO_NAME);
    t.middle = FCID("IETF"), t.bottom = FCID("IDTF");
  }
  return t;
}

void vThreeRows(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang, LANG_TEXT pTop, LANG_TEXT pMiddle,
                const TARGET_ROWS& t) {
  IBRF_vRender3RowWaypointInfoBox955(pBitmap, ppt, eDirection, nLang, pTop, pMiddle, Label_DTG, t.acName, t.middle,
                                     t.bottom, t.u8Icon);
}

}  // namespace

void T_NAV_INFOBOX_vGetGlidraActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal) {
  // Clearing both outputs up front lets every later return mean "no target" without further work.
  // Either pointer may be null.
  if (pacStr != nullptr) pacStr[0] = 0;
  if (pu8WayPtIcon != nullptr) *pu8WayPtIcon = 0;
  U16 u16Index = NO_TARGET;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (bNavigating()) {
    // bFinal matters only here. While "INIP" is zero the motor's mode alone decides the target,
    // and final and next give the same text.
    u16Index = bFinal ? u16LastRouteWaypoint() : u16DestinationWaypoint();
  } else {
    switch (s32MotorMode()) {
      case NAV_GLMD_TREKLA_REVERSE:
      case NAV_GLMD_TREKLA_FORWARD:
      case NAV_GLMD_CONTOUR: {
        // The link's text has 12 characters and no terminator when full.
        char ac[13] = {};
        T_GLIDRA_vGetActiveStr(ac);
        ac[12] = 0;
        // At most 12 characters and the terminator are copied, 13 bytes in all, which fits the
        // caller's 17. These modes name a path or a mode, not a waypoint, so the icon stays 0.
        if (pacStr != nullptr) std::memcpy(pacStr, ac, std::strlen(ac) + 1);
        return;
      }
      case NAV_GLMD_PINHOLD: {
        // The link's hold point, else the one the chart marks ("GLPN").
        u16Index = T_GLIDRA_u16GetPinholdIndex();
        U32 u32Glpn = NO_TARGET;
        // The chart's point is consulted only when the link has none. The comparison with
        // NO_TARGET drops both the "none" value and any number too large for the U16 cast.
        if (u16Index == NO_TARGET && H_DATABASE_bFetchU32(FCID("GLPN"), &u32Glpn, nullptr, nullptr) &&
            u32Glpn < NO_TARGET)
          u16Index = (U16)u32Glpn;
        break;
      }
      default: return;
    }
  }
  if (u16Index == NO_TARGET) return;
  // Thirteen bytes hold the longest waypoint name, 12 characters, and its terminator.
  if (pacStr != nullptr) T_NAV_vCopyWaypointName(u16Index, pacStr, 13);
  if (pu8WayPtIcon != nullptr) *pu8WayPtIcon = T_NAV_u8GetWaypointIcon(u16Index);
}

// ---- The three forms -----------------------------------------------------------------------

void vRenderDualInfoBox2(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidUpper, FOURCHARID fcidLower) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  // Nothing at all is drawn here, not even the bar, when neither navigation is on; the other dual
  // box always draws its bar and labels.
  if (!bNavigating() && !bMotorNavigating()) return;
  const S32 x = ppt->x, y = ppt->y;
  // The background is drawn once for the whole tile and must come before the separator and
  // readouts, which would otherwise be covered. Both readouts are therefore asked for with
  // IBS_NONE.
  T_INFO_vDrawInfoBar(pBitmap, NAV_INFOBOX_WIDTH, NAV_INFOBOX_HEIGHT, x, y, eBar());
  vSeparator(pBitmap, x + 4, y + 50, 150, 2);
  T_NAV_OVERLAY_vNote("infobox readout", nullptr, (S32)fcidUpper);
  T_NAV_OVERLAY_vNote("infobox readout", nullptr, (S32)fcidLower);
  // Rows count upward, so the upper readout takes the larger y, just above the separator, and the
  // lower one starts at the anchor itself.
  T_INFO_nDrawInfoBox(pBitmap, NAV_INFOBOX_WIDTH, 49, x, y + 51, fcidUpper, f15x21_font_def_ptr,
                      std_11x14_font_def_ptr, IBS_NONE, JUSTIFY_LEFT, nLang);
  T_INFO_nDrawInfoBox(pBitmap, NAV_INFOBOX_WIDTH, 49, x, y, fcidLower, f15x21_font_def_ptr, std_11x14_font_def_ptr,
                      IBS_NONE, JUSTIFY_LEFT, nLang);
}

void IBRF_vRenderDualInfoBox(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidTop, LANG_TEXT pStringTop,
                             FOURCHARID fcidBottom, LANG_TEXT pStringBottom) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  const S32 x = ppt->x, y = ppt->y;
  // Each row is centred on a fixed line by subtracting half the font height. For a height of 21, h
  // / 2 is 10, and the rows start at y + 73 and y + 21.
  const S32 h = nFontHeight(f15x21_font_def_ptr);
  T_INFO_vDrawInfoBar(pBitmap, NAV_INFOBOX_WIDTH, NAV_INFOBOX_HEIGHT, x, y, eBar());
  const struct {
    FOURCHARID fcid;
    LANG_TEXT pLabel;
    S32 y;
  } rows[] = {{fcidTop, pStringTop, y + 83 - h / 2}, {fcidBottom, pStringBottom, y + 31 - h / 2}};
  for (const auto& row : rows) {
    T_NAV_OVERLAY_vNote("infobox readout", row.pLabel != nullptr ? row.pLabel[0] : nullptr, (S32)row.fcid);
    T_INFO_nDrawInfoBox(pBitmap, 154, h, x, row.y, row.fcid, f15x21_font_def_ptr, std_11x14_font_def_ptr, IBS_NONE,
                        CHARTPLOTTER_JUSTIFY_RIGHT, nLang);
    if (row.pLabel != nullptr) T_INFO_vDrawText(pBitmap, x + 6, row.y, row.pLabel, std_9x13_font_def_ptr, nLang);
    // Comparing addresses picks out the first pass, so the dividing bar is drawn once. This works
    // only while the loop variable is a reference into rows; a copy would never match.
    if (&row == &rows[0]) T_INFO_vDrawInfoBar(pBitmap, 152, 2, x + 3, y + 50, IBS_LT_GRAY_BAR);
  }
}

void IBRF_vRender3RowWaypointInfoBox955(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang, LANG_TEXT pTop,
                                        LANG_TEXT pMiddle, LANG_TEXT pBottom, const char* pcName,
                                        FOURCHARID MiddleFcid, FOURCHARID BottomFcid, U8 u8Icon) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  const S32 x = ppt->x, y = ppt->y;
  // Labels follow the unit's current language, while the readouts below are given the caller's
  // nLang. Widths must be measured in the same language the labels are drawn in, or the separator
  // and values would be misplaced.
  const U32 nLabelLang = u32LabelLanguage();
  const FONT_DEF* pLabelFont = std_9x13_font_def_ptr;
  const FONT_DEF* pBig = std_16x17_font_def_ptr;
  char acName[NAV_INFOBOX_TARGET_TEXT_SIZE] = {};
  if (pcName != nullptr) {
    // The buffer starts zeroed and the last byte is never written, so a name of 16 characters or
    // more still ends with a terminator.
    std::strncpy(acName, pcName, sizeof acName - 1);
  }
  // The icon number comes from the store, so it is checked against the table size; an unknown
  // number shows no icon.
  const ICON* pIcon = u8Icon < NAV_NUM_WAYPOINT_ICONS ? g_NAV_Icons_Large[u8Icon] : nullptr;
  bool bTopLabel = true;
  // The motor's mode overrides the waypoint icon and decides the layout of the top row. Path modes
  // show their own start or end icon, contour shows none, and all three drop the label, which
  // leaves room for the longer name.
  switch (s32MotorMode()) {
    case NAV_GLMD_TREKLA_FORWARD: pIcon = &treklaEnd_icon, bTopLabel = false; break;
    case NAV_GLMD_TREKLA_REVERSE: pIcon = &treklaStart_icon, bTopLabel = false; break;
    case NAV_GLMD_CONTOUR: pIcon = nullptr, bTopLabel = false; break;
    default: vCut(acName, NAME_CHARS_LABELLED); break;
  }
  T_INFO_vDrawInfoBar(pBitmap, NAV_INFOBOX_WIDTH, NAV_INFOBOX_HEIGHT, x, y, eBar());
  // The two lines split the tile into three rows: target above y + 69, middle value between y + 35
  // and y + 66, bottom value below y + 33.
  vSeparator(pBitmap, x + 3, y + 67, 152, 2);
  vSeparator(pBitmap, x + 3, y + 33, 152, 2);
  const COLOR cText = colText();
  T_NAV_OVERLAY_vNote(bTopLabel ? "infobox target" : "infobox target, no label", acName, u8Icon);
  T_NAV_OVERLAY_vNote("infobox target icon", pIcon, 0);
  const S32 iconW = pIcon != nullptr ? (S32)G_ICON_u32GetWidth(pIcon) : 0;
  const S32 nameW = nTextWidth(pBig, acName);
  if (bTopLabel) {
    const char* pcTop = pcLabel(pTop, nLabelLang);
    const S32 lw = nTextWidth(pLabelFont, pcTop);
    if (pTop != nullptr) T_INFO_vDrawText(pBitmap, x + 3, y + 77, pTop, pLabelFont, nLabelLang);
    // The separator follows the measured label: a label 40 wide puts it at x + 46, covering two
    // columns.
    const S32 sepX = x + 3 + lw + 3;
    vSeparator(pBitmap, sepX, y + 69, 2, 30);
    // The name is right-aligned: 80 wide, it starts at x + 77. An icon 20 wide would then start at
    // x + 54, which clears the separator after a 40-wide label (54 > 48) but not after a 50-wide
    // one (54 > 58 fails).
    const S32 nameX = x + NAV_INFOBOX_WIDTH - 1 - nameW;
    vPut(pBitmap, cText, nameX, y + 75, pBig, acName);
    // A long label (most languages' word for "NEXT" is) leaves the icon no
    // room: the name and the label are kept whole, the icon left out.
    if (pIcon != nullptr && nameX - 3 - iconW > sepX + 2) {
      const POINT at = {nameX - 3 - iconW, y + 72};
      G_ICON_vPut(pBitmap, pIcon, &at);
    }
  } else {
    if (pIcon != nullptr) {
      const POINT at = {x + 3, y + 72};
      G_ICON_vPut(pBitmap, pIcon, &at);
    }
    // Without an icon iconW is 0 and the name starts at x + 6; a 24-wide icon moves it to x + 30.
    vPut(pBitmap, cText, x + 3 + iconW + 3, y + 75, pBig, acName);
  }
  const bool bValues = bNavigating() || bMotorNavigating();
  const struct {
    LANG_TEXT pLabel;
    FOURCHARID fcid;
    S32 y;
  } rows[] = {{pMiddle, MiddleFcid, y + 41}, {pBottom, BottomFcid, y + 6}};
  for (const auto& row : rows) {
    // The readout gets what the label leaves: a label 30 wide gives a start of x + 33 and a width
    // of 124. The right edge is x + 157 for any label width, so the values line up.
    const S32 lw = nTextWidth(pLabelFont, pcLabel(row.pLabel, nLabelLang));
    if (row.pLabel != nullptr) T_INFO_vDrawText(pBitmap, x + 3, row.y, row.pLabel, pLabelFont, nLabelLang);
    T_NAV_OVERLAY_vNote(bValues ? "infobox readout" : "infobox dashes", pcLabel(row.pLabel, 0), (S32)row.fcid);
    if (bValues)
      T_INFO_nDrawInfoBox(pBitmap, 154 - lw, nFontHeight(pBig), x + 3 + lw, row.y, row.fcid, pBig, pLabelFont,
                          IBS_NONE, CHARTPLOTTER_JUSTIFY_RIGHT, nLang);
    else
      vPut(pBitmap, cText, x + NAV_INFOBOX_WIDTH - 1 - nTextWidth(pBig, NO_NAME), row.y, pBig, NO_NAME);
  }
  // The caller's anchor moves only after drawing, so the next box lands beside this one. Drawing
  // down leaves it unchanged.
  if (eDirection == VIBD_RIGHT) ppt->x += NAV_INFOBOX_WIDTH;
}

// ---- The boxes -----------------------------------------------------------------------------

void IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* b, POINT* p, U32, U32 nLang) {
  FOURCHARID top = FCID("ICMG"), bottom = FCID("ISMG");
  // Path and contour modes blank only the course and keep the speed; Pinhold blanks both. A pause
  // is looked at only outside these four modes.
  switch (s32MotorMode()) {
    case NAV_GLMD_TREKLA_REVERSE:
    case NAV_GLMD_TREKLA_FORWARD:
    case NAV_GLMD_CONTOUR: top = INVL; break;
    case NAV_GLMD_PINHOLD: top = bottom = INVL; break;
    default:
      if (bPaused()) top = bottom = INVL;
      break;
  }
  IBRF_vRenderDualInfoBox(b, p, nLang, top, Label_CMG, bottom, Label_SMG);
}

void IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* b, POINT* p, U32, U32 nLang) {
  // Any automatic mode blanks both rows, even one the boxes have no constant for. An unreadable
  // mode reads as 0 and so counts as manual.
  const bool bManual = s32MotorMode() == 0;
  IBRF_vRenderDualInfoBox(b, p, nLang, bManual ? FCID("TRKQ") : INVL, Label_TRK, bManual ? FCID("ICMG") : INVL,
                          Label_CMG);
}

void IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox(BITMAP* b, POINT* p, U32, U32 nLang) {
  // Only the distance depends on the mode; elapsed time keeps showing while paused or holding a
  // point.
  const FOURCHARID top = s32MotorMode() == NAV_GLMD_PINHOLD || bPaused() ? INVL : FCID("IDST");
  IBRF_vRenderDualInfoBox(b, p, nLang, top, Label_DIST, FCID("IETM"), nullptr);
}

void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* b, POINT* p, U32, U32 nLang) {
  // Contour following has no goal to measure to, so the distance travelled takes the place of the
  // distance to go.
  vRenderDualInfoBox2(b, p, nLang, FCID("IXTE"), s32MotorMode() == NAV_GLMD_CONTOUR ? FCID("IDST") : FCID("IDTG"));
}

void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* b, POINT* p, U32, U32 nLang) {
  vRenderDualInfoBox2(b, p, nLang, s32MotorMode() == NAV_GLMD_CONTOUR ? FCID("IETM") : FCID("ITTG"), FCID("ISPD"));
}

void IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* b, POINT* p, U32 eDirection, U32 nLang) {
  // tNextRows returns its rows by value and releases RES_NAV_DATA on return, so the store is not
  // locked by it while the box is drawn.
  vThreeRows(b, p, eDirection, nLang, Label_NEXT, Label_TTG, tNextRows(false, FCID("ITTG"), FCID("IDTG")));
}

void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* b, POINT* p, U32 eDirection, U32 nLang) {
  vThreeRows(b, p, eDirection, nLang, Label_NEXT, Label_ETA, tNextRows(false, FCID("IETA"), FCID("IDTG")));
}

void IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* b, POINT* p, U32 eDirection, U32 nLang) {
  vThreeRows(b, p, eDirection, nLang, Label_END, Label_TTG, tNextRows(true, FCID("ITTF"), FCID("IDTF")));
}

void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* b, POINT* p, U32 eDirection, U32 nLang) {
  vThreeRows(b, p, eDirection, nLang, Label_END, Label_ETA, tFinalArrivalRows());
}

// Latitude over longitude in the user's position format, each centred in the
// bar in the small font. A value that is not valid blinks; in the off phase
// nothing from it downward is drawn.
void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  // The fetch with null outputs only asks whether a latitude can be read. If not, the tile is
  // skipped before its bar is drawn.
  if (pBitmap == nullptr || ppt == nullptr || !H_DATABASE_bFetch(FCID("ILTD"), nullptr, nullptr, nullptr)) return;
  const S32 x = ppt->x, y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, NAV_INFOBOX_WIDTH, NAV_INFOBOX_HEIGHT, x, y, eBar());
  const FONT_DEF* pFont = std_11x14_font_def_ptr;
  if (pFont == nullptr) return;
  // The initial 0 is the format used if the setting cannot be fetched.
  S32 s32Format = 0;
  H_DATABASE_bFetchS32(FCID("SIPF"), &s32Format, nullptr, nullptr);
  const COLOR cText = colText();
  const struct {
    FOURCHARID fcid;
    DATA_TYPE eType;
    S32 y;
  } rows[] = {{FCID("ILTD"), D_POSITION_LAT, y + 54}, {FCID("ILND"), D_POSITION_LON, y + 46 - nFontHeight(pFont)}};
  for (const auto& row : rows) {
    float fDegrees = 0;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchFloat(row.fcid, &fDegrees, &bValid, nullptr)) return;
    if (!bValid && !T_INFO_bBlinkState()) return;
    char acText[U_NAV_POSITION_TEXT_SIZE] = {};
    U_NAV_vFormatPosition(row.eType, fDegrees, acText, (NAV_FORMAT_ENUM)s32Format, nLang, IPS_SPACE);
    // Each line is centred by its own width: a text 100 wide starts at x + 29.
    vPut(pBitmap, cText, x + (NAV_INFOBOX_WIDTH - nTextWidth(pFont, acText)) / 2, row.y, pFont, acText);
  }
}

namespace {

bool bUnitTime(time_t* pt) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  // The time must be both readable and marked valid. On failure *pt is untouched and the callers
  // draw nothing.
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u, &bValid, nullptr) || !bValid) return false;
  *pt = (time_t)u;
  return true;
}

}  // namespace

void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32) {
  time_t t = 0;
  if (pBitmap == nullptr || ppt == nullptr || !bUnitTime(&t)) return;
  char acTime[INFO_TIME_TEXT_SIZE] = {}, acDate[INFO_TIME_TEXT_SIZE] = {};
  T_INFO_vFormatTime(t, FALSE, TRUE, acTime, acDate, nullptr);
  const S32 x = ppt->x, y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, NAV_INFOBOX_WIDTH, NAV_INFOBOX_HEIGHT, x, y, eBar());
  vSeparator(pBitmap, x + 18, y + 50, 120, 2);
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  const COLOR cText = colText();
  vPut(pBitmap, cText, x + (NAV_INFOBOX_WIDTH - nTextWidth(pFont, acTime)) / 2, y + 63, pFont, acTime);
  vPut(pBitmap, cText, x + (NAV_INFOBOX_WIDTH - nTextWidth(pFont, acDate)) / 2, y + 15, pFont, acDate);
}

void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang) {
  time_t t = 0;
  if (pBitmap == nullptr || ppt == nullptr || !bUnitTime(&t)) return;
  char acTime[INFO_TIME_TEXT_SIZE] = {};
  T_INFO_vFormatTime(t, FALSE, TRUE, acTime, nullptr, nullptr);
  // Stays in place when the formatted time carries neither suffix.
  const char* pcMeridian = "--";
  // The search includes the leading space so that the cut removes it too: "10:45 PM" becomes
  // "10:45", and pc + 1 gives "PM". pcMeridian may outlive the loop because it points into a
  // string literal.
  for (const char* pc : {" AM", " PM"}) {
    if (char* pFound = std::strstr(acTime, pc)) {
      pcMeridian = pc + 1;
      *pFound = 0;
      break;
    }
  }
  const S32 x = ppt->x, y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, NAV_INFOBOX_WIDTH, NAV_INFOBOX_HEIGHT, x, y, eBar());
  const FONT_DEF* pSmall = std_16x17_font_def_ptr;
  const COLOR cText = colText();
  const S32 mw = nTextWidth(pSmall, pcMeridian);
  const S32 my = y + 109 - nFontHeight(pSmall);
  vPut(pBitmap, cText, x + 156 - mw, my, pSmall, pcMeridian);
  // The position follows the suffix width: 30 wide, the suffix starts at x + 126 and the two-pixel
  // line at x + 119, leaving a five-pixel gap.
  vSeparator(pBitmap, x + 156 - mw - 5 - 2, my - 4, 2, 21);
  vPut(pBitmap, cText, x + NAV_INFOBOX_WIDTH - nTextWidth(f31x57_font_def_ptr, acTime), y + 3, f31x57_font_def_ptr,
       acTime);
  POINT title = {x + 4, y + 107 - nFontHeight(std_9x13_font_def_ptr)};
  T_INFO_vDrawInfoBoxTitle(pBitmap, &title, FCID("ITMO"), std_9x13_font_def_ptr, nLang);
  if (eDirection == VIBD_RIGHT) ppt->x += NAV_INFOBOX_WIDTH;
}
