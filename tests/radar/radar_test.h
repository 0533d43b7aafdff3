// What the radar tests build alike: the header of a scanner's image packet
// and a decoded message from another unit as the network task hands it on.
#pragma once

#include <cstring>
#include <vector>

#include "common/u_gmsg.h"
#include "kernel/l_types.h"

namespace radar_test {

// The 44-byte header at the front of p ('{', then n sweeps of s samples, R
// sweeps a turn, the first sweep; the rest zero).
inline void WritePacketHeader(std::vector<U8>& p, U32 n, U32 s, U32 R, U32 sweep) {
  std::memset(p.data(), 0, 44);
  p[0] = '{';
  p[37] = static_cast<U8>(n);
  p[38] = s & 0xFF;
  p[39] = static_cast<U8>(s >> 8);
  p[40] = R & 0xFF;
  p[41] = static_cast<U8>(R >> 8);
  p[42] = sweep & 0xFF;
  p[43] = static_cast<U8>(sweep >> 8);
}

// A decoded message of the given type from the peer at address from.
inline GMSG_INFO DecodedMessage(GMSG_HEADER* h, const G_DATA_TYPE* type, void* body, U32 from) {
  GMSG_INFO info = {};
  info.pMsgHeader = h;
  info.pDataType = type;
  info.pStructMsg = body;
  info.u32PeerAddress = from;
  return info;
}

}  // namespace radar_test
