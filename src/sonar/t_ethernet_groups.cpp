// The multicast groups the units' data streams go to, by source type.
#include "sonar/t_ethernet_groups.h"

namespace {

// Second octet of the group by source type.
constexpr U8 s_au8GroupOctet[8] = {0, 2, 2, 4, 9, 9, 9, 1};

}  // namespace

U32 T_ETHERNET_u32MulticastGroup(NET_SOURCE_TYPE eSource, U32 u32Own) {
  const U32 t = static_cast<U32>(eSource) < 8 ? s_au8GroupOctet[eSource] : 9;
  // Network order: the first octet in the lowest byte of the U32.
  return 239u | (t << 8) | (u32Own & 0xFFFF0000u);
}
