// Task bodies that have no work on this unit.
#pragma once

// Declares the idle task bodies and rtxcbug, all without parameters or result; the T_ functions
// end the calling task, so call them as task bodies, while rtxcbug may be called from anywhere.
void rtxcbug(void);
void T_DUMMY_vMain(void);
void T_BAROMETER_vMain(void);
void T_ACC_COMM_vMain(void);
void T_BOBREL_vMain(void);
void T_3D_HISTORY_vMain(void);
void T_3D_PROCESS_vMain(void);
void T_DEVELOPMENT_vMain(void);
void T_3D_HISTORY_RENDER_vMain(void);
void T_DOWNRIGGER_vMain(void);
void T_BATHYMETRY_vMain(void);
void T_GATEWAY_vMain(void);
void T_GATEWAY_NAV_vMain(void);
void T_SOUND_vMain(void);
void T_XMWEATHER_vMain(void);
void T_XMWEATHER_DATA_vMain(void);
void T_SOCKET_vMain(void);
void T_XDUCERID_vMain(void);
void T_MSSCONTROL_vMain(void);
void T_MSS_UPDATER_vMain(void);
void T_MSSBCAST_vMain(void);
