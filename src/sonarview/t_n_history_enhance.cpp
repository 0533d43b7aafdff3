// The image-enhance dialogs: one family of three, told apart by a table.
#include "sonarview/t_n_history_enhance.h"

#include <algorithm>
#include <cstdio>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "sonarview/t_n_history_mss.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"
#include "ui/t_menu.h"
#include "ui/u_menu_controls.h"

BOOLEAN s_bSweepEnhanceDialogActive = FALSE, s_bFkEnhanceDialogActive = FALSE, s_bPbEnhanceDialogActive = FALSE;
S32 s_s32ActiveSweepDialogItem = 1, s_s32ActiveDialogItem = 1, s_s32PbActiveDialogItem = 1;
const FOURCHARID s_fcidSweepEnhanceId[5] = {0, FCID("SMSS"), FCID("SMSN"), FCID("SMSL"), FCID("SMTM")};
const FOURCHARID s_fcidFkEnhanceId[5] = {0, FCID("SSSS"), FCID("SSSN"), FCID("SSSL"), FCID("FKTM")};
const FOURCHARID s_fcidPbEnhanceId[5] = {0, FCID("SDSS"), FCID("SDSN"), FCID("SDSL"), 0};

namespace {

const char* const Enhance_360[NUM_LANGUAGES] = UI_TEXT(Enhance_360);
const char* const Enhance_FK[NUM_LANGUAGES] = UI_TEXT(Enhance_FK);
const char* const Enhance_PB[NUM_LANGUAGES] = UI_TEXT(Enhance_PB);
const char* const Sensitivity[NUM_LANGUAGES] = UI_TEXT(Sensitivity);
const char* const Enhance_Contrast[NUM_LANGUAGES] = UI_TEXT(Enhance_Contrast);
const char* const Enhance_Sharpness[NUM_LANGUAGES] = UI_TEXT(Enhance_Sharpness);
const char* const Enhance_Contour[NUM_LANGUAGES] = UI_TEXT(Enhance_Contour);
const char* const Enhance_Low[NUM_LANGUAGES] = UI_TEXT(Enhance_Low);
const char* const Enhance_Med[NUM_LANGUAGES] = UI_TEXT(Enhance_Med);
const char* const Enhance_High[NUM_LANGUAGES] = UI_TEXT(Enhance_High);
const char* const Startup_Off[NUM_LANGUAGES] = UI_TEXT(Startup_Off);
const char* const Startup_On[NUM_LANGUAGES] = UI_TEXT(Startup_On);
const char* const Startup_Auto[NUM_LANGUAGES] = UI_TEXT(Startup_Auto);

constexpr U32 COLOR_TITLE = 128, COLOR_FILL = 129, COLOR_TEXT = 131;
constexpr S32 Y0 = 105;
constexpr U32 BOX_HIGH = 18;
constexpr U32 ARROW = 14;
constexpr U32 KEYS_BUT_CURSOR = 0xFFEF;

// What tells the three dialogs apart.
struct DIALOG_KIND {
  const char* const* pTitle;
  const FOURCHARID* pItems;
  U32 rows;
  BOOLEAN bCentred;     // anchored in the middle of the screen (else at the left edge)
  BOOLEAN bAuto;        // sensitivity 0 reads "Auto"
  BOOLEAN bEdgeArrows;  // arrows left out at a row's limits
  LAYER_ID eLayer;
  BOOLEAN* pbActive;
  S32* ps32Row;
  DRAW_FUNCTION* pfnRender;
};

// The texts and geometry of a dialog, made at its first drawing.
struct DIALOG_CACHE {
  BOOLEAN bNeedsInit = TRUE;
  const char* pcTitle = "";
  const char* apcLabel[5] = {};
  const char* apcSharp[4] = {};
  const char* pcOff = "";
  const char* pcOn = "";
  const char* pcAuto = "";
  U32 u32TitleWidth = 0;
  ENHANCE_GEOMETRY g{};
};
DIALOG_CACHE s_aCache[ENHANCE_DIALOGS];

const DIALOG_KIND kKinds[ENHANCE_DIALOGS] = {
    {Enhance_360, s_fcidSweepEnhanceId, 4, FALSE, TRUE, FALSE, SWEEP_ENHANCE_LAYER, &s_bSweepEnhanceDialogActive,
     &s_s32ActiveSweepDialogItem, T_N_HISTORY_vRenderSweepEnhance},
    {Enhance_FK, s_fcidFkEnhanceId, 4, TRUE, FALSE, TRUE, FK_ENHANCE_LAYER, &s_bFkEnhanceDialogActive,
     &s_s32ActiveDialogItem, T_N_HISTORY_vRenderFkEnhance},
    {Enhance_PB, s_fcidPbEnhanceId, 3, TRUE, FALSE, TRUE, PB_ENHANCE_LAYER, &s_bPbEnhanceDialogActive,
     &s_s32PbActiveDialogItem, T_N_HISTORY_vRenderPbEnhance},
};

const FONT_DEF* pFont(void) { return std_11x14_font_def_ptr; }

const char* pcLang(const char* const* p) {
  const U32 n = static_cast<U32>(nCurrentLanguage());
  return (n < NUM_LANGUAGES && p[n]) ? p[n] : p[0];
}

U32 u32Width(const char* s) { return G_STRING_u32GetWidth(pFont(), s); }

COLOR colour(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }

// Row limits: sensitivity and contrast 1..20, sharpness 0..3, contour 0..1.
void vLimits(S32 row, U32* pMin, U32* pMax) {
  *pMin = row <= 2 ? 1 : 0;
  *pMax = row <= 2 ? 20 : row == 3 ? 3 : 1;
}

DIALOG_CACHE& rInit(ENHANCE_DIALOG e) {
  DIALOG_CACHE& c = s_aCache[e];
  if (!c.bNeedsInit) return c;
  const DIALOG_KIND& k = kKinds[e];
  c.pcTitle = pcLang(k.pTitle);
  c.apcLabel[1] = pcLang(Sensitivity);
  c.apcLabel[2] = pcLang(Enhance_Contrast);
  c.apcLabel[3] = pcLang(Enhance_Sharpness);
  c.apcLabel[4] = pcLang(Enhance_Contour);
  c.pcOff = pcLang(Startup_Off);
  c.pcOn = pcLang(Startup_On);
  c.pcAuto = pcLang(Startup_Auto);
  c.apcSharp[0] = c.pcOff;
  c.apcSharp[1] = pcLang(Enhance_Low);
  c.apcSharp[2] = pcLang(Enhance_Med);
  c.apcSharp[3] = pcLang(Enhance_High);
  U32 widest = 0;
  for (const char* s : {c.apcSharp[0], c.apcSharp[1], c.apcSharp[2], c.apcSharp[3], c.pcOn, c.pcAuto, "20"})
    widest = std::max(widest, u32Width(s));
  c.u32TitleWidth = u32Width(c.pcTitle);
  U32 wide = c.u32TitleWidth;
  for (U32 r = 1; r <= k.rows; r++) wide = std::max(wide, u32Width(c.apcLabel[r]));
  c.g.rows = k.rows;
  c.g.B = widest + 4;
  c.g.W = wide + c.g.B + 33;
  c.g.H = k.rows == 4 ? 4 * BOX_HIGH + 23 : 3 * BOX_HIGH + 16;
  c.g.x0 = k.bCentred ? 400 - static_cast<S32>(c.g.W / 2) : 0;
  c.bNeedsInit = FALSE;
  return c;
}

U32 u32Item(FOURCHARID id) {
  U32 v = 0;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

const char* pcValue(ENHANCE_DIALOG e, S32 row, U32 v, char* buf, size_t n) {
  const DIALOG_CACHE& c = rInit(e);
  switch (row) {
    case 1:
      if (v == 0 && kKinds[e].bAuto) return c.pcAuto;
      [[fallthrough]];
    case 2: std::snprintf(buf, n, "%02u", static_cast<unsigned>(v % 100)); return buf;
    case 3: return v <= 3 ? c.apcSharp[v] : c.apcSharp[3];
    default: return v == 0 ? c.pcOff : c.pcOn;
  }
}

void vRender(ENHANCE_DIALOG e, BITMAP* b) {
  if (!b) return;
  const DIALOG_CACHE& c = rInit(e);
  const ENHANCE_GEOMETRY& g = c.g;
  const S32 x0 = g.x0, W = static_cast<S32>(g.W), H = static_cast<S32>(g.H), B = static_cast<S32>(g.B);
  POINT p = {x0 - 1, Y0 - 1};
  G_BOX_vDrawRoundedFilled(b, colour(COLOR_FILL), &p, g.W + 2, g.H + 2, 6);
  p = {x0 - 1, Y0 + H - 3};
  G_BOX_vDrawRoundedFilled(b, colour(COLOR_TITLE), &p, g.W + 2, 26, 6);
  p = {x0, Y0};
  G_BOX_vDrawRounded(b, colour(COLOR_TEXT), &p, g.W, g.H, 5);
  p = {x0 + 1, Y0 + 1};
  G_BOX_vDrawRounded(b, colour(COLOR_TEXT), &p, g.W - 2, g.H - 2, 3);
  p = {x0, Y0 + H - 2};
  G_BOX_vDrawRounded(b, colour(COLOR_TEXT), &p, g.W, 24, 5);
  p = {x0 + 1, Y0 + H - 1};
  G_BOX_vDrawRounded(b, colour(COLOR_TEXT), &p, g.W - 2, 22, 3);
  p = {x0 + W / 2 - static_cast<S32>(c.u32TitleWidth) / 2, Y0 + H + 3};
  G_STRING_vPut(b, colour(COLOR_TEXT), &p, pFont(), c.pcTitle);
  const DIALOG_KIND& k = kKinds[e];
  for (U32 r = 1; r <= g.rows; r++) {
    const S32 y = static_cast<S32>((g.rows - r) * 21 + 112);
    p = {x0 + 5, y};
    G_STRING_vPut(b, colour(COLOR_TEXT), &p, pFont(), c.apcLabel[r]);
    const POINT box = {x0 + W - B - 15, y - 2};
    G_BOX_vDrawRoundedFilled(b, colour(COLOR_TITLE), &box, g.B, BOX_HIGH, 3);
    G_BOX_vDrawRounded(b, colour(COLOR_TEXT), &box, g.B, BOX_HIGH, 3);
    const U32 v = u32Item(k.pItems[r]);
    char buf[16];
    const char* text = pcValue(e, static_cast<S32>(r), v, buf, sizeof buf);
    p = {box.x + B / 2 - static_cast<S32>(u32Width(text)) / 2, y};
    G_STRING_vPut(b, colour(COLOR_TEXT), &p, pFont(), text);
    if (static_cast<S32>(r) != *k.ps32Row) continue;
    BOOLEAN bLeft = TRUE, bRight = TRUE;
    T_N_HISTORY_vEnhanceArrows(e, static_cast<S32>(r), v, &bLeft, &bRight);
    if (bLeft) U_MENU_vDrawArrowLeft(b, POINT{x0 + W - B - 19, y}, ARROW, colour(COLOR_TEXT));
    if (bRight) U_MENU_vDrawArrowRight(b, POINT{x0 + W - 12, y}, ARROW, colour(COLOR_TEXT));
  }
}

void vCreate(ENHANCE_DIALOG e) {
  const DIALOG_KIND& k = kKinds[e];
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  *k.pbActive = TRUE;
  U_KEYBOARD_bRegisterKeys(M_HISTORY, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_DIALOG_BOX);
  U_VIEW_bRegisterLayer(k.pfnRender, k.eLayer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  T_MENU_vRemoveMenus();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vDestroy(ENHANCE_DIALOG e) {
  const DIALOG_KIND& k = kKinds[e];
  *k.pbActive = FALSE;
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEYS_BUT_CURSOR);
  U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_CURSOR);
  U_VIEW_bUnRegisterLayer(k.eLayer);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The cursor key in an open dialog: rows up and down, the row's value
// east and west.
void vCursor(ENHANCE_DIALOG e, CURSOR_POSITION dir) {
  const DIALOG_KIND& k = kKinds[e];
  S32& row = *k.ps32Row;
  BOOLEAN bGood = FALSE;
  if (dir == CURSOR_NORTH) {
    if (row >= 2) {
      row--;
      bGood = TRUE;
    }
  } else if (dir == CURSOR_SOUTH) {
    if (row < static_cast<S32>(k.rows)) {
      row++;
      bGood = TRUE;
    }
  } else if (dir == CURSOR_EAST || dir == CURSOR_WEST) {
    row = std::clamp<S32>(row, 1, static_cast<S32>(k.rows));
    const FOURCHARID id = k.pItems[row];
    U32 v = 0, lo = 0, hi = 0;
    if (!H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) return;
    vLimits(row, &lo, &hi);
    // A value another unit or a script wrote outside the row's range is
    // taken from the nearer limit.
    const U32 now = std::clamp(v, lo, hi);
    const U32 next = dir == CURSOR_EAST ? (now < hi ? now + 1 : now) : (now > lo ? now - 1 : now);
    if (next != v) {
      H_DATABASE_bUpdateValueU32(id, next, P_NORMAL);
      bGood = TRUE;
    }
  } else {
    return;
  }
  L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

}  // namespace

void T_N_HISTORY_vCreateSweepEnhanceDialog(void) { vCreate(ENHANCE_SWEEP); }
void T_N_HISTORY_vCreateFkEnhanceDialog(void) { vCreate(ENHANCE_FK); }
void T_N_HISTORY_vCreatePbEnhanceDialog(void) { vCreate(ENHANCE_PB); }
void T_N_HISTORY_vDestroySweepEnhanceDialog(void) { vDestroy(ENHANCE_SWEEP); }
void T_N_HISTORY_vDestroyFkEnhanceDialog(void) { vDestroy(ENHANCE_FK); }
void T_N_HISTORY_vDestroyPbEnhanceDialog(void) { vDestroy(ENHANCE_PB); }

void T_N_HISTORY_vRenderSweepEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { vRender(ENHANCE_SWEEP, pBitmap); }
void T_N_HISTORY_vRenderFkEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { vRender(ENHANCE_FK, pBitmap); }
void T_N_HISTORY_vRenderPbEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) { vRender(ENHANCE_PB, pBitmap); }

ENHANCE_GEOMETRY T_N_HISTORY_sEnhanceGeometry(ENHANCE_DIALOG e) { return rInit(e).g; }

const char* T_N_HISTORY_pcEnhanceValueText(ENHANCE_DIALOG e, S32 s32Row, U32 u32Value) {
  static char buf[16];
  return pcValue(e, s32Row, u32Value, buf, sizeof buf);
}

void T_N_HISTORY_vEnhanceArrows(ENHANCE_DIALOG e, S32 s32Row, U32 u32Value, BOOLEAN* pbLeft, BOOLEAN* pbRight) {
  *pbLeft = *pbRight = TRUE;
  if (!kKinds[e].bEdgeArrows) return;
  U32 lo = 0, hi = 0;
  vLimits(s32Row, &lo, &hi);
  if (u32Value <= lo) *pbLeft = FALSE;
  if (u32Value >= hi) *pbRight = FALSE;
}

BOOLEAN T_N_HISTORY_bAnyEnhanceDialogOpen(void) {
  return (s_bSweepEnhanceDialogActive || s_bFkEnhanceDialogActive || s_bPbEnhanceDialogActive) ? TRUE : FALSE;
}

BOOLEAN T_N_HISTORY_bEnhanceDialogKey(const MSG_KEY_CHANGE* pKey) {
  if (!pKey || !T_N_HISTORY_bAnyEnhanceDialogOpen()) return FALSE;
  if (pKey->key == KEY_MASK_EXIT) {
    if (s_bSweepEnhanceDialogActive) {
      T_N_HISTORY_vDestroySweepEnhanceDialog();
    } else if (s_u32360HeadingOffsetEnabled) {
      return FALSE;
    } else if (s_bFkEnhanceDialogActive) {
      T_N_HISTORY_vDestroyFkEnhanceDialog();
    } else {
      T_N_HISTORY_vDestroyPbEnhanceDialog();
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return TRUE;
  }
  if (pKey->key == KEY_MASK_CURSOR) {
    if (s_bFkEnhanceDialogActive)
      vCursor(ENHANCE_FK, pKey->cursor);
    else if (s_bSweepEnhanceDialogActive)
      vCursor(ENHANCE_SWEEP, pKey->cursor);
    else
      vCursor(ENHANCE_PB, pKey->cursor);
    return TRUE;
  }
  // The other keys the dialog holds do nothing here.
  return FALSE;
}
