#include "sonar/s_tvg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

constexpr U32 CURVE_LONG_PAIRS = 198;
constexpr U32 CURVE_LONG_MICROSECONDS = 1011759;
constexpr U32 CURVE_SHORT_PAIRS = 121;
constexpr U32 CURVE_SHORT_MICROSECONDS = 55114;
constexpr U32 RUN_GRAIN = 17;  // microseconds: run lengths are whole multiples

struct Anchor {
  double t;  // microseconds
  double att;
};

// The calibrated attenuation between anchors (at times above 0), linear in
// the logarithm of time.
double dAttenuationAt(const std::initializer_list<Anchor>& anchors, double t) {
  const Anchor* a = anchors.begin();
  if (t <= a->t) return a->att;
  for (const Anchor* b = a + 1; b != anchors.end(); a = b, b++) {
    if (t <= b->t) {
      const double f = (std::log(t) - std::log(a->t)) / (std::log(b->t) - std::log(a->t));
      return a->att + f * (b->att - a->att);
    }
  }
  return (anchors.end() - 1)->att;
}

// A curve of `pairs` pairs over `total` microseconds: the measured first
// pairs, then run lengths growing geometrically to the end, each pair's
// attenuation taken from the anchors at its start and never rising.
template <U32 N>
std::array<ATT_DEPTH_PAIR, N> makeCurve(std::initializer_list<ATT_DEPTH_PAIR> first, U32 total,
                                        std::initializer_list<Anchor> anchors, S32 middleLift = 0) {
  std::array<ATT_DEPTH_PAIR, N> c{};
  U32 k = 0;
  U32 end = 0;
  for (const ATT_DEPTH_PAIR& p : first) {
    c[k++] = p;
    end += p.u32RunLengthMicroSeconds;
  }
  const U32 fixed = k;
  const double ratio = std::pow(static_cast<double>(total) / end, 1.0 / (N - fixed));
  double geometric = end;
  U8 previous = c[fixed - 1].u8Attenuation;
  for (; k < N; k++) {
    geometric *= ratio;
    U32 run = 0;
    if (k == N - 1) {
      run = total - end;
    } else {
      run = static_cast<U32>(std::max(1L, std::lround((geometric - end) / RUN_GRAIN))) * RUN_GRAIN;
    }
    double att = dAttenuationAt(anchors, end);
    // the higher-frequency variant lies a little higher in the middle rows
    if (middleLift != 0 && k > N / 4 && k < (3 * N) / 4) att += middleLift;
    const U8 a = static_cast<U8>(std::clamp<long>(std::lround(att), 0, previous));
    c[k] = {a, run};
    previous = a;
    end += run;
  }
  return c;
}

const auto s_curveLow = makeCurve<CURVE_LONG_PAIRS>(
    {{200, 40}, {200, 68}, {200, 34}}, CURVE_LONG_MICROSECONDS,
    {{142, 200}, {1000, 200}, {5000, 146}, {20000, 117}, {100000, 78}, {1000000, 20}});
const auto s_curve200 = makeCurve<CURVE_LONG_PAIRS>(
    {{200, 40}, {200, 68}, {200, 34}}, CURVE_LONG_MICROSECONDS,
    {{142, 200}, {1000, 139}, {5000, 99}, {20000, 67}, {100000, 34}, {1000000, 12}});
const auto s_curve455 = makeCurve<CURVE_SHORT_PAIRS>(
    {{210, 408}, {210, 34}, {201, 34}, {193, 34}}, CURVE_SHORT_MICROSECONDS,
    {{510, 193}, {1000, 143}, {5000, 71}, {20000, 22}, {55114, 5}});
const auto s_curve800 = makeCurve<CURVE_SHORT_PAIRS>(
    {{210, 408}, {210, 34}, {201, 34}, {193, 34}}, CURVE_SHORT_MICROSECONDS,
    {{510, 193}, {1000, 143}, {5000, 71}, {20000, 22}, {50000, 5}}, 2);

const RLE_TVG_DESCRIPTOR TVG_Curve50kHz = {CURVE_LONG_PAIRS, s_curveLow.data()};
const RLE_TVG_DESCRIPTOR TVG_Curve83kHz = {CURVE_LONG_PAIRS, s_curveLow.data()};
const RLE_TVG_DESCRIPTOR TVG_Curve200kHz = {CURVE_LONG_PAIRS, s_curve200.data()};
const RLE_TVG_DESCRIPTOR TVG_Curve455kHz = {CURVE_SHORT_PAIRS, s_curve455.data()};
const RLE_TVG_DESCRIPTOR TVG_Curve800kHz = {CURVE_SHORT_PAIRS, s_curve800.data()};

constexpr U32 SUPPRESSION_MICROSECONDS = 8192;
constexpr U8 SUPPRESSION_LEVELS = 10;

// Walks a curve sample by sample, or a pair's samples at once.
class CurveWalk {
 public:
  CurveWalk(const RLE_TVG_DESCRIPTOR* curve, U32 scale, BOOLEAN bFirstIsZero)
      : m_pair(curve->pAttDepthTable), m_left(curve->u32TableLength - 1), m_scale(scale) {
    m_curveTime = m_pair->u32RunLengthMicroSeconds;
    m_att = bFirstIsZero ? 0 : scaled(m_pair->u8Attenuation);
  }
  U32 attenuation() const { return m_att; }
  U64 time() const { return m_t; }
  // Samples from here that keep the current attenuation.
  U64 samplesInPair(U32 period) const {
    if (m_left == 0 || period == 0) return ~U64(0);
    return m_t > m_curveTime ? 1 : (m_curveTime - m_t) / period + 1;
  }
  void step(U32 period, U64 samples = 1) {
    m_t += samples * period;
    while (m_left > 0 && m_t > m_curveTime) {
      m_pair++;
      m_left--;
      m_curveTime += m_pair->u32RunLengthMicroSeconds;
      m_att = scaled(m_pair->u8Attenuation);
    }
  }

 private:
  U32 scaled(U8 a) const { return m_scale ? (static_cast<U32>(a) * m_scale) >> 10 : a; }
  const ATT_DEPTH_PAIR* m_pair;
  U32 m_left;
  U32 m_scale;
  U64 m_curveTime = 0;
  U64 m_t = 0;
  U32 m_att = 0;
};

U32 u32Samples(const PING_DESCRIPTOR* pPing) { return std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES); }


// The attenuation of each sample of a ping, clamped to 0..255 (a sample
// less an attenuation of 255 or more is 0), for the few curve settings in
// use: the gain of a ping is then one subtraction per sample.
struct RowKey {
  const RLE_TVG_DESCRIPTOR* curve;
  U32 period;
  U32 scale;
  BOOLEAN bFirstIsZero;
  BOOLEAN bSuppression;
  S32 slope;
  bool operator==(const RowKey&) const = default;
};

void vFillRow(const RowKey& key, U8* att, U32 n) {
  CurveWalk walk(key.curve, key.scale, key.bFirstIsZero);
  const U32 period = key.period;
  U32 i = 0;
  if (key.bSuppression) {
    // the suppression of the first samples falls linearly to nothing
    for (; i < n && walk.time() < SUPPRESSION_MICROSECONDS; i++) {
      const S32 total = static_cast<S32>(walk.attenuation()) +
                        (key.slope * static_cast<S32>(SUPPRESSION_MICROSECONDS - static_cast<U32>(walk.time()))) /
                            static_cast<S32>(SUPPRESSION_MICROSECONDS);
      att[i] = static_cast<U8>(std::clamp<S32>(total, 0, 255));
      walk.step(period);
    }
  }
  while (i < n) {
    const U32 m = static_cast<U32>(std::min<U64>(n - i, walk.samplesInPair(period)));
    std::memset(att + i, static_cast<int>(std::min<U32>(walk.attenuation(), 255)), m);
    i += m;
    walk.step(period, m);
  }
}

constexpr U32 ROWS = 4;
struct Row {
  RowKey key{};
  U32 filled = 0;  // samples the row holds
  U8 att[PING_MAX_SAMPLES];
};
std::mutex s_rowsLock;
Row s_rows[ROWS];
U32 s_nextRow = 0;

// The row of the key holding at least n samples (under s_rowsLock).
const U8* pu8Row(const RowKey& key, U32 n) {
  Row* row = nullptr;
  for (Row& r : s_rows)
    if (r.filled != 0 && r.key == key) row = &r;
  if (row == nullptr) {
    row = &s_rows[s_nextRow];
    s_nextRow = (s_nextRow + 1) % ROWS;
    row->key = key;
    row->filled = 0;
  }
  if (row->filled < n) {
    vFillRow(key, row->att, n);
    row->filled = n;
  }
  return row->att;
}

}  // namespace

const RLE_TVG_DESCRIPTOR* const pTvg50kHzTable = &TVG_Curve50kHz;
const RLE_TVG_DESCRIPTOR* const pTvg83kHzTable = &TVG_Curve83kHz;
const RLE_TVG_DESCRIPTOR* const pTvg200kHzTable = &TVG_Curve200kHz;
const RLE_TVG_DESCRIPTOR* const pTvg455kHzTable = &TVG_Curve455kHz;
const RLE_TVG_DESCRIPTOR* const pTvg800kHzTable = &TVG_Curve800kHz;

const S16 s16SuppressionSlopes[20] = {90,  60,  40,  20, 10, 0,  -10, -20, -30, -40,
                                      130, 110, 100, 90, 80, 60, 40,  20,  10,  0};

const RLE_TVG_DESCRIPTOR* pSelectTvgCurve(const PING_DESCRIPTOR* pPing) {
  const U32 hz = pPing->u32TransmitFrequencyHertz;
  if (hz <= 59999) return pTvg50kHzTable;
  if (hz <= 99999) return pTvg83kHzTable;
  if (hz <= 299999) return pTvg200kHzTable;
  if (hz <= 499999) return pTvg455kHzTable;
  return pTvg800kHzTable;
}

namespace {

// One ping's samples through a gain: from `in` into `out`, with `noise`
// (null for none) zero where its sample is below `level`.
struct GAIN_JOB {
  const U8* in;
  U8* out;
  const U8* noise;
  U8 level;
};

// The gain of a ping for one or two jobs on the same attenuation row, in
// one pass.
template <U32 JOBS>
void vGain(const PING_DESCRIPTOR* pPing, U8 u8SuppressionLevel, BOOLEAN bUseSuppression, WATER_TYPE eWaterType,
           U32 u32TvgScale, const GAIN_JOB (&jobs)[JOBS]) {
  const U32 n = u32Samples(pPing);
  const U32 level = std::clamp<U32>(u8SuppressionLevel, 1, SUPPRESSION_LEVELS);
  const RowKey key{pSelectTvgCurve(pPing), pPing->u32SamplePeriodMicroSeconds, u32TvgScale,
                   static_cast<BOOLEAN>(pPing->Beam == BEAM_NONE), static_cast<BOOLEAN>(bUseSuppression ? TRUE : FALSE),
                   bUseSuppression ? s16SuppressionSlopes[eWaterType == WATER_SALT_DEEP ? level + 9 : level - 1] : 0};
  // one saturating subtraction per sample
  std::lock_guard<std::mutex> hold(s_rowsLock);
  const U8* att = pu8Row(key, n);
  // the larger of the sample and the attenuation less the attenuation, 16
  // samples at a time (each loaded before it is stored: an output may be
  // its input); noise below the level keeps nothing (a lane of a comparison
  // is all ones where it holds)
  typedef U8 Lanes __attribute__((vector_size(16)));
  auto load = [](const U8* p) {
    Lanes b;
    std::memcpy(&b, p, sizeof b);
    return b;
  };
  U32 i = 0;
  for (; i + 16 <= n; i += 16) {
    const Lanes a = load(att + i);
    for (const GAIN_JOB& job : jobs) {
      const Lanes raw = load(job.in + i);
      Lanes v = (raw > a ? raw : a) - a;
      if (job.noise != nullptr) v &= reinterpret_cast<Lanes>(load(job.noise + i) >= (Lanes{} + job.level));
      std::memcpy(job.out + i, &v, sizeof v);
    }
  }
  for (; i < n; i++) {
    for (const GAIN_JOB& job : jobs) {
      const U8 v = job.in[i] > att[i] ? static_cast<U8>(job.in[i] - att[i]) : 0;
      job.out[i] = job.noise != nullptr && job.noise[i] < job.level ? 0 : v;
    }
  }
}

}  // namespace

void S_TVG_TvgRawSonar(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData, U8 u8SuppressionLevel,
                       BOOLEAN bUseSuppression, WATER_TYPE eWaterType, U32 u32TvgScale) {
  if (pPing == nullptr || pu8RawData == nullptr || pu8TvgdData == nullptr) return;
  const GAIN_JOB jobs[1] = {{pu8RawData, pu8TvgdData, nullptr, 0}};
  vGain(pPing, u8SuppressionLevel, bUseSuppression, eWaterType, u32TvgScale, jobs);
}

void S_TVG_TvgRawSonarAboveNoise(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData,
                                 U8 u8SuppressionLevel, BOOLEAN bUseSuppression, WATER_TYPE eWaterType,
                                 U32 u32TvgScale, const U8* pu8NoiseIn, U8 u8NoiseLevel) {
  if (pPing == nullptr || pu8RawData == nullptr || pu8TvgdData == nullptr || pu8NoiseIn == nullptr) return;
  const GAIN_JOB jobs[1] = {{pu8RawData, pu8TvgdData, pu8NoiseIn, u8NoiseLevel}};
  vGain(pPing, u8SuppressionLevel, bUseSuppression, eWaterType, u32TvgScale, jobs);
}

void S_TVG_TvgRawSonarTwice(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData,
                            const U8* pu8RawData2, U8* pu8TvgdData2, U8 u8SuppressionLevel, BOOLEAN bUseSuppression,
                            WATER_TYPE eWaterType, U32 u32TvgScale, const U8* pu8NoiseIn, U8 u8NoiseLevel) {
  if (pPing == nullptr || pu8RawData == nullptr || pu8TvgdData == nullptr || pu8RawData2 == nullptr ||
      pu8TvgdData2 == nullptr)
    return;
  const GAIN_JOB jobs[2] = {{pu8RawData, pu8TvgdData, nullptr, 0}, {pu8RawData2, pu8TvgdData2, pu8NoiseIn, u8NoiseLevel}};
  vGain(pPing, u8SuppressionLevel, bUseSuppression, eWaterType, u32TvgScale, jobs);
}

void S_TVG_ReverseTvgSonar(const PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData) {
  if (pPing == nullptr || pu8TvgdData == nullptr || pu8RawData == nullptr) return;
  const U32 n = u32Samples(pPing);
  CurveWalk walk(pSelectTvgCurve(pPing), 0, FALSE);
  for (U32 i = 0; i < n; i++) {
    const U32 s = pu8TvgdData[i];
    pu8RawData[i] = s == 0 ? 0 : static_cast<U8>(std::min<U32>(s + walk.attenuation(), 255));
    walk.step(pPing->u32SamplePeriodMicroSeconds);
  }
}
