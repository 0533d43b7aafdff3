// Band-pass filter pins of earlier boards: nothing to drive here.
#pragma once

void DD_BPF_vSetupPin(void);
void DD_BPF_vSetHigh(void);
void DD_BPF_vSetLow(void);
