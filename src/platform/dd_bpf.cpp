// Band-pass filter pins: nothing to drive on this board.
#include "platform/dd_bpf.h"

void DD_BPF_vSetupPin(void) {}

void DD_BPF_vSetHigh(void) {}

void DD_BPF_vSetLow(void) {}
