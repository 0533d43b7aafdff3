// GeographicLib's GeodSolve (Debian geographiclib-tools) as the reference
// for positions the sonar cursors work out on the WGS 84 ellipsoid.
#pragma once

#include <cstdio>
#include <cstdlib>

// TRUE when GeodSolve is on PATH; the comparisons are skipped otherwise.
inline bool HaveGeodSolve() { return std::system("command -v GeodSolve >/dev/null 2>&1") == 0; }

// GeodSolve with its options on four numbers; the three numbers it answers.
inline bool GeodSolve(const char* pOptions, const double (&in)[4], double (&out)[3]) {
  char cmd[256];
  snprintf(cmd, sizeof cmd, "echo %.9f %.9f %.9f %.9f | GeodSolve %s", in[0], in[1], in[2], in[3], pOptions);
  FILE* f = popen(cmd, "r");
  if (!f) return false;
  const int n = fscanf(f, "%lf %lf %lf", &out[0], &out[1], &out[2]);
  return pclose(f) == 0 && n == 3;
}

// The inverse problem: distance (metres) and azimuth at the start.
inline bool GeodSolveInverse(double lat1, double lon1, double lat2, double lon2, double* s12, double* azi1) {
  double out[3];
  if (!GeodSolve("-i -p 6", {lat1, lon1, lat2, lon2}, out)) return false;
  *azi1 = out[0];
  *s12 = out[2];
  return true;
}

// The direct problem: the point s12 metres from (lat1, lon1) along azimuth azi1.
inline bool GeodSolveDirect(double lat1, double lon1, double azi1, double s12, double* lat2, double* lon2) {
  double out[3];
  if (!GeodSolve("-p 9", {lat1, lon1, azi1, s12}, out)) return false;
  *lat2 = out[0];
  *lon2 = out[1];
  return true;
}
