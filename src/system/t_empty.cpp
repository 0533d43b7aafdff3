// Task bodies that have no work on this unit: each ends its own task at
// once; rtxcbug returns.
#include "system/t_empty.h"

#include "kernel/l_task.h"

// Supplies the bodies of tasks that do nothing. Each T_ body makes a single kernel call,
// L_TASK_Terminate(0), and touches no mailbox, semaphore or shared data, so it takes no mail and
// its start order has no effect on the others. rtxcbug differs from them: it is an ordinary empty
// function, so its caller simply carries on.
void rtxcbug(void) {}

void T_DUMMY_vMain(void) { L_TASK_Terminate(0); }
void T_BAROMETER_vMain(void) { L_TASK_Terminate(0); }
void T_ACC_COMM_vMain(void) { L_TASK_Terminate(0); }
void T_BOBREL_vMain(void) { L_TASK_Terminate(0); }
void T_3D_HISTORY_vMain(void) { L_TASK_Terminate(0); }
void T_3D_PROCESS_vMain(void) { L_TASK_Terminate(0); }
void T_DEVELOPMENT_vMain(void) { L_TASK_Terminate(0); }
void T_3D_HISTORY_RENDER_vMain(void) { L_TASK_Terminate(0); }
void T_DOWNRIGGER_vMain(void) { L_TASK_Terminate(0); }
void T_BATHYMETRY_vMain(void) { L_TASK_Terminate(0); }
void T_GATEWAY_vMain(void) { L_TASK_Terminate(0); }
void T_GATEWAY_NAV_vMain(void) { L_TASK_Terminate(0); }
void T_SOUND_vMain(void) { L_TASK_Terminate(0); }
void T_XMWEATHER_vMain(void) { L_TASK_Terminate(0); }
void T_XMWEATHER_DATA_vMain(void) { L_TASK_Terminate(0); }
void T_SOCKET_vMain(void) { L_TASK_Terminate(0); }
void T_XDUCERID_vMain(void) { L_TASK_Terminate(0); }
void T_MSSCONTROL_vMain(void) { L_TASK_Terminate(0); }
void T_MSS_UPDATER_vMain(void) { L_TASK_Terminate(0); }
void T_MSSBCAST_vMain(void) { L_TASK_Terminate(0); }
