// PINGRECORDREADTASK: nothing to do yet; every message is taken and disposed of.
#include "sonar/t_read_record_pingdata.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_READ_RECORD_PINGDATA_vMain(void) {
  for (;;) L_CLOCK_Sleep(3600000);
}
