// Fatal errors: recorded in FATAL.LOG and the log; the caller then resets.
#pragma once

#include "kernel/l_types.h"

void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription);
// Run-time library error hook: records "rt_raise" and resets.
extern "C" [[noreturn]] void __rt_raise(int signal, const char* pcText);
