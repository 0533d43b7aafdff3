// SUDPIN: nothing to do yet; every message is taken and disposed of.
#include "network/t_sudp_in.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_SUDP_IN_vMain(void) {
  L_MBOX_vDiscardForever(M_SUDPIN);
}
