// Buzzer device, and its logging stand-in.
#include "platform/dd_buzzer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/dd_standin.h"

int DD_BUZZER_nOpen(const char* pcBoardPath) {
  // The stand-in keeps every line: it is appended to.
  return DD_STANDIN_nOpen(pcBoardPath, O_WRONLY | O_APPEND);
}

int DD_BUZZER_nWriteFrequency(int fd, S32 s32Frequency) {
  if (fd < 0) return -1;
  if (DD_STANDIN_bIsRegular(fd)) {
    char text[40];
    snprintf(text, sizeof text, "tone %d", static_cast<int>(s32Frequency));
    DD_STANDIN_vAppendStamped(fd, text);
    return sizeof s32Frequency;
  }
  return static_cast<int>(write(fd, &s32Frequency, sizeof s32Frequency));
}

void DD_BUZZER_vClose(int fd) {
  if (fd < 0) return;
  if (DD_STANDIN_bIsRegular(fd)) DD_STANDIN_vAppendStamped(fd, "silence");
  close(fd);
}
