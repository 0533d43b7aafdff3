// BTREMOTETASK: no remote is paired yet; every message is taken and disposed
// of. Its man-overboard command already reaches the navigation task.
#include "serial/t_btremote.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_BTREMOTE_vMain(void) {
  L_MBOX_vDiscardForever(M_BT_REMOTE);
}

void T_BTREMOTE_vMOB(void) { L_SEMA_Signal(SEMA_KEYBOARD_LONG_GOTO); }
