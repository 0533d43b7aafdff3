// Distances and courses on the WGS 84 ellipsoid (and, through u_datum.h, the
// shift of a WGS 84 position into the user's map datum).
#pragma once

#include "kernel/l_types.h"
#include "nav/nv_mercator.h"
#include "nav/u_datum.h"

// The geodesic from one position (degrees) to another on the WGS 84
// ellipsoid: its length in metres and its azimuth at the start, degrees
// clockwise from north in [0, 360). Identical points give 0 and 0. FALSE
// (and 0, 0) for a latitude beyond 90 or a longitude beyond 180 degrees.
BOOLEAN nv_GeodesicInverse(const POSITION* pFrom, const POSITION* pTo, double* pdMetres, double* pdAzimuth);
