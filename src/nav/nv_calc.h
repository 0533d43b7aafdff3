// Courses, rhumb-line distances, polar offsets, mid-points, times to go and
// unit conversions of the navigation maths. No state, lock or allocation:
// callable from any thread. Results are the NV_ERRORCODE values of
// nv_mercator.h; outputs not named for an error are left untouched.
#pragma once

#include "kernel/l_types.h"
#include "graphics/nv_mercator.h"

// A polar offset: nautical miles and degrees clockwise from north.
typedef struct tag_polar {
  double Range;
  double Bearing;
} POLAR;

// A duration.
typedef struct tag_time_to_go {
  S32 hours;
  S8 minutes;
  S8 seconds;
} TIME_TO_GO;

// fmod(a, 360) brought into [0, 360).
double nv_RoundTo360(double a);
// fmod(a, 360) brought into [-180, 180].
double nv_Coangle(double a);
// Magnetic heading of a true heading, and the reverse; [0, 360).
double nv_MagHead(double trueHeading, double variation);
double nv_TrueHead(double magneticHeading, double variation);

// The rhumb-line course from one Mercator point to another, degrees clockwise
// from north, the short way round the world. A point out of range gives
// NV_ERR_COURSE_POINT, identical points NV_STATUS_SAME_POINTS; both with 0.
NV_ERRORCODE nv_RouteAngle(const POINT* from, const POINT* to, double* angle);
// The same for degrees; the first failing conversion is returned with 0.
NV_ERRORCODE nv_GeoRouteAngle(const POSITION* from, const POSITION* to, double* angle);
// Sexagesimal to decimal degrees; a negative field negates the whole.
// Degrees above 360, minutes or seconds above 59, or 360 with a fraction give
// NV_ERR_ANGLE with 0.
NV_ERRORCODE nv_SessToDecm(S32 degrees, S32 minutes, S32 seconds, double* value);

// Rhumb-line distance in nautical miles along a known course (60 nautical
// miles to the degree): from the latitude difference, or within 5 degrees of
// east-west from the longitude difference at the mean latitude. 0 on error.
NV_ERRORCODE nv_CalcDistance(const POSITION* from, const POSITION* to, double course, double* distance);
// Range (nautical miles) and bearing (course less the variation, [0, 360))
// from one Mercator point to another.
NV_ERRORCODE nv_CalcRngBrg(const POINT* from, const POINT* to, double variation, POLAR* out);
// The point at a range and bearing from origin.
NV_ERRORCODE nv_PolarToGeographic(POINT origin, POLAR polar, POINT* out);
// The corners of the square of halfSide nautical miles about centre; the
// upper right is written only when the lower left converted cleanly.
NV_ERRORCODE nv_CenteredSquare(POINT centre, double halfSide, POINT* lowerLeft, POINT* upperRight);
// The mid-point; across the 180th meridian when the two lie either side of it.
NV_ERRORCODE nv_MiddlePosition(const POSITION* a, const POSITION* b, POSITION* mid);
// The same on Mercator points; mid untouched on any failure.
void nv_MiddleMMPosition(const POINT* a, const POINT* b, POINT* mid);
// Time for a distance (nautical miles) at a speed (knots); zeroed first.
NV_ERRORCODE nv_CalcTimeToGo(const double* distance, double speed, TIME_TO_GO* ttg);
// Fuel for a distance at a speed and power: floor(power x 0.19 x time + 0.5).
NV_ERRORCODE nv_DieselConsumption(double distance, double speed, double power, double* consumption);
// The distance-correction factor of the whole degree of latitude nearest lat.
NV_ERRORCODE nv_DistCorrection(double lat, double* factor);
// The exponent of the power of two nearest n (0 for n <= 0). Always success.
NV_ERRORCODE nv_ExpOfTwo(S32 n, S32* exponent);
// Composes a relative vector (apparent wind; the relative motion of an AIS
// target): speed, angle off the bow (whole degrees, -180..180) and direction.
NV_ERRORCODE nv_CalcAppWind(double trueAngle, double trueSpeed, double heading, double boatSpeed, double* appSpeed,
                            double* appAngle, double* appDirection);

// Unit conversions: the first factor with flag non-zero, the second with 0.
double nv_FeetMeters(double value, BOOLEAN feetToMetres);
double nv_FathomsMeters(double value, BOOLEAN fathomsToMetres);
double nv_NMilesKilometers(double value, BOOLEAN kilometresToNauticalMiles);
double nv_NMilesTMiles(double value, BOOLEAN statuteToNauticalMiles);
double nv_LitersGallons(double value, BOOLEAN litresToGallons);
