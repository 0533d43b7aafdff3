// A GPS standing still for whole-program tests: the NMEA sentences of a
// fix at a place, and a feed that answers them (with any further sentences,
// a compass heading say) on a serial line while it lives, so that the unit
// keeps its fix while a test looks and presses keys.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "app_support.h"

// RMC and GGA of a valid fix at the Mercator point, not moving.
inline std::string AppStillFix(POINT mm) { return AppChartFix(mm.x, mm.y, 0.0, 0); }

// A compass heading (degrees true: no deviation, no variation).
inline std::string AppCompassHeading(double deg) {
  char body[48];
  std::snprintf(body, sizeof body, "HCHDG,%.1f,0.0,E,0.0,E", deg);
  return AppNmeaSentence(body);
}

// The sentences answered on the line every 300 ms (at most 30 minutes).
class AppGpsFeed {
 public:
  AppGpsFeed(AppSerialLine& uart, const std::string& sentences) : m_uart(uart), m_text(sentences) {
    m_thread = std::thread([this] {
      for (int i = 0; i < 6000 && m_run; i++) {
        std::string text;
        {
          std::lock_guard<std::mutex> hold(m_lock);
          text = m_text;
        }
        m_uart.Answer(4800, text);
        AppSleep(300);
      }
    });
  }
  ~AppGpsFeed() {
    m_run = false;
    m_thread.join();
  }
  AppGpsFeed(const AppGpsFeed&) = delete;
  AppGpsFeed& operator=(const AppGpsFeed&) = delete;
  void Set(const std::string& sentences) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_text = sentences;
  }

 private:
  AppSerialLine& m_uart;
  std::mutex m_lock;
  std::string m_text;
  std::atomic<bool> m_run{true};
  std::thread m_thread;
};
