// Low-power mode: nothing to drive on this board.
#include "platform/dd_lpm.h"

void DD_LPM_vClearLPM(void) {}

void DD_LPM_vSetLPM(void) {}

void DD_LPM_vHighImpedanceLPM(void) {}
