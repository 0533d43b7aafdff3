// File-name helpers of the card files, and the one way a card file is opened
// for reading. A card is written by any PC: a name may be a FIFO, a device
// or a directory, and an open of a FIFO without a writer waits for ever, so
// a card file is opened without waiting and read only when it is a regular
// file.
#include "storage/u_file.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/l_log.h"

void U_FILE_vAddExtension(char* pcName, const char* pcExtension) {
  if (pcName == nullptr || pcExtension == nullptr) return;
  strcat(pcName, ".");
  strcat(pcName, pcExtension);
}

int U_FILE_nOpenCardFile(const char* pcPath) {
  if (pcPath == nullptr || *pcPath == 0) return -1;
  const int fd = open(pcPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    log_me("card: %s is no plain file, not read", pcPath);
    close(fd);
    return -1;
  }
  // Reads of the file itself may wait for the card as usual.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

FILE* U_FILE_pOpenCardFile(const char* pcPath) {
  const int fd = U_FILE_nOpenCardFile(pcPath);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}
