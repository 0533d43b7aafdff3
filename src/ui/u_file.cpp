// File-name helpers of the card files, and the one way a card file is opened
// for reading. A card is written by any PC: a name may be a FIFO, a device
// or a directory, and an open of a FIFO without a writer waits for ever, so
// a card file is opened without waiting and read only when it is a regular
// file.
#include "ui/u_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/h_memory.h"
#include "kernel/l_log.h"

void U_FILE_vAddExtension(char* pcName, const char* pcExtension) {
  if (pcName == nullptr || pcExtension == nullptr) return;
  strcat(pcName, ".");
  strcat(pcName, pcExtension);
}

BOOLEAN U_FILE_bCheckExtension(const char* pcName, const char* pcExtension) {
  if (pcName == nullptr || pcExtension == nullptr) return FALSE;
  const size_t nExt = strlen(pcExtension), nName = strlen(pcName);
  if (nExt == 0 || nName < nExt + 1) return FALSE;
  const char* pcTail = pcName + nName - nExt;
  return pcTail[-1] == '.' && strcasecmp(pcTail, pcExtension) == 0 ? TRUE : FALSE;
}

char* U_FILE_psComposeFileName(const char* pcRoot, const char* pcName) {
  if (pcRoot == nullptr || pcName == nullptr) return nullptr;
  const size_t nRoot = strlen(pcRoot), nName = strlen(pcName);
  if (nRoot + nName >= U_FILE_PATH_SIZE) {
    log_me("file: name does not fit: %.40s%.60s", pcRoot, pcName);
    return nullptr;
  }
  char* pc = static_cast<char*>(H_MEMORY_pvMalloc(U_FILE_PATH_SIZE));
  memcpy(pc, pcRoot, nRoot);
  memcpy(pc + nRoot, pcName, nName + 1);
  return pc;
}

char* U_FILE_psCreateDeviceName(const char* pcDevice, U32 u32Unit) {
  if (pcDevice == nullptr || u32Unit > 9) return nullptr;
  const char cUnit = (char)('0' + u32Unit);
  char ac[U_FILE_PATH_SIZE + 1];
  int n;
  if (strcmp(pcDevice, "mmc") == 0)
    n = snprintf(ac, sizeof ac, "/mnt/mmc%c/", cUnit);
  else if (strcmp(pcDevice, "mvn") == 0 && u32Unit == 0)
    n = snprintf(ac, sizeof ac, "%s/", L_UTILS_cpGetPathnamePtr());
  else if (strcmp(pcDevice, "mvn") == 0)
    n = snprintf(ac, sizeof ac, "%s/data%c/", L_UTILS_cpGetPathnamePtr(), cUnit);
  else
    n = snprintf(ac, sizeof ac, "%s/%s%c/", L_UTILS_cpGetPathnamePtr(), pcDevice, cUnit);
  if (n < 0 || (size_t)n >= U_FILE_PATH_SIZE) {
    log_me("file: device folder does not fit: %.80s", ac);
    return nullptr;
  }
  return U_FILE_psComposeFileName(ac, "");
}

void U_FILE_vIsolateFileName(const char* pcFullName, char* pcOut) {
  if (pcFullName == nullptr || pcOut == nullptr) return;
  U_FILE_vIsolateFileName(pcFullName, pcOut, strlen(pcFullName) + 1);
}

void U_FILE_vIsolateFileName(const char* pcFullName, char* pcOut, size_t nOutSize) {
  if (pcFullName == nullptr || pcOut == nullptr || nOutSize == 0) return;
  const char* pcSlash = strrchr(pcFullName, '/');
  snprintf(pcOut, nOutSize, "%s", pcSlash != nullptr ? pcSlash + 1 : pcFullName);
}

void U_FILE_vMarkDeviceName(char* pcPath) {
  if (pcPath == nullptr || pcPath[0] != '/') return;
  if (strncmp(pcPath + 1, "mnt", 3) != 0) {
    pcPath[1] = '\0';
    return;
  }
  for (char* p = pcPath; *p != '\0'; p++) {
    if (*p >= '0' && *p <= '9') {
      p[1] = '\0';
      return;
    }
  }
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
