// Polyline resampling: cumulative lengths, then each target length found
// from the previous sample's segment onward.
#include "terrain/dam_profile.h"

#include <math.h>

#include <vector>

// Resamples a polyline by summing lengths up to each vertex, then walking the segments once, since
// the target lengths only grow. Both entry points share nInterp and differ in the length function
// passed; the integer one counts eighths and uses this root for squares that fit 32 bits.
U32 DamProfile_u32Sqrt(U32 v) {
  U32 root = 0, bit = 1u << 30;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

namespace {

template <typename T, typename L>
S32 nInterp(const T* x, const T* y, S32 k, T* ox, T* oy, S32 n, L length) {
  if (x == nullptr || y == nullptr || ox == nullptr || oy == nullptr || k < 1 || n < 1) return -1;
  ox[0] = x[0], oy[0] = y[0];
  if (n == 1) return 0;
  ox[n - 1] = x[k - 1], oy[n - 1] = y[k - 1];
  if (n <= 2) return 0;
  std::vector<decltype(length(0))> c((size_t)k, 0);
  for (S32 i = 1; i < k; ++i) c[(size_t)i] = c[(size_t)i - 1] + length(i);
  const auto total = c[(size_t)k - 1];
  S32 seg = 0;
  for (S32 j = 1; j < n - 1; ++j) {
    // In integers the division comes first and drops the remainder: total 100 with n 4 puts
    // samples at 33 and 66, and the fixed end point takes up the rest.
    const auto t = total / (n - 1) * j;
    while (seg + 1 < k - 1 && !(t <= c[(size_t)seg + 1])) ++seg;
    const auto span = k > 1 ? c[(size_t)seg + 1] - c[(size_t)seg] : 0;
    // A repeated vertex gives a zero span, which must not reach the divisions below.
    if (k == 1 || span == 0) {
      ox[j] = x[seg], oy[j] = y[seg];
      continue;
    }
    ox[j] = (T)(x[seg] + (x[seg + 1] - x[seg]) * (t - c[(size_t)seg]) / span);
    oy[j] = (T)(y[seg] + (y[seg + 1] - y[seg]) * (t - c[(size_t)seg]) / span);
  }
  return 0;
}

}  // namespace

S32 InterpPolyLine(const float* x, const float* y, S32 k, float* ox, float* oy, S32 n) {
  return nInterp(x, y, k, ox, oy, n, [&](S32 i) {
    const float dx = x[i] - x[i - 1], dy = y[i] - y[i - 1];
    return sqrtf(dx * dx + dy * dy);
  });
}

S32 InterpPolyLine_Fix(const S32* x, const S32* y, S32 k, S32* ox, S32* oy, S32 n) {
  return nInterp(x, y, k, ox, oy, n, [&](S32 i) -> S64 {
    const S64 dx = (S64)x[i] - x[i - 1], dy = (S64)y[i] - y[i - 1];
    // The factor 64 becomes 8 under the root: a 3 by 4 segment gives 1600, so 40.
    const U64 sq = 64 * (U64)(dx * dx + dy * dy);
    return sq > 0xFFFFFFFFull ? (S64)sqrt((double)sq) : (S64)DamProfile_u32Sqrt((U32)sq);
  });
}
