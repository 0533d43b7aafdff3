// CHARTINFOTASK: nothing to do yet; every message is taken and disposed of,
// and the cursor information of a point is only logged.
#include "chart/t_chart_info.h"

#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_CHART_INFO_vMain(void) {
  L_MBOX_vDiscardForever(M_CHART_INFO);
}

const char* const Nearest_Port[NUM_LANGUAGES] = UI_TEXT(Nearest_Port);
const char* const Nearest_Tide_Station[NUM_LANGUAGES] = UI_TEXT(Nearest_Tide_Station);
const char* const Nearest_Current_Station[NUM_LANGUAGES] = UI_TEXT(Nearest_Current_Station);

void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pptMM, const POSITION*) {
  if (pptMM != nullptr) log_me("chart info: cursor information at %d, %d", (int)pptMM->x, (int)pptMM->y);
}
