// NMEA 0183 output and the GPS diagnostic view, each beside a same-run
// baseline. Output: the four passes of a full cycle with a fix and a
// navigation (28 sentences gathered from the database, formatted and
// checksummed) against snprintf of the same 28 finished texts into a
// buffer. Diagnostic view: one whole frame with twelve satellites against
// a memcpy of an 800 x 600 frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "kernel/l_options.h"
#include "graphics/nv_mercator.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_diag.h"
#include "nmea/t_nmea_gps.h"
#include "nmea/t_nmea_out.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

// Set-up fills the database and runs one output cycle through the tap, which stores what is
// transmitted here. vSplit cuts these texts into fields once, the baseline formats those fields,
// and the output benchmark runs the real passes again. The two frame benchmarks share g_frame
// instead: one copies from it, the other draws into it.
std::vector<std::string> s_texts;
bool s_bCollect = false;
// Stays installed after set-up, so timed passes go through it too; with s_bCollect off it stores
// nothing and s_texts keeps a single cycle.
void vTap(U8, const U8* p, S32 n) {
  if (s_bCollect) s_texts.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  benchmark::DoNotOptimize(p);
}

// Static storage, because the database is handed its address as IPOS and the benchmarks run after
// vSetUp has returned.
POSITION s_pos{34.3252, -83.9588};

// Does its work on the first call only, since each benchmark that needs the data calls it and the
// library may enter a benchmark function several times.
void vSetUp() {
  static bool bDone = false;
  if (bDone) return;
  bDone = true;
  opt_nolog = TRUE;
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  const auto B = [](const char (&id)[5], BOOLEAN v) { H_DATABASE_bUpdateValueBoolean(FCID(id), v, P_NORMAL); };
  const auto U = [](const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); };
  const auto F = [](const char (&id)[5], float v) { H_DATABASE_bUpdateValueFloat(FCID(id), v, P_NORMAL); };
  B("SNOE", TRUE), B("SNGE", TRUE), B("SNNE", TRUE), B("SDST", FALSE);
  H_DATABASE_bUpdateValueS32(FCID("SLTZ"), -300, P_NORMAL);
  U("IPFI", 1);
  POINT mm{};
  nv_DegrToMeter(&s_pos, &mm);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), mm.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), mm.x, P_NORMAL);
  H_DATABASE_bUpdateValueVoidPointer(FCID("IPOS"), &s_pos, P_NORMAL);
  U("IDTM", 1797193805u), F("IHDG", 200.0f), F("ISPD", 5.0f), F("IMGV", -5.5f), F("IHDC", 201.0f), F("IHDM", 206.5f);
  U("INIP", 1), U("IOWP", 0xFFFF), U("IDWP", 0xFFFF), F("TRKQ", 45.0f), F("IXTE", -300.0f), F("IBRG", 47.5f);
  F("IDTG", 5000.0f), F("IDCV", 2.0f), B("IACE", FALSE), B("IPPD", FALSE);
  F("IDEP", 12.25f), F("YDPO", 0.5f), F("ITMP", 18.5f), U("ISAN", 7), F("IHDP", 1.2f), F("IALT", 250.0f);
  for (int i = 0; i < 12; ++i) {
    // Packs four numbers and a flag at bits 0, 8, 15, 24 and 31. The largest, 12, 76, 319 and 31,
    // fit their gaps, so no field spills into the next. For i = 1: 2, 16, 29, 21 and the flag give
    // 0x950E9002.
    const U32 v = static_cast<U32>(i + 1) | static_cast<U32>(10 + 6 * i) << 8 | static_cast<U32>(i * 29 % 360) << 15 |
                  static_cast<U32>(20 + i) << 24 | (i % 2 ? 0x80000000u : 0);
    H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteSlot(i), v, P_NORMAL, D_SAT_DATA, nullptr, DB_TIMEOUT_NEVER);
  }
  T_NMEA_vSetTransmitTap(vTap);
  s_bCollect = true;
  T_NMEA_vSetOutputStep(0);
  for (int i = 0; i < 4; ++i) T_NMEA_vHandleTransmit();
  s_bCollect = false;
}

// The same texts made by snprintf alone: each field printed with the
// format it needs (numbers from doubles at their decimals), as formatting
// the sentences costs without the database, the gathering and the checksum.
struct FIELD {
  bool bNumber;
  int nDecimals;
  double d;
  std::string text;
};
std::vector<std::vector<FIELD>> s_fields;

// Needs the texts vSetUp collected. A field counts as a number only if it has a point and
// otherwise just digits or minus signs: "12.25" keeps 5 - 2 - 1 = 2 decimals, while "5000" stays
// text.
void vSplit() {
  if (!s_fields.empty()) return;
  for (const std::string& t : s_texts) {
    std::vector<FIELD> v;
    size_t at = 0;
    // The <= keeps an empty last field when a text ends in a separator.
    while (at <= t.size()) {
      size_t end = t.find_first_of(",*", at);
      if (end == std::string::npos) end = t.size();
      const std::string f = t.substr(at, end - at);
      const size_t dot = f.find('.');
      const bool bNum = dot != std::string::npos && f.find_first_not_of("0123456789.-") == std::string::npos;
      v.push_back({bNum, bNum ? static_cast<int>(f.size() - dot - 1) : 0, bNum ? std::stod(f) : 0.0, f});
      at = end + 1;
    }
    s_fields.push_back(v);
  }
}

void BM_Baseline_SnprintfCycle(benchmark::State& state) {
  vSetUp();
  vSplit();
  char buf[128];
  for (auto _ : state) {
    for (const auto& sentence : s_fields) {
      size_t n = 0;
      for (const FIELD& f : sentence) {
        const int k = f.bNumber ? std::snprintf(buf + n, sizeof buf - n, "%.*f,", f.nDecimals, f.d)
                                : std::snprintf(buf + n, sizeof buf - n, "%s,", f.text.c_str());
        n += static_cast<size_t>(k);
        // Restarts near the end so that sizeof buf - n cannot wrap below zero. snprintf returns
        // the untruncated length, so n may even pass the end: 110 + 5 = 115 reaches the limit of
        // 112 and becomes 0.
        if (n >= sizeof buf - 16) n = 0;
      }
      benchmark::DoNotOptimize(buf);
    }
  }
  state.counters["sentences"] = static_cast<double>(s_texts.size());
}
BENCHMARK(BM_Baseline_SnprintfCycle)->Unit(benchmark::kMicrosecond);

void BM_OutputCycle(benchmark::State& state) {
  vSetUp();
  for (auto _ : state) {
    // Four passes per iteration, as in set-up, so the time compares with the baseline's whole set
    // of texts.
    for (int i = 0; i < 4; ++i) T_NMEA_vHandleTransmit();
  }
}
BENCHMARK(BM_OutputCycle)->Unit(benchmark::kMicrosecond);

// Two 16-bit pixels share each U32, hence the halved count: 240,000 words, 960,000 bytes.
U32 g_frame[800 * 600 / 2];
U32 g_copy[800 * 600 / 2];

void BM_Baseline_FrameCopy(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_frame);
    std::memcpy(g_copy, g_frame, sizeof g_frame);
    benchmark::DoNotOptimize(g_copy);
    // Makes the copied bytes count as read, so the compiler can't drop repeated copies.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_FrameCopy)->Unit(benchmark::kMicrosecond);

void BM_DiagnosticFrame(benchmark::State& state) {
  vSetUp();
  BITMAP header;
  // The bitmap is laid over g_frame once, outside the timing, so the loop measures drawing alone.
  BITMAP* pFrame = G_BUFFERS_pCreateBitmap(800, 600, &header, g_frame);
  for (auto _ : state) {
    T_NMEA_vDrawDiagnosticView(pFrame, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DiagnosticFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
