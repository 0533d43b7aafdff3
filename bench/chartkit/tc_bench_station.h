// The station of the tide benchmarks: 150 constituents taken in turn from
// the constituent table (rows 65 and 68 to 70 passed over, the table begun
// again after its last row), phases spread over the turn and amplitudes
// falling with their place, a datum of 500; beside it the same
// constituents as the double-precision baselines sum them (amplitude,
// speed in radians a second, phase in radians).
#pragma once

#include <cmath>

#include "chartkit/tide/tc_comm.h"

struct TcBenchStation {
  static constexpr int COMPONENTS = 150;
  tide_component comp[COMPONENTS];
  HARMONIC_STATION s;
  double amplitude[COMPONENTS], speed[COMPONENTS], phase[COMPONENTS];
  TcBenchStation() {
    int row = 0;
    for (int i = 0; i < COMPONENTS; i++, row++) {
      if (row == 65 || row == 68) row += row == 68 ? 3 : 1;
      row %= TC_CONSTITUENTS;
      comp[i] = {(fixed)((i * 2731) & 0xFFFF), (U16)(1000 / (i + 1) + 1), (U16)row};
      amplitude[i] = comp[i].amplitude;
      const TC_CONSTITUENT& c = constituent_table[row];
      speed[i] = 2 * M_PI * std::ldexp(1.0, (int)c.shift) / c.period;
      phase[i] = comp[i].phase / 65536.0 * 2 * M_PI;
    }
    s = {500, COMPONENTS, comp, 0, 0};
  }
};
