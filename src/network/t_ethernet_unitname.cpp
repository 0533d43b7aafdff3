// The unit's name: its three items, the editor that changes it and the
// spreading of a new name into the source lists. The editor's record and
// state are guarded by resource 82 (RES_NET_DIALOG, nestable), shared with
// the source lists: the network source task changes them on its keys, the
// view task draws from them. Keys are held only while the editor is open.
//
// Names of other units arrive from the network and are only shown; this
// unit's own stored name may hold any byte: it is drawn as it stands and a
// position holding a byte outside the alphabet steps from the alphabet's
// ends. Twelve characters always fit the items; shorter names end in zero
// bytes, and a character typed past the end fills the gap with blanks, so
// that the name stays the one on the screen.
#include <algorithm>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "navmanager/t_nav_alphabet.h"
#include "network/t_ethernet_unitname.h"
#include "system/h_database.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_menu_controls.h"

namespace {

const char* const Unit_Name[NUM_LANGUAGES] = UI_TEXT(Unit_Name);
const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Nav_Save[NUM_LANGUAGES] = UI_TEXT(Nav_Save);

const char* const s_asUnitNamePrefix[NUM_SAVED_NAME_PREFIXES] = {"SEN", "SPB", "SSD", "SMS", "ST1",
                                                                 "ST2", "ST3", "ST4", "SGN", "SUN"};

// The writer priority of the user's own name.
constexpr U32 UNIT_NAME_PRIORITY = 2;

ETH_UNIT_NAME_MENU_CTRL s_UnitNameMenuCtrl = {};
ETH_MENU_STATE s_eUnitNameState = ETH_MENU_NONE;

void vUnitNameTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

const char* pcUnitText(LANG_TEXT t, U32 nLang) { return t[nLang < (U32)NUM_LANGUAGES ? nLang : 0]; }

// The closing steps; the caller holds the lock.
void vUnitNameClose(void) {
  if (s_eUnitNameState == ETH_MENU_NONE) return;
  s_eUnitNameState = ETH_MENU_NONE;
  s_UnitNameMenuCtrl.bConfirm = FALSE;
  // The task's keys are held while any of its screens or a dialog is up.
  T_ETHERNET_vUpdateKeyRegistration(FALSE);
  U_VIEW_bUnRegisterLayer(ETHERNET_MENU_LAYER);
}

// Steps the character being edited; a gap of zeros before it becomes blanks.
void vStepCharacter(bool bForward) {
  ETH_UNIT_NAME_MENU_CTRL& c = s_UnitNameMenuCtrl;
  const S32 n = std::clamp<S32>(c.nPosition, 0, UNIT_NAME_LENGTH - 1);
  for (S32 i = 0; i < n; i++)
    if (c.sName[i] == 0) c.sName[i] = ' ';
  c.sName[n] = bForward ? T_NAV_cNextCharInAlphabet(c.nLang, c.sName[n]) : T_NAV_cPrevCharInAlphabet(c.nLang, c.sName[n]);
  c.sName[UNIT_NAME_LENGTH] = 0;
  c.bNameChanged = TRUE;
}

// Right on Save: a changed name is kept and spread, then the editor closes.
void vSaveAndClose(void) {
  ETH_UNIT_NAME_MENU_CTRL& c = s_UnitNameMenuCtrl;
  s_eUnitNameState = UNIT_EDIT_NONE;
  if (c.bNameChanged) {
    c.bConfirm = FALSE;
    c.bNameChanged = FALSE;
    H_DATABASE_bUpdateValueBoolean(FCID("SSET"), TRUE, UNIT_NAME_PRIORITY);
    T_ETHERNET_vSaveUnitName(c.sName, UNIT_NAME_PRIORITY, s_asUnitNamePrefix[THIS_UNIT_NAME]);
    log_me("T_ETHERNET_vSaveUnitName: this unit is now \"%s\"", c.sName);
    T_ETHERNET_vPropagateUnitName();
  }
  vUnitNameClose();
}

// EXIT on the Name button or while editing: a change asks first.
bool bExitOrAsk(void) {
  ETH_UNIT_NAME_MENU_CTRL& c = s_UnitNameMenuCtrl;
  if (c.bNameChanged) {
    s_eUnitNameState = UNIT_EDIT_SAVE;
    c.bConfirm = TRUE;
  } else {
    vUnitNameClose();
  }
  return true;
}

// One key under the lock; the tone to give.
bool bUnitNameKey(const MSG_KEY_CHANGE* k) {
  ETH_UNIT_NAME_MENU_CTRL& c = s_UnitNameMenuCtrl;
  const bool bCursor = k->key == KEY_MASK_CURSOR;
  if (!bCursor && k->key != KEY_MASK_EXIT) return false;
  switch (s_eUnitNameState) {
    case UNIT_EDIT_NONE:
      if (!bCursor) return bExitOrAsk();
      switch (k->cursor) {
        case CURSOR_SOUTH: s_eUnitNameState = UNIT_EDIT_SAVE; return true;
        case CURSOR_EAST:
          s_eUnitNameState = UNIT_EDIT_NAME;
          c.nPosition = 0;
          return true;
        default: return false;
      }
    case UNIT_EDIT_NAME:
      if (!bCursor) return bExitOrAsk();
      switch (k->cursor) {
        case CURSOR_NORTH: vStepCharacter(true); return true;
        case CURSOR_SOUTH: vStepCharacter(false); return true;
        case CURSOR_EAST:
          if (++c.nPosition >= UNIT_NAME_LENGTH) {
            c.nPosition = 0;
            s_eUnitNameState = UNIT_EDIT_SAVE;
          }
          return true;
        case CURSOR_WEST:
          if (--c.nPosition < 0) {
            c.nPosition = 0;
            s_eUnitNameState = UNIT_EDIT_NONE;
          }
          return true;
        default: return false;
      }
    case UNIT_EDIT_SAVE:
      if (!bCursor) {
        if (c.bConfirm) return false;
        if (c.bNameChanged) {
          c.bConfirm = TRUE;
          return true;
        }
        vUnitNameClose();
        return true;
      }
      switch (k->cursor) {
        case CURSOR_NORTH:
          // The question offers only left and right.
          if (c.bConfirm) return false;
          s_eUnitNameState = UNIT_EDIT_NONE;
          return true;
        case CURSOR_EAST: vSaveAndClose(); return true;
        case CURSOR_WEST:
          if (!c.bConfirm) return false;
          std::memcpy(c.sName, c.sSavedName, sizeof c.sName);
          c.bConfirm = FALSE;
          c.bNameChanged = FALSE;
          vUnitNameClose();
          return true;
        default: return false;
      }
    default: return false;
  }
}

// ---- Drawing ------------------------------------------------------------------------------------

COLOR Col(int n) { return gCOLOR_pcolColorTable[n]; }

void vFill(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  const POINT a = {x, y};
  G_BOX_vDrawRoundedFilled(b, Col(colour), &a, (U32)w, (U32)h, r);
}

void vFrame(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  const POINT a = {x, y};
  G_BOX_vDrawRounded(b, Col(colour), &a, (U32)w, (U32)h, r);
}

void vText(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  POINT a = {x, y};
  G_STRING_vPut(b, Col(0x44), &a, f, s);
}

S32 W16(const char* s) { return (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, s); }
S32 W11(const char* s) { return (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, s); }

// The baseline that centres the 16x17 font's capitals in a row from y, h high.
S32 s32Baseline16(S32 y, S32 h) {
  const S32 asc = (S32)std_16x17_font_def_ptr->u32Height - (S32)std_16x17_font_def_ptr->u32Descender;
  return y + (h - asc) / 2 + 1;
}

// Where the editor's pieces stand (shared by the drawing and the tests of it).
constexpr S32 PANEL_X = 10, PANEL_Y = 400, PANEL_W = 640, PANEL_H = 102;
constexpr S32 BUTTON_H = 31, NAME_BUTTON_Y = 461, SAVE_BUTTON_Y = 420;
constexpr S32 TITLE_Y = 500, TITLE_H = 34;

}  // namespace

// ---- The name items -------------------------------------------------------------------------

const char* T_ETHERNET_pcNamePrefix(ETH_SAVED_NAME_PREFIX eWhich) {
  return eWhich >= 0 && eWhich < NUM_SAVED_NAME_PREFIXES ? s_asUnitNamePrefix[eWhich] : nullptr;
}

void T_ETHERNET_vSaveUnitName(const char* pcName, U32 u32Priority, const char* pcPrefix) {
  if (!pcName || !pcPrefix || strlen(pcPrefix) != 3) return;
  const size_t len = strnlen(pcName, 12);
  for (int item = 0; item < 3; item++) {
    U32 v = 0;
    for (int k = 0; k < 4; k++) {
      const size_t i = static_cast<size_t>(item * 4 + k);
      const U32 c = i < len ? static_cast<unsigned char>(pcName[i]) : 0;
      v |= c << (24 - 8 * k);
    }
    const char id[5] = {pcPrefix[0], pcPrefix[1], pcPrefix[2], static_cast<char>('0' + item), 0};
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, u32Priority, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
}

void T_ETHERNET_vGetUnitName(char* pcName, const char* pcPrefix) {
  if (!pcName) return;
  memset(pcName, 0, 13);
  if (!pcPrefix || strlen(pcPrefix) != 3) return;
  for (int item = 0; item < 3; item++) {
    const char id[5] = {pcPrefix[0], pcPrefix[1], pcPrefix[2], static_cast<char>('0' + item), 0};
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) v = 0;
    for (int k = 0; k < 4; k++) pcName[item * 4 + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
  }
}

void T_ETHERNET_vPropagateUnitName(void) {
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  U32 u32Mac = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SMAC"), &u32Mac, &bValid, nullptr) || !bValid) return;
  char name[UNIT_NAME_LENGTH + 1];
  T_ETHERNET_vGetUnitName(name, s_asUnitNamePrefix[THIS_UNIT_NAME]);
  const U32 own = u32Mac & 0xFFFFFF;
  for (int nList = 0; nList < NUM_NETSOURCE_LISTS; nList++) {
    bool bChosen = false;
    for (int i = 0; NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, i); i++) {
      if ((p->id & 0xFFFFFF) != own) continue;
      std::memcpy(p->sourceName, name, UNIT_NAME_LENGTH);
      p->sourceName[UNIT_NAME_LENGTH] = 0;
      if (p->bSelected) bChosen = true;
    }
    if (bChosen) T_ETHERNET_vSaveNetSource(static_cast<U8>(nList));
  }
}

// ---- The editor -----------------------------------------------------------------------------

void T_ETHERNET_vUnitNameSetup(void) {
  {
    L_MUTEX_Hold hold(RES_NET_DIALOG);
    // One screen of the task at a time: not over Network Source Setup.
    if (s_eUnitNameState != ETH_MENU_NONE || T_ETHERNET_eMenuState() != ETH_MENU_NONE) return;
    ETH_UNIT_NAME_MENU_CTRL& c = s_UnitNameMenuCtrl;
    std::memset(c.sName, 0, sizeof c.sName);
    std::memset(c.sSavedName, 0, sizeof c.sSavedName);
    T_ETHERNET_vGetUnitName(c.sSavedName, s_asUnitNamePrefix[THIS_UNIT_NAME]);
    std::memcpy(c.sName, c.sSavedName, sizeof c.sName);
    c.nPosition = 0;
    c.bConfirm = FALSE;
    // The name starts as saved, so nothing is changed yet.
    c.bNameChanged = FALSE;
    const int lang = nCurrentLanguage();
    c.nLang = lang >= 0 && lang < NUM_LANGUAGES ? (U32)lang : 0;
    s_eUnitNameState = UNIT_EDIT_NONE;
    T_ETHERNET_vUpdateKeyRegistration(TRUE);
    U_VIEW_bRegisterLayer(T_ETHERNET_vDrawEditUnitName, ETHERNET_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
  }
  log_me("T_ETHERNET_vUnitNameSetup: the editor opened");
  vUnitNameTone(true);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ETHERNET_vUnitNameClose(void) {
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  vUnitNameClose();
}

BOOLEAN T_ETHERNET_bUnitNameOpen(void) {
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  return s_eUnitNameState != ETH_MENU_NONE ? TRUE : FALSE;
}

ETH_MENU_STATE T_ETHERNET_eUnitNameState(void) {
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  return s_eUnitNameState;
}

void T_ETHERNET_vUnitNameControl(ETH_UNIT_NAME_MENU_CTRL* pCopy) {
  if (pCopy == nullptr) return;
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  *pCopy = s_UnitNameMenuCtrl;
}

BOOLEAN T_ETHERNET_bUnitNameHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return FALSE;
  bool bGood = false;
  {
    L_MUTEX_Hold hold(RES_NET_DIALOG);
    if (s_eUnitNameState < UNIT_EDIT_NONE || s_eUnitNameState > UNIT_EDIT_SAVE) return FALSE;
    bGood = bUnitNameKey(pKey);
  }
  vUnitNameTone(bGood);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_ETHERNET_vDrawEditUnitName(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  const ETH_MENU_STATE eState = s_eUnitNameState;
  if (eState < UNIT_EDIT_NONE || eState > UNIT_EDIT_SAVE) return;
  const ETH_UNIT_NAME_MENU_CTRL& c = s_UnitNameMenuCtrl;
  const U32 L = c.nLang;
  const FONT_DEF* f16 = std_16x17_font_def_ptr;
  const FONT_DEF* f11 = std_11x14_font_def_ptr;
  // The panel.
  vFill(pBitmap, 0x41, PANEL_X, PANEL_Y, PANEL_W, PANEL_H, 6);
  vFrame(pBitmap, 0x43, PANEL_X, PANEL_Y, PANEL_W, PANEL_H, 6);
  vFrame(pBitmap, 0x43, PANEL_X + 2, PANEL_Y + 2, PANEL_W - 4, PANEL_H - 4, 5);
  // The Name and Save buttons at the left; the focused one filled.
  const char* pcName = pcUnitText(Mgr_Name, L);
  const char* pcSave = pcUnitText(Nav_Save, L);
  const S32 bw = std::max(W16(pcName), W16(pcSave)) + 17 + 14;
  const S32 bx = PANEL_X + 14;
  const struct {
    const char* text;
    S32 y;
    bool focus;
  } buttons[] = {{pcName, NAME_BUTTON_Y, eState == UNIT_EDIT_NONE}, {pcSave, SAVE_BUTTON_Y, eState == UNIT_EDIT_SAVE}};
  for (const auto& b : buttons) {
    if (b.focus) vFill(pBitmap, 0x40, bx, b.y, bw, BUTTON_H, 4);
    vFrame(pBitmap, 0x43, bx, b.y, bw, BUTTON_H, 4);
    vText(pBitmap, bx + 8, s32Baseline16(b.y, BUTTON_H), f16, b.text);
  }
  const S32 ah = 13;
  U_MENU_vDrawArrowRight(pBitmap, POINT{bx + bw - 10, SAVE_BUTTON_Y + (BUTTON_H - ah) / 2}, (U32)ah, Col(0x44));
  // The name field at the right edge, beside the Name button.
  const S32 cw = W11("W");
  const S32 fw = UNIT_NAME_LENGTH * cw + 14;
  const S32 fx = PANEL_X + PANEL_W - 12 - fw;
  const bool bEditing = eState == UNIT_EDIT_NAME;
  if (bEditing) vFill(pBitmap, 0x40, fx, NAME_BUTTON_Y, fw, BUTTON_H, 4);
  vFrame(pBitmap, 0x43, fx, NAME_BUTTON_Y, fw, BUTTON_H, 4);
  S32 x = fx + 7;
  const S32 base = NAME_BUTTON_Y + 10;
  for (S32 i = 0; i < UNIT_NAME_LENGTH; i++) {
    const char one[2] = {c.sName[i] != 0 ? c.sName[i] : ' ', 0};
    const S32 w = W11(one);
    if (bEditing && i == c.nPosition) vFrame(pBitmap, 0x43, x - 2, NAME_BUTTON_Y + 3, w + 4, 25, 0);
    vText(pBitmap, x, base, f11, one);
    x += w;
  }
  // The title bar.
  const S32 tx = PANEL_X;
  vFill(pBitmap, 0x40, tx, TITLE_Y, PANEL_W, TITLE_H, 4);
  vFrame(pBitmap, 0x43, tx, TITLE_Y, PANEL_W, TITLE_H, 4);
  vFrame(pBitmap, 0x43, tx + 2, TITLE_Y + 2, PANEL_W - 4, TITLE_H - 4, 3);
  const char* pcTitle = pcUnitText(Unit_Name, L);
  vText(pBitmap, tx + (PANEL_W - W16(pcTitle)) / 2, s32Baseline16(TITLE_Y, TITLE_H), f16, pcTitle);
  if (c.bConfirm) T_ETHERNET_vDrawConfirm(pBitmap, c.nLang);
}

void T_ETHERNET_vDrawConfirm(BITMAP* pBitmap, U32 nLang) {
  if (pBitmap == nullptr) return;
  const U32 L = nLang;
  const FONT_DEF* f16 = std_16x17_font_def_ptr;
  const char* pcYes = pcUnitText(Alarm_Yes, L);
  const char* pcNo = pcUnitText(Alarm_No, L);
  const char* pcConfirm = pcUnitText(Alarm_Confirm, L);
  const char* pcQuestion = pcUnitText(Save_Changes, L);
  const S32 iw = (S32)G_ICON_u32GetWidth(&confirm_icon);
  const S32 w = 17 + std::max({W16(pcYes) + W16(pcNo) + 68, 3 * iw + W16(pcConfirm), W16(pcQuestion)});
  const S32 h = 102;
  const S32 x = (pBitmap->pixels_wide - w) / 2, y = (pBitmap->pixels_high - h) / 2;
  vFill(pBitmap, 0x47, x, y, w, h, 6);
  vFrame(pBitmap, 0x43, x, y, w, h, 6);
  vFrame(pBitmap, 0x43, x + 2, y + 2, w - 4, h - 4, 5);
  const POINT l0 = {x + 3, y + 68}, l1 = {x + w - 4, y + 68};
  G_LINE_vDraw(pBitmap, Col(0x43), &l0, &l1);
  // Above the line: the icon, a space and "Confirm:", centred.
  const S32 top = W16(pcConfirm) + iw + W16(" ");
  const S32 cx = x + (w - top) / 2;
  const POINT ip = {cx, y + 72};
  G_ICON_vPut(pBitmap, &confirm_icon, &ip);
  vText(pBitmap, cx + iw + W16(" "), y + 76, f16, pcConfirm);
  vText(pBitmap, x + (w - W16(pcQuestion)) / 2, y + 42, f16, pcQuestion);
  // The choices at the bottom: <- No at the left, Yes -> at the right.
  const S32 ah = 13, by = y + 5;
  U_MENU_vDrawArrowLeft(pBitmap, POINT{x + 16 + ah / 2, by + 2}, (U32)ah, Col(0x44));
  vText(pBitmap, x + 16 + ah / 2 + 5, by + 5, f16, pcNo);
  U_MENU_vDrawArrowRight(pBitmap, POINT{x + w - 16 - ah / 2, by + 2}, (U32)ah, Col(0x44));
  vText(pBitmap, x + w - 16 - ah / 2 - 5 - W16(pcYes), by + 5, f16, pcYes);
}
