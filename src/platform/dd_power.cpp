// Power-off and the calendar clock of the board.
#include "platform/dd_power.h"

#include <time.h>

#include <atomic>

#include "kernel/l_log.h"

namespace {

// Ends the process on power-off and keeps the last requested date as UTC seconds, leaving the host
// clock alone. The value is atomic, so a reader on another thread never sees half of an update.
std::atomic<S64> s_lastDate{0};

}  // namespace

void DD_POWER_vShutdown(void) { lm_exit(__FILE__, __LINE__, 10); }

void DD_CLOCK_vSetSysDate(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  s_lastDate = static_cast<S64>(timegm(&tm));
  log_me("system date %4d.%02d.%02d-%02d:%02d:%02d UTC requested (the host clock is left as it is)", year, month, day,
         hour, minute, second);
}

S64 DD_CLOCK_s64LastSetDate(void) { return s_lastDate.load(); }
