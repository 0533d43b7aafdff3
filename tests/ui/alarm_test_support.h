// Helpers of the alarm tests: the alarm task's handlers run on the test's
// thread, the view, keyboard, menu and tone tasks are played by their
// mailboxes, whose messages are read back as short strings, and the alarm
// clock is a number the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

namespace alarm_test {

// The alarm clock of the test.
inline U32 g_now = 0;
inline U32 Now(void) { return g_now; }

inline void Publish(const char (&id)[5], MBOX mbox) {
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID(id), (U32)mbox, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
}

// Every message of the mailbox, each described by f, separated by spaces.
template <typename F>
std::string Drain(MBOX mbox, F f) {
  return pelvar_test_drain(mbox, f);
}

// Layers registered (+) and withdrawn (-).
inline std::string Layers() {
  return Drain(M_VIEW, [](GENERIC_MESSAGE* g) {
    if (g->Cmd == CMD_ID_REGISTER_LAYER) return "+" + std::to_string(reinterpret_cast<MSG_REGISTER_LAYER*>(g)->layer);
    if (g->Cmd == CMD_ID_UNREGISTER_LAYER)
      return "-" + std::to_string(reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer);
    return std::string("?");
  });
}

// Keys registered for the alarm task (+mask/state) and given back (-mask).
inline std::string Keys() {
  return Drain(M_KEYB, [](GENERIC_MESSAGE* g) {
    char buf[40];
    if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(g);
      EXPECT_EQ(r->mailbox, M_ALARM);
      EXPECT_EQ(r->usage, REGISTER_ALARM);
      EXPECT_EQ(r->cursor_mode, CURSOR_8);
      std::snprintf(buf, sizeof buf, "+%x/%d", (unsigned)r->keys, (int)r->state);
    } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      auto* u = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(g);
      EXPECT_EQ(u->mailbox, M_ALARM);
      std::snprintf(buf, sizeof buf, "-%x", (unsigned)u->keys);
    } else if (g->Cmd == CMD_ID_PASS_ON_KEY) {
      // A key passed on: ">" to the next registration, ">m" to the menu's alone.
      auto* k = reinterpret_cast<MSG_PASS_ON_KEY*>(g);
      EXPECT_EQ(k->from, M_ALARM);
      std::snprintf(buf, sizeof buf, ">%s%x", k->bMenuOnly ? "m" : "", (unsigned)k->key);
    } else {
      std::snprintf(buf, sizeof buf, "?");
    }
    return std::string(buf);
  });
}

// Menu items registered (+title) and removed (-title); "clear" for closing
// the menus.
inline std::string Menus() {
  return Drain(M_MENU, [](GENERIC_MESSAGE* g) {
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM)
      return "+" + std::string(reinterpret_cast<MSG_ADD_MENU_ITEM*>(g)->descriptor.pMenuName[0]);
    if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM)
      return "-" + std::string(reinterpret_cast<MSG_REMOVE_MENU*>(g)->pMenuName[0]);
    if (g->Cmd == CMD_ID_CLEAR_MENU) return std::string("clear");
    return std::string("?");
  });
}

// The tone requests: the standard sequence's number, or "c" and the custom
// burst's name in the test's table.
inline std::string Tones() {
  return Drain(M_TONE, [](GENERIC_MESSAGE* g) {
    auto* t = reinterpret_cast<MSG_PLAY_TONE*>(g);
    EXPECT_EQ(t->bAlarmTone, TRUE);
    if (t->StandardToneID != TONE_USE_CUSTOM) return std::to_string(t->StandardToneID);
    return std::string(t->pCustomTone ? "custom" : "none");
  });
}

// Hands every message of the alarm task's mailbox to its handler as its
// loop would; returns the commands seen ("58 60" ...).
inline std::string Pump() {
  std::string s;
  while (RTXCMSG* p = L_MBOX_Receive(M_ALARM)) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(p);
    if (!s.empty()) s += ' ';
    s += std::to_string(g->Cmd);
    if (!T_ALARM_bHandleMessage(g)) H_MEMORY_vDumpMail(p);
  }
  return s;
}

// The pop-up drawn as the view task draws it: what the user has seen.
inline void DrawPopUp() {
  // The screen's memory is the test's own: the memory pool is new in every test.
  static std::vector<U32> s_words(800 * 600 / 2);
  BITMAP screen;
  G_BUFFERS_pCreateBitmap(800, 600, &screen, s_words.data());
  T_ALARM_vDrawCurrentAlarm(&screen, nullptr);
}

// A key event handed to the alarm task, pressed at the pop-up on the screen
// (unless bSeen is false: pressed before it was drawn).
inline void Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, KEY_STATE state = KEY_DOWN, bool bSeen = true) {
  if (bSeen) DrawPopUp();
  auto* k = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  *k = MSG_KEY_CHANGE{};
  k->header.Cmd = CMD_ID_KEY_CHANGE;
  k->key = key;
  k->cursor = cursor;
  k->state = state;
  ASSERT_EQ(L_MBOX_Send(M_ALARM, k, EXTREMELY_HIGH_PRIORITY, 0), 0);
  Pump();
}

// Starts the alarm task's handling on the test's thread in a normal run: the
// other tasks' directory items point at their mailboxes, the alarm clock is
// the test's, and the start-up registrations are handled.
inline void StartAlarmTask() {
  U_CONVERT_vInitialiseConversionUtility();
  Publish("TVUE", M_VIEW);
  Publish("TKBD", M_KEYB);
  Publish("TTON", M_TONE);
  Publish("TMNU", M_MENU);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  g_now = 1000;
  T_ALARM_vSetClock(Now);
  T_ALARM_vInit();
  Pump();
}

// The alarm task started in a normal run, with the other tasks' directory
// items pointing at their mailboxes, and its start-up registrations read.
class AlarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    H_DATABASE_vInit();
    StartAlarmTask();
    Layers();
    Keys();
    Menus();
    pelvar_test_clicks();
  }
  void TearDown() override {
    T_ALARM_vSetClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string m_dir;
};

}  // namespace alarm_test
