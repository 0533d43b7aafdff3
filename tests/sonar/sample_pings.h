// Pings of every kind a sample loop meets, for the tests that hold a stage's
// results to the ones recorded from it: silence, saturation, random bytes,
// the benchmarks' noise with a fish and two bottom echoes, the simulated
// lake, bursts of echoes in quiet water and blocks that swing from 0 to 250;
// at lengths that are and are not whole runs of the vector loops, from one
// sample to a full buffer. Every kind is the same for the same seed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sonar/s_lake.h"
#include "sonar/u_ping.h"

enum SAMPLE_PING_KIND { SP_ZERO, SP_FULL, SP_BYTES, SP_NOISE, SP_LAKE, SP_BURSTS, SP_SWING, SP_KINDS };

inline const char* SamplePingKindName(SAMPLE_PING_KIND k) {
  static const char* const names[SP_KINDS] = {"zero", "full", "bytes", "noise", "lake", "bursts", "swing"};
  return names[k];
}

// Lengths around the vector widths (8, 16, 32, 64), the threshold's switch
// from one value to a value per sample (300) and from 10 to 30 samples a
// tap (850), and the benchmarks' three.
inline const std::vector<U32>& SamplePingLengths() {
  static const std::vector<U32> lengths = {1,   2,   5,    7,    8,    15,   16,    17,    31,    33,   63,
                                           65,  299, 300,  301,  302,  777,  850,   851,   1001,  2000, 4099,
                                           7777, 10000, 12345, 27001, 54999, PING_MAX_SAMPLES};
  return lengths;
}

// FNV-1a over the results of a run of pings.
struct SamplePingHash {
  U64 h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    const U8* b = static_cast<const U8*>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void value(T v) {
    add(&v, sizeof v);
  }
};

inline U32 SamplePingNext(U32& x) {
  x = x * 1103515245 + 12345;
  return x >> 16;
}

// n samples of the kind into a buffer of the full room (the rest 0).
inline std::vector<U8> SamplePing(SAMPLE_PING_KIND kind, U32 n, U32 seed, U8 beam = 1) {
  std::vector<U8> s(PING_MAX_SAMPLES, 0);
  n = std::min(n, PING_MAX_SAMPLES);
  U32 x = seed * 2654435761u + 1;
  switch (kind) {
    case SP_ZERO: break;
    case SP_FULL: std::fill(s.begin(), s.begin() + n, 255); break;
    case SP_BYTES:
      for (U32 i = 0; i < n; i++) s[i] = static_cast<U8>(SamplePingNext(x));
      break;
    case SP_NOISE:
      for (U32 i = 0; i < n; i++) s[i] = static_cast<U8>(15 + SamplePingNext(x) % 16);
      for (U32 i = n / 3; i < n / 3 + 12 && i < n; i++) s[i] = 120;
      for (U32 i = n * 7 / 10; i < n * 7 / 10 + n / 40; i++) s[i] = 230;
      for (U32 i = n * 9 / 10; i < n * 9 / 10 + n / 80; i++) s[i] = 150;
      break;
    case SP_LAKE: S_LAKE_vPing(seed * 37, beam > 3 ? 1 : beam, 1463, s.data(), n, &x); break;
    case SP_BURSTS: {
      // quiet water with echoes of 3 to 40 samples, some shaped as a fish
      // (rising to a peak in the middle), some flat, some ragged
      U32 i = SamplePingNext(x) % 40;
      while (i < n) {
        const U32 length = 3 + SamplePingNext(x) % 38;
        const U32 peak = 20 + SamplePingNext(x) % 236;
        const U32 shape = SamplePingNext(x) % 3;
        for (U32 k = 0; k < length && i + k < n; k++) {
          const U32 middle = length / 2;
          const U32 away = k > middle ? k - middle : middle - k;
          U32 v = peak;
          if (shape == 0) v = peak * (middle + 1 - std::min(away, middle)) / (middle + 1);
          if (shape == 2) v = SamplePingNext(x) % (peak + 1);
          s[i + k] = static_cast<U8>(std::max<U32>(v, 1));
        }
        i += length + SamplePingNext(x) % 300;
      }
      break;
    }
    case SP_SWING:
      for (U32 i = 0; i < n; i++) s[i] = (i / (7 + seed % 13)) % 2 == 0 ? 250 : (i % 5 == 0 ? 0 : 3);
      break;
    default: break;
  }
  return s;
}
