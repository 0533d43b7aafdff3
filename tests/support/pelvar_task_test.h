// Helpers for tests that run a task's handlers on the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "pelvar_test.h"

// Hands every message waiting in the mailbox to the task's handler and
// disposes of it, as the task's loop would.
inline void pelvar_test_pump(MBOX mbox, void (*pfnHandle)(GENERIC_MESSAGE*)) {
  while (RTXCMSG* p = L_MBOX_Receive(mbox)) {
    pfnHandle(reinterpret_cast<GENERIC_MESSAGE*>(p));
    H_MEMORY_vDumpMail(p);
  }
}

// Takes every message waiting in the mailbox, describes each with f (a
// std::string from a GENERIC_MESSAGE*) and disposes of it; the descriptions
// that are not empty, separated by spaces.
template <typename F>
std::string pelvar_test_drain(MBOX mbox, F f) {
  std::string s;
  while (RTXCMSG* p = L_MBOX_Receive(mbox)) {
    const std::string one = f(reinterpret_cast<GENERIC_MESSAGE*>(p));
    if (!s.empty() && !one.empty()) s += ' ';
    s += one;
    H_MEMORY_vDumpMail(p);
  }
  return s;
}

// An S32 setting, or `absent` when it does not exist.
inline S32 pelvar_test_s32(const char (&id)[5], S32 absent) {
  S32 v = absent;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// The key clicks given since the last call: "G" good, "B" bad, "GB" both.
inline std::string pelvar_test_clicks() {
  std::string s;
  if (L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE) s += 'G';
  if (L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE) s += 'B';
  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  return s;
}

// A fresh base directory and an empty settings database for each test; the
// directory goes when the test ends.
class PelvarDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string m_dir;
};
