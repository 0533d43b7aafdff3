// Child processes the program starts and does not wait for at once: each is
// adopted here, and the finished ones are reaped from time to time (every
// frame shown). Children started and waited for by other code (system(),
// popen() and the like) are never touched, so their exit status stays
// theirs.
#pragma once

#include <sys/types.h>

#include "kernel/l_types.h"

// Takes a child to be reaped once it has finished.
void H_CHILD_vAdopt(pid_t pid);
// Reaps every adopted child that has finished, without waiting.
void H_CHILD_vReapFinished(void);
// Adopted children not yet reaped.
U32 H_CHILD_u32Pending(void);
