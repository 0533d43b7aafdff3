// Icon categories, the "Waypoint Settings" dialog and the icon picker of
// MARK. The settings dialog (from the main menu) and the picker run on the
// manager's machinery without its window: their opener registers the
// navigation task's keys and layer 276, whose draw function shows only the
// note and the dialog, and their close (T_NAV_GROUP_vExitDialog) gives both
// back. "SWDI" (the icon of new waypoints) and "STOS" (MARK opens the
// picker) are read each time a dialog opens; a missing or invalid one is
// taken as icon 0 / FALSE and written back.
#include "navmanager/t_nav_group_icon.h"

#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_mark.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "ui/u_keyboard.h"

namespace {

// Lets the user choose a waypoint icon by category, either as the lasting default or for a single
// mark. Both dialogs follow one path: read the stored default, fill the static field array, open
// the window through vIcnOpen, turn the chosen list index into an icon number in the update
// callback, and act on it in the save callback. A field holds an index into the list currently
// shown, while records and database hold icon numbers, so the conversion has to happen before
// saving. Keys and layer must be registered before either dialog opens.
const char* const Icon_Category_All[NUM_LANGUAGES] = UI_TEXT(Icon_Category_All);
const char* const Icon_Cat_Environment[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Environment);
const char* const Icon_Cat_Fish[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Fish);
const char* const Icon_Cat_Recreation[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Recreation);
const char* const Icon_Cat_Navigation[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Navigation);
const char* const Icon_Cat_Supplies[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Supplies);
const char* const Icon_Cat_Alerts[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Alerts);
const char* const Icon_Cat_Geometry[NUM_LANGUAGES] = UI_TEXT(Icon_Cat_Geometry);
const char* const Mgr_Icon_Category[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon_Category);
const char* const Mgr_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon);
const char* const Default_waypoint_icon[NUM_LANGUAGES] = UI_TEXT(Default_waypoint_icon);
const char* const New_Waypoint_Icon[NUM_LANGUAGES] = UI_TEXT(New_Waypoint_Icon);
const char* const Wpt_Icon_Default[NUM_LANGUAGES] = UI_TEXT(Wpt_Icon_Default);
const char* const Mgr_Select[NUM_LANGUAGES] = UI_TEXT(Mgr_Select);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const Waypoint_Settings[NUM_LANGUAGES] = UI_TEXT(Waypoint_Settings);

// Icon numbers in display order, so a field index counts along these lists. A number may stand in
// more than one: 11 is here and in kAlerts. Others, such as 31, are in no category list and can be
// picked under "All" alone. Entries must stay below NAV_NUM_WAYPOINT_ICONS, or u8IconAt turns them
// into 0.
constexpr U16 kEnvironment[] = {4, 27, 12, 13, 64, 39, 57, 41, 62, 11, 44, 61, 68, 45, 50, 43};
constexpr U16 kFish[] = {3, 32, 53, 67, 63, 56, 60, 49, 48};
constexpr U16 kRecreation[] = {8, 15, 55, 33, 69, 65, 54};
constexpr U16 kNavigation[] = {6, 7, 20, 70, 5, 1, 17, 18, 19, 36, 35, 38, 47, 34, 29, 28, 71};
constexpr U16 kSupplies[] = {16, 10, 14, 25, 26};
constexpr U16 kAlerts[] = {9, 11, 51, 52, 30, 58};
constexpr U16 kGeometry[] = {0, 21, 2, 40, 22, 23, 24};

// Pairs a list with its length, because the lists differ in size and carry no end mark.
struct CategoryList {
  const U16* pIcons;
  U16 nIcons;
};

void vIcnTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

S32 s32IcnLineHeight() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }

// ---- Settings state ----------------------------------------------------------------------
U8 s_u8DefaultWaypointIcon = 0;
BOOLEAN s_bTurnOnSelectionForMark = FALSE;

// "SWDI": its low byte; missing or invalid, 0 written back.
U8 u8ReadDefaultIcon() {
  // Fetching and validity are separate results, and both must hold before the value is used. Just
  // the low byte counts: 0x105 gives icon 5.
  U32 u32 = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &u32, &bValid, nullptr) || !bValid) {
    s_u8DefaultWaypointIcon = 0;
    H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, 2);
  } else {
    s_u8DefaultWaypointIcon = (U8)(u32 & 0xFF);
  }
  return s_u8DefaultWaypointIcon;
}

// "STOS"; missing or invalid, FALSE written back.
BOOLEAN bReadTurnOnSelection() {
  // The same double check as for the icon. The stored value is reduced to TRUE or FALSE before it
  // is kept.
  BOOLEAN b = FALSE, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("STOS"), &b, &bValid, nullptr) || !bValid) {
    s_bTurnOnSelectionForMark = FALSE;
    H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, 2);
  } else {
    s_bTurnOnSelectionForMark = b ? TRUE : FALSE;
  }
  return s_bTurnOnSelectionForMark;
}

// Entries are whole language tables passed as untyped pointers. Their order fixes the meaning of
// the choice field: 0 is default, 1 is select, which is what the update callback tests for.
const void* const s_StringListDefaultSelect[2] = {Wpt_Icon_Default, Mgr_Select};

// ---- The dialogs' records ------------------------------------------------------------------
WAYPOINT_SETTINGS s_WaypointSettings;
char s_acSetCategory[2], s_acSetIcon[2], s_acSetChoice[2];
// Field indexes; S_END is the slot of the closing entry. Category must stand directly before icon,
// since the category hook looks for neighbours.
enum { S_CATEGORY, S_ICON, S_CHOICE, S_SAVE, S_END };
EDIT_FIELD s_SettingsFields[S_END + 1];
POPUP_EDIT_WINDOW s_SettingsWindow;

WAYPOINT_ICON s_WaypointIcon;
// The position at the moment the picker opened. The mark is set there, however long the choice
// takes.
POINT posSavedBeforeMark{0, 0};
char s_acPickCategory[2], s_acPickIcon[2];
enum { P_CATEGORY, P_ICON, P_SAVE, P_END };
EDIT_FIELD s_PickerFields[P_END + 1];
POPUP_EDIT_WINDOW s_PickerWindow;

// Builds a list field with a one-byte value. The highlight starts at -1, not highlighted; vIcnOpen
// gives it to the first field.
EDIT_FIELD IcnField(LANG_TEXT name, GROUP_MGR_EDIT_TYPE type, char* value, const char* mask, S16 left,
                    const void* const* list, U16 n, void (*hook)(void*)) {
  return EDIT_FIELD{name, -1, type, 1, value, mask, left, FALSE, hook, list, n, FALSE};
}

// Passes an array of U16 through a field typed for pointers. The entries are numbers, so a reader
// must cast the list back to const U16* first, as u8IconAt does, and not follow them as addresses.
const void* const* pvAllList() { return reinterpret_cast<const void* const*>(ICONCATEGORY_DEFAULT_ARRAY); }

void vIcnOpen(POPUP_EDIT_WINDOW* w, EDIT_FIELD* fields, LANG_TEXT title, S32 h, void* data,
              BOOLEAN (*update)(POPUP_EDIT_WINDOW*), void (*save)(void*, U16), POPUP_KEY_FP keys,
              BOOLEAN bOutside) {
  // Stops at the null name, so the closing entry has to be in place before this call. The first
  // field gets highlight 0, the others -1.
  for (EDIT_FIELD* f = fields; f->name != nullptr; f++) f->highlight = f == fields ? 0 : -1;
  w->parent.strTitle = title;
  w->parent.ptAnchor = POINT{160, T_NAV_GROUP_s32EditWindowAnchorY(h)};
  w->parent.nWidth = 480;
  w->parent.nHeight = h;
  w->parent.ppStrFooter = nullptr;
  w->parent.pDrawFunc = T_NAV_GROUP_vEditWindowDraw;
  w->parent.pKeyHandleFunc = keys;
  // Closing the window leads to T_NAV_GROUP_vExitDialog, the counterpart of vRegisterDialog.
  w->parent.pDestoryFunc = [](POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); };
  w->parent.pData = nullptr;
  w->pEditFields = fields;
  w->bDirty = FALSE;
  w->pUpdateDataFunc = update;
  w->pSaveFunc = save;
  w->pCancelFunc = nullptr;
  w->pData = data;
  w->u32Index = NAV_NO_ITEM;
  w->bOutside = bOutside;
  // The window is filled in completely before it is marked active and published through
  // s_pPopupWindow, because the draw function uses whatever that pointer leads to. The redraw is
  // requested last.
  w->parent.bActive = TRUE;
  s_pPopupWindow = &w->parent;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The keys and the layer of a dialog shown without the manager window.
void vRegisterDialog() {
  // Cursor keys are registered separately from the other keys, as they need different flags and a
  // cursor type.
  U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(T_NAV_GROUP_vWaypointSettingsRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  s_InputState = STATE_ITEM_LIST;
  s_GroupMgrMode = MODE_WAYPOINTSETTINGS;
}

// The icon number at an icon field's index in its current list (0 for an
// index past the list).
U8 u8IconAt(const EDIT_FIELD& f) {
  // The byte is taken as unsigned, so a negative char cannot index in front of the list. The index
  // is relative to the current category: 2 in kFish gives icon 53, while 2 under "All" gives icon
  // 2.
  const U8 i = f.value_string != nullptr ? (U8)f.value_string[0] : 0;
  if (f.pDisplayList == nullptr || i >= f.nDisplayList) return 0;
  const U16 u16 = reinterpret_cast<const U16*>(f.pDisplayList)[i];
  return (U8)(u16 < NAV_NUM_WAYPOINT_ICONS ? u16 : 0);
}

}  // namespace

// Same order as the ICONCATEGORY values and the table in T_NAV_GROUP_pIconCategoryArray; a shifted
// entry would put a label over another category's icons.
const void* const s_StringListIconCategory[ICONCATEGORY_COUNT] = {
    Icon_Category_All, Icon_Cat_Environment, Icon_Cat_Fish, Icon_Cat_Recreation,
    Icon_Cat_Navigation, Icon_Cat_Supplies,   Icon_Cat_Alerts,       Icon_Cat_Geometry};
const U16 ICONCATEGORY_MOB_ARRAY[1] = {30};
const U16 ICONCATEGORY_DEFAULT_ARRAY[NAV_NUM_WAYPOINT_ICONS] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
// Ties the list to the icon count. If the constant grew alone, the missing entries would silently
// be filled with 0 and show icon 0 again.
static_assert(sizeof ICONCATEGORY_DEFAULT_ARRAY / sizeof ICONCATEGORY_DEFAULT_ARRAY[0] == 72);

// The table is ordered by category value, so the category serves as index once it is checked.
// pnCount may be null when the caller does not need the length.
const U16* T_NAV_GROUP_pIconCategoryArray(U32 u32Category, U16* pnCount) {
  static const CategoryList lists[ICONCATEGORY_COUNT] = {
      {ICONCATEGORY_DEFAULT_ARRAY, NAV_NUM_WAYPOINT_ICONS},
      {kEnvironment, (U16)std::size(kEnvironment)},
      {kFish, (U16)std::size(kFish)},
      {kRecreation, (U16)std::size(kRecreation)},
      {kNavigation, (U16)std::size(kNavigation)},
      {kSupplies, (U16)std::size(kSupplies)},
      {kAlerts, (U16)std::size(kAlerts)},
      {kGeometry, (U16)std::size(kGeometry)},
  };
  if (u32Category >= (U32)ICONCATEGORY_COUNT) {
    if (pnCount != nullptr) *pnCount = 0;
    return nullptr;
  }
  if (pnCount != nullptr) *pnCount = lists[u32Category].nIcons;
  return lists[u32Category].pIcons;
}

// Searches "All" for the number. A result of 0 means either icon 0 or a number that was not found.
U8 T_NAV_GROUP_u8IconPosition(U32 u32Icon) {
  for (U8 i = 0; i < NAV_NUM_WAYPOINT_ICONS; i++)
    if (ICONCATEGORY_DEFAULT_ARRAY[i] == u32Icon) return i;
  return 0;
}

// Swaps the icon list when the category changes. It returns after the first matching pair, and an
// unknown category leaves the old list in place.
void T_NAV_GROUP_vEditIconCategoryChange(void* pEditWindow) {
  auto* w = static_cast<POPUP_EDIT_WINDOW*>(pEditWindow);
  if (w == nullptr || w->pEditFields == nullptr || w->pEditFields[0].name == nullptr ||
      w->pEditFields[1].name == nullptr)
    return;
  // Looking ahead to f[1].name keeps the loop from treating the closing entry as half of a pair.
  for (EDIT_FIELD* f = w->pEditFields; f->name != nullptr && f[1].name != nullptr; f++) {
    if (f->type != EDIT_TYPE_STRING_LIST || f[1].type != EDIT_TYPE_ICON_ARRAY) continue;
    if (f->value_string == nullptr || f[1].value_string == nullptr) return;
    U16 n = 0;
    const U16* list = T_NAV_GROUP_pIconCategoryArray((U8)f->value_string[0], &n);
    if (list == nullptr) return;
    f[1].pDisplayList = reinterpret_cast<const void* const*>(list);
    f[1].nDisplayList = n;
    // The old index belongs to the old list: 60 under "All" would lie past the five icons of
    // kSupplies. Starting at 0 is valid in each category.
    f[1].value_string[0] = 0;
    return;
  }
}

// ---- Waypoint settings ------------------------------------------------------------------------

U8 T_NAV_GROUP_u8DefaultWaypointIcon(void) { return s_u8DefaultWaypointIcon; }
BOOLEAN T_NAV_GROUP_bTurnOnSelectionForMark(void) { return s_bTurnOnSelectionForMark; }
POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointSettingsWindow(void) { return &s_SettingsWindow; }
POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointIconWindow(void) { return &s_PickerWindow; }

void T_NAV_GROUP_vEditWaypointSettingsDiag(void) {
  const U8 u8Icon = u8ReadDefaultIcon();
  // The dialog starts in "All", matching the list given to the icon field below, so the index
  // computed next points at the stored icon.
  s_acSetCategory[0] = ICONCATEGORY_DEFAULT;
  s_acSetIcon[0] = (char)T_NAV_GROUP_u8IconPosition(u8Icon);
  s_acSetChoice[0] = bReadTurnOnSelection() ? 1 : 0;
  // Uses s_bTurnOnSelectionForMark, which bReadTurnOnSelection has just refreshed, so this line
  // must come after that call.
  s_WaypointSettings = WAYPOINT_SETTINGS{u8Icon, s_bTurnOnSelectionForMark};
  s_SettingsFields[S_CATEGORY] = IcnField(Mgr_Icon_Category, EDIT_TYPE_STRING_LIST, s_acSetCategory, "L", -1,
                                          s_StringListIconCategory, ICONCATEGORY_COUNT,
                                          T_NAV_GROUP_vEditIconCategoryChange);
  s_SettingsFields[S_ICON] = IcnField(Default_waypoint_icon, EDIT_TYPE_ICON_ARRAY, s_acSetIcon, "A", -1, pvAllList(),
                                      NAV_NUM_WAYPOINT_ICONS, nullptr);
  s_SettingsFields[S_CHOICE] = IcnField(New_Waypoint_Icon, EDIT_TYPE_STRING_LIST, s_acSetChoice, "L", -1,
                                        s_StringListDefaultSelect, 2, nullptr);
  s_SettingsFields[S_SAVE] = EDIT_FIELD{Nav_Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0,
                                        FALSE};
  s_SettingsFields[S_END] = EDIT_FIELD{};
  // Four text lines plus a fixed 114: a line height of 20 gives 194.
  vIcnOpen(&s_SettingsWindow, s_SettingsFields, Waypoint_Settings, 4 * s32IcnLineHeight() + 114, &s_WaypointSettings,
           T_NAV_GROUP_vUpdateEditWaypointSettings, T_NAV_GROUP_vSaveWaypointSettings,
           T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys, TRUE);
}

void T_NAV_GROUP_vWaypointSettings_Setup(void) {
  // Registration comes first, as the dialog has neither keys nor a layer of its own. The log line
  // stands last because the values it prints are read while opening.
  vRegisterDialog();
  vIcnTone(true);
  T_NAV_GROUP_vEditWaypointSettingsDiag();
  log_me("navigation data manager: waypoint settings, icon %u, %s", (unsigned)s_u8DefaultWaypointIcon,
         s_bTurnOnSelectionForMark ? "select" : "default");
}

// Reports TRUE whatever the shared handler answers, unlike the picker, which passes that handler
// directly.
BOOLEAN T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pKey) {
  T_NAV_GROUP_bEditWindowHandleKeys(pWin, pKey);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_vUpdateEditWaypointSettings(POPUP_EDIT_WINDOW* pWin) {
  auto* r = static_cast<WAYPOINT_SETTINGS*>(pWin->pData);
  // Turns the list index into an icon number here, while the field still knows which category list
  // it belongs to.
  r->u8DefaultWaypointIcon = u8IconAt(pWin->pEditFields[S_ICON]);
  r->s_bTurnOnSelection = pWin->pEditFields[S_CHOICE].value_string[0] == 1 ? TRUE : FALSE;
  return TRUE;
}

void T_NAV_GROUP_vSaveWaypointSettings(void* pData, U16) {
  const auto* r = static_cast<const WAYPOINT_SETTINGS*>(pData);
  // The values in memory change before the database writes, which are made from them, so both hold
  // the same settings.
  s_u8DefaultWaypointIcon = r->u8DefaultWaypointIcon;
  s_bTurnOnSelectionForMark = r->s_bTurnOnSelection ? TRUE : FALSE;
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), s_u8DefaultWaypointIcon, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("STOS"), s_bTurnOnSelectionForMark, 2);
  T_NAV_vActivateUpdateHideStatus();
  log_me("navigation data manager: waypoint settings saved, icon %u, %s", (unsigned)s_u8DefaultWaypointIcon,
         s_bTurnOnSelectionForMark ? "select" : "default");
  vIcnTone(true);
}

// Draws the note first and the dialog second, so the dialog covers the note where they overlap.
// Either may be absent or inactive and is then skipped. Each pointer is read into a local, so the
// check and the call use the same window.
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  POPUP_ALARMWINDOW* pNote = s_pPopupAlarmWindow;
  if (pNote != nullptr && pNote->parent.bActive && pNote->parent.pDrawFunc != nullptr)
    pNote->parent.pDrawFunc(&pNote->parent, pBitmap);
  POPUP_WINDOW* p = s_pPopupWindow;
  if (p != nullptr && p->bActive && p->pDrawFunc != nullptr) p->pDrawFunc(p, pBitmap);
}

// ---- The icon picker of MARK ------------------------------------------------------------------

void T_NAV_GROUP_vSelectWaypointIconForMark(void) {
  posSavedBeforeMark = POINT{0, 0};
  POINT pt{};
  // The position is asked for before anything is registered. A refusal therefore leaves keys,
  // layer and mode untouched, and the saved position at 0,0.
  if (!T_NAV_vGetPosBeforeMark(&pt)) {
    // The mark's own check has given the refusal (and its note).
    log_me("navigation data manager: no mark position, no icon picker");
    return;
  }
  posSavedBeforeMark = pt;
  vRegisterDialog();
  vIcnTone(true);
  // The picker starts on the default icon, so saving at once marks with that one. The choice made
  // here is not written back as the new default.
  const U8 u8Icon = u8ReadDefaultIcon();
  s_WaypointIcon = WAYPOINT_ICON{0};
  s_acPickCategory[0] = ICONCATEGORY_DEFAULT;
  s_acPickIcon[0] = (char)T_NAV_GROUP_u8IconPosition(u8Icon);
  s_PickerFields[P_CATEGORY] = IcnField(Mgr_Icon_Category, EDIT_TYPE_STRING_LIST, s_acPickCategory, "L", 60,
                                        s_StringListIconCategory, ICONCATEGORY_COUNT,
                                        T_NAV_GROUP_vEditIconCategoryChange);
  s_PickerFields[P_ICON] =
      IcnField(Mgr_Icon, EDIT_TYPE_ICON_ARRAY, s_acPickIcon, "A", 60, pvAllList(), NAV_NUM_WAYPOINT_ICONS, nullptr);
  s_PickerFields[P_SAVE] =
      EDIT_FIELD{Nav_Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
  s_PickerFields[P_END] = EDIT_FIELD{};
  // Four rows of one text line plus 15: a line height of 20 gives 4 * 35 = 140.
  vIcnOpen(&s_PickerWindow, s_PickerFields, New_Waypoint_Icon, 4 * (s32IcnLineHeight() + 15), &s_WaypointIcon,
           T_NAV_GROUP_vUpdateEditWaypointIcon, T_NAV_GROUP_vSaveWaypointIcon, T_NAV_GROUP_bEditWindowHandleKeys,
           FALSE);
  s_bMarkFlag = TRUE;
  log_me("navigation data manager: icon picker open at %d,%d, icon %u", (int)pt.x, (int)pt.y, (unsigned)u8Icon);
}

BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW* pWin) {
  // The picker has its own field order, so the index is P_ICON and not S_ICON; the conversion is
  // the same as in the settings dialog.
  static_cast<WAYPOINT_ICON*>(pWin->pData)->u8WaypointIconUsed = u8IconAt(pWin->pEditFields[P_ICON]);
  return TRUE;
}

void T_NAV_GROUP_vSaveWaypointIcon(void* pData, U16) {
  const U8 u8Icon = static_cast<const WAYPOINT_ICON*>(pData)->u8WaypointIconUsed;
  // The call takes a pointer, so it gets a local copy and the saved position is not exposed to it.
  POINT pt = posSavedBeforeMark;
  T_NAV_vHandleNamedMarkWithoutUpdatingPos(nullptr, u8Icon, &pt, nullptr);
  log_me("navigation data manager: marked with icon %u at %d,%d", (unsigned)u8Icon, (int)pt.x, (int)pt.y);
  // Cleared after use, so this position is not left over for a later mark.
  posSavedBeforeMark = POINT{0, 0};
  vIcnTone(true);
}
