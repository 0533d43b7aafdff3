// A stand-in for the networked rotating 360 unit, for trying the unit's
// display side on a PC (PELVAR_MSS_TEST=1): the unit's answers are read as
// lines "ITEM=value" from the FIFO /tmp/mss360 of the board and written as
// the unit would write them; the requests the display writes to the unit
// ("YMDR" deploy, "YMRR" retract, "YSPL" sweep) are logged as the unit sees
// them ("mss test: YMRR 1"). Only the unit's own items are taken; any other
// line is logged and skipped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "platform/dd_board.h"
#include "sonarview/t_n_history_mss_state.h"
#include "system/h_database.h"

namespace {

// The items the unit itself writes.
const char* const kUnitItems[] = {"YMSS", "MSSS", "YMSE", "YBMT", "YMSM", "MBMS", "YBT2", "MHBT"};
// The requests the display sends it.
const char* const kRequests[] = {"YMDR", "YMRR", "YSPL"};
constexpr size_t LINE_MAX_CHARS = 32;
constexpr TICKS POLL_MS = 50;

bool bUnitItem(const std::string& id) {
  for (const char* p : kUnitItems)
    if (id == p) return true;
  return false;
}

void vTakeLine(const std::string& line) {
  const size_t eq = line.find('=');
  char* end = nullptr;
  const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  errno = 0;
  const long long v = std::strtoll(value.c_str(), &end, 10);
  if (eq != 4 || !bUnitItem(line.substr(0, 4)) || value.empty() || *end != 0 || errno != 0 || v < -2147483648LL ||
      v > 4294967295LL) {
    log_me("mss test: line \"%.32s\" skipped", line.c_str());
    return;
  }
  const char id[5] = {line[0], line[1], line[2], line[3], 0};
  log_me("mss test: %s=%lld", id, v);
  H_DATABASE_bUpdateValueU32(FCID(id), static_cast<U32>(v), P_NORMAL);
}

// The requests seen so far, logged on each change.
void vWatchRequests(U32 (&last)[3], bool (&seen)[3]) {
  for (size_t i = 0; i < 3; i++) {
    const char* r = kRequests[i];
    const char id[5] = {r[0], r[1], r[2], r[3], 0};
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) continue;
    if (seen[i] && last[i] == v) continue;
    seen[i] = true;
    last[i] = v;
    log_me("mss test: %s %u", id, (unsigned)v);
  }
}

void vRun(void) {
  const std::string path = DD_BOARD_sPath("/tmp/mss360");
  mkfifo(path.c_str(), 0600);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    log_me("mss test: cannot open %s", path.c_str());
    return;
  }
  log_me("mss test: reading %s", path.c_str());
  U32 last[3] = {};
  bool seen[3] = {};
  std::string line;
  for (;;) {
    char buf[64];
    const ssize_t n = read(fd, buf, sizeof buf);
    for (ssize_t i = 0; i < n; i++) {
      if (buf[i] == '\n') {
        vTakeLine(line);
        line.clear();
      } else if (line.size() < LINE_MAX_CHARS) {
        line += buf[i];
      }
    }
    vWatchRequests(last, seen);
    if (n <= 0) L_CLOCK_Sleep(POLL_MS);
  }
}

}  // namespace

void T_N_HISTORY_vStartMSSTestUnit(void) {
  const char* env = getenv("PELVAR_MSS_TEST");
  if (!env || std::strcmp(env, "1") != 0) return;
  std::thread(vRun).detach();
}
