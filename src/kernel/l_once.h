// One-time set-up of a kernel table whose check costs a single load once the
// set-up is done (std::call_once alone goes through the C library on every
// call, and the tables are checked on every kernel call).
#pragma once

#include <atomic>
#include <mutex>

class L_ONCE {
 public:
  template <typename F>
  void Run(F&& fnSetUp) {
    if (m_bDone.load(std::memory_order_acquire)) return;
    std::call_once(m_flag, [&] {
      fnSetUp();
      m_bDone.store(true, std::memory_order_release);
    });
  }

 private:
  std::once_flag m_flag;
  std::atomic<bool> m_bDone{false};
};
