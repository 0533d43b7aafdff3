// The unit's depth "IDEP" through the whole program, read from the depth
// log (PELVAR_DEPTH_LOG): from the fake coprocessor's lake in normal run,
// and from a generated simulation file with its bottom at a known sample in
// simulation, each as the bottom finder's rules predict.
#include <gtest/gtest.h>
#include <stdio.h>
#include <ctype.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"
#include "platform/dd_coproc.h"
#include "sonar/s_lake.h"
#include "sonar/s_tvg.h"

namespace {

struct Line {
  int clockMs;   // the program's log clock
  double value;  // metres
};

// The log lines "process: <item> <metres> m" in order, with their clocks.
std::vector<Line> Depths(const std::string& out, const std::string& item) {
  std::vector<Line> lines;
  std::istringstream in(out);
  const std::string key = "process: " + item + " ";
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(key);
    if (at == std::string::npos || !isdigit(static_cast<unsigned char>(line[at + key.size()]))) continue;
    int dtS = 0, dtMs = 0, s = 0, ms = 0;
    if (sscanf(line.c_str(), "%d.%d %d.%d", &dtS, &dtMs, &s, &ms) != 4) continue;
    lines.push_back({s * 1000 + ms, atof(line.c_str() + at + key.size())});
  }
  return lines;
}

// How many times the text stands in the output.
size_t Count(const std::string& out, const std::string& text) {
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) n++;
  return n;
}

// The first log clock of a line holding the text, -1 when none.
int ClockOf(const std::string& out, const std::string& text) {
  const size_t at = out.find(text);
  if (at == std::string::npos) return -1;
  const size_t begin = out.rfind('\n', at) == std::string::npos ? 0 : out.rfind('\n', at) + 1;
  int dtS = 0, dtMs = 0, s = 0, ms = 0;
  if (sscanf(out.c_str() + begin, "%d.%d %d.%d", &dtS, &dtMs, &s, &ms) != 4) return -1;
  return s * 1000 + ms;
}

// The depth the 200 kHz beam finds in the fake coprocessor's lake at a
// monotonic time (the scene counts 20 pings a second): the lake's echo
// rises over 7 samples, more on a slope (7 x (1 + slope x 2/3)), and peaks
// at its last rising sample; the beam reports 7 samples before the peak.
double PredictedDepthAt(double seconds) {
  const U32 counter = static_cast<U32>(static_cast<U64>(seconds * 20) % S_LAKE_TRACK_LENGTH);
  float slope = 0;
  const float depth = S_LAKE_fDepth(counter, 1, nullptr, &slope);
  const U32 rise = static_cast<U32>((1.0f + std::fabs(slope) * 0.6667f) * 7.0f);
  const U32 peak = S_LAKE_u32Sample(depth, 1463) + rise - 1;
  return (peak - 7) * 26 * (1463 * 0.0000005);
}

double Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

const double kMetresPerSample = 26 * (1463 * 0.0000005);

}  // namespace

namespace {

// The samples of a steady ping repeated as the processing task hands them
// to the bottom finder: settled by the averaging over pings (factor 3), then
// gained (surface clutter 5, fresh water).
std::vector<U8> Settled(const std::vector<U8>& in, BEAM beam, U32 hz) {
  const U32 samples = static_cast<U32>(in.size());
  std::vector<U8> avg(samples, 0), tvg(samples, 0);
  for (int ping = 0; ping < 60; ping++)
    for (U32 i = 0; i < samples; i++) avg[i] = static_cast<U8>((avg[i] * 2) / 3 + in[i] / 3);
  PING_DESCRIPTOR p{};
  p.Beam = beam;
  p.u32NumberOfSamples = samples;
  p.u32SamplePeriodMicroSeconds = 26;
  p.u32TransmitFrequencyHertz = hz;
  S_TVG_TvgRawSonar(&p, avg.data(), tvg.data(), 5, TRUE, WATER_FRESH, 0);
  return tvg;
}

// The 200 kHz depth of such a ping by the bottom finder's rule for that
// beam: the first highest sample of the echo from `from` to `to`, less 7.
U32 PeakDepthSamples(const std::vector<U8>& in, U32 from, U32 to) {
  const U32 samples = static_cast<U32>(in.size());
  const std::vector<U8> tvg = Settled(in, 1, 200000);
  U32 peak = from;
  for (U32 i = from; i <= to && i < samples; i++)
    if (tvg[i] > tvg[peak]) peak = i;
  return peak - 7;
}

}  // namespace

// In normal run the depth follows the lake's bottom as the 200 kHz beam
// finds it (PredictedDepthAt), smoothed over half a second, over every
// stretch of the lake, shallow and hard ones too: after the first seconds of
// pinging no second passes without a depth. With the fake's built-in scene the depth is its 10 m bottom by
// the same rule. It is published at most four times a second; silenced,
// the unit's depth goes stale after its 6-second time-out.
TEST(DepthApp, FollowsTheLakeAndTimesOutWhenTheSonarFalls) {
  setenv("PELVAR_DEPTH_LOG", "1", 1);
  AppProcess app(pelvar_test_base(), "nodisclaimer quit_sec 120");
  unsetenv("PELVAR_DEPTH_LOG");
  ASSERT_TRUE(Logged(app, "t_n_ping: pinging transducer 10\r", 40000)) << app.Output();
  // Each depth published is compared with the lake when the test sees it:
  // the bottom under the boat over the 1.5 s before it (the smoothing, the
  // averaging over pings and the publication lag). A depth new to a look
  // was published after the look before it began: a loaded machine may
  // look late, so the lake is taken from 1.5 s before that to this look.
  size_t seen = 0;
  int compared = 0;
  double shallowest = 1e9;
  const double end = Now() + 20;
  double lookedBefore = Now();
  while (Now() < end) {
    AppSleep(40);
    const double looking = Now();
    const std::vector<Line> lines = Depths(app.Output(), "IDEP");
    const double t = Now();
    const double since = lookedBefore;
    lookedBefore = looking;
    shallowest = std::min(shallowest, PredictedDepthAt(t));
    for (; seen < lines.size(); seen++) {
      double lo = 1e9, hi = -1e9;
      for (double back = 0; t - back >= since - 1.5; back += 0.05) {
        lo = std::min(lo, PredictedDepthAt(t - back));
        hi = std::max(hi, PredictedDepthAt(t - back));
      }
      // the speckle of the decay may lift a sample or three past the rise
      EXPECT_GE(lines[seen].value, lo - 2 * kMetresPerSample) << "predicted " << lo << " to " << hi;
      EXPECT_LE(lines[seen].value, hi + 4 * kMetresPerSample) << "predicted " << lo << " to " << hi;
      compared++;
    }
  }
  EXPECT_GE(compared, 40) << "shallowest " << shallowest;
  const std::vector<Line> found = Depths(app.Output(), "IDEP");
  for (size_t k = 1; k < found.size(); k++)
    EXPECT_LE(found[k].clockMs - found[k - 1].clockMs, 1000) << "no depth before " << found[k].clockMs << " ms";

  // The built-in scene: a ring-down and a bottom at 10 m.
  std::ofstream(app.board + "/dev/sonar0") << "flat\n";
  std::vector<U8> flat(1200);
  for (U32 i = 0; i < flat.size(); i++) flat[i] = DD_COPROC_u8SceneSample(TRUE, i);
  const double expected = PeakDepthSamples(flat, 400, 700) * kMetresPerSample;
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<Line> lines = Depths(app.Output(), "IDEP");
    return !lines.empty() && std::fabs(lines.back().value - expected) < 0.001;
  }, 15000)) << expected << "\n" << app.Output();
  AppSleep(2000);
  const std::vector<Line> lines = Depths(app.Output(), "IDEP");
  ASSERT_GE(lines.size(), 8u);
  EXPECT_NEAR(lines.back().value, expected, 0.001);
  // A quarter of a second apart, as the log stamps them: a line written
  // late on a busy machine brings the next one closer (234 ms was seen
  // beside 16 CPU hogs), never to the pings' own pace of tens a second.
  for (size_t k = 1; k < lines.size(); k++) EXPECT_GE(lines[k].clockMs - lines[k - 1].clockMs, 200) << k;
  // at most four a second over the last two seconds
  int recent = 0;
  for (const Line& l : lines) recent += l.clockMs > lines.back().clockMs - 2000;
  EXPECT_LE(recent, 8);

  // The fake falls silent: no depth any more, and 6 s after the last one
  // (the database looks every 2 s) "IDEP" is invalid.
  // (a stretch of lake the finder could not see may have let it go stale
  // before: only a new invalid line counts)
  const std::string invalid = "process: IDEP invalid";
  const size_t before = Count(app.Output(), invalid);
  std::ofstream(app.board + "/dev/sonar0") << "fail\n";
  ASSERT_TRUE(WaitFor([&] { return Count(app.Output(), invalid) > before; }, 15000)) << app.Output();
  const std::string out = app.Output();
  const std::vector<Line> last = Depths(out, "IDEP");
  const int gone = ClockOf(out.substr(out.rfind('\n', out.rfind(invalid)) + 1), invalid);
  ASSERT_FALSE(last.empty());
  EXPECT_GE(gone - last.back().clockMs, 6000);
  EXPECT_LE(gone - last.back().clockMs, 8500);
  // the failure is logged once, not at every read
  EXPECT_EQ(Count(out, "the sonar coprocessor gives no answer"), 1u);
  EXPECT_EQ(app.Stop(), 2) << out;
  EXPECT_EQ(out.find("FATAL"), std::string::npos);
}



namespace {

std::vector<U8> Echo(U8 beam, U32 samples, U32 bottom) {
  std::vector<U8> s(samples, 0);
  if (beam == 1) {
    for (U32 i = 0; i < 4; i++) s[bottom - 3 + i] = static_cast<U8>(100 + 50 * i);  // 100 150 200 250
    for (U32 i = 1; i < 80; i++) s[bottom + i] = static_cast<U8>(250 - 2 * i);
  } else {
    for (U32 i = 0; i < 100; i++) s[bottom + i] = 200;
    for (U32 i = 100; i < 160; i++) s[bottom + i] = static_cast<U8>(200 - 3 * (i - 100));
  }
  return s;
}

// The low-frequency beam's leading edge of a steady ping repeated
// (Settled): the threshold (a median of 0 floored at 10, plus the mean
// distance of the samples from it past the first and before the last 360)
// and the first sample whose moving average of 8 reaches it.
U32 LeadingEdge(U32 samples, U32 bottom) {
  const std::vector<U8> tvg = Settled(Echo(0, samples, bottom), 0, 83000);
  const U32 half = 12 * 30, length = 25 * 30;
  U64 distance = 0;
  for (U32 i = half; i < samples - half; i++) distance += static_cast<U32>(std::abs(10 - static_cast<int>(tvg[i])));
  const U32 threshold = 10 + static_cast<U32>(distance / (samples - length));
  for (U32 n = 4; n + 4 < samples; n++) {
    U32 sum = 0;
    for (U32 i = n - 4; i < n + 4; i++) sum += tvg[i];
    if ((sum >> 3) >= threshold) return n;
  }
  return 0;
}

// A simulation file of pings with the bottom's echo at a known sample: on
// beam 1 (200 kHz) a rise to a single peak at `bottom`, on beam 0 (83 kHz)
// a plateau that starts at `bottom`; both decay slowly below it.
void WriteSimulation(const std::string& base, U32 samples, U32 bottom, const std::vector<U8>& beams) {
  std::filesystem::create_directories(base + "/SONARSIM");
  std::ofstream son(base + "/SONARSIM/HDFK.SON", std::ios::binary), idx(base + "/SONARSIM/HDFK.IDX", std::ios::binary);
  U32 offset = 0;
  for (U8 beam : beams) {
    S_LAKE_RECORD_HEADER h{};
    h.u8Beam = beam;
    h.u32FrequencyHertz = beam == 1 ? 200000 : 83000;
    h.u8TransmitCycles = 8;
    h.u8TransmitPower = 1;
    h.u32Samples = samples;
    h.u32SamplePeriodMicroSeconds = 26;
    U8 head[S_LAKE_RECORD_HEADER_BYTES];
    S_LAKE_vEncodeHeader(&h, head);
    const std::vector<U8> s = Echo(beam, samples, bottom);
    son.write(reinterpret_cast<const char*>(head), sizeof head);
    son.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
    const U8 be[4] = {static_cast<U8>(offset >> 24), static_cast<U8>(offset >> 16), static_cast<U8>(offset >> 8),
                      static_cast<U8>(offset)};
    idx.write(reinterpret_cast<const char*>(be), 4);
    offset += S_LAKE_RECORD_HEADER_BYTES + samples;
  }
}

// The last logged value of an item, -1 when none.
double Last(const std::string& out, const std::string& item) {
  const std::vector<Line> lines = Depths(out, item);
  return lines.empty() ? -1 : lines.back().value;
}

}  // namespace

// The bottom finder's rules, computed here: the 200 kHz beam reports 7
// samples before the echo's peak; the low-frequency beam the leading edge,
// where the moving average of 8 samples (4 before, 4 from the sample)
// first reaches the threshold (LeadingEdge). The smoothing of a steady
// bottom keeps it; and the best depth across beams takes the 200 kHz depth
// in shallow water whenever it has one, and a shallow low-frequency depth
// alone not at all.
TEST(DepthApp, SimulationFileGivesTheDepthTheBottomFinderPredicts) {
  const U32 samples = 20000, bottom = 600;
  struct Case {
    const char* name;
    std::vector<U8> beams;
    double ide2, ide8, idep;  // -1: none
  } cases[] = {
      {"200 kHz and 83 kHz", {1, 0}, (bottom - 7) * kMetresPerSample, LeadingEdge(samples, bottom) * kMetresPerSample,
       (bottom - 7) * kMetresPerSample},
      {"83 kHz alone", {0}, -1, LeadingEdge(samples, bottom) * kMetresPerSample, -1},
  };
  for (const Case& c : cases) {
    const std::string base = pelvar_test_base();
    WriteSimulation(base, samples, bottom, c.beams);
    setenv("PELVAR_DEPTH_LOG", "1", 1);
    AppProcess app(base, "fake_transducer nodisclaimer quit_sec 90");
    unsetenv("PELVAR_DEPTH_LOG");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "simulator: pinging from SONARSIM/HDFK.SON", 30000)) << app.Output();
    // the averaging over pings settles within a few seconds
    AppSleep(6000);
    const std::string out = app.Output();
    const double tolerance = 0.001;
    if (c.ide2 > 0) {
      EXPECT_NEAR(Last(out, "IDE2"), c.ide2, tolerance) << c.name;
    }
    EXPECT_NEAR(Last(out, "IDE8"), c.ide8, tolerance) << c.name;
    if (c.idep > 0) {
      EXPECT_NEAR(Last(out, "IDEP"), c.idep, tolerance) << c.name;
    } else {
      EXPECT_EQ(out.find("process: IDEP "), std::string::npos) << c.name;
    }
    EXPECT_EQ(app.Stop(), 2) << c.name;
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
}
