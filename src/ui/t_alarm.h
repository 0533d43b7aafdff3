// Task body of ALARMTASK.
#pragma once

void T_ALARM_vMain(void);
