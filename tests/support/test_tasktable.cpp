// Task table of the test programs: the real stack sizes and priorities,
// with no bodies; a test sets the body of each task it starts. The hooks
// of the lower floors are wired as in the unit, before main.
#include "app/wiring.h"
#include "kernel/l_task.h"

namespace {
[[maybe_unused]] const bool s_bWired = (APP_WIRING_vConnect(), true);
}  // namespace

TASK_PARAM TaskParams[NUM_TASKS] = {
    {2048, 90, nullptr},  // 1 RTXCBUG
    {1024, 70, nullptr},  // 2 UARTTASK
    {1024, 100, nullptr},  // 3 DUMMYTASK
    {1024, 100, nullptr},  // 4 DISPTASK
    {8192, 100, nullptr},  // 5 VIEWTASK
    {512, 98, nullptr},  // 6 VIEWKEYTASK
    {1024, 90, nullptr},  // 7 ADCTASK
    {2048, 95, nullptr},  // 8 KBDTASK
    {1024, 100, nullptr},  // 9 SPEEDTASK
    {1024, 100, nullptr},  // 10 INFOTASK
    {2048, 81, nullptr},  // 11 PROCESSTASK
    {2048, 100, nullptr},  // 12 PINGTASK
    {20480, 100, nullptr},  // 13 CHARTTASK
    {1024, 100, nullptr},  // 14 NVRTASK
    {4098, 98, nullptr},  // 15 MENUTASK
    {16384, 98, nullptr},  // 16 NAVTASK
    {2048, 95, nullptr},  // 17 STARTTASK
    {1024, 92, nullptr},  // 18 TONETASK
    {4096, 70, nullptr},  // 19 NMEATASK
    {1024, 100, nullptr},  // 20 ALARMTASK
    {2048, 100, nullptr},  // 21 PCCTASK
    {1024, 100, nullptr},  // 22 BARTASK
    {512, 100, nullptr},  // 23 ACCTASK
    {1024, 100, nullptr},  // 24 WTEMPTASK
    {1024, 100, nullptr},  // 25 BATTTASK
    {4096, 100, nullptr},  // 26 INLINETESTTASK
    {512, 80, nullptr},  // 27 ACCCOMM
    {4096, 100, nullptr},  // 28 MMCTASK
    {1024, 100, nullptr},  // 29 BOBRELTASK
    {2048, 100, nullptr},  // 30 HISTORYTASK
    {512, 100, nullptr},  // 31 BUTTONTASK
    {32768, 100, nullptr},  // 32 CHARTINFOTASK
    {4096, 100, nullptr},  // 33 HISTORY3DTASK
    {4096, 100, nullptr},  // 34 PROCESS3DTASK
    {1024, 100, nullptr},  // 35 DEVELOPMENTTASK
    {4096, 100, nullptr},  // 36 RENDER3DTASK
    {1024, 100, nullptr},  // 37 DOWNRIGGERTASK
    {2048, 100, nullptr},  // 38 BATHYMETRYTASK
    {32768, 100, nullptr},  // 39 CHART3DTASK
    {8192, 100, nullptr},  // 40 HTMLTASK
    {2048, 100, nullptr},  // 41 GATEWAYTASK
    {2048, 100, nullptr},  // 42 GATEWAYNAVTASK
    {2048, 80, nullptr},  // 43 ETHERNETTASK
    {1024, 92, nullptr},  // 44 SOUNDTASK
    {16384, 100, nullptr},  // 45 XMWEATHERTASK
    {2048, 100, nullptr},  // 46 XMWEATHERDATATASK
    {16384, 90, nullptr},  // 47 SLPDTASK
    {16384, 100, nullptr},  // 48 SLPTESTTASK
    {4096, 100, nullptr},  // 49 SOCKETTASK
    {4096, 60, nullptr},  // 50 XIDTASK
    {4096, 90, nullptr},  // 51 GMSGTASK
    {4096, 90, nullptr},  // 52 GMSGSOCKETTASK
    {8192, 100, nullptr},  // 53 GMSGTESTTASK
    {16384, 100, nullptr},  // 54 SLPCLIENTTASK
    {2048, 100, nullptr},  // 55 SUDPIN
    {2048, 100, nullptr},  // 56 SUDPOUT
    {2048, 100, nullptr},  // 57 RADARTASK
    {1024, 100, nullptr},  // 58 RADARDATATASK
    {2048, 85, nullptr},  // 59 RADARSERVERTASK
    {2048, 100, nullptr},  // 60 PINGRECORDREADTASK
    {1024, 100, nullptr},  // 61 RADARCLIENTTASK
    {32768, 97, nullptr},  // 62 ETHBCASTTASK
    {16384, 100, nullptr},  // 63 ETHUPDATERTASK
    {4096, 60, nullptr},  // 64 MSSCONTROLTASK
    {32768, 99, nullptr},  // 65 MSSUPDATERTASK
    {32768, 97, nullptr},  // 66 MSSBCASTTASK
    {2048, 100, nullptr},  // 67 NETPINGRECEIVETASK
    {16384, 100, nullptr},  // 68 GLIDRATASK
    {2048, 90, nullptr},  // 69 BTREMOTETASK
};
