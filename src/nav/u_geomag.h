// Magnetic variation from the World Magnetic Model of epoch 2015.0.
#pragma once

#include "kernel/l_types.h"

// The declination in degrees (east positive, -180..180) at a WGS 84
// position (degrees), alt kilometres above the ellipsoid (callers pass 0),
// at u32time seconds since 1970 UTC ("IDTM"). Times before 2015.0 use the
// 2015.0 field and times after 2020.0 the 2020.0 field. Keeps nothing
// between calls: any task may call it at once.
double dMagneticVariation(double alt, double lat, double lon, U32 u32time);
