// Chart file table and block cache: set up empty at start; chart files are
// added when the chart task discovers them.
#include "chart/u_chart_cache.h"

#include <atomic>

namespace {

std::atomic<bool> s_bInitialised{false};

}  // namespace

void U_CHART_CACHE_vInit(void) { s_bInitialised = true; }

BOOLEAN U_CHART_CACHE_bInitialised(void) { return s_bInitialised.load() ? TRUE : FALSE; }
