// HTMLTASK: nothing to do yet; every message is taken and disposed of.
#include "pilotbook/t_html.h"

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_HTML_vMain(void) {
  L_MBOX_vDiscardForever(M_HTML);
}

void T_HTML_vDrawHtmlView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
