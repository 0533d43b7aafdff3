// File-name helpers of the card files, and the one way a card file is opened
// for reading. A card is written by any PC: a name may be a FIFO, a device
// or a directory, and an open of a FIFO without a writer waits for ever, so
// a card file is opened without waiting and read only when it is a regular
// file.
#include "storage/u_file.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "kernel/h_memory.h"
#include "kernel/l_log.h"
#include "platform/dd_board.h"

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

namespace {

char* psHeapText(const std::string& text) {
  auto* p = static_cast<char*>(H_MEMORY_pvMalloc(FILE_NAME_BYTES));
  if (p == nullptr) return nullptr;
  snprintf(p, FILE_NAME_BYTES, "%s", text.c_str());
  return p;
}

}  // namespace

char* U_FILE_psCreateDeviceName(const char* psDevice, int numUnit) {
  if (psDevice == nullptr) return nullptr;
  const char digit = (char)('0' + (numUnit < 0 ? 0 : numUnit % 10));
  const std::string base = L_UTILS_cpGetPathnamePtr();
  if (strcmp(psDevice, "mmc") == 0) return psHeapText(DD_BOARD_sPath((std::string("/mnt/mmc") + digit).c_str()) + "/");
  if (strcmp(psDevice, "mvn") == 0)
    return psHeapText(digit == '0' ? base + "/" : base + "/data" + digit + "/");
  return psHeapText(base + "/" + psDevice + digit + "/");
}

char* U_FILE_psComposeFileName(const char* psDevice, const char* psFileName) {
  if (psDevice == nullptr || psFileName == nullptr) return nullptr;
  return psHeapText(std::string(psDevice) + psFileName);
}

BOOLEAN U_FILE_bCheckExtension(const char* pcFileName, const char* pcExtension) {
  if (pcFileName == nullptr || pcExtension == nullptr || pcExtension[0] == 0) return FALSE;
  const size_t n = strlen(pcFileName), e = strlen(pcExtension);
  if (n <= e) return FALSE;
  return pcFileName[n - e - 1] == '.' && strcasecmp(pcFileName + n - e, pcExtension) == 0 ? TRUE : FALSE;
}
