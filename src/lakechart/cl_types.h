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
