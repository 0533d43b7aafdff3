// The task table: stack size, priority and body of tasks 1..69.
#include "kernel/l_task.h"
#include "chart/t_chart.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_info.h"
#include "network/t_gmsg.h"
#include "ui/t_display.h"
#include "ui/t_view.h"
#include "ui/t_viewkey.h"
#include "motorlink/t_glidra.h"
#include "nav/t_nav.h"
#include "network/t_eth_updater.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "network/t_slpd.h"
#include "network/t_slptest.h"
#include "network/t_sudp_in.h"
#include "network/t_sudp_out.h"
#include "nmea/t_ethbcast.h"
#include "nmea/t_nmea.h"
#include "pilotbook/t_html.h"
#include "radar/t_radar.h"
#include "radar/t_radar_client.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_server.h"
#include "serial/t_acc.h"
#include "serial/t_btremote.h"
#include "serial/t_inlinetest.h"
#include "serial/t_pcc.h"
#include "serial/t_uart.h"
#include "sonar/t_battery.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process.h"
#include "sonar/t_net_ping_receive.h"
#include "sonar/t_read_record_pingdata.h"
#include "sonar/t_speed.h"
#include "sonar/t_temp.h"
#include "sonarview/t_n_history.h"
#include "storage/t_mmc.h"
#include "system/t_adc.h"
#include "system/t_empty.h"
#include "system/t_nvram.h"
#include "ui/t_startup.h"
#include "ui/t_alarm.h"
#include "ui/t_button.h"
#include "ui/t_info.h"
#include "ui/t_keyboard.h"
#include "ui/t_menu.h"
#include "ui/t_tone.h"

// Gives the kernel the stack size, priority and body for each task number; nothing runs from here
// by itself. The row's place is the task's number, counted from 1, so a row added or moved in the
// middle would shift the tasks behind it, while the start lists elsewhere use bare numbers. For
// example, the 13 in Main's start order means the thirteenth row: T_CHART_vMain with stack 20480
// and priority 100. Being listed does not start a task: Main starts UARTTASK and STARTTASK, waits
// for the start-up task, then starts 38 more by number. The array bound is NUM_TASKS, so a surplus
// row does not compile.
TASK_PARAM TaskParams[NUM_TASKS] = {
    {2048, 90, rtxcbug},  // 1 RTXCBUG
    {1024, 70, T_UART_vMain},  // 2 UARTTASK
    {1024, 100, T_DUMMY_vMain},  // 3 DUMMYTASK
    {1024, 100, T_DISPLAY_vMain},  // 4 DISPTASK
    {8192, 100, T_VIEW_vMain},  // 5 VIEWTASK
    {512, 98, T_VIEWKEY_vMain},  // 6 VIEWKEYTASK
    {1024, 90, T_ADC_vMain},  // 7 ADCTASK
    {2048, 95, T_KEYBOARD_vMain},  // 8 KBDTASK
    {1024, 100, T_SPEED_vMain},  // 9 SPEEDTASK
    {1024, 100, T_INFO_vMain},  // 10 INFOTASK
    {2048, 81, T_N_PROCESS_vMain},  // 11 PROCESSTASK
    {2048, 100, T_N_PING_vMain},  // 12 PINGTASK
    {20480, 100, T_CHART_vMain},  // 13 CHARTTASK
    {1024, 100, T_NVRAM_vMain},  // 14 NVRTASK
    {4098, 98, T_MENU_vMain},  // 15 MENUTASK
    {16384, 98, T_NAV_vMain},  // 16 NAVTASK
    {2048, 95, T_STARTUP_vMain},  // 17 STARTTASK
    {1024, 92, T_TONE_vMain},  // 18 TONETASK
    {4096, 70, T_NMEA_vMain},  // 19 NMEATASK
    {1024, 100, T_ALARM_vMain},  // 20 ALARMTASK
    {2048, 100, T_PCC_vMain},  // 21 PCCTASK
    {1024, 100, T_BAROMETER_vMain},  // 22 BARTASK
    {512, 100, T_ACC_vMain},  // 23 ACCTASK
    {1024, 100, T_TEMP_vMain},  // 24 WTEMPTASK
    {1024, 100, T_BATTERY_vMain},  // 25 BATTTASK
    {4096, 100, T_INLINETEST_vMain},  // 26 INLINETESTTASK
    {512, 80, T_ACC_COMM_vMain},  // 27 ACCCOMM
    {4096, 100, T_MMC_vMain},  // 28 MMCTASK
    {1024, 100, T_BOBREL_vMain},  // 29 BOBRELTASK
    {2048, 100, T_N_HISTORY_vMain},  // 30 HISTORYTASK
    {512, 100, T_BUTTON_vMain},  // 31 BUTTONTASK
    {32768, 100, T_CHART_INFO_vMain},  // 32 CHARTINFOTASK
    {4096, 100, T_3D_HISTORY_vMain},  // 33 HISTORY3DTASK
    {4096, 100, T_3D_PROCESS_vMain},  // 34 PROCESS3DTASK
    {1024, 100, T_DEVELOPMENT_vMain},  // 35 DEVELOPMENTTASK
    {4096, 100, T_3D_HISTORY_RENDER_vMain},  // 36 RENDER3DTASK
    {1024, 100, T_DOWNRIGGER_vMain},  // 37 DOWNRIGGERTASK
    {2048, 100, T_BATHYMETRY_vMain},  // 38 BATHYMETRYTASK
    {32768, 100, T_CHART_3D_vMain},  // 39 CHART3DTASK
    {8192, 100, T_HTML_vMain},  // 40 HTMLTASK
    {2048, 100, T_GATEWAY_vMain},  // 41 GATEWAYTASK
    {2048, 100, T_GATEWAY_NAV_vMain},  // 42 GATEWAYNAVTASK
    {2048, 80, T_ETHERNET_vMain},  // 43 ETHERNETTASK
    {1024, 92, T_SOUND_vMain},  // 44 SOUNDTASK
    {16384, 100, T_XMWEATHER_vMain},  // 45 XMWEATHERTASK
    {2048, 100, T_XMWEATHER_DATA_vMain},  // 46 XMWEATHERDATATASK
    {16384, 90, T_SLPD_vMain},  // 47 SLPDTASK
    {16384, 100, T_SLPTEST_vMain},  // 48 SLPTESTTASK
    {4096, 100, T_SOCKET_vMain},  // 49 SOCKETTASK
    {4096, 60, T_XDUCERID_vMain},  // 50 XIDTASK
    {4096, 90, T_GMSG_vMain},  // 51 GMSGTASK
    {4096, 90, T_GMSG_vSocketMain},  // 52 GMSGSOCKETTASK
    {8192, 100, T_GMSG_vTestMain},  // 53 GMSGTESTTASK
    {16384, 100, T_SLP_CLIENT_vMain},  // 54 SLPCLIENTTASK
    {2048, 100, T_SUDP_IN_vMain},  // 55 SUDPIN
    {2048, 100, T_SUDP_OUT_vMain},  // 56 SUDPOUT
    {2048, 100, T_RADAR_vMain},  // 57 RADARTASK
    {1024, 100, T_RADAR_DATA_vMain},  // 58 RADARDATATASK
    {2048, 85, T_RADAR_SERVER_vMain},  // 59 RADARSERVERTASK
    {2048, 100, T_READ_RECORD_PINGDATA_vMain},  // 60 PINGRECORDREADTASK
    {1024, 100, T_RADAR_CLIENT_vMain},  // 61 RADARCLIENTTASK
    {32768, 97, T_ETHBCAST_vMain},  // 62 ETHBCASTTASK
    {16384, 100, T_ETH_UPDATER_vMain},  // 63 ETHUPDATERTASK
    {4096, 60, T_MSSCONTROL_vMain},  // 64 MSSCONTROLTASK
    {32768, 99, T_MSS_UPDATER_vMain},  // 65 MSSUPDATERTASK
    {32768, 97, T_MSSBCAST_vMain},  // 66 MSSBCASTTASK
    {2048, 100, T_NET_PING_RECEIVE_vMain},  // 67 NETPINGRECEIVETASK
    {16384, 100, T_GLIDRA_vMain},  // 68 GLIDRATASK
    {2048, 90, T_BTREMOTE_vMain},  // 69 BTREMOTETASK
};
