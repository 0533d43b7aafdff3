// Plane points of the lake chart library: UTM metres of the chart set's
// zone and hemisphere (DPOINT) and whole numbers (CL_POINT: metres, tile
// pixels or 1/64 metre, as the user says).
#pragma once

typedef struct {
  double x;  // easting
  double y;  // northing
} DPOINT;

typedef struct {
  int x;
  int y;
} CL_POINT;

// Little-endian fields of card files.
inline int ClLeS32(const unsigned char* p) {
  return (int)((unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24));
}
inline short ClLeS16(const unsigned char* p) { return (short)(p[0] | (p[1] << 8)); }
