// GLIDRATASK: nothing to do yet; every message is taken and disposed of.
#include "motorlink/t_glidra.h"

#include <cstring>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_GLIDRA_vMain(void) {
  L_MBOX_DefineSema(M_GLIDRA, SEMA_MBOX_GLIDRA);
  L_MBOX_vDiscardForever(M_GLIDRA);
}

BOOLEAN T_GLIDRA_bIsNavigationPaused(void) { return FALSE; }

BOOLEAN T_GLIDRA_bIsPinholdActive(void) { return FALSE; }

U16 T_GLIDRA_u16GetPinholdIndex(void) { return 0xFFFF; }

void T_GLIDRA_vGetActiveStr(char* pacDestStr) {
  if (pacDestStr != nullptr) memset(pacDestStr, 0, 12);
}
