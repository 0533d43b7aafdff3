// Receiver mute and bandwidth: the code is only checked on this board.
#include "platform/dd_mute.h"

#include <atomic>

#include "platform/error.h"
#include "platform/u_reset.h"

namespace {

std::atomic<U8> s_u8RequestedBandwidth{0};

}  // namespace

void DD_MUTE_vSetupPin(void) {}

void DD_MUTE_vRequestBandwidth(U8 u8Bandwidth) { s_u8RequestedBandwidth = u8Bandwidth; }

U8 DD_MUTE_u8RequestedBandwidth(void) { return s_u8RequestedBandwidth; }

void DD_MUTE_vSetBandwidth(U8 u8Bandwidth) {
  if (u8Bandwidth > 3) {
    ERROR_error(__FILE__, __LINE__, "Invalid bandwidth");
    U_RESET_vReset(FALSE, FALSE);
  }
}
