// GMSGTASK, GMSGSOCKETTASK, GMSGTESTTASK: nothing to do yet; every message is taken and disposed of.
#include "common/t_gmsg.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_GMSG_vMain(void) {
  L_MBOX_vDiscardForever(M_GMSG);
}

void T_GMSG_vSocketMain(void) {
  for (;;) L_CLOCK_Sleep(3600000);
}

void T_GMSG_vTestMain(void) {
  L_TASK_Terminate(0);
}
