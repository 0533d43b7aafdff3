// Little-endian fields of the sonar's wire records (coprocessor command and
// answer, multicast ping image), written and read byte by byte so that the
// bytes are the same whatever the host's order.
#pragma once

#include "kernel/l_types.h"

inline void U_LE_vPut16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
inline void U_LE_vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
inline U16 U_LE_u16Get(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
inline U32 U_LE_u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}
