// Task body of ALARMTASK.
#pragma once

void T_ALARM_vMain(void);
// The countdown timer's check, once a second from the info task's beat. The
// countdown timer comes with the alarm task; until then there is nothing to
// check.
void T_ALARM_vCheckTimer(void);
