// Receiver-select pins: nothing to drive on this board.
#include "platform/dd_recselect.h"

void DD_RECSELECT_vSetupPins(void) {}

void DD_RECSELECT_vDualBeam(void) {}

void DD_RECSELECT_vLeftBeam(void) {}

void DD_RECSELECT_vRightBeam(void) {}

void DD_RECSELECT_v800KHzBeam(void) {}
