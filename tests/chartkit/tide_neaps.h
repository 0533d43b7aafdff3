// @neaps/tide-predictor, the outside judge of the harmonic tide engines,
// asked through tide_neaps.sh (installed into the build folder the first
// time): the constituents by name, the datum offset, a start (ISO), the
// hours and the seconds between the timeline's samples. Each caller names
// its own request file, as test programs run side by side.
#pragma once

#include <stdio.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace neaps {

struct Constituent {
  const char* name;
  double amplitude, phase;  // metres, degrees
};

struct Answer {
  std::vector<std::pair<double, double>> timeline;          // (seconds since 1970, metres)
  std::vector<std::tuple<char, double, double>> extremes;  // ('H' or 'L', seconds since 1970, metres)
};

// The reference's answer, or false when node or npm cannot give one.
inline bool Predict(const std::vector<Constituent>& c, double offset, const char* start, int hours, int seconds,
                    const char* requestFile, Answer* pOut) {
  if (std::system("command -v node > /dev/null 2>&1 && command -v npm > /dev/null 2>&1") != 0) return false;
  std::string json = "{\"constituents\":[";
  for (size_t i = 0; i < c.size(); i++) {
    char one[160];
    snprintf(one, sizeof one, "%s{\"name\":\"%s\",\"amplitude\":%.6f,\"phase\":%.6f}", i ? "," : "", c[i].name,
             c[i].amplitude, c[i].phase);
    json += one;
  }
  char tail[160];
  snprintf(tail, sizeof tail, "],\"offset\":%.6f,\"start\":\"%s\",\"hours\":%d,\"seconds\":%d}", offset, start, hours,
           seconds);
  json += tail;
  const std::string in = std::string(PELVAR_BINARY_DIR) + "/" + requestFile;
  FILE* f = fopen(in.c_str(), "w");
  if (f == nullptr) return false;
  fputs(json.c_str(), f);
  fclose(f);
  const std::string cmd = std::string(PELVAR_SOURCE_DIR) + "/tests/chartkit/tide_neaps.sh " + PELVAR_BINARY_DIR +
                          "/neaps < " + in;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  char kind = 0;
  double t = 0, level = 0;
  while (fscanf(p, " %c %lf %lf", &kind, &t, &level) == 3) {
    if (kind == 'T')
      pOut->timeline.push_back({t, level});
    else
      pOut->extremes.push_back({kind, t, level});
  }
  return pclose(p) == 0 && !pOut->timeline.empty();
}

}  // namespace neaps
