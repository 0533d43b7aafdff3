// GeographicLib's GeodSolve (Debian geographiclib-tools) as the reference
// for positions the sonar cursors work out on the WGS 84 ellipsoid.
#pragma once

#include <cstdio>
#include <cstdlib>

// TRUE when GeodSolve is on PATH; the comparisons are skipped otherwise.
inline bool HaveGeodSolve() { return std::system("command -v GeodSolve >/dev/null 2>&1") == 0; }

// The inverse problem: distance (metres) and azimuth at the start.
inline bool GeodSolveInverse(double lat1, double lon1, double lat2, double lon2, double* s12, double* azi1) {
  char cmd[256];
  snprintf(cmd, sizeof cmd, "echo %.9f %.9f %.9f %.9f | GeodSolve -i -p 6", lat1, lon1, lat2, lon2);
  FILE* f = popen(cmd, "r");
  if (!f) return false;
  double azi2 = 0;
  const int n = fscanf(f, "%lf %lf %lf", azi1, &azi2, s12);
  return pclose(f) == 0 && n == 3;
}

// The direct problem: the point s12 metres from (lat1, lon1) along azimuth azi1.
inline bool GeodSolveDirect(double lat1, double lon1, double azi1, double s12, double* lat2, double* lon2) {
  char cmd[256];
  snprintf(cmd, sizeof cmd, "echo %.9f %.9f %.9f %.6f | GeodSolve -p 9", lat1, lon1, azi1, s12);
  FILE* f = popen(cmd, "r");
  if (!f) return false;
  double azi2 = 0;
  const int n = fscanf(f, "%lf %lf %lf", lat2, lon2, &azi2);
  return pclose(f) == 0 && n == 3;
}
