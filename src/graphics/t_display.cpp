// DISPTASK: opens the screen; every message is taken and disposed of.
#include "graphics/t_display.h"

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "system/h_display.h"

void T_DISPLAY_vMain(void) {
  H_DISPLAY_vInitScreen(M_DISPLAY);
  L_MBOX_vDiscardForever(M_DISPLAY);
}
