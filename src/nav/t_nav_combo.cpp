// The chart and imaging-sonar combination views: chart with the Flankscan
// picture (38), with the Plumbscan picture (33), and with the rotating
// sonar (58). They follow the transducer in use and the rotating sonars
// on the network; in simulation and the shop demonstration they stay, so
// the demonstration shows every view whatever is plugged in.
//
// Invariants: a view is registered at most once (its flag); the sonar,
// network and navigation tasks all report changes, so the flags are only
// changed under the lock below, which is never held while waiting on
// anything but the view task's mailbox.
#include "nav/t_nav_combo.h"

#include <algorithm>
#include <mutex>

#include "chart/t_chart.h"
#include "kernel/l_log.h"
#include "nav/t_nav_texts.h"
#include "sonarview/t_n_history_imaging.h"
#include "sonarview/t_n_history_mss.h"
#include "system/h_database.h"
#include "ui/t_info_layer.h"

namespace {

std::mutex s_lock;
bool s_bChartPlusFKViewRegistered = false;
bool s_bChartPlusPBViewRegistered = false;
bool s_bChartPlusSweepViewRegistered = false;

// Transducers with a Flankscan beam, and those with a Plumbscan beam.
constexpr U32 kFlankscan[] = {5, 9, 10, 16};
constexpr U32 kPlumbscan[] = {5, 9, 10, 16, 15, 17, 18};

template <size_t N>
bool bIn(const U32 (&ids)[N], U32 t) {
  return std::find(std::begin(ids), std::end(ids), t) != std::end(ids);
}

// The unit state, or the given value when it cannot be read.
S32 s32State(S32 s32Missing) {
  S32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID("CCST"), &v, &bValid, nullptr) && bValid ? v : s32Missing;
}

bool bDemonstration(S32 s) { return s == STATE_SIMULATION || s == STATE_POINT_OF_SALE; }

void vSide(DRAW_FUNCTION* pfnDraw, LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, const char (&on)[5],
           const char (&split)[5]) {
  U_VIEW_bRegisterLayerSplit(pfnDraw, eView, USED_BY_NONE, 0, FCID(on), TRUE, Playback, Simulation, Simulation,
                             eSplit, FCID(split));
}

void vRemove(LAYER_ID eView) {
  U_VIEW_bUnRegisterLayerSplit(eView, SPLIT_LEFT_WINDOW);
  U_VIEW_bUnRegisterLayerSplit(eView, SPLIT_RIGHT_WINDOW);
}

void vRemoveFlankscan(void) {
  vRemove(CHART_PLUS_SIDESCAN_VIEW_PRIORITY);
  s_bChartPlusFKViewRegistered = false;
  log_me("[%d]%s: unregister Chart/FK view", __LINE__, __func__);
}

void vRemovePlumbscan(void) {
  vRemove(CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY);
  s_bChartPlusPBViewRegistered = false;
  log_me("[%d]%s: unregister Chart/PB view", __LINE__, __func__);
}

}  // namespace

void T_NAV_vEnableSonarAdvancedDisplays(BOOLEAN bEnable, U32 u32Transducer) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (!bEnable) {
    const S32 s = s32State(-1);
    if (s == -1 || bDemonstration(s)) return;
    if (s_bChartPlusFKViewRegistered) vRemoveFlankscan();
    if (s_bChartPlusPBViewRegistered) vRemovePlumbscan();
    return;
  }
  if (!s_bChartPlusFKViewRegistered && bIn(kFlankscan, u32Transducer)) {
    vSide(T_N_HISTORY_vDrawVerticalScrollView, CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SVCS", "SZCS");
    vSide(T_CHART_vDrawChartView, CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, "SVCS", "SZCS");
    s_bChartPlusFKViewRegistered = true;
    log_me("[%d]%s: register Chart/FK view", __LINE__, __func__);
  }
  if (!s_bChartPlusPBViewRegistered && bIn(kPlumbscan, u32Transducer)) {
    vSide(T_N_HISTORY_vDrawPlumbscanSplit, CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SVCQ", "SZCD");
    vSide(T_CHART_vDrawChartView, CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, "SVCQ", "SZCD");
    s_bChartPlusPBViewRegistered = true;
    log_me("[%d]%s: register Chart/PB view", __LINE__, __func__);
  }
  if (s_bChartPlusFKViewRegistered && !bIn(kFlankscan, u32Transducer)) vRemoveFlankscan();
  if (s_bChartPlusPBViewRegistered && !bIn(kPlumbscan, u32Transducer)) vRemovePlumbscan();
}

void T_NAV_vEnableSonar360Displays(BOOLEAN bEnable) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (bEnable || bDemonstration(s32State(1))) {
    if (s_bChartPlusSweepViewRegistered) return;
    vSide(T_CHART_vDrawChartView, SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, "SVP3", "SZPC");
    vSide(T_N_HISTORY_vDrawPPIDisplay, SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, "SVP3", "SZPC");
    U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SONAR_PPI_VIEW_CHART_LAYER,
                          SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
    s_bChartPlusSweepViewRegistered = true;
    log_me("navigation: chart and rotating sonar view on");
  } else if (s_bChartPlusSweepViewRegistered) {
    U_VIEW_bUnRegisterLayer(INFO_SONAR_PPI_VIEW_CHART_LAYER);
    vRemove(SONAR_PPI_PLUS_CHART_VIEW_PRIORITY);
    s_bChartPlusSweepViewRegistered = false;
    log_me("navigation: chart and rotating sonar view off");
  }
}

void T_NAV_vResetCombinationViews(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_bChartPlusFKViewRegistered = s_bChartPlusPBViewRegistered = s_bChartPlusSweepViewRegistered = false;
}
