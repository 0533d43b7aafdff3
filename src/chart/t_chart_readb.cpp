// Card-slot flags of chart discovery. Written by the chart task during
// discovery and read without a lock by the menu and layer code: each flag
// is a single atomic word, so a reader sees the old or the new value.
#include "chart/t_chart_readb.h"

#include <atomic>

namespace {

constexpr U32 SLOTS = 2;
std::atomic<BOOLEAN> s_abChart[SLOTS];
std::atomic<BOOLEAN> s_abLakeside[SLOTS];

}  // namespace

BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot) { return u32Slot < SLOTS ? s_abChart[u32Slot].load() : FALSE; }

BOOLEAN T_CHART_READB_bIsLakesideCard(U32 u32Slot) {
  return u32Slot < SLOTS ? s_abLakeside[u32Slot].load() : FALSE;
}

void T_CHART_READB_vSetCardKind(U32 u32Slot, BOOLEAN bChart, BOOLEAN bLakeside) {
  if (u32Slot >= SLOTS) return;
  s_abChart[u32Slot] = bChart;
  s_abLakeside[u32Slot] = bLakeside;
}
