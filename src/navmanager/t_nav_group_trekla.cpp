// The Trekla path dialog ("Edit Trekla": name, visibility, line style and
// colour) and the "Trekla Info" window (first point, the point closest to
// the boat with its bearing and distance, point count, length, creation
// time), from the manager's Trekla menu or over the chart for the path at
// the cursor. Path records come from the motor, cards and other units: the
// name is read at most 11 characters, the point count is bounded by 352
// and the stored closest-point index is checked before it is used.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_trekla_cursor.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group_route.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info_format.h"
#include "ui/u_keyboard.h"

namespace {

const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const Mgr_Style[NUM_LANGUAGES] = UI_TEXT(Mgr_Style);
const char* const Mgr_Color[NUM_LANGUAGES] = UI_TEXT(Mgr_Color);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const Created[NUM_LANGUAGES] = UI_TEXT(Created);
const char* const Trekla_Points[NUM_LANGUAGES] = UI_TEXT(Trekla_Points);
const char* const Edit_Trekla[NUM_LANGUAGES] = UI_TEXT(Edit_Trekla);
const char* const Edit_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Edit_Canceled_By_Nav);
const char* const Trekla_Info[NUM_LANGUAGES] = UI_TEXT(Trekla_Info);
const char* const First_Point[NUM_LANGUAGES] = UI_TEXT(First_Point);
const char* const Closest_Point_Position[NUM_LANGUAGES] = UI_TEXT(Closest_Point_Position);
const char* const Closest_Point_BRG[NUM_LANGUAGES] = UI_TEXT(Closest_Point_BRG);
const char* const Closest_Point_DIST[NUM_LANGUAGES] = UI_TEXT(Closest_Point_DIST);
const char* const Trekla_Length[NUM_LANGUAGES] = UI_TEXT(Trekla_Length);

// A language number outside the table falls back to entry 0 instead of indexing past the end.
const char* pcTrText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vTrTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

constexpr int TR_NAME_LEN = 11;
constexpr const char* TR_NAME_MASK = "CCCCCCCCCCCCCCCCCCC";

const void* const s_TrIconListShowHide[2] = {&unselected_radio_button, &selected_radio_button};

TREKLA_INFO s_TreklaInfo;
// Room for the 11 characters of TR_NAME_LEN and the terminating zero.
char s_acTrName[12];
char s_acTrVisible[2], s_acTrStyle[2], s_acTrColor[2];
char s_acTrFooter[64], s_acTrCount[32];
const char* s_apTrFooter[3] = {s_acTrFooter, s_acTrCount, nullptr};

enum { PF_NAME, PF_VISIBLE, PF_STYLE, PF_COLOR, PF_SAVE, PF_END };
EDIT_FIELD s_TreklaFields[PF_END + 1];
POPUP_EDIT_WINDOW s_TreklaWindow;
POPUP_EDIT_WINDOW s_TreklaInfoWindow;

EDIT_FIELD TrField(LANG_TEXT name, GROUP_MGR_EDIT_TYPE type, U16 len, char* value, const char* mask,
                   const void* const* list = nullptr, U16 n = 0, void (*hook)(void*) = nullptr) {
  return EDIT_FIELD{name, -1, type, len, value, mask, 21, FALSE, hook, list, n, FALSE};
}

S32 TrF() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }

U16 u16TrHighlighted() {
  return s_u16HighlightIndex < NAV_GROUP_SHOW_MAX && s_u16HighlightIndex < s_u16ShowItemsCount
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

// A path record that exists: a count of 1 to 352.
const TREKLA* pTrPath(U32 index) {
  // The index is checked before the record is asked for. The count limits matter to the callers:
  // at least 1 means that aTrackPoints[0] exists, and at most MAX_TREKLA_POINTS keeps a damaged
  // count off the screen.
  if (index >= (U32)MAX_TREKLAS) return nullptr;
  const TREKLA* t = T_NAV_pGetTrekla(index);
  return t != nullptr && t->tHeader.nCount != 0 && t->tHeader.nCount <= (U32)MAX_TREKLA_POINTS ? t : nullptr;
}

// Reads at most srcSize characters, so src needs no terminating zero. For a 12-byte dst, k is at
// most 11 and the zero lands at dst[11] or earlier.
void vTrName(char* dst, size_t n, const char* src, size_t srcSize) {
  const size_t k = std::min(n - 1, strnlen(src, srcSize));
  std::memcpy(dst, src, k);
  dst[k] = '\0';
}

void vTrTime(char* dst, size_t n, U32 u32Time) {
  char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)u32Time, TRUE, TRUE, sTime, sDate, nullptr);
  snprintf(dst, n, "%s: %s %s", pcTrText(Created), sTime, sDate);
}

void vTrEnter(U16 u16Item) {
  if (T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID))
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, u16Item);
  else if (T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID))
    T_NAV_GROUP_bEnterRoute(s_u16CurrentGroupID, u16Item);
}

// Over the chart the dialog has to bring its own input and drawing: it registers the keys as a
// dialog box, with the cursor keys in a separate call, and adds render as a layer. The popup must
// be set up before this call, because render draws whatever s_pPopupWindow points to.
void vTrRegisterOverChart(void (*render)(BITMAP*, WINDOW_SPECIFICATION_POINTER)) {
  U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(render, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  s_InputState = STATE_ITEM_LIST;
  s_GroupMgrMode = MODE_TREKLA_SETTINGS;
  vTrTone(true);
}

// Set only for windows opened over the chart, to undo what vTrRegisterOverChart set up; windows
// opened from the manager pass null instead.
void vTrExitChartDialog(POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); }

// ---- Info window drawing -------------------------------------------------------------------
COLOR TrC(U32 n) { return gCOLOR_pcolColorTable[n]; }
const FONT_DEF* TrFont() { return std_11x14_font_def_ptr; }
S32 TrWidth(const char* s) { return (S32)G_STRING_u32GetWidth(TrFont(), s); }

void vTrText(BITMAP* b, U32 color, S32 x, S32 y, const char* s) {
  POINT p{x, y};
  G_STRING_vPut(b, TrC(color), &p, TrFont(), s);
}

void vTrBox(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 outline, U32 fill) {
  // The fill is 4 smaller than the box in each direction, so 5 is the least size that leaves it 1
  // wide and high. Below that, w - 4 could reach 0 or turn into a huge U32.
  if (w < 5 || h < 5) return;
  POINT a{x, y};
  G_BOX_vDrawRounded(b, TrC(outline), &a, (U32)w, (U32)h, 2);
  POINT a1{x + 1, y + 1};
  G_BOX_vDrawRounded(b, TrC(outline), &a1, (U32)(w - 2), (U32)(h - 2), 2);
  POINT a2{x + 2, y + 2};
  G_BOX_vDrawRoundedFilled(b, TrC(fill), &a2, (U32)(w - 4), (U32)(h - 4), 2);
}

// Latitude at y, longitude at y - 24.
void vTrPosition(BITMAP* b, S32 x, S32 y, POINT pt) {
  POSITION pos{};
  // A point that cannot be converted leaves its place in the window blank, which avoids showing
  // the zeroed position as if it were real.
  if (nv_MeterToDegr(&pt, &pos) != NV_SUCCESS) return;
  U32 u32Format = 0;
  if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u32Format, nullptr, nullptr)) u32Format = 0;
  char ac[U_NAV_POSITION_TEXT_SIZE] = "";
  const U32 lang = (U32)std::max(0, nCurrentLanguage());
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, ac, (NAV_FORMAT_ENUM)u32Format, lang, IPS_SPACE);
  vTrText(b, 32, x, y, ac);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, ac, (NAV_FORMAT_ENUM)u32Format, lang, IPS_SPACE);
  vTrText(b, 32, x, y - 24, ac);
}

}  // namespace

POPUP_EDIT_WINDOW* T_NAV_GROUP_pTreklaEditWindow(void) { return &s_TreklaWindow; }
POPUP_EDIT_WINDOW* T_NAV_GROUP_pTreklaInfoWindow(void) { return &s_TreklaInfoWindow; }

// Fills the static rows from the path and opens the window. With bFromManager false the current
// group is cleared and the dialog registers its own keys and layer. A path without points still
// opens, with an empty name and no footer; an index beyond the table opens with zeros and the ID
// NAV_NO_ITEM.
void T_NAV_GROUP_vEditSelectedTrekla_Setup(U32 nTreklaIndex, BOOLEAN bFromManager) {
  POPUP_EDIT_WINDOW* w = &s_TreklaWindow;
  if (!bFromManager) s_u16CurrentGroupID = NAV_NO_ITEM;
  std::memset(s_acTrName, 0, sizeof s_acTrName);
  s_acTrFooter[0] = s_acTrCount[0] = '\0';
  s_TreklaInfo = TREKLA_INFO{};
  const char* const* footer = nullptr;
  if (const TREKLA* t = pTrPath(nTreklaIndex)) {
    vTrName(s_acTrName, sizeof s_acTrName, t->tHeader.sName, sizeof t->tHeader.sName);
    s_TreklaInfo.TreklaHeader = t->tHeader;
    vTrTime(s_acTrFooter, sizeof s_acTrFooter, t->tHeader.u32DateTime);
    snprintf(s_acTrCount, sizeof s_acTrCount, "%u %s", (unsigned)t->tHeader.nCount, pcTrText(Trekla_Points));
    footer = s_apTrFooter;
  }
  const bool bSlot = nTreklaIndex < (U32)MAX_TREKLAS;
  s_acTrVisible[0] = bSlot && T_NAV_bGetTreklaVisibility(nTreklaIndex) ? 1 : 0;
  // Style is reduced to 0 or 1, and colour is capped rather than masked: a stored 20 is offered as
  // 16, while 16 itself stays. Both are kept as raw bytes in the edit buffers.
  s_acTrStyle[0] = (char)(bSlot ? T_NAV_nGetTreklaStyle(nTreklaIndex) & 1 : 0);
  s_acTrColor[0] = (char)(bSlot ? std::min<U32>(T_NAV_nGetTreklaColor(nTreklaIndex), 16) : 0);
  s_TreklaFields[PF_NAME] = TrField(Mgr_Name, EDIT_TYPE_CHAR, TR_NAME_LEN, s_acTrName, TR_NAME_MASK);
  s_TreklaFields[PF_VISIBLE] = TrField(Visible, EDIT_TYPE_ICON_VAR, 1, s_acTrVisible, "V", s_TrIconListShowHide, 2);
  s_TreklaFields[PF_STYLE] = TrField(Mgr_Style, EDIT_TYPE_TREKLASTYLE, 1, s_acTrStyle, "P", nullptr, 0,
                                     T_NAV_GROUP_vEditTreklaStyleChange);
  s_TreklaFields[PF_COLOR] = TrField(Mgr_Color, EDIT_TYPE_TREKLACOLOR, 1, s_acTrColor, "R");
  s_TreklaFields[PF_SAVE] = TrField(Nav_Save, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_TreklaFields[PF_SAVE].left_part_percent = 0;
  s_TreklaFields[PF_END] = EDIT_FIELD{};
  for (EDIT_FIELD* f = s_TreklaFields; f->name != nullptr; f++) f->highlight = f == s_TreklaFields ? 0 : -1;
  const S32 h = 8 * TrF() + 102;
  // The save function gets an item ID, not an index. The mask 0x31FF clears the bits that hold the
  // ID type before NAV_TREKLA_ID_BASE is set, so index 5 becomes the base plus 5, and the save
  // gets 5 back with & 0x3F.
  T_NAV_GROUP_vOpenEditWindow(w, s_TreklaFields, Edit_Trekla, h, &s_TreklaInfo, T_NAV_GROUP_bUpdateEditDataTrekla,
                              T_NAV_GROUP_vSaveTrekla,
                              bSlot ? (U16)((nTreklaIndex & 0x31FF) | NAV_TREKLA_ID_BASE) : NAV_NO_ITEM, footer,
                              bFromManager ? nullptr : vTrExitChartDialog);
  if (!bFromManager) vTrRegisterOverChart(T_NAV_GROUP_vTreklaSettingsRender);
}

void T_NAV_GROUP_vEditTrekla(U32) {
  const U16 id = u16TrHighlighted();
  if (!T_NAV_GROUP_bIsTrekla(id)) return;
  const U32 index = id & 0x3F;
  // A path that is being navigated must not be edited, so the request ends with a note and the
  // bad-key tone before any dialog state is changed.
  if (T_NAV_GLIDRA_bIsTreklaUnderNavigation(index)) {
    T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
    vTrTone(false);
    return;
  }
  T_NAV_GROUP_vEditSelectedTrekla_Setup(index, TRUE);
  // The tone is given here because the setup sounds it only on the chart route, through
  // vTrRegisterOverChart.
  vTrTone(true);
}

void T_NAV_GROUP_vEditTreklaStyleChange(void* pEditWin) {
  auto* w = static_cast<POPUP_EDIT_WINDOW*>(pEditWin);
  if (w == nullptr || w->pEditFields == nullptr) return;
  // Both Trekla styles keep their colour selectable, unlike track styles, so a style change just
  // makes sure that the row is active.
  w->pEditFields[PF_COLOR].bInactive = FALSE;
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataTrekla(POPUP_EDIT_WINDOW* pWin) {
  auto* t = static_cast<TREKLA_INFO*>(pWin->pData);
  if (t == nullptr) return TRUE;
  EDIT_FIELD* f = pWin->pEditFields;
  T_NAV_GROUP_vNameFromField(t->TreklaHeader.sName, sizeof t->TreklaHeader.sName, f[PF_NAME].value_string);
  t->u8TreklaVisible = (U8)f[PF_VISIBLE].value_string[0];
  t->u8TreklaStyle = (U8)f[PF_STYLE].value_string[0];
  t->u8TreklaColor = (U8)f[PF_COLOR].value_string[0];
  return TRUE;
}

// Takes the values from the record filled by T_NAV_GROUP_bUpdateEditDataTrekla. The setters are
// called without comparing old and new values, unlike for tracks, so an unchanged dialog is
// written as well.
void T_NAV_GROUP_vSaveTrekla(void* pData, U16 nIndex) {
  const auto* t = static_cast<const TREKLA_INFO*>(pData);
  if (t == nullptr || !T_NAV_GROUP_bIsTrekla(nIndex)) return;
  const U32 index = nIndex & 0x3F;
  char acName[12] = "";
  vTrName(acName, sizeof acName, t->TreklaHeader.sName, sizeof t->TreklaHeader.sName);
  T_NAV_vRenameTrekla(index, acName);
  T_NAV_vSetTreklaVisibility(index, t->u8TreklaVisible != 0 ? TRUE : FALSE);
  T_NAV_bSetTreklaStyle(index, t->u8TreklaStyle);
  T_NAV_bSetTreklaColor(index, t->u8TreklaColor);
  // Comes after the four changes, so that the record handed to the NVRAM code already carries
  // them. Saving first would store the old name and appearance.
  if (const TREKLA* rec = T_NAV_pGetTrekla(index)) T_NAV_NVRAM_vSaveTrekla(rec, (U16)index, FALSE);
  // A path that has just been hidden must not stay selected under the chart cursor, so the
  // selection is replaced by 0xFFFF. Another path at the cursor is left alone.
  if (t->u8TreklaVisible == 0 && T_NAV_nCursorTrekla() == index) T_NAV_vUpdateCursorTrekla(0xFFFF);
  log_me("navigation data manager: Trekla path %u saved as \"%s\"", (unsigned)index, acName);
  vTrEnter(u16TrHighlighted());
}

// Both windows are optional: a null pointer, an inactive window or a missing draw function is
// skipped. The popup is drawn second and so covers the alarm window where they overlap.
void T_NAV_GROUP_vTreklaSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  POPUP_ALARMWINDOW* a = s_pPopupAlarmWindow;
  if (a != nullptr && a->parent.bActive && a->parent.pDrawFunc != nullptr) a->parent.pDrawFunc(&a->parent, pBitmap);
  POPUP_WINDOW* p = s_pPopupWindow;
  if (p != nullptr && p->bActive && p->pDrawFunc != nullptr) p->pDrawFunc(p, pBitmap);
}

void T_NAV_GROUP_vTreklaInfoSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // The info window needs no drawing of its own here, because it is reached through s_pPopupWindow
  // like the edit window.
  T_NAV_GROUP_vTreklaSettingsRender(pBitmap, psWindowSpec);
}

// ---- Info window ---------------------------------------------------------------------------

S32 T_NAV_GROUP_s32TreklaClosestShown(const TREKLA* pTrekla) {
  if (pTrekla == nullptr) return -1;
  // The stored index is valid only below the point count, itself capped at the array size. With 10
  // points, 9 is returned and 10 gives -1; with 0 points the result is -1 for any index.
  const U32 n = std::min<U32>(pTrekla->tHeader.nCount, MAX_TREKLA_POINTS);
  return pTrekla->tHeader.u32ClosestTP < n ? (S32)pTrekla->tHeader.u32ClosestTP : -1;
}

void T_NAV_GROUP_vSelectedTreklaInfo(U32 nTreklaIndex, BOOLEAN bFromManager) {
  // Updates the closest point once at opening, before the window can be drawn, since the draw
  // function only reads the stored index, bearing and distance. An invalid path is not passed on.
  if (pTrPath(nTreklaIndex) != nullptr) T_NAV_vSetTreklaClosest(nTreklaIndex);
  POPUP_EDIT_WINDOW* w = &s_TreklaInfoWindow;
  const S32 H = 5 * TrF() + 277;
  w->parent.strTitle = Trekla_Info;
  // The anchor is the lower left corner, and the Y value depends on the height, so H has to be
  // worked out first. A font height of 14 gives H = 5 * 14 + 277 = 347.
  w->parent.ptAnchor = POINT{160, T_NAV_GROUP_s32EditWindowAnchorY(H)};
  w->parent.nWidth = 480;
  w->parent.nHeight = H;
  w->parent.ppStrFooter = nullptr;
  w->parent.pDrawFunc = T_NAV_GROUP_vTreklaInfoWindowDraw;
  w->parent.pKeyHandleFunc = T_NAV_GROUP_vTreklaInfoHandleKeys;
  w->parent.pDestoryFunc = bFromManager ? nullptr : vTrExitChartDialog;
  w->parent.pData = nullptr;
  w->pEditFields = nullptr;
  w->bDirty = FALSE;
  w->pUpdateDataFunc = nullptr;
  w->pSaveFunc = nullptr;
  w->pCancelFunc = nullptr;
  w->pData = nullptr;
  w->u32Index = nTreklaIndex < (U32)MAX_TREKLAS ? (U16)nTreklaIndex : NAV_NO_ITEM;
  w->bOutside = FALSE;
  w->parent.bActive = TRUE;
  // Published only after the fields are filled, so the drawing and key code do not meet a
  // half-prepared window through this pointer.
  s_pPopupWindow = &w->parent;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  if (!bFromManager) {
    s_u16CurrentGroupID = NAV_NO_ITEM;
    vTrRegisterOverChart(T_NAV_GROUP_vTreklaInfoSettingsRender);
  }
}

void T_NAV_GROUP_vTreklaInfo(U32) {
  const U16 id = u16TrHighlighted();
  // 0xCE00 selects the ID type bits and 0x1FF the path number. The number is tested in full before
  // it is cut to six bits, otherwise a number of 64 would pass as path 0.
  if ((id & 0xCE00) != NAV_TREKLA_ID_BASE || (id & 0x1FF) >= (U32)MAX_TREKLAS) return;
  T_NAV_GROUP_vSelectedTreklaInfo(id & 0x3F, TRUE);
}

void T_NAV_GROUP_vTreklaInfoWindowDraw(POPUP_WINDOW* pWin, BITMAP* b) {
  if (pWin == nullptr || b == nullptr) return;
  // This cast works only while parent is the first member of POPUP_EDIT_WINDOW, and only for a
  // window embedded in one.
  const auto* w = reinterpret_cast<const POPUP_EDIT_WINDOW*>(pWin);
  const TREKLA* t = pTrPath(w->u32Index);
  if (t == nullptr) return;
  const S32 X = pWin->ptAnchor.x, Y = pWin->ptAnchor.y, W = pWin->nWidth, H = pWin->nHeight;
  const S32 F = TrF(), L = F + 6;
  // Y grows upwards: the title sits near Y + H and the footer at Y. With a font height of 14 and H
  // = 347, the title box starts at Y + 327 and y0 below is Y + 283.
  const S32 yTitle = Y + H - 6 - F;
  vTrBox(b, X, yTitle, W, F + 7, 32, 35);
  char acName[12], acLine[96];
  vTrName(acName, sizeof acName, t->tHeader.sName, sizeof t->tHeader.sName);
  snprintf(acLine, sizeof acLine, "%s: %s", pcTrText(Trekla_Info), acName);
  vTrText(b, 32, X + (W - TrWidth(acLine)) / 2, yTitle + 9, acLine);
  vTrBox(b, X, Y + 3 * L, W, H - F - 6 - 4 * L, 32, 129);
  // Labels, then the values beside the longest.
  const S32 y0 = Y + H - 2 * F - 36;
  const struct {
    LANG_TEXT t;
    S32 y;
  } labels[] = {{First_Point, y0}, {Closest_Point_Position, y0 - 58}, {Closest_Point_BRG, y0 - 116},
                {Closest_Point_DIST, y0 - 150}};
  S32 xEnd = X + 8;
  for (const auto& l : labels) {
    snprintf(acLine, sizeof acLine, "%s: ", pcTrText(l.t));
    vTrText(b, 32, X + 8, l.y, acLine);
    // Tracks the widest label in the current language, so the values line up in one column and no
    // translation runs into them.
    xEnd = std::max(xEnd, X + 8 + TrWidth(acLine));
  }
  const S32 V = xEnd + 8;
  vTrPosition(b, V, y0, t->aTrackPoints[0]);
  const S32 closest = T_NAV_GROUP_s32TreklaClosestShown(t);
  // Without a valid closest index the position, bearing and distance stay blank, though their
  // labels remain. The check also guards the array access in the next line.
  if (closest >= 0) {
    vTrPosition(b, V, y0 - 58, t->aTrackPoints[closest]);
    const double dBrg = T_NAV_GROUP_dShownBearing((double)t->tHeader.u32ClosestBRG);
    // Pads the bearing to three digits without decimals, so 7.4 is shown as 007 followed by the
    // unit.
    snprintf(acLine, sizeof acLine, "%03.0f%s", dBrg,
             H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_HEADING), (U32)std::max(0, nCurrentLanguage())));
    vTrText(b, 131, V, y0 - 116, acLine);
    UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DISTANCE);
    char acValue[INFO_VALUE_TEXT_SIZE + 2] = "";
    // u is passed by address and read again for the suffix, so the value must be formatted before
    // the unit text is fetched; otherwise a unit changed by the formatter would not match the
    // number.
    T_INFO_vFormatDistance((double)t->tHeader.u32ClosestDTG, &u, acValue);
    snprintf(acLine, sizeof acLine, "%s%s", acValue,
             H_DATABASE_pcUnitsString(u, (U32)std::max(0, nCurrentLanguage())));
    vTrText(b, 131, V, y0 - 150, acLine);
  }
  // Footer.
  vTrBox(b, X, Y, W, 2 * F + 19, 32, 35);
  char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)t->tHeader.u32DateTime, TRUE, TRUE, sTime, sDate, nullptr);
  snprintf(acLine, sizeof acLine, "%s: %s", pcTrText(Created), sTime);
  // The same point is used for both strings: the date lands behind the time only because
  // G_STRING_vPut moves p along, and the 3 added is the gap. vTrText would not do, as its point is
  // local.
  POINT p{X + 3, Y + 9};
  G_STRING_vPut(b, TrC(131), &p, TrFont(), acLine);
  p.x += 3;
  G_STRING_vPut(b, TrC(131), &p, TrFont(), sDate);
  snprintf(acLine, sizeof acLine, "%u %s", (unsigned)t->tHeader.nCount, pcTrText(Trekla_Points));
  vTrText(b, 131, X + 3, Y + F + 18, acLine);
  UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DISTANCE);
  char acValue[INFO_VALUE_TEXT_SIZE + 2] = "";
  // The stored length is in feet and is converted to the internal distance unit first, which the
  // closest distance above goes without.
  T_INFO_vFormatDistance(dConvertToInternal((double)t->tHeader.u32TotalLengthFt, D_DISTANCE, U_FEET), &u, acValue);
  snprintf(acLine, sizeof acLine, "%s %s%s", pcTrText(Trekla_Length), acValue,
           H_DATABASE_pcUnitsString(u, (U32)std::max(0, nCurrentLanguage())));
  vTrText(b, 131, X + W - 7 - TrWidth(acLine), Y + F + 18, acLine);
}

// Only the exit key closes the window; another key gets the bad-key tone and changes nothing. TRUE
// is returned in each case, even for null arguments.
BOOLEAN T_NAV_GROUP_vTreklaInfoHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pMsg) {
  if (pWin == nullptr || pMsg == nullptr) return TRUE;
  if (pMsg->key != KEY_MASK_EXIT) {
    vTrTone(false);
    return TRUE;
  }
  s_InputState = STATE_ITEM_LIST;
  // The chart clean-up runs under RES_NAV_DATA and while the window is still marked active; the
  // hold ends with this block. A window opened from the manager has no such function and is simply
  // deactivated.
  if (pWin->pDestoryFunc != nullptr) {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    pWin->pDestoryFunc(pWin);
  }
  pWin->bActive = FALSE;
  s_pPopupWindow = nullptr;
  vTrTone(true);
  return TRUE;
}
