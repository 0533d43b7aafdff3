// Receiver band-pass filter.
#include "system/h_bpf.h"

#include "platform/dd_bpf.h"
#include "platform/error.h"
#include "platform/u_reset.h"

// The beam number alone picks between the two driver calls.
void H_BPF_vSetReceiverCenterFrequency(BEAM beam, U32 u32Frequency) {
  switch (beam) {
    case 0:
      DD_BPF_vSetHigh();
      break;
    case 1:
    case 2:
    case 3:
    case 0xFF:
      DD_BPF_vSetLow();
      break;
    // No driver call runs here, so the filter keeps its previous band until the reset.
    default:
      ERROR_error(__FILE__, __LINE__, "Invalid beam");
      U_RESET_vReset(FALSE, FALSE);
  }
}
