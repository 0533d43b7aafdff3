// Task body of BTREMOTETASK, and the remote's commands to other tasks.
#pragma once

void T_BTREMOTE_vMain(void);
// The remote's man-overboard command: signals the navigation task's
// man-overboard semaphore (101), as a long press of GOTO does.
void T_BTREMOTE_vMOB(void);
