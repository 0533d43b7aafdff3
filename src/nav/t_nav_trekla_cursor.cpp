// The Trekla path at the chart cursor and its actions.
//
// The cursor keys and moves set the cursored path ("ICIT"); setting it
// registers the express list "Trekla" of the current view (or removes it
// for none). Move and Copy open a floating menu whose sliders ("GLID"
// direction, "GLIO" distance) shift a preview of the path (the settings
// handler rewrites its points); its action stores the result.
//
// Invariants: the menu routines run on the menu task's thread and reach the
// tables only through the store's own locked calls, except Delete and Move,
// which hold RES_NAV_DATA from the in-use test to the end so that the
// motor's path cannot change in between. A moved path is written into its
// own slot in one durable write (the file holds the old path or the moved
// one), so the group tree's links to it stay valid; the motor is told to
// drop its copy of the old path.
#include "nav/t_nav_trekla_cursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "motorlink/u_glidra_common.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_start.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"
#include "ui/u_menu.h"

const char* const Trekla_[NUM_LANGUAGES] = UI_TEXT(Trekla_);
const char* const Navigate_To_Start[NUM_LANGUAGES] = UI_TEXT(Navigate_To_Start);
const char* const Navigate_To_End[NUM_LANGUAGES] = UI_TEXT(Navigate_To_End);
const char* const Move_Trekla[NUM_LANGUAGES] = UI_TEXT(Move_Trekla);
const char* const Copy_Trekla[NUM_LANGUAGES] = UI_TEXT(Copy_Trekla);

namespace nav_trekla_cursor {

const char* const Edit[NUM_LANGUAGES] = UI_TEXT(Edit);
const char* const Delete[NUM_LANGUAGES] = UI_TEXT(Delete);
const char* const Move[NUM_LANGUAGES] = UI_TEXT(Move);
const char* const Copy[NUM_LANGUAGES] = UI_TEXT(Copy);
const char* const Direction[NUM_LANGUAGES] = UI_TEXT(Direction);
const char* const Distance[NUM_LANGUAGES] = UI_TEXT(Distance);
const char* const Edit_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Edit_Canceled_By_Nav);
const char* const Trekla_Del_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Trekla_Del_Canceled_By_Nav);

constexpr U32 NO_PATH = 0xFFFF;
constexpr S32 NEARBY_SPAN = 10485760;
constexpr S32 NEARBY_MIN = 5;
constexpr S32 NEARBY_UNREADABLE_SCALE = 65535;
constexpr float GLID_REST = 0.0f;
constexpr float GLIO_REST = 3.0f;
constexpr U32 LAST_COPY_NUMBER = 9999;

const MENU_LIMITS TreklaDirectionLimits[] = {{U_NONE, -180.0f, 180.0f, 5.0f}};
const MENU_LIMITS TreklaOffsetLimits[] = {
    {U_FEET, 0.0f, 300.0f, 1.0f},
    {U_METRES, 0.0f, 91.0f, 1.0f},
    {U_FATHOMS, 0.0f, 50.0f, 1.0f},
    {U_NONE, 0.0f, 10.0f, 1.0f},
};

// The express list as last registered; the menu keeps these addresses.
LANG_TEXT s_apChoices[6] = {};
MENU_FUNCTION s_apActions[6] = {};
BOOLEAN s_abConfirm[6] = {};
// A list is registered: only then is there one to remove (the cursor keys
// clear the cursored path at every step).
bool s_bListRegistered = false;

void vClick(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

S32 s32Item(FOURCHARID id, S32 s32Missing) {
  S32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(id, &v, &bValid, nullptr) && bValid ? v : s32Missing;
}

void vRestSliders(void) {
  H_DATABASE_bUpdateValueFloat(FCID("GLID"), GLID_REST, 2);
  H_DATABASE_bUpdateValueFloat(FCID("GLIO"), GLIO_REST, 2);
}

void vNavigateTo(bool bStart) {
  const U32 n = T_NAV_nCursorTrekla();
  if (n == NO_PATH) {
    vClick(false);
    return;
  }
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_vSetTreklaClosest(n);
  }
  if (U_NAV_GLIDRA_bIsTreklaCloseForGlidraNav(n)) {
    U_GLIDRA_vFollowTrekla(n, bStart ? TRUE : FALSE);
    vClick(true);
    return;
  }
  T_NAV_vSetNavUINoteWithTimeout(Far_for_Glidra_Navigation, nullptr, 3, FALSE);
  vClick(false);
}

void vShowMoveCopyMenu(LANG_TEXT pTitle, MENU_PRIORITY ePriority, MENU_FUNCTION pfnAction) {
  U_MENU_vClearMenus();
  T_NAV_vSetMoveCopyTrekla(T_NAV_nCursorTrekla());
  H_DATABASE_bRegisterForDataWithConditions(FCID("GLID"), M_NAV, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("GLIO"), M_NAV, TRUE, FALSE, FALSE);
  vRestSliders();
  // The rest values may not have changed: the preview starts from them.
  T_NAV_vUpdateMoveCopyPreview();
  U_MENU_bRegisterFloatingMenu(pTitle, nullptr, T_NAV_vResetMoveCopyTrekla, FALSE, nullptr);
  U_MENU_bRegisterFloatingMenuSliderItem(pTitle, Direction, nullptr, MENU_MOVECOPY_TREKLA_DIRECTION, FCID("GLID"),
                                         TreklaDirectionLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(pTitle, Distance, nullptr, MENU_MOVECOPY_TREKLA_DISTANCE, FCID("GLIO"),
                                         TreklaOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuActionExtItem(pTitle, pTitle, nullptr, FALSE, FALSE, ePriority, pfnAction, FALSE,
                                            M_BASIC);
  U_MENU_ActivateFloatingMenu(pTitle);
}

// Whether a stored path with points carries the name (12 characters).
bool bNameTaken(const char* pcName) {
  for (U32 i = 0; i < (U32)MAX_TREKLAS; i++) {
    const TREKLA* p = T_NAV_pGetTrekla(i);
    if (p->tHeader.nCount != 0 && std::strncmp(p->tHeader.sName, pcName, sizeof p->tHeader.sName) == 0) return true;
  }
  return false;
}

// The preview as it stands, to be stored: null when none is open.
bool bTakePreview(TREKLA* pOut, U32* pu32Slot) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U32 n = T_NAV_u32MoveCopyTrekla();
  const TREKLA* p = T_NAV_pGetMoveCopyTrekla();
  if (n >= (U32)MAX_TREKLAS || p->tHeader.nCount == 0) return false;
  *pOut = *p;
  *pu32Slot = n;
  return true;
}

}  // namespace nav_trekla_cursor

using namespace nav_trekla_cursor;

U32 T_NAV_nCursorTrekla(void) {
  U32 v = NO_PATH;
  if (!H_DATABASE_bFetchU32(FCID("ICIT"), &v, nullptr, nullptr)) return NO_PATH;
  return v;
}

void T_NAV_vUpdateCursorTrekla(U32 nCursorTrekla) {
  if (T_NAV_nCursorTrekla() != nCursorTrekla && nCursorTrekla != NO_PATH)
    log_me("navigation: cursor on Trekla path %u", (unsigned)nCursorTrekla);
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), nCursorTrekla, 2);
  const LAYER_ID eView = (LAYER_ID)s32Item(FCID("CVEW"), UNKNOWN_VIEW);
  const SPLIT_WINDOW_TYPE eSplit =
      eView == CHART_VIEW_PRIORITY ? SPLIT_FULL_WINDOW : (SPLIT_WINDOW_TYPE)s32Item(FCID("CVAS"), SPLIT_FULL_WINDOW);
  if (nCursorTrekla == NO_PATH) {
    if (s_bListRegistered) U_MENU_bUnregisterHotMenuItem(Trekla_, eView, eSplit);
    s_bListRegistered = false;
    return;
  }
  U32 k = 0;
  auto add = [&k](LANG_TEXT pText, MENU_FUNCTION pfn, BOOLEAN bConfirm) {
    s_apChoices[k] = pText;
    s_apActions[k] = pfn;
    s_abConfirm[k] = bConfirm;
    k++;
  };
  add(Edit, T_NAV_vEditCursorTrekla, FALSE);
  add(Delete, T_NAV_vDeleteCursorTrekla, TRUE);
  if (U_NAV_GLIDRA_bIsGlidraNavigationEnabled()) {
    add(Navigate_To_Start, T_NAV_vNavigateToStartCursorTrekla, FALSE);
    add(Navigate_To_End, T_NAV_vNavigateToEndCursorTrekla, FALSE);
  }
  if (!T_NAV_GLIDRA_bIsTreklaUnderNavigation(nCursorTrekla)) {
    add(Move, T_NAV_vShowMoveCursorTreklaMenu, FALSE);
    add(Copy, T_NAV_vShowCopyCursorTreklaMenu, FALSE);
  }
  s_bListRegistered = U_MENU_bRegisterHotActionListMenu(Trekla_, nullptr, MENU_MARK, s_apChoices, s_apActions, k,
                                                       M_BASIC, eView, eSplit, FCID("ICIT"), s_abConfirm) != FALSE;
}

BOOLEAN T_NAV_bTreklaStartPoint(U32 u32Path, POINT* pPoint) {
  if (pPoint == nullptr) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const TREKLA* p = T_NAV_pGetTrekla(u32Path);
  if (p == nullptr || p->tHeader.nCount == 0) return FALSE;
  *pPoint = p->aTrackPoints[0];
  return TRUE;
}

S32 T_NAV_s32NearbyTreklaHalfWidth(void) {
  S32 s32Scale = s32Item(FCID("ICPM"), NEARBY_UNREADABLE_SCALE);
  // A scale of 0 would divide by zero; a negative one means nothing either.
  if (s32Scale <= 0) s32Scale = NEARBY_UNREADABLE_SCALE;
  return std::max(NEARBY_SPAN / s32Scale, NEARBY_MIN);
}

U32 T_NAV_nNearByCursorTrekla(void) {
  LAYER_ID eView = U_VIEW_eCurrentView();
  SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
  if (eView == UNKNOWN_VIEW || eSplit == UNKNOWN_SPLIT) {
    eView = U_VIEW_eCurrentView();
    eSplit = U_VIEW_eCurrentSplit();
  }
  if (eView == BIRDS_EYE_VIEW_PRIORITY || (eSplit == SPLIT_LEFT_WINDOW && eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY))
    return NO_PATH;
  S32 lat = 0, lon = 0;
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &lat, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ICLN"), &lon, nullptr, nullptr))
    return NO_PATH;
  const U32 n = T_NAV_nCursorTrekla();
  if (n != NO_PATH) return n;
  const S32 w = T_NAV_s32NearbyTreklaHalfWidth();
  return T_NAV_nFindNearbyTrekla(POINT{lon, lat}, w, w);
}

void T_NAV_vEditCursorTrekla(void) {
  const U32 n = T_NAV_nCursorTrekla();
  if (n == NO_PATH) return;
  if (T_NAV_GLIDRA_bIsTreklaUnderNavigation(n)) {
    T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
    vClick(false);
    return;
  }
  T_NAV_GROUP_vEditSelectedTrekla_Setup(n, FALSE);
  vClick(true);
}

void T_NAV_vDeleteCursorTrekla(void) {
  const U32 n = T_NAV_nCursorTrekla();
  if (n == NO_PATH) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (T_NAV_GLIDRA_bIsTreklaUnderNavigation(n)) {
    T_NAV_vSetNavUINote(Trekla_Del_Canceled_By_Nav, nullptr, FALSE);
    vClick(false);
    return;
  }
  const TREKLA* p = T_NAV_pGetTrekla(n);
  if (p != nullptr && p->tHeader.nCount != 0) U_GLIDRA_vDeleteTrekla(p);
  T_NAV_bDeleteTrekla(n, FALSE);
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(),
                                           n < (U32)MAX_TREKLAS ? T_NAV_DATA_u16TreklaId(n) : NAV_NO_ITEM);
  T_NAV_vUpdateCursorTrekla(NO_PATH);
  vClick(true);
}

void T_NAV_vNavigateToStartCursorTrekla(void) { vNavigateTo(true); }
void T_NAV_vNavigateToEndCursorTrekla(void) { vNavigateTo(false); }

void T_NAV_vGoToCursorTrekla_NavToStart(void) {
  U_MENU_vClearMenus();
  vNavigateTo(true);
}
void T_NAV_vGoToCursorTrekla_NavToEnd(void) {
  U_MENU_vClearMenus();
  vNavigateTo(false);
}

void T_NAV_vShowMoveCursorTreklaMenu(void) { vShowMoveCopyMenu(Move_Trekla, MENU_MOVE_TREKLA, T_NAV_vMoveCursorTrekla); }
void T_NAV_vShowCopyCursorTreklaMenu(void) { vShowMoveCopyMenu(Copy_Trekla, MENU_COPY_TREKLA, T_NAV_vCopyCursorTrekla); }

void T_NAV_vResetMoveCopyTrekla(void) {
  H_DATABASE_vUnregisterMailbox(FCID("GLID"), M_NAV);
  H_DATABASE_vUnregisterMailbox(FCID("GLIO"), M_NAV);
  vRestSliders();
  T_NAV_vSetMoveCopyTrekla(NO_PATH);
}

void T_NAV_vCopyCursorTrekla(void) {
  U_MENU_vClearMenus();
  TREKLA t{};
  U32 u32Slot = NO_PATH;
  if (bTakePreview(&t, &u32Slot)) {
    U32 u32Number = 1;
    if (!H_DATABASE_bFetchU32(FCID("SIID"), &u32Number, nullptr, nullptr) || u32Number == 0 ||
        u32Number > LAST_COPY_NUMBER)
      u32Number = 1;
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      // At most 50 names are taken: the walk ends long before it comes round.
      for (U32 nTries = 0; nTries < LAST_COPY_NUMBER; nTries++) {
        std::memset(t.tHeader.sName, 0, sizeof t.tHeader.sName);
        std::snprintf(t.tHeader.sName, sizeof t.tHeader.sName, "TK%04u", (unsigned)u32Number);
        if (!bNameTaken(t.tHeader.sName)) break;
        u32Number = u32Number >= LAST_COPY_NUMBER ? 1 : u32Number + 1;
      }
    }
    H_DATABASE_bUpdateValueU32(FCID("SIID"), u32Number, 2);
    T_NAV_GLIDRA_vCalculateLLURPoints(&t);
    U_GLIDRA_COMMON_vGenerateTreklaUID(&t);
    T_NAV_u16SaveTreklaFromGlidra(&t);
  }
  T_NAV_vResetMoveCopyTrekla();
  T_NAV_vUpdateCursorTrekla(NO_PATH);
}

void T_NAV_vMoveCursorTrekla(void) {
  U_MENU_vClearMenus();
  TREKLA t{};
  U32 u32Slot = NO_PATH;
  if (bTakePreview(&t, &u32Slot)) {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const TREKLA* pOld = T_NAV_pGetTrekla(u32Slot);
    if (pOld->tHeader.nCount != 0) {
      std::memcpy(t.tHeader.sName, pOld->tHeader.sName, sizeof t.tHeader.sName);
      t.tHeader.u64UID = pOld->tHeader.u64UID;
      t.tHeader.u32DateTime = pOld->tHeader.u32DateTime;
      U_GLIDRA_vDeleteTrekla(pOld);
    } else {
      std::memset(t.tHeader.sName, 0, sizeof t.tHeader.sName);
    }
    T_NAV_GLIDRA_vCalculateLLURPoints(&t);
    t.tHeader.u32Style = TREKLA_STYLE_WIDE_LINE;
    t.tHeader.u32Color = GLIDRA_PATH_COLOR;
    T_NAV_bSaveTrekla(u32Slot, &t, FALSE);
  }
  T_NAV_vResetMoveCopyTrekla();
  T_NAV_vUpdateCursorTrekla(NO_PATH);
}

U32 T_NAV_u32MoveCopyTrekla(void) { return T_NAV_u32MoveCopyTreklaSlot(); }
