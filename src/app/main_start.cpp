// Process bring-up: Main starts the core services and the task set.
#include "app/main_start.h"

#include <stdlib.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_fs.h"
#include "kernel/l_task.h"
#include "platform/dd_power.h"
#include "app/h_platform.h"
#include "platform/h_tick.h"
#include "platform/u_reset.h"
#include "system/u_shutdown.h"

void H_DATABASE_vInit(void);
void H_DATABASE_vSeedFromEnvironment(void);
void U_CONVERT_vInitialiseConversionUtility(void);

namespace {

struct MailboxBinding {
  MBOX mbox;
  SEMA sema;
};

// The mailboxes bound to their semaphores before any task starts.
const MailboxBinding s_bindings[] = {
    {M_COM1A, SEMA_MBOX_COM1A},
    {M_DUMMY, SEMA_MBOX_DUMMY},
    {M_DISPLAY, SEMA_MBOX_DISPLAY},
    {M_VIEW, SEMA_MBOX_VIEW},
    {M_VIEWKEY, SEMA_MBOX_VIEWKEY},
    {M_ADC, SEMA_MBOX_ADC},
    {M_KEYB, SEMA_MBOX_KEYB},
    {M_SPEED, SEMA_MBOX_SPEED},
    {M_INFO, SEMA_MBOX_INFO},
    {M_PROCESS, SEMA_MBOX_PROCESS},
    {M_PING, SEMA_MBOX_PING},
    {M_CHART, SEMA_MBOX_CHART},
    {M_NVRAM, SEMA_MBOX_NVRAM},
    {M_MENU, SEMA_MBOX_MENU},
    {M_NAV, SEMA_MBOX_NAV},
    {M_STARTUP, SEMA_MBOX_STARTUP},
    {M_TONE, SEMA_MBOX_TONE},
    {M_NMEA, SEMA_MBOX_NMEA},
    {M_ALARM, SEMA_MBOX_ALARM},
    {M_PCCOM, SEMA_MBOX_PCC},
    {M_BAROMETER, SEMA_MBOX_BAR},
    {M_ACCESSORY, SEMA_MBOX_ACC},
    {M_WTEMP, SEMA_MBOX_WTEMP},
    {M_BATTERY, SEMA_MBOX_BATT},
    {M_INLINETEST, SEMA_MBOX_INLINETEST},
    {M_ACC_COMM, SEMA_MBOX_ACC_COMM},
    {M_MMC, SEMA_MBOX_MMC},
    {M_BOBREL, SEMA_MBOX_BOBREL},
    {M_HISTORY, SEMA_MBOX_HISTORY},
    {M_BUTTON, SEMA_MBOX_BUTTON},
    {M_CHART_INFO, SEMA_MBOX_CHART_INFO},
    {M_3D_HISTORY, SEMA_MBOX_3D_HISTORY},
    {M_3D_PROCESS, SEMA_MBOX_3D_PROCESS},
    {M_DEVELOPMENT, SEMA_MBOX_DEVELOPMENT},
    {M_3D_RENDER, SEMA_MBOX_3D_RENDER},
    {M_DOWNRIGGER, SEMA_MBOX_DOWNRIGGER},
    {M_BATHYMETRY, SEMA_MBOX_BATHYMETRY},
    {M_CHART3D, SEMA_MBOX_CHART3D},
    {M_HTML, SEMA_MBOX_HTML},
    {M_GATEWAY, SEMA_MBOX_GATEWAY},
    {M_GATEWAY_NAV, SEMA_MBOX_GATEWAY_NAV},
    {M_ETHERNET, SEMA_MBOX_ETHERNET},
    {M_SOUND, SEMA_MBOX_SOUND},
    {M_SLPD, SEMA_MBOX_SLPD},
    {M_GMSG, SEMA_MBOX_GMSG},
    {M_GMSG_TEST, SEMA_MBOX_GMSG_TEST},
    {M_SLPCLIENT, SEMA_MBOX_SLPCLIENT},
    {M_SUDPIN, SEMA_MBOX_SUDPIN},
    {M_SUDPOUT, SEMA_MBOX_SUDPOUT},
    {M_RADAR, SEMA_MBOX_RADAR},
    {M_RADAR_DATA, SEMA_MBOX_RADAR_DATA},
    {M_RADAR_SERVER, SEMA_MBOX_RADAR_SERVER},
    {M_RADAR_CLIENT, SEMA_MBOX_RADAR_CLIENT},
    {M_ETHUPDATE, SEMA_MBOX_ETH_UPDATER},
    {M_NETPING, SEMA_MBOX_NETPING_RECEIVE},
    {M_BT_REMOTE, SEMA_MBOX_BTREMOTE},
    {M_RADAR_SERVER_TCP, SEMA_MBOX_RADAR_SERVER_TCP},
    {M_SYSTIME_EDIT, SEMA_MBOX_SYSTIME_EDIT},
};
static_assert(sizeof s_bindings / sizeof s_bindings[0] == 58);

// The tasks Main starts once the start-up task has brought up its own.
const TASK s_startOrder[] = {26, 43, 47, 54, 51, 52, 53, 55, 56, 68, 18, 10, 23, 9,  28, 13, 39, 40, 16,
                             32, 19, 20, 25, 21, 24, 31, 12, 60, 67, 11, 30, 57, 58, 59, 61, 62, 63, 69};
static_assert(sizeof s_startOrder / sizeof s_startOrder[0] == 38);

// How long a signal exit's shutdown walk may take, the NVRAM task's save
// included.
constexpr S32 SIGNAL_SHUTDOWN_WAIT_MS = L_LOG_SIGNAL_EXIT_LIMIT_MS - 1000;

[[noreturn]] void vResetUnit(void) { U_RESET_vReset(FALSE, FALSE); }

// A stop by signal (or the window closed) is a power-off: every task is sent
// its shutdown message (a running sonar recording is closed by it), then
// the NVRAM task saves what changed since its last save. The tasks a
// power-off stops last, after the walk, are left running: the process ends
// right after.
void vShutdownBeforeSignalExit(int) {
  static const FOURCHARID noKillList[] = {FCID("TDSP"), FCID("TKBD"), FCID("TSND"), FCID("TMSG"),
                                          FCID("TSLP"), FCID("TETH"), 0};
  U_SHUTDOWN_bShutdownWithin(noKillList, SIGNAL_SHUTDOWN_WAIT_MS);
}

}  // namespace

void Main(void) {
  // What the kernel needs from the floors above it.
  L_LOG_vSetReset(vResetUnit);
  L_UTILS_vSetDateSetter(DD_CLOCK_vSetSysDate);
  H_DATABASE_vInit();
  H_DATABASE_vSeedFromEnvironment();
  L_LOG_vSetBeforeSignalExit(vShutdownBeforeSignalExit);
  srand(static_cast<unsigned>(time(nullptr)));
  H_PLATFORM_vSetup();
  H_TICK_vSetup(1000);
  for (const MailboxBinding& b : s_bindings) L_MBOX_DefineSema(b.mbox, b.sema);
  U_CONVERT_vInitialiseConversionUtility();
  LS_sync_vInit();
  L_TASK_Start(UARTTASK);
  L_TASK_Start(STARTTASK);
  L_OPTIONS_vWaitStartupTaskInitialized();
  for (TASK t : s_startOrder) L_TASK_Start(t);
  for (;;) sleep(3600);
}

int PELVAR_nMain(int argc, char** argv) {
  L_LOG_vInit();
  signal(SIGPIPE, SIG_IGN);
  log_me("%s start", PELVAR_MODEL_CODE);
  L_OPTIONS_vParse(argc, argv);
  Main();
  log_me("main exited");
  return 0;
}
