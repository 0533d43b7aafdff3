// The menu task's layers: the main menu with its tab row, the sub-menu style
// menus, the express menu, the quick setup menu, the confirm panel, the
// selected row with its control, the "more" tab and the width of a menu.
// Rows are 55 pixels high and follow each other every 54 pixels; y counts
// up from the bottom of the 800 x 600 screen.
#include "ui/t_menu_draw.h"

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "ui/u_gauges.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "platform/u_reset.h"
#include "ui/t_menu.h"
#include "ui/t_menu_keys.h"
#include "ui/u_draw.h"
#include "ui/t_menu_open.h"
#include "ui/u_menu_controls.h"


namespace {

const char* const No_Menus_Available[NUM_LANGUAGES] = UI_TEXT(No_Menus_Available);
const char* const Quick_Setup[NUM_LANGUAGES] = UI_TEXT(Quick_Setup);
const char* const Choose_settings_and_EXIT[NUM_LANGUAGES] = UI_TEXT(Choose_settings_and_EXIT);
const char* const Confirm_[NUM_LANGUAGES] = UI_TEXT(Confirm_);
const char* const Yes[NUM_LANGUAGES] = UI_TEXT(Yes);
const char* const No[NUM_LANGUAGES] = UI_TEXT(No);

constexpr S32 ROW_HEIGHT = 55;
constexpr S32 ROW_PITCH = 54;

// Layout state of the last draw (read by the confirm panel and the keys).
U32 s_minMenuWidth = 0;
U32 s_minSelectorWidth = 0;
POINT s_activeItemAnchor = {0, 0};
// Copies of the names of the navigation objects that follow a row's title:
// the cursored Trekla path, the routes through the cursor, the last saved
// route, the last created and the cursored waypoint (empty while none).
// Room for any stored name with its terminator.
struct NAV_NAME_COPY {
  char sName[24];
};
NAV_NAME_COPY s_CursorTreklaName{};
NAV_NAME_COPY s_CursoredRouteList[5]{};
NAV_NAME_COPY s_LastSavedRoute{};
NAV_NAME_COPY s_LastCreatedWaypoint{};
NAV_NAME_COPY s_CursorWaypoint{};

// The name a navigation row appends to its title, and its most bytes; null
// for any other row.
const char* pcNavCopyName(const MENU_ITEM* p, size_t* pnSize) {
  if (p->control != M_ACTION_LIST && p->control != M_ACTION_LIST_SHRUNKEN) return nullptr;
  switch (p->parameters.actionList.FourCharId) {
    case FCID("IRT0"): *pnSize = sizeof s_CursoredRouteList[0].sName; return s_CursoredRouteList[0].sName;
    case FCID("IRT1"): *pnSize = sizeof s_CursoredRouteList[1].sName; return s_CursoredRouteList[1].sName;
    case FCID("IRT2"): *pnSize = sizeof s_CursoredRouteList[2].sName; return s_CursoredRouteList[2].sName;
    case FCID("IRT3"): *pnSize = sizeof s_CursoredRouteList[3].sName; return s_CursoredRouteList[3].sName;
    case FCID("IRT4"): *pnSize = sizeof s_CursoredRouteList[4].sName; return s_CursoredRouteList[4].sName;
    case FCID("CLRT"): *pnSize = sizeof s_LastSavedRoute.sName; return s_LastSavedRoute.sName;
    case FCID("CLWC"): *pnSize = sizeof s_LastCreatedWaypoint.sName; return s_LastCreatedWaypoint.sName;
    case FCID("ICWP"): *pnSize = sizeof s_CursorWaypoint.sName; return s_CursorWaypoint.sName;
    case FCID("ICIT"): *pnSize = sizeof s_CursorTreklaName.sName; return s_CursorTreklaName.sName;
    default: return nullptr;
  }
}

MENU_STATE& M() { return T_MENU_rState(); }
COLOR C(int index) { return gCOLOR_pcolColorTable[index]; }
const FONT_DEF* F16() { return std_16x17_font_def_ptr; }
const FONT_DEF* F11() { return std_11x14_font_def_ptr; }
const char* T(LANG_TEXT p) { return U_MENU_pcText(p); }
U32 W16(const char* s) { return G_STRING_u32GetWidth(F16(), s); }
U32 W11(const char* s) { return G_STRING_u32GetWidth(F11(), s); }

const auto& vText = U_DRAW_vText;
const auto& vBox = U_DRAW_vRoundedFilled;
const auto& vFrame = U_DRAW_vRounded;
void vLine(BITMAP* b, int color, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT a = {x0, y0}, e = {x1, y1};
  G_LINE_vDraw(b, C(color), &a, &e);
}
void vIcon(BITMAP* b, const ICON* icon, S32 x, S32 y) {
  if (icon == nullptr) return;
  POINT p = {x, y};
  G_ICON_vPut(b, icon, &p);
}
S32 IW(const ICON* i) { return i != nullptr ? (S32)G_ICON_u32GetWidth(i) : 0; }
S32 IH(const ICON* i) { return i != nullptr ? (S32)G_ICON_u32GetHeight(i) : 0; }

BOOLEAN bIsSubKind(ACTIVE_MENU e) {
  return e == EXPRESS_SUB_MENU || (e >= MAIN_SUB_MENU && e <= MAIN_SUB_MENU_3) || e == INFO_SUB_MENU;
}

// The left (right) label of a numeric control: its text when given, else
// the formatted minimum (maximum).
const char* pcLabel(LANG_TEXT text, const char* number) { return text != nullptr ? T(text) : number; }

// The row title (the rules of the selected row; bAll FALSE applies the
// title only).
void vTitle(const MENU_ITEM* p, char* out, size_t n, BOOLEAN bAll) {
  if (bAll && p->control == M_ACTION_EXT && p->parameters.actionExt.bDispIconOnly) {
    out[0] = 0;
    return;
  }
  std::snprintf(out, n, "%s", T(p->pMenuTitle));
  size_t nName = 0;
  const char* pcName = pcNavCopyName(p, &nName);
  if (pcName != nullptr && pcName[0] != 0) {
    const size_t used = std::strlen(out);
    if (used < n) std::snprintf(out + used, n - used, " %.*s", (int)nName, pcName);
  }
}

// The control line of the selected row's selection box: widens
// s_minSelectorWidth to the widest choice (at least 148, at most 750) and
// returns the width the box needs with its arrows.
U32 T_MENU_u32FindMinSelBoxWidth(const M_SELECTION_BOX_PARAMETERS* pSel) {
  const M_SELECTION_BOX_PARAMETERS& s = *pSel;
  U32 box = 0, u = 0;
  if (s.pSelectionList == nullptr && s.pSelectionIcons != nullptr && s.numberSelections > 0) {
    for (U32 i = 0; i < s.numberSelections; i++) box = std::max(box, (U32)IW(s.pSelectionIcons[i]));
    box += 2;
    U32 h = (U32)IH(s.pSelectionIcons[s.numberSelections - 1]);
    u = ((h % 2 == 0 && h > 0) ? h - 1 : h) / 2;
  } else if (s.pSelectionList != nullptr) {
    for (U32 i = 0; i < s.numberSelections; i++) {
      U32 w = W11(T(s.pSelectionList[i]));
      box = std::max(box, ((w + 1) & ~1u) + 4);
    }
    U32 h = F11()->u32Height;
    u = ((h % 2 == 0) ? h - 1 : h) / 2;
  }
  s_minSelectorWidth = std::min<U32>(750, std::max({s_minSelectorWidth, 148u, box}));
  return s.numberSelections == 0 ? 16 + s_minSelectorWidth : 2 * u + 18 + s_minSelectorWidth;
}

// The room the value takes at the right end of a row with a range: it is
// drawn in the large font, the end's label at either end of the range, else
// a number no wider than the range's ends.
U32 u32ValueWidth(LANG_TEXT pLeft, const char* pcMin, LANG_TEXT pRight, const char* pcMax) {
  return std::max(W16(pcLabel(pLeft, pcMin)), W16(pcLabel(pRight, pcMax)));
}

U32 u32RowWidth(MENU_ITEM* p) {
  char title[96];
  vTitle(p, title, sizeof title, TRUE);
  U32 t = title[0] != 0 ? W16(title) + 10 : 0;
  U32 c = 0;
  const int lang = nCurrentLanguage();
  switch (p->control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE: {
      const M_SLIDER_PARAMETERS& s = p->parameters.slider;
      U32 left = W11(pcLabel(s.pCtrlTextLeft, s.minString)) + (s.pCtrlTextLeft != nullptr ? 4 : 0);
      U32 right = W11(pcLabel(s.pCtrlTextRight, s.maxString));
      U32 m = std::max(left, right);
      const char* unit = H_DATABASE_pcUnitsString(p->units, (U32)lang);
      t += 12 + std::max(m, u32ValueWidth(s.pCtrlTextLeft, s.minString, s.pCtrlTextRight, s.maxString)) + W16(unit != nullptr ? unit : "") + (s.valueStrSuffix != nullptr ? W16(T(s.valueStrSuffix)) : 0);
      c = 2 * m + 160;
      break;
    }
    case M_PROGRESS_BAR: {
      const M_PROGRESS_BAR_PARAMETERS& s = p->parameters.progress;
      U32 m = std::max(W11(pcLabel(s.pCtrlTextLeft, s.minString)), W11(pcLabel(s.pCtrlTextRight, s.maxString)));
      const char* unit = H_DATABASE_pcUnitsString(p->units, (U32)lang);
      t += 12 + std::max(m, u32ValueWidth(s.pCtrlTextLeft, s.minString, s.pCtrlTextRight, s.maxString)) + W16(unit != nullptr ? unit : "") + (s.valueStrSuffix != nullptr ? W16(T(s.valueStrSuffix)) : 0);
      c = 2 * m + 160;
      break;
    }
    case M_NUMERIC_ENTRY: {
      const M_NUMERIC_ENTRY_PARAMETERS& s = p->parameters.numEntry;
      U32 m = std::max(W11(pcLabel(s.pCtrlTextLeft, s.minString)), W11(pcLabel(s.pCtrlTextRight, s.maxString))) + 4;
      const char* unit = H_DATABASE_pcUnitsString(p->units, (U32)lang);
      t += 12 + std::max(m, u32ValueWidth(s.pCtrlTextLeft, s.minString, s.pCtrlTextRight, s.maxString)) + W16(unit != nullptr ? unit : "") + (s.valueStrSuffix != nullptr ? W16(T(s.valueStrSuffix)) : 0);
      c = T_MENU_u32FindNumericEntryBoxWidth(const_cast<M_NUMERIC_ENTRY_PARAMETERS*>(&s), p->dataFormat) + 2 * m + 40;
      break;
    }
    case M_SELECTION_BOX:
      if (p != T_MENU_pSelectedItem()) {
        c = W16(p->value_string) + 8;
        break;
      }
      c = T_MENU_u32FindMinSelBoxWidth(&p->parameters.selector);
      break;
    case M_ANGLE_ADJUST: {
      const M_ANGLE_ADJUST_PARAMETERS& a = p->parameters.angleadjust;
      t = W16(T(p->pMenuTitle)) + IW(&Radar_hdg_left_icon) + IW(&Radar_hdg_right_icon) + 16;
      c = (a.pChkIcon != nullptr ? IW(a.pChkIcon) + 10 : 0) + (a.pChkItemName != nullptr ? W11(T(a.pChkItemName)) : 0);
      break;
    }
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      T_MENU_vRefreshNavCopy(p);
      {
        size_t nName = 0;
        const char* pcName = pcNavCopyName(p, &nName);
        if (pcName != nullptr && pcName[0] != 0) {
          char name[64] = {};
          std::memcpy(name, pcName, std::min(nName, sizeof name - 1));
          t += W16(" ") + W16(name);
        }
      }
      break;
    default:
      t += W16(p->value_string);
      break;
  }
  const ACTIVE_MENU k = M().activeMenu;
  if (p->pMenuIcon != nullptr && (k == EXPRESS_MENU || k == MAIN_MENU || k == INFO_MENU || k == FLOATING_MENU ||
                                  k == SINGLE_CENTERED_MENU || k == NO_MENU))
    t += IW(p->pMenuIcon) + 6;
  if (p->control == M_CHECK_LIST || p->control == M_CHECK_BOX) t += IW(&check_box_SELECTED);
  return std::max(t, c);
}

// A plain row (main menu: bMain TRUE; sub-menu layer otherwise).
void vDrawRow(BITMAP* b, MENU_ITEM* p, S32 x, S32 y, S32 w, BOOLEAN bMain, int textColor = 69, int frameColor = 67,
              BOOLEAN bChoiceIcon = TRUE) {
  vBox(b, 65, x, y, w, ROW_HEIGHT, 2);
  vFrame(b, frameColor, x, y, w, ROW_HEIGHT, 2);
  S32 tx = x + 6;
  if (!bMain && p->control == M_ACTION_EXT && p->parameters.actionExt.bDispIconAlways && p->pMenuIcon != nullptr) {
    const S32 ih = IH(p->pMenuIcon);
    vIcon(b, p->pMenuIcon, x + 6, y + 40 - std::max(ih, 2 * ih - 19) / 2);
    tx += IW(p->pMenuIcon) + 6;
  }
  char title[96];
  vTitle(p, title, sizeof title, !bMain);
  // An unavailable data source is greyed.
  int titleColor = textColor;
  if (!bMain && p->priority >= MENU_DATA_SOURCES_LIST_START && p->priority <= MENU_DATA_SOURCES_LIST_END) {
    U32 source = 0;
    std::memcpy(&source, &p->parameters, sizeof source);
    if (!U_GAUGES_bIsSourceAvailable(source)) titleColor = 34;
  }
  vText(b, titleColor, tx, y + 32, F16(), title);
  const S32 pad = bMain ? 2 : 4;
  if (p->control == M_SELECTION_BOX && p->value_string[0] == 0) {
    const M_SELECTION_BOX_PARAMETERS& s = p->parameters.selector;
    if (bChoiceIcon && s.pSelectionIcons != nullptr && s.CurSelection < s.numberSelections) {
      const ICON* i = s.pSelectionIcons[s.CurSelection];
      vIcon(b, i, x + w - IW(i) - pad, y + 13 - IH(i) / 2);
    }
  } else {
    vText(b, textColor, x + w - pad - (S32)W16(p->value_string), y + 5, F16(), p->value_string);
  }
  vLine(b, 66, x + 2, y + 1, x + w - 3, y + 1);
  vLine(b, 64, x + 2, y + 53, x + w - 3, y + 53);
  if (bMain && (p->control == M_SUB_MENU || p->control == M_SUB_MENU_HOT) && p->pMenuIcon != nullptr)
    vIcon(b, p->pMenuIcon, x + w - IW(p->pMenuIcon) - 10, y + (ROW_HEIGHT - IH(p->pMenuIcon)) / 2);
  if (!bMain && (p->control == M_CHECK_LIST || p->control == M_CHECK_BOX)) {
    const S32 ih = IH(&unselected_radio_button);
    vIcon(b, &unselected_radio_button, x + w - 35, y + (ROW_HEIGHT - ih) / 2 - 1);
    if (p->unitsValue.u32Val != 0) vIcon(b, &selected_radio_button, x + w - 35, y + (ROW_HEIGHT - ih) / 2 - 1);
  }
}

void vNoMenusRow(BITMAP* b, S32 x, S32 y, S32 w) {
  vBox(b, 67, x - 1, y, w + 2, ROW_HEIGHT, 2);
  vBox(b, 65, x, y, w, ROW_HEIGHT, 2);
  vText(b, 68, x + 6, y + 32, F16(), T(No_Menus_Available));
  vLine(b, 66, x + 2, y + 1, x + w - 3, y + 1);
  vLine(b, 64, x + 2, y + 53, x + w - 3, y + 53);
}

// The small triangles of the "more" tabs.
void vTriangleUp(BITMAP* b, S32 x0, S32 x1, S32 y) {
  for (int i = 0; i < 8; i++) vLine(b, 66, x0 + 2 * i, y + i, x1 - 2 * i, y + i);
}
void vTriangleDown(BITMAP* b, S32 x0, S32 x1, S32 y) {
  for (int i = 0; i < 8; i++) vLine(b, 66, x0 + 2 * i, y - i, x1 - 2 * i, y - i);
}

}  // namespace

// ---- Widths ---------------------------------------------------------------------

void T_MENU_vRefreshNavCopy(MENU_ITEM* pItem) {
  if (pItem == nullptr) return;
  if (pItem->control != M_ACTION_LIST && pItem->control != M_ACTION_LIST_SHRUNKEN) return;
  const FOURCHARID id = pItem->parameters.actionList.FourCharId;
  const T_MENU_NAV_SERVICES& nav = *T_MENU_pNavServices();
  switch (id) {
    case 0:
      return;
    case FCID("IRT0"):
    case FCID("IRT1"):
    case FCID("IRT2"):
    case FCID("IRT3"):
    case FCID("IRT4"):
    case FCID("CLRT"): {
      // A number the store cannot hold (-1: none) names nothing: the row
      // shows its title alone.
      // A fetch that fails (the item busy) keeps the copy the row shows;
      // the copy is made aside and taken whole, so a row drawn meanwhile
      // never shows it half made or cleared.
      S32 s32Route = -1;
      if (!H_DATABASE_bFetchS32(id, &s32Route, nullptr, nullptr)) return;
      NAV_NAME_COPY& copy = id == FCID("CLRT") ? s_LastSavedRoute : s_CursoredRouteList[((id >> 24) & 0xFF) - '0'];
      NAV_NAME_COPY fresh{};
      const ICON* pIcon = nullptr;
      if (s32Route >= 0)
        nav.pfnvObjectName(MENU_NAV_ROUTE, (U32)s32Route, fresh.sName, sizeof fresh.sName, &pIcon);
      copy = fresh;
      return;
    }
    case FCID("CLWC"):
    case FCID("ICWP"): {
      U32 u32Waypoint = 0xFFFF;
      if (!H_DATABASE_bFetchU32(id, &u32Waypoint, nullptr, nullptr)) return;
      NAV_NAME_COPY& copy = id == FCID("CLWC") ? s_LastCreatedWaypoint : s_CursorWaypoint;
      NAV_NAME_COPY fresh{};
      const ICON* pIcon = nullptr;
      if (u32Waypoint != 0xFFFF)
        nav.pfnvObjectName(MENU_NAV_WAYPOINT, u32Waypoint, fresh.sName, sizeof fresh.sName, &pIcon);
      copy = fresh;
      if (pIcon != nullptr) pItem->pMenuIcon = pIcon;
      return;
    }
    case FCID("ICIT"): {
      U32 u32Slot = 0xFFFF;
      if (!H_DATABASE_bFetchU32(id, &u32Slot, nullptr, nullptr)) return;
      NAV_NAME_COPY fresh{};
      const ICON* pIcon = nullptr;
      nav.pfnvObjectName(MENU_NAV_TREKLA, u32Slot, fresh.sName, sizeof fresh.sName, &pIcon);
      s_CursorTreklaName = fresh;
      pItem->pMenuIcon = &Glidra_Trekla_icon;
      return;
    }
    default:
      ERROR_error(__FILE__, __LINE__, "FCID Not in menu list");
      U_RESET_vReset(FALSE, FALSE);
  }
}

U32 T_MENU_u32FindNumericEntryBoxWidth(M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat) {
  auto digits = [](double v) {
    if (v < 0) v = -v;
    int n = 1;
    while (v >= 10.0 && n < 20) {
      v /= 10.0;
      n++;
    }
    return n;
  };
  double mx = 0, mn = 0;
  if (dataFormat == DF_FLOAT) {
    mx = parameters->maxValue.fVal;
    mn = parameters->minValue.fVal;
  } else if (dataFormat == DF_UNSIGNED32) {
    mx = parameters->maxValue.u32Val;
    mn = parameters->minValue.u32Val;
  } else {
    mx = parameters->maxValue.s32Val;
    mn = parameters->minValue.s32Val;
  }
  int n = std::max(digits(mx), digits(mn));
  if (dataFormat == DF_FLOAT) n += parameters->u8precision;
  else if (dataFormat != DF_UNSIGNED32) n += 1;
  char zeros[40];
  n = std::min(n, 39);
  std::memset(zeros, '0', (size_t)n);
  zeros[n] = 0;
  return W11(zeros) + 6;
}

U32 T_MENU_u32FindMinMenuWidths(S16 numMenuItems) {
  MENU_STATE& m = M();
  s_minSelectorWidth = 0;
  if (numMenuItems < 0) {
    s_minMenuWidth = 0;
    return 0;
  }
  U32 width = 0;
  if (numMenuItems == 0) {
    width = W16(T(No_Menus_Available)) + 12;
  } else {
    for (S32 i = 0; i < numMenuItems && i < m.numActiveMenuItems && i < MENU_MAX_ACTIVE_ITEMS; i++) {
      MENU_ITEM* p = m.activeMenuList[i];
      T_MENU_vUpdateDisplayStrings(p, FALSE);
      width = std::max(width, u32RowWidth(p));
    }
  }
  if (width + 2 > 800) width = 797;
  s_minMenuWidth = width;
  return width;
}

void T_MENU_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, U32 width, BOOLEAN bUp, BOOLEAN bDown, BOOLEAN bHotMenu,
                             BOOLEAN bNetworkSetup) {
  S32 x = pAnchor->x + (S32)width - 75;
  S32 y = bHotMenu ? pAnchor->y - 18 : pAnchor->y - 450;
  if (bNetworkSetup) {
    x = pAnchor->x - 1;
    y = pAnchor->y - 1;
  }
  vBox(pBitmap, 64, x, y, 77, 19, 3);
  vLine(pBitmap, 64, x + 76, y + 17, x + 76, y + 17);
  vBox(pBitmap, 67, x + 1, y + 1, 75, 21, 3);
  vBox(pBitmap, 65, x + 3, y + 3, 71, 17, 2);
  if (bUp) vTriangleUp(pBitmap, x + 6, x + 36, y + 6);
  if (bDown) vTriangleDown(pBitmap, x + 40, x + 70, y + 13);
}

// ---- The selected row -------------------------------------------------------------

namespace {

// The control of the selected row (item pItem, row corner anchor, row width).
void T_MENU_vDrawControl(BITMAP* pBitmap, MENU_ITEM* pItem, POINT anchor, U32 width) {
  const S32 x = anchor.x, y = anchor.y, w = (S32)width;
  POINT a = {x, y};
  switch (pItem->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
      a = {x + (w - 148) / 2 + (pItem->control == M_SLIDER_VARIABLE_STEP ? 0 : 4), y + 2};
      U_MENU_vDrawControlSlider(pBitmap, a, pItem->unitsValue, &pItem->parameters.slider, pItem->dataFormat, 148, 24);
      break;
    case M_PROGRESS_BAR:
      a = {x + (w - 148) / 2, y + 2};
      U_MENU_vDrawControlProgressBar(pBitmap, a, pItem->unitsValue, &pItem->parameters.progress, pItem->dataFormat, 148,
                                     24);
      break;
    case M_NUMERIC_ENTRY: {
      U32 bw = T_MENU_u32FindNumericEntryBoxWidth(&pItem->parameters.numEntry, pItem->dataFormat);
      a = {x + (w - (S32)bw) / 2, y + 2};
      U_MENU_vDrawControlNumericEntry(pBitmap, a, pItem->unitsValue, &pItem->parameters.numEntry, pItem->dataFormat, bw,
                                      24);
      break;
    }
    case M_SELECTION_BOX: {
      M_SELECTION_BOX_PARAMETERS& s = pItem->parameters.selector;
      S32 h = 0;
      if (s.pSelectionList == nullptr && s.pSelectionIcons != nullptr) {
        for (U32 i = 0; i < s.numberSelections; i++) h = std::max(h, IH(s.pSelectionIcons[i]) + 2);
      } else if (s.numberSelections > 0) {
        h = (S32)F11()->u32Height;
      }
      a = {x + (w - (S32)s_minSelectorWidth) / 2, y + 14 - h / 2};
      U_MENU_vDrawControlSelectionBox(pBitmap, a, s.CurSelection, &s, s_minSelectorWidth, (U32)h, C(65));
      break;
    }
    case M_ACTION:
    case M_ACTION_HOT:
    case M_ACTION_EXT:
      U_MENU_vDrawControlAction(pBitmap, a, pItem->value.u32Val, (U32)w, 27);
      break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
      if (pItem->pMenuIcon != nullptr) {
        vIcon(pBitmap, pItem->pMenuIcon, x + w - IW(pItem->pMenuIcon) - 10,
              y + (ROW_HEIGHT - IH(pItem->pMenuIcon)) / 2);
      } else if (pItem->control == M_SUB_MENU) {
        U_MENU_vDrawControlSubMenu(pBitmap, a, pItem->value.u32Val, &pItem->parameters.submenu, (U32)w, 27);
      } else {
        U_MENU_vDrawControlSubMenuWithNoArrow(pBitmap, a, pItem->value.u32Val, &pItem->parameters.submenu, (U32)w, 27);
      }
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      U_MENU_vDrawControlActionList(pBitmap, a, pItem->value.u32Val, &pItem->parameters.actionList, (U32)w, 27);
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX:
      if (pItem->unitsValue.u32Val == 0)
        vIcon(pBitmap, &unselected_radio_button, x + w - 35, y + (ROW_HEIGHT - IH(&unselected_radio_button)) / 2 - 1);
      if (pItem->control == M_CHECK_LIST)
        U_MENU_vDrawControlCheckList(pBitmap, a, pItem->unitsValue.u32Val, (U32)w, ROW_HEIGHT);
      else
        U_MENU_vDrawControlCheckBox(pBitmap, a, pItem->unitsValue.u32Val, (U32)w, ROW_HEIGHT);
      break;
    case M_ANGLE_ADJUST: {
      const M_ANGLE_ADJUST_PARAMETERS& aa = pItem->parameters.angleadjust;
      vIcon(pBitmap, aa.pChkIcon, x + 6, y + 6);
      if (aa.pChkItemName != nullptr) vText(pBitmap, 68, x + 6 + IW(aa.pChkIcon) + 4, y + 6, F11(), T(aa.pChkItemName));
      break;
    }
    default:
      break;
  }
}

}  // namespace

void T_MENU_vDrawMenuActiveItem(BITMAP* pBitmap) {
  MENU_STATE& m = M();
  MENU_ITEM* p = T_MENU_pSelectedItem();
  if (p == nullptr) return;
  const S32 x = s_activeItemAnchor.x, y = s_activeItemAnchor.y, w = (S32)s_minMenuWidth;
  vBox(pBitmap, 64, x, y, w, ROW_HEIGHT, 2);
  vFrame(pBitmap, 67, x, y, w, ROW_HEIGHT, 2);
  vLine(pBitmap, 65, x + 2, y + 1, x + w - 3, y + 1);
  // The control first, the title and the value over it: a slider's value
  // mark stands above its bar, into the rows of the title's descenders.
  T_MENU_vDrawControl(pBitmap, p, {x, y}, (U32)w);
  S32 tx = x + 6;
  if (p->pMenuIcon != nullptr && !(m.activeMenu >= MAIN_MENU && m.activeMenu <= MAIN_SUB_MENU_3) &&
      p->control != M_SUB_MENU && p->control != M_SUB_MENU_HOT) {
    const S32 ih = IH(p->pMenuIcon);
    vIcon(pBitmap, p->pMenuIcon, tx, y + 40 - std::max(ih, 2 * ih - 19) / 2);
    tx += IW(p->pMenuIcon) + 6;
  }
  char title[96];
  vTitle(p, title, sizeof title, TRUE);
  if (p->control == M_ANGLE_ADJUST) {
    vIcon(pBitmap, &Radar_hdg_left_icon, tx, y + 32);
    tx += IW(&Radar_hdg_left_icon) + 4;
    vText(pBitmap, 68, tx, y + 32, F16(), title);
    vIcon(pBitmap, &Radar_hdg_right_icon, tx + (S32)W16(title) + 4, y + 32);
  } else {
    vText(pBitmap, 68, tx, y + 32, F16(), title);
  }
  if (p->control != M_SELECTION_BOX)
    vText(pBitmap, 68, x + w - 4 - (S32)W16(p->value_string), y + 32, F16(), p->value_string);
}

// ---- The main menu ------------------------------------------------------------------

namespace {

// The tab row; *pu32MinWidth receives the least width of the item box (0
// without tabs).
void T_MENU_vDrawMainMenuTabs(BITMAP* b, U32* pu32MinWidth) {
  MENU_STATE& m = M();
  *pu32MinWidth = 0;
  const S32 h = (S32)F11()->u32Height;
  std::vector<S32> tabs;
  for (S32 i = 0; i <= m.lastTabIndex && i < MENU_NUM_TABS; i++)
    if (m.mainMenuTabs[i].bTabActive) tabs.push_back(i);
  if (tabs.empty()) return;
  const S32 k = (S32)tabs.size() - 1;
  const MENU_TAB& act = m.mainMenuTabs[m.activeTab];
  const char* title = T(act.pTabTitle);
  const S32 tw = (S32)W11(title), iw = IW(act.pTabIcon);
  S32 A = iw + tw + 20, B = iw + tw + 16, p = 44;
  const S32 R = A + 44 * k;
  S32 rightStart, lineEnd, background;
  U32 minBox;
  if (R <= 790) {
    rightStart = R - 41;
    lineEnd = R;
    background = R + 6;
    minBox = (U32)R + 2;
  } else {
    p = (786 - B) / k;
    B = 786 - k * p;
    A = 790 - k * p;
    rightStart = 749;
    lineEnd = 790;
    background = 796;
    minBox = 792;
  }
  vBox(b, 64, 0, 591 - h, background, h + 10, 3);
  const S32 y = 590 - h;
  auto tabBox = [&](S32 x, const MENU_TAB& t) {
    vBox(b, 65, x, y, 44, h + 6, 3);
    vFrame(b, 66, x, y, 44, h + 6, 3);
    vIcon(b, t.pTabIcon, x + (44 - IW(t.pTabIcon)) / 2, y + (h - IH(t.pTabIcon) + 6) / 2 + 1);
  };
  S32 x = 3;
  size_t idx = 0;
  for (; idx < tabs.size() && tabs[idx] < m.activeTab; idx++) {
    tabBox(x, m.mainMenuTabs[tabs[idx]]);
    vLine(b, 67, x + 1, y + 3, x + p, y + 3);
    x += p;
  }
  if (p != 44 && idx > 0) x += 1;
  vBox(b, 67, x, y, A, h + 8, 3);
  vBox(b, 64, x + 2, y - 2, B, h + 8, 3);
  S32 cx = x + 2 + (B - iw - tw) / 2;
  vIcon(b, act.pTabIcon, cx, y + (h - IH(act.pTabIcon) + 6) / 2 + 1);
  vText(b, 68, cx + iw, y + 4, F11(), title);
  S32 rx = rightStart;
  for (size_t j = tabs.size(); j-- > idx + 1;) {
    tabBox(rx, m.mainMenuTabs[tabs[j]]);
    vLine(b, 67, rx, y + 3, lineEnd, y + 3);
    rx -= p;
  }
  *pu32MinWidth = minBox;
}

// The item box under the tab row, at least u32TabMinWidth wide, with the
// rows of the window; notes the selected row's corner.
void T_MENU_vDrawMainMenuItems(BITMAP* pBitmap, U32 u32TabMinWidth) {
  MENU_STATE& m = M();
  const S32 h = (S32)F11()->u32Height;
  const S32 n = m.numActiveMenuItems;
  const S32 top = m.TopMenuItem, bottom = m.BottomMenuItem, r = n > 0 ? bottom - top : 0;
  const S32 w = (S32)std::max(u32TabMinWidth, T_MENU_u32FindMinMenuWidths((S16)n));
  s_minMenuWidth = (U32)w;
  const S32 y0 = 537 - h - ROW_PITCH * r;
  vBox(pBitmap, 64, 0, y0, w + 4, ROW_PITCH * r + 57, 3);
  vBox(pBitmap, 67, 1, y0 + 1, w + 2, ROW_PITCH * r + 55, 3);
  const S32 y1 = y0 + ROW_PITCH * r + 2;
  if (n > 0 && (top > 0 || bottom < n - 1)) {
    POINT a = {2, y1};
    T_MENU_vDrawMoreDownTab(pBitmap, &a, (U32)w, top > 0, bottom < n - 1, FALSE, FALSE);
  }
  if (n == 0) {
    vNoMenusRow(pBitmap, 2, y1, w);
    return;
  }
  S32 y = y1;
  for (S32 i = top; i <= bottom && i < n; i++, y -= ROW_PITCH) {
    if (i == top) vBox(pBitmap, 67, 1, y, w + 2, ROW_HEIGHT, 2);
    vDrawRow(pBitmap, m.activeMenuList[i], 2, y, w, TRUE);
    if (i == m.activeMenuItemIndex) s_activeItemAnchor = {2, y};
  }
}

}  // namespace

void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  MENU_STATE& m = M();
  if (m.bMenuHidden) return;
  L_MUTEX_Hold hold(RES_MENU);
  if (m.bActivatingMainMenu) {
    T_MENU_vUpdateActiveMenuList();
    m.bActivatingMainMenu = FALSE;
  }
  if (m.activeMenu != MAIN_MENU) return;
  U32 tabMin = 0;
  T_MENU_vDrawMainMenuTabs(pBitmap, &tabMin);
  T_MENU_vDrawMainMenuItems(pBitmap, tabMin);
  // No rows: nothing is selected.
  if (m.numActiveMenuItems > 0 && m.bMenuItemActive) T_MENU_vDrawMenuActiveItem(pBitmap);
}

// ---- Sub-menus, info, floating and single-centred menus ----------------------------------

namespace {

// The list box of the sub-menu layer hanging from (xa, ya), w wide, with the
// rows top to bottom of the shown list; notes the selected row's corner.
void T_MENU_vDrawSubMenuItems(BITMAP* pBitmap, S32 xa, S32 ya, S32 w, S32 top, S32 bottom) {
  MENU_STATE& m = M();
  const S32 n = m.numActiveMenuItems;
  const S32 r = n > 0 ? bottom - top : 0;
  const S32 yb = n > 0 ? ya - ROW_PITCH * (r + 1) - 2 : ya - 56;
  vBox(pBitmap, 64, xa - 3, yb, w + 4, ROW_PITCH * r + 56, 3);
  vBox(pBitmap, 67, xa - 2, yb + 1, w + 2, ROW_PITCH * r + 56, 3);
  const S32 y1 = n > 0 ? yb + ROW_PITCH * r + 2 : yb + 2;
  if (n > 0 && (top > 0 || bottom < n - 1)) {
    POINT a = {xa - 1, y1};
    T_MENU_vDrawMoreDownTab(pBitmap, &a, (U32)w, top > 0, bottom < n - 1, FALSE, FALSE);
  }
  if (n == 0) {
    vNoMenusRow(pBitmap, xa - 1, y1, w);
    return;
  }
  const MENU_ITEM* pSel = T_MENU_pSelectedItem();
  const BOOLEAN bSelIcon = pSel != nullptr && pSel->pMenuIcon != nullptr;
  S32 y = y1;
  for (S32 i = top; i <= bottom && i < n; i++, y -= ROW_PITCH) {
    vDrawRow(pBitmap, m.activeMenuList[i], xa - 1, y, w, FALSE, 69, 67, bSelIcon);
    if (i == m.activeMenuItemIndex) s_activeItemAnchor = {xa - 1, y};
  }
}

}  // namespace

void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  MENU_STATE& m = M();
  if (m.bMenuHidden) return;
  L_MUTEX_Hold hold(RES_MENU);
  const ACTIVE_MENU k = m.activeMenu;
  if (!(bIsSubKind(k) || k == INFO_MENU || k == FLOATING_MENU || k == SINGLE_CENTERED_MENU)) return;
  const S32 n = m.numActiveMenuItems;
  S32 top = m.TopSubMenuItem;
  S32 bottom = m.BottomMenuItem;
  const char* title = "";
  if (k == INFO_MENU) {
    top = m.TopInfoMenuItem;
    title = T(m.infoMenus[m.activeInfoMenu].pInfoMenuName);
  } else if (k == FLOATING_MENU) {
    top = m.TopFloatingMenuItem;
    const FLOATING_MENU_TYPE& f = m.floatingMenus[m.activeFloatingMenu];
    title = f.bDisplayAltName ? f.aStrAltName : T(f.pFloatingMenuName);
  } else if (k == SINGLE_CENTERED_MENU) {
    top = m.TopSingleCenteredMenuItem;
    title = T(m.singleCenteredMenu.pSingleCenteredMenuName);
  } else if (m.menuLevel > 0) {
    title = T(m.subMenus[m.activeSubMenu[m.menuLevel - 1]].pSubMenuName);
  }
  if (n > 0 && bottom < top) bottom = top;
  S32 w = (S32)T_MENU_u32FindMinMenuWidths((S16)n);
  const S32 h = (S32)F11()->u32Height;
  if ((S32)W11(title) > w + 4) {
    w = (S32)W11(title) + 4;
    s_minMenuWidth = (U32)w;
  }
  const S32 x0 = k == EXPRESS_SUB_MENU ? 402 - w / 2 : k == SINGLE_CENTERED_MENU ? (800 - w) / 2 : 0;
  const BOOLEAN bTitle = k != SINGLE_CENTERED_MENU && title[0] != 0;
  S32 xa = x0, ya = 596;
  if (bTitle) {
    vBox(pBitmap, 64, x0 - 1, 587 - h, w + 4, h + 12, 3);
    vBox(pBitmap, 67, x0, 588 - h, w + 2, h + 10, 3);
    vBox(pBitmap, 65, x0 + 2, 590 - h, w - 2, h + 6, 3);
    vText(pBitmap, 68, x0 + 2 + (w - 2 - (S32)W11(title)) / 2, 590 - h + (h + 8) / 2 - 8, F11(), title);
    xa = x0 + 2;
    ya = 590 - h;
  }
  const LAYER_ID view = U_VIEW_eCurrentView();
  const BOOLEAN bNmeaIcon = bTitle && k != INFO_MENU && k != FLOATING_MENU && view >= NMEA2K_DATA_VIEW &&
                            view <= NMEA2K_ONEENGINE_VIEW && T_MENU_pSelectedItem() != nullptr &&
                            T_MENU_pSelectedItem()->pMenuIcon != nullptr;
  T_MENU_vDrawSubMenuItems(pBitmap, xa, ya, w, top, bottom);
  if (n == 0) return;
  const MENU_ITEM* pSel = T_MENU_pSelectedItem();
  // Beside the title of the instrument views: the selected item's icon.
  if (bNmeaIcon && !(pSel->control == M_ACTION_EXT && pSel->parameters.actionExt.bDispIconAlways))
    vIcon(pBitmap, pSel->pMenuIcon, x0 + w + 10, 590 - h - IH(pSel->pMenuIcon));
  T_MENU_vDrawMenuActiveItem(pBitmap);
}

// ---- The express menu ---------------------------------------------------------------

namespace {

// The express menu's layout for the list as it is now: the window of rows
// (kept in the state), the width and the box's left edge; the selected
// row's corner noted. Both modes draw from it, so that a list that changed
// while the selected row showed alone (an action that registers and
// withdraws items) is drawn in its new size and place.
struct HOT_LAYOUT {
  S32 top, bottom, w, R, x;
};

HOT_LAYOUT HotLayout(void) {
  MENU_STATE& m = M();
  const S32 n = m.numActiveMenuItems;
  S32 top = m.TopMenuItem, bottom = m.BottomMenuItem;
  if (m.activeMenuItemIndex > bottom) {
    bottom = m.activeMenuItemIndex;
    top = std::max(0, bottom - (MENU_ROWS - 1));
  } else if (m.activeMenuItemIndex < top) {
    top = m.activeMenuItemIndex;
    bottom = std::min(n - 1, top + MENU_ROWS - 1);
  }
  // A list that shrank below its window shows what is left of it.
  if (n > 0 && bottom > n - 1) {
    bottom = n - 1;
    top = std::max(0, std::min(top, bottom - (MENU_ROWS - 1)));
  }
  m.TopMenuItem = top;
  m.BottomMenuItem = bottom;
  HOT_LAYOUT l;
  l.top = top;
  l.bottom = bottom;
  l.w = (S32)T_MENU_u32FindMinMenuWidths((S16)n);
  l.R = n > 0 ? std::min(bottom - top + 1, MENU_ROWS) : 1;
  l.x = (800 - l.w) / 2 - 1;
  if (m.activeMenuItemIndex >= top && m.activeMenuItemIndex <= bottom)
    s_activeItemAnchor = {l.x + 2, 542 - ROW_PITCH * (m.activeMenuItemIndex - top)};
  return l;
}

// List mode of the express menu: the box centred at the top of the screen
// with the rows of the window; notes the selected row's corner.
void T_MENU_vDrawHotMenuItems(BITMAP* pBitmap) {
  MENU_STATE& m = M();
  const S32 n = m.numActiveMenuItems;
  const HOT_LAYOUT l = HotLayout();
  const S32 top = l.top, bottom = l.bottom, w = l.w, R = l.R, x = l.x;
  vBox(pBitmap, 64, x, 594 - ROW_PITCH * R, w + 4, ROW_PITCH * R + 5, 3);
  vBox(pBitmap, 67, x + 1, 595 - ROW_PITCH * R, w + 2, ROW_PITCH * R + 3, 3);
  const S32 xr = x + 2;
  if (n > 0 && (top > 0 || bottom < n - 1)) {
    POINT a = {x + 1, 595 - ROW_PITCH * R};
    T_MENU_vDrawMoreDownTab(pBitmap, &a, (U32)w, top > 0, bottom < n - 1, TRUE, FALSE);
  }
  if (n == 0) {
    vNoMenusRow(pBitmap, xr, 542, w);
    return;
  }
  S32 yr = 542;
  for (S32 i = top; i <= bottom && i < n; i++, yr -= ROW_PITCH) {
    MENU_ITEM* p = m.activeMenuList[i];
    S32 tx = xr;
    if (p->pMenuIcon != nullptr) tx += IW(p->pMenuIcon) + 6;
    vBox(pBitmap, 65, xr, yr, w, ROW_HEIGHT, 2);
    vFrame(pBitmap, 67, xr, yr, w, ROW_HEIGHT, 2);
    if (p->pMenuIcon != nullptr) {
      const S32 ih = IH(p->pMenuIcon);
      vIcon(pBitmap, p->pMenuIcon, xr + 6, yr + 40 - std::max(ih, 2 * ih - 19) / 2);
    }
    // The title with the name of the route or waypoint a row acts on.
    char title[96];
    vTitle(p, title, sizeof title, TRUE);
    vText(pBitmap, 69, tx + 6, yr + 32, F16(), title);
    if (p->control == M_SELECTION_BOX && p->value_string[0] == 0) {
      const M_SELECTION_BOX_PARAMETERS& s = p->parameters.selector;
      // The selected row draws its own box of choices over the row (the
      // icon, reaching below the row, would show under its edge).
      if (i != m.activeMenuItemIndex && s.pSelectionIcons != nullptr && s.CurSelection < s.numberSelections) {
        // Centred on the value's line, below the title's descenders, as
        // the main menu's rows and the selected row's box place it.
        const ICON* ic = s.pSelectionIcons[s.CurSelection];
        vIcon(pBitmap, ic, xr + w - IW(ic) - 4, yr + 13 - IH(ic) / 2);
      }
    } else {
      vText(pBitmap, 69, xr + w - 4 - (S32)W16(p->value_string), yr + 5, F16(), p->value_string);
    }
    vLine(pBitmap, 66, xr + 2, yr + 1, xr + w - 3, yr + 1);
    vLine(pBitmap, 64, xr + 2, yr + 53, xr + w - 3, yr + 53);
    if (i == m.activeMenuItemIndex) s_activeItemAnchor = {xr, yr};
  }
}

// Single mode of the express menu: the small tabs that tell rows lie above
// (bUp) or below (bDown) the selected row at *pAnchor, width wide.
void T_MENU_vDrawExpressMenuTabs(BITMAP* pBitmap, POINT* pAnchor, U32 width, BOOLEAN bUp, BOOLEAN bDown) {
  const S32 ax = pAnchor->x, ay = pAnchor->y, w = (S32)width;
  auto tab = [&](S32 tx0, S32 ty0, BOOLEAN bUpward) {
    vBox(pBitmap, 64, tx0, ty0, 43, 23, 3);
    vBox(pBitmap, 67, tx0 + 1, ty0 + 1, 41, 21, 3);
    vBox(pBitmap, 65, tx0 + 3, ty0 + 3, 37, 17, 2);
    if (bUpward) vTriangleUp(pBitmap, tx0 + 3 + 3, tx0 + 3 + 33, ty0 + 3 + 6);
    else vTriangleDown(pBitmap, tx0 + 3 + 3, tx0 + 3 + 33, ty0 + 3 + 10);
  };
  if (bUp) tab(ax + w - 41, ay + 50, TRUE);
  if (bDown) tab(ax + w - 41, ay - 18, FALSE);
}

}  // namespace

void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  MENU_STATE& m = M();
  if (m.bMenuHidden || m.activeMenu != EXPRESS_MENU) return;
  L_MUTEX_Hold hold(RES_MENU);
  if (m.activeHotMenu >= MENU_NUM_HOT_MENUS || m.hotMenus[m.activeHotMenu].items.pFirstItem == nullptr) {
    T_MENU_vDoRemoveMenus(FALSE);  // its last item went away
    return;
  }
  const S32 n = m.numActiveMenuItems;
  if (m.bShowMenuList) {
    T_MENU_vDrawHotMenuItems(pBitmap);
  } else {
    // Single mode: the selected row alone, with small tabs when rows lie above or below.
    MENU_ITEM* pSel = T_MENU_pSelectedItem();
    T_MENU_vUpdateDisplayStrings(pSel, FALSE);
    // The object a row names may have changed behind it (renamed by the
    // row's own "Edit"): its copy is taken again, as the list's widths take
    // it, and the row widens for a longer name.
    if (pSel != nullptr) T_MENU_vRefreshNavCopy(pSel);
    HotLayout();
    if (pSel != nullptr) s_minMenuWidth = std::max(s_minMenuWidth, std::min<U32>(u32RowWidth(pSel), 797));
    const S32 ax = s_activeItemAnchor.x, ay = s_activeItemAnchor.y, w = (S32)s_minMenuWidth;
    vFrame(pBitmap, 64, ax - 2, ay - 2, w + 4, 59, 3);
    T_MENU_vDrawExpressMenuTabs(pBitmap, &s_activeItemAnchor, (U32)w, m.activeMenuItemIndex > 0,
                                m.activeMenuItemIndex < n - 1);
    vFrame(pBitmap, 67, ax - 1, ay - 1, w + 2, 57, 3);
  }
  if (n > 0) T_MENU_vDrawMenuActiveItem(pBitmap);
}

// ---- The quick setup menu ----------------------------------------------------------

namespace {

// The quick setup box with its title, the instruction above it and the rows
// of the window; notes the selected row's corner.
void T_MENU_vDrawQuickMenuItems(BITMAP* pBitmap) {
  MENU_STATE& m = M();
  const S32 n = m.numActiveMenuItems;
  const S32 w = (S32)std::max(W16(T(Quick_Setup)), T_MENU_u32FindMinMenuWidths((S16)n));
  s_minMenuWidth = (U32)w;
  const S32 R = std::min(n, MENU_QUICK_ROWS);
  const S32 H = 55 * R + 34;
  const S32 x = (800 - w) / 2 - 1, y = (705 - H) / 2;
  vBox(pBitmap, 65, x, y, w + 4, H + 2, 3);
  vFrame(pBitmap, 131, x + 1, y + 1, w + 2, H, 3);
  vText(pBitmap, 131, x + 2 + (w - (S32)W16(T(Quick_Setup))) / 2, y + 1 + H - 24, F16(), T(Quick_Setup));
  // The instruction above the box, in at most two lines.
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const char* msg = T(Choose_settings_and_EXIT);
  S32 L = std::min<S32>(2, U_DIALOG_u16ExtractTextIntoLines(msg, lines, F16(), 776));
  S32 f = 0;
  for (S32 i = 0; i < L; i++) f = std::max<S32>(f, lines[i].u16WidthOfLine);
  if (L == 2) f += 20;
  if (L > 0) {
    const S32 dh = 17 * L + 7 * (L + 1), dx = (800 - f) / 2 - 2, dy = y + H + 2;
    vBox(pBitmap, 128, dx, dy, f + 4, dh, 3);
    vFrame(pBitmap, 131, dx, dy, f + 4, dh, 3);
    for (S32 i = 0; i < L; i++) {
      char line[128];
      const int n = std::min<int>(lines[i].u8NumberOfCharsInLine, (int)sizeof line - 1);
      std::memcpy(line, lines[i].pcStartOfText, (size_t)n);
      line[n] = 0;
      vText(pBitmap, 131, (800 - (S32)W16(line)) / 2, dy + dh - 24 * (i + 1), F16(), line);
    }
  }
  S32 top = m.TopMenuItem, bottom = m.BottomMenuItem;
  if (m.activeMenuItemIndex > bottom) {
    bottom = m.activeMenuItemIndex;
    if (n > MENU_QUICK_ROWS) top = bottom - 2;
  }
  if (top > 0 || bottom < n - 1) {
    POINT a = {x + 1, y + 1};
    T_MENU_vDrawMoreDownTab(pBitmap, &a, (U32)w, top > 0, bottom < n - 1, TRUE, FALSE);
  }
  S32 yr = y + ROW_PITCH * R - 51;
  for (S32 i = top; i <= bottom && i < n; i++, yr -= ROW_PITCH) {
    vDrawRow(pBitmap, m.activeMenuList[i], x + 1, yr, w, FALSE, 131, 131);
    if (i == m.activeMenuItemIndex) s_activeItemAnchor = {x + 1, yr};
  }
}

}  // namespace

void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_STATE& m = M();
  const S32 n = m.numActiveMenuItems;
  if (m.activeMenu != QUICK_SETUP_MENU || n == 0) return;
  T_MENU_vDrawQuickMenuItems(pBitmap);
  T_MENU_vDrawMenuActiveItem(pBitmap);
  if (pBitmap != nullptr && m.u32QuickMenuDrawnMs == 0)
    m.u32QuickMenuDrawnMs = static_cast<U32>(L_CLOCK_qwGetTimeInMillis()) | 1u;
}

// ---- The confirm panel ---------------------------------------------------------------

void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  L_MUTEX_Hold hold(RES_MENU);
  MENU_ITEM* p = T_MENU_pSelectedItem();
  if (p == nullptr) return;
  const S32 H = (S32)F16()->u32Height;
  const S32 a = H - (S32)F16()->u32Descender - 1;
  char first[96];
  if ((p->control == M_ACTION_LIST || p->control == M_ACTION_LIST_SHRUNKEN) &&
      p->parameters.actionList.pActionListChoices != nullptr &&
      p->value.u32Val < p->parameters.actionList.numberChoices)
    std::snprintf(first, sizeof first, "%s %s", T(p->parameters.actionList.pActionListChoices[p->value.u32Val]),
                  T(p->pMenuTitle));
  else
    std::snprintf(first, sizeof first, "%s", T(p->pMenuTitle));
  S32 W = std::max({(S32)(W16(T(Yes)) + W16(T(No))) + 2 * a + 16,
                    (S32)W16(T(Confirm_)) + 2 * IW(&confirm_icon) + 28, (S32)W16(first) + 16});
  S32 x;
  if (W >= 797) {
    x = -1;
    W = 800;
  } else {
    x = s_activeItemAnchor.x + (S32)s_minMenuWidth / 2 - (W + 2) / 2;
  }
  const S32 bh = pBitmap->pixels_high;
  const S32 ay = s_activeItemAnchor.y;
  const S32 y = ay >= bh - 106 ? bh - 107 : ay > 26 ? ay - 27 : 0;
  vBox(pBitmap, 64, x, y, W + 2, 108, 3);
  vBox(pBitmap, 67, x + 1, y + 1, W, 106, 3);
  vBox(pBitmap, 71, x + 3, y + 3, W - 4, 102, 2);
  // Rows, bottom up: "No" and "Yes" at y + 10; the rule; "Confirm:" with its
  // descender just above the rule; the first line. A line at baseline b
  // takes the rows b - descender to b + H - descender - 1 (accents and
  // descenders included), so no two lines share a pixel row; the room left
  // over goes in three equal gaps: under the rule, between the two lines
  // and over the first line.
  const S32 D = (S32)F16()->u32Descender;
  const S32 yChoices = y + 10, choicesTop = yChoices + H - D - 1;
  const S32 gap = std::max<S32>(0, (y + 104) - choicesTop - (2 * H + 1)) / 3;
  const S32 rule = choicesTop + 1 + gap;
  const S32 b2 = rule + D + 1;
  const S32 b1 = b2 + H + gap;
  vText(pBitmap, 68, x + 1 + (W - (S32)W16(first)) / 2, b1, F16(), first);
  const S32 cx = x + 1 + (W - (S32)W16(T(Confirm_))) / 2;
  vIcon(pBitmap, &confirm_icon, cx - 10 - IW(&confirm_icon), b2 - 1);
  vText(pBitmap, 68, cx, b2, F16(), T(Confirm_));
  vLine(pBitmap, 68, x + 1, rule, x + W - 1, rule);
  POINT l = {x + 1 + a / 2 + 8, y + 9};
  U_MENU_vDrawArrowLeft(pBitmap, l, (U32)a, C(68));
  vText(pBitmap, 68, l.x + a / 2 + 7, yChoices, F16(), T(No));
  POINT r = {x + 1 + W - a / 2 - 9, y + 9};
  U_MENU_vDrawArrowRight(pBitmap, r, (U32)a, C(68));
  vText(pBitmap, 68, r.x - a / 2 - 5 - (S32)W16(T(Yes)), yChoices, F16(), T(Yes));
}
