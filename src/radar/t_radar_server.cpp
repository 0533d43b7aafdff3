// RADARSERVERTASK: nothing to do yet; every message is taken and disposed of.
#include "radar/t_radar_server.h"

#include <initializer_list>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_RADAR_SERVER_vMain(void) {
  static const SEMA list[] = {SEMA_MBOX_RADAR_SERVER, SEMA_MBOX_RADAR_SERVER_TCP, 0};
  for (;;) {
    L_SEMA_WaitMultiple(list);
    for (MBOX m : {M_RADAR_SERVER, M_RADAR_SERVER_TCP})
      while (RTXCMSG* msg = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(msg);
  }
}
