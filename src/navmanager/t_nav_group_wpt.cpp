// The waypoint dialogs: new (at the boat), edit (the highlighted waypoint,
// or one picked on the chart, over the current view), save as, and the
// manager following a waypoint created elsewhere ("CLWC").
//
// Each dialog edits a static copy of the record; the store changes only in
// the save callbacks, under resource 9. Records may come from other units
// or cards: a name is read at most 12 characters and terminated, an icon
// number above 71 opens as the first icon, and a point beyond 80 degrees of
// latitude or 180 of longitude opens at the limit and is written back only
// when its texts were edited. A manager edit whose position texts are left
// as shown keeps the stored point to the metre; the chart's editor always
// stores what its texts say.
//
// The icon field follows the "Icon Category" field (t_nav_group_icon.cpp);
// a stored icon opens under "All".
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_route.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group_copy.h"
#include "navmanager/t_nav_group_icon.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"
#include "ui/u_keyboard.h"

namespace {

// Opens the popups that create, edit and copy a waypoint, and writes the result into the store. An
// opening function checks its conditions, fills static value buffers and a field table, and hands
// vOpen a pair of callbacks. The update callback turns the buffers into a static record and
// returns FALSE to refuse them; the save callback gets that record and the index given at opening,
// where NAV_NO_ITEM stands for a new waypoint. Buffers, masks and origin texts outlive a dialog,
// so new and edit set them again in a fixed order: fields, masks, position texts.
const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Mgr_Icon[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon);
const char* const Mgr_Icon_Category[NUM_LANGUAGES] = UI_TEXT(Mgr_Icon_Category);
const char* const Shared[NUM_LANGUAGES] = UI_TEXT(Shared);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const Latitude[NUM_LANGUAGES] = UI_TEXT(Latitude);
const char* const Longitude[NUM_LANGUAGES] = UI_TEXT(Longitude);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const Created[NUM_LANGUAGES] = UI_TEXT(Created);
const char* const Create_New_Waypoint[NUM_LANGUAGES] = UI_TEXT(Create_New_Waypoint);
const char* const Edit_Waypoint[NUM_LANGUAGES] = UI_TEXT(Edit_Waypoint);
const char* const Save_As_Waypoint[NUM_LANGUAGES] = UI_TEXT(Save_As_Waypoint);
const char* const Invalid_Longitude[NUM_LANGUAGES] = UI_TEXT(Invalid_Longitude);
const char* const Must_specify_new_name[NUM_LANGUAGES] = UI_TEXT(Must_specify_new_name);
const char* const Fix_Required[NUM_LANGUAGES] = UI_TEXT(Fix_Required);
const char* const No_Waypoints[NUM_LANGUAGES] = UI_TEXT(No_Waypoints);
const char* const Edit_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Edit_Canceled_By_Nav);

// One less than the 12 characters a record can hold; the "C" masks of the name fields have the
// same 11 places and must change with it.
constexpr int NAME_LEN = 11;
constexpr U16 MOB_ICON = 30;
// The limit north and south of the equator in the metres of a stored point; vFormatPoint applies
// it with both signs.
constexpr S32 MAX_NORTHING = 15433198;

// A language number outside the table falls back to the first text instead of reading past the
// array.
const char* pcText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// ---- Tables ---------------------------------------------------------------------------
const void* const s_IconListShareLock[2] = {&unselected_radio_button, &selected_radio_button};
const void* const s_IconListShowHide[2] = {&unselected_radio_button, &selected_radio_button};

// Start values that stay in use while T_NAV_GROUP_vPositionMasks gets a format it does not know.
// eFormat reads the layout back from the latitude mask, so the two masks must change together.
const char* s_pcLatMask = "S 79 59 999 ";
const char* s_pcLonMask = "W 199 59 999 ";

// ---- The dialogs' records ---------------------------------------------------------------
WAYPOINT s_WaypointData;
// Shared by the edit and the save as dialogs; the extra byte is for the terminator of a full 12
// character name.
char s_acName[WAYPOINT_NAME_SIZE + 1];
// The first byte holds a raw index or flag, not a digit: choice 0 is the byte zero, so these
// cannot be handled as printable text.
char s_acCategory[2], s_acIcon[2], s_acShared[2], s_acVisible[2];
char s_acLat[U_NAV_POSITION_TEXT_SIZE], s_acLon[U_NAV_POSITION_TEXT_SIZE];
// The texts the manager's edit opened with (empty otherwise).
char s_strOriginWpLat[U_NAV_POSITION_TEXT_SIZE], s_strOriginWpLon[U_NAV_POSITION_TEXT_SIZE];
// A stored point beyond the limits opened at them: the point is kept unless
// its texts change.
bool s_bPointClamped = false;
// Written by vFormatPoint at each opening. Together with s_bPointClamped they tell an untouched
// text from an edited one.
char s_acOpenedLat[U_NAV_POSITION_TEXT_SIZE], s_acOpenedLon[U_NAV_POSITION_TEXT_SIZE];
char s_acFooter[96];
const char* s_apFooter[2] = {s_acFooter, nullptr};

// The order is the index into s_WaypointFields; F_END is the slot of the empty entry that ends the
// table.
enum { F_NAME, F_CATEGORY, F_ICON, F_SHARED, F_VISIBLE, F_LAT, F_LON, F_SAVE, F_END };
EDIT_FIELD s_WaypointFields[F_END + 1];
POPUP_EDIT_WINDOW s_WaypointWindow;

WAYPOINT s_SaveAsData;
EDIT_FIELD s_SaveAsFields[3];
POPUP_EDIT_WINDOW s_SaveAsWindow;

// The initialiser goes by position, so a change in the member order of EDIT_FIELD has to be
// followed here. The -1 leaves the field without highlight until vOpen picks the first one.
EDIT_FIELD Field(LANG_TEXT name, GROUP_MGR_EDIT_TYPE type, U16 len, char* value, const char* mask,
                 const void* const* list = nullptr, U16 n = 0, void (*hook)(void*) = nullptr) {
  return EDIT_FIELD{name, -1, type, len, value, mask, 0, FALSE, hook, list, n, FALSE};
}

// The whole table is rebuilt for each new or edit dialog, because bOpenEdit swaps the icon list
// and disables fields for a man overboard mark; without this the next dialog would inherit them.
// It must run before vFormatPoint, which sets the text lengths that start here as 0.
void vBuildWaypointFields() {
  s_WaypointFields[F_NAME] = Field(Mgr_Name, EDIT_TYPE_CHAR, NAME_LEN, s_acName, "CCCCCCCCCCC");
  s_WaypointFields[F_CATEGORY] =
      Field(Mgr_Icon_Category, EDIT_TYPE_STRING_LIST, 1, s_acCategory, "L", s_StringListIconCategory,
            ICONCATEGORY_COUNT, T_NAV_GROUP_vEditIconCategoryChange);
  // The list is really an array of U16 icon numbers passed through the pointer type of the field;
  // T_NAV_GROUP_vUpdateEditDataWaypoint casts it back before reading it.
  s_WaypointFields[F_ICON] = Field(Mgr_Icon, EDIT_TYPE_ICON_ARRAY, 1, s_acIcon, "A",
                                   reinterpret_cast<const void* const*>(ICONCATEGORY_DEFAULT_ARRAY),
                                   NAV_NUM_WAYPOINT_ICONS);
  s_WaypointFields[F_SHARED] = Field(Shared, EDIT_TYPE_ICON_VAR, 1, s_acShared, "V", s_IconListShareLock, 2);
  s_WaypointFields[F_VISIBLE] = Field(Visible, EDIT_TYPE_ICON_VAR, 1, s_acVisible, "V", s_IconListShowHide, 2);
  s_WaypointFields[F_LAT] = Field(Latitude, EDIT_TYPE_CHAR, 0, s_acLat, s_pcLatMask);
  s_WaypointFields[F_LON] = Field(Longitude, EDIT_TYPE_CHAR, 0, s_acLon, s_pcLonMask);
  s_WaypointFields[F_SAVE] = Field(Nav_Save, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_WaypointFields[F_END] = EDIT_FIELD{};
  s_WaypointFields[F_NAME].highlight = 0;
}

// The unit of the window heights. With a height of 14, the manager's edit window gets 9 * 14 + 126
// = 252 and the chart's 10 * (14 + 15) - 9 = 281.
S32 F() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }

void vOpen(POPUP_EDIT_WINDOW* w, EDIT_FIELD* fields, LANG_TEXT title, S32 h, void* data,
           BOOLEAN (*update)(POPUP_EDIT_WINDOW*), void (*save)(void*, U16), U16 index, bool bFooter,
           POPUP_DESTROY_FP destroy) {
  // The loop stops at the entry without a name, so a field table must end in an empty EDIT_FIELD.
  // The first field gets the highlight, the others lose what an earlier opening left.
  for (EDIT_FIELD* f = fields; f->name != nullptr; f++) f->highlight = f == fields ? 0 : -1;
  T_NAV_GROUP_vOpenEditWindow(w, fields, title, h, data, update, save, index, bFooter ? s_apFooter : nullptr, destroy);
}

// A failed fetch passes format 0 on. If the format is unknown, the masks of the previous call
// stay, since T_NAV_GROUP_vPositionMasks then writes nothing.
void vSetMasks() {
  U32 u32Format = 0;
  if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u32Format, nullptr, nullptr)) u32Format = 0;
  T_NAV_GROUP_vPositionMasks((S32)u32Format, &s_pcLatMask, &s_pcLonMask);
  // The fields keep their own mask pointers, taken when the table was built, so new masks have to
  // be put into them as well.
  s_WaypointFields[F_LAT].candidate_mask = s_pcLatMask;
  s_WaypointFields[F_LON].candidate_mask = s_pcLonMask;
}

// Reads the format back from the latitude mask. Decimal degrees must be tested first: "S 79 99999
// " has 11 characters just like "S 79 59 99 ", and only the two nines at places 5 and 6 set it
// apart. "S 79 59 999 " has 12 and falls through to decimal minutes.
NAV_FORMAT_ENUM eFormat() {
  return s_pcLatMask[5] == '9' && s_pcLatMask[6] == '9' ? F_DD_DDDDD
         : std::strlen(s_pcLatMask) == 11                 ? F_DD_MM_SS
                                                          : F_DD_MM_MMM;
}

// The position texts of a point, at the limits when the point lies beyond
// them.
void vFormatPoint(POINT pt) {
  // The flag is taken before the clamp, which would hide the difference. A northing of 15433199
  // sets it, 15433198 does not. The point comes by value, so the caller's record keeps its
  // original coordinates.
  s_bPointClamped = pt.y > MAX_NORTHING || pt.y < -MAX_NORTHING || pt.x > NV_MAX_EASTING || pt.x < -NV_MAX_EASTING;
  pt.y = std::clamp(pt.y, -MAX_NORTHING, MAX_NORTHING);
  pt.x = std::clamp(pt.x, -NV_MAX_EASTING, NV_MAX_EASTING);
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  // eFormat depends on the mask, so vSetMasks must have run before this.
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, s_acLat, eFormat(), 0, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, s_acLon, eFormat(), 0, IPS_SPACE);
  // The lengths follow the text just made, since they differ between the formats.
  s_WaypointFields[F_LAT].string_len = (U16)std::strlen(s_acLat);
  s_WaypointFields[F_LON].string_len = (U16)std::strlen(s_acLon);
  // Whole buffers are copied; the later comparison with strcmp looks no further than the
  // terminator.
  std::memcpy(s_acOpenedLat, s_acLat, sizeof s_acLat);
  std::memcpy(s_acOpenedLon, s_acLon, sizeof s_acLon);
}

// Fills the buffer that s_apFooter points to, so it has to run before vOpen. A text longer than
// the buffer is cut by snprintf.
void vFooter(U32 u32Time) {
  char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "";
  T_INFO_vFormatTime((time_t)u32Time, TRUE, TRUE, sTime, sDate, nullptr);
  snprintf(s_acFooter, sizeof s_acFooter, "%s: %s %s", pcText(Created), sTime, sDate);
}

// The name of a record: at most 12 characters, terminated.
void vCopyName(char* dst, const char* src) {
  // A record name of full length has no terminator, so the search is bounded. The target needs
  // WAYPOINT_NAME_SIZE + 1 bytes: with 12 characters the zero goes to dst[12].
  const size_t n = strnlen(src, WAYPOINT_NAME_SIZE);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The dialog's name into the record: trailing blanks go, never the first
// character.
void vNameToRecord(WAYPOINT* r, const char* name) {
  // Clearing first pads a short name with zeros. A name of 12 characters fills the field and
  // leaves no terminator, which is why the log lines print it with "%.12s".
  std::memset(r->sName, 0, sizeof r->sName);
  size_t n = strnlen(name, WAYPOINT_NAME_SIZE);
  while (n > 1 && name[n - 1] == ' ') n--;
  // "AB  " is stored as "AB"; a name of blanks shrinks to a single blank, the form
  // T_NAV_GROUP_vUpdateEditDataWaypoint looks for when it refuses it.
  std::memcpy(r->sName, name, n);
}

U8 u8IconIndex(U8 u8Icon) { return T_NAV_GROUP_u8IconPosition(u8Icon); }

// The share class offered for a new item: that of the directory shown.
U8 u8SharedOfDirectory() {
  // The disabled answer is dropped, because T_NAV_GROUP_vNewWaypoint disables the Shared field in
  // every case.
  BOOLEAN bDisabled = TRUE;
  U8 u8Shared = 1;
  T_NAV_GROUP_vOperateShareProperty(&bDisabled, &u8Shared);
  return u8Shared;
}

// A directory that is neither a group nor a route is not entered, and the call then does nothing.
void vEnter(U16 u16Dir, U16 u16Item) {
  if (T_NAV_GROUP_bIsGroup(u16Dir))
    T_NAV_GROUP_bEnterGroup(u16Dir, u16Item);
  else if (T_NAV_GROUP_bIsRoute(u16Dir))
    T_NAV_GROUP_bEnterRoute(u16Dir, u16Item);
}

// Links a new waypoint into the directory shown.
BOOLEAN bLinkIntoShown(U16 id) {
  // FALSE also means that no group or route is shown. The share change in
  // T_NAV_GROUP_vSaveWaypoint relies on the result before it removes the old link.
  if (T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID)) return T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, id);
  if (T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID)) return T_NAV_GROUP_DATA_bRouteAddLink(s_u16CurrentGroupID, id);
  return FALSE;
}

// NAV_NO_ITEM when the highlight lies outside the table of shown items.
U16 u16Highlighted() {
  return s_u16HighlightIndex < NAV_GROUP_SHOW_MAX ? s_u16ShowItemIDs[s_u16HighlightIndex] : NAV_NO_ITEM;
}

// Gives the record only while it is a waypoint in use: a free slot, or a status from the group
// header on, yields null. The save callbacks ask again through it, since the waypoint can
// disappear while its dialog is open.
const WAYPOINT* pStored(U16 id) {
  if (!T_NAV_GROUP_bIsWaypoint(id)) return nullptr;
  const WAYPOINT* p = T_NAV_pGetWaypoint(id);
  return p != nullptr && p->u8Status != WPT_STATUS_FREE && p->u8Status < WPT_STATUS_GROUP_HEADER ? p : nullptr;
}

// The chart's editor draws only the popups over the current view.
void vRenderPopups(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  POPUP_WINDOW* p = s_pPopupWindow;
  if (p != nullptr && p->bActive && p->pDrawFunc != nullptr) p->pDrawFunc(p, b);
}

// Destroy callback of the chart's editor, so that its origin texts are empty when the dialog is
// gone.
void vExitChartDialog(POPUP_WINDOW*) {
  s_strOriginWpLat[0] = s_strOriginWpLon[0] = '\0';
  T_NAV_GROUP_vExitDialog();
}

// Opens the edit dialog; bManager: the manager's own editor.
bool bOpenEdit(U16 id, bool bManager) {
  const WAYPOINT* stored = pStored(id);
  // A waypoint of the current route is not opened, and the user gets a note with the tone. This
  // stands before any static data is touched, so a refusal leaves the buffers as they were.
  if (stored != nullptr && T_NAV_bWaypointUsedInRoute(id, T_NAV_pGetCurrentRoute())) {
    T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
    vTone(false);
    return false;
  }
  if (stored == nullptr) {
    // The menus offer Edit on waypoints only; anything else is refused.
    vTone(false);
    return false;
  }
  vBuildWaypointFields();
  vSetMasks();
  std::memset(s_acName, 0, sizeof s_acName);
  // Members are copied one by one into an empty record; one that is not copied here reaches the
  // save callback with its default. Name and icon are filled in later by the update callback.
  s_WaypointData = WAYPOINT{};
  s_WaypointData.pt = stored->pt;
  s_WaypointData.u8Status = stored->u8Status;
  s_WaypointData.bHide = stored->bHide;
  s_WaypointData.bWpNotShared = stored->bWpNotShared;
  s_WaypointData.u8Icon = u8IconIndex(stored->u8Icon);
  s_WaypointData.u16Depth = stored->u16Depth;
  s_WaypointData.u32DateTime = stored->u32DateTime;
  vCopyName(s_acName, stored->sName);
  EDIT_FIELD& icon = s_WaypointFields[F_ICON];
  // The man overboard icon gets a list of its own with one entry, so its index is 0. Other icons
  // are given as a position in the default list.
  if (stored->u8Icon == MOB_ICON) {
    icon.pDisplayList = reinterpret_cast<const void* const*>(ICONCATEGORY_MOB_ARRAY);
    icon.nDisplayList = 1;
    s_acIcon[0] = 0;
  } else {
    s_acIcon[0] = (char)u8IconIndex(stored->u8Icon);
  }
  // The icon position above counts in the full default list, so the category has to start at its
  // first choice to match.
  s_acCategory[0] = 0;
  // The record stores the negative (not shared, hidden) while the fields show the positive, hence
  // the swap: bHide set gives Visible 0.
  s_acShared[0] = stored->bWpNotShared ? 0 : 1;
  s_acVisible[0] = stored->bHide ? 0 : 1;
  vFormatPoint(stored->pt);
  // Converting a point to text and back loses precision. The manager remembers the opening texts
  // so that an untouched position is not converted; the empty origin of the chart's editor cannot
  // match a formatted text.
  if (bManager) {
    std::memcpy(s_strOriginWpLat, s_acLat, sizeof s_acLat);
    std::memcpy(s_strOriginWpLon, s_acLon, sizeof s_acLon);
  } else {
    s_strOriginWpLat[0] = s_strOriginWpLon[0] = '\0';
  }
  // A man overboard mark keeps its name field open but not its icon, visibility or position.
  // Shared is disabled for every waypoint.
  const BOOLEAN bMob = stored->u8Status == WPT_STATUS_MOB ? TRUE : FALSE;
  for (int f : {F_CATEGORY, F_ICON, F_VISIBLE, F_LAT, F_LON}) s_WaypointFields[f].bDisabled = bMob;
  s_WaypointFields[F_SHARED].bDisabled = TRUE;
  vFooter(stored->u32DateTime);
  const S32 h = bManager ? 9 * F() + 126 : 10 * (F() + 15) - 9;
  // The id becomes the index handed to the save callback, which takes it as an existing waypoint.
  vOpen(&s_WaypointWindow, s_WaypointFields, Edit_Waypoint, h, &s_WaypointData, T_NAV_GROUP_vUpdateEditDataWaypoint,
        T_NAV_GROUP_vSaveWaypoint, id, true, bManager ? nullptr : vExitChartDialog);
  return true;
}


}  // namespace

// An unknown format leaves both pointers untouched, so the caller must have put usable masks
// there. The trailing blank belongs to the layout: eFormat tells seconds from decimal minutes by
// the total length.
void T_NAV_GROUP_vPositionMasks(S32 s32Format, const char** ppcLat, const char** ppcLon) {
  switch (s32Format) {
    case F_DD_DDDDD:
      *ppcLat = "S 79 99999 ";
      *ppcLon = "W 199 99999 ";
      break;
    case F_DD_MM_MMM:
      *ppcLat = "S 79 59 999 ";
      *ppcLon = "W 199 59 999 ";
      break;
    case F_DD_MM_SS:
      *ppcLat = "S 79 59 99 ";
      *ppcLon = "W 199 59 99 ";
      break;
    default: break;
  }
}

POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointEditWindow(void) { return &s_WaypointWindow; }
POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointSaveAsWindow(void) { return &s_SaveAsWindow; }

// Both coordinates of the boat must be present and valid, and the store must have room, before any
// dialog data changes. The fetched values are already metres, as in a stored point.
void T_NAV_GROUP_vNewWaypoint(U32) {
  S32 x = 0, y = 0;
  BOOLEAN bx = FALSE, by = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &bx, nullptr) || !bx ||
      !H_DATABASE_bFetchS32(FCID("ILAT"), &y, &by, nullptr) || !by) {
    T_NAV_vSetNavUIError(Fix_Required);
    vTone(false);
    return;
  }
  if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
    T_NAV_vSetNavUIError(No_Waypoints);
    vTone(false);
    return;
  }
  vBuildWaypointFields();
  vSetMasks();
  s_WaypointData = WAYPOINT{};
  std::memset(s_acName, 0, sizeof s_acName);
  s_WaypointData.pt = POINT{x, y};
  s_WaypointData.u8Status = WPT_STATUS_SAVED;
  vFormatPoint(s_WaypointData.pt);
  // With no origin texts, the update callback parses the position shown, so the saved point
  // carries the precision of the text, not of the fix.
  s_strOriginWpLat[0] = s_strOriginWpLon[0] = '\0';
  vCopyName(s_acName, T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE());
  U32 u32Now = 0;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr)) u32Now = 0;
  s_WaypointData.u32DateTime = u32Now;
  vFooter(u32Now);
  U32 u32Icon = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SWDI"), &u32Icon, &bValid, nullptr) || !bValid) u32Icon = 0;
  // Limited before the cast, which would otherwise wrap: 300 would turn into icon 44, while 255 is
  // out of range and opens as the first icon.
  s_acIcon[0] = (char)u8IconIndex((U8)std::min<U32>(u32Icon, 255));
  s_acCategory[0] = 0;
  s_acShared[0] = (char)u8SharedOfDirectory();
  s_WaypointFields[F_SHARED].bDisabled = TRUE;
  s_acVisible[0] = 1;
  vOpen(&s_WaypointWindow, s_WaypointFields, Create_New_Waypoint, 9 * F() + 126, &s_WaypointData,
        T_NAV_GROUP_vUpdateEditDataWaypoint, T_NAV_GROUP_vSaveWaypoint, NAV_NO_ITEM, true, nullptr);
  // Cleared again by T_NAV_GROUP_vSaveWaypoint when it gets NAV_NO_ITEM.
  s_bNewWaypointCreated = 1;
  log_me("navigation data manager: new waypoint dialog, \"%s\"", s_acName);
}

void T_NAV_GROUP_vEditWaypoint(U32) { bOpenEdit(u16Highlighted(), true); }

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 u16WaypointId) {
  // The dialog comes first: when it is refused, neither keys nor a layer have been registered and
  // nothing has to be undone.
  if (!bOpenEdit(u16WaypointId, false)) return FALSE;
  U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(vRenderPopups, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  s_u16CurrentGroupID = NAV_NO_ITEM;
  s_InputState = STATE_ITEM_LIST;
  s_GroupMgrMode = MODE_WAYPOINTSETTINGS;
  vTone(true);
  return TRUE;
}

// Runs on the dialog's own record, so a refusal after the name and icon were written does not
// reach the store. The point is changed last, once both texts have passed.
BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWin) {
  auto* r = static_cast<WAYPOINT*>(pWin->pData);
  EDIT_FIELD* f = pWin->pEditFields;
  vNameToRecord(r, f[F_NAME].value_string);
  // The index counts in the list the field holds now, which can be the man overboard list, so the
  // number is looked up there. An index past the end, a missing list or a number out of range
  // gives icon 0.
  const U8 u8Index = (U8)f[F_ICON].value_string[0];
  const U16 u16Icon = u8Index < f[F_ICON].nDisplayList && f[F_ICON].pDisplayList != nullptr
                          ? reinterpret_cast<const U16*>(f[F_ICON].pDisplayList)[u8Index]
                          : 0;
  r->u8Icon = (U8)(u16Icon < NAV_NUM_WAYPOINT_ICONS ? u16Icon : 0);
  const U8 u8Shared = (U8)f[F_SHARED].value_string[0], u8Visible = (U8)f[F_VISIBLE].value_string[0];
  r->bWpNotShared = u8Shared == 1 ? 0 : 1;
  r->bHide = u8Visible == 1 ? 0 : 1;
  if (r->sName[0] == ' ' && r->sName[1] == '\0') return FALSE;
  // Both texts must match to keep the exact point; if one was edited, latitude and longitude are
  // both taken from the texts.
  if (std::strcmp(s_acLat, s_strOriginWpLat) == 0 && std::strcmp(s_acLon, s_strOriginWpLon) == 0) return TRUE;
  // A stored point beyond the limits is written back only when edited.
  if (s_bPointClamped && std::strcmp(s_acLat, s_acOpenedLat) == 0 && std::strcmp(s_acLon, s_acOpenedLon) == 0)
    return TRUE;
  POSITION pos{};
  // The limits themselves are accepted: 80.0 passes, anything beyond is refused.
  if (!U_NAV_bParsePosition(D_POSITION_LAT, s_acLat, &pos.lat, F_DD_MM_MMM, 0) || pos.lat < -80.0 || pos.lat > 80.0)
    return FALSE;
  if (!U_NAV_bParsePosition(D_POSITION_LON, s_acLon, &pos.lon, F_DD_MM_MMM, 0) || pos.lon < -180.0 ||
      pos.lon > 180.0) {
    T_NAV_vSetNavUIError(Invalid_Longitude);
    return FALSE;
  }
  POINT mm{};
  nv_DegrToMeter(&pos, &mm);
  r->pt = mm;
  return TRUE;
}

// Works on a copy of the dialog's record. A new waypoint is added and linked, an existing one is
// overwritten, and a changed share class replaces it by a new record with another id.
void T_NAV_GROUP_vSaveWaypoint(void* pData, U16 u16Index) {
  s_strOriginWpLat[0] = s_strOriginWpLon[0] = '\0';
  WAYPOINT rec = *static_cast<WAYPOINT*>(pData);
  U16 id = u16Index;
  if (u16Index == NAV_NO_ITEM) {
    s_bNewWaypointCreated = 0;
    rec.u8Status = rec.u8Status == WPT_STATUS_MOB ? WPT_STATUS_MOB : WPT_STATUS_SAVED;
    // The switch encloses the add alone and is turned off before the result is tested, so a full
    // store does not leave it on.
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    id = T_NAV_nAddWaypoint(&rec, FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    if (id == NAV_NO_ITEM) {
      log_me("navigation data manager: no room for the new waypoint");
      return;
    }
    bLinkIntoShown(id);
    log_me("navigation data manager: waypoint \"%.12s\" saved as %u", rec.sName, (unsigned)id);
  } else {
    // Looked up again, because the waypoint may be gone since the dialog opened; then there is
    // nothing to save. Depth and time are taken from the store as it is now, not from the copy
    // made at opening.
    const WAYPOINT* stored = pStored(u16Index);
    if (stored == nullptr) return;
    rec.u16Depth = stored->u16Depth;
    rec.u32DateTime = stored->u32DateTime;
    log_me("navigation data manager: waypoint %u edited, \"%.12s\"", (unsigned)u16Index, rec.sName);
    if (rec.bWpNotShared == stored->bWpNotShared) {
      rec.u8Status = stored->u8Status;
      T_NAV_vSaveWaypoint(u16Index, &rec, FALSE, FALSE);
    } else {
      rec.u8Status = stored->u8Status == WPT_STATUS_MOB ? WPT_STATUS_MOB : WPT_STATUS_SAVED;
      const U16 u16New = T_NAV_nAddWaypoint(&rec, FALSE);
      // The old link goes only after the new one stands, so a failed add or link leaves the old
      // waypoint in its directory. The collection then starts at the root group.
      if (u16New != NAV_NO_ITEM && bLinkIntoShown(u16New)) {
        if (T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID))
          T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, u16Index);
        else
          T_NAV_GROUP_DATA_bRouteRemoveLink(s_u16CurrentGroupID, u16Index);
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
        id = u16New;
      }
    }
  }
  // After a share change id is the new record, so the highlight follows the waypoint and not the
  // old number.
  vEnter(s_u16CurrentGroupID, id);
  s_InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

// Only the name is edited here; s_SaveAsData carries it to T_NAV_GROUP_vWaypointSaveAs, which
// reads the rest from the source waypoint.
void T_NAV_GROUP_vSaveAsWaypoint(U32) {
  const U16 id = u16Highlighted();
  const WAYPOINT* stored = pStored(id);
  if (stored == nullptr) {
    vTone(false);
    return;
  }
  std::memset(s_acName, 0, sizeof s_acName);
  vCopyName(s_acName, stored->sName);
  s_SaveAsData = WAYPOINT{};
  s_SaveAsFields[0] = Field(Mgr_Name, EDIT_TYPE_CHAR, NAME_LEN, s_acName, "CCCCCCCCCCC");
  s_SaveAsFields[1] = Field(Nav_Save, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_SaveAsFields[2] = EDIT_FIELD{};
  vOpen(&s_SaveAsWindow, s_SaveAsFields, Save_As_Waypoint, 3 * (F() + 15), &s_SaveAsData,
        T_NAV_GROUP_vUpdateSaveAsDataWaypoint, T_NAV_GROUP_vWaypointSaveAs, id, false, nullptr);
}

BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* pWin) {
  auto* r = static_cast<WAYPOINT*>(pWin->pData);
  vNameToRecord(r, pWin->pEditFields[0].value_string);
  const WAYPOINT* stored = pStored(pWin->u32Index);
  // The new name is compared with that of the source alone. Typing trailing blanks does not make
  // it new, since vNameToRecord drops them: "DOCK " is refused for a source called "DOCK".
  if (stored != nullptr && strncmp(stored->sName, r->sName, WAYPOINT_NAME_SIZE) == 0) {
    T_NAV_vSetNavUIError(Must_specify_new_name);
    return FALSE;
  }
  return TRUE;
}

void T_NAV_GROUP_vWaypointSaveAs(void* pData, U16 u16Index) {
  const WAYPOINT* stored = pStored(u16Index);
  if (stored == nullptr) return;
  // The copy is made from the store at saving time, so position, icon and flags are current. The
  // name replaces the full field, including its zero padding.
  WAYPOINT copy = *stored;
  std::memcpy(copy.sName, static_cast<WAYPOINT*>(pData)->sName, sizeof copy.sName);
  const U16 id = T_NAV_nAddWaypoint(&copy, FALSE);
  if (id == NAV_NO_ITEM) return;
  log_me("navigation data manager: waypoint %u saved as %u, \"%.12s\"", (unsigned)u16Index, (unsigned)id,
         copy.sName);
  bLinkIntoShown(id);
  vEnter(s_u16CurrentGroupID, id);
  s_InputState = STATE_ITEM_LIST;
}

void T_NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (pMsg == nullptr) return;
  BOOLEAN bNoteGone = FALSE;
  POPUP_ALARMWINDOW* pNote = s_pPopupAlarmWindow;
  // An open note is closed by any message, even while the manager sleeps, so this stands before
  // the state is tested.
  if (pNote != nullptr && pNote->parent.bActive && pNote->pExitHandleFunc != nullptr)
    bNoteGone = pNote->pExitHandleFunc();
  if (s_InputState == STATE_SLEEP) return;
  POPUP_WINDOW* p = s_pPopupWindow;
  // While a dialog that takes keys is open the list must not move beneath it: its save callback
  // enters s_u16CurrentGroupID.
  if (p != nullptr && p->bActive && p->pKeyHandleFunc != nullptr) return;
  if (pMsg->FourCharId == FCID("CLWC")) {
    U32 u32Id = NAV_NO_ITEM;
    if (!H_DATABASE_bFetchU32(FCID("CLWC"), &u32Id, nullptr, nullptr)) return;
    s_InputState = STATE_ITEM_LIST;
    vEnter(s_u16CurrentGroupID, (U16)u32Id);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else if (bNoteGone) {
    // Without a new waypoint, a redraw is needed only to wipe the note that was just closed.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}
