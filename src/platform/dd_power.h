// Power and clock of the board.
#pragma once

#include "kernel/l_types.h"

// Powers the unit off: ends the process with exit status 10.
[[noreturn]] void DD_POWER_vShutdown(void);
// Sets the calendar clock. On a PC the request is only recorded and logged.
void DD_CLOCK_vSetSysDate(int year, int month, int day, int hour, int minute, int second);
// The last date asked of DD_CLOCK_vSetSysDate, seconds since 1970 (0 none).
S64 DD_CLOCK_s64LastSetDate(void);
