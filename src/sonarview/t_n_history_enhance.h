// The image-enhance dialogs: "360 Enhance" (the 360 picture), "FK Enhance"
// (the side-looking picture) and "PB Enhance" (the down-looking picture).
// Each is opened by its quick-menu action, draws itself as a layer over the
// view and shows three or four rows tied to settings items: sensitivity,
// contrast, sharpness and (360 and FK) the contour mode. While one is open
// the history task takes every key but POWER; the cursor key moves between
// rows and changes the row's item, EXIT closes it.
#pragma once

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "ui/u_keyboard.h"

enum ENHANCE_DIALOG : U32 { ENHANCE_SWEEP = 0, ENHANCE_FK = 1, ENHANCE_PB = 2, ENHANCE_DIALOGS = 3 };

extern BOOLEAN s_bSweepEnhanceDialogActive, s_bFkEnhanceDialogActive, s_bPbEnhanceDialogActive;
extern S32 s_s32ActiveSweepDialogItem, s_s32ActiveDialogItem, s_s32PbActiveDialogItem;
// The items of each row (index 0 holds none; the PB dialog has no row 4).
extern const FOURCHARID s_fcidSweepEnhanceId[5];
extern const FOURCHARID s_fcidFkEnhanceId[5];
extern const FOURCHARID s_fcidPbEnhanceId[5];

// Quick-menu actions: accept tone, the keys and the dialog's layer, menus closed.
void T_N_HISTORY_vCreateSweepEnhanceDialog(void);
void T_N_HISTORY_vCreateFkEnhanceDialog(void);
void T_N_HISTORY_vCreatePbEnhanceDialog(void);
// Closing: flag off, keys given back, layer withdrawn.
void T_N_HISTORY_vDestroySweepEnhanceDialog(void);
void T_N_HISTORY_vDestroyFkEnhanceDialog(void);
void T_N_HISTORY_vDestroyPbEnhanceDialog(void);

// Layer callbacks.
void T_N_HISTORY_vRenderSweepEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vRenderFkEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vRenderPbEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The geometry of a dialog once drawn (frame coordinates, y up): anchor
// (x0, 105), width W, height H, value box width B, rows.
struct ENHANCE_GEOMETRY {
  S32 x0;
  U32 W, H, B, rows;
};
ENHANCE_GEOMETRY T_N_HISTORY_sEnhanceGeometry(ENHANCE_DIALOG e);
// The value text of row (1..4) for an item value in dialog e.
const char* T_N_HISTORY_pcEnhanceValueText(ENHANCE_DIALOG e, S32 s32Row, U32 u32Value);
// Whether the left / right arrow is drawn on the active row at that value.
void T_N_HISTORY_vEnhanceArrows(ENHANCE_DIALOG e, S32 s32Row, U32 u32Value, BOOLEAN* pbLeft, BOOLEAN* pbRight);

// A key while a dialog is open (exit and cursor keys): TRUE when a dialog
// took it. The 360 dialog is looked at before the heading offset and the
// side and PB dialogs after it, as the exit key's order asks.
BOOLEAN T_N_HISTORY_bEnhanceDialogKey(const MSG_KEY_CHANGE* pKey);
// Whether any of the three dialogs is open.
BOOLEAN T_N_HISTORY_bAnyEnhanceDialogOpen(void);
