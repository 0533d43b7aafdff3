// Interrupt controller: nothing to drive on this board.
#include "platform/dd_isr.h"

// Every function here has an empty body and keeps no state, so calls may come in any order and
// with any interrupt number.
void DD_ISR_vInit(void) {}

void DD_ISR_vClearAllpendingInterrupts(void) {}

void DD_ISR_vClearPendingEINTs(void) {}

void DD_ISR_vEnableInterrupt(U32 u32Interrupt) {}

void DD_ISR_vEnableSubInterrupt(U32 u32Interrupt) {}

void DD_ISR_vEnableExtInterrupt(U32 u32Interrupt) {}

void DD_ISR_vDisableInterrupt(U32 u32Interrupt) {}

void DD_ISR_vDisableSubInterrupt(U32 u32Interrupt) {}

void DD_ISR_vDisableExtInterrupt(U32 u32Interrupt) {}

void DD_ISR_vMakeFIQ(U32 u32Interrupt) {}

void DD_ISR_vMakeIRQ(U32 u32Interrupt) {}

// The handler is neither stored nor called, so even null is accepted.
void DD_ISR_vSetInterruptVector(U32 u32Interrupt, DD_ISR_HANDLER pHandler) {}

void DD_ISR_vSetSubInterruptVector(U32 u32Interrupt, DD_ISR_HANDLER pHandler) {}

void DD_ISR_vSetExtInterruptVector(U32 u32Interrupt, DD_ISR_HANDLER pHandler) {}

void DD_ISR_vFIQMasterEnable(void) {}

// Masks nothing: code between this and the enable call gets no exclusion from it.
void DD_ISR_vFIQMasterDisable(void) {}
