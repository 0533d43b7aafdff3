// Distances and courses on the WGS 84 ellipsoid (and, through u_datum.h, the
// shift of a WGS 84 position into the user's map datum).
#pragma once

#include "kernel/l_types.h"
#include "graphics/nv_mercator.h"
#include "common/u_datum.h"

// The geodesic from one position (degrees) to another on the WGS 84
// ellipsoid: its length in metres and its azimuth at the start, degrees
// clockwise from north in [0, 360). Identical points give 0 and 0. FALSE
// (and 0, 0) for a latitude beyond 90 or a longitude beyond 180 degrees.
BOOLEAN nv_GeodesicInverse(const POSITION* pFrom, const POSITION* pTo, double* pdMetres, double* pdAzimuth);

// A position made ready for quick bounds on the geodesics from it: its
// earth-centred coordinates and its latitude's sine and cosine. Made once
// and kept while the position stays, it spares the trigonometry of every
// later test.
typedef struct {
  POSITION pos;
  double x, y, z;  // metres from the earth's centre
  double sinLat, cosLat;
  BOOLEAN bValid;  // latitude within 90, longitude within 180 degrees
} GEODESIC_ANCHOR;

void nv_GeodesicAnchor(const POSITION* pPos, GEODESIC_ANCHOR* pAnchor);
// Bounds, without solving the geodesic, on the length nv_GeodesicInverse
// gives between two anchored positions: *pdLow <= length <= *pdHigh. For
// points a few kilometres apart they differ by a few parts in ten thousand;
// without valid positions, or for points some 4,700 km apart or more, they
// are 0 and infinity.
void nv_GeodesicBounds(const GEODESIC_ANCHOR* pFrom, const GEODESIC_ANCHOR* pTo, double* pdLow, double* pdHigh);
