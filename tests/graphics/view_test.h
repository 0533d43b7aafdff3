// Registering layers with the view task's handler on the test's own thread.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ui/t_view.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "graphics/h_display.h"

// A registration as a client sends it, handed straight to the view task;
// the task's answer (registered or not).
inline BOOLEAN view_test_register(LAYER_ID layer, LAYER_ID where, DRAW_FUNCTION* fn, U32 user = 0,
                                  FOURCHARID display = 0, SPLIT_WINDOW_TYPE kind = SPLIT_FULL_WINDOW,
                                  FOURCHARID split = 0) {
  MSG_REGISTER_LAYER m;
  std::memset(&m, 0, sizeof m);
  m.header.Cmd = CMD_ID_REGISTER_LAYER;
  m.layer = layer;
  m.where_used = where;
  m.pDrawFunction = fn;
  m.fcidDisplayFlag = display;
  m.bDisplay = TRUE;
  m.user = user;
  m.eLocation = kind;
  m.fcidSplitControl = split;
  T_VIEW_vHandleMessage(&m.header);
  return m.flag;
}

// A fresh base directory, the headless screen and the view task running on
// its own thread; FALSE when it did not publish its mailbox within 5 s.
inline bool view_test_start_task() {
  pelvar_test_base();
  setenv("PELVAR_HEADLESS", "1", 1);
  H_DATABASE_vInit();
  H_DISPLAY_vInitScreen(0);
  L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
  TaskParams[VIEWTASK - 1].TParamStartFunction = T_VIEW_vMain;
  if (L_TASK_Start(VIEWTASK) != 0) return false;
  for (int i = 0; i < 2500; i++) {
    if (H_DATABASE_bFetch(FCID("TVUE"), nullptr, nullptr, nullptr)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}
