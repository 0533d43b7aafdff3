// Board driver of the buzzer: writing a 32-bit frequency in Hz starts a
// tone, closing the device silences it. The stand-in is a regular file to
// which each tone ("<s>.<ms> tone <Hz>") and each silence ("<s>.<ms>
// silence") is appended as a line, stamped with the log clock.
#pragma once

#include "kernel/l_types.h"

// Opens the buzzer write-only: the descriptor, or -1. A FIFO at the path is
// taken while someone reads it, and a tone that does not fit it is dropped
// rather than waited for.
int DD_BUZZER_nOpen(const char* pcBoardPath);
// Starts a tone: 4 bytes written, or what write gave.
int DD_BUZZER_nWriteFrequency(int fd, S32 s32Frequency);
// Silence: closes the device.
void DD_BUZZER_vClose(int fd);
