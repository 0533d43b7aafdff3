// Little-endian fields of the terrain library's files (tile files, dataset
// files, texture links), read from a byte buffer the caller has bounded.
#pragma once

#include <cstring>

#include "kernel/l_types.h"

namespace dam_bytes {

inline U16 le16(const U8* p) { return (U16)(p[0] | p[1] << 8); }
inline U32 le32(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }
inline S32 les32(const U8* p) { return (S32)le32(p); }
inline float lef32(const U8* p) {
  const U32 v = le32(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
inline double lef64(const U8* p) {
  U64 v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

}  // namespace dam_bytes
