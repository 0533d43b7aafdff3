// Receiver element selection.
#include "system/h_recselect.h"

#include "platform/dd_recselect.h"
#include "platform/error.h"
#include "platform/u_reset.h"

// The frequency plays no part in the choice. For an invalid beam the error is reported before the
// reset, and no beam is selected.
void H_RECSELECT_vConnectElementToReceiver(BEAM beam, U32 u32Frequency) {
  switch (beam) {
    case 0:
    case 1:
    case 0xFF:
      DD_RECSELECT_vDualBeam();
      break;
    case 2:
      DD_RECSELECT_vLeftBeam();
      break;
    case 3:
      DD_RECSELECT_vRightBeam();
      break;
    default:
      ERROR_error(__FILE__, __LINE__, "Invalid beam");
      U_RESET_vReset(FALSE, FALSE);
  }
}
