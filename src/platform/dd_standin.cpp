// Stand-ins for the board's devices: created at platform set-up when missing.
#include "platform/dd_standin.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "platform/dd_board.h"

namespace {

enum class Kind { File, Fifo, Program };

struct StandIn {
  const char* pcPath;
  Kind kind;
  const char* pcText;  // initial contents of a file
};

// Battery 2000 (about 12 V), both temperature inputs 2400 (about 17 degrees
// C, so the transducer counts as connected), paddle wheel at rest, backlight
// off until the display task sets it, board revision 0 (standard table).
const StandIn s_standIns[] = {
    {"/dev/sonar0", Kind::File, "ok\n"},
    {"/dev/ainput0", Kind::File, "2000\n"},
    {"/dev/ainput1", Kind::File, "2400\n"},
    {"/dev/ainput2", Kind::File, "2400\n"},
    {"/dev/paddlewheel", Kind::File, "0\n"},
    {"/dev/buzzer0", Kind::File, ""},
    {"/dev/input/event6", Kind::Fifo, nullptr},
    {"/sys/class/backlight/lcd-bl/brightness", Kind::File, "0\n"},
    {"/sys/class/backlight/pwm-backlight/brightness", Kind::File, "0\n"},
    {"/sys/module/board_am335x_vantrel/parameters/system_id", Kind::File, "0\n"},
    // The interface commands only note their call: a unit on a PC never
    // reconfigures the machine's network.
    {"/sbin/ifdown", Kind::Program, "#!/bin/sh\nprintf 'ifdown %s\\n' \"$*\" >> \"${0%/*}/ifupdown.log\"\n"},
    {"/sbin/ifup", Kind::Program, "#!/bin/sh\nprintf 'ifup %s\\n' \"$*\" >> \"${0%/*}/ifupdown.log\"\n"},
};

// mkdir -p of the folders above a host path.
void MakeParents(const std::string& path) {
  for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; pos++) {
    std::string dir = path.substr(0, pos);
    mkdir(dir.c_str(), 0755);
  }
}

void Create(const StandIn& s) {
  std::string path = DD_BOARD_sPath(s.pcPath);
  if (path.empty()) return;
  struct stat st;
  // lstat: a dangling link (a pseudo-terminal that went away) is left alone.
  if (lstat(path.c_str(), &st) == 0) return;
  MakeParents(path);
  if (s.kind == Kind::Fifo) {
    if (mkfifo(path.c_str(), 0666) != 0 && errno != EEXIST)
      log_me("stand-in %s: cannot create: %s", s.pcPath, strerror(errno));
    return;
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, s.kind == Kind::Program ? 0755 : 0666);
  if (fd < 0) {
    if (errno != EEXIST) log_me("stand-in %s: cannot create: %s", s.pcPath, strerror(errno));
    return;
  }
  if (s.kind == Kind::Program) fchmod(fd, 0755);  // whatever the umask
  size_t len = strlen(s.pcText);
  if (len && write(fd, s.pcText, len) != static_cast<ssize_t>(len))
    log_me("stand-in %s: cannot write: %s", s.pcPath, strerror(errno));
  close(fd);
}

}  // namespace

void DD_STANDIN_vPrepare(void) {
  DD_BOARD_vPrepare();
  for (const StandIn& s : s_standIns) Create(s);
}

const char* DD_STANDIN_pcDefault(const char* pcBoardPath) {
  for (const StandIn& s : s_standIns)
    if (pcBoardPath && strcmp(s.pcPath, pcBoardPath) == 0) return s.pcText;
  return nullptr;
}

int DD_STANDIN_nOpen(const char* pcBoardPath, int nFlags) {
  std::string path = DD_BOARD_sPath(pcBoardPath);
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK: opening a FIFO never waits for its other end.
  int fd = open(path.c_str(), nFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  const bool bFifo = S_ISFIFO(st.st_mode);
  if (bFifo && (nFlags & O_ACCMODE) != O_WRONLY) {
    log_me("%s is a FIFO, not a device: taken as missing", pcBoardPath);
    close(fd);
    errno = ENODEV;
    return -1;
  }
  if (!bFifo) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

BOOLEAN DD_STANDIN_bIsRegular(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

BOOLEAN DD_STANDIN_bReadNumber(int fd, U32 u32Max, U32* pu32Value) {
  char text[32];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return FALSE;
  text[n] = 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  if (!isdigit(static_cast<unsigned char>(*p))) return FALSE;
  U64 value = 0;
  for (; isdigit(static_cast<unsigned char>(*p)); p++) {
    value = value * 10 + static_cast<U64>(*p - '0');
    if (value > u32Max) return FALSE;
  }
  *pu32Value = static_cast<U32>(value);
  return TRUE;
}

std::string DD_STANDIN_sReadWord(int fd) {
  char text[32];
  ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::string();
  std::string word;
  for (ssize_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isspace(c)) {
      if (word.empty()) continue;
      break;
    }
    word.push_back(static_cast<char>(tolower(c)));
  }
  return word;
}

void DD_STANDIN_vAppendStamped(int fd, const char* pcText) {
  int ms = lm_gettime(nullptr);
  char line[160];
  int len = snprintf(line, sizeof line, "%d.%03d %s\n", ms / 1000, ms % 1000, pcText);
  if (len > static_cast<int>(sizeof line) - 1) len = sizeof line - 1;
  // One write per line: lines of several writers never mix.
  if (write(fd, line, static_cast<size_t>(len)) != len) {
    // A stand-in log that cannot be written only loses the line.
  }
}
