// Transmit power by depth.
#include "system/h_xmitpower.h"

// Exactly 15 and exactly 55 both give medium; NaN gives high.
TXPOWER H_XMITPOWER_eSelectTransmitPower(float fDepthInMetres) {
  if (fDepthInMetres < 15.0f) return TXPOWER_LOW;
  if (fDepthInMetres <= 55.0f) return TXPOWER_MED;
  return TXPOWER_HI;
}
