// ALARMTASK: nothing to do yet; every message is taken and disposed of.
#include "ui/t_alarm.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_ALARM_vMain(void) {
  L_MBOX_vDiscardForever(M_ALARM);
}

void T_ALARM_vCheckTimer(void) {}
