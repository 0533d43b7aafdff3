// Receiver set-up between pings.
#pragma once

// Applies the bandwidth code stored by DD_MUTE_vRequestBandwidth; a code
// above 3 is fatal ("Invalid bandwidth").
void DD_PING_vRestoreBandwidth(void);
