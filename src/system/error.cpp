// Fatal errors: FATAL.LOG in the base directory and the log.
#include "system/error.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "kernel/l_log.h"
#include "system/u_reset.h"

// Formats one error line, appends it with a time stamp to FATAL.LOG and logs it even when that
// file cannot be opened; __rt_raise reports this way before it calls U_RESET_vReset.
void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription) {
  std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/FATAL.LOG";
  char errorLine[128];
  snprintf(errorLine, sizeof errorLine, "error: %s in %s at %u%c", pDescription ? pDescription : "",
           pFilename ? pFilename : "", u32LineNumber, '\n');
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    log_me(" Error opening %s, Result = %d, error %d, %s", path.c_str(), fd, err, strerror(err));
  } else {
    time_t now = time(nullptr);
    char timeLine[64];
    ctime_r(&now, timeLine);  // 24 characters and a line feed
    // Joined so that a single appending write carries the stamp and its message together.
    std::string both = std::string(timeLine) + errorLine;
    ssize_t written = write(fd, both.data(), both.size());
    (void)written;
    close(fd);
  }
  size_t len = strlen(errorLine);
  // The file line needs the line feed, the log text drops it; a message cut at 127 characters has
  // already lost it.
  if (len && errorLine[len - 1] == '\n') errorLine[len - 1] = '\0';
  log_me("%s", errorLine);
}

extern "C" void __rt_raise(int signal, const char* pcText) {
  ERROR_error(__FILE__, __LINE__, "rt_raise");
  U_RESET_vReset(FALSE, FALSE);
}
