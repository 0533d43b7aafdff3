// Receiver set-up between pings.
#include "platform/dd_ping.h"

#include "platform/dd_mute.h"

void DD_PING_vRestoreBandwidth(void) { DD_MUTE_vSetBandwidth(DD_MUTE_u8RequestedBandwidth()); }
