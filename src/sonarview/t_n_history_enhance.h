// The image-enhance dialogs of the side-looking (FK), Plumbscan (PB) and
// 360 pictures: their state, which the history task's keys work on, and the
// quick-menu actions that open them.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

extern BOOLEAN s_bFkEnhanceDialogActive, s_bPbEnhanceDialogActive, s_bSweepEnhanceDialogActive;
// The selected row of each, 1 to its number of rows.
extern S32 s_s32ActiveDialogItem, s_s32PbActiveDialogItem, s_s32ActiveSweepDialogItem;
// The item of each row (index 0 holds none; the PB dialog has three rows).
extern const FOURCHARID s_fcidFkEnhanceId[5];
extern const FOURCHARID s_fcidPbEnhanceId[4];
extern const FOURCHARID s_fcidSweepEnhanceId[5];

// Quick-menu actions: accept tone; the dialog opens and the history task
// takes every key.
void T_N_HISTORY_vCreateFkEnhanceDialog(void);
void T_N_HISTORY_vCreatePbEnhanceDialog(void);
void T_N_HISTORY_vCreateSweepEnhanceDialog(void);
