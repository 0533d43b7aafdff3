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

// Degrees, minutes and seconds of a latitude and a longitude; south and
// west carry the sign on every non-zero field.
typedef struct tag_dms_position {
  double latDegrees, latMinutes, latSeconds;
  double lonDegrees, lonMinutes, lonSeconds;
} DMS_POSITION;

// Results of the navigation maths. A result is good when any of its top four
// bits is set, so the non-fatal statuses count as success; the outputs of a
// result that is not good must not be used.
typedef U32 NV_ERRORCODE;
constexpr NV_ERRORCODE NV_SUCCESS = 0x80000000u;
constexpr NV_ERRORCODE NV_STATUS_SPEED_TOO_LOW = 0x10002001u;    // below 0.1, or zero
constexpr NV_ERRORCODE NV_STATUS_DISTANCE_TOO_LONG = 0x10002002u;  // above 21600 nautical miles
constexpr NV_ERRORCODE NV_STATUS_SAME_POINTS = 0x10002007u;
constexpr NV_ERRORCODE NV_ERR_LATITUDE = 0x2001u;  // latitude or northing out of range
constexpr NV_ERRORCODE NV_ERR_LONGITUDE = 0x2002u;  // longitude or easting out of range
constexpr NV_ERRORCODE NV_ERR_COURSE_POINT = 0x2003u;
constexpr NV_ERRORCODE NV_ERR_RANGE = 0x2004u;  // range or distance negative or too large
constexpr NV_ERRORCODE NV_ERR_ANGLE = 0x2005u;  // angle, course or degrees out of range
constexpr NV_ERRORCODE NV_ERR_POWER = 0x2006u;
constexpr bool NV_bGood(NV_ERRORCODE e) { return (e & 0xF0000000u) != 0; }

// The easting limit and the width of the world in Mercator metres.
constexpr S32 NV_MAX_EASTING = 20038300;
constexpr S32 NV_WORLD_WIDTH = 40076600;

// Degrees to Mercator metres. Beyond 80 degrees of latitude the northing is
// 0 (the easting untouched) and NV_ERR_LATITUDE; beyond 180 degrees of
// longitude the easting is 0 and NV_ERR_LONGITUDE. Eastings are clamped to
// -20038300..20038300.
NV_ERRORCODE nv_DegrToMeter(const POSITION* pos, POINT* mm);
// Mercator metres to degrees; a northing beyond 15433198 gives latitude 0
// (NV_ERR_LATITUDE), an easting beyond 20038300 longitude 0
// (NV_ERR_LONGITUDE).
NV_ERRORCODE nv_MeterToDegr(const POINT* mm, POSITION* pos);
// Mercator metres to degrees and whole minutes split (seconds always 0);
// an error of nv_MeterToDegr is returned with dms untouched.
NV_ERRORCODE nv_MetersToGeographic(const POINT* mm, DMS_POSITION* dms);
// Degrees, minutes and seconds to Mercator metres: minutes or seconds of 60
// or more give NV_ERR_LATITUDE (latitude) or NV_ERR_LONGITUDE (longitude)
// with nothing written; otherwise nv_DegrToMeter.
NV_ERRORCODE nv_GeographicToMeters(POINT* mm, const DMS_POSITION* dms);
// An easting mapped into 0..40076600 (-1 gives 40076599).
S32 nv_AllAround(S32 x);
