// Choosing the current view by number and by name, the previous selectable
// view, and the view selection menu. Every walk of the layer list holds
// RES_VIEW_LIST (taken by T_VIEW_vWalkLayers) and "CVEW" is written after it
// is released.
#include "graphics/t_view_select.h"

#include <ctype.h>

#include <array>
#include <atomic>
#include <utility>

#include "common/datadict.h"
#include "graphics/t_view.h"
#include "kernel/l_log.h"
#include "system/h_database.h"
#include "ui/t_menu.h"
#include "ui/u_menu.h"

namespace {

// Whether the whole name, in upper case, equals the wanted upper-case name.
// Compared character by character, so a name of any length is compared in
// full: no copy is made, and two long names that begin alike are not taken
// for one another.
bool bSameUpperName(const char* pcName, const char* pcWanted) {
  for (;; pcName++, pcWanted++) {
    if (toupper((unsigned char)*pcName) != (unsigned char)*pcWanted) return false;
    if (*pcName == '\0') return true;
  }
}

bool bSelectable(const T_VIEW_LAYER_INFO* p) { return p->where_used == USED_BY_NONE && p->bCurrentDisplayMode; }

std::atomic<bool> s_bNamesLogged{false};

// ---- The view selection menu ----------------------------------------------------
// The entries are registered and removed on the keyboard task's thread; the
// actions run on the menu task's thread and read only the entry's view.

struct SelectViewEntry {
  std::atomic<S32> layer{NO_VIEW_PRIORITY};
  LANG_TEXT pTitle = nullptr;  // the registering thread's own
};
std::array<SelectViewEntry, T_VIEW_SELECT_MENU_ENTRIES> s_aSelectViewEntries;
int s_nSelectViewEntries = 0;

// One action function per entry, as a menu action takes no argument.
template <int N>
void vSelectViewEntry(void) {
  T_VIEW_vSelectViewMenuEntry(N);
}
template <size_t... N>
constexpr std::array<MENU_FUNCTION, sizeof...(N)> aSelectViewActions(std::index_sequence<N...>) {
  return {&vSelectViewEntry<(int)N>...};
}
constexpr std::array<MENU_FUNCTION, T_VIEW_SELECT_MENU_ENTRIES> s_apfnSelectView =
    aSelectViewActions(std::make_index_sequence<T_VIEW_SELECT_MENU_ENTRIES>{});

// A view the menu can offer: selectable now and with a name to show.
bool bOffered(const T_VIEW_LAYER_INFO* p) {
  return bSelectable(p) && p->fcidDisplay != 0 && p->pString != nullptr;
}

bool bSelectableNow(LAYER_ID layer) {
  struct Walk {
    LAYER_ID wanted;
    bool bFound;
  } w = {layer, false};
  T_VIEW_vWalkLayers(
      [](const T_VIEW_LAYER_INFO* p, void* pv) -> BOOLEAN {
        Walk* w = static_cast<Walk*>(pv);
        if (p->layer != w->wanted) return TRUE;
        w->bFound = bSelectable(p);
        return FALSE;
      },
      &w);
  return w.bFound;
}

}  // namespace

void T_VIEW_vUnRegisterSelectViewMenu(void) {
  for (int i = 0; i < s_nSelectViewEntries; i++) {
    SelectViewEntry& e = s_aSelectViewEntries[i];
    U_MENU_bUnregisterHotMenuItem(e.pTitle, VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
    e.pTitle = nullptr;
    e.layer = NO_VIEW_PRIORITY;
  }
  s_nSelectViewEntries = 0;
}

void T_VIEW_vRegisterSelectViewMenu(void) {
  T_VIEW_vUnRegisterSelectViewMenu();
  // The views are the user's to choose once the system runs, but not in the
  // system status state, whose keys stay with the start-up task.
  S32 s32State = STATE_STARTUP;
  if (!H_DATABASE_bFetchS32(FCID("CCST"), &s32State, nullptr, nullptr) || s32State == STATE_STARTUP ||
      s32State == STATE_DIAGNOSTIC)
    return;
  struct Found {
    LAYER_ID layer;
    LANG_TEXT pTitle;
  };
  struct Walk {
    std::array<Found, T_VIEW_SELECT_MENU_ENTRIES> found;
    int n;
  } w = {{}, 0};
  T_VIEW_vWalkLayers(
      [](const T_VIEW_LAYER_INFO* p, void* pv) -> BOOLEAN {
        Walk* w = static_cast<Walk*>(pv);
        if (!bOffered(p)) return TRUE;
        // An item is known by its title: a name already offered is not offered twice.
        for (int i = 0; i < w->n; i++)
          if (w->found[i].pTitle == p->pString) return TRUE;
        w->found[w->n++] = {p->layer, p->pString};
        return w->n < T_VIEW_SELECT_MENU_ENTRIES;
      },
      &w);
  if (w.n == 0) return;
  U_MENU_bRegisterExpressMenu(VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
  for (int i = 0; i < w.n; i++) {
    SelectViewEntry& e = s_aSelectViewEntries[i];
    e.layer = w.found[i].layer;
    e.pTitle = w.found[i].pTitle;
    // Numeric layer order is the order of the views.
    U_MENU_bRegisterHotActionMenu(e.pTitle, nullptr, static_cast<MENU_PRIORITY>(w.found[i].layer),
                                  s_apfnSelectView[i], FALSE, M_BASIC, VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
  }
  s_nSelectViewEntries = w.n;
}

LAYER_ID T_VIEW_layerSelectViewMenuEntry(int nEntry) {
  if (nEntry < 0 || nEntry >= T_VIEW_SELECT_MENU_ENTRIES) return NO_VIEW_PRIORITY;
  return (LAYER_ID)s_aSelectViewEntries[nEntry].layer.load();
}

void T_VIEW_vSelectViewMenuEntry(int nEntry) {
  const LAYER_ID layer = T_VIEW_layerSelectViewMenuEntry(nEntry);
  T_MENU_vRemoveMenus();
  if (layer != NO_VIEW_PRIORITY && bSelectableNow(layer)) T_VIEW_vSetBackgroundLayer(layer);
}

void T_VIEW_vSetSpcifiedBackgroundLayer(LAYER_ID layerindex) {
  struct Walk {
    LAYER_ID current;
    LAYER_ID wanted;
    bool bCurrentSeen;
    bool bFoundAfter;
    bool bFoundAnywhere;
  } w = {U_VIEW_eCurrentView(), layerindex, false, false, false};
  T_VIEW_vWalkLayers(
      [](const T_VIEW_LAYER_INFO* p, void* pv) -> BOOLEAN {
        Walk* w = static_cast<Walk*>(pv);
        if (bSelectable(p) && p->layer == w->wanted) {
          w->bFoundAnywhere = true;
          if (w->bCurrentSeen) w->bFoundAfter = true;
        }
        if (!w->bCurrentSeen && p->layer == w->current && p->bCurrentDisplayMode) w->bCurrentSeen = true;
        return TRUE;
      },
      &w);
  // Found after the current view or anywhere from the head: the same layer.
  const LAYER_ID result = (w.bFoundAfter || w.bFoundAnywhere) ? layerindex : NO_VIEW_PRIORITY;
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), result, P_NORMAL);
}

LAYER_ID T_VIEW_GetSelectableView(const char* selectableView) {
  if (selectableView == nullptr) return UNKNOWN_VIEW;
  if (!s_bNamesLogged.exchange(true)) {
    T_VIEW_vWalkLayers(
        [](const T_VIEW_LAYER_INFO* p, void*) -> BOOLEAN {
          if (p->fcidDisplay == 0) return TRUE;
          if (p->pString != nullptr && p->pString[0] != nullptr)
            log_me("view %d: %s", (int)p->layer, p->pString[0]);
          else
            log_me("view %d: no name", (int)p->layer);
          return TRUE;
        },
        nullptr);
  }
  struct Walk {
    const char* wanted;
    int lang;
    LAYER_ID found;
    FOURCHARID fcid;
  } w = {selectableView, nCurrentLanguage(), UNKNOWN_VIEW, 0};
  T_VIEW_vWalkLayers(
      [](const T_VIEW_LAYER_INFO* p, void* pv) -> BOOLEAN {
        Walk* w = static_cast<Walk*>(pv);
        if (p->fcidDisplay == 0) return TRUE;
        if (p->pString == nullptr || p->pString[w->lang] == nullptr) {
          log_me("view %d has no name", (int)p->layer);
          return TRUE;
        }
        if (!bSameUpperName(p->pString[w->lang], w->wanted)) return TRUE;
        w->found = p->layer;
        w->fcid = p->fcidDisplay;
        return FALSE;
      },
      &w);
  if (w.found != UNKNOWN_VIEW) H_DATABASE_bUpdateValueBoolean(w.fcid, TRUE, P_NORMAL);
  return w.found;
}

LAYER_ID T_VIEW_layerPriorSelectableView(LAYER_ID current) {
  struct Walk {
    LAYER_ID current;
    bool bAny;
    bool bHeadIsCurrent;
    bool bCurrentReached;
    LAYER_ID lastBefore;  // last selectable entry before the first entry of the current view
    LAYER_ID last;        // last selectable entry of the whole list
  } w = {current, false, false, false, NO_VIEW_PRIORITY, NO_VIEW_PRIORITY};
  T_VIEW_vWalkLayers(
      [](const T_VIEW_LAYER_INFO* p, void* pv) -> BOOLEAN {
        Walk* w = static_cast<Walk*>(pv);
        if (!w->bAny) w->bHeadIsCurrent = p->layer == w->current;
        w->bAny = true;
        if (p->layer == w->current) w->bCurrentReached = true;
        if (bSelectable(p)) {
          w->last = p->layer;
          if (!w->bCurrentReached) w->lastBefore = p->layer;
        }
        return TRUE;
      },
      &w);
  if (!w.bAny) return NO_VIEW_PRIORITY;
  if (w.bHeadIsCurrent || !w.bCurrentReached || w.lastBefore == NO_VIEW_PRIORITY) return w.last;
  return w.lastBefore;
}
