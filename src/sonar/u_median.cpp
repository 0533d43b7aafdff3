#include "sonar/u_median.h"

#include <algorithm>
#include <cstring>

namespace {

U32 s_au32Histogram[256];

constexpr U32 WINDOW7 = 7;

U32 u32Median3(U32 a, U32 b, U32 c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The median of the window of u32Length samples centred on j, the end
// samples repeated beyond the ends (for the short buffers that the fast
// forms cannot walk).
U8 u8ClampedMedian(const U8* in, U32 n, U32 j, U32 u32Length) {
  U8 w[WINDOW7];
  const S32 half = static_cast<S32>(u32Length / 2);
  for (S32 k = -half; k <= half; k++) {
    const S32 at = std::clamp<S32>(static_cast<S32>(j) + k, 0, static_cast<S32>(n) - 1);
    w[k + half] = in[at];
  }
  std::nth_element(w, w + half, w + u32Length);
  return w[half];
}

void vMedian3(const U8* in, U8* out, U32 n) {
  out[0] = in[0];
  out[n - 1] = in[n - 1];
  for (U32 j = 1; j + 1 < n; j++) out[j] = static_cast<U8>(u32Median3(in[j - 1], in[j], in[j + 1]));
}

void vMedian5(const U8* in, U8* out, U32 n) {
  if (n < 4) {
    for (U32 j = 0; j < n; j++) out[j] = u8ClampedMedian(in, n, j, 5);
    return;
  }
  out[0] = in[0];
  out[n - 1] = in[n - 1];
  out[1] = static_cast<U8>(u32FastMedian5(in[0], in[0], in[1], in[2], in[3]));
  out[n - 2] = static_cast<U8>(u32FastMedian5(in[n - 4], in[n - 3], in[n - 2], in[n - 1], in[n - 1]));
  for (U32 j = 2; j + 2 < n; j++) out[j] = static_cast<U8>(u32FastMedian5(in[j - 2], in[j - 1], in[j], in[j + 1], in[j + 2]));
}

void vMedian7(const U8* in, U8* out, U32 n) {
  if (n < WINDOW7) return;
  // The window at sample 0: four copies of sample 0 (for samples -3 to 0)
  // and samples 1 to 3, kept sorted with the index of each.
  int idx[WINDOW7];
  U8 val[WINDOW7];
  U32 used = 0;
  auto insert = [&](U8 v, int i) {
    U32 at = 0;
    while (at < used && val[at] < v) at++;
    for (U32 k = used; k > at; k--) {
      val[k] = val[k - 1];
      idx[k] = idx[k - 1];
    }
    val[at] = v;
    idx[at] = i;
    used++;
  };
  for (int k = 0; k < 4; k++) insert(in[0], 0);
  for (int k = 1; k <= 3; k++) insert(in[k], k);
  out[0] = val[3];
  for (U32 j = 1; j < n; j++) {
    // sample j - 4 leaves (the first three steps remove copies of sample 0),
    // sample j + 3 enters (past the end: the last sample again, with its
    // own index so that it leaves in turn)
    const int leaving = std::max(static_cast<int>(j) - 4, 0);
    const int entering = static_cast<int>(j) + 3;
    const U8 v = in[std::min<U32>(static_cast<U32>(entering), n - 1)];
    U_MEDIAN_vReplace7(idx, val, leaving, entering, v);
    out[j] = val[3];
  }
}

void vMedianGeneral(const U8* in, U8* out, U32 n, U32 L) {
  const S64 half = L / 2;
  const U32 need = (L + 1) / 2;
  for (U32 j = 0; j < n; j++) {
    std::memset(s_au32Histogram, 0, sizeof s_au32Histogram);
    for (S64 k = static_cast<S64>(j) - half; k <= static_cast<S64>(j) + half; k++) {
      const U8 v = k < 0 ? in[j] : (k >= static_cast<S64>(n) ? in[n - 1] : in[k]);
      s_au32Histogram[v]++;
    }
    U32 counted = 0;
    U32 v = 0;
    for (; v < 255; v++) {
      counted += s_au32Histogram[v];
      if (counted >= need) break;
    }
    out[j] = static_cast<U8>(v);
  }
}

}  // namespace

U32 u32FastMedian5(U32 a, U32 b, U32 c, U32 d, U32 e) {
  // order the pairs (a, b) and (c, d); the smaller of the two pair minima is
  // below three values and cannot be the median: drop it and take the
  // median of the remaining four's middle with e
  if (a > b) std::swap(a, b);
  if (c > d) std::swap(c, d);
  if (a > c) {
    std::swap(a, c);
    std::swap(b, d);
  }
  // a is now out; the median of b, c, d, e is wanted with one more drop
  if (b > e) std::swap(b, e);
  if (b > c) {
    std::swap(b, c);
    std::swap(e, d);
  }
  // b is out: the median is the smaller of c and e
  return std::min(c, e);
}

void U_MEDIAN_vReplace7(int* pnSortedIndex, U8* pu8SortedData, int nIndexOut, int nIndexIn, U8 u8DataIn) {
  U32 pos = 0;
  while (pos < WINDOW7 && pnSortedIndex[pos] != nIndexOut) pos++;
  if (pos == WINDOW7) return;
  U32 off = 0;
  for (U32 k = 0; k < WINDOW7; k++)
    if (pu8SortedData[k] < u8DataIn) off++;
  U32 at = pos;
  if (off < pos) {
    for (U32 k = pos; k > off; k--) {
      pu8SortedData[k] = pu8SortedData[k - 1];
      pnSortedIndex[k] = pnSortedIndex[k - 1];
    }
    at = off;
  } else if (off > pos + 1) {
    for (U32 k = pos; k + 1 < off; k++) {
      pu8SortedData[k] = pu8SortedData[k + 1];
      pnSortedIndex[k] = pnSortedIndex[k + 1];
    }
    at = off - 1;
  }
  pu8SortedData[at] = u8DataIn;
  pnSortedIndex[at] = nIndexIn;
}

void U_MEDIAN_vFilter(const U8* pu8Data, U8* pu8Filtered, U32 u32DataLength, U32 u32FilterLength) {
  if (pu8Data == nullptr || pu8Filtered == nullptr || u32DataLength == 0) return;
  switch (u32FilterLength) {
    case 3: vMedian3(pu8Data, pu8Filtered, u32DataLength); break;
    case 5: vMedian5(pu8Data, pu8Filtered, u32DataLength); break;
    case 7: vMedian7(pu8Data, pu8Filtered, u32DataLength); break;
    default: vMedianGeneral(pu8Data, pu8Filtered, u32DataLength, u32FilterLength); break;
  }
}
