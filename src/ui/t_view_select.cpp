// Choosing the current view by number and by name, and the previous
// selectable view. Every walk of the layer list holds
// RES_VIEW_LIST (taken by T_VIEW_vWalkLayers) and "CVEW" is written after it
// is released.
#include "ui/t_view_select.h"

#include <ctype.h>

#include <atomic>

#include "common/datadict.h"
#include "ui/t_view.h"
#include "kernel/l_log.h"
#include "system/h_database.h"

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

}  // namespace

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
