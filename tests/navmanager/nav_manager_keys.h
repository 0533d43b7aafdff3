// The keys a manager test presses, the answers it gives and the tones they
// give back.
#pragma once

#include <gtest/gtest.h>

#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_conf.h"
#include "navmanager/t_nav_group.h"
#include "ui/u_keyboard.h"

// The accept and refusal tones given since the last look, and the redraws
// asked for.
struct ToneCount {
  int good = 0, bad = 0, redraw = 0;
};
inline ToneCount Tones() {
  ToneCount t;
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == 0) t.good++;
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == 0) t.bad++;
  while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) t.redraw++;
  return t;
}
inline MSG_KEY_CHANGE NavKeyDown(U32 key, CURSOR_POSITION c = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = c;
  return k;
}
// A key pressed in the manager window.
inline BOOLEAN Press(U32 key, CURSOR_POSITION c = CURSOR_UP) {
  const MSG_KEY_CHANGE k = NavKeyDown(key, c);
  return T_NAV_GROUP_bHandleKeys(&k);
}
// Answers the question shown: Yes is the right key, No the left one.
inline void Answer(bool bYes) {
  const MSG_KEY_CHANGE k = NavKeyDown(KEY_MASK_CURSOR, bYes ? CURSOR_EAST : CURSOR_WEST);
  ASSERT_TRUE(T_NAV_CONF_bHandleKeys(&k));
}
