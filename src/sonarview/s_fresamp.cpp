// Column resampling.
#include "sonarview/s_fresamp.h"

#include <string.h>

namespace {

constexpr U32 FRACTION_BITS = 15;  // the step is 17.15 fixed point

// The largest of n bytes (n > 0).
inline U8 u8MaxOf(const U8* p, U32 n) {
  U8 m = 0;
  for (U32 i = 0; i < n; i++) m = p[i] > m ? p[i] : m;
  return m;
}

}  // namespace

U8 S_FRESAMPLE_u8FindMax(const U8* first, const U8* last) {
  if (first == nullptr || last == nullptr || last < first) return 0;
  return u8MaxOf(first, static_cast<U32>(last - first) + 1);
}

void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData, U8* pu8OutData,
                               U32 u32OutputLength) {
  const U32 in = u32InputLength;
  const U32 out = u32OutputLength;
  const U32 ext = pu8InData != nullptr ? u32ExtentOfInputData : 0;
  if (pu8OutData == nullptr || out == 0) return;
  U32 k = 0;
  if (in == out) {
    k = ext < out ? ext : out;
    if (k != 0) memcpy(pu8OutData, pu8InData, k);
  } else if (in != 0 && ext != 0) {
    // The step between output cells in input samples, 17.15 fixed point.
    // Taken in 64 bits so that spans beyond 131,071 samples do not wrap; it is
    // the same value wherever 32 bits hold it.
    const U64 ratio = (static_cast<U64>(in) << FRACTION_BITS) / out;
    if (in < out) {
      // Stretching: every cell takes the sample under its left edge.
      U64 f = 0;
      do {
        pu8OutData[k++] = pu8InData[f >> FRACTION_BITS];
        f += ratio;
      } while ((f >> FRACTION_BITS) < in && k < out && (f >> FRACTION_BITS) < ext);
    } else {
      // Shrinking: every cell keeps the largest sample of its group; group k
      // ends at ((k + 1) x ratio) >> 15, capped at the last existing sample.
      U32 start = 0;
      U64 acc = ratio;
      for (;;) {
        const U64 edge = acc >> FRACTION_BITS;
        const U32 end = edge < ext - 1 ? static_cast<U32>(edge) : ext - 1;
        pu8OutData[k++] = end >= start ? u8MaxOf(pu8InData + start, end - start + 1) : 0;
        start = end + 1;
        if (start >= in || k >= out || start >= ext) break;
        acc += ratio;
      }
    }
  }
  if (k < out) memset(pu8OutData + k, 0, out - k);
}
