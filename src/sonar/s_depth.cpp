#include "sonar/s_depth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#include "sonar/t_n_process.h"
#include "system/h_database.h"

namespace {

constexpr U32 SINGLE_THRESHOLD_MAX_SAMPLES = 300;
constexpr U32 MEDIAN_TAPS = 25;
constexpr U32 THRESHOLD_FLOOR = 10;
constexpr U8 TRANSDUCER_SOFT_THRESHOLD = 8;
constexpr float SOFT_THRESHOLD_FACTOR = 0.58823526f;  // 10/17
constexpr U32 SEARCH_END_MARGIN = 5;
constexpr U8 NEAR_RAW_PEAK = 230;
constexpr U8 STRONG_RAW_PEAK = 229;
constexpr U32 SECOND_RETURN_WITHIN_US = 10399;
constexpr U32 PEAK_LEAD = 7;  // samples before the peak the high-frequency beam reports
constexpr U32 HISTORY_SLOTS = 50;
constexpr U32 HISTORY_USED = 5;
constexpr U32 HISTORY_AGE_MS = 500;
constexpr U32 TRACKED_BEAMS = PING_NUM_BEAMS + 1;  // slot 4: the short-transmit beam 255

std::array<U32, 256> antiLogTable() {
  std::array<U32, 256> t{};
  for (U32 i = 0; i < 256; i++)
    t[i] = static_cast<U32>(std::llround(4294967295.0 * std::pow(10.0, 9.0 * (static_cast<double>(i) - 255) / 255)));
  return t;
}
const std::array<U32, 256> s_antiLog = antiLogTable();

// The search's threshold of each sample, without the raise every reader
// adds (u32PerSampleThreshold).
U8 u8Threshold[PING_MAX_SAMPLES];
BOTTOMTRACKER BottomTrackerInfo[TRACKED_BEAMS];
U32 u32Depth[TRACKED_BEAMS][HISTORY_SLOTS];
U32 u32Timestamp[TRACKED_BEAMS][HISTORY_SLOTS];
U32 nIndex[TRACKED_BEAMS];

U32 u32Sound() { return g_u32SpeedOfSoundInWater ? g_u32SpeedOfSoundInWater : 1463; }

S32 s32Slot(BEAM beam) {
  if (beam < PING_NUM_BEAMS) return beam;
  return beam == BEAM_NONE ? static_cast<S32>(PING_NUM_BEAMS) : -1;
}

// The sample nearest to a depth of `feet` below the transducer.
U32 u32NearLimit(float feet, U32 v, U32 period) {
  const float us = std::max(feet, 0.0f) * 609600.0f / static_cast<float>(v);
  return (static_cast<U32>(us) + period / 2) / period;
}

U8 u8Soft(U32 value) { return static_cast<U8>(std::max<U32>(static_cast<U32>(value * SOFT_THRESHOLD_FACTOR), THRESHOLD_FLOOR)); }

// The median of 25 samples step apart from ti (0 past the end).
U32 u32WindowValue(const U8* d, U32 count, U32 ti, U32 step, BOOLEAN bSoft) {
  // the 13th smallest, found bit by bit from the top: the largest value with
  // at most 12 taps below it (seven taps of 255 pad the window to 32, which
  // are never below a candidate)
  constexpr U32 PADDED = 32;
  U8 w[PADDED];
  if (static_cast<U64>(ti) + static_cast<U64>(MEDIAN_TAPS - 1) * step < count) {
    for (U32 k = 0; k < MEDIAN_TAPS; k++) w[k] = d[ti + k * step];
  } else {
    for (U32 k = 0; k < MEDIAN_TAPS; k++) {
      const U64 at = static_cast<U64>(ti) + static_cast<U64>(k) * step;
      w[k] = at < count ? d[at] : 0;
    }
  }
  std::memset(w + MEDIAN_TAPS, 255, PADDED - MEDIAN_TAPS);
  // the taps below a candidate are counted 16 at a time: each lane of the
  // two halves' comparisons adds 0, 1 or 2, and the lanes are summed as
  // bytes of two 64-bit words (at most 32 in all, no byte overflows)
  typedef U8 Lanes __attribute__((vector_size(16)));
  Lanes lo, hi;
  std::memcpy(&lo, w, sizeof lo);
  std::memcpy(&hi, w + sizeof lo, sizeof hi);
  U32 m = 0;
  for (int bit = 7; bit >= 0; bit--) {
    const U8 candidate = static_cast<U8>(m | (1u << bit));
    const Lanes c = Lanes{} + candidate;
    const Lanes below = -(reinterpret_cast<Lanes>(lo < c) + reinterpret_cast<Lanes>(hi < c));
    U64 words[2];
    std::memcpy(words, &below, sizeof words);
    const U32 n = static_cast<U32>(((words[0] + words[1]) * 0x0101010101010101ull) >> 56);
    if (n <= MEDIAN_TAPS / 2) m = candidate;
  }
  if (bSoft) m = static_cast<U32>(m * SOFT_THRESHOLD_FACTOR);
  return std::max(m, THRESHOLD_FLOOR);
}

U32 u32Step(U32 count) { return count <= 850 ? 10 : 30; }
U32 u32Skip(U32 count) { return count <= 850 ? 20 : 50; }

// The line from a window centre's value to the next one's, SKIP samples on:
// entry k after the centre is its value plus (k * slope >> 16), the slope
// (their difference x 65536 / SKIP) rounded towards zero, so that every
// entry lies between the two values and within 0..255 without clamping.
// What is added depends on the difference alone: a row of this table for
// each difference (-255 to 255), entries 1 to a whole number of vectors
// (those past SKIP - 1 follow the same line).
template <U32 SKIP>
struct LINE_TABLE {
  static constexpr U32 ROW = (SKIP + 14) / 16 * 16;
  U8 au8Rise[511][ROW];
  LINE_TABLE() {
    for (S32 difference = -255; difference <= 255; difference++) {
      const S32 slope = (difference * 65536) / static_cast<S32>(SKIP);
      for (U32 k = 1; k <= ROW; k++)  // k * slope: at most 64 x 255 x 65536 / 20
        au8Rise[difference + 255][k - 1] = static_cast<U8>((static_cast<S32>(k) * slope) >> 16);
    }
  }
};
const LINE_TABLE<20> s_line20;
const LINE_TABLE<50> s_line50;

// The entries after a window centre: its value plus the row of the table,
// a vector at a time (the bytes wrap where a rise is negative). Up to 15
// entries past the window are written, which the next window's line or the
// tail writes again (the last centre lies 13 taps, 130 samples or more,
// before the end).
template <U32 SKIP>
void vLine(U8* entry, const LINE_TABLE<SKIP>& table, U32 from, U32 to) {
  typedef U8 Bytes __attribute__((vector_size(16)));
  const U8* rise = table.au8Rise[static_cast<S32>(to) - static_cast<S32>(from) + 255];
  const Bytes start = Bytes{} + static_cast<U8>(from);
  for (U32 k = 0; k < LINE_TABLE<SKIP>::ROW; k += 16) {
    Bytes v;
    std::memcpy(&v, rise + k, sizeof v);
    v += start;
    std::memcpy(entry + 1 + k, &v, sizeof v);
  }
}

U32 u32WindowMedians(const U8* pData, U32 u32Count, BOOLEAN bSoft, U8* pu8Values, U32* pu32AtZero);

// The per-sample threshold into thr, raised by the average distance of the
// samples from it; with bRaise FALSE the entries are left as they were
// before the raise, which is returned instead (every reader adds it, never
// above 255), so that the entries are written once.
U32 u32PerSampleThreshold(U8* thr, const U8* d, U32 count, BOOLEAN bSoft, BOOLEAN bRaise) {
  const U32 step = u32Step(count);
  const U32 skip = u32Skip(count);
  const U32 half = 12 * step;
  const U32 length = MEDIAN_TAPS * step;
  U8 windows[PING_MAX_SAMPLES / 20 + 2];
  U32 value = 0;
  if (u32WindowMedians(d, count, bSoft, windows, &value) == 0) value = u32WindowValue(d, count, 0, step, bSoft);
  std::memset(thr, static_cast<int>(value), std::min(half + 1, count));
  U32 centre = half;
  U32 window = 0;
  for (U32 ti = 1; count > length && ti < count - length; ti += skip) {
    const U32 next = windows[window++];
    const U32 at = ti + half;
    if (ti > 1) {
      U8* entry = thr + centre;
      if (skip == 50)
        vLine(entry, s_line50, value, next);
      else
        vLine(entry, s_line20, value, next);
      if (bSoft)
        for (U32 k = 1; k < skip; k++) entry[k] = u8Soft(entry[k]);
    }
    thr[at] = static_cast<U8>(next);
    centre = at;
    value = next;
  }
  if (!bSoft) {
    if (centre < count) std::memset(thr + centre, static_cast<int>(value), count - centre);
  } else {
    for (U32 i = centre; i < count; i++) {
      value = static_cast<U32>(value * SOFT_THRESHOLD_FACTOR);
      thr[i] = static_cast<U8>(std::max(value, THRESHOLD_FLOOR));
    }
  }
  if (count > length) {
    U64 s = 0;
    for (U32 base = half; base < count - half; base += 4096) {  // 32-bit partial sums vectorise
      const U32 end = std::min(base + 4096, count - half);
      U32 part = 0;
      for (U32 i = base; i < end; i++) part += static_cast<U32>(std::abs(static_cast<S32>(thr[i]) - d[i]));
      s += part;
    }
    const U32 avg = static_cast<U32>(std::min<U64>(s / (count - length), 255));
    if (!bRaise) return avg;
    // saturating: a threshold that wrapped past 255 would turn noise into
    // echoes (an entry above 255 - avg becomes 255)
    const U8 a8 = static_cast<U8>(avg);
    const U8 top = static_cast<U8>(255 - a8);
    for (U32 i = 0; i < count; i++) thr[i] = static_cast<U8>(std::min(thr[i], top) + a8);
  }
  return 0;
}

// An entry of u8Threshold with the raise the search adds to it.
inline U32 u32Raised(U32 n, U32 raise) { return std::min<U32>(u8Threshold[n] + raise, 255); }

BOOLEAN bPerSample(const PING_DESCRIPTOR* p, U32 count) {
  return (p->Beam == 0 || p->Beam == 1 || p->Beam == BEAM_NONE) && count > SINGLE_THRESHOLD_MAX_SAMPLES;
}

U32 u32MinimumElongation(U32 hz, U32 peak, U32 near10, U32 near20) {
  static constexpr U32 table[3][3] = {{300, 600, 800}, {200, 400, 600}, {100, 200, 300}};
  U32 column = 0;
  if (hz < 100000)
    column = 0;
  else if (hz > 100000 && hz < 250000)
    column = 1;
  else if (hz > 250000 && hz < 500000)
    column = 2;
  else
    return 0;
  const U32 row = peak < near10 ? 0 : (peak < near20 ? 1 : 2);
  return table[column][row];
}

// The moving sums of 16 samples n to n + 15 at once, for a window of
// 2^E samples (h = 2^E / 2 either side; n > h, n + 15 + h within the ping),
// in 16-bit lanes (at most 64 samples of 255, and a threshold 255 << 6): the
// sum before them (all lanes alike) and the running total of the changes
// from there, whose last lane carries on.
template <U32 E>
struct SUMS16 {
  static constexpr U32 h = (1u << E) / 2;
  typedef S16 Lanes __attribute__((vector_size(16)));
  typedef U8 Bytes __attribute__((vector_size(16)));
  typedef S16 Wide __attribute__((vector_size(32)));
  struct Halves {
    Lanes low, high;
  };
  static Halves load(const U8* p) {  // 16 samples as two runs of 16-bit lanes
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    const Wide w = __builtin_convertvector(b, Wide);
    Halves v;
    std::memcpy(&v, &w, sizeof v);
    return v;
  }
  static Lanes total(Lanes v) {  // each lane the sum of it and the lanes below
    const Lanes zero{};
    v += __builtin_shufflevector(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
    v += __builtin_shufflevector(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
    v += __builtin_shufflevector(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
    return v;
  }
  static Lanes last(Lanes v) { return __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7); }
  // the sum at n - 1 in every lane, from the sum at n
  static Lanes before(const U8* d, U32 n, U32 s) {
    return Lanes{} + static_cast<S16>(static_cast<S32>(s) - d[n - 1 + h] + d[n - 1 - h]);
  }
  // the sums at n to n + 15 (before: the sum at n - 1), and of each lane
  // whether it is below its threshold raised by `raise` (all ones) or not
  static Halves sums(const U8* d, U32 n, Lanes before, S16 raise, Halves& below) {
    const Halves up = load(d + n - 1 + h), down = load(d + n - 1 - h), t = load(u8Threshold + n);
    Halves v;
    v.low = before + total(up.low - down.low);
    v.high = last(v.low) + total(up.high - down.high);
    const Lanes top = Lanes{} + 255;
    const Lanes low = t.low + raise, high = t.high + raise;
    below.low = v.low < ((low < top ? low : top) << static_cast<S16>(E));
    below.high = v.high < ((high < top ? high : top) << static_cast<S16>(E));
    return v;
  }
};

// The search below the threshold 16 samples at a time, from sample n
// (h <= n, the window's sum s) while all 16 lie at or before `inside` and
// all 16 moving sums stay below their thresholds (t << e). Returns the
// first sample of the block that holds an echo, or where the blocks end;
// s follows.
template <U32 E>
U32 u32QuietRun(const U8* d, U32 n, U32 inside, U32 raise, U32& s) {
  typedef SUMS16<E> W;
  constexpr U32 h = W::h, e = E;
  if (n + 15 > inside) return n;
  if (n == h) {  // the sum before it would read before the ping
    if (s >= (u32Raised(n, raise) << e)) return n;
    s = s + d[n + h] - d[n - h];
    n++;
  }
  typename W::Lanes before = W::before(d, n, s);
  typedef U8 Block __attribute__((vector_size(16)));
  auto block = [](const U8* p) {
    Block b;
    std::memcpy(&b, p, sizeof b);
    return b;
  };
  // Silence (a gain-corrected ping is 0 wherever the echo is below the
  // gain's attenuation): where every sample the sums of samples n to
  // n + B - 1 take (n - 1 - h to n + B - 2 + h) is 0, every sum is 0 and
  // below a threshold above 0 (a threshold of 0 counts as heard; one
  // raised is above 0)
  auto silent = [&](U32 B) {
    const U8* from = d + n - 1 - h;
    Block heard = block(from + B + 2 * h - 16);
    for (U32 k = 0; k + 16 < B + 2 * h; k += 16) heard |= block(from + k);
    if (raise == 0)
      for (U32 k = 0; k < B; k += 16) heard |= block(u8Threshold + n + k) == 0;
    U64 any[2];
    std::memcpy(any, &heard, sizeof any);
    return (any[0] | any[1]) == 0;
  };
  // a stretch of 64 that is not silent is taken as four blocks, so that
  // noise pays for the look at silence once in 64 samples
  U32 blocks = 0;
  while (n + 15 <= inside) {
    if (blocks == 0) {
      if (n + 63 <= inside && silent(64)) {
        n += 64;
        continue;
      }
      blocks = 4;
    }
    blocks--;
    typename W::Halves below;
    const typename W::Halves v = W::sums(d, n, before, static_cast<S16>(raise), below);
    const typename W::Lanes both = below.low & below.high;
    U64 words[2];
    std::memcpy(words, &both, sizeof words);
    if ((words[0] & words[1]) != ~U64(0)) break;
    before = W::last(v.high);
    n += 16;
  }
  s = static_cast<U32>(before[0] + d[n - 1 + h] - d[n - 1 - h]);
  return n;
}

// What an echo gathers: its energies and its peak.
struct ECHO_SUMS {
  U64 u64Energy, u64Total;
  U32 u32Peak, u32PeakAt;
};

// One sample of an echo: its anti-log energy above the threshold and in
// all, and the first highest sample.
inline void vTakeEchoSample(const U8* d, U32 at, U32 raise, ECHO_SUMS& echo) {
  const U32 s = d[at], threshold = u32Raised(at, raise);
  if (s > threshold) echo.u64Energy += g_pu32AntiLogTable[s - threshold];
  echo.u64Total += g_pu32AntiLogTable[s];
  if (s > echo.u32Peak) {
    echo.u32Peak = s;
    echo.u32PeakAt = at;
  }
}

// The echo 16 samples at a time, from sample n (h < n, the window's sum s)
// while all 16 lie at or before `inside` and all 16 moving sums reach their
// thresholds: each sample taken without a look at its sum. Returns where the
// whole blocks end; s follows.
template <U32 E>
U32 u32EchoRun(const U8* d, U32 n, U32 inside, U32 raise, U32& s, ECHO_SUMS& echo) {
  typedef SUMS16<E> W;
  constexpr U32 h = W::h;
  if (n <= h || n + 15 > inside) return n;
  typename W::Lanes before = W::before(d, n, s);
  while (n + 15 <= inside) {
    typename W::Halves below;
    const typename W::Halves v = W::sums(d, n, before, static_cast<S16>(raise), below);
    const typename W::Lanes either = below.low | below.high;
    U64 words[2];
    std::memcpy(words, &either, sizeof words);
    if ((words[0] | words[1]) != 0) break;
    for (U32 k = 0; k < 16; k++) vTakeEchoSample(d, n + k, raise, echo);
    before = W::last(v.high);
    n += 16;
  }
  s = static_cast<U32>(before[0] + d[n - 1 + h] - d[n - 1 - h]);
  return n;
}

// The echo search of one ping: the accepted echoes into the list.
struct Search {
  const U8* d;
  const U8* raw;
  U32 count;
  U32 period;
  U32 v;
  BOOLEAN bPerSample;
  U32 nearLimit, near10, near20;
  U32 hz;
  float fLowerDepth;
  U32 raise;  // what the per-sample threshold's entries take when read

  U32 t(U32 n) const { return u32Raised(n, raise); }  // the single threshold fills every entry too
  U32 at(S64 i) const { return i < 0 ? d[0] : (i >= static_cast<S64>(count) ? 0 : d[i]); }
  U8 rawAt(U32 i) const { return raw != nullptr ? raw[i] : 0; }

  void run(U32 n, TARGETCANDIDATE* list, U32* listed) const {
    const U32 limit = count - SEARCH_END_MARGIN;
    while (n <= limit) {
      // step 1: the moving average for this depth
      const U32 metres = static_cast<U32>(n * static_cast<double>(period) * v * 0.0000005);
      U32 L = 8, e = 3;
      if (metres > 750) {
        L = 64, e = 6;
      } else if (metres > 500) {
        L = 32, e = 5;
      } else if (metres >= 251) {
        L = 16, e = 4;
      }
      const S64 h = L / 2;
      U64 sum = 0;
      if (n >= h && n + h <= count) {  // inside the ping without the edge rules
        for (U32 i = n - static_cast<U32>(h); i < n + h; i++) sum += d[i];
      } else {
        for (S64 i = static_cast<S64>(n) - h; i < static_cast<S64>(n) + h; i++) sum += at(i);
      }
      U64 energy = 0, total = 0;
      TARGETCANDIDATE c{};
      BOOLEAN bAccepted = FALSE;
      auto slide = [&]() {
        sum = sum + at(static_cast<S64>(n) + h) - at(static_cast<S64>(n) - h);
        n++;
      };
      for (;;) {
        // step 2: below the threshold, inside the ping without the edge
        // rules (sum >> e < t is sum < t << e), 16 samples at a time
        // while they are quiet; within h of either end sample by sample
        while (n <= limit && (sum >> e) < t(n)) {
          if (n >= h && n + h < count) {
            const U32 inside = std::min(limit, count - 1 - static_cast<U32>(h));
            const U32 half = static_cast<U32>(h);
            U32 s32 = static_cast<U32>(sum);  // at most 64 samples of 255
            switch (e) {
              case 3: n = u32QuietRun<3>(d, n, inside, raise, s32); break;
              case 4: n = u32QuietRun<4>(d, n, inside, raise, s32); break;
              case 5: n = u32QuietRun<5>(d, n, inside, raise, s32); break;
              default: n = u32QuietRun<6>(d, n, inside, raise, s32); break;
            }
            while (n <= inside && s32 < (t(n) << e)) {
              s32 = s32 + d[n + half] - d[n - half];
              n++;
            }
            sum = s32;
            continue;
          }
          slide();
        }
        if (n >= limit) return;
        // steps 3 and 4: the echo
        c = {};
        c.u32StartIndex = n;
        ECHO_SUMS echo{energy, total, d[n], n};
        while (n <= limit && (sum >> e) >= t(n)) {
          // inside the ping without the edge rules, the sum in 32 bits,
          // whole blocks of 16 at a time while the echo lasts
          if (n >= h && n + h < count) {
            const U32 inside = std::min(limit, count - 1 - static_cast<U32>(h));
            const U32 half = static_cast<U32>(h);
            U32 s32 = static_cast<U32>(sum);
            switch (e) {
              case 3: n = u32EchoRun<3>(d, n, inside, raise, s32, echo); break;
              case 4: n = u32EchoRun<4>(d, n, inside, raise, s32, echo); break;
              case 5: n = u32EchoRun<5>(d, n, inside, raise, s32, echo); break;
              default: n = u32EchoRun<6>(d, n, inside, raise, s32, echo); break;
            }
            while (n <= inside && (s32 >> e) >= t(n)) {
              vTakeEchoSample(d, n, raise, echo);
              s32 = s32 + d[n + half] - d[n - half];
              n++;
            }
            sum = s32;
            continue;
          }
          vTakeEchoSample(d, n, raise, echo);
          slide();
        }
        energy = echo.u64Energy;
        total = echo.u64Total;
        c.u32PeakIndex = echo.u32PeakAt;
        c.u8TVGPeak = static_cast<U8>(echo.u32Peak);
        c.u32StopIndex = n - 1;
        c.u32ElongationMicroSeconds = (n - c.u32StartIndex) * period;
        // step 6: near the surface only very strong echoes count
        if (c.u32PeakIndex <= nearLimit && rawAt(c.u32PeakIndex) <= NEAR_RAW_PEAK) continue;
        break;
      }
      c.u64Energy = energy;
      c.u64EnergyTotal = total;
      bAccepted = c.u32ElongationMicroSeconds >= u32MinimumElongation(hz, c.u32PeakIndex, near10, near20);
      if (bAccepted && bPerSample) {
        const double ceiling = 255.0 / (1 + c.u32PeakIndex * 0.0001);
        const double depth = c.u32PeakIndex * static_cast<double>(period) * v * 0.0000005;
        if (t(c.u32PeakIndex) > ceiling && depth > fLowerDepth) bAccepted = FALSE;
      }
      if (bAccepted) {
        c.u8RawPeak = rawAt(c.u32PeakIndex);
        S_DEPTH_vAddCandidateToList(list, listed, &c, DEPTH_CANDIDATES);
      }
    }
  }
};

// The weighted mean of the beam's bottoms of the last half second.
U32 u32Smooth(U32 slot, U32 index, U32 ts) {
  U32& next = nIndex[slot];
  u32Depth[slot][next] = index;
  u32Timestamp[slot][next] = ts;
  next = (next + 1) % HISTORY_USED;
  U64 weights = 0, weighted = 0;
  for (U32 k = 0; k < HISTORY_USED; k++) {
    const U32 age = ts - u32Timestamp[slot][k];
    if (u32Depth[slot][k] == 0 || age >= HISTORY_AGE_MS) continue;
    weights += HISTORY_AGE_MS - age;
    weighted += static_cast<U64>(HISTORY_AGE_MS - age) * u32Depth[slot][k];
  }
  return weights ? static_cast<U32>((weighted + weights / 2) / weights) : index;
}

}  // namespace

const U32* const g_pu32AntiLogTable = s_antiLog.data();

const SLOPETESTVALUE g_BottomSlopeTestValues[4] = {{5, 240}, {4, 800}, {3, 2240}, {2, 0xFFFFFFFF}};

const U16 u16StandardDepthRangesFeet[29] = {10,  20,   30,   40,   60,   80,   100,  120,  160,  200,
                                            240, 320,  400,  480,  600,  800,  1000, 1200, 1400, 1600,
                                            1800, 2000, 2200, 2400, 2600, 2800, 3000, 3200, 3280};
const U16 u16StandardDepthRangesMetres[24] = {5,   10,  15,  20,  25,  30,  40,  50,  60,  80,  100, 120,
                                              160, 200, 240, 280, 300, 400, 500, 600, 700, 800, 900, 1000};
const U16 u16StandardDepthRangesFathoms[25] = {2,  3,  5,  8,   10,  15,  20,  25,  30,  35,  40,  60, 70,
                                               90, 100, 120, 160, 200, 250, 300, 350, 400, 450, 500, 545};

BOTTOMTRACKER* S_DEPTH_pBottomTracker(BEAM beam) {
  const S32 slot = s32Slot(beam);
  return slot < 0 ? nullptr : &BottomTrackerInfo[slot];
}

void S_DEPTH_vInit(void) {
  std::memset(BottomTrackerInfo, 0, sizeof BottomTrackerInfo);
  std::memset(u32Depth, 0, sizeof u32Depth);
  std::memset(u32Timestamp, 0, sizeof u32Timestamp);
  std::memset(nIndex, 0, sizeof nIndex);
}

U32 S_DEPTH_u32WindowMedian(const U8* pData, U32 u32Count, U32 u32Start, BOOLEAN bSoft) {
  return u32WindowValue(pData, u32Count, u32Start, u32Step(u32Count), bSoft);
}

namespace {

// The medians of S_DEPTH_u32WindowMedians for a tap spacing and a window
// spacing known when compiled (the chains and the taps a move changes are
// then fixed counts).
// With pu32AtZero, the window at sample 0 too (as S_DEPTH_u32WindowMedian
// gives it; windows >= 1, so that its taps lie inside the ping), counted
// beside the chains' first windows.
template <U32 STEP, U32 SKIP>
void vWindowMedians(const U8* pData, U32 windows, BOOLEAN bSoft, U8* pu8Values, U32* pu32AtZero) {
  constexpr U32 PERIOD = STEP / std::gcd(STEP, SKIP);
  constexpr U32 MOVE = PERIOD * SKIP / STEP;
  constexpr U32 HALF = MEDIAN_TAPS / 2;
  U8 hist[PERIOD + 1][256];  // the last: the window at sample 0
  U32 median[PERIOD], below[PERIOD];
  auto value = [bSoft](U32 m) {
    if (bSoft) m = static_cast<U32>(m * SOFT_THRESHOLD_FACTOR);
    return std::max(m, THRESHOLD_FLOOR);
  };
  // the chains' first windows counted side by side, so that a count waits
  // on no count of its own chain just made, and the taps of 0 counted
  // apart (in silence every tap is 0, and each count of one value would
  // wait on the one before)
  std::memset(hist, 0, sizeof hist);
  const U32 first = std::min(windows, PERIOD);
  const U8* starts[PERIOD + 1];
  U32 zeros[PERIOD + 1] = {};
  for (U32 c = 0; c < PERIOD; c++) starts[c] = pData + 1 + c * SKIP;
  starts[PERIOD] = pData;
  for (U32 k = 0; k < MEDIAN_TAPS; k++) {
    for (U32 c = 0; c <= PERIOD; c++) {
      if (c < PERIOD ? c >= first : pu32AtZero == nullptr) continue;
      const U8 tap = starts[c][k * STEP];
      if (tap != 0)
        hist[c][tap]++;
      else
        zeros[c]++;
    }
  }
  for (U32 c = 0; c < PERIOD + 1; c++) hist[c][0] = static_cast<U8>(zeros[c]);
  if (pu32AtZero != nullptr) {
    U32 m = 0, n = 0;
    while (n + hist[PERIOD][m] <= HALF) n += hist[PERIOD][m++];
    *pu32AtZero = value(m);
  }
  U32 c = 0;  // the chain of window j
  for (U32 j = 0; j < windows; j++, c = c + 1 == PERIOD ? 0 : c + 1) {
    const U32 ti = 1 + j * SKIP;
    U8* h = hist[c];
    U32 m, n;
    if (j < PERIOD) {
      m = 0;
      n = 0;
    } else {
      // the chain's previous window began MOVE taps back
      const U32 from = ti - MOVE * STEP;
      m = median[c];
      n = below[c];
      U8 out[MOVE], in[MOVE];
      U32 moved = 0;
      for (U32 k = 0; k < MOVE; k++) {
        out[k] = pData[from + k * STEP];
        in[k] = pData[from + (MEDIAN_TAPS + k) * STEP];
        moved |= out[k] ^ in[k];
      }
      // in silence the taps that leave are those that come (all 0): the
      // histogram and the median stay, without a chain of updates of one
      // count
      if (moved != 0) {
        // the count of 0 apart, as when counting the first windows
        S32 zeros = 0;
        for (U32 k = 0; k < MOVE; k++) {
          if (out[k] != 0)
            h[out[k]]--;
          else
            zeros--;
          if (in[k] != 0)
            h[in[k]]++;
          else
            zeros++;
          n = n - (out[k] < m) + (in[k] < m);
        }
        h[0] = static_cast<U8>(h[0] + zeros);
      }
    }
    // at most 12 taps below the median, and it is itself among the 13 lowest
    while (n > HALF) n -= h[--m];
    while (n + h[m] <= HALF) n += h[m++];
    median[c] = m;
    below[c] = n;
    pu8Values[j] = static_cast<U8>(value(m));
  }
}

// Successive windows overlap: the taps of the window skip samples on are
// those of the window skip x period / step samples back, moved on by
// period x skip / step taps (period windows: 1 for 10 and 20, 3 for 30 and
// 50). Each of the `period` chains keeps a histogram of its 25 taps and its
// median with the number of taps below it; a move takes out the oldest taps,
// puts in the new ones and walks the median the few values it moved. The
// result is the 13th smallest tap, as the window's own median gives.
U32 u32WindowMedians(const U8* pData, U32 u32Count, BOOLEAN bSoft, U8* pu8Values, U32* pu32AtZero) {
  const U32 step = u32Step(u32Count);
  const U32 skip = u32Skip(u32Count);
  const U32 length = MEDIAN_TAPS * step;
  if (u32Count <= length + 1) return 0;
  const U32 windows = (u32Count - length - 1 + skip - 1) / skip;  // ti = 1 + j * skip < count - length
  if (step == 30)
    vWindowMedians<30, 50>(pData, windows, bSoft, pu8Values, pu32AtZero);
  else
    vWindowMedians<10, 20>(pData, windows, bSoft, pu8Values, pu32AtZero);
  return windows;
}

}  // namespace

U32 S_DEPTH_u32WindowMedians(const U8* pData, U32 u32Count, BOOLEAN bSoft, U8* pu8Values) {
  return u32WindowMedians(pData, u32Count, bSoft, pu8Values, nullptr);
}

void S_DEPTH_vMedianThreshold(const PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData) {
  if (pPing == nullptr || pu8Threshold == nullptr || pData == nullptr) return;
  const U32 count = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  u32PerSampleThreshold(pu8Threshold, pData, count, pPing->u8Transducer == TRANSDUCER_SOFT_THRESHOLD, TRUE);
}

U32 S_DEPTH_u32FindDepth(const PING_DESCRIPTOR* pPing, U32 u32StartSearchMicroSeconds, U32 u32StopSearchMicroSeconds) {
  (void)u32StopSearchMicroSeconds;
  if (pPing == nullptr || pPing->pu8TvgdData == nullptr || pPing->u32SamplePeriodMicroSeconds == 0) return 0;
  const S32 slot = s32Slot(pPing->Beam);
  if (slot < 0) return 0;
  const U32 count = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
  if (count <= SEARCH_END_MARGIN) return 0;
  const U8* d = pPing->pu8TvgdData;
  const U32 period = pPing->u32SamplePeriodMicroSeconds;
  const U32 v = u32Sound();

  Search s{};
  s.d = d;
  s.raw = pPing->pu8RawSonarData;
  s.count = count;
  s.period = period;
  s.v = v;
  s.bPerSample = bPerSample(pPing, count);
  if (s.bPerSample) {
    s.raise = u32PerSampleThreshold(u8Threshold, d, count, pPing->u8Transducer == TRANSDUCER_SOFT_THRESHOLD, FALSE);
  } else {
    U64 sum = 0;
    U32 nonZero = 0;
    for (U32 i = 0; i < count; i++) {
      sum += d[i];
      nonZero += d[i] != 0;
    }
    if (nonZero == 0) return 0;
    std::memset(u8Threshold, static_cast<int>((sum + nonZero - 1) / nonZero), count);
  }
  const float off = pPing->fDepthOffsetFeet;
  s.nearLimit = u32NearLimit((pPing->Beam == BEAM_NONE ? 1.0f : 4.0f) + off, v, period);
  s.near10 = u32NearLimit(off + 10, v, period);
  s.near20 = u32NearLimit(off + 20, v, period);
  s.hz = pPing->u32TransmitFrequencyHertz;
  s.fLowerDepth = 0;
  H_DATABASE_bFetchFloat(FCID("YSLD"), &s.fLowerDepth, nullptr, nullptr);

  TARGETCANDIDATE list[DEPTH_CANDIDATES];
  U32 listed = 0;
  s.run(u32StartSearchMicroSeconds / period, list, &listed);
  if (listed == 0) return 0;

  BOTTOMTRACKER& tracker = BottomTrackerInfo[slot];
  U32 i = S_DEPTHALGORITHMS_u8WindowTest(list, listed, period, &tracker, TRUE, pPing->u32TimeStampMilliSeconds);
  if (i == DEPTH_NO_CANDIDATE && tracker.u8LockedCounter > 3) i = 254;
  U32 shallowest = 0;
  for (U32 k = 1; k < listed; k++)
    if (list[k].u32StartIndex < list[shallowest].u32StartIndex) shallowest = k;
  if (static_cast<U64>(list[0].u32StartIndex) * period <= SECOND_RETURN_WITHIN_US &&
      list[shallowest].u8RawPeak > STRONG_RAW_PEAK) {
    const U8 j = S_DEPTHALGORITHMS_u8SecondReturnTest(list, listed, period, &tracker, FALSE, TRUE);
    if (j != DEPTH_NO_CANDIDATE) i = j;
  }
  U32 index = 0;
  if (i == 254) {
    index = tracker.u32LastLockedDepthMicroseconds / period;
  } else if (i != DEPTH_NO_CANDIDATE) {
    const TARGETCANDIDATE& c = list[i];
    if (pPing->Beam == 1 || pPing->Beam == BEAM_NONE)
      index = c.u32PeakIndex > PEAK_LEAD ? c.u32PeakIndex - PEAK_LEAD : 0;  // never wraps to a huge depth
    else
      index = c.u32StartIndex;
    if (pPing->Beam != BEAM_NONE && index < u32NearLimit(off + 4, v, period) && c.u8RawPeak <= STRONG_RAW_PEAK)
      index = 0;
  }
  return u32Smooth(static_cast<U32>(slot), index, pPing->u32TimeStampMilliSeconds) * period;
}

U16 S_DEPTH_u16SelectDepthRange(U16 u16DepthInAnyUnits, UNIT_TYPE uUnits) {
  const U16 scaled = static_cast<U16>((static_cast<U32>(u16DepthInAnyUnits) * 100) / 85);
  auto pick = [scaled](const U16* table, U32 n) -> U16 {
    if (scaled < table[0]) return table[0];
    for (U32 k = 1; k < n; k++)
      if (table[k] > scaled) return table[k];
    return table[n - 1];
  };
  switch (uUnits) {
    case U_FEET: return pick(u16StandardDepthRangesFeet, 29);
    case U_METRES: return pick(u16StandardDepthRangesMetres, 24);
    case U_FATHOMS: return pick(u16StandardDepthRangesFathoms, 25);
    default: return 11;
  }
}

void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* pSortedCandidates, U32* pu32CandidatesInList,
                                 const TARGETCANDIDATE* pCandidate, U32 u32SizeOfList) {
  if (pSortedCandidates == nullptr || pu32CandidatesInList == nullptr || pCandidate == nullptr) return;
  U32& listed = *pu32CandidatesInList;
  listed = std::min(listed, u32SizeOfList);
  U32 at = 0;
  while (at < listed && pSortedCandidates[at].u64Energy > pCandidate->u64Energy) at++;
  if (at >= u32SizeOfList) return;
  const U32 last = std::min(listed, u32SizeOfList - 1);
  for (U32 k = last; k > at; k--) pSortedCandidates[k] = pSortedCandidates[k - 1];
  pSortedCandidates[at] = *pCandidate;
  if (listed < u32SizeOfList) listed++;
}

U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32NextSlopeChangeIndex, U32 u32SamplesSinceTransmit,
                                  const SLOPETESTVALUE* pSlopeTable, U32 u32SamplePeriodMicroseconds) {
  if (pSlopeTable == nullptr) pSlopeTable = g_BottomSlopeTestValues;
  const U32 period = u32SamplePeriodMicroseconds ? u32SamplePeriodMicroseconds : PING_SAMPLE_PERIOD_US;
  const U64 samples = static_cast<U64>(u32SamplesSinceTransmit) * period / PING_SAMPLE_PERIOD_US;
  const SLOPETESTVALUE* row = pSlopeTable;
  while (row->u32ValidUntilSample < samples) row++;  // the last row holds for ever
  U64 next = static_cast<U64>(row->u32ValidUntilSample) + 1;
  if (period != PING_SAMPLE_PERIOD_US)
    next = (static_cast<U64>(row->u32ValidUntilSample) * PING_SAMPLE_PERIOD_US + period - 1) / period + 1;
  if (pu32NextSlopeChangeIndex != nullptr) *pu32NextSlopeChangeIndex = static_cast<U32>(std::min<U64>(next, 0xFFFFFFFFu));
  return row->u8MinimumSlope;
}
