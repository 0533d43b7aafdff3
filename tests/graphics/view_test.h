// Registering layers with the view task's handler on the test's own thread.
#pragma once

#include <cstring>

#include "graphics/t_view.h"
#include "graphics/u_view.h"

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
