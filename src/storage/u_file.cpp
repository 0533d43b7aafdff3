// File-name helpers of the card files.
#include "storage/u_file.h"

#include <string.h>

void U_FILE_vAddExtension(char* pcName, const char* pcExtension) {
  if (pcName == nullptr || pcExtension == nullptr) return;
  strcat(pcName, ".");
  strcat(pcName, pcExtension);
}
