// UTM conversion and fixed-point maths of the lake chart library.
//
// The geodesy is the transverse Mercator series of USGS Professional Paper
// 1395 on a table of reference ellipsoids (the library always uses row 23,
// WGS-84) with the zone and hemisphere forced to the chart set's; the
// inverse is refined to 0.05 m by forward projections. The optional local
// correction of "LLTRAN.txt" keeps its last loaded cell. Fixed-point angles
// are 8.8 radians (804 stands for pi), looked up in a 512-entry sine table
// of 8.8 values.
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_types.h"

struct Ellipsoid {
  int id;
  const char* pcName;
  double dEquatorialRadius;
  double dEccentricitySquared;
};
constexpr int CL_ELLIPSOIDS = 24;
constexpr int CL_WGS84 = 23;
extern const Ellipsoid ellipsoid[CL_ELLIPSOIDS];
extern const S32 m_sinTable[512];

// Forward projection of (lat, lon) degrees into the given zone and
// hemisphere (below 1: south, northing + 10,000,000). pcZoneText (at least
// 4 bytes, or null) receives "%d%c": the zone the point lies in and its
// latitude band.
void LLtoUTM(int nEllipsoid, double dLat, double dLon, double* pdNorthing, double* pdEasting, int nZone,
             char* pcZoneText, int nHemisphere);
// The inverse, refined until the forward projection is within 0.05 m.
void UTMtoLL(int nEllipsoid, double dNorthing, double dEasting, int nZone, int nHemisphere, double* pdLat,
             double* pdLon);
char UTMLetterDesignator(double dLat);
// LLtoUTM on WGS-84; *pnZoneNumber the zone the point lies in. Always 0.
int Convert_Geodetic_To_UTM(double dLat, double dLon, int nZone, int* pnZoneNumber, void* pUnused,
                            double* pdEasting, double* pdNorthing, int nHemisphere);
// In place: {x longitude, y latitude} -> {x easting, y northing}.
void ConvertLatLontoUTM(DPOINT* p, int nZone, char* pcZoneText, int nHemisphere);
// In place: {x easting, y northing} -> {x longitude, y latitude}.
void ConvertUTMtoLatLon(DPOINT* p, int nZone, int nHemisphere);
// The local affine correction of the chart set's "LLTRAN.txt", in place;
// the point stays when the file, the cell or the record does not hold.
void ConvertUTMtoLatLon_grid(DPOINT* p, int bReload);
// Forgets the loaded correction cell (a set was opened or closed).
void ClResetGridCorrection(void);

// 8.8 sine and cosine of an 8.8 angle; 16 x floor(sqrt(x)).
S32 FxSin(S32 nAngle);
S32 FxCos(S32 nAngle);
U32 FxSqrt(U32 u32X);
// The table index of an 8.8 angle (0..511).
int FxIndex(S32 nAngle);
