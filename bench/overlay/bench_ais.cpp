// Drawing 150 AIS targets (the table's most) over the 2D chart: each
// target's class icon turned to its course, its course line and circle, its
// MMSI label, and for one in five the danger lines and crosses of a vessel
// closing in, beside a baseline that converts and projects the same
// targets and draws their icons alone (goal: at most 2 times the baseline).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "chartkit/gr_draw.h"
#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_ais_targets.h"
#include "overlay/t_nav_overlay.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr int AIS_BENCH_W = 800, AIS_BENCH_H = 600;
constexpr int AIS_BENCH_COUNT = AIS_MAX_TARGETS;

struct AisBenchView {
  std::vector<U32> buf = std::vector<U32>(AIS_BENCH_W * AIS_BENCH_H / 2, 0);
  NAV_VIEW_INFO nvi{};
  BITMAP header{};
  std::vector<ais_DeviceInfo> targets = std::vector<ais_DeviceInfo>(AIS_BENCH_COUNT);
  AisBenchView() {
    nvi.pBitmap = G_BUFFERS_pCreateBitmap(AIS_BENCH_W, AIS_BENCH_H, &header, buf.data());
    gr_InitGC(&nvi.GrContext, AIS_BENCH_W, AIS_BENCH_H, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.ptCenterMM = {1000000, 4000000};
    nvi.ptBoatMM = nvi.ptCenterMM;
    nvi.nPixelsPerMMM = 1 << 17;  // an eighth of a pixel a metre: 6,400 by 4,800 m in view
    nvi.nWindowWidth = AIS_BENCH_W;
    nvi.nWindowHeight = AIS_BENCH_H;
    nvi.nChartScale = 14;
    static bool s_bSettings = [] {
      pelvar_bench_base();
      H_DATABASE_vInit();
      U_CONVERT_vInitialiseConversionUtility();
      H_DATABASE_bUpdateEverythingBoolean(FCID("SLBL"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      H_DATABASE_bUpdateEverythingS32(FCID("STCL"), 300, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 3.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 100000, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      return true;
    }();
    (void)s_bSettings;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> dx(-3200, 3200), dy(-2400, 2400), type(20, 99), course(0, 3599), sog(0, 250);
    for (int i = 0; i < AIS_BENCH_COUNT; i++) {
      ais_DeviceInfo& t = targets[i];
      t = ais_DeviceInfo{};
      const POINT mm{nvi.ptCenterMM.x + dx(rng), nvi.ptCenterMM.y + dy(rng)};
      POSITION pos{};
      nv_MeterToDegr(&mm, &pos);
      t.aisInfo.MMSI = 366000000u + (U32)i;
      t.aisInfo.ShipType = (U8)type(rng);
      t.aisInfo.Latitude = pos.lat, t.aisInfo.Longitude = pos.lon;
      t.aisInfo.Cog = course(rng) / 10.0;
      t.aisInfo.Sog = sog(rng) / 10.0;
      t.aisInfo.TCPA = 6;
      t.aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
      t.ReceiveLastTime = i % 7 == 0 ? 99000 : 99990;
      t.bAisAlarmActive = i % 5 == 0;
    }
  }
};

void BM_AisTargets(benchmark::State& state) {
  AisBenchView v;
  for (auto _ : state) {
    for (auto& t : v.targets) T_NAV_vRenderAIS(&t, &v.nvi, FALSE);
    benchmark::DoNotOptimize(v.buf.data());
  }
  state.SetItemsProcessed(state.iterations() * AIS_BENCH_COUNT);
}
BENCHMARK(BM_AisTargets)->Unit(benchmark::kMicrosecond);

// Baseline: the same targets converted, made relative, projected and their
// icons drawn turned to their courses.
void BM_AisIconsOnly(benchmark::State& state) {
  AisBenchView v;
  for (auto _ : state) {
    for (const auto& t : v.targets) {
      const POSITION pos{t.aisInfo.Latitude, t.aisInfo.Longitude};
      POINT p{};
      if (nv_DegrToMeter(&pos, &p) != NV_SUCCESS) continue;
      T_NAV_vTransformPoint(&v.nvi, &p);
      U_NAV_vConvertMMToPixel(&p, &v.nvi.RotContext, &v.nvi.CenterOffset, v.nvi.nPixelsPerMMM);
      const S32 n = T_NAV_nAisCourseStep((float)t.aisInfo.Cog);
      const ICON* pIcon = T_NAV_pAisIcon(T_NAV_eAisClass(t.aisInfo.ShipType), AIS_STATE_NORMAL, n % 9);
      const POINT corner = {p.x + 1 - (S32)pIcon->nWidth / 2, p.y - (S32)pIcon->nHeight / 2};
      G_ICON_vPutRotated(v.nvi.pBitmap, pIcon, &corner, (G_ICON_ROTATION)(n / 9));
    }
    benchmark::DoNotOptimize(v.buf.data());
  }
  state.SetItemsProcessed(state.iterations() * AIS_BENCH_COUNT);
}
BENCHMARK(BM_AisIconsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
