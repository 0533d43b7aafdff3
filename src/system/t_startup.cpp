// The start-up task: brings up the tasks it owns, then tells every task to
// run 8 seconds after start.
#include "system/t_startup.h"

#include <unistd.h>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "system/h_memory.h"

namespace {

// The mailboxes told CMD_ID_RUN_SYSTEM, in this order.
const MBOX mboxTaskMailboxes[] = {
    M_DISPLAY,      M_KEYB,          M_MENU,       M_NVRAM,      M_VIEWKEY,     M_VIEW,    M_COM1A,   M_INLINETEST,
    M_TONE,         M_INFO,          M_ACCESSORY,  M_SPEED,      M_MMC,         M_CHART,   M_CHART3D, M_HTML,
    M_NAV,          M_CHART_INFO,    M_NMEA,       M_ALARM,      M_PCCOM,       M_WTEMP,   M_BATTERY, M_BUTTON,
    M_PING,         M_PROCESS,       M_HISTORY,    M_NETPING,    M_RADAR,       M_RADAR_DATA, M_RADAR_SERVER,
    M_RADAR_SERVER_TCP, M_RADAR_CLIENT, M_GLIDRA,  M_SYSTIME_EDIT, M_BT_REMOTE};
// The list has no end marker and is walked by its size. The fixed count turns an entry added or
// lost by accident into a build error, so change both together.
static_assert(sizeof mboxTaskMailboxes / sizeof mboxTaskMailboxes[0] == 36);

constexpr TICKS START_DELAY_MS = 8000;

// Starts a task with priority 2 so that it initialises before this task
// goes on, then gives it back its own priority.
void T_STARTUP_vExecWithHighPriority(TASK task) {
  // Read before the priority is raised, as this value is what gets restored below. A result of 0
  // or less is no priority to go back to, and the task then stays at 2.
  ERC old = L_TASK_GetPriority(task);
  L_TASK_SetPriority(task, 2);
  L_TASK_Start(task);
  usleep(100);
  if (old > 0) L_TASK_SetPriority(task, static_cast<PRIORITY>(old));
}

// Each mailbox gets a message of its own, because a receiver disposes of what it takes; one shared
// block would be disposed of many times.
void T_STARTUP_vStartSystem(void) {
  for (MBOX mbox : mboxTaskMailboxes) {
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    msg->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(mbox, msg, 3, 0);
  }
  log_me("system started");
}

}  // namespace

void T_STARTUP_vMain(void) {
  T_STARTUP_vExecWithHighPriority(DISPTASK);
  T_STARTUP_vExecWithHighPriority(VIEWTASK);
  T_STARTUP_vExecWithHighPriority(ADCTASK);
  T_STARTUP_vExecWithHighPriority(VIEWKEYTASK);
  T_STARTUP_vExecWithHighPriority(NVRTASK);
  T_STARTUP_vExecWithHighPriority(KBDTASK);
  T_STARTUP_vExecWithHighPriority(MENUTASK);
  bStartupTaskInitialized = TRUE;

  TIMER_INFO* startTimer = L_TIMER_Start(nullptr, START_DELAY_MS, 0, SEMA_TIMER_STARTUP);
  if (!startTimer) log_me("start-up timer unavailable: starting the system now");
  // Without a timer no start signal would ever come, so the broadcast goes out at once and the
  // flag is already set when the loop begins.
  bool started = startTimer == nullptr;
  if (started) T_STARTUP_vStartSystem();
  static const SEMA waitList[] = {SEMA_MBOX_STARTUP, SEMA_TIMER_STARTUP, 0};
  for (;;) {
    ERC which = L_SEMA_WaitMultiple(waitList);
    // The flag keeps the broadcast to one per run, even if the semaphore is signalled again.
    if (which == SEMA_TIMER_STARTUP && !started) {
      started = true;
      T_STARTUP_vStartSystem();
    } else if (which == SEMA_MBOX_STARTUP) {
      while (RTXCMSG* msg = L_MBOX_Receive(M_STARTUP)) H_MEMORY_vDumpMail(msg);
    }
  }
}
