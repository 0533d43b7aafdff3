// Board driver of the analogue inputs. Each input is a device that returns
// its 16-bit raw reading on every 2-byte read; the stand-in is a regular file
// holding the reading as decimal text (0 to 65535), read afresh each time.
// The converter-register functions of earlier boards do nothing here.
#pragma once

#include "kernel/l_types.h"

// Opens an input read-only: the descriptor, or -1 (also for a FIFO, which is
// no input: platform/dd_standin.h).
int DD_ADC_nOpen(const char* pcBoardPath);
// Reads one 16-bit reading: 2 on success; otherwise what the read gave (a
// short read, 0 or -1), or 0 for a stand-in that holds no valid number.
int DD_ADC_nReadInput(int fd, U16* pu16Value);
void DD_ADC_vClose(int fd);

void DD_ADC_vStartConversion(void);
void DD_ADC_vPrepareForDMA(void);
void DD_ADC_vWaitForConversionReady(void);
U16 DD_ADC_u16Read(void);  // always 0
