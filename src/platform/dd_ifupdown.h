// The board's interface commands ("/sbin/ifdown", "/sbin/ifup"), run at their
// board paths, so that a unit on a PC runs the stand-ins under the board root
// and never the machine's own. They are started with execv, no shell: the
// arguments reach the program as they are, never parsed by a shell.
#pragma once

#include "kernel/l_types.h"

// Runs the board program pcBoardProgram (an absolute board path) with the
// one argument pcArgument and waits for it to end, at most u32TimeoutMs
// (then it is killed). TRUE when it ran and exited with status 0.
BOOLEAN DD_IFUPDOWN_bRun(const char* pcBoardProgram, const char* pcArgument, U32 u32TimeoutMs);
