// Task body of RADARCLIENTTASK.
#pragma once

#include "kernel/l_mbox.h"

void T_RADAR_CLIENT_vMain(void);
// Disposes of one message of mailbox 64: a received radar message
// (CMD_ID_SUDP_IN_RECEIVE) with its bytes.
void T_RADAR_CLIENT_vDispose(RTXCMSG* pMsg);
