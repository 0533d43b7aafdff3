// The multicast groups the units' data streams go to, by source type.
#pragma once

#include "kernel/l_types.h"
#include "sonar/s_transducer.h"

// The multicast group of the source type sent by the unit at u32Own
// (network order): 239.t.c.d, t by type (2D sonar 0, down- and side-looking
// imaging 2, the rotating sonar 4, radar 1, others 9), c and d the unit's
// third and fourth octets.
U32 T_ETHERNET_u32MulticastGroup(NET_SOURCE_TYPE eSource, U32 u32Own);
