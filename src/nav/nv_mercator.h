// The Mercator metres in which the unit keeps every position (S32 easting x
// and northing y of a POINT), and their conversion to and from degrees.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"

// A geographic position in degrees, north and east positive.
typedef struct tag_position {
  double lat;
  double lon;
} POSITION;

// Results of the navigation maths: success, or the coordinate out of range.
typedef U32 NV_ERRORCODE;
constexpr NV_ERRORCODE NV_SUCCESS = 0x80000000u;
constexpr NV_ERRORCODE NV_ERR_LATITUDE = 0x2001u;
constexpr NV_ERRORCODE NV_ERR_LONGITUDE = 0x2002u;

// Degrees to Mercator metres. Beyond 80 degrees of latitude the northing is
// 0 (the easting untouched) and NV_ERR_LATITUDE; beyond 180 degrees of
// longitude the easting is 0 and NV_ERR_LONGITUDE. Eastings are clamped to
// -20038300..20038300.
NV_ERRORCODE nv_DegrToMeter(const POSITION* pos, POINT* mm);
// Mercator metres to degrees; a northing beyond 15433198 gives latitude 0
// (NV_ERR_LATITUDE), an easting beyond 20038300 longitude 0
// (NV_ERR_LONGITUDE).
NV_ERRORCODE nv_MeterToDegr(const POINT* mm, POSITION* pos);
