// Paddle-wheel pulse counter.
#include "platform/dd_speed.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/dd_standin.h"
#include "platform/error.h"
#include "platform/u_reset.h"

namespace {

// Turns a running pulse count into the pulses since the last successful read. Opening the device
// arms the first-read flag, and each later read is measured against the stored count.
int s_fd = -1;
U32 s_u32LastCount = 0;
BOOLEAN s_bFirstRead = TRUE;

}  // namespace

void DD_SPEED_vInit(void) {
  if (s_fd >= 0) return;
  s_fd = DD_STANDIN_nOpen("/dev/paddlewheel", O_RDONLY);
  if (s_fd < 0) {
    ERROR_error(__FILE__, __LINE__, "DD_SPEED_vInit open?");
    U_RESET_vReset(FALSE, FALSE);
  }
  s_bFirstRead = TRUE;
}

U32 DD_SPEED_u32GetPulses(void) {
  U32 pulses = 0;
  return DD_SPEED_bGetPulses(&pulses) ? pulses : 0;
}

BOOLEAN DD_SPEED_bGetPulses(U32* pu32Pulses) {
  *pu32Pulses = 0;
  if (s_fd < 0) return FALSE;
  U32 count = 0;
  if (DD_STANDIN_bIsRegular(s_fd)) {
    if (!DD_STANDIN_bReadNumber(s_fd, 0xFFFFFFFFu, &count)) return FALSE;
  } else if (read(s_fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) {
    // The stored count stays as it was, so pulses missed here show up in the next successful read.
    return FALSE;
  }
  if (s_bFirstRead) {
    s_bFirstRead = FALSE;
    s_u32LastCount = count;
    return TRUE;
  }
  *pu32Pulses = count - s_u32LastCount;
  // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFFE to 3 gives 5 pulses.
  s_u32LastCount = count;
  return TRUE;
}
