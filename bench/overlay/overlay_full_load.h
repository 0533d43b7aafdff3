// The full load the overlay benchmarks draw, filled once per program: 150
// AIS targets, 3,000 waypoints in each of the four store spaces, 50 saved
// routes, 50 Trekla paths of 352 points, a full current track and the
// proximity flags, around one centre, for an 800 x 600 view.
#pragma once

#include "kernel/l_types.h"

namespace overlay_bench {

constexpr int FULL_W = 800, FULL_H = 600;
constexpr S32 FULL_CX = 1000000, FULL_CY = 6000000;

// Fills the store, the current track and the AIS table (the first call
// only).
void vFillFullLoad(void);

}  // namespace overlay_bench
