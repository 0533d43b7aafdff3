// Analogue inputs: 2-byte readings from the input devices or their stand-ins.
#include "platform/dd_adc.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/dd_standin.h"

int DD_ADC_nOpen(const char* pcBoardPath) { return DD_STANDIN_nOpen(pcBoardPath, O_RDONLY); }

int DD_ADC_nReadInput(int fd, U16* pu16Value) {
  if (fd < 0 || !pu16Value) return -1;
  if (DD_STANDIN_bIsRegular(fd)) {
    U32 value = 0;
    // A failed parse returns 0 and leaves the caller's value untouched.
    if (!DD_STANDIN_bReadNumber(fd, 0xFFFF, &value)) return 0;
    *pu16Value = static_cast<U16>(value);
    // Two matches the byte count of a full device read, so callers test both kinds of input alike.
    return 2;
  }
  U16 raw = 0;
  ssize_t n = read(fd, &raw, sizeof raw);
  // A short or failed read must not overwrite the caller's last value.
  if (n == 2) *pu16Value = raw;
  return static_cast<int>(n);
}

void DD_ADC_vClose(int fd) {
  if (fd >= 0) close(fd);
}

void DD_ADC_vStartConversion(void) {}

void DD_ADC_vPrepareForDMA(void) {}

void DD_ADC_vWaitForConversionReady(void) {}

U16 DD_ADC_u16Read(void) { return 0; }
