// Distances and courses on the WGS 84 ellipsoid and the shift of a WGS 84
// position into the user's map datum.
#pragma once

#include "kernel/l_types.h"
#include "nav/nv_mercator.h"

// The geodesic from one position (degrees) to another on the WGS 84
// ellipsoid: its length in metres and its azimuth at the start, degrees
// clockwise from north in [0, 360). Identical points give 0 and 0. FALSE
// (and 0, 0) for a latitude beyond 90 or a longitude beyond 180 degrees.
BOOLEAN nv_GeodesicInverse(const POSITION* pFrom, const POSITION* pTo, double* pdMetres, double* pdAzimuth);

// Shifts a WGS 84 position into map datum u32Datum ("SDTM"). Datum 0 is
// WGS 84 itself; the other datums of the setting are passed through as
// WGS 84 positions until their shift parameters are held here.
void WGS84_2_Datum(double dLat, double dLon, double* pdLat, double* pdLon, U32 u32Datum);
