// The saved-track dialogs of the manager: "Edit Track" (name, visibility,
// line style and colour; the colour only for the line styles) and "Save as
// Track" (a second track with the same points under a new name and the
// source's appearance). Only this unit's own tracks are listed, so both
// work on an own track. A header from a card or another unit is read with
// its name bounded to 20 characters.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_tracks.h"
#include "navmanager/t_nav_group_route.h"
#include "system/h_database.h"
#include "ui/t_info_format.h"

namespace {

const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Visible[NUM_LANGUAGES] = UI_TEXT(Visible);
const char* const Mgr_Style[NUM_LANGUAGES] = UI_TEXT(Mgr_Style);
const char* const Mgr_Color[NUM_LANGUAGES] = UI_TEXT(Mgr_Color);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);
const char* const Created[NUM_LANGUAGES] = UI_TEXT(Created);
const char* const Trackpoints[NUM_LANGUAGES] = UI_TEXT(Trackpoints);
const char* const Edit_Track[NUM_LANGUAGES] = UI_TEXT(Edit_Track);
const char* const Save_As_Track[NUM_LANGUAGES] = UI_TEXT(Save_As_Track);
const char* const Must_specify_new_name[NUM_LANGUAGES] = UI_TEXT(Must_specify_new_name);

const char* pcTkText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

// One less than TRACK_NAME_SIZE, so a name typed to its full length still leaves a byte for the
// terminating zero. s_acTkName is larger by another byte, because a stored name may fill its array
// without a zero.
constexpr int TK_NAME_LEN = TRACK_NAME_SIZE - 1;
constexpr const char* TK_NAME_MASK = "CCCCCCCCCCCCCCCCCCC";
constexpr U32 TK_SAVE_AS_BUFFER = 131072;
// T_NAV_GROUP_vDoSaveAsTrack allocates and copies exactly this many bytes of a TRACK. If the
// structure changed size, the copy would be cut short or run past the source, so the build stops
// here instead.
static_assert(sizeof(TRACK) == TK_SAVE_AS_BUFFER);

const void* const s_TkIconListShowHide[2] = {&unselected_radio_button, &selected_radio_button};

// These are static because the window goes on using the pointers after the function that opened it
// has returned. s_acTkName serves both dialogs, so opening one overwrites the name text of the
// other.
TRACK_INFO s_TrackInfo;
TRACK_HEADER s_TrackSaveAsHeader;
char s_acTkName[TRACK_NAME_SIZE + 1];
char s_acTkVisible[2], s_acTkStyle[2], s_acTkColor[2];
char s_acTkFooter[64], s_acTkCount[32];
const char* s_apTkFooter[3] = {s_acTkFooter, s_acTkCount, nullptr};

// The values are row positions in s_TrackFields; the update function and the style hook find their
// rows by them. TF_END is the slot of the empty entry that closes the list.
enum { TF_NAME, TF_VISIBLE, TF_STYLE, TF_COLOR, TF_SAVE, TF_END };
EDIT_FIELD s_TrackFields[TF_END + 1];
POPUP_EDIT_WINDOW s_TrackWindow;
EDIT_FIELD s_TrackSaveAsFields[3];
POPUP_EDIT_WINDOW s_TrackSaveAsWindow;

EDIT_FIELD TkField(LANG_TEXT name, GROUP_MGR_EDIT_TYPE type, U16 len, char* value, const char* mask,
                   const void* const* list = nullptr, U16 n = 0, void (*hook)(void*) = nullptr) {
  return EDIT_FIELD{name, -1, type, len, value, mask, 21, FALSE, hook, list, n, FALSE};
}

S32 TkF() { return (S32)G_STRING_u32GetHeight(std_11x14_font_def_ptr); }

void vTkOpen(POPUP_EDIT_WINDOW* w, EDIT_FIELD* fields, LANG_TEXT title, S32 h, void* data,
             BOOLEAN (*update)(POPUP_EDIT_WINDOW*), void (*save)(void*, U16), U16 index, const char* const* footer) {
  // Runs until an entry with a null name, so the caller must have written the closing EDIT_FIELD{}
  // first. The first row gets highlight 0 and the rest -1, which makes the name the starting row.
  for (EDIT_FIELD* f = fields; f->name != nullptr; f++) f->highlight = f == fields ? 0 : -1;
  T_NAV_GROUP_vOpenEditWindow(w, fields, title, h, data, update, save, index, footer, nullptr);
}

// The highlight must lie inside the ID array and also inside the part filled for the current list:
// with 4 items shown, index 4 already gives NAV_NO_ITEM. Callers still have to check what kind of
// item the ID is.
U16 u16TkHighlighted() {
  return s_u16HighlightIndex < NAV_GROUP_SHOW_MAX && s_u16HighlightIndex < s_u16ShowItemsCount
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

// The header of an own track id (null for a free slot or another id).
const TRACK_HEADER* pTkHeader(U16 id) {
  if (!T_NAV_GROUP_bIsOwnTrack(id)) return nullptr;
  const TRACK_HEADER* h = T_NAV_pGetTrackHeader(T_NAV_DATA_u32TrackIndex(id));
  return h != nullptr && h->u16Count != 0 ? h : nullptr;
}

// The result is terminated even if the stored name fills its whole array. With a 21-byte dst and
// 20 characters without a zero, k is 20 and dst[20] becomes the zero. n must be at least 1, since
// n - 1 would wrap at 0.
void vTkName(char* dst, size_t n, const TRACK_HEADER* h) {
  const size_t k = std::min(n - 1, strnlen(h->sName, sizeof h->sName));
  std::memcpy(dst, h->sName, k);
  dst[k] = '\0';
}

// Enters the open group or route again after a save, passing u16Item along. If the current ID is
// neither a group nor a route, nothing happens.
void vTkEnter(U16 u16Item) {
  if (T_NAV_GROUP_bIsGroup(s_u16CurrentGroupID))
    T_NAV_GROUP_bEnterGroup(s_u16CurrentGroupID, u16Item);
  else if (T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID))
    T_NAV_GROUP_bEnterRoute(s_u16CurrentGroupID, u16Item);
}

// The U8 subtraction folds two limits into one test: styles 1 to 3 become 0 to 2 and keep the
// colour active, style 4 becomes 3 and disables it, and style 0 wraps to 255 and disables it too.
bool bTkColorInactive(U8 u8Style) { return (U8)(u8Style - 1) > 2; }

}  // namespace

POPUP_EDIT_WINDOW* T_NAV_GROUP_pTrackEditWindow(void) { return &s_TrackWindow; }
POPUP_EDIT_WINDOW* T_NAV_GROUP_pTrackSaveAsWindow(void) { return &s_TrackSaveAsWindow; }

void T_NAV_GROUP_vEditTrack(U32) {
  const U16 id = u16TkHighlighted();
  if (!T_NAV_GROUP_bIsOwnTrack(id)) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const U32 index = T_NAV_DATA_u32TrackIndex(id);
  std::memset(s_acTkName, 0, sizeof s_acTkName);
  s_acTkFooter[0] = s_acTkCount[0] = '\0';
  s_TrackInfo = TRACK_INFO{};
  const char* const* footer = nullptr;
  if (const TRACK_HEADER* h = pTkHeader(id)) {
    vTkName(s_acTkName, sizeof s_acTkName, h);
    s_TrackInfo.trackHeader = *h;
    char sTime[INFO_TIME_TEXT_SIZE] = "", sDate[INFO_TIME_TEXT_SIZE] = "";
    T_INFO_vFormatTime((time_t)h->u32DateTime, TRUE, TRUE, sTime, sDate, nullptr);
    snprintf(s_acTkFooter, sizeof s_acTkFooter, "%s: %s %s", pcTkText(Created), sTime, sDate);
    snprintf(s_acTkCount, sizeof s_acTkCount, "%u %s", (unsigned)h->u16Count, pcTkText(Trackpoints));
    footer = s_apTkFooter;
  }
  // The one-character buffers hold raw numbers, not digits, and the update function reads the same
  // bytes back. Only the low four bits of the colour are kept, so 0x12 would appear as 2.
  s_acTkVisible[0] = T_NAV_bGetTrackVisibility(index) ? 1 : 0;
  s_acTkStyle[0] = (char)(T_NAV_nGetTrackStyle(index) & 0xFF);
  s_acTkColor[0] = (char)(T_NAV_nGetTrackColor(index) & 0x0F);
  s_TrackFields[TF_NAME] = TkField(Mgr_Name, EDIT_TYPE_CHAR, TK_NAME_LEN, s_acTkName, TK_NAME_MASK);
  s_TrackFields[TF_VISIBLE] = TkField(Visible, EDIT_TYPE_ICON_VAR, 1, s_acTkVisible, "V", s_TkIconListShowHide, 2);
  s_TrackFields[TF_STYLE] = TkField(Mgr_Style, EDIT_TYPE_TRACKSTYLE, 1, s_acTkStyle, "T", nullptr, 0,
                                    T_NAV_GROUP_vEditTrackStyleChange);
  s_TrackFields[TF_COLOR] = TkField(Mgr_Color, EDIT_TYPE_COLOR, 1, s_acTkColor, "O");
  s_TrackFields[TF_SAVE] = TkField(Nav_Save, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_TrackFields[TF_SAVE].left_part_percent = 0;
  s_TrackFields[TF_END] = EDIT_FIELD{};
  // Must come after the colour row has been assigned, because that assignment replaces the whole
  // entry. It covers the starting style; later changes go through the hook on the style row.
  s_TrackFields[TF_COLOR].bInactive = bTkColorInactive((U8)s_acTkStyle[0]) ? TRUE : FALSE;
  vTkOpen(&s_TrackWindow, s_TrackFields, Edit_Track, 8 * TkF() + 102, &s_TrackInfo,
          T_NAV_GROUP_bUpdateEditDataTrack, T_NAV_GROUP_vSaveTrack, id, footer);
}

void T_NAV_GROUP_vEditTrackStyleChange(void* pEditWin) {
  auto* w = static_cast<POPUP_EDIT_WINDOW*>(pEditWin);
  if (w == nullptr || w->pEditFields == nullptr) return;
  EDIT_FIELD* f = w->pEditFields;
  f[TF_COLOR].bInactive = bTkColorInactive((U8)f[TF_STYLE].value_string[0]) ? TRUE : FALSE;
}

// Carries the edited text and bytes into the TRACK_INFO that the save function later takes as
// pData; the stored track is not touched yet. The result is TRUE even without a record, so this
// step does not refuse an edit.
BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* pWin) {
  auto* t = static_cast<TRACK_INFO*>(pWin->pData);
  if (t == nullptr) return TRUE;
  EDIT_FIELD* f = pWin->pEditFields;
  T_NAV_GROUP_vNameFromField(t->trackHeader.sName, sizeof t->trackHeader.sName, f[TF_NAME].value_string);
  t->u8TrackVisible = (U8)f[TF_VISIBLE].value_string[0];
  t->u8TrackStyle = (U8)f[TF_STYLE].value_string[0];
  t->u8TrackColor = (U8)f[TF_COLOR].value_string[0];
  return TRUE;
}

// nIndex is the item ID given at opening, not the slot, and it is checked again before use. Name,
// visibility, style and colour are each compared with the stored value first, so saving an
// unchanged dialog calls no setter.
void T_NAV_GROUP_vSaveTrack(void* pData, U16 nIndex) {
  const auto* t = static_cast<const TRACK_INFO*>(pData);
  if (t == nullptr || !T_NAV_GROUP_bIsOwnTrack(nIndex)) return;
  const U32 index = T_NAV_DATA_u32TrackIndex(nIndex);
  if (const TRACK_HEADER* h = T_NAV_pGetTrackHeader(index)) {
    if (std::strncmp(h->sName, t->trackHeader.sName, sizeof h->sName) != 0) {
      char acName[TRACK_NAME_SIZE + 1] = "";
      vTkName(acName, sizeof acName, &t->trackHeader);
      T_NAV_vRenameTrack(index, acName);
    }
  }
  const BOOLEAN bVisible = t->u8TrackVisible != 0 ? TRUE : FALSE;
  if ((T_NAV_bGetTrackVisibility(index) ? TRUE : FALSE) != bVisible) T_NAV_vSetTrackVisibility(index, bVisible);
  if (T_NAV_nGetTrackStyle(index) != t->u8TrackStyle) T_NAV_bSetTrackStyle(index, t->u8TrackStyle);
  if (T_NAV_nGetTrackColor(index) != t->u8TrackColor) T_NAV_bSetTrackColor(index, t->u8TrackColor);
  vTkEnter(u16TkHighlighted());
}

// Unlike the edit dialog, this one needs a header with points, since a free slot has nothing to
// copy. The new name is collected in s_TrackSaveAsHeader, a copy, so the source header stays as it
// is.
void T_NAV_GROUP_vSaveAsTrack(U32) {
  const U16 id = u16TkHighlighted();
  const TRACK_HEADER* h = pTkHeader(id);
  if (h == nullptr) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  std::memset(s_acTkName, 0, sizeof s_acTkName);
  vTkName(s_acTkName, sizeof s_acTkName, h);
  s_TrackSaveAsHeader = *h;
  s_TrackSaveAsFields[0] = TkField(Mgr_Name, EDIT_TYPE_CHAR, TK_NAME_LEN, s_acTkName, TK_NAME_MASK);
  s_TrackSaveAsFields[1] = TkField(Nav_Save, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_TrackSaveAsFields[1].left_part_percent = 0;
  s_TrackSaveAsFields[2] = EDIT_FIELD{};
  vTkOpen(&s_TrackSaveAsWindow, s_TrackSaveAsFields, Save_As_Track, 3 * (TkF() + 15), &s_TrackSaveAsHeader,
          T_NAV_GROUP_bUpdateEditDataSaveAsTrack, T_NAV_GROUP_vDoSaveAsTrack, id, nullptr);
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* pWin) {
  auto* h = static_cast<TRACK_HEADER*>(pWin->pData);
  if (h == nullptr) return TRUE;
  // The typed name goes into the header copy before the comparison, so the test sees it in the
  // form in which it would be stored.
  T_NAV_GROUP_vNameFromField(h->sName, sizeof h->sName, pWin->pEditFields[0].value_string);
  const TRACK_HEADER* src = pTkHeader(pWin->u32Index);
  // A source gone since the dialog opened is refused like an unchanged
  // name: there is nothing left to copy.
  if (src == nullptr || std::strncmp(src->sName, h->sName, sizeof h->sName) == 0) {
    T_NAV_vSetNavUIError(Must_specify_new_name);
    return FALSE;
  }
  return TRUE;
}

// Works on a heap copy of the whole track, so that the loader's buffer is already released when
// T_NAV_nAddTrack runs and the new name never reaches the source record.
void T_NAV_GROUP_vDoSaveAsTrack(void* pData, U16 nIndex) {
  const auto* h = static_cast<const TRACK_HEADER*>(pData);
  if (h == nullptr || !T_NAV_GROUP_bIsOwnTrack(nIndex)) return;
  const U32 src = T_NAV_DATA_u32TrackIndex(nIndex);
  auto* buf = static_cast<TRACK*>(H_MEMORY_pvMalloc(TK_SAVE_AS_BUFFER));
  if (buf == nullptr) {
    log_me("navigation data manager: no memory to copy track %u", (unsigned)src);
    return;
  }
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // The loader holds the track buffer (resource 38) until released; a
    // file it could not read comes back empty.
    const TRACK* loaded = T_NAV_NVRAM_pLoadTrack((int)src);
    // A count of 0 or above MAX_TRACK_DELTAS + 1 counts as a failed read, which keeps an
    // impossible count out of the new track. A returned buffer is released even when its content
    // is rejected.
    const bool bRead = loaded != nullptr && loaded->sHeader.u16Count != 0 &&
                       loaded->sHeader.u16Count <= MAX_TRACK_DELTAS + 1;
    if (bRead) std::memcpy(buf, loaded, TK_SAVE_AS_BUFFER);
    if (loaded != nullptr) T_NAV_NVRAM_vReleaseTrack();
    if (!bRead) {
      log_me("navigation data manager: track %u could not be read for its copy", (unsigned)src);
    } else {
      std::memset(buf->sHeader.sName, 0, sizeof buf->sHeader.sName);
      std::memcpy(buf->sHeader.sName, h->sName, sizeof buf->sHeader.sName);
      char acName[TRACK_NAME_SIZE + 1] = "";
      vTkName(acName, sizeof acName, &buf->sHeader);
      const U16 u16New = T_NAV_nAddTrack(buf, buf->sHeader.u32DateTime, acName, FALSE);
      if (u16New != NAV_NO_ITEM) {
        T_NAV_vSetTrackVisibility(u16New, T_NAV_bGetTrackVisibility(src));
        T_NAV_bSetTrackStyle(u16New, T_NAV_nGetTrackStyle(src));
        T_NAV_bSetTrackColor(u16New, T_NAV_nGetTrackColor(src));
        // u16New is a slot number, while the group link takes an item ID, so the unit bits and
        // 0x8000 are added. Slot 5 with unit bits of 0 gives 0x8005.
        const U16 u16Id = (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | u16New);
        T_NAV_GROUP_DATA_bAddLink(s_u16CurrentGroupID, u16Id);
        log_me("navigation data manager: track %u saved as track %u", (unsigned)src, (unsigned)u16New);
      } else {
        log_me("navigation data manager: no free track slot for the copy");
      }
      vTkEnter(u16TkHighlighted());
    }
  }
  // Reached after a failed read, a full track table and a success alike; by then the block has
  // ended and the hold on RES_NAV_DATA is gone.
  H_MEMORY_vFree(buf);
}
