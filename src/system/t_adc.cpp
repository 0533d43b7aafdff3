// ADCTASK: nothing to do yet; every message is taken and disposed of.
#include "system/t_adc.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/h_memory.h"

void T_ADC_vMain(void) {
  L_MBOX_vDiscardForever(M_ADC);
}
