// The frame of the navigation edit screens. Threads: the openers, the key
// dispatch and the resets run on the navigation task's thread, the draw
// function on the view task's; resource 10 is held by each for its whole
// run (nestable, so a screen's action may call back into an opener), so a
// screen is never drawn half-changed. T_NAV_EDIT_vResetState alone closes
// without it: its caller holds resource 9, and the pickers take 10 before 9.
// The state is atomic for that one unlocked write.
//
// The keys are held while a screen is open and only then: every open
// registers them once (a screen replacing another releases the other's
// first), every close releases them, so the navigation task never keeps a
// dialog-box registration that would hold the menu and view keys.
#include "navmanager/t_nav_edit.h"

#include <atomic>

#include "chartkit/gr_draw.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "navmanager/t_nav_draw.h"
#include "system/h_database.h"
#include "ui/u_menu_controls.h"

namespace {

std::atomic<NAV_EDIT_STATE> s_eNavEditState{NAV_EDIT_NONE};
std::atomic<LANG_TEXT> s_pNavEditTitle{nullptr};

void vEditTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

}  // namespace

NAV_EDIT_STATE T_NAV_EDIT_eState(void) { return s_eNavEditState.load(); }

LANG_TEXT T_NAV_EDIT_pTitle(void) { return s_pNavEditTitle.load(); }

BOOLEAN T_NAV_EDIT_bIsScreenState(NAV_EDIT_STATE eState) {
  switch (eState) {
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK_DEFAULT:
    case NAV_EDIT_SELECT_WAYPOINT:
    case NAV_EDIT_AIS_CPA_LIMIT:
    case NAV_AIS_LIST:
    case NAV_EDIT_SELECT_TWR_POINT: return TRUE;
    default: return FALSE;
  }
}

void T_NAV_EDIT_vOpenScreen(NAV_EDIT_STATE eState, LANG_TEXT pTitle, DRAW_FUNCTION* pfnDraw) {
  if (!T_NAV_EDIT_bIsScreenState(eState) || pfnDraw == nullptr) {
    log_me("T_NAV_EDIT_vOpenScreen: no screen opens in state %d", (int)eState);
    return;
  }
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  T_NAV_EDIT_vCloseScreen();
  s_pNavEditTitle = pTitle;
  s_eNavEditState = eState;
  U_KEYBOARD_bRegisterKeys(M_NAV, NAV_EDIT_KEYS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_NAV, NAV_EDIT_CURSOR_KEY, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(pfnDraw, NAV_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void T_NAV_EDIT_vCloseScreen(void) {
  if (s_eNavEditState.exchange(NAV_EDIT_NONE) == NAV_EDIT_NONE) return;
  U_KEYBOARD_bUnregisterKeys(M_NAV, NAV_EDIT_RELEASED_KEYS);
  U_VIEW_bUnRegisterLayer(NAV_EDIT_LAYER);
}

void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  switch (s_eNavEditState.load()) {
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE: T_NAV_vCurrentTrackAppearanceRender(pBitmap); break;
    case NAV_EDIT_TRACK_DEFAULT: T_NAV_vTrackDefaultsRender(pBitmap); break;
    case NAV_EDIT_SELECT_WAYPOINT: T_NAV_vSelectWaypointRender(pBitmap); break;
    case NAV_EDIT_SELECT_TWR_POINT: T_NAV_vSelectTWRPointRender(pBitmap); break;
    case NAV_EDIT_AIS_CPA_LIMIT: T_NAV_vAisLimitsRender(pBitmap); break;
    default: break;  // none, the AIS list (its own draw function) and the reserved states
  }
}

BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return FALSE;
  {
    L_MUTEX_Hold hold(RES_NAV_EDIT);
    const NAV_EDIT_STATE eState = s_eNavEditState.load();
    if (!T_NAV_EDIT_bIsScreenState(eState)) return FALSE;
    if (pKey->key == KEY_MASK_EXIT || pKey->key == KEY_MASK_CURSOR) {
      switch (eState) {
        case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
        case NAV_EDIT_TRACK_DEFAULT: T_NAV_EDIT_vTrackAppearanceKeys(pKey); break;
        case NAV_EDIT_SELECT_WAYPOINT:
        case NAV_EDIT_SELECT_TWR_POINT: T_NAV_EDIT_vPickerKeys(pKey); break;
        case NAV_EDIT_AIS_CPA_LIMIT: T_NAV_EDIT_vAisLimitsKeys(pKey); break;
        case NAV_AIS_LIST: T_NAV_EDIT_vAisListKeys(pKey); break;
        default: break;
      }
    } else if (eState == NAV_AIS_LIST || (pKey->key & NAV_EDIT_REFUSED_KEYS) != 0) {
      vEditTone(false);
    } else {
      return FALSE;
    }
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_NAV_EDIT_vReset(U32 u32Priority) {
  L_MUTEX_Hold hold(RES_NAV_EDIT);
  T_NAV_EDIT_vCloseScreen();
  H_DATABASE_bUpdateEverythingU32(FCID("SNWS"), 0, u32Priority, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void T_NAV_EDIT_vResetState(void) { T_NAV_EDIT_vCloseScreen(); }

// ---- Drawing shared by the form screens ----------------------------------------------------

const char* T_NAV_EDIT_pcText(LANG_TEXT pText, U32 nLang) {
  if (pText == nullptr) return "";
  const char* pc = pText[nLang < (U32)NUM_LANGUAGES ? nLang : 0];
  return pc != nullptr ? pc : "";
}

void T_NAV_EDIT_vDrawPanel(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h, LANG_TEXT pTitle, U32 nLang) {
  const POINT a0{x, y}, a1{x + 1, y + 1}, a2{x + 2, y + 2}, a3{x + 3, y + 3};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &a0, (U32)w, (U32)h, 6);
  T_NAV_vDrawTitleBoxString(pBitmap, T_NAV_EDIT_pcText(pTitle, nLang));
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[131], &a1, (U32)(w - 2), (U32)(h - 2), 5);
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[131], &a2, (U32)(w - 4), (U32)(h - 4), 3);
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[129], &a3, (U32)(w - 6), (U32)(h - 6), 3);
}

void T_NAV_EDIT_vDrawRowLabel(BITMAP* pBitmap, S32 x, S32 baseline, const char* pcText, BOOLEAN bFocused,
                              BOOLEAN bArrow) {
  const FONT_DEF* font = std_16x17_font_def_ptr;
  const S32 t = (S32)G_STRING_u32GetWidth(font, pcText);
  if (bFocused) {
    const S32 w = t + (bArrow ? 18 : 9);
    const POINT o{x - 4, baseline - 5}, f{x - 3, baseline - 4};
    G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &o, (U32)w, 27, 3);
    G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &f, (U32)(w - 2), 25, 3);
    if (bArrow) U_MENU_vDrawArrowRight(pBitmap, POINT{x + t + 4, baseline - 2}, 17, gCOLOR_pcolColorTable[131]);
  }
  POINT p{x, baseline};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &p, font, pcText);
}

void T_NAV_EDIT_vDrawLineSample(BITMAP* pBitmap, U32 u32Style, S32 x0, S32 x1, S32 y, COLOR ink) {
  // The context starts cleared: binding it to the surface sets neither the
  // pattern nor the icon state, and what a stack slot held before (a pattern
  // switched on with a stray pointer, an icon zoom of 0) would be used. The
  // chart engine's success is not 0: it is checked as such.
  GR_CONTEXT gc{};
  if (!ch2_bOk(gr_InitGC(&gc, (SINT)pBitmap->__u32PixelWidthOfBuffer, (SINT)pBitmap->pixels_high_full_screen,
                         pBitmap->pBuffer)))
    return;
  gr_SetPatternStatus(&gc, FALSE);
  gr_SetBitmapZoom(&gc, 1, 1);
  gr_SetBitmapDirection(&gc, 0);
  gr_SetTranspAttr(&gc, 1, 7);  // the chart's transparent index
  gr_SetColor(&gc, (SINT)(0x80000000u | ink));
  switch (u32Style) {
    case 0:
      for (S32 x = x0; x <= x1; x += 13) {
        gr_SetAbsPenPos(&gc, x, y);
        gr_PrintBitmapWithType(&gc, 4, 0);  // slot 4: the track-point dot
      }
      break;
    case 1:
      gr_SetPatternType(&gc, '1');
      gr_SetPatternIndex(&gc, 0);
      gr_SetPatternStatus(&gc, TRUE);
      gr_SetAbsPenPos(&gc, x0, y);
      gr_DrawAbsLine(&gc, x1, y);
      break;
    case 2:
      gr_SetAbsPenPos(&gc, x0, y);
      gr_DrawAbsLine(&gc, x1, y);
      break;
    default:
      for (S32 dy = 0; dy < 2; dy++) {
        gr_SetAbsPenPos(&gc, x0, y + dy);
        gr_DrawAbsLine(&gc, x1, y + dy);
      }
      break;
  }
}

void T_NAV_EDIT_vDrawValueBox(BITMAP* pBitmap, S32 x, S32 y, S32 w, BOOLEAN bFocused) {
  const POINT o{x, y}, f{x + 1, y + 1};
  G_BOX_vDrawRounded(pBitmap, gCOLOR_pcolColorTable[130], &o, (U32)w, 27, 3);
  if (bFocused) G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[128], &f, (U32)(w - 2), 25, 3);
}
