// Task body of NMEATASK.
#pragma once

#include "common/db_msg.h"

void T_NMEA_vMain(void);
// Subscribes to the system state "CCST" and reports a simulation state
// already set.
void T_NMEA_vInit(void);
// One message of the task's mailbox (the caller releases it): a change of
// "CCST" to the simulation (4) or point-of-sale (6) state tells the
// navigation task that positions will come (semaphore 111), once.
void T_NMEA_vHandleMessage(GENERIC_MESSAGE* pMsg);
