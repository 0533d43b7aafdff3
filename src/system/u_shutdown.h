// The shutdown walk: every task in the task directory ('T' items) is asked to
// stop in turn, the NVRAM task last, so that its save includes everything.
#pragma once

#include "common/datadict.h"

// pfcidNoKillList: task-directory ids whose tasks are spared, ended by 0
// (null for none). "TKBD" is always spared. Returns once the NVRAM task has
// acknowledged (waiting without limit), or after the walk when there is no
// "TNVR" item.
void U_SHUTDOWN_vShutdown(const FOURCHARID* pfcidNoKillList);

// The same walk within nWaitMs in all: each task waits at most its 500 ms
// and never into the last U_SHUTDOWN_NVRAM_SHARE_MS, which are the NVRAM
// task's (tasks the time no longer reaches are not asked, with a log line).
// TRUE when the NVRAM task answered in time. For a stop by signal, which
// must end within its limit whatever a task does.
BOOLEAN U_SHUTDOWN_bShutdownWithin(const FOURCHARID* pfcidNoKillList, S32 nWaitMs);

// Asks the NVRAM task to save the settings now, as at shutdown (it also stops
// its periodic saves), and waits at most nWaitMs for the answer. FALSE when
// there is no NVRAM task, no message block, a shutdown walk kept running
// throughout, or no answer came in time. For an exit that is no power-off:
// a signal or the window closed.
BOOLEAN U_SHUTDOWN_bSaveSettings(S32 nWaitMs);

// How long one task may take to acknowledge, in milliseconds.
constexpr S32 U_SHUTDOWN_TASK_WAIT_MS = 500;
// What a walk within a time limit keeps for the NVRAM task's save.
constexpr S32 U_SHUTDOWN_NVRAM_SHARE_MS = 1500;
