// The processing task (PROCESSTASK, mailbox M_PROCESS, directory item
// "TSNR"). For now it takes every ping handed to it and returns its
// descriptor to the free queue at once, so that the pool keeps circulating;
// the processing chain comes later.
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

// The speed of sound in water, metres per second (1463 at start).
extern U32 g_u32SpeedOfSoundInWater;

void T_N_PROCESS_vMain(void);
// One mailbox message: every descriptor it carries goes back to the free
// queue. FALSE once CMD_ID_SHUTDOWN has been handled.
BOOLEAN T_N_PROCESS_bHandleMessage(GENERIC_MESSAGE* pMsg);
