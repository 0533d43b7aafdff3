// The image-enhance dialogs' state and their opening. The rows are changed
// by the history task's keys (t_n_history_keys.cpp).
#include "sonarview/t_n_history_enhance.h"

#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "ui/u_keyboard.h"

// Holds which enhance dialog is open and which row is selected in each. Opening one sounds the
// accept tone, sets its flag and registers the keys for the history task; the selected row is left
// as it was. Rows count from 1, so a row number indexes its item table directly and entry 0 stays
// unused.
BOOLEAN s_bFkEnhanceDialogActive = FALSE, s_bPbEnhanceDialogActive = FALSE, s_bSweepEnhanceDialogActive = FALSE;
S32 s_s32ActiveDialogItem = 1, s_s32PbActiveDialogItem = 1, s_s32ActiveSweepDialogItem = 1;
const FOURCHARID s_fcidFkEnhanceId[5] = {0, FCID("SSSS"), FCID("SSSN"), FCID("SSSL"), FCID("FKTM")};
const FOURCHARID s_fcidPbEnhanceId[4] = {0, FCID("SDSS"), FCID("SDSN"), FCID("SDSL")};
const FOURCHARID s_fcidSweepEnhanceId[5] = {0, FCID("SMSS"), FCID("SMSN"), FCID("SMSL"), FCID("SMTM")};

namespace {

void vOpen(BOOLEAN* pbActive) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  *pbActive = TRUE;
  // Two registrations, because the cursor keys need their own direction mode, CURSOR_8.
  U_KEYBOARD_bRegisterKeys(M_HISTORY, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_DIALOG_BOX);
}

}  // namespace

void T_N_HISTORY_vCreateFkEnhanceDialog(void) { vOpen(&s_bFkEnhanceDialogActive); }
void T_N_HISTORY_vCreatePbEnhanceDialog(void) { vOpen(&s_bPbEnhanceDialogActive); }
void T_N_HISTORY_vCreateSweepEnhanceDialog(void) { vOpen(&s_bSweepEnhanceDialogActive); }
